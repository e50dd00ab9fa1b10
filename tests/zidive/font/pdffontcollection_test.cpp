/*
 * Exercises the collection of installed fonts, from scanning folders to choosing a font for a
 * document. Font files are written into a temporary folder, the folder is added to a collection,
 * and fonts are then looked up by name, by code page words or by nearest match. HOME and
 * PDFFONTDIR steer where caches, default folders and fonts.ini are found, so tests that change
 * them put them back. Log messages are counted to tell a cache hit from a reread and a skipped
 * file from a loaded one. The last two tests use the fonts installed on the machine and are
 * skipped when these are missing.
 */
#include "zidive/object/pdffontcollection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "font/font_support.h"
#include "font/installed_font_support.h"
#include "hang_bound.h"
#include "pdffile_double.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CLogCapture;
using Testing::MakeCollection;
using Testing::MakeFont;
using Testing::MakeType1Font;
using Testing::TSfntSpec;

// Cuts each 16-bit unit down to one char, so the result is right for ASCII names only. A null
// pointer gives an empty string, the same as an empty name.
std::string Narrow(const unsigned short* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

// Widens char by char without decoding UTF-8, so it takes ASCII text only.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The pointer leads into the string's own buffer. A temporary, as in Units(Wide(name)), lives
// until the end of the full expression, which covers a call it is passed to; keeping the pointer
// in a variable would leave it dangling.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// The full name is built from family and style, so Named("Beta", "Beta Sans", "Bold") has the full
// name "Beta Sans Bold" while its PostScript name stays "Beta".
TSfntSpec Named(const std::string& postScriptName, const std::string& family = "Fixture",
                const std::string& style = "Regular") {
    TSfntSpec spec;
    spec.postScriptName = Wide(postScriptName);
    spec.family = Wide(family);
    spec.style = Wide(style);
    spec.fullName = Wide(family + " " + style);
    return spec;
}

// Makes missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is flushed and closed when the statement ends and a scan right after it sees all the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A collection whose start-up found no default folders, so that only the
// folders a test adds count; HOME points into the test's folder, which keeps
// the cache files.
class CTestCollection : public CInstalledFontCollection {
public:
    CTestCollection() { m_bInitialized.store(true); }
    using CInstalledFontCollection::AddFontFile;
    using CInstalledFontCollection::ScanDirectory;
};

// The font GetNearestFont finds for a font dictionary, with its flags. No
// multiple-master program is built in, so a list for synthesized fonts stays
// empty and the search goes on as without one.
void ExpectNearest(CTestCollection& collection, const std::string& dictionary, const char* expected,
                   int flags) {
    // Names the dictionary in failure messages, since callers run this over a table of cases.
    SCOPED_TRACE(dictionary);
    Testing::CFontDocument document({{3, dictionary}});
    // Starts at a value no case expects, so a search that left the flags unwritten would fail the
    // comparison below.
    int found = -1;
    CFontCollection synthesized;
    const CInstalledFont* font = collection.GetNearestFont(document.Font(3), &synthesized, found, nullptr, 0);
    // A fatal failure returns from this helper only; the caller's loop goes on with its next case.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Narrow(font->m_name), expected);
    EXPECT_EQ(found, flags);
    EXPECT_EQ(synthesized.size(), 0);
}

// Gives each test an empty folder of its own and a HOME inside it. HOME belongs to the whole
// process, so it is saved before the change and put back afterwards, even when a test fails.
class FontCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running side by side apart, and the test name
        // keeps the tests of one process apart.
        m_root =
            fs::temp_directory_path() / ("fontcollection-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process number can come up again, so leftovers of an earlier run are cleared first.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home");
        const char* home = std::getenv("HOME");
        // Copied, because the pointer from getenv need not stay valid after setenv. m_hadHome
        // tells an unset HOME from an empty one, which the copy alone could not.
        m_home = home != nullptr ? home : "";
        m_hadHome = home != nullptr;
        setenv("HOME", (m_root / "home").c_str(), 1);
    }
    void TearDown() override {
        if (m_hadHome) {
            setenv("HOME", m_home.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        fs::remove_all(m_root);
    }

    // SetUp does not make this folder; WriteFile does so on the first font, and a test without
    // fonts has to create it itself.
    fs::path Fonts() const { return m_root / "fonts"; }
    // Where caches are expected below the HOME of the test. Spelled out here rather than taken
    // from the collection, so that comparing it with GetCacheFilename means something.
    fs::path CacheFolder() const { return m_root / "home" / ".calvorin" / "Caches" / "Installed Fonts"; }

    // Gives the found font's own name, not the one asked for, so the result shows which font
    // answered: "BETA" gives "Beta". A miss gives an empty string, which keeps the positions in
    // step with the request.
    std::vector<std::string> Names(CTestCollection& collection, const std::vector<std::string>& names) {
        std::vector<std::string> found;
        for (const std::string& name : names) {
            const CInstalledFont* font = collection.GetFont(Units(Wide(name)));
            found.push_back(font != nullptr ? Narrow(font->m_name) : "");
        }
        return found;
    }

    fs::path m_root;
    std::string m_home;
    bool m_hadHome = false;
};

TEST_F(FontCollectionTest, ScansFoldersDepthFirstOnceEach) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    // The upper-case extension must count as a font's too, as must .PFB further down.
    WriteFile(Fonts() / "sub" / "B.TTF", MakeFont(Named("Beta", "Beta Sans", "Bold")));
    WriteFile(Fonts() / "sub" / "c.ttc", MakeCollection({Named("Gamma"), Named("Delta")}));
    WriteFile(Fonts() / "d.PFB", MakeType1Font("Epsilon", true));
    WriteFile(Fonts() / "sub" / "e.pfa", MakeType1Font("Zeta", false));
    WriteFile(Fonts() / "readme.txt", "not a font");
    WriteFile(Fonts() / "broken.ttf", "not a font either");
    // A link back to the top and a FIFO that would block a reader.
    fs::create_directory_symlink(Fonts(), Fonts() / "sub" / "loop");
    // The name ends in .ttf, so only a look at the kind of file can keep it out of the list.
    ASSERT_EQ(mkfifo((Fonts() / "fifo.ttf").c_str(), 0600), 0);

    CInstalledFontCollection::TFontFiles files;
    CTestCollection::ScanDirectory(ZAZ::CFile(Fonts().c_str(), nullptr), files);
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(fs::path(file.path).filename());
    // Makes the comparison independent of the order in which the file system lists entries. Upper
    // case sorts before lower case, hence "B.TTF" ahead of "a.ttf".
    std::sort(names.begin(), names.end());
    // broken.ttf is listed because scanning does not judge the contents; it fails later, when the
    // collection reads it. readme.txt is left out, and each file appears once despite the link
    // back to the top.
    EXPECT_EQ(names, (std::vector<std::string>{"B.TTF", "a.ttf", "broken.ttf", "c.ttc", "d.PFB", "e.pfa"}));

    CTestCollection collection;
    CLogCapture log;
    collection.AddCustomFontDirectory(Fonts().c_str());
    // The single error is for broken.ttf, and it does not stop the other files from being loaded.
    EXPECT_EQ(log.Count("Error reading font file"), 1);
    // Case is ignored, spaces are not; further names count.
    EXPECT_EQ(
        Names(collection,
              {"alpha", "BETA", "BetaSans,Bold", "Beta Sans,Bold", "Gamma", "Delta", "c", "epsilon", "Zeta"}),
        (std::vector<std::string>{"Alpha", "Beta", "Beta", "", "Gamma", "Delta", "", "Epsilon", "Zeta"}));
    // The cast picks the overload for names; a bare nullptr would fit the one for code page words
    // as well.
    EXPECT_EQ(collection.GetFont(static_cast<const unsigned short*>(nullptr)), nullptr);
}

