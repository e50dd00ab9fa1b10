// CFF glyph drawings: whether a glyph draws anything, its outline, the
// glyphs and global subroutines a glyph uses, and the fingerprints of the
// font, of its DICT values and of single glyphs.
#include <cmath>
#include <cstring>

#include "font/pdffontfingerprint.h"
#include "font/pdffontprogramtype1c.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

// Tolerances under which two DICTs' values count as the same: the matrix's
// are far below a unit of its usual 0.001 scale, the others a hundredth of
// a font unit.
constexpr double kMatrixTolerance = 0.00001;
constexpr double kValueTolerance = 0.01;

// Scales of the reals a fingerprint feeds as integers.
constexpr double kMatrixScale = 10000;
constexpr double kBoxScale = 10000;
// Also used for the stem snap lists. A value of 12.5 is fed as 125.
constexpr double kZoneScale = 10;

// The test is written as a negated <= so that a NaN, for which each comparison is false, counts as
// different. With the matrix tolerance 0.001 and 0.001005 are the same, 0.001 and 0.00102 are not.
bool Near(const double* a, const double* b, int count, double tolerance) {
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    return true;
}

// The counts are compared first, which keeps Near from reading entries that only one of the lists
// has set.
bool NearList(const double* a, int countA, const double* b, int countB) {
    return countA == countB && Near(a, b, countA, kValueTolerance);
}

// Order counts as well as content, because charstrings call subroutines by their position in the
// INDEX.
bool SameIndex(const CFF::CIndex& a, const CFF::CIndex& b) {
    if (a.m_nCount != b.m_nCount) return false;
    for (int i = 0; i < a.m_nCount; ++i) {
        const CFF::CData& x = a.Entry(i);
        const CFF::CData& y = b.Entry(i);
        if (x.m_nLength != y.m_nLength ||
            (x.m_nLength != 0 &&
             std::memcmp(x.m_pData, y.m_pData, static_cast<std::size_t>(x.m_nLength)) != 0))
            return false;
    }
    return true;
}

// The count goes in before the values so that neighbouring lists can't run together: {1, 2} then
// {3} must not hash like {1} then {2, 3}.
void FeedList(ZAZ::CHashFunction& hash, const double* values, int count, double scale) {
    FeedInteger(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(count)), 8);
    for (int i = 0; i < count; ++i) FeedScaled(hash, values[i], scale);
}

// Feeds the exact bits, with no scale, so even 0.0 and -0.0 give different hashes.
void FeedDouble(ZAZ::CHashFunction& hash, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    FeedInteger(hash, bits, 8);
}

void FeedIndex(ZAZ::CHashFunction& hash, const CFF::CIndex& index) {
    FeedInteger(hash, static_cast<std::uint32_t>(index.m_nCount), 4);
    for (int i = 0; i < index.m_nCount; ++i)
        FeedBlock(hash, index.Entry(i).m_pData, index.Entry(i).m_nLength);
}

}  // namespace

bool SameGlobalSubrs(const CFF::CCFF& a, const CFF::CCFF& b) {
    return SameIndex(a.m_globalSubrIndex, b.m_globalSubrIndex);
}

// The order of the feeds is part of the fingerprint: moving, adding or dropping one changes the
// hash of each font. The flag byte goes first and tells a DICT without a matrix from one that has
// it.
void HashFontDICTdata(ZAZ::CHashFunction& hash, CFF::CCFF&, const CFF::CDictionary& dict) {
    const unsigned char given = dict.m_bFontMatrix ? 1 : 0;
    hash.ContinueHash(&given, 1);
    if (dict.m_bFontMatrix) FeedList(hash, dict.m_aFontMatrix, 6, kMatrixScale);
    FeedList(hash, dict.m_aFontBBox, 4, kBoxScale);
    FeedInteger(hash, static_cast<std::uint32_t>(dict.m_nCharstringType), 4);
    FeedList(hash, dict.m_aBlueValues, dict.m_nBlueValues, kZoneScale);
    FeedList(hash, dict.m_aOtherBlues, dict.m_nOtherBlues, kZoneScale);
    FeedDouble(hash, dict.m_dStdHW);
    FeedDouble(hash, dict.m_dStdVW);
    FeedList(hash, dict.m_aStemSnapH, dict.m_nStemSnapH, kZoneScale);
    FeedList(hash, dict.m_aStemSnapV, dict.m_nStemSnapV, kZoneScale);
    FeedIndex(hash, dict.m_subrs);
}

// Serves top DICTs in Compatible and Font DICTs in the merge. Only values that shape the drawing
// of a charstring are compared; charset, encoding and glyph count may differ. The matrices are
// compared even when neither DICT has its flag set.
bool CompareFontDICTdata(const CFF::CDictionary& a, const CFF::CDictionary& b) {
    return a.m_bFontMatrix == b.m_bFontMatrix &&
           Near(a.m_aFontMatrix, b.m_aFontMatrix, 6, kMatrixTolerance) &&
           Near(a.m_aFontBBox, b.m_aFontBBox, 4, kValueTolerance) &&
           a.m_nCharstringType == b.m_nCharstringType &&
           NearList(a.m_aBlueValues, a.m_nBlueValues, b.m_aBlueValues, b.m_nBlueValues) &&
           NearList(a.m_aOtherBlues, a.m_nOtherBlues, b.m_aOtherBlues, b.m_nOtherBlues) &&
           NearList(a.m_aStemSnapH, a.m_nStemSnapH, b.m_aStemSnapH, b.m_nStemSnapH) &&
           NearList(a.m_aStemSnapV, a.m_nStemSnapV, b.m_aStemSnapV, b.m_nStemSnapV) &&
           Near(&a.m_dStdHW, &b.m_dStdHW, 1, kValueTolerance) &&
           Near(&a.m_dStdVW, &b.m_dStdVW, 1, kValueTolerance) && SameIndex(a.m_subrs, b.m_subrs);
}

