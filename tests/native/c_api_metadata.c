/* Metadata from a C host: the information entries, dates and XMP of
 * documents and pages, the string map over the custom entries, the language,
 * the output intent and embedded files under the PDF/A rules.
 *
 * usage: c_api_metadata read FILE XMP
 *          prints the entries of FILE, one per line ("key<TAB>value", text
 *          as UTF-8 with backslash, tab and line feed escaped), and writes
 *          its XMP packet to XMP
 *        c_api_metadata checks DATA OUT
 *          the edge cases of the functions, and the files OUT/written.pdf,
 *          OUT/files-*.pdf and OUT/intent.pdf with OUT/expected.txt, which
 *          check_metadata.py reads back. OUT/encrypted.pdf must exist. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_api_check.h"
#include "c_api_memory.h"
#include "calvorin_gantrel_c.h"

/* Defined here because AppendFile, an inline function in the shared header, counts a file it
   cannot open in this variable. */
int g_failures;

/* Capacity in UTF-16 units of the text buffers, terminator included. It is an enum constant
   because C does not accept a const int as the size of a static array or in other constant
   expressions. */
enum { kText = 512 };

/* ---- Text -------------------------------------------------------------------------- */

/* UTF-8 to UTF-16 into out (kText units). */
static const unsigned short* W(const char* utf8, unsigned short* out) {
    /* The result is used directly as a call argument, so two W calls within one library call need
       two buffers. W("Title", w) beside W("x", v) works, while sharing w would leave both
       arguments pointing at the same text. */
    return Utf16FromUtf8(utf8, out, kText);
}

/* UTF-16 to UTF-8 into out (4 * kText bytes). */
static const char* U(const unsigned short* text, char* out) {
    size_t n = 0;
    /* One character takes at most four bytes and the terminator one, hence the margin of five. A
       text that is too long is cut between characters and still gets its terminator. */
    for (; *text != 0 && n + 5 < 4 * kText; ++text) {
        uint32_t c = *text;
        /* Joins a surrogate pair. Reading text[1] stays inside the string, because the current
           unit is not the terminator. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600;
           the increment in the sum consumes the second unit and the loop's own increment moves
           past it. */
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++text - 0xDC00);
        if (c < 0x80) {
            out[n++] = (char)c;
        } else if (c < 0x800) {
            /* Two bytes carry 5 + 6 bits: U+00FC becomes C3 BC. */
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            /* Three bytes carry 4 + 6 + 6 bits: U+65E5 becomes E6 97 A5. */
            out[n++] = (char)(0xE0 | (c >> 12));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            /* Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80. */
            out[n++] = (char)(0xF0 | (c >> 18));
            out[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
            out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    return out;
}

/* Keeps an entry on one line and its fields apart, since tab and line feed are the separators of
   the output. The backslash is escaped too, so that a reader can undo it without ambiguity.
   Testing single bytes works for UTF-8 because the bytes of a multi-byte character are all 0x80 or
   above and cannot equal one of these characters. */
static void PrintEscaped(FILE* to, const char* text) {
    for (; *text != 0; ++text) {
        if (*text == '\\')
            fputs("\\\\", to);
        else if (*text == '\t')
            fputs("\\t", to);
        else if (*text == '\n')
            fputs("\\n", to);
        else if (*text == '\r')
            fputs("\\r", to);
        else
            fputc(*text, to);
    }
}

/* The key is written unescaped, so it has to be free of tabs and line feeds. An empty key leaves
   just the tab, which PrintCustomEntries uses to separate its two fields. */
static void PrintLine(FILE* to, const char* key, const unsigned short* value) {
    char utf8[4 * kText];
    fprintf(to, "%s\t", key);
    PrintEscaped(to, U(value, utf8));
    fputc('\n', to);
}

/* Compares the length as well as the text: the library's count includes the terminator, hence
   strlen + 1. */
static int LastMessageIs(const char* text) {
    char buffer[256];
    return Qlx_GetLastErrorMessageA(buffer, sizeof buffer) == strlen(text) + 1 && strcmp(buffer, text) == 0;
}

/* Looks at the library's last error, so it has to follow the failing call with no other library
   call between them. The checks chain it with &&, which guarantees that order. A NULL text
   compares the code alone. */
static int Failed(TQlx_ErrorCode code, const char* text) {
    return Qlx_GetLastError() == code && (text == NULL || LastMessageIs(text));
}

/* ---- Documents ------------------------------------------------------------------------ */

typedef struct {
    TQlxSys_StreamDescriptor stream;
    /* NULL when the library refused to open the file; Read depends on this to report the refusal. */
    TQlxPdf_Document* document;
} TDoc;

/* The library reads from a memory copy, so the file on disk is not held open and may be opened
   several times in one test. The document may come back NULL, in which case the caller still has
   the stream to close. */
static TDoc Open(const char* path) {
    TDoc doc;
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&doc.stream));
    AppendFile(&doc.stream, path);
    doc.document = QlxPdf_Document_OpenA(&doc.stream, NULL);
    return doc;
}

/* A document with one empty page, written to path (in memory for NULL). */
static TDoc Create(const char* path, TQlxPdf_Conformance conformance) {
    TDoc doc;
    TQlxGeomReal_Size size = {200, 200};
    TQlxPdf_Page* page;
    TQlxPdf_PageList* pages;
    if (path != NULL)
        CHECK(QlxSys_PathStreamDescriptor_CreateA(&doc.stream, path, false));
    else
        CHECK(QlxSys_MemoryStreamDescriptor_Create(&doc.stream));
    /* Conformance 0 stands for no request: the library then gets NULL instead of a pointer to
       zero. */
    doc.document = QlxPdf_Document_Create(&doc.stream, conformance != 0 ? &conformance : NULL, NULL);
    CHECK(doc.document != NULL);
    page = QlxPdf_Page_Create(doc.document, &size);
    pages = QlxPdf_Document_GetPages(doc.document);
    CHECK(QlxPdf_PageList_Add(pages, page));
    /* The list and page handles are given up here; callers that need the page fetch it again
       through the page list. */
    Qlx_Release(pages);
    Qlx_Release(page);
    return doc;
}

/* The document goes first, while the stream it works on is still open. onFile has to match how the
   stream was made: true after Create with a path, false after Open or Create with NULL. A document
   that fails to close counts as a failed check. */
static void Close(TDoc* doc, bool onFile) {
    CHECK(QlxPdf_Document_Close(doc->document));
    if (onFile)
        QlxSys_PathStreamDescriptor_Close(&doc->stream);
    else
        QlxSys_MemoryStreamDescriptor_Close(&doc->stream);
}

