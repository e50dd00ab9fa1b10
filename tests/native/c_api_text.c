/* Text as a C host lays it out: fonts from a font file and from installed
 * fonts, their metrics, text generators with every part of the text state,
 * and text painted on a page. Modes:
 *   checks FONT OUT   the refusals and edge cases below, then OUT/text.pdf, a
 *                     page of text in FONT (read through a path descriptor)
 *                     and in Liberation Serif (installed), with
 *                     OUT/words.txt, every word shown as "x baseline text"
 *                     at the x its line's widths predict, OUT/lines.txt, the
 *                     lines shown, and OUT/metrics.txt, "name ascent descent
 *                     capHeight italicAngle weight leading" of both fonts
 *   widths FONT OUT   OUT/widths.txt: 1,000 random strings measured in FONT
 *                     as "size charSpacing wordSpacing scaling width
 *                     codes..." (codes in hexadecimal) */
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Exercises fonts and text generators through the C interface in two runs chosen by the first
   argument. The checks run first provokes refusals on throwaway documents, then builds one real
   page, and repeats the font and generator tests inside that page's document before any line is
   shown. Each shown line goes through a TPage that carries the generator, the output files and the
   current baseline, and its words are recorded at positions measured with the state the line was
   shown in. The widths run only measures strings and writes the results. Throughout, objects are
   released before their document closes, and the descriptors behind a document close after it. */
int g_failures;

/* ---- Helpers ------------------------------------------------------------------ */

static int LastMessageIs(const char* text) {
    char buffer[256];
    /* The returned length counts the terminator. It is compared first, so strcmp runs only when
       the call reported exactly the expected size. */
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* ASCII text as UTF-16 in one of a few rotating buffers. */
static const unsigned short* W(const char* text) {
    /* A result lives until the fourth later call overwrites it, so one call may take several W()
       arguments but no result may be kept. The shared index makes this unfit for threads. */
    static unsigned short buffers[4][256];
    static int next;
    unsigned short* buffer = buffers[next++ % 4];
    size_t i;
    /* The cast to unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 stays
       0x00E9 and does not become 0xFFE9. Text beyond 255 characters is cut off silently. */
    for (i = 0; text[i] != 0 && i < 255; ++i) buffer[i] = (unsigned char)text[i];
    buffer[i] = 0;
    return buffer;
}

/* A document being created into a memory descriptor (closed by the caller
 * after the document). */
static TQlxPdf_Document* Create(TQlxSys_StreamDescriptor* memory, TQlxPdf_Conformance conformance) {
    CHECK(QlxSys_MemoryStreamDescriptor_Create(memory));
    /* Conformance 0 means no wish: NULL is passed and the library chooses. Otherwise the address
       of the parameter is passed, which is valid only until Create returns. */
    return QlxPdf_Document_Create(memory, conformance != 0 ? &conformance : NULL, NULL);
}

/* Callers release their fonts, paints and texts first. The documents closed through here have no
   page, and closing them must still succeed. No Qlx_Release follows, since closing ends the use of
   the handle. */
static void CloseCreated(TQlxPdf_Document* document, TQlxSys_StreamDescriptor* memory) {
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_MemoryStreamDescriptor_Close(memory);
}

/* The same document read back from its bytes, for a read-only document. */
static TQlxPdf_Document* Reopened(TQlxSys_StreamDescriptor* memory) {
    /* The document is first written to a descriptor of its own and then copied, so the descriptor
       handed to the caller has only ever received finished bytes. The caller closes the returned
       document before that descriptor. */
    TQlxSys_StreamDescriptor written;
    TQlxPdf_Document* created = Create(&written, 0);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(created);
    TQlxGeomReal_Size size = {200, 200};
    TQlxPdf_Page* page = QlxPdf_Page_Create(created, &size);
    char buffer[65536];
    int64_t read;
    CHECK(QlxPdf_PageList_Add(pages, page));
    /* The caller's references to the page and the list go before the close; the document has the
       page through its list by then. */
    Qlx_Release(page);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(created));
    CHECK(QlxSys_MemoryStreamDescriptor_Create(memory));
    /* Reading must start at byte 0, wherever writing the file left the position. The loop then
       copies up to 64 KiB at a time and stops at a result of zero or less. */
    QlxSys_StreamDescriptor_Seek(&written, 0);
    while ((read = QlxSys_StreamDescriptor_Read(&written, buffer, sizeof buffer)) > 0)
        QlxSys_StreamDescriptor_Write(memory, buffer, (size_t)read);
    QlxSys_MemoryStreamDescriptor_Close(&written);
    return QlxPdf_Document_OpenA(memory, NULL);
}

/* Opens the font file and creates the font in one step. The descriptor is opened even when the
   font is refused, so the caller has to close it in either case, and after the document when a
   font was made from it. */
static TQlxPdfContent_Font* FontOfFile(TQlxPdf_Document* document, TQlxSys_StreamDescriptor* file,
                                       const char* path, bool embedded) {
    /* The last argument is true for a file that is only read; MakePage passes false for the PDF it
       writes. */
    CHECK(QlxSys_PathStreamDescriptor_CreateA(file, path, true));
    return QlxPdfContent_Font_Create(document, file, embedded);
}

