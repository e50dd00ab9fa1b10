/* Text in the standard fonts as a C host makes it: all 14 by name without
 * embedding (from the library's own metrics, whatever is installed), the
 * base families embedded through the installed fonts of the same metrics
 * (Courier and Courier-Bold, Helvetica, Times, Symbol, and ZapfDingbats), and Noto Sans CJK
 * text. Writes OUT/fonts.pdf, one line per font,
 * and OUT/lines.txt, the lines as UTF-8 in the order shown; the check script
 * reads the file back with pdffonts and pdftotext.
 *   c_api_standard_fonts OUT */
#include <stdio.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static const char* const kStandard[] = {
    "Courier",          "Courier-Bold",          "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",   "Symbol",          "Times-Bold",
    "Times-BoldItalic", "Times-Italic",          "Times-Roman",         "ZapfDingbats"};
static const char* const kEmbedded[] = {"Courier",     "Courier-Bold", "Helvetica",
                                        "Times-Roman", "Symbol",       "ZapfDingbats"};

/* What each font shows: Greek for Symbol, dingbats for ZapfDingbats, a
 * price in euros for Courier, whose embedded program must have the sign. */
static const char* Sample(const char* font) {
    if (strcmp(font, "Symbol") == 0) return "\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xcf\x89";
    if (strcmp(font, "ZapfDingbats") == 0) return "\xe2\x9c\x88\xe2\x9c\x89\xe2\x9c\x93";
    if (strncmp(font, "Courier", 7) == 0)
        return "The quick brown fox \xe2\x82\xac"
               "5";
    return "The quick brown fox";
}

struct TPage {
    TQlxPdf_Document* document;
    TQlxPdfContent_Text* text;
    TQlxPdfContent_TextGenerator* generator;
    FILE* lines;
};

/* One line "NAME sample" in font, the name in Helvetica. */
static void ShowLine(struct TPage* page, TQlxPdfContent_Font* label, TQlxPdfContent_Font* font,
                     const char* name, const char* tag) {
    unsigned short units[128];
    char line[160];
    snprintf(line, sizeof line, "%s%s ", name, tag);
    CHECK(QlxPdfContent_TextGenerator_SetFont(page->generator, label));
    CHECK(QlxPdfContent_TextGenerator_ShowW(page->generator, Utf16FromUtf8(line, units, 128)));
    CHECK(QlxPdfContent_TextGenerator_SetFont(page->generator, font));
    CHECK(QlxPdfContent_TextGenerator_ShowLineW(page->generator, Utf16FromUtf8(Sample(name), units, 128)));
    fprintf(page->lines, "%s%s %s\n", name, tag, Sample(name));
}

static TQlxPdfContent_Font* SystemFont(TQlxPdf_Document* document, const char* name, bool embedded) {
    unsigned short units[64];
    TQlxPdfContent_Font* font =
        QlxPdfContent_Font_CreateFromSystemW(document, Utf16FromUtf8(name, units, 64), NULL, embedded);
    if (font == NULL)
        fprintf(stderr, "no font %s (embedded %d): code %d\n", name, embedded, Qlx_GetLastError());
    return font;
}

