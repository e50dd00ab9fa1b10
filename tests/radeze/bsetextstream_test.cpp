/*
 * Checks the text reader and the text writer against byte vectors held in memory. Reader tests
 * wrap bytes with Source and Reader, then compare what ReadLines, ReadAll or single reads give.
 * Writer tests hand a callback to Written, which lets go of the writer before it returns the
 * target's bytes; Printed adds a view of them as a string. Expected bytes come from hand-written
 * tables or from Encode, ByteOrderMark and WithLineEnding. Multibyte results in the locale
 * encoding depend on the process-wide LC_CTYPE, which a fixture switches and restores around the
 * test.
 */
#include "radeze/bsetextstream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsestring.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::TBytes;

// The byte layout, kept apart from CTextStream::TEncoding because the two don't map one to one:
// eUTF16 covers both byte orders, and eLocale produces the UTF8 layout while the UTF-8 locale is
// active.
enum class TForm { UTF8, UTF16LE, UTF16BE };

// An encoder of the test's own, independent of the one under test.
TBytes Encode(const std::u16string& text, TForm form) {
    TBytes out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The UTF-16 forms go out unit by unit, so surrogate pairs need no joining here: U+20AC
        // gives AC 20 in little-endian and 20 AC in big-endian order.
        if (form == TForm::UTF16LE) {
            out.insert(out.end(),
                       {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)});
            continue;
        }
        if (form == TForm::UTF16BE) {
            out.insert(out.end(),
                       {static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit & 0xFF)});
            continue;
        }
        std::uint32_t c = unit;
        // Joins a high surrogate with the unit after it and steps over that unit. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second unit is taken as a low surrogate
        // without a check, so test texts must hold whole pairs; a high surrogate at the very end
        // falls through to the three-byte form.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
        // The shifts bind tighter than the ORs. U+00E4 takes the two-byte branch: 0xC0 | 3 is C3
        // and 0x80 | 0x24 is A4. U+1F600 takes the last one and gives F0 9F 98 80.
        if (c < 0x80) {
            out.push_back(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            out.insert(out.end(), {static_cast<unsigned char>(0xC0 | c >> 6),
                                   static_cast<unsigned char>(0x80 | (c & 0x3F))});
        } else if (c < 0x10000) {
            out.insert(out.end(), {static_cast<unsigned char>(0xE0 | c >> 12),
                                   static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
                                   static_cast<unsigned char>(0x80 | (c & 0x3F))});
        } else {
            out.insert(out.end(), {static_cast<unsigned char>(0xF0 | c >> 18),
                                   static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F)),
                                   static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
                                   static_cast<unsigned char>(0x80 | (c & 0x3F))});
        }
    }
    return out;
}

// These are the bytes of U+FEFF in each form. The empty return after the switch is reached only by
// a value outside the enumerators.
TBytes ByteOrderMark(TForm form) {
    switch (form) {
        case TForm::UTF8:
            return {0xEF, 0xBB, 0xBF};
        case TForm::UTF16LE:
            return {0xFF, 0xFE};
        case TForm::UTF16BE:
            return {0xFE, 0xFF};
    }
    return {};
}

// Replaces each line feed and passes the other units through. An empty ending joins the lines, so
// "a\nb" becomes "ab", which is what a writer with line ending 0 is expected to produce.
std::u16string WithLineEnding(const std::u16string& text, const std::u16string& ending) {
    std::u16string out;
    for (char16_t unit : text) {
        if (unit == u'\n')
            out += ending;
        else
            out += unit;
    }
    return out;
}

// The table is indexed by the enumerator's number, so its order has to follow the values of
// TLineEnding; anything outside 1 to 3 gives the empty text. The array is static because a
// reference into it is returned.
const std::u16string& LineEndingText(CTextStream::TLineEnding ending) {
    static const std::u16string texts[] = {u"", u"\r\n", u"\n", u"\r"};
    return texts[ending >= 1 && ending <= 3 ? ending : 0];
}

