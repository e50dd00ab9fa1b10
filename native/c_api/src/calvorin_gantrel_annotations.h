// The annotation handles: one class per kind of annotation a host reads or
// makes, the pop-up of a markup annotation and the annotation list of a
// page. Links, pop-ups and widgets reach the host through handles of their
// own, never as annotation handles.
#pragma once

#include <cstdint>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/gtl/gtlcontent.h"

// An annotation of a document, with the page it was on when the handle was
// made (none for an annotation on no page). Handles over one annotation are
// equal whatever their class.
struct TQlxPdfAnnots_Annotation : TComparedModelChild<TQlxPdfAnnots_Annotation> {
    TQlxPdfAnnots_Annotation(TQlxPdf_Document* document, PDF::CAnnotation* annotation);

    // The handle of the class that matches the annotation's kind, with no
    // reference for the caller; null for links, pop-ups and widgets.
    static TQlxPdfAnnots_Annotation* Create(TQlxPdf_Document* document,
                                            const ZAZ::CObjectPtr<PDF::CAnnotation>& annotation);

    virtual TQlxPdfAnnots_AnnotationType GetAnnotationType() const { return QLX_ANNOTATION_ANNOTATION; }

    ZAZ::CObjectPtr<PDF::CAnnotation> m_pAnnotation;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfAnnots_Annotation::m_pAnnotation,
                                      &TQlxPdfAnnots_Annotation::m_pPage};
};

// The class constants of a handle class: its annotation type and, below the
// markup level, its markup type.
#define CVRN_ANNOTATION_TYPES(type, markup)                                       \
    TQlxPdfAnnots_AnnotationType GetAnnotationType() const override {             \
        return type;                                                              \
    }                                                                             \
    TQlxPdfAnnots_MarkupAnnotationType GetMarkupAnnotationType() const override { \
        return markup;                                                            \
    }

struct TQlxPdfAnnots_MarkupAnnotation : TQlxPdfAnnots_Annotation {
    using TQlxPdfAnnots_Annotation::TQlxPdfAnnots_Annotation;
    TQlxPdfAnnots_AnnotationType GetAnnotationType() const override { return QLX_ANNOTATION_MARKUP; }
    virtual TQlxPdfAnnots_MarkupAnnotationType GetMarkupAnnotationType() const { return QLX_MARKUP_MARKUP; }
};

// A markup kind without a third level.
#define CVRN_MARKUP_KIND(Name, Base, type, markup) \
    struct Name : Base {                           \
        using Base::Base;                          \
        CVRN_ANNOTATION_TYPES(type, markup)        \
    };

// A kind of the third level: one of the classes below Stamp, DrawingAnnotation
// or TextMarkup, answering constant to the query Level declares.
#define CVRN_THIRD_LEVEL_KIND(Name, Base, type, markup, Level, constant)                   \
    struct Name : Base {                                                                   \
        using Base::Base;                                                                  \
        CVRN_ANNOTATION_TYPES(type, markup)                                                \
        TQlxPdfAnnots_##Level##Type Get##Level##Type() const override { return constant; } \
    };

CVRN_MARKUP_KIND(TQlxPdfAnnots_StickyNote, TQlxPdfAnnots_MarkupAnnotation, QLX_ANNOTATION_STICKY_NOTE, 1)
CVRN_MARKUP_KIND(TQlxPdfAnnots_FileAttachment, TQlxPdfAnnots_MarkupAnnotation, QLX_ANNOTATION_FILE_ATTACHMENT,
                 2)
CVRN_MARKUP_KIND(TQlxPdfAnnots_FreeText, TQlxPdfAnnots_MarkupAnnotation, QLX_ANNOTATION_FREE_TEXT, 6)
CVRN_MARKUP_KIND(TQlxPdfAnnots_TextInsert, TQlxPdfAnnots_MarkupAnnotation, QLX_ANNOTATION_TEXT_INSERT, 19)

// The levels below markup, never made themselves.
struct TQlxPdfAnnots_Stamp : TQlxPdfAnnots_MarkupAnnotation {
    using TQlxPdfAnnots_MarkupAnnotation::TQlxPdfAnnots_MarkupAnnotation;
    CVRN_ANNOTATION_TYPES(QLX_ANNOTATION_STAMP, 3)
    virtual TQlxPdfAnnots_StampAnnotationType GetStampAnnotationType() const { return 0; }
};
struct TQlxPdfAnnots_DrawingAnnotation : TQlxPdfAnnots_MarkupAnnotation {
    using TQlxPdfAnnots_MarkupAnnotation::TQlxPdfAnnots_MarkupAnnotation;
    CVRN_ANNOTATION_TYPES(QLX_ANNOTATION_DRAWING, 7)
    virtual TQlxPdfAnnots_DrawingAnnotationType GetDrawingAnnotationType() const { return 0; }
};
struct TQlxPdfAnnots_TextMarkup : TQlxPdfAnnots_MarkupAnnotation {
    using TQlxPdfAnnots_MarkupAnnotation::TQlxPdfAnnots_MarkupAnnotation;
    CVRN_ANNOTATION_TYPES(QLX_ANNOTATION_TEXT_MARKUP, 14)
    virtual TQlxPdfAnnots_TextMarkupAnnotationType GetTextMarkupAnnotationType() const { return 0; }
};

CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_TextStamp, TQlxPdfAnnots_Stamp, QLX_ANNOTATION_TEXT_STAMP, 4,
                      StampAnnotation, 1)

// A stamp without predefined name, with the group its appearance is drawn
// into. A stamp read or copied without appearance has no group to give and
// is valid without; any other needs its group.
struct TQlxPdfAnnots_CustomStamp : TQlxPdfAnnots_Stamp {
    TQlxPdfAnnots_CustomStamp(TQlxPdf_Document* document, PDF::CAnnotation* annotation,
                              ZAZ::CObjectPtr<PDF::GTL::CGroup> group)
        : TQlxPdfAnnots_Stamp(document, annotation), m_pGroup(std::move(group)) {}
    CVRN_ANNOTATION_TYPES(QLX_ANNOTATION_CUSTOM_STAMP, 5)
    TQlxPdfAnnots_StampAnnotationType GetStampAnnotationType() const override { return 2; }

    bool OnIsValid() const override;
    bool DoClose() override {
        m_pGroup = nullptr;
        return TQlxPdfAnnots_Stamp::DoClose();
    }

    ZAZ::CObjectPtr<PDF::GTL::CGroup> m_pGroup;
};

CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_LineAnnotation, TQlxPdfAnnots_DrawingAnnotation, QLX_ANNOTATION_LINE, 8,
                      DrawingAnnotation, 1)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_InkAnnotation, TQlxPdfAnnots_DrawingAnnotation, QLX_ANNOTATION_INK, 9,
                      DrawingAnnotation, 2)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_PolyLineAnnotation, TQlxPdfAnnots_DrawingAnnotation,
                      QLX_ANNOTATION_POLYLINE, 10, DrawingAnnotation, 3)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_PolygonAnnotation, TQlxPdfAnnots_DrawingAnnotation,
                      QLX_ANNOTATION_POLYGON, 11, DrawingAnnotation, 4)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_RectangleAnnotation, TQlxPdfAnnots_DrawingAnnotation,
                      QLX_ANNOTATION_RECTANGLE, 12, DrawingAnnotation, 5)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_EllipseAnnotation, TQlxPdfAnnots_DrawingAnnotation,
                      QLX_ANNOTATION_ELLIPSE, 13, DrawingAnnotation, 6)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_Highlight, TQlxPdfAnnots_TextMarkup, QLX_ANNOTATION_HIGHLIGHT, 15,
                      TextMarkupAnnotation, 1)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_Underline, TQlxPdfAnnots_TextMarkup, QLX_ANNOTATION_UNDERLINE, 16,
                      TextMarkupAnnotation, 2)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_StrikeThrough, TQlxPdfAnnots_TextMarkup, QLX_ANNOTATION_STRIKE_THROUGH,
                      17, TextMarkupAnnotation, 3)
CVRN_THIRD_LEVEL_KIND(TQlxPdfAnnots_Squiggly, TQlxPdfAnnots_TextMarkup, QLX_ANNOTATION_SQUIGGLY, 18,
                      TextMarkupAnnotation, 4)

#undef CVRN_THIRD_LEVEL_KIND
#undef CVRN_MARKUP_KIND
#undef CVRN_ANNOTATION_TYPES

// The pop-up of a markup annotation, with the page it was on when the
// handle was made.
struct TQlxPdfAnnots_Popup : TComparedModelChild<TQlxPdfAnnots_Popup> {
    TQlxPdfAnnots_Popup(TQlxPdf_Document* document, PDF::CAnnotation* popup)
        : TComparedModelChild(document), m_pPopup(popup), m_pPage(popup->GetPage()) {}

    ZAZ::CObjectPtr<PDF::CAnnotation> m_pPopup;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfAnnots_Popup::m_pPopup, &TQlxPdfAnnots_Popup::m_pPage};
};

// The annotations of a page as a reader lists them, without links and
// widgets. The list is filtered once and again only when the page's
// annotations change, so that reading all of them stays linear.
struct TQlxPdfAnnots_AnnotationList : TModelChild<TQlxPdfAnnots_AnnotationList> {
    TQlxPdfAnnots_AnnotationList(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::GTL::CPage> page)
        : TModelChild(document), m_pPage(std::move(page)) {}

    bool DoClose() override {
        m_listed.clear();
        return TModelChild::DoClose();
    }

    // The annotations listed, refreshed when the page holds another number
    // of annotations than when they were last filtered.
    const std::vector<ZAZ::CObjectPtr<PDF::CAnnotation>>& GetListed();

    ZAZ::CObjectPtr<PDF::GTL::CPage> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfAnnots_AnnotationList::m_pPage};

private:
    std::vector<ZAZ::CObjectPtr<PDF::CAnnotation>> m_listed;
    int m_nListedFrom = -1;
};

// The transform from the page's user space to its displayed coordinates:
// false when the page has no object or its own transform does not invert.
bool ToLogicalTransform(const PDF::CPage_new& page, PDF::CTransformMatrix& toLogical);
// A rectangle of page in its displayed coordinates, false as above.
bool ToLogical(const PDF::CPage_new& page, PDF::CRect& rect);

// A new paint handle (one reference for the caller) of a colour of an
// annotation in the device space of its component count, with opacity; no
// colour gives gray 0 at opacity 0. Null for 2 or more than 4 components.
TQlxPdfContent_Paint* NewDevicePaint(TQlxPdf_Document& document, const PDF::CColor& color, double opacity);
