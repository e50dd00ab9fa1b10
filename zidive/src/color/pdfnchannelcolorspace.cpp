/*
 * Converts pixels of several colorants by giving each colorant a one-component space and
 * multiplying what the inks leave over. The constructor finds these spaces and then decides
 * whether mixing for the alternate can run in XYZ or has to run in CMYK. Conversion to the
 * alternate takes the XYZ route when a transform exists, else the CMYK mixture or the inherited
 * tint transform. CMYK output comes straight from the CMYK mixture, and RGB and gray are made from
 * that through DeviceCMYK. The byte conversions share member buffers for the current column and
 * its converted pixels, so each step must use them before the next one refills them.
 */
#include "zidive/color/pdfnchannelcolorspace.h"

#include <cstdint>
#include <cstring>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The order is that of the components of DeviceCMYK, because the position found here is used as
// the component index.
constexpr const char* kProcessNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

// 1.0 in the 16-bit XYZ words: one bit of integer part, 15 of fraction.
constexpr unsigned kXYZOne = 32768;

// The family a colorant is judged by: an ICC-based space counts as its
// alternate; -1 for none.
int Family(const CColorSpace* space) {
    // The alternate of an ICC-based space may itself be null, so the pointer is tested again
    // below.
    if (space != nullptr && space->GetType() == DOC::IColorSpace::eICCBased) space = space->GetAlternate();
    return space != nullptr ? space->GetType() : -1;
}

// The index of name among the names of components; -1 when absent.
int IndexIn(const CObjectPtr& components, const char* name) {
    if (components == nullptr || !components->IsArray()) return -1;
    for (int j = 0; j < components->GetSize(); ++j) {
        const CObjectPtr element = components->GetAt(j);
        // The first match wins when a name occurs twice.
        if (element != nullptr && element->IsName() && std::strcmp(element->GetName(), name) == 0) return j;
    }
    return -1;
}

// What is left of 255 after ink of converted (both 0 to 255).
unsigned char Remaining(unsigned remaining, unsigned converted) {
    // Two inks of 128 leave 255 * 127 / 255 = 127 and then 127 * 127 / 255 = 63, so together they
    // give 255 - 63 = 192. An ink of 0 changes nothing, and an ink of 255 leaves 0 for good.
    return static_cast<unsigned char>(remaining * (255 - converted) / 255);
}

}  // namespace

CNChannelColorSpace::CNChannelColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CDeviceNColorSpace(document, definition) {
    const CObjectPtr names = Element(1);
    const int count = names != nullptr && names->IsArray() ? names->GetSize() : 0;
    // With too many colorants the constructor stops here, and the spaces, the DeviceCMYK part and
    // the XYZ transform stay unset.
    m_bMixes = count <= kMaxColorants;
    if (!m_bMixes) return;
    const CObjectPtr attributes = Element(4);
    const CObjectPtr process = attributes.GetProxy()["Process"];
    const CObjectPtr processObject = process.GetProxy()["ColorSpace"];
    if (processObject != nullptr) m_pProcess = CreatePart(processObject);
    // Colorants are judged against the process space if the attributes name one, else against the
    // alternate. The definition chosen in the next line follows the same preference.
    const int reference = Family(m_pProcess != nullptr ? m_pProcess : m_pAlternate);
    const CObjectPtr processDefinition = processObject != nullptr ? processObject : Element(2);
    const CObjectPtr components = process.GetProxy()["Components"];
    const CObjectPtr colorants = attributes.GetProxy()["Colorants"];
    // One element per name is stored, null included, so that position i stays the offset of
    // colorant i within a pixel. The base constructor stored the names under the same limit, so
    // the name passed here is not null.
    for (int i = 0; i < count; ++i)
        m_colorantSpaces.push_back(
            FindColorantSpace(GetColorantName(i), reference, processDefinition, components, colorants));
    m_pDeviceCMYK = CreatePart(CObjectPtr(CNameObject::Shared("DeviceCMYK")));
    // This comes last because it looks at the families of the spaces just collected.
    CreateXYZTransform();
}

// Looks in three places in order: the four process names if the reference is CMYK, then the
// Colorants dictionary, then the list of process components. An index found in the first or third
// place is turned into a space for that single component.
CColorSpace* CNChannelColorSpace::FindColorantSpace(const char* name, int reference,
                                                    const CObjectPtr& process, const CObjectPtr& components,
                                                    const CObjectPtr& colorants) {
    int index = -1;
    if (reference == eDeviceCMYK) {
        for (int k = 0; k < 4; ++k) {
            if (std::strcmp(name, kProcessNames[k]) == 0) index = k;
        }
    }
    CColorSpace* space = nullptr;
    if (index < 0) {
        const CObjectPtr entry = colorants.GetProxy()[name];
        // A space must not become a part of itself, so an entry that is this very definition is
        // passed over and the name is sought among the components instead.
        if (entry != nullptr && entry.Get() != Get()) {
            space = CreatePart(entry);
        } else {
            index = IndexIn(components, name);
        }
    }
    if (index >= 0) space = CreatePart(CreateProcessColorant(name, index, process));
    // A colorant converts one sample byte: a space of more components would
    // be read and written past its pixel.
    return space != nullptr && space->GetComponentsPerPixel() == 1 ? space : nullptr;
}

