// Annotations of pages. So far every annotation dictionary is read as a
// generic annotation, whatever its subtype; the classes of the subtypes
// derive from it.
#pragma once

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;
class CPage_new;

// An annotation: its dictionary, with the page and the document it belongs to
// (neither owned). A numbered dictionary has one annotation object per
// document: it is registered under the dictionary's object number.
class CAnnotation : public CSemanticObject {
public:
    // The annotation of dictionary on page (whose document it joins): the one
    // the document already holds for the dictionary, attached to page, or a
    // new one. Null for anything but a dictionary.
    static ZAZ::CObjectPtr<CAnnotation> Create(const CObjectPtr& dictionary, CPage_new* page);

    CAnnotation() = default;
    CAnnotation(const CAnnotation&) = delete;
    CAnnotation& operator=(const CAnnotation&) = delete;
    // Leaves the registry of its document.
    ~CAnnotation() override;

    using CSemanticObject::Load;
    // Attaches to page and to the page's document (null: to neither).
    void SetPage(CPage_new* page);
    CPage_new* GetPage() const { return m_pPage; }
    CDocument* GetDocument() const { return m_pDocument; }
    // Forgets page when the annotation is on it (a page that goes away).
    void LeavePage(const CPage_new* page) {
        if (m_pPage == page) m_pPage = nullptr;
    }
    // Forgets page and document, as the document's close does.
    void Detach();
    // Gives the annotation's dictionary; null when it has none.
    PDF::CObject* Store(CDocument* document) override;

private:
    int GetObjNumber() const;
    // Leaves the registry of its document, unless another object took its
    // place there.
    void Unregister();

    CPage_new* m_pPage = nullptr;
    CDocument* m_pDocument = nullptr;
};

}  // namespace PDF
