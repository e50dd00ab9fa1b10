/* C interface of libCalvorin_Gantrel: encryption parameters, documents, page copy options, page lists and
 * pages.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_DOCUMENTS_H
#define CALVORIN_GANTREL_C_DOCUMENTS_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Encryption parameters -----------------------------------------------
 * A value holder without parent, valid until released. NULL passwords are
 * empty ones; any permission value is kept unchanged. The A variants convert
 * the passwords in the host's locale (see "Text"): a non-ASCII password
 * given in the "C" locale is lost. */

TQlxPdf_Encryption* QlxPdf_Encryption_NewW(const unsigned short* userPassword,
                                           const unsigned short* ownerPassword,
                                           TQlxPdf_Permission permissions);
TQlxPdf_Encryption* QlxPdf_Encryption_NewA(const char* userPassword, const char* ownerPassword,
                                           TQlxPdf_Permission permissions);
size_t QlxPdf_Encryption_GetUserPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                          size_t size);
size_t QlxPdf_Encryption_GetUserPasswordA(TQlxPdf_Encryption* encryption, char* buffer, size_t size);
bool QlxPdf_Encryption_SetUserPasswordW(TQlxPdf_Encryption* encryption, const unsigned short* password);
bool QlxPdf_Encryption_SetUserPasswordA(TQlxPdf_Encryption* encryption, const char* password);
size_t QlxPdf_Encryption_GetOwnerPasswordW(TQlxPdf_Encryption* encryption, unsigned short* buffer,
                                           size_t size);
size_t QlxPdf_Encryption_GetOwnerPasswordA(TQlxPdf_Encryption* encryption, char* buffer, size_t size);
bool QlxPdf_Encryption_SetOwnerPasswordW(TQlxPdf_Encryption* encryption, const unsigned short* password);
bool QlxPdf_Encryption_SetOwnerPasswordA(TQlxPdf_Encryption* encryption, const char* password);
TQlxPdf_Permission QlxPdf_Encryption_GetPermissions(TQlxPdf_Encryption* encryption);
bool QlxPdf_Encryption_SetPermissions(TQlxPdf_Encryption* encryption, TQlxPdf_Permission permissions);

/* ---- Documents --------------------------------------------------------------
 * A document handle holds a document opened for reading or one being
 * created; QlxPdf_Document_Close closes it (writing a created one) and its
 * children. The library keeps the stream until then, and calls its release
 * callback once, after its last use. */

/* Opens a PDF file for reading; a NULL password is the empty one. The stream
 * needs read and seek callbacks. Codes: 3 without stream; 4 "The PDF stream
 * is not valid." when the stream has neither read nor write callback, 4
 * also without seek callback or when the stream fails while the file is
 * read; 16 no PDF file (no header, trailer or root object), and 16 "The
 * file couldn't be opened." for an FDF or XFDF file read in place of its PDF
 * when that PDF cannot be opened (it is looked for in the exchange file's
 * own folder, so the stream must come from a path descriptor; a name that
 * leads out of that folder is refused); 17 wrong
 * password, or an encryption entry that no password opens; 1 an encryption
 * the library has no handler for (a security handler other than the
 * standard one, public-key encryption, or key lengths the standard handler's
 * revision does not have); 19 "The PDF contains unrendered XFA fields." or "PDF Collections
 * are not supported." (portable collections); 18 "The document's
 * conformance level is not supported."; 3 for any other failure. Files that
 * name versions after 1.7 of PDF 1 read as 1.7, every PDF 2 version as 2.0.
 * The A variant converts the password in the host's locale (see "Text"). */
TQlxPdf_Document* QlxPdf_Document_OpenW(const TQlxSys_StreamDescriptor* stream,
                                        const unsigned short* password);
TQlxPdf_Document* QlxPdf_Document_OpenA(const TQlxSys_StreamDescriptor* stream, const char* password);
/* Opens the PDF with the annotations of the FDF or XFDF file in fdfStream
 * merged in (its pages then show the merged result; the document is read
 * only). Code 3 when either stream is NULL, 4 "The FDF stream is not valid."
 * for an unusable FDF descriptor, and the codes of the plain open, where a
 * PDF or FDF that cannot be opened or merged, a wrong password among them,
 * gives 16 and an FDF stream that is neither FDF nor XFDF 3. */
