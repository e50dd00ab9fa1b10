/*
 * Copies a content stream operator by operator: the parser calls a handler here for what it
 * recognises, and the handler passes the operands on to m_generator. State, text and
 * marked-content handlers mostly run the CContentParser version first, so the parser's own state
 * stays current whether or not anything is written; path, painting and inline image handlers do
 * without it. ParseContent starts a run and GetNextOperator notices its end; with
 * OnGraphicsStateParameters they drive the flags behind Writes(), which most handlers ask before
 * writing. The clip operator is held back from OnIntersectClipping to the next painting handler.
 */
#include "content/pdfsimplecontentcopier.h"

#include "zidive/color/pdfcolor.h"

namespace PDF {

CSimpleContentCopier::CSimpleContentCopier(CDocument* document, IByteStream* content, const CRect& box,
                                           int rotate, IByteStream* output)
    : CContentParser(document, content, box, rotate), m_generator(output) {}

// m_generator is a member, so it is destroyed before the CContentParser base. The output stream
// should be read only once the copier is gone.
CSimpleContentCopier::~CSimpleContentCopier() = default;

bool CSimpleContentCopier::ParseContent(CParserContext* context, bool compatibility) {
    // A finished run leaves this flag set; without the reset, a second ParseContent on the same
    // copier would parse but write no operators.
    m_bEnded = false;
    return CContentParser::ParseContent(context, compatibility);
}

CScanner::TToken CSimpleContentCopier::GetNextOperator() {
    // The token goes back unchanged; the override only watches for the end. The flag is up before
    // the parser sees the token, so if it then calls OnRestore for a q left open, the base handler
    // still runs but no Q is written.
    const CScanner::TToken token = CContentParser::GetNextOperator();
    // What the parser closes after the last operator is not the content's.
    if (token == CScanner::eTokenEOF || token == CScanner::eTokenInvalid) m_bEnded = true;
    return token;
}

// Graphics state ----------------------------------------------------------

void CSimpleContentCopier::OnSave() {
    // The base runs before the Writes() test and regardless of it, here and in the state handlers
    // below; otherwise the parser's state would drift away from the content it is reading.
    CContentParser::OnSave();
    if (Writes()) m_generator.Save();
}

void CSimpleContentCopier::OnRestore() {
    CContentParser::OnRestore();
    if (Writes()) m_generator.Restore();
}

void CSimpleContentCopier::OnCTM(const CTransformMatrix& matrix) {
    CContentParser::OnCTM(matrix);
    // Writes the matrix of this one operator, not the one accumulated in m_gs: the copied saves,
    // restores and matrices build that up again when the copy is read.
    if (Writes()) m_generator.CTM(matrix);
}

void CSimpleContentCopier::OnLineWidth(double width) {
    CContentParser::OnLineWidth(width);
    if (Writes()) m_generator.LineWidth(width);
}

void CSimpleContentCopier::OnLineCap(int cap) {
    CContentParser::OnLineCap(cap);
    if (Writes()) m_generator.LineCap(cap);
}

void CSimpleContentCopier::OnLineJoin(int join) {
    CContentParser::OnLineJoin(join);
    if (Writes()) m_generator.LineJoin(join);
}

void CSimpleContentCopier::OnMiterLimit(double limit) {
    CContentParser::OnMiterLimit(limit);
    if (Writes()) m_generator.MiterLimit(limit);
}

void CSimpleContentCopier::OnDashPattern(double* values, int count, double phase) {
    CContentParser::OnDashPattern(values, count, phase);
    // Takes the dash from m_gs as the base call left it, not from values and count. Moved above
    // the base call, this would write the dash in force before the operator.
    if (Writes()) m_generator.DashPattern(m_gs.m_dDash, m_gs.m_nDash, m_gs.m_dDashPhase);
}

void CSimpleContentCopier::OnRenderingIntent(const char* name) {
    CContentParser::OnRenderingIntent(name);
    if (Writes()) m_generator.RenderingIntent(name);
}

void CSimpleContentCopier::OnFlatnessTolerance(double flatness) {
    CContentParser::OnFlatnessTolerance(flatness);
    if (Writes()) m_generator.FlatnessTolerance(flatness);
}

void CSimpleContentCopier::OnGraphicsStateParameters(const char* name) {
    // The dictionary's entries reach the state through the handlers of the
    // operators they stand for; its "gs" alone is written.
    m_bInGraphicsState = true;
    // For a dictionary that sets a line width and a line cap, OnLineWidth and OnLineCap may run
    // inside this call; they update the state, but Writes() is false, so neither is written.
    CContentParser::OnGraphicsStateParameters(name);
    m_bInGraphicsState = false;
    // The flag has to be lowered before this test, or the "gs" itself would be suppressed along
    // with the entries it stands for.
    if (Writes()) m_generator.SetGraphicsStateParameters(name);
}

// Colour ------------------------------------------------------------------

void CSimpleContentCopier::OnStrokeColorSpace(const char* name) {
    CContentParser::OnStrokeColorSpace(name);
    if (Writes()) m_generator.StrokeColorSpace(name);
}

void CSimpleContentCopier::OnFillColorSpace(const char* name) {
    CContentParser::OnFillColorSpace(name);
    if (Writes()) m_generator.FillColorSpace(name);
}

void CSimpleContentCopier::OnStrokeColor(const CColor& color, const char* pattern) {
    CContentParser::OnStrokeColor(color, pattern);
    if (Writes()) m_generator.StrokeColor(color, pattern);
}

void CSimpleContentCopier::OnFillColor(const CColor& color, const char* pattern) {
    CContentParser::OnFillColor(color, pattern);
    if (Writes()) m_generator.FillColor(color, pattern);
}

// Paths and painting ------------------------------------------------------

void CSimpleContentCopier::OnFillWithShading(const char* name) {
    // Unlike the state handlers, this one and the path handlers below do not call the base; the
    // operands just pass through to the generator.
    if (Writes()) m_generator.FillWithShading(name);
}

void CSimpleContentCopier::OnMove(double x, double y) {
    if (Writes()) m_generator.Move(x, y);
}

void CSimpleContentCopier::OnLine(double x, double y) {
    if (Writes()) m_generator.Line(x, y);
}

void CSimpleContentCopier::OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (Writes()) m_generator.Curve(x1, y1, x2, y2, x3, y3);
}

