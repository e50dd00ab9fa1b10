/*
 * Reads JSON from UTF-16 text and from streams, writes it to buffers and text writers, and checks
 * both directions down to exact messages and bytes. CValue::Read builds a tree, or throws a CError
 * by pointer that the catching side must delete. CValue::Write lays the tree out with indentation;
 * for a buffer it is called once to measure and once to fill. The reader is lenient and accepts
 * forms such as 007, while the writer keeps to strict JSON. The last tests use hostile and
 * truncated texts and trees generated by a Python script.
 */
#include "radeze/bsejson.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ::JSON {
namespace {

using Testing::ReadRest;
using Testing::TBytes;

// A view of the string's own buffer: valid while text lives, which for a temporary means until the
// full expression ends.
const unsigned short* U(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

std::u16string Text(const unsigned short* text) {
    return text == nullptr ? u"<null>" : std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The error a text throws: code and message; code 0 when it reads.
struct TOutcome {
    int code = 0;
    std::u16string message;
};

// Reads for the sake of the error alone; the value of a text that reads is dropped.
TOutcome ReadOutcome(const std::u16string& text) {
    try {
        CValue::Read(U(text));
    } catch (CError* error) {
        // The error arrives as a heap object. The unique_ptr deletes it on return, after code and
        // message have been copied into the result.
        const std::unique_ptr<CError> owned(error);
        return {error->GetCode(), Text(error->GetMessage())};
    }
    return {};
}

std::u16string Written(const CValue& value) {
    // With no buffer, Write returns the units needed, counting the terminating zero: 5 for true.
    // The vector therefore fits exactly, and Text finds the zero it stops at.
    const unsigned long units = value.Write(nullptr, 0);
    std::vector<unsigned short> buffer(units);
    EXPECT_EQ(value.Write(buffer.data(), units), units);
    return Text(buffer.data());
}

std::u16string Rewritten(const std::u16string& text) {
    return Written(CValue::Read(U(text)));
}

// The UTF-8 text a text writer of the encoding receives.
std::string WrittenToStream(const CValue& value, CTextStream::TEncoding encoding) {
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    {
        // The writer hands its last bytes on as it goes.
        const CObjectPtr<CTextOutputStream> writer(
            new CTextOutputStream(target, encoding, false, CTextStream::eLF));
        value.Write(writer);
    }
    // Goes back to the start, so that ReadRest sees everything the writer put into the target.
    target->Reset();
    const TBytes bytes = ReadRest(target);
    return std::string(bytes.begin(), bytes.end());
}

// Names the encoding outright instead of asking for detection, so bytes without a mark are decoded
// as UTF-8.
CValue ReadFromStream(const std::string& utf8) {
    const CObjectPtr<CMemoryStream> source(new CMemoryStream(utf8.data(), utf8.size()));
    const CObjectPtr<CTextInputStream> reader(new CTextInputStream(source, CTextStream::eUTF8));
    return CValue::Read(reader);
}

TEST(JsonReadTest, MalformedTextsThrowTheirCodeAndMessage) {
    // Code 2 goes with a token, or the text's end, found where a value is due; code 1 covers the
    // other faults. So [1,] gives 2, because the bracket arrives in place of an element, but
    // {"a":1,} gives 1, because a member name was due. The control character 0x01 counts as blank,
    // which is why the second text is reported as ended.
    const struct {
        std::u16string text;
        int code;
        std::u16string message;
    } cases[] = {
        {u"", 2, u"Unexpected token EOF."},
        {u" \t\r\n\x01 ", 2, u"Unexpected token EOF."},
        {u"[1,]", 2, u"Unexpected token ]."},
        {u":", 2, u"Unexpected token :."},
        {u"{\"a\":1,}", 1, u"Unexpected token in object."},
        {u"{1:2}", 1, u"Unexpected token in object."},
        {u"[1 2]", 1, u"Missing comma in array."},
        {u"{\"a\":1 \"b\":2}", 1, u"Missing comma in object."},
        {u"{\"a\" 1}", 1, u"Missing colon in object."},
        {u"-", 1, u"Unexpected character."},
        {u".5", 1, u"Unexpected character."},
        {u"[nullx]", 1, u"Unexpected character."},
        // A unit beyond ASCII whose low byte is a comma starts no token.
        {u"\u012C", 1, u"Unexpected character."},
        {u"1e", 1, u"Invalid number format."},
        {u"1e+", 1, u"Invalid number format."},
        {u"tru", 1, u"Invalid keyword."},
        {u"nul", 1, u"Invalid keyword."},
        {u"fals e", 1, u"Invalid keyword."},
        {u"\"abc", 1, u"Unexpected EOF in string."},
        {u"\"abc\\", 1, u"Unexpected escape character in string."},
        {u"\"\\x\"", 1, u"Unexpected character in string."},
        {u"\"\\\u015C\"", 1, u"Unexpected character in string."},
        {u"\"\\u12\"", 1, u"Invalid hex encoded character."},
        {u"\"\\u12", 1, u"Invalid hex encoded character."},
        {std::u16string(kMaxNestingDepth + 1, u'['), 1, u"Nesting too deep."},
    };
    for (const auto& c : cases) {
        // The trace keeps at most 20 units, since the nesting text has one bracket more than
        // kMaxNestingDepth.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.begin() + std::min<std::size_t>(c.text.size(), 20)));
        const TOutcome outcome = ReadOutcome(c.text);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
    }
}

TEST(JsonReadTest, LenientForms) {
    // Each result is the nearest double: too large gives infinity, too small gives 0. The exponent
    // 18446744073709551617 is 2^64 + 1, so a 64-bit counter that wrapped would see 1 and yield 10.
    // Leading zeros in an exponent do not count. A 1 with 30 zeros and e-30 is exactly 1, so
    // digits and exponent have to be weighed together before a number is called too large.
    const struct {
        std::u16string text;
        double number;
    } numbers[] = {
        {u"+5", 5},
        {u"007", 7},
        {u"1.", 1},
        {u"1.e2", 100},
        {u"-0.25E-2", -0.0025},
        {u"0.1", 0.1},
        // Correctly rounded however many digits: 18, 25 and 400 of them.
        {u"123456789012345678", 123456789012345678.0},
        {u"1234567890123456789012345", 1234567890123456789012345.0},
        {u"1" + std::u16string(399, u'0'), std::numeric_limits<double>::infinity()},
        {u"0." + std::u16string(399, u'0') + u"1", 0},
        {u"1e18446744073709551617", std::numeric_limits<double>::infinity()},
        {u"-1e400", -std::numeric_limits<double>::infinity()},
        {u"1e-400", 0},
        {u"1e-000000000000000000000000000001", 0.1},
        {u"5e-324", 5e-324},
        {u"1" + std::u16string(30, u'0') + u"e-30", 1},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.begin() + std::min<std::size_t>(c.text.size(), 40)));
        const CValue value = CValue::Read(U(c.text));
        ASSERT_EQ(value.GetType(), eNumber);
        EXPECT_EQ(value.GetNumber(), c.number);
    }
    // Text after the value is not read, nor the rest of a keyword's word.
    EXPECT_EQ(CValue::Read(U(u"nullx")).GetType(), eNull);
    // Reading ends with the outermost value, so the extra brackets raise no error. Inside an array
    // the reader does go on, which is why [nullx] is malformed while nullx alone reads as null.
    EXPECT_EQ(CValue::Read(U(u"[true] ]]]")).GetCount(), 1);
    EXPECT_EQ(CValue::Read(U(u"false")).GetType(), eFalse);
}

TEST(JsonReadTest, StringsKeepRawCharactersAndEndAtAZeroUnit) {
    // Strict JSON wants control characters escaped; here a raw tab, line break and 0x01 inside the
    // quotes are taken as they stand.
    EXPECT_EQ(Text(CValue::Read(U(u"\"a\tb\nc\x01\"")).GetString()), u"a\tb\nc\x01");
    EXPECT_EQ(Text(CValue::Read(U(u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"")).GetString()), u"\"/\\\b\f\n\r\t");
    // Escapes are code units: a pair gives the pair, a lone half itself.
    EXPECT_EQ(Text(CValue::Read(U(u"\"\\uD83D\\ude00\\uD800x\"")).GetString()), u"\U0001F600\xD800x");
    // The escape puts a zero unit into the text, and since strings are handed out zero-terminated,
    // readers see ab and not the cd behind it.
    EXPECT_EQ(Text(CValue::Read(U(u"\"ab\\u0000cd\"")).GetString()), u"ab");
    // A zero shortens a member name in the same way, without disturbing the member that follows.
    const CValue object = CValue::Read(U(u"{\"na\\u0000me\": 1, \"next\": 2}"));
    EXPECT_EQ(Text(object.GetMemberName(0)), u"na");
    EXPECT_EQ(object.GetMember(U(u"next")).GetNumber(), 2);
}

TEST(JsonReadTest, ARepeatedMemberReplacesTheEarlierValueInItsPlace) {
    const CValue object = CValue::Read(U(u"{\"a\": [1], \"b\": 2, \"a\": 3}"));
    // Three members are given but two names. The later a takes over index 0, changing its type
    // from array to number, and b stays at index 1.
    ASSERT_EQ(object.GetCount(), 2);
    EXPECT_EQ(Text(object.GetMemberName(0)), u"a");
    EXPECT_EQ(object.GetMemberValue(0).GetNumber(), 3);
    EXPECT_EQ(Text(object.GetMemberName(1)), u"b");
    EXPECT_EQ(object.GetMemberValue(1).GetNumber(), 2);
    // Names compare exactly, and missing children read as null.
    EXPECT_EQ(&object.GetMember(U(u"A")), &CValue::g_null);
    // Comparing addresses shows that the shared g_null itself comes back, not a fresh null value.
    // That holds for an index past the end and for an element of a number, while a missing name is
    // a null pointer.
    EXPECT_EQ(&object.GetMemberValue(2), &CValue::g_null);
    EXPECT_EQ(object.GetMemberName(-1), nullptr);
    EXPECT_EQ(&object.GetMemberValue(0).GetElement(0), &CValue::g_null);
}

TEST(JsonReadTest, StreamsAreReadAsText) {
    // The escaped bytes are UTF-8: C3 A9 is U+00E9, and F0 9F 98 80 is U+1F600, which the tree
    // holds as a surrogate pair.
    const CValue value = ReadFromStream("{\"caf\xC3\xA9\": [\"\xF0\x9F\x98\x80\", -1.5]}");
    const CValue& list = value.GetMember(U(u"caf\u00E9"));
    EXPECT_EQ(Text(list.GetElement(0).GetString()), u"\U0001F600");
    EXPECT_EQ(list.GetElement(1).GetNumber(), -1.5);
    try {
        // The cast picks the stream overload, as a bare nullptr would fit the text overload too.
        // FAIL is reached if nothing is thrown.
        CValue::Read(static_cast<CTextInputStream*>(nullptr));
        FAIL() << "a missing stream reads as an empty text";
    } catch (CError* error) {
        const std::unique_ptr<CError> owned(error);
        EXPECT_EQ(Text(error->GetMessage()), u"Unexpected token EOF.");
    }
}

TEST(JsonErrorTest, MessageIsCopiedOnlyWhole) {
    CError error(CError::eUnexpectedToken, U(u"Unexpected token %s."), U(u"EOF"));
    EXPECT_EQ(error.GetLevel(), 2);
    // The message has 21 characters, and the terminating zero makes 22.
    EXPECT_EQ(error.FormatMessage(nullptr, 0), 22u);
    unsigned short buffer[32] = {'x'};
    // One unit short means that nothing is copied and 0 is returned, so the x put into the buffer
    // beforehand is still there.
    EXPECT_EQ(error.FormatMessage(buffer, 21), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(error.FormatMessage(buffer, 22), 22u);
    EXPECT_EQ(Text(buffer), u"Unexpected token EOF.");
    // Clone returns a separate heap object, which the caller has to delete.
    const std::unique_ptr<CError> clone(error.Clone());
    EXPECT_EQ(clone->GetCode(), CError::eUnexpectedToken);
    EXPECT_EQ(Text(clone->GetMessage()), u"Unexpected token EOF.");
    // The message never outgrows its bound, and the format is not applied to
    // what it inserts.
    const std::u16string longText(2000, u'%');
    CError longError(CError::eMalformed, U(u"%s"), U(longText));
    // The 2000 inserted characters are cut to kMaxMessageUnits; the one added here is the
    // terminating zero.
    EXPECT_EQ(longError.FormatMessage(nullptr, 0), CError::kMaxMessageUnits + 1);
    EXPECT_EQ(Text(longError.GetMessage()), longText.substr(0, CError::kMaxMessageUnits));
}

TEST(JsonWriteTest, IndentedLayout) {
    // Each level adds two spaces. An empty object or array keeps its brackets together on one
    // line.
    EXPECT_EQ(Rewritten(u"{\"a\":[1,2],\"b\":{}}"), u"{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    EXPECT_EQ(Rewritten(u"[[],{},\"\",null,true,false]"),
              u"[\n  [],\n  {},\n  \"\",\n  null,\n  true,\n  false\n]");
    // 200 levels: 400 spaces before the innermost member, taken from the
    // indentation buffer in several pieces.
    std::u16string deep;
    for (int i = 0; i < 200; ++i) deep += u"{\"k\":";
    deep += u"1" + std::u16string(200, u'}');
    const std::u16string written = Rewritten(deep);
    // Two spaces for each of 200 levels give 400. The first search finds that width in front of
    // the innermost member, and the second rules out a deeper indent anywhere.
    EXPECT_NE(written.find(u"\n" + std::u16string(400, u' ') + u"\"k\": 1\n"), std::u16string::npos);
    EXPECT_EQ(written.find(std::u16string(401, u' ')), std::u16string::npos);
}

TEST(JsonWriteTest, Numbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Plain decimals are rounded: 0.1 + 0.2 lies slightly above 0.3 as a double and is written
    // 0.3, 1234567890123.4 loses its fraction, and 1e-40 becomes 0. Such a number need not read
    // back as the same double. Negative zero drops its sign, and NaN and the infinities, which
    // JSON cannot express, become null.
    const struct {
        double number;
        std::u16string text;
    } cases[] = {
        {-0.0, u"0"},
        {0.1 + 0.2, u"0.3"},
        {-2.5, u"-2.5"},
        {1234567890123.4, u"1234567890123"},
        {1e-40, u"0"},
        // Beyond the plain decimal range: the shortest text that reads back.
        {1e300, u"1e+300"},
        {-3.5e38, u"-3.5e+38"},
        {nan, u"null"},
        {infinity, u"null"},
        {-infinity, u"null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Written(CValue(c.number)), c.text);
    }
    // The largest finite double must survive exactly, since numbers of this size are written with
    // as many digits as reading back requires.
    EXPECT_EQ(CValue::Read(U(Written(CValue(1.7976931348623157e308)))).GetNumber(), 1.7976931348623157e308);
}

TEST(JsonWriteTest, StringsAreStrictJson) {
    const struct {
        std::u16string text;
        std::u16string written;
    } cases[] = {
        {u"%s\\\"/", u"\"%s\\\\\\\"/\""},
        {u"\b\t\n\f\r", u"\"\\b\\t\\n\\f\\r\""},
        {u"\x01\x0B\x1F\x7F", u"\"\\u0001\\u000B\\u001F\x7F\""},
        {u"\u00E9\U0001F600", u"\"\u00E9\U0001F600\""},
        {u"a\xD800"
         u"b\xDC00",
         u"\"a\\uD800b\\uDC00\""},
        {u"\xDBFF", u"\"\\uDBFF\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written(CValue(U(c.text))), c.written);
        // The way back is checked as well: reading the written form must give the same units, lone
        // halves included.
        EXPECT_EQ(Text(CValue::Read(U(c.written)).GetString()), c.text);
    }
    // Member names are strings too.
    CValue object(eObject);
    object.SetMember(U(u"\x01\""), CValue(true));
    EXPECT_EQ(Written(object), u"{\n  \"\\u0001\\\"\": true\n}");
}

TEST(JsonWriteTest, BufferIsMeasuredAndFilledOnlyWithWholePieces) {
    const CValue value(true);
    EXPECT_EQ(value.Write(nullptr, 0), 5u);
    // The marks show how far a call writes. With room for 4, the letters of true fit but the zero
    // does not, so the fifth unit stays "#". The result is 5 both times: it counts the units
    // needed, not those written.
    unsigned short buffer[8] = {0, 0, 0, 0, '#', '#', '#', '#'};
    EXPECT_EQ(value.Write(buffer, 4), 5u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), 5), u"true#");
    EXPECT_EQ(value.Write(buffer, 5), 5u);
    EXPECT_EQ(Text(buffer), u"true");
    // A piece that does not fit is left out whole, later ones still count.
    unsigned short small[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    const CValue array = CValue::Read(U(u"[false]"));
    // The full text has a bracket, a break, two spaces, false, a break, a bracket and the zero: 1
    // + 1 + 2 + 5 + 1 + 1 + 1 = 12. The third unit is free but too small for the indent, and it
    // stays unused although the later break would fit.
    EXPECT_EQ(array.Write(small, 3), 12u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(small), 4), u"[\n##");
}

TEST(JsonWriteTest, TextWriters) {
    // The name holds a percent sign, a backslash and a quote, so both escaping and any treatment
    // of text as a format would show in the output.
    const CValue value = CValue::Read(U(u"{\"%\\\\\\\"\": [\"caf\u00E9 \U0001F600\"]}"));
    EXPECT_EQ(WrittenToStream(value, CTextStream::eUTF8),
              "{\n  \"%\\\\\\\"\": [\n    \"caf\xC3\xA9 \xF0\x9F\x98\x80\"\n  ]\n}");
    // Text in the process locale keeps to ASCII; surrogate halves one by one.
    EXPECT_EQ(WrittenToStream(value, CTextStream::eLocale),
              "{\n  \"%\\\\\\\"\": [\n    \"caf\\u00E9 \\uD83D\\uDE00\"\n  ]\n}");
    // There is no result to compare: without a writer the call just has to return.
    value.Write(static_cast<CTextOutputStream*>(nullptr));
}

TEST(JsonValueTest, BuildingMovingAndVisiting) {
    CValue root(eObject);
    CValue list(eArray);
    list.Append(CValue(1.0));
    // A narrow string is taken as UTF-8; the visitor below receives C3 A9 as the single unit
    // U+00E9.
    list.Append(CValue("caf\xC3\xA9"));
    list.Append(CValue(eNull));
    // The move hands over the array and leaves list as a null value, not as an empty array.
    root.SetMember(U(u"list"), std::move(list));
    EXPECT_EQ(list.GetType(), eNull);
    root.SetMember(U(u"flag"), CValue(false));
    // A null text pointer makes an empty string rather than a null value, so the visitor reports
    // '' for it. The cast selects the constructor for wide text.
    root.SetMember(U(u"text"), CValue(static_cast<const unsigned short*>(nullptr)));

    // Appends a mark for each scalar, so the collected text also shows the order: Visit goes down
    // into the list first, giving 1, the string and n, then returns to flag with F and to text
    // with ''.
    struct CScalars : IVisitor {
        std::u16string seen;
        void OnNull() override { seen += u"n"; }
        void OnString(const unsigned short* text) override { seen += u"'" + Text(text) + u"'"; }
        void OnNumber(double number) override { seen += number == 1 ? u"1" : u"?"; }
        void OnBoolean(bool value) override { seen += value ? u"T" : u"F"; }
    } scalars;
    root.Visit(scalars);
    EXPECT_EQ(scalars.seen, u"1'caf\u00E9'nF''");

    CValue moved(std::move(root));
    EXPECT_EQ(root.GetType(), eNull);
    EXPECT_EQ(moved.GetCount(), 3);
    // Assignment replaces the whole tree, here an object of three members, by a single number.
    moved = CValue(2.0);
    EXPECT_EQ(moved.GetNumber(), 2);
}

// ---- Hostile input -----------------------------------------------------------

// Count asserted: the reader's own refusal, code 1 or 2, for each text; the
// time is a hang bound only.
TEST(JsonHostileTest, HostileTextsEndQuicklyWithAnError) {
    std::u16string objects;
    for (int i = 0; i < 1000000; ++i) objects += u"{\"a\":";
    // Each text is left unfinished, so reading has to end in an error: a million open arrays or
    // objects, digits and exponents of great length that are legal in themselves, and an escape at
    // the very end of an open string.
    const std::u16string texts[] = {
        std::u16string(1000000, u'['),
        objects,
        u"[" + std::u16string(400, u'9') + u"," + std::u16string(400, u'9'),
        u"[1e" + std::u16string(30, u'9') + u", 1e-" + std::u16string(30, u'9'),
        u"\"\\uD800",
    };
    for (const auto& text : texts) {
        const auto start = std::chrono::steady_clock::now();
        const int code = ReadOutcome(text).code;
        EXPECT_TRUE(code == 1 || code == 2) << code;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
}

TEST(JsonHostileTest, EveryCutOfADocumentReadsOrFails) {
    const std::u16string document =
        u"{\"name\": \"caf\\u00e9 \\\"x\\\"\", \"list\": [1, -2.5e-3, true, false, null, {}],"
        u" \"nested\": {\"a\": [[], [\"\\uD83D\\uDE00\"]]}, \"n\": 007}";
    // The whole document has to read first; otherwise the failing cuts would prove nothing.
    ASSERT_EQ(ReadOutcome(document).code, 0);
    // Each proper prefix, the empty one included, lacks at least the final brace and so must fail.
    for (std::size_t cut = 0; cut < document.size(); ++cut) {
        const int code = ReadOutcome(document.substr(0, cut)).code;
        EXPECT_TRUE(code == 1 || code == 2) << "cut at " << cut;
    }
}

// ---- Beside jq and Python's strict reader -----------------------------------

bool HasTool(const char* tool) {
    // The shell's "command -v" exits with 0 when the tool is found; its output is thrown away.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(JsonOracleTest, GeneratedTreesSurviveReadingAndWriting) {
    if (!HasTool("jq") || !HasTool("python3")) GTEST_SKIP() << "jq and python3 are needed";
    const std::string script = CVRN_TEST_DATA_DIR + "/json/trees.py";
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-json-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (int seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        const std::filesystem::path source = folder / "source.json";
        const std::filesystem::path written = folder / "written.json";
        // Stops the test on failure, since the later steps need the generated source file.
        ASSERT_EQ(std::system(("python3 '" + script + "' generate " + std::to_string(seed) + " '" +
                               source.string() + "'")
                                  .c_str()),
                  0);
        const CValue tree = ReadFromStream(Slurp(source));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the script opens it.
        std::ofstream(written, std::ios::binary) << WrittenToStream(tree, CTextStream::eUTF8);
        // The script does the comparison on both files and reports through its exit status, so the
        // check does not depend on the reader under test.
        EXPECT_EQ(std::system(("python3 '" + script + "' compare '" + source.string() + "' '" +
                               written.string() + "'")
                                  .c_str()),
                  0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ZAZ::JSON
