// The creating document's colour spaces: definitions written for new
// content, the spaces that stand for device colour in a PDF/A document, and
// the conversion of definitions for such a document. Declared with the
// creator, whose layer sits below the colour spaces, and defined here.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "cvrndoc/doclcms.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;

// sRGB primaries (columns X, Y, Z of red, green and blue) and the D65 white
// point, with the gamma that approximates the sRGB curve.
constexpr double kD65WhitePoint[3] = {0.9505, 1.0, 1.089};
// The three primaries add up to the white point: X 0.4124 + 0.3576 + 0.1805 = 0.9505, Y 1.0 and Z
// 1.089. Full red, green and blue therefore give exactly white, so the matrix and kD65WhitePoint
// must be changed together.
constexpr double kSRGBMatrix[9] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
constexpr double kSRGBGamma[3] = {2.2, 2.2, 2.2};
// Equal to the RGB gamma, so that gray 0.5 and RGB 0.5 0.5 0.5 get the same luminance, about
// 0.218.
constexpr double kGrayGamma = 2.2;
// The range a Lab space has without a Range entry, which is why CreateLabColorSpace leaves out an
// equal one.
constexpr double kDefaultLabRange[4] = {-100, 100, -100, 100};
// The memory stream the library's CMYK profile is written into.
constexpr unsigned long kProfileBlockSize = 8192;

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr NewReal(double value) {
    return CObjectPtr(new CRealObject(value));
}

// The caller must supply at least count values; they are copied into a new array, so the source
// need not outlive the call.
CObjectPtr RealArray(const double* values, int count) {
    const CObjectPtr array(new CArrayObject());
    for (int i = 0; i < count; ++i) array->Add(NewReal(values[i]));
    return array;
}

// Decides whether a black point is worth writing: 0 0 0 is the default and means the same as no
// entry.
bool AnyNonZero(const double* values, int count) {
    for (int i = 0; i < count; ++i)
        if (values[i] != 0) return true;
    return false;
}

bool AllNonZero(const double* values, int count) {
    for (int i = 0; i < count; ++i)
        if (values[i] == 0) return false;
    return true;
}

// The colour space of kind in the document's cache of definitions.
template <typename TSpace>
TSpace* Built(CDocument* document, const CObjectPtr& definition) {
    // Null when no space could be built or when it is of another class.
    return dynamic_cast<TSpace*>(CColorSpace::Create(document, definition));
}

}  // namespace

// Gives the object that stands for a space inside another definition. A space with a definition is
// referred to by that very object, not a copy; one without is written as its name. The space must
// not be null.
CObjectPtr CCreator::Definition(CColorSpace* space) {
    const CObjectPtr& object = *space;
    return object != nullptr ? object : NewName(space->GetName());
}

// Starts a definition as an object of the file. The family goes in first because BuildFamily
// chooses the class by element 0. With null parameters the caller appends the remaining elements
// itself, and it has to do so before the array is passed to Create.
CObjectPtr CCreator::NewColorSpaceArray(const char* family, const CObjectPtr& parameters) {
    CFile* file = GetFile();
    const CObjectPtr array =
        file != nullptr ? file->CreateObject(0, 0, GetObjStmCategory(eObjStmResource)) : CObjectPtr();
    if (array == nullptr) return CObjectPtr();
    array->Add(NewName(family));
    if (parameters != nullptr) array->Add(parameters);
    return array;
}

CColorSpace* CCreator::CreateDeviceColorSpace(const char* name) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "DeviceGray") == 0) return CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    if (std::strcmp(name, "DeviceRGB") == 0) return CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    if (std::strcmp(name, "DeviceCMYK") == 0) return CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
    // Other names are put into a file object of their own and then resolved through the name table
    // of CColorSpace::Create, which knows Pattern but yields null for a name it does not list.
    CFile* file = GetFile();
    const CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, GetObjStmCategory(eObjStmResource)) : CObjectPtr();
    if (object == nullptr) return nullptr;
    object->SetValueObject(NewName(name));
    return CColorSpace::Create(this, object);
}

