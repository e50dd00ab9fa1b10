/* A C host reads, builds and copies document outlines and their
 * destinations through the navigation functions.
 *
 *   c_api_navigation read FILE          one line per outline item (see
 *                                       check_navigation.py)
 *   c_api_navigation build FILE OUT     copies FILE's pages and gives OUT an
 *                                       outline of three levels with every
 *                                       destination kind on each page
 *   c_api_navigation copy FILE OUT N S  copies FILE's pages, then its outline
 *                                       item by item (N: named destinations
 *                                       as names, S: logical structure, each
 *                                       0 or 1); a later page copy with
 *                                       outline items is refused
 *   c_api_navigation damaged FILE N     reads the outline of a damaged file,
 *                                       listing N items, each once */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

int g_failures;

/* Both descriptors live at file scope because the documents opened on them outlive OpenInput and
   CreateOutput. They are closed only after their documents, in Read and CloseBoth. There is one of
   each, so a run can hold a single input and a single output. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

/* NULL stands for either failure, the stream or the document, so callers need one test. The last
   argument of the descriptor call is true here for reading and false in CreateOutput for writing. */
static TQlxPdf_Document* OpenInput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

static TQlxPdf_Document* CreateOutput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return NULL;
    return QlxPdf_Document_Create(&g_output, NULL, NULL);
}

/* The 1-based number of page in pages, 0 when it is none of them. */
static int PageNumber(TQlxPdf_PageList* pages, TQlxPdf_Page* page) {
    /* Linear search that compares through Qlx_Equals, so a match doesn't depend on both handles
       being the same pointer. Each candidate is released before the result is tested, which keeps
       the early return from holding a reference. */
    int count = QlxPdf_PageList_GetCount(pages), index;
    for (index = 0; index < count; ++index) {
        TQlxPdf_Page* candidate = QlxPdf_PageList_Get(pages, index);
        bool same = Qlx_Equals(candidate, page);
        Qlx_Release(candidate);
        if (same) return index + 1;
    }
    return 0;
}

/* The separator is printed in both cases, so a line keeps the same number of fields whatever is
   missing. %.6g keeps six significant digits: 612.34567 prints as 612.346 and 20 as 20. */
static void PrintValue(bool present, double value, const char* separator) {
    if (present)
        printf("%.6g%s", value, separator);
    else
        printf("-%s", separator);
}

/* page/kind/left,top,right,bottom,zoom of a destination in the page's
 * displayed coordinates; "-" for none and for a name that is not found. */
