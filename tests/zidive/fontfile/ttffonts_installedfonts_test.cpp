// The head, metric, name, cmap, glyf and post tables of the fonts Debian
// installs (fonts-dejavu-core, fonts-liberation2, the largest of
// fonts-noto-core, the collection of fonts-wqy-zenhei), read, checked and
// rebuilt, against what fontTools (python3-fonttools) and fc-scan
// (fontconfig) report for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsestreams.h"
#include "ttf_support.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

namespace fs = std::filesystem;
using Testing::GetBytes;
using Testing::Lines;
using Testing::RunCommand;
using Testing::TBytes;
using CText = ZAZ::CBasicString<unsigned short>;

// Noto has hundreds of fonts: its largest few stand for the rest.
constexpr std::size_t kNotoFonts = 3;

// The result is sorted by path because a directory iterator gives files in no fixed order. Callers
// hand the list to an external tool and pair its output with the fonts by position. A folder that
// is absent adds nothing, so the result may be empty, which the tests take as a reason to skip.
std::vector<std::string> InstalledFonts() {
    std::vector<std::string> fonts;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& file : fs::directory_iterator(folder)) {
            if (file.path().extension() == ".ttf") fonts.push_back(file.path());
        }
    }
    std::vector<fs::path> noto;
    if (fs::is_directory("/usr/share/fonts/truetype/noto")) {
        for (const auto& file : fs::directory_iterator("/usr/share/fonts/truetype/noto")) {
            if (file.path().extension() == ".ttf") noto.push_back(file.path());
        }
    }
    // Largest first, so that the first kNotoFonts entries are the ones to keep. This order serves
    // only the choice; the final sort puts the chosen fonts in path order with the others.
    std::sort(noto.begin(), noto.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    // The min covers a folder with fewer than kNotoFonts fonts, or none at all.
    for (std::size_t i = 0; i < std::min(kNotoFonts, noto.size()); ++i) fonts.push_back(noto[i]);
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// Makes a path one word for the shell. Nothing inside is escaped, so the path must not contain a
// single quote itself.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A file that cannot be opened gives an empty vector, not an error; the assertion on loading the
// font is what then reports it.
TBytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Two lowercase digits per byte, high half first and without separators: the bytes 0x4F 0x05 give
// "4f05". No bytes give an empty string.
std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// What a fontTools script prints for the fonts, split at its "== path"
// lines: one block per font, or none when the script cannot run.
std::vector<std::vector<std::string>> FontToolsReference(const char* script,
                                                         const std::vector<std::string>& fonts) {
    // All fonts go into one command, so the interpreter starts once for the whole list and the
    // blocks come back in the order of the arguments.
    std::string command = "/usr/bin/python3 " + Quoted(CVRN_TEST_DATA_DIR + "/ttf/" + script);
    for (const std::string& path : fonts) command += " " + Quoted(path);
    // Error text is dropped; a script that cannot run shows itself by too few blocks, which
    // callers check by count.
    const std::vector<std::string> lines = Lines(RunCommand(command + " 2>/dev/null"));
    std::vector<std::vector<std::string>> blocks;
    for (const std::string& line : lines) {
        // The "== " line opens a block and is also kept as its first line, since our dumps begin
        // with the same line. Anything printed before the first such line belongs to no font and
        // is dropped.
        if (line.rfind("== ", 0) == 0) blocks.emplace_back();
        if (!blocks.empty()) blocks.back().push_back(line);
    }
    return blocks;
}

// Each installed font with its block of a fontTools script's output; none
// (and the test skipped) without the fonts or python3-fonttools.
using FontReferences = std::vector<std::pair<std::string, std::vector<std::string>>>;

// GTEST_SKIP and the fatal assertions return from the enclosing function, so this one is void and
// hands its result out through `pairs`. A skip here does not leave the calling test: that goes on
// with `pairs` empty, and its loop over the fonts then does nothing.
void FontsWithReference(const char* script, FontReferences& pairs) {
    const std::vector<std::string> fonts = InstalledFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts of fonts-dejavu-core, fonts-liberation2 or fonts-noto-core";
    std::vector<std::vector<std::string>> reference = FontToolsReference(script, fonts);
    // Blocks are matched to fonts by position only, so a differing count would pair fonts with the
    // wrong reference.
    if (reference.size() != fonts.size()) GTEST_SKIP() << "python3-fonttools is not installed";
    for (std::size_t i = 0; i < fonts.size(); ++i) pairs.emplace_back(fonts[i], std::move(reference[i]));
}

// Our reading in the form of the fontTools script.
class CDump {
public:
    // One line per field, such as "head.xMin -12". std::to_string promotes small integers to int,
    // so signed 16-bit fields keep their sign and a byte would print as a number, not as a
    // character.
    template <class T>
    void Field(const char* table, const char* name, T value) {
        m_lines.push_back(std::string(table) + "." + name + " " + std::to_string(value));
    }

    void Head(const CHead& h) {
        Field("head", "version", h.version);
        Field("head", "fontRevision", h.fontRevision);
        Field("head", "checkSumAdjustment", h.checkSumAdjustment);
        Field("head", "magicNumber", h.magicNumber);
        Field("head", "flags", h.flags);
        Field("head", "unitsPerEm", h.unitsPerEm);
        // The date is held as two 32-bit halves, high half first. The first is widened before the
        // shift, as shifting a 32-bit value by 32 is undefined. The halves 1 and 5 give
        // 4294967301.
        Field("head", "created", std::uint64_t{h.created[0]} << 32 | h.created[1]);
        Field("head", "modified", std::uint64_t{h.modified[0]} << 32 | h.modified[1]);
        // The list takes its element type from the first pair alone and the other braces are
        // converted to it. Fields grouped in such a loop should therefore share one integer type;
        // one of another type needs a Field call of its own or an explicitly wide pair, as in Os2.
        for (auto [name, value] :
             {std::pair{"xMin", h.xMin}, {"yMin", h.yMin}, {"xMax", h.xMax}, {"yMax", h.yMax}})
            Field("head", name, value);
        Field("head", "macStyle", h.macStyle);
        Field("head", "lowestRecPPEM", h.lowestRecPPEM);
        Field("head", "fontDirectionHint", h.fontDirectionHint);
        Field("head", "indexToLocFormat", h.indexToLocFormat);
        Field("head", "glyphDataFormat", h.glyphDataFormat);
    }

    void Hhea(const Chhea& h) {
        Field("hhea", "version", h.version);
        for (auto [name, value] :
             {std::pair{"ascent", h.ascender}, {"descent", h.descender}, {"lineGap", h.lineGap}})
            Field("hhea", name, value);
        Field("hhea", "advanceWidthMax", h.advanceWidthMax);
        for (auto [name, value] : {std::pair{"minLeftSideBearing", h.minLeftSideBearing},
                                   {"minRightSideBearing", h.minRightSideBearing},
                                   {"xMaxExtent", h.xMaxExtent},
                                   {"caretSlopeRise", h.caretSlopeRise},
                                   {"caretSlopeRun", h.caretSlopeRun},
                                   {"caretOffset", h.caretOffset},
                                   {"reserved0", h.reserved[0]},
                                   {"reserved1", h.reserved[1]},
                                   {"reserved2", h.reserved[2]},
                                   {"reserved3", h.reserved[3]},
                                   {"metricDataFormat", h.metricDataFormat}})
            Field("hhea", name, value);
        // Kept out of the loop above, whose pairs take the type of minLeftSideBearing.
        Field("hhea", "numberOfHMetrics", h.numberOfHMetrics);
    }

    void Maxp(const Cmaxp& m) {
        Field("maxp", "version", m.version);
        for (auto [name, value] : {std::pair{"numGlyphs", m.numGlyphs},
                                   {"maxPoints", m.maxPoints},
                                   {"maxContours", m.maxContours},
                                   {"maxCompositePoints", m.maxCompositePoints},
                                   {"maxCompositeContours", m.maxCompositeContours},
                                   {"maxZones", m.maxZones},
                                   {"maxTwilightPoints", m.maxTwilightPoints},
                                   {"maxStorage", m.maxStorage},
                                   {"maxFunctionDefs", m.maxFunctionDefs},
                                   {"maxInstructionDefs", m.maxInstructionDefs},
                                   {"maxStackElements", m.maxStackElements},
                                   {"maxSizeOfInstructions", m.maxSizeOfInstructions},
                                   {"maxComponentElements", m.maxComponentElements},
                                   {"maxComponentDepth", m.maxComponentDepth}})
            Field("maxp", name, value);
    }

    void Os2(const COS_2& o) {
        Field("OS/2", "version", o.version);
        Field("OS/2", "xAvgCharWidth", o.xAvgCharWidth);
        Field("OS/2", "usWeightClass", o.usWeightClass);
        Field("OS/2", "usWidthClass", o.usWidthClass);
        Field("OS/2", "fsType", o.fsType);
        for (auto [name, value] : {std::pair{"ySubscriptXSize", o.ySubscriptXSize},
                                   {"ySubscriptYSize", o.ySubscriptYSize},
                                   {"ySubscriptXOffset", o.ySubscriptXOffset},
                                   {"ySubscriptYOffset", o.ySubscriptYOffset},
                                   {"ySuperscriptXSize", o.ySuperscriptXSize},
                                   {"ySuperscriptYSize", o.ySuperscriptYSize},
                                   {"ySuperscriptXOffset", o.ySuperscriptXOffset},
                                   {"ySuperscriptYOffset", o.ySuperscriptYOffset},
                                   {"yStrikeoutSize", o.yStrikeoutSize},
                                   {"yStrikeoutPosition", o.yStrikeoutPosition},
                                   {"sFamilyClass", o.sFamilyClass}})
            Field("OS/2", name, value);
        // The panose bytes share one line, separated by spaces, so they are compared as a single
        // value.
        std::string panose = "OS/2.panose";
        for (unsigned char b : o.panose) panose += " " + std::to_string(b);
        m_lines.push_back(panose);
        for (auto [name, value] : {std::pair{"ulUnicodeRange1", o.ulUnicodeRange1},
                                   {"ulUnicodeRange2", o.ulUnicodeRange2},
                                   {"ulUnicodeRange3", o.ulUnicodeRange3},
                                   {"ulUnicodeRange4", o.ulUnicodeRange4}})
            Field("OS/2", name, value);
        // The two pointers in the braces pick the vector's range constructor and copy four bytes.
        // Hex lets any byte value be compared in a line of text: the vendor "PfEd" becomes
        // 50664564.
        m_lines.push_back("OS/2.achVendID " + Hex({o.achVendID, o.achVendID + 4}));
        // The element type is spelled out because this group mixes signed and unsigned 16-bit
        // fields with the 32-bit code page ranges. A 64-bit long holds them all without changing a
        // value, where a type deduced from the first pair would not.
        for (auto [name, value] : {std::pair<const char*, long>{"fsSelection", o.fsSelection},
                                   {"usFirstCharIndex", o.usFirstCharIndex},
                                   {"usLastCharIndex", o.usLastCharIndex},
                                   {"sTypoAscender", o.sTypoAscender},
                                   {"sTypoDescender", o.sTypoDescender},
                                   {"sTypoLineGap", o.sTypoLineGap},
                                   {"usWinAscent", o.usWinAscent},
                                   {"usWinDescent", o.usWinDescent},
                                   {"ulCodePageRange1", o.ulCodePageRange1},
                                   {"ulCodePageRange2", o.ulCodePageRange2},
                                   {"sxHeight", o.sxHeight},
                                   {"sCapHeight", o.sCapHeight},
                                   {"usDefaultChar", o.usDefaultChar},
                                   {"usBreakChar", o.usBreakChar},
                                   {"usMaxContext", o.usMaxContext}})
            Field("OS/2", name, value);
    }

    void Hmtx(const Chmtx& h) {
        // Each line carries the index as well as advance and side bearing, so the first differing
        // line names the entry that is wrong.
        for (int i = 0; i < h.GetSize(); ++i)
            m_lines.push_back("hmtx " + std::to_string(i) + " " + std::to_string(h.m_pEntries[i].advance) +
                              " " + std::to_string(h.m_pEntries[i].sideBearing));
    }

    void Name(const CName& n) {
        for (const CNameRecord& r : n.m_records) {
            std::vector<unsigned char> bytes;
            // The last unit of the string is left out of the dump. Writing the bound as i + 1 <
            // size() also keeps an empty string from wrapping round, which size() - 1 would do.
            for (std::size_t i = 0; i + 1 < r.string.size(); ++i) {
                // Turns the 16-bit units back into bytes as the file has them: one byte per
                // character for the Macintosh platform, two with the high byte first for the
                // others. The letter A gives 41 in the first case and 0041 in the second.
                if (r.platformID != kPlatformMacintosh)
                    bytes.push_back(static_cast<unsigned char>(r.string[i] >> 8));
                bytes.push_back(static_cast<unsigned char>(r.string[i]));
            }
            m_lines.push_back("name " + std::to_string(r.platformID) + " " + std::to_string(r.encodingID) +
                              " " + std::to_string(r.languageID) + " " + std::to_string(r.nameID) + " " +
                              Hex(bytes));
        }
    }

    std::vector<std::string> m_lines;
};

// The order of the calls is part of the comparison, because ExpectSameLines goes line by line: it
// has to follow the order in which the script prints. OS/2 is dumped only when the font has that
// table, so a font without it gives no OS/2 lines.
std::vector<std::string> Dump(const std::string& path, const CTTF& font) {
    CDump dump;
    dump.m_lines.push_back("== " + path);
    dump.Head(font.m_head);
    dump.Hhea(font.m_hhea);
    dump.Maxp(font.m_maxp);
    if (font.GetTable(MakeTag('O', 'S', '/', '2'))) dump.Os2(font.m_os2);
    dump.Hmtx(font.m_hmtx);
    dump.Name(font.m_name);
    return dump.m_lines;
}

// Stops at the first differing line, since one missing line shifts all those after it and would
// report each of them. When one list is merely the start of the other, only the count fails.
void ExpectSameLines(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    EXPECT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (ours[i] != theirs[i]) {
            ADD_FAILURE() << "first difference: ours \"" << ours[i] << "\", fontTools \"" << theirs[i]
                          << "\"";
            return;
        }
    }
}