TQlxPdf_Document* QlxPdf_Document_OpenWithFdfW(const TQlxSys_StreamDescriptor* stream,
                                               const TQlxSys_StreamDescriptor* fdfStream,
                                               const unsigned short* password);
TQlxPdf_Document* QlxPdf_Document_OpenWithFdfA(const TQlxSys_StreamDescriptor* stream,
                                               const TQlxSys_StreamDescriptor* fdfStream,
                                               const char* password);

/* Creates a document written to stream when it is closed; conformance and
 * encryption are optional (NULL, and encryption values below 4096, for
 * none). The stream needs read, write and seek callbacks: the library reads
 * back what it wrote. Codes: 3 without stream; 4 for a stream without one of
 * these callbacks (at once, not when the file is written); 3 for a
 * conformance code that is none of those listed at TQlxPdf_Conformance; 2
 * for an encryption handle of another type; 3 "PDF/A files must not be
 * encrypted."; 18 "The
 * conformance level must be greater than or equal to PDF 1.7 when Unicode
 * passwords are used." (a password outside PDFDocEncoding). Encryption
 * without conformance makes a PDF 1.7 file with AES-256; PDF 1.6 uses
 * AES-128, earlier versions 128-bit RC4 in a file of at least PDF 1.4. */
TQlxPdf_Document* QlxPdf_Document_Create(const TQlxSys_StreamDescriptor* stream,
                                         const TQlxPdf_Conformance* conformance,
                                         TQlxPdf_Encryption* encryption);
/* Creates a document as QlxPdf_Document_Create does, whose annotations of
 * pages appended are written, separated, to an FDF file on fdfStream when
 * the document closes. Code 3 when either stream is NULL, 4 when either
 * cannot be used, and the codes of QlxPdf_Document_Create. */
TQlxPdf_Document* QlxPdf_Document_CreateWithFdf(const TQlxSys_StreamDescriptor* stream,
                                                const TQlxSys_StreamDescriptor* fdfStream,
                                                const TQlxPdf_Conformance* conformance,
                                                TQlxPdf_Encryption* encryption);
/* The document's PDF/A level when it claims one, else its PDF version; 0
 * with code 2 for an invalid document. */
TQlxPdf_Conformance QlxPdf_Document_GetConformance(TQlxPdf_Document* document);

/* Settings that read and write the document's catalog as it is at each
 * call (see "Navigation: viewer settings"); code 2 for an invalid
 * document. */
TQlxPdfNav_ViewerSettings* QlxPdf_Document_GetViewerSettings(TQlxPdf_Document* document);
/* Writes settings copied for this document (QlxPdfNav_ViewerSettings_Copy)
 * into its catalog; the settings then read the catalog. Code 1 "The
 * document is not writable."; 3 for invalid settings and "The viewer
 * settings object belongs to a different document."; 2 for settings
 * without a copied dictionary (live settings, or copied ones already
 * written). */
bool QlxPdf_Document_SetViewerSettings(TQlxPdf_Document* document, TQlxPdfNav_ViewerSettings* settings);
/* The outline (see "Navigation: the outline"); code 2 for an invalid
 * document. */
TQlxPdfNav_OutlineItemList* QlxPdf_Document_GetOutline(TQlxPdf_Document* document);
/* A new map of the top level of the document's form fields (see "Field
 * tree"); a document without a form, or whose form does not load, gives an
 * empty map. A created document's tree is made at the first call. Code 2
 * for an invalid document. */
TQlxPdfForms_FieldNodeMap* QlxPdf_Document_GetFormFields(TQlxPdf_Document* document);
/* The signature fields of the document's form (see "Signature fields"),
 * one more reference for the caller: the list is made at the first call on
 * a document handle and handed out again by every later call. It is never
 * rebuilt, so signature fields added to the document afterwards are not in
 * it. A document without a form gives an empty list. Code 2 for an invalid
 * document. */
TQlxPdfForms_SignatureFieldList* QlxPdf_Document_GetSignatureFields(TQlxPdf_Document* document);
/* The destination the document opens at: the catalog's OpenAction when it is
 * a destination array (a direct destination) or a name or string (a named
 * one), or the D of a GoTo action there, read the same way. NULL with code 0
 * without OpenAction, for any other action and any other value; code 2 for
 * an invalid document. */