static void PrintDestination(TQlxPdfNav_Destination* destination, TQlxPdf_PageList* pages) {
    /* Indexed directly by the value from GetType, so the order must match the library's numbering,
       and a further kind would need an entry here. */
    static const char* const kKinds[] = {"-", "XYZ", "Fit", "FitH", "FitV", "FitR"};
    TQlxPdfNav_DirectDestination* target;
    TQlxPdf_Page* page;
    /* These defaults and the false flags stand for the kinds that have no such value. A Fit
       destination on page 3 therefore ends up as "dest=3/Fit/-,-,-,-,-". */
    double left = 0, top = 0, zoom = 0;
    bool hasLeft = false, hasTop = false, hasZoom = false;
    TQlxGeomReal_Rectangle rect = {0, 0, 0, 0};
    int kind;
    if (destination == NULL) {
        printf(" dest=-");
        return;
    }
    /* A NULL target is an accepted result, printed like a missing destination. The last error is
       what separates a name that leads nowhere from a call that failed. */
    target = QlxPdfNav_Destination_GetTarget(destination);
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (target == NULL) {
        printf(" dest=-");
        return;
    }
    page = QlxPdfNav_DirectDestination_GetPage(target);
    kind = QlxPdfNav_DirectDestination_GetType(target);
    /* A destination without a page prints 0, the same number PageNumber gives for a page outside
       the list. */
    printf(" dest=%d/%s/", page != NULL ? PageNumber(pages, page) : 0, kKinds[kind]);
    if (kind == QLX_DIRECT_DESTINATION_LOCATION_ZOOM) {
        TQlxPdfNav_LocationZoomDestination* xyz = (TQlxPdfNav_LocationZoomDestination*)target;
        hasLeft = QlxPdfNav_LocationZoomDestination_GetLeft(xyz, &left);
        hasTop = QlxPdfNav_LocationZoomDestination_GetTop(xyz, &top);
        hasZoom = QlxPdfNav_LocationZoomDestination_GetZoom(xyz, &zoom);
    }
    if (kind == QLX_DIRECT_DESTINATION_FIT_RECTANGLE)
        QlxPdfNav_FitRectangleDestination_GetRectangle((TQlxPdfNav_FitRectangleDestination*)target, &rect);
    /* The flags are set only for the location and zoom kind and rect is filled only for the
       rectangle kind, so the two sources never compete for a field. Left 20, top 30 and zoom 2
       print as "20,30,-,-,2"; a rectangle fills the first four fields and leaves the zoom as "-". */
    PrintValue(hasLeft || kind == QLX_DIRECT_DESTINATION_FIT_RECTANGLE, hasLeft ? left : rect.left, ",");
    PrintValue(hasTop || kind == QLX_DIRECT_DESTINATION_FIT_RECTANGLE, hasTop ? top : rect.top, ",");
    PrintValue(kind == QLX_DIRECT_DESTINATION_FIT_RECTANGLE, rect.right, ",");
    PrintValue(kind == QLX_DIRECT_DESTINATION_FIT_RECTANGLE, rect.bottom, ",");
    PrintValue(hasZoom, zoom, "");
    /* Only the references obtained here are released. The destination itself stays with the
       caller, which releases it after this returns. */
    if (page != NULL) Qlx_Release(page);
    Qlx_Release(target);
}

/* The items PrintItems listed, and the most it lists (0: no bound), so that
 * an outline whose links lead back ends its listing with a failure counted,
 * instead of a hang. */
static int g_listed;
static int g_listBound;

/* Walks depth first: an item's line comes out before those of its children, and depth, starting at
   1, tells the reader of the output how they nest. The list belongs to the caller. */
static void PrintItems(TQlxPdfNav_OutlineItemList* list, int depth, TQlxPdf_PageList* pages) {
    int count = QlxPdfNav_OutlineItemList_GetCount(list), index;
    CHECK(count >= 0);
    for (index = 0; index < count; ++index) {
        /* Tested before Get, so returning leaves no item unreleased at this level. The count is
           shared by the whole recursion, and each level lists an item before going deeper, so the
           bound stops a loop through children as well as one through siblings. */
        if (g_listBound > 0 && g_listed >= g_listBound) return;
        ++g_listed;
        TQlxPdfNav_OutlineItem* item = QlxPdfNav_OutlineItemList_Get(list, index);
        unsigned short title[1024];
        /* The returned length counts the terminating zero, so a title "A" gives 2 and prints 0041. */
        size_t length = QlxPdfNav_OutlineItem_GetTitleW(item, title, 1024), unit;
        TQlxPdfNav_Destination* destination;
        TQlxPdfNav_OutlineItemList* children;
        CHECK(item != NULL);
        printf("item %d ", depth);
        /* Written as unit + 1 < length because length is unsigned: length - 1 would wrap to a huge
           value if the call returned 0. Hex units keep the output plain ASCII for any title. */
        for (unit = 0; unit + 1 < length; ++unit) printf("%04x", title[unit]);
        printf(" open=%d bold=%d italic=%d", QlxPdfNav_OutlineItem_IsOpen(item),
               QlxPdfNav_OutlineItem_GetBold(item), QlxPdfNav_OutlineItem_GetItalic(item));
        destination = QlxPdfNav_OutlineItem_GetDestination(item);
        /* An item may have no destination, so NULL alone is not a failure; the last error decides. */
        CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        PrintDestination(destination, pages);
        printf("\n");
        if (destination != NULL) Qlx_Release(destination);
        children = QlxPdfNav_OutlineItem_GetChildren(item);
        PrintItems(children, depth + 1, pages);
        Qlx_Release(children);
        Qlx_Release(item);
    }
}