// Rebuilding a table from its fields gives the bytes it was read from; OS/2
// beyond version 4 keeps its first 96 bytes, the rest is not modelled.
void ExpectRebuiltBytes(CTTF& font, CTable& table, const char* tag) {
    SCOPED_TRACE(tag);
    // The bytes have to be taken before Alloc(0) drops them; what OnStore then produces can come
    // only from the fields read earlier.
    const TBytes original = GetBytes(table);
    table.Alloc(0);
    // A failure here leaves only this function, so the test goes on with the font's next table.
    ASSERT_TRUE(table.OnStore(&font));
    const TBytes rebuilt = GetBytes(table);
    // The address tells which table this is, and the version is still in the object because
    // Alloc(0) empties the table's bytes, not its fields.
    if (&table == &font.m_os2 && font.m_os2.version >= 5) {
        // Without this check std::equal could read beyond the end of `original`, as its length
        // comes from `rebuilt` alone.
        ASSERT_GE(original.size(), rebuilt.size());
        EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), original.begin()));
    } else {
        EXPECT_EQ(rebuilt, original);
    }
}

// Each 16-bit unit is encoded by itself, which is UTF-8 for characters up to U+FFFF outside the
// surrogates. Units below 0x80 take one byte, those below 0x800 two, the rest three: U+00E9
// becomes C3 A9 and U+4E2D becomes E4 B8 AD.
std::string Text(const CText& text) {
    std::string utf8;
    for (unsigned long i = 0; i < text.size(); ++i) {
        const unsigned u = text[i];
        if (u < 0x80) {
            utf8 += static_cast<char>(u);
        } else if (u < 0x800) {
            utf8 += static_cast<char>(0xC0 | u >> 6);
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | u >> 12);
            utf8 += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

// Gives the items between commas, without trimming. An empty text gives no items, and a comma at
// the very end adds no empty item after it.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
    return items;
}

// A function and not an inline expression, so that EXPECT_PRED2 can call it and print both the
// list and the missing item on failure.
bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

TEST(TtfInstalledFonts, TablesMatchFontToolsAndRebuildUnchanged) {
    FontReferences fonts;
    // When this skips, `fonts` stays empty and the loop below has no rounds.
    FontsWithReference("fonttools_dump.py", fonts);
    for (const auto& [path, theirs] : fonts) {
        SCOPED_TRACE(path);
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, ReadFile(path)));
        ExpectSameLines(Dump(path, font), theirs);

        // The first pair names CTable* as its type, so that the addresses of the different table
        // classes all convert to one element type.
        for (auto [table, tag] : {std::pair<CTable*, const char*>{&font.m_head, "head"},
                                  {&font.m_hhea, "hhea"},
                                  {&font.m_maxp, "maxp"},
                                  {&font.m_os2, "OS/2"},
                                  {&font.m_hmtx, "hmtx"}})
            ExpectRebuiltBytes(font, *table, tag);

        // Names are stored one string per record: the table reads back to
        // the same records.
        const std::vector<std::string> names = Dump(path, font);
        font.m_name.Alloc(0);
        ASSERT_TRUE(font.m_name.OnStore(&font));
        ASSERT_TRUE(font.m_name.OnLoad(&font));
        ExpectSameLines(Dump(path, font), names);
    }
}