// Switches LC_CTYPE for the test's lifetime, so that the locale encoding
// has multibyte characters.
class CLocaleGuard {
public:
    // Called with a null name, setlocale only reports the current locale. The name is copied into
    // a string at once, since the next setlocale call may overwrite the buffer it points to, and
    // that call follows in the body.
    explicit CLocaleGuard(const char* name) : m_previous(std::setlocale(LC_CTYPE, nullptr)) {
        // An unknown locale name makes setlocale return null and leaves the locale as it was, so
        // IsActive tells whether the switch took place.
        m_active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CLocaleGuard() { std::setlocale(LC_CTYPE, m_previous.c_str()); }
    // A copy would restore the locale a second time, at a moment unrelated to the scope the guard
    // was made for.
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;
    bool IsActive() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Tests whose locale encoding is UTF-8.
class TextInUtf8Locale : public testing::Test {
protected:
    // A machine without the locale fails here with a plain message, and the test body is not run;
    // otherwise each comparison of locale bytes would fail with no visible cause.
    void SetUp() override { ASSERT_TRUE(m_locale.IsActive()); }

    // As a member it is in force from the fixture's construction, before SetUp looks at it, until
    // the fixture is destroyed after the test body.
    CLocaleGuard m_locale{"C.UTF-8"};
};

// A source whose preferred size becomes the reader's window, so that small
// windows put every character across buffer boundaries.
CObjectPtr<CTestStream> Source(TBytes bytes, unsigned long window = kNeutralBufferSize) {
    CObjectPtr<CTestStream> source = new CTestStream(std::move(bytes));
    source->m_preferred = window;
    return source;
}

// The defaults stand for little-endian order and no limit on the line length: a line of 5000
// characters comes back whole with maxLineLength 0. The bigEndian argument matters when eUTF16 is
// named and no mark is found; a mark or detection overrides it.
CObjectPtr<CTextInputStream> Reader(CTestStream* source, CTextStream::TEncoding encoding,
                                    bool bigEndian = false, int maxLineLength = 0,
                                    unsigned long sampleSize = kNeutralBufferSize) {
    return new CTextInputStream(source, encoding, bigEndian, maxLineLength, sampleSize);
}

using TLine = std::pair<std::u16string, CTextInputStream::TLineEnd>;

// Collects lines until one is empty and has no line end. Both conditions are needed: an empty line
// inside the text still reports its CR or LF, and a line cut at the maximum length reports
// eNoLineEnd but isn't empty.
std::vector<TLine> ReadLines(CTextInputStream* reader) {
    std::vector<TLine> lines;
    for (;;) {
        // The line is copied before the next read, and GetLineEnd is asked after OnReadLine
        // because it describes the line just read. The copy stops at the first zero unit, so texts
        // with embedded zeros go through ReadAll instead.
        const std::u16string line(reinterpret_cast<const char16_t*>(reader->OnReadLine()));
        if (line.empty() && reader->GetLineEnd() == CTextInputStream::eNoLineEnd) return lines;
        lines.emplace_back(line, reader->GetLineEnd());
    }
}

// Units arrive as int, so that the negative end value can't be mistaken for a unit such as 0xFFFF,
// and a zero unit is still text. A character above U+FFFF comes as two units.
std::u16string ReadAll(CTextInputStream* reader) {
    std::u16string text;
    for (int unit = reader->OnReadChar(); unit >= 0; unit = reader->OnReadChar())
        text += static_cast<char16_t>(unit);
    return text;
}

// Holds one-, two- and four-byte UTF-8 characters, the last of them a surrogate pair in UTF-16,
// two line feeds and a final line without an end. That is 8 units, or 11 bytes in UTF-8.
const std::u16string kText = u"a\u00e4\n\U0001F600b\nc";

// ---- Reader ---------------------------------------------------------------

TEST_F(TextInUtf8Locale, ReaderTakesEveryEncodingWithEveryLineEnding) {
    // `named` and `bigEndian` are what the caller claims, `decided` is what GetEncoding must
    // answer after looking at the bytes.
    struct Case {
        const char* name;
        TForm form;
        bool mark;
        CTextStream::TEncoding named;
        bool bigEndian;
        CTextStream::TEncoding decided;
    };
    // In the four UTF-16 rows with a mark or with eDetect, bigEndian is the opposite of the real
    // order, so the text can come out right only if the reader finds the order itself. The rows
    // that name eLocale or eUTF8 over a differing mark pin the rule that a mark beats the named
    // encoding.
    const Case cases[] = {
        {"UTF-8 with mark", TForm::UTF8, true, CTextStream::eDetect, false, CTextStream::eUTF8},
        {"UTF-8 mark over locale", TForm::UTF8, true, CTextStream::eLocale, false, CTextStream::eUTF8},
        {"UTF-8 named", TForm::UTF8, false, CTextStream::eUTF8, false, CTextStream::eUTF8},
        {"UTF-8 detected", TForm::UTF8, false, CTextStream::eDetect, false, CTextStream::eUTF8},
        {"UTF-16LE with mark", TForm::UTF16LE, true, CTextStream::eDetect, true, CTextStream::eUTF16},
        {"UTF-16LE named", TForm::UTF16LE, false, CTextStream::eUTF16, false, CTextStream::eUTF16},
        {"UTF-16LE detected", TForm::UTF16LE, false, CTextStream::eDetect, true, CTextStream::eUTF16},
        {"UTF-16BE with mark", TForm::UTF16BE, true, CTextStream::eUTF8, false, CTextStream::eUTF16},
        {"UTF-16BE named", TForm::UTF16BE, false, CTextStream::eUTF16, true, CTextStream::eUTF16},
        {"UTF-16BE detected", TForm::UTF16BE, false, CTextStream::eDetect, false, CTextStream::eUTF16},
        {"locale", TForm::UTF8, false, CTextStream::eLocale, false, CTextStream::eLocale},
        {"locale too", TForm::UTF8, false, CTextStream::eLocaleToo, false, CTextStream::eLocaleToo},
    };
    const CTextStream::TLineEnding endings[] = {CTextStream::eCRLF, CTextStream::eLF, CTextStream::eCR};
    // The cast is right only while TLineEnding and TLineEnd give CRLF, LF and CR the same numbers.
    const auto lineEnd = [](CTextStream::TLineEnding ending) {
        return static_cast<CTextInputStream::TLineEnd>(ending);
    };
    for (const Case& c : cases) {
        for (CTextStream::TLineEnding ending : endings) {
            // A window of 3 bytes is shorter than the four-byte character and odd for UTF-16, so
            // characters and CR LF pairs get split between two fills of the buffer. With 12 cases
            // and 3 line endings this makes 72 runs.
            for (unsigned long window : {3ul, kNeutralBufferSize}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", line ending " << ending << ", window " << window);
                TBytes bytes = c.mark ? ByteOrderMark(c.form) : TBytes{};
                const TBytes text = Encode(WithLineEnding(kText, LineEndingText(ending)), c.form);
                bytes.insert(bytes.end(), text.begin(), text.end());
                CObjectPtr<CTestStream> source = Source(bytes, window);
                CObjectPtr<CTextInputStream> reader = Reader(source, c.named, c.bigEndian);
                EXPECT_EQ(reader->GetEncoding(), c.decided);
                const std::vector<TLine> expected = {{u"a\u00e4", lineEnd(ending)},
                                                     {u"\U0001F600b", lineEnd(ending)},
                                                     {u"c", CTextInputStream::eNoLineEnd}};
                EXPECT_EQ(ReadLines(reader), expected);
                // The first pass has read to the end, so Reset must bring back the start of the
                // text without the mark. The second pass reads by character and expects line ends
                // as they are stored: CR LF stays two units.
                ASSERT_TRUE(reader->Reset());
                EXPECT_EQ(ReadAll(reader), WithLineEnding(kText, LineEndingText(ending)));
            }
        }
    }
}

TEST(TextInputStream, DetectsTheEncodingFromMarksAndContent) {
    // `firstUnit` is the first value OnReadChar must give: -1 is the genuine end of an empty text,
    // and -2 means that the value is not compared.
    struct Case {
        const char* name;
        TBytes bytes;
        CTextStream::TEncoding named;
        CTextStream::TEncoding decided;
        int firstUnit;
    };
    // Zeros decide for UTF-16: 41 00 has its zero at the odd offset and is little-endian. UTF-8
    // needs enough evidence: "ä" with three letters is accepted, "ä" with one falls back to the
    // locale, as do pure ASCII and a broken sequence. EF BB alone is no mark, so its bytes stay in
    // the text and read as 0xBBEF in UTF-16.
    const Case cases[] = {
        {"mark FF FE", {0xFF, 0xFE, 0x41, 0x00}, CTextStream::eDetect, CTextStream::eUTF16, 0x41},
        {"mark FE FF", {0xFE, 0xFF, 0x00, 0x41}, CTextStream::eDetect, CTextStream::eUTF16, 0x41},
        {"mark EF BB BF over locale",
         {0xEF, 0xBB, 0xBF, 0x41},
         CTextStream::eLocale,
         CTextStream::eUTF8,
         0x41},
        {"EF BB without BF", {0xEF, 0xBB, 0x41}, CTextStream::eUTF16, CTextStream::eUTF16, 0xBBEF},
        {"zeros at odd offsets",
         {0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0},
         CTextStream::eDetect,
         CTextStream::eUTF16,
         0x41},
        {"zeros at even offsets",
         {0, 0x41, 0, 0x42, 0, 0x43, 0, 0x44},
         CTextStream::eDetect,
         CTextStream::eUTF16,
         0x41},
        {"UTF-8 content", {0xC3, 0xA4, 'a', 'b', 'c'}, CTextStream::eDetect, CTextStream::eUTF8, 0xE4},
        {"ASCII", {'a', 'b', 'c', 'd'}, CTextStream::eDetect, CTextStream::eLocale, 'a'},
        {"two characters only", {0xC3, 0xA4, 'a'}, CTextStream::eDetect, CTextStream::eLocale, -2},
        {"invalid UTF-8", {'a', 'b', 0xC3, 'c', 'd'}, CTextStream::eDetect, CTextStream::eLocale, 'a'},
        {"empty", {}, CTextStream::eDetect, CTextStream::eLocale, -1},
        {"one byte", {'a'}, CTextStream::eDetect, CTextStream::eLocale, 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectPtr<CTestStream> source = Source(c.bytes);
        CObjectPtr<CTextInputStream> reader = Reader(source, c.named);
        EXPECT_EQ(reader->GetEncoding(), c.decided);
        // The skipped row holds C3 A4 decoded by the locale, and this test doesn't fix the locale,
        // so its first unit may differ between environments.
        if (c.firstUnit != -2) {
            EXPECT_EQ(reader->OnReadChar(), c.firstUnit);
        }
    }
}

TEST(TextInputStream, DetectionIgnoresACharacterCutByTheSampleSize) {
    // The sample of 6 bytes ends inside the second "ä".
    TBytes bytes = {'a', 'b', 0xC3, 0xA4, 'c', 0xC3, 0xA4, 'd'};
    CObjectPtr<CTestStream> source = Source(bytes);
    // The last argument limits only what detection looks at: the sample is a, b, C3 A4, c and a
    // lone C3. That C3 must not count as invalid UTF-8, and ReadAll still has to deliver all eight
    // bytes' worth of text.
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eDetect, false, 0, 6);
    EXPECT_EQ(reader->GetEncoding(), CTextStream::eUTF8);
    EXPECT_EQ(ReadAll(reader), u"ab\u00e4c\u00e4d");
}

TEST(TextInputStream, SplitsLinesAtEveryKindOfEnd) {
    // A window of 2 splits the input into a CR, b CR, LF c and LF d. The reader thus meets both
    // CRs at the end of a window and has to look into the next one to tell CR from CR LF.
    CObjectPtr<CTestStream> source = Source({'a', '\r', 'b', '\r', '\n', 'c', '\n', 'd'}, 2);
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8);
    const std::vector<TLine> expected = {{u"a", CTextInputStream::eLineEndCR},
                                         {u"b", CTextInputStream::eLineEndCRLF},
                                         {u"c", CTextInputStream::eLineEndLF},
                                         {u"d", CTextInputStream::eNoLineEnd}};
    EXPECT_EQ(ReadLines(reader), expected);
    // Reading on past the end keeps giving the same answer, an empty line without a line end,
    // which is the condition ReadLines stops on.
    EXPECT_EQ(reader->OnReadLine()[0], 0);
    EXPECT_EQ(reader->GetLineEnd(), CTextInputStream::eNoLineEnd);
}