/* ---- Reading --------------------------------------------------------------------------- */

typedef size_t (*TGetter)(TQlxPdf_Metadata*, unsigned short*, size_t);

/* The date {2021, 3, 4, 5, 6, 7, 1, 5, 30} prints as 2021-03-04T05:06:07+05:30. The sign is a
   field of its own, so an offset of -00:01 keeps its minus although its hours are 0. */
static void PrintDate(FILE* to, const char* key, const TQlxSys_Date* d) {
    fprintf(to, "%s\t%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d\n", key, d->year, d->month, d->day, d->hour,
            d->minute, d->second, d->tzSign < 0 ? '-' : '+', d->tzHours, d->tzMinutes);
}

static void PrintEntries(TQlxPdf_Metadata* metadata) {
    static const struct {
        const char* key;
        TGetter get;
    } kEntries[] = {{"Title", QlxPdf_Metadata_GetTitleW},     {"Author", QlxPdf_Metadata_GetAuthorW},
                    {"Subject", QlxPdf_Metadata_GetSubjectW}, {"Keywords", QlxPdf_Metadata_GetKeywordsW},
                    {"Creator", QlxPdf_Metadata_GetCreatorW}, {"Producer", QlxPdf_Metadata_GetProducerW}};
    unsigned short text[kText];
    TQlxSys_Date date;
    size_t i;
    /* The getters return the length with the terminator and 0 for an absent entry, so absent
       entries produce no line. A text that does not fit into kText units also returns 0 and is
       left out. */
    for (i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i)
        if (kEntries[i].get(metadata, text, kText) > 0) PrintLine(stdout, kEntries[i].key, text);
    if (QlxPdf_Metadata_GetCreationDate(metadata, &date)) PrintDate(stdout, "CreationDate", &date);
    if (QlxPdf_Metadata_GetModificationDate(metadata, &date)) PrintDate(stdout, "ModDate", &date);
}

/* Writes lines of three fields, "Custom", key and value, and so keeps custom entries apart from a
   standard entry of the same name. Positions are opaque row numbers that may have gaps, which is
   why the walk uses GetNext and not an increment. */
static void PrintCustomEntries(TQlxPdf_Metadata* metadata) {
    TQlx_StringMap* map = QlxPdf_Metadata_GetCustomEntries(metadata);
    unsigned short key[kText], value[kText];
    char utf8[4 * kText];
    int p;
    for (p = Qlx_StringMap_GetBegin(map); p != Qlx_StringMap_GetEnd(map); p = Qlx_StringMap_GetNext(map, p)) {
        /* A result of 0 leaves no text to rely on, and the buffer may still hold the previous
           entry's key, so it is emptied first. The value is treated in the same way. */
        if (Qlx_StringMap_GetKeyW(map, p, key, kText) == 0) key[0] = 0;
        if (Qlx_StringMap_GetValueW(map, p, value, kText) == 0) value[0] = 0;
        fputs("Custom\t", stdout);
        PrintEscaped(stdout, U(key, utf8));
        PrintLine(stdout, "", value);
    }
    Qlx_Release(map);
}

/* The packet's bytes into the file at path; none without packet. */
static void WriteXmp(TQlxPdf_Metadata* metadata, const char* path) {
    TQlxSys_StreamDescriptor xmp;
    char buffer[65536];
    int64_t read;
    FILE* file;
    /* Returning before fopen means that no file appears for a document without a packet, so the
       file's absence tells the reader that there was none. */
    if (!QlxPdf_Metadata_GetXmp(metadata, &xmp)) return;
    file = fopen(path, "wb");
    CHECK(file != NULL);
    while ((read = xmp.read(xmp.handle, buffer, sizeof buffer)) > 0) fwrite(buffer, 1, (size_t)read, file);
    fclose(file);
    /* This descriptor was handed out by GetXmp, not made by one of the Create functions, so it is
       given back with Release and not with a Close function of a stream type. */
    QlxSys_StreamDescriptor_Release(&xmp);
}

static int Read(const char* path, const char* xmpPath) {
    TDoc doc = Open(path);
    TQlxPdf_Metadata* metadata;
    TQlxPdfContent_IccBasedColorSpace* intent;
    unsigned short text[kText];
    /* A refusal is a result to report, not a failed check, so its code is printed and the program
       returns 0. The stream is closed directly because Close would first try to close the
       document, which does not exist. */
    if (doc.document == NULL) {
        printf("Refused\t%d\n", Qlx_GetLastError());
        QlxSys_MemoryStreamDescriptor_Close(&doc.stream);
        return 0;
    }
    metadata = QlxPdf_Document_GetMetadata(doc.document);
    PrintEntries(metadata);
    PrintCustomEntries(metadata);
    if (QlxPdf_Document_GetLanguageW(doc.document, text, kText) > 0) PrintLine(stdout, "Lang", text);
    intent = QlxPdf_Document_GetOutputIntent(doc.document);
    if (intent != NULL)
        printf("OutputIntent\t%d\n",
               QlxPdfContent_ColorSpace_GetComponentCount((TQlxPdfContent_ColorSpace*)intent));
    /* WriteXmp creates nothing when there is no packet. A packet left from an earlier run would
       then be taken for this file's. */
    remove(xmpPath);
    WriteXmp(metadata, xmpPath);
    Qlx_Release(intent);
    Qlx_Release(metadata);
    Close(&doc, false);
    return CHECK_RESULT();
}

/* ---- Edge cases of the metadata functions ---------------------------------------------------- */

