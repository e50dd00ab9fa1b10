/* C interface of libCalvorin_Gantrel: markup information, replies and
 * pop-ups, and the annotation kinds a host creates and reads.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_ANNOTATION_KINDS_H
#define CALVORIN_GANTREL_C_ANNOTATION_KINDS_H

#include "calvorin_gantrel_c_annotations.h"
#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_geometry.h"
#include "calvorin_gantrel_c_groups.h"
#include "calvorin_gantrel_c_metadata.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Markup information ---------------------------------------------------------------
 * Who wrote a markup annotation or one of its replies and when: author (T),
 * subject (Subj), contents, creation date, modification date (M) and the
 * lock on its contents (flag 512). A markup-info handle reads and writes
 * the live annotation; two over one annotation are Qlx_Equals. Setters of a
 * document opened for reading: code 1 "The document is not writable.".
 * Invalid handles: code 2. */

typedef struct TQlxPdfAnnots_MarkupAnnotation TQlxPdfAnnots_MarkupAnnotation;
typedef struct TQlxPdfAnnots_MarkupInfo TQlxPdfAnnots_MarkupInfo;
typedef struct TQlxPdfAnnots_MarkupInfoList TQlxPdfAnnots_MarkupInfoList;

TQlxPdfAnnots_MarkupAnnotationType QlxPdfAnnots_MarkupAnnotation_GetType(
    TQlxPdfAnnots_MarkupAnnotation* annotation);
/* The locked flag (128), not the lock on the contents. */
bool QlxPdfAnnots_MarkupAnnotation_GetLocked(TQlxPdfAnnots_MarkupAnnotation* annotation);
TQlxPdfAnnots_MarkupInfo* QlxPdfAnnots_MarkupAnnotation_GetInfo(TQlxPdfAnnots_MarkupAnnotation* annotation);
/* The replies (IRT this annotation, RT "R"; group members are no replies)
 * on the page the handle was read from, in page order, as they are now: a
 * handle from a creation function has none. */
TQlxPdfAnnots_MarkupInfoList* QlxPdfAnnots_MarkupAnnotation_GetReplies(
    TQlxPdfAnnots_MarkupAnnotation* annotation);

/* An absent text reads as the empty text (1). W: too small a buffer gives
 * 0 with code 3. */
size_t QlxPdfAnnots_MarkupInfo_GetAuthorW(TQlxPdfAnnots_MarkupInfo* info, unsigned short* buffer,
                                          size_t size);
size_t QlxPdfAnnots_MarkupInfo_GetAuthorA(TQlxPdfAnnots_MarkupInfo* info, char* buffer, size_t size);
size_t QlxPdfAnnots_MarkupInfo_GetSubjectW(TQlxPdfAnnots_MarkupInfo* info, unsigned short* buffer,
                                           size_t size);
size_t QlxPdfAnnots_MarkupInfo_GetSubjectA(TQlxPdfAnnots_MarkupInfo* info, char* buffer, size_t size);
size_t QlxPdfAnnots_MarkupInfo_GetContentW(TQlxPdfAnnots_MarkupInfo* info, unsigned short* buffer,
                                           size_t size);
size_t QlxPdfAnnots_MarkupInfo_GetContentA(TQlxPdfAnnots_MarkupInfo* info, char* buffer, size_t size);
/* NULL stores the empty text. */
bool QlxPdfAnnots_MarkupInfo_SetAuthorW(TQlxPdfAnnots_MarkupInfo* info, const unsigned short* text);
bool QlxPdfAnnots_MarkupInfo_SetAuthorA(TQlxPdfAnnots_MarkupInfo* info, const char* text);
bool QlxPdfAnnots_MarkupInfo_SetSubjectW(TQlxPdfAnnots_MarkupInfo* info, const unsigned short* text);
bool QlxPdfAnnots_MarkupInfo_SetSubjectA(TQlxPdfAnnots_MarkupInfo* info, const char* text);
bool QlxPdfAnnots_MarkupInfo_SetContentW(TQlxPdfAnnots_MarkupInfo* info, const unsigned short* text);
bool QlxPdfAnnots_MarkupInfo_SetContentA(TQlxPdfAnnots_MarkupInfo* info, const char* text);
/* False with code 0 when the date is absent or no valid date; date may be
 * NULL to ask only. The offset reads with sign -1 when negative, else +1. */
