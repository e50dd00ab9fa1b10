/*
 * Keeps two graphics states, m_pending as the setters want it and m_written as the content has it,
 * and writes their differences late. Setters such as CTM, SetFont or DashPattern change m_pending
 * alone; an operation that puts something on the page calls UpdateGS first, which compares the
 * states, writes operators through the base class, registers the resources they name and records
 * the values in m_written. CTM changes wait in two matrices, one on either side of the soft mask.
 * Save and Restore stack m_pending, so m_written must have caught up before a state is pushed.
 */
#include "content/pdfcontentgeneratorex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

// PDF/A number limits of text matrices, with the reports of a limited value.
constexpr double kPdfA1Limit = 32767;
// Values this close above the PDF/A-1 limit are taken as rounding of it.
constexpr double kPdfA1Slack = 0.00000001;
constexpr double kPdfAUpperLimit = 2147483647.0;
// This range is not symmetric, unlike that of PDF/A-1, where DoTextMatrix negates the one limit.
constexpr double kPdfALowerLimit = -2147483648.0;
constexpr TPDFErrorCode kNumberAbove15Bits = 0x0041831F;
constexpr TPDFErrorCode kNumberAbove31Bits = 0x00418320;

// Exact comparison in which a NaN always differs.
bool Differs(double a, double b) {
    // A NaN parameter therefore never counts as written: a NaN line width is put out again at
    // every UpdateGS.
    return !(a == b);
}

bool NearIdentity(const CTransformMatrix& m) {
    const double deviations[] = {m.a - 1, m.b, m.c, m.d - 1, m.e, m.f};
    for (double deviation : deviations) {
        // The negated comparison makes a NaN count as a deviation, so that a matrix holding one is
        // not held back as an identity.
        if (!(std::fabs(deviation) < CContentGeneratorEx::kCtmTolerance)) return false;
    }
    return true;
}

bool DashDiffers(const CGraphicsState& pending, const CGraphicsState& written) {
    // The counts have to agree before the loop compares element by element; what lies in the
    // arrays beyond the count plays no part.
    if (Differs(pending.m_dDashPhase, written.m_dDashPhase) || pending.m_nDash != written.m_nDash)
        return true;
    for (int i = 0; i < pending.m_nDash && i < CGraphicsState::kMaxDash; ++i) {
        if (Differs(pending.m_dDash[i], written.m_dDash[i])) return true;
    }
    return false;
}

// The device space a colour of count components stands for when it has no
// colour space (after the state was marked inherited).
bool DeviceTypeOf(int count, DOC::IColorSpace::TType& type) {
    // A count of 0, 2 or above 4 leaves type untouched and gives false, upon which UpdateColor
    // writes nothing.
    switch (count) {
        case 1:
            type = DOC::IColorSpace::eDeviceGray;
            return true;
        case 3:
            type = DOC::IColorSpace::eDeviceRGB;
            return true;
        case 4:
            type = DOC::IColorSpace::eDeviceCMYK;
            return true;
        default:
            return false;
    }
}

bool IsDeviceType(DOC::IColorSpace::TType type) {
    // The operators for these three set space and colour at once (g, rg, k and their stroking
    // forms), so UpdateColor needs no resource name for them.
    return type == DOC::IColorSpace::eDeviceGray || type == DOC::IColorSpace::eDeviceRGB ||
           type == DOC::IColorSpace::eDeviceCMYK;
}

// Values of graphics-state entries; an empty value gives 0 or false.
double RealOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0.0;
}

int IntegerOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetIntegerValue() : 0;
}

