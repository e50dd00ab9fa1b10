/* C interface of libCalvorin_Gantrel: signature fields and the signatures
 * they hold, read only.
 *
 * Included by calvorin_gantrel_c.h, whose opening comment says how every
 * function reports, which threads may call it and how text is passed. */
#ifndef CALVORIN_GANTREL_C_SIGNATURES_H
#define CALVORIN_GANTREL_C_SIGNATURES_H

#include "calvorin_gantrel_c_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Signature fields ---------------------------------------------------------------
 * The signature fields of a document's form (QlxPdf_Document_GetSignatureFields)
 * are not in the field tree. Each is a handle of the most derived type that
 * fits it:
 *
 *   TQlxPdfForms_SignatureField           a field, signed or not
 *     TQlxPdfForms_SignedSignatureField   a field whose value is a signature dictionary
 *       TQlxPdfForms_Signature            a CMS signature
 *         TQlxPdfForms_DocumentSignature  an ordinary (approval) signature
 *         TQlxPdfForms_DocMdpSignature    a certification signature with DocMDP permissions
 *       TQlxPdfForms_DocumentTimeStamp    a document time stamp (RFC 3161 token)
 *
 * An unsigned field is a TQlxPdfForms_SignatureField only; the two middle
 * types are never the most derived. The type functions tell which type a
 * handle may be converted to; a function given a handle of a type that is
 * not its own or derived from it answers as for an invalid handle (code 2).
 *
 * Nothing here verifies a signature: the signer's name and the signing date
 * are those the signature data claim. Every handle is a child of its
 * document. Two handles over one field are Qlx_Equals and hash alike,
 * whatever their type; the list is equal only to itself. The list is made
 * at the first QlxPdf_Document_GetSignatureFields of a document handle and
 * handed out again by every later call: it is never rebuilt. Invalid
 * handles: code 2. */

typedef struct TQlxPdfForms_SignatureField TQlxPdfForms_SignatureField;
typedef struct TQlxPdfForms_SignedSignatureField TQlxPdfForms_SignedSignatureField;
typedef struct TQlxPdfForms_Signature TQlxPdfForms_Signature;
typedef struct TQlxPdfForms_DocumentSignature TQlxPdfForms_DocumentSignature;
typedef struct TQlxPdfForms_DocMdpSignature TQlxPdfForms_DocMdpSignature;
typedef struct TQlxPdfForms_DocumentTimeStamp TQlxPdfForms_DocumentTimeStamp;

/* The type of a signature-field handle, in the order of the types above;
 * 1 and 2 are never answered. 0 also for an invalid handle. */
typedef int32_t TQlxPdfForms_SignatureFieldType;
enum {
    QLX_SIGNATURE_FIELD = 0,
    QLX_SIGNATURE_FIELD_SIGNED = 1,
    QLX_SIGNATURE_FIELD_SIGNATURE = 2,
    QLX_SIGNATURE_FIELD_DOCUMENT_SIGNATURE = 3,
    QLX_SIGNATURE_FIELD_DOC_MDP_SIGNATURE = 4,
    QLX_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP = 5,
};

/* The type of a signed field's handle; 0 and 1 are never answered. 0 also
 * for an invalid handle. */
typedef int32_t TQlxPdfForms_SignedSignatureFieldType;
enum {
    QLX_SIGNED_SIGNATURE_FIELD = 0,
    QLX_SIGNED_SIGNATURE_FIELD_SIGNATURE = 1,
    QLX_SIGNED_SIGNATURE_FIELD_DOCUMENT_SIGNATURE = 2,
    QLX_SIGNED_SIGNATURE_FIELD_DOC_MDP_SIGNATURE = 3,
    QLX_SIGNED_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP = 4,
};

/* The type of a signature's handle; 0 is never answered. 0 also for an
 * invalid handle. */
typedef int32_t TQlxPdfForms_SignatureType;
enum {
    QLX_SIGNATURE = 0,
    QLX_SIGNATURE_DOCUMENT_SIGNATURE = 1,
    QLX_SIGNATURE_DOC_MDP_SIGNATURE = 2,
};

/* The changes a certification signature allows: its DocMDP transform's
 * /P. 0 when the signature gives none; other values found in a file are
 * passed through as they are. */