TEST_F(FontCollectionTest, AFolderGivenTwiceIsScannedOnceUnlessWrittenAnotherWay) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    CTestCollection collection;
    CFontCharacteristics wanted;
    collection.AddCustomFontDirectory(Fonts().c_str());
    // With one font in the collection, any wish is answered by that font, so this gives the
    // pointer of the first record to compare with later.
    const CInstalledFont* first = collection.GetNearestFont(&wanted);
    collection.AddCustomFontDirectory(Fonts().c_str());
    // The same pointer, not just the same name: a second scan would have put a new record behind
    // the name.
    EXPECT_EQ(collection.GetFont(Units(u"Alpha")), first);
    // The other spelling adds the font again, and the later one wins the name.
    collection.AddCustomFontDirectory((Fonts().string() + "/").c_str());
    const CInstalledFont* second = collection.GetFont(Units(u"Alpha"));
    EXPECT_NE(second, first);
    // Both records fit equally well, and the nearest search keeps the earlier one, while the
    // lookup by name gives the later.
    EXPECT_EQ(collection.GetNearestFont(&wanted), first);
}

TEST_F(FontCollectionTest, FoldersAddedBeforeStartUpWaitForIt) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    // Start-up here also scans the default folders; only the added one is
    // looked at.
    CInstalledFontCollection collection;
    collection.AddCustomFontDirectory(Fonts().c_str());
    ASSERT_NE(collection.GetFont(Units(u"Alpha")), nullptr);
    // A font called Alpha might also be installed on the machine, so the path proves that it came
    // from the added folder.
    EXPECT_EQ(std::string(collection.GetFont(Units(u"Alpha"))->m_path), (Fonts() / "a.ttf").string());
}