bool FlagOf(const CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

bool IsArray(const CObjectPtr& value) {
    return value != nullptr && value->IsArray();
}

bool IsDictionary(const CObjectPtr& value) {
    return value != nullptr && value->IsDictionary();
}

// The entries of graphics-state parameter dictionaries that set one field
// of the state from their value as it stands.
template <typename T>
struct TEntry {
    const char* key;
    // A pointer to member, so that one loop in SetGraphicsStateParameter serves a whole table; a
    // new plain entry needs a table line and no further code there.
    T CGraphicsState::*field;
};
// Keys are compared with their case: "CA" sets the stroking alpha, "ca" the filling one.
constexpr TEntry<double> kRealEntries[] = {
    {"LW", &CGraphicsState::m_dLineWidth},   {"ML", &CGraphicsState::m_dMiterLimit},
    {"FL", &CGraphicsState::m_dFlatness},    {"SM", &CGraphicsState::m_dSmoothness},
    {"CA", &CGraphicsState::m_dStrokeAlpha}, {"ca", &CGraphicsState::m_dFillAlpha}};
constexpr TEntry<std::int32_t> kIntegerEntries[] = {{"LC", &CGraphicsState::m_iLineCap},
                                                    {"LJ", &CGraphicsState::m_iLineJoin},
                                                    {"OPM", &CGraphicsState::m_iOverprintMode}};
constexpr TEntry<bool> kFlagEntries[] = {{"OP", &CGraphicsState::m_bStrokeOverprint},
                                         {"op", &CGraphicsState::m_bFillOverprint},
                                         {"SA", &CGraphicsState::m_bStrokeAdjustment},
                                         {"AIS", &CGraphicsState::m_bAlphaIsShape},
                                         {"TK", &CGraphicsState::m_bKnockout}};
constexpr TEntry<CObjectPtr> kObjectEntries[] = {
    {"BG", &CGraphicsState::m_pBG},     {"BG2", &CGraphicsState::m_pBG2}, {"UCR", &CGraphicsState::m_pUCR},
    {"UCR2", &CGraphicsState::m_pUCR2}, {"TR", &CGraphicsState::m_pTR},   {"TR2", &CGraphicsState::m_pTR2},
    {"HT", &CGraphicsState::m_pHT}};

// Writes a numbered object out before the content names it.
void StoreObject(const CObjectPtr& object) {
    if (object != nullptr) object->Store(true);
}

// Blocks of the copy of data whose length is not known beforehand.
constexpr unsigned long kCopyBlockSize = 8192;

// The length of data; data that do not know it are first copied from their
// start into memory, which takes their place.
long long KnownLength(CByteStreamPtr& data) {
    // The stream behind the reference may be exchanged here, after which the one passed in has
    // been read through; callers must go on with data and not with the pointer they started from.
    if (data == nullptr) return 0;
    const long long length = data->GetLength();
    // A negative length means that the stream does not know it; 0 is a valid answer and causes no
    // copy.
    if (length >= 0) return length;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> copy(new ZAZ::CMemoryStream(0, kCopyBlockSize));
    data->Reset();
    copy->Copy(data.Get());
    data = copy.Get();
    return copy->GetLength();
}

const char* BlendModeName(int index) {
    // An index outside the table gives null instead of reading past its end.
    if (index < 0 || index >= static_cast<int>(CGraphicsState::m_szBM.size())) return nullptr;
    return CGraphicsState::m_szBM[index];
}

}  // namespace

// The own resources are not named before they exist: a delegating
// constructor that passed them on would use them unconstructed.
CContentGeneratorEx::CContentGeneratorEx(CDocument* document, const CObjectPtr& resources,
                                         IByteStream* stream)
    : CContentGenerator(stream),
      m_ownResources(resources),
      m_pResources(&m_ownResources),
      m_pending(document),
      m_pDocument(document),
      m_written(document) {
    TakeCompliance();
}

// Works on the caller's resources and keeps their address, so they must outlive the generator;
// m_ownResources is merely constructed empty.
CContentGeneratorEx::CContentGeneratorEx(CDocument* document, CResources& resources, IByteStream* stream)
    : CContentGenerator(stream),
      m_ownResources(CObjectPtr()),
      m_pResources(&resources),
      m_pending(document),
      m_pDocument(document),
      m_written(document) {
    TakeCompliance();
}

void CContentGeneratorEx::TakeCompliance() {
    // Without a document m_compliance keeps its default value. The two flags below are derived
    // once here and later steer the limits in DoTextMatrix.
    if (m_pDocument != nullptr) m_compliance = m_pDocument->GetCompliance();
    m_bPdfANumberCheck = m_compliance.IsPDFA();
    m_bPdfA1 = m_compliance.IsPDFA() && m_compliance.GetPart() == 1;
}

CContentGeneratorEx::~CContentGeneratorEx() = default;

// ------------------------------------------------------------------ setters

void CContentGeneratorEx::MiterLimit(double limit) {
    // Values below 1 are raised, 0.5 becoming 1, since a miter is never shorter than the line is
    // wide. A NaN fails the comparison and passes unchanged.
    m_pending.m_dMiterLimit = limit < 1 ? 1 : limit;
}

void CContentGeneratorEx::DashPattern(const double* values, int count, double phase) {
    // Null values or a negative count give a solid line; a pattern longer than kMaxDash is cut to
    // its first kMaxDash elements, as the state's array holds no more.
    const int kept = values == nullptr ? 0 : std::clamp(count, 0, CGraphicsState::kMaxDash);
    std::copy(values, values + kept, m_pending.m_dDash);
    m_pending.m_nDash = kept;
    m_pending.m_dDashPhase = phase;
}

