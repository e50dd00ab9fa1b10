/* Copying pages between documents from a C host: the page-copy options read
 * back through the exports, a whole document copied into a new one and
 * appended, one page copied and added, and the refusals of both copies. */
#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_copy_options.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

int g_failures;

static int LastMessageIs(const char* text) {
    char buffer[256];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* ---- Options ------------------------------------------------------------------- */

/* One integer setting: its getter, its setter and its default. */
typedef struct {
    int32_t (*get)(TQlxPdf_PageCopyOptions*);
    bool (*set)(TQlxPdf_PageCopyOptions*, int32_t);
    int32_t byDefault;
} TSetting;

static const TSetting kSettings[] = {
    {QlxPdf_PageCopyOptions_GetLinks, QlxPdf_PageCopyOptions_SetLinks, 1},
    {QlxPdf_PageCopyOptions_GetFormFields, QlxPdf_PageCopyOptions_SetFormFields, 1},
    {QlxPdf_PageCopyOptions_GetSignedSignatures, QlxPdf_PageCopyOptions_SetSignedSignatures, 3},
    {QlxPdf_PageCopyOptions_GetUnsignedSignatures, QlxPdf_PageCopyOptions_SetUnsignedSignatures, 1},
    {QlxPdf_PageCopyOptions_GetAnnotations, QlxPdf_PageCopyOptions_SetAnnotations, 1},
    {QlxPdf_PageCopyOptions_GetFormFieldConflictResolution,
     QlxPdf_PageCopyOptions_SetFormFieldConflictResolution, 1},
    {QlxPdf_PageCopyOptions_GetNamedDestinations, QlxPdf_PageCopyOptions_SetNamedDestinations, 1},
};

typedef struct {
    bool (*get)(TQlxPdf_PageCopyOptions*);
    bool (*set)(TQlxPdf_PageCopyOptions*, bool);
    bool byDefault;
} TFlag;

static const TFlag kFlags[] = {
    {QlxPdf_PageCopyOptions_GetCopyOutlineItems, QlxPdf_PageCopyOptions_SetCopyOutlineItems, true},
    {QlxPdf_PageCopyOptions_GetCopyAssociatedFiles, QlxPdf_PageCopyOptions_SetCopyAssociatedFiles, true},
    {QlxPdf_PageCopyOptions_GetCopyLogicalStructure, QlxPdf_PageCopyOptions_SetCopyLogicalStructure, true},
    {QlxPdf_PageCopyOptions_GetOptimizeResources, QlxPdf_PageCopyOptions_SetOptimizeResources, true},
    {QlxPdf_PageCopyOptions_GetDoNotCopyContent, QlxPdf_PageCopyOptions_SetDoNotCopyContent, false},
};

enum {
    kSettingCount = sizeof kSettings / sizeof kSettings[0],
    kFlagCount = sizeof kFlags / sizeof kFlags[0]
};

static void TestOptions(void) {
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    TQlxPdf_PageCopyOptions* other = QlxPdf_PageCopyOptions_New();
    int i;
    CHECK(options != NULL && Qlx_GetLastError() == 0);
    for (i = 0; i < kSettingCount; ++i) {
        CHECK(kSettings[i].get(options) == kSettings[i].byDefault);
        /* Values no enumeration lists are stored as they are. */
        CHECK(kSettings[i].set(options, -7) && Qlx_GetLastError() == 0);
        CHECK(kSettings[i].get(options) == -7);
        CHECK(!kSettings[i].set(NULL, 1) && Qlx_GetLastError() == 2);
        CHECK(kSettings[i].get(NULL) == 0 && Qlx_GetLastError() == 2);
    }
    for (i = 0; i < kFlagCount; ++i) {
        CHECK(kFlags[i].get(options) == kFlags[i].byDefault);
        CHECK(kFlags[i].set(options, !kFlags[i].byDefault));
        CHECK(kFlags[i].get(options) == !kFlags[i].byDefault);
        CHECK(!kFlags[i].set(NULL, true) && Qlx_GetLastError() == 2);
        CHECK(!kFlags[i].get(NULL) && Qlx_GetLastError() == 2);
    }
    CHECK(QlxPdf_PageCopyOptions_SetOcgConflictResolution(options, 2));
    CHECK(QlxPdf_PageCopyOptions_GetOcgConflictResolution(options) == 1);
    CHECK(!QlxPdf_PageCopyOptions_SetOcgConflictResolution(NULL, 1) && Qlx_GetLastError() == 2);
    CHECK(QlxPdf_PageCopyOptions_GetOcgConflictResolution(NULL) == 0 && Qlx_GetLastError() == 2);

    CHECK(!Qlx_Equals(options, other));
    for (i = 0; i < kSettingCount; ++i) kSettings[i].set(other, -7);
    for (i = 0; i < kFlagCount; ++i) kFlags[i].set(other, !kFlags[i].byDefault);
    CHECK(Qlx_Equals(options, other) && Qlx_GetHashCode(options) == Qlx_GetHashCode(other));
    Qlx_Release(other);
    Qlx_Release(options);
}

/* ---- Copies ---------------------------------------------------------------------- */

static TQlxSys_StreamDescriptor g_input;
static TQlxSys_StreamDescriptor g_output;

static TQlxPdf_Document* OpenInput(const char* path) {
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&g_input));
    AppendFile(&g_input, path);
    return QlxPdf_Document_OpenA(&g_input, NULL);
}