/* Returns a paint that the caller releases. Process color space 1 goes with a single component,
   hence the count of 1; ShowPainting pairs color space 2 with three components. */
static TQlxPdfContent_Paint* Gray(TQlxPdf_Document* document, double value) {
    TQlxPdfContent_ColorSpace* space = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 1);
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(document, space, &value, 1, NULL);
    Qlx_Release(space);
    return paint;
}

/* ---- Font creation and metrics --------------------------------------------------- */

static void TestCreationRefusals(const char* fontPath) {
    static const char kNoFont[] = "These bytes are no font program of any kind.";
    TQlxSys_StreamDescriptor memory, file, bytes, opened;
    /* This conformance value makes the document a PDF/A one, which the messages checked below
       depend on. */
    TQlxPdf_Document* pdfa = Create(&memory, 0x1701);
    TQlxPdf_Document* plain;
    TQlxPdf_Document* readOnly;
    TQlxPdfContent_Font* font;

    /* The operands of && run from left to right, so the error code is read right after the call it
       belongs to. The same pattern is used in the other refusal checks. */
    CHECK(FontOfFile(NULL, &file, fontPath, true) == NULL && Qlx_GetLastError() == 3);
    /* The path was opened although the font was refused, and the next FontOfFile call fills the
       same variable again. */
    QlxSys_PathStreamDescriptor_Close(&file);
    CHECK(QlxPdfContent_Font_Create(pdfa, NULL, true) == NULL && Qlx_GetLastError() == 3);
    /* The messages are compared exactly, and the two ways of creating a font word theirs
       differently: "file" here, "files" for an installed font. */
    CHECK(FontOfFile(pdfa, &file, fontPath, false) == NULL && Qlx_GetLastError() == 18 &&
          LastMessageIs("PDF/A file must not contain non-embedded fonts."));
    CHECK(QlxPdfContent_Font_CreateFromSystemW(pdfa, W("DejaVu Sans"), NULL, false) == NULL &&
          Qlx_GetLastError() == 18 && LastMessageIs("PDF/A files must not contain non-embedded fonts."));
    /* Neither refusal may have changed the document's conformance, unlike the plain document
       below, which does change. */
    CHECK(QlxPdf_Document_GetConformance(pdfa) == 0x1701);
    /* The same family is accepted once it is embedded, so the refusal above was about embedding
       and not about finding the font. The code must also be back to 0 after the failures before
       it. */
    font = QlxPdfContent_Font_CreateFromSystemW(pdfa, W("DejaVu Sans"), NULL, true);
    CHECK(font != NULL && Qlx_GetLastError() == 0 && QlxPdfContent_Font_IsEmbedded(font));
    Qlx_Release(font);
    CloseCreated(pdfa, &memory);
    QlxSys_PathStreamDescriptor_Close(&file);

    /* A font left out makes a plain document PDF 1.4, even when the bytes
     * then hold no font. */
    plain = Create(&memory, 0);
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&bytes));
    QlxSys_StreamDescriptor_Write(&bytes, kNoFont, sizeof kNoFont);
    /* The attempt without embedding comes first, and the conformance is read before the second
       attempt, so the change to 0x1400 can only stem from this call. The same descriptor serves
       both attempts, with no seek between them. */
    CHECK(QlxPdfContent_Font_Create(plain, &bytes, false) == NULL && Qlx_GetLastError() == 15);
    CHECK(QlxPdf_Document_GetConformance(plain) == 0x1400);
    CHECK(QlxPdfContent_Font_Create(plain, &bytes, true) == NULL && Qlx_GetLastError() == 15);
    /* A family that is not installed gives code 5, whereas a NULL family further down is an
       argument error with code 3. */
    CHECK(QlxPdfContent_Font_CreateFromSystemW(plain, W("No Such Family Anywhere"), W("Bold"), true) ==
              NULL &&
          Qlx_GetLastError() == 5);
    CHECK(QlxPdfContent_Font_CreateFromSystemW(plain, W(""), NULL, true) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_Font_CreateFromSystemA(plain, NULL, NULL, true) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_Text_Create(NULL) == NULL && Qlx_GetLastError() == 3);
    CloseCreated(plain, &memory);
    QlxSys_MemoryStreamDescriptor_Close(&bytes);

    readOnly = Reopened(&opened);
    CHECK(readOnly != NULL);
    /* Both the font file and the font itself are in order here, so the message must come from the
       document having been opened for reading. */
    CHECK(FontOfFile(readOnly, &file, fontPath, true) == NULL && Qlx_GetLastError() == 3 &&
          LastMessageIs("The document is not writable."));
    CHECK(QlxPdfContent_Font_CreateFromSystemW(readOnly, W("DejaVu Sans"), NULL, true) == NULL &&
          LastMessageIs("The document is not writable."));
    CHECK(QlxPdfContent_Text_Create(readOnly) == NULL && Qlx_GetLastError() == 3 &&
          LastMessageIs("The document is not writable."));
    CHECK(QlxPdf_Document_Close(readOnly));
    QlxSys_MemoryStreamDescriptor_Close(&opened);
    QlxSys_PathStreamDescriptor_Close(&file);
}

