// The runs of the extraction parser on pages of real producers against
// pdftotext's word boxes and mutool's glyph origins and lines
// (tests/data/producers/compare_runs.py), and the text per marked-content
// identifier against pdfminer's tagged output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "content_support.h"
#include "extraction_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "render_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kProducers = fs::path(CVRN_TEST_DATA_DIR) / "producers";

bool OpenFile(CDocument& document, const fs::path& path) {
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    return document.Open(input.Get(), CTextString(), false);
}

// Every page's runs as JSON lines in a file of their own.
fs::path WriteRuns(CDocument& document, const Testing::TExtractOptions& options, const std::string& name) {
    std::string json;
    for (int number = 1; number <= document.GetPageCount(); ++number)
        Testing::WriteRunsJSON(json, number,
                               Testing::ExtractPage(document, document.GetPage(number), options));
    const fs::path path = fs::temp_directory_path() / ("cvrn-runs-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path) << json;
    return path;
}

// The number after "key": in the compare script's output.
double Figure(const std::string& output, const std::string& group, const std::string& key) {
    std::smatch match;
    const std::regex pattern("\"" + group + "\": \\{[^}]*\"" + key + "\": ([-0-9.]+|true|false)");
    if (!std::regex_search(output, match, pattern)) return -1;
    if (match[1] == "true") return 1;
    if (match[1] == "false") return 0;
    return std::stod(match[1]);
}

// compare_runs.py's figures for the runs of a file.
std::string CompareRuns(const fs::path& file) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!OpenFile(document, file)) return "";
    const fs::path words = WriteRuns(document, {CContentParserEx::kWords}, "words");
    const fs::path expanded = WriteRuns(document, {CContentParserEx::kWords, true}, "expanded");
    const fs::path lines = WriteRuns(document, {CContentParserEx::kLines}, "lines");
    const std::string output = Testing::Output(
        std::string(Testing::kPython) + " '" + (kProducers / "compare_runs.py").string() + "' '" +
        file.string() + "' '" + words.string() + "' '" + expanded.string() + "' '" + lines.string() + "'");
    if (std::getenv("CVRN_KEEP_RUNS") == nullptr) {
        fs::remove(words);
        fs::remove(expanded);
        fs::remove(lines);
    }
    return output;
}

bool HasPeers() {
    return Testing::Succeeds("command -v pdftotext >/dev/null && command -v mutool >/dev/null");
}

TEST(ContentParserExPeer, RunsAgreeWithThePeersOnRealProducers) {
    if (!HasPeers()) GTEST_SKIP() << "poppler-utils and mupdf-tools are needed";
    // The shares of poppler's words and mutool's lines found, below all
    // where the peers' own rules differ: a word that changes font (LaTeX's
    // roman punctuation after italic and typewriter text, math, cairo's
    // subsets split by script) ends a run here and not there; accents that
    // pdfTeX places over a letter poppler joins into one character; letters
    // of math indices step down baselines that poppler takes as one; and
    // cairo writes letter spacing as TJ kerns wider than 0.3 of a space,
    // which split words here. lualatex.pdf's CID fonts map no code to a
    // space, so their space is the average width of their glyphs. The glyph
    // texts differ where a glyph has no Unicode value: mutool writes U+FFFD,
    // the guessed map here a letter (the summation sign of the LaTeX math
    // fonts).
    struct Case {
        const char* file;
        double words;
        double lines;
        bool sameGlyphText;
    } cases[] = {
        {"latex.pdf", 0.8, 0.66, false}, {"gs-latex.pdf", 0.8, 0.66, false},
        {"gs-urw.pdf", 1, 1, true},      {"cairo-cff.pdf", 0.75, 0.75, true},
        {"writer.pdf", 1, 1, true},      {"cairo-ttf.pdf", 0.93, 1, true},
        {"gs-ttf.pdf", 1, 1, true},      {"lualatex.pdf", 0.96, 1, true},
        {"groff.pdf", 0.98, 1, true},    {"cairo-text.pdf", 0.96, 1, true},
    };
    for (const auto& [file, wordShare, lineShare, sameGlyphText] : cases) {
        SCOPED_TRACE(file);
        const std::string output = CompareRuns(kProducers / file);
        std::printf("%s: %s\n", file, output.c_str());
        const double totalWords = Figure(output, "words", "total");
        ASSERT_GT(totalWords, 0) << output;
        EXPECT_GE(Figure(output, "words", "matched"), wordShare * totalWords) << output;
        EXPECT_LE(Figure(output, "words", "max_x_error"), 0.25) << output;
        EXPECT_LE(Figure(output, "glyphs", "max_origin_error"), 0.05) << output;
        EXPECT_LE(Figure(output, "glyphs", "max_origin_error_expanded"), 0.05) << output;
        if (sameGlyphText) {
            EXPECT_EQ(Figure(output, "glyphs", "text_equal_expanded"), 1) << output;
        }
        EXPECT_GE(Figure(output, "lines", "equal"), lineShare * Figure(output, "lines", "total")) << output;
    }
}

