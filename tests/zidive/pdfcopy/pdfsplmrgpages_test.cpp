// The page-range copy of the split/merge copier: ranges, rotation, the
// refusal of one page's annotations, the page group of PDF/A output, the
// output intent and the optional content of merged inputs, read back by
// the library and by pikepdf and qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "tool_support.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {
namespace {

using Fuzzing::CPageCopyDriver;
using Testing::CMerge;
using Testing::ReadFileBytes;

// The page-copy word of the first host: shared resources, optional content.
constexpr unsigned kHostWord = 0xA00;

std::filesystem::path PagesData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrgpages" / name;
}

std::string Saved(const std::string& bytes, const std::string& suffix) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-pages-" + std::to_string(getpid()) + suffix + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The /Rotate of each page of bytes, 0 where there is none.
std::vector<int> Rotations(const std::string& bytes) {
    CMerge reopened;
    CSplMrgInputDocument* document = reopened.AddInput(bytes);
    std::vector<int> rotations;
    if (document == nullptr) return rotations;
    for (int page = 1; page <= document->GetPageCount(); ++page) {
        const CObjectPtr rotate = document->GetPageTree()->GetPage(page)->GetEntry("Rotate");
        rotations.push_back(rotate != nullptr ? rotate->GetIntegerValue() : 0);
    }
    return rotations;
}

TEST(SplMrgPagesTest, RangesOutsideTheInputAreRefused) {
    const std::string bytes = ReadFileBytes(PagesData("rotate.pdf"));
    const struct {
        int first, last;
        bool copied;
        int pages;
    } cases[] = {
        {2, 0, true, 4},  {1, 9, true, 5},  {3, 3, true, 1},
        {0, 3, false, 0}, {6, 6, false, 0}, {4, 2, false, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.first) + "-" + std::to_string(test.last));
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(bytes);
        ASSERT_NE(input, nullptr);
        CPageCopyDriver copier(input, merge.Output(), kHostWord);
        Testing::CArgumentContext context;
        copier.ReportTo(&context);
        EXPECT_EQ(copier.CopyPages(test.first, test.last), test.copied);
        EXPECT_EQ(merge.Output()->GetPageCount(), test.pages);
        ASSERT_EQ(context.reports.size(), test.copied ? 0u : 1u);
        if (!test.copied) EXPECT_EQ(context.reports[0].code, CSplMrgCopier::kNoSuchPage);
    }
}

TEST(SplMrgPagesTest, RotationIsAQuarterTurnInOneTurn) {
    // /Rotate 2147483647, 2147483610 (a multiple of 90), -90, 45 (none) and
    // 270, turned further by the copier.
    const struct {
        int rotate;
        std::vector<int> expected;
    } cases[] = {
        {0, {0, 90, 270, 0, 270}},
        {270, {270, 0, 180, 270, 180}},
        {-450, {270, 0, 180, 270, 180}},
        {90, {90, 180, 0, 90, 0}},
    };
    const std::string bytes = ReadFileBytes(PagesData("rotate.pdf"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rotate);
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(bytes);
        ASSERT_NE(input, nullptr);
        CPageCopyDriver copier(input, merge.Output(), kHostWord);
        copier.SetRotate(test.rotate);
        ASSERT_TRUE(copier.CopyPages(1, 0));
        EXPECT_EQ(Rotations(merge.Close()), test.expected);
    }
}

TEST(SplMrgPagesTest, AHugeObjectNumberCostsNoTableOfItsSize) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(PagesData("bignumber.pdf")));
    ASSERT_NE(input, nullptr);
    CPageCopyDriver copier(input, merge.Output(), kHostWord);
    ASSERT_TRUE(copier.CopyPages(1, 0));
    EXPECT_LT(input->GetDigests().GetReservedBytes(), 1 << 20);
    const std::string copied = merge.Close();
    EXPECT_TRUE(Testing::QpdfAccepts(copied));
}

TEST(SplMrgPagesTest, ARefusedFileAttachmentAbandonsOnlyItsOwnPage) {
    CMerge merge;
    merge.Output()->SetCompliance(ePDFA3b);
    CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(PagesData("attachment.pdf")));
    ASSERT_NE(input, nullptr);
    CPageCopyDriver copier(input, merge.Output(), kHostWord | CSplMrgCopier::kCopyAnnotations);
    Testing::CArgumentContext context;
    copier.ReportTo(&context);
    ASSERT_TRUE(copier.OnSetupCopyPages(1, 2, true));
    EXPECT_EQ(copier.OnDoCopyPage(1), nullptr);
    // Page 2's only annotation, a link, is dropped: its /Annots copies to
    // null, which is no refusal.
    const CObjectPtr second = copier.OnDoCopyPage(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetEntry("Annots"), nullptr);
    EXPECT_NE(second->GetEntry("Contents"), nullptr);
    ASSERT_FALSE(context.reports.empty());
    EXPECT_EQ(context.reports[0].code, CSplMrgCopier::kFileAttachmentRefused);
    EXPECT_TRUE(copier.OnTeardownCopyPages(1, 2));
    // Without the copy of annotations nothing is refused.
    CMerge plain;
    plain.Output()->SetCompliance(ePDFA3b);
    CSplMrgInputDocument* again = plain.AddInput(ReadFileBytes(PagesData("attachment.pdf")));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(CPageCopyDriver(again, plain.Output(), kHostWord).CopyPages(1, 0));
}

