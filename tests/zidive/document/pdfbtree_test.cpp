#include "document/pdfbtree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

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
    builder.XRefTable("/Size " + std::to_string(objects.size() + 2) + " /Root 1 0 R");
    return builder.Text();
}

std::string Page(int parent) {
    return "<</Type /Page /Parent " + std::to_string(parent) + " 0 R>>";
}

class OpenTree {
public:
    explicit OpenTree(const std::string& text) : m_stream(Testing::Memory(text)) {
        m_bOpened = m_document.Open(m_stream, CTextString(), false);
    }
    CBTree& Tree() { return *m_document.GetPageTree(); }
    // The object numbers of the pages, position by position.
    std::vector<int> Numbers() {
        std::vector<int> numbers;
        for (int position = 1; position <= Tree().GetPageCount(); ++position) {
            const CObjectPtr page = Tree().GetPage(position);
            numbers.push_back(page != nullptr ? page->GetObjNumber() : 0);
        }
        return numbers;
    }

    CByteStreamPtr m_stream;
    CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool m_bOpened = false;
};

// Root 2 with kids node 3 (pages 5, 6, 7) and node 4 (pages 8, 9).
std::string FivePages() {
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
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(8, 0)), 4);
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(3, 0)), 0);
    EXPECT_EQ(tree.GetPage(CObjectPtr()), 0);
    tree.CreatePageObjMap();
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(6, 0)), 2);

    // Inherited attributes come from the nearest ancestor.
    CRect box;
    CPage(tree.GetPage(1)).GetMediaBox(box);
    EXPECT_EQ(box.top, 200);
    CPage(tree.GetPage(5)).GetMediaBox(box);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(CPage(tree.GetPage(3)).GetRotate(), 90);
    EXPECT_EQ(CPage(tree.GetPage(4)).GetRotate(), 0);
}

// A root of 47 pages whose 31st and 32nd (objects 34 and 35) sit in node 33
// among the root's kids: finding a page records the pages behind it, up to
// the next node.
TEST(PageTree, FindsPagesInAnyOrderAmongManyKids) {
    std::vector<std::string> objects(49);  // objects 2 to 50
    std::string kids;
    std::vector<int> expected;
    for (int number = 3; number <= 50; ++number) {
        const bool inNode = number == 34 || number == 35;
        objects[number - 2] = number == 33 ? "<</Type /Pages /Parent 2 0 R /Kids [34 0 R 35 0 R] /Count 2>>"
                                           : Page(inNode ? 33 : 2);
        if (!inNode) kids += std::to_string(number) + " 0 R ";
        if (number != 33) expected.push_back(number);
    }
    objects[0] = "<</Type /Pages /Kids [" + kids + "] /Count 47>>";
    const std::string text = TreeFile(objects);

    std::vector<int> forward(47), backward(47), strided;
    for (int index = 0; index < 47; ++index) {
        forward[index] = index + 1;
        backward[index] = 47 - index;
    }
    for (int start = 0; start < 10; ++start)
        for (int position = 47 - start; position >= 1; position -= 10) strided.push_back(position);
    for (const auto& order : {forward, backward, strided}) {
        OpenTree file(text);
        ASSERT_TRUE(file.m_bOpened);
        std::vector<int> numbers(47);
        for (const int position : order) {
            const CObjectPtr page = file.Tree().GetPage(position);
            ASSERT_NE(page, nullptr) << position;
            numbers[position - 1] = page->GetObjNumber();
            EXPECT_EQ(file.Tree().GetPage(page), position);
        }
        EXPECT_EQ(numbers, expected);
    }
}

TEST(PageTree, InsertsRemovesAndMovesKeepingCountsInStep) {
    OpenTree file(FivePages());
    CBTree& tree = file.Tree();
    tree.CreatePageObjMap();
    CObjectPtr front = tree.CreatePage(), middle = tree.CreatePage(), back = tree.CreatePage();
    const int f = front->GetObjNumber(), m = middle->GetObjNumber(), b = back->GetObjNumber();
    EXPECT_EQ(tree.AddPage(front, 1), 7);
    EXPECT_EQ(tree.AddPage(middle, 4), 8);
    EXPECT_EQ(tree.AddPage(back, -1), 9);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{f, 5, 6, m, 7, 8, 9, b}));
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(7, 0)), 5);
    EXPECT_EQ(tree.GetPage(back), 8);
    EXPECT_EQ(file.m_document.GetCatalog()->GetEntry("Pages")->GetEntry("Count")->GetIntegerValue(), 8);

    EXPECT_EQ(tree.RemovePage(8), back);
    EXPECT_EQ(tree.RemovePage(4), middle);
    EXPECT_EQ(tree.RemovePage(1), front);
    EXPECT_EQ(tree.RemovePage(9), nullptr);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(9, 0)), 5);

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
    depth = below + 1;
    EXPECT_EQ(node->GetEntry("Count")->GetIntegerValue(), count);
    return count;
}

