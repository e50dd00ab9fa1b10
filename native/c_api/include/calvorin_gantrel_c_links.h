/* C interface of libCalvorin_Gantrel: links and viewer settings.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_LINKS_H
#define CALVORIN_GANTREL_C_LINKS_H

#include "calvorin_gantrel_c_annotations.h"
#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_metadata.h"
#include "calvorin_gantrel_c_navigation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Navigation: links --------------------------------------------------------------
 * The link annotations of a page (QlxPdf_Page_GetLinks) as handles of four
 * types: internal links go to a destination of the same document, web links
 * open a URI, embedded-PDF links open a PDF file embedded in the document,
 * and plain links are the others. A page lists a link that has a
 * destination (a named one only when the name is found), a URI action or an
 * embedded go-to action; links that launch programs, run scripts or open
 * other files are not listed. Every link handle is a child of its document;
 * two handles over one link are Qlx_Equals whatever their type. A handle
 * becomes invalid (code 2) when its link stops being of its type.
 *
 * Geometry is in the displayed coordinates of the page that holds the link
 * (see "Pages"); a link on no page, one just created or copied, keeps the
 * values it was made with until QlxPdfNav_LinkList_Add places it. Links are
 * created in a document being created: code 3 for an invalid document and
 * "The document is not writable." otherwise (QlxPdfNav_WebLink_-
 * CreateFromQuadrilateralsW: code 2 for an invalid document); code 3 for a
 * NULL or empty area or target, a target of another document, and for
 * rectangles and quadrilaterals whose values are not all finite. A link
 * from quadrilaterals has their hull widened by 1 on each side as its
 * rectangle. Invalid link and list handles: code 2. */

typedef struct TQlxPdfNav_Link TQlxPdfNav_Link;
typedef struct TQlxPdfNav_InternalLink TQlxPdfNav_InternalLink;
typedef struct TQlxPdfNav_WebLink TQlxPdfNav_WebLink;
typedef struct TQlxPdfNav_EmbeddedPdfLink TQlxPdfNav_EmbeddedPdfLink;

/* The type of a link handle; 0 also on failure. */
typedef int32_t TQlxPdfNav_LinkType;
enum {
    QLX_LINK_LINK = 0,
    QLX_LINK_INTERNAL = 1,
    QLX_LINK_WEB = 2,
    QLX_LINK_EMBEDDED_PDF = 3,
};

TQlxPdfNav_LinkType QlxPdfNav_Link_GetType(TQlxPdfNav_Link* link);
/* link of an opened document copied into document, on no page yet. Code 2
 * for an invalid document; 3 for an invalid link, a link of a document
 * being created, and "The document is not writable."; 18 when the
 * documents' conformance levels do not merge; 4 when nothing is copied. */
TQlxPdfNav_Link* QlxPdfNav_Link_Copy(TQlxPdf_Document* document, TQlxPdfNav_Link* link);
/* A new list, without parent, of the link's quadrilaterals (QuadPoints,
 * else its rectangle; empty for a rectangle of zeros). Code 16 when the
 * page's coordinates do not convert. */
TQlxGeomReal_QuadrilateralList* QlxPdfNav_Link_GetActiveArea(TQlxPdfNav_Link* link);
/* The rectangle, corners ordered; code 3 for a NULL result, 16 as above. */
bool QlxPdfNav_Link_GetBoundingBox(TQlxPdfNav_Link* link, TQlxGeomReal_Rectangle* box);
bool QlxPdfNav_Link_GetHidden(TQlxPdfNav_Link* link);
bool QlxPdfNav_Link_GetNoPrint(TQlxPdfNav_Link* link);
/* The border and colour of a link of a document being created (code 1 "The
 * document is not writable." otherwise): the stroke's width, dash array and
 * colour; NULL removes the colour, which hides the border. The stroke must
 * belong to the link's document ("The border style object belongs to a
 * different document.") and be a plain one, each code 3 otherwise: dash
 * phase 0, miter limit 10, butt caps, miter joins, opacity 1, normal blend
 * mode, a finite width. Its colour must be RGB: code 19 for gray and CMYK,
 * 3 for Lab, ICC-based, indexed, pattern, separation and DeviceN
 * colours. */