// The codes a subtable of format 0, 4 or 6 maps to glyphs other than 0; in
// format 4 the first segment holding a code decides.
std::map<unsigned, unsigned> Mapping(const CEncodingRecord& r) {
    std::map<unsigned, unsigned> codes;
    // Glyph 0 stands for a missing character, so such codes are left out altogether. emplace never
    // replaces an entry, so a code keeps the first glyph added for it.
    const auto add = [&codes](unsigned code, unsigned glyph) {
        if (glyph != 0) codes.emplace(code, glyph);
    };
    if (r.format == 0) {
        for (unsigned c = 0; c < r.glyphIdArray.size(); ++c) add(c, r.glyphIdArray[c]);
    } else if (r.format == 6) {
        for (unsigned j = 0; j < r.glyphCount; ++j) add(r.firstCode + j, r.glyphIdArray[j]);
    } else if (r.format == 4) {
        const unsigned segments = r.segCountX2 / 2u;
        for (unsigned i = 0; i < segments; ++i) {
            // The counter is wider than the 16-bit codes on purpose: a segment ending at 0xFFFF is
            // left when c reaches 0x10000, while a 16-bit counter would wrap to 0 and never end.
            for (unsigned c = r.startCode[i]; c <= r.endCode[i]; ++c) {
                if (codes.count(c)) continue;
                if (r.idRangeOffset[i] == 0) {
                    // With no range offset the glyph is code plus delta modulo 65536, which lets a
                    // delta count downwards: code 0x41 with delta 0xFFE3 gives 0x10024, cut to
                    // glyph 0x24.
                    add(c, (c + r.idDelta[i]) & 0xFFFF);
                    continue;
                }
                // idRangeOffset counts bytes from its own slot, and glyphIdArray follows the last
                // slot. Half the offset is a distance in words, of which segments - i lead to the
                // end of the slots. With 3 segments, i = 1, offset 8 and c two past startCode, the
                // index is 2 + 1 + 4 - 3 = 4.
                const unsigned index = (c + i + r.idRangeOffset[i] / 2 - segments - r.startCode[i]) & 0xFFFF;
                // An index outside the array counts as a missing glyph and is not read.
                const unsigned entry = index < r.glyphCount ? r.glyphIdArray[index] : 0;
                // An entry of 0 means missing and must not receive the delta, which would turn it
                // into a real glyph number.
                add(c, entry == 0 ? 0 : (entry + r.idDelta[i]) & 0xFFFF);
            }
        }
    }
    return codes;
}

