// The Type 1 fonts of fonts-urw-base35, fonts-lmodern and cm-super-minimal
// read as fontTools' t1Lib reads them (tests/data/pfb/dump_glyphs.py): the
// same decrypted charstrings, widths and outlines, accented characters
// included; widths as their AFM files give them; PFB segment lengths as the
// files' headers give them; and PFA copies made by t1ascii read alike. The
// fonts of fonts-urw-base35 and lmodern written back in both forms: t1lint
// finds nothing it did not find in the source, FreeType loads every glyph
// with the source's outline and advance, and ghostscript draws t1testpage's
// pages of them as it draws the source's. Printer font metrics written for
// the URW fonts hold the widths of their AFM files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_shares.h"
#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"
#include "zidive/fontfile/pfm.h"

namespace PFB {
namespace {

namespace fs = std::filesystem;
using Testing::TBytes;

// The order matters: CWrittenFonts takes the first two folders by index, and the printer font
// metrics and copied charstring tests take the first as the URW folder.
const char* const kFontFolders[] = {
    "/usr/share/fonts/type1/urw-base35",
    "/usr/share/texmf/fonts/type1/public/lm",
    "/usr/share/texmf/fonts/type1/public/cm-super",
};
const char* const kAfmFolders[] = {"/usr/share/fonts/type1/urw-base35",
                                   "/usr/share/texmf/fonts/afm/public/lm"};

// A folder that is not installed is skipped, so the result may be empty and callers must cope with
// that. Directory order is unspecified; sorting gives separate test processes the same list, so
// that their shares fit together.
std::vector<fs::path> FontFiles() {
    std::vector<fs::path> files;
    for (const char* folder : kFontFolders) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".t1" || entry.path().extension() == ".pfb")
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TBytes FileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

// Three decimals, because the outlines are compared as text with the script's lines: one digit
// more or less would make equal points differ.
std::string Format(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", x, y);
    return text;
}

// The outline as fontTools' pen protocol gives it: a move ends the open
// path, drawing without a move starts at the current point.
class COutline : public CType1CharStringParser {
public:
    using CType1CharStringParser::CType1CharStringParser;

    // Clears what the last glyph left in the parser, so one object can draw many glyphs in turn.
    // m_bOpen needs no reset, since the EndPath after Parse leaves it false. A move by (10, 20), a
    // line by (5, 0) and a close give "M 10.000 20.000;L 15.000 20.000;Z".
    std::string Draw(const unsigned char* data, std::uint64_t size) {
        m_nStack = 0;
        m_dCurX = m_dCurY = 0;
        m_bFlex = false;
        m_nFlex = 0;
        m_text.clear();
        Parse(data, size);
        EndPath();
        return m_text;
    }

    // The old path must end before the new move is written, or its "E" would land inside the new
    // path. The deltas are added to m_dCurX and m_dCurY here, which relies on the parser calling
    // before it advances the current point.
    void OnMoveTo(double dx, double dy) override {
        EndPath();
        Emit("M " + Format(m_dCurX + dx, m_dCurY + dy));
        m_bOpen = true;
    }
    void OnLineTo(double dx, double dy) override {
        StartPath();
        Emit("L " + Format(m_dCurX + dx, m_dCurY + dy));
    }
    // Each pair of deltas counts from the point before it, not from the start. From (0, 0), the
    // deltas (10, 0), (10, 10), (0, 10) give the points (10, 0), (20, 10), (20, 20).
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override {
        StartPath();
        const double x1 = m_dCurX + dx1, y1 = m_dCurY + dy1;
        const double x2 = x1 + dx2, y2 = y1 + dy2;
        Emit("C " + Format(x1, y1) + " " + Format(x2, y2) + " " + Format(x2 + dx3, y2 + dy3));
    }
    // A close with no open path writes nothing. After a close the path is no longer open, so a
    // line that follows without a move gets an "M" of its own at the current point.
    void OnClosePath() override {
        if (m_bOpen) Emit("Z");
        m_bOpen = false;
    }
    // Draw ends the path once more after parsing, which does nothing if this has run and covers a
    // charstring that stops without endchar.
    void OnEndChar() override { EndPath(); }

private:
    void StartPath() {
        if (!m_bOpen) OnMoveTo(0, 0);
    }
    void EndPath() {
        if (m_bOpen) Emit("E");
        m_bOpen = false;
    }
    void Emit(const std::string& part) { m_text += (m_text.empty() ? "" : ";") + part; }

