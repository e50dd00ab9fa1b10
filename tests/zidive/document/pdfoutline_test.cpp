/*
 * Loads, counts, edits and stores document outlines, using PDFs assembled in memory. Children are
 * read when a walk first asks for them, so the counts a test sees depend on what it has already
 * touched. Titles prints a tree as bracketed text and loads it on the way. Saved stores an edited
 * tree, writes the file and reads the result back, so links and counts are judged from the written
 * bytes. Damaged trees are checked by the titles that survive, by the log records and by whether
 * later walks come to an end.
 */
#include "zidive/document/pdfoutline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "hang_bound.h"
#include "outline_support.h"
#include "pdffile_double.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CUpdatedDocument;

// Narrows each 16-bit unit to a char, so it suits ASCII titles. The title pointer is not checked,
// so the item must have one.
std::string Title(const COutlineItem* item) {
    std::string text;
    for (const unsigned short* unit = item->GetTitle(); *unit != 0; ++unit) text += static_cast<char>(*unit);
    return text;
}

// The loaded titles below node, depth-first, loading as it goes.
std::string Titles(COutline& node) {
    std::string text;
    // GetFirst loads the level below node, so calling Titles changes what later counts are based
    // on.
    for (COutlineItem* item = node.GetFirst(); item != nullptr; item = item->GetNext()) {
        text += (text.empty() ? "" : " ") + Title(item);
        const std::string below = Titles(*item);
        // A leaf gets no brackets: A with children C1 and C2, followed by a childless B, reads
        // "A[C1 C2] B".
        if (!below.empty()) text += "[" + below + "]";
    }
    return text;
}

// The caller owns the new item. Where a test wraps it in a temporary ZAZ::CObjectPtr, that pointer
// lasts until the end of the statement, so the tree must hold its own reference by then.
COutlineItem* NewItem(const char* title) {
    auto* item = new COutlineItem();
    item->SetTitle(CString(title));
    return item;
}

// Stores the edited outline of file, writes the update and reads it back.
Testing::COutlineReading Saved(CUpdatedDocument& file) {
    COutline* root = file.document.GetOutlines();
    PDF::CObject* stored = root->Store(&file.document);
    // An existing Outlines entry is left as it is. Only a catalog without one is given the stored
    // object, and a null result from Store adds nothing.
    if (stored != nullptr && file.document.GetCatalog()->GetEntry("Outlines") == nullptr)
        file.document.GetCatalog()->AddEntry("Outlines", CObjectPtr(stored));
    return Testing::ReadOutline(file.Written());
}

TEST(Outline, CountsComeFromTheLoadedPartOfTheTree) {
    CUpdatedDocument file(Testing::TwoLevels());
    ASSERT_TRUE(file.opened);
    COutline* root = file.document.GetOutlines();
    EXPECT_TRUE(root->IsOpen());
    EXPECT_TRUE(root->HasChildren());
    EXPECT_EQ(root->GetOpenCount(), 99);  // nothing loaded: the stored count
    // Loads the first level, A and B. From here on the root's count is computed from these items
    // and no longer taken from the stored 99.
    COutlineItem* a = root->GetFirst();
    COutlineItem* b = root->GetLast();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetNext(), b);
    EXPECT_EQ(a->GetParent(), root);
    // A counts 1 plus its stored 7, and B counts 1, making 9. B is closed, so its children add
    // nothing.
    EXPECT_EQ(root->GetOpenCount(), 1 + 7 + 1);  // A's children not loaded yet
    // Loading the second level replaces A's stored 7 with its two real children.
    EXPECT_EQ(Titles(*root), "A[C1 C2] B[D1 D2 D3]");
    EXPECT_EQ(a->GetOpenCount(), 2);
    EXPECT_EQ(b->GetOpenCount(), -3);
    // A, B, C1 and C2. The negative count of B says that its three children are hidden.
    EXPECT_EQ(root->GetOpenCount(), 4);
    EXPECT_FALSE(b->IsOpen());

    // Closing A hides its children from the root's count.
    a->SetOpen(false);
    EXPECT_EQ(root->GetOpenCount(), 2);
    // The change was made on A, yet the root has to report it as well.
    EXPECT_TRUE(root->IsModified());

    // An item whose children are not loaded: its stored count changes sign.
    CUpdatedDocument other(Testing::TwoLevels());
    ASSERT_TRUE(other.opened);
    COutlineItem* first = other.document.GetOutlines()->GetFirst();
    first->SetOpen(false);
    EXPECT_EQ(first->GetOpenCount(), -7);
    // A and B count 1 each; the 7 below A dropped out when A was closed.
    EXPECT_EQ(other.document.GetOutlines()->GetOpenCount(), 2);
}

