/*
 * Opens small generated PDFs, reads their pages through the editor as lists of elements, and
 * checks what the lists hold before and after they are stored. An editor page fills its list at
 * most once, and storing writes the list as it stands, so the order of loading, changing and
 * storing decides what the page contains afterwards. The editor counts pages from 0, the document
 * from 1. The last test leaves documents aside and takes vertices through an in-memory path's
 * generator and back out of its extractor.
 */
#include "pdfdoc/pdfeditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element_page_support.h"
#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "zidive/content/pdfinmemorypath.h"

namespace PDF::Edit {
namespace {

// Two paths and a text.
std::string TwoPathsAndText() {
    // The objects in the list are numbered from 10, which is why the font resource names 10 0 R.
    return Testing::PageFile("0 0 m 50 50 l S 10 10 20 20 re f BT /F1 12 Tf 10 60 Td (Hi) Tj ET",
                             "<< /Font << /F1 10 0 R >> >>",
                             {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

TEST(Editor, LoadsAPageOnce) {
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document = PDFDOC::Testing::OpenBytes(TwoPathsAndText());
    CEditor editor(document, CContentExtractor::eKeepGroups, nullptr);
    ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);
    // GetSize reads the page itself if that has not been done; there is no LoadElements call
    // before it.
    EXPECT_EQ(3, page->GetSize());
    // Held so that the later comparison is one of identity: a second reading would build new
    // elements and the pointers would differ.
    const ZAZ::CObjectPtr<CElement> first = page->GetElements().front();
    EXPECT_EQ(3, page->GetSize());
    page->LoadElements();
    ASSERT_EQ(3u, page->GetElements().size());
    EXPECT_EQ(first, page->GetElements().front());
    EXPECT_EQ(CElement::eText, page->GetElements()[2]->GetType());
}

TEST(Editor, PagesOutsideTheDocumentAreEmpty) {
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document = PDFDOC::Testing::OpenBytes(TwoPathsAndText());
    CEditor editor(document, CContentExtractor::eKeepGroups, nullptr);
    CEditor none(nullptr, CContentExtractor::eKeepGroups, nullptr);
    // The file has one page, so index 1 is already past the end. An editor without a document also
    // gives a page object, empty and refusing to store, and not null.
    for (ZAZ::CObjectPtr<CEditorPage> page : {editor.GetPage(1), editor.GetPage(-1), none.GetPage(0)}) {
        EXPECT_EQ(0, page->GetSize());
        EXPECT_FALSE(page->StoreElements());
    }
}

// A stored list replaces the page's content; storing before loading
// stores nothing at all.
TEST(Editor, StoresTheListAsThePagesContent) {
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document = PDFDOC::Testing::OpenBytes(TwoPathsAndText());
    CEditor editor(document, CContentExtractor::eKeepGroups, nullptr);
    const PDF::CPage pdfPage = document->PDF::CDocument::GetPage(1);
    {
        ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(pdfPage);
        page->LoadElements();
        // Removes the stroked line, which leaves the filled rectangle and the text.
        page->GetElements().erase(page->GetElements().begin());
        EXPECT_TRUE(page->Store());
    }
    // A new editor page has a list of its own, so this one reads what was written to the document.
    ZAZ::CObjectPtr<CEditorPage> reread = editor.GetPage(0);
    ASSERT_EQ(2, reread->GetSize());
    EXPECT_EQ(CElement::ePath, reread->GetElements()[0]->GetType());
    EXPECT_EQ(CElement::eText, reread->GetElements()[1]->GetType());
    {
        ZAZ::CObjectPtr<CEditorPage> unloaded = editor.GetPage(0);
        // The list is still empty here and is written as it is, so the call succeeds and wipes the
        // page. Code that wants to keep the content has to load it first.
        EXPECT_TRUE(unloaded->StoreElements());
    }
    EXPECT_EQ(0, editor.GetPage(0)->GetSize());
}

// A chain of 100,000 transparency groups, each painting a square and the
// next: taking them all apart stops at the nesting cap, where the rest of
// the chain stays one group element, reported once.
TEST(Editor, NestedGroupsStopAtTheCap) {
    constexpr int kGroups = 100000;
    std::vector<std::string> forms;
    forms.reserve(kGroups);
    for (int i = 0; i < kGroups; ++i) {
        const std::string next = i + 1 < kGroups ? "/G Do" : "";
        // Form i is object 10 + i and calls object 11 + i by the name /G. The last form's entry
        // points past the last object, but its content has no Do, so the entry is not used.
        forms.push_back(
            Testing::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                            "/Transparency >> /Resources << /XObject << /G " +
                                std::to_string(11 + i) + " 0 R >> >>",
                            "0 0 1 1 re f " + next));
    }
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::Testing::OpenBytes(Testing::PageFile("/G Do", "<< /XObject << /G 10 0 R >> >>", forms));
    PDF::Testing::CCollectingContext context;
    CEditor editor(document, CContentExtractor::eUngroupAll, &context);
    ZAZ::CObjectPtr<CEditorPage> page = editor.GetPage(0);
    // Each group taken apart leaves its square, and the first group beyond the cap stays whole,
    // hence the cap plus one.
    ASSERT_EQ(CContentExtractor::kMaxGroupNesting + 1, page->GetSize());
    EXPECT_EQ(CElement::eGroup, page->GetElements().back()->GetType());
    EXPECT_EQ(1, context.Count(0x80410505));
}

// The in-memory path: read and written through its extractors and
// generators, the end vertex after the last and on every further call.
TEST(InMemoryPath, VerticesInOrderThenTheEnd) {
    ZAZ::CObjectPtr<CPath> path = new CPath();
    // Returns nine digits: the types of eight vertices, then that of the first vertex again after
    // Reset. Type 4 is the end vertex, so an empty path gives nine times 4.
    auto read = [](CPath& from) {
        ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > vertices = from.GetVertexExtractor(nullptr);
        std::string kinds;
        for (int i = 0; i < 8; ++i) kinds += static_cast<char>('0' + vertices->GetNext().type);
        vertices->Reset();
        kinds += static_cast<char>('0' + vertices->GetNext().type);
        return kinds;
    };
    EXPECT_EQ("444444444", read(*path));
    ZAZ::CObjectPtr<DOC::IGenerator<ZAZ::CVertex> > generator = path->GetVertexGenerator(nullptr);
    ZAZ::CPath rectangle;
    rectangle.Rectangle(1, 2, 3, 4);
    for (int i = 0; i < rectangle.GetCount(); ++i) {
        ZAZ::CVertex vertex;
        rectangle.GetAt(i, vertex);
        generator->Append(vertex);
    }
    std::string expected;
    for (int i = 0; i < rectangle.GetCount(); ++i) {
        ZAZ::CVertex vertex;
        rectangle.GetAt(i, vertex);
        expected += static_cast<char>('0' + vertex.type);
    }
    // Pads with end vertices up to the eight that read fetches. This works as long as a rectangle
    // has no more than eight vertices.
    expected.resize(8, '4');
    EXPECT_EQ(expected + expected[0], read(*path));
    ZAZ::CVertex corner;
    path->GetVertices().GetAt(2, corner);
    // The corner opposite the start: 1 + 3 = 4 and 2 + 4 = 6, as the last two arguments are width
    // and height.
    EXPECT_EQ(4, corner.x);
    EXPECT_EQ(6, corner.y);
}

}  // namespace
}  // namespace PDF::Edit
