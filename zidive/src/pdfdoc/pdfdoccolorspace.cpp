// The adapter document's colour spaces: the factories of the format-neutral
// model over the creator's colour spaces, and the preparation of colour
// spaces read from PDF for the format-neutral model.
#include <string>
#include <unordered_set>

#include "cvrndoc/doclcms.h"
#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocfailures.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfnchannelcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// What the file layer reports for a colour space it cannot use.
constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;
// Serves as the feature text for ReportNotImplemented, so unusable arguments reach the caller's
// context by the same route as an operation that is not built.
constexpr const char* kInconsistentArguments = "inconsistent colour space arguments";
// A palette entry is selected by one byte.
constexpr std::size_t kMaxIndexedEntries = 256;
// Also keeps zero out of the division in CreateIndexedColorSpace, together with the lower bound of
// 1 tested there.
constexpr int kMaxBaseComponents = DOC::CColor::kMaxComponents;
// Calibrated points are X, Y and Z.
constexpr int kPointComponents = 3;
constexpr std::size_t kMatrixValues = 9;
// Six values begin with the pair for L, four hold the pairs for a and b alone; CreateLabColorSpace
// tells the two forms apart by their count.
constexpr std::size_t kLabRangeWithL = 6;
constexpr std::size_t kLabRange = 4;

PDF::CObjectPtr Names(ZAZ::CSlice<const char* const> names) {
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    for (const char* name : names) array->Add(NewName(name));
    return array;
}

// An empty list passes, so a space without process colorants is not refused. Run before Names,
// which makes a name object from each pointer.
bool AllNamed(ZAZ::CSlice<const char* const> names) {
    for (const char* name : names)
        if (name == nullptr) return false;
    return true;
}

// Reading the header moves the stream, so it is rewound for CreateICCColorSpace, which reads the
// same profile next. A profile that cannot be read counts as not gray.
bool IsGrayProfile(ZAZ::IBasicStream<unsigned char>* profile) {
    const DOC::ClcmsProfile icc(profile);
    const bool gray = icc.IsValid() && icc.GetColorSpace() == DOC::CCMS::eGray;
    profile->Reset();
    return gray;
}

// Gives an empty pointer both when the creator made nothing and when the space is of another kind
// than asked for, so the factories need no test of their own.
template <class T>
ZAZ::CObjectPtr<T> As(PDF::CColorSpace* space) {
    return ZAZ::CObjectPtr<T>(dynamic_cast<T*>(space));
}

