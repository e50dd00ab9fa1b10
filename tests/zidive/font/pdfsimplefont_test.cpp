/*
 * Checks simple fonts in two ways. Tables of small dictionaries fix the widths, encodings,
 * ToUnicode maps and space widths expected of a font, and probe pages made by Python scripts are
 * compared code by code with what pdftotext and mutool show. In the probe tests a script prints
 * the names of its files, each file is opened and its font F1 taken from page 1, and text and
 * advance are set against the tool's output. Differences that are meant are sorted out by reason,
 * and the rest become failures. The probe tests are skipped where their tools are not installed.
 */
#include "zidive/font/pdfsimplefont.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "font_support.h"
#include "probe_support.h"
#include "python_support.h"
#include "radeze/bsecharset.h"
#include "tool_support.h"
#include "zidive/font/pdffontdescriptor.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::AsLetters;
using Testing::CFontDocument;
using Testing::Dict;
using Testing::FileBytes;
using Testing::Name;
using Testing::NewFolder;
using Testing::Number;
using Testing::PopplerFonts;
using Testing::TShown;
using Testing::Unescaped;
using Testing::Utf8Of;
using Testing::Utf8Text;

// An empty list gives an array without elements, which is not the same as a dictionary without
// Widths: the array still keeps the metrics of a standard font from being used.
CObjectPtr Widths(std::initializer_list<double> widths) {
    CObjectPtr array = new CArrayObject();
    for (double width : widths) array->Add(Number(width));
    return array;
}

TEST(SimpleFont, Widths) {
    CFontDocument fixture;
    struct Case {
        const char* name;
        CObjectPtr dictionary;
        // Pairs of a character code and the width expected for it.
        std::vector<std::pair<int, double>> widths;
    };
    // With FirstChar 65 and two widths, code 66 takes element 1, which is 600. Code 67 lies within
    // LastChar but past the array, and codes 0 and 71 lie outside the range, so all of them take
    // MissingWidth. With the smallest 64-bit number as FirstChar, code minus FirstChar would
    // overflow, and the width has to be 0. A missing FirstChar counts as 0, so Widths of {100}
    // gives 100 to code 0 and nothing to code 65.
    const Case cases[] = {
        {"Widths with FirstChar, LastChar and MissingWidth",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("MyFont")},
               {"FirstChar", Number(65)},
               {"LastChar", Number(70)},
               {"Widths", Widths({500, 600})},
               {"FontDescriptor", Dict({{"MissingWidth", Number(250)}})}}),
         {{65, 500}, {66, 600}, {67, 250}, {70, 250}, {71, 250}, {0, 250}}},
        {"FirstChar far below the codes",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("MyFont")},
               {"FirstChar", CObjectPtr(new CIntegerObject(std::numeric_limits<long long>::min()))},
               {"Widths", Widths({500})}}),
         {{0, 0}, {255, 0}}},
        {"Helvetica by its metrics",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("Helvetica")},
               {"Encoding", Name("WinAnsiEncoding")}}),
         {{65, 667}, {32, 278}, {20, 278}, {0x95, 350}}},
        {"a synonym of Helvetica-Bold",
         Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}}),
         {{65, 722}}},
        {"a Widths array wins over the metrics",
         Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}, {"Widths", Widths({100})}}),
         {{0, 100}, {65, 0}}},
        {"the nearest standard font by glyph name",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("Garamond")},
               {"Encoding", Name("WinAnsiEncoding")},
               {"FontDescriptor", Dict({{"Flags", Number(2)}})}}),
         {{65, 722}, {20, 0}, {300, 0}}},
        {"Encoding nullptr as none: the font's own StandardEncoding",
         Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}, {"Encoding", Name("nullptr")}}),
         {{0x27, 222}, {0x60, 222}}},
    };
    // Two cases hang on the choice of encoding and font. Garamond with the serif flag gets 722 for
    // "A", the width in Times, and 0 for a code without a glyph, where Helvetica itself gives its
    // space width of 278. Under StandardEncoding, codes 0x27 and 0x60 are the curly quotes of
    // width 222. WinAnsiEncoding would give the straight quote and the grave accent, whose widths
    // are 191 and 333.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFont* font = fixture.Font(c.dictionary);
        ASSERT_NE(font, nullptr);
        for (const auto& [code, width] : c.widths) EXPECT_EQ(font->GetW0(code), width) << code;
    }
}

