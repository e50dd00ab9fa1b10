// Translation between the character-map subtables of TrueType fonts and the
// codes, glyph names and CIDs of PDF fonts: a builder that reads any subtable
// into code ranges and writes ranges back as a format-4 or format-0 subtable,
// the filling of code-to-glyph maps from one subtable, and the walk over the
// codes of a format-4 subtable that every map shares.
//
// Subtables come from font files: every count and offset in them is taken as
// hostile. Walks visit each code once, however many segments claim it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "zidive/fontfile/ttfcmap.h"

namespace PDF {

class CTTFcmapHelper {
public:
    // Codes first to last map to glyph, glyph + 1, ... (modulo 2^16).
    struct TRange {
        unsigned short first;
        unsigned short last;
        unsigned short glyph;
    };

    // An empty list with room for capacity ranges.
    explicit CTTFcmapHelper(int capacity = 0);

    // Appends a range; with replace, ranges whose codes all lie within first
    // to last are dropped first (the later mapping of a code wins).
    void Add(unsigned short first, unsigned short last, unsigned short glyph, bool replace = false);
    // Orders the ranges by first code; ranges of one first code keep no
    // particular order.
    void Sort();
    // On sorted ranges: drops every range that starts within the one kept
    // before it and joins ranges that continue each other's codes and glyphs.
    void Reduce();

    // Appends the mappings of a subtable of format 0, 2, 4 or 6; false, adding
    // nothing, for any other format and for a format-2 subtable without its
    // arrays. Entries a subtable places outside its arrays are skipped.
    bool Load(const TTF::CEncodingRecord& record);
    // Sort, Reduce, then the ranges become the record's subtable. StoreFormat4
    // fails when the subtable would not fit its 16-bit counts and length,
    // StoreFormat0 when a code passes 256; both leave the record unchanged
    // then. Store takes format 0 or 4 and refuses any other.
    bool StoreFormat4(TTF::CEncodingRecord& record);
    bool StoreFormat0(TTF::CEncodingRecord& record);
    bool Store(TTF::CEncodingRecord& record, int format);

    // qsort order of Sort: by first code.
    static int compare_range(const void* a, const void* b);

    int GetCount() const { return static_cast<int>(m_ranges.size()); }
    const TRange& operator[](int index) const { return m_ranges[static_cast<std::size_t>(index)]; }

private:
    void LoadFormat2(const TTF::CEncodingRecord& record);
    void LoadFormat4(const TTF::CEncodingRecord& record);

    std::vector<TRange> m_ranges;
};

// Whether every range lies in the symbol area 0xF000 to 0xF0FF (true for
// none).
bool AreRangesSymbolic(const CTTFcmapHelper& ranges);

// A Windows symbol subtable (3,0) of format 4: one segment over the symbol
// area 0xF000 to 0xF0FF whose glyph array holds the glyph of each one-byte
// code (glyphs[code], 0 past the vector), and the final segment.
TTF::CEncodingRecord SymbolAreaRecord(const std::vector<std::uint16_t>& glyphs);

// Calls visit(first, last, segment) for each run of codes within low to high
// that a data segment of a format-4 subtable covers and no earlier segment
// did, segment by segment, in code order; inverted segments and the final
// 0xFFFF segment cover nothing.
void ForEachFormat4Run(const TTF::CEncodingRecord& record, unsigned low, unsigned high,
                       const std::function<void(unsigned first, unsigned last, std::size_t segment)>& visit);
// The same, code by code with the glyph the segment gives it.
void ForEachFormat4Code(const TTF::CEncodingRecord& record, unsigned low, unsigned high,
                        const std::function<void(unsigned code, std::uint16_t glyph)>& visit);
// The same for codes 0 to 0xFF and the symbol area 0xF000 to 0xF0FF, where
// symbolic fonts place their one-byte codes, in segment order.
void ForEachFormat4SymbolCode(const TTF::CEncodingRecord& record,
                              const std::function<void(unsigned code, std::uint16_t glyph)>& visit);

// Calls visit(code, glyph) for each code of a subtable of format 0, 4 or 6
// within 0 to 0xFF or 0xF000 to 0xF0FF, in the subtable's order.
void ForEachSymbolCode(const TTF::CEncodingRecord& record,
                       const std::function<void(unsigned code, std::uint16_t glyph)>& visit);

// Fills map[0 .. n-1] from a subtable: symbolic, the glyphs of the codes'
// low bytes where map still holds 0xFFFF; otherwise the glyphs of the glyph
// names (one per code, null: leave the entry) in the subtable's name space.
// Glyphs at or above numGlyphs are never stored. True when some name was not
// found in that name space.
bool FillCIDToGIDMap(int n, unsigned short* map, const TTF::CEncodingRecord& record, unsigned short numGlyphs,
                     bool symbolic, const char* const* names);

// The index of a name in the glyph list, or -1 for null and a name not in it.
int GetGlyphIndex(const char* name);

// A record of a table sorted by key.
struct SMapping {
    std::uint64_t m_value;
    std::int32_t m_key;
};
// The record of key among count records sorted by ascending key, or null.
const SMapping* Find(const SMapping* mappings, int count, int key);

}  // namespace PDF