TEST(PageTree, AppendingKeepsTwentyKidsPerNodeAndSplitsTheRoot) {
    OpenTree file(TreeFile({"<</Type /Pages /Kids [] /Count 0>>"}));
    CBTree& tree = file.Tree();
    std::vector<int> appended;
    for (int index = 0; index < 401; ++index) {
        CObjectPtr page = tree.CreatePage();
        CPage(page).SetRotate(index % 4 * 90);
        appended.push_back(page->GetObjNumber());
        ASSERT_EQ(tree.AddPage(page, -1), index + 2);
        if (index == 19 || index == 20 || index == 400) {
            std::vector<int> pages;
            int depth = 0;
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
    EXPECT_EQ(box.right, 612);
}

TEST(PageTree, RepairRebuildsCountAndKidsOfABrokenRoot) {
    // No root "Count"; node 4 has no usable "Kids" and is dropped.
    OpenTree file(TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R]>>",
                            "<</Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 9>>",
                            "<</Type /Pages /Parent 2 0 R /Kids 12>>", Page(2), Page(3), Page(3)}));
    EXPECT_EQ(file.Tree().GetPageCount(), 3);
    EXPECT_EQ(file.Numbers(), (std::vector<int>{6, 7, 5}));
    const CObjectPtr root = file.m_document.GetCatalog()->GetEntry("Pages");
    EXPECT_EQ(root->GetEntry("Count")->GetIntegerValue(), 3);
    EXPECT_EQ(root->GetEntry("Kids")->GetSize(), 2);
    EXPECT_EQ(file.m_document.GetFile()->GetObject(3, 0)->GetEntry("Count")->GetIntegerValue(), 2);
}

// A root /Count above the pages its kids hold: the count is that of the
// pages reached, as qpdf and mutool copy them, and every one is there.
TEST(PageTree, ACountAboveTheKidsCountsThePagesReached) {
    OpenTree file(TreeFile({"<</Type /Pages /Kids [3 0 R] /Count 2>>", Page(2)}));
    EXPECT_EQ(file.Tree().GetPageCount(), 1);
    EXPECT_NE(file.Tree().GetPage(1), nullptr);
    EXPECT_EQ(file.m_document.GetPageCount(), 1);
}

// A root without "Count" listing kid count times, as damaged files hold
// pages written inside their node or values that are no page at all: the
// repair counts each kid as a page.
std::string RepairedFlatTree(int count, const std::string& kid) {
    std::string kids;
    kids.reserve(static_cast<std::size_t>(count) * (kid.size() + 1));
    for (int index = 0; index < count; ++index) kids += kid + " ";
    return TreeFile({"<</Type /Pages /Kids [" + kids + "]>>"});
}

// Kids without an object number of their own are remembered like numbered
// pages: fetching every page, in either order, enters each kid a bounded
// number of times instead of walking from the root for each.
TEST(PageTree, PagesWithoutNumbersAreFetchedWithoutWalkingAgain) {
    constexpr int kPages = 30000;
    for (const char* kid : {"<</Type /Page>>", "0", "/Page"}) {
        OpenTree file(RepairedFlatTree(kPages, kid));
        ASSERT_TRUE(file.m_bOpened) << kid;
        CBTree& tree = file.Tree();
        ASSERT_EQ(tree.GetPageCount(), kPages) << kid;
        const long long repair = tree.GetEnteredCount();
        EXPECT_LE(repair, kPages + 2) << kid;
        CObjectPtr first;
        for (int position = 1; position <= kPages; ++position) {
            const CObjectPtr page = tree.GetPage(position);
            ASSERT_NE(page, nullptr) << kid << " " << position;
            if (position == 1) first = page;
        }
        for (int position = kPages; position >= 1; --position) ASSERT_NE(tree.GetPage(position), nullptr);
        EXPECT_EQ(tree.GetPage(1).Get(), first.Get()) << kid;
        EXPECT_EQ(tree.GetEnteredCount(), repair) << kid;
        // A page without a number is found by identity, not as the first of
        // the index's number 0 (values that are no dictionary may be one
        // object wherever they stand).
        tree.CreatePageObjMap();
        if (kid[0] == '<') EXPECT_EQ(tree.GetPage(tree.GetPage(3)), 3);
    }
}

