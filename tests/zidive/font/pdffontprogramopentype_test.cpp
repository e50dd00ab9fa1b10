#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "subset_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/fontfile/cff.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::TBytes;

constexpr const char* kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kLatinModern = "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf";
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::unique_ptr<CFontProgram> CreateFromBytes(const TBytes& bytes) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, nullptr, true));
}

std::unique_ptr<CFontProgramOpenType> ReadOpenType(const std::string& path) {
    std::unique_ptr<CFontProgram> program = CreateFromBytes(Testing::ReadFileBytes(path));
    auto* openType = dynamic_cast<CFontProgramOpenType*>(program.get());
    if (openType != nullptr) program.release();
    return std::unique_ptr<CFontProgramOpenType>(openType);
}

std::vector<std::string> InstalledFonts() {
    std::vector<std::string> fonts;
    for (const char* path : {kNimbusSans, kLatinModern, kNotoSansCJK}) {
        if (fs::exists(path)) fonts.emplace_back(path);
    }
    return fonts;
}

bool HasOracles() {
    return Testing::HasPython("fontTools.ttLib") && Testing::HasPython("freetype") &&
           std::system("ots-sanitize --version >/dev/null 2>&1") != 127;
}

// What opentype_oracle.py prints, by the first word of each line.
std::map<std::string, std::vector<std::string>> Oracle(const std::string& arguments) {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/fontprogram/opentype_oracle.py");
    std::istringstream lines(
        Testing::RunPython(std::string(std::istreambuf_iterator<char>(file), {}), arguments));
    std::map<std::string, std::vector<std::string>> result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<std::string>& values = result[key];
        for (std::string word; words >> word;) values.push_back(word);
    }
    return result;
}

std::string Narrow(const unsigned short* text) {
    std::string narrow;
    for (; *text != 0; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
}

double Thousandths(const std::string& value, double unitsPerEm) {
    return std::trunc(std::stod(value) * 1000 / unitsPerEm);
}

// A file of the test's own, removed with it.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const std::string& name)
        : m_path(fs::temp_directory_path() / ("cvrn-" + std::to_string(getpid()) + "-" + name)) {}
    ~CTemporaryFile() { fs::remove(m_path); }
    std::string Write(const TBytes& bytes) const {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return m_path.string();
    }

private:
    fs::path m_path;
};

// The installed fonts read through the factory answer as fontTools reads
// their tables.
TEST(OpenTypeProgramTest, InstalledFontsReadAsFontToolsReadsThem) {
    const std::vector<std::string> fonts = InstalledFonts();
    if (fonts.empty() || !HasOracles()) GTEST_SKIP() << "needs fonts-urw-base35, python3-fonttools";
    for (const std::string& path : fonts) {
        SCOPED_TRACE(path);
        const auto program = ReadOpenType(path);
        ASSERT_NE(program, nullptr);
        auto oracle = Oracle("metrics '" + path + "'");
        const double unitsPerEm = std::stod(oracle["U"].at(0));
        EXPECT_EQ(program->OnGetType(), 3);
        ASSERT_EQ(program->OnGetGlyphCount(), static_cast<int>(oracle["A"].size()));
        const unsigned short* name = program->OnGetBaseFont();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(Narrow(name), oracle["P"].at(0));
        EXPECT_EQ(program->OnGetAscent(), Thousandths(oracle["H"].at(0), unitsPerEm));
        EXPECT_EQ(program->OnGetDescent(), Thousandths(oracle["H"].at(1), unitsPerEm));
        EXPECT_EQ(program->OnGetLeading(), Thousandths(oracle["H"].at(2), unitsPerEm));
        EXPECT_EQ(program->OnGetCapHeight(), Thousandths(oracle["C"].at(0), unitsPerEm));
        EXPECT_NEAR(program->OnGetItalicAngle(), std::stod(oracle["I"].at(0)), 0.05);
        ZAZ::CRect box;
        ASSERT_TRUE(program->OnGetFontBBox(box));
        EXPECT_EQ(box.left, std::round(std::stod(oracle["B"].at(0)) * 1000 / unitsPerEm));
        EXPECT_EQ(box.top, std::round(std::stod(oracle["B"].at(3)) * 1000 / unitsPerEm));
        const double* widths = program->OnGetWidths();
        ASSERT_NE(widths, nullptr);
        int differing = 0;
        for (std::size_t gid = 0; gid < oracle["A"].size(); ++gid)
            differing += widths[gid] != std::stod(oracle["A"][gid]) * 1000 / unitsPerEm;
        EXPECT_EQ(differing, 0);
        const char* const* charset = program->OnGetCharset();
        ASSERT_EQ(charset != nullptr, !oracle["N"].empty());
        EXPECT_EQ(program->OnIsCID(), oracle["N"].empty());
        if (charset != nullptr) {
            EXPECT_EQ(std::vector<std::string>(charset, charset + program->OnGetGlyphCount()), oracle["N"]);
        }
        // The CFF part's outlines serve the program.
        const int middle = program->OnGetGlyphCount() / 2;
        EXPECT_NE(program->OnGetGlyphOutline(middle, false), nullptr);
        EXPECT_EQ(program->OnGetGlyphOutline(middle, false), program->m_cff.OnGetGlyphOutline(middle, false));
    }
}

