// Text-markup annotations: highlights, underlines, squiggly underlines and
// strike-outs over runs of text, each run a quadrilateral of the QuadPoints
// list (eight numbers, four points x before y). The list is kept in the order
// the file has it; for an upright run the points are upper left, upper right,
// lower left, lower right, so that the first two make the top edge, the last
// two the base line and the first and third the left edge, whose length is
// taken as the text height. Each kind draws its own normal appearance
// (pdftextmarkupappearance.cpp).
//
// Every setter marks the annotation dirty, and Store rewrites a dirty one,
// whether or not its changes are tracked as the user's.
#pragma once

#include "radeze/bsebuffer.h"
#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CTextMarkupAnnotation : public CMarkupAnnotation {
public:
    using TQuadPointsBuffer = ZAZ::CBuffer<ZAZ::CQuadPoints, false, 0ul>;

    ~CTextMarkupAnnotation() override = default;

    bool IsTextMarkup() const override { return true; }
    TPDFAnnotation GetType() const override { return eGeneric; }

    using CAnnotation::GetQuadPoints;
    using CAnnotation::SetQuadPoints;
    // One quadrilateral per complete group of eight numbers (filled from the
    // rectangle when there are none), its corners from the lower left
    // counter-clockwise for an upright run.
    void GetQuadPoints(TQuadPointsBuffer& quads);
    // The rectangle becomes the hull of every quadrilateral and the list
    // their numbers in file order. An empty buffer empties the list only.
    void SetQuadPoints(const TQuadPointsBuffer& quads);
    // The numbers of a comma-separated UTF-16 text (null counts as empty).
    // A piece that is no number adds 0, and a count that is no multiple of
    // eight is kept; both are logged. The rectangle is not changed.
    void SetQuadPoints(const unsigned short* text);

    // Scales the quadrilaterals from the old rectangle to rect and draws the
    // normal appearance again; false, nothing changed, for a rectangle
    // without width or height.
    bool Resize(const CRect& rect) override;
    // Maps the quadrilaterals (made from the rectangle when there are none
    // and the matrix turns) and takes their hull as the rectangle; any angle
    // is accepted, a skew is refused with an error message. The appearance
    // stays as it is. Not a user change.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;
    // A dictionary without C draws in yellow.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean annotation with a dictionary is returned as it is; otherwise
    // QuadPoints is written, empty too.
    PDF::CObject* Store(CDocument* document) override;
    // The normal appearance of the four kinds, in the annotation's colour
    // and opacity; false for another type code, without document or when
    // no form can be made. A colour of no device space stores an empty
    // form. force is not used.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

protected:
    explicit CTextMarkupAnnotation(const char* subtype) : CMarkupAnnotation(subtype) {}
};

class CHighlightAnnotation : public CTextMarkupAnnotation {
public:
    CHighlightAnnotation() : CTextMarkupAnnotation("Highlight") {}
    TPDFAnnotation GetType() const override { return eHighlight; }
};

class CUnderlineAnnotation : public CTextMarkupAnnotation {
public:
    CUnderlineAnnotation() : CTextMarkupAnnotation("Underline") {}
    TPDFAnnotation GetType() const override { return eUnderline; }
};

class CSquigglyAnnotation : public CTextMarkupAnnotation {
public:
    CSquigglyAnnotation() : CTextMarkupAnnotation("Squiggly") {}
    TPDFAnnotation GetType() const override { return eSquiggly; }
};

class CStrikeOutAnnotation : public CTextMarkupAnnotation {
public:
    CStrikeOutAnnotation() : CTextMarkupAnnotation("StrikeOut") {}
    TPDFAnnotation GetType() const override { return eStrikeOut; }
};

}  // namespace PDF
