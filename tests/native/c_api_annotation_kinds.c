/* A C host creates annotations of every kind and reads and sets the markup
 * information of annotations.
 *
 *   c_api_annotation_kinds create PAGES OUT          every kind on a copy of each page of
 *                                                    PAGES; prints what it gave, one line an
 *                                                    annotation (see check_annotation_kinds.py)
 *   c_api_annotation_kinds words PAGE QUADS OUT      the four text-markup kinds over the
 *                                                    quadrilaterals of QUADS on a copy of the
 *                                                    first page of PAGE; prints them
 *   c_api_annotation_kinds markup FILE               the markup information and replies of
 *                                                    every listed markup annotation
 *   c_api_annotation_kinds attach OUT FILE...        a file attachment of each FILE
 *   c_api_annotation_kinds edges                     the refusals and edge cases */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Has external linkage and starts at zero. The functions below do not name it; they report through
   CHECK and CHECK_RESULT. */
int g_failures;

/* The descriptors are static because a document goes on using its stream after the function that
   opened it has returned. There is one of each, so a run can have one input file and one output
   file open at a time. */
static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

/* ---- Documents ---------------------------------------------------------------------- */

static TQlxPdf_Document* OpenInput(const char* path) {
    /* NULL stands for both a file that cannot be opened and a document that cannot be read. The
       caller closes the document first and g_input after it. */
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

static TQlxPdf_Document* CreateOutput(const char* path) {
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_output, path, false)) return NULL;
    return QlxPdf_Document_Create(&g_output, NULL, NULL);
}

/* A document in memory, of the conformance (0 for none). */
typedef struct {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
} TMemory;

/* The conformance goes to the library by address, and 0 becomes a null pointer.
   TestStampConformance and TestPaths use that to watch the library choose a version by itself. */
static TMemory CreateInMemory(TQlxPdf_Conformance conformance) {
    TMemory memory;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory.stream));
    memory.document = QlxPdf_Document_Create(&memory.stream, conformance != 0 ? &conformance : NULL, NULL);
    CHECK(memory.document != NULL);
    return memory;
}

/* The document goes first because it was created on this stream. The result of closing is not
   checked, as the tests look at single calls and not at the finished file. */
static void CloseInMemory(TMemory* memory) {
    QlxPdf_Document_Close(memory->document);
    QlxSys_MemoryStreamDescriptor_Close(&memory->stream);
}

/* The failure has the code and, when given, the text. */
static int Failed(TQlx_ErrorCode code, const char* text) {
    /* Reads the library's last error, so it has to follow the call under test directly, usually on
       the right of an &&. Code 0 is a valid expectation too and shows that a call left no error.
       The text is compared only after the code matched, and a mismatch is printed so that a failed
       check explains itself. */
    char message[256] = "";
    if (Qlx_GetLastError() != code) {
        fprintf(stderr, "code %d, expected %d\n", Qlx_GetLastError(), code);
        return 0;
    }
    if (text == NULL) return 1;
    Qlx_GetLastErrorMessageA(message, sizeof message);
    if (strcmp(message, text) == 0) return 1;
    fprintf(stderr, "message \"%s\", expected \"%s\"\n", message, text);
    return 0;
}

/* ---- Paints, strokes and paths --------------------------------------------------------- */

/* A paint of 1, 3 or 4 values in the process space of that many components. */
static TQlxPdfContent_Paint* Paint(TQlxPdf_Document* document, int count, const double* values,
                                   double alpha) {
    /* A count of 1 picks space 1, a count of 3 picks space 2 and anything else picks space 3. An
       alpha of 1 passes no transparency object at all, while 0.6, 0.8 or 0 makes one. The helper
       releases the space and the transparency; the paint belongs to the caller. */
    TQlxPdfContent_ColorSpace* space =
        QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, count == 1   ? 1
                                                                   : count == 3 ? 2
                                                                                : 3);
    TQlxPdfContent_Transparency* transparency = alpha < 1 ? QlxPdfContent_Transparency_New(alpha) : NULL;
    TQlxPdfContent_Paint* paint =
        QlxPdfContent_Paint_Create(document, space, values, (size_t)count, transparency);
    CHECK(paint != NULL);
    if (transparency != NULL) Qlx_Release(transparency);
    Qlx_Release(space);
    return paint;
}

/* The address of the parameter serves as an array of one value, which matches the count of 1. */
static TQlxPdfContent_Paint* Gray(TQlxPdf_Document* document, double value, double alpha) {
    return Paint(document, 1, &value, alpha);
}

/* With dashes 0 the stroke stays solid and dash is not read, so it may be NULL. The caller owns
   the stroke and releases the paint separately. */
static TQlxPdfContent_Stroke* Stroke(TQlxPdfContent_Paint* paint, double width, int dashes,
                                     const double* dash) {
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, width);
    CHECK(stroke != NULL);
    if (dashes > 0) CHECK(QlxPdfContent_Stroke_SetDashArray(stroke, dash, dashes));
    return stroke;
}

/* A path of count points: kinds 'M' move, 'L' line, 'C' a curve ending at
 * the point (its controls at the point), 'Z' a line to the point and a close. */
static TQlxPdfContent_Path* PathOf(const char* kinds, const TQlxGeomReal_Point* points) {
    /* The letters and points advance together, so points must hold one entry for each letter, Z
       included. "MLLZ" moves to point 0, draws lines to points 1, 2 and 3 and then closes. Callers
       that want a clean closed figure therefore repeat the first point as the last. The caller
       releases the path. */
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* generator = QlxPdfContent_PathGenerator_New(path);
    size_t i;
    for (i = 0; kinds[i] != 0; ++i) {
        const TQlxGeomReal_Point* p = &points[i];
        if (kinds[i] == 'M')
            CHECK(QlxPdfContent_PathGenerator_MoveTo(generator, p));
        else if (kinds[i] == 'C')
            CHECK(QlxPdfContent_PathGenerator_BezierTo(generator, p, p, p));
        else
            CHECK(QlxPdfContent_PathGenerator_LineTo(generator, p));
        if (kinds[i] == 'Z') CHECK(QlxPdfContent_PathGenerator_CloseSubpath(generator));
    }
    /* Closing gives back the generator's reference. */
    CHECK(QlxPdfContent_PathGenerator_Close(generator));
    return path;
}

/* ---- What the host gave ---------------------------------------------------------------- */

static void PrintPoints(const char* key, const TQlxGeomReal_Point* points, size_t count) {
    /* Writes the points as one flat list after a leading space, so (20, 200) and (60, 260) become
       20.000000,200.000000,60.000000,260.000000. No line end is written, since Place or the caller
       finishes the line. */
    size_t i;
    printf(" %s=", key);
    for (i = 0; i < count; ++i) printf(i == 0 ? "%.6f,%.6f" : ",%.6f,%.6f", points[i].x, points[i].y);
}

/* The order left, bottom, right, top is the order in which the rectangles in this file are
   initialised. */
static void PrintRect(const char* key, const TQlxGeomReal_Rectangle* r) {
    printf(" %s=%.6f,%.6f,%.6f,%.6f", key, r->left, r->bottom, r->right, r->top);
}

/* Uses %g, so colour values come out as they were typed, such as 0.9 or 0.05, unlike the fixed six
   decimals of the coordinates. */
static void PrintValues(const char* key, const double* values, int count) {
    int i;
    printf(" %s=", key);
    for (i = 0; i < count; ++i) printf(i == 0 ? "%g" : ",%g", values[i]);
}

/* Sets the annotation's author, subject and dates (the creation date at
 * +05:30, the modification date at -00:01), before it is added to the list
 * for even numbers and after for odd ones, and ends its line with them. */
static void Place(TQlxPdfAnnots_AnnotationList* list, void* annotation, int number) {
    /* Takes over the caller's reference to the annotation and releases it at the end. A caller
       that needs the annotation afterwards must add a reference first, as the free text in
       CreateKinds does. */
    TQlxPdfAnnots_MarkupInfo* info;
    const TQlxSys_Date created = {2024, 3, 5, 10, 20, 30, 1, 5, 30};
    const TQlxSys_Date modified = {2025, 12, 31, 23, 59, 58, -1, 0, 1};
    TQlxSys_Date read;
    char author[32], subject[32];
    CHECK(annotation != NULL);
    /* The caller has already printed the start of the line. Ending it here keeps the next
       annotation on a line of its own when a creation failed. */
    if (annotation == NULL) {
        printf("\n");
        return;
    }
    /* The handle is taken before the annotation is added in both cases. For odd numbers the values
       below are therefore set through a handle that is older than the annotation's place on the
       page. */
    info = QlxPdfAnnots_MarkupAnnotation_GetInfo((TQlxPdfAnnots_MarkupAnnotation*)annotation);
    snprintf(author, sizeof author, "Author-%d", number);
    snprintf(subject, sizeof subject, "Subject-%d", number);
    /* The two tests on number exclude each other, so the annotation is added exactly once. Number
       3 is added here and filled in afterwards; number 4 is filled in first and added further
       down. */
    if (number % 2 == 1) CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)annotation));
    CHECK(QlxPdfAnnots_MarkupInfo_SetAuthorA(info, author) &&
          QlxPdfAnnots_MarkupInfo_SetSubjectA(info, subject));
    CHECK(QlxPdfAnnots_MarkupInfo_SetCreationDate(info, &created));
    CHECK(QlxPdfAnnots_MarkupInfo_SetModificationDate(info, &modified));
    /* An offset of -00:01 has zero hours, so its direction survives only in tzSign. Reading back
       -1 with one minute shows that the sign is not lost. */
    CHECK(QlxPdfAnnots_MarkupInfo_GetModificationDate(info, &read) && read.tzSign == -1 &&
          read.tzMinutes == 1);
    if (number % 2 == 0) CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)annotation));
    /* Runs after either place of adding, so the line is on its page by now. The points read here
       can differ from the L values printed before, which are in displayed coordinates. */
    if (QlxPdfAnnots_Annotation_GetType((TQlxPdfAnnots_Annotation*)annotation) == QLX_ANNOTATION_LINE) {
        /* On the page the points read as stored, in its user space. */
        TQlxGeomReal_Point stored[2];
        CHECK(QlxPdfAnnots_LineAnnotation_GetStart((TQlxPdfAnnots_LineAnnotation*)annotation, &stored[0]) &&
              QlxPdfAnnots_LineAnnotation_GetEnd((TQlxPdfAnnots_LineAnnotation*)annotation, &stored[1]));
        PrintPoints("LStored", stored, 2);
    }
    /* The two dates are typed out here and not derived from created and modified. A change to
       either date must be made in both places. */
    printf(" T=%s Subj=%s CreationDate=D:20240305102030+05'30' M=D:20251231235958-00'01'\n", author, subject);
    Qlx_Release(info);
    Qlx_Release(annotation);
}