// The manuals of texlive-latex-base-doc, pdfTeX's output at length: two
// small ones always, every PDF file of CVRN_PDF_CORPUS's folder when it
// names one (tests/data/pdffiles/corpus.sh). The shares are summed over
// the files; they fall short where the producers' files do (above), and in
// the larger set also where code listings and tables set words and lines
// apart by other rules than poppler's and mutool's. The manuals give widths
// with fractions (CMR8's digits 531.3) that mutool takes as whole numbers,
// so its origins drift from here by up to 0.0024 pt a glyph along a line,
// 0.24 pt at the end of a long one. In the larger set one file in fifty may
// place a glyph farther off: the glyph tables of encguide.pdf, in which the
// alignment of the page texts pairs a glyph with the same letter elsewhere.
TEST(ContentParserExPeer, RunsAgreeWithThePeersOnTheLaTeXManuals) {
    if (!HasPeers()) GTEST_SKIP() << "poppler-utils and mupdf-tools are needed";
    std::vector<fs::path> files;
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    const fs::path manuals = corpus != nullptr && *corpus != 0
                                 ? fs::path(corpus)
                                 : fs::path("/usr/share/doc/texlive-doc/latex/base");
    if (corpus != nullptr && *corpus != 0) {
        for (const auto& entry : fs::directory_iterator(manuals))
            if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    } else {
        for (const char* name : {"alltt.pdf", "ifthen.pdf"})
            if (fs::exists(manuals / name)) files.push_back(manuals / name);
    }
    if (files.empty()) GTEST_SKIP() << "texlive-latex-base-doc is needed";
    double words = 0, matched = 0, lines = 0, equal = 0, worstX = 0, worstOrigin = 0;
    size_t farOff = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string output = CompareRuns(file);
        if (Figure(output, "words", "total") < 0) continue;  // a file the peers cannot read
        words += Figure(output, "words", "total");
        matched += Figure(output, "words", "matched");
        lines += Figure(output, "lines", "total");
        equal += Figure(output, "lines", "equal");
        worstX = std::max(worstX, Figure(output, "words", "max_x_error"));
        const double origin = Figure(output, "glyphs", "max_origin_error");
        if (origin > 0.25) {
            ++farOff;
        } else {
            worstOrigin = std::max(worstOrigin, origin);
        }
        // All figures of the two small manuals; of the larger set those of
        // the files that place a glyph off mutool's origin.
        if (corpus == nullptr || origin > 0.1)
            std::printf("%s: %s\n", file.filename().c_str(), output.c_str());
    }
    std::printf(
        "%zu manuals: %.0f of %.0f words, %.0f of %.0f lines, x within %.4f, origins within %.4f but in "
        "%zu\n",
        files.size(), matched, words, equal, lines, worstX, worstOrigin, farOff);
    ASSERT_GT(words, 0);
    EXPECT_LE(worstX, 0.25);
    if (corpus == nullptr) {
        EXPECT_GE(matched, 0.93 * words);
        EXPECT_GE(equal, 0.95 * lines);
        EXPECT_LE(worstOrigin, 0.1);
        EXPECT_EQ(farOff, 0u);
    } else {
        EXPECT_GE(matched, 0.9 * words);
        EXPECT_GE(equal, 0.85 * lines);
        EXPECT_LE(worstOrigin, 0.25);
        EXPECT_LE(farOff, files.size() / 50);
    }
}

// One text from six producers and a CJK page (tests/data/wordset/
// make_pages.sh), made when the producers are installed: the shares of
// poppler's words and mutool's lines found, per file and over the set.
TEST(ContentParserExPeer, RunsAgreeWithThePeersOnTheWordSet) {
    if (!HasPeers()) GTEST_SKIP() << "poppler-utils and mupdf-tools are needed";
    if (!Testing::Succeeds("command -v soffice && command -v pdflatex && command -v ps2pdf"))
        GTEST_SKIP() << "LibreOffice, pdflatex and ghostscript are needed";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-wordset-" + std::to_string(getpid()));
    const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "wordset" / "make_pages.sh";
    ASSERT_TRUE(Testing::Succeeds("sh '" + script.string() + "' '" + folder.string() + "'"));
    double words = 0, matched = 0, lines = 0, equal = 0;
    for (const char* name : {"latex.pdf", "writer.pdf", "docx.pdf", "cairo.pdf", "ps2pdf.pdf", "cjk.pdf"}) {
        SCOPED_TRACE(name);
        const std::string output = CompareRuns(folder / name);
        std::printf("%s: %s\n", name, output.c_str());
        ASSERT_GT(Figure(output, "words", "total"), 0) << output;
        words += Figure(output, "words", "total");
        matched += Figure(output, "words", "matched");
        lines += Figure(output, "lines", "total");
        equal += Figure(output, "lines", "equal");
    }
    std::printf("word set: %.0f of %.0f words, %.0f of %.0f lines\n", matched, words, equal, lines);
    fs::remove_all(folder);
    EXPECT_GE(matched, 0.99 * words);
    EXPECT_GE(equal, 0.99 * lines);
}

