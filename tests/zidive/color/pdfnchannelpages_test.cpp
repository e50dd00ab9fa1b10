// The NChannel pages of tests/data/colorspaces/make_nchannel.py (pikepdf):
// their colours mix to the CMYK colours numpy computes by the mixing rule and
// convert to the pixels ghostscript draws through the tint transforms, which
// mix the same way; and an update of the file written after converting every
// colour adds no object, as qpdf reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "colorspace_support.h"
#include "document/pdfbtree.h"
#include "pdfcolorspace_fuzz.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

// How far a converted colour may lie from ghostscript's pixel, per channel.
constexpr int kTolerance = 4;
// How far a mixture of samples may lie from the rule's, per byte: tints taken
// to bytes, each colorant's colour to bytes, products truncated.
constexpr int kSampleTolerance = 3;

// One "N " line of the script's output: the tints that go in, the CMYK colour expected of the
// mixing rule and the RGB pixel expected of ghostscript. The first two are fractions, gs is in
// bytes.
struct TPatch {
    int page = 0;
    DOC::CColor tints;
    double cmyk[4] = {};
    int gs[3] = {};
};

// "N page k n t1 .. tn cmyk c m y k gs r g b"
TPatch ReadPatch(const std::string& line) {
    // Drops the leading "N ", so the line must begin with those two characters; SetUpTestSuite
    // checks that before it calls.
    std::istringstream words(line.substr(2));
    TPatch patch;
    // The index within the page is read to step over it and then dropped; patches are matched
    // later by their order in s_patches.
    int index = 0, n = 0;
    std::string label;
    words >> patch.page >> index >> n;
    for (int i = 0; i < n; ++i) words >> patch.tints.m_components[patch.tints.m_count++];
    // label swallows the words "cmyk" and "gs" that separate the groups of numbers.
    words >> label >> patch.cmyk[0] >> patch.cmyk[1] >> patch.cmyk[2] >> patch.cmyk[3];
    words >> label >> patch.gs[0] >> patch.gs[1] >> patch.gs[2];
    return patch;
}

// Rounds to the nearest byte where a cast would truncate: 0.5 gives 127.5 and so 128.
int Byte(double v) {
    return static_cast<int>(std::lround(v * 255));
}

// The script runs once for the suite and leaves its folder, patches and file bytes in static
// members. The tests read these and open their own copy of the file, so one test's changes to a
// document do not reach the other.
class NChannelPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaving here keeps s_patches empty, which SetUp turns into a skip, and s_folder empty,
        // which tells TearDownTestSuite that there is nothing to remove.
        if (!Testing::HasPython("pikepdf") || !Testing::HasPython("numpy") || !Testing::HasPython("PIL") ||
            !Testing::Succeeds("gs --version") || !Testing::Succeeds("qpdf --version"))
            return;
        // The process id keeps test processes running at the same time out of each other's folder.
        s_folder = std::filesystem::temp_directory_path() / ("cvrn-nchannel-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        std::ifstream script(CVRN_TEST_DATA_DIR + "/colorspaces/make_nchannel.py");
        // The script's text is handed to Python with the quoted folder as its argument. It leaves
        // nchannel.pdf there and prints the expected colours, so it has to run before the file is
        // read below.
        std::istringstream lines(Testing::RunPython(std::string(std::istreambuf_iterator<char>(script), {}),
                                                    "'" + s_folder.string() + "'"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("N ", 0) == 0) s_patches.push_back(ReadPatch(line));
        std::ifstream file(s_folder / "nchannel.pdf", std::ios::binary);
        s_file.assign(std::istreambuf_iterator<char>(file), {});
    }
    static void TearDownTestSuite() {
        if (!s_folder.empty()) std::filesystem::remove_all(s_folder);
    }
    void SetUp() override {
        if (s_patches.empty()) GTEST_SKIP() << "pikepdf, numpy, PIL, ghostscript or qpdf missing";
    }

    // The file opened from memory, converting with ghostscript's profiles.
    struct COpened {
        explicit COpened(bool forUpdate) {
            // The whole file is copied into the stream, then Reset puts the position back to the
            // start for Open to read from.
            m_memory->Write(reinterpret_cast<const unsigned char*>(s_file.data()), s_file.size());
            m_memory->Reset();
            EXPECT_TRUE(m_document.Open(m_memory.Get(), CTextString(), forUpdate));
            m_document.SetCMS(DOC::CCMS::Create("lcms", Testing::kGhostscriptRGB, Testing::kGhostscriptCMYK));
        }
        // The tests number pages from 1. The page and resources wrappers are temporaries gone on
        // return, so the space must not depend on them.
        CColorSpace* Space(int page) {
            return CResources(CPage(m_document.GetPageTree()->GetPage(page)).GetResources())
                .GetColorSpace(&m_document, "CS");
        }

        // The document takes the context's address, so the context is declared first: members are
        // built in this order and destroyed in reverse, the document before the stream and the
        // context.
        Testing::CCollectingContext m_context;
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_memory{new ZAZ::CMemoryStream};
        CDocument m_document{&m_context};
    };

    static std::filesystem::path s_folder;
    static std::vector<TPatch> s_patches;
    static std::string s_file;
};

std::filesystem::path NChannelPages::s_folder;
std::vector<TPatch> NChannelPages::s_patches;
std::string NChannelPages::s_file;

