#include "file/pdfindirect.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pdffile_double.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CFakeFile;
using Testing::CLogCapture;

CObjectPtr Dictionary(const char* key, const CObjectPtr& value) {
    CObjectPtr dictionary = new CDictionaryObject();
    dictionary->AddEntry(key, value);
    return dictionary;
}

CObjectPtr PageDictionary() {
    return Dictionary("Type", new CNameObject("Page"));
}

// Whether the object had its value: asking for it loads nothing.
bool HoldsValue(CFakeFile& file, int number) {
    const int loads = file.m_nLoads;
    return file.GetXRefTable().GetEntry(number).pObject->OnGetValueObject() != nullptr &&
           file.m_nLoads == loads;
}

TEST(IndirectObject, ReleasingALongChainDoesNotNest) {
    // Each object's value holds the next object: dropping the first value
    // unloads the whole chain, which must not take a stack frame per link.
    constexpr int kLength = 50000;
    CFakeFile file;
    for (int number = 1; number <= kLength; ++number)
        file.Add(number, number,
                 [&file, number] { return Dictionary("Next", file.GetObject(number + 1, 0)); });
    CObjectPtr first = file.GetObject(1, 0);
    for (CObjectPtr link = first; link->GetObjNumber() < kLength;) link = link->GetEntry("Next");
    EXPECT_TRUE(HoldsValue(file, kLength / 2));
    first = nullptr;
    EXPECT_FALSE(HoldsValue(file, kLength / 2));
}

TEST(IndirectObject, LoadsOnFirstUseAndDropsTheValueWhenOnlyTheTableHoldsIt) {
    CFakeFile file;
    file.Add(5, 100, PageDictionary);
    CObjectPtr page = file.GetObject(5, 0);
    EXPECT_EQ(file.m_nLoads, 0);
    EXPECT_TRUE(page->GetEntry("Type")->NameIs("Page"));
    EXPECT_TRUE(page->IsDictionary() && page->IsReference() && !page->IsStream());
    EXPECT_EQ(file.m_nLoads, 1);

    page = nullptr;  // only the table holds it now
    page = file.GetObject(5, 0);
    EXPECT_EQ(page->GetSize(), 1);
    EXPECT_EQ(file.m_nLoads, 2);

    // A locked object keeps its value.
    page->Lock();
    page = nullptr;
    page = file.GetObject(5, 0);
    EXPECT_EQ(page->GetSize(), 1);
    EXPECT_EQ(file.m_nLoads, 2);
    EXPECT_TRUE(page->IsLocked());
    page->Unlock();
    EXPECT_FALSE(page->IsLocked());

    // Load parses a clean object again even when it has a value.
    EXPECT_TRUE(page->Load());
    EXPECT_EQ(file.m_nLoads, 3);
}

TEST(IndirectObject, DirtyObjectsLiveInMemoryOnly) {
    CFakeFile file;
    CObjectPtr created = file.CreateObject(0, 0, 3);
    EXPECT_EQ(created->GetObjNumber(), 1);
    EXPECT_EQ(created->Tell(), -1);
    EXPECT_EQ(created->GetObjStmCategory(), 3);
    created->AddEntry("Type", new CNameObject("Font"));
    EXPECT_TRUE(created->IsDictionary());
    created = nullptr;
    EXPECT_TRUE(HoldsValue(file, 1));

    // A changed object is never loaded again, even at count 1.
    file.Add(2, 200, PageDictionary);
    CObjectPtr changed = file.GetObject(2, 0);
    changed->AddEntry("Rotate", new CIntegerObject(90));
    EXPECT_TRUE(changed->IsDirty());
    changed = nullptr;
    changed = file.GetObject(2, 0);
    EXPECT_EQ(changed->GetEntry("Rotate")->GetIntegerValue(), 90);
    EXPECT_EQ(file.m_nLoads, 1);
    EXPECT_FALSE(changed->Load());

    // Cleaning restores the position the table records; cleaning a clean
    // object changes nothing.
    changed->SetDirty(false);
    EXPECT_EQ(changed->Tell(), 200);
    changed->SetDirty(false);
    EXPECT_EQ(changed->Tell(), 200);

    // An array change makes an empty array of a dirty object without value.
    CObjectPtr array = file.CreateObject(0, 0, kNoObjectStream);
    array->Add(new CIntegerObject(1));
    array->Insert(0);
    EXPECT_TRUE(array->IsArray());
    EXPECT_EQ(array->GetSize(), 2);
}