static void TestTextsAndDates(void) {
    TDoc doc = Create(NULL, 0);
    TQlxPdf_Metadata* metadata = QlxPdf_Document_GetMetadata(doc.document);
    unsigned short text[kText], w[kText];
    char bytes[16];
    /* The values sit at the edges: a leap day, the last minute of a day, and a negative offset
       with both hours and minutes. */
    TQlxSys_Date date = {2024, 2, 29, 23, 59, 58, -1, 1, 30}, read;
    /* Absent, then set: the length with the terminator, nothing into a
     * buffer one unit short. */
    CHECK(QlxPdf_Metadata_GetTitleW(metadata, text, kText) == 0 && Qlx_GetLastError() == 0);
    /* An absent entry is not an error: the result is 0 and the error code stays 0. Callers have to
       look at both to tell absence from failure. */
    CHECK(QlxPdf_Metadata_GetTitleA(metadata, bytes, sizeof bytes) == 0 && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Metadata_SetTitleW(metadata, W("Title", w)));
    /* A NULL buffer asks for the size needed: five characters and the terminator make 6. */
    CHECK(QlxPdf_Metadata_GetTitleW(metadata, NULL, 0) == 6);
    CHECK(QlxPdf_Metadata_GetTitleW(metadata, text, 5) == 0 && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Metadata_GetTitleA(metadata, bytes, sizeof bytes) == 6 && strcmp(bytes, "Title") == 0);
    CHECK(QlxPdf_Metadata_SetAuthorA(metadata, "Author"));
    /* NULL removes the entry, so the getter afterwards behaves as if it had never been set. */
    CHECK(QlxPdf_Metadata_SetAuthorW(metadata, NULL));
    CHECK(QlxPdf_Metadata_GetAuthorW(metadata, text, kText) == 0 && Qlx_GetLastError() == 0);
    /* -01:30 reads back as it was; 0 with the sign +1; -00:01 stays. */
    CHECK(QlxPdf_Metadata_SetCreationDate(metadata, &date));
    /* A NULL date asks just whether the entry exists. */
    CHECK(QlxPdf_Metadata_GetCreationDate(metadata, NULL) && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Metadata_GetCreationDate(metadata, &read));
    CHECK(read.year == 2024 && read.second == 58 && read.tzSign == -1 && read.tzHours == 1 &&
          read.tzMinutes == 30);
    /* A minus on a zero offset has no meaning of its own, so it is expected back as +1. With one
       minute added below the offset is no longer zero, and the minus has to survive. */
    date.tzSign = -1, date.tzHours = 0, date.tzMinutes = 0;
    CHECK(QlxPdf_Metadata_SetCreationDate(metadata, &date) &&
          QlxPdf_Metadata_GetCreationDate(metadata, &read));
    CHECK(read.tzSign == 1 && read.tzHours == 0 && read.tzMinutes == 0);
    date.tzMinutes = 1;
    CHECK(QlxPdf_Metadata_SetCreationDate(metadata, &date) &&
          QlxPdf_Metadata_GetCreationDate(metadata, &read));
    CHECK(read.tzSign == -1 && read.tzHours == 0 && read.tzMinutes == 1);
    /* Fields out of range change nothing. */
    date.month = 13;
    CHECK(!QlxPdf_Metadata_SetCreationDate(metadata, &date) && Failed(3, NULL));
    /* The month is still the 2 of the last accepted date, so the refused call did not store part
       of its fields. */
    CHECK(QlxPdf_Metadata_GetCreationDate(metadata, &read) && read.month == 2);
    /* As with the texts, NULL removes the date, and reading it then returns false without an
       error. */
    CHECK(QlxPdf_Metadata_SetCreationDate(metadata, NULL));
    CHECK(!QlxPdf_Metadata_GetCreationDate(metadata, &read) && Qlx_GetLastError() == 0);
    /* The producer and the modification date have no setters. */
    CHECK(QlxPdf_Metadata_GetTitleW(NULL, text, kText) == 0 && Failed(2, NULL));
    CHECK(!QlxPdf_Metadata_GetModificationDate(metadata, &read) && Qlx_GetLastError() == 0);
    Qlx_Release(metadata);
    Close(&doc, false);
}

/* Whether the two files hold the same bytes. */
static int SameBytes(const char* path, const char* other) {
    /* Both files are opened before the comparison; if either is missing the result is 0, and just
       the one that did open is closed. */
    FILE* a = fopen(path, "rb");
    FILE* b = fopen(other, "rb");
    /* c is an int so that EOF stays distinct from a byte of value 0xFF. */
    int same = a != NULL && b != NULL, c;
    while (same && (c = fgetc(a)) != EOF) same = c == fgetc(b);
    /* The loop ends with the first file, so the second has to be at its end as well; otherwise a
       file that merely begins with the other would pass. If the second is the shorter one, its EOF
       already differs inside the loop. */
    same = same && fgetc(b) == EOF;
    if (a != NULL) fclose(a);
    if (b != NULL) fclose(b);
    return same;
}

static void TestCreateCopyAndInstall(const char* data, const char* out) {
    char path[1024], xmpPath[1024];
    /* The two documents differ in what they permit: source is opened and cannot be written, target
       is newly created and can. Most refusals below come from mixing up the two. */
    TDoc source, target = Create(NULL, 0);
    TQlxPdf_Metadata *created, *opened, *copy, *onPage;
    TQlxSys_StreamDescriptor xmp, notXmp;
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(target.document);
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
    snprintf(path, sizeof path, "%s/compliance/gs-pdfa2.pdf", data);
    source = Open(path);
    opened = QlxPdf_Document_GetMetadata(source.document);
    /* The packet of a file, installed into a new document, hands out the
     * same bytes. */
    snprintf(xmpPath, sizeof xmpPath, "%s/packet.xmp", out);
    WriteXmp(opened, xmpPath);
    /* The last argument is true for files this program reads and false for those it writes, as in
       Create. */
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&xmp, xmpPath, true));
    created = QlxPdf_Metadata_Create(target.document, &xmp);
    CHECK(created != NULL && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Document_SetMetadata(target.document, created));
    snprintf(path, sizeof path, "%s/packet-again.xmp", out);
    /* Taken after the installation, so the comparison covers the packet as the document holds it. */
    WriteXmp(created, path);
    CHECK(SameBytes(xmpPath, path));
    QlxSys_PathStreamDescriptor_Close(&xmp);
    Qlx_Release(created);
    /* Refusals. */
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&notXmp));
    /* Seven bytes, without the terminator. The refusal below has to come from the content, not
       from an empty stream. */
    CHECK(notXmp.write(notXmp.handle, "not XMP", 7) == 7);
    CHECK(QlxPdf_Metadata_Create(target.document, &notXmp) == NULL && Failed(16, NULL));
    QlxSys_MemoryStreamDescriptor_Close(&notXmp);
    /* NULL is a valid packet argument, as the empty metadata further down shows, so the refusal
       here is due to the document alone. */
    CHECK(QlxPdf_Metadata_Create(source.document, NULL) == NULL &&
          Failed(3, "The document is not writable."));
    CHECK(QlxPdf_Metadata_Create(NULL, NULL) == NULL && Failed(3, NULL));
    /* Changing something that exists in a read-only document gives code 1, while creating a new
       object for it, as above, gives code 3. The message is the same, so the code has to be
       checked too. */
    CHECK(!QlxPdf_Metadata_SetTitleA(opened, "x") && Failed(1, "The document is not writable."));
    CHECK(!QlxPdf_Document_SetMetadata(source.document, opened) &&
          Failed(1, "The document is not writable."));
    CHECK(!QlxPdf_Document_SetMetadata(target.document, NULL) && Failed(3, NULL));
    CHECK(!QlxPdf_Document_SetMetadata(target.document, opened) &&
          Failed(3, "The metadata object belongs to a different document."));
    /* Empty metadata: no packet, no entries. */
    created = QlxPdf_Metadata_Create(target.document, NULL);
    CHECK(created != NULL && !QlxPdf_Metadata_GetXmp(created, &xmp) && Qlx_GetLastError() == 0);
    /* created already belongs to the target, and copying it there is refused. The copy further
       down takes its metadata from the other document. */
    CHECK(QlxPdf_Metadata_Copy(target.document, created) == NULL && Failed(3, NULL));
    /* NULL takes the metadata off the page again, so the getter below finds none and reports no
       error. */
    CHECK(QlxPdf_Page_SetMetadata(page, created) && QlxPdf_Page_SetMetadata(page, NULL));
    CHECK(QlxPdf_Page_GetMetadata(page) == NULL && Qlx_GetLastError() == 0);
    CHECK(!QlxPdf_Page_SetMetadata(page, opened) &&
          Failed(3, "The metadata object belongs to a different document."));
    /* A copy from an opened document, into a document of its conformance,
     * shared with the page it is set on. */
    copy = QlxPdf_Metadata_Copy(target.document, opened);
    CHECK(copy != NULL && Qlx_GetLastError() == 0);
    /* The title is set after the copy was put on the page. Reading it back through the page gives
       5, \"Page\" and the terminator, which shows that the page refers to the same object and not
       to a snapshot. */
    CHECK(QlxPdf_Page_SetMetadata(page, copy) && QlxPdf_Metadata_SetTitleA(copy, "Page"));
    onPage = QlxPdf_Page_GetMetadata(page);
    CHECK(onPage != NULL && QlxPdf_Metadata_GetTitleW(onPage, NULL, 0) == 5);
    Qlx_Release(onPage);
    Qlx_Release(copy);
    Qlx_Release(created);
    Qlx_Release(page);
    Qlx_Release(pages);
    Qlx_Release(opened);
    /* The source is closed while the target still carries the metadata copied from it, so closing
       the target also checks that the copy stands without its source. */
    Close(&source, false);
    Close(&target, false);
}

