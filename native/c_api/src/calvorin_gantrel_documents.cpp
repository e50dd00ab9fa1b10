// Document handles of the C interface: opening and creating documents, and
// the document parts of later subsystems.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_forms.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/cvrn/cvrncontentgenerator.h"
#include "zidive/file/pdffile.h"

// ---- Document handles ----------------------------------------------------------

TQlxPdf_Document::~TQlxPdf_Document() {
    if (m_pInputDocument == nullptr && m_pOutputDocument == nullptr) return;
    DoCloseChildren();
    DoClose();
}

bool TQlxPdf_Document::OnIsValid() const {
    return (m_pInputDocument != nullptr && m_pInputDocument->IsOpen()) ||
           (m_pOutputDocument != nullptr && m_pOutputDocument->IsOpen());
}

PDFDOC::CDocument* TQlxPdf_Document::GetDocument() const {
    if (m_pInputDocument != nullptr) return m_pInputDocument.Get();
    return m_pOutputDocument.Get();
}

void TQlxPdf_Document::GuardStream(ZAZ::CErrorContextPlug* streamPlug) {
    m_pStreamGuard = std::make_unique<ZAZ::CErrorContextPlugGuard>(streamPlug, m_pErrorContextPlug.Get());
}

template <class D>
bool TQlxPdf_Document::CloseDocument(ZAZ::CObjectPtr<D>& document) {
    if (document == nullptr) return true;
    const bool closed = document->Close();
    // Releasing the document releases the host's stream.
    document = nullptr;
    return closed;
}

void TQlxPdf_Document::SetFdfFile(FDF::CFdfFile* fdf) {
    m_pFdfFile = fdf;
}

// The FDF file is finished before the output document closes: it names the
// document by the identifiers the document is written with.
bool TQlxPdf_Document::CloseFdfFile() {
    if (m_pFdfFile == nullptr) return true;
    m_pFdfFile->EndSeparateAnnotations();
    const bool closed = m_pFdfFile->Close();
    m_pFdfFile = nullptr;
    return closed;
}

bool TQlxPdf_Document::DoClose() {
    m_pSignatureFields = nullptr;
    if (m_pInputDocument == nullptr && m_pOutputDocument == nullptr) return false;
    bool closed = CloseDocument(m_pInputDocument);
    closed = CloseFdfFile() && closed;
    // The parent tree of the content tagged on the pages goes in before the
    // output document is written.
    if (m_pOutputDocument != nullptr && m_pParentTreeTracker != nullptr)
        closed = cvrn::ContentGenerator::writeParentTree(*m_pParentTreeTracker, *m_pOutputDocument) && closed;
    closed = CloseDocument(m_pOutputDocument) && closed;
    ZAZ::IError::s_lastError.Replace(closed ? nullptr : new CAPIError(QLX_ERROR_IO));
    m_pStreamGuard = nullptr;
    return closed;
}

bool TQlxPdf_Page::DoClose() {
    if (m_pPage != nullptr && m_pPage->IsOpen())
        CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Closing page that has not been serialized yet.");
    return TModelChild::DoClose();
}

std::uint32_t TQlxPdf_Page::GetHashCode() const {
    const PDF::CObject* page = m_pPage != nullptr ? m_pPage->GetCorePage().Get() : nullptr;
    return Crc32(0, &page, sizeof page);
}

bool TQlxPdf_Page::IsEqualTo(TQlxPdf_Page* other) {
    return m_pPage != nullptr && other->m_pPage != nullptr &&
           m_pPage->GetCorePage().Get() == other->m_pPage->GetCorePage().Get();
}

// ---- Opening documents -----------------------------------------------------------

