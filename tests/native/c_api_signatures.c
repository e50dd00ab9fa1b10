/* A C host reads the signature fields of documents.
 *
 *   c_api_signatures read FILE...   per document a line "file NAME", then a
 *                                   line per signature field (see
 *                                   check_signatures.py read)
 *   c_api_signatures rules SIGNED TIMESTAMP UNSIGNED
 *                                   the list's and the getters' rules on a
 *                                   certification signature, a document
 *                                   time stamp and a document without
 *                                   signature fields
 *
 * A line of read holds, separated by tabs: the three type functions' answers
 * (-1 where the handle is not of that type), the DocMDP permissions (-1 as
 * well), the visibility, the signer's name as hexadecimal UTF-16 units, the
 * date as "YYYY-MM-DDTHH:MM:SS+HH:MM" or "-", the signature contents in
 * hexadecimal ("-" for none), and location, reason and contact information
 * as hexadecimal UTF-16 units. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Runs the library's signature field getters through its C interface in two modes: one prints each
   field of the given documents as a row of text, the other checks fixed expectations on three
   documents. Both modes work through g_input, the descriptor beneath the open document, so one
   document has to be closed before the next is opened. A field handle is cast to narrower types
   and offered to their getters, and the last error tells a handle of the wrong type from a genuine
   answer of 0. That error must be read directly after the call it belongs to, before another
   library call can replace it. */
int g_failures;

/* The capacity of PrintText's buffer in UTF-16 units, terminator included, so 1023 units of text
   fit. */
enum { kTextUnits = 1024 };

/* Kept at file scope so that CloseInput closes the very descriptor OpenInput filled. A second
   OpenInput before CloseInput would overwrite it. */
static TQlxSys_StreamDescriptor g_input;

/* NULL stands for either failure, a path that cannot be opened or a file that does not open as a
   document. No password is given. */
static TQlxPdf_Document* OpenInput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

/* The document goes first, while the descriptor it was opened on is still open. */
static void CloseInput(TQlxPdf_Document* document) {
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(&g_input);
}

/* Compares the last error with code and, unless message is NULL, its text as well; a mismatch goes
   to stderr with both values. With code 0 it tests for success: Failed(0, NULL) holds when the
   call before it left no error. Callers place it after &&, so it runs only once the return value
   was the expected one. */
static bool Failed(TQlx_ErrorCode code, const char* message) {
    char text[160] = "";
    if (Qlx_GetLastError() != code) {
        fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
        return false;
    }
    if (message == NULL) return true;
    Qlx_GetLastErrorMessageA(text, sizeof text);
    if (strcmp(text, message) != 0) fprintf(stderr, "message \"%s\", expected \"%s\"\n", text, message);
    return strcmp(text, message) == 0;
}

typedef size_t (*TTextGetter)(void* handle, unsigned short* buffer, size_t size);

/* length counts the terminator, so the loop stops one short: "Ab" arrives as length 3 and prints
   00410062. Adding to i, not subtracting from length, keeps a length of 0 from wrapping around.
   Lengths 0 and 1 both print "-". */
static void PrintUnits(const unsigned short* units, size_t length) {
    size_t i;
    putchar('\t');
    for (i = 0; i + 1 < length; ++i) printf("%04X", units[i]);
    if (length <= 1) putchar('-');
}

