/*
 * Drives the scanner over bytes in memory and compares what it leaves in its public members:
 * token, numbers, text, white space flags and positions. The table tests turn a whole input into
 * one line of short token texts and repeat it with several window sizes, so results may not depend
 * on where the buffered input is refilled. Later tests call the searches for streams, inline
 * images, lines and keywords, which share the input's position with GetToken; the order of calls
 * within a test therefore matters. Conformance decides what is reported to the context and, in a
 * few cases, which token results.
 */
#include "file/pdftokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdffile_double.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::CCollectingContext;
using ZAZ::CObjectPtr;

// A scanner over bytes held in memory, read through a window of bufferSize
// bytes (small windows put token borders on window borders).
struct TScannerFixture {
    explicit TScannerFixture(std::string_view bytes, TPDFCompliance compliance = 0,
                             unsigned long bufferSize = 8192)
        : memory(new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()))),
          input(new ZAZ::CBufferedInputStream(CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, bufferSize)),
          scanner(input, &context, compliance) {}

    // The members are initialized in the order of declaration. The input needs the memory stream,
    // and the scanner takes the input and the address of the context, so the scanner has to stay
    // last.
    CObjectPtr<ZAZ::CMemoryStream> memory;
    CObjectPtr<ZAZ::CBufferedInputStream> input;
    CCollectingContext context;
    CScanner scanner;
};

// The length is passed because the text may contain zero bytes, as in /A#00. The backslash is
// escaped too, so that a real backslash cannot be confused with an escape written here.
std::string Escaped(const char* text, std::uint32_t length) {
    std::string out;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Unsigned, so that the byte 0xFF prints as \xFF and is not sign-extended to more digits.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The current token as a short text: i12, r-0.5, (bytes), /name, #kind.
std::string Render(const CScanner& scanner) {
    switch (scanner.m_token) {
        case CScanner::eTokenInteger:
            return "i" + std::to_string(scanner.m_iValue);
        case CScanner::eTokenReal: {
            char text[40];
            // Seventeen significant digits tell any two doubles apart, which is why 0.1 appears as
            // 0.10000000000000001 in the tables. The longest such text fits well within 40
            // characters.
            std::snprintf(text, sizeof text, "r%.17g", scanner.m_fValue);
            return text;
        }
        case CScanner::eTokenString:
            return "(" + Escaped(scanner.GetText(), scanner.m_nLength) + ")";
        case CScanner::eTokenName:
            return "/" + Escaped(scanner.GetText(), scanner.m_nLength);
        // Kinds without a value show their bare number, so the tables depend on the numbering of
        // the tokens: #20 is an unknown word, #22 an invalid token.
        default:
            return "#" + std::to_string(scanner.m_token);
    }
}

std::string ScanAll(std::string_view bytes, TPDFCompliance compliance, unsigned long bufferSize) {
    TScannerFixture fixture(bytes, compliance, bufferSize);
    std::string tokens;
    // Unknown and invalid tokens also make GetToken return true, so a scan goes on past them. The
    // loop ends at the end of the input, which the check after it confirms.
    while (fixture.scanner.GetToken()) {
        if (!tokens.empty()) tokens += ' ';
        tokens += Render(fixture.scanner);
        // The text of a string or name is always terminated.
        if (fixture.scanner.m_token == CScanner::eTokenString ||
            fixture.scanner.m_token == CScanner::eTokenName) {
            // The terminator follows the counted length; the text itself may hold earlier zeros.
            EXPECT_EQ(fixture.scanner.GetText()[fixture.scanner.m_nLength], '\0');
        }
    }
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenEOF);
    return tokens;
}

// The input is a view with its own length, so a case can contain a zero byte. A compliance of 0
// means scanning without any conformance.
struct TTokenCase {
    std::string_view input;
    std::string_view expected;
    TPDFCompliance compliance = 0;
};

class ScannerTokenTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(ScannerTokenTest, ReadsTheSameTokensThroughEveryWindowSize) {
    const TTokenCase& test = GetParam();
    // A window of one byte forces a refill inside every token longer than that, 2 and 7 move the
    // borders, and 8192 holds each input whole.
    for (const unsigned long bufferSize : {1UL, 2UL, 7UL, 8192UL}) {
        SCOPED_TRACE(bufferSize);
        EXPECT_EQ(ScanAll(test.input, test.compliance, bufferSize), test.expected);
    }
}

// A keyword cut short, such as "nul" or a lone ">", is invalid, while a word that has run on, such
// as "nulx", is merely unknown. "B*B" is one unknown word and not two operators. The last case
// needs its explicit length, as the zero byte would end a C string; it counts as white space,
// giving two tokens.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ScannerTokenTest,
    testing::Values(TTokenCase{"trailer<<", "#18 #10"}, TTokenCase{"nul", "#22"}, TTokenCase{"tru", "#22"},
                    TTokenCase{"abc", "#20"}, TTokenCase{")", "#20"}, TTokenCase{"{}", "#20 #20"},
                    TTokenCase{"truex nulx", "#20 #20"}, TTokenCase{">", "#22"}, TTokenCase{"> >", "#22 #22"},
                    TTokenCase{"null false true R obj endobj", "#1 #2 #3 #14 #15 #16"},
                    TTokenCase{"xref trailer startxref stream endstream", "#17 #18 #19 #12 #13"},
                    TTokenCase{"[/A]<<>>", "#8 /A #9 #10 #11"}, TTokenCase{"BT/F1 12 Tf", "#30 /F1 i12 #58"},
                    TTokenCase{"1 0 0 1 0 0 cm q Q", "i1 i0 i0 i1 i0 i0 #70 #86 #47"},
                    TTokenCase{"f n EI", "#75 #85 #35"}, TTokenCase{"B* B B*B", "#26 #25 #20"},
                    TTokenCase{"1 % a comment\r\n2%\n%x", "i1 i2"}, TTokenCase{"", ""},
                    TTokenCase{" \t\r\n\f", ""}, TTokenCase{std::string_view("a\0b", 3), "#20 #67"}));

// Malformed numbers are read leniently. The last sign wins, so "-+5" is 5; a second point or a
// letter ends the value and the rest of the word is skipped, so "12abc" is 12. A sign without
// digits is 0, but invalid under PDF/A-2b. 922337203685477580, a tenth of the largest 64-bit
// integer, stays an integer, whereas the largest itself already becomes a real. The final case
// pins the rounding of the scanner's own arithmetic.
INSTANTIATE_TEST_SUITE_P(Numbers, ScannerTokenTest,
                         testing::Values(TTokenCase{"12 -7 +3 0042", "i12 i-7 i3 i42"},
                                         TTokenCase{"-.5", "r-0.5"}, TTokenCase{"12.5.6", "r12.5"},
                                         TTokenCase{".", "r0"}, TTokenCase{"+.", "r0"},
                                         TTokenCase{"--5 -+5 +-5", "i-5 i5 i-5"},
                                         TTokenCase{"12abc 5-3", "i12 i5"}, TTokenCase{"+ -x", "i0 i0"},
                                         TTokenCase{"+", "#22", ePDFA2b}, TTokenCase{"-5", "i-5", ePDFA2b},
                                         TTokenCase{"0.1 3.", "r0.10000000000000001 r3"},
                                         TTokenCase{"922337203685477580", "i922337203685477580"},
                                         TTokenCase{"-922337203685477580", "i-922337203685477580"},
                                         TTokenCase{"9223372036854775807", "r9.2233720368547758e+18"},
                                         TTokenCase{"9223372036854775808", "r9.2233720368547758e+18"},
                                         TTokenCase{"92233720368547758070000", "r9.2233720368547758e+22"},
                                         TTokenCase{"1.00000000000000000000000009", "r1"},
                                         TTokenCase{"0.000000000000000000001", "r9.9999999999999991e-22"}));