/* Every kind on one page, placed in its displayed coordinates within
 * (10, 10) to (350, 350), which every page of the fixture shows. */
static void CreateKinds(TQlxPdf_Document* document, TQlxPdf_Page* page, int p) {
    /* Each block prints what it is about to create, and Place creates the rest of the line. n
       numbers the annotations of the page from 0 and, through its parity, also decides whether
       Place adds before or after setting the information. Inserting a block shifts the numbers and
       the parity of those behind it. */
    static const double kRgb[3] = {0.9, 0.1, 0.2}, kCmyk[4] = {0.1, 0.7, 0.2, 0.05}, kDash[2] = {4, 2};
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    /* Some of the expected values below are typed from these paints and strokes: CA=0.6 belongs to
       gray, CA=0.8 to cmyk, BS.W=2 to solid, and BS.W=1.5 with BS.D=4,2 to dashed. Change them
       together. */
    TQlxPdfContent_Paint* gray = Gray(document, 0.3, 0.6);
    TQlxPdfContent_Paint* rgb = Paint(document, 3, kRgb, 1);
    TQlxPdfContent_Paint* cmyk = Paint(document, 4, kCmyk, 0.8);
    TQlxPdfContent_Stroke* solid = Stroke(rgb, 2, 0, NULL);
    TQlxPdfContent_Stroke* dashed = Stroke(cmyk, 1.5, 2, kDash);
    int n = 0;
    {
        /* The point is the note's top-left corner. The 18,20 printed after it is the icon's width
           and height, the same box that TestNotesAndStamps checks. */
        const TQlxGeomReal_Point at = {20, 340};
        printf("%d %d Text Corner=%.6f,%.6f:18,20", p, n, at.x, at.y);
        printf(" C=0.3 CA=0.6 Contents=note");
        Place(list, QlxPdfAnnots_StickyNote_CreateA(document, &at, "note", gray), n++);
    }
    {
        const TQlxGeomReal_Rectangle box = {60, 280, 200, 340};
        TQlxPdfAnnots_FreeText* text = QlxPdfAnnots_FreeText_CreateA(document, &box, "free", cmyk, dashed);
        printf("%d %d FreeText", p, n);
        PrintRect("Rect", &box);
        PrintValues("C", kCmyk, 4);
        printf(" CA=0.8 BS.W=1.5 BS.D=4,2 Contents=free FontSize=9");
        /* Place releases one reference, but the font size is set after it returns. The extra
           reference keeps the handle valid until the release at the end of the block. */
        if (text != NULL) Qlx_AddRef(text);
        /* This is number 1, an odd one, so Place adds it to the list before it returns. */
        Place(list, text, n++);
        /* Added to the page already: the new size reaches the file. */
        CHECK(QlxPdfAnnots_FreeText_SetFontSize(text, 9));
        if (text != NULL) Qlx_Release(text);
    }
    {
        const TQlxGeomReal_Point line[2] = {{220, 290}, {340, 340}};
        printf("%d %d Line", p, n);
        PrintPoints("L", line, 2);
        PrintValues("C", kRgb, 3);
        printf(" BS.W=2 LE=None,None");
        Place(list, QlxPdfAnnots_LineAnnotation_Create(document, &line[0], &line[1], solid), n++);
    }
    {
        /* A closed run and an open one: two ink lists. */
        const TQlxGeomReal_Point points[6] = {{20, 200},  {60, 260},  {100, 200},
                                              {120, 200}, {150, 260}, {180, 210}};
        /* Z draws to its own point before closing, so the first run has the points 0 to 2 and the
           second the points 3 to 5. That is the 3,3 printed as InkList. */
        TQlxPdfContent_Path* path = PathOf("MLZMLL", points);
        printf("%d %d Ink", p, n);
        printf(" InkList=3,3");
        PrintPoints("Points", points, 6);
        PrintValues("C", kCmyk, 4);
        printf(" CA=0.8 BS.W=1");
        {
            /* Ink refuses a dashed stroke, as TestStrokes checks for its kind 1, so the shared
               dashed stroke cannot be used here and a solid one is made for this block. */
            TQlxPdfContent_Stroke* plain = Stroke(cmyk, 3, 0, NULL);
            Place(list, QlxPdfAnnots_InkAnnotation_Create(document, path, plain), n++);
            Qlx_Release(plain);
        }
        Qlx_Release(path);
    }
    {
        const TQlxGeomReal_Point points[4] = {{200, 200}, {240, 260}, {280, 210}, {340, 250}};
        /* No Z at the end: a poly-line refuses a closed path, as the second case of TestPaths
           shows. */
        TQlxPdfContent_Path* path = PathOf("MLLL", points);
        printf("%d %d PolyLine", p, n);
        PrintPoints("Vertices", points, 4);
        PrintValues("C", kCmyk, 4);
        printf(" CA=0.8 BS.W=1.5 BS.D=4,2");
        Place(list, QlxPdfAnnots_PolyLineAnnotation_Create(document, path, dashed), n++);
        Qlx_Release(path);
    }
    {
        /* The last point repeats the first because PathOf draws a line to the point of Z before it
           closes. The repeated point is part of the four vertices printed below. */
        const TQlxGeomReal_Point points[4] = {{20, 110}, {80, 180}, {140, 110}, {20, 110}};
        TQlxPdfContent_Path* path = PathOf("MLLZ", points);
        printf("%d %d Polygon", p, n);
        PrintPoints("Vertices", points, 4);
        PrintValues("C", kRgb, 3);
        PrintValues("IC", kCmyk, 4);
        printf(" BS.W=2");
        Place(list, QlxPdfAnnots_PolygonAnnotation_Create(document, path, solid, cmyk), n++);
        Qlx_Release(path);
    }
    {
        const TQlxGeomReal_Rectangle box = {160, 110, 250, 180};
        printf("%d %d Square", p, n);
        PrintRect("Rect", &box);
        PrintValues("C", kRgb, 3);
        printf(" IC=0.3");
        /* The gray paint is passed as the fill here, which is where the printed IC=0.3 comes from. */
        Place(list, QlxPdfAnnots_RectangleAnnotation_Create(document, &box, solid, gray), n++);
    }
    {
        const TQlxGeomReal_Rectangle box = {260, 110, 350, 180};
        printf("%d %d Circle", p, n);
        PrintRect("Rect", &box);
        PrintValues("C", kCmyk, 4);
        printf(" CA=0.8");
        /* No fill is given, so the line printed above names no IC. */
        Place(list, QlxPdfAnnots_EllipseAnnotation_Create(document, &box, dashed, NULL), n++);
    }
    {
        const TQlxGeomReal_Point at = {20, 90};
        /* The height goes in by address because it is optional. TestNotesAndStamps passes NULL for
           it and gets a stamp 30 high. */
        const double height = 24;
        printf("%d %d Stamp Name=SBDraft", p, n);
        Place(list, QlxPdfAnnots_TextStamp_Create(document, &at, &height, 12), n++);
    }
    {
        const TQlxGeomReal_Rectangle box = {200, 40, 260, 90};
        /* The stamp's look is drawn through a chain of handles: the stamp gives its group, the
           group its content, and the content a generator. The group and the content are released
           at the end of the block, while the stamp itself is released by Place. */
        TQlxPdfAnnots_CustomStamp* stamp = QlxPdfAnnots_CustomStamp_Create(document, &box);
        TQlxPdfContent_Group* group = QlxPdfAnnots_CustomStamp_GetAppearance(stamp);
        TQlxPdfContent_Content* content = QlxPdfContent_Group_GetContent(group);
        TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
        TQlxPdfContent_Path* disc = QlxPdfContent_Path_New();
        TQlxPdfContent_PathGenerator* shape = QlxPdfContent_PathGenerator_New(disc);
        /* Measured within the group and not on the page. The box is 60 by 50, so the ellipse from
           (5, 5) to (55, 45) leaves a margin of 5 on each side. */
        const TQlxGeomReal_Rectangle inside = {5, 5, 55, 45};
        TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(rgb);
        /* The path generator is closed before the disc is painted, so the path is complete when
           the content generator takes it. */
        CHECK(QlxPdfContent_PathGenerator_AddEllipse(shape, &inside) &&
              QlxPdfContent_PathGenerator_Close(shape));
        CHECK(QlxPdfContent_ContentGenerator_PaintPath(generator, disc, fill, NULL));
        /* The content is finished before Place hands the stamp to the page's list. */
        CHECK(QlxPdfContent_ContentGenerator_Close(generator));
        printf("%d %d Stamp", p, n);
        PrintRect("Rect", &box);
        Place(list, stamp, n++);
        Qlx_Release(fill);
        Qlx_Release(disc);
        Qlx_Release(content);
        Qlx_Release(group);
    }
    {
        static const char* const kKinds[4] = {"Highlight", "Underline", "StrikeOut", "Squiggly"};
        int k;
        /* The boxes start at x = 20, 100, 180 and 260 and are 60 wide, so they do not touch and
           the last ends at 320, within the area that the pages show. The order of kKinds must
           match the four tests on k below. */
        for (k = 0; k < 4; ++k) {
            TQlxGeomReal_QuadrilateralList* quads = QlxGeomReal_QuadrilateralList_New();
            const double x = 20 + k * 80, y = 20;
            /* The corners run from the lower left anticlockwise to the upper left. For k = 1 they
               are (100, 20), (160, 20), (160, 32) and (100, 32). */
            const TQlxGeomReal_Quadrilateral quad = {{x, y}, {x + 60, y}, {x + 60, y + 12}, {x, y + 12}};
            void* markup = NULL;
            CHECK(QlxGeomReal_QuadrilateralList_Add(quads, &quad));
            printf("%d %d %s", p, n, kKinds[k]);
            /* The four corners of the quadrilateral are read as an array of points that starts at
               p1. */
            PrintPoints("QuadPoints", &quad.p1, 4);
            PrintValues("C", kRgb, 3);
            if (k == 0) markup = QlxPdfAnnots_Highlight_CreateFromQuadrilaterals(document, quads, rgb);
            if (k == 1) markup = QlxPdfAnnots_Underline_CreateFromQuadrilaterals(document, quads, rgb);
            if (k == 2) markup = QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(document, quads, rgb);
            if (k == 3) markup = QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(document, quads, rgb);
            Place(list, markup, n++);
            Qlx_Release(quads);
        }
    }
    Qlx_Release(dashed);
    Qlx_Release(solid);
    Qlx_Release(cmyk);
    Qlx_Release(rgb);
    Qlx_Release(gray);
    Qlx_Release(list);
}

