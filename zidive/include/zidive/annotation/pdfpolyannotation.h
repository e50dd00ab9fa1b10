// Polygon and polyline annotations, a closed or open path through their
// vertices (Vertices) with an interior colour (IC) and, on a polyline, a
// shape at either end (LE); ink annotations, freehand strokes each of its
// own points (InkList). The rectangle follows the points only through
// AdjustBoundingBox, Transform and (polygon, polyline) the appearance
// (pdfdrawingappearance.cpp).
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

// What polygons and polylines share.
class CPolybaseAnnotation : public CMarkupAnnotation {
public:
    // x0, y0, x1, y1, …
    const ZAZ::CBasicArray<double>& GetVertices() const { return m_vertices; }
    // Neither changes the rectangle.
    void AddVertex(double x, double y);
    void ClearVertices();
    const CColor& GetInteriorColor() const { return m_interior; }
    void SetInteriorColor(const CColor& color);
    void SetInteriorColorTransparent();

    // The box of the vertices grown by the border width (at least 1).
    virtual void AdjustBoundingBox() = 0;

    // Maps every vertex and adjusts the rectangle; false for a matrix that
    // cannot be inverted. The appearance is not drawn again.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;
    // A dictionary without C strokes black; a trailing odd number of
    // Vertices is skipped.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // Vertices (also when empty) and IC (none in PDF/A-1) after the markup
    // entries; a clean annotation with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

protected:
    explicit CPolybaseAnnotation(const char* subtype);

    ZAZ::CBasicArray<double>& Vertices() { return m_vertices; }
    // The box of the vertices grown by grow on every side.
    void FitVertices(double grow);

private:
    ZAZ::CBasicArray<double> m_vertices;
    CColor m_interior;
};

class CPolygonAnnotation : public CPolybaseAnnotation {
public:
    CPolygonAnnotation() : CPolybaseAnnotation("Polygon") {}

    bool IsPolygon() const override { return true; }
    TPDFAnnotation GetType() const override { return ePolygon; }
    void AdjustBoundingBox() override;
    // Scales the vertices into the new rectangle and draws the normal
    // appearance again; false for a rectangle without width or height.
    bool Resize(const CRect& rect) override;
    // The closed path, the rectangle adjusted first; none for fewer than
    // two vertices. Always true.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;
};

class CPolyLineAnnotation : public CPolybaseAnnotation {
public:
    CPolyLineAnnotation() : CPolybaseAnnotation("PolyLine") {}

    bool IsPolyLine() const override { return true; }
    TPDFAnnotation GetType() const override { return ePolyLine; }
    TLineEnding GetStartPointEnding() const { return m_eStartEnding; }
    TLineEnding GetEndPointEnding() const { return m_eEndEnding; }
    // Neither changes the rectangle.
    void SetStartPointEnding(TLineEnding ending);
    void SetEndPointEnding(TLineEnding ending);
    // Room for the endings too: nine border widths more when there is one.
    void AdjustBoundingBox() override;
    // The open path and its endings, the rectangle adjusted first; none for
    // fewer than two vertices. Always true.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    // Also LE; unknown names are None.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    PDF::CObject* Store(CDocument* document) override;

private:
    TLineEnding m_eStartEnding = eLineEndingNone;
    TLineEnding m_eEndEnding = eLineEndingNone;
};

class CInkAnnotation : public CMarkupAnnotation {
public:
    using TStroke = ZAZ::CBasicArray<double>;

    CInkAnnotation();
    ~CInkAnnotation() override;

    bool IsInk() const override { return true; }
    TPDFAnnotation GetType() const override { return eInk; }

    // The strokes, owned by the annotation; each x0, y0, x1, y1, …
    const ZAZ::CPtrArray<TStroke*>& GetInkList() const { return m_strokes; }
    // A new stroke of the coordinates (any count); the rectangle stays.
    void AddVerticesToInkList(TStroke&& coordinates);
    void ClearInkList();
    // The box of all strokes grown by the border width (at least 1).
    void AdjustBoundingBox();

    // Scales the strokes into the new rectangle and draws the normal
    // appearance again; false for a rectangle without width or height.
    bool Resize(const CRect& rect) override;
    // Maps every stroke and adjusts the rectangle; false for a matrix that
    // cannot be inverted. The appearance is not drawn again.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;
    // Each stroke thinned to points a half border width apart and drawn as
    // a smooth curve; none without strokes. Always true.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    // A dictionary without C strokes black; an element of InkList that is
    // no array is an empty stroke.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // InkList when there is a stroke, after the markup entries; a clean
    // annotation with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    void FreeStrokes();

    ZAZ::CPtrArray<TStroke*> m_strokes;
};

}  // namespace PDF
