// The stroke and fill handles: a copy of a paint with the settings of
// outlining or filling with it.
#pragma once

#include "calvorin_gantrel_handles.h"
#include "cvrndoc/docgraphics.h"

// The parameters P (DOC::CStrokeParams or DOC::CFillParams) of a document.
template <class P>
struct TPaintingParams : CDocumentChild {
    TPaintingParams(TQlxPdf_Document* document, const DOC::CPaint& paint) : CDocumentChild(document) {
        m_params.m_paint = paint;
    }

    bool OnIsValid() const override { return IsDocumentOpen() && m_params.m_paint.m_pColorSpace != nullptr; }
    // Back to the defaults, without paint.
    bool DoClose() override {
        m_params = P();
        m_pDocument = nullptr;
        return true;
    }

    P m_params;
};

struct TQlxPdfContent_Stroke : TPaintingParams<DOC::CStrokeParams> {
    using TPaintingParams::TPaintingParams;
};

struct TQlxPdfContent_Fill : TPaintingParams<DOC::CFillParams> {
    using TPaintingParams::TPaintingParams;
};
