// The extractors against Debian's readers on files of real producers and on
// pikepdf's files (tests/data/extractor/make_fixtures.py): text runs through
// forms and patterns against mutool's painted glyphs, page labels against
// pikepdf's, images against pdfimages, fonts against pdffonts, attachments
// against qpdf and the outline against pikepdf's walk; and the hostile files
// the script makes, which must end without changing the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "extractor_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "zidive/content/pdfextractor.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);
const fs::path kFixtures = kData / "extractor";

struct COpenedFile {
    explicit COpenedFile(const fs::path& path) {
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        opened = document.Open(input.Get(), CTextString(), false);
        extractor.OnSetDocument(&document);
    }
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    CExtractor extractor;
    bool opened = false;
};

std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string Utf8(const unsigned short* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) Testing::AppendUTF8(out, *text);
    return out;
}

// compare_trace.py's verdict on the content extractor's runs of every page.
std::string CompareWithTrace(const fs::path& file, const std::string& skip = "") {
    COpenedFile opened(file);
    if (!opened.opened) return "";
    std::string json;
    for (int number = 1; number <= opened.document.GetPageCount(); ++number)
        Testing::WriteRunsJSON(json, number,
                               Testing::ExtractAll(opened.document, opened.document.GetPage(number)));
    const fs::path runs =
        fs::temp_directory_path() / ("cvrn-extractor-" + std::to_string(getpid()) + ".json");
    std::ofstream(runs) << json;
    const std::string output =
        Testing::Output(std::string(Testing::kPython) + " " + Quote(kFixtures / "compare_trace.py") + " " +
                        Quote(file) + " " + Quote(runs) + " " + skip);
    fs::remove(runs);
    return output;
}

TEST(ExtractorPeer, RunsThroughFormsAndPatternsArePaintedAsMutoolPaintsThem) {
    if (!Testing::Succeeds("command -v mutool >/dev/null")) GTEST_SKIP() << "mupdf-tools is needed";
    // mutool also paints the cell of the uncoloured pattern ("stencil"),
    // which is no content of the page's own colours and is not read here.
    // latex.pdf's glyphs without Unicode values give U+FFFD there, a guess
    // here, and gs-ttf.pdf's characters beyond U+FFFF several U+FFFD there;
    // their glyphs are compared by the extraction parser's producer test.
    struct Case {
        fs::path file;
        const char* skip;
    } cases[] = {
        {kFixtures / "forms.pdf", ""},
        {kFixtures / "tiling.pdf", "stencil"},
        {kData / "producers" / "writer.pdf", ""},
        {kData / "producers" / "gs-urw.pdf", ""},
        {kData / "producers" / "cairo-ttf.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::string output = CompareWithTrace(c.file, c.skip);
        std::printf("%s: %s\n", c.file.filename().c_str(), output.c_str());
        EXPECT_NE(output.find("\"equal\": true"), std::string::npos) << output;
        std::smatch error;
        ASSERT_TRUE(std::regex_search(output, error, std::regex("\"max_origin_error\": ([-0-9.e]+)")))
            << output;
        EXPECT_LE(std::stod(error[1]), 0.05) << output;
    }
}

// Text that lies in a text field's and a free text's appearances comes out
// after the page's own, word for word as mutool's structured text reads it
// (tests/data/annotation/annotated_text.py); the link without appearance
// adds none.
TEST(ExtractorPeer, AnnotationTextComesOutAsMutoolsStructuredText) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v mutool >/dev/null"))
        GTEST_SKIP() << "needs python3-pikepdf and mupdf-tools";
    const fs::path script = kData / "annotation" / "annotated_text.py";
    const fs::path file = fs::temp_directory_path() / ("cvrn-annotated-" + std::to_string(getpid()) + ".pdf");
    ASSERT_TRUE(
        Testing::Succeeds(std::string(Testing::kPython) + " " + Quote(script) + " make " + Quote(file)));
    std::istringstream listed(
        Testing::Output(std::string(Testing::kPython) + " " + Quote(script) + " stext " + Quote(file)));
    std::multiset<std::string> theirs{std::istream_iterator<std::string>(listed), {}};
    COpenedFile opened(file);
    ASSERT_TRUE(opened.opened);
    std::vector<std::string> ours;
    for (const std::string& text :
         Testing::RunTexts(Testing::ExtractAll(opened.document, opened.document.GetPage(1)))) {
        std::istringstream words(text);
        ours.insert(ours.end(), std::istream_iterator<std::string>(words), {});
    }
    EXPECT_EQ(std::multiset<std::string>(ours.begin(), ours.end()), theirs);
    // In painting order: the page, then the annotations in Annots order.
    EXPECT_EQ(ours, (std::vector<std::string>{"Page", "words", "Field", "value", "Free", "text", "words"}));
    fs::remove(file);
}