/* The copy's conformance merge: a PDF 2.0 file's metadata cannot join a
 * PDF/A-1b document. */
static void TestCopyRefused(const char* data) {
    char path[1024];
    TDoc source, target = Create(NULL, 0x1401);
    TQlxPdf_Metadata* metadata;
    snprintf(path, sizeof path, "%s/compliance/plain-2.0.pdf", data);
    source = Open(path);
    metadata = QlxPdf_Document_GetMetadata(source.document);
    CHECK(QlxPdf_Metadata_Copy(target.document, metadata) == NULL && Failed(18, NULL));
    Qlx_Release(metadata);
    Close(&source, false);
    Close(&target, false);
}

/* ---- The string map ----------------------------------------------------------------------------- */

/* A file whose Info holds standard entries, a number, a name, a key that is
 * not UTF-8, an indirect string and a direct one. */
static void WriteInfoFixture(TQlxSys_StreamDescriptor* stream) {
    /* Object i + 1 is the text at index i, and the references inside the texts depend on that
       order: 4 is the Info dictionary and 5 the string that /Ref points to. The key /#FF#FE stands
       for the bytes FF FE, which cannot occur in UTF-8. */
    static const char* kObjects[] = {
        "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB) >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Title (T) /Count 5 /Kind /Name /#FF#FE (bad) /Ref 5 0 R /Custom (Value) >>",
        "(Indirect)",
    };
    char text[4096];
    long offsets[5];
    size_t length = 0, i;
    length += (size_t)snprintf(text, sizeof text, "%%PDF-1.7\n");
    for (i = 0; i < 5; ++i) {
        /* The cross-reference table needs each object's byte offset, known just at this moment.
           The header is 9 bytes long, so object 1 starts at 9. */
        offsets[i] = (long)length;
        length += (size_t)snprintf(text + length, sizeof text - length, "%d 0 obj\n%s\nendobj\n", (int)i + 1,
                                   kObjects[i]);
    }
    length += (size_t)snprintf(text + length, sizeof text - length, "xref\n0 6\n0000000000 65535 f \n");
    {
        /* startxref has to name the byte where the word xref begins. The table's heading has
           already been counted in length, so its size is taken off again. */
        const long start = (long)length - (long)strlen("xref\n0 6\n0000000000 65535 f \n");
        /* Each table entry has to be exactly 20 bytes, which is why there is a space before the
           line feed: 10 digits, space, 5 digits, space, n, space and line feed. */
        for (i = 0; i < 5; ++i)
            length += (size_t)snprintf(text + length, sizeof text - length, "%010ld 00000 n \n", offsets[i]);
        length += (size_t)snprintf(
            text + length, sizeof text - length,
            "trailer\n<< /Size 6 /Root 1 0 R /Info 4 0 R >>\nstartxref\n%ld\n%%%%EOF\n", start);
    }
    /* The stream is made here but closed by the caller, through Close. */
    CHECK(QlxSys_MemoryStreamDescriptor_Create(stream));
    CHECK(stream->write(stream->handle, text, length) == (int64_t)length);
}