TEST(IndirectObject, DirtyingAnUnloadedObjectIsLogged) {
    CLogCapture log;
    CFakeFile file;
    file.Add(3, 300, PageDictionary);
    CObjectPtr object = file.GetObject(3, 0);
    object->SetDirty(true);
    EXPECT_EQ(log.Count("SetDirty called for object that has not been loaded"), 1);
    EXPECT_FALSE(object->IsDictionary());  // the file contents are lost
    EXPECT_EQ(file.m_nLoads, 0);
}

TEST(IndirectObject, StoreWritesOnlyDirtyUnlockedObjects) {
    CFakeFile file;
    file.Add(4, 400, PageDictionary);
    CObjectPtr object = file.GetObject(4, 0);
    EXPECT_TRUE(object->Store(true));  // clean: nothing to write
    EXPECT_TRUE(file.m_stored.empty());

    object->AddEntry("Rotate", new CIntegerObject(90));
    object->Lock();
    EXPECT_FALSE(object->Store(true));
    object->Unlock();
    file.m_bStoreFails = true;
    EXPECT_FALSE(object->Store(true));
    EXPECT_TRUE(object->IsDirty());

    file.m_bStoreFails = false;
    EXPECT_TRUE(object->Store(true));
    EXPECT_EQ(file.m_stored, std::vector<int>{4});
    EXPECT_EQ(object->Tell(), 5000);
    EXPECT_EQ(file.GetXRefTable().GetEntry(4).nFirst, 5000);
    EXPECT_FALSE(HoldsValue(file, 4));  // loaded again from where it was written
    EXPECT_EQ(object->GetIndex("Rotate"), -1);

    CObjectPtr special = new CIndirectObject(CIndirectObject::eSpecialParsed, &file, -1);
    EXPECT_FALSE(special->Store(true));
}

TEST(IndirectObject, AnObjectThatCannotBeLoadedAnswersTheDefaults) {
    CFakeFile file;
    file.GetXRefTable().AddNewEntry(6, 0, 600, -1, -1);
    CObjectPtr object = file.GetObject(6, 0);
    EXPECT_EQ(object->GetIndex("Type"), -1);
    EXPECT_EQ(&object->GetStringValue(), &CString::Null);
    EXPECT_FALSE(object->IsStream());
    EXPECT_EQ(object->GetStream(), nullptr);
    EXPECT_EQ(object->GetAt(0), nullptr);
    EXPECT_EQ(object->AddEntry("Type", new CNameObject("Page")), -1);
    EXPECT_TRUE(object->IsDirty());

    // Without a file nothing is loaded and errors are dropped.
    CObjectPtr detached = new CIndirectObject(9, 0, nullptr, 10, kNoObjectStream);
    EXPECT_FALSE(detached->IsDictionary() || detached->Load());
    detached->ReportError(new CError(0x80410201, 9));
}

TEST(IndirectObject, EqualityIsByNumberAndFile) {
    CFakeFile file, other;
    CObjectPtr a = new CIndirectObject(8, 0, &file, 10, kNoObjectStream);
    CObjectPtr b = new CIndirectObject(8, 3, &file, 20, kNoObjectStream);
    CObjectPtr elsewhere = new CIndirectObject(8, 0, &other, 10, kNoObjectStream);
    CObjectPtr special = new CIndirectObject(CIndirectObject::eSpecialInlineImage, &file, 0);
    CObjectPtr special2 = new CIndirectObject(CIndirectObject::eSpecialInlineImage, &file, 0);
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_FALSE(a->IsNotEqual(*b));
    EXPECT_FALSE(a->IsEqual(*elsewhere));
    EXPECT_TRUE(special->IsEqual(*special));
    EXPECT_FALSE(special->IsEqual(*special2));
    EXPECT_EQ(special->GetObjNumber(), -1);
    EXPECT_EQ(special->GetGenNumber(), -2);
    EXPECT_EQ(special->GetObjStmCategory(), kNoObjectStream);
}