bool QlxPdfNav_Link_SetBorderStyle(TQlxPdfNav_Link* link, TQlxPdfContent_Stroke* stroke);

/* -1 for an invalid list. */
int QlxPdfNav_LinkList_GetCount(TQlxPdfNav_LinkList* list);
/* Code 3 for an index outside 0 to count - 1. */
TQlxPdfNav_Link* QlxPdfNav_LinkList_Get(TQlxPdfNav_LinkList* list, int index);
/* Places link on the list's page, its geometry converted into the page's
 * own space; no appearance is made for it. Code 1 "The document is not
 * writable."; 3 for an invalid link, "The link object belongs to a
 * different document." and "The link has already been added to a list."; 2
 * when the page does not take it. */
bool QlxPdfNav_LinkList_Add(TQlxPdfNav_LinkList* list, TQlxPdfNav_Link* link);

TQlxPdfNav_InternalLink* QlxPdfNav_InternalLink_Create(TQlxPdf_Document* document,
                                                       const TQlxGeomReal_Rectangle* rectangle,
                                                       TQlxPdfNav_Destination* destination);
TQlxPdfNav_InternalLink* QlxPdfNav_InternalLink_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals,
    TQlxPdfNav_Destination* destination);
/* The D of the link's go-to action, else its Dest; NULL with code 0
 * without. */
TQlxPdfNav_Destination* QlxPdfNav_InternalLink_GetDestination(TQlxPdfNav_InternalLink* link);

/* The URI is written as 7-bit ASCII, as PDF requires of URIs: characters
 * outside ASCII as their UTF-8 bytes, percent-encoded ("straße" becomes
 * "stra%C3%9Fe"). Code 3 for a NULL or empty URI. */
TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateW(TQlxPdf_Document* document,
                                              const TQlxGeomReal_Rectangle* rectangle,
                                              const unsigned short* uri);
TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateA(TQlxPdf_Document* document,
                                              const TQlxGeomReal_Rectangle* rectangle, const char* uri);
TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateFromQuadrilateralsW(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, const unsigned short* uri);
TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateFromQuadrilateralsA(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, const char* uri);
/* The URI as stored: a UTF-16 string with its byte-order mark decoded, any
 * other bytes read as PDFDocEncoding (ASCII as it is). 0 with code 0 when
 * the link has no action. */
size_t QlxPdfNav_WebLink_GetUriW(TQlxPdfNav_WebLink* link, unsigned short* buffer, size_t size);
size_t QlxPdfNav_WebLink_GetUriA(TQlxPdfNav_WebLink* link, char* buffer, size_t size);
/* A new URI action in place of the link's; code 1 "The document is not
 * writable.", 3 for a NULL or empty URI. */
bool QlxPdfNav_WebLink_SetUriW(TQlxPdfNav_WebLink* link, const unsigned short* uri);
bool QlxPdfNav_WebLink_SetUriA(TQlxPdfNav_WebLink* link, const char* uri);

/* A link that opens file, an embedded file of the document, always at its
 * first page ([0 /XYZ null null null]). Code 3 for an invalid file
 * reference, "The file reference object belongs to a different document."
 * and "The embedded file is not a PDF." for a file that does not open as
 * one (a file named *.pdf or *.PDF is taken as it is; one that needs a
 * password is taken). */
TQlxPdfNav_EmbeddedPdfLink* QlxPdfNav_EmbeddedPdfLink_Create(TQlxPdf_Document* document,
                                                             const TQlxGeomReal_Rectangle* rectangle,
                                                             TQlxPdf_FileReference* file);
TQlxPdfNav_EmbeddedPdfLink* QlxPdfNav_EmbeddedPdfLink_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdf_FileReference* file);
/* Whether the file opens in a new window: false with code 0 when the link
 * does not say; code 3 for a NULL result. */
bool QlxPdfNav_EmbeddedPdfLink_GetNewWindow(TQlxPdfNav_EmbeddedPdfLink* link, bool* newWindow);
/* NULL removes the setting; a value of exactly 1 is true. Only before the
 * link is on a page (code 2 after); code 1 "The document is not
 * writable.". */
