/* Documents as a C host uses them: opening from memory (with passwords),
 * counting and measuring pages, creating plain and encrypted documents with
 * blank pages and saving them by closing, every outcome read through the
 * last error. Modes:
 *   checks DATA OUT   the checks below; DATA is tests/data, OUT a folder
 *                     that receives the created files for the next step
 *   threads           pages added while another thread releases handles
 *   survey MANIFEST   opens every file the manifest lists, one per line:
 *                     "pages mL mB mR mT cL cB cR cT rotation path" with
 *                     qpdf's page count (-1: qpdf refuses the file, -2: it
 *                     asks for a password) and pdfinfo's raw media box, crop
 *                     box and rotation of page 1 (rotation -1: none known);
 *                     the count must match and page 1's media box must be
 *                     the raw one seen from the crop box's corner as the
 *                     page is displayed. A file qpdf refuses gives code 16
 *                     or opens, one it asks a password for 17. */
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures;

/* ---- Helpers ----------------------------------------------------------------- */

static int LastMessageIs(const char* text) {
    char buffer[256];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

static int g_released;

static void CountRelease(void* handle) {
    (void)handle;
    ++g_released;
}

/* Counts the release and frees the memory: the library is done with it. */
static void ReleaseMemory(void* handle) {
    TQlxSys_StreamDescriptor memory;
    memset(&memory, 0, sizeof memory);
    memory.handle = handle;
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    ++g_released;
}

/* A memory descriptor holding the bytes that the library frees when it
 * releases it. */
static TQlxSys_StreamDescriptor MemoryOf(const void* bytes, size_t size) {
    TQlxSys_StreamDescriptor memory;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    CHECK(QlxSys_StreamDescriptor_Write(&memory, bytes, size) == (int64_t)size);
    memory.release = ReleaseMemory;
    return memory;
}

/* The same holding the file; empty when it cannot be read. */
static TQlxSys_StreamDescriptor MemoryOfFile(const char* path) {
    TQlxSys_StreamDescriptor memory;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    memory.release = ReleaseMemory;
    AppendFile(&memory, path);
    return memory;
}

static const char* g_data;

/* path below the data folder, in a static buffer. */
static const char* DataPath(const char* path) {
    static char buffer[1024];
    if (snprintf(buffer, sizeof buffer, "%s/%s", g_data, path) >= (int)sizeof buffer) {
        fprintf(stderr, "data path too long: %s\n", path);
        ++g_failures;
    }
    return buffer;
}

/* Opens the data file with the password; expects code, and then that the
 * host's release ran exactly once by the time the document is gone. Gives
 * the open document (the caller closes it) or NULL. */
static TQlxPdf_Document* OpenData(const char* path, const char* password, int code) {
    TQlxSys_StreamDescriptor memory = MemoryOfFile(DataPath(path));
    TQlxPdf_Document* document;
    g_released = 0;
    document = QlxPdf_Document_OpenA(&memory, password);
    if (Qlx_GetLastError() != code || (document == NULL) != (code != 0)) {
        fprintf(stderr, "%s: code %d, expected %d\n", path, Qlx_GetLastError(), code);
        ++g_failures;
    }
    if (document == NULL) CHECK(g_released == 1);
    return document;
}

static void CloseDocument(TQlxPdf_Document* document) {
    g_released = 0;
    CHECK(QlxPdf_Document_Close(document) && Qlx_GetLastError() == 0);
    CHECK(g_released == 1);
}

static int SameRectangle(const TQlxGeomReal_Rectangle* r, double left, double bottom, double right,
                         double top) {
    return fabs(r->left - left) < 1e-3 && fabs(r->bottom - bottom) < 1e-3 && fabs(r->right - right) < 1e-3 &&
           fabs(r->top - top) < 1e-3;
}

/* ---- Opening -------------------------------------------------------------------- */

static int64_t FailingRead(void* handle, void* buffer, size_t size) {
    (void)handle, (void)buffer, (void)size;
    return -1;
}

static void TestOpenFailures(void) {
    static const char kNoHeader[] = "This is no PDF file at all.\n";
    TQlxSys_StreamDescriptor memory, none;
    memset(&none, 0, sizeof none);

    CHECK(QlxPdf_Document_OpenW(NULL, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Document_OpenA(&none, NULL) == NULL && Qlx_GetLastError() == 4);
    CHECK(LastMessageIs("The PDF stream is not valid."));

    g_released = 0;
    memory = MemoryOf(kNoHeader, sizeof kNoHeader - 1);
    CHECK(QlxPdf_Document_OpenW(&memory, NULL) == NULL && Qlx_GetLastError() == 16);
    CHECK(g_released == 1);

    /* A host stream failing while the file is read is a read error. */
    memory = MemoryOf(kNoHeader, sizeof kNoHeader - 1);
    memory.read = FailingRead;
    CHECK(QlxPdf_Document_OpenW(&memory, NULL) == NULL && Qlx_GetLastError() == 4);

    CHECK(OpenData("capi/collection.pdf", NULL, 19) == NULL);
    CHECK(LastMessageIs("PDF Collections are not supported."));
    CHECK(OpenData("capi/xfa.pdf", NULL, 19) == NULL);
    CHECK(LastMessageIs("The PDF contains unrendered XFA fields."));
}

/* The number of annotations on each of the document's first count pages. */
static void CountAnnotations(TQlxPdf_Document* document, int* counts, int count) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    int i;
    CHECK(QlxPdf_PageList_GetCount(pages) == count);
    for (i = 0; i < count; ++i) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, i);
        TQlxPdfAnnots_AnnotationList* annotations = QlxPdf_Page_GetAnnotations(page);
        counts[i] = QlxPdfAnnots_AnnotationList_GetCount(annotations);
        Qlx_Release(annotations);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
}

