#include "radeze/bsecharset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsecrtl.h"

namespace {

constexpr unsigned long kToTerminator = ~0UL;

using Bytes = std::vector<unsigned char>;
using Units16 = std::vector<unsigned short>;
using Units32 = std::vector<wchar_t>;

const char* Chars(const Bytes& bytes) {
    return reinterpret_cast<const char*>(bytes.data());
}

// ---- Whole texts ------------------------------------------------------------------

TEST(UtfTextTest, Utf8ToUtf16) {
    struct Case {
        Bytes source;
        unsigned long srcLength;
        Units16 expected;  // empty: the conversion fails with 0
    };
    const Case cases[] = {
        {{0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0x00}, kToTerminator, {0x41, 0xE9, 0xD83D, 0xDE00, 0}},
        {{0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0x00}, 3, {0x41, 0xE9}},
        {{0x41, 0x00, 0x42}, 3, {0x41, 0}},
        {{0xEF, 0xBF, 0xBF, 0x00}, kToTerminator, {0xFFFF, 0}},
        {{0xC0, 0x80, 0x00}, kToTerminator, {0, 0}},                       // overlong forms are accepted
        {{0xED, 0xA0, 0x80, 0x00}, kToTerminator, {0xD800, 0}},            // so are surrogate values
        {{0xF7, 0xBF, 0xBF, 0xBF, 0x41, 0x00}, kToTerminator, {0x41, 0}},  // beyond U+10FFFF: dropped
        {{0x41, 0x80, 0x00}, kToTerminator, {}},                           // continuation byte as lead
        {{0xF8, 0x80, 0x80, 0x80, 0x80, 0x00}, kToTerminator, {}},         // five-byte lead
        {{0xC3, 0x00}, kToTerminator, {}},                                 // missing continuation
        {{0xE2, 0x82, 0x41, 0x00}, kToTerminator, {}},
        {{0xC3, 0xA9}, 1, {}},  // cut by the source length
        {{0x41}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(UTF8_to_UTF16(Chars(c.source), c.srcLength, nullptr, 0), c.expected.size());
        Units16 out(8, 0x7777);
        unsigned long n = UTF8_to_UTF16(Chars(c.source), c.srcLength, out.data(), out.size());
        ASSERT_EQ(n, c.expected.size());
        EXPECT_EQ(Units16(out.begin(), out.begin() + n), c.expected);
    }
}

TEST(UtfTextTest, Utf16ToUtf8AndUtf32) {
    struct Case {
        Units16 source;
        std::string utf8;  // both empty: the conversions fail with 0
        Units32 utf32;
    };
    const Case cases[] = {
        {{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0},
         std::string("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 11),
         {0x41, 0xE9, 0x20AC, 0x1F600, 0}},
        {{0}, std::string(1, '\0'), {0}},
        {{0xDBFF, 0xDFFF, 0}, std::string("\xF4\x8F\xBF\xBF", 5), {0x10FFFF, 0}},
        {{0xD800, 0x41, 0}, "", {}},
        {{0xDC00, 0}, "", {}},
        {{0x41, 0xD800, 0}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        char bytes[16];
        unsigned long n = UTF16_to_UTF8(c.source.data(), kToTerminator, bytes, sizeof bytes);
        EXPECT_EQ(std::string(bytes, n), c.utf8);
        wchar_t wide[8];
        n = UTF16_to_UTF32(c.source.data(), kToTerminator, wide, 8);
        EXPECT_EQ(Units32(wide, wide + n), c.utf32);
    }
    // A high surrogate that ends the counted source has no partner.
    const unsigned short pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(UTF16_to_UTF8(pair, 1, nullptr, 0), 0u);
    EXPECT_EQ(UTF16_to_UTF8(pair, 2, nullptr, 0), 4u);
}

TEST(UtfTextTest, FromUtf32DropsValuesBeyondTheLastCodePoint) {
    const wchar_t source[] = {0x110000, 0x41, 0x1F600, 0};
    unsigned short units[8];
    ASSERT_EQ(UTF32_to_UTF16(source, kToTerminator, units, 8), 4u);
    EXPECT_EQ(Units16(units, units + 4), (Units16{0x41, 0xD83D, 0xDE00, 0}));
    char bytes[8];
    ASSERT_EQ(UTF32_to_UTF8(source, kToTerminator, bytes, 8), 6u);
    EXPECT_EQ(std::string(bytes, 6), std::string("A\xF0\x9F\x98\x80", 6));

    wchar_t wide[8];
    const Bytes utf8 = {0xF7, 0xBF, 0xBF, 0xBF, 0};  // kept as decoded
    ASSERT_EQ(UTF8_to_UTF32(Chars(utf8), kToTerminator, wide, 8), 2u);
    EXPECT_EQ(wide[0], 0x1FFFFF);
}

TEST(UtfTextTest, DestinationMustHoldTheWholeText) {
    const unsigned short e[] = {0xE9, 0};
    char bytes[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(UTF16_to_UTF8(e, 1, bytes, 1), 0u);
    EXPECT_EQ(UTF16_to_UTF8(e, 1, bytes, 2), 2u);
    EXPECT_EQ(UTF16_to_UTF8(e, kToTerminator, bytes, 2), 0u);  // no room for the terminator
    EXPECT_EQ(UTF16_to_UTF8(e, kToTerminator, bytes, 0), 0u);
    EXPECT_EQ(bytes[2], 'x');

    const wchar_t astral[] = {0x1F600, 0};
    unsigned short units[2] = {0x7777, 0x7777};
    EXPECT_EQ(UTF32_to_UTF16(astral, 1, units, 1), 0u);
    EXPECT_EQ(units[1], 0x7777);
}

TEST(UtfTextTest, EveryCodePointSurvivesTheRoundTrip) {
    Units32 all;
    for (wchar_t c = 1; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
    }
    all.push_back(0);
    unsigned long bytes = UTF32_to_UTF8(all.data(), kToTerminator, nullptr, 0);
    std::string utf8(bytes, '\0');
    ASSERT_EQ(UTF32_to_UTF8(all.data(), all.size(), utf8.data(), bytes), bytes);
    unsigned long units = UTF8_to_UTF16(utf8.data(), bytes, nullptr, 0);
    Units16 utf16(units);
    ASSERT_EQ(UTF8_to_UTF16(utf8.data(), bytes, utf16.data(), units), units);
    Units32 back(all.size());
    ASSERT_EQ(UTF16_to_UTF32(utf16.data(), units, back.data(), back.size()), all.size());
    EXPECT_EQ(back, all);
}

// ---- Single code points -------------------------------------------------------------

TEST(UtfCharTest, Utf8DecoderIsLenient) {
    struct Case {
        Bytes bytes;
        int expected;
        long used;
    };
    const Case cases[] = {
        {{0x41}, 0x41, 1},
        {{0xC3, 0xA9}, 0xE9, 2},
        {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {{0xC0, 0x80}, 0, 2},
        {{0xBF, 0x41}, -1, 1},
        {{0xFF, 0x41}, -1, 1},
        {{0xE2, 0x82}, -1, 2},              // runs past end
        {{0xF0, 0x9F, 0x41, 0x41}, -1, 2},  // missing continuation: the good bytes are used
        {{0xC3, 0x41}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        int out = 0;
        const unsigned char* next = UTF8_to_UTF32_char(&out, c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(next - c.bytes.data(), c.used);
    }
}

TEST(UtfCharTest, Utf16DecoderIsLenient) {
    const unsigned short text[] = {0xD800, 0x41, 0xDC00, 0xD83D, 0xDE00, 0xD83D};
    const unsigned short* end = text + 6;
    int c = 0;
    const unsigned short* p = UTF16_to_UTF32_char(&c, text, end);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(p, text + 1);
    p = UTF16_to_UTF32_char(&c, p, end);
    EXPECT_EQ(c, 0x41);
    p = UTF16_to_UTF32_char(&c, p, end);
    EXPECT_EQ(c, -1);  // lone low surrogate
    p = UTF16_to_UTF32_char(&c, p, end);
    EXPECT_EQ(c, 0x1F600);
    EXPECT_EQ(p, text + 5);
    p = UTF16_to_UTF32_char(&c, p, end);
    EXPECT_EQ(c, -1);  // high surrogate at end - 1
    EXPECT_EQ(p, end);
}

TEST(UtfCharTest, EncodersMeasureAndStopAtTheEnd) {
    unsigned short units[2] = {0, 0};
    EXPECT_EQ(UTF32_to_UTF16_char(units, nullptr, 0x1F600), units + 2);
    EXPECT_EQ(units[0], 0);  // measuring writes nothing
    EXPECT_EQ(UTF32_to_UTF16_char(units, units + 1, 0x1F600), units + 1);
    EXPECT_EQ(units[0], 0xD83D);  // only the high surrogate fitted
    EXPECT_EQ(UTF32_to_UTF16_char(units, units + 2, 0x110000), units);
    EXPECT_EQ(UTF32_to_UTF16_char(units, units + 2, 0xDC00), units + 1);
    EXPECT_EQ(units[0], 0xDC00);

    unsigned char bytes[4] = {0, 0, 0, 0};
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, nullptr, 0x20AC), bytes + 3);
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, bytes + 1, 0xE9), bytes + 1);
    EXPECT_EQ(bytes[0], 0xC3);  // a two-byte sequence writes its lead byte
    bytes[0] = 0;
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, bytes + 2, 0x20AC), bytes + 2);
    EXPECT_EQ(bytes[0], 0);  // longer ones write nothing
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, bytes + 4, 0x110000), bytes);
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, bytes + 4, -2), bytes + 1);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(UTF32_to_UTF8_char(bytes, bytes + 4, 0x10FFFF), bytes + 4);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0xF4, 0x8F, 0xBF, 0xBF}));
}

