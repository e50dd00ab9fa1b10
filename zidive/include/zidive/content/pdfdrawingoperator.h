// Drawing steps held as objects: each records one operation of a drawing
// target (CGraphics) with its arguments and replays it on any target with
// Generate, writing what the direct call writes. The fill and stroke steps
// never clip, so a stroke step always leaves a final close to its painting
// operator. Operators borrow the paths, strokes, paints, fonts and forms they
// name, which must outlive them; an image is held by a reference and the text
// of a text step is copied. An operator does not change after construction.
#pragma once

#include <vector>

#include "zidive/content/pdfgraphicsresource.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CFont;
class CGraphics;
class CPath;

class COperator {
public:
    virtual ~COperator() = default;
    virtual void Generate(CGraphics* target) = 0;
};

class CSaveOperator : public COperator {
public:
    void Generate(CGraphics* target) override;
};

class CRestoreOperator : public COperator {
public:
    void Generate(CGraphics* target) override;
};

class CTransformOperator : public COperator {
public:
    explicit CTransformOperator(const CTransformMatrix& m) : m_matrix(m) {}
    void Generate(CGraphics* target) override;

    CTransformMatrix m_matrix;
};

class CFillOperator : public COperator {
public:
    CFillOperator(CPath* path, CPaint* paint) : m_pPath(path), m_pPaint(paint) {}
    void Generate(CGraphics* target) override;

    CPath* m_pPath;
    CPaint* m_pPaint;
};

class CStrokeOperator : public COperator {
public:
    // flag is kept; the step never clips.
    CStrokeOperator(CPath* path, CStroke* stroke, CPaint* paint, bool flag)
        : m_pPath(path), m_pStroke(stroke), m_pPaint(paint), m_bFlag(flag) {}
    void Generate(CGraphics* target) override;

    CPath* m_pPath;
    CStroke* m_pStroke;
    CPaint* m_pPaint;
    bool m_bFlag;
};

class CStrokeAndFillOperator : public COperator {
public:
    // flag is kept; the step never clips.
    CStrokeAndFillOperator(CPath* path, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint, bool flag)
        : m_pPath(path),
          m_pStroke(stroke),
          m_pFillPaint(fillPaint),
          m_pStrokePaint(strokePaint),
          m_bFlag(flag) {}
    void Generate(CGraphics* target) override;

    CPath* m_pPath;
    CStroke* m_pStroke;
    CPaint* m_pFillPaint;
    CPaint* m_pStrokePaint;
    bool m_bFlag;
};

class CClipOperator : public COperator {
public:
    explicit CClipOperator(CPath* path) : m_pPath(path) {}
    void Generate(CGraphics* target) override;

    CPath* m_pPath;
};

// An image painted as an XObject; an image mask in the target's default
// paint.
class CImageOperator : public COperator {
public:
    explicit CImageOperator(const CObjectPtr& image) : m_pImage(image) {}
    void Generate(CGraphics* target) override;

    CObjectPtr m_pImage;
};

class CImageMaskOperator : public COperator {
public:
    CImageMaskOperator(const CObjectPtr& image, CPaint* paint) : m_pImage(image), m_pPaint(paint) {}
    void Generate(CGraphics* target) override;

    CObjectPtr m_pImage;
    CPaint* m_pPaint;
};

// Positioned text (CGraphics::ShowText at x, y) without widths.
class CTextOperator : public COperator {
public:
    CTextOperator(CFont* font, double size, double x, double y, const unsigned short* text, CPaint* fillPaint,
                  CStroke* stroke, CPaint* strokePaint);
    void Generate(CGraphics* target) override;

    CStroke* m_pStroke;
    CPaint* m_pFillPaint;
    CPaint* m_pStrokePaint;
    CFont* m_pFont;
    // The text with its terminating zero; empty for a null text.
    std::vector<unsigned short> m_text;
    double m_dSize;
    double m_dX;
    double m_dY;
};

// Keeps nothing of its form and writes nothing.
class CFormOperator : public COperator {
public:
    explicit CFormOperator(CForm*) {}
    void Generate(CGraphics*) override {}
};

// An empty list of steps that writes nothing; the bool is not kept.
class CSequenceOperator : public COperator {
public:
    explicit CSequenceOperator(bool) {}
    void Generate(CGraphics*) override {}

    std::vector<COperator*> m_aOperators;
};

}  // namespace PDF