/* The base name without subset tag, through both variants and both buffer
 * rules. */
static void CheckBaseName(TQlxPdfContent_Font* font, const char* expected) {
    unsigned short wide[64];
    char narrow[64];
    /* Lengths count the terminator: "DejaVuSans" gives 11, so a wide buffer of 10 is refused with
       0 and code 3, while one of 11 is filled and 11 returned. The expected name must fit the 64
       units of both buffers. */
    const size_t length = strlen(expected) + 1;
    size_t i;
    CHECK(QlxPdfContent_Font_GetBaseFontW(font, NULL, 0) == length);
    CHECK(QlxPdfContent_Font_GetBaseFontW(font, wide, length - 1) == 0 && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_Font_GetBaseFontW(font, wide, length) == length && Qlx_GetLastError() == 0);
    for (i = 0; i < length; ++i) CHECK(wide[i] == (unsigned char)expected[i]);
    CHECK(QlxPdfContent_Font_GetBaseFontA(font, narrow, sizeof narrow) == length &&
          strcmp(narrow, expected) == 0);
    /* An A buffer too small is filled without terminator. */
    memset(narrow, '#', sizeof narrow);
    CHECK(QlxPdfContent_Font_GetBaseFontA(font, narrow, 3) == 3 && memcmp(narrow, expected, 3) == 0 &&
          narrow[3] == '#');
}

/* Writes one line of the metrics file, with nine decimals for the real values. A font without a
   usable leading gets 0 in the last column, not the raw value that the call delivered. */
static void WriteMetrics(FILE* out, const char* name, TQlxPdfContent_Font* font) {
    int32_t weight = -1;
    double leading = -1;
    const bool hasLeading = QlxPdfContent_Font_GetLeading(font, &leading);
    CHECK(QlxPdfContent_Font_GetWeight(font, &weight) && Qlx_GetLastError() == 0);
    /* The raw leading is written either way. */
    if (!hasLeading) CHECK(leading <= 0 && Qlx_GetLastError() == 0);
    fprintf(out, "%s %.9f %.9f %.9f %.9f %d %.9f\n", name, QlxPdfContent_Font_GetAscent(font),
            QlxPdfContent_Font_GetDescent(font), QlxPdfContent_Font_GetCapHeight(font),
            QlxPdfContent_Font_GetItalicAngle(font), (int)weight, hasLeading ? leading : 0.0);
}

