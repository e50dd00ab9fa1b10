/*
 * Holds the graphics state of a content stream as a set of parameters, each with a bit in a mask.
 * VisitParams is the one table that ties bits to fields; copying, comparing and hashing all run
 * over it and differ only in what they do with each pair. The setters write a value and record its
 * bit in m_setMask, which lets Set lay just those parameters over another state. Colours depend on
 * their colour space, so choosing a space also resets the colour, and SetColor hands out storage
 * for the caller to fill.
 */
#include "zidive/pdfdoc/pdfgraphicsstate.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"

namespace PDFDOC {

namespace {

using TParam = CGraphicsState::TParam;

// The comparisons of PartialCompare: numbers exactly (a NaN differs from
// everything), counted and borrowed objects by identity, colours by count
// and the bytes of that many components.
bool Differs(double a, double b) {
    // Zeros of either sign are the same here, which is why the hash must fold them together.
    return !(a == b);
}
template <class T>
bool Differs(T* a, T* b) {
    // Two objects of equal content at different addresses count as different.
    return a != b;
}
bool Differs(const PDF::CObjectPtr& a, const PDF::CObjectPtr& b) {
    return a.Get() != b.Get();
}
bool Differs(const DOC::CColor& a, const DOC::CColor& b) {
    if (a.m_count != b.m_count) return true;
    // The count is limited before it sizes the comparison, so a negative or too large one cannot
    // read outside the array. Components beyond the count are leftovers of earlier colours and are
    // ignored. As bytes are compared, 0.0 and -0.0 differ in a colour, unlike in a plain number.
    const int count = std::clamp<int>(a.m_count, 0, DOC::CColor::kMaxComponents);
    return std::memcmp(a.m_components, b.m_components, sizeof(double) * count) != 0;
}
bool Differs(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return true;
    // Elements go through the overload for numbers, so one NaN makes an array differ even from
    // itself.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Differs(a[i], b[i])) return true;
    return false;
}
bool Differs(const ZAZ::CTransformMatrix& a, const ZAZ::CTransformMatrix& b) {
    return Differs(a.a, b.a) || Differs(a.b, b.b) || Differs(a.c, b.c) || Differs(a.d, b.d) ||
           Differs(a.e, b.e) || Differs(a.f, b.f);
}
template <class T>
bool Differs(const T& a, const T& b) {
    // Takes what no overload above fits better, such as flags, integers and enumerations.
    return a != b;
}
template <class... A>
bool Differs(const std::tuple<A&...>& a, const std::tuple<A&...>& b) {
    // The outer apply unpacks a, the inner one b, and the fold compares them field by field,
    // stopping at the first difference. The overloads for the fields must be declared above this
    // template: a call on plain numbers finds only those known at this point.
    return std::apply(
        [&b](const auto&... x) {
            return std::apply([&x...](const auto&... y) { return (Differs(x, y) || ...); }, b);
        },
        a);
}

// The hashes of PartialHash, equal wherever Differs finds no difference: a
// zero of either sign hashes as 0, a colour by its count and the bytes of
// that many components.
void Mix(std::size_t& seed, std::size_t value) {
    // The result depends on the order of the values, so two fields that exchange theirs normally
    // change the hash. A value of 0 counts too: it turns a seed of 0 into the constant.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
void HashInto(std::size_t& seed, double value) {
    // 0.0 == -0.0 although their bits differ; hashing both as 0 keeps equal states on equal
    // hashes.
    Mix(seed, value == 0 ? 0 : std::hash<double>{}(value));
}
template <class T>
void HashInto(std::size_t& seed, T* pointer) {
    Mix(seed, std::hash<const void*>{}(pointer));
}
void HashInto(std::size_t& seed, const PDF::CObjectPtr& object) {
    HashInto(seed, object.Get());
}
void HashInto(std::size_t& seed, const DOC::CColor& color) {
    const int count = std::clamp<int>(color.m_count, 0, DOC::CColor::kMaxComponents);
    // The count goes in unlimited, as Differs compares it, while the bytes below use the limited
    // one.
    Mix(seed, static_cast<std::size_t>(color.m_count));
    Mix(seed, std::hash<std::string_view>{}(std::string_view(
                  reinterpret_cast<const char*>(color.m_components), sizeof(double) * count)));
}
void HashInto(std::size_t& seed, const std::vector<double>& values) {
    // The length goes in first, so that an empty array and one holding a single 0 do not hash by
    // their elements alone.
    Mix(seed, values.size());
    for (const double value : values) HashInto(seed, value);
}
void HashInto(std::size_t& seed, const ZAZ::CTransformMatrix& m) {
    for (const double value : {m.a, m.b, m.c, m.d, m.e, m.f}) HashInto(seed, value);
}
template <class T>
void HashInto(std::size_t& seed, const T& value) {
    // A field of a new type stops the build here until it gets an overload of its own, which must
    // then agree with Differs.
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a parameter without a hash");
    Mix(seed, static_cast<std::size_t>(value));
}
template <class... A>
void HashInto(std::size_t& seed, const std::tuple<A&...>& values) {
    std::apply([&seed](const auto&... value) { (HashInto(seed, value), ...); }, values);
}

// Calls visit(bit, fields of a, fields of b) for every parameter; a
// parameter of several fields comes as tuples of references, compared in
// the order the fields are listed.
template <class S, class T, class V>
void VisitParams(S& a, T& b, V&& visit) {
    // The same accessor is applied to both states, so a bit cannot be paired with different
    // fields. S and T are separate types because CopyParams passes one state to change and one
    // that is const. A parameter without an entry below would be skipped by copy, comparison and
    // hash alike.
    auto both = [&a, &b, &visit](TParam bit, auto&& fieldOf) { visit(bit, fieldOf(a), fieldOf(b)); };
    // The accessors return references, not values: CopyParams assigns through them.
    both(
        CGraphicsState::eFlatness, [](auto& s) -> auto& { return s.m_dFlatness; });
    both(
        CGraphicsState::eRenderingIntent,
        [](auto& s) -> auto& { return s.m_colorParams.m_iRenderingIntent; });
    both(
        CGraphicsState::eBlendMode, [](auto& s) -> auto& { return s.m_colorParams.m_eBlendMode; });
    both(
        CGraphicsState::eSmoothness, [](auto& s) -> auto& { return s.m_dSmoothness; });
    both(
        CGraphicsState::eFillColorSpace, [](auto& s) -> auto& { return s.m_fill.m_pColorSpace; });
    // Colour and pattern share a bit, since a pattern replaces or completes the colour; a change
    // of either counts as a change of the fill colour.
    both(CGraphicsState::eFillColor, [](auto& s) { return std::tie(s.m_fill.m_color, s.m_fill.m_pPattern); });
    both(
        CGraphicsState::eFillAlpha, [](auto& s) -> auto& { return s.m_fill.m_dAlpha; });
    both(
        CGraphicsState::eFillOverprint, [](auto& s) -> auto& { return s.m_fill.m_bOverprint; });
    both(
        CGraphicsState::eStrokeColorSpace, [](auto& s) -> auto& { return s.m_stroke.m_pColorSpace; });
    both(CGraphicsState::eStrokeColor,
         [](auto& s) { return std::tie(s.m_stroke.m_color, s.m_stroke.m_pPattern); });
    both(
        CGraphicsState::eStrokeAlpha, [](auto& s) -> auto& { return s.m_stroke.m_dAlpha; });
    both(
        CGraphicsState::eStrokeOverprint, [](auto& s) -> auto& { return s.m_stroke.m_bOverprint; });
    both(
        CGraphicsState::eLineWidth, [](auto& s) -> auto& { return s.m_strokeShape.m_dLineWidth; });
    both(
        CGraphicsState::eLineCap, [](auto& s) -> auto& { return s.m_strokeShape.m_nLineCap; });
    both(
        CGraphicsState::eLineJoin, [](auto& s) -> auto& { return s.m_strokeShape.m_nLineJoin; });
    both(
        CGraphicsState::eMiterLimit, [](auto& s) -> auto& { return s.m_strokeShape.m_dMiterLimit; });
    // Phase and array belong to one operator and so to one bit.
    both(CGraphicsState::eDashPattern,
         [](auto& s) { return std::tie(s.m_strokeShape.m_dDashPhase, s.m_strokeShape.m_dashArray); });
    both(
        CGraphicsState::eStrokeAdjust, [](auto& s) -> auto& { return s.m_strokeShape.m_bStrokeAdjustment; });
    both(
        CGraphicsState::eCharacterSpacing,
        [](auto& s) -> auto& { return s.m_textParams.m_dCharacterSpacing; });
    both(
        CGraphicsState::eWordSpacing, [](auto& s) -> auto& { return s.m_textParams.m_dWordSpacing; });
    both(
        CGraphicsState::eHorizontalScaling,
        [](auto& s) -> auto& { return s.m_textParams.m_dHorizontalScaling; });
    both(
        CGraphicsState::eLeading, [](auto& s) -> auto& { return s.m_dLeading; });
    // Font and size have a bit each, although SetFont sets both, so that a comparison can tell a
    // mere change of size.
    both(
        CGraphicsState::eFont, [](auto& s) -> auto& { return s.m_textParams.m_pFont; });
    both(
        CGraphicsState::eFontSize, [](auto& s) -> auto& { return s.m_textParams.m_dFontSize; });
    both(
        CGraphicsState::eTextRenderingMode, [](auto& s) -> auto& { return s.m_iTextRenderingMode; });
    both(
        CGraphicsState::eTextRise, [](auto& s) -> auto& { return s.m_textParams.m_dTextRise; });
    both(
        CGraphicsState::eTextKnockout, [](auto& s) -> auto& { return s.m_bTextKnockout; });
    both(
        CGraphicsState::eOverprintMode, [](auto& s) -> auto& { return s.m_colorParams.m_iOverprintMode; });
    both(
        CGraphicsState::eAlphaSource, [](auto& s) -> auto& { return s.m_colorParams.m_bAlphaIsShape; });
    // The matrix goes with the mask: the same mask object under another matrix is another soft
    // mask.
    both(CGraphicsState::eSoftMask,
         [](auto& s) { return std::tie(s.m_colorParams.m_pSoftMask, s.m_colorParams.m_softMaskMatrix); });
    both(CGraphicsState::eTransferFunction, [](auto& s) {
        // The four functions are one parameter; a difference in one of them marks all.
        auto& f = s.m_colorParams.m_pTransferFunctions;
        return std::tie(f[0], f[1], f[2], f[3]);
    });
}

// Copies the parameters of mask from one state to another.
void CopyParams(CGraphicsState& to, const CGraphicsState& from, TParam mask) {
    // For parameters of several fields target is a tuple of references, and assigning to it writes
    // the fields themselves. The set mask is not a parameter and is not copied; callers update it.
    VisitParams(to, from, [mask](TParam bit, auto&& target, auto&& source) {
        if ((mask & bit) != 0) target = source;
    });
}

// The parameter names in the order of the groups.
struct TNamedParam {
    // A single bit, tested against the mask in getNames.
    TParam bit;
    const char* name;
};
// This order is the order of the names in messages. It is independent of the order in VisitParams,
// but a parameter missing here has no name in the output.
constexpr TNamedParam kNames[] = {
    {CGraphicsState::eFlatness, "flatness tolerance"},
    {CGraphicsState::eRenderingIntent, "rendering intent"},
    {CGraphicsState::eBlendMode, "blend mode"},
    {CGraphicsState::eOverprintMode, "overprint mode"},
    {CGraphicsState::eAlphaSource, "alpha source"},
    {CGraphicsState::eSoftMask, "soft mask"},
    {CGraphicsState::eTransferFunction, "transfer function"},
    {CGraphicsState::eSmoothness, "smoothness tolerance"},
    {CGraphicsState::eFillColorSpace, "fill color space"},
    {CGraphicsState::eFillColor, "fill color"},
    {CGraphicsState::eFillAlpha, "fill alpha"},
    {CGraphicsState::eFillOverprint, "fill overprint"},
    {CGraphicsState::eStrokeColorSpace, "stroke color space"},
    {CGraphicsState::eStrokeColor, "stroke color"},
    {CGraphicsState::eStrokeAlpha, "stroke alpha"},
    {CGraphicsState::eStrokeOverprint, "stroke overprint"},
    {CGraphicsState::eStrokeAdjust, "stroke adjust"},
    {CGraphicsState::eDashPattern, "dash pattern"},
    {CGraphicsState::eLineCap, "line cap"},
    {CGraphicsState::eLineJoin, "line join"},
    {CGraphicsState::eLineWidth, "line width"},
    {CGraphicsState::eMiterLimit, "miter limit"},
    {CGraphicsState::eCharacterSpacing, "character spacing"},
    {CGraphicsState::eWordSpacing, "word spacing"},
    {CGraphicsState::eHorizontalScaling, "horizontal scaling"},
    {CGraphicsState::eLeading, "leading"},
    {CGraphicsState::eFontSize, "font size"},
    {CGraphicsState::eFont, "font"},
    {CGraphicsState::eTextRenderingMode, "text rendering mode"},
    {CGraphicsState::eTextRise, "text rise"},
    {CGraphicsState::eTextKnockout, "text knockout"},
};

// The position in this list is the value stored for the intent, so the order must stay:
// "Saturation" gives 2.
constexpr const char* kRenderingIntents[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation",
                                             "Perceptual"};
// The position is cast to TPDFBlendMode, so the order must follow its enumerators: "Normal" is 0,
// "Multiply" 1 and "Luminosity" 15.
constexpr const char* kBlendModes[] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

// The index of name among names; -1 when it is none of them.
template <std::size_t N>
int IndexOf(const char* const (&names)[N], const char* name) {
    // Names must match exactly, case included. The name must not be null, which the callers check
    // first.
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(names[i]) == name) return static_cast<int>(i);
    return -1;
}

const char* Printable(const char* name) {
    // Lets the error messages take a name that is null.
    return name != nullptr ? name : "(null)";
}

// Pattern spaces over Pattern spaces end here at the latest; colour spaces
// are built no deeper than this.
constexpr int kMaxPatternNesting = PDF::kMaxColorSpaceNesting;

}  // namespace

CGraphicsState::CGraphicsState(PDF::CDocument* document) {
    // All parameters start at their defaults and count as set.
    Initialize(document, eAll);
}

// Resets the parameters of mask to their defaults and marks them as set; bits set before remain.
// Without a document the default colour spaces are null, and the colours then have no components.
void CGraphicsState::Initialize(PDF::CDocument* document, TParam mask) {
    CGraphicsState initial;
    PDF::CColorSpace* const gray =
        document != nullptr ? document->CreateColorSpace(DOC::IColorSpace::eDeviceGray) : nullptr;
    initial.m_fill.m_pColorSpace = gray;
    initial.m_stroke.m_pColorSpace = gray;
    // The colours are left out because their defaults depend on the space this state has after the
    // copy. With eFillColor alone in mask and a DeviceCMYK fill space, the colour must become 0 0
    // 0 1 and not the single 0 of DeviceGray.
    CopyParams(*this, initial, mask & ~(eFillColor | eStrokeColor));
    if ((mask & eFillColor) != 0) GetDefaultColor(m_fill.m_pColorSpace, m_fill.m_color, m_fill.m_pPattern);
    if ((mask & eStrokeColor) != 0)
        GetDefaultColor(m_stroke.m_pColorSpace, m_stroke.m_color, m_stroke.m_pPattern);
    m_setMask |= mask;
}

// Lays the parameters set in other over this state and leaves the rest. If other has only its line
// width set, only the line width changes. A parameter set to its default is copied as well.
void CGraphicsState::Set(const CGraphicsState& other) {
    CopyParams(*this, other, other.m_setMask);
    m_setMask |= other.m_setMask;
}

// Gives the bits of mask whose values differ, 0 when there are none. Values are compared whether
// or not they were ever set, as m_setMask plays no part.
CGraphicsState::TParam CGraphicsState::PartialCompare(const CGraphicsState& other, TParam mask) const {
    TParam differing = 0;
    VisitParams(*this, other, [mask, &differing](TParam bit, auto&& mine, auto&& theirs) {
        if ((mask & bit) != 0 && Differs(mine, theirs)) differing |= bit;
    });
    return differing;
}

// States without a difference in PartialCompare under a mask have the same hash under that mask.
// The mask itself is not hashed, so hashes made with different masks should not be compared.
std::size_t CGraphicsState::PartialHash(TParam mask) const {
    std::size_t seed = 0;
    // The visitor takes two states; the state is passed twice and the second field is ignored.
    VisitParams(*this, *this, [mask, &seed](TParam bit, auto&& mine, auto&&) {
        if ((mask & bit) != 0) HashInto(seed, mine);
    });
    return seed;
}

void CGraphicsState::ModifyTransform(const ZAZ::CTransformMatrix& m) {
    // The matrix gathers the transforms applied since the mask was set. Without a mask there is
    // nothing to carry along, and SetSoftMask starts the next one afresh.
    if (m_colorParams.m_pSoftMask != nullptr) m_colorParams.m_softMaskMatrix.Concatenate(m);
}

// Gives the initial colour of a space and clears the pattern. A Pattern space takes the default of
// its underlying space: over DeviceRGB that is 0 0 0. Without an underlying space the colour has
// no components.
void CGraphicsState::GetDefaultColor(PDF::CColorSpace* space, DOC::CColor& color, PDF::CObjectPtr& pattern) {
    pattern = nullptr;
    for (int depth = 0; space != nullptr && space->GetType() == DOC::IColorSpace::ePattern; ++depth) {
        // Beyond the limit the space is dropped, which ends the loop even if Pattern spaces refer
        // to each other in a ring.
        space = depth < kMaxPatternNesting ? space->GetBase() : nullptr;
    }
    if (space == nullptr) {
        color.m_count = 0;
        return;
    }
    // The array has kMaxComponents places; a space that claims more or fewer than none must not
    // lead the fill outside it.
    const int count = std::clamp(space->GetComponentsPerPixel(), 0, DOC::CColor::kMaxComponents);
    color.m_count = count;
    const int type = space->GetType();
    // Separation and DeviceN start at full tint, 1.0, the others at 0. The comparison relies on
    // the enumeration: each type from eDeviceN upwards gets 1.0 too.
    double value = type == DOC::IColorSpace::eSeparation || type >= DOC::IColorSpace::eDeviceN ? 1.0 : 0.0;
    std::fill(color.m_components, color.m_components + count, value);
    // All zeros would be white in CMYK; black needs 0 0 0 1.
    if (type == DOC::IColorSpace::eDeviceCMYK && count == 4) color.m_components[3] = 1.0;
    // An indexed colour is one index into the table, here the first entry, however many components
    // the space reports.
    if (type == DOC::IColorSpace::eIndexed) {
        color.m_count = 1;
        color.m_components[0] = 0.0;
    }
}

// ------------------------------------------------------------------ setters

void CGraphicsState::SetFlatnessTolerance(double flatness) {
    // Each setter records its bit even when the value stays the same, so that Set passes on an
    // explicit choice of the old value.
    m_setMask |= eFlatness;
    m_dFlatness = flatness;
}

void CGraphicsState::SetSmoothnessTolerance(double smoothness) {
    m_setMask |= eSmoothness;
    m_dSmoothness = smoothness;
}

void CGraphicsState::SetAlphaIsShape(bool isShape) {
    m_setMask |= eAlphaSource;
    m_colorParams.m_bAlphaIsShape = isShape;
}

void CGraphicsState::SetSoftMask(PDF::CObject* mask) {
    // The bit is set for a null mask as well, so that Set also carries over the removal of a mask.
    m_setMask |= eSoftMask;
    m_colorParams.m_pSoftMask = mask;
    // Transforms gathered for the previous mask do not apply to the new one.
    m_colorParams.m_softMaskMatrix = ZAZ::CTransformMatrix();
}

void CGraphicsState::SetTransferFunctions(PDF::CObject* f1, PDF::CObject* f2, PDF::CObject* f3,
                                          PDF::CObject* f4) {
    m_setMask |= eTransferFunction;
    PDF::CObject* const functions[] = {f1, f2, f3, f4};
    // All four are replaced together; a null pointer clears its place.
    for (int i = 0; i < 4; ++i) m_colorParams.m_pTransferFunctions[i] = functions[i];
}

void CGraphicsState::SetFillColorSpace(PDF::CColorSpace* space) {
    // Both bits are needed: the colour is reset along with the space, and Set has to copy the two
    // together to keep the component count fitting.
    m_setMask |= eFillColorSpace | eFillColor;
    m_fill.m_pColorSpace = space;
    GetDefaultColor(space, m_fill.m_color, m_fill.m_pPattern);
}

void CGraphicsState::SetStrokeColorSpace(PDF::CColorSpace* space) {
    m_setMask |= eStrokeColorSpace | eStrokeColor;
    m_stroke.m_pColorSpace = space;
    GetDefaultColor(space, m_stroke.m_color, m_stroke.m_pPattern);
}

// Stores the pattern, sets the component count from the current space and returns the colour for
// the caller to fill in. The components keep their old values until then. The space must therefore
// be chosen before the colour.
DOC::CColor* CGraphicsState::SetColor(CPaint& paint, TParam bit, PDF::CObject* pattern) {
    m_setMask |= bit;
    // Without a space the number of components is unknown: colour and pattern stay as they are and
    // there is nothing to fill.
    if (paint.m_pColorSpace == nullptr) return nullptr;
    paint.m_pPattern = pattern;
    paint.m_color.m_count =
        std::clamp(paint.m_pColorSpace->GetComponentsPerPixel(), 0, DOC::CColor::kMaxComponents);
    return &paint.m_color;
}

DOC::CColor* CGraphicsState::SetFillColor(PDF::CObject* pattern) {
    return SetColor(m_fill, eFillColor, pattern);
}

DOC::CColor* CGraphicsState::SetStrokeColor(PDF::CObject* pattern) {
    return SetColor(m_stroke, eStrokeColor, pattern);
}

void CGraphicsState::SetFillAlpha(double alpha) {
    m_setMask |= eFillAlpha;
    m_fill.m_dAlpha = alpha;
}

void CGraphicsState::SetStrokeAlpha(double alpha) {
    m_setMask |= eStrokeAlpha;
    m_stroke.m_dAlpha = alpha;
}

void CGraphicsState::SetFillOverprint(bool overprint) {
    m_setMask |= eFillOverprint;
    m_fill.m_bOverprint = overprint;
}

void CGraphicsState::SetStrokeOverprint(bool overprint) {
    m_setMask |= eStrokeOverprint;
    m_stroke.m_bOverprint = overprint;
}

void CGraphicsState::SetLineWidth(double width) {
    m_setMask |= eLineWidth;
    m_strokeShape.m_dLineWidth = width;
}

void CGraphicsState::SetLineCap(TPDFLineCap cap) {
    m_setMask |= eLineCap;
    m_strokeShape.m_nLineCap = cap;
}

void CGraphicsState::SetLineJoin(TPDFLineJoin join) {
    m_setMask |= eLineJoin;
    m_strokeShape.m_nLineJoin = join;
}

void CGraphicsState::SetMiterLimit(double limit) {
    m_setMask |= eMiterLimit;
    m_strokeShape.m_dMiterLimit = limit;
}

// Returns room for count lengths, all 0 until the caller writes them: a count of 2 gives {0, 0}.
// The pointer holds only until the array changes again, and with a count of 0 it must not be read
// or written.
double* CGraphicsState::SetDashPattern(double phase, unsigned long count) {
    m_setMask |= eDashPattern;
    m_strokeShape.m_dDashPhase = phase;
    // This count changes the phase alone; null tells the caller that no lengths are expected.
    if (count == kKeepDash) return nullptr;
    m_strokeShape.m_dashArray.assign(count, 0.0);
    return m_strokeShape.m_dashArray.data();
}

void CGraphicsState::SetStrokeAdjust(bool adjust) {
    m_setMask |= eStrokeAdjust;
    m_strokeShape.m_bStrokeAdjustment = adjust;
}

void CGraphicsState::SetCharacterSpacing(double spacing) {
    m_setMask |= eCharacterSpacing;
    m_textParams.m_dCharacterSpacing = spacing;
}

void CGraphicsState::SetWordSpacing(double spacing) {
    m_setMask |= eWordSpacing;
    m_textParams.m_dWordSpacing = spacing;
}

void CGraphicsState::SetHorizontalScaling(double factor) {
    m_setMask |= eHorizontalScaling;
    m_textParams.m_dHorizontalScaling = factor;
}

void CGraphicsState::SetLeading(double leading) {
    m_setMask |= eLeading;
    m_dLeading = leading;
}

void CGraphicsState::SetFont(PDF::CFont* font, double size) {
    // One call sets both parameters, so both bits are recorded.
    m_setMask |= eFont | eFontSize;
    m_textParams.m_pFont = font;
    m_textParams.m_dFontSize = size;
}

void CGraphicsState::SetTextRenderingMode(int mode) {
    m_setMask |= eTextRenderingMode;
    m_iTextRenderingMode = mode;
}

void CGraphicsState::SetTextRise(double rise) {
    m_setMask |= eTextRise;
    m_textParams.m_dTextRise = rise;
}

void CGraphicsState::SetTextKnockout(bool knockout) {
    m_setMask |= eTextKnockout;
    m_bTextKnockout = knockout;
}

// An unknown or null name is logged and gives false, yet the parameter counts as set, with the
// relative colorimetric intent that is stored before the search.
bool CGraphicsState::SetRenderingIntent(const char* name) {
    m_setMask |= eRenderingIntent;
    m_colorParams.m_iRenderingIntent = DOC::eIntentRelativeColorimetric;
    const int intent = name != nullptr ? IndexOf(kRenderingIntents, name) : -1;
    if (intent < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid rendering intent '{}'", Printable(name));
        return false;
    }
    m_colorParams.m_iRenderingIntent = intent;
    return true;
}

bool CGraphicsState::SetBlendMode(const char* name) {
    m_setMask |= eBlendMode;
    m_colorParams.m_eBlendMode = DOC::eBlendNormal;
    // "Compatible" is an older name for Normal and is not in the list, so it is accepted here with
    // the mode already stored.
    if (name != nullptr && std::string_view(name) == "Compatible") return true;
    const int mode = name != nullptr ? IndexOf(kBlendModes, name) : -1;
    if (mode < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid blend mode '{}'", Printable(name));
        return false;
    }
    m_colorParams.m_eBlendMode = static_cast<TPDFBlendMode>(mode);
    return true;
}

// Takes a single name or an array of names in order of preference. In an array the first known
// name wins: with Foo and Multiply, Foo is logged as invalid and the mode becomes Multiply.
bool CGraphicsState::SetBlendMode(PDF::CObject* value) {
    m_colorParams.m_eBlendMode = DOC::eBlendNormal;
    if (value == nullptr) return false;
    if (!value->IsArray()) return SetBlendMode(value->GetName());
    const int size = value->GetSize();
    for (int i = 0; i < size; ++i) {
        const PDF::CObjectPtr element = value->GetAt(i);
        // A failed attempt leaves Normal behind, so that is also the mode when no name of the
        // array is known.
        if (SetBlendMode(element != nullptr ? element->GetName() : nullptr)) return true;
    }
    return false;
}

bool CGraphicsState::SetOverprintMode(int mode) {
    m_setMask |= eOverprintMode;
    // As unsigned a negative mode becomes a large number, so one comparison leaves just 0 and 1. A
    // refused mode keeps the previous value, unlike a refused intent or blend mode.
    if (static_cast<unsigned>(mode) > 1) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid overprint mode '{:d}'", mode);
        return false;
    }
    m_colorParams.m_iOverprintMode = mode;
    return true;
}

// Adds a token for each named bit of mask, such as the result of PartialCompare; an empty mask
// adds none.
void getNames(ZAZ::CConcatenator<char>& names, CGraphicsState::TParam mask) {
    for (const TNamedParam& param : kNames)
        if ((mask & param.bit) != 0) names.AddToken(param.name);
}

}  // namespace PDFDOC
