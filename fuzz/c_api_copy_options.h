/* The page-copy options of the first host, shared by the C test of page
 * copies and the documents fuzz target: links, form fields, unsigned
 * signatures and annotations removed, neither outline items, associated
 * files nor structure copied, named destinations resolved, resources
 * shared. Plain C, for C hosts and C++ alike. */
#ifndef C_API_COPY_OPTIONS_H
#define C_API_COPY_OPTIONS_H

#include "calvorin_gantrel_c.h"

static inline TQlxPdf_PageCopyOptions* HostCopyOptions(void) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetLinks(options, 3);
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    QlxPdf_PageCopyOptions_SetAnnotations(options, 3);
    QlxPdf_PageCopyOptions_SetCopyOutlineItems(options, false);
    QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(options, false);
    QlxPdf_PageCopyOptions_SetCopyLogicalStructure(options, false);
    QlxPdf_PageCopyOptions_SetNamedDestinations(options, 2);
    return options;
}

#endif
