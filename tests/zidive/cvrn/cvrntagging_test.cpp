// Tagging of generated content: the marked-content operators and
// identifiers of a page shared by two generators, the refusals of tags that
// are neither standard nor mapped, and a tagged two-page document that
// poppler, pikepdf and qpdf read as tagged: balanced sequences, identifiers
// unique per page, the parent tree leading back to each owner, and the
// elements in order with their text, which the layer reads back alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document_support.h"
#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "gtl/gtltagging.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "struct_support.h"
#include "tool_support.h"
#include "zidive/cvrn/cvrncontentgenerator.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/gtl/gtltext.h"

namespace cvrn {
namespace {

using PDF::GTL::COutputDocument;
using PDF::GTL::Testing::CAssembly;
using PDF::GTL::Testing::Decoded;
using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;

// Used by the two-page document test alone, which skips itself when this file does not exist.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The streams of a page's content one after the other.
std::string AllContent(const PDF::CObjectPtr& contents) {
    // After one Generate call or more a page may hold a single stream or an array of them. Null
    // and single streams go straight to Decoded. Array members are joined in array order with
    // nothing between them, so line ends in the result come from the streams themselves.
    if (contents == nullptr || !contents->IsArray()) return Decoded(contents);
    std::string all;
    for (int i = 0; i < contents->GetSize(); ++i) all += Decoded(contents->GetAt(i));
    return all;
}

// Each test gets one output document with a structure root and a single Document element, under
// which Element hangs what the test creates. Content is written through Generate, and each
// generator made there shares m_tracker, so what was tagged in separate streams and on separate
// pages is known in one place when the parent tree is built.
class CvrnTagging : public ::testing::Test {
protected:
    // The root and the Document element need an open output document, hence the optionals that are
    // filled here. A failed ASSERT leaves SetUp at once, and gtest then does not run the test
    // body, so tests may dereference both without asking.
    void SetUp() override {
        ASSERT_TRUE(m_assembly.Opened());
        Result<StructTreeRoot> root = StructTreeRoot::create(Output());
        ASSERT_TRUE(root.ok());
        m_root.emplace(root.value());
        Result<StructElem> document = StructElem::create(Output());
        ASSERT_TRUE(document.ok());
        m_document.emplace(document.value());
        m_document->setTag("Document");
        m_root->addChild(*m_document);
    }
    COutputDocument& Output() { return *m_assembly.Output(); }

    // An element with no tag, page or parent. EXPECT is used because gtest's ASSERT macros only
    // compile in functions returning void.
    StructElem Untagged() {
        Result<StructElem> made = StructElem::create(Output());
        EXPECT_TRUE(made.ok());
        return made.value();
    }
    // Elements become kids of Document in the order of these calls, and that is the order in which
    // the structure is read back, whatever order the content is drawn in.
    StructElem Element(const char* tag, const PDF::GTL::CPage& page) {
        StructElem element = Untagged();
        element.setTag(tag);
        element.setPage(page.GetCorePage());
        m_document->addChild(element);
        return element;
    }

    // draw run through a helper-layer generator of page with the page's
    // tagger; the generator's stream is ended after it.
    void Generate(const ZAZ::CObjectPtr<PDF::GTL::CPage>& page,
                  const std::shared_ptr<PDF::GTL::CMCIDTagger>& tagger,
                  const std::function<void(ContentGenerator&)>& draw) {
        // A new stream for each call: two calls for one page give it two content streams, each
        // with its own q and Q.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        // Held here as well as by the generator, since EndStream is called on it after the
        // generator is gone.
        const auto direct = zaz_ptr_to_shared_ptr(new PDF::GTL::CContentGenerator(page, stream.Get(), false));
        {
            // The inner scope destroys the generator before EndStream, so whatever it still has to
            // do at its end happens while the stream is open.
            ContentGenerator generator(zaz_ptr_to_shared_ptr<PDF::GTL::CContent>(page.Get()), tagger, direct,
                                       m_tracker);
            // An ASSERT that fails inside draw returns from the lambda only; the stream is still
            // ended and the test goes on after Generate.
            draw(generator);
        }
        EXPECT_TRUE(direct->EndStream());
    }

    // The parent tree is built as the document closes.
    void BuildParentTree(const ZAZ::CObjectPtr<PDF::GTL::CPage>& page) {
        // No tagger is passed because nothing is tagged here; the generator is only the way to
        // m_tracker. One call covers the elements of every page tracked so far, so it has to
        // follow the last tagging and precede Close.
        Generate(page, {},
                 [](ContentGenerator& g) { EXPECT_TRUE(g.CreateParentTreeFromTrackedElements().ok()); });
    }

