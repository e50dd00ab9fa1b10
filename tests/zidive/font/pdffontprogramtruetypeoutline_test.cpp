#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "outline_support.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

using TBytes = std::vector<unsigned char>;
using CPath = CFontProgram::CPath;
using CCompound = CFontProgram::CCompound;

void PutShort(TBytes& bytes, int value) {
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
}

struct TPoint {
    int x, y;
    bool on;
};

// A simple glyph of the contours given, coordinates as words.
TBytes SimpleGlyph(const std::vector<std::vector<TPoint>>& contours) {
    TBytes bytes;
    PutShort(bytes, static_cast<int>(contours.size()));
    for (int i = 0; i < 4; ++i) PutShort(bytes, 0);
    int end = -1;
    std::vector<TPoint> points;
    for (const auto& contour : contours) {
        end += static_cast<int>(contour.size());
        PutShort(bytes, end);
        points.insert(points.end(), contour.begin(), contour.end());
    }
    PutShort(bytes, 0);  // no instructions
    for (const TPoint& p : points) bytes.push_back(p.on ? 1 : 0);
    int last = 0;
    for (const TPoint& p : points) PutShort(bytes, p.x - last), last = p.x;
    last = 0;
    for (const TPoint& p : points) PutShort(bytes, p.y - last), last = p.y;
    return bytes;
}

struct TComponent {
    int glyph;
    int dx, dy;
    int scale = 0;  // F2Dot14, 0 for none
    std::uint16_t flags = 0;
};

TBytes CompositeGlyph(const std::vector<TComponent>& components) {
    TBytes bytes;
    PutShort(bytes, -1);
    for (int i = 0; i < 4; ++i) PutShort(bytes, 0);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const TComponent& c = components[i];
        std::uint16_t flags = 0x0001 | 0x0002 | c.flags;  // word arguments, offsets
        if (i + 1 < components.size()) flags |= 0x0020;
        if (c.scale != 0) flags |= 0x0008;
        PutShort(bytes, flags);
        PutShort(bytes, c.glyph);
        PutShort(bytes, c.dx);
        PutShort(bytes, c.dy);
        if (c.scale != 0) PutShort(bytes, c.scale);
    }
    return bytes;
}

// A TrueType program over the glyphs given (long loca), each with advance
// 500 and left side bearing 10.
class CGlyphProgram : public CFontProgramTrueType {
public:
    explicit CGlyphProgram(const std::vector<TBytes>& glyphs, int maxComponentDepth = 1) {
        TBytes glyf, loca;
        const auto putOffset = [&loca](std::size_t offset) {
            PutShort(loca, static_cast<int>(offset >> 16));
            PutShort(loca, static_cast<int>(offset & 0xFFFF));
        };
        for (const TBytes& glyph : glyphs) {
            putOffset(glyf.size());
            glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        }
        putOffset(glyf.size());
        Fill(m_ttf.m_glyf, glyf);
        Fill(m_ttf.m_loca, loca);
        m_ttf.m_head.indexToLocFormat = 1;
        m_ttf.m_head.unitsPerEm = 1000;
        m_ttf.m_maxp.numGlyphs = static_cast<std::uint16_t>(glyphs.size());
        m_ttf.m_maxp.maxComponentDepth = static_cast<std::uint16_t>(maxComponentDepth);
        m_ttf.m_hmtx.SetSize(static_cast<int>(glyphs.size()));
        for (std::size_t gid = 0; gid < glyphs.size(); ++gid) m_ttf.m_hmtx.m_pEntries[gid] = {500, 10};
    }

    static void Fill(TTF::CTable& table, const TBytes& bytes) {
        table.Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), table.m_pData);
    }
};

// One point of a path: coordinates and type; coordinates equal within
// rounding, which the compiler may fuse when it folds the expected values.
struct TPathPoint {
    double x, y;
    unsigned char type;
    bool operator==(const TPathPoint& other) const {
        return std::fabs(x - other.x) < 1e-9 && std::fabs(y - other.y) < 1e-9 && type == other.type;
    }
};
std::ostream& operator<<(std::ostream& out, const TPathPoint& p) {
    return out << int(p.type) << ":" << p.x << "," << p.y;
}

std::vector<TPathPoint> Points(const CFontProgram::COutline* outline) {
    std::vector<TPathPoint> points;
    const auto* path = dynamic_cast<const CPath*>(outline);
    for (int i = 0; path != nullptr && i < path->m_nPoints; ++i)
        points.push_back({path->m_aPoints[i].x, path->m_aPoints[i].y, path->m_aTypes[i]});
    return points;
}

