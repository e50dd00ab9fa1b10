#include "zidive/object/pdfobject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObject* Invalid() {
    return reinterpret_cast<CObject*>(std::uintptr_t{16});
}

// Calls members through absent pointers on purpose, which the sanitizer's
// null check would stop.
__attribute__((no_sanitize("undefined"))) void ExpectDefaultsThroughAbsentPointers() {
    const CObjectPtr empty;
    for (CObject* object : {empty.Get(), Invalid()}) {
        EXPECT_EQ(object->GetType(), eNull);
        EXPECT_FALSE(object->IsDictionary());
        EXPECT_EQ(object->GetIndex("Type"), -1);
        EXPECT_EQ(object->AddEntry("Type", new CIntegerObject(1)), -1);
        EXPECT_EQ(object->GetEntry("Type"), nullptr);
        EXPECT_EQ(object->GetStringValue().GetLength(), 0);
        EXPECT_EQ(object->GetObjStmCategory(), kNoObjectStream);
        EXPECT_TRUE(object->GetLength() == 0 && object->Tell() == 0 && object->GetName() == nullptr);
        object->ReportError(new ZAZ::CError(0x80000001));  // destroyed, not leaked
        EXPECT_EQ(CObjectPtr::CProxy(object)["Type"], nullptr);
        EXPECT_EQ(CObjectPtr::CProxy(object)[0], nullptr);
    }
}

TEST(Object, NullAndSmallPointersAnswerTheDefaults) {
    ExpectDefaultsThroughAbsentPointers();
    CObjectPtr::CProxy(nullptr).ReportError(new ZAZ::CError(0x80000001));
    EXPECT_EQ(CObjectPtr::CProxy(Invalid()).GetValueObject(), nullptr);
}

TEST(Object, ScalarsConvertLikeTheMachine) {
    CObjectPtr big = new CIntegerObject(4294967301LL), negative = new CIntegerObject(-5),
               real = new CRealObject(-2.7);
    EXPECT_EQ(big->GetIntegerValue(), 5);
    EXPECT_EQ(big->Tell(), 4294967301LL);
    EXPECT_EQ(negative->Tell(), -5);
    EXPECT_EQ(negative->GetRealValue(), -5.0);
    EXPECT_EQ(real->GetIntegerValue(), -2);
    EXPECT_EQ(real->Tell(), -2);
    EXPECT_EQ(CObjectPtr(new CRealObject(1e300))->Tell(), std::numeric_limits<long long>::max());
    EXPECT_EQ(CObjectPtr(new CRealObject(std::numeric_limits<double>::quiet_NaN()))->Tell(), 0);
    EXPECT_TRUE(CObjectPtr(new CBooleanObject(true))->GetBooleanValue());

    // Only numbered objects compare.
    CObjectPtr same = new CIntegerObject(-5);
    EXPECT_FALSE(negative->IsEqual(*same));
    EXPECT_FALSE(negative->IsNotEqual(*same));

    CObjectPtr dictionary = new CDictionaryObject, name = new CNameObject("Type");
    for (CObject* object : {big.Get(), name.Get(), dictionary.Get()})
        EXPECT_EQ(object->GetStringValue().GetLength(), 0);
    EXPECT_EQ(name->GetStringValue().GetData(), nullptr);
}

TEST(Object, StringsAndNames) {
    const unsigned char bytes[] = {'T', 0, 'y'};
    CObjectPtr string = new CStringObject(bytes, 3), typeString = new CStringObject(CString("Type"));
    EXPECT_EQ(string->GetLength(), 3);
    EXPECT_TRUE(string->IsString());
    EXPECT_FALSE(typeString->NameIs("Type"));

    CObjectPtr name = new CNameObject("Type");
    EXPECT_TRUE(name->NameIs("Type"));
    EXPECT_FALSE(name->NameIs("type"));
    EXPECT_FALSE(name->NameIs(nullptr));

    const unsigned short text[] = {0x4E2D, 'A', 0}, lone[] = {0xD800, 0};
    EXPECT_STREQ(CObjectPtr(new CNameObject(text))->GetName(),
                 "\xE4\xB8\xAD"
                 "A");
    EXPECT_STREQ(CObjectPtr(new CNameObject(static_cast<const unsigned short*>(nullptr)))->GetName(), "");
    EXPECT_STREQ(CObjectPtr(new CNameObject(lone))->GetName(), "");
    EXPECT_STREQ(CObjectPtr(new CNameObject(static_cast<const char*>(nullptr)))->GetName(), "");
}

