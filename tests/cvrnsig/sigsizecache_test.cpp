// The on-disk signature-size cache, in a home folder of its own.
#include "cvrnsig/sigsizecache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "radeze/bsecache.h"
#include "radeze/bsehashopenssl.h"
#include "sigsupport.h"

namespace SIG {

// Opaque to the cache; the test's provider reads its bytes.
class CSignatureConfiguration : public ZAZ::CObject {
public:
    explicit CSignatureConfiguration(std::string text) : m_text(std::move(text)) {}
    bool OnIsValid() const override { return true; }
    std::string m_text;
};

// Adds no behaviour of its own. The separate static type is what selects the second
// HashConfiguration overload in the provider below.
class CTimestampConfiguration : public CSignatureConfiguration {
public:
    using CSignatureConfiguration::CSignatureConfiguration;
};

namespace {

using ZAZ::CBitString;
using ZAZ::CObjectPtr;

// The instance places its folder below HOME when first used: every test
// here runs with HOME at a folder of its own.
class SigSizeCacheTest : public ::testing::Test {
protected:
    // HOME is saved before it is changed, and the temporary folder exists before HOME points at
    // it.
    static void SetUpTestSuite() {
        if (const char* home = std::getenv("HOME")) s_saved = home;
        s_home.emplace("home");
        setenv("HOME", s_home->Path().c_str(), 1);
        // Called for its side effect: this first use has to happen while HOME names the temporary
        // folder, or the cache would settle in the user's own one.
        CSignatureSizeCache::GetInstance();
    }
    static void TearDownTestSuite() {
        if (s_saved) setenv("HOME", s_saved->c_str(), 1);
        s_home.reset();
    }

    // Spells out the path so that tests can read and alter entries behind the cache's back. The
    // last component must stay equal to the name given to CFileCache further down.
    static std::filesystem::path Folder() {
        return s_home->Path() / ".calvorin" / "Caches" / "Signature Sizes";
    }

    // 160 bits of one repeated byte, as long as a SHA-1 digest, so these keys have the same shape
    // as those made from configurations.
    static CBitString Key(unsigned char fill) {
        std::vector<unsigned char> bytes(20, fill);
        return CBitString(bytes.data(), 160);
    }

