/* C interface of libCalvorin_Gantrel: annotations.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_ANNOTATIONS_H
#define CALVORIN_GANTREL_C_ANNOTATIONS_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Annotations --------------------------------------------------------------------
 * The annotations of a page other than links, widgets, pop-ups that belong
 * to an annotation and replies to another annotation. Every annotation
 * handle is a child of its document; two handles over one annotation are
 * Qlx_Equals and hash alike, whatever their type. Rectangles are in the
 * page's coordinates as it is displayed (see "Pages"); an annotation on no
 * page keeps the coordinates it was made with. Invalid handles: code 2. */

typedef struct TQlxPdfAnnots_Annotation TQlxPdfAnnots_Annotation;
typedef struct TQlxPdfAnnots_StickyNote TQlxPdfAnnots_StickyNote;
typedef struct TQlxPdfAnnots_FileAttachment TQlxPdfAnnots_FileAttachment;
typedef struct TQlxPdfAnnots_Stamp TQlxPdfAnnots_Stamp;
typedef struct TQlxPdfAnnots_FreeText TQlxPdfAnnots_FreeText;
typedef struct TQlxPdfAnnots_DrawingAnnotation TQlxPdfAnnots_DrawingAnnotation;
typedef struct TQlxPdfAnnots_TextMarkup TQlxPdfAnnots_TextMarkup;
typedef struct TQlxPdfAnnots_TextInsert TQlxPdfAnnots_TextInsert;
typedef struct TQlxPdfAnnots_Popup TQlxPdfAnnots_Popup;

/* The type of an annotation handle. Sticky notes are Text annotations,
 * rectangles Square, ellipses Circle, strike-throughs StrikeOut and text
 * inserts Caret annotations; a stamp with a predefined name is a text
 * stamp, any other a custom stamp; Sound annotations are plain markup
 * annotations, and Movie, Screen, PrinterMark, TrapNet, Watermark, 3D,
 * Redact and unknown kinds plain annotations. */
typedef int32_t TQlxPdfAnnots_AnnotationType;
enum {
    QLX_ANNOTATION_ANNOTATION = 0,
    QLX_ANNOTATION_MARKUP = 1,
    QLX_ANNOTATION_STICKY_NOTE = 2,
    QLX_ANNOTATION_FILE_ATTACHMENT = 3,
    QLX_ANNOTATION_STAMP = 4,
    QLX_ANNOTATION_TEXT_STAMP = 5,
    QLX_ANNOTATION_CUSTOM_STAMP = 6,
    QLX_ANNOTATION_FREE_TEXT = 7,
    QLX_ANNOTATION_DRAWING = 8,
    QLX_ANNOTATION_LINE = 9,
    QLX_ANNOTATION_INK = 10,
    QLX_ANNOTATION_POLYLINE = 11,
    QLX_ANNOTATION_POLYGON = 12,
    QLX_ANNOTATION_RECTANGLE = 13,
    QLX_ANNOTATION_ELLIPSE = 14,
    QLX_ANNOTATION_TEXT_MARKUP = 15,
    QLX_ANNOTATION_HIGHLIGHT = 16,
    QLX_ANNOTATION_UNDERLINE = 17,
    QLX_ANNOTATION_STRIKE_THROUGH = 18,
    QLX_ANNOTATION_SQUIGGLY = 19,
    QLX_ANNOTATION_TEXT_INSERT = 20,
};
/* The same classes counted from the markup annotation (0) on: the
 * annotation type less one. */
typedef int32_t TQlxPdfAnnots_MarkupAnnotationType;
enum { QLX_MARKUP_MARKUP = 0 };
/* 0 stamp, 1 text stamp, 2 custom stamp. */
typedef int32_t TQlxPdfAnnots_StampAnnotationType;
/* 0 drawing, 1 line, 2 ink, 3 polyline, 4 polygon, 5 rectangle, 6 ellipse. */
typedef int32_t TQlxPdfAnnots_DrawingAnnotationType;
/* 0 text markup, 1 highlight, 2 underline, 3 strike-through, 4 squiggly. */
typedef int32_t TQlxPdfAnnots_TextMarkupAnnotationType;

/* The number of annotations listed, -1 on failure: code 1 for a document
 * created with an annotation file. The list follows the page: annotations
 * added show in later calls. */
int QlxPdfAnnots_AnnotationList_GetCount(TQlxPdfAnnots_AnnotationList* list);
/* The annotation at the index, as a handle of its type: code 3 "Index out
 * of bounds.", 1 as GetCount; a pop-up without parent annotation is listed
 * and gives NULL with code 0. */
