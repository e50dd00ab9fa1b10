// The content generator of the assembly layer, and its paints and strokes.
#include "gtl/gtlcontentgenerator.h"

#include "content/pdfcontentsink.h"
#include "gtl/gtltagging.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffont.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF::GTL {

namespace {

// What the adapter's generator writes through: the resources of a page or
// group of the layer. The stream reaches the content through EndStream, so
// what the adapter hands over when it ends is not looked at.
class CContentTarget : public ZAZ::CObject, public PDFDOC::IContent {
public:
    // A content that takes no more streams has no resources to give: what
    // is written for it goes into a dictionary of its own, and the stream
    // is refused at the end.
    explicit CContentTarget(CContent& content) : m_resources(ResourcesOf(content)) {}

    bool OnIsValid() const override { return true; }
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return PDF::CByteStreamPtr(); }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    bool SetContent(PDF::IByteStream*) override { return true; }
    bool IsColored() const override { return true; }
    bool IsKnockout() const override { return false; }
    void SetContextDependency(PDFDOC::CGraphicsState::TParam) override {}

private:
    static PDF::CObjectPtr ResourcesOf(CContent& content) {
        PDF::CObjectPtr resources = content.CreateResources();
        return resources != nullptr ? resources : PDF::CObjectPtr(new PDF::CDictionaryObject());
    }

    PDF::CResources m_resources;
};

// Hands the operators of appended elements to the generator, which holds the
// run that holds this: not counted, so that the two make no cycle.
class COperatorForwarder : public ZAZ::CObject, public DOC::IGenerator<DOC::COperator> {
public:
    explicit COperatorForwarder(DOC::IGenerator<DOC::COperator>& target) : m_target(target) {}

    bool OnIsValid() const override { return true; }
    void Append(DOC::CTempOperator op) override { m_target.Append(std::move(op)); }

private:
    DOC::IGenerator<DOC::COperator>& m_target;
};

// Text rendering modes.
constexpr int kModeFill = 0;
constexpr int kModeStroke = 1;
constexpr int kModeFillStroke = 2;
constexpr int kModeInvisible = 3;
constexpr int kModeClip = 7;
constexpr unsigned short kSpace = 0x20;

bool FillUsable(const DOC::CPaint& fill) {
    return fill.m_pColorSpace != nullptr && fill.m_color.m_count > 0;
}

bool Strokes(const DOC::CStrokeParams& stroke) {
    return stroke.m_paint.m_pColorSpace != nullptr || stroke.m_paint.m_pPattern != nullptr;
}

// Vertical writing advances without horizontal scaling.
bool IsVertical(PDF::CFont* font) {
    return font != nullptr && font->IsCID() && font->GetEncoding() != nullptr &&
           font->GetEncoding()->IsVertical();
}

// Counted here until the adapter's generator holds its own reference.
PDFDOC::IContent* TargetOf(CContent& content) {
    return new CContentTarget(content);
}

}  // namespace

// ---- Paint

PDF::CColorSpace* CPaint::GetColorSpace() const {
    return dynamic_cast<PDF::CColorSpace*>(m_pColorSpace.Get());
}

bool CPaint::SetDeviceColor(PDF::CDocument* document, const DOC::CColor& color, double opacity) {
    DOC::IColorSpace::TType kind;
    switch (color.m_count) {
        case 0:
        case 1:
            kind = DOC::IColorSpace::eDeviceGray;
            break;
        case 3:
            kind = DOC::IColorSpace::eDeviceRGB;
            break;
        case 4:
            kind = DOC::IColorSpace::eDeviceCMYK;
            break;
        default:
            return false;
    }
    m_pColorSpace = document->CreateColorSpace(kind);
    if (color.m_count == 0) {
        m_color = DOC::CColor();
        m_color.m_count = 1;
        m_transparency.m_dAlpha = 0;
    } else {
        m_color = color;
        m_transparency.m_dAlpha = opacity;
    }
    return true;
}

