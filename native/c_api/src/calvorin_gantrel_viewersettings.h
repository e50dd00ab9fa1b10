// The viewer-settings handle of the C interface.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/object/pdfobject.h"

// The viewer settings of a document: a live view of its catalog, or a
// dictionary of their own (a copy) until the document takes it.
struct TQlxPdfNav_ViewerSettings : CDocumentChild {
    TQlxPdfNav_ViewerSettings(TQlxPdf_Document* document, PDF::CObjectPtr own)
        : CDocumentChild(document), m_pOwn(std::move(own)) {}

    bool OnIsValid() const override { return IsDocumentOpen(); }
    bool DoClose() override {
        m_pOwn = PDF::CObjectPtr();
        m_pDocument = nullptr;
        return true;
    }
    // Of the own dictionary's address, else the document's hash code.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfNav_ViewerSettings* other);

    // The dictionary the settings are in: the own one, else the catalog of
    // the document as it is now; null for a document without catalog.
    PDF::CObjectPtr GetDictionary() const;

    PDF::CObjectPtr m_pOwn;
};
