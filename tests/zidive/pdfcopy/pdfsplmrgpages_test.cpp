// The page-range copy of the split/merge copier: ranges, rotation, the
// refusal of one page's annotations, the page group of PDF/A output, the
// output intent and the optional content of merged inputs, read back by
// the library and by pikepdf and qpdf (the copies of whole files in
// pdfsplmrgpages_corpus_test.cpp).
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
#include "wholefile_support.h"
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
print(str(pikepdf.open(sys.argv[1]).Root.OCProperties.D.get('/Name', 'no name')))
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
    // The first input's properties are taken as they are, its default
    // configuration without a name.
    EXPECT_NE(read.find("no name"), std::string::npos) << read;
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
