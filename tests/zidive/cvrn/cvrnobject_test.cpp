// The helper layer's views of PDF values: kinds and their neutral answers,
// new values, dictionaries and arrays with their index bounds, text strings
// written and read in every form, reference chains of a parsed file, the
// name tables, and the vocabulary types.
#include "zidive/cvrn/cvrnobject.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>
#include <variant>

#include "pdfbuilder.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace cvrn {
namespace {

// Exercises the RcRaw views, which wrap a PDF object and answer by kind, together with the small
// types they return: Option, Result, OneOf and shared pointers. Most tests build values in memory,
// read them back through the views and compare kinds, bounds or stored bytes. The reference tests
// instead open the file text made by ChainFile and follow its chains with derefRecursive. The
// string tests switch the LC_CTYPE locale of the process and set it back to "C" when they finish,
// since the other tests share it.
TEST(CvrnObject, AnEmptyViewAnswersNeutrally) {
    const RcRawObject empty;
    EXPECT_EQ(empty.kind(), 0);
    EXPECT_FALSE(empty.isBool() || empty.isInt() || empty.isReal() || empty.isString() || empty.isName() ||
                 empty.isReference() || empty.isArray() || empty.isDictionary());
    EXPECT_FALSE(empty.asBool() || empty.asInt() || empty.asReal() || empty.asString() || empty.asName() ||
                 empty.asReference() || empty.asArray() || empty.asDictionary());
    EXPECT_EQ(empty.ptr(), nullptr);
    // The Option is filled and holds an empty view: a value that is no reference resolves to
    // itself, even when there is no value at all. An empty Option is the answer for a chain that
    // cannot be resolved, as in the chain test below.
    const Option<RcRawObject> same = derefRecursive(empty);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->kind(), 0);
}

// Each kind answers its own test and view only; an integer is no real and
// a real no integer.
TEST(CvrnObject, EveryKindHasItsOwnTestAndViewOnly) {
    const RcRawArray array;
    const RcRawDictionary dictionary;
    // The kinds run from 1 to 7 in the same order as the arrays tests and views below, which are
    // read at kind - 1. A new kind has to be added at the matching place in all three.
    const struct {
        const char* name;
        RcRawObject object;
        int kind;
    } cases[] = {
        {"bool", RcRawBool(true), 1},    {"int", RcRawInt(-7), 2},    {"real", RcRawReal(2.5), 3},
        {"string", RcRawString("s"), 4}, {"name", RcRawName("N"), 5}, {"array", array, 6},
        {"dictionary", dictionary, 7},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const RcRawObject& o = test.object;
        EXPECT_EQ(o.kind(), test.kind);
        const bool tests[] = {o.isBool(), o.isInt(),   o.isReal(),      o.isString(),
                              o.isName(), o.isArray(), o.isDictionary()};
        const bool views[] = {o.asBool().has_value(),      o.asInt().has_value(),  o.asReal().has_value(),
                              o.asString().has_value(),    o.asName().has_value(), o.asArray().has_value(),
                              o.asDictionary().has_value()};
        for (int kind = 1; kind <= 7; ++kind) {
            EXPECT_EQ(tests[kind - 1], kind == test.kind) << kind;
            EXPECT_EQ(views[kind - 1], kind == test.kind) << kind;
        }
        EXPECT_FALSE(o.isReference() || o.asReference());
        // A direct value comes back as the same object, not as a copy.
        EXPECT_EQ(derefRecursive(o)->ptr(), o.ptr());
    }
    EXPECT_TRUE(RcRawObject(RcRawBool(true)).asBool()->value());
    EXPECT_EQ(RcRawObject(RcRawInt(-7)).asInt()->value(), -7);
    EXPECT_EQ(RcRawObject(RcRawReal(2.5)).asReal()->value(), 2.5);
    EXPECT_EQ(RcRawObject(RcRawName("N")).asName()->value(), "N");
}

