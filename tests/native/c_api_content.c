/* Vector content drawn by a C host: a test page of every path construction,
 * both fill rules, the three caps and joins, a dash pattern with a phase,
 * gray, RGB, CMYK, calibrated and ICC-based paints, half alpha with Multiply,
 * nested saves and transformations and a clip, written into the files that
 * check_content.cmake gives to qpdf, mutool, pdftoppm and pikepdf.
 *
 * usage: c_api_content DATA OUT
 *   DATA is tests/data; OUT receives
 *   page.pdf      the test page on a Letter page of its own (no
 *                 conformance: device colours)
 *   curves.txt    the points of the page's curved paths as the path
 *                 formulas give them, in the space they are drawn in, and
 *                 that space's matrix on the page: "matrix a b c d e f",
 *                 then one line "m|l|c x y" per point
 *   pdfa2b.pdf    the same page in PDF/A-2b without output intent
 *                 (calibrated and ICC-based colours, a transparency group)
 *   pdfa1b.pdf    a PDF/A-1b page whose transparency was refused
 *   turned.pdf    the test page on each page of gtl/geometry.pdf (every
 *                 quarter turn, with and without an offset crop box)
 *   prepended.pdf the pages of gtl/geometry.pdf, each with a stream put
 *                 before its content that leaves three states saved, a
 *                 transformation and a clip: they must look as before */
#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_copy_options.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static const char* g_data;
static const char* g_out;

static const char* PathIn(const char* folder, const char* name) {
    static char buffer[2][1024];
    static int next;
    char* path = buffer[next++ % 2];
    snprintf(path, sizeof buffer[0], "%s/%s", folder, name);
    return path;
}

static int LastMessageIs(const char* text) {
    char buffer[256];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* ---- Documents written to files ---------------------------------------------- */

typedef struct {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
} TFile;

/* A document written to OUT/name when it closes; conformance 0 for none. */
static TFile CreateFile(const char* name, TQlxPdf_Conformance conformance) {
    TFile file;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file.stream, PathIn(g_out, name), false));
    file.document = QlxPdf_Document_Create(&file.stream, conformance != 0 ? &conformance : NULL, NULL);
    CHECK(file.document != NULL && Qlx_GetLastError() == 0);
    return file;
}

static void CloseFile(TFile* file) {
    CHECK(QlxPdf_Document_Close(file->document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file->stream);
}

static void AddPage(TQlxPdf_Document* document, TQlxPdf_Page* page) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(pages);
}

/* ---- Expected curve points ------------------------------------------------------
 * The curves of the page are computed here again from the path formulas, in
 * plain doubles, and written beside the file for the comparison with mutool's
 * trace. */

static FILE* g_expected;

static const double kPi = 3.14159265358979323846;

static void Expect(char kind, double x, double y) {
    if (g_expected != NULL) fprintf(g_expected, "%c %.17g %.17g\n", kind, x, y);
}

static void ExpectCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    Expect('c', x1, y1);
    Expect('c', x2, y2);
    Expect('c', x3, y3);
}