bool QlxPdfAnnots_MarkupInfo_GetCreationDate(TQlxPdfAnnots_MarkupInfo* info, TQlxSys_Date* date);
bool QlxPdfAnnots_MarkupInfo_GetModificationDate(TQlxPdfAnnots_MarkupInfo* info, TQlxSys_Date* date);
/* NULL removes the date. A field out of range (see TQlxSys_Date) or a sign
 * other than +1 and -1: code 3, nothing changed. An offset of -00:01 stays
 * negative. */
bool QlxPdfAnnots_MarkupInfo_SetCreationDate(TQlxPdfAnnots_MarkupInfo* info, const TQlxSys_Date* date);
bool QlxPdfAnnots_MarkupInfo_SetModificationDate(TQlxPdfAnnots_MarkupInfo* info, const TQlxSys_Date* date);
bool QlxPdfAnnots_MarkupInfo_GetLocked(TQlxPdfAnnots_MarkupInfo* info);
/* The other flags stay as they are. */
bool QlxPdfAnnots_MarkupInfo_SetLocked(TQlxPdfAnnots_MarkupInfo* info, bool locked);

/* -1 for an invalid list. */
int QlxPdfAnnots_MarkupInfoList_GetCount(TQlxPdfAnnots_MarkupInfoList* list);
/* Code 3 "Index out of bounds.". */
TQlxPdfAnnots_MarkupInfo* QlxPdfAnnots_MarkupInfoList_Get(TQlxPdfAnnots_MarkupInfoList* list, int index);

/* ---- Pop-ups --------------------------------------------------------------------------
 * Two handles over one pop-up are Qlx_Equals. */
bool QlxPdfAnnots_Popup_IsOpen(TQlxPdfAnnots_Popup* popup);
/* In the page's displayed coordinates: code 3 for a NULL box, 16 when the
 * page is not found or its coordinates do not invert. */
bool QlxPdfAnnots_Popup_GetBoundingBox(TQlxPdfAnnots_Popup* popup, TQlxGeomReal_Rectangle* box);

/* ---- Creating annotations -------------------------------------------------------------
 * Every creation function makes the annotation in the document being
 * created, dated now in local time, on no page: add it with
 * QlxPdfAnnots_AnnotationList_Add, which converts its geometry from the
 * page's displayed coordinates and draws its appearance. Codes: 3 "The
 * document is not writable." for a document opened for reading; 3 for a
 * missing or invalid argument, for a point, rectangle, height, vertex or
 * quadrilateral that is NaN or infinite, and for a paint or stroke an
 * annotation cannot show. Usable paints are in DeviceGray, DeviceRGB,
 * DeviceCMYK, CalGray or CalRGB with the Normal blend mode; usable strokes
 * have such a paint, butt caps, miter joins, a miter limit of exactly 10, a
 * dash phase of exactly 0 and a finite width and dashes: any other makes
 * the creation fail with code 3. A paint or stroke of another document:
 * code 3 "The paint object belongs to a different document." (or stroke,
 * fill). A paint of opacity 0 leaves the annotation without colour. */

typedef struct TQlxPdfAnnots_TextStamp TQlxPdfAnnots_TextStamp;
typedef struct TQlxPdfAnnots_CustomStamp TQlxPdfAnnots_CustomStamp;
typedef struct TQlxPdfAnnots_LineAnnotation TQlxPdfAnnots_LineAnnotation;
typedef struct TQlxPdfAnnots_InkAnnotation TQlxPdfAnnots_InkAnnotation;
typedef struct TQlxPdfAnnots_PolyLineAnnotation TQlxPdfAnnots_PolyLineAnnotation;
typedef struct TQlxPdfAnnots_PolygonAnnotation TQlxPdfAnnots_PolygonAnnotation;
typedef struct TQlxPdfAnnots_RectangleAnnotation TQlxPdfAnnots_RectangleAnnotation;
typedef struct TQlxPdfAnnots_EllipseAnnotation TQlxPdfAnnots_EllipseAnnotation;
typedef struct TQlxPdfAnnots_Highlight TQlxPdfAnnots_Highlight;
typedef struct TQlxPdfAnnots_Underline TQlxPdfAnnots_Underline;
typedef struct TQlxPdfAnnots_StrikeThrough TQlxPdfAnnots_StrikeThrough;
typedef struct TQlxPdfAnnots_Squiggly TQlxPdfAnnots_Squiggly;

