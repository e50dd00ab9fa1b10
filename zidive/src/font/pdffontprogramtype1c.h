// What the sources of CFF font programs share: glyph names by string ID,
// the Font DICT of a glyph, and font names in PDFDocEncoding.
#pragma once

#include <string>

#include "zidive/fontfile/cff.h"

namespace PDF {

// An INDEX counts at most this many charstrings.
constexpr int kMaxCFFGlyphs = CFF::CIndex::kMaxCount;

// The characters of a font name the program keeps.
constexpr int kMaxCFFNameLength = 127;

// The string of a string ID; ".notdef" for an ID without string. Quiet: the
// IDs of damaged charsets are asked for glyph by glyph.
const char* GlyphName(const CFF::CCFF& cff, unsigned short sid);
// Whether sid names a string.
bool HasString(const CFF::CCFF& cff, unsigned short sid);

// The Font DICT glyph gid uses in a CID-keyed font: its FDSelect entry, the
// first Font DICT for a glyph number or entry out of range, the font itself
// when it has none.
const CFF::CDictionary& FontDictOf(const CFF::CDictionary& top, int gid);

// name in PDFDocEncoding, "?" for a character without code, at most
// kMaxCFFNameLength bytes.
std::string ToPdfDocName(const unsigned short* name);

// Whether two font sets hold the same global subroutines, byte for byte.
bool SameGlobalSubrs(const CFF::CCFF& a, const CFF::CCFF& b);

// Grows the CharStrings INDEX, the charset and (when the font has one) the
// FDSelect array to count glyphs; new glyphs are empty, of SID or CID 0 and
// Font DICT 0. Throws the library's out-of-memory error.
void GrowGlyphArrays(CFF::CDictionary& top, int count);

}  // namespace PDF
