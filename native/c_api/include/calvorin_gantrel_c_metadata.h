/* C interface of libCalvorin_Gantrel: metadata, custom information entries and document-level functions.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_METADATA_H
#define CALVORIN_GANTREL_C_METADATA_H

#include "calvorin_gantrel_c_annotations.h"
#include "calvorin_gantrel_c_content.h"
#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Metadata, custom information entries and document-level functions ----
 * A metadata handle gives the document information and XMP of a document or
 * page; it is a child of that document and shares its metadata, so changes
 * through it change the document's (installed metadata is written when the
 * document closes). Changes need a document being created: the setters give
 * code 1 "The document is not writable." on an opened one. Text getters
 * follow "Text" above and answer 0 with code 0 for an absent entry. */

typedef struct TQlxPdf_Metadata TQlxPdf_Metadata;
typedef struct TQlx_StringMap TQlx_StringMap;
typedef struct TQlxPdf_FileReference TQlxPdf_FileReference;

TQlxPdf_Metadata* QlxPdf_Document_GetMetadata(TQlxPdf_Document* document);
/* Installs metadata of this document (code 3 for NULL, or "The metadata
 * object belongs to a different document."). */
bool QlxPdf_Document_SetMetadata(TQlxPdf_Document* document, TQlxPdf_Metadata* metadata);
/* NULL with code 0 for a page without metadata. */
TQlxPdf_Metadata* QlxPdf_Page_GetMetadata(TQlxPdf_Page* page);
/* NULL metadata removes the page's metadata. */
bool QlxPdf_Page_SetMetadata(TQlxPdf_Page* page, TQlxPdf_Metadata* metadata);
/* New metadata of a document being created, from an XMP packet (NULL: empty),
 * to be installed with a set call. Code 3 for an invalid document and "The
 * document is not writable."; 4 for a stream that does not read; 16 for no
 * readable packet. */
TQlxPdf_Metadata* QlxPdf_Metadata_Create(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* xmp);
/* Metadata of an opened document copied into target, not installed. Code 3
 * for an invalid argument, "The document is not writable." and metadata of a
 * created document; 18 when target cannot take the source's conformance; 4
 * when the copy fails. */
TQlxPdf_Metadata* QlxPdf_Metadata_Copy(TQlxPdf_Document* target, TQlxPdf_Metadata* metadata);
/* Fills descriptor with a read-only stream of the XMP packet (the unchanged
 * bytes of the file or of QlxPdf_Metadata_Create, else the packet written
 * anew), to be released with QlxSys_StreamDescriptor_Release; false with code
 * 0 without packet. */
bool QlxPdf_Metadata_GetXmp(TQlxPdf_Metadata* metadata, TQlxSys_StreamDescriptor* descriptor);
/* A NULL text removes the entry. */
size_t QlxPdf_Metadata_GetTitleW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetTitleA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetTitleW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetTitleA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetAuthorW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetAuthorA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetAuthorW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetAuthorA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetSubjectW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetSubjectA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetSubjectW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetSubjectA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetKeywordsW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetKeywordsA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetKeywordsW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetKeywordsA(TQlxPdf_Metadata* metadata, const char* text);
size_t QlxPdf_Metadata_GetCreatorW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetCreatorA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
bool QlxPdf_Metadata_SetCreatorW(TQlxPdf_Metadata* metadata, const unsigned short* text);
bool QlxPdf_Metadata_SetCreatorA(TQlxPdf_Metadata* metadata, const char* text);
/* The producer and the modification date are set when the document is
 * written. */
size_t QlxPdf_Metadata_GetProducerW(TQlxPdf_Metadata* metadata, unsigned short* buffer, size_t size);
size_t QlxPdf_Metadata_GetProducerA(TQlxPdf_Metadata* metadata, char* buffer, size_t size);
/* False with code 0 for an absent date, code 16 for a date that reads as all
 * zero; a NULL date only tests. */
bool QlxPdf_Metadata_GetCreationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date);
bool QlxPdf_Metadata_GetModificationDate(TQlxPdf_Metadata* metadata, TQlxSys_Date* date);
/* A NULL date removes it; a date out of range gives code 3 (see
 * TQlxSys_Date). */
bool QlxPdf_Metadata_SetCreationDate(TQlxPdf_Metadata* metadata, const TQlxSys_Date* date);

/* The custom entries of the information dictionary, a view over it: the
 * entries whose keys are UTF-8 and none of "Title", "Author", "Subject",
 * "Keywords", "CreationDate", "ModDate", "Creator", "Producer", "Trapped"
 * (compared case-sensitively: "title" is a custom key) and whose values are
 * strings. A position is the entry's row in the dictionary, kept when other
 * entries are removed; iterate with GetBegin, GetNext and GetEnd (all 0
 * without dictionary). Invalid maps give -1 (0 for lengths) with code 2. */
