/*
 * Turns a content stream into a sequence of document-model operators that the caller pulls one at
 * a time. GetNext runs the base parser, whose callbacks convert the graphics state and resources
 * into adapters and queue finished operators in a small ring. Text is the exception: its fragments
 * gather in a pending operator that is queued when the text object ends. Adapters come from the
 * document-wide resources, and the caller's error context is plugged in for as long as parsing or
 * resetting runs. When the content ends, the state it used without setting is recorded on it as
 * its context dependency.
 */
#include "pdfdoc/pdfdocextractor.h"

#include <utility>

#include "zidive/color/pdfcolorspace.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocimage.h"
#include "zidive/pdfdoc/pdfdocpath.h"
#include "zidive/pdfdoc/pdfdocshading.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {

namespace {

// Returns a value, so content without resources still gives the parser a resources object, built
// over an empty pointer.
PDF::CResources ResourcesOf(IContent* content) {
    const PDF::CResources* resources = content->GetResources(false);
    return resources != nullptr ? *resources : PDF::CResources(PDF::CObjectPtr());
}

// Off, or on under overprint mode 0 or 1.
DOC::TOverprint OverprintOf(bool overprint, const CColorParams& params) {
    // The mode is looked at just when overprint is on, and a mode other than 0 counts as the
    // non-zero mode.
    if (!overprint) return DOC::eOverprintOff;
    return params.m_iOverprintMode != 0 ? DOC::eOverprintNonZeroMode : DOC::eOverprintMode0;
}

// A plain cast, so the state has to store the intent in the numbering of the model's enumeration.
DOC::TRenderingIntent IntentOf(const CColorParams& params) {
    return static_cast<DOC::TRenderingIntent>(params.m_iRenderingIntent);
}

// The strings and adjustments of a text-showing operator: each number adds
// to the adjustment before the next string; numbers after the last string
// come before an empty one.
void AddTextRecord(DOC::CText& text, const PDF::CContentOperand* operands, int count) {
    // For (A) 120 -20 (B) 50, A is added with 0, B with 100, and an empty string with 50.
    double adjustment = 0;
    for (int i = 0; i < count; ++i) {
        const PDF::CContentOperand& operand = operands[i];
        if (operand.m_kind == PDF::CScanner::eTokenString) {
            text.Add(operand.m_string.GetData(), operand.m_string.GetLength(), adjustment);
            // The sum belongs to the string just added; keeping it would move the following string
            // as well.
            adjustment = 0;
        } else {
            adjustment += operand.Number();
        }
    }
    // Gives the empty string a non-null address to go with its length of zero. It is needed just
    // when a sum is left over: trailing numbers that cancel out, such as 30 and -30, add nothing.
    static const unsigned char kNoCodes[1] = {0};
    if (adjustment != 0) text.Add(kNoCodes, 0, adjustment);
}

}  // namespace

CContentExtractor::CContentExtractor(CDocument* document, CResources* documentResources, IContent* content,
                                     const CGraphicsState* initial, ZAZ::IErrorContext* errorContext)
    : CContentStreamParser(document, content->GetStream().Get(), ResourcesOf(content), initial,
                           content->IsColored(), content->GetMatrix()),
      m_pDocumentResources(documentResources),
      m_pAdapterDocument(document),
      m_pContentObject(dynamic_cast<ZAZ::IObject*>(content)),
      m_pContent(content),
      m_pErrorContext(errorContext) {
    // Plugged in before parsing begins, so that the start of the parse already runs under the
    // caller's error context. The guard lasts until the end of this constructor, which is why
    // GetNext and Reset set up their own.
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    BeginParseContent(this, kOption);
}

CContentExtractor::~CContentExtractor() = default;

// Parses until an operator is queued or the content has ended. One parser step may queue nothing,
// as when it changes state alone, or several operators, which later calls hand out without parsing
// further. After the end, once the ring is drained, each call returns a default operator.
DOC::COperator CContentExtractor::GetNext() {
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    while (m_read == m_write && !m_bEnded) {
        const PDF::CScanner::TToken token = GetNextOperator();
        // Ends the loop through its condition; operators queued by this last step are still handed
        // out below.
        if (token == PDF::CScanner::eTokenEOF) m_bEnded = true;
        if (token != PDF::CScanner::eTokenInvalid) continue;
        // The text shown before the error is still part of the content.
        m_bEnded = true;
        // Queues the fragments gathered so far, so RemoveOp can still return them although parsing
        // has stopped.
        EndText();
    }
    return RemoveOp();
}

