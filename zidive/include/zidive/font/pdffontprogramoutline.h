// The format-neutral outline of a glyph, which every kind of font program
// hands out: a path of points in the font's glyph space, or a compound that
// places other glyphs' outlines. Type 1 and Type 2 charstrings become paths
// through the converters below; TrueType programs build theirs from glyf
// data. A cubic segment can be replaced by quadratic ones for TrueType
// output.
//
// Ownership: the outlines a program hands out stay the program's; the
// converters hand theirs to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "radeze/bsegraphics.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace PFB {
class CPFB;
}

namespace PDF {

struct CFontProgram::CPoint {
    double x = 0;
    double y = 0;
};

// Points as vectors.
inline CFontProgram::CPoint operator+(CFontProgram::CPoint a, CFontProgram::CPoint b) {
    return {a.x + b.x, a.y + b.y};
}
inline CFontProgram::CPoint operator-(CFontProgram::CPoint a, CFontProgram::CPoint b) {
    return {a.x - b.x, a.y - b.y};
}
inline CFontProgram::CPoint operator*(double k, CFontProgram::CPoint a) {
    return {k * a.x, k * a.y};
}

class CFontProgram::COutline {
public:
    enum TOutlineType : std::int32_t { ePath = 0, eCompound = 1 };

    virtual ~COutline() = default;

    TOutlineType m_eType;
    // What the kind stores with the glyph (TrueType: left side bearing minus
    // xMin); 0 for charstring outlines.
    double m_dValue;

protected:
    COutline(TOutlineType type, double value) : m_eType(type), m_dValue(value) {}
};

class CFontProgram::CPath : public COutline {
public:
    // Point types, one byte per point; kClose is added to the last point of
    // a closed contour.
    static constexpr unsigned char kMoveTo = 0;
    static constexpr unsigned char kLineTo = 1;
    // A quadratic control point or the end point after it; only
    // CubicToQuadratic makes them.
    static constexpr unsigned char kQuadratic = 2;
    // Three consecutive points of a cubic segment: two controls and its end.
    static constexpr unsigned char kCurve = 3;
    static constexpr unsigned char kClose = 0x80;

    // Stem flags: disabled by the current hint mask; compared on y before
    // the other tests; horizontal (y); vertical (x); the charstring gave the
    // ghost width -21 or -20 (stored as width 0).
    static constexpr unsigned char kStemDisabled = 0x01;
    static constexpr unsigned char kStemYFirst = 0x02;
    static constexpr unsigned char kStemHorizontal = 0x04;
    static constexpr unsigned char kStemVertical = 0x08;
    static constexpr unsigned char kStemGhost21 = 0x10;
    static constexpr unsigned char kStemGhost20 = 0x20;

    struct CStem {
        double position = 0;
        double width = 0;
        unsigned char flags = 0;
    };

    // CubicToQuadratic writes at most this many points behind index 0.
    static constexpr int kMaxQuadraticPoints = 6;

    explicit CPath(double value) : COutline(ePath, value) {}

    // Room for points points and, when stems is not 0, for stems stems and
    // the stem reference of every point; both counts restart at 0. Throws
    // the library's out-of-memory error.
    void Alloc(int points, int stems);
    // Appends a point while there is room (else nothing), with the stem it
    // lies on.
    void AddPoint(double x, double y, unsigned char type);
    // Appends a stem while there is room.
    void AddStem(double position, double width, unsigned char flags);
    // Marks the last point as closing its contour.
    void ClosePath();

    // The parameters s and t where the lines through a[0]-a[1] and
    // b[0]-b[1] cross; false, both unchanged, when they are parallel.
    static bool IntersectLines(const CPoint a[2], const CPoint b[2], double& s, double& t);
    // seg[0] + t (seg[1] - seg[0]).
    static void Line(CPoint& out, const CPoint seg[2], double t);
    // The cubic in power form c[3] t^3 + c[2] t^2 + c[1] t + c[0], and its
    // derivative.
    static void CubicBezier(CPoint& out, const CPoint c[4], double t);
    static void CubicBezier1st(CPoint& out, const CPoint c[4], double t);
    // Replaces the cubic src[0]..src[3] (src[0] the current point) by at most
    // three quadratic or straight pieces: dst[1]..dst[n] with types[1]..
    // types[n] (kQuadratic for a control point and the end behind it,
    // kLineTo for the end of a straight piece); index 0 is not written.
    // Returns n, at most kMaxQuadraticPoints.
    static int CubicToQuadratic(const CPoint src[4], CPoint dst[], unsigned char types[]);