    std::string m_text;
    // True from an "M" until the "Z" or "E" that ends it, so a path gets one of the two and not
    // both.
    bool m_bOpen = false;
};

// Two lower-case digits a byte, without separators, as the script's lines are compared with this
// character for character. A length of zero gives an empty string.
std::string Hex(const unsigned char* bytes, std::int64_t length) {
    std::string text;
    char digits[3];
    for (std::int64_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// The glyph lines of dump_glyphs.py for our reading of the font.
std::map<std::string, std::string> OurGlyphs(CPFB& font) {
    // Keyed by glyph name, so the script may list the glyphs in another order. If a name occurred
    // twice, the later glyph would replace the earlier.
    std::map<std::string, std::string> lines;
    COutline outline(font);
    CType1CharWidthParser width(font);
    for (int i = 0; i < font.m_nGlyphs; ++i) {
        const unsigned char* bytes = font.m_apCharStrings[i];
        const auto length = static_cast<std::uint64_t>(font.m_anCharStringLengths[i]);
        // The advance comes from a parser of its own, since COutline records only path operators.
        width.Parse(bytes, length);
        char widthText[32];
        std::snprintf(widthText, sizeof widthText, "%.3f", width.m_dWidthX);
        lines[font.m_aszGlyphNames[i]] =
            Hex(bytes, font.m_anCharStringLengths[i]) + " " + widthText + " " + outline.Draw(bytes, length);
    }
    return lines;
}

struct TAfmCharacter {
    int code;  // -1: not encoded
    double wx;
    std::string name;
};

// The character metrics of an AFM file: code, WX and name of each.
std::vector<TAfmCharacter> AfmCharacters(const fs::path& font) {
    std::vector<TAfmCharacter> characters;
    for (const char* folder : kAfmFolders) {
        // A font has its AFM file in at most one of the folders as a rule; opening a file that is
        // not there gives a stream without lines, so the other folder simply adds nothing.
        std::ifstream afm(fs::path(folder) / font.filename().replace_extension(".afm"));
        for (std::string line; std::getline(afm, line);) {
            const auto wx = line.find("WX "), n = line.find("; N ");
            // From "C 65 ; WX 722 ; N A ; B ..." this takes 65, 722 and "A": stoi and stod stop at
            // the first character that is no part of the number, and the stream extraction stops
            // at the space behind the name. Header and kerning lines fail the test for "C " at the
            // start.
            if (line.rfind("C ", 0) != 0 || wx == std::string::npos || n == std::string::npos) continue;
            std::istringstream name(line.substr(n + 4));
            TAfmCharacter character{std::stoi(line.substr(2)), std::stod(line.substr(wx + 3)), ""};
            name >> character.name;
            characters.push_back(character);
        }
    }
    return characters;
}

// WX of every named character of an AFM file.
std::map<std::string, double> AfmWidths(const fs::path& font) {
    std::map<std::string, double> widths;
    // Characters without a code are kept here too, since the lookup is by name.
    for (const TAfmCharacter& character : AfmCharacters(font)) widths[character.name] = character.wx;
    return widths;
}

// The lengths of the three segments of a PFB file.
std::vector<long long> SegmentLengths(const TBytes& file) {
    std::vector<long long> lengths;
    // Each segment starts with six bytes: 0x80, a type and the length, low byte first. Type 3
    // marks the end of the file and has no length, so it must stop the loop before one is read.
    for (std::size_t at = 0;
         at + 6 <= file.size() && file[at] == 0x80 && file[at + 1] != 3 && lengths.size() < 3;) {
        // The bytes 10 02 00 00 (hex) give 16 + 2 * 256 = 528, and the next header is then 6 + 528
        // bytes further on. The top byte is widened before its shift, so that it cannot reach the
        // sign bit of an int.
        const long long length =
            file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | (long long)file[at + 5] << 24;
        lengths.push_back(length);
        at += 6 + static_cast<std::size_t>(length);
    }
    return lengths;
}

// The installed fonts in shares that the test shards run side by side.
class Type1FontFiles : public ::testing::TestWithParam<PDF::Testing::TShare> {};

TEST_P(Type1FontFiles, InstalledFontsReadAsFontToolsReadsThem) {
    const std::vector<fs::path> files = PDF::Testing::ShareOf(FontFiles(), GetParam());
    if (files.empty() || !PDF::Testing::HasPython("fontTools.t1Lib"))
        GTEST_SKIP() << "no fonts or no fontTools";
    // One run of the script handles the whole share, so Python and fontTools start once rather
    // than once a font.
    std::string command = std::string(PDF::Testing::kPython) + " '" +
                          (fs::path(CVRN_TEST_DATA_DIR) / "pfb" / "dump_glyphs.py").string() + "'";
    for (const fs::path& file : files) command += " '" + file.string() + "'";
    // The deleter closes the pipe on every way out, including the returns hidden in the ASSERT
    // macros below.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);

    int fonts = 0, glyphs = 0, seacs = 0, widths = 0;
    std::unique_ptr<CPFB> font;
    std::map<std::string, std::string> ours;
    std::map<std::string, double> afm;
    std::string path;
    // Glyphs are erased from ours as the script names them, so whatever is left when the next font
    // starts, or the output ends, is a glyph only our reader found.
    auto finishFont = [&] {
        if (font) {
            EXPECT_TRUE(ours.empty()) << path << ": " << ours.size() << " glyphs fontTools lacks";
        }
    };
    char buffer[1 << 16];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        line += buffer;
        // A glyph line can be longer than the buffer, as it holds the charstring in hex and the
        // outline. Pieces are joined until one ends in a newline.
        if (line.back() != '\n') continue;
        line.pop_back();
        // A "font" or "error" line opens a font, and the lines up to the next such line are its
        // glyphs. After an error the font is still read here, but the expectation below has
        // failed.
        if (line.rfind("font ", 0) == 0 || line.rfind("error ", 0) == 0) {
            finishFont();
            path = line.substr(line.find(' ') + 1);
            // This trace ends with the branch, which is why the glyph checks further down print
            // the path themselves.
            SCOPED_TRACE(path);
            EXPECT_EQ(line.rfind("font ", 0), 0u);
            const TBytes file = FileBytes(path);
            font = std::make_unique<CPFB>();
            ASSERT_TRUE(Testing::ReadFont(*font, file));
            // Only .pfb files are checked for segment headers; the lengths of a .t1 file are not
            // compared.
            if (fs::path(path).extension() == ".pfb") {
                const std::vector<long long> lengths = SegmentLengths(file);
                ASSERT_EQ(lengths.size(), 3u);
                EXPECT_EQ(font->m_nLength1, lengths[0]);
                EXPECT_EQ(font->m_nLength2, lengths[1]);
                EXPECT_EQ(font->m_nLength3, lengths[2]);
            }
            ours = OurGlyphs(*font);
            afm = AfmWidths(path);
            ++fonts;
        } else if (font) {
            const std::string name = line.substr(0, line.find(' '));
            const auto found = ours.find(name);
            ++glyphs;
            if (found == ours.end()) {
                ADD_FAILURE() << path << ": no glyph " << name;
            } else {
                EXPECT_EQ(name + " " + found->second, line) << path;
                // Looks for the bytes 12 6, the seac operator, as hex text. The digits can also
                // match across byte borders, as in 00 c0 6f, so the count is approximate and
                // serves only to show that accented characters occurred.
                seacs += line.find("0c06") != std::string::npos;
                const int index = Testing::GlyphIndex(*font, name);
                CType1CharWidthParser width(*font);
                width.Parse(font->m_apCharStrings[index],
                            static_cast<std::uint64_t>(font->m_anCharStringLengths[index]));
                if (const auto wx = afm.find(name); wx != afm.end()) {
                    // AFM files round widths to two or three decimals.
                    EXPECT_NEAR(width.m_dWidthX, wx->second, 0.005) << path << " " << name;
                    ++widths;
                }
                // Erasing also catches a glyph the script lists twice: the second line no longer
                // finds its name.
                ours.erase(found);
            }
        }
        line.clear();
    }
    finishFont();
    // A script that stopped halfway would otherwise pass with the fonts it had reached.
    EXPECT_EQ(fonts, static_cast<int>(files.size()));
    // These two limits guard against a run that compares next to nothing. They apply to each share
    // by itself, so changing the number of shares or the font folders can upset them.
    EXPECT_GT(seacs, 0);
    EXPECT_GT(widths, glyphs / 2);
    std::printf("%d fonts, %d glyphs (about %d with seac), %d widths checked against AFM files\n", fonts,
                glyphs, seacs, widths);
}

TEST_P(Type1FontFiles, PfaCopiesReadAsTheirPfbFiles) {
    if (!PDF::Testing::Succeeds("t1ascii --version")) GTEST_SKIP() << "no t1ascii";
    // The process id keeps shards that run at the same time from overwriting each other's copy;
    // within a process each font reuses the one file.
    const fs::path copy = fs::temp_directory_path() / ("cvrn-pfa-" + std::to_string(getpid()) + ".pfa");
    std::vector<fs::path> pfbFiles;
    for (const fs::path& file : FontFiles())
        if (file.extension() == ".pfb") pfbFiles.push_back(file);
    // The .pfb files are picked out before sharing, so the shares are even in the fonts this test
    // really uses.
    for (const fs::path& file : PDF::Testing::ShareOf(pfbFiles, GetParam())) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(PDF::Testing::Succeeds("t1ascii '" + file.string() + "' '" + copy.string() + "'"));
        CPFB pfb, pfa;
        ASSERT_TRUE(Testing::ReadFont(pfb, FileBytes(file)));
        const TBytes text = FileBytes(copy);
        ASSERT_TRUE(Testing::ReadFont(pfa, text));
        EXPECT_TRUE(pfa.m_bHex);
        // The clear text keeps its length in a PFA file, while the encrypted part grows as hex
        // digits. So only the first length is compared with the PFB file, and the sum of all three
        // with the size of the text.
        EXPECT_EQ(pfa.m_nLength1, pfb.m_nLength1);
        EXPECT_EQ(pfa.m_nLength1 + pfa.m_nLength2 + pfa.m_nLength3, static_cast<long long>(text.size()));
        ASSERT_EQ(pfa.m_nGlyphs, pfb.m_nGlyphs);
        for (int i = 0; i < pfb.m_nGlyphs; ++i) {
            ASSERT_STREQ(pfa.m_aszGlyphNames[i], pfb.m_aszGlyphNames[i]);
            // Comparing hex text checks length and content together and makes a failure readable.
            ASSERT_EQ(Hex(pfa.m_apCharStrings[i], pfa.m_anCharStringLengths[i]),
                      Hex(pfb.m_apCharStrings[i], pfb.m_anCharStringLengths[i]));
        }
    }
    fs::remove(copy);
}

INSTANTIATE_TEST_SUITE_P(Installed, Type1FontFiles, ::testing::ValuesIn(PDF::Testing::Shares(8)),
                         PDF::Testing::ShareName);

// The fonts of the first two folders written in both forms into a folder of
// their own each, under the source's file name.
class CWrittenFonts {
public:
    CWrittenFonts() : m_root(fs::temp_directory_path() / ("cvrn-t1write-" + std::to_string(getpid()))) {
        for (const char* form : {"pfb", "pdf"}) fs::create_directories(m_root / form);
        // The search from position 0 for a folder's name is a test for a prefix; it leaves out the
        // third folder.
        for (const fs::path& file : FontFiles())
            if (file.string().rfind(kFontFolders[0], 0) == 0 || file.string().rfind(kFontFolders[1], 0) == 0)
                Write(file);
    }
    ~CWrittenFonts() { fs::remove_all(m_root); }
    // A copy would remove the folder while the other object still refers to it.
    CWrittenFonts(const CWrittenFonts&) = delete;
    CWrittenFonts& operator=(const CWrittenFonts&) = delete;

