/* A host of libCalvorin_Gantrel: opens the PDF file named on the command
 * line, prints its page count and the size of each page, and writes an
 * encrypted copy of it with blank pages added at the end.
 *
 *   encrypted_copy INPUT OUTPUT USER_PASSWORD OWNER_PASSWORD [BLANK_PAGES]
 *
 * The copy is encrypted with the two passwords (AES-256, every permission
 * but modifying the document); BLANK_PAGES (2 unless given) blank pages of
 * the size of the input's first page follow the input's pages. */
#include <calvorin_gantrel_c.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints what failed with the library's last error; gives 1. */
static int Fail(const char* what) {
    char message[512];
    Qlx_GetLastErrorMessageA(message, sizeof message);
    message[sizeof message - 1] = '\0';
    fprintf(stderr, "%s: %s (code %d)\n", what, message, (int)Qlx_GetLastError());
    return 1;
}

/* Prints the count and sizes of the pages; gives the first page's size in
 * first (Letter when there are no pages), or 1 on failure. */
static int PrintPages(TQlxPdf_PageList* pages, TQlxGeomReal_Size* first) {
    const int count = QlxPdf_PageList_GetCount(pages);
    int index;
    if (count < 0) return Fail("counting the pages");
    printf("pages: %d\n", count);
    first->width = 612, first->height = 792;
    for (index = 0; index < count; ++index) {
        TQlxGeomReal_Size size;
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        const int measured = page != NULL && QlxPdf_Page_GetSize(page, &size);
        Qlx_Release(page);
        if (!measured) return Fail("measuring a page");
        printf("page %d: %g x %g\n", index + 1, size.width, size.height);
        if (index == 0) *first = size;
    }
    return 0;
}

/* Appends copies of the input's pages, with their content and links, to the
 * output; their other annotations and form fields are left out. */
static int CopyPages(TQlxPdf_Document* output, TQlxPdf_PageList* input, TQlxPdf_PageList* target) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    TQlxPdf_PageList* copied;
    int added;
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    QlxPdf_PageCopyOptions_SetAnnotations(options, 3);
    QlxPdf_PageCopyOptions_SetCopyOutlineItems(options, false);
    QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(options, false);
    QlxPdf_PageCopyOptions_SetCopyLogicalStructure(options, false);
    QlxPdf_PageCopyOptions_SetNamedDestinations(options, 2);
    copied = QlxPdf_PageList_Copy(output, input, options);
    added = copied != NULL && QlxPdf_PageList_AddRange(target, copied);
    Qlx_Release(options);
    Qlx_Release(copied);
    return added ? 0 : Fail("copying the pages");
}

static int AddBlankPages(TQlxPdf_Document* output, TQlxPdf_PageList* target, const TQlxGeomReal_Size* size,
                         int count) {
    while (count-- > 0) {
        TQlxPdf_Page* page = QlxPdf_Page_Create(output, size);
        const int added = page != NULL && QlxPdf_PageList_Add(target, page);
        Qlx_Release(page);
        if (!added) return Fail("adding a blank page");
    }
    return 0;
}

/* Writes the encrypted copy of input into the stream; 0 on success. */
static int WriteCopy(TQlxPdf_PageList* input, const TQlxGeomReal_Size* size, TQlxSys_StreamDescriptor* stream,
                     const char* user, const char* owner, int blankPages) {
    const TQlxPdf_Permission permissions = -1 & ~0x8;
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA(user, owner, permissions);
    TQlxPdf_Document* output = QlxPdf_Document_Create(stream, NULL, encryption);
    TQlxPdf_PageList* target;
    int failed;
    Qlx_Release(encryption);
    if (output == NULL) return Fail("creating the copy");
    target = QlxPdf_Document_GetPages(output);
    /* The blank pages are written even when the pages cannot be copied. */
    failed = CopyPages(output, input, target);
    failed |= AddBlankPages(output, target, size, blankPages);
    printf("written: %d pages\n", QlxPdf_PageList_GetCount(target));
    Qlx_Release(target);
    /* Closing writes the file. */
    if (!QlxPdf_Document_Close(output)) failed |= Fail("writing the copy");
    return failed;
}

int main(int argc, char** argv) {
    TQlxSys_StreamDescriptor in, out;
    TQlxPdf_Document* document;
    TQlxPdf_PageList* pages;
    TQlxGeomReal_Size first;
    int failed;
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: %s INPUT OUTPUT USER_PASSWORD OWNER_PASSWORD [BLANK_PAGES]\n", argv[0]);
        return 2;
    }
    /* The A functions convert text in the locale the host chose. */
    setlocale(LC_ALL, "");
    Qlx_Initialize();

    if (!QlxSys_PathStreamDescriptor_CreateA(&in, argv[1], true)) return 1;
    document = QlxPdf_Document_OpenA(&in, NULL);
    if (document == NULL) {
        failed = Fail(argv[1]);
    } else {
        pages = QlxPdf_Document_GetPages(document);
        failed = PrintPages(pages, &first);
        if (!failed && !QlxSys_PathStreamDescriptor_CreateA(&out, argv[2], false)) failed = 1;
        if (!failed) {
            failed = WriteCopy(pages, &first, &out, argv[3], argv[4], argc == 6 ? atoi(argv[5]) : 2);
            QlxSys_PathStreamDescriptor_Close(&out);
        }
        Qlx_Release(pages);
        QlxPdf_Document_Close(document);
    }
    QlxSys_PathStreamDescriptor_Close(&in);
    Qlx_Uninitialize();
    return failed;
}