/* Opens the data file pdf with the exchange file fdf merged in; expects code. */
static TQlxPdf_Document* OpenWithFdf(const char* pdf, const char* fdf, const char* password, int code) {
    TQlxSys_StreamDescriptor pdfMemory = MemoryOfFile(DataPath(pdf));
    TQlxSys_StreamDescriptor fdfMemory = MemoryOfFile(DataPath(fdf));
    TQlxPdf_Document* document = QlxPdf_Document_OpenWithFdfA(&pdfMemory, &fdfMemory, password);
    if (Qlx_GetLastError() != code || (document == NULL) != (code != 0)) {
        fprintf(stderr, "%s with %s: code %d, expected %d\n", pdf, fdf, Qlx_GetLastError(), code);
        ++g_failures;
    }
    return document;
}

/* The exchange files of fdfopen/ add a note (its pop-up not listed of its
 * own) and a highlight to page 1 and an ink and a square to page 3; the
 * descriptors are checked first. */
static void TestOpenWithFdf(void) {
    static const char* const kExchangeFiles[] = {"fdfopen/letter.fdf", "fdfopen/letter.xfdf"};
    TQlxSys_StreamDescriptor none, memory;
    TQlxPdf_Document* document;
    int plain[3], merged[3];
    size_t i;
    memset(&none, 0, sizeof none);

    CHECK(QlxPdf_Document_OpenWithFdfA(&none, NULL, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Document_OpenWithFdfW(NULL, &none, NULL) == NULL && Qlx_GetLastError() == 3);
    memory = MemoryOfFile(DataPath("fdfopen/letter.bin"));
    CHECK(QlxPdf_Document_OpenWithFdfW(&memory, &none, NULL) == NULL && Qlx_GetLastError() == 4);
    CHECK(LastMessageIs("The FDF stream is not valid."));

    document = OpenData("fdfopen/letter.bin", NULL, 0);
    if (document == NULL) return;
    CountAnnotations(document, plain, 3);
    CloseDocument(document);
    for (i = 0; i < sizeof kExchangeFiles / sizeof kExchangeFiles[0]; ++i) {
        document = OpenWithFdf("fdfopen/letter.bin", kExchangeFiles[i], NULL, 0);
        if (document == NULL) continue;
        CountAnnotations(document, merged, 3);
        if (merged[0] != plain[0] + 2 || merged[1] != plain[1] || merged[2] != plain[2] + 2) {
            fprintf(stderr, "%s: %d %d %d annotations\n", kExchangeFiles[i], merged[0], merged[1], merged[2]);
            ++g_failures;
        }
        CHECK(QlxPdf_Document_Close(document));
    }

    document = OpenWithFdf("fdfopen/locked.bin", "fdfopen/locked.fdf", "secret", 0);
    if (document != NULL) CHECK(QlxPdf_Document_Close(document));
    /* The merge opens the PDF for it and reports failing to open the source. */
    CHECK(OpenWithFdf("fdfopen/locked.bin", "fdfopen/locked.fdf", "wrong", 16) == NULL);
    /* A PDF in place of the exchange file is neither FDF nor XFDF. */
    CHECK(OpenWithFdf("fdfopen/letter.bin", "fdfopen/letter.bin", NULL, 3) == NULL);
}

/* Writes the file at from to the path to, with the first occurrence of
 * what (if given) replaced by with, of the same length. */
static void WriteCopy(const char* from, const char* to, const char* what, const char* with) {
    FILE *in = fopen(from, "rb"), *out = fopen(to, "wb");
    static char bytes[1 << 16];
    size_t size = in != NULL ? fread(bytes, 1, sizeof bytes, in) : 0;
    CHECK(in != NULL && out != NULL && size > 0 && size < sizeof bytes);
    if (what != NULL) {
        char* found = NULL;
        size_t at;
        for (at = 0; found == NULL && at + strlen(what) <= size; ++at)
            if (memcmp(bytes + at, what, strlen(what)) == 0) found = bytes + at;
        CHECK(found != NULL && strlen(with) == strlen(what));
        if (found != NULL) memcpy(found, with, strlen(with));
    }
    if (out != NULL) CHECK(fwrite(bytes, 1, size, out) == size);
    if (in != NULL) fclose(in);
    if (out != NULL) fclose(out);
}

/* An exchange file opened from its path in place of its PDF finds the PDF it
 * names beside it and shows it with its annotations merged in; a name that
 * could lead out of its folder is refused as a file that cannot be
 * opened, not as a corrupt one. */
static void TestExchangeFilesNamingTheirPdf(const char* out) {
    static const struct {
        const char* file;
        const char* what;
        const char* with;
        int code;
    } kCases[] = {
        {"letter.fdf", NULL, NULL, 0},
        {"letter.xfdf", NULL, NULL, 0},
        {"letter.fdf", "(letter.pdf)", "(/etter.pdf)", 16},
        {"letter.xfdf", "\"letter.pdf\"", "\"../ter.pdf\"", 16},
    };
    char path[1024], source[1024];
    int plain[3], merged[3];
    size_t i;
    TQlxPdf_Document* document = OpenData("fdfopen/letter.bin", NULL, 0);
    if (document == NULL) return;
    CountAnnotations(document, plain, 3);
    CloseDocument(document);
    snprintf(path, sizeof path, "%s/letter.pdf", out);
    WriteCopy(DataPath("fdfopen/letter.bin"), path, NULL, NULL);
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        TQlxSys_StreamDescriptor stream;
        snprintf(source, sizeof source, "fdfopen/%s", kCases[i].file);
        snprintf(path, sizeof path, "%s/%d-%s", out, (int)i, kCases[i].file);
        WriteCopy(DataPath(source), path, kCases[i].what, kCases[i].with);
        CHECK(QlxSys_PathStreamDescriptor_CreateA(&stream, path, true));
        document = QlxPdf_Document_OpenA(&stream, NULL);
        if (Qlx_GetLastError() != kCases[i].code || (document == NULL) != (kCases[i].code != 0)) {
            fprintf(stderr, "%s: code %d, expected %d\n", path, Qlx_GetLastError(), kCases[i].code);
            ++g_failures;
        }
        if (document == NULL) {
            CHECK(LastMessageIs("The file couldn't be opened."));
        } else {
            CountAnnotations(document, merged, 3);
            CHECK(merged[0] == plain[0] + 2 && merged[1] == plain[1] && merged[2] == plain[2] + 2);
            CHECK(QlxPdf_Document_Close(document));
        }
        QlxSys_PathStreamDescriptor_Close(&stream);
    }
}