    fs::path Written(const fs::path& source, const char* form) const {
        return m_root / form / source.filename();
    }

    // Holds only sources whose two forms were both written, so a test may count on finding a file
    // for each entry and form.
    std::vector<fs::path> m_sources;

private:
    void Write(const fs::path& source) {
        SCOPED_TRACE(source.string());
        CPFB font;
        // A failed ASSERT leaves only this function, so a font that cannot be read or written
        // fails the test but the constructor goes on with the next. These macros need a function
        // returning void and could not stand in the constructor itself.
        ASSERT_TRUE(Testing::ReadFont(font, FileBytes(source)));
        for (const char* form : {"pfb", "pdf"}) {
            const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
                new ZAZ::CFileStream(Written(source, form).c_str(), ZAZ::CFileStream::eWrite, nullptr));
            // Declared after the file stream and so released before it. Both go at the end of each
            // round, before a tool opens the written file.
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(file, false));
            // The conversion to std::string makes this compare characters; two char pointers would
            // compare addresses.
            ASSERT_TRUE(font.Write(output, form == std::string("pfb")));
        }
        m_sources.push_back(source);
    }

    fs::path m_root;
};

TEST(Type1FontsTest, WrittenFontsLintAndLoadAsTheirSources) {
    if (!PDF::Testing::Succeeds("t1lint --version") || !PDF::Testing::HasPython("freetype"))
        GTEST_SKIP() << "no t1lint or no python3-freetype";
    // Has to live until the end of the test, since its destructor deletes the files that t1lint
    // and FreeType read.
    const CWrittenFonts written;
    if (written.m_sources.empty()) GTEST_SKIP() << "no fonts";
    // One set of messages per source, matched by position. The files of each form are collected
    // below in the order of m_sources for that reason.
    const std::vector<std::set<std::string>> expected = Testing::LintMessages(written.m_sources);
    ASSERT_EQ(expected.size(), written.m_sources.size());
    std::string pairs;
    for (const char* form : {"pfb", "pdf"}) {
        std::vector<fs::path> files;
        for (const fs::path& source : written.m_sources) {
            files.push_back(written.Written(source, form));
            pairs += " '" + source.string() + "' '" + files.back().string() + "'";
        }
        // Empty StemSnap arrays are not written, so t1lint no longer
        // compares StdHW and StdVW with them: a written font may have fewer
        // messages than its source, but none of its own.
        Testing::ExpectNoLintMessagesOfTheirOwn(files, expected);
    }
    const Testing::TFreeTypeVerdicts verdicts = Testing::CompareInFreeType(pairs);
    // The pairs of both forms go to FreeType in one call, so three sources give six pairs, and all
    // six must be the same.
    EXPECT_EQ(verdicts.same, static_cast<int>(2 * written.m_sources.size()));
    std::printf(
        "%d fonts written in both forms; t1lint as for the sources; %d glyphs loaded alike by FreeType\n",
        static_cast<int>(written.m_sources.size()), verdicts.glyphs);
}