static void TestFontMetrics(TQlxPdfContent_Font* dejaVu, TQlxPdfContent_Font* serif,
                            TQlxPdf_Document* document) {
    TQlxPdfContent_Font* regular =
        QlxPdfContent_Font_CreateFromSystemW(document, W("Liberation Serif"), W("Regular"), true);
    /* The family is written in lower case on purpose: the lookup must ignore case and still find
       the bold face. */
    TQlxPdfContent_Font* bold =
        QlxPdfContent_Font_CreateFromSystemW(document, W("liberation serif"), W("Bold"), true);
    int32_t weight = 0;
    CheckBaseName(dejaVu, "DejaVuSans");
    CheckBaseName(serif, "LiberationSerif");
    /* "Regular" asks for no style: the same font. */
    CHECK(regular != NULL && Qlx_Equals(regular, serif) &&
          Qlx_GetHashCode(regular) == Qlx_GetHashCode(serif));
    /* Here the style does count: the bold font must differ from the regular one and report weight
       700. */
    CHECK(bold != NULL && !Qlx_Equals(bold, serif) && QlxPdfContent_Font_GetWeight(bold, &weight) &&
          weight == 700);
    CHECK(!QlxPdfContent_Font_GetWeight(serif, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdfContent_Font_GetLeading(serif, NULL) && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_Font_IsEmbedded(dejaVu) && QlxPdfContent_Font_IsEmbedded(serif));
    /* Widths are fractions of the font size, so 'A' takes 0.684 * 12 = 8.208 points at size 12.
       The tolerance only allows for floating-point error; even 0.6841 would fail. */
    CHECK(fabs(QlxPdfContent_Font_GetCharacterWidth(dejaVu, 'A') - 0.684) < 1e-9);
    Qlx_Release(bold);
    Qlx_Release(regular);
}

/* ---- Text generator ------------------------------------------------------------ */

static void TestGeneratorRefusals(TQlxPdf_Document* document, TQlxPdfContent_Font* font) {
    TQlxSys_StreamDescriptor memory;
    /* A second open document supplies a font, a paint, a stroke and a text that are valid in
       themselves, so that belonging elsewhere is the only reason to refuse them. */
    TQlxPdf_Document* other = Create(&memory, 0);
    TQlxPdfContent_Font* foreign = QlxPdfContent_Font_CreateFromSystemW(other, W("DejaVu Sans"), NULL, true);
    TQlxPdfContent_Paint* foreignPaint = Gray(other, 0);
    TQlxPdfContent_Stroke* foreignStroke = QlxPdfContent_Stroke_New(foreignPaint, 1);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_Text* otherText = QlxPdfContent_Text_Create(other);
    TQlxPdfContent_TextGenerator* generator;
    const double width = 0;

    CHECK(QlxPdfContent_TextGenerator_New(NULL, font, 12, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_TextGenerator_New(text, NULL, 12, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdfContent_TextGenerator_New(otherText, font, 12, NULL) == NULL && Qlx_GetLastError() == 3 &&
          LastMessageIs("The text object and the font object belong to different documents."));
    generator = QlxPdfContent_TextGenerator_New(text, font, 12, NULL);
    CHECK(generator != NULL && Qlx_GetLastError() == 0);
    CHECK(!QlxPdfContent_TextGenerator_SetFont(generator, foreign) && Qlx_GetLastError() == 3 &&
          LastMessageIs("The font object belongs to a different document."));
    CHECK(!QlxPdfContent_TextGenerator_SetFill(generator, foreignPaint) &&
          LastMessageIs("The fill object belongs to a different document."));
    CHECK(!QlxPdfContent_TextGenerator_SetStroke(generator, foreignStroke) &&
          LastMessageIs("The stroke object belongs to a different document."));
    CHECK(!QlxPdfContent_TextGenerator_SetFontSize(generator, -1) && Qlx_GetLastError() == 3);
    /* Size 0 is accepted while a negative one is not. Every width is then exactly 0, which is why
       the next check can compare without a tolerance. */
    CHECK(QlxPdfContent_TextGenerator_SetFontSize(generator, 0) && Qlx_GetLastError() == 0);
    CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, W("abc")) == width);
    /* A size above 0 is needed again, or the width comparison further down would start from 0. */
    CHECK(QlxPdfContent_TextGenerator_SetFontSize(generator, 12));
    CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, W("")) == 0 && Qlx_GetLastError() == 0);
    /* Measuring reports failure as -1, because 0 is a valid width, as size 0 has just shown. */
    CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, NULL) == -1 && Qlx_GetLastError() == 3);
    CHECK(!QlxPdfContent_TextGenerator_ShowW(generator, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdfContent_TextGenerator_ShowLineA(generator, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdfContent_TextGenerator_MoveTo(generator, NULL) && Qlx_GetLastError() == 3);
    /* Character spacing 1 widens three characters by 3 times the scaling. */
    {
        /* Measured before scaling and spacing are set, as the reference for the formula below. */
        const double plain = QlxPdfContent_TextGenerator_GetWidthW(generator, W("abc"));
        CHECK(QlxPdfContent_TextGenerator_SetHorizontalScaling(generator, 1.5));
        CHECK(QlxPdfContent_TextGenerator_SetCharacterSpacing(generator, 1));
        /* The spacing is added after each character, the last included, and is scaled with the
           rest: (plain + 3 * 1) * 1.5. A plain width of 20 would become 34.5. */
        CHECK(fabs(QlxPdfContent_TextGenerator_GetWidthW(generator, W("abc")) - (plain * 1.5 + 3 * 1.5)) <
              1e-9);
    }
    /* Closing gives back the caller's reference: one more is kept to see the
     * closed handle refused. */
    Qlx_AddRef(generator);
    CHECK(QlxPdfContent_TextGenerator_Close(generator) && Qlx_GetLastError() == 0);
    /* A closed generator answers with code 2, which sets it apart from the bad arguments with code
       3 above. */
    CHECK(!QlxPdfContent_TextGenerator_ShowW(generator, W("x")) && Qlx_GetLastError() == 2);
    CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, W("x")) == -1 && Qlx_GetLastError() == 2);
    /* Only the extra reference is left to give back, since closing already consumed the first one. */
    Qlx_Release(generator);
    Qlx_Release(otherText);
    Qlx_Release(text);
    Qlx_Release(foreignStroke);
    Qlx_Release(foreignPaint);
    Qlx_Release(foreign);
    CloseCreated(other, &memory);
}

/* NaN and infinities reach no setter: code 3, and the width, which every
 * value but the leading and rise goes into, stays. */
static void TestNonFiniteValues(TQlxPdf_Document* document, TQlxPdfContent_Font* font) {
    typedef bool (*TSetter)(TQlxPdfContent_TextGenerator*, double);
    /* The setters share one signature, so a single loop can feed each of them the same bad values. */
    static const TSetter kSetters[] = {
        QlxPdfContent_TextGenerator_SetFontSize,    QlxPdfContent_TextGenerator_SetCharacterSpacing,
        QlxPdfContent_TextGenerator_SetWordSpacing, QlxPdfContent_TextGenerator_SetHorizontalScaling,
        QlxPdfContent_TextGenerator_SetLeading,     QlxPdfContent_TextGenerator_SetRise};
    const double values[] = {NAN, INFINITY, -INFINITY};
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* generator = QlxPdfContent_TextGenerator_New(text, font, 10, NULL);
    /* The text contains a space so that word spacing takes part in the width; without one, a
       changed word spacing would go unnoticed. */
    const double width = QlxPdfContent_TextGenerator_GetWidthW(generator, W("a b"));
    size_t s, v;
    for (v = 0; v < sizeof values / sizeof values[0]; ++v) {
        /* Each point is bad in one coordinate only, so both x and y have to be checked for the
           refusal to come. */
        const TQlxGeomReal_Point points[] = {{values[v], 0}, {0, values[v]}};
        for (s = 0; s < sizeof kSetters / sizeof kSetters[0]; ++s) {
            CHECK(!kSetters[s](generator, values[v]) && Qlx_GetLastError() == 3);
            /* An exact comparison is right here because nothing may have changed. A NaN that got
               into the width would fail it too, since NaN equals nothing. */
            CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, W("a b")) == width);
        }
        CHECK(!QlxPdfContent_TextGenerator_MoveTo(generator, &points[0]) && Qlx_GetLastError() == 3);
        CHECK(!QlxPdfContent_TextGenerator_MoveTo(generator, &points[1]) && Qlx_GetLastError() == 3);
        CHECK(QlxPdfContent_TextGenerator_New(text, font, values[v], NULL) == NULL &&
              Qlx_GetLastError() == 3);
        /* The starting position is checked as well. The index alternates the bad coordinate: x for
           NaN, y for positive infinity, x again for negative infinity. */
        CHECK(QlxPdfContent_TextGenerator_New(text, font, 10, &points[v % 2]) == NULL &&
              Qlx_GetLastError() == 3);
    }
    CHECK(QlxPdfContent_TextGenerator_Close(generator));
    Qlx_Release(text);
}

/* The A variants convert in the host's locale: under C.UTF-8 a non-ASCII
 * text measures as its UTF-16 form does. */
static void TestLocaleVariants(TQlxPdf_Document* document, TQlxPdfContent_Font* font) {
    static const unsigned short kWide[] = {0x0106, 0x00E9, 0x20AC, 0};
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* generator = QlxPdfContent_TextGenerator_New(text, font, 10, NULL);
    /* The locale belongs to the whole process. It must be set before the first A call and is put
       back to "C" at the end, so the later steps run under the same locale as before. */
    CHECK(setlocale(LC_ALL, "C.UTF-8") != NULL);
    /* The narrow text is the UTF-8 form of kWide: seven bytes for three units. Read byte by byte,
       it would be measured as seven characters. */
    CHECK(QlxPdfContent_TextGenerator_GetWidthA(generator, "\xC4\x86\xC3\xA9\xE2\x82\xAC") ==
          QlxPdfContent_TextGenerator_GetWidthW(generator, kWide));
    /* Two failed measurements would also be equal, both being -1, so the width must be shown to be
       positive. */
    CHECK(QlxPdfContent_TextGenerator_GetWidthW(generator, kWide) > 0);
    CHECK(QlxPdfContent_TextGenerator_ShowA(generator, "\xC3\xA9t\xC3\xA9") && Qlx_GetLastError() == 0);
    CHECK(QlxPdfContent_TextGenerator_GetWidthA(generator, NULL) == -1 && Qlx_GetLastError() == 3);
    {
        TQlxPdfContent_Font* serif =
            QlxPdfContent_Font_CreateFromSystemA(document, "Liberation Serif", "Italic", true);
        char name[64];
        /* A font slanting to the right has a negative italic angle, so the sign proves that the
           style was honoured. */
        CHECK(serif != NULL && QlxPdfContent_Font_GetItalicAngle(serif) < 0);
        CHECK(QlxPdfContent_Font_GetBaseFontA(serif, name, sizeof name) > 0 &&
              strstr(name, "Italic") != NULL);
        Qlx_Release(serif);
    }
    setlocale(LC_ALL, "C");
    CHECK(QlxPdfContent_TextGenerator_Close(generator));
    Qlx_Release(text);
}

/* ---- The page of text ---------------------------------------------------------------- */

typedef struct TPage {
    /* MakePage creates, closes and releases everything in here; the functions that show lines only
       borrow it. */
    TQlxPdf_Document* document;
    TQlxPdfContent_Text* text;
    TQlxPdfContent_TextGenerator* generator;
    FILE* words;
    FILE* lines;
    /* Baseline of the last line shown, in points from the bottom of the page. It starts at the top
       edge and only decreases. */
    double y;
} TPage;

/* Shows a line at x on the next baseline, 1.5 sizes lower and on a whole
 * point (where both renderers sample glyphs alike), and records its words
 * where the current state's widths put them. */