TEST(IndirectObject, ErrorsCarryTheObjectAndFile) {
    CFakeFile file;
    file.SetFileName("in.pdf");
    file.Add(12, 100, PageDictionary);
    file.GetObject(12, 0)->ReportError(new ZAZ::CError(0x80410201, "name", "XYZDecode"));
    ASSERT_EQ(file.m_recorder.GetCount(), 1);
    const CErrorRecorder::CError& record = file.m_recorder.GetError(0);
    EXPECT_EQ(record.nObjectNo, 12);
    EXPECT_TRUE(record.file == reinterpret_cast<const unsigned short*>(u"in.pdf"));
}

// Values that are themselves numbered objects are followed; a cycle reads as
// null without recursing.
TEST(IndirectObject, ReferenceChainsResolveAndCyclesReadAsNull) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> links;  // object -> object its value names
        bool resolves;
    };
    const Case cases[] = {
        {"self", {{7, 7}}, false},
        {"pair", {{7, 8}, {8, 7}}, false},
        {"chain to a value", {{7, 8}, {8, 9}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CFakeFile file;
        for (const auto& link : test.links) {
            const int target = link.second;
            file.Add(link.first, link.first * 100, [&file, target] { return file.GetObject(target, 0); });
        }
        file.Add(9, 900, PageDictionary);
        CObjectPtr start = file.GetObject(7, 0);
        EXPECT_EQ(start->IsDictionary(), test.resolves);
        EXPECT_EQ(start->GetEntry("Type") != nullptr, test.resolves);
        EXPECT_EQ(start->GetIntegerValue(), 0);
        EXPECT_EQ(start->AddEntry("Rotate", new CIntegerObject(90)), test.resolves ? 1 : -1);
        EXPECT_TRUE(start->IsDirty());
        if (test.resolves) {
            EXPECT_EQ(file.GetObject(9, 0)->GetIndex("Rotate"), 1);
        }
        start = nullptr;
        file.GetXRefTable().Clear();  // breaks the cycles of references
    }
}

// Releases from many threads, with the table's own release racing them. Run
// under ThreadSanitizer too.
TEST(IndirectObject, ConcurrentReleasesUnloadAndDeleteSafely) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    CFakeFile file;
    for (int round = 1; round <= kRounds; ++round) {
        file.Add(round, round, PageDictionary);
        std::vector<CObjectPtr> holders(kThreads, file.GetObject(round, 0));
        ASSERT_TRUE(holders[0]->IsDictionary());
        std::vector<std::thread> threads;
        for (CObjectPtr& holder : holders) threads.emplace_back([&holder] { holder = nullptr; });
        if (round % 2 == 0) file.GetXRefTable().DeleteEntry(round);
        for (std::thread& thread : threads) thread.join();
        if (round % 2 != 0) {
            EXPECT_FALSE(HoldsValue(file, round));
        }
    }
}

// The table empties while other threads release objects it holds (as a
// finalizer releases on a thread of its own). Run under ThreadSanitizer too.
TEST(IndirectObject, ConcurrentReleasesWhileTheTableEmpties) {
    constexpr int kThreads = 4;
    constexpr int kObjects = 600;
    for (int round = 0; round < 10; ++round) {
        CFakeFile file;
        std::vector<std::vector<CObjectPtr>> held(kThreads);
        for (int number = 1; number <= kObjects; ++number) {
            file.Add(number, number, PageDictionary);
            held[static_cast<std::size_t>(number % kThreads)].push_back(file.GetObject(number, 0));
            ASSERT_TRUE(held[static_cast<std::size_t>(number % kThreads)].back()->IsDictionary());
        }
        std::vector<std::thread> threads;
        for (std::vector<CObjectPtr>& objects : held) threads.emplace_back([&objects] { objects.clear(); });
        file.GetXRefTable().Clear();
        for (std::thread& thread : threads) thread.join();
    }
}

