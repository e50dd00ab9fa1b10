/*
 * Puts a PDF document behind the format-neutral DOC interfaces: it opens or creates the file,
 * hands out pages, extractors and generators that wrap it, and writes what is still pending when
 * it closes. Opening runs through OpenWith, which plugs a recorder into the document for the time
 * of the call and turns a failure into an exception, while Create answers an empty pointer
 * instead. The glyph resources shared by newly made char procs are held back until Finalize, which
 * has to run while the file is still open; Close and the destructor see to that.
 */
#include "zidive/pdfdoc/pdfdoc.h"

#include <cstdio>

#include "pdfdoc/pdfdocfailures.h"
#include "pdfdoc/pdfdocmetadata.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {

namespace {

// Forwards what is reported to the caller's context, keeping the code of the
// last error among it: the failure an open throws.
class CFailureRecorder : public ZAZ::CBasicErrorContext {
public:
    explicit CFailureRecorder(ZAZ::IErrorContext* caller) : CBasicErrorContext(caller) {}

    // kUnknownFatalError when no error was reported.
    TPDFErrorCode GetFailure() const { return m_failure; }

protected:
    // A report that IsFailure turns down is still forwarded, but it leaves the code of an earlier
    // error in place.
    void OnReportError(ZAZ::CContextError* error) override {
        if (IsFailure(error->GetErrorCode())) m_failure = error->GetErrorCode();
        CBasicErrorContext::OnReportError(error);
    }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

private:
    // Errors, and the operating system's error numbers, which carry no
    // level bits.
    static bool IsFailure(TPDFErrorCode code) {
        // Code 2 counts through the range test, whatever its level bits say; 0 and 0x8000 lie
        // outside that range and depend on the level alone.
        return ZAZ::GetErrorLevel(code) == ZAZ::kLevelError || (code > 0 && code < 0x8000);
    }

    TPDFErrorCode m_failure = kUnknownFatalError;
};

// The resources whose identity is their use: the copier makes them anew each
// time. A JBIG2 compression keeps its identity for its shared globals.
bool IsCopiedAtEachUse(const DOC::IResource* resource) {
    if (resource->IsInline()) return true;
    if (dynamic_cast<const DOC::ISimpleEncoding*>(resource) != nullptr ||
        dynamic_cast<const DOC::ICmapEncoding*>(resource) != nullptr ||
        dynamic_cast<const DOC::IToUnicode*>(resource) != nullptr ||
        dynamic_cast<const DOC::IPath*>(resource) != nullptr)
        return true;
    // The second cast takes JBIG2 back out of the image compressions that the first one lets in,
    // so GetResourceId can still give it an id.
    return dynamic_cast<const DOC::IImageCompression*>(resource) != nullptr &&
           dynamic_cast<const DOC::IJbig2Compression*>(resource) == nullptr;
}

}  // namespace

// The shared resources start as null, which Finalize reads as nothing to store;
// SharedGlyphResources makes them on first use.
CDocument::CDocument(ZAZ::CErrorContextPlug* plug)
    : CPlugHolder(plug), PDF::CCreator(plug), m_documentResources(PDF::CObjectPtr()) {}

// A document that was closed before has been finalized by Close, so the step is skipped here;
// ForgetDocument runs either way.
CDocument::~CDocument() {
    if (IsOpen()) Finalize();
    ForgetDocument();
}

// The order matters: Finalize stores an object into the file, which the base class is about to
// close.
bool CDocument::Close() {
    Finalize();
    return PDF::CCreator::Close();
}

// The document outlives the recorder, which is a local, so the recorder stays plugged in just for
// the inner scope. The callback runs before this function returns and may therefore capture its
// caller's variables by reference.
ZAZ::CObjectPtr<CDocument> CDocument::OpenWith(ZAZ::IErrorContext* context,
                                               const std::function<bool(CDocument&)>& open) {
    ZAZ::CObjectPtr<CDocument> document = new CDocument(new ZAZ::CErrorContextPlug(nullptr));
    CFailureRecorder recorder(context);
    {
        ZAZ::CErrorContextPlugGuard plugged(document->m_pPlug, &recorder);
        if (open(*document)) {
            document->m_complianceCode = document->GetCompliance().GetCode();
            return document;
        }
    }
    // Reached when open answered false; an exception thrown inside open passes through without
    // this code. The half-opened document is released on the way out.
    throw PDF::CError(recorder.GetFailure(), 0);
}

ZAZ::CObjectPtr<CDocument> CDocument::Open(PDF::IByteStream* stream, const PDF::CTextString& password,
                                           ZAZ::IErrorContext* context, bool opensEmbedded) {
    return OpenPdfAndFdf(stream, nullptr, password, context, opensEmbedded);
}

