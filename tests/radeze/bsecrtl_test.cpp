/*
 * Runs the library's own C runtime functions on fixed input and compares exact results: case
 * mapping, 16-bit strings, numbers to and from text, and formatted output and input. The functions
 * take unsigned short units, so small helpers convert from char16_t literals and back into
 * comparable strings. Larger groups loop over a table of cases and name the failing row. Where a
 * write past the given size must show, the buffer is first filled with a marker value. Each test
 * keeps its data in local variables, so the order of the tests does not matter.
 */
#include "radeze/bsecrtl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The cast keeps the address, so results such as s + 2 can be compared with the pointer passed in.
// It relies on both types having 16 bits.
const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Null becomes a visible marker, because building a std::u16string from a null pointer is
// undefined; a failed call then shows up as a text mismatch.
std::u16string Text(const unsigned short* text) {
    return text == nullptr ? u"<null>" : std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The length comes from the list and not from a terminator, so expected texts can contain 0 units,
// as the padding checks of zaz_wcsncpy need.
std::u16string Units(std::initializer_list<unsigned short> units) {
    return std::u16string(units.begin(), units.end());
}

// ---- Case mapping ------------------------------------------------------------

TEST(CaseFoldingTest, TableHoldsTheUnicode51SimpleFoldingsOfThePlane) {
    ASSERT_EQ(g_nFoldings, 995u);
    for (unsigned i = 1; i < g_nFoldings; ++i)
        ASSERT_LT(g_aCaseFolding[i - 1].m_upper, g_aCaseFolding[i].m_upper) << i;

    // The final 0 ends the text for zaz_wcslwr and is left out of the comparison by end() - 1.
    // U+1E9E becomes the single unit U+00DF, while 0x524, 0x2C70 and 0xA660 have to come back
    // unchanged.
    std::vector<unsigned short> units = {0x41,   0xB5,   0x17F, 0x1E9E, 0x1F88, 0xFF21, 0x524,
                                         0x2C70, 0xA660, 0x5A,  0x7A,   0x20,   0};
    zaz_wcslwr(units.data());
    EXPECT_EQ(std::u16string(units.begin(), units.end() - 1),
              Units({0x61, 0x3BC, 0x73, 0xDF, 0x1F80, 0xFF41, 0x524, 0x2C70, 0xA660, 0x7A, 0x7A, 0x20}));
}

TEST(CaseFoldingTest, CaseInsensitiveComparisonFoldsBothSides) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        unsigned long n;
        int sign;
    };
    // An n of ~0UL acts as no limit. With n = 2, abc and ABD are equal because the comparison ends
    // before c and D; without the limit c sorts before d and gives -1. An n of 0 compares nothing.
    const Case cases[] = {
        {u"Hello", u"hELLO", ~0UL, 0},
        {u"\u03A3\u00C0", u"\u03C3\u00E0", ~0UL, 0},
        {u"\u1E9E", u"\u00DF", ~0UL, 0},
        {u"abc", u"ABD", ~0UL, -1},
        {u"abc", u"ABD", 2, 0},
        {u"abc", u"ab", ~0UL, 1},
        {u"x", u"y", 0, 0},
        {u"\u0524", u"\u0525", ~0UL, -1},  // unknown to Unicode 5.1: not folded
    };
    for (const Case& c : cases) {
        int result = zaz_wcsnicmp(U(c.a), U(c.b), c.n);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << &c - cases;
        // Without a limit both functions must return the same number, not just the same sign.
        if (c.n == ~0UL) {
            EXPECT_EQ(zaz_wcsicmp(U(c.a), U(c.b)), result);
        }
    }
    // The result is the difference of the folded units, here -2; unfolded units would give 97 - 67
    // = 30.
    EXPECT_EQ(zaz_wcsicmp(U(u"a"), U(u"C")), 'a' - 'c');
}