TEST(XRefTable, EntriesGrowByBlocksAndMissingNumbersReadFree) {
    CXRefTable table(nullptr);
    table.AddNewEntry(5, 0, 1234, -1, -1);
    EXPECT_EQ(table.GetSize(), 6);
    table.SetSize(10);
    const CXRefTable::CEntry& missing = table.GetEntry(300);
    EXPECT_TRUE(missing.kind == CXRefTable::eFree && missing.nFirst == 0 && missing.nSecond == 0 &&
                missing.pObject == nullptr);
    EXPECT_EQ(table.GetEntry(300, 0), nullptr);
    EXPECT_EQ(table.GetEntry(-1, 0), nullptr);
    EXPECT_EQ(table.GetEntry(5).nFirst, 1234);

    table.AddNewEntry(7, 0, 0, 7, 0);  // an object stream cannot hold itself
    EXPECT_EQ(table.GetEntry(7).kind, CXRefTable::eFree);
    table.AddNewEntry(7, 0, 0, 3, 4);
    EXPECT_EQ(table.GetObjStreamNumber(7), 3);
    EXPECT_EQ(table.GetObjIndex(7), 4);
    EXPECT_TRUE(table.UpdateObjectIndex(7, 6));
    EXPECT_EQ(table.GetObjIndex(7), 6);
    EXPECT_FALSE(table.UpdateObjectIndex(5, 1));
    EXPECT_EQ(table.GetObjStreamNumber(5), -1);
    CObjectPtr compressed = table.GetEntry(7, 9);
    EXPECT_EQ(compressed->GetGenNumber(), 0);
    EXPECT_EQ(compressed->GetObjStmCategory(), 0);
    EXPECT_EQ(table.GetEntry(5, 0)->GetObjStmCategory(), kNoObjectStream);

    table.AddFreeEntry(3, 1, 0);
    EXPECT_FALSE(table.IsHeadFree());
    table.AddFreeEntry(0, 65535, 0);
    EXPECT_TRUE(table.IsHeadFree());
    table.AddNewEntry(-4, 0, 1, -1, -1);  // nothing recorded
    table.AddFreeEntry(-4, 0, 0);
    EXPECT_EQ(table.GetSize(), 8);

    table.DeleteEntry(7);
    EXPECT_EQ(table.GetEntry(7, 0), nullptr);
    EXPECT_EQ(compressed->GetObjNumber(), 7);  // still held here
}

// A pass over a table that one huge number stretched visits the blocks in
// use, not every number below it.
TEST(XRefTable, PassesStepOverBlocksWithoutEntries) {
    CXRefTable table(nullptr);
    table.AddNewEntry(3, 0, 10, -1, -1);
    table.AddNewEntry(9999999, 0, 20, -1, -1);
    std::vector<int> visited;
    table.ForEachEntry([&](int number, const CXRefTable::CEntry& entry) {
        if (entry.kind != CXRefTable::eFree) visited.push_back(number);
        // Entries added during the pass are visited when above the current.
        if (number == 3) table.AddNewEntry(600, 0, 30, -1, -1);
    });
    EXPECT_EQ(visited, (std::vector<int>{3, 600, 9999999}));
    int passed = 0;
    table.ForEachEntry([&](int, const CXRefTable::CEntry&) { ++passed; });
    EXPECT_LE(passed, 3 * CXRefTable::kBlockSize);
}

TEST(XRefTable, ReRecordingMovesTheHeldObject) {
    CFakeFile file;
    file.Add(5, 100, PageDictionary);
    file.Add(6, 200, PageDictionary);
    CObjectPtr clean = file.GetObject(5, 0), dirty = file.GetObject(6, 0);
    ASSERT_TRUE(clean->IsDictionary());
    dirty->AddEntry("Rotate", new CIntegerObject(90));

    file.GetXRefTable().AddNewEntry(5, 0, 150, -1, -1);
    file.GetXRefTable().AddNewEntry(6, 0, 250, -1, -1);
    EXPECT_EQ(clean->Tell(), 150);
    EXPECT_FALSE(HoldsValue(file, 5));
    EXPECT_EQ(dirty->Tell(), 250);
    EXPECT_FALSE(dirty->IsDirty());
    EXPECT_TRUE(HoldsValue(file, 6));

    // Moving into an object stream: position 0.
    ASSERT_TRUE(clean->IsDictionary());
    file.GetXRefTable().AddNewEntry(5, 0, 0, 9, 0);
    EXPECT_EQ(clean->Tell(), 0);
    EXPECT_FALSE(HoldsValue(file, 5));

    // Seek records the new position in the table.
    dirty->Seek(777);
    EXPECT_EQ(file.GetXRefTable().GetEntry(6).nFirst, 777);
}