// The look-ahead after the CR finds the end of the text. The line still counts as ended by CR, and
// no further empty line with a line end may follow.
TEST(TextInputStream, TextEndingWithCarriageReturn) {
    CObjectPtr<CTestStream> source = Source({'a', 'b', '\r'});
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reader->OnReadLine())), u"ab");
    EXPECT_EQ(reader->GetLineEnd(), CTextInputStream::eLineEndCR);
    EXPECT_EQ(reader->OnReadLine()[0], 0);
    EXPECT_EQ(reader->GetLineEnd(), CTextInputStream::eNoLineEnd);
}

TEST(TextInputStream, KeepsTheCharacterAfterACarriageReturnInOrder) {
    // A surrogate pair after CR: the CR look-ahead and the pending low
    // surrogate must come out in text order.
    const TBytes bytes = Encode(u"a\r\U0001F600b", TForm::UTF8);
    // The look-ahead decodes the whole four-byte character and so holds two units at once, D83D
    // and DE00; the next line must start with both, in that order.
    CObjectPtr<CTestStream> source = Source(bytes);
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8);
    const std::vector<TLine> expected = {{u"a", CTextInputStream::eLineEndCR},
                                         {u"\U0001F600b", CTextInputStream::eNoLineEnd}};
    EXPECT_EQ(ReadLines(reader), expected);
}

