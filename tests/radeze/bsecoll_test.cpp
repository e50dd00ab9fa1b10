#include "radeze/bsecoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ZAZ::CBasicArray;
using ZAZ::CBasicMap;

// --- CBasicMap ---------------------------------------------------------

void* Value(std::intptr_t v) {
    return reinterpret_cast<void*>(v);
}

std::vector<std::string> Keys(const CBasicMap& map) {
    std::vector<std::string> keys;
    for (int i = map.GetBegin(); i != map.GetEnd(); i = map.GetNext(i)) {
        keys.emplace_back(static_cast<const char*>(map.GetKey(i)), map.GetKeyLength(i));
    }
    return keys;
}

struct MapStep {
    char op;  // '+' add, '-' delete
    std::string key;
    std::intptr_t value;
};

struct MapCase {
    const char* name;
    std::vector<MapStep> steps;
    std::vector<std::string> order;
    int count, end, tableSize;
};

std::vector<MapStep> AddNumbered(int from, int to) {
    std::vector<MapStep> steps;
    for (int i = from; i < to; ++i) steps.push_back({'+', "k" + std::to_string(i), i + 1});
    return steps;
}

std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> keys;
    for (int i = from; i < to; ++i) keys.push_back("k" + std::to_string(i));
    return keys;
}

std::vector<MapStep> Concat(std::vector<MapStep> a, const std::vector<MapStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<MapStep> DeleteNumbered(int from, int to) {
    std::vector<MapStep> steps;
    for (int i = from; i < to; ++i) steps.push_back({'-', "k" + std::to_string(i), 0});
    return steps;
}

TEST(BasicMap, IterationCountsAndGrowthFollowTheInsertionHistory) {
    const MapCase cases[] = {
        {"empty", {}, {}, 0, 0, 0},
        {"re-added key moves to the end",
         {{'+', "a", 1}, {'+', "b", 2}, {'+', "c", 3}, {'-', "b", 0}, {'+', "b", 4}},
         {"a", "c", "b"},
         3,
         4,
         32},
        {"existing key keeps its row", {{'+', "a", 1}, {'+', "b", 2}, {'+', "a", 3}}, {"a", "b"}, 2, 2, 32},
        {"absent delete changes nothing", {{'+', "a", 1}, {'-', "zz", 0}}, {"a"}, 1, 1, 32},
        {"zero-length key", {{'+', "", 5}, {'+', "x", 6}}, {"", "x"}, 2, 2, 32},
        {"16 keys fit 32 slots", AddNumbered(0, 16), Numbered(0, 16), 16, 16, 32},
        {"17th key doubles", AddNumbered(0, 17), Numbered(0, 17), 17, 17, 64},
        {"holes count against the load",
         Concat(Concat(AddNumbered(0, 16), DeleteNumbered(0, 16)), AddNumbered(16, 17)), Numbered(16, 17), 1,
         17, 64},
        {"delete everything", Concat(AddNumbered(0, 3), DeleteNumbered(0, 3)), {}, 0, 3, 32},
        {"many keys", AddNumbered(0, 1000), Numbered(0, 1000), 1000, 1000, 2048},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBasicMap map;
        for (const MapStep& step : c.steps) {
            if (step.op == '+') {
                map.AddEntry(step.key.data(), step.key.size(), Value(step.value));
            } else {
                map.Delete(step.key.data(), step.key.size());
            }
        }
        EXPECT_EQ(Keys(map), c.order);
        EXPECT_EQ(map.GetCount(), c.count);
        EXPECT_EQ(map.GetEnd(), c.end);
        EXPECT_EQ(map.GetTableSize(), c.tableSize);
        for (const std::string& key : c.order) {
            const int index = map.GetIndex(key.data(), key.size());
            ASSERT_GE(index, 0) << key;
            EXPECT_EQ(std::string(static_cast<const char*>(map.GetKey(index)), map.GetKeyLength(index)), key);
        }
    }
}

TEST(BasicMap, AddingAnExistingKeyReplacesOnlyTheValue) {
    CBasicMap map;
    const int first = map.AddEntry("key", 3, Value(1));
    map.AddEntry("other", 5, Value(2));
    EXPECT_EQ(map.AddEntry("key", 3, Value(9)), first);
    EXPECT_EQ(map.GetValue(first), Value(9));
    EXPECT_EQ(map.GetIndex("ke", 2), -1) << "a prefix is another key";
}

TEST(BasicMap, ZeroLengthKeyIsAddedFoundCountedAndDeleted) {
    CBasicMap map;
    const int index = map.AddEntry("", 0, Value(7));
    EXPECT_EQ(map.GetKey(index), &CBasicMap::m_dummyForZeroSizedKey);
    EXPECT_EQ(map.GetIndex(nullptr, 0), index);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.Delete("", 0), Value(7));
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetIndex("", 0), -1);
}