// A subset of the font at path keeping glyphs, or null (a failure added).
// Vertical origins are removed first: a font that has them is not subset.
std::unique_ptr<CFontProgramOpenType> Subset(const std::string& path, const std::vector<int>& glyphs) {
    auto program = ReadOpenType(path);
    if (program == nullptr) {
        ADD_FAILURE() << path;
        return nullptr;
    }
    program->m_trueType.m_ttf.RemoveTable(TTF::MakeTag('V', 'O', 'R', 'G'));
    unsigned char* set = program->GetGIDSet();
    for (const int gid : glyphs) set[gid] = 1;
    EXPECT_TRUE(program->OnPrepareSubsetting());
    // Embedded for a CID font, or a name-keyed font for a simple font, as
    // the document embeds them.
    const int mode = program->OnIsCID() ? 1 : 2;
    EXPECT_TRUE(program->OnDoSubsetting(mode));
    EXPECT_TRUE(program->OnUpdateForPdf(mode));
    return program;
}

// Glyph numbers spread over count glyphs, and the middle one.
std::vector<int> SpreadGlyphs(int count, int first, int step) {
    std::vector<int> glyphs = {count / 2};
    for (int gid = first; gid < count; gid += step) glyphs.push_back(gid);
    return glyphs;
}

// Subsets, and the merge of two subsets, pass ots-sanitize and draw each of
// their glyphs in FreeType as the source font draws it; the merge holds the
// glyphs of both.
TEST(OpenTypeProgramTest, SubsetsAndTheirMergeSanitizeAndDrawAsTheSource) {
    const std::vector<std::string> fonts = InstalledFonts();
    if (fonts.empty() || !HasOracles()) GTEST_SKIP() << "needs fonts-urw-base35, python3-fonttools, ots";
    for (const std::string& path : fonts) {
        SCOPED_TRACE(path);
        const int count = ReadOpenType(path)->OnGetGlyphCount();
        // Both keep the middle glyph: merged programs must share a glyph.
        const auto first = Subset(path, SpreadGlyphs(count, 3, count / 20));
        const auto second = Subset(path, SpreadGlyphs(count, 5, count / 15));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        CTemporaryFile firstFile("first.otf"), secondFile("second.otf");
        const auto oracle = [&path](const CTemporaryFile& file, CFontProgram& program) {
            return Oracle("subset '" + path + "' '" + file.Write(Testing::WriteProgram(program)) + "'");
        };
        auto firstGlyphs = oracle(firstFile, *first);
        auto secondGlyphs = oracle(secondFile, *second);
        EXPECT_EQ(firstGlyphs["S"],
                  (std::vector<std::string>{"0", std::to_string(first->OnGetGlyphCount()), "0"}))
            << Join(firstGlyphs["O"]);
        std::set<std::string> expected(firstGlyphs["G"].begin(), firstGlyphs["G"].end());
        expected.insert(secondGlyphs["G"].begin(), secondGlyphs["G"].end());

        ASSERT_EQ(first->OnMerge(second.get(), 0), 1);
        auto merged = oracle(firstFile, *first);
        EXPECT_EQ(merged["S"], (std::vector<std::string>{"0", std::to_string(expected.size()), "0"}))
            << Join(merged["O"]);
        EXPECT_EQ(std::set<std::string>(merged["G"].begin(), merged["G"].end()), expected);
        EXPECT_EQ(first->OnMerge(second.get(), 0), 2);
    }
}