    // Declared first and so destroyed last: the tracker and the structure handles below go before
    // the document they refer to.
    CAssembly m_assembly;
    PDF::GTL::CParentTreeTracker m_tracker;
    std::optional<StructTreeRoot> m_root;
    std::optional<StructElem> m_document;
};

TEST_F(CvrnTagging, IdentifiersRunAcrossTheGeneratorsOfAPage) {
    const ZAZ::CObjectPtr<PDF::GTL::CPage> page = Output().CreatePage(PDF::CRect(0, 0, 300, 200));
    // The counter lives in the tagger, so both generators must be given this one. A second new
    // tagger would start at 0 again and repeat identifiers on the page.
    const auto tagger = zaz_ptr_to_shared_ptr(new PDF::GTL::CMCIDTagger());
    StructElem heading = Element("H1", *page);
    StructElem paragraph = Element("P", *page);
    Generate(page, tagger, [&](ContentGenerator& g) {
        // The language comes out as /Lang beside the identifier in the property list.
        ASSERT_TRUE(g.tagAs(heading, "de-CH").ok());
        // Opening a sequence ends the one before it: the expected content has an EMC ahead of this
        // BDC although stopTagging was not called.
        ASSERT_TRUE(g.tagAs(paragraph, "").ok());
        // Artifacts take no identifier. The heading has 0 and the paragraph 1, so the next tagged
        // sequence gets 2 even though two artifacts lie between.
        ASSERT_TRUE(g.tagAsArtifact("").ok());
        ASSERT_TRUE(g.stopTagging().ok());
        // With nothing open, stopping succeeds and writes nothing; the expected content has a
        // single EMC here.
        ASSERT_TRUE(g.stopTagging().ok());
        ASSERT_TRUE(g.tagAsPaginationArtifact().ok());
    });
    // The second generator continues the numbering; the open sequence is
    // ended with its stream.
    Generate(page, tagger, [&](ContentGenerator& g) { ASSERT_TRUE(g.tagAs(paragraph, "").ok()); });
    const std::string content = AllContent(page->GetCorePage().GetContents());
    EXPECT_EQ(content,
              "q\n/H1 <</MCID 0/Lang (de-CH)>>BDC\nEMC\n/P <</MCID 1>>BDC\nEMC\n/Artifact BMC\nEMC\n"
              "/Artifact <</Type /Pagination>>BDC\nEMC\nQ\nq\n/P <</MCID 2>>BDC\nEMC\nQ\n");
    // The paragraph was tagged once in each stream, as 1 and as 2, and holds both identifiers as
    // kids.
    const RcRawArray kids = *paragraph.getChildrenAsMCIDArray();
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids.at(1)->asInt()->value(), 2);
    EXPECT_TRUE(Output().AppendPage(*page));
}

// A page that already holds identifiers (written through another tagger,
// as a copied page or another handle would) gets a tagger that continues
// above them, and the same one on every request.
TEST_F(CvrnTagging, EachPageHasOneTaggerStartingAboveItsIdentifiers) {
    const ZAZ::CObjectPtr<PDF::GTL::CPage> page = Output().CreatePage(PDF::CRect(0, 0, 300, 200));
    const ZAZ::CObjectPtr<PDF::GTL::CPage> fresh = Output().CreatePage(PDF::CRect(0, 0, 300, 200));
    StructElem paragraph = Element("P", *page);
    // Numbering starts at 3, so the paragraph takes 3 and the artifact none. The next free
    // identifier is therefore 4, which is what the tracker's tagger has to report.
    Generate(page, zaz_ptr_to_shared_ptr(new PDF::GTL::CMCIDTagger(3)), [&](ContentGenerator& g) {
        ASSERT_TRUE(g.tagAs(paragraph, "").ok());
        ASSERT_TRUE(g.tagAsArtifact("Layout").ok());
    });
    const ZAZ::CObjectPtr<PDF::GTL::CMCIDTagger> tagger = m_tracker.GetTagger(Output(), page->GetCorePage());
    EXPECT_EQ(tagger->GetNextMCID(), 4);
    // Compares addresses: a second tagger for the page would count separately and could hand out
    // the same identifiers again.
    EXPECT_EQ(m_tracker.GetTagger(Output(), page->GetCorePage()).Get(), tagger.Get());
    EXPECT_EQ(m_tracker.GetTagger(Output(), fresh->GetCorePage())->GetNextMCID(), 0);
    EXPECT_TRUE(Output().AppendPage(*page));
    EXPECT_TRUE(Output().AppendPage(*fresh));
}

// The steps build on each other: no role map, then a map without the needed entry, then the entry
// itself. The cases without a map must come first, since getOrCreateRoleMap leaves one in the
// document.
TEST_F(CvrnTagging, TagsNeitherStandardNorMappedAreRefusedWritingNothing) {
    const ZAZ::CObjectPtr<PDF::GTL::CPage> page = Output().CreatePage(PDF::CRect(0, 0, 300, 200));
    const auto tagger = zaz_ptr_to_shared_ptr(new PDF::GTL::CMCIDTagger());
    StructElem own = Element("MyHeading", *page);
    StructElem untagged = Untagged();
    Generate(page, tagger, [&](ContentGenerator& g) {
        const struct {
            StructElem* element;
            const char* message;
        } cases[] = {
            {&own, "Tag name is not a standard tag and no role map is present to provide a mapping"},
            {&untagged, "StructElem has no tag"},
        };
        for (const auto& test : cases) {
            const Result<Ok> refused = g.tagAs(*test.element, "");
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().code, kStructureError);
            EXPECT_EQ(refused.error().message, test.message);
        }
        // Maps a different name only. The map now exists, so the refusal of MyHeading changes its
        // message from a missing map to a missing mapping.
        m_root->getOrCreateRoleMap().insert("Other", RcRawName("P"));
        EXPECT_EQ(g.tagAs(own, "").error().message,
                  "Tag name is not a standard tag and is not mapped via the role map");
        // Three refusals so far and the counter is still at 0: a refused tag uses up no
        // identifier.
        EXPECT_EQ(tagger->GetNextMCID(), 0);
        m_root->getOrCreateRoleMap().insert("MyHeading", RcRawName("H1"));
        EXPECT_TRUE(g.tagAs(own, "").ok());
    });
    // Only the last, accepted call left a kid; the two refused attempts with this element added
    // none.
    EXPECT_EQ(own.getChildrenAsMCIDArray()->size(), 1);
    EXPECT_TRUE(Output().AppendPage(*page));
}

