// The drawing objects that a drawing target (CGraphics) selects before it
// paints: line styles, constant opacity with a blend mode, colours, tiling
// patterns used as colours, and form XObjects.
//
// Selection is incremental: the target's current record (CGraphicsStateEx)
// holds the stroke and the two paints last written into its content, and each
// object writes only what differs from them, then enters itself there. The
// records compare objects by identity and read the colour of the paint they
// hold, so an object must outlive every target it was generated into.
// Objects made by a target's factories belong to the target; others to their
// creator. Nothing here is reference-counted or shared between threads.
#pragma once

#include <vector>

#include "zidive/color/pdfcolor.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/content/pdfpath.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CColorSpace;
class CDocument;
class CGraphics;
class CPaint;
class CStroke;

// What a target has selected at one save level; borrowed pointers, null
// where nothing has been selected yet.
struct CGraphicsStateEx {
    CStroke* m_pStroke = nullptr;
    CPaint* m_pStrokePaint = nullptr;
    CPaint* m_pFillPaint = nullptr;
};

class CStroke : public CGraphicsResource {
public:
    // Width 1, butt caps, miter joins, miter limit 10, solid.
    CStroke() = default;
    // Copies dashCount values of dashArray (none for a null array or a count
    // below 1); any number of dashes is kept.
    CStroke(double width, TPDFLineCap cap, TPDFLineJoin join, double miterLimit, int dashCount,
            const double* dashArray, double dashPhase);

    // The line settings that differ from the record's stroke (all five when
    // it has none); the bool is not used.
    bool Generate(CGraphics* target, bool) override;

    std::vector<double> m_adDashArray;
    double m_dDashPhase = 0;
    double m_dMiterLimit = 10;
    double m_dLineWidth = 1;
    TPDFLineCap m_eLineCap = ePDFButtCap;
    TPDFLineJoin m_eLineJoin = ePDFMiterJoin;

private:
    bool SameDashes(const CStroke& other) const;
    void WriteDashes(CGraphics* target) const;
};

class CTransparency : public CGraphicsResource {
public:
    CTransparency(double alpha, bool alphaIsShape, TPDFBlendMode mode)
        : m_dAlpha(alpha), m_bAlphaIsShape(alphaIsShape), m_eBlendMode(mode) {}

    // An ExtGState with the opacity of one side ("CA" or "ca"), the alpha
    // source and the blend mode, made once per side and target, and its
    // "gs". A blend mode outside the sixteen of PDF is written as Normal.
    bool Generate(CGraphics* target, bool stroking) override;

    double m_dAlpha;
    bool m_bAlphaIsShape;
    TPDFBlendMode m_eBlendMode;
    // The graphics states made for the two sides, reused by every target.
    CObjectPtr m_pStrokeState;
    CObjectPtr m_pFillState;
};

class CPaint : public CGraphicsResource {
public:
    CPaint() = default;
    // space (may be null: a device space by the colour's component count is
    // taken on first use) and transparency (may be null) are borrowed.
    CPaint(CColorSpace* space, const CColor& color, CTransparency* transparency)
        : m_pColorSpace(space), m_color(color), m_pTransparency(transparency) {}

    // The colour-space and colour operators of one side that differ from
    // the record's paint of that side, its transparency first.
    bool Generate(CGraphics* target, bool stroking) override;
    // 0 for a plain paint, 1 for a tiling pattern.
    virtual int GetType() const { return 0; }

    CColorSpace* m_pColorSpace = nullptr;
    CColor m_color;
    CTransparency* m_pTransparency = nullptr;

protected:
    // "/name CS" or "/name cs" with the name of space in target's
    // resources.
    static void SelectColorSpace(CGraphics* target, const CObjectPtr& space, bool stroking);
    // "%f " for each component of the colour.
    void WriteComponents(CGraphics* target) const;

private:
    // The components and the colour operator of the colour space's kind.
    void WriteColor(CGraphics* target, bool stroking) const;
};

class CForm;

// A form turned into a tiling pattern and used as a colour: coloured when
// the colour has no components, else uncoloured, painted in those
// components of a Pattern space whose underlying space the component count
// gives (1 DeviceGray, 3 DeviceRGB, 4 DeviceCMYK).
class CTilingPatternPaint : public CPaint {
public:
    // Sets the pattern entries in form's stream, which becomes the pattern
    // (its bounding box, matrix, resources and content stay). form must be
    // given.
    CTilingPatternPaint(CDocument* document, const CColor& color, double xStep, double yStep, CForm* form);

    bool Generate(CGraphics* target, bool stroking) override;
    int GetType() const override { return 1; }

    CObjectPtr m_pPattern;
};

class CForm : public CGraphicsResource, public CObjectPtr {
public:
    CForm() = default;
    explicit CForm(const CObjectPtr& object) : CObjectPtr(object) {}

    // Writes nothing: a form is painted with CGraphics::PaintForm.
    bool Generate(CGraphics*, bool) override { return true; }

    // The stream's "Resources" entry; empty without object or entry.
    CObjectPtr GetResources() const;
    // The setters change nothing when the form has no object.
    void SetResources(const CObjectPtr& resources) { SetEntry("Resources", resources); }
    void SetBBox(const CRect& box) { SetEntry("BBox", static_cast<CObjectPtr>(box)); }
    // matrix must be given.
    void SetMatrix(const CTransformMatrix* matrix) { SetEntry("Matrix", static_cast<CObjectPtr>(*matrix)); }
    void SetGroup(const CObjectPtr& group) { SetEntry("Group", group); }
    void SetOPI(const CObjectPtr& opi) { SetEntry("OPI", opi); }

    // A new drawing target on this form, owned by the caller.
    CGraphics* GetGraphics(CDocument* document);
    // Lets target write its content into this form; true.
    bool SetGraphics(CGraphics* target);

private:
    void SetEntry(const char* key, const CObjectPtr& value);
};

}  // namespace PDF
