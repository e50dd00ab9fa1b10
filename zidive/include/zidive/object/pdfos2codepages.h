// The code pages of the characters, as the bits of the OS/2 field
// ulCodePageRange1, for fonts to tell which code pages they serve.
#pragma once

namespace PDF {

// The code pages that hold the characters first to last, as the bits of the
// OS/2 field ulCodePageRange1; the reserved bits 22, 23 and 24 stand for the
// character sets of the Symbol font, the ZapfDingbats font and the symbol
// encoding of compound fonts (g_iStdSymbolsEncoding).
struct TOs2CprRange {
    unsigned int m_codePages;
    unsigned short m_first;
    unsigned short m_last;
};
extern const int g_nOs2CprMaps;
// Sorted by character; characters of no code page have no range.
extern const TOs2CprRange g_Os2CprMap[];

}  // namespace PDF
