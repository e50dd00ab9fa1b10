/*
 * Checks CFile on two levels: path edits that work on text alone, and operations on real files
 * below a scratch folder. The text tests mostly run tables of input and expected result, with
 * paths that need not exist. The file system tests judge an operation by its return value, by the
 * stored last error, and in places by the error handler and the log. The last error is shared
 * state that a later call may overwrite, and a successful call sets its code back to 0, so it is
 * read right after the call under test. A context handed to a CFile decides whether its errors
 * reach the collecting handler.
 */
#include "radeze/bsefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "bsefile_test_support.h"

namespace ZAZ {
namespace {

using namespace filetest;

// An empty CFile returns a null path, and building a std::string from null is undefined, so null
// becomes the visible text "<null>". The result is a copy and outlives a temporary CFile passed
// in.
std::string PathOf(const CFile& file) {
    return file.GetPath() ? file.GetPath() : "<null>";
}

// One slash is dropped from the end, not a whole run: "a//" becomes "a/". The root "/" keeps its
// slash because it would otherwise become empty.
TEST(CFileText, StoredPathsDropOneTrailingSlash) {
    EXPECT_EQ(PathOf(CFile("/tmp/", nullptr)), "/tmp");
    EXPECT_EQ(PathOf(CFile("/", nullptr)), "/");
    EXPECT_EQ(PathOf(CFile("a//", nullptr)), "a/");
    // Empty text ends in the same state as no path at all: GetPath() returns null, not "".
    EXPECT_EQ(CFile("", nullptr).GetPath(), nullptr);
    EXPECT_FALSE(CFile(nullptr, nullptr));
    // The second argument of Set limits how much is taken: the first 4 characters of "/abc/def"
    // are "/abc".
    EXPECT_EQ(PathOf(CFile(nullptr).Set("/abc/def", 4)), "/abc");
}

// Each row names a start path, one edit and the expected text. The edits are lambdas without
// captures, since only those convert to the plain function pointer in Case.
TEST(CFileText, EditsOnATableOfCases) {
    struct Case {
        const char* path;
        CFile& (*edit)(CFile&);
        const char* expected;
    };
    // Some rows show rules that are easy to break. ShortenName(8) counts the extension, so
    // "longfilename.txt" keeps 8 - 4 = 4 characters before ".txt". CombineWith cancels ".."
    // against the base, but an absolute argument replaces the base and keeps its own dot segments,
    // as in "/x/../y". SetParent on "a//b" drops both slashes, and on "a" it leaves an empty
    // CFile, shown as "<null>".
    const Case cases[] = {
        {"/", [](CFile& f) -> CFile& { return f.SetChild("a"); }, "/a"},
        {"/x", [](CFile& f) -> CFile& { return f.SetChild("a"); }, "/x/a"},
        {"", [](CFile& f) -> CFile& { return f.SetChild("a"); }, "a"},
        {"/a", [](CFile& f) -> CFile& { return f.SetParent(); }, "/"},
        {"a", [](CFile& f) -> CFile& { return f.SetParent(); }, "<null>"},
        {"/a/b", [](CFile& f) -> CFile& { return f.SetParent(); }, "/a"},
        {"a//b", [](CFile& f) -> CFile& { return f.SetParent(); }, "a"},
        {"/d/a.tar.gz", [](CFile& f) -> CFile& { return f.SetBase(); }, "/d/a.tar"},
        {"/d/.hidden", [](CFile& f) -> CFile& { return f.SetExtension("x"); }, "/d/.hidden.x"},
        {"/d/name", [](CFile& f) -> CFile& { return f.AddNamePrefix("pre_"); }, "/d/pre_name"},
        {"/d/longfilename.txt", [](CFile& f) -> CFile& { return f.ShortenName(8, false); }, "/d/long.txt"},
        {"/d/longfilename", [](CFile& f) -> CFile& { return f.ShortenName(4, false); }, "/d/long"},
        {"/d/short.txt", [](CFile& f) -> CFile& { return f.ShortenName(20, false); }, "/d/short.txt"},
        {"/a/b", [](CFile& f) -> CFile& { return f.CombineWith("../c"); }, "/a/c"},
        {"/a/b", [](CFile& f) -> CFile& { return f.CombineWith("/x/../y"); }, "/x/../y"},
        {"/a/b", [](CFile& f) -> CFile& { return f.CombineWith("c/"); }, "/a/b/c"},
        {"/a", [](CFile& f) -> CFile& { return f.CombineWith("../../.."); }, "/"},
        // A relative base stays relative and keeps what it cannot cancel.
        {"a", [](CFile& f) -> CFile& { return f.CombineWith("../b"); }, "b"},
        {"a", [](CFile& f) -> CFile& { return f.CombineWith("../../b"); }, "../b"},
        {"a", [](CFile& f) -> CFile& { return f.CombineWith(".."); }, "."},
        {"/abs", [](CFile& f) -> CFile& { return f.MakeAbsolute(); }, "/abs"},
    };
    // The start path goes into the failure message, as it is the quickest way to tell which row
    // failed.
    for (const Case& c : cases) {
        CFile file(c.path, nullptr);
        EXPECT_EQ(PathOf(c.edit(file)), c.expected) << c.path;
    }
}

TEST(CFileText, ExtensionsNamesAndSubpaths) {
    // Only the text behind the last dot counts, so "archive.tar.gz" has the extension "gz".
    EXPECT_STREQ(CFile("/d/archive.tar.gz", nullptr).GetExtension(), "gz");
    // A dot in a folder name must not be taken for the start of an extension.
    EXPECT_EQ(CFile("/d.x/file", nullptr).GetExtension(), nullptr);
    // A leading dot belongs to the name. This agrees with the SetExtension row above, where
    // ".hidden" becomes ".hidden.x" instead of losing its text.
    EXPECT_EQ(CFile("/d/.hidden", nullptr).GetExtension(), nullptr);
    EXPECT_EQ(CFile(".profile", nullptr).GetExtension(), nullptr);
    // The second argument of HasExtension chooses whether case is ignored.
    EXPECT_TRUE(CFile("x.pdf", nullptr).HasExtension("PDF", true));
    EXPECT_FALSE(CFile("x.pdf", nullptr).HasExtension("PDF", false));
    // A null extension asks whether the name has none: false for "x.pdf", true for "/d/x".
    EXPECT_FALSE(CFile("x.pdf", nullptr).HasExtension(nullptr, true));
    EXPECT_TRUE(CFile("/d/x", nullptr).HasExtension(nullptr, false));
    EXPECT_STREQ(CFile("/d/x", nullptr).GetName(), "x");
    EXPECT_STREQ(CFile("x", nullptr).GetName(), "x");
    EXPECT_EQ(CFile(nullptr).GetName(), nullptr);

    const CFile base("/a/b", nullptr);
    EXPECT_STREQ(CFile("/a/b/c/d", nullptr).GetSubpathFrom(base), "c/d");
    // The path itself yields "" and a path outside the base yields null, so callers can tell the
    // two apart.
    EXPECT_STREQ(CFile("/a/b", nullptr).GetSubpathFrom(base), "");
    // A common text prefix is not enough. "/a/bc" starts with "/a/b", but the next character is
    // "c" and not a slash, so it is a sibling and not a child.
    EXPECT_EQ(CFile("/a/bc", nullptr).GetSubpathFrom(base), nullptr);
    EXPECT_EQ(CFile("/a", nullptr).GetSubpathFrom(base), nullptr);
}

TEST(CFileText, RemoveNamePrefixMatchesWildcards) {
    CFile file("/d/ab_name", nullptr);
    EXPECT_TRUE(file.RemoveNamePrefix("??_"));
    EXPECT_EQ(PathOf(file), "/d/name");
    CFile shortName("/d/a", nullptr);
    EXPECT_FALSE(shortName.RemoveNamePrefix("??_"));
    EXPECT_EQ(PathOf(shortName), "/d/a");
    EXPECT_FALSE(file.RemoveNamePrefix("x"));
}

// A dot segment at the end of a rooted path leaves a slash, as "/a/b/.." becomes "/a/". A relative
// path that cancels out completely becomes "." and not empty text, while empty input stays empty.
// Doubled slashes are kept.
TEST(CFileText, RemoveDotSegmentsOnATableOfCases) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b", "/a/b"}, {"/a/b/..", "/a/"}, {"/..", "/"},
        {"/a/b/.", "/a/b/"},   {"/../a", "/a"},    {"a//b", "a//b"},   {"./x", "x"},
        {"../x", "../x"},      {"a/..", "."},      {"a/../..", ".."},  {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        // The edit happens in the string's own buffer and does not change text.size(). The result
        // therefore has to be read as a C string up to its new terminator.
        RemoveDotSegments(text.data());
        EXPECT_STREQ(text.c_str(), c.expected) << c.input;
    }
    // Deep texts have no segment limit.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "/d";
    std::string climbed = deep;
    // 200 segments of "/d" minus 100 climbs leave 100 segments, or 200 characters. The closing
    // ".." adds the final slash, which makes 201.
    for (int i = 0; i < 100; ++i) climbed += "/..";
    RemoveDotSegments(climbed.data());
    EXPECT_EQ(std::strlen(climbed.c_str()), 201u);
}

// The size includes the terminating zero, so a result has at most size - 1 characters. With 17,
// "/a/v.../name.txt" fills exactly 16. The folder part is shortened first, then dropped, and the
// name is cut only when it does not fit by itself: with 16, "averyver....txt" is 8 + 3 + 4 = 15
// characters and still shows the extension.
TEST(CFileText, ShortenToBufferSizeKeepsTheNameReadable) {
    const struct {
        const char* path;
        size_t size;
        const char* expected;
    } cases[] = {
        {"/dir/name.txt", 64, "/dir/name.txt"},
        {"/a/very/long/folder/name.txt", 17, "/a/v.../name.txt"},
        {"/d/averyveryverylongname.txt", 16, "averyver....txt"},
        {"/d/averyveryverylongname", 12, "averyver..."},
        {"/long/folder/name", 7, "name"},
    };
    for (const auto& c : cases) {
        // The buffer must be at least as large as the largest size in the table, which is 64.
        char buffer[64];
        // The return value is the buffer itself. The assertion is fatal so that a failed call does
        // not lead to reading an unfilled buffer.
        ASSERT_EQ(CFile(c.path, nullptr).ShortenToBufferSize(buffer, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.path;
        EXPECT_LT(std::strlen(buffer), c.size);
    }
    EXPECT_EQ(CFile("/x", nullptr).ShortenToBufferSize(nullptr, 10), nullptr);
}

TEST(CFileEnvironment, TempAndHomeDirectoriesFollowTheEnvironment) {
    {
        CEnvironmentValue pdf("PDFTMPDIR", nullptr);
        // A value of 400 characters is refused and leaves the CFile empty instead of holding a
        // cut-off path. The block ends the two overrides before the table below sets its own.
        CEnvironmentValue tmp("TMP", std::string(400, 'x').c_str());
        EXPECT_FALSE(CFile(nullptr).SetTempDirectory());
    }
    // PDFTMPDIR is asked before TMP, and "/tmp" is the last resort. The value passes through the
    // usual path rules, so "/first/" loses its slash.
    const struct {
        const char* pdfTmpDir;
        const char* tmp;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "/tmp"},
        {"/first/", "/second", "/first"},
        // An empty value names no folder and is passed over.
        {"", "/second", "/second"},
        {"", "", "/tmp"},
        {nullptr, "", "/tmp"},
    };
    for (const auto& c : cases) {
        // Both variables are set or cleared in each round, so the result does not depend on the
        // environment the tests run in. The destructors restore the old values before the next
        // row.
        CEnvironmentValue pdf("PDFTMPDIR", c.pdfTmpDir);
        CEnvironmentValue tmp("TMP", c.tmp);
        EXPECT_EQ(PathOf(CFile(nullptr).SetTempDirectory()), c.expected)
            << (c.pdfTmpDir ? c.pdfTmpDir : "unset") << ", " << (c.tmp ? c.tmp : "unset");
    }
    {
        // HOME set to empty text is a failure, whereas an unset HOME falls back to another source
        // below. An empty TMP, by contrast, is simply passed over.
        CEnvironmentValue home("HOME", "");
        EXPECT_FALSE(CFile(nullptr).SetUserHomeDirectory());
    }
    CEnvironmentValue home("HOME", nullptr);
    EXPECT_TRUE(CFile(nullptr).SetUserHomeDirectory());  // from the password database
}

TEST(CFileEnvironment, MakeAbsolutePlacesRelativePathsBelowTheWorkingDirectory) {
    CFile current(nullptr);
    current.SetCurrentDirectory();
    // Without this check two empty paths could compare equal further down and hide a failure.
    ASSERT_TRUE(current);
    // "sub" need not exist: ".." cancels it in the text, without asking the file system.
    CFile relative("sub/../name", nullptr);
    relative.MakeAbsolute();
    EXPECT_EQ(PathOf(relative), PathOf(CFile(current, "name", nullptr)));
}

// The test framework builds a new fixture object for each test, so the scratch folder and the
// handler's list start out empty. Both outlive the CFile objects declared in a test body, which
// may hold a pointer to the handler.
class CFileSystemTest : public ::testing::Test {
protected:
    CScratchFolder scratch;
    CCollectingHandler handler;
};

// A missing file is an ordinary answer to Exists(): false, code 0, no log record and no report.
// Any other reason, such as a plain file used as a folder, also returns false but is stored,
// reported and logged.
TEST_F(CFileSystemTest, ExistsIsSilentAboutMissingFilesOnly) {
    CLogCapture log;
    CFile missing = scratch.At("missing", &handler);
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
    EXPECT_TRUE(log.records.empty());
    EXPECT_TRUE(handler.errors.empty());

    // "plain" is a file, so looking below it fails with ENOTDIR and not with ENOENT, which would
    // count as plain absence.
    filetest::WriteText(scratch / "plain", "x");
    CFile below = scratch.At("plain/child", &handler);
    EXPECT_FALSE(below.Exists());
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOTDIR));
    EXPECT_EQ(FileProperty(LastError()), scratch / "plain/child");
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(FileProperty(*handler.errors[0]), scratch / "plain/child");
    ASSERT_EQ(log.records.size(), 1u);
    // 20 is the value of ENOTDIR on Linux, written out because the log shows the bare number.
    EXPECT_EQ(log.records[0], "stat failed with error 20 (" + scratch / "plain/child" + ")");