// Octal escapes take up to three digits and keep the low byte: \777 is 511, stored as 0xFF, and
// \1234 is "S" followed by "4". A line end of any form becomes one line feed, or nothing after a
// backslash. Strings cut off by the end of the input keep what was read. An odd hexadecimal digit
// is completed with 0, so <414> gives 41 40, and a bad digit makes the string invalid, with
// scanning resumed behind its closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Strings, ScannerTokenTest,
    testing::Values(TTokenCase{"(a(b)c)", "(a(b)c)"}, TTokenCase{"(a\\)b)", "(a)b)"},
                    TTokenCase{"(\\101\\60)", "(A0)"}, TTokenCase{"(a\\\r\nb)", "(ab)"},
                    TTokenCase{"(a\\\rb)(a\\\nb)", "(ab) (ab)"}, TTokenCase{"(a\rb)", "(a\\x0Ab)"},
                    TTokenCase{"(a\r\nb\nc)", "(a\\x0Ab\\x0Ac)"},
                    TTokenCase{"(\\n\\r\\t\\b\\f\\(\\)\\\\\\q)", "(\\x0A\\x0D\\x09\\x08\\x0C()\\x5Cq)"},
                    TTokenCase{"(\\777\\0a\\1234\\8)", "(\\xFF\\x00aS48)"}, TTokenCase{"()", "()"},
                    TTokenCase{"(a((b)) c", "(a((b)) c)"}, TTokenCase{"(a\\", "(a)"},
                    TTokenCase{"<41 4>", "(A@)"}, TTokenCase{"<6a6B>", "(jk)"}, TTokenCase{"<>", "()"},
                    TTokenCase{"<4G> 7", "#22 i7"}, TTokenCase{"<414", "(A@)"}, TTokenCase{"<4G", "#22"}));

// A number sign with two hexadecimal digits is one byte. Incomplete escapes lose the sign and the
// digit already read, while the character that broke them is kept: "#4zB" leaves "zB", and "##"
// leaves one sign. If that character is a delimiter it ends the name. A name may be empty, and
// "/1.5" stays a name.
INSTANTIATE_TEST_SUITE_P(Names, ScannerTokenTest,
                         testing::Values(TTokenCase{"/A#42", "/AB"}, TTokenCase{"/A#4 z", "/A #20"},
                                         TTokenCase{"/ z", "/ #20"}, TTokenCase{"/", "/"},
                                         TTokenCase{"/a#20b", "/a b"}, TTokenCase{"/A#zB", "/AzB"},
                                         TTokenCase{"/A#4zB", "/AzB"}, TTokenCase{"/A##", "/A#"},
                                         TTokenCase{"/A#/B", "/A /B"}, TTokenCase{"/A#4/B", "/A /B"},
                                         TTokenCase{"/A#", "/A"}, TTokenCase{"/A#00", "/A\\x00"},
                                         TTokenCase{"/A(b)/C[", "/A (b) /C #8"}, TTokenCase{"/1.5", "/1.5"}));

TEST(ScannerTest, EveryKeywordAndOperatorHasItsToken) {
    // The tokens of the operators are numbered without gaps in the order of the table. Inserting
    // an operator shifts those behind it, including the numbers written out in these tests.
    for (std::size_t i = 0; i < CScanner::m_szOperator.size(); ++i) {
        TScannerFixture fixture(CScanner::m_szOperator[i]);
        ASSERT_TRUE(fixture.scanner.GetToken());
        EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenFirstOperator + static_cast<int>(i))
            << CScanner::m_szOperator[i];
        EXPECT_EQ(CScanner::OperatorToken(CScanner::m_szOperator[i]), fixture.scanner.m_token);
        // One byte more or one less than an operator is no operator.
        const std::string longer = std::string(CScanner::m_szOperator[i]) + "x";
        TScannerFixture extended(longer);
        ASSERT_TRUE(extended.scanner.GetToken());
        EXPECT_GE(extended.scanner.m_token, CScanner::eTokenUnknown) << longer;
        EXPECT_LE(extended.scanner.m_token, CScanner::eTokenInvalid) << longer;
    }
    EXPECT_EQ(CScanner::OperatorToken("EI"), 35);
    EXPECT_EQ(CScanner::OperatorToken("f"), 75);
    EXPECT_EQ(CScanner::OperatorToken("n"), 85);
    EXPECT_EQ(CScanner::OperatorToken("y"), CScanner::eTokenLastOperator);
    // xref is a keyword of the file's structure with a token of its own, but this lookup knows
    // content operators and answers unknown.
    EXPECT_EQ(CScanner::OperatorToken("xref"), CScanner::eTokenUnknown);
}

