/*
 * Parses short texts held in memory and compares both the value, written back as text by Render,
 * and the token on which the scanner is left. ParseValue expects the first token of the value to
 * be read already, which the constructor of TParserFixture does, and leaves the first token after
 * the value current. The case tables run through ExpectValues once without a file and once with
 * one, which decides whether "1 0 R" can become a reference.
 */
#include "zidive/pdfparser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "radeze/bsememorystream.h"
#include "zidive/pdffile.h"
#include "zidive/pdfstring.h"

namespace {

using PDF::CObjectPtr;
using PDF::CScanner;

// A parser over bytes held in memory, standing on the first token.
struct TParserFixture {
    explicit TParserFixture(std::string_view bytes, PDF::CFile* file = nullptr)
        : memory(new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()))),
          input(new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, 8192)),
          parser(file, input) {
        parser.GetScanner().GetToken();
    }

    // The order of these members matters: they are initialized as declared, input is built from
    // memory, and parser is built from input.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input;
    PDF::CParser parser;
};

// The value written back in a canonical form.
std::string Render(const CObjectPtr& value) {
    PDF::CObject* object = value.Get();
    if (object == nullptr) return "null";
    // Tested before the types, so a reference is written by its two numbers and Render does not
    // descend into the object it names.
    if (object->IsReference())
        return std::to_string(object->GetObjNumber()) + " " + std::to_string(object->GetGenNumber()) + " R";
    if (object->IsBoolean()) return object->GetBooleanValue() ? "true" : "false";
    // Tell delivers the value of an integer object, also one beyond 32 bits such as 123456789012.
    if (object->IsInteger()) return std::to_string(object->Tell());
    if (object->IsReal()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", object->GetRealValue());
        return text;
    }
    if (object->IsString()) {
        const PDF::CString& bytes = object->GetStringValue();
        // Built from pointer and length, so zero bytes inside the string are kept. Nothing is
        // escaped: the input (a\)b) comes out as (a)b).
        return "(" + std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()) + ")";
    }
    if (object->IsName()) return std::string("/") + object->GetName();
    std::string out;
    if (object->IsArray()) {
        out = "[";
        for (int i = 0; i < object->GetSize(); ++i) out += (i > 0 ? " " : "") + Render(object->GetAt(i));
        return out + "]";
    }
    // What passed none of the tests above is walked as a dictionary. No blank goes between
    // entries, as the slash of the next key parts them: <</A 1/B 2>>.
    out = "<<";
    for (int p = object->GetBegin(); p != object->GetEnd(); p = object->GetNext(p))
        out += std::string("/") + object->GetKey(p) + " " + Render(object->GetValue(p));
    return out + ">>";
}

struct TValueCase {
    const char* input;
    const char* value;
    CScanner::TToken next;  // the token left current
};

// The table is taken by reference, so its length N is deduced and need not be passed.
template <std::size_t N>
void ExpectValues(const TValueCase (&cases)[N], PDF::CFile* file) {
    for (const TValueCase& c : cases) {
        // Each case gets a scanner of its own, while the file, if there is one, is shared by the
        // whole table.
        TParserFixture fixture(c.input, file);
        EXPECT_EQ(Render(fixture.parser.ParseValue()), c.value) << c.input;
        EXPECT_EQ(fixture.parser.GetScanner().m_token, c.next) << c.input;
    }
}

TEST(ParserTest, DirectValues) {
    // Three cases traced: <414> has an odd count of digits, so the last 4 reads as 40 and gives
    // "@". An entry whose value is null is left out, as if it were absent. In <</A 1 2 >> the 2
    // stands where a key is due, so the dictionary ends and the 2 stays current.
    const TValueCase cases[] = {
        {"null 1", "null", CScanner::eTokenInteger},
        {"true false", "true", CScanner::eTokenFalse},
        {"-42 R", "-42", CScanner::eTokenR},
        {"123456789012", "123456789012", CScanner::eTokenEOF},
        {"2.5", "2.5", CScanner::eTokenEOF},
        {"(a\\)b) ", "(a)b)", CScanner::eTokenEOF},
        {"<414>", "(A@)", CScanner::eTokenEOF},
        {"/A#20B/C", "/A B", CScanner::eTokenName},
        {"/ 1", "/", CScanner::eTokenInteger},
        {"[1 null 2]", "[1 null 2]", CScanner::eTokenEOF},
        {"[[] [1 [2]] <<>>]obj", "[[] [1 [2]] <<>>]", CScanner::eTokenObj},
        {"<</A null/B 1>>", "<</B 1>>", CScanner::eTokenEOF},
        {"<</K [/V (s)] /D <</E true>>>> ]", "<</K [/V (s)]/D <</E true>>>>", CScanner::eTokenArrayEnd},
        // Unterminated containers end where they cannot go on.
        {"[1 2 endobj", "[1 2]", CScanner::eTokenEndObj},
        {"<</A 1 2 >>", "<</A 1>>", CScanner::eTokenInteger},
        {"<</A >>", "<<>>", CScanner::eTokenEOF},
        {"[1 2", "[1 2]", CScanner::eTokenEOF},
        // Without a file, references stay numbers and "R" ends the array.
        {"[1 0 R]", "[1 0]", CScanner::eTokenR},
        // Tokens that start no value are not consumed.
        {"] 1", "null", CScanner::eTokenArrayEnd},
        {"endobj", "null", CScanner::eTokenEndObj},
    };
    ExpectValues(cases, nullptr);
}