    // Success has to clear the ENOTDIR stored just before.
    EXPECT_TRUE(scratch.At("plain", nullptr).Exists());
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
}

TEST_F(CFileSystemTest, QueriesOfAnEmptyPathFailAsInspections) {
    CFile empty(&handler);
    EXPECT_FALSE(empty.Exists());
    EXPECT_FALSE(empty.IsDirectory());
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    // An empty CFile has no path to put into the error, and its File property reads "stdin"
    // instead.
    EXPECT_EQ(FileProperty(LastError()), "stdin");
    // 0 is the answer when no time can be read, which is why the test of an existing folder below
    // expects a value greater than 0.
    EXPECT_EQ(empty.GetLastWriteTime(), 0);
}

TEST_F(CFileSystemTest, CreateDirectoryMakesNestedFolders) {
    CFile nested = scratch.At("a/b/c/d", &handler);
    // With false only the last folder is created, so the absent parents lead to ENOENT. With true
    // the whole chain is made.
    EXPECT_FALSE(nested.CreateDirectory(false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));

    EXPECT_TRUE(nested.CreateDirectory(true));
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
    EXPECT_TRUE(nested.IsDirectory());
    EXPECT_GT(nested.GetLastWriteTime(), 0);

    // With true an existing folder counts as success, while with false the same folder is an
    // EEXIST error.
    EXPECT_TRUE(nested.CreateDirectory(true));
    // The first refused call has already left an error in the list, and clearing it lets the count
    // below cover just the next call.
    handler.errors.clear();
    EXPECT_FALSE(nested.CreateDirectory(false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EEXIST));
    ASSERT_EQ(handler.errors.size(), 1u);

    // The mode is read with stat directly, so that the check does not rest on CFile itself. The
    // new folder must carry none of the sticky, set-user-ID and set-group-ID bits.
    struct stat info;
    ASSERT_EQ(stat(nested.GetPath(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_ISVTX | S_ISUID | S_ISGID), 0u);

    filetest::WriteText(scratch / "file", "x");
    // Only an existing folder satisfies the call with true. A plain file of that name still gives
    // EEXIST.
    EXPECT_FALSE(scratch.At("file", nullptr).CreateDirectory(true));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EEXIST));
    EXPECT_FALSE(CFile(nullptr).CreateDirectory(true));
}

