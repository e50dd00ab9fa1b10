/* C interface of libCalvorin_Gantrel: content extraction, content elements and their optional-content
 * membership.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_EXTRACTION_H
#define CALVORIN_GANTREL_C_EXTRACTION_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_groups.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Content extractor -------------------------------------------------------
 * An extractor reads the content of a page or group of a document opened for
 * reading, one element per painting operation, in the order of the content
 * stream: a path painted (a path that only clips gives none), an image, an
 * image mask, a shading, a text operation with its visible fragments, and a
 * painted group as the ungrouping mode says. Page content comes in the
 * page's logical coordinates (the crop box's lower left corner as origin,
 * the rotation undone), a group's in its own space.
 *
 * New: code 3 for a document without input document or content without
 * editable content behind it, 16 for a page whose logical transformation
 * cannot be inverted. An extractor has one reading position: GetIterator
 * restarts it, and every iterator of the extractor shares it, so that
 * MoveNext on one moves them all. MoveNext answers false at the end (code
 * 0), and false with code 10 and the core's text when the content cannot be
 * read, the current element being kept. GetValue gives a new handle of the
 * current element's kind, NULL (code 0) before the first MoveNext and after
 * the end. Elements stay valid when the iterator moves on or is closed.
 *
 * The ungrouping mode (0 for a new extractor) decides what a painted group
 * gives. Changing it while iterating affects only the groups reached
 * afterwards: a group being taken apart goes on with the mode it started
 * with, and so do the groups nested in it. Another value than 0, 1 and 2 is
 * stored and works as 0. */

typedef struct TQlxPdfContent_ContentExtractor TQlxPdfContent_ContentExtractor;
typedef struct TQlxPdfContent_ContentExtractorIterator TQlxPdfContent_ContentExtractorIterator;

typedef int32_t TQlxPdfContent_Ungrouping;
enum {
    /* Every painted group is one group element. */
    QLX_UNGROUPING_NONE = 0,
    /* A group is taken apart into its elements when that cannot change how
     * it renders: no transparency group options (isolated, knockout), no
     * soft mask, alpha 1 and the Normal blend mode; else it is one group
     * element. */
    QLX_UNGROUPING_SAFELY_UNGROUPABLE = 1,
    /* Every painted group is taken apart. */
    QLX_UNGROUPING_ALL = 2,
};

TQlxPdfContent_ContentExtractor* QlxPdfContent_ContentExtractor_New(TQlxPdfContent_Content* content);
TQlxPdfContent_ContentExtractorIterator* QlxPdfContent_ContentExtractor_GetIterator(
    TQlxPdfContent_ContentExtractor* extractor);
TQlxPdfContent_Ungrouping QlxPdfContent_ContentExtractor_GetUngrouping(
    TQlxPdfContent_ContentExtractor* extractor);
bool QlxPdfContent_ContentExtractor_SetUngrouping(TQlxPdfContent_ContentExtractor* extractor,
                                                  TQlxPdfContent_Ungrouping ungrouping);
bool QlxPdfContent_ContentExtractorIterator_MoveNext(TQlxPdfContent_ContentExtractorIterator* iterator);
TQlxPdfContent_ContentElement* QlxPdfContent_ContentExtractorIterator_GetValue(
    TQlxPdfContent_ContentExtractorIterator* iterator);

/* ---- Content elements --------------------------------------------------------
 * An element handle is of the class its type names; each kind may be passed
 * where a TQlxPdfContent_ContentElement is asked for (cast it). Handles of
 * one element are equal and hash alike, whatever their kind. A function of
 * one kind given an element of another kind fails with code 2.
 *
 * The transform maps the element's own space into the content's
 * coordinates: every transformation in force when it was painted, with the
 * matrices of groups taken apart and, for a group element, its own matrix.
 * The bounding box is in the element's own space: a path's geometry
 * (widened by half the line width on every side when stroked), the unit
 * square for images and image masks, the union of a text's fragments, a
 * group's or shading's box. GetTransform gives code 16 for a matrix that is
 * not valid. SetTransform makes the element's transform the one given; only
 * elements copied into a document being created take one (code 1 "The
 * document is not writable." otherwise), and it must be invertible with a
 * finite translation (code 3).
 *
 * Copy copies the element with its resources into a document being created,
 * where a content generator can append it; resources several copied
 * elements of one opened document share are copied once. The target and the
 * element must be valid (code 3), the target being created (3 "The document
 * is not writable."), the element of a document opened for reading (3); the
 * target must take the source's conformance (18), and under PDF/A level a
 * nothing is copied (18); a failing copy gives 4, or 10 with the core's text.
 * CopyWithoutContent copies a group element with an empty group after the
 * same checks, level a allowed; a content generator on the group's content
 * fills it, after which it can be painted or appended. */

typedef int32_t TQlxPdfContent_ContentElementType;
enum {
    QLX_CONTENT_ELEMENT_UNKNOWN = 0,
    QLX_CONTENT_ELEMENT_TEXT = 1,
    QLX_CONTENT_ELEMENT_GROUP = 2,
    QLX_CONTENT_ELEMENT_PATH = 3,
    QLX_CONTENT_ELEMENT_IMAGE = 4,
    QLX_CONTENT_ELEMENT_IMAGE_MASK = 5,
    QLX_CONTENT_ELEMENT_SHADING = 6,
};