/* Files of later versions than the codes know read as the nearest one. */
static void TestConformance(void) {
    static const struct {
        const char* path;
        TQlxPdf_Conformance conformance;
    } kCases[] = {
        {"compliance/plain-1.4.pdf", 0x1400}, {"compliance/plain-1.7.pdf", 0x1700},
        {"compliance/plain-2.0.pdf", 0x2000}, {"compliance/pdfaid-1U.pdf", 0x1400},
        {"compliance/pdfaid-2b.pdf", 0x1400}, {"compliance/gs-pdfa1.pdf", 0x1401},
        {"compliance/gs-pdfa2.pdf", 0x1701},  {"compliance/gs-pdfa3.pdf", 0x1711},
        {"compliance/pdfaid-2U.pdf", 0x1702}, {"compliance/pdfaid-1B-1.7.pdf", 0x1401},
        {"capi/header-1.8.pdf", 0x1700},      {"capi/header-1.9.pdf", 0x1700},
        {"capi/header-2.01.pdf", 0x2000},     {"capi/header-1.dot.pdf", 0x1400},
        {"capi/header-0.9.pdf", 0x1400},      {"capi/header-3.0.pdf", 0x1400},
    };
    size_t i;
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        TQlxPdf_Document* document = OpenData(kCases[i].path, NULL, 0);
        if (document == NULL) continue;
        if (QlxPdf_Document_GetConformance(document) != kCases[i].conformance || Qlx_GetLastError() != 0) {
            fprintf(stderr, "%s: conformance %#x\n", kCases[i].path,
                    QlxPdf_Document_GetConformance(document));
            ++g_failures;
        }
        /* A handle held past its close is invalid. */
        Qlx_AddRef(document);
        CloseDocument(document);
        CHECK(QlxPdf_Document_GetConformance(document) == 0 && Qlx_GetLastError() == 2);
        Qlx_Release(document);
    }
}

static void TestPasswords(void) {
    static const char* const kFiles[] = {"pdffiles/encrypted/rc4-128.pdf", "pdffiles/encrypted/aes-128.pdf",
                                         "pdffiles/encrypted/aes-256.pdf"};
    static const unsigned short kUser[] = {'u', 's', 'e', 'r', 0};
    size_t i;
    for (i = 0; i < 3; ++i) {
        TQlxPdf_Document* document;
        TQlxSys_StreamDescriptor memory;
        CHECK(OpenData(kFiles[i], NULL, 17) == NULL);
        CHECK(OpenData(kFiles[i], "wrong", 17) == NULL);
        if ((document = OpenData(kFiles[i], "user", 0)) != NULL) CloseDocument(document);
        if ((document = OpenData(kFiles[i], "owner", 0)) != NULL) CloseDocument(document);
        memory = MemoryOfFile(DataPath(kFiles[i]));
        document = QlxPdf_Document_OpenW(&memory, kUser);
        CHECK(document != NULL && Qlx_GetLastError() == 0);
        if (document != NULL) CloseDocument(document);
    }
    /* No user password: anyone opens it. */
    {
        TQlxPdf_Document* document = OpenData("pdffiles/encrypted/rc4-40.pdf", NULL, 0);
        if (document != NULL) CloseDocument(document);
    }
}

/* ---- Pages of an opened document ------------------------------------------------- */

