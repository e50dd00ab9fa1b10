/* Misuse a C host can make, each answered with the code the interface gives
 * for that case elsewhere and the code's message: handles of one type passed
 * for another, streams without the callbacks a use needs, sizes, rotations
 * and conformance codes out of range, and encrypted files no password of
 * the standard handler opens. Argument: the tests/data folder. */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static const char* g_data;

static int LastMessageIs(const char* text) {
    char buffer[256];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* Whether the last error has code and the code's own message. */
static int Failed(int code, const char* message) {
    if (Qlx_GetLastError() == code && LastMessageIs(message)) return 1;
    fprintf(stderr, "code %d, expected %d \"%s\"\n", Qlx_GetLastError(), code, message);
    return 0;
}

static const char kIllegalState[] = "The object is in an illegal state";
static const char kIllegalArgument[] = "An illegal argument was passed";
static const char kReadWrite[] = "An error occurred while reading or writing";

static void FreeMemory(void* handle) {
    TQlxSys_StreamDescriptor memory;
    memset(&memory, 0, sizeof memory);
    memory.handle = handle;
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

/* A memory descriptor holding the data file, freed when the library
 * releases it. */
static TQlxSys_StreamDescriptor MemoryOfFile(const char* name) {
    TQlxSys_StreamDescriptor memory;
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", g_data, name);
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    memory.release = FreeMemory;
    AppendFile(&memory, path);
    return memory;
}

static TQlxSys_StreamDescriptor EmptyMemory(void) {
    TQlxSys_StreamDescriptor memory;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    memory.release = FreeMemory;
    return memory;
}

/* ---- Handles of another type ----------------------------------------------------- */

/* One export that takes a handle of one type, called with any handle; true
 * when it failed. */
typedef struct {
    const char* name;
    int (*call)(void* handle);
} TCall;

/* Gives back a handle a call returned; true when it returned none. */
static int NoHandle(void* handle) {
    Qlx_Release(handle);
    return handle == NULL;
}

static int GetPages(void* h) {
    return NoHandle(QlxPdf_Document_GetPages((TQlxPdf_Document*)h));
}
static int GetConformance(void* h) {
    return QlxPdf_Document_GetConformance((TQlxPdf_Document*)h) == 0;
}
static int GetOutline(void* h) {
    return NoHandle(QlxPdf_Document_GetOutline((TQlxPdf_Document*)h));
}
static int GetCount(void* h) {
    return QlxPdf_PageList_GetCount((TQlxPdf_PageList*)h) == -1;
}
static int GetPage(void* h) {
    return NoHandle(QlxPdf_PageList_Get((TQlxPdf_PageList*)h, 0));
}
static int GetRange(void* h) {
    return NoHandle(QlxPdf_PageList_GetRange((TQlxPdf_PageList*)h, 0, 1));
}
static int AddTo(void* h) {
    return !QlxPdf_PageList_Add((TQlxPdf_PageList*)h, NULL);
}
static int GetSize(void* h) {
    TQlxGeomReal_Size size;
    return !QlxPdf_Page_GetSize((TQlxPdf_Page*)h, &size);
}
static int GetMediaBox(void* h) {
    TQlxGeomReal_Rectangle box;
    return !QlxPdf_Page_GetMediaBox((TQlxPdf_Page*)h, &box);
}
static int UpdateSize(void* h) {
    TQlxGeomReal_Rectangle box = {0, 0, 100, 100};
    return !QlxPdf_Page_UpdateSize((TQlxPdf_Page*)h, &box);
}
static int Rotate(void* h) {
    return !QlxPdf_Page_Rotate((TQlxPdf_Page*)h, 90);
}
static int GetRotation(void* h) {
    return QlxPdf_Page_GetRotation((TQlxPdf_Page*)h) == 0;
}
static int GetContent(void* h) {
    return NoHandle(QlxPdf_Page_GetContent((TQlxPdf_Page*)h));
}
static int GetPermissions(void* h) {
    return QlxPdf_Encryption_GetPermissions((TQlxPdf_Encryption*)h) == 0;
}
static int GetQuadrilaterals(void* h) {
    return QlxGeomReal_QuadrilateralList_GetCount((TQlxGeomReal_QuadrilateralList*)h) == -1;
}

/* Every export in the table refuses every handle but its own type's with
 * code 2; given its own type it does not fail that way. */
static void TestHandleTypes(void) {
    static const TCall kDocument[] = {
        {"GetPages", GetPages}, {"GetConformance", GetConformance}, {"GetOutline", GetOutline}};
    static const TCall kList[] = {
        {"GetCount", GetCount}, {"Get", GetPage}, {"GetRange", GetRange}, {"Add", AddTo}};
    static const TCall kPage[] = {{"GetSize", GetSize},         {"GetMediaBox", GetMediaBox},
                                  {"UpdateSize", UpdateSize},   {"Rotate", Rotate},
                                  {"GetRotation", GetRotation}, {"GetContent", GetContent}};
    static const TCall kEncryption[] = {{"GetPermissions", GetPermissions}};
    static const TCall kQuadrilaterals[] = {{"GetCount", GetQuadrilaterals}};
    const TQlxGeomReal_Size letter = {612, 792};
    TQlxSys_StreamDescriptor memory = EmptyMemory();
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, NULL, NULL);
    TQlxPdf_PageList* list = QlxPdf_Document_GetPages(document);
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA("user", "owner", -1);
    TQlxGeomReal_QuadrilateralList* quadrilaterals = QlxGeomReal_QuadrilateralList_New();
    const struct {
        const char* type;
        void* handle;
        const TCall* calls;
        size_t count;
    } kTypes[] = {
        {"document", document, kDocument, sizeof kDocument / sizeof *kDocument},
        {"page list", list, kList, sizeof kList / sizeof *kList},
        {"page", page, kPage, sizeof kPage / sizeof *kPage},
        {"encryption", encryption, kEncryption, 1},
        {"quadrilateral list", quadrilaterals, kQuadrilaterals, 1},
    };
    const size_t types = sizeof kTypes / sizeof *kTypes;
    size_t export, given, i;
    CHECK(document != NULL && list != NULL && page != NULL);

    for (export = 0; export < types; ++export)
        for (i = 0; i < kTypes[export].count; ++i)
            for (given = 0; given < types; ++given) {
                const int failed = kTypes[export].calls[i].call(kTypes[given].handle);
                const int illegalState = Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE;
                if (given == export ? illegalState : !(failed && Failed(2, kIllegalState))) {
                    fprintf(stderr, "%s %s given a %s: failed %d, code %d\n", kTypes[export].type,
                            kTypes[export].calls[i].name, kTypes[given].type, failed, Qlx_GetLastError());
                    ++g_failures;
                }
            }

    /* The creation and copy exports answer an unusable document with 3, and
     * Add an unusable page with 3, as they answer NULL. */
    CHECK(QlxPdf_Page_Create((TQlxPdf_Document*)page, &letter) == NULL && Failed(3, kIllegalArgument));
    CHECK(!QlxPdf_PageList_Add(list, (TQlxPdf_Page*)document) && Failed(3, kIllegalArgument));
    /* An encryption that is a handle of another type is no encryption. */
    memory = EmptyMemory();
    CHECK(QlxPdf_Document_Create(&memory, NULL, (TQlxPdf_Encryption*)page) == NULL &&
          Failed(2, kIllegalState));

    CHECK(QlxPdf_PageList_Add(list, page));
    Qlx_Release(page);
    Qlx_Release(list);
    Qlx_Release(encryption);
    Qlx_Release(quadrilaterals);
    CHECK(QlxPdf_Document_Close(document));
}

/* ---- Closing ---------------------------------------------------------------------- */

/* The four close exports, each called with any handle. */
static int CloseDocument(void* h) {
    return QlxPdf_Document_Close((TQlxPdf_Document*)h);
}
static int CloseContentGenerator(void* h) {
    return QlxPdfContent_ContentGenerator_Close((TQlxPdfContent_ContentGenerator*)h);
}
static int ClosePathGenerator(void* h) {
    return QlxPdfContent_PathGenerator_Close((TQlxPdfContent_PathGenerator*)h);
}
static int CloseTextGenerator(void* h) {
    return QlxPdfContent_TextGenerator_Close((TQlxPdfContent_TextGenerator*)h);
}

/* Whether each handle is still usable, each through an export of its own. */
static int UsableHandles(TQlxPdf_Document* document, TQlxPdfContent_ContentGenerator* content,
                         TQlxPdfContent_PathGenerator* path, TQlxPdfContent_TextGenerator* text) {
    const TQlxGeomReal_Point origin = {0, 0};
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    const int usable = pages != NULL && QlxPdfContent_ContentGenerator_Save(content) &&
                       QlxPdfContent_PathGenerator_MoveTo(path, &origin) &&
                       QlxPdfContent_TextGenerator_ShowA(text, "a");
    Qlx_Release(pages);
    return usable;
}

/* A close given a handle of another kind refuses it with code 2 and leaves
 * it open; a second close answers code 2, and gives back nothing of a
 * handle its caller still references (one reference added). */
static void TestCloses(void) {
    static const TCall kCloses[] = {{"document", CloseDocument},
                                    {"content generator", CloseContentGenerator},
                                    {"path generator", ClosePathGenerator},
                                    {"text generator", CloseTextGenerator}};
    const TQlxGeomReal_Size letter = {612, 792};
    const TQlxGeomReal_Point start = {72, 700};
    TQlxSys_StreamDescriptor memory = EmptyMemory();
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, NULL, NULL);
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(content, false);
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* lines = QlxPdfContent_PathGenerator_New(path);
    TQlxPdfContent_Font* font = QlxPdfContent_Font_CreateFromSystemA(document, "DejaVu Sans", NULL, true);
    TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
    TQlxPdfContent_TextGenerator* words = QlxPdfContent_TextGenerator_New(text, font, 12, &start);
    void* const handles[] = {document, generator, lines, words};
    size_t close, given;
    CHECK(document != NULL && generator != NULL && lines != NULL && words != NULL);

    for (close = 0; close < 4; ++close)
        for (given = 0; given < 4; ++given) {
            if (given == close) continue;
            if (kCloses[close].call(handles[given]) || !Failed(2, kIllegalState)) {
                fprintf(stderr, "%s close given a %s: not refused\n", kCloses[close].name,
                        kCloses[given].name);
                ++g_failures;
            }
        }
    CHECK(UsableHandles(document, generator, lines, words));

    for (close = 4; close-- > 0;) {
        Qlx_AddRef(handles[close]);
        CHECK(kCloses[close].call(handles[close]));
        if (kCloses[close].call(handles[close]) || !Failed(2, kIllegalState)) {
            fprintf(stderr, "%s closed twice: not refused\n", kCloses[close].name);
            ++g_failures;
        }
        Qlx_Release(handles[close]);
    }
    /* A handle whose only reference its first close gave back is gone: a
     * second close answers code 2 without reading it. */
    memory = EmptyMemory();
    document = QlxPdf_Document_Create(&memory, NULL, NULL);
    CHECK(QlxPdf_Document_Close(document));
    CHECK(!QlxPdf_Document_Close(document) && Failed(2, kIllegalState));
    /* Null is no handle at all. */
    CHECK(!QlxPdf_Document_Close(NULL) && Failed(3, kIllegalArgument));
    Qlx_Release(text);
    Qlx_Release(font);
    Qlx_Release(path);
    Qlx_Release(content);
    Qlx_Release(page);
}