TEST_F(CFileSystemTest, RemoveAndDelete) {
    CFile folder = scratch.At("f", &handler);
    ASSERT_TRUE(folder.CreateDirectory(false));
    filetest::WriteText(scratch / "f/x", "x");
    // RemoveDirectory takes empty folders only, so "x" has to go before the second attempt can
    // succeed.
    EXPECT_FALSE(folder.RemoveDirectory());
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOTEMPTY));
    EXPECT_TRUE(CFile(folder, "x", nullptr).Delete(false));
    EXPECT_TRUE(folder.RemoveDirectory());
    EXPECT_FALSE(folder.Exists());
    // Deleting what is already gone is a failure that names the path, unlike Exists(), which just
    // answers false.
    EXPECT_FALSE(folder.Delete(false));
    EXPECT_EQ(FileProperty(LastError()), scratch / "f");
}

TEST_F(CFileSystemTest, MoveToRefusesAnExistingTargetUnlessOverwriting) {
    filetest::WriteText(scratch / "from", "new");
    filetest::WriteText(scratch / "to", "old");
    CFile from = scratch.At("from", &handler);
    const CFile to = scratch.At("to", nullptr);
    {
        // The refusal is stored and reported but leaves no log record, in contrast to the failed
        // stat call tested above.
        CLogCapture log;
        EXPECT_FALSE(from.MoveTo(to, false, false));
        EXPECT_TRUE(log.records.empty());
    }
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EEXIST));
    // The error names the target, since that is the file in the way. It reaches the handler of the
    // source, as the target has no context.
    EXPECT_EQ(FileProperty(LastError()), scratch / "to");
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(filetest::ReadText(scratch / "to"), "old");

    EXPECT_TRUE(from.MoveTo(to, true, false));
    EXPECT_EQ(filetest::ReadText(scratch / "to"), "new");
    EXPECT_FALSE(from.Exists());

    // The source was moved away just before, so this fails with ENOENT. The File property still
    // names the target.
    EXPECT_FALSE(from.MoveTo(scratch.At("elsewhere", nullptr), false, false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(FileProperty(LastError()), scratch / "elsewhere");
}

}  // namespace
}  // namespace ZAZ