TEST(BasicMap, AbsentKeysAndBadRowsGiveMinusOneOrNull) {
    CBasicMap map;
    EXPECT_EQ(map.GetIndex("a", 1), -1);
    EXPECT_EQ(map.Delete("a", 1), nullptr) << "no table yet";
    map.AddEntry("a", 1, Value(1));
    EXPECT_EQ(map.Delete("b", 1), nullptr);
    EXPECT_EQ(map.GetKey(-1), nullptr);
    EXPECT_EQ(map.GetValue(5), nullptr);
    EXPECT_EQ(map.GetKeyLength(5), 0u);
}

TEST(BasicMap, DeletingARowLeavesTheProbeChainsOfTheOthers) {
    CBasicMap map;
    for (int i = 0; i < 1000; ++i) map.AddEntry(&i, sizeof i, Value(i + 1));
    for (int row = 0; row < 1000; row += 2) EXPECT_EQ(map.DeleteAt(row), Value(row + 1));
    EXPECT_EQ(map.DeleteAt(0), nullptr) << "a hole";
    EXPECT_EQ(map.DeleteAt(-1), nullptr);
    EXPECT_EQ(map.DeleteAt(1000), nullptr);
    EXPECT_EQ(map.GetCount(), 500);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(map.GetIndex(&i, sizeof i), i % 2 == 0 ? -1 : i) << i;
}

TEST(BasicMap, CopyKeepsRowsAndHolesAndMoveEmptiesTheSource) {
    CBasicMap map;
    for (const char* key : {"a", "b", "c", "d"}) map.AddEntry(key, 1, Value(*key));
    map.Delete("b", 1);

    CBasicMap copy(map);
    EXPECT_EQ(Keys(copy), Keys(map));
    EXPECT_EQ(copy.GetEnd(), 4);
    EXPECT_EQ(copy.GetIndex("d", 1), map.GetIndex("d", 1));
    EXPECT_NE(copy.GetKey(0), map.GetKey(0)) << "keys are copied";

    CBasicMap assigned;
    assigned.AddEntry("zz", 2, Value(1));
    assigned = map;
    EXPECT_EQ(Keys(assigned), (std::vector<std::string>{"a", "c", "d"}));

    CBasicMap moved(std::move(map));
    EXPECT_EQ(Keys(moved), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(map.GetEnd(), 0);
    EXPECT_EQ(map.GetTableSize(), 0);
    map.AddEntry("new", 3, Value(1));  // the emptied source stays usable
    EXPECT_EQ(map.GetCount(), 1);

    moved.Clear();
    EXPECT_EQ(moved.GetEnd(), 0);
    EXPECT_EQ(moved.AddEntry("a", 1, Value(1)), 0) << "rows restart at 0";
}

TEST(BasicMap, BinaryKeysWithSharedPrefixesStayDistinct) {
    CBasicMap map;
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i)
        keys.push_back(std::string(static_cast<std::size_t>(i % 7), '\0') + std::to_string(i));
    for (std::size_t i = 0; i < keys.size(); ++i) map.AddEntry(keys[i].data(), keys[i].size(), Value(i + 1));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int index = map.GetIndex(keys[i].data(), keys[i].size());
        ASSERT_EQ(map.GetValue(index), Value(i + 1)) << i;
    }
}

