// Line annotations: a straight line between two points of the page (L),
// with a shape at either end (LE) filled in the interior colour (IC), leader
// lines that set the line off from its points (LL, LLE, LLO) and a caption
// (Cap, CP, CO). CalcMetrics derives from them and the border width the
// rectangle and every point the appearance (pdfdrawingappearance.cpp) draws.
#pragma once

#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CLineAnnotation : public CMarkupAnnotation {
public:
    // What CalcMetrics derives; none of it is written to the file. Adding T
    // to a point gives its place in the appearance's own space.
    struct TMetrics {
        ZAZ::CPoint lineStart, lineEnd;  // the points after shortening for their endings
        ZAZ::CPoint leader1Inner, leader1Outer;
        ZAZ::CPoint leader2Inner, leader2Outer;
        ZAZ::CPoint shift;                    // T
        double startAngle = 0, endAngle = 0;  // radians, into the line at each end
    };

    CLineAnnotation();

    bool IsLine() const override { return true; }
    TPDFAnnotation GetType() const override { return eLine; }

    const ZAZ::CPoint& GetStartPoint() const { return m_start; }
    const ZAZ::CPoint& GetEndPoint() const { return m_end; }
    void SetLine(double x1, double y1, double x2, double y2);
    TLineEnding GetStartPointEnding() const { return m_eStartEnding; }
    TLineEnding GetEndPointEnding() const { return m_eEndEnding; }
    void SetStartPointEnding(TLineEnding ending);
    void SetEndPointEnding(TLineEnding ending);
    // Leader-line length, extension and offset.
    double GetLL() const { return m_dLL; }
    double GetLLE() const { return m_dLLE; }
    double GetLLO() const { return m_dLLO; }
    void SetLL(double length);
    void SetLLE(double extension);
    void SetLLO(double offset);
    const CColor& GetInteriorColor() const { return m_interior; }
    void SetInteriorColor(const CColor& color);
    void SetInteriorColorTransparent();
    bool GetCaption() const { return m_bCaption; }
    void SetCaption(bool shown);
    const CName& GetCaptionStyle() const { return m_captionStyle; }
    void SetCaptionStyle(const CName& style);
    const ZAZ::CPoint& GetCaptionOffset() const { return m_captionOffset; }
    void SetCaptionOffset(const ZAZ::CPoint& offset);

    // Sets the rectangle from the points, the endings, the leader lines and
    // the border width (1 for 0), and the metrics; always true.
    bool CalcMetrics();
    const TMetrics& GetMetrics() const { return m_metrics; }

    // A move only: false for a rectangle whose width or height differs by
    // more than 1; else the points move with it and the normal appearance is
    // drawn again.
    bool Resize(const CRect& rect) override;
    // Maps both points (the leader lines and the caption offset keep their
    // lengths); false for a matrix that cannot be inverted. The appearance
    // is not drawn again.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;
    // The line, its leader lines and endings; false when the metrics cannot
    // be computed. The caption is not drawn.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    // A dictionary without C strokes black; an empty rectangle is computed.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // The line's entries after the markup entries, values at their defaults
    // left out; a clean annotation with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    // Runs the metrics and marks a user change.
    void Changed();

    ZAZ::CPoint m_start, m_end;
    TLineEnding m_eStartEnding = eLineEndingNone;
    TLineEnding m_eEndEnding = eLineEndingNone;
    CColor m_interior;
    double m_dLL = 0, m_dLLE = 0, m_dLLO = 0;
    bool m_bCaption = false;
    CName m_captionStyle;
    ZAZ::CPoint m_captionOffset;
    TMetrics m_metrics;
};

}  // namespace PDF