/* ---- Sticky notes, file attachments and stamps ---------------------------------------- */

/* A Text annotation whose top-left corner is position, 18 wide and 20
 * high, with text as its contents. Invalid document: code 2. */
TQlxPdfAnnots_StickyNote* QlxPdfAnnots_StickyNote_CreateW(TQlxPdf_Document* document,
                                                          const TQlxGeomReal_Point* position,
                                                          const unsigned short* text,
                                                          TQlxPdfContent_Paint* paint);
TQlxPdfAnnots_StickyNote* QlxPdfAnnots_StickyNote_CreateA(TQlxPdf_Document* document,
                                                          const TQlxGeomReal_Point* position,
                                                          const char* text, TQlxPdfContent_Paint* paint);

/* A FileAttachment annotation (10 wide, 20 high below position) holding
 * the file, whose description, else name, becomes its contents. Invalid
 * document: code 3; a file already attached by an annotation: code 22;
 * "The file reference object belongs to a different document.". */
TQlxPdfAnnots_FileAttachment* QlxPdfAnnots_FileAttachment_Create(TQlxPdf_Document* document,
                                                                 const TQlxGeomReal_Point* position,
                                                                 TQlxPdf_FileReference* file,
                                                                 TQlxPdfContent_Paint* paint);
/* A new file reference over the attached file: code 16 when it cannot be
 * read. */
TQlxPdf_FileReference* QlxPdfAnnots_FileAttachment_GetAttachedFile(TQlxPdfAnnots_FileAttachment* annotation);
/* From the icon name: 0 Graph, 1 PushPin (also none), 2 Paperclip, 3 Tag,
 * 127 another. */
typedef int32_t TQlxPdfAnnots_FileAttachmentIcon;
TQlxPdfAnnots_FileAttachmentIcon QlxPdfAnnots_FileAttachment_GetIcon(
    TQlxPdfAnnots_FileAttachment* annotation);

TQlxPdfAnnots_StampAnnotationType QlxPdfAnnots_Stamp_GetType(TQlxPdfAnnots_Stamp* stamp);

/* 0 Approved, 1 Experimental, 2 NotApproved, 3 AsIs, 4 Expired, 5
 * NotForPublicRelease, 6 Confidential, 7 Final, 8 Sold, 9 Departmental, 10
 * ForComment, 11 TopSecret, 12 Draft, 13 ForPublicRelease, 14 Completed, 15
 * Void, 16 PreliminaryResults, 17 InformationOnly; 127 no predefined name
 * (a custom stamp), which no creation function takes. */
typedef int32_t TQlxPdfAnnots_TextStampType;
/* A stamp of the type's text whose top-left corner is position, height
 * high (30 for NULL) and as wide as the text asks. Invalid document: code
 * 2; a type outside 0 to 17 or a height not finite: code 3. */
TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_Create(TQlxPdf_Document* document,
                                                       const TQlxGeomReal_Point* position,
                                                       const double* height,
                                                       TQlxPdfAnnots_TextStampType type);
/* The same stamp, which shows the type's own text: text must be given and
 * not empty (code 3) and serves as the stamp's contents. */
TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_CreateRawW(TQlxPdf_Document* document,
                                                           const TQlxGeomReal_Point* position,
                                                           const double* height,
                                                           TQlxPdfAnnots_TextStampType type,
                                                           const unsigned short* text);
TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_CreateRawA(TQlxPdf_Document* document,
                                                           const TQlxGeomReal_Point* position,
                                                           const double* height,
                                                           TQlxPdfAnnots_TextStampType type,
                                                           const char* text);
TQlxPdfAnnots_TextStampType QlxPdfAnnots_TextStamp_GetTextType(TQlxPdfAnnots_TextStamp* stamp);
/* A stamp in the rectangle whose appearance is drawn into the group of
 * QlxPdfAnnots_CustomStamp_GetAppearance, of box (0, 0, width, height),
 * before the stamp is added. The group is a transparency group unless the
 * document's conformance forbids transparency (PDF/A-1, PDF 1.3 and
 * older); a document created without conformance is raised to PDF 1.4.
 * Invalid document: code 3. */