/* ---- Exceptions the layers throw ------------------------------------------------ */

/* A one-page file whose page draws content with resources, and object 5
 * when given, written into a new memory descriptor with a cross-reference
 * table at the right offsets. */
static TQlxSys_StreamDescriptor PageFile(const char* resources, const char* content, const char* fifth) {
    char objects[5][512];
    char text[4096];
    long offsets[5];
    size_t length = 0;
    const int count = fifth != NULL ? 5 : 4;
    int i;
    TQlxSys_StreamDescriptor memory = EmptyMemory();
    snprintf(objects[0], sizeof objects[0], "<< /Type /Catalog /Pages 2 0 R >>");
    snprintf(objects[1], sizeof objects[1], "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    snprintf(objects[2], sizeof objects[2],
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << %s >> /Contents 4 0 R >>",
             resources);
    snprintf(objects[3], sizeof objects[3], "<< /Length %u >>\nstream\n%s\nendstream",
             (unsigned)strlen(content), content);
    snprintf(objects[4], sizeof objects[4], "%s", fifth != NULL ? fifth : "");
    length += (size_t)snprintf(text + length, sizeof text - length, "%%PDF-1.7\n");
    for (i = 0; i < count; ++i) {
        offsets[i] = (long)length;
        length += (size_t)snprintf(text + length, sizeof text - length, "%d 0 obj\n%s\nendobj\n", i + 1,
                                   objects[i]);
    }
    {
        const long xref = (long)length;
        length += (size_t)snprintf(text + length, sizeof text - length, "xref\n0 %d\n0000000000 65535 f \n",
                                   count + 1);
        for (i = 0; i < count; ++i)
            length += (size_t)snprintf(text + length, sizeof text - length, "%010ld 00000 n \n", offsets[i]);
        length += (size_t)snprintf(text + length, sizeof text - length,
                                   "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n",
                                   count + 1, xref);
    }
    CHECK(QlxSys_StreamDescriptor_Write(&memory, text, length) == (int64_t)length);
    return memory;
}