/* Options that copy a page without its annotations and links. */
static TQlxPdf_PageCopyOptions* WithoutAnnotations(void) {
    /* One set of options serves every page of a run, and OnCopiedPages releases it after its loop.
       With the old annotations left out, the numbers printed for a page begin with the annotations
       made here. */
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    CHECK(QlxPdf_PageCopyOptions_SetAnnotations(options, 3));
    CHECK(QlxPdf_PageCopyOptions_SetLinks(options, 3));
    CHECK(QlxPdf_PageCopyOptions_SetFormFields(options, 2));
    CHECK(QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 2));
    return options;
}

/* Called for each copied page before that page joins the output document. p is the page's index
   from 0, and context is handed through unchanged. */
typedef void (*TCreate)(TQlxPdf_Document* document, TQlxPdf_Page* page, int p, void* context);

/* Copies the first pages of path (all for a count of 0) into out and has
 * create annotate each. */
static int OnCopiedPages(const char* path, const char* out, int count, TCreate create, void* context) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output = CreateOutput(out);
    TQlxPdf_PageList *pages, *target;
    TQlxPdf_PageCopyOptions* options = WithoutAnnotations();
    int p;
    CHECK(input != NULL && output != NULL);
    if (input == NULL || output == NULL) return CHECK_RESULT();
    pages = QlxPdf_Document_GetPages(input);
    target = QlxPdf_Document_GetPages(output);
    /* The words command passes 1 and so handles the first page only; create passes 0 and takes the
       input's own count. */
    if (count == 0) count = QlxPdf_PageList_GetCount(pages);
    for (p = 0; p < count; ++p) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, p);
        TQlxPdf_Page* copy = QlxPdf_Page_Copy(output, page, options);
        CHECK(copy != NULL);
        if (copy != NULL) {
            /* Annotating has to come before the page is added to the list. TestAfterAppending
               shows that later changes to an annotation are refused once its page has been
               appended. */
            create(output, copy, p, context);
            CHECK(QlxPdf_PageList_Add(target, copy));
            Qlx_Release(copy);
        }
        Qlx_Release(page);
    }
    Qlx_Release(options);
    Qlx_Release(target);
    Qlx_Release(pages);
    /* Both documents are closed before their streams. The output's result is checked, since a
       failure there means that the file was not completed. */
    CHECK(QlxPdf_Document_Close(output));
    QlxPdf_Document_Close(input);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* Adapts CreateKinds, which needs no context, to the TCreate signature. */
static void CreateKindsOn(TQlxPdf_Document* document, TQlxPdf_Page* page, int p, void* context) {
    (void)context;
    CreateKinds(document, page, p);
}

/* The four kinds over the quadrilaterals of the file (eight numbers a line). */
static void CreateWordMarkup(TQlxPdf_Document* document, TQlxPdf_Page* page, int p, void* context) {
    static const double kYellow[3] = {1, 0.9, 0}, kBlue[3] = {0, 0.2, 0.9};
    /* The context is the path of the quadrilateral file, argv[3] of the words command. If it
       cannot be opened, the check below records that and the loop does not run. */
    FILE* file = fopen((const char*)context, "r");
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxPdfContent_Paint* yellow = Paint(document, 3, kYellow, 0.5);
    TQlxPdfContent_Paint* blue = Paint(document, 3, kBlue, 1);
    TQlxGeomReal_Quadrilateral q;
    int n = 0;
    CHECK(file != NULL);
    /* Stops at the end of the file or at the first group with fewer than eight readable numbers.
       fscanf skips any white space between numbers, so the line breaks in the file carry no
       meaning. */
    while (file != NULL && fscanf(file, "%lf %lf %lf %lf %lf %lf %lf %lf", &q.p1.x, &q.p1.y, &q.p2.x, &q.p2.y,
                                  &q.p3.x, &q.p3.y, &q.p4.x, &q.p4.y) == 8) {
        /* Each quadrilateral gets a list and an annotation of its own, so n counts both. */
        TQlxGeomReal_QuadrilateralList* quads = QlxGeomReal_QuadrilateralList_New();
        TQlxGeomReal_QuadrilateralList* area;
        TQlxGeomReal_Quadrilateral back;
        void* markup;
        CHECK(QlxGeomReal_QuadrilateralList_Add(quads, &q));
        /* The kinds take turns: quadrilaterals 0, 4 and 8 are highlighted and 1, 5 and 9
           underlined. The name table and the colour choice below use the same n % 4 and must keep
           this order. */
        switch (n % 4) {
            case 0:
                markup = QlxPdfAnnots_Highlight_CreateFromQuadrilaterals(document, quads, yellow);
                break;
            case 1:
                markup = QlxPdfAnnots_Underline_CreateFromQuadrilaterals(document, quads, blue);
                break;
            case 2:
                markup = QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(document, quads, blue);
                break;
            default:
                markup = QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(document, quads, blue);
        }
        CHECK(markup != NULL && QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)markup));
        /* The handle made before adding keeps the coordinates it was made with. */
        area = QlxPdfAnnots_TextMarkup_GetMarkupArea((TQlxPdfAnnots_TextMarkup*)markup);
        /* The comparison is of bytes, so the coordinates must come back exactly and not just
           nearly. */
        CHECK(QlxGeomReal_QuadrilateralList_GetCount(area) == 1 &&
              QlxGeomReal_QuadrilateralList_Get(area, 0, &back) && memcmp(&back, &q, sizeof q) == 0);
        printf("%d %d %s", p, n, (const char*[]){"Highlight", "Underline", "StrikeOut", "Squiggly"}[n % 4]);
        PrintPoints("QuadPoints", &q.p1, 4);
        PrintValues("C", n % 4 == 0 ? kYellow : kBlue, 3);
        /* Only the highlight uses the yellow paint, made with alpha 0.5, so only its line names a
           CA. Either form ends the line. */
        printf(n % 4 == 0 ? " CA=0.5\n" : "\n");
        Qlx_Release(area);
        Qlx_Release(markup);
        Qlx_Release(quads);
        ++n;
    }
    if (file != NULL) fclose(file);
    Qlx_Release(blue);
    Qlx_Release(yellow);
    Qlx_Release(list);
}

/* ---- Markup information of a file ----------------------------------------------------- */

static void PrintText(const char* key, size_t (*get)(TQlxPdfAnnots_MarkupInfo*, unsigned short*, size_t),
                      TQlxPdfAnnots_MarkupInfo* info) {
    /* The getter is called twice: first with no buffer for the length, which includes the
       terminator, then with a buffer of that length. The text is printed as four hexadecimal
       digits a unit, so "Hi" gives 00480069 and no character can break the line's format. An empty
       text has length 1 and prints "-". The allocation asks for at least one unit even if the
       length is 0. */
    size_t length = get(info, NULL, 0), i;
    unsigned short* text = malloc((length > 0 ? length : 1) * sizeof *text);
    CHECK(length >= 1 && get(info, text, length) == length);
    printf(" %s=", key);
    for (i = 0; i + 1 < length; ++i) printf("%04x", text[i]);
    if (length <= 1) printf("-");
    free(text);
}

static void PrintDate(const char* key, bool (*get)(TQlxPdfAnnots_MarkupInfo*, TQlxSys_Date*),
                      TQlxPdfAnnots_MarkupInfo* info) {
    TQlxSys_Date d;
    /* False has two meanings, told apart by the last error: code 0 means that there is no date,
       any other code is a failure. */
    if (!get(info, &d)) {
        CHECK(Qlx_GetLastError() == 0);
        printf(" %s=-", key);
        return;
    }
    /* The sign is printed apart from the hours, so an offset of -00:01 comes out as -0001. A full
       value looks like 2024-03-05-10-20-30+0530. */
    printf(" %s=%04d-%02d-%02d-%02d-%02d-%02d%c%02d%02d", key, d.year, d.month, d.day, d.hour, d.minute,
           d.second, d.tzSign < 0 ? '-' : '+', d.tzHours, d.tzMinutes);
}

/* Markup uses this for an annotation and for each of its replies, so both have the same keys in
   the same order. */
static void PrintInfo(TQlxPdfAnnots_MarkupInfo* info) {
    PrintText("T", QlxPdfAnnots_MarkupInfo_GetAuthorW, info);
    PrintText("Subj", QlxPdfAnnots_MarkupInfo_GetSubjectW, info);
    PrintText("Contents", QlxPdfAnnots_MarkupInfo_GetContentW, info);
    PrintDate("CreationDate", QlxPdfAnnots_MarkupInfo_GetCreationDate, info);
    PrintDate("M", QlxPdfAnnots_MarkupInfo_GetModificationDate, info);
    printf(" locked=%d", QlxPdfAnnots_MarkupInfo_GetLocked(info));
}

/* The getters of the annotation's own kind on an annotation read from a
 * file: each answers with code 0, or 16 where the file's values cannot be
 * read. */
static void ReadOwnKind(TQlxPdfAnnots_Annotation* a) {
    /* The chain below picks the getters by the annotation's type, since a cast to another kind's
       handle would be refused. Types without a branch of their own are passed over there. */
    const TQlxPdfAnnots_AnnotationType type = QlxPdfAnnots_Annotation_GetType(a);
    if (type == QLX_ANNOTATION_FILE_ATTACHMENT) {
        TQlxPdf_FileReference* file =
            QlxPdfAnnots_FileAttachment_GetAttachedFile((TQlxPdfAnnots_FileAttachment*)a);
        int icon = QlxPdfAnnots_FileAttachment_GetIcon((TQlxPdfAnnots_FileAttachment*)a);
        /* A missing file is accepted only together with the code for unreadable values, so a NULL
           with any other code still counts as a failure. */
        CHECK(file != NULL || Failed(QLX_ERROR_CORRUPT, NULL));
        CHECK((icon >= 0 && icon <= 3) || icon == 127);
        Qlx_Release(file);
    } else if (type == QLX_ANNOTATION_TEXT_STAMP) {
        int stamp = QlxPdfAnnots_TextStamp_GetTextType((TQlxPdfAnnots_TextStamp*)a);
        /* Both parts matter: the value must lie within 0 to 17, and code 0 shows that it is a real
           answer and not the mark of an error. */
        CHECK(stamp >= 0 && stamp <= 17 && Failed(0, NULL));
    } else if (type >= QLX_ANNOTATION_HIGHLIGHT && type <= QLX_ANNOTATION_SQUIGGLY) {
        TQlxGeomReal_QuadrilateralList* area =
            QlxPdfAnnots_TextMarkup_GetMarkupArea((TQlxPdfAnnots_TextMarkup*)a);
        /* A strike-out read from a file is 3, and so on. */
        CHECK(QlxPdfAnnots_TextMarkup_GetType((TQlxPdfAnnots_TextMarkup*)a) ==
              type - QLX_ANNOTATION_TEXT_MARKUP);
        CHECK(area != NULL || Failed(QLX_ERROR_CORRUPT, NULL));
        Qlx_Release(area);
    } else if (type == QLX_ANNOTATION_LINE) {
        TQlxGeomReal_Point start;
        CHECK(QlxPdfAnnots_LineAnnotation_GetStart((TQlxPdfAnnots_LineAnnotation*)a, &start));
    } else if (type == QLX_ANNOTATION_FREE_TEXT) {
        CHECK(QlxPdfAnnots_FreeText_GetFontSize((TQlxPdfAnnots_FreeText*)a) >= 0 && Failed(0, NULL));
    }
    /* Stands apart from the chain above because a line is handled in both: its start point there,
       its drawing type here. The difference for a line is 1, the value that TestDrawing checks. */
    if (type >= QLX_ANNOTATION_LINE && type <= QLX_ANNOTATION_ELLIPSE)
        CHECK(QlxPdfAnnots_DrawingAnnotation_GetType((TQlxPdfAnnots_DrawingAnnotation*)a) ==
              type - QLX_ANNOTATION_DRAWING);
}

