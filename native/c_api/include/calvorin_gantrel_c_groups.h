/* C interface of libCalvorin_Gantrel: groups.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_GROUPS_H
#define CALVORIN_GANTREL_C_GROUPS_H

#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#endif /* CALVORIN_GANTREL_C_GROUPS_H */
