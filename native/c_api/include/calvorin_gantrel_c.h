/* C interface of libCalvorin_Gantrel.
 *
 * Reporting. Every function on documents, content and values reports its
 * outcome through its return value (a handle, true, a count or a length on
 * success; NULL, false, 0 or -1 on failure) and through the calling thread's
 * last error, which it always replaces (code 0 on success). The functions
 * that leave the last error alone say so. A handle is accepted only when its
 * value is at least 4096 and the object is still valid, else the code is 2;
 * values from 1 to 4095 count as no object and are never dereferenced. A
 * handle of another type than the parameter's (a page where a document is
 * expected) is refused with code 2 as well, where the function's comment
 * names no other code. A handle whose last reference was released is freed
 * memory: passing it is undefined behaviour, which no check can catch; a
 * handle that is closed but still referenced is refused with code 2. A
 * missing required argument gives code 3.
 *
 * Threads. Any function may be called from any thread. The last error is
 * the calling thread's own. A document and every handle obtained from it
 * must be used by one thread at a time: the host serialises the calls on
 * one document (different documents may be used concurrently). Reference
 * counts are atomic, so Qlx_AddRef and Qlx_Release may be called from any
 * thread. Stream callbacks run on the thread whose call uses the stream.
 *
 * Start-up. Qlx_Initialize is not required for any function to work, but
 * it sets the library's version and producer name: without it
 * Qlx_Sdk_GetVersionW answers 0 and files created have an empty producer.
 * Call it once before the first document is created.
 *
 * Handles. Every handle is a reference-counted object: a function returning
 * a handle gives the caller one reference, which Qlx_Release gives back.
 * Handles obtained from a document are its children: closing the document
 * closes them, after which they fail with code 2 but may still be released.
 *
 * Text. Every text function exists as a W variant (UTF-16 in unsigned short
 * units, zero-terminated) and an A variant (multibyte text of the C library's
 * current locale, which the library never sets). An A variant reads and
 * writes non-ASCII text only in the encoding of the locale the host chose
 * with setlocale(LC_CTYPE, ...): in the "C" locale every C program starts
 * in, text outside ASCII does not convert (passwords, paths and messages
 * alike); use the W variants, or call setlocale(LC_ALL, "") first. A
 * function that returns
 * text takes a buffer and its size and returns the length including the
 * terminator; a NULL buffer asks for that length. Given too small a buffer:
 *   - a W variant writes nothing and returns 0;
 *   - an A variant fills the buffer to its size WITHOUT a terminator and
 *     returns that size, so the caller must compare the result with the size.
 * Text that the locale cannot encode gives 1 (an empty text).
 *
 * Closing. QlxPdf_Document_Close does not test whether the handle is still
 * valid, and it gives back the caller's reference: a closed document handle
 * (a root handle, which nothing else holds) must not be closed again.
 *
 * The header is plain C99 and also compiles as C++. */
#ifndef CALVORIN_GANTREL_C_H
#define CALVORIN_GANTREL_C_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes -------------------------------------------------------- */

typedef int32_t TQlx_ErrorCode;

enum {
    QLX_ERROR_SUCCESS = 0,
    QLX_ERROR_NOT_SUPPORTED = 1, /* also: a stream callback missing or failed, a read-only document */
    QLX_ERROR_ILLEGAL_STATE = 2, /* also: an invalid handle */
    QLX_ERROR_ILLEGAL_ARGUMENT = 3,
    QLX_ERROR_IO = 4,
    QLX_ERROR_NOT_FOUND = 5,
    QLX_ERROR_FATAL = 6,
    QLX_ERROR_GENERIC = 10,
    QLX_ERROR_UNKNOWN_FORMAT = 15,
    QLX_ERROR_CORRUPT = 16,
    QLX_ERROR_PASSWORD = 17,
    QLX_ERROR_CONFORMANCE = 18,
    QLX_ERROR_UNSUPPORTED_FEATURE = 19,
    QLX_ERROR_EXISTS = 22,
    QLX_ERROR_HTTP = 24,
};

/* ---- Handles and plain types -------------------------------------------- */

typedef struct TQlxPdf_Document TQlxPdf_Document;
typedef struct TQlxPdf_Encryption TQlxPdf_Encryption;
typedef struct TQlxGeomReal_QuadrilateralList TQlxGeomReal_QuadrilateralList;
typedef struct TQlxPdfContent_ContentGenerator TQlxPdfContent_ContentGenerator;
typedef struct TQlxPdfContent_PathGenerator TQlxPdfContent_PathGenerator;
typedef struct TQlxPdfContent_TextGenerator TQlxPdfContent_TextGenerator;
typedef struct TQlxPdf_Page TQlxPdf_Page;
typedef struct TQlxPdf_PageList TQlxPdf_PageList;
typedef struct TQlxPdf_PageCopyOptions TQlxPdf_PageCopyOptions;
typedef struct TQlxPdfContent_Content TQlxPdfContent_Content;
typedef struct TQlxPdfAnnots_AnnotationList TQlxPdfAnnots_AnnotationList;
typedef struct TQlxPdfNav_LinkList TQlxPdfNav_LinkList;
typedef struct TQlxPdfForms_WidgetList TQlxPdfForms_WidgetList;
typedef struct TQlxPdfForms_FieldNodeMap TQlxPdfForms_FieldNodeMap;
typedef struct TQlxPdfForms_SignatureFieldList TQlxPdfForms_SignatureFieldList;
typedef struct TQlxPdfNav_OutlineItemList TQlxPdfNav_OutlineItemList;
typedef struct TQlxPdfNav_Destination TQlxPdfNav_Destination;
typedef struct TQlxPdfNav_ViewerSettings TQlxPdfNav_ViewerSettings;
typedef struct TQlxPdf_FileReferenceList TQlxPdf_FileReferenceList;

/* A conformance level: 0x1000 to 0x1700 (in steps of 0x100) for PDF 1.0 to
 * 1.7, 0x2000 for PDF 2.0, 0x1401 PDF/A-1b, 0x1402 PDF/A-1a, 0x1701 to 0x1703 PDF/A-2b, 2u, 2a,
 * 0x1711 to 0x1713 PDF/A-3b, 3u, 3a; 0 for none. */
typedef int32_t TQlxPdf_Conformance;

/* A page rotation in degrees, clockwise: 0, 90, 180 or 270. */
typedef int32_t TQlxPdf_Rotation;

/* Permission bits of the standard security handler: 0x4 print, 0x8 modify,
 * 0x10 copy, 0x20 annotate, 0x100 fill forms, 0x200 accessibility,
 * 0x400 assemble, 0x800 high-quality print; -1 grants all. */
typedef int32_t TQlxPdf_Permission;

typedef struct TQlxGeomReal_Point {
    double x;
    double y;
} TQlxGeomReal_Point;

typedef struct TQlxGeomReal_Size {
    double width;
    double height;
} TQlxGeomReal_Size;

typedef struct TQlxGeomInt_Size {
    int32_t width;
    int32_t height;
} TQlxGeomInt_Size;

typedef struct TQlxGeomReal_Rectangle {
    double left;
    double bottom;
    double right;
    double top;
} TQlxGeomReal_Rectangle;

/* The matrix [a b c d e f]: (x, y) maps to (a*x + c*y + e, b*x + d*y + f). */
typedef struct TQlxGeomReal_AffineTransform {
    double a;
    double b;
    double c;
    double d;
    double e;
    double f;
} TQlxGeomReal_AffineTransform;

typedef struct TQlxGeomReal_Quadrilateral {
    TQlxGeomReal_Point p1;
    TQlxGeomReal_Point p2;
    TQlxGeomReal_Point p3;
    TQlxGeomReal_Point p4;
} TQlxGeomReal_Quadrilateral;

/* A byte stream of the host, or one the library hands out. The library copies
 * a descriptor it is given and keeps the copy while it uses the stream; it
 * calls release (when set) once, after its last use. Every callback gets the
 * handle first. A missing callback counts as a failing one.
 *   getLength: total length; -1 on failure.
 *   seek: to the absolute position; 1 on success, 0 on failure.
 *   tell: current position; -1 on failure.
 *   read: up to size bytes; the count read (0 at the end), -1 on failure.
 *   write: size bytes; the count written, -1 on failure.
 * A read or write callback answering more than size, or less than -1, has
 * failed. */
typedef struct TQlxSys_StreamDescriptor {
    int64_t (*getLength)(void* handle);
    int (*seek)(void* handle, int64_t position);
    int64_t (*tell)(void* handle);
    int64_t (*read)(void* handle, void* buffer, size_t size);
    int64_t (*write)(void* handle, const void* buffer, size_t size);
    void (*release)(void* handle);
    void* handle;
} TQlxSys_StreamDescriptor;

/* A date with its offset from UTC, sign * (tzHours * 60 + tzMinutes) minutes.
 * Dates passed in must have a year of 0 to 9999, month 1 to 12, day 1 to 31,
 * hour 0 to 23, minute and second 0 to 59 (month to second may also be -1,
 * absent), tzSign +1 or -1, tzHours 0 to 23 and tzMinutes 0 to 59; else the
 * function fails with code 3. Dates given back have no milliseconds, and a
 * zero offset has the sign +1. */
