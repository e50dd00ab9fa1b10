/* Groups drawn by a C host: a group of paths, text and an image painted three
 * times on a page (plain, scaled into a rectangle, and at alpha 0.5 with
 * Multiply), the same group in PDF/A-1b where transparency is refused, and
 * isolation and knockout set on one of two groups; check_groups.cmake gives
 * the files to qpdf, pdftoppm, mutool and pikepdf.
 *
 * usage: c_api_groups DATA OUT MANUAL
 *   DATA is tests/data, MANUAL a PDF file of four pages or more; OUT receives
 *   groups.pdf  the page of the three paintings (PDF 1.7)
 *   pdfa1b.pdf  the group painted plainly in PDF/A-1b
 *   flags.pdf   two groups, only the first isolated and knocking out
 *   nup.pdf     the first four pages of MANUAL copied into groups with the
 *               first host's options, 2 x 2 on a page of the first's size */
#include <math.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_copy_options.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static const char* g_data;
static const char* g_out;

typedef struct {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
    TQlxPdf_Page* page;
    TQlxPdfContent_Content* content;
    TQlxPdfContent_ContentGenerator* generator;
} TFile;

static const TQlxGeomReal_Size kPage = {400, 300};

/* A document written to OUT/name, with a page of size to paint on. */
static TFile CreateFile(const char* name, TQlxPdf_Conformance conformance, const TQlxGeomReal_Size* size) {
    char path[1024];
    TFile file;
    snprintf(path, sizeof path, "%s/%s", g_out, name);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file.stream, path, false));
    file.document = QlxPdf_Document_Create(&file.stream, &conformance, NULL);
    CHECK(file.document != NULL);
    file.page = QlxPdf_Page_Create(file.document, size);
    file.content = QlxPdf_Page_GetContent(file.page);
    file.generator = QlxPdfContent_ContentGenerator_New(file.content, false);
    CHECK(file.generator != NULL);
    return file;
}

static void CloseFile(TFile* file) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(file->document);
    CHECK(QlxPdfContent_ContentGenerator_Close(file->generator));
    CHECK(QlxPdf_PageList_Add(pages, file->page));
    Qlx_Release(pages);
    Qlx_Release(file->content);
    Qlx_Release(file->page);
    CHECK(QlxPdf_Document_Close(file->document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file->stream);
}

/* A filled and stroked rectangle and a disc in gray. */
static void AddPaths(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* generator) {
    const double dark = 0.2, light = 0.7;
    const TQlxGeomReal_Rectangle box = {10, 10, 190, 90};
    const TQlxGeomReal_Point centre = {150, 50};
    TQlxPdfContent_ColorSpace* gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 1);
    TQlxPdfContent_Paint* fillPaint = QlxPdfContent_Paint_Create(document, gray, &light, 1, NULL);
    TQlxPdfContent_Paint* strokePaint = QlxPdfContent_Paint_Create(document, gray, &dark, 1, NULL);
    TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(fillPaint);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(strokePaint, 3);
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* builder = QlxPdfContent_PathGenerator_New(path);
    CHECK(QlxPdfContent_PathGenerator_AddRectangle(builder, &box));
    CHECK(QlxPdfContent_PathGenerator_AddCircle(builder, &centre, 30));
    CHECK(QlxPdfContent_PathGenerator_Close(builder));
    CHECK(QlxPdfContent_ContentGenerator_PaintPath(generator, path, fill, stroke));
    Qlx_Release(path);
    Qlx_Release(stroke);
    Qlx_Release(fill);
    Qlx_Release(strokePaint);
    Qlx_Release(fillPaint);
    Qlx_Release(gray);
}

static void AddText(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* generator) {
    const TQlxGeomReal_Point start = {20, 60};
    TQlxPdfContent_Font* font = QlxPdfContent_Font_CreateFromSystemA(document, "DejaVu Sans", NULL, true);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* lines = QlxPdfContent_TextGenerator_New(text, font, 14, &start);
    CHECK(lines != NULL);
    CHECK(QlxPdfContent_TextGenerator_ShowLineA(lines, "A group"));
    CHECK(QlxPdfContent_TextGenerator_Close(lines));
    CHECK(QlxPdfContent_ContentGenerator_PaintText(generator, text));
    Qlx_Release(text);
    Qlx_Release(font);
}

static void AddImage(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* generator) {
    char path[1024];
    const TQlxGeomReal_Rectangle target = {20, 15, 60, 45};
    TQlxSys_StreamDescriptor file;
    TQlxPdfContent_Image* image;
    snprintf(path, sizeof path, "%s/gtl/photo.jpg", g_data);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, true));
    image = QlxPdfContent_Image_Create(document, &file);
    QlxSys_PathStreamDescriptor_Close(&file);
    CHECK(image != NULL);
    CHECK(QlxPdfContent_ContentGenerator_PaintImage(generator, image, &target));
    Qlx_Release(image);
}

/* A group of 200 x 100 holding paths, text and an image. */
static TQlxPdfContent_Group* DrawnGroup(TQlxPdf_Document* document) {
    const TQlxGeomReal_Size size = {200, 100};
    TQlxPdfContent_Group* group = QlxPdfContent_Group_Create(document, &size);
    TQlxPdfContent_Content* content = QlxPdfContent_Group_GetContent(group);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    CHECK(group != NULL && generator != NULL);
    AddPaths(document, generator);
    AddText(document, generator);
    AddImage(document, generator);
    CHECK(QlxPdfContent_ContentGenerator_Close(generator));
    Qlx_Release(content);
    return group;
}

