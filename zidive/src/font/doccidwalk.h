// The walk over the codes of a CID range that the to-Unicode, widths and
// vertical-metrics decoders share: a range's rectangle of codes row by row,
// each code with its CID, and the entries of a CMap encoding read to their
// end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvrndoc/doccmapsource.h"
#include "font/doctexthelpershared.h"
#include "radeze/bselog.h"

namespace DOC::TextHelper {

// The row of a rectangle of codes: its leading bytes, with the last byte
// set per call.
class CRow {
public:
    CRow(CBytes low, CBytes high) : m_nLength(low.size()) {
        std::memcpy(m_low, low.data(), m_nLength);
        std::memcpy(m_high, high.data(), m_nLength);
    }

    unsigned First() const { return m_low[m_nLength - 1]; }
    unsigned Last() const { return m_high[m_nLength - 1]; }
    // The codes whose last byte runs from..to; valid until the next call.
    CBytes Low(unsigned from) {
        m_codeLow[m_nLength - 1] = static_cast<unsigned char>(from);
        return CBytes(m_codeLow, m_nLength);
    }
    CBytes High(unsigned to) {
        m_codeHigh[m_nLength - 1] = static_cast<unsigned char>(to);
        return CBytes(m_codeHigh, m_nLength);
    }
    void Start() {
        std::memcpy(m_codeLow, m_low, m_nLength);
        std::memcpy(m_codeHigh, m_low, m_nLength);
    }

private:
    std::size_t m_nLength;
    unsigned char m_low[kMaxCodeLength] = {};
    unsigned char m_high[kMaxCodeLength] = {};
    unsigned char m_codeLow[kMaxCodeLength] = {};
    unsigned char m_codeHigh[kMaxCodeLength] = {};
};

// Calls row(row, cid) for each row of the rectangle low..high (codes that
// differ only in their last byte), in code order, the CIDs numbering the
// codes of the rectangle in that order. Stops when row answers false.
template <class RowFunction>
bool ForEachRow(CBytes low, CBytes high, std::int64_t cid, RowFunction&& row) {
    if (RectangleSize(low, high) == 0) return true;
    const std::size_t n = low.size();
    unsigned char rowLow[kMaxCodeLength], rowHigh[kMaxCodeLength];
    std::memcpy(rowLow, low.data(), n);
    std::memcpy(rowHigh, low.data(), n);
    rowHigh[n - 1] = high[n - 1];
    const std::int64_t width = high[n - 1] - low[n - 1] + 1;
    for (;;) {
        CRow current(CBytes(rowLow, n), CBytes(rowHigh, n));
        if (!row(current, cid)) return false;
        cid += width;
        std::size_t k = n - 1;
        while (k > 0 && rowLow[k - 1] == high[k - 1]) {
            rowLow[k - 1] = rowHigh[k - 1] = low[k - 1];
            --k;
        }
        if (k == 0) return true;
        rowHigh[k - 1] = ++rowLow[k - 1];
    }
}

// What a CID walk finds for a run of codes: their number, and whether they
// have a value (added by the finder) or are left for the caller.
struct TSpan {
    std::uint32_t count;
    bool found;
    bool refused = false;
};

// Walks the codes of a row with their CIDs from cid on. find(code, cid,
// left) handles the code and up to left codes after it; the codes it finds
// nothing for are gathered into runs for missing(from, to).
template <class Find, class Missing>
bool WalkRow(CRow& row, std::int64_t cid, Find&& find, Missing&& missing) {
    row.Start();
    const unsigned last = row.Last();
    std::int64_t pending = -1;
    for (unsigned code = row.First(); code <= last;) {
        const TSpan span = find(code, cid, last - code);
        if (span.refused) return false;
        if (span.found && pending >= 0) {
            if (!missing(static_cast<unsigned>(pending), code - 1)) return false;
            pending = -1;
        } else if (!span.found && pending < 0) {
            pending = code;
        }
        code += span.count;
        cid += span.count;
    }
    return pending < 0 || missing(static_cast<unsigned>(pending), last);
}

inline void LogInvalidType(const CCmapEntry& entry) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Invalid range type {:d}.", static_cast<int>(entry.m_eType));
}

// Reads the entries of a CMap encoding to their end: CID ranges go to
// cidRange, notdef ranges to notdefRange; code-space ranges tell nothing
// more, and destinations do not belong here.
template <class CidRange, class NotdefRange>
void ReadEncodingEntries(CCmapEntrySource& entries, CidRange&& cidRange, NotdefRange&& notdefRange) {
    while (const CCmapEntry entry = entries.GetNext()) {
        if (entry.m_eType == CCmapEntry::eCidRange) {
            cidRange(entry);
        } else if (entry.m_eType == CCmapEntry::eNotdefRange) {
            notdefRange(entry);
        } else if (entry.m_eType != CCmapEntry::eCodespaceRange) {
            LogInvalidType(entry);
        }
    }
}

}  // namespace DOC::TextHelper
