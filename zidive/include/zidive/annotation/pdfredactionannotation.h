// Redaction annotations: areas of a page whose content is to be removed, as
// quadrilaterals (QuadPoints, eight numbers each; the rectangle when there
// are none), with the colour the removed areas are filled with (IC), a text
// to show in them (OverlayText, bytes as the file has them) and whether that
// text repeats to fill the area (Repeat). The annotation draws no appearance
// of its own.
//
// Every setter marks the annotation dirty, and Store rewrites a dirty one,
// whether or not its changes are tracked as the user's.
#pragma once

#include <optional>
#include <vector>

#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfmarkupannotation.h"

namespace PDF {

class CRedactionAnnotation : public CMarkupAnnotation {
public:
    CRedactionAnnotation() : CMarkupAnnotation("Redact") {}
    ~CRedactionAnnotation() override = default;

    bool IsRedaction() const override { return true; }
    TPDFAnnotation GetType() const override { return eRedact; }

    const CColor& GetInteriorColor() const { return m_interiorColor; }
    void SetInteriorColor(const CColor& color);
    // No interior colour: the areas are not filled.
    void SetInteriorColorTransparent();
    const std::optional<CString>& GetOverlayText() const { return m_overlayText; }
    // Empty removes the text.
    void SetOverlayText(const std::optional<CString>& text);
    bool GetRepeatOverlayText() const { return m_bRepeat; }
    void SetRepeatOverlayText(bool repeat);

    // The quadrilateral of each complete group of eight numbers, its corners
    // in one consistent winding whatever order the file gives them in;
    // groups that form no convex quadrilateral are left out (logged at info
    // level). Fills an empty list from the rectangle.
    std::vector<ZAZ::CQuadPoints> GetAreasToRedact();

    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // A clean annotation with a dictionary is returned as it is; otherwise
    // QuadPoints is written, empty too, IC with a colour, OverlayText when
    // there is one and Repeat only when set.
    PDF::CObject* Store(CDocument* document) override;

private:
    CColor m_interiorColor;
    std::optional<CString> m_overlayText;
    bool m_bRepeat = false;
};

}  // namespace PDF
