#include <algorithm>
#include <cstdlib>

#include "fontfile/ttfdata.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

namespace {

using ZAZ::CBufferedOutputStream;
using ZAZ::Logging::sz_Zidive;

// The whole-file sum that head's checkSumAdjustment makes up.
constexpr std::uint32_t kFileChecksum = 0xB1B0AFBA;
// Offsets in the directory are 32-bit.
constexpr std::uint64_t kMaxFontSize = 0xFFFFFFFF;

std::uint64_t Padded(std::uint64_t length) {
    return (length + 3) & ~std::uint64_t{3};
}

}  // namespace

bool CTTF::Write(CBufferedOutputStream* stream) {
    if (stream == nullptr || !stream->IsValid() || !CompleteIntegrityCheck()) return false;
    stream->SetBigEndian(true);
    // A glyf table left in the source is written as it stands there.
    m_glyf.LoadFromSource();
    m_iVersion = m_iWriteVersion;
    m_numTables = StoreDroppedTables();
    const CSearchValues values = SearchValues(m_numTables);
    m_searchRange = values.searchRange;
    m_entrySelector = values.entrySelector;
    m_rangeShift = values.rangeShift;
    std::uint32_t checksum = m_iVersion + (std::uint32_t{m_numTables} << 16 | m_searchRange) +
                             (std::uint32_t{m_entrySelector} << 16 | m_rangeShift);
    m_head.checkSumAdjustment = 0;
    m_head.OnStore(this);
    if (!m_aDirectory.empty())
        std::qsort(m_aDirectory.data(), m_aDirectory.size(), sizeof(CDirectoryEntry), compare_tag);
    if (!PlaceTables(checksum)) return false;
    m_head.checkSumAdjustment = kFileChecksum - checksum;
    m_head.OnStore(this);
    const bool written = WriteTables(*stream);
    m_nFileLength = static_cast<std::uint64_t>(std::max(0LL, stream->Tell()));
    return written;
}

// Rebuilds the tables whose bytes were dropped and counts the tables to
// write. A rebuild that gives no bytes leaves the table out (vhea without
// long metrics), except glyf, which a font keeps even when empty.
std::uint16_t CTTF::StoreDroppedTables() {
    std::uint16_t count = 0;
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr) continue;
        if (entry.m_pObject->m_nLength == 0) entry.m_pObject->OnStore(this);
        if (entry.m_pObject->m_nLength != 0 || entry.tag == MakeTag('g', 'l', 'y', 'f')) {
            ++count;
        } else {
            entry.Clear();
        }
    }
    return count;
}

// Gives each table its offset, length and checksum, and adds them and the
// table records to the file checksum. False when the font would pass what
// 32-bit offsets reach.
bool CTTF::PlaceTables(std::uint32_t& checksum) {
    std::uint64_t position = kOffsetTableSize + std::uint64_t{kTableRecordSize} * m_numTables;
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr) continue;
        entry.offset = static_cast<std::uint32_t>(position);
        entry.length = entry.m_pObject->m_nLength;
        entry.checkSum = CalcTableChecksum(entry.m_pObject);
        position += Padded(entry.length);
        if (position > kMaxFontSize) {
            CVRN_LOG_ERROR(sz_Zidive, "Font of {} bytes exceeds 4 GB.", position);
            return false;
        }
        checksum += entry.checkSum + entry.tag + entry.checkSum + entry.offset + entry.length;
    }
    return true;
}

bool CTTF::WriteTables(CBufferedOutputStream& stream) const {
    bool written = stream.WriteLong(m_iVersion) && stream.WriteShort(m_numTables) &&
                   stream.WriteShort(m_searchRange) && stream.WriteShort(m_entrySelector) &&
                   stream.WriteShort(m_rangeShift);
    for (const CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr || !written) continue;
        written = stream.WriteLong(entry.tag) && stream.WriteLong(entry.checkSum) &&
                  stream.WriteLong(entry.offset) && stream.WriteLong(entry.length);
    }
    for (const CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr || !written) continue;
        const auto padded = static_cast<unsigned long>(Padded(entry.length));
        written = padded == 0 || stream.WriteAll(entry.m_pObject->m_pData, padded);
    }
    return stream.Flush() && written;
}

}  // namespace TTF
