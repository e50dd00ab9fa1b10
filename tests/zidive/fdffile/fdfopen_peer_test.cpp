// Documents opened from exchange files, saved again, as qpdf and pdftoppm
// read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fdfopen_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

namespace PDF::Testing {
namespace {

namespace fs = std::filesystem;

// A line for each annotation of each page as qpdf --json gives them: the
// page, the subtype, the Rect, the colour and the contents.
constexpr const char* kListAnnots = R"(
import json, subprocess, sys
data = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, check=True).stdout)
objects = data['qpdf'][1]
def value(ref):
    return objects['obj:' + ref]['value'] if isinstance(ref, str) and ref.endswith(' R') else ref
def text(v):
    return v[2:] if isinstance(v, str) and v[:2] in ('u:', 'b:') else v
for page in data['pages']:
    for ref in value(value(page['object']).get('/Annots', [])):
        annot = value(ref)
        numbers = lambda key: ' '.join('%g' % n for n in value(annot.get(key, [])))
        print(page['pageposfrom1'], annot['/Subtype'][1:], numbers('/Rect'), '|', numbers('/C'), '|',
              text(annot.get('/Contents', '')))
)";

// What the exchange files add to the original's annotations.
constexpr const char* kFdfAnnots =
    "1 Text 72 700 90 720 | 1 0 0 | Checked by the reviewer\n"
    "1 Popup 100 600 300 700 |  | \n"
    "1 Highlight 72 640 272 660 | 1 1 0 | Important\n"
    "3 Ink 100 400 300 500 | 0 0 1 | A stroke\n"
    "3 Square 320 400 500 560 | 0 0.5 0 | A box\n";
constexpr const char* kXfdfAnnots =
    "1 Text 72 560 90 580 | 1 0 0 | Seen\n"
    "1 Popup 100 460 300 560 |  | \n"
    "1 Highlight 72 500 272 520 | 1 1 0 | Marked\n"
    "3 Ink 100 200 300 300 | 0 0 1 | Another stroke\n"
    "3 Square 320 200 500 360 | 0 0.501961 0 | Another box\n";

struct TCase {
    const char* file;
    const char* added;
    // Points inside the highlight (page 1) and the square (page 3).
    int highlightX, highlightY, squareX, squareY;
};

class FdfOpenPeerTest : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override {
        if (!Succeeds("qpdf --version") || !Succeeds("pdftoppm -v") || !HasPython("json"))
            GTEST_SKIP() << "qpdf or poppler-utils missing";
    }
    // The document opened from the exchange file, copied into saved.pdf.
    fs::path OpenAndSave(const char* file) {
        const fs::path saved = folder.root / "saved.pdf";
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        EXPECT_TRUE(document.Open(FileStream(folder.forms / file), CTextString(), false));
        CDocumentCopier copier(&document, nullptr);
        const CByteStreamPtr output(new ZAZ::CFileStream(saved.c_str(), ZAZ::CFileStream::eWrite, nullptr));
        EXPECT_TRUE(copier.SaveAs(output, CTextString(), CTextString(), -1, 128, nullptr, nullptr));
        return saved;
    }
    // The red, green and blue of a point of a page drawn at 72 dpi, from
    // the page's lower left corner.
    std::vector<int> Pixel(const fs::path& pdf, int page, int x, int y) {
        const fs::path image = folder.root / "page.ppm";
        const std::string number = std::to_string(page);
        EXPECT_TRUE(Succeeds("pdftoppm -r 72 -singlefile -f " + number + " -l " + number + " " +
                             pdf.string() + " " + (folder.root / "page").string()));
        const std::vector<unsigned char> bytes = LoadFile(image);
        // "P6\n612 792\n255\n", then rows from the top.
        const std::size_t header = std::string("P6\n612 792\n255\n").size();
        const std::size_t at = header + (static_cast<std::size_t>(791 - y) * 612 + x) * 3;
        if (bytes.size() < at + 3) return {};
        return {bytes[at], bytes[at + 1], bytes[at + 2]};
    }

    CFormsFolder folder{"fdfopenpeer"};
};

TEST_P(FdfOpenPeerTest, SavedDocumentHoldsThePdfAndTheAnnotations) {
    const fs::path saved = OpenAndSave(GetParam().file);
    EXPECT_EQ(Output("qpdf --show-npages " + saved.string()), "3\n");
    const std::string original = RunPython(kListAnnots, (folder.forms / "letter.pdf").string());
    EXPECT_EQ(RunPython(kListAnnots, saved.string()), original + GetParam().added);
    const std::string check = Output("qpdf --check " + saved.string() + " 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// The original is white where the highlight and the square are drawn.
TEST_P(FdfOpenPeerTest, RendersShowTheAnnotations) {
    const fs::path saved = OpenAndSave(GetParam().file);
    const TCase& c = GetParam();
    const fs::path original = folder.forms / "letter.pdf";
    EXPECT_EQ(Pixel(original, 1, c.highlightX, c.highlightY), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Pixel(original, 3, c.squareX, c.squareY), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Pixel(saved, 1, c.highlightX, c.highlightY), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(Pixel(saved, 3, c.squareX, c.squareY), (std::vector<int>{0, 128, 0}));
}

INSTANTIATE_TEST_SUITE_P(ExchangeFiles, FdfOpenPeerTest,
                         ::testing::Values(TCase{"letter.fdf", kFdfAnnots, 250, 650, 410, 480},
                                           TCase{"letter.xfdf", kXfdfAnnots, 250, 510, 410, 280}),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             return std::string(info.param.file).substr(7) == "fdf" ? std::string("Fdf")
                                                                                    : std::string("Xfdf");
                         });

}  // namespace
}  // namespace PDF::Testing
