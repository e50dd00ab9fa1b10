#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "hang_bound.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"

namespace CFF {
namespace {

using Testing::Charstring;
using Testing::SetCharstrings;
using TTF::Testing::CLogCapture;

// Writes every handler call as one line, points absolute.
class CRecorder : public CType2Parser {
public:
    using CType2Parser::CType2Parser;

    void OnWidth(double w) override {
        CType2Parser::OnWidth(w);
        Add("width", {m_dWidth});
    }
    void OnHStem(double y, double dy) override { Add("hstem", {y, dy}); }
    void OnVStem(double x, double dx) override { Add("vstem", {x, dx}); }
    void OnHintMask(const unsigned char* mask, int bytes) override { AddMask("hintmask", mask, bytes); }
    void OnCntrMask(const unsigned char* mask, int bytes) override { AddMask("cntrmask", mask, bytes); }
    void OnMoveTo(double dx, double dy) override { Add("move", {m_dX + dx, m_dY + dy}); }
    void OnLineTo(double dx, double dy) override { Add("line", {m_dX + dx, m_dY + dy}); }
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override {
        const double x1 = m_dX + dx1, y1 = m_dY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
        Add("curve", {x1, y1, x2, y2, x2 + dx3, y2 + dy3});
    }
    void OnClosePath() override { Add("close", {}); }
    void OnCallSubr(int index) override { Add("subr", {double(index)}); }
    void OnCallGSubr(int index) override { Add("gsubr", {double(index)}); }
    void OnEndChar() override { Add("endchar", {}); }
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override {
        Add("seac", {asb, adx, ady, double(bchar), double(achar)});
    }

    std::string m_trace;

private:
    void Add(const char* name, std::initializer_list<double> values) {
        if (!m_trace.empty()) m_trace += "; ";
        m_trace += name;
        for (double value : values) {
            char text[32];
            std::snprintf(text, sizeof text, " %g", value);
            m_trace += text;
        }
    }
    void AddMask(const char* name, const unsigned char* mask, int bytes) {
        Add(name, {double(bytes)});
        for (int i = 0; i < bytes; ++i) m_trace += " " + std::to_string(mask[i]);
    }
};

struct TFont {
    CCFF cff;
    CDictionary* top = new CDictionary(&cff);

