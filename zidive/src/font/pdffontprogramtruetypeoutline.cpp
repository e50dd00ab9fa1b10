// TrueType glyph drawings: whether a glyph draws anything, its outline as
// cubic paths or compounds of other glyphs, and the fingerprints of the font
// and of single glyphs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "font/pdffontfingerprint.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

// Composite glyphs nest a few levels in real fonts, whose maxp often
// understates the depth; a fixed bound keeps their accents and stops hostile
// nesting.
constexpr int kMaxComponentDepth = 16;
// Components one compound may place (a fingerprint: its nested composites'
// included): far above the few an accented or decomposed glyph uses, and a
// bound on the work a hostile font can demand. Each composite met is charged
// its whole count, since loading it reads them all.
constexpr std::ptrdiff_t kMaxComponents = 2048;
constexpr std::ptrdiff_t kComponentsExhausted = -1;

// Charges the budget with a composite's components; false, the budget
// exhausted, when they are more than it leaves.
bool ChargeComponents(std::ptrdiff_t& budget, std::size_t components) {
    if (budget < 0 || components > static_cast<std::size_t>(budget)) {
        budget = kComponentsExhausted;
        return false;
    }
    budget -= static_cast<std::ptrdiff_t>(components);
    return true;
}

constexpr std::uint16_t kScaledComponentOffset = 0x0800;
constexpr unsigned char kOnCurve = 0x01;

// Fixed-point 2.14 to double.
double F2Dot14(std::int16_t value) {
    return value / 16384.0;
}

struct TSpan {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// Glyph gid's bytes in glyf, their end held to the table; empty when the end
// does not lie past the start.
TSpan GlyphSpan(TTF::CTTF& font, int gid) {
    font.CompleteIntegrityCheck();
    font.m_glyf.LoadFromSource();
    const auto glyph = static_cast<std::uint16_t>(gid);
    const std::uint32_t start = font.m_loca.GetOffset(font, glyph);
    const std::uint32_t end =
        std::min(font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph + 1)), font.m_glyf.m_nLength);
    return end > start ? TSpan{start, end - start} : TSpan{start, 0};
}

// Loads glyph gid into the font's glyph record, without its instructions;
// false when it has no data.
bool LoadGlyph(TTF::CTTF& font, int gid) {
    const TSpan span = GlyphSpan(font, gid);
    if (span.length == 0) return false;
    font.m_glyf.m_nPos = span.start;
    font.m_glyf.LoadOutline();
    return true;
}

const TTF::CMetric* Metric(const TTF::CTTF& font, int gid) {
    return gid < font.m_hmtx.m_nEntries ? &font.m_hmtx.m_pEntries[gid] : nullptr;
}

// The points CSimpleGlyphPath adds for the loaded simple glyph, found from
// the flags alone: for each contour of three points or more a move, a line
// for each on-curve point after an on-curve one (the closing line is
// implied), and a cubic piece of three points for each off-curve point, the
// control point of one quadratic piece.
int PathPoints(const TTF::CGlyf& glyf) {
    const int points = glyf.GetPointCount();
    const unsigned char* const flags = glyf.flags.data();
    int added = 0, s = 0;
    for (const std::uint16_t e : glyf.endPtsOfContours) {
        if (e >= points) break;
        if (e - s + 1 >= 3) {
            int offCurve = (flags[s] & kOnCurve) == 0 ? 1 : 0, lines = 0;
            for (int j = s + 1; j <= e; ++j) {
                const unsigned on = flags[j] & kOnCurve;
                offCurve += static_cast<int>(on ^ kOnCurve);
                lines += static_cast<int>(on & flags[j - 1]);
            }
            added += 1 + lines + 3 * offCurve;
        }
        s = e + 1;
    }
    return added;
}

// Builds the cubic path of the loaded simple glyph in a path of the room
// PathPoints gives, held to it: quadratic pieces become cubic ones, implied
// on-curve points lie midway between two off-curve points.
class CSimpleGlyphPath {
public:
    CSimpleGlyphPath(const TTF::CGlyf& glyf, CFontProgram::CPath& path)
        : m_glyf(glyf),
          m_path(path),
          m_pPoints(path.m_aPoints.data()),
          m_pTypes(path.m_aTypes.data()),
          m_nRoom(std::min(path.m_aPoints.size(), path.m_aTypes.size())) {}

