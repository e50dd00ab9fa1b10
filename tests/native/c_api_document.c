/* A C host of the document functions: it reads a document's permissions,
 * linearization, open destination, viewer settings, optional-content groups,
 * the qualified names of its terminal form fields and its three lists of
 * embedded files (each file's data saved for comparison), copies an opened
 * document's files into created documents of each conformance, and sets the
 * open destination, the PDF/UA declaration and the output intent of created
 * documents. check_document.py compares what it prints and writes with qpdf,
 * pikepdf and pdfdetach.
 *
 *   c_api_document read FILE DIR [PASSWORD]
 *                                      lines on standard output, the data of
 *                                      every file of the list of all files in
 *                                      DIR/all-<index>.bin
 *   c_api_document copy FILE OUT CONF  FILE's files copied into OUT, created
 *                                      for conformance CONF (0 for none):
 *                                      codes of the copies and appends
 *   c_api_document set DIR PROFILE     direct.pdf, named.pdf, ua.pdf and
 *                                      intent.pdf in DIR */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_form_walk.h"
#include "calvorin_gantrel_c.h"

/* Exercises a PDF library through its C exports in one of three modes that main picks from the
   first argument. Read opens a document and prints its properties line by line, Copy carries
   embedded files from an opened document into a created one, and Set creates small documents and
   checks that what was set reads back. Opening and creating go through OpenPath and CreatePath,
   which fill a stream descriptor that the caller keeps. That descriptor has to outlive the
   document, so a document is closed first and its stream after it. Getters hand out handles that
   are released here, some by the helper they are passed to. Each mode ends with CHECK_RESULT as
   the exit code. */
int g_failures = 0;

/* Capacity of the text buffers in elements, not bytes: it is passed as it is for both the UTF-16
   and the char buffers. */
enum { kText = 4096 };

/* UTF-16 text as hexadecimal units, "-" for none. */
static void PrintUnits(const char* label, const unsigned short* text, size_t length) {
    size_t i;
    printf(" %s=", label);
    /* Length 0 means no text and gives "-". An empty text has length 1 for its closing zero and
       prints nothing after the equals sign, so the two stay distinct. */
    if (length == 0) printf("-");
    /* The length includes the closing zero unit, so the loop stops one short: "AB" comes with
       length 3 and prints 00410042. */
    for (i = 0; i + 1 < length; ++i) printf("%04x", text[i]);
}

/* The zone sign is printed as a signed number ahead of the zone's hours and minutes. 31 January
   2024, 12:00:00 with sign 1 and a zone of 2 hours gives 20240131120000+1:02:00. */
static void PrintDate(const TQlxSys_Date* date) {
    printf(" date=%04d%02d%02d%02d%02d%02d%+d:%02d:%02d", date->year, date->month, date->day, date->hour,
           date->minute, date->second, date->tzSign, date->tzHours, date->tzMinutes);
}

/* NULL means that either the path or the document could not be opened. In both cases the caller
   has nothing to close, as the stream of a refused document is closed here. On success the caller
   closes the document and then the stream. */
static TQlxPdf_Document* OpenPath(const char* path, TQlxSys_StreamDescriptor* stream, const char* password) {
    TQlxPdf_Document* document;
    if (!QlxSys_PathStreamDescriptor_CreateA(stream, path, true)) return NULL;
    document = QlxPdf_Document_OpenA(stream, password);
    if (document == NULL) QlxSys_PathStreamDescriptor_Close(stream);
    return document;
}

/* ---- Reading ---------------------------------------------------------------------------------- */

static void PrintOpenDestination(TQlxPdf_Document* document) {
    TQlxPdfNav_Destination* destination = QlxPdf_Document_GetOpenDestination(document);
    unsigned short name[kText];
    /* A document without an open destination also gives NULL, so only the error code tells that
       case from a failed read. */
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    printf("open");
    if (destination == NULL) {
        printf(" -\n");
        return;
    }
    /* The type has to be tested before the cast: only a named destination has a name to ask for,
       and the other branch asks for the kind of direct destination. */
    if (QlxPdfNav_Destination_GetType(destination) == QLX_DESTINATION_NAMED) {
        size_t length =
            QlxPdfNav_NamedDestination_GetNameW((TQlxPdfNav_NamedDestination*)destination, name, kText);
        printf(" named");
        PrintUnits("name", name, length);
        printf("\n");
    } else {
        printf(" direct %d\n",
               QlxPdfNav_DirectDestination_GetType((TQlxPdfNav_DirectDestination*)destination));
    }
    Qlx_Release(destination);
}