static void ExpectCircle(double cx, double cy, double r) {
    const double k = 0.5522847498307935 * r;
    Expect('m', cx + r, cy);
    ExpectCurve(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    ExpectCurve(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    ExpectCurve(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    ExpectCurve(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
}

static void ExpectEllipse(double x, double y, double w, double h) {
    const double cx = x + w / 2, cy = y + h / 2, kx = 0.2761423749153967 * w, ky = 0.2761423749153967 * h;
    Expect('m', x, cy);
    ExpectCurve(x, cy - ky, cx - kx, y, cx, y);
    ExpectCurve(cx + kx, y, x + w, cy - ky, x + w, cy);
    ExpectCurve(x + w, cy + ky, cx + kx, y + h, cx, y + h);
    ExpectCurve(cx - kx, y + h, x, cy + ky, x, cy);
}

/* The arc's pieces after its first point, which the caller expects. */
static void ExpectArcPieces(double x, double y, double w, double h, double start, double end) {
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const int n = (int)(fabs(end - start) * 4 / kPi + 1);
    int i;
    for (i = 0; i < n; ++i) {
        const double t1 = start + (end - start) * i / n, t2 = start + (end - start) * (i + 1) / n;
        const double e1 = atan2(sin(t1) / ry, cos(t1) / rx), e2 = atan2(sin(t2) / ry, cos(t2) / rx);
        const double t = tan((e2 - e1) / 2);
        const double alpha = sin(e2 - e1) * (sqrt(4 + 3 * t * t) - 1) / 3;
        const double p1x = cx + rx * cos(e1), p1y = cy + ry * sin(e1);
        const double p2x = cx + rx * cos(e2), p2y = cy + ry * sin(e2);
        ExpectCurve(p1x - alpha * rx * sin(e1), p1y + alpha * ry * cos(e1), p2x + alpha * rx * sin(e2),
                    p2y - alpha * ry * cos(e2), p2x, p2y);
    }
}

/* The point where the arc starts. */
static TQlxGeomReal_Point ArcStart(const TQlxGeomReal_Rectangle* r, double start) {
    const double rx = (r->right - r->left) / 2, ry = (r->top - r->bottom) / 2;
    const double e = atan2(sin(start) / ry, cos(start) / rx);
    TQlxGeomReal_Point p;
    p.x = r->left + rx + rx * cos(e);
    p.y = r->bottom + ry + ry * sin(e);
    return p;
}

/* ---- Paints, fills and strokes ---------------------------------------------------- */

/* A paint of the document's process colour space of type (1 gray, 2 RGB, 3
 * CMYK), or of space when it is given. */
static TQlxPdfContent_Paint* NewPaint(TQlxPdf_Document* document, TQlxPdfContent_ColorSpace* space, int type,
                                      const double* values, size_t count,
                                      TQlxPdfContent_Transparency* transparency) {
    TQlxPdfContent_ColorSpace* own =
        space == NULL ? QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, type) : NULL;
    TQlxPdfContent_Paint* paint =
        QlxPdfContent_Paint_Create(document, space != NULL ? space : own, values, count, transparency);
    CHECK(paint != NULL && Qlx_GetLastError() == 0);
    Qlx_Release(own);
    return paint;
}

static TQlxPdfContent_Fill* NewFill(TQlxPdfContent_Paint* paint, TQlxPdfContent_InsideRule rule) {
    TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(paint);
    CHECK(fill != NULL && QlxPdfContent_Fill_SetInsideRule(fill, rule));
    Qlx_Release(paint);
    return fill;
}

static TQlxPdfContent_Stroke* NewStroke(TQlxPdfContent_Paint* paint, double width) {
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, width);
    CHECK(stroke != NULL);
    Qlx_Release(paint);
    return stroke;
}

/* ---- Paths ------------------------------------------------------------------------- */

static TQlxGeomReal_Point Point(double x, double y) {
    TQlxGeomReal_Point p;
    p.x = x, p.y = y;
    return p;
}

static TQlxGeomReal_Rectangle Box(double left, double bottom, double right, double top) {
    TQlxGeomReal_Rectangle r;
    r.left = left, r.bottom = bottom, r.right = right, r.top = top;
    return r;
}

/* A new path and its generator; Done closes the generator and gives the
 * path (the one begun last). */
static TQlxPdfContent_Path* g_path;

static TQlxPdfContent_PathGenerator* Begin(void) {
    TQlxPdfContent_PathGenerator* builder;
    g_path = QlxPdfContent_Path_New();
    builder = QlxPdfContent_PathGenerator_New(g_path);
    CHECK(builder != NULL);
    return builder;
}

static TQlxPdfContent_Path* Done(TQlxPdfContent_PathGenerator* builder) {
    CHECK(QlxPdfContent_PathGenerator_Close(builder));
    return g_path;
}

static void MoveTo(TQlxPdfContent_PathGenerator* b, double x, double y) {
    const TQlxGeomReal_Point p = Point(x, y);
    CHECK(QlxPdfContent_PathGenerator_MoveTo(b, &p));
}

static void LineTo(TQlxPdfContent_PathGenerator* b, double x, double y) {
    const TQlxGeomReal_Point p = Point(x, y);
    CHECK(QlxPdfContent_PathGenerator_LineTo(b, &p));
}

static void Rectangle(TQlxPdfContent_PathGenerator* b, double l, double bottom, double r, double t) {
    const TQlxGeomReal_Rectangle box = Box(l, bottom, r, t);
    CHECK(QlxPdfContent_PathGenerator_AddRectangle(b, &box));
}

static TQlxPdfContent_Path* RectanglePath(double l, double b, double r, double t) {
    TQlxPdfContent_PathGenerator* builder = Begin();
    Rectangle(builder, l, b, r, t);
    return Done(builder);
}

/* Paints and releases the path, the fill and the stroke (either may be NULL). */
static void Paint(TQlxPdfContent_ContentGenerator* g, TQlxPdfContent_Path* path, TQlxPdfContent_Fill* fill,
                  TQlxPdfContent_Stroke* stroke) {
    CHECK(QlxPdfContent_ContentGenerator_PaintPath(g, path, fill, stroke) && Qlx_GetLastError() == 0);
    Qlx_Release(path);
    Qlx_Release(fill);
    Qlx_Release(stroke);
}

static void Transform(TQlxPdfContent_ContentGenerator* g, double a, double b, double c, double d, double e,
                      double f) {
    const TQlxGeomReal_AffineTransform m = {a, b, c, d, e, f};
    CHECK(QlxPdfContent_ContentGenerator_Transform(g, &m));
}

/* ---- The test page --------------------------------------------------------------------
 * Drawn in the lower left 300 x 300 points of the page's logical space. */

static const double kGray[] = {0.3}, kBlack[] = {0}, kRed[] = {0.8, 0.1, 0.1}, kBlue[] = {0.1, 0.5, 0.9};
static const double kOrange[] = {0, 0.6, 1, 0}, kTeal[] = {0.7, 0, 0.2, 0}, kYellow[] = {1, 0.9, 0};
static const double kCyan[] = {0, 0.6, 0.9};

/* Two squares, the second inside the first and turning the same way: the
 * non-zero rule fills both, the even-odd rule leaves the inner one out. */
static void DrawFillRules(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* g) {
    int rule;
    for (rule = 0; rule < 2; ++rule) {
        const double x = 10 + 70 * rule;
        TQlxPdfContent_PathGenerator* builder = Begin();
        Rectangle(builder, x, 250, x + 60, 290);
        Rectangle(builder, x + 15, 260, x + 45, 280);
        Paint(g, Done(builder), NewFill(NewPaint(document, NULL, 1, kGray, 1, NULL), rule), NULL);
    }
}

static void DrawCapsJoinsAndDashes(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* g) {
    static const double kDashes[] = {9, 3, 3, 3};
    TQlxPdfContent_Stroke* stroke;
    TQlxPdfContent_PathGenerator* builder;
    int style;
    for (style = 0; style < 3; ++style) {
        builder = Begin();
        MoveTo(builder, 190, 280 - 15 * style);
        LineTo(builder, 280, 280 - 15 * style);
        stroke = NewStroke(NewPaint(document, NULL, 2, kRed, 3, NULL), 8);
        CHECK(QlxPdfContent_Stroke_SetLineCapStyle(stroke, style));
        Paint(g, Done(builder), NULL, stroke);

        builder = Begin();
        MoveTo(builder, 180 + 38 * style, 190);
        LineTo(builder, 195 + 38 * style, 230);
        LineTo(builder, 210 + 38 * style, 190);
        stroke = NewStroke(NewPaint(document, NULL, 3, kOrange, 4, NULL), 6);
        CHECK(QlxPdfContent_Stroke_SetLineJoinStyle(stroke, style));
        CHECK(QlxPdfContent_Stroke_SetMiterLimit(stroke, 10));
        Paint(g, Done(builder), NULL, stroke);
    }
    builder = Begin();
    MoveTo(builder, 180, 175);
    LineTo(builder, 290, 175);
    stroke = NewStroke(NewPaint(document, NULL, 1, kBlack, 1, NULL), 3);
    CHECK(QlxPdfContent_Stroke_SetDashArray(stroke, kDashes, 4));
    CHECK(QlxPdfContent_Stroke_SetDashPhase(stroke, 4));
    Paint(g, Done(builder), NULL, stroke);
}

/* An ICC-based square, and a square half covered by another of alpha 0.5
 * multiplied into it. */
static void DrawIccAndAlpha(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* g) {
    TQlxSys_StreamDescriptor profile;
    TQlxPdfContent_IccBasedColorSpace* icc;
    TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&profile, "/usr/share/color/icc/sRGB.icc", true));
    icc = QlxPdfContent_IccBasedColorSpace_Create(document, &profile);
    QlxSys_PathStreamDescriptor_Close(&profile);
    CHECK(icc != NULL && Qlx_GetLastError() == 0);
    Paint(g, RectanglePath(10, 200, 70, 240),
          NewFill(NewPaint(document, (TQlxPdfContent_ColorSpace*)icc, 0, kBlue, 3, NULL), 0), NULL);
    Qlx_Release(icc);

    CHECK(QlxPdfContent_Transparency_SetBlendMode(half, 1));
    Paint(g, RectanglePath(80, 200, 140, 240), NewFill(NewPaint(document, NULL, 2, kYellow, 3, NULL), 0),
          NULL);
    Paint(g, RectanglePath(110, 185, 165, 225), NewFill(NewPaint(document, NULL, 2, kCyan, 3, half), 0),
          NewStroke(NewPaint(document, NULL, 2, kCyan, 3, half), 2));
    Qlx_Release(half);
}