// ---- Generator

CContentGenerator::CContentGenerator(const ZAZ::CObjectPtr<CContent>& content,
                                     ZAZ::IBasicStream<unsigned char>* stream, bool prepend)
    : PDFDOC::CContentGenerator(content->GetDocument(), TargetOf(*content),
                                content->GetDocument()->GetErrorContextPlug().Get(), stream),
      m_pStream(stream),
      m_pContent(content),
      m_bPrepend(prepend),
      m_bPage(dynamic_cast<CPage*>(content.Get()) != nullptr) {
    m_iPrecision = kPrecision;
    if (!m_bPage) return;
    Save();
    CTM(m_pContent->GetLtoRTransform());
}

CContentGenerator::~CContentGenerator() = default;

bool CContentGenerator::SetFillParams(const DOC::CFillParams& params) {
    if (params.m_paint.m_pColorSpace == nullptr && params.m_paint.m_pPattern == nullptr) return false;
    PDFDOC::CContentGenerator::SetFillParams(params);
    return true;
}

bool CContentGenerator::SetStrokeParams(const CStrokeParams& params) {
    if (!params.Strokes()) return false;
    PDFDOC::CContentGenerator::SetStrokeParams(params);
    return true;
}

bool CContentGenerator::PaintGroup(CGroup& group) {
    const PDF::CObjectPtr& form = group.GetGroupObject();
    if (form != nullptr && form->IsLocked()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "ContentGenerator: Adding unfinished group.");
        return false;
    }
    if (!m_pContent->CanPaintGroup(group)) return false;
    InvokeXObject(form);
    ZAZ::CTransformMatrix ctm;
    GetCTM(ctm);
    const ZAZ::CTransformMatrix toRaw = group.GetLtoRTransform();
    for (const CGroup::CXObject& carried : group.GetXObjects()) {
        ZAZ::CTransformMatrix matrix = carried.matrix;
        matrix.RightMultiply(toRaw);
        Save();
        CTM(matrix);
        InvokeXObject(carried.xobject);
        Restore();
    }
    m_pContent->PaintedGroup(group, ctm);
    return true;
}

bool CContentGenerator::AppendContentElement(const ZAZ::CObjectPtr<PDF::Edit::CElement>& element) {
    if (element == nullptr) return false;
    if (m_pElements == nullptr) {
        m_pElements = new PDF::Edit::CContent(nullptr);
        m_pElements->SetGenerator(new COperatorForwarder(*this));
    }
    m_pElements->Append(element);
    return true;
}

void CContentGenerator::EndContentElements() {
    if (m_pElements == nullptr) return;
    const ZAZ::CObjectPtr<PDF::Edit::CContent> run = std::move(m_pElements);
    run->End(true);
}

void CContentGenerator::SetTagger(CMCIDTagger* tagger) {
    m_pTagger = tagger;
}

bool CContentGenerator::EndStream() {
    if (m_pStream == nullptr) return false;
    EndContentElements();
    if (m_pTagger != nullptr) m_pTagger->StopTagging(*this);
    if (m_bPage) Restore();
    const bool ended = PDF::CContentGenerator::EndStream();
    const bool added =
        ended && m_pStream->Reset() && m_pContent->AddContentStream(m_pStream.Get(), m_bPrepend);
    m_pStream = nullptr;
    return added;
}

// ---- Text

bool CContentGenerator::PaintText(CText& text, bool clip) {
    BeginText();
    bool complete = true;
    for (const ZAZ::CObjectPtr<CTextFragment>& fragment : text.GetFragments()) {
        if (fragment->m_text.empty()) continue;
        bool shown = false;
        if (clip) {
            TextRenderingMode(kModeClip);
            shown = PositionAndShowTextFragment(*fragment);
        } else {
            shown = PaintFragment(*fragment);
        }
        complete = complete && shown;
    }
    EndText();
    return complete;
}