// Mixing in XYZ unless the alternate and every colorant are CMYK; in CMYK
// also when the engine makes no transform into the alternate's profile or
// one whose pixels are not the alternate's.
void CNChannelColorSpace::CreateXYZTransform() {
    // Colorants without a space do not count here, since they take no part in the mixture.
    bool allCMYK = Family(m_pAlternate) == eDeviceCMYK;
    for (const CColorSpace* space : m_colorantSpaces) {
        if (space != nullptr && Family(space) != eDeviceCMYK) allCMYK = false;
    }
    DOC::CCMS* engine = GetCMS();
    if (allCMYK || engine == nullptr || m_pAlternate == nullptr) return;
    DOC::CColorProfile* output = m_pAlternate->GetColorProfile();
    // The transform writes pixels in the profile's default format while the caller's target holds
    // one byte per alternate component. A profile of 4-byte pixels with a three-component
    // alternate would write past the target, so the sizes must agree.
    if (engine->GetXYZProfile() == nullptr || output == nullptr ||
        DOC::GetFormatPixelSize(output->GetDefaultFormat()) != m_pAlternate->GetComponentsPerPixel())
        return;
    m_pXYZTransform.reset(engine->CreateTransform(engine->GetXYZProfile(), output, DOC::CCMS::eFormatXYZ,
                                                  DOC::CCMS::eFormatDefault, DOC::CCMS::eRelativeColorimetric,
                                                  engine->GetBlackPointCompensation(), true));
}

const char* CNChannelColorSpace::GetProcessColorantName(int index) const {
    const CObjectPtr element = Element(4).GetProxy()["Process"].GetProxy()["Components"].GetProxy()[index];
    return element != nullptr && element->IsName() ? element->GetName() : nullptr;
}

// Asks the alternate directly, without the Converts() test of CTintColorSpace, so the answer does
// not depend on the tint transform.
bool CNChannelColorSpace::IsMonochrome() const {
    return m_pAlternate != nullptr && m_pAlternate->IsMonochrome();
}

bool CNChannelColorSpace::IsColor() const {
    return m_pAlternate != nullptr && m_pAlternate->IsColor();
}

// ---------------------------------------------------------------- mixing

void CNChannelColorSpace::Column(const unsigned char* source, int count, int colorant) const {
    const std::size_t colorants = m_colorantSpaces.size();
    m_column.resize(static_cast<std::size_t>(count));
    // Source pixels are interleaved: with three colorants, colorant 1 of pixel 2 is byte 2 * 3 + 1
    // = 7.
    for (std::size_t p = 0; p < m_column.size(); ++p) m_column[p] = source[p * colorants + colorant];
}

// Colorant by colorant over all pixels: each colorant converts in one call,
// and the products are taken in colorant order as pixel by pixel.
bool CNChannelColorSpace::MixCMYK(const unsigned char* source, int count, bool skipZero,
                                  std::vector<unsigned char>& remaining) const {
    // Every component starts at 255, which means no ink; each colorant can only lower it.
    remaining.assign(PixelBytes(count, 4), 255);
    bool converted = true;
    for (std::size_t i = 0; i < m_colorantSpaces.size(); ++i) {
        if (m_colorantSpaces[i] == nullptr) continue;
        Column(source, count, static_cast<int>(i));
        m_converted.assign(PixelBytes(count, 4), 0);
        if (!m_colorantSpaces[i]->ColorToCMYK(m_column.data(), m_converted.data(), count)) {
            // The failure is remembered but the other colorants are still mixed, because
            // ColorToAlternate uses the partial mixture while ColorToCMYK rejects it.
            converted = false;
            continue;
        }
        for (std::size_t p = 0; p < m_column.size(); ++p) {
            // With skipZero a tint of 0 leaves the pixel as it was, even if the colorant's space
            // turns 0 into some ink.
            if (skipZero && m_column[p] == 0) continue;
            for (std::size_t c = 4 * p; c < 4 * p + 4; ++c)
                remaining[c] = Remaining(remaining[c], m_converted[c]);
        }
    }
    return converted;
}