void CContentGeneratorEx::SetStrokeColor(const CColor& color, const CObjectPtr& pattern) {
    m_pending.m_strokeColor = color;
    // Replaced on every call, so a null pattern takes back the one set before; otherwise a plain
    // colour would be written with the old pattern's name.
    m_pending.m_pStrokePattern = pattern;
}

void CContentGeneratorEx::SetFillColor(const CColor& color, const CObjectPtr& pattern) {
    m_pending.m_fillColor = color;
    m_pending.m_pFillPattern = pattern;
}

void CContentGeneratorEx::FoldCtmChanges() {
    // The order matters: the changes after the mask act on top of those before it, as the "cm"
    // operators would follow each other in the content.
    m_ctmBeforeMask.Concatenate(m_ctmAfterMask);
    m_ctmAfterMask = CTransformMatrix();
}

void CContentGeneratorEx::SetSMask(const CObjectPtr& mask) {
    // The mask is laid out in the CTM in force when its "gs" is written. Folding moves the changes
    // made so far in front of it, while later CTM calls collect behind it and leave the mask where
    // it is.
    FoldCtmChanges();
    m_pending.m_pSoftMask = mask;
}

bool CContentGeneratorEx::SetSMask(const CObjectPtr& mask, const CTransformMatrix& matrix) {
    CTransformMatrix inverse = matrix;
    // Inverting a copy first means that a singular matrix leaves the mask and both pending changes
    // as they were.
    if (!inverse.Invert()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Soft mask matrix is singular; the soft mask is not set.");
        return false;
    }
    // The inverse goes in front of the mask and matrix itself behind it, so that together they
    // cancel and GetCTM gives what it gave before. With a scaling by 2 the content gets a "cm" of
    // 0.5, the mask's "gs", then a "cm" of 2.
    m_ctmAfterMask.Concatenate(inverse);
    FoldCtmChanges();
    m_pending.m_pSoftMask = mask;
    m_ctmAfterMask = matrix;
    return true;
}

void CContentGeneratorEx::CTM(const CTransformMatrix& matrix) {
    // Nothing is written yet, and the change always lands behind a pending mask. When no new mask
    // is pending, UpdateGS folds it into the other matrix and one "cm" is enough.
    m_ctmAfterMask.Concatenate(matrix);
}

void CContentGeneratorEx::SetFont(CFont* font) {
    // Null is ignored and the font set before stays in force.
    if (font == nullptr) return;
    m_pending.m_pFont = font;
    m_pending.m_bCIDFont = font->IsCID();
    const CEncoding* encoding = font->GetEncoding();
    // A font without an encoding counts as horizontal.
    m_pending.m_bVertical = encoding != nullptr && encoding->IsVertical();
    m_pending.m_dFontScale = font->GetScale();
}

void CContentGeneratorEx::SetGraphicsStateParameter(const char* key, const CObjectPtr& value) {
    if (key == nullptr) return;
    const std::string_view k(key);
    CGraphicsState& s = m_pending;
    for (const auto& [name, field] : kRealEntries) {
        // The first matching key ends the method; a key that neither the tables nor the chain
        // below knows changes nothing.
        if (k == name) return void(s.*field = RealOf(value));
    }
    for (const auto& [name, field] : kIntegerEntries) {
        if (k == name) return void(s.*field = IntegerOf(value));
    }
    for (const auto& [name, field] : kFlagEntries) {
        if (k == name) return void(s.*field = FlagOf(value));
    }
    for (const auto& [name, field] : kObjectEntries) {
        if (k == name) return void(s.*field = value);
    }
    if (k == "D") {
        if (!IsArray(value)) return;
        // The value is an array of the dash array and the phase: [[3 2] 1] gives the dashes 3 and
        // 2 with phase 1. The phase is taken even when the first element is no array, in which
        // case the old dashes stay.
        s.m_dDashPhase = RealOf(value->GetAt(1));
        const CObjectPtr dash = value->GetAt(0);
        if (!IsArray(dash)) return;
        // The count is limited before the loop, which writes into an array of fixed size.
        s.m_nDash = std::min(dash->GetSize(), CGraphicsState::kMaxDash);
        for (int i = 0; i < s.m_nDash; ++i) s.m_dDash[i] = RealOf(dash->GetAt(i));
    } else if (k == "RI") {
        s.SetRenderingIntent(value != nullptr ? value->GetName() : nullptr);
    } else if (k == "Font") {
        // The font itself is not taken: a font is set through SetFont.
        if (IsArray(value)) s.m_dFontSize = RealOf(value->GetAt(1));
    } else if (k == "BM") {
        s.SetBlendMode(value.Get());
    } else if (k == "SMask") {
        SetSoftMaskEntry(value);
    }
}