// ghostscript's PNG pages of t1testpage's proof of a font.
std::vector<TBytes> ProofPages(const fs::path& font, const fs::path& folder) {
    // Pages left from an earlier font would be counted as this one's if it had fewer.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path page = folder / "proof.ps";
    if (!PDF::Testing::Succeeds("t1testpage -o '" + page.string() + "' '" + font.string() + "'")) return {};
    // The page numbers are padded with zeros so that sorting by name gives page order: page010.png
    // comes after page009.png, where page10.png would come before page9.png.
    if (!PDF::Testing::Succeeds("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -sOutputFile='" +
                                (folder / "page%03d.png").string() + "' '" + page.string() + "'"))
        return {};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<TBytes> pages;
    for (const fs::path& file : files) pages.push_back(FileBytes(file));
    return pages;
}

// Drawing every font takes minutes; a few of different design serve, unless
// CVRN_TYPE1_ALL_PROOFS is set.
bool ProvesFont(const fs::path& font) {
    static const char* const kProved[] = {"NimbusRoman-Regular.t1",
                                          "NimbusSans-BoldItalic.t1",
                                          "C059-Italic.t1",
                                          "Z003-MediumItalic.t1",
                                          "StandardSymbolsPS.t1",
                                          "lmr10.pfb",
                                          "lmmi10.pfb",
                                          "lmsy10.pfb"};
    // The variable only has to be set; its value is not looked at.
    return std::getenv("CVRN_TYPE1_ALL_PROOFS") != nullptr ||
           std::find(std::begin(kProved), std::end(kProved), font.filename().string()) != std::end(kProved);
}