TEST(ByteCaseTest, FixedMappingIndependentOfLocale) {
    // 0xC0 and 0xD7 move up by 0x20 and 0x8A by 0x10, while 0x9F stays. The array is writable
    // because strlwr changes it in place.
    char bytes[] = {0x41,
                    static_cast<char>(0xC0),
                    static_cast<char>(0xD7),
                    static_cast<char>(0x8A),
                    static_cast<char>(0x9F),
                    0x7A,
                    0};
    EXPECT_EQ(strlwr(bytes), bytes);
    EXPECT_EQ(std::string(bytes), std::string("\x61\xE0\xF7\x9A\x9F\x7A"));

    // strupr leaves 0xE0 alone although strlwr maps 0xC0 to it, so the two are not inverses
    // outside ASCII.
    char word[] = "abc\xE0z";
    EXPECT_EQ(std::string(strupr(word)), "ABC\xE0Z");

    EXPECT_EQ(stricmp("HeLLo", "hello"), 0);
    EXPECT_EQ(stricmp("\xC0\x8A", "\xE0\x9A"), 0);
    EXPECT_EQ(stricmp("a", "B"), 'a' - 'b');
    EXPECT_GT(stricmp("ab", "a"), 0);
    EXPECT_GT(stricmp("\xFF", "a"), 0);  // bytes compare as unsigned
}

// ---- 16-bit strings -------------------------------------------------------------

TEST(WideStringTest, SearchAndCompare) {
    const unsigned short* s = U(u"abcabc");
    EXPECT_EQ(zaz_wcslen(nullptr), 0u);
    EXPECT_EQ(zaz_wcslen(s), 6u);
    // Searching for 0 gives null, unlike the standard wcschr, which returns the address of the
    // terminator.
    EXPECT_EQ(zaz_wcschr(s, 0), nullptr);
    EXPECT_EQ(zaz_wcschr(s, 'c'), s + 2);
    EXPECT_EQ(zaz_wcsrchr(s, 'c'), s + 5);
    EXPECT_EQ(zaz_wcsrchr(s, 0), nullptr);
    EXPECT_EQ(zaz_wcsrchr(s, 'z'), nullptr);
    EXPECT_EQ(zaz_wcsstr(s, U(u"")), s);
    EXPECT_EQ(zaz_wcsstr(s, U(u"cab")), s + 2);
    EXPECT_EQ(zaz_wcsstr(s, U(u"abcd")), nullptr);
    EXPECT_EQ(zaz_wcspbrk(s, U(u"xc")), s + 2);
    EXPECT_EQ(zaz_wcspbrk(s, U(u"xy")), nullptr);

    EXPECT_EQ(zaz_wcscmp(s, s), 0);
    EXPECT_EQ(zaz_wcscmp(U(u"\uFFFF"), U(u"a")), 0xFFFF - 'a');  // unsigned units
    EXPECT_LT(zaz_wcscmp(U(u"ab"), U(u"abc")), 0);
    EXPECT_EQ(zaz_wcsncmp(U(u"abX"), U(u"abY"), 2), 0);
    EXPECT_EQ(zaz_wcsncmp(U(u"a"), U(u"b"), 0), 0);
}

TEST(WideStringTest, CopiesFillAndTerminateAsDocumented) {
    unsigned short d[8];
    std::fill(std::begin(d), std::end(d), 0x7777);
    zaz_wcsncpy(d, U(u"ab"), 5);
    // With n = 5, two units are copied, three are filled with zeros and the sixth keeps its
    // marker.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(d), 6), Units({'a', 'b', 0, 0, 0, 0x7777}));
    zaz_wcsncpy(d, U(u"wxyz"), 3);  // no terminator when the source is as long as n
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(d), 4), Units({'w', 'x', 'y', 0}));

    EXPECT_EQ(zaz_wcscpy(d, U(u"ab")), d);
    EXPECT_EQ(Text(zaz_wcscat(d, U(u"cd"))), u"abcd");

    // The copy belongs to the caller and is released with free.
    unsigned short* copy = zaz_wcsdup(U(u"dup"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy), u"dup");
    std::free(copy);
}

// ---- Number to text --------------------------------------------------------------