static void TestMapOfOpened(void) {
    TDoc doc;
    TQlxPdf_Metadata* metadata;
    TQlx_StringMap* map;
    unsigned short w[kText], key[kText];
    int p, custom, ref;
    WriteInfoFixture(&doc.stream);
    doc.document = QlxPdf_Document_OpenA(&doc.stream, NULL);
    CHECK(doc.document != NULL);
    metadata = QlxPdf_Document_GetMetadata(doc.document);
    map = QlxPdf_Metadata_GetCustomEntries(metadata);
    /* Only the string entries under UTF-8 keys that are not standard. */
    CHECK(Qlx_StringMap_GetCount(map) == 2 && Qlx_StringMap_GetSize(map) == 2);
    /* Lookup returns a position, not an index. Ref and Custom are what is left of the six entries:
       Title is standard, Count and Kind are not strings, and one key is not UTF-8. */
    ref = Qlx_StringMap_GetA(map, "Ref");
    custom = Qlx_StringMap_GetW(map, W("Custom", w));
    /* The walk follows the order of the dictionary in the file, where Ref stands before Custom. */
    CHECK(ref >= 0 && custom >= 0 && Qlx_StringMap_GetBegin(map) == ref);
    CHECK(Qlx_StringMap_GetNext(map, ref) == custom &&
          Qlx_StringMap_GetNext(map, custom) == Qlx_StringMap_GetEnd(map));
    /* An entry left out of the map is reported like a missing one, with -1 and code 5, although
       the dictionary holds it. The lower-case \"custom\" below fails likewise because keys are
       compared case-sensitively. */
    CHECK(Qlx_StringMap_GetA(map, "Count") == -1 && Failed(5, NULL));
    CHECK(Qlx_StringMap_GetA(map, "Kind") == -1 && Failed(5, NULL));
    CHECK(Qlx_StringMap_GetA(map, "Title") == -1 && Failed(5, NULL));
    CHECK(Qlx_StringMap_GetA(map, "custom") == -1 && Failed(5, NULL));
    /* A NULL key is a bad argument, code 3, as opposed to a key that was not found, code 5. */
    CHECK(Qlx_StringMap_GetW(map, NULL) == -1 && Failed(3, NULL));
    /* Keys: the length with the terminator, the same into a buffer of that size. */
    CHECK(Qlx_StringMap_GetKeyW(map, ref, NULL, 0) == 4);
    CHECK(Qlx_StringMap_GetKeyW(map, ref, key, 4) == 4 && key[0] == 'R' && key[3] == 0);
    CHECK(Qlx_StringMap_GetKeyW(map, ref, key, 3) == 0 && Qlx_GetLastError() == 0);
    /* The value is \"Indirect\", 8 characters and the terminator, so the reference was followed to
       the string object. */
    CHECK(Qlx_StringMap_GetValueW(map, ref, w, kText) == 9 && w[0] == 'I');
    /* A position before the first row or past the last is a bad argument, unlike a buffer that is
       too small, which returns 0 without an error. */
    CHECK(Qlx_StringMap_GetKeyW(map, -5, key, kText) == 0 && Failed(3, NULL));
    CHECK(Qlx_StringMap_GetKeyW(map, 1000, key, kText) == 0 && Failed(3, NULL));
    /* Positions act on any entry: the title's row is readable. */
    for (p = 0; p < Qlx_StringMap_GetEnd(map); ++p)
        if (Qlx_StringMap_GetKeyW(map, p, key, kText) == 6 && key[0] == 'T') break;
    /* p still stands at the row found by the loop, whose key has length 6 and begins with T. The
       title is \"T\", so its value has length 2. */
    CHECK(Qlx_StringMap_GetValueW(map, p, w, kText) == 2 && w[0] == 'T');
    /* An opened document's map is not changed. */
    CHECK(!Qlx_StringMap_Clear(map) && Failed(3, NULL) && Qlx_GetLastErrorMessageW(NULL, 0) > 1);
    /* Removing gives code 3 here, while setting a value or adding a key gives code 1 with the
       message about the read-only document. Callers cannot expect one code for all the changes. */
    CHECK(!Qlx_StringMap_Remove(map, ref) && Failed(3, NULL));
    CHECK(!Qlx_StringMap_SetValueW(map, ref, w) && Failed(1, "The document is not writable."));
    CHECK(!Qlx_StringMap_SetA(map, "New", "v") && Failed(1, "The document is not writable."));
    /* Still the count from the start: none of the four refused changes had an effect. */
    CHECK(Qlx_StringMap_GetCount(map) == 2);
    /* The language is a text string of its own. */
    CHECK(QlxPdf_Document_GetLanguageW(doc.document, NULL, 0) == 6);
    Qlx_Release(map);
    Qlx_Release(metadata);
    Close(&doc, false);
}

static void TestMapOfCreated(void) {
    TDoc doc = Create(NULL, 0);
    /* Metadata made from NULL has no dictionary behind it, unlike the document's own metadata
       fetched next. The map has to work on both. */
    TQlxPdf_Metadata* empty = QlxPdf_Metadata_Create(doc.document, NULL);
    TQlxPdf_Metadata* metadata = QlxPdf_Document_GetMetadata(doc.document);
    TQlx_StringMap* map = QlxPdf_Metadata_GetCustomEntries(empty);
    unsigned short w[kText], v[kText];
    int a, b, c;
    /* No dictionary: all positions 0, keys refused. */
    CHECK(Qlx_StringMap_GetCount(map) == 0 && Qlx_StringMap_GetBegin(map) == 0 && Qlx_GetLastError() == 0);
    CHECK(Qlx_StringMap_GetEnd(map) == 0 && Qlx_StringMap_GetNext(map, 0) == 0 && Qlx_GetLastError() == 0);
    CHECK(Qlx_StringMap_GetKeyW(map, 0, w, kText) == 0 && Failed(3, NULL));
    /* Clearing a map that has nothing to clear succeeds. */
    CHECK(Qlx_StringMap_Clear(map) && Qlx_GetLastError() == 0);
    Qlx_Release(map);
    map = QlxPdf_Metadata_GetCustomEntries(metadata);
    CHECK(Qlx_StringMap_GetCount(map) == 0 && Qlx_StringMap_GetBegin(map) == Qlx_StringMap_GetEnd(map));
    /* Standard keys are refused case-sensitively. */
    CHECK(!Qlx_StringMap_SetW(map, W("Title", w), W("x", v)) && Failed(3, NULL));
    CHECK(!Qlx_StringMap_SetA(map, "Trapped", "True") && Failed(3, NULL));
    /* In the map a NULL value is refused, whereas the metadata setters take NULL as removal. */
    CHECK(!Qlx_StringMap_SetA(map, "a", NULL) && Failed(3, NULL));
    CHECK(Qlx_StringMap_SetW(map, W("title", w), W("lower", v)));
    CHECK(Qlx_StringMap_SetA(map, "b", "2") && Qlx_StringMap_SetA(map, "c", "3"));
    /* Setting a key again replaces its value: the count below is 3, not 4, and the length 4 is
       that of \"two\" with its terminator. */
    CHECK(Qlx_StringMap_SetA(map, "b", "two"));
    /* The positions are taken before anything is removed, because the checks below use b after its
       entry is gone. */
    a = Qlx_StringMap_GetA(map, "title"), b = Qlx_StringMap_GetA(map, "b"), c = Qlx_StringMap_GetA(map, "c");
    CHECK(Qlx_StringMap_GetCount(map) == 3 && Qlx_StringMap_GetValueW(map, b, v, kText) == 4);
    /* A walk continues from a removed entry's position. */
    CHECK(Qlx_StringMap_Remove(map, b) && Qlx_StringMap_GetNext(map, b) == c);
    /* The position still serves for continuing a walk, but it has no entry any more, so a second
       removal is refused. */
    CHECK(!Qlx_StringMap_Remove(map, b) && Failed(3, NULL));
    /* The rows of the others did not move: a and c are still valid, and the walk steps over the
       gap between them. */
    CHECK(Qlx_StringMap_GetCount(map) == 2 && Qlx_StringMap_GetNext(map, a) == c);
    /* SetValue at a standard key's row goes through the metadata. */
    CHECK(QlxPdf_Metadata_SetTitleA(metadata, "Old"));
    CHECK(Qlx_StringMap_SetValueA(map, c, "changed") && Qlx_StringMap_GetValueW(map, c, v, kText) == 8);
    /* Clearing keeps the standard entries. */
    CHECK(Qlx_StringMap_Clear(map) && Qlx_StringMap_GetCount(map) == 0);
    /* \"Old\" and its terminator make 4, so the title outlived the Clear that emptied the custom
       entries. */
    CHECK(QlxPdf_Metadata_GetTitleW(metadata, v, kText) == 4);
    Qlx_Release(map);
    Qlx_Release(metadata);
    Qlx_Release(empty);
    Close(&doc, false);
}

