#include "document/pdftransparencytest.h"

#include <array>
#include <cstring>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

namespace {

// Blocks in which a soft mask's samples are read.
constexpr unsigned long kSoftMaskBlock = 8192;

bool IsNumber(const CObjectPtr& value) {
    return value != nullptr && (value->IsInteger() || value->IsReal());
}

bool IsStream(const CObjectPtr& value) {
    return value != nullptr && value->IsStream();
}

bool IsBelowOne(const CObjectPtr& alpha) {
    return IsNumber(alpha) && alpha->GetRealValue() < 1.0;
}

// A blend mode array of one element stands for that element; any other
// array, and any value but the two names, blends.
bool Blends(CObjectPtr mode) {
    if (IsArray(mode)) {
        if (mode->GetSize() != 1) return true;
        mode = mode->GetAt(0);
    }
    if (mode == nullptr || mode->GetType() == eNull) return false;
    return !NameIs(mode, "Normal") && !NameIs(mode, "Compatible");
}

bool GraphicsStateIsTransparent(const CObjectPtr& state) {
    return IsBelowOne(Entry(state, "ca")) || IsBelowOne(Entry(state, "CA")) || Blends(Entry(state, "BM")) ||
           IsDictionary(Entry(state, "SMask"));
}

// Whether test holds for any value of the dictionary, in dictionary order.
template <class TTest>
bool AnyValue(const CObjectPtr& dictionary, TTest test) {
    if (!IsDictionary(dictionary)) return false;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        if (test(dictionary->GetValue(p))) return true;
    return false;
}

// Whether an 8-bit soft mask holds a value between transparent and opaque;
// only the samples its size gives are read, so data decoding to more cost
// nothing beyond them.
bool HasPartialSamples(const CObjectPtr& mask) {
    const CByteStreamPtr data = mask->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) return false;
    const long long width = IntegerOf(Entry(mask, "Width")), height = IntegerOf(Entry(mask, "Height"));
    long long left = width > 0 && height > 0 ? width * height : 0;
    std::array<unsigned char, kSoftMaskBlock> block;
    while (left > 0) {
        const unsigned long wanted = left < static_cast<long long>(block.size())
                                         ? static_cast<unsigned long>(left)
                                         : static_cast<unsigned long>(block.size());
        const unsigned long read = data->Read(block.data(), wanted);
        if (read == 0) return false;
        for (unsigned long i = 0; i < read; ++i)
            if (block[i] != 0 && block[i] != 255) return true;
        left -= static_cast<long long>(read);
    }
    return false;
}

bool SoftMaskIsTransparent(const CObjectPtr& mask) {
    const CObjectPtr bits = Entry(mask, "BitsPerComponent");
    if (!IsInteger(bits)) return true;
    switch (bits->GetIntegerValue()) {
        case 1:
            return false;
        case 8:
            return HasPartialSamples(mask);
        default:
            return true;
    }
}

bool IsJPX(const CObjectPtr& image) {
    const CObjectPtr filter = Entry(image, "Filter");
    if (!IsArray(filter)) return NameIs(filter, "JPXDecode");
    for (int i = 0; i < filter->GetSize(); ++i)
        if (NameIs(filter->GetAt(i), "JPXDecode")) return true;
    return false;
}

// The appearance stream of an annotation: N itself, or the state of N that AS
// (else V) names.
CObjectPtr AppearanceForm(const CObjectPtr& annotation) {
    const CObjectPtr normal = Entry(Entry(annotation, "AP"), "N");
    if (IsStream(normal)) return normal;
    if (!IsDictionary(normal)) return CObjectPtr();
    for (const char* key : {"AS", "V"}) {
        const char* state = NameOf(Entry(annotation, key));
        if (state == nullptr) continue;
        const CObjectPtr form = normal->GetEntry(state);
        if (form != nullptr) return form;
    }
    return CObjectPtr();
}

// Without appearance, a viewer draws these subtypes with their CA; a
// highlight always blends with what lies under it.
bool DrawnTranslucently(const CObjectPtr& annotation) {
    const CObjectPtr subtype = Entry(annotation, "Subtype");
    if (NameIs(subtype, "Highlight")) return true;
    for (const char* kind : {"Text", "FreeText", "Underline", "StrikeOut"})
        if (NameIs(subtype, kind)) return IsBelowOne(Entry(annotation, "CA"));
    return false;
}

}  // namespace

template <class TExamine>
bool CTransparencyTest::OnPath(const CObjectPtr& object, TExamine examine) {
    if (!m_path.insert(object.Get()).second) return false;
    bool transparent = true;
    if (m_path.size() > static_cast<std::size_t>(kMaxTransparencyNesting)) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Resources nested deeper than {} levels count as transparent.",
                      kMaxTransparencyNesting);
    } else {
        transparent = examine();
    }
    m_path.erase(object.Get());
    return transparent;
}

bool CTransparencyTest::CheckPage(const CObjectPtr& page) {
    if (CheckResources(CPage::GetAttribute(page, "Resources"))) return true;
    const CObjectPtr annotations = Entry(page, "Annots");
    for (int i = 0; IsArray(annotations) && i < annotations->GetSize(); ++i)
        if (CheckAnnotation(annotations->GetAt(i))) return true;
    return false;
}

bool CTransparencyTest::CheckAnnotation(const CObjectPtr& annotation) {
    const CObjectPtr form = AppearanceForm(annotation);
    return form != nullptr ? CheckFormXObject(form) : DrawnTranslucently(annotation);
}

bool CTransparencyTest::CheckResources(const CObjectPtr& resources) {
    if (!IsDictionary(resources)) return false;
    return OnPath(resources, [&] {
        if (AnyValue(Entry(resources, "ExtGState"), GraphicsStateIsTransparent)) return true;
        return AnyValue(Entry(resources, "XObject"), [&](const CObjectPtr& xobject) {
            const CObjectPtr subtype = Entry(xobject, "Subtype");
            if (NameIs(subtype, "Form")) return CheckFormXObject(xobject);
            return NameIs(subtype, "Image") && CheckImageXObject(xobject);
        });
    });
}

bool CTransparencyTest::CheckFormXObject(const CObjectPtr& form) {
    if (!IsStream(form)) return false;
    const int number = form->GetObjNumber();
    const auto known = m_mapForms.find(number);
    if (number != 0 && known != m_mapForms.end()) return known->second;
    // A form on its own path adds nothing, and is not remembered as opaque:
    // that verdict would be the path's, not the form's.
    if (m_path.count(form.Get()) != 0) return false;
    const bool transparent = OnPath(form, [&] { return CheckResources(Entry(form, "Resources")); });
    if (number != 0) m_mapForms[number] = transparent;
    return transparent;
}

bool CTransparencyTest::CheckImageXObject(const CObjectPtr& image) {
    const CObjectPtr mask = Entry(image, "SMask");
    if (IsStream(mask) && SoftMaskIsTransparent(mask)) return true;
    if (!IsJPX(image)) return false;
    const CObjectPtr inData = Entry(image, "SMaskInData");
    return IsInteger(inData) && inData->GetIntegerValue() != 0;
}

bool CPage::HasTransparency() const {
    return CTransparencyTest().CheckPage(*this);
}

}  // namespace PDF
