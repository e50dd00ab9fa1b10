/* A C host reads the annotation lists of a document's pages and copies the
 * annotations into pages of a new document.
 *
 *   c_api_annotations list FILE          one line per listed annotation (see
 *                                        check_annotations.py)
 *   c_api_annotations copy FILE OUT      copies every page without its annotations
 *                                        and adds each listed annotation copied
 *   c_api_annotations refuse FILE OUT    the refusals of copying and adding
 *   c_api_annotations time FILE          lists the 10,000 annotations of the
 *                                        first page, each once */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Runs one of four modes, picked by the first argument, each a whole pass over a document through
   the C API that ends in CHECK_RESULT. Every mode opens its input through g_input, and the two
   that write also create an output through g_output. Handles got from the library are given back
   with Qlx_Release, then the document is closed and its stream descriptor last. A NULL result
   alone does not tell a refusal from an absent value, so the checks read Qlx_GetLastError right
   after the call in question. */
int g_failures;

/* The descriptors have static storage because OpenInput and CreateOutput hand their addresses to
   the library and then return while the document stays open. There is one of each, so a run can
   have only one path-based input and one output open at a time. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

/* Returns NULL both when the descriptor cannot be created and when the document cannot be opened;
   callers test for it before going on. The caller closes the document first and g_input after it. */
static TQlxPdf_Document* OpenInput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

/* The last argument of the descriptor call is false here and true in OpenInput, which separates
   writing from reading. A NULL conformance is passed on as it is: Copy does so, while Refuse gives
   a level. */
static TQlxPdf_Document* CreateOutput(const char* path, const TQlxPdf_Conformance* conformance) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return NULL;
    return QlxPdf_Document_Create(&g_output, conformance, NULL);
}

/* The paint of the kinds that have one, as count:components:alpha. */
static void PrintPaint(TQlxPdfContent_Paint* paint) {
    /* The paint's handle is used up here: it is released at the end, so the caller must not touch
       it again. A paint of three components 1, 0.5 and 0 without transparency prints "
       3:1,0.5,0:1". */
    double values[4] = {0};
    int count = QlxPdfContent_Paint_GetColor(paint, values, 4);
    TQlxPdfContent_Transparency* transparency = QlxPdfContent_Paint_GetTransparency(paint);
    /* A paint without a transparency object counts as opaque and prints alpha 1. */
    double alpha = transparency != NULL ? QlxPdfContent_Transparency_GetAlpha(transparency) : 1.0;
    int i;
    printf(" %d:", count);
    /* The second bound keeps the loop inside values if the reported count exceeds four; the count
       printed before it still shows the full number. */
    for (i = 0; i < count && i < 4; ++i) printf(i == 0 ? "%g" : ",%g", values[i]);
    printf(":%g", alpha);
    if (transparency != NULL) Qlx_Release(transparency);
    Qlx_Release(paint);
}

/* The handle returned belongs to the caller. NULL means either a kind without a paint getter or a
   getter that gave nothing, and the caller tells a failure apart by the last error. The casts are
   right only if type is the one the library reported for a. */
static TQlxPdfContent_Paint* PaintOf(TQlxPdfAnnots_Annotation* a, TQlxPdfAnnots_AnnotationType type) {
    switch (type) {
        case QLX_ANNOTATION_STICKY_NOTE:
            return QlxPdfAnnots_StickyNote_GetPaint((TQlxPdfAnnots_StickyNote*)a);
        case QLX_ANNOTATION_FILE_ATTACHMENT:
            return QlxPdfAnnots_FileAttachment_GetPaint((TQlxPdfAnnots_FileAttachment*)a);
        case QLX_ANNOTATION_TEXT_STAMP:
        case QLX_ANNOTATION_CUSTOM_STAMP:
            return QlxPdfAnnots_Stamp_GetPopupPaint((TQlxPdfAnnots_Stamp*)a);
        case QLX_ANNOTATION_FREE_TEXT:
            return QlxPdfAnnots_FreeText_GetPaint((TQlxPdfAnnots_FreeText*)a);
        case QLX_ANNOTATION_TEXT_INSERT:
            return QlxPdfAnnots_TextInsert_GetPaint((TQlxPdfAnnots_TextInsert*)a);
        default:
            break;
    }
    /* These range tests rely on the order of the enumeration: every value from LINE to ELLIPSE
       must be a drawing annotation, and every value from HIGHLIGHT to SQUIGGLY a text markup. A
       kind inserted between them would be cast to the wrong type. */
    if (type >= QLX_ANNOTATION_LINE && type <= QLX_ANNOTATION_ELLIPSE)
        return QlxPdfAnnots_DrawingAnnotation_GetPaint((TQlxPdfAnnots_DrawingAnnotation*)a);
    if (type >= QLX_ANNOTATION_HIGHLIGHT && type <= QLX_ANNOTATION_SQUIGGLY)
        return QlxPdfAnnots_TextMarkup_GetPaint((TQlxPdfAnnots_TextMarkup*)a);
    /* No library call is made on this path, so the last error stays what the caller's previous
       call left. */
    return NULL;
}