    std::vector<CPoint> m_aPoints;
    std::vector<unsigned char> m_aTypes;
    std::vector<CStem> m_aStems;
    // Per point the vertical and the horizontal stem it lies on, -1 for none.
    std::vector<std::array<std::int32_t, 2>> m_aStemRefs;
    std::int32_t m_nPoints = 0;
    std::int32_t m_nStems = 0;
    std::int32_t m_nPointCapacity = 0;
    std::int32_t m_nStemCapacity = 0;
};

class CFontProgram::CCompound : public COutline {
public:
    // A glyph placed by a matrix.
    struct CComponent {
        std::int32_t glyph = 0;
        CTransformMatrix matrix;
    };

    explicit CCompound(double value) : COutline(eCompound, value) {}

    std::vector<CComponent> m_aComponents;
};

// The outline a charstring converter builds in one run over a glyph: the
// points and stems go to a path that grows as they come, and the outline
// handed out is a path of just the room they take, or a compound for an
// accented character.
class COutlineBuilder {
public:
    explicit COutlineBuilder(bool hints) : m_bHints(hints) {}

    // Starts a glyph: no point, stem or compound yet.
    void Start();
    // The outline made: the compound, else the path (null without points).
    std::unique_ptr<CFontProgram::COutline> Take();

    void Point(double x, double y, unsigned char type);
    // A cubic from (x, y), each point relative to the one before.
    void Curve(double x, double y, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    // A stem of the width given (a ghost width -20 or -21 of the whole
    // number ghost, stored as 0).
    void Stem(double position, double width, double ghost, unsigned char direction);
    void Close();
    void HintMask(const unsigned char* mask, int bytes);
    void Accent(std::int32_t base, std::int32_t accent, double dx, double dy);

    std::int32_t Points() const { return m_path.m_nPoints; }

private:
    bool m_bHints;
    // The glyph's points and stems so far; its room stays for the next glyph.
    CFontProgram::CPath m_path{0};
    std::unique_ptr<CFontProgram::CCompound> m_pCompound;
};

// Builds the outline of a Type 1 charstring of a font model: a path, or a
// compound for an accented character (seac); with hints the path carries the
// stems. One converter serves one glyph at a time.
class CType1CharstringToOutlineConverter : public PFB::CType1CharStringParser {
public:
    // standardGlyphs, when the caller holds it, gives the first glyph of
    // each standard code's name (0 for none), so that drawing every glyph of
    // a font does not search its names once for each accented character.
    CType1CharstringToOutlineConverter(PFB::CPFB& font, bool hints,
                                       const std::int32_t* standardGlyphs = nullptr);

    // The outline of the charstring; null for a null or empty one, and for a
    // charstring that draws nothing.
    std::unique_ptr<CFontProgram::COutline> Parse(const unsigned char* data, std::uint64_t length);

    void OnHStem(double y, double dy) override;
    void OnVStem(double x, double dx) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnClosePath() override;
    void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar) override;

private:
    void Run(const unsigned char* data, std::uint64_t length);
    // The first glyph of the font named as code in the standard encoding; 0
    // when the font has none.
    std::int32_t StandardGlyph(std::int32_t code);

    COutlineBuilder m_builder;
    const std::int32_t* m_pStandardGlyphs;
};

// Builds the outline of a glyph of a CFF font dictionary, as the Type 1
// converter does, with the hint masks applied to the stems.
class CType2CharstringToOutlineConverter : public CFF::CType2Parser {
public:
    CType2CharstringToOutlineConverter(CFF::CDictionary* dictionary, bool hints);

    // The outline of glyph; null for an empty charstring or one that draws
    // nothing.
    std::unique_ptr<CFontProgram::COutline> Parse(int glyph);
    // Parse, the glyph's one interpretation serving also as its repairing
    // read in cff when that is still due (CCFF::RepairGlyph): false, no
    // outline, when the repair fails; a glyph the repair empties is parsed
    // again as it then is.
    bool ParseRepairing(CFF::CCFF& cff, int glyph, std::unique_ptr<CFontProgram::COutline>& outline);
    // The number of points the glyph's path has; 0 for an empty charstring.
    int CountPoints(int glyph);

    void OnVStem(double x, double dx) override;
    void OnHStem(double y, double dy) override;
    void OnHintMask(const unsigned char* mask, int bytes) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnClosePath() override;
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;

private:
    std::int32_t StandardGlyph(int code) const;

    CFF::CDictionary* m_pDictionary;
    COutlineBuilder m_builder;
};

// Measures a Type 1 charstring: every on-curve and control point, starting
// from the origin; accented characters are not followed.
class CType1CharstringToBBoxConverter : public PFB::CType1CharStringParser {
public:
    using PFB::CType1CharStringParser::CType1CharStringParser;

    // Widens box (as the caller gives it) by the charstring's points; false
    // for a null charstring.
    bool Parse(const unsigned char* data, std::uint64_t length, ZAZ::CRect& box);

    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override { OnLineTo(dx, dy); }
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnSeac(double, double, double, std::int32_t, std::int32_t) override {}

private:
    void Widen(double x, double y);

    ZAZ::CRect* m_pBox = nullptr;
};

}  // namespace PDF
