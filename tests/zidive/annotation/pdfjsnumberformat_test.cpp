/*
 * Runs number format scripts, written as AFNumber_Format calls, through JSNumberFormat and checks
 * both its return code and the text it adds to an output string. The cases come from three
 * sources: a table of styles, a table of scripts and values that must be refused, and rows
 * computed by a Python script. Small helpers turn plain literals into the UTF-16 strings the
 * formatter takes and turn its output back into something that can be compared and printed. A call
 * adds to the output it is given, so most checks start from an empty string, while those on
 * appending or refusal start from a filled one.
 */
#include "annotation/pdfjsnumberformat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "hang_bound.h"
#include "python_support.h"

namespace PDF {
namespace {

using TText = ZAZ::CBasicString<unsigned short>;

// Passes on a bare pointer without the length, so it suits texts with no zero unit inside. The
// cast relies on both unit types being 16 bits wide.
TText Utf16(const std::u16string& text) {
    return TText(reinterpret_cast<const unsigned short*>(text.c_str()));
}

// Each char becomes one unit without decoding, which is right for ASCII alone. Expected texts with
// other characters are written as u"" literals instead.
std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The length comes from size() and not from a terminator, so a stray zero unit in the output would
// show up as a difference.
std::u16string Formatted(const TText& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(text)),
                          text.size());
}