std::vector<std::string> DumpCMap(const std::string& path, const CCMap& cmap) {
    std::vector<std::string> lines{"== " + path};
    for (const CEncodingRecord& r : cmap.m_records) {
        // Only the formats Mapping knows are listed. One of another format would otherwise appear
        // as a subtable that maps nothing.
        if (r.format != 0 && r.format != 4 && r.format != 6) continue;
        lines.push_back("cmap " + std::to_string(r.platformID) + " " + std::to_string(r.encodingID) + " " +
                        std::to_string(r.format));
        // The map is ordered by code, so the lines come out ascending whatever the order of the
        // segments.
        for (auto [code, glyph] : Mapping(r))
            lines.push_back(std::to_string(code) + " " + std::to_string(glyph));
    }
    return lines;
}

TEST(TtfInstalledFonts, CharacterMapsMatchFontToolsAndRebuild) {
    FontReferences fonts;
    FontsWithReference("fonttools_cmap.py", fonts);
    for (const auto& [path, theirs] : fonts) {
        SCOPED_TRACE(path);
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, ReadFile(path)));
        ExpectSameLines(DumpCMap(path, font.m_cmap), theirs);
        font.m_cmap.Alloc(0);
        ASSERT_TRUE(font.m_cmap.OnStore(&font));
        ASSERT_TRUE(font.m_cmap.OnLoad(&font));
        // Held against the reference again and not against the old bytes: the rebuilt table may be
        // laid out differently as long as each listed subtable maps the same codes to the same
        // glyphs.
        ExpectSameLines(DumpCMap(path, font.m_cmap), theirs);
    }
}

// The parts of a glyph that writing keeps: component flags other than those
// the fields decide, and the on-curve bit of points.
std::string Describe(const CGlyf& g) {
    // Puts the whole glyph into one string, so a single comparison covers simple and composite
    // glyphs alike and a failure prints both. The parts are marked i, e, p and c; a part without
    // entries leaves just its mark.
    std::ostringstream text;
    text << g.numberOfContours << " " << g.xMin << " " << g.yMin << " " << g.xMax << " " << g.yMax << " i"
         << g.instructionLength << ":";
    // The cast to int makes the stream print a number, where an unsigned char would come out as a
    // character.
    for (unsigned char b : g.instructions) text << " " << int{b};
    text << " e:";
    for (auto e : g.endPtsOfContours) text << " " << e;
    text << " p:";
    // flags, x and y are parallel: entry i of each describes the same point.
    for (std::size_t i = 0; i < g.flags.size(); ++i)
        text << " " << (g.flags[i] & 1) << "," << g.x[i] << "," << g.y[i];
    text << " c:";
    for (const CComponent& c : g.components) {
        text << " "
             << (c.flags & ~(CGlyf::kArgsAreWords | CGlyf::kHaveScale | CGlyf::kMoreComponents |
                             CGlyf::kHaveXYScale | CGlyf::kHaveTwoByTwo | CGlyf::kHaveInstructions))
             << "," << c.glyphIndex << "," << c.argument1 << "," << c.argument2 << "," << c.a << "," << c.b
             << "," << c.c << "," << c.d;
    }
    return text.str();
}