constexpr unsigned char kMove = CPath::kMoveTo, kLine = CPath::kLineTo, kCurve = CPath::kCurve,
                        kClose = CPath::kClose;

const std::vector<TPoint> kSquareOn = {{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}};

TEST(TrueTypeOutlineTest, HasGlyphOutline) {
    CGlyphProgram p({SimpleGlyph({kSquareOn}), TBytes{},
                     SimpleGlyph({{{5, 5, true}, {5, 5, false}, {5, 5, true}, {5, 5, true}}}),
                     CompositeGlyph({{0, 0, 0}})});
    const struct {
        int gid;
        bool draws;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {-1, false}, {4, false}};
    for (const auto& c : cases) EXPECT_EQ(p.OnHasGlyphOutline(c.gid), c.draws) << c.gid;
}

TEST(TrueTypeOutlineTest, SimpleGlyphContours) {
    // Four off-curve points: the contour starts midway between the last and
    // the first, every piece a quadratic through an implied midpoint.
    const std::vector<TPoint> offSquare = {
        {0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}};
    // Two points, too few for a contour, then a triangle.
    const std::vector<TPoint> pair = {{7, 7, true}, {9, 9, true}};
    const std::vector<TPoint> triangle = {{0, 0, true}, {60, 0, true}, {30, 50, true}};
    // An off-curve start, an odd midpoint.
    const std::vector<TPoint> offStart = {{0, 0, false}, {1, 0, true}, {1, 1, true}};
    CGlyphProgram program({SimpleGlyph({offSquare}), SimpleGlyph({pair, triangle}), SimpleGlyph({offStart})});

    const double k = 2.0 / 3.0;
    const auto curve = [k](double x0, double y0, double qx, double qy, double x, double y,
                           unsigned char last) {
        return std::vector<TPathPoint>{{x0 + k * (qx - x0), y0 + k * (qy - y0), kCurve},
                                       {x + k * (qx - x), y + k * (qy - y), kCurve},
                                       {x, y, last}};
    };
    std::vector<TPathPoint> expected = {{0, 50, kMove}};
    for (const auto& piece :
         {curve(0, 50, 0, 0, 50, 0, kCurve), curve(50, 0, 100, 0, 100, 50, kCurve),
          curve(100, 50, 100, 100, 50, 100, kCurve), curve(50, 100, 0, 100, 0, 50, kCurve | kClose)})
        expected.insert(expected.end(), piece.begin(), piece.end());
    EXPECT_EQ(Points(program.OnGetGlyphOutline(0, false)), expected);

    EXPECT_EQ(Points(program.OnGetGlyphOutline(1, false)),
              (std::vector<TPathPoint>{{0, 0, kMove}, {60, 0, kLine}, {30, 50, kLine | kClose}}));

    // The contour starts at its last point (on the curve); the closing point
    // comes back to it.
    std::vector<TPathPoint> offStartExpected = {{1, 1, kMove}};
    for (const auto& piece : {curve(1, 1, 0, 0, 1, 0, kCurve)})
        offStartExpected.insert(offStartExpected.end(), piece.begin(), piece.end());
    offStartExpected.push_back({1, 1, kLine | kClose});
    EXPECT_EQ(Points(program.OnGetGlyphOutline(2, false)), offStartExpected);
    // Each path is given the room its points take and no more.
    for (int gid = 0; gid < 3; ++gid) {
        const auto* path = dynamic_cast<const CPath*>(program.OnGetGlyphOutline(gid, false));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->m_aPoints.size(), static_cast<std::size_t>(path->m_nPoints)) << gid;
    }

    // Cached: the same object again; left side bearing minus xMin stored.
    EXPECT_EQ(program.OnGetGlyphOutline(0, false), program.OnGetGlyphOutline(0, false));
    EXPECT_EQ(program.OnGetGlyphOutline(0, false)->m_dValue, 10);
    EXPECT_EQ(program.OnGetGlyphOutline(3, false), nullptr);
    EXPECT_EQ(program.OnGetGlyphOutline(-1, false), nullptr);
}

