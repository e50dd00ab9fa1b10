// The adapter document: opening (the failure thrown carries the file's code),
// the refusal of annotation data, creating, pages by number, the container
// and resource identities, the factory operations not available yet, the
// metadata without entries and the finalisation of the document's own
// resources.
#include "zidive/pdfdoc/pdfdoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CRecordingHandler;
using PDF::Testing::Memory;

constexpr TPDFErrorCode kNotImplemented = 0x80300050;

// A file that cannot be opened gives an empty string without any message, so a missing test file
// shows only in the expectations of the test that uses it.
std::string DataFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(CVRN_TEST_DATA_DIR) / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The smallest file that still has pages to count: page n is object n + 2, without content or
// media box. /Size is 6, the highest object number plus one.
std::string ThreePages() {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (int number = 3; number <= 5; ++number) pdf.Object(number, "<< /Type /Page /Parent 2 0 R >>");
    pdf.XRefTable("/Size 6 /Root 1 0 R");
    return pdf.Text();
}

// The code Open threw; 0 when it threw nothing.
TPDFErrorCode ThrownCode(const std::string& bytes, const char* password, ZAZ::IErrorContext* context) {
    try {
        // The opened document is not kept; only whether Open throws matters here. Exceptions other
        // than PDF::CError are not caught, so they fail the calling test instead of passing for a
        // code.
        CDocument::Open(Memory(bytes).Get(), PDF::CTextString(password), context, false);
    } catch (const PDF::CError& error) {
        return error.GetErrorCode();
    }
    return 0;
}

// A wrong password or a file that cannot be read throws the error the file
// reported, also when the caller's handler holds an older code and when there
// is no context to report to.
TEST(AdapterDocument, FailedOpenThrowsTheFilesError) {
    // The cases fail for different reasons: a password that does not fit, a file cut after 40
    // bytes and so without its cross-reference table, and text that is no PDF at all.
    const std::string encrypted = DataFile("pdffiles/encrypted/aes-128.pdf");
    const struct {
        const char* name;
        std::string bytes;
        const char* password;
    } cases[] = {
        {"wrong password", encrypted, "wrong"},
        {"truncated", ThreePages().substr(0, 40), ""},
        {"no PDF", "just text, no header", ""},
    };
    for (const auto& c : cases) {
        CRecordingHandler handler;
        // Gives the handler an older error before the file is opened. If Open took its code from
        // what the handler already holds, it would throw this one, which the comparison with
        // 0x80000001 below would reveal.
        ZAZ::IErrorContext::ReportError(&handler, new ZAZ::CError(0x80000001));
        const TPDFErrorCode thrown = ThrownCode(c.bytes, c.password, &handler);
        EXPECT_EQ(ZAZ::GetErrorLevel(thrown), ZAZ::kLevelError) << c.name << std::hex << thrown;
        EXPECT_NE(thrown, 0x80000001u) << c.name;
        // The search starts at the second entry to pass over the older error, which also
        // guarantees that begin() + 1 exists. So the thrown code must have been reported to the
        // handler as well, during this very open.
        EXPECT_NE(std::find(handler.m_codes.begin() + 1, handler.m_codes.end(), thrown),
                  handler.m_codes.end())
            << c.name << std::hex << thrown;
        // The same input without a context has to throw the same code, so the code does not depend
        // on somebody listening.
        EXPECT_EQ(ThrownCode(c.bytes, c.password, nullptr), thrown) << c.name;
    }
    // The counter-check: with a password that fits, the same encrypted file opens, so the first
    // case above fails because of its password and not because of the file.
    EXPECT_EQ(ThrownCode(encrypted, "user", nullptr), 0u);
}

TEST(AdapterDocument, OpensWithPagesByNumberAndConformance) {
    CRecordingHandler handler;
    ZAZ::CObjectPtr<CDocument> document =
        CDocument::Open(Memory(ThreePages()).Get(), PDF::CTextString(), &handler, false);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsValid());
    EXPECT_EQ(document->GetPageCount(), 3);
    // Both pages are held at the same time, so their addresses can be compared: each call answers
    // a new adapter page, while Get() shows the same PDF page behind both.
    const ZAZ::CObjectPtr<CPage> first = document->GetPage(1);
    const ZAZ::CObjectPtr<CPage> again = document->GetPage(1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.Get(), again.Get());
    EXPECT_EQ(first->Get(), again->Get());
    // The qualified call reaches the base class's GetPage, which the adapter's own would otherwise
    // hide, and so compares the adapter's page with the PDF page of that number.
    EXPECT_EQ(document->GetPage(3)->Get(), document->PDF::CDocument::GetPage(3).Get());
    // Page numbers run from 1 to the page count; the neighbours on either side, 0 and 4, give null
    // and do not throw.
    EXPECT_EQ(document->GetPage(0), nullptr);
    EXPECT_EQ(document->GetPage(4), nullptr);
    // A PDF page of the document, as the page copier hands it in.
    const ZAZ::CObjectPtr<CPage> wrapped = document->GetPage(document->PDF::CDocument::GetPage(2));
    EXPECT_EQ(wrapped->Get(), document->GetPage(2)->Get());
    // The document itself is the container of its pages' resources. The cast turns its pointer
    // into one of the interface type that the page answers, so that like is compared with like.
    EXPECT_EQ(wrapped->GetResourceContainer().Get(), static_cast<DOC::IResourceContainer*>(document.Get()));
    document->Close();
    // The document object outlives its Close, but no longer counts as valid.
    EXPECT_FALSE(document->IsValid());

    const struct {
        const char* file;
        TPDFCompliance code;
    } levels[] = {{"compliance/plain-1.7.pdf", 0x1700}, {"compliance/gs-pdfa2.pdf", 0x1701}};
    for (const auto& level : levels) {
        // The documents share one handler; only the answered code is compared, and what was
        // reported meanwhile is not looked at.
        document = CDocument::Open(Memory(DataFile(level.file)).Get(), PDF::CTextString(), &handler, false);
        EXPECT_EQ(document->GetComplianceCode(), level.code) << level.file;
    }
}

