/*
 * Carries CMap encodings of composite fonts between PDF and the format-neutral model. A predefined
 * CMap is known by its name alone, and its character collection is looked up in a table here,
 * while an embedded one brings its own stream and collection data. CDocument builds new encodings
 * and their PDF objects, and CResources wraps the ones a font was read with; both end in the same
 * two adapter classes. An embedded CMap can rest on a base CMap, which is wrapped or written along
 * with it.
 */
#include "zidive/pdfdoc/pdfdoccmapencoding.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// From this conformance code (PDF 1.4) on, the UCS2 CMaps name the later
// supplement of their collection.
constexpr TPDFCompliance kFirstWithLaterUCS2 = 0x1400;

// The feature text of an unknown CMap name is formatted into this many bytes.
constexpr std::size_t kFeatureTextSize = 256;

// One row stands for one ordering and supplement, so an ordering such as GB1 takes several rows.
struct TCollection {
    const char* ordering;
    int supplement;
    // For the UCS2 CMaps: the supplement below kFirstWithLaterUCS2; else -1.
    int earlierSupplement;
    // Slots a row does not fill are null, which is why FindCollection tests for it. Two rows
    // already use all eight, so a ninth name needs a larger array.
    const char* names[8];
};

// The predefined CMaps by the character collection they select.
constexpr TCollection kCollections[] = {
    {"Identity", 0, -1, {"Identity-H", "Identity-V"}},
    {"GB1", 0, -1, {"GB-EUC-H", "GB-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V"}},
    {"GB1", 2, -1, {"GBK-EUC-H", "GBK-EUC-V", "GBKp-EUC-H", "GBKp-EUC-V"}},
    {"GB1", 4, -1, {"GBK2K-H", "GBK2K-V"}},
    {"GB1", 4, 2, {"UniGB-UCS2-H", "UniGB-UCS2-V"}},
    {"GB1", 4, -1, {"UniGB-UTF16-H", "UniGB-UTF16-V"}},
    {"CNS1",
     0,
     -1,
     {"B5pc-H", "B5pc-V", "ETen-B5-H", "ETen-B5-V", "ETenms-B5-H", "ETenms-B5-V", "CNS-EUC-H", "CNS-EUC-V"}},
    {"CNS1", 3, -1, {"HKscs-B5-H", "HKscs-B5-V"}},
    {"CNS1", 3, 0, {"UniCNS-UCS2-H", "UniCNS-UCS2-V"}},
    {"CNS1", 4, -1, {"UniCNS-UTF16-H", "UniCNS-UTF16-V"}},
    {"Japan1", 1, -1, {"83pv-RKSJ-H", "90pv-RKSJ-H", "Add-RKSJ-H", "Add-RKSJ-V", "EUC-H", "EUC-V", "H", "V"}},
    {"Japan1",
     2,
     -1,
     {"90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V", "Ext-RKSJ-H", "Ext-RKSJ-V"}},
    {"Japan1", 4, 2, {"UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V"}},
    {"Japan1", 5, -1, {"UniJIS-UTF16-H", "UniJIS-UTF16-V"}},
    {"Korea1", 0, -1, {"KSC-EUC-H", "KSC-EUC-V", "KSCpc-EUC-H"}},
    {"Korea1",
     1,
     -1,
     {"KSCms-UHC-H", "KSCms-UHC-V", "KSCms-UHC-HW-H", "KSCms-UHC-HW-V", "UniKS-UCS2-H", "UniKS-UCS2-V"}},
    {"Korea1", 2, -1, {"UniKS-UTF16-H", "UniKS-UTF16-V"}},
};

// The match is exact and respects case: "GBK-EUC-H" finds GB1 with supplement 2, "gbk-euc-h" finds
// nothing. The result points into the constant table and is not to be freed.
const TCollection* FindCollection(const char* name) {
    if (name == nullptr) return nullptr;
    for (const TCollection& collection : kCollections) {
        for (const char* candidate : collection.names) {
            if (candidate != nullptr && std::strcmp(candidate, name) == 0) return &collection;
        }
    }
    return nullptr;
}

// A missing encoding and a missing name both give the empty string, as a std::string must not be
// assigned a null pointer.
void SetName(const PDF::CEncoding* encoding, std::string& name) {
    const char* text = encoding != nullptr ? encoding->GetName() : nullptr;
    name = text != nullptr ? text : "";
}

PDF::CObjectPtr NewName(const char* name) {
    return PDF::CObjectPtr(new PDF::CNameObject(name));
}

