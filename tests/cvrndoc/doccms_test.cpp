/*
 * Checks which colour engine CCMS::Create picks for a name, a table file or unusable profiles, and
 * how the engines' transforms behave. Engines are told apart by their dynamic type, and tables by
 * converting CMYK pixels and comparing the RGB bytes. Further tests cover the caching of
 * transforms, repeated failure and the white point calculation. Files a test needs are written to
 * a directory that exists only while that test runs.
 */
#include "cvrndoc/doccms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cvrndoc/docdefaultcms.h"
#include "cvrndoc/doclcms.h"
#include "support.h"

namespace DOC {
namespace {

namespace fs = std::filesystem;

// The process id keeps test processes running side by side out of each other's directory. Within
// one process the path is the same for each test, so TearDown has to clear it: two tests write a
// text.icc.
class CMSTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("doccms_test_" + std::to_string(getpid()));
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A table file of the built-in table, line `broken` written with a
    // blank before its first comma.
    fs::path WriteTable(const std::string& name, int broken = -1) {
        // The default -1 matches no row, so the whole table is written in the regular form.
        const fs::path path = m_root / name;
        std::FILE* file = std::fopen(path.c_str(), "w");
        for (int row = 0; row < 16; ++row) {
            const double* rgb = CCMS::g_builtInTable[row];
            std::fprintf(file, row == broken ? "%f , %f, %f\n" : "%f, %f, %f\n", rgb[0], rgb[1], rgb[2]);
        }
        // Closing flushes the rows to disk; the callers have an engine read the file right
        // afterwards.
        std::fclose(file);
        return path;
    }

    fs::path m_root;
};

// CMYK pixels through the engine's cached CMYK-to-RGB transform.
std::vector<unsigned char> CMYKToRGB(CCMS& cms, std::vector<unsigned char> cmyk) {
    // Four bytes go in and three come out per pixel, and TransformColor gets the number of pixels,
    // not bytes: 16 bytes are 4 pixels and give 12 bytes. An empty result means there was no
    // transform or it failed.
    std::vector<unsigned char> rgb(cmyk.size() / 4 * 3);
    CColorTransform* transform = cms.GetCMYKtoRGBTransform();
    if (transform == nullptr || !transform->TransformColor(cmyk.data(), rgb.data(), cmyk.size() / 4))
        return {};
    return rgb;
}

bool IsIcc(const CCMS* cms) {
    return dynamic_cast<const Clcms*>(cms) != nullptr;
}

// The built-in engine's CMYK profile is calibrated (by a table) or not.
bool HasTable(const CCMS* cms) {
    const auto* builtIn = dynamic_cast<const CDefaultCMS*>(cms);
    // False also comes back for an engine that is not the built-in one. Tests expecting an
    // uncalibrated profile therefore assert the engine's type first.
    return builtIn != nullptr && static_cast<CDefaultProfile*>(builtIn->GetCMYKProfile())->m_bCalibrated;
}

TEST_F(CMSTest, EnginesAreChosenByNameWithoutCase) {
    for (const char* name : {"lcms", "LCMS", "Lcms", "MSICM", "msIcm", "", "unknown"}) {
        const std::unique_ptr<CCMS> cms(CCMS::Create(name, nullptr, nullptr));
        EXPECT_TRUE(IsIcc(cms.get())) << name;
        EXPECT_TRUE(cms->IsValid()) << name;
    }
    // The temporary unique_ptr lives until the end of the full expression, so the engine still
    // exists while IsIcc looks at it.
    EXPECT_TRUE(IsIcc(std::unique_ptr<CCMS>(CCMS::Create(nullptr, nullptr, nullptr)).get()));
    EXPECT_TRUE(HasTable(std::unique_ptr<CCMS>(CCMS::Create("Neugebauer", nullptr, nullptr)).get()));
    const std::unique_ptr<CCMS> none(CCMS::Create("NONE", nullptr, nullptr));
    ASSERT_NE(dynamic_cast<CDefaultCMS*>(none.get()), nullptr);
    EXPECT_FALSE(HasTable(none.get()));
}

TEST_F(CMSTest, IccEngineWithoutUsableProfilesFallsBack) {
    // Missing files: the built-in profiles serve.
    const std::string missing = (m_root / "missing.icc").string();
    const std::unique_ptr<CCMS> builtIn(CCMS::Create("lcms", missing.c_str(), missing.c_str()));
    EXPECT_TRUE(IsIcc(builtIn.get()));
    // A file that is no profile: no RGB profile, so the built-in engine.
    const fs::path text = m_root / "text.icc";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Create opens it.
    std::ofstream(text) << "not a profile";
    const std::unique_ptr<CCMS> fallback(CCMS::Create("lcms", text.c_str(), nullptr));
    ASSERT_NE(dynamic_cast<CDefaultCMS*>(fallback.get()), nullptr);
    EXPECT_FALSE(HasTable(fallback.get()));
    // Built directly, the engine shows the state behind the fallback: no RGB profile, hence not
    // valid.
    Clcms direct(text.c_str(), nullptr);
    EXPECT_EQ(direct.GetRGBProfile(), nullptr);
    EXPECT_FALSE(direct.IsValid());
}

TEST_F(CMSTest, TableFilesGiveTheirTable) {
    const std::unique_ptr<CCMS> builtIn(CCMS::Create("neugebauer", nullptr, nullptr));
    // Full cyan, bare paper, a mix of all four inks, and full magenta. Only the first two are
    // checked against fixed colours; all four serve to compare the engines.
    const std::vector<unsigned char> cmyk = {255, 0, 0, 0, 0, 0, 0, 0, 30, 60, 90, 120, 0, 255, 0, 0};
    const std::vector<unsigned char> expected = CMYKToRGB(*builtIn, cmyk);
    EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.begin() + 6),
              std::vector<unsigned char>({0, 174, 239, 255, 255, 255}));

    // The file is opened by its whole name, beyond the 39 characters compared.
    const fs::path file = WriteTable(std::string(50, 't'));
    const std::unique_ptr<CCMS> fromFile(CCMS::Create(file.c_str(), nullptr, nullptr));
    EXPECT_EQ(CMYKToRGB(*fromFile, cmyk), expected);

    // A blank before a comma ends the table: the cyan row and those after it
    // stay zero, so cyan ink turns black.
    const fs::path broken = WriteTable("broken", 1);
    const std::unique_ptr<CCMS> partial(CCMS::Create(broken.c_str(), nullptr, nullptr));
    // Full cyan depends on the cyan row alone, so the zeroed row shows directly as 0, 0, 0 instead
    // of 0, 174, 239.
    const std::vector<unsigned char> rgb = CMYKToRGB(*partial, {255, 0, 0, 0});
    EXPECT_EQ(rgb, std::vector<unsigned char>({0, 0, 0}));
}