typedef struct TQlxSys_Date {
    int16_t year;
    int16_t month;
    int16_t day;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t tzSign;
    int16_t tzHours;
    int16_t tzMinutes;
} TQlxSys_Date;

/* ---- Last error ---------------------------------------------------------- */

/* These three leave the last error alone (a thread that has none reads 0).
 * Each thread reads and sets its own last error only. The A variants give
 * and take the message in the host's locale (see "Text"). */
TQlx_ErrorCode Qlx_GetLastError(void);
size_t Qlx_GetLastErrorMessageW(unsigned short* buffer, size_t size);
size_t Qlx_GetLastErrorMessageA(char* buffer, size_t size);
/* Replace the last error by code (any value) and message (NULL: the code's
 * own text). */
void Qlx_SetLastErrorW(int code, const unsigned short* message);
void Qlx_SetLastErrorA(int code, const char* message);

/* ---- Start-up, identity and reference counts ------------------------------
 * None of these touches the last error. */

/* Counted: the first call sets the version "1.11.0.0" and the product name,
 * which created files carry as their producer (see "Start-up" above);
 * Qlx_Uninitialize counts down and frees nothing. Thread-safe. */
void Qlx_Initialize(void);
void Qlx_Uninitialize(void);
/* Length including the terminator; 0 before Qlx_Initialize. */
size_t Qlx_Sdk_GetVersionW(unsigned short* buffer, size_t size);
size_t Qlx_Sdk_GetVersionA(char* buffer, size_t size);
size_t Qlx_Sdk_GetProducerFullNameW(unsigned short* buffer, size_t size);
size_t Qlx_Sdk_GetProducerFullNameA(char* buffer, size_t size);

/* Identity for handles of one object, value equality for value handles
 * (encryption parameters, page-copy options), false across types and for
 * NULL. Neither tests validity. */
bool Qlx_Equals(void* handle, void* other);
/* 0 for NULL. */
uint32_t Qlx_GetHashCode(void* handle);
/* A released handle whose count reaches 0 is freed: it must not be passed
 * to any function again. Either may be called from any thread. */
void Qlx_AddRef(void* handle);
void Qlx_Release(void* handle);

/* Closes the children, then the object, and gives back the caller's
 * reference (see "Closing" above). NULL gives false with code 3. The
 * generators' close functions are the same entry, which closes whatever
 * handle it is given: pass each only the type it names. */
bool QlxPdf_Document_Close(TQlxPdf_Document* document);
bool QlxPdfContent_ContentGenerator_Close(TQlxPdfContent_ContentGenerator* generator);
bool QlxPdfContent_PathGenerator_Close(TQlxPdfContent_PathGenerator* generator);
bool QlxPdfContent_TextGenerator_Close(TQlxPdfContent_TextGenerator* generator);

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
 * intent is lowered to its plain PDF version instead. */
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
 * different document."; 10 when the text cannot be written. */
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

/* ---- Images and image masks -------------------------------------------------
 * Created from the first image of an image file (TIFF, JPEG, JPEG 2000, JBIG2,
 * PNG, GIF, BMP, HEIF, the portable bitmap formats) as an image XObject of a
 * document being created: JPEG and JPEG 2000 data are kept as they are and
 * interpolated, other samples compressed losslessly. A mask is a stencil mask
 * from a one-bit gray image. Creation gives code 3 for an invalid document or
 * a missing stream, 3 "The document is not writable.", 4 for a stream that
 * cannot be read and 15 for a file that gives no image (or mask).
 *
 * Samples are exchanged in the PDF layout: rows from the top, pixels left to
 * right, the components of each in colour-space order at the image's bits,
 * packed from the most significant bit, every row padded to a whole byte;
 * height x ceil(width x components x bits / 8) bytes (one component for an
 * Indexed space). An image that knows no colour space of its own, or whose
 * samples would pass 1 GiB, has no buffer: code 3 (10 in redaction).
 *
 * Extraction, the resolution and the default image type need an image taken
 * from extracted content; a created image gives code 2 (after the argument
 * checks). */

typedef int32_t TQlxPdfContent_ImageType; /* 0 BMP, 1 JPEG, 2 JPEG 2000, 3 JBIG2, 4 PNG, 5 GIF, 6 TIFF */

TQlxPdfContent_Image* QlxPdfContent_Image_Create(TQlxPdf_Document* document,
                                                 const TQlxSys_StreamDescriptor* file);
TQlxPdfContent_ImageMask* QlxPdfContent_ImageMask_Create(TQlxPdf_Document* document,
                                                         const TQlxSys_StreamDescriptor* file);
/* Code 3 for a missing stream, tested first. A null type asks for the
 * default. */
bool QlxPdfContent_Image_Extract(TQlxPdfContent_Image* image, const TQlxSys_StreamDescriptor* stream,
                                 const TQlxPdfContent_ImageType* type);
bool QlxPdfContent_ImageMask_Extract(TQlxPdfContent_ImageMask* mask, const TQlxSys_StreamDescriptor* stream,
                                     const TQlxPdfContent_ImageType* type);
TQlxPdfContent_ImageType QlxPdfContent_Image_GetDefaultImageType(TQlxPdfContent_Image* image);
/* Samples per inch painted with the transform, the smaller direction. Code 3
 * (not 2) for an invalid handle, and for a missing transform or one that is
 * not finite and invertible; 0.0 then. */
double QlxPdfContent_Image_GetResolution(TQlxPdfContent_Image* image,
                                         const TQlxGeomReal_AffineTransform* transform);
double QlxPdfContent_ImageMask_GetResolution(TQlxPdfContent_ImageMask* mask,
                                             const TQlxGeomReal_AffineTransform* transform);
/* Width and height in samples; code 3 for a null size. */
bool QlxPdfContent_Image_GetSize(TQlxPdfContent_Image* image, TQlxGeomInt_Size* size);
bool QlxPdfContent_ImageMask_GetSize(TQlxPdfContent_ImageMask* mask, TQlxGeomInt_Size* size);
/* 0 for an invalid handle. */
int32_t QlxPdfContent_Image_GetBitsPerComponent(TQlxPdfContent_Image* image);
/* A new handle of the image's colour space; null with code 0 when the image
 * has none of its own. */
TQlxPdfContent_ColorSpace* QlxPdfContent_Image_GetColorSpace(TQlxPdfContent_Image* image);
/* With a null buffer the byte count of the samples; else reads them into a
 * buffer of at least that size (smaller: 0 and code 3) and gives the byte
 * count. When the data end early, the bytes read are given with code 16. An
 * image without samples gives 0 with code 0. */
int64_t QlxPdfContent_Image_GetSamples(TQlxPdfContent_Image* image, unsigned char* buffer, size_t size);
/* Replaces the samples by exactly the buffer size of bytes (else code 3,
 * image unchanged). They are compressed again with the image's filter and
 * its decode parameters are dropped; size, depth and colour space stay.
 * The image is written to its file again at once. An image compressed with
 * CCITT (as one-bit images are created), whose encoder needs the dropped
 * parameters, takes no new samples (code 3). */
bool QlxPdfContent_Image_SetSamples(TQlxPdfContent_Image* image, const unsigned char* samples, size_t count);
/* Blackens the samples of the rectangle (left up to right, bottom up to top,
 * rows counted from the bottom), the parts outside the image ignored: zero
 * samples, CMYK black at its maximum. For a created image the rectangle is in
 * samples. Code 3 (not 2) for an invalid handle, for a missing rectangle and
 * one with left >= right or bottom >= top; 10 "Failed to allocate samples
 * buffer.", 16 "Failed to read samples.", 10 "Failed to redact image." (a
 * Separation image) and 10 "Failed to write samples." (also, untouched, for
 * an image compressed with CCITT). */
bool QlxPdfContent_Image_Redact(TQlxPdfContent_Image* image, const TQlxGeomReal_Rectangle* rectangle);

/* ---- Texts and fonts ----------------------------------------------------------
 * A text is a text object of a document being created: empty when created,
 * filled by text generators and painted (as often as wanted) by content
 * generators. A font is made for a document being created from a font file
 * (TrueType, OpenType, Type 1 or CFF) or from an installed font, embedded as
 * a subset or not; the document owns it, and the handle fails with code 2
 * once the document is closed. Texts and fonts are children of their
 * document. */

typedef struct TQlxPdfContent_Font TQlxPdfContent_Font;

/* Code 3 for a missing document and "The document is not writable.". */
TQlxPdfContent_Text* QlxPdfContent_Text_Create(TQlxPdf_Document* document);