ZAZ::CObjectPtr<CDocument> CDocument::OpenPdfAndFdf(PDF::IByteStream* pdf, PDF::IByteStream* fdf,
                                                    const PDF::CTextString& password,
                                                    ZAZ::IErrorContext* context, bool) {
    ZAZ::CObjectArray<PDF::IByteStream*> annotations;
    // A null fdf leaves the array empty, which is how Open comes through here for a plain PDF.
    if (fdf != nullptr) annotations.Add(fdf);
    return OpenWith(context, [&](CDocument& document) {
        return document.PDF::CDocument::Open(pdf, annotations, password, false);
    });
}

ZAZ::CObjectPtr<CDocument> CDocument::Create(ZAZ::CObjectPtr<PDF::IByteStream>& stream,
                                             ZAZ::IErrorContext* context) {
    ZAZ::CObjectPtr<CDocument> document = new CDocument(new ZAZ::CErrorContextPlug(nullptr));
    ZAZ::CErrorContextPlugGuard plugged(document->m_pPlug, context);
    // Not encrypted: no passwords, every permission.
    if (!document->PDF::CDocument::Create(stream, PDF::CTextString(), PDF::CTextString(), -1, 128, nullptr,
                                          nullptr, PDF::CString(), false))
        return ZAZ::CObjectPtr<CDocument>();
    document->m_complianceCode = document->GetCompliance().GetCode();
    return document;
}

// An empty pointer answers a number for which the base class has no page. The overload below wraps
// the page it is given without this test.
ZAZ::CObjectPtr<CPage> CDocument::GetPage(int number) {
    const PDF::CPage page = PDF::CDocument::GetPage(number);
    if (page == nullptr) return ZAZ::CObjectPtr<CPage>();
    return new CPage(this, page);
}

ZAZ::CObjectPtr<CPage> CDocument::GetPage(const PDF::CPage& page) {
    return new CPage(this, page);
}

bool CDocument::OnIsValid() const {
    return IsOpen();
}

CDocument::Ptr<DOC::IExtractor<CDocument::Ptr<DOC::IPage> > > CDocument::GetPageExtractor(
    ZAZ::IErrorContext*) {
    return new CPageExtractor(this);
}

CDocument::Ptr<DOC::IExtractor<DOC::CMetadataEntry> > CDocument::GetMetadataExtractor(
    ZAZ::IErrorContext* context) {
    return new CMetadataExtractor(GetMetadata(), context);
}

CDocument::Ptr<DOC::IGenerator<DOC::CMetadataEntry> > CDocument::GetMetadataGenerator(ZAZ::IErrorContext*) {
    return new CMetadataGenerator(GetMetadata());
}

CDocument::Ptr<DOC::IPage> CDocument::AppendNewPage(const ZAZ::CRect& mediaBox) {
    ZAZ::CObjectPtr<CPage> page = new CPage(this, CreatePage());
    page->SetMediaBox(mediaBox);
    // The returned pointer is built before the local one is destroyed, so the wrapper survives the
    // return.
    return page.Get();
}

// Locked while Type 3 fonts may still be added to it. Storing what is
// written already does nothing, so a second call (that of Close after the
// caller's) changes nothing.
void CDocument::Finalize() {
    const PDF::CObjectPtr& resources = m_documentResources;
    if (resources == nullptr) return;
    // Undoes the lock set by SharedGlyphResources; on a second call the object is already unlocked
    // and this step is skipped.
    if (resources->IsLocked()) resources->Unlock();
    resources->Store(true);
}

void CDocument::GetContainerId(TString& id) const {
    id.Clear();
    const ZAZ::CBasicString<char>& text = m_containerId.GetText();
    // Each byte goes through unsigned char first: where char is signed, 0xE9 would otherwise widen
    // to 0xFFE9 instead of 0x00E9.
    for (unsigned long index = 0; index < text.size(); ++index)
        id += static_cast<unsigned short>(static_cast<unsigned char>(text[index]));
}

// The id is the object's address as text, so it tells resources apart only while they are alive.
// When the answer is false, id keeps what the caller had in it.
bool CDocument::GetResourceId(const DOC::IResource* resource, TString& id) {
    if (m_containerId.IsEmpty() || !ZAZ::IsValidPointer(resource) || IsCopiedAtEachUse(resource))
        return false;
    char address[33];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(resource));
    id.Clear();
    for (const char* c = address; *c != 0; ++c) id += static_cast<unsigned short>(*c);
    return true;
}

template <class T>
CDocument::Ptr<T> CDocument::NotBuilt(const char* operation) {
    // Reports and returns an empty pointer rather than throwing, so callers have to test the
    // result.
    ReportNotImplemented(m_pPlug.Get(), operation);
    return Ptr<T>();
}

CDocument::Ptr<DOC::IPath> CDocument::CreatePath() {
    return new CPath();
}

}  // namespace PDFDOC
