// The code-range table: a trie that looks up character codes of one to four
// bytes.
#include "cvrndoc/doccmapdecoder.h"

#include <algorithm>
#include <cstring>

#include "cvrndoc/docmetricsdecoder.h"
#include "cvrndoc/doctounicodedecoder.h"
#include "font/doctexthelpershared.h"

namespace DOC {

using namespace TextHelper;

namespace {

// The low four bits of a cell's first byte hold the kind, the high four the number of further code
// bytes the value covers: 0x12 is an incrementing value over one more byte. Empty must be 0,
// because new tables are zeroed storage.
enum TCellKind : unsigned char {
    eEmptyCell = 0,
    eConstantCell = 1,
    eIncrementingCell = 2,
    eLinkCell = 3,
};

unsigned KindOf(const unsigned char* cell) {
    return cell[0] & 0x0Fu;
}
unsigned TrailOf(const unsigned char* cell) {
    return cell[0] >> 4;
}
bool HoldsValue(const unsigned char* cell) {
    return KindOf(cell) == eConstantCell || KindOf(cell) == eIncrementingCell;
}
// The index of the table below, low byte first: bytes 34 12 mean table 0x1234.
std::uint64_t LinkOf(const unsigned char* cell) {
    return cell[1] | static_cast<std::uint64_t>(cell[2]) << 8;
}
void LogLengthConflict() {
    LogError("Code length conflict in CMap");
}

// Raising a value along a range by n codes.
void Raise(CToUnicodeDecoder::CResult& value, std::uint32_t n) {
    value += static_cast<int>(n);
}
void Raise(std::int32_t& value, std::uint32_t n) {
    // Adds in unsigned arithmetic, where overflow wraps instead of being undefined.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + n);
}
void Raise(double& value, std::uint32_t n) {
    value += n;
}
// A vertical metric is the same for every code of a range, even an incrementing one.
void Raise(CVerticalGlyphMetric&, std::uint32_t) {}

}  // namespace

bool isFullRange(CBytes low, CBytes high) {
    // An empty rest counts as full, so the last byte of a code is written straight into a cell.
    for (std::size_t k = 0; k < low.size(); ++k) {
        if (low[k] != 0x00 || k >= high.size() || high[k] != 0xFF) return false;
    }
    return true;
}

template <class T>
CCmapDecoder<T>::CCmapDecoder() {
    // Table 0 is the root where Decode starts.
    AppendTable();
}

template <class T>
std::uint64_t CCmapDecoder<T>::AppendTable() {
    const std::size_t needed = static_cast<std::size_t>(m_nTables + 1) * kTableSize;
    if (m_nTables >= kMaxTables || needed > kMaxStorageBytes) {
        if (!m_bFullLogged) LogError("CMap needs more tables than allowed; ranges refused.");
        m_bFullLogged = true;
        return kNoTable;
    }
    // Grown by powers of two: every byte gained reads zero, so new tables
    // are empty.
    if (needed > m_storage.size()) m_storage.SetSize(m_storage.ComputeSize(needed), false);
    return m_nTables++;
}

// Returns the number of bytes the code takes, 0 when a cell on the way holds nothing, -1 when the
// bytes end too early; value changes only on success. With an incrementing cell for byte 81 that
// holds 100 and covers one more byte, 81 05 gives 105 and the length 2.
template <class T>
std::int64_t CCmapDecoder<T>::Decode(T& value, CBytes bytes) const {
    std::uint64_t table = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char* cell = Cell(table, bytes[i]);
        if (KindOf(cell) == eLinkCell) {
            table = LinkOf(cell);
            continue;
        }
        if (!HoldsValue(cell)) return 0;
        const std::size_t length = i + 1 + TrailOf(cell);
        if (length > bytes.size()) return -1;
        T found;
        // Values start at the second byte of a cell, unaligned, so they are copied out rather than
        // read in place.
        std::memcpy(&found, cell + 1, sizeof(T));
        if (KindOf(cell) == eIncrementingCell) {
            std::uint32_t offset = 0;
            for (std::size_t k = i + 1; k < length; ++k) offset = offset << 8 | bytes[k];
            Raise(found, offset);
        }
        value = found;
        return static_cast<std::int64_t>(length);
    }
    return -1;
}

// Gives the table below a cell, creating it where the cell has no link yet. A value that covers
// further bytes is spread over the new table, so its codes decode as before.
template <class T>
std::uint64_t CCmapDecoder<T>::ExtendCell(std::uint64_t table, unsigned char byte, bool overwrite) {
    const unsigned char* cell = Cell(table, byte);
    if (KindOf(cell) == eLinkCell) return LinkOf(cell);
    const bool holdsValue = HoldsValue(cell);
    const unsigned kind = KindOf(cell), trail = TrailOf(cell);
    T value;
    std::memcpy(&value, cell + 1, sizeof(T));
    const std::uint64_t added = AppendTable();  // moves the storage: cells are fetched again below
    if (added == kNoTable) return kNoTable;
    if (holdsValue && trail == 0) {
        // The cell completes a shorter code.
        LogLengthConflict();
        if (!overwrite) return added;
    } else if (holdsValue) {
        // A whole range: its cells in the new table carry it on one byte less.
        const std::uint32_t step = kind == eIncrementingCell ? 1u << (8 * (trail - 1)) : 0;
        // An incrementing 1000 over two bytes becomes 1000, 1256, 1512 and so on, each over one
        // byte.
        for (unsigned i = 0; i < 256; ++i) {
            unsigned char* split = Cell(added, static_cast<unsigned char>(i));
            split[0] = static_cast<unsigned char>((trail - 1) << 4 | kind);
            std::memcpy(split + 1, &value, sizeof(T));
            if (step != 0) Raise(value, step);
        }
    }
    unsigned char* link = Cell(table, byte);
    link[0] = static_cast<unsigned char>((link[0] & 0xF0u) | eLinkCell);
    link[1] = static_cast<unsigned char>(added);
    link[2] = static_cast<unsigned char>(added >> 8);
    return added;
}