static void TestBoxes(void) {
    /* Sizes, rotations and media boxes as displayed, of capi/boxes.pdf. */
    static const struct {
        double width, height;
        TQlxPdf_Rotation rotation;
        double media[4];
    } kPages[] = {
        {792, 612, 90, {0, 0, 792, 612}},  {500, 700, 0, {-50, -50, 562, 742}},
        {792, 612, 270, {0, 0, 792, 612}}, {612, 792, 0, {0, 0, 612, 792}},
        {612, 792, 0, {0, 0, 612, 792}},   {700, 500, 90, {-50, -50, 750, 550}},
        {612, 792, 0, {0, 0, 612, 792}},   {612, 792, 0, {0, 0, 612, 792}},
    };
    TQlxPdf_Document* document = OpenData("capi/boxes.pdf", NULL, 0);
    TQlxPdf_PageList *pages, *range, *empty;
    TQlxPdf_Page *page, *kept;
    TQlxGeomReal_Size size;
    TQlxGeomReal_Rectangle box;
    int i;
    if (document == NULL) return;
    pages = QlxPdf_Document_GetPages(document);
    CHECK(QlxPdf_PageList_GetCount(pages) == 8 && Qlx_GetLastError() == 0);
    for (i = 0; i < 8; ++i) {
        page = QlxPdf_PageList_Get(pages, i);
        CHECK(page != NULL && QlxPdf_Page_GetSize(page, &size));
        CHECK(fabs(size.width - kPages[i].width) < 1e-3 && fabs(size.height - kPages[i].height) < 1e-3);
        CHECK(QlxPdf_Page_GetRotation(page) == kPages[i].rotation);
        CHECK(QlxPdf_Page_GetMediaBox(page, &box));
        CHECK(SameRectangle(&box, kPages[i].media[0], kPages[i].media[1], kPages[i].media[2],
                            kPages[i].media[3]));
        if (i == 4) {
            /* Only the page's own boxes count. */
            CHECK(!QlxPdf_Page_GetBleedBox(page, &box) && Qlx_GetLastError() == 0);
            CHECK(QlxPdf_Page_GetTrimBox(page, &box) && SameRectangle(&box, 10, 20, 600, 780));
            CHECK(QlxPdf_Page_GetArtBox(page, &box) && SameRectangle(&box, 30, 40, 500, 700));
        }
        Qlx_Release(page);
    }

    page = QlxPdf_PageList_Get(pages, 0);
    CHECK(!QlxPdf_Page_GetSize(page, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdf_Page_GetMediaBox(page, NULL) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdf_Page_UpdateSize(page, &box) && Qlx_GetLastError() == 1);
    CHECK(LastMessageIs("The document is not writable."));
    CHECK(!QlxPdf_Page_Rotate(page, 90) && Qlx_GetLastError() == 1);
    /* An opened page's content takes no generator. */
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    CHECK(content != NULL && QlxPdfContent_ContentGenerator_New(content, false) == NULL &&
          Qlx_GetLastError() == 3);
    CHECK(LastMessageIs("The document is not writable."));
    Qlx_Release(content);
    TQlxPdfForms_SignatureFieldList* signatures = QlxPdf_Document_GetSignatureFields(document);
    CHECK(signatures != NULL && QlxPdfForms_SignatureFieldList_GetCount(signatures) == 0 &&
          Qlx_GetLastError() == 0);
    Qlx_Release(signatures);
    CHECK(QlxPdf_PageList_Copy(document, pages, NULL) == NULL && Qlx_GetLastError() == 1);
    CHECK(!QlxPdf_PageList_Add(pages, page) && Qlx_GetLastError() == 1);
    CHECK(LastMessageIs("The document is not writable."));
    Qlx_Release(page);

    CHECK(QlxPdf_PageList_Get(pages, -1) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_PageList_Get(pages, 8) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_PageList_GetRange(pages, 6, 3) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_PageList_GetRange(pages, 1, -1) == NULL && Qlx_GetLastError() == 3);
    empty = QlxPdf_PageList_GetRange(pages, -5, 0);
    CHECK(empty != NULL && QlxPdf_PageList_GetCount(empty) == 0);
    range = QlxPdf_PageList_GetRange(pages, 2, 3);
    CHECK(QlxPdf_PageList_GetCount(range) == 3);
    CHECK(QlxPdf_PageList_Get(range, 3) == NULL && Qlx_GetLastError() == 3);
    kept = QlxPdf_PageList_Get(range, 0); /* the document's third page */
    CHECK(QlxPdf_Page_GetRotation(kept) == 270);
    /* Handles of one page are equal. */
    page = QlxPdf_PageList_Get(pages, 2);
    CHECK(page != kept && Qlx_Equals(page, kept) && Qlx_GetHashCode(page) == Qlx_GetHashCode(kept));
    Qlx_Release(page);

    /* Handles kept past the document are invalid, also once it is gone. */
    CloseDocument(document);
    CHECK(!QlxPdf_Page_GetSize(kept, &size) && Qlx_GetLastError() == 2);
    CHECK(QlxPdf_PageList_GetCount(range) == -1 && Qlx_GetLastError() == 2);
    CHECK(QlxPdf_PageList_Get(pages, 0) == NULL && Qlx_GetLastError() == 2);
    Qlx_Release(kept);
    Qlx_Release(range);
    Qlx_Release(empty);
    Qlx_Release(pages);
}

/* ---- Creating ------------------------------------------------------------------------- */

static int64_t FailingWrite(void* handle, const void* buffer, size_t size) {
    (void)handle, (void)buffer, (void)size;
    return -1;
}

static void TestCreateFailures(void) {
    static const unsigned short kUnicode[] = {'p', 0x263A, 0};
    const TQlxPdf_Conformance pdfa2b = 0x1701, pdf14 = 0x1400, pdf17 = 0x1700;
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA("user", "owner", -1);
    TQlxPdf_Encryption* unicode = QlxPdf_Encryption_NewW(NULL, kUnicode, -1);
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document;

    CHECK(QlxPdf_Document_Create(NULL, NULL, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Document_CreateWithFdf(NULL, NULL, NULL, NULL) == NULL && Qlx_GetLastError() == 3);

    /* The library reads back what it wrote: a stream it cannot read is
     * refused at once. */
    memory = MemoryOf("", 0);
    memory.read = NULL;
    g_released = 0;
    CHECK(QlxPdf_Document_Create(&memory, NULL, NULL) == NULL && Qlx_GetLastError() == 4);
    CHECK(g_released == 1);
    /* Nor can it read back without seeking. */
    memory = MemoryOf("", 0);
    memory.seek = NULL;
    CHECK(QlxPdf_Document_Create(&memory, NULL, NULL) == NULL && Qlx_GetLastError() == 4);

    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    memory.release = CountRelease;
    CHECK(QlxPdf_Document_Create(&memory, &pdfa2b, encryption) == NULL && Qlx_GetLastError() == 3);
    CHECK(LastMessageIs("PDF/A files must not be encrypted."));
    CHECK(QlxPdf_Document_Create(&memory, &pdf14, unicode) == NULL && Qlx_GetLastError() == 18);
    CHECK(
        LastMessageIs("The conformance level must be greater than or equal to PDF 1.7 when Unicode "
                      "passwords are used."));
    document = QlxPdf_Document_Create(&memory, &pdf17, unicode);
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Document_GetConformance(document) == 0x1700);
    CloseDocument(document);
    document = QlxPdf_Document_Create(&memory, &pdfa2b, NULL);
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Document_GetConformance(document) == 0x1701);
    CloseDocument(document);
    QlxSys_MemoryStreamDescriptor_Close(&memory);

    /* A write failing when the file is written at close. */
    memory = MemoryOf("", 0);
    memory.write = FailingWrite;
    document = QlxPdf_Document_Create(&memory, NULL, NULL);
    CHECK(document != NULL);
    g_released = 0;
    CHECK(!QlxPdf_Document_Close(document) && Qlx_GetLastError() == 4);
    CHECK(g_released == 1);

    Qlx_Release(encryption);
    Qlx_Release(unicode);
}

