// Document-level functions of the C interface: the language, the PDF/A
// output intent a document has, files embedded under the PDF/A rules, page
// labels and the folders of installed fonts.
#include <algorithm>
#include <string>
#include <vector>

#include "calvorin_gantrel_date.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_filereference.h"
#include "calvorin_gantrel_metadata.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsecharset.h"
#include "radeze/bsefile.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/content/pdfextractor.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"
#include "zidive/object/pdfstring.h"

// ---- Language --------------------------------------------------------------------

namespace {

constexpr unsigned short kEmptyText[] = {0};

// The catalog's Lang as text, or false with code 2 stored for a document
// without catalog or a Lang that is no string; absent leaves text empty.
bool ReadLanguage(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document* document, PDF::CTextString& text,
                  bool& present) {
    const PDF::CObjectPtr catalog =
        IsUsableHandle(document) ? document->GetDocument()->GetCatalog() : nullptr;
    if (catalog == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    const PDF::CObjectPtr language = catalog->GetEntry("Lang");
    present = language != nullptr;
    if (!present) return true;
    if (!language->IsString()) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    text = PDF::CString(language->GetStringValue());
    return true;
}

const unsigned short* UnitsOf(const PDF::CTextString& text) {
    const unsigned short* units = text;
    return units != nullptr ? units : kEmptyText;
}

// Replaces the catalog's Lang by language as a text string; an empty or
// null language removes it. Opened documents change in memory only.
bool WriteLanguage(TQlxPdf_Document* document, const unsigned short* language) {
    ZAZ::CLastErrorSetter lastError;
    const PDF::CObjectPtr catalog =
        IsUsableHandle(document) ? document->GetDocument()->GetCatalog() : nullptr;
    if (catalog == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    catalog->DeleteEntry("Lang");
    if (language != nullptr && language[0] != 0)
        catalog->AddEntry("Lang", new PDF::CStringObject(PDF::CTextString(language)));
    return true;
}

}  // namespace

QLX_EXPORT size_t QlxPdf_Document_GetLanguageW(TQlxPdf_Document* document, unsigned short* buffer,
                                               size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        PDF::CTextString text;
        bool present = false;
        if (!ReadLanguage(lastError, document, text, present) || !present) return 0;
        return WriteTextW(UnitsOf(text), buffer, size);
    });
}

QLX_EXPORT size_t QlxPdf_Document_GetLanguageA(TQlxPdf_Document* document, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        PDF::CTextString text;
        bool present = false;
        if (!ReadLanguage(lastError, document, text, present) || !present) return 0;
        return WriteTextA(UnitsOf(text), buffer, size);
    });
}

QLX_EXPORT bool QlxPdf_Document_SetLanguageW(TQlxPdf_Document* document, const unsigned short* language) {
    return Barrier([&]() -> bool { return WriteLanguage(document, language); });
}

QLX_EXPORT bool QlxPdf_Document_SetLanguageA(TQlxPdf_Document* document, const char* language) {
    return Barrier([&]() -> bool {
        const CWideArgument text(language);
        // A tag the locale cannot decode is refused rather than stored empty.
        const bool undecoded =
            language != nullptr && language[0] != 0 && static_cast<const unsigned short*>(text)[0] == 0;
        if (undecoded && IsUsableHandle(document)) return FailWith<bool>(QLX_ERROR_ILLEGAL_ARGUMENT);
        return WriteLanguage(document, text);
    });
}

// ---- Output intent -----------------------------------------------------------------

namespace {

// The ICC-based colour space of a document's PDF/A output intent, with the
// texts that identify the intent.
struct COutputIntentColorSpace : TQlxPdfContent_IccBasedColorSpace {
    using TQlxPdfContent_IccBasedColorSpace::TQlxPdfContent_IccBasedColorSpace;

    // The profile with the intent's own texts.
    bool SetAsOutputIntent() override {
        if (!IsUsableHandle(static_cast<TQlxPdfContent_IccBasedColorSpace*>(this))) return false;
        PDF::GTL::COutputDocument* output = m_pDocument->GetOutputDocument();
        auto* profile = dynamic_cast<PDF::CICCBasedColorSpace*>(m_pColorSpace);
        return output != nullptr && profile != nullptr &&
               output->SetOutputIntent(profile, &m_identifier, &m_info, &m_condition);
    }