    TFont() { cff.m_apFonts[0] = top; }
};

std::string Trace(const std::string& glyph, const std::vector<std::string>& subrs = {},
                  const std::vector<std::string>& gsubrs = {}) {
    TFont font;
    font.top->m_dDefaultWidthX = 500;
    font.top->m_dNominalWidthX = 100;
    SetCharstrings(font.top->m_charStrings, {glyph});
    SetCharstrings(font.top->m_subrs, subrs);
    SetCharstrings(font.cff.m_globalSubrIndex, gsubrs);
    CRecorder parser(font.top);
    parser.Parse(0);
    return parser.m_trace + " => " + std::to_string(parser.m_nError) + " w " +
           std::to_string(int(parser.m_dWidth));
}

TEST(CFFType2ParserTest, OperatorsReportAbsoluteOutlines) {
    struct TCase {
        std::string glyph;
        std::string trace;
    };
    const TCase cases[] = {
        // No width operand: defaultWidthX; one: nominalWidthX + w.
        {"10 20 rmoveto 30 hlineto endchar", "move 10 20; line 40 20; close; endchar => 0 w 500"},
        {"7 10 20 rmoveto endchar", "width 107; move 10 20; endchar => 0 w 107"},
        {"7 10 hmoveto endchar", "width 107; move 10 0; endchar => 0 w 107"},
        {"10 hmoveto 5 vmoveto endchar", "move 10 0; move 10 5; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 rlineto 5 6 7 hlineto 8 vlineto endchar",
         "move 0 0; line 1 2; line 4 6; line 9 6; line 9 12; line 16 12; line 16 20; close; endchar => 0 w "
         "500"},
        // Stems: each operator's first edge absolute, the width on an odd count.
        {"9 10 20 5 5 hstem 30 10 vstem endchar",
         "width 109; hstem 10 20; hstem 35 5; vstem 30 10; endchar => 0 w 109"},
        // Masks take one byte per eight stems; hintmask's operands are vstems.
        {"1 1 2 1 3 1 4 1 hstemhm 5 1 6 1 7 1 8 1 hintmask #ff endchar",
         "hstem 1 1; hstem 4 1; hstem 8 1; hstem 13 1; vstem 5 1; vstem 12 1; vstem 20 1; vstem 29 1; "
         "hintmask 1 255; endchar => 0 w 500"},
        {"1 1 2 1 3 1 4 1 hstemhm 5 1 6 1 7 1 8 1 9 1 cntrmask #8040 endchar",
         "hstem 1 1; hstem 4 1; hstem 8 1; hstem 13 1; vstem 5 1; vstem 12 1; vstem 20 1; vstem 29 1; "
         "vstem 39 1; cntrmask 2 128 64; endchar => 0 w 500"},
        {"hintmask endchar", "hintmask 0; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 rrcurveto endchar",
         "move 0 0; curve 1 2 4 6 9 12; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rcurveline endchar",
         "move 0 0; curve 1 2 4 6 9 12; line 16 20; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rlinecurve endchar",
         "move 0 0; line 1 2; curve 4 6 9 12 16 20; close; endchar => 0 w 500"},
        {"0 0 rmoveto 9 1 2 3 4 vvcurveto endchar",
         "move 0 0; curve 9 1 11 4 11 8; close; endchar => 0 w 500"},
        {"0 0 rmoveto 9 1 2 3 4 hhcurveto endchar",
         "move 0 0; curve 1 9 3 12 7 12; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 9 hvcurveto endchar",
         "move 0 0; curve 1 0 3 3 3 7; curve 3 12 9 19 17 28; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 vhcurveto endchar", "move 0 0; curve 0 1 2 4 6 9; close; endchar => 0 w 500"},
        // Flexes come as two curves, the point advanced over both.
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex 1 1 rlineto endchar",
         "move 0 0; curve 1 2 4 6 9 12; curve 16 20 25 30 36 42; line 37 43; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 7 hflex endchar",
         "move 0 0; curve 1 0 3 3 7 3; curve 12 3 18 0 25 0; close; endchar => 0 w 500"},
        // flex1 with |dx sum| = |dy sum| ends vertically.
        {"0 0 rmoveto 1 1 1 1 1 1 1 1 1 1 5 flex1 endchar",
         "move 0 0; curve 1 1 2 2 3 3; curve 4 4 5 5 0 10; close; endchar => 0 w 500"},
        // endchar with four operands is an accented character, with five the
        // first is the width.
        {"10 20 65 97 endchar", "seac 0 10 20 65 97 => 0 w 500"},
        {"3 10 20 65 97 endchar", "width 103; seac 0 10 20 65 97 => 0 w 103"},
        // Nothing after endchar is part of the glyph.
        {"endchar 1 1 rlineto", "endchar => 0 w 500"},
        // Unsupported operators clear the stack and interpretation goes on.
        {"1 2 3 div 5 hmoveto endchar", "move 5 0; endchar => 0 w 500"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Trace(c.glyph), c.trace) << c.glyph;
}

TEST(CFFType2ParserTest, SubroutinesShareStackAndState) {
    // Local subroutine 0 is number -107, global 1 is -106; a subroutine's
    // endchar ends the glyph.
    EXPECT_EQ(Trace("5 10 -107 callsubr -106 callgsubr 1 1 rlineto", {"rmoveto return 1 1 rlineto"},
                    {"", "2 0 rlineto endchar"}),
              "subr 0; move 5 10; gsubr 1; line 7 10; close; endchar => 0 w 500");
}

// An operator short of its operands reports its complete groups, drops the
// rest and the glyph goes on, as FreeType draws such glyphs.
TEST(CFFType2ParserTest, OperatorsShortOfOperandsAreDropped) {
    struct TCase {
        std::string glyph;
        std::string trace;
    };
    const TCase cases[] = {
        {"0 0 rmoveto 5 0 rlineto rlineto endchar", "move 0 0; line 5 0; close; endchar => 0 w 500"},
        {"0 0 rmoveto 5 0 rlineto 1 rlineto endchar", "move 0 0; line 5 0; close; endchar => 0 w 500"},
        {"0 0 rmoveto hlineto 5 vlineto endchar", "move 0 0; line 0 5; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 rrcurveto 5 0 rlineto endchar",
         "move 0 0; line 5 0; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 rcurveline endchar", "move 0 0; line 1 2; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 4 5 6 rlinecurve endchar",
         "move 0 0; curve 1 2 4 6 9 12; close; endchar => 0 w 500"},
        {"0 0 rmoveto 1 2 3 rlinecurve 1 vvcurveto 1 2 hhcurveto 1 2 3 hvcurveto vhcurveto endchar",
         "move 0 0; endchar => 0 w 500"},
        // A short moveto is dropped as well; an odd stem count still gives
        // the width.
        {"5 rmoveto 1 1 rlineto endchar", "line 1 1; close; endchar => 0 w 500"},
        {"9 hstem vstem 10 20 rmoveto endchar", "width 109; move 10 20; endchar => 0 w 109"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Trace(c.glyph), c.trace) << c.glyph;
}

TEST(CFFType2ParserTest, HostileGlyphsEndBeforeHandlersRun) {
    struct TCase {
        std::string glyph;
        std::vector<std::string> subrs;
        std::string trace;
    };
    const TCase cases[] = {
        {"callsubr", {}, " => 2 w 500"},
        // Index -1 and index = count lie outside the INDEX.
        {"-108 callsubr", {"return"}, " => 5 w 500"},
        {"-106 callsubr", {"return"}, " => 5 w 500"},
        // A subroutine calling itself stops at the nesting limit.
        {"-107 callsubr",
         {"-107 callsubr"},
         "subr 0; subr 0; subr 0; subr 0; subr 0; subr 0; subr 0; subr 0; subr 0; subr 0 => 7 w 500"},
        {"1 1 hstem hintmask", {}, "hstem 1 1 => 1 w 500"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Trace(c.glyph, c.subrs), c.trace) << c.glyph;

    // 300 stems and a hintmask: the 97th stem ends the glyph before its
    // operator reports any stem, and no mask is read.
    std::string stems;
    for (int i = 0; i < 25; ++i) stems += "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 hstemhm ";
    const std::string trace = Trace(stems + "hintmask #ffffffffffffffffffffffffffffffffffffffff endchar");
    EXPECT_NE(trace.find("=> 6"), std::string::npos);
    EXPECT_EQ(trace.find("hintmask"), std::string::npos);
    std::size_t reported = 0;
    for (std::size_t at = trace.find("hstem"); at != std::string::npos; at = trace.find("hstem", at + 1))
        ++reported;
    EXPECT_EQ(reported, 96U);

    // Subroutines each calling the next forty times stop at the operator
    // budget, fast.
    std::vector<std::string> chain;
    for (int level = 1; level < 10; ++level) {
        std::string calls;
        for (int i = 0; i < 40; ++i) calls += std::to_string(level - 107) + " callsubr ";
        chain.push_back(calls);
    }
    chain.push_back("return");
    const auto start = std::chrono::steady_clock::now();
    TFont font;
    SetCharstrings(font.top->m_charStrings, {"-107 callsubr"});
    SetCharstrings(font.top->m_subrs, chain);
    CType2Parser parser(font.top);
    EXPECT_EQ(parser.Parse(0), 0);
    EXPECT_EQ(parser.m_nError, CType2Parser::eTooLong);
    // A bound far above the time taken, which sanitizers and a busy machine
    // stretch: it fails a runaway, not a slow run.
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

TEST(CFFType2ParserTest, BiasFollowsSubroutineCount) {
    const std::map<int, int> bias = {{0, 107}, {1239, 107}, {1240, 1131}, {33899, 1131}, {33900, 32768}};
    for (const auto& [count, expected] : bias) EXPECT_EQ(CType2Parser::Bias(count), expected) << count;

    CLogCapture log;
    EXPECT_EQ(Trace("-1240 callsubr", {"return"}), " => 5 w 500");
    EXPECT_EQ(log.Count("Invalid subr no.    -1133"), 1);
}

TEST(CFFType2ParserTest, WidthParserStopsAtFirstHint) {
    struct TCase {
        std::string glyph;
        double width;
    };
    const TCase cases[] = {
        {"20 1 1 hstem 1 rlineto", 120},
        {"-107 callsubr 1 rlineto", 130},
        {"1 1 hstem", 500},
        {"10 20 hmoveto", 110},
        {"endchar", 500},
    };
    for (const TCase& c : cases) {
        TFont font;
        font.top->m_dDefaultWidthX = 500;
        font.top->m_dNominalWidthX = 100;
        SetCharstrings(font.top->m_charStrings, {c.glyph});
        SetCharstrings(font.top->m_subrs, {"30 1 1 vstem"});
        CType2WidthParser parser(font.top);
        EXPECT_EQ(parser.Parse(0), 0);
        EXPECT_EQ(parser.m_nError, 0) << c.glyph;
        EXPECT_EQ(parser.m_dWidth, c.width) << c.glyph;
    }
}

TEST(CFFType2ParserTest, CIDFontsTakeFontDictOfGlyph) {
    TFont font;
    font.top->m_nRegistry = 391;
    SetCharstrings(font.top->m_charStrings, {"-107 callsubr", "-107 callsubr"});
    font.top->m_nFDArray = 2;
    font.top->m_apFDArray = static_cast<CDictionary**>(std::malloc(2 * sizeof(CDictionary*)));
    font.top->m_pFDSelect = static_cast<unsigned char*>(std::malloc(2));
    for (int i = 0; i < 2; ++i) {
        font.top->m_apFDArray[i] = new CDictionary(&font.cff);
        font.top->m_apFDArray[i]->m_dNominalWidthX = 1000 * i;
        SetCharstrings(font.top->m_apFDArray[i]->m_subrs, {i == 0 ? "1 endchar" : "2 endchar"});
        font.top->m_pFDSelect[i] = static_cast<unsigned char>(1 - i);
    }
    CType2Parser parser(font.top);
    parser.Parse(0);
    EXPECT_EQ(parser.m_dWidth, 1002);
    parser.Parse(1);
    EXPECT_EQ(parser.m_dWidth, 1);
}

// The text DumpDictionary writes to a file of its own.
std::string Dump(CDictionary& dictionary) {
    FILE* file = std::tmpfile();
    EXPECT_TRUE(dictionary.DumpDictionary(file));
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

TEST(CFFType2DumperTest, DumpShowsDictsCharsetAndAbsoluteOutlines) {
    TFont font;
    Testing::SetBytes(font.cff.m_nameIndex, {{'F'}});
    font.top->m_dNominalWidthX = 100;
    font.top->m_nFullName = 383;  // a standard string
    SetCharstrings(
        font.top->m_charStrings,
        {"endchar", "10 20 30 rmoveto 40 hlineto 0 10 20 30 5 0 rrcurveto 1 1 2 2 3 3 rrcurveto endchar"});
    font.top->m_pCharset = static_cast<unsigned short*>(std::calloc(2, sizeof(unsigned short)));
    font.top->m_pCharset[1] = 34;  // "A"
    font.top->m_aEncoding[0x41] = 34;
    const std::string text = Dump(*font.top);
    for (const char* expected :
         {"Top Dictionary:\n===============\n", "FullName:           Black\n",
          "DefaultWidthX:         0.000\n", "Count:        2\n -   0: .notdef\n -   1: A\n",
          "Encoding:\n=========\n - 41: A\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_NE(text.find("Glyph   1:\n==========\n"
                        "width      110.000\n"
                        "rmoveto     20.000   30.000\n"
                        "hlineto     60.000\n"
                        "vhcurveto   60.000   40.000   80.000   70.000   85.000   70.000\n"
                        "rrcurveto   86.000   71.000   88.000   73.000   91.000   76.000\n"
                        "closepath\nendchar\n"),
              std::string::npos)
        << text;
    // No FontMatrix given and an empty FontBBox: neither is shown.
    EXPECT_EQ(text.find("FontMatrix"), std::string::npos);
    EXPECT_EQ(text.find("FontBBox"), std::string::npos);

    // A CID-keyed font: its FDSelect, then each Font DICT dumped within.
    font.top->m_nRegistry = 391;
    font.top->m_nFDArray = 2;
    font.top->m_apFDArray = static_cast<CDictionary**>(std::malloc(2 * sizeof(CDictionary*)));
    font.top->m_pFDSelect = static_cast<unsigned char*>(std::calloc(2, 1));
    font.top->m_pFDSelect[1] = 1;
    for (int i = 0; i < 2; ++i) font.top->m_apFDArray[i] = new CDictionary(&font.cff);
    const std::string cid = Dump(*font.top);
    EXPECT_NE(cid.find("FD Select:\n==========\n -   0:        0\n -   1:        1\n"), std::string::npos)
        << cid;
    EXPECT_NE(cid.find("  End FD        0:\n  Begin FD  (       1):\n\nTop Dictionary:"), std::string::npos)
        << cid;
    EXPECT_NE(cid.find(" -   1:       34\n"), std::string::npos) << cid;
}

// A dump named after the font lands in the current folder under the font's
// name with its path and shell bytes blanked, and replaces no file.
TEST(CFFType2DumperTest, DumpFileNamedAfterFontIsSafe) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffdump-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    TFont font;
    const std::string name = "../x/\"$(y)\x01";
    Testing::SetBytes(font.cff.m_nameIndex, {Testing::TBytes(name.begin(), name.end())});
    SetCharstrings(font.top->m_charStrings, {"endchar"});
    EXPECT_TRUE(font.top->DumpDictionary(static_cast<const char*>(nullptr)));
    const fs::path made = folder / ".. x  $ y  .txt";
    EXPECT_TRUE(fs::exists(made));
    const auto size = fs::file_size(made);
    // The file exists now: neither form overwrites it.
    std::ofstream(made) << "kept";
    EXPECT_FALSE(font.top->DumpDictionary(""));
    EXPECT_EQ(fs::file_size(made), 4U);
    // A path given is the caller's choice: written, replaced.
    EXPECT_TRUE(font.top->DumpDictionary((folder / "given.txt").c_str()));
    EXPECT_EQ(fs::file_size(folder / "given.txt"), size);
    EXPECT_FALSE(font.top->DumpDictionary((folder / "missing" / "dump.txt").c_str()));
    fs::current_path(before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF
