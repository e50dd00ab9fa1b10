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
#include "zidive/fontfile/pfb.h"

namespace PDF {
namespace {

using CPath = CFontProgram::CPath;
using CCompound = CFontProgram::CCompound;
using CPoint = CFontProgram::CPoint;

CPoint Bezier(const CPoint p[4], double t) {
    const double u = 1 - t;
    return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
            u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

// The distance from point to the cubic, sampled finely.
double DistanceToCubic(const CPoint p[4], CPoint point) {
    double best = INFINITY;
    for (int i = 0; i <= 10000; ++i) {
        const CPoint b = Bezier(p, i / 10000.0);
        best = std::min(best, std::hypot(b.x - point.x, b.y - point.y));
    }
    return best;
}

// How far the quadratic pieces CubicToQuadratic makes of a cubic stray from
// it: each piece against the stretch of the cubic between its ends, the
// larger of the two one-sided distances, the points of each curve sampled
// and projected onto the other.
class CQuadraticDeviation {
public:
    explicit CQuadraticDeviation(const CPoint cubic[4]) : m_cubic(cubic) {
        CPoint dst[CPath::kMaxQuadraticPoints + 1];
        unsigned char types[CPath::kMaxQuadraticPoints + 1];
        const int n = CPath::CubicToQuadratic(cubic, dst, types);
        CPoint start = cubic[0];
        double from = 0;
        for (int i = 1; i <= n; ++i) {
            const bool curved = types[i] == CPath::kQuadratic;
            const CPoint end = dst[curved ? i + 1 : i];
            const CPoint control = curved ? dst[i] : CPoint{(start.x + end.x) / 2, (start.y + end.y) / 2};
            const double to = i + (curved ? 1 : 0) == n ? 1 : m_cubic.Nearest(end);
            m_pieces.push_back({CCurve(start, control, end), from, to});
            start = end;
            from = to;
            if (curved) ++i;
        }
    }

    // The deviation, or a value no larger than bound when it does not exceed
    // bound.
    double Measure(double bound) const {
        double largest = 0;
        for (const CPiece& piece : m_pieces) {
            if (piece.to < piece.from) return INFINITY;
            // Matching the points of equal parameter bounds the distance from
            // above; most pieces end there.
            if (Matched(piece) <= bound) continue;
            largest = std::max({largest, OneSided(piece.quadratic, 0, 1, m_cubic, piece.from, piece.to),
                                OneSided(m_cubic, piece.from, piece.to, piece.quadratic, 0, 1)});
        }
        return largest;
    }

private:
    static constexpr int kSamples = 64;
    static constexpr int kCoarse = 16;

    // A polynomial curve of degree 2 or 3 in power form.
    class CCurve {
    public:
        explicit CCurve(const CPoint p[4])
            : m_c{p[0], 3 * (p[1] - p[0]), 3 * (p[0] - 2 * p[1] + p[2]), p[3] - p[0] + 3 * (p[1] - p[2])} {}
        CCurve(CPoint start, CPoint control, CPoint end)
            : m_c{start, 2 * (control - start), start - 2 * control + end, {}} {}
        CPoint At(double t) const { return t * (t * (t * m_c[3] + m_c[2]) + m_c[1]) + m_c[0]; }
        CPoint First(double t) const { return t * (3 * t * m_c[3] + 2 * m_c[2]) + m_c[1]; }
        CPoint Second(double t) const { return 6 * t * m_c[3] + 2 * m_c[2]; }
        // Newton's method from t towards the parameter of the point nearest
        // to p, kept within [low, high].
        double Project(CPoint p, double low, double high, double t) const {
            for (int i = 0; i < 8; ++i) {
                const CPoint d = At(t) - p, first = First(t);
                const double slope = Dot(first, first) + Dot(d, Second(t));
                if (slope <= 0) break;
                t = std::clamp(t - Dot(d, first) / slope, low, high);
            }
            return t;
        }
        // The distance from p to the curve on [low, high], searched from
        // start and from the nearest of a few samples.
        double Distance(CPoint p, double low, double high, double start) const {
            double sample = low;
            for (int i = 1; i <= kCoarse; ++i) {
                const double t = low + (high - low) * i / kCoarse;
                if (Length(At(t) - p) < Length(At(sample) - p)) sample = t;
            }
            return std::min(Length(At(Project(p, low, high, start)) - p),
                            Length(At(Project(p, low, high, sample)) - p));
        }
        // The parameter of the point nearest to p, searched from the nearest
        // sample.
        double Nearest(CPoint p) const {
            double best = 0;
            for (int i = 1; i <= kSamples; ++i) {
                const double t = static_cast<double>(i) / kSamples;
                if (Length(At(t) - p) < Length(At(best) - p)) best = t;
            }
            return Project(p, 0, 1, best);
        }

    private:
        CPoint m_c[4];
    };
    struct CPiece {
        CCurve quadratic;
        double from, to;  // the stretch of the cubic it replaces
    };

    static double Dot(CPoint a, CPoint b) { return a.x * b.x + a.y * b.y; }
    static double Length(CPoint a) { return std::hypot(a.x, a.y); }
    static double Lerp(double a, double b, double u) { return a + u * (b - a); }

    // The largest distance from a point of one curve on [a0, a1] to the
    // other on [b0, b1].
    static double OneSided(const CCurve& a, double a0, double a1, const CCurve& b, double b0, double b1) {
        double largest = 0;
        for (int i = 0; i <= kSamples; ++i) {
            const double u = static_cast<double>(i) / kSamples;
            largest = std::max(largest, b.Distance(a.At(Lerp(a0, a1, u)), b0, b1, Lerp(b0, b1, u)));
        }
        return largest;
    }
    double Matched(const CPiece& piece) const {
        double largest = 0;
        for (int i = 0; i <= kSamples; ++i) {
            const double u = static_cast<double>(i) / kSamples;
            largest =
                std::max(largest, Length(piece.quadratic.At(u) - m_cubic.At(Lerp(piece.from, piece.to, u))));
        }
        return largest;
    }

    CCurve m_cubic;
    std::vector<CPiece> m_pieces;
};

TEST(OutlineTest, CubicToQuadratic) {
    constexpr unsigned char kQ = CPath::kQuadratic, kL = CPath::kLineTo;
    struct Case {
        const char* name;
        CPoint src[4];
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
        CPoint dst[CPath::kMaxQuadraticPoints + 1];
        unsigned char types[CPath::kMaxQuadraticPoints + 1] = {};
        const int n = CPath::CubicToQuadratic(c.src, dst, types);
        ASSERT_GE(n, 1) << c.name;
        ASSERT_LE(n, CPath::kMaxQuadraticPoints) << c.name;
        EXPECT_EQ(dst[n].x, c.src[3].x) << c.name;
        EXPECT_EQ(dst[n].y, c.src[3].y) << c.name;
        int pieces = 0;
        for (int i = 1; i <= n; ++i) {
            // Every piece ends on the cubic; a control point is followed by
            // its end.
            if (types[i] == kQ) ++i;
            ++pieces;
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
    CPath::CubicToQuadratic(quadratic, dst, types);
    EXPECT_EQ(dst[1].x, 30);
    EXPECT_EQ(dst[1].y, 60);
    // One inflection outside the middle range: cut at one half.
    const CPoint nearStart[4] = {{-41, -12}, {-41, 73}, {-44, 94}, {17, -26}};
    const int n = CPath::CubicToQuadratic(nearStart, dst, types);
    const CPoint half = Bezier(nearStart, 0.5);
    const int firstEnd = types[1] == CPath::kQuadratic ? 2 : 1;
    ASSERT_LT(firstEnd, n);
    EXPECT_NEAR(dst[firstEnd].x, half.x, 1e-9);
    EXPECT_NEAR(dst[firstEnd].y, half.y, 1e-9);
}

TEST(OutlineTest, StemReferences) {
    CPath path(0);
    path.Alloc(5, 3);
    path.AddStem(100, 20, CPath::kStemVertical);
    path.AddStem(0, 50, CPath::kStemHorizontal);
    path.AddStem(0, 50, CPath::kStemHorizontal | CPath::kStemDisabled);
    path.AddStem(7, 7, CPath::kStemVertical);  // beyond the room: dropped
    path.AddPoint(120, 50, CPath::kMoveTo);    // vertical stem first
    path.AddPoint(5, 50, CPath::kLineTo);      // the horizontal one
    path.AddPoint(5, 49, CPath::kLineTo);      // none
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
    for (const auto& c : cases) {
        const auto& bytes = glyphs.Bytes(c.gid);
        EXPECT_EQ(Describe(c.converter.Parse(bytes.data(), bytes.size()).get()), c.outline) << c.gid;
    }
    EXPECT_EQ(plain.Parse(nullptr, 0), nullptr);

    // Boxes widen the caller's, control points included.
    CType1CharstringToBBoxConverter measure(glyphs.font);
    ZAZ::CRect box(0, 0, 0, 0);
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
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(hinted.Parse(c.gid).get()), c.outline) << c.gid;
        EXPECT_EQ(hinted.CountPoints(c.gid), c.points) << c.gid;
    }
    const auto outline = hinted.Parse(1);
    const auto* path = dynamic_cast<const CPath*>(outline.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(
        (std::vector<unsigned char>{path->m_aStems[0].flags, path->m_aStems[1].flags,
                                    path->m_aStems[2].flags}),
        (std::vector<unsigned char>{CPath::kStemHorizontal | CPath::kStemDisabled,
                                    CPath::kStemHorizontal | CPath::kStemGhost20, CPath::kStemVertical}));
    EXPECT_EQ(path->m_aStemRefs[0], (std::array<std::int32_t, 2>{-1, 0}));
}

// A path as fonttools_cff.py's outline_text writes a drawing: a moveto
// starts a contour only when a segment follows, only a contour with
// segments is closed.
std::string Type2Text(const CFontProgram::COutline* outline) {
    std::string text;
    const auto add = [&text](const char* kind, const CPoint* points, int count) {
        text += kind;
        for (int i = 0; i < count; ++i) {
            char number[64];
            std::snprintf(number, sizeof number, " %.3f %.3f", points[i].x, points[i].y);
            text += number;
        }
        text += ";";
    };
    const auto* path = dynamic_cast<const CPath*>(outline);
    const CPoint* pending = nullptr;
    bool drawn = false;
    for (int i = 0; path != nullptr && i < path->m_nPoints; ++i) {
        const unsigned char type = path->m_aTypes[static_cast<std::size_t>(i)] & ~CPath::kClose;
        const CPoint* point = &path->m_aPoints[static_cast<std::size_t>(i)];
        if (type == CPath::kMoveTo) {
            pending = point;
            drawn = false;
        } else {
            if (pending != nullptr) add("M", pending, 1);
            pending = nullptr;
            drawn = true;
            add(type == CPath::kLineTo ? "L" : "C", point, type == CPath::kLineTo ? 1 : 3);
            if (type == CPath::kCurve) i += 2;
        }
        if ((path->m_aTypes[static_cast<std::size_t>(i)] & CPath::kClose) != 0) {
            if (drawn) text += "Z;";
            pending = nullptr;
            drawn = false;
        }
    }
    return text;
}

// The installed fonts in shares that the test shards run side by side.
class OutlineInstalledFonts : public ::testing::TestWithParam<Testing::TShare> {};

// Every glyph of the installed OpenType fonts with CFF outlines (one Noto
// Sans CJK face) has the outline fontTools' T2CharString.draw gives.
TEST_P(OutlineInstalledFonts, Type2OutlinesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = Testing::ShareOf(CFF::Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty() || !Testing::HasPython("fontTools.pens.recordingPen"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-t2outlines-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string arguments = "outlines ";
    for (const fs::path& font : fonts)
        arguments += "'" + font.string() + "' '" + (folder / font.filename()).string() + ".cff' ";
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/fonttools_cff.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::istringstream reference(Testing::RunPython(script, arguments));
    CFF::CCFF cff;
    std::unique_ptr<CType2CharstringToOutlineConverter> converter;
    std::string name;
    int fontsRead = 0, glyphs = 0, differing = 0;
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0) {
            name = line.substr(2);
            std::ifstream in(name, std::ios::binary);
            EXPECT_TRUE(CFF::Testing::ReadCFF(
                cff, CFF::Testing::TBytes{std::istreambuf_iterator<char>(in), {}}, true))
                << name;
            converter = std::make_unique<CType2CharstringToOutlineConverter>(cff.m_apFonts[0], true);
            ++fontsRead;
            continue;
        }
        std::istringstream words(line.substr(2));
        int glyph = 0;
        double width = 0;
        std::uint32_t crc = 0;
        words >> glyph >> width >> crc;
        const std::string text = Type2Text(converter->Parse(glyph).get());
        ++glyphs;
        if (Testing::Crc32(text) != crc && ++differing <= 10)
            ADD_FAILURE() << name << " glyph " << glyph << ": " << text;
    }
    EXPECT_EQ(fontsRead, static_cast<int>(fonts.size()));
    EXPECT_EQ(differing, 0) << "of " << glyphs << " glyphs";
    std::printf("%d fonts, %d glyphs compared\n", fontsRead, glyphs);
    converter.reset();
    fs::remove_all(folder);
}

// Every cubic of the installed OpenType fonts with CFF outlines (one Noto
// Sans CJK face, all of 1000 units per em) becomes quadratic pieces that
// stay close to it; the test prints the largest distance.
TEST_P(OutlineInstalledFonts, QuadraticPiecesStayNearTheCubicsOfInstalledFonts) {
    const auto fonts = Testing::ShareOf(CFF::Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty()) GTEST_SKIP() << "needs OpenType fonts with CFF outlines";
    double worst = 0;
    std::string where;
    long long cubics = 0;
    for (const auto& font : fonts) {
        std::ifstream in(font, std::ios::binary);
        const CFF::Testing::TBytes file{std::istreambuf_iterator<char>(in), {}};
        TTF::CTTF sfnt;
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                              file.data(), static_cast<unsigned long>(file.size()))),
                                          true);
        ASSERT_TRUE(sfnt.Read(input, nullptr, false)) << font;
        const TTF::CTable* table = sfnt.GetTable(TTF::MakeTag('C', 'F', 'F', ' '));
        ASSERT_NE(table, nullptr) << font;
        CFF::CCFF cff;
        ASSERT_TRUE(CFF::Testing::ReadCFF(cff, {table->m_pData, table->m_pData + table->m_nLength}, true))
            << font;
        CType2CharstringToOutlineConverter converter(cff.m_apFonts[0], false);
        for (int glyph = 0; glyph < cff.m_apFonts[0]->m_charStrings.m_nCount; ++glyph) {
            const auto outline = converter.Parse(glyph);
            const auto* path = dynamic_cast<const CPath*>(outline.get());
            for (int i = 1; path != nullptr && i + 2 < path->m_nPoints; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if ((path->m_aTypes[at] & ~CPath::kClose) != CPath::kCurve) continue;
                const CPoint cubic[4] = {path->m_aPoints[at - 1], path->m_aPoints[at],
                                         path->m_aPoints[at + 1], path->m_aPoints[at + 2]};
                ++cubics;
                if (const double deviation = CQuadraticDeviation(cubic).Measure(worst); deviation > worst) {
                    worst = deviation;
                    where = font.filename().string() + " glyph " + std::to_string(glyph);
                }
                i += 2;
            }
        }
    }
    std::printf("%zu fonts, %lld cubics: the quadratic pieces stray at most %.3f units (%s)\n", fonts.size(),
                cubics, worst, where.c_str());
    // At most three pieces without an error measure: a long stroke that
    // ends in a tight hook strays about a hundredth of the em.
    EXPECT_LT(worst, 15.0) << where;
}

INSTANTIATE_TEST_SUITE_P(Installed, OutlineInstalledFonts, ::testing::ValuesIn(Testing::Shares(8)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