// With a limit of 3, "1234567" comes as 123, 456 and 7: the rest of a long line follows as further
// lines and nothing is dropped. Only the last piece carries the LF, so a caller can tell a cut
// from a real line end.
TEST(TextInputStream, MaximumLineLengthCutsLongLines) {
    CObjectPtr<CTestStream> source = Source({'1', '2', '3', '4', '5', '6', '7', '\n', 'x'});
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8, false, 3);
    const std::vector<TLine> expected = {{u"123", CTextInputStream::eNoLineEnd},
                                         {u"456", CTextInputStream::eNoLineEnd},
                                         {u"7", CTextInputStream::eLineEndLF},
                                         {u"x", CTextInputStream::eNoLineEnd}};
    EXPECT_EQ(ReadLines(reader), expected);
}

TEST(TextInputStream, LinesLongerThanTheInitialBufferGrowIt) {
    const std::string line(5000, 'q');
    TBytes bytes(line.begin(), line.end());
    bytes.push_back('\n');
    CObjectPtr<CTestStream> source = Source(bytes);
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reader->OnReadLine())),
              std::u16string(5000, u'q'));
    EXPECT_EQ(reader->GetLineEnd(), CTextInputStream::eLineEndLF);
}

// Pins what malformed input turns into, as callers depend on the reader going on or stopping at
// exactly these places.
TEST_F(TextInUtf8Locale, ReaderOnMalformedInput) {
    struct Case {
        const char* name;
        TBytes bytes;
        CTextStream::TEncoding encoding;
        std::u16string text;
    };
    // UTF-8 input is taken leniently: a stray byte becomes the unit of its own value, and a lead
    // byte takes the next byte unchecked, so C3 41 gives (3 << 6) | 1 = 0xC1. Zero bytes vanish in
    // UTF-8 and locale text, even inside a sequence, but a zero unit in UTF-16 is kept. A sequence
    // or unit cut by the end is dropped, and a locale error ends the text before the 'b'.
    const Case cases[] = {
        {"stray continuation byte", {'a', 0x80, 'b'}, CTextStream::eUTF8, u"a\u0080b"},
        {"bytes F8 to FF", {0xF8, 0xFF}, CTextStream::eUTF8, u"\u00f8\u00ff"},
        {"unchecked continuation", {0xC3, 'A'}, CTextStream::eUTF8, u"\u00c1"},
        {"zero bytes skipped", {'a', 0, 0xC3, 0, 0xA4, 0}, CTextStream::eUTF8, u"a\u00e4"},
        {"sequence cut by the end", {'a', 0xE2, 0x82}, CTextStream::eUTF8, u"a"},
        {"odd byte count", {0x41, 0x00, 0x42}, CTextStream::eUTF16, u"A"},
        {"lone surrogates pass",
         {0x00, 0xDC, 0x00, 0x00},
         CTextStream::eUTF16,
         std::u16string{u'\xDC00', u'\0'}},
        {"locale: undecodable ends the text", {'a', 0xFF, 0xFF, 0xFF, 0xFF, 'b'}, CTextStream::eLocale, u"a"},
        {"locale: zero bytes skipped", {'a', 0, 'b'}, CTextStream::eLocale, u"ab"},
        {"unsupported encoding", {'a', 'b'}, static_cast<CTextStream::TEncoding>(4), u""},
    };
    for (const Case& c : cases) {
        // A window of 1 forces a refill within each multibyte sequence; the outcome must not
        // depend on where the buffer ends.
        for (unsigned long window : {1ul, kNeutralBufferSize}) {
            SCOPED_TRACE(testing::Message() << c.name << ", window " << window);
            CObjectPtr<CTestStream> source = Source(c.bytes, window);
            CObjectPtr<CTextInputStream> reader = Reader(source, c.encoding);
            EXPECT_EQ(ReadAll(reader), c.text);
            // The text stays ended.
            EXPECT_EQ(reader->OnReadChar(), -1);
        }
    }
}