TQlxPdfAnnots_CustomStamp* QlxPdfAnnots_CustomStamp_Create(TQlxPdf_Document* document,
                                                           const TQlxGeomReal_Rectangle* rectangle);
TQlxPdfContent_Group* QlxPdfAnnots_CustomStamp_GetAppearance(TQlxPdfAnnots_CustomStamp* stamp);

/* ---- Free text and drawing annotations ------------------------------------------------ */

/* A FreeText annotation in the rectangle with text as its contents; the
 * paint (may be NULL) fills its background, the stroke (may be NULL) gives
 * the font colour and the border. Invalid document: code 2. */
TQlxPdfAnnots_FreeText* QlxPdfAnnots_FreeText_CreateW(TQlxPdf_Document* document,
                                                      const TQlxGeomReal_Rectangle* rectangle,
                                                      const unsigned short* text, TQlxPdfContent_Paint* paint,
                                                      TQlxPdfContent_Stroke* stroke);
TQlxPdfAnnots_FreeText* QlxPdfAnnots_FreeText_CreateA(TQlxPdf_Document* document,
                                                      const TQlxGeomReal_Rectangle* rectangle,
                                                      const char* text, TQlxPdfContent_Paint* paint,
                                                      TQlxPdfContent_Stroke* stroke);
double QlxPdfAnnots_FreeText_GetFontSize(TQlxPdfAnnots_FreeText* annotation);
/* Redraws the appearance when the annotation is stored. A negative or not
 * finite size: code 3; a document opened for reading: code 1. */
bool QlxPdfAnnots_FreeText_SetFontSize(TQlxPdfAnnots_FreeText* annotation, double size);
/* 0 left (also when not set), 1 centred, 2 right. */
typedef int32_t TQlxPdfForms_TextAlignment;
TQlxPdfForms_TextAlignment QlxPdfAnnots_FreeText_GetAlignment(TQlxPdfAnnots_FreeText* annotation);

TQlxPdfAnnots_DrawingAnnotationType QlxPdfAnnots_DrawingAnnotation_GetType(
    TQlxPdfAnnots_DrawingAnnotation* annotation);

/* 0 None, 1 OpenArrow, 2 ClosedArrow, 3 Square, 4 Circle, 5 Diamond, 6
 * Butt, 7 ROpenArrow, 8 RClosedArrow, 9 Slash. */
typedef int32_t TQlxPdfAnnots_LineEnding;

/* Invalid document: code 3 in all drawing creations. */
TQlxPdfAnnots_LineAnnotation* QlxPdfAnnots_LineAnnotation_Create(TQlxPdf_Document* document,
                                                                 const TQlxGeomReal_Point* start,
                                                                 const TQlxGeomReal_Point* end,
                                                                 TQlxPdfContent_Stroke* stroke);
/* The points as stored: in the page's user space once the line is on a
 * page, not in its displayed coordinates (unlike the bounding box). */
bool QlxPdfAnnots_LineAnnotation_GetStart(TQlxPdfAnnots_LineAnnotation* line, TQlxGeomReal_Point* point);
bool QlxPdfAnnots_LineAnnotation_GetEnd(TQlxPdfAnnots_LineAnnotation* line, TQlxGeomReal_Point* point);
TQlxPdfAnnots_LineEnding QlxPdfAnnots_LineAnnotation_GetStartStyle(TQlxPdfAnnots_LineAnnotation* line);
TQlxPdfAnnots_LineEnding QlxPdfAnnots_LineAnnotation_GetEndStyle(TQlxPdfAnnots_LineAnnotation* line);

/* One ink list per run of the path ending with a close or at the path's
 * end, with a border 1 wide whatever the stroke's width. Refused: a dashed
 * stroke and a rectangle (code 3); a curve, with code 19 in a PDF 2.0
 * document and code 3 in any other. */
TQlxPdfAnnots_InkAnnotation* QlxPdfAnnots_InkAnnotation_Create(TQlxPdf_Document* document,
                                                               TQlxPdfContent_Path* path,
                                                               TQlxPdfContent_Stroke* stroke);
/* The path's points as vertices; a path with a curve as for ink, 3 "The
 * path must not contain multiple sub-paths." for a close before the last
 * point and 3 "The path must not be closed.". A document of PDF/A-1, PDF
 * 1.4 or older: code 18; one created without conformance is raised to PDF
 * 1.5, also when the path is refused afterwards. */