/* Serves both the read and the damaged mode; the latter sets g_listBound first and looks at
   g_listed afterwards. */
static int Read(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    TQlxPdf_PageList* pages;
    TQlxPdfNav_OutlineItemList* outline;
    CHECK(document != NULL);
    if (document == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(document);
    outline = QlxPdf_Document_GetOutline(document);
    CHECK(outline != NULL);
    PrintItems(outline, 1, pages);
    Qlx_Release(outline);
    Qlx_Release(pages);
    /* The document is closed before the stream it was opened on, and after the lists taken from it
       are released. */
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* Options the copier can follow (no form fields or signatures), with or
 * without outline items. */
static TQlxPdf_PageCopyOptions* CopyOptions(bool outlineItems) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    QlxPdf_PageCopyOptions_SetCopyOutlineItems(options, outlineItems);
    return options;
}

/* The pages of input copied into output and appended, without outline
 * items. */
static TQlxPdf_PageList* CopyPages(TQlxPdf_Document* output, TQlxPdf_Document* input) {
    /* The list returned is that of output, not of input, and the caller must release it. Build
       takes from it the pages its destinations point to. */
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageCopyOptions* options = CopyOptions(false);
    TQlxPdf_PageList *copies, *target;
    copies = QlxPdf_PageList_Copy(output, pages, options);
    CHECK(copies != NULL);
    target = QlxPdf_Document_GetPages(output);
    /* Copying makes the pages for output but doesn't place them; they join its page list only
       here. */
    CHECK(QlxPdf_PageList_AddRange(target, copies));
    if (copies != NULL) Qlx_Release(copies);
    Qlx_Release(options);
    Qlx_Release(pages);
    return target;
}

/* The item is returned with a reference the caller must release, so that it can still be styled or
   given children. The destination is a void pointer because direct kinds of several handle types
   and named ones all pass through here. */
static TQlxPdfNav_OutlineItem* AddItem(TQlxPdf_Document* document, TQlxPdfNav_OutlineItemList* list,
                                       const char* title, void* destination) {
    TQlxPdfNav_OutlineItem* item = QlxPdfNav_OutlineItem_CreateA(document, title, destination);
    CHECK(item != NULL);
    CHECK(QlxPdfNav_OutlineItemList_Add(list, item));
    return item;
}

/* Under each page's item (open on even pages): one item of each kind, the
 * location and zoom one with a named twin below it. */
static void BuildPage(TQlxPdf_Document* output, TQlxPdfNav_OutlineItemList* root, TQlxPdf_Page* page,
                      int number) {
    const double left = 20, top = 30, zoom = 2;
    const TQlxGeomReal_Rectangle rect = {10, 20, 60, 50};
    /* Runs parallel to kTitles, so the two must keep the same order. Entry 2 also serves the
       page's own item and entry 0 the named twin. */
    void* kinds[8];
    static const char* const kTitles[8] = {"XYZ",  "XYZ null", "Fit",  "FitB",
                                           "FitH", "FitBV",    "FitR", "FitBH"};
    char title[32];
    TQlxPdfNav_OutlineItem* top_item;
    TQlxPdfNav_OutlineItemList* level2;
    int kind;
    kinds[0] = QlxPdfNav_LocationZoomDestination_Create(output, page, &left, &top, &zoom);
    /* NULL leaves a value out, so this destination carries a top but neither left nor zoom. */
    kinds[1] = QlxPdfNav_LocationZoomDestination_Create(output, page, NULL, &top, NULL);
    kinds[2] = QlxPdfNav_FitPageDestination_Create(output, page, false);
    /* The true flag selects the bounding box variant, as the B in the titles of entries 3, 5 and 7
       shows. */
    kinds[3] = QlxPdfNav_FitPageDestination_Create(output, page, true);
    kinds[4] = QlxPdfNav_FitWidthDestination_Create(output, page, false);
    kinds[5] = QlxPdfNav_FitHeightDestination_Create(output, page, true);
    kinds[6] = QlxPdfNav_FitRectangleDestination_Create(output, page, &rect);
    kinds[7] = QlxPdfNav_FitWidthDestination_Create(output, page, true);
    /* The longest text an int can give here is 16 characters plus the terminator, well within the
       32 of title. */
    sprintf(title, "Page %d", number);
    top_item = AddItem(output, root, title, kinds[2]);
    level2 = QlxPdfNav_OutlineItem_GetChildren(top_item);
    for (kind = 0; kind < 8; ++kind) {
        TQlxPdfNav_OutlineItem* item;
        CHECK(kinds[kind] != NULL);
        item = AddItem(output, level2, kTitles[kind], kinds[kind]);
        if (kind == 0) {
            TQlxPdfNav_OutlineItemList* level3 = QlxPdfNav_OutlineItem_GetChildren(item);
            TQlxPdfNav_NamedDestination* named;
            sprintf(title, "page-%d", number);
            /* The name holds the page number, so it is unique in the document: page-1, page-2 and
               so on. It wraps kinds[0], so the twin leads to the same place as the item above it. */
            named = QlxPdfNav_NamedDestination_CreateA(output, title, kinds[0]);
            CHECK(named != NULL);
            Qlx_Release(AddItem(output, level3, title, named));
            CHECK(QlxPdfNav_OutlineItem_SetBold(item, true));
            /* Italic and open alternate in opposite ways: the XYZ item of page 1 is italic and
               closed, that of page 2 upright and open. Both states thus occur once there are two
               pages. */
            CHECK(QlxPdfNav_OutlineItem_SetItalic(item, number % 2 == 1));
            CHECK(QlxPdfNav_OutlineItem_SetIsOpen(item, number % 2 == 0));
            Qlx_Release(named);
            Qlx_Release(level3);
        }
        Qlx_Release(item);
        /* Released at the end of its own round, after its last use; for entry 0 that includes the
           named destination. */
        Qlx_Release(kinds[kind]);
    }
    CHECK(QlxPdfNav_OutlineItem_SetIsOpen(top_item, number % 2 == 0));
    Qlx_Release(level2);
    Qlx_Release(top_item);
}

/* Writes output, closes both documents and their streams; main's result. */
static int CloseBoth(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    /* The streams are closed after both documents. A failed close is counted by CHECK and so
       reaches the result returned below. */
    CHECK(QlxPdf_Document_Close(output));
    CHECK(QlxPdf_Document_Close(input));
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* Each page yields ten items: its own, eight kinds below it and one named twin on the third level.
   A file of three pages therefore gives 30. */
static int Build(const char* path, const char* out) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out);
    TQlxPdf_PageList* pages;
    TQlxPdfNav_OutlineItemList* root;
    int index, count;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    /* The pages must be in output first, since the destinations are created on output's pages and
       not on input's. */
    pages = CopyPages(output, input);
    root = QlxPdf_Document_GetOutline(output);
    count = QlxPdf_PageList_GetCount(pages);
    for (index = 0; index < count; ++index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        BuildPage(output, root, page, index + 1);
        Qlx_Release(page);
    }
    Qlx_Release(root);
    Qlx_Release(pages);
    return CloseBoth(input, output);
}