std::string Names(CObject* array) {
    std::string names;
    for (int i = 0; i < array->GetSize(); ++i) names += array->GetAt(i) ? array->GetAt(i)->GetName() : "-";
    return names;
}

TEST(Array, KeepsItsElementsAndIgnoresBadIndices) {
    CObjectPtr array = new CArrayObject;
    for (const char* name : {"a", "b", "c"}) array->Add(new CNameObject(name));
    CObjectPtr kept = new CNameObject("x");
    EXPECT_EQ(array->GetAt(3), nullptr);
    EXPECT_EQ(array->GetAt(-1), nullptr);
    array->SetAt(3, kept);
    array->Delete(5);
    array->Delete(-1);
    EXPECT_EQ(Names(array), "abc");
    EXPECT_EQ(kept->OnGetRefCount(), 1);

    array->SetAt(1, kept);
    array->SetAt(2, nullptr);
    EXPECT_EQ(Names(array), "ax-");
    array->Insert(0);
    array->Insert(4);
    EXPECT_EQ(Names(array), "-ax--");
    array->Delete(1);
    EXPECT_EQ(Names(array), "-x--");
    array->SetSize(1);
    EXPECT_EQ(Names(array), "-");
    EXPECT_EQ(kept->OnGetRefCount(), 1);
    array->SetSize(5);
    EXPECT_EQ(array->GetSize(), 5);
    EXPECT_EQ(Names(array), "-----");
    EXPECT_EQ(array.GetProxy()[0], nullptr);
}

std::string Keys(CObject* dictionary) {
    std::string keys;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        keys += std::string(dictionary->GetKey(p)) + "=" + dictionary->GetValue(p)->GetName() + " ";
    return keys;
}

TEST(Dictionary, IteratesInInsertionOrderWithHoles) {
    CObjectPtr dictionary = new CDictionaryObject;
    EXPECT_EQ(dictionary->GetBegin(), dictionary->GetEnd());
    EXPECT_EQ(dictionary->AddEntry("Type", new CNameObject("A")), 0);
    dictionary->AddEntry("Subtype", new CNameObject("B"));
    dictionary->AddEntry("Length", new CNameObject("C"));
    EXPECT_EQ(dictionary->AddEntry("Type", new CNameObject("D")), 0);
    EXPECT_EQ(Keys(dictionary), "Type=D Subtype=B Length=C ");

    dictionary->DeleteEntry("Subtype");
    dictionary->DeleteEntry("Missing");
    EXPECT_EQ(dictionary->GetKey(1), nullptr);
    EXPECT_EQ(dictionary->GetValue(1), nullptr);
    dictionary->AddEntry("Subtype", new CNameObject("E"));
    EXPECT_EQ(Keys(dictionary), "Type=D Length=C Subtype=E ");
    EXPECT_EQ(dictionary->GetEnd(), 4);
    EXPECT_EQ(dictionary->GetSize(), 3);
    EXPECT_EQ(dictionary->GetIndex("Subtype"), 3);

    // A key without value counts but is neither found nor iterated.
    dictionary->AddEntry("A", nullptr);
    EXPECT_EQ(dictionary->GetSize(), 4);
    EXPECT_EQ(dictionary->GetIndex("A"), -1);
    EXPECT_EQ(dictionary->GetEntry("A"), nullptr);
    EXPECT_STREQ(dictionary->GetKey(4), "A");
    EXPECT_EQ(Keys(dictionary), "Type=D Length=C Subtype=E ");
    dictionary->AddEntry("Z", new CNameObject("F"));
    EXPECT_EQ(dictionary->GetNext(3), 5);

    EXPECT_EQ(dictionary->GetEntry(nullptr), nullptr);
    EXPECT_EQ(dictionary->GetKey(-1), nullptr);
    EXPECT_EQ(dictionary->GetKey(99), nullptr);
    dictionary->AddEntry("type", new CNameObject("G"));
    EXPECT_STREQ(dictionary->GetEntry("type")->GetName(), "G");
    EXPECT_STREQ((*dictionary)["Type"]->GetName(), "D");
    EXPECT_STREQ(dictionary.GetProxy()["Type"]->GetName(), "D");

    static_cast<CDictionaryObject*>(dictionary.Get())->Clear();
    EXPECT_EQ(dictionary->GetEnd(), 0);
    EXPECT_EQ(dictionary->AddEntry("Type", new CNameObject("H")), 0);
}