// Each platform's default folders in order, whichever the build is for: the
// Linux list ends with the user's folders, the macOS one has none of them.
TEST_F(FontCollectionTest, DefaultFoldersFollowThePlatformsTable) {
    const char* saved = std::getenv("PDFFONTDIR");
    // Copied before the variable is changed, as the pointer from getenv may not survive that.
    const std::string previous = saved != nullptr ? saved : "";
    const std::string home = (m_root / "home").string();
    using TFolders = std::vector<std::string>;
    unsetenv("PDFFONTDIR");
    EXPECT_EQ(CInstalledFontCollection::ListDefaultDirectories(kLinuxFontFolders),
              (TFolders{"/usr/share/fonts", "/usr/local/share/fonts", home + "/.fonts",
                        "/usr/lib/X11/fonts/Type1"}));
    setenv("PDFFONTDIR", "/opt/fonts", 1);
    // The variable's folder must come last in the list. Without the variable, the last place
    // belongs to the Type1 folder checked above.
    EXPECT_EQ(CInstalledFontCollection::ListDefaultDirectories(kLinuxFontFolders).back(), "/opt/fonts");
    // Checked while PDFFONTDIR is still set and HOME points into the test folder, so it also shows
    // that neither changes the macOS list.
    EXPECT_EQ(CInstalledFontCollection::ListDefaultDirectories(kMacFontFolders),
              (TFolders{"/System/Library/Fonts", "/Library/Fonts"}));
    if (saved != nullptr) {
        setenv("PDFFONTDIR", previous.c_str(), 1);
    } else {
        unsetenv("PDFFONTDIR");
    }
}

TEST_F(FontCollectionTest, SecondLoadTakesTheCacheAndRereadsOnlyChangedFiles) {
    const std::string alpha = MakeFont(Named("Alpha"));
    WriteFile(Fonts() / "a.ttf", alpha);
    WriteFile(Fonts() / "b.ttf", MakeFont(Named("Beta")));
    {
        // The first load, which writes the cache. The inner block ends this collection, so the
        // later loads start from the files on disk alone.
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
    }
    ZAZ::CFile cacheFile;
    CInstalledFontCollection::GetCacheFilename(cacheFile, Fonts().c_str());
    ASSERT_TRUE(fs::is_regular_file(cacheFile.GetPath()));
    EXPECT_EQ(fs::path(cacheFile.GetPath()).parent_path(), CacheFolder());
    // Masked with all permission bits and compared whole: the owner has full access, and group and
    // others have none.
    EXPECT_EQ(fs::status(CacheFolder()).permissions() & fs::perms::all, fs::perms::owner_all);

    // Same size and time: the records come from the cache, not the file.
    struct stat before;
    ASSERT_EQ(stat((Fonts() / "a.ttf").c_str(), &before), 0);
    // Keeps the length of the real font, so the size cannot give the change away. Were the file
    // read again, Alpha could not be found in it.
    std::string garbage = alpha;
    std::fill(garbage.begin(), garbage.end(), 'x');
    WriteFile(Fonts() / "a.ttf", garbage);
    // Restores the access and modification times to the nanosecond. Writing the garbage has just
    // changed the modification time, which alone would force a reread.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (Fonts() / "a.ttf").c_str(), times, 0), 0);
    {
        CLogCapture log;
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        EXPECT_EQ(Names(collection, {"Alpha", "Beta"}), (std::vector<std::string>{"Alpha", "Beta"}));
        EXPECT_EQ(log.Count("Font cache is outdated"), 0);
    }
    // A changed time rereads that file alone and rewrites the cache.
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha2")));
    {
        CLogCapture log;
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        // The old name must be gone, not merely joined by the new one, and Beta must survive the
        // partial reread.
        EXPECT_EQ(Names(collection, {"Alpha", "Alpha2", "Beta"}),
                  (std::vector<std::string>{"", "Alpha2", "Beta"}));
        EXPECT_EQ(log.Count("Font cache is outdated (different digest)."), 1);
    }
    {
        CLogCapture log;
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        // Shows that the load before this one saved its corrected cache: with no file changed
        // since, nothing is outdated.
        EXPECT_EQ(log.Count("Font cache is outdated"), 0);
        EXPECT_NE(collection.GetFont(Units(u"Alpha2")), nullptr);
    }
    // Nothing but the cache is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(CacheFolder()), fs::directory_iterator()), 1);
}

