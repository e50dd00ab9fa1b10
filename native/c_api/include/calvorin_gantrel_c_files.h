/* C interface of libCalvorin_Gantrel: file references (files embedded in a
 * document) and the lists of a document's embedded files.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_FILES_H
#define CALVORIN_GANTREL_C_FILES_H

#include "calvorin_gantrel_c_core.h"
#include "calvorin_gantrel_c_metadata.h"

#ifdef __cplusplus
extern "C" {
#endif /* CALVORIN_GANTREL_C_FILES_H */

/* ---- File references -------------------------------------------------------
 * An embedded file of a document: its data, name, description, media type,
 * modification date and association relationship. A file reference is
 * obtained from a list below, from QlxPdf_FileReference_CreateW or _Copy,
 * or from a file-attachment annotation; it is a child of its document.
 * Invalid file references: code 2. */

/* The file name. Code 16 for a file without name; 3 for a buffer too small
 * (0 then). The A variant answers 0 with code 0 for a file without name. */
size_t QlxPdf_FileReference_GetNameW(TQlxPdf_FileReference* file, unsigned short* buffer, size_t size);
size_t QlxPdf_FileReference_GetNameA(TQlxPdf_FileReference* file, char* buffer, size_t size);
/* The description; 0 with code 0 without one; the W variant gives code 3 for
 * a buffer too small. */
size_t QlxPdf_FileReference_GetDescriptionW(TQlxPdf_FileReference* file, unsigned short* buffer, size_t size);
size_t QlxPdf_FileReference_GetDescriptionA(TQlxPdf_FileReference* file, char* buffer, size_t size);
/* The media type ("application/octet-stream" for a new file without one) and
 * the association relationship ("Unspecified" for a new file; the empty text
 * for a loaded file without AFRelationship). Unlike other A functions, the
 * A variants always return the length including the terminator and leave a
 * buffer too small untouched. */
size_t QlxPdf_FileReference_GetMediaTypeA(TQlxPdf_FileReference* file, char* buffer, size_t size);
size_t QlxPdf_FileReference_GetMediaTypeW(TQlxPdf_FileReference* file, unsigned short* buffer, size_t size);
size_t QlxPdf_FileReference_GetAssociationRelationshipA(TQlxPdf_FileReference* file, char* buffer,
                                                        size_t size);
size_t QlxPdf_FileReference_GetAssociationRelationshipW(TQlxPdf_FileReference* file, unsigned short* buffer,
                                                        size_t size);
/* Sets the relationship ("Source", "Data", "Alternative", "Supplement",
 * ...); NULL sets the empty name. Code 1 "The document is not writable." for
 * a file of an opened document. */
bool QlxPdf_FileReference_SetAssociationRelationshipA(TQlxPdf_FileReference* file, const char* relationship);
bool QlxPdf_FileReference_SetAssociationRelationshipW(TQlxPdf_FileReference* file,
                                                      const unsigned short* relationship);
/* The modification date; false with code 0 when the file has no valid one.
 * Code 2 also for a NULL date. */
bool QlxPdf_FileReference_GetModificationDate(TQlxPdf_FileReference* file, TQlxSys_Date* date);
/* Fills descriptor with a read-only stream of the file's data from its
 * start (release it with QlxSys_StreamDescriptor_Release); every call starts
 * the file's one data stream again. False with code 0 for a file without
 * data; code 3 for a NULL descriptor. */
bool QlxPdf_FileReference_GetData(TQlxPdf_FileReference* file, TQlxSys_StreamDescriptor* descriptor);
/* A copy of a file of an opened document for target, a document being
 * created, after target took the source's conformance into its own; the
 * copy is in no list of target until added to one. Code 3 for an invalid
 * target or file, "The document is not writable." for an opened target, 3
 * for a file of a created document; 18 when the conformances do not
 * combine; 4 when the copy fails. */
TQlxPdf_FileReference* QlxPdf_FileReference_Copy(TQlxPdf_Document* target, TQlxPdf_FileReference* file);

/* ---- File-reference lists --------------------------------------------------
 * A live view of a document's embedded files of one kind, read anew at each
 * call; Get gives a new file reference. Invalid lists: code 2 (GetCount -1).
 *   - The plain embedded files: neither associated with an object nor
 *     attached to an annotation. Get hands out the document's own file, so a
 *     change through it is a change of the document's file.
 *   - The files associated with the document: the catalog's AF array. Get
 *     with any index gives code 16 "AF entry in catalogue of the PDF is not
 *     an array." when there is no such array.
 *   - All embedded files: the EmbeddedFiles tree and the files of
 *     file-attachment annotations, as read when first asked for; it cannot
 *     be added to (code 3).
 * Get: code 3 "Index out of bounds." outside 0 to count - 1, 16 for an
 * entry that does not load as a file.
 * Add (to a document being created; each file once):
 *   - code 1 "The document is not writable."; 3 for an invalid file, "The
 *     file reference object belongs to a different document.", a file of a
 *     file-attachment annotation, and (plain list) a file associated with
 *     a page;
 *   - plain list: 18 in a PDF/A-3 document, which wants its embedded files
 *     associated; then 22 for a file added before;
 *   - associated list: 22 for a file added before; a document without
 *     conformance becomes PDF 2.0, one that is neither PDF/A-3 nor PDF 2.0
 *     gives 18 "Associated files are not supported in <conformance>.";
 *   - 10 when the file cannot be written. */

TQlxPdf_FileReferenceList* QlxPdf_Document_GetPlainEmbeddedFiles(TQlxPdf_Document* document);
TQlxPdf_FileReferenceList* QlxPdf_Document_GetAssociatedFiles(TQlxPdf_Document* document);
TQlxPdf_FileReferenceList* QlxPdf_Document_GetAllEmbeddedFiles(TQlxPdf_Document* document);
int QlxPdf_FileReferenceList_GetCount(TQlxPdf_FileReferenceList* list);
TQlxPdf_FileReference* QlxPdf_FileReferenceList_Get(TQlxPdf_FileReferenceList* list, int index);
bool QlxPdf_FileReferenceList_Add(TQlxPdf_FileReferenceList* list, TQlxPdf_FileReference* file);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_FILES_H */