// PDF wants Registry and Ordering as strings and Supplement as an integer, unlike CMapName, which
// is a name object.
PDF::CObjectPtr SystemInfoDictionary(const DOC::CCidSystemInfo& info) {
    PDF::CObjectPtr dictionary = new PDF::CDictionaryObject();
    dictionary->AddEntry("Registry",
                         PDF::CObjectPtr(new PDF::CStringObject(PDF::CString(info.m_registry.c_str()))));
    dictionary->AddEntry("Ordering",
                         PDF::CObjectPtr(new PDF::CStringObject(PDF::CString(info.m_ordering.c_str()))));
    dictionary->AddEntry("Supplement", PDF::CIntegerObject::Shared(info.m_nSupplement));
    return dictionary;
}

}  // namespace

// Fills info in either case: an unknown name gives "Unknown" twice with supplement 0, and false
// tells the caller so.
bool GetStandardCmapSystemInfo(const char* name, TPDFCompliance compliance, DOC::CCidSystemInfo& info) {
    const TCollection* collection = FindCollection(name);
    if (collection == nullptr) {
        info.m_registry = info.m_ordering = "Unknown";
        info.m_nSupplement = 0;
        return false;
    }
    info.m_registry = "Adobe";
    info.m_ordering = collection->ordering;
    // The test is >= 0 because 0 is a real earlier supplement, that of UniCNS-UCS2-H.
    // UniJIS-UCS2-H gives 2 below code 0x1400 and 4 from there on; GBK-EUC-H has -1 here and gives
    // 2 at any code.
    const bool earlier = collection->earlierSupplement >= 0 && compliance < kFirstWithLaterUCS2;
    info.m_nSupplement = earlier ? collection->earlierSupplement : collection->supplement;
    return true;
}

// ------------------------------------------------------------- The adapters

void CStandardCmapEncoding::GetName(std::string& name) {
    SetName(GetEncoding(), name);
}

void CStandardCmapEncoding::GetCidSystemInfo(DOC::CCidSystemInfo& info) {
    std::string name;
    GetName(name);
    // A failed lookup is logged but not thrown; the caller then sees the "Unknown" values.
    if (!GetStandardCmapSystemInfo(name.c_str(), m_compliance, info))
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid standard CMap encoding");
}

void CCustomCmapEncoding::GetName(std::string& name) {
    SetName(GetEncoding(), name);
}

void CCustomCmapEncoding::ForgetEncoding() {
    CEncodingBase::ForgetEncoding();
    // The base is an adapter with an encoding of its own, so letting go of this one's encoding is
    // not enough.
    ForgetEncodingOf(m_pBase.Get());
}