TEST(XRefTable, GenerationMismatchIsInformationOnly) {
    for (const bool wanted : {true, false}) {
        CFakeFile file;
        file.m_handler.SetReportThreshold(wanted ? ZAZ::CErrorHandler::kReportAll
                                                 : ZAZ::CErrorHandler::kReportWarnings);
        file.GetXRefTable().AddNewEntry(5, 2, 100, -1, -1);
        CObjectPtr object = file.GetObject(5, 0);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetGenNumber(), 2);
        EXPECT_EQ(file.m_recorder.GetCount(), wanted ? 1 : 0);
        if (wanted) {
            EXPECT_EQ(file.m_recorder.GetError(0).code, 0x00410116u);
        }
    }
}

// An object the table lets go of, whether the table is cleared, its entry
// deleted or freed by a later section, loses its value even when dirty; so a
// value naming its own object (a catalog referring to itself) does not keep
// the object alive.
TEST(XRefTable, ObjectsLetGoAreEmptiedEvenWhenHeldElsewhere) {
    struct {
        const char* how;
        void (*letGo)(CXRefTable&);
        int sizeAfter;
    } const kLettingGo[] = {
        {"clear", [](CXRefTable& table) { table.Clear(); }, 0},
        {"delete", [](CXRefTable& table) { table.DeleteEntry(5); }, 6},
        {"free", [](CXRefTable& table) { table.AddFreeEntry(5, 1, 0); }, 6},
    };
    for (const auto& [how, letGo, sizeAfter] : kLettingGo) {
        CFakeFile file;
        file.Add(5, 100, PageDictionary);
        CObjectPtr object = file.GetObject(5, 0);
        ASSERT_TRUE(object->IsDictionary()) << how;
        object->AddEntry("Self", object);
        letGo(file.GetXRefTable());
        EXPECT_EQ(file.GetXRefTable().GetEntry(5).pObject, nullptr) << how;
        EXPECT_EQ(object->GetValueObject(), nullptr) << how;
        EXPECT_EQ(object->OnGetRefCount(), 1) << how;
        EXPECT_EQ(object->GetFile(), &file) << how;
        EXPECT_EQ(file.GetXRefTable().GetSize(), sizeAfter) << how;
    }
}

// The table lets go of its objects a few at a time: every object of a full
// block, and of the blocks around it, is emptied, the first and last of each
// group included. Each is held twice elsewhere, so that the table's release
// leaves more than one holder and only the emptying drops the value.
TEST(XRefTable, ClearEmptiesEveryObjectOfEveryBlock) {
    constexpr int kObjects = 2 * CXRefTable::kBlockSize + 3;
    CFakeFile file;
    std::vector<CObjectPtr> held, heldAgain;
    for (int number = 1; number <= kObjects; ++number) {
        file.Add(number, number, PageDictionary);
        held.push_back(file.GetObject(number, 0));
        heldAgain.push_back(held.back());
        ASSERT_TRUE(held.back()->IsDictionary()) << number;
    }
    file.GetXRefTable().Clear();
    for (int number = 1; number <= kObjects; ++number) {
        const CObjectPtr& object = held[static_cast<std::size_t>(number - 1)];
        EXPECT_EQ(object->OnGetRefCount(), 2) << number;
        // Emptied, the value is loaded anew when asked for.
        const int loads = file.m_nLoads;
        EXPECT_TRUE(object->IsDictionary()) << number;
        EXPECT_EQ(file.m_nLoads, loads + 1) << number;
    }
}

}  // namespace
}  // namespace PDF