/* One line a listed markup annotation: page, index, its information, and
 * that of each reply after "|". */
static int Markup(const char* path) {
    /* Reads a file without changing it. Each handle taken in the loops is released in the same
       round, and the document is closed before its stream. */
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
        for (i = 0; i < n; ++i) {
            TQlxPdfAnnots_Annotation* a = QlxPdfAnnots_AnnotationList_Get(list, i);
            TQlxPdfAnnots_MarkupAnnotation* markup = (TQlxPdfAnnots_MarkupAnnotation*)a;
            TQlxPdfAnnots_MarkupInfo *info, *again;
            TQlxPdfAnnots_MarkupInfoList* replies;
            int r, replyCount;
            /* The NULL test comes first because the type can be asked only of a real annotation.
               Annotations of the general type carry no markup information and are skipped. The
               index i still counts them, so the printed numbers can have gaps. */
            if (a == NULL || QlxPdfAnnots_Annotation_GetType(a) == QLX_ANNOTATION_ANNOTATION) {
                Qlx_Release(a);
                continue;
            }
            info = QlxPdfAnnots_MarkupAnnotation_GetInfo(markup);
            again = QlxPdfAnnots_MarkupAnnotation_GetInfo(markup);
            /* Two calls give two different handles for the same information. They must be equal by
               content, and equal objects must have equal hash codes. */
            CHECK(info != again && Qlx_Equals(info, again) &&
                  Qlx_GetHashCode(info) == Qlx_GetHashCode(again));
            /* A document opened for reading keeps its information. */
            CHECK(!QlxPdfAnnots_MarkupInfo_SetAuthorA(info, "x") &&
                  Failed(1, "The document is not writable."));
            /* Runs before anything is printed for this annotation and writes nothing to the output
               itself; its findings go through CHECK. */
            ReadOwnKind(a);
            printf("%d %d", p, i);
            PrintInfo(info);
            replies = QlxPdfAnnots_MarkupAnnotation_GetReplies(markup);
            replyCount = QlxPdfAnnots_MarkupInfoList_GetCount(replies);
            for (r = 0; r < replyCount; ++r) {
                TQlxPdfAnnots_MarkupInfo* reply = QlxPdfAnnots_MarkupInfoList_Get(replies, r);
                printf(" |");
                PrintInfo(reply);
                Qlx_Release(reply);
            }
            /* The index equal to the count is the first one past the end. For an annotation
               without replies this asks for index 0 of an empty list. */
            CHECK(QlxPdfAnnots_MarkupInfoList_Get(replies, replyCount) == NULL &&
                  Failed(3, "Index out of bounds."));
            printf("\n");
            Qlx_Release(replies);
            Qlx_Release(again);
            Qlx_Release(info);
            Qlx_Release(a);
        }
        Qlx_Release(list);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

/* ---- File attachments ------------------------------------------------------------------ */

static int Attach(const char* out, int count, char** files) {
    /* The page is 300 units square, which sets how many icons fit in the single row built below. */
    const TQlxGeomReal_Size size = {300, 300};
    TQlxPdf_Document* output = CreateOutput(out);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(output);
    TQlxPdf_Page* page = QlxPdf_Page_Create(output, &size);
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxPdfContent_Paint* gray = Gray(output, 0.5, 1);
    int i;
    for (i = 0; i < count; ++i) {
        TQlxSys_StreamDescriptor data;
        /* Keeps what follows the last slash: "data/a.txt" becomes "a.txt", and a name without a
           slash is used whole. */
        const char* name = strrchr(files[i], '/') != NULL ? strrchr(files[i], '/') + 1 : files[i];
        /* The icons stand in a row 30 units apart: x is 20, 50, 80 and so on. Each is 10 wide, so
           ten of them fit, the last from 290 to 300. */
        const TQlxGeomReal_Point at = {20 + 30 * i, 280};
        char description[64];
        TQlxPdf_FileReference* file;
        TQlxPdfAnnots_FileAttachment* attachment;
        TQlxGeomReal_Rectangle box;
        snprintf(description, sizeof description, "Attachment %d", i);
        /* Each file has its own descriptor, which is closed at the end of its round, after the
           handles made from it are released. */
        CHECK(QlxSys_PathStreamDescriptor_CreateA(&data, files[i], true));
        file =
            QlxPdf_FileReference_CreateA(output, &data, name, "application/octet-stream", description, NULL);
        CHECK(file != NULL);
        attachment = QlxPdfAnnots_FileAttachment_Create(output, &at, file, gray);
        CHECK(attachment != NULL);
        /* Before it is on a page: the icon's box below the point. */
        CHECK(QlxPdfAnnots_Annotation_GetBoundingBox((TQlxPdfAnnots_Annotation*)attachment, &box) &&
              box.left == at.x && box.bottom == at.y - 20 && box.right == at.x + 10 && box.top == at.y);
        CHECK(QlxPdfAnnots_FileAttachment_GetIcon(attachment) == 1);
        /* One annotation a file. */
        CHECK(QlxPdfAnnots_FileAttachment_Create(output, &at, file, gray) == NULL &&
              Failed(QLX_ERROR_EXISTS, NULL));
        CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)attachment));
        printf("%s\t%s\n", name, description);
        Qlx_Release(attachment);
        Qlx_Release(file);
        QlxSys_PathStreamDescriptor_Close(&data);
    }
    /* The page is added after the loop, when its list holds all the attachments. */
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(gray);
    Qlx_Release(list);
    Qlx_Release(page);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(output));
    QlxSys_PathStreamDescriptor_Close(&g_output);
    return CHECK_RESULT();
}

/* ---- Edge cases ------------------------------------------------------------------------ */

static TQlxPdfAnnots_MarkupInfo* InfoOf(void* annotation) {
    /* Gives a new handle, which the caller releases in addition to the annotation. */
    return QlxPdfAnnots_MarkupAnnotation_GetInfo((TQlxPdfAnnots_MarkupAnnotation*)annotation);
}

static void TestDates(TQlxPdf_Document* document) {
    const TQlxGeomReal_Point at = {100, 700};
    TQlxPdfContent_Paint* paint = Gray(document, 0, 1);
    TQlxPdfAnnots_StickyNote* note = QlxPdfAnnots_StickyNote_CreateA(document, &at, NULL, paint);
    TQlxPdfAnnots_MarkupInfo* info = InfoOf(note);
    /* The first four dates are accepted and each of the others breaks one limit by the smallest
       step or uses the sign 0. A new case can be added anywhere except at the front, because the
       first one also serves as the starting value of last. */
    static const struct {
        TQlxSys_Date date;
        TQlx_ErrorCode code;
    } kCases[] = {
        {{2024, 3, 5, 10, 20, 30, -1, 2, 30}, 0}, /* UTC-02:30 */
        {{2024, 3, 5, 10, 20, 30, 1, 5, 30}, 0},  /* +05:30 */
        {{2024, 3, 5, 10, 20, 30, -1, 0, 1}, 0},  /* -00:01 stays negative */
        {{2024, 3, 5, 10, 20, 30, 1, 0, 0}, 0},   /* UTC reads with sign +1 */
        {{2024, 13, 5, 10, 20, 30, 1, 0, 0}, 3},  /* month 13 */
        {{2024, 3, 32, 10, 20, 30, 1, 0, 0}, 3},  /* day 32 */
        {{2024, 3, 5, 24, 20, 30, 1, 0, 0}, 3},   /* hour 24 */
        {{2024, 3, 5, 10, 60, 30, 1, 0, 0}, 3},   /* minute 60 */
        {{2024, 3, 5, 10, 20, 60, 1, 0, 0}, 3},   /* second 60 */
        {{2024, 3, 5, 10, 20, 30, 0, 1, 0}, 3},   /* sign 0 */
        {{2024, 3, 5, 10, 20, 30, 1, 24, 0}, 3},  /* offset hours 24 */
        {{2024, 3, 5, 10, 20, 30, 1, 0, 60}, 3},  /* offset minutes 60 */
        {{10000, 3, 5, 10, 20, 30, 1, 0, 0}, 3},  /* year 10000 */
    };
    size_t i;
    int creation;
    /* The same table runs twice, first over the modification date and then over the creation date,
       through a matching pair of setter and getter. */
    for (creation = 0; creation < 2; ++creation) {
        bool (*set)(TQlxPdfAnnots_MarkupInfo*, const TQlxSys_Date*) =
            creation ? QlxPdfAnnots_MarkupInfo_SetCreationDate : QlxPdfAnnots_MarkupInfo_SetModificationDate;
        bool (*get)(TQlxPdfAnnots_MarkupInfo*, TQlxSys_Date*) =
            creation ? QlxPdfAnnots_MarkupInfo_GetCreationDate : QlxPdfAnnots_MarkupInfo_GetModificationDate;
        /* last holds the date that the annotation must have at each point. After the fourth case
           it stays at 10:20:30 with offset zero, and the nine refused dates that follow must leave
           exactly that. */
        TQlxSys_Date last = kCases[0].date;
        for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
            TQlxSys_Date read;
            const bool set_ok = set(info, &kCases[i].date);
            /* A date with code 0 must be taken and any other refused, and the last error must
               agree in both cases. */
            CHECK(set_ok == (kCases[i].code == 0) && Failed(kCases[i].code, NULL));
            if (set_ok) last = kCases[i].date;
            /* A refused date leaves the one before. */
            CHECK(get(info, &read) && memcmp(&read, &last, sizeof read) == 0);
            if (memcmp(&read, &last, sizeof read) != 0)
                fprintf(stderr, "date %u: read %d-%d-%d %d:%d:%d %d %d:%d\n", (unsigned)i, read.year,
                        read.month, read.day, read.hour, read.minute, read.second, read.tzSign, read.tzHours,
                        read.tzMinutes);
        }
        /* NULL removes the date: absent, code 0. */
        CHECK(set(info, NULL) && !get(info, NULL) && Failed(0, NULL));
    }
    Qlx_Release(info);
    Qlx_Release(note);
    Qlx_Release(paint);
}