TEST(PointerMaps, TypedMapsCopyKeysAndBorrowValues) {
    int a = 1, b = 2;
    ZAZ::CPtrMap<char*, int*> byName;
    byName.AddEntry("one", &a);
    byName.AddEntry("two", &b);
    EXPECT_EQ(byName["one"], &a);
    EXPECT_EQ(byName["three"], nullptr);
    EXPECT_EQ(byName.Delete("one"), &a);
    EXPECT_EQ(byName["one"], nullptr);

    const unsigned short wideKey[] = {'k', 0x00E9, 0};
    ZAZ::CPtrMap<unsigned short*, int*> byWideName;
    byWideName.AddEntry(wideKey, &b);
    EXPECT_EQ(byWideName[wideKey], &b);
    EXPECT_EQ(byWideName.GetKey(byWideName.GetBegin())[1], 0x00E9);

    ZAZ::CValueKeyPtrMap<const void*, int*> byPointer;
    byPointer.AddEntry(&a, &b);
    EXPECT_EQ(byPointer.GetEntry(&a), &b);
    EXPECT_EQ(byPointer[&b], nullptr);
    EXPECT_EQ(byPointer.GetKey(byPointer.GetBegin()), &a);

    ZAZ::CValueKeyPtrMap<int, int*> byNumber;
    byNumber.AddEntry(17, &a);
    EXPECT_EQ(byNumber[17], &a);

    ZAZ::CBasicPtrSet set;
    const int row = set.AddEntry(&a);
    EXPECT_EQ(set.AddEntry(&a), row);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Contains(&a));
    EXPECT_FALSE(set.Contains(&b));
    EXPECT_EQ(set.GetValue(row), &a);
}

TEST(StringMap, OwnsValueCopiesAndCopiesWithoutHoles) {
    ZAZ::CStringMap<char*> map;
    std::string value = "first";
    map.AddEntry("k1", value.c_str());
    value = "changed";
    EXPECT_STREQ(map["k1"], "first");
    const int row = map.AddEntry("k1", "second");  // the old copy is freed (checked by the leak checker)
    EXPECT_EQ(row, map.GetIndex("k1"));
    EXPECT_STREQ(map["k1"], "second");
    map.AddEntry("k2", "two");
    map.AddEntry("k3", "three");
    map.Delete("k2");
    EXPECT_EQ(map["k2"], nullptr);

    ZAZ::CStringMap<char*> copy(map);
    EXPECT_EQ(copy.GetEnd(), 2) << "live entries only";
    EXPECT_STREQ(copy.GetKey(1), "k3");
    EXPECT_STREQ(copy.GetValue(1), "three");

    const unsigned short key[] = {'a', 0}, text[] = {'b', 0};
    ZAZ::CStringMap<unsigned short*> wide;
    wide.AddEntry(key, text);
    EXPECT_EQ(wide[key][0], 'b');
    wide.Clear();
    EXPECT_EQ(wide.GetCount(), 0);
}

// --- Case-insensitive maps ---------------------------------------------