    static inline std::optional<Testing::CTempFolder> s_home;
    static inline std::optional<std::string> s_saved;
};

TEST_F(SigSizeCacheTest, EntriesHoldTheSizeInHexadecimal) {
    CSignatureSizeCache& cache = *CSignatureSizeCache::GetInstance();
    // 160 bits in 32 characters is five bits to a character, and a group of five zero bits is
    // written as 'A'.
    EXPECT_EQ(std::string(CSignatureSizeCache::GetFileName(Key(0))), std::string(32, 'A') + ".bin");
    const CBitString key = Key(0x5A);
    // A key that was never added reads as 0, so 0 stands for "no entry" throughout these tests.
    EXPECT_EQ(cache.Get(key), 0u);
    ASSERT_TRUE(cache.Add(key, 500));
    const std::vector<unsigned char> file =
        Testing::ReadFile(Folder() / std::string(CSignatureSizeCache::GetFileName(key)));
    // 20 bytes of digest come first, then the text with its terminating zero: 500 is 1*256 + 15*16
    // + 4, hence "1f4" and 20 + 4 = 24 bytes.
    ASSERT_EQ(file.size(), 24u);
    EXPECT_EQ(std::string(file.begin() + 20, file.end()), std::string("1f4\0", 4));
    EXPECT_EQ(cache.Get(key), 500u);
    // A second Add under the same key replaces the first; the value is the largest a signed 32-bit
    // integer holds.
    ASSERT_TRUE(cache.Add(key, 0x7FFFFFFF));
    EXPECT_EQ(cache.Get(key), 0x7FFFFFFFu);

    // Changed by hand: the digest no longer matches.
    std::vector<unsigned char> changed = file;
    // Offset 21 is the second digit, so "1f4" becomes "1e4". That is still good hexadecimal (484),
    // which means a result of 0 can only come from the digest check.
    changed[21] = 'e';
    Testing::WriteFile(Folder() / std::string(CSignatureSizeCache::GetFileName(key)), changed.data(),
                       changed.size());
    EXPECT_EQ(cache.Get(key), 0u);
}

TEST_F(SigSizeCacheTest, TextReadsAsScanfReadsHexadecimal) {
    // Opens the same folder one layer lower, so any text can be stored with a digest that matches
    // it. Only the parsing of the text is then under test.
    ZAZ::CFileCache<false> files("Signature Sizes");
    // Leading blanks, a sign and a 0x prefix are accepted, and reading stops at the first
    // character that is no digit: "+1f4zz" gives 500. Text without a digit gives 0. In the last
    // two rows the final 1 is character 256, which is cut off, and character 255, which still
    // counts.
    const struct {
        std::string text;
        unsigned long size;
    } cases[] = {
        {std::string("1f4\0", 4), 500},
        {" \t1F4", 500},
        {"0x1f4", 500},
        {"+1f4zz", 500},
        {"zz", 0},
        {"", 0},
        {"0x", 0},
        {std::string(255, '0') + "1", 0},  // past the 255 characters read
        {std::string(254, '0') + "1", 1},
    };
    CSignatureSizeCache& cache = *CSignatureSizeCache::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One key serves all rows, so each Add must replace the row before it; a stale 500 would
        // show up in the rows that expect 0.
        const CBitString key = Key(0x33);
        ASSERT_TRUE(files.Add(CSignatureSizeCache::GetFileName(key), c.text.data(), c.text.size()));
        EXPECT_EQ(cache.Get(key), c.size);
    }
}

// Feeds the configuration's text, or fails when told to.
class CTextProvider : public ISignatureSizeHashProvider {
public:
    explicit CTextProvider(bool works) : m_works(works) {}
    bool HashConfiguration(ZAZ::CHashFunction& hash,
                           const CObjectPtr<CSignatureConfiguration>& configuration) override {
        return m_works && hash.ContinueHash(configuration->m_text.data(), configuration->m_text.size());
    }
    bool HashConfiguration(ZAZ::CHashFunction& hash,
                           const CObjectPtr<CTimestampConfiguration>& configuration) override {
        // The prefix keeps a time-stamp configuration apart from a signature configuration with
        // the same text. When m_works is false, nothing is fed to the hash.
        return m_works && hash.ContinueHash("ts:", 3) &&
               hash.ContinueHash(configuration->m_text.data(), configuration->m_text.size());
    }

private:
    bool m_works;
};

TEST_F(SigSizeCacheTest, ConfigurationsAreKeyedByTheSha1OfWhatTheProviderFeeds) {
    CSignatureSizeCache& cache = *CSignatureSizeCache::GetInstance();
    const CObjectPtr<CSignatureConfiguration> signature(new CSignatureConfiguration("rsa-2048"));
    // Same text as the signature on purpose: were both hashed alike, adding 99 would overwrite
    // 1234 and the lookups below would fail.
    const CObjectPtr<CTimestampConfiguration> timestamp(new CTimestampConfiguration("rsa-2048"));
    CTextProvider failing(false);
    EXPECT_FALSE(cache.Add(failing, signature, 1234));
    EXPECT_EQ(cache.Get(failing, signature), 0u);

    CTextProvider provider(true);
    ASSERT_TRUE(cache.Add(provider, signature, 1234));
    ASSERT_TRUE(cache.Add(provider, timestamp, 99));
    EXPECT_EQ(cache.Get(provider, signature), 1234u);
    EXPECT_EQ(cache.Get(provider, timestamp), 99u);
    // The entry exists by now, so this 0 comes from the failed hashing and not from a missing
    // file.
    EXPECT_EQ(cache.Get(failing, signature), 0u);
    unsigned char digest[20];
    // Computes the key by hand over the 8 characters of the text. Finding 1234 under it shows that
    // the cache mixes nothing else into the digest.
    ZAZ::CHashSHA1().Hash("rsa-2048", 8, digest);
    EXPECT_EQ(cache.Get(CBitString(digest, 160)), 1234u);
}

}  // namespace
}  // namespace SIG
