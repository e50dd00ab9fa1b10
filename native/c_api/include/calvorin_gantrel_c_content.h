/* C interface of libCalvorin_Gantrel: paths, paints, transparency, colour spaces, strokes, fills and the
 * content generator.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_CONTENT_H
#define CALVORIN_GANTREL_C_CONTENT_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Paths ----------------------------------------------------------------
 * A path is built with a path generator, or read back subpath by subpath
 * with an iterator when it comes from extracted content. A new path has no
 * parent and stays valid until released; a generator is a child of its path
 * and fails with code 2 once it or its path is closed. Every coordinate,
 * radius and angle must be finite (code 3 otherwise); zero and negative
 * radii and sizes are taken as they are. Rectangles give left, bottom,
 * right, top; angles are radians, counter-clockwise from the x axis. */

typedef struct TQlxPdfContent_Path TQlxPdfContent_Path;
typedef struct TQlxPdfContent_PathIterator TQlxPdfContent_PathIterator;
typedef struct TQlxPdfContent_Subpath TQlxPdfContent_Subpath;

/* 0 a line from the previous point to the end point, 1 a cubic Bezier curve
 * through the two control points (which mean nothing for a line). */
typedef int32_t TQlxPdfContent_PathSegmentType;

typedef struct TQlxPdfContent_PathSegment {
    TQlxGeomReal_Point end;
    TQlxPdfContent_PathSegmentType type;
    TQlxGeomReal_Point control1;
    TQlxGeomReal_Point control2;
} TQlxPdfContent_PathSegment;

TQlxPdfContent_Path* QlxPdfContent_Path_New(void);
/* Only paths of extracted content can be walked: a built path gives code 3. */
TQlxPdfContent_PathIterator* QlxPdfContent_Path_GetIterator(TQlxPdfContent_Path* path);
/* The next subpath; false at the end (code 0). */
bool QlxPdfContent_PathIterator_MoveNext(TQlxPdfContent_PathIterator* iterator);
/* NULL (code 0) before the first step; after the end still the last subpath.
 * A subpath is a copy that outlives the iterator. */
TQlxPdfContent_Subpath* QlxPdfContent_PathIterator_GetValue(TQlxPdfContent_PathIterator* iterator);
int QlxPdfContent_Subpath_GetCount(TQlxPdfContent_Subpath* subpath);
bool QlxPdfContent_Subpath_Get(TQlxPdfContent_Subpath* subpath, int index,
                               TQlxPdfContent_PathSegment* segment);
bool QlxPdfContent_Subpath_GetStartPoint(TQlxPdfContent_Subpath* subpath, TQlxGeomReal_Point* point);
bool QlxPdfContent_Subpath_IsClosed(TQlxPdfContent_Subpath* subpath);

/* A generator of the path (code 3 for an unusable path). A line or curve on
 * an empty path, or after a closed subpath, first starts a subpath (at its
 * own point, the first control point, or the closed subpath's start). */
TQlxPdfContent_PathGenerator* QlxPdfContent_PathGenerator_New(TQlxPdfContent_Path* path);
bool QlxPdfContent_PathGenerator_MoveTo(TQlxPdfContent_PathGenerator* generator,
                                        const TQlxGeomReal_Point* point);
bool QlxPdfContent_PathGenerator_LineTo(TQlxPdfContent_PathGenerator* generator,
                                        const TQlxGeomReal_Point* point);
bool QlxPdfContent_PathGenerator_BezierTo(TQlxPdfContent_PathGenerator* generator,
                                          const TQlxGeomReal_Point* control1,
                                          const TQlxGeomReal_Point* control2, const TQlxGeomReal_Point* end);
/* Nothing on an empty path. */
bool QlxPdfContent_PathGenerator_CloseSubpath(TQlxPdfContent_PathGenerator* generator);
/* A closed subpath of its own. */
bool QlxPdfContent_PathGenerator_AddRectangle(TQlxPdfContent_PathGenerator* generator,
                                              const TQlxGeomReal_Rectangle* rectangle);
/* Four curves from (x + radius, y) counter-clockwise, not closed. */
bool QlxPdfContent_PathGenerator_AddCircle(TQlxPdfContent_PathGenerator* generator,
                                           const TQlxGeomReal_Point* center, double radius);
/* Four curves from the middle of the left side over the bottom, not closed. */
bool QlxPdfContent_PathGenerator_AddEllipse(TQlxPdfContent_PathGenerator* generator,
                                            const TQlxGeomReal_Rectangle* rectangle);
/* The arc of the ellipse inscribed in the rectangle from start to end, joined
 * by a line to the path's last point when it starts elsewhere; a pie is a
 * closed slice from the centre. */