TEST(TextInputStream, ResetStartsOverAfterTheMark) {
    // The window of 3 ends between the two bytes of 'x'. After Reset the big-endian order must
    // still hold, and the mark must not show up as a U+FEFF character.
    CObjectPtr<CTestStream> source = Source({0xFE, 0xFF, 0x00, 'x', 0x00, 'y'}, 3);
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eDetect);
    EXPECT_EQ(ReadAll(reader), u"xy");
    EXPECT_TRUE(reader->Reset());
    EXPECT_EQ(reader->OnReadChar(), 'x');
}

TEST(TextInputStream, ReadsAllTextAndNoBytes) {
    CObjectPtr<CTestStream> source = Source(Encode(u"\U0001F600z", TForm::UTF8));
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eUTF8);
    // Reading one unit leaves the low surrogate DE00 pending inside the reader, and OnReadAllText
    // has to deliver it before the rest.
    EXPECT_EQ(reader->OnReadChar(), 0xD83D);
    CBasicString<unsigned short> text;
    // Text already in the string must survive, since OnReadAllText appends: the result is '>',
    // DE00 and 'z', three units.
    text += static_cast<unsigned short>('>');
    EXPECT_TRUE(reader->OnReadAllText(text));
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[1ul], 0xDE00);
    EXPECT_EQ(text[2ul], 'z');
    unsigned char byte;
    EXPECT_EQ(reader->Read(&byte, 1), 0u);
}

// On an invalid source the calls must still answer: OnReadLine gives a readable empty string, not
// a null pointer, so the [0] here is a valid access.
TEST(TextInputStream, InvalidSourceReadsNothing) {
    CObjectPtr<CTestStream> source = Source({'a'});
    source->m_valid = false;
    CObjectPtr<CTextInputStream> reader = Reader(source, CTextStream::eDetect);
    EXPECT_FALSE(reader->IsValid());
    EXPECT_FALSE(reader->Reset());
    EXPECT_EQ(reader->OnReadChar(), -1);
    EXPECT_EQ(reader->OnReadLine()[0], 0);
}

// ---- Writer ---------------------------------------------------------------