/* A font from the font file in stream, shown through Identity-H when
 * embedded, through WinAnsiEncoding otherwise. Codes: 3 for a missing
 * document or stream and "The document is not writable."; 18 "PDF/A file
 * must not contain non-embedded fonts." for a font not embedded into a
 * document made for PDF/A; 4 for a stream that cannot be read; 15 when the
 * stream holds no font the library reads; 3 for any other failure.
 * A font not embedded makes the document plain PDF: a document made for a
 * conformance keeps its PDF version, one made for none becomes PDF 1.4. This
 * change is made before the font is read and stays when the creation then
 * fails. Equal files give the same font. */
TQlxPdfContent_Font* QlxPdfContent_Font_Create(TQlxPdf_Document* document,
                                               const TQlxSys_StreamDescriptor* stream, bool embedded);
/* An installed font by family and style, looked up case-insensitively with
 * the spaces of both left out ("Regular", "Normal", empty and NULL styles
 * ask for none), else the first installed font that is a synonym of the
 * standard font the name names. As QlxPdfContent_Font_Create, with code 3
 * also for an empty family, 18 "PDF/A files must not contain non-embedded
 * fonts." and 5 when no font is found or its file cannot be opened. The A
 * variant converts both texts in the host's locale (see "Text"). */
TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemW(TQlxPdf_Document* document,
                                                          const unsigned short* family,
                                                          const unsigned short* style, bool embedded);
TQlxPdfContent_Font* QlxPdfContent_Font_CreateFromSystemA(TQlxPdf_Document* document, const char* family,
                                                          const char* style, bool embedded);

/* The font's base name without its subset tag ("ABCDEF+"). A font without
 * name gives 0 with code 16; a W buffer too small gives 0 with code 3. */
size_t QlxPdfContent_Font_GetBaseFontW(TQlxPdfContent_Font* font, unsigned short* buffer, size_t size);
size_t QlxPdfContent_Font_GetBaseFontA(TQlxPdfContent_Font* font, char* buffer, size_t size);
/* A weight of 100, 200 ... 900 into weight; any other gives false with code
 * 0 and leaves weight alone. Code 3 for a NULL weight. */
bool QlxPdfContent_Font_GetWeight(TQlxPdfContent_Font* font, int32_t* weight);
/* Degrees, counter-clockwise from the vertical. */
double QlxPdfContent_Font_GetItalicAngle(TQlxPdfContent_Font* font);
/* In units of the font size (0.9: 0.9 times the size above the baseline);
 * the descent is negative below it. 0 for a font without these metrics. */
double QlxPdfContent_Font_GetAscent(TQlxPdfContent_Font* font);
double QlxPdfContent_Font_GetDescent(TQlxPdfContent_Font* font);
double QlxPdfContent_Font_GetCapHeight(TQlxPdfContent_Font* font);
/* The advance of a UTF-16 code unit in units of the font size; a character
 * the font has no code for is measured as code 0. */
double QlxPdfContent_Font_GetCharacterWidth(TQlxPdfContent_Font* font, int character);
/* The leading in units of the font size; false with code 0 when the font has
 * none above 0. The raw value (0 or negative) is written into leading even
 * then. Code 3 for a NULL leading. */
bool QlxPdfContent_Font_GetLeading(TQlxPdfContent_Font* font, double* leading);
bool QlxPdfContent_Font_IsEmbedded(TQlxPdfContent_Font* font);

/* ---- Text generator -------------------------------------------------------------
 * A text generator lays text out into a text in runs of one text state:
 * font, size, character spacing, word spacing (added after each U+0020),
 * horizontal scaling (1 is normal width), leading, rise, fill and stroke,
 * and the position a run starts at (in the coordinates of the content the
 * text is painted into). A state change applies to the text shown after it;
 * text shown without a new position continues where the text before ends.
 * Several generators may write into one text in turn; closing one
 * (QlxPdfContent_TextGenerator_Close) keeps what it showed. Every value must
 * be finite: NaN and infinities give code 3 and change nothing. An invalid
 * generator gives code 2. The A variants convert their text in the host's
 * locale (see "Text"). */

/* A generator on a text (code 3 when missing) in a created font of the
 * same document (3; "The text object and the font object belong to
 * different documents."; "The font object has been obtained from a text
 * fragment."), with fontSize, a leading of 1.2 times it, and the text
 * starting at location (NULL: at 0, 0). */
TQlxPdfContent_TextGenerator* QlxPdfContent_TextGenerator_New(TQlxPdfContent_Text* text,
                                                              TQlxPdfContent_Font* font, double fontSize,
                                                              const TQlxGeomReal_Point* location);
/* Shows text: U+000A and U+000D break the line (CR LF counts as one break),
 * starting the next line one leading lower at the x of the last position
 * set. Code 3 for a NULL text. */
bool QlxPdfContent_TextGenerator_ShowW(TQlxPdfContent_TextGenerator* generator, const unsigned short* text);
bool QlxPdfContent_TextGenerator_ShowA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* Shows text and breaks the line after it. */
bool QlxPdfContent_TextGenerator_ShowLineW(TQlxPdfContent_TextGenerator* generator,
                                           const unsigned short* text);
bool QlxPdfContent_TextGenerator_ShowLineA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* The advance text would take if shown now: for each character its width
 * times the size, plus the character spacing and, after U+0020, the word
 * spacing, times the horizontal scaling; the rise does not count. 0 for an
 * empty text, -1 for a NULL text (code 3) and an invalid generator (2). */
double QlxPdfContent_TextGenerator_GetWidthW(TQlxPdfContent_TextGenerator* generator,
                                             const unsigned short* text);
double QlxPdfContent_TextGenerator_GetWidthA(TQlxPdfContent_TextGenerator* generator, const char* text);
/* The next text starts at point (code 3 when NULL). */
bool QlxPdfContent_TextGenerator_MoveTo(TQlxPdfContent_TextGenerator* generator,
                                        const TQlxGeomReal_Point* point);
/* A created font of the generator's document (3; "The font object belongs
 * to a different document."; "The font object has been obtained from a text
 * fragment."). */
bool QlxPdfContent_TextGenerator_SetFont(TQlxPdfContent_TextGenerator* generator, TQlxPdfContent_Font* font);
/* Not negative (code 3); 0 is accepted. */
bool QlxPdfContent_TextGenerator_SetFontSize(TQlxPdfContent_TextGenerator* generator, double size);
bool QlxPdfContent_TextGenerator_SetCharacterSpacing(TQlxPdfContent_TextGenerator* generator, double spacing);
bool QlxPdfContent_TextGenerator_SetWordSpacing(TQlxPdfContent_TextGenerator* generator, double spacing);
bool QlxPdfContent_TextGenerator_SetHorizontalScaling(TQlxPdfContent_TextGenerator* generator,
                                                      double scaling);
bool QlxPdfContent_TextGenerator_SetLeading(TQlxPdfContent_TextGenerator* generator, double leading);
bool QlxPdfContent_TextGenerator_SetRise(TQlxPdfContent_TextGenerator* generator, double rise);
/* A copy of the paint, or none for NULL, which leaves the text invisible
 * unless it is stroked; a text whose fill was never set is filled black.
 * Code 3 for a paint that is invalid or "The fill object belongs to a
 * different document.". */
bool QlxPdfContent_TextGenerator_SetFill(TQlxPdfContent_TextGenerator* generator,
                                         TQlxPdfContent_Paint* paint);
/* A copy of the stroke, or none for NULL. Code 3 for a stroke that is
 * invalid or "The stroke object belongs to a different document.". */
bool QlxPdfContent_TextGenerator_SetStroke(TQlxPdfContent_TextGenerator* generator,
                                           TQlxPdfContent_Stroke* stroke);

/* ---- Encryption parameters -----------------------------------------------
 * A value holder without parent, valid until released. NULL passwords are
 * empty ones; any permission value is kept unchanged. The A variants convert
 * the passwords in the host's locale (see "Text"): a non-ASCII password
 * given in the "C" locale is lost. */

TQlxPdf_Encryption* QlxPdf_Encryption_NewW(const unsigned short* userPassword,
                                           const unsigned short* ownerPassword,
                                           TQlxPdf_Permission permissions);
TQlxPdf_Encryption* QlxPdf_Encryption_NewA(const char* userPassword, const char* ownerPassword,
                                           TQlxPdf_Permission permissions);
size_t QlxPdf_Encryption_GetUserPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                          size_t size);
size_t QlxPdf_Encryption_GetUserPasswordA(TQlxPdf_Encryption* encryption, char* buffer, size_t size);
bool QlxPdf_Encryption_SetUserPasswordW(TQlxPdf_Encryption* encryption, const unsigned short* password);
bool QlxPdf_Encryption_SetUserPasswordA(TQlxPdf_Encryption* encryption, const char* password);
size_t QlxPdf_Encryption_GetOwnerPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                           size_t size);
size_t QlxPdf_Encryption_GetOwnerPasswordA(TQlxPdf_Encryption* encryption, char* buffer, size_t size);
bool QlxPdf_Encryption_SetOwnerPasswordW(TQlxPdf_Encryption* encryption, const unsigned short* password);
bool QlxPdf_Encryption_SetOwnerPasswordA(TQlxPdf_Encryption* encryption, const char* password);
TQlxPdf_Permission QlxPdf_Encryption_GetPermissions(TQlxPdf_Encryption* encryption);
bool QlxPdf_Encryption_SetPermissions(TQlxPdf_Encryption* encryption, TQlxPdf_Permission permissions);