TQlxPdfNav_Destination* QlxPdf_Document_GetOpenDestination(TQlxPdf_Document* document);
/* Makes destination the one the document opens at, replacing OpenAction: a
 * direct destination is written as its array, a named one as a GoTo action
 * (GetOpenDestination reads both back). Code 2 for an invalid document; 1
 * "The document is not writable." (even for a NULL destination); 3 for an
 * invalid destination and "The destination object belongs to a different
 * document.". */
bool QlxPdf_Document_SetOpenDestination(TQlxPdf_Document* document, TQlxPdfNav_Destination* destination);
/* The permission bits of a document encrypted with the standard security
 * handler (the P entry masked with 0xF3C; see TQlxPdf_Permission). An
 * unencrypted document, or one with another security handler, answers
 * false with code 0 and leaves *permissions unchanged. Code 2 for an invalid
 * document, 3 for a NULL permissions. */
bool QlxPdf_Document_GetPermissions(TQlxPdf_Document* document, TQlxPdf_Permission* permissions);
/* Whether the document's file is linearized (it has a linearization
 * dictionary); false with code 2 for an invalid document. */
bool QlxPdf_Document_IsLinearized(TQlxPdf_Document* document);
/* Declares a document being created conformant to PDF/UA-1: MarkInfo Marked
 * and the PDF/UA identification of its XMP metadata. A declaration cannot
 * be withdrawn. Code 2 for an invalid document, 3 for an opened one. */
bool QlxPdf_Document_SetPdfUaConformant(TQlxPdf_Document* document);
/* Whether the document is marked and identified as PDF/UA-1 in its XMP
 * metadata; false with code 2 for an invalid document. */
bool QlxPdf_Document_IsPdfUaConformant(TQlxPdf_Document* document);

/* ---- Optional-content groups ----------------------------------------------
 * The groups (layers) of a document as the library read them when it was
 * opened: in the order of the viewer's order tree (its labels included, as
 * entries without group), then the groups it does not name; each group's
 * position is the number optional-content memberships refer to. Read only.
 * The list shows the document's groups at each call. Each Get gives a new
 * handle; handles of one group are Qlx_Equals. */

/* Code 2 for an invalid document. */
TQlxPdf_OptionalContentGroupList* QlxPdf_Document_GetOptionalContentGroups(TQlxPdf_Document* document);
/* -1 with code 2 for an invalid list (also once its document is closed). */
int QlxPdf_OptionalContentGroupList_GetCount(TQlxPdf_OptionalContentGroupList* list);
/* Code 2 for an invalid list, 3 for an index outside 0 to count - 1. */
TQlxPdf_OptionalContentGroup* QlxPdf_OptionalContentGroupList_Get(TQlxPdf_OptionalContentGroupList* list,
                                                                  int index);
/* The group's name; a group without one gives the empty text (1 from the W
 * variant, 0 and an empty text from the A variant). 0 with code 2 for an
 * invalid group. */
size_t QlxPdf_OptionalContentGroup_GetNameW(TQlxPdf_OptionalContentGroup* group, unsigned short* buffer,
                                            size_t size);
size_t QlxPdf_OptionalContentGroup_GetNameA(TQlxPdf_OptionalContentGroup* group, char* buffer, size_t size);
/* 1 when the group is on (its content shown) in the default configuration,
 * 0 when it is off. An invalid group, also one whose document is closed,
 * answers 1 with code 2: only the last error tells it from a group that is
 * on. */
int QlxPdf_OptionalContentGroup_GetState(TQlxPdf_OptionalContentGroup* group);

/* ---- Page copy options -------------------------------------------------------
 * A value holder without parent, valid until released, that steers a copy
 * of pages. Setters store any value unchanged (bool setters: any non-zero
 * value is true); a value not listed below selects nothing, which for Links
 * and the other strategies means the item is dropped. Invalid handles: code
 * 2, getters 0, setters false. Equal settings are Qlx_Equals and hash alike. */

/* 1 copy, 2 flatten (draw into the page), 3 remove. */
typedef int32_t TQlxPdf_CopyStrategy;
/* 1 copy, 2 flatten, 3 remove, 4 attach the copied widgets to the fields
 * the target already has. */
typedef int32_t TQlxPdf_FormFieldCopyStrategy;
/* 2 flatten, 3 remove (1 acts as 3). */
typedef int32_t TQlxPdf_RemovalStrategy;
/* 1 merge, 2 rename. */
typedef int32_t TQlxPdf_NameConflictResolution;
/* 1 copy as named destinations, 2 resolve into direct destinations. */
typedef int32_t TQlxPdf_NamedDestinationCopyStrategy;

