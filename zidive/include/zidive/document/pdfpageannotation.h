// What the page model and the document know of an annotation: the page and
// the document it belongs to, and its entry in the document's registry. The
// annotation model, a layer above, derives every annotation from it and
// defines the factory the page model calls (zidive/annotation/pdfannotation.h).
#pragma once

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;
class CPage_new;

// A numbered dictionary has one annotation object per document: it is
// registered under the dictionary's object number, and found again only
// through that registry (never through the dictionary's user data, which a
// page dictionary uses for its document).
class CPageAnnotation : public CSemanticObject {
public:
    // The annotation of dictionary on page, as the annotation model's factory
    // makes or finds it; null when it gives none. Defined with that model.
    static ZAZ::CObjectPtr<CPageAnnotation> Make(const CObjectPtr& dictionary, CPage_new* page);

    CPageAnnotation(const CPageAnnotation&) = delete;
    CPageAnnotation& operator=(const CPageAnnotation&) = delete;
    // Leaves the registry of its document.
    ~CPageAnnotation() override;

    // Attaches to page and to the page's document (null: to neither); an
    // annotation moved to another document moves its registration.
    virtual void SetPage(CPage_new* page);
    CPage_new* GetPage() const { return m_pPage; }
    CDocument* GetDocument() const { return m_pDocument; }
    // Forgets page when the annotation is on it (a page that goes away).
    void LeavePage(const CPage_new* page) {
        if (m_pPage == page) m_pPage = nullptr;
    }
    // Forgets page and document, as the document's close does.
    void Detach();

protected:
    CPageAnnotation() = default;

    int GetObjNumber() const;
    // Joins document (registered there when the annotation has a numbered
    // dictionary), leaving the registry of the one before.
    void SetDocument(CDocument* document);
    // Registers under the dictionary's number in the current document.
    void Register();
    // Leaves the registry of its document, unless another object took its
    // place there.
    void Unregister();
    void SetPagePointer(CPage_new* page) { m_pPage = page; }

private:
    CPage_new* m_pPage = nullptr;
    CDocument* m_pDocument = nullptr;
};

}  // namespace PDF