static void Groups(void) {
    const TQlxGeomReal_Rectangle scaled = {210, 10, 390, 140}, blended = {100, 150, 300, 250};
    TFile file = CreateFile("groups.pdf", 0x1700, &kPage);
    TQlxPdfContent_Group* group = DrawnGroup(file.document);
    TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
    CHECK(QlxPdfContent_Transparency_SetBlendMode(half, 1));
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, group, NULL, NULL));
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, group, &scaled, NULL));
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, group, &blended, half));
    CHECK(!QlxPdfContent_Group_SetKnockout(group, true) && Qlx_GetLastError() == 2);
    Qlx_Release(half);
    Qlx_Release(group);
    CloseFile(&file);
}

static void PdfA1b(void) {
    TFile file = CreateFile("pdfa1b.pdf", 0x1401, &kPage);
    TQlxPdfContent_Group* group = DrawnGroup(file.document);
    TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
    CHECK(!QlxPdfContent_ContentGenerator_PaintGroup(file.generator, group, NULL, half) &&
          Qlx_GetLastError() == 18);
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, group, NULL, NULL));
    Qlx_Release(half);
    Qlx_Release(group);
    CloseFile(&file);
}

/* Attributes are set before the content is written: the form is written
 * with it. */
static void Flags(void) {
    const TQlxGeomReal_Size size = {100, 100};
    const TQlxGeomReal_Rectangle right = {200, 0, 300, 100};
    TFile file = CreateFile("flags.pdf", 0x1700, &kPage);
    TQlxPdfContent_Group* flagged = QlxPdfContent_Group_Create(file.document, &size);
    TQlxPdfContent_Group* plain = QlxPdfContent_Group_Create(file.document, &size);
    TQlxPdfContent_Content* contents[2];
    int i;
    CHECK(QlxPdfContent_Group_SetIsolated(flagged, true) && QlxPdfContent_Group_SetKnockout(flagged, true));
    contents[0] = QlxPdfContent_Group_GetContent(flagged);
    contents[1] = QlxPdfContent_Group_GetContent(plain);
    for (i = 0; i < 2; ++i) {
        TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(contents[i], false);
        AddPaths(file.document, generator);
        CHECK(QlxPdfContent_ContentGenerator_Close(generator));
        Qlx_Release(contents[i]);
    }
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, flagged, NULL, NULL));
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(file.generator, plain, &right, NULL));
    CHECK(!QlxPdfContent_Group_SetIsolated(flagged, false) && Qlx_GetLastError() == 2);
    Qlx_Release(plain);
    Qlx_Release(flagged);
    CloseFile(&file);
}

/* The page at index of pages copied into a group of target and painted at
 * half its size into the cell at column and row of a 2 x 2 grid on a page of
 * whole points, each cell starting at a whole pixel at 144 dpi. */
static void PaintCell(TFile* target, TQlxPdf_PageList* pages, int index, const TQlxGeomReal_Size* size) {
    const double w = ceil(size->width) / 2, h = ceil(size->height) / 2;
    const int column = index % 2, row = index / 2;
    const double left = column * w, top = (2 - row) * h;
    const TQlxGeomReal_Rectangle cell = {left, top - size->height / 2, left + size->width / 2, top};
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
    TQlxPdfContent_Group* group = QlxPdfContent_Group_CopyFromPage(target->document, page, options);
    CHECK(group != NULL);
    CHECK(QlxPdfContent_ContentGenerator_PaintGroup(target->generator, group, &cell, NULL));
    Qlx_Release(group);
    Qlx_Release(page);
    Qlx_Release(options);
}

static void NUp(const char* manual) {
    TQlxSys_StreamDescriptor in;
    TQlxPdf_Document* input;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* first;
    TQlxGeomReal_Size size, whole;
    TFile file;
    int i;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&in, manual, true));
    input = QlxPdf_Document_OpenA(&in, NULL);
    CHECK(input != NULL);
    pages = QlxPdf_Document_GetPages(input);
    first = QlxPdf_PageList_Get(pages, 0);
    CHECK(QlxPdf_Page_GetSize(first, &size));
    whole.width = ceil(size.width);
    whole.height = ceil(size.height);
    file = CreateFile("nup.pdf", 0x1700, &whole);
    /* The defaults, which copy form fields, serve as well. */
    {
        TQlxPdfContent_Group* unused = QlxPdfContent_Group_CopyFromPage(file.document, first, NULL);
        CHECK(unused != NULL && Qlx_GetLastError() == 0);
        Qlx_Release(unused);
    }
    Qlx_Release(first);
    for (i = 0; i < 4; ++i) PaintCell(&file, pages, i, &size);
    Qlx_Release(pages);
    CloseFile(&file);
    QlxPdf_Document_Close(input);
    QlxSys_PathStreamDescriptor_Close(&in);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s DATA OUT MANUAL\n", argv[0]);
        return 2;
    }
    g_data = argv[1];
    g_out = argv[2];
    Qlx_Initialize();
    Groups();
    PdfA1b();
    Flags();
    NUp(argv[3]);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
