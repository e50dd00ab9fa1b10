#include "radeze/bsemessagemap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::u16string_view View(const unsigned short* text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text));
}

TEST(MessageMap, RowsAreStrictlyAscendingAsUnsigned32Bit) {
    // With the two content messages of forms nested too deeply and of a page
    // over its operator budget.
    ASSERT_EQ(ZAZ::g_nMessageMap, 883);
    for (std::int32_t i = 1; i < ZAZ::g_nMessageMap; ++i) {
        EXPECT_LT(ZAZ::g_MessageMap[i - 1].code, ZAZ::g_MessageMap[i].code) << "row " << i;
    }
}

// Catches escaping faults in the generated table: only a final line feed may
// appear as a control character, and no escape sequence may survive as text.
TEST(MessageMap, TemplatesHoldNoStrayControlCharactersOrBackslashes) {
    int endingWithLineFeed = 0;
    for (std::int32_t i = 0; i < ZAZ::g_nMessageMap; ++i) {
        const std::u16string_view text = View(ZAZ::g_MessageMap[i].messageTemplate);
        ASSERT_FALSE(text.empty()) << std::hex << ZAZ::g_MessageMap[i].code;
        const bool lineFeedAtEnd = text.back() == u'\n';
        endingWithLineFeed += lineFeedAtEnd;
        const std::u16string_view body = lineFeedAtEnd ? text.substr(0, text.size() - 1) : text;
        EXPECT_EQ(body.find_first_of(u"\\\t\r\n"), std::u16string_view::npos)
            << std::hex << ZAZ::g_MessageMap[i].code;
    }
    EXPECT_EQ(endingWithLineFeed, 72);
}

TEST(MessageMap, KnownCodesGiveTheirExactTemplates) {
    struct Case {
        TPDFErrorCode code;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {0x00000000, u"The operation was completed successfully."},  // first row
        {0x8A1B0003, u"Annotation is invalid."},                     // last row
        {0x0A1B8002, u"Signature annotation was not copied."},       // last without bit 31
        {0x80300002, u"The value represented by a group of 5 characters is greater than 2^32 - 1."},
        {0x80308001, u"Memory allocation error."},
        {0x8030FFFF, u"Unknown fatal error."},
        {0x00418604, u"The key %key% is required but missing."},
        {0x02418A09, u"The image's resolution on page no. %Page No.% must be in the configured range."},
        {0x0A188011, u"Different file size: %n1% <-> %n2% (%dn% bytes, %dp%%)."},
        {0x80410304, u"The \"obj\" keyword is missing."},
        {0x06410000, u"Open file.\n"},
        {0x06430102, u"  %S Visual differences in output file.\n"},
        {0x8A04003F, u"Error in DCT stream: Unsupported JPEG process: SOF type 0x%02x."},
        {0x8A040058, u"Error in DCT stream:         %3d %3d %3d %3d %3d %3d %3d %3d."},
        {0x8A04004C, u"8c  16-Jan-2011."},
    };
    for (const Case& c : cases) {
        const unsigned short* found = ZAZ::FindMessageTemplate(c.code);
        ASSERT_NE(found, nullptr) << std::hex << c.code;
        EXPECT_EQ(View(found), c.expected) << std::hex << c.code;
    }
}

TEST(MessageMap, SearchFindsEveryRow) {
    for (std::int32_t i = 0; i < ZAZ::g_nMessageMap; ++i) {
        EXPECT_EQ(ZAZ::FindMessageTemplate(ZAZ::g_MessageMap[i].code), ZAZ::g_MessageMap[i].messageTemplate)
            << std::hex << ZAZ::g_MessageMap[i].code;
    }
}

TEST(MessageMap, CodesWithoutRowsAreNotFound) {
    const TPDFErrorCode missing[] = {
        1,          2, 0x7FFF,  // operating-system error numbers
        0x80300001,             // between two rows
        0x0A1B8003,             // just past the last code without bit 31
        0x8A1B0004,             // past the last row
        0xFFFFFFFF,
    };
    for (TPDFErrorCode code : missing) {
        EXPECT_EQ(ZAZ::FindMessageTemplate(code), nullptr) << std::hex << code;
    }
}

}  // namespace
