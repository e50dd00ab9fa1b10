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

struct TQlxPdfNav_DirectDestination;

// A destination of a document, over the PDF object that stands for it.
// Handles over one object are equal, whatever their classes.
struct TQlxPdfNav_Destination : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // The handle for object with no reference for the caller: a named
    // destination for a name or a string, the direct destination of an
    // array; null for any other object and none.
    static TQlxPdfNav_Destination* Create(TQlxPdf_Document* document, const PDF::CObjectPtr& object);

    bool OnIsValid() const override { return IsDocumentOpen(); }
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfNav_Destination* other) { return other->GetObject().Get() == GetObject().Get(); }

    // The name, string or array held.
    virtual const PDF::CObjectPtr& GetObject() const = 0;
    // The direct destination this one leads to (a new child of the same
    // document handle, without reference for the caller, or this handle
    // itself); null when it leads nowhere.
    virtual TQlxPdfNav_DirectDestination* GetTarget() = 0;
    virtual TQlxPdfNav_DestinationType GetDestinationType() const = 0;
};

// A destination given by a name (Dests dictionary) or a string (Dests name
// tree), resolved on each request.
struct TQlxPdfNav_NamedDestination : TQlxPdfNav_Destination {
    TQlxPdfNav_NamedDestination(TQlxPdf_Document* document, const PDF::CObjectPtr& name)
        : TQlxPdfNav_Destination(document), m_pName(name) {}

    bool OnIsValid() const override { return m_pName != nullptr && TQlxPdfNav_Destination::OnIsValid(); }
    bool DoClose() override {
        m_pName = PDF::CObjectPtr();
        return TQlxPdfNav_Destination::DoClose();
    }
    const PDF::CObjectPtr& GetObject() const override { return m_pName; }
    TQlxPdfNav_DirectDestination* GetTarget() override;
    TQlxPdfNav_DestinationType GetDestinationType() const override { return QLX_DESTINATION_NAMED; }

    PDF::CObjectPtr m_pName;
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
    const PDF::CObjectPtr& GetObject() const override { return m_destination.GetObject(); }
    TQlxPdfNav_DirectDestination* GetTarget() override { return this; }
    // The direct kinds follow the plain ones in the destination types.
    TQlxPdfNav_DestinationType GetDestinationType() const override {
        return QLX_DESTINATION_DIRECT + GetDirectDestinationType();
    }
    virtual TQlxPdfNav_DirectDestinationType GetDirectDestinationType() const = 0;

    PDF::CDestination m_destination;
};

// One class for each kind of direct destination.
template <TQlxPdfNav_DirectDestinationType Kind>
struct TDirectDestinationOf : TQlxPdfNav_DirectDestination {
    using TQlxPdfNav_DirectDestination::TQlxPdfNav_DirectDestination;
    TQlxPdfNav_DirectDestinationType GetDirectDestinationType() const override { return Kind; }
};

struct TQlxPdfNav_LocationZoomDestination : TDirectDestinationOf<QLX_DIRECT_DESTINATION_LOCATION_ZOOM> {
    using TDirectDestinationOf::TDirectDestinationOf;
};
struct TQlxPdfNav_FitPageDestination : TDirectDestinationOf<QLX_DIRECT_DESTINATION_FIT_PAGE> {
    using TDirectDestinationOf::TDirectDestinationOf;
};
struct TQlxPdfNav_FitWidthDestination : TDirectDestinationOf<QLX_DIRECT_DESTINATION_FIT_WIDTH> {
    using TDirectDestinationOf::TDirectDestinationOf;
};
struct TQlxPdfNav_FitHeightDestination : TDirectDestinationOf<QLX_DIRECT_DESTINATION_FIT_HEIGHT> {
    using TDirectDestinationOf::TDirectDestinationOf;
};
struct TQlxPdfNav_FitRectangleDestination : TDirectDestinationOf<QLX_DIRECT_DESTINATION_FIT_RECTANGLE> {
    using TDirectDestinationOf::TDirectDestinationOf;
};

// The handle of a form-field node, of the class that fits its kind, with no
// reference for the caller; null for no node and a node of no known kind.
CApiObject* CreateFormFieldNode(TQlxPdf_Document* document, const ZAZ::CObjectPtr<PDF::CFormField>& node);

// The navigation pane of a PageMode name (exact bytes): 0 for UseNone and
// every name that names no pane, null too.
TQlxPdfNav_ViewerNavigationPane GetViewerNavigationPane(const char* pageMode);
// The PageMode name of a pane; UseNone for 0 and values out of range.
const char* GetPageMode(TQlxPdfNav_ViewerNavigationPane pane);
// Given, with |a·d − b·c| above the epsilon and a finite translation.
bool AffineTransformIsValid(const TQlxGeomReal_AffineTransform* transform);
// The core image type of an interface image type: 1 BMP to 7 TIFF, 0 (the
// default format) for a null pointer and values out of range.
int GetInternalImageType(const TQlxPdfContent_ImageType* type);
