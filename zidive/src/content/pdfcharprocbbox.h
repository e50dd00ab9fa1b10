// The extent of what a Type 3 glyph procedure paints: a content parser that
// keeps no colours or clipping, only the box of every painted path, image,
// form and text run in the procedure's glyph space.
#pragma once

#include "content/pdfcontentparser.h"
#include "radeze/bsegraphics.h"

namespace PDF {

class CCharProcBBoxComputer : public CContentParser {
public:
    CCharProcBBoxComputer(CDocument* document, IByteStream* stream)
        : CContentParser(document, stream, CRect(0, 0, 1, 1), 0) {}

    // What was painted so far; (0, 0, 0, 0) for nothing.
    ZAZ::CRect GetBox() const { return ZAZ::CRect(m_dLeft, m_dBottom, m_dRight, m_dTop); }

    CContentParser* OnCreate(CDocument* document, IByteStream* stream, const CRect& box, int rotate) override;
    void OnMove(double x, double y) override { m_path.MoveTo(x, y); }
    void OnLine(double x, double y) override { m_path.LineTo(x, y); }
    void OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) override {
        m_path.Bezier3To(x1, y1, x2, y2, x3, y3);
    }
    void OnRectangle(double x, double y, double width, double height) override {
        m_path.Rectangle(x, y, width, height);
    }
    void OnClosePath() override { m_path.CloseSubPath(); }
    void OnStroke() override { PaintPath(true); }
    void OnFill() override { PaintPath(false); }
    void OnStrokeAndFill() override { PaintPath(true); }
    void OnEndPath() override { m_path.Clear(); }
    void OnInlineImage(const CObjectPtr& image) override;
    void OnInvokeFormXObject(const char* name) override;
    void OnInvokeImageXObject(const char* name) override { OnInlineImage(CObjectPtr()); }
    void OnText(const CString& text) override;

private:
    void PaintPath(bool stroked) {
        AddPath(m_path, stroked);
        m_path.Clear();
    }
    // Widens the box by the path's box under the CTM, grown by half the line
    // width when stroked; a box without width or height adds nothing.
    void AddPath(const ZAZ::CPath& path, bool stroked);
    // A rectangle filled (or stroked) beside the current path.
    void AddRectangle(const ZAZ::CRect& rect, bool stroked);

    double m_dLeft = 0;
    double m_dBottom = 0;
    double m_dRight = 0;
    double m_dTop = 0;
    ZAZ::CPath m_path;
};

}  // namespace PDF
