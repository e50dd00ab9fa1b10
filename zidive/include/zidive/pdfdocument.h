// The document that owns the objects of a file.
//
// Only its least form exists yet: a document over a file (or none), which
// serves as the owner of objects made for a single call.
#pragma once

#include "zidive/pdfobject.h"

namespace PDF {

class CFile;

class CDocument {
public:
    // file (not owned) may be null: an empty document.
    explicit CDocument(CFile* file) : m_file(file) {}
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    CFile* GetFile() const { return m_file; }
    // The catalog the file was opened with; empty without file, and for a
    // new file, whose catalog the document does not make yet.
    CObjectPtr GetCatalog() const;
    // The page tree is not read yet: no pages are known.
    int GetPageCount() const { return 0; }

private:
    CFile* m_file;
};

}  // namespace PDF
