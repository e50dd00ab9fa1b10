/*
 * Checks the text helpers for 8-bit and 16-bit units: comparison, hexadecimal and Base64
 * conversion, splitting into tokens, joining tokens, and edits on standard strings. The work is
 * done by tables of cases, and several are run a second time through Widen and W so that both
 * widths must agree on plain text. Where the widths differ, as with bytes above 0x7F, separate
 * checks state each result. Round trips close the circle: what ToHex, ToBase64 and the joiner
 * write must be read back unchanged by FromHex, FromBase64 and the tokenizer.
 */
#include "radeze/bsestringutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZAZ::CConcatenator;
using ZAZ::CStringTraits;
using ZAZ::CTokenizer;
using Traits = CStringTraits<char>;
using WTraits = CStringTraits<unsigned short>;

// Only views the text as 16-bit units and copies nothing, so the text must outlive the result.
// That is why the results of Widen are kept in named variables before they are passed here.
const unsigned short* W(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Converts each char by value. Where char is signed, a byte above 0x7F would become a unit such as
// 0xFFE9, so this is for ASCII text only.
std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Reduces a comparison result to -1, 0 or 1, so the tests rely only on its sign and not on its
// size.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(StringTraits, WhitespaceIsExactlyFourUnits) {
    for (int c = 0; c < 0x100; ++c) {
        bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        EXPECT_EQ(Traits::IsWhitespace(static_cast<char>(c)), expected) << c;
        EXPECT_EQ(WTraits::IsWhitespace(static_cast<unsigned short>(c)), expected) << c;
    }
    // U+3000 is the ideographic space of Unicode, which the 16-bit version does not treat as
    // whitespace either.
    EXPECT_FALSE(WTraits::IsWhitespace(0x3000));
}

TEST(StringTraits, CompareIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        unsigned long n;
        int sign;
    };
    // The count limits the comparison, so "abc" and "ABD" are equal for 2 units and differ at the
    // third; a count of 99 stops at the terminator. The last case fixes the direction of folding:
    // '[' is 0x5B, below 'a' at 0x61 but above 'A' at 0x41, so folding to upper case would reverse
    // the sign.
    const Case cases[] = {
        {"Hello", "hELLO", 5, 0}, {"Hello", "hELLO", 99, 0}, {"abc", "ABD", 3, -1}, {"abc", "ABD", 2, 0},
        {"abc", "AB", 3, 1},      {"ab", "ABC", 3, -1},      {"ab", "ABC", 2, 0},   {"x", "y", 0, 0},
        {"", "", 5, 0},           {"[", "a", 1, -1},  // '[' sorts before every letter once folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(Traits::CompareIgnoringCase(c.a, c.b, c.n)), c.sign)
            << c.a << " / " << c.b << " " << c.n;
        std::u16string a = Widen(c.a), b = Widen(c.b);
        EXPECT_EQ(Sign(WTraits::CompareIgnoringCase(W(a.c_str()), W(b.c_str()), c.n)), c.sign)
            << c.a << " / " << c.b << " " << c.n << " (16-bit)";
    }
    // The fixed mappings beyond ASCII, independent of the locale.
    EXPECT_EQ(Traits::CompareIgnoringCase("\xC0\xD7", "\xE0\xF7", 2), 0);
    EXPECT_EQ(WTraits::CompareIgnoringCase(W(u"\x03A3"), W(u"\x03C3"), 1), 0);
    // A null text counts as empty.
    EXPECT_EQ(Traits::CompareIgnoringCase(nullptr, "", 3), 0);
    EXPECT_LT(Traits::CompareIgnoringCase(nullptr, "a", 3), 0);
    EXPECT_GT(WTraits::CompareIgnoringCase(W(u"a"), nullptr, 3), 0);
}

