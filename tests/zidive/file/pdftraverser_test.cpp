// Walking, copying and digesting value graphs.
#include "zidive/file/pdftraverser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "file/pdfindirect.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CFakeFile;
using Testing::Dict;
using Testing::Memory;

// Counts the dictionaries it walks through.
class CCountingWalk : public CObjectTraverser {
public:
    // Counts first, then hands on to the base class, whose handler goes on into the entries.
    // Without that call the walk would end at the first dictionary, and a chain of any length
    // would count as 1.
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override {
        ++m_nDictionaries;
        return CObjectTraverser::OnDictionaryObject(value);
    }

    int m_nDictionaries = 0;
};

// Object n holds {Next n+1} up to last, whose Next is first.
void AddRing(CFakeFile& file, int first, int last) {
    // With first 1 and last 3, object 1 refers to 2, 2 to 3, and 3 back to 1.
    for (int number = first; number <= last; ++number) {
        const int next = number == last ? first : number + 1;
        // The factory runs later, when the object is loaded, so it copies next, which is gone by
        // then, but refers to file, which must outlive the loads. Resolving the neighbour that
        // late lets a link name an object not added yet.
        file.Add(number, number * 10, [&file, next] { return Dict({{"Next", file.GetObject(next, 0)}}); });
    }
}

TEST(Traverser, EntersEachObjectOnceAndBreaksCycles) {
    CFakeFile file;
    // Object 1 refers to itself, and to object 2 under two keys.
    file.Add(1, 10, [&file] {
        return Dict(
            {{"Self", file.GetObject(1, 0)}, {"A", file.GetObject(2, 0)}, {"B", file.GetObject(2, 0)}});
    });
    file.Add(2, 20, [] { return Array({new CIntegerObject(1)}); });
    CCountingWalk walk;
    const CObjectPtr root = file.GetObject(1, 0);
    EXPECT_EQ(walk.OnTraverse(root), root);
    EXPECT_EQ(walk.m_nDictionaries, 1);
    // A lock left behind would make a later walk pass the object by, as
    // ObjectsLockedElsewhereAreNotEntered shows.
    EXPECT_FALSE(root->IsLocked());
    EXPECT_FALSE(file.GetObject(2, 0)->IsLocked());
}

TEST(Traverser, SharedGraphsStayLinear) {
    // Forty levels of two objects, each referring to both of the next level:
    // 2^40 paths lead to the last level.
    constexpr int kLevels = 40;
    CFakeFile file;
    for (int level = 0; level < kLevels; ++level) {
        for (int side = 0; side < 2; ++side) {
            // Level 0 has objects 1 and 2, level 1 has 3 and 4, level 39 has 79 and 80. The next
            // level's pair is therefore 2 * level + 3 and 2 * level + 4.
            const int number = 2 * level + 1 + side;
            // Both objects of a level hold the same references, so the factory needs level but not
            // side. The last level has to end in an empty dictionary, since objects 81 and 82 are
            // never added.
            file.Add(number, number, [&file, level] {
                if (level + 1 == kLevels) return Dict({});
                return Dict(
                    {{"L", file.GetObject(2 * level + 3, 0)}, {"R", file.GetObject(2 * level + 4, 0)}});
            });
        }
    }
    CCountingWalk walk;
    walk.OnTraverse(Array({file.GetObject(1, 0), file.GetObject(2, 0)}));
    EXPECT_EQ(walk.m_nDictionaries, 2 * kLevels);
}

TEST(Traverser, LongChainsDoNotExhaustTheStack) {
    constexpr int kLength = 20000;
    CFakeFile file;
    AddRing(file, 1, kLength);
    CCountingWalk walk;
    // The walk gets 20000 objects deep before the last link leads back to object 1. One nested
    // call per link would make the stack grow with the chain.
    walk.OnTraverse(file.GetObject(1, 0));
    EXPECT_EQ(walk.m_nDictionaries, kLength);
    for (int number : {1, kLength / 2, kLength}) EXPECT_FALSE(file.GetObject(number, 0)->IsLocked());
}

TEST(Traverser, ObjectsLockedElsewhereAreNotEntered) {
    CFakeFile file;
    AddRing(file, 1, 3);
    const CObjectPtr busy = file.GetObject(2, 0);
    // The walk enters object 1, finds 2 locked and turns back. Object 3 can be reached only
    // through 2, so the count stays at 1.
    busy->Lock();
    CCountingWalk walk;
    walk.OnTraverse(file.GetObject(1, 0));
    EXPECT_EQ(walk.m_nDictionaries, 1);
    busy->Unlock();
}

// --------------------------------------------------------------- copying