/* A W getter's text; a length of 0 is checked against the last error. */
static void PrintText(TTextGetter get, void* handle) {
    unsigned short units[kTextUnits];
    size_t length = get(handle, units, kTextUnits);
    CHECK(length > 0 || Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    PrintUnits(units, length);
}

/* This and the next three wrappers give the typed getters the one signature PrintText takes.
   Casting the library functions to TTextGetter instead would call them through an incompatible
   pointer type, which C leaves undefined. */
static size_t NameW(void* handle, unsigned short* buffer, size_t size) {
    return QlxPdfForms_SignedSignatureField_GetNameW(handle, buffer, size);
}
static size_t LocationW(void* handle, unsigned short* buffer, size_t size) {
    return QlxPdfForms_Signature_GetLocationW(handle, buffer, size);
}
static size_t ReasonW(void* handle, unsigned short* buffer, size_t size) {
    return QlxPdfForms_Signature_GetReasonW(handle, buffer, size);
}
static size_t ContactInfoW(void* handle, unsigned short* buffer, size_t size) {
    return QlxPdfForms_Signature_GetContactInfoW(handle, buffer, size);
}

/* A false answer with no error set means the field has no date; false with an error is recorded as
   a failure. The offset's sign comes from tzSign alone, and 0 counts as plus, so a zero offset
   with tzSign 0 prints +00:00. */
static void PrintDate(TQlxPdfForms_SignedSignatureField* field) {
    TQlxSys_Date date;
    if (!QlxPdfForms_SignedSignatureField_GetDate(field, &date)) {
        CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        printf("\t-");
        return;
    }
    printf("\t%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", date.year, date.month, date.day, date.hour,
           date.minute, date.second, date.tzSign < 0 ? '-' : '+', date.tzHours, date.tzMinutes);
}

/* Asks for the size with a NULL buffer first, then fetches into a block of exactly that size. */
static void PrintContents(TQlxPdfForms_SignedSignatureField* field) {
    size_t size = QlxPdfForms_SignedSignatureField_GetSignatureContents(field, NULL, 0);
    unsigned char* bytes;
    size_t i;
    if (size == 0) {
        /* Unlike a missing date or text, which leaves no error, missing contents must come with
           the code for not supported. */
        CHECK(Qlx_GetLastError() == QLX_ERROR_NOT_SUPPORTED);
        printf("\t-");
        return;
    }
    bytes = malloc(size);
    CHECK(bytes != NULL && QlxPdfForms_SignedSignatureField_GetSignatureContents(field, bytes, size) == size);
    putchar('\t');
    /* bytes is tested again because a failed CHECK does not leave the function. Two digits per
       byte keep leading zeros: the bytes 5 and 255 print as 05FF. */
    for (i = 0; bytes != NULL && i < size; ++i) printf("%02X", bytes[i]);
    free(bytes);
}

/* The answer of a type function, or -1 when the handle is not of its type
 * (code 2). */
static int TypeOr(int type) {
    /* 0 alone is ambiguous, so the last error decides. A document time stamp asked for its
       signature type gives 0 with the illegal state code and becomes -1, while 0 without an error
       is passed on as 0. */
    if (type != 0 || Qlx_GetLastError() == QLX_ERROR_SUCCESS) return type;
    CHECK(Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    return -1;
}

/* Each row has 11 columns whatever the field is: five numbers, then name, date and contents, then
   location, reason and contact information. The early returns fill their remaining columns with
   "-", six for an unsigned field and three for a time stamp, so a new column has to be added in
   all three places. */
static void PrintField(TQlxPdfForms_SignatureField* field) {
    int type = QlxPdfForms_SignatureField_GetType(field);
    /* The answers are fetched in separate statements. Within one argument list C may run several
       getters before the first TypeOr, which would then read another getter's error. */
    int signedType =
        TypeOr(QlxPdfForms_SignedSignatureField_GetType((TQlxPdfForms_SignedSignatureField*)field));
    int signatureType = TypeOr(QlxPdfForms_Signature_GetType((TQlxPdfForms_Signature*)field));
    int permissions =
        TypeOr(QlxPdfForms_DocMdpSignature_GetPermissions((TQlxPdfForms_DocMdpSignature*)field));
    printf("%d\t%d\t%d\t%d\t%d", type, signedType, signatureType, permissions,
           QlxPdfForms_SignatureField_IsVisible(field) ? 1 : 0);
    if (signedType < 0) {
        printf("\t-\t-\t-\t-\t-\t-\n");
        return;
    }
    PrintText(NameW, field);
    PrintDate((TQlxPdfForms_SignedSignatureField*)field);
    PrintContents((TQlxPdfForms_SignedSignatureField*)field);
    if (signatureType < 0) {
        printf("\t-\t-\t-\n");
        return;
    }
    PrintText(LocationW, field);
    PrintText(ReasonW, field);
    PrintText(ContactInfoW, field);
    putchar('\n');
}

static int Read(int count, char** files) {
    int f;
    for (f = 0; f < count; ++f) {
        TQlxPdf_Document* document = OpenInput(files[f]);
        TQlxPdfForms_SignatureFieldList* list;
        int i;
        CHECK(document != NULL);
        /* A document that does not open is recorded and gets no "file" line, and the remaining
           files are still printed. */
        if (document == NULL) continue;
        list = QlxPdf_Document_GetSignatureFields(document);
        CHECK(list != NULL);
        printf("file %s\n", files[f]);
        for (i = 0; i < QlxPdfForms_SignatureFieldList_GetCount(list); ++i) {
            TQlxPdfForms_SignatureField* field = QlxPdfForms_SignatureFieldList_Get(list, i);
            CHECK(field != NULL);
            PrintField(field);
            Qlx_Release(field);
        }
        Qlx_Release(list);
        CloseInput(document);
    }
    return CHECK_RESULT();
}

/* The list is made once; its handles are kept and compare by field. */
static void CheckList(TQlxPdf_Document* document) {
    TQlxPdfForms_SignatureFieldList* list = QlxPdf_Document_GetSignatureFields(document);
    TQlxPdfForms_SignatureFieldList* again = QlxPdf_Document_GetSignatureFields(document);
    TQlxPdfForms_SignatureField* first = QlxPdfForms_SignatureFieldList_Get(list, 0);
    TQlxPdfForms_SignatureField* second = QlxPdfForms_SignatureFieldList_Get(again, 0);
    CHECK(list != NULL && list == again);
    CHECK(first != NULL && first == second);
    CHECK(Qlx_Equals(first, second) && Qlx_GetHashCode(first) == Qlx_GetHashCode(second));
    CHECK(!Qlx_Equals(first, list));
    /* The certified document has a single field, so 1 is the first index past the end; -1 tries
       the other side. */
    CHECK(QlxPdfForms_SignatureFieldList_Get(list, 1) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "Index out of bounds."));
    CHECK(QlxPdfForms_SignatureFieldList_Get(list, -1) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "Index out of bounds."));
    /* list and again are the same pointer, as are first and second, yet each successful get is
       matched by a release of its own: four gets, four releases. */
    Qlx_Release(second);
    Qlx_Release(first);
    Qlx_Release(again);
    Qlx_Release(list);
}

