/*
 * Each operator keeps the arguments of one drawing call and replays them on a CGraphics when
 * Generate is called. Some change the graphics state (save, restore, transform, clip); the others
 * hand over a stored path, image or text with its paints.
 */
#include "zidive/content/pdfdrawingoperator.h"

#include "zidive/content/pdfgraphics.h"

namespace PDF {

void CSaveOperator::Generate(CGraphics* target) {
    target->Save();
}

void CRestoreOperator::Generate(CGraphics* target) {
    target->Restore();
}

void CTransformOperator::Generate(CGraphics* target) {
    target->Transform(m_matrix);
}

void CFillOperator::Generate(CGraphics* target) {
    target->FillPath(m_pPath, m_pPaint, false);
}

void CStrokeOperator::Generate(CGraphics* target) {
    target->StrokePath(m_pPath, m_pStroke, m_pPaint, false);
}

void CStrokeAndFillOperator::Generate(CGraphics* target) {
    target->StrokeAndFillPath(m_pPath, m_pStroke, m_pStrokePaint, m_pFillPaint, false);
}

void CClipOperator::Generate(CGraphics* target) {
    target->ClipPath(m_pPath);
}

void CImageOperator::Generate(CGraphics* target) {
    target->PaintImage(m_pImage, nullptr);
}

void CImageMaskOperator::Generate(CGraphics* target) {
    target->PaintImage(m_pImage, m_pPaint);
}

CTextOperator::CTextOperator(CFont* font, double size, double x, double y, const unsigned short* text,
                             CPaint* fillPaint, CStroke* stroke, CPaint* strokePaint)
    : m_pStroke(stroke),
      m_pFillPaint(fillPaint),
      m_pStrokePaint(strokePaint),
      m_pFont(font),
      m_dSize(size),
      m_dX(x),
      m_dY(y) {
    if (text == nullptr) return;
    const unsigned short* end = text;
    while (*end != 0) ++end;
    // The closing zero is copied too (end + 1), so a text of three characters is stored as four
    // units and a reader of data() finds its end.
    m_text.assign(text, end + 1);
}

void CTextOperator::Generate(CGraphics* target) {
    // Only a null text leaves m_text empty and goes on as null; an empty string still holds its
    // zero and gives a real pointer.
    target->ShowText(m_dX, m_dY, m_text.empty() ? nullptr : m_text.data(), nullptr, m_pFont, m_dSize,
                     m_pFillPaint, m_pStroke, m_pStrokePaint);
}

}  // namespace PDF
