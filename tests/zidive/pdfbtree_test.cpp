/*
 * Runs the page tree over small PDF files built in memory: lookup by position and by object,
 * edits, repair of broken nodes, and trees that loop or nest very deeply. TreeFile turns a list of
 * object bodies into a file, OpenTree opens it, and the tests then compare the tree's answers with
 * the object numbers they know from the file. Since bodies are numbered from 2 in list order, the
 * references written inside them depend on that order. After edits and repairs the dictionaries
 * are read as well, so that the tree's answers and the stored "Count" and "Kids" cannot drift
 * apart.
 */
#include "zidive/pdfbtree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "zidive/pdfcontainers.h"
#include "zidive/pdfdocument.h"
#include "zidive/pdffile.h"
#include "zidive/pdfstring.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;

// A file whose catalog is object 1 with "Pages" 2 0 R; objects holds the
// bodies of 2 and on.
std::string TreeFile(const std::vector<std::string>& objects) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    for (std::size_t index = 0; index < objects.size(); ++index)
        builder.Object(static_cast<int>(index) + 2, objects[index]);
    // "Size" is one more than the highest object number. Eight bodies take the numbers 2 to 9,
    // which gives 10.
    builder.XRefTable("/Size " + std::to_string(objects.size() + 2) + " /Root 1 0 R");
    return builder.Text();
}

std::string Page(int parent) {
    // The page has no "MediaBox" or "Rotate" of its own, so both must be inherited.
    return "<</Type /Page /Parent " + std::to_string(parent) + " 0 R>>";
}

class OpenTree {
public:
    explicit OpenTree(const std::string& text) : m_stream(Testing::Memory(text)) {
        // The result is kept rather than checked here, because a constructor cannot use
        // ASSERT_TRUE to stop the test.
        m_bOpened = m_document.Open(m_stream, CTextString(), false);
    }
    // Needs a document that has a page tree, as the pointer is dereferenced unchecked.
    CBTree& Tree() { return *m_document.GetPageTree(); }
    // The object numbers of the pages, position by position.
    std::vector<int> Numbers() {
        std::vector<int> numbers;
        // Positions start at 1. The count is asked for again on each round, so the loop follows a
        // count that a lookup changes.
        for (int position = 1; position <= Tree().GetPageCount(); ++position) {
            const CObjectPtr page = Tree().GetPage(position);
            // A position without a page gives 0, which keeps the later entries at their places.
            numbers.push_back(page != nullptr ? page->GetObjNumber() : 0);
        }
        return numbers;
    }

    // Declared before the document, so it is created first and destroyed after the document that
    // reads from it.
    CByteStreamPtr m_stream;
    CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool m_bOpened = false;
};

// Root 2 with kids node 3 (pages 5, 6, 7) and node 4 (pages 8, 9).
std::string FivePages() {
    // The attributes sit at different heights on purpose: the box on the root, the rotation on
    // node 3 only, and a second box on page 9 itself, which must win over the root's.
    return TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R] /Count 5 /MediaBox [0 0 100 200]>>",
                     "<</Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /Rotate 90>>",
                     "<</Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R] /Count 2>>", Page(3), Page(3), Page(3),
                     Page(4), "<</Type /Page /Parent 4 0 R /MediaBox [0 0 10 20]>>"});
}

