// Subset fonts the creating document completes when it ends, made from the
// fonts Debian installs (fonts-dejavu-core, fonts-liberation2,
// fonts-urw-base35, fonts-noto-cjk) as simple and as Identity-H fonts, with
// one, 40 and all glyphs used, the space kept or not (kept in PDF/A-1b
// files), and checked by tests/data/creatorfonts/check_subset.py against
// pikepdf, mutool extract, fontTools, ots-sanitize, pdffonts, pdftotext and
// qpdf.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "creatorfont_peer_support.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

using Testing::CreatorFonts::AddPage;
using Testing::CreatorFonts::CKeepingCreator;
using Testing::CreatorFonts::CScratchFolder;
using Testing::CreatorFonts::Shown;

// One installed font and the forms it is tested in. The path is relative to /usr/share/fonts/, and
// the two flags decide which passes of the test run for it.
struct TSubsetFace {
    const char* path;
    const char* face;  // "-" for the first
    bool simple;       // shown as a simple font
    bool composite;    // shown as an Identity-H font
};

// A face with both flags set makes 2 forms x 3 uses x 2 space settings = 12 documents, a face with
// one flag 6. The collection names its face, since a null name would take the first one.
const TSubsetFace kSubsetFaces[] = {
    {"truetype/dejavu/DejaVuSans.ttf", "-", true, true},
    {"truetype/liberation2/LiberationSerif-Regular.ttf", "-", true, true},
    {"type1/urw-base35/NimbusRoman-Regular.t1", "-", true, false},
    {"opentype/urw-base35/NimbusRoman-Regular.otf", "-", true, true},
    {"opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansCJKsc-Regular", false, true},
};

// How much of the font is marked as used. The last value still shows only the forty letters on the
// page; the remaining codes or glyphs are just marked.
enum class TUse { eOne, eForty, eAll };

// 26 capitals and the 14 small letters from a to n.
const char kForty[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

// Marks what text output marks for the shown codes, or for every code or
// glyph, and writes the list check_subset.py reads.
void MarkUsed(CFont* font, bool composite, TUse use, const std::string& codes, bool type1,
              const std::filesystem::path& list) {
    // The marks go into the glyph set of the program and, for simple fonts, the code set of the
    // font. Both are read when the document completes its fonts, so this has to run before Close.
    CFontProgram* program = font->GetFontProgram();
    const int glyphs = program->OnGetGlyphCount();
    unsigned char* glyphSet = program->GetGIDSet();
    std::ofstream out(list);
    out << "glyphs " << glyphs << "\n";
    // Hex digits per code: Identity-H codes take two bytes and simple codes one, so "00240025"
    // splits into 0x24 and 0x25 in a composite font.
    const int width = composite ? 4 : 2;
    std::vector<int> shown;
    for (std::size_t i = 0; i + width <= codes.size(); i += width)
        shown.push_back(std::stoi(codes.substr(i, width), nullptr, 16));
    // Under Identity-H the code is used directly as the glyph number. With all glyphs in use,
    // those of the text come up twice, which changes no mark but repeats their lines in the list.
    if (composite) {
        if (use == TUse::eAll)
            for (int glyph = 0; glyph < glyphs; ++glyph) shown.push_back(glyph);
        for (const int glyph : shown) {
            glyphSet[glyph] = 1;
            out << "glyph " << glyph << "\n";
        }
    } else {
        // Code 0 is left out, so the codes run from 1 to 255.
        if (use == TUse::eAll)
            for (int code = 1; code < 256; ++code) shown.push_back(code);
        const unsigned short* map = font->GetToGIDMap();
        for (const int code : shown) {
            const int glyph = map[code];
            // A code without a glyph, or with one past the end of the program, is neither marked
            // nor listed; the bound also keeps the index inside the glyph set.
            if (glyph == 0 || glyph >= glyphs) continue;
            // A simple font needs both marks: the code for its range of codes and widths, the
            // glyph for the outlines in the program.
            font->GetCIDSet()[code] = 1;
            glyphSet[glyph] = 1;
            out << "code " << code << " " << glyph << "\n";
        }
    }
    // Glyph names are listed only for the Type 1 file; for the others the null pointer keeps the
    // loop from running.
    const char* const* names = type1 ? program->OnGetCharset() : nullptr;
    for (int glyph = 0; names != nullptr && glyph < glyphs; ++glyph)
        if (names[glyph] != nullptr && *names[glyph] != '\0')
            out << "name " << glyph << " " << names[glyph] << "\n";
}

// Each face becomes a test of its own, so a font that is not installed skips only its own case.
class SubsetFonts : public ::testing::TestWithParam<TSubsetFace> {};

TEST_P(SubsetFonts, CheckedByPeers) {
    const TSubsetFace& face = GetParam();
    const std::string path = std::string("/usr/share/fonts/") + face.path;
    if (!std::filesystem::exists(path) || !Testing::HasPython("fontTools.ttLib") ||
        !Testing::HasPython("pikepdf") ||
        !Testing::Succeeds("{ command -v pdffonts && command -v mutool && command -v qpdf && command -v "
                           "ots-sanitize; } >/dev/null"))
        GTEST_SKIP() << "needs " << path
                     << ", python3-fonttools, python3-pikepdf, poppler-utils, mupdf-tools, qpdf and "
                        "opentype-sanitizer";
    const CScratchFolder scratch;
    // The face name is widened to 16-bit units, and the + 1 copies the terminating zero along with
    // it.
    const std::vector<unsigned short> faceName(face.face, face.face + std::strlen(face.face) + 1);
    const bool type1 = std::string(face.path).ends_with(".t1");
    for (const bool composite : {false, true}) {
        if (!(composite ? face.composite : face.simple)) continue;
        for (const TUse use : {TUse::eOne, TUse::eForty, TUse::eAll}) {
            for (const bool keep : {false, true}) {
                const std::string text = use == TUse::eOne ? "A" : kForty;
                SCOPED_TRACE(std::string(face.path) + (composite ? " Identity-H " : " simple ") + text +
                             (use == TUse::eAll ? " all" : "") + (keep ? " space kept" : ""));
                // A new creator for each combination, since a document is finished once it is
                // closed.
                CKeepingCreator creator(nullptr);
                // Keeping the space and PDF/A-1b go together, which is why the checker gets its
                // two flags as either "1 1" or "0 0".
                creator.KeepSpace(keep);
                if (keep) creator.SetCompliance(ePDFA1b);
                ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
                ASSERT_TRUE(creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "",
                                           CString(), false));
                CFont* font =
                    creator.CreateEmbeddedFont(Testing::Memory(Testing::FileBytes(path)).Get(),
                                               face.face[0] == '-' ? nullptr : faceName.data(),
                                               composite ? "Identity-H" : "WinAnsiEncoding", true, true);
                ASSERT_NE(font, nullptr);
                // The same hex string is put on the page and parsed by MarkUsed, so what is shown
                // and what is marked agree.
                const std::string codes = Shown(path, face.face, composite, text).codes;
                AddPage(creator, font, codes);
                const std::filesystem::path list = scratch.path / "used.txt";
                // The used list is closed when the function returns, so it is complete by the time
                // the checker reads it.
                MarkUsed(font, composite, use, codes, type1, list);
                ASSERT_TRUE(creator.Close());
                const std::filesystem::path pdf = scratch.path / "subset.pdf";
                output->Reset();
                std::ofstream(pdf, std::ios::binary) << Testing::ReadAll(output.Get());
                std::ifstream script(CVRN_TEST_DATA_DIR + "/creatorfonts/check_subset.py");
                // The output must be exactly this one line; any further message from the script
                // fails the comparison and is shown by it.
                EXPECT_EQ(
                    Testing::RunPython(std::string(std::istreambuf_iterator<char>(script), {}),
                                       "'" + pdf.string() + "' '" + path + "' '" + face.face + "' " +
                                           (composite ? "cid " : "simple ") + (keep ? "1 1 '" : "0 0 '") +
                                           text + "' '" + list.string() + "'"),
                    "ok\n");
            }
        }
    }
}

