// Images and pages of TIFF files. So far an image holds its directory only:
// reading fills the directory, writing writes it; the image attributes and
// the sample data come later.
#pragma once

#include "cvrntiff/tifdictionary.h"
#include "radeze/bseobject.h"

namespace TIFF {

class CDocument;

class CImage : public ZAZ::CObject {
public:
    // A blank image bound to a document (not owned), whose error context its
    // directory reports to.
    explicit CImage(CDocument* document);
    ~CImage() override;

    // Reads the directory at the offset from the document's input; false
    // without a document or when the directory cannot be read.
    bool Read(long long offset);
    // Writes the directory to the document's output unless it has a file
    // offset already (read from a file or written before).
    virtual bool Write();

    CDictionary& GetDictionary() { return m_dictionary; }
    const CDictionary& GetDictionary() const { return m_dictionary; }
    CDocument* GetDocument() const { return m_document; }

protected:
    CDictionary m_dictionary;
    CDocument* m_document;
};

// An image that is a page of its document.
class CPage : public CImage {
public:
    explicit CPage(CDocument* document) : CImage(document) {}

    // Writes the image and links its directory into the document's chain.
    bool Write() override;
};

}  // namespace TIFF