TEST(Type1FontsTest, WrittenFontsPrintAsTheirSources) {
    if (!PDF::Testing::Succeeds("t1testpage --version") || !PDF::Testing::Succeeds("gs --version"))
        GTEST_SKIP() << "no t1testpage or no ghostscript";
    const CWrittenFonts written;
    const fs::path folder = fs::temp_directory_path() / ("cvrn-t1proof-" + std::to_string(getpid()));
    int fonts = 0, pages = 0;
    for (const fs::path& source : written.m_sources) {
        if (!ProvesFont(source)) continue;
        SCOPED_TRACE(source.string());
        const std::vector<TBytes> expected = ProofPages(source, folder / "source");
        // ProofPages returns an empty list when a tool fails. Without this check, failures on both
        // sides would compare as equal.
        ASSERT_FALSE(expected.empty());
        for (const char* form : {"pfb", "pdf"})
            EXPECT_TRUE(ProofPages(written.Written(source, form), folder / form) == expected) << form;
        ++fonts;
        pages += static_cast<int>(expected.size());
    }
    fs::remove_all(folder);
    // If none of the listed fonts is installed the test fails instead of passing with nothing
    // drawn.
    EXPECT_GT(fonts, 0);
    std::printf("%d fonts written in both forms, %d pages each drawn alike\n", fonts, pages);
}