// Parsed integers and names may be shared values: whatever the range or
// length, and once the set of shared names is full, each reads as asked.
TEST(SharedValues, ReadAsTheValueAsked) {
    for (const long long value : {std::numeric_limits<long long>::min(), -257LL, -256LL, -1LL, 0LL, 2047LL,
                                  2048LL, std::numeric_limits<long long>::max()}) {
        const CObjectPtr shared = CIntegerObject::Shared(value);
        EXPECT_TRUE(shared->IsInteger());
        EXPECT_EQ(shared->Tell(), value);
    }
    // Larger integers share a small cache; a value pushed out of it stays
    // with its holders.
    const CObjectPtr held = CIntegerObject::Shared(100000);
    for (long long value = 100001; value < 101000; ++value)
        EXPECT_EQ(CIntegerObject::Shared(value)->Tell(), value);
    EXPECT_EQ(held->Tell(), 100000);
    std::vector<std::string> names = {"", "Type", std::string(48, 'n'), std::string(49, 'n')};
    for (int i = 0; i < 3000; ++i) names.push_back("N" + std::to_string(i));
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& name : names) {
            const CObjectPtr shared = CNameObject::Shared(name.c_str());
            ASSERT_TRUE(shared->IsName());
            EXPECT_EQ(shared->GetName(), name);
        }
    }
    EXPECT_STREQ(CNameObject::Shared(nullptr)->GetName(), "");
}

// Past a few keys lookups go through a hash index; keys come from a set
// shared by all dictionaries until it is full, and long keys never do.
TEST(Dictionary, ManyKeysStayFoundInOrderWithStableTexts) {
    constexpr int kKeys = 20000;  // more distinct keys than the shared set takes
    const std::string longKey(300, 'L');
    CObjectPtr dictionary = new CDictionaryObject;
    const auto key = [](int i) { return "Key" + std::to_string(i); };
    dictionary->AddEntry(longKey.c_str(), new CIntegerObject(-1));
    const char* firstKey = dictionary->GetKey(0);
    for (int i = 0; i < kKeys; ++i)
        EXPECT_EQ(dictionary->AddEntry(key(i).c_str(), new CIntegerObject(i)), i + 1);
    EXPECT_EQ(dictionary->GetKey(0), firstKey);
    EXPECT_EQ(dictionary->GetKey(0), longKey);
    for (int i = 0; i < kKeys; i += 3) dictionary->DeleteEntry(key(i).c_str());
    EXPECT_EQ(dictionary->AddEntry(key(0).c_str(), new CIntegerObject(0)), kKeys + 1);
    EXPECT_EQ(dictionary->AddEntry(key(1).c_str(), new CIntegerObject(10)), 2);

    std::vector<int> expected = {0};
    for (int i = 0; i < kKeys; ++i)
        if (i % 3 != 0) expected.push_back(i + 1);
    expected.push_back(kKeys + 1);
    std::vector<int> positions;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        positions.push_back(p);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(dictionary->GetKey(kKeys), key(kKeys - 1));
    EXPECT_EQ(dictionary->GetSize(), kKeys - (kKeys + 2) / 3 + 2);
    for (int i = 0; i < kKeys; ++i) {
        const int index = dictionary->GetIndex(key(i).c_str());
        if (i == 0)
            EXPECT_EQ(index, kKeys + 1);
        else if (i % 3 == 0)
            EXPECT_EQ(index, -1) << i;
        else
            EXPECT_EQ(index, i + 1) << i;
    }
    EXPECT_EQ(dictionary->GetEntry(key(1).c_str())->GetIntegerValue(), 10);
    EXPECT_EQ(dictionary->GetEntry(longKey.c_str())->GetIntegerValue(), -1);
    EXPECT_EQ(dictionary->GetEntry("Key"), nullptr);
}

TEST(Dictionary, HoldsOneReferencePerValueAndUserData) {
    CObjectPtr value = new CIntegerObject(7);
    {
        CObjectPtr dictionary = new CDictionaryObject;
        dictionary->AddEntry("A", value);
        dictionary->AddEntry("B", value);
        EXPECT_EQ(value->OnGetRefCount(), 3);
        dictionary->AddEntry("A", value);  // replacing by itself
        EXPECT_EQ(value->OnGetRefCount(), 3);
        dictionary->DeleteEntry("B");
        EXPECT_EQ(value->OnGetRefCount(), 2);
        int owner = 0;
        dictionary->SetUserData(&owner);
        EXPECT_EQ(dictionary->GetUserData(), &owner);
        EXPECT_EQ(CObjectPtr(new CArrayObject)->GetUserData(), nullptr);
    }
    EXPECT_EQ(value->OnGetRefCount(), 1);
}

}  // namespace
}  // namespace PDF
