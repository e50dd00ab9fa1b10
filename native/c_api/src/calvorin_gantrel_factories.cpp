// The handle factories of destinations and form-field nodes, and the
// mappings of navigation panes and image types.
#include "calvorin_gantrel_factories.h"

#include <cstring>
#include <iterator>

#include "calvorin_gantrel_forms.h"

namespace {

// The PageMode names, by pane.
constexpr const char* kPageModes[] = {"UseNone", "UseOutlines", "UseThumbs", "UseOC", "UseAttachments"};
constexpr int kPanes = static_cast<int>(std::size(kPageModes));

// The interface's image types run from 0 BMP to 6 TIFF.
constexpr int kImageTypes = 7;

template <class H>
TQlxPdfNav_DirectDestination* Make(TQlxPdf_Document* document, const PDF::CDestination& destination) {
    return new H(document, destination);
}

bool Is(const char* kind, const char* name) {
    return std::strcmp(kind, name) == 0;
}

}  // namespace

TQlxPdfNav_DirectDestination* TQlxPdfNav_DirectDestination::Create(TQlxPdf_Document* document,
                                                                   const PDF::CDestination& destination) {
    const char* kind = destination.GetType();
    if (kind == nullptr) return nullptr;
    if (Is(kind, "XYZ")) return Make<TQlxPdfNav_LocationZoomDestination>(document, destination);
    if (Is(kind, "Fit") || Is(kind, "FitB"))
        return Make<TQlxPdfNav_FitPageDestination>(document, destination);
    if (Is(kind, "FitH") || Is(kind, "FitBH"))
        return Make<TQlxPdfNav_FitWidthDestination>(document, destination);
    if (Is(kind, "FitV") || Is(kind, "FitBV"))
        return Make<TQlxPdfNav_FitHeightDestination>(document, destination);
    if (Is(kind, "FitR")) return Make<TQlxPdfNav_FitRectangleDestination>(document, destination);
    return nullptr;
}

CApiObject* CreateFormFieldNode(TQlxPdf_Document* document, const ZAZ::CObjectPtr<PDF::CFormField>& node) {
    return TQlxPdfForms_FieldNode::Create(document, node.Get());
}

TQlxPdfNav_ViewerNavigationPane GetViewerNavigationPane(const char* pageMode) {
    if (pageMode == nullptr) return 0;
    for (int pane = 1; pane < kPanes; ++pane)
        if (Is(pageMode, kPageModes[pane])) return pane;
    return 0;
}

const char* GetPageMode(TQlxPdfNav_ViewerNavigationPane pane) {
    return pane > 0 && pane < kPanes ? kPageModes[pane] : kPageModes[0];
}

int GetInternalImageType(const TQlxPdfContent_ImageType* type) {
    if (type == nullptr || *type < 0 || *type >= kImageTypes) return 0;
    return *type + 1;
}
