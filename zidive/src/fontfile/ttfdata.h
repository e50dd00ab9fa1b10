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