/* Copies every element of the first page of source onto a new page of
 * target and appends it there; the number of appends that failed, each
 * with code 10. */
static int AppendCopies(TQlxPdf_Document* source, TQlxPdf_Document* target) {
    const TQlxGeomReal_Size size = {100, 100};
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(source);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    TQlxPdfContent_ContentExtractorIterator* elements = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    TQlxPdf_Page* copy = QlxPdf_Page_Create(target, &size);
    TQlxPdfContent_Content* written = QlxPdf_Page_GetContent(copy);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(written, false);
    TQlxPdf_PageList* targetPages;
    int refused = 0;
    CHECK(elements != NULL && generator != NULL);
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(elements)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(elements);
        TQlxPdfContent_ContentElement* copied = QlxPdfContent_ContentElement_Copy(target, element);
        CHECK(copied != NULL);
        if (!QlxPdfContent_ContentGenerator_AppendContentElement(generator, copied)) {
            CHECK(Qlx_GetLastError() == QLX_ERROR_GENERIC);
            ++refused;
        }
        Qlx_Release(copied);
        Qlx_Release(element);
    }
    CHECK(QlxPdfContent_ContentGenerator_Close(generator));
    targetPages = QlxPdf_Document_GetPages(target);
    CHECK(QlxPdf_PageList_Add(targetPages, copy));
    Qlx_Release(targetPages);
    Qlx_Release(written);
    Qlx_Release(copy);
    Qlx_Release(elements);
    Qlx_Release(extractor);
    Qlx_Release(content);
    Qlx_Release(page);
    Qlx_Release(pages);
    return refused;
}