typedef struct TQlxPdfContent_TextElement TQlxPdfContent_TextElement;
typedef struct TQlxPdfContent_GroupElement TQlxPdfContent_GroupElement;
typedef struct TQlxPdfContent_PathElement TQlxPdfContent_PathElement;
typedef struct TQlxPdfContent_ImageElement TQlxPdfContent_ImageElement;
typedef struct TQlxPdfContent_ImageMaskElement TQlxPdfContent_ImageMaskElement;
typedef struct TQlxPdfContent_ShadingElement TQlxPdfContent_ShadingElement;
typedef struct TQlxPdfContent_OptionalContentMembership TQlxPdfContent_OptionalContentMembership;

TQlxPdfContent_ContentElementType QlxPdfContent_ContentElement_GetType(
    TQlxPdfContent_ContentElement* element);
bool QlxPdfContent_ContentElement_GetBoundingBox(TQlxPdfContent_ContentElement* element,
                                                 TQlxGeomReal_Rectangle* box);
bool QlxPdfContent_ContentElement_GetTransform(TQlxPdfContent_ContentElement* element,
                                               TQlxGeomReal_AffineTransform* transform);
bool QlxPdfContent_ContentElement_SetTransform(TQlxPdfContent_ContentElement* element,
                                               const TQlxGeomReal_AffineTransform* transform);
/* The membership has no parent: it stays valid, even closed, as long as it
 * is referenced. */
TQlxPdfContent_OptionalContentMembership* QlxPdfContent_ContentElement_GetOcm(
    TQlxPdfContent_ContentElement* element);
TQlxPdfContent_ContentElement* QlxPdfContent_ContentElement_Copy(TQlxPdf_Document* target,
                                                                 TQlxPdfContent_ContentElement* element);

/* The text, whose fragments are read with the text fragment functions. */
TQlxPdfContent_Text* QlxPdfContent_TextElement_GetText(TQlxPdfContent_TextElement* element);
/* The group of an extracted element cannot take content (a content
 * generator refuses it); that of CopyWithoutContent takes it once. */
TQlxPdfContent_Group* QlxPdfContent_GroupElement_GetGroup(TQlxPdfContent_GroupElement* element);
TQlxPdfContent_GroupElement* QlxPdfContent_GroupElement_CopyWithoutContent(
    TQlxPdf_Document* target, TQlxPdfContent_GroupElement* element);
/* The path, which QlxPdfContent_Path_GetIterator walks. */
TQlxPdfContent_Path* QlxPdfContent_PathElement_GetPath(TQlxPdfContent_PathElement* element);
/* The box of the path's geometry without line width; false with code 0 for
 * an element that is no path. */
bool QlxPdfContent_PathElement_GetAlignmentBox(TQlxPdfContent_PathElement* element,
                                               TQlxGeomReal_Rectangle* box);
/* Copies of the painting parameters; NULL (code 0) for a path not stroked
 * or not filled. */
TQlxPdfContent_Stroke* QlxPdfContent_PathElement_GetStroke(TQlxPdfContent_PathElement* element);
TQlxPdfContent_Fill* QlxPdfContent_PathElement_GetFill(TQlxPdfContent_PathElement* element);
/* The image painted, which can be extracted into an image file. */
TQlxPdfContent_Image* QlxPdfContent_ImageElement_GetImage(TQlxPdfContent_ImageElement* element);
TQlxPdfContent_ImageMask* QlxPdfContent_ImageMaskElement_GetImageMask(
    TQlxPdfContent_ImageMaskElement* element);
/* A copy of the paint the mask is painted with. */
TQlxPdfContent_Paint* QlxPdfContent_ImageMaskElement_GetPaint(TQlxPdfContent_ImageMaskElement* element);

/* ---- Optional-content membership ---------------------------------------------
 * Whether an element is shown with the optional-content groups' present
 * states, and the condition as an expression over the groups' positions in
 * the document's list of groups:
 * a group alone is its position ("3"); a membership dictionary joins its
 * groups by its policy, AnyOn (the default) "0 || 2", AllOn "0 && 2",
 * AnyOff "!0 || !2", AllOff "!0 && !2"; optional content nested in other
 * optional content gives "(outer) && (inner)". An element outside optional
 * content is visible with an empty expression. A membership dictionary's
 * visibility expression (VE) is not taken into account: its groups and
 * policy decide. DependsOn tells whether the group's position is among the
 * expression's; code 2 for a missing group. The expression holds only
 * digits, spaces, "!", "&", "|" and parentheses. GetExpressionW and
 * GetExpressionA give 0 (code 0) for too small a buffer and write nothing. */

bool QlxPdfContent_OptionalContentMembership_IsVisible(TQlxPdfContent_OptionalContentMembership* membership);
bool QlxPdfContent_OptionalContentMembership_DependsOn(TQlxPdfContent_OptionalContentMembership* membership,
                                                       TQlxPdf_OptionalContentGroup* group);
size_t QlxPdfContent_OptionalContentMembership_GetExpressionW(
    TQlxPdfContent_OptionalContentMembership* membership, unsigned short* buffer, size_t size);
size_t QlxPdfContent_OptionalContentMembership_GetExpressionA(
    TQlxPdfContent_OptionalContentMembership* membership, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_EXTRACTION_H */