// The text of every page's runs per marked-content identifier, as
// tagged_text.py prints pdfminer's: "page mcid text", white space removed.
std::string TextPerMCID(CDocument& document) {
    std::map<std::pair<int, std::string>, std::string> texts;
    for (int number = 1; number <= document.GetPageCount(); ++number) {
        for (const Testing::TElement& element :
             Testing::ExtractPage(document, document.GetPage(number), {})) {
            const Testing::TRun& run = element.run;
            std::string& text = texts[{number, run.hasMCID ? std::to_string(run.mcid) : "none"}];
            for (const char c : run.text) {
                if (c != ' ' && c != '\t') text += c;
            }
        }
    }
    std::string out;
    for (const auto& [key, text] : texts) {
        if (!text.empty()) out += std::to_string(key.first) + " " + key.second + " " + text + "\n";
    }
    return out;
}

TEST(ContentParserExPeer, TextPerMarkedContentIdentifierAgreesWithPdfminer) {
    if (!Testing::Succeeds("command -v pdf2txt >/dev/null")) GTEST_SKIP() << "python3-pdfminer is needed";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-tagged-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Nested sequences with and without identifiers, and text after an EMC.
    const std::string nested =
        "/P <</MCID 0>> BDC BT /F1 12 Tf 10 80 Td (Alpha) Tj ET /Span BMC BT /F1 12 Tf 10 60 Td (Beta) Tj ET "
        "EMC EMC BT /F1 12 Tf 10 40 Td (Gamma) Tj ET /P <</MCID 1>> BDC BT /F1 12 Tf 100 80 Td (Delta) Tj "
        "/Span <</MCID 2>> BDC (Eps) Tj EMC ET EMC";
    std::ofstream(folder / "nested.pdf", std::ios::binary)
        << Testing::PageFile(nested, "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>");
    std::vector<fs::path> files = {folder / "nested.pdf"};
    // LibreOffice's tagged export, in a private profile.
    if (Testing::Succeeds("command -v soffice >/dev/null") &&
        Testing::Succeeds(
            "soffice -env:UserInstallation=file://" + folder.string() +
            "/profile --headless --convert-to "
            "'pdf:writer_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}' "
            "--outdir '" +
            folder.string() + "' '" + (kProducers / "writer.fodt").string() + "' >/dev/null 2>&1"))
        files.push_back(folder / "writer.pdf");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(OpenFile(document, file));
        const std::string peer =
            Testing::Output(std::string(Testing::kPython) + " '" + (kProducers / "tagged_text.py").string() +
                            "' '" + file.string() + "'");
        ASSERT_FALSE(peer.empty());
        EXPECT_EQ(TextPerMCID(document), peer);
    }
    EXPECT_EQ(files.size(), 2u) << "soffice made no tagged file";
    fs::remove_all(folder);
}

TEST(ContentParserExPeer, AnEvenOddDonutKeepsItsHoleWhenItsFragmentIsDrawnAgain) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "poppler-utils is needed";
    // Drawn at twice its size: the fragment is in page space.
    const std::string donut = "2 0 0 2 0 0 cm 10 10 80 30 re 30 15 40 20 re f*";
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(Testing::PageFile(donut, "<<>>")), CTextString(), false));
    Testing::TExtractOptions options;
    options.paths = true;
    const std::vector<Testing::TElement> elements =
        Testing::ExtractPage(document, document.GetPage(1), options);
    ASSERT_EQ(elements.size(), 1u);
    const std::optional<Testing::CRaster> page =
        Testing::Render(Testing::TRenderer::ePoppler, Testing::PageFile(elements[0].path, "<<>>"));
    ASSERT_TRUE(page.has_value());
    // The page is 200 x 100: the ring at (30, 50), the hole at (100, 50),
    // outside at (190, 50); rows run from the top.
    EXPECT_LT(page->At(30, 49)[0], 64);
    EXPECT_GT(page->At(100, 49)[0], 192);
    EXPECT_GT(page->At(190, 49)[0], 192);
}

}  // namespace
}  // namespace PDF