// Printer font metrics of the URW fonts, filled as a Type 1 font program
// fills them (names, and the widths of the glyphs the encoding names), hold
// the AFM widths at the offsets the file's header gives.
TEST(Type1FontsTest, PrinterFontMetricsHoldTheAfmWidths) {
    int fonts = 0, widths = 0;
    for (const fs::path& file : FontFiles()) {
        if (file.string().rfind(kFontFolders[0], 0) != 0) continue;
        SCOPED_TRACE(file.string());
        CPFB font;
        ASSERT_TRUE(Testing::ReadFont(font, FileBytes(file)));
        PFM::CPFM metrics;
        std::snprintf(metrics.szFace, sizeof metrics.szFace, "%s", font.m_szFamilyName);
        std::snprintf(metrics.szDriverInfo, sizeof metrics.szDriverInfo, "%s", font.m_szFontName);
        CType1CharWidthParser width(font);
        for (int code = metrics.dfFirstChar; code <= metrics.dfLastChar; ++code) {
            const int glyph = Testing::GlyphIndex(font, font.m_aszEncoding[code]);
            // A code whose name has no glyph keeps the width the metrics object started with.
            if (glyph < 0) continue;
            width.Parse(font.m_apCharStrings[glyph],
                        static_cast<std::uint64_t>(font.m_anCharStringLengths[glyph]));
            // The table holds whole numbers, so the AFM width is rounded in the same way when the
            // two are compared below.
            metrics.widths[code] = static_cast<int>(std::lround(width.m_dWidthX));
        }
        // The buffered stream lives in the inner block, so that it is released before the sink's
        // bytes are copied out.
        const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
        {
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(sink, true));
            ASSERT_TRUE(metrics.Write(output));
        }
        const TBytes pfm(sink->GetBuffer().data(), sink->GetBuffer().data() + sink->GetBuffer().size());
        // Reads a number stored low byte first: the bytes 2c 01 (hex) give 44 + 256 = 300. An
        // offset beyond the data throws and so fails the test.
        const auto at = [&](std::size_t offset, int size) {
            long value = 0;
            for (int i = 0; i < size; ++i) value |= static_cast<long>(pfm.at(offset + i)) << (8 * i);
            return value;
        };
        const auto text = [&](std::size_t offset) {
            return std::string(reinterpret_cast<const char*>(&pfm.at(offset)));
        };
        EXPECT_EQ(at(2, 4), static_cast<long>(pfm.size()));
        // The header stores where each string starts, not the string, so the offset is read first
        // and the text there up to its null.
        EXPECT_EQ(text(static_cast<std::size_t>(at(105, 4))), font.m_szFamilyName);
        EXPECT_EQ(text(static_cast<std::size_t>(at(139, 4))), font.m_szFontName);
        const long first = at(95, 1), last = at(96, 1), extent = at(123, 4);
        for (const TAfmCharacter& character : AfmCharacters(file)) {
            // Unencoded characters have code -1 and drop out here, as first is read from an
            // unsigned byte.
            if (character.code < first || character.code > last) continue;
            // The table has two bytes per code and starts at the first code: with first = 32, the
            // width of code 65 lies 66 bytes into it.
            EXPECT_EQ(at(static_cast<std::size_t>(extent + 2 * (character.code - first)), 2),
                      std::lround(character.wx))
                << character.name;
            ++widths;
        }
        ++fonts;
    }
    if (fonts == 0) GTEST_SKIP() << "no URW fonts";
    std::printf("%d PFM files, %d widths equal to WX of the AFM files\n", fonts, widths);
}