void CCustomCmapEncoding::GetCidSystemInfo(DOC::CCidSystemInfo& info) {
    const auto* cmap = dynamic_cast<const PDF::CEmbeddedCMapEncoding*>(GetEncoding());
    // Leaves info as the caller passed it, unlike the standard CMap, which overwrites it with
    // "Unknown".
    if (cmap == nullptr) return;
    info.m_registry = cmap->GetRegistry();
    info.m_ordering = cmap->GetOrderingName();
    info.m_nSupplement = cmap->GetSupplement();
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CCustomCmapEncoding::GetCMap() {
    const PDF::CObjectPtr& stream = GetObject();
    if (stream == nullptr) return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >();
    PDF::CByteStreamPtr data = stream->GetDecodedStream();
    // Rewound so that the caller reads from the first byte, even if the data was read before.
    if (data != nullptr) data->Reset();
    return data;
}

DOC::TWritingMode CCustomCmapEncoding::GetWritingMode() {
    const PDF::CEncoding* encoding = GetEncoding();
    // With no encoding left the answer is horizontal.
    return encoding != nullptr && encoding->IsVertical() ? DOC::eVertical : DOC::eHorizontal;
}

// ------------------------------------------------------- Creation and reading

CDocument::Ptr<DOC::IStandardCmapEncoding> CDocument::CreateStandardCmapEncoding(const char* name,
                                                                                 const DOC::CCidSystemInfo&) {
    PDF::CStandardCMapEncoding* encoding = PDF::CStandardCMapEncoding::Create(name);
    // An unknown name ends in an exception that carries the name as its feature text, not in a
    // null result as for the embedded CMap below. A very long name is cut to fit the buffer,
    // terminator included.
    if (encoding == nullptr) {
        char feature[kFeatureTextSize];
        std::snprintf(feature, sizeof feature, "encoding type %s", name != nullptr ? name : "");
        ZAZ::CError error(kNotImplemented);
        error.GetProperties().Add("feature", feature);
        throw error;
    }
    // The flag is true for an encoding made here and false where CResources wraps one it was
    // handed.
    return new CStandardCmapEncoding(encoding, true, GetCompliance().GetCode());
}

CDocument::Ptr<DOC::ICustomCmapEncoding> CDocument::CreateEmbeddedCMapEncoding(
    const char* name, TStream* cmap, DOC::ICmapEncoding* base, DOC::TWritingMode mode,
    const DOC::CCidSystemInfo& info) {
    PDF::CFile* file = GetFile();
    // The file and the data are checked before the object is created, so a refused call leaves no
    // stray object in the file.
    const PDF::CObjectPtr stream = file != nullptr && ZAZ::IsValidPointer(cmap)
                                       ? file->CreateObject(0, 0, PDF::kNoObjectStream)
                                       : PDF::CObjectPtr();
    if (stream == nullptr) return Ptr<DOC::ICustomCmapEncoding>();
    stream->AddEntry("Type", NewName("CMap"));
    stream->AddEntry("CMapName", NewName(name != nullptr ? name : ""));
    // Any mode other than horizontal is written as 1, the PDF value for vertical writing.
    stream->AddEntry("WMode", PDF::CIntegerObject::Shared(mode != DOC::eHorizontal ? 1 : 0));
    stream->AddEntry("CIDSystemInfo", SystemInfoDictionary(info));
    // The entry becomes a name for a predefined base and the stream object for an embedded one,
    // which are the two forms PDF allows.
    if (base != nullptr) stream->AddEntry("UseCMap", CreateCmapEncoding(base));
    stream->Encode(cmap, "FlateDecode", PDF::CObjectPtr());
    // Built from the stream, so it comes after the entries and the data are in place. The adapter
    // then takes the raw pointer over through release.
    auto encoding = std::make_unique<PDF::CEmbeddedCMapEncoding>(stream);
    return new CCustomCmapEncoding(encoding.release(), stream, true, base);
}

PDF::CObjectPtr CDocument::CreateCmapEncoding(DOC::ICmapEncoding* encoding) {
    if (encoding == nullptr) return PDF::CObjectPtr();
    if (dynamic_cast<DOC::IStandardCmapEncoding*>(encoding) != nullptr) {
        std::string name;
        encoding->GetName(name);
        return NewName(name.c_str());
    }
    // The cast is to the adapter class and not to the interface, because the PDF object is needed;
    // a custom CMap of another implementation ends in the log and a null object.
    if (const auto* custom = dynamic_cast<const CCustomCmapEncoding*>(encoding); custom != nullptr)
        return custom->GetObject();
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown/invalid CMap encoding type");
    return PDF::CObjectPtr();
}

ZAZ::CObjectPtr<DOC::ICmapEncoding> CResources::CreateCmapEncoding(PDF::CObject* object,
                                                                   PDF::CEncoding* encoding,
                                                                   ZAZ::IErrorContext* context) {
    // A font without an encoding, or with an intrinsic one, has no CMap to show; this is normal
    // and therefore not logged.
    if (encoding == nullptr || dynamic_cast<PDF::CIntrinsicEncoding*>(encoding) != nullptr)
        return ZAZ::CObjectPtr<DOC::ICmapEncoding>();
    if (dynamic_cast<PDF::CStandardCMapEncoding*>(encoding) != nullptr)
        return new CStandardCmapEncoding(encoding, false, m_complianceCode);
    auto* embedded = dynamic_cast<PDF::CEmbeddedCMapEncoding*>(encoding);
    if (embedded == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid CMap encoding");
        return ZAZ::CObjectPtr<DOC::ICmapEncoding>();
    }
    ZAZ::CObjectPtr<DOC::ICmapEncoding> base;
    if (embedded->GetBase() != nullptr) {
        const PDF::CObjectPtr useCMap = PDF::Entry(PDF::CObjectPtr(object), "UseCMap");
        // The PDF object and the encoding step down together, so each adapter is paired with its
        // own stream. If A uses B and B uses Identity-H, the result is A's adapter over B's over a
        // standard one.
        base = CreateCmapEncoding(useCMap.Get(), embedded->GetBase(), context);
    }
    return new CCustomCmapEncoding(encoding, PDF::CObjectPtr(object), false, base.Get());
}

}  // namespace PDFDOC