void CSimpleContentCopier::OnRectangle(double x, double y, double w, double h) {
    if (Writes()) m_generator.Rectangle(x, y, w, h);
}

// A W met before the path it clips is invalid, but viewers keep it until
// the path is painted: it is written with the painting, where it is valid.
void CSimpleContentCopier::OnIntersectClipping() {
    // Only a flag is kept, so a repeated W before one painting is written once. For "W", "re", "n"
    // in the source, the rectangle is written first and OnEndPath then writes the clip and the end
    // of path, giving "re", "W", "n".
    if (Writes()) m_bClipPending = true;
}

void CSimpleContentCopier::ClipPending() {
    if (m_bClipPending) m_generator.SetClipPath();
    // Cleared once written, so that the next path does not clip again.
    m_bClipPending = false;
}

void CSimpleContentCopier::OnClosePath() {
    if (Writes()) m_generator.CloseSubpath();
}

void CSimpleContentCopier::OnFillMode(bool evenOdd) {
    // Passed on without asking Writes(). FillPath and StrokeAndFillPath take no rule as an
    // argument, so the generator has to learn it here, before the painting handler runs.
    m_generator.SetFillMode(evenOdd);
}

void CSimpleContentCopier::OnClipPathFillMode(bool evenOdd) {
    // Set at once although the clip itself may wait: SetClipPath takes no rule either, so the
    // generator must know it by the time ClipPending runs.
    m_generator.SetClipPathFillMode(evenOdd);
}

void CSimpleContentCopier::OnStroke() {
    if (!Writes()) return;
    // The clip must come before the painting operator, which ends the current path and would leave
    // W nothing to apply to. In PDF the new clip takes effect only after that painting, so this
    // stroke is not cut by it.
    ClipPending();
    m_generator.StrokePath();
}

void CSimpleContentCopier::OnFill() {
    if (!Writes()) return;
    ClipPending();
    m_generator.FillPath();
}

void CSimpleContentCopier::OnStrokeAndFill() {
    if (!Writes()) return;
    ClipPending();
    m_generator.StrokeAndFillPath();
}

void CSimpleContentCopier::OnEndPath() {
    if (!Writes()) return;
    // A path that ends unpainted still needs its clip: "W n" is the usual way to clip without
    // drawing, and losing it would let later content show outside the area.
    ClipPending();
    m_generator.EndNoPaintPath();
}

// Images and XObjects -----------------------------------------------------

void CSimpleContentCopier::OnInlineImage(const CObjectPtr& image) {
    // The base is not called. A null image is skipped, since both arguments are read through the
    // pointer.
    if (Writes() && image != nullptr) m_generator.InlineImage(image->GetValueObject(), image->GetStream());
}