TEST(ExtractorPeer, PageLabelsAgreeWithPikepdf) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is needed";
    for (const char* name : {"labels.pdf", "labels-tree.pdf", "latex-labels.pdf"}) {
        SCOPED_TRACE(name);
        const fs::path file = kFixtures / name;
        std::stringstream peer(Testing::Output(std::string(Testing::kPython) +
                                               " -c 'import pikepdf,sys; pdf = pikepdf.open(sys.argv[1]); "
                                               "[print(p.label) for p in pdf.pages]' " +
                                               Quote(file)));
        COpenedFile opened(file);
        ASSERT_TRUE(opened.opened);
        std::string label;
        int page = 1;
        for (; std::getline(peer, label); ++page) {
            const std::string mine = Utf8(opened.extractor.GetPageLabel(page));
            // Letters: pikepdf counts in base 26 (28 is ab), the page-label
            // format repeats the letter (28 is bb).
            const bool letters = std::string(name) == "labels.pdf" && page >= 5 && page <= 8;
            if (!letters) {
                EXPECT_EQ(mine, label) << "page " << page;
                continue;
            }
            const std::vector<std::string> expected = {"bb", "cc", std::string(77, 'X'),
                                                       std::string(77, 'Y')};
            EXPECT_EQ(mine, expected[page - 5]) << "page " << page << ", pikepdf " << label;
        }
        EXPECT_EQ(page - 1, opened.document.GetPageCount());
    }
}

// The numbers of a peer's listing, from a column given by its regex.
std::set<int> Numbers(const std::string& command, const std::string& line) {
    std::set<int> numbers;
    std::stringstream output(Testing::Output(command));
    std::string text;
    const std::regex pattern(line);
    std::smatch match;
    while (std::getline(output, text))
        if (std::regex_search(text, match, pattern)) numbers.insert(std::stoi(match[1]));
    return numbers;
}

TEST(ExtractorPeer, ResourcesAgreeWithPdfimagesPdffontsAndQpdf) {
    if (!Testing::Succeeds("command -v pdfimages >/dev/null && command -v qpdf >/dev/null"))
        GTEST_SKIP() << "poppler-utils and qpdf are needed";
    for (const fs::path& file : {kFixtures / "forms.pdf", kFixtures / "outline.pdf",
                                 kData / "producers" / "writer.pdf", kData / "producers" / "latex.pdf",
                                 kData / "producers" / "cairo-ttf.pdf", kData / "producers" / "gs-urw.pdf"}) {
        SCOPED_TRACE(file.filename().string());
        COpenedFile opened(file);
        ASSERT_TRUE(opened.opened);
        std::set<int> images, fonts;
        for (CImage* image = opened.extractor.GetFirstImageResource(); image != nullptr;
             image = opened.extractor.GetNextImageResource())
            images.insert((*image)->GetObjNumber());
        for (CFont* font = opened.extractor.GetFirstFontResource(); font != nullptr;
             font = opened.extractor.GetNextFontResource())
            fonts.insert(static_cast<const CObjectPtr&>(static_cast<const CPtrSemanticObject&>(*font))
                             ->GetObjNumber());
        // pdfimages -list: "page num type width height color comp bpc enc
        // interp object ID ...".
        EXPECT_EQ(images, Numbers("pdfimages -list " + Quote(file),
                                  "^\\s*\\d+\\s+\\d+\\s+\\w+\\s+\\d+\\s+\\d+\\s+\\S+\\s+\\d+\\s+\\d+\\s+\\S+"
                                  "\\s+\\S+\\s+(\\d+)"));
        // pdffonts: the object number is the second last column.
        EXPECT_EQ(fonts, Numbers("pdffonts " + Quote(file), "\\s(\\d+)\\s+\\d+\\s*$"));
        // qpdf names the embedded file streams.
        std::set<int> files;
        for (CObjectPtr spec = opened.extractor.GetFirstEmbeddedFile(); spec != nullptr;
             spec = opened.extractor.GetNextEmbeddedFile())
            files.insert(spec->GetEntry("EF")->GetEntry("F")->GetObjNumber());
        EXPECT_EQ(files, Numbers("qpdf --list-attachments " + Quote(file), "-> (\\d+),\\d+"));
    }
}