/* Writes a document with encryption and the conformance (NULL for none)
 * into the file OUT/name; the next step reads its encryption with qpdf. */
static void CreateEncrypted(const char* out, const char* name, const TQlxPdf_Conformance* conformance) {
    char path[1024];
    TQlxSys_StreamDescriptor file;
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA("user", "owner", -1);
    TQlxPdf_Document* document;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* page;
    const TQlxGeomReal_Size a4 = {595, 842};
    snprintf(path, sizeof path, "%s/%s", out, name);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, false));
    document = QlxPdf_Document_Create(&file, conformance, encryption);
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    Qlx_Release(encryption);
    if (document == NULL) return;
    pages = QlxPdf_Document_GetPages(document);
    page = QlxPdf_Page_Create(document, &a4);
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(page);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(document) && Qlx_GetLastError() == 0);
    QlxSys_PathStreamDescriptor_Close(&file);
}

/* Three pages of different sizes into OUT/pages.pdf, and what the page
 * functions allow before and after a page is appended. */
static void CreatePages(const char* out) {
    static const TQlxGeomReal_Size kSizes[] = {{595, 842}, {612, 792}, {200, 300}};
    char path[1024];
    TQlxSys_StreamDescriptor file;
    TQlxPdf_Document *document, *opened;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page *page, *first = NULL;
    TQlxGeomReal_Size size;
    TQlxGeomReal_Rectangle box = {0, 0, 100, 100};
    int i;
    snprintf(path, sizeof path, "%s/pages.pdf", out);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, false));
    file.release = CountRelease;
    document = QlxPdf_Document_Create(&file, NULL, NULL);
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    if (document == NULL) return;
    CHECK(QlxPdf_Page_Create(document, NULL) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Page_Create(NULL, &kSizes[0]) == NULL && Qlx_GetLastError() == 3);
    pages = QlxPdf_Document_GetPages(document);
    CHECK(QlxPdf_PageList_GetCount(pages) == 0);
    CHECK(QlxPdf_PageList_GetRange(pages, 0, 0) == NULL && Qlx_GetLastError() == 1);
    CHECK(LastMessageIs("The list's document is not an input document."));
    for (i = 0; i < 3; ++i) {
        page = QlxPdf_Page_Create(document, &kSizes[i]);
        CHECK(page != NULL && Qlx_GetLastError() == 0);
        /* Not counted before it is added. */
        CHECK(QlxPdf_PageList_GetCount(pages) == i);
        CHECK(QlxPdf_PageList_Add(pages, page) && Qlx_GetLastError() == 0);
        CHECK(QlxPdf_PageList_GetCount(pages) == i + 1);
        if (i == 0)
            first = page;
        else
            Qlx_Release(page);
    }
    /* An appended page is written: it reads back, but no longer changes. */
    CHECK(!QlxPdf_PageList_Add(pages, first) && Qlx_GetLastError() == 3);
    CHECK(LastMessageIs("The page has already been added."));
    CHECK(!QlxPdf_Page_UpdateSize(first, &box) && Qlx_GetLastError() == 3);
    CHECK(!QlxPdf_Page_Rotate(first, 90) && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Page_GetSize(first, &size) && size.width == 595 && size.height == 842);

    /* A page of another document is refused. */
    opened = OpenData("capi/boxes.pdf", NULL, 0);
    if (opened != NULL) {
        TQlxPdf_PageList* foreign = QlxPdf_Document_GetPages(opened);
        page = QlxPdf_PageList_Get(foreign, 0);
        CHECK(!QlxPdf_PageList_Add(pages, page) && Qlx_GetLastError() == 3);
        CHECK(LastMessageIs("The page object belongs to a different document."));
        CHECK(QlxPdf_Page_Create(opened, &kSizes[0]) == NULL && Qlx_GetLastError() == 3);
        CHECK(LastMessageIs("The document is not writable."));
        Qlx_Release(page);
        Qlx_Release(foreign);
        CloseDocument(opened);
    }

    g_released = 0;
    CHECK(QlxPdf_Document_Close(document) && Qlx_GetLastError() == 0);
    CHECK(g_released == 1);
    CHECK(!QlxPdf_Page_GetSize(first, &size) && Qlx_GetLastError() == 2);
    Qlx_Release(first);
    Qlx_Release(pages);
    QlxSys_PathStreamDescriptor_Close(&file);
}

