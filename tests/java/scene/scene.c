/* The scene of the Java content tests through the C interface (scene.h). */
#include "scene.h"

#include <stddef.h>

/* The texts of the scene, in the Java side's words. */
static const char kSansLine[] =
    "Java und C malen die Szene: Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x9C\x93";
/* Plain ASCII of 48 characters. With its terminator it takes 49 of the 64 units that SceneText
   sets aside for each line, so a longer text needs a larger buffer there. */
static const char kSerifLine[] = "Liberation Serif aus den installierten Schriften";

/* UTF-8 text of the Basic Multilingual Plane as terminated UTF-16. */
static void Utf16(const char* text, unsigned short* out, size_t size) {
    const unsigned char* in = (const unsigned char*)text;
    size_t n = 0;
    /* Testing n + 1 keeps one unit free for the terminator, so a text that is too long is cut at
       the buffer's end. The size must be at least 1. */
    while (*in != 0 && n + 1 < size) {
        unsigned unit = *in++;
        if (unit >= 0xE0) {
            /* Three bytes make one unit: E2 9C 93 gives 2000 | 700 | 13, which is 2713 in
               hexadecimal. The two-byte case turns C3 BC into C0 | 3C = FC. Continuation bytes are
               taken as present, so the input must be well-formed. */
            unit = ((unit & 0x0F) << 12) | ((in[0] & 0x3Fu) << 6) | (in[1] & 0x3Fu);
            in += 2;
        } else if (unit >= 0xC0) {
            unit = ((unit & 0x1F) << 6) | (in[0] & 0x3Fu);
            in += 1;
        }
        out[n++] = (unsigned short)unit;
    }
    out[n] = 0;
}

static void* FromFile(TQlxPdf_Document* document, const char* path, SceneResources* resources,
                      void* (*create)(TQlxPdf_Document*, const TQlxSys_StreamDescriptor*)) {
    /* The next free slot is used, and there is no bounds check. The scene calls this four times,
       for font, JPEG, PNG and profile, which exactly fills opened; a fifth file needs a larger
       array. */
    TQlxSys_StreamDescriptor* file = &resources->opened[resources->openedCount];
    if (!QlxSys_PathStreamDescriptor_CreateA(file, path, true)) return NULL;
    /* Counted once the file is open and before create runs, so Scene_CloseFiles also closes a file
       from which nothing could be made. */
    resources->openedCount++;
    return create(document, file);
}

/* FromFile calls through one pointer type that returns void*. These small functions have exactly
   that type, so no library function is called through a pointer of a different type. */
static void* CreateImage(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* file) {
    return QlxPdfContent_Image_Create(document, file);
}

static void* CreateProfile(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* file) {
    return QlxPdfContent_IccBasedColorSpace_Create(document, file);
}

static void* CreateEmbeddedFont(TQlxPdf_Document* document, const TQlxSys_StreamDescriptor* file) {
    return QlxPdfContent_Font_Create(document, file, true);
}

/* A paint of the colour at half alpha. */
static TQlxPdfContent_Paint* HalfPaint(TQlxPdf_Document* document, TQlxPdfContent_ColorSpace* space,
                                       const double* color) {
    TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
    TQlxPdfContent_Paint* paint =
        space == NULL ? NULL : QlxPdfContent_Paint_Create(document, space, color, 3, half);
    Qlx_Release(half);
    return paint;
}

static void MakePaints(TQlxPdf_Document* document, const SceneFiles* files, SceneResources* resources) {
    static const double kRed[3] = {0.9, 0.2, 0.1}, kBlue[3] = {0.1, 0.3, 0.8};
    static const double kDashes[2] = {12, 6};
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 2);
    /* The profile is read through FromFile like the other files, so its descriptor stays in opened
       after the colour space handle is released below. */
    TQlxPdfContent_IccBasedColorSpace* icc = FromFile(document, files->profile, resources, CreateProfile);
    TQlxPdfContent_Paint* red = HalfPaint(document, rgb, kRed);
    TQlxPdfContent_Paint* blue = HalfPaint(document, (TQlxPdfContent_ColorSpace*)icc, kBlue);
    resources->fill = red == NULL ? NULL : QlxPdfContent_Fill_New(red);
    resources->stroke = blue == NULL ? NULL : QlxPdfContent_Stroke_New(blue, 6);
    /* A stroke that cannot be dashed counts as not made: it is released and set to NULL, which
       Scene_MakeResources then reports as a failure. */
    if (resources->stroke != NULL && !QlxPdfContent_Stroke_SetDashArray(resources->stroke, kDashes, 2)) {
        Qlx_Release(resources->stroke);
        resources->stroke = NULL;
    }
    Qlx_Release(blue);
    Qlx_Release(red);
    Qlx_Release(icc);
    Qlx_Release(rgb);
}