// The families whose spaces hold parts (a profile's alternate, a base, a
// tint transform) that preparation replaces; the others are used as they are.
bool HasPartsToPrepare(const PDF::CColorSpace& space) {
    // Has to agree with the branches of PrepareFamily: a family handled there but left out here
    // would be returned with its parts unprepared.
    switch (space.GetType()) {
        case DOC::IColorSpace::eICCBased:
        case DOC::IColorSpace::eIndexed:
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::eDeviceN:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ------------------------------------------------------------------ creation

PDF::CColorSpace* CDocument::OwnColorSpace(DOC::IColorSpace* colorSpace) {
    // Null for a null argument, for another implementation of the interface and for a space of
    // another document, whose objects cannot be referred to from this file. The cast makes both
    // sides of the comparison pointers to the PDF base class.
    auto* own = dynamic_cast<PDF::CColorSpace*>(colorSpace);
    return own != nullptr && own->GetDocument() == static_cast<PDF::CDocument*>(this) ? own : nullptr;
}

// The same rule for functions: one that belongs to another document is treated like none.
CFunction* CDocument::OwnFunction(DOC::IFunction* function) {
    auto* own = dynamic_cast<CFunction*>(function);
    return own != nullptr && own->GetOwner() == this ? own : nullptr;
}

// Reports without throwing, so each caller follows it with a null result.
void CDocument::ReportInconsistentColorSpace() {
    ReportNotImplemented(m_pPlug.Get(), kInconsistentArguments);
}

CDocument::Ptr<DOC::IDeviceColorSpace> CDocument::CreateDeviceColorSpace(
    DOC::IDeviceColorSpace::TDeviceType type) {
    // Only these three values may reach the cast below, which relies on both enums giving the same
    // number to the same device space.
    if (type != DOC::IDeviceColorSpace::eGray && type != DOC::IDeviceColorSpace::eRGB &&
        type != DOC::IDeviceColorSpace::eCMYK)
        return nullptr;
    return As<DOC::IDeviceColorSpace>(
        PDF::CDocument::CreateColorSpace(static_cast<DOC::IColorSpace::TType>(type)));
}

CDocument::Ptr<DOC::IICCBasedColorSpace> CDocument::CreateICCBasedColorSpace(TStream* profile,
                                                                             DOC::IColorSpace* alternate) {
    if (!ZAZ::IsValidPointer(profile)) return nullptr;
    // An alternate from elsewhere is not an error here: it counts as absent. The creator then gets
    // a null alternate, unless the profile is gray and DeviceGray steps in.
    PDF::CColorSpace* own = OwnColorSpace(alternate);
    // The creator derives no alternate for gray profiles.
    if (own == nullptr && IsGrayProfile(profile))
        own = PDF::CDocument::CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    return As<DOC::IICCBasedColorSpace>(CreateICCColorSpace(profile, own));
}

CDocument::Ptr<DOC::ICalGrayColorSpace> CDocument::CreateCalGrayColorSpace(const DOC::CColor& whitePoint,
                                                                           const DOC::CColor& blackPoint,
                                                                           const DOC::CColor& gamma) {
    // The creator receives bare arrays without a count, so a white point of fewer than three
    // components has to be stopped here.
    if (whitePoint.GetCount() < kPointComponents) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    // Gray has a single channel, so the first gamma component is the one that applies; the RGB
    // factory below passes the whole array.
    return As<DOC::ICalGrayColorSpace>(PDF::CCreator::CreateCalGrayColorSpace(
        whitePoint.m_components, blackPoint.m_components, gamma.m_components[0]));
}

CDocument::Ptr<DOC::ICalRGBColorSpace> CDocument::CreateCalRGBColorSpace(ZAZ::CSlice<double> matrix,
                                                                         const DOC::CColor& whitePoint,
                                                                         const DOC::CColor& blackPoint,
                                                                         const DOC::CColor& gamma) {
    if (whitePoint.GetCount() < kPointComponents) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    // A matrix of any other size is passed as null and the space is still created, in contrast to
    // a short white point, which ends the call.
    const double* values = matrix.size() == kMatrixValues ? matrix.data() : nullptr;
    return As<DOC::ICalRGBColorSpace>(CreateCalibratedColorSpace(
        values, whitePoint.m_components, blackPoint.m_components, gamma.m_components));
}

CDocument::Ptr<DOC::ILabColorSpace> CDocument::CreateLabColorSpace(const DOC::CColor& whitePoint,
                                                                   const DOC::CColor& blackPoint,
                                                                   ZAZ::CSlice<const double> range) {
    if (whitePoint.GetCount() < kPointComponents) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    // Given 0 100 -128 127 -128 127, the pointer skips the first two values and starts at -128.
    // Any count other than six or four passes null, and the space is made without an explicit
    // range.
    const double* ab = range.size() == kLabRangeWithL ? range.data() + 2
                       : range.size() == kLabRange    ? range.data()
                                                      : nullptr;
    return As<DOC::ILabColorSpace>(
        PDF::CCreator::CreateLabColorSpace(whitePoint.m_components, blackPoint.m_components, ab));
}

CDocument::Ptr<DOC::IIndexedColorSpace> CDocument::CreateIndexedColorSpace(
    ZAZ::CSlice<const unsigned char> lookup, DOC::IColorSpace* base) {
    PDF::CColorSpace* own = OwnColorSpace(base);
    // An unusable base gives 0 components and so falls under the same refusal as a count out of
    // range.
    const int components = own != nullptr ? own->GetComponentsPerPixel() : 0;
    if (components < 1 || components > kMaxBaseComponents) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    // The division drops an incomplete last entry: 770 bytes over a base of three components make
    // 256 entries, and two bytes are left over.
    std::size_t entries = lookup.size() / static_cast<std::size_t>(components);
    // 900 bytes over three components would be 300 entries; the first 256 are kept and the space
    // is still created, with the cut noted in the log.
    if (entries > kMaxIndexedEntries) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Indexed lookup of {:d} entries cut to {:d}", entries,
                       kMaxIndexedEntries);
        entries = kMaxIndexedEntries;
    }
    return As<DOC::IIndexedColorSpace>(
        PDF::CCreator::CreateIndexedColorSpace(static_cast<int>(entries), lookup.data(), own));
}

// Builds the four elements that Separation and DeviceN have in common: family, colorant name or
// names, alternate, tint transform. The array is an object of its own in the file. Alternate and
// tint must have been checked by the caller, since tint is dereferenced here.
PDF::CObjectPtr CDocument::NewTintArray(const char* family, const PDF::CObjectPtr& colorants,
                                        PDF::CColorSpace* alternate, CFunction* tint) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr array =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (array == nullptr) return array;
    array->SetSize(4);
    array->SetAt(0, NewName(family));
    array->SetAt(1, colorants);
    array->SetAt(2, DefinitionOf(alternate));
    // The same position from which PrepareFamily reads the transform of an NChannel space.
    array->SetAt(3, tint->GetObject());
    return array;
}