/* ---- Affine transforms ----------------------------------------------------
 * Each operation composes in front of the caller's transform: the result
 * applies the operation first, then the old transform. A transform is valid
 * when |a*d - b*c| > 1e-15 and e and f are finite; an invalid one gives code
 * 2 (for the other operand of Concatenate, code 3). On failure nothing is
 * written. Angles are in degrees. */

bool QlxGeomReal_AffineTransform_Translate(TQlxGeomReal_AffineTransform* transform, double tx, double ty);
bool QlxGeomReal_AffineTransform_Scale(TQlxGeomReal_AffineTransform* transform, double sx, double sy);
/* About center when given, else about the origin; counter-clockwise. */
bool QlxGeomReal_AffineTransform_Rotate(TQlxGeomReal_AffineTransform* transform,
                                        const TQlxGeomReal_Point* center, double angle);
/* Skews the x axis by alpha and the y axis by beta; an angle of 90 degrees
 * plus a multiple of 180 (within about 0.057 degrees above it) gives 3. */
bool QlxGeomReal_AffineTransform_Skew(TQlxGeomReal_AffineTransform* transform, double alpha, double beta);
/* The result applies other first, then the old transform. */
bool QlxGeomReal_AffineTransform_Concatenate(TQlxGeomReal_AffineTransform* transform,
                                             const TQlxGeomReal_AffineTransform* other);
bool QlxGeomReal_AffineTransform_Invert(TQlxGeomReal_AffineTransform* transform);
/* in and out may be the same structure. */
bool QlxGeomReal_AffineTransform_TransformPoint(const TQlxGeomReal_AffineTransform* transform,
                                                const TQlxGeomReal_Point* in, TQlxGeomReal_Point* out);
bool QlxGeomReal_AffineTransform_GetIdentity(TQlxGeomReal_AffineTransform* transform);
/* Corners (left, bottom), (right, bottom), (right, top), (left, top), the
 * rectangle taken as given (not normalised). */
bool QlxGeomReal_AffineTransform_TransformRectangle(const TQlxGeomReal_AffineTransform* transform,
                                                    const TQlxGeomReal_Rectangle* in,
                                                    TQlxGeomReal_Quadrilateral* out);
bool QlxGeomReal_AffineTransform_TransformQuadrilateral(const TQlxGeomReal_AffineTransform* transform,
                                                        const TQlxGeomReal_Quadrilateral* in,
                                                        TQlxGeomReal_Quadrilateral* out);

/* ---- Quadrilateral lists ---------------------------------------------------
 * A list without parent, usable with any document. Indexes outside 0 to
 * count - 1 give code 3. */

