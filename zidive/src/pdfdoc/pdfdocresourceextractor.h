// The resources a page, form, tiling pattern or glyph procedure declares,
// listed as format-neutral resources for the copier: colour spaces (a
// Pattern space as its base), shadings, images, image masks and fonts other
// than Type 3 fonts, converted through the document's adapter cache, in the
// order of the categories and of their entries. Other kinds are passed over,
// most of them with a log record naming what is not supported; so is an
// entry the cache cannot convert, with a record naming its category and key,
// so that the entries after it are still listed.
//
// Holds the resources dictionary with a reference but neither the document
// nor its cache: it must not outlive them. One thread at a time.
#pragma once

#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {

class CResourceExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > {
public:
    // Over resources (may be empty) of document, converting through cache;
    // context is handed to every adapter made.
    CResourceExtractor(CDocument* document, CResources* cache, const PDF::CObjectPtr& resources,
                       ZAZ::IErrorContext* context);

    bool OnIsValid() const override { return true; }
    // Starts again at the first category.
    void Reset() override;
    // The next resource; empty at the end.
    ZAZ::CObjectPtr<DOC::IResource> GetNext() override;

private:
    // One step of each walk; true when the walk was active and stepped.
    bool StepGraphicsState();
    bool StepEntry(ZAZ::CObjectPtr<DOC::IResource>& resource);
    // False at the end of the categories.
    bool StepCategory();
    // The entry's resource; empty when it is passed over.
    ZAZ::CObjectPtr<DOC::IResource> Convert(const char* category, const char* key);
    ZAZ::CObjectPtr<DOC::IResource> ConvertColorSpace(const char* key);
    ZAZ::CObjectPtr<DOC::IResource> ConvertXObject(const char* key);
    ZAZ::CObjectPtr<DOC::IResource> ConvertFont(const char* key);

    CDocument* m_pDocument;  // not counted
    CResources* m_pCache;    // not counted
    PDF::CResources m_resources;
    int m_categoryPosition = -1;
    PDF::CObjectPtr m_pCategory;
    int m_entryPosition = -1;
    PDF::CObjectPtr m_pGraphicsState;
    int m_graphicsStatePosition = -1;
    ZAZ::IErrorContext* m_pContext;
};

}  // namespace PDFDOC