CCalRGBColorSpace* CCreator::CreateCalibratedColorSpace(const double* matrix, const double* whitePoint,
                                                        const double* blackPoint, const double* gamma) {
    // White point and gamma are required, with three values each. A matrix has nine values; when
    // it is left out, the identity matrix applies.
    if (whitePoint == nullptr || gamma == nullptr) return nullptr;
    const CObjectPtr parameters(new CDictionaryObject());
    parameters->AddEntry("WhitePoint", RealArray(whitePoint, 3));
    if (blackPoint != nullptr && AnyNonZero(blackPoint, 3))
        parameters->AddEntry("BlackPoint", RealArray(blackPoint, 3));
    if (matrix != nullptr) parameters->AddEntry("Matrix", RealArray(matrix, 9));
    parameters->AddEntry("Gamma", RealArray(gamma, 3));
    const CObjectPtr array = NewColorSpaceArray("CalRGB", parameters);
    return array != nullptr ? Built<CCalRGBColorSpace>(this, array) : nullptr;
}

CCalRGBColorSpace* CCreator::CreateCalsRGBSpace() {
    return CreateCalibratedColorSpace(kSRGBMatrix, kD65WhitePoint, nullptr, kSRGBGamma);
}

CCalGrayColorSpace* CCreator::CreateCalGrayColorSpace(const double* whitePoint, const double* blackPoint,
                                                      double gamma) {
    if (whitePoint == nullptr) return nullptr;
    const CObjectPtr parameters(new CDictionaryObject());
    parameters->AddEntry("WhitePoint", RealArray(whitePoint, 3));
    if (blackPoint != nullptr && AllNonZero(blackPoint, 3))
        parameters->AddEntry("BlackPoint", RealArray(blackPoint, 3));
    // Gray has a single component, so Gamma is one number here and not an array of three as for
    // CalRGB.
    parameters->AddEntry("Gamma", NewReal(gamma));
    const CObjectPtr array = NewColorSpaceArray("CalGray", parameters);
    return array != nullptr ? Built<CCalGrayColorSpace>(this, array) : nullptr;
}

CCalGrayColorSpace* CCreator::CreateCalsGraySpace() {
    return CreateCalGrayColorSpace(kD65WhitePoint, nullptr, kGrayGamma);
}

CLabColorSpace* CCreator::CreateLabColorSpace(const double* whitePoint, const double* blackPoint,
                                              const double* range) {
    if (whitePoint == nullptr) return nullptr;
    const CObjectPtr parameters(new CDictionaryObject());
    parameters->AddEntry("WhitePoint", RealArray(whitePoint, 3));
    if (blackPoint != nullptr && AnyNonZero(blackPoint, 3))
        parameters->AddEntry("BlackPoint", RealArray(blackPoint, 3));
    // The four values are the minimum and maximum of a*, then those of b*.
    if (range != nullptr && !std::equal(range, range + 4, kDefaultLabRange))
        parameters->AddEntry("Range", RealArray(range, 4));
    const CObjectPtr array = NewColorSpaceArray("Lab", parameters);
    return array != nullptr ? Built<CLabColorSpace>(this, array) : nullptr;
}

// Writes the palette as a compressed stream and builds an Indexed space over base. The lookup
// table must hold count entries of as many bytes as base has components.
CIndexedColorSpace* CCreator::CreateIndexedColorSpace(int count, const unsigned char* lookup,
                                                      CColorSpace* base) {
    CFile* file = GetFile();
    if (base == nullptr || lookup == nullptr || count < 1 || file == nullptr) return nullptr;
    const int components = base->GetComponentsPerPixel();
    if (components < 1) return nullptr;
    // PDF does not allow a stream inside an object stream, so the table is kept out of them.
    const CObjectPtr table = file->CreateObject(0, 0, kNoObjectStream);
    CByteStreamPtr encoder = table != nullptr ? table->GetEncodeFilter("FlateDecode", CObjectPtr()) : nullptr;
    // Widening before the multiplication avoids overflow in int; 256 RGB colours need 256 × 3 =
    // 768 bytes.
    const unsigned long bytes = static_cast<unsigned long>(count) * static_cast<unsigned long>(components);
    if (encoder == nullptr || !encoder->WriteAll(lookup, bytes)) return nullptr;
    // Released, the encoder writes the end of the compressed data.
    encoder = nullptr;
    const CObjectPtr array(new CArrayObject());
    array->Add(NewName("Indexed"));
    array->Add(Definition(base));
    // The format stores the highest index, not the number of colours: 256 colours give 255.
    array->Add(CIntegerObject::Shared(count - 1));
    array->Add(table);
    return Built<CIndexedColorSpace>(this, array);
}