TQlxGeomReal_QuadrilateralList* QlxGeomReal_QuadrilateralList_New(void);
/* -1 for an invalid list. */
int QlxGeomReal_QuadrilateralList_GetCount(TQlxGeomReal_QuadrilateralList* list);
bool QlxGeomReal_QuadrilateralList_Get(TQlxGeomReal_QuadrilateralList* list, int index,
                                       TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Add(TQlxGeomReal_QuadrilateralList* list,
                                       const TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Set(TQlxGeomReal_QuadrilateralList* list, int index,
                                       const TQlxGeomReal_Quadrilateral* quadrilateral);
bool QlxGeomReal_QuadrilateralList_Remove(TQlxGeomReal_QuadrilateralList* list, int index);
bool QlxGeomReal_QuadrilateralList_Clear(TQlxGeomReal_QuadrilateralList* list);

/* ---- Stream descriptors ------------------------------------------------------
 * Calls on a descriptor's callbacks. A NULL descriptor or handle gives code 2,
 * a missing callback code 1. A failing length, seek or tell callback gives
 * code 1, a failing read or write callback code 4. Seek succeeds for any
 * non-zero callback result, although the library's own use of a host stream
 * accepts only 1. */

int64_t QlxSys_StreamDescriptor_GetLength(TQlxSys_StreamDescriptor* descriptor);
bool QlxSys_StreamDescriptor_Seek(TQlxSys_StreamDescriptor* descriptor, int64_t position);
int64_t QlxSys_StreamDescriptor_Tell(TQlxSys_StreamDescriptor* descriptor);
/* A NULL buffer gives code 3. */
int64_t QlxSys_StreamDescriptor_Read(TQlxSys_StreamDescriptor* descriptor, void* buffer, size_t size);
int64_t QlxSys_StreamDescriptor_Write(TQlxSys_StreamDescriptor* descriptor, const void* buffer, size_t size);
/* Frees a descriptor the library handed out (its release callback); leaves
 * the last error alone. A descriptor the library handed out answers its
 * write callback, when it has one, with -1 for a count of 0; once the object
 * it came from is closed it reads -1 and has length 0, and can still be
 * released. */
void QlxSys_StreamDescriptor_Release(TQlxSys_StreamDescriptor* descriptor);

/* Ready-made descriptors; these functions leave the last error alone, and
 * their descriptors have no release callback: the host closes them after the
 * library object that used them is closed. */

/* Opens the file for reading ("rb"), or creates or truncates it for reading
 * and writing ("wb+"). A failure prints "Failed to open file "<path>"." on
 * standard error and returns false, leaving the descriptor alone. The W
 * variant converts the path to multibyte text, so a non-ASCII path needs the
 * host's locale in either variant (see "Text"). */
bool QlxSys_PathStreamDescriptor_CreateA(TQlxSys_StreamDescriptor* descriptor, const char* path,
                                         bool readOnly);
bool QlxSys_PathStreamDescriptor_CreateW(TQlxSys_StreamDescriptor* descriptor, const unsigned short* path,
                                         bool readOnly);
void QlxSys_PathStreamDescriptor_Close(TQlxSys_StreamDescriptor* descriptor);
/* A growable buffer, empty at first; seeking is allowed up to its end. */
bool QlxSys_MemoryStreamDescriptor_Create(TQlxSys_StreamDescriptor* descriptor);
void QlxSys_MemoryStreamDescriptor_Close(TQlxSys_StreamDescriptor* descriptor);

/* ---- Documents --------------------------------------------------------------
 * A document handle holds a document opened for reading or one being
 * created; QlxPdf_Document_Close closes it (writing a created one) and its
 * children. The library keeps the stream until then, and calls its release
 * callback once, after its last use. */

/* Opens a PDF file for reading; a NULL password is the empty one. The stream
 * needs read and seek callbacks. Codes: 3 without stream; 4 "The PDF stream
 * is not valid." when the stream has neither read nor write callback, 4
 * also without seek callback or when the stream fails while the file is
 * read; 16 no PDF file (no header, trailer or root object); 17 wrong
 * password, or an encryption entry that no password opens; 1 an encryption
 * the library has no handler for (a security handler other than the
 * standard one, public-key encryption, or key lengths the standard handler's
 * revision does not have); 19 "The PDF contains unrendered XFA fields." or "PDF Collections
 * are not supported." (portable collections); 18 "The document's
 * conformance level is not supported."; 3 for any other failure. Files that
 * name versions after 1.7 of PDF 1 read as 1.7, every PDF 2 version as 2.0.
 * The A variant converts the password in the host's locale (see "Text"). */
TQlxPdf_Document* QlxPdf_Document_OpenW(const TQlxSys_StreamDescriptor* stream,
                                        const unsigned short* password);
TQlxPdf_Document* QlxPdf_Document_OpenA(const TQlxSys_StreamDescriptor* stream, const char* password);
/* Not supported yet: code 3 when either stream is NULL, else 1. */
TQlxPdf_Document* QlxPdf_Document_OpenWithFdfW(const TQlxSys_StreamDescriptor* stream,
                                               const TQlxSys_StreamDescriptor* fdfStream,
                                               const unsigned short* password);
TQlxPdf_Document* QlxPdf_Document_OpenWithFdfA(const TQlxSys_StreamDescriptor* stream,
                                               const TQlxSys_StreamDescriptor* fdfStream,
                                               const char* password);

/* Creates a document written to stream when it is closed; conformance and
 * encryption are optional (NULL, and encryption values below 4096, for
 * none). The stream needs read, write and seek callbacks: the library reads
 * back what it wrote. Codes: 3 without stream; 4 for a stream without one of
 * these callbacks (at once, not when the file is written); 3 for a
 * conformance code that is none of those listed at TQlxPdf_Conformance; 2
 * for an encryption handle of another type; 3 "PDF/A files must not be
 * encrypted."; 18 "The
 * conformance level must be greater than or equal to PDF 1.7 when Unicode
 * passwords are used." (a password outside PDFDocEncoding). Encryption
 * without conformance makes a PDF 1.7 file with AES-256; PDF 1.6 uses
 * AES-128, earlier versions 128-bit RC4 in a file of at least PDF 1.4. */
TQlxPdf_Document* QlxPdf_Document_Create(const TQlxSys_StreamDescriptor* stream,
                                         const TQlxPdf_Conformance* conformance,
                                         TQlxPdf_Encryption* encryption);
/* Not supported yet: code 3 when either stream is NULL, else 1. */
TQlxPdf_Document* QlxPdf_Document_CreateWithFdf(const TQlxSys_StreamDescriptor* stream,
                                                const TQlxSys_StreamDescriptor* fdfStream,
                                                const TQlxPdf_Conformance* conformance,
                                                TQlxPdf_Encryption* encryption);
/* The document's PDF/A level when it claims one, else its PDF version; 0
 * with code 2 for an invalid document. */
TQlxPdf_Conformance QlxPdf_Document_GetConformance(TQlxPdf_Document* document);

/* Not supported yet: code 2 for an invalid document, else 1. */
TQlxPdfForms_FieldNodeMap* QlxPdf_Document_GetFormFields(TQlxPdf_Document* document);
TQlxPdfForms_SignatureFieldList* QlxPdf_Document_GetSignatureFields(TQlxPdf_Document* document);
TQlxPdfNav_OutlineItemList* QlxPdf_Document_GetOutline(TQlxPdf_Document* document);
TQlxPdfNav_Destination* QlxPdf_Document_GetOpenDestination(TQlxPdf_Document* document);
bool QlxPdf_Document_SetOpenDestination(TQlxPdf_Document* document, TQlxPdfNav_Destination* destination);
TQlxPdfNav_ViewerSettings* QlxPdf_Document_GetViewerSettings(TQlxPdf_Document* document);
bool QlxPdf_Document_SetViewerSettings(TQlxPdf_Document* document, TQlxPdfNav_ViewerSettings* settings);
TQlxPdf_FileReferenceList* QlxPdf_Document_GetPlainEmbeddedFiles(TQlxPdf_Document* document);
TQlxPdf_FileReferenceList* QlxPdf_Document_GetAssociatedFiles(TQlxPdf_Document* document);
TQlxPdf_FileReferenceList* QlxPdf_Document_GetAllEmbeddedFiles(TQlxPdf_Document* document);

/* ---- Page copy options -------------------------------------------------------
 * A value holder without parent, valid until released, that steers a copy
 * of pages. Setters store any value unchanged (bool setters: any non-zero
 * value is true); a value not listed below selects nothing, which for Links
 * and the other strategies means the item is dropped. Invalid handles: code
 * 2, getters 0, setters false. Equal settings are Qlx_Equals and hash alike.
 *
 * The copier cannot yet flatten, copy form fields or signatures, or attach
 * widgets: a copy whose options ask for one of these is refused with code
 * 1. The defaults copy form fields and unsigned signatures, so a copy with
 * new options is refused until those two settings are changed, for example
 * to 3. */

/* 1 copy, 2 flatten (draw into the page), 3 remove. */
typedef int32_t TQlxPdf_CopyStrategy;
/* 1 copy, 2 flatten, 3 remove, 4 attach the copied widgets to the fields
 * the target already has. */
typedef int32_t TQlxPdf_FormFieldCopyStrategy;
/* 2 flatten, 3 remove (1 acts as 3). */
typedef int32_t TQlxPdf_RemovalStrategy;
/* 1 merge, 2 rename. */
typedef int32_t TQlxPdf_NameConflictResolution;
/* 1 copy as named destinations, 2 resolve into direct destinations. */
typedef int32_t TQlxPdf_NamedDestinationCopyStrategy;

/* Links, form fields, unsigned signatures and annotations 1, signed
 * signatures 3, the three Copy settings true, conflict resolution 1, named
 * destinations 1, optimize resources true, do not copy content false. */
TQlxPdf_PageCopyOptions* QlxPdf_PageCopyOptions_New(void);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetLinks(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetLinks(TQlxPdf_PageCopyOptions* options, TQlxPdf_CopyStrategy value);
TQlxPdf_FormFieldCopyStrategy QlxPdf_PageCopyOptions_GetFormFields(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetFormFields(TQlxPdf_PageCopyOptions* options,
                                          TQlxPdf_FormFieldCopyStrategy value);
TQlxPdf_RemovalStrategy QlxPdf_PageCopyOptions_GetSignedSignatures(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetSignedSignatures(TQlxPdf_PageCopyOptions* options,
                                                TQlxPdf_RemovalStrategy value);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetUnsignedSignatures(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetUnsignedSignatures(TQlxPdf_PageCopyOptions* options,
                                                  TQlxPdf_CopyStrategy value);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetAnnotations(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetAnnotations(TQlxPdf_PageCopyOptions* options, TQlxPdf_CopyStrategy value);
bool QlxPdf_PageCopyOptions_GetCopyOutlineItems(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyOutlineItems(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetCopyAssociatedFiles(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetCopyLogicalStructure(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyLogicalStructure(TQlxPdf_PageCopyOptions* options, bool value);
TQlxPdf_NameConflictResolution QlxPdf_PageCopyOptions_GetFormFieldConflictResolution(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetFormFieldConflictResolution(TQlxPdf_PageCopyOptions* options,
                                                           TQlxPdf_NameConflictResolution value);
TQlxPdf_NamedDestinationCopyStrategy QlxPdf_PageCopyOptions_GetNamedDestinations(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetNamedDestinations(TQlxPdf_PageCopyOptions* options,
                                                 TQlxPdf_NamedDestinationCopyStrategy value);
bool QlxPdf_PageCopyOptions_GetOptimizeResources(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetOptimizeResources(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetDoNotCopyContent(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetDoNotCopyContent(TQlxPdf_PageCopyOptions* options, bool value);
/* Optional content groups are always merged: the getter gives 1, the setter
 * accepts any value and changes nothing. */
TQlxPdf_NameConflictResolution QlxPdf_PageCopyOptions_GetOcgConflictResolution(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetOcgConflictResolution(TQlxPdf_PageCopyOptions* options,
                                                     TQlxPdf_NameConflictResolution value);

/* ---- Page lists ---------------------------------------------------------------
 * Indexes are 0-based. A document's page list is a live view of its pages;
 * a range of it is valid while it fits the document. */

TQlxPdf_PageList* QlxPdf_Document_GetPages(TQlxPdf_Document* document);
/* -1 for an invalid list. */
int QlxPdf_PageList_GetCount(TQlxPdf_PageList* list);
/* A new page handle each call; code 3 outside the list. */
TQlxPdf_Page* QlxPdf_PageList_Get(TQlxPdf_PageList* list, int index);
/* For documents opened for reading only (else code 1 "The list's document is
 * not an input document."); a count of 0 gives an empty range at index 0,
 * whatever index; a range beyond the list gives code 3. */
TQlxPdf_PageList* QlxPdf_PageList_GetRange(TQlxPdf_PageList* list, int index, int count);
/* Appends a created page to the document of the list: code 1 "The document
 * is not writable." for a document opened for reading, 3 "The page object
 * belongs to a different document.", 3 "The page has already been added.".
 * An appended page can no longer be changed. */
bool QlxPdf_PageList_Add(TQlxPdf_PageList* list, TQlxPdf_Page* page);
/* Appends the pages of a copied-page list to the document of the list, in
 * order: code 1 for a document opened for reading, 3 "The object belongs to
 * a different document.", 3 "Pages have already been appended." (nothing
 * appended) when one of them already is. */
bool QlxPdf_PageList_AddRange(TQlxPdf_PageList* list, TQlxPdf_PageList* pages);
/* Copies the pages of a list of a document opened for reading into a
 * document being created; they count as its pages once appended with
 * QlxPdf_PageList_AddRange or QlxPdf_PageList_Add. NULL options copy the
 * pages without their content. Codes: 2 invalid document, 3 invalid list,
 * 1 a list of a created document or a target opened for reading ("The
 * document is not writable."), 1 options asking for what cannot be copied
 * yet (see "Page copy options"), 3 for a target that cannot take what is
 * copied (a structure tree it builds, form fields or outline items it has),
 * 18 for conformance the target cannot take, 4 when the copy fails. */
TQlxPdf_PageList* QlxPdf_PageList_Copy(TQlxPdf_Document* document, TQlxPdf_PageList* list,
                                       TQlxPdf_PageCopyOptions* options);

/* ---- Pages ------------------------------------------------------------------------
 * Sizes and boxes are in the page's coordinates as it is displayed: origin
 * at the lower-left corner of the crop box, after the rotation. */

/* A new empty page of a document being created, with the media box (0, 0,
 * width, height), to be appended with QlxPdf_PageList_Add. Code 3 for an
 * invalid document, a NULL size, "The document is not writable.", or a
 * width or height that is not a number from 3 to 14400 (the page sizes
 * PDF readers support, in units of 1/72 inch); code 4 when no page could
 * be made. */
TQlxPdf_Page* QlxPdf_Page_Create(TQlxPdf_Document* document, const TQlxGeomReal_Size* size);
/* Copies one page of a document opened for reading into a document being
 * created, to be appended with QlxPdf_PageList_Add. NULL options copy the
 * page without its content. Code 3 for an invalid document or page, a page
 * of a created document, "The document is not writable.", and the refusals
 * of QlxPdf_PageList_Copy (with their codes 1 and 18); a failed copy gives
 * 18 "Cannot copy file attachment annotations without copying associated
 * files in PDF/A-3." or else 4. */
TQlxPdf_Page* QlxPdf_Page_Copy(TQlxPdf_Document* document, TQlxPdf_Page* page,
                               TQlxPdf_PageCopyOptions* options);
/* The crop box's width and height (Letter without boxes). */
bool QlxPdf_Page_GetSize(TQlxPdf_Page* page, TQlxGeomReal_Size* size);
/* The inherited media box (Letter without one). */
bool QlxPdf_Page_GetMediaBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
/* The page's own boxes: false with code 0 when the page has none. */
bool QlxPdf_Page_GetBleedBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_GetTrimBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_GetArtBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
/* Changes a created page that is not appended yet: code 1 "The document is
 * not writable." for a document opened for reading, 3 for a NULL box or a
 * page already appended. UpdateSize sets the crop box (widening the media
 * box); a larger box clips what the page showed to the old one. Rotate adds
 * the angle, a multiple of 90 (else code 3), to the rotation, modulo 360. */
bool QlxPdf_Page_UpdateSize(TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_Rotate(TQlxPdf_Page* page, TQlxPdf_Rotation rotation);
/* 0, 90, 180 or 270; rotations that are no multiple of 90 read as 0. */
TQlxPdf_Rotation QlxPdf_Page_GetRotation(TQlxPdf_Page* page);
/* A new handle on each call, over the page's content, for a content
 * generator (contents of one page compare equal). */
TQlxPdfContent_Content* QlxPdf_Page_GetContent(TQlxPdf_Page* page);
/* A new list of the page's annotations (see "Annotations"); code 2 for an
 * invalid page. */
TQlxPdfAnnots_AnnotationList* QlxPdf_Page_GetAnnotations(TQlxPdf_Page* page);
/* Not supported yet: code 1 for a valid page. */
TQlxPdfNav_LinkList* QlxPdf_Page_GetLinks(TQlxPdf_Page* page);
TQlxPdfForms_WidgetList* QlxPdf_Page_GetWidgets(TQlxPdf_Page* page);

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

/* ---- Metadata, custom information entries and document-level functions ----
 * A metadata handle gives the document information and XMP of a document or
 * page; it is a child of that document and shares its metadata, so changes
 * through it change the document's (installed metadata is written when the
 * document closes). Changes need a document being created: the setters give
 * code 1 "The document is not writable." on an opened one. Text getters
 * follow "Text" above and answer 0 with code 0 for an absent entry. */

typedef struct TQlxPdf_Metadata TQlxPdf_Metadata;
typedef struct TQlx_StringMap TQlx_StringMap;
typedef struct TQlxPdf_FileReference TQlxPdf_FileReference;

TQlxPdf_Metadata* QlxPdf_Document_GetMetadata(TQlxPdf_Document* document);
/* Installs metadata of this document (code 3 for NULL, or "The metadata
 * object belongs to a different document."). */
bool QlxPdf_Document_SetMetadata(TQlxPdf_Document* document, TQlxPdf_Metadata* metadata);
/* NULL with code 0 for a page without metadata. */
TQlxPdf_Metadata* QlxPdf_Page_GetMetadata(TQlxPdf_Page* page);
/* NULL metadata removes the page's metadata. */
bool QlxPdf_Page_SetMetadata(TQlxPdf_Page* page, TQlxPdf_Metadata* metadata);
/* New metadata of a document being created, from an XMP packet (NULL: empty),
 * to be installed with a set call. Code 3 for an invalid document and "The
 * document is not writable."; 4 for a stream that does not read; 16 for no
 * readable packet. */
TQlxPdf_Metadata* QlxPdf_Metadata_Create(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* xmp);
/* Metadata of an opened document copied into target, not installed. Code 3
 * for an invalid argument, "The document is not writable." and metadata of a
 * created document; 18 when target cannot take the source's conformance; 4
 * when the copy fails. */
TQlxPdf_Metadata* QlxPdf_Metadata_Copy(TQlxPdf_Document* target, TQlxPdf_Metadata* metadata);
/* Fills descriptor with a read-only stream of the XMP packet (the unchanged
 * bytes of the file or of QlxPdf_Metadata_Create, else the packet written
 * anew), to be released with QlxSys_StreamDescriptor_Release; false with code
 * 0 without packet. */
bool QlxPdf_Metadata_GetXmp(TQlxPdf_Metadata* metadata, TQlxSys_StreamDescriptor* descriptor);
/* A NULL text removes the entry. */
size_t QlxPdf_Metadata_GetTitleW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetTitleA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetTitleW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetTitleA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetAuthorW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetAuthorA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetAuthorW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetAuthorA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetSubjectW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetSubjectA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetSubjectW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetSubjectA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetKeywordsW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetKeywordsA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetKeywordsW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetKeywordsA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetCreatorW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetCreatorA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetCreatorW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetCreatorA(TQlxPdf_Metadata* metadata, const char* text);
/* The producer and the modification date are set when the document is
 * written. */
size_t QlxPdf_Metadata_GetProducerW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetProducerA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
/* False with code 0 for an absent date, code 16 for a date that reads as all
 * zero; a NULL date only tests. */
bool QlxPdf_Metadata_GetCreationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date);
bool QlxPdf_Metadata_GetModificationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date);
/* A NULL date removes it; a date out of range gives code 3 (see
 * TQlxSys_Date). */
bool QlxPdf_Metadata_SetCreationDate(TQlxPdf_Metadata* metadata, const TQlxSys_Date* date);

/* The custom entries of the information dictionary, a view over it: the
 * entries whose keys are UTF-8 and none of "Title", "Author", "Subject",
 * "Keywords", "CreationDate", "ModDate", "Creator", "Producer", "Trapped"
 * (compared case-sensitively: "title" is a custom key) and whose values are
 * strings. A position is the entry's row in the dictionary, kept when other
 * entries are removed; iterate with GetBegin, GetNext and GetEnd (all 0
 * without dictionary). Invalid maps give -1 (0 for lengths) with code 2. */
TQlx_StringMap* QlxPdf_Metadata_GetCustomEntries(TQlxPdf_Metadata* metadata);
int Qlx_StringMap_GetCount(TQlx_StringMap* map);
int Qlx_StringMap_GetSize(TQlx_StringMap* map);
int Qlx_StringMap_GetBegin(TQlx_StringMap* map);
int Qlx_StringMap_GetEnd(TQlx_StringMap* map);
int Qlx_StringMap_GetNext(TQlx_StringMap* map, int position);
/* The position of a custom entry; -1 with code 5 for any other key. */
int Qlx_StringMap_GetW(TQlx_StringMap* map, const unsigned short* key);
int Qlx_StringMap_GetA(TQlx_StringMap* map, const char* key);
/* GetKey, GetValue, SetValue and Remove act on the entry at the position,
 * whether custom or standard (SetValue of a standard key goes through the
 * metadata and so also changes the XMP); a position without entry gives
 * code 3. A key that is not UTF-8 reads as 0. A value that is not a string
 * reads as the empty text. */
size_t Qlx_StringMap_GetKeyW(TQlx_StringMap* map, int position, unsigned short* buffer, size_t size);
size_t Qlx_StringMap_GetKeyA(TQlx_StringMap* map, int position, char* buffer, size_t size);
size_t Qlx_StringMap_GetValueW(TQlx_StringMap* map, int position, unsigned short* buffer, size_t size);
size_t Qlx_StringMap_GetValueA(TQlx_StringMap* map, int position, char* buffer, size_t size);
/* A NULL value stores the empty text; a date or Trapped value that does not
 * read leaves the entry as it was and still answers true. */
bool Qlx_StringMap_SetValueW(TQlx_StringMap* map, int position, const unsigned short* value);
bool Qlx_StringMap_SetValueA(TQlx_StringMap* map, int position, const char* value);
/* Code 3 (no text) on an opened document. Clear removes the custom entries
 * only. */
bool Qlx_StringMap_Remove(TQlx_StringMap* map, int position);
bool Qlx_StringMap_Clear(TQlx_StringMap* map);
/* Adds or replaces a custom entry as a text string, creating the
 * dictionary when needed. Code 3 for a NULL key or value and for a standard
 * key. */
bool Qlx_StringMap_SetW(TQlx_StringMap* map, const unsigned short* key, const unsigned short* value);
bool Qlx_StringMap_SetA(TQlx_StringMap* map, const char* key, const char* value);

/* The catalog's Lang; 0 with code 0 without one, code 2 for a Lang that is
 * no string. */
size_t QlxPdf_Document_GetLanguageW(TQlxPdf_Document* document, unsigned short* buffer, size_t size);
size_t QlxPdf_Document_GetLanguageA(TQlxPdf_Document* document, char* buffer, size_t size);
/* Stores the tag as a text string; NULL or empty removes Lang. There is no
 * writability test: an opened document changes in memory only. The A variant
 * refuses a tag the locale cannot decode with code 3. */
bool QlxPdf_Document_SetLanguageW(TQlxPdf_Document* document, const unsigned short* language);
bool QlxPdf_Document_SetLanguageA(TQlxPdf_Document* document, const char* language);
/* The ICC-based colour space of the document's first PDF/A output intent
 * (S /GTS_PDFA1 with a profile stream), with the intent's texts, which
 * QlxPdf_Document_SetOutputIntent writes again; NULL with code 0 without
 * one. */
TQlxPdfContent_IccBasedColorSpace* QlxPdf_Document_GetOutputIntent(TQlxPdf_Document* document);
/* Embeds the data as a file of a document being created, under name. Code 3
 * for an invalid document, "The document is not writable.", an empty name,
 * no data or a date out of range; 4 for a stream that does not read; 18
 * "Embedded files are not allowed in PDF/A-1." and, in PDF/A-2, 18 "PDF/A-2
 * does not allow embedding of files types other than PDF/A-1 and PDF/A-2."
 * for data that is no unencrypted PDF/A-1 or PDF/A-2 file. PDF/A-3 takes
 * any data. The handle has no functions of its own yet; it can be
 * released. */
TQlxPdf_FileReference* QlxPdf_FileReference_CreateW(
    TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* data, const unsigned short* name,
    const unsigned short* mediaType, const unsigned short* description, const TQlxSys_Date* modificationDate);
TQlxPdf_FileReference* QlxPdf_FileReference_CreateA(TQlxPdf_Document* document,
                                                    const TQlxSys_StreamDescriptor* data, const char* name,
                                                    const char* mediaType, const char* description,
                                                    const TQlxSys_Date* modificationDate);
/* Not supported yet: code 1 for a valid page. */
size_t QlxPdf_Page_GetPageLabelW(TQlxPdf_Page* page, unsigned short* buffer, size_t size);
size_t QlxPdf_Page_GetPageLabelA(TQlxPdf_Page* page, char* buffer, size_t size);
/* Adds a folder to the installed fonts; code 5 "Directory does not exist."
 * for anything but an existing directory. */
bool Qlx_Sdk_AddFontDirectoryW(const unsigned short* path);
bool Qlx_Sdk_AddFontDirectoryA(const char* path);

/* ---- Navigation: destinations -------------------------------------------------------
 * A destination is a named destination (a name looked up in the catalog's
 * Dests dictionary, or a string looked up in the Dests name tree) or a
 * direct destination, the array [page kind values...]. Every destination
 * handle is a child of its document; two handles over one PDF object are
 * Qlx_Equals and hash alike, whatever their type. Coordinates are in the
 * page's coordinates as it is displayed (see "Pages"), converted from and to
 * the page's own space. An integer page element (files in the wild use it)
 * is read as the page of that number + 1. Fit-width and fit-height
 * destinations are written with a null coordinate, which keeps the viewer's.
 * Invalid handles: code 2, except the document argument of the create
 * functions (code 3). Coordinates and zooms given must be finite (code 3);
 * a null pointer leaves a value out. */

typedef struct TQlxPdfNav_NamedDestination TQlxPdfNav_NamedDestination;
typedef struct TQlxPdfNav_DirectDestination TQlxPdfNav_DirectDestination;
typedef struct TQlxPdfNav_LocationZoomDestination TQlxPdfNav_LocationZoomDestination;
typedef struct TQlxPdfNav_FitPageDestination TQlxPdfNav_FitPageDestination;
typedef struct TQlxPdfNav_FitWidthDestination TQlxPdfNav_FitWidthDestination;
typedef struct TQlxPdfNav_FitHeightDestination TQlxPdfNav_FitHeightDestination;
typedef struct TQlxPdfNav_FitRectangleDestination TQlxPdfNav_FitRectangleDestination;

/* The type of a destination handle; 0 and 2 only on failure. */
typedef int32_t TQlxPdfNav_DestinationType;
enum {
    QLX_DESTINATION_DESTINATION = 0,
    QLX_DESTINATION_NAMED = 1,
    QLX_DESTINATION_DIRECT = 2,
    QLX_DESTINATION_LOCATION_ZOOM = 3,
    QLX_DESTINATION_FIT_PAGE = 4,
    QLX_DESTINATION_FIT_WIDTH = 5,
    QLX_DESTINATION_FIT_HEIGHT = 6,
    QLX_DESTINATION_FIT_RECTANGLE = 7,
};

/* The kind of a direct destination: XYZ; Fit and FitB; FitH and FitBH; FitV
 * and FitBV; FitR. 0 only on failure. */
typedef int32_t TQlxPdfNav_DirectDestinationType;
enum {
    QLX_DIRECT_DESTINATION_DIRECT = 0,
    QLX_DIRECT_DESTINATION_LOCATION_ZOOM = 1,
    QLX_DIRECT_DESTINATION_FIT_PAGE = 2,
    QLX_DIRECT_DESTINATION_FIT_WIDTH = 3,
    QLX_DIRECT_DESTINATION_FIT_HEIGHT = 4,
    QLX_DIRECT_DESTINATION_FIT_RECTANGLE = 5,
};

TQlxPdfNav_DestinationType QlxPdfNav_Destination_GetType(TQlxPdfNav_Destination* destination);
/* The direct destination: a direct destination itself with one more
 * reference (release it twice), else a new handle; NULL with code 0 when a
 * name is not found. Names of an output document are entered in its
 * catalog when it closes, and until then do not resolve. */
TQlxPdfNav_DirectDestination* QlxPdfNav_Destination_GetTarget(TQlxPdfNav_Destination* destination);
TQlxPdfNav_DirectDestinationType QlxPdfNav_DirectDestination_GetType(
    TQlxPdfNav_DirectDestination* destination);
/* A new handle of the target page; code 16 when the document has no such
 * page. */
TQlxPdf_Page* QlxPdfNav_DirectDestination_GetPage(TQlxPdfNav_DirectDestination* destination);

/* Enters target under name in the output document's destination name tree:
 * code 3 for a document without output document, a null name or an invalid
 * target or one of another document; 22 for a name already entered. */
TQlxPdfNav_NamedDestination* QlxPdfNav_NamedDestination_CreateW(TQlxPdf_Document* document,
                                                                const unsigned short* name,
                                                                TQlxPdfNav_DirectDestination* target);
TQlxPdfNav_NamedDestination* QlxPdfNav_NamedDestination_CreateA(TQlxPdf_Document* document, const char* name,
                                                                TQlxPdfNav_DirectDestination* target);
/* The name with its terminator (a name object read as UTF-8: 0 when it is
 * none). */
size_t QlxPdfNav_NamedDestination_GetNameW(TQlxPdfNav_NamedDestination* destination, unsigned short* buffer,
                                           size_t size);
size_t QlxPdfNav_NamedDestination_GetNameA(TQlxPdfNav_NamedDestination* destination, char* buffer,
                                           size_t size);

/* The create functions: code 3 for an invalid document, one without output
 * document ("The document is not writable."), and a page that is invalid or
 * of another output document. */
TQlxPdfNav_LocationZoomDestination* QlxPdfNav_LocationZoomDestination_Create(TQlxPdf_Document* document,
                                                                             TQlxPdf_Page* page,
                                                                             const double* left,
                                                                             const double* top,
                                                                             const double* zoom);
/* Each false with code 0 when the value is absent; code 3 for a null
 * result pointer. A zoom of 0 keeps the viewer's and reads as absent. */
bool QlxPdfNav_LocationZoomDestination_GetLeft(TQlxPdfNav_LocationZoomDestination* destination, double* left);
bool QlxPdfNav_LocationZoomDestination_GetTop(TQlxPdfNav_LocationZoomDestination* destination, double* top);
bool QlxPdfNav_LocationZoomDestination_GetZoom(TQlxPdfNav_LocationZoomDestination* destination, double* zoom);
/* fitActualContent selects the B kinds, which fit the bounding box of the
 * page's contents. */
TQlxPdfNav_FitPageDestination* QlxPdfNav_FitPageDestination_Create(TQlxPdf_Document* document,
                                                                   TQlxPdf_Page* page, bool fitActualContent);
TQlxPdfNav_FitWidthDestination* QlxPdfNav_FitWidthDestination_Create(TQlxPdf_Document* document,
                                                                     TQlxPdf_Page* page,
                                                                     bool fitActualContent);
TQlxPdfNav_FitHeightDestination* QlxPdfNav_FitHeightDestination_Create(TQlxPdf_Document* document,
                                                                       TQlxPdf_Page* page,
                                                                       bool fitActualContent);
bool QlxPdfNav_FitPageDestination_GetFitActualContent(TQlxPdfNav_FitPageDestination* destination);
bool QlxPdfNav_FitWidthDestination_GetFitActualContent(TQlxPdfNav_FitWidthDestination* destination);
bool QlxPdfNav_FitHeightDestination_GetFitActualContent(TQlxPdfNav_FitHeightDestination* destination);
/* Code 3 for a null rectangle. */
TQlxPdfNav_FitRectangleDestination* QlxPdfNav_FitRectangleDestination_Create(
    TQlxPdf_Document* document, TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* rectangle);
/* The rectangle with its corners ordered; an absent value reads as 0. */
bool QlxPdfNav_FitRectangleDestination_GetRectangle(TQlxPdfNav_FitRectangleDestination* destination,
                                                    TQlxGeomReal_Rectangle* rectangle);

/* ---- Navigation: the outline --------------------------------------------------------
 * The outline of a document (QlxPdf_Document_GetOutline) as lists of items;
 * each list and item handle is a child of its document, two item handles
 * over one item are Qlx_Equals. Items are created or copied outside the
 * outline and join it when added to a list that leads to the root. A
 * damaged outline is read as far as it stays a tree: a /Next or /First that
 * leads back to an item already read ends the list there. The modifying
 * functions and setters need an output document: code 1 "The document is
 * not writable." otherwise. Invalid handles: code 2, except the document
 * argument of the create and copy functions (code 3). */

typedef struct TQlxPdfNav_OutlineItem TQlxPdfNav_OutlineItem;
typedef struct TQlxPdfNav_OutlineCopyOptions TQlxPdfNav_OutlineCopyOptions;

/* Code 3 for a null title, an invalid destination and one of another
 * document. */
TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_CreateW(TQlxPdf_Document* document, const unsigned short* title,
                                                      TQlxPdfNav_Destination* destination);
TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_CreateA(TQlxPdf_Document* document, const char* title,
                                                      TQlxPdfNav_Destination* destination);
/* item of an opened document copied with its subtree into document, under
 * options (NULL: logical structure and named destinations copied). Code 3
 * "The document contains implicitly copied outline items." after a page
 * copy with outline items; from the first copy on, page copies refuse to
 * copy outline items. */
TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_Copy(TQlxPdf_Document* document, TQlxPdfNav_OutlineItem* item,
                                                   TQlxPdfNav_OutlineCopyOptions* options);
size_t QlxPdfNav_OutlineItem_GetTitleW(TQlxPdfNav_OutlineItem* item, unsigned short* buffer, size_t size);
size_t QlxPdfNav_OutlineItem_GetTitleA(TQlxPdfNav_OutlineItem* item, char* buffer, size_t size);
bool QlxPdfNav_OutlineItem_SetTitleW(TQlxPdfNav_OutlineItem* item, const unsigned short* title);
bool QlxPdfNav_OutlineItem_SetTitleA(TQlxPdfNav_OutlineItem* item, const char* title);
bool QlxPdfNav_OutlineItem_GetBold(TQlxPdfNav_OutlineItem* item);
/* The other style flags stay as they are. */
bool QlxPdfNav_OutlineItem_SetBold(TQlxPdfNav_OutlineItem* item, bool bold);
bool QlxPdfNav_OutlineItem_GetItalic(TQlxPdfNav_OutlineItem* item);
bool QlxPdfNav_OutlineItem_SetItalic(TQlxPdfNav_OutlineItem* item, bool italic);
bool QlxPdfNav_OutlineItem_IsOpen(TQlxPdfNav_OutlineItem* item);
bool QlxPdfNav_OutlineItem_SetIsOpen(TQlxPdfNav_OutlineItem* item, bool open);
/* The D of the item's GoTo action, else its Dest; NULL with code 0 without
 * one (the D of other actions names a place in another file); code 3 "The
 * destination can only be extracted from an input document." for an item
 * of an output document. */
TQlxPdfNav_Destination* QlxPdfNav_OutlineItem_GetDestination(TQlxPdfNav_OutlineItem* item);
/* NULL removes the destination; code 3 for an invalid destination and "The
 * destination object belongs to a different document." */
bool QlxPdfNav_OutlineItem_SetDestination(TQlxPdfNav_OutlineItem* item, TQlxPdfNav_Destination* destination);
TQlxPdfNav_OutlineItemList* QlxPdfNav_OutlineItem_GetChildren(TQlxPdfNav_OutlineItem* item);

/* -1 for an invalid list. */
int QlxPdfNav_OutlineItemList_GetCount(TQlxPdfNav_OutlineItemList* list);
/* Code 3 "Index out of bounds." */
TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItemList_Get(TQlxPdfNav_OutlineItemList* list, int index);
/* Appends item: code 3 for an invalid item, "The outline item object
 * belongs to a different document.", "The outline item has already been
 * added to an outline tree." (adding an item twice) and "The outline item
 * cannot be added below itself." (into its own subtree). */
bool QlxPdfNav_OutlineItemList_Add(TQlxPdfNav_OutlineItemList* list, TQlxPdfNav_OutlineItem* item);
bool QlxPdfNav_OutlineItemList_Clear(TQlxPdfNav_OutlineItemList* list);
/* The item removed keeps its handle and may be added again. */
bool QlxPdfNav_OutlineItemList_Remove(TQlxPdfNav_OutlineItemList* list, int index);
/* Replaces the item at index, with the checks of adding. */
bool QlxPdfNav_OutlineItemList_Set(TQlxPdfNav_OutlineItemList* list, int index, TQlxPdfNav_OutlineItem* item);

/* Copy logical structure (default true) and the named-destination strategy
 * (default 1: names are copied with their entries; any other value
 * resolves them). Options belong to no document. */
TQlxPdfNav_OutlineCopyOptions* QlxPdfNav_OutlineCopyOptions_New(void);
bool QlxPdfNav_OutlineCopyOptions_GetCopyLogicalStructure(TQlxPdfNav_OutlineCopyOptions* options);
bool QlxPdfNav_OutlineCopyOptions_SetCopyLogicalStructure(TQlxPdfNav_OutlineCopyOptions* options, bool copy);
TQlxPdf_NamedDestinationCopyStrategy QlxPdfNav_OutlineCopyOptions_GetNamedDestinations(
    TQlxPdfNav_OutlineCopyOptions* options);
bool QlxPdfNav_OutlineCopyOptions_SetNamedDestinations(TQlxPdfNav_OutlineCopyOptions* options,
                                                       TQlxPdf_NamedDestinationCopyStrategy strategy);

/* ---- Groups ----------------------------------------------------------------
 * A group is a form XObject of a document being created, painted any number
 * of times by content generators. Create makes an empty group of the size
 * (zero and negative sizes taken), filled through a content generator on
 * GetContent; code 3 for an invalid document, a NULL size or one that is not
 * finite, 3 "The document is not writable.".
 * Under PDF/A-1 or below PDF 1.4 a group is made without transparency group;
 * all such groups become transparency groups when one of them is first
 * painted with transparency. CopyFromPage copies a page of an opened document
 * into a group under the options, NULL giving the default options with the
 * page's content; it is refused as a page copy is (codes 1, 3, 18; the
 * target is unchanged then) and gives code 4 when the copy fails.
 *
 * A boolean argument counts as true only when it is exactly 1. Isolated and
 * knockout give code 1 in an opened document and are refused with code 2 for
 * a group without group attributes or once it was painted or used as an
 * appearance. An invalid group gives code 2. */
typedef struct TQlxPdfContent_Group TQlxPdfContent_Group;
TQlxPdfContent_Group* QlxPdfContent_Group_Create(TQlxPdf_Document* document, const TQlxGeomReal_Size* size);
TQlxPdfContent_Group* QlxPdfContent_Group_CopyFromPage(TQlxPdf_Document* target, TQlxPdf_Page* page,
                                                       TQlxPdf_PageCopyOptions* options);
/* The bounding box mapped through the form's matrix; code 3 for NULL size. */
bool QlxPdfContent_Group_GetSize(TQlxPdfContent_Group* group, TQlxGeomReal_Size* size);
TQlxPdfContent_Content* QlxPdfContent_Group_GetContent(TQlxPdfContent_Group* group);
bool QlxPdfContent_Group_GetIsolated(TQlxPdfContent_Group* group);
bool QlxPdfContent_Group_SetIsolated(TQlxPdfContent_Group* group, bool isolated);
bool QlxPdfContent_Group_GetKnockout(TQlxPdfContent_Group* group);
bool QlxPdfContent_Group_SetKnockout(TQlxPdfContent_Group* group, bool knockout);
/* Paints the group, its bounding box mapped onto target (NULL: at the current
 * transformation, the transparency then staying in effect), with the blend
 * mode and alpha of transparency (NULL: Normal, 1). Code 3 for a missing
 * group, one of another document or one the content refuses (its content not
 * written, or interactive content painted before), 18 "Transparency is not
 * supported by the requested conformance level." for blending or alpha below
 * 1 under PDF/A-1 or below PDF 1.4. */
bool QlxPdfContent_ContentGenerator_PaintGroup(TQlxPdfContent_ContentGenerator* generator,
                                               TQlxPdfContent_Group* group,
                                               const TQlxGeomReal_Rectangle* target,
                                               TQlxPdfContent_Transparency* transparency);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_H */