static void Line(TPage* page, double x, double size, const char* line) {
    /* The line must stay under 256 characters and each word under 128 to fit the buffers here and
       in W(). Font, spacings and scaling are taken as the caller left them; only size and position
       are set. */
    TQlxGeomReal_Point at;
    char word[128];
    size_t start = 0, end;
    /* From 842, a line of size 7 gives 831.5, rounded down to 831, and a line of size 10 after it
       gives 816. */
    page->y = floor(page->y - size * 1.5);
    at.x = x;
    at.y = page->y;
    CHECK(QlxPdfContent_TextGenerator_SetFontSize(page->generator, size));
    CHECK(QlxPdfContent_TextGenerator_MoveTo(page->generator, &at));
    CHECK(QlxPdfContent_TextGenerator_ShowW(page->generator, W(line)));
    fprintf(page->lines, "%s\n", line);
    while (line[start] != 0) {
        char prefix[256];
        for (end = start; line[end] != 0 && line[end] != ' '; ++end) continue;
        memcpy(word, line + start, end - start);
        word[end - start] = 0;
        /* The prefix holds everything before the word, including the spaces, so that word spacing
           counts. In "Words spaced far apart" the prefix of "far" has two spaces, which at word
           spacing 9 move it 18 points further right. */
        memcpy(prefix, line, start);
        prefix[start] = 0;
        /* Measured after the text is shown but with the state unchanged. A setter called between
           showing and measuring would put the recorded words in the wrong place. */
        fprintf(page->words, "%.4f %.4f %s\n",
                x + QlxPdfContent_TextGenerator_GetWidthW(page->generator, W(prefix)), page->y, word);
        /* Skips a whole run of spaces, so that no empty word is recorded. */
        for (start = end; line[start] == ' '; ++start) continue;
    }
}

static void ShowDejaVu(TPage* page) {
    static const double kSizes[] = {7, 10, 14, 20, 28, 36};
    char line[64];
    size_t i;
    for (i = 0; i < sizeof kSizes / sizeof kSizes[0]; ++i) {
        snprintf(line, sizeof line, "Sans at %g points", kSizes[i]);
        Line(page, 40, kSizes[i], line);
    }
    /* The generator keeps its state from line to line. Each setting therefore goes back to its
       neutral value before another is tried, and later functions start with no spacing, no rise
       and a scaling of 1. */
    CHECK(QlxPdfContent_TextGenerator_SetCharacterSpacing(page->generator, 0.6));
    Line(page, 40, 12, "Characters spaced apart");
    CHECK(QlxPdfContent_TextGenerator_SetCharacterSpacing(page->generator, 0));
    CHECK(QlxPdfContent_TextGenerator_SetWordSpacing(page->generator, 9));
    Line(page, 40, 12, "Words spaced far apart");
    CHECK(QlxPdfContent_TextGenerator_SetWordSpacing(page->generator, 0));
    CHECK(QlxPdfContent_TextGenerator_SetHorizontalScaling(page->generator, 0.5));
    Line(page, 40, 16, "Condensed to half width");
    CHECK(QlxPdfContent_TextGenerator_SetHorizontalScaling(page->generator, 2));
    Line(page, 40, 12, "Expanded twice");
    CHECK(QlxPdfContent_TextGenerator_SetHorizontalScaling(page->generator, 1));
    /* The glyphs move up by 4 points but the recorded y does not: the words file holds the
       baseline, not the raised position. */
    CHECK(QlxPdfContent_TextGenerator_SetRise(page->generator, 4));
    Line(page, 40, 12, "Raised above the baseline");
    CHECK(QlxPdfContent_TextGenerator_SetRise(page->generator, 0));
}

/* Lines broken by CR LF and by ShowLineW, each one leading lower. */
static void ShowBreaks(TPage* page, TQlxPdfContent_Font* serif) {
    /* The first two entries must match the text passed to ShowW below word for word, because the
       records are made from this table and not from what is shown. */
    static const char* const kLines[] = {"Serif broken by CR LF", "and a second part", "Whole line one",
                                         "Whole line two"};
    const double leading = 18, size = 14;
    TQlxGeomReal_Point at;
    size_t i;
    page->y -= 30;
    at.x = 60;
    at.y = page->y;
    CHECK(QlxPdfContent_TextGenerator_SetFont(page->generator, serif));
    CHECK(QlxPdfContent_TextGenerator_SetFontSize(page->generator, size));
    /* Line breaks move down by this leading, so it has to be set before the text is shown. */
    CHECK(QlxPdfContent_TextGenerator_SetLeading(page->generator, leading));
    /* Each break returns to this x, which is why all four lines are recorded from at.x. */
    CHECK(QlxPdfContent_TextGenerator_MoveTo(page->generator, &at));
    /* The CR LF at the end already moves to the third baseline, so the ShowLineW call that follows
       starts there. If it were dropped, "Whole line one" would run on after the second part. */
    CHECK(QlxPdfContent_TextGenerator_ShowW(page->generator,
                                            W("Serif broken by CR LF\r\nand a second part\r\n")));
    CHECK(QlxPdfContent_TextGenerator_ShowLineW(page->generator, W(kLines[2])));
    CHECK(QlxPdfContent_TextGenerator_ShowLineW(page->generator, W(kLines[3])));
    for (i = 0; i < 4; ++i) {
        const char* line = kLines[i];
        size_t start = 0, end;
        fprintf(page->lines, "%s\n", line);
        while (line[start] != 0) {
            char prefix[128];
            for (end = start; line[end] != 0 && line[end] != ' '; ++end) continue;
            memcpy(prefix, line, start);
            prefix[start] = 0;
            /* Line i sits i leadings below the first: from a first baseline of 543 the four are at
               543, 525, 507 and 489. */
            fprintf(page->words, "%.4f %.4f %.*s\n",
                    at.x + QlxPdfContent_TextGenerator_GetWidthW(page->generator, W(prefix)),
                    page->y - leading * (double)i, (int)(end - start), line + start);
            for (start = end; line[start] == ' '; ++start) continue;
        }
    }
    /* Three leadings, not four: y must name the baseline of the last line shown. The break after
       that line does not matter, since Line moves to an absolute position. */
    page->y -= leading * 3;
}

/* Stroked, filled and stroked, and invisible text. */
static void ShowPainting(TPage* page) {
    TQlxPdfContent_Paint* red = NULL;
    TQlxPdfContent_ColorSpace* rgb = QlxPdfContent_ColorSpace_CreateProcessColorSpace(page->document, 2);
    const double redValues[] = {0.8, 0.1, 0.1};
    TQlxPdfContent_Paint* black = Gray(page->document, 0);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(black, 0.6);
    red = QlxPdfContent_Paint_Create(page->document, rgb, redValues, 3, NULL);
    /* Fill and stroke are switched separately and NULL turns one off. The steps go through stroke
       only, both, fill only and neither. */
    CHECK(QlxPdfContent_TextGenerator_SetStroke(page->generator, stroke));
    CHECK(QlxPdfContent_TextGenerator_SetFill(page->generator, NULL));
    Line(page, 40, 24, "Outlined only");
    CHECK(QlxPdfContent_TextGenerator_SetFill(page->generator, red));
    Line(page, 40, 24, "Filled and outlined");
    CHECK(QlxPdfContent_TextGenerator_SetStroke(page->generator, NULL));
    Line(page, 40, 24, "Filled in red");
    CHECK(QlxPdfContent_TextGenerator_SetFill(page->generator, NULL));
    /* With neither fill nor stroke nothing is painted, yet the words are recorded like any others
       because the text remains in the page. */
    Line(page, 40, 12, "Invisible but extractable");
    /* The last setters left the generator without fill and stroke, so the objects are no longer in
       use as its current state. */
    Qlx_Release(stroke);
    Qlx_Release(black);
    Qlx_Release(red);
    Qlx_Release(rgb);
}

/* Builds the PDF and its three companion files in one document. The tests run in that same
   document first, so the page is made after dozens of refused calls and must still come out whole. */
static void MakePage(const char* fontPath, const char* out) {
    char path[1024];
    TQlxSys_StreamDescriptor output, file;
    TPage page;
    TQlxPdfContent_Font *dejaVu, *serif;
    TQlxGeomReal_Size size = {595, 842};
    TQlxPdf_Page* pdfPage;
    TQlxPdfContent_Content* content;
    TQlxPdfContent_ContentGenerator* painter;
    TQlxPdf_PageList* pages;
    FILE* metrics;

    snprintf(path, sizeof path, "%s/text.pdf", out);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&output, path, false));
    page.document = QlxPdf_Document_Create(&output, NULL, NULL);
    /* The font file's descriptor stays open until the document has been closed at the very end. */
    dejaVu = FontOfFile(page.document, &file, fontPath, true);
    serif = QlxPdfContent_Font_CreateFromSystemW(page.document, W("Liberation Serif"), NULL, true);
    CHECK(dejaVu != NULL && serif != NULL);
    TestFontMetrics(dejaVu, serif, page.document);
    TestGeneratorRefusals(page.document, dejaVu);
    TestNonFiniteValues(page.document, dejaVu);
    TestLocaleVariants(page.document, dejaVu);
    snprintf(path, sizeof path, "%s/metrics.txt", out);
    metrics = fopen(path, "w");
    WriteMetrics(metrics, "DejaVuSans", dejaVu);
    WriteMetrics(metrics, "LiberationSerif", serif);
    fclose(metrics);

    snprintf(path, sizeof path, "%s/words.txt", out);
    page.words = fopen(path, "w");
    snprintf(path, sizeof path, "%s/lines.txt", out);
    page.lines = fopen(path, "w");
    /* Equals the height of the page created further down; the two have to change together. */
    page.y = 842;
    page.text = QlxPdfContent_Text_Create(page.document);
    page.generator = QlxPdfContent_TextGenerator_New(page.text, dejaVu, 12, NULL);
    ShowDejaVu(&page);
    ShowBreaks(&page, serif);
    /* ShowBreaks leaves the serif font selected, and Line never sets a font itself. */
    CHECK(QlxPdfContent_TextGenerator_SetFont(page.generator, dejaVu));
    CHECK(QlxPdfContent_TextGenerator_SetLeading(page.generator, 14));
    ShowPainting(&page);
    /* The generator is closed before its text is painted, and no measuring is possible afterwards,
       so all words must have been written by now. */
    CHECK(QlxPdfContent_TextGenerator_Close(page.generator));
    fclose(page.words);
    fclose(page.lines);

    pdfPage = QlxPdf_Page_Create(page.document, &size);
    content = QlxPdf_Page_GetContent(pdfPage);
    painter = QlxPdfContent_ContentGenerator_New(content, false);
    CHECK(QlxPdfContent_ContentGenerator_PaintText(painter, page.text) && Qlx_GetLastError() == 0);
    /* The content is finished before the page is added to the document. */
    CHECK(QlxPdfContent_ContentGenerator_Close(painter));
    pages = QlxPdf_Document_GetPages(page.document);
    CHECK(QlxPdf_PageList_Add(pages, pdfPage));
    Qlx_Release(pages);
    Qlx_Release(content);
    Qlx_Release(pdfPage);
    Qlx_Release(page.text);
    Qlx_Release(serif);
    Qlx_Release(dejaVu);
    /* The references are gone by now, and only after this call may the output descriptor close, as
       closing the document still writes to it. */
    CHECK(QlxPdf_Document_Close(page.document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&output);
    QlxSys_PathStreamDescriptor_Close(&file);
}