TEST(CIPtrMap, FindsKeysInAnyCaseAndKeepsTheKeyAsWritten) {
    int json = 1, html = 2, other = 3;
    ZAZ::CCIPtrMap<char*, int*> headers;
    const int row = headers.AddEntry("Content-Type", &json);
    EXPECT_EQ(headers["content-type"], &json);
    EXPECT_EQ(headers["CONTENT-TYPE"], &json);
    EXPECT_STREQ(headers.GetKey(row), "Content-Type");

    headers.AddEntry("Accept", &json);
    EXPECT_EQ(headers.AddEntry("ACCEPT", &html), row + 1) << "the entry keeps its place";
    EXPECT_EQ(headers.GetCount(), 2);
    EXPECT_STREQ(headers.GetKey(row + 1), "ACCEPT");
    EXPECT_EQ(headers["accept"], &html);

    EXPECT_EQ(headers.Delete("X-Absent"), nullptr);
    EXPECT_EQ(headers.GetCount(), 2);
    headers.AddEntry("Host", &other);
    EXPECT_EQ(headers.Delete("HOST"), &other);
    std::vector<std::string> keys;
    for (int i = headers.GetBegin(); i != headers.GetEnd(); i = headers.GetNext(i))
        keys.emplace_back(headers.GetKey(i));
    EXPECT_EQ(keys, (std::vector<std::string>{"Content-Type", "ACCEPT"}));
    EXPECT_EQ(headers.GetKey(7), nullptr);

    // The 8-bit mapping folds Latin-1 capitals, independent of the locale.
    headers.AddEntry("\xC9T\xC9", &other);
    EXPECT_EQ(headers["\xE9t\xE9"], &other);
}

TEST(CIPtrMap, WideKeysFoldByTheCaseTable) {
    const unsigned short written[] = {'S', 0x00C0, 0x03A3, 0}, lower[] = {'s', 0x00E0, 0x03C3, 0};
    const unsigned short longKey[] = {'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a',
                                      'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a',
                                      'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 'A', 'a', 0};
    int value = 0, longValue = 1;
    ZAZ::CCIPtrMap<unsigned short*, int*> map;
    map.AddEntry(written, &value);
    map.AddEntry(longKey, &longValue);
    EXPECT_EQ(map[lower], &value);
    EXPECT_EQ(map.GetKey(0)[1], 0x00C0);
    unsigned short longLower[41];
    for (int i = 0; i < 41; ++i) longLower[i] = longKey[i] == 'A' ? 'a' : longKey[i];
    EXPECT_EQ(map[longLower], &longValue) << "keys longer than the inline fold buffer";
    map.Clear();
    EXPECT_EQ(map[lower], nullptr);
}

struct CountedObject {
    int references = 0;
    CountedObject* OnAddRef() {
        ++references;
        return this;
    }
    void OnRelease() { --references; }
};

TEST(CIObjectMap, HoldsOneReferencePerValueUnderTheFoldedKey) {
    CountedObject first, second;
    {
        ZAZ::CCIObjectMap<unsigned short*, CountedObject*> sections;
        const unsigned short fonts[] = {'F', 'o', 'n', 't', 's', 0}, upper[] = {'F', 'O', 'N', 'T', 'S', 0};
        sections.AddEntry(fonts, &first);
        EXPECT_EQ(first.references, 1);
        sections.AddEntry(upper, &first);
        EXPECT_EQ(first.references, 1) << "re-adding the held object keeps it alive once";
        sections.AddEntry(upper, &second);
        EXPECT_EQ(first.references, 0);
        EXPECT_EQ(second.references, 1);
        EXPECT_EQ(sections.GetCount(), 1);
        EXPECT_EQ(sections[fonts], &second);
        EXPECT_EQ(sections.GetKey(0)[0], 'f') << "keys are held folded";
        sections.AddEntry(nullptr, reinterpret_cast<CountedObject*>(8));  // never dereferenced
        const unsigned short absent[] = {'x', 0};
        EXPECT_EQ(sections[absent], nullptr);
    }
    EXPECT_EQ(second.references, 0) << "destruction releases every value";
}

// --- CBasicArray --------------------------------------------------------

template <typename T>
std::vector<T> Elements(const CBasicArray<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

TEST(BasicArray, IndicesOutsideTheArrayReadTheSharedZero) {
    CBasicArray<int> array;
    array.push_back(5);
    EXPECT_EQ(array[-1], 0);
    EXPECT_EQ(array[1], 0);
    EXPECT_EQ(&array[1], &CBasicArray<int>::null);
    array[7] = 99;  // lands in the shared element
    const CBasicArray<int>& readOnly = array;
    EXPECT_EQ(readOnly[9], 0) << "the shared element reads zero again";

    CBasicArray<void*> pointers;
    EXPECT_EQ(pointers[0], nullptr);
}

TEST(BasicArray, InsertDeleteAndSizes) {
    CBasicArray<int> array;
    for (int v : {1, 2, 3}) array.push_back(v);
    array.Insert(1);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 0, 2, 3}));
    array.Insert(4);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 0, 2, 3, 0}));
    array.Insert(9);
    array.Insert(-1);
    EXPECT_EQ(array.size(), 5) << "outside 0..count nothing is inserted";
    array.Delete(0);
    array.Delete(17);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 2, 3, 0}));
    array.SetSize(6);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 2, 3, 0, 0, 0}));
    array.SetSize(1);
    EXPECT_EQ(Elements(array), (std::vector<int>{0}));
    array.Clear();
    EXPECT_EQ(array.size(), 0);
    array.push_back(4);
    EXPECT_EQ(array[0], 4);
}

