// Copying an image file directory with the data it points to into another
// TIFF file, rebased and converted between byte orders.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cvrntiff/tifdictionary.h"

namespace TIFF {
namespace {

enum : TTag {
    kBitsPerSample = 258,
    kCompression = 259,
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kPageNumber = 297,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIFDs = 330,
};

// BitsPerSample holds one value per sample; the first decides.
constexpr int kMaxBitsPerSampleValues = 8;

// The strips or the tiles of an image: their offsets (in the source, then in
// the target once copied) and byte counts.
struct CChunkTable {
    TTag m_offsetsTag;
    TTag m_countsTag;
    std::vector<std::uint32_t> m_offsets;
    std::vector<std::uint32_t> m_counts;
};

bool IsChunkTableTag(TTag tag) {
    return tag == kStripOffsets || tag == kStripByteCounts || tag == kTileOffsets || tag == kTileByteCounts;
}

class CDirectoryCopier {
public:
    CDirectoryCopier(ZAZ::CBufferedOutputStream* output, ZAZ::CBufferedInputStream* input)
        : m_output(output),
          m_input(ZAZ::IsValidPointer(input) ? input : nullptr),
          m_swap(IsBigEndian(input) != output->IsBigEndian()) {}

    // The tables of a chunk pair, as many entries as both entries hold in
    // the source; none when either entry is missing.
    void ReadTable(const CDictionary& source, CChunkTable& table) const {
        const CEntry* offsets = source.GetEntry(table.m_offsetsTag);
        const CEntry* counts = source.GetEntry(table.m_countsTag);
        if (!offsets || !counts) return;
        const int count = std::min(offsets->GetAvailableCount(m_input), counts->GetAvailableCount(m_input));
        if (count <= 0) return;
        std::vector<int> values(static_cast<std::size_t>(count));
        if (!offsets->GetIntArray(m_input, count, values.data())) return;
        table.m_offsets.assign(values.begin(), values.end());
        if (!counts->GetIntArray(m_input, count, values.data())) {
            table.m_offsets.clear();
            return;
        }
        table.m_counts.assign(values.begin(), values.end());
    }

    // Copies each chunk to the next even position and notes where it went.
    // `convertSize` is 2, 4 or 8 for samples whose numbers change byte
    // order, else 0.
    void CopyChunks(CChunkTable& table, int convertSize) {
        for (std::size_t i = 0; i < table.m_offsets.size(); ++i) {
            Align();
            const std::uint32_t target = static_cast<std::uint32_t>(m_output->Tell());
            const long long size = BytesAt(table.m_offsets[i], table.m_counts[i]);
            if (convertSize == 8) {
                ConvertDoubles((size + 7) / 8);
            } else if (convertSize != 0) {
                ConvertNumbers((size + convertSize - 1) / convertSize, convertSize);
            } else if (size > 0) {
                Check(m_output->Copy(m_input, size));
            }
            table.m_offsets[i] = target;
        }
    }

    // Gives a target entry its values: a chunk table from the working
    // tables, other out-of-line values carried from the source. False when
    // the entry is to be left out.
    bool CarryValues(const CEntry& source, CEntry& target, const CChunkTable& strips,
                     const CChunkTable& tiles) {
        if (IsChunkTableTag(source.m_tag)) {
            const CChunkTable& table =
                source.m_tag == kStripOffsets || source.m_tag == kStripByteCounts ? strips : tiles;
            const bool offsets = source.m_tag == table.m_offsetsTag;
            return WriteTable(offsets ? table.m_offsets : table.m_counts, target);
        }
        const int size = source.GetElementSize();
        if (static_cast<long long>(source.m_count) * size <= 4) return true;
        const long long count = source.m_count;
        if (BytesAt(source.m_value, count * size) < count * size) return false;
        Align();
        target.m_value = static_cast<std::uint32_t>(m_output->Tell());
        if (size == 1) {
            Check(m_output->Copy(m_input, count));
        } else if (size == 8 && source.m_type == kTypeDouble) {
            ConvertDoubles(count);
        } else {
            // RATIONAL and SRATIONAL are pairs of 32-bit numbers.
            ConvertNumbers(size == 8 ? 2 * count : count, std::min(size, 4));
        }
        return true;
    }

    bool Swaps() const { return m_swap; }
    void Check(bool written) { m_written = m_written && written; }
    bool Written() const { return m_written; }

private:
    static bool IsBigEndian(ZAZ::CBufferedInputStream* input) {
        return ZAZ::IsValidPointer(input) && input->IsBigEndian();
    }

    // Pads the output with a zero byte to an even position.
    void Align() {
        if (m_output->Tell() % 2 != 0) Check(m_output->WriteChar(0));
    }