typedef int32_t TQlxPdfForms_MdpPermissions;
enum {
    QLX_MDP_PERMISSIONS_NONE = 0,
    QLX_MDP_PERMISSIONS_NO_CHANGES = 1,
    QLX_MDP_PERMISSIONS_FORM_FILLING = 2,
    QLX_MDP_PERMISSIONS_ANNOTATE = 3,
};

/* The number of fields; -1 for an invalid list. */
int QlxPdfForms_SignatureFieldList_GetCount(TQlxPdfForms_SignatureFieldList* list);
/* The field at index, one more reference for the caller: the same index
 * always gives the same handle. Signed fields come first, in the order their
 * signature values begin in the file, then unsigned fields by full name.
 * Code 3 "Index out of bounds." outside the list. */
TQlxPdfForms_SignatureField* QlxPdfForms_SignatureFieldList_Get(TQlxPdfForms_SignatureFieldList* list,
                                                                int index);

TQlxPdfForms_SignatureFieldType QlxPdfForms_SignatureField_GetType(TQlxPdfForms_SignatureField* field);
/* Whether the field's widget has a rectangle of non-zero width and height;
 * a field without a rectangle is not visible. */
bool QlxPdfForms_SignatureField_IsVisible(TQlxPdfForms_SignatureField* field);

TQlxPdfForms_SignedSignatureFieldType QlxPdfForms_SignedSignatureField_GetType(
    TQlxPdfForms_SignedSignatureField* field);
/* The signer's name as claimed: the subject of the signer certificate in the
 * signature data, as its first present common name, organizational unit,
 * organization or e-mail address; else the signature dictionary's /Name;
 * else the empty text. The A variant converts the name itself (it does not
 * go through the W variant). */
size_t QlxPdfForms_SignedSignatureField_GetNameW(TQlxPdfForms_SignedSignatureField* field,
                                                 unsigned short* buffer, size_t size);
size_t QlxPdfForms_SignedSignatureField_GetNameA(TQlxPdfForms_SignedSignatureField* field, char* buffer,
                                                 size_t size);
/* The signing date as claimed: for a signature, the time of a time-stamp
 * token embedded in its data, else its signing-time attribute, else /M;
 * for a document time stamp, the time of its token only. False with code 0
 * when there is no valid date (a missing date is no error); code 3 for a
 * NULL date. The offset's sign is +1 for UTC. */
bool QlxPdfForms_SignedSignatureField_GetDate(TQlxPdfForms_SignedSignatureField* field, TQlxSys_Date* date);
/* The bytes of the signature dictionary's /Contents exactly as stored,
 * the zeros that pad the reserved space included: a NULL buffer asks for
 * their number; a buffer smaller than that gets nothing, 0 and code 3. No
 * contents (empty, or /V or /Contents missing): 0, code 1. */
size_t QlxPdfForms_SignedSignatureField_GetSignatureContents(TQlxPdfForms_SignedSignatureField* field,
                                                             unsigned char* buffer, size_t size);

TQlxPdfForms_SignatureType QlxPdfForms_Signature_GetType(TQlxPdfForms_Signature* signature);
/* The signature dictionary's /Location, /Reason and /ContactInfo; absent
 * ones give the empty text (length 1). */
size_t QlxPdfForms_Signature_GetLocationW(TQlxPdfForms_Signature* signature, unsigned short* buffer,
                                          size_t size);
size_t QlxPdfForms_Signature_GetLocationA(TQlxPdfForms_Signature* signature, char* buffer, size_t size);
size_t QlxPdfForms_Signature_GetReasonW(TQlxPdfForms_Signature* signature, unsigned short* buffer,
                                        size_t size);
size_t QlxPdfForms_Signature_GetReasonA(TQlxPdfForms_Signature* signature, char* buffer, size_t size);
size_t QlxPdfForms_Signature_GetContactInfoW(TQlxPdfForms_Signature* signature, unsigned short* buffer,
                                             size_t size);
size_t QlxPdfForms_Signature_GetContactInfoA(TQlxPdfForms_Signature* signature, char* buffer, size_t size);

TQlxPdfForms_MdpPermissions QlxPdfForms_DocMdpSignature_GetPermissions(
    TQlxPdfForms_DocMdpSignature* signature);

#ifdef __cplusplus
}
#endif

#endif
