/*
 * Loads a character map table into records, looks up glyphs in segmented subtables, and writes the
 * table back. Loading first gathers the encoding records, then jumps to the subtable of each:
 * formats 0, 2, 4 and 6 are split into word arrays, while 8, 10, 12, 13 and 14 are held as raw
 * bytes that records may share. Storing settles lengths, then offsets, then writes the header and
 * the subtables in that same order. Both directions move the one cursor m_nPos, so the order of
 * reads and writes is the table layout itself.
 */
#include "zidive/fontfile/ttfcmap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "fontfile/ttfdata.h"
#include "radeze/bselog.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

}  // namespace

namespace {

constexpr std::uint32_t kCMapHeaderSize = 4;
constexpr std::uint32_t kCMapRecordSize = 8;
// A subtable's length is a 16-bit field: larger ones cannot be written.
constexpr std::uint64_t kMaxSubtableLength = 0xFFFF;

// Bytes of a subtable of a writable format as the record's fields give it, or
// 0 for any other format.
std::uint64_t SubtableLength(const CEncodingRecord& record) {
    // The sums are taken in 64 bits so that an oversized record shows up as too long instead of
    // wrapping. In format 4 the four segment arrays take segCountX2 bytes each: 3 segments and no
    // glyphs give 16 + 2 * (2 * 6) = 40 bytes.
    switch (record.format) {
        case 0:
            return 262;
        case 2:
            return 6 + 2 * (256 + 4 * std::uint64_t{record.subHeaderCount} + record.glyphCount);
        case 4:
            return 16 + 2 * (2 * std::uint64_t{record.segCountX2} + record.glyphCount);
        case 6:
            return 10 + 2 * std::uint64_t{record.glyphCount};
        default:
            return 0;
    }
}

using CKeptSubtable = std::shared_ptr<const std::vector<unsigned char>>;

// Where the 32-bit length of a subtable of a format not modelled stands, or 0
// for a format not kept.
std::uint32_t KeptLengthOffset(std::uint16_t format) {
    // Formats 8 to 13 have a reserved word between format and length, format 14 has none. Zero can
    // mean "not kept" because the format word itself stands at offset 0.
    switch (format) {
        case 8:
        case 10:
        case 12:
        case 13:
            return 4;
        case 14:
            return 2;
        default:
            return 0;
    }
}

// The bytes of the subtable at offset when its format is kept and it lies
// within the table, else null; subtables already kept are shared.
CKeptSubtable KeepSubtable(const CTable& table, std::uint32_t offset, std::uint16_t format,
                           std::map<std::uint32_t, CKeptSubtable>& kept) {
    const std::uint32_t lengthAt = KeptLengthOffset(format);
    if (lengthAt == 0) return nullptr;
    if (const auto found = kept.find(offset); found != kept.end()) return found->second;
    // Relies on offset lying inside the table, which OnLoad has checked; a larger one would wrap
    // to a huge value here.
    const std::uint64_t present = table.m_nLength - std::uint64_t{offset};
    if (present < lengthAt + 4) return nullptr;
    const unsigned char* p = table.m_pData + offset + lengthAt;
    const std::uint32_t length =
        std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    // A length too short to cover its own field is refused along with one that runs past the
    // table.
    if (length < lengthAt + 4 || length > present) {
        CVRN_LOG_ERROR(sz_Zidive, "Format {:d} cmap of {} bytes reaches past the table.", unsigned{format},
                       length);
        return nullptr;
    }
    const unsigned char* start = table.m_pData + offset;
    // The bytes are copied, so the record does not depend on the table's buffer staying in place.
    CKeptSubtable bytes = std::make_shared<const std::vector<unsigned char>>(start, start + length);
    // Only successes are entered, so another record with the same bad offset is examined and
    // logged again.
    kept.emplace(offset, bytes);
    return bytes;
}

}  // namespace