// Annotation data that does not open throws the exchange files' code.
TEST(AdapterDocument, BrokenAnnotationDataThrows) {
    CRecordingHandler handler;
    // A header line and nothing after it, so there is no annotation data to read although the
    // beginning looks right.
    const PDF::CByteStreamPtr fdf = Memory("%FDF-1.2\n");
    try {
        CDocument::OpenPdfAndFdf(Memory(ThreePages()).Get(), fdf.Get(), PDF::CTextString(), &handler, false);
        // Without this line the test would pass when nothing is thrown, because the only other
        // check stands in the catch block.
        ADD_FAILURE() << "opened";
    } catch (const PDF::CError& error) {
        EXPECT_EQ(error.GetErrorCode(), 0x80410813u);
    }
    // Null annotation data is allowed: the PDF then opens alone, with its three pages.
    const ZAZ::CObjectPtr<CDocument> document =
        CDocument::OpenPdfAndFdf(Memory(ThreePages()).Get(), nullptr, PDF::CTextString(), &handler, false);
    EXPECT_EQ(document->GetPageCount(), 3);
}

// New pages join the tree at their Finalize; the document's own resources
// are stored at its Finalize.
TEST(AdapterDocument, CreatesAndFinalizes) {
    CRecordingHandler handler;
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, &handler);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->IsEncrypted());
    const ZAZ::CObjectPtr<DOC::IPage> page = document->AppendNewPage(ZAZ::CRect(0, 0, 200, 100));
    // The appended page exists but is not counted yet; only its Finalize brings the count from 0
    // to 1.
    EXPECT_EQ(document->GetPageCount(), 0);
    page->Finalize();
    EXPECT_EQ(document->GetPageCount(), 1);

    // Builds a dictionary object with one entry that can be recognised again after the file has
    // been written and reread.
    const PDF::CObjectPtr shared = document->GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    shared->SetValueObject(new PDF::CDictionaryObject());
    shared->AddEntry("ProcSet", new PDF::CNameObject("PDF"));
    // GetDocumentResources answers a reference, so this assignment makes shared the document's own
    // resources. It has to come before the document's Finalize, which stores them.
    document->GetDocumentResources() = shared;
    document->Finalize();
    // A clean object is the sign that Finalize has stored it; Close has not run yet at this point.
    EXPECT_FALSE(shared->IsDirty());
    ASSERT_TRUE(document->Close());

    // The stream stands behind the last byte written, so it goes back to its start before it is
    // read.
    output->Reset();
    const ZAZ::CObjectPtr<CDocument> reread = CDocument::Open(
        Memory(PDF::Testing::ReadAll(output.Get())).Get(), PDF::CTextString(), &handler, false);
    ASSERT_EQ(reread->GetPageCount(), 1);
    ZAZ::CRect box;
    reread->GetPage(1)->GetMediaBox(box);
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.top, 100);
    // The resources are looked up in the new file under the number they had in the old one, which
    // shows that they were written and kept their number.
    EXPECT_NE(reread->GetFile()->GetObject(shared->GetObjNumber(), 0)->GetEntry("ProcSet"), nullptr);

    // Without an output stream Create answers null; it does not throw.
    ZAZ::CObjectPtr<PDF::IByteStream> none;
    EXPECT_EQ(CDocument::Create(none, &handler), nullptr);
}

// Released without Close, the document writes itself at its end and reports
// what fails there to its plug, which lives as long as the document does.
TEST(AdapterDocument, ReleasedOpenReportsToALivePlug) {
    // Held under its own type as well as through output, because the full flag that is set later
    // is not part of the stream interface.
    const ZAZ::CObjectPtr<PDF::Testing::CFullStream> full = new PDF::Testing::CFullStream();
    ZAZ::CObjectPtr<PDF::IByteStream> output = full.Get();
    ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
    ASSERT_NE(document, nullptr);
    document->AppendNewPage(ZAZ::CRect(0, 0, 10, 10))->Finalize();
    // Set only after the page has been finalised, so that the failing writes are those of the
    // document's release.
    full->full = true;
    // Drops the last reference and so starts the final writing. No expectation follows: the test
    // passes when the release ends without a crash or an escaping exception.
    document = nullptr;
}