// Used for failure messages, not for comparisons: units from 0x80 on print as a question mark, so
// a euro amount shows as "-?1.00".
std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (const char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// What one call gave: its return code, which is a style result or eNumberFormatRefused, and the
// text it added.
struct TFormatted {
    int result;
    std::u16string text;
};

// Starts from an empty output, so the text returned is exactly what the call added, and nothing at
// all when the script is refused.
TFormatted Format(const std::u16string& value, const std::u16string& script) {
    TText out;
    const int result = JSNumberFormat(out, Utf16(value), Utf16(script));
    return {result, Formatted(out)};
}

// The arguments go in unchecked, with their own quotes and spaces, so that a case can also build a
// malformed call.
std::u16string Call(const std::string& arguments) {
    return Wide("AFNumber_Format(" + arguments + ")");
}

TEST(JSNumberFormat, FormatsByTheCallsStyles) {
    const struct {
        const char* value;
        // In order: decimals, separator style, negative style, currency style, currency text and
        // whether the currency is prepended. The separator style also decides how the value is
        // read: under style 3 the comma is the decimal mark, so the point in 1234567.891 is
        // dropped and 1234567891,00 comes out.
        std::string arguments;
        // In these rows negative styles 0 and 2 give 0. Styles 1 and 3 give 1 for a negative
        // number, and style 1 gives 2 for one that is not negative after rounding.
        int result;
        std::u16string text;
    } cases[] = {
        {"1234.5", "2, 0, 0, 0, \"\", false", 0, u"1,234.50"},
        {"1234567", "0, 2, 0, 0, \"\", false", 0, u"1.234.567"},
        {"1234567", "0, 1, 0, 0, \"\", false", 0, u"1234567"},
        {"1234567,891", "2, 3, 0, 0, \"\", false", 0, u"1234567,89"},
        {"1234567.891", "2, 3, 0, 0, \"\", false", 0, u"1234567891,00"},
        {"0.05", "2, 0, 0, 0, \"\", false", 0, u"0.05"},
        {"0", "2, 0, 0, 0, \"\", false", 0, u"0.00"},
        {"0.001", "2, 0, 0, 0, \"\", false", 0, u"0.00"},
        {"0.5", "0, 0, 0, 0, \"\", false", 0, u"1"},
        {"-0.5", "0, 0, 0, 0, \"\", false", 0, u"0"},
        {"-0.51", "0, 0, 0, 0, \"\", false", 0, u"-1"},
        {"-3", "2, 0, 2, 0, \"\", false", 0, u"(3.00)"},
        {"-3", "2, 0, 3, 0, \"\", false", 1, u"(3.00)"},
        {"-3", "2, 0, 1, 0, \"\", false", 1, u"3.00"},
        {"3", "2, 0, 1, 0, \"\", false", 2, u"3.00"},
        {"-0.001", "2, 0, 1, 0, \"\", false", 2, u"0.00"},
        {"-1", "2, 0, 0, 0, \"\\u20AC\", true", 0, u"-\u20AC1.00"},
        {"5", "0, 0, 0, 0, \"\\044\", true", 0, u"$5"},
        {"1,5", "1, 2, 0, 0, \"\", false", 0, u"1,5"},
        {"1,5", "0, 0, 0, 0, \"\", false", 0, u"15"},
        {"1.2.3", "2, 0, 0, 0, \"\", false", 0, u"1.20"},
        {"abc", "1, 0, 0, 0, \"\", false", 0, u"0.0"},
        {"12", ", 0, 0, 0, \"\", false", 0, u"12"},
        {"7", "  2 ,0 , 0,0 ,  \"\" ,  true", 0, u"7.00"},
        {"9007199254740992", "0, 1, 0, 0, \"\", false", 0, u"9007199254740992"},
        {"0.123456789012345", "15, 0, 0, 0, \"\", false", 0, u"0.123456789012345"},
        // The currency not prepended follows the number, inside the
        // parentheses.
        {"1234.5", "2, 0, 0, 0, \" \\u20AC\", false", 0, u"1,234.50 \u20AC"},
        {"-1234.5", "2, 0, 3, 0, \" \\u20AC\", false", 1, u"(1,234.50 \u20AC)"},
        {"-2", "0, 0, 0, 0, \"$\", false", 0, u"-2$"},
    };
    for (const auto& c : cases) {
        const TFormatted got = Format(Wide(c.value), Call(c.arguments));
        EXPECT_EQ(got.result, c.result) << c.value << " " << c.arguments;
        EXPECT_EQ(got.text, c.text) << c.value << " " << c.arguments << ": " << Narrow(got.text);
    }
    // The output already holds text here: the formatter appends to it and does not replace it,
    // hence "x=2.0".
    TText out(Utf16(u"x="));
    EXPECT_EQ(JSNumberFormat(out, Utf16(u"2"), Utf16(Call("1, 0, 0, 0, \"\", false"))), 0);
    EXPECT_EQ(Formatted(out), u"x=2.0");
}

// Scripts that are not the call, or not one this formatter can follow,
// leave the output alone; hostile ones are answered at once. Counts
// asserted: the refusal and the four units of the output, none written for
// a billion decimals or 100,000 digits; the time is a hang bound only, the
// speed is bench/zidive/hostile_bench.cpp's JSNumberFormatRefusals.
TEST(JSNumberFormat, RefusesOtherScriptsAndHostileOnes) {
    // 10^9 still fits a 32-bit int, so this one has to be refused by the range of the decimals;
    // the 100,000 nines below fit no integer type.
    const std::u16string huge = Call("1000000000, 0, 0, 0, \"\", false");
    const std::u16string many = Call(std::string(100000, '9') + ", 0, 0, 0, \"\", false");
    // The closing parenthesis that Call adds falls inside the unterminated currency text, so the
    // script ends while the string is still open.
    const std::u16string open = Call("2, 0, 0, 0, \"" + std::string(100000, 'x'));
    // The limits lie just past what the style test accepts: 15 decimals and 9007199254740992,
    // which is 2^53. The limit holds for the number scaled by its decimals and rounded:
    // 90071992547409.93 to two decimals becomes 9007199254740993, and 9007199254740992.5 rounds up
    // to the same.
    const struct {
        const char* label;
        std::u16string value;
        std::u16string script;
    } cases[] = {
        {"other call", u"1", u"AFPercent_Format(2, 0)"},
        {"flag yes", u"1", Call("2, 0, 0, 0, \"x\", yes")},
        {"empty value", u"", Call("2, 0, 0, 0, \"\", false")},
        {"empty script", u"1", u""},
        {"lower case", u"1", u"afnumber_Format(2, 0, 0, 0, \"\", false)"},
        {"leading space", u"1", u" AFNumber_Format(2, 0, 0, 0, \"\", false)"},
        {"sep 4", u"1", Call("2, 4, 0, 0, \"\", false")},
        {"neg x", u"1", Call("2, 0, x, 0, \"\", false")},
        {"currency style 9", u"1", Call("2, 0, 0, 9, \"\", false")},
        {"no quote", u"1", Call("2, 0, 0, 0, x, false")},
        {"missing comma", u"1", Call("2 0, 0, 0, \"\", false")},
        {"16 decimals", u"1", Call("16, 0, 0, 0, \"\", false")},
        {"decimals 10^9", u"1", huge},
        {"100000 digits of decimals", u"1", many},
        {"unterminated currency", u"1", open},
        {"backslash at the end", u"1", Call("2, 0, 0, 0, \"ab\\\", false")},
        {"short octal", u"1", Call("2, 0, 0, 0, \"\\04\", false")},
        {"non-octal digit", u"1", Call("2, 0, 0, 0, \"\\048\", false")},
        {"bad hex", u"1", Call("2, 0, 0, 0, \"\\u20G0x\", false")},
        {"beyond 2^53", u"9007199254740993", Call("0, 0, 0, 0, \"\", false")},
        {"beyond 2^53 scaled", u"90071992547409.93", Call("2, 0, 0, 0, \"\", false")},
        {"rounded beyond 2^53", u"9007199254740992.5", Call("0, 0, 0, 0, \"\", false")},
        {"long value", std::u16string(100000, u'9'), Call("0, 0, 0, 0, \"\", false")},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // Filled beforehand, so that a refusal that had cleared the output or written part of a
        // number would be seen.
        TText out(Utf16(u"kept"));
        EXPECT_EQ(JSNumberFormat(out, Utf16(c.value), Utf16(c.script)), eNumberFormatRefused) << c.label;
        EXPECT_EQ(Formatted(out), u"kept") << c.label;
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start)) << c.label;
    }
    // A null value and a null script are refused just as the empty ones in the table are.
    TText out;
    EXPECT_EQ(JSNumberFormat(out, nullptr, Utf16(Call("2, 0, 0, 0, \"\", false"))), eNumberFormatRefused);
    EXPECT_EQ(JSNumberFormat(out, Utf16(u"1"), nullptr), eNumberFormatRefused);
}

