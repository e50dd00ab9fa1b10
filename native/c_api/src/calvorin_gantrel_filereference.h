// File references of the C interface: an embedded file of a document, and
// the lists of a document's embedded files.
#pragma once

#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfembeddedfile.h"

// An embedded file of a document, a child of the document handle;
// references to one embedded file object are equal and hash alike.
struct TQlxPdf_FileReference : TComparedModelChild<TQlxPdf_FileReference> {
    TQlxPdf_FileReference(TQlxPdf_Document* document, PDF::CEmbeddedFile* file)
        : TComparedModelChild(document), m_pFile(file) {}

    ZAZ::CObjectPtr<PDF::CEmbeddedFile> m_pFile;
    static constexpr std::tuple kHeld{&TQlxPdf_FileReference::m_pFile};
};

// A list of a document's embedded files of one kind, a child of the document
// handle. It holds nothing of its own: every call reads the document anew.
// Each operation stores its refusal in lastError and leaves it alone on
// success.
struct TQlxPdf_FileReferenceList : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // Valid while the document is open.
    bool OnIsValid() const override { return IsDocumentOpen(); }
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }

    virtual int GetCount(ZAZ::CLastErrorSetter& lastError) = 0;
    // A new file reference (one reference for the caller), or null.
    virtual TQlxPdf_FileReference* Get(ZAZ::CLastErrorSetter& lastError, int index) = 0;
    // Adds file to the output document the list stands for.
    virtual bool Append(ZAZ::CLastErrorSetter& lastError, TQlxPdf_FileReference* file) = 0;
};