// For each page: its group's /S, whether it has /CS, /I and /K; "-" for a
// page without group. Then the number of output intents.
constexpr const char* kGroupScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    group = page.obj.get('/Group')
    if group is None:
        print('-')
    else:
        print(str(group.get('/S')), '/CS' in group, group.get('/I'), group.get('/K'))
print(len(pdf.Root.get('/OutputIntents', [])))
)";

TEST(SplMrgPagesTest, PdfA2OutputTakesTheIntentAndGroupsTransparentPages) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    CMerge merge;
    merge.Output()->SetCompliance(ePDFA2b);
    CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(PagesData("group.pdf")));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input->GetOutputIntent(), nullptr);
    CPageCopyDriver copier(input, merge.Output(), kHostWord);
    ASSERT_TRUE(copier.CopyPages(1, 0));
    ASSERT_TRUE(copier.CopyOutputIntent());
    ASSERT_NE(merge.Output()->GetOutputIntent(), nullptr);
    // An output with an intent takes no other.
    EXPECT_FALSE(copier.CopyOutputIntent());
    const std::string path = Saved(merge.Close(), "group");
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    EXPECT_EQ(Testing::RunPython(kGroupScript, "'" + path + "'"),
              "/Transparency True True True\n"
              "/Transparency True None None\n"
              "/Transparency True None None\n"
              "-\n"
              "1\n");
    std::filesystem::remove(path);
}

// The names of the groups of argv[1:] as a merge appends them: OCGs, OFF
// (the groups off by the base state included) and Order, one line each,
// from the inputs and then from the output argv[1].
constexpr const char* kOCScript = R"(
import sys, pikepdf
def names(items):
    out = []
    for item in items:
        if isinstance(item, pikepdf.Array):
            out.append('[' + ' '.join(names(item)) + ']')
        elif isinstance(item, pikepdf.String):
            out.append('"' + str(item) + '"')
        else:
            out.append(str(item.Name))
    return out
def lists(path):
    props = pikepdf.open(path).Root.OCProperties
    groups, d = list(props.OCGs), props.D
    off = list(d.get('/OFF', []))
    if d.get('/BaseState') == pikepdf.Name.OFF:
        on = [g.objgen for g in d.get('/ON', [])]
        off = [g for g in groups if g.objgen not in on]
    return names(groups), names(off), names(d.get('/Order', []))
expected = [[], [], []]
for path in sys.argv[2:]:
    for total, part in zip(expected, lists(path)):
        total.extend(part)
for one, two in zip(expected, lists(sys.argv[1])):
    print(' '.join(one) == ' '.join(two), ' '.join(two))
print(str(pikepdf.open(sys.argv[1]).Root.OCProperties.D.Name))
)";

TEST(SplMrgPagesTest, MergedInputsBringTheirOptionalContent) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const std::filesystem::path data = std::filesystem::path(CVRN_TEST_DATA_DIR) / "optionalcontent";
    const std::vector<std::string> inputs = {(data / "order.pdf").string(), (data / "baseoff.pdf").string(),
                                             (data / "order.pdf").string()};
    CMerge merge;
    int pages = 0;
    for (const std::string& path : inputs) {
        CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(path));
        ASSERT_NE(input, nullptr);
        pages += input->GetPageCount();
        ASSERT_TRUE(CPageCopyDriver(input, merge.Output(), kHostWord).CopyPages(1, 0));
    }
    EXPECT_EQ(merge.Output()->GetPageCount(), pages);
    const std::string path = Saved(merge.Close(), "oc");
    const std::string read = Testing::RunPython(
        kOCScript, "'" + path + "' '" + inputs[0] + "' '" + inputs[1] + "' '" + inputs[2] + "'");
    EXPECT_EQ(read.substr(0, 5), "True ") << read;
    EXPECT_EQ(read.find("False"), std::string::npos) << read;
    EXPECT_NE(read.find("Initial View"), std::string::npos) << read;
    std::filesystem::remove(path);
}

// ------------------------------------------------ whole files, by the tools

const std::filesystem::path kManuals = "/usr/share/doc/texlive-doc/latex/base";

// A scratch folder of one file's checks, removed at their end.
struct CFolder {
    CFolder() { std::filesystem::create_directories(path); }
    ~CFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-pages-all-" + std::to_string(getpid()));
};

