// File references of the C interface: an embedded file of a document, and
// the lists of a document's embedded files.
#pragma once

#include <cstdint>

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
    // References to one embedded file object are equal and hash alike.
    std::uint32_t GetHashCode() const override {
        const PDF::CEmbeddedFile* file = m_pFile.Get();
        return Crc32(0, &file, sizeof file);
    }
    using CApiObject::Equals;
    bool Equals(CApiObject* other) override { return other->Equals(this); }
    bool Equals(TQlxPdf_FileReference* other) override { return other->m_pFile.Get() == m_pFile.Get(); }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
    ZAZ::CObjectPtr<PDF::CEmbeddedFile> m_pFile;
};

// A list of a document's embedded files of one kind, a child of the document
// handle. It holds nothing of its own: every call reads the document anew.
// Each operation stores its refusal in lastError and leaves it alone on
// success.
struct TQlxPdf_FileReferenceList : CApiObject {
    explicit TQlxPdf_FileReferenceList(TQlxPdf_Document* document)
        : CApiObject(document), m_pDocument(document) {}

    // Valid while the document is open.
    bool OnIsValid() const override { return m_pDocument != nullptr && IsUsableHandle(m_pDocument); }
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }

    virtual int GetCount(ZAZ::CLastErrorSetter& lastError) = 0;
    // A new file reference (one reference for the caller), or null.
    virtual TQlxPdf_FileReference* Get(ZAZ::CLastErrorSetter& lastError, int index) = 0;
    // Adds file to the output document the list stands for.
    virtual bool Append(ZAZ::CLastErrorSetter& lastError, TQlxPdf_FileReference* file) = 0;

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
};
