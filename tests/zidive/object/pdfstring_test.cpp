#include "zidive/object/pdfstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PDF {
namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

Bytes BytesOf(const CString& s) {
    return Bytes(s.GetData(), s.GetData() + s.GetLength());
}

CString StringOf(const Bytes& bytes) {
    CString s;
    s.Copy(bytes.data(), bytes.size());
    return s;
}

CTextString TextOf(const Bytes& bytes) {
    return CTextString(StringOf(bytes));
}

// A terminated copy of units, for the UTF-16 interfaces.
Units Terminated(Units units) {
    units.push_back(0);
    return units;
}

Units UnitsOf(const CTextString& text) {
    const unsigned short* p = text;
    Units units;
    while (p != nullptr && *p != 0) units.push_back(*p++);
    return units;
}

TEST(String, BytesLengthsAndOrder) {
    CString empty(""), none(static_cast<const char*>(nullptr));
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(none.GetLength(), 0);

    CString ab("ab");
    ab.Alloc(3);
    EXPECT_EQ(BytesOf(ab), (Bytes{0x61, 0x62, 0x00}));
    EXPECT_EQ(ab[-1], 0);
    EXPECT_EQ(ab[3], 0);
    ab.Alloc(0);
    EXPECT_EQ(ab.GetData(), nullptr);

    const CString a("a"), abc("abc"), abd("abd"), zeros = StringOf({0, 0});
    EXPECT_LT(CString("ab"), abc);
    EXPECT_LT(abc, abd);
    EXPECT_LT(empty, a);
    EXPECT_FALSE(empty < CString());
    EXPECT_EQ(empty, CString());
    EXPECT_LT(zeros, a);
    EXPECT_NE(zeros, StringOf({0}));
    EXPECT_GT(StringOf({0xE9}), abc);  // bytes compare unsigned

    CString grown("x");
    grown += grown;  // appending itself
    grown += 'y';
    grown += static_cast<const char*>(nullptr);
    grown.Add(grown.GetData() + 1, 2);
    EXPECT_EQ(grown.ToStringView(), "xxyxy");
    grown.Copy(grown.GetData() + 2, 3);
    EXPECT_EQ(grown.ToStringView(), "yxy");

    CString big;
    big.Alloc(5000);
    big.Alloc(5001);
    EXPECT_EQ(big.GetLength(), 5001);
    CString moved(std::move(big));
    EXPECT_EQ(big.GetData(), nullptr);
    EXPECT_EQ(moved[5000], 0);
}

