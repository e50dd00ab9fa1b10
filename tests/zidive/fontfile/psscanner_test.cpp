/*
 * Runs the scanner over short PostScript texts and compares the tokens it yields with expected
 * ones. Most tests pair a program with a one-line transcript: ExpectTokens passes it to ScanAll,
 * which calls GetToken until it returns false and joins what Describe writes for the current
 * token. Describe reads the scanner's public fields, which belong to the latest token, so it has
 * to run between two calls. Tests of the fields, the stream position or a null stream drive a
 * scanner directly.
 */
#include "zidive/fontfile/psscanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "psscanner_support.h"
#include "tool_support.h"

namespace PS {
namespace {

namespace fs = std::filesystem;

using Testing::ScannerOver;
using Testing::Shortest;

// Goes by the length, not a terminator, so zero bytes show up as \x00. A backslash is printable
// and stays single; the text is for comparing, not for turning back into bytes.
std::string Printable(const unsigned char* bytes, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        char escaped[8];
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            text += static_cast<char>(bytes[i]);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
            text += escaped;
        }
    }
    return text;
}

// The current token in a short form: I and R numbers, S'bytes', /name, X for
// an executable name, K<kind> and the text for a keyword, E for an error.
std::string Describe(const CScanner& scanner) {
    switch (scanner.m_token) {
        case CScanner::eInteger:
            // An integer token carries its value as a real too, and the two must agree.
            EXPECT_EQ(scanner.m_fValue, scanner.m_iValue);
            return "I" + std::to_string(scanner.m_iValue);
        case CScanner::eReal:
            return "R" + Shortest(scanner.m_fValue);
        case CScanner::eString:
            // A zero follows the string but is not counted in its length.
            EXPECT_EQ(scanner.m_szString[scanner.m_nStringLength], 0);
            return "S'" + Printable(scanner.m_szString, scanner.m_nStringLength) + "'";
        case CScanner::eName:
            return "/" + std::string(scanner.m_szName);
        case CScanner::eOperator:
            return "X" + std::string(scanner.m_szName);
        case CScanner::eLeftSquareBracket:
            return "[";
        case CScanner::eRightSquareBracket:
            return "]";
        case CScanner::eLeftCurlyBrace:
            return "{";
        case CScanner::eRightCurlyBrace:
            return "}";
        case CScanner::eLeftAngleBracket:
            return "<<";
        case CScanner::eRightAngleBracket:
            return ">>";
        case CScanner::eError:
            return "E";
        default:
            // The number is the enumerator's value, so a keyword inserted before def would change
            // the expected K105def.
            return "K" + std::to_string(scanner.m_token) + scanner.m_szName;
    }
}

// An error token does not end the loop: "<41x1> 1" gives "E I1". A program without tokens gives an
// empty text.
std::string ScanAll(const std::string& program) {
    const std::unique_ptr<CScanner> scanner = ScannerOver(program);
    std::string tokens;
    while (scanner->GetToken()) tokens += (tokens.empty() ? "" : " ") + Describe(*scanner);
    EXPECT_EQ(scanner->m_token, CScanner::eEndOfFile);
    EXPECT_FALSE(scanner->GetToken()) << "the end of the data stays";
    return tokens;
}

// The program is a std::string because a case may hold a zero byte.
struct TCase {
    std::string program;
    std::string tokens;
};

void ExpectTokens(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) EXPECT_EQ(ScanAll(c.program), c.tokens) << "program: " << c.program;
}

// In 16#1E the E is a digit, not an exponent: 16 + 14 = 30. An exponent of 400 zeros and a 1 is
// still 1, so 1e0...01 is 10; leading zeros must not count as overflow.
TEST(PSScannerTest, Numbers) {
    ExpectTokens({
        {"123 -7 +8", "I123 I-7 I8"},
        {"-1.5 .5 1E3 1e+3 1.0E3 2.5e-1", "R-1.5 R0.5 R1000 R1000 R1000 R0.25"},
        {"16#FF 16#1E 8#17 2#101", "I255 I30 I15 I5"},
        // Not numbers after all: executable names that are never keywords.
        {"12abc 1x.5 -| 1E5x 8#19z", "X12abc X1x.5 X-| X1E5x X8#19z"},
        {"+ - -(", "X+ X- X- S''"},
        // Beyond 32 bits an integer becomes a real; beyond a double a number
        // saturates, and a vanishing one becomes 0.
        {"2147483647 -2147483648 2147483648 -2147483649 16#FFFFFFFF",
         "I2147483647 I-2147483648 R2147483648 R-2147483649 R4294967295"},
        {"1e400 -1e400 1e-400 0e400 1e99999999999",
         "R" + Shortest(DBL_MAX) + " R" + Shortest(-DBL_MAX) + " R0 R0 R" + Shortest(DBL_MAX)},
        {std::string(400, '9') + " 1e" + std::string(400, '9') + " 1e" + std::string(400, '0') + "1",
         "R" + Shortest(DBL_MAX) + " R" + Shortest(DBL_MAX) + " R10"},
    });
}

