// The glyph outlines (glyf) and their locations (loca).
#pragma once

#include <cstdint>
#include <vector>

#include "radeze/bseobject.h"
#include "zidive/fontfile/ttftable.h"

namespace ZAZ {
class CBufferedInputStream;
}  // namespace ZAZ

namespace TTF {

class CTTF;
class CTableReader;

// One component of a composite glyph. Arguments hold x/y offsets (flag bit 1)
// or the point numbers to match, as read.
struct CComponent {
    std::uint16_t flags = 0;
    std::uint16_t glyphIndex = 0;
    std::int16_t a = 0x4000, b = 0, c = 0, d = 0x4000;  // F2Dot14; identity
    std::int16_t argument1 = 0;
    std::int16_t argument2 = 0;
};

// The glyf table: the raw bytes are the whole table, the fields hold one
// glyph, loaded from the read position or stored at the write position.
//
// A font read with its glyphs left in the source (CTTF::m_bGlyphsStayInSource)
// holds no bytes while the table stays there: whoever needs the table
// loads it (LoadFromSource), or reads single glyphs from the source.
class CGlyf : public CTable {
public:
    CGlyf();
    ~CGlyf() override;

    // Component flag bits.
    static constexpr std::uint16_t kArgsAreWords = 0x0001;
    static constexpr std::uint16_t kArgsAreXYValues = 0x0002;
    static constexpr std::uint16_t kHaveScale = 0x0008;
    static constexpr std::uint16_t kMoreComponents = 0x0020;
    static constexpr std::uint16_t kHaveXYScale = 0x0040;
    static constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
    static constexpr std::uint16_t kHaveInstructions = 0x0100;
    static constexpr std::uint16_t kUseMyMetrics = 0x0200;

    // Parses the glyph at the position: true for a parsed or empty glyph,
    // false for a damaged one (then held empty).
    bool OnLoad(CTTF* font) override;
    // OnLoad without the points: a simple glyph's flags are checked and its
    // coordinates passed over, so flags, x and y stay empty while the
    // position, the result and every other field are those of OnLoad. For
    // checks that need a glyph's extent and counts, not its outline.
    bool LoadShape();
    // OnLoad without the instructions' bytes: instructionLength is read and
    // checked as OnLoad does, instructions stay empty. For drawing, which
    // runs none, so that every glyph drawn does not copy them.
    bool LoadOutline();
    // Writes the held glyph at the position, growing the table as needed, and
    // pads to 4 bytes. False only when the table would pass 4 GB.
    bool OnStore(CTTF* font) override;
    // Takes over other's glyph and leaves other's empty; bytes and positions
    // stay.
    void Copy(CGlyf& other);
    // An empty glyph.
    void ResetGlyph();
    // endPtsOfContours' last entry + 1, or 0.
    int GetPointCount() const;

    // Where the table's bytes lie while it stays in the source: length bytes
    // at offset in stream, which must be owned by references (a CObject made
    // with new) and is kept.
    void SetSource(ZAZ::CBufferedInputStream* stream, std::uint32_t offset, std::uint32_t length);
    void ForgetSource();
    bool InSource() const { return m_pSource != nullptr; }
    // The length of the table, in the source or in memory.
    std::uint32_t TableLength() const { return InSource() ? m_nSourceLength : m_nLength; }
    // Reads length bytes of the table at offset from the source; false when
    // they lie outside the table or the source no longer gives them.
    bool ReadFromSource(std::uint32_t offset, std::uint32_t length, unsigned char* into) const;
    // Reads the table into the bytes and forgets the source: a source that no
    // longer gives them all leaves the table empty, as a read of the font
    // would. Nothing for a table in memory.
    void LoadFromSource();

    std::int16_t numberOfContours = 0;  // -1: composite
    std::int16_t xMin = 0;
    std::int16_t yMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMax = 0;
    std::vector<std::uint16_t> endPtsOfContours;
    std::uint16_t instructionLength = 0;
    std::vector<unsigned char> instructions;
    std::vector<unsigned char> flags;  // one per point, expanded
    std::vector<std::int16_t> x;       // absolute
    std::vector<std::int16_t> y;
    std::vector<CComponent> components;

private:
    // What a load keeps: the shape without points (LoadShape), the outline
    // without instructions (LoadOutline), or all (OnLoad).
    enum TParts { eShape, eOutline, eAll };
    bool Load(TParts parts);
    bool LoadSimple(CTableReader& in, TParts parts);
    bool SkipPoints(CTableReader& in, std::size_t points);
    bool LoadFlags(CTableReader& in, std::size_t points);
    void LoadCoordinates(CTableReader& in, std::vector<std::int16_t>& values, unsigned char shortBit,
                         unsigned char sameBit);
    void LoadComposite(CTableReader& in, bool keepInstructions);
    // Reads the instructions' length and passes over them, keeping their
    // bytes when keep.
    void LoadInstructions(CTableReader& in, bool keep);
    void StoreSimple();
    void StoreComposite();
    void StoreInstructions();

    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_pSource;
    std::uint32_t m_nSourceOffset = 0;
    std::uint32_t m_nSourceLength = 0;
};

// The loca table; its entry width follows head indexToLocFormat: 16-bit
// entries hold the offset / 2, 32-bit ones the offset.
class CTTF_loca : public CTable {
public:
    // Entry gid; past the end, the last whole entry.
    std::uint32_t GetOffset(const CTTF& font, std::uint16_t gid);
    // GetOffset(gid + 1) - GetOffset(gid), modulo 2^32 (gid + 1 modulo 2^16).
    std::uint32_t GetLength(const CTTF& font, std::uint16_t gid);
    // Writes one entry at the position.
    void PutOffset(const CTTF& font, std::uint32_t offset);
};

}  // namespace TTF