    // Every contour of three points or more, up to the first whose end
    // point lies past the glyph's points.
    void AddContours() {
        const int points = m_glyf.GetPointCount();
        int s = 0;
        for (const std::uint16_t e : m_glyf.endPtsOfContours) {
            if (e >= points) break;
            if (e - s + 1 >= 3) AddContour(s, e);
            s = e + 1;
        }
        m_path.m_nPoints = static_cast<std::int32_t>(m_nAdded);
    }

private:
    void AddContour(int s, int e) {
        for (int j = s; j <= e; ++j) {
            const int before = j == s ? e : j - 1;
            if (OnCurve(j)) {
                if (j == s) {
                    Move(Point(j));
                } else if (OnCurve(before)) {
                    Line(Point(j));
                } else {
                    Quadratic(Point(before), Point(j));
                }
            } else if (OnCurve(before)) {
                if (j == s) Move(Point(before));
            } else if (j == s) {
                Move(Middle(before, j));
            } else {
                Quadratic(Point(before), Middle(before, j));
            }
        }
        if (!OnCurve(e)) Quadratic(Point(e), OnCurve(s) ? Point(s) : Middle(e, s));
        if (m_nAdded > 0) m_pTypes[m_nAdded - 1] |= CFontProgram::CPath::kClose;
    }

    bool OnCurve(int j) const { return (m_glyf.flags[static_cast<std::size_t>(j)] & kOnCurve) != 0; }
    double X(int j) const { return m_glyf.x[static_cast<std::size_t>(j)]; }
    double Y(int j) const { return m_glyf.y[static_cast<std::size_t>(j)]; }
    CFontProgram::CPoint Point(int j) const { return {X(j), Y(j)}; }
    CFontProgram::CPoint Middle(int a, int b) const { return {(X(a) + X(b)) / 2, (Y(a) + Y(b)) / 2}; }

    void Add(double x, double y, unsigned char type) {
        if (m_nAdded >= m_nRoom) return;
        m_pPoints[m_nAdded] = {x, y};
        m_pTypes[m_nAdded] = type;
        ++m_nAdded;
    }
    void Move(CFontProgram::CPoint p) {
        Add(p.x, p.y, CFontProgram::CPath::kMoveTo);
        m_current = p;
    }
    void Line(CFontProgram::CPoint p) {
        Add(p.x, p.y, CFontProgram::CPath::kLineTo);
        m_current = p;
    }
    // The quadratic from the current point over q to p as a cubic piece.
    void Quadratic(CFontProgram::CPoint q, CFontProgram::CPoint p) {
        constexpr double k = 2.0 / 3.0;
        const CFontProgram::CPoint c = m_current;
        Add(c.x + k * (q.x - c.x), c.y + k * (q.y - c.y), CFontProgram::CPath::kCurve);
        Add(p.x + k * (q.x - p.x), p.y + k * (q.y - p.y), CFontProgram::CPath::kCurve);
        Add(p.x, p.y, CFontProgram::CPath::kCurve);
        m_current = p;
    }

    const TTF::CGlyf& m_glyf;
    CFontProgram::CPath& m_path;
    CFontProgram::CPoint* m_pPoints;
    unsigned char* m_pTypes;
    std::size_t m_nRoom;
    CFontProgram::CPoint m_current;
    std::size_t m_nAdded = 0;
};

// The placement of a component: its 2x2 part, and its offsets, scaled by that
// part only when the component asks for scaled offsets.
CTransformMatrix ComponentMatrix(const TTF::CComponent& component) {
    const double a = F2Dot14(component.a), b = F2Dot14(component.b);
    const double c = F2Dot14(component.c), d = F2Dot14(component.d);
    double e = component.argument1, f = component.argument2;
    if ((component.flags & kScaledComponentOffset) != 0) {
        constexpr double kSameScale = 33.0 / 65536.0;
        double m = std::max(std::abs(a), std::abs(b)), n = std::max(std::abs(c), std::abs(d));
        if (std::abs(std::abs(a) - std::abs(c)) < kSameScale) m *= 2;
        if (std::abs(std::abs(b) - std::abs(d)) < kSameScale) n *= 2;
        e *= m;
        f *= n;
    }
    return {a, b, c, d, e, f};
}

void FeedTable(ZAZ::CHashFunction& hash, const TTF::CTable& table) {
    FeedInteger(hash, table.m_nLength, 4);
    if (table.m_nLength != 0) hash.ContinueHash(table.m_pData, table.m_nLength);
}

}  // namespace

bool CFontProgramTrueType::OnHasGlyphOutline(int gid) {
    if (gid < 0 || gid >= OnGetGlyphCount() || !LoadGlyph(m_ttf, gid)) return false;
    const TTF::CGlyf& glyf = m_ttf.m_glyf;
    if (glyf.numberOfContours == -1) return true;
    const int points = glyf.GetPointCount();
    int s = 0;
    for (const std::uint16_t end : glyf.endPtsOfContours) {
        for (int j = s + 1; j <= end && j < points; ++j)
            if (glyf.x[static_cast<std::size_t>(j)] != glyf.x[static_cast<std::size_t>(s)] ||
                glyf.y[static_cast<std::size_t>(j)] != glyf.y[static_cast<std::size_t>(s)])
                return true;
        s = end + 1;
    }
    return false;
}

CFontProgram::COutline* CFontProgramTrueType::OnGetGlyphOutline(int gid, bool) {
    return GetOutline(gid, 0);
}

