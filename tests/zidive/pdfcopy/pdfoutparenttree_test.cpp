// The output parent tree, written into a document and walked by pikepdf:
// node sizes, /Limits, the root without them, every key with its value,
// and no more than one leaf of entries held while a million arrive.
#include "zidive/pdfcopy/pdfoutparenttree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "python_support.h"
#include "splmrg_support.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::HasPython;
using Testing::RunPython;

// Walks /TestTree of the catalog; prints "ok <entries> <depth>" or the
// first fault.
constexpr const char* kWalker = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root.TestTree
keys = []
depth = 0
def fail(text):
    print(text); sys.exit(0)
def walk(node, level, is_root):
    global depth
    depth = max(depth, level)
    if is_root and '/Limits' in node: fail('root has Limits')
    if '/Nums' in node:
        nums = node.Nums
        if len(nums) > 128 or len(nums) % 2: fail('leaf of %d' % len(nums))
        pairs = [(int(nums[i]), int(nums[i + 1])) for i in range(0, len(nums), 2)]
        for key, value in pairs:
            if value != key * 3 + 1: fail('value of %d' % key)
            keys.append(key)
        first, last = pairs[0][0], pairs[-1][0]
    else:
        kids = node.Kids
        if len(kids) > 128: fail('node of %d kids' % len(kids))
        spans = [walk(kid, level + 1, False) for kid in kids]
        first, last = spans[0][0], spans[-1][1]
    if not is_root and [int(v) for v in node.Limits] != [first, last]: fail('limits %s' % node.Limits)
    return first, last
walk(root, 0, True)
if keys != list(range(len(keys))): fail('keys out of order')
print('ok %d %d' % (len(keys), depth))
)";

// A value that counts its live instances: the entries the tree still
// holds in memory.
class CCountedInteger : public CIntegerObject {
public:
    explicit CCountedInteger(int value) : CIntegerObject(value) { ++live; }
    ~CCountedInteger() override { --live; }
    static inline int live = 0;
};

// A tree of so many entries, and the depth pikepdf finds below its root.
struct TTreeSize {
    int entries, depth;
};

void PrintTo(const TTreeSize& size, std::ostream* out) {
    *out << size.entries << " entries";
}

// One case per size, which the test shards run side by side.
class OutParentTreeSizes : public ::testing::TestWithParam<TTreeSize> {};

TEST_P(OutParentTreeSizes, WrittenTreesHoldEveryKey) {
    if (!HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    const TTreeSize test = GetParam();
    CMerge merge;
    ASSERT_TRUE(merge.Opened());
    COutParentTree tree(merge.Output(), 7);
    EXPECT_EQ(tree.Finalize(), nullptr);
    for (int key = 0; key < test.entries; ++key) {
        ASSERT_EQ(tree.Add(new CCountedInteger(key * 3 + 1)), key);
        // Only the open leaf's entries stay in memory.
        ASSERT_LE(CCountedInteger::live, COutParentTree::kLeafPairs) << key;
    }
    EXPECT_EQ(tree.GetParentTreeNextKey(), test.entries);
    merge.Output()->GetCatalog()->AddEntry("TestTree", tree.Finalize());
    const std::string bytes = merge.CloseOutput();
    ASSERT_FALSE(bytes.empty());
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-parenttree-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(RunPython(kWalker, "'" + path.string() + "'"),
              "ok " + std::to_string(test.entries) + " " + std::to_string(test.depth) + "\n");
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutParentTreeSizes,
                         ::testing::Values(TTreeSize{1, 0}, TTreeSize{64, 0}, TTreeSize{65, 1},
                                           TTreeSize{8192, 1}, TTreeSize{8193, 2}, TTreeSize{1000000, 2}),
                         [](const ::testing::TestParamInfo<TTreeSize>& info) {
                             return "Entries" + std::to_string(info.param.entries);
                         });

TEST(OutParentTreeTest, SeededLeafContinuesAfterItsLimits) {
    CMerge merge;
    ASSERT_TRUE(merge.Opened());
    const auto seeded = [&](const char* limits) {
        CObjectPtr leaf(new CDictionaryObject());
        if (limits != nullptr) {
            CObjectPtr array(new CArrayObject());
            for (const char* c = limits; *c != 0; ++c)
                array->Add(*c == 'n' ? CObjectPtr() : CObjectPtr(new CIntegerObject(*c - '0')));
            leaf->AddEntry("Limits", array);
        }
        COutParentTree tree(merge.Output(), 7);
        tree.SetExistingParentTreeRoot(leaf.Get());
        return tree.Add(new CIntegerObject(0));
    };
    EXPECT_EQ(seeded("09"), 10);
    EXPECT_EQ(seeded(nullptr), 0);
    EXPECT_EQ(seeded("0"), 1);
}

}  // namespace
}  // namespace PDF