/* A square filled and stroked through an elliptic clip, which the restore
 * ends: the ellipse's outline drawn after it is whole. */
static void DrawClip(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* g) {
    const TQlxGeomReal_Rectangle oval = Box(10, 135, 160, 180);
    TQlxPdfContent_PathGenerator* builder = Begin();
    TQlxPdfContent_Path* ellipse;
    CHECK(QlxPdfContent_PathGenerator_AddEllipse(builder, &oval));
    ellipse = Done(builder);
    CHECK(QlxPdfContent_ContentGenerator_Save(g));
    CHECK(QlxPdfContent_ContentGenerator_ClipWithPath(g, ellipse, 0));
    Paint(g, RectanglePath(0, 150, 120, 190), NewFill(NewPaint(document, NULL, 3, kTeal, 4, NULL), 0),
          NewStroke(NewPaint(document, NULL, 1, kBlack, 1, NULL), 4));
    CHECK(QlxPdfContent_ContentGenerator_Restore(g));
    Paint(g, ellipse, NULL, NewStroke(NewPaint(document, NULL, 1, kBlack, 1, NULL), 1));
}

/* Circles, ellipses, arcs, pies and a closed Bezier curve, drawn in a space
 * of two nested transformations (25 times, from (20, 10)) whose coordinates
 * stay below 8, where a reader's single-precision numbers hold them to 5e-7. */