// Two pages with two generators each, their elements, a figure with
// alternative text and a pagination artifact on each.
TEST_F(CvrnTagging, ATaggedDocumentReadsAsTaggedInThePeers) {
    // The font and the outside tools may be absent on a machine, which skips the test instead of
    // failing it.
    if (!std::filesystem::exists(kDejaVu) || !PDF::Testing::HasPython("pikepdf") ||
        !PDF::Testing::Succeeds("pdfinfo -v") || !PDF::Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "needs fonts-dejavu-core, python3-pikepdf, poppler-utils and qpdf";
    PDF::CFont* font = Output().CreateFont(Memory(ReadFileBytes(kDejaVu)).Get(), nullptr, true);
    ASSERT_NE(font, nullptr);
    PDF::GTL::CPaint black;
    DOC::CColor gray;
    gray.m_count = 1;
    black.SetDeviceColor(&Output(), gray, 1);
    // Builds one line of text at x 20 and the given height. The cast hands the UTF-16 units of the
    // literal to Show, which takes unsigned short.
    const auto text = [&](double y, const char16_t* shown) {
        const ZAZ::CObjectPtr<PDF::GTL::CText> result(new PDF::GTL::CText());
        const ZAZ::CPoint at(20, y);
        PDF::GTL::CTextGenerator generator(result, font, 14, &at);
        generator.SetFill(&black);
        generator.Show(reinterpret_cast<const unsigned short*>(shown));
        return result;
    };
    ZAZ::CObjectPtr<PDF::GTL::CPage> pages[2] = {Output().CreatePage(PDF::CRect(0, 0, 300, 200)),
                                                 Output().CreatePage(PDF::CRect(0, 0, 300, 200))};
    // Tree order is set here: H1, P, Figure, P. The second page is drawn the other way round, its
    // paragraph first with identifier 0 and the figure next with 1, so the readers must follow the
    // tree and not the content to list the figure first.
    StructElem heading = Element("H1", *pages[0]);
    StructElem first = Element("P", *pages[0]);
    StructElem figure = Element("Figure", *pages[1]);
    figure.setAlternativeText("Grüße");
    StructElem second = Element("P", *pages[1]);
    for (int i = 0; i < 2; ++i) {
        // A new tagger for each page, shared by its two generators: identifiers are unique within
        // a page and start at 0 on both.
        const auto tagger = zaz_ptr_to_shared_ptr(new PDF::GTL::CMCIDTagger());
        Generate(pages[i], tagger, [&](ContentGenerator& g) {
            ASSERT_TRUE(g.tagAs(i == 0 ? heading : second, "").ok());
            ASSERT_TRUE(g.paintText(*text(160, i == 0 ? u"Heading" : u"Second paragraph")));
            // The page numbers are drawn as artifacts and belong to no element, so neither "1" nor
            // "2" may turn up in the structure text below.
            ASSERT_TRUE(g.tagAsPaginationArtifact().ok());
            ASSERT_TRUE(g.paintText(*text(20, i == 0 ? u"1" : u"2")));
        });
        Generate(pages[i], tagger, [&](ContentGenerator& g) {
            ASSERT_TRUE(g.tagAs(i == 0 ? first : figure, "").ok());
            ASSERT_TRUE(g.paintText(*text(120, i == 0 ? u"First paragraph" : u"Figure")));
        });
        ASSERT_TRUE(Output().AppendPage(*pages[i]));
    }
    declareAsAccessible(Output(), true);
    // Passing the first page is enough, as the tracker holds the elements of both. The script
    // checks the second page's entries too.
    BuildParentTree(pages[0]);
    const std::string written = m_assembly.Close();
    ASSERT_FALSE(written.empty());
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "cvrn_tagged.pdf";
    PDF::Testing::SaveFile(path, std::vector<unsigned char>(written.begin(), written.end()));

    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path.string() + "'"));
    const std::string structure = PDF::Testing::Output("pdfinfo -struct-text '" + path.string() + "'");
    EXPECT_EQ(structure,
              "Document\n  H1 (block)\n    \"Heading\"\n  P (block)\n    \"First paragraph\"\n  Figure\n"
              "    \"Figure\"\n  P (block)\n    \"Second paragraph\"\n");
    // Every stream balanced, identifiers unique per page, each leading back
    // through ParentTree[StructParents][mcid] to the element holding it.
    const char* script = R"(