static int Copy(const char* path, const char* out, int names, int structure) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out);
    TQlxPdfNav_OutlineCopyOptions* options = QlxPdfNav_OutlineCopyOptions_New();
    TQlxPdfNav_OutlineItemList *from, *to;
    TQlxPdf_PageList *pages, *inputPages, *refused;
    TQlxPdf_PageCopyOptions* withItems = CopyOptions(true);
    /* Starts as an empty string, so the print and the comparison below have a terminated text even
       if no message is written. */
    char message[128] = "";
    int index, count;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    pages = CopyPages(output, input);
    /* 1 keeps named destinations as names, the choice N = 1 asks for; 2 is passed otherwise. */
    QlxPdfNav_OutlineCopyOptions_SetNamedDestinations(options, names ? 1 : 2);
    QlxPdfNav_OutlineCopyOptions_SetCopyLogicalStructure(options, structure != 0);
    from = QlxPdf_Document_GetOutline(input);
    to = QlxPdf_Document_GetOutline(output);
    count = QlxPdfNav_OutlineItemList_GetCount(from);
    /* Visits the top level only; children are not walked here but left to the item copy. */
    for (index = 0; index < count; ++index) {
        TQlxPdfNav_OutlineItem* item = QlxPdfNav_OutlineItemList_Get(from, index);
        TQlxPdfNav_OutlineItem* copy = QlxPdfNav_OutlineItem_Copy(output, item, options);
        CHECK(copy != NULL);
        CHECK(QlxPdfNav_OutlineItemList_Add(to, copy));
        Qlx_Release(copy);
        Qlx_Release(item);
    }
    /* Outline items copied one by one exclude those of page copies. */
    inputPages = QlxPdf_Document_GetPages(input);
    /* The refusal depends on items copied explicitly by the loop above, so FILE needs at least one
       outline item for this step to hold. */
    refused = QlxPdf_PageList_Copy(output, inputPages, withItems);
    CHECK(refused == NULL);
    if (refused != NULL) Qlx_Release(refused);
    CHECK(Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_GetLastErrorMessageA(message, sizeof message);
    printf("refused %d %s\n", Qlx_GetLastError(), message);
    /* The exact wording is compared, so a reworded library message fails the check even if the
       error code is unchanged. */
    CHECK(strcmp(message, "The document contains explicitly copied outline items.") == 0);
    Qlx_Release(withItems);
    Qlx_Release(inputPages);
    Qlx_Release(to);
    Qlx_Release(from);
    Qlx_Release(options);
    Qlx_Release(pages);
    /* Every list, page and option handle is released before the documents are closed. */
    return CloseBoth(input, output);
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 4 && strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
    /* Only the first character of N and S counts: "1" turns the option on, anything else leaves it
       off. */
    if (argc == 6 && strcmp(argv[1], "copy") == 0)
        return Copy(argv[2], argv[3], argv[4][0] == '1', argv[5][0] == '1');
    if (argc == 4 && strcmp(argv[1], "damaged") == 0) {
        /* Counted: the items listed, each once. The time is a hang bound
         * only. */
        int expected = atoi(argv[3]), result;
        clock_t start = clock();
        /* One more than expected, so a surplus shows: with N = 5 the listing stops at 6 and the
           comparison below fails. It also keeps the bound above 0, which would mean none, when N
           is 0. */
        g_listBound = expected + 1;
        result = Read(argv[2]);
        /* Goes to stderr because the time varies between runs, while stdout carries the listing. */
        fprintf(stderr, "%d outline items read in %.3f s\n", g_listed,
                (double)(clock() - start) / CLOCKS_PER_SEC);
        CHECK(g_listed == expected);
        CHECK((double)(clock() - start) / CLOCKS_PER_SEC < 60);
        /* Read's result was taken before the two checks above, so CHECK_RESULT is evaluated again
           to include them. */
        return result != 0 ? result : CHECK_RESULT();
    }
    fprintf(stderr,
            "usage: c_api_navigation read FILE | build FILE OUT | copy FILE OUT N S | damaged FILE N\n");
    /* Reached for an unknown mode as well as for a wrong number of arguments. */
    return 2;
}