TEST(FtoaTest, WritesPlainDecimalText) {
    struct Case {
        double value;
        int digits;
        int fractionDigits;
        int size;
        const char* expected;
    };
    // 4e38 lies beyond the largest float, about 3.4028e38. Such values are clamped to a 39-digit
    // text, 3403 followed by 35 zeros.
    const double kHuge = 4e38;
    const std::string clamp = "3403" + std::string(35, '0');
    const std::string negativeClamp = "-" + clamp;
    // A digits value of 0 gives 12 significant digits, and a fractionDigits value of -1 sets no
    // limit. Digits before the point are not cut to the digits count: 123456.789 with 5 gives
    // 123457. The size includes the terminator, so 123 in 3 bytes becomes 12. Trailing zeros are
    // dropped when the whole text fits and kept when it is cut: 1.5 starts as 1.50000000000, 13
    // characters, and so needs size 14 to come out as 1.5.
    const Case cases[] = {
        {1.5, 0, -1, 64, "1.5"},
        {-0.00123456, 0, -1, 64, "-0.00123456"},
        {1.0 / 3, 0, -1, 64, "0.333333333333"},
        {2000.0 / 3, 0, -1, 64, "666.666666667"},
        {-2000.0 / 3, 0, -1, 64, "-666.666666667"},
        {1.5e20, 0, -1, 64, "150000000000000000000"},
        {123456789012.5, 0, -1, 64, "123456789013"},
        {1234567890123.5, 0, -1, 64, "1234567890124"},
        {123456789012345678.0, 0, -1, 64, "123456789012346000"},
        {123456.789, 5, -1, 64, "123457"},
        {12345.678, 5, -1, 64, "12346"},
        {1234.5678, 5, -1, 64, "1234.6"},
        {0.125, 0, 2, 64, "0.13"},
        {0.006, 0, 2, 64, "0"},  // no rounding up into kept positions
        {0.096, 0, 2, 64, "0.1"},
        {0.5, 0, 0, 64, "0"},
        {0.5, 99, 2147483647, 64, "0.5"},
        {1.5, 0, 0, 64, "2"},
        {-1.5, 0, 0, 64, "-2"},
        {9.9999999999999, 0, -1, 64, "10"},         // rounding carries into a new digit
        {1.25e-11, 0, -1, 64, "0.0000000000125"},   // scaled by 10^22, the largest exact power
        {1.25e-12, 0, -1, 64, "0.00000000000125"},  // and by 10^23
        {100, 0, -1, 64, "100"},
        {-42, 0, -1, 64, "-42"},
        {0.0, 0, -1, 64, "0"},
        {-0.0, 0, -1, 64, "0"},
        {std::nan(""), 0, -1, 64, "0"},
        {1e-39, 0, -1, 64, "0"},
        {1.2e-38, 0, -1, 64, "0.000000000000000000000000000000000000012"},
        {kHuge, 0, -1, 64, clamp.c_str()},
        {-std::numeric_limits<double>::infinity(), 0, -1, 64, negativeClamp.c_str()},
        {3.403e38, 0, -1, 64, clamp.c_str()},
        {123, 0, -1, 3, "12"},
        {-5, 0, -1, 2, "-"},
        {1.5, 0, -1, 5, "1.50"},  // a cut text keeps its zeros
        {1.5, 0, -1, 3, "1."},
        {1.5, 0, -1, 14, "1.5"},  // "1.50000000000" fits exactly
        {7, 0, -1, 1, ""},
    };
    for (const Case& c : cases) {
        // One byte more than the largest size in the table, so that the byte after the size can be
        // checked in each case.
        char buffer[65];
        std::fill(std::begin(buffer), std::end(buffer), 'Z');
        EXPECT_EQ(zaz_ftoa(buffer, c.size, c.digits, c.fractionDigits, c.value), buffer);
        EXPECT_STREQ(buffer, c.expected)
            << c.value << " digits " << c.digits << " fraction " << c.fractionDigits << " size " << c.size;
        EXPECT_EQ(buffer[c.size], 'Z') << "wrote past the size for " << c.value;
    }
}

TEST(FtoaTest, NullBufferOrZeroSizeWritesNothing) {
    char buffer[4] = "abc";
    EXPECT_EQ(zaz_ftoa(nullptr, 10, 0, -1, 1.0), nullptr);
    EXPECT_EQ(zaz_ftoa(buffer, 0, 0, -1, 1.0), nullptr);
    EXPECT_STREQ(buffer, "abc");
}