void CContentExtractor::Reset() {
    ZAZ::CErrorContextPlugGuard plugged(m_pAdapterDocument->GetErrorContextPlug().Get(), m_pErrorContext);
    CContentStreamParser::Reset();
    // Overwriting the slots releases operators that were queued but not yet fetched, along with
    // the adapters they hold.
    for (DOC::COperator& op : m_ring) op = DOC::COperator();
    m_read = m_write = 0;
    // A text object left half read must not carry its fragments into the new pass.
    m_pPendingText.reset();
    m_bEnded = false;
}

// The mask wraps the index just as long as kRingSize is a power of two: with a size of 8, slot 7
// is followed by 8 & 7, which is 0. Equal indices mean empty, so at most kRingSize - 1 operators
// may wait at once; nothing here checks that bound.
void CContentExtractor::AddOp(DOC::CTempOperator op) {
    m_ring[m_write] = std::move(op);
    m_write = (m_write + 1) & (kRingSize - 1);
}

DOC::COperator CContentExtractor::RemoveOp() {
    if (m_read == m_write) return DOC::COperator();
    // Moves the operator out, so the ring keeps no hold on its parameters after the caller has it.
    DOC::COperator op = std::move(m_ring[m_read]);
    m_read = (m_read + 1) & (kRingSize - 1);
    return op;
}

// Expects an array of kComponents entries. A null entry clears the target's function for that
// component.
void CContentExtractor::SetTransferFunctions(DOC::CTransferFunction& target,
                                             const PDF::CObjectPtr* functions) {
    for (int i = 0; i < DOC::CTransferFunction::kComponents; ++i) {
        ZAZ::CObjectPtr<CFunction> function;
        if (functions[i] != nullptr)
            function = m_pDocumentResources->CreateFunction(functions[i], m_pErrorContext);
        target.m_functions[i] = function.Get();
    }
}

void CContentExtractor::Save() {
    AddOp(DOC::COperator(DOC::COperator::eSave));
}

void CContentExtractor::Restore() {
    AddOp(DOC::COperator(DOC::COperator::eRestore));
}

void CContentExtractor::ModifyTransform(const ZAZ::CTransformMatrix& matrix) {
    // The matrix is copied because the operator waits in the ring after this callback returns.
    AddOp(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(matrix)));
}

// Hands on the resources as an object, empty when the content has none, for the adapters of forms
// and soft masks found in this content.
PDF::CObjectPtr CContentExtractor::ContentResources() const {
    const PDF::CResources* resources = m_pContent->GetResources(false);
    return resources != nullptr ? PDF::CObjectPtr(*resources) : PDF::CObjectPtr();
}

void CContentExtractor::SetTransparency(DOC::CTransparency& out, double alpha, const CColorParams& params) {
    out.m_dAlpha = alpha;
    out.m_eBlendMode = params.m_eBlendMode;
    out.m_eAlphaSource = params.m_bAlphaIsShape ? DOC::eAlphaIsShape : DOC::eAlphaIsOpacity;
    // Cleared before the early return, so a paint without a soft mask does not keep an old one.
    out.m_pSoftMask = nullptr;
    if (params.m_pSoftMask == nullptr) return;
    // A soft mask depends on the whole context it is set in.
    m_stack.Use(CGraphicsState::eAll);
    out.m_pSoftMask = m_pDocumentResources
                          ->CreateSoftMask(params.m_pSoftMask, params.m_softMaskMatrix, m_pAdapterDocument,
                                           ContentResources(), m_stack.GetCurrent(), m_pErrorContext)
                          .Get();
}

// Fills the paint from a color space, a pattern or both. When neither can be made, the function
// returns early and leaves the color, transparency and overprint as they were.
void CContentExtractor::SetPaint(DOC::CPaint& out, const CPaint& in, const CColorParams& params,
                                 double smoothness) {
    PDF::CColorSpace* space = in.m_pColorSpace;
    if (space != nullptr && space->GetType() == DOC::IColorSpace::ePattern) {
        // A pattern space has a base when its patterns carry no color of their own; the color
        // values are then tints in that base space.
        PDF::CColorSpace* underlying = space->GetBase();
        if (underlying != nullptr) {
            out.m_pColorSpace = m_pDocumentResources->CreateColorSpace(underlying, m_pErrorContext).Get();
            // Tints without a space to read them in paint nothing.
            if (out.m_pColorSpace == nullptr) return;
        }
        // The pattern is made against the initial state, not the current one, because a pattern's
        // matrix maps to the coordinates its content started with, whatever transforms came since.
        if (in.m_pPattern != nullptr)
            out.m_pPattern = m_pDocumentResources->CreatePattern(in.m_pPattern, m_pAdapterDocument,
                                                                 m_stack.GetInitial(), m_pErrorContext);
        out.m_dSmoothness = smoothness;
    } else if (space != nullptr) {
        out.m_pColorSpace = m_pDocumentResources->CreateColorSpace(space, m_pErrorContext).Get();
    }
    if (out.m_pColorSpace == nullptr && out.m_pPattern == nullptr) return;
    // Reached just when there is something to paint with.
    out.m_color = in.m_color;
    SetTransparency(out.m_transparency, in.m_dAlpha, params);
    out.m_eOverprint = OverprintOf(in.m_bOverprint, params);
}