static void PrintSettings(TQlxPdf_Document* document) {
    TQlxPdfNav_ViewerSettings* settings = QlxPdf_Document_GetViewerSettings(document);
    TQlxPdfNav_PageDisplay display;
    TQlxPdfNav_ViewerNavigationPane pane;
    /* False from either getter is printed as "-" for that setting; it is not counted as a failure. */
    const bool hasDisplay = QlxPdfNav_ViewerSettings_GetPageDisplay(settings, &display);
    const bool hasPane = QlxPdfNav_ViewerSettings_GetActivePane(settings, &pane);
    printf("settings layout=");
    printf(hasDisplay ? "%d,%d" : "-", display.layout, display.continuous);
    printf(hasPane ? " pane=%d" : " pane=-", pane);
    printf(" full=%d toolbar=%d menubar=%d title=%d\n", QlxPdfNav_ViewerSettings_GetFullScreen(settings),
           QlxPdfNav_ViewerSettings_GetHideToolbar(settings),
           QlxPdfNav_ViewerSettings_GetHideMenubar(settings),
           QlxPdfNav_ViewerSettings_GetDisplayDocumentTitle(settings));
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    Qlx_Release(settings);
}

static void PrintGroups(TQlxPdf_Document* document) {
    TQlxPdf_OptionalContentGroupList* groups = QlxPdf_Document_GetOptionalContentGroups(document);
    const int count = QlxPdf_OptionalContentGroupList_GetCount(groups);
    unsigned short name[kText];
    int i;
    /* A negative count is a failed call. The loop below then does not run, so this check is what
       reports it. */
    CHECK(count >= 0);
    for (i = 0; i < count; ++i) {
        TQlxPdf_OptionalContentGroup* group = QlxPdf_OptionalContentGroupList_Get(groups, i);
        const size_t length = QlxPdf_OptionalContentGroup_GetNameW(group, name, kText);
        printf("ocg %d", QlxPdf_OptionalContentGroup_GetState(group));
        /* The length counts the closing zero, so even an empty name would give 1 and 0 can only
           mean that no name was read. */
        CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS && length > 0);
        PrintUnits("name", name, length);
        printf("\n");
        Qlx_Release(group);
    }
    Qlx_Release(groups);
}

/* "field NAME" for a terminal field, its qualified name in UTF-16 units. */
static void PrintTerminalField(TQlxPdfForms_FieldNode* node, const unsigned short* name, int depth,
                               void* context) {
    size_t length = 0;
    (void)depth;
    (void)context;
    /* Sub-forms only group other fields, so they print no line of their own. */
    if (QlxPdfForms_FieldNode_GetType(node) == QLX_FIELD_NODE_SUB_FORM) return;
    while (name[length] != 0) ++length;
    printf("field");
    /* The loop above counts the units before the closing zero, while PrintUnits expects the zero
       to be counted: "ab" is counted as 2 and passed as 3. */
    PrintUnits("name", name, length + 1);
    printf("\n");
}