TEST(IntegerFormatTest, RightAlignedFieldsWithOptionalZeroFill) {
    char buffer[32];
    // Size 6 leaves five places before the terminator. The text ends at the right edge and starts
    // at index 2, so callers must use the returned pointer and not the start of the buffer.
    char* text = zaz_ltoa(-42, buffer, 6, 0);
    EXPECT_EQ(text, buffer + 2);
    EXPECT_STREQ(text, "-42");
    EXPECT_EQ(zaz_ltoa(-42, buffer, 6, 1), buffer);
    EXPECT_STREQ(buffer, "-0042");
    // Four bytes hold three digits, and the high ones are lost.
    EXPECT_STREQ(zaz_ultoa(12345, buffer, 4, 0), "345");
    EXPECT_STREQ(zaz_ltoa(-12345, buffer, 4, 0), "345");  // no room for the sign
    EXPECT_STREQ(zaz_ltoa(-123, buffer, 4, 1), "123");
    EXPECT_STREQ(zaz_ltoa(0, buffer, 8, 0), "0");
    EXPECT_STREQ(zaz_ltoa(7, buffer, 1, 0), "");
    EXPECT_EQ(zaz_ltoa(7, buffer, 0, 0), nullptr);
    EXPECT_STREQ(zaz_ltoh(0x1F, buffer, 9, 1), "0000001F");
    EXPECT_STREQ(zaz_lltoh(0xFEDCBA9876543210ULL, buffer, 32, 0), "FEDCBA9876543210");
    EXPECT_STREQ(zaz_ltoa(std::numeric_limits<long>::min(), buffer, 32, 0), "-9223372036854775807");
    EXPECT_STREQ(zaz_lltoa(std::numeric_limits<long long>::min(), buffer, 32, 0), "-9223372036854775808");
    EXPECT_STREQ(zaz_ultoa(std::numeric_limits<unsigned long>::max(), buffer, 32, 0), "18446744073709551615");

    unsigned short wide[8];
    EXPECT_EQ(Text(zaz_ultow(907, wide, 8, 0)), u"907");
    EXPECT_EQ(Text(zaz_ultow(907, wide, 6, 1)), u"00907");
}

// ---- Text to number ----------------------------------------------------------------

TEST(TextToNumberTest, WtolAndWtof) {
    struct LongCase {
        const char16_t* text;
        long expected;
    };
    // The hexadecimal prefix needs a lower-case x: in 0X1A the number ends after the 0. A plus
    // sign is not accepted, so +5 gives 0, and characters after the number are ignored.
    const LongCase longs[] = {
        {u"0x1A", 26}, {u"0xfF", 255}, {u"0X1A", 0}, {u"-17abc", -17}, {u"+5", 0},
        {u"", 0},      {u"-", 0},      {u"x", 0},    {u"42 ", 42},     {u"0x", 0},
    };
    for (const LongCase& c : longs) EXPECT_EQ(zaz_wtol(U(c.text)), c.expected) << &c - longs;

    struct RealCase {
        const char16_t* text;
        double expected;
    };
    // Reading stops at the first unit that cannot continue the number: 1e5 gives 1, as exponents
    // are not read, and 12.25.7 gives 12.25.
    const RealCase reals[] = {
        {u"-2.50", -2.5},    {u"3", 3},
        {u".5", 0.5},        {u"1e5", 1},
        {u"+1", 0},          {u"abc", 0},
        {u"12.25.7", 12.25}, {u"123456789012345678901234", 1.2345678901234568e23},  // beyond 64 bits: no wrap
    };
    for (const RealCase& c : reals) EXPECT_DOUBLE_EQ(zaz_wtof(U(c.text)), c.expected) << &c - reals;
}

// ---- Formatted text ------------------------------------------------------------------