CDocument::Ptr<DOC::ISeparationColorSpace> CDocument::CreateSeparationColorSpace(
    const char* colorant, DOC::IColorSpace* alternate, DOC::IFunction* tintTransform) {
    PDF::CColorSpace* own = OwnColorSpace(alternate);
    CFunction* tint = OwnFunction(tintTransform);
    // The three parts are checked before NewTintArray runs, so a refused call adds no object to
    // the file.
    if (colorant == nullptr || own == nullptr || tint == nullptr) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    const PDF::CObjectPtr array = NewTintArray("Separation", NewName(colorant), own, tint);
    auto* separation = dynamic_cast<PDF::CSeparationColorSpace*>(PDF::CColorSpace::Create(this, array));
    if (separation == nullptr) return nullptr;
    // The array holds just the PDF object of the function; the space is given the adapter function
    // too, as PrepareFamily does for spaces read from PDF.
    separation->SetTintTransform(tint);
    return separation;
}

CDocument::Ptr<DOC::INChannelColorSpace> CDocument::CreateNChannelColorSpace(
    ZAZ::CSlice<const char* const> colorants, DOC::IColorSpace* alternate, DOC::IFunction* tintTransform,
    DOC::IColorSpace* processColorSpace, ZAZ::CSlice<const char* const> processColorants) {
    PDF::CColorSpace* own = OwnColorSpace(alternate);
    CFunction* tint = OwnFunction(tintTransform);
    PDF::CColorSpace* process = OwnColorSpace(processColorSpace);
    // Leaving out the process space is allowed, but one that was passed and is not this document's
    // is refused rather than silently dropped.
    if (own == nullptr || tint == nullptr || (processColorSpace != nullptr && process == nullptr) ||
        !AllNamed(colorants) || !AllNamed(processColorants)) {
        ReportInconsistentColorSpace();
        return nullptr;
    }
    const PDF::CObjectPtr array = NewTintArray("DeviceN", Names(colorants), own, tint);
    if (array == nullptr) return nullptr;
    // With a process space the array grows to a fifth element, the attributes; without one it
    // stays a plain DeviceN array of four. This has to happen before Create reads the array.
    if (process != nullptr) {
        const PDF::CObjectPtr processEntry(new PDF::CDictionaryObject());
        processEntry->AddEntry("ColorSpace", DefinitionOf(process));
        processEntry->AddEntry("Components", Names(processColorants));
        const PDF::CObjectPtr attributes(new PDF::CDictionaryObject());
        attributes->AddEntry("Subtype", NewName("NChannel"));
        attributes->AddEntry("Process", processEntry);
        array->Add(attributes);
    }
    auto* deviceN = dynamic_cast<PDF::CDeviceNColorSpace*>(PDF::CColorSpace::Create(this, array));
    if (deviceN == nullptr) return nullptr;
    deviceN->SetTintTransform(tint);
    return deviceN;
}

// ------------------------------------------------------------------ preparation

struct CResources::CPreparation {
    // Receives the report of a cycle from Prepare, and is handed on to CreateFunction for the tint
    // transforms.
    ZAZ::IErrorContext* context;
    // The spaces whose preparation has begun and not ended.
    std::unordered_set<const PDF::CColorSpace*> open;
};

// The entry to preparation: a space with parts is walked by Prepare and PrepareFamily, which call
// each other for the parts and change the spaces in place. Null gives null.
ZAZ::CObjectPtr<PDF::CColorSpace> CResources::CreateColorSpace(PDF::CColorSpace* colorSpace,
                                                               ZAZ::IErrorContext* context) {
    // Every painting operator asks for its spaces: a device space costs no
    // walk.
    if (colorSpace != nullptr && !HasPartsToPrepare(*colorSpace)) return colorSpace;
    // Made anew for each call, so the set of open spaces starts empty and the depth at 0.
    CPreparation preparation{context, {}};
    return Prepare(colorSpace, preparation, 0);
}