static void TestMarkupInfo(TQlxPdf_Document* document) {
    const TQlxGeomReal_Point at = {100, 700};
    TQlxPdfContent_Paint* paint = Gray(document, 0, 1);
    TQlxPdfAnnots_StickyNote* note = QlxPdfAnnots_StickyNote_CreateW(document, &at, NULL, paint);
    TQlxPdfAnnots_MarkupInfo* info = InfoOf(note);
    TQlxPdfAnnots_MarkupInfoList* replies =
        QlxPdfAnnots_MarkupAnnotation_GetReplies((TQlxPdfAnnots_MarkupAnnotation*)note);
    /* The first unit is not zero, so the check on buffer[0] below proves that the getter really
       wrote the terminator. */
    unsigned short buffer[8] = {0xffff};
    char text[8];
    /* No T: the empty text, 1; a buffer of size 0 is too small. */
    CHECK(QlxPdfAnnots_MarkupInfo_GetAuthorW(info, NULL, 0) == 1);
    CHECK(QlxPdfAnnots_MarkupInfo_GetAuthorW(info, buffer, 8) == 1 && buffer[0] == 0);
    /* A buffer with size 0 is an error, whereas NULL with size 0, two checks above, asks for the
       length. */
    CHECK(QlxPdfAnnots_MarkupInfo_GetAuthorW(info, buffer, 0) == 0 && Failed(3, NULL));
    /* "Subject" needs 8 units with its terminator. A buffer of 3 is refused as a whole and not
       filled with a shortened text. */
    CHECK(QlxPdfAnnots_MarkupInfo_SetSubjectA(info, "Subject") &&
          QlxPdfAnnots_MarkupInfo_GetSubjectW(info, buffer, 3) == 0 && Failed(3, NULL));
    CHECK(QlxPdfAnnots_MarkupInfo_GetSubjectA(info, text, sizeof text) == 8 && strcmp(text, "Subject") == 0);
    /* NULL takes the subject away, after which it reads like one that was not set: length 1, for
       the terminator alone. */
    CHECK(QlxPdfAnnots_MarkupInfo_SetSubjectW(info, NULL) &&
          QlxPdfAnnots_MarkupInfo_GetSubjectA(info, text, 8) == 1);
    /* Four characters and the terminator make 5. */
    CHECK(QlxPdfAnnots_MarkupInfo_SetContentA(info, "body") &&
          QlxPdfAnnots_MarkupInfo_GetContentA(info, text, 8) == 5);
    /* The locked flag (128) is another bit than the lock on the contents. */
    CHECK(QlxPdfAnnots_MarkupInfo_SetLocked(info, true) && QlxPdfAnnots_MarkupInfo_GetLocked(info));
    CHECK(!QlxPdfAnnots_MarkupAnnotation_GetLocked((TQlxPdfAnnots_MarkupAnnotation*)note));
    CHECK(QlxPdfAnnots_MarkupInfo_SetLocked(info, false) && !QlxPdfAnnots_MarkupInfo_GetLocked(info));
    CHECK(QlxPdfAnnots_Annotation_GetNoPrint((TQlxPdfAnnots_Annotation*)note) == false);
    /* A created annotation's handle records no page: no replies. */
    CHECK(QlxPdfAnnots_MarkupInfoList_GetCount(replies) == 0);
    CHECK(QlxPdfAnnots_MarkupInfoList_Get(replies, 0) == NULL && Failed(3, "Index out of bounds."));
    CHECK(QlxPdfAnnots_MarkupAnnotation_GetType((TQlxPdfAnnots_MarkupAnnotation*)note) == 1);
    /* No pop-up before adding: NULL, code 0. */
    CHECK(QlxPdfAnnots_StickyNote_GetPopup(note) == NULL && Failed(0, NULL));
    /* Invalid handles. */
    CHECK(QlxPdfAnnots_MarkupInfo_GetAuthorW(NULL, NULL, 0) == 0 && Failed(2, NULL));
    /* The handle is valid but of another type. The library must notice this and answer -1, which
       cannot be mistaken for an empty list. */
    CHECK(QlxPdfAnnots_MarkupInfoList_GetCount((TQlxPdfAnnots_MarkupInfoList*)info) == -1 && Failed(2, NULL));
    CHECK(!QlxPdfAnnots_Popup_IsOpen(NULL) && Failed(2, NULL));
    Qlx_Release(replies);
    Qlx_Release(info);
    Qlx_Release(note);
    Qlx_Release(paint);
}

/* A pop-up made on adding: two handles are equal, its box is in the page's
 * displayed coordinates. */
static void TestPopup(TQlxPdf_Document* document, TQlxPdf_Page* page) {
    /* Lies inside the 200 by 200 page that Edges passes in, because this note is really added,
       unlike the notes at y = 700 in the other tests. */
    const TQlxGeomReal_Point at = {100, 180};
    TQlxPdfContent_Paint* paint = Gray(document, 0, 1);
    TQlxPdfAnnots_StickyNote* note = QlxPdfAnnots_StickyNote_CreateA(document, &at, "popped", paint);
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxPdfAnnots_Annotation* listed;
    TQlxPdfAnnots_Popup *popup, *again;
    TQlxGeomReal_Rectangle box;
    CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)note));
    /* The new annotation is the last in the list, so its index is the count less one. The lookup
       gives a second handle beside note. */
    listed = QlxPdfAnnots_AnnotationList_Get(list, QlxPdfAnnots_AnnotationList_GetCount(list) - 1);
    /* One pop-up is reached through the handle from the list and the other through the one made
       before adding. Their equality shows that both lead to the same annotation. */
    popup = QlxPdfAnnots_StickyNote_GetPopup((TQlxPdfAnnots_StickyNote*)listed);
    again = QlxPdfAnnots_StickyNote_GetPopup(note);
    CHECK(popup != NULL && again != NULL && Qlx_Equals(popup, again) &&
          Qlx_GetHashCode(popup) == Qlx_GetHashCode(again));
    CHECK(QlxPdfAnnots_Popup_GetBoundingBox(popup, &box) && box.right > box.left && box.top > box.bottom);
    CHECK(!QlxPdfAnnots_Popup_GetBoundingBox(popup, NULL) && Failed(3, NULL));
    /* False is the expected answer here, and code 0 tells it from the false that an invalid handle
       gives in TestMarkupInfo. */
    CHECK(!QlxPdfAnnots_Popup_IsOpen(popup) && Failed(0, NULL));
    Qlx_Release(again);
    Qlx_Release(popup);
    Qlx_Release(listed);
    Qlx_Release(list);
    Qlx_Release(note);
    Qlx_Release(paint);
}

/* Sticky notes, file attachments and stamps. */
static void TestNotesAndStamps(TQlxPdf_Document* document, TQlxPdf_Document* opened) {
    /* The points that are not finite each spoil one coordinate, nan the x and inf the y, so both
       are seen to be tested. */
    const TQlxGeomReal_Point at = {100, 700}, nan = {NAN, 700}, inf = {100, INFINITY};
    const double height = 40, bad = NAN;
    TQlxPdfContent_Paint* paint = Gray(document, 0, 1);
    TQlxPdfAnnots_StickyNote* note = QlxPdfAnnots_StickyNote_CreateA(document, &at, "note", paint);
    TQlxPdfAnnots_TextStamp *stamp, *tall;
    TQlxPdfAnnots_CustomStamp* custom;
    TQlxGeomReal_Rectangle box;
    const TQlxGeomReal_Rectangle rect = {100, 200, 300, 250};
    TQlxPdfContent_Group* group;
    TQlxGeomReal_Size size;
    /* The box hangs below and to the right of the point: 100 + 18 = 118 and 700 - 20 = 680. */
    CHECK(QlxPdfAnnots_Annotation_GetBoundingBox((TQlxPdfAnnots_Annotation*)note, &box) && box.left == 100 &&
          box.bottom == 680 && box.right == 118 && box.top == 700);
    CHECK(QlxPdfAnnots_StickyNote_CreateA(opened, &at, "note", paint) == NULL &&
          Failed(3, "The document is not writable."));
    /* A missing document is an invalid handle, code 2; a missing point or paint is an invalid
       argument, code 3. */
    CHECK(QlxPdfAnnots_StickyNote_CreateA(NULL, &at, "note", paint) == NULL && Failed(2, NULL));
    CHECK(QlxPdfAnnots_StickyNote_CreateA(document, NULL, "note", paint) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_StickyNote_CreateA(document, &nan, "note", paint) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_StickyNote_CreateA(document, &inf, "note", paint) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_StickyNote_CreateA(document, &at, "note", NULL) == NULL && Failed(3, NULL));
    /* The stamp: 30 high below its top-left corner by default. */
    stamp = QlxPdfAnnots_TextStamp_Create(document, &at, NULL, 0);
    /* Without a height the bottom is 700 - 30 = 670. The width is only checked to be positive. */
    CHECK(QlxPdfAnnots_Annotation_GetBoundingBox((TQlxPdfAnnots_Annotation*)stamp, &box) && box.left == 100 &&
          box.top == 700 && box.bottom == 670 && box.right > box.left);
    CHECK(QlxPdfAnnots_TextStamp_GetTextType(stamp) == 0 &&
          QlxPdfAnnots_Stamp_GetType((TQlxPdfAnnots_Stamp*)stamp) == 1);
    tall = QlxPdfAnnots_TextStamp_CreateRawA(document, &at, &height, 5, "Internal");
    /* The given height of 40 puts the bottom at 700 - 40 = 660. */
    CHECK(QlxPdfAnnots_Annotation_GetBoundingBox((TQlxPdfAnnots_Annotation*)tall, &box) && box.bottom == 660);
    /* 18 is the first value above the range 0 to 17 that ReadOwnKind accepts from a file, and -1
       is the first below it. */
    CHECK(QlxPdfAnnots_TextStamp_Create(document, &at, NULL, 18) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_TextStamp_Create(document, &at, NULL, 127) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_TextStamp_Create(document, &at, NULL, -1) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_TextStamp_Create(document, &at, &bad, 0) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_TextStamp_Create(NULL, &at, NULL, 0) == NULL && Failed(2, NULL));
    /* A stamp with its own wording needs a text: the empty one and NULL are both refused with the
       same code. */
    CHECK(QlxPdfAnnots_TextStamp_CreateRawA(document, &at, NULL, 0, "") == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_TextStamp_CreateRawW(document, &at, NULL, 0, NULL) == NULL && Failed(3, NULL));
    /* A custom stamp's group has the rectangle's extent. */
    custom = QlxPdfAnnots_CustomStamp_Create(document, &rect);
    group = QlxPdfAnnots_CustomStamp_GetAppearance(custom);
    /* The size is the difference of the edges: 300 - 100 = 200 wide and 250 - 200 = 50 high. */
    CHECK(QlxPdfContent_Group_GetSize(group, &size) && size.width == 200 && size.height == 50);
    CHECK(QlxPdfAnnots_Stamp_GetType((TQlxPdfAnnots_Stamp*)custom) == 2);
    /* A missing document gives code 3 here, while the sticky note and the text stamp above give 2. */
    CHECK(QlxPdfAnnots_CustomStamp_Create(NULL, &rect) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_CustomStamp_Create(document, NULL) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_CustomStamp_GetAppearance(NULL) == NULL && Failed(2, NULL));
    Qlx_Release(group);
    Qlx_Release(custom);
    Qlx_Release(tall);
    Qlx_Release(stamp);
    Qlx_Release(note);
    Qlx_Release(paint);
}