CFontProgram::COutline* CFontProgramTrueType::GetOutline(int gid, int depth) {
    std::unique_ptr<COutline>* slot = OutlineSlot(gid);
    if (slot == nullptr) return nullptr;
    if (*slot != nullptr) return slot->get();
    if (depth > kMaxComponentDepth) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TTF: Recursion depth > maxComponentDepth");
        return nullptr;
    }
    if (!LoadGlyph(m_ttf, gid)) return nullptr;
    const TTF::CGlyf& glyf = m_ttf.m_glyf;
    const TTF::CMetric* metric = Metric(m_ttf, gid);
    const double value = (metric != nullptr ? metric->sideBearing : 0) - glyf.xMin;
    if (glyf.numberOfContours > 0) {
        auto path = std::make_unique<CPath>(value);
        path->Alloc(PathPoints(glyf), 0);
        CSimpleGlyphPath(glyf, *path).AddContours();
        return KeepOutline(gid, *slot, std::move(path));
    }
    if (glyf.numberOfContours != -1 || glyf.components.size() > static_cast<std::size_t>(kMaxComponents))
        return nullptr;
    auto compound = std::make_unique<CCompound>(value);
    compound->m_aComponents.reserve(glyf.components.size());
    for (const TTF::CComponent& component : glyf.components)
        compound->m_aComponents.push_back({component.glyphIndex, ComponentMatrix(component)});
    return KeepOutline(gid, *slot, std::move(compound));
}

bool CFontProgramTrueType::OnComputeFingerprint(ZAZ::CHashFunction& hash) {
    FeedTable(hash, m_ttf.m_fpgm);
    FeedTable(hash, m_ttf.m_prep);
    FeedTable(hash, m_ttf.m_cvt);
    FeedInteger(hash, m_ttf.m_loca.m_nLength != 0 ? 1 : 0, 1);
    FeedInteger(hash, m_ttf.m_glyf.TableLength() != 0 ? 1 : 0, 1);
    const std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
    const std::size_t count = std::min<std::size_t>(m_ttf.m_cmap.numTables, records.size());
    FeedInteger(hash, count, 2);
    for (std::size_t i = 0; i < count; ++i) {
        FeedInteger(hash, records[i].platformID, 2);
        FeedInteger(hash, records[i].encodingID, 2);
        FeedInteger(hash, records[i].format, 2);
    }
    return true;
}

bool CFontProgramTrueType::OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool metrics) {
    if (gid < 0 || gid >= OnGetGlyphCount()) return false;
    std::vector<int> path;
    std::ptrdiff_t budget = kMaxComponents;
    FeedGlyph(hash, gid, metrics, path, budget);
    return true;
}

void CFontProgramTrueType::FeedGlyph(ZAZ::CHashFunction& hash, int gid, bool metrics, std::vector<int>& path,
                                     std::ptrdiff_t& budget) {
    const TSpan span = gid < OnGetGlyphCount() ? GlyphSpan(m_ttf, gid) : TSpan{};
    const unsigned char* data = span.length != 0 ? m_ttf.m_glyf.m_pData + span.start : nullptr;
    const auto contours =
        span.length >= 2 ? static_cast<std::int16_t>((data[0] << 8) | data[1]) : std::int16_t{0};
    FeedInteger(hash, static_cast<std::uint16_t>(contours), 2);
    if (contours < 0) {
        LoadGlyph(m_ttf, gid);
        const std::vector<TTF::CComponent> components = m_ttf.m_glyf.components;
        FeedInteger(hash, components.size(), 4);
        // A composite placing more components than the budget leaves is fed
        // by its count alone.
        const std::size_t fed = ChargeComponents(budget, components.size()) ? components.size() : 0;
        path.push_back(gid);
        for (std::size_t i = 0; i < fed; ++i) {
            const TTF::CComponent& component = components[i];
            for (const std::int16_t stored : {component.a, component.b, component.c, component.d,
                                              component.argument1, component.argument2})
                FeedInteger(hash, static_cast<std::uint16_t>(stored), 2);
            // A component leading back into the glyphs being fed, nested too
            // deep or met after the budget ran out is not followed.
            const bool stop = std::find(path.begin(), path.end(), component.glyphIndex) != path.end() ||
                              path.size() > kMaxComponentDepth || budget == kComponentsExhausted;
            FeedInteger(hash, stop ? 1 : 0, 1);
            if (stop) continue;
            FeedGlyph(hash, component.glyphIndex, (component.flags & TTF::CGlyf::kUseMyMetrics) != 0, path,
                      budget);
        }
        path.pop_back();
    } else {
        std::uint32_t length = span.length;
        while (length > 0 && data[length - 1] == 0) --length;
        FeedInteger(hash, length, 4);
        if (length != 0) hash.ContinueHash(data, length);
    }
    if (metrics) {
        const TTF::CMetric* metric = Metric(m_ttf, gid);
        FeedInteger(hash, metric != nullptr ? metric->advance : 0, 2);
        FeedInteger(hash, metric != nullptr ? static_cast<std::uint16_t>(metric->sideBearing) : 0, 2);
    }
}

}  // namespace PDF