/* 1 with a pop-up, 0 without, -1 for a kind without pop-up getter. */
static int PopupOf(TQlxPdfAnnots_Annotation* a, TQlxPdfAnnots_AnnotationType type) {
    /* Free text is a kind that has a paint in PaintOf but no branch here, so it ends in -1. */
    TQlxPdfAnnots_Popup* popup = NULL;
    if (type == QLX_ANNOTATION_STICKY_NOTE)
        popup = QlxPdfAnnots_StickyNote_GetPopup((TQlxPdfAnnots_StickyNote*)a);
    else if (type == QLX_ANNOTATION_FILE_ATTACHMENT)
        popup = QlxPdfAnnots_FileAttachment_GetPopup((TQlxPdfAnnots_FileAttachment*)a);
    else if (type == QLX_ANNOTATION_TEXT_STAMP || type == QLX_ANNOTATION_CUSTOM_STAMP)
        popup = QlxPdfAnnots_Stamp_GetPopup((TQlxPdfAnnots_Stamp*)a);
    else if (type >= QLX_ANNOTATION_LINE && type <= QLX_ANNOTATION_ELLIPSE)
        popup = QlxPdfAnnots_DrawingAnnotation_GetPopup((TQlxPdfAnnots_DrawingAnnotation*)a);
    else if (type >= QLX_ANNOTATION_HIGHLIGHT && type <= QLX_ANNOTATION_SQUIGGLY)
        popup = QlxPdfAnnots_TextMarkup_GetPopup((TQlxPdfAnnots_TextMarkup*)a);
    else if (type == QLX_ANNOTATION_TEXT_INSERT)
        popup = QlxPdfAnnots_TextInsert_GetPopup((TQlxPdfAnnots_TextInsert*)a);
    else
        return -1;
    /* A NULL pop-up counts as absent only with no error set; otherwise a failed getter would be
       reported as 0. */
    CHECK(Qlx_GetLastError() == 0);
    if (popup == NULL) return 0;
    /* Only the presence of the pop-up matters, so its handle is given back at once. */
    Qlx_Release(popup);
    return 1;
}

/* Writes one line: page and index from zero, type, box, four flags, identifier in hex, paint and
   pop-up. The annotation stays owned by the caller. The order of the fields is what a reader of
   the output depends on. */
static void PrintAnnotation(int page, int index, TQlxPdfAnnots_Annotation* a) {
    TQlxPdfAnnots_AnnotationType type = QlxPdfAnnots_Annotation_GetType(a);
    TQlxGeomReal_Rectangle box = {0, 0, 0, 0};
    char id[256];
    size_t length, i;
    TQlxPdfContent_Paint* paint;
    int popup;
    CHECK(QlxPdfAnnots_Annotation_GetBoundingBox(a, &box));
    printf("%d %d %d %.6f %.6f %.6f %.6f %d %d %d %d ", page, index, (int)type, box.left, box.bottom,
           box.right, box.top, QlxPdfAnnots_Annotation_GetHidden(a), QlxPdfAnnots_Annotation_GetNoPrint(a),
           QlxPdfAnnots_Annotation_GetNoZoom(a), QlxPdfAnnots_Annotation_GetNoRotate(a));
    /* The length includes the terminating zero, so 1 is an empty identifier and prints as "-", as
       does 0. An identifier "AB" gives length 3 and prints 4142. */
    length = QlxPdfAnnots_Annotation_GetIdA(a, id, sizeof id);
    CHECK(Qlx_GetLastError() == 0);
    if (length <= 1) printf("-");
    /* Writing i + 1 < length avoids length - 1, which would wrap round for an unsigned zero. The
       second bound stops at the buffer's end if the length is larger than it. Without the cast, a
       byte such as 0xE9 could be sign-extended and print as ffffffe9. */
    for (i = 0; i + 1 < length && i < sizeof id; ++i) printf("%02x", (unsigned char)id[i]);
    paint = PaintOf(a, type);
    /* Three outcomes stay distinct in the output: a paint, a corrupt one as E16, and none as a
       dash. The error tested is that of PaintOf, so no other library call may come between them. */
    if (paint != NULL)
        PrintPaint(paint);
    else if (Qlx_GetLastError() == QLX_ERROR_CORRUPT)
        printf(" E16");
    else
        printf(" -");
    popup = PopupOf(a, type);
    /* With the first format the argument popup is passed but not used, which printf permits. */
    printf(popup < 0 ? " -\n" : " %d\n", popup);
}

