/* A C host reads, creates and copies the links of pages and reads, sets and
 * copies viewer settings.
 *
 *   c_api_links read FILE              one line per listed link (see
 *                                      check_links.py)
 *   c_api_links build PAGES OUT        copies PAGES' pages and puts links of
 *                                      every kind on each, from rectangles
 *                                      and quadrilaterals, with borders;
 *                                      checks the refusals on the way
 *   c_api_links copy FILE OUT N        copies FILE's pages without links,
 *                                      then the links of page N one by one
 *                                      onto the copy of that page
 *   c_api_links settings FILE OUT      prints FILE's viewer settings, copies
 *                                      them into OUT and prints the copy's
 *   c_api_links set OUT                sets every viewer setting on a new
 *                                      document through its live settings
 *   c_api_links refuse PDF20 OUT       the conformance refusals of copies
 *                                      from a PDF 2.0 file into a PDF/A-1b
 *                                      OUT and the refusals of setters on
 *                                      the opened file */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Runs one mode per process: main picks Read, Build, Copy, Settings, Set or Refuse by the first
   argument, and the chosen function's result becomes the exit status. OpenInput and CreateOutput
   keep their streams in two shared descriptors, and CloseBoth ends a run by closing the documents
   first and then those streams, so a run has one input and one output at most. Expected refusals
   are tested as a call that must fail followed at once by Failed, which looks at the library's
   last error and so must come before another library call. Reading goes from a page index through
   each page's link list to one printed line per link; building creates links, adds them to a page
   and reads them back. Handles obtained from the library are released by the function that got
   them, unless it returns them to its caller. */
int g_failures;

/* Descriptors of the open input and output. They live at file level because the documents outlast
   the functions that open them, and CloseBoth needs the same descriptors again. A second OpenInput
   or CreateOutput before CloseBoth would overwrite a descriptor still in use. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

/* Returns NULL both when the file cannot be opened and when the library refuses it as a document,
   so callers need a single test. The flag true is for a file to be read; CreateOutput passes false
   for one to be written. */
static TQlxPdf_Document* OpenInput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

/* With conformance NULL the choice is left to the library; only Refuse passes one, through
   CreateWithPage. As in OpenInput, NULL stands for a stream or a document that could not be made. */
static TQlxPdf_Document* CreateOutput(const char* path, const TQlxPdf_Conformance* conformance) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return NULL;
    return QlxPdf_Document_Create(&g_output, conformance, NULL);
}

/* Writes output, closes both documents and their streams; main's result. */
static int CloseBoth(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    /* Each document is closed before its own stream, since closing the output still writes to it.
       The output also goes before the input it may have been copied from. Either argument may be
       NULL: Read has no output and Set no input, and the matching descriptor is then left alone
       because it was never opened. */
    if (output != NULL) CHECK(QlxPdf_Document_Close(output));
    if (input != NULL) CHECK(QlxPdf_Document_Close(input));
    if (output != NULL) QlxSys_PathStreamDescriptor_Close(&g_output);
    if (input != NULL) QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* Tells whether the preceding call left exactly this error code and, unless message is NULL,
   exactly this text. It is used behind && after the test of the return value, so it runs only when
   the call did fail as expected. A mismatch goes to stderr, which keeps it out of the listing on
   stdout. With QLX_ERROR_SUCCESS it confirms that a false result meant an absent value and no
   error. */
static bool Failed(TQlx_ErrorCode code, const char* message) {
    char text[160] = "";
    if (Qlx_GetLastError() != code) {
        fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
        return false;
    }
    if (message == NULL) return true;
    /* The buffer starts as an empty string and holds 159 characters and a terminator, which is
       more than the longest message compared here. */
    Qlx_GetLastErrorMessageA(text, sizeof text);
    if (strcmp(text, message) != 0) fprintf(stderr, "message \"%s\", expected \"%s\"\n", text, message);
    return strcmp(text, message) == 0;
}

/* The pages of a document by hash code, for finding a target page without
 * comparing it with every page: open addressing over a power of two. */
typedef struct {
    /* NULL marks a free slot, and both the insertion and the lookup rely on that. A page stored
       here is a reference owned by the index until ReleasePages. */
    TQlxPdf_Page** pages;
    /* Runs parallel to pages; an entry has a meaning only where the page of the same slot is not
       NULL. */
    int* numbers;
    /* A power of two, so that masking with size - 1 replaces a modulo and wraps the probing round
       the end. */
    size_t size;
} TPageIndex;

/* Enters each page of the list under its 1-based number. The table doubles from 1 until it has at
   least 2 * count + 2 slots: 3 pages need 8 and get 8, 4 pages need 10 and get 16, no pages get 2.
   It is therefore never more than half full, and the free slots left over are what ends the
   probing here and in PageNumber. */
static TPageIndex IndexPages(TQlxPdf_PageList* list) {
    TPageIndex index = {NULL, NULL, 1};
    int count = QlxPdf_PageList_GetCount(list), number;
    while (index.size < 2 * (size_t)count + 2) index.size *= 2;
    /* calloc matters here: the zeroed entries are the free slots the probing looks for. */
    index.pages = calloc(index.size, sizeof *index.pages);
    index.numbers = calloc(index.size, sizeof *index.numbers);
    for (number = 1; number <= count; ++number) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(list, number - 1);
        /* Pages whose hash codes fall on the same slot move on to the next free one. With 8 slots,
           hash codes 5 and 13 both start at slot 5, and the second page lands in slot 6. */
        size_t slot = Qlx_GetHashCode(page) & (index.size - 1);
        while (index.pages[slot] != NULL) slot = (slot + 1) & (index.size - 1);
        /* The reference from QlxPdf_PageList_Get is handed to the table and not released here;
           ReleasePages does that. */
        index.pages[slot] = page;
        index.numbers[slot] = number;
    }
    return index;
}

/* Gives back the page references first and the arrays after them. Read calls it before CloseBoth,
   so no page handle of the index outlives its document. */
