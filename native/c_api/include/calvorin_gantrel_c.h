/* C interface of libCalvorin_Gantrel.
 *
 * Every function reports its outcome through its return value and through the
 * calling thread's last error, a TQlx_ErrorCode (0 on success). Handles are
 * opaque pointers to reference-counted objects of the library.
 *
 * The header is plain C99 and also compiles as C++. */
#ifndef CALVORIN_GANTREL_C_H
#define CALVORIN_GANTREL_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of the interface. */
typedef int32_t TQlx_ErrorCode;

/* A PDF document opened or created through the interface. */
typedef struct TQlxPdf_Document TQlxPdf_Document;

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_H */