TEST(TtfInstalledFonts, EveryGlyphLoadsAndRewritesUnchanged) {
    const std::vector<std::string> fonts = InstalledFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts of fonts-dejavu-core, fonts-liberation2 or fonts-noto-core";
    for (const std::string& path : fonts) {
        SCOPED_TRACE(path);
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, ReadFile(path)));
        // One table collects all the glyphs of a font, each stored behind the one before, so
        // storing is tested at growing positions and not just at 0.
        CGlyf rewritten;
        for (unsigned glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
            SCOPED_TRACE(glyph);
            // OnLoad reads the glyph at m_nPos, so the position has to be set before each load.
            font.m_glyf.m_nPos = font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph));
            const bool empty = font.m_loca.GetLength(font, static_cast<std::uint16_t>(glyph)) == 0;
            // A length of 0 in loca is a glyph without an outline, such as a space: there is no
            // data to load, and reading at its offset would take the next glyph's data instead.
            if (empty) continue;
            ASSERT_TRUE(font.m_glyf.OnLoad(&font));
            const std::string original = Describe(font.m_glyf);
            // Where the coming OnStore writes, remembered for reading the glyph back.
            const std::uint32_t start = rewritten.m_nPos;
            rewritten.Copy(font.m_glyf);
            ASSERT_TRUE(rewritten.OnStore(&font));
            // Each stored glyph has to leave the position at a multiple of 4, so the next one
            // starts aligned.
            ASSERT_EQ(rewritten.m_nPos % 4, 0u);
            const std::uint32_t next = rewritten.m_nPos;
            rewritten.m_nPos = start;
            ASSERT_TRUE(rewritten.OnLoad(&font));
            ASSERT_EQ(Describe(rewritten), original);
            // Back to the end of the stored data, wherever the read has left the position; the
            // next glyph would otherwise be stored in the wrong place.
            rewritten.m_nPos = next;
        }
    }
}

// A font of a file: the whole file, or one font of a collection.
struct CFace {
    std::string path;
    // Byte offset of the font's table directory from the start of the file; 0 when the file is a
    // single font.
    std::size_t directory = 0;
    std::string label;  // the path, with "#index" for a font of a collection
};

// The file's bytes, read once for the fonts of one collection.
const TBytes& FileOf(const CFace& face) {
    // Only the latest file is kept. The reference returned stays the same object, but its content
    // changes with the first call for another path, so a caller must finish with one file before
    // asking for the next. Faces of one collection are neighbours in the list, which is why one
    // entry is enough.
    static std::string path;
    static TBytes bytes;
    if (path != face.path) {
        bytes = ReadFile(face.path);
        path = face.path;
    }
    return bytes;
}

// The installed fonts and each font of the collections of fonts-wqy-zenhei.
std::vector<CFace> InstalledFaces() {
    std::vector<CFace> faces;
    for (const std::string& path : InstalledFonts()) faces.push_back({path, 0, path});
    const char* folder = "/usr/share/fonts/truetype/wqy";
    // Without the folder the single fonts alone are the result.
    if (!fs::is_directory(folder)) return faces;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != ".ttc") continue;
        const TBytes bytes = ReadFile(file.path());
        // The header of a collection has its tag, its version and the count of its fonts in the
        // first 12 bytes; a shorter file has no count to read.
        if (bytes.size() < 12) continue;
        const std::uint32_t count = Fuzzing::ReadU32(bytes.data() + 8);
        // The offset of font i lies at bytes 12 + 4i to 15 + 4i, so font 0 needs a file of at
        // least 16 bytes. The check stops a count larger than the file can hold, and size_t keeps
        // 4 * i from wrapping at 32 bits.
        for (std::uint32_t i = 0; i < count && 16 + 4 * std::size_t{i} <= bytes.size(); ++i)
            faces.push_back({file.path(), Fuzzing::ReadU32(bytes.data() + 12 + 4 * i),
                             file.path().string() + "#" + std::to_string(i)});
    }
    return faces;
}

// Sound fonts pass the check untouched: no glyph is dropped, loca and glyf
// keep their bytes.
TEST(TtfInstalledFonts, PassTheIntegrityCheckUnchanged) {
    const std::vector<CFace> faces = InstalledFaces();
    if (faces.empty()) GTEST_SKIP() << "no fonts of fonts-dejavu-core, fonts-liberation2 or fonts-noto-core";
    for (const CFace& face : faces) {
        SCOPED_TRACE(face.label);
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, FileOf(face), face.directory));
        // Copies made before the check, which may change the tables in place.
        const TBytes loca = GetBytes(font.m_loca), glyf = GetBytes(font.m_glyf);
        const std::uint16_t numGlyphs = font.m_maxp.numGlyphs;
        ASSERT_TRUE(font.CheckIntegrity(true));
        EXPECT_EQ(font.m_maxp.numGlyphs, numGlyphs);
        // Compared inside EXPECT_TRUE, so that a failure does not print the bytes of the tables.
        EXPECT_TRUE(GetBytes(font.m_loca) == loca);
        EXPECT_TRUE(GetBytes(font.m_glyf) == glyf);
    }
}

// Our glyph names in the form of fonttools_post.py.
std::vector<std::string> DumpPost(const std::string& label, CTTF& font) {
    std::vector<std::string> lines{"== " + label, "post " + std::to_string(font.m_post.version)};
    // Glyph names are listed for these two versions only; for another one the header and version
    // lines are the whole dump.
    if (font.m_post.version != CPost::kVersion10 && font.m_post.version != CPost::kVersion20) return lines;
    for (unsigned glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
        // A null name gives no line for the glyph, so the glyph number at the start of each line
        // is what keeps the two lists comparable.
        if (const char* name = font.m_post.GetName(font, static_cast<std::uint16_t>(glyph)))
            lines.push_back(std::to_string(glyph) + " " + name);
    }
    return lines;
}

