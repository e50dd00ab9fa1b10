// Font programs that bend their formats as real embedded programs do, made
// by tests/data/fontprogram/make_freetype_readable.py: each is read through
// the factory with every glyph and advance FreeType (python3-freetype) gives
// it, and written back it draws as FreeType draws the source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "script_fixtures_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path& Fixtures() {
    // Built on the first call and shared by later ones, so the sources read and the files written
    // by the test meet in one folder.
    static const Testing::CScriptFixtures fixtures("fontprogram/make_freetype_readable.py",
                                                   "freetype-readable");
    return fixtures.Folder();
}

std::unique_ptr<CFontProgram> ReadProgram(const fs::path& path) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, nullptr, true));
}

// The unscaled advance FreeType gives each glyph of a font, by glyph number.
std::vector<double> FreeTypeAdvances(const fs::path& path) {
    // Loading without scaling gives advances in font units, printed one per line in glyph order.
    std::istringstream lines(Testing::RunPython(
        "import freetype, sys\n"
        "face = freetype.Face(sys.argv[1])\n"
        "for gid in range(face.num_glyphs):\n"
        "    face.load_glyph(gid, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)\n"
        "    print(face.glyph.advance.x)\n",
        "'" + path.string() + "'"));
    std::vector<double> advances;
    // Stops at the first text that is not a number, so a script that prints nothing gives an empty
    // list, which the caller's glyph count check turns into a failure.
    for (double advance = 0; lines >> advance;) advances.push_back(advance);
    return advances;
}

TEST(FreeTypeReadablePrograms, ReadWithEveryGlyphAsFreeTypeReadsThem) {
    // Comes before the first use of Fixtures(), so without the tools the test is skipped before
    // the fixture object is built.
    if (!Testing::HasPython("fontTools.fontBuilder") || !Testing::HasPython("freetype") ||
        !Testing::Succeeds("t1asm --version"))
        GTEST_SKIP() << "needs python3-fonttools, python3-freetype and t1utils";
    std::string pairs;
    int compared = 0;
    for (const char* fixture :
         {"short-operands.cff", "private-byte-31.cff", "defaultmatrix.pfb", "empty-last-segment.pfb"}) {
        SCOPED_TRACE(fixture);
        const fs::path source = Fixtures() / fixture;
        const std::unique_ptr<CFontProgram> program = ReadProgram(source);
        ASSERT_NE(program, nullptr);
        const std::vector<double> advances = FreeTypeAdvances(source);
        // Must hold before the loop below, which indexes widths by the number of advances.
        ASSERT_EQ(program->OnGetGlyphCount(), static_cast<int>(advances.size()));
        const double* widths = program->OnGetWidths();
        ASSERT_NE(widths, nullptr);
        for (std::size_t gid = 0; gid < advances.size(); ++gid) EXPECT_EQ(widths[gid], advances[gid]) << gid;
        // The prefix keeps the source file intact, as it is compared with the written one at the
        // end.
        const fs::path written = Fixtures() / ("written-" + std::string(fixture));
        {
            // The inner block releases both streams before the file is compared. The buffered
            // output is declared last and so goes first, while the file stream beneath it still
            // exists.
            const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> file(
                new ZAZ::CFileStream(written.c_str(), ZAZ::CFileStream::eWrite, nullptr));
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(file, true));
            ASSERT_TRUE(program->OnWrite(output, nullptr, written.c_str(), true, false));
        }
        // Adds source and written path as neighbours, each quoted, to form one argument list for
        // the comparison after the loop.
        pairs += " '" + source.string() + "' '" + written.string() + "'";
        ++compared;
    }
    // Compares all pairs in a single call. Each fixture that got through the loop adds one to
    // compared, so four fixtures need four pairs drawn the same.
    EXPECT_EQ(PFB::Testing::CompareInFreeType(pairs).same, compared);
}

}  // namespace
}  // namespace PDF