/* ---- Writing, read back by check_metadata.py -------------------------------------------------- */

static const char* const kTexts[] = {"ASCII text", "Grüße", "Ελληνικά", "日本語のテキスト"};
/* Offsets of +05:30, -08:00 and -00:01. The last one loses its sign if a writer derives it from
   the hours alone. There are four texts for three dates, so the fourth document uses the first
   date again. */
static const TQlxSys_Date kDates[] = {
    {2021, 3, 4, 5, 6, 7, 1, 5, 30}, {2021, 3, 4, 5, 6, 7, -1, 8, 0}, {2021, 3, 4, 5, 6, 7, -1, 0, 1}};

static void WriteDocument(FILE* expected, const char* out, int index) {
    char path[1024];
    unsigned short w[kText], v[kText];
    TDoc doc;
    TQlxPdf_Metadata* metadata;
    TQlx_StringMap* map;
    const char* text = kTexts[index];
    snprintf(path, sizeof path, "%s/written-%d.pdf", out, index);
    doc = Create(path, 0);
    metadata = QlxPdf_Document_GetMetadata(doc.document);
    /* w holds the text for the whole function, while v is scratch space for the other argument of
       a call. */
    W(text, w);
    CHECK(QlxPdf_Metadata_SetTitleW(metadata, w) && QlxPdf_Metadata_SetAuthorW(metadata, w));
    CHECK(QlxPdf_Metadata_SetSubjectW(metadata, w) && QlxPdf_Metadata_SetKeywordsW(metadata, w));
    CHECK(QlxPdf_Metadata_SetCreatorW(metadata, w));
    CHECK(QlxPdf_Metadata_SetCreationDate(metadata, &kDates[index % 3]));
    map = QlxPdf_Metadata_GetCustomEntries(metadata);
    /* The text is used once as a value and once as a key, so that keys beyond ASCII are written
       and read back too. */
    CHECK(Qlx_StringMap_SetW(map, W("Custom", v), w));
    CHECK(Qlx_StringMap_SetW(map, w, W("key", v)));
    Qlx_Release(map);
    /* The first document gets a real language tag; the others use their text, which makes the
       language pass through the same encodings as the other entries. */
    CHECK(QlxPdf_Document_SetLanguageW(doc.document, W(index == 0 ? "de-CH" : text, v)));
    fprintf(expected, "written-%d.pdf\t%s\t", index, text);
    /* With an empty key PrintDate begins with a tab, and one was written just before. The line
       therefore reads file name, text, an empty field and the date. */
    PrintDate(expected, "", &kDates[index % 3]);
    Qlx_Release(metadata);
    Close(&doc, true);
}

/* ---- Embedded files ------------------------------------------------------------------------------ */

static const struct {
    const char* name;
    TQlxPdf_Conformance conformance;
    /* The code for each data file in kData's order. */
    TQlx_ErrorCode codes[4];
} kOutputs[] = {
    {"plain", 0, {0, 0, 0, 0}},
    {"pdfa1", 0x1401, {18, 18, 18, 18}},
    {"pdfa2", 0x1701, {0, 18, 18, 18}},
    {"pdfa3", 0x1711, {0, 0, 0, 0}},
};
/* The order is fixed by two other places: the columns of codes in kOutputs, and DataPath, which
   looks for the first two in the data folder and the rest in the output folder. */
static const char* const kData[] = {"compliance/gs-pdfa1.pdf", "compliance/plain-1.7.pdf", "encrypted.pdf",
                                    "notes.txt"};

/* Index 1 gives DATA/compliance/plain-1.7.pdf and index 3 gives OUT/notes.txt, which Checks writes
   before the files are embedded. */
static void DataPath(char* path, size_t size, const char* data, const char* out, int i) {
    snprintf(path, size, "%s/%s", i >= 2 ? out : data, kData[i]);
}

static void EmbedFiles(FILE* expected, const char* data, const char* out) {
    size_t o;
    int i;
    for (o = 0; o < sizeof kOutputs / sizeof kOutputs[0]; ++o) {
        /* Used twice: first for the output file, then for each data file in the inner loop. When
           the expected line is extended it holds the data file's path. */
        char path[1024];
        unsigned short name[kText], description[kText];
        TDoc doc;
        snprintf(path, sizeof path, "%s/files-%s.pdf", out, kOutputs[o].name);
        doc = Create(path, kOutputs[o].conformance);
        fprintf(expected, "files-%s.pdf", kOutputs[o].name);
        for (i = 0; i < 4; ++i) {
            TQlxSys_StreamDescriptor file;
            TQlxPdf_FileReference* reference;
            const TQlxSys_Date date = {2020, 1, 2, 3, 4, 5, -1, 0, 1};
            DataPath(path, sizeof path, data, out, i);
            CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, true));
            /* The name in the document is the last part of the path: \"compliance/gs-pdfa1.pdf\"
               becomes \"gs-pdfa1.pdf\", and \"notes.txt\", having no slash, stays as it is. */
            reference = QlxPdf_FileReference_CreateW(
                doc.document, &file,
                W(strrchr(kData[i], '/') != NULL ? strrchr(kData[i], '/') + 1 : kData[i], name), NULL,
                W("A file", description), &date);
            /* Names the combination before the check fails, since the check's own expression is
               the same for all sixteen. The error code has to be read before the next library
               call. */
            if (Qlx_GetLastError() != kOutputs[o].codes[i])
                fprintf(stderr, "%s into %s: code %d\n", kData[i], kOutputs[o].name, Qlx_GetLastError());
            /* Ties the two results together: a reference exists exactly when the code is 0. */
            CHECK(Qlx_GetLastError() == kOutputs[o].codes[i] &&
                  (reference != NULL) == (kOutputs[o].codes[i] == 0));
            if (reference != NULL) {
                /* A file joins the document in a list; PDF/A-3 wants it associated. */
                TQlxPdf_FileReferenceList* list = kOutputs[o].conformance == 0x1711
                                                      ? QlxPdf_Document_GetAssociatedFiles(doc.document)
                                                      : QlxPdf_Document_GetPlainEmbeddedFiles(doc.document);
                CHECK(QlxPdf_FileReferenceList_Add(list, reference));
                Qlx_Release(list);
                /* Just the accepted files are listed, so the line for the PDF/A-1 output ends up
                   with its file name alone. */
                fprintf(expected, "\t%s", path);
            }
            Qlx_Release(reference);
            QlxSys_PathStreamDescriptor_Close(&file);
        }
        fputc('\n', expected);
        Close(&doc, true);
    }
}

