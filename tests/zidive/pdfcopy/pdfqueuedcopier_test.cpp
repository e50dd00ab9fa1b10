// The queued walk and copy of value graphs.
#include "zidive/pdfcopy/pdfqueuedcopier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdffile_double.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CFakeFile;
using Testing::Dict;

// Object n holds {Next n+1} up to last, whose Next is first.
void AddRing(CFakeFile& file, int first, int last) {
    // For first 1 and last 10, object 10 gets Next 1, so the chain has no end and a walk over it
    // stops only because it remembers which numbers it has entered.
    for (int number = first; number <= last; ++number) {
        const int next = number == last ? first : number + 1;
        // next is captured by value because it ends with the loop's turn, file by reference, so
        // the file must outlive the functions that build its objects.
        file.Add(number, number * 10, [&file, next] { return Dict({{"Next", file.GetObject(next, 0)}}); });
    }
}

// Counts the numbered objects it enters and the deepest nesting of walk
// calls, which is what the stack grows with.
template <class TBase>
class CDepthCounting : public TBase {
public:
    using TBase::TBase;

    // A walk call made from inside TBase comes back here through the virtual call, so m_nDepth
    // rises by one for each nested call and falls again on return. The outermost call counts as
    // depth 1.
    CObjectPtr OnTraverse(const CObjectPtr& value) override {
        m_nDeepest = std::max(m_nDeepest, ++m_nDepth);
        CObjectPtr result = TBase::OnTraverse(value);
        --m_nDepth;
        return result;
    }
    // Counted before the base handles the object, under its own number, so a second entry shows as
    // 2 even if the base then does nothing with it.
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override {
        ++m_entered[value->GetObjNumber()];
        return TBase::OnIndirectObject(value);
    }

    std::map<int, int> m_entered;
    int m_nDepth = 0;
    // Not reset between walks: it holds the maximum over the whole life of the traverser.
    int m_nDeepest = 0;
};

using CCountingWalk = CDepthCounting<CObjectTraverserNonRec>;

// Keeps its copies in memory, to look at them.
class CMemoryCopier : public CDepthCounting<CObjectCopierNonRec> {
public:
    // Must be off before the first walk, as a copier with the default setting hands each finished
    // object to the output, which lists it in m_stored.
    CMemoryCopier(CFile* input, CFile* output) : CDepthCounting(input, output) { m_bStore = false; }
};

// Both tests are needed: {1: 2} with count 1 has the right size but a repeated entry, and {1: 1}
// with count 2 has no repeat but misses an object.
bool EachOnce(const std::map<int, int>& entered, int count) {
    return static_cast<int>(entered.size()) == count &&
           std::all_of(entered.begin(), entered.end(), [](const auto& entry) { return entry.second == 1; });
}

TEST(QueuedTraverser, EntersEachObjectOnceWithSharingAndCycles) {
    CFakeFile file;
    // Three shapes in two objects: 1 names itself, names 2 twice, and is named again by 2.
    file.Add(1, 10, [&file] {
        return Dict(
            {{"Self", file.GetObject(1, 0)}, {"A", file.GetObject(2, 0)}, {"B", file.GetObject(2, 0)}});
    });
    file.Add(2, 20, [&file] { return Array({file.GetObject(1, 0), new CIntegerObject(1)}); });
    CCountingWalk walk;
    const CObjectPtr root = file.GetObject(1, 0);
    // A reference is answered by itself.
    EXPECT_EQ(walk.OnTraverse(root), root);
    // Object 1 is met three times (as root, as Self and in the array of 2) and object 2 twice, yet
    // each count is 1.
    EXPECT_TRUE(EachOnce(walk.m_entered, 2));
    // A second walk of the same traverser enters nothing again.
    walk.OnTraverse(Array({root, file.GetObject(2, 0)}));
    EXPECT_TRUE(EachOnce(walk.m_entered, 2));
}

TEST(QueuedTraverser, StackDepthDoesNotGrowWithTheChain) {
    int deepest[2] = {};
    int index = 0;
    for (const int length : {10, 100000}) {
        // File and walk are new for each length, so neither the entered numbers nor the depth of
        // the short ring reach the long one.
        CFakeFile file;
        AddRing(file, 1, length);
        CCountingWalk walk;
        walk.OnTraverse(file.GetObject(1, 0));
        EXPECT_TRUE(EachOnce(walk.m_entered, length)) << length;
        deepest[index++] = walk.m_nDeepest;
    }
    // Equal depth for 10 and 100000 objects shows that the length has no influence; the bound
    // below also keeps the common value small.
    EXPECT_EQ(deepest[0], deepest[1]);
    EXPECT_LE(deepest[1], 3);
}

class QueuedCopyTest : public ::testing::Test {
protected:
    void SetUp() override { m_output.m_nNextPosition = 900; }
    CFakeFile m_input, m_output;
};