TEST_F(CMSTest, FileNamedNoneIsReadAsTable) {
    const fs::path previous = fs::current_path();
    WriteTable("none");
    // The bare name "none" is found only relative to the current directory. It is restored before
    // TearDown deletes m_root, so the process is not left in a removed directory.
    fs::current_path(m_root);
    const std::unique_ptr<CCMS> cms(CCMS::Create("none", nullptr, nullptr));
    fs::current_path(previous);
    EXPECT_TRUE(HasTable(cms.get()));
}

TEST_F(CMSTest, CompensationChangeDropsCachedTransforms) {
    Testing::CRecordingCMS cms;
    ASSERT_NE(cms.GetRGBtoCMYKTransform(), nullptr);
    ASSERT_NE(cms.GetCMYKtoBGRATransform(), nullptr);
    cms.GetRGBtoCMYKTransform();
    cms.SetBlackPointCompensation(true);
    cms.GetRGBtoCMYKTransform();
    // Compensation starts out on, so setting it to true changes nothing and the cache survives:
    // four requests made only two transforms.
    EXPECT_EQ(cms.m_made, std::vector<bool>({true, true}));
    cms.SetBlackPointCompensation(false);
    cms.GetRGBtoCMYKTransform();
    cms.GetCMYKtoBGRATransform();
    // Switching it off discards both cached transforms, and each is made anew on its next request.
    EXPECT_EQ(cms.m_made, std::vector<bool>({true, true, false, false}));
}

TEST_F(CMSTest, FailedTransformIsTriedAgain) {
    // An engine whose CMYK file holds no profile has no CMYK profile.
    const fs::path text = m_root / "text.icc";
    std::ofstream(text) << "not a profile";
    Clcms cms(nullptr, text.c_str());
    EXPECT_EQ(cms.GetRGBtoCMYKTransform(), nullptr);
    // The second request must report the failure again and not hand out something left over from
    // the first.
    EXPECT_EQ(cms.GetRGBtoCMYKTransform(), nullptr);
}

TEST_F(CMSTest, WhitePointFromTemperature) {
    double white[3];
    CCMS::GetWhitePointFromTemperature(6504, white);
    // Y is the reference and must be exactly 1; X and Z are compared with the D65 white point,
    // whose colour temperature is about 6504 K.
    EXPECT_EQ(white[1], 1);
    EXPECT_NEAR(white[0], 0.9505, 0.002);
    EXPECT_NEAR(white[2], 1.089, 0.002);
}

}  // namespace
}  // namespace DOC
