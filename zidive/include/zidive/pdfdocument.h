// The document that owns the objects of a file.
//
// Only its least form exists yet: a document over a file (or none), which
// serves as the owner of objects made for a single call.
#pragma once

namespace PDF {

class CFile;

class CDocument {
public:
    // file (not owned) may be null: an empty document.
    explicit CDocument(CFile* file) : m_file(file) {}
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    CFile* GetFile() const { return m_file; }
    // The page tree is not read yet: no pages are known.
    int GetPageCount() const { return 0; }

private:
    CFile* m_file;
};

}  // namespace PDF