/* A custom stamp's group has no transparency in PDF/A-1b; a document
 * without conformance becomes PDF 1.4 at least. */
static void TestStampConformance(void) {
    const TQlxGeomReal_Rectangle rect = {10, 10, 60, 40};
    TMemory pdfa1b = CreateInMemory(0x1401), plain = CreateInMemory(0x1300), none = CreateInMemory(0);
    TQlxPdfAnnots_CustomStamp* stamp = QlxPdfAnnots_CustomStamp_Create(pdfa1b.document, &rect);
    TQlxPdfContent_Group* group = QlxPdfAnnots_CustomStamp_GetAppearance(stamp);
    /* The stamp must be made and the document must still have the conformance it was created with.
       The plain document is held to the same rule; only the one without a conformance may move, to
       0x1400 or above. */
    CHECK(group != NULL && QlxPdf_Document_GetConformance(pdfa1b.document) == 0x1401);
    Qlx_Release(group);
    Qlx_Release(stamp);
    stamp = QlxPdfAnnots_CustomStamp_Create(plain.document, &rect);
    CHECK(stamp != NULL && QlxPdf_Document_GetConformance(plain.document) == 0x1300);
    Qlx_Release(stamp);
    stamp = QlxPdfAnnots_CustomStamp_Create(none.document, &rect);
    CHECK(stamp != NULL && QlxPdf_Document_GetConformance(none.document) >= 0x1400);
    Qlx_Release(stamp);
    CloseInMemory(&none);
    CloseInMemory(&plain);
    CloseInMemory(&pdfa1b);
}

static void TestFreeText(TQlxPdf_Document* document, TQlxPdf_Document* other, TQlxPdf_Document* opened) {
    /* Only the bottom edge of nan is not a number, so one bad edge is enough for a refusal. */
    const TQlxGeomReal_Rectangle box = {10, 10, 100, 50}, nan = {10, NAN, 100, 50};
    TQlxPdfContent_Paint* paint = Gray(document, 0.5, 1);
    /* Made in another document. The message expected below shows that the library compares the
       paint's document with the one being annotated. */
    TQlxPdfContent_Paint* foreign = Gray(other, 0.5, 1);
    TQlxPdfContent_Stroke* stroke = Stroke(paint, 1, 0, NULL);
    TQlxPdfAnnots_FreeText* text = QlxPdfAnnots_FreeText_CreateA(document, &box, "text", NULL, NULL);
    CHECK(text != NULL && QlxPdfAnnots_FreeText_GetAlignment(text) == 0);
    /* A size of 0 is allowed and reads back as 0; only negative and non-finite sizes are refused. */
    CHECK(QlxPdfAnnots_FreeText_SetFontSize(text, 0) && QlxPdfAnnots_FreeText_GetFontSize(text) == 0);
    CHECK(QlxPdfAnnots_FreeText_SetFontSize(text, 14) && QlxPdfAnnots_FreeText_GetFontSize(text) == 14);
    CHECK(!QlxPdfAnnots_FreeText_SetFontSize(text, -1) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_FreeText_SetFontSize(text, NAN) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_FreeText_SetFontSize(text, INFINITY) && Failed(3, NULL));
    /* Still the 14 set before the three refused calls, so a refusal leaves the size untouched. */
    CHECK(QlxPdfAnnots_FreeText_GetFontSize(text) == 14);
    CHECK(QlxPdfAnnots_FreeText_CreateA(NULL, &box, "t", NULL, NULL) == NULL && Failed(2, NULL));
    CHECK(QlxPdfAnnots_FreeText_CreateA(opened, &box, "t", NULL, NULL) == NULL &&
          Failed(3, "The document is not writable."));
    CHECK(QlxPdfAnnots_FreeText_CreateA(document, &box, "t", foreign, NULL) == NULL &&
          Failed(3, "The paint object belongs to a different document."));
    CHECK(QlxPdfAnnots_FreeText_CreateA(document, NULL, "t", paint, stroke) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_FreeText_CreateA(document, &nan, "t", paint, stroke) == NULL && Failed(3, NULL));
    Qlx_Release(text);
    Qlx_Release(stroke);
    Qlx_Release(foreign);
    Qlx_Release(paint);
}

/* Each creation that takes a stroke refuses one it cannot draw. */
static int CreatedWithStroke(TQlxPdf_Document* document, TQlxPdfContent_Stroke* stroke, int kind) {
    const TQlxGeomReal_Point points[4] = {{10, 10}, {50, 80}, {90, 10}, {10, 10}};
    const TQlxGeomReal_Rectangle box = {10, 10, 90, 80};
    /* The open path uses the first three points. The closed one uses all four, the last of which
       repeats the first. */
    TQlxPdfContent_Path* open = PathOf("MLL", points);
    TQlxPdfContent_Path* closed = PathOf("MLLZ", points);
    void* made = NULL;
    /* Needed for the free text alone, which takes a paint beside its stroke. It is fetched for
       each kind and released below. */
    TQlxPdfContent_Paint* paint = QlxPdfContent_Stroke_GetPaint(stroke);
    switch (kind) {
        case 0:
            made = QlxPdfAnnots_LineAnnotation_Create(document, &points[0], &points[1], stroke);
            break;
        case 1:
            made = QlxPdfAnnots_InkAnnotation_Create(document, open, stroke);
            break;
        case 2:
            made = QlxPdfAnnots_PolyLineAnnotation_Create(document, open, stroke);
            break;
        case 3:
            made = QlxPdfAnnots_PolygonAnnotation_Create(document, closed, stroke, NULL);
            break;
        case 4:
            made = QlxPdfAnnots_RectangleAnnotation_Create(document, &box, stroke, NULL);
            break;
        case 5:
            made = QlxPdfAnnots_EllipseAnnotation_Create(document, &box, stroke, NULL);
            break;
        default:
            made = QlxPdfAnnots_FreeText_CreateA(document, &box, "t", paint, stroke);
    }
    /* The callers check the last error after this function has returned, so these releases must
       not change it. */
    Qlx_Release(paint);
    Qlx_Release(closed);
    Qlx_Release(open);
    /* Answers 1 for a creation and 0 for a refusal; the object itself is not kept. */
    if (made == NULL) return 0;
    Qlx_Release(made);
    return 1;
}

static void TestStrokes(TQlxPdf_Document* document) {
    static const double kDash[2] = {3, 3}, kBadDash[2] = {3, NAN};
    TQlxPdfContent_Paint* paint = Gray(document, 0.2, 1);
    int kind;
    /* The kinds 0 to 6 are the cases of CreatedWithStroke, with 6 reaching its default. A new case
       there needs a higher limit here. */
    for (kind = 0; kind < 7; ++kind) {
        TQlxPdfContent_Stroke* stroke = Stroke(paint, 1, 0, NULL);
        /* The plain stroke must work first. Otherwise the refusals below could come from something
           other than the property being changed. */
        CHECK(CreatedWithStroke(document, stroke, kind) == 1);
        CHECK(QlxPdfContent_Stroke_SetMiterLimit(stroke, 4));
        CHECK(CreatedWithStroke(document, stroke, kind) == 0 && Failed(3, NULL));
        /* Sets the miter limit to 10 again before the dashes are tried, so that the dash phase is
           the only cause left for the next refusal. */
        CHECK(QlxPdfContent_Stroke_SetMiterLimit(stroke, 10) &&
              QlxPdfContent_Stroke_SetDashArray(stroke, kDash, 2));
        CHECK(QlxPdfContent_Stroke_SetDashPhase(stroke, 1));
        CHECK(CreatedWithStroke(document, stroke, kind) == 0 && Failed(3, NULL));
        CHECK(QlxPdfContent_Stroke_SetDashPhase(stroke, 0));
        /* Ink takes no dashes. */
        CHECK(CreatedWithStroke(document, stroke, kind) == (kind != 1));
        Qlx_Release(stroke);
        /* A width or dash that is not a number never reaches the file. */
        stroke = Stroke(paint, 1, 0, NULL);
        /* The setter may refuse the value itself, and then there is nothing more to test. If it
           accepts the value, the creation has to refuse it. */
        if (QlxPdfContent_Stroke_SetLineWidth(stroke, NAN))
            CHECK(CreatedWithStroke(document, stroke, kind) == 0 && Failed(3, NULL));
        Qlx_Release(stroke);
        /* A new stroke is made, so the bad width of the one before cannot be the cause of this
           refusal. */
        stroke = Stroke(paint, 1, 0, NULL);
        if (QlxPdfContent_Stroke_SetDashArray(stroke, kBadDash, 2))
            CHECK(CreatedWithStroke(document, stroke, kind) == 0 && Failed(3, NULL));
        Qlx_Release(stroke);
    }
    Qlx_Release(paint);
}

/* The path tests, in a document of each conformance: the code and text of
 * each path for ink (I), poly-line (L) and polygon (G). */
