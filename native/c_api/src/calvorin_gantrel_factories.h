// The factories that choose a handle class from the kind of a core object,
// for destinations, form-field nodes and content elements, and two value
// mappings of interface enumerations. The annotation factory is
// TQlxPdfAnnots_Annotation::Create (calvorin_gantrel_annotations.h).
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfdest.h"

namespace PDF {
class CFormField;
}  // namespace PDF

// A destination of a document.
struct TQlxPdfNav_Destination : CApiObject {
    explicit TQlxPdfNav_Destination(TQlxPdf_Document* document)
        : CApiObject(document), m_pDocument(document) {}

    bool OnIsValid() const override { return m_pDocument != nullptr && IsUsableHandle(m_pDocument); }
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }

    TQlxPdf_Document* m_pDocument;
};

// A destination given as its array: the page and how the viewer shows it.
struct TQlxPdfNav_DirectDestination : TQlxPdfNav_Destination {
    TQlxPdfNav_DirectDestination(TQlxPdf_Document* document, const PDF::CDestination& destination)
        : TQlxPdfNav_Destination(document), m_destination(destination) {}

    // The handle of the class that matches the destination's kind name
    // (exact names; the bounded kinds share the class of the unbounded
    // ones), with no reference for the caller; null for another name or
    // none.
    static TQlxPdfNav_DirectDestination* Create(TQlxPdf_Document* document,
                                                const PDF::CDestination& destination);

    bool OnIsValid() const override {
        return !m_destination.IsEmpty() && TQlxPdfNav_Destination::OnIsValid();
    }
    bool DoClose() override {
        m_destination = PDF::CDestination();
        return TQlxPdfNav_Destination::DoClose();
    }

    PDF::CDestination m_destination;
};

struct TQlxPdfNav_LocationZoomDestination : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
};
struct TQlxPdfNav_FitPageDestination : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
};
struct TQlxPdfNav_FitWidthDestination : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
};
struct TQlxPdfNav_FitHeightDestination : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
};
struct TQlxPdfNav_FitRectangleDestination : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
};

// The handle of a form-field node. The field-node handles are not built
// yet: null for every node.
CApiObject* CreateFormFieldNode(TQlxPdf_Document* document, const ZAZ::CObjectPtr<PDF::CFormField>& node);

// The navigation pane of a PageMode name (exact bytes): 0 for UseNone and
// every name that names no pane, null too.
TQlxPdfNav_ViewerNavigationPane GetViewerNavigationPane(const char* pageMode);
// The PageMode name of a pane; UseNone for 0 and values out of range.
const char* GetPageMode(TQlxPdfNav_ViewerNavigationPane pane);
// The core image type of an interface image type: 1 BMP to 7 TIFF, 0 (the
// default format) for a null pointer and values out of range.
int GetInternalImageType(const TQlxPdfContent_ImageType* type);
