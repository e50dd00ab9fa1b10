/* A C host reading the text of opened pages fragment by fragment and glyph
 * by glyph, for the peers of check_extract_text.py.
 *
 *   c_api_extract_text dump FILE     per page a line "page N WIDTH HEIGHT"
 *                                    (the page as displayed), then per
 *                                    fragment "f TEXT" and per glyph
 *                                    "g X Y TEXT": its origin in the page's
 *                                    displayed coordinates (y up) and its
 *                                    text, as UTF-16 units in hex ("-" for
 *                                    none); every group is taken apart
 *   c_api_extract_text words FILE    as dump, each glyph line ending in
 *                                    "EX EY SIZE": the end of its advance
 *                                    and the font size, both in the same
 *                                    coordinates
 *   c_api_extract_text remove FILE OUT   removes the middle glyph of every
 *                                    fragment of page 1 that has three or
 *                                    more, checking the fragment's text and
 *                                    the other glyphs' positions, and
 *                                    copies the page's elements onto the
 *                                    page of OUT
 *   c_api_extract_text keep FILE OUT     as remove, but the removal must be
 *                                    refused with code 1 and change nothing
 *                                    (FILE's fonts give no decoder)
 *
 * Exits 1 when a check fails or the file cannot be read. */
#include <math.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

int g_failures = 0;

/* Every group taken apart, so that the text of forms is read in place. */
#define UNGROUP_ALL 2
#define ELEMENT_TEXT 1

static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;
/* Whether glyph lines carry the end of the advance and the font size. */
static bool g_advances = false;

/* The document of path; NULL, its file closed again, when it does not open. */
static TQlxPdf_Document* OpenInput(const char* path) {
    TQlxPdf_Document* document;
    if (!QlxSys_PathStreamDescriptor_CreateA(&g_input, path, true)) return NULL;
    document = QlxPdf_Document_OpenA(&g_input, NULL);
    if (document == NULL) QlxSys_PathStreamDescriptor_Close(&g_input);
    return document;
}

/* units UTF-16 units as hex, "-" for none. */
static void PrintUnits(FILE* out, const unsigned short* units, size_t count) {
    if (count == 0) fputc('-', out);
    for (size_t i = 0; i < count; ++i) fprintf(out, "%04x", units[i]);
}

/* The fragment's text into a buffer of the caller's (freed by it); NULL
 * with *count 0 for a fragment without text. */
static unsigned short* FragmentText(TQlxPdfContent_TextFragment* fragment, size_t* count) {
    *count = 0;
    const size_t length = QlxPdfContent_TextFragment_GetTextW(fragment, NULL, 0);
    if (length == 0) return NULL;
    unsigned short* units = malloc(length * sizeof *units);
    if (units == NULL || QlxPdfContent_TextFragment_GetTextW(fragment, units, length) != length) {
        free(units);
        return NULL;
    }
    *count = length - 1;
    return units;
}

/* A glyph's text into units (room for size); its unit count. */
static size_t GlyphText(TQlxPdfContent_Glyph* glyph, unsigned short* units, size_t size) {
    const size_t length = QlxPdfContent_Glyph_GetTextW(glyph, NULL, 0);
    if (length == 0 || length > size) return 0;
    return QlxPdfContent_Glyph_GetTextW(glyph, units, size) == length ? length - 1 : 0;
}

static TQlxGeomReal_Point Apply(const TQlxGeomReal_AffineTransform* m, double x, double y) {
    const TQlxGeomReal_Point p = {m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f};
    return p;
}

/* The glyphs of one fragment: origins at the rise above the baseline in
 * horizontal writing, on the vertical line in vertical writing. */
