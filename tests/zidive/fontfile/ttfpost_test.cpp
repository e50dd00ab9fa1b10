// The post table's glyph names and the standard Macintosh name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ttf_support.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {
namespace {

using Testing::CBytesWriter;
using Testing::GetBytes;
using Testing::SetBytes;
using Testing::TBytes;

std::string Name(CTTF& font, std::uint16_t glyph) {
    const char* name = font.m_post.GetName(font, glyph);
    return name ? name : "(null)";
}

CBytesWriter PostHeader(std::uint32_t version) {
    CBytesWriter post;
    post.U32(version).U32(0xFFF48000).U16(0xFF9C).U16(50).U32(1).Zeros(16);
    return post;
}

TEST(TtfPost, StandardNameTables) {
    for (std::size_t i = 1; i < CPost::kStandardNames; ++i)
        EXPECT_LT(std::strcmp(CTTF::m_szGlyph[i - 1], CTTF::m_szGlyph[i]), 0) << i;
    EXPECT_STREQ(CTTF::m_szGlyph[258], "Euro");
    EXPECT_STREQ(CTTF::m_szGlyph[CTTF::m_iGlyph[0]], ".notdef");
    EXPECT_STREQ(CTTF::m_szGlyph[CTTF::m_iGlyph[3]], "space");
    EXPECT_STREQ(CTTF::m_szGlyph[CTTF::m_iGlyph[257]], "dcroat");
    const std::pair<unsigned, const char*> codes[] = {
        {0, ".notdef"}, {31, ".notdef"},     {127, ".notdef"},    {' ', "space"},
        {'A', "A"},     {'~', "asciitilde"}, {0x80, "Adieresis"}, {0xCA, "space"},
        {0xDB, "Euro"}, {0xF0, "apple"},     {0xFF, "caron"}};
    for (auto [code, name] : codes) EXPECT_STREQ(CTTF::m_szGlyph[CTTF::m_iMacOSEncoding[code]], name) << code;
}

TEST(TtfPost, VersionsNameGlyphs) {
    CTTF font;
    SetBytes(font.m_post, PostHeader(CPost::kVersion10).bytes);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    EXPECT_EQ(font.m_post.underlinePosition, -100);
    EXPECT_EQ(Name(font, 3), "space");
    EXPECT_EQ(Name(font, 257), "dcroat");
    EXPECT_EQ(Name(font, 258), "(null)");

    SetBytes(font.m_post, PostHeader(CPost::kVersion30).bytes);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    EXPECT_EQ(Name(font, 0), "(null)");

    // Version 2.5: glyph 5 two places before its standard glyph, glyph 6
    // one after.
    const TBytes v25 = PostHeader(CPost::kVersion25).U16(7).Zeros(5).U16(0x02FF).bytes;
    SetBytes(font.m_post, v25);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    EXPECT_EQ(Name(font, 5), CTTF::m_szGlyph[CTTF::m_iGlyph[7]]);
    EXPECT_EQ(Name(font, 6), CTTF::m_szGlyph[CTTF::m_iGlyph[5]]);
    EXPECT_EQ(Name(font, 7), "(null)");
    font.m_post.Alloc(0);
    ASSERT_TRUE(font.m_post.OnStore(&font));
    EXPECT_EQ(GetBytes(font.m_post), v25);

    SetBytes(font.m_post, {});
    EXPECT_FALSE(font.m_post.OnLoad(&font));
}

TEST(TtfPost, OwnNamesKeepTheirNumbers) {
    // Own names "alpha", "" and "beta"; glyph 3 names the third. The last
    // name is cut off by the table's end.
    CBytesWriter post = PostHeader(CPost::kVersion20);
    post.U16(5).U16(0).U16(258).U16(259).U16(260).U16(261);
    post.bytes.push_back(5);
    post.Text("alpha");
    post.bytes.push_back(0);
    post.bytes.push_back(4);
    post.Text("beta");
    const TBytes whole = post.bytes;
    post.bytes.push_back(9);
    post.Text("gam");
    CTTF font;
    SetBytes(font.m_post, post.bytes);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    EXPECT_EQ(Name(font, 1), "alpha");
    EXPECT_EQ(Name(font, 2), "(null)");
    EXPECT_EQ(Name(font, 3), "beta");
    EXPECT_EQ(Name(font, 4), "gam");
    EXPECT_EQ(Name(font, 5), "(null)");
    EXPECT_EQ(font.m_post.Names().size(), 5u);

    // An emptied last name that glyph 4 still uses is written empty; one no
    // glyph uses is left out.
    font.m_post.Names()[3].clear();
    font.m_post.Alloc(0);
    ASSERT_TRUE(font.m_post.OnStore(&font));
    TBytes emptied = whole;
    emptied.push_back(0);
    EXPECT_EQ(GetBytes(font.m_post), emptied);
    font.m_post.glyphNameIndex[4] = 0;
    font.m_post.Alloc(0);
    ASSERT_TRUE(font.m_post.OnStore(&font));
    TBytes unused = whole;
    const std::size_t glyph4 = 32 + 2 + 2 * 4;
    unused[glyph4] = unused[glyph4 + 1] = 0;
    EXPECT_EQ(GetBytes(font.m_post), unused);
}

// Own names "alpha", "beta" and "gamma" for glyphs 1 to 3, and "delta" for
// glyph 4 cut to "del" by the table's end.
TBytes PostOfFourNames() {
    CBytesWriter post = PostHeader(CPost::kVersion20);
    post.U16(5).U16(0).U16(258).U16(259).U16(260).U16(261);
    for (const std::string_view name : {"alpha", "beta", "gamma", "delta"}) {
        post.bytes.push_back(static_cast<unsigned char>(name.size()));
        post.Text(std::string(name));
    }
    post.bytes.resize(post.bytes.size() - 2);
    return post.bytes;
}

// The names are read from the table's bytes when first asked for: bytes
// dropped before that leave them to the rebuilt table, and a renumbering
// keeps the same names whether they were read or not.
TEST(TtfPost, NamesReadWhenAskedForOrBeforeTheBytesGo) {
    CTTF font;
    SetBytes(font.m_post, PostOfFourNames());
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    font.m_post.Clear();
    ASSERT_TRUE(font.m_post.OnStore(&font));
    EXPECT_EQ(Name(font, 4), "del");
    EXPECT_EQ(font.m_post.Names(), (std::vector<std::string>{"alpha", "beta", "gamma", "del", ""}));

    for (const bool read : {false, true}) {
        SetBytes(font.m_post, PostOfFourNames());
        ASSERT_TRUE(font.m_post.OnLoad(&font));
        if (read) EXPECT_EQ(font.m_post.Names().size(), 5u);
        EXPECT_EQ(font.m_post.OwnNameCount(), 5u);
        // gamma first, then beta and the cut name; alpha and the empty one go.
        font.m_post.RenumberNames({-1, 1, 0, 2, -1}, 3);
        EXPECT_EQ(font.m_post.Names(), (std::vector<std::string>{"gamma", "beta", "del"})) << read;
    }
}

TEST(TtfPost, SetNameTurnsVersion1Into2) {
    CTTF font;
    font.m_maxp.numGlyphs = 300;
    SetBytes(font.m_post, PostHeader(CPost::kVersion10).bytes);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    font.m_post.SetName(font, 3, "space");
    EXPECT_EQ(font.m_post.version, CPost::kVersion10);

    font.m_post.SetName(font, 3, "uni2002");
    EXPECT_EQ(font.m_post.version, CPost::kVersion20);
    EXPECT_EQ(font.m_post.numGlyphs, 258);
    EXPECT_EQ(font.m_post.glyphNameIndex[3], 258);
    EXPECT_EQ(font.m_post.Names(), std::vector<std::string>{"uni2002"});
    EXPECT_EQ(Name(font, 4), "exclam");

    // Names are shared: a standard name takes its standard index, a known one
    // its own index.
    font.m_post.SetName(font, 10, "uni2002");
    font.m_post.SetName(font, 11, "A");
    EXPECT_EQ(font.m_post.glyphNameIndex[10], 258);
    EXPECT_EQ(font.m_post.glyphNameIndex[11], 36);

    font.m_post.SetName(font, 500, "last");
    EXPECT_EQ(font.m_post.numGlyphs, 501);
    EXPECT_EQ(font.m_post.glyphNameIndex[499], 0);
    EXPECT_EQ(font.m_post.glyphNameIndex[500], 259);
    font.m_post.Alloc(0);
    ASSERT_TRUE(font.m_post.OnStore(&font));
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    EXPECT_EQ(Name(font, 500), "last");
    EXPECT_EQ(Name(font, 10), "uni2002");
    EXPECT_EQ(Name(font, 300), ".notdef");

    // Version 3.0 names nothing.
    SetBytes(font.m_post, PostHeader(CPost::kVersion30).bytes);
    ASSERT_TRUE(font.m_post.OnLoad(&font));
    font.m_post.SetName(font, 3, "x");
    EXPECT_EQ(font.m_post.version, CPost::kVersion30);
}

}  // namespace
}  // namespace TTF