TEST(SwprintfTest, Directives) {
    unsigned short b[128];
    // Checks on each call that the returned count equals the text length without the terminator,
    // then returns the text for comparison.
    auto format = [&b](auto... args) {
        int n = zaz_swprintf(b, 128, args...);
        EXPECT_EQ(static_cast<unsigned long>(n), zaz_wcslen(b));
        return Text(b);
    };
    const char eight[] = {'a', static_cast<char>(0xE9), 0};
    EXPECT_EQ(format(U(u"%05d|%x|%5.2f"), 42, 255, 3.14159), u"00042|FF|3.14");
    // A width without a leading 0 adds no blanks: %5d of 42 stays 42, where the standard printf
    // would write three blanks first.
    EXPECT_EQ(format(U(u"%5d|%d|%i"), 42, -7, 2147483647), u"42|-7|2147483647");
    EXPECT_EQ(format(U(u"%d"), -2147483647 - 1), u"-2147483648");
    EXPECT_EQ(format(U(u"%2d|%03u"), 12345, 5u), u"45|005");  // the width is the field
    EXPECT_EQ(format(U(u"%ld|%lu"), -1234567890123456789LL, 18446744073709551615ULL),
              u"-1234567890123456789|18446744073709551615");
    EXPECT_EQ(format(U(u"%ld"), std::numeric_limits<long long>::min()), u"-9223372036854775807");
    EXPECT_EQ(format(U(u"%X|%08x|%lx"), 0xBEEFu, 0xABu, 0x123456789ABCDEFULL),
              u"BEEF|000000AB|123456789ABCDEF");
    EXPECT_EQ(format(U(u"%p"), reinterpret_cast<void*>(0x1234)), u"0000000000001234");
    // %s takes 16-bit text and %S 8-bit text; a null pointer for either writes nothing.
    EXPECT_EQ(format(U(u"[%s][%s][%S][%S]"), U(u"w\u00E9"), nullptr, "ab", nullptr), u"[w\u00E9][][ab][]");
    EXPECT_EQ(format(U(u"%S"), eight), Units({'a', 0xFFE9}));
    // %c keeps the low 16 bits of its argument, so 0x10041 becomes 0x41, the letter A.
    EXPECT_EQ(format(U(u"%c%C"), 0x10041, 'z'), u"Az");
    // Real numbers come out in plain notation without an exponent, as from zaz_ftoa. %3f turns
    // 1234.5678 into 1235, since digits before the point are kept beyond the width.
    EXPECT_EQ(format(U(u"%f|%g|%.1e|%3f"), 1.0 / 3, 1.5e20, 0.25, 1234.5678),
              u"0.333333333333|150000000000000000000|0.3|1235");
    EXPECT_EQ(format(U(u"100%% %q|%d"), 99, 5), u"100% %q|5");  // an unknown conversion consumes one argument
    // The doubled backslashes reach zaz_swprintf as single ones, so the function decodes the
    // escapes itself: octal 101 is 64 + 1 = 65, the letter A. An unknown escape yields the bare
    // letter.
    EXPECT_EQ(format(U(u"\\101B\\\\\\t\\n\\z")), u"AB\\\t\nz");
    EXPECT_EQ(format(U(u"\\9")), u"\t");  // 8 and 9 count as such in the octal value
    // A directive or escape cut off by the end of the format is dropped without output.
    EXPECT_EQ(format(U(u"end%")), u"end");
    EXPECT_EQ(format(U(u"end\\")), u"end");
    EXPECT_EQ(format(U(u"end%5l")), u"end");
}

TEST(SwprintfTest, StopsAtTheBufferEnd) {
    unsigned short b[6] = {0, 0, 0, 0, 0x7777, 0x7777};
    // A result equal to the size means that the buffer is full and holds no terminator, so callers
    // have to check for it before using the text as a string.
    EXPECT_EQ(zaz_swprintf(b, 4, U(u"abcdef")), 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(b), 6), Units({'a', 'b', 'c', 'd', 0x7777, 0x7777}));
    EXPECT_EQ(zaz_swprintf(b, 4, U(u"%s"), U(u"longer text")), 4);
    EXPECT_EQ(b[4], 0x7777);
    EXPECT_EQ(zaz_swprintf(b, 4, U(u"%d"), 123456), 4);
    EXPECT_EQ(b[4], 0x7777);
    EXPECT_EQ(zaz_swprintf(b, 4, U(u"abc")), 3);
    EXPECT_EQ(Text(b), u"abc");
    EXPECT_EQ(zaz_swprintf(b, 1, U(u"")), 0);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(zaz_swprintf(nullptr, 4, U(u"x")), 0);
}