TEST(SimpleFont, EncodingsAndToUnicodeMaps) {
    // Object 3 maps code 0x41 to "X" and not to "A", so that the map can be told from the
    // encoding.
    CFontDocument fixture({{3, "stream:1 beginbfchar <41> <0058> endbfchar"}});
    CFont* unknownName = fixture.Font(
        Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("F")}, {"Encoding", Name("Nothing")}}));
    // An encoding name that is not known falls back to StandardEncoding.
    EXPECT_STREQ(unknownName->GetEncoding()->GetName(), "StandardEncoding");

    CFont* plain = fixture.Font(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}));
    // Without a ToUnicode entry the encoding itself serves as the map. The cast brings both
    // pointers to the same base type before they are compared.
    EXPECT_EQ(plain->GetToUnicode(), static_cast<IToUnicode*>(plain->GetEncoding()));
    CToUnicode* created = plain->CreateToUnicode();
    ASSERT_NE(created, nullptr);
    // Once a map has been created it takes the place of the encoding, so CreateToUnicode changes
    // what later calls of GetToUnicode return.
    EXPECT_EQ(plain->GetToUnicode(), static_cast<IToUnicode*>(created));

    CFont* mapped = fixture.Font(Dict(
        {{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}, {"ToUnicode", fixture.Object(3)}}));
    unsigned short unit = 0;
    // The result is the number of UTF-16 units written, at most the capacity passed as the last
    // argument.
    EXPECT_EQ(mapped->GetToUnicode()->GetUnicodes(0x41, &unit, 1), 1u);
    EXPECT_EQ(unit, u'X');
    // A font that already has a map returns that one instead of making a second.
    EXPECT_EQ(mapped->CreateToUnicode(), mapped->GetToUnicode());
}