TEST(StringTraits, CompareIgnoringSpaces) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Only the space itself is skipped. In "a\tb" the tab stays and is compared with 'b', which is
    // greater, hence -1.
    const Case cases[] = {
        {"a b c", "abc", 0}, {"  abc  ", "abc", 0}, {"", "   ", 0},
        {"a\tb", "ab", -1},  {"abd", "a b c", 1},   {"ab", "abc", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(Traits::CompareIgnoringSpaces(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        std::u16string a = Widen(c.a), b = Widen(c.b);
        EXPECT_EQ(Sign(WTraits::CompareIgnoringSpaces(W(a.c_str()), W(b.c_str()))), c.sign)
            << c.a << " / " << c.b;
    }
    // 8-bit units are signed here, 16-bit units unsigned.
    EXPECT_LT(Traits::CompareIgnoringSpaces("\xE9", "a"), 0);
    EXPECT_GT(WTraits::CompareIgnoringSpaces(W(u"\xE9"), W(u"a")), 0);
}

TEST(StringTraits, CopyAllExcept) {
    char buffer[8];
    Traits::CopyAllExcept(buffer, "a-b-c", sizeof buffer, '-');
    EXPECT_STREQ(buffer, "abc");
    // The size includes the terminator, so 4 leaves room for three characters and 1 for none. The
    // result is cut short but always terminated in these cases.
    Traits::CopyAllExcept(buffer, "abcdefghijk", 4, '-');
    EXPECT_STREQ(buffer, "abc");
    Traits::CopyAllExcept(buffer, "xyz", 1, '-');
    EXPECT_STREQ(buffer, "");
}

TEST(StringTraits, ToHex) {
    const unsigned char data[] = {0x00, 0xAB, 0xFF};
    char text[8];
    // Without a buffer the call returns the units needed, two for each byte and one for the
    // terminator: 3 * 2 + 1 = 7. A buffer of 6 is refused with 0, and the 'z' filling shows that
    // nothing was written to it.
    EXPECT_EQ(Traits::ToHex(nullptr, 0, data, 3), 7u);
    std::fill(std::begin(text), std::end(text), 'z');
    EXPECT_EQ(Traits::ToHex(text, 6, data, 3), 0u);
    EXPECT_EQ(text[0], 'z');
    EXPECT_EQ(Traits::ToHex(text, 7, data, 3), 7u);
    EXPECT_STREQ(text, "00abff");
    unsigned short wide[8];
    EXPECT_EQ(WTraits::ToHex(wide, 8, data, 3), 7u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide)), u"00abff");
    EXPECT_EQ(Traits::ToHex(text, 1, data, 0), 1u);
    EXPECT_STREQ(text, "");
}

TEST(StringTraits, FromHex) {
    struct Case {
        const char* text;
        unsigned long units;
        std::vector<unsigned char> bytes;  // empty with result 0
    };
    // The unit count is given separately because one text contains a zero unit. In the text with
    // high bytes the literal is split before "ff", since the escape \x80 would otherwise take in
    // those digits as well.
    const Case cases[] = {
        {"0aB1", 4, {0x0A, 0xB1}},
        {" 0a B1\n c", 9, {}},  // the lone digit c makes the whole text bad
        {"0g", 2, {}},
        {"g0", 2, {}},
        {"0", 1, {}},           // a missing second digit
        {"0a\0ff", 5, {0x0A}},  // a zero unit ends the text
        {"0aff", 2, {0x0A}},    // so does the unit count
        {"0a\xE9\x80"
         "ff",
         6,
         {0x0A, 0xFF}},  // high bytes are skipped in 8-bit text
        {"", 0, {}},
        {"  \t", 3, {}},
    };
    for (const Case& c : cases) {
        unsigned char bytes[8] = {};
        unsigned long count = Traits::FromHex(bytes, sizeof bytes, c.text, c.units);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + count), c.bytes) << c.text;
        // The same call without a buffer only counts, so it can be used to find the size before
        // the real call.
        EXPECT_EQ(Traits::FromHex(nullptr, 0, c.text, c.units), c.bytes.size()) << c.text;
    }
    // The count covers bytes that did not fit.
    unsigned char one[1];
    // All four bytes are counted though only one fits, so the return value must be compared with
    // the buffer size before the output is used.
    EXPECT_EQ(Traits::FromHex(one, 1, "11223344", 8), 4u);
    EXPECT_EQ(one[0], 0x11);
    // In 16-bit text units above 0x7F are not skipped.
    unsigned char bytes[4];
    EXPECT_EQ(WTraits::FromHex(bytes, 4,
                               W(u"0a\x00E9"
                                 u"ff"),
                               5),
              0u);
    EXPECT_EQ(WTraits::FromHex(bytes, 4, W(u" 0A\r\nfF"), 7), 2u);
    EXPECT_EQ(bytes[1], 0xFF);
}

TEST(StringTraits, HexRoundTripOfEveryByte) {
    unsigned char data[256];
    for (int i = 0; i < 256; ++i) data[i] = static_cast<unsigned char>(i);
    unsigned short text[513];
    // 256 bytes give 512 digits and the terminator, 513 units. Decoding is given 512, the digits
    // alone.
    ASSERT_EQ(WTraits::ToHex(text, 513, data, 256), 513u);
    unsigned char decoded[256];
    ASSERT_EQ(WTraits::FromHex(decoded, 256, text, 512), 256u);
    EXPECT_EQ(std::memcmp(decoded, data, 256), 0);
}