// Shared by paths and text fragments. Fill and stroke have their own color and alpha but take
// blend mode, soft mask and overprint mode from the same parameters.
void CContentExtractor::SetPathParams(DOC::CPathParams& out, const CPaint& fill, const CPaint& stroke,
                                      const DOC::CStrokeShape& shape, double flatness,
                                      const CColorParams& params, double smoothness) {
    SetPaint(out.m_fill.m_paint, fill, params, smoothness);
    SetPaint(out.m_stroke.m_paint, stroke, params, smoothness);
    out.m_stroke.m_shape = shape;
    out.m_dFlatness = flatness;
    out.m_eIntent = IntentOf(params);
    SetTransferFunctions(out.m_transfer, params.m_pTransferFunctions);
}

void CContentExtractor::PaintPath(PDF::CResources&, const ZAZ::CPath& path, const CPaint& fill,
                                  TPDFFillRule fillRule, const CPaint& stroke, const DOC::CStrokeShape& shape,
                                  bool clip, TPDFFillRule clipRule, double flatness,
                                  const CColorParams& params, double smoothness) {
    // The path is copied into an object of its own, since the operator is read after the parser
    // has moved on.
    auto op = std::make_unique<DOC::CPaintPathParams>(new CPath(path));
    SetPathParams(*op, fill, stroke, shape, flatness, params, smoothness);
    // The fill and clip rules are set here and not in SetPathParams, because a text fragment has
    // no such rules to pass.
    op->m_fill.m_eFillRule = fillRule;
    op->m_bClip = clip;
    op->m_eClipRule = clipRule;
    AddOp(DOC::COperator(std::move(op)));
}

void CContentExtractor::PaintImage(PDF::CResources&, PDF::CImage& image, bool overprint,
                                   const CColorParams& params, double alpha, bool inlineImage) {
    // The local pointer keeps the adapter alive until the operator has been built with it.
    const ZAZ::CObjectPtr<CImage> adapter =
        m_pDocumentResources->CreateImage(image, inlineImage, m_pErrorContext);
    auto op = std::make_unique<DOC::CPaintImageParams>(adapter.Get());
    op->m_eOverprint = OverprintOf(overprint, params);
    op->m_eIntent = IntentOf(params);
    // An image brings its own colors, so transparency and overprint are set directly and not
    // through SetPaint.
    SetTransparency(op->m_transparency, alpha, params);
    SetTransferFunctions(op->m_transfer, params.m_pTransferFunctions);
    AddOp(DOC::COperator(std::move(op)));
}

void CContentExtractor::PaintImageMask(PDF::CResources&, PDF::CImage& image, const CPaint& fill,
                                       const CColorParams& params, double smoothness, bool inlineImage) {
    const ZAZ::CObjectPtr<CImageMask> adapter =
        m_pDocumentResources->CreateImageMask(image, inlineImage, m_pErrorContext);
    auto op = std::make_unique<DOC::CPaintImageMaskParams>(adapter.Get());
    // A mask is a stencil for the fill color, so its overprint and transparency arrive with the
    // paint.
    SetPaint(op->m_paint, fill, params, smoothness);
    op->m_eIntent = IntentOf(params);
    SetTransferFunctions(op->m_transfer, params.m_pTransferFunctions);
    AddOp(DOC::COperator(std::move(op)));
}

void CContentExtractor::PaintForm(PDF::CResources&, const PDF::CObjectPtr& form,
                                  const CGraphicsState& state) {
    // The form inherits the content's knockout setting, whereas PaintGroup passes false.
    const ZAZ::CObjectPtr<CForm> adapter = m_pDocumentResources->CreateForm(
        form, m_pAdapterDocument, ContentResources(), state, m_pContent->IsKnockout(), m_pErrorContext);
    // A plain form paints as it stands: opaque, normal, no overprint.
    AddOp(DOC::COperator(std::make_unique<DOC::CPaintGroupParams>(adapter.Get())));
}