TEST(CvrnObject, ViewsShareTheirValue) {
    RcRawDictionary dictionary;
    const RcRawObject general = dictionary;
    EXPECT_EQ(general.ptr(), dictionary.ptr());
    // The second view is made from the general one, yet the insert through it shows up in the
    // first, because all three refer to one dictionary object. Copying a view therefore gives no
    // independent value to change.
    RcRawDictionary again = *general.asDictionary();
    again.insert("Key", RcRawInt(1));
    EXPECT_EQ(dictionary.size(), 1);
    EXPECT_TRUE(dictionary.contains("Key"));
}

TEST(CvrnObject, NamesCompareTheirBytesAndStopAtNul) {
    // The explicit length 4 gets the NUL byte into the string. The value ends before it, as "Fo";
    // "Foo" is what would result if the NUL were merely skipped, and "F" checks that a prefix is
    // no match.
    const RcRawName name(std::string("Fo\0o", 4));
    EXPECT_EQ(name.value(), "Fo");
    EXPECT_TRUE(name.is("Fo"));
    EXPECT_FALSE(name.is("F"));
    EXPECT_FALSE(name.is("Foo"));
    EXPECT_FALSE(name.is(""));
}

TEST(CvrnObject, DictionaryFindsStoredValuesAndBoundsItsIndexes) {
    RcRawDictionary dictionary;
    EXPECT_EQ(dictionary.insert(StdKey::Type, RcRawName("StructElem")), 0);
    dictionary.insert("S", RcRawName("P"));
    dictionary.insert(StdKey::Lang, RcRawString("en"));
    EXPECT_EQ(dictionary.size(), 3);
    // Enumerators and text name the same entries: S went in as text and is found by enumerator,
    // while Type went in by enumerator and is found as text.
    EXPECT_TRUE(dictionary.contains(StdKey::S));
    EXPECT_TRUE(dictionary.find("Type")->asName()->is("StructElem"));
    EXPECT_FALSE(dictionary.find(StdKey::K));
    EXPECT_FALSE(dictionary.contains("K"));
    // A key view ends at its NUL byte.
    EXPECT_TRUE(dictionary.find(std::string_view("S\0x", 3)));
    EXPECT_EQ(dictionary.indexOf("Lang"), 2);
    EXPECT_EQ(dictionary.indexOf("Alt"), -1);
    EXPECT_EQ(dictionary.keyAt(0), "Type");
    // Indexes outside 0 to size() - 1 give an empty key and no failure, both one past the end and
    // below zero.
    EXPECT_EQ(dictionary.keyAt(dictionary.size()), "");
    EXPECT_EQ(dictionary.keyAt(-1), "");
    // Replacing keeps the entry's place.
    dictionary.insert("S", RcRawName("H1"));
    EXPECT_EQ(dictionary.indexOf("S"), 1);
    EXPECT_TRUE(dictionary.find(StdKey::S)->asName()->is("H1"));
    // Removing renumbers the keys behind it.
    dictionary.remove(StdKey::Type);
    // Removing a key that is not there changes nothing: three entries less Type leave two. Lang
    // moves from index 2 to 1, so an index kept across a removal may name another entry.
    dictionary.remove("Absent");
    EXPECT_EQ(dictionary.size(), 2);
    EXPECT_EQ(dictionary.keyAt(0), "S");
    EXPECT_EQ(dictionary.keyAt(1), "Lang");
    EXPECT_EQ(dictionary.indexOf("Lang"), 1);
    EXPECT_EQ(dictionary.keyAt(2), "");
}

TEST(CvrnObject, ArrayElementsAndTheirBounds) {
    RcRawArray array;
    array.push(RcRawInt(1));
    // An empty view takes up a place of its own. The element at 1 is therefore present with kind
    // 0, whereas index 3 gives no element at all.
    array.push(RcRawObject());
    array.push(RcRawReal(3));
    EXPECT_EQ(array.size(), 3);
    ASSERT_TRUE(array.at(1));
    EXPECT_EQ(array.at(1)->kind(), 0);
    EXPECT_FALSE(array.at(array.size()));
    EXPECT_FALSE(array.at(-1));
    array.assign(1, RcRawName("Two"));
    // Index 3 equals the size, and assigning there is ignored and does not grow the array; push is
    // what appends. The size of 2 after the one effective removal confirms it.
    array.assign(3, RcRawName("Outside"));
    EXPECT_TRUE(array.at(1)->asName()->is("Two"));
    array.remove(0);
    array.remove(5);
    EXPECT_EQ(array.size(), 2);
    // This is the 3 pushed last, moved from index 2 to 1 by the removal of the first element. It
    // is still a real although its value is whole.
    EXPECT_TRUE(array.at(1)->isReal());
}

