// The text helper against the tools: probe pages read by pdftotext and
// mutool (the predefined CMaps against poppler-data in
// doctexthelper_cmaps_corpus_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../cvrndoc/support.h"
#include "cvrndoc/doctexthelper.h"
#include "texthelper_support.h"
#include "zidive/font/pdffonttables.h"

namespace DOC {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Probe pages made by tests/data/texthelper/probe.py, read by pdftotext

struct TWidthRange {
    // Both ends belong to the range: FontOf hands it on as a start and a count of last - first +
    // 1, so 1 to 95 covers 95 entries.
    int first;
    int last;
    // In thousandths of the font size; the pages show size 10, so 250 comes out as 2.5 points.
    double width;
};

// One font and the codes its page shows.
struct TProbe {
    // Also the file name of the page, so names have to differ within one folder, and the trace
    // that failures carry.
    const char* name;
    // Decides which fields count: cmap and ordering are read only when it is set, encoding and
    // differences reach the decoders' font only when it is not.
    bool type0;
    std::string encoding;  // the base encoding of a simple font
    std::vector<std::pair<int, std::string> > differences;
    std::string toUnicode;  // a program
    std::string cmap;       // a predefined name, or a program
    std::string ordering;   // of a Type 0 font
    std::vector<TWidthRange> widths;
    // For whatever lies outside the ranges of widths.
    double defaultWidth;
    // Hex digits, two to a byte. The position in this list matters: code i stands on line i of the
    // page, and PopplerWords finds it again by that line.
    std::vector<std::string> codes;
};

// A program holds blanks and line ends, which would break up the description's lines of
// blank-separated words; as hex it is a single word.
std::string HexText(const std::string& text) {
    return Testing::HexOf(CBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

// A predefined name such as "Identity-H" has no blank, while a CMap program cannot do without one.
bool IsProgram(const std::string& cmap) {
    return cmap.find(' ') != std::string::npos;
}

// Writes one keyword and its values per line for probe.py. FontOf builds the same font for the
// decoders, so a property added to one has to be added to the other, or the two sides compare
// different fonts.
std::string DescriptionOf(const TProbe& probe) {
    std::ostringstream description;
    description << "font " << (probe.type0 ? "type0 Probe-CID" : "simple Helvetica") << "\n";
    if (!probe.encoding.empty()) description << "encoding " << probe.encoding << "\n";
    if (!probe.differences.empty()) {
        description << "differences";
        for (const auto& [code, name] : probe.differences) description << " " << code << " " << name;
        description << "\n";
    }
    if (!probe.toUnicode.empty()) description << "tounicode " << HexText(probe.toUnicode) << "\n";
    if (probe.type0) {
        description << "cmap " << (IsProgram(probe.cmap) ? HexText(probe.cmap) : probe.cmap) << "\n";
        // The 7 is the supplement that FontOf puts into its CCidSystemInfo too.
        description << "ordering " << probe.ordering << " 7\n";
    }
    for (const TWidthRange& range : probe.widths) {
        description << "width " << range.first << " " << range.last << " " << range.width << "\n";
    }
    description << "default " << probe.defaultWidth << "\ncodes";
    for (const std::string& code : probe.codes) description << " " << code;
    // The closing line end lets MakeProbe append further keyword lines after the codes.
    return description.str() + "\n";
}

// The font of a probe as the decoders see it.
ZAZ::CObjectPtr<IFont> FontOf(const TProbe& probe) {
    CGlyphMetrics<double> widths(probe.defaultWidth);
    for (const TWidthRange& range : probe.widths) {
        // The third argument is the width, the second a count and not an end: 32 to 127 is passed
        // as 32 and 96.
        widths.AddConstantRange(range.first, range.last - range.first + 1, range.width);
    }
    // Without a program the font has a null map, so the text has to come from its encoding or its
    // collection.
    const ZAZ::CObjectPtr<IToUnicode> toUnicode =
        probe.toUnicode.empty() ? nullptr : new Testing::CToUnicodeDouble(probe.toUnicode);
    if (probe.type0) {
        const ZAZ::CObjectPtr<Testing::CCidFontDouble> font(new Testing::CCidFontDouble);
        font->m_info = CCidSystemInfo{"Adobe", probe.ordering, 7};
        if (IsProgram(probe.cmap)) {
            font->m_encoding = new Testing::CCustomCmapDouble(probe.cmap, font->m_info);
        } else {
            // The encoding takes its ordering from the CMap's own table entry, not from the probe,
            // so it may differ from the ordering of the font. A name the table lacks counts as
            // Identity.
            const PDF::CStandardCMap* cmap = PDF::GetCMap(probe.cmap.c_str());
            font->m_encoding = new Testing::CStandardCmapDouble(
                probe.cmap, CCidSystemInfo{"Adobe", cmap != nullptr ? cmap->m_ordering : "Identity", 7});
        }
        font->m_widths = widths;
        font->m_toUnicode = toUnicode;
        return font;
    }
    const ZAZ::CObjectPtr<Testing::CSimpleFontDouble> font(new Testing::CSimpleFontDouble);
    font->m_name = "Helvetica";
    font->m_eFormat = IStreamFont::eType1;
    font->m_widths = widths;
    font->m_toUnicode = toUnicode;
    static const std::map<std::string, IPredefinedSimpleEncoding::TType> kPredefined = {
        {"MacRomanEncoding", IPredefinedSimpleEncoding::eMacRomanEncoding},
        {"MacExpertEncoding", IPredefinedSimpleEncoding::eMacExpertEncoding},
        {"WinAnsiEncoding", IPredefinedSimpleEncoding::eWinAnsiEncoding}};
    // The empty encoding, like any name outside the map, leaves base null; the probe called
    // StandardEncoding relies on this.
    const auto predefined = kPredefined.find(probe.encoding);
    const ZAZ::CObjectPtr<IPredefinedSimpleEncoding> base =
        predefined == kPredefined.end() ? nullptr
                                        : new Testing::CPredefinedEncodingDouble(predefined->second);
    // The base is then the whole encoding. For the ToUnicode probe, which names none, the font
    // ends up with a null encoding and only its map to go by.
    if (probe.differences.empty()) {
        font->m_encoding = base;
    } else {
        const ZAZ::CObjectPtr<Testing::CDifferencesDouble> differences(new Testing::CDifferencesDouble);
        differences->m_base = base;
        differences->m_names = probe.differences;
        font->m_encoding = differences;
    }
    return font;
}

// Turns the decoder's UTF-16 into UTF-8, the form in which the tools print their text.
std::string Utf8(const ZAZ::CBasicString<unsigned short>& text) {
    std::string utf8;
    for (unsigned long i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high surrogate takes the next unit with it, and ++i skips that unit: D835 DC00 gives
        // 0x10000 + (0x35 << 10) + 0 = 0x1D400. As the last unit it has no partner and is written
        // as it stands, in three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the or: U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1D400 gives F0 9D 90 80.
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Runs a command and returns what it prints. Error output is dropped and the exit status is not
// passed on, so a tool that fails shows only as text that is missing; an empty string also stands
// for a command that could not be started.
std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

struct TWord {
    std::string text;
    // In points, the right edge of the word's box less its left edge.
    double width;
};

// The words pdftotext finds on a probe page, by the index of their code.
std::map<int, TWord> PopplerWords(const std::string& path, std::size_t codes) {
    // The distance between the lines of two codes on the page, in points; it has to match the
    // spacing the probe pages are laid out with.
    constexpr double kStep = 20;
    std::map<int, TWord> words;
    const std::string xhtml = Output("pdftotext -bbox '" + path + "' -");
    static const std::regex kWord(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    for (auto word = std::sregex_iterator(xhtml.begin(), xhtml.end(), kWord); word != std::sregex_iterator();
         ++word) {
        // The fourth number is yMax, the lower edge of the word's box, measured from the top of
        // the page. Rounding to whole steps absorbs its distance from the line: a yMax of 43 is
        // 2.15 steps, rounds to 2 and gives index 1.
        const double baseline = std::stod((*word)[4]);
        const int index = static_cast<int>(std::lround(baseline / kStep)) - 1;
        if (index < 0 || static_cast<std::size_t>(index) >= codes) continue;
        std::string text = (*word)[5];
        // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and undoing
        // "&amp;" first would turn it into "<".
        for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string> >{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, entity.size(), character);
        }
        // One word per code is expected; a second word on the same line would replace the first.
        words[index] = {text, std::stod((*word)[3]) - std::stod((*word)[1])};
    }
    return words;
}

// The last code is included if the step lands on it: 1 to 0x3000 by 97 gives 127 codes, the last
// of them 2FBF. One byte is written as two digits, any other count as four.
std::vector<std::string> CodeRange(unsigned first, unsigned last, unsigned step, int bytes) {
    std::vector<std::string> codes;
    for (unsigned code = first; code <= last; code += step) {
        char hex[12];
        std::snprintf(hex, sizeof hex, bytes == 1 ? "%02X" : "%04X", code);
        codes.push_back(hex);
    }
    return codes;
}

// Covers the forms a mapping can take: single characters, two letters for one code (02), surrogate
// pairs (04, 22), a counted range and a range with an array. Codes 30 to 32 run from U+1D7FE over
// the end of the low surrogates: 31 is D835 DFFF, and 32 needs the carry to D836 DC00.
const char kToUnicodeProgram[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Probe-UCS def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "3 beginbfchar <01> <0041> <02> <00660069> <04> <D835DC00> endbfchar\n"
    "3 beginbfrange <10> <14> <0061> <20> <22> [<0042> <0066006C> <D83DDE00>] <30> <32> <D835DFFE> "
    "endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

std::vector<TProbe> Probes() {
    // The gaps are deliberate test ground: codes 128 to 159 and those above 200 fall back to the
    // default width of 600.
    const std::vector<TWidthRange> simpleWidths = {{32, 127, 250}, {160, 200, 500}};
    const std::vector<TWidthRange> cidWidths = {{1, 95, 500}, {633, 700, 900}};
    const std::vector<std::pair<int, std::string> > differences = {
        {65, "Adieresis"}, {66, "fi"}, {67, "quotedblleft"}, {150, "Euro"}, {200, "alpha"}, {201, "uni20AC"}};
    std::vector<TProbe> probes;
    probes.push_back({"ToUnicode",
                      false,
                      "",
                      {},
                      kToUnicodeProgram,
                      "",
                      "",
                      simpleWidths,
                      600,
                      {"01", "02", "04", "10", "12", "14", "20", "21", "22", "30", "31", "32"}});
    // Each of the four encodings shows all 222 codes from 21 to FE under the same differences, so
    // both replaced codes and codes left to the base are compared.
    for (const char* encoding : {"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding", ""}) {
        probes.push_back({encoding[0] != 0 ? encoding : "StandardEncoding", false, encoding, differences, "",
                          "", "", simpleWidths, 600, CodeRange(0x21, 0xFE, 1, 1)});
    }
    // Under Identity-H a two-byte code is itself the CID, so this samples each collection
    // directly, without a CMap's mapping in between.
    for (const char* ordering : {"CNS1", "GB1", "Japan1", "Korea1"}) {
        probes.push_back({ordering,
                          true,
                          "",
                          {},
                          "",
                          "Identity-H",
                          ordering,
                          cidWidths,
                          1000,
                          CodeRange(1, 0x3000, 97, 2)});
    }
    // Three of these CMaps mix code lengths, so the lists hold one-byte codes such as 41 beside
    // two-byte ones such as 8140.
    const std::vector<std::tuple<const char*, const char*, std::vector<std::string> > > predefined = {
        {"UniJIS-UCS2-H", "Japan1", {"0041", "3042", "4E00", "65E5", "FF21", "2460"}},
        {"90ms-RKSJ-H", "Japan1", {"41", "8140", "82A0", "889F", "B1", "8260"}},
        {"UniGB-UCS2-H", "GB1", {"0041", "4E2D", "6587", "3001", "FF0C"}},
        {"KSCms-UHC-H", "Korea1", {"41", "B0A1", "8141", "A1A1", "C8FE"}},
        {"ETen-B5-H", "CNS1", {"41", "A440", "A4A1", "A140", "F9D5"}},
    };
    for (const auto& [cmap, ordering, codes] : predefined) {
        probes.push_back({cmap, true, "", {}, "", cmap, ordering, cidWidths, 1000, codes});
    }
    return probes;
}

// Why a code's text differs from poppler's, or null when that is unknown.
const char* Explained(const std::string& ours, const std::string& theirs, const TProbe& probe,
                      const std::string& code) {
    // The bytes are U+FFFD in UTF-8. This test comes first, so a code without text on our side is
    // counted here whatever poppler shows.
    if (ours == "\xEF\xBF\xBD") {
        return "U+FFFD where poppler has text: no Unicode in the glyph list or collection (poppler adds the "
               "Mac "
               "OS Roman extras, small capitals as letters, Latin-1 for codes the encoding leaves free), or "
               "nothing for a CID without Unicode";
    }
    // EF AC 80 to EF AC 86 are U+FB00 to U+FB06, the Latin ligatures.
    if (ours.size() == 3 && ours.compare(0, 2, "\xEF\xAC") == 0 &&
        static_cast<unsigned char>(ours[2]) <= 0x86) {
        return "a ligature that pdftotext writes as its letters";
    }
    if (theirs.find("\xEF\xBF\xBD") != std::string::npos) {
        return "a range over a surrogate pair that poppler raises without carry";
    }
    // C9 is 201, the code to which Probes gives uni20AC. The ToUnicode probe, which has no
    // differences, does not show it.
    if (!probe.type0 && code == "C9")
        return "Differences name uni20AC, which is no glyph-list name: the base stays";
    // The caller turns null into a test failure, so a new kind of difference has to be given a
    // reason above before it is accepted.
    return nullptr;
}

// Writes a probe's page with the script into folder, as name.pdf.
std::string MakeProbe(const fs::path& folder, const TProbe& probe, const std::string& extra = "") {
    const std::string path = (folder / (std::string(probe.name) + ".pdf")).string();
    const std::string script = (fs::path(CVRN_TEST_DATA_DIR) / "texthelper" / "probe.py").string();
    // The stream is a temporary, closed at the end of this statement; the description is therefore
    // complete on disk before the script below reads it. Each probe overwrites the file of the one
    // before.
    std::ofstream(folder / "probe.txt") << DescriptionOf(probe) << extra;
    // Python is kept from leaving bytecode files in the test data folder. A failing script is
    // recorded, but the path is returned all the same.
    EXPECT_EQ(std::system(("PYTHONDONTWRITEBYTECODE=1 " + std::string(Testing::kPython) + " '" + script +
                           "' '" + path + "' < '" + (folder / "probe.txt").string() + "'")
                              .c_str()),
              0);
    return path;
}

TEST(ProbePageTest, TextAndWidthsEqualPoppler) {
    if (!Testing::HasTool("pdftotext")) GTEST_SKIP() << "needs poppler-utils";
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    // The process number keeps test processes running side by side out of each other's pages.
    const fs::path folder = fs::temp_directory_path() / ("cvrndoc-probes-" + std::to_string(getpid()));
    fs::create_directories(folder);
    int compared = 0, agreed = 0;
    std::map<std::string, int> explained;
    for (const TProbe& probe : Probes()) {
        SCOPED_TRACE(probe.name);
        const std::string path = MakeProbe(folder, probe);
        const std::map<int, TWord> words = PopplerWords(path, probe.codes.size());
        // pdftotext -raw writes the same words, one line each.
        std::string raw;
        // The map is ordered by index, which is the order of the lines down the page.
        for (const auto& [index, word] : words) raw += word.text + "\n";
        std::string rawLines;
        std::istringstream rawOutput(Output("pdftotext -raw '" + path + "' -"));
        for (std::string line; std::getline(rawOutput, line);) {
            // pdftotext ends a page with a form feed, which getline delivers as a line of its own.
            if (!line.empty() && line != "\f") rawLines += line + "\n";
        }
        EXPECT_EQ(rawLines, raw);
        const ZAZ::CObjectPtr<IFont> font = FontOf(probe);
        CToUnicodeDecoder text;
        text.LoadFont(font, CToUnicodeDecoder::eKeepKnownDifferences, nullptr);
        CWidthsDecoder widths;
        widths.LoadFont(font, nullptr);
        for (std::size_t i = 0; i < probe.codes.size(); ++i) {
            const std::vector<unsigned char> code = Testing::Hex(probe.codes[i]);
            CBytes bytes = Testing::Bytes(code);
            ZAZ::CBasicString<unsigned short> unicode;
            text.DecodeChar(unicode, bytes);
            // A view of its own for the second decoder, so that it starts at the code's first byte
            // whatever the first decoder did with the other view.
            CBytes again = Testing::Bytes(code);
            const double width = widths.DecodeChar(again) * 10 / 1000;
            const auto word = words.find(static_cast<int>(i));
            std::string ours = Utf8(unicode);
            // Spaces make no word on the page.
            for (const char* space : {" ", "\xC2\xA0", "\xE2\x80\x83", "\xE3\x80\x80"}) {
                // Only a text that is nothing but one space, no-break space, em space or
                // ideographic space is cleared; it then equals the empty text that stands for a
                // missing word.
                if (ours == space) ours.clear();
            }
            const std::string theirs = word != words.end() ? word->second.text : "";
            if (ours == theirs) {
                ++agreed;
            } else if (const char* reason = Explained(ours, theirs, probe, probe.codes[i])) {
                // Counted by the wording of the reason, which serves as the key of the summary
                // printed at the end.
                ++explained[reason];
            } else {
                ADD_FAILURE() << probe.codes[i] << ": " << ours << " vs " << theirs;
            }
            // Widths are compared even where the texts differ for a known reason. The tolerance of
            // 0.01 point is one thousandth of the font size.
            if (word != words.end()) {
                EXPECT_NEAR(width, word->second.width, 0.01) << probe.codes[i];
                ++compared;
            }
        }
    }
    // Guards against a run that passes because few words were found. The probes show 1435 codes in
    // all, 12 + 888 + 508 + 27, and those without a word on the page are not counted.
    EXPECT_GT(compared, 800);
    std::cout << agreed << " codes agree; differences:\n";
    for (const auto& [reason, count] : explained) std::cout << "  " << count << " " << reason << "\n";
    fs::remove_all(folder);
}

// Vertical fonts: each code is shown twice in one string, so that mutool
// trace gives the glyph origin of its position vector and, from the second
// glyph, its vertical displacement; both equal the vertical metric the
// decoder gives the code.
TEST(ProbePageTest, VerticalMetricsEqualMuPdf) {
    if (!Testing::HasTool("mutool")) GTEST_SKIP() << "needs mupdf-tools";
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    const fs::path folder = fs::temp_directory_path() / ("cvrndoc-vertical-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Horizontal widths matter here as well: where a CID has no vertical entry of its own, PDF
    // puts the origin at half its width, so 500 moves the glyph left by 2.5 points.
    const std::vector<TWidthRange> widths = {{1, 95, 500}, {633, 700, 900}};
    const std::vector<TProbe> probes = {
        {"IdentityV", true, "", {}, "", "Identity-V", "Japan1", widths, 1000, CodeRange(1, 0x300, 17, 2)},
        {"UniJIS-UCS2-V",
         true,
         "",
         {},
         "",
         "UniJIS-UCS2-V",
         "Japan1",
         widths,
         1000,
         {"0041", "3001", "3042", "4E00", "FF08", "30FC"}},
    };
    // These lines and the metrics below describe the same values and have to change together. The
    // ranges include both ends, 40 to 60 being the 21 entries added from 40, and dw2 names the
    // origin's height before the displacement, the reverse of the order in CVerticalGlyphMetric.
    const std::string vertical =
        "vertical 40 60 -900 300 800\nvertical 700 710 -1100 450 950\ndw2 870 -1000\n";
    CGlyphMetrics<CVerticalGlyphMetric> metrics(CVerticalGlyphMetric{-1000, 0, 870});
    metrics.AddConstantRange(40, 21, CVerticalGlyphMetric{-900, 300, 800});
    metrics.AddConstantRange(700, 11, CVerticalGlyphMetric{-1100, 450, 950});
    static const std::regex kGlyph(R"re(<g unicode="[^"]*" glyph="\d+" x="([-0-9.]+)" y="([-0-9.]+)")re");
    int compared = 0;
    // A copy, since its codes are doubled below.
    for (TProbe probe : probes) {
        SCOPED_TRACE(probe.name);
        const ZAZ::CObjectPtr<IFont> font = FontOf(probe);
        // Both probes are Type 0, for which FontOf makes this class, so the cast finds it.
        auto* cidFont = dynamic_cast<Testing::CCidFontDouble*>(font.Get());
        cidFont->m_vertical = metrics;
        CVerticalMetricsDecoder decoder;
        decoder.LoadFont(cidFont, nullptr);
        // Kept before the doubling: the decoder is asked for single codes, while the page shows
        // "0041" as "00410041".
        const std::vector<std::string> codes = probe.codes;
        for (std::string& code : probe.codes) code += code;
        const std::string trace = Output("mutool trace '" + MakeProbe(folder, probe, vertical) + "'");
        std::vector<std::pair<double, double> > origins;
        for (auto glyph = std::sregex_iterator(trace.begin(), trace.end(), kGlyph);
             glyph != std::sregex_iterator(); ++glyph) {
            origins.emplace_back(std::stod((*glyph)[1]), std::stod((*glyph)[2]));
        }
        // The indices 2 * i and 2 * i + 1 below rely on exactly two glyphs per code, so a mismatch
        // has to end the test here.
        ASSERT_EQ(origins.size(), 2 * codes.size());
        // The page is two steps taller than its codes need: for 6 codes it is 160 high, with lines
        // from 140 down to 40.
        const double height = 20.0 * (codes.size() + 2);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::vector<unsigned char> code = Testing::Hex(codes[i]);
            CBytes bytes = Testing::Bytes(code);
            CVerticalGlyphMetric metric;
            decoder.DecodeChar(bytes, metric);
            const auto& [x, y] = origins[2 * i];
            // The glyph's origin is the text position, 20 from the left, less the position vector.
            // For code 0034 of IdentityV, CID 52 at index 3 on a page 960 high, x is 20 - 3 = 17
            // and y is 960 - 80 - 8 = 872.
            EXPECT_NEAR(x, 20 - metric.m_dX * 10 / 1000, 0.01) << codes[i];
            EXPECT_NEAR(y, height - 20.0 * (i + 1) - metric.m_dY * 10 / 1000, 0.01) << codes[i];
            // Both glyphs have the same position vector, so their difference is the displacement
            // alone: for CID 52 the second stands at 863, which is 9 lower.
            EXPECT_NEAR(origins[2 * i + 1].second - y, metric.m_dDisplacement * 10 / 1000, 0.01) << codes[i];
            ++compared;
        }
    }
    // The two probes show 46 and 6 codes, so the second alone could not reach this.
    EXPECT_GT(compared, 40);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace DOC