namespace {

constexpr CWideLiteral kPdfStreamInvalid("The PDF stream is not valid.");
constexpr CWideLiteral kFdfStreamInvalid("The FDF stream is not valid.");
constexpr CWideLiteral kUnrenderedXfa("The PDF contains unrendered XFA fields.");
constexpr CWideLiteral kCollection("PDF Collections are not supported.");
constexpr CWideLiteral kConformanceUnsupported("The document's conformance level is not supported.");
constexpr CWideLiteral kCannotOpen("The file couldn't be opened.");

bool IsStreamFailure(TPDFErrorCode code) {
    return code >= 0x80300060 && code <= 0x80300062;  // read, write, seek
}

// The interface's failure for an open that failed with core code last.
CAPIError* OpenFailure(TPDFErrorCode last) {
    if (IsStreamFailure(last)) return Failure(QLX_ERROR_IO);
    switch (last) {
        case 0x80410101:
            // The file, or the PDF an exchange file names, could not be
            // opened (a name refused among them): its text tells it from a
            // file that is corrupt.
            return new CAPIError(QLX_ERROR_CORRUPT, kCannotOpen.units);
        case 0x80410104:  // no header
        case 0x8041010E:  // no usable trailer
        case 0x8041010F:  // no root object
            return Failure(QLX_ERROR_CORRUPT);
        case 0x80410112:
            return Failure(QLX_ERROR_PASSWORD);
        case 0x80410118:  // a security handler the library lacks
        case 0x80410119:  // an encryption algorithm it lacks
            return Failure(QLX_ERROR_NOT_SUPPORTED);
        case 0x80410117:
            return new CAPIError(QLX_ERROR_UNSUPPORTED_FEATURE, kUnrenderedXfa.units);
        case 0x83410546:  // an invalid conformance was asked for
            return Failure(QLX_ERROR_CONFORMANCE);
        default:
            return Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
    }
}

// The conformance of a document: its claim, else its file's version. Files
// name versions that no conformance code has (1.8, 2.1) and are read all
// the same: a later 1.x reads as 1.7, every 2.x as 2.0. A header without a
// readable version was already taken for 1.4, or the catalog's version.
TPDFCompliance GetConformance(PDF::CDocument& document) {
    const TPDFCompliance claimed = document.GetCompliance().GetCode();
    if (claimed != PDF::ePDFUnknown || document.GetFile() == nullptr) return claimed;
    const ZAZ::CMajorMinorVersion version = document.GetFile()->GetVersion();
    if (version.m_nMajor == 1 && version.m_nMinor > 7) return PDF::ePDF17;
    if (version.m_nMajor == 2) return PDF::ePDF20;
    return PDF::CCompliance(version).GetCode();
}

// Opens the PDF, with the annotations of the FDF or XFDF file merged in when
// fdf is given.
TQlxPdf_Document* OpenDocument(CCAPIStreamAdapter& pdf, CCAPIStreamAdapter* fdf,
                               const PDF::CTextString& password) {
    ZAZ::CLastErrorSetter lastError;
    if (!pdf.IsValid()) {
        lastError = new CAPIError(QLX_ERROR_IO, kPdfStreamInvalid.units);
        return nullptr;
    }
    if (fdf != nullptr && !fdf->IsValid()) {
        lastError = new CAPIError(QLX_ERROR_IO, kFdfStreamInvalid.units);
        return nullptr;
    }
    // A PDF file is read from its end and at the offsets it names: a stream
    // that cannot seek fails as a stream, not as a file that is no PDF.
    if (!pdf.IsSeekable()) {
        lastError = Failure(QLX_ERROR_IO);
        return nullptr;
    }
    const ZAZ::CObjectPtr<TQlxPdf_Document> document(new TQlxPdf_Document());
    document->SetInputDocument(new PDF::GTL::CInputDocument(document->GetErrorContextPlug()));
    document->GuardStream(pdf.GetErrorContextPlug());
    PDF::GTL::CInputDocument& input = *document->GetInputDocument();
    // A merge reads the FDF whole while opening: the document keeps the
    // merged result, not the host's FDF stream.
    if (!input.Open(&pdf, fdf, password, false, false)) {
        // The host's stream failing is a read error, whatever the reader
        // reported after it.
        lastError = pdf.HasTransferFailed() ? Failure(QLX_ERROR_IO)
                                            : OpenFailure(document->GetErrorHandler().GetLastCode());
        return nullptr;
    }
    if (input.IsCollection()) {
        lastError = new CAPIError(QLX_ERROR_UNSUPPORTED_FEATURE, kCollection.units);
        return nullptr;
    }
    if (GetConformance(input) == PDF::ePDFUnknown) {
        lastError = new CAPIError(QLX_ERROR_CONFORMANCE, kConformanceUnsupported.units);
        return nullptr;
    }
    document->OnAddRef();
    return document.Get();
}

TQlxPdf_Document* OpenDescriptor(const TQlxSys_StreamDescriptor* stream, const PDF::CTextString& password) {
    if (stream == nullptr) return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(stream));
    return OpenDocument(*adapter, nullptr, password);
}

TQlxPdf_Document* OpenWithFdf(const TQlxSys_StreamDescriptor* stream, const TQlxSys_StreamDescriptor* fdf,
                              const PDF::CTextString& password) {
    CHandedDescriptor handedPdf(stream), handedFdf(fdf);
    if (stream == nullptr || fdf == nullptr) return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> pdfAdapter(handedPdf.Wrap());
    const ZAZ::CObjectPtr<CCAPIStreamAdapter> fdfAdapter(handedFdf.Wrap());
    return OpenDocument(*pdfAdapter, fdfAdapter.Get(), password);
}

// The A forms' password: text of the locale, none for NULL.
PDF::CTextString PasswordOf(const char* password) {
    return password != nullptr ? PDF::CTextString(password) : PDF::CTextString();
}

}  // namespace

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenW(const TQlxSys_StreamDescriptor* stream,
                                                   const unsigned short* password) {
    return Barrier([&]() -> TQlxPdf_Document* { return OpenDescriptor(stream, PDF::CTextString(password)); });
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenA(const TQlxSys_StreamDescriptor* stream,
                                                   const char* password) {
    return Barrier([&]() -> TQlxPdf_Document* { return OpenDescriptor(stream, PasswordOf(password)); });
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenWithFdfW(const TQlxSys_StreamDescriptor* stream,
                                                          const TQlxSys_StreamDescriptor* fdfStream,
                                                          const unsigned short* password) {
    return Barrier(
        [&]() -> TQlxPdf_Document* { return OpenWithFdf(stream, fdfStream, PDF::CTextString(password)); });
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_OpenWithFdfA(const TQlxSys_StreamDescriptor* stream,
                                                          const TQlxSys_StreamDescriptor* fdfStream,
                                                          const char* password) {
    return Barrier(
        [&]() -> TQlxPdf_Document* { return OpenWithFdf(stream, fdfStream, PasswordOf(password)); });
}

QLX_EXPORT TQlxPdf_Conformance QlxPdf_Document_GetConformance(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_Conformance {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        return static_cast<TQlxPdf_Conformance>(GetConformance(*document->GetDocument()));
    });
}

// ---- Creating documents ----------------------------------------------------------

namespace {

constexpr CWideLiteral kPdfaEncrypted("PDF/A files must not be encrypted.");
constexpr CWideLiteral kUnicodePasswords(
    "The conformance level must be greater than or equal to PDF 1.7 when Unicode passwords are used.");

// What the file is encrypted with: nothing without passwords and with all
// permissions (-1).
struct TEncryptionSettings {
    PDF::CTextString userPassword;
    PDF::CTextString ownerPassword;
    TQlxPdf_Permission permissions = -1;
    const char* cryptFilter = nullptr;
};

// The crypt filter follows the version: AES-256 from 1.7 on, AES-128 for
// 1.6, 128-bit RC4 before.
const char* CryptFilterFor(TPDFCompliance conformance) {
    if (conformance >= PDF::ePDF17) return "AESV3";
    if (conformance >= PDF::ePDF16) return "AESV2";
    return "V2";
}

// The settings of an encryption request for the conformance. Without one
// the document stays unfixed, so that its first copy takes in any source's
// version, and is encrypted as PDF 1.7 and later are (AES-256). Null with
// the failure stored in lastError when the request cannot be met.
std::optional<TEncryptionSettings> EncryptionFor(const TQlxPdf_Encryption& encryption,
                                                 TPDFCompliance conformance,
                                                 ZAZ::CLastErrorSetter& lastError) {
    TEncryptionSettings settings{
        PDF::CTextString(static_cast<const unsigned short*>(encryption.m_userPassword)),
        PDF::CTextString(static_cast<const unsigned short*>(encryption.m_ownerPassword)),
        encryption.m_permissions};
    if (conformance == PDF::ePDFUnknown) conformance = PDF::ePDF17;
    if (conformance < PDF::ePDF17 &&
        (settings.userPassword.IsUnicode() || settings.ownerPassword.IsUnicode())) {
        lastError = new CAPIError(QLX_ERROR_CONFORMANCE, kUnicodePasswords.units);
        return std::nullopt;
    }
    settings.cryptFilter = CryptFilterFor(conformance);
    return settings;
}

// Whether code is none (0) or one of the conformance codes the header lists;
// the file layer would take any other for PDF 1.4.
bool IsListedConformance(TPDFCompliance code) {
    constexpr TPDFCompliance kListed[] = {
        PDF::ePDFUnknown, PDF::ePDF10,  PDF::ePDF11,  PDF::ePDF12,  PDF::ePDF13,  PDF::ePDF14,
        PDF::ePDF15,      PDF::ePDF16,  PDF::ePDF17,  PDF::ePDF20,  PDF::ePDFA1b, PDF::ePDFA1a,
        PDF::ePDFA2b,     PDF::ePDFA2u, PDF::ePDFA2a, PDF::ePDFA3b, PDF::ePDFA3u, PDF::ePDFA3a};
    return std::find(std::begin(kListed), std::end(kListed), code) != std::end(kListed);
}

// The interface's code for a failure to create the file, from the last core
// code.
TQlx_ErrorCode CreateFailure(TPDFErrorCode last) {
    return IsStreamFailure(last) || last == 0x80410102 ? QLX_ERROR_IO : QLX_ERROR_ILLEGAL_ARGUMENT;
}

// Starts the FDF file that receives the annotations of the created
// document's pages; false when it cannot be written.
bool StartFdfFile(TQlxPdf_Document& document, CCAPIStreamAdapter& fdfStream) {
    const ZAZ::CObjectPtr<FDF::CFdfFile> fdf(new FDF::CFdfFile(&document.GetErrorHandler()));
    document.SetFdfFile(fdf.Get());
    return fdf->Create(&fdfStream) && fdf->StartSeparateAnnotations(document.GetOutputDocument(), true);
}

// fdfStream, when given, receives the annotations of the document's pages.
TQlxPdf_Document* CreateDocument(CCAPIStreamAdapter& output, CCAPIStreamAdapter* fdfStream,
                                 TPDFCompliance conformance, const TQlxPdf_Encryption* encryption) {
    ZAZ::CLastErrorSetter lastError;
    // The file layer writes, then reads back what it has written (objects
    // are dropped from memory once stored) through a duplicate of the
    // stream, so a stream it cannot write, read or seek fails at once rather
    // than when the document is closed.
    if (!output.IsValid() || !output.CanRead() || !output.CanWrite() || !output.IsSeekable() ||
        (fdfStream != nullptr && !fdfStream->IsValid())) {
        lastError = Failure(QLX_ERROR_IO);
        return nullptr;
    }
    if (!IsListedConformance(conformance)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    if (encryption != nullptr && !IsUsableHandle(encryption)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    if (PDF::CCompliance(conformance).IsPDFA() && encryption != nullptr) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPdfaEncrypted.units);
        return nullptr;
    }
    TEncryptionSettings settings;
    if (encryption != nullptr) {
        std::optional<TEncryptionSettings> requested = EncryptionFor(*encryption, conformance, lastError);
        if (!requested) return nullptr;
        settings = std::move(*requested);
    }
    const ZAZ::CObjectPtr<TQlxPdf_Document> document(new TQlxPdf_Document());
    document->SetOutputDocument(
        new PDF::GTL::COutputDocument(document->GetErrorContextPlug(), fdfStream != nullptr));
    document->GuardStream(output.GetErrorContextPlug());
    PDF::GTL::COutputDocument& created = *document->GetOutputDocument();
    if (!created.PDF::CDocument::Create(PDF::CByteStreamPtr(&output), settings.userPassword,
                                        settings.ownerPassword, settings.permissions, 128,
                                        settings.cryptFilter, settings.cryptFilter, PDF::CString(), true)) {
        lastError = Failure(CreateFailure(document->GetErrorHandler().GetLastCode()));
        return nullptr;
    }
    created.SetCompliance(conformance);
    created.SetRequestedCompliance(PDF::CCompliance(conformance));
    // 128-bit RC4 keys came with PDF 1.4.
    if (settings.cryptFilter != nullptr && conformance != PDF::ePDFUnknown && conformance < PDF::ePDF14)
        created.SetMinimalVersion(1, 4);
    if (fdfStream != nullptr && !StartFdfFile(*document, *fdfStream)) {
        lastError = Failure(CreateFailure(document->GetErrorHandler().GetLastCode()));
        return nullptr;
    }
    document->OnAddRef();
    return document.Get();
}

}  // namespace

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_Create(const TQlxSys_StreamDescriptor* stream,
                                                    const TQlxPdf_Conformance* conformance,
                                                    TQlxPdf_Encryption* encryption) {
    return Barrier([&]() -> TQlxPdf_Document* {
        if (stream == nullptr) return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(stream));
        return CreateDocument(*adapter, nullptr,
                              conformance != nullptr ? static_cast<TPDFCompliance>(*conformance) : 0,
                              ZAZ::IsValidPointer(encryption) ? encryption : nullptr);
    });
}

QLX_EXPORT TQlxPdf_Document* QlxPdf_Document_CreateWithFdf(const TQlxSys_StreamDescriptor* stream,
                                                           const TQlxSys_StreamDescriptor* fdfStream,
                                                           const TQlxPdf_Conformance* conformance,
                                                           TQlxPdf_Encryption* encryption) {
    return Barrier([&]() -> TQlxPdf_Document* {
        CHandedDescriptor handedPdf(stream), handedFdf(fdfStream);
        if (stream == nullptr || fdfStream == nullptr)
            return FailWith<TQlxPdf_Document*>(QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(handedPdf.Wrap());
        const ZAZ::CObjectPtr<CCAPIStreamAdapter> fdfAdapter(handedFdf.Wrap());
        return CreateDocument(*adapter, fdfAdapter.Get(),
                              conformance != nullptr ? static_cast<TPDFCompliance>(*conformance) : 0,
                              ZAZ::IsValidPointer(encryption) ? encryption : nullptr);
    });
}

// ---- Document parts of later subsystems ------------------------------------------------

QLX_EXPORT TQlxPdfForms_FieldNodeMap* QlxPdf_Document_GetFormFields(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_FieldNodeMap* { return TopLevelFormFields(document); });
}