TEST(PageTree, FindsPagesByPositionAndByObject) {
    OpenTree file(FivePages());
    ASSERT_TRUE(file.m_bOpened);
    CBTree& tree = file.Tree();
    EXPECT_EQ(tree.GetPageCount(), 5);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{5, 6, 7, 8, 9}));
    for (int position : {0, -1, 6}) EXPECT_EQ(tree.GetPage(position), nullptr) << position;
    // Given an object, GetPage returns its position instead. Object 8 follows the three pages of
    // node 3, so it is the fourth. A tree node or a null object gives 0.
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(8, 0)), 4);
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(3, 0)), 0);
    EXPECT_EQ(tree.GetPage(CObjectPtr()), 0);
    // From here on lookups by object can use the map; the answers must be those of the plain
    // search.
    tree.CreatePageObjMap();
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(6, 0)), 2);

    // Inherited attributes come from the nearest ancestor.
    CRect box;
    // Page 1 is object 5. Neither it nor node 3 has a box, so the search goes up two levels to the
    // root.
    CPage(tree.GetPage(1)).GetMediaBox(box);
    EXPECT_EQ(box.top, 200);
    CPage(tree.GetPage(5)).GetMediaBox(box);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(CPage(tree.GetPage(3)).GetRotate(), 90);
    EXPECT_EQ(CPage(tree.GetPage(4)).GetRotate(), 0);
}

TEST(PageTree, InsertsRemovesAndMovesKeepingCountsInStep) {
    OpenTree file(FivePages());
    CBTree& tree = file.Tree();
    // Built before the edits, so the lookups by object below also show that the map follows each
    // insertion and removal.
    tree.CreatePageObjMap();
    CObjectPtr front = tree.CreatePage(), middle = tree.CreatePage(), back = tree.CreatePage();
    const int f = front->GetObjNumber(), m = middle->GetObjNumber(), b = back->GetObjNumber();
    // AddPage returns the new page count plus one: five pages become six, and the result is 7.
    // Position -1 appends.
    EXPECT_EQ(tree.AddPage(front, 1), 7);
    EXPECT_EQ(tree.AddPage(middle, 4), 8);
    EXPECT_EQ(tree.AddPage(back, -1), 9);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{f, 5, 6, m, 7, 8, 9, b}));
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(7, 0)), 5);
    EXPECT_EQ(tree.GetPage(back), 8);
    // The "Count" in the root dictionary itself must have followed the three insertions.
    EXPECT_EQ(file.m_document.GetCatalog()->GetEntry("Pages")->GetEntry("Count")->GetIntegerValue(), 8);

    // Removed from the back to the front, so that the positions of the pages still to be removed
    // do not shift.
    EXPECT_EQ(tree.RemovePage(8), back);
    EXPECT_EQ(tree.RemovePage(4), middle);
    EXPECT_EQ(tree.RemovePage(1), front);
    EXPECT_EQ(tree.RemovePage(9), nullptr);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(9, 0)), 5);

    // The target is the position after the move: object 5 leaves place 1 and ends up third.
    EXPECT_TRUE(tree.MovePage(1, 3));
    EXPECT_EQ(file.Numbers(), (std::vector<int>{6, 7, 5, 8, 9}));
    EXPECT_FALSE(tree.MovePage(7, 1));

    // A fresh tree over the same objects reads the same order.
    CBTree again(file.m_document.GetFile(), nullptr, nullptr, nullptr);
    EXPECT_EQ(again.GetPageCount(), 5);
    EXPECT_EQ(again.GetPage(3), file.m_document.GetFile()->GetObject(5, 0));
}

// Every node of the subtree: no more than the kids allowed, a "Count" equal
// to the pages below, "Parent" pointing back; pages in order into pages.
int CheckNode(const CObjectPtr& node, const CObjectPtr& parent, std::vector<int>& pages, int& depth) {
    const CObjectPtr kids = node->GetEntry("Kids");
    // An object without "Kids" counts as a page. It leaves depth alone, so the caller's 0 stands
    // for it.
    if (kids == nullptr) {
        pages.push_back(node->GetObjNumber());
        EXPECT_EQ(node->GetEntry("Parent").Get(), parent.Get());
        return 1;
    }
    EXPECT_LE(kids->GetSize(), CBTree::kMaxKids);
    int count = 0, below = 0;
    for (int index = 0; index < kids->GetSize(); ++index) {
        int level = 0;
        count += CheckNode(kids->GetAt(index), node, pages, level);
        below = std::max(below, level);
    }
    // A node that holds only pages has depth 1, and each level of nodes above adds one.
    depth = below + 1;
    EXPECT_EQ(node->GetEntry("Count")->GetIntegerValue(), count);
    return count;
}