    PDF::CTextString m_identifier;
    PDF::CTextString m_condition;
    PDF::CTextString m_info;
};

PDF::CTextString TextEntry(const PDF::CObjectPtr& intent, const char* key) {
    const PDF::CObjectPtr value = intent->GetEntry(key);
    return value != nullptr && value->IsString() ? PDF::CTextString(PDF::CString(value->GetStringValue()))
                                                 : PDF::CTextString();
}

// The handle of the first usable PDF/A intent of intents; null when none is.
TQlxPdfContent_IccBasedColorSpace* FindPdfaIntent(TQlxPdf_Document* document, PDF::CObject& intents) {
    const int count = intents.GetSize();
    for (int i = 0; i < count; ++i) {
        const PDF::CObjectPtr intent = intents.GetAt(i);
        const PDF::CObjectPtr subtype = intent != nullptr ? intent->GetEntry("S") : nullptr;
        if (subtype == nullptr || !subtype->NameIs("GTS_PDFA1")) {
            if (i == 0) CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Ignoring non-PDF/A output intent.");
            continue;
        }
        const PDF::CObjectPtr profile = intent->GetEntry("DestOutputProfile");
        if (profile == nullptr || !profile->IsStream()) continue;
        const PDF::CObjectPtr definition(new PDF::CArrayObject());
        definition->Add(new PDF::CNameObject("ICCBased"));
        definition->Add(profile);
        PDF::CColorSpace* colorSpace = PDF::CColorSpace::Create(document->GetDocument(), definition);
        if (colorSpace == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Output intent is not valid.");
            return nullptr;
        }
        auto* handle = new COutputIntentColorSpace(document, colorSpace);
        handle->m_identifier = TextEntry(intent, "OutputConditionIdentifier");
        handle->m_condition = TextEntry(intent, "OutputCondition");
        handle->m_info = TextEntry(intent, "Info");
        return HandedOut<TQlxPdfContent_IccBasedColorSpace>(handle);
    }
    return nullptr;
}

}  // namespace

QLX_EXPORT TQlxPdfContent_IccBasedColorSpace* QlxPdf_Document_GetOutputIntent(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfContent_IccBasedColorSpace* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document))
            return Refused<TQlxPdfContent_IccBasedColorSpace*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const PDF::CObjectPtr catalog = document->GetDocument()->GetCatalog();
        const PDF::CObjectPtr intents = catalog != nullptr ? catalog->GetEntry("OutputIntents") : nullptr;
        if (intents == nullptr || !intents->IsArray() || intents->GetSize() == 0) return nullptr;
        if (intents->GetSize() > 1)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Multiple output intents: ignoring non-PDF/A.");
        return FindPdfaIntent(document, *intents);
    });
}

// ---- File references -----------------------------------------------------------------

namespace {

constexpr CWideLiteral kPdfa1Files("Embedded files are not allowed in PDF/A-1.");
constexpr CWideLiteral kPdfa2Files(
    "PDF/A-2 does not allow embedding of files types other than PDF/A-1 and PDF/A-2.");

// Whether data is a PDF/A-1 or PDF/A-2 file that opens without password and
// is not encrypted. The probe reports to a handler of its own, so that the
// last code of the output document, which later failures are told by, stays
// as it was; the stream is rewound afterwards.
bool IsPdfa1Or2(CCAPIStreamAdapter& data) {
    ZAZ::CStreamErrorHandler silent(nullptr, ZAZ::CTextStream::eUTF8);
    bool accepted = false;
    {
        PDF::CDocument probe(&silent);
        if (probe.Open(&data, PDF::CTextString(), false) && !probe.IsEncrypted()) {
            const PDF::CCompliance& compliance = probe.GetCompliance();
            accepted = compliance.IsPDFA() && (compliance.GetPart() == 1 || compliance.GetPart() == 2);
        }
        probe.Close();
    }
    data.Reset();
    return accepted;
}

// The refusal the output document's conformance gives the data, or null.
CAPIError* ConformanceRefusal(PDF::GTL::COutputDocument& output, CCAPIStreamAdapter& data) {
    const PDF::CCompliance& compliance = output.GetCompliance();
    if (!compliance.IsPDFA()) return nullptr;
    if (compliance.GetPart() == 1) return new CAPIError(QLX_ERROR_CONFORMANCE, kPdfa1Files.units);
    if (compliance.GetPart() == 2 && !IsPdfa1Or2(data))
        return new CAPIError(QLX_ERROR_CONFORMANCE, kPdfa2Files.units);
    return nullptr;
}

}  // namespace