bool CContentGenerator::PaintFragment(CTextFragment& fragment) {
    const CTextFragment::CTextState& state = fragment.m_state;
    const bool strokes = Strokes(state.m_stroke);
    bool fills = FillUsable(state.m_fill);
    if (!fills && !strokes && state.m_bFillByDefault) fills = SetDefaultFill(fragment);
    if (!fills) {
        TextRenderingMode(strokes ? kModeStroke : kModeInvisible);
        if (strokes) PDFDOC::CContentGenerator::SetStrokeParams(state.m_stroke);
        return PositionAndShowTextFragment(fragment);
    }
    SetFillPaint(state.m_fill);
    if (!strokes) {
        TextRenderingMode(kModeFill);
        return PositionAndShowTextFragment(fragment);
    }
    if (state.m_fill.m_transparency.m_eBlendMode != state.m_stroke.m_paint.m_transparency.m_eBlendMode)
        return ShowFilledThenStroked(fragment);
    TextRenderingMode(kModeFillStroke);
    PDFDOC::CContentGenerator::SetStrokeParams(state.m_stroke);
    return PositionAndShowTextFragment(fragment);
}

// The fill and the stroke of one show would share one blend mode: the
// stroke is shown again from where the fill started.
bool CContentGenerator::ShowFilledThenStroked(const CTextFragment& fragment) {
    TextRenderingMode(kModeFill);
    const ZAZ::CTransformMatrix start = GetPendingState().m_textMatrix;
    const bool filled = PositionAndShowTextFragment(fragment);
    TextMatrix(start);
    TextRenderingMode(kModeStroke);
    PDFDOC::CContentGenerator::SetStrokeParams(fragment.m_state.m_stroke);
    const bool stroked = PositionAndShowTextFragment(fragment);
    return filled && stroked;
}

bool CContentGenerator::SetDefaultFill(CTextFragment& fragment) {
    PDF::CColorSpace* gray =
        m_pContent->GetDocument()->CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceGray);
    if (gray == nullptr) return false;
    DOC::CPaint black;
    black.m_pColorSpace = gray;
    black.m_color.m_count = 1;
    fragment.m_state.m_fill = black;
    return true;
}

// Word spacing is written as adjustments of the spaces' advances: the
// operator's own would apply to code 32 only, which a CID-keyed font need
// not give a space. The adjustment is scaled as the measure scales it, so
// that text laid out from the measure lands where it was measured.
bool CContentGenerator::PositionAndShowTextFragment(const CTextFragment& fragment) {
    const CTextFragment::CTextState& state = fragment.m_state;
    SetFont(state.m_pFont);
    CharacterSpacing(state.m_dCharSpacing);
    WordSpacing(0);
    HorizontalScaling(state.m_dHorizontalScaling);
    SetFontSize(state.m_dFontSize);
    TextRise(state.m_dRise);
    if (state.m_bHasPosition) SetTextPosition(state.m_dX, state.m_dY);
    const unsigned short* text = fragment.m_text;
    const int count = static_cast<int>(fragment.m_text.size());
    bool spaced = false;
    for (int i = 0; i < count && !spaced && state.m_dWordSpacing != 0; ++i) spaced = text[i] == kSpace;
    if (!spaced) return ShowTextEx(text, nullptr, count, true);
    TTextWidths widths = GetWidthsEx(text, count, true);
    // Measuring through a compound font leaves its last run's font current.
    SetFont(state.m_pFont);
    m_advances.assign(widths.advances.begin(), widths.advances.end());
    m_advances.resize(static_cast<std::size_t>(count));
    const double spacing =
        state.m_dWordSpacing * (IsVertical(state.m_pFont) ? 1 : state.m_dHorizontalScaling);
    for (int i = 0; i < count; ++i)
        if (text[i] == kSpace) m_advances[static_cast<std::size_t>(i)] += spacing;
    return ShowTextEx(text, m_advances.data(), count, true);
}

}  // namespace PDF::GTL
