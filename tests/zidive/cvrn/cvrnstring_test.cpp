// The helper layer's text conversions: UTF-8 and UTF-16 both ways, strict
// when text goes into a document and lenient when it is read, the process
// locale's multibyte text, and trimming.
#include "zidive/cvrn/cvrnstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace cvrn::string {
namespace {

// Switches LC_CTYPE for one test and back.
class CLocale {
public:
    // Called with a null name, setlocale only reports the current locale. Its result may be
    // overwritten by a later call, so it is copied into a string here, before the body switches
    // the locale.
    explicit CLocale(const char* name) : m_previous(std::setlocale(LC_CTYPE, nullptr)) {
        m_set = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    // Objects that overlap unwind in reverse order, so an inner one first puts back the locale of
    // the outer one.
    ~CLocale() { std::setlocale(LC_CTYPE, m_previous.c_str()); }
    // setlocale returns null and changes nothing when the system lacks the locale. A test has to
    // ask this first, or it would run in the previous locale unnoticed.
    bool Set() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};

TEST(CvrnString, WellFormedTextRoundTripsBetweenUtf8AndUtf16) {
    // One table serves both directions. The emoji shows the pair arithmetic: 0x1F600 less 0x10000
    // is 0xF600, whose upper ten bits 0x3D give the high unit D83D and whose lower ten bits 0x200
    // give the low unit DE00.
    const struct {
        const char* name;
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"e acute", "\xC3\xA9", u"\u00E9"},
        {"greek", "\xCE\x95\xCE\xBB", u"\u0395\u03BB"},
        {"cjk", "\xE6\xBC\xA2\xE5\xAD\x97", u"\u6F22\u5B57"},
        {"emoji as a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(utf8ToWide(test.utf8), test.wide);
        EXPECT_EQ(wideToUtf8(test.wide), test.utf8);
    }
    // The length counts the text alone, without a terminator.
    EXPECT_EQ(utf8ToWide("abc").size(), 3u);
    EXPECT_EQ(wideToUtf8(u"\u00E9"), "\xC3\xA9");
}

// What would put ill-formed text into a document is refused whole.
TEST(CvrnString, IllFormedUtf8GivesAnEmptyText) {
    // The well-formed "a" in the first two cases is dropped along with the rest. Decoded loosely,
    // C0 AF and E0 80 AF would both give 0x2F, the slash, ED A0 80 would give the surrogate D800,
    // and F4 90 80 80 would give 0x110000, one past the last code point.
    const struct {
        const char* name;
        std::string utf8;
    } cases[] = {
        {"lone continuation", "a\x80z"},
        {"cut sequence", "a\xE6\xBC"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above the last code point", "\xF4\x90\x80\x80"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(utf8ToWide(test.utf8), u"");
        EXPECT_EQ(utf8ToTchar(test.utf8), "");
    }
}

// Reading keeps what is well formed and replaces each ill-formed unit.
TEST(CvrnString, UnpairedSurrogatesReadAsReplacementCharacters) {
    // Each unpaired unit becomes one U+FFFD, the bytes EF BF BD. In the last case D800 is replaced
    // because another high unit follows it, while D83D still joins DE00 into the emoji.
    const struct {
        const char* name;
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        {"lone high in the middle", u"a\xD800z", "a\xEF\xBF\xBDz"},
        {"lone high at the end", u"ab\xD83D", "ab\xEF\xBF\xBD"},
        {"lone low", u"\xDE00x", "\xEF\xBF\xBDx"},
        {"two high before a pair", u"\xD800\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(wideToUtf8(test.wide), test.utf8);
    }
}

TEST(CvrnString, ConversionsStopAtTheFirstNul) {
    // The length 5 is passed because a string made from the bare literal would itself end at the
    // NUL, and the "cd" behind it would not reach the conversion.
    EXPECT_EQ(wideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(ansiToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(wideToAnsi(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(CvrnString, LocaleTextFollowsTheLocaleAndAsciiRoundTripsInAny) {
    for (const char* name : {"C", "C.UTF-8"}) {
        // Lives for one pass of the loop, so the earlier locale is back before the next name is
        // tried.
        const CLocale locale(name);
        ASSERT_TRUE(locale.Set()) << name;
        SCOPED_TRACE(name);
        const std::string ascii = "Plain text 0123 ~!";
        EXPECT_EQ(wideToAnsi(ansiToWide(ascii)), ascii);
        EXPECT_EQ(ansiToWide(ascii), u"Plain text 0123 ~!");
    }
    // Stays in force until the C locale below is set, so the two conversions in between read and
    // write UTF-8.
    const CLocale utf8("C.UTF-8");
    // The literal is split before "e" because a hex escape takes every hex digit that follows:
    // "\x9Fe" would be a single escape.
    EXPECT_EQ(ansiToWide("Gr\xC3\xBC\xC3\x9F"
                         "e"),
              u"Gr\u00FC\u00DFe");
    EXPECT_EQ(utf8ToTchar("\xCE\x95"), "\xCE\x95");
    // Declared while the UTF-8 object still lives. At the end of the test this one goes first and
    // restores C.UTF-8, then the other restores the locale from before. A character the locale
    // cannot express gives an empty text, not a substitute.
    const CLocale plain("C");
    // The C locale has no Greek.
    EXPECT_EQ(wideToAnsi(u"\u0395"), "");
}

TEST(CvrnString, TcharConversionsCopyEveryByte) {
    // As UTF-8 these bytes are ill-formed: a lone continuation, FF, and a lead byte followed by
    // "z". They must pass unchanged, so these two conversions may neither check nor re-encode.
    const std::string bytes = "a\x80\xFF\xC3z";
    EXPECT_EQ(ansiToTchar(bytes), bytes);
    EXPECT_EQ(tcharToAnsi(bytes), bytes);
}

TEST(CvrnString, TrimmedDropsWhiteSpaceAtBothEndsOnly) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"  word\t", "word"},
        {"two words", "two words"},
        {"\n\v\f\r x y \r\n", "x y"},
        {"", ""},
    };
    for (const auto& test : cases) EXPECT_EQ(trimmed(test.text), test.trimmed) << test.text;
    // For text that is all white space the result is an empty view at the end of the input, not a
    // view without data, so pointer arithmetic against the input still works.
    const std::string_view spaces = "    ";
    const std::string_view none = trimmed(spaces);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.data(), spaces.data() + spaces.size());
    // The result is a view into the caller's text, here one character in, so it must not outlive
    // that text.
    const std::string_view text = " inside ";
    EXPECT_EQ(trimmed(text).data(), text.data() + 1);
}

}  // namespace
}  // namespace cvrn::string