TEST_F(FontCollectionTest, CacheFolderOthersMayWriteToHoldsNoCache) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    fs::create_directories(CacheFolder());
    // Grants everyone write access, which makes the folder unfit for a cache although it lies
    // below the user's HOME.
    fs::permissions(CacheFolder(), fs::perms::all);
    CLogCapture log;
    CTestCollection collection;
    collection.AddCustomFontDirectory(Fonts().c_str());
    // Doing without a cache costs no fonts, as they are read from their files instead.
    EXPECT_NE(collection.GetFont(Units(u"Alpha")), nullptr);
    EXPECT_EQ(log.Count("is not the user's own"), 1);
    EXPECT_TRUE(fs::is_empty(CacheFolder()));
}

TEST_F(FontCollectionTest, PlantedCachesAreNotOpened) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    ZAZ::CFile cacheFile;
    CInstalledFontCollection::GetCacheFilename(cacheFile, Fonts().c_str());
    fs::create_directories(CacheFolder());
    // Private to the owner, so the folder itself is accepted and only the entry planted in it
    // decides the outcome.
    fs::permissions(CacheFolder(), fs::perms::owner_all);
    // A FIFO in place of the cache file would block an open for reading;
    // a link would lead elsewhere.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        // On the first pass nothing is there and remove does nothing. On the second it clears the
        // regular file that the first pass left in place of the FIFO.
        fs::remove(cacheFile.GetPath());
        if (fifo) {
            ASSERT_EQ(mkfifo(cacheFile.GetPath(), 0600), 0);
        } else {
            // Reading from this device never comes to an end, so following the link would show.
            fs::create_symlink("/dev/zero", cacheFile.GetPath());
        }
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        EXPECT_NE(collection.GetFont(Units(u"Alpha")), nullptr);
        // The rewritten cache replaced the planted entry.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cacheFile.GetPath())));
    }
    // A folder there cannot be replaced: no cache, said so, and the written
    // file does not stay beside it.
    fs::remove(cacheFile.GetPath());
    // The inner folder keeps the one in the cache's place from being empty, so simply removing it
    // fails as well.
    fs::create_directories(fs::path(cacheFile.GetPath()) / "planted");
    CLogCapture log;
    CTestCollection collection;
    collection.AddCustomFontDirectory(Fonts().c_str());
    EXPECT_NE(collection.GetFont(Units(u"Alpha")), nullptr);
    EXPECT_EQ(log.Count("Error creating font cache"), 1);
    // The one entry is the planted folder; a temporary file left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(CacheFolder()), fs::directory_iterator()), 1);
}

TEST_F(FontCollectionTest, AFolderWithoutFontsKeepsAnEmptyCache) {
    fs::create_directories(Fonts());
    // The first run finds no cache and writes one without records, and the second reads it back.
    // Neither may log a message about the font cache, so an empty cache has to count as valid.
    for (int run = 0; run < 2; ++run) {
        CLogCapture log;
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        EXPECT_EQ(log.Count("Font cache"), 0);
    }
    ZAZ::CFile cacheFile;
    CInstalledFontCollection::GetCacheFilename(cacheFile, Fonts().c_str());
    EXPECT_TRUE(fs::is_regular_file(cacheFile.GetPath()));
}

TEST_F(FontCollectionTest, CodePagesChooseNamedFontsFirst) {
    TSfntSpec mincho = Named("MSMincho"), gothic = Named("MSGothic"), arial = Named("Arial"),
              cyrillic = Named("Cyrillic");
    // Neither font claims a code page, so finding MSMincho for bit 17 below can only come from its
    // name. Both names are installed, which also shows that MSMincho goes before MSGothic.
    mincho.codePages1 = gothic.codePages1 = 0;
    arial.codePages1 = 1;
    cyrillic.codePages1 = 1 | 4;
    WriteFile(Fonts() / "1.ttf", MakeFont(gothic));
    WriteFile(Fonts() / "2.ttf", MakeFont(mincho));
    WriteFile(Fonts() / "3.ttf", MakeFont(cyrillic));
    CTestCollection collection;
    // Without Arial, words that are all zero find nothing. Value 4 is found through the bit
    // Cyrillic declares, and value 8 is declared by no font here.
    const struct {
        unsigned int words[2];
        const char* expected;
    } before[] = {{{0, 0}, ""}, {{1u << 17, 0}, "MSMincho"}, {{4, 0}, "Cyrillic"}, {{8, 0}, ""}};
    collection.AddCustomFontDirectory(Fonts().c_str());
    for (const auto& test : before) {
        const CInstalledFont* font = collection.GetFont(test.words);
        EXPECT_EQ(font != nullptr ? Narrow(font->m_name) : "", test.expected) << test.words[0];
    }
    // Written only now, so the scan above did not see it although it lies below the same folder.
    WriteFile(Fonts() / "more" / "4.ttf", MakeFont(arial));
    collection.AddCustomFontDirectory((Fonts() / "more").c_str());
    // With Arial present, zero words find it. For value 1 both Arial (1) and Cyrillic (1 | 4 = 5)
    // have the bit, and Arial is preferred; value 4 still leads to Cyrillic, as Arial lacks it.
    const struct {
        unsigned int words[2];
        const char* expected;
    } after[] = {{{0, 0}, "Arial"}, {{1, 0}, "Arial"}, {{4, 0}, "Cyrillic"}};
    for (const auto& test : after) {
        const CInstalledFont* font = collection.GetFont(test.words);
        EXPECT_EQ(font != nullptr ? Narrow(font->m_name) : "", test.expected) << test.words[0];
    }
}

