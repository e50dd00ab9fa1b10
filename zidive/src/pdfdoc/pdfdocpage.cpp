/*
 * Adapts a page of the PDF layer to the document model: boxes, rotation, resources and content
 * pass through it in both directions. Resources are looked up on first use and kept in
 * m_resources, which the resource extractor then reads. Readers get the content through GetStream,
 * and new content comes in through SetContent, which either adds to what the page has or replaces
 * it. Finalize hands the page to its document, and CPageExtractor walks the document's pages by
 * number.
 */
#include <cstring>

#include "pdfdoc/pdfdocextractor.h"
#include "pdfdoc/pdfdocfailures.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc/pdfdocmetadata.h"
#include "pdfdoc/pdfdocresourceextractor.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

namespace {

// Each box getter of the page layer, which reads its rectangle normalised.
bool ReadBox(const CPage& page, bool (PDF::CPage::*get)(PDF::CRect&) const, ZAZ::CRect& box) {
    PDF::CRect read;
    // On false the caller's box keeps its old value, so the result must be tested before box is
    // used.
    if (!(page.*get)(read)) return false;
    box = read;
    return true;
}

// Each box setter of the page layer; the rectangle is written as it is.
void WriteBox(CPage& page, void (PDF::CPage::*set)(const PDF::CRect&), const ZAZ::CRect& box) {
    PDF::CRect written;
    written = box;
    (page.*set)(written);
}

// The terminating zero is not part of the stream: "q\n" gives two bytes.
PDF::CByteStreamPtr Text(const char* text) {
    return new ZAZ::CMemoryStream(text, static_cast<unsigned long>(std::strlen(text)));
}

}  // namespace

CPage::CPage(CDocument* document, const PDF::CPage& page)
    : PDF::CPage(page), m_pDocument(document), m_resources(PDF::CObjectPtr()) {}

void CPage::GetMediaBox(ZAZ::CRect& box) const {
    // The media box is the one box whose absence is fatal. The other getters return false and
    // leave the choice of a fallback to the caller.
    if (!ReadBox(*this, &PDF::CPage::GetMediaBox, box))
        ThrowFatal("Unknown error while getting the page media box.");
}

bool CPage::GetCropBox(ZAZ::CRect& box) const {
    return ReadBox(*this, &PDF::CPage::GetCropBox, box);
}

bool CPage::GetTrimBox(ZAZ::CRect& box) const {
    return ReadBox(*this, &PDF::CPage::GetTrimBox, box);
}

bool CPage::GetBleedBox(ZAZ::CRect& box) const {
    return ReadBox(*this, &PDF::CPage::GetBleedBox, box);
}

bool CPage::GetArtBox(ZAZ::CRect& box) const {
    return ReadBox(*this, &PDF::CPage::GetArtBox, box);
}

int CPage::GetRotate() const {
    return PDF::CPage::GetRotate();
}

void CPage::SetMediaBox(const ZAZ::CRect& box) {
    WriteBox(*this, &PDF::CPage::SetMediaBox, box);
}

void CPage::SetCropBox(const ZAZ::CRect& box) {
    WriteBox(*this, &PDF::CPage::SetCropBox, box);
}

void CPage::SetTrimBox(const ZAZ::CRect& box) {
    WriteBox(*this, &PDF::CPage::SetTrimBox, box);
}

void CPage::SetBleedBox(const ZAZ::CRect& box) {
    WriteBox(*this, &PDF::CPage::SetBleedBox, box);
}

void CPage::SetArtBox(const ZAZ::CRect& box) {
    WriteBox(*this, &PDF::CPage::SetArtBox, box);
}

void CPage::SetRotate(int degrees) {
    // Setting the angle the page already reports changes nothing, so such a call leaves the page
    // object unmodified.
    if (degrees != PDF::CPage::GetRotate()) PDF::CPage::SetRotate(degrees);
}

ZAZ::CObjectPtr<DOC::IExtractor<DOC::CMetadataEntry> > CPage::GetMetadataExtractor(ZAZ::IErrorContext*) {
    return new CMetadataExtractor(nullptr);
}

ZAZ::CObjectPtr<DOC::IGenerator<DOC::CMetadataEntry> > CPage::GetMetadataGenerator(ZAZ::IErrorContext*) {
    return new CMetadataGenerator(nullptr);
}

