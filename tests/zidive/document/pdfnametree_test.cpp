/*
 * Checks lookups in PDF name and number trees and the writing of name trees. Small trees are
 * parsed from PDF text and asked through the walking readers, CNameTree and CNumberTree, and
 * through the indexes, whose Build returns false for a tree they do not stand for. Trees with
 * cycles, shared nodes or long chains then show that the walks end. The last part fills a
 * COutputNameTree, stores it to a file in memory, reopens that file and compares its shape and
 * keys with what was put in.
 */
#include "zidive/document/pdfnametree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnumbertreeindex.h"

namespace PDF {
namespace {

using Testing::CFakeFile;
using Testing::ParseText;

// The integer a lookup found; -1 for nothing.
long long Found(const CObjectPtr& value) {
    return value != nullptr ? value->Tell() : -1;
}

std::string Bytes(const CObjectPtr& value) {
    return value != nullptr ? std::string(value->GetStringValue().ToStringView()) : "<none>";
}

// Copies by length, so a key with a zero byte inside, such as "a\0b", arrives whole.
CString Key(const std::string& bytes) {
    CString key;
    key.Copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return key;
}

struct LookupCase {
    const char* tree;
    const char* key;
    long long expected;
};

// Both groups of cases below, Trees and FirstPairs, run through each TEST_P of this suite, so a
// case added for the walk is also put to the index.
class NameTreeLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(NameTreeLookup, FindsWhatTheTreeHolds) {
    CFakeFile file;
    const CObjectPtr root = ParseText(GetParam().tree, &file);
    EXPECT_EQ(Found(CNameTree(root).Lookup(GetParam().key)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, NameTreeLookup,
    ::testing::Values(LookupCase{"<</Names [(a) 1 (b) 2]>>", "b", 2},
                      LookupCase{"<</Names [(a) 1 (b) 2]>>", "c", -1},
                      // Leaves are scanned whatever their order.
                      LookupCase{"<</Names [(b) 1 (a) 2]>>", "a", 2},
                      // Keys compare as bytes: the UTF-16 "a" is another key.
                      LookupCase{"<</Names [<FEFF0061> 1 (a) 2]>>", "a", 2},
                      // Limits prune, even when they lie about the node.
                      LookupCase{"<</Kids [<</Limits [(c) (f)] /Names [(b) 1]>> <</Names [(b) 2]>>]>>", "b",
                                 2},
                      LookupCase{"<</Kids [<</Limits [(a) (c)] /Names [(b) 1]>>]>>", "b", 1},
                      LookupCase{"<</Kids [<</Limits [(c) (f)] /Names [(g) 1]>>]>>", "g", -1},
                      // Limits other than a pair are not looked at.
                      LookupCase{"<</Limits [(x)] /Names [(b) 1]>>", "b", 1},
                      // Names wins over Kids; a Names that is no array does not.
                      LookupCase{"<</Names [(a) 1] /Kids [<</Names [(b) 2]>>]>>", "b", -1},
                      LookupCase{"<</Names 5 /Kids [<</Names [(b) 2]>>]>>", "b", 2},
                      // Malformed parts answer nothing.
                      LookupCase{"<</Names [(a) 1 (b)]>>", "b", -1}, LookupCase{"[(a) 1]", "a", -1},
                      LookupCase{"<</Kids [5 [(a) 1] <</Names [(a) 3]>>]>>", "a", 3}));

// The index answers every case as the walk does, unless it stands aside for
// a tree a map cannot stand for.
TEST_P(NameTreeLookup, IndexAnswersAsTheWalkWhenItStandsForTheTree) {
    CFakeFile file;
    const CObjectPtr root = ParseText(GetParam().tree, &file);
    CNameTreeIndex index;
    // A refused tree goes unchecked here; StandsAsideForTreesAWalkReadsOtherwise pins which ones
    // must be accepted.
    if (index.Build(root))
        EXPECT_EQ(Found(index.Lookup(GetParam().key)), GetParam().expected) << GetParam().tree;
}

// The first pair in tree order wins: "a" occurs three times in the first tree and gives 1. Limits
// include their ends, so "c" passes (a) to (c).
INSTANTIATE_TEST_SUITE_P(
    FirstPairs, NameTreeLookup,
    ::testing::Values(LookupCase{"<</Kids [<</Names [(a) 1 (a) 2]>> <</Names [(a) 3]>>]>>", "a", 1},
                      // A pair without value sends the walk on to the next leaf.
                      LookupCase{"<</Kids [<</Names [(b) 1 (a)]>> <</Names [(a) 3]>>]>>", "a", 3},
                      LookupCase{"<</Kids [<</Limits [(a) (c)] /Kids [<</Names [(c) 4]>>]>>]>>", "c", 4}));

// The walk skips a node whose Limits leave the key out, but a map of all pairs would find it: in
// the third tree "b" lies below (c), so the walk finds nothing where a map would answer 1. Build
// must return false for such trees. A leaf without Limits, like the one with (z), is no obstacle.
TEST(NameTreeIndex, StandsAsideForTreesAWalkReadsOtherwise) {
    const struct {
        const char* tree;
        bool stands;
    } cases[] = {
        {"<</Names [(a) 1 (b) 2]>>", true},
        {"<</Kids [<</Limits [(a) (c)] /Names [(b) 1]>> <</Names [(z) 2]>>]>>", true},
        // A key its leaf's Limits, or those of a node above, leave out.
        {"<</Kids [<</Limits [(c) (f)] /Names [(b) 1]>>]>>", false},
        {"<</Kids [<</Limits [(a) (b)] /Kids [<</Names [(c) 1]>>]>>]>>", false},
    };
    for (const auto& c : cases) {
        CFakeFile file;
        CNameTreeIndex index;
        EXPECT_EQ(index.Build(ParseText(c.tree, &file)), c.stands) << c.tree;
    }
}

struct NumberCase {
    const char* tree;
    int key;
    long long expected;
    int foundKey;  // -7 where nothing is found: left alone
};

class NumberTreeLookup : public ::testing::TestWithParam<NumberCase> {};

// An entry answers for its own key and those up to the next entry: with Nums [0 1 10 2], key 5
// gives value 1 and foundKey 0. A key below the first entry finds nothing.
TEST_P(NumberTreeLookup, FindsTheEntryWhoseRangeHoldsTheKey) {
    CFakeFile file;
    const CObjectPtr root = ParseText(GetParam().tree, &file);
    // No tree here has the key -7, so seeing it unchanged proves that a failed Lookup did not
    // write to foundKey.
    int foundKey = -7;
    EXPECT_EQ(Found(CNumberTree(root).Lookup(GetParam().key, foundKey)), GetParam().expected);
    EXPECT_EQ(foundKey, GetParam().foundKey);
}

// The Limits reach past the last key of each leaf: 7 falls in 0 to 9 and gets the entry 5, value
// 2. Key 25 lies past both leaves, so the walk finds nothing, whereas the index answers 3.
constexpr const char* kTwoLeaves =
    "<</Kids [<</Limits [0 9] /Nums [0 1 5 2]>> <</Limits [10 20] /Nums [10 3]>>]>>";

INSTANTIATE_TEST_SUITE_P(Trees, NumberTreeLookup,
                         ::testing::Values(NumberCase{"<</Nums [0 1 10 2]>>", 5, 1, 0},
                                           NumberCase{"<</Nums [0 1 10 2]>>", 10, 2, 10},
                                           NumberCase{"<</Nums [0 1 10 2]>>", 99, 2, 10},
                                           NumberCase{"<</Nums [0 1 10 2]>>", -1, -1, -7},
                                           NumberCase{"<</Nums [0 1 10 2]>>", INT_MAX, 2, 10},
                                           NumberCase{kTwoLeaves, 7, 2, 5}, NumberCase{kTwoLeaves, 15, 3, 10},
                                           NumberCase{kTwoLeaves, 25, -1, -7},
                                           // An entry without value finds nothing and sets no key.
                                           NumberCase{"<</Nums [0 1 10]>>", 12, -1, -7},
                                           NumberCase{"<</Nums 3 /Kids [<</Nums [0 4]>>]>>", 1, 4, 0}));

// The index answers the entry with the greatest key at or below the key,
// across leaves; for trees with Limits that rise as ISO 32000 asks, that is
// the walk's answer except for a key between two leaves, which the walk's
// pruning misses.
TEST(NumberTreeIndex, FindsTheGreatestKeyAtOrBelow) {
    // Key 7 lies between the Limits 0 to 5 and 10 to 20: the index gives the entry 5, value 2,
    // while the walk at the end of the test gives nothing.
    constexpr const char* kGap =
        "<</Kids [<</Limits [0 5] /Nums [0 1 5 2]>> <</Limits [10 20] /Nums [10 3]>>]>>";
    // For [0 1 10] and key 12 the nearest entry is 10, which has no value, and the index does not
    // fall back to key 0. In the last tree key 11 lies before 12, so the entry 3 of the nested
    // leaf answers.
    const NumberCase cases[] = {
        {"<</Nums [0 1 10 2]>>", 5, 1, 0},
        {"<</Nums [0 1 10 2]>>", INT_MAX, 2, 10},
        {"<</Nums [0 1 10 2]>>", -1, -1, -7},
        {kTwoLeaves, 7, 2, 5},
        {kTwoLeaves, 25, 3, 10},
        {kGap, 7, 2, 5},
        {kGap, 10, 3, 10},
        {"<</Nums [0 1 10]>>", 12, -1, -7},
        {"<</Kids [<</Limits [0 9] /Kids [<</Nums [0 1 3 2]>>]>> <</Nums [12 5]>>]>>", 11, 2, 3},
    };
    for (const NumberCase& c : cases) {
        CFakeFile file;
        CNumberTreeIndex index;
        ASSERT_TRUE(index.Build(ParseText(c.tree, &file))) << c.tree;
        int foundKey = -7;
        EXPECT_EQ(Found(index.Lookup(c.key, foundKey)), c.expected) << c.tree << " " << c.key;
        EXPECT_EQ(foundKey, c.foundKey) << c.tree << " " << c.key;
    }
    CFakeFile file;
    int foundKey = -7;
    EXPECT_EQ(Found(CNumberTree(ParseText(kGap, &file)).Lookup(7, foundKey)), -1);
}

// Keys must rise strictly, within a leaf and from one leaf to the next: 3 after 3 is refused, and
// so is a leaf with 2 after one with 5. Limits bind as they do for names, so 6 below a node
// limited to 0 to 4 is refused too.
TEST(NumberTreeIndex, StandsAsideForTreesWhoseKeysDoNotRise) {
    const struct {
        const char* tree;
        bool stands;
    } cases[] = {
        {"<</Nums [0 1 10 2]>>", true},
        {"<</Nums [10 1 0 2]>>", false},
        {"<</Nums [3 1 3 2]>>", false},
        {"<</Kids [<</Nums [5 1]>> <</Nums [2 2]>>]>>", false},
        // A key its leaf's Limits, or those of a node above, leave out.
        {"<</Kids [<</Limits [0 4] /Nums [5 1]>>]>>", false},
        {"<</Kids [<</Limits [0 4] /Kids [<</Nums [3 1 6 2]>>]>>]>>", false},
    };
    for (const auto& c : cases) {
        CFakeFile file;
        CNumberTreeIndex index;
        EXPECT_EQ(index.Build(ParseText(c.tree, &file)), c.stands) << c.tree;
    }
}

// Trees whose Kids lead back up, share subtrees or go very deep, in a file.
class HostileTrees : public ::testing::Test {
protected:
    HostileTrees() {
        Add(1, "<</Kids [1 0 R 3 0 R 2 0 R]>>");  // itself, a cycle, the leaf
        Add(2, "<</Names [(k) 7] /Nums [3 8]>>");
        Add(3, "<</Kids [4 0 R]>>");
        Add(4, "<</Kids [3 0 R]>>");
        // Each node names the next twice: 2^30 paths to the last one.
        for (int n = 10; n < 40; ++n) Add(n, Kids(n + 1, n + 1));
        // The tests ask for "y" and 50, which this leaf cannot answer, so no early hit cuts the
        // walk through the doubled nodes short.
        Add(40, "<</Names [(z) 1] /Nums [100 1]>>");
        // A chain of 1000 nodes before the leaf 2, and one of 5.
        for (int n = 100; n < 1100; ++n) Add(n, Kids(n + 1));
        Add(1100, Kids(2));
        for (int n = 2000; n < 2005; ++n) Add(n, Kids(n + 1));
        Add(2005, Kids(2));
    }

    void Add(int number, std::string text) {
        // The text is parsed when the lambda runs, not here, so it is captured by value: the
        // parameter ends with this call.
        m_file.Add(number, number, [this, text] { return ParseText(text, &m_file); });
    }
    static std::string Kids(int first, int second = 0) {
        std::string kids = std::to_string(first) + " 0 R";
        if (second != 0) kids += " " + std::to_string(second) + " 0 R";
        return "<</Kids [" + kids + "]>>";
    }

    CFakeFile m_file;
};

// Node 1 names itself and the cycle of 3 and 4 before leaf 2, whose "k" gives 7; from node 3 no
// leaf can be reached. On the long chain from 100 the walk gives up before the leaf, while the
// short one from 2000 gets there.
TEST_F(HostileTrees, WalksEndAndFindWhatIsReachable) {
    int foundKey = 0;
    EXPECT_EQ(Found(CNameTree(m_file.GetObject(1, 0)).Lookup("k")), 7);
    EXPECT_EQ(Found(CNumberTree(m_file.GetObject(1, 0)).Lookup(5, foundKey)), 8);
    EXPECT_EQ(Found(CNameTree(m_file.GetObject(3, 0)).Lookup("k")), -1);
    EXPECT_EQ(Found(CNameTree(m_file.GetObject(10, 0)).Lookup("y")), -1);
    EXPECT_EQ(Found(CNumberTree(m_file.GetObject(10, 0)).Lookup(50, foundKey)), -1);
    EXPECT_EQ(Found(CNameTree(m_file.GetObject(100, 0)).Lookup("k")), -1);
    EXPECT_EQ(Found(CNameTree(m_file.GetObject(2000, 0)).Lookup("k")), 7);

    // A node reached twice makes the index stand aside, at once: the
    // 2^30 paths are not walked.
    CNameTreeIndex index;
    EXPECT_FALSE(index.Build(m_file.GetObject(1, 0)));
    EXPECT_FALSE(index.Build(m_file.GetObject(10, 0)));
    // Depth is no reason to stand aside: the index is built and finds nothing, just as the walk
    // did.
    EXPECT_TRUE(index.Build(m_file.GetObject(100, 0)));
    EXPECT_EQ(Found(index.Lookup("k")), -1);
    EXPECT_TRUE(index.Build(m_file.GetObject(2000, 0)));
    EXPECT_EQ(Found(index.Lookup("k")), 7);
    CNumberTreeIndex numbers;
    EXPECT_FALSE(numbers.Build(m_file.GetObject(1, 0)));
    EXPECT_FALSE(numbers.Build(m_file.GetObject(10, 0)));
    EXPECT_TRUE(numbers.Build(m_file.GetObject(2000, 0)));
    EXPECT_EQ(Found(numbers.Lookup(5, foundKey)), 8);

    // Load adds to the entries already held: "k" from node 1, then "z" from node 10, which makes
    // two. The leaf below 100 holds only "k" again, so the count would stay at two either way.
    ZAZ::CObjectPtr<COutputNameTree> loaded = new COutputNameTree();
    loaded->Load(m_file.GetObject(1, 0));
    EXPECT_EQ(loaded->GetCount(), 1);
    loaded->Load(m_file.GetObject(10, 0));
    EXPECT_EQ(loaded->GetCount(), 2);
    loaded->Load(m_file.GetObject(100, 0));
    EXPECT_EQ(loaded->GetCount(), 2);
}

// The local pointer holds one reference and each entry one more. When "two" replaces "one" under
// "a", it goes from 2 to 3 and "one" drops back to 1. Replacing, removing, clearing and destroying
// the tree must each give the reference back, or values would leak.
TEST(OutputNameTree, EntriesHoldOneReferenceEach) {
    CObjectPtr one = new CIntegerObject(1);
    CObjectPtr two = new CIntegerObject(2);
    ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
    EXPECT_FALSE(tree->IsModified());
    EXPECT_TRUE(tree->AddEntry("a", one));
    EXPECT_TRUE(tree->IsModified());
    EXPECT_TRUE(tree->AddEntry("", two));
    EXPECT_EQ(one->OnGetRefCount(), 2);
    EXPECT_TRUE(tree->AddEntry("a", two));
    EXPECT_EQ(one->OnGetRefCount(), 1);
    EXPECT_EQ(two->OnGetRefCount(), 3);
    EXPECT_EQ((*tree)["a"], two.Get());
    EXPECT_EQ((*tree)[""], two.Get());
    EXPECT_EQ((*tree)["b"], nullptr);

    // The flag is still set from the additions and would hide whether removal sets it. RemoveEntry
    // returns true even for a key that is not there.
    tree->SetModified(false);
    EXPECT_TRUE(tree->RemoveEntry("a"));
    EXPECT_TRUE(tree->RemoveEntry("missing"));
    EXPECT_TRUE(tree->IsModified());
    EXPECT_EQ(two->OnGetRefCount(), 2);
    tree->Clear();
    EXPECT_EQ(tree->GetCount(), 0);
    EXPECT_EQ(two->OnGetRefCount(), 1);
    tree->AddEntry("c", two);
    tree = nullptr;
    EXPECT_EQ(two->OnGetRefCount(), 1);
}

// AddEntry2 writes the name it used back into key. "report" and "report (0)" are taken, so the
// value goes under "report (1)"; "fresh" is free and stays as it is.
TEST(OutputNameTree, AddEntry2FindsTheFirstFreeSuffix) {
    ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
    CObjectPtr value = new CIntegerObject(1);
    tree->AddEntry("report", value);
    tree->AddEntry("report (0)", value);
    CTextString key("report");
    EXPECT_TRUE(tree->AddEntry2(key, value));
    EXPECT_EQ(key.ToStringView(), "report (1)");
    EXPECT_EQ((*tree)[CString("report (1)")], value.Get());

    CTextString fresh("fresh");
    EXPECT_TRUE(tree->AddEntry2(fresh, value));
    EXPECT_EQ(fresh.ToStringView(), "fresh");

    // Every suffix up to 32768 taken: refused, the key left as it was.
    for (int counter = 2; counter <= 32768; ++counter)
        tree->AddEntry(CString(("report (" + std::to_string(counter) + ")").c_str()), value);
    CTextString full("report");
    EXPECT_FALSE(tree->AddEntry2(full, value));
    EXPECT_EQ(full.ToStringView(), "report");
}

// Load takes pairs whatever the Limits say: (a) and (b) lie outside (x) to (y). For a repeated key
// the later pair stays, so "b" gives 3, where the walk would take the first. "c" has no value but
// counts as an entry, and the key 1, being no string, is filed under the empty key, which makes
// four.
TEST(OutputNameTree, LoadTakesEveryPairAndCountsAsUnmodified) {
    CFakeFile file;
    const CObjectPtr root = ParseText(
        "<</Kids [<</Limits [(x) (y)] /Names [(a) 1 (b) 2]>> <</Names [(b) 3 (c)]>> <</Names [1 4]>>]>>",
        &file);
    ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
    EXPECT_TRUE(tree->Load(root));
    EXPECT_FALSE(tree->IsModified());
    EXPECT_EQ(tree->GetObject(), root.Get());
    EXPECT_EQ(tree->GetCount(), 4);
    EXPECT_EQ(Found((*tree)["a"]), 1);
    EXPECT_EQ(Found((*tree)["b"]), 3);
    EXPECT_EQ((*tree)["c"], nullptr);
    EXPECT_EQ(Found((*tree)[""]), 4);
}

// After a shared start the shorter key comes first. The last pair shows that bytes compare
// unsigned: 0xC3 as a signed char would be -61 and sort before "z".
TEST(OutputNameTree, EntriesOrderByBytesThenLength) {
    const auto order = [](const char* a, const char* b) {
        const COutputNameTree::TEntry first{reinterpret_cast<const unsigned char*>(a), std::strlen(a),
                                            nullptr};
        const COutputNameTree::TEntry second{reinterpret_cast<const unsigned char*>(b), std::strlen(b),
                                             nullptr};
        return COutputNameTree::CompareEntries(&first, &second);
    };
    EXPECT_LT(order("a", "ab"), 0);
    EXPECT_GT(order("ab", "a"), 0);
    EXPECT_LT(order("", "a"), 0);
    EXPECT_EQ(order("ab", "ab"), 0);
    EXPECT_LT(order("z", "\xC3"), 0);
}

// A new file written to memory, whose catalog names a Dests tree.
class CNewFile {
public:
    CNewFile() { EXPECT_TRUE(m_file.Create(m_output.Get(), CString(), false)); }

    // The whole file, with root as the catalog's Dests tree.
    std::string Finish(PDF::CObject* root) {
        // To be called once, after the tree is stored, since it closes m_file. The catalog must be
        // stored before Close, and the stream reset before it is read whole.
        CObjectPtr catalog = m_file.CreateObject(0, 0, kNoObjectStream);
        catalog->SetValueObject(Testing::Dict(
            {{"Type", new CNameObject("Catalog")}, {"Names", Testing::Dict({{"Dests", root}})}}));
        m_file.SetRoot(catalog);
        EXPECT_TRUE(catalog->Store(true));
        EXPECT_TRUE(m_file.Close());
        m_output->Reset();
        return Testing::ReadAll(m_output.Get());
    }

    // Declared before m_file and so destroyed after it, because the file writes to this stream.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_output = new ZAZ::CMemoryStream();
    CFile m_file{nullptr};
};

// The levels of the tree at node (1 for a leaf), checking that each node holds
// at most 64 pairs or kids in key order, that all leaves lie at one depth, and
// that Limits, which only the root lacks, name the first and last key below.
int Levels(const CObjectPtr& node, bool isRoot, std::string& first, std::string& last) {
    int levels = 1;
    if (const CObjectPtr names = node->GetEntry("Names"); names != nullptr) {
        // Names alternates key and value, so 64 pairs are 128 elements and keys lie two apart.
        // std::string compares bytes as unsigned, which matches the order of the tree's entries.
        EXPECT_LE(names->GetSize(), 2 * 64);
        for (int i = 0; i + 2 < names->GetSize(); i += 2)
            EXPECT_LT(Bytes(names->GetAt(i)), Bytes(names->GetAt(i + 2)));
        first = Bytes(names->GetAt(0));
        last = Bytes(names->GetAt(names->GetSize() - 2));
    } else {
        const CObjectPtr kids = node->GetEntry("Kids");
        // A non-fatal failure and a return of 0, because GoogleTest's ASSERT macros cannot be used
        // in a function that returns a value.
        if (kids == nullptr || kids->GetSize() == 0 || kids->GetSize() > 64) {
            ADD_FAILURE() << "a node with neither Names nor 1 to 64 Kids";
            return 0;
        }
        std::string kidFirst, kidLast;
        for (int i = 0; i < kids->GetSize(); ++i) {
            const int kidLevels = Levels(kids->GetAt(i), false, kidFirst, kidLast);
            if (i == 0) {
                levels = kidLevels + 1;
                first = kidFirst;
            } else {
                EXPECT_EQ(kidLevels + 1, levels);
                // last still holds the last key of the kid before; with the check inside each
                // leaf, this proves that keys rise across the whole tree.
                EXPECT_LT(last, kidFirst);
            }
            last = kidLast;
        }
    }
    const CObjectPtr limits = node->GetEntry("Limits");
    if (isRoot) {
        EXPECT_EQ(limits, nullptr);
    } else {
        EXPECT_EQ(Bytes(limits != nullptr ? limits->GetAt(0) : nullptr), first);
        EXPECT_EQ(Bytes(limits != nullptr ? limits->GetAt(1) : nullptr), last);
    }
    return levels;
}

struct WrittenShape {
    int entries;
    int levels;
    int nodes;
};

class OutputNameTreeStore : public ::testing::TestWithParam<WrittenShape> {};

// The number keys are added in numeric order, which is not byte order ("7" is added before "14"
// but sorts after it), so Store has to sort. "" and "\xFF" must come out first and last, and
// "a\0b" checks that a zero byte survives writing and reading.
TEST_P(OutputNameTreeStore, WritesNodesOf64AndReadsBackEveryKey) {
    std::vector<std::string> keys;
    for (int i = 0; i < GetParam().entries - 3; ++i) keys.push_back(std::to_string(i * 7));
    keys.push_back("");
    keys.push_back(std::string("a\0b", 3));
    keys.push_back("\xFF");

    CNewFile file;
    CDocument document(&file.m_file);
    ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
    for (std::size_t i = 0; i < keys.size(); ++i)
        tree->AddEntry(Key(keys[i]), new CIntegerObject(static_cast<int>(i)));
    CObject* root = tree->Store(&document);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(tree->IsModified());
    EXPECT_TRUE(root->IsReference());
    EXPECT_FALSE(root->IsDirty());
    // Entry 0 of the table heads the free list, so it is taken off. The count has to come before
    // Finish, which adds the catalog.
    EXPECT_EQ(file.m_file.GetXRefTable().GetSize() - 1, GetParam().nodes);

    CFile reader(nullptr);
    ASSERT_TRUE(reader.Open(Testing::Memory(file.Finish(root)), false));
    const CObjectPtr readRoot = reader.GetRoot()->GetEntry("Names")->GetEntry("Dests");
    std::string first, last;
    EXPECT_EQ(Levels(readRoot, true, first, last), GetParam().levels);
    EXPECT_EQ(first, "");
    EXPECT_EQ(last, "\xFF");
    const CNameTree names(readRoot);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Found(names.Lookup(Key(keys[i]))), static_cast<long long>(i));
    EXPECT_EQ(Found(names.Lookup("missing")), -1);

    ZAZ::CObjectPtr<COutputNameTree> reread = new COutputNameTree();
    reread->Load(readRoot);
    EXPECT_EQ(reread->GetCount(), GetParam().entries);
}

// 65 entries need two leaves and a root, 3 nodes on 2 levels. 4097 entries fill 65 leaves, which
// need 2 nodes above them and a root, 68 in all; 9000 entries give 141 leaves, 3 nodes above and
// the root.
INSTANTIATE_TEST_SUITE_P(Sizes, OutputNameTreeStore,
                         ::testing::Values(WrittenShape{64, 1, 1}, WrittenShape{65, 2, 3},
                                           WrittenShape{64 * 64, 2, 65}, WrittenShape{64 * 64 + 1, 3, 68},
                                           WrittenShape{9000, 3, 141 + 3 + 1}));

// An empty tree stores as null and still counts as unmodified. With an entry but no file, null
// means failure, and the tree stays modified so that the entry is not taken for stored.
TEST(OutputNameTree, StoreNeedsAFileAndKeepsUnwrittenNodesInIt) {
    ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
    CDocument empty(nullptr);
    EXPECT_EQ(tree->Store(&empty), nullptr);  // nothing to write
    EXPECT_FALSE(tree->IsModified());
    tree->AddEntry("a", new CIntegerObject(1));
    EXPECT_EQ(tree->Store(nullptr), nullptr);
    EXPECT_EQ(tree->Store(&empty), nullptr);
    EXPECT_TRUE(tree->IsModified());

    // A file that cannot write yet keeps the nodes, to be written with it.
    CFakeFile file;
    file.m_bStoreFails = true;
    CDocument document(&file);
    // With "a" from above this makes 101 entries, more than one node of 64 holds, so looking up
    // "42" has to pass from the root to a leaf that is not yet written.
    for (int i = 0; i < 100; ++i) tree->AddEntry(CString(std::to_string(i).c_str()), new CIntegerObject(i));
    CObject* root = tree->Store(&document);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsDirty());
    EXPECT_EQ(Found(CNameTree(root).Lookup("42")), 42);
    tree->RemoveEntry("42");
    EXPECT_NE(tree->Store(nullptr), nullptr);  // the document is remembered
}

}  // namespace
}  // namespace PDF
