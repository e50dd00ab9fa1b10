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

/* One header per family of functions; each includes the families whose
 * types it uses, so any of them may also be included alone. */
#include "calvorin_gantrel_c_annotation_kinds.h"
#include "calvorin_gantrel_c_annotations.h"
#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_documents.h"
#include "calvorin_gantrel_c_extraction.h"
#include "calvorin_gantrel_c_fieldkinds.h"
#include "calvorin_gantrel_c_files.h"
#include "calvorin_gantrel_c_forms.h"
#include "calvorin_gantrel_c_geometry.h"
#include "calvorin_gantrel_c_groups.h"
#include "calvorin_gantrel_c_images.h"
#include "calvorin_gantrel_c_links.h"
#include "calvorin_gantrel_c_metadata.h"
#include "calvorin_gantrel_c_navigation.h"
#include "calvorin_gantrel_c_signatures.h"
#include "calvorin_gantrel_c_structure.h"
#include "calvorin_gantrel_c_text.h"
#include "calvorin_gantrel_c_textfragments.h"

#endif /* CALVORIN_GANTREL_C_H */
