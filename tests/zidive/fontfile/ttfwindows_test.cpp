/*
 * Checks what UpdateForWindows does to a font's cmap, name, head, OS/2 and post tables. All tests
 * but the last build a CMemoryFont from hand-made encoding records, run the update, and then read
 * the font's fields or look codes up through Glyph, with no font file involved. Glyph follows the
 * first cmap record only, so tests that use it rely on the Windows record standing there. The last
 * test reads real font files, updates and writes them, and has a Python script judge each pair of
 * files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ttf_support.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

using Testing::CLogCapture;
using Testing::TBytes;

// A format 4 record of the segments (start, end, idDelta, idRangeOffset) given,
// the final segment included.
CEncodingRecord Format4(std::uint16_t platform, std::uint16_t encoding,
                        const std::vector<std::vector<std::uint16_t>>& segments,
                        std::vector<std::uint16_t> glyphs = {}) {
    // Every segment needs its four values in this order. Nothing is sorted or checked, so damaged
    // subtables can be built as well. The format stores twice the segment count, hence segCountX2.
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = 4;
    for (const auto& segment : segments) {
        record.startCode.push_back(segment[0]);
        record.endCode.push_back(segment[1]);
        record.idDelta.push_back(segment[2]);
        record.idRangeOffset.push_back(segment[3]);
    }
    record.segCountX2 = static_cast<std::uint16_t>(2 * segments.size());
    // The count has to be taken before the move empties glyphs.
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

// Codes run from firstCode upwards without gaps: glyphs {1, 2} with firstCode 0x41 map 0x41 to 1
// and 0x42 to 2. Format 0 starts at code 0, the default.
CEncodingRecord ByteRecord(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format,
                           std::vector<std::uint16_t> glyphs, std::uint16_t firstCode = 0) {
    CEncodingRecord record;
    record.platformID = platform;
    record.encodingID = encoding;
    record.format = format;
    record.firstCode = firstCode;
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

// A font of glyphs, metrics and the cmap records given, as a reader leaves it.
struct CMemoryFont : CTTF {
    // Sets parsed fields, not table bytes. Only cmap and head join the directory here; a test that
    // needs name there adds it itself. With an empty records list the cmap is still listed,
    // holding no records.
    explicit CMemoryFont(std::vector<CEncodingRecord> records, std::uint16_t glyphs = 300) {
        m_maxp.numGlyphs = glyphs;
        m_head.unitsPerEm = 1000;
        m_head.yMin = -200;
        m_head.yMax = 900;
        m_hhea.ascender = 800;
        m_hhea.descender = -200;
        m_cmap.m_records = std::move(records);
        m_cmap.numTables = static_cast<std::uint16_t>(m_cmap.m_records.size());
        AddTable(MakeTag('c', 'm', 'a', 'p'), &m_cmap);
        AddTable(MakeTag('h', 'e', 'a', 'd'), &m_head);
    }

    // The glyph the Windows record maps code to.
    std::uint16_t Glyph(std::uint32_t code) const {
        const CEncodingRecord& record = m_cmap.m_records.at(0);
        const std::size_t segments = record.segCountX2 / 2;
        for (std::size_t k = 0; k < segments; ++k) {
            // The first segment that holds the code decides. One whose start lies beyond its end
            // holds no code and is passed over.
            if (code < record.startCode[k] || code > record.endCode[k]) continue;
            // The sum wraps modulo 65536, as the format requires: 0xF041 + 0x1001 gives 0x42.
            if (record.idRangeOffset[k] == 0) return static_cast<std::uint16_t>(code + record.idDelta[k]);
            // idRangeOffset counts bytes from its own place in the idRangeOffset array, and
            // segments - k words lie between that place and the glyph array. With four segments,
            // offset 4 in segment 2 gives 2 + 0 - 2 = 0 for the start code. An index outside the
            // array makes at() throw.
            const std::size_t index =
                record.idRangeOffset[k] / 2 + (code - record.startCode[k]) - (segments - k);
            const std::uint16_t glyph = record.glyphIdArray.at(index);
            // Glyph 0 means no glyph, so idDelta is not added to it.
            return glyph != 0 ? static_cast<std::uint16_t>(glyph + record.idDelta[k]) : 0;
        }
        return 0;
    }
};

TEST(UpdateForWindows, MacintoshCodesBecomeUnicodeThroughTheirGlyphNames) {
    std::vector<std::uint16_t> glyphs(256);
    glyphs[0x20] = 3;
    glyphs[0xCA] = 7;  // also named "space"
    glyphs[0x41] = 4;
    glyphs[0x42] = 5;
    glyphs[0xDB] = 9;  // "Euro"
    // The Unicode record would map 0x41 to 0x42. Glyph 4, expected below, shows that the Macintosh
    // record is the one converted.
    CMemoryFont font({Format4(kPlatformUnicode, 3, {{0x41, 0x41, 1, 0}, {0xFFFF, 0xFFFF, 1, 0}}),
                      ByteRecord(kPlatformMacintosh, 0, 0, glyphs)});
    const CLogCapture log;
    EXPECT_TRUE(font.UpdateForWindows(false, false));
    ASSERT_EQ(font.m_cmap.m_records.size(), 1u);
    const CEncodingRecord& windows = font.m_cmap.m_records[0];
    EXPECT_EQ(windows.platformID, kPlatformWindows);
    EXPECT_EQ(windows.encodingID, 1);
    // Macintosh codes 0x20 and 0xCA both become U+0020. Glyph 7 of the later code wins over glyph
    // 3, and the overlap is logged once.
    EXPECT_EQ(font.Glyph(0x20), 7);
    EXPECT_EQ(font.Glyph(0x41), 4);
    EXPECT_EQ(font.Glyph(0x42), 5);
    EXPECT_EQ(font.Glyph(0x20AC), 9);
    EXPECT_EQ(windows.segCountX2, 2 * 4);  // space, A-B, euro and the final segment
    EXPECT_EQ(log.Count("Overlapping range 0X20 - 0X20:   3"), 1);
}

TEST(UpdateForWindows, SymbolCodesAreShownAtBothPlaces) {
    // The delta is 0x1001, so 0xF020 maps to 0x21 and 0xF07E to 0x7F. After the update the codes
    // 0x20 to 0x7E must give the same glyphs.
    CMemoryFont wide(
        {Format4(kPlatformWindows, 0, {{0xF020, 0xF07E, 0x10000 - 0xF000 + 1, 0}, {0xFFFF, 0xFFFF, 1, 0}})});
    EXPECT_TRUE(wide.UpdateForWindows(false, true));
    ASSERT_EQ(wide.m_cmap.m_records.size(), 1u);
    for (std::uint32_t code : {0x20u, 0x41u, 0x7Eu})
        EXPECT_EQ(wide.Glyph(code), wide.Glyph(0xF000 + code)) << code;
    EXPECT_EQ(wide.Glyph(0x41), 0x42);
    EXPECT_EQ(wide.Glyph(0x7F), 0);

    // A symbol record whose codes already lie in 0x20 to 0xFF stays as it is, neither moved nor
    // doubled.
    const CEncodingRecord narrow = Format4(kPlatformWindows, 0, {{0x20, 0xFF, 5, 0}, {0xFFFF, 0xFFFF, 1, 0}});
    CMemoryFont kept({narrow});
    kept.UpdateForWindows(false, true);
    EXPECT_EQ(kept.m_cmap.m_records[0].startCode, narrow.startCode);
    EXPECT_EQ(kept.m_cmap.m_records[0].idDelta, narrow.idDelta);
}

TEST(UpdateForWindows, FontsWithoutCMapReachEveryGlyph) {
    struct Case {
        bool cid;
        std::uint16_t glyphs;
        std::uint16_t start, end, delta;
    };
    // The delta takes the first code to glyph 0: 0xF000 + 0x1000 and 0xE000 + 0x2000 both wrap to
    // 0. From 0xE000, 10000 glyphs would pass 0xFFFF, so that CID font is mapped from code 0. For
    // 5000 glyphs from 0xF000 the range stops at 0xFFFE, since 0xFFFF belongs to the final
    // segment.
    for (const Case& c : {Case{false, 100, 0xF000, 0xF063, 0x1000}, Case{true, 100, 0xE000, 0xE063, 0x2000},
                          Case{true, 10000, 0, 9999, 0}, Case{false, 5000, 0xF000, 0xFFFE, 0x1000}}) {
        CMemoryFont font({}, c.glyphs);
        // The constructor has listed cmap, so it must be taken out to get a font without one.
        font.RemoveTable(MakeTag('c', 'm', 'a', 'p'));
        EXPECT_TRUE(font.UpdateForWindows(c.cid, false));
        ASSERT_NE(font.GetTable(MakeTag('c', 'm', 'a', 'p')), nullptr);
        const CEncodingRecord& record = font.m_cmap.m_records.at(0);
        EXPECT_EQ(record.encodingID, 0);
        EXPECT_EQ(record.startCode, (std::vector<std::uint16_t>{c.start, 0xFFFF})) << c.glyphs;
        EXPECT_EQ(record.endCode, (std::vector<std::uint16_t>{c.end, 0xFFFF})) << c.glyphs;
        EXPECT_EQ(record.idDelta[0], c.delta);
    }
}

TEST(UpdateForWindows, AWindowsUnicodeRecordIsKeptWithTheOthers) {
    CMemoryFont font({Format4(kPlatformMacintosh, 0, {{0x41, 0x41, 1, 0}, {0xFFFF, 0xFFFF, 1, 0}}),
                      ByteRecord(kPlatformWindows, 10, 6, {1, 2}, 0x41)});
    font.m_name.AddName(kWindowsSymbol, kFontFamily, Testing::Utf16("Fixture").data());
    font.AddTable(MakeTag('n', 'a', 'm', 'e'), &font.m_name);
    EXPECT_TRUE(font.UpdateForWindows(false, false));
    ASSERT_EQ(font.m_cmap.m_records.size(), 2u);
    EXPECT_EQ(font.m_cmap.m_records[1].encodingID, 1);  // relabelled from 10
    EXPECT_EQ(font.m_name.m_records.at(0).encodingID, 1);
    // Format 6 starts at 0x41 and holds two glyphs, so the last character is 0x42.
    EXPECT_EQ(font.m_os2.usFirstCharIndex, 0x41);
    EXPECT_EQ(font.m_os2.usLastCharIndex, 0x42);
}

TEST(UpdateForWindows, MacintoshNamesBecomeWindowsNames) {
    CMemoryFont font({Format4(kPlatformWindows, 1, {{0x41, 0x41, 1, 0}, {0xFFFF, 0xFFFF, 1, 0}})});
    font.m_name.AddName(kMacintoshRoman, kFontFamily, Testing::Utf16("Caf\xe9").data());
    font.AddTable(MakeTag('n', 'a', 'm', 'e'), &font.m_name);
    font.UpdateForWindows(false, false);
    const CNameRecord& record = font.m_name.m_records.at(0);
    EXPECT_EQ(record.platformID, kPlatformWindows);
    EXPECT_EQ(record.encodingID, 1);
    EXPECT_EQ(record.languageID, kLanguageEnglishUs);
    // Four characters of two bytes each, since Windows names are UTF-16.
    EXPECT_EQ(record.length, 8);
    EXPECT_EQ(Testing::Narrow(record.GetString()), "Caf\xe9");
}

TEST(UpdateForWindows, HeadOs2AndPostForWindows) {
    CMemoryFont font({Format4(kPlatformWindows, 1, {{0x41, 0x5A, 1, 0}, {0xFFFF, 0xFFFF, 1, 0}})});
    font.m_hhea.descender = -250;
    font.m_hhea.ascender = 800;
    font.m_head.yMax = 700;
    font.m_post.version = CPost::kVersion20;
    EXPECT_TRUE(font.UpdateForWindows(false, false));
    // head had -200 and 700; the update widens both to the descender and ascender of hhea.
    EXPECT_EQ(font.m_head.yMin, -250);
    EXPECT_EQ(font.m_head.yMax, 800);
    const COS_2& os2 = font.m_os2;
    EXPECT_NE(font.GetTable(MakeTag('O', 'S', '/', '2')), nullptr);
    EXPECT_EQ(os2.version, 3);
    // The sizes follow unitsPerEm, 1000 here: 500 is a half, 250 a quarter and 50 a twentieth.
    EXPECT_EQ(os2.ySubscriptXSize, 500);
    EXPECT_EQ(os2.ySubscriptYOffset, 250);
    EXPECT_EQ(os2.ySuperscriptYOffset, 500);
    EXPECT_EQ(os2.yStrikeoutSize, 50);
    EXPECT_EQ(os2.yStrikeoutPosition, 224);
    EXPECT_EQ(os2.sxHeight, 533);
    EXPECT_EQ(os2.sCapHeight, 800);
    EXPECT_EQ(os2.usWinAscent, 800);
    // usWinDescent counts downwards as a positive number, so the descender -250 becomes 250.
    EXPECT_EQ(os2.usWinDescent, 250);
    EXPECT_EQ(os2.ulCodePageRange1 & 1u, 1u);  // Latin letters
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(os2.achVendID), 4), "cvrn");
    EXPECT_EQ(font.m_post.version, CPost::kVersion30);
    // Version 3.0 stores no glyph names, which leaves the 32-byte header.
    EXPECT_EQ(font.m_post.m_nLength, 32u);
}

TEST(UpdateForWindows, AnswersWhetherTheFontHasGlyphs) {
    CMemoryFont empty({}, 0);
    EXPECT_FALSE(empty.UpdateForWindows(false, false));
    CMemoryFont cff({}, 0);
    // With the OTTO version the answer is true although maxp counts no glyphs.
    cff.m_iVersion = MakeTag('O', 'T', 'T', 'O');
    EXPECT_TRUE(cff.UpdateForWindows(false, false));
}

// Damaged subtables: a segment that ends at 0xFFFF, one whose start lies
// beyond its end, glyph indices before and after the glyph index array, and
// Macintosh codes beyond one byte.
TEST(UpdateForWindows, DamagedSubtablesEndQuickly) {
    // With four segments and one glyph, 0xF041 gives index 1 + 0 - 4 = -3. Segment 2 gives 2 + 0 -
    // 2 = 0 for 0xF030 and 1 for 0xF031, one past the array. A 16-bit counter that runs up to the
    // end 0xFFFF would wrap and never stop.
    CMemoryFont symbol({Format4(
        kPlatformWindows, 0,
        {{0xF041, 0xFFFF, 0, 2}, {0xF100, 0xF020, 0, 0}, {0xF030, 0xF031, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}},
        {9})});
    EXPECT_TRUE(symbol.UpdateForWindows(false, true));
    EXPECT_EQ(symbol.Glyph(0x41), 0);  // index before the array
    EXPECT_EQ(symbol.Glyph(0x30), 9);  // the array's only glyph
    EXPECT_EQ(symbol.Glyph(0x31), 0);  // index after it

    // The 300 codes run from 0xF0 to 0x21B, but a Macintosh code here is one byte. The codes up to
    // 0xFF are kept and shown from 0xF0F0 to 0xF0FF.
    CMemoryFont mac({ByteRecord(kPlatformMacintosh, 0, 6, std::vector<std::uint16_t>(300, 4), 0xF0)});
    EXPECT_TRUE(mac.UpdateForWindows(false, true));
    EXPECT_EQ(mac.Glyph(0xF0FF), 4);
    EXPECT_EQ(mac.m_cmap.m_records[0].endCode[0], 0xF0FF);
}

// The installed fonts and variants of one that windows_variants.py makes, after
// the update, against the same fonts before it (fonttools_windows.py): a
// Windows cmap that maps every character to the glyph it had, no layout
// tables, post 3.0, Windows names, and ots-sanitize accepts the font.
TEST(UpdateForWindows, InstalledFontsPassTheReferenceChecks) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("cvrn-windows-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string data = CVRN_TEST_DATA_DIR + "/ttf/";
    std::vector<std::string> fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};
    // The script writes its variants into the folder and prints their names, one per line.
    const std::string listing =
        Testing::RunCommand("/usr/bin/python3 '" + data + "windows_variants.py' '" + folder.string() + "'");
    for (const std::string& name : Testing::Lines(listing)) fonts.push_back((folder / name).string());
    std::string command = "/usr/bin/python3 '" + data + "fonttools_windows.py'";
    int updated = 0;
    for (const std::string& path : fonts) {
        if (!std::ifstream(path, std::ios::binary)) continue;
        const TBytes bytes = Testing::ReadFile(path);
        CTTF font;
        ASSERT_TRUE(Testing::ReadFont(font, bytes)) << path;
        // The file's path decides whether the font is updated as a symbol font.
        const bool symbolic = path.find("symbol") != std::string::npos;
        ASSERT_TRUE(font.UpdateForWindows(false, symbolic)) << path;
        bool written = false;
        const TBytes result = Testing::WriteFont(font, &written);
        ASSERT_TRUE(written) << path;
        const fs::path after = folder / ("updated-" + std::to_string(updated++) + ".ttf");
        std::ofstream(after, std::ios::binary)
            .write(reinterpret_cast<const char*>(result.data()), static_cast<std::streamsize>(result.size()));
        // The paths go in pairs, before and after, and the checking script answers with one line
        // per pair.
        command += " '" + path + "' '" + after.string() + "'";
    }
    if (updated < 8) GTEST_SKIP() << "the fonts, python3-fonttools or opentype-sanitizer are missing";
    // Error output joins the verdicts, so a message from the script shows up as a wrong line count
    // or a verdict other than ok.
    const std::vector<std::string> verdicts = Testing::Lines(Testing::RunCommand(command + " 2>&1"));
    ASSERT_EQ(verdicts.size(), fonts.size());
    for (std::size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(verdicts[i], "ok") << fonts[i];
    fs::remove_all(folder);
}

}  // namespace
}  // namespace TTF