// Copying every page of such a tree fetches each page from what the repair
// recorded, whatever the copy makes of pages without a number.
TEST(PageTree, CopyingEveryPageOfARepairedTreeWalksItNoFurther) {
    constexpr int kPages = 30000;
    GTL::Testing::CAssembly assembly;
    GTL::CInputDocument* input = assembly.AddInput(RepairedFlatTree(kPages, "<</Type /Page>>"));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetPageCount(), kPages);
    const long long repair = input->GetPageTree()->GetEnteredCount();
    ZAZ::CObjectArray<CObject*> pages;
    assembly.Output()->CopyPages(input, 1, kPages, 0, pages);
    EXPECT_LE(input->GetPageTree()->GetEnteredCount() - repair, kPages);
}

// Trees that loop, repeat or nest without end: each opens, answers a count
// and every position within the time a walk over its objects takes.
struct HostileTree {
    const char* name;
    std::function<std::string()> make;
    int pages;
};

std::string Doubled(int levels, bool withCount) {
    // Node i lists node i + 1 twice; the last node lists the page.
    std::vector<std::string> objects;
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
    // No more pages than numbered objects, but those written into Kids.
    EXPECT_LE(tree.GetPageCount(),
              std::max(file.m_document.GetFile()->GetXRefTable().GetSize(), GetParam().pages));
    int found = 0;
    for (int position = 1; position <= tree.GetPageCount(); ++position)
        found += tree.GetPage(position) != nullptr;
    EXPECT_EQ(found, GetParam().pages);
    tree.CreatePageObjMap();
    EXPECT_EQ(tree.GetPage(file.m_document.GetFile()->GetObject(1, 0)), 0);
    CRect box;
    if (found > 0) CPage(tree.GetPage(1)).GetMediaBox(box);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HostilePageTree,
    ::testing::Values(
        HostileTree{"KidsCycle",
                    [] {
                        return TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R]>>",
                                         "<</Type /Pages /Parent 2 0 R /Kids [2 0 R]>>", Page(2)});
                    },
                    1},
        HostileTree{"KidsCycleWithCount",
                    [] {
                        return TreeFile({"<</Type /Pages /Kids [3 0 R 4 0 R] /Count 3>>",
                                         "<</Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 2>>", Page(2)});
                    },
                    1},
        HostileTree{"ParentLoop",
                    [] {
                        return TreeFile({"<</Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R>>", Page(4),
                                         "<</Type /Pages /Parent 5 0 R /Kids [3 0 R]>>",
                                         "<</Type /Pages /Parent 4 0 R /Kids []>>"});
                    },
                    1},
        // The last node lists the page twice: two positions.
        HostileTree{"DoubledKids", [] { return Doubled(30, false); }, 2},
        HostileTree{"DoubledKidsWithCount", [] { return Doubled(30, true); }, 2},
        // Degenerate but read by other readers: a page a thousand levels
        // down, and pages written into Kids, more than the file's objects.
        HostileTree{"ThousandLevels", [] { return Chain(1000, " /Count 1"); }, 1},
        HostileTree{"PagesInKids",
                    [] {
                        return TreeFile(
                            {"<</Type /Pages /Count 5 /Kids [<</Type /Page>> <</Type /Page>> "
                             "<</Type /Page>> <</Type /Page>> <</Type /Page>>]>>"});
                    },
                    5},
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

// ------------------------------------------------------------ written trees
// Documents written to a file and read by qpdf and pdfinfo (Debian packages
// qpdf and poppler-utils; the tests skip without them).

bool HasReaders() {
    static const bool present = Testing::Succeeds("qpdf --version") && Testing::Succeeds("pdfinfo -v");
    return present;
}

// Boxes and rotation that differ from page to page: media boxes of several
// sizes, some with crop and trim boxes inside them, rotations given in every
// form a file may hold them.
void Vary(CPage page, int index) {
    const double width = 300 + index % 7 * 50, height = 400 + index % 5 * 40;
    page.SetMediaBox(CRect(0, 0, width, height));
    if (index % 3 == 0) page.SetCropBox(CRect(10, 15, width - 10, height - 15));
    if (index % 4 == 1) page.SetTrimBox(CRect(20, 25, width - 20, height - 25));
    const int rotations[] = {0, 90, 180, 270, -90, 450};
    page.SetRotate(rotations[index % 6]);
}

