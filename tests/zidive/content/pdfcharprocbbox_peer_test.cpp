// The glyph-procedure box of Type 3 fonts holds the ink mutool draws for
// their glyphs: the fonts of tests/data/type3 (bitmap glyphs of TeX's pk
// fonts by latex, dvips -Ppk and ps2pdf; stroked lines, an image mask, a
// form and nested text made by make_type3.py, and the same under a FontMatrix
// whose a is 0, whose glyphs ink_boxes.py draws as wide as high), each glyph
// rendered alone at 600 dpi by ink_boxes.py. The box holds the union of that ink and the glyph
// origin to within a rendered pixel, and exceeds it by at most the widest
// line the procedures stroke (a stroke's box grows by half its width on
// every side, a bitmap's by its blank edge of at most one sample).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kType3 = fs::path(CVRN_TEST_DATA_DIR) / "type3";

TEST(Type3FontPeer, GlyphProcedureBoxHoldsTheRenderedInk) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v mutool >/dev/null"))
        GTEST_SKIP() << "python3-pikepdf and mupdf-tools are needed";
    struct Case {
        const char* file;
        // The widest line a procedure strokes, in glyph space (a bitmap
        // sample of the pk fonts is one unit).
        double lineWidth;
        int fonts;
    };
    for (const Case c : {Case{"latex-pk.pdf", 1, 1}, Case{"type3.pdf", 5, 2}}) {
        SCOPED_TRACE(c.file);
        const fs::path path = kType3 / c.file;
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ZAZ::CObjectPtr<ZAZ::CFileStream> input(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        ASSERT_TRUE(document.Open(input.Get(), CTextString(), false));
        std::istringstream lines(Testing::Output("/usr/bin/python3 '" + (kType3 / "ink_boxes.py").string() +
                                                 "' '" + path.string() + "'"));
        int fonts = 0;
        for (std::string line; std::getline(lines, line); ++fonts) {
            int number = 0;
            CRect ink;
            double pixel = 0;
            std::istringstream(line) >> number >> ink.left >> ink.bottom >> ink.right >> ink.top >> pixel;
            SCOPED_TRACE(line);
            CFont* font = CFont::Create(&document, document.GetFile()->GetObject(number, 0));
            ASSERT_NE(font, nullptr);
            CRect box;
            font->GetCharProcsBBox(box);
            EXPECT_LE(box.left, ink.left + pixel);
            EXPECT_LE(box.bottom, ink.bottom + pixel);
            EXPECT_GE(box.right, ink.right - pixel);
            EXPECT_GE(box.top, ink.top - pixel);
            EXPECT_GE(box.left, ink.left - c.lineWidth - pixel);
            EXPECT_GE(box.bottom, ink.bottom - c.lineWidth - pixel);
            EXPECT_LE(box.right, ink.right + c.lineWidth + pixel);
            EXPECT_LE(box.top, ink.top + c.lineWidth + pixel);
            std::cout << c.file << " font " << number << ": box " << box.left << " " << box.bottom << " "
                      << box.right << " " << box.top << ", ink " << ink.left << " " << ink.bottom << " "
                      << ink.right << " " << ink.top << "\n";
        }
        EXPECT_EQ(fonts, c.fonts);
    }
}

}  // namespace
}  // namespace PDF
