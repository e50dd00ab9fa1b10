/*
 * Checks that a font model written by CPFB::Write reads back as the same model, in the segmented
 * form and in the bare PDF form. Most tests build a small font program, read it into a CPFB, write
 * that to memory and then either read the bytes again or search the decrypted text. Write also
 * changes the model it is given: it sets the three part lengths, repairs the encoding, and renames
 * or copies glyphs. Comparisons with the source therefore come after the write, and a second write
 * starts from the changed model.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pfb_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbeexec.h"

namespace PFB {
namespace {

using Testing::CFontProgram;
using Testing::CharString;
using Testing::GlyphIndex;
using Testing::ReadFont;
using Testing::TBytes;
namespace fs = std::filesystem;

struct TWritten {
    bool ok = false;
    TBytes bytes;

    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// The font is not const because Write updates its lengths, names and encoding. The bytes are
// handed back even when ok is false, so callers check ok first.
TWritten Write(CPFB& font, bool segmented) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    TWritten written;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, true));
        written.ok = font.Write(output, segmented);
    }
    // The sink is read only after the buffered stream has gone out of scope, so the copy is never
    // taken while that stream may still hold data.
    const auto& bytes = sink->GetBuffer();
    written.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    return written;
}

// The parts of a font file in the PDF form, the encrypted one decrypted
// (without its leading bytes).
struct TParts {
    std::string clear, plain, trailer;
};

TParts Parts(const CPFB& font, const TBytes& file) {
    // The lengths are those of the font's latest write, so file must come from that write and be
    // in the PDF form. In the segmented form the six-byte headers would shift every part.
    const auto length1 = static_cast<std::size_t>(font.m_nLength1);
    const auto length2 = static_cast<std::size_t>(font.m_nLength2);
    TParts parts{std::string(file.begin(), file.begin() + length1), "",
                 std::string(file.begin() + length1 + length2, file.end())};
    std::uint16_t key = kEexecKey;
    for (std::size_t i = 0; i < length2; ++i) {
        // The key changes with each encrypted byte, so the leading bytes must be decrypted as
        // well, although their plain values are dropped.
        const unsigned char plain = Decrypt(file[length1 + i], key);
        if (i >= kEexecLeadingBytes) parts.plain += static_cast<char>(plain);
    }
    return parts;
}

TParts WrittenParts(CPFB& font) {
    const TWritten written = Write(font, false);
    EXPECT_TRUE(written.ok);
    return Parts(font, written.bytes);
}

CFontProgram SmallProgram() {
    CFontProgram program;
    // Subroutine 1 does nothing but is called by glyph A, so a lost or renumbered subroutine would
    // matter to the outline.
    program.subrs = {CharString("3 0 callothersubr pop pop setcurrentpoint return"), CharString("return")};
    program.glyphs = {
        {".notdef", CharString("0 250 hsbw endchar")},
        {"A", CharString("20 600 hsbw 10 20 rmoveto 100 0 rlineto 1 callsubr closepath endchar")},
        {"B", CharString("30 500 hsbw 0 10 rmoveto 5 5 5 5 5 5 rrcurveto endchar")}};
    // These values differ from the defaults, so each entry has to be written for the copy to show
    // it.
    program.privateEntries = "/StdVW [85] def\n/BlueScale 0.04 def\n/ForceBold true def\n";
    return program;
}

// Every glyph of two models by name: same charstring bytes.
void ExpectSameGlyphs(const CPFB& expected, const CPFB& actual) {
    ASSERT_EQ(actual.m_nGlyphs, expected.m_nGlyphs);
    for (int g = 0; g < expected.m_nGlyphs; ++g) {
        // Glyphs are looked up by name because their order may change in the file. Subroutines are
        // compared by index further down, since charstrings call them by number. A failed ASSERT
        // leaves only this function, and the calling test goes on.
        const int a = GlyphIndex(actual, expected.m_aszGlyphNames[g]);
        ASSERT_GE(a, 0) << expected.m_aszGlyphNames[g];
        EXPECT_EQ(
            TBytes(actual.m_apCharStrings[a], actual.m_apCharStrings[a] + actual.m_anCharStringLengths[a]),
            TBytes(expected.m_apCharStrings[g],
                   expected.m_apCharStrings[g] + expected.m_anCharStringLengths[g]))
            << expected.m_aszGlyphNames[g];
    }
    ASSERT_EQ(actual.m_nSubrs, expected.m_nSubrs);
    for (int i = 0; i < expected.m_nSubrs; ++i)
        EXPECT_EQ(TBytes(actual.m_apSubrs[i], actual.m_apSubrs[i] + actual.m_anSubrLengths[i]),
                  TBytes(expected.m_apSubrs[i], expected.m_apSubrs[i] + expected.m_anSubrLengths[i]));
}

// What t1lint says about a font file; "no t1lint" when it cannot run.
std::string Lint(const TBytes& file) {
    // Callers compare the result with an empty string, so a machine without t1lint fails those
    // checks instead of passing them unnoticed.
    if (!PDF::Testing::Succeeds("t1lint --version")) return "no t1lint";
    // The process id keeps test programs that run at the same time from sharing the file.
    const fs::path path = fs::temp_directory_path() / ("cvrn-t1lint-" + std::to_string(getpid()));
    // The stream is a temporary that is destroyed at the end of this statement, which closes the
    // file before t1lint opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const std::string messages = PDF::Testing::Output("t1lint '" + path.string() + "' 2>&1");
    fs::remove(path);
    return messages;
}

// The argument at is the position of the segment's 0x80 marker; the type follows it, then the
// length with its low byte first. The bytes 14 02 00 00 in hexadecimal give 0x214 = 532. The top
// byte is cast before the shift, because a value of 128 or more would not fit a signed int.
std::uint32_t SegmentLength(const TBytes& file, std::size_t at) {
    return file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 |
           static_cast<std::uint32_t>(file[at + 5]) << 24;
}

TEST(Type1WriteTest, BothFormsReadBackAsTheModel) {
    CPFB source;
    ASSERT_TRUE(ReadFont(source, SmallProgram().Pfb()));
    // The same source is written twice, so the second round also shows that the first left the
    // model fit to be written again.
    for (const bool segmented : {true, false}) {
        SCOPED_TRACE(segmented ? "pfb" : "pdf");
        const TWritten written = Write(source, segmented);
        ASSERT_TRUE(written.ok);
        const TBytes& file = written.bytes;
        if (segmented) {
            ASSERT_EQ(file[0], 0x80);
            EXPECT_EQ(file[1], 1);
            EXPECT_EQ(SegmentLength(file, 0), source.m_nLength1);
            // Each segment starts with six bytes: the marker, the type and four bytes of length.
            // The next header therefore stands at the current one plus 6 plus the length.
            const std::size_t second = 6 + static_cast<std::size_t>(source.m_nLength1);
            EXPECT_EQ(file[second + 1], 2);
            EXPECT_EQ(SegmentLength(file, second), source.m_nLength2);
            const std::size_t third = second + 6 + static_cast<std::size_t>(source.m_nLength2);
            EXPECT_EQ(file[third + 1], 1);
            EXPECT_EQ(SegmentLength(file, third), source.m_nLength3);
            // The last two bytes are the end marker, 0x80 and 3, which has no length.
            EXPECT_EQ(file.size(), third + 6 + source.m_nLength3 + 2);
            EXPECT_EQ(file[file.size() - 2], 0x80);
            EXPECT_EQ(file.back(), 3);
        } else {
            // Without headers the file is exactly its three parts, so the stored lengths are all a
            // reader has to find their borders.
            EXPECT_EQ(static_cast<long long>(file.size()),
                      source.m_nLength1 + source.m_nLength2 + source.m_nLength3);
        }
        EXPECT_EQ(source.m_nLength3, 532);
        // The othersubrs of hint replacement go into the PDF form only.
        if (!segmented) {
            EXPECT_NE(Parts(source, file).plain.find("/OtherSubrs"), std::string::npos);
        }

        // One reader takes both forms, so the checks from here on are shared.
        CPFB copy;
        ASSERT_TRUE(ReadFont(copy, file));
        EXPECT_STREQ(copy.m_szFontName, "TestFont");
        EXPECT_STREQ(copy.m_szFullName, "Test Font");
        EXPECT_STREQ(copy.m_aszEncoding[65], "A");
        EXPECT_STREQ(copy.m_aszEncoding[66], "B");
        EXPECT_EQ(copy.m_nBlueValues, 4);
        EXPECT_EQ(copy.m_aBlueValues[2], 700);
        EXPECT_EQ(copy.m_dStdVW, 85);
        EXPECT_EQ(copy.m_dBlueScale, 0.04);
        EXPECT_TRUE(copy.m_bForceBold);
        EXPECT_EQ(copy.m_aFontBBox[1], -200);
        EXPECT_EQ(copy.m_aFontMatrix[0], 0.001);
        ExpectSameGlyphs(source, copy);
    }
}

TEST(Type1WriteTest, DefaultsLeaveTheirEntriesOut) {
    CPFB font;
    ASSERT_TRUE(ReadFont(font, SmallProgram().Pfb()));
    font.m_dStdVW = 0;
    // This is the Type 1 default for BlueScale, which a reader assumes when the entry is absent.
    font.m_dBlueScale = 0.039625;
    font.m_nBlueValues = 0;
    font.m_szFontName = nullptr;
    const TParts parts = WrittenParts(font);
    for (const char* absent : {"/BlueScale", "/BlueShift", "/BlueFuzz", "/StdHW", "/StdVW", "/StemSnap",
                               "/LanguageGroup", "/lenIV", "/OtherBlues", "/FamilyBlues"})
        EXPECT_EQ(parts.plain.find(absent), std::string::npos) << absent;
    // BlueValues is the exception: the array is written even when it has no values.
    EXPECT_NE(parts.plain.find("/BlueValues [] def\n"), std::string::npos);
    // definefont needs a name: a font without one gets a stand-in.
    EXPECT_NE(parts.clear.find("\n/FontName /Untitled def\n"), std::string::npos);

    // The same font is written again with values that differ from the defaults, and the entries
    // come back.
    font.m_iLanguageGroup = 1;
    font.m_iBlueShift = 9;
    font.m_aStemSnapV[0] = 80.5;
    font.m_nStemSnapV = 1;
    // Blue values are written as whole numbers, -10.5 as -10 and 0.4 as 0, while a stem width such
    // as 80.5 keeps its fraction.
    font.m_aBlueValues[0] = -10.5;
    font.m_aBlueValues[1] = 0.4;
    font.m_nBlueValues = 2;
    const TParts changed = WrittenParts(font);
    for (const char* present : {"/LanguageGroup 1 def\n/RndStemUp false def\n", "/BlueShift 9 def\n",
                                "/StemSnapV [80.5 ] def\n", "/BlueValues [-10 0 ] def\n"})
        EXPECT_NE(changed.plain.find(present), std::string::npos) << present;
}

TEST(Type1WriteTest, EncodingNamesOnlyGlyphsAndGivesBusyGlyphsCopies) {
    // A glyph name serves at most five codes. The sixth code starts a copy named A_1, which takes
    // the next five, and the eleventh starts A_2.
    const struct {
        int codes;
        std::vector<std::string> copies;
    } cases[] = {{5, {}}, {6, {"A_1"}}, {10, {"A_1"}}, {11, {"A_1", "A_2"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        CPFB font;
        ASSERT_TRUE(ReadFont(font, SmallProgram().Pfb()));
        const int glyphs = font.m_nGlyphs;
        // The loop variable is a reference to the pointer, so the font's own slots are changed and
        // not copies of them.
        for (char*& name : font.m_aszEncoding) name = CPFB::s_szEmpty;
        for (int code = 0; code < c.codes; ++code) font.m_aszEncoding[100 + code] = font.Dup("A");
        font.m_aszEncoding[10] = font.Dup("missing");
        ASSERT_TRUE(Write(font, true).ok);
        // These two lines compare addresses, not text: the unknown name is replaced by the shared
        // .notdef string, while an empty slot keeps the shared empty one.
        EXPECT_EQ(font.m_aszEncoding[10], CPFB::s_szNotdef);
        EXPECT_EQ(font.m_aszEncoding[11], CPFB::s_szEmpty);
        ASSERT_EQ(font.m_nGlyphs, glyphs + static_cast<int>(c.copies.size()));
        const int a = GlyphIndex(font, "A");
        for (int code = 0; code < c.codes; ++code) {
            // Codes 0 to 4 keep A. After that code / 5 - 1 picks the copy: 5 to 9 give index 0,
            // A_1, and 10 gives index 1, A_2.
            const std::string expected = code < 5 ? "A" : c.copies[static_cast<std::size_t>(code / 5 - 1)];
            EXPECT_EQ(font.m_aszEncoding[100 + code], expected) << code;
            const int g = GlyphIndex(font, expected);
            EXPECT_EQ(
                TBytes(font.m_apCharStrings[g], font.m_apCharStrings[g] + font.m_anCharStringLengths[g]),
                TBytes(font.m_apCharStrings[a], font.m_apCharStrings[a] + font.m_anCharStringLengths[a]));
        }
    }

    CPFB font;
    ASSERT_TRUE(ReadFont(font, SmallProgram().Pfb()));
    // No code names a glyph of the font here. The encoding still gets one entry, .notdef at code
    // 0, and not 256 of them.
    for (char*& name : font.m_aszEncoding) name = font.Dup("none");
    const TParts parts = WrittenParts(font);
    EXPECT_NE(parts.clear.find("} for\ndup 0 /.notdef put\nreadonly def\n"), std::string::npos);
}

// Glyph names, font names and strings that a document may hold: the font
// written must read back as one font, with every glyph where its codes are.
TEST(Type1WriteTest, HostileNamesAndStringsStayInsideTheirTokens) {
    const std::string longName(5000, 'N');
    // The unmatched parenthesis, the backslash, the line ends and the bytes above 127 would each
    // end or damage a PostScript string if they were written as they are.
    const std::string fullName = longName + ") readonly def /Private (\\ \n\r\t\x80\xff";
    // The first nine names cannot stand as a plain name token and are replaced. The last two are
    // valid and look like the replacements, so new names have to step around them.
    const char* const kGlyphNames[] = {"a}def/Private", "two words", "100%", "tab\there", "(x)", "<y>",
                                       "[z]",           "/slash",    "\x85", "g0",        "g1"};
    CPFB source;
    ASSERT_TRUE(ReadFont(source, SmallProgram().Pfb()));
    const int first = source.m_nGlyphs;
    // The model is built here: the names stand beside glyph A's charstring.
    const int count = first + static_cast<int>(std::size(kGlyphNames));
    // The arrays are grown with realloc because they come from the malloc family; new[] must not
    // be mixed in here.
    source.m_aszGlyphNames = static_cast<char**>(std::realloc(source.m_aszGlyphNames, count * sizeof(char*)));
    source.m_apCharStrings =
        static_cast<unsigned char**>(std::realloc(source.m_apCharStrings, count * sizeof(unsigned char*)));
    source.m_anCharStringLengths =
        static_cast<std::int64_t*>(std::realloc(source.m_anCharStringLengths, count * sizeof(std::int64_t)));
    const int a = GlyphIndex(source, "A");
    for (int i = 0; i < count - first; ++i) {
        const int g = first + i;
        source.m_aszGlyphNames[g] = source.Dup(kGlyphNames[i]);
        const std::int64_t length = source.m_anCharStringLengths[a];
        // Each new glyph gets a block of its own, so no two entries point at A's bytes.
        source.m_apCharStrings[g] =
            static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
        std::memcpy(source.m_apCharStrings[g], source.m_apCharStrings[a], static_cast<std::size_t>(length));
        source.m_anCharStringLengths[g] = length;
        source.m_aszEncoding[200 + i] = source.Dup(kGlyphNames[i]);
    }
    // The count is raised only once every new slot is filled.
    source.m_nGlyphs = count;
    // Copies of a busy glyph take its name, and are renamed like it.
    for (int code = 220; code < 226; ++code) source.m_aszEncoding[code] = source.Dup("two words");
    source.m_szFullName = source.Dup(fullName.c_str());
    source.m_szWeight = source.Dup("Bold) def (");
    // A font name is a name token, so the space, brace, slash and percent sign are dropped. The
    // full name and the weight are strings and come back unchanged.
    source.m_szFontName = source.Dup("Evil Font}/Name%x");
    source.m_szVersion = source.Dup("1.0\n/Injected true def");

    for (const bool segmented : {true, false}) {
        SCOPED_TRACE(segmented ? "pfb" : "pdf");
        const TWritten written = Write(source, segmented);
        ASSERT_TRUE(written.ok);
        // A line break inside the version must not start a new dictionary entry in the clear text.
        EXPECT_EQ(written.Text().find("\n/Injected"), std::string::npos);
        EXPECT_EQ(Lint(written.bytes), "");
        CPFB copy;
        ASSERT_TRUE(ReadFont(copy, written.bytes));
        EXPECT_STREQ(copy.m_szFontName, "EvilFontNamex");
        EXPECT_EQ(copy.m_szFullName, fullName);
        EXPECT_STREQ(copy.m_szWeight, "Bold) def (");
        // By now source holds the replaced names and the added copy, so both models can be matched
        // by name. In the second round the names are valid already.
        ExpectSameGlyphs(source, copy);
        // Renamed glyphs take free names; untouched ones keep theirs.
        for (int i = 0; i < count - first; ++i) {
            const char* name = copy.m_aszEncoding[200 + i];
            EXPECT_EQ(name, std::string(source.m_aszGlyphNames[first + i])) << i;
            if (i < 9) {
                EXPECT_EQ(name[0], 'g') << name;
            }
        }
        EXPECT_STREQ(copy.m_aszEncoding[200 + 9], "g0");
        EXPECT_STREQ(copy.m_aszEncoding[200 + 10], "g1");
        // Seven codes use the glyph "two words": 201 and 220 to 225. The first five, up to 223,
        // keep the glyph itself, and 224 and 225 share its copy, whose name must be a valid one
        // too.
        EXPECT_STREQ(copy.m_aszEncoding[223], copy.m_aszEncoding[201]);
        EXPECT_STREQ(copy.m_aszEncoding[224], copy.m_aszEncoding[225]);
        EXPECT_STRNE(copy.m_aszEncoding[224], copy.m_aszEncoding[201]);
        EXPECT_EQ(copy.m_aszEncoding[224][0], 'g');
    }
}

TEST(Type1WriteTest, CharStringsGetFourLeadingBytesWhateverLenIVTheFontHad) {
    // A lenIV of -1 means that the source's charstrings are not encrypted; the other values count
    // the random bytes in front of each one.
    for (const int lenIV : {-1, 0, 4, 7}) {
        SCOPED_TRACE(lenIV);
        CFontProgram program = SmallProgram();
        program.lenIV = lenIV;
        CPFB source;
        ASSERT_TRUE(ReadFont(source, program.Pfb()));
        EXPECT_EQ(source.m_iLenIV, lenIV);
        const TParts parts = WrittenParts(source);
        EXPECT_EQ(parts.plain.find("/lenIV"), std::string::npos);
        const int a = GlyphIndex(source, "A");
        // The model holds charstrings decrypted and without leading bytes, so the length in the
        // file is four more: 14 bytes are announced as 18.
        const std::string entry = "/A " + std::to_string(source.m_anCharStringLengths[a] + 4) + " RD ";
        EXPECT_NE(parts.plain.find(entry), std::string::npos);
        const TBytes file = Write(source, true).bytes;
        EXPECT_EQ(Lint(file), "");
        CPFB copy;
        ASSERT_TRUE(ReadFont(copy, file));
        // The file has no lenIV entry, so the reader falls back on the default of 4.
        EXPECT_EQ(copy.m_iLenIV, 4);
        ExpectSameGlyphs(source, copy);
    }
}

// Subroutines that call the next one twice each are written as they stand:
// the program is as valid as the source's.
TEST(Type1WriteTest, SubroutineFanOutIsWrittenAsItStands) {
    // Subroutine i calls i + 1 twice, so one call of subroutine 0 runs the last one 2^9 = 512
    // times. Replacing calls by their bodies would swell the glyph accordingly. The nesting is ten
    // calls deep, which is as far as Type 1 allows.
    constexpr int kLevels = 9;
    CFontProgram program = SmallProgram();
    program.subrs.clear();
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = std::to_string(i + 1);
        program.subrs.push_back(CharString(next + " callsubr " + next + " callsubr return"));
    }
    program.subrs.push_back(CharString("10 0 rlineto return"));
    program.glyphs = {{".notdef", CharString("0 250 hsbw endchar")},
                      {"A", CharString("20 600 hsbw 0 0 rmoveto 0 callsubr closepath endchar")}};
    CPFB source;
    ASSERT_TRUE(ReadFont(source, program.Pfb()));
    for (const bool segmented : {true, false}) {
        const TBytes file = Write(source, segmented).bytes;
        EXPECT_EQ(Lint(file), "") << segmented;
        CPFB copy;
        ASSERT_TRUE(ReadFont(copy, file));
        ExpectSameGlyphs(source, copy);
    }
}

TEST(Type1WriteTest, StreamsThatFailAreReported) {
    CPFB font;
    ASSERT_TRUE(ReadFont(font, SmallProgram().Pfb()));
    font.m_aszEncoding[1] = font.Dup("missing");
    EXPECT_FALSE(font.Write(nullptr, true));
    // Nothing changes without a stream.
    EXPECT_STREQ(font.m_aszEncoding[1], "missing");
    // The length still has the value from reading, so the null check comes before any part of the
    // model is touched.
    EXPECT_EQ(font.m_nLength3, static_cast<long long>(CFontProgram::Trailer().size()));

    // A small buffer fails while the font is written, a large one at the
    // final flush.
    const ZAZ::CObjectPtr<PDF::Testing::CFullStream> sink(new PDF::Testing::CFullStream);
    sink->full = true;
    // The larger buffer holds the whole font, so the sink sees no data until the flush, and Write
    // has to report that result as well.
    for (const unsigned long buffer : {64ul, 1ul << 20})
        for (const bool segmented : {true, false}) {
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(sink, false, buffer));
            EXPECT_FALSE(font.Write(output, segmented)) << buffer << " " << segmented;
        }
    // On Linux every write to /dev/full fails for lack of space, which tests a real file stream.
    // Where the device is missing, the checks above have still run.
    const ZAZ::CObjectPtr<ZAZ::CFileStream> full(
        new ZAZ::CFileStream("/dev/full", ZAZ::CFileStream::eWrite, nullptr));
    if (!full->IsValid()) GTEST_SKIP() << "no /dev/full";
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(full, false));
    EXPECT_FALSE(font.Write(output, true));
}

}  // namespace
}  // namespace PFB