// The pages of path drawn at 72 dpi in gray by pdftoppm, in page order.
std::vector<std::filesystem::path> Draw(const std::string& path, const std::filesystem::path& folder,
                                        const char* prefix) {
    std::vector<std::filesystem::path> pages;
    // The host word copies no annotations: they are not drawn.
    if (!Testing::Succeeds("pdftoppm -r 72 -gray -hide-annotations '" + path + "' '" +
                           (folder / prefix).string() + "'"))
        return pages;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(prefix) + "-", 0) == 0)
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The share of pixels of two binary PGM files more than 16 levels apart, in
// thousandths; 1000 when they differ in size or cannot be read.
int ApartPerMille(const std::filesystem::path& one, const std::filesystem::path& two) {
    const std::string a = ReadFileBytes(one), b = ReadFileBytes(two);
    if (a.size() != b.size() || a.empty()) return 1000;
    std::size_t apart = 0;
    // The headers are alike for alike sizes; a difference there counts too.
    for (std::size_t index = 0; index < a.size(); ++index)
        apart += std::abs(static_cast<unsigned char>(a[index]) - static_cast<unsigned char>(b[index])) > 16;
    return static_cast<int>(apart * 1000 / a.size());
}

int FontCount(const std::string& path) {
    const std::string listed = Testing::Output("pdffonts '" + path + "' 2>/dev/null");
    return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
}

// The boxes and rotations pdfinfo lists, a rotation that is no quarter turn
// given as 0, as the copy reads it.
std::string Boxes(const std::string& path) {
    std::istringstream listed(Testing::Output("pdfinfo -box -f 1 -l 100000 '" + path + "' 2>/dev/null"));
    std::string boxes;
    for (std::string line; std::getline(listed, line);) {
        if (line.rfind("Page ", 0) != 0) continue;
        if (const std::size_t at = line.find("rot:"); at != std::string::npos) {
            const int rotation = std::atoi(line.c_str() + at + 4);
            line = line.substr(0, at) + "rot: " + std::to_string(rotation % 90 != 0 ? 0 : rotation);
        } else if (line.find("Box:") == std::string::npos && line.find("size:") == std::string::npos) {
            continue;
        }
        boxes += line + "\n";
    }
    return boxes;
}

// The errors and warnings qpdf --check reports.
int QpdfErrors(const std::string& path) {
    const std::string found =
        Testing::Output("qpdf --check '" + path + "' 2>&1 | grep -c -E '^(WARNING|ERROR|qpdf: [^o])'");
    return std::atoi(found.c_str());
}

constexpr const char* kContentsScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(sum('/Contents' in page.obj for page in pdf.pages))
)";

// Copies every page of source with the host word, closes the copy and
// compares it with the source by the five tools; with eSkipPageContent
// added, no page has content.
void ExpectCopiedAsItIs(const std::filesystem::path& source) {
    SCOPED_TRACE(source.string());
    const CFolder folder;
    const std::string bytes = ReadFileBytes(source);
    std::string copied;
    {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(bytes);
        if (input == nullptr || input->GetPageCount() == 0) return;  // not a document this copies
        ASSERT_TRUE(CPageCopyDriver(input, merge.Output(), kHostWord).CopyPages(1, 0));
        copied = merge.Close();
    }
    ASSERT_FALSE(copied.empty());
    const std::string in = source.string(), out = (folder.path / "copy.pdf").string();
    std::ofstream(out, std::ios::binary) << copied;
    EXPECT_LE(QpdfErrors(out), QpdfErrors(in));
    EXPECT_EQ(Testing::Output("pdftotext -q '" + out + "' -"),
              Testing::Output("pdftotext -q '" + in + "' -"));
    EXPECT_LE(FontCount(out), FontCount(in));
    EXPECT_EQ(Boxes(out), Boxes(in));
    const auto drawn = Draw(out, folder.path, "out"), expected = Draw(in, folder.path, "in");
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t page = 0; page < drawn.size(); ++page)
        EXPECT_LE(ApartPerMille(drawn[page], expected[page]), 5) << "page " << page + 1;
    CMerge bare;
    CSplMrgInputDocument* again = bare.AddInput(bytes);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(
        CPageCopyDriver(again, bare.Output(), kHostWord | CSplMrgCopier::kSkipPageContent).CopyPages(1, 0));
    std::ofstream(out, std::ios::binary) << bare.Close();
    EXPECT_EQ(Testing::RunPython(kContentsScript, "'" + out + "'"), "0\n");
}

bool HasTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("pdftoppm -v") &&
           Testing::Succeeds("qpdf --version");
}

// The files of tests/data that qpdf reads without errors, and the manuals.
TEST(SplMrgPagesTest, EveryDataFileCopiesAsItIs) {
    if (!HasTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and qpdf";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CVRN_TEST_DATA_DIR)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".pdf" || path.string().find("/fuzz/") != std::string::npos) continue;
        if (!Testing::Succeeds("qpdf --check '" + path.string() + "' >/dev/null 2>&1")) continue;
        ExpectCopiedAsItIs(path);
    }
}

TEST(SplMrgPagesTest, EveryManualCopiesAsItIs) {
    if (!HasTools() || !std::filesystem::exists(kManuals)) GTEST_SKIP() << "needs texlive-latex-base-doc";
    for (const auto& entry : std::filesystem::directory_iterator(kManuals))
        if (entry.path().extension() == ".pdf") ExpectCopiedAsItIs(entry.path());
}

}  // namespace
}  // namespace PDF
