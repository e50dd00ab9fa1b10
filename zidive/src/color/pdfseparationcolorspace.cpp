/*
 * Converts tints of one or several named colorants by running a tint function into an alternate
 * space and letting that space do the rest. The constructors of the derived classes set the
 * alternate and the function, and a function whose inputs or outputs do not fit is dropped. Single
 * colours pass through ToAlternate; runs of pixels pass through FillBuffer, which leaves alternate
 * pixels in a shared buffer for the next call on the alternate. The multi-colorant space also
 * keeps a map from names to spot colorants, which can be extended later and is walked by the
 * extractor.
 */
#include "zidive/color/pdfseparationcolorspace.h"

#include <algorithm>

#include "zidive/color/pdfexponentialfunction.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Gives the number arrays in the object form that a function dictionary expects, so that a
// function can be built without a document behind it.
CObjectPtr Reals(std::initializer_list<double> values) {
    const CObjectPtr array(new CArrayObject);
    for (const double value : values) array->Add(new CRealObject(value));
    return array;
}

// The transform of the colorants All (a tint is black ink) and None (no ink
// at all) into DeviceCMYK.
CFunction* SpecialTint(bool all) {
    // With the exponent N at 1 the function runs straight from C0 to C1: a tint of 0.3 gives 0, 0,
    // 0, 0.3 for All and four zeros for None. The caller takes ownership of the returned function.
    const CObjectPtr dictionary(new CDictionaryObject);
    dictionary->AddEntry("Domain", Reals({0, 1}));
    dictionary->AddEntry("Range", Reals({0, 1}));
    dictionary->AddEntry("N", new CIntegerObject(1));
    dictionary->AddEntry("C0", Reals({0, 0, 0, 0}));
    dictionary->AddEntry("C1", Reals({0, 0, 0, all ? 1.0 : 0.0}));
    return new CType2Function(dictionary);
}

// Anything that is not a name becomes an empty text and not null, because the callers build
// strings from the result.
const char* NameText(const CObjectPtr& name) {
    return name != nullptr && name->IsName() ? name->GetName() : "";
}

}  // namespace

// ---------------------------------------------------------------- tints

CTintColorSpace::CTintColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {}

// Fills in an alternate only where none exists, choosing the device space by the function's output
// count: 3 outputs give DeviceRGB. For counts other than 1, 3 and 4 the alternate stays null.
void CTintColorSpace::DeriveAlternate() {
    if (m_pAlternate != nullptr || m_pTint == nullptr) return;
    const char* family = nullptr;
    switch (m_pTint->GetOutputCount()) {
        case 1:
            family = "DeviceGray";
            break;
        case 3:
            family = "DeviceRGB";
            break;
        case 4:
            family = "DeviceCMYK";
            break;
        default:
            return;
    }
    m_pAlternate = CreatePart(CObjectPtr(CNameObject::Shared(family)));
}

void CTintColorSpace::CheckTint(int inputs) {
    if (m_pTint == nullptr) return;
    // The alternate's component count sizes the buffers and colours that the function writes into,
    // so the output counts must be equal: a function of 3 outputs is dropped when the alternate
    // has 4 components. Without an alternate only the inputs can be checked.
    const bool fits =
        m_pTint->GetInputCount() == inputs &&
        (m_pAlternate == nullptr || m_pTint->GetOutputCount() == m_pAlternate->GetComponentsPerPixel());
    if (!fits) m_pTint.reset();
}

bool CTintColorSpace::Decode(const unsigned char* samples, DOC::CColor& color) const {
    // GetComponentsPerPixel is not a const method, hence the cast.
    const int count = const_cast<CTintColorSpace*>(this)->GetComponentsPerPixel();
    color.m_count = count;
    // Maps a byte to the range 0 to 1: 51 becomes 0.2.
    for (int i = 0; i < count; ++i) color.m_components[i] = samples[i] / 255.0;
    return true;
}

// This and IsColor both answer false when the space cannot convert, so neither is simply the
// opposite of the other.
bool CTintColorSpace::IsMonochrome() const {
    return Converts() && m_pAlternate->IsMonochrome();
}

bool CTintColorSpace::IsColor() const {
    return Converts() && m_pAlternate->IsColor();
}

// Shared by the three single-colour conversions. The count is set here because the function fills
// in only the component values.
bool CTintColorSpace::ToAlternate(const DOC::CColor& color, DOC::CColor& alternate) const {
    if (!Converts()) return false;
    alternate.m_count = m_pAlternate->GetComponentsPerPixel();
    m_pTint->DoFunction(color.m_components, alternate.m_components);
    return true;
}