/* Every listed annotation of every page; two handles of one annotation are
 * equal. */
static int List(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    TQlxPdf_PageList* pages;
    int p, count;
    CHECK(document != NULL);
    if (document == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(document);
    count = QlxPdf_PageList_GetCount(pages);
    for (p = 0; p < count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
        int n = QlxPdfAnnots_AnnotationList_GetCount(list), i;
        CHECK(list != NULL && n >= 0);
        for (i = 0; i < n; ++i) {
            TQlxPdfAnnots_Annotation* a = QlxPdfAnnots_AnnotationList_Get(list, i);
            TQlxPdfAnnots_Annotation* again;
            if (a == NULL) {
                /* A pop-up without parent. */
                CHECK(Qlx_GetLastError() == 0);
                /* The entry is skipped but keeps its index, so the printed indices can have gaps. */
                continue;
            }
            again = QlxPdfAnnots_AnnotationList_Get(list, i);
            /* Each Get hands out a new handle, so comparing pointers does not tell whether two
               handles mean the same annotation; Qlx_Equals does, and the hash codes must agree
               with it. */
            CHECK(again != a && Qlx_Equals(a, again) && Qlx_GetHashCode(a) == Qlx_GetHashCode(again));
            Qlx_Release(again);
            PrintAnnotation(p, i, a);
            Qlx_Release(a);
        }
        /* Valid indices run from 0 to n - 1. Both neighbours must fail with an error, unlike the
           NULL above, which comes with none. For an empty list the first of these tests index 0. */
        CHECK(QlxPdfAnnots_AnnotationList_Get(list, n) == NULL &&
              Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
        CHECK(QlxPdfAnnots_AnnotationList_Get(list, -1) == NULL &&
              Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
        Qlx_Release(list);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* Options that copy the page without annotations, links kept, widgets
 * drawn into the content. */
static TQlxPdf_PageCopyOptions* WithoutAnnotations(void) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    /* CopyAnnotations relies on the annotation setting: it expects the copied page's list to start
       empty. The caller releases the options. */
    CHECK(QlxPdf_PageCopyOptions_SetAnnotations(options, 3));
    CHECK(QlxPdf_PageCopyOptions_SetFormFields(options, 2));
    CHECK(QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 2));
    return options;
}

/* Copies the page's listed annotations onto target, a page of output; the
 * number added. */
static int CopyAnnotations(TQlxPdf_Document* output, TQlxPdf_Page* source, TQlxPdf_Page* target) {
    TQlxPdfAnnots_AnnotationList* from = QlxPdf_Page_GetAnnotations(source);
    TQlxPdfAnnots_AnnotationList* to = QlxPdf_Page_GetAnnotations(target);
    int n = QlxPdfAnnots_AnnotationList_GetCount(from), i, added = 0;
    /* A page copied with its annotations would fail here, and each of them would then appear
       twice. */
    CHECK(QlxPdfAnnots_AnnotationList_GetCount(to) == 0);
    for (i = 0; i < n; ++i) {
        TQlxPdfAnnots_Annotation* a = QlxPdfAnnots_AnnotationList_Get(from, i);
        TQlxPdfAnnots_Annotation* copy;
        /* Entries without a handle are passed over and not counted. In a list of five with one
           such entry, added ends at 4, and the target must then hold 4 rather than n. */
        if (a == NULL) continue;
        /* Copying makes an annotation that belongs to output but is on no page yet; the Add below
           places it. */
        copy = QlxPdfAnnots_Annotation_Copy(output, a);
        CHECK(copy != NULL);
        if (copy != NULL) {
            CHECK(QlxPdfAnnots_Annotation_GetType(copy) == QlxPdfAnnots_Annotation_GetType(a));
            CHECK(QlxPdfAnnots_AnnotationList_Add(to, copy));
            /* Added once only. */
            CHECK(!QlxPdfAnnots_AnnotationList_Add(to, copy) &&
                  Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
            added += 1;
            /* Releasing the handle does not take the annotation off the page, as the count after
               the loop confirms. */
            Qlx_Release(copy);
        }
        Qlx_Release(a);
    }
    CHECK(QlxPdfAnnots_AnnotationList_GetCount(to) == added);
    Qlx_Release(to);
    Qlx_Release(from);
    return added;
}

static int Copy(const char* path, const char* out) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out, NULL);
    TQlxPdf_PageList *pages, *target;
    /* One set of options serves every page and is released after the loop. */
    TQlxPdf_PageCopyOptions* options = WithoutAnnotations();
    int p, count, added = 0;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(input);
    target = QlxPdf_Document_GetPages(output);
    count = QlxPdf_PageList_GetCount(pages);
    for (p = 0; p < count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        TQlxPdf_Page* copy = QlxPdf_Page_Copy(output, page, options);
        CHECK(copy != NULL);
        if (copy != NULL) {
            /* The annotations are put on the copied page before that page is appended to the
               output's list. */
            added += CopyAnnotations(output, page, copy);
            CHECK(QlxPdf_PageList_Add(target, copy));
            Qlx_Release(copy);
        }
        Qlx_Release(page);
    }
    printf("%d annotations copied\n", added);
    Qlx_Release(options);
    Qlx_Release(target);
    Qlx_Release(pages);
    /* The result of closing the output is checked, so a failure to finish the file counts as a
       failure of the run. */
    CHECK(QlxPdf_Document_Close(output));
    QlxPdf_Document_Close(input);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* The first listed annotation of the first page of document. */
static TQlxPdfAnnots_Annotation* FirstAnnotation(TQlxPdf_Document* document, TQlxPdf_Page** page) {
    /* The caller must release both the annotation returned and the page stored through the
       pointer. The two lists are released here, and the handles taken from them stay in use
       afterwards. */
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdfAnnots_AnnotationList* list;
    TQlxPdfAnnots_Annotation* a;
    *page = QlxPdf_PageList_Get(pages, 0);
    list = QlxPdf_Page_GetAnnotations(*page);
    a = QlxPdfAnnots_AnnotationList_Get(list, 0);
    Qlx_Release(list);
    Qlx_Release(pages);
    return a;
}

/* Each refused call is checked for its result and its exact error code, and the lists are counted
   again to show that a refusal changed nothing. The input needs an annotation at index 0 of its
   first page. */
static int Refuse(const char* path, const char* out) {
    const TQlxPdf_Conformance pdfa2b = 0x1701;
    const TQlxGeomReal_Size size = {200, 200};
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out, &pdfa2b);
    TQlxSys_StreamDescriptor other;
    TQlxPdf_Document* elsewhere;
    TQlxPdf_Page *page, *created, *foreign;
    TQlxPdfAnnots_Annotation *a, *copy;
    TQlxPdfAnnots_AnnotationList *list, *foreignList;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    a = FirstAnnotation(input, &page);
    CHECK(a != NULL);
    /* A PDF/A-2 document takes nothing of a plain PDF file. */
    CHECK(QlxPdfAnnots_Annotation_Copy(output, a) == NULL && Qlx_GetLastError() == QLX_ERROR_CONFORMANCE);
    /* The refused copy must leave the output's conformance as it was created, not lower it to fit
       the annotation. */
    CHECK(QlxPdf_Document_GetConformance(output) == pdfa2b);
    /* A document opened for reading takes no copy. */
    CHECK(QlxPdfAnnots_Annotation_Copy(input, a) == NULL && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    /* Adding to a page of the input fails with another code than the cases below, because here the
       list itself cannot be changed. */
    list = QlxPdf_Page_GetAnnotations(page);
    CHECK(!QlxPdfAnnots_AnnotationList_Add(list, a) && Qlx_GetLastError() == QLX_ERROR_NOT_SUPPORTED);
    Qlx_Release(list);
    /* This page belongs to output but is not appended to its page list; it only provides an empty
       list to add to. */
    created = QlxPdf_Page_Create(output, &size);
    list = QlxPdf_Page_GetAnnotations(created);
    CHECK(QlxPdfAnnots_AnnotationList_GetCount(list) == 0);
    CHECK(QlxPdfAnnots_AnnotationList_Get(list, 0) == NULL &&
          Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    /* An annotation of another document, and no annotation. */
    CHECK(!QlxPdfAnnots_AnnotationList_Add(list, a) && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    CHECK(!QlxPdfAnnots_AnnotationList_Add(list, NULL) && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    CHECK(QlxPdfAnnots_AnnotationList_GetCount(list) == 0);
    /* A copy made for a plain document belongs to it alone; its copy from an
     * output document is refused. */
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&other));
    /* With no conformance given, this document accepts the very annotation that output refused
       above. */
    elsewhere = QlxPdf_Document_Create(&other, NULL, NULL);
    copy = QlxPdfAnnots_Annotation_Copy(elsewhere, a);
    CHECK(copy != NULL);
    CHECK(!QlxPdfAnnots_AnnotationList_Add(list, copy) && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    CHECK(QlxPdfAnnots_Annotation_Copy(elsewhere, copy) == NULL &&
          Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    /* The copy is still usable after both refusals: a page of its own document takes it. */
    foreign = QlxPdf_Page_Create(elsewhere, &size);
    foreignList = QlxPdf_Page_GetAnnotations(foreign);
    CHECK(QlxPdfAnnots_AnnotationList_Add(foreignList, copy));
    Qlx_Release(foreignList);
    Qlx_Release(foreign);
    Qlx_Release(copy);
    QlxPdf_Document_Close(elsewhere);
    QlxSys_MemoryStreamDescriptor_Close(&other);
    Qlx_Release(list);
    Qlx_Release(created);
    Qlx_Release(a);
    Qlx_Release(page);
    /* Handles of a closed document are refused. */
    a = FirstAnnotation(input, &page);
    QlxPdf_Document_Close(input);
    CHECK(QlxPdfAnnots_Annotation_GetType(a) == 0 && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    Qlx_Release(a);
    Qlx_Release(page);
    QlxPdf_Document_Close(output);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* The count reads the page's annotations from the file; reading all of them
 * from the list then stays linear (a walk per index would take 10^8 steps).
 * Counted: the 10,000 notes listed, each a sticky note; the times are
 * printed, and bound only against a hang. */
static int Time(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    TQlxPdf_Page* page;
    TQlxPdfAnnots_AnnotationList* list;
    TQlxPdf_PageList* pages;
    clock_t start, counted;
    int n, i;
    double loading, listing;
    CHECK(document != NULL);
    if (document == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(document);
    page = QlxPdf_PageList_Get(pages, 0);
    list = QlxPdf_Page_GetAnnotations(page);
    /* The clock starts after the list handle has been obtained, so the first span covers the count
       call alone and the second the loop over the entries. */
    start = clock();
    n = QlxPdfAnnots_AnnotationList_GetCount(list);
    counted = clock();
    for (i = 0; i < n; ++i) {
        TQlxPdfAnnots_Annotation* a = QlxPdfAnnots_AnnotationList_Get(list, i);
        CHECK(a != NULL && QlxPdfAnnots_Annotation_GetType(a) == QLX_ANNOTATION_STICKY_NOTE);
        Qlx_Release(a);
    }
    loading = (double)(counted - start) / CLOCKS_PER_SEC;
    listing = (double)(clock() - counted) / CLOCKS_PER_SEC;
    printf("%d annotations read from the file in %.3f s and listed in %.3f s\n", n, loading, listing);
    /* The exact count also guards the loop above: with n at 0 it would check nothing. */
    CHECK(n == 10000);
    CHECK(loading + listing < 60);
    Qlx_Release(list);
    Qlx_Release(page);
    Qlx_Release(pages);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* The argument count includes the program name, so list FILE makes 3 and copy FILE OUT makes 4. A
   known mode with the wrong number of files falls through to the usage text and exit status 2. */
int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc == 4 && strcmp(argv[1], "copy") == 0) return Copy(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "refuse") == 0) return Refuse(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "time") == 0) return Time(argv[2]);
    fprintf(stderr, "usage: c_api_annotations list|time FILE | copy|refuse FILE OUT\n");
    return 2;
}