TEST(Type1FontsTest, CopiedCharStringsDrawTheSourcesOutlines) {
    const fs::path folder = kFontFolders[0];
    const char* const kFonts[] = {"NimbusRoman-Regular.t1", "NimbusSans-BoldItalic.t1", "C059-Italic.t1",
                                  "Z003-MediumItalic.t1"};
    for (const char* name : kFonts) {
        const fs::path path = folder / name;
        if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(path.string());
        CPFB font;
        ASSERT_TRUE(Testing::ReadFont(font, FileBytes(path)));
        CType1CharStringCopier copier(font);
        COutline outline(font);
        CType1CharWidthParser width(font);
        for (int i = 0; i < font.m_nGlyphs; ++i) {
            const unsigned char* source = font.m_apCharStrings[i];
            const auto sourceLength = static_cast<std::uint64_t>(font.m_anCharStringLengths[i]);
            unsigned char* copy = nullptr;
            std::uint64_t copyLength = 0;
            EXPECT_GE(copier.Parse(source, sourceLength, copy, copyLength), 0) << font.m_aszGlyphNames[i];
            // The copier hands over the buffer it allocated, which is released with free, not
            // delete.
            const std::unique_ptr<unsigned char, void (*)(void*)> owned(copy, std::free);
            // The source has to be drawn while the subroutines are still there, as its charstring
            // may call them.
            const std::string expected = outline.Draw(source, sourceLength);
            width.Parse(source, sourceLength);
            const double expectedWidth = width.m_dWidthX;
            // Hidden subroutines show that the copy calls none; an accented
            // character's components are the source's own glyphs.
            const bool seac = copyLength >= 2 && copy[copyLength - 2] == 12 && copy[copyLength - 1] == 6;
            const int subrs = font.m_nSubrs;
            if (!seac) font.m_nSubrs = 0;
            EXPECT_EQ(outline.Draw(copy, copyLength), expected) << font.m_aszGlyphNames[i];
            // Put back before the next glyph, whose source is parsed with the same font object.
            font.m_nSubrs = subrs;
            width.Parse(copy, copyLength);
            EXPECT_EQ(width.m_dWidthX, expectedWidth) << font.m_aszGlyphNames[i];
        }
    }
}

}  // namespace
}  // namespace PFB