import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
tree = pdf.Root.StructTreeRoot.ParentTree
nums = {}
node = [tree]
while node:
    n = node.pop()
    if '/Nums' in n:
        a = n.Nums
        for i in range(0, len(a), 2): nums[int(a[i])] = a[i + 1]
    for k in n.get('/Kids', []): node.append(k)
for number, page in enumerate(pdf.pages):
    seen = []
    for stream in page.obj.Contents if isinstance(page.obj.Contents, pikepdf.Array) else [page.obj.Contents]:
        depth = 0
        for operands, op in pikepdf.parse_content_stream(pikepdf.Stream(pdf, stream.read_bytes())):
            if str(op) in ('BDC', 'BMC'):
                depth += 1
                if str(op) == 'BDC' and '/MCID' in operands[1]: seen.append(int(operands[1].MCID))
            elif str(op) == 'EMC':
                depth -= 1
            assert depth in (0, 1), depth
        assert depth == 0, 'unbalanced'
    assert len(seen) == len(set(seen)), seen
    entry = nums[int(page.obj.StructParents)]
    for mcid in seen:
        owner = entry[mcid]
        kids = owner.K if isinstance(owner.K, pikepdf.Array) else [owner.K]
        assert mcid in [int(k) for k in kids], (mcid, owner.S)
        print(number, mcid, str(owner.S))
meta = pdf.open_metadata()
print('part', meta.get('{http://www.aiim.org/pdfua/ns/id/}part'), bool(pdf.Root.MarkInfo.Marked))
)";
    // Columns are page index, identifier and owner's type. A failed assert ends the script before
    // its last line, so the comparison fails as well.
    EXPECT_EQ(PDF::Testing::RunPython(script, "'" + path.string() + "'"),
              "0 0 /H1\n0 1 /P\n1 0 /P\n1 1 /Figure\npart 1 True\n");
    // The layer reads back each element with the text poppler gives it.
    PDF::Testing::CUpdatedDocument reread(written);
    ASSERT_TRUE(reread.opened);
    Result<StructTreeRoot> root = StructTreeRoot::read(reread.document);
    ASSERT_TRUE(root.ok());
    const std::string listed =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + CVRN_TEST_DATA_DIR +
                             "/cvrn/struct_text.py' '" + path.string() + "'");
    // Both sides are lines of depth, type and text, compared one by one in order.
    EXPECT_EQ(Testing::Outline(root.value()), Testing::Lines(listed));
    // An exit status of 1 still counts as installed, whereas a shell reports 127 for a command it
    // cannot find. Without mutool only this last check is left out.
    if (PDF::Testing::Succeeds("mutool -v 2>/dev/null || test $? -eq 1")) {
        const std::string stext =
            PDF::Testing::Output("mutool draw -q -F txt -o - '" + path.string() + "' 2>/dev/null");
        const std::size_t a = stext.find("Heading"), b = stext.find("First paragraph"),
                          c = stext.find("Second paragraph");
        // npos is the largest size_t, so a missing first or second text already breaks one of the
        // comparisons; only c needs its own test.
        EXPECT_TRUE(a < b && b < c && c != std::string::npos) << stext;
    }
}

}  // namespace
}  // namespace cvrn
