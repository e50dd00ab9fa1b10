// New stamps for the tests of the stamp model and its appearances.
#pragma once

#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/document/pdfpagecompanion.h"

namespace PDF::Testing {

using TStamp = ZAZ::CObjectPtr<CStampAnnotation>;

// A predefined stamp over rect, added to page.
inline TStamp AddStamp(CPage_new& page, CStampAnnotation::TPredefinedName name, const CRect& rect,
                       double opacity, int rotate) {
    TStamp stamp(new CStampAnnotation());
    stamp->SetRect(rect);
    stamp->SetPredefinedStampName(name);
    stamp->SetOpacity(opacity);
    stamp->SetRotate(rotate);
    page.AddAnnot(stamp.Get());
    return stamp;
}

}  // namespace PDF::Testing
