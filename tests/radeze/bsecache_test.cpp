#include "radeze/bsecache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bsefile_test_support.h"

namespace ZAZ {
namespace {

namespace fs = std::filesystem;

using filetest::CEnvironmentValue;

std::string ReadAll(const CObjectPtr<IBasicStream<unsigned char>>& stream) {
    std::string out;
    unsigned char chunk[64];
    while (unsigned long got = stream->Read(chunk, sizeof(chunk)))
        out.append(reinterpret_cast<char*>(chunk), got);
    return out;
}

class FileCacheTest : public ::testing::Test {
protected:
    filetest::CScratchFolder scratch;
    CEnvironmentValue home{"HOME", scratch.Path().c_str()};
    std::string folder = scratch / ".calvorin/Caches/Test";
};

TEST_F(FileCacheTest, EntriesRoundTripAndStampsLimitTheAge) {
    CFileCache<true> stamped("Test");
    EXPECT_STREQ(stamped.GetFolder().GetPath(), folder.c_str());
    EXPECT_FALSE(fs::exists(folder));  // nothing is created before first use

    ASSERT_TRUE(stamped.Add("a.der", "hello", 5));
    EXPECT_EQ(fs::file_size(folder + "/a.der"), 15u + 20u + 5u);
    EXPECT_EQ(fs::status(scratch / ".calvorin").permissions() & fs::perms::all, fs::perms::owner_all);

    // An hour of margin: a busy machine may cross a second boundary between Add and Get.
    const CTimeDiff hour(3600);
    auto fresh = stamped.Get("a.der", &hour);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(ReadAll(fresh), "hello");

    // Back-date the stamp by two days: too old for a day, fine without a limit.
    {
        std::fstream file(folder + "/a.der", std::ios::in | std::ios::out | std::ios::binary);
        file.write("20000101000000Z", 15);
    }
    const CTimeDiff day(86400);
    EXPECT_FALSE(stamped.Get("a.der", &day));
    EXPECT_TRUE(stamped.Get("a.der", nullptr));

    CFileCache<false> plain("Test");
    ASSERT_TRUE(plain.Add("b.bin", "", 0));
    auto empty = plain.Get("b.bin", &day);
    ASSERT_TRUE(empty);
    EXPECT_EQ(ReadAll(empty), "");
    EXPECT_FALSE(plain.Get("missing.bin", nullptr));
}

TEST_F(FileCacheTest, DamagedEntriesReadAsMissing) {
    CFileCache<true> cache("Test");
    ASSERT_TRUE(cache.Add("x", "payload", 7));
    {
        std::fstream file(folder + "/x", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(35 + 3);
        file.put('X');
    }
    EXPECT_FALSE(cache.Get("x", nullptr));

    std::ofstream(folder + "/short", std::ios::binary) << std::string(34, '0');
    EXPECT_FALSE(cache.Get("short", nullptr));

    ASSERT_TRUE(cache.Add("x", "payload", 7));  // a later Add replaces the damage
    EXPECT_TRUE(cache.Get("x", nullptr));
}

TEST_F(FileCacheTest, LinksAndOpenFoldersAreRefused) {
    CFileCache<false> cache("Test");
    ASSERT_TRUE(cache.Add("real", "data", 4));

    // An entry that is a link is neither read nor written through.
    const std::string outside = scratch / "outside";
    std::ofstream(outside) << "untouched";
    fs::create_symlink(outside, folder + "/link");
    EXPECT_FALSE(cache.Get("link", nullptr));
    EXPECT_TRUE(cache.Add("link", "data", 4));  // replaces the link itself
    EXPECT_FALSE(fs::is_symlink(folder + "/link"));
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");

    // A folder that others may write into is no cache.
    fs::permissions(folder, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(cache.Get("real", nullptr));
    EXPECT_FALSE(cache.Add("real", "data", 4));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_TRUE(cache.Get("real", nullptr));

    // A cache folder that is a link to elsewhere is not used.
    CFileCache<false> linked("Linked");
    fs::create_directory(scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", scratch / ".calvorin/Caches/Linked");
    EXPECT_FALSE(linked.Add("k", "data", 4));
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

TEST_F(FileCacheTest, KeysMustNameAFileOfTheFolder) {
    CFileCache<false> sibling("Other");
    ASSERT_TRUE(sibling.Add("x", "foreign", 7));
    CFileCache<false> cache("Test");
    for (const char* key : {"../x", "../Other/x", "sub/x", "/x", ".", "..", ""}) {
        EXPECT_FALSE(cache.Add(key, "data", 4)) << key;
        EXPECT_FALSE(cache.Get(key, nullptr)) << key;
    }
    EXPECT_FALSE(cache.Add(nullptr, "data", 4));
    EXPECT_FALSE(fs::exists(scratch / ".calvorin/Caches/x"));
    EXPECT_TRUE(cache.Add("..a.b.", "data", 4)) << "dots inside a name are fine";
    EXPECT_TRUE(cache.Get("..a.b.", nullptr));
}

// Lowers the file size limit of the process while it lives; a write beyond it
// fails (with the signal it raises ignored).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = nullptr;
};

TEST_F(FileCacheTest, AFailedAddKeepsTheOlderEntryAndLeavesNoPart) {
    CFileCache<true> cache("Test");
    ASSERT_TRUE(cache.Add("k", "older", 5));
    {
        CFileSizeLimit limit(100);
        const std::string larger(1000, 'n');
        EXPECT_FALSE(cache.Add("k", larger.data(), larger.size()));
    }
    auto kept = cache.Get("k", nullptr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(ReadAll(kept), "older");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(FileCacheTest, ClearDeletesFilesButNotFolders) {
    CFileCache<false> cache("Test");
    EXPECT_TRUE(cache.Clear());  // no folder yet
    ASSERT_TRUE(cache.Add("one", "1", 1));
    ASSERT_TRUE(cache.Add("two", "2", 1));
    fs::create_directory(folder + "/sub");
    EXPECT_TRUE(cache.Clear());
    EXPECT_FALSE(fs::exists(folder + "/one"));
    EXPECT_FALSE(fs::exists(folder + "/two"));
    EXPECT_TRUE(fs::is_directory(folder + "/sub"));
}

TEST(FileCacheFallbackTest, WithoutHomeTheCacheLivesInAPrivateTemporaryFolder) {
    filetest::CScratchFolder scratch;
    CEnvironmentValue home("HOME", "");
    CEnvironmentValue temp("PDFTMPDIR", scratch.Path().c_str());
    CFileCache<false> cache("Signature Sizes");
    EXPECT_EQ(std::string(cache.GetFolder().GetPath()), scratch / "calvorin/Caches/Signature Sizes");
    ASSERT_TRUE(cache.Add("k.bin", "v", 1));
    EXPECT_EQ(fs::status(scratch / "calvorin").permissions() & fs::perms::all, fs::perms::owner_all);

    // A shared folder prepared in advance by someone else is not trusted.
    filetest::CScratchFolder shared;
    CEnvironmentValue sharedTemp("PDFTMPDIR", shared.Path().c_str());
    fs::create_directory(shared / "calvorin");
    fs::permissions(shared / "calvorin", fs::perms::all);
    CFileCache<false> refused("Signature Sizes");
    EXPECT_FALSE(refused.Add("k.bin", "v", 1));
    EXPECT_FALSE(refused.Get("k.bin", nullptr));
}

}  // namespace
}  // namespace ZAZ