// Gives five tests, Debian/SubsetFonts.CheckedByPeers/0 to /4, numbered in the order of the table.
INSTANTIATE_TEST_SUITE_P(Debian, SubsetFonts, ::testing::ValuesIn(kSubsetFaces));

// A font put into a page's resources and never shown is still written as a
// whole font, with a program of its own.
TEST(SubsetFonts, SelectedButNeverShown) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path) ||
        !Testing::Succeeds("{ command -v pdffonts && command -v mutool && command -v qpdf; } >/dev/null"))
        GTEST_SKIP() << "needs fonts-dejavu-core, poppler-utils, mupdf-tools and qpdf";
    const CScratchFolder scratch;
    // Covers the simple and the composite form of the same file.
    for (const char* encoding : {"WinAnsiEncoding", "Identity-H"}) {
        SCOPED_TRACE(encoding);
        CCreator creator(nullptr);
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
        ASSERT_TRUE(
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        CFont* font = creator.CreateEmbeddedFont(Testing::Memory(Testing::FileBytes(path)).Get(), nullptr,
                                                 encoding, true, true);
        ASSERT_NE(font, nullptr);
        // No codes are shown and MarkUsed is not called, so the font reaches Close without a mark
        // from this test.
        AddPage(creator, font, "");
        ASSERT_TRUE(creator.Close());
        const std::filesystem::path pdf = scratch.path / "unused.pdf";
        output->Reset();
        std::ofstream(pdf, std::ios::binary) << Testing::ReadAll(output.Get());
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1"));
        // The document has a single font, so the last row of the pdffonts table is the one that
        // describes it.
        const std::string line = Testing::Output("pdffonts '" + pdf.string() + "' | tail -n 1");
        EXPECT_NE(line.find("DejaVuSans"), std::string::npos) << line;
        // The flag columns are emb, sub and uni in that order; an embedded subset has yes in the
        // first two.
        EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
        // mutool extract writes into the current directory, so it runs in a folder of its own
        // where the files found afterwards are only those it extracted.
        const std::filesystem::path folder = scratch.path / "extracted";
        std::filesystem::create_directories(folder);
        Testing::Output("cd '" + folder.string() + "' && mutool extract '" + pdf.string() + "' 2>&1");
        std::uintmax_t size = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) size += entry.file_size();
        // A threshold for the sum of all extracted files, enough to tell a real font program from
        // none or an empty one.
        EXPECT_GT(size, 100u);
        // Removed so that the files of the first encoding do not count towards the size found for
        // the second.
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace PDF