// Takes the stored bytes with their length, because UTF-16BE text contains zero bytes at which a
// plain C string would end.
std::string Bytes(const RcRawString& text) {
    const PDF::CString& bytes = text.ptr()->GetStringValue();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.GetLength()));
}

// UTF-8 goes in as PDFDocEncoding when that holds it, else as UTF-16BE
// with its mark, and comes back as the same UTF-8 under any locale.
TEST(CvrnObject, TextStringsAreWrittenAsTextStringsAndReadAsUtf8) {
    // Literals are split before a letter such as e because a hex escape would take it as a further
    // digit. Byte strings containing zeros are given their length, as they would otherwise end at
    // the first one. The emoji U+1F600 lies outside 16 bits and is stored as the surrogate pair
    // D83D DE00.
    const struct {
        const char* name;
        std::string text;
        std::string bytes;
    } cases[] = {
        {"ascii", "Title", "Title"},
        {"latin",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xFC\xDF"
         "e"},
        {"bullet, in PDFDocEncoding's own range", "\xE2\x80\xA2", "\x80"},
        {"greek", "\xCE\x95\xCE\xBB", std::string("\xFE\xFF\x03\x95\x03\xBB", 6)},
        {"emoji", "a\xF0\x9F\x98\x80", std::string("\xFE\xFF\x00\x61\xD8\x3D\xDE\x00", 8)},
        {"empty", "", ""},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        // setlocale returns null when the system lacks the locale; without this check the loop
        // would run under the previous locale and prove nothing.
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(locale) + " " + test.name);
            const RcRawString text(test.text);
            EXPECT_EQ(Bytes(text), test.bytes);
            // length() counts stored bytes, not characters: the two Greek letters take 2 bytes for
            // the mark and 2 each, which makes 6.
            EXPECT_EQ(text.length(), static_cast<int>(test.bytes.size()));
            EXPECT_EQ(text.value(), test.text);
        }
    }
    std::setlocale(LC_CTYPE, "C");
    // Text ends at a NUL byte, so of five bytes only "ab" is stored. Ill-formed UTF-8, here the
    // overlong form C0 AF, leaves the whole string empty, including the valid "a" before it.
    EXPECT_EQ(RcRawString(std::string("ab\0cd", 5)).length(), 2);
    EXPECT_EQ(RcRawString("a\xC0\xAF").length(), 0);
}

// Strings read from files come back as UTF-8 in every form they may have,
// each ill-formed unit replaced by U+FFFD and the rest kept.
TEST(CvrnObject, StringsOfEveryFormReadAsUtf8) {
    // One U+FFFD stands for a lone surrogate, for a single byte left over at the end of UTF-16,
    // and for the three bytes ED A0 80, which would encode a surrogate. Byte order marks choose
    // the decoding and are not part of the text.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"PDFDocEncoding", "caf\xE9 \x8Dquoted\x8E \x93",
         "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xEF\xAC\x81"},
        {"undefined PDFDocEncoding code",
         "a\x7F"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-16BE", std::string("\xFE\xFF\x00\xE9\x4E\x2D", 6), "\xC3\xA9\xE4\xB8\xAD"},
        {"UTF-16LE", std::string("\xFF\xFE\xE9\x00", 4), "\xC3\xA9"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"lone surrogate", std::string("\xFE\xFF\x00T\xD8\x00\x00i", 8), "T\xEF\xBF\xBDi"},
        {"odd byte", std::string("\xFE\xFF\x00T\x00", 5), "T\xEF\xBF\xBD"},
        {"ill-formed UTF-8", "\xEF\xBB\xBFx\xFFy\xED\xA0\x80", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The object is built from raw bytes, because the RcRawString constructor would take them
        // as UTF-8 and encode them anew.
        const RcRawObject object(PDF::CObjectPtr(new PDF::CStringObject(
            reinterpret_cast<const unsigned char*>(test.bytes.data()), static_cast<int>(test.bytes.size()))));
        EXPECT_EQ(object.asString()->value(), test.text);
    }
}