/* The argument checks, and a refused probe leaving the document's own
 * failures alone: a page copy into the document fails as it fails in a
 * document that never probed. */
static void TestFileRefusals(const char* data, const char* out) {
    char path[1024], after[256], fresh[256];
    /* probed and plain are made alike and differ in one thing: an embedding is refused in probed
       before the page copy. Any difference between their copies then comes from that refusal. */
    TDoc probed = Create(NULL, 0x1701), plain = Create(NULL, 0x1701), source, opened;
    TQlxSys_StreamDescriptor file;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page *page, *copy;
    unsigned short name[kText];
    TQlx_ErrorCode probedCode;
    snprintf(path, sizeof path, "%s/capi/boxes.pdf", data);
    source = Open(path);
    opened = Open(path);
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&file, path, true));
    CHECK(QlxPdf_FileReference_CreateW(opened.document, &file, W("a", name), NULL, NULL, NULL) == NULL &&
          Failed(3, "The document is not writable."));
    /* An empty name counts as a bad argument, like the missing stream and the missing document
       below. */
    CHECK(QlxPdf_FileReference_CreateW(probed.document, &file, W("", name), NULL, NULL, NULL) == NULL &&
          Failed(3, NULL));
    CHECK(QlxPdf_FileReference_CreateA(probed.document, NULL, "a", NULL, NULL, NULL) == NULL &&
          Failed(3, NULL));
    CHECK(QlxPdf_FileReference_CreateA(NULL, &file, "a", NULL, NULL, NULL) == NULL && Failed(3, NULL));
    /* The probe itself: an ordinary PDF is refused by PDF/A-2 with code 18. It has to come before
       the page copy, which looks for traces of it. */
    CHECK(QlxPdf_FileReference_CreateA(probed.document, &file, "boxes.pdf", NULL, NULL, NULL) == NULL &&
          Failed(18, "PDF/A-2 does not allow embedding of files types other than PDF/A-1 and PDF/A-2."));
    QlxSys_PathStreamDescriptor_Close(&file);
    pages = QlxPdf_Document_GetPages(source.document);
    page = QlxPdf_PageList_Get(pages, 0);
    copy = QlxPdf_Page_Copy(probed.document, page, NULL);
    /* Code and message are saved at once, because the second copy replaces the library's last
       error. */
    probedCode = Qlx_GetLastError();
    Qlx_GetLastErrorMessageA(after, sizeof after);
    Qlx_Release(copy);
    copy = QlxPdf_Page_Copy(plain.document, page, NULL);
    Qlx_GetLastErrorMessageA(fresh, sizeof fresh);
    /* Compares the two outcomes with each other and not with a fixed code, so the test does not
       depend on why the copy ends as it does. */
    CHECK(probedCode == Qlx_GetLastError() && strcmp(after, fresh) == 0);
    (void)out;
    Qlx_Release(copy);
    Qlx_Release(page);
    Qlx_Release(pages);
    Close(&opened, false);
    Close(&source, false);
    Close(&probed, false);
    Close(&plain, false);
}

/* ---- Output intent, page labels, font folders ------------------------------------------------------ */

static void TestIntentAndRest(FILE* expected, const char* data, const char* out) {
    char path[1024];
    TDoc source, target, plain;
    TQlxPdfContent_IccBasedColorSpace *intent, *copy;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* page;
    unsigned short w[kText];
    snprintf(path, sizeof path, "%s/splmrg/pdfa_rgb.pdf", data);
    source = Open(path);
    intent = QlxPdf_Document_GetOutputIntent(source.document);
    CHECK(intent != NULL && Qlx_GetLastError() == 0);
    snprintf(path, sizeof path, "%s/intent.pdf", out);
    target = Create(path, 0x1701);
    /* An object of another document cannot be set directly; it first has to be copied into the
       target, as the next lines do. */
    CHECK(!QlxPdf_Document_SetOutputIntent(target.document, intent) &&
          Failed(3, "The color space object belongs to a different document."));
    copy = QlxPdfContent_IccBasedColorSpace_Copy(target.document, intent);
    CHECK(copy != NULL && QlxPdf_Document_SetOutputIntent(target.document, copy));
    /* Names the file whose output intent intent.pdf should carry, for the comparison afterwards. */
    fprintf(expected, "intent.pdf\t%s/splmrg/pdfa_rgb.pdf\n", data);
    /* The intent just set is the document's; a plain file has none. */
    Qlx_Release(intent);
    intent = QlxPdf_Document_GetOutputIntent(target.document);
    /* An RGB profile has three components. */
    CHECK(intent != NULL &&
          QlxPdfContent_ColorSpace_GetComponentCount((TQlxPdfContent_ColorSpace*)intent) == 3);
    snprintf(path, sizeof path, "%s/compliance/plain-1.7.pdf", data);
    plain = Open(path);
    /* Having no output intent is not an error: the result is NULL and the code 0. */
    CHECK(QlxPdf_Document_GetOutputIntent(plain.document) == NULL && Qlx_GetLastError() == 0);
    Close(&plain, false);
    pages = QlxPdf_Document_GetPages(source.document);
    page = QlxPdf_PageList_Get(pages, 0);
    /* path still names plain-1.7.pdf, a file, so this checks that an existing file does not pass
       for a directory. */
    CHECK(!Qlx_Sdk_AddFontDirectoryA(path) && Failed(5, "Directory does not exist."));
    CHECK(!Qlx_Sdk_AddFontDirectoryW(NULL) && Failed(5, "Directory does not exist."));
    CHECK(Qlx_Sdk_AddFontDirectoryW(W(out, w)) && Qlx_GetLastError() == 0);
    /* The language: an empty text removes it; an opened document changes
     * in memory. */
    CHECK(QlxPdf_Document_SetLanguageA(source.document, "fr") &&
          QlxPdf_Document_GetLanguageW(source.document, w, kText) == 3);
    CHECK(QlxPdf_Document_SetLanguageW(source.document, W("", w)) &&
          QlxPdf_Document_GetLanguageW(source.document, w, kText) == 0 && Qlx_GetLastError() == 0);
    /* A NULL document gives code 2, as a NULL metadata or page object does in the other tests. */
    CHECK(!QlxPdf_Document_SetLanguageA(NULL, "fr") && Failed(2, NULL));
    Qlx_Release(page);
    Qlx_Release(pages);
    Qlx_Release(copy);
    Qlx_Release(intent);
    Close(&source, false);
    /* The target was created on a path, so its stream is closed as a file, unlike that of the
       source. */
    Close(&target, true);
}