TEST_F(FontCollectionTest, NearestFontsFollowNamesSuffixesOrderingsAndPenalties) {
    TSfntSpec arialBold = Named("Arial-BoldMT", "Arial", "Bold");
    TSfntSpec courierBold = Named("CourierNewPS-BoldMT", "Courier New", "Bold");
    courierBold.fixedPitch = 1;
    TSfntSpec japanese = Named("NotoSansCJKjp-Regular");
    // The shift binds before the or, so this sets bits 0 and 17: 1 + 131072 = 131073.
    japanese.codePages1 = 1 | 1u << 17;
    TSfntSpec serif = Named("Serifed");
    serif.familyClass = 0x0505;
    WriteFile(Fonts() / "1.ttf", MakeFont(Named("Arial", "Arial", "Regular")));
    WriteFile(Fonts() / "2.ttf", MakeFont(arialBold));
    WriteFile(Fonts() / "3.ttf", MakeFont(courierBold));
    WriteFile(Fonts() / "4.ttf", MakeFont(japanese));
    WriteFile(Fonts() / "5.ttf", MakeFont(serif));
    CTestCollection collection;
    collection.AddCustomFontDirectory(Fonts().c_str());

    const std::string cid =
        "<</Type/Font/Subtype/Type0/BaseFont/{}/Encoding/Identity-H/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType2/BaseFont/{}/CIDSystemInfo<</Registry(Adobe)/Ordering({})/Supplement 0>>>>]>>";
    // Each round replaces the first "{}" still left, so the order of the values is the order in
    // the text: the name for both BaseFont entries, then the ordering. It works on a copy, which
    // leaves the template for the next case, and a value must not itself contain "{}".
    const auto Cid = [&cid](const std::string& name, const std::string& ordering) {
        std::string text = cid;
        for (const std::string& value : {name, name, ordering}) text.replace(text.find("{}"), 2, value);
        return text;
    };
    // The flags are compared as a whole number. Simple fonts found by name give 0, a font chosen
    // by ordering or penalty gives 1, and the CID font found once its style suffix is cut gives 1
    // | 8 = 9. The "ABCDEF+" subset prefix plays no part in the match.
    const struct {
        std::string dictionary;
        const char* expected;
        int flags;
    } cases[] = {
        // By name through the family-and-style further name.
        {"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Arial,Bold>>", "Arial-BoldMT", 0},
        // A CID font's style suffix is cut: the caller makes the text bold.
        {Cid("ABCDEF+Arial,Italic", "Identity"), "Arial", 1 | 8},
        // The standard font's Windows-style synonym.
        {"<</Type/Font/Subtype/Type1/BaseFont/Courier-Bold>>", "CourierNewPS-BoldMT", 0},
        // No name: the ordering's fonts.
        {Cid("KozMinPro-Regular", "Japan1"), "NotoSansCJKjp-Regular", 1},
        // No name, no ordering: the smallest penalty.
        {"<</Type/Font/Subtype/TrueType/BaseFont/TimesLike/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 98"
         "/Widths[500 300]/FontDescriptor<</Type/FontDescriptor/FontName"
         "/TimesLike/Flags 34/FontBBox[0 0 1 1]/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700"
         "/StemV 80>>>>",
         "Serifed", 1},
    };
    for (const auto& test : cases) ExpectNearest(collection, test.dictionary, test.expected, test.flags);
    // A fixed-pitch, serif, bold, upright font: the replacement of
    // Courier-Bold.
    Testing::CFontDocument document(
        {{3,
          "<</Type/Font/Subtype/TrueType/BaseFont/Typewriter-Bold/FontDescriptor<</Type/FontDescriptor"
          "/FontName/Typewriter-Bold/Flags 35/FontBBox[0 0 1 1]/ItalicAngle 0/Ascent 800/Descent -200"
          "/CapHeight 700/StemV 80>>>>"}});
    // Flags 35 is 32 + 2 + 1, where 1 marks fixed pitch and 2 serifs in a PDF font descriptor. The
    // TimesLike case above has 34, the same without fixed pitch.
    const CInstalledFont* standard = collection.GetNearestStandardFont(document.Font(3));
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(Narrow(standard->m_name), "CourierNewPS-BoldMT");
    // The cast tells the overload for fonts from the one for standard font numbers. Null gives
    // null, and so does a number past the 14 standard fonts.
    EXPECT_EQ(collection.GetNearestStandardFont(static_cast<CFont*>(nullptr)), nullptr);
    EXPECT_EQ(collection.GetNearestStandardFont(99), nullptr);
}

