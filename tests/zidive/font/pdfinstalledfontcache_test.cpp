/*
 * Exercises the cache of installed fonts from both ends: where its file lies, and how its bytes
 * are taken when read back. The fixture builds two fonts in memory, has CInstalledFontCache::Write
 * turn them into m_bytes, and leaves that image to the format tests. These read it back whole,
 * compare it with a stored seed, or change bytes at offsets counted by hand, so a change of the
 * layout has to be followed in the offsets and in the seed as well.
 */
#include "font/pdfinstalledfontcache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "font/installed_font_support.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using TFiles = CInstalledFontCollection::TFontFiles;

// Keeps the low byte of each unit, which is enough for the ASCII names compared here. Null gives
// an empty string.
std::string Narrow(const unsigned short* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

// Restores HOME when it goes.
class CHomeSetting {
public:
    // The old value is copied before setenv, since the pointer from getenv may not outlive a
    // change of the environment.
    explicit CHomeSetting(const char* value) {
        if (const char* home = std::getenv("HOME")) m_saved = home;
        setenv("HOME", value, 1);
    }
    ~CHomeSetting() {
        // An unset HOME and an empty one are different states, so each is put back as it was.
        if (m_saved.has_value()) {
            setenv("HOME", m_saved->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> m_saved;
};

TEST(InstalledFontCacheTest, FileNamesFollowTheFolderPath) {
    ZAZ::CFile file;
    {
        CHomeSetting home("/home/someone");
        CInstalledFontCollection::GetCacheFilename(file, "/usr/share/fonts");
        // The folder path shows up in the name only as 40 hexadecimal digits, so its slashes
        // cannot add folders below the cache directory.
        EXPECT_STREQ(
            file.GetPath(),
            "/home/someone/.calvorin/Caches/Installed Fonts/F41AABD262C249E589465165B5187A4E93C02203.dat");
    }
    {
        // Without a home folder the cache goes to a folder of the user's own
        // in the temporary folder.
        CHomeSetting home("");
        // HOME is set but empty here, and that counts as having no home. The effective user id in
        // the expected path keeps users of one temporary folder apart.
        CInstalledFontCollection::GetCacheDirectory(file);
        ZAZ::CFile temporary;
        temporary.SetTempDirectory();
        EXPECT_EQ(std::string(file.GetPath()), std::string(temporary.GetPath()) + "/calvorin-" +
                                                   std::to_string(geteuid()) + "/Caches/Installed Fonts");
    }
}

// Two files: one with two fonts (one without further names), one without
// fonts.
class InstalledFontCacheFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::TSfntSpec bold;
        bold.postScriptName = u"Fixture-Bold";
        bold.weight = 700;
        Testing::TSfntSpec plain;
        // With these three names empty the second font has no further names, the case of an empty
        // list in a record.
        plain.fullName.clear();
        plain.family.clear();
        plain.style.clear();
        for (const Testing::TSfntSpec& spec : {bold, plain}) {
            // The font is read from a stream in memory without a path, so m_path is filled in
            // afterwards. Both fonts get the same path because they stand for two fonts of one
            // file.
            auto font = std::make_unique<CInstalledFont>(
                new ZAZ::CBufferedInputStream(Testing::Memory(Testing::MakeFont(spec)), true),
                static_cast<const unsigned short*>(nullptr));
            font->m_path = "/fonts/a.ttc";
            font->m_program.clear();
            m_fonts.push_back(std::move(font));
        }
        m_files = {{"/fonts/a.ttc", 1234, 5678}, {"/fonts/b.ttf", 1, 2}};
        // Comes last because Write reads both m_fonts and m_files.
        m_bytes = Write();
    }

    std::string Write() {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
        {
            // The inner block ends the buffered stream before the memory is read, so that nothing
            // is left behind in its buffer.
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> stream(
                new ZAZ::CBufferedOutputStream(memory, false));
            // The lists of fonts run parallel to m_files: two fonts for a.ttc and an empty list
            // for b.ttf. They hold bare pointers, and m_fonts stays the owner.
            EXPECT_TRUE(
                CInstalledFontCache::Write(*stream, m_files, {{m_fonts[0].get(), m_fonts[1].get()}, {}}));
        }
        memory->Reset();
        return Testing::ReadAll(memory.Get());
    }

    // Gives null when the reader refuses the bytes.
    static std::unique_ptr<CInstalledFontCache> Read(const std::string& bytes) {
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream(
            new ZAZ::CBufferedInputStream(Testing::Memory(bytes), false));
        return CInstalledFontCache::Read(*stream);
    }

    std::vector<std::unique_ptr<CInstalledFont>> m_fonts;
    TFiles m_files;
    std::string m_bytes;
};

TEST_F(InstalledFontCacheFormatTest, RecordsReadBackForUnchangedFiles) {
    const std::unique_ptr<CInstalledFontCache> cache = Read(m_bytes);
    ASSERT_NE(cache, nullptr);
    unsigned char digest[20];
    // The digest is computed anew from the list of files and must equal the stored one, which is
    // how a cache can be matched to a folder without looking at its records.
    ASSERT_TRUE(CInstalledFontCollection::ComputeDigest(m_files, digest));
    EXPECT_EQ(std::memcmp(digest, cache->GetDigest(), 20), 0);
    auto* fonts = cache->Find(m_files[0]);
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->size(), 2u);
    const CInstalledFont& bold = *(*fonts)[0];
    EXPECT_EQ(Narrow(bold.m_name), "Fixture-Bold");
    EXPECT_EQ(Narrow(bold.m_family), "Test Sans");
    EXPECT_EQ(bold.m_aFurtherNames.size(), m_fonts[0]->m_aFurtherNames.size());
    EXPECT_TRUE(bold.GetCharacteristics().m_bold);
    EXPECT_EQ(bold.GetCharacteristics().m_weight, 700);
    EXPECT_EQ(std::string(bold.m_path), "/fonts/a.ttc");
    EXPECT_EQ((*fonts)[1]->m_aFurtherNames.size(), 0);
    // A known file without fonts still gives a list, while null means that the file has to be
    // read.
    EXPECT_NE(cache->Find(m_files[1]), nullptr);
    // A file of another size or time is read again.
    for (const auto& changed :
         {TFiles::value_type{"/fonts/a.ttc", 1235, 5678}, TFiles::value_type{"/fonts/a.ttc", 1234, 5679},
          TFiles::value_type{"/fonts/c.ttf", 1234, 5678}})
        EXPECT_EQ(cache->Find(changed), nullptr) << changed.path;
}

// The fontcache fuzz target's cache seed is this cache, so that fuzzing
// starts from records the reader takes.
TEST_F(InstalledFontCacheFormatTest, TheFuzzSeedIsThisCache) {
    const std::string path = CVRN_TEST_DATA_DIR + "/../../fuzz/corpus/fontcache/two-fonts.cache";
    std::ifstream in(path, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), {});
    // Compared byte for byte, so any change of what Write produces also calls for a new seed file.
    // A seed that cannot be opened reads as empty and fails here.
    EXPECT_EQ(seed, m_bytes);
    const std::unique_ptr<CInstalledFontCache> cache = Read(seed);
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(cache->Find(m_files[0]), nullptr);
    EXPECT_EQ(cache->Find(m_files[0])->size(), 2u);
}

