/*
 * Checks the conversion of cubics to quadratics, the linking of path points to stem hints, and the
 * Type 1 and Type 2 charstring converters on small hand-written data, with no installed fonts. The
 * charstring tests assemble a tiny font in memory, parse a glyph and compare the text that
 * Describe makes of the outline with a literal. CType1Glyphs holds the Type 1 data and must
 * outlive the converters built on its font. The curve test instead measures distances to the
 * source cubic, since most of its cases have no exact quadratic form.
 */
#include "zidive/font/pdffontprogramoutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_shares.h"
#include "fontfile/cff_support.h"
#include "outline_support.h"
#include "pfb_support.h"
#include "python_support.h"
#include "quadratic_deviation.h"
#include "zidive/fontfile/pfb.h"

namespace PDF {
namespace {

using CPath = CFontProgram::CPath;
using CCompound = CFontProgram::CCompound;
using CPoint = CFontProgram::CPoint;
using Testing::Bezier;
using Testing::CQuadraticDeviation;
using Testing::DistanceToCubic;

TEST(OutlineTest, CubicToQuadratic) {
    constexpr unsigned char kQ = CPath::kQuadratic, kL = CPath::kLineTo;
    struct Case {
        const char* name;
        CPoint src[4];
        // A quadratic counts once here although it takes two entries in dst and types, its control
        // point and its end.
        int pieces;                        // quadratic or straight pieces
        std::vector<unsigned char> types;  // empty: not checked
        double deviation;                  // the largest allowed
    } cases[] = {
        {"straight", {{0, 0}, {1, 0}, {1, 0}, {3, 0}}, 1, {kL}, 0.2},
        {"controls on the ends", {{0, 0}, {0, 0}, {10, 10}, {10, 10}}, 1, {kL}, 0.01},
        {"disguised quadratic", {{0, 0}, {20, 40}, {50, 40}, {90, 0}}, 1, {kQ, kQ}, 0.01},
        {"two inflections", {{-25, 16}, {79, -18}, {27, 21}, {-71, -94}}, 3, {}, 6},
        {"inflection near the start", {{-41, -12}, {-41, 73}, {-44, 94}, {17, -26}}, 2, {}, 5},
        {"arc", {{0, 0}, {0, 55}, {45, 100}, {100, 100}}, 2, {kQ, kQ, kQ, kQ}, 0.5},
        // A control point on its end point: the tangent there runs to the
        // other control point.
        {"control on the start", {{674, 32}, {674, 32}, {703, 311}, {799, 311}}, 2, {kQ, kQ, kQ, kQ}, 1},
        {"control on the end", {{493, 348}, {494, 284}, {494, 252}, {494, 252}}, 2, {kQ, kQ, kQ, kQ}, 1},
    };
    for (const Case& c : cases) {
        // Index 0 stands for the start point, so the converted points run from 1 to n and the
        // arrays need one entry more than the maximum count.
        CPoint dst[CPath::kMaxQuadraticPoints + 1];
        unsigned char types[CPath::kMaxQuadraticPoints + 1] = {};
        const int n = CPath::CubicToQuadratic(c.src, dst, types);
        ASSERT_GE(n, 1) << c.name;
        ASSERT_LE(n, CPath::kMaxQuadraticPoints) << c.name;
        EXPECT_EQ(dst[n].x, c.src[3].x) << c.name;
        EXPECT_EQ(dst[n].y, c.src[3].y) << c.name;
        int pieces = 0;
        // Steps piece by piece, not point by point. For the arc the types are four kQ: i goes from
        // 1 to 2 for the first piece and from 3 to 4 for the second, which gives two pieces.
        for (int i = 1; i <= n; ++i) {
            // Every piece ends on the cubic; a control point is followed by
            // its end.
            if (types[i] == kQ) ++i;
            ++pieces;
            // By now i is at the end point of the piece. The min keeps the index within the
            // converted points should the types end on a control point without an end, which moves
            // i to n + 1.
            EXPECT_LT(DistanceToCubic(c.src, dst[std::min(i, n)]), 0.01) << c.name << " point " << i;
        }
        EXPECT_EQ(pieces, c.pieces) << c.name;
        EXPECT_LT(CQuadraticDeviation(c.src).Measure(0), c.deviation) << c.name;
        if (!c.types.empty()) {
            EXPECT_EQ(std::vector<unsigned char>(types + 1, types + n + 1), c.types) << c.name;
        }
    }
    // The disguised quadratic's control point is its own.
    const CPoint quadratic[4] = {{0, 0}, {20, 40}, {50, 40}, {90, 0}};
    CPoint dst[CPath::kMaxQuadraticPoints + 1];
    unsigned char types[CPath::kMaxQuadraticPoints + 1];
    // A cubic that is really a quadratic has its control point at (3 * P1 - P0) / 2, here (3 * 20
    // / 2, 3 * 40 / 2) = (30, 60). The other end agrees: (3 * 50 - 90) / 2 = 30.
    CPath::CubicToQuadratic(quadratic, dst, types);
    EXPECT_EQ(dst[1].x, 30);
    EXPECT_EQ(dst[1].y, 60);
    // One inflection outside the middle range: cut at one half.
    const CPoint nearStart[4] = {{-41, -12}, {-41, 73}, {-44, 94}, {17, -26}};
    const int n = CPath::CubicToQuadratic(nearStart, dst, types);
    // The point at one half is (-279 / 8, 463 / 8) = (-34.875, 57.875), which the first piece must
    // end on.
    const CPoint half = Bezier(nearStart, 0.5);
    // The first end point is at index 2 after a control point and at index 1 after a straight
    // piece. It must come before n, or the curve was not cut at all.
    const int firstEnd = types[1] == CPath::kQuadratic ? 2 : 1;
    ASSERT_LT(firstEnd, n);
    EXPECT_NEAR(dst[firstEnd].x, half.x, 1e-9);
    EXPECT_NEAR(dst[firstEnd].y, half.y, 1e-9);
}

// A reference is a pair with the vertical stem's index first and the horizontal one's second, -1
// for none. A point matches a stem when it lies on either edge: the stem at 100 of width 20 has
// its edges at 100 and 120.
TEST(OutlineTest, StemReferences) {
    CPath path(0);
    path.Alloc(5, 3);
    path.AddStem(100, 20, CPath::kStemVertical);
    path.AddStem(0, 50, CPath::kStemHorizontal);
    // Has the same edges as stem 1 but is disabled, so points at y = 0 or 50 must refer to index 1
    // and not to 2.
    path.AddStem(0, 50, CPath::kStemHorizontal | CPath::kStemDisabled);
    path.AddStem(7, 7, CPath::kStemVertical);  // beyond the room: dropped
    // Lies on an edge of both stems, x = 120 and y = 50, yet gets {0, -1}: the vertical match
    // leaves the horizontal slot empty.
    path.AddPoint(120, 50, CPath::kMoveTo);    // vertical stem first
    path.AddPoint(5, 50, CPath::kLineTo);      // the horizontal one
    path.AddPoint(5, 49, CPath::kLineTo);      // none
    // Switched off between two points to show that references are settled when a point is added:
    // the first point keeps stem 0, while the same position added next falls to stem 1.
    path.m_aStems[0].flags |= CPath::kStemDisabled;
    path.AddPoint(120, 50, CPath::kLineTo);  // the vertical one is off now
    path.AddPoint(0, 0, CPath::kLineTo);
    path.AddPoint(1, 1, CPath::kLineTo);  // beyond the room
    EXPECT_EQ(path.m_nStems, 3);
    EXPECT_EQ(path.m_nPoints, 5);
    const std::vector<std::array<std::int32_t, 2>> expected = {{0, -1}, {-1, 1}, {-1, -1}, {-1, 1}, {-1, 1}};
    EXPECT_EQ(path.m_aStemRefs, expected);
}

// A Type 1 font model over charstrings held by the test.
class CType1Glyphs {
public:
    // Fills all names and bytes before any pointer is taken. A vector that grows moves its
    // elements, and the characters of a short string move with it, so pointers taken in the first
    // loop could dangle.
    explicit CType1Glyphs(const std::vector<std::pair<std::string, std::string>>& glyphs) {
        for (const auto& [name, text] : glyphs) {
            m_names.push_back(name);
            m_bytes.push_back(PFB::Testing::CharString(text));
        }
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            m_nameTexts.push_back(m_names[i].data());
            m_pointers.push_back(m_bytes[i].data());
            m_lengths.push_back(static_cast<std::int64_t>(m_bytes[i].size()));
        }
        font.m_nGlyphs = static_cast<int>(glyphs.size());
        font.m_aszGlyphNames = m_nameTexts.data();
        font.m_apCharStrings = m_pointers.data();
        font.m_anCharStringLengths = m_lengths.data();
    }
    // Detaches the borrowed arrays. The font is declared before the vectors and so destroyed after
    // them, when these pointers would already refer to released memory.
    ~CType1Glyphs() {
        font.m_nGlyphs = 0;
        font.m_aszGlyphNames = nullptr;
        font.m_apCharStrings = nullptr;
        font.m_anCharStringLengths = nullptr;
    }
    const std::vector<unsigned char>& Bytes(int gid) const { return m_bytes[static_cast<std::size_t>(gid)]; }