static void TestPaths(void) {
    static const TQlxGeomReal_Point kPoints[6] = {{10, 10},  {50, 80},  {90, 10},
                                                  {120, 40}, {150, 10}, {10, 10}};
    /* A text of NULL is not compared. The cases show that ink takes each of these paths, that a
       polygon needs a single closed run, and that a poly-line refuses a closed run but accepts two
       open ones. PathOf uses as many points as there are letters, so a kinds string may have at
       most six. */
    static const struct {
        const char* kinds;
        const TQlxGeomReal_Point* points;
        TQlx_ErrorCode ink, polyLine, polygon;
        const char *polyLineText, *polygonText;
    } kCases[] = {
        {"MLL", kPoints, 0, 0, 3, NULL, "The path must be closed."},
        {"MLLZ", kPoints, 0, 3, 0, "The path must not be closed.", NULL},
        {"MLZML", kPoints, 0, 3, 3, "The path must not contain multiple sub-paths.",
         "The path must not contain multiple sub-paths."},
        {"MLZMLZ", kPoints, 0, 3, 3, "The path must not contain multiple sub-paths.",
         "The path must not contain multiple sub-paths."},
        {"MLLML", kPoints, 0, 0, 3, NULL, "The path must be closed."},
    };
    static const TQlxPdf_Conformance kConformances[3] = {0x1700, 0x2000, 0};
    size_t c, i;
    for (c = 0; c < 3; ++c) {
        TMemory memory = CreateInMemory(kConformances[c]);
        TQlxPdfContent_Paint* paint = Gray(memory.document, 0, 1);
        TQlxPdfContent_Stroke* stroke = Stroke(paint, 1, 0, NULL);
        /* Kept in one variable because the three curve checks below expect the same code. */
        const TQlx_ErrorCode curve = kConformances[c] == 0x2000 ? 19 : 3;
        TQlxPdfContent_Path* path;
        for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
            void* made;
            path = PathOf(kCases[i].kinds, kCases[i].points);
            made = QlxPdfAnnots_InkAnnotation_Create(memory.document, path, stroke);
            /* The two sides are compared as truth values: a handle must exist exactly when the
               expected code is 0. For "MLL" the ink and the poly-line must be made and the polygon
               must be NULL with code 3. Failed also runs after a success and then demands that the
               last error is 0. */
            CHECK((made != NULL) == (kCases[i].ink == 0) && Failed(kCases[i].ink, NULL));
            Qlx_Release(made);
            made = QlxPdfAnnots_PolyLineAnnotation_Create(memory.document, path, stroke);
            CHECK((made != NULL) == (kCases[i].polyLine == 0) &&
                  Failed(kCases[i].polyLine, kCases[i].polyLineText));
            Qlx_Release(made);
            made = QlxPdfAnnots_PolygonAnnotation_Create(memory.document, path, stroke, NULL);
            CHECK((made != NULL) == (kCases[i].polygon == 0) &&
                  Failed(kCases[i].polygon, kCases[i].polygonText));
            Qlx_Release(made);
            Qlx_Release(path);
        }
        /* A curve: 19 in PDF 2.0, else 3. */
        path = PathOf("MCZ", kPoints);
        CHECK(QlxPdfAnnots_InkAnnotation_Create(memory.document, path, stroke) == NULL &&
              Failed(curve, NULL));
        CHECK(QlxPdfAnnots_PolyLineAnnotation_Create(memory.document, path, stroke) == NULL &&
              Failed(curve, NULL));
        CHECK(QlxPdfAnnots_PolygonAnnotation_Create(memory.document, path, stroke, NULL) == NULL &&
              Failed(curve, NULL));
        Qlx_Release(path);
        /* A rectangle is no ink. */
        {
            /* Built with AddRectangle and not with lines, so this tests the rectangle as a path
               element of its own. */
            TQlxPdfContent_Path* rectangle = QlxPdfContent_Path_New();
            TQlxPdfContent_PathGenerator* generator = QlxPdfContent_PathGenerator_New(rectangle);
            const TQlxGeomReal_Rectangle box = {10, 10, 50, 50};
            CHECK(QlxPdfContent_PathGenerator_AddRectangle(generator, &box) &&
                  QlxPdfContent_PathGenerator_Close(generator));
            CHECK(QlxPdfAnnots_InkAnnotation_Create(memory.document, rectangle, stroke) == NULL &&
                  Failed(3, NULL));
            Qlx_Release(rectangle);
        }
        /* This document was created without a conformance, and the annotations made above must
           have raised it to 0x1500 or more. TestPolyConformance shows the other side: with a fixed
           lower conformance the creation fails. */
        if (kConformances[c] == 0) CHECK(QlxPdf_Document_GetConformance(memory.document) >= 0x1500);
        Qlx_Release(stroke);
        Qlx_Release(paint);
        CloseInMemory(&memory);
    }
}

/* Poly-lines need PDF 1.5: PDF/A-1b and PDF 1.4 refuse them. */
static void TestPolyConformance(void) {
    static const TQlxGeomReal_Point kPoints[3] = {{10, 10}, {50, 80}, {90, 10}};
    static const TQlxPdf_Conformance kRefusing[2] = {0x1401, 0x1400};
    size_t c;
    for (c = 0; c < 2; ++c) {
        /* A new document for each conformance, since it is fixed when the document is created. The
           path and the stroke are fit for a poly-line, so only the conformance can cause the
           refusal with code 18. */
        TMemory memory = CreateInMemory(kRefusing[c]);
        TQlxPdfContent_Paint* paint = Gray(memory.document, 0, 1);
        TQlxPdfContent_Stroke* stroke = Stroke(paint, 1, 0, NULL);
        TQlxPdfContent_Path* path = PathOf("MLL", kPoints);
        CHECK(QlxPdfAnnots_PolyLineAnnotation_Create(memory.document, path, stroke) == NULL &&
              Failed(18, NULL));
        Qlx_Release(path);
        Qlx_Release(stroke);
        Qlx_Release(paint);
        CloseInMemory(&memory);
    }
}

static void TestDrawing(TQlxPdf_Document* document, TQlxPdf_Document* other, TQlxPdf_Document* opened) {
    /* The points, boxes and paints with a fault have just one each, so each refusal below points
       to one cause. */
    const TQlxGeomReal_Point start = {10, 10}, end = {100, 10}, nan = {NAN, 10};
    const TQlxGeomReal_Rectangle box = {10, 10, 90, 80}, inf = {10, 10, INFINITY, 80};
    TQlxPdfContent_Paint* paint = Gray(document, 0.4, 1);
    TQlxPdfContent_Paint* clear = Gray(document, 0.4, 0);
    TQlxPdfContent_Paint* foreign = Gray(other, 0.4, 1);
    TQlxPdfContent_Stroke* stroke = Stroke(paint, 1, 0, NULL);
    TQlxPdfContent_Stroke* foreignStroke = Stroke(foreign, 1, 0, NULL);
    TQlxPdfAnnots_LineAnnotation* line = QlxPdfAnnots_LineAnnotation_Create(document, &start, &end, stroke);
    TQlxPdfAnnots_RectangleAnnotation* filled;
    TQlxPdfContent_Paint* fill;
    TQlxGeomReal_Point read;
    double values[4];
    CHECK(QlxPdfAnnots_LineAnnotation_GetStart(line, &read) && read.x == 10 && read.y == 10);
    CHECK(QlxPdfAnnots_LineAnnotation_GetEnd(line, &read) && read.x == 100 && read.y == 10);
    CHECK(!QlxPdfAnnots_LineAnnotation_GetEnd(line, NULL) && Failed(3, NULL));
    CHECK(QlxPdfAnnots_LineAnnotation_GetStartStyle(line) == 0 &&
          QlxPdfAnnots_LineAnnotation_GetEndStyle(line) == 0);
    CHECK(QlxPdfAnnots_DrawingAnnotation_GetType((TQlxPdfAnnots_DrawingAnnotation*)line) == 1);
    /* No IC: a transparent gray 0. */
    fill = QlxPdfAnnots_LineAnnotation_GetLineEndingFill(line);
    /* GetColor answers with the number of components, so 1 means gray, and values[0] is its level. */
    CHECK(fill != NULL && QlxPdfContent_Paint_GetColor(fill, values, 4) == 1 && values[0] == 0);
    Qlx_Release(fill);
    CHECK(QlxPdfAnnots_LineAnnotation_Create(NULL, &start, &end, stroke) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_LineAnnotation_Create(opened, &start, &end, stroke) == NULL &&
          Failed(3, "The document is not writable."));
    CHECK(QlxPdfAnnots_LineAnnotation_Create(document, NULL, &end, stroke) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_LineAnnotation_Create(document, &nan, &end, stroke) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_LineAnnotation_Create(document, &start, &end, NULL) == NULL && Failed(3, NULL));
    /* The stroke was made from a paint of the other document, which makes the stroke belong to
       that document as well. */
    CHECK(QlxPdfAnnots_LineAnnotation_Create(document, &start, &end, foreignStroke) == NULL &&
          Failed(3, "The stroke object belongs to a different document."));
    /* Neither stroke nor fill; a fill only gives no C and the fill as IC. */
    CHECK(QlxPdfAnnots_RectangleAnnotation_Create(document, &box, NULL, NULL) == NULL &&
          Failed(1, "Either a fill or a stroke parameter must be provided."));
    /* The first of these checks has only a fill, from the other document. The second has a valid
       fill and a stroke from the other document, and the message must name the stroke. */
    CHECK(QlxPdfAnnots_EllipseAnnotation_Create(document, &box, NULL, foreign) == NULL &&
          Failed(3, "The fill object belongs to a different document."));
    CHECK(QlxPdfAnnots_EllipseAnnotation_Create(document, &box, foreignStroke, paint) == NULL &&
          Failed(3, "The stroke object belongs to a different document."));
    CHECK(QlxPdfAnnots_RectangleAnnotation_Create(document, &inf, stroke, NULL) == NULL && Failed(3, NULL));
    filled = QlxPdfAnnots_RectangleAnnotation_Create(document, &box, NULL, paint);
    fill = QlxPdfAnnots_RectangleAnnotation_GetFill(filled);
    /* 0.4 must come back as exactly the same double that Gray was given. */
    CHECK(fill != NULL && QlxPdfContent_Paint_GetColor(fill, values, 4) == 1 && values[0] == 0.4);
    Qlx_Release(fill);
    /* With a fill alone the annotation still answers with a paint. NULL and 0 ask only for the
       number of its components. */
    fill = QlxPdfAnnots_DrawingAnnotation_GetPaint((TQlxPdfAnnots_DrawingAnnotation*)filled);
    CHECK(fill != NULL && QlxPdfContent_Paint_GetColor(fill, NULL, 0) == 1);
    Qlx_Release(fill);
    Qlx_Release(filled);
    /* A fill of opacity 0: IC reads as gray 0 at opacity 0. */
    filled = QlxPdfAnnots_RectangleAnnotation_Create(document, &box, NULL, clear);
    fill = QlxPdfAnnots_RectangleAnnotation_GetFill(filled);
    {
        /* The original level of 0.4 is not kept at opacity 0, so both the colour and the alpha
           must read as 0. */
        TQlxPdfContent_Transparency* alpha = QlxPdfContent_Paint_GetTransparency(fill);
        CHECK(fill != NULL && QlxPdfContent_Paint_GetColor(fill, values, 4) == 1 && values[0] == 0);
        CHECK(alpha != NULL && QlxPdfContent_Transparency_GetAlpha(alpha) == 0);
        Qlx_Release(alpha);
    }
    Qlx_Release(fill);
    Qlx_Release(filled);
    {
        /* The path itself is a valid polygon, so the refusals below come from the missing stroke,
           fill or path. */
        TQlxPdfContent_Path* path =
            PathOf("MLLZ", (const TQlxGeomReal_Point[]){{10, 10}, {50, 80}, {90, 10}, {10, 10}});
        CHECK(QlxPdfAnnots_PolygonAnnotation_Create(document, path, NULL, NULL) == NULL &&
              Failed(1, "Either a fill or a stroke parameter must be provided."));
        CHECK(QlxPdfAnnots_PolygonAnnotation_Create(document, NULL, stroke, NULL) == NULL && Failed(3, NULL));
        CHECK(QlxPdfAnnots_InkAnnotation_Create(document, path, NULL) == NULL && Failed(3, NULL));
        Qlx_Release(path);
    }
    Qlx_Release(line);
    Qlx_Release(foreignStroke);
    Qlx_Release(stroke);
    Qlx_Release(foreign);
    Qlx_Release(clear);
    Qlx_Release(paint);
}