// Keeps its copies in memory, to look at them.
class CMemoryCopier : public CObjectCopier {
public:
    CMemoryCopier(CFile* input, CFile* output, TObjStmCategory category)
        : CObjectCopier(input, output, category) {
        // The flag is a member of the base class, so it is set in the body and not in the
        // initializer list. With it off, nothing reaches the output's m_stored and the copies can
        // be inspected directly.
        m_bStore = false;
    }
};

class CCopyTest : public ::testing::Test {
protected:
    void SetUp() override { m_output.m_nNextPosition = 900; }
    CFakeFile m_input, m_output;
};

TEST_F(CCopyTest, CopiesEachObjectOnceWithCyclesAndSharing) {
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
    CObjectCopier copier(&m_input, &m_output, kNoObjectStream);
    const CObjectPtr copy = copier.OnTraverse(m_input.GetObject(4, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFile(), &m_output);
    // Self, A and the array under B make three references, but they lead to two objects. Each is
    // copied and stored once, so a repeated reference has to resolve to the copy already made.
    EXPECT_EQ(m_output.m_stored.size(), 2u);
    // The copies are stored: their values live in the output file now, so
    // look at them through the association instead.
    const CObjectPtr copiedStream = m_output.GetOutputObject(&m_input, 7);
    ASSERT_NE(copiedStream, nullptr);
    EXPECT_NE(copiedStream->GetObjNumber(), 7);
    EXPECT_EQ(m_output.GetOutputObject(&m_input, 4), copy);

    // Copying again yields the mapped objects and stores nothing more.
    CObjectCopier again(&m_input, &m_output, kNoObjectStream);
    // This copier shares nothing with the first but the two files, so the association has to be
    // kept by the output file and not by the copier.
    EXPECT_EQ(again.OnTraverse(m_input.GetObject(7, 0)), copiedStream);
    EXPECT_EQ(m_output.m_stored.size(), 2u);
}

TEST_F(CCopyTest, CopiesContainersAndSharesScalarsAndStreams) {
    m_input.AddStream(
        3, 30,
        [] {
            return Dict({{"Kids", Array({new CIntegerObject(1)})}});
        },
        "xyz");
    CMemoryCopier copier(&m_input, &m_output, 5);
    const CObjectPtr source = m_input.GetObject(3, 0);
    // What the source held when it was copied: it is read again afterwards.
    const CObjectPtr value = source->GetValueObject();
    const CObjectPtr stream = source->GetStreamObject();
    const CObjectPtr copy = copier.OnTraverse(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(m_output.m_stored.empty());
    EXPECT_EQ(copy->GetObjStmCategory(), 5);
    // The comparison needs the value taken before the copy. A source that is read again holds new
    // containers, so comparing with those would pass even if the copy had taken over the old one.
    EXPECT_NE(copy->GetValueObject(), value);
    EXPECT_NE(copy->GetEntry("Kids").Get(), value->GetEntry("Kids").Get());
    // Dictionary and array are duplicated, so adding to the copy's containers leaves the source
    // alone. The integer inside is one object held by both.
    EXPECT_EQ(copy->GetEntry("Kids")->GetAt(0), value->GetEntry("Kids")->GetAt(0));
    EXPECT_EQ(copy->GetStreamObject(), stream);
}

TEST_F(CCopyTest, CategoryNineKeepsEachSourcesCategory) {
    m_input.Add(2, 20, [] { return Dict({}); });
    m_input.GetObject(2, 0)->SetObjStmCategory(3);
    CMemoryCopier copier(&m_input, &m_output, kNoObjectStream);
    // Here the copy takes over the source's 3, whereas a copier given 5, as in the test of
    // containers and scalars, puts 5 on its copy.
    EXPECT_EQ(copier.OnTraverse(m_input.GetObject(2, 0))->GetObjStmCategory(), 3);
}

TEST_F(CCopyTest, SourcesAreUnloadedOnceCopiedUnlessChanged) {
    for (const int number : {2, 3})
        m_input.Add(number, number * 10, [] { return Dict({{"Kind", new CNameObject("read")}}); });
    const CObjectPtr clean = m_input.GetObject(2, 0);
    const CObjectPtr changed = m_input.GetObject(3, 0);
    changed->AddEntry("Kind", new CNameObject("changed"));
    CMemoryCopier copier(&m_input, &m_output, kNoObjectStream);
    copier.OnTraverse(Array({clean, changed}));
    // Object 3 is loaded once for the change and not again for the copy, object 2 once for the
    // copy.
    EXPECT_EQ(m_input.m_nLoads, 2);
    // Had object 3 been unloaded, the change would be lost and its factory would yield "read"
    // again. The unchanged count on the next line shows that it stayed in memory.
    EXPECT_TRUE(changed->GetEntry("Kind")->NameIs("changed"));
    EXPECT_EQ(m_input.m_nLoads, 2);
    // Held by the caller, yet read again from its file.
    EXPECT_TRUE(clean->GetEntry("Kind")->NameIs("read"));
    EXPECT_EQ(m_input.m_nLoads, 3);
}

TEST_F(CCopyTest, LongChainsAreCopiedWhole) {
    constexpr int kLength = 20000;
    AddRing(m_input, 1, kLength);
    CMemoryCopier copier(&m_input, &m_output, kNoObjectStream);
    CObjectPtr link = copier.OnTraverse(m_input.GetObject(1, 0));
    // In a whole ring, 20000 steps from the copy of object 1 lead back to that same copy.
    for (int step = 0; step < kLength; ++step) link = link->GetEntry("Next");
    EXPECT_EQ(link, m_output.GetOutputObject(&m_input, 1));
    m_output.GetXRefTable().Clear();  // the copied ring holds itself
}

TEST_F(CCopyTest, WithoutOutputObjectTheCopyIsEmpty) {
    m_input.Add(2, 20, [] { return Dict({}); });
    CObjectCopier copier(&m_input, nullptr, kNoObjectStream);
    EXPECT_EQ(copier.OnTraverse(m_input.GetObject(2, 0)), nullptr);
    const CObjectPtr copy = copier.OnTraverse(Array({m_input.GetObject(2, 0)}));
    // A direct container is copied even without an output file. The reference in it becomes a null
    // element and is not dropped, so the array keeps its size.
    EXPECT_EQ(copy->GetSize(), 1);
    EXPECT_EQ(copy->GetAt(0), nullptr);
}

// --------------------------------------------------------------- digests

class CDigests : public CObjectDigestComputer {
public:
    CDigestEntry* GetEntry(int number) override {
        // The record is added on the first request only; later ones get the same record with what
        // has been computed so far. The -1 marks it as pending. A std::map does not move its
        // nodes, so the pointer stays valid while further records are added.
        auto [slot, added] = m_entries.try_emplace(number, CDigestEntry{number, -1, 0});
        return &slot->second;
    }
    unsigned Of(const CObjectPtr& object) {
        OnTraverse(object);
        return m_entries.at(object->GetObjNumber()).nDigest;
    }

    std::map<int, CDigestEntry> m_entries;
};

TEST(Digest, EqualContentGivesEqualDigests) {
    CFakeFile file;
    // Lambdas without captures convert to this plain function pointer type, but only if they
    // return exactly CObjectPtr, hence the explicit conversions for the scalars.
    const std::pair<int, CObjectPtr (*)()> values[] = {
        {1,
         [] {
             return Dict({{"Type", new CNameObject("XObject")}, {"Name", new CNameObject("Im1")}});
         }},
        {2,
         [] {
             return Dict({{"Name", new CNameObject("Im2")}, {"Type", new CNameObject("XObject")}});
         }},
        {3,
         [] {
             return Array({new CIntegerObject(1), new CIntegerObject(2)});
         }},
        {4,
         [] {
             return Array({new CIntegerObject(2), new CIntegerObject(1)});
         }},
        {5, [] { return CObjectPtr(new CIntegerObject(0)); }},
        {6, [] { return CObjectPtr(new CBooleanObject(false)); }},
        {7, [] { return CObjectPtr(new CRealObject(2.0)); }},
        {8, [] { return CObjectPtr(new CIntegerObject(2)); }},
    };
    for (const auto& [number, factory] : values) file.Add(number, number, factory);
    CDigests digests;
    const auto of = [&](int number) { return digests.Of(file.GetObject(number, 0)); };
    EXPECT_EQ(of(1), of(2));  // key order and Name do not count
    EXPECT_NE(of(3), of(4));
    EXPECT_NE(of(5), of(6));
    EXPECT_EQ(of(7), of(8));  // written alike
}

TEST(Digest, ReferencesContributeTheReferencedDigest) {
    CFakeFile file;
    // 1 and 2 refer to equal streams 3 and 4 (dictionaries differ only in Name);
    // 5 refers to itself.
    file.Add(1, 1, [&file] { return Array({file.GetObject(3, 0)}); });
    file.Add(2, 2, [&file] { return Array({file.GetObject(4, 0)}); });
    file.AddStream(
        3, 3,
        [] {
            return Dict({{"Name", new CNameObject("A")}});
        },
        "bytes");
    file.AddStream(
        4, 4,
        [] {
            return Dict({{"Name", new CNameObject("B")}});
        },
        "bytes");
    file.Add(5, 5, [&file] { return Array({file.GetObject(5, 0)}); });
    file.AddStream(
        6, 6, [] { return Dict({}); }, "other");
    CDigests digests;
    // The two arrays refer to different numbers, 3 and 4, so equal digests mean that the content
    // referred to is fed, not the object number.
    EXPECT_EQ(digests.Of(file.GetObject(1, 0)), digests.Of(file.GetObject(2, 0)));
    EXPECT_NE(digests.Of(file.GetObject(3, 0)), digests.Of(file.GetObject(6, 0)));
    digests.Of(file.GetObject(5, 0));
    EXPECT_EQ(digests.m_entries.at(5).nObjNumber, 5);

    // Sorting records: computed ones by digest, pending ones last.
    CObjectDigestComputer::CDigestEntry records[] = {
        {0, -1, 0}, {1, 9, 200}, {2, 9, 0xFFFFFFF0}, {3, 9, 100}};
    // The digests have to be compared as unsigned: taken as a signed int, 0xFFFFFFF0 is -16 and
    // would come before 100. Key 0 goes last because its record is pending, although its digest
    // field is the smallest.
    std::qsort(records, 4, sizeof records[0], CObjectDigestComputer::compare_digest);
    EXPECT_EQ(records[0].nKey, 3);
    EXPECT_EQ(records[1].nKey, 1);
    EXPECT_EQ(records[2].nKey, 2);
    EXPECT_EQ(records[3].nKey, 0);
}

// Cycles, a self-reference, sharing and a stream: the digests depend on the
// order in which objects are started, since a reference back into an object
// still being digested feeds its record as it stands.
void AddTangle(CFakeFile& file) {
    // Each of the four objects leads to the other three, for instance 4 to 2 and on to 1 and 3, so
    // a single start at one of them produces all four records.
    file.Add(1, 1, [&file] {
        return Dict({{"Kids", Array({file.GetObject(2, 0), file.GetObject(3, 0)})},
                     {"Self", file.GetObject(1, 0)},
                     {"Z", file.GetObject(4, 0)}});
    });
    file.Add(2, 2, [&file] {
        return Dict(
            {{"Parent", file.GetObject(1, 0)}, {"Next", file.GetObject(3, 0)}, {"V", new CRealObject(2.5)}});
    });
    file.Add(3, 3, [&file] {
        return Dict(
            {{"Parent", file.GetObject(1, 0)}, {"Prev", file.GetObject(2, 0)}, {"S", file.GetObject(4, 0)}});
    });
    file.AddStream(
        4, 4,
        [&file] {
            return Dict({{"Back", file.GetObject(2, 0)}});
        },
        "data");
}

TEST(Digest, ValuesDependOnlyOnContentAndStartingOrder) {
    // Pinned values: digesting objects in any other order, or feeding a
    // record other than as it stands when reached, changes them.
    struct {
        int nStart;
        unsigned digests[4];
    } const cases[] = {
        {1, {0x5D585429, 0xE2405E78, 0x9D327B34, 0x366013EC}},
        {3, {0x9FAE3F0D, 0xE4A44FF3, 0xADC749D6, 0xE602577A}},
        {4, {0x37E6EDE2, 0x6E8D2521, 0xCB27B6EA, 0xC07E3829}},
    };
    for (const auto& each : cases) {
        // Each case needs a new file and new records. Digests kept from the case before would be
        // reused, and nStart would no longer decide the values.
        CFakeFile file;
        AddTangle(file);
        CDigests digests;
        digests.Of(file.GetObject(each.nStart, 0));
        for (int number = 1; number <= 4; ++number) {
            EXPECT_EQ(digests.m_entries.at(number).nObjNumber, number);
            EXPECT_EQ(digests.m_entries.at(number).nDigest, each.digests[number - 1])
                << "object " << number << " from " << each.nStart;
        }
    }
}

TEST(Digest, LongChainsDoNotExhaustTheStack) {
    constexpr int kLength = 100000;
    CFakeFile file;
    AddRing(file, 1, kLength);
    CDigests digests;
    digests.Of(file.GetObject(1, 0));
    ASSERT_EQ(digests.m_entries.size(), static_cast<std::size_t>(kLength));
    // ASSERT ends the test at the first failure, where EXPECT could report 100000 of them.
    for (const auto& [number, entry] : digests.m_entries) ASSERT_EQ(entry.nObjNumber, number);
    // Each link feeds its successor's digest: neighbours differ.
    EXPECT_NE(digests.m_entries.at(1).nDigest, digests.m_entries.at(2).nDigest);
    // The last object is the one that refers back to object 1 while that is still being digested,
    // so the far end of the ring is checked as well.
    EXPECT_NE(digests.m_entries.at(kLength - 1).nDigest, digests.m_entries.at(kLength).nDigest);
}

}  // namespace
}  // namespace PDF
