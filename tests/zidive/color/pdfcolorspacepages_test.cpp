// The colour spaces of pages made by tests/data/colorspaces/make_pages.py,
// beside what ghostscript and mutool draw of them, what pikepdf reads of their
// palettes, the separations ghostscript's tiffsep device writes, and PIL's
// decoding of palette images; and the broken definitions of its hostile page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "colorspace_support.h"
#include "document/pdfbtree.h"
#include "hang_bound.h"
#include "pdfcolorspace_fuzz.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"

namespace PDF {
namespace {

// How far a converted colour may lie from ghostscript's pixel, per channel;
// further where it passes through 8-bit CMYK pixels (components truncated
// to bytes, then an optimised 8-bit transform), which ghostscript keeps in
// 16 bits.
constexpr int kTolerance = 4;
constexpr int kCMYKTolerance = 6;

bool ThroughCMYK(CColorSpace* space) {
    for (CColorSpace* part : {space, space->GetAlternate(), space->GetBase()})
        if (part != nullptr && part->GetComponentsPerPixel() == 4 &&
            part->GetType() != DOC::IColorSpace::eDeviceN)
            return true;
    return false;
}

struct CPatch {
    int page = 0, index = 0;
    DOC::CColor color;
    int gs[3] = {}, mu[3] = {}, cie[3] = {};
    bool hasCIE = false;
};

// The pages, the hostile page and the tools' answers, made once.
class ColorSpacePages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Testing::HasPython("pikepdf") || !Testing::HasPython("img2pdf") || !Testing::HasPython("PIL") ||
            !Testing::Succeeds("gs --version") || !Testing::Succeeds("mutool -v"))
            return;
        s_folder = std::filesystem::temp_directory_path() / ("cvrn-colorspaces-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        std::istringstream lines(Testing::RunPython(Script(), "'" + s_folder.string() + "'"));
        for (std::string line; std::getline(lines, line);) s_lines.push_back(line);
    }
    static void TearDownTestSuite() {
        if (!s_folder.empty()) std::filesystem::remove_all(s_folder);
    }
    void SetUp() override {
        if (s_lines.empty()) GTEST_SKIP() << "pikepdf, img2pdf, PIL, ghostscript or mutool missing";
    }