bool QlxPdfContent_PathGenerator_AddArc(TQlxPdfContent_PathGenerator* generator,
                                        const TQlxGeomReal_Rectangle* rectangle, double start, double end);
bool QlxPdfContent_PathGenerator_AddPie(TQlxPdfContent_PathGenerator* generator,
                                        const TQlxGeomReal_Rectangle* rectangle, double start, double end);

/* ---- Paints, transparency and colour spaces ---------------------------------
 * A paint is a colour in a colour space of a document, with an optional
 * transparency; paints and colour spaces are children of their document. A
 * transparency is a value of no document: paints copy it. Colour values and
 * alphas must be finite (code 3), colour values inside the space's ranges. */

typedef struct TQlxPdfContent_Paint TQlxPdfContent_Paint;
typedef struct TQlxPdfContent_Transparency TQlxPdfContent_Transparency;
typedef struct TQlxPdfContent_ColorSpace TQlxPdfContent_ColorSpace;
typedef struct TQlxPdfContent_IccBasedColorSpace TQlxPdfContent_IccBasedColorSpace;

/* 0 Normal, 1 Multiply, 2 Screen, 3 Overlay, 4 Darken, 5 Lighten, 6 ColorDodge,
 * 7 ColorBurn, 8 HardLight, 9 SoftLight, 10 Difference, 11 Exclusion, 12 Hue,
 * 13 Saturation, 14 Color, 15 Luminosity. */
typedef int32_t TQlxPdfContent_BlendMode;
/* 1 DeviceGray, 2 DeviceRgb, 3 DeviceCmyk, 4 CalibratedGray, 5 CalibratedRgb,
 * 6 Lab, 7 IccBased, 8 Indexed, 9 Separation, 10 NChannel (DeviceN too);
 * 0 for patterns and on error. */
typedef int32_t TQlxPdfContent_ColorSpaceType;
/* 1 Gray, 2 Rgb, 3 Cmyk. */
typedef int32_t TQlxPdfContent_ProcessColorSpaceType;

/* count values in the colour space of the same document (code 3 otherwise,
 * as for a count that is not the space's component count, a value outside
 * its ranges, a space of more than 32 components and a document that is not
 * writable). A transparency that is not opaque Normal gives code 18 in a
 * document made for a conformance without transparency (PDF/A-1, before PDF
 * 1.4); a document made for none is raised to PDF 1.4 when it needs to be. */
TQlxPdfContent_Paint* QlxPdfContent_Paint_Create(TQlxPdf_Document* document,
                                                 TQlxPdfContent_ColorSpace* colorSpace, const double* values,
                                                 size_t count, TQlxPdfContent_Transparency* transparency);
TQlxPdfContent_ColorSpace* QlxPdfContent_Paint_GetColorSpace(TQlxPdfContent_Paint* paint);
/* Copies at most size values; a NULL buffer asks for the count. */
int QlxPdfContent_Paint_GetColor(TQlxPdfContent_Paint* paint, double* buffer, size_t size);
/* NULL (code 0) for an opaque Normal paint. */
TQlxPdfContent_Transparency* QlxPdfContent_Paint_GetTransparency(TQlxPdfContent_Paint* paint);

/* alpha from 0 to 1 (code 3 otherwise), blend mode Normal. */
TQlxPdfContent_Transparency* QlxPdfContent_Transparency_New(double alpha);
TQlxPdfContent_BlendMode QlxPdfContent_Transparency_GetBlendMode(TQlxPdfContent_Transparency* transparency);
bool QlxPdfContent_Transparency_SetBlendMode(TQlxPdfContent_Transparency* transparency,
                                             TQlxPdfContent_BlendMode mode);
double QlxPdfContent_Transparency_GetAlpha(TQlxPdfContent_Transparency* transparency);
bool QlxPdfContent_Transparency_SetAlpha(TQlxPdfContent_Transparency* transparency, double alpha);

/* The document's colour space for device colours of the type: the device
 * space, or in PDF/A without a fitting output intent a calibrated or
 * ICC-based one. A document made for no conformance and without a fitting
 * intent is lowered to its plain PDF version instead, and keeps that
 * version: a page of a later version (PDF 2.0) copied afterwards with
 * QlxPdf_Page_Copy is refused with code 18. Copy such pages first, then
 * make the colour space. */
TQlxPdfContent_ColorSpace* QlxPdfContent_ColorSpace_CreateProcessColorSpace(
    TQlxPdf_Document* document, TQlxPdfContent_ProcessColorSpaceType type);