/* A tiling pattern, coloured (1) or uncoloured (2), as object 5. */
#define PATTERN(paintType)                                  \
    "<< /PatternType 1 /PaintType " #paintType              \
    " /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " \
    "/Resources << >> /Length 12 >>\nstream\n0 0 5 5 re f\nendstream"

/* Elements the writer refuses, copied to another document and appended to
 * a page there: each append answers false with code 10, since no exception
 * of the layers below reaches the host, and the page is written without
 * the element. */
static void TestRefusedAppends(void) {
    static const struct {
        const char* what;
        const char* resources;
        const char* content;
        const char* fifth;
        int refused;
    } kCases[] = {
        {"a rectangle filled", "", "0 0 10 10 re f", NULL, 0},
        /* The pattern space's RGB wants three components, the coloured
         * pattern takes none. */
        {"a coloured pattern in a space over RGB",
         "/ColorSpace << /C0 [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >>",
         "/C0 cs /P0 scn 0 0 10 10 re f", PATTERN(1), 1},
        {"an uncoloured pattern without the space of its tints", "/Pattern << /P0 5 0 R >>",
         "/Pattern cs /P0 scn 0 0 10 10 re f", PATTERN(2), 1},
        {"a fill with no path open", "", "f", NULL, 1},
        {"a stroke with no path open", "", "S", NULL, 1},
    };
    size_t i;
    for (i = 0; i < sizeof kCases / sizeof *kCases; ++i) {
        TQlxSys_StreamDescriptor file = PageFile(kCases[i].resources, kCases[i].content, kCases[i].fifth);
        TQlxSys_StreamDescriptor out = EmptyMemory();
        TQlxPdf_Document* source = QlxPdf_Document_OpenA(&file, NULL);
        TQlxPdf_Document* target = QlxPdf_Document_Create(&out, NULL, NULL);
        int refused;
        CHECK(source != NULL && target != NULL);
        refused = AppendCopies(source, target);
        if (refused != kCases[i].refused) {
            fprintf(stderr, "%s: %d appends refused, expected %d\n", kCases[i].what, refused,
                    kCases[i].refused);
            ++g_failures;
        }
        CHECK(QlxPdf_Document_Close(target));
        CHECK(QlxPdf_Document_Close(source));
    }
}

