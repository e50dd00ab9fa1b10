// What the font sources share: field access on a table's bytes, the order of
// texts and platforms, and the offset table's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "radeze/bsestringutils.h"
#include "zidive/fontfile/ttfname.h"
#include "zidive/fontfile/ttftable.h"

namespace TTF {

template <class T>
int ThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

inline std::int16_t GetShort(CTable& table) {
    return static_cast<std::int16_t>(table.GetUShort());
}

inline void PutShort(CTable& table, std::int16_t value) {
    table.PutUShort(static_cast<std::uint16_t>(value));
}

inline void GetBytes(CTable& table, unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(table.GetByte());
}

// Marks position as past the end of its table, reporting it the first time.
void ReportPastEnd(std::uint32_t& position);

// Reads a table's bytes from its position through a pointer, as the table's
// own GetByte, GetUShort and GetShort read them (past the end 0, reported
// once until the position is set again), for parsers that read many fields
// in a row. The table's position follows when the reader goes.
class CTableReader {
public:
    explicit CTableReader(CTable& table)
        : m_table(table), m_pData(table.m_pData), m_nPos(table.m_nPos), m_nLength(table.m_nLength) {}
    ~CTableReader() { m_table.m_nPos = m_nPos; }
    CTableReader(const CTableReader&) = delete;
    CTableReader& operator=(const CTableReader&) = delete;

    int Byte() {
        if (m_nPos < m_nLength) return m_pData[m_nPos++];
        ReportPastEnd(m_nPos);
        return 0;
    }
    std::uint16_t UShort() {
        if (m_nPos < m_nLength && m_nLength - m_nPos >= 2) {
            const auto value = static_cast<std::uint16_t>(m_pData[m_nPos] << 8 | m_pData[m_nPos + 1]);
            m_nPos += 2;
            return value;
        }
        // The bytes left before the end count, the missing ones read 0.
        const int high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    std::int16_t Short() { return static_cast<std::int16_t>(UShort()); }
    std::uint32_t ULong() {
        const std::uint32_t high = UShort();
        return high << 16 | UShort();
    }

    // The position, CTable::kPastEnd after a read past the end.
    std::uint32_t Position() const { return m_nPos; }
    // Bytes from the position to the end; 0 past it.
    std::uint32_t Left() const { return m_nPos < m_nLength ? m_nLength - m_nPos : 0; }
    const unsigned char* Here() const { return m_pData + m_nPos; }
    // Passes over count bytes, which the caller found to be left.
    void Skip(std::uint32_t count) { m_nPos += count; }

private:
    CTable& m_table;
    const unsigned char* m_pData;
    std::uint32_t m_nPos;
    std::uint32_t m_nLength;
};

inline void PutBytes(CTable& table, const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) table.PutByte(bytes[i]);
}

// Replaces the table's bytes by `size` zero bytes to be written from the
// start.
inline void StartStore(CTable& table, std::uint32_t size) {
    table.Alloc(0);
    table.Alloc(size);
    table.m_nPos = 0;
}

inline std::uint16_t At(const std::vector<std::uint16_t>& words, std::size_t i) {
    return i < words.size() ? words[i] : 0;
}

// The largest power of two not above n (n >= 1), and its base-2 logarithm.
inline std::pair<unsigned, unsigned> PowerBelow(unsigned n) {
    unsigned power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    return {power, log};
}

inline std::uint16_t NormalisedPlatform(std::uint16_t platform) {
    return platform == kPlatformUnicode || platform == kPlatformMacintosh || platform == kPlatformWindows
               ? platform
               : static_cast<std::uint16_t>(kPlatformIso);
}

inline int CompareIgnoringSpaces(const unsigned short* a, const unsigned short* b) {
    return ZAZ::CStringTraits<unsigned short>::CompareIgnoringSpaces(a, b);
}

constexpr std::uint32_t kOffsetTableSize = 12;
constexpr std::uint32_t kTableRecordSize = 16;

// The search values of an offset table for numTables records.
struct CSearchValues {
    std::uint16_t searchRange = 0;
    std::uint16_t entrySelector = 0;
    std::uint16_t rangeShift = 0;
};

inline CSearchValues SearchValues(std::uint16_t numTables) {
    if (numTables == 0) return {};
    const auto [power, log] = PowerBelow(numTables);
    return {static_cast<std::uint16_t>(16 * power), static_cast<std::uint16_t>(log),
            static_cast<std::uint16_t>(16 * (numTables - power))};
}

}  // namespace TTF