/* From an RGB or CMYK ICC profile (code 15 for any other). */
TQlxPdfContent_IccBasedColorSpace* QlxPdfContent_IccBasedColorSpace_Create(
    TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* profile);
/* A colour space of an opened document copied into target, whose conformance
 * takes in the source's (code 18 when it cannot). */
TQlxPdfContent_ColorSpace* QlxPdfContent_ColorSpace_Copy(TQlxPdf_Document* target,
                                                         TQlxPdfContent_ColorSpace* colorSpace);
TQlxPdfContent_IccBasedColorSpace* QlxPdfContent_IccBasedColorSpace_Copy(
    TQlxPdf_Document* target, TQlxPdfContent_IccBasedColorSpace* colorSpace);
/* Makes the ICC-based colour space, of this document, the output intent of a
 * document being created (S /GTS_PDFA1, the profile's description as its
 * texts). Code 2 for an invalid document; 1 "The document is not writable."
 * for an opened one; 3 for a missing colour space or one of another document
 * "The color space object belongs to a different document."; 1 "The document
 * already has an output intent."; 3 when the profile is refused. */
bool QlxPdf_Document_SetOutputIntent(TQlxPdf_Document* document,
                                     TQlxPdfContent_IccBasedColorSpace* colorSpace);
int32_t QlxPdfContent_ColorSpace_GetComponentCount(TQlxPdfContent_ColorSpace* colorSpace);
TQlxPdfContent_ColorSpaceType QlxPdfContent_ColorSpace_GetType(TQlxPdfContent_ColorSpace* colorSpace);

/* ---- Strokes and fills ----------------------------------------------------
 * Each holds a copy of a paint (later changes to the paint do not reach it)
 * and is a child of the paint's document. Setters on a document that is not
 * writable fail with code 1 "The document is not writable.". A line width
 * must be finite and not negative (0 is the thinnest line), dash lengths
 * finite, not negative and not all zero, phases and miter limits finite:
 * code 3 otherwise. */

typedef struct TQlxPdfContent_Stroke TQlxPdfContent_Stroke;
typedef struct TQlxPdfContent_Fill TQlxPdfContent_Fill;

/* 0 butt, 1 round, 2 projecting square. */
typedef int32_t TQlxPdfContent_LineCapStyle;
/* 0 miter, 1 round, 2 bevel. */
typedef int32_t TQlxPdfContent_LineJoinStyle;
/* 0 non-zero winding number, 1 even-odd (any other value fills non-zero). */
typedef int32_t TQlxPdfContent_InsideRule;

/* Cap and join 0, miter limit 10, solid. */
TQlxPdfContent_Stroke* QlxPdfContent_Stroke_New(TQlxPdfContent_Paint* paint, double width);
TQlxPdfContent_Paint* QlxPdfContent_Stroke_GetPaint(TQlxPdfContent_Stroke* stroke);
/* A paint of another document gives code 3. */
bool QlxPdfContent_Stroke_SetPaint(TQlxPdfContent_Stroke* stroke, TQlxPdfContent_Paint* paint);
double QlxPdfContent_Stroke_GetLineWidth(TQlxPdfContent_Stroke* stroke);
bool QlxPdfContent_Stroke_SetLineWidth(TQlxPdfContent_Stroke* stroke, double width);
TQlxPdfContent_LineCapStyle QlxPdfContent_Stroke_GetLineCapStyle(TQlxPdfContent_Stroke* stroke);
bool QlxPdfContent_Stroke_SetLineCapStyle(TQlxPdfContent_Stroke* stroke, TQlxPdfContent_LineCapStyle cap);
TQlxPdfContent_LineJoinStyle QlxPdfContent_Stroke_GetLineJoinStyle(TQlxPdfContent_Stroke* stroke);
bool QlxPdfContent_Stroke_SetLineJoinStyle(TQlxPdfContent_Stroke* stroke, TQlxPdfContent_LineJoinStyle join);
/* The number of dash lengths; a NULL buffer asks for it, a buffer too small
 * gives -1 and code 3. */
int QlxPdfContent_Stroke_GetDashArray(TQlxPdfContent_Stroke* stroke, double* buffer, size_t size);
/* count 0 makes the line solid. */
bool QlxPdfContent_Stroke_SetDashArray(TQlxPdfContent_Stroke* stroke, const double* values, int count);
double QlxPdfContent_Stroke_GetDashPhase(TQlxPdfContent_Stroke* stroke);
bool QlxPdfContent_Stroke_SetDashPhase(TQlxPdfContent_Stroke* stroke, double phase);
double QlxPdfContent_Stroke_GetMiterLimit(TQlxPdfContent_Stroke* stroke);
bool QlxPdfContent_Stroke_SetMiterLimit(TQlxPdfContent_Stroke* stroke, double limit);