TEST_F(FontCollectionTest, NothingFoundIsLogged) {
    CTestCollection collection;
    Testing::CFontDocument document({{3, "<</Type/Font/Subtype/TrueType/BaseFont/Nowhere>>"}});
    CLogCapture log;
    int flags = -1;
    EXPECT_EQ(collection.GetNearestFont(document.Font(3), nullptr, flags, nullptr, 0), nullptr);
    // The flags are written even when no font is found, so a caller does not read its own old
    // value.
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(log.Count("No substition found for font Nowhere."), 1);
}

TEST_F(FontCollectionTest, FontsIniReplacesNames) {
    WriteFile(Fonts() / "a.ttf", MakeFont(Named("Alpha")));
    // The two sections differ in reach: the [Replace] entry also serves GetFont, while the [Fonts]
    // entry takes effect below only through GetNearestFont. The spaces in "My Font" and "Al pha"
    // check that the file's spacing does not matter.
    WriteFile(m_root / "ini" / "fonts.ini", "[Replace]\nMy Font = Alpha\n[Fonts]\nOther = Al pha\n");
    const char* saved = std::getenv("PDFFONTDIR");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("PDFFONTDIR", (m_root / "ini").c_str(), 1);
    // Makes the library start afresh, so that it takes its settings from the PDFFONTDIR set just
    // above.
    CLibrary::GetInstance()->Uninitialize();
    {
        CTestCollection collection;
        collection.AddCustomFontDirectory(Fonts().c_str());
        // "MyFont" is replaced by Alpha. "My Font" misses because spaces in the name asked for do
        // count, and "Other" misses because its entry is not used here.
        EXPECT_EQ(Names(collection, {"MyFont", "My Font", "Other"}),
                  (std::vector<std::string>{"Alpha", "", ""}));
        // "#20" is how a PDF name writes a space, so the second font is called "My Font". Unlike
        // GetFont above, the search for a document's font finds Alpha for both names.
        for (const char* name : {"Other", "My#20Font"}) {
            Testing::CFontDocument document(
                {{3, std::string("<</Type/Font/Subtype/TrueType/BaseFont/") + name + ">>"}});
            int flags = -1;
            const CInstalledFont* font =
                collection.GetNearestFont(document.Font(3), nullptr, flags, nullptr, 0);
            ASSERT_NE(font, nullptr) << name;
            EXPECT_EQ(Narrow(font->m_name), "Alpha");
            EXPECT_EQ(flags, 0);
        }
    }
    if (saved != nullptr) {
        setenv("PDFFONTDIR", previous.c_str(), 1);
    } else {
        unsetenv("PDFFONTDIR");
    }
    // Drops the replacements read from the test's fonts.ini, so later tests in this process do not
    // see them. It comes after the variable is put back, or the next start could read the same
    // file again.
    CLibrary::GetInstance()->Uninitialize();
}

// Lookups that never pause must not keep folders from being added: the
// threads look up until the adding is over, which must end before the hang
// bound. Counts asserted: the lookups that missed, none, and the last font
// added found.
TEST_F(FontCollectionTest, LookupsRunBesideAddedFolders) {
    constexpr auto kPatience = PDF::Testing::kHangBound;
    for (int i = 0; i < 8; ++i)
        WriteFile(Fonts() / std::to_string(i) / "f.ttf", MakeFont(Named("Font" + std::to_string(i))));
    CTestCollection collection;
    // Loaded before any thread starts, so each lookup below has an answer from the beginning and a
    // miss can only come from the adding of the other folders.
    collection.AddCustomFontDirectory((Fonts() / "0").c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    // The count must equal the number of lookup threads. The adding waits for all of them, or it
    // might be over before the first lookup.
    std::latch looking(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            const unsigned int words[2] = {1, 0};
            CFontCharacteristics wanted;
            looking.count_down();
            while (!stop) {
                // The comparison adds 1 for a miss and 0 otherwise. The three lines take three
                // different ways through the collection: by name, by code page words and by
                // nearest match.
                misses += collection.GetFont(Units(u"Font0")) == nullptr;
                misses += collection.GetFont(words) == nullptr;
                misses += collection.GetNearestFont(&wanted) == nullptr;
            }
        });
    }
    // The launch policy matters: a deferred task would not start by itself, and wait_for would
    // never report it ready.
    std::future<void> adding = std::async(std::launch::async, [&] {
        looking.wait();
        for (int i = 1; i < 8; ++i) collection.AddCustomFontDirectory((Fonts() / std::to_string(i)).c_str());
    });
    // Recorded before the lookups are told to stop, since an adding that ends only after that is
    // the failure looked for.
    const bool added = adding.wait_for(kPatience) == std::future_status::ready;
    // Set whatever the result, so that the threads can be joined and a delayed adding gets its
    // chance to finish. The threads use this function's locals by reference, so none may outlive
    // it.
    stop = true;
    for (std::thread& thread : threads) thread.join();
    adding.wait();
    EXPECT_TRUE(added) << "the lookups held the folders off";
    EXPECT_EQ(misses.load(), 0);
    EXPECT_NE(collection.GetFont(Units(u"Font7")), nullptr);
}