TEST(ParserTest, ReferencesResolveToObjectsOfTheFile) {
    PDF::CFile file(nullptr);
    // A number pair out of range still uses up all three tokens: after "0 0 R 5" the 5 is current.
    // In "1 0 obj" the value is 1 and the 0 is left current, although the parser must look past
    // the 0 to see that no R follows.
    const TValueCase cases[] = {
        {"[1 0 R 7 2 R 3]", "[1 0 R 7 2 R 3]", CScanner::eTokenEOF},
        {"<</P 12 0 R>>", "<</P 12 0 R>>", CScanner::eTokenEOF},
        {"0 0 R 5", "null", CScanner::eTokenInteger},
        {"-3 0 R", "null", CScanner::eTokenEOF},
        {"8388607 0 R", "null", CScanner::eTokenEOF},
        {"4 -1 R", "null", CScanner::eTokenEOF},
        {"1 0 obj", "1", CScanner::eTokenInteger},
        {"1 0", "1", CScanner::eTokenInteger},
    };
    ExpectValues(cases, &file);
    // The same reference is the same numbered object.
    TParserFixture fixture("[9 0 R 9 0 R]", &file);
    const CObjectPtr array = fixture.parser.ParseValue();
    EXPECT_EQ(array->GetAt(0).Get(), array->GetAt(1).Get());
    // The file hands out the same object for these numbers, so what changes through one reference
    // shows through the others.
    EXPECT_EQ(array->GetAt(0).Get(), file.GetObject(9, 0).Get());
}

TEST(ParserTest, NestingBeyondTheBoundIsSkippedAsNull) {
    const int depth = PDF::CParser::kMaxNestingDepth;
    const std::string allowed = std::string(depth, '[') + std::string(depth, ']') + " 1";
    TParserFixture inside(allowed);
    CObjectPtr value = inside.parser.ParseValue();
    // The outermost array is level 1, so depth - 1 steps lead to the innermost one, which is
    // empty.
    for (int i = 1; i < depth; ++i) value = value->GetAt(0);
    EXPECT_TRUE(value->IsArray());
    EXPECT_EQ(value->GetSize(), 0);
    EXPECT_EQ(inside.parser.GetScanner().m_token, CScanner::eTokenInteger);

    // One level more: the innermost container (with everything in it) reads
    // as null and parsing continues after it.
    const std::string deeper =
        std::string(depth, '[') + "<</A [1 (x]) <<>>]>>" + std::string(depth, ']') + " 7";
    // The arrays use up the whole depth and the dictionary is one level too many. The bracket
    // inside the string (x]) must not count as an end while the dictionary is skipped, or the
    // closing brackets would no longer match and the 7 would not be reached.
    TParserFixture beyond(deeper);
    value = beyond.parser.ParseValue();
    for (int i = 1; i < depth; ++i) value = value->GetAt(0);
    EXPECT_EQ(Render(value), "[null]");
    EXPECT_EQ(beyond.parser.GetScanner().m_token, CScanner::eTokenInteger);
    EXPECT_EQ(beyond.parser.GetScanner().m_iValue, 7);

    // Hostile depth neither exhausts the stack nor hangs on unterminated input.
    const std::string hostile = std::string(1000000, '[') + std::string(300000, '<') + "endobj";
    TParserFixture deep(hostile);
    EXPECT_TRUE(deep.parser.ParseValue()->IsArray());
    // None of the openings is ever closed, so skipping has to stop at endobj by itself and leave
    // that token to the caller.
    EXPECT_EQ(deep.parser.GetScanner().m_token, CScanner::eTokenEndObj);
}

}  // namespace