static void DumpFragment(FILE* out, TQlxPdfContent_TextFragment* fragment) {
    size_t count = 0;
    unsigned short* text = FragmentText(fragment, &count);
    fputs("f ", out);
    PrintUnits(out, text, count);
    fputc('\n', out);
    free(text);
    TQlxGeomReal_AffineTransform transform;
    if (!QlxPdfContent_TextFragment_GetTransform(fragment, &transform)) return;
    const double rise = QlxPdfContent_TextFragment_GetRise(fragment);
    const bool vertical = QlxPdfContent_TextFragment_GetWritingMode(fragment) != 0;
    const double size = QlxPdfContent_TextFragment_GetFontSize(fragment) * hypot(transform.c, transform.d);
    const int32_t glyphs = QlxPdfContent_TextFragment_GetCount(fragment);
    for (int32_t i = 0; i < glyphs; ++i) {
        TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, i);
        TQlxGeomReal_Point position;
        unsigned short units[64];
        if (glyph != NULL && QlxPdfContent_Glyph_GetPosition(glyph, &position)) {
            const size_t n = GlyphText(glyph, units, sizeof units / sizeof *units);
            const TQlxGeomReal_Point origin = Apply(&transform, position.x, position.y + rise);
            /* The width runs along the writing direction (down the page, as
             * a negative advance, in vertical writing). */
            const double width = QlxPdfContent_Glyph_GetWidth(glyph);
            const TQlxGeomReal_Point end = vertical
                                               ? Apply(&transform, position.x, position.y + width + rise)
                                               : Apply(&transform, position.x + width, position.y + rise);
            fprintf(out, "g %.3f %.3f ", origin.x, origin.y);
            PrintUnits(out, units, n);
            if (g_advances) fprintf(out, " %.3f %.3f %.3f", end.x, end.y, size);
            fputc('\n', out);
        }
        Qlx_Release(glyph);
    }
}

/* Calls visit on every element of page's content under the ungrouping
 * mode; whether the content was read to its end. */
typedef void (*TElementVisit)(TQlxPdfContent_ContentElement* element, void* data);

static bool VisitElements(TQlxPdf_Page* page, int ungrouping, TElementVisit visit, void* data) {
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    Qlx_Release(content);
    if (extractor == NULL) return false;
    QlxPdfContent_ContentExtractor_SetUngrouping(extractor, ungrouping);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        visit(element, data);
        Qlx_Release(element);
    }
    const bool read = Qlx_GetLastError() == QLX_ERROR_SUCCESS;
    Qlx_Release(iterator);
    Qlx_Release(extractor);
    return read;
}

/* Calls visit on every fragment of a text element; nothing for others. */
typedef void (*TFragmentVisit)(TQlxPdfContent_TextFragment* fragment, void* data);

static void VisitFragments(TQlxPdfContent_ContentElement* element, TFragmentVisit visit, void* data) {
    if (QlxPdfContent_ContentElement_GetType(element) != ELEMENT_TEXT) return;
    TQlxPdfContent_Text* text = QlxPdfContent_TextElement_GetText((TQlxPdfContent_TextElement*)element);
    const int fragments = QlxPdfContent_Text_GetCount(text);
    for (int i = 0; i < fragments; ++i) {
        TQlxPdfContent_TextFragment* fragment = QlxPdfContent_Text_Get(text, i);
        visit(fragment, data);
        Qlx_Release(fragment);
    }
    Qlx_Release(text);
}

static void DumpVisit(TQlxPdfContent_TextFragment* fragment, void* data) {
    DumpFragment(data, fragment);
}

static void DumpElement(TQlxPdfContent_ContentElement* element, void* data) {
    VisitFragments(element, DumpVisit, data);
}

static int Dump(const char* path) {
    TQlxPdf_Document* document = OpenInput(path);
    if (document == NULL) {
        fprintf(stderr, "%s: not opened (%d)\n", path, (int)Qlx_GetLastError());
        return 1;
    }
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    const int count = QlxPdf_PageList_GetCount(pages);
    for (int n = 0; n < count; ++n) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, n);
        TQlxGeomReal_Size size = {0, 0};
        QlxPdf_Page_GetSize(page, &size);
        printf("page %d %.3f %.3f\n", n + 1, size.width, size.height);
        if (!VisitElements(page, UNGROUP_ALL, DumpElement, stdout))
            printf("unread %d %d\n", n + 1, (int)Qlx_GetLastError());
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return 0;
}

/* ---- Removal ---------------------------------------------------------------- */

static bool SameUnits(const unsigned short* a, size_t na, const unsigned short* b, size_t nb) {
    return na == nb && (na == 0 || memcmp(a, b, na * sizeof *a) == 0);
}

/* The glyph's position along the writing direction. */
static double Along(TQlxPdfContent_TextFragment* fragment, int32_t index) {
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, index);
    TQlxGeomReal_Point position = {NAN, NAN};
    QlxPdfContent_Glyph_GetPosition(glyph, &position);
    Qlx_Release(glyph);
    return position.x + position.y;
}

/* Removes the middle glyph of a fragment of three or more, checking what
 * the fragment tells afterwards; whether one was removed. */