TEST_F(InstalledFontCacheFormatTest, DamagedCachesAreRefusedWhole) {
    // Offsets: version 0, characteristics size 1, digest length 5, digest 9,
    // file count 29, first path length 33.
    const auto set32 = [](std::string bytes, std::size_t at, std::uint32_t value) {
        // Numbers are stored with the lowest byte first. The string came in by value, so m_bytes
        // itself stays whole for the next case.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    // After the path length at 33 come the 12 characters of "/fonts/a.ttc" with a closing zero,
    // two fields of 8 bytes and the number of records, which puts the first record at 70.
    const std::size_t firstRecord = 33 + 4 + 13 + 8 + 8 + 4;
    // The characteristics take 72 bytes, so the length of the record's path is at 142. Writing
    // 0x78 at 142 + 4 + 8 turns ".ttc" into "x" and zeros, and the record then names "/fonts/ax"
    // instead of its file.
    const std::size_t recordPath = firstRecord + 72;
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "Font cache has incompatible version."},
        {"the format before",
         std::string(1, static_cast<char>(CInstalledFontCollection::g_iVersion - 1)) + m_bytes.substr(1),
         "Font cache has incompatible version."},
        {"characteristics size", set32(m_bytes, 1, 71),
         "incompatible size of font characteristics structure."},
        {"digest length", set32(m_bytes, 5, 16), "Font cache has incompatible digest length."},
        {"cut in the digest", m_bytes.substr(0, 20), "Error reading from font cache"},
        {"still being written", set32(m_bytes, 29, 0xFFFFFFFF), "Error reading from font cache"},
        {"one file more", set32(m_bytes, 29, 3), "Invalid number of fonts in cache."},
        {"one file less", set32(m_bytes, 29, 1), "Invalid number of fonts in cache."},
        {"a byte after the end", m_bytes + '\0', "Invalid number of fonts in cache."},
        {"cut in a record", m_bytes.substr(0, firstRecord + 100), "Invalid number of fonts in cache."},
        {"a record of another file", set32(m_bytes, recordPath + 4 + 8, 0x78),
         "Invalid number of fonts in cache."},
        {"a path longer than the file", set32(m_bytes, recordPath, 0x7FFFFFF0),
         "Invalid number of fonts in cache."},
        {"more records than bytes", set32(m_bytes, firstRecord - 4, 1000000),
         "Invalid number of fonts in cache."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // A new capture for each case, so that the count of 1 below covers this case alone.
        CLogCapture log;
        EXPECT_EQ(Read(test.bytes), nullptr);
        EXPECT_EQ(log.Count(test.message), 1);
    }
}

TEST_F(InstalledFontCacheFormatTest, FlagBytesOtherThanOneReadAsSet) {
    std::string bytes = m_bytes;
    // Byte 65 of the characteristics of the first record, which is offset 135 in the whole image.
    const std::size_t italicFlag = 33 + 4 + 13 + 8 + 8 + 4 + 65;
    // Makes sure that the offset meets a flag that is not set, or the change below would prove
    // nothing.
    ASSERT_EQ(bytes[italicFlag], 0);
    bytes[italicFlag] = 2;
    const std::unique_ptr<CInstalledFontCache> cache = Read(bytes);
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE((*cache->Find(m_files[0]))[0]->GetCharacteristics().m_italic);
}

}  // namespace
}  // namespace PDF