TEST_F(NChannelPages, ColoursMixByTheRuleAndDrawAsGhostscript) {
    COpened pages(false);
    double worstCMYK = 0;
    int worstSample = 0, worstRGB = 0;
    // Sample bytes of the patches by page, gathered in the first loop and converted again as whole
    // rows in the second.
    std::map<int, std::vector<unsigned char>> rows;
    for (const TPatch& patch : s_patches) {
        // The bytes gathered so far give the patch number: 12 bytes on a page of four colorants
        // mean patch 3. This holds because the row grows at the end of the loop body.
        SCOPED_TRACE("page " + std::to_string(patch.page) + " patch " +
                     std::to_string(rows[patch.page].size() / static_cast<std::size_t>(patch.tints.m_count)));
        CColorSpace* space = pages.Space(patch.page);
        ASSERT_NE(space, nullptr);
        ASSERT_EQ(space->GetComponentsPerPixel(), patch.tints.m_count);
        double cmyk[4];
        ASSERT_TRUE(space->ColorToCMYK(patch.tints, cmyk));
        std::vector<unsigned char> samples;
        // The same tints as bytes, for the sample form of the conversion. Rounding them is one
        // reason why its result is compared less strictly than that of the exact colour.
        for (int i = 0; i < patch.tints.m_count; ++i)
            samples.push_back(static_cast<unsigned char>(Byte(patch.tints.m_components[i])));
        unsigned char mixed[4];
        ASSERT_TRUE(space->ColorToCMYK(samples.data(), mixed, 1));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(cmyk[i], patch.cmyk[i], 1e-9) << i;
            EXPECT_NEAR(mixed[i], Byte(patch.cmyk[i]), kSampleTolerance) << i;
            // The largest deviations are kept for the summary printed at the end, which shows how
            // much of the tolerance is used even when the test passes.
            worstCMYK = std::max(worstCMYK, std::fabs(cmyk[i] - patch.cmyk[i]));
            worstSample = std::max(worstSample, std::abs(mixed[i] - Byte(patch.cmyk[i])));
        }
        double rgb[3];
        ASSERT_TRUE(space->ColorToRGB(patch.tints, rgb));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Byte(rgb[i]), patch.gs[i], kTolerance) << i;
            worstRGB = std::max(worstRGB, std::abs(Byte(rgb[i]) - patch.gs[i]));
        }
        rows[patch.page].insert(rows[patch.page].end(), samples.begin(), samples.end());
    }
    // Each page's patches as one row of samples.
    for (const auto& [page, row] : rows) {
        CColorSpace* space = pages.Space(page);
        // Sixteen patches of four colorants make a row of 64 bytes and so 16 pixels.
        const int pixels = static_cast<int>(row.size()) / space->GetComponentsPerPixel();
        std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(pixels));
        ASSERT_TRUE(space->ColorToRGB(row.data(), rgb.data(), pixels, DOC::CCMS::eFormatRGB));
        // k counts the patches of this page alone. The row was filled in the order of s_patches,
        // so the k-th of them belongs to pixel k.
        int k = 0;
        for (const TPatch& patch : s_patches) {
            if (patch.page != page) continue;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(rgb[3 * k + i], patch.gs[i], kTolerance) << page << " " << k;
            ++k;
        }
    }
    // Without these counts, script output that lacks pages or patches would pass, since the loops
    // check just what was printed.
    EXPECT_EQ(rows.size(), 5U);
    EXPECT_EQ(s_patches.size(), 5U * 16);
    std::cout << s_patches.size() << " patches: CMYK off numpy's by " << worstCMYK << ", samples by "
              << worstSample << "/255; RGB off ghostscript's by " << worstRGB << "/255" << std::endl;
}

// The number of objects of the cross-reference qpdf reads in file.
int ObjectCount(const std::filesystem::path& file) {
    std::istringstream lines(Testing::Output("qpdf --show-xref '" + file.string() + "'"));
    int count = 0;
    // An entry of the table is printed as number/generation, a colon and its kind, so a line with
    // ": " counts as one object; the comparison adds 1 or 0.
    for (std::string line; std::getline(lines, line);) count += line.find(": ") != std::string::npos;
    return count;
}

TEST_F(NChannelPages, UpdateAfterConvertingEveryColourAddsNoObject) {
    std::string updated;
    {
        // Opened for update, in a block of its own, so that the document is gone before its result
        // is examined.
        COpened file(true);
        for (int page = 1; page <= 5; ++page) {
            CColorSpace* space = file.Space(page);
            ASSERT_NE(space, nullptr);
            Fuzzing::Walk(space);
            double rgb[3];
            for (const TPatch& patch : s_patches)
                if (patch.page == page) {
                    EXPECT_TRUE(space->ColorToRGB(patch.tints, rgb));
                }
        }
        // Something to write, so that the update is made.
        file.m_document.SetModified(true);
        // The update goes to the stream the document was opened from. m_memory still holds that
        // stream after Close, and it is rewound to be read from the first byte.
        ASSERT_TRUE(file.m_document.Flush());
        ASSERT_TRUE(file.m_document.Close());
        file.m_memory->Reset();
        updated = Testing::ReadAll(file.m_memory.Get());
    }
    ASSERT_GT(updated.size(), s_file.size());
    // An incremental update appends: the old file must remain, byte for byte, as the beginning of
    // the new one.
    EXPECT_EQ(updated.compare(0, s_file.size(), s_file), 0);
    const std::filesystem::path path = s_folder / "updated.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before qpdf opens it.
    std::ofstream(path, std::ios::binary) << updated;
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "'"));
    const int objects = ObjectCount(s_folder / "nchannel.pdf");
    // Two failed listings would both count 0 and compare equal, so the original must show some
    // objects first.
    EXPECT_GT(objects, 0);
    EXPECT_EQ(ObjectCount(path), objects);
}

}  // namespace
}  // namespace PDF
