/*
 * Tests the file-backed byte streams against real files, pipes and folders, and then an error
 * handler that prints into a file. Cases built on the fixture share a scratch folder and a handler
 * that collects reported errors, so a failure can be checked in the stream's result, in
 * LastError() and in the handler. Streams are held by CObjectPtr, and several cases depend on when
 * the last reference goes, because a temporary file lives exactly that long.
 */
#include "radeze/bsefilestream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "bsefile_test_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterflate.h"

namespace ZAZ {
namespace {

using namespace filetest;

// Makes a single Read call and cuts the string to the returned count, so a short read gives a
// shorter string and the end of data an empty one.
std::string ReadAll(IByteStream* stream, unsigned long count) {
    std::string text(count, '\0');
    text.resize(stream->Read(reinterpret_cast<unsigned char*>(text.data()), count));
    return text;
}

unsigned long WriteText(IByteStream* stream, const std::string& text) {
    return stream->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class CFileStreamTest : public ::testing::Test {
protected:
    // Streams made in a test body are locals and go before these members do, so the handler
    // pointer they were given stays valid for their whole life.
    CScratchFolder scratch;
    CCollectingHandler handler;
};

TEST_F(CFileStreamTest, OpeningAMissingFileReportsAndStoresTheError) {
    CLogCapture log;
    const std::string path = scratch / "missing.pdf";
    CObjectPtr<CFileStream> stream = new CFileStream(path.c_str(), CFileStream::eRead, &handler);
    EXPECT_FALSE(stream->IsValid());
    // The system's errno serves directly as the error code; ENOENT is 2, the number expected in
    // the log record below.
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(FileProperty(LastError()), path);
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_NE(handler.errors[0].get(), &LastError());  // the context got a clone
    EXPECT_EQ(handler.errors[0]->GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(FileProperty(*handler.errors[0]), path);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0], "Error 2 while opening file '" + path + "': " + std::strerror(ENOENT));
    // An invalid stream can still be called and yields nothing; with a count of zero the null
    // buffer is not touched.
    EXPECT_EQ(stream->Read(nullptr, 0), 0u);
}

TEST_F(CFileStreamTest, ReadsWritesAndPositions) {
    const std::string path = scratch / "data";
    {
        // The inner block releases the writer before the same path is opened for reading.
        CObjectPtr<CFileStream> out = new CFileStream(path.c_str(), CFileStream::eWrite, &handler);
        ASSERT_TRUE(out->IsValid());
        EXPECT_TRUE(out->IsSeekable());
        EXPECT_EQ(WriteText(out, "hello world"), 11u);
        EXPECT_EQ(out->GetLength(), 11);
        EXPECT_STREQ(out->GetFileName(), path.c_str());
    }
    CObjectPtr<CFileStream> in = new CFileStream(path.c_str(), CFileStream::eRead, &handler);
    EXPECT_EQ(ReadAll(in, 5), "hello");
    EXPECT_EQ(in->Tell(), 5);
    // Passes the blank between the words: the position goes from 5 to 6, so the next read begins
    // at "world".
    EXPECT_TRUE(in->Skip(1));
    EXPECT_EQ(ReadAll(in, 100), "world");
    EXPECT_EQ(ReadAll(in, 100), "");
    // Reaching the end is no error: the result is 0, not a negative value, and the stored error
    // code stays 0.
    EXPECT_EQ(in->Read2(nullptr, 0), 0);
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
    EXPECT_TRUE(in->Reset());
    EXPECT_TRUE(in->Skip(kSkipToEnd));
    EXPECT_EQ(in->Tell(), 11);
    // A file stream does not count a negative target back from the end; it refuses it with EINVAL.
    EXPECT_FALSE(in->Seek(-1));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EINVAL));
    EXPECT_EQ(WriteText(in, "x"), 0u);  // opened for reading only
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EBADF));
    // Just the refused seek and the refused write were reported; the short and empty reads at the
    // end added nothing.
    EXPECT_TRUE(handler.errors.size() == 2u);

    CObjectPtr<CFileStream> append = new CFileStream(path.c_str(), CFileStream::eAppend, nullptr);
    EXPECT_EQ(WriteText(append, "!"), 1u);
    EXPECT_EQ(filetest::ReadText(path), "hello world!");
}