TQlxPdfAnnots_Annotation* QlxPdfAnnots_AnnotationList_Get(TQlxPdfAnnots_AnnotationList* list, int index);
/* Puts an annotation made or copied for the list's document on its page,
 * a created page that is not appended yet, converting it from the page's
 * displayed coordinates; markup kinds get a pop-up and annotations without
 * appearance one made for them. Codes: 1 "The document is not writable.",
 * 3 for an invalid annotation, "The annotation object belongs to a
 * different document." and "The annotation has already been added to a
 * list.", 2 when the page refuses it. */
bool QlxPdfAnnots_AnnotationList_Add(TQlxPdfAnnots_AnnotationList* list,
                                     TQlxPdfAnnots_Annotation* annotation);
/* Copies an annotation of a document opened for reading into a document
 * being created, on no page, to be added with QlxPdfAnnots_AnnotationList_Add.
 * Codes: 2 invalid document, 3 invalid annotation, one of a created
 * document or "The document is not writable.", 18 when the document's
 * conformance cannot take the annotation's document, 4 when the copy
 * fails. */
TQlxPdfAnnots_Annotation* QlxPdfAnnots_Annotation_Copy(TQlxPdf_Document* document,
                                                       TQlxPdfAnnots_Annotation* annotation);
TQlxPdfAnnots_AnnotationType QlxPdfAnnots_Annotation_GetType(TQlxPdfAnnots_Annotation* annotation);
/* The annotation's name (NM); an absent or empty name and too small a
 * buffer give 0 with code 0. */
size_t QlxPdfAnnots_Annotation_GetIdW(TQlxPdfAnnots_Annotation* annotation, unsigned short* buffer,
                                      size_t size);
size_t QlxPdfAnnots_Annotation_GetIdA(TQlxPdfAnnots_Annotation* annotation, char* buffer, size_t size);
/* The flags: hidden, no print (the print flag clear), no zoom, no rotate. */
bool QlxPdfAnnots_Annotation_GetHidden(TQlxPdfAnnots_Annotation* annotation);
bool QlxPdfAnnots_Annotation_GetNoPrint(TQlxPdfAnnots_Annotation* annotation);
bool QlxPdfAnnots_Annotation_GetNoZoom(TQlxPdfAnnots_Annotation* annotation);
bool QlxPdfAnnots_Annotation_GetNoRotate(TQlxPdfAnnots_Annotation* annotation);
/* The annotation's rectangle: code 3 for a NULL box, 16 when its page is
 * not found or its coordinates do not invert. */
bool QlxPdfAnnots_Annotation_GetBoundingBox(TQlxPdfAnnots_Annotation* annotation,
                                            TQlxGeomReal_Rectangle* box);

/* A new paint of the annotation's colour (C) in the device colour space of
 * its components, with the annotation's opacity (CA); no colour gives a
 * transparent gray. Code 16 and NULL for a colour of 2 or more than 4
 * components. */
TQlxPdfContent_Paint* QlxPdfAnnots_StickyNote_GetPaint(TQlxPdfAnnots_StickyNote* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_FileAttachment_GetPaint(TQlxPdfAnnots_FileAttachment* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_Stamp_GetPopupPaint(TQlxPdfAnnots_Stamp* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_FreeText_GetPaint(TQlxPdfAnnots_FreeText* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_DrawingAnnotation_GetPaint(TQlxPdfAnnots_DrawingAnnotation* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_TextMarkup_GetPaint(TQlxPdfAnnots_TextMarkup* annotation);
TQlxPdfContent_Paint* QlxPdfAnnots_TextInsert_GetPaint(TQlxPdfAnnots_TextInsert* annotation);
/* A new handle over the annotation's pop-up; NULL with code 0 without. */
TQlxPdfAnnots_Popup* QlxPdfAnnots_StickyNote_GetPopup(TQlxPdfAnnots_StickyNote* annotation);
TQlxPdfAnnots_Popup* QlxPdfAnnots_FileAttachment_GetPopup(TQlxPdfAnnots_FileAttachment* annotation);
TQlxPdfAnnots_Popup* QlxPdfAnnots_Stamp_GetPopup(TQlxPdfAnnots_Stamp* annotation);
TQlxPdfAnnots_Popup* QlxPdfAnnots_DrawingAnnotation_GetPopup(TQlxPdfAnnots_DrawingAnnotation* annotation);
TQlxPdfAnnots_Popup* QlxPdfAnnots_TextMarkup_GetPopup(TQlxPdfAnnots_TextMarkup* annotation);
TQlxPdfAnnots_Popup* QlxPdfAnnots_TextInsert_GetPopup(TQlxPdfAnnots_TextInsert* annotation);

/* The navigation pane a viewer shows when the document opens: 0 none, 1
 * outlines, 2 page thumbnails, 3 optional-content layers, 4 attachments. */
typedef int32_t TQlxPdfNav_ViewerNavigationPane;

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_ANNOTATIONS_H */