// A file whose objects chain references: object n holds a reference to n +
// 1 up to 15, which holds 42; 20 refers to itself.
std::string ChainFile() {
    PDF::Testing::CPdfBuilder pdf;
    // K starts a chain of four references, Kids one of six and one of a single reference, followed
    // by a null, so that dictionary entries and array elements are covered as well as numbered
    // objects.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /K 12 0 R /Kids [10 0 R 15 0 R null] >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (int number = 10; number < 15; ++number) pdf.Object(number, std::to_string(number + 1) + " 0 R");
    pdf.Object(15, "42");
    pdf.Object(20, "20 0 R");
    pdf.XRefTable("/Size 21 /Root 1 0 R");
    return pdf.Text();
}

TEST(CvrnObject, ChainsOfUpToFiveReferencesResolve) {
    const PDF::CByteStreamPtr bytes = PDF::Testing::Memory(ChainFile());
    PDF::CFile file(nullptr);
    ASSERT_TRUE(file.Open(bytes.Get(), false));
    const RcRawDictionary root =
        *derefRecursive(*RcRawObject(file.GetTrailer()).asDictionary()->find("Root"))->asDictionary();
    // The entry is stored as the numbered object 12, whose chain ends at 42.
    const Option<RcRawObject> k = root.find(StdKey::K);
    ASSERT_TRUE(k);
    // find returns the entry as it is stored and does not follow it; resolving is a separate step
    // for the caller.
    EXPECT_TRUE(k->isReference());
    EXPECT_EQ(k->ptr()->GetObjNumber(), 12);
    EXPECT_EQ(derefRecursive(*k)->asInt()->value(), 42);
    const RcRawArray kids = *root.find("Kids")->asArray();
    // The numbered object itself counts as the first reference. From 11 the chain is 11, 12, 13,
    // 14, 15, which makes five and resolves to 42; starting at 10 adds a sixth and gives no value.
    // Object 20 never reaches a value and ends the same way.
    const struct {
        const char* name;
        int number;
        bool resolves;
    } cases[] = {
        {"five references", 11, true}, {"one reference", 15, true},          {"four references", 12, true},
        {"six references", 10, false}, {"a reference to itself", 20, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const RcRawObject start(file.GetObject(test.number, 0));
        // Even object 15, whose value is the integer 42, is seen as a reference when fetched by
        // its number.
        ASSERT_TRUE(start.isReference());
        const Option<RcRawObject> end = derefRecursive(start);
        // Stops before end is used, since an Option without a value must not be dereferenced.
        ASSERT_EQ(end.has_value(), test.resolves);
        if (test.resolves) {
            EXPECT_EQ(end->asInt()->value(), 42);
        }
    }
    // The first element points to object 10, whose six references are too many. The second needs a
    // single deref() from 15 to 42, and the null reads like an empty view, with kind 0.
    EXPECT_FALSE(derefRecursive(*kids.at(0)));
    EXPECT_EQ(kids.at(1)->asReference()->deref()->GetIntegerValue(), 42);
    EXPECT_EQ(kids.at(2)->kind(), 0);
    file.Close();
}

TEST(CvrnObject, NameListsSplitIntoTrimmedNonEmptyPieces) {
    const struct {
        std::string_view list;
        std::vector<std::string_view> names;
    } cases[] = {
        {" A ,\tBee,, C  ,", {"A", "Bee", "C"}},
        {"Only", {"Only"}},
        {"", {}},
        {" , ,", {}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(NameMappingBase::splitEnumStr(test.list), test.names) << test.list;
    const std::string_view list = "One, Two";
    // The pieces point into the list and own no text: "Two" begins 5 characters in, after "One, ".
    // The list has to outlive the names split from it.
    EXPECT_EQ(NameMappingBase::splitEnumStr(list)[1].data(), list.data() + 5);
}

TEST(CvrnObject, TheNameTablesNameEveryEnumerator) {
    const auto& keys = NameMapping<StdKey>::names;
    // A name is looked up with the enumerator's value as its index, so names and enumerators must
    // keep the same order. A name missing in the middle would shift all those behind it.
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys[0], "Unknown");
    EXPECT_EQ(keys[static_cast<int>(StdKey::ActualText)], "ActualText");
    EXPECT_EQ(keys[static_cast<int>(StdKey::RoleMap)], "RoleMap");
    EXPECT_EQ(keys[13], "Type");
    const auto& types = NameMapping<StructElemType>::names;
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[static_cast<int>(StructElemType::StructTreeRoot)], "StructTreeRoot");
}

TEST(CvrnObject, ResultsHoldAValueOrThrowTheirError) {
    Result<int> good = 5;
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 5);
    // value() gives access to the held value itself, so the assignment is seen through
    // std::get<0>. Index 0 is the value and index 1 the error.
    good.value() = 6;
    EXPECT_EQ(std::get<0>(good), 6);
    Result<Ok> bad = fail(0x80300105, "Unable to read StructTreeRoot");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.index(), 1u);
    EXPECT_EQ(bad.error().code, 0x80300105u);
    try {
        // Asking a failed result for its value throws the error it holds, with code and message
        // unchanged. Callers have to test ok() first or be ready to catch ZazError.
        bad.value();
        ADD_FAILURE() << "no exception";
    } catch (const ZazError& error) {
        EXPECT_EQ(error.code, 0x80300105u);
        EXPECT_EQ(error.message, "Unable to read StructTreeRoot");
    }
}