std::string Base64(const std::string& bytes) {
    Traits::CTextBuffer out;
    Traits::ToBase64(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return std::string(out.data(), out.size());
}

TEST(StringTraits, ToBase64) {
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("abc"), "YWJj");
    EXPECT_EQ(Base64("a"), "YQ==");
    EXPECT_EQ(Base64("ab"), "YWI=");
    std::string line48 = Base64(std::string(48, 'x'));
    // 48 bytes are 16 groups of three and give 16 * 4 = 64 characters, exactly one full line. The
    // line feed comes only when more text follows: a 49th byte adds one line feed and the four
    // characters "eA==".
    EXPECT_EQ(line48.size(), 64u);
    EXPECT_EQ(line48.find('\n'), std::string::npos);
    std::string wrapped = Base64(std::string(49, 'x'));
    ASSERT_EQ(wrapped.size(), 64u + 1 + 4);
    EXPECT_EQ(wrapped[64], '\n');
    EXPECT_EQ(wrapped.substr(65), "eA==");
    // Lines of 64 characters and no line feed at the end.
    std::string twoLines = Base64(std::string(96, 'x'));
    EXPECT_EQ(twoLines.size(), 129u);
    EXPECT_EQ(twoLines.rfind('\n'), 64u);

    WTraits::CTextBuffer wide;
    WTraits::ToBase64(wide, reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size()), u"YWJj");
}

TEST(StringTraits, FromBase64) {
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    // Each character carries 6 bits. "YWJjZA" leaves two after the first group, 12 bits, enough
    // for one more byte; "YWJjZ" leaves 6 bits, which are dropped without an error. A bad
    // character gives false, but the output keeps the groups decoded before it, so a caller must
    // check the result and not just the size.
    const Case cases[] = {
        {"YW Jj\n", true, "abc"}, {"YQ==", true, "a"},           {"YWI=", true, "ab"},
        {"YWJjZA", true, "abcd"}, {"YWJjZ", true, "abc"},         // a lone leftover sextet gives nothing
        {"", true, ""},           {"YQ==YWJj", true, "a"},        // the pad ends the input
        {"Y*", false, ""},        {"YWJj*", false, "abc"},        // complete groups before the bad unit stay
        {"YWJjY-", false, "abc"}, {"\xE9YWJj\x80", true, "abc"},  // high bytes are skipped in 8-bit text
    };
    for (const Case& c : cases) {
        Traits::CByteBuffer out;
        out.push_back(0x55);  // replaced, not appended to
        EXPECT_EQ(Traits::FromBase64(out, c.text, std::strlen(c.text)), c.ok) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()), c.bytes) << c.text;
    }
    Traits::CByteBuffer out;
    // The count stops the decoding after the first group, although the text goes on.
    EXPECT_TRUE(Traits::FromBase64(out, "YWJjYWJj", 4));
    EXPECT_EQ(out.size(), 3u);
    EXPECT_FALSE(WTraits::FromBase64(out, W(u"YW\x00E9Jj"), 5));
    // The largest possible count means up to the terminator, so decoding must end at the zero unit
    // and not run on by the count.
    EXPECT_TRUE(WTraits::FromBase64(out, W(u"YWJj"), ~0UL));
    EXPECT_EQ(out.size(), 3u);
}