void CContentExtractor::PaintGroup(PDF::CResources&, const PDF::CObjectPtr& group,
                                   const CGraphicsState& state, bool overprint, const CColorParams& params,
                                   double alpha) {
    const ZAZ::CObjectPtr<CForm> adapter = m_pDocumentResources->CreateForm(
        group, m_pAdapterDocument, ContentResources(), state, false, m_pErrorContext);
    // Unlike a plain form, a group is composited as one object, so it carries the overprint,
    // intent and transparency in force where it is painted.
    auto op = std::make_unique<DOC::CPaintGroupParams>(adapter.Get());
    op->m_eOverprint = OverprintOf(overprint, params);
    op->m_eIntent = IntentOf(params);
    SetTransparency(op->m_transparency, alpha, params);
    AddOp(DOC::COperator(std::move(op)));
}

void CContentExtractor::PaintShading(PDF::CResources&, const PDF::CObjectPtr& shading, bool overprint,
                                     const CColorParams& params, double alpha, double smoothness) {
    ZAZ::CObjectPtr<CShading> adapter;
    // A missing shading still yields an operator, with a null adapter, so the sequence of
    // operators keeps its place for it.
    if (shading != nullptr)
        adapter = m_pDocumentResources->CreateShading(shading, m_pAdapterDocument, m_pErrorContext);
    auto op = std::make_unique<DOC::CPaintShadingParams>(adapter.Get());
    op->m_dSmoothness = smoothness;
    op->m_eOverprint = OverprintOf(overprint, params);
    op->m_eIntent = IntentOf(params);
    SetTransparency(op->m_transparency, alpha, params);
    SetTransferFunctions(op->m_transfer, params.m_pTransferFunctions);
    AddOp(DOC::COperator(std::move(op)));
}

void CContentExtractor::PaintText(PDF::CResources&, const CGraphicsState& state,
                                  PDF::CContentOperand* operands, int count,
                                  const ZAZ::CTransformMatrix& textMatrix, const CTextParams& text,
                                  const CPaint& fill, const CPaint& stroke, const DOC::CStrokeShape& shape,
                                  bool clip, double flatness, const CColorParams& params, double smoothness) {
    // Text shown outside BeginText and EndText has no operator to join and is dropped.
    if (m_pPendingText == nullptr) return;
    // Under the default text state the glyphs depend on no knockout of
    // their own.
    const bool knockout = (GetOption() & eDefaultTextState) == 0 &&
                          (m_pPendingText->m_bTextKnockout || m_pContent->IsKnockout());
    const ZAZ::CObjectPtr<CFont> font =
        m_pDocumentResources->CreateFont(text.m_pFont, m_pAdapterDocument, state, knockout, m_pErrorContext);
    auto fragment = std::make_unique<DOC::CTextFragmentParams>(font.Get(), text.m_dFontSize);
    // One fragment stands for one text-showing operator, with its strings and adjustments
    // together.
    AddTextRecord(fragment->m_text, operands, count);
    fragment->m_textMatrix = textMatrix;
    SetPathParams(*fragment, fill, stroke, shape, flatness, params, smoothness);
    fragment->m_bClip = clip;
    fragment->m_dCharSpacing = text.m_dCharacterSpacing;
    fragment->m_dWordSpacing = text.m_dWordSpacing;
    fragment->m_dHorizontalScaling = text.m_dHorizontalScaling;
    fragment->m_dTextRise = text.m_dTextRise;
    // The fragment waits in the pending text and reaches the ring just when EndText runs, so
    // GetNext goes on parsing through a whole text object.
    m_pPendingText->m_fragments.push_back(std::move(fragment));
}

// Replaces an unfinished text object; its fragments are discarded with it.
void CContentExtractor::BeginText(bool textKnockout) {
    m_pPendingText = std::make_unique<DOC::CPaintTextParams>(textKnockout);
}

void CContentExtractor::EndText() {
    // Moving the pointer out leaves no pending text, so a second EndText adds nothing. A text
    // object that showed no text queues no operator.
    std::unique_ptr<DOC::CPaintTextParams> text = std::move(m_pPendingText);
    if (text != nullptr && !text->m_fragments.empty()) AddOp(DOC::COperator(std::move(text)));
}

void CContentExtractor::End(const CGraphicsStateStack& stack) {
    // The stack knows which parts of the state were read before this content set them; those are
    // what the content takes from its surroundings.
    m_pContent->SetContextDependency(stack.GetUsedButNotSet());
}

}  // namespace PDFDOC