void CContentGeneratorEx::SetSoftMaskEntry(const CObjectPtr& value) {
    // A dictionary becomes the pending mask, a name clears it, and a value of any other kind, null
    // included, leaves it alone. Names other than "None" clear it too but are logged.
    if (IsDictionary(value)) {
        m_pending.m_pSoftMask = value;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "SMask not supported.");
    } else if (value != nullptr && value->IsName()) {
        m_pending.m_pSoftMask = nullptr;
        if (!value->NameIs("None"))
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "GS: Soft mask {}.", value->GetName());
    }
}

// ---------------------------------------------------------- writing state

void CContentGeneratorEx::WriteCtmChange(CTransformMatrix& change) {
    // A change this small is not dropped: it stays in its matrix, and later ones are concatenated
    // to it until the sum exceeds the tolerance and is written as one "cm".
    if (NearIdentity(change)) return;
    m_pending.m_ctm.Concatenate(change);
    // Must be asked before the base writes "cm", which closes the text object. The flag tells
    // BeginText that the text was interrupted, so that it keeps the pending text matrices.
    if (IsInTextObject()) m_bTextMatrixDirty = true;
    CContentGenerator::CTM(change);
    m_written.m_ctm = m_pending.m_ctm;
    // Cleared once m_pending.m_ctm has taken it in; left standing, it would be applied again by
    // the next update and counted twice by GetCTM.
    change = CTransformMatrix();
}

void CContentGeneratorEx::UpdateTransparency() {
    CGraphicsState& p = m_pending;
    CGraphicsState& w = m_written;
    // The three values share one parameter dictionary, so a change in one writes them together.
    // Beware of the order in the call below: fill comes before stroke.
    if (p.m_bStrokeOverprint != w.m_bStrokeOverprint || p.m_bFillOverprint != w.m_bFillOverprint ||
        p.m_iOverprintMode != w.m_iOverprintMode) {
        CContentGenerator::SetGraphicsStateParameters(m_pResources->AddOverprintGraphicsState(
            m_pDocument, p.m_bFillOverprint, p.m_bStrokeOverprint, p.m_iOverprintMode));
        w.m_bStrokeOverprint = p.m_bStrokeOverprint;
        w.m_bFillOverprint = p.m_bFillOverprint;
        w.m_iOverprintMode = p.m_iOverprintMode;
    }
    // The soft mask is compared by identity, not by content: another object with equal entries is
    // written anew.
    if (Differs(p.m_dFillAlpha, w.m_dFillAlpha) || Differs(p.m_dStrokeAlpha, w.m_dStrokeAlpha) ||
        p.m_bAlphaIsShape != w.m_bAlphaIsShape || p.m_iBlendMode != w.m_iBlendMode ||
        p.m_pSoftMask.Get() != w.m_pSoftMask.Get()) {
        // Written after the CTM change before the mask: the mask is laid out
        // in that CTM.
        CContentGenerator::SetGraphicsStateParameters(m_pResources->AddTransparencyGraphicsState(
            m_pDocument, p.m_dFillAlpha, p.m_dStrokeAlpha, BlendModeName(p.m_iBlendMode), p.m_bAlphaIsShape,
            p.m_pSoftMask));
        w.m_dFillAlpha = p.m_dFillAlpha;
        w.m_dStrokeAlpha = p.m_dStrokeAlpha;
        w.m_bAlphaIsShape = p.m_bAlphaIsShape;
        w.m_iBlendMode = p.m_iBlendMode;
        w.m_pSoftMask = p.m_pSoftMask;
    }
}

void CContentGeneratorEx::UpdateLineState() {
    CGraphicsState& p = m_pending;
    CGraphicsState& w = m_written;
    // The assignment inside the argument writes the value and records it in one step. The
    // qualified base call is essential: this class's own MiterLimit and DashPattern, for example,
    // only change m_pending and would write nothing.
    if (Differs(p.m_dLineWidth, w.m_dLineWidth))
        CContentGenerator::LineWidth(w.m_dLineWidth = p.m_dLineWidth);
    if (p.m_iLineCap != w.m_iLineCap) CContentGenerator::LineCap(w.m_iLineCap = p.m_iLineCap);
    if (p.m_iLineJoin != w.m_iLineJoin) CContentGenerator::LineJoin(w.m_iLineJoin = p.m_iLineJoin);
    if (Differs(p.m_dMiterLimit, w.m_dMiterLimit))
        CContentGenerator::MiterLimit(w.m_dMiterLimit = p.m_dMiterLimit);
    if (DashDiffers(p, w)) {
        CContentGenerator::DashPattern(p.m_dDash, std::clamp(p.m_nDash, 0, CGraphicsState::kMaxDash),
                                       p.m_dDashPhase);
        w.m_nDash = p.m_nDash;
        std::copy(p.m_dDash, p.m_dDash + CGraphicsState::kMaxDash, w.m_dDash);
        w.m_dDashPhase = p.m_dDashPhase;
    }
    // An index outside the table of names writes no operator but is still recorded, so it is not
    // looked at again until it changes.
    if (p.m_iRenderingIntent != w.m_iRenderingIntent) {
        if (p.m_iRenderingIntent >= 0 &&
            p.m_iRenderingIntent < static_cast<int>(CGraphicsState::m_szRI.size()))
            CContentGenerator::RenderingIntent(CGraphicsState::m_szRI[p.m_iRenderingIntent]);
        w.m_iRenderingIntent = p.m_iRenderingIntent;
    }
    if (Differs(p.m_dFlatness, w.m_dFlatness))
        CContentGenerator::FlatnessTolerance(w.m_dFlatness = p.m_dFlatness);
}