TEST_F(QueuedCopyTest, CopiesEachObjectOnceAndSharesItsOutputObject) {
    m_input.Add(4, 40, [this] {
        return Dict({{"Self", m_input.GetObject(4, 0)},
                     {"A", m_input.GetObject(7, 0)},
                     {"B", Array({m_input.GetObject(7, 0), new CRealObject(0.5)})}});
    });
    m_input.AddStream(
        7, 70,
        [] {
            return Dict({{"Length", new CIntegerObject(4)}});
        },
        "data");
    CDepthCounting<CObjectCopierNonRec> copier(&m_input, &m_output);
    const CObjectPtr copy = copier.OnTraverse(m_input.GetObject(4, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFile(), &m_output);
    EXPECT_TRUE(EachOnce(copier.m_entered, 2));
    // Each written once, as soon as complete, and released.
    EXPECT_EQ(m_output.m_stored.size(), 2u);
    // The output is asked by input file and input object number. This association lives in the
    // output and not in the copier, which is why the second copier below can find it.
    const CObjectPtr stream = m_output.GetOutputObject(&m_input, 7);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsLocked());
    EXPECT_FALSE(copy->IsLocked());

    // Another copier into the same output finds the objects copied.
    CObjectCopierNonRec again(&m_input, &m_output);
    // The array is direct and gets copied anew, but its element 1 has to be the very object the
    // first copier returned.
    EXPECT_EQ(again.OnTraverse(Array({m_input.GetObject(7, 0), m_input.GetObject(4, 0)}))->GetAt(1), copy);
    EXPECT_EQ(m_output.m_stored.size(), 2u);
}

TEST_F(QueuedCopyTest, CopiesContainersAndKeepsCategories) {
    m_input.AddStream(
        3, 30,
        [] {
            return Dict({{"Kids", Array({new CIntegerObject(1)})}});
        },
        "xyz");
    m_input.GetObject(3, 0)->SetObjStmCategory(3);
    const CObjectPtr source = m_input.GetObject(3, 0);
    const CObjectPtr value = source->GetValueObject();
    CMemoryCopier copier(&m_input, &m_output);
    const CObjectPtr copy = copier.OnTraverse(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(m_output.m_stored.empty());
    EXPECT_EQ(copy->GetObjStmCategory(), 3);
    // Compares pointers: the copy needs its own Kids array, not a share in the input's.
    EXPECT_NE(copy->GetEntry("Kids").Get(), value->GetEntry("Kids").Get());
    EXPECT_EQ(copy->GetEntry("Kids")->GetAt(0)->Tell(), 1);

    // Object 5 is given no category of its own, so the 5 read back comes from the third
    // constructor argument.
    CObjectCopierNonRec fixed(&m_input, &m_output, 5);
    m_input.Add(5, 50, [] { return Dict({}); });
    EXPECT_EQ(fixed.OnTraverse(m_input.GetObject(5, 0))->GetObjStmCategory(), 5);
}

TEST_F(QueuedCopyTest, LongRingsAreCopiedWholeOnAFlatStack) {
    constexpr int kLength = 100000;
    AddRing(m_input, 1, kLength);
    CMemoryCopier copier(&m_input, &m_output);
    CObjectPtr link = copier.OnTraverse(m_input.GetObject(1, 0));
    EXPECT_LE(copier.m_nDeepest, 4);
    EXPECT_TRUE(EachOnce(copier.m_entered, kLength));
    // 99999 steps lead from the copy of object 1 to that of object 100000, and the last one closes
    // the ring.
    for (int step = 0; step < kLength; ++step) link = link->GetEntry("Next");
    EXPECT_EQ(link, m_output.GetOutputObject(&m_input, 1));
    m_output.GetXRefTable().Clear();  // the copied ring holds itself
}

// Forgets the output object of every reference it queues, as a file whose
// associations were dropped meanwhile.
class CForgettingCopier : public CObjectCopierNonRec {
public:
    using CObjectCopierNonRec::CObjectCopierNonRec;
    int m_nForget = 0;  // the object number to forget

    // The base has to run first, since it makes the association that is then removed. The caller
    // still receives the output object, but a later lookup by number finds none.
    CObjectPtr OnQueueIndirectObject(const CObjectPtr& reference) override {
        CObjectPtr output = CObjectCopierNonRec::OnQueueIndirectObject(reference);
        if (reference->GetObjNumber() == m_nForget) m_pOutput->RemoveAssociation(m_pInput, m_nForget);
        return output;
    }
};

TEST_F(QueuedCopyTest, AReferenceWithoutOutputObjectIsLoggedAndTheWalkGoesOn) {
    m_input.Add(2, 20, [] { return Dict({{"Kind", new CNameObject("lost")}}); });
    m_input.Add(3, 30, [] { return Dict({{"Kind", new CNameObject("kept")}}); });
    CForgettingCopier copier(&m_input, &m_output);
    copier.m_nForget = 2;
    Testing::CLogCapture log;
    const CObjectPtr copy = copier.OnTraverse(Array({m_input.GetObject(2, 0), m_input.GetObject(3, 0)}));
    EXPECT_EQ(log.Count("Indirect object has not been created."), 1);
    // Only object 3 is stored; losing object 2 must not end the queue before it.
    EXPECT_EQ(m_output.m_stored.size(), 1u);
    ASSERT_NE(m_output.GetOutputObject(&m_input, 3), nullptr);
    EXPECT_EQ(copy->GetAt(1), m_output.GetOutputObject(&m_input, 3));

    // Without an output file every reference copies to nothing.
    CObjectCopierNonRec nowhere(&m_input, nullptr);
    // The direct array is still copied, with its one element null.
    EXPECT_EQ(nowhere.OnTraverse(Array({m_input.GetObject(3, 0)}))->GetAt(0), nullptr);
}

}  // namespace
}  // namespace PDF