// Buffers and independent cursors show the file below them; a filter that
// changes the bytes is no file, whatever it reads from.
TEST_F(CFileStreamTest, OnlyPassThroughStreamsShowTheFile) {
    const std::string path = scratch / "data";
    const CObjectPtr<CFileStream> file = new CFileStream(path.c_str(), CFileStream::eWrite, &handler);
    // All three wrappers stand on the same open file, so each has to pass the question down to it.
    const CObjectPtr<IByteStream> passing[] = {
        new CBufferedInputStream(CObjectPtr<IByteStream>(file), false),
        new CBufferedOutputStream(file, false),
        new CDelegateFilter(file, nullptr),
    };
    for (const auto& stream : passing) {
        EXPECT_TRUE(stream->IsFile());
        EXPECT_STREQ(stream->GetFileName(), path.c_str());
    }
    const CObjectPtr<IByteStream> decoder = new CFlateDecodeFilter(file, nullptr);
    EXPECT_FALSE(decoder->IsFile());
    EXPECT_EQ(decoder->GetFileName(), nullptr);
}

TEST_F(CFileStreamTest, FoldersAndStandardStreams) {
    // The system lets a folder be opened for reading but not for writing, so only the first stream
    // is valid, and even that one cannot seek.
    CObjectPtr<CFileStream> folderRead =
        new CFileStream(scratch.Path().c_str(), CFileStream::eRead, &handler);
    EXPECT_TRUE(folderRead->IsValid());
    EXPECT_FALSE(folderRead->IsSeekable());
    CObjectPtr<CFileStream> folderWrite =
        new CFileStream(scratch.Path().c_str(), CFileStream::eWrite, &handler);
    EXPECT_FALSE(folderWrite->IsValid());

    {
        // Without a name the mode picks the standard stream, here descriptor 1 for writing.
        CObjectPtr<CFileStream> standardOutput = new CFileStream(nullptr, CFileStream::eWrite, nullptr);
        EXPECT_TRUE(standardOutput->IsValid());
        EXPECT_EQ(standardOutput->GetFileName(), nullptr);
    }
    // F_GETFD gives -1 for a closed descriptor. Releasing the stream must leave descriptor 1
    // alone, or the test program would lose its own output.
    EXPECT_NE(fcntl(1, F_GETFD), -1);  // still open
    // No single standard stream serves both directions, so this mode without a name gives an
    // invalid stream.
    CObjectPtr<CFileStream> notOpen = new CFileStream(nullptr, CFileStream::eReadWrite, nullptr);
    EXPECT_FALSE(notOpen->IsValid());
}

TEST_F(CFileStreamTest, DuplicatesKeepTheirOwnPositions) {
    const std::string path = scratch / "shared";
    filetest::WriteText(path, "0123456789");
    CObjectPtr<CFileStream> parent = new CFileStream(path.c_str(), CFileStream::eRead, nullptr);
    EXPECT_EQ(ReadAll(parent, 2), "01");
    {
        // The duplicate starts at the parent's position, 2, and then moves alone: it reads on to 7
        // while the parent goes from 2 to 5.
        CObjectPtr<IByteStream> duplicate = parent->Duplicate();
        ASSERT_TRUE(duplicate);
        EXPECT_EQ(duplicate->Tell(), 2);
        EXPECT_EQ(ReadAll(duplicate, 5), "23456");
        EXPECT_EQ(ReadAll(parent, 3), "234");
        // A duplicate of a duplicate follows the same rule: it starts at 7 and reads to 9, and the
        // first duplicate still finds "7" next.
        CObjectPtr<IByteStream> second = duplicate->Duplicate();
        EXPECT_EQ(ReadAll(second, 2), "78");
        EXPECT_EQ(ReadAll(duplicate, 1), "7");
    }
    // The parent goes on from where it stood.
    EXPECT_EQ(parent->Tell(), 5);
    EXPECT_EQ(ReadAll(parent, 100), "56789");
}