void CEncodingRecord::Clear() {
    // Swapping with an empty temporary releases the memory, which clear() would leave as capacity.
    // Scalar fields such as format and glyphCount keep their values.
    for (auto* words : {&glyphIdArray, &subHeaderKeys, &endCode, &startCode, &idDelta, &idRangeOffset})
        std::vector<std::uint16_t>().swap(*words);
    std::vector<CSubHeader>().swap(subHeaders);
    kept.reset();
}

std::uint16_t CEncodingRecord::GetGlyph(std::size_t segment, std::uint16_t code) const {
    std::uint16_t glyph = 0;
    GetGlyphs(segment, code, code, &glyph);
    return glyph;
}

// Maps the codes first to last through one format 4 segment. The caller picks the segment and
// provides room for last - first + 1 glyphs; the codes are not compared with the segment's start
// and end here.
void CEncodingRecord::GetGlyphs(std::size_t segment, unsigned first, unsigned last,
                                std::uint16_t* glyphs) const {
    const std::uint16_t delta = At(idDelta, segment);
    const std::uint16_t rangeOffset = At(idRangeOffset, segment);
    if (rangeOffset == 0) {
        // The sum is cut to 16 bits, which lets a delta act as negative: code 65 with delta 65506
        // gives 65571, stored as glyph 35.
        for (unsigned code = first; code <= last; ++code)
            *glyphs++ = static_cast<std::uint16_t>(code + delta);
        return;
    }
    // The offset counts bytes from the segment's own idRangeOffset word, the
    // arithmetic taken modulo 2^16 as readers of the format do.
    const auto base =
        static_cast<std::uint16_t>(segment + rangeOffset / 2 - segCountX2 / 2 - At(startCode, segment));
    // The base turns a code into an index of glyphIdArray. With 4 segments, segment 2 and a range
    // offset of 4, it is 2 + 2 - 4 - startCode, so the segment's first code lands on entry 0. The
    // limit heeds both the count and the array, since the two are separate fields.
    const std::size_t entries = std::min<std::size_t>(glyphCount, glyphIdArray.size());
    for (unsigned code = first; code <= last; ++code) {
        const auto index = static_cast<std::uint16_t>(code + base);
        // An index outside the array yields glyph 0. The delta is not added to 0, so a missing
        // glyph stays missing.
        const std::uint16_t glyph = index < entries ? glyphIdArray[index] : 0;
        *glyphs++ = glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
    }
}

// Returns false only for an empty table. A table whose records cannot be used still loads, with
// fewer records or none.
bool CCMap::OnLoad(CTTF*) {
    m_records.clear();
    numTables = 0;
    if (m_nLength == 0) return false;
    m_nPos = 0;
    version = GetUShort();
    const std::uint16_t announced = GetUShort();
    // The reservation is bounded by the table size, so a false count cannot claim much memory: 84
    // bytes reserve at most 11 records.
    m_records.reserve(std::min<std::uint32_t>(announced, m_nLength / kCMapRecordSize + 1));
    bool outside = false;
    for (std::uint16_t i = 0; i < announced; ++i) {
        CEncodingRecord record;
        record.platformID = NormalisedPlatform(GetUShort());
        record.encodingID = GetUShort();
        record.offset = GetULong();
        // Reaching the end right after a record means no byte is left for any subtable, so the
        // records already gathered are dropped too. A 12-byte table with one record ends here.
        if (m_nPos >= m_nLength) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid cmap table, no cmaps.");
            m_records.clear();
            return true;
        }
        // 64 bits: an offset near 4 GB must not wrap into the table.
        if (std::uint64_t{record.offset} + 2 >= m_nLength) {
            // Only this record is skipped, and the flag gives one message however many offsets are
            // bad.
            outside = true;
            continue;
        }
        m_records.push_back(std::move(record));
    }
    if (outside) CVRN_LOG_ERROR(sz_Zidive, "Encoding offset points outside of cmap table.");
    std::map<std::uint32_t, CKeptSubtable> kept;
    // Needs a second pass because ReadSubtable moves the cursor away from the record list.
    for (CEncodingRecord& record : m_records) {
        ReadSubtable(record);
        record.kept = KeepSubtable(*this, record.offset, record.format, kept);
    }
    // Counts the records retained, which can be fewer than the table announced.
    numTables = static_cast<std::uint16_t>(m_records.size());
    return true;
}

