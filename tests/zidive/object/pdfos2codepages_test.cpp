#include "zidive/object/pdfos2codepages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace PDF {
namespace {

unsigned int CodePagesOf(unsigned short character) {
    const TOs2CprRange* end = g_Os2CprMap + g_nOs2CprMaps;
    const TOs2CprRange* found =
        std::lower_bound(g_Os2CprMap, end, character,
                         [](const TOs2CprRange& range, unsigned short c) { return range.m_last < c; });
    return found != end && found->m_first <= character ? found->m_codePages : 0;
}

TEST(Os2CodePageMap, SortedRangesWithTheBitsOfTheirCodePages) {
    for (int i = 0; i < g_nOs2CprMaps; ++i) {
        EXPECT_LE(g_Os2CprMap[i].m_first, g_Os2CprMap[i].m_last) << i;
        if (i > 0) EXPECT_LT(g_Os2CprMap[i - 1].m_last, g_Os2CprMap[i].m_first) << i;
    }
    constexpr unsigned int kLatin1 = 1u << 0, kCyrillic = 1u << 2, kGreek = 1u << 3, kJapanese = 1u << 17,
                           kKorean = 1u << 19, kSymbol = 1u << 22, kDingbats = 1u << 23, kSymbols = 1u << 24;
    struct Case {
        unsigned short character;
        unsigned int all;   // bits that must all be set
        unsigned int none;  // bits that must be clear
    };
    for (const Case& c :
         {Case{0x0000, 0x001F01FF, ~0x001F01FFu}, Case{0x0020, 0x01DF01FF, ~0x01DF01FFu},
          Case{0x0021, 0x005F01FF, ~0x005F01FFu}, Case{0x0022, 0x001F01FF, ~0x001F01FFu},
          Case{0x20AC, kLatin1 | kCyrillic | kGreek, 0}, Case{0x0416, kCyrillic | kJapanese, kLatin1},
          Case{0x03B1, kGreek | kSymbol, kLatin1}, Case{0x3042, kJapanese, kLatin1},
          Case{0x2701, kDingbats, kSymbol}, Case{0x25CF, kSymbols, 0}, Case{0xFFE6, kKorean, ~kKorean},
          Case{0xFFFF, 0, ~0u}}) {
        const unsigned int bits = CodePagesOf(c.character);
        EXPECT_EQ(bits & c.all, c.all) << std::hex << c.character << " " << bits;
        EXPECT_EQ(bits & c.none, 0u) << std::hex << c.character << " " << bits;
    }
    EXPECT_EQ(g_Os2CprMap[g_nOs2CprMaps - 1].m_last, 0xFFE6);
}

}  // namespace
}  // namespace PDF
