// The stroke and fill handles: a copy of a paint with the settings of
// outlining or filling with it.
#pragma once

#include "calvorin_gantrel_handles.h"
#include "cvrndoc/docgraphics.h"

// The parameters P (DOC::CStrokeParams or DOC::CFillParams) of a document.
template <class P>
struct TPaintingParams : CApiObject {
    TPaintingParams(TQlxPdf_Document* document, const DOC::CPaint& paint)
        : CApiObject(document), m_pDocument(document) {
        m_params.m_paint = paint;
    }

    bool OnIsValid() const override {
        return m_pDocument != nullptr && IsUsableHandle(m_pDocument) &&
               m_params.m_paint.m_pColorSpace != nullptr;
    }
    // Back to the defaults, without paint.
    bool DoClose() override {
        m_params = P();
        m_pDocument = nullptr;
        return true;
    }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
    P m_params;
};

struct TQlxPdfContent_Stroke : TPaintingParams<DOC::CStrokeParams> {
    using TPaintingParams::TPaintingParams;
};

struct TQlxPdfContent_Fill : TPaintingParams<DOC::CFillParams> {
    using TPaintingParams::TPaintingParams;
};