void CContentGeneratorEx::UpdateDeviceParameters() {
    CGraphicsState& p = m_pending;
    CGraphicsState& w = m_written;
    CObjectPtr state;
    // The dictionary is created by the first entry that differs; however many of the three differ,
    // one "gs" is written, and none when nothing does.
    auto entry = [&state](const char* key, const CObjectPtr& value) {
        if (state == nullptr) state = new CDictionaryObject();
        state->AddEntry(key, value);
    };
    if (p.m_bStrokeAdjustment != w.m_bStrokeAdjustment)
        entry("SA", new CBooleanObject(w.m_bStrokeAdjustment = p.m_bStrokeAdjustment));
    // A negative smoothness, or a NaN, fails the second test and is neither written nor recorded.
    if (Differs(p.m_dSmoothness, w.m_dSmoothness) && p.m_dSmoothness >= 0)
        entry("SM", new CRealObject(w.m_dSmoothness = p.m_dSmoothness));
    if (p.m_pTR.Get() != w.m_pTR.Get()) {
        StoreObject(p.m_pTR);
        // The entry may be an array of functions; those are stored too, since the dictionary
        // refers to them. For a value that is no array the loop does not run.
        for (int i = 0; IsArray(p.m_pTR) && i < p.m_pTR->GetSize(); ++i) StoreObject(p.m_pTR->GetAt(i));
        // A graphics state can't unset a parameter by leaving it out, so a null function is
        // written as the name "Identity", which takes back the one in force.
        entry("TR", p.m_pTR != nullptr ? p.m_pTR : CObjectPtr(new CNameObject("Identity")));
        w.m_pTR = p.m_pTR;
    }
    if (state != nullptr)
        CContentGenerator::SetGraphicsStateParameters(m_pResources->AddGraphicsState(m_pDocument, state));
}

void CContentGeneratorEx::UpdateColor(bool stroke) {
    // References pick the stroking or the filling half of both states, so that the code below is
    // written once and its assignments at the end reach m_written directly.
    CColorSpace*& pendingSpace = stroke ? m_pending.m_pStrokeColorSpace : m_pending.m_pFillColorSpace;
    CColorSpace*& writtenSpace = stroke ? m_written.m_pStrokeColorSpace : m_written.m_pFillColorSpace;
    const CColor& pendingColor = stroke ? m_pending.m_strokeColor : m_pending.m_fillColor;
    CColor& writtenColor = stroke ? m_written.m_strokeColor : m_written.m_fillColor;
    const CObjectPtr& pendingPattern = stroke ? m_pending.m_pStrokePattern : m_pending.m_pFillPattern;
    CObjectPtr& writtenPattern = stroke ? m_written.m_pStrokePattern : m_written.m_pFillPattern;
    // Patterns are compared by identity, the colours by their own comparison. All three have to
    // agree, as the same components mean another colour in another space.
    if (pendingSpace == writtenSpace && pendingColor == writtenColor &&
        pendingPattern.Get() == writtenPattern.Get())
        return;
    DOC::IColorSpace::TType type = DOC::IColorSpace::eDeviceGray;
    if (pendingSpace != nullptr) {
        type = pendingSpace->GetType();
    } else if (!DeviceTypeOf(pendingColor.m_count, type)) {
        // No colour space to write the colour in: it stays unwritten.
        return;
    }
    if (IsDeviceType(type)) {
        // This operator also selects the space, so a change of space needs nothing more, and a
        // pending pattern is not written with it.
        CContentGenerator::SetColorSpaceAndColor(type, pendingColor.m_components, stroke);
    } else {
        if (pendingSpace != writtenSpace) {
            // The Pattern space without a base has a fixed name that needs no resource, which the
            // base class writes for null. With a base space it has to be defined in the resources
            // like any other.
            if (type == DOC::IColorSpace::ePattern && pendingSpace->GetBase() == nullptr) {
                CContentGenerator::SetColorSpace(nullptr, stroke);
            } else {
                const CObjectPtr& definition = *pendingSpace;
                StoreObject(definition);
                const char* name = m_pResources->AddColorSpace(m_pDocument, definition);
                // Leaves before m_written is touched, so that the colour still counts as unwritten
                // and is tried again at the next update.
                if (name == nullptr) return;
                CContentGenerator::SetColorSpace(name, stroke);
            }
        }
        const char* pattern =
            pendingPattern != nullptr ? m_pResources->AddPattern(m_pDocument, pendingPattern) : nullptr;
        CContentGenerator::SetColor(pendingColor, pattern, stroke);
    }
    writtenSpace = pendingSpace;
    writtenColor = pendingColor;
    writtenPattern = pendingPattern;
}