TQlxPdfAnnots_PolyLineAnnotation* QlxPdfAnnots_PolyLineAnnotation_Create(TQlxPdf_Document* document,
                                                                         TQlxPdfContent_Path* path,
                                                                         TQlxPdfContent_Stroke* stroke);
TQlxPdfAnnots_LineEnding QlxPdfAnnots_PolyLineAnnotation_GetStartStyle(
    TQlxPdfAnnots_PolyLineAnnotation* line);
TQlxPdfAnnots_LineEnding QlxPdfAnnots_PolyLineAnnotation_GetEndStyle(TQlxPdfAnnots_PolyLineAnnotation* line);
/* As poly-lines, but the path's last point, and no other, must close it (3
 * "The path must be closed."). Stroke and fill may be NULL, not both (code
 * 1 "Either a fill or a stroke parameter must be provided."). */
TQlxPdfAnnots_PolygonAnnotation* QlxPdfAnnots_PolygonAnnotation_Create(TQlxPdf_Document* document,
                                                                       TQlxPdfContent_Path* path,
                                                                       TQlxPdfContent_Stroke* stroke,
                                                                       TQlxPdfContent_Paint* fill);
/* Stroke and fill as for polygons. */
TQlxPdfAnnots_RectangleAnnotation* QlxPdfAnnots_RectangleAnnotation_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle, TQlxPdfContent_Stroke* stroke,
    TQlxPdfContent_Paint* fill);
TQlxPdfAnnots_EllipseAnnotation* QlxPdfAnnots_EllipseAnnotation_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle, TQlxPdfContent_Stroke* stroke,
    TQlxPdfContent_Paint* fill);
/* A new paint of the interior colour (IC) with the annotation's opacity,
 * as QlxPdfAnnots_DrawingAnnotation_GetPaint gives the colour (C). */
TQlxPdfContent_Paint* QlxPdfAnnots_LineAnnotation_GetLineEndingFill(TQlxPdfAnnots_LineAnnotation* line);
TQlxPdfContent_Paint* QlxPdfAnnots_PolyLineAnnotation_GetLineEndingFill(
    TQlxPdfAnnots_PolyLineAnnotation* line);
TQlxPdfContent_Paint* QlxPdfAnnots_PolygonAnnotation_GetFill(TQlxPdfAnnots_PolygonAnnotation* polygon);
TQlxPdfContent_Paint* QlxPdfAnnots_RectangleAnnotation_GetFill(TQlxPdfAnnots_RectangleAnnotation* rectangle);
TQlxPdfContent_Paint* QlxPdfAnnots_EllipseAnnotation_GetFill(TQlxPdfAnnots_EllipseAnnotation* ellipse);

/* ---- Text markup ----------------------------------------------------------------------
 * Over the quadrilaterals of the list (not empty), coloured by the paint
 * (required). Invalid document: code 2. Each quadrilateral gives the marked
 * text's corners in the page's displayed coordinates as the text reads:
 * p1 lower left, p2 lower right (p1 to p2 the base line), p3 upper right,
 * p4 upper left. The file's QuadPoints order (upper left, upper right, lower
 * left, lower right) given here marks nothing visible; GetMarkupArea
 * answers the order given here. */
TQlxPdfAnnots_Highlight* QlxPdfAnnots_Highlight_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdfContent_Paint* paint);
TQlxPdfAnnots_Underline* QlxPdfAnnots_Underline_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdfContent_Paint* paint);
TQlxPdfAnnots_StrikeThrough* QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdfContent_Paint* paint);
TQlxPdfAnnots_Squiggly* QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdfContent_Paint* paint);
TQlxPdfAnnots_TextMarkupAnnotationType QlxPdfAnnots_TextMarkup_GetType(TQlxPdfAnnots_TextMarkup* markup);
/* A new list of the marked quadrilaterals in the page's displayed
 * coordinates: code 16 when the page is not found or its coordinates do
 * not invert. */
TQlxGeomReal_QuadrilateralList* QlxPdfAnnots_TextMarkup_GetMarkupArea(TQlxPdfAnnots_TextMarkup* markup);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_ANNOTATION_KINDS_H */
