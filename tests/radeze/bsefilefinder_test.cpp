/*
 * Checks three parts that build on each other little: CFileFinder lists real folder entries,
 * CFileUniqueIterator forms numbered names, and CSingleRootPath does path arithmetic on text. A
 * finder or iterator already holds its first result after construction, so callers look at it
 * before they advance. The finder tests use a scratch folder and the stored last error, while the
 * other two need no files at all.
 */
#include "radeze/bsefilefinder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bsefile_test_support.h"

namespace ZAZ {
namespace {

using namespace filetest;

// The names go into a set because a folder listing has no guaranteed order.
std::set<std::string> ListNames(const CFile& folder, bool filesOnly, const char* extension) {
    std::set<std::string> names;
    // The constructor already stands on the first match, so WasFound is asked before the first
    // FindNextFile; advancing first would skip an entry.
    for (CFileFinder finder(folder, filesOnly, extension); finder.WasFound(); finder.FindNextFile())
        names.insert(finder.GetFile().GetName());
    return names;
}

class CFileFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names probe the extension filter: "pdf" and ".pdf" have no extension, "a.PDF"
        // differs in case and "a.pdfx" only begins alike. "a.pdf" and "a.PDF" are two files only
        // where file names are case-sensitive.
        for (const char* name : {"a.pdf", "pdf", ".pdf", "a.PDF", "a.pdfx", "b.txt"})
            filetest::WriteText(scratch / name, "x");
        ASSERT_TRUE(scratch.At("sub.pdf", nullptr).CreateDirectory(false));
    }

    CScratchFolder scratch;
    // This is initialized from scratch and therefore has to be declared after it.
    CFile folder{scratch.Path().c_str(), nullptr};
};

TEST_F(CFileFinderTest, ListsMatchingEntriesWithoutDotEntries) {
    EXPECT_EQ(ListNames(folder, false, nullptr),
              (std::set<std::string>{"a.pdf", "pdf", ".pdf", "a.PDF", "a.pdfx", "b.txt", "sub.pdf"}));
    EXPECT_EQ(ListNames(folder, true, nullptr),
              (std::set<std::string>{"a.pdf", "pdf", ".pdf", "a.PDF", "a.pdfx", "b.txt"}));
    // The filter compares case exactly and applies to folders too, so "sub.pdf" is listed until
    // filesOnly removes it.
    EXPECT_EQ(ListNames(folder, false, "pdf"), (std::set<std::string>{"a.pdf", "sub.pdf"}));
    EXPECT_EQ(ListNames(folder, true, "pdf"), (std::set<std::string>{"a.pdf"}));

    CFileFinder finder(folder, true, "txt");
    ASSERT_TRUE(finder.WasFound());
    EXPECT_EQ(std::string(finder.GetFile().GetPath()), scratch / "b.txt");
    EXPECT_FALSE(finder.IsDirectory());
    // Running off the end after a match is a normal finish and leaves code 0, whereas a search
    // without a first match stores ENOENT, as the next test shows.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_FALSE(finder.WasFound());
    EXPECT_EQ(LastError().GetErrorCode(), 0u);
}

TEST_F(CFileFinderTest, AnEmptyFolderStoresNotFound) {
    ASSERT_TRUE(scratch.At("empty", nullptr).CreateDirectory(false));
    CFileFinder finder(scratch.At("empty", nullptr), false, nullptr);
    EXPECT_FALSE(finder.WasFound());
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(FileProperty(LastError()), scratch / "empty");
}

TEST_F(CFileFinderTest, AMissingFolderIsLoggedAndStoredButNotReported) {
    CCollectingHandler handler;
    CLogCapture log;
    CFileFinder finder(scratch.At("missing", &handler), false, nullptr);
    EXPECT_FALSE(finder.WasFound());
    EXPECT_FALSE(finder.FindNextFile());
    // Two failed openings give two log records. The FindNextFile call on the failed finder adds
    // none, which the count below confirms.
    CFileFinder again(scratch.At("missing", &handler), false, nullptr);
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
    EXPECT_EQ(FileProperty(LastError()), scratch / "missing");
    EXPECT_TRUE(handler.errors.empty());
    ASSERT_EQ(log.records.size(), 2u);
    // 2 is the value of ENOENT, shown as a bare number in the log.
    EXPECT_EQ(log.records[0], "opendir failed with error 2 (" + scratch / "missing" + ")");
}

TEST_F(CFileFinderTest, TheSingleFileFormOnlyAsks) {
    // Given only a path, the finder looks for that one entry and takes its parent as the
    // directory. The next step therefore always ends the search.
    CFileFinder present(scratch.At("a.pdf", nullptr));
    EXPECT_TRUE(present.WasFound());
    EXPECT_EQ(std::string(present.GetDirectory().GetPath()), scratch.Path());
    EXPECT_FALSE(present.FindNextFile());
    EXPECT_FALSE(present.WasFound());

    CFileFinder absent(scratch.At("nothing", nullptr));
    EXPECT_FALSE(absent.WasFound());
    EXPECT_EQ(LastError().GetErrorCode(), static_cast<TPDFErrorCode>(ENOENT));
}