TEST(TtfInstalledFonts, GlyphNamesMatchFontToolsAndRebuild) {
    const std::vector<CFace> faces = InstalledFaces();
    if (faces.empty()) GTEST_SKIP() << "no fonts of fonts-dejavu-core, fonts-liberation2 or fonts-noto-core";
    std::vector<std::string> paths;
    for (const CFace& face : faces) {
        // The script is given each file once, though a collection has several faces here. Looking
        // at the last path is enough, because the faces of a file stand next to each other.
        if (paths.empty() || paths.back() != face.path) paths.push_back(face.path);
    }
    const std::vector<std::vector<std::string>> reference = FontToolsReference("fonttools_post.py", paths);
    // Counted against the faces and not the paths: a collection has to yield one block for each of
    // its fonts.
    if (reference.size() != faces.size()) GTEST_SKIP() << "python3-fonttools is not installed";
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(faces[i].label);
        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, FileOf(faces[i]), faces[i].directory));
        ExpectSameLines(DumpPost(faces[i].label, font), reference[i]);
        const TBytes original = GetBytes(font.m_post);
        font.m_post.Alloc(0);
        ASSERT_TRUE(font.m_post.OnStore(&font));
        // Unlike name and cmap, post has to come back byte for byte.
        EXPECT_TRUE(GetBytes(font.m_post) == original);
    }
}

TEST(TtfInstalledFonts, FontNamesMatchFcScan) {
    const std::vector<std::string> fonts = InstalledFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts of fonts-dejavu-core, fonts-liberation2 or fonts-noto-core";
    // The doubled backslashes leave \t and \n for fc-scan to interpret in its format, and the
    // single quotes keep the shell from touching the %{...} parts. Each font then takes one line
    // with three fields separated by tabs.
    std::string command = "fc-scan --format '%{family}\\t%{style}\\t%{postscriptname}\\n'";
    for (const std::string& path : fonts) command += " " + Quoted(path);
    const std::vector<std::string> scan = Lines(RunCommand(command + " 2>/dev/null"));
    if (scan.size() != fonts.size()) GTEST_SKIP() << "fc-scan (fontconfig) is not installed";

    for (std::size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(fonts[i]);
        std::vector<std::string> expected;
        std::istringstream fields(scan[i]);
        for (std::string field; std::getline(fields, field, '\t');) expected.push_back(field);
        // An empty last field would not be counted by getline, so this also demands that fc-scan
        // found a PostScript name.
        ASSERT_EQ(expected.size(), 3u);

        CTTF font;
        ASSERT_TRUE(Testing::LoadFont(font, ReadFile(fonts[i])));
        CText family, style, fontName;
        ZAZ::CStringArray<unsigned short*> others;
        ASSERT_TRUE(font.m_name.GetFontNames(family, style, fontName, others));
        // fc-scan can list several families and styles for a font, separated by commas, while
        // GetFontNames gives one of each; so these two are looked up in the list, and only the
        // PostScript name must be equal.
        EXPECT_PRED2(Contains, Split(expected[0]), Text(family));
        EXPECT_PRED2(Contains, Split(expected[1]), Text(style));
        EXPECT_EQ(Text(fontName), expected[2]);
    }
}

// --- whole fonts read and written back ---

// A font of a file: its directory offset and, in a collection, the name it is
// read by.
struct CFontCase {
    std::string path;
    // Position in the collection, which the comparison script gets along with the path; 0 for a
    // single font.
    std::size_t index = 0;
    std::size_t directory = 0;
    // Empty for a file with a single font, which is then read without asking for a name.
    std::string name;
};

// Noto stands for itself by fonts of several scripts and glyph kinds (set
// CVRN_ALL_FONTS to take all of it).
constexpr const char* kNotoSample[] = {"NotoSans-Regular.ttf",        "NotoSerif-BoldItalic.ttf",
                                       "NotoSansMono-Bold.ttf",       "NotoSansArabic-Regular.ttf",
                                       "NotoSansDevanagari-Bold.ttf", "NotoSansSymbols2-Regular.ttf",
                                       "NotoSansMath-Regular.ttf",    "NotoMusic-Regular.ttf"};