TEST(CvrnObject, OptionsChainAndOneOfsVisitTheirAlternative) {
    const Option<int> three = 3, none;
    // transform may change the type: the int 3 becomes the double 7.5.
    EXPECT_EQ(three.transform([](int v) { return v * 2.5; }).value_or(0), 7.5);
    EXPECT_FALSE(none.transform([](int v) { return v; }));
    // half returns an Option itself, which and_then passes on without nesting it: 8 gives 4, while
    // the odd 3 gives none. With no value to start from, the function's result plays no part.
    const auto half = [](int v) { return v % 2 == 0 ? Option<int>(v / 2) : Option<int>(); };
    EXPECT_FALSE(three.and_then(half));
    EXPECT_EQ(Option<int>(8).and_then(half).value_or(0), 4);
    EXPECT_FALSE(none.and_then(half));
    const auto describe = [](const OneOf<int, double>& number) {
        return std::visit(
            Overload{[](int) { return std::string("int"); }, [](double) { return std::string("real"); }},
            number);
    };
    EXPECT_EQ(describe(OneOf<int, double>(1)), "int");
    EXPECT_EQ(describe(OneOf<int, double>(1.0)), "real");
}

TEST(CvrnObject, SharedPointersHoldOneReferenceOfTheirObject) {
    const PDF::CObjectPtr object(new PDF::CDictionaryObject());
    EXPECT_EQ(zaz_ptr_to_shared_ptr<PDF::CObject>(nullptr), nullptr);
    {
        // The shared pointer takes a reference of its own next to the one held by object, which
        // makes two. The copy shares that same reference, so the count stays at 2 and not 3, and
        // it falls back to 1 when both are gone.
        std::shared_ptr<PDF::CObject> shared = zaz_ptr_to_shared_ptr(object.Get());
        EXPECT_EQ(shared.get(), object.Get());
        const std::shared_ptr<PDF::CObject> copy = shared;
        EXPECT_EQ(object->OnGetRefCount(), 2);
    }
    EXPECT_EQ(object->OnGetRefCount(), 1);
}

}  // namespace
}  // namespace cvrn
