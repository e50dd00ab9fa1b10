/* Images and image masks made by a C host from image files, written into
 * the files that check_images.cmake gives to pdfimages, pdftoppm, mutool,
 * qpdf, pikepdf and PIL.
 *
 * usage: c_api_images OUT JPEG RGBA PALETTE BILEVEL MASK PROFILE
 *   the four images and the mask are files of the image codecs, PROFILE an
 *   RGB ICC profile; OUT receives
 *   images.pdf       one page with each image and the mask painted three
 *                    times: scaled, rotated and clipped to a disc
 *   samples.txt      "name width height bits bytes" of each lossless image,
 *                    and "redacted name left bottom right top" of each
 *                    redaction
 *   NAME.samples     the samples of the image as GetSamples gives them
 *   NAME.redacted    the samples of a second image of the file after the
 *                    redaction (refused for the one-bit image: unchanged)
 *   inverted.pdf     for the RGBA and the palette image, a page of the
 *                    image's size with the image as created, then one with
 *                    its samples inverted by SetSamples
 *   pdfa2b.pdf       a PDF/A-2b file whose output intent is the profile's
 *                    ICC-based colour space, with the JPEG on its page */
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static const char* g_out;
static FILE* g_manifest;

enum { kJpeg, kRgba, kPalette, kBilevel, kImageCount };
static const char* const kNames[kImageCount] = {"jpeg", "rgba", "palette", "bilevel"};

static const char* OutPath(const char* name, const char* extension) {
    static char path[1024];
    snprintf(path, sizeof path, "%s/%s%s", g_out, name, extension);
    return path;
}

/* ---- Documents written to files --------------------------------------------- */

typedef struct {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
} TFile;

static TFile CreateFile(const char* name, TQlxPdf_Conformance conformance) {
    TFile file;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file.stream, OutPath(name, ""), false));
    file.document = QlxPdf_Document_Create(&file.stream, conformance != 0 ? &conformance : NULL, NULL);
    CHECK(file.document != NULL);
    return file;
}

static void CloseFile(TFile* file) {
    CHECK(QlxPdf_Document_Close(file->document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file->stream);
}

/* A page of the size, its generator in *generator. */
static TQlxPdf_Page* NewPage(TQlxPdf_Document* document, double width, double height,
                             TQlxPdfContent_ContentGenerator** generator) {
    const TQlxGeomReal_Size size = {width, height};
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    *generator = QlxPdfContent_ContentGenerator_New(content, false);
    CHECK(*generator != NULL);
    Qlx_Release(content);
    return page;
}

static void AddPage(TQlxPdf_Document* document, TQlxPdf_Page* page,
                    TQlxPdfContent_ContentGenerator* generator) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    CHECK(QlxPdfContent_ContentGenerator_Close(generator));
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(pages);
    Qlx_Release(page);
}

/* ---- Images of files ------------------------------------------------------- */

static TQlxPdfContent_Image* ImageOf(TQlxPdf_Document* document, const char* path) {
    TQlxSys_StreamDescriptor file;
    TQlxPdfContent_Image* image = NULL;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, true));
    image = QlxPdfContent_Image_Create(document, &file);
    CHECK(image != NULL && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file);
    return image;
}

static TQlxPdfContent_ImageMask* MaskOf(TQlxPdf_Document* document, const char* path) {
    TQlxSys_StreamDescriptor file;
    TQlxPdfContent_ImageMask* mask = NULL;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, true));
    mask = QlxPdfContent_ImageMask_Create(document, &file);
    CHECK(mask != NULL && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file);
    return mask;
}

static TQlxGeomInt_Size SizeOf(TQlxPdfContent_Image* image) {
    TQlxGeomInt_Size size = {0, 0};
    CHECK(QlxPdfContent_Image_GetSize(image, &size));
    return size;
}

/* The samples of the image, malloc'ed, their count in *count. */
static unsigned char* SamplesOf(TQlxPdfContent_Image* image, size_t* count) {
    const int64_t bytes = QlxPdfContent_Image_GetSamples(image, NULL, 0);
    unsigned char* samples;
    CHECK(bytes > 0 && Qlx_GetLastError() == 0);
    *count = bytes > 0 ? (size_t)bytes : 0;
    samples = malloc(*count + 1);
    CHECK(samples != NULL);
    /* One byte short is refused untouched; the exact size reads them all. */
    memset(samples, 0xA5, *count);
    CHECK(QlxPdfContent_Image_GetSamples(image, samples, *count - 1) == 0 &&
          Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT && samples[0] == 0xA5);
    CHECK(QlxPdfContent_Image_GetSamples(image, samples, *count) == bytes && Qlx_GetLastError() == 0);
    return samples;
}

static void WriteBytes(const char* path, const unsigned char* bytes, size_t count) {
    FILE* file = fopen(path, "wb");
    CHECK(file != NULL);
    if (file == NULL) return;
    CHECK(fwrite(bytes, 1, count, file) == count);
    fclose(file);
}

/* ---- The painted page ------------------------------------------------------- */