void CNChannelColorSpace::MixXYZ(const unsigned char* source, int count,
                                 std::vector<unsigned short>& xyz) const {
    // All three words start at 1.0, the neutral value of the product, so a pixel with only zero
    // tints keeps it.
    xyz.assign(PixelBytes(count, 3), kXYZOne);
    std::vector<unsigned short> converted;
    for (std::size_t i = 0; i < m_colorantSpaces.size(); ++i) {
        if (m_colorantSpaces[i] == nullptr) continue;
        Column(source, count, static_cast<int>(i));
        converted.assign(PixelBytes(count, 3), 0);
        // A colorant that does not convert adds nothing.
        if (!m_colorantSpaces[i]->ColorToXYZ(m_column.data(), converted.data(), count)) continue;
        for (std::size_t p = 0; p < m_column.size(); ++p) {
            if (m_column[p] == 0) continue;
            // Both factors have 15 bits of fraction, so their product has 30 and the shift
            // restores 15: 16384 * 16384 >> 15 is 8192, that is 0.5 * 0.5 = 0.25. The unsigned
            // 32-bit type is needed because the product of two large words exceeds a signed int.
            for (std::size_t c = 3 * p; c < 3 * p + 3; ++c)
                xyz[c] =
                    static_cast<unsigned short>((static_cast<std::uint32_t>(xyz[c]) * converted[c]) >> 15);
        }
    }
}

bool CNChannelColorSpace::ColorToAlternate(const unsigned char* source, unsigned char* target,
                                           int count) const {
    if (!Mixes() || m_pAlternate == nullptr || count < 0) return false;
    if (m_pXYZTransform != nullptr) {
        std::vector<unsigned short> xyz;
        MixXYZ(source, count, xyz);
        // With no pixels the vector is empty, so the engine is not called and the result is
        // success.
        return count == 0 || m_pXYZTransform->TransformColor(
                                 reinterpret_cast<const unsigned char*>(xyz.data()), target, count);
    }
    // A CMYK mixture fits only four-component pixels; others come from the
    // tint transform.
    if (m_pAlternate->GetComponentsPerPixel() != 4)
        return CTintColorSpace::ColorToAlternate(source, target, count);
    std::vector<unsigned char> remaining;
    // The result is ignored on purpose of the same rule as in XYZ: a colorant that does not
    // convert adds no ink.
    MixCMYK(source, count, true, remaining);
    for (std::size_t b = 0; b < remaining.size(); ++b)
        target[b] = static_cast<unsigned char>(255 - remaining[b]);
    return true;
}

bool CNChannelColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    if (!Mixes()) return false;
    if (count <= 0) return true;
    std::vector<unsigned char> remaining;
    // Unlike the conversion to the alternate, zero tints are converted too, and one failing
    // colorant fails the whole call before the target is written.
    if (!MixCMYK(source, count, false, remaining)) return false;
    for (std::size_t b = 0; b < remaining.size(); ++b)
        target[b] = static_cast<unsigned char>(255 - remaining[b]);
    return true;
}

bool CNChannelColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                     DOC::CCMS::TColorFormat format) const {
    // A negative count is rejected here because the buffer is sized from it before ColorToCMYK,
    // which accepts such a count, gets to see it.
    if (m_pDeviceCMYK == nullptr || count < 0) return false;
    m_buffer.resize(PixelBytes(count, 4));
    return ColorToCMYK(source, m_buffer.data(), count) &&
           m_pDeviceCMYK->ColorToRGB(m_buffer.data(), target, count, format);
}

bool CNChannelColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    if (m_pDeviceCMYK == nullptr || count < 0) return false;
    m_buffer.resize(PixelBytes(count, 4));
    return ColorToCMYK(source, m_buffer.data(), count) &&
           m_pDeviceCMYK->ColorToGray(m_buffer.data(), target, count);
}

// Does the same product with fractions: two colorants of 0.5 black leave 0.5 * 0.5 = 0.25, giving
// 0.75. The output array also serves as scratch space for each colorant's result, so after a false
// return its contents mean nothing.
bool CNChannelColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    if (!Mixes()) return false;
    double remaining[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < m_colorantSpaces.size(); ++i) {
        if (m_colorantSpaces[i] == nullptr) continue;
        DOC::CColor tint;
        tint.m_count = 1;
        // Colorant i reads component i, which relies on m_colorantSpaces keeping a place for
        // colorants without a space.
        tint.m_components[0] = color.m_components[i];
        if (!m_colorantSpaces[i]->ColorToCMYK(tint, cmyk)) return false;
        for (int c = 0; c < 4; ++c) remaining[c] *= 1 - cmyk[c];
    }
    for (int c = 0; c < 4; ++c) cmyk[c] = 1 - remaining[c];
    return true;
}

bool CNChannelColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    DOC::CColor cmyk;
    cmyk.m_count = 4;
    return m_pDeviceCMYK != nullptr && ColorToCMYK(color, cmyk.m_components) &&
           m_pDeviceCMYK->ColorToRGB(cmyk, rgb);
}

bool CNChannelColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    DOC::CColor cmyk;
    cmyk.m_count = 4;
    return m_pDeviceCMYK != nullptr && ColorToCMYK(color, cmyk.m_components) &&
           m_pDeviceCMYK->ColorToGray(cmyk, gray);
}

}  // namespace PDF