TEST(PSScannerTest, RealKeepsItsIntegerPart) {
    const std::unique_ptr<CScanner> scanner = ScannerOver("-1.5 3e2 99999999999.5");
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_iValue, -1);
    EXPECT_STREQ(scanner->m_szName, "-1.5");
    ASSERT_TRUE(scanner->GetToken());
    // The digits before the exponent, although the value is 300.
    EXPECT_EQ(scanner->m_iValue, 3);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_iValue, INT32_MAX);
}

// Keywords match by case, and a slash makes any of them a plain name. In /A#42C the escape #42 is
// B; #4Z lacks its second hex digit, which spoils the name. Names are cut to 127 characters but
// read to their end, so the next token starts in the right place.
TEST(PSScannerTest, NamesAndKeywords) {
    ExpectTokens({
        {"def FontDirectory yshow languagelevel Def /def",
         "K105def K14FontDirectory K346yshow K180languagelevel XDef /def"},
        {"/A#42C /A#4Z /a#4", "/ABC E E"},
        {"//a / b", "/ /a / Xb"},
        {") > >> << [ ] { }", "X) E >> << [ ] { }"},
        {"abc", "Xabc"},
        {std::string(200, 'n') + "(x)", "X" + std::string(127, 'n') + " S'x'"},
        {"/" + std::string(200, 'n') + "/x", "/" + std::string(127, 'n') + " /x"},
    });
    // The table is indexed by token minus eFirstKeyword, so it must keep the order of the
    // enumerators.
    EXPECT_EQ(CScanner::m_tokens[CScanner::edef - CScanner::eFirstKeyword].text, std::string("def"));
}

// A zero byte separates tokens, while a vertical tab (0x0B) is an ordinary name character.
TEST(PSScannerTest, WhiteSpaceAndComments) {
    ExpectTokens({
        {"% only a comment", ""},
        {" \t\r\n\f% one\r% two\r\n% three\n", ""},
        {"1%c\r2%c\r\n3%c\n4", "I1 I2 I3 I4"},
        {std::string("1\0002", 3), "I1 I2"},
        {"\x0B", "X\x0B"},
    });
}

// An octal escape takes at most three digits, so \1012 is A and 2; \777 is 511 and keeps its low
// eight bits, 0xFF. A bare line end of either kind becomes one \x0A.
TEST(PSScannerTest, LiteralStrings) {
    ExpectTokens({
        {"(a(b)c)", "S'a(b)c'"},
        {"(a\\)b)", "S'a)b'"},
        {"(\\101\\1012)", "S'AA2'"},
        {"(\\777\\0)", "S'\\xFF\\x00'"},
        {"(x\\qy\\n\\r\\t\\b\\f\\\\)", "S'xqy\\x0A\\x0D\\x09\\x08\\x0C\\'"},
        {"(a\\\nb\\\r\nc\\\rd)", "S'abcd'"},
        {"(a\r\nb\rc\nd)", "S'a\\x0Ab\\x0Ac\\x0Ad'"},
        {"(abc", "S'abc'"},
        {"(abc\\", "S'abc'"},
    });
}

// An odd hex digit is filled with 0: <7> is 0x70, p. In base 85, uuuuu is 85^5 - 1, beyond 32
// bits, and z may not stand inside a group.
TEST(PSScannerTest, HexadecimalAndBase85Strings) {
    ExpectTokens({
        {"<48 65 6C6C 6F>", "S'Hello'"},
        {"<7> <>", "S'p' S''"},
        {"<4\t1\r\n42\f>", "S'AB'"},
        {"<41#00> 1", "S'A' I1"},
        {"<41x1> 1", "E I1"},
        {"<4142", "S'AB'"},
        {"<~87cURDZ~>1", "S'Hello' I1"},
        {"<~z 87cUR D\x01Z~>", "S'\\x00\\x00\\x00\\x00Hello'"},
        {"<~8z~> <~uuuuu~> <~8~> <~87", "E E E E"},
        {"<~8v~>", "E X~ E"},
    });
}

TEST(PSScannerTest, LongStringIsCutAndReadWhole) {
    const std::unique_ptr<CScanner> scanner = ScannerOver("(" + std::string(70000, 'x') + ")/next");
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_token, CScanner::eString);
    EXPECT_EQ(scanner->m_nStringLength, CScanner::kMaxStringLength);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(Describe(*scanner), "/next");
}

// Binary data may follow a token such as RD, so the scanner must not read ahead, and it goes on
// from wherever the stream is moved.
TEST(PSScannerTest, TokenLeavesTheStreamBehindItsText) {
    const std::string program = "RD \x01\x02 (s)abc";
    const std::unique_ptr<CScanner> scanner = ScannerOver(program);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_pStream->Tell(), 2) << "the space after a name stays unread";
    scanner->m_pStream->Seek(6);
    ASSERT_TRUE(scanner->GetToken());
    EXPECT_EQ(scanner->m_pStream->Tell(), 9) << "a string is read through its parenthesis";
}

TEST(PSScannerTest, NullStreamIsEmpty) {
    CScanner scanner(nullptr);
    EXPECT_FALSE(scanner.GetToken());
    EXPECT_EQ(scanner.m_token, CScanner::eEndOfFile);
}

}  // namespace
}  // namespace PS