static TQlxGeomReal_Rectangle Box(double left, double bottom, double right, double top) {
    TQlxGeomReal_Rectangle r;
    r.left = left, r.bottom = bottom, r.right = right, r.top = top;
    return r;
}

/* Each image in a row of three cells of 150 points: stretched to 120 x 60,
 * turned by 30 degrees about the cell's centre, clipped to a disc. */
typedef bool (*TPaintFunction)(TQlxPdfContent_ContentGenerator*, void*, const TQlxGeomReal_Rectangle*,
                               TQlxPdfContent_Paint*);

static bool PaintImage(TQlxPdfContent_ContentGenerator* generator, void* image,
                       const TQlxGeomReal_Rectangle* target, TQlxPdfContent_Paint* paint) {
    (void)paint;
    return QlxPdfContent_ContentGenerator_PaintImage(generator, image, target);
}

static bool PaintMask(TQlxPdfContent_ContentGenerator* generator, void* mask,
                      const TQlxGeomReal_Rectangle* target, TQlxPdfContent_Paint* paint) {
    return QlxPdfContent_ContentGenerator_PaintImageMask(generator, mask, target, paint);
}

static void PaintRow(TQlxPdfContent_ContentGenerator* g, TPaintFunction paint, void* image, double y,
                     TQlxPdfContent_Paint* colour) {
    const TQlxGeomReal_Rectangle stretched = Box(15, y + 30, 135, y + 90);
    const TQlxGeomReal_Rectangle square = Box(195, y + 15, 285, y + 105);
    const TQlxGeomReal_Rectangle clipped = Box(315, y + 15, 435, y + 105);
    const TQlxGeomReal_Point centre = {240, y + 60}, disc = {375, y + 60};
    TQlxGeomReal_AffineTransform turn;
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* builder = QlxPdfContent_PathGenerator_New(path);
    CHECK(paint(g, image, &stretched, colour));
    CHECK(QlxGeomReal_AffineTransform_GetIdentity(&turn) &&
          QlxGeomReal_AffineTransform_Rotate(&turn, &centre, 30));
    CHECK(QlxPdfContent_ContentGenerator_Save(g) && QlxPdfContent_ContentGenerator_Transform(g, &turn));
    CHECK(paint(g, image, &square, colour));
    CHECK(QlxPdfContent_ContentGenerator_Restore(g));
    CHECK(QlxPdfContent_PathGenerator_AddCircle(builder, &disc, 40) &&
          QlxPdfContent_PathGenerator_Close(builder));
    CHECK(QlxPdfContent_ContentGenerator_Save(g) && QlxPdfContent_ContentGenerator_ClipWithPath(g, path, 0));
    CHECK(paint(g, image, &clipped, colour));
    CHECK(QlxPdfContent_ContentGenerator_Restore(g));
    Qlx_Release(path);
}

/* ---- Samples ----------------------------------------------------------------- */

/* Writes the samples of the image to NAME.samples; then those of a second
 * image of the file, not painted, after a redaction to NAME.redacted. A
 * one-bit image, compressed with CCITT, refuses new samples and redactions
 * and keeps its samples. */