TEST(TrueTypeOutlineTest, CompositePlacement) {
    // Scaled by one half with offset (100, 0); with scaled offsets asked for,
    // the offset is scaled too.
    CGlyphProgram program({SimpleGlyph({kSquareOn}), CompositeGlyph({{0, 100, 0, 0x2000}}),
                           CompositeGlyph({{0, 100, 0, 0x2000, 0x0800}}), CompositeGlyph({{0, 3, -4}})});
    const struct {
        int gid;
        CTransformMatrix matrix;
    } cases[] = {{1, {0.5, 0, 0, 0.5, 100, 0}}, {2, {0.5, 0, 0, 0.5, 50, 0}}, {3, {1, 0, 0, 1, 3, -4}}};
    for (const auto& c : cases) {
        const auto* compound = dynamic_cast<const CCompound*>(program.OnGetGlyphOutline(c.gid, false));
        ASSERT_NE(compound, nullptr) << c.gid;
        ASSERT_EQ(compound->m_aComponents.size(), 1U);
        const CTransformMatrix& m = compound->m_aComponents[0].matrix;
        EXPECT_EQ(compound->m_aComponents[0].glyph, 0);
        EXPECT_EQ(
            (std::vector<double>{m.a, m.b, m.c, m.d, m.e, m.f}),
            (std::vector<double>{c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f}))
            << c.gid;
    }
}

TEST(TrueTypeOutlineTest, KeepsTheOutlinesLastHandedOut) {
    // More glyphs than the program keeps outlines of: squares of sides
    // 1 to 299, and a compound of the last two.
    constexpr int kSquares = 300;
    std::vector<TBytes> glyphs;
    for (int side = 1; side < kSquares; ++side)
        glyphs.push_back(SimpleGlyph({{{0, 0, true}, {side, 0, true}, {side, side, true}, {0, side, true}}}));
    glyphs.push_back(CompositeGlyph({{kSquares - 3, 0, 0}, {kSquares - 2, 7, 7}}));
    const auto square = [](int gid) {
        const double side = gid + 1;
        return std::vector<TPathPoint>{
            {0, 0, kMove}, {side, 0, kLine}, {side, side, kLine}, {0, side, kLine | kClose}};
    };
    CGlyphProgram program(glyphs);

    // Every outline asked for, then the first again: built anew, the same.
    for (int gid = 0; gid < kSquares - 1; ++gid)
        ASSERT_EQ(Points(program.OnGetGlyphOutline(gid, false)), square(gid));
    EXPECT_EQ(Points(program.OnGetGlyphOutline(0, false)), square(0));

    // A compound held while its components are asked for.
    const auto* compound = dynamic_cast<const CCompound*>(program.OnGetGlyphOutline(kSquares - 1, false));
    ASSERT_NE(compound, nullptr);
    for (const CCompound::CComponent& component : compound->m_aComponents)
        EXPECT_EQ(Points(program.OnGetGlyphOutline(component.glyph, false)), square(component.glyph));
    EXPECT_EQ(compound->m_aComponents.size(), 2U);

    // Cleared, the program keeps a new outline as long as a fresh one: what
    // it kept before does not count.
    program.Clear();
    const CFontProgram::COutline* held = program.OnGetGlyphOutline(200, false);
    for (int gid = 0; gid < 200; ++gid) ASSERT_NE(program.OnGetGlyphOutline(gid, false), nullptr);
    EXPECT_EQ(Points(held), square(200));
}

TEST(TrueTypeOutlineTest, HostileComposites) {
    // maxComponentDepth 0 over three levels: the accent at the bottom keeps
    // its outline. A 2-cycle gives two compounds naming each other. Twenty
    // levels: the glyphs beyond sixteen have none.
    std::vector<TBytes> glyphs = {SimpleGlyph({kSquareOn}),    CompositeGlyph({{0, 0, 0}}),
                                  CompositeGlyph({{1, 0, 0}}), CompositeGlyph({{2, 0, 0}, {0, 5, 5}}),
                                  CompositeGlyph({{5, 0, 0}}), CompositeGlyph({{4, 0, 0}})};
    constexpr int kChainStart = 6, kChainLength = 20;
    for (int i = 0; i < kChainLength; ++i)
        glyphs.push_back(CompositeGlyph({{i + 1 < kChainLength ? kChainStart + i + 1 : 0, 0, 0}}));
    CGlyphProgram program(glyphs, 0);
    ASSERT_NE(program.OnGetGlyphOutline(3, false), nullptr);
    EXPECT_NE(program.GetOutline(0, 3), nullptr);
    ASSERT_NE(program.OnGetGlyphOutline(4, false), nullptr);
    EXPECT_NE(program.GetOutline(5, 0), nullptr);
    ASSERT_NE(program.OnGetGlyphOutline(kChainStart, false), nullptr);
    EXPECT_NE(program.GetOutline(kChainStart + 16, 16), nullptr);
    EXPECT_EQ(program.GetOutline(kChainStart + 17, 17), nullptr);

    // The fingerprint of the cycle ends too.
    ZAZ::CHashSHA1 hash;
    hash.BeginHash();
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(hash, 4, true));
}