    static std::string Script() {
        std::ifstream in(CVRN_TEST_DATA_DIR + "/colorspaces/make_pages.py");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // The lines that start with tag, split into words after it.
    static std::vector<std::vector<std::string>> Lines(const std::string& tag) {
        std::vector<std::vector<std::string>> found;
        for (const std::string& line : s_lines) {
            std::istringstream words(line);
            std::vector<std::string> split;
            for (std::string word; words >> word;) split.push_back(word);
            if (!split.empty() && split[0] == tag) found.emplace_back(split.begin() + 1, split.end());
        }
        return found;
    }

    // A document over file of the folder, converting with ghostscript's
    // profiles.
    struct COpened {
        explicit COpened(const std::string& file) {
            std::ifstream in(s_folder / file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(m_document.Open(Testing::Memory(text), CTextString(), false));
            m_document.SetCMS(DOC::CCMS::Create("lcms", Testing::kGhostscriptRGB, Testing::kGhostscriptCMYK));
        }
        CResources Resources(int page) {
            return CResources(CPage(m_document.GetPageTree()->GetPage(page)).GetResources());
        }
        // A ColorSpace resource, else the colour space of an image resource.
        CColorSpace* Space(int page, const std::string& name) {
            if (CColorSpace* space = Resources(page).GetColorSpace(&m_document, name.c_str())) return space;
            const CObjectPtr image = Resources(page).GetXObject(&m_document, name.c_str());
            return CColorSpace::Create(&m_document, image.GetProxy()["ColorSpace"]);
        }

        Testing::CCollectingContext m_context;
        CDocument m_document{&m_context};
    };

    static std::filesystem::path s_folder;
    static std::vector<std::string> s_lines;
};

std::filesystem::path ColorSpacePages::s_folder;
std::vector<std::string> ColorSpacePages::s_lines;

int Byte(double v) {
    return static_cast<int>(std::lround(v * 255));
}

// The largest difference of two pixels over the channels.
int Difference(const int* a, const int* b) {
    int difference = 0;
    for (int i = 0; i < 3; ++i) difference = std::max(difference, std::abs(a[i] - b[i]));
    return difference;
}

CPatch ReadPatch(const std::vector<std::string>& words) {
    CPatch patch;
    std::size_t at = 0;
    patch.page = std::stoi(words[at++]);
    patch.index = std::stoi(words[at++]);
    const int n = std::stoi(words[at++]);
    for (int i = 0; i < n; ++i) patch.color.m_components[patch.color.m_count++] = std::stod(words[at++]);
    for (int* pixel : {patch.gs, patch.mu, patch.cie}) {
        if (at == words.size()) break;
        ++at;  // the tool's name
        for (int i = 0; i < 3; ++i) pixel[i] = std::stoi(words[at++]);
        patch.hasCIE = pixel == patch.cie;
    }
    return patch;
}

// Each patch's colour converts to ghostscript's pixel; where ghostscript
// strays from the value the CIE formulas give a Lab colour (its 8-bit
// tables near the edge of the gamut), to that value.
TEST_F(ColorSpacePages, PatchesConvertAsGhostscriptDrawsThem) {
    COpened pages("pages.pdf");
    int compared = 0, peersAgree = 0, ghostscriptOff = 0, worst = 0;
    std::map<int, int> worstOfPage;
    for (const auto& words : Lines("P")) {
        const CPatch patch = ReadPatch(words);
        SCOPED_TRACE("page " + std::to_string(patch.page) + " patch " + std::to_string(patch.index));
        CColorSpace* space = pages.Space(patch.page, "CS");
        ASSERT_NE(space, nullptr);
        double rgb[3];
        ASSERT_TRUE(space->ColorToRGB(patch.color, rgb));
        const int ours[3] = {Byte(rgb[0]), Byte(rgb[1]), Byte(rgb[2])};
        const bool offCIE = patch.hasCIE && Difference(patch.gs, patch.cie) > kTolerance;
        ghostscriptOff += offCIE;
        const int* reference = offCIE ? patch.cie : patch.gs;
        const int difference = Difference(ours, reference);
        EXPECT_LE(difference, ThroughCMYK(space) ? kCMYKTolerance : kTolerance)
            << space->GetName() << " " << ours[0] << " " << ours[1] << " " << ours[2] << " vs "
            << reference[0] << " " << reference[1] << " " << reference[2];
        if (Difference(patch.mu, patch.gs) <= kTolerance) {
            ++peersAgree;
            EXPECT_LE(Difference(ours, patch.mu), 2 * kTolerance);
        }
        worst = std::max(worst, difference);
        worstOfPage[patch.page] = std::max(worstOfPage[patch.page], difference);
        ++compared;
    }
    EXPECT_EQ(compared, 24 * 16);
    std::string figures;
    for (const auto& [page, difference] : worstOfPage) figures += " " + std::to_string(difference);
    std::cout << "patches compared " << compared << ", largest difference " << worst << "/255, per page"
              << figures << "; mutool agrees with ghostscript on " << peersAgree
              << ", ghostscript off the CIE value on " << ghostscriptOff << std::endl;
}

TEST_F(ColorSpacePages, PalettesAreThoseThatPikepdfReads) {
    int compared = 0;
    for (const auto& words : Lines("L")) {
        SCOPED_TRACE(words[0] + " page " + words[1] + " " + words[2]);
        COpened file(words[0]);
        CColorSpace* indexed = file.Space(std::stoi(words[1]), words[2]);
        ASSERT_NE(indexed, nullptr);
        ASSERT_EQ(indexed->GetType(), DOC::IColorSpace::eIndexed);
        const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
        std::string hex;
        char digits[3];
        for (const unsigned char byte : lookup) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        EXPECT_EQ(hex, words[4]);
        ++compared;
    }
    EXPECT_EQ(compared, 6 + 4);
}

TEST_F(ColorSpacePages, PaletteImagesConvertAsPILDecodesThem) {
    std::map<std::string, std::vector<std::vector<int>>> decoded;
    for (const auto& words : Lines("I"))
        decoded[words[0]].push_back({std::stoi(words[2]), std::stoi(words[3]), std::stoi(words[4])});
    ASSERT_EQ(decoded.size(), 4u);
    for (const auto& [file, colours] : decoded) {
        SCOPED_TRACE(file);
        COpened opened(file);
        CColorSpace* indexed = opened.Space(1, "Im0");
        ASSERT_NE(indexed, nullptr);
        std::vector<unsigned char> samples, row(3 * colours.size());
        for (std::size_t index = 0; index < colours.size(); ++index) {
            double rgb[3];
            ASSERT_TRUE(indexed->ColorToRGB(Testing::Color({static_cast<double>(index)}), rgb));
            for (int i = 0; i < 3; ++i) EXPECT_EQ(Byte(rgb[i]), colours[index][i]) << index;
            samples.push_back(static_cast<unsigned char>(index));
        }
        ASSERT_TRUE(indexed->ColorToRGB(samples.data(), row.data(), static_cast<int>(samples.size()),
                                        DOC::CCMS::eFormatRGB));
        for (std::size_t index = 0; index < colours.size(); ++index)
            for (int i = 0; i < 3; ++i) EXPECT_EQ(row[3 * index + i], colours[index][i]) << index;
    }
}

// The names a page's colour space would need plates of beyond the process
// colorants: a Separation's colorant, a DeviceN space's colorants and spot
// colorants.
std::set<std::string> SpotNames(CColorSpace* space) {
    static const std::set<std::string> kProcess = {"Cyan", "Magenta", "Yellow", "Black", "All", "None"};
    std::set<std::string> names;
    const auto add = [&](const std::string& name) {
        if (!kProcess.count(name)) names.insert(name);
    };
    if (auto* separation = dynamic_cast<CSeparationColorSpace*>(space)) {
        std::string name;
        separation->GetName(name);
        add(name);
    }
    if (auto* deviceN = dynamic_cast<CDeviceNColorSpace*>(space)) {
        for (int i = 0; i < deviceN->GetComponentsPerPixel(); ++i) add(deviceN->GetColorantName(i));
        const auto spots = deviceN->GetSpotColorantExtractor();
        while (const auto spot = spots->GetNext()) {
            std::string name;
            spot->GetName(name);
            add(name);
        }
    }
    return names;
}

TEST_F(ColorSpacePages, SpotColorantsAreTheSeparationsOfTiffsep) {
    COpened pages("pages.pdf");
    int spots = 0;
    for (const auto& words : Lines("S")) {
        const int page = std::stoi(words[0]);
        SCOPED_TRACE("page " + words[0]);
        const std::set<std::string> expected(words.begin() + 1, words.end());
        CColorSpace* space = pages.Space(page, "CS");
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(SpotNames(space), expected);
        spots += static_cast<int>(expected.size());
    }
    EXPECT_EQ(spots, 5);
}

TEST_F(ColorSpacePages, HostileDefinitionsAreHandledQuickly) {
    COpened hostile("hostile.pdf");
    const auto start = std::chrono::steady_clock::now();
    const auto space = [&](const char* name) {
        CColorSpace* made = hostile.Space(1, name);
        // Each conversion of each part writes within its row.
        Fuzzing::Walk(made);
        return made;
    };
    EXPECT_EQ(space("HivalNegative")->GetLookup().size(), 0u);
    EXPECT_EQ(space("HivalHuge")->GetLookup().size(), 256u * 3);
    EXPECT_EQ(space("NoLookup")->GetLookup().size(), 0u);
    EXPECT_EQ(space("ManyNames")->GetComponentsPerPixel(), 0);
    EXPECT_EQ(space("HugeN")->GetComponentsPerPixel(), 0);
    double rgb[3];
    for (const char* noTint :
         {"HivalNegative", "ManyNames", "ThreeInputs", "FortyOutputs", "FortyOutputsN", "HugeN"})
        EXPECT_FALSE(space(noTint)->ColorToRGB(Testing::Color({1}), rgb)) << noTint;
    for (const char* nchannel : {"NChannelGray", "NChannelRGBColorant", "NChannelArity"})
        EXPECT_TRUE(space(nchannel)->ColorToRGB(Testing::Color({1, 1}), rgb)) << nchannel;
    EXPECT_EQ(space("NChannelForty")->GetComponentsPerPixel(), 0);
    DOC::CColor white;
    dynamic_cast<CCalRGBColorSpace*>(space("FlatWhite"))->GetWhitePoint(white);
    EXPECT_EQ(white.m_components[0], 0.9642);
    const ZAZ::CSlice<double> range = space("FlatRange")->GetRange();
    EXPECT_EQ(std::vector<double>(range.begin(), range.end()),
              (std::vector<double>{0, 100, -100, 100, -100, 100}));
    for (const char* converting : {"HivalHuge", "FlatWhite", "FlatGray", "FlatRange"})
        EXPECT_TRUE(space(converting)->ColorToRGB(Testing::Color({1, 0, 0}), rgb)) << converting;
    // Alone the page takes about half a second under the sanitizers (most of
    // it making transforms), over a second on a busy machine; the bound
    // catches a definition that makes the work run away, not a slow machine.
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

// Lab samples are relative to their white point: the same samples under D65
// and D50 white convert as the CIE formulas say (through XYZ with the white
// point, adapted to D50 by Bradford, into sRGB), within two levels of their
// unrounded values, and differ from each other. pdftoppm, which draws Lab with a square-root curve for
// sRGB's, lies some levels off both ways; its distance is printed.
TEST(LabImages, ConvertThroughXYZWithTheirWhitePoint) {
    // Bytes against the formulas' unrounded values: the engine's sRGB
    // profile (its primaries adapted by its own matrix) and the rounding to
    // a byte lie up to 1.8 levels off them, D50 white as much as D65.
    constexpr double kLabTolerance = 2.0;
    if (!Testing::HasPython("pikepdf") || !Testing::HasPython("numpy") ||
        !Testing::Succeeds("command -v pdftoppm"))
        GTEST_SKIP() << "pikepdf, numpy or pdftoppm missing";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-lab-" + std::to_string(getpid()) + ".pdf");
    std::istringstream lines(Testing::Output("/usr/bin/python3 '" + CVRN_TEST_DATA_DIR +
                                             "/colorspaces/make_lab_image.py' '" + path.string() + "'"));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    Testing::CCollectingContext context;
    CDocument document(&context);
    ASSERT_TRUE(document.Open(Testing::Memory(text), CTextString(), false));
    constexpr int kSide = 16, kBytes = kSide * kSide * 3;
    std::vector<unsigned char> converted[2], drawn[2];
    for (int page = 1; page <= 2; ++page) {
        const std::string ppm = Testing::Output("pdftoppm -r 72 -singlefile -f " + std::to_string(page) +
                                                " -l " + std::to_string(page) + " '" + path.string() + "'");
        ASSERT_GE(ppm.size(), std::size_t{kBytes});
        drawn[page - 1].assign(ppm.end() - kBytes, ppm.end());
        const CObjectPtr image = CResources(CPage(document.GetPageTree()->GetPage(page)).GetResources())
                                     .GetXObject(&document, "Im");
        CColorSpace* space = CColorSpace::Create(&document, image.GetProxy()["ColorSpace"]);
        ASSERT_NE(space, nullptr);
        const std::string samples = Testing::ReadAll(image->GetDecodedStream().Get());
        ASSERT_EQ(samples.size(), std::size_t{kBytes});
        converted[page - 1].resize(kBytes);
        ASSERT_TRUE(space->ColorToRGB(reinterpret_cast<const unsigned char*>(samples.data()),
                                      converted[page - 1].data(), kSide * kSide, DOC::CCMS::eFormatRGB));
    }
    int compared = 0;
    double worst = 0, worstPeer = 0;
    for (int page, x, y; lines.ignore(2) >> page >> x >> y;) {
        SCOPED_TRACE("page " + std::to_string(page) + " pixel " + std::to_string(x) + ", " +
                     std::to_string(y));
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * kSide + x);
        for (int i = 0; i < 3; ++i) {
            double expected = 0;
            lines >> expected;
            const double difference = std::fabs(converted[page - 1][at + i] - expected);
            EXPECT_LE(difference, kLabTolerance) << i;
            worst = std::max(worst, difference);
            worstPeer = std::max(worstPeer, std::fabs(drawn[page - 1][at + i] - expected));
        }
        ++compared;
    }
    EXPECT_GT(compared, 400);
    int apart = 0;
    for (int i = 0; i < kBytes; ++i) apart = std::max(apart, std::abs(converted[0][i] - converted[1][i]));
    EXPECT_GT(apart, 5);
    std::cout << "Lab images: " << compared << " pixels, largest difference from the CIE formulas " << worst
              << "/255 (pdftoppm " << worstPeer << "/255); D65 and D50 up to " << apart << " apart"
              << std::endl;
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