TEST(CFileUniqueIteratorTest, NumbersTheNameWithOrWithoutItsExtension) {
    // The constructor forms the first candidate from the start number, and Next counts on from
    // there.
    CFileUniqueIterator kept(CFile("/d/report.pdf", nullptr), "-%d", true, 1);
    EXPECT_STREQ(kept.GetFile().GetPath(), "/d/report-1.pdf");
    EXPECT_TRUE(kept.Next());
    EXPECT_STREQ(kept.GetFile().GetPath(), "/d/report-2.pdf");

    // With false the number goes behind the extension, giving "report.pdf-7".
    CFileUniqueIterator appended(CFile("/d/report.pdf", nullptr), "-%d", false, 7);
    EXPECT_STREQ(appended.GetFile().GetPath(), "/d/report.pdf-7");
}

TEST(CFileUniqueIteratorTest, PatternsNeedExactlyOneIntegerConversion) {
    // The rows have no conversion, two of them, one that is no integer, an unfinished one, one
    // with precision and length modifier, and no pattern at all. Each leaves the iterator without
    // a file.
    const char* const patterns[] = {"-x", "-%d-%d", "%s", "%", "-%5.3ld", nullptr};
    for (const char* pattern : patterns) {
        CFileUniqueIterator iterator(CFile("/d/a.pdf", nullptr), pattern, true, 1);
        EXPECT_FALSE(iterator.GetFile()) << (pattern ? pattern : "<null>");
    }
    // "%%" is a literal percent sign and no conversion. The value 10 in "%03x" becomes "00a", so
    // the number part reads "_%00a".
    CFileUniqueIterator padded(CFile("/d/a.pdf", nullptr), "_%%%03x", true, 10);
    EXPECT_STREQ(padded.GetFile().GetPath(), "/d/a_%00a.pdf");
}

TEST(CFileUniqueIteratorTest, CandidatesTooLongForANameAreEmpty) {
    // The name has 250 + 4 = 254 characters, and "-1" would make it 256, one more than the 255
    // allowed.
    const std::string longName = "/d/" + std::string(250, 'n') + ".pdf";
    CFileUniqueIterator iterator(CFile(longName.c_str(), nullptr), "-%d", true, 1);
    EXPECT_FALSE(iterator.GetFile());
    EXPECT_FALSE(iterator.Next());

    // 253 characters leave room for two more, so the step from one digit to two ends the sequence.
    // After that Next keeps returning false.
    const std::string nearLimit = "/d/" + std::string(253, 'n');
    CFileUniqueIterator counting(CFile(nearLimit.c_str(), nullptr), "-%d", false, 8);
    EXPECT_TRUE(counting.GetFile());  // "-8" fits in 255 characters
    EXPECT_TRUE(counting.Next());     // "-9" too
    EXPECT_FALSE(counting.Next());    // "-10" does not
    EXPECT_FALSE(counting.Next());

    // An extension too long to carry is numbered with the name.
    const std::string longExtension = "/d/a." + std::string(40, 'e');
    CFileUniqueIterator numbered(CFile(longExtension.c_str(), nullptr), "-%d", true, 1);
    EXPECT_EQ(std::string(numbered.GetFile().GetPath()), longExtension + "-1");
}

using CPath = CSingleRootPath<char, '/'>;
using CPath16 = CSingleRootPath<unsigned short, static_cast<unsigned short>('/')>;

std::string Text(const CPath& path) {
    return static_cast<const char*>(path);
}

// Results that end in a dot segment keep a closing slash, so "a/.." becomes "./" and "../.."
// becomes "../../". RemoveDotSegments gives "." for the same "a/..", so the two are not
// interchangeable.
TEST(CSingleRootPathTest, NormalizeOnATableOfCases) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"/a/b/../c", "/a/c"}, {"a/./b", "a/b"}, {"../x/../y", "../y"}, {"/..", "/"}, {"a/..", "./"},
        {"a//b", "a//b"},      {"", ""},         {"x/../..", "../"},    {"./", "./"}, {"/a/.", "/a/"},
        {"../..", "../../"},
    };
    for (const auto& c : cases) {
        CPath path(c.input);
        EXPECT_TRUE(path.Normalize());
        EXPECT_EQ(Text(path), c.expected) << c.input;
    }
}