void CCMap::ReadWords(std::vector<std::uint16_t>& words, std::size_t count) {
    words.assign(count, 0);
    for (std::uint16_t& word : words) word = GetUShort();
}

void CCMap::ReadSubtable(CEncodingRecord& record) {
    m_nPos = record.offset;
    record.format = GetUShort();
    // For other formats just the format word is taken; their length is not a 16-bit field at this
    // place, and KeepSubtable reads it instead.
    if (record.format != 0 && record.format != 2 && record.format != 4 && record.format != 6) return;
    record.length = GetUShort();
    record.language = GetUShort();
    switch (record.format) {
        case 0:
            // Single bytes are widened to words so that format 0 uses the same array as the
            // others.
            record.glyphIdArray.resize(256);
            for (std::uint16_t& glyph : record.glyphIdArray) glyph = static_cast<std::uint16_t>(GetByte());
            break;
        case 2:
            ReadFormat2(record);
            break;
        case 4:
            ReadFormat4(record);
            break;
        case 6:
            record.firstCode = GetUShort();
            record.glyphCount = GetUShort();
            ReadWords(record.glyphIdArray, record.glyphCount);
            break;
    }
}

void CCMap::ReadFormat2(CEncodingRecord& record) {
    ReadWords(record.subHeaderKeys, 256);
    // Keys are byte offsets into the subheaders, 8 bytes each, so the largest key tells how many
    // there are: 24 means 4.
    const std::uint16_t largestKey =
        *std::max_element(record.subHeaderKeys.begin(), record.subHeaderKeys.end());
    const int count = largestKey / 8 + 1;
    const std::int64_t used = std::int64_t{m_nPos} - record.offset;
    // With 4 subheaders the keys end at 518 and the subheaders at 550, so a length of 550 or less
    // leaves the record with its keys alone.
    if (used + 8 * count >= record.length) {
        record.subHeaderCount = 0;
        return;
    }
    record.subHeaderCount = static_cast<std::uint16_t>(count);
    record.subHeaders.resize(count);
    // A range offset counts from its own word, so that word and the subheaders after it are
    // subtracted. For the first of 2 subheaders, offset 10 gives (10 - 2 - 8) / 2 = 0, and 94
    // entries then reach 94 glyphs.
    int glyphs = 0;
    for (int i = 0; i < count; ++i) {
        CEncodingRecord::CSubHeader& header = record.subHeaders[i];
        header.firstCode = GetUShort();
        header.entryCount = GetUShort();
        header.idDelta = static_cast<std::int16_t>(GetUShort());
        header.idRangeOffset = GetUShort();
        // One past the last glyph-array entry this subheader reaches.
        glyphs = std::max(glyphs, (header.idRangeOffset - 2 - (8 * (count - i) - 8)) / 2 + header.entryCount);
    }
    const std::int64_t wordsLeft = (std::int64_t{record.length} - (std::int64_t{m_nPos} - record.offset)) / 2;
    // The subheaders stay, but no glyphs are read when they would pass the declared length. What
    // remains is at most 32,767 words, so the cast below cannot lose bits.
    if (glyphs > wordsLeft) return;
    record.glyphCount = static_cast<std::uint16_t>(glyphs);
    ReadWords(record.glyphIdArray, record.glyphCount);
}

