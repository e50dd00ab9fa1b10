/* Compiled as C99 with -pedantic -Werror and the prototype warnings: the
 * public C header must stay plain C. */
#include "calvorin_gantrel_c.h"

TQlx_ErrorCode cvrn_header_check(TQlxPdf_Document* document);

TQlx_ErrorCode cvrn_header_check(TQlxPdf_Document* document) {
    return document == NULL ? QLX_ERROR_ILLEGAL_ARGUMENT : Qlx_GetLastError();
}