static void PrintFormFields(TQlxPdf_Document* document) {
    TQlxPdfForms_FieldNodeMap* fields = QlxPdf_Document_GetFormFields(document);
    CHECK(fields != NULL && Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (fields == NULL) return;
    /* The walk calls PrintTerminalField back with a node and its name. The last NULL is the
       context, which that callback ignores. */
    WalkFieldNodes(fields, NULL, 0, PrintTerminalField, NULL);
    Qlx_Release(fields);
}

/* The file's data written to path, if given; its size, -1 without data. */
static long long SaveData(TQlxPdf_FileReference* file, const char* path) {
    TQlxSys_StreamDescriptor data;
    char buffer[65536];
    long long size = 0;
    int64_t got;
    FILE* out;
    /* -1 keeps a file without data apart from an empty one, whose size is 0. */
    if (!QlxPdf_FileReference_GetData(file, &data)) return -1;
    /* Without a path the data is still read to the end, because the size is counted from the bytes
       read. */
    out = path != NULL ? fopen(path, "wb") : NULL;
    /* A read may give less than the whole file: 70000 bytes need at least two rounds with this
       buffer. Both the end (0) and a failure (negative) stop the loop, and the check after it
       tells them apart. */
    while ((got = QlxSys_StreamDescriptor_Read(&data, buffer, sizeof buffer)) > 0) {
        if (out != NULL) CHECK(fwrite(buffer, 1, (size_t)got, out) == (size_t)got);
        size += got;
    }
    CHECK(got == 0);
    if (out != NULL) fclose(out);
    /* The library filled in this descriptor, so it is given back through its release function and
       not closed like the path streams this program creates. */
    QlxSys_StreamDescriptor_Release(&data);
    return size;
}

static void PrintFile(const char* list, TQlxPdf_FileReference* file, const char* path) {
    unsigned short text[kText];
    char name[kText];
    TQlxSys_Date date;
    printf("file %s", list);
    /* A getter that returns length 0 makes PrintUnits print "-", so a file without a name or
       description still has both columns. */
    PrintUnits("name", text, QlxPdf_FileReference_GetNameW(file, text, kText));
    PrintUnits("desc", text, QlxPdf_FileReference_GetDescriptionW(file, text, kText));
    CHECK(QlxPdf_FileReference_GetMediaTypeA(file, name, kText) <= kText);
    printf(" type=%s", name);
    CHECK(QlxPdf_FileReference_GetAssociationRelationshipA(file, name, kText) <= kText);
    printf(" rel=%s", name);
    if (QlxPdf_FileReference_GetModificationDate(file, &date))
        PrintDate(&date);
    else
        printf(" date=-");
    /* SaveData runs before this text is printed, so the size is the number of bytes really read
       and not one stated in the document. */
    printf(" size=%lld\n", SaveData(file, path));
}

/* Takes over the list and releases it at the end, which lets Read pass the result of a getter
   directly. */
static void PrintFiles(const char* label, TQlxPdf_FileReferenceList* files, const char* dir) {
    const int count = QlxPdf_FileReferenceList_GetCount(files);
    char path[1024];
    int i;
    CHECK(count >= 0 && Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    for (i = 0; i < count; ++i) {
        TQlxPdf_FileReference* file = QlxPdf_FileReferenceList_Get(files, i);
        snprintf(path, sizeof path, "%s/%s-%d.bin", dir, label, i);
        /* An entry that cannot be read gets its own line with the error code and the loop goes on,
           so later files keep their index and are still listed. */
        if (file == NULL)
            printf("file %s unreadable %d\n", label, Qlx_GetLastError());
        else
            PrintFile(label, file, dir != NULL ? path : NULL);
        Qlx_Release(file);
    }
    Qlx_Release(files);
}

static int Read(const char* path, const char* dir, const char* password) {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document = OpenPath(path, &stream, password);
    TQlxPdf_Permission permissions = 0;
    /* A refused document is a result to print, not a failed check: the line carries the code for
       whoever compares the output. */
    if (document == NULL) {
        printf("unopened %d\n", Qlx_GetLastError());
        return CHECK_RESULT();
    }
    if (QlxPdf_Document_GetPermissions(document, &permissions))
        printf("permissions %d\n", permissions);
    else
        printf("permissions -\n");
    /* Holds for both branches above: a document for which no permissions are given must still
       leave the success code. */
    CHECK(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    printf("linearized %d\n", QlxPdf_Document_IsLinearized(document));
    PrintOpenDestination(document);
    PrintSettings(document);
    PrintGroups(document);
    PrintFormFields(document);
    /* Only the list of all files gets the folder, so data is saved once. The other two lists still
       read their files for the size. */
    PrintFiles("plain", QlxPdf_Document_GetPlainEmbeddedFiles(document), NULL);
    PrintFiles("associated", QlxPdf_Document_GetAssociatedFiles(document), NULL);
    PrintFiles("all", QlxPdf_Document_GetAllEmbeddedFiles(document), dir);
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(&stream);
    return CHECK_RESULT();
}

/* ---- Copying and setting ---------------------------------------------------------------------- */

/* A document created at path for conformance (0 for none) with one page. */
static TQlxPdf_Document* CreatePath(const char* path, TQlxPdf_Conformance conformance,
                                    TQlxSys_StreamDescriptor* stream) {
    const TQlxGeomReal_Size size = {200, 200};
    TQlxPdf_Document* document;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* page;
    CHECK(QlxSys_PathStreamDescriptor_CreateA(stream, path, false));
    /* Conformance 0 becomes a null pointer, which leaves the choice to the library; any other
       value is passed by address. */
    document = QlxPdf_Document_Create(stream, conformance != 0 ? &conformance : NULL, NULL);
    CHECK(document != NULL);
    pages = QlxPdf_Document_GetPages(document);
    page = QlxPdf_Page_Create(document, &size);
    /* A created page does not belong to the document's pages until it is added. After that the
       handle is no longer needed and is released. */
    CHECK(QlxPdf_PageList_Add(pages, page));
    Qlx_Release(page);
    Qlx_Release(pages);
    return document;
}

static void CloseCreated(TQlxPdf_Document* document, TQlxSys_StreamDescriptor* stream) {
    /* The library writes the file when the document is closed, so the stream must still be open
       here and a failed write shows up in this result. */
    CHECK(QlxPdf_Document_Close(document));
    QlxSys_PathStreamDescriptor_Close(stream);
}

/* The code of adding file to the list, the list released. */
static TQlx_ErrorCode Add(TQlxPdf_FileReferenceList* list, TQlxPdf_FileReference* file) {
    const bool added = QlxPdf_FileReferenceList_Add(list, file);
    /* The returned flag and the error code must agree: true with success, false with some error. */
    CHECK(added == (Qlx_GetLastError() == QLX_ERROR_SUCCESS));
    Qlx_Release(list);
    return Qlx_GetLastError();
}

/* Each file of the source's list of all files copied twice: the first copy
 * to the plain list, the second to the associated list, and the second again
 * (refused as added before). One line a file with the four codes. */
static int Copy(const char* path, const char* out, TQlxPdf_Conformance conformance) {
    TQlxSys_StreamDescriptor in, stream;
    TQlxPdf_Document* source = OpenPath(path, &in, NULL);
    TQlxPdf_Document* target = CreatePath(out, conformance, &stream);
    TQlxPdf_FileReferenceList* files;
    int count, i;
    CHECK(source != NULL);
    files = QlxPdf_Document_GetAllEmbeddedFiles(source);
    count = QlxPdf_FileReferenceList_GetCount(files);
    for (i = 0; i < count; ++i) {
        TQlxPdf_FileReference* file = QlxPdf_FileReferenceList_Get(files, i);
        TQlxPdf_FileReference* plain = QlxPdf_FileReference_Copy(target, file);
        /* Saved at once, because the second copy below sets the last error anew. */
        const TQlx_ErrorCode copied = Qlx_GetLastError();
        TQlxPdf_FileReference* associated = QlxPdf_FileReference_Copy(target, file);
        printf("copy %d", copied);
        /* The codes of the appends follow only where the copy exists, so a file whose two copies
           both fail leaves a line with just the code of the first. */
        if (plain != NULL) printf(" %d", Add(QlxPdf_Document_GetPlainEmbeddedFiles(target), plain));
        if (associated != NULL) {
            printf(" %d", Add(QlxPdf_Document_GetAssociatedFiles(target), associated));
            printf(" %d", Add(QlxPdf_Document_GetAssociatedFiles(target), associated));
        }
        printf("\n");
        Qlx_Release(associated);
        Qlx_Release(plain);
        Qlx_Release(file);
    }
    Qlx_Release(files);
    /* A copy comes from an opened document only. */
    CHECK(QlxPdf_FileReference_Copy(source, NULL) == NULL &&
          Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    CloseCreated(target, &stream);
    CHECK(QlxPdf_Document_Close(source));
    QlxSys_PathStreamDescriptor_Close(&in);
    return CHECK_RESULT();
}

/* The type of the open destination of the document at path, reopened. */
static int ReopenedDestinationType(const char* path) {
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document = OpenPath(path, &stream, NULL);
    TQlxPdfNav_Destination* destination = QlxPdf_Document_GetOpenDestination(document);
    /* -1 stands for no open destination, so the comparison in SetOpenDestinations fails if the
       written file lost it. */
    const int type = destination != NULL ? QlxPdfNav_Destination_GetType(destination) : -1;
    Qlx_Release(destination);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&stream);
    return type;
}

/* direct.pdf opens at its page, named.pdf at the named destination "start"
 * of that page; both read back, also once written. */
static void SetOpenDestinations(const char* dir) {
    char path[1024];
    int named;
    for (named = 0; named < 2; ++named) {
        TQlxSys_StreamDescriptor stream;
        TQlxPdf_Document* document;
        TQlxPdf_PageList* pages;
        TQlxPdf_Page* page;
        TQlxPdfNav_Destination *fit, *destination, *read;
        snprintf(path, sizeof path, "%s/%s.pdf", dir, named ? "named" : "direct");
        document = CreatePath(path, 0, &stream);
        pages = QlxPdf_Document_GetPages(document);
        page = QlxPdf_PageList_Get(pages, 0);
        fit = (TQlxPdfNav_Destination*)QlxPdfNav_FitPageDestination_Create(document, page, false);
        /* The named destination is built on the fit-page one, which is therefore needed in both
           rounds. In the direct round destination is merely another name for fit. */
        destination = named ? (TQlxPdfNav_Destination*)QlxPdfNav_NamedDestination_CreateA(
                                  document, "start", (TQlxPdfNav_DirectDestination*)fit)
                            : fit;
        CHECK(QlxPdf_Document_SetOpenDestination(document, destination));
        read = QlxPdf_Document_GetOpenDestination(document);
        /* The handle read back need not be the same pointer, so the two are compared with
           Qlx_Equals. */
        CHECK(read != NULL && Qlx_Equals(read, destination));
        /* Only the named round has a second handle. In the direct round this would release fit,
           which is released again below. */
        if (named) Qlx_Release(destination);
        Qlx_Release(read);
        Qlx_Release(fit);
        Qlx_Release(page);
        Qlx_Release(pages);
        CloseCreated(document, &stream);
        /* Runs after CloseCreated, since the file is complete only then. The type of a direct
           destination is the direct base value plus its kind, so the sum also proves that the
           fit-page kind survived. */
        CHECK(ReopenedDestinationType(path) ==
              (named ? QLX_DESTINATION_NAMED : QLX_DESTINATION_DIRECT + QLX_DIRECT_DESTINATION_FIT_PAGE));
    }
}

static int Set(const char* dir, const char* profilePath) {
    char path[1024];
    TQlxSys_StreamDescriptor stream, profile;
    TQlxPdf_Document* document;
    TQlxPdfContent_IccBasedColorSpace* colorSpace;
    SetOpenDestinations(dir);

    snprintf(path, sizeof path, "%s/ua.pdf", dir);
    document = CreatePath(path, 0, &stream);
    /* False alone could also be a failed call; the success code shows that it means "not
       declared". */
    CHECK(!QlxPdf_Document_IsPdfUaConformant(document) && Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    CHECK(QlxPdf_Document_SetPdfUaConformant(document) && QlxPdf_Document_IsPdfUaConformant(document));
    CloseCreated(document, &stream);
    /* The declaration is read again from the written file, not from the state of the document that
       set it. */
    document = OpenPath(path, &stream, NULL);
    CHECK(QlxPdf_Document_IsPdfUaConformant(document));
    /* An opened document can be asked for the declaration but not given it, even when it already
       has it. */
    CHECK(!QlxPdf_Document_SetPdfUaConformant(document) && Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&stream);

    snprintf(path, sizeof path, "%s/intent.pdf", dir);
    document = CreatePath(path, 0, &stream);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&profile, profilePath, true));
    colorSpace = QlxPdfContent_IccBasedColorSpace_Create(document, &profile);
    CHECK(colorSpace != NULL);
    CHECK(QlxPdf_Document_SetOutputIntent(document, colorSpace));
    /* A document takes one output intent: setting it again is refused, even with the same colour
       space. */
    CHECK(!QlxPdf_Document_SetOutputIntent(document, colorSpace) &&
          Qlx_GetLastError() == QLX_ERROR_NOT_SUPPORTED);
    Qlx_Release(colorSpace);
    /* The profile stream is closed before the document is, so the file is written without it. */
    QlxSys_PathStreamDescriptor_Close(&profile);
    CloseCreated(document, &stream);
    return CHECK_RESULT();
}

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "read") == 0)
        return Read(argv[2], argv[3], argc == 5 ? argv[4] : NULL);
    /* Base 0 lets the conformance be given in hexadecimal or decimal, so 0x1701 and 5889 are the
       same. Text that is no number gives 0, which means none. */
    if (argc == 5 && strcmp(argv[1], "copy") == 0)
        return Copy(argv[2], argv[3], (TQlxPdf_Conformance)strtol(argv[4], NULL, 0));
    if (argc == 4 && strcmp(argv[1], "set") == 0) return Set(argv[2], argv[3]);
    /* Reached for an unknown mode and also for a known one with the wrong number of arguments,
       such as copy without a conformance. */
    fprintf(stderr,
            "usage: c_api_document read FILE DIR [PASSWORD] | copy FILE OUT CONFORMANCE | set DIR PROFILE\n");
    return 2;
}