bool CTintColorSpace::ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const {
    if (!Converts() || count < 0) return false;
    // The ranges of both spaces go along with the bytes, since a byte by itself does not say which
    // component values it stands for.
    m_pTint->DoFunction(source, GetRange(), target, m_pAlternate->GetRange(), count);
    return true;
}

// The transform runs once over all pixels, and the alternate converts them
// in one call.
bool CTintColorSpace::FillBuffer(const unsigned char* source, int count) const {
    if (!Converts() || count < 0) return false;
    // The size follows the alternate and not the source: 10 pixels of a single tint need 40 bytes
    // with a CMYK alternate.
    const std::size_t size = PixelBytes(count, m_pAlternate->GetComponentsPerPixel());
    // An unchanged size keeps the old bytes, which the conversion then overwrites. Callers must
    // pass the buffer on before anything refills it.
    if (m_buffer.size() != size) m_buffer.assign(size, 0);
    return ColorToAlternate(source, m_buffer.data(), count);
}

bool CTintColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    DOC::CColor alternate;
    return ToAlternate(color, alternate) && m_pAlternate->ColorToRGB(alternate, rgb);
}

bool CTintColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    DOC::CColor alternate;
    return ToAlternate(color, alternate) && m_pAlternate->ColorToCMYK(alternate, cmyk);
}

bool CTintColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    DOC::CColor alternate;
    return ToAlternate(color, alternate) && m_pAlternate->ColorToGray(alternate, gray);
}

bool CTintColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                 DOC::CCMS::TColorFormat format) const {
    return FillBuffer(source, count) && m_pAlternate->ColorToRGB(m_buffer.data(), target, count, format);
}

bool CTintColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    return FillBuffer(source, count) && m_pAlternate->ColorToCMYK(m_buffer.data(), target, count);
}

bool CTintColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    return FillBuffer(source, count) && m_pAlternate->ColorToGray(m_buffer.data(), target, count);
}

// ---------------------------------------------------------------- Separation

CSeparationColorSpace::CSeparationColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CTintColorSpace(document, definition) {
    m_colorant = NameText(Element(1));
    // All and None mark with every process colorant or none: CMYK whatever
    // the definition names.
    const bool all = m_colorant == "All";
    if (all || m_colorant == "None") {
        m_pAlternate = CreatePart(CObjectPtr(CNameObject::Shared("DeviceCMYK")));
        m_pTint.reset(SpecialTint(all));
        // The checks at the end are not needed for these two, since the function just built takes
        // one tint and yields the four components of DeviceCMYK.
        return;
    }
    const CObjectPtr alternate = OtherElement(2);
    if (alternate != nullptr) m_pAlternate = CreatePart(alternate);
    m_pTint.reset(CFunction::Create(Element(3)));
    // Deriving precedes the check, so a function with the wrong number of inputs still supplies
    // the alternate before it is dropped. A derived alternate has the function's output count by
    // construction.
    DeriveAlternate();
    CheckTint(1);
}

const char* CSeparationColorSpace::GetColorantName(int index) const {
    return index == 0 ? m_colorant.c_str() : nullptr;
}

// Gives the XYZ words that a mixture of several colorants multiplies together; the tint is first
// converted into the alternate as for the other targets.
bool CSeparationColorSpace::ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const {
    return FillBuffer(source, count) && m_pAlternate->ColorToXYZ(m_buffer.data(), target, count);
}

// ---------------------------------------------------------------- DeviceN