TEST(StringTraits, Base64RoundTripAcrossLineBreaks) {
    // The lengths cover all three remainders of a division by three, and 47 to 50 lie around the
    // 48 bytes that fill one line.
    for (unsigned long n : {0ul, 1ul, 2ul, 3ul, 47ul, 48ul, 49ul, 50ul, 97ul, 1000ul}) {
        std::vector<unsigned char> data(n);
        // The factor 37 is odd, so 256 bytes in a row all differ and a lost or shifted byte cannot
        // go unnoticed.
        for (unsigned long i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
        WTraits::CTextBuffer text;
        WTraits::ToBase64(text, data.data(), n);
        WTraits::CByteBuffer decoded;
        ASSERT_TRUE(WTraits::FromBase64(decoded, text.data(), text.size())) << n;
        EXPECT_EQ(std::vector<unsigned char>(decoded.begin(), decoded.end()), data) << n;
    }
}

template <typename T>
using StdString = std::conditional_t<sizeof(T) == 1, std::string, std::u16string>;

template <typename T>
std::vector<StdString<T>> Tokens(CTokenizer<T>& tokenizer) {
    using Unit = typename StdString<T>::value_type;
    std::vector<StdString<T>> tokens;
    // The constructor has already looked for the first token, so WasFound is asked before
    // FindNextToken; calling that first would drop a token. Each token is copied before moving on,
    // since the next search may reuse its storage.
    for (; tokenizer.WasFound(); tokenizer.FindNextToken()) {
        const T* token = tokenizer.GetToken();
        tokens.emplace_back(reinterpret_cast<const Unit*>(token), tokenizer.GetToken().size());
    }
    return tokens;
}

TEST(Tokenizer, SplitsOnTablesOfCases) {
    using Tokens_t = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separators;
        char quote;
        bool reverse;
        bool skipEmpty;
        Tokens_t tokens;
    };
    // Without skipping, four separators give five tokens, so ",a,,b," starts and ends with an
    // empty one. Between quotes a separator is plain text, and the quotes themselves are dropped.
    // A doubled quote stands for one quote only inside a quoted part: "|x||y|" gives "x|y", but in
    // "a||b" the pair opens and closes an empty part and leaves "ab". Reverse mode turns round the
    // order of the tokens, not of their characters.
    const Case cases[] = {
        {",a,,b,", ",", 0, false, false, {"", "a", "", "b", ""}},
        {",a,,b,", ",", 0, false, true, {"a", "b"}},
        {",a,,b,", ",", 0, true, false, {"", "b", "", "a", ""}},
        {"x.y.z", ".", 0, true, false, {"z", "y", "x"}},
        {"ab.cd", ".", 0, true, false, {"cd", "ab"}},
        {"a|b,c|d,e", ",", '|', false, false, {"ab,cd", "e"}},
        {"a|b,c|d,e", ",", '|', true, false, {"e", "ab,cd"}},
        {"|x||y|", ",", '|', false, false, {"x|y"}},
        {"|a,b", ",", '|', false, false, {}},  // an unclosed quote gives nothing
        {"a,", ",", 0, false, false, {"a", ""}},
        {"", ",", 0, false, false, {""}},
        {"", ",", 0, false, true, {}},
        {"", ",", 0, true, false, {""}},
        {"1 2;3", " ;", 0, false, false, {"1", "2", "3"}},
        {"a||b", ",", '|', false, false, {"ab"}},
        {",,", ",", 0, false, true, {}},
        {"a,b", ",", 0, false, false, {"a", "b"}},
    };
    for (const Case& c : cases) {
        CTokenizer<char> tokenizer(c.text, c.separators, c.quote, c.reverse, c.skipEmpty);
        EXPECT_EQ(Tokens(tokenizer), c.tokens) << '"' << c.text << "\" reverse " << c.reverse;

        std::u16string text = Widen(c.text), separators = Widen(c.separators);
        CTokenizer<unsigned short> wide(W(text.c_str()), W(separators.c_str()), c.quote, c.reverse,
                                        c.skipEmpty);
        std::vector<std::u16string> expected;
        for (const std::string& token : c.tokens) expected.push_back(Widen(token));
        EXPECT_EQ(Tokens(wide), expected) << '"' << c.text << "\" (16-bit)";
    }
}