/* Inside rule 0. */
TQlxPdfContent_Fill* QlxPdfContent_Fill_New(TQlxPdfContent_Paint* paint);
TQlxPdfContent_Paint* QlxPdfContent_Fill_GetPaint(TQlxPdfContent_Fill* fill);
bool QlxPdfContent_Fill_SetPaint(TQlxPdfContent_Fill* fill, TQlxPdfContent_Paint* paint);
TQlxPdfContent_InsideRule QlxPdfContent_Fill_GetInsideRule(TQlxPdfContent_Fill* fill);
bool QlxPdfContent_Fill_SetInsideRule(TQlxPdfContent_Fill* fill, TQlxPdfContent_InsideRule rule);

/* ---- Content generator ------------------------------------------------------
 * A generator writes one new content stream into the content of a page or
 * group of a document being created, in the page's logical coordinates (the
 * crop box's lower left corner as origin, the rotation undone). Closing it
 * (QlxPdfContent_ContentGenerator_Close) restores every state left saved and
 * adds the stream; a generator released unclosed adds nothing. */

typedef struct TQlxPdfContent_Text TQlxPdfContent_Text;
typedef struct TQlxPdfContent_Image TQlxPdfContent_Image;
typedef struct TQlxPdfContent_ImageMask TQlxPdfContent_ImageMask;

/* Before (prepend) or after the content already there. Code 3 for a document
 * that is not writable, a missing content and a page already appended (or a
 * group already generated). */
TQlxPdfContent_ContentGenerator* QlxPdfContent_ContentGenerator_New(TQlxPdfContent_Content* content,
                                                                    bool prepend);
bool QlxPdfContent_ContentGenerator_Save(TQlxPdfContent_ContentGenerator* generator);
/* Code 3 when no state saved through this generator is left to restore. */
bool QlxPdfContent_ContentGenerator_Restore(TQlxPdfContent_ContentGenerator* generator);
/* Concatenated to the current transformation; it must be finite and
 * invertible (code 3). */
bool QlxPdfContent_ContentGenerator_Transform(TQlxPdfContent_ContentGenerator* generator,
                                              const TQlxGeomReal_AffineTransform* transform);
/* Filled, stroked or both; at least one of fill and stroke, of the
 * generator's document, with the same blend mode (code 3 otherwise). */
bool QlxPdfContent_ContentGenerator_PaintPath(TQlxPdfContent_ContentGenerator* generator,
                                              TQlxPdfContent_Path* path, TQlxPdfContent_Fill* fill,
                                              TQlxPdfContent_Stroke* stroke);
/* Intersects the clipping path with the path, by the even-odd rule for 1. */
bool QlxPdfContent_ContentGenerator_ClipWithPath(TQlxPdfContent_ContentGenerator* generator,
                                                 TQlxPdfContent_Path* path, TQlxPdfContent_InsideRule rule);
/* Paints a generated text of the generator's document as one text object:
 * each run filled, stroked or both as the text generator set it (black when
 * neither was set, invisible when the fill was set to none). Code 3 for a
 * missing text or one of another document "The text object belongs to a
 * different document.". A character that its font cannot show is written as
 * a replacement (bullet, space or '?'): the answer is still true, with the
 * last error at code 10. */
bool QlxPdfContent_ContentGenerator_PaintText(TQlxPdfContent_ContentGenerator* generator,
                                              TQlxPdfContent_Text* text);
/* Adds the outlines of the text's glyphs to the clipping path; the same
 * codes. */
bool QlxPdfContent_ContentGenerator_ClipWithText(TQlxPdfContent_ContentGenerator* generator,
                                                 TQlxPdfContent_Text* text);
/* The image's unit square mapped onto the target rectangle. Code 3 for a
 * missing image or target, and for an image of another document "The image
 * object belongs to a different document.". */
bool QlxPdfContent_ContentGenerator_PaintImage(TQlxPdfContent_ContentGenerator* generator,
                                               TQlxPdfContent_Image* image,
                                               const TQlxGeomReal_Rectangle* target);
/* The mask painted as an image is, in the paint's colour, which stays the
 * fill colour. Code 3 for a missing mask, target or paint, for a mask or paint
 * of another document and for an image that is no stencil mask. */
bool QlxPdfContent_ContentGenerator_PaintImageMask(TQlxPdfContent_ContentGenerator* generator,
                                                   TQlxPdfContent_ImageMask* mask,
                                                   const TQlxGeomReal_Rectangle* target,
                                                   TQlxPdfContent_Paint* paint);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_CONTENT_H */