std::vector<std::string> WholeFontFiles() {
    std::vector<std::string> files = InstalledFonts();
    const fs::path noto = "/usr/share/fonts/truetype/noto";
    // Only the presence of the variable counts, not its value.
    if (std::getenv("CVRN_ALL_FONTS") != nullptr && fs::is_directory(noto)) {
        for (const auto& file : fs::directory_iterator(noto)) files.push_back(file.path());
    } else {
        for (const char* name : kNotoSample) {
            // A sample font that is not installed is passed over, so the test runs with whatever
            // part of the package is there.
            if (fs::exists(noto / name)) files.push_back(noto / name);
        }
    }
    if (fs::exists("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"))
        files.push_back("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    // The small fonts of make_fixtures.py.
    for (const auto& file : fs::directory_iterator(CVRN_TEST_DATA_DIR + "/ttf")) {
        const std::string extension = file.path().extension();
        if (extension == ".ttf" || extension == ".otf") files.push_back(file.path());
    }
    std::sort(files.begin(), files.end());
    // Noto fonts picked by size can be added a second time above. unique removes only equal
    // neighbours, so it depends on the sort before it.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Reads four bytes with the highest first. A position too near the end gives 0, so a file that is
// too short simply fails the tag test in FontsOf. The casts come before the shifts because a byte
// is promoted to a signed int, which a value of 0x80 or more shifted by 24 would overflow.
std::uint32_t U32At(const TBytes& bytes, std::size_t at) {
    return at + 4 > bytes.size() ? 0
                                 : static_cast<std::uint32_t>(bytes[at]) << 24 |
                                       static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
                                       static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Each font of a file; a collection's fonts by the name their name table
// gives.
std::vector<CFontCase> FontsOf(const std::string& path, const TBytes& file) {
    // Any file that does not start with the collection tag is taken as one font, with its
    // directory at offset 0 and no name.
    if (U32At(file, 0) != MakeTag('t', 't', 'c', 'f')) return {{path, 0, 0, ""}};
    std::vector<CFontCase> fonts;
    for (std::size_t i = 0; i < U32At(file, 8); ++i) {
        // The directory offsets follow the 12 bytes of tag, version and count, four bytes for each
        // font.
        CFontCase font{path, i, U32At(file, 12 + 4 * i), ""};
        CTTF tables;
        // Only the name table is loaded from this directory, as its PostScript name is all that is
        // needed to ask for the font later.
        Fuzzing::AttachTables(tables, file.data(), file.size(), font.directory);
        tables.m_name.OnLoad(&tables);
        CText family, style, fontName;
        ZAZ::CStringArray<unsigned short*> others;
        tables.m_name.GetFontNames(family, style, fontName, others);
        font.name = Text(fontName);
        fonts.push_back(font);
    }
    return fonts;
}

// Adds the file up as 32-bit words with the highest byte first, modulo 2^32. The shift runs
// through 24, 16, 8 and 0, so a last word that is incomplete counts as if filled with zeros: the
// bytes 00 01 00 00 00 0C give 0x00010000 + 0x000C0000 = 0x000D0000.
std::uint32_t FileChecksum(const TBytes& file) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < file.size(); ++i)
        sum += static_cast<std::uint32_t>(file[i]) << (24 - 8 * (i % 4));
    return sum;
}

// The tables of a font's directory whose tag the reader accepts, first
// record of a tag only; head without its checkSumAdjustment.
std::map<std::uint32_t, TBytes> AcceptedTables(const TBytes& file, std::size_t directory) {
    // Keyed by tag, so two fonts compare equal even when their directories or table data are
    // ordered differently.
    std::map<std::uint32_t, TBytes> tables;
    const std::size_t count = file[directory + 4] << 8 | file[directory + 5];
    for (std::size_t i = 0; i < count; ++i) {
        // Records of 16 bytes follow the 12-byte header, with the tag at 0, the checksum at 4, the
        // offset at 8 and the length at 12. The checksum is not compared here.
        const std::size_t record = directory + 12 + 16 * i;
        const std::uint32_t tag = U32At(file, record), offset = U32At(file, record + 8);
        const std::uint32_t length = U32At(file, record + 12);
        if (length == 0 || std::find(std::begin(g_tag), std::end(g_tag), tag) == std::end(g_tag)) continue;
        // Offsets count from the start of the file, also in a collection, so `directory` is not
        // added. The range must lie within the file.
        TBytes bytes(file.begin() + offset, file.begin() + offset + length);
        // Bytes 8 to 11 hold checkSumAdjustment, which depends on the whole file and so differs as
        // soon as the layout does. They are zeroed in both fonts to leave the rest comparable.
        if (tag == MakeTag('h', 'e', 'a', 'd') && bytes.size() >= 44) std::fill_n(bytes.begin() + 8, 4, 0);
        tables.emplace(tag, std::move(bytes));
    }
    return tables;
}

// Every glyph loaded where loca places it and stored into a new glyf table,
// with a new loca.
void RebuildGlyphs(CTTF& font) {
    // Collects the new glyphs apart from font.m_glyf, which is still the source of the glyphs to
    // come.
    CGlyf glyf;
    std::vector<std::uint32_t> offsets;
    for (unsigned glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
        // Recorded before the test for an empty glyph, so that each glyph has an entry. An empty
        // one gets the same offset as its successor, and the difference of the two, its length, is
        // 0.
        offsets.push_back(glyf.m_nPos);
        const auto gid = static_cast<std::uint16_t>(glyph);
        if (font.m_loca.GetLength(font, gid) == 0) continue;
        font.m_glyf.m_nPos = font.m_loca.GetOffset(font, gid);
        ASSERT_TRUE(font.m_glyf.OnLoad(&font)) << glyph;
        glyf.Copy(font.m_glyf);
        ASSERT_TRUE(glyf.OnStore(&font));
    }
    // loca has one entry more than there are glyphs: the end of the last one, without which its
    // length could not be told.
    offsets.push_back(glyf.m_nPos);
    // The short format stores half of each offset in 16 bits and so reaches 0x1FFFE at most. A
    // larger table needs the long format, and that must be settled before loca is sized and
    // filled.
    if (glyf.m_nPos > 0x1FFFF && font.m_head.indexToLocFormat == 0) {
        font.m_head.indexToLocFormat = 1;
        // Drops the bytes of head, so that the new format is written from the field and not the
        // old one from the table as read.
        font.m_head.Alloc(0);
    }
    font.m_loca.Alloc(0);
    // Four bytes per offset in the long format, two in the short: three glyphs have four offsets
    // and take 16 or 8 bytes.
    font.m_loca.Alloc(static_cast<std::uint32_t>(offsets.size() * (font.m_head.indexToLocFormat ? 4 : 2)));
    font.m_loca.m_nPos = 0;
    for (std::uint32_t offset : offsets) font.m_loca.PutOffset(font, offset);
    // Done last, since each OnLoad above reads from these bytes. Only the data up to m_nPos has
    // been written, so only that much is copied.
    Testing::SetBytes(font.m_glyf, TBytes(glyf.m_pData, glyf.m_pData + glyf.m_nPos));
}

// The mapping fontTools' getBestCmap() would choose among the subtables we
// map (its first choice, a 32-bit subtable, stands for the 16-bit one).
std::map<unsigned, unsigned> BestMapping(const CCMap& cmap) {
    const std::pair<unsigned, unsigned> preference[] = {{3, 10}, {0, 6}, {0, 4}, {3, 1},
                                                        {0, 3},  {0, 2}, {0, 1}, {0, 0}};
    for (auto [platform, encoding] : preference) {
        // The preference goes first and the order of the records second. A record with the right
        // platform and encoding but another format is passed over, and the search goes on; with no
        // match at all the mapping is empty.
        for (const CEncodingRecord& r : cmap.m_records) {
            if (r.platformID == platform && r.encodingID == encoding &&
                (r.format == 0 || r.format == 4 || r.format == 6))
                return Mapping(r);
        }
    }
    return {};
}

std::string WriteTemporary(const fs::path& folder, const std::string& name, const TBytes& bytes) {
    const std::string path = folder / name;
    // The stream is a temporary, destroyed at the end of this statement. That closes the file, so
    // its bytes are on disk before the path is passed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Reads every font with the check, writes it back unchanged and again with
// its modelled tables and glyphs rebuilt, and has fontTools, ots-sanitize
// and FreeType compare both with the source (fonttools_sfnt.py).
TEST(TtfInstalledFonts, FontsReadAndWriteBackAsTheirSources) {
    const std::vector<std::string> files = WholeFontFiles();
    if (files.empty()) GTEST_SKIP() << "no fonts of the font packages";
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // created.
    char folderName[] = "/tmp/cvrn-sfnt-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const fs::path folder = folderName;
    // Grows by four arguments for each font: source path, index in the collection, unchanged copy,
    // rebuilt copy. The script runs once, after all the copies exist.
    std::string command = "/usr/bin/python3 " + Quoted(CVRN_TEST_DATA_DIR + "/ttf/fonttools_sfnt.py");
    std::vector<std::map<unsigned, unsigned>> best;
    for (const std::string& path : files) {
        const TBytes file = ReadFile(path);
        for (const CFontCase& c : FontsOf(path, file)) {
            SCOPED_TRACE(path + " " + c.name);
            CTTF font;
            const std::vector<unsigned short> name = Testing::Utf16(c.name);
            // The name selects a font of a collection; null reads a file that holds just one.
            ASSERT_TRUE(Testing::ReadFont(font, file, c.name.empty() ? nullptr : name.data(), true));
            if (!c.name.empty()) {
                CText family, style, fontName;
                ZAZ::CStringArray<unsigned short*> others;
                font.m_name.GetFontNames(family, style, fontName, others);
                // Confirms that asking by name gave the font meant and not another one of the same
                // collection.
                EXPECT_EQ(Text(fontName), c.name);
            }
            bool written = false;
            // Written before any table is emptied below, so this copy shows what reading and
            // writing alone do to the font.
            const TBytes unchanged = Testing::WriteFont(font, &written);
            ASSERT_TRUE(written);
            // checkSumAdjustment is defined so that a complete font file adds up to this constant;
            // the sum therefore also shows that the field was computed after everything else was
            // in place.
            EXPECT_EQ(FileChecksum(unchanged), 0xB1B0AFBAu);
            // The written file is always a single font with its directory at 0, while the source
            // may lie further inside a collection.
            EXPECT_EQ(AcceptedTables(unchanged, 0), AcceptedTables(file, c.directory));

            // Emptied tables are written from their fields. glyf and loca are not in this list
            // because RebuildGlyphs still has to read their bytes and replaces them itself.
            for (CTable* table : std::initializer_list<CTable*>{
                     &font.m_cmap, &font.m_head, &font.m_hhea, &font.m_hmtx, &font.m_maxp, &font.m_name,
                     &font.m_os2, &font.m_post, &font.m_vhea, &font.m_vmtx})
                table->Alloc(0);
            RebuildGlyphs(font);
            const TBytes rebuilt = Testing::WriteFont(font, &written);
            ASSERT_TRUE(written);
            EXPECT_EQ(FileChecksum(rebuilt), 0xB1B0AFBAu);

            // The number of fonts done so far gives each pair of files its own name. It must be
            // taken before best grows below.
            const std::string stem = std::to_string(best.size());
            command += " " + Quoted(path) + " " + std::to_string(c.index) + " " +
                       Quoted(WriteTemporary(folder, stem + "u.ttf", unchanged)) + " " +
                       Quoted(WriteTemporary(folder, stem + "r.ttf", rebuilt));
            // Kept for the comparison after the script has run; position in `best` is the position
            // of the font's block in the output.
            best.push_back(BestMapping(font.m_cmap));
        }
    }
    const std::vector<std::string> lines = Lines(RunCommand(command + " 2>/dev/null"));
    // Only after the command has finished, as the script reads the copies from this folder.
    fs::remove_all(folder);
    std::vector<std::vector<std::string>> blocks;
    for (const std::string& line : lines) {
        if (line.rfind("== ", 0) == 0) blocks.emplace_back();
        if (!blocks.empty()) blocks.back().push_back(line);
    }
    // Fewer or more blocks than fonts could not be paired by position, so nothing from the script
    // is judged then. The checks made in the loop above still count.
    if (blocks.size() != best.size()) GTEST_SKIP() << "python3-fonttools is not installed";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(blocks[i][0]);
        std::map<unsigned, unsigned> theirs;
        for (const std::string& line : blocks[i]) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "ots") {
                std::string source, unchanged, rebuilt;
                fields >> source >> unchanged >> rebuilt;
                // The copies have to pass ots-sanitize only if the source itself does; a font it
                // rejects from the start says nothing about our writing. Both results joined must
                // read "11".
                if (source == "1") {
                    EXPECT_EQ(unchanged + rebuilt, "11") << line;
                }
            } else if (kind == "differs" || kind == "outline") {
                ADD_FAILURE() << line;
            } else if (kind == "best") {
                unsigned code = 0, glyph = 0;
                fields >> code >> glyph;
                // The reference may come from a 32-bit subtable, whereas ours holds 16-bit codes
                // only, so higher codes are left out. Glyph 0 is dropped as Mapping does.
                if (code <= 0xFFFF && glyph != 0) theirs.emplace(code, glyph);
            }
        }
        // The message gives the two sizes only, as a mapping can hold many thousands of codes.
        EXPECT_TRUE(theirs == best[i]) << theirs.size() << " codes against our " << best[i].size();
    }
}

}  // namespace
}  // namespace TTF
