// The companion of a page: what a page dictionary cannot carry itself, its
// number in the document, the document it belongs to and its annotations as
// annotation objects kept in step with its "Annots" array.
#pragma once

#include <vector>

#include "radeze/bseobject.h"
#include "zidive/document/pdfpageannotation.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CAnnotation;
class CDocument;

// Registered in its document under the page object's number while it lives;
// its creator holds it (the document holds those it makes for its pages).
// The document is not owned.
class CPage_new : public CSemanticObject {
public:
    CPage_new() = default;
    CPage_new(const CPage_new&) = delete;
    CPage_new& operator=(const CPage_new&) = delete;
    // Leaves the document's registry and lets go of its annotations.
    ~CPage_new() override;

    using CSemanticObject::Load;
    // Wraps page for document (null: none), registers there when the page
    // has an object number and makes the document the page's user data.
    // The annotations are read on first use.
    bool Load(PDF::CObject* page, CDocument* document);
    // Writes the annotation list into the page's "Annots" (removed when
    // empty) if it changed; gives the page object.
    PDF::CObject* Store(CDocument* document) override;

    // Builds the annotation list once. Elements of "Annots" that give no
    // annotation stay in the array and are not listed.
    void LoadAnnotations();
    int GetAnnotCount();
    // No reference is added; null outside 0 to count - 1. This and the two
    // below are defined with the annotation model, which knows CAnnotation.
    CAnnotation* GetAnnot(int index);
    // Attaches the annotation to this page and appends its dictionary to
    // "Annots". False for a null annotation or one without dictionary.
    bool AddAnnot(CAnnotation* annotation);
    // Takes the annotation and its dictionary off the page; an annotation
    // not on the page leaves "Annots" as it is. False for null.
    bool DeleteAnnot(CAnnotation* annotation);

    // Forgets the document and clears the page's user data.
    void Detach();
    CDocument* GetDocument() const { return m_pDocument; }
    int GetPageNo() const { return m_nPageNo; }
    void SetPageNo(int number) { m_nPageNo = number; }

    // The inherited "MediaBox" of exactly four numbers, else 0 0 612 792.
    bool GetMediaBox(CRect& r) const;
    // The inherited "CropBox" of any length (missing numbers are 0), clipped
    // to the media box; else the media box.
    bool GetCropBox(CRect& r) const;
    int GetRotate() const;
    // As the page wrapper converts within the crop box.
    int ConvertRect(const CRect& in, CRect& out, bool inverse) const;

private:
    CObjectPtr Page() const { return CObjectPtr(GetObject()); }
    int GetObjNumber() const;
    void MarkChanged(const CObjectPtr& page);

    int m_nPageNo = 0;
    CDocument* m_pDocument = nullptr;
    CObjectPtr m_pAnnots;
    std::vector<ZAZ::CObjectPtr<CPageAnnotation>> m_aAnnotations;
    bool m_bAnnotationsLoaded = false;
};

}  // namespace PDF