TBytes Written(CTextStream::TEncoding encoding, bool mark, CTextStream::TLineEnding ending,
               const std::function<void(CTextOutputStream*)>& write, TBytes initial = {}) {
    CObjectPtr<CTestStream> target = new CTestStream(std::move(initial));
    // Starting at the end of the initial bytes makes the writer append to them. The position also
    // decides about the mark, which is written only at the start of a stream.
    target->m_position = target->m_data.size();
    {
        // The writer is released at the end of this block, before m_data is read. None of the
        // callbacks flushes, so output still held in the writer's buffer has to reach the target
        // by then.
        CObjectPtr<CTextOutputStream> writer = new CTextOutputStream(target, encoding, mark, ending);
        write(writer);
    }
    return target->m_data;
}

// Built from the byte range, not from a C string, so zero bytes of UTF-16 output are kept.
std::string AsString(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(TextInUtf8Locale, WriterMakesEveryEncodingWithEveryLineEnding) {
    struct Case {
        CTextStream::TEncoding encoding;
        TForm form;
        bool hasMark;
    };
    // The locale encodings have no mark: asking for one must change nothing in their output.
    const Case cases[] = {
        {CTextStream::eUTF8, TForm::UTF8, true},
        {CTextStream::eUTF16, TForm::UTF16LE, true},
        {CTextStream::eLocale, TForm::UTF8, false},
        {CTextStream::eLocaleToo, TForm::UTF8, false},
    };
    // Units go in one at a time, so the high surrogate is a call of its own; it must report
    // success although no byte can be written for it yet.
    const auto writeText = [](CTextOutputStream* writer) {
        for (char16_t unit : kText) EXPECT_TRUE(writer->OnPutWChar(unit));
    };
    for (const Case& c : cases) {
        // Line ending 0 is part of the contract too: the line feeds vanish and the three lines of
        // kText run together.
        for (int ending : {1, 2, 3, 0}) {
            for (bool mark : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "encoding " << c.encoding << ", line ending " << ending << ", mark " << mark);
                TBytes expected = mark && c.hasMark ? ByteOrderMark(c.form) : TBytes{};
                const auto lineEnding = static_cast<CTextStream::TLineEnding>(ending);
                const TBytes text = Encode(WithLineEnding(kText, LineEndingText(lineEnding)), c.form);
                expected.insert(expected.end(), text.begin(), text.end());
                EXPECT_EQ(Written(c.encoding, mark, lineEnding, writeText), expected);
            }
        }
    }
}

TEST(TextOutputStream, Utf16WithMarkAndCrLf) {
    const TBytes bytes =
        Written(CTextStream::eUTF16, true, CTextStream::eCRLF, [](CTextOutputStream* writer) {
            writer->OnPutWChar('a');
            writer->OnPutWChar('\n');
            writer->OnPutWChar('b');
        });
    // Written out by hand, so this layout is checked without Encode: the mark, then two bytes per
    // unit, with the line feed expanded to CR LF before it is encoded.
    EXPECT_EQ(bytes, (TBytes{0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x62, 0x00}));
}

TEST(TextOutputStream, NoMarkInTheMiddleOfAStream) {
    // A mark is asked for, but the target already stands at offset 2, where EF BB BF would be
    // stray characters in the text.
    const TBytes bytes = Written(CTextStream::eUTF8, true, CTextStream::eLF,
                                 [](CTextOutputStream* writer) { writer->OnPutWChar('x'); }, {'a', 'b'});
    EXPECT_EQ(AsString(bytes), "abx");
}

// The fallback must behave as full UTF-16, with its little-endian mark, and leave exactly one log
// record. The capture has to exist before Written runs, or the record would be missed.
TEST(TextOutputStream, UnsupportedEncodingFallsBackToUtf16) {
    Testing::CLogCapture log;
    const TBytes bytes = Written(static_cast<CTextStream::TEncoding>(4), true, CTextStream::eLF,
                                 [](CTextOutputStream* writer) { writer->OnPutWChar('a'); });
    EXPECT_EQ(bytes, (TBytes{0xFF, 0xFE, 'a', 0}));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0], "Encoding not supported.");
}

TEST(TextOutputStream, SurrogatesAreConvertedInPairs) {
    // The results leave the callback through these flags, since Written hands back only bytes.
    bool pairWritten = false;
    bool afterBrokenPair = false;
    const TBytes bytes = Written(CTextStream::eUTF8, false, CTextStream::eLF, [&](CTextOutputStream* writer) {
        // The high surrogate waits for its partner.
        EXPECT_TRUE(writer->EncodeWChar(0xD83D));
        pairWritten = writer->EncodeWChar(0xDE00);
        // A high surrogate without a low one converts to nothing, and the
        // unit after it is written all the same.
        writer->EncodeWChar(0xD83D);
        afterBrokenPair = writer->EncodeWChar('z');
        // A lone low surrogate, and a high one before a line feed, likewise:
        // the line ending stays (an INI file stored so lost its line breaks).
        writer->EncodeWChar(0xDE00);
        writer->EncodeWChar(0xD83D);
        writer->OnPutWChar('\n');
        // A second high surrogate displaces the waiting one. The low surrogate then completes the
        // second, so F0 9F 98 80 appears once and the first leaves no trace.
        writer->EncodeWChar(0xD83D);
        writer->EncodeWChar(0xD83D);
        writer->EncodeWChar(0xDE00);
    });
    EXPECT_TRUE(pairWritten);
    EXPECT_TRUE(afterBrokenPair);
    EXPECT_EQ(bytes, (TBytes{0xF0, 0x9F, 0x98, 0x80, 'z', '\n', 0xF0, 0x9F, 0x98, 0x80}));
}