    PFB::CPFB font;

private:
    std::vector<std::string> m_names;
    std::vector<std::vector<unsigned char>> m_bytes;
    std::vector<char*> m_nameTexts;
    std::vector<unsigned char*> m_pointers;
    std::vector<std::int64_t> m_lengths;
};

// Writes a path as type:x,y for each point, then its stems as flags:position+width, and a compound
// as glyph@dx,dy for each component. Types and flags are printed as raw numbers, so 131 is a curve
// point, 3, with the close flag, 128. Coordinates are cut to whole numbers. A null outline and an
// empty path both give an empty string.
std::string Describe(const CFontProgram::COutline* outline) {
    std::string text;
    if (const auto* path = dynamic_cast<const CPath*>(outline)) {
        for (int i = 0; i < path->m_nPoints; ++i) {
            const auto& p = path->m_aPoints[static_cast<std::size_t>(i)];
            text += std::to_string(path->m_aTypes[static_cast<std::size_t>(i)]) + ":" +
                    std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + " ";
        }
        for (int i = 0; i < path->m_nStems; ++i) {
            const auto& stem = path->m_aStems[static_cast<std::size_t>(i)];
            text += "stem" + std::to_string(stem.flags) + ":" +
                    std::to_string(static_cast<int>(stem.position)) + "+" +
                    std::to_string(static_cast<int>(stem.width)) + " ";
        }
    } else if (const auto* compound = dynamic_cast<const CCompound*>(outline)) {
        // Only the translation of the matrix is printed, so a change in its scale would not show
        // in the text.
        for (const auto& component : compound->m_aComponents)
            text += "glyph" + std::to_string(component.glyph) + "@" +
                    std::to_string(static_cast<int>(component.matrix.e)) + "," +
                    std::to_string(static_cast<int>(component.matrix.f)) + " ";
    }
    return text;
}

TEST(OutlineTest, Type1Charstrings) {
    // Codes 65 (A) and 194 (acute) of the standard encoding; 66 (B) is not
    // in the font.
    CType1Glyphs glyphs({{"A",
                          "10 600 hsbw 0 20 hstem 5 -21 hstem 10 0 rmoveto 100 hlineto 0 50 100 0 0 -50 "
                          "rrcurveto closepath endchar"},
                         {"acute", "30 300 hsbw 5 7 rmoveto 10 vlineto endchar"},
                         {"Aacute", "12 600 hsbw 30 100 200 65 194 seac"},
                         {"Bacute", "0 600 hsbw 0 100 200 66 194 seac"},
                         {"space", "0 250 hsbw endchar"}});
    // Both converters read the same font; only the hinted one is expected to record stems.
    CType1CharstringToOutlineConverter hinted(glyphs.font, true), plain(glyphs.font, false);
    const struct {
        CType1CharstringToOutlineConverter& converter;
        int gid;
        const char* outline;
    } cases[] = {
        {hinted, 0, "0:20,0 1:120,0 3:120,50 3:220,50 131:220,0 stem4:0+20 stem20:5+0 "},
        {plain, 0, "0:20,0 1:120,0 3:120,50 3:220,50 131:220,0 "},
        // The accent's origin lies at adx + sbx - asb.
        {plain, 2, "glyph0@0,0 glyph1@82,200 "},
        {plain, 3, "glyph0@0,0 glyph1@100,200 "},
        {plain, 4, ""},
    };
    // For Aacute the accent's x is 100 + 12 - 30 = 82. In Bacute the base code has no glyph and
    // its component gets index 0, which in this font is also the index of A.
    for (const auto& c : cases) {
        const auto& bytes = glyphs.Bytes(c.gid);
        EXPECT_EQ(Describe(c.converter.Parse(bytes.data(), bytes.size()).get()), c.outline) << c.gid;
    }
    // Compared with null directly, because Describe would give the same empty text for an empty
    // path.
    EXPECT_EQ(plain.Parse(nullptr, 0), nullptr);

    // Boxes widen the caller's, control points included.
    CType1CharstringToBBoxConverter measure(glyphs.font);
    ZAZ::CRect box(0, 0, 0, 0);
    // The glyph starts at x = 20, but left stays 0 because the box passed in already reaches
    // there. The top is 50, the height of the control points, although the curve itself rises only
    // to 37.5.
    EXPECT_TRUE(measure.Parse(glyphs.Bytes(0).data(), glyphs.Bytes(0).size(), box));
    EXPECT_EQ((std::vector<double>{box.left, box.bottom, box.right, box.top}),
              (std::vector<double>{0, 0, 220, 50}));
    EXPECT_FALSE(measure.Parse(nullptr, 0, box));
}

TEST(OutlineTest, Type2Charstrings) {
    using CFF::Testing::SetCharstrings;
    CFF::CCFF cff;
    auto* top = new CFF::CDictionary(&cff);
    cff.m_apFonts[0] = top;
    SetCharstrings(top->m_charStrings,
                   {"endchar",
                    "5 10 20 10 -20 hstemhm 45 50 vstemhm hintmask #80 10 10 rmoveto 30 hlineto "
                    "hintmask #60 10 10 10 10 10 10 rrcurveto endchar",
                    "0 100 200 34 65 endchar", ""});
    // .notdef, then the SIDs of "A" and "quotedbl" (code 34).
    top->m_pCharset = static_cast<unsigned short*>(std::malloc(4 * sizeof(unsigned short)));
    // One entry for each of the four charstrings. The number 34 has two meanings in this test:
    // here it is the SID of A, in the third charstring the code of quotedbl. There, base code 34
    // leads to SID 3 and glyph 2, and accent code 65 to SID 34 and glyph 1.
    const unsigned short charset[] = {0, 34, 3, 0};
    std::copy(std::begin(charset), std::end(charset), top->m_pCharset);
    CType2CharstringToOutlineConverter hinted(top, true);
    const struct {
        int gid;
        const char* outline;
        int points;
    } cases[] = {
        {0, "", 0},
        // The first mask enables the first stem only; the second the other
        // two. A point refers to the stems enabled when it was added.
        {1, "0:10,10 1:40,10 3:50,20 3:60,30 131:70,40 stem5:10+20 stem36:40+0 stem8:45+50 ", 5},
        {2, "glyph2@0,0 glyph1@100,200 ", 0},
        {3, "", 0},
    };
    // In glyph 1 the leading 5 is the width, and stem positions are relative: the first runs from
    // 10 to 30, so the second starts at 30 + 10 = 40. Its five points are a move, a line and the
    // three of a curve. Glyph 2 names itself as its base, which is harmless here because Parse
    // lists components without expanding them.
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(hinted.Parse(c.gid).get()), c.outline) << c.gid;
        EXPECT_EQ(hinted.CountPoints(c.gid), c.points) << c.gid;
    }
    // Kept in a variable because path points into it.
    const auto outline = hinted.Parse(1);
    const auto* path = dynamic_cast<const CPath*>(outline.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(
        (std::vector<unsigned char>{path->m_aStems[0].flags, path->m_aStems[1].flags,
                                    path->m_aStems[2].flags}),
        (std::vector<unsigned char>{CPath::kStemHorizontal | CPath::kStemDisabled,
                                    CPath::kStemHorizontal | CPath::kStemGhost20, CPath::kStemVertical}));
    // The first point was added under mask 80, with stem 0 enabled, and keeps that reference
    // although mask 60 has since disabled the stem.
    EXPECT_EQ(path->m_aStemRefs[0], (std::array<std::int32_t, 2>{-1, 0}));
}

}  // namespace
}  // namespace PDF