TEST(ScannerTest, RealsCarryTheirTruncationSaturatedAtTheIntegerLimits) {
    // The fraction is cut toward zero, so -3.7 gives -3. The negative case of nineteen digits
    // rounds as a double to exactly the smallest 64-bit integer. The one with 400 zeros exceeds
    // the range of a double altogether and still has to end at the upper limit; converting an
    // out-of-range double directly would be undefined.
    struct {
        std::string input;
        std::int64_t integer;
    } const cases[] = {
        {"-3.7", -3},
        {"3.99", 3},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775807", INT64_MIN},
        {"1000000000000000000000000000000", INT64_MAX},
        {"1" + std::string(400, '0'), INT64_MAX},
    };
    for (const auto& test : cases) {
        TScannerFixture fixture(test.input);
        ASSERT_TRUE(fixture.scanner.GetToken());
        EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenReal) << test.input;
        EXPECT_EQ(fixture.scanner.m_iValue, test.integer) << test.input;
    }
    // The reverse holds as well: an integer token also fills the real value, so callers wanting a
    // real need not ask for the kind.
    TScannerFixture integer("-42");
    ASSERT_TRUE(integer.scanner.GetToken());
    EXPECT_EQ(integer.scanner.m_fValue, -42.0);
}

TEST(ScannerTest, LimitsAndWarningsFollowTheConformance) {
    constexpr TPDFErrorCode kNameTooLong = 0x00418311;
    constexpr TPDFErrorCode kStringTooLong = 0x00418317;
    constexpr TPDFErrorCode kOddHexString = 0x0341851A;
    const std::string name128 = "/" + std::string(128, 'n');
    const std::string name256 = "/" + std::string(256, 'n');
    const std::string string70000 = "(" + std::string(70000, 's') + ")";
    // Two digits make a byte, so 80000 digits are a string of 40000 bytes.
    const std::string string40000 = "<" + std::string(80000, 'a') + ">";
    struct {
        const char* what;
        // Refers to the strings built above without copying them. The temporaries made from the
        // short literals live as long as the array, since they are bound by its brace
        // initialization.
        const std::string& input;
        TPDFCompliance compliance;
        std::vector<TPDFErrorCode> codes;
        std::uint32_t length;
    } const cases[] = {
        {"name of 128 bytes, PDF 1.7", name128, ePDF17, {kNameTooLong}, 128},
        {"name of 128 bytes, PDF/A-2b: cut", name128, ePDFA2b, {kNameTooLong}, 127},
        {"name of 128 bytes, PDF/A-1b: cut", name128, ePDFA1b, {kNameTooLong}, 127},
        {"name of 128 bytes, no conformance", name128, 0, {}, 128},
        {"name of 128 bytes, PDF 2.0", name128, ePDF20, {}, 128},
        {"name of 256 bytes, no conformance", name256, 0, {kNameTooLong}, 256},
        {"string of 70000 bytes, PDF 1.4", string70000, ePDF14, {kStringTooLong}, 70000},
        {"string of 70000 bytes, no conformance", string70000, 0, {}, 70000},
        {"string of 70000 bytes, PDF 1.7", string70000, ePDF17, {}, 70000},
        {"string of 40000 bytes, PDF/A-2b", string40000, ePDFA2b, {kStringTooLong}, 40000},
        {"string of 40000 bytes, PDF/A-3u", string40000, ePDFA3u, {kStringTooLong}, 40000},
        {"string of 40000 bytes, PDF 1.7", string40000, ePDF17, {}, 40000},
        {"odd hexadecimal string, PDF/A-1b", "<414>", ePDFA1b, {kOddHexString}, 2},
        {"odd hexadecimal string, PDF 1.4", "<414>", ePDF14, {}, 2},
    };
    // Length and codes are checked together because a report does not imply a cut. PDF/A shortens
    // the name of 128 bytes to 127, PDF 1.7 reports it but keeps all 128, and strings that are too
    // long are reported and kept whole.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TScannerFixture fixture(test.input, test.compliance);
        ASSERT_TRUE(fixture.scanner.GetToken());
        EXPECT_EQ(fixture.scanner.m_nLength, test.length);
        EXPECT_EQ(fixture.context.m_codes, test.codes);
    }
}