TEST(BasicArray, FindGivesTheCountWhenAbsent) {
    CBasicArray<double> empty;
    EXPECT_EQ(empty.Find(1.0), 0);
    CBasicArray<double> values;
    for (double v : {3.0, std::nan(""), 1.0, 3.0}) values.push_back(v);
    EXPECT_EQ(values.Find(3.0), 0);
    EXPECT_EQ(values.Find(1.0), 2);
    EXPECT_EQ(values.Find(7.0), 4);
    EXPECT_EQ(values.Find(std::nan("")), 4) << "a NaN never matches";
}

TEST(BasicArray, SortAscendingOrWithTheCallersComparison) {
    CBasicArray<long long> numbers;
    for (long long v : {5LL, -3LL, 1LL << 40, 0LL}) numbers.push_back(v);
    numbers.Sort();
    EXPECT_EQ(Elements(numbers), (std::vector<long long>{-3, 0, 5, 1LL << 40}));
    numbers.Sort([](const void* a, const void* b) { return CBasicArray<long long>::compare(b, a); });
    EXPECT_EQ(Elements(numbers), (std::vector<long long>{1LL << 40, 5, 0, -3}));
}

TEST(BasicArray, CopiesAreIndependentAndMovesEmptyTheSource) {
    CBasicArray<int> array;
    for (int i = 0; i < 20; ++i) array.push_back(i);
    CBasicArray<int> copy(array);
    copy[0] = 100;
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(copy.size(), 20);
    CBasicArray<int> moved(std::move(array));
    EXPECT_EQ(moved[19], 19);
    EXPECT_EQ(array.size(), 0);
    copy = moved;
    EXPECT_EQ(copy[0], 0);
}

// --- CStringArray -------------------------------------------------------

TEST(StringArray, OwnsCopiesAndKeepsNulls) {
    ZAZ::CStringArray<char*> array;
    std::string text = "beta";
    const char* copy = array.Add(text.c_str());
    text = "gamma";
    EXPECT_STREQ(copy, "beta");
    array.Add(nullptr);
    array.Add("alpha");
    EXPECT_EQ(array.Find("alpha"), 2);
    EXPECT_EQ(array.Find(nullptr), 1);
    EXPECT_EQ(array.Find("delta"), 3);
    array.Sort();
    EXPECT_EQ(array[0], nullptr);
    EXPECT_STREQ(array[1], "alpha");
    EXPECT_STREQ(array[2], "beta");
    EXPECT_EQ(array[3], nullptr);

    array.SetAt(0, "zero");
    array.SetAt(5, "outside");
    EXPECT_STREQ(array[0], "zero");
    array.Insert(1) = nullptr;
    EXPECT_EQ(array.size(), 4);
    EXPECT_EQ(array.Insert(10), nullptr);
    array.Delete(0);
    EXPECT_EQ(array.size(), 3);
    array.SetSize(1);
    EXPECT_EQ(array.size(), 1);

    ZAZ::CStringArray<char*> other;
    other.Add("x");
    other = array;  // the old strings are freed, the new ones copied
    EXPECT_EQ(other.size(), 1);
    EXPECT_EQ(other[0], nullptr);
    ZAZ::CStringArray<char*> copied(array);
    EXPECT_EQ(copied.size(), 1);
}