static void* CloseInput(void* input) {
    CHECK(QlxPdf_Document_Close((TQlxPdf_Document*)input));
    return NULL;
}

/* The first host's options, but form fields copied with their widgets. */
static TQlxPdf_PageCopyOptions* FieldCopyOptions(void) {
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    CHECK(QlxPdf_PageCopyOptions_SetFormFields(options, 1));
    return options;
}

/* Copies every page of the input at path with the options (released here)
 * into a new document, appends them and closes, the input first (on another
 * thread with closeOnThread); the new document is left in g_output. The page
 * count, or -1. */
static int CopyWhole(const char* path, TQlxPdf_PageCopyOptions* options, bool closeOnThread) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output;
    TQlxPdf_PageList *pages, *copied, *target;
    int count = -1;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&g_output));
    output = QlxPdf_Document_Create(&g_output, NULL, NULL);
    CHECK(input != NULL && output != NULL);
    pages = QlxPdf_Document_GetPages(input);
    copied = QlxPdf_PageList_Copy(output, pages, options);
    target = QlxPdf_Document_GetPages(output);
    CHECK(copied != NULL && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_PageList_GetCount(copied) == QlxPdf_PageList_GetCount(pages));
    /* Copied pages count once they are appended, and only once. */
    CHECK(QlxPdf_PageList_GetCount(target) == 0);
    CHECK(QlxPdf_PageList_AddRange(target, copied));
    CHECK(QlxPdf_PageList_GetCount(target) == QlxPdf_PageList_GetCount(pages));
    CHECK(!QlxPdf_PageList_AddRange(target, copied) && Qlx_GetLastError() == 3 &&
          LastMessageIs("Pages have already been appended."));
    CHECK(!QlxPdf_PageList_AddRange(target, pages) && Qlx_GetLastError() == 3 &&
          LastMessageIs("The object belongs to a different document."));
    /* A copied-page list is no input document's list. */
    CHECK(QlxPdf_PageList_Copy(output, copied, options) == NULL && Qlx_GetLastError() == 1);
    count = QlxPdf_PageList_GetCount(target);
    Qlx_Release(target);
    Qlx_Release(copied);
    Qlx_Release(pages);
    Qlx_Release(options);
    /* The input goes first: the output holds what it copied. */
    if (closeOnThread) {
        pthread_t closer;
        CHECK(pthread_create(&closer, NULL, CloseInput, input) == 0);
        CHECK(pthread_join(closer, NULL) == 0);
    } else {
        CHECK(QlxPdf_Document_Close(input));
    }
    CHECK(QlxPdf_Document_Close(output));
    QlxSys_MemoryStreamDescriptor_Close(&g_input);
    return count;
}

/* Reopens g_output and gives its page count. */
static int ReopenedCount(void) {
    TQlxPdf_Document* copy = QlxPdf_Document_OpenA(&g_output, NULL);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(copy);
    int count = QlxPdf_PageList_GetCount(pages);
    Qlx_Release(pages);
    CHECK(QlxPdf_Document_Close(copy));
    return count;
}

static void TestCopyWhole(const char* path, const char* outPath, TQlxPdf_PageCopyOptions* options,
                          bool closeOnThread) {
    const int count = CopyWhole(path, options, closeOnThread);
    CHECK(count > 0);
    CHECK(ReopenedCount() == count);
    if (outPath != NULL) {
        FILE* file = fopen(outPath, "wb");
        char buffer[65536];
        int64_t read;
        CHECK(file != NULL && QlxSys_StreamDescriptor_Seek(&g_output, 0));
        while (file != NULL && (read = QlxSys_StreamDescriptor_Read(&g_output, buffer, sizeof buffer)) > 0)
            fwrite(buffer, 1, (size_t)read, file);
        if (file != NULL) fclose(file);
    }
    QlxSys_MemoryStreamDescriptor_Close(&g_output);
}