// Subsets whose sfnt tables cannot follow the merged CFF font are refused
// before either part changes.
TEST(OpenTypeProgramTest, MergesTheSfntRefusesLeaveBothPartsAlone) {
    if (!fs::exists(kNimbusSans)) GTEST_SKIP() << "needs fonts-urw-base35";
    const struct {
        const char* what;
        void (*spoil)(TTF::CTTF&);
    } cases[] = {
        {"another number of character maps", [](TTF::CTTF& sfnt) { sfnt.m_cmap.m_records.pop_back(); }},
        {"an sfnt counting fewer glyphs", [](TTF::CTTF& sfnt) { --sfnt.m_maxp.numGlyphs; }},
    };
    for (const auto& c : cases) {
        const auto first = Subset(kNimbusSans, {0, 36, 37});
        const auto second = Subset(kNimbusSans, {0, 36, 38, 39});
        ASSERT_TRUE(first != nullptr && second != nullptr);
        c.spoil(second->m_trueType.m_ttf);
        EXPECT_EQ(first->OnMerge(second.get(), 0), 0) << c.what;
        EXPECT_EQ(first->m_cff.OnGetGlyphCount(), 3) << c.what;
        EXPECT_EQ(first->m_trueType.OnGetGlyphCount(), 3) << c.what;
    }
}

// Values of the sfnt tables come first, the CFF data fill in where they give
// none; setters change both parts.
TEST(OpenTypeProgramTest, SfntValuesComeFirstAndSettersChangeBothParts) {
    if (!fs::exists(kNimbusSans)) GTEST_SKIP() << "needs fonts-urw-base35";
    const auto program = ReadOpenType(kNimbusSans);
    ASSERT_NE(program, nullptr);
    TTF::CTTF& sfnt = program->m_trueType.m_ttf;
    CFF::CDictionary& top = *program->m_cff.Dictionary();
    const auto weight = [&] { return std::string(program->m_cff.m_cff.GetString(top.m_nWeight)); };
    const std::string regular = weight();

    sfnt.m_hhea.ascender = 0;
    EXPECT_EQ(program->OnGetAscent(), program->m_cff.OnGetAscent());
    EXPECT_GT(program->OnGetAscent(), 0);

    program->OnSetFontWeight(400);
    EXPECT_EQ(sfnt.m_head.macStyle & 1, 0);
    program->OnSetFontWeight(900);
    EXPECT_EQ(sfnt.m_head.macStyle & 1, 1);
    EXPECT_EQ(weight(), regular);
    program->OnSetFontWeight(700);
    EXPECT_EQ(weight(), "Bold");

    ASSERT_EQ(sfnt.m_head.unitsPerEm, 1000);
    program->OnSetFontBBox(CRect(0, -40000, 100, 100));
    EXPECT_EQ(sfnt.m_head.yMin, -0x7FFF);
    EXPECT_EQ(top.m_aFontBBox[1], -40000);
}

