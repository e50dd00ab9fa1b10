/* Creating a document whose annotations go into an FDF file, from a C host:
 * the refusals, blank pages (an FDF file without annotations), and pages
 * copied from an annotated file, appended as a range and one by one, whose
 * markup annotations go into the FDF file. */
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_copy_options.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static void TestRefusals(void) {
    TQlxSys_StreamDescriptor output, fdf;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&output));
    CHECK(QlxPdf_Document_CreateWithFdf(&output, NULL, NULL, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Document_CreateWithFdf(NULL, &output, NULL, NULL) == NULL && Qlx_GetLastError() == 3);
    /* An FDF descriptor with neither a read nor a write callback. */
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&fdf));
    fdf.read = NULL;
    fdf.write = NULL;
    CHECK(QlxPdf_Document_CreateWithFdf(&output, &fdf, NULL, NULL) == NULL && Qlx_GetLastError() == 4);
    QlxSys_MemoryStreamDescriptor_Close(&fdf);
    QlxSys_MemoryStreamDescriptor_Close(&output);
}

/* The document and FDF file OUT/name.pdf and OUT/name.fdf, created through
 * files[0] and files[1], which CloseFiles closes once the document is closed
 * (a file that failed to open stays a cleared descriptor, which the library
 * refuses). */
static TQlxPdf_Document* CreateWithFdf(const char* out, const char* name, TQlxSys_StreamDescriptor files[2]) {
    char path[1024];
    memset(files, 0, 2 * sizeof files[0]);
    snprintf(path, sizeof path, "%s/%s.pdf", out, name);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&files[0], path, false));
    snprintf(path, sizeof path, "%s/%s.fdf", out, name);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&files[1], path, false));
    return QlxPdf_Document_CreateWithFdf(&files[0], &files[1], NULL, NULL);
}

static void CloseFiles(TQlxSys_StreamDescriptor files[2]) {
    QlxSys_PathStreamDescriptor_Close(&files[0]);
    QlxSys_PathStreamDescriptor_Close(&files[1]);
}

static void TestBlankPages(const char* out) {
    const TQlxGeomReal_Size a4 = {595, 842};
    TQlxSys_StreamDescriptor files[2];
    TQlxPdf_Document* document = CreateWithFdf(out, "blank", files);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    int i;
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    for (i = 0; i < 2; ++i) {
        TQlxPdf_Page* page = QlxPdf_Page_Create(document, &a4);
        CHECK(QlxPdf_PageList_Add(pages, page));
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(document) && Qlx_GetLastError() == 0);
    CloseFiles(files);
}

/* The pages of PDF copied with their annotations: pages 1 and 2 as a
 * range, page 3 alone. */
static void TestCopiedPages(const char* pdf, const char* out) {
    TQlxSys_StreamDescriptor memory, files[2];
    TQlxPdf_Document *input, *document = CreateWithFdf(out, "copied", files);
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    TQlxPdf_PageList *pages, *range, *copied, *last, *target;
    TQlxPdf_Page* page;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    AppendFile(&memory, pdf);
    input = QlxPdf_Document_OpenA(&memory, NULL);
    CHECK(input != NULL && document != NULL);
    CHECK(QlxPdf_PageCopyOptions_SetAnnotations(options, 1) && QlxPdf_PageCopyOptions_SetLinks(options, 1));
    pages = QlxPdf_Document_GetPages(input);
    range = QlxPdf_PageList_GetRange(pages, 0, 2);
    copied = QlxPdf_PageList_Copy(document, range, options);
    CHECK(copied != NULL && Qlx_GetLastError() == 0);
    target = QlxPdf_Document_GetPages(document);
    CHECK(QlxPdf_PageList_AddRange(target, copied) && QlxPdf_PageList_GetCount(target) == 2);
    last = QlxPdf_PageList_GetRange(pages, 2, 1);
    Qlx_Release(copied);
    copied = QlxPdf_PageList_Copy(document, last, options);
    page = QlxPdf_PageList_Get(copied, 0);
    CHECK(page != NULL && QlxPdf_PageList_Add(target, page) && QlxPdf_PageList_GetCount(target) == 3);
    Qlx_Release(page);
    Qlx_Release(copied);
    Qlx_Release(last);
    Qlx_Release(target);
    Qlx_Release(range);
    Qlx_Release(pages);
    Qlx_Release(options);
    CHECK(QlxPdf_Document_Close(input));
    CHECK(QlxPdf_Document_Close(document) && Qlx_GetLastError() == 0);
    CloseFiles(files);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

/* c_api_fdf PDF OUT: writes OUT/blank.pdf with OUT/blank.fdf, and the pages
 * of PDF copied into OUT/copied.pdf with their annotations in
 * OUT/copied.fdf. */
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s PDF OUT\n", argv[0]);
        return 2;
    }
    Qlx_Initialize();
    TestRefusals();
    TestBlankPages(argv[2]);
    TestCopiedPages(argv[1], argv[2]);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