// Reads pairs of hex digits as UTF-8 bytes; an odd digit at the end is ignored. In hex, a tab or
// line break within a value cannot split the rows of the comparison.
std::u16string FromHexUtf8(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::u16string text;
    // Decodes sequences of one to three bytes, which covers code points up to U+FFFF, one unit
    // each. For E2 82 AC the lead gives 2, the next byte makes it 0x82 and the last 0x20AC, the
    // euro sign.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        unsigned code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        // The second condition stops a sequence cut off at the end from reading past the bytes.
        for (int k = 1; k < length && i + k < bytes.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        text += static_cast<char16_t>(code);
        i += length;
    }
    return text;
}

// Random values in every style against the same rules computed with
// Python's decimal numbers (tests/data/annotation/afnumber.py).
TEST(JSNumberFormat, AgreesWithDecimalArithmetic) {
    const std::filesystem::path script =
        std::filesystem::path(CVRN_TEST_DATA_DIR) / "annotation" / "afnumber.py";
    std::ifstream in(script);
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    // The first argument is the number of rows, checked after the loop.
    std::istringstream lines(Testing::RunPython(source, "500 11"));
    int compared = 0, formatted = 0;
    for (std::string line; std::getline(lines, line); ++compared) {
        std::istringstream fields(line);
        // A row holds script, value, result and text, separated by tabs; all but the result are in
        // hex. A row without a text leaves the last field empty, which matches the empty output of
        // a refusal.
        std::string script16, value, result, text;
        std::getline(fields, script16, '\t');
        std::getline(fields, value, '\t');
        std::getline(fields, result, '\t');
        std::getline(fields, text, '\t');
        const TFormatted got = Format(FromHexUtf8(value), FromHexUtf8(script16));
        const std::string label = Narrow(FromHexUtf8(script16)) + " " + Narrow(FromHexUtf8(value));
        EXPECT_EQ(got.result, std::stoi(result)) << label;
        if (got.result >= 0) ++formatted;
        EXPECT_EQ(got.text, FromHexUtf8(text)) << label << ": " << Narrow(got.text);
    }
    // Without this, a script that printed nothing would let the test pass with no comparison made.
    EXPECT_EQ(compared, 500);
    // Keeps the agreement from resting mostly on refusals: more than 300 of the 500 rows must
    // produce a number.
    EXPECT_GT(formatted, 300);
}

}  // namespace
}  // namespace PDF
