// A page seen as the list of its annotations, handed out one at a time. It
// lives with the annotation model, which makes the annotation objects.
#pragma once

#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

class CPageExtractor : public CPage {
public:
    explicit CPageExtractor(const CObjectPtr& page) : CPage(page) {}

    // The page's first annotation, and the next one, skipping entries that
    // are no annotation; each held by the extractor until the next call,
    // null after the last.
    CAnnotation* GetFirstAnnotation();
    CAnnotation* GetNextAnnotation();

private:
    ZAZ::CObjectPtr<CAnnotation> m_pAnnotation;
    int m_iAnnotation = 0;
};

}  // namespace PDF