/* Changing a page before it is appended, read back from the written file. */
static void TestChangedPages(void) {
    const TQlxGeomReal_Size letter = {612, 792};
    const TQlxGeomReal_Rectangle inner = {50, 50, 550, 750};
    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* page;
    TQlxGeomReal_Size size;
    TQlxGeomReal_Rectangle box;
    /* Kept by the test, to be opened again. */
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    document = QlxPdf_Document_Create(&memory, NULL, NULL);
    pages = QlxPdf_Document_GetPages(document);
    page = QlxPdf_Page_Create(document, &letter);
    CHECK(QlxPdf_Page_UpdateSize(page, &inner) && Qlx_GetLastError() == 0);
    CHECK(!QlxPdf_Page_UpdateSize(page, NULL) && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Page_Rotate(page, 270) && QlxPdf_Page_Rotate(page, 180));
    CHECK(QlxPdf_Page_GetRotation(page) == 90);
    CHECK(QlxPdf_Page_GetSize(page, &size) && size.width == 700 && size.height == 500);
    CHECK(QlxPdf_Page_GetMediaBox(page, &box) && SameRectangle(&box, -50, -62, 742, 550));
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(page);
    /* Released without closing: the last release closes and writes it. */
    Qlx_Release(document);
    CHECK(Qlx_GetLastError() == 0 && QlxPdf_PageList_GetCount(pages) == -1);
    Qlx_Release(pages);

    document = QlxPdf_Document_OpenW(&memory, NULL);
    CHECK(document != NULL);
    if (document != NULL) {
        pages = QlxPdf_Document_GetPages(document);
        page = QlxPdf_PageList_Get(pages, 0);
        CHECK(QlxPdf_Page_GetSize(page, &size) && size.width == 700 && size.height == 500);
        CHECK(QlxPdf_Page_GetRotation(page) == 90);
        Qlx_Release(page);
        Qlx_Release(pages);
        CHECK(QlxPdf_Document_Close(document));
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

static int RunChecks(const char* out) {
    const TQlxPdf_Conformance pdf16 = 0x1600, pdf14 = 0x1400, pdf12 = 0x1200;
    TestOpenFailures();
    TestOpenWithFdf();
    TestExchangeFilesNamingTheirPdf(out);
    TestConformance();
    TestPasswords();
    TestBoxes();
    TestCreateFailures();
    TestChangedPages();
    CreateEncrypted(out, "encrypted.pdf", NULL);
    CreateEncrypted(out, "encrypted-1.6.pdf", &pdf16);
    CreateEncrypted(out, "encrypted-1.4.pdf", &pdf14);
    CreateEncrypted(out, "encrypted-1.2.pdf", &pdf12);
    CreatePages(out);
    return CHECK_RESULT();
}

/* ---- Threads ----------------------------------------------------------------------- */

enum { kThreadPages = 200 };

static TQlxPdf_Page* g_handed[kThreadPages];
static int g_handedCount;
static pthread_mutex_t g_handedLock = PTHREAD_MUTEX_INITIALIZER;

static void* ReleaseHanded(void* unused) {
    int released = 0;
    (void)unused;
    while (released < kThreadPages) {
        TQlxPdf_Page* page = NULL;
        pthread_mutex_lock(&g_handedLock);
        if (released < g_handedCount) page = g_handed[released];
        pthread_mutex_unlock(&g_handedLock);
        if (page == NULL) continue;
        Qlx_Release(page);
        ++released;
    }
    return NULL;
}

/* Page handles go to another thread, which releases them while this one
 * creates and appends more (and so cleans released handles up). */
static int RunThreads(void) {
    const TQlxGeomReal_Size size = {100, 100};
    TQlxSys_StreamDescriptor memory = MemoryOf("", 0);
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, NULL, NULL);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    pthread_t releaser;
    int i;
    CHECK(pthread_create(&releaser, NULL, ReleaseHanded, NULL) == 0);
    for (i = 0; i < kThreadPages; ++i) {
        TQlxPdf_Page* page = QlxPdf_Page_Create(document, &size);
        CHECK(QlxPdf_PageList_Add(pages, page));
        pthread_mutex_lock(&g_handedLock);
        g_handed[g_handedCount++] = page;
        pthread_mutex_unlock(&g_handedLock);
    }
    CHECK(pthread_join(releaser, NULL) == 0);
    CHECK(QlxPdf_PageList_GetCount(pages) == kThreadPages);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(document));
    return CHECK_RESULT();
}