PDF::CColorSpace* CResources::Prepare(PDF::CColorSpace* colorSpace, CPreparation& preparation, int depth) {
    if (colorSpace == nullptr) return nullptr;
    // If A has B as its base and B leads back to A, A is still in the set when it is met again,
    // and B gets null in its place. The depth limit stops chains that are long without repeating.
    if (preparation.open.count(colorSpace) != 0 || depth >= kMaxPreparedNesting) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Colour space {} leads back to itself or nests too deep",
                       colorSpace->GetName());
        ZAZ::IErrorContext::ReportError(preparation.context, new ZAZ::CError(kInvalidColorSpace));
        return nullptr;
    }
    preparation.open.insert(colorSpace);
    PDF::CColorSpace* prepared = PrepareFamily(colorSpace, preparation, depth);
    // Taken out again on the way back, so that a space used by two colorants side by side is not
    // mistaken for a cycle.
    preparation.open.erase(colorSpace);
    return prepared;
}

// Returns the space it was given, with its parts replaced, apart from two cases: an ICC space
// without a profile gives way to its alternate, and a tinted space without a usable function gives
// null.
PDF::CColorSpace* CResources::PrepareFamily(PDF::CColorSpace* colorSpace, CPreparation& preparation,
                                            int depth) {
    if (auto* icc = dynamic_cast<PDF::CICCBasedColorSpace*>(colorSpace)) {
        // GetProfile would answer the alternate's profile for a stream that
        // held none (and save a copy of it).
        if (!icc->HasOwnProfile()) return Prepare(icc->GetAlternate(), preparation, depth + 1);
        // A failed alternate becomes null and the ICC space is still returned, since its own
        // profile remains.
        icc->SetAlternate(Prepare(icc->GetAlternate(), preparation, depth + 1));
        return icc;
    }
    if (auto* indexed = dynamic_cast<PDF::CIndexedColorSpace*>(colorSpace)) {
        indexed->SetBase(Prepare(indexed->GetBase(), preparation, depth + 1));
        return indexed;
    }
    auto* tinted = dynamic_cast<PDF::CTintColorSpace*>(colorSpace);
    // A family without parts can also arrive here, as the alternate or base of another space, and
    // goes back as it is.
    if (tinted == nullptr) return colorSpace;
    auto* nchannel = dynamic_cast<PDF::CNChannelColorSpace*>(colorSpace);
    // An NChannel space's own transform may serve its alternate pixels only:
    // the definition's is the one the model sees.
    const PDF::CFunction* held = tinted->GetTintFunction();
    const PDF::CObjectPtr& definition = *tinted;
    // Element 3 of the definition is the tint transform. The other tinted spaces use the object of
    // the function they already hold, or a null object if they hold none.
    const PDF::CObjectPtr tint = nchannel != nullptr ? definition->GetAt(3)
                                 : held != nullptr   ? PDF::CObjectPtr(*held)
                                                     : PDF::CObjectPtr();
    const ZAZ::CObjectPtr<CFunction> function = CreateFunction(tint, preparation.context);
    // Gives up the whole space, unlike a failed alternate or base, which leaves just that part
    // null.
    if (function == nullptr) return nullptr;
    tinted->SetTintTransform(function.Get());
    // Tested first so that the setter is called just for a space that has a process space to
    // replace.
    if (nchannel != nullptr && nchannel->GetProcessColorSpace() != nullptr)
        nchannel->SetProcessColorSpace(Prepare(nchannel->GetProcessColorSpace(), preparation, depth + 1));
    if (auto* deviceN = dynamic_cast<PDF::CDeviceNColorSpace*>(colorSpace))
        PrepareColorants(deviceN, preparation, depth);
    return tinted;
}

// Replaces each spot colorant's space by its prepared form under the same name, one level deeper
// than the DeviceN space that holds it.
void CResources::PrepareColorants(PDF::CDeviceNColorSpace* deviceN, CPreparation& preparation, int depth) {
    const ZAZ::CIObjectMap<char*>& colorants = deviceN->GetSpotColorants();
    for (int row = colorants.GetBegin(); row != colorants.GetEnd(); row = colorants.GetNext(row)) {
        ZAZ::IObject* value = colorants.GetValue(row);
        // A value that is no colour space becomes null here; Prepare passes null through without
        // reporting it.
        auto* space = ZAZ::IsValidPointer(value) ? dynamic_cast<PDF::CColorSpace*>(value) : nullptr;
        PDF::CColorSpace* prepared = Prepare(space, preparation, depth + 1);
        // The key is copied before the setter runs, so the name does not hang on a pointer taken
        // from the map whose colorant is being set.
        const std::string name = colorants.GetKey(row);
        // A prepared space that is not a Separation is stored as null, since the cast is what
        // decides.
        deviceN->SetSpotColorant(name.c_str(), dynamic_cast<PDF::CSeparationColorSpace*>(prepared));
    }
}

}  // namespace PDFDOC