/* ---- Streams without the callbacks a use needs ------------------------------------ */

static void TestStreamCallbacks(void) {
    TQlxSys_StreamDescriptor memory = MemoryOfFile("capi/boxes.pdf");
    TQlxPdf_Document* document;

    /* A PDF file is read at random. */
    memory.seek = NULL;
    CHECK(QlxPdf_Document_OpenA(&memory, NULL) == NULL && Failed(4, kReadWrite));

    /* Writing needs write, read and seek: a missing one is refused at
     * once, not when the file is written at close. */
    memory = EmptyMemory();
    memory.write = NULL;
    CHECK(QlxPdf_Document_Create(&memory, NULL, NULL) == NULL && Failed(4, kReadWrite));
    memory = EmptyMemory();
    memory.seek = NULL;
    CHECK(QlxPdf_Document_Create(&memory, NULL, NULL) == NULL && Failed(4, kReadWrite));

    memory = MemoryOfFile("capi/boxes.pdf");
    document = QlxPdf_Document_OpenA(&memory, NULL);
    CHECK(document != NULL && Qlx_GetLastError() == 0);
    if (document != NULL) CHECK(QlxPdf_Document_Close(document));
}

/* ---- Sizes, rotations and conformance codes --------------------------------------- */

static void TestPageSizes(void) {
    static const double kRefused[] = {0, -612, 2.99, 14400.01, 1e300, -1e300};
    static const double kTaken[] = {3, 14400};
    TQlxSys_StreamDescriptor memory = EmptyMemory();
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, NULL, NULL);
    TQlxPdf_PageList* list = QlxPdf_Document_GetPages(document);
    TQlxGeomReal_Size size;
    size_t i;

    for (i = 0; i < sizeof kRefused / sizeof *kRefused; ++i) {
        size.width = kRefused[i], size.height = 792;
        CHECK(QlxPdf_Page_Create(document, &size) == NULL && Failed(3, kIllegalArgument));
        size.width = 612, size.height = kRefused[i];
        CHECK(QlxPdf_Page_Create(document, &size) == NULL && Failed(3, kIllegalArgument));
    }
    size.width = NAN, size.height = 792;
    CHECK(QlxPdf_Page_Create(document, &size) == NULL && Failed(3, kIllegalArgument));
    size.width = 612, size.height = INFINITY;
    CHECK(QlxPdf_Page_Create(document, &size) == NULL && Failed(3, kIllegalArgument));
    size.width = -INFINITY;
    CHECK(QlxPdf_Page_Create(document, &size) == NULL && Failed(3, kIllegalArgument));

    for (i = 0; i < sizeof kTaken / sizeof *kTaken; ++i) {
        TQlxPdf_Page* page;
        size.width = size.height = kTaken[i];
        page = QlxPdf_Page_Create(document, &size);
        CHECK(page != NULL && Qlx_GetLastError() == 0);
        CHECK(QlxPdf_PageList_Add(list, page));
        Qlx_Release(page);
    }
    CHECK(QlxPdf_PageList_GetCount(list) == 2);
    Qlx_Release(list);
    CHECK(QlxPdf_Document_Close(document));
}