// The SHA-1 of a glyph's fingerprint.
std::vector<unsigned char> GlyphHash(CFontProgram& program, int gid, bool metrics = false) {
    ZAZ::CHashSHA1 hash;
    hash.BeginHash();
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(hash, gid, metrics));
    std::vector<unsigned char> digest(hash.GetHashSize());
    hash.EndHash(digest.data());
    return digest;
}

// The bytes a fingerprint feeds.
class CRecordingHash : public ZAZ::CHashSHA1 {
public:
    bool ContinueHash(const void* data, std::size_t length) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_fed.insert(m_fed.end(), bytes, bytes + length);
        return true;
    }
    TBytes m_fed;
};

TEST(TrueTypeOutlineTest, GlyphFingerprints) {
    TBytes padded = SimpleGlyph({kSquareOn});
    padded.insert(padded.end(), {0, 0, 0});
    const std::vector<TPoint> moved = {{0, 0, true}, {100, 0, true}, {100, 101, true}, {0, 100, true}};
    CGlyphProgram program({SimpleGlyph({kSquareOn}), padded, SimpleGlyph({moved}), TBytes{},
                           CompositeGlyph({{0, 5, 5}}), CompositeGlyph({{2, 5, 5}}),
                           CompositeGlyph({{4, 5, 5}})});
    // Trailing zero bytes do not count; any other difference does, also one
    // in a component.
    EXPECT_EQ(GlyphHash(program, 0), GlyphHash(program, 1));
    EXPECT_NE(GlyphHash(program, 0), GlyphHash(program, 2));
    EXPECT_NE(GlyphHash(program, 4), GlyphHash(program, 5));
    EXPECT_NE(GlyphHash(program, 0), GlyphHash(program, 0, true));

    // The space glyph feeds 0 (2 bytes) and 0 (4 bytes).
    CRecordingHash recorder;
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(recorder, 3, false));
    EXPECT_EQ(recorder.m_fed, TBytes(6, 0));
    CRecordingHash nested;
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(nested, 6, false));
    // -1, one component, its six values, 0 (followed), then the inner one.
    const TBytes head = {0xFF, 0xFF, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0x40, 5, 0, 5, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), nested.m_fed.begin()));
    EXPECT_FALSE(program.OnComputeGlyphFingerprint(recorder, 7, false));
}

// The components a glyph places, its nested composites' included, are
// bounded: a composite of too many has no outline, and met under another
// glyph a thousand times it is read once, its components fed by their
// count alone (they were read and fed each time: 390 MB). Count asserted:
// the values fed to the fingerprint, about 13 per placed component; the time
// is a hang bound only.
TEST(TrueTypeOutlineTest, ComponentsPerGlyphBounded) {
    const auto composite = [](int count, int glyph) {
        return CompositeGlyph(
            std::vector<TComponent>(static_cast<std::size_t>(count), TComponent{glyph, 0, 0}));
    };
    CGlyphProgram program({SimpleGlyph({kSquareOn}), composite(2048, 0), composite(2049, 0),
                           composite(30000, 3), composite(1000, 3)});
    EXPECT_NE(program.OnGetGlyphOutline(1, false), nullptr);
    EXPECT_EQ(program.OnGetGlyphOutline(2, false), nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(program.OnGetGlyphOutline(4, false), nullptr);
    EXPECT_EQ(program.GetOutline(3, 1), nullptr);
    CRecordingHash recorder;
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(recorder, 4, false));
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    EXPECT_LT(recorder.m_fed.size(), 1000U * 13 + 100);
}

TEST(TrueTypeOutlineTest, FontFingerprintIgnoresNames) {
    CGlyphProgram a({SimpleGlyph({kSquareOn})}), b({SimpleGlyph({kSquareOn})});
    CGlyphProgram::Fill(b.m_ttf.m_name, {0, 0, 0, 0, 0, 6});
    CGlyphProgram::Fill(b.m_ttf.m_fpgm, {});
    const auto digest = [](CFontProgram& program) {
        CRecordingHash hash;
        EXPECT_TRUE(program.OnComputeFingerprint(hash));
        return hash.m_fed;
    };
    EXPECT_EQ(digest(a), digest(b));
    CGlyphProgram::Fill(b.m_ttf.m_prep, {0xB0, 0x01});
    EXPECT_NE(digest(a), digest(b));
}

}  // namespace
}  // namespace PDF