TEST(TextOutputStream, EightBitCharacters) {
    // Fixes the locale so that 0xE9 has no character meaning, whatever the environment sets. The
    // eLocale writer then passes the byte as it is, while the UTF-8 and UTF-16 writers put out
    // nothing for it.
    CLocaleGuard locale("C");
    const auto writeAnd = [](CTextOutputStream* writer) {
        EXPECT_TRUE(writer->EncodeChar('a'));
        EXPECT_TRUE(writer->OnWriteChar('\n'));
        // 0xE9 is no character of the C locale: only the byte writers
        // take it.
        writer->EncodeChar(0xE9);
    };
    EXPECT_EQ(Written(CTextStream::eLocale, false, CTextStream::eCRLF, writeAnd),
              (TBytes{'a', '\r', '\n', 0xE9}));
    EXPECT_EQ(Written(CTextStream::eUTF8, false, CTextStream::eCRLF, writeAnd), (TBytes{'a', '\r', '\n'}));
    EXPECT_EQ(Written(CTextStream::eUTF16, false, CTextStream::eCR, writeAnd), (TBytes{'a', 0, '\r', 0}));
}

TEST(TextOutputStream, RawBytesPassUnchanged) {
    const TBytes bytes =
        Written(CTextStream::eUTF16, false, CTextStream::eCRLF, [](CTextOutputStream* writer) {
            writer->OnPutWChar('a');
            // Write bypasses both the encoding and the line ending: the '\n' stays one byte in a
            // UTF-16 CR LF stream. It must also keep its place behind the 'a' that was written as
            // text before it.
            const unsigned char raw[] = {'\n', 0xFF};
            EXPECT_EQ(writer->Write(raw, 2), 2u);
        });
    EXPECT_EQ(bytes, (TBytes{'a', 0, '\n', 0xFF}));
}

// Each output call must answer false on an invalid target, and GetBufferedOutput gives null, so
// callers have to check that pointer.
TEST(TextOutputStream, InvalidTargetWritesNothing) {
    CObjectPtr<CTestStream> target = new CTestStream();
    target->m_valid = false;
    CObjectPtr<CTextOutputStream> writer =
        new CTextOutputStream(target, CTextStream::eUTF8, true, CTextStream::eLF);
    EXPECT_FALSE(writer->IsValid());
    EXPECT_FALSE(writer->OnPutWChar('a'));
    EXPECT_FALSE(writer->Print("x"));
    EXPECT_EQ(writer->GetBufferedOutput(), nullptr);
}

// ---- Print ----------------------------------------------------------------

std::string Printed(const std::function<void(CTextOutputStream*)>& print,
                    CTextStream::TEncoding encoding = CTextStream::eUTF8) {
    // No mark, so the string holds the printed text alone; CR LF makes a translated '\n' visible
    // in the expected strings.
    return AsString(Written(encoding, false, CTextStream::eCRLF, print));
}