// The reading of each page as pdfinfo -box prints it.
std::string Describe(const CPage& page) {
    char text[400];
    CRect m, c, b, t, a;
    page.GetMediaBox(m);
    page.GetCropBox(c);
    page.GetBleedBox(b);
    page.GetTrimBox(t);
    page.GetArtBox(a);
    std::snprintf(text, sizeof text,
                  "rot %d Media %.2f %.2f %.2f %.2f Crop %.2f %.2f %.2f %.2f Bleed %.2f %.2f %.2f %.2f "
                  "Trim %.2f %.2f %.2f %.2f Art %.2f %.2f %.2f %.2f",
                  (page.GetRotate() % 360 + 360) % 360, m.left, m.bottom, m.right, m.top, c.left, c.bottom,
                  c.right, c.top, b.left, b.bottom, b.right, b.top, t.left, t.bottom, t.right, t.top, a.left,
                  a.bottom, a.right, a.top);
    return text;
}

std::vector<std::string> DescribeAll(CBTree& tree) {
    std::vector<std::string> pages;
    for (int position = 1; position <= tree.GetPageCount(); ++position)
        pages.push_back(Describe(CPage(tree.GetPage(position))));
    return pages;
}

std::vector<int> NumbersOf(CBTree& tree) {
    std::vector<int> numbers;
    for (int position = 1; position <= tree.GetPageCount(); ++position)
        numbers.push_back(tree.GetPage(position)->GetObjNumber());
    return numbers;
}

// A written file as the reference tools see it.
struct CReadByTools {
    explicit CReadByTools(const std::string& bytes) {
        const std::string path =
            (std::filesystem::path(::testing::TempDir()) / ("tree-" + std::to_string(getpid()) + ".pdf"))
                .string();
        std::ofstream(path, std::ios::binary) << bytes;
        checked = Testing::Succeeds("qpdf --check '" + path + "'");
        const std::string pages = Testing::Output("qpdf --json --json-key=pages '" + path + "'");
        const std::regex object("\"object\": \"(\\d+) \\d+ R\"");
        for (std::sregex_iterator match(pages.begin(), pages.end(), object), end; match != end; ++match)
            order.push_back(std::stoi((*match)[1]));
        const std::string objects = Testing::Output("qpdf --json --json-key=qpdf '" + path + "'");
        const std::regex kids("\"/Kids\": \\[([^\\]]*)\\]");
        for (std::sregex_iterator match(objects.begin(), objects.end(), kids), end; match != end; ++match) {
            const std::string list = (*match)[1];
            mostKids = std::max<int>(mostKids, static_cast<int>(std::count(list.begin(), list.end(), 'R')));
        }
        // pdfinfo prints no boxes for a range beyond the last page.
        const std::string last =
            std::to_string(std::atoi(Testing::Output("qpdf --show-npages '" + path + "'").c_str()));
        std::istringstream lines(Testing::Output("pdfinfo -box -f 1 -l " + last + " '" + path + "'"));
        for (std::string line; std::getline(lines, line);) {
            int number = 0;
            char key[16];
            double l, b, r, t;
            // Every page's rotation comes first, then every page's boxes.
            if (std::sscanf(line.c_str(), "Page %d rot: %lf", &number, &l) == 2) {
                boxes.push_back("rot " + std::to_string(static_cast<int>(l)));
            } else if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &number, key, &l, &b,
                                   &r, &t) == 6 &&
                       number >= 1 && number <= static_cast<int>(boxes.size())) {
                char text[120];
                std::snprintf(text, sizeof text, " %.*s %.2f %.2f %.2f %.2f",
                              static_cast<int>(std::strlen(key) - 3), key, l, b, r, t);
                boxes[number - 1] += text;
            }
        }
        std::filesystem::remove(path);
    }

    bool checked = false;
    std::vector<int> order;
    int mostKids = 0;
    std::vector<std::string> boxes;
};

std::string Written(IByteStream* output) {
    const ZAZ::CObjectPtr<IByteStream> reader(output->Duplicate());
    reader->Reset();
    return Testing::ReadAll(reader.Get());
}

