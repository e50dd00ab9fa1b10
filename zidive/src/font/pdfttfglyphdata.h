// The glyph data of a TrueType font as its glyph-changing operations see it:
// each glyph's byte range in glyf through loca, and loca written anew for new
// glyph positions.
#pragma once

#include <cstdint>
#include <vector>

#include "zidive/fontfile/ttf.h"

namespace PDF {

// A glyph's bytes in the glyf table.
struct TGlyphSpan {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// The bytes of glyph gid: loca's entries gid and gid + 1, the end limited to
// the glyf table; empty when the end lies before the start. A glyf table
// left in the font's source is read first, so that the span's bytes are in
// the table.
TGlyphSpan GetGlyphSpan(TTF::CTTF& font, int gid);
// The bytes of glyph gid as GetGlyphSpan tells them, leaving a glyf table in
// the font's source there: for reading single glyphs (LoadGlyph,
// CopyGlyphBytes).
TGlyphSpan LocateGlyph(TTF::CTTF& font, int gid);
// Copies the span's bytes from the glyf table or the font's source to into;
// false when the source no longer gives them.
bool CopyGlyphBytes(const TTF::CTTF& font, const TGlyphSpan& span, unsigned char* into);

// One component record in the bytes of a composite glyph: its flags, its
// glyph number and where that number is stored among the bytes.
struct TComponentRecord {
    std::uint16_t flags = 0;
    std::uint16_t glyph = 0;
    std::uint32_t glyphAt = 0;
};

// The component records of a composite glyph's bytes, in order, up to the
// one without the more-components flag, the end of the bytes or limit
// records, whichever comes first; empty for a simple glyph.
std::vector<TComponentRecord> GetComponentRecords(const unsigned char* data, std::uint32_t length,
                                                  std::size_t limit);

// Loads the glyph at span into the font's glyf fields; false for a damaged
// glyph (then held empty). An empty span loads an empty glyph. A glyph of a
// table left in the source loads from its own bytes: the font's check found
// each such glyph within its span.
bool LoadGlyph(TTF::CTTF& font, const TGlyphSpan& span);

// Replaces loca by offsets (one per glyph and one for the end), in 16-bit
// entries when the font uses them and every offset fits them (even and at
// most 0x1FFFE), else in 32-bit entries, head's indexToLocFormat following.
void WriteLoca(TTF::CTTF& font, const std::vector<std::uint32_t>& offsets);

// Whether the font has long vertical metrics.
inline bool HasVerticalMetrics(const TTF::CTTF& font) {
    return font.m_vhea.numberOfHMetrics != 0;
}

}  // namespace PDF