/* ---- Survey ------------------------------------------------------------------------ */

/* The raw box as page 1 shows it: seen from the crop box's corner, turned
 * by the rotation. */
static TQlxGeomReal_Rectangle Displayed(const double media[4], const double crop[4], int rotation) {
    double l = media[0], b = media[1], r = media[2], t = media[3];
    TQlxGeomReal_Rectangle shown;
    switch (((rotation % 360) + 360) % 360) {
        case 90:
            shown.left = b - crop[1], shown.bottom = crop[2] - r, shown.right = t - crop[1],
            shown.top = crop[2] - l;
            break;
        case 180:
            shown.left = crop[2] - r, shown.bottom = crop[3] - t, shown.right = crop[2] - l,
            shown.top = crop[3] - b;
            break;
        case 270:
            shown.left = crop[3] - t, shown.bottom = l - crop[0], shown.right = crop[3] - b,
            shown.top = r - crop[0];
            break;
        case 0:
            shown.left = l - crop[0], shown.bottom = b - crop[1], shown.right = r - crop[0],
            shown.top = t - crop[1];
            break;
        default:
            shown.left = l, shown.bottom = b, shown.right = r, shown.top = t;
    }
    return shown;
}

static void SurveyFile(int expectedPages, const double media[4], const double crop[4], int rotation,
                       const char* path) {
    TQlxSys_StreamDescriptor memory = MemoryOfFile(path);
    TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, NULL);
    const int code = Qlx_GetLastError();
    const int refusal = expectedPages == -2 ? 17 : 16;
    if ((document == NULL) == (code == 0) || (document == NULL && (expectedPages >= 0 || code != refusal))) {
        fprintf(stderr, "%s: %s with code %d\n", path, document != NULL ? "opened" : "refused", code);
        ++g_failures;
    }
    if (document == NULL) return;
    {
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        const int count = QlxPdf_PageList_GetCount(pages);
        if (expectedPages >= 0 && count != expectedPages) {
            fprintf(stderr, "%s: %d pages, qpdf %d\n", path, count, expectedPages);
            ++g_failures;
        }
        if (count > 0 && expectedPages > 0 && rotation >= 0) {
            TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
            const TQlxGeomReal_Rectangle shown = Displayed(media, crop, rotation);
            TQlxGeomReal_Rectangle box;
            /* pdfinfo prints two decimals. */
            if (!QlxPdf_Page_GetMediaBox(page, &box) || fabs(box.left - shown.left) > 0.01 ||
                fabs(box.bottom - shown.bottom) > 0.01 || fabs(box.right - shown.right) > 0.01 ||
                fabs(box.top - shown.top) > 0.01) {
                fprintf(stderr, "%s: media box %g %g %g %g, expected %g %g %g %g\n", path, box.left,
                        box.bottom, box.right, box.top, shown.left, shown.bottom, shown.right, shown.top);
                ++g_failures;
            }
            Qlx_Release(page);
        }
        Qlx_Release(pages);
    }
    CHECK(QlxPdf_Document_Close(document));
}

static int RunSurvey(const char* manifest) {
    char line[2048];
    int files = 0;
    FILE* list = fopen(manifest, "r");
    if (list == NULL) return 2;
    while (fgets(line, sizeof line, list) != NULL) {
        double media[4], crop[4];
        int pages, rotation, consumed = 0;
        if (sscanf(line, "%d %lf %lf %lf %lf %lf %lf %lf %lf %d %n", &pages, &media[0], &media[1], &media[2],
                   &media[3], &crop[0], &crop[1], &crop[2], &crop[3], &rotation, &consumed) < 10 ||
            consumed == 0)
            continue;
        line[strcspn(line, "\n")] = 0;
        SurveyFile(pages, media, crop, rotation, line + consumed);
        ++files;
    }
    fclose(list);
    printf("%d files surveyed\n", files);
    return files > 0 ? CHECK_RESULT() : 2;
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "checks") == 0) {
        g_data = argv[2];
        return RunChecks(argv[3]);
    }
    if (argc == 2 && strcmp(argv[1], "threads") == 0) return RunThreads();
    if (argc == 3 && strcmp(argv[1], "survey") == 0) return RunSurvey(argv[2]);
    fprintf(stderr, "usage: %s checks DATA OUT | threads | survey MANIFEST\n", argv[0]);
    return 2;
}