TEST(SimpleFont, SpaceWidths) {
    CFontDocument fixture;
    // An encoding without the glyph "space".
    const auto noSpace = [] { return Dict({{"Differences", Array({Number(32), Name("a")})}}); };
    // Code 32 shows "a" in the encoding above, so the width of a space cannot be found through its
    // glyph name and the fallbacks come into play.
    struct Case {
        const char* name;
        CObjectPtr dictionary;
        double spaceWidth;
        // Differs from spaceWidth only in the first case, where it is the width of code 32 and not
        // the average.
        double legacySpaceWidth;
    };
    // In the first case the zero is left out of the average: (500 + 700) / 2 is 600, where
    // counting it would give 400. FirstChar is 31, so code 32 is element 1 and the legacy width is
    // 500. The cases with empty Widths have nothing to average and fall back to MissingWidth, to
    // 600 for a fixed pitch or to 278. A Type 3 font has its own glyph space: 278 thousandths are
    // 27.8 units of a hundredth. A matrix with a = 0 would divide by zero, and 278 stays as it is.
    const Case cases[] = {
        {"the average of Widths, or code 32",
         Dict({{"Subtype", Name("Type1")},
               {"FirstChar", Number(31)},
               {"Widths", Widths({0, 500, 700})},
               {"Encoding", noSpace()}}),
         600, 500},
        {"a fixed-pitch font",
         Dict({{"Subtype", Name("Type1")},
               {"FontDescriptor", Dict({{"Flags", Number(1)}})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         600, 600},
        {"a proportional font",
         Dict({{"Subtype", Name("Type1")}, {"Encoding", noSpace()}, {"Widths", Widths({})}}), 278, 278},
        {"the glyph space", Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}), 278, 278},
        {"MissingWidth",
         Dict({{"Subtype", Name("Type1")},
               {"FontDescriptor", Dict({{"MissingWidth", Number(333)}})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         333, 333},
        {"a Type 3 glyph space of a hundredth",
         Dict(
             {{"Subtype", Name("Type3")},
              {"FontMatrix", Array({Number(0.01), Number(0), Number(0), Number(0.01), Number(0), Number(0)})},
              {"Encoding", noSpace()},
              {"Widths", Widths({})}}),
         27.8, 27.8},
        {"a Type 3 font matrix of a = 0",
         Dict({{"Subtype", Name("Type3")},
               {"FontMatrix", Array({Number(0), Number(0), Number(0), Number(0.01), Number(0), Number(0)})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         278, 278},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFont* font = fixture.Font(c.dictionary);
        ASSERT_NE(font, nullptr);
        // Compared with a tolerance of a few last places, since 27.8 has no exact binary form and
        // comes out of a division or product.
        EXPECT_DOUBLE_EQ(font->GetSpaceWidth(), c.spaceWidth);
        EXPECT_DOUBLE_EQ(font->GetLegacySpaceWidth(), c.legacySpaceWidth);
    }
}

// ------------------------------------------------------ probes against poppler

// The probe pages of tests/data/fonts/probe.py.
constexpr double kProbeSize = 8;
// Distance between the baselines of neighbouring codes. Code 0 stands one step down the page, so
// code c is found at 20 * (c + 1).
constexpr double kProbeStep = 20;

// Why our text or advance of a code differs from poppler's where this
// library means to differ; empty when it does not.
std::string Explanation(CFont& font, int code, const std::string& text, double width, const TShown* theirs) {
    // The tool shows nothing for this code although we have text for it, since CompareProbe has
    // already passed codes that are blank on both sides.
    if (theirs == nullptr) {
        // Without the program, StandardEncoding stands in for its own.
        if (font.GetFontFile() != nullptr && font->GetEntry("Encoding") == nullptr &&
            text == Utf8Text(font.GetEncoding(), code))
            return "built-in encoding of an embedded program";
        return "";
    }
    // For example the single character U+FB01 on our side against the two letters "fi".
    if (text != theirs->text && AsLetters(text) == theirs->text) return "ligature written as letters";
    if (code == 173 && text == "\u00AD" && theirs->text == "-") return "soft hyphen of WinAnsiEncoding";
    // The product is formed just as in CompareProbe, so the same width gives the same double and
    // == is enough. This holds only for fonts without an embedded program, since an embedded one
    // brings its own glyphs.
    if (theirs->width == 0 && font.GetFontFile() == nullptr &&
        width == font.GetW0(32) * font.GetScale() * kProbeSize)
        return "space width of a standard font for a glyph it lacks";
    return "";
}

// Our text and advance of each code of a probe page against poppler's; the
// differences not explained, one line each. Counts the explained ones by
// reason.
std::vector<std::string> CompareProbe(const std::string& path, const std::string& label,
                                      std::map<std::string, int>& explained) {
    const std::string bytes = FileBytes(path);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false)) << path;
    const CObjectPtr resources = document.GetPage(1).GetResources();
    CFont* font = CFont::Create(&document, resources.GetProxy()["Font"].GetProxy()["F1"]);
    // A font that cannot be made counts as one difference, so the caller reports it like any
    // other.
    if (font == nullptr) return {label + ": no font"};
    const std::map<int, TShown> shown = Testing::PopplerShows(path, kProbeStep);
    std::vector<std::string> differences;
    // Simple fonts have codes of one byte, so 256 rounds cover all of them.
    for (int code = 0; code < 256; ++code) {
        const std::string text = Utf8Text(font->GetToUnicode(), code);
        // The advance in units of the page at the size of the probe text. A width of 500 with a
        // scale of 0.001 gives 500 * 0.001 * 8 = 4.
        const double width = font->GetW0(code) * font->GetScale() * kProbeSize;
        const auto found = shown.find(code);
        // Null stands for a code that the tool does not show at all, which is not the same as a
        // code shown with a width of 0.
        const TShown* theirs = found != shown.end() ? &found->second : nullptr;
        // Poppler shows no word of white space.
        const bool blank = text.empty() || text == " " || text == "\u00A0";
        // A code that is not shown agrees only if our text is blank. One that is shown has to
        // match in its text and, within 0.01, in its advance, which leaves room for the rounding
        // of printed numbers.
        if (theirs == nullptr ? blank : theirs->text == text && std::fabs(theirs->width - width) <= 0.01)
            continue;
        const std::string reason = Explanation(*font, code, text, width, theirs);
        if (!reason.empty()) {
            // A new reason starts at 0 in the map, so reasons need no list beforehand.
            ++explained[reason];
            continue;
        }
        std::ostringstream line;
        line << label << " code " << code << ": ours '" << text << "' " << width;
        if (theirs != nullptr) line << ", theirs '" << theirs->text << "' " << theirs->width;
        differences.push_back(line.str());
    }
    return differences;
}

// Our name, kind and flags of a numbered font as pdffonts writes them.
std::vector<std::string> OurFontRow(CDocument& document, int object) {
    CFont* font = CFont::Create(&document, document.GetFile()->GetObject(object, 0));
    // An empty row never equals a row of pdffonts, so a missing font shows up as a failed
    // comparison.
    if (font == nullptr) return {};
    char name[256];
    font->GetFontNameUTF8(name, sizeof name);
    std::string baseFont = Testing::Ascii(font->GetBaseFont());
    // at() below throws for a kind that is not listed here, so a new kind of simple font needs an
    // entry.
    static const std::map<int, std::string> kKinds = {{CFont::kType1, "Type 1"},
                                                      {CFont::kCFF, "Type 1C"},
                                                      {CFont::kTrueType, "TrueType"},
                                                      {CFont::kType3, "Type 3"}};
    // A subset tag is six characters and a plus sign, as in "ABCDEF+Name". The length must be
    // above 7 so that a name follows the tag, and it also keeps the index within the string.
    const bool subset = baseFont.size() > 7 && baseFont[6] == '+';
    // GetToUnicode returns the encoding when there is no map, so a different pointer means that
    // the font has one.
    const bool toUnicode = font->GetToUnicode() != static_cast<IToUnicode*>(font->GetEncoding());
    // The order is that of the columns in the rows of PopplerFonts: name, kind, embedded, subset,
    // ToUnicode.
    return {baseFont, kKinds.at(font->GetType()), font->GetFontFile() != nullptr ? "yes" : "no",
            subset ? "yes" : "no", toUnicode ? "yes" : "no"};
}

// Every simple font of files made by pdflatex, pdftocairo and ps2pdf, shown
// code by code, decodes and advances as pdftotext says.
TEST(SimpleFont, ProbePagesAgreeWithPoppler) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v pdftotext") ||
        !Testing::Succeeds("command -v ps2pdf"))
        GTEST_SKIP() << "needs python3-pikepdf, poppler-utils and ghostscript";
    const std::filesystem::path folder = NewFolder("cvrn-probes-");
    const std::filesystem::path data(CVRN_TEST_DATA_DIR);
    const std::filesystem::path ps = folder / "text.ps";
    // The stream is a temporary and closes at the end of the statement, so ps2pdf finds the file
    // complete.
    std::ofstream(ps)
        << "%!PS\n/Times-Roman findfont 12 scalefont setfont 72 700 moveto (Office fjord AV) show\n"
           "/Helvetica-Bold findfont 12 scalefont setfont 72 680 moveto (Quick ~brown) show\n"
           "/Courier findfont 12 scalefont setfont 72 660 moveto (fixed [pitch]) show\n"
           "/Symbol findfont 12 scalefont setfont 72 640 moveto (abg) show\nshowpage\n";
    const std::string gs = (folder / "gs.pdf").string();
    ASSERT_TRUE(Testing::Succeeds("ps2pdf '" + ps.string() + "' '" + gs + "'"));
    // The script prints three words for each font: the probe page, the file the font came from and
    // the number of its object. The variable in front of the command keeps Python from writing
    // compiled files next to the script.
    std::istringstream probes(Testing::Output("PYTHONDONTWRITEBYTECODE=1 " + std::string(Testing::kPython) +
                                              " '" + (data / "fonts" / "probe.py").string() + "' '" +
                                              folder.string() + "' '" +
                                              (data / "pdffiles" / "latex.pdf").string() + "' '" +
                                              (data / "pdffiles" / "cairo.pdf").string() + "' '" + gs + "'"));
    std::vector<std::string> differences;
    std::map<std::string, int> explained;
    // The object numbers by source file, gathered here for the second pass over the sources.
    std::map<std::string, std::vector<int>> objects;
    int count = 0;
    // Reading stops when a full set of three words is no longer there. The words are split at
    // white space, so the paths must contain none.
    for (std::string path, source, object; probes >> path >> source >> object; ++count) {
        const std::string label = std::filesystem::path(source).filename().string() + " " + object;
        for (const std::string& line : CompareProbe(path, label, explained)) differences.push_back(line);
        objects[source].push_back(std::stoi(object));
    }
    // Without a lower bound, a script that printed nothing would let the test pass with no font
    // compared.
    EXPECT_GE(count, 6);
    for (const std::string& line : differences) ADD_FAILURE() << line;
    for (const auto& [reason, codes] : explained) std::cout << codes << " codes: " << reason << "\n";

    // The second pass opens the source files and not the probe pages, because the object numbers
    // belong to the sources.
    for (const auto& [source, numbers] : objects) {
        const std::map<int, std::vector<std::string>> rows = PopplerFonts(source);
        const std::string bytes = FileBytes(source);
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false));
        for (const int number : numbers) {
            // Stops with the file and number in the message, where at() below would throw for a
            // missing row.
            ASSERT_TRUE(rows.count(number)) << source << " " << number;
            EXPECT_EQ(OurFontRow(document, number), rows.at(number)) << source << " " << number;
        }
    }
    std::filesystem::remove_all(folder);
}

// Whether a peer shows our text of a code: white space as nothing (or, in
// MuPDF, a no-break space as a space), a code without text as nothing (or, in
// MuPDF, as a replacement character), the soft hyphen of WinAnsiEncoding as a
// hyphen, and a ligature character as such or as its letters.
bool SameText(const std::string& ours, const std::string& theirs, bool poppler) {
    // Two empty texts are equal and leave here, so the lines below deal with real differences
    // only.
    if (ours == theirs || AsLetters(ours) == theirs) return true;
    if (ours == " " || ours == "\u00A0") return theirs.empty() || (!poppler && theirs == " ");
    // An empty text against an empty one has already been accepted, which leaves the replacement
    // character of MuPDF.
    if (ours.empty()) return !poppler && theirs == "\uFFFD";
    return ours == "\u00AD" && theirs == "-";
}

// What mutool shows of each code of a probe page: the characters on its
// baseline.
std::map<int, std::string> MuPdfShows(const std::string& path) {
    // Codes that show no character have no entry.
    std::map<int, std::string> shown;
    // Kept in a variable because the matches below point into this string.
    const std::string xml = Testing::Output("mutool draw -q -F stext '" + path + "' 2>/dev/null");
    static const std::regex kChar(R"re(<char [^>]* y="([-0-9.]+)"[^>]* c="([^"]*)")re");
    // The line is worked out from the height of the character: y = 60 gives 60 / 20 = 3, less 1,
    // so code 2. Rounding absorbs small shifts of the baseline. Characters on the same line are
    // joined in their order, which puts a ligature written as letters back together.
    for (auto c = std::sregex_iterator(xml.begin(), xml.end(), kChar); c != std::sregex_iterator(); ++c)
        shown[static_cast<int>(std::lround(std::stod((*c)[1]) / kProbeStep)) - 1] += Unescaped((*c)[2]);
    return shown;
}

// ToUnicode maps made by pikepdf (ranges within ranges, arrays, ligatures,
// surrogate pairs, the name Identity) decode as pdftotext and mutool decode
// them, but for the ligature characters that both write as letters.
TEST(SimpleFont, ToUnicodeFixturesDecodeAsPopplerAndMuPdf) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v pdftotext") ||
        !Testing::Succeeds("command -v mutool"))
        GTEST_SKIP() << "needs python3-pikepdf, poppler-utils and mupdf-tools";
    const std::filesystem::path folder = NewFolder("cvrn-tounicode-");
    const std::filesystem::path script = std::filesystem::path(CVRN_TEST_DATA_DIR) / "fonts" / "tounicode.py";
    // The script writes its files into the folder and prints their names without the ending, one
    // word for each.
    std::istringstream names(Testing::Output("PYTHONDONTWRITEBYTECODE=1 " + std::string(Testing::kPython) +
                                             " '" + script.string() + "' '" + folder.string() + "'"));
    int count = 0;
    for (std::string name; names >> name; ++count) {
        const std::string path = (folder / (name + ".pdf")).string();
        const std::string bytes = FileBytes(path);
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false)) << name;
        CFont* font =
            CFont::Create(&document, document.GetPage(1).GetResources().GetProxy()["Font"].GetProxy()["F1"]);
        ASSERT_NE(font, nullptr) << name;
        const std::map<int, TShown> poppler = Testing::PopplerShows(path, kProbeStep);
        const std::map<int, std::string> mupdf = MuPdfShows(path);
        for (int code = 0; code < 256; ++code) {
            const std::string ours = Utf8Text(font->GetToUnicode(), code);
            const auto byPoppler = poppler.find(code);
            const auto byMuPdf = mupdf.find(code);
            // A code that the tool does not show is compared as empty text, which SameText accepts
            // for white space and for codes without text.
            const std::string shownByPoppler = byPoppler != poppler.end() ? byPoppler->second.text : "";
            const std::string shownByMuPdf = byMuPdf != mupdf.end() ? byMuPdf->second : "";
            EXPECT_TRUE(SameText(ours, shownByPoppler, true))
                << name << " code " << code << ": ours '" << ours << "', pdftotext '" << shownByPoppler
                << "'";
            // MuPDF reads the name Identity of a simple font as code = Unicode
            // value (white space shown as a space), where the font's encoding
            // stands.
            if (name != "identity" || (shownByMuPdf != Utf8Of(code) && shownByMuPdf != " "))
                EXPECT_TRUE(SameText(ours, shownByMuPdf, false))
                    << name << " code " << code << ": ours '" << ours << "', mutool '" << shownByMuPdf << "'";
        }
    }
    std::filesystem::remove_all(folder);
    // The number of files the script is expected to name. It fails when the script breaks off
    // early and also has to be raised when a file is added.
    EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace PDF