// Takes its argument by value and edits that copy, so the caller's text keeps its spaces.
std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// Compared without spaces: where a font has a typographic family, fontconfig
// lists that instead of the family of the name table's ID 1, and a few Noto
// fonts spell the two apart only by spaces ("Noto Sans MeeteiMayek").
std::set<std::string> Split(const std::string& list) {
    std::set<std::string> values;
    std::istringstream in(list);
    for (std::string value; std::getline(in, value, ',');) values.insert(WithoutSpaces(value));
    return values;
}

// The fonts of Debian's packages against fontconfig's reading of the same
// files: every face it lists (named instances of variable fonts aside) is a
// record of ours with its PostScript name, a family and a style among its
// names, and no file gives a record more or fewer. The Type 1 fonts of
// fonts-urw-base35 and lmodern (PFB files) are named by their FontName and
// have no family or style.
TEST_F(FontCollectionTest, NamesAndStylesMatchFontconfig) {
    const std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
        "/usr/share/fonts/truetype/noto",   "/usr/share/fonts/opentype/urw-base35",
        "/usr/share/fonts/truetype/wqy",    "/usr/share/fonts/X11/Type1"};
    // The doubled backslash leaves \n for fc-scan to turn into a line end. The single quotes keep
    // the shell from taking the bars as pipes.
    std::string command = "fc-scan --format '%{file}|%{index}|%{postscriptname}|%{family}|%{style}\\n'";
    for (const std::string& folder : folders) {
        if (!fs::is_directory(folder)) GTEST_SKIP() << folder << " is missing";
        command += " " + folder;
    }
    // Errors are discarded, so a missing fc-scan shows as empty output, which skips the test
    // rather than failing it.
    const std::string output = Testing::Output(command + " 2>/dev/null");
    if (output.empty()) GTEST_SKIP() << "needs fontconfig";
    struct TFace {
        std::string name;
        std::set<std::string> families, styles;
    };
    std::map<std::string, std::vector<TFace>> expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        // getline gives no field after a closing bar, so a line with an empty style yields four
        // fields and fails the check below.
        for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << line;
        // fontconfig keeps the number of a named instance in the bits above the lower 16, which
        // hold the face: 0x10002 is instance 1 of face 2.
        if (std::stoul(fields[1]) >= 0x10000) continue;
        // Faces are kept in the order listed, because they are compared by position with the
        // records of the same file.
        expected[fields[0]].push_back({fields[2], Split(fields[3]), Split(fields[4])});
    }
    CTestCollection collection;
    int faces = 0, type1Faces = 0;
    for (const std::string& folder : folders) {
        CInstalledFontCollection::TFontFiles files;
        CTestCollection::ScanDirectory(ZAZ::CFile(folder.c_str(), nullptr), files);
        for (const auto& file : files) {
            SCOPED_TRACE(file.path);
            std::vector<const CInstalledFont*> fonts;
            collection.AddFontFile(new ZAZ::CFileStream(file.path.c_str(), ZAZ::CFileStream::eRead, nullptr),
                                   &fonts);
            // A file fontconfig did not list gets an empty entry here, so a record of ours for it
            // fails the count below.
            const std::vector<TFace>& wanted = expected[file.path];
            // Fatal, because the loop indexes both lists with the same number.
            ASSERT_EQ(fonts.size(), wanted.size());
            const bool type1 = fs::path(file.path).extension() == ".pfb";
            for (std::size_t i = 0; i < fonts.size(); ++i) {
                EXPECT_EQ(FontNameToUtf8(fonts[i]->m_name), wanted[i].name);
                ++faces;
                if (type1) {
                    ++type1Faces;
                    EXPECT_TRUE(fonts[i]->m_family.empty() && fonts[i]->m_style.empty());
                    continue;
                }
                EXPECT_EQ(wanted[i].families.count(WithoutSpaces(FontNameToUtf8(fonts[i]->m_family))), 1u)
                    << FontNameToUtf8(fonts[i]->m_family);
                EXPECT_EQ(wanted[i].styles.count(WithoutSpaces(FontNameToUtf8(fonts[i]->m_style))), 1u)
                    << FontNameToUtf8(fonts[i]->m_style);
            }
        }
    }
    // Guards against a run that passes because it compared nothing: had the scan found no files,
    // the loops above would have had nothing to check.
    EXPECT_GT(faces, 300);
    EXPECT_GT(type1Faces, 70);
}