TEST_F(CFileStreamTest, TemporaryStreamsLiveInTheTemporaryFolder) {
    const std::string tmpFolder = scratch / "t";
    // PDFTMPDIR comes before TMP. The first case points TMP at a folder that does not exist, so
    // falling back to it would fail visibly.
    const struct {
        const char* pdfTmpDir;
        const char* tmp;
        std::string expectedFolder;
    } cases[] = {
        {scratch.Path().c_str(), "/nonexistent", scratch.Path()},
        {nullptr, tmpFolder.c_str(), tmpFolder},
        // An empty value is passed over, never taken for the root folder.
        {"", tmpFolder.c_str(), tmpFolder},
    };
    ASSERT_EQ(mkdir(tmpFolder.c_str(), 0700), 0);
    // TMPDIR, which some systems' temporary names prefer, is never taken.
    const std::string otherFolder = scratch / "other";
    ASSERT_EQ(mkdir(otherFolder.c_str(), 0700), 0);
    CEnvironmentValue tmpDir("TMPDIR", otherFolder.c_str());
    for (const auto& c : cases) {
        CEnvironmentValue pdf("PDFTMPDIR", c.pdfTmpDir);
        CEnvironmentValue tmp("TMP", c.tmp);
        CObjectPtr<CTempFileStream> stream = new CTempFileStream();
        ASSERT_TRUE(stream->IsValid());
        EXPECT_FALSE(stream->IsFile());
        EXPECT_EQ(stream->GetFileName(), nullptr);

        std::string name;
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(c.expectedFolder)) {
            // In the first case the scanned folder is the scratch folder itself, which also holds
            // the two subfolders made above; they must not be counted.
            if (entry.is_regular_file()) {
                name = entry.path().filename().string();
                ++count;
            }
        }
        // The last two cases use the same folder, so a file left behind by the second would make
        // this count 2 in the third.
        ASSERT_EQ(count, 1u);
        EXPECT_TRUE(std::filesystem::is_empty(otherFolder));
        // Three characters of prefix and six that make the name unique.
        EXPECT_EQ(name.size(), 9u);
        EXPECT_EQ(name.substr(0, 3), "qlc");
        struct stat info;
        ASSERT_EQ(stat((c.expectedFolder + "/" + name).c_str(), &info), 0);
        // Only the owner may read or write the file, since temporary folders are often shared
        // between users.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);

        EXPECT_EQ(WriteText(stream, "payload"), 7u);
        // Unlike the duplicate of a plain file stream above, this one starts at the first byte,
        // although the original has just written up to position 7.
        CObjectPtr<IByteStream> duplicate = stream->Duplicate();
        EXPECT_EQ(ReadAll(duplicate, 100), "payload");
        stream = nullptr;
        EXPECT_TRUE(std::filesystem::exists(c.expectedFolder + "/" + name));  // the duplicate holds it
        duplicate = nullptr;
        EXPECT_FALSE(std::filesystem::exists(c.expectedFolder + "/" + name));
    }
}

TEST_F(CFileStreamTest, TemporaryStreamsFailOnAnOverlongFolder) {
    CLogCapture log;
    // 400 characters are more than common file systems allow for one path component, so no file
    // can be created there.
    CEnvironmentValue pdf("PDFTMPDIR", std::string(400, 'd').c_str());
    CObjectPtr<CTempFileStream> stream = new CTempFileStream();
    EXPECT_FALSE(stream->IsValid());
    EXPECT_EQ(log.records, std::vector<std::string>{"Failed to create temporary file."});
}

