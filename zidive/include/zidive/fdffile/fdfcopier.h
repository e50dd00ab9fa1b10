// The visitor that turns exchange-file annotations into annotation
// dictionaries of a target document. An FDF annotation is copied deeply
// from the FDF file's file layer into the target's, with everything it
// refers to (popup, appearance streams, replied-to annotations), each object
// once per target file. The copies are left unwritten, for the caller to
// bind to their page and store.
//
// One copier imports one page: made on the stack, every annotation of the
// page accepts it, then it goes.
#pragma once

#include "radeze/bseobject.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/file/pdftraverser.h"

namespace PDF {
class CDocument;
}

namespace FDF {

class CCopier : public IVisitor {
public:
    // Objects copied get object-stream category 9: never in an object
    // stream.
    static constexpr PDF::TObjStmCategory kCategory = PDF::kNoObjectStream;

    // For XFDF annotations, which are built rather than copied.
    explicit CCopier(PDF::CDocument* document);
    // Copies from file (may be empty: nothing is copied) into document's
    // file.
    CCopier(PDF::CDocument* document, const ZAZ::CObjectPtr<CFdfFile>& file);
    CCopier(const CCopier&) = delete;
    CCopier& operator=(const CCopier&) = delete;

    // The copy of the annotation's dictionary; empty when nothing was
    // copied.
    PDF::CObjectPtr Visit(CFdfAnnotation& annotation) override;
    // A new annotation of the element's subtype, built from its attributes
    // and child elements (fdffile/xfdfimport.cpp); empty for an element of
    // another name or one that lacks what its subtype needs.
    PDF::CObjectPtr Visit(CXfdfAnnotation& annotation) override;

    PDF::CDocument* GetDocument() const { return m_pDocument; }

private:
    // The object copier without the store after each object.
    class CDeepCopier : public PDF::CObjectCopier {
    public:
        CDeepCopier(PDF::CFile* input, PDF::CFile* output);
    };

    PDF::CDocument* m_pDocument;
    CDeepCopier m_copier;
};

}  // namespace FDF
