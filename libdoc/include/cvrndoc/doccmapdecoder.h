// The code-range table of the text helper: a trie of 256-cell tables that
// looks up character codes of one to four bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cvrndoc/doccmapsource.h"
#include "radeze/bsebuffer.h"

namespace DOC {

// A trie of 256-cell tables that maps codes of one to four bytes to values
// of T. A cell ends a code (its value, possibly the first of an arithmetic
// run over the trailing bytes of a whole range) or links to the table of the
// next byte. Ranges are byte-wise rectangles: code c lies in low..high when
// low[k] <= c[k] <= high[k] at every position k.
//
// Tables are only added: at most kMaxTables (links are 16 bits) and
// kMaxStorageBytes. A range that needs more is refused part-way, the codes
// before it keeping their values, and logged.
template <class T>
class CCmapDecoder {
public:
    static constexpr std::uint64_t kMaxTables = 65536;
    // Fonts need a few hundred tables, a CMap of four-byte codes a few
    // thousand; this bounds what a hostile one can take (26,214 to-Unicode
    // or 5,242 vertical-metric tables).
    static constexpr std::size_t kMaxStorageBytes = std::size_t{32} << 20;
    // ExtendCell's answer when no table may be added.
    static constexpr std::uint64_t kNoTable = ~std::uint64_t{0};

    CCmapDecoder();

    // The length of the code at the front of bytes, setting value; 0 when
    // the front bytes are no code (value unchanged); -1 when bytes is empty
    // or ends inside a code.
    std::int64_t Decode(T& value, CBytes bytes) const;
    // The table that follows byte in table, made and linked as needed;
    // kNoTable when the limits forbid a new one.
    std::uint64_t ExtendCell(std::uint64_t table, unsigned char byte, bool overwrite);
    // Gives the codes of low..high (low's length counts) value, raised by
    // the code's distance from low when increment is set. False, logged,
    // when refused: a code of no or more than kMaxCodeLength bytes, or a
    // table past the limits.
    bool AddRange(CBytes low, CBytes high, T value, bool increment, bool overwrite, std::uint64_t table = 0);
    // Removes the values of the codes low..high; false when a table past the
    // limits would be needed to split a range.
    bool RemoveRange(CBytes low, CBytes high, std::uint64_t table = 0);

    std::uint64_t GetTableCount() const { return m_nTables; }

private:
    static constexpr std::size_t kCellSize = 1 + sizeof(T);
    static constexpr std::size_t kTableSize = 256 * kCellSize;

    unsigned char* Cell(std::uint64_t table, unsigned char byte) {
        return m_storage.data() + (table * 256 + byte) * kCellSize;
    }
    const unsigned char* Cell(std::uint64_t table, unsigned char byte) const {
        return m_storage.data() + (table * 256 + byte) * kCellSize;
    }
    std::uint64_t AppendTable();
    bool AddToFullCell(std::uint64_t table, unsigned char byte, CBytes low, CBytes high, const T& value,
                       bool increment, bool overwrite);
    void WriteValue(std::uint64_t table, unsigned char byte, const T& value, bool increment,
                    std::size_t trail);

    ZAZ::CBufferStorage<true, 8> m_storage;
    std::uint64_t m_nTables = 0;
    bool m_bFullLogged = false;
};

// True when every byte of low is 00 and the byte of high at its place FF.
bool isFullRange(CBytes low, CBytes high);

extern template class CCmapDecoder<std::int32_t>;

}  // namespace DOC