/* Links, form fields, unsigned signatures and annotations 1, signed
 * signatures 3, the three Copy settings true, conflict resolution 1, named
 * destinations 1, optimize resources true, do not copy content false. */
TQlxPdf_PageCopyOptions* QlxPdf_PageCopyOptions_New(void);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetLinks(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetLinks(TQlxPdf_PageCopyOptions* options, TQlxPdf_CopyStrategy value);
TQlxPdf_FormFieldCopyStrategy QlxPdf_PageCopyOptions_GetFormFields(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetFormFields(TQlxPdf_PageCopyOptions* options,
                                          TQlxPdf_FormFieldCopyStrategy value);
TQlxPdf_RemovalStrategy QlxPdf_PageCopyOptions_GetSignedSignatures(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetSignedSignatures(TQlxPdf_PageCopyOptions* options,
                                                TQlxPdf_RemovalStrategy value);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetUnsignedSignatures(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetUnsignedSignatures(TQlxPdf_PageCopyOptions* options,
                                                  TQlxPdf_CopyStrategy value);
TQlxPdf_CopyStrategy QlxPdf_PageCopyOptions_GetAnnotations(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetAnnotations(TQlxPdf_PageCopyOptions* options, TQlxPdf_CopyStrategy value);
bool QlxPdf_PageCopyOptions_GetCopyOutlineItems(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyOutlineItems(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetCopyAssociatedFiles(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetCopyLogicalStructure(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetCopyLogicalStructure(TQlxPdf_PageCopyOptions* options, bool value);
TQlxPdf_NameConflictResolution QlxPdf_PageCopyOptions_GetFormFieldConflictResolution(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetFormFieldConflictResolution(TQlxPdf_PageCopyOptions* options,
                                                           TQlxPdf_NameConflictResolution value);
TQlxPdf_NamedDestinationCopyStrategy QlxPdf_PageCopyOptions_GetNamedDestinations(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetNamedDestinations(TQlxPdf_PageCopyOptions* options,
                                                 TQlxPdf_NamedDestinationCopyStrategy value);
bool QlxPdf_PageCopyOptions_GetOptimizeResources(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetOptimizeResources(TQlxPdf_PageCopyOptions* options, bool value);
bool QlxPdf_PageCopyOptions_GetDoNotCopyContent(TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetDoNotCopyContent(TQlxPdf_PageCopyOptions* options, bool value);
/* Optional content groups are always merged: the getter gives 1, the setter
 * accepts any value and changes nothing. */
TQlxPdf_NameConflictResolution QlxPdf_PageCopyOptions_GetOcgConflictResolution(
    TQlxPdf_PageCopyOptions* options);
bool QlxPdf_PageCopyOptions_SetOcgConflictResolution(TQlxPdf_PageCopyOptions* options,
                                                     TQlxPdf_NameConflictResolution value);

/* ---- Page lists ---------------------------------------------------------------
 * Indexes are 0-based. A document's page list is a live view of its pages;
 * a range of it is valid while it fits the document. */

TQlxPdf_PageList* QlxPdf_Document_GetPages(TQlxPdf_Document* document);
/* -1 for an invalid list. */
int QlxPdf_PageList_GetCount(TQlxPdf_PageList* list);
/* A new page handle each call; code 3 outside the list. */
TQlxPdf_Page* QlxPdf_PageList_Get(TQlxPdf_PageList* list, int index);
/* For documents opened for reading only (else code 1 "The list's document is
 * not an input document."); a count of 0 gives an empty range at index 0,
 * whatever index; a range beyond the list gives code 3. */
TQlxPdf_PageList* QlxPdf_PageList_GetRange(TQlxPdf_PageList* list, int index, int count);
/* Appends a created page to the document of the list: code 1 "The document
 * is not writable." for a document opened for reading, 3 "The page object
 * belongs to a different document.", 3 "The page has already been added.".
 * An appended page can no longer be changed. */
bool QlxPdf_PageList_Add(TQlxPdf_PageList* list, TQlxPdf_Page* page);
/* Appends the pages of a copied-page list to the document of the list, in
 * order: code 1 for a document opened for reading, 3 "The object belongs to
 * a different document.", 3 "Pages have already been appended." (nothing
 * appended) when one of them already is. */
bool QlxPdf_PageList_AddRange(TQlxPdf_PageList* list, TQlxPdf_PageList* pages);
/* Copies the pages of a list of a document opened for reading into a
 * document being created; they count as its pages once appended with
 * QlxPdf_PageList_AddRange or QlxPdf_PageList_Add. NULL options copy the
 * pages without their content. Codes: 2 invalid document, 3 invalid list,
 * 1 a list of a created document or a target opened for reading ("The
 * document is not writable."), 3 for a target that cannot take what is
 * copied (a structure tree it builds, form fields or outline items it has),
 * 18 for conformance the target cannot take, 4 when the copy fails. */
TQlxPdf_PageList* QlxPdf_PageList_Copy(TQlxPdf_Document* document, TQlxPdf_PageList* list,
                                       TQlxPdf_PageCopyOptions* options);

/* ---- Pages ------------------------------------------------------------------------
 * Sizes and boxes are in the page's coordinates as it is displayed: origin
 * at the lower-left corner of the crop box, after the rotation. */

/* A new empty page of a document being created, with the media box (0, 0,
 * width, height), to be appended with QlxPdf_PageList_Add. Code 3 for an
 * invalid document, a NULL size, "The document is not writable.", or a
 * width or height that is not a number from 3 to 14400 (the page sizes
 * PDF readers support, in units of 1/72 inch); code 4 when no page could
 * be made. */
TQlxPdf_Page* QlxPdf_Page_Create(TQlxPdf_Document* document, const TQlxGeomReal_Size* size);
/* Copies one page of a document opened for reading into a document being
 * created, to be appended with QlxPdf_PageList_Add. NULL options copy the
 * page without its content. Code 3 for an invalid document or page, a page
 * of a created document, "The document is not writable.", and the refusals
 * of QlxPdf_PageList_Copy (with their codes 3 and 18); a failed copy gives
 * 18 "Cannot copy file attachment annotations without copying associated
 * files in PDF/A-3." or else 4. */
TQlxPdf_Page* QlxPdf_Page_Copy(TQlxPdf_Document* document, TQlxPdf_Page* page,
                               TQlxPdf_PageCopyOptions* options);
/* The crop box's width and height (Letter without boxes). */
bool QlxPdf_Page_GetSize(TQlxPdf_Page* page, TQlxGeomReal_Size* size);
/* The inherited media box (Letter without one). */
bool QlxPdf_Page_GetMediaBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
/* The page's own boxes: false with code 0 when the page has none. */
bool QlxPdf_Page_GetBleedBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_GetTrimBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_GetArtBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box);
/* Changes a created page that is not appended yet: code 1 "The document is
 * not writable." for a document opened for reading, 3 for a NULL box or a
 * page already appended. UpdateSize sets the crop box (widening the media
 * box); a larger box clips what the page showed to the old one. Rotate adds
 * the angle, a multiple of 90 (else code 3), to the rotation, modulo 360. */
bool QlxPdf_Page_UpdateSize(TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* box);
bool QlxPdf_Page_Rotate(TQlxPdf_Page* page, TQlxPdf_Rotation rotation);
/* 0, 90, 180 or 270; rotations that are no multiple of 90 read as 0. */
TQlxPdf_Rotation QlxPdf_Page_GetRotation(TQlxPdf_Page* page);
/* A new handle on each call, over the page's content, for a content
 * generator (contents of one page compare equal). */
TQlxPdfContent_Content* QlxPdf_Page_GetContent(TQlxPdf_Page* page);
/* A new list of the page's annotations (see "Annotations"); code 2 for an
 * invalid page. */
TQlxPdfAnnots_AnnotationList* QlxPdf_Page_GetAnnotations(TQlxPdf_Page* page);
/* A new list of the page's links (see "Navigation: links"); code 2 for an
 * invalid page. */
TQlxPdfNav_LinkList* QlxPdf_Page_GetLinks(TQlxPdf_Page* page);
/* A new list of the widgets among the page's annotations (see "Widgets"),
 * counted anew at each call; code 2 for an invalid page. */
TQlxPdfForms_WidgetList* QlxPdf_Page_GetWidgets(TQlxPdf_Page* page);

#ifdef __cplusplus
}
#endif

#endif /* CALVORIN_GANTREL_C_DOCUMENTS_H */