    // Positions the input at `offset`; the bytes of a run of `size` there
    // that the source holds.
    long long BytesAt(std::uint32_t offset, long long size) const {
        if (!m_input || !m_input->Seek(offset)) return 0;
        return std::clamp<long long>(m_input->GetLength() - offset, 0, size);
    }

    // `count` numbers of 2 or 4 bytes read in the source's order and written
    // in the target's; a number the source ends in reads with all bits set.
    void ConvertNumbers(long long count, int size) {
        for (long long i = 0; i < count && m_written; ++i) {
            if (size == 2) {
                Check(m_output->WriteShort(static_cast<unsigned short>(m_input->ReadShort())));
            } else {
                Check(m_output->WriteLong(static_cast<unsigned int>(m_input->ReadLong())));
            }
        }
    }

    // Eight-byte numbers reversed as a whole between the orders.
    void ConvertDoubles(long long count) {
        for (long long i = 0; i < count && m_written; ++i) {
            unsigned char bytes[8];
            std::fill(std::begin(bytes), std::end(bytes), 0xFF);
            m_input->Read(bytes, sizeof bytes);
            if (m_swap) std::reverse(std::begin(bytes), std::end(bytes));
            for (unsigned char byte : bytes) Check(m_output->WriteChar(byte));
        }
    }

    // A chunk table as a LONG table; left out when it is empty.
    bool WriteTable(const std::vector<std::uint32_t>& values, CEntry& target) {
        if (values.empty()) return false;
        target.m_type = kTypeLong;
        target.m_count = static_cast<int>(values.size());
        if (values.size() == 1) {
            target.m_value = values[0];
            return true;
        }
        Align();
        target.m_value = static_cast<std::uint32_t>(m_output->Tell());
        for (std::uint32_t value : values) Check(m_output->WriteLong(value));
        return true;
    }

    ZAZ::CBufferedOutputStream* m_output;
    ZAZ::CBufferedInputStream* m_input;  // null when missing
    bool m_swap;
    bool m_written = true;
};

// The bits of one sample: BitsPerSample's first value, 1 when it is absent,
// unreadable or 0.
int BitsPerSample(const CDictionary& source, ZAZ::CBufferedInputStream* input) {
    const CEntry* entry = source.GetEntry(kBitsPerSample);
    int values[kMaxBitsPerSampleValues] = {};
    if (!entry || !entry->GetIntArray(input, kMaxBitsPerSampleValues, values) || values[0] == 0) return 1;
    return values[0];
}

// A packed PageNumber's value word holding `page` followed by zeros.
std::uint32_t PackedPageNumber(const CEntry& entry, int page) {
    const int size = entry.GetElementSize();
    if (size > 2) return entry.m_value;
    const std::uint32_t mask = size == 1 ? 0xFF : 0xFFFF;
    return (static_cast<std::uint32_t>(page) & mask) << (32 - 8 * size);
}

}  // namespace

bool CDictionary::Copy(const CDictionary& source, ZAZ::CBufferedOutputStream* output,
                       ZAZ::CBufferedInputStream* input, int pageNumber) {
    if (source.GetCount() == 0 || !ZAZ::IsValidPointer(output)) return false;
    CDirectoryCopier copier(output, input);
    const CEntry* compression = source.GetEntry(kCompression);
    const bool uncompressed = !compression || compression->m_value <= 1;
    const int bits = BitsPerSample(source, input);
    // Readers take 16-, 32- and 64-bit samples in the file's byte order,
    // also once decompressed: compressed data of that width cannot move to
    // the other order unconverted.
    const bool wideSamples = copier.Swaps() && (bits == 16 || bits == 32 || bits == 64);
    if (wideSamples && !uncompressed) return false;
    const int convertSize = wideSamples ? bits / 8 : 0;

    CChunkTable strips{kStripOffsets, kStripByteCounts, {}, {}};
    CChunkTable tiles{kTileOffsets, kTileByteCounts, {}, {}};
    copier.ReadTable(source, strips);
    copier.ReadTable(source, tiles);
    copier.CopyChunks(strips, convertSize);
    copier.CopyChunks(tiles, convertSize);

    for (int i = 0; i < source.GetCount(); ++i) {
        const CEntry& from = source.GetAt(i);
        if (from.m_tag == kSubIFDs) continue;
        CEntry entry = from;
        entry.m_context = nullptr;
        if (!copier.CarryValues(from, entry, strips, tiles)) continue;
        const bool packed = static_cast<long long>(entry.m_count) * entry.GetElementSize() <= 4;
        if (entry.m_tag == kPageNumber && packed && entry.m_count != 1 && pageNumber >= 0)
            entry.m_value = PackedPageNumber(entry, pageNumber);
        m_entries.push_back(entry);
    }
    const bool written = copier.Written();
    return Write(output) && written;
}

}  // namespace TIFF
