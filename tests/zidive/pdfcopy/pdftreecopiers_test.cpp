// The outline, thread and structure-tree copiers, through SaveAs and the
// copier's page and catalog copies: on the files of tests/data/pdfcopy
// (make.py) and on hostile files written here whose chains of 100,000
// objects would exhaust the stack of a copier that recursed along them.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "copier_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

using Testing::COpenedCopy;
using Testing::CopierData;
using Testing::ReadFileBytes;
using Testing::SaveAsBytes;

// The string is built from pointer and length rather than from a terminated pointer, so a title
// with a zero byte in it is compared whole.
std::string Title(const CObjectPtr& item) {
    const CString& bytes = item->GetEntry("Title")->GetStringValue();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.GetLength()));
}

// The children of an output item, checking their links on the way.
std::vector<CObjectPtr> Children(const CObjectPtr& item) {
    // Failures are recorded with EXPECT, since ASSERT needs a function returning void; the walk
    // therefore goes on and the caller still gets the children found so far.
    std::vector<CObjectPtr> children;
    CObjectPtr previous;
    // The first child must have no Prev, because previous is still null then; each later child
    // must name the one just visited.
    for (CObjectPtr child = item->GetEntry("First"); child != nullptr; child = child->GetEntry("Next")) {
        EXPECT_EQ(child->GetEntry("Parent"), item);
        EXPECT_EQ(child->GetEntry("Prev"), previous);
        children.push_back(child);
        previous = child;
        // A Next chain that loops would never end here. The walk gives up at 101 children, and the
        // checks of Last or of the child count then have a finite list to fail on.
        if (children.size() > 100) break;
    }
    // For an item without children previous is null, so this also demands that a childless item
    // has no Last.
    EXPECT_EQ(item->GetEntry("Last"), previous);
    return children;
}

TEST(TreeCopier, CountsAreRebuiltFromTheChildren) {
    // The file is saved and opened again, so the checks see what was written and parsed, not the
    // copier's objects in memory.
    COpenedCopy copy(SaveAsBytes(ReadFileBytes(CopierData("outline.pdf"))));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr outlines = copy.Catalog()->GetEntry("Outlines");
    const std::vector<CObjectPtr> tops = Children(outlines);
    // The size is asserted, not just expected, because the code below indexes tops 0 to 2.
    ASSERT_EQ(tops.size(), 3u);
    // A: three children, A2 open with two; B the same closed; C none.
    struct Case {
        const char* title;
        long long count;
        std::size_t children;
    };
    // A counts its three children and the two shown under the open A2, 3 + 2 = 5. B holds the same
    // items closed, so its count is the same number negated. LLONG_MIN stands for a missing Count,
    // which no real count here equals, so C must have no entry at all rather than a zero.
    const Case cases[] = {{"A", 5, 3}, {"B", -5, 3}, {"C", LLONG_MIN, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Title(tops[i]), cases[i].title);
        const CObjectPtr count = tops[i]->GetEntry("Count");
        EXPECT_EQ(count != nullptr ? count->Tell() : LLONG_MIN, cases[i].count) << cases[i].title;
        EXPECT_EQ(Children(tops[i]).size(), cases[i].children);
    }
    EXPECT_EQ(tops[2]->GetEntry("First"), nullptr);
    EXPECT_EQ(tops[2]->GetEntry("Last"), nullptr);
    // Index 1 is A2, the open child whose two items make up the difference between A's three
    // children and its count of 5.
    EXPECT_EQ(Children(Children(tops[0])[1]).size(), 2u);
    // The root counts what is visible: the three top items and the five shown under A. B's five
    // stay out because B is closed, so the total is 8 and not 13.
    EXPECT_EQ(outlines->GetEntry("Count")->Tell(), 3 + 5);  // A open, B closed, C
    EXPECT_EQ(tops[0]->GetEntry("Dest")->GetAt(0)->GetObjNumber(), copy.Page(1)->GetObjNumber());
}