TEST(ExtractorPeer, OutlineAgreesWithPikepdfsWalk) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is needed";
    const fs::path file = kFixtures / "outline.pdf";
    const std::string peer =
        Testing::Output(std::string(Testing::kPython) +
                        " -c 'import pikepdf,sys\n"
                        "def walk(items, level):\n"
                        "    for item in items:\n"
                        "        print(level, item.title)\n"
                        "        walk(item.children, level + 1)\n"
                        "with pikepdf.open(sys.argv[1]).open_outline(max_depth=100) as tree:\n"
                        "    walk(tree.root, 1)' " +
                        Quote(file));
    COpenedFile opened(file);
    ASSERT_TRUE(opened.opened);
    std::string mine;
    for (COutlineItem* item = opened.extractor.GetFirstOutlineItem(); item != nullptr;
         item = opened.extractor.GetNextOutlineItem(100, false))
        mine +=
            std::to_string(opened.extractor.GetCurrentOutlineLevel()) + " " + Utf8(item->GetTitle()) + "\n";
    EXPECT_EQ(mine, peer);
    EXPECT_NE(mine.find("25 Deep 25\n"), std::string::npos);
}

// The hostile files opened for update: extracting must leave nothing to
// write, so closing them gives the input's bytes, which qpdf checks.
TEST(ExtractorPeer, HostileFilesEndAndChangeNothing) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v qpdf >/dev/null"))
        GTEST_SKIP() << "python3-pikepdf and qpdf are needed";
    const fs::path work = fs::temp_directory_path() / ("cvrn-hostile-" + std::to_string(getpid()));
    fs::create_directories(work);
    ASSERT_TRUE(Testing::Succeeds(std::string(Testing::kPython) + " " +
                                  Quote(kFixtures / "make_fixtures.py") + " --hostile " + Quote(work)));
    for (const char* name :
         {"hostile-pattern.pdf", "hostile-chain.pdf", "hostile-doubling.pdf", "hostile-outline.pdf"}) {
        SCOPED_TRACE(name);
        std::ifstream in(work / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        Testing::CUpdatedDocument file(bytes);
        ASSERT_TRUE(file.opened);
        CExtractor extractor;
        extractor.OnSetDocument(&file.document);
        const auto read = std::chrono::steady_clock::now();
        const std::vector<Testing::TElement> runs =
            Testing::ExtractAll(file.document, file.document.GetPage(1));
        const auto extracted = std::chrono::steady_clock::now();
        EXPECT_LE(runs.size(), 5000u);
        int items = 0;
        for (COutlineItem* item = extractor.GetFirstOutlineItem(); item != nullptr && items < 10;
             item = extractor.GetNextOutlineItem(100, false))
            ++items;
        EXPECT_LE(items, 2);
        std::size_t forms = 0;
        for (CObjectPtr form = extractor.GetFirstFormResource(); form != nullptr;
             form = extractor.GetNextFormResource())
            ++forms;
        EXPECT_LE(forms, 100'000u);
        // What each step took, for the record: opening, the page's runs,
        // the document's lists.
        const auto ms = [](auto from, auto to) {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
        };
        const auto listed = std::chrono::steady_clock::now();
        std::printf("%s: %zu runs, %zu forms; open %lld ms, runs %lld ms, lists %lld ms\n", name, runs.size(),
                    forms, ms(start, read), ms(read, extracted), ms(extracted, listed));
        EXPECT_FALSE(file.document.IsModified());
        const std::string written = file.Written();
        EXPECT_EQ(written.size(), bytes.size());
        EXPECT_TRUE(written == bytes);
        const fs::path saved = work / "saved.pdf";
        std::ofstream(saved, std::ios::binary) << written;
        EXPECT_TRUE(Testing::Succeeds("qpdf --check " + Quote(saved) + " >/dev/null"));
    }
    fs::remove_all(work);
}

}  // namespace
}  // namespace PDF