namespace ZAZ {
namespace {

using namespace filetest;

class CFileTreeTest : public ::testing::Test {
protected:
    // tree/a.txt, tree/sub/b.txt, tree/sub/deeper/c.txt
    void SetUp() override {
        // Creating the deepest folder also creates "tree" and "tree/sub". It has to come first
        // because WriteText makes no folders and would not report a failure. A fatal failure here
        // keeps the test body from running.
        ASSERT_TRUE(scratch.At("tree/sub/deeper").CreateDirectory(true));
        WriteText(scratch / "tree/a.txt", "a");
        WriteText(scratch / "tree/sub/b.txt", "b");
        WriteText(scratch / "tree/sub/deeper/c.txt", "c");
    }

    CScratchFolder scratch;
    CCollectingHandler handler;
};

TEST_F(CFileTreeTest, DeleteRecursiveRemovesTreesAndFiles) {
    EXPECT_TRUE(scratch.At("tree/a.txt").DeleteRecursive(false));
    // The standard library does the checking, which is independent of CFile and leaves the stored
    // last error alone for the check below.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tree/a.txt"));
    EXPECT_TRUE(scratch.At("tree").DeleteRecursive(false));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tree"));
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
    EXPECT_FALSE(scratch.At("tree", &handler).DeleteRecursive(false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
}

TEST_F(CFileTreeTest, DeleteRecursiveRemovesLinksWithoutFollowingThem) {
    ASSERT_TRUE(scratch.At("outside/keep").CreateDirectory(true));
    WriteText(scratch / "outside/keep/precious.txt", "keep");
    // One link lies inside the tree and the other is the starting point itself. Following either
    // would delete the content of "outside".
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "tree/sub/link");
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "toplink");

    EXPECT_TRUE(scratch.At("tree").DeleteRecursive(false));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tree"));
    EXPECT_TRUE(scratch.At("toplink").DeleteRecursive(false));
    // is_symlink looks at the link itself, whereas exists would follow it to its target.
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "toplink"));
    EXPECT_EQ(ReadText(scratch / "outside/keep/precious.txt"), "keep");
}