TEST(WrittenPageTree, AppendedPagesReadAsQpdfAndPdfinfoReadThem) {
    if (!HasReaders()) GTEST_SKIP() << "qpdf or pdfinfo (Debian packages qpdf, poppler-utils) missing";
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output = new ZAZ::CMemoryStream();
    std::vector<int> appended;
    {
        CCreator document(nullptr);
        ASSERT_TRUE(document.Create(output.Get(), CTextString(), CTextString(), -1, 0, nullptr, nullptr,
                                    CString(), false));
        CBTree& tree = *document.GetPageTree();
        for (int index = 0; index < 401; ++index) {
            CObjectPtr page = tree.CreatePage();
            Vary(CPage(page), index);
            appended.push_back(page->GetObjNumber());
            ASSERT_EQ(tree.AddPage(page, -1), index + 2);
        }
        ASSERT_TRUE(document.Close());
    }
    std::string bytes = Written(output.Get());
    const CReadByTools created(bytes);
    EXPECT_TRUE(created.checked);
    EXPECT_EQ(created.order, appended);
    EXPECT_LE(created.mostKids, CBTree::kMaxKids);
    {
        OpenTree reopened(bytes);
        ASSERT_TRUE(reopened.m_bOpened);
        EXPECT_EQ(NumbersOf(reopened.Tree()), appended);
        EXPECT_EQ(DescribeAll(reopened.Tree()), created.boxes);
    }

    // Pages inserted and removed at the front, in the middle and at the end,
    // written as an update of the same file.
    std::vector<int> expected = appended;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> updated = new ZAZ::CMemoryStream();
    updated->Write(reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<unsigned long>(bytes.size()));
    updated->Reset();
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(updated.Get(), CTextString(), true));
        CBTree& tree = *document.GetPageTree();
        for (const int position : {1, 201, 402, -1}) {
            CObjectPtr page = tree.CreatePage();
            Vary(CPage(page), position + 3);
            const int number = page->GetObjNumber();
            ASSERT_GT(tree.AddPage(page, position), 0) << position;
            expected.insert(position < 0 ? expected.end() : expected.begin() + position - 1, number);
        }
        for (const int position : {405, 150, 1}) {
            ASSERT_NE(tree.RemovePage(position), nullptr) << position;
            expected.erase(expected.begin() + position - 1);
        }
        EXPECT_EQ(NumbersOf(tree), expected);
        document.SetModified(true);
        ASSERT_TRUE(document.Flush());
        ASSERT_TRUE(document.Close());
    }
    bytes = Written(updated.Get());
    const CReadByTools changed(bytes);
    EXPECT_TRUE(changed.checked);
    EXPECT_EQ(changed.order, expected);
    OpenTree reopened(bytes);
    ASSERT_TRUE(reopened.m_bOpened);
    EXPECT_EQ(NumbersOf(reopened.Tree()), expected);
    EXPECT_EQ(DescribeAll(reopened.Tree()), changed.boxes);
}

// ----------------------------------------------------------- producer files
// Files of pdflatex, cairo, ghostscript, LibreOffice and qpdf (made by
// tests/data/pagetrees/make.sh) give the pages qpdf lists and inherit their
// attributes as qpdf's objects show; FILE.pages holds what qpdf read.

// An attribute in the form of the reference: numbers joined by commas, the
// rotation as stored, resources as their reference or "direct", "-" for none.
std::string AttributeForm(const CPage& page, const char* key) {
    const CObjectPtr value = page.GetAttribute(key);
    if (value == nullptr) return "-";
    if (std::strcmp(key, "Resources") == 0)
        return value->GetObjNumber() > 0 ? std::to_string(value->GetObjNumber()) + " " +
                                               std::to_string(value->GetGenNumber()) + " R"
                                         : "direct";
    if (!value->IsArray()) return std::to_string(value->GetIntegerValue());
    std::string numbers;
    for (int index = 0; index < value->GetSize(); ++index) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%g", index > 0 ? "," : "",
                      value->GetAt(index)->GetRealValue());
        numbers += number;
    }
    return numbers;
}

class ProducerPageTree : public ::testing::TestWithParam<const char*> {};

TEST_P(ProducerPageTree, GivesThePagesAndAttributesQpdfReads) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "pagetrees";
    std::ifstream in(folder / (std::string(GetParam()) + ".pdf"), std::ios::binary);
    OpenTree file(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(file.m_bOpened);
    std::ifstream reference(folder / (std::string(GetParam()) + ".pages"));
    std::string word;
    int count = 0;
    reference >> word >> count;
    ASSERT_EQ(file.Tree().GetPageCount(), count);
    std::string line;
    std::getline(reference, line);
    for (int position = 1; std::getline(reference, line); ++position) {
        const CPage page(file.Tree().GetPage(position));
        ASSERT_NE(page, nullptr) << position;
        std::string read = std::to_string(page->GetObjNumber()) + " " + std::to_string(page->GetGenNumber());
        for (const char* key : {"MediaBox", "CropBox", "Rotate", "Resources"})
            read += " " + AttributeForm(page, key);
        EXPECT_EQ(read, line) << GetParam() << " page " << position;
        EXPECT_EQ(file.Tree().GetPage(page), position) << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProducerPageTree,
                         ::testing::Values("latex", "cairo", "gs", "office", "qpdf"));

}  // namespace
}  // namespace PDF