TEST(ScannerTest, ConformanceCanChangeBetweenTokens) {
    TScannerFixture fixture("+ +", ePDFA2b);
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenInvalid);
    // The new conformance applies from the next token on: the second "+" is read as the integer 0,
    // where the first was invalid.
    fixture.scanner.SetValidateCompliance(0);
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenInteger);
}

TEST(ScannerTest, WithoutAContextFindingsAreDropped) {
    CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream("<414>", 5);
    CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CObjectPtr<ZAZ::IByteStream>(memory.Get()), false);
    // This input and conformance do produce a finding when a context is there, so the scanner has
    // to cope with null at the moment of reporting.
    CScanner scanner(input, nullptr, ePDFA1b);
    ASSERT_TRUE(scanner.GetToken());
    EXPECT_EQ(scanner.m_nLength, 2u);
}

TEST(ScannerTest, ObservesTheWhiteSpaceBeforeEachTokenWhileValidating) {
    // A carriage return with a line feed is one line end, but the reverse order is two. The last
    // flag looks at the byte directly before the token, so "\n " does not set it. A comment in
    // between clears all three, even though its line end comes right before the token.
    struct {
        std::string_view separator;
        bool singleSpace, singleEOL, endsWithEOL;
    } const cases[] = {
        {" ", true, false, false},   {"  ", false, false, false},    {"\n", false, true, true},
        {"\r", false, true, true},   {"\r\n", false, true, true},    {"\n\r", false, false, true},
        {" \n", false, false, true}, {"\n ", false, false, false},   {"\r\n\r\n", false, false, true},
        {"\t", false, false, false}, {"% c\n", false, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(test.separator)));
        for (const TPDFCompliance compliance : {ePDFA1b, ePDF17}) {
            // Under plain PDF 1.7 the flags stay false whatever the separator, so they mean
            // nothing unless PDF/A is being validated.
            const bool validating = compliance == ePDFA1b;
            TScannerFixture fixture("1" + std::string(test.separator) + "0", compliance);
            ASSERT_TRUE(fixture.scanner.GetToken());
            // The flags describe the gap before the latest token, which is why they are read after
            // the second call. The value 0 proves that this token was reached.
            ASSERT_TRUE(fixture.scanner.GetToken());
            EXPECT_EQ(fixture.scanner.m_iValue, 0);
            EXPECT_EQ(fixture.scanner.m_bSingleSpace, validating && test.singleSpace);
            EXPECT_EQ(fixture.scanner.m_bSingleEOL, validating && test.singleEOL);
            EXPECT_EQ(fixture.scanner.m_bEndsWithEOL, validating && test.endsWithEOL);
        }
    }
}

TEST(ScannerTest, StreamDataStartsAfterTheEndOfLineOfItsKeyword) {
    // After the six bytes of the keyword, spaces and one line end are skipped, so two spaces and
    // CR LF lead to 10. A second line feed or a tab already belongs to the data. A lone carriage
    // return is skipped too, but does not count as a proper line end, and neither does one
    // preceded by spaces.
    struct {
        std::string_view input;
        long long start;
        bool streamEOL;
    } const cases[] = {
        {"stream\r\nDATA", 8, true},     {"stream\nDATA", 7, true},   {"stream\rDATA", 7, false},
        {"stream  \r\nDATA", 10, false}, {"stream \nDATA", 8, false}, {"stream DATA", 7, false},
        {"stream\tDATA", 6, false},      {"stream\n\nDATA", 7, true}, {"stream", 6, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(test.input)));
        // The start of the data does not depend on validation; the flag about the line end does.
        for (const TPDFCompliance compliance : {ePDFA2u, ePDFUnknown}) {
            TScannerFixture fixture(test.input, compliance, 3);
            ASSERT_TRUE(fixture.scanner.GetToken());
            ASSERT_EQ(fixture.scanner.m_token, CScanner::eTokenStream);
            EXPECT_EQ(fixture.scanner.ScanToStartOfStream(), test.start);
            EXPECT_EQ(fixture.scanner.m_bStreamEOL, compliance == ePDFA2u && test.streamEOL);
            EXPECT_EQ(fixture.input->Tell(), test.start);
        }
    }
}

