// Rewrites a content stream within its document: every operator the parser
// hands on is written at once, in the parser's normal form, through a plain
// content generator. The rewritten stream uses the resource names of the
// source and is meant for the same resources dictionary.
//
// The parser's optional-content visibility runs: painting inside hidden
// optional content comes out as an end of path without painting, and its
// text showing, inline images, XObject invocations and shadings are left
// out, while state and marked-content operators are still written. Device
// colour operators come out in their general form (the space's name with
// "CS" or "cs", then "SCN" or "scn"), and an identity "cm" is left out.
// Problems of the content are reported to the copier's error context as the
// parser reports them, and the operator is still written. Nothing ends an
// open path or text object at the end of the content.
//
// Destruction flushes the rewritten content into the output stream. One
// thread at a time, like the document.
#pragma once

#include "content/pdfcontentgenerator.h"
#include "content/pdfcontentparser.h"

namespace PDF {

class CSimpleContentCopier : public CContentParser {
public:
    // document, content, box and rotate as for the content parser; output
    // receives the rewritten content (a reference is taken). The caller runs
    // ParseContent with the context of the content's resources.
    CSimpleContentCopier(CDocument* document, IByteStream* content, const CRect& box, int rotate,
                         IByteStream* output);
    ~CSimpleContentCopier() override;

    bool ParseContent(CParserContext* context, bool compatibility) override;
    CScanner::TToken GetNextOperator() override;

    void OnSave() override;
    void OnRestore() override;
    void OnCTM(const CTransformMatrix& matrix) override;
    void OnLineWidth(double width) override;
    void OnLineCap(int cap) override;
    void OnLineJoin(int join) override;
    void OnMiterLimit(double limit) override;
    void OnDashPattern(double* values, int count, double phase) override;
    void OnRenderingIntent(const char* name) override;
    void OnFlatnessTolerance(double flatness) override;
    void OnGraphicsStateParameters(const char* name) override;
    void OnStrokeColorSpace(const char* name) override;
    void OnFillColorSpace(const char* name) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnFillWithShading(const char* name) override;
    void OnMove(double x, double y) override;
    void OnLine(double x, double y) override;
    void OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void OnRectangle(double x, double y, double w, double h) override;
    void OnIntersectClipping() override;
    void OnClosePath() override;
    void OnFillMode(bool evenOdd) override;
    void OnClipPathFillMode(bool evenOdd) override;
    void OnStroke() override;
    void OnFill() override;
    void OnStrokeAndFill() override;
    void OnEndPath() override;
    void OnInlineImage(const CObjectPtr& image) override;
    void OnInvokeXObject(const char* name) override;
    void OnBeginText() override;
    void OnEndText() override;
    void OnMoveToNextLine(double tx, double ty) override;
    void OnTextMatrix(CTransformMatrix& matrix) override;
    void OnCharacterSpacing(double spacing) override;
    void OnWordSpacing(double spacing) override;
    void OnHorizontalScaling(double scaling) override;
    void OnTextLeading(double leading) override;
    void OnFont(const char* name, double size) override;
    void OnTextRenderingMode(int mode) override;
    void OnTextRise(double rise) override;
    void OnShowText(const CString& text) override;
    void OnShowTextWithAdjustment(CContentOperand* elements, int count) override;
    void OnGlyphWidth(double wx, double wy) override;
    void OnBoundingBox(double wx, double wy, double llx, double lly, double urx, double ury) override;
    void OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) override;
    void OnDesignateMarkedContentPoint(const char* tag, CContentOperand* properties, int count) override;
    void OnEndMarkedContent() override;

private:
    // Whether operators are written: not for the entries of a graphics-state
    // dictionary, which its "gs" stands for, nor for what the parser closes
    // once the content has ended.
    bool Writes() const { return !m_bInGraphicsState && !m_bEnded; }
    // Writes the clip of a W since the last painting before the painting.
    void ClipPending();

    CContentGenerator m_generator;
    bool m_bInGraphicsState = false;
    bool m_bEnded = false;
    bool m_bClipPending = false;
};

}  // namespace PDF