static void ReleasePages(TPageIndex* index) {
    size_t slot;
    for (slot = 0; slot < index->size; ++slot)
        if (index->pages[slot] != NULL) Qlx_Release(index->pages[slot]);
    free(index->pages);
    free(index->numbers);
}

/* The 1-based number of page, 0 when it is none of the document's. */
static int PageNumber(const TPageIndex* index, TQlxPdf_Page* page) {
    /* Starts and steps exactly as IndexPages does, so a page that was entered is met before the
       first free slot. Changing the hash, the mask or the step in one of the two places makes
       pages unfindable. */
    size_t slot = Qlx_GetHashCode(page) & (index->size - 1);
    /* Pages are compared with Qlx_Equals and not by pointer, because the handle a destination
       gives need not be the one stored in the index. Reaching a free slot proves that the page was
       not entered. */
    for (; index->pages[slot] != NULL; slot = (slot + 1) & (index->size - 1))
        if (Qlx_Equals(index->pages[slot], page)) return index->numbers[slot];
    return 0;
}

/* The target page of an internal link, 0 for a name not found or a page
 * not in the document. */
static int TargetPage(TQlxPdfNav_InternalLink* link, const TPageIndex* pages) {
    /* A named destination that leads nowhere gives NULL without an error, so the last error is
       checked before the NULL is taken as 0. Any other failure would otherwise be printed as a
       link without a target. */
    TQlxPdfNav_Destination* destination = QlxPdfNav_InternalLink_GetDestination(link);
    TQlxPdfNav_DirectDestination* target;
    TQlxPdf_Page* page;
    int number = 0;
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (destination == NULL) return 0;
    /* A destination is resolved to its direct one, and that to its page. Each step may give NULL,
       and each handle received is released on its own, so a chain that breaks halfway still ends
       in 0 with nothing left over. */
    target = QlxPdfNav_Destination_GetTarget(destination);
    page = target != NULL ? QlxPdfNav_DirectDestination_GetPage(target) : NULL;
    if (page != NULL) {
        number = PageNumber(pages, page);
        Qlx_Release(page);
    }
    if (target != NULL) Qlx_Release(target);
    Qlx_Release(destination);
    return number;
}

/* Prints each UTF-16 unit as four hexadecimal digits, which keeps the line plain ASCII without
   spaces whatever the address contains. The letters ab come out as 00610062, and a sharp s as
   00df. */
static void PrintUri(TQlxPdfNav_WebLink* link) {
    unsigned short uri[4096];
    /* The length includes the terminating zero, which is why the loop stops one unit early. Length
       0 means that nothing was read and prints a dash, while an empty string has length 1 and
       prints nothing after the equals sign. */
    size_t length = QlxPdfNav_WebLink_GetUriW(link, uri, 4096), unit;
    printf(" uri=");
    if (length == 0) printf("-");
    for (unit = 0; unit + 1 < length; ++unit) printf("%04x", uri[unit]);
}

static void PrintArea(TQlxPdfNav_Link* link) {
    TQlxGeomReal_QuadrilateralList* area = QlxPdfNav_Link_GetActiveArea(link);
    TQlxGeomReal_Rectangle box = {0, 0, 0, 0};
    int count = QlxGeomReal_QuadrilateralList_GetCount(area), index;
    CHECK(area != NULL);
    printf(" area=");
    /* Each quadrilateral gives eight numbers, the corners p1 to p4 in order, and a semicolon
       precedes every one but the first. A link with two of them thus shows sixteen numbers and a
       single semicolon. */
    for (index = 0; index < count; ++index) {
        TQlxGeomReal_Quadrilateral q;
        CHECK(QlxGeomReal_QuadrilateralList_Get(area, index, &q));
        printf("%s%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f", index > 0 ? ";" : "", q.p1.x, q.p1.y, q.p2.x,
               q.p2.y, q.p3.x, q.p3.y, q.p4.x, q.p4.y);
    }
    if (count == 0) printf("-");
    CHECK(QlxPdfNav_Link_GetBoundingBox(link, &box));
    printf(" box=%.6f,%.6f,%.6f,%.6f", box.left, box.bottom, box.right, box.top);
    if (area != NULL) Qlx_Release(area);
}

/* link PAGE INDEX KIND target uri=... area=... box=... hidden= noprint= */
static void PrintLinks(TQlxPdf_Page* page, int number, const TPageIndex* pages) {
    TQlxPdfNav_LinkList* links = QlxPdf_Page_GetLinks(page);
    int count = QlxPdfNav_LinkList_GetCount(links), index;
    CHECK(links != NULL && count >= 0);
    printf("page %d links %d\n", number, count);
    for (index = 0; index < count; ++index) {
        TQlxPdfNav_Link* link = QlxPdfNav_LinkList_Get(links, index);
        TQlxPdfNav_LinkType type = QlxPdfNav_Link_GetType(link);
        CHECK(link != NULL);
        printf("link %d %d %d", number, index, type);
        /* The cast to a kind of link is made only after its type was read. Links of the other
           kinds print dest=0, the same as an internal link whose target is not found, so a reader
           of the line has to look at the type as well. */
        printf(" dest=%d", type == QLX_LINK_INTERNAL ? TargetPage((TQlxPdfNav_InternalLink*)link, pages) : 0);
        if (type == QLX_LINK_WEB)
            PrintUri((TQlxPdfNav_WebLink*)link);
        else
            printf(" uri=-");
        PrintArea(link);
        printf(" hidden=%d noprint=%d\n", QlxPdfNav_Link_GetHidden(link), QlxPdfNav_Link_GetNoPrint(link));
        Qlx_Release(link);
    }
    /* The indices just outside the list must be refused. For an empty list count is 0, so even
       index 0 has to give NULL. */
    CHECK(QlxPdfNav_LinkList_Get(links, count) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_LinkList_Get(links, -1) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    Qlx_Release(links);
}

static int Read(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    TQlxPdf_PageList* pages;
    TPageIndex numbers;
    int count, index;
    CHECK(document != NULL);
    if (document == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(document);
    /* The index is built once for the whole document, since a link on one page may point to any
       other. Its numbers start at 1, as do the page numbers given to PrintLinks, while the lists
       themselves count from 0. */
    numbers = IndexPages(pages);
    count = QlxPdf_PageList_GetCount(pages);
    for (index = 0; index < count; ++index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        PrintLinks(page, index + 1, &numbers);
        Qlx_Release(page);
    }
    ReleasePages(&numbers);
    Qlx_Release(pages);
    return CloseBoth(document, NULL);
}

/* Options the copier can follow (no form fields or signatures), with links
 * or without. */
static TQlxPdf_PageCopyOptions* CopyOptions(bool links) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    QlxPdf_PageCopyOptions_SetLinks(options, links ? 1 : 3);
    QlxPdf_PageCopyOptions_SetCopyOutlineItems(options, false);
    return options;
}

/* Copies all pages of input and appends them to output. Copying alone does not put them into the
   document; AddRange on the output's own list does. The list returned is that of the output, to be
   released by the caller. */
static TQlxPdf_PageList* CopyPages(TQlxPdf_Document* output, TQlxPdf_Document* input, bool links) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageCopyOptions* options = CopyOptions(links);
    TQlxPdf_PageList *copies, *target;
    copies = QlxPdf_PageList_Copy(output, pages, options);
    CHECK(copies != NULL);
    target = QlxPdf_Document_GetPages(output);
    CHECK(QlxPdf_PageList_AddRange(target, copies));
    if (copies != NULL) Qlx_Release(copies);
    Qlx_Release(options);
    Qlx_Release(pages);
    return target;
}

