// Unicode values a font file's character map can carry for the codes of a
// PDF font: every code that shows a glyph gets exactly one value, different
// glyphs get different values while free values last, and values that text
// software takes for controls or invisible characters are replaced by a
// guessed or a private-use value.
//
// The values go into the caller's array only. The font's own ToUnicode map is
// rewritten with them when rewriteToUnicode asks for it: exporting a font file
// must not change what the document's text extracts to, nor what its next
// save writes.
#pragma once

namespace PDF {

class CCMapEncoding;
class CEncoding;
class CFont;

// One code of the font with its glyph and the Unicode value it gets; the
// priority ranks where the value came from (CID-keyed fonts).
struct TMappingRecord {
    unsigned short code;
    int glyph;
    int unicode;
    int priority;
};

// Priorities of the sources of a CID-keyed font's values.
constexpr int kPriorityToUnicode = 10;
constexpr int kPriorityCMap = 8;
constexpr int kPriorityGuessed = 7;
constexpr int kPriorityPrivateUse = 6;

// Orders records by Unicode value, then glyph (a sort comparison).
int mapping_comp_unicode(const void* left, const void* right);

// A simple font's codes below count; nothing happens unless encoding is a
// simple encoding and the font is not CID-keyed.
void MakeEncodingExtractable(CEncoding* encoding, CFont* font, wchar_t* unicodes, int count,
                             bool rewriteToUnicode = false);
// A CID-keyed font's CIDs below count; nothing happens without encoding or
// when the font is not CID-keyed.
void MakeCmapEncodingExtractable(CCMapEncoding* encoding, CFont* font, wchar_t* unicodes, int count,
                                 bool rewriteToUnicode = false);

}  // namespace PDF