TEST(PageTree, AppendingKeepsTwentyKidsPerNodeAndSplitsTheRoot) {
    OpenTree file(TreeFile({"<</Type /Pages /Kids [] /Count 0>>"}));
    CBTree& tree = file.Tree();
    std::vector<int> appended;
    // 20 pages fill the root, the 21st needs a second level, and 20 * 20 = 400 pages fill that
    // one. Page 401 therefore forces a third level, which is why the tree is checked at the
    // indexes 19, 20 and 400.
    for (int index = 0; index < 401; ++index) {
        CObjectPtr page = tree.CreatePage();
        // The rotation marks each page by its index. Page 400 has index 399, and 399 % 4 * 90 =
        // 270, as checked at the end.
        CPage(page).SetRotate(index % 4 * 90);
        appended.push_back(page->GetObjNumber());
        ASSERT_EQ(tree.AddPage(page, -1), index + 2);
        if (index == 19 || index == 20 || index == 400) {
            std::vector<int> pages;
            int depth = 0;
            // Read from the catalog each time, so the walk starts at whatever node is the root
            // after a split.
            const CObjectPtr root = file.m_document.GetCatalog()->GetEntry("Pages");
            EXPECT_EQ(CheckNode(root, CObjectPtr(), pages, depth), index + 1);
            EXPECT_EQ(depth, index == 19 ? 1 : index == 20 ? 2 : 3);
            EXPECT_EQ(pages, std::vector<int>(appended.begin(), appended.end()));
        }
    }
    EXPECT_EQ(file.Numbers(), appended);
    EXPECT_EQ(CPage(tree.GetPage(400)).GetRotate(), 270);
    CRect box;
    CPage(tree.GetPage(401)).GetMediaBox(box);
    // Neither the file nor the test sets a "MediaBox", so the width of 612 is the library's own
    // default.
    EXPECT_EQ(box.right, 612);
}

TEST(PageTree, RepairRebuildsCountAndKidsOfABrokenRoot) {
    // No root "Count"; node 4 has no usable "Kids" and is dropped.
    OpenTree file(TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R]>>",
                            "<</Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 9>>",
                            "<</Type /Pages /Parent 2 0 R /Kids 12>>", Page(2), Page(3), Page(3)}));
    EXPECT_EQ(file.Tree().GetPageCount(), 3);
    // Node 3 gives 6 and 7, and page 5 hangs directly on the root. The root keeps two kids for
    // three pages, and the false "Count" of 9 in node 3 becomes 2.
    EXPECT_EQ(file.Numbers(), (std::vector<int>{6, 7, 5}));
    const CObjectPtr root = file.m_document.GetCatalog()->GetEntry("Pages");
    EXPECT_EQ(root->GetEntry("Count")->GetIntegerValue(), 3);
    EXPECT_EQ(root->GetEntry("Kids")->GetSize(), 2);
    EXPECT_EQ(file.m_document.GetFile()->GetObject(3, 0)->GetEntry("Count")->GetIntegerValue(), 2);
}

// Trees that loop, repeat or nest without end: each opens, answers a count
// and every position within the time a walk over its objects takes.
struct HostileTree {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A function, so that the large files are built only when their case runs.
    std::function<std::string()> make;
    // How many positions yield a page; a page listed twice counts twice.
    int pages;
};

std::string Doubled(int levels, bool withCount) {
    // Node i lists node i + 1 twice; the last node lists the page.
    std::vector<std::string> objects;
    // Level 0 is object 2, so level n is object n + 2 and its kid n + 3. The paths double at each
    // level: with 30 levels 2^30 of them lead to the one page, too many to walk one by one.
    for (int level = 0; level < levels; ++level) {
        const std::string next = std::to_string(level + 3) + " 0 R";
        const std::string parent = level == 0 ? "" : " /Parent " + std::to_string(level + 1) + " 0 R";
        const std::string count =
            withCount ? " /Count " + std::to_string(1LL << std::min(levels - level, 30)) : "";
        objects.push_back("<</Type /Pages /Kids [" + next + " " + next + "]" + parent + count + ">>");
    }
    objects.push_back(Page(levels + 1));
    return TreeFile(objects);
}