void CSimpleContentCopier::OnInvokeXObject(const char* name) {
    CContentParser::OnInvokeXObject(name);
    // Written whatever the XObject's own optional content says: the reader
    // of the copy decides that as the reader of the source did.
    if (Writes()) m_generator.InvokeXObject(name);
}

// Text --------------------------------------------------------------------

void CSimpleContentCopier::OnBeginText() {
    CContentParser::OnBeginText();
    if (Writes()) m_generator.BeginText();
}

void CSimpleContentCopier::OnEndText() {
    CContentParser::OnEndText();
    if (Writes()) m_generator.EndText();
}

void CSimpleContentCopier::OnMoveToNextLine(double tx, double ty) {
    CContentParser::OnMoveToNextLine(tx, ty);
    if (Writes()) m_generator.MoveToNextLine(tx, ty);
}

void CSimpleContentCopier::OnTextMatrix(CTransformMatrix& matrix) {
    CContentParser::OnTextMatrix(matrix);
    // The base receives matrix by non-const reference, so what is written is its value after that
    // call.
    if (Writes()) m_generator.TextMatrix(matrix);
}

void CSimpleContentCopier::OnCharacterSpacing(double spacing) {
    CContentParser::OnCharacterSpacing(spacing);
    if (Writes()) m_generator.CharacterSpacing(spacing);
}

void CSimpleContentCopier::OnWordSpacing(double spacing) {
    CContentParser::OnWordSpacing(spacing);
    if (Writes()) m_generator.WordSpacing(spacing);
}

void CSimpleContentCopier::OnHorizontalScaling(double scaling) {
    CContentParser::OnHorizontalScaling(scaling);
    if (Writes()) m_generator.HorizontalScaling(scaling);
}

void CSimpleContentCopier::OnTextLeading(double leading) {
    CContentParser::OnTextLeading(leading);
    if (Writes()) m_generator.TextLeading(leading);
}

void CSimpleContentCopier::OnFont(const char* name, double size) {
    CContentParser::OnFont(name, size);
    if (Writes()) m_generator.Font(name, size);
}

void CSimpleContentCopier::OnTextRenderingMode(int mode) {
    CContentParser::OnTextRenderingMode(mode);
    if (Writes()) m_generator.TextRenderingMode(mode);
}

void CSimpleContentCopier::OnTextRise(double rise) {
    CContentParser::OnTextRise(rise);
    if (Writes()) m_generator.TextRise(rise);
}

void CSimpleContentCopier::OnShowText(const CString& text) {
    CContentParser::OnShowText(text);
    // The string is handed on undecoded: its codes keep their meaning because OnFont writes the
    // same font resource name.
    if (Writes()) m_generator.ShowText(text);
}

void CSimpleContentCopier::OnShowTextWithAdjustment(CContentOperand* elements, int count) {
    CContentParser::OnShowTextWithAdjustment(elements, count);
    // Strings and adjustments stay together in one array, so the spacing between the pieces
    // survives the copy.
    if (Writes()) m_generator.ShowTextWithAdjustment(elements, count);
}

void CSimpleContentCopier::OnGlyphWidth(double wx, double wy) {
    // Glyph metrics belong to Type 3 glyph descriptions, so this handler and the next matter when
    // the content copied is such a glyph, not a page.
    if (Writes()) m_generator.GlyphWidth(wx, wy);
}

void CSimpleContentCopier::OnBoundingBox(double wx, double wy, double llx, double lly, double urx,
                                         double ury) {
    if (Writes()) m_generator.BoundingBox(wx, wy, llx, lly, urx, ury);
}

// Marked content ----------------------------------------------------------

void CSimpleContentCopier::OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) {
    // The base sees both the begin and the end of marked content, whether or not they are written,
    // so its nesting stays balanced.
    CContentParser::OnBeginMarkedContent(tag, properties, count);
    if (Writes()) m_generator.BeginMarkedContent(tag, properties, count);
}

void CSimpleContentCopier::OnDesignateMarkedContentPoint(const char* tag, CContentOperand* properties,
                                                         int count) {
    // A point opens nothing that would have to be closed, so the base is not told.
    if (Writes()) m_generator.DesignateMarkedContentPoint(tag, properties, count);
}

void CSimpleContentCopier::OnEndMarkedContent() {
    CContentParser::OnEndMarkedContent();
    if (Writes()) m_generator.EndMarkedContent();
}

}  // namespace PDF