TEST(ScannerTest, EndOfStreamIsTheNextEndstreamOrTheEndOfTheInput) {
    // After a partial match the search must take up the byte that broke it: in "endstrendstream"
    // that "e" begins the real keyword at 6. A keyword cut off by the end of the input counts from
    // its first byte, 12 here, and then reads as an invalid token. Without a match the result is
    // the length of the input.
    struct {
        std::string_view input;
        long long found;
        std::string_view after;  // the token read from the position found
    } const cases[] = {
        {"endstrendstream", 6, "#13"},
        {"data\nendstream\nendobj", 5, "#13"},
        {"eendstream", 1, "#13"},
        {"no end here endst", 12, "#22"},
        {"nothing", 7, ""},
        {"", 0, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(test.input)));
        for (const unsigned long bufferSize : {2UL, 8192UL}) {
            TScannerFixture fixture(test.input, 0, bufferSize);
            EXPECT_EQ(fixture.scanner.ScanToEndOfStream(), test.found);
            EXPECT_EQ(fixture.scanner.GetLastPositionResult(), 0u);
            EXPECT_EQ(fixture.scanner.GetToken() ? Render(fixture.scanner) : "", test.after);
        }
    }
}

// Data of unknown length end at their endstream or, before it, at a line
// that begins an object header or a cross-reference part: what follows is
// the file's structure, not data.
TEST(ScannerTest, UnsizedStreamEndsAtEndstreamOrALineOfTheFilesStructure) {
    // A structure line ends the data even if an endstream follows later, since that one belongs to
    // another object. The first byte scanned counts as a line start, so "4 0 obj" ends at 0. With
    // no end at all the result is -1, unlike ScanToEndOfStream, which gives the end of the input.
    struct {
        std::string_view input;
        long long found;
        bool ended;
    } const cases[] = {
        {"BT (open Tj\nendstream", 12, true},
        {"BT (open Tj\n12 0 obj\n<<>>\nendobj\n3 0 obj endstream", 12, false},
        {"a\r\n7  0 obj<<>> endstream", 3, false},
        {"a\rxref\n0 1", 2, false},
        {"a\ntrailer<</Size 1>>", 2, false},
        {"a\nstartxref\n9", 2, false},
        // Not at a line start, or not the whole word: data.
        {"a 12 0 obj\nxrefs\n12 0 objects\n1 obj\ntrailers endstream", 45, true},
        {"4 0 obj", 0, false},
        {"no end", -1, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(test.input)));
        for (const unsigned long bufferSize : {2UL, 8192UL}) {
            TScannerFixture fixture(test.input, 0, bufferSize);
            // Preset to the opposite of the expected value, so a scan that leaves the flag
            // untouched fails the test.
            bool ended = !test.ended;
            EXPECT_EQ(fixture.scanner.ScanToEndOfUnsizedStream(ended), test.found);
            if (test.found >= 0) EXPECT_EQ(ended, test.ended);
            if (test.found >= 0) EXPECT_EQ(fixture.input->Tell(), test.found);
        }
    }
}