TEST(TreeCopier, SiblingLoopEndsTheChainWithOneLogLine) {
    const std::string input = ReadFileBytes(CopierData("loop.pdf"));
    // The source is opened only to learn the object number that the log line must name. That
    // happens before the log capture starts, so that messages from this opening cannot be counted
    // as the copy's.
    COpenedCopy source(input);
    const int first = source.Catalog()->GetEntry("Outlines")->GetEntry("First")->GetObjNumber();
    Testing::CLogCapture log;
    COpenedCopy copy(SaveAsBytes(input));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr outlines = copy.Catalog()->GetEntry("Outlines");
    const std::vector<CObjectPtr> tops = Children(outlines);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(Title(tops[2]), "Three");
    // The third item ends the chain: its Next is dropped instead of leading back to an item
    // already copied, and the root's count agrees with the three items left.
    EXPECT_EQ(tops[2]->GetEntry("Next"), nullptr);
    EXPECT_EQ(outlines->GetEntry("Count")->Tell(), 3);
    // The first count pins the object named, the second the total: a further loop message about
    // some other object would raise the second above 1.
    EXPECT_EQ(log.Count("Loop detected in tree for obj " + std::to_string(first)), 1);
    EXPECT_EQ(log.Count("Loop detected"), 1);
}

// The output bead of the first element of the page's B.
CObjectPtr PageBead(COpenedCopy& copy, int page) {
    // Only element 0 is looked at, so the page must have a B array with at least one bead.
    return copy.Page(page)->GetEntry("B")->GetAt(0);
}