static void TestTextMarkup(TQlxPdf_Document* document, TQlxPdf_Document* other, TQlxPdf_Document* opened,
                           TQlxPdf_Page* page) {
    const TQlxGeomReal_Quadrilateral quad = {{10, 10}, {60, 10}, {60, 22}, {10, 22}};
    /* One of the eight coordinates is not a number. */
    const TQlxGeomReal_Quadrilateral bad = {{10, 10}, {60, 10}, {60, NAN}, {10, 22}};
    TQlxGeomReal_QuadrilateralList* quads = QlxGeomReal_QuadrilateralList_New();
    TQlxGeomReal_QuadrilateralList* empty = QlxGeomReal_QuadrilateralList_New();
    TQlxGeomReal_QuadrilateralList* nonFinite = QlxGeomReal_QuadrilateralList_New();
    TQlxPdfContent_Paint* paint = Gray(document, 0.5, 1);
    TQlxPdfContent_Paint* foreign = Gray(other, 0.5, 1);
    TQlxPdfAnnots_Highlight* highlight;
    TQlxGeomReal_QuadrilateralList* area;
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxGeomReal_Quadrilateral back;
    CHECK(QlxGeomReal_QuadrilateralList_Add(quads, &quad));
    /* The list accepts the bad quadrilateral. It is refused later, when an annotation is made from
       the list. */
    CHECK(QlxGeomReal_QuadrilateralList_Add(nonFinite, &bad));
    highlight = QlxPdfAnnots_Highlight_CreateFromQuadrilaterals(document, quads, paint);
    CHECK(QlxPdfAnnots_TextMarkup_GetType((TQlxPdfAnnots_TextMarkup*)highlight) == 1);
    area = QlxPdfAnnots_TextMarkup_GetMarkupArea((TQlxPdfAnnots_TextMarkup*)highlight);
    CHECK(QlxGeomReal_QuadrilateralList_Get(area, 0, &back) && memcmp(&back, &quad, sizeof quad) == 0);
    Qlx_Release(area);
    /* On a page of crop box origin (0, 0), unrotated: the same again. */
    CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)highlight));
    {
        TQlxPdfAnnots_Annotation* listed =
            QlxPdfAnnots_AnnotationList_Get(list, QlxPdfAnnots_AnnotationList_GetCount(list) - 1);
        area = QlxPdfAnnots_TextMarkup_GetMarkupArea((TQlxPdfAnnots_TextMarkup*)listed);
        CHECK(QlxGeomReal_QuadrilateralList_Get(area, 0, &back) && memcmp(&back, &quad, sizeof quad) == 0);
        Qlx_Release(area);
        Qlx_Release(listed);
    }
    CHECK(QlxPdfAnnots_Underline_CreateFromQuadrilaterals(NULL, quads, paint) == NULL && Failed(2, NULL));
    CHECK(QlxPdfAnnots_Underline_CreateFromQuadrilaterals(opened, quads, paint) == NULL &&
          Failed(3, "The document is not writable."));
    /* An empty list and a missing one are refused alike, since a markup needs at least one
       quadrilateral. */
    CHECK(QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(document, empty, paint) == NULL &&
          Failed(3, NULL));
    CHECK(QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(document, NULL, paint) == NULL &&
          Failed(3, NULL));
    CHECK(QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(document, nonFinite, paint) == NULL &&
          Failed(3, NULL));
    CHECK(QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(document, quads, NULL) == NULL && Failed(3, NULL));
    CHECK(QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(document, quads, foreign) == NULL &&
          Failed(3, "The paint object belongs to a different document."));
    CHECK(QlxPdfAnnots_TextMarkup_GetMarkupArea(NULL) == NULL && Failed(2, NULL));
    Qlx_Release(list);
    Qlx_Release(highlight);
    Qlx_Release(foreign);
    Qlx_Release(paint);
    Qlx_Release(nonFinite);
    Qlx_Release(empty);
    Qlx_Release(quads);
}

/* Once its page has been appended an annotation is in the file: a change,
 * which could no longer reach it, is refused with code 3 and leaves what was
 * set before. */
static void TestAfterAppending(TQlxPdf_Document* document) {
    const TQlxGeomReal_Size size = {200, 200};
    const TQlxGeomReal_Point at = {50, 150};
    const TQlxGeomReal_Rectangle box = {10, 10, 100, 50};
    const TQlxSys_Date date = {2024, 3, 5, 10, 20, 30, 1, 0, 0};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxPdfContent_Paint* paint = Gray(document, 0, 1);
    TQlxPdfAnnots_StickyNote* note = QlxPdfAnnots_StickyNote_CreateA(document, &at, "note", paint);
    TQlxPdfAnnots_FreeText* text = QlxPdfAnnots_FreeText_CreateA(document, &box, "text", NULL, NULL);
    /* This handle and text are kept from before the page is appended, so the test covers handles
       that a host may still hold. */
    TQlxPdfAnnots_MarkupInfo* info = InfoOf(note);
    char read[16] = "";
    CHECK(QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)note) &&
          QlxPdfAnnots_AnnotationList_Add(list, (TQlxPdfAnnots_Annotation*)text));
    /* Adding to the list does not yet close the annotation to changes. These two values are the
       ones that must still be read at the end. */
    CHECK(QlxPdfAnnots_MarkupInfo_SetAuthorA(info, "before") && QlxPdfAnnots_FreeText_SetFontSize(text, 9));
    /* From here on changes are refused. The setters are tried one by one, also with NULL, which
       elsewhere removes a value. */
    CHECK(QlxPdf_PageList_Add(pages, page));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetAuthorA(info, "after") && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetSubjectW(info, NULL) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetContentA(info, "after") && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetCreationDate(info, &date) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetModificationDate(info, NULL) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_MarkupInfo_SetLocked(info, true) && Failed(3, NULL));
    CHECK(!QlxPdfAnnots_FreeText_SetFontSize(text, 14) && Failed(3, NULL));
    /* "before" has six characters and its terminator, hence 7. The refused changes must have left
       the author, the lock and the font size as they were. */
    CHECK(QlxPdfAnnots_MarkupInfo_GetAuthorA(info, read, sizeof read) == 7 && strcmp(read, "before") == 0);
    CHECK(!QlxPdfAnnots_MarkupInfo_GetLocked(info) && QlxPdfAnnots_FreeText_GetFontSize(text) == 9);
    Qlx_Release(info);
    Qlx_Release(text);
    Qlx_Release(note);
    Qlx_Release(paint);
    Qlx_Release(list);
    Qlx_Release(pages);
    Qlx_Release(page);
}

static int Edges(const char* opened_path) {
    const TQlxGeomReal_Size size = {200, 200};
    /* The second document serves only as the owner of foreign paints and strokes. Both have the
       same conformance, so a refusal cannot come from a difference there. */
    TMemory memory = CreateInMemory(0x1700), other = CreateInMemory(0x1700);
    /* Opened from a file and therefore not writable; the tests pass it to creations that must be
       refused for that reason. */
    TQlxPdf_Document* opened = OpenInput(opened_path);
    TQlxPdf_Page* page = QlxPdf_Page_Create(memory.document, &size);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(memory.document);
    CHECK(opened != NULL);
    TestDates(memory.document);
    TestMarkupInfo(memory.document);
    TestPopup(memory.document, page);
    TestNotesAndStamps(memory.document, opened);
    TestStampConformance();
    TestFreeText(memory.document, other.document, opened);
    TestStrokes(memory.document);
    TestPaths();
    TestPolyConformance();
    TestDrawing(memory.document, other.document, opened);
    TestTextMarkup(memory.document, other.document, opened, page);
    /* TestPopup and TestTextMarkup add annotations to this page, so it is appended after them.
       TestAfterAppending makes a page of its own, because it needs one that has not been appended
       yet. */
    CHECK(QlxPdf_PageList_Add(pages, page));
    TestAfterAppending(memory.document);
    Qlx_Release(pages);
    Qlx_Release(page);
    /* The handles are released first, then each document is closed before the stream it stands on. */
    QlxPdf_Document_Close(opened);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    CloseInMemory(&other);
    CloseInMemory(&memory);
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    /* Stays 2 when no command fits, so a wrong call can be told from the result of the checks.
       Each command also tests its number of arguments; attach takes one file or more. For words,
       argv[3] is the quadrilateral file, which travels as the context, and argv[4] is the output. */
    int result = 2;
    Qlx_Initialize();
    if (argc == 4 && strcmp(argv[1], "create") == 0)
        result = OnCopiedPages(argv[2], argv[3], 0, CreateKindsOn, NULL);
    else if (argc == 5 && strcmp(argv[1], "words") == 0)
        result = OnCopiedPages(argv[2], argv[4], 1, CreateWordMarkup, argv[3]);
    else if (argc == 3 && strcmp(argv[1], "markup") == 0)
        result = Markup(argv[2]);
    else if (argc >= 4 && strcmp(argv[1], "attach") == 0)
        result = Attach(argv[2], argc - 3, argv + 3);
    else if (argc == 3 && strcmp(argv[1], "edges") == 0)
        result = Edges(argv[2]);
    else
        fprintf(stderr, "usage: see the head of %s\n", __FILE__);
    Qlx_Uninitialize();
    return result;
}