TEST(StringArray, WideTextsSortByCodeUnit) {
    const unsigned short high[] = {0xFF01, 0}, low[] = {'b', 0}, lower[] = {'a', 'z', 0};
    ZAZ::CStringArray<unsigned short*> array;
    for (const unsigned short* text : {high, low, lower}) array.Add(text);
    array.Sort();
    EXPECT_EQ(array[0][0], 'a');
    EXPECT_EQ(array[1][0], 'b');
    EXPECT_EQ(array[2][0], 0xFF01);
    EXPECT_EQ(array.Find(low), 1);
}

// --- Queues -------------------------------------------------------------

TEST(Queue, BoundedFifoWithFront) {
    ZAZ::CQueue<long> queue(2);
    EXPECT_EQ(queue.Pop(), 0);
    EXPECT_TRUE(queue.Push(1));
    EXPECT_TRUE(queue.PushFront(2));
    EXPECT_FALSE(queue.Push(3)) << "a queue of at most 2 refuses the third";
    EXPECT_EQ(queue.size(), 2u);
    std::vector<long> items;
    for (auto* node = queue.GetBegin(); node != queue.GetEnd(); node = queue.GetNext(node)) {
        items.push_back(queue.GetItem(node));
    }
    EXPECT_EQ(items, (std::vector<long>{2, 1}));
    EXPECT_EQ(queue.Peek(), 2);
    EXPECT_EQ(queue.Pop(), 2);
    EXPECT_EQ(queue.Pop(), 1);
    EXPECT_TRUE(queue.empty());

    queue.Push(4);
    queue.Push(5);
    queue.Clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.Push(6));
    EXPECT_EQ(queue.Pop(), 6);
    EXPECT_EQ(queue.Peek(), 0);

    int target = 0;
    ZAZ::CQueue<int*> pointers;
    pointers.Push(&target);
    EXPECT_EQ(pointers.Pop(), &target);
    EXPECT_EQ(pointers.Pop(), nullptr);
}

TEST(PriorityQueue, HighestPriorityFirstAndEqualPrioritiesInOrder) {
    ZAZ::CPriorityQueue<long> queue;
    EXPECT_TRUE(queue.Push(5, 1));
    EXPECT_TRUE(queue.Push(7, 1));
    EXPECT_TRUE(queue.Push(9, 3));
    EXPECT_FALSE(queue.Push(1, -1));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.size(1), 2u);
    EXPECT_EQ(queue.size(2), 0u);
    EXPECT_EQ(queue.size(50), 0u);
    EXPECT_EQ(queue.Peek(), 9);
    EXPECT_EQ(queue.Pop(), 9);
    EXPECT_EQ(queue.Pop(), 5);
    EXPECT_EQ(queue.Pop(), 7);
    EXPECT_EQ(queue.Pop(), 0);
    EXPECT_TRUE(queue.empty());

    ZAZ::CPriorityQueue<long> bounded(1);
    EXPECT_TRUE(bounded.Push(1, 0));
    EXPECT_FALSE(bounded.Push(2, 4));
    bounded.Clear();
    EXPECT_TRUE(bounded.empty());
    EXPECT_TRUE(bounded.Push(3, 2));
    EXPECT_EQ(bounded.Pop(), 3);
}

}  // namespace