template <class T>
void CCmapDecoder<T>::WriteValue(std::uint64_t table, unsigned char byte, const T& value, bool increment,
                                 std::size_t trail) {
    unsigned char* cell = Cell(table, byte);
    cell[0] = static_cast<unsigned char>(trail << 4 | (increment ? eIncrementingCell : eConstantCell));
    std::memcpy(cell + 1, &value, sizeof(T));
}

// Gives the codes under one cell the value when the cell stands for all of
// them (their trailing bytes are full).
template <class T>
bool CCmapDecoder<T>::AddToFullCell(std::uint64_t table, unsigned char byte, CBytes low, CBytes high,
                                    const T& value, bool increment, bool overwrite) {
    const std::size_t trail = low.size();
    const unsigned char* cell = Cell(table, byte);
    const unsigned kind = KindOf(cell);
    if (kind == eEmptyCell || (overwrite && (kind == eLinkCell || TrailOf(cell) == trail))) {
        WriteValue(table, byte, value, increment, trail);
        return true;
    }
    if (kind == eLinkCell) {
        // Only the empty cells below take the value.
        return trail == 0 || AddRange(low, high, value, increment, overwrite, LinkOf(cell));
    }
    if (TrailOf(cell) == trail) return true;  // the existing value stays
    LogLengthConflict();
    if (overwrite) {
        WriteValue(table, byte, value, increment, trail);
        return true;
    }
    if (trail == 0) return true;
    // Splitting goes down until one of the two lengths is used up, and the longer code wins: a new
    // one drops the shorter value in its way, an existing one stays.
    const std::uint64_t next = ExtendCell(table, byte, true);
    return next != kNoTable && AddRange(low, high, value, increment, overwrite, next);
}

// Takes a rectangle of codes, each byte with its own bounds. An incrementing value follows the
// bytes, not the count of codes: for 81 40 to 82 7E from 100, code 82 40 gets 356, not 163.
// Callers that number such codes without gaps must add them row by row, as AddCidRange does.
template <class T>
bool CCmapDecoder<T>::AddRange(CBytes low, CBytes high, T value, bool increment, bool overwrite,
                               std::uint64_t table) {
    const std::size_t n = low.size();
    if (n == 0 || n > kMaxCodeLength || high.size() < n || table >= m_nTables) {
        LogError("Code range refused: codes have 1 to 4 bytes.");
        return false;
    }
    if (high[0] < low[0]) return true;
    const std::uint32_t step = increment ? 1u << (8 * (n - 1)) : 0;
    const CBytes lowRest = Advanced(low, 1), highRest(high.data() + 1, n - 1);
    const bool full = isFullRange(lowRest, highRest);
    // The counter is wider than a byte, as a loop up to FF would otherwise never end.
    for (unsigned b = low[0]; b <= high[0]; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        if (full) {
            if (!AddToFullCell(table, byte, lowRest, highRest, value, increment, overwrite)) return false;
        } else {
            // next is an index, not a pointer, so it stays good when later tables move the
            // storage.
            const std::uint64_t next = ExtendCell(table, byte, true);
            if (next == kNoTable || !AddRange(lowRest, highRest, value, increment, overwrite, next))
                return false;
        }
        if (step != 0) Raise(value, step);
    }
    return true;
}

// Emptying part of a range can need new tables, so this can fail for lack of space, with the codes
// before that point already removed.
template <class T>
bool CCmapDecoder<T>::RemoveRange(CBytes low, CBytes high, std::uint64_t table) {
    const std::size_t n = low.size();
    if (n == 0 || n > kMaxCodeLength || high.size() < n || table >= m_nTables) return false;
    if (high[0] < low[0]) return true;
    const CBytes lowRest = Advanced(low, 1), highRest(high.data() + 1, n - 1);
    const bool full = isFullRange(lowRest, highRest);
    for (unsigned b = low[0]; b <= high[0]; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        unsigned char* cell = Cell(table, byte);
        if (full) {
            if (HoldsValue(cell) && TrailOf(cell) != n - 1) LogLengthConflict();
            // Clearing a link takes everything below it out of reach as well. The length bits left
            // behind have no effect, since they count only together with a value.
            cell[0] &= 0xF0u;
        } else if (KindOf(cell) != eEmptyCell) {
            // Splits a range that covers more than the codes removed.
            const std::uint64_t next = ExtendCell(table, byte, true);
            if (next == kNoTable || !RemoveRange(lowRest, highRest, next)) return false;
        }
    }
    return true;
}

// The member bodies above are in this source file, so a further value type needs its instantiation
// here and a Raise overload, and must allow being copied byte by byte.
template class CCmapDecoder<CToUnicodeDecoder::CResult>;
template class CCmapDecoder<std::int32_t>;
template class CCmapDecoder<double>;
template class CCmapDecoder<CVerticalGlyphMetric>;

}  // namespace DOC