TEST_F(CFileTreeTest, CopyToRefusesOrReplaces) {
    WriteText(scratch / "target.txt", "old");
    const CFile source = scratch.At("tree/a.txt", &handler);
    EXPECT_FALSE(CFile(source).CopyTo(scratch.At("target.txt"), false, false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EEXIST));
    EXPECT_EQ(FileProperty(LastError()), scratch / "target.txt");
    EXPECT_EQ(ReadText(scratch / "target.txt"), "old");

    EXPECT_TRUE(CFile(source).CopyTo(scratch.At("target.txt"), true, false));
    EXPECT_EQ(ReadText(scratch / "target.txt"), "a");

    // Neither a missing source nor the file itself truncates the target.
    EXPECT_FALSE(scratch.At("missing", &handler).CopyTo(scratch.At("target.txt"), true, false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    // Overwriting is allowed here, yet copying a file onto itself is refused, because opening the
    // target for writing would empty the source.
    EXPECT_FALSE(scratch.At("target.txt", &handler).CopyTo(scratch.At("target.txt"), true, false));
    EXPECT_EQ(ReadText(scratch / "target.txt"), "a");
}

// The two flags choose what happens when the target folder exists: both false refuses it with
// EEXIST, the second alone merges into it, and the first alone replaces it.
TEST_F(CFileTreeTest, CopyRecursiveToCopiesMergesAndRefuses) {
    EXPECT_TRUE(scratch.At("tree").CopyRecursiveTo(scratch.At("copy"), false, false));
    EXPECT_EQ(ReadText(scratch / "copy/sub/deeper/c.txt"), "c");
    EXPECT_EQ(ReadText(scratch / "copy/a.txt"), "a");

    ASSERT_TRUE(scratch.At("merged").CreateDirectory(false));
    WriteText(scratch / "merged/own.txt", "own");
    EXPECT_FALSE(scratch.At("tree", &handler).CopyRecursiveTo(scratch.At("merged"), false, false));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(EEXIST));
    EXPECT_EQ(FileProperty(LastError()), scratch / "merged");

    // Merging adds the tree's entries and leaves "own.txt" alone, which the tree does not contain.
    EXPECT_TRUE(scratch.At("tree").CopyRecursiveTo(scratch.At("merged"), false, true));
    EXPECT_EQ(ReadText(scratch / "merged/own.txt"), "own");
    EXPECT_EQ(ReadText(scratch / "merged/sub/b.txt"), "b");

    // Replacing discards the former content, so "own.txt" must be gone afterwards.
    EXPECT_TRUE(scratch.At("tree").CopyRecursiveTo(scratch.At("merged"), true, false));
    EXPECT_FALSE(std::filesystem::exists(scratch / "merged/own.txt"));
    EXPECT_EQ(ReadText(scratch / "merged/sub/b.txt"), "b");
}

TEST_F(CFileTreeTest, CopyRecursiveToCopiesFolderLinksAsLinks) {
    // A cycle: tree/sub/loop leads back to tree.
    std::filesystem::create_directory_symlink("../..", scratch / "tree/sub/deeper/loop");
    // The copy can end only if the link is not entered, since walking through it would lead back
    // to "tree" without limit.
    EXPECT_TRUE(scratch.At("tree").CopyRecursiveTo(scratch.At("copy"), false, false));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "copy/sub/deeper/loop"));
    // The link text is taken over unchanged. Being relative, it climbs from "copy/sub/deeper" to
    // "copy" and not to the original tree.
    EXPECT_EQ(std::filesystem::read_symlink(scratch / "copy/sub/deeper/loop"), "../..");
    EXPECT_EQ(ReadText(scratch / "copy/sub/deeper/loop/a.txt"), "a");  // resolves inside the copy

    // A link in the target is not merged into.
    ASSERT_TRUE(scratch.At("outside").CreateDirectory(false));
    ASSERT_TRUE(scratch.At("target").CreateDirectory(false));
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "target/sub");
    // "target/sub" leads to "outside", so merging "tree/sub" through it would write files beyond
    // the target. The call fails and "outside" stays empty.
    EXPECT_FALSE(scratch.At("tree").CopyRecursiveTo(scratch.At("target"), false, true));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "outside"));
}