TEST(SwscanfTest, Directives) {
    int i = 0;
    EXPECT_EQ(zaz_swscanf(U(u"#1aF"), U(u"#%x"), &i), 1);
    EXPECT_EQ(i, 0x1AF);

    struct RealCase {
        const char16_t* text;
        double expected;
    };
    // Leading blanks and a plus sign are accepted here, although zaz_wtof gives 0 for a plus.
    const RealCase reals[] = {
        {u"12.5e3", 12.5},  // no exponent part
        {u"  -0.75", -0.75},
        {u"+.5", 0.5},
        {u"123456789012345678901234.5", 1.2345678901234568e23},
    };
    for (const RealCase& c : reals) {
        double d = 0;
        EXPECT_EQ(zaz_swscanf(U(c.text), U(u"%lf"), &d), 1) << &c - reals;
        EXPECT_DOUBLE_EQ(d, c.expected) << &c - reals;
    }

    float f = 0;
    EXPECT_EQ(zaz_swscanf(U(u"2.5"), U(u"%f"), &f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);

    float g = 0;
    EXPECT_EQ(zaz_swscanf(U(u"2.5 1.2.3"), U(u"%f %f"), &f, &g), 1);  // a second point stops
    EXPECT_EQ(zaz_swscanf(U(u"12345.5"), U(u"%3f"), &f), 1);          // the width bounds the field
    EXPECT_FLOAT_EQ(f, 123.0f);
    EXPECT_EQ(zaz_swscanf(U(u"x"), U(u"%d"), &i), 0);
    // -1 reports a format that cannot be understood, as opposed to 0 for input that does not
    // match.
    EXPECT_EQ(zaz_swscanf(U(u"1"), U(u"%q"), &i), -1);
    EXPECT_EQ(zaz_swscanf(U(u"a"), U(u"\\qa")), -1);

    short h = 0;
    long long ll = 0;
    int j = 0;
    // The number conversions skip blanks themselves, so %ld needs none before it in the format.
    // Its value exceeds 32 bits and is stored as a long long.
    EXPECT_EQ(zaz_swscanf(U(u" -12,+7 9876543210"), U(u"%hd,%d%ld"), &h, &j, &ll), 3);
    EXPECT_EQ(h, -12);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(ll, 9876543210LL);

    EXPECT_EQ(zaz_swscanf(U(u"20261216"), U(u"%4d%2d%2hd"), &i, &j, &h), 3);
    EXPECT_EQ(i, 2026);
    EXPECT_EQ(j, 12);
    EXPECT_EQ(h, 16);

    EXPECT_EQ(zaz_swscanf(U(u"-x"), U(u"%d"), &i), 1);  // a lone sign stores 0
    EXPECT_EQ(i, 0);

    unsigned short c = 0;
    char byte = 0;
    // %% matches a percent sign, %c stores a 16-bit unit and %C a byte, so U+0141 is cut to 0x41.
    EXPECT_EQ(zaz_swscanf(U(u"%\u00E9\t\u0141"), U(u"%%%c\\t%C"), &c, &byte), 2);
    EXPECT_EQ(c, 0xE9);
    EXPECT_EQ(byte, 0x41);

    EXPECT_EQ(zaz_swscanf(U(u"1:2"), U(u"%d;%d"), &i, &j), 1);  // mismatch stops
    EXPECT_EQ(zaz_swscanf(U(u""), U(u"%d"), &i), 0);
    // An unfinished directive or escape ends the scan with the count so far and not with -1.
    EXPECT_EQ(zaz_swscanf(U(u"5"), U(u"%"), &i), 0);
    EXPECT_EQ(zaz_swscanf(U(u"5"), U(u"\\")), 0);
}

TEST(SwscanfTest, WordsStopAtBlanksAndRespectTheWidth) {
    unsigned short word[8];
    char bytes[8];
    EXPECT_EQ(zaz_swscanf(U(u"  key\u00E9 value"), U(u"%s %S"), word, bytes), 2);
    EXPECT_EQ(Text(word), u"key\u00E9");
    EXPECT_STREQ(bytes, "value");

    std::fill(std::begin(word), std::end(word), 0x7777);
    std::fill(std::begin(bytes), std::end(bytes), 'Z');
    // The width excludes the terminator, so 7 fits the arrays of 8. The twelve letters split into
    // abcdefg and hijkl; both go to word, and the second overwrites the first.
    EXPECT_EQ(zaz_swscanf(U(u"abcdefghijkl mnopqrstuvw"), U(u"%7s%5s %7S"), word, word, bytes), 3);
    EXPECT_EQ(Text(word), u"hijkl");
    EXPECT_STREQ(bytes, "mnopqrs");
}

TEST(ClassificationTest, NanAndInfinity) {
    EXPECT_EQ(__isnanf(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(__isnanf(1.0f), 0);
    // The sign of the result tells the two infinities apart.
    EXPECT_EQ(__isinf(std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(__isinf(-std::numeric_limits<double>::infinity()), -1);
    EXPECT_EQ(__isinf(1e308), 0);
    EXPECT_EQ(__isinf(std::nan("")), 0);
}

}  // namespace
