// The character to glyph map (cmap) with its encoding records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zidive/fontfile/ttfname.h"
#include "zidive/fontfile/ttftable.h"

namespace TTF {

// One cmap encoding record with its subtable, in the arrays of the file
// layout. Counts and arrays are kept apart: stores read the arrays only as far
// as they reach (0 beyond).
struct CEncodingRecord {
    // A record of this format is sorted last and not written.
    static constexpr std::uint16_t kInvalidFormat = 0xFFFF;

    struct CSubHeader {
        std::uint16_t firstCode = 0;
        std::uint16_t entryCount = 0;
        std::int16_t idDelta = 0;
        std::uint16_t idRangeOffset = 0;
    };

    // Frees the arrays.
    void Clear();
    // The glyph that format-4 segment i gives code: code + idDelta without a
    // range offset, else the glyph index array entry the offset points to
    // (+ idDelta when not 0); 0 for an entry outside the array.
    std::uint16_t GetGlyph(std::size_t segment, std::uint16_t code) const;
    // The glyphs that segment i gives the codes first to last, into glyphs:
    // the segment's fields read once for the run.
    void GetGlyphs(std::size_t segment, unsigned first, unsigned last, std::uint16_t* glyphs) const;

    std::uint16_t platformID = kPlatformWindows;
    std::uint16_t encodingID = 1;
    std::uint32_t offset = 0;  // recomputed on store
    std::uint16_t format = 0;
    std::uint16_t length = 0;  // recomputed on store; 0: not written
    std::uint16_t language = 0;
    std::vector<std::uint16_t> glyphIdArray;   // format 0: 256 entries
    std::vector<std::uint16_t> subHeaderKeys;  // format 2: 256 entries
    std::uint16_t segCountX2 = 0;
    std::uint16_t searchRange = 0;
    std::uint16_t entrySelector = 0;
    std::uint16_t rangeShift = 0;
    std::vector<std::uint16_t> endCode;
    std::uint16_t reservedPad = 0;
    std::vector<std::uint16_t> startCode;
    std::vector<std::uint16_t> idDelta;
    std::vector<std::uint16_t> idRangeOffset;
    std::uint16_t firstCode = 0;
    std::uint16_t glyphCount = 0;  // formats 2 and 4: glyphIdArray entries; format 6: entryCount
    std::vector<CSubHeader> subHeaders;
    std::uint16_t subHeaderCount = 0;
    // The whole subtable of a format 8, 10, 12, 13 or 14, as read and written
    // back; records that shared a subtable in the file share it. Null for the
    // formats modelled above and a subtable reaching past the table.
    std::shared_ptr<const std::vector<unsigned char>> kept;
};

// The cmap table: encoding records of subtable formats 0, 2, 4 and 6 read and
// written from their fields; those of formats 8, 10, 12, 13 and 14 kept and
// written as read; other formats kept without mapping and not written.
class CCMap : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint16_t version = 0;
    std::uint16_t numTables = 0;  // the records held
    std::vector<CEncodingRecord> m_records;

private:
    void ReadSubtable(CEncodingRecord& record);
    void ReadFormat2(CEncodingRecord& record);
    void ReadFormat4(CEncodingRecord& record);
    void ReadWords(std::vector<std::uint16_t>& words, std::size_t count);
    void WriteSubtable(const CEncodingRecord& record);
    void WriteWords(const std::vector<std::uint16_t>& words, std::size_t count);
};

}  // namespace TTF