bool Scene_MakeResources(TQlxPdf_Document* document, const SceneFiles* files, SceneResources* resources) {
    static const unsigned short kSerif[] = {'L', 'i', 'b', 'e', 'r', 'a', 't', 'i', 'o',
                                            'n', ' ', 'S', 'e', 'r', 'i', 'f', 0};
    /* The count must be zero before the first FromFile, which indexes opened with it. On failure
       the objects are released here but the files stay open, so the caller still has to call
       Scene_CloseFiles. */
    resources->openedCount = 0;
    resources->sans = FromFile(document, files->font, resources, CreateEmbeddedFont);
    resources->serif = QlxPdfContent_Font_CreateFromSystemW(document, kSerif, NULL, true);
    resources->photo = FromFile(document, files->jpeg, resources, CreateImage);
    resources->picture = FromFile(document, files->png, resources, CreateImage);
    MakePaints(document, files, resources);
    if (resources->sans != NULL && resources->serif != NULL && resources->photo != NULL &&
        resources->picture != NULL && resources->fill != NULL && resources->stroke != NULL)
        return true;
    Scene_ReleaseResources(resources);
    return false;
}

void Scene_ReleaseResources(SceneResources* resources) {
    /* The fields keep their old values, so after this call they must not be used or released again
       until Scene_MakeResources has filled them anew. */
    Qlx_Release(resources->sans);
    Qlx_Release(resources->serif);
    Qlx_Release(resources->photo);
    Qlx_Release(resources->picture);
    Qlx_Release(resources->fill);
    Qlx_Release(resources->stroke);
}

void Scene_CloseFiles(SceneResources* resources) {
    /* Closes the last opened file first: with four files the slots go 3, 2, 1, 0. The count ends
       at zero, so a second call does nothing. */
    while (resources->openedCount > 0)
        QlxSys_PathStreamDescriptor_Close(&resources->opened[--resources->openedCount]);
}

/* A rectangle, a circle and a closed curve. */
static TQlxPdfContent_Path* ScenePath(void) {
    const TQlxGeomReal_Rectangle box = {72, 480, 300, 700};
    const TQlxGeomReal_Point center = {430, 590}, start = {72, 300}, corner = {200, 420};
    const TQlxGeomReal_Point control1 = {260, 460}, control2 = {320, 380}, end = {380, 420};
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* lines = QlxPdfContent_PathGenerator_New(path);
    const bool drawn = lines != NULL && QlxPdfContent_PathGenerator_AddRectangle(lines, &box) &&
                       QlxPdfContent_PathGenerator_AddCircle(lines, &center, 90) &&
                       QlxPdfContent_PathGenerator_MoveTo(lines, &start) &&
                       QlxPdfContent_PathGenerator_LineTo(lines, &corner) &&
                       QlxPdfContent_PathGenerator_BezierTo(lines, &control1, &control2, &end) &&
                       QlxPdfContent_PathGenerator_CloseSubpath(lines);
    /* Close stands on the left of the || so that it runs whether or not the drawing succeeded. A
       path that was only partly drawn is released and not returned. */
    if (!QlxPdfContent_PathGenerator_Close(lines) || !drawn) {
        Qlx_Release(path);
        return NULL;
    }
    return path;
}

static TQlxPdfContent_Text* SceneText(TQlxPdf_Document* document, const SceneResources* resources) {
    const TQlxGeomReal_Point start = {72, 780};
    unsigned short sans[64], serif[64];
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    /* The first line is shown in the sans font given here. SetFont then switches to the serif font
       before the second line, so the order of the calls decides which line gets which font. */
    TQlxPdfContent_TextGenerator* lines = QlxPdfContent_TextGenerator_New(text, resources->sans, 18, &start);
    bool shown;
    Utf16(kSansLine, sans, sizeof sans / sizeof sans[0]);
    Utf16(kSerifLine, serif, sizeof serif / sizeof serif[0]);
    shown = lines != NULL && QlxPdfContent_TextGenerator_ShowLineW(lines, sans) &&
            QlxPdfContent_TextGenerator_SetFont(lines, resources->serif) &&
            QlxPdfContent_TextGenerator_ShowLineW(lines, serif);
    if (!QlxPdfContent_TextGenerator_Close(lines) || !shown) {
        Qlx_Release(text);
        return NULL;
    }
    return text;
}

static bool Paint(TQlxPdfContent_ContentGenerator* generator, TQlxPdf_Document* document,
                  const SceneResources* resources) {
    /* The rectangles are left, bottom, right, top: the photo gets 200 by 200 units and the picture
       200 by 150. */
    const TQlxGeomReal_Rectangle photo = {72, 72, 272, 272}, picture = {320, 72, 520, 222};
    TQlxPdfContent_Path* path = ScenePath();
    TQlxPdfContent_Text* text = SceneText(document, resources);
    const bool painted =
        path != NULL && text != NULL &&
        QlxPdfContent_ContentGenerator_PaintPath(generator, path, resources->fill, resources->stroke) &&
        QlxPdfContent_ContentGenerator_PaintText(generator, text) &&
        QlxPdfContent_ContentGenerator_PaintImage(generator, resources->photo, &photo) &&
        QlxPdfContent_ContentGenerator_PaintImage(generator, resources->picture, &picture);
    Qlx_Release(text);
    Qlx_Release(path);
    return painted;
}

bool Scene_AppendPage(TQlxPdf_Document* document, const SceneResources* resources) {
    const TQlxGeomReal_Size a4 = {595, 842};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &a4);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    bool appended = generator != NULL && Paint(generator, document, resources);
    /* The generator is closed first, even when painting failed, and the page joins the document
       only if both painting and closing succeeded. */
    appended =
        QlxPdfContent_ContentGenerator_Close(generator) && appended && QlxPdf_PageList_Add(pages, page);
    Qlx_Release(pages);
    Qlx_Release(content);
    Qlx_Release(page);
    return appended;
}