static void ExchangeSamples(TQlxPdf_Document* document, TQlxPdfContent_Image* image, const char* path,
                            const char* name) {
    const TQlxGeomInt_Size size = SizeOf(image);
    const TQlxGeomReal_Rectangle rectangle = Box(1, size.height / 4, size.width / 2 + 1, size.height - 2);
    const bool bilevel = QlxPdfContent_Image_GetBitsPerComponent(image) == 1;
    TQlxPdfContent_Image* second = ImageOf(document, path);
    size_t count, after;
    unsigned char* samples = SamplesOf(image, &count);
    unsigned char* redacted;
    char message[64];
    fprintf(g_manifest, "%s %d %d %d %zu\n", name, (int)size.width, (int)size.height,
            (int)QlxPdfContent_Image_GetBitsPerComponent(image), count);
    WriteBytes(OutPath(name, ".samples"), samples, count);
    CHECK(QlxPdfContent_Image_Redact(second, &rectangle) != bilevel);
    CHECK(Qlx_GetLastError() == (bilevel ? QLX_ERROR_GENERIC : QLX_ERROR_SUCCESS));
    if (bilevel) {
        CHECK(Qlx_GetLastErrorMessageA(message, sizeof message) > 0 &&
              strcmp(message, "Failed to write samples.") == 0);
        CHECK(!QlxPdfContent_Image_SetSamples(second, samples, count) &&
              Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    }
    redacted = SamplesOf(second, &after);
    CHECK(after == count);
    CHECK(!bilevel || memcmp(redacted, samples, count) == 0);
    fprintf(g_manifest, "redacted %s %g %g %g %g\n", name, rectangle.left, rectangle.bottom, rectangle.right,
            rectangle.top);
    WriteBytes(OutPath(name, ".redacted"), redacted, after);
    free(redacted);
    free(samples);
    Qlx_Release(second);
}

/* Paints the image alone on the page, of the image's size, and appends it. */
static void PaintAlone(TQlxPdf_Document* document, TQlxPdfContent_Image* image) {
    const TQlxGeomInt_Size size = SizeOf(image);
    const TQlxGeomReal_Rectangle whole = Box(0, 0, size.width, size.height);
    TQlxPdfContent_ContentGenerator* g;
    TQlxPdf_Page* page = NewPage(document, size.width, size.height, &g);
    CHECK(QlxPdfContent_ContentGenerator_PaintImage(g, image, &whole));
    AddPage(document, page, g);
}

/* A page of the image as created, then one of a second image of the file
 * whose samples are inverted once its page was appended (and written): the
 * image is written again with them. A buffer one byte short changes
 * nothing. */
static void WriteInverted(TQlxPdf_Document* document, const char* path) {
    TQlxPdfContent_Image* original = ImageOf(document, path);
    TQlxPdfContent_Image* inverted = ImageOf(document, path);
    size_t count, i;
    unsigned char* samples;
    PaintAlone(document, original);
    PaintAlone(document, inverted);
    samples = SamplesOf(inverted, &count);
    for (i = 0; i < count; ++i) samples[i] = (unsigned char)~samples[i];
    CHECK(!QlxPdfContent_Image_SetSamples(inverted, samples, count - 1) &&
          Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    CHECK(QlxPdfContent_Image_SetSamples(inverted, samples, count) && Qlx_GetLastError() == 0);
    free(samples);
    Qlx_Release(inverted);
    Qlx_Release(original);
}

/* ---- Files ------------------------------------------------------------------- */

static void WriteImages(char** files) {
    static const double kRed[] = {0.8, 0.1, 0.1};
    TFile file = CreateFile("images.pdf", 0);
    TQlxPdfContent_ContentGenerator* g;
    TQlxPdf_Page* page = NewPage(file.document, 450, 150 * (kImageCount + 1), &g);
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(file.document, 2);
    TQlxPdfContent_Paint* red = QlxPdfContent_Paint_Create(file.document, rgb, kRed, 3, NULL);
    TQlxPdfContent_ImageMask* mask = MaskOf(file.document, files[kImageCount]);
    int i;
    for (i = 0; i < kImageCount; ++i) {
        TQlxPdfContent_Image* image = ImageOf(file.document, files[i]);
        PaintRow(g, PaintImage, image, 150 * (kImageCount - i), NULL);
        /* The JPEG keeps its DCT data, which no redaction writes back. */
        if (i != kJpeg) ExchangeSamples(file.document, image, files[i], kNames[i]);
        Qlx_Release(image);
    }
    PaintRow(g, PaintMask, mask, 0, red);
    AddPage(file.document, page, g);
    Qlx_Release(mask);
    Qlx_Release(red);
    Qlx_Release(rgb);
    CloseFile(&file);
}

/* The profile's colour space as output intent of a PDF/A-2b file; an opened
 * document takes none. */
static void WriteOutputIntent(const char* jpeg, const char* profilePath) {
    TFile file = CreateFile("pdfa2b.pdf", 0x1701);
    TQlxSys_StreamDescriptor profile, opened;
    TQlxPdfContent_IccBasedColorSpace* icc;
    TQlxPdf_Document* input;
    TQlxPdfContent_ContentGenerator* g;
    TQlxPdf_Page* page = NewPage(file.document, 200, 200, &g);
    TQlxPdfContent_Image* image = ImageOf(file.document, jpeg);
    const TQlxGeomReal_Rectangle target = Box(20, 20, 180, 180);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&profile, profilePath, true));
    icc = QlxPdfContent_IccBasedColorSpace_Create(file.document, &profile);
    QlxSys_PathStreamDescriptor_Close(&profile);
    CHECK(icc != NULL);
    CHECK(QlxPdf_Document_SetOutputIntent(file.document, icc) && Qlx_GetLastError() == 0);

    CHECK(QlxSys_PathStreamDescriptor_CreateA(&opened, OutPath("images.pdf", ""), true));
    input = QlxPdf_Document_OpenA(&opened, NULL);
    CHECK(input != NULL);
    CHECK(!QlxPdf_Document_SetOutputIntent(input, icc) && Qlx_GetLastError() == QLX_ERROR_NOT_SUPPORTED);
    CHECK(QlxPdf_Document_Close(input));
    QlxSys_PathStreamDescriptor_Close(&opened);

    CHECK(QlxPdfContent_ContentGenerator_PaintImage(g, image, &target));
    AddPage(file.document, page, g);
    Qlx_Release(image);
    Qlx_Release(icc);
    CloseFile(&file);
}

int main(int argc, char** argv) {
    TFile inverted;
    if (argc != 8) {
        fprintf(stderr, "usage: %s OUT JPEG RGBA PALETTE BILEVEL MASK PROFILE\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    Qlx_Initialize();

    g_manifest = fopen(OutPath("samples.txt", ""), "w");
    CHECK(g_manifest != NULL);
    if (g_manifest == NULL) return 1;
    WriteImages(argv + 2);
    fclose(g_manifest);

    inverted = CreateFile("inverted.pdf", 0);
    WriteInverted(inverted.document, argv[2 + kRgba]);
    WriteInverted(inverted.document, argv[2 + kPalette]);
    CloseFile(&inverted);

    WriteOutputIntent(argv[2 + kJpeg], argv[7]);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