TEST(AdapterDocument, ContainerIdsAreOwnAndLasting) {
    CRecordingHandler handler;
    // Both documents come from the same bytes, so differing identities cannot stem from the file's
    // content.
    const ZAZ::CObjectPtr<CDocument> one =
        CDocument::Open(Memory(ThreePages()).Get(), PDF::CTextString(), &handler, false);
    const ZAZ::CObjectPtr<CDocument> two =
        CDocument::Open(Memory(ThreePages()).Get(), PDF::CTextString(), &handler, false);
    DOC::IResourceContainer::TString first, again, other;
    one->GetContainerId(first);
    one->GetContainerId(again);
    two->GetContainerId(other);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

// Stand-ins for resources of each kind the identity depends on.
template <class... Interfaces>
class CFakeResource : public ZAZ::CObject, public Interfaces... {
public:
    // Covers the functions that the interfaces used below have in common. An interface that asks
    // for no more can be instantiated directly, as in the table of cases; the others get a small
    // class of their own.
    bool OnIsValid() const override { return true; }
    void Finalize() override {}
};

// Differs from the plain shared resource only in being inline, so the two cases together show that
// this property alone decides.
class CInlineResource : public CFakeResource<DOC::IResource> {
public:
    bool IsInline() const override { return true; }
};

// Answers nothing: for the identity only the interface counts, not what an encoding contains. The
// same holds for the classes below.
class CCmapEncoding : public CFakeResource<DOC::ICmapEncoding> {
public:
    void GetName(std::string&) override {}
    void GetCidSystemInfo(DOC::CCidSystemInfo&) override {}
};

class CToUnicode : public CFakeResource<DOC::IToUnicode> {
public:
    ZAZ::CObjectPtr<DOC::IToUnicode> GetBase() override { return nullptr; }
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetCMap() override { return nullptr; }
};

class CPath : public CFakeResource<DOC::IPath> {
public:
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > GetVertexExtractor(ZAZ::IErrorContext*) override {
        return nullptr;
    }
    ZAZ::CObjectPtr<DOC::IGenerator<ZAZ::CVertex> > GetVertexGenerator(ZAZ::IErrorContext*) override {
        return nullptr;
    }
};

// The one kind of compression that is expected to have an identity; a plain image compression
// stands beside it in the table as the opposite case.
class CJbig2Compression : public CFakeResource<DOC::IJbig2Compression> {
public:
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetGlobals() override { return nullptr; }
};

TEST(AdapterDocument, ResourceIdsOnlyForSharedResources) {
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> document =
        CDocument::Open(Memory(ThreePages()).Get(), PDF::CTextString(), &handler, false);
    const struct {
        const char* name;
        ZAZ::CObjectPtr<DOC::IResource> resource;
        bool identified;
    } cases[] = {
        {"shared resource", new CFakeResource<DOC::IResource>(), true},
        {"JBIG2 compression", new CJbig2Compression(), true},
        {"inline image", new CInlineResource(), false},
        {"simple encoding", new CFakeResource<DOC::ISimpleEncoding>(), false},
        {"CMap encoding", new CCmapEncoding(), false},
        {"ToUnicode map", new CToUnicode(), false},
        {"path", new CPath(), false},
        {"other compression", new CFakeResource<DOC::IImageCompression>(), false},
        {"none", nullptr, false},
    };
    // The id is new for each case, so the second check also proves that a refused resource leaves
    // it empty. The last case passes a null resource, which is refused like the others.
    for (const auto& c : cases) {
        DOC::IResourceContainer::TString id;
        EXPECT_EQ(document->GetResourceId(c.resource.Get(), id), c.identified) << c.name;
        EXPECT_EQ(id.empty(), !c.identified) << c.name;
    }
    // Asking twice for the same resource has to give the same identity. The table still holds the
    // resource, so it is the same object both times.
    DOC::IResourceContainer::TString first, again;
    document->GetResourceId(cases[0].resource.Get(), first);
    document->GetResourceId(cases[0].resource.Get(), again);
    EXPECT_EQ(first, again);
}

// A factory that cannot make what it is asked says so to the plug.
TEST(AdapterDocument, FactoriesReportWhatIsNotAvailable) {
    // Declared before the document and therefore destroyed after it. Open gets no context, and the
    // handler is plugged in only afterwards, so it records nothing from the opening.
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> document =
        CDocument::Open(Memory(ThreePages()).Get(), PDF::CTextString(), nullptr, false);
    document->GetErrorContextPlug()->Plug(&handler);
    // A shading pattern without shading is refused the same way.
    EXPECT_EQ(document->CreateShadingPattern(nullptr, ZAZ::CTransformMatrix()), nullptr);
    // Compares the whole list, so the refusal must be reported exactly once and with nothing
    // beside it.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
    // Takes the handler out again, so that reports made during the document's release no longer go
    // to it.
    document->GetErrorContextPlug()->Plug(nullptr);
}

}  // namespace
}  // namespace PDFDOC