static void TestRotations(void) {
    static const int kRefused[] = {45, -1, 100, 359, INT_MAX, INT_MIN};
    /* Multiples of 90 near the ends of int: 2147483610 is 90 modulo 360. */
    static const struct {
        int angle;
        int rotation;
    } kTaken[] = {{90, 90}, {2147483610, 180}, {-2147483610, 90}, {-180, 270}, {INT_MIN + 38, 180}};
    const TQlxGeomReal_Size letter = {612, 792};
    TQlxSys_StreamDescriptor memory = EmptyMemory();
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, NULL, NULL);
    TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
    size_t i;

    for (i = 0; i < sizeof kTaken / sizeof *kTaken; ++i) {
        CHECK(QlxPdf_Page_Rotate(page, kTaken[i].angle) && Qlx_GetLastError() == 0);
        CHECK(QlxPdf_Page_GetRotation(page) == kTaken[i].rotation);
    }
    for (i = 0; i < sizeof kRefused / sizeof *kRefused; ++i) {
        CHECK(!QlxPdf_Page_Rotate(page, kRefused[i]) && Failed(3, kIllegalArgument));
        CHECK(QlxPdf_Page_GetRotation(page) == 180);
    }
    Qlx_Release(page);
    CHECK(QlxPdf_Document_Close(document));
}

static void TestConformanceCodes(void) {
    static const TQlxPdf_Conformance kRefused[] = {0x1800, 0x2100, -1, 0x1404, 0x1714, 0x0F00, 0x1001};
    static const TQlxPdf_Conformance kTaken[] = {0, 0x1000, 0x1400, 0x1702, 0x1713, 0x2000};
    size_t i;
    for (i = 0; i < sizeof kRefused / sizeof *kRefused; ++i) {
        TQlxSys_StreamDescriptor memory = EmptyMemory();
        if (QlxPdf_Document_Create(&memory, &kRefused[i], NULL) != NULL || !Failed(3, kIllegalArgument)) {
            fprintf(stderr, "conformance 0x%x taken\n", (unsigned)kRefused[i]);
            ++g_failures;
        }
    }
    for (i = 0; i < sizeof kTaken / sizeof *kTaken; ++i) {
        TQlxSys_StreamDescriptor memory = EmptyMemory();
        TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, &kTaken[i], NULL);
        CHECK(document != NULL && Qlx_GetLastError() == 0);
        if (document != NULL) CHECK(QlxPdf_Document_Close(document));
    }
}

/* ---- Encrypted files the standard handler cannot open ----------------------------- */

static void TestUnopenableEncryption(void) {
    static const struct {
        const char* file;
        const char* password;
        int code;
        const char* message;
    } kCases[] = {
        /* A 40-bit key under revision 4, which the standard handler does
         * not have: no handler of the library reads the file. */
        {"capi/encrypt-v4-40.pdf", "user", 1, "The operation is not supported on this object"},
        {"capi/encrypt-v4-40.pdf", NULL, 1, "The operation is not supported on this object"},
        /* No encryption dictionary: no password opens the file. */
        {"capi/encrypt-integer.pdf", NULL, 17, "Invalid password specified."},
        {"capi/encrypt-integer.pdf", "user", 17, "Invalid password specified."},
    };
    size_t i;
    for (i = 0; i < sizeof kCases / sizeof *kCases; ++i) {
        TQlxSys_StreamDescriptor memory = MemoryOfFile(kCases[i].file);
        if (QlxPdf_Document_OpenA(&memory, kCases[i].password) != NULL ||
            !Failed(kCases[i].code, kCases[i].message)) {
            fprintf(stderr, "%s with password %s\n", kCases[i].file,
                    kCases[i].password != NULL ? kCases[i].password : "(none)");
            ++g_failures;
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DATA\n", argv[0]);
        return 2;
    }
    g_data = argv[1];
    Qlx_Initialize();
    TestHandleTypes();
    TestStreamCallbacks();
    TestPageSizes();
    TestRotations();
    TestConformanceCodes();
    TestUnopenableEncryption();
    TestRefusedAppends();
    TestCloses();
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