void CCMap::ReadFormat4(CEncodingRecord& record) {
    record.segCountX2 = GetUShort();
    record.searchRange = GetUShort();
    record.entrySelector = GetUShort();
    record.rangeShift = GetUShort();
    std::size_t segments = record.segCountX2 / 2;
    ReadWords(record.endCode, segments);
    record.reservedPad = GetUShort();
    record.startCode.assign(segments, 0);
    for (std::size_t i = 0; i < segments; ++i) {
        // A table that ends among the start codes is cut to the segments read so far, and the
        // later arrays are read at that shorter size.
        if (m_nPos >= m_nLength) {
            segments = i;
            record.segCountX2 = static_cast<std::uint16_t>(2 * i);
            break;
        }
        record.startCode[i] = GetUShort();
    }
    ReadWords(record.idDelta, segments);
    ReadWords(record.idRangeOffset, segments);
    // Each array has room for the closing segment 0xFFFF, which is added
    // unless 32,767 segments leave no room for it.
    for (auto* words : {&record.endCode, &record.startCode, &record.idDelta, &record.idRangeOffset})
        words->resize(segments + 1);
    // One more segment on top of 0xFFFE would wrap the doubled count to 0. In the added segment,
    // 0xFFFF plus delta 1 wraps to glyph 0. When none is added the arrays keep a spare last slot,
    // so segCountX2 and not their size gives the count.
    if (segments > 0 && record.endCode[segments - 1] != 0xFFFF && record.segCountX2 < 0xFFFE) {
        record.endCode[segments] = record.startCode[segments] = 0xFFFF;
        record.idDelta[segments] = 1;
        record.idRangeOffset[segments] = 0;
        record.segCountX2 = static_cast<std::uint16_t>(record.segCountX2 + 2);
    }
    // The past-the-end marker is not a real position and is replaced by the table's end before the
    // subtraction.
    const std::int64_t position = m_nPos == kPastEnd ? m_nLength : m_nPos;
    const std::int64_t left = std::min<std::int64_t>(std::int64_t{record.offset} + record.length - position,
                                                     std::int64_t{m_nLength} - position);
    // The glyph array has no count of its own and takes whatever is left: a length of 60 with 3
    // segments leaves 60 - 40 = 20 bytes, or 10 glyphs. A negative rest becomes 0.
    record.glyphCount = static_cast<std::uint16_t>(std::max<std::int64_t>(0, left) / 2);
    ReadWords(record.glyphIdArray, record.glyphCount);
}

namespace {

// Sets the length of a record of a modelled format (0: not written); false
// when the record is not written.
bool PrepareRecord(CEncodingRecord& record) {
    if (record.kept) return true;
    const std::uint64_t length = SubtableLength(record);
    if (length == 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Unable to serialize format {:d} cmap.", unsigned{record.format});
    } else if (length > kMaxSubtableLength) {
        CVRN_LOG_ERROR(sz_Zidive, "Format {:d} cmap of {} bytes exceeds 65535 bytes.",
                       unsigned{record.format}, static_cast<unsigned long long>(length));
    }
    // Zero marks a record to skip, both for formats that cannot be written and for subtables that
    // are too long.
    record.length = length > kMaxSubtableLength ? 0 : static_cast<std::uint16_t>(length);
    return record.length != 0;
}

bool IsWritten(const CEncodingRecord& record) {
    // Meaningful only after PrepareRecord, since until then length still holds the value from
    // loading.
    return record.kept || record.length != 0;
}

}  // namespace