CDeviceNColorSpace::CDeviceNColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CTintColorSpace(document, definition) {
    const CObjectPtr names = Element(1);
    const int count = names != nullptr && names->IsArray() ? names->GetSize() : 0;
    // A colour holds no more colorants; a space of more converts nothing.
    if (count <= kMaxColorants) {
        // An element that is not a name still takes a place, as an empty text, so that the
        // positions of the names match the samples of a pixel.
        for (int i = 0; i < count; ++i) m_colorants.emplace_back(NameText(names->GetAt(i)));
    }
    const CObjectPtr alternate = OtherElement(2);
    if (alternate != nullptr) m_pAlternate = CreatePart(alternate);
    m_pTint.reset(CFunction::Create(Element(3)));
    // The number of stored names is the number of inputs the function must have. When the names
    // were too many, none are stored, and a function that takes inputs is dropped here. No
    // alternate is derived from the function in this class.
    CheckTint(static_cast<int>(m_colorants.size()));
    const CObjectPtr colorants = Element(4).GetProxy()["Colorants"];
    if (colorants == nullptr) return;
    // A colorant whose space is no Separation keeps its name without one.
    for (int p = colorants->GetBegin(); p != colorants->GetEnd(); p = colorants->GetNext(p)) {
        // The cast gives null for any other kind of space; the null is stored under the name, and
        // the extractor later skips it.
        auto* spot = dynamic_cast<CSeparationColorSpace*>(CreatePart(colorants->GetValue(p)));
        m_spotColorants.AddEntry(colorants->GetKey(p), static_cast<ZAZ::IObject*>(spot));
    }
}

// An index outside the stored names gives null, including every index when the names were too many
// to store.
const char* CDeviceNColorSpace::GetColorantName(int index) const {
    return index >= 0 && index < static_cast<int>(m_colorants.size()) ? m_colorants[index].c_str() : nullptr;
}

ZAZ::CObjectPtr<DOC::INChannelColorSpace::TSpotColorantExtractor>
CDeviceNColorSpace::GetSpotColorantExtractor() {
    return new CSpotColorantExtractor(m_spotColorants, static_cast<ZAZ::IObject*>(this));
}

// Records the colorant in two places: the map that the extractor reads, and the Colorants
// dictionary of the definition, from which a space constructed later reads it again. A separation
// of another implementation is ignored.
void CDeviceNColorSpace::AddSpotColorant(DOC::ISeparationColorSpace* separation) {
    auto* spot = dynamic_cast<CSeparationColorSpace*>(separation);
    if (spot == nullptr) return;
    std::string name;
    spot->GetName(name);
    m_spotColorants.AddEntry(name.c_str(), static_cast<ZAZ::IObject*>(spot));
    // Without a definition object there is nothing to write to, and the colorant lives in the map
    // alone.
    if (*this == nullptr) return;
    CObjectPtr attributes = Element(4);
    // A definition may end after the tint function at index 3, so missing attributes are created
    // and the array is set to 5 elements before index 4 is assigned.
    if (attributes == nullptr || !attributes->IsDictionary()) {
        attributes = new CDictionaryObject;
        attributes->AddEntry("Subtype", CNameObject::Shared("DeviceN"));
        (*this)->SetSize(5);
        (*this)->SetAt(4, attributes);
    }
    CObjectPtr colorants = attributes->GetEntry("Colorants");
    // An entry of the wrong type is replaced in the same way as a missing one.
    if (colorants == nullptr || !colorants->IsDictionary()) {
        colorants = new CDictionaryObject;
        attributes->AddEntry("Colorants", colorants);
    }
    // The key is the same name as in the map, so both records stay in step.
    colorants->AddEntry(name.c_str(), *spot);
}

// Changes the map only and leaves the definition as it is, unlike AddSpotColorant. Any colour
// space is accepted, but the extractor returns just the Separation ones.
void CDeviceNColorSpace::SetSpotColorant(const char* name, CColorSpace* space) {
    m_spotColorants.AddEntry(name, static_cast<ZAZ::IObject*>(space));
}

// ---------------------------------------------------------------- extractor

CSpotColorantExtractor::CSpotColorantExtractor(const ZAZ::CIObjectMap<char*>& map, ZAZ::IObject* owner)
    : m_map(map), m_pOwner(owner), m_nPosition(map.GetBegin()) {}

ZAZ::CObjectPtr<DOC::ISeparationColorSpace> CSpotColorantExtractor::GetNext() {
    while (m_nPosition != m_map.GetEnd()) {
        ZAZ::IObject* value = m_map.GetValue(m_nPosition);
        // The position moves on before the value is judged, so a skipped entry cannot hold up the
        // loop and the next call continues behind the returned one.
        m_nPosition = m_map.GetNext(m_nPosition);
        auto* spot = ZAZ::IsValidPointer(value) ? dynamic_cast<CSeparationColorSpace*>(value) : nullptr;
        if (spot != nullptr) return ZAZ::CObjectPtr<DOC::ISeparationColorSpace>(spot);
    }
    // Null marks the end, and further calls keep returning it because the position stays there;
    // names without a Separation space never produce a null in between.
    return nullptr;
}

}  // namespace PDF
