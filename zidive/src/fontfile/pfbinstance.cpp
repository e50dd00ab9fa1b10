/*
 * Turns a multiple master font into a single Type 1 font at one design point. The design
 * coordinates become one weight per master, held in the font's weight vector, and private values
 * and charstrings are then blended with it. That vector is shared state: it has to be set before
 * anything is blended or measured, and fitting a glyph's width changes it for that glyph.
 * CreateInstance runs the steps in order: check, font-wide values, then glyph by glyph an optional
 * width fit and the blending.
 */
#include "zidive/fontfile/pfbinstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/pfb.h"

namespace PFB {

using ZAZ::Logging::sz_Zidive;

namespace {

// Two-byte charstring operators start with 12, so pop is written as 12 17 and setcurrentpoint as
// 12 33.
constexpr int kEscape = 12;
constexpr int kPop = 17;
constexpr int kSetCurrentPoint = 33;
// The othersubrs the blender writes again or emulates.
constexpr std::int32_t kFlexEnd = 0;
constexpr std::int32_t kFlexStart = 1;
constexpr std::int32_t kFlexPoint = 2;
constexpr std::int32_t kHintReplacement = 3;
// The subroutine that hint replacement runs instead of the replacement
// hints; it only returns.
constexpr std::int32_t kPlainSubr = 3;
// Room for the instance's name, its terminating zero included.
constexpr std::size_t kNameSize = 128;
// Width fitting measures the advance this far along the width axis.
constexpr double kWidthStep = 100;
// Targets of the Type 1 instance closer to 0 than this ask for no fitting.
constexpr double kWidthTolerance = 0.0001;
// pi to five decimals: the slanted matrix element instances have always had.
constexpr double kPi = 3.14159;

template <class T>
T* Zeroed(std::size_t count) {
    // A count of 0 still allocates one element, so that null can mean nothing but failure. The
    // zeroed entries read as null pointers and zero lengths until they are filled.
    auto* block = static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
    if (block == nullptr) ZAZ::ThrowMemoryAllocateError();
    return block;
}

// The integer a design coordinate stands for in the instance's name; 0 for
// one that is not finite or beyond an int.
int NameCoordinate(double value) {
    // The range test comes before the cast because converting a double beyond int is undefined.
    // The fraction is dropped: 500.7 gives 500.
    return std::isfinite(value) && std::fabs(value) < 2147483647.0 ? static_cast<int>(value) : 0;
}

// Measured under the font's current weight vector, so the caller sets that first.
double Advance(CPFB& font, std::int32_t glyph) {
    CType1CharWidthParser width(font);
    width.Parse(font.m_apCharStrings[glyph], static_cast<std::uint64_t>(font.m_anCharStringLengths[glyph]));
    return width.m_dWidthX;
}

// The font's values of every master for one field, blended.
template <class TField>
double BlendField(const CPFB& font, TField field) {
    // The array has room for kMaxMasters values; CanInstantiate has to have accepted the font
    // before this loop runs.
    double values[CPFB::kMaxMasters] = {};
    for (int m = 0; m < font.m_nMasters; ++m) values[m] = field(font.m_aMasters[m]);
    return font.Blend(values);
}

// The first count values of an array member, each blended over the
// masters.
template <std::size_t N>
void BlendArray(const CPFB& font, double (CPFB::*array)[N], std::int32_t count, double (&target)[N]) {
    // N bounds the index as well, so a count larger than the array cannot run past it. Elements
    // from count on are left as they were.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(N); ++i)
        target[i] = BlendField(font, [&](const CPFB& master) { return (master.*array)[i]; });
}

void NameInstance(const CPFB& font, CPFB& target, const double* design) {
    char name[kNameSize];
    // Design 500, 600 of a font named Abc gives Abc_500wt_600wd. A longer name is cut to 127
    // characters, and the three name fields then share one pooled string.
    std::snprintf(name, sizeof name, "%s_%dwt_%dwd", font.m_szFontName != nullptr ? font.m_szFontName : "",
                  NameCoordinate(design[0]), NameCoordinate(design[1]));
    target.m_szFontName = target.Dup(name);
    target.m_szFullName = target.m_szFontName;
    target.m_szFamilyName = target.m_szFontName;
}

// The values every master shares, and the strings, copied into the target's
// pool so that it does not depend on this font.
void CopyShared(const CPFB& font, CPFB& target) {
    for (int code = 0; code < CPFB::kEncodingSize; ++code)
        target.m_aszEncoding[code] = target.Dup(font.m_aszEncoding[code]);
    target.m_iPaintType = font.m_iPaintType;
    target.m_iFontType = font.m_iFontType;
    std::copy(std::begin(font.m_aFontMatrix), std::end(font.m_aFontMatrix), target.m_aFontMatrix);
    std::copy(std::begin(font.m_aFontBBox), std::end(font.m_aFontBBox), target.m_aFontBBox);
    target.m_iUniqueID = font.m_iUniqueID;
    target.m_dStrokeWidth = font.m_dStrokeWidth;
    target.m_iFID = font.m_iFID;
    target.m_bIsFixedPitch = font.m_bIsFixedPitch;
    target.m_iBlueShift = font.m_iBlueShift;
    target.m_iBlueFuzz = font.m_iBlueFuzz;
    target.m_iLanguageGroup = font.m_iLanguageGroup;
    target.m_iLenIV = font.m_iLenIV;
    target.m_dExpansionFactor = font.m_dExpansionFactor;
    target.m_nBlueValues = font.m_nBlueValues;
    target.m_nOtherBlues = font.m_nOtherBlues;
    target.m_nFamilyBlues = font.m_nFamilyBlues;
    target.m_nFamilyOtherBlues = font.m_nFamilyOtherBlues;
    target.m_nStemSnapH = font.m_nStemSnapH;
    target.m_nStemSnapV = font.m_nStemSnapV;
    target.m_szVersion = target.Dup(font.m_szVersion);
    target.m_szNotice = target.Dup(font.m_szNotice);
    target.m_szCopyright = target.Dup(font.m_szCopyright);
    target.m_szWeight = target.Dup(font.m_szWeight);
}

void BlendValues(const CPFB& font, CPFB& target, double angle) {
    const double italicAngle = BlendField(font, [](const CPFB& m) { return m.m_dItalicAngle; });
    // A slant asked for explicitly takes precedence over the blended angle; 0 means none was asked
    // for.
    target.m_dItalicAngle = angle != 0 ? angle : italicAngle;
    target.m_dUnderlinePosition = BlendField(font, [](const CPFB& m) { return m.m_dUnderlinePosition; });
    target.m_dUnderlineThickness = BlendField(font, [](const CPFB& m) { return m.m_dUnderlineThickness; });
    BlendArray(font, &CPFB::m_aBlueValues, font.m_nBlueValues, target.m_aBlueValues);
    BlendArray(font, &CPFB::m_aOtherBlues, font.m_nOtherBlues, target.m_aOtherBlues);
    BlendArray(font, &CPFB::m_aFamilyBlues, font.m_nFamilyBlues, target.m_aFamilyBlues);
    BlendArray(font, &CPFB::m_aFamilyOtherBlues, font.m_nFamilyOtherBlues, target.m_aFamilyOtherBlues);
    BlendArray(font, &CPFB::m_aStemSnapH, font.m_nStemSnapH, target.m_aStemSnapH);
    BlendArray(font, &CPFB::m_aStemSnapV, font.m_nStemSnapV, target.m_aStemSnapV);
    target.m_dBlueScale = BlendField(font, [](const CPFB& m) { return m.m_dBlueScale; });
    target.m_dStdHW = BlendField(font, [](const CPFB& m) { return m.m_dStdHW; });
    target.m_dStdVW = BlendField(font, [](const CPFB& m) { return m.m_dStdVW; });
}

// The glyph re-encoded by the blender at the font's weight vector; a glyph
// that fails becomes its width alone, logged.
void BlendGlyph(CPFB& font, CPFB& target, std::int32_t glyph) {
    CType1CharStringBlender blender(font);
    unsigned char* data = nullptr;
    std::uint64_t length = 0;
    const int result =
        blender.Parse(font.m_apCharStrings[glyph],
                      static_cast<std::uint64_t>(font.m_anCharStringLengths[glyph]), data, length);
    if (result < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Glyph {:d} does not blend ({:d}); written empty", glyph, result);
        // Whatever the failed parse left in data is released before the replacement takes its
        // place. The replacement keeps the advance the blender holds, so text set with the glyph
        // can still move on.
        std::free(data);
        CType1CharStringGenerator empty;
        empty.SBW(0, 0, blender.m_dWidthX, 0);
        empty.EndChar();
        length = static_cast<std::uint64_t>(empty.GetLength());
        data = empty.DetachData();
    }
    // The target takes over the buffer here; it is not copied.
    target.m_apCharStrings[glyph] = data;
    target.m_anCharStringLengths[glyph] = static_cast<std::int64_t>(length);
}

}  // namespace

void CType1CharStringBlender::OnCallOtherSubr(std::int32_t othersubr, std::int32_t n) {
    switch (othersubr) {
        case kFlexEnd:
            CType1CharStringCopier::OnCallOtherSubr(othersubr, n);
            // The two pops that follow in the charstring write nothing.
            for (int i = 0; i < 2; ++i) {
                m_pGenerator->PutOp(kEscape);
                m_pGenerator->PutOp(kPop);
            }
            // Tells OnSetCP that the next setcurrentpoint belongs to this flex and takes its
            // operands from the two pops just written.
            m_bFlexEnded = true;
            return;
        case kFlexStart:
        case kFlexPoint:
            return CType1CharStringCopier::OnCallOtherSubr(othersubr, n);
        case kHintReplacement:
            // Nothing is written for this othersubr. The 3 left on the PostScript stack is the
            // subroutine number the charstring fetches next, in place of the one holding
            // replacement hints.
            m_aPSStack[0] = {kPlainSubr, double(kPlainSubr)};
            return;
        default:
            return;
    }
}

void CType1CharStringBlender::OnSetCP(double x, double y) {
    if (!m_bFlexEnded) return CType1CharStringCopier::OnSetCP(x, y);
    m_bFlexEnded = false;
    // Written without operands: the two pops already put the point on the stack when the glyph
    // runs, and numbers here would add a second pair.
    m_pGenerator->PutOp(kEscape);
    m_pGenerator->PutOp(kSetCurrentPoint);
}

// Treats the advance as linear in the width axis and solves for the coordinate that gives the
// wanted width. If the advance is 500 at the start and 550 a step of 100 further, scale is 2, and
// a width of 600 moves the coordinate by 2 * (600 - 500) = 200. The result stays in the font's
// weight vector for the blending that follows.
void FitGlyphWidth(CPFB& font, const double* design, std::int32_t glyph, double width, double tolerance) {
    double at[CPFB::kMaxAxes] = {};
    std::copy(design, design + std::clamp(font.m_nAxes, 2, static_cast<std::int32_t>(CPFB::kMaxAxes)), at);
    const double designWidth = font.m_aDesignVector[1];
    at[1] = designWidth;
    // Done before the early return, so that a glyph without a target width does not inherit the
    // fit of the glyph before it. A NaN width also returns here.
    font.ComputeWeightVector(at);
    if (!(std::fabs(width) > tolerance)) return;
    const double w0 = Advance(font, glyph);
    at[1] = designWidth + kWidthStep;
    font.ComputeWeightVector(at);
    const double scale = kWidthStep / (Advance(font, glyph) - w0);
    // An advance that stays the same gives a coordinate that is not finite,
    // which ComputeWeightVector takes as the first master.
    at[1] = designWidth - w0 * scale + scale * width;
    font.ComputeWeightVector(at);
}

void CPFB::ComputeWeightVector(const double* design) {
    // With at least one master known, firstMaster can write element 0.
    if (m_nMasters <= 0 || m_aWeightVector == nullptr) return;
    const auto firstMaster = [this] {
        std::fill(m_aWeightVector, m_aWeightVector + m_nMasters, 0.0);
        m_aWeightVector[0] = 1;
    };
    if (m_nAxes < 0 || m_nAxes > kMaxAxes) return firstMaster();
    double normalised[kMaxAxes];
    for (int a = 0; a < m_nAxes; ++a) {
        // Four numbers per axis: the low design value and its normalised value, then the high
        // pair.
        const double* map = m_aBlendDesignMap + 4 * a;
        const double d0 = map[0], n0 = map[1], d1 = map[2], n1 = map[3];
        // Equal ends would divide by zero, here or in the weights below.
        if (!std::isfinite(design[a]) || !(d1 != d0) || !(n1 != n0)) return firstMaster();
        // Coordinates outside the map are clamped to its ends. With 200 mapped to 0 and 800 to 1,
        // 500 becomes 0.5 and 1000 becomes 1.
        const double t = std::max(std::min(design[a], d1), d0);
        normalised[a] = (t - d0) * (n1 - n0) / (d1 - d0) + n0;
    }
    // A master's weight is the product over the axes of its closeness to the design point. On axes
    // running from 0 to 1, the point (0.5, 0.25) gives the master at (1, 0) a weight of 0.5 * 0.75
    // = 0.375.
    for (int m = 0; m < m_nMasters; ++m) {
        double w = 1;
        for (int a = 0; a < m_nAxes; ++a) {
            const double* map = m_aBlendDesignMap + 4 * a;
            w *=
                1 - std::fabs((normalised[a] - m_aBlendDesignPositions[m * m_nAxes + a]) / (map[3] - map[1]));
        }
        m_aWeightVector[m] = w;
    }
    // Catches map or position values that are not finite, which the test on the axes lets through.
    if (!std::all_of(m_aWeightVector, m_aWeightVector + m_nMasters,
                     [](double w) { return std::isfinite(w); }))
        firstMaster();
}

// Weights 0.25 and 0.75 with values 40 and 80 give 70; without a weight vector the result is 0.
double CPFB::Blend(const double* values) const {
    double sum = 0;
    for (int m = 0; m < m_nMasters && m_aWeightVector != nullptr; ++m) sum += m_aWeightVector[m] * values[m];
    return sum;
}

// These limits keep the fixed arrays of kMaxMasters and kMaxAxes elements within bounds during
// blending and fitting.
bool CanInstantiate(const CPFB& font) {
    return font.m_aMasters != nullptr && font.m_nMasters >= 1 && font.m_nMasters <= CPFB::kMaxMasters &&
           font.m_nAxes >= 1 && font.m_nAxes <= CPFB::kMaxAxes;
}

void InstanceValues(CPFB& font, CPFB& target, const double* design) {
    font.ComputeWeightVector(design);
    const double slant = design[font.SlantIndex()];
    const double angle = std::isfinite(slant) ? slant : 0;
    // Clearing comes before the names and shared values, which it would otherwise wipe out.
    target.Clear();
    NameInstance(font, target, design);
    CopyShared(font, target);
    // Needs the matrix CopyShared has just put in place. An angle of -12 with a first element of
    // 0.001 gives about 0.000208, a lean to the right.
    if (angle != 0) target.m_aFontMatrix[2] = std::sin(-angle * kPi / 180) * target.m_aFontMatrix[0];
    BlendValues(font, target, angle);
    // A threshold of 0 turns this off; otherwise the first design coordinate must lie above it,
    // not on it.
    target.m_bForceBold = font.m_dForceBoldThreshold != 0 && design[0] > font.m_dForceBoldThreshold;
}

bool CPFB::CreateInstance(CPFB& target, const double* design, const double* widths) {
    // Tested before the target is touched, so a refused font leaves it unchanged.
    if (!CanInstantiate(*this)) return false;
    InstanceValues(*this, target, design);
    const auto glyphs = static_cast<std::size_t>(std::max(m_nGlyphs, 0));
    target.m_aszGlyphNames = Zeroed<char*>(glyphs);
    target.m_apCharStrings = Zeroed<unsigned char*>(glyphs);
    target.m_anCharStringLengths = Zeroed<std::int64_t>(glyphs);
    target.m_nGlyphs = m_nGlyphs;
    for (std::int32_t g = 0; g < m_nGlyphs; ++g) {
        target.m_aszGlyphNames[g] = target.Dup(m_aszGlyphNames != nullptr ? m_aszGlyphNames[g] : nullptr);
        // Comes before BlendGlyph, which uses the weight vector left here. The font-wide values
        // were blended earlier and do not follow these fits.
        if (widths != nullptr) FitGlyphWidth(*this, design, g, widths[g], kWidthTolerance);
        BlendGlyph(*this, target, g);
    }
    return true;
}

}  // namespace PFB