TEST(ListCopier, BeadRingsAreLinkedAndPagesOutsideTheRangeLeftOut) {
    const std::string input = ReadFileBytes(CopierData("threads.pdf"));
    {
        COpenedCopy copy(SaveAsBytes(input));
        ASSERT_TRUE(copy.opened);
        // T1's only bead names itself both ways.
        const CObjectPtr single = PageBead(copy, 2);
        EXPECT_EQ(single->GetEntry("N"), single);
        EXPECT_EQ(single->GetEntry("V"), single);
        // T2: page 1's bead and page 3's, which page 3 found copied.
        const CObjectPtr first = PageBead(copy, 1), last = PageBead(copy, 3);
        // In a ring of two beads the next and the previous bead are the same one, so N and V of
        // the first both name the last.
        EXPECT_EQ(first->GetEntry("N"), last);
        EXPECT_EQ(last->GetEntry("N"), first);
        EXPECT_EQ(first->GetEntry("V"), last);
        EXPECT_EQ(first->GetEntry("P")->GetObjNumber(), copy.Page(1)->GetObjNumber());
        EXPECT_EQ(last->GetEntry("P")->GetObjNumber(), copy.Page(3)->GetObjNumber());
        // The threads name their first beads; the beads their threads.
        const CObjectPtr threads = copy.Catalog()->GetEntry("Threads");
        ASSERT_EQ(threads->GetSize(), 2);
        // The output keeps T1 at index 0 and T2 at index 1; the thread's F and the bead's T must
        // name each other.
        EXPECT_EQ(threads->GetAt(1)->GetEntry("F"), first);
        EXPECT_EQ(first->GetEntry("T"), threads->GetAt(1));
        EXPECT_EQ(single->GetEntry("T"), threads->GetAt(0));
        EXPECT_EQ(threads->GetAt(0)->GetEntry("I")->GetEntry("Title")->GetStringValue(), CString("T1"));
    }
    // Pages 1 and 2: both beads of T2, only the first with its page.
    CDocument source(static_cast<ZAZ::IErrorContext*>(nullptr));
    // SaveAs copies a whole document, so a page range needs the copier driven by hand: open the
    // source, create an output on a memory stream, copy the pages, then the catalog.
    ASSERT_TRUE(source.Open(Testing::Memory(input), CTextString(), false));
    CDocument output(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    ASSERT_TRUE(output.Create(stream.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CDocumentCopier copier(&source, &output);
    ASSERT_TRUE(copier.CopyPages(1, 2));
    ASSERT_TRUE(copier.CopyCatalog());
    // The output is closed before its stream is read, so that the bytes opened below are those of
    // a finished file.
    output.Close();
    stream->Reset();
    COpenedCopy copy(Testing::ReadAll(stream.Get()));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr first = PageBead(copy, 1);
    // T2's second bead belongs to page 3, outside the range of 1 to 2. It is still reached through
    // N and the ring still closes over both beads, but its P is missing, as there is no copied
    // page to name.
    const CObjectPtr other = first->GetEntry("N");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->GetEntry("N"), first);
    EXPECT_NE(first->GetEntry("P"), nullptr);
    EXPECT_EQ(other->GetEntry("P"), nullptr);
    EXPECT_EQ(Testing::QpdfPages(copy.bytes).size(), 2u);
}

TEST(ListCopier, RhoShapedRingIsClosedAtTheBeadMetAgain) {
    Testing::CLogCapture log;
    COpenedCopy copy(SaveAsBytes(ReadFileBytes(CopierData("rho.pdf"))));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr beads = copy.Page(1)->GetEntry("B");
    ASSERT_EQ(beads->GetSize(), 3);
    // b1 -> b2 -> b3, closed from b3 back to b1.
    const CObjectPtr first = beads->GetAt(0);
    // Two steps along N from b1 must reach b3; a ring closed too early, say from b2, would give b1
    // here and fail the next check.
    const CObjectPtr third = first->GetEntry("N")->GetEntry("N");
    EXPECT_EQ(third->GetEntry("N"), first);
    EXPECT_EQ(first->GetEntry("V"), third);
    EXPECT_EQ(log.Count("Loop detected in bead ring"), 1);
}

TEST(StructTreeCopier, ElementsAreCopiedOnceInTreeOrderBeforeTheirParents) {
    COpenedCopy copy(SaveAsBytes(ReadFileBytes(CopierData("struct.pdf"))));
    ASSERT_TRUE(copy.opened);
    const CObjectPtr root = copy.Catalog()->GetEntry("StructTreeRoot");
    ASSERT_NE(root, nullptr);
    // Depth first along K: Document, P, Sect, P, P numbered in that order.
    std::vector<CObjectPtr> order;
    // The vector serves as a stack. Kids are pushed from last to first, so the first kid is popped
    // next and the order is depth first, left to right. Kids that are not references, such as
    // marked-content numbers, are no elements and are skipped.
    std::vector<CObjectPtr> pending{root->GetEntry("K")};
    while (!pending.empty()) {
        const CObjectPtr element = pending.back();
        pending.pop_back();
        order.push_back(element);
        const CObjectPtr kids = element->GetEntry("K");
        for (int index = kids->GetSize() - 1; index >= 0; --index)
            if (kids->GetAt(index)->IsReference()) pending.push_back(kids->GetAt(index));
    }
    ASSERT_EQ(order.size(), 5u);
    // Strictly rising numbers show that each element got its number ahead of its descendants and
    // of its later siblings.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GT(order[i]->GetObjNumber(), order[i - 1]->GetObjNumber());
    EXPECT_EQ(order[0]->GetEntry("P"), root);
    EXPECT_EQ(order[1]->GetEntry("P"), order[0]);
    EXPECT_EQ(order[3]->GetEntry("P"), order[2]);
    EXPECT_EQ(order[3]->GetEntry("Pg")->GetObjNumber(), copy.Page(2)->GetObjNumber());
    // The parent tree names the same elements, not second copies.
    const CObjectPtr nums = root->GetEntry("ParentTree")->GetEntry("Nums");
    // Nums alternates keys and values, so the odd indexes 1 and 3 are the values of the first two
    // keys, each an array of elements.
    EXPECT_EQ(nums->GetAt(1)->GetAt(0), order[1]);
    EXPECT_EQ(nums->GetAt(3)->GetAt(1), order[4]);
    // The walk above sees only elements reachable through K. Counting over the whole table also
    // finds a stray second copy that nothing in the tree names. GetSize is one more than the
    // highest number, and object 0 is never a real object.
    int elements = 0;
    CXRefTable& table = copy.document.GetFile()->GetXRefTable();
    for (int number = 1; number < table.GetSize(); ++number)
        elements += NameIs(copy.document.GetFile()->GetObject(number, 0)->GetEntry("Type"), "StructElem");
    EXPECT_EQ(elements, 5);
}

// ------------------------------------------------------------------- hostile

constexpr int kChain = 100'000;

// One page whose catalog and page take the extra entries, followed by the
// objects numbered from 10 on that make gives.
std::string Hostile(const std::string& catalog, const std::string& page,
                    const std::function<void(Testing::CPdfBuilder&)>& make, int size) {
    // The extra entries are spliced in directly behind the fixed ones, so callers begin them with
    // a space. The size must be one more than the highest number that make uses: objects 10 to
    // 100,010 need 100,011, which is 11 + kChain.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R" + catalog + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]" + page + ">>");
    make(builder);
    builder.XRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
    return builder.Text();
}

std::string Ref(int number) {
    return std::to_string(number) + " 0 R";
}

std::string NestedOutline() {
    // Each item is the only child of the one before it, from 11 down to 100,010, which has no
    // First. Every Count claims 1, so the right totals can only come from adding up the copied
    // items.
    return Hostile(
        " /Outlines 10 0 R", "",
        [](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /Outlines /First 11 0 R /Last 11 0 R /Count 1>>");
            for (int i = 11; i < 11 + kChain; ++i) {
                const std::string child =
                    i + 1 < 11 + kChain ? " /First " + Ref(i + 1) + " /Last " + Ref(i + 1) : "";
                b.Object(i, "<</Title (i) /Parent " + Ref(i - 1) + child + " /Count 1>>");
            }
        },
        11 + kChain);
}

std::string ActionChain() {
    // The annotation is object 10 and the actions follow from 11; the last one has no Next, which
    // ends the chain.
    return Hostile(
        "", " /Annots [10 0 R]",
        [](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /Annot /Subtype /Link /Rect [0 0 5 5] /A 11 0 R>>");
            for (int i = 11; i < 11 + kChain; ++i)
                b.Object(i, "<</S /URI /URI (u)" +
                                (i + 1 < 11 + kChain ? " /Next " + Ref(i + 1) : std::string()) + ">>");
        },
        11 + kChain);
}

std::string KidsChain() {
    // P of an element is the number before it, so the first element, 11, names the root, 10. The
    // last one's K is the integer 0, a marked-content number on page 3, where the descent stops.
    return Hostile(
        " /StructTreeRoot 10 0 R", "",
        [](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /StructTreeRoot /K 11 0 R>>");
            for (int i = 11; i < 11 + kChain; ++i)
                b.Object(i, "<</Type /StructElem /S /Div /P " + Ref(i - 1) + " /Pg 3 0 R /K " +
                                (i + 1 < 11 + kChain ? Ref(i + 1) : std::string("0")) + ">>");
        },
        11 + kChain);
}

std::string BeadRing() {
    // The page's B names only bead 11, so the others are found through the ring. N of the last
    // bead, 100,010, wraps to 11, and V of bead 11 wraps back to 100,010.
    return Hostile(
        " /Threads [10 0 R]", " /B [11 0 R]",
        [](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /Thread /F 11 0 R>>");
            for (int i = 11; i < 11 + kChain; ++i)
                b.Object(i, "<</Type /Bead /T 10 0 R /P 3 0 R /R [0 0 1 1] /N " +
                                Ref(i + 1 < 11 + kChain ? i + 1 : 11) + " /V " +
                                Ref(i > 11 ? i - 1 : 10 + kChain) + ">>");
        },
        11 + kChain);
}

std::string HugeCounts() {
    // 2147483647 is the largest signed 32-bit value, so adding any two of these claims would
    // overflow an int. The file really holds four items: 11 and 12 at the top, each with one
    // child.
    return Hostile(
        " /Outlines 10 0 R", "",
        [](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /Outlines /First 11 0 R /Last 12 0 R /Count 2147483647>>");
            b.Object(11,
                     "<</Title (a) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Last 13 0 R "
                     "/Count 2147483647>>");
            b.Object(12,
                     "<</Title (b) /Parent 10 0 R /Prev 11 0 R /First 14 0 R /Last 14 0 R "
                     "/Count 2147483647>>");
            b.Object(13, "<</Title (c) /Parent 11 0 R /Count 2147483647>>");
            b.Object(14, "<</Title (d) /Parent 12 0 R /Count 2147483647>>");
        },
        15);
}

// Each copy ends (a copier that recursed along the chain would exhaust the
// stack) and holds the whole chain: the counts summed from its far end, the
// ring closed from its last bead.
TEST(HostileCopies, ChainsOfAHundredThousandObjectsKeepTheStackFlat) {
    struct Case {
        const char* name;
        std::string (*make)();
        std::function<void(COpenedCopy&)> check;
    };
    const Case cases[] = {
        {"outline items nested through First", NestedOutline,
         [](COpenedCopy& copy) {
             const CObjectPtr outlines = copy.Catalog()->GetEntry("Outlines");
             // All items are open, so the root counts all 100,000, and the first item the 99,999
             // below it.
             EXPECT_EQ(outlines->GetEntry("Count")->Tell(), kChain);
             EXPECT_EQ(outlines->GetEntry("First")->GetEntry("Count")->Tell(), kChain - 1);
         }},
        {"Next chain of actions", ActionChain,
         [](COpenedCopy& copy) {
             const CObjectPtr action = copy.Page(1)->GetEntry("Annots")->GetAt(0)->GetEntry("A");
             EXPECT_NE(action->GetEntry("Next")->GetEntry("Next"), nullptr);
             // A size of at least kChain shows that the chain was written out, without stepping
             // along all of it here.
             EXPECT_GE(copy.document.GetFile()->GetXRefTable().GetSize(), kChain);
         }},
        {"structure elements nested through K", KidsChain,
         [](COpenedCopy& copy) {
             const CObjectPtr root = copy.Catalog()->GetEntry("StructTreeRoot");
             EXPECT_EQ(root->GetEntry("K")->GetEntry("P"), root);
             EXPECT_GE(copy.document.GetFile()->GetXRefTable().GetSize(), kChain);
         }},
        {"beads of one ring", BeadRing,
         [](COpenedCopy& copy) {
             const CObjectPtr first = copy.Page(1)->GetEntry("B")->GetAt(0);
             const CObjectPtr last = first->GetEntry("V");
             EXPECT_EQ(last->GetEntry("N"), first);
             // Without this a ring shrunk to a single bead naming itself would pass the check
             // above.
             EXPECT_NE(last, first);
         }},
        {"siblings that claim 2147483647 items", HugeCounts,
         [](COpenedCopy& copy) {
             // The two top items and their one child each make 2 + 1 + 1 = 4, whatever the source
             // claimed.
             EXPECT_EQ(copy.Catalog()->GetEntry("Outlines")->GetEntry("Count")->Tell(), 4);
             EXPECT_EQ(Testing::QpdfPages(copy.bytes).size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CLogCapture log;
        // The input is made inside the loop, so only one of the large files exists at a time.
        COpenedCopy copy(SaveAsBytes(c.make()));
        ASSERT_TRUE(copy.opened);
        EXPECT_EQ(copy.document.GetPageCount(), 1);
        // Long chains are not loops, and a ring that closes at its first bead is a proper one;
        // neither may be reported.
        EXPECT_EQ(log.Count("Loop detected"), 0);
        c.check(copy);
    }
}

// An outline item whose /SE is the deepest of a structure tree of levels
// elements nested through K, and whose /A starts a chain of levels actions.
std::string DeepUnderAnOutlineItem(int levels) {
    // With levels = 3 the elements are 13 to 15, SE names 15, the actions are 16 to 18 and the
    // size is 13 + 2 * 3 = 19.
    const int firstAction = 13 + levels;
    return Hostile(
        " /StructTreeRoot 10 0 R /Outlines 11 0 R", "",
        [&](Testing::CPdfBuilder& b) {
            b.Object(10, "<</Type /StructTreeRoot /K 13 0 R>>");
            b.Object(11, "<</Type /Outlines /First 12 0 R /Last 12 0 R /Count 1>>");
            b.Object(12, "<</Title (deep) /Parent 11 0 R /SE " + Ref(12 + levels) + " /A " +
                             Ref(firstAction) + ">>");
            for (int i = 13; i < 13 + levels; ++i)
                b.Object(i, "<</Type /StructElem /S /Div /P " + Ref(i == 13 ? 10 : i - 1) + " /Pg 3 0 R" +
                                (i + 1 < 13 + levels ? " /K " + Ref(i + 1) : std::string()) + ">>");
            for (int i = firstAction; i < firstAction + levels; ++i)
                b.Object(i, "<</S /URI /URI (u)" +
                                (i + 1 < firstAction + levels ? " /Next " + Ref(i + 1) : std::string()) +
                                ">>");
        },
        13 + 2 * levels);
}

// The steps from value along key until it is missing, at most limit.
int Steps(CObjectPtr value, const char* key, int limit) {
    // Only steps that reach a value are counted, and value itself must not be null. A result equal
    // to limit can mean that the chain goes on, so callers pass a limit above the length they
    // expect.
    int steps = 0;
    while (steps < limit && (value = value->GetEntry(key)) != nullptr) ++steps;
    return steps;
}

template <class TCopier>
class QueuedCopier : public ::testing::Test {};
using TQueuedCopiers = ::testing::Types<CDocumentCopierT<CObjectCopierNonRec>, CContextDocumentCopierNonRec>;
TYPED_TEST_SUITE(QueuedCopier, TQueuedCopiers);

// What an outline item names is copied on the queue: the structure tree
// above its element and the chain of its actions, 10,000 deep each, on a
// stack of 256 KB, which the structure and outline copiers' nesting of 128
// objects overflows in the sanitizer build.
TYPED_TEST(QueuedCopier, DeepTreesUnderAnOutlineItemCopyOnASmallStack) {
    constexpr int kLevels = 10'000;
    const std::string input = DeepUnderAnOutlineItem(kLevels);
    std::string bytes;
    // Only the copy runs on the small stack; building the input and checking the result use the
    // normal one. The bytes come back through the captured reference.
    ASSERT_TRUE(Testing::RunOnStack(256 * 1024, [&] { bytes = SaveAsBytes<TypeParam>(input); }));
    COpenedCopy copy(bytes);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(Testing::QpdfPages(copy.bytes).size(), 1u);
    const CObjectPtr item = copy.Catalog()->GetEntry("Outlines")->GetEntry("First");
    const CObjectPtr root = copy.Catalog()->GetEntry("StructTreeRoot");
    EXPECT_EQ(Title(item), "deep");
    // The element is the one the copied tree holds at its foot.
    EXPECT_EQ(Steps(item->GetEntry("SE"), "P", kLevels + 1), kLevels);
    EXPECT_EQ(Steps(root, "K", kLevels + 1), kLevels);
    CObjectPtr foot = root;
    for (int level = 0; level < kLevels; ++level) foot = foot->GetEntry("K");
    EXPECT_EQ(foot->GetObjNumber(), item->GetEntry("SE")->GetObjNumber());
    // The item's A is already the first action, so 10,000 actions are 9,999 steps apart from end
    // to end.
    EXPECT_EQ(Steps(item->GetEntry("A"), "Next", kLevels), kLevels - 1);
}

}  // namespace
}  // namespace PDF