CSeparationColorSpace* CCreator::CreateSeparationColorSpace(const unsigned short* colorant,
                                                            CColorSpace* alternate,
                                                            const CObjectPtr& tintTransform) {
    if (colorant == nullptr || alternate == nullptr) return nullptr;
    // The elements must follow in the order colorant, alternate, tint function, because they are
    // read by position, and all must be in place before Built, which constructs the space from the
    // array at once.
    const CObjectPtr array = NewColorSpaceArray("Separation", CObjectPtr());
    if (array == nullptr) return nullptr;
    array->Add(CObjectPtr(new CNameObject(colorant)));
    array->Add(Definition(alternate));
    array->Add(tintTransform);
    return Built<CSeparationColorSpace>(this, array);
}

CSeparationColorSpace* CCreator::CreateSeparationColorSpace(const unsigned short* colorant,
                                                            CColor& fullTint) {
    // The full tint has to be CMYK, since its components become C1 in a function whose results are
    // DeviceCMYK colours.
    if (fullTint.m_count != 4) return nullptr;
    static constexpr double kDomain[2] = {0, 1};
    static constexpr double kRange[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    static constexpr double kNoInk[4] = {0, 0, 0, 0};
    const CObjectPtr tint(new CDictionaryObject());
    tint->AddEntry("FunctionType", CIntegerObject::Shared(2));
    tint->AddEntry("Domain", RealArray(kDomain, 2));
    tint->AddEntry("Range", RealArray(kRange, 8));
    // With exponent 1 the ink grows in proportion to the tint: a full tint of 0 1 0.5 0 gives 0
    // 0.5 0.25 0 at tint 0.5, and no ink at tint 0.
    tint->AddEntry("C0", RealArray(kNoInk, 4));
    tint->AddEntry("C1", RealArray(fullTint.m_components, 4));
    tint->AddEntry("N", CIntegerObject::Shared(1));
    return CreateSeparationColorSpace(colorant, CreateColorSpace(DOC::IColorSpace::eDeviceCMYK), tint);
}

CColorSpace* CCreator::CreateDeviceNColorSpace(int count, const unsigned short** colorants,
                                               CColorSpace* alternate, const CObjectPtr& tintTransform) {
    if (count < 1 || colorants == nullptr || alternate == nullptr) return nullptr;
    // The names are gathered in a loose array first, so a null colorant ends the call before an
    // object has been created in the file.
    const CObjectPtr names(new CArrayObject());
    for (int i = 0; i < count; ++i) {
        if (colorants[i] == nullptr) return nullptr;
        names->Add(CObjectPtr(new CNameObject(colorants[i])));
    }
    const CObjectPtr array = NewColorSpaceArray("DeviceN", names);
    if (array == nullptr) return nullptr;
    array->Add(Definition(alternate));
    array->Add(tintTransform);
    // No attributes are written, so BuildFamily finds no NChannel subtype and makes a plain
    // DeviceN space.
    return CColorSpace::Create(this, array);
}

CICCBasedColorSpace* CCreator::CreateICCColorSpace(IByteStream* profile, CColorSpace* alternate) {
    CFile* file = GetFile();
    if (!ZAZ::IsValidPointer(profile) || file == nullptr) return nullptr;
    // Without an alternate, the profile's own colour space selects one. Only RGB and CMYK profiles
    // are accepted this way; for another kind, such as gray, the caller must pass the alternate.
    if (alternate == nullptr) {
        const DOC::ClcmsProfile icc(profile);
        if (!icc.IsValid()) return nullptr;
        const DOC::CCMS::TColorSpace kind = icc.GetColorSpace();
        if (kind == DOC::CCMS::eRGB)
            alternate = CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        else if (kind == DOC::CCMS::eCMYK)
            alternate = CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        else
            return nullptr;
    }
    const CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
    CByteStreamPtr encoder =
        stream != nullptr ? stream->GetEncodeFilter("FlateDecode", CObjectPtr()) : nullptr;
    // The profile may have been read above to find its kind, so it is rewound before being copied;
    // otherwise its beginning could be missing from the stream.
    if (encoder == nullptr || !profile->Reset() || !encoder->Copy(profile)) return nullptr;
    // The encoder has to finish the compressed data before the stream is put to use.
    encoder = nullptr;
    // The component count comes from the alternate, 3 for DeviceRGB and 4 for DeviceCMYK, so an
    // alternate passed by the caller must have as many components as the profile.
    stream->AddEntry("N", CIntegerObject::Shared(alternate->GetComponentsPerPixel()));
    // Only the name is written, so the alternate should be a space that its name describes
    // completely, as the device spaces are.
    stream->AddEntry("Alternate", NewName(alternate->GetName()));
    const CObjectPtr array = NewColorSpaceArray("ICCBased", stream);
    return array != nullptr ? Built<CICCBasedColorSpace>(this, array) : nullptr;
}

CColorSpace* CCreator::CreateAptDeviceColorSpace(DOC::IColorSpace::TType kind) {
    // Points at the member that remembers the answer for this kind. Kinds other than the three
    // device spaces give null, which ConvertColorSpace takes as a sign to keep the definition.
    CColorSpace** choice = kind == DOC::IColorSpace::eDeviceGray   ? &m_pDeviceGray
                           : kind == DOC::IColorSpace::eDeviceRGB  ? &m_pDeviceRGB
                           : kind == DOC::IColorSpace::eDeviceCMYK ? &m_pDeviceCMYK
                                                                   : nullptr;
    if (choice == nullptr) return nullptr;
    // The first successful choice is kept, so a later change of the output intent does not alter
    // it. A null result is not remembered as such and is tried again on the next call.
    if (*choice != nullptr) return *choice;
    if (!GetCompliance().IsPDFA()) {
        *choice = CreateColorSpace(kind);
        return *choice;
    }
    // The intent must be settled before it is read, because the choices below depend on it and are
    // then kept.
    if (!IsOutputIntentDetermined()) DetermineOutputIntent();
    const TOutputIntentColorSpace intent = GetOutputIntentColorSpace();
    // A device space stays as it is where the output intent covers it. Under an RGB intent, gray
    // and RGB remain device spaces and CMYK becomes ICCBased; under a CMYK intent only RGB is
    // replaced, by CalRGB.
    switch (kind) {
        case DOC::IColorSpace::eDeviceGray:
            // DeviceGray is allowed under an output intent of any kind.
            *choice = intent == eOutputIntentNone ? CreateCalsGraySpace() : CreateColorSpace(kind);
            break;
        case DOC::IColorSpace::eDeviceRGB:
            *choice = intent != eOutputIntentRGB ? CreateCalsRGBSpace() : CreateColorSpace(kind);
            break;
        default:
            if (intent == eOutputIntentCMYK) {
                *choice = CreateColorSpace(kind);
                break;
            }
            // DeviceCMYK has no calibrated counterpart to fall back on here, so the library's
            // profile is embedded. The null alternate makes CreateICCColorSpace determine the kind
            // from the profile. If the profile cannot be written, the choice stays null and
            // ConvertColorSpace leaves such definitions unchanged.
            const ZAZ::CObjectPtr<ZAZ::CMemoryStream> profile(new ZAZ::CMemoryStream(0UL, kProfileBlockSize));
            if (CLibrary::GetInstance()->WriteCMYKProfile(profile.Get()))
                *choice = CreateICCColorSpace(profile.Get(), nullptr);
            break;
    }
    return *choice;
}

// ------------------------------------------------------------------ conversion

// Arrays are converted in place, so one visited a second time (shared by
// two definitions) is converted already; one still open reaches itself.
struct CCreator::CConversionWalk {
    // Holds the arrays entered so far, including those still open.
    std::unordered_set<const CObject*> visited;
    // Holds just the arrays on the current path of the recursion; each is removed again when its
    // conversion ends.
    std::unordered_set<const CObject*> open;
};

CObjectPtr CCreator::ConvertColorSpace(const CObjectPtr& definition) {
    // The record of visited arrays lasts for one call, so a later conversion walks shared arrays
    // again.
    CConversionWalk walk;
    return ConvertColorSpace(definition, walk, 0);
}

void CCreator::ConvertElement(const CObjectPtr& array, int index, CConversionWalk& walk, int depth) {
    const CObjectPtr element = array->GetAt(index);
    const CObjectPtr converted = ConvertColorSpace(element, walk, depth);
    // The array is written to only when the element was really replaced. As this happens in place,
    // other definitions that share the array see the new element too.
    if (converted.Get() != element.Get()) array->SetAt(index, converted);
}

CObjectPtr CCreator::ConvertColorSpace(const CObjectPtr& definition, CConversionWalk& walk, int depth) {
    if (definition == nullptr) return CObjectPtr();
    if (definition->IsName()) {
        // A name is replaced by the definition of the space that stands for it: in a PDF/A
        // document without output intent, /DeviceRGB becomes a CalRGB array. Unknown names and
        // Pattern give no such space and stay as they are.
        CColorSpace* space = CColorSpace::Create(this, definition->GetName());
        CColorSpace* apt = space != nullptr ? CreateAptDeviceColorSpace(space->GetType()) : nullptr;
        return apt != nullptr ? Definition(apt) : definition;
    }
    if (!definition->IsArray()) return definition;
    const char* family = NameOf(definition.GetProxy()[0]);
    if (family == nullptr) return definition;
    const CObject* key = definition.Get();
    // An open array is in both sets, so visited alone cannot tell a finished array from a cycle.
    // Finished ones are returned quietly; the next test reports the open ones.
    if (walk.visited.count(key) != 0 && walk.open.count(key) == 0) return definition;
    // An array refused for its depth is not marked as visited, so it can still be converted when a
    // shorter path reaches it.
    if (walk.open.count(key) != 0 || depth >= kMaxConvertedNesting) {
        ZAZ::IErrorContext::ReportError(GetFile(), new ZAZ::CError(kInvalidColorSpace));
        return definition;
    }
    walk.visited.insert(key);
    walk.open.insert(key);
    const std::string_view name(family);
    // The branches for composite families change the array itself and keep this result; only the
    // last branch returns another object.
    CObjectPtr result = definition;
    if (name == "Indexed" || name == "I") {
        ConvertElement(definition, 1, walk, depth + 1);
    } else if (name == "Separation") {
        ConvertElement(definition, 2, walk, depth + 1);
    } else if (name == "DeviceN") {
        ConvertElement(definition, 2, walk, depth + 1);
        // The entries of Colorants are colour space definitions of their own, with alternates that
        // may name device spaces, and so need the same conversion.
        const CObjectPtr colorants = Entry(definition.GetProxy()[4], "Colorants");
        if (IsDictionary(colorants))
            for (int at = colorants->GetBegin(); at != colorants->GetEnd(); at = colorants->GetNext(at)) {
                const CObjectPtr value = colorants->GetValue(at);
                const CObjectPtr converted = ConvertColorSpace(value, walk, depth + 1);
                // The key is copied into a string first, so its text does not depend on the
                // dictionary that AddEntry is changing.
                if (converted.Get() != value.Get())
                    colorants->AddEntry(std::string(colorants->GetKey(at)).c_str(), converted);
            }
    } else if (name == "Pattern") {
        // A Pattern array with a single element has no underlying space to convert.
        if (definition->GetSize() > 1) ConvertElement(definition, 1, walk, depth + 1);
    } else if (name != "CalGray" && name != "CalRGB" && name != "CalCMYK" && name != "Lab" &&
               name != "ICCBased") {
        // CIE-based and ICCBased definitions are already independent of a device and are left
        // alone. What remains is a name wrapped in an array, such as [/DeviceRGB]; the conversion
        // of its first element takes the place of the whole array.
        result = ConvertColorSpace(definition->GetAt(0), walk, depth + 1);
    }
    // Closing the array while it stays in visited lets a sibling that shares it pass without being
    // reported as a cycle.
    walk.open.erase(key);
    return result;
}

}  // namespace PDF