void CContentGeneratorEx::UpdateTextState(bool leading) {
    CGraphicsState& p = m_pending;
    CGraphicsState& w = m_written;
    // "Tf" takes font and size together, so a change of size alone names the font again. Without a
    // font a size cannot be written and stays pending.
    if (p.m_pFont != nullptr && (p.m_pFont != w.m_pFont || Differs(p.m_dFontSize, w.m_dFontSize))) {
        const CObjectPtr& font = *p.m_pFont;
        StoreObject(font);
        CContentGenerator::Font(m_pResources->AddFont(m_pDocument, font), p.m_dFontSize);
        w.m_pFont = p.m_pFont;
        w.m_dFontSize = p.m_dFontSize;
        w.m_bCIDFont = p.m_bCIDFont;
        w.m_bVertical = p.m_bVertical;
    }
    if (Differs(p.m_dCharSpacing, w.m_dCharSpacing))
        CContentGenerator::CharacterSpacing(w.m_dCharSpacing = p.m_dCharSpacing);
    if (Differs(p.m_dWordSpacing, w.m_dWordSpacing))
        CContentGenerator::WordSpacing(w.m_dWordSpacing = p.m_dWordSpacing);
    if (Differs(p.m_dHorizontalScaling, w.m_dHorizontalScaling))
        CContentGenerator::HorizontalScaling(w.m_dHorizontalScaling = p.m_dHorizontalScaling);
    // When the caller does not ask for the leading, a difference stays pending instead of being
    // recorded, and a later update with leading set writes it.
    if (leading && Differs(p.m_dLeading, w.m_dLeading)) {
        // A difference within the tolerance is recorded without an operator; the negated form lets
        // a NaN through to be written.
        if (!(std::fabs(p.m_dLeading - w.m_dLeading) <= kLeadingTolerance))
            CContentGenerator::TextLeading(p.m_dLeading);
        w.m_dLeading = p.m_dLeading;
    }
    if (p.m_iRenderingMode != w.m_iRenderingMode)
        CContentGenerator::TextRenderingMode(w.m_iRenderingMode = p.m_iRenderingMode);
    if (Differs(p.m_dRise, w.m_dRise)) CContentGenerator::TextRise(w.m_dRise = p.m_dRise);
}

void CContentGeneratorEx::UpdateGS(bool text, bool leading) {
    // The order of the steps below is fixed. Text ends first unless it is to go on; then come the
    // CTM change before the mask, the mask, and the CTM change after it; the text state follows
    // once a needed text object is open, and the text position is last because "BT" resets it.
    if (!text) CloseText();
    WritePendingClose();
    // Without a new mask there is nothing to separate the two changes, and folding them saves a
    // second "cm".
    if (m_pending.m_pSoftMask.Get() == m_written.m_pSoftMask.Get()) FoldCtmChanges();
    WriteCtmChange(m_ctmBeforeMask);
    UpdateTransparency();
    WriteCtmChange(m_ctmAfterMask);
    UpdateLineState();
    UpdateDeviceParameters();
    UpdateColor(true);
    UpdateColor(false);
    // Asked here and not at the start, because a "cm" above may have closed the text object. Text
    // knockout may not change inside one, so in an open object the new value stays pending.
    if (!IsInTextObject()) {
        if (m_pending.m_bKnockout != m_written.m_bKnockout) {
            // One dictionary for each value is made on first use and kept, so that switching back
            // and forth adds the same two objects and not a new one each time.
            CObjectPtr& knockout = m_knockoutStates[m_pending.m_bKnockout ? 1 : 0];
            if (knockout == nullptr) {
                knockout = new CDictionaryObject();
                knockout->AddEntry("TK", new CBooleanObject(m_pending.m_bKnockout));
            }
            CContentGenerator::SetGraphicsStateParameters(
                m_pResources->AddGraphicsState(m_pDocument, knockout));
            m_written.m_bKnockout = m_pending.m_bKnockout;
        }
        // BeginText calls UpdateGS again, with text false, so the recursion ends there; the second
        // pass finds the state above already written.
        if (text) BeginText();
    }
    UpdateTextState(leading);
    if (text) WriteTextPosition();
}