static void DrawCurves(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* g) {
    const TQlxGeomReal_Rectangle oval = Box(3, 0.3, 5.5, 2.6), bow = Box(5.8, 0.3, 7.8, 2.3),
                                 slice = Box(0.3, 2.8, 2.9, 4.4);
    const TQlxGeomReal_Point centre = Point(1.5, 1.4), c1 = Point(4, 4.4), c2 = Point(5, 2.9),
                             end = Point(7.6, 3.9);
    TQlxGeomReal_Point arcStart = ArcStart(&bow, 0.3), pieStart = ArcStart(&slice, -0.5);
    TQlxPdfContent_PathGenerator* builder;
    if (g_expected != NULL) fprintf(g_expected, "matrix 25 0 0 25 20 10\n");
    CHECK(QlxPdfContent_ContentGenerator_Save(g));
    Transform(g, 1, 0, 0, 1, 20, 10);
    CHECK(QlxPdfContent_ContentGenerator_Save(g));
    Transform(g, 25, 0, 0, 25, 0, 0);

    builder = Begin();
    CHECK(QlxPdfContent_PathGenerator_AddCircle(builder, &centre, 1.1));
    ExpectCircle(1.5, 1.4, 1.1);
    Paint(g, Done(builder), NewFill(NewPaint(document, NULL, 2, kBlue, 3, NULL), 0), NULL);

    builder = Begin();
    CHECK(QlxPdfContent_PathGenerator_AddEllipse(builder, &oval));
    ExpectEllipse(3, 0.3, 2.5, 2.3);
    Paint(g, Done(builder), NULL, NewStroke(NewPaint(document, NULL, 1, kBlack, 1, NULL), 0.08));

    /* An arc starting away from the last point is joined to it by a line. */
    builder = Begin();
    MoveTo(builder, 6.8, 1.3);
    CHECK(QlxPdfContent_PathGenerator_AddArc(builder, &bow, 0.3, 4.0));
    Expect('m', 6.8, 1.3);
    Expect('l', arcStart.x, arcStart.y);
    ExpectArcPieces(5.8, 0.3, 2, 2, 0.3, 4.0);
    Paint(g, Done(builder), NULL, NewStroke(NewPaint(document, NULL, 2, kRed, 3, NULL), 0.08));

    builder = Begin();
    CHECK(QlxPdfContent_PathGenerator_AddPie(builder, &slice, -0.5, 2.2));
    Expect('m', 1.6, 3.6);
    Expect('l', pieStart.x, pieStart.y);
    ExpectArcPieces(0.3, 2.8, 2.6, 1.6, -0.5, 2.2);
    Paint(g, Done(builder), NewFill(NewPaint(document, NULL, 3, kOrange, 4, NULL), 1), NULL);

    builder = Begin();
    MoveTo(builder, 3.2, 3.8);
    CHECK(QlxPdfContent_PathGenerator_BezierTo(builder, &c1, &c2, &end));
    CHECK(QlxPdfContent_PathGenerator_CloseSubpath(builder));
    Expect('m', 3.2, 3.8);
    ExpectCurve(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    Paint(g, Done(builder), NULL, NewStroke(NewPaint(document, NULL, 1, kBlack, 1, NULL), 0.1));

    CHECK(QlxPdfContent_ContentGenerator_Restore(g));
    CHECK(QlxPdfContent_ContentGenerator_Restore(g));
}

static void DrawTestPage(TQlxPdf_Document* document, TQlxPdfContent_Content* content) {
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(content, false);
    CHECK(g != NULL && Qlx_GetLastError() == 0);
    DrawFillRules(document, g);
    DrawCapsJoinsAndDashes(document, g);
    DrawIccAndAlpha(document, g);
    DrawClip(document, g);
    DrawCurves(document, g);
    CHECK(QlxPdfContent_ContentGenerator_Close(g) && Qlx_GetLastError() == 0);
}

/* Device colours of PDF/A without output intent are calibrated or ICC-based. */
static void CheckPdfaColours(TQlxPdf_Document* document) {
    static const TQlxPdfContent_ColorSpaceType kTypes[] = {4, 5, 7};
    int type;
    for (type = 1; type <= 3; ++type) {
        TQlxPdfContent_ColorSpace* space = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, type);
        CHECK(QlxPdfContent_ColorSpace_GetType(space) == kTypes[type - 1]);
        Qlx_Release(space);
    }
}