/* The label of page index of the list in A text; its length, or 0. */
static size_t LabelA(TQlxPdf_PageList* pages, int index, char* buffer, size_t size) {
    /* The page handle is needed for this one call and is released before returning, so the caller
       has just the text and the length to deal with. */
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
    size_t length = QlxPdf_Page_GetPageLabelA(page, buffer, size);
    Qlx_Release(page);
    return length;
}

/* Labels of prefixes, Roman and letter numbers (a letter repeated: 28 is
 * "bb"), a page without one, and the W protocol's one exception: a buffer
 * too small gives code 3. */
static void TestPageLabels(const char* data) {
    /* 1994 is MCMXCIV and 1995 MCMXCV. Letters start again after z and are doubled: 28 - 26 = 2
       gives the second letter twice, \"bb\", and 29 gives \"cc\". Two pages share a label, so a
       label does not identify a page. */
    static const struct {
        int index;
        const char* label;
    } kLabels[] = {{0, "Cover"}, {1, "Cover"}, {2, "MCMXCIV"}, {3, "MCMXCV"}, {4, "bb"}, {5, "cc"}};
    char path[1024], a[kText];
    unsigned short w[kText];
    TDoc labelled, plain;
    TQlxPdf_PageList* pages;
    TQlxPdf_Page* page;
    size_t i;
    snprintf(path, sizeof path, "%s/extractor/labels.pdf", data);
    labelled = Open(path);
    pages = QlxPdf_Document_GetPages(labelled.document);
    for (i = 0; i < sizeof kLabels / sizeof kLabels[0]; ++i) {
        const size_t length = LabelA(pages, kLabels[i].index, a, sizeof a);
        if (length != strlen(kLabels[i].label) + 1 || strcmp(a, kLabels[i].label) != 0 ||
            Qlx_GetLastError() != 0) {
            /* The failed check below shows no values, so the page and the label received are
               printed first. */
            fprintf(stderr, "page %d: label \"%s\" (%zu)\n", kLabels[i].index, a, length);
            CHECK(0);
        }
    }
    page = QlxPdf_PageList_Get(pages, 0);
    /* A NULL buffer asks for the size: \"Cover\" and the terminator make 6, and a buffer of
       exactly that size is enough. */
    CHECK(QlxPdf_Page_GetPageLabelW(page, NULL, 0) == 6 && Qlx_GetLastError() == 0);
    CHECK(QlxPdf_Page_GetPageLabelW(page, w, 6) == 6 && w[0] == 'C' && w[5] == 0);
    CHECK(QlxPdf_Page_GetPageLabelW(page, w, 5) == 0 && Failed(3, NULL));
    /* A size of 0 with a real buffer is not a size query; it counts as a buffer that is too small. */
    CHECK(QlxPdf_Page_GetPageLabelW(page, w, 0) == 0 && Failed(3, NULL));
    Qlx_Release(page);
    Qlx_Release(pages);
    Close(&labelled, false);

    plain = Create(NULL, 0);
    pages = QlxPdf_Document_GetPages(plain.document);
    /* A page without a label returns an empty text, length 1 for the terminator, so it differs
       from a failure, which returns 0. */
    CHECK(LabelA(pages, 0, a, sizeof a) == 1 && a[0] == 0 && Qlx_GetLastError() == 0);
    page = QlxPdf_PageList_Get(pages, 0);
    CHECK(QlxPdf_Page_GetPageLabelW(page, w, kText) == 1 && w[0] == 0);
    Qlx_Release(page);
    Qlx_Release(pages);
    Close(&plain, false);
    CHECK(QlxPdf_Page_GetPageLabelA(NULL, NULL, 0) == 0 && Failed(2, NULL));
    CHECK(QlxPdf_Page_GetPageLabelW(NULL, w, kText) == 0 && Failed(2, NULL));
}

static int Checks(const char* data, const char* out) {
    char path[1024];
    FILE* expected;
    FILE* notes;
    int i;
    snprintf(path, sizeof path, "%s/expected.txt", out);
    expected = fopen(path, "w");
    snprintf(path, sizeof path, "%s/notes.txt", out);
    notes = fopen(path, "w");
    CHECK(expected != NULL && notes != NULL);
    /* EmbedFiles takes this file as its fourth data file, so it has to be written and closed
       before that runs. */
    fputs("Plain text, embedded as it is.\n", notes);
    fclose(notes);
    TestTextsAndDates();
    TestCreateCopyAndInstall(data, out);
    TestCopyRefused(data);
    TestMapOfOpened();
    TestMapOfCreated();
    /* One round for each text in kTexts. WriteDocument, EmbedFiles and TestIntentAndRest all add
       to the same expected file, so its lines come in the order of these calls. */
    for (i = 0; i < 4; ++i) WriteDocument(expected, out, i);
    EmbedFiles(expected, data, out);
    TestFileRefusals(data, out);
    TestIntentAndRest(expected, data, out);
    TestPageLabels(data);
    fclose(expected);
    return CHECK_RESULT();
}

/* The library is initialised before either mode runs, as both use it from the start. Wrong
   arguments return 2. */
int main(int argc, char** argv) {
    Qlx_Initialize();
    if (argc == 4 && strcmp(argv[1], "read") == 0) return Read(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "checks") == 0) return Checks(argv[2], argv[3]);
    fprintf(stderr, "usage: %s read FILE XMP | checks DATA OUT\n", argv[0]);
    return 2;
}