// -------------------------------------------------------- save and restore

bool CContentGeneratorEx::Save() {
    // Restore declares the saved state to be the written one, so everything in it must really be
    // in the content before "q". That is why the leading is asked for too: left out, it would
    // later count as written without a "TL".
    UpdateGS(false, true);
    m_saved.push_back(m_pending);
    CContentGenerator::Save();
    return true;
}

bool CContentGeneratorEx::Restore() {
    // An unmatched call writes no "Q", which would unbalance the content's own pairs; both states
    // stay as they are.
    if (m_saved.empty()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Restore without a saved graphics state; nothing written.");
        return false;
    }
    CloseText();
    m_pending = m_saved.back();
    m_saved.pop_back();
    // After "Q" a reader is back in exactly the state that was complete at the matching Save, so
    // nothing differs.
    m_written = m_pending;
    // Changes not yet written belong to the state being left. Kept, they would move whatever is
    // drawn after the restore.
    m_ctmBeforeMask = CTransformMatrix();
    m_ctmAfterMask = CTransformMatrix();
    CContentGenerator::Restore();
    return true;
}

void CContentGeneratorEx::SetGSInherited(bool keepTransparency) {
    // Both states are marked with the same argument, so that later updates still compare like with
    // like. Colours may be left without a colour space, the case DeviceTypeOf covers.
    m_written.SetInherited(keepTransparency);
    m_pending.SetInherited(keepTransparency);
}

void CContentGeneratorEx::GetCTM(ZAZ::CTransformMatrix& out) const {
    // Includes the changes that are still waiting, in the order in which UpdateGS writes them, so
    // callers see the matrix they set and not the one the content has reached.
    out = m_pending.m_ctm;
    out.Concatenate(m_ctmBeforeMask);
    out.Concatenate(m_ctmAfterMask);
}

void CContentGeneratorEx::SetGraphicsStateParameters(const char* name) {
    const CObjectPtr state = m_pResources->GetGraphicsState(m_pDocument, name);
    // A mask dictionary takes effect in the CTM of this point of the content, so waiting CTM
    // changes must be written before it is named. Other parameters do not depend on the CTM and
    // need no update.
    if (state != nullptr && IsDictionary(state->GetEntry("SMask"))) UpdateGS(false, false);
    CContentGenerator::SetGraphicsStateParameters(name);
}

// --------------------------------------------------------------------- paths

bool CContentGeneratorEx::Move(double x, double y) {
    // The state is written only ahead of the first subpath. Inside an open path its operators are
    // not allowed, and a "cm" would end the path; what is set meanwhile waits for the next update.
    if (!IsPathOpen()) UpdateGS(false, false);
    return CContentGenerator::Move(x, y);
}

bool CContentGeneratorEx::Rectangle(double x, double y, double w, double h) {
    if (!IsPathOpen()) UpdateGS(false, false);
    return CContentGenerator::Rectangle(x, y, w, h);
}

bool CContentGeneratorEx::Circle(double x, double y, double r) {
    // The control-point distance of the usual four-arc approximation.
    const double k = 0.5522847498307936 * r;
    // Four quarter arcs, counterclockwise from the rightmost point. With centre 0 0 and r 100, k
    // is about 55.23 and the first curve runs from 100 0 by way of 100 55.23 and 55.23 100 to 0
    // 100. The last one returns to the start, but no closing is marked.
    Move(x + r, y);
    Curve(x + r, y + k, x + k, y + r, x, y + r);
    Curve(x - k, y + r, x - r, y + k, x - r, y);
    Curve(x - r, y - k, x - k, y - r, x, y - r);
    Curve(x + k, y - r, x + r, y - k, x + r, y);
    return true;
}

// ------------------------------------------------ shadings, XObjects, images

bool CContentGeneratorEx::FillWithShading(const char* name) {
    UpdateGS(false, false);
    return CContentGenerator::FillWithShading(name);
}

bool CContentGeneratorEx::FillWithShading(const CObjectPtr& shading) {
    // The call by name brings the state up to date, so it is not done here; a null name gives
    // false.
    return FillWithShading(m_pResources->AddShading(m_pDocument, shading));
}