/* ---- build --------------------------------------------------------------------------- */

static const double kNaN = NAN;

/* A quadrilateral list of one quadrilateral at (x, y), w by h. */
static TQlxGeomReal_QuadrilateralList* Quads(double x, double y, double w, double h) {
    /* Two shapes go into the list, to test areas of more than one part. Quads(80, 20, 40, 20)
       gives the rectangle from (80, 20) to (120, 40) and beside it the slanted shape (125, 20),
       (145, 25), (140, 40), (120, 35). No side of the second is parallel to an axis, so an area
       that was reduced to bounding boxes would show in the comparison of AddAndReread. */
    TQlxGeomReal_QuadrilateralList* list = QlxGeomReal_QuadrilateralList_New();
    const TQlxGeomReal_Quadrilateral q = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const TQlxGeomReal_Quadrilateral slanted = {
        {x + w + 5, y}, {x + w + 25, y + 5}, {x + w + 20, y + h}, {x + w, y + h - 5}};
    CHECK(QlxGeomReal_QuadrilateralList_Add(list, &q));
    CHECK(QlxGeomReal_QuadrilateralList_Add(list, &slanted));
    return list;
}

/* A stroke of document in RGB red, width and an optional dash of 3 on, 2
 * off. */
static TQlxPdfContent_Stroke* RedStroke(TQlxPdf_Document* document, double width, bool dashed) {
    static const double red[3] = {1, 0, 0}, dash[2] = {3, 2};
    /* The colour space and the paint are released before the stroke is returned, so the caller has
       only the stroke to release. The three components of red match the RGB space; RefuseBorders
       makes its gray space with 1 instead and passes a single component. */
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 2);
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(document, rgb, red, 3, NULL);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, width);
    CHECK(stroke != NULL);
    if (dashed) CHECK(QlxPdfContent_Stroke_SetDashArray(stroke, dash, 2));
    Qlx_Release(paint);
    Qlx_Release(rgb);
    return stroke;
}

