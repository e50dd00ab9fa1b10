// File references of the C interface: an embedded file of a document.
#pragma once

#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfembeddedfile.h"

// An embedded file of a document, a child of the document handle.
struct TQlxPdf_FileReference : CApiObject {
    TQlxPdf_FileReference(TQlxPdf_Document* document, PDF::CEmbeddedFile* file)
        : CApiObject(document), m_pDocument(document), m_pFile(file) {}

    bool OnIsValid() const override {
        return m_pFile != nullptr && m_pDocument != nullptr && IsUsableHandle(m_pDocument);
    }
    bool DoClose() override {
        m_pFile = nullptr;
        m_pDocument = nullptr;
        return true;
    }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
    ZAZ::CObjectPtr<PDF::CEmbeddedFile> m_pFile;
};