void CContentGeneratorEx::InvokeXObject(const char* name) {
    UpdateGS(false, false);
    CContentGenerator::InvokeXObject(name);
}

void CContentGeneratorEx::InvokeXObject(const CObjectPtr& xobject) {
    UpdateGS(false, false);
    StoreObject(xobject);
    CContentGenerator::InvokeXObject(m_pResources->AddXObject(m_pDocument, xobject));
}

bool CContentGeneratorEx::ShowImage(const CObjectPtr& image, double x, double y, double w, double h) {
    UpdateGS(false, false);
    // An image XObject fills the unit square of user space, so for exactly this rectangle neither
    // a matrix nor "q" and "Q" are needed.
    const bool unitSquare = x == 0 && y == 0 && w == 1 && h == 1;
    if (!unitSquare) {
        Save();
        // Maps the unit square onto the rectangle: with x 50, y 60, w 200 and h 100 the corner 1 1
        // lands at 250 160. It comes after Save, so that Restore takes it back and later content
        // is not scaled.
        m_ctmAfterMask.Concatenate(CTransformMatrix(w, 0, 0, h, x, y));
    }
    // Writes the matrix just added; without this second update the image would be drawn in the old
    // CTM.
    UpdateGS(false, false);
    StoreObject(image);
    CContentGenerator::InvokeXObject(m_pResources->AddXObject(m_pDocument, image));
    if (!unitSquare) Restore();
    return true;
}

bool CContentGeneratorEx::InlineImage(const CObjectPtr& dictionary, IByteStream* data) {
    CByteStreamPtr samples(data);
    // PDF 2.0 has the length of the data in the inline dictionary, earlier versions do not know
    // the key, so an entry already there is removed. The caller's dictionary itself is changed.
    if (dictionary != nullptr && m_compliance.GetCode() >= ePDF20)
        dictionary->AddEntry("L", new CIntegerObject(KnownLength(samples)));
    else if (dictionary != nullptr)
        dictionary->DeleteEntry("L");
    UpdateGS(false, false);
    // Passes samples and not data: finding the length may have read the caller's stream through
    // and put a copy in memory in its place.
    return CContentGenerator::InlineImage(dictionary, samples.Get());
}

const char* CContentGeneratorEx::OnInlineColorSpaceName(const CObjectPtr& colorSpace) {
    // Called by the base class while it writes an indirect colour space, which thereby keeps its
    // real definition as a resource instead of becoming "DeviceGray".
    return m_pResources->AddColorSpace(m_pDocument, colorSpace);
}

// ---------------------------------------------------------------------- text

void CContentGeneratorEx::BeginText() {
    // Comes before "BT" because a "cm" or a knockout change can't stand inside the text object.
    UpdateGS(false, false);
    // After an interruption by a "cm" the pending matrices still hold the position where the text
    // is to go on, so they are kept.
    if (!m_bTextMatrixDirty) {
        m_pending.m_textMatrix = CTransformMatrix();
        m_pending.m_textLineMatrix = CTransformMatrix();
    }
    // "BT" sets both matrices to the identity for a reader, whatever is pending; the difference
    // that remains shows what has to be written again.
    m_written.m_textMatrix = CTransformMatrix();
    m_written.m_textLineMatrix = CTransformMatrix();
    CContentGenerator::BeginText();
}

void CContentGeneratorEx::DoTextMatrix(const CTransformMatrix& matrix) {
    if (!m_bPdfANumberCheck) return CContentGenerator::TextMatrix(matrix);
    const double upper = m_bPdfA1 ? kPdfA1Limit : kPdfAUpperLimit;
    const double lower = m_bPdfA1 ? -kPdfA1Limit : kPdfALowerLimit;
    // Under PDF/A-1 32767.000000005 passes unchanged, while 40000 becomes 32767 and is reported.
    const double slack = m_bPdfA1 ? kPdfA1Slack : 0;
    const TPDFErrorCode code = m_bPdfA1 ? kNumberAbove15Bits : kNumberAbove31Bits;
    CTransformMatrix limited = matrix;
    for (double* value : {&limited.a, &limited.b, &limited.c, &limited.d, &limited.e, &limited.f}) {
        // Each of the six numbers is limited and reported by itself, so two bad ones give two
        // reports. A NaN fails both comparisons and goes on unchanged.
        if (*value > upper + slack)
            *value = upper;
        else if (*value < lower - slack)
            *value = lower;
        else
            continue;
        if (m_pDocument != nullptr)
            ZAZ::IErrorContext::ReportError(m_pDocument->GetFile(), new ZAZ::CError(code));
    }
    CContentGenerator::TextMatrix(limited);
}

}  // namespace PDF
