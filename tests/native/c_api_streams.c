/* Stream descriptors as a C host uses them: the memory descriptor, calls on
 * descriptors with their failure codes, and a file copied through two path
 * descriptors. Arguments: the file to copy and the path of the copy, which
 * the test's next step compares with the source. */
#include <stdint.h>
#include <string.h>

#include "c_api_check.h"
#include "calvorin_gantrel_c.h"

/* Checks the stream descriptor functions in three independent steps: a memory stream that grows, a
   hand-built descriptor whose callbacks misbehave, and a file copied in blocks and then compared
   with its copy at several positions. Within a step the stream position, the installed callback
   and the last error carry over from line to line, so the checks cannot be reordered freely. Error
   codes are read in the same CHECK as the call that set them. */
int g_failures;

static void TestMemoryDescriptor(void) {
    static const char kTen[] = "0123456789";
    TQlxSys_StreamDescriptor memory;
    char buffer[16];
    CHECK(QlxSys_MemoryStreamDescriptor_Create(&memory));
    CHECK(memory.release == NULL);
    CHECK(QlxSys_StreamDescriptor_Write(&memory, kTen, 10) == 10);
    /* The position may equal the length but not pass it: 10 is accepted, 11 fails with code 1 and
       leaves the position at 10. */
    CHECK(QlxSys_StreamDescriptor_Seek(&memory, 10));
    CHECK(!QlxSys_StreamDescriptor_Seek(&memory, 11) && Qlx_GetLastError() == 1);
    CHECK(QlxSys_StreamDescriptor_Tell(&memory) == 10);
    /* Reading at the end returns 0 and clears the code 1 left by the failed seek; the end is no
       error. */
    CHECK(QlxSys_StreamDescriptor_Read(&memory, buffer, sizeof buffer) == 0 && Qlx_GetLastError() == 0);
    CHECK(QlxSys_StreamDescriptor_GetLength(&memory) == 10);
    /* Ten bytes written from position 4 replace six and append four, so the length becomes 14 and
       the first four digits stay. */
    CHECK(QlxSys_StreamDescriptor_Seek(&memory, 4));
    CHECK(QlxSys_StreamDescriptor_Write(&memory, kTen, 10) == 10);
    CHECK(QlxSys_StreamDescriptor_GetLength(&memory) == 14);
    CHECK(QlxSys_StreamDescriptor_Seek(&memory, 0));
    CHECK(QlxSys_StreamDescriptor_Read(&memory, buffer, sizeof buffer) == 14);
    CHECK(memcmp(buffer, "01230123456789", 14) == 0);

    /* An end beyond every position fails before anything is written. */
    CHECK(QlxSys_StreamDescriptor_Write(&memory, kTen, SIZE_MAX) == -1 && Qlx_GetLastError() == 4);
    CHECK(QlxSys_StreamDescriptor_GetLength(&memory) == 14);

    /* Growing past the first capacity keeps what was written. */
    {
        static char block[3000];
        memset(block, 'b', sizeof block);
        /* Writing continues at position 14, where the read stopped, so the length becomes 3014. */
        CHECK(QlxSys_StreamDescriptor_Write(&memory, block, sizeof block) == (int64_t)sizeof block);
        CHECK(QlxSys_StreamDescriptor_GetLength(&memory) == 14 + (int64_t)sizeof block);
        CHECK(QlxSys_StreamDescriptor_Seek(&memory, 0) &&
              QlxSys_StreamDescriptor_Read(&memory, buffer, 4) == 4);
        CHECK(memcmp(buffer, "0123", 4) == 0);
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    /* Closing clears the handle, and a second close of the same descriptor must be harmless. */
    CHECK(memory.handle == NULL);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

static int64_t FailingRead(void* handle, void* buffer, size_t size) {
    (void)handle, (void)buffer, (void)size;
    return -1;
}

/* Claims one byte more than was asked for, 9 for a buffer of 8. Passed on, that count would lead a
   caller past the end of its buffer. */
static int64_t OverlongRead(void* handle, void* buffer, size_t size) {
    (void)handle, (void)buffer;
    return (int64_t)size + 1;
}

/* A negative count other than -1, which the caller must still see as -1. */
static int64_t NegativeRead(void* handle, void* buffer, size_t size) {
    (void)handle, (void)buffer, (void)size;
    return -2;
}

static int g_released;

static void CountRelease(void* handle) {
    (void)handle;
    ++g_released;
}

static void TestDescriptorCalls(void) {
    TQlxSys_StreamDescriptor descriptor;
    char buffer[8];
    /* Zeroing leaves the callbacks NULL. The handle only has to be non-null, since the callbacks
       here ignore it. */
    memset(&descriptor, 0, sizeof descriptor);
    descriptor.handle = &descriptor;

    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, buffer, 8) == -1 && Qlx_GetLastError() == 1);
    CHECK(QlxSys_StreamDescriptor_GetLength(&descriptor) == -1 && Qlx_GetLastError() == 1);
    CHECK(QlxSys_StreamDescriptor_Read(NULL, buffer, 8) == -1 && Qlx_GetLastError() == 2);
    descriptor.read = FailingRead;
    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, buffer, 8) == -1 && Qlx_GetLastError() == 4);
    descriptor.read = OverlongRead;
    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, buffer, 8) == -1 && Qlx_GetLastError() == 4);
    descriptor.read = NegativeRead;
    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, buffer, 8) == -1 && Qlx_GetLastError() == 4);
    /* NegativeRead is still installed and would give code 4, so code 3 shows that the buffer is
       checked before the callback runs. */
    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, NULL, 8) == -1 && Qlx_GetLastError() == 3);
    descriptor.handle = NULL;
    CHECK(QlxSys_StreamDescriptor_Read(&descriptor, buffer, 8) == -1 && Qlx_GetLastError() == 2);

    /* Release calls back only with a handle and a callback, touching no error. */
    Qlx_SetLastErrorW(7, NULL);
    /* The handle is still NULL, so the first release calls nothing, nor does the one without a
       descriptor. Only the third counts, and the 7 set above must survive all three. */
    descriptor.release = CountRelease;
    QlxSys_StreamDescriptor_Release(&descriptor);
    QlxSys_StreamDescriptor_Release(NULL);
    descriptor.handle = &descriptor;
    QlxSys_StreamDescriptor_Release(&descriptor);
    CHECK(g_released == 1 && Qlx_GetLastError() == 7);
}