static void TestSinglePageAndRefusals(const char* path) {
    TQlxPdf_Document* input = OpenInput(path);
    TQlxPdf_Document* output;
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    TQlxPdf_PageCopyOptions* defaults = QlxPdf_PageCopyOptions_New();
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* target;
    TQlxPdf_Page *page, *copy;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&g_output));
    output = QlxPdf_Document_Create(&g_output, NULL, NULL);
    target = QlxPdf_Document_GetPages(output);
    page = QlxPdf_PageList_Get(pages, 1);

    /* The defaults, also given as no options, copy form fields and
     * signatures with the pages; what is copied but never added is left out. */
    {
        TQlxPdf_PageList* withDefaults = QlxPdf_PageList_Copy(output, pages, defaults);
        TQlxPdf_PageList* withoutOptions = QlxPdf_PageList_Copy(output, pages, NULL);
        TQlxPdf_Page* single = QlxPdf_Page_Copy(output, page, defaults);
        CHECK(withDefaults != NULL && withoutOptions != NULL && single != NULL && Qlx_GetLastError() == 0);
        Qlx_Release(single);
        Qlx_Release(withoutOptions);
        Qlx_Release(withDefaults);
    }
    /* Wrong arguments. */
    CHECK(QlxPdf_PageList_Copy(NULL, pages, options) == NULL && Qlx_GetLastError() == 2);
    CHECK(QlxPdf_PageList_Copy(output, NULL, options) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_PageList_Copy(input, pages, options) == NULL && Qlx_GetLastError() == 1 &&
          LastMessageIs("The document is not writable."));
    CHECK(QlxPdf_Page_Copy(NULL, page, options) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Page_Copy(output, NULL, options) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_Page_Copy(input, page, options) == NULL && Qlx_GetLastError() == 3 &&
          LastMessageIs("The document is not writable."));

    /* A range copies its pages; an empty one nothing, and appends at once. */
    {
        TQlxPdf_PageList* range = QlxPdf_PageList_GetRange(pages, 2, 3);
        TQlxPdf_PageList* none = QlxPdf_PageList_GetRange(pages, -5, 0);
        TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, range, options);
        TQlxPdf_PageList* nothing = QlxPdf_PageList_Copy(output, none, options);
        TQlxGeomReal_Rectangle expected, actual;
        TQlxPdf_Page *first = QlxPdf_PageList_Get(copied, 0), *third = QlxPdf_PageList_Get(pages, 2);
        CHECK(QlxPdf_PageList_GetCount(copied) == 3 && QlxPdf_PageList_GetCount(nothing) == 0);
        CHECK(QlxPdf_Page_GetMediaBox(first, &actual) && QlxPdf_Page_GetMediaBox(third, &expected));
        CHECK(memcmp(&actual, &expected, sizeof actual) == 0);
        CHECK(QlxPdf_PageList_Get(copied, 3) == NULL && Qlx_GetLastError() == 3);
        CHECK(QlxPdf_PageList_GetRange(copied, 0, 1) == NULL && Qlx_GetLastError() == 1 &&
              LastMessageIs("The list's document is not an input document."));
        CHECK(QlxPdf_PageList_AddRange(target, nothing) && QlxPdf_PageList_GetCount(target) == 0);
        /* A page read from the list is added on its own; the list then no
         * longer appends. */
        CHECK(QlxPdf_PageList_Add(target, first) && QlxPdf_PageList_GetCount(target) == 1);
        CHECK(!QlxPdf_PageList_AddRange(target, copied) &&
              LastMessageIs("Pages have already been appended."));
        CHECK(QlxPdf_PageList_GetCount(target) == 1);
        Qlx_Release(third);
        Qlx_Release(first);
        Qlx_Release(nothing);
        Qlx_Release(copied);
        Qlx_Release(none);
        Qlx_Release(range);
    }

    copy = QlxPdf_Page_Copy(output, page, options);
    CHECK(copy != NULL && Qlx_GetLastError() == 0);
    /* A copied page is no input page to copy again. */
    CHECK(QlxPdf_Page_Copy(output, copy, options) == NULL && Qlx_GetLastError() == 3);
    CHECK(QlxPdf_PageList_GetCount(target) == 1);
    CHECK(QlxPdf_PageList_Add(target, copy) && QlxPdf_PageList_GetCount(target) == 2);
    CHECK(!QlxPdf_PageList_Add(target, copy) && LastMessageIs("The page has already been added."));
    Qlx_Release(copy);
    Qlx_Release(page);
    Qlx_Release(target);
    Qlx_Release(pages);
    Qlx_Release(defaults);
    Qlx_Release(options);
    CHECK(QlxPdf_Document_Close(input));
    CHECK(QlxPdf_Document_Close(output));
    QlxSys_MemoryStreamDescriptor_Close(&g_input);
    CHECK(ReopenedCount() == 2);
    QlxSys_MemoryStreamDescriptor_Close(&g_output);
}

/* c_api_copy PDF [OUT]: copies PDF whole (into OUT when given); with
 * "checks" in place of OUT, the options and the refusals as well; with
 * "threads", closing the input on another thread. */
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PDF [OUT|checks|threads|fields=OUT]\n", argv[0]);
        return 2;
    }
    Qlx_Initialize();
    if (argc == 3 && strcmp(argv[2], "checks") == 0) {
        TestOptions();
        TestSinglePageAndRefusals(argv[1]);
        TestCopyWhole(argv[1], NULL, HostCopyOptions(), false);
    } else if (argc == 3 && strcmp(argv[2], "threads") == 0) {
        TestCopyWhole(argv[1], NULL, HostCopyOptions(), true);
    } else if (argc == 3 && strncmp(argv[2], "fields=", 7) == 0) {
        TestCopyWhole(argv[1], argv[2] + 7, FieldCopyOptions(), false);
    } else {
        TestCopyWhole(argv[1], argc == 3 ? argv[2] : NULL, HostCopyOptions(), false);
    }
    Qlx_Uninitialize();
    return CHECK_RESULT();
}
