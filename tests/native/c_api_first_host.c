/* The first complete C host: opens the PDF file of its first argument from
 * memory, creates the file of its second argument through a path descriptor,
 * copies every page with the host's copy options, and appends an A4 page
 * with three lines of DejaVu Sans (an installed font, found by family), the
 * JPEG of the third argument and the PNG of the fourth; then closes. The
 * exit status tells whether every step succeeded. */
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

#include "c_api_check.h"
#include "c_api_copy_options.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures = 0;

/* The exit status for an input that needs a password. */
enum { kSkipped = 77 };

/* The image of the file at path, created in document; null on failure. */
static TQlxPdfContent_Image* ImageOf(TQlxPdf_Document* document, const char* path) {
    TQlxSys_StreamDescriptor file;
    TQlxPdfContent_Image* image;
    if (!QlxSys_PathStreamDescriptor_CreateA(&file, path, true)) return NULL;
    image = QlxPdfContent_Image_Create(document, &file);
    QlxSys_PathStreamDescriptor_Close(&file);
    return image;
}

/* Three lines of text from the top left corner of the page. */
static void AddText(TQlxPdf_Document* output, TQlxPdfContent_ContentGenerator* generator) {
    const TQlxGeomReal_Point start = {72, 770};
    TQlxPdfContent_Font* font = QlxPdfContent_Font_CreateFromSystemA(output, "DejaVu Sans", NULL, true);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(output);
    TQlxPdfContent_TextGenerator* lines;
    CHECK(font != NULL && text != NULL);
    lines = QlxPdfContent_TextGenerator_New(text, font, 14, &start);
    CHECK(lines != NULL);
    CHECK(QlxPdfContent_TextGenerator_ShowLineA(lines, "The first host of the C interface"));
    CHECK(QlxPdfContent_TextGenerator_ShowLineA(lines, "copied every page before this one"));
    CHECK(QlxPdfContent_TextGenerator_ShowLineA(lines, "and added a JPEG and a PNG image."));
    CHECK(QlxPdfContent_TextGenerator_Close(lines));
    CHECK(QlxPdfContent_ContentGenerator_PaintText(generator, text));
    Qlx_Release(text);
    Qlx_Release(font);
}

/* The new page: A4 with the text and both images. */
static void AddPage(TQlxPdf_Document* output, const char* jpeg, const char* png) {
    const TQlxGeomReal_Size a4 = {595.276, 841.89};
    const TQlxGeomReal_Rectangle photo = {72, 400, 372, 700};
    const TQlxGeomReal_Rectangle picture = {72, 72, 372, 372};
    TQlxPdf_Page* page = QlxPdf_Page_Create(output, &a4);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    TQlxPdfContent_Image* first = ImageOf(output, jpeg);
    TQlxPdfContent_Image* second = ImageOf(output, png);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(output);
    CHECK(generator != NULL && first != NULL && second != NULL);
    AddText(output, generator);
    CHECK(QlxPdfContent_ContentGenerator_PaintImage(generator, first, &photo));
    CHECK(QlxPdfContent_ContentGenerator_PaintImage(generator, second, &picture));
    CHECK(QlxPdfContent_ContentGenerator_Close(generator));
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(pages);
    Qlx_Release(second);
    Qlx_Release(first);
    Qlx_Release(content);
    Qlx_Release(page);
}

/* Every page of input copied and appended to output. */
static void CopyPages(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, options);
    if (copied == NULL) {
        /* Read before any other call, which sets the last error anew. */
        char message[256] = "";
        Qlx_GetLastErrorMessageA(message, sizeof message);
        fprintf(stderr, "copy refused: code %d %s\n", (int)Qlx_GetLastError(), message);
        ++g_failures;
    } else {
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
        CHECK(QlxPdf_PageList_AddRange(target, copied));
        Qlx_Release(target);
    }
    Qlx_Release(copied);
    Qlx_Release(pages);
    Qlx_Release(options);
}

int main(int argc, char** argv) {
    TQlxSys_StreamDescriptor in, out;
    TQlxPdf_Document *input, *output;
    if (argc != 5) {
        fprintf(stderr, "usage: %s input.pdf output.pdf image.jpg image.png\n", argv[0]);
        return 2;
    }
    Qlx_Initialize();
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&in));
    AppendFile(&in, argv[1]);
    input = QlxPdf_Document_OpenA(&in, NULL);
    if (input == NULL && Qlx_GetLastError() == QLX_ERROR_PASSWORD) {
        /* Nothing to copy without the password: skipped. */
        QlxSys_MemoryStreamDescriptor_Close(&in);
        return kSkipped;
    }
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&out, argv[2], false));
    output = QlxPdf_Document_Create(&out, NULL, NULL);
    CHECK(input != NULL && output != NULL);
    if (input != NULL && output != NULL) {
        CopyPages(input, output);
        AddPage(output, argv[3], argv[4]);
    }
    CHECK(input == NULL || QlxPdf_Document_Close(input));
    CHECK(output == NULL || QlxPdf_Document_Close(output));
    QlxSys_PathStreamDescriptor_Close(&out);
    QlxSys_MemoryStreamDescriptor_Close(&in);
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