/* ---- Widths of random strings ------------------------------------------------------ */

/* The characters drawn from: printable ASCII and Latin-1. */
static unsigned short RandomCharacter(void) {
    /* Picks 0 to 94 give 0x20 to 0x7E, and picks 95 to 189 give 0xA1 to 0xFF. The no-break space
       0xA0 is left out, and 0 never occurs, so no string ends early. */
    const int pick = rand() % (95 + 95);
    return (unsigned short)(pick < 95 ? 0x20 + pick : 0xA1 + (pick - 95));
}

static double Between(double low, double high) {
    /* Both ends can occur. The cast makes the division a real one; in integers it would nearly
       always give 0. */
    return low + (high - low) * ((double)rand() / RAND_MAX);
}

static void WriteWidths(const char* fontPath, const char* out) {
    /* Enumerators are constant expressions in C, so the array below has a fixed size and is no
       variable-length array. */
    enum { kStrings = 1000, kLongest = 40 };
    char path[1024];
    TQlxSys_StreamDescriptor memory, file;
    TQlxPdf_Document* document = Create(&memory, 0);
    TQlxPdfContent_Font* font = FontOfFile(document, &file, fontPath, true);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* generator = QlxPdfContent_TextGenerator_New(text, font, 12, NULL);
    FILE* widths;
    int i, j;
    snprintf(path, sizeof path, "%s/widths.txt", out);
    widths = fopen(path, "w");
    /* A fixed seed gives the same strings on each run with the same C library. */
    srand(20261220);
    for (i = 0; i < kStrings; ++i) {
        unsigned short units[kLongest + 1];
        const int length = 1 + rand() % kLongest;
        /* The values are drawn one after another in this order, each from the same random
           sequence. Reordering them, or drawing one more, changes every string that follows. */
        const double size = Between(7, 36), spacing = Between(-1, 2), words = Between(0, 5),
                     scaling = Between(0.5, 2);
        for (j = 0; j < length; ++j) units[j] = RandomCharacter();
        units[length] = 0;
        CHECK(QlxPdfContent_TextGenerator_SetFontSize(generator, size));
        CHECK(QlxPdfContent_TextGenerator_SetCharacterSpacing(generator, spacing));
        CHECK(QlxPdfContent_TextGenerator_SetWordSpacing(generator, words));
        CHECK(QlxPdfContent_TextGenerator_SetHorizontalScaling(generator, scaling));
        /* Seventeen significant digits bring back the exact double when read, so the width can be
           recomputed from the very values used here. */
        fprintf(widths, "%.17g %.17g %.17g %.17g %.17g", size, spacing, words, scaling,
                QlxPdfContent_TextGenerator_GetWidthW(generator, units));
        /* The codes come after the five numbers, without a prefix or a count: the end of the line
           ends the string. */
        for (j = 0; j < length; ++j) fprintf(widths, " %x", units[j]);
        fprintf(widths, "\n");
    }
    fclose(widths);
    CHECK(QlxPdfContent_TextGenerator_Close(generator));
    Qlx_Release(text);
    Qlx_Release(font);
    CloseCreated(document, &memory);
    QlxSys_PathStreamDescriptor_Close(&file);
}

int main(int argc, char** argv) {
    /* Exactly three arguments are accepted in either mode. Anything else returns 2 before a check
       has run or a file has been written. */
    if (argc == 4 && strcmp(argv[1], "checks") == 0) {
        TestCreationRefusals(argv[2]);
        MakePage(argv[2], argv[3]);
    } else if (argc == 4 && strcmp(argv[1], "widths") == 0) {
        WriteWidths(argv[2], argv[3]);
    } else {
        fprintf(stderr, "usage: %s checks|widths FONT OUT\n", argv[0]);
        return 2;
    }
    return CHECK_RESULT();
}
