// The glyph list: every glyph name the predefined encodings and the font
// programs' name tables use, sorted by name in byte order, with its Unicode
// value, and the predefined single-byte encodings as indices into it (0, the
// empty name, for a control code without glyph, ".notdef" for a free code
// from 32 up). The tables are generated into object/pdfglyphlist.inc.
#pragma once

#include <string_view>

namespace PDF {

extern const int g_nGlyphs;
extern const char* const g_szGlyph[];
extern const unsigned short g_iUnicode[];
extern const unsigned short g_iStandardEncoding[256];
extern const unsigned short g_iMacRomanEncoding[256];
extern const unsigned short g_iWinAnsiEncoding[256];
extern const unsigned short g_iMacExpertEncoding[256];
extern const unsigned short g_iPDFDocEncoding[256];
extern const unsigned short g_iSymbolEncoding[256];
extern const unsigned short g_iZapfDingbatsEncoding[256];

// The index of a glyph name in the glyph list, -1 when the list lacks it.
int GlyphListIndex(std::string_view name);
// The Unicode value the glyph list gives a glyph name, 0 when the list lacks
// it or gives it none.
unsigned short GlyphListUnicode(std::string_view name);

}  // namespace PDF