/* A certification signature of /P 2 with a /Location but no /ContactInfo. */
static void CheckCertification(TQlxPdfForms_SignatureField* field) {
    TQlxPdfForms_SignedSignatureField* signedField = (TQlxPdfForms_SignedSignatureField*)field;
    TQlxPdfForms_Signature* signature = (TQlxPdfForms_Signature*)field;
    /* 0x7777 marks units that were not written. After a call with room for one unit, units[1] must
       still hold it, which shows that only the terminator was stored. */
    unsigned short units[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    char narrow[4] = "xyz";
    TQlxSys_Date date;
    size_t size = QlxPdfForms_SignedSignatureField_GetSignatureContents(signedField, NULL, 0);
    unsigned char* bytes = malloc(size);
    /* The three type functions answer from separate enumerations, so one field has a value in each
       of them. */
    CHECK(QlxPdfForms_SignatureField_GetType(field) == QLX_SIGNATURE_FIELD_DOC_MDP_SIGNATURE);
    CHECK(QlxPdfForms_SignedSignatureField_GetType(signedField) ==
          QLX_SIGNED_SIGNATURE_FIELD_DOC_MDP_SIGNATURE);
    CHECK(QlxPdfForms_Signature_GetType(signature) == QLX_SIGNATURE_DOC_MDP_SIGNATURE);
    CHECK(QlxPdfForms_DocMdpSignature_GetPermissions((TQlxPdfForms_DocMdpSignature*)field) ==
          QLX_MDP_PERMISSIONS_FORM_FILLING);
    /* Absent texts are empty ones, the terminator counted. */
    CHECK(QlxPdfForms_Signature_GetContactInfoW(signature, NULL, 0) == 1);
    CHECK(QlxPdfForms_Signature_GetContactInfoW(signature, units, 1) == 1 && units[0] == 0 &&
          units[1] == 0x7777);
    CHECK(QlxPdfForms_Signature_GetContactInfoA(signature, narrow, 1) == 1 && narrow[0] == 0);
    /* The A name is the W name, converted. */
    CHECK(QlxPdfForms_SignedSignatureField_GetNameW(signedField, NULL, 0) == 7);
    /* Six characters and the terminator. The two counts agree here because each unit of this name
       converts to one byte. */
    CHECK(QlxPdfForms_SignedSignatureField_GetNameA(signedField, NULL, 0) == 7);
    /* The contents: a buffer one byte short gets nothing. */
    CHECK(size > 0 && bytes != NULL);
    CHECK(QlxPdfForms_SignedSignatureField_GetSignatureContents(signedField, bytes, size - 1) == 0 &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* A buffer of the exact size is enough, and success resets the error the short buffer has just
       left. */
    CHECK(QlxPdfForms_SignedSignatureField_GetSignatureContents(signedField, bytes, size) == size &&
          Failed(0, NULL));
    free(bytes);
    /* A NULL date is an argument error, unlike a field without a date, where PrintDate expects
       false and no error. */
    CHECK(!QlxPdfForms_SignedSignatureField_GetDate(signedField, NULL) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfForms_SignedSignatureField_GetDate(signedField, &date) && Failed(0, NULL));
}

/* A time stamp is a signed field but no signature. */
static void CheckTimeStamp(TQlxPdfForms_SignatureField* field) {
    TQlxSys_Date date;
    char name[8];
    CHECK(QlxPdfForms_SignatureField_GetType(field) == QLX_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP);
    CHECK(QlxPdfForms_SignedSignatureField_GetType((TQlxPdfForms_SignedSignatureField*)field) ==
          QLX_SIGNED_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP);
    CHECK(QlxPdfForms_Signature_GetType((TQlxPdfForms_Signature*)field) == 0 &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    /* The 0 marks a handle of the wrong type; an absent text of a real signature returns 1 for its
       terminator. */
    CHECK(QlxPdfForms_Signature_GetReasonA((TQlxPdfForms_Signature*)field, name, sizeof name) == 0 &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(QlxPdfForms_SignedSignatureField_GetDate((TQlxPdfForms_SignedSignatureField*)field, &date));
}

static int Rules(const char* certified, const char* stamped, const char* unsigned_) {
    TQlxPdf_Document* document = OpenInput(certified);
    TQlxPdfForms_SignatureFieldList* list;
    TQlxPdfForms_SignatureField* field;
    CHECK(document != NULL);
    CheckList(document);
    list = QlxPdf_Document_GetSignatureFields(document);
    field = QlxPdfForms_SignatureFieldList_Get(list, 0);
    CheckCertification(field);
    /* The document is closed while list and field are still held, because the next checks need
       handles that have outlived it. Releasing them must still work afterwards. */
    CloseInput(document);
    /* Closing the document closes its list and fields. */
    CHECK(QlxPdfForms_SignatureFieldList_GetCount(list) == -1 && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(QlxPdfForms_SignatureField_GetType(field) == 0 && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    /* False is also the answer for an invisible field, so only the error code shows that the
       handle is closed. */
    CHECK(!QlxPdfForms_SignatureField_IsVisible(field) && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    Qlx_Release(field);
    Qlx_Release(list);

    document = OpenInput(stamped);
    list = QlxPdf_Document_GetSignatureFields(document);
    field = QlxPdfForms_SignatureFieldList_Get(list, 0);
    CheckTimeStamp(field);
    Qlx_Release(field);
    Qlx_Release(list);
    CloseInput(document);

    document = OpenInput(unsigned_);
    list = QlxPdf_Document_GetSignatureFields(document);
    /* A document without signature fields gives an empty list, not NULL: count 0 with no error, as
       against -1 for a closed list. */
    CHECK(QlxPdfForms_SignatureFieldList_GetCount(list) == 0 && Failed(0, NULL));
    CHECK(QlxPdfForms_SignatureFieldList_Get(list, 0) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "Index out of bounds."));
    Qlx_Release(list);
    CloseInput(document);

    CHECK(QlxPdf_Document_GetSignatureFields(NULL) == NULL && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    /* The address 16 is made up here and never came from the library. It must be refused like a
       closed list. */
    CHECK(QlxPdfForms_SignatureFieldList_GetCount((TQlxPdfForms_SignatureFieldList*)(uintptr_t)16) == -1 &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    return CHECK_RESULT();
}

/* read takes one or more files, rules exactly three. For "read a b" argc is 4, so Read gets a
   count of 2 and the array from "a" on. */
int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], "read") == 0) return Read(argc - 2, argv + 2);
    if (argc == 5 && strcmp(argv[1], "rules") == 0) return Rules(argv[2], argv[3], argv[4]);
    fprintf(stderr, "usage: %s read FILE... | rules CERTIFIED STAMPED UNSIGNED\n", argv[0]);
    return 2;
}