std::string Chain(int length, const std::string& rootCount) {
    std::vector<std::string> objects;
    // One kid per node, so a walk that recurses needs a stack frame for each level. Only the root
    // can carry a count; the nodes below have "Parent" in its place.
    for (int level = 0; level < length; ++level)
        objects.push_back("<</Type /Pages /Kids [" + std::to_string(level + 3) + " 0 R]" +
                          (level == 0 ? rootCount : " /Parent " + std::to_string(level + 1) + " 0 R") + ">>");
    objects.push_back(Page(length + 1));
    return TreeFile(objects);
}

class HostilePageTree : public ::testing::TestWithParam<HostileTree> {};

TEST_P(HostilePageTree, OpensAndAnswersEveryPosition) {
    OpenTree file(GetParam().make());
    ASSERT_TRUE(file.m_bOpened);
    CBTree& tree = file.Tree();
    // A file cannot have more pages than objects, so a stored count such as 2147483647 must not be
    // passed on. This also bounds the loop below.
    EXPECT_LE(tree.GetPageCount(), file.m_document.GetFile()->GetXRefTable().GetSize());
    int found = 0;
    for (int position = 1; position <= tree.GetPageCount(); ++position)
        found += tree.GetPage(position) != nullptr;
    EXPECT_EQ(found, GetParam().pages);
    tree.CreatePageObjMap();
    // The catalog is no page, so building the map over a looping tree must end and still answer 0.
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(1, 0)), 0);
    CRect box;
    // Looking for an inherited box climbs the "Parent" links, which run in a circle in ParentLoop.
    // Returning at all is the check, so the box is not compared. Without a page there is nothing
    // to ask.
    if (found > 0) CPage(tree.GetPage(1)).GetMediaBox(box);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HostilePageTree,
    ::testing::Values(
        HostileTree{"KidsCycle",
                    [] {
                        // Node 3 lists the root as its kid. That branch adds nothing, which leaves
                        // page 4 as the only page.
                        return TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R]>>",
                                         "<</Type /Pages /Parent 2 0 R /Kids [2 0 R]>>", Page(2)});
                    },
                    1},
        HostileTree{"KidsCycleWithCount",
                    [] {
                        // The same loop, with counts that promise three and two pages where one
                        // exists.
                        return TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R] /Count 3>>",
                                         "<</Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 2>>", Page(2)});
                    },
                    1},
        HostileTree{"ParentLoop",
                    [] {
                        // The page's "Parent" leads to node 4, and nodes 4 and 5 name each other
                        // as parent, so the way up never reaches an end.
                        return TreeFile({"<</Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R>>", Page(4),
                                         "<</Type /Pages /Parent 5 0 R /Kids [3 0 R]>>",
                                         "<</Type /Pages /Parent 4 0 R /Kids []>>"});
                    },
                    1},
        // The last node lists the page twice: two positions.
        HostileTree{"DoubledKids", [] { return Doubled(30, false); }, 2},
        HostileTree{"DoubledKidsWithCount", [] { return Doubled(30, true); }, 2},
        HostileTree{"DeepChain", [] { return Chain(100000, ""); }, 0},
        HostileTree{"DeepChainWithCount", [] { return Chain(100000, " /Count 1"); }, 0},
        HostileTree{"HugeCount",
                    [] {
                        return TreeFile({"<</Type /Pages /Kids [3 0 R] /Count 2147483647>>", Page(2)});
                    },
                    1},
        HostileTree{"NegativeCount",
                    [] {
                        return TreeFile({"<</Type /Pages /Kids [3 0 R] /Count -3>>", Page(2)});
                    },
                    1}),
    [](const ::testing::TestParamInfo<HostileTree>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace PDF