TEST(ScannerTest, SearchesForwardAndBackwardForAText) {
    // Enough bytes before the end that a backward search crosses block
    // borders, with the keyword straddling one.
    std::string file = "%PDF-1.7\nstartxref\n" + std::string(4090, ' ') + "startxref\n123\n%%EOF\n";
    const long long second = 19 + 4090;
    TScannerFixture fixture(file, 0, 512);
    EXPECT_EQ(fixture.scanner.ForwardScanTo("startxref"), 9);
    EXPECT_EQ(fixture.scanner.ForwardScanTo("startxref"), 9);  // at the current position
    // Reads past the first keyword; a forward search includes the current position and would find
    // the same one again.
    fixture.scanner.GetToken();
    EXPECT_EQ(fixture.scanner.ForwardScanTo("startxref"), second);
    EXPECT_EQ(fixture.scanner.ForwardScanTo("trailer"), -1);
    EXPECT_EQ(fixture.scanner.ForwardScanTo(nullptr), -1);
    // One byte over the limit is refused like a null text, with -1 and no search.
    EXPECT_EQ(fixture.scanner.ForwardScanTo(std::string(CScanner::kMaxForwardText + 1, 'a').c_str()), -1);

    ASSERT_TRUE(fixture.scanner.SetEnd());
    EXPECT_EQ(fixture.input->Tell(), static_cast<long long>(file.size()));
    EXPECT_EQ(fixture.scanner.ReverseScanTo("startxref"), second);
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenStartXRef);
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_iValue, 123);
    // Searching back leaves out an occurrence that begins at the position itself. From the second
    // keyword the result is the first one at 9, and from 9 there is none.
    fixture.input->Seek(second);
    EXPECT_EQ(fixture.scanner.ReverseScanTo("startxref"), 9);
    // An occurrence may reach past the position it is searched back from.
    fixture.input->Seek(12);
    EXPECT_EQ(fixture.scanner.ReverseScanTo("startxref"), 9);
    fixture.input->Seek(9);
    EXPECT_EQ(fixture.scanner.ReverseScanTo("startxref"), -1);
    EXPECT_EQ(fixture.scanner.ReverseScanTo(nullptr), -1);
    EXPECT_EQ(fixture.scanner.ReverseScanTo(std::string(CScanner::kMaxReverseText + 1, 'a').c_str()), -1);
}

TEST(ScannerTest, ReadsLinesAndInlineImageBounds) {
    TScannerFixture lines("ab\r\n\r\nc\nlonger line\n", 0, 2);
    // Room for four characters and the terminator. A longer line is cut to fit and its rest is
    // skipped, so no fourth line follows "long".
    char line[5];
    ASSERT_TRUE(lines.scanner.ScanLine(line, sizeof line));
    EXPECT_STREQ(line, "ab");
    // The empty line is consumed along with the end of the first: two letters and two CR LF pairs
    // make 6.
    EXPECT_EQ(lines.input->Tell(), 6);
    ASSERT_TRUE(lines.scanner.ScanLine(line, sizeof line));
    EXPECT_STREQ(line, "c");
    ASSERT_TRUE(lines.scanner.ScanLine(line, sizeof line));
    EXPECT_STREQ(line, "long");
    EXPECT_FALSE(lines.scanner.ScanLine(line, sizeof line));

    TScannerFixture image("ID \x01\x02\xFF\nEI", 0, 2);
    ASSERT_TRUE(image.scanner.GetToken());
    ASSERT_EQ(image.scanner.m_token, CScanner::OperatorToken("ID"));
    // One space after the operator is not data, so the image starts at 3. The end found is the
    // position of EI itself, 7, and the next token is that operator. A tab, as in the case below,
    // is not skipped and leaves the start at 2.
    EXPECT_EQ(image.scanner.ScanToStartOfImage(), 3);
    EXPECT_EQ(image.scanner.ScanToEndOfImage(), 7);
    ASSERT_TRUE(image.scanner.GetToken());
    EXPECT_EQ(image.scanner.m_token, CScanner::OperatorToken("EI"));
    TScannerFixture noSpace("ID\t", 0);
    ASSERT_TRUE(noSpace.scanner.GetToken());
    EXPECT_EQ(noSpace.scanner.ScanToStartOfImage(), 2);
}