// The last segment of a base counts as a file and is replaced: "b/../c" against "/x/y" gives
// "/x/c". Unresolving goes the other way, so "/a/b" seen from "/c/d" becomes "../a/b". A relative
// path is left unchanged by it.
TEST(CSingleRootPathTest, ResolveAndUnresolveOnATableOfCases) {
    const struct {
        const char* path;
        const char* base;
        const char* resolved;
        const char* unresolved;
    } cases[] = {
        {"b/../c", "/x/y", "/x/c", "b/../c"},
        {"", "/x/y", "/x/y", ""},
        {"/a/b", "/c/d", "/a/b", "../a/b"},
        {"/a/b", "/a/b/c", "/a/b", "../b"},
        {"/a/x", "/a/y", "/a/x", "x"},
        {"/a/b", "/a", "/a/b", "a/b"},
        {"/a/b/c", "/a/b", "/a/b/c", "b/c"},
        {"/a/", "/a/b", "/a/", "."},
        {"q", "base", "q", "q"},
        // An empty first segment stays one behind "./".
        {"//x/y", "/b", "//x/y", ".//x/y"},
        {"/a//x", "/a/b", "/a//x", ".//x"},
    };
    for (const auto& c : cases) {
        // Relative paths are left out because unresolving does not change them, so there is no
        // absolute form to lead back to.
        if (*c.path == '/') {  // the relative form leads back to the path
            CPath roundTrip(c.unresolved);
            roundTrip.ResolveAgainst(CPath(c.base));
            EXPECT_EQ(Text(roundTrip), c.resolved) << c.unresolved << " against " << c.base;
        }
        CPath resolved(c.path);
        resolved.ResolveAgainst(CPath(c.base));
        EXPECT_EQ(Text(resolved), c.resolved) << c.path << " against " << c.base;
        // Both operations edit the path in place, so each starts from its own copy of the input.
        CPath unresolved(c.path);
        unresolved.UnresolveAgainst(CPath(c.base));
        EXPECT_EQ(Text(unresolved), c.unresolved) << c.path << " from " << c.base;
    }
}

TEST(CSingleRootPathTest, SegmentsAndSubpaths) {
    const struct {
        const char* path;
        const char* kept;
        const char* dropped;
    } removals[] = {{"/a/b", "/a/", "/a"}, {"/a", "/", "/"}, {"a", "", ""}, {"/a/", "/a/", "/a"}};
    // The flag decides whether the slash before the removed segment goes too. "/a/" ends in an
    // empty segment, so with false nothing changes. The root slash stays in both forms.
    for (const auto& r : removals) {
        CPath kept(r.path), dropped(r.path);
        kept.RemoveSegment(false);
        dropped.RemoveSegment(true);
        EXPECT_EQ(Text(kept), r.kept) << r.path;
        EXPECT_EQ(Text(dropped), r.dropped) << r.path;
    }
    EXPECT_STREQ(CPath("/a/b").GetLastSegment(), "b");
    EXPECT_STREQ(CPath("/a/").GetLastSegment(), "");
    EXPECT_TRUE(CPath("").IsRelative());
    EXPECT_FALSE(CPath("/x").IsRelative());
    // The answer comes from the text alone: a closing slash marks a folder, and nothing is looked
    // up on disk.
    EXPECT_TRUE(CPath("/x").IsFile());
    EXPECT_FALSE(CPath("/x/").IsFile());

    CPath refused("/x");
    // A slash inside a segment would split it in two, so it is refused unless a replacement
    // character is allowed, as in the next case.
    EXPECT_FALSE(refused.AppendSegment("a/b", false, 0));
    CPath replaced("/x");
    EXPECT_TRUE(replaced.AppendSegment("a/b", true, '_'));
    EXPECT_EQ(Text(replaced), "/x/a_b/");

    CPath base("/x/y");
    EXPECT_FALSE(base.AppendSubpath(CPath("/abs")));
    EXPECT_EQ(Text(base), "/x/y");
    // Here the base counts as a folder, so ".." cancels "y" and the result is "/x/z/w".
    // ResolveAgainst would drop "y" first and arrive at "/z/w".
    EXPECT_TRUE(base.AppendSubpath(CPath("../z/w")));
    EXPECT_EQ(Text(base), "/x/z/w");
}

TEST(CSingleRootPathTest, TheUtf16InstanceBehavesAlike) {
    // There are no string literals of unsigned short, so the texts are spelled out with their
    // terminating zero. The u"" literal below consists of char16_t, a distinct type of the same
    // width here, and needs the cast.
    const unsigned short text[] = {'a', '/', '.', '.', '/', 'b', 0};
    CPath16 path(text);
    path.ResolveAgainst(CPath16(reinterpret_cast<const unsigned short*>(u"/r/s")));
    const unsigned short expected[] = {'/', 'r', '/', 'b', 0};
    EXPECT_EQ(path.GetText(), CBasicString<unsigned short>(expected));
}

}  // namespace
}  // namespace ZAZ
