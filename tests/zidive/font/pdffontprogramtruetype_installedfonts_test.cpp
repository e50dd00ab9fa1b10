// The TrueType fonts Debian installs read as programs and embedded, against
// what fontTools and ots-sanitize make of them. Built into the program of the
// comparisons over installed fonts (tests/CMakeLists.txt), which runs
// optimised.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using TTF::Testing::ReadFile;
using TBytes = std::vector<unsigned char>;

// The fonts of the font packages the tests install, each read as a program:
// its widths are the hmtx advances fontTools reads (fonttools_program.py) in
// thousandths, and prepared for a simple font, non-symbolic or made
// symbolic, it passes ots-sanitize.
TEST(TrueTypeProgramTest, InstalledFontsMeasureAndEmbedAsTheReferencesSay) {
    const std::vector<std::string> fonts =
        TTF::Testing::InstalledTrueTypeFonts({"dejavu", "liberation2", "noto", "freefont", "droid"});
    std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/ttf/fonttools_program.py'";
    for (const std::string& path : fonts) command += " '" + path + "'";
    const std::vector<std::string> references = TTF::Testing::Lines(TTF::Testing::RunCommand(command));
    if (fonts.size() < 300 || references.size() != fonts.size())
        GTEST_SKIP() << "the font packages or python3-fonttools are missing";

    for (std::size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(fonts[i]);
        std::istringstream reference(references[i]);
        double unitsPerEm = 0;
        ASSERT_TRUE(reference >> unitsPerEm) << references[i];
        const TBytes bytes = ReadFile(fonts[i]);
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        std::unique_ptr<CFontProgram> read(CFontProgram::Create(stream, nullptr, false));
        auto* program = dynamic_cast<CFontProgramTrueType*>(read.get());
        ASSERT_NE(program, nullptr);

        const double* widths = program->OnGetWidths();
        ASSERT_NE(widths, nullptr);
        int glyphs = 0, differing = 0;
        for (double advance = 0; reference >> advance; ++glyphs)
            differing +=
                glyphs >= program->OnGetGlyphCount() || widths[glyphs] != advance * 1000 / unitsPerEm;
        EXPECT_EQ(glyphs, program->OnGetGlyphCount());
        EXPECT_EQ(differing, 0);

        // Prepared for a non-symbolic font, then made symbolic and prepared
        // for a symbolic font.
        ASSERT_TRUE(program->OnUpdateForPdf(2));
        EXPECT_TRUE(TTF::Testing::Sanitizes(TTF::Testing::WriteFont(program->m_ttf)));
        ASSERT_TRUE(program->SetSymbolic(true));
        ASSERT_TRUE(program->OnUpdateForPdf(4));
        EXPECT_TRUE(TTF::Testing::Sanitizes(TTF::Testing::WriteFont(program->m_ttf)));
    }
}

}  // namespace
}  // namespace PDF