bool CCMap::OnStore(CTTF*) {
    // The count may be lowered to store fewer records, but never reaches beyond those held.
    const std::size_t held = std::min<std::size_t>(numTables, m_records.size());
    std::uint32_t written = 0;
    for (std::size_t i = 0; i < held; ++i) written += PrepareRecord(m_records[i]);
    // Kept subtables that records share are written once.
    const std::uint32_t header = kCMapHeaderSize + kCMapRecordSize * written;
    // Subtables begin right after the written records: 3 of them give 4 + 24 = 28. Skipped records
    // take no room.
    std::uint64_t offset = header;
    std::map<const std::vector<unsigned char>*, std::uint64_t> placed;
    for (std::size_t i = 0; i < held; ++i) {
        CEncodingRecord& record = m_records[i];
        if (record.kept) {
            // Sharing is judged by pointer, not content. A block seen before keeps its first
            // offset and adds nothing to the size.
            const auto [place, added] = placed.try_emplace(record.kept.get(), offset);
            record.offset = static_cast<std::uint32_t>(place->second);
            if (added) offset += record.kept->size();
        } else {
            record.offset = static_cast<std::uint32_t>(offset);
            offset += record.length;
        }
    }
    // The offsets above were already cut to 32 bits, so this test must come before anything is
    // written.
    if (offset > 0xFFFFFFFF) {
        CVRN_LOG_ERROR(sz_Zidive, "cmap of {} bytes exceeds 4 GB.", static_cast<unsigned long long>(offset));
        return false;
    }
    StartStore(*this, static_cast<std::uint32_t>(offset));
    PutUShort(version);
    PutUShort(static_cast<std::uint16_t>(written));
    for (std::size_t i = 0; i < held; ++i) {
        const CEncodingRecord& record = m_records[i];
        if (!IsWritten(record)) continue;
        PutUShort(record.platformID);
        PutUShort(record.encodingID);
        PutULong(record.offset);
    }
    std::set<const std::vector<unsigned char>*> keptWritten;
    // Must walk the records in the same order as the placing loop, with a shared block written at
    // its first use, or the stored offsets would point at the wrong bytes.
    for (std::size_t i = 0; i < held; ++i) {
        const CEncodingRecord& record = m_records[i];
        if (!record.kept) {
            if (record.length != 0) WriteSubtable(record);
        } else if (keptWritten.insert(record.kept.get()).second) {
            std::memcpy(m_pData + m_nPos, record.kept->data(), record.kept->size());
            // The direct copy bypasses the Put calls, so the cursor has to be advanced by hand.
            m_nPos += static_cast<std::uint32_t>(record.kept->size());
        }
    }
    return true;
}

void CCMap::WriteWords(const std::vector<std::uint16_t>& words, std::size_t count) {
    // The count, not the vector's size, decides how many words go out, which keeps the output
    // equal to the computed length.
    for (std::size_t i = 0; i < count; ++i) PutUShort(At(words, i));
}

// Has to emit exactly record.length bytes, because the offsets of later subtables were derived
// from it.
void CCMap::WriteSubtable(const CEncodingRecord& record) {
    PutUShort(record.format);
    PutUShort(record.length);
    PutUShort(record.language);
    switch (record.format) {
        case 0:
            for (unsigned code = 0; code < 256; ++code) {
                const std::uint16_t glyph = At(record.glyphIdArray, code);
                if (glyph > 255)
                    CVRN_LOG_ERROR(sz_Zidive, "Byte overflow in format 0 cmap (CID {:d}, GID {:d}).", code,
                                   unsigned{glyph});
                // Only the low byte fits: glyph 300 is logged and stored as 44.
                PutByte(static_cast<unsigned char>(glyph));
            }
            break;
        case 2:
            WriteWords(record.subHeaderKeys, 256);
            for (std::size_t i = 0; i < record.subHeaderCount; ++i) {
                const CEncodingRecord::CSubHeader header =
                    i < record.subHeaders.size() ? record.subHeaders[i] : CEncodingRecord::CSubHeader{};
                PutUShort(header.firstCode);
                PutUShort(header.entryCount);
                PutUShort(static_cast<std::uint16_t>(header.idDelta));
                PutUShort(header.idRangeOffset);
            }
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
        case 4: {
            const unsigned segments = record.segCountX2 / 2u;
            // The search fields are worked out anew from the segment count, and the loaded ones
            // are ignored. For 5 segments, power 4 and log 2 give 8, 2 and 10 - 8 = 2.
            const auto [power, log] = segments == 0 ? std::pair{0u, 0u} : PowerBelow(segments);
            PutUShort(record.segCountX2);
            PutUShort(static_cast<std::uint16_t>(2 * power));
            PutUShort(static_cast<std::uint16_t>(log));
            PutUShort(static_cast<std::uint16_t>(record.segCountX2 - 2 * power));
            WriteWords(record.endCode, segments);
            PutUShort(record.reservedPad);
            WriteWords(record.startCode, segments);
            WriteWords(record.idDelta, segments);
            WriteWords(record.idRangeOffset, segments);
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
        }
        case 6:
            PutUShort(record.firstCode);
            PutUShort(record.glyphCount);
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
    }
}

}  // namespace TTF