TEST_F(CFileTreeTest, UniqueNamesSkipTakenNames) {
    WriteText(scratch / "report.pdf", "0");
    WriteText(scratch / "report-1.pdf", "1");
    CFile unique = scratch.At("report.pdf");
    // Numbering starts at 1. "report-1.pdf" is taken as well, so the search goes on to 2.
    unique.MakeUnique("-%d", true, 1);
    EXPECT_EQ(std::string(unique.GetPath()), scratch / "report-2.pdf");

    CFile free = scratch.At("free.pdf");
    // A free name is kept as it is, without a number.
    free.MakeUnique("-%d", true, 1);
    EXPECT_EQ(std::string(free.GetPath()), scratch / "free.pdf");

    CFile noCounter = scratch.At("report.pdf");
    // A pattern without a counter would give the same name at each attempt, so the CFile is
    // emptied instead of keeping a name that is taken.
    noCounter.MakeUnique("-x", true, 1);
    EXPECT_FALSE(noCounter);

    CFile target = scratch.At("report.pdf");
    // The target is changed to the name that was really used, which is how the caller learns it.
    // Names found taken on the way leave no stored error.
    EXPECT_TRUE(scratch.At("tree/a.txt").MoveToUnique(target, "-%d", true, 1));
    EXPECT_EQ(std::string(target.GetPath()), scratch / "report-2.pdf");
    EXPECT_EQ(ReadText(scratch / "report-2.pdf"), "a");
    EXPECT_EQ(LastError().GetErrorCode(), 0u);

    CFile unchanged = scratch.At("elsewhere.pdf");
    // When the move fails, the caller's target path keeps its text.
    EXPECT_FALSE(scratch.At("missing").MoveToUnique(unchanged, "-%d", true, 1));
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(std::string(unchanged.GetPath()), scratch / "elsewhere.pdf");
}

}  // namespace
}  // namespace ZAZ