TEST(Outline, NewOutlinesAndMisreadCounts) {
    // No Outlines: an open leaf; one closed item added gives Count 1.
    CUpdatedDocument file(Testing::OutlineFile("<<>>", {}));
    ASSERT_TRUE(file.opened);
    // Removing the entry makes the document answer GetOutlines without any stored outline to read.
    file.document.GetCatalog()->DeleteEntry("Outlines");
    COutline* root = file.document.GetOutlines();
    EXPECT_EQ(root->GetOpenCount(), 0);
    EXPECT_FALSE(root->HasChildren());
    const ZAZ::CObjectPtr<COutlineItem> item(NewItem("only"));
    // A closed item without children still counts as 1 for its parent, and its own count is read
    // back as 0.
    item->SetOpen(false);
    root->AddChild(item.Get());
    EXPECT_EQ(root->GetOpenCount(), 1);
    const Testing::COutlineReading reading = Saved(file);
    EXPECT_EQ(reading.tree, "only(0)");
    EXPECT_EQ(reading.faults, "");

    // Count 0 with First reads as open, with a record.
    Testing::CLogCapture log;
    CUpdatedDocument zero(
        Testing::OutlineFile("<</First 5 0 R /Last 5 0 R>>", {{5, "<</Title (x) /Parent 4 0 R>>"}}));
    ASSERT_TRUE(zero.opened);
    EXPECT_TRUE(zero.document.GetOutlines()->IsOpen());
    EXPECT_EQ(zero.document.GetOutlines()->GetOpenCount(), 1);
    // Both IsOpen and GetOpenCount were asked above, but the record may appear just once.
    EXPECT_EQ(log.Count("Outline has an invalid count."), 1);
    EXPECT_EQ(Titles(*zero.document.GetOutlines()), "x");
}

// Damaged outlines end, each walk cut where it would come back.
TEST(Outline, LoopsAndTypeConfusionAreCut) {
    // The titles are what remains after the cut, and the record names the object at which the walk
    // would have come back. In "two holders of one item" the depth-first walk reaches C below A
    // first, so A keeps it and B is left without children.
    const struct {
        const char* name;
        std::string bytes;
        const char* titles;
        const char* record;
    } cases[] = {
        {"Next back to the first",
         Testing::OutlineFile("<</First 5 0 R /Count 3>>", {{5, "<</Title (A) /Parent 4 0 R /Next 6 0 R>>"},
                                                            {6, "<</Title (B) /Parent 4 0 R /Next 5 0 R>>"}}),
         "A B", "Loop detected for object 5"},
        {"First back to the root",
         Testing::OutlineFile("<</First 5 0 R /Count 3>>",
                              {{5, "<</Title (A) /Parent 4 0 R /First 4 0 R /Count 2>>"}}),
         "A", "Loop detected for object 4"},
        {"First back to the item",
         Testing::OutlineFile("<</First 5 0 R /Count 3>>",
                              {{5, "<</Title (A) /Parent 4 0 R /First 6 0 R /Count 2>>"},
                               {6, "<</Title (B) /Parent 5 0 R /First 5 0 R /Count 2>>"}}),
         "A[B]", "Loop detected for object 5"},
        {"two holders of one item",
         Testing::OutlineFile("<</First 5 0 R /Count 3>>",
                              {{5, "<</Title (A) /Parent 4 0 R /Next 6 0 R /First 7 0 R /Count 1>>"},
                               {6, "<</Title (B) /Parent 4 0 R /First 7 0 R /Count 1>>"},
                               {7, "<</Title (C) /Parent 5 0 R>>"}}),
         "A[C] B", "Loop detected for object 7"},
    };
    for (const auto& c : cases) {
        // Capture starts before the file is opened, so records from opening count too, and each
        // case has a capture of its own.
        Testing::CLogCapture log;
        CUpdatedDocument file(c.bytes);
        ASSERT_TRUE(file.opened) << c.name;
        EXPECT_EQ(Titles(*file.document.GetOutlines()), c.titles) << c.name;
        EXPECT_EQ(log.Count(c.record), 1) << c.name;
        // Every walk over the loaded tree ends too.
        file.document.GetOutlines()->SetOpen(true);
        file.document.GetOutlines()->GetOpenCount();
        EXPECT_NE(file.document.GetOutlines()->Store(&file.document), nullptr) << c.name;
    }

    // A Parent naming an annotation, or another item, is no parent.
    CUpdatedDocument confused(Testing::OutlineFile(
        "<</First 5 0 R /Count 2>>",
        {{5, "<</Title (A) /Parent 13 0 R /Next 6 0 R>>"}, {6, "<</Title (B) /Parent 5 0 R /Prev 5 0 R>>"}}));
    ASSERT_TRUE(confused.opened);
    CPage_new* page = confused.document.GetPageNew(confused.document.GetPage(1));
    ASSERT_NE(page, nullptr);
    // Registers object 13 as an annotation before the outline is read. A's Parent then leads to an
    // existing object of another type, which is the confusion under test; the assertion below
    // makes sure it is in place.
    page->LoadAnnotations();
    ASSERT_NE(dynamic_cast<CAnnotation*>(confused.document.GetSemanticObject(13)), nullptr);
    COutline* root = confused.document.GetOutlines();
    // Both items hang below the root, object 4, but A names the annotation and B names its sibling
    // A. Neither is accepted as a parent.
    EXPECT_EQ(root->GetFirst()->GetParent(), nullptr);
    EXPECT_EQ(root->GetLast()->GetParent(), nullptr);
}

