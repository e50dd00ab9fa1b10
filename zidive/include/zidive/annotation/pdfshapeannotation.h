// Square and circle annotations: a rectangle or an ellipse inside the
// annotation rectangle, stroked in the annotation colour and filled with an
// interior colour (IC), inset by four rectangle differences (RD); a circle
// may have a cloudy outline (BE). The appearances are drawn by
// pdfdrawingappearance.cpp.
#pragma once

#include <optional>

#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

// What squares and circles share.
class CShapeAnnotation : public CMarkupAnnotation {
public:
    // No components: a transparent interior.
    const CColor& GetInteriorColor() const { return m_interior; }
    void SetInteriorColor(const CColor& color);
    void SetInteriorColorTransparent();
    // The insets left, bottom, right and top, as the rectangle's four sides
    // (a PDF::CRect built from four numbers is normalised first: set its
    // sides one by one).
    const ZAZ::CRect& GetRectangleDistance() const { return m_distance; }
    // Negative insets are taken as 0.
    void SetRectangleDistance(const ZAZ::CRect& distance);

    // A new rectangle, then the normal appearance drawn again; the insets
    // stay as they are. The current rectangle itself changes nothing.
    bool Resize(const CRect& rect) override;

    // A dictionary without C strokes black; RD is read as it is.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // IC (none in PDF/A-1) and RD (unless all 0) after the markup entries; a
    // clean annotation with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

protected:
    using CMarkupAnnotation::CMarkupAnnotation;

private:
    CColor m_interior;
    ZAZ::CRect m_distance;
};

class CSquareAnnotation : public CShapeAnnotation {
public:
    CSquareAnnotation() : CShapeAnnotation("Square") {}

    bool IsSquare() const override { return true; }
    TPDFAnnotation GetType() const override { return eSquare; }
    // The rectangle; none when there is neither a stroke (a colour and a
    // border width above 0) nor a fill. Always true.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;
};

class CCircleAnnotation : public CShapeAnnotation {
public:
    CCircleAnnotation() : CShapeAnnotation("Circle") {}

    bool IsCircle() const override { return true; }
    TPDFAnnotation GetType() const override { return eCircle; }

    const std::optional<CAnnotBorderEffect>& GetBorderEffect() const { return m_effect; }
    void SetBorderEffect(const std::optional<CAnnotBorderEffect>& effect);
    // The ellipse, cloudy for a cloudy effect of positive intensity; the
    // rest as for the square.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;

    // Also BE; false when it cannot be read.
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    PDF::CObject* Store(CDocument* document) override;

private:
    std::optional<CAnnotBorderEffect> m_effect;
};

}  // namespace PDF