void CPage::Finalize() {
    if (!m_pDocument->AddPage(*this))
        ThrowFatal("Unknown error while adding page to document (should not happen!)");
}

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > CPage::GetResourceExtractor(
    ZAZ::IErrorContext* context) {
    // The document is passed twice, as the document and as the cache of converted resources, so a
    // font or image used on several pages shares one cache. The dereference is valid because
    // GetResources returns the address of a member, even when the page has no resources.
    return new CResourceExtractor(m_pDocument, m_pDocument, *GetResources(false), context);
}

ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > CPage::GetContentExtractor(ZAZ::IErrorContext* context) {
    // The null stands where a tiling pattern passes the graphics state its cell starts in; a page
    // hands over no such state.
    return new CContentExtractor(m_pDocument, m_pDocument, this, nullptr, context);
}

ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > CPage::GetContentGenerator(ZAZ::IErrorContext* context) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream =
        new ZAZ::CMemoryStream(0, CContentGenerator::kStreamBlockSize);
    return new CContentGenerator(m_pDocument, this, context, stream.Get());
}

ZAZ::CObjectPtr<DOC::IResourceContainer> CPage::GetResourceContainer() {
    return m_pDocument;
}

// Only the page's own entry counts at first: a page that merely inherits its
// resources gets a dictionary of its own when asked to create one.
PDF::CResources* CPage::GetResources(bool create) {
    // The answer is settled by the first call that finds or makes a dictionary and is reused
    // afterwards. The returned pointer refers to a member, so it is valid only as long as the page
    // lives.
    if (m_resources != nullptr) return &m_resources;
    const PDF::CObjectPtr own = (*this)->GetEntry("Resources");
    if (own != nullptr && own->IsDictionary()) {
        m_resources = own;
    } else if (create) {
        const PDF::CObjectPtr made = new PDF::CDictionaryObject();
        SetResources(made);
        m_resources = made;
    } else {
        m_resources = PDF::CPage::GetResources();
    }
    return &m_resources;
}

// Content set in memory is handed out as the stream it was given, at
// wherever its last reader left it: every reader starts at the beginning.
PDF::CByteStreamPtr CPage::GetStream() {
    const PDF::CByteStreamPtr content = PDF::CPage::GetContent(GetContents());
    if (content != nullptr) content->Reset();
    return content;
}

// A file with a usable output stream gets the content added to what the page already has;
// otherwise the Contents entry is replaced. A page object that belongs to no file is refused.
bool CPage::SetContent(PDF::IByteStream* content) {
    PDF::CFile* file = (*this)->GetFile();
    if (file == nullptr) return false;
    const PDF::IByteStream* output = file->GetOutputStream();
    return ZAZ::IsValidPointer(output) && output->IsValid() ? AppendContent(content)
                                                            : ReplaceContent(content);
}

// What the old content leaves open (a q without Q, a changed matrix) would
// change how the new content draws: the old content is put between q and Q.
bool CPage::AppendContent(PDF::IByteStream* content) {
    // Without old content there is nothing to shield, so the new content goes in without the q and
    // Q.
    if (GetContents() == nullptr) return AddContent(content);
    if (!AddHeader(Text("q\n"))) return false;
    // The Q and the new content form one stream, with the Q first. For old content A and new
    // content B the page reads q, A, Q, B.
    ZAZ::CObjectPtr<ZAZ::CCompoundStream> closed = new ZAZ::CCompoundStream();
    if (!closed->OnAddStream(Text("Q\n")) || !closed->OnAddStream(content)) return false;
    return AddContent(closed.Get());
}

bool CPage::ReplaceContent(PDF::IByteStream* content) {
    // A stream may not lie inside an object stream, hence kNoObjectStream. Contents is pointed at
    // the new object only after the encoding succeeded, so a failure leaves the page with its old
    // content.
    const PDF::CObjectPtr stream = (*this)->GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    if (stream == nullptr || !stream->Encode(content, "FlateDecode", PDF::CObjectPtr())) return false;
    (*this)->AddEntry("Contents", stream);
    return true;
}

// A missing group, a missing K or a K that is no boolean counts as false, which is the default of
// the PDF format.
bool CPage::IsKnockout() const {
    const PDF::CObjectPtr group = GetGroup();
    if (group == nullptr || !group->IsDictionary()) return false;
    const PDF::CObjectPtr knockout = group->GetEntry("K");
    return knockout != nullptr && knockout->IsBoolean() && knockout->GetBooleanValue();
}

ZAZ::CObjectPtr<DOC::IPage> CPageExtractor::GetNext() {
    // Page numbers start at 1 while m_nReturned starts from the pages already given: after two
    // pages the next request is for page 3. The count grows only on success, so a call after the
    // end asks for the same number again.
    ZAZ::CObjectPtr<CPage> page = m_pDocument->GetPage(m_nReturned + 1);
    if (page == nullptr) return ZAZ::CObjectPtr<DOC::IPage>();
    ++m_nReturned;
    return page.Get();
}

}  // namespace PDFDOC