// The 14 standard fonts and fonts that documents name without embedding them,
// on the fonts Debian installs: Liberation stands in for the standard fonts
// it substitutes, nothing for Symbol and ZapfDingbats, and the CJK fonts for
// orderings.
TEST_F(FontCollectionTest, StandardAndNonEmbeddedFontsResolveOnDebianFonts) {
    const char* liberation = "/usr/share/fonts/truetype/liberation2";
    const char* cjk = "/usr/share/fonts/opentype/noto";
    if (!fs::is_directory(liberation) || !fs::is_regular_file(fs::path(cjk) / "NotoSansCJK-Regular.ttc"))
        GTEST_SKIP() << "needs fonts-liberation2 and fonts-noto-cjk";
    CTestCollection collection;
    collection.AddCustomFontDirectory(liberation);
    collection.AddCustomFontDirectory(cjk);
    // Indexed by standard font number, so the order must be kept. The plain serif font follows its
    // bold and italic forms, at 12, and the empty entries are 8 and 13.
    const char* standard[g_nStandardFonts] = {"LiberationMono",
                                              "LiberationMono-Bold",
                                              "LiberationMono-BoldItalic",
                                              "LiberationMono-Italic",
                                              "LiberationSans",
                                              "LiberationSans-Bold",
                                              "LiberationSans-BoldItalic",
                                              "LiberationSans-Italic",
                                              "",
                                              "LiberationSerif-Bold",
                                              "LiberationSerif-BoldItalic",
                                              "LiberationSerif-Italic",
                                              "LiberationSerif",
                                              ""};
    for (int i = 0; i < g_nStandardFonts; ++i) {
        const CInstalledFont* font = collection.GetNearestStandardFont(i);
        // A missing font counts as an empty name, so the empty entries demand that nothing at all
        // is found.
        EXPECT_EQ(font != nullptr ? Narrow(font->m_name) : "", standard[i]) << i;
    }
    const std::string winAnsi = "/Encoding/WinAnsiEncoding";
    // In the CID font "LiberationSans-Bold,Italic" only ",Italic" is cut, which leaves a name that
    // is installed and gives 1 | 8 = 9. MSMincho and SimSun are not in the added folders, so their
    // orderings Japan1 and GB1 choose the Japanese and the Chinese font, each with flag 1.
    const struct {
        std::string dictionary;
        const char* expected;
        int flags;
    } cases[] = {
        {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold>>", "LiberationSans-Bold", 0},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Arial,BoldItalic" + winAnsi + ">>",
         "LiberationSans-BoldItalic", 0},
        {"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+TimesNewRomanPSMT" + winAnsi + ">>",
         "LiberationSerif", 0},
        {"<</Type/Font/Subtype/TrueType/BaseFont/LiberationMono-Italic>>", "LiberationMono-Italic", 0},
        {"<</Type/Font/Subtype/Type0/BaseFont/LiberationSans-Bold,Italic/Encoding/Identity-H/"
         "DescendantFonts[<</"
         "Type/Font"
         "/Subtype/CIDFontType2/BaseFont/LiberationSans-Bold,Italic/CIDSystemInfo<</Registry(Adobe)/"
         "Ordering(Identity)"
         "/Supplement 0>>>>]>>",
         "LiberationSans-Bold", 1 | 8},
        {"<</Type/Font/Subtype/Type0/BaseFont/MSMincho/Encoding/UniJIS-UCS2-H/DescendantFonts[<</Type/Font"
         "/Subtype/CIDFontType0/BaseFont/MSMincho/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)"
         "/Supplement 4>>>>]>>",
         "NotoSansCJKjp-Regular", 1},
        {"<</Type/Font/Subtype/Type0/BaseFont/SimSun/Encoding/UniGB-UCS2-H/DescendantFonts[<</Type/Font"
         "/Subtype/CIDFontType0/BaseFont/SimSun/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)"
         "/Supplement 4>>>>]>>",
         "NotoSansCJKsc-Regular", 1},
    };
    for (const auto& test : cases) ExpectNearest(collection, test.dictionary, test.expected, test.flags);
}

}  // namespace
}  // namespace PDF