// ---- Process locale -------------------------------------------------------------------

// Switches LC_CTYPE for one test and restores it.
class CLocaleGuard {
public:
    explicit CLocaleGuard(const char* name) : m_saved(std::setlocale(LC_CTYPE, nullptr)) {
        m_active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CLocaleGuard() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
    bool IsActive() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

TEST(LocaleTextTest, MeasuresAndConvertsInTheCurrentLocale) {
    CLocaleGuard guard("C.UTF-8");
    if (!guard.IsActive()) GTEST_SKIP() << "C.UTF-8 is not available";

    EXPECT_EQ(zaz_a2w(nullptr, 0, "h\xC3\xA9llo"), 7u);
    unsigned short wide[8];
    ASSERT_EQ(zaz_a2w(wide, 8, "h\xC3\xA9llo"), 6u);
    EXPECT_EQ(zaz_wcscmp(wide, U(u"h\u00E9llo")), 0);
    EXPECT_EQ(zaz_a2w(wide, 8, "\xFF"), 0u);
    EXPECT_EQ(zaz_a2w(wide, 3, "abcdef"), 3u);  // cut, without terminator

    EXPECT_EQ(zaz_w2a(nullptr, 0, U(u"h\u00E9llo")), 7u);
    char bytes[8];
    ASSERT_EQ(zaz_w2a(bytes, 8, U(u"h\u00E9llo")), 7u);
    EXPECT_STREQ(bytes, "h\xC3\xA9llo");
    EXPECT_EQ(zaz_w2a(bytes, 6, U(u"h\u00E9llo")), 6u);  // filled, no terminator
    std::memset(bytes, 'x', sizeof bytes);
    EXPECT_EQ(zaz_w2a(bytes, 2, U(u"a\u00E9")), 2u);  // the character that did not fit is left out
    EXPECT_STREQ(bytes, "a");
}

TEST(LocaleTextTest, FailuresLeaveAnEmptyText) {
    CLocaleGuard guard("C");
    char bytes[8] = "xxxxxxx";
    EXPECT_EQ(zaz_w2a(bytes, 8, U(u"\u20AC")), 0u);  // not representable
    EXPECT_STREQ(bytes, "");
    const unsigned short unpaired[] = {0x41, 0xD800, 0};
    std::strcpy(bytes, "xx");
    EXPECT_EQ(zaz_w2a(bytes, 8, unpaired), 0u);
    EXPECT_STREQ(bytes, "");
    EXPECT_EQ(zaz_w2a(nullptr, 0, U(u"abc")), 4u);

    std::strcpy(bytes, "xx");
    EXPECT_EQ(zaz_w2a(bytes, 8, nullptr), 0u);
    EXPECT_STREQ(bytes, "");
    unsigned short wide[4] = {0x7777};
    EXPECT_EQ(zaz_a2w(wide, 4, nullptr), 0u);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(zaz_a2w(nullptr, 0, "abc"), 4u);
    EXPECT_EQ(zaz_a2w(wide, 4, "abc"), 4u);

    std::string longText(1000, 'q');  // beyond the scratch kept on the stack
    std::vector<unsigned short> longWide(1001);
    EXPECT_EQ(zaz_a2w(longWide.data(), longWide.size(), longText.c_str()), 1001u);
    std::string back(1001, '\0');
    EXPECT_EQ(zaz_w2a(back.data(), back.size(), longWide.data()), 1001u);
    EXPECT_STREQ(back.c_str(), longText.c_str());
}

}  // namespace