// The URW Symbol and Dingbats fonts map their own one-byte codes in a
// subtable that calls them Unicode (0x61 to alpha): their glyphs read as
// their names say, and give no Unicode ranges from the subtable. A text font,
// whose subtable reaches above U+00FF, keeps the subtable's values.
TEST(OpenTypeProgramTest, SymbolFontsThatMapTheirCodesReadByGlyphNames) {
    const std::string folder = "/usr/share/fonts/opentype/urw-base35/";
    if (!fs::exists(folder + "StandardSymbolsPS.otf")) GTEST_SKIP() << "needs fonts-urw-base35";
    struct Case {
        const char* file;
        const char* glyph;
        unsigned short unicode;
        bool ranges;
    };
    for (const Case& c :
         {Case{"StandardSymbolsPS.otf", "alpha", 0x03B1, false},
          Case{"StandardSymbolsPS.otf", "universal", 0x2200, false},
          Case{"D050000L.otf", "a118", 0x2708, false}, Case{"NimbusSans-Regular.otf", "a", 0x61, true},
          Case{"NimbusSans-Regular.otf", "mu", 0x00B5, true}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.glyph);
        const auto program = ReadOpenType(folder + c.file);
        ASSERT_NE(program, nullptr);
        const char* const* names = program->OnGetCharset();
        const unsigned short* unicodes = program->OnGetGIDToUnicodeMap();
        ASSERT_TRUE(names != nullptr && unicodes != nullptr);
        int gid = 0;
        while (gid < program->OnGetGlyphCount() && std::string(names[gid]) != c.glyph) ++gid;
        ASSERT_LT(gid, program->OnGetGlyphCount());
        EXPECT_EQ(unicodes[gid], c.unicode);
        CCodeRanges unicodeToGlyph, glyphToUnicode;
        EXPECT_EQ(program->OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode), c.ranges);
    }
}

// A subset converted into a plain CFF program keeps its glyph set; an sfnt
// without CFF outlines reads as a CID-keyed program of the TrueType kind.
TEST(OpenTypeProgramTest, ConversionsKeepTheGlyphSet) {
    if (!fs::exists(kNimbusSans)) GTEST_SKIP() << "needs fonts-urw-base35";
    const auto subset = Subset(kNimbusSans, {0, 36, 37});
    ASSERT_NE(subset, nullptr);
    const std::unique_ptr<CFontProgram> cff(subset->ConvertToCFForTTF());
    ASSERT_NE(dynamic_cast<CFontProgramType1C*>(cff.get()), nullptr);
    ASSERT_EQ(cff->OnGetGlyphCount(), subset->OnGetGlyphCount());
    EXPECT_EQ(
        std::vector<unsigned char>(cff->GetGIDSet(), cff->GetGIDSet() + cff->OnGetGlyphCount()),
        std::vector<unsigned char>(subset->GetGIDSet(), subset->GetGIDSet() + subset->OnGetGlyphCount()));

    const auto outlineless = ReadOpenType(kNimbusSans);
    ASSERT_NE(outlineless, nullptr);
    outlineless->m_trueType.m_ttf.RemoveTable(TTF::MakeTag('C', 'F', 'F', ' '));
    const auto read =
        ReadOpenType(CTemporaryFile("outlineless.otf").Write(Testing::WriteProgram(outlineless->m_trueType)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->OnGetType(), 2);
    EXPECT_TRUE(read->OnIsCID());
}

// The bytes of the table tag of an sfnt, and those that pad it to 4 bytes;
// both empty when it has none.
std::pair<TBytes, TBytes> TableOf(const TBytes& sfnt, std::uint32_t tag) {
    const auto number = [&sfnt](std::size_t at) {
        return static_cast<std::uint32_t>(sfnt.at(at)) << 24 |
               static_cast<std::uint32_t>(sfnt.at(at + 1)) << 16 |
               static_cast<std::uint32_t>(sfnt.at(at + 2)) << 8 | sfnt.at(at + 3);
    };
    for (std::size_t record = 12; record < 12 + 16 * std::size_t{number(4) >> 16}; record += 16) {
        if (number(record) != tag) continue;
        const std::size_t offset = number(record + 8), length = number(record + 12);
        const std::size_t padded = (length + 3) & ~std::size_t{3};
        if (offset + padded > sfnt.size()) break;
        const auto at = [&sfnt](std::size_t position) {
            return sfnt.begin() + static_cast<std::ptrdiff_t>(position);
        };
        return {TBytes(at(offset), at(offset + length)), TBytes(at(offset + length), at(offset + padded))};
    }
    return {};
}

// The sfnt part writes the CFF table as read, and the program the CFF part
// as it stands, padded with zeros however long the table was before; a font
// read again writes its own table.
TEST(OpenTypeProgramTest, TheCFFTableIsWrittenAsReadOrAsTheCFFPartStands) {
    if (!fs::exists(kNimbusSans) || !fs::exists(kLatinModern))
        GTEST_SKIP() << "needs fonts-urw-base35, fonts-lmodern";
    constexpr std::uint32_t kCFF = TTF::MakeTag('C', 'F', 'F', ' ');
    const TBytes source = Testing::ReadFileBytes(kNimbusSans);
    const auto program = ReadOpenType(kNimbusSans);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(TableOf(Testing::WriteProgram(program->m_trueType), kCFF), TableOf(source, kCFF));

    const auto whole = TableOf(Testing::WriteProgram(*program), kCFF);
    ASSERT_FALSE(whole.first.empty());
    unsigned char* set = program->GetGIDSet();
    set[36] = set[37] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    ASSERT_TRUE(program->OnDoSubsetting(2));
    for (const auto& [table, padding] : {whole, TableOf(Testing::WriteProgram(*program), kCFF)})
        EXPECT_EQ(padding, TBytes(padding.size(), 0)) << table.size();

    const TBytes other = Testing::ReadFileBytes(kLatinModern);
    ASSERT_TRUE(program->Read(ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(new ZAZ::CMemoryStream(
                                  other.data(), static_cast<unsigned long>(other.size()))),
                              nullptr, true));
    EXPECT_EQ(TableOf(Testing::WriteProgram(program->m_trueType), kCFF), TableOf(other, kCFF));
}

// Compares the vertical origins of a subset with its source's, glyph by
// glyph (CID-keyed glyphs are named after their CIDs), and prints the
// subset's glyph and record counts and the glyphs whose origin differs.
constexpr const char* kVerticalOrigins = R"(
import sys
from fontTools.ttLib import TTFont
source, subset = TTFont(sys.argv[1], fontNumber=0), TTFont(sys.argv[2])
def origin(font, name):
    table = font['VORG']
    return table.VOriginRecords.get(name, table.defaultVertOriginY)
names = subset.getGlyphOrder()
print(len(names), len(subset['VORG'].VOriginRecords),
      sum(origin(subset, name) != origin(source, name) for name in names))
)";