/* The test page on a new Letter page of its own, appended. */
static void WriteTestPage(const char* name, TQlxPdf_Conformance conformance) {
    const TQlxGeomReal_Size size = {612, 792};
    TFile file = CreateFile(name, conformance);
    TQlxPdf_Page* page = QlxPdf_Page_Create(file.document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    CHECK(content != NULL && Qlx_GetLastError() == 0);
    if (conformance != 0) CheckPdfaColours(file.document);
    DrawTestPage(file.document, content);
    AddPage(file.document, page);
    /* An appended page takes no more content. */
    CHECK(QlxPdfContent_ContentGenerator_New(content, false) == NULL && Qlx_GetLastError() == 3);
    CHECK(LastMessageIs("The page or group associated with the content argument has already been appended."));
    Qlx_Release(content);
    Qlx_Release(page);
    CloseFile(&file);
}

/* ---- Conformance -------------------------------------------------------------------- */

/* Transparency in PDF/A-1b is refused with 18, and the page keeps what else
 * was drawn. */
static void WritePdfa1Page(void) {
    const TQlxGeomReal_Size size = {300, 300};
    TFile file = CreateFile("pdfa1b.pdf", 0x1401);
    TQlxPdf_Page* page = QlxPdf_Page_Create(file.document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(content, false);
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(file.document, 2);
    TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
    TQlxPdfContent_Transparency* multiply = QlxPdfContent_Transparency_New(1);
    CHECK(QlxPdfContent_Transparency_SetBlendMode(multiply, 1));
    CHECK(QlxPdfContent_Paint_Create(file.document, rgb, kCyan, 3, half) == NULL && Qlx_GetLastError() == 18);
    CHECK(QlxPdfContent_Paint_Create(file.document, rgb, kCyan, 3, multiply) == NULL &&
          Qlx_GetLastError() == 18);
    Paint(g, RectanglePath(10, 10, 100, 100), NewFill(NewPaint(file.document, rgb, 0, kCyan, 3, NULL), 0),
          NULL);
    CHECK(QlxPdfContent_ContentGenerator_Close(g));
    AddPage(file.document, page);
    CHECK(QlxPdf_Document_GetConformance(file.document) == 0x1401);
    Qlx_Release(half);
    Qlx_Release(multiply);
    Qlx_Release(rgb);
    Qlx_Release(content);
    Qlx_Release(page);
    CloseFile(&file);
}

/* ---- Pages of gtl/geometry.pdf ---------------------------------------------------------- */

typedef void (*TDraw)(TQlxPdf_Document* document, TQlxPdfContent_Content* content);

/* Copies every page of gtl/geometry.pdf into OUT/name, draws on each and
 * appends it. */
static void DrawOnGeometry(const char* name, TDraw draw) {
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* input;
    TQlxPdf_PageList* pages;
    TFile file = CreateFile(name, 0);
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    int i, count;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    AppendFile(&memory, PathIn(g_data, "gtl/geometry.pdf"));
    input = QlxPdf_Document_OpenA(&memory, NULL);
    CHECK(input != NULL);
    pages = QlxPdf_Document_GetPages(input);
    count = QlxPdf_PageList_GetCount(pages);
    CHECK(count == 8);
    for (i = 0; i < count; ++i) {
        TQlxPdf_Page* source = QlxPdf_PageList_Get(pages, i);
        TQlxPdf_Page* page = QlxPdf_Page_Copy(file.document, source, options);
        TQlxPdfContent_Content* content;
        if (page == NULL) {
            char message[256] = "";
            Qlx_GetLastErrorMessageA(message, sizeof message);
            fprintf(stderr, "page %d not copied: %d %s\n", i + 1, Qlx_GetLastError(), message);
            ++g_failures;
            Qlx_Release(source);
            break;
        }
        content = QlxPdf_Page_GetContent(page);
        CHECK(content != NULL && Qlx_GetLastError() == 0);
        draw(file.document, content);
        AddPage(file.document, page);
        Qlx_Release(content);
        Qlx_Release(page);
        Qlx_Release(source);
    }
    Qlx_Release(pages);
    Qlx_Release(options);
    CloseFile(&file);
    CHECK(QlxPdf_Document_Close(input));
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

/* A stream before the page's content that saves three times, halves the
 * scale and clips to a corner, and restores none of it. */
static void LeaveStatesSaved(TQlxPdf_Document* document, TQlxPdfContent_Content* content) {
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(content, true);
    TQlxPdfContent_Path* corner = RectanglePath(0, 0, 20, 20);
    (void)document;
    CHECK(QlxPdfContent_ContentGenerator_Save(g) && QlxPdfContent_ContentGenerator_Save(g) &&
          QlxPdfContent_ContentGenerator_Save(g));
    Transform(g, 0.5, 0, 0, 0.5, 0, 0);
    CHECK(QlxPdfContent_ContentGenerator_ClipWithPath(g, corner, 0));
    CHECK(QlxPdfContent_ContentGenerator_Close(g) && Qlx_GetLastError() == 0);
    Qlx_Release(corner);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATA OUT\n", argv[0]);
        return 2;
    }
    g_data = argv[1];
    g_out = argv[2];
    Qlx_Initialize();
    g_expected = fopen(PathIn(g_out, "curves.txt"), "w");
    CHECK(g_expected != NULL);
    WriteTestPage("page.pdf", 0);
    if (g_expected != NULL) fclose(g_expected);
    g_expected = NULL;
    WriteTestPage("pdfa2b.pdf", 0x1701);
    WritePdfa1Page();
    DrawOnGeometry("turned.pdf", DrawTestPage);
    DrawOnGeometry("prepended.pdf", LeaveStatesSaved);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