TEST_F(CFileStreamTest, TempNamesAndPaths) {
    char buffer[64];
    ASSERT_TRUE(get_temp_file_name(buffer, sizeof buffer, scratch.Path().c_str(), "pre"));
    // The 4 covers the separator and the three letters of the prefix.
    EXPECT_EQ(std::string(buffer).substr(0, scratch.Path().size() + 4), scratch / "pre");
    EXPECT_TRUE(std::filesystem::exists(buffer));
    // Separator, prefix and six unique characters add 10 to the path, which leaves no place for
    // the terminating zero.
    EXPECT_FALSE(get_temp_file_name(buffer, static_cast<int>(scratch.Path().size() + 10),
                                    scratch.Path().c_str(), "pre"));

    {
        // Empty values fall back to the system's folder, not the root.
        CEnvironmentValue pdf("PDFTMPDIR", "");
        CEnvironmentValue tmp("TMP", "");
        ASSERT_TRUE(get_temp_file_name(buffer, sizeof buffer, nullptr, "pre"));
        EXPECT_EQ(std::string(buffer).substr(0, 8), "/tmp/pre");
        // This file lies outside the scratch folder, so the test has to remove it itself.
        EXPECT_TRUE(std::filesystem::remove(buffer));
    }
    CEnvironmentValue pdf("PDFTMPDIR", "/some/folder");
    EXPECT_TRUE(get_temp_path(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/some/folder");
    // The path has 12 characters and needs 13 with its terminating zero. On failure the buffer
    // holds an empty string, not a cut-off path.
    EXPECT_FALSE(get_temp_path(buffer, 12));
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace ZAZ

namespace ZAZ {
namespace {

using namespace filetest;

// Interrupts the blocking calls of the creating thread with a signal whose
// handler does not ask for a restart, until the test unblocks them.
class CInterrupter {
public:
    // The handler is installed before the thread starts, because the default action of SIGUSR1
    // would end the process. The zeroed sa_flags lack SA_RESTART, so a blocked call returns EINTR.
    CInterrupter() {
        struct sigaction action = {};
        // The handler does nothing but has to exist: an ignored signal would not interrupt a call.
        action.sa_handler = [](int) {};
        ::sigaction(SIGUSR1, &action, &m_previous);
        // The capture is evaluated in the constructor, so the target is the creating thread and
        // not the new one.
        m_thread = std::thread([this, target = ::pthread_self()] {
            while (!m_bStop) {
                ::pthread_kill(target, SIGUSR1);
                // Signals are repeated because a single one could arrive before the call has
                // blocked.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // The thread holds a pointer to this object, so it must stay where it was built.
    CInterrupter(const CInterrupter&) = delete;
    CInterrupter& operator=(const CInterrupter&) = delete;
    // The thread is joined before the old action returns; a late signal would otherwise meet that
    // action and could end the process.
    ~CInterrupter() {
        m_bStop = true;
        m_thread.join();
        ::sigaction(SIGUSR1, &m_previous, nullptr);
    }

private:
    struct sigaction m_previous = {};
    // Atomic because the test's thread sets it while the signalling thread polls it.
    std::atomic<bool> m_bStop = false;
    std::thread m_thread;
};

TEST_F(CFileStreamTest, ASignalDuringABlockedReadOrWriteIsNoFailure) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CObjectPtr<CFileStream> reader = new CFileStream(fds[0], CFileStream::eRead, false);
    CObjectPtr<CFileStream> writer = new CFileStream(fds[1], CFileStream::eWrite, false);

    // The peer unblocks the reader a while later.
    std::thread peer([&] {
        // 200 ms against a signal every 20 ms lets roughly ten interruptions hit the blocked read
        // before data arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::write(fds[1], "r", 1), 1);
    });
    {
        CInterrupter interrupter;
        EXPECT_EQ(ReadAll(reader, 1), "r");
    }
    peer.join();

    // A full pipe blocks the writer until the peer drains it.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'f');
    // Blocks of 4096 fill the pipe quickly, then single bytes take up any rest; with even one byte
    // free, the write under test would not block.
    for (std::size_t size : {fill.size(), std::size_t{1}}) {
        while (::write(fds[1], fill.data(), size) > 0) {
        }
    }
    ::fcntl(fds[1], F_SETFL, 0);
    peer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char drain[4096];
        // Ends at the first short read, which the writer's extra byte brings about: a pipe of
        // 65536 bytes gives 16 full reads and then one byte.
        while (::read(fds[0], drain, sizeof drain) == sizeof drain) {
        }
    });
    {
        CInterrupter interrupter;
        EXPECT_EQ(WriteText(writer, "w"), 1u);
    }
    peer.join();
}

TEST(CFileLogErrorHandlerTest, PrintsIntoATruncatedFile) {
    CScratchFolder scratch;
    const std::string path = scratch / "errors.log";
    // The old content is far longer than one message, so without truncation some of it would
    // remain behind the new text.
    filetest::WriteText(path, std::string(1000, 'x'));
    {
        // The block ends the handler's life before the file is read back.
        CFileLogErrorHandler handler(path.c_str(), CTextStream::eUTF8);
        IErrorContext::ReportError(&handler, new CFileError(ENOENT, "/some/file"));
        EXPECT_EQ(handler.GetLastCode(), static_cast<TPDFErrorCode>(ENOENT));
    }
    const std::string text = ReadText(path);
    EXPECT_EQ(text.find("xxxx"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOENT)), std::string::npos) << text;
    EXPECT_NE(text.find("/some/file"), std::string::npos) << text;
}

TEST(CFileLogErrorHandlerTest, AFolderThatDoesNotExistLeavesASilentHandler) {
    CScratchFolder scratch;
    const std::string path = scratch / "missing/errors.log";
    CFileLogErrorHandler handler(path.c_str(), CTextStream::eUTF8);
    // The constructor does not fail outright; the open error is kept as the last code.
    EXPECT_EQ(handler.GetLastCode(), static_cast<TPDFErrorCode>(ENOENT));
    IErrorContext::ReportError(&handler, new CFileError(EACCES, "/x"));
    // Later reports still replace the last code, though there is no file to print them to.
    EXPECT_EQ(handler.GetLastCode(), static_cast<TPDFErrorCode>(EACCES));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ZAZ
