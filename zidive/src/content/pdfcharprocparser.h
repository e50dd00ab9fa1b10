// The metrics of a Type 3 glyph procedure: the operands of its "d0" (width
// of a coloured glyph) or "d1" (width and box of a glyph that carries shape
// only). The procedure is read only up to its metrics operator, or up to the
// first operator that starts to mark the page, where a procedure without
// metrics gives up.
#pragma once

#include "content/pdfcontentparser.h"

namespace PDF {

class CCharProcParser : public CContentParser {
public:
    // Reads glyphStream (a reference is taken) in document's file; document
    // may be null.
    CCharProcParser(CDocument* document, IByteStream* glyphStream);

    // Reads the procedure up to its metrics: whether a "d0" or "d1" came
    // first. Reading resumes at the start of the procedure on each call.
    bool ParseBBox();

    void OnGlyphWidth(double wx, double wy) override;
    void OnBoundingBox(double wx, double wy, double llx, double lly, double urx, double ury) override;

    bool m_bHasMetrics = false;
    // Coloured ("d0") rather than shape only ("d1").
    bool m_bColored = true;
    double m_dWx = 0.0;
    double m_dWy = 0.0;
    // llx, lly, urx, ury of "d1".
    double m_bbox[4] = {0.0, 0.0, 0.0, 0.0};
};

}  // namespace PDF