bool QlxPdfNav_EmbeddedPdfLink_SetNewWindow(TQlxPdfNav_EmbeddedPdfLink* link, const bool* newWindow);

/* ---- Navigation: viewer settings ----------------------------------------------------
 * How a viewer presents the document when it opens it: page layout, the
 * navigation pane or full screen, and three viewer preferences. The
 * settings of QlxPdf_Document_GetViewerSettings read and write the
 * document's catalog as it is at each call; those of
 * QlxPdfNav_ViewerSettings_Copy hold a dictionary of their own until
 * QlxPdf_Document_SetViewerSettings writes it into their document's
 * catalog. The setters need a document being created (code 1 "The document
 * is not writable."); the boolean setters take 32-bit values and count
 * only 1 as true. Absent
 * values read as false with code 0. Invalid handles: code 2. */

/* 0 one page, 1 two pages with odd pages on the left, 2 with odd pages on
 * the right. */
typedef int32_t TQlxPdfNav_PageLayout;

/* The layout and whether pages follow one another (non-zero: continuous). */
typedef struct TQlxPdfNav_PageDisplay {
    TQlxPdfNav_PageLayout layout;
    int32_t continuous;
} TQlxPdfNav_PageDisplay;

/* An unknown layout name reads as one page, not continuous. */
bool QlxPdfNav_ViewerSettings_GetPageDisplay(TQlxPdfNav_ViewerSettings* settings,
                                             TQlxPdfNav_PageDisplay* display);
/* NULL removes the layout; a layout outside 0 to 2 changes nothing. */
bool QlxPdfNav_ViewerSettings_SetPageDisplay(TQlxPdfNav_ViewerSettings* settings,
                                             const TQlxPdfNav_PageDisplay* display);
/* In full screen, the pane shown when full screen is left; false with code
 * 0 when there is none. */
bool QlxPdfNav_ViewerSettings_GetActivePane(TQlxPdfNav_ViewerSettings* settings,
                                            TQlxPdfNav_ViewerNavigationPane* pane);
/* NULL removes the pane; a value outside 0 to 4 is 0. */
bool QlxPdfNav_ViewerSettings_SetActivePane(TQlxPdfNav_ViewerSettings* settings,
                                            const TQlxPdfNav_ViewerNavigationPane* pane);
bool QlxPdfNav_ViewerSettings_GetFullScreen(TQlxPdfNav_ViewerSettings* settings);
/* On keeps the pane for when full screen is left; off returns to it, and
 * without a pane to return to stays in full screen. */
bool QlxPdfNav_ViewerSettings_SetFullScreen(TQlxPdfNav_ViewerSettings* settings, int32_t fullScreen);
bool QlxPdfNav_ViewerSettings_GetHideToolbar(TQlxPdfNav_ViewerSettings* settings);
bool QlxPdfNav_ViewerSettings_SetHideToolbar(TQlxPdfNav_ViewerSettings* settings, int32_t hide);
bool QlxPdfNav_ViewerSettings_GetHideMenubar(TQlxPdfNav_ViewerSettings* settings);
bool QlxPdfNav_ViewerSettings_SetHideMenubar(TQlxPdfNav_ViewerSettings* settings, int32_t hide);
bool QlxPdfNav_ViewerSettings_GetDisplayDocumentTitle(TQlxPdfNav_ViewerSettings* settings);
bool QlxPdfNav_ViewerSettings_SetDisplayDocumentTitle(TQlxPdfNav_ViewerSettings* settings, int32_t display);
/* The settings of the opened document of settings, read from its catalog
 * (whatever settings holds), copied for document, a document being
 * created. Code 3 for an invalid document or settings, "The document is
 * not writable.", and settings of a document being created; 18 when the
 * conformance levels do not merge; 4 when nothing is copied. */
TQlxPdfNav_ViewerSettings* QlxPdfNav_ViewerSettings_Copy(TQlxPdf_Document* document,
                                                         TQlxPdfNav_ViewerSettings* settings);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_LINKS_H */