int main(int argc, char** argv) {
    char path[4096];
    TQlxSys_StreamDescriptor output;
    struct TPage page;
    const TQlxGeomReal_Point start = {36, 800};
    const TQlxGeomReal_Size size = {595, 842};
    TQlxPdfContent_Font* fonts[32];
    int count = 0;
    size_t i;
    if (argc != 2) return 2;

    snprintf(path, sizeof path, "%s/fonts.pdf", argv[1]);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&output, path, false));
    page.document = QlxPdf_Document_Create(&output, NULL, NULL);
    snprintf(path, sizeof path, "%s/lines.txt", argv[1]);
    page.lines = fopen(path, "w");
    CHECK(page.document != NULL && page.lines != NULL);

    fonts[count] = SystemFont(page.document, "Helvetica", false);
    CHECK(fonts[count] != NULL);
    page.text = QlxPdfContent_Text_Create(page.document);
    page.generator = QlxPdfContent_TextGenerator_New(page.text, fonts[count++], 12, &start);
    CHECK(QlxPdfContent_TextGenerator_SetLeading(page.generator, 18));
    for (i = 0; i < sizeof kStandard / sizeof kStandard[0]; ++i) {
        TQlxPdfContent_Font* font = SystemFont(page.document, kStandard[i], false);
        CHECK(font != NULL);
        if (font == NULL) continue;
        ShowLine(&page, fonts[0], font, kStandard[i], "");
        fonts[count++] = font;
    }
    for (i = 0; i < sizeof kEmbedded / sizeof kEmbedded[0]; ++i) {
        TQlxPdfContent_Font* font = SystemFont(page.document, kEmbedded[i], true);
        CHECK(font != NULL);
        if (font == NULL) continue;
        ShowLine(&page, fonts[0], font, kEmbedded[i], "/embedded");
        fonts[count++] = font;
    }
    {
        /* A line of common text and the ideographs that share their glyphs
         * with radicals (文 with the Kangxi radical U+2F42). */
        static const char* const kCjk =
            "\xe4\xb8\x80\xe4\xba\x8c\xe4\xba\xba\xe6\x96\x87 "
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87"
            "\xe7\xab\xa0\xe3\x81\xa8\xe4\xb8\xad\xe6\x96\x87\xe7\x81\xab"
            "\xe5\xa5\xb3\xe5\xad\x90\xe8\xa8\x80\xe9\xa3\x9f\xe9\xa6\xac"
            "\xe9\xab\x98\xe9\x95\xb7\xe7\xb1\xb3";
        unsigned short units[128];
        TQlxPdfContent_Font* cjk = SystemFont(page.document, "Noto Sans CJK JP", true);
        CHECK(cjk != NULL);
        if (cjk != NULL) {
            CHECK(QlxPdfContent_TextGenerator_SetFont(page.generator, cjk));
            CHECK(QlxPdfContent_TextGenerator_ShowLineW(page.generator, Utf16FromUtf8(kCjk, units, 128)));
            fprintf(page.lines, "%s\n", kCjk);
            fonts[count++] = cjk;
        }
    }
    CHECK(QlxPdfContent_TextGenerator_Close(page.generator));
    fclose(page.lines);
    {
        TQlxPdf_Page* pdfPage = QlxPdf_Page_Create(page.document, &size);
        TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(pdfPage);
        TQlxPdfContent_ContentGenerator* painter = QlxPdfContent_ContentGenerator_New(content, false);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(page.document);
        CHECK(QlxPdfContent_ContentGenerator_PaintText(painter, page.text) && Qlx_GetLastError() == 0);
        CHECK(QlxPdfContent_ContentGenerator_Close(painter));
        CHECK(QlxPdf_PageList_Add(pages, pdfPage));
        Qlx_Release(pages);
        Qlx_Release(content);
        Qlx_Release(pdfPage);
    }
    if (count > 0) {
        /* Characters Noto Sans CJK lacks (private use, U+D7C7, U+A4D0) take
         * no other character's glyph: the text is written with replacements,
         * and the last error tells so. */
        static const unsigned short kLacking[] = {0xE001, 0xE100, 0xD7C7, 0xA4D0, 0};
        TQlxPdfContent_Text* lacking = QlxPdfContent_Text_Create(page.document);
        TQlxPdfContent_TextGenerator* writer =
            QlxPdfContent_TextGenerator_New(lacking, fonts[count - 1], 12, &start);
        TQlxPdf_Page* pdfPage = QlxPdf_Page_Create(page.document, &size);
        TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(pdfPage);
        TQlxPdfContent_ContentGenerator* painter = QlxPdfContent_ContentGenerator_New(content, false);
        CHECK(QlxPdfContent_TextGenerator_ShowW(writer, kLacking));
        CHECK(QlxPdfContent_TextGenerator_Close(writer));
        CHECK(QlxPdfContent_ContentGenerator_PaintText(painter, lacking) && Qlx_GetLastError() == 10);
        CHECK(QlxPdfContent_ContentGenerator_Close(painter));
        Qlx_Release(content);
        Qlx_Release(pdfPage);
        Qlx_Release(lacking);
    }
    Qlx_Release(page.text);
    while (count > 0) Qlx_Release(fonts[--count]);
    CHECK(QlxPdf_Document_Close(page.document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&output);
    return CHECK_RESULT();
}