TEST(Tokenizer, OtherConstructionsAndHelpers) {
    // A null text behaves like an empty one: without skipping it still has one empty token.
    CTokenizer<char> nullText(nullptr, ',', 0, false, false);
    EXPECT_TRUE(nullText.WasFound());
    EXPECT_TRUE(nullText.GetToken().empty());

    const char separators[] = {';', '/'};
    // The array has no terminator, so the separators must be counted by the slice's length of 2.
    CTokenizer<char> sliced("a;b/c", ZAZ::CSlice<const char>(separators, 2), 0, false, false);
    EXPECT_EQ(Tokens(sliced), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(sliced.IsDelimiter('/'));
    EXPECT_FALSE(sliced.IsDelimiter(','));

    CTokenizer<char> reverse("", ',', 0, true, false);
    // In reverse mode each character is put in front of those already written, so writing 'b' and
    // then 'a' gives "ab".
    reverse.WriteChar('b');
    reverse.WriteChar('a');
    EXPECT_EQ(std::string(reverse.GetToken()), "ab");
}

TEST(Tokenizer, LongTokenInReverseIsLinear) {
    // A long token in reverse mode must not cost a move of the token per unit.
    std::string text(1 << 20, 'x');
    text += ",y";
    // Moving the token for each added unit would cost about half of 2^20 squared, some 5 * 10^11
    // unit moves. No time is checked; such a change would show as a test that hardly finishes.
    CTokenizer<char> tokenizer(text.c_str(), ',', 0, true, false);
    EXPECT_EQ(std::string(tokenizer.GetToken()), "y");
    ASSERT_TRUE(tokenizer.FindNextToken());
    EXPECT_EQ(tokenizer.GetToken().size(), 1u << 20);
    EXPECT_FALSE(tokenizer.FindNextToken());
}

std::string Join(CConcatenator<char>& joiner, std::initializer_list<const char*> tokens) {
    // AddToken must return true for empty and null tokens too, even when they are skipped, so
    // skipping does not count as a failure.
    for (const char* token : tokens) EXPECT_TRUE(joiner.AddToken(token));
    return std::string(joiner.GetString());
}

TEST(Concatenator, JoinsOnTablesOfCases) {
    struct Case {
        char separator;
        char quote;
        bool prepend;
        bool skipEmpty;
        bool quoteEmpty;
        std::initializer_list<const char*> tokens;
        const char* joined;
    };
    // A token is quoted when it contains the separator or the quote, and each quote within it is
    // doubled: "a|b" becomes "|a||b|". An empty token is quoted only on request. A null token
    // counts as empty.
    const Case cases[] = {
        {',', '|', false, false, false, {"a", "b,c", "a|b"}, "a,|b,c|,|a||b|"},
        {',', '|', false, false, true, {""}, "||"},
        {',', '|', false, false, false, {"", "x"}, ",x"},
        {',', 0, false, false, false, {"a", "b", "c"}, "a,b,c"},
        {',', 0, true, false, false, {"a", "b"}, "b,a"},
        {',', '|', true, false, false, {"a|b", "c,d"}, "|c,d|,|a||b|"},
        {',', 0, true, false, false, {"", "b"}, "b"},  // nothing trails an empty first token
        {',', 0, false, false, false, {"", "b"}, ",b"},
        {',', 0, false, true, false, {"", nullptr, "a", "", "b"}, "a,b"},
        {',', 0, false, false, false, {nullptr, "a"}, ",a"},
        {' ', '"', false, false, true, {"one", "two words", ""}, "one \"two words\" \"\""},
        {0, '|', false, false, false, {"a"}, "|a|"},  // 8-bit: a zero separator is always found
    };
    for (const Case& c : cases) {
        CConcatenator<char> joiner(c.separator, c.quote, c.prepend, c.skipEmpty, c.quoteEmpty);
        EXPECT_EQ(Join(joiner, c.tokens), c.joined) << c.joined;
    }

    CConcatenator<unsigned short> wide(u',', u'|', false, false, false);
    wide.AddToken(W(u"a"));
    wide.AddToken(W(u"b,c"));
    EXPECT_TRUE(wide.GetString() == W(u"a,|b,c|"));
    CConcatenator<unsigned short> zeroSeparator(0, u'|', false, false, false);
    zeroSeparator.AddToken(W(u"a"));
    EXPECT_TRUE(zeroSeparator.GetString() == W(u"a"));  // 16-bit: never found
}

TEST(Concatenator, TokenizerReadsBackWhatTheJoinerWrote) {
    // The tokens hold what could break a round trip: nothing at all, the separator, the quote, and
    // both together. "||" is written as six quotes, the outer pair and each inner one doubled.
    const std::vector<std::string> tokens = {"plain", "", "with,comma", "with|quote", "||", ",|,"};
    for (bool prepend : {false, true}) {
        // Empty tokens are quoted and not skipped, so they survive the trip. When prepending, the
        // joiner puts the last token first; the tokenizer then runs in reverse and gives the
        // original order back, which is why both get the same flag.
        CConcatenator<char> joiner(',', '|', prepend, false, true);
        for (const std::string& token : tokens) joiner.AddToken(token.c_str());
        CTokenizer<char> tokenizer(joiner.GetString(), ',', '|', prepend, false);
        EXPECT_EQ(Tokens(tokenizer), tokens) << std::string(joiner.GetString());
    }
}

TEST(StringUtils, InPlaceEdits) {
    // Vertical tab and form feed are trimmed from a standard string, whereas IsWhitespace of
    // CStringTraits accepts just space, tab, line feed and carriage return.
    std::string text = " \t x \v";
    ZAZ::StringUtils::Trim(text);
    EXPECT_EQ(text, "x");
    text = " \f\n ";
    ZAZ::StringUtils::Trim(text);
    EXPECT_EQ(text, "");
    text = "a b\tc";
    ZAZ::StringUtils::RemoveWhitespace(text);
    EXPECT_EQ(text, "abc");
    // The text is put together from pieces because a plain literal would end at the zero. "CD"
    // behind it must be changed too, so the edit has to go by the string's size.
    text = std::string("AB\xC0", 3) + std::string(1, '\0') + "CD";
    ZAZ::StringUtils::ToLowercase(text);
    EXPECT_EQ(text, std::string("ab\xE0", 3) + std::string(1, '\0') + "CD");
}

}  // namespace