// Counts asserted: the levels loaded, the depth bound's, and the one report
// of the cut; the time is a hang bound only.
TEST(Outline, DeepChainEndsAtTheDepthBound) {
    constexpr int kDepth = 100000;
    std::map<int, std::string> items;
    // Objects 20 to 100019 form one chain, each naming the next number as its First.
    for (int level = 0; level < kDepth; ++level)
        items[20 + level] = "<</Title (x) /Count 1 /First " + std::to_string(21 + level) + " 0 R>>";
    Testing::CLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    CUpdatedDocument file(Testing::OutlineFile("<</First 20 0 R /Count 1>>", items));
    ASSERT_TRUE(file.opened);
    int depth = 0;
    // Each GetFirst in the condition loads one more level, and the null at the bound ends the
    // loop. The root itself is not counted in depth.
    for (COutline* node = file.document.GetOutlines(); (node = node->GetFirst()) != nullptr;) ++depth;
    EXPECT_EQ(depth, kMaxOutlineDepth);
    EXPECT_EQ(log.Count("Outline nested deeper than 256 levels."), 1);
    // Opening, counting and storing must also cope with a tree of the full permitted depth, within
    // the same time bound.
    file.document.GetOutlines()->SetOpen(true);
    EXPECT_GT(file.document.GetOutlines()->GetOpenCount(), 0);
    file.document.GetOutlines()->Store(&file.document);
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

TEST(Outline, EditsAreStoredWithTheirLinksAndCounts) {
    // How B reads back when an edit leaves it alone. The leading space separates it from A.
    const char* const kB = " B(-3)[D1(0) D2(0) D3(0)]";
    // In these trees the number after a title is the count read back from the written file:
    // positive for an open item, negative for a closed one, 0 for a leaf.
    const struct {
        const char* name;
        std::function<void(COutline&)> edit;
        std::string tree;
    } cases[] = {
        {"nothing", [](COutline&) {}, std::string("A(2)[C1(0) C2(0)]") + kB},
        {"delete the first", [](COutline& root) { root.GetFirst()->DeleteChild(0); },
         std::string("A(1)[C2(0)]") + kB},
        {"delete the middle", [](COutline& root) { root.GetLast()->DeleteChild(1); },
         "A(2)[C1(0) C2(0)] B(-2)[D1(0) D3(0)]"},
        {"delete the last", [](COutline& root) { root.DeleteChild(1); }, "A(2)[C1(0) C2(0)]"},
        {"insert first and in the middle",
         [](COutline& root) {
             root.GetLast()->InsertChild(0, ZAZ::CObjectPtr<COutlineItem>(NewItem("E0")).Get());
             // Index 2 applies after E0 has gone in. The children are then E0 D1 D2 D3, so E2
             // lands between D1 and D2.
             root.GetLast()->InsertChild(2, ZAZ::CObjectPtr<COutlineItem>(NewItem("E2")).Get());
         },
         "A(2)[C1(0) C2(0)] B(-5)[E0(0) D1(0) E2(0) D2(0) D3(0)]"},
        {"append below a leaf",
         [](COutline& root) {
             // C1 was a leaf and becomes an open item with count 1. Because it is open, its new
             // child also raises A from 2 to 3.
             root.GetFirst()->GetFirst()->AddChild(ZAZ::CObjectPtr<COutlineItem>(NewItem("F")).Get());
         },
         std::string("A(3)[C1(1)[F(0)] C2(0)]") + kB},
        {"open and close",
         [](COutline& root) {
             // Only the signs change: A goes from 2 to -2 and B from -3 to 3, while the children
             // stay the same.
             root.GetFirst()->SetOpen(false);
             root.GetLast()->SetOpen(true);
         },
         "A(-2)[C1(0) C2(0)] B(3)[D1(0) D2(0) D3(0)]"},
        {"unloaded with a change in the middle, reloaded",
         [](COutline& root) {
             root.GetLast()->GetChildren()[1]->SetTitle(CString("changed"));
             // The new title has to reach the stored object before the children are dropped;
             // otherwise the reload in the next line would bring back D2.
             EXPECT_TRUE(root.GetLast()->UnloadChildren());
             EXPECT_EQ(Titles(*root.GetLast()), "D1 changed D3");
         },
         "A(2)[C1(0) C2(0)] B(-3)[D1(0) changed(0) D3(0)]"},
    };
    for (const auto& c : cases) {
        // Each edit gets a document of its own, so no case sees the changes of another.
        CUpdatedDocument file(Testing::TwoLevels(true));
        ASSERT_TRUE(file.opened);
        c.edit(*file.document.GetOutlines());
        const Testing::COutlineReading reading = Saved(file);
        EXPECT_EQ(reading.tree, c.tree) << c.name;
        EXPECT_EQ(reading.faults, "") << c.name;
    }
}

TEST(Outline, ItemsAreFoundReadAndCopied) {
    CUpdatedDocument file(Testing::TwoLevels(true));
    ASSERT_TRUE(file.opened);
    COutline* root = file.document.GetOutlines();
    COutlineItem* a = root->FindChild(CTextString("A"));
    COutlineItem* b = root->FindChild(CTextString("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Found under the title it was loaded with.
    a->SetTitle(CString("renamed"));
    EXPECT_EQ(root->FindChild(CTextString("A")), a);
    EXPECT_EQ(root->FindChild(CTextString("renamed")), nullptr);
    EXPECT_EQ(root->FindChild(static_cast<ZAZ::CObject*>(b->GetObject())), b);
    // The cast chooses the overload that takes an object rather than a title.
    EXPECT_EQ(root->FindChild(static_cast<ZAZ::CObject*>(nullptr)), nullptr);
    EXPECT_EQ(root->FindChildIndex(b), 1);
    // C1 is a grandchild of the root, and the index covers direct children only.
    EXPECT_EQ(root->FindChildIndex(a->GetFirst()), -1);

    // A's destination is its own, B's that of its go-to action by name.
    EXPECT_EQ(a->GetDestination(&file.document).GetPage(&file.document), 1);
    // Without a document the destination remains a name; given the document, the next line
    // resolves it to page 2.
    EXPECT_TRUE(b->GetDestination()->IsName());
    EXPECT_EQ(b->GetDestination(&file.document).GetPage(&file.document), 2);
    EXPECT_EQ(a->GetFirst()->GetDestination(&file.document).GetObject(), nullptr);  // (x) names nothing
    EXPECT_EQ(b->GetTextColor(), CColor().CreateRgbColor(1, 0, 0));
    EXPECT_EQ(b->GetTextStyle(), 2);
    EXPECT_STREQ(b->GetAction().GetType(), "GoTo");

    // B's subtree copied item by item into a new document.
    Testing::CNewDocument copy;
    ASSERT_TRUE(copy.created);
    COutline* target = copy.creator.GetOutlines();
    // A std::function is used because the lambda has to call itself by name.
    std::function<void(COutline&, COutline&)> copyBelow = [&](COutline& from, COutline& to) {
        for (COutlineItem* item = from.GetFirst(); item != nullptr; item = item->GetNext()) {
            const ZAZ::CObjectPtr<COutlineItem> made(new COutlineItem());
            made->SetTitle(CTextString(item->GetTitle()));
            made->SetTextColor(item->GetTextColor());
            made->SetTextStyle(item->GetTextStyle());
            to.AddChild(made.Get());
            copyBelow(*item, *made);
            // Set after the recursion, when the item already has its children.
            made->SetOpen(item->IsOpen());
        }
    };
    // Copies what lies below B but not B itself, so D1, D2 and D3 first land directly under the
    // root of the new outline.
    copyBelow(*b, *target);
    const ZAZ::CObjectPtr<COutlineItem> top(new COutlineItem());
    top->SetTitle(CString("B"));
    ASSERT_EQ(target->GetChildren().GetSize(), 3);
    target->InsertChild(0, top.Get());
    // With top at index 0, the next item to move is at index 1 in each pass, since DeleteChild
    // closes the gap.
    for (int moved = 1; moved <= 3; ++moved) {
        // This reference keeps the item alive between DeleteChild, which takes it out of the root,
        // and AddChild, which puts it below top.
        const ZAZ::CObjectPtr<COutlineItem> item(target->GetChildren()[1]);
        target->DeleteChild(1);
        top->AddChild(item.Get());
    }
    top->SetOpen(false);
    // Only the closed top is counted; its three children are hidden.
    EXPECT_EQ(target->GetOpenCount(), 1);
    copy.creator.GetCatalog()->AddEntry("Outlines", CObjectPtr(target->Store(&copy.creator)));
    const Testing::COutlineReading reading = Testing::ReadOutline(copy.Written());
    EXPECT_EQ(reading.tree, "B(-3)[D1(0) D2(0) D3(0)]");
    EXPECT_EQ(reading.faults, "");
}

}  // namespace
}  // namespace PDF