// A font with vertical origins keeps those of its kept glyphs when it is
// subset, renumbered with them; it is not merged.
TEST(OpenTypeProgramTest, VerticalOriginsFollowTheKeptGlyphs) {
    if (!fs::exists(kNotoSansCJK)) GTEST_SKIP() << "needs fonts-noto-cjk";
    const auto program = ReadOpenType(kNotoSansCJK);
    const auto other = ReadOpenType(kNotoSansCJK);
    ASSERT_TRUE(program != nullptr && other != nullptr);
    // Glyphs spread over the font, and the run from 730 on, several of whose
    // origins differ from the default.
    for (int gid = 1; gid < program->OnGetGlyphCount(); gid += program->OnGetGlyphCount() / 60)
        program->GetGIDSet()[gid] = 1;
    for (int gid = 730; gid < 800; ++gid) program->GetGIDSet()[gid] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    ASSERT_TRUE(program->OnDoSubsetting(1));
    if (HasOracles()) {
        const CTemporaryFile subset("vorg-subset.otf");
        const std::string path = subset.Write(Testing::WriteProgram(*program));
        EXPECT_EQ(std::system(("ots-sanitize '" + path + "' >/dev/null 2>&1").c_str()), 0);
        const std::string report =
            Testing::RunPython(kVerticalOrigins, "'" + std::string(kNotoSansCJK) + "' '" + path + "' 2>&1");
        std::istringstream counts(report);
        int glyphs = 0, records = 0, differing = -1;
        counts >> glyphs >> records >> differing;
        EXPECT_EQ(glyphs, program->OnGetGlyphCount()) << report;
        EXPECT_GT(records, 0);
        EXPECT_EQ(differing, 0);
    }
    other->m_trueType.m_ttf.RemoveTable(TTF::MakeTag('V', 'O', 'R', 'G'));
    EXPECT_EQ(program->OnMerge(other.get(), 0), 0);
    EXPECT_EQ(other->OnMerge(program.get(), 0), 0);
}

}  // namespace
}  // namespace PDF