static bool RemoveMiddle(TQlxPdfContent_TextFragment* fragment) {
    const int32_t count = QlxPdfContent_TextFragment_GetCount(fragment);
    if (count < 3) return false;
    const int32_t middle = count / 2;
    size_t before = 0;
    unsigned short* textBefore = FragmentText(fragment, &before);
    unsigned short units[64];
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, middle);
    const size_t removedUnits = GlyphText(glyph, units, sizeof units / sizeof *units);
    Qlx_Release(glyph);
    fputs("r ", stdout);
    PrintUnits(stdout, units, removedUnits);
    fputc('\n', stdout);
    const double next = Along(fragment, middle + 1);
    size_t prefix = 0;
    for (int32_t i = 0; i < middle; ++i) {
        TQlxPdfContent_Glyph* earlier = QlxPdfContent_TextFragment_Get(fragment, i);
        prefix += GlyphText(earlier, units, sizeof units / sizeof *units);
        Qlx_Release(earlier);
    }
    const size_t rawBefore = QlxPdfContent_TextFragment_GetRawString(fragment, NULL, 0);

    CHECK(QlxPdfContent_TextFragment_Remove(fragment, middle));
    size_t after = 0;
    unsigned short* textAfter = FragmentText(fragment, &after);
    CHECK(QlxPdfContent_TextFragment_GetCount(fragment) == count - 1);
    /* The text loses the glyph's units where they stood. */
    CHECK(before == after + removedUnits && prefix + removedUnits <= before);
    if (before == after + removedUnits && prefix + removedUnits <= before)
        CHECK(SameUnits(textBefore, prefix, textAfter, prefix) &&
              SameUnits(textBefore + prefix + removedUnits, after - prefix, textAfter + prefix,
                        after - prefix));
    CHECK(QlxPdfContent_TextFragment_GetRawString(fragment, NULL, 0) < rawBefore);
    /* The glyph after it keeps its place, now at the removed one's index. */
    CHECK(fabs(Along(fragment, middle) - next) < 1e-9);
    free(textBefore);
    free(textAfter);
    return true;
}

/* Where the elements of the page whose glyphs are removed go. */
struct TCopy {
    TQlxPdf_Document* target;
    TQlxPdfContent_ContentGenerator* generator;
    int removed;
};

static void RemoveVisit(TQlxPdfContent_TextFragment* fragment, void* data) {
    struct TCopy* copy = data;
    copy->removed += RemoveMiddle(fragment);
    DumpFragment(stdout, fragment);
}

static void RemoveAndCopy(TQlxPdfContent_ContentElement* element, void* data) {
    struct TCopy* copy = data;
    VisitFragments(element, RemoveVisit, data);
    TQlxPdfContent_ContentElement* copied = QlxPdfContent_ContentElement_Copy(copy->target, element);
    CHECK(copied != NULL && QlxPdfContent_ContentGenerator_AppendContentElement(copy->generator, copied));
    Qlx_Release(copied);
}

/* Removes the middle glyph of every fragment of page 1 that has three or
 * more, prints what is left as dump does, and copies the page's elements
 * (groups kept whole) onto a page of OUT of the same size. */
static int Remove(const char* path, const char* outPath) {
    TQlxPdf_Document* document = OpenInput(path);
    if (document == NULL || !QlxSys_PathStreamDescriptor_CreateA(&g_output, outPath, false)) return 1;
    struct TCopy copy = {QlxPdf_Document_Create(&g_output, NULL, NULL), NULL, 0};
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
    TQlxGeomReal_Size size = {0, 0};
    CHECK(QlxPdf_Page_GetSize(page, &size));
    printf("page 1 %.3f %.3f\n", size.width, size.height);
    TQlxPdf_Page* newPage = QlxPdf_Page_Create(copy.target, &size);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(newPage);
    copy.generator = QlxPdfContent_ContentGenerator_New(content, false);
    Qlx_Release(content);
    CHECK(copy.generator != NULL);
    CHECK(VisitElements(page, 0, RemoveAndCopy, &copy));
    CHECK(copy.removed > 0);
    CHECK(QlxPdfContent_ContentGenerator_Close(copy.generator));
    TQlxPdf_PageList* targetPages = QlxPdf_Document_GetPages(copy.target);
    CHECK(QlxPdf_PageList_Add(targetPages, newPage));
    Qlx_Release(targetPages);
    Qlx_Release(newPage);
    Qlx_Release(page);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(copy.target));
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&g_output);
    QlxSys_PathStreamDescriptor_Close(&g_input);
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
    if (argc == 3 && strcmp(argv[1], "words") == 0) {
        g_advances = true;
        return Dump(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "remove") == 0) return Remove(argv[2], argv[3]);
    fprintf(stderr, "usage: %s dump FILE | words FILE | remove FILE OUT\n", argv[0]);
    return 2;
}