TEST(Name, HoldsTextInlineOrOnTheHeapAndCompares) {
    const CName empty(nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(empty.ToStringView().size(), 0u);
    CName shortName("Type"), longName("AVeryLongNameBeyondTheInlineRoom");
    EXPECT_EQ(shortName, "Type");
    EXPECT_NE(shortName, "type");
    EXPECT_FALSE(shortName == static_cast<const char*>(nullptr));
    EXPECT_TRUE(shortName != static_cast<const char*>(nullptr));
    EXPECT_FALSE(shortName < static_cast<const char*>(nullptr));
    EXPECT_FALSE(shortName >= static_cast<const char*>(nullptr));
    EXPECT_TRUE(shortName < "Typf");
    EXPECT_TRUE(shortName > "Typ");
    CName copy = longName;
    EXPECT_EQ(copy, longName);
    shortName = std::move(copy);
    EXPECT_EQ(shortName.ToStringView(), "AVeryLongNameBeyondTheInlineRoom");
    EXPECT_STREQ(copy, "");
    longName = static_cast<const char*>(longName) + 20;  // a piece of itself
    EXPECT_STREQ(longName, "heInlineRoom");
}

TEST(Name, WritesEscapes) {
    struct Case {
        const char* name;
        const char* written;
    };
    for (const Case& c : {Case{"A B#", "/A#20B#23"}, Case{"", "/"}, Case{"a/b(c)", "/a#2Fb#28c#29"},
                          Case{"\x7F\x80\xFF", "/\x7F#80#FF"}, Case{"<>[]{}%", "/#3C#3E#5B#5D#7B#7D#25"}}) {
        const std::size_t expected = std::string(c.written).size() + 1;
        EXPECT_EQ(CName::WritePSName(nullptr, 0, c.name), expected) << c.written;
        std::vector<char> buffer(expected + 4, 'x');
        EXPECT_EQ(CName::WritePSName(buffer.data(), buffer.size(), c.name), expected);
        EXPECT_STREQ(buffer.data(), c.written);
    }
    // Cut where an escape would not leave room for the terminator.
    char small[5];
    EXPECT_EQ(CName::WritePSName(small, sizeof small, "AB CD"), 4u);
    EXPECT_STREQ(small, "/AB");
    // A run of plain bytes is cut where the room ends.
    EXPECT_EQ(CName::WritePSName(small, sizeof small, "ABCDEF"), 5u);
    EXPECT_STREQ(small, "/ABC");
}

TEST(Name, DecodesToUnicode) {
    unsigned short out[16];
    EXPECT_FALSE(CName::Name2UTF16(out, 16, "abc"));
    EXPECT_EQ(Units(out, out + 4), (Units{'a', 'b', 'c', 0}));
    EXPECT_TRUE(CName::Name2UTF16(out, 16, "\xE9"));
    EXPECT_EQ(Units(out, out + 2), (Units{0xE9, 0}));
    EXPECT_TRUE(CName::Name2UTF16(out, 16, "\x80\x95"));  // WinAnsiEncoding
    EXPECT_EQ(Units(out, out + 3), (Units{0x20AC, 0x2022, 0}));
    EXPECT_FALSE(CName::Name2UTF16(out, 16, nullptr));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(CName::Name2UTF16(nullptr, 16, "abc"));

    char utf8[16] = "caf\xE9";
    EXPECT_TRUE(CName::Name2UTF8(utf8, sizeof utf8, utf8));  // in place
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
    char cut[3];
    EXPECT_FALSE(CName::Name2UTF8(cut, sizeof cut, "abcdef"));
    EXPECT_STREQ(cut, "ab");
}

TEST(TextString, StoresUnicodeInTheNarrowestForm) {
    struct Case {
        Units text;
        Bytes bytes;
    };
    const Case cases[] = {
        {{0x52, 0xE9, 0x73}, {0x52, 0xE9, 0x73}},
        {{0x41, 0x09, 0x42}, {0xFE, 0xFF, 0, 0x41, 0, 0x09, 0, 0x42}},
        {{0xFE, 0xFF}, {0xFE, 0xFF, 0, 0xFE, 0, 0xFF}},
        {{0xFF, 0xFE, 0x41}, {0xFE, 0xFF, 0, 0xFF, 0, 0xFE, 0, 0x41}},
        {{0x00A0}, {0xFE, 0xFF, 0, 0xA0}},
        {{0x4E2D}, {0xFE, 0xFF, 0x4E, 0x2D}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const CTextString text(Terminated(c.text).data());
        EXPECT_EQ(BytesOf(text), c.bytes);
        EXPECT_EQ(UnitsOf(text), c.text);
    }
    // A breve has a code, but its code would read back as a control character.
    const unsigned short breveAndEuro[] = {0x02D8, 0x20AC, 0};
    EXPECT_EQ(BytesOf(CTextString(breveAndEuro)), (Bytes{0xFE, 0xFF, 0x02, 0xD8, 0x20, 0xAC}));
    EXPECT_EQ(UnitsOf(CTextString(breveAndEuro)), (Units{0x02D8, 0x20AC}));
    EXPECT_TRUE(CTextString(static_cast<const unsigned short*>(nullptr)).IsEmpty());
    EXPECT_EQ(BytesOf(CTextString("\xEF\xBB\xBF\xE4\xB8\xAD"
                                  "A")),
              (Bytes{0xFE, 0xFF, 0x4E, 0x2D, 0, 0x41}));
    EXPECT_EQ(BytesOf(CTextString("plain")), (Bytes{'p', 'l', 'a', 'i', 'n'}));
}

TEST(TextString, DecodesEveryForm) {
    struct Case {
        Bytes bytes;
        Units text;
    };
    const Case cases[] = {
        {{0xFE, 0xFF, 0x00, 0x41}, {0x41}},
        {{0xFF, 0xFE, 0x41, 0x00}, {0x41}},
        {{0xEF, 0xBB, 0xBF, 0x41}, {0x41}},
        {{0xFE, 0xFF, 0x00, 0x41, 0x42}, {0x41}},  // a last odd byte is ignored
        {{0xFE, 0xFF}, {}},
        {{0xFE, 0xFF, 0x00}, {}},
        {{0xEF, 0xBB, 0xBF, 0xC3}, {}},  // invalid UTF-8
        {{0x18}, {0x18}},
        {{0x1F}, {0x1F}},
        {{0xA0}, {0x20AC}},
        {{0xAD}, {0}},
        {{0x7F}, {0}},
        {{0xFE}, {0xFE}},  // one byte is no mark
    };
    for (const Case& c : cases) {
        const CTextString text = TextOf(c.bytes);
        const unsigned short* units = text;
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(Units(units, units + c.text.size()), c.text);
        if (c.text != Units{0}) {
            EXPECT_EQ(units[c.text.size()], 0);
        }
    }
    EXPECT_EQ(static_cast<const unsigned short*>(CTextString()), nullptr);
    EXPECT_EQ(static_cast<const char*>(CTextString()), nullptr);
    EXPECT_STREQ(static_cast<const char*>(CTextString("ascii")), "ascii");
}

TEST(TextString, AppendsInItsOwnForm) {
    struct Case {
        Bytes bytes;
        Units appended;
        Bytes result;
    };
    const Case cases[] = {
        {{0x41}, {0x4E2D}, {0xFE, 0xFF, 0, 0x41, 0x4E, 0x2D}},
        {{0xFE, 0xFF, 0, 0x41}, {0x42}, {0xFE, 0xFF, 0, 0x41, 0, 0x42}},
        {{0xFF, 0xFE, 0x41, 0}, {0x4E2D}, {0xFF, 0xFE, 0x41, 0, 0x2D, 0x4E}},
        {{0xEF, 0xBB, 0xBF}, {0xE9}, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}},
        {{0x41}, {0x00A0, 0x42}, {0x41, 0x20, 0x42}},
        {{}, {0x4E2D}, {0xFE, 0xFF, 0x4E, 0x2D}},
        {{0xFE}, {0x41}, {0xFE, 0x41}},
    };
    for (const Case& c : cases) {
        CTextString text = TextOf(c.bytes);
        (void)static_cast<const unsigned short*>(text);  // fill the cache first
        text += Terminated(c.appended).data();
        EXPECT_EQ(BytesOf(text), c.result);
        EXPECT_TRUE(text == TextOf(c.result));
    }
}

TEST(TextString, ConvertsToPDFDocEncoding) {
    struct Case {
        Bytes bytes, encoded;
    };
    const Case cases[] = {
        {{0xFE, 0xFF, 0x20, 0xAC}, {0xA0}},
        {{0xFE, 0xFF, 0x00, 0xA0}, {0x20}},
        {{0xFE, 0xFF, 0x4E, 0x2D}, {0x3F}},
        {{0xFE, 0xFF, 0x00, 0x09}, {0x09}},
        {{0xFF, 0xFE, 0xE9, 0x00, 0x2D, 0x4E}, {0xE9, 0x3F}},
        {{0xEF, 0xBB, 0xBF, 0x09, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, {0x3F, 0xE9, 0x3F}},
        {{0x41, 0xFE}, {0x41, 0xFE}},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesOf(TextOf(c.bytes).GetPDFDocEncodedString()), c.encoded);
}

TEST(TextString, ComparesAcrossForms) {
    const CTextString pdfdoc = TextOf({0x41, 0xE9}), big = TextOf({0xFE, 0xFF, 0, 0x41, 0, 0xE9}),
                      little = TextOf({0xFF, 0xFE, 0x41, 0, 0xE9, 0}),
                      utf8 = TextOf({0xEF, 0xBB, 0xBF, 0x41, 0xC3, 0xA9});
    EXPECT_TRUE(pdfdoc == big);
    EXPECT_TRUE(little == utf8);
    EXPECT_TRUE(big == static_cast<const CString&>(little));
    EXPECT_FALSE(pdfdoc == TextOf({0x41}));
    EXPECT_FALSE(pdfdoc == CTextString());
    EXPECT_TRUE(CTextString() == CString());

    const unsigned short empty[] = {0}, text[] = {0x41, 0xE9, 0};
    EXPECT_TRUE(CTextString() == static_cast<const unsigned short*>(nullptr));
    EXPECT_FALSE(CTextString() == empty);
    EXPECT_FALSE(pdfdoc == static_cast<const unsigned short*>(nullptr));
    EXPECT_TRUE(big == text);
    EXPECT_TRUE(CTextString() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(CTextString() == "");
    EXPECT_TRUE(TextOf({'a', 'b'}) == "ab");
    EXPECT_TRUE(TextOf({0xFE, 0xFF, 0, 'a'}) == "a");
}

}  // namespace
}  // namespace PDF