TEST(ScannerTest, FindsTheEndOfInlineImageDataPastLookAlikes) {
    struct Case {
        std::string data;  // from the first data byte on
        long long end;
    };
    // EI must stand at the start of the data or after white space, and its word must end there,
    // where a slash will do as well as a space. In the fourth case the EI at 2 is rejected because
    // binary bytes follow it, and the one at 10 is taken. At the end of the input nothing needs to
    // follow.
    const Case cases[] = {
        {"ab EI Q", 3},
        {"EI Q", 0},
        // Not after white space, or run on into a longer word.
        {"aEI EIx EI/Q", 8},
        // Followed by more data that reads as no content.
        {"x EI \x01\x02\xFF\x80 EI\nQ", 10},
        {"x EI\n", 2},
        {"x EI", 2},
        {"no end", -1},
    };
    for (const Case& c : cases) {
        TScannerFixture image(c.data, 0);
        EXPECT_EQ(image.scanner.ScanToEndOfImage(), c.end) << c.data;
    }
}
TEST(ScannerTest, RestoreBringsBackTheSavedTokenAndPositionOnce) {
    // With a window of three bytes the saved position has long left the buffer when it is
    // restored, so the input must really go back, and the decoded text must come from the saved
    // state.
    TScannerFixture fixture("/Name#20A 12 0 R (str) 2.5 z", 0, 3);
    ASSERT_TRUE(fixture.scanner.GetToken());
    CScanner::CScannerState state;
    EXPECT_TRUE(state.IsEmpty());
    fixture.scanner.Save(state);
    EXPECT_FALSE(state.IsEmpty());
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(Render(fixture.scanner), "(str)");
    ASSERT_TRUE(fixture.scanner.Restore(state));
    EXPECT_EQ(Render(fixture.scanner), "/Name A");
    // Restoring uses up the state, so a second attempt fails until Save fills it again.
    EXPECT_TRUE(state.IsEmpty());
    EXPECT_FALSE(fixture.scanner.Restore(state));
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(Render(fixture.scanner), "i12");

    // A number restored reads as it was, real value included.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fixture.scanner.GetToken());
    ASSERT_TRUE(fixture.scanner.GetToken());
    fixture.scanner.Save(state);
    ASSERT_TRUE(fixture.scanner.GetToken());
    ASSERT_TRUE(fixture.scanner.Restore(state));
    EXPECT_EQ(Render(fixture.scanner), "r2.5");
    EXPECT_EQ(fixture.scanner.m_iValue, 2);
    // The input position returns with the token: the next one is again the word after 2.5.
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenUnknown);
}

TEST(ScannerTest, RecordsTokenStartsOnlyWhenAsked) {
    TScannerFixture fixture("  /A  % note\n <41>");
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_tokenStart, -1);
    fixture.scanner.m_bRecordPositions = true;
    ASSERT_TRUE(fixture.scanner.GetToken());
    // The start excludes the white space and the comment in front: "<" is byte 14. Before
    // recording was switched on, the member stayed at -1.
    EXPECT_EQ(fixture.scanner.m_tokenStart, 14);
}

TEST(ScannerTest, PositionsAtTheBeginningAndEnd) {
    TScannerFixture fixture("1 2", 0, 1);
    ASSERT_TRUE(fixture.scanner.SetEnd());
    EXPECT_FALSE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_token, CScanner::eTokenEOF);
    ASSERT_TRUE(fixture.scanner.SetBegin());
    EXPECT_EQ(fixture.scanner.GetLastPositionResult(), 0u);
    ASSERT_TRUE(fixture.scanner.GetToken());
    EXPECT_EQ(fixture.scanner.m_iValue, 1);

    // Without a stream every scan ends at once and positioning fails.
    CScanner empty(nullptr, nullptr, 0);
    EXPECT_FALSE(empty.GetToken());
    EXPECT_EQ(empty.m_token, CScanner::eTokenEOF);
    EXPECT_FALSE(empty.SetBegin());
    EXPECT_EQ(empty.GetLastPositionResult(), 0x80410103u);
    EXPECT_EQ(empty.ScanToEndOfStream(), -1);
    EXPECT_EQ(empty.ReverseScanTo("x"), -1);
    char line[4];
    EXPECT_FALSE(empty.ScanLine(line, sizeof line));
}

}  // namespace
}  // namespace PDF
