/* C interface of libCalvorin_Gantrel: error codes, handles and plain types, the last error, start-up and
 * reference counts, stream descriptors.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_CORE_H
#define CALVORIN_GANTREL_C_CORE_H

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
typedef struct TQlxPdf_OptionalContentGroup TQlxPdf_OptionalContentGroup;
typedef struct TQlxPdf_OptionalContentGroupList TQlxPdf_OptionalContentGroupList;
typedef struct TQlxPdfContent_ContentElement TQlxPdfContent_ContentElement;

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
 * handle it is given: pass each only the type it names. A content or text
 * generator whose document was closed first (which closed the generator)
 * gives false with code 2, and its reference is given back too. */
bool QlxPdf_Document_Close(TQlxPdf_Document* document);
bool QlxPdfContent_ContentGenerator_Close(TQlxPdfContent_ContentGenerator* generator);
bool QlxPdfContent_PathGenerator_Close(TQlxPdfContent_PathGenerator* generator);
bool QlxPdfContent_TextGenerator_Close(TQlxPdfContent_TextGenerator* generator);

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
 * standard error and returns false, leaving the descriptor alone. The
 * library takes the path for the stream's file name until the descriptor is
 * closed: an exchange file finds its PDF beside it, and an FDF file written
 * for a document names the document by it. The W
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

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_CORE_H */