TQlx_StringMap* QlxPdf_Metadata_GetCustomEntries(TQlxPdf_Metadata* metadata);
int Qlx_StringMap_GetCount(TQlx_StringMap* map);
int Qlx_StringMap_GetSize(TQlx_StringMap* map);
int Qlx_StringMap_GetBegin(TQlx_StringMap* map);
int Qlx_StringMap_GetEnd(TQlx_StringMap* map);
int Qlx_StringMap_GetNext(TQlx_StringMap* map, int position);
/* The position of a custom entry; -1 with code 5 for any other key. */
int Qlx_StringMap_GetW(TQlx_StringMap* map, const unsigned short* key);
int Qlx_StringMap_GetA(TQlx_StringMap* map, const char* key);
/* GetKey, GetValue, SetValue and Remove act on the entry at the position,
 * whether custom or standard (SetValue of a standard key goes through the
 * metadata and so also changes the XMP); a position without entry gives
 * code 3. A key that is not UTF-8 reads as 0. A value that is not a string
 * reads as the empty text. */
size_t Qlx_StringMap_GetKeyW(TQlx_StringMap* map, int position, unsigned short* buffer, size_t size);
size_t Qlx_StringMap_GetKeyA(TQlx_StringMap* map, int position, char* buffer, size_t size);
size_t Qlx_StringMap_GetValueW(TQlx_StringMap* map, int position, unsigned short* buffer, size_t size);
size_t Qlx_StringMap_GetValueA(TQlx_StringMap* map, int position, char* buffer, size_t size);
/* A NULL value stores the empty text; a date or Trapped value that does not
 * read leaves the entry as it was and still answers true. */
bool Qlx_StringMap_SetValueW(TQlx_StringMap* map, int position, const unsigned short* value);
bool Qlx_StringMap_SetValueA(TQlx_StringMap* map, int position, const char* value);
/* Code 3 (no text) on an opened document. Clear removes the custom entries
 * only. */
bool Qlx_StringMap_Remove(TQlx_StringMap* map, int position);
bool Qlx_StringMap_Clear(TQlx_StringMap* map);
/* Adds or replaces a custom entry as a text string, creating the
 * dictionary when needed. Code 3 for a NULL key or value and for a standard
 * key. */
bool Qlx_StringMap_SetW(TQlx_StringMap* map, const unsigned short* key, const unsigned short* value);
bool Qlx_StringMap_SetA(TQlx_StringMap* map, const char* key, const char* value);

/* The catalog's Lang; 0 with code 0 without one, code 2 for a Lang that is
 * no string. */
size_t QlxPdf_Document_GetLanguageW(TQlxPdf_Document* document, unsigned short* buffer, size_t size);
size_t QlxPdf_Document_GetLanguageA(TQlxPdf_Document* document, char* buffer, size_t size);
/* Stores the tag as a text string; NULL or empty removes Lang. There is no
 * writability test: an opened document changes in memory only. The A variant
 * refuses a tag the locale cannot decode with code 3. */
bool QlxPdf_Document_SetLanguageW(TQlxPdf_Document* document, const unsigned short* language);
bool QlxPdf_Document_SetLanguageA(TQlxPdf_Document* document, const char* language);
/* The ICC-based colour space of the document's first PDF/A output intent
 * (S /GTS_PDFA1 with a profile stream), with the intent's texts, which
 * QlxPdf_Document_SetOutputIntent writes again; NULL with code 0 without
 * one. */
TQlxPdfContent_IccBasedColorSpace* QlxPdf_Document_GetOutputIntent(TQlxPdf_Document* document);
/* Embeds the data as a file of a document being created, under name. Code 3
 * for an invalid document, "The document is not writable.", an empty name,
 * no data or a date out of range; 4 for a stream that does not read; 18
 * "Embedded files are not allowed in PDF/A-1." and, in PDF/A-2, 18 "PDF/A-2
 * does not allow embedding of files types other than PDF/A-1 and PDF/A-2."
 * for data that is no unencrypted PDF/A-1 or PDF/A-2 file. PDF/A-3 takes
 * any data. The data is read at once (the host may close its stream then);
 * the file joins the document only when it is added to one of its file
 * lists (see "File-reference lists") or attached to a file-attachment
 * annotation, each file once. */
TQlxPdf_FileReference* QlxPdf_FileReference_CreateW(
    TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* data, const unsigned short* name,
    const unsigned short* mediaType, const unsigned short* description, const TQlxSys_Date* modificationDate);
TQlxPdf_FileReference* QlxPdf_FileReference_CreateA(TQlxPdf_Document* document,
                                                    const TQlxSys_StreamDescriptor* data, const char* name,
                                                    const char* mediaType, const char* description,
                                                    const TQlxSys_Date* modificationDate);
/* The page's label from the document's page labels: its length including the
 * terminator, 1 (an empty text) for a page without one. Unlike other W
 * functions, a buffer too small for the label gives code 3 and 0. Code 2 for
 * an invalid page. */
size_t QlxPdf_Page_GetPageLabelW(TQlxPdf_Page* page, unsigned short* buffer, size_t size);
size_t QlxPdf_Page_GetPageLabelA(TQlxPdf_Page* page, char* buffer, size_t size);
/* Adds a folder to the installed fonts; code 5 "Directory does not exist."
 * for anything but an existing directory. */
bool Qlx_Sdk_AddFontDirectoryW(const unsigned short* path);
bool Qlx_Sdk_AddFontDirectoryA(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_METADATA_H */