TEST(TextOutputStreamPrint, EightBitFormat) {
    // In an 8-bit format, %S takes zero-terminated 16-bit text like this and %s takes 8-bit text.
    const unsigned short wide[] = {'w', 0xE4, 0};
    // Each row carries its whole call because Print is variadic and the argument types differ from
    // row to row.
    struct Case {
        std::string expected;
        std::function<bool(CTextOutputStream*)> print;
    };
    // Some rows differ from printf: %x prints capitals, %ld and %lu take 64-bit values, and a
    // width without a leading zero cuts but doesn't pad, so %2d of 123 gives 23 and %3d of 7 gives
    // 7. In %04d the sign counts towards the width: -042. An unknown %q is printed as it stands
    // yet uses up its argument, 99, so that %d gets the 7. A lone % at the end prints nothing.
    const Case cases[] = {
        {"[text]", [](CTextOutputStream* w) { return w->Print("[%s]", "text"); }},
        {"[]", [](CTextOutputStream* w) { return w->Print("[%s]", static_cast<const char*>(nullptr)); }},
        {"[w\xC3\xA4]", [&](CTextOutputStream* w) { return w->Print("[%S]", wide); }},
        {"[x\xC3\xA4]", [](CTextOutputStream* w) { return w->Print("[%c%C]", 'x', 0xE4); }},
        {"0000BEEF DEADBEEF", [](CTextOutputStream* w) { return w->Print("%08X %x", 0xBEEFu, 0xDEADBEEFu); }},
        {"100%", [](CTextOutputStream* w) { return w->Print("%d%%", 100); }},
        {"-42 -042 23 7", [](CTextOutputStream* w) { return w->Print("%d %04d %2d %3d", -42, -42, 123, 7); }},
        {"-9223372036854775807",
         [](CTextOutputStream* w) { return w->Print("%ld", -9223372036854775807LL); }},
        {"4294967295 18446744073709551615",
         [](CTextOutputStream* w) { return w->Print("%u %lu", 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFULL); }},
        {"1.5 0.33", [](CTextOutputStream* w) { return w->Print("%g %.2f", 1.5, 1.0 / 3); }},
        {"%q7", [](CTextOutputStream* w) { return w->Print("%q%d", 99, 7); }},
        {"a\r\nb", [](CTextOutputStream* w) { return w->Print("a\nb"); }},
        {"end", [](CTextOutputStream* w) { return w->Print("end%"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        bool result = false;
        EXPECT_EQ(Printed([&](CTextOutputStream* w) { result = c.print(w); }), c.expected);
        EXPECT_TRUE(result);
    }
}

TEST(TextOutputStreamPrint, SixteenBitFormat) {
    // In a 16-bit format the roles swap: %s and %c take 16-bit arguments, %S and %C 8-bit ones.
    // The argument types below have to follow that.
    const std::u16string format = u"%s|%S|%c|%C|%08X|%%|\n";
    const std::u16string text = u"\u00e4\U0001F600";
    const std::string printed = Printed([&](CTextOutputStream* w) {
        EXPECT_TRUE(w->Print(reinterpret_cast<const unsigned short*>(format.c_str()),
                             reinterpret_cast<const unsigned short*>(text.c_str()), "n", 0x20AC, 'c',
                             0xABCu));
    });
    EXPECT_EQ(printed, "\xC3\xA4\xF0\x9F\x98\x80|n|\xE2\x82\xAC|c|00000ABC|%|\r\n");
}

TEST(TextOutputStreamPrint, PointerIsWrittenWhole) {
    int object = 0;
    char expected[32];
    // Expects capital digits, no prefix and no padding, made from the full 64-bit value; a %p cut
    // to 32 bits would lose the upper half of a typical stack address.
    std::snprintf(expected, sizeof expected, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&object)));
    EXPECT_EQ(Printed([&](CTextOutputStream* w) { w->Print("%p", static_cast<void*>(&object)); }), expected);
}

TEST_F(TextInUtf8Locale, PrintKeepsNonAsciiEightBitText) {
    // The 8-bit argument is decoded by the locale before it is encoded for the target. UTF-8
    // output alone would look the same if the bytes were merely copied; the UTF-16 result E4 00
    // shows that the two bytes became one character.
    EXPECT_EQ(Printed([](CTextOutputStream* w) { w->Print("%s", "\xC3\xA4"); }), "\xC3\xA4");
    EXPECT_EQ(Printed([](CTextOutputStream* w) { w->Print("%s", "\xC3\xA4"); }, CTextStream::eUTF16),
              std::string("\xE4\0", 2));
}

// Calls through a pointer below 4096 on purpose, which the sanitizer's type
// check would take for a fault.
__attribute__((no_sanitize("undefined"))) bool PrintThroughMissingWriter(bool wide) {
    auto* missing = reinterpret_cast<CTextOutputStream*>(16);
    return wide ? missing->Print(reinterpret_cast<const unsigned short*>(u"x")) : missing->Print("x");
}

TEST(TextOutputStreamPrint, MissingWriterAndFormat) {
    EXPECT_FALSE(PrintThroughMissingWriter(false));
    EXPECT_FALSE(PrintThroughMissingWriter(true));
    // A null format is refused with false, and nothing may reach the target.
    EXPECT_EQ(
        Printed([](CTextOutputStream* w) { EXPECT_FALSE(w->Print(static_cast<const char*>(nullptr))); }), "");
}

// A target that takes nothing, so every flush fails.
class CFullStream : public CTestStream {
public:
    // The return value is the number of bytes taken, so 0 reports a complete failure to the
    // writer.
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }
};

TEST(TextOutputStreamPrint, FailedWriteGivesFalse) {
    CObjectPtr<CFullStream> target = new CFullStream();
    // With a preferred size of 4, "abcd" just fits in the buffer and Print succeeds without
    // touching the target. The next text needs room, which forces a flush, and its failure has to
    // come back as the result of Print.
    target->m_preferred = 4;
    CObjectPtr<CTextOutputStream> writer =
        new CTextOutputStream(target, CTextStream::eUTF8, false, CTextStream::eLF);
    EXPECT_TRUE(writer->Print("abcd"));
    EXPECT_FALSE(writer->Print("%s", "more than fits"));
}

}  // namespace
}  // namespace ZAZ