/* The bytes read after a seek, backwards and forwards, with short and long
 * reads, are those of the same place of the copy. */
static void ReadBackAfterSeeks(TQlxSys_StreamDescriptor* in, TQlxSys_StreamDescriptor* copy) {
    static const size_t kSizes[] = {1, 7, 700, 9000};
    unsigned char original[9000], copied[9000];
    const int64_t length = QlxSys_StreamDescriptor_GetLength(in);
    /* The sizes repeat after four positions, so length - 5 is paired with 700 and start 0 with
       9000. In a file of 20000 bytes the read at 19995 expects 5 bytes and the one at 0 expects
       9000. */
    const int64_t positions[] = {length / 2, 3, length - 5, 0, length / 3, length / 3 + 1};
    size_t i;
    for (i = 0; i < sizeof positions / sizeof *positions; ++i) {
        const size_t size = kSizes[i % 4];
        const int64_t expected =
            positions[i] + (int64_t)size <= length ? (int64_t)size : length - positions[i];
        CHECK(QlxSys_StreamDescriptor_Seek(in, positions[i]) &&
              QlxSys_StreamDescriptor_Tell(in) == positions[i]);
        CHECK(QlxSys_StreamDescriptor_Seek(copy, positions[i]));
        CHECK(QlxSys_StreamDescriptor_Read(in, original, size) == expected);
        CHECK(QlxSys_StreamDescriptor_Read(copy, copied, size) == expected);
        CHECK(memcmp(original, copied, (size_t)expected) == 0);
        CHECK(QlxSys_StreamDescriptor_Tell(in) == positions[i] + expected);
        /* Asking for the length must not move the position, hence the same Tell before and after. */
        CHECK(QlxSys_StreamDescriptor_GetLength(in) == length);
        CHECK(QlxSys_StreamDescriptor_Tell(in) == positions[i] + expected);
    }
    CHECK(QlxSys_StreamDescriptor_Seek(in, 0) && QlxSys_StreamDescriptor_Read(in, original, 5) == 5);
    CHECK(memcmp(original, "%PDF-", 5) == 0);
}

static void CopyFile(const char* source, const char* target) {
    TQlxSys_StreamDescriptor in, out;
    char buffer[1000];
    int64_t read;
    /* A path that cannot be opened fails on creation, not on the first read. */
    CHECK(!QlxSys_PathStreamDescriptor_CreateA(&in, "/nonexistent/folder/file.pdf", true));
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&in, source, true));
    CHECK(QlxSys_PathStreamDescriptor_CreateA(&out, target, false));
    CHECK(QlxSys_StreamDescriptor_GetLength(&in) > 0 && QlxSys_StreamDescriptor_Tell(&in) == 0);
    /* A file of 2500 bytes is copied as 1000, 1000 and 500, then a read of 0 ends the loop. An
       error ends it too, with -1, which the next check tells apart. */
    while ((read = QlxSys_StreamDescriptor_Read(&in, buffer, sizeof buffer)) > 0)
        CHECK(QlxSys_StreamDescriptor_Write(&out, buffer, (size_t)read) == read);
    CHECK(read == 0 && Qlx_GetLastError() == 0);
    CHECK(QlxSys_StreamDescriptor_GetLength(&out) == QlxSys_StreamDescriptor_GetLength(&in));
    /* Both descriptors are still open here, and the target, created for writing, is also read
       back. */
    ReadBackAfterSeeks(&in, &out);
    QlxSys_PathStreamDescriptor_Close(&in);
    QlxSys_PathStreamDescriptor_Close(&out);
}

int main(int argc, char** argv) {
    TestMemoryDescriptor();
    TestDescriptorCalls();
    /* A wrong argument count is recorded as a failure, but only after the steps that need no files
       have run. */
    CHECK(argc == 3);
    if (argc == 3) CopyFile(argv[1], argv[2]);
    return CHECK_RESULT();
}
