/* C interface of libCalvorin_Gantrel: destinations and the outline.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_NAVIGATION_H
#define CALVORIN_GANTREL_C_NAVIGATION_H

#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_documents.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_NAVIGATION_H */