/* The border refusals: a plain border only, in RGB, of finite width. */
static void RefuseBorders(TQlxPdf_Document* output, TQlxPdfNav_Link* link) {
    static const double gray[1] = {0.5};
    TQlxPdfContent_ColorSpace* graySpace = QlxPdfContent_ColorSpace_CreateProcessColorSpace(output, 1);
    TQlxPdfContent_Paint* grayPaint = QlxPdfContent_Paint_Create(output, graySpace, gray, 1, NULL);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(grayPaint, 1);
    /* Each of these two strokes starts as one that is accepted, red and of width 1, and gets a
       single change. A refusal can therefore only come from that change. */
    TQlxPdfContent_Stroke* mitered = RedStroke(output, 1, false);
    TQlxPdfContent_Stroke* notANumber = RedStroke(output, 1, false);
    /* The colour space is refused with a code of its own, unsupported feature, whereas the bad
       miter limit and width count as illegal arguments. */
    CHECK(!QlxPdfNav_Link_SetBorderStyle(link, stroke) && Failed(QLX_ERROR_UNSUPPORTED_FEATURE, NULL));
    CHECK(QlxPdfContent_Stroke_SetMiterLimit(mitered, 4));
    CHECK(!QlxPdfNav_Link_SetBorderStyle(link, mitered) && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* The stroke may refuse the width itself; the border must then still
     * refuse it. */
    QlxPdfContent_Stroke_SetLineWidth(notANumber, kNaN);
    if (isnan(QlxPdfContent_Stroke_GetLineWidth(notANumber)))
        CHECK(!QlxPdfNav_Link_SetBorderStyle(link, notANumber) && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* NULL is a legal border and takes the border away. The link leaves this function without one,
       so BuildPage has to set the solid border after this call and not before it. */
    CHECK(QlxPdfNav_Link_SetBorderStyle(link, NULL));
    Qlx_Release(notANumber);
    Qlx_Release(mitered);
    Qlx_Release(stroke);
    Qlx_Release(grayPaint);
    Qlx_Release(graySpace);
}

/* The creation refusals of arguments: NULL, empty and non-finite areas
 * and targets. */
static void RefuseCreation(TQlxPdf_Document* output, TQlxPdfNav_Destination* destination,
                           TQlxPdf_FileReference* file) {
    const TQlxGeomReal_Rectangle infinite = {0, 0, INFINITY, 10}, nan = {kNaN, 0, 10, 10};
    const TQlxGeomReal_Rectangle rect = {0, 0, 10, 10};
    const TQlxGeomReal_Quadrilateral bad = {{0, 0}, {10, 0}, {10, kNaN}, {0, 10}};
    TQlxGeomReal_QuadrilateralList* empty = QlxGeomReal_QuadrilateralList_New();
    /* The list already holds two good quadrilaterals when the bad one is added third. The refusals
       below thus show that every entry is looked at, not just the first, and that one NaN in one
       corner is enough. */
    TQlxGeomReal_QuadrilateralList* notFinite = Quads(0, 0, 10, 10);
    static const unsigned short emptyUri[1] = {0};
    CHECK(QlxGeomReal_QuadrilateralList_Add(notFinite, &bad));
    CHECK(QlxPdfNav_WebLink_CreateA(output, &rect, "") == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_WebLink_CreateW(output, &rect, emptyUri) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* The target here is a non-empty text, which leaves the missing area, and in the next call the
       infinite one, as the reason for the refusal. */
    CHECK(QlxPdfNav_WebLink_CreateA(output, NULL, "x") == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_WebLink_CreateA(output, &infinite, "x") == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_InternalLink_Create(output, &nan, destination) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_InternalLink_Create(output, &rect, NULL) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_InternalLink_CreateFromQuadrilaterals(output, empty, destination) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_InternalLink_CreateFromQuadrilaterals(output, notFinite, destination) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_WebLink_CreateFromQuadrilateralsA(output, notFinite, "x") == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_EmbeddedPdfLink_CreateFromQuadrilaterals(output, notFinite, file) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_EmbeddedPdfLink_Create(output, &rect, NULL) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* A quadrilateral list is passed off as a document to test handles of the wrong type. The two
       functions answer differently: the one for quadrilaterals reports an illegal state, although
       its area is empty too, and the one for rectangles an illegal argument. */
    CHECK(QlxPdfNav_WebLink_CreateFromQuadrilateralsA((TQlxPdf_Document*)empty, empty, "x") == NULL &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(QlxPdfNav_WebLink_CreateA((TQlxPdf_Document*)empty, &rect, "x") == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    Qlx_Release(notFinite);
    Qlx_Release(empty);
}

/* A file of output holding data under name, one of its plain embedded
 * files. */
static TQlxPdf_FileReference* Embed(TQlxPdf_Document* output, const char* name, const void* data,
                                    size_t size) {
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_FileReference* file;
    /* The reference returned belongs to the caller, while the document keeps the file through its
       list of plain embedded files. */
    TQlxPdf_FileReferenceList* files = QlxPdf_Document_GetPlainEmbeddedFiles(output);
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    CHECK(QlxSys_StreamDescriptor_Write(&memory, data, size) == (int64_t)size);
    /* Writing leaves the position at the end of the data; without going back to 0, the file
       reference would be made from whatever follows it, which is nothing. */
    QlxSys_StreamDescriptor_Seek(&memory, 0);
    /* The media type is the same for every file, whatever its data. The outcome in EmbeddedFiles
       can therefore depend only on the name and the content. */
    file = QlxPdf_FileReference_CreateA(output, &memory, name, "application/pdf", NULL, NULL);
    CHECK(file != NULL && QlxPdf_FileReferenceList_Add(files, file));
    Qlx_Release(files);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return file;
}

/* Files named otherwise than *.pdf are opened: taken when they are PDF
 * files, refused when they are not, a mixed-case name included. */
static TQlxPdf_FileReference* EmbeddedFiles(TQlxPdf_Document* output, const char* pdfPath) {
    static const char text[] = "not a PDF file";
    static char pdf[1 << 16];
    const TQlxGeomReal_Rectangle rect = {0, 0, 10, 10};
    FILE* in = fopen(pdfPath, "rb");
    /* At most 65536 bytes are read, and the check below wants fewer, because a full buffer could
       not be told from a file that was cut off. The PAGES file of a build must be smaller than 64
       KiB for this reason. */
    size_t size = in != NULL ? fread(pdf, 1, sizeof pdf, in) : 0;
    TQlxPdf_FileReference *named, *other, *mixed, *plain;
    TQlxPdfNav_EmbeddedPdfLink* link;
    if (in != NULL) fclose(in);
    CHECK(size > 0 && size < sizeof pdf);
    /* This one holds plain text under a name ending in .pdf. It is the file returned, and
       BuildPage expects links to it to be created, so the name alone must be enough. Of the other
       three, only attached.bin holds PDF data and is accepted. */
    named = Embed(output, "attached.pdf", text, sizeof text);
    other = Embed(output, "attached.bin", pdf, size);
    mixed = Embed(output, "attached.Pdf", text, sizeof text);
    plain = Embed(output, "attached.txt", text, sizeof text);
    link = QlxPdfNav_EmbeddedPdfLink_Create(output, &rect, other);
    CHECK(link != NULL && QlxPdfNav_Link_GetType((TQlxPdfNav_Link*)link) == QLX_LINK_EMBEDDED_PDF);
    /* The link was made only to see it accepted and is never added to a page, so it leaves no
       trace in the lists that BuildPage counts. */
    if (link != NULL) Qlx_Release(link);
    CHECK(QlxPdfNav_EmbeddedPdfLink_Create(output, &rect, mixed) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The embedded file is not a PDF."));
    CHECK(QlxPdfNav_EmbeddedPdfLink_Create(output, &rect, plain) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The embedded file is not a PDF."));
    Qlx_Release(plain);
    Qlx_Release(mixed);
    Qlx_Release(other);
    return named;
}

/* The limit itself still counts as near. A NaN on either side makes the comparison false, so it
   fails the check and does not slip through. */
static bool Near(double a, double b, double tolerance) {
    return fabs(a - b) <= tolerance;
}

/* Added, the link reads its area as it was given: quadrilaterals exactly,
 * the rectangle within the 1 its hull is widened by. */
static void AddAndReread(TQlxPdfNav_LinkList* list, TQlxPdfNav_Link* link, const TQlxGeomReal_Rectangle* rect,
                         TQlxGeomReal_QuadrilateralList* quads) {
    /* Compares the area before and after the link is added. Callers pass either the rectangle or
       the quadrilaterals the link was made from and NULL for the other, which selects the checks.
       The link stays the caller's to release. */
    TQlxGeomReal_Rectangle before, after;
    TQlxGeomReal_QuadrilateralList* area;
    CHECK(link != NULL);
    if (link == NULL) return;
    CHECK(QlxPdfNav_Link_GetBoundingBox(link, &before));
    if (rect != NULL)
        CHECK(before.left == rect->left && before.bottom == rect->bottom && before.right == rect->right &&
              before.top == rect->top);
    /* A link belongs to one list at most, so the second call must be refused. That the refusal
       adds nothing shows in the count of 6 at the end of BuildPage. */
    CHECK(QlxPdfNav_LinkList_Add(list, link));
    CHECK(!QlxPdfNav_LinkList_Add(list, link) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The link has already been added to a list."));
    CHECK(QlxPdfNav_Link_GetBoundingBox(link, &after));
    /* The tolerance is the widening of 1 plus a little for rounding when the numbers are stored. A
       left side of 10 may come back as 9, a difference of 1, but not as 8. */
    CHECK(Near(after.left, before.left, 1.0001) && Near(after.bottom, before.bottom, 1.0001) &&
          Near(after.right, before.right, 1.0001) && Near(after.top, before.top, 1.0001));
    area = QlxPdfNav_Link_GetActiveArea(link);
    if (quads != NULL) {
        int count = QlxGeomReal_QuadrilateralList_GetCount(quads), index;
        CHECK(QlxGeomReal_QuadrilateralList_GetCount(area) == count);
        for (index = 0; index < count; ++index) {
            TQlxGeomReal_Quadrilateral a, b;
            QlxGeomReal_QuadrilateralList_Get(quads, index, &a);
            QlxGeomReal_QuadrilateralList_Get(area, index, &b);
            /* Two opposite corners, p1 and p3, are compared for each quadrilateral. Since they are
               compared in place, quadrilaterals in another order or with turned corners fail as
               well. */
            CHECK(Near(a.p1.x, b.p1.x, 1e-6) && Near(a.p1.y, b.p1.y, 1e-6) && Near(a.p3.x, b.p3.x, 1e-6) &&
                  Near(a.p3.y, b.p3.y, 1e-6));
        }
    }
    Qlx_Release(area);
}

/* On each page: internal, web and embedded-PDF links, each from a
 * rectangle and from quadrilaterals, with a solid, a dashed or no
 * border. */
static void BuildPage(TQlxPdf_Document* output, TQlxPdf_PageList* pages, int index,
                      TQlxPdf_FileReference* file) {
    static const unsigned short strasse[] = {'h', 't', 't', 'p', 's', ':', '/',  '/', 'e',
                                             'x', 'a', 'm', 'p', 'l', 'e', '.',  'o', 'r',
                                             'g', '/', 's', 't', 'r', 'a', 0xdf, 'e', 0};
    const TQlxGeomReal_Rectangle internal = {10, 20, 60, 50}, web = {10, 60, 60, 90},
                                 embedded = {10, 100, 60, 130};
    int count = QlxPdf_PageList_GetCount(pages);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
    /* Internal links lead to the following page, and the last page leads back to the first: with 3
       pages, index 2 gives (2 + 1) % 3 = 0. In a document of one page the links point to their own
       page. */
    TQlxPdf_Page* next = QlxPdf_PageList_Get(pages, (index + 1) % count);
    TQlxPdfNav_LinkList* list = QlxPdf_Page_GetLinks(page);
    TQlxPdfNav_FitPageDestination* fit = QlxPdfNav_FitPageDestination_Create(output, next, false);
    TQlxGeomReal_QuadrilateralList *q1 = Quads(80, 20, 40, 20), *q2 = Quads(80, 60, 40, 20),
                                   *q3 = Quads(80, 100, 40, 20);
    /* Both strokes are made anew for each page and go to links 0 and 2. Links 1, 3 and 5 never
       have a border set, and link 4 has it set to NULL, so the file holds the default as well as
       an explicit absence. */
    TQlxPdfContent_Stroke *solid = RedStroke(output, 2, false), *dashed = RedStroke(output, 1.5, true);
    TQlxPdfNav_Link* links[6];
    char uri[64];
    const bool on = true;
    bool newWindow = true;
    int kind;
    /* The number makes the address differ from page to page, so that links which ended up on the
       wrong page show in the listing. Even the longest int fits the 64 characters. */
    sprintf(uri, "https://example.org/page-%d", index + 1);
    links[0] =
        (TQlxPdfNav_Link*)QlxPdfNav_InternalLink_Create(output, &internal, (TQlxPdfNav_Destination*)fit);
    links[1] = (TQlxPdfNav_Link*)QlxPdfNav_InternalLink_CreateFromQuadrilaterals(
        output, q1, (TQlxPdfNav_Destination*)fit);
    /* This address contains a character beyond ASCII and is therefore passed as UTF-16; the other
       web link, made from quadrilaterals, uses the narrow variant. */
    links[2] = (TQlxPdfNav_Link*)QlxPdfNav_WebLink_CreateW(output, &web, strasse);
    links[3] = (TQlxPdfNav_Link*)QlxPdfNav_WebLink_CreateFromQuadrilateralsA(output, q2, uri);
    links[4] = (TQlxPdfNav_Link*)QlxPdfNav_EmbeddedPdfLink_Create(output, &embedded, file);
    links[5] = (TQlxPdfNav_Link*)QlxPdfNav_EmbeddedPdfLink_CreateFromQuadrilaterals(output, q3, file);
    /* The links come in pairs of one kind, rectangle first, and kind / 2 numbers the pairs: 0 and
       1 give type 1 for internal, 2 and 3 type 2 for web, 4 and 5 type 3 for embedded PDF. The
       order of the array must keep to this. */
    for (kind = 0; kind < 6; ++kind)
        CHECK(links[kind] != NULL && QlxPdfNav_Link_GetType(links[kind]) == 1 + kind / 2);
    /* The refusals do not depend on the page, so they run on the first one only. They come before
       the borders are set and before the links are added. */
    if (index == 0) {
        RefuseBorders(output, links[0]);
        RefuseCreation(output, (TQlxPdfNav_Destination*)fit, file);
        CHECK(QlxPdfNav_LinkList_Get(list, -1) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    }
    CHECK(QlxPdfNav_Link_SetBorderStyle(links[0], solid));
    CHECK(QlxPdfNav_Link_SetBorderStyle(links[2], dashed));
    CHECK(QlxPdfNav_Link_SetBorderStyle(links[4], NULL));
    /* Nothing was set on this link, and the getter says so by returning false with a success code.
       A set value of false would return true and store false. */
    CHECK(!QlxPdfNav_EmbeddedPdfLink_GetNewWindow((TQlxPdfNav_EmbeddedPdfLink*)links[4], &newWindow) &&
          Failed(QLX_ERROR_SUCCESS, NULL));
    CHECK(QlxPdfNav_EmbeddedPdfLink_SetNewWindow((TQlxPdfNav_EmbeddedPdfLink*)links[5], &on));
    AddAndReread(list, links[0], &internal, NULL);
    AddAndReread(list, links[1], NULL, q1);
    AddAndReread(list, links[2], &web, NULL);
    AddAndReread(list, links[3], NULL, q2);
    AddAndReread(list, links[4], &embedded, NULL);
    AddAndReread(list, links[5], NULL, q3);
    /* Once the link has been added, the setter is refused with an illegal state. The getter after
       it shows that the value set before the addition is still there. */
    CHECK(!QlxPdfNav_EmbeddedPdfLink_SetNewWindow((TQlxPdfNav_EmbeddedPdfLink*)links[5], NULL) &&
          Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(QlxPdfNav_EmbeddedPdfLink_GetNewWindow((TQlxPdfNav_EmbeddedPdfLink*)links[5], &newWindow) &&
          newWindow);
    CHECK(QlxPdfNav_LinkList_GetCount(list) == 6);
    for (kind = 0; kind < 6; ++kind) Qlx_Release(links[kind]);
    Qlx_Release(dashed);
    Qlx_Release(solid);
    Qlx_Release(q3);
    Qlx_Release(q2);
    Qlx_Release(q1);
    Qlx_Release(fit);
    Qlx_Release(list);
    Qlx_Release(next);
    Qlx_Release(page);
}

static int Build(const char* path, const char* out) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out, NULL);
    TQlxPdf_PageList* pages;
    TQlxPdf_FileReference* file;
    int index, count;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    pages = CopyPages(output, input, false);
    /* The document being read also serves as the PDF data to embed, this time read from the disk
       by its path. One file reference is shared by the links of all pages and released after the
       last. */
    file = EmbeddedFiles(output, path);
    count = QlxPdf_PageList_GetCount(pages);
    for (index = 0; index < count; ++index) BuildPage(output, pages, index, file);
    Qlx_Release(file);
    Qlx_Release(pages);
    return CloseBoth(input, output);
}

/* ---- copy ---------------------------------------------------------------------------- */

static int Copy(const char* path, const char* out, int number) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out, NULL);
    TQlxPdf_PageList *pages, *sources;
    TQlxPdf_Page *source, *target;
    TQlxPdfNav_LinkList *from, *to;
    int count, index, added = 0;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    pages = CopyPages(output, input, false);
    sources = QlxPdf_Document_GetPages(input);
    /* The number counts from 1 and the lists from 0. The same index serves both lists because the
       output was empty before the copy, so its pages match those of the input one to one. */
    source = QlxPdf_PageList_Get(sources, number - 1);
    target = QlxPdf_PageList_Get(pages, number - 1);
    from = QlxPdf_Page_GetLinks(source);
    to = QlxPdf_Page_GetLinks(target);
    CHECK(QlxPdfNav_LinkList_GetCount(to) == 0);
    count = QlxPdfNav_LinkList_GetCount(from);
    for (index = 0; index < count; ++index) {
        TQlxPdfNav_Link* link = QlxPdfNav_LinkList_Get(from, index);
        TQlxPdfNav_Link* copy = QlxPdfNav_Link_Copy(output, link);
        CHECK(copy != NULL && QlxPdfNav_Link_GetType(copy) == QlxPdfNav_Link_GetType(link));
        /* The opened input must refuse the copy, and the refusal must leave it unattached.
           Otherwise adding it to the target page just below would fail as already added. */
        CHECK(!QlxPdfNav_LinkList_Add(from, copy) &&
              Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
        /* Only links that were really added are counted, so the line printed shows a shortfall,
           such as 3 of 4, before the check reports it. */
        if (copy != NULL && QlxPdfNav_LinkList_Add(to, copy)) ++added;
        if (copy != NULL) Qlx_Release(copy);
        Qlx_Release(link);
    }
    printf("copied %d of %d\n", added, count);
    CHECK(added == count);
    Qlx_Release(to);
    Qlx_Release(from);
    Qlx_Release(target);
    Qlx_Release(source);
    Qlx_Release(sources);
    Qlx_Release(pages);
    return CloseBoth(input, output);
}

/* ---- viewer settings ----------------------------------------------------------------- */

/* settings layout=L,C|- pane=P|- full=F toolbar=T menubar=M title=D */
static void PrintSettings(const char* label, TQlxPdfNav_ViewerSettings* settings) {
    TQlxPdfNav_PageDisplay display;
    TQlxPdfNav_ViewerNavigationPane pane;
    printf("%s", label);
    /* The layout and the pane may be missing from a file. The getter then returns false, a dash is
       printed, and the check of the last error tells a missing value from a failed call. */
    if (QlxPdfNav_ViewerSettings_GetPageDisplay(settings, &display))
        printf(" layout=%d,%d", display.layout, display.continuous);
    else
        printf(" layout=-");
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (QlxPdfNav_ViewerSettings_GetActivePane(settings, &pane))
        printf(" pane=%d", pane);
    else
        printf(" pane=-");
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    printf(" full=%d toolbar=%d menubar=%d title=%d\n", QlxPdfNav_ViewerSettings_GetFullScreen(settings),
           QlxPdfNav_ViewerSettings_GetHideToolbar(settings),
           QlxPdfNav_ViewerSettings_GetHideMenubar(settings),
           QlxPdfNav_ViewerSettings_GetDisplayDocumentTitle(settings));
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
}

/* A new document with one empty page. */
static TQlxPdf_Document* CreateWithPage(const char* out, const TQlxPdf_Conformance* conformance) {
    const TQlxGeomReal_Size size = {200, 200};
    /* The stream ends up in g_output, so the document is closed by CloseBoth like any other
       output. The handles of the page and the list are released here, and the page stays in the
       document. */
    TQlxPdf_Document* output = CreateOutput(out, conformance);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(output);
    TQlxPdf_Page* page = QlxPdf_Page_Create(output, &size);
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(page);
    Qlx_Release(pages);
    return output;
}

static int Settings(const char* path, const char* out) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateWithPage(out, NULL);
    TQlxPdfNav_ViewerSettings *read, *copy, *live;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    read = QlxPdf_Document_GetViewerSettings(input);
    PrintSettings("input", read);
    copy = QlxPdfNav_ViewerSettings_Copy(output, read);
    CHECK(copy != NULL);
    PrintSettings("copy", copy);
    /* The live settings are a view of the output itself, whereas the copy stands alone until it is
       set. Until then the two are not equal, which is tested in both directions. */
    live = QlxPdf_Document_GetViewerSettings(output);
    CHECK(!Qlx_Equals(live, copy) && !Qlx_Equals(copy, live));
    /* Three refusals frame the one call that succeeds: the document's own live settings cannot be
       set on it, an opened document takes none, and a copy can be set only once. The order
       matters, as the copy must still be unused when the input refuses it. */
    CHECK(!QlxPdf_Document_SetViewerSettings(output, live) && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(!QlxPdf_Document_SetViewerSettings(input, copy) &&
          Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
    CHECK(QlxPdf_Document_SetViewerSettings(output, copy));
    CHECK(!QlxPdf_Document_SetViewerSettings(output, copy) && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    /* Written, the copy reads the catalog as the live settings do. */
    CHECK(Qlx_Equals(live, copy));
    PrintSettings("written", live);
    Qlx_Release(live);
    Qlx_Release(copy);
    Qlx_Release(read);
    return CloseBoth(input, output);
}

static void SetDisplay(TQlxPdfNav_ViewerSettings* settings, TQlxPdfNav_PageLayout layout,
                       int32_t continuous) {
    const TQlxPdfNav_PageDisplay display = {layout, continuous};
    /* The setter must succeed even for values out of range; Set passes a continuous of 2 and a
       layout of 3 and looks at their effect afterwards. */
    CHECK(QlxPdfNav_ViewerSettings_SetPageDisplay(settings, &display));
}

static TQlxPdfNav_ViewerNavigationPane Pane(TQlxPdfNav_ViewerSettings* settings) {
    /* Returns -1 when no pane is set or the call fails. The checks in Set compare with 0, 1 and 2,
       so neither case can pass for a real pane. */
    TQlxPdfNav_ViewerNavigationPane pane = -1;
    if (!QlxPdfNav_ViewerSettings_GetActivePane(settings, &pane)) return -1;
    return pane;
}

/* Full screen keeps the pane to return to; preferences switched off leave
 * no empty dictionary behind. What the file then holds: TwoColumnRight,
 * FullScreen returning to UseThumbs, HideToolbar and DisplayDocTitle. */
static int Set(const char* out) {
    TQlxPdf_Document* output = CreateWithPage(out, NULL);
    TQlxPdfNav_ViewerSettings* settings = QlxPdf_Document_GetViewerSettings(output);
    /* A second handle on the same settings. Values set through one are read through the other,
       which shows that both work on the document and hold no state of their own. */
    TQlxPdfNav_ViewerSettings* other = QlxPdf_Document_GetViewerSettings(output);
    TQlxPdfNav_PageDisplay display;
    const TQlxPdfNav_ViewerNavigationPane outlines = 1, thumbs = 2, unknown = 7;
    CHECK(Qlx_Equals(settings, other));
    /* A continuous of 2 reads back as 1. The layout of 3 below is accepted by the setter but
       changes nothing, so the display is still 0 and 1 after it. */
    SetDisplay(settings, 0, 2);
    CHECK(QlxPdfNav_ViewerSettings_GetPageDisplay(other, &display) && display.layout == 0 &&
          display.continuous == 1);
    SetDisplay(settings, 3, 0);
    CHECK(QlxPdfNav_ViewerSettings_GetPageDisplay(other, &display) && display.layout == 0 &&
          display.continuous == 1);
    SetDisplay(settings, 2, 1);
    CHECK(!QlxPdfNav_ViewerSettings_GetPageDisplay(settings, NULL) &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* An unknown pane is also accepted, but reads back as 0. */
    CHECK(QlxPdfNav_ViewerSettings_SetActivePane(settings, &unknown) && Pane(settings) == 0);
    CHECK(QlxPdfNav_ViewerSettings_SetActivePane(settings, &outlines));
    CHECK(QlxPdfNav_ViewerSettings_SetFullScreen(settings, 1) &&
          QlxPdfNav_ViewerSettings_GetFullScreen(other));
    CHECK(Pane(settings) == 1);
    /* Here 2 switches the flag off, unlike the continuous value above, where 2 counted as on. The
       active pane stays 1 while full screen goes on and off, and below it can be changed to 2
       during full screen. */
    CHECK(QlxPdfNav_ViewerSettings_SetFullScreen(settings, 2) &&
          !QlxPdfNav_ViewerSettings_GetFullScreen(settings));
    CHECK(Pane(settings) == 1);
    CHECK(QlxPdfNav_ViewerSettings_SetFullScreen(settings, 1));
    CHECK(QlxPdfNav_ViewerSettings_SetActivePane(settings, &thumbs) && Pane(settings) == 2);
    CHECK(QlxPdfNav_ViewerSettings_SetHideToolbar(settings, 1) &&
          QlxPdfNav_ViewerSettings_GetHideToolbar(settings));
    CHECK(QlxPdfNav_ViewerSettings_SetHideMenubar(settings, 1) &&
          QlxPdfNav_ViewerSettings_GetHideMenubar(settings));
    /* The menubar flag is switched on and then off again, so it must not show in the printed line,
       which ends with pane=2 full=1 toolbar=1 menubar=0 title=1 when all setters worked. */
    CHECK(QlxPdfNav_ViewerSettings_SetHideMenubar(settings, 2) &&
          !QlxPdfNav_ViewerSettings_GetHideMenubar(settings));
    CHECK(QlxPdfNav_ViewerSettings_SetDisplayDocumentTitle(settings, 1));
    PrintSettings("set", settings);
    Qlx_Release(other);
    Qlx_Release(settings);
    return CloseBoth(NULL, output);
}

/* Conformance that does not merge gives 18; the setters of an opened
 * document's settings 1. */
static int Refuse(const char* pdf20, const char* out) {
    const TQlxPdf_Conformance pdfa1b = 0x1401;
    TQlxPdf_Document* input = OpenInput(pdf20);
    TQlxPdf_Document* output = CreateWithPage(out, &pdfa1b);
    TQlxPdfNav_ViewerSettings* settings = QlxPdf_Document_GetViewerSettings(input);
    TQlxPdfNav_ViewerSettings* live = QlxPdf_Document_GetViewerSettings(output);
    const TQlxPdfNav_PageDisplay display = {1, 0};
    const TQlxPdfNav_ViewerNavigationPane pane = 1;
    CHECK(input != NULL && output != NULL);
    /* This call has valid arguments and fails only because the two conformances do not go
       together. The calls after it are refused for their arguments: settings of the output itself,
       a target that was opened, and NULL for either one. */
    CHECK(QlxPdfNav_ViewerSettings_Copy(output, settings) == NULL && Failed(QLX_ERROR_CONFORMANCE, NULL));
    CHECK(QlxPdfNav_ViewerSettings_Copy(output, live) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_ViewerSettings_Copy(input, settings) == NULL &&
          Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The document is not writable."));
    CHECK(QlxPdfNav_ViewerSettings_Copy(output, NULL) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    CHECK(QlxPdfNav_ViewerSettings_Copy(NULL, settings) == NULL && Failed(QLX_ERROR_ILLEGAL_ARGUMENT, NULL));
    /* The getter returns a plain false for NULL, which is also a valid value; only the last error
       tells the two apart. */
    CHECK(QlxPdfNav_ViewerSettings_GetFullScreen(NULL) == false && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
    CHECK(QlxPdfNav_ViewerSettings_SetPageDisplay(settings, &display) == false &&
          Failed(QLX_ERROR_NOT_SUPPORTED, "The document is not writable."));
    CHECK(QlxPdfNav_ViewerSettings_SetActivePane(settings, &pane) == false &&
          Failed(QLX_ERROR_NOT_SUPPORTED, NULL));
    CHECK(QlxPdfNav_ViewerSettings_SetFullScreen(settings, 1) == false &&
          Failed(QLX_ERROR_NOT_SUPPORTED, NULL));
    /* Even switching a preference off is refused on an opened document. */
    CHECK(QlxPdfNav_ViewerSettings_SetHideToolbar(settings, 0) == false &&
          Failed(QLX_ERROR_NOT_SUPPORTED, NULL));
    /* Links are created in documents being created only. */
    {
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
        const TQlxGeomReal_Rectangle rect = {0, 0, 10, 10};
        TQlxPdfNav_LinkList* list = QlxPdf_Page_GetLinks(page);
        /* The message is the same as for the setters above, but the code is an illegal argument
           and not unsupported. */
        CHECK(QlxPdfNav_WebLink_CreateA(input, &rect, "x") == NULL &&
              Failed(QLX_ERROR_ILLEGAL_ARGUMENT, "The document is not writable."));
        /* The first page of the PDF 2.0 file must have no links for this to hold. An empty list
           gives 0, and -1 is kept for a failed call. */
        CHECK(QlxPdfNav_LinkList_GetCount(list) == 0);
        CHECK(QlxPdfNav_LinkList_GetCount(NULL) == -1 && Failed(QLX_ERROR_ILLEGAL_STATE, NULL));
        Qlx_Release(list);
        Qlx_Release(page);
        Qlx_Release(pages);
    }
    Qlx_Release(live);
    Qlx_Release(settings);
    return CloseBoth(input, output);
}

int main(int argc, char** argv) {
    /* Each mode is matched together with its number of arguments, so a known word with too few or
       too many falls through to the usage text and the result 2. */
    if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 4 && strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
    if (argc == 5 && strcmp(argv[1], "copy") == 0) return Copy(argv[2], argv[3], atoi(argv[4]));
    if (argc == 4 && strcmp(argv[1], "settings") == 0) return Settings(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "set") == 0) return Set(argv[2]);
    if (argc == 4 && strcmp(argv[1], "refuse") == 0) return Refuse(argv[2], argv[3]);
    fprintf(stderr,
            "usage: c_api_links read FILE | build PAGES OUT | copy FILE OUT N | settings FILE OUT | set OUT"
            " | refuse PDF20 OUT\n");
    return 2;
}