QLX_EXPORT TQlxPdf_FileReference* QlxPdf_FileReference_CreateW(TQlxPdf_Document* document,
                                                               const TQlxSys_StreamDescriptor* data,
                                                               const unsigned short* name,
                                                               const unsigned short* mediaType,
                                                               const unsigned short* description,
                                                               const TQlxSys_Date* modificationDate) {
    return Barrier([&]() -> TQlxPdf_FileReference* {
        using R = TQlxPdf_FileReference*;
        CHandedDescriptor handed(data);
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        if (name == nullptr || name[0] == 0 || data == nullptr)
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        CApiDate date;
        if (modificationDate != nullptr && !date.Set(*modificationDate))
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> stream(handed.Wrap());
        if (!stream->IsValid()) return Refused<R>(lastError, QLX_ERROR_IO);
        if (CAPIError* refusal = ConformanceRefusal(*output, *stream)) {
            lastError = refusal;
            return nullptr;
        }
        // The file keeps a copy of the data, so that the host may close its
        // stream at once; it is written when a list or an annotation takes it.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes(new ZAZ::CMemoryStream());
        if (!stream->Reset() || !bytes->Copy(stream.Get()) || stream->HasTransferFailed() || !bytes->Reset())
            return Refused<R>(lastError, QLX_ERROR_IO);
        const PDF::CDate modified(date.GetDate());
        const ZAZ::CObjectPtr<PDF::CEmbeddedFile> file = PDF::CEmbeddedFile::Create(
            PDF::CByteStreamPtr(bytes.Get()), nullptr, name, -1, nullptr, mediaType, description,
            modificationDate != nullptr ? &modified : nullptr);
        if (file == nullptr) return Refused<R>(lastError, QLX_ERROR_IO);
        return HandedOut(new TQlxPdf_FileReference(document, file.Get()));
    });
}

QLX_EXPORT TQlxPdf_FileReference* QlxPdf_FileReference_CreateA(TQlxPdf_Document* document,
                                                               const TQlxSys_StreamDescriptor* data,
                                                               const char* name, const char* mediaType,
                                                               const char* description,
                                                               const TQlxSys_Date* modificationDate) {
    return Barrier([&]() -> TQlxPdf_FileReference* {
        return QlxPdf_FileReference_CreateW(document, data, CWideArgument(name), CWideArgument(mediaType),
                                            CWideArgument(description), modificationDate);
    });
}

// ---- Page labels and font folders -------------------------------------------------------

namespace {

// The page's label from its document's page labels, with its terminator (the
// empty text without one); false with code 2 for an unusable page.
bool ReadPageLabel(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Page* page, std::vector<unsigned short>& label) {
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    PDF::CExtractor extractor;
    extractor.OnSetDocument(page->m_pDocument->GetDocument());
    const unsigned short* units = extractor.GetPageLabel(page->m_pPage->PageNo());
    for (; units != nullptr && *units != 0; ++units) label.push_back(*units);
    label.push_back(0);
    return true;
}

}  // namespace

// Unlike other W results, a buffer too small for the label is refused.
QLX_EXPORT size_t QlxPdf_Page_GetPageLabelW(TQlxPdf_Page* page, unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        std::vector<unsigned short> label;
        if (!ReadPageLabel(lastError, page, label)) return 0;
        if (buffer == nullptr) return label.size();
        if (size < label.size()) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return 0;
        }
        std::copy(label.begin(), label.end(), buffer);
        return label.size();
    });
}

QLX_EXPORT size_t QlxPdf_Page_GetPageLabelA(TQlxPdf_Page* page, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        std::vector<unsigned short> label;
        if (!ReadPageLabel(lastError, page, label)) return 0;
        return WriteTextA(label.data(), buffer, size);
    });
}

namespace {

constexpr CWideLiteral kNoDirectory("Directory does not exist.");

}  // namespace

QLX_EXPORT bool Qlx_Sdk_AddFontDirectoryA(const char* path) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (path == nullptr || !ZAZ::CFile(path, nullptr).IsDirectory())
            return Refused(lastError, QLX_ERROR_NOT_FOUND, kNoDirectory.units);
        PDF::CLibrary* library = PDF::CLibrary::GetInstance();
        if (library != nullptr) library->GetInstalledFontCollection()->AddCustomFontDirectory(path);
        return true;
    });
}

QLX_EXPORT bool Qlx_Sdk_AddFontDirectoryW(const unsigned short* path) {
    return Barrier([&]() -> bool {
        if (path == nullptr) return Qlx_Sdk_AddFontDirectoryA(nullptr);
        const unsigned long needed = zaz_w2a(nullptr, 0, path);
        std::string bytes(needed, '\0');
        // A path the locale cannot encode names no directory.
        if (needed == 0 || zaz_w2a(bytes.data(), needed, path) == 0)
            return Qlx_Sdk_AddFontDirectoryA(nullptr);
        return Qlx_Sdk_AddFontDirectoryA(bytes.c_str());
    });
}