// The flag is set anew for each glyph, so one checker can be asked about several. A charstring
// that ends without a visible segment leaves it true.
bool CType2CharstringChecker::IsEmpty(int gid) {
    m_bEmpty = true;
    // A drawing segment stops the parse, which the parser reports as a
    // handler's stop.
    Parse(gid);
    return m_bEmpty;
}

void CType2CharstringChecker::Drawn() {
    // The flag must be set before the throw, as nothing after it runs and IsEmpty reads its answer
    // from here.
    m_bEmpty = false;
    throw 0;
}

void CType2CharstringChecker::OnLineTo(double dx, double dy) {
    // Compares positions instead of testing the deltas for 0, so a step too small to change the
    // coordinate counts as no movement: at x = 100 a dx of 1e-15 is lost in the sum.
    if (m_dX + dx != m_dX || m_dY + dy != m_dY) Drawn();
}

void CType2CharstringChecker::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                        double dy3) {
    // Each delta starts from the point before it, so the points are summed up in turn. The curve
    // draws nothing only if all three fall on the current point. From (0, 0) the deltas (10, 0),
    // (0, 10), (-10, -10) end where they began, yet the first control point is away and the curve
    // counts as drawn.
    const double x1 = m_dX + dx1, y1 = m_dY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    if (x1 != m_dX || y1 != m_dY || x2 != m_dX || y2 != m_dY || x2 + dx3 != m_dX || y2 + dy3 != m_dY) Drawn();
}

// An accented composite counts as drawn without a look at its two components.
void CType2CharstringChecker::OnSeac(double, double, double, int, int) {
    Drawn();
}

void CType2SeacChecker::Mark(int code) {
    // A negative entry means that the code has no glyph, and nothing is marked. The code is used
    // as an index directly, so it must lie within m_components.
    if (const int gid = m_components[code]; gid >= 0) m_pGlyphSet[gid] = 1;
}

void CType2SeacChecker::OnSeac(double, double, double, int bchar, int achar) {
    Mark(bchar);
    Mark(achar);
}

bool CFontProgramType1C::OnHasGlyphOutline(int gid) {
    // The range is checked before the repair, and the repair comes before the checker reads the
    // charstring.
    if (gid < 0 || gid >= OnGetGlyphCount() || !GlyphRepaired(gid)) return false;
    return !CType2CharstringChecker(Dictionary()).IsEmpty(gid);
}

CFontProgram::COutline* CFontProgramType1C::OnGetGlyphOutline(int gid, bool hinted) {
    std::unique_ptr<COutline>* slot = OutlineSlot(gid);
    if (slot == nullptr) return nullptr;
    // A cached outline is handed out only while the glyph still passes the repair check. The slot
    // owns it, so callers must not delete it.
    if (*slot != nullptr) return GlyphRepaired(gid) ? slot->get() : nullptr;
    CType2CharstringToOutlineConverter converter(Dictionary(), hinted);
    std::unique_ptr<COutline> outline;
    // A CID-keyed glyph is repaired alone: the outline's interpretation is
    // its repairing read.
    if (OnIsCID()) {
        if (!converter.ParseRepairing(m_cff, gid, outline)) return nullptr;
    } else {
        // In a name-keyed font the repair covers all glyphs, not just this one, before the outline
        // is parsed.
        if (!GlyphsRepaired()) return nullptr;
        outline = converter.Parse(gid);
    }
    return KeepOutline(gid, *slot, std::move(outline));
}

// Covers what the glyphs share, not the glyphs themselves; those are fed one at a time by
// OnComputeGlyphFingerprint. Without a dictionary it returns before the hash is touched.
bool CFontProgramType1C::OnComputeFingerprint(ZAZ::CHashFunction& hash) {
    const CFF::CDictionary* top = Dictionary();
    if (top == nullptr) return false;
    const unsigned char cid = top->IsCIDKeyed() ? 1 : 0;
    hash.ContinueHash(&cid, 1);
    HashFontDICTdata(hash, m_cff, *top);
    FeedIndex(hash, m_cff.m_globalSubrIndex);
    return true;
}

bool CFontProgramType1C::OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool) {
    if (gid < 0 || gid >= OnGetGlyphCount() || !GlyphRepaired(gid)) return false;
    const CFF::CDictionary& top = *Dictionary();
    // Equal charstring bytes can draw differently under another Font DICT, so its values are fed
    // first. An FDSelect entry past the array, such as 3 in a font with 2 Font DICTs, or a null
    // Font DICT is skipped, and the charstring alone makes up the fingerprint.
    if (top.IsCIDKeyed() && top.m_pFDSelect != nullptr && top.m_pFDSelect[gid] < top.m_nFDArray &&
        top.m_apFDArray[top.m_pFDSelect[gid]] != nullptr)
        HashFontDICTdata(hash, m_cff, *top.m_apFDArray[top.m_pFDSelect[gid]]);
    const CFF::CData& charstring = top.m_charStrings.Entry(gid);
    FeedBlock(hash, charstring.m_pData, charstring.m_nLength);
    return true;
}

}  // namespace PDF
