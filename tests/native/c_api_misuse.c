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
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
