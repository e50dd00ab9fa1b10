/*
 * Rebuilds an ordinary JPEG stream from an image that uses TIFF's old JPEG tags, and copies JPEG
 * streams while noting what their segments say. ScanJPEG condenses a run of markers into flags,
 * from which ReadInterchange decides what the interchange data supply; ReadTables fetches the
 * remaining tables through their tags. GetStream drives these steps, then hands out a chunk that
 * is already complete or lets WriteStream and WriteChunks assemble one in memory. SRebuild carries
 * the decisions from the readers to the writers, so it must be filled before writing begins.
 * CJPEGCopier works on such a stream afterwards and leaves sizes, positions and colour information
 * in its fields.
 */
#include "cvrntiff/tifjpeg.h"

#include <algorithm>

#include "cvrntiff/tifdocument.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"

namespace TIFF {
namespace {

// The flag a segment of that marker code and length sets.
int SegmentFlag(int code, int length) {
    // The length field counts its own two bytes, so a body starts at length 3.
    const bool body = length > 2;
    switch (code) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
            // An empty frame header merely sets no flag, whereas the empty table and scan segments
            // below are marked faulty.
            return body ? CJPEGExtractor::kFrameHeader : 0;
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            // Arithmetic-coded frames get their own flag, so FindCompleteChunk, which asks for
            // kFrameHeader, does not accept them.
            return CJPEGExtractor::kArithmeticFrame;
        case 0xDB:
            return body ? CJPEGExtractor::kQuantizationTable : CJPEGExtractor::kFaultySegment;
        case 0xC4:
            return body ? CJPEGExtractor::kHuffmanTable : CJPEGExtractor::kFaultySegment;
        case 0xDD:
            return body ? CJPEGExtractor::kRestartInterval : CJPEGExtractor::kFaultySegment;
        case 0xDA:
            return body ? CJPEGExtractor::kStartOfScan : CJPEGExtractor::kFaultySegment;
        default:
            return 0;
    }
}

// These are the segments whose truncation sets kFaultySegment; another segment cut short ends the
// scan without it.
bool IsTableOrScan(int code) {
    return code == 0xDB || code == 0xC4 || code == 0xDD || code == 0xDA;
}

}  // namespace

CJPEGExtractor::CJPEGExtractor(const CImage* image) : m_image(image) {}

CJPEGExtractor::~CJPEGExtractor() = default;

// Returns the absolute position after the last item counted, or 0 when no start of image stands at
// the offset. The position is counted by hand beside the reads, so each byte consumed must also be
// added to it.
long long CJPEGExtractor::ScanJPEG(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long length,
                                   int& flags) {
    flags = 0;
    if (!ZAZ::IsValidPointer(stream) || length < 2 || !stream->Seek(offset)) return 0;
    if (stream->ReadChar() != 0xFF || stream->ReadChar() != 0xD8) return 0;
    flags = kStartOfImage;
    long long position = offset + 2;
    // Written as a difference so that no end is computed that could wrap.
    const auto inside = [&] { return static_cast<unsigned long long>(position - offset) < length; };
    // The limit is tested only between items. A segment that starts inside is skipped whole, so
    // the result can lie beyond offset + length.
    while (inside()) {
        int byte = stream->ReadChar();
        if (byte < 0) break;
        ++position;
        if (byte != 0xFF) continue;  // entropy-coded data
        while ((byte = stream->ReadChar()) == 0xFF) ++position;
        if (byte < 0) {
            flags |= kFaultySegment;
            break;
        }
        ++position;
        // A stuffed zero, TEM and the restart markers have no length field; reading one here would
        // swallow the coded data that follow.
        if (byte == 0x00 || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD7)) continue;
        if (byte == 0xD8) {
            flags |= kStartOfImage;
            continue;
        }
        // Both bytes of the end marker are already counted, which is why ReadInterchange takes off
        // 2 when it sees this flag.
        if (byte == 0xD9) {
            flags |= kEndOfImage;
            break;
        }
        const int high = stream->ReadChar();
        const int low = high < 0 ? -1 : stream->ReadChar();
        if (low < 0) {
            if (IsTableOrScan(byte)) flags |= kFaultySegment;
            // When only the second length byte is missing, the first one has been read and is
            // counted.
            position += high < 0 ? 0 : 1;
            break;
        }
        // Bytes 0x00 0x43 give 67, the length of a segment with one 8-bit quantisation table: 2 +
        // 1 + 64.
        const int segment = high << 8 | low;
        flags |= SegmentFlag(byte, segment);
        // The length counts its own two bytes; 0 counts them still.
        position += segment == 0 ? 2 : segment;
        // A segment that the data cut short is faulty. A stream is never
        // sought beyond its end, which would grow a writable one.
        const long long end = stream->GetLength();
        if ((end >= 0 && position > end) || !stream->Seek(position)) {
            if (IsTableOrScan(byte)) flags |= kFaultySegment;
            break;
        }
    }
    return position;
}

namespace {

enum : TTag {
    kInterchangeFormat = 513,
    kInterchangeLength = 514,
    kRestartIntervalTag = 515,
    kQTables = 519,
    kDCTables = 520,
    kACTables = 521,
    kSubsampling = 530,
};

// Side of a DCT block in samples; GetStream multiplies it by the sampling factors to get the size
// of an MCU.
constexpr int kBlockSide = 8;
// One byte for each of the 64 coefficients, so the tables are written with the 8-bit precision
// code.
constexpr int kQuantizationBytes = 64;
// A Huffman table begins with the number of codes of each length from 1 to 16; their sum tells how
// many values follow.
constexpr int kCodeLengths = 16;

// Succeeds only when all the bytes were read. The vector is resized first, so after a failure its
// size says nothing about what arrived.
bool ReadBytes(ZAZ::CBufferedInputStream* input, long long offset, std::size_t count,
               std::vector<unsigned char>& bytes) {
    bytes.resize(count);
    return input->Seek(offset) && input->ReadAll(bytes.data(), static_cast<unsigned long>(count)) == count;
}

void WriteMarker(ZAZ::CBufferedOutputStream* out, int code) {
    out->WriteChar(0xFF);
    out->WriteChar(code);
}

}  // namespace

// What the rebuilt stream is made of.
struct CJPEGExtractor::SRebuild {
    int width = 0;
    int height = 0;
    int bits = 0;
    int components = 0;
    // 2 by 2 is TIFF's default subsampling and stays in force unless the tag holds exactly two
    // values. Both factors are ignored when ycbcr is false.
    int h = 2;
    int v = 2;
    bool ycbcr = false;
    // 0 means that WriteChunks writes no restart interval, either because none is needed or
    // because the interchange data bring their own.
    int restartInterval = 0;
    // Interchange data: where it is and which parts it supplies.
    long long interchangeOffset = 0;
    // 0 means that no interchange data are used; GetStream and WriteStream both branch on it.
    long long interchangeLength = 0;
    bool tablesFromInterchange[3] = {false, false, false};  // quantisation, Huffman, restart
    bool interchangeHasScan = false;
    // Per kind (quantisation, DC, AC): table index of each component and the
    // tables' bytes.
    int tableIndex[3][kMaxComponents] = {};
    // A quantisation table is 64 bytes; a Huffman table is its 16 code counts followed directly by
    // its values.
    std::vector<std::vector<unsigned char>> tables[3];
};

// Returns true on every path: unusable interchange data simply leave the defaults, which make the
// later steps build everything from the tags.
bool CJPEGExtractor::ReadInterchange(SRebuild& rebuild) {
    const CImage& image = *m_image;
    const std::vector<int> offset = image.GetValues(kInterchangeFormat, 1);
    const std::vector<int> length = image.GetValues(kInterchangeLength, 1);
    if (offset.empty() || length.empty() || offset[0] == 0 || length[0] == 0) return true;
    // Widened through 32 unsigned bits, because an offset from 2 GiB upwards is negative as an
    // int.
    const long long start = static_cast<std::uint32_t>(offset[0]);
    int flags = 0;
    const long long end =
        ScanJPEG(image.GetDocument()->GetInput(), start, static_cast<std::uint32_t>(length[0]), flags);
    if (end == 0) return true;
    // Without a frame header its quantisation tables cannot be placed.
    const int counted = (flags & kFrameHeader) ? 0x38 : 0x30;
    // With none of the counted parts present, interchangeLength stays 0 and the data are ignored
    // as a whole.
    if ((flags & counted) == 0) return true;
    rebuild.interchangeOffset = start;
    // An end of image in it would end the rebuilt stream early.
    rebuild.interchangeLength = end - start - ((flags & kEndOfImage) ? 2 : 0);
    rebuild.tablesFromInterchange[0] = (flags & counted & kQuantizationTable) != 0;
    rebuild.tablesFromInterchange[1] = (flags & kHuffmanTable) != 0;
    rebuild.tablesFromInterchange[2] = (flags & kRestartInterval) != 0;
    rebuild.interchangeHasScan = (flags & kStartOfScan) != 0;
    return true;
}

// Looks for a sole strip or tile that is a full JPEG by itself. A missing end of image does not
// disqualify it; null makes GetStream go on to rebuild.
ZAZ::IByteStream* CJPEGExtractor::FindCompleteChunk() {
    const CImage& image = *m_image;
    constexpr int kComplete =
        kStartOfImage | kFrameHeader | kQuantizationTable | kHuffmanTable | kStartOfScan;
    const auto check = [&](int offset, int count) -> ZAZ::IByteStream* {
        int flags = 0;
        if (ScanJPEG(image.GetDocument()->GetInput(), static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(count), flags) == 0 ||
            (flags & kComplete) != kComplete)
            return nullptr;
        return image.GetChunkWindow(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(count));
    };
    if (image.m_stripCount == 1) return check(image.m_stripOffsets[0], image.m_stripByteCounts[0]);
    if (image.m_stripCount == 0 && image.m_tileCount == 1)
        return check(image.m_tileOffsets[0], image.m_tileByteCounts[0]);
    return nullptr;
}

// Fills tableIndex and tables for each kind that the interchange data lack. A missing tag or an
// incomplete table makes it fail, and GetStream then gives up.
bool CJPEGExtractor::ReadTables(SRebuild& rebuild) {
    const CImage& image = *m_image;
    ZAZ::CBufferedInputStream* input = image.GetDocument()->GetInput();
    static constexpr TTag kTags[3] = {kQTables, kDCTables, kACTables};
    for (int kind = 0; kind < 3; ++kind) {
        // DC and AC tables share one flag, so the interchange data supply both kinds or neither.
        if (rebuild.tablesFromInterchange[kind == 0 ? 0 : 1]) continue;
        const std::vector<int> offsets = image.GetValues(kTags[kind], kMaxTables);
        if (offsets.empty()) return false;
        int tables = 0;
        for (int i = 0; i < rebuild.components; ++i) {
            // Components beyond the entries take the last table.
            const int own =
                offsets[static_cast<std::size_t>(std::min<int>(i, static_cast<int>(offsets.size()) - 1))];
            // Components with equal offsets share a table. Offsets 500, 600, 600 give the indices
            // 0, 1, 1, and two tables are read.
            const int first =
                static_cast<int>(std::find(offsets.begin(), offsets.end(), own) - offsets.begin());
            rebuild.tableIndex[kind][i] = first;
            // Indices refer to the offsets array, so every table up to the highest one used is
            // loaded, even if one in between is a duplicate. Otherwise the indices would not match
            // the written tables.
            tables = std::max(tables, first + 1);
        }
        for (int j = 0; j < tables; ++j) {
            const long long at = static_cast<std::uint32_t>(offsets[static_cast<std::size_t>(j)]);
            std::vector<unsigned char>& table = rebuild.tables[kind].emplace_back();
            if (kind == 0) {
                if (!ReadBytes(input, at, kQuantizationBytes, table)) return false;
                continue;
            }
            if (!ReadBytes(input, at, kCodeLengths, table)) return false;
            // Counts that add up to 12 mean 12 values, and a table of 28 bytes in the end.
            std::size_t codes = 0;
            for (unsigned char count : table) codes += count;
            std::vector<unsigned char> values;
            if (!ReadBytes(input, at + kCodeLengths, codes, values)) return false;
            // Counts followed by values is also the layout of a Huffman segment, so WriteStream
            // can copy the table in one piece.
            table.insert(table.end(), values.begin(), values.end());
        }
    }
    return true;
}

// The result is kept in m_result, so later calls return the same stream object, with its current
// position, instead of rebuilding it. The caller gets a reference of its own; null means that the
// image could not be rebuilt.
ZAZ::IByteStream* CJPEGExtractor::GetStream() {
    if (m_result) return ZAZ::CObjectPtr<ZAZ::IByteStream>(m_result).Detach();
    if (!m_image || !ZAZ::IsValidPointer(m_image->GetDocument()) || !m_image->GetDocument()->GetInput())
        return nullptr;
    const CImage& image = *m_image;
    SRebuild rebuild;
    ReadInterchange(rebuild);
    // A complete chunk is considered only without usable interchange data, which would otherwise
    // have to be put in front of it.
    if (rebuild.interchangeLength == 0) {
        m_result.Attach(FindCompleteChunk());
        if (m_result) return ZAZ::CObjectPtr<ZAZ::IByteStream>(m_result).Detach();
    }
    // After this, WriteChunks meets several chunks only when they are strips.
    if (image.m_tileCount > 1 && image.m_stripCount == 0) return nullptr;
    rebuild.width = image.GetWidth();
    rebuild.height = image.GetHeight();
    rebuild.bits = image.GetBitsPerSample();
    rebuild.components = image.GetSamplesPerPixel();
    rebuild.ycbcr = image.GetPhotometric() == kYCbCr;
    if (rebuild.ycbcr) {
        const CEntry* entry = image.GetDictionary().GetEntry(kSubsampling);
        const std::vector<int> factors = image.GetValues(kSubsampling, 2);
        if (entry && entry->m_count == 2 && factors.size() == 2) {
            rebuild.h = factors[0];
            rebuild.v = factors[1];
        }
        // JPEG allows factors from 1 to 4, and each has to fit in half a byte of the frame header.
        if (rebuild.h < 1 || rebuild.h > 4 || rebuild.v < 1 || rebuild.v > 4) return nullptr;
    }
    // The frame header stores each side in 16 bits, and the index arrays of SRebuild end at
    // kMaxComponents.
    if (rebuild.components <= 0 || rebuild.components > kMaxComponents || rebuild.width <= 0 ||
        rebuild.width > 0xFFFF || rebuild.height <= 0 || rebuild.height > 0xFFFF)
        return nullptr;
    if (!ReadTables(rebuild)) return nullptr;
    const std::vector<int> interval = image.GetValues(kRestartIntervalTag, 1);
    // An interval inside the interchange data takes precedence over the tag.
    if (!rebuild.tablesFromInterchange[2]) {
        rebuild.restartInterval = interval.empty() ? 0 : interval[0];
        // Strips are joined with restart markers, which a decoder expects exactly at the
        // interval's end. Without a stated interval it is therefore derived from the strip size.
        if (rebuild.restartInterval == 0 && image.m_stripCount > 1) {
            // One restart interval per strip: the MCUs of one strip.
            const long long mcuWidth = kBlockSide * (rebuild.ycbcr ? rebuild.h : 1);
            const long long mcuHeight = kBlockSide * (rebuild.ycbcr ? rebuild.v : 1);
            // Both quotients are rounded up. A width of 1000 with 2 by 2 factors and 16 rows a
            // strip gives 63 * 1 = 63 MCUs. The cap is the largest value of the 16-bit field.
            rebuild.restartInterval = static_cast<int>(
                std::min<long long>(0xFFFF, ((rebuild.width + mcuWidth - 1) / mcuWidth) *
                                                ((image.m_rowsPerStrip + mcuHeight - 1) / mcuHeight)));
        }
    }
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream(0ul, 8192));
    {
        // The writer lives in a block of its own so that it is gone, with nothing left in its
        // buffer, before the memory is rewound for reading.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> out(new ZAZ::CBufferedOutputStream(memory, true));
        WriteStream(rebuild, out);
    }
    memory->Reset();
    m_result = memory;
    return ZAZ::CObjectPtr<ZAZ::IByteStream>(m_result).Detach();
}

// Writes the parts in the order a decoder needs them: start of image, frame header and
// quantisation tables, Huffman tables, then scan data and end of image. Each part that the
// interchange data supply is left out.
void CJPEGExtractor::WriteStream(const SRebuild& rebuild, ZAZ::CBufferedOutputStream* out) {
    ZAZ::CBufferedInputStream* input = m_image->GetDocument()->GetInput();
    if (rebuild.interchangeLength > 0) {
        std::vector<unsigned char> bytes;
        // The interchange data begin with their own start of image, so the marker is written only
        // in the other branch.
        if (ReadBytes(input, rebuild.interchangeOffset, static_cast<std::size_t>(rebuild.interchangeLength),
                      bytes))
            out->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    } else {
        WriteMarker(out, 0xD8);
    }
    const int n = rebuild.components;
    // This flag covers the frame header as well as the tables, since ReadInterchange does not
    // count quantisation tables that lack a frame header.
    if (!rebuild.tablesFromInterchange[0]) {
        WriteMarker(out, 0xC0);
        // 8 is the length field, precision, height, width and component count; each component adds
        // 3 bytes, so three of them give 17.
        out->WriteShort(static_cast<unsigned short>(8 + 3 * n));
        out->WriteChar(rebuild.bits);
        out->WriteShort(static_cast<unsigned short>(rebuild.height));
        out->WriteShort(static_cast<unsigned short>(rebuild.width));
        out->WriteChar(n);
        for (int i = 0; i < n; ++i) {
            // Components are numbered from 0, and the scan header in WriteChunks must use the same
            // numbers.
            out->WriteChar(i);
            // Only the first component of a YCbCr image carries the factors, as in 0x22 for 2 by
            // 2; the others are 1 by 1.
            out->WriteChar(i == 0 && rebuild.ycbcr ? rebuild.h << 4 | rebuild.v : 0x11);
            out->WriteChar(rebuild.tableIndex[0][i]);
        }
        WriteMarker(out, 0xDB);
        // Each table takes a selector byte and 64 values, so two tables give 132.
        out->WriteShort(static_cast<unsigned short>(2 + 65 * rebuild.tables[0].size()));
        for (std::size_t j = 0; j < rebuild.tables[0].size(); ++j) {
            out->WriteChar(static_cast<int>(j));
            out->Write(rebuild.tables[0][j].data(), kQuantizationBytes);
        }
    }
    if (!rebuild.tablesFromInterchange[1]) {
        // The total must be known before the first table is written. Tables of 28 and 178 bytes
        // give 2 + 29 + 179 = 210.
        std::size_t length = 2;
        for (int kind = 1; kind < 3; ++kind)
            for (const auto& table : rebuild.tables[kind]) length += 1 + table.size();
        WriteMarker(out, 0xC4);
        out->WriteShort(static_cast<unsigned short>(length));
        for (int kind = 1; kind < 3; ++kind)
            for (std::size_t j = 0; j < rebuild.tables[kind].size(); ++j) {
                // The high half of the selector is the class: DC table 1 is written as 0x01, AC
                // table 1 as 0x11.
                out->WriteChar(static_cast<int>(j) + (kind == 2 ? 0x10 : 0));
                out->Write(rebuild.tables[kind][j].data(),
                           static_cast<unsigned long>(rebuild.tables[kind][j].size()));
            }
    }
    WriteChunks(rebuild, out);
    WriteMarker(out, 0xD9);
}

// Writes the restart interval and scan header where needed, then the strips or the tile as one
// scan.
void CJPEGExtractor::WriteChunks(const SRebuild& rebuild, ZAZ::CBufferedOutputStream* out) {
    const CImage& image = *m_image;
    const bool strips = image.m_stripCount > 0;
    if (strips && rebuild.restartInterval != 0) {
        WriteMarker(out, 0xDD);
        out->WriteShort(4);
        out->WriteShort(static_cast<unsigned short>(rebuild.restartInterval));
    }
    if (!rebuild.interchangeHasScan) {
        const int n = rebuild.components;
        WriteMarker(out, 0xDA);
        // Three components give 12: 6 fixed bytes and 2 for each component.
        out->WriteShort(static_cast<unsigned short>(6 + 2 * n));
        out->WriteChar(n);
        for (int i = 0; i < n; ++i) {
            out->WriteChar(i);
            out->WriteChar(rebuild.tableIndex[1][i] << 4 | rebuild.tableIndex[2][i]);
        }
        // A full sequential scan: coefficients 0 to 63 without successive approximation.
        out->WriteChar(0x00);
        out->WriteChar(0x3F);
        out->WriteChar(0x00);
    }
    const std::vector<int>& offsets = strips ? image.m_stripOffsets : image.m_tileOffsets;
    const std::vector<int>& counts = strips ? image.m_stripByteCounts : image.m_tileByteCounts;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Restart markers count from 0xD0 to 0xD7 and start over, so chunk 8 follows 0xD7 and
        // chunk 9 follows 0xD0 again. The marker is written even if the chunk has no window, which
        // keeps the numbering in step.
        if (i > 0) WriteMarker(out, 0xD0 + static_cast<int>((i - 1) % 8));
        const ZAZ::CObjectPtr<ZAZ::IByteStream> window = Adopt(image.GetChunkWindow(
            static_cast<std::uint32_t>(offsets[i]), static_cast<std::uint32_t>(counts[i])));
        if (window) out->Copy(window);
    }
}

// ---- CJPEGCopier

CJPEGCopier::CJPEGCopier(const CImage* image) : m_image(image) {}

CJPEGCopier::~CJPEGCopier() = default;

// Replaces the provisional count of 0 by the length of the run just ended. Without an open run it
// does nothing, so it can be called at every marker.
void CJPEGCopier::CloseStrip(long long position) {
    if (!m_inStrip) return;
    m_stripByteCounts.back() = position - m_stripOffsets.back();
    m_inStrip = false;
}

// Clears the results of an earlier call first, and returns true even for invalid streams, so
// callers must look at the recorded fields. Reading stops at the end of image.
bool CJPEGCopier::Copy(ZAZ::CBufferedOutputStream* out, ZAZ::IByteStream* in) {
    *this = CJPEGCopier(m_image);
    if (!ZAZ::IsValidPointer(out) || !ZAZ::IsValidPointer(in)) return true;
    // JPEG fields are big-endian, so the writer is switched for the copy and put back afterwards.
    const bool wasBigEndian = out->IsBigEndian();
    out->SetBigEndian(true);
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> reader(
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(in), true, 8192));
    bool ended = false;
    for (int byte; !ended && (byte = reader->ReadChar()) >= 0;) {
        // -2 stands for an ordinary data byte, which keeps it apart from the negative result at
        // the end of input.
        int marker = byte == 0xFF ? reader->ReadChar() : -2;
        while (marker == 0xFF) marker = reader->ReadChar();
        if (marker < 0 && byte == 0xFF) break;
        // A stuffed 0xFF 0x00 is data, not a marker, and is written as a pair again.
        if (byte != 0xFF || marker == 0x00) {
            if (!m_inStrip) {
                m_stripOffsets.push_back(out->Tell());
                m_stripByteCounts.push_back(0);
                m_inStrip = true;
            }
            out->WriteChar(byte);
            if (byte == 0xFF) out->WriteChar(0x00);
            continue;
        }
        // Restart markers end a run as well, so each restart interval is recorded as a strip of
        // its own.
        CloseStrip(out->Tell());
        // Taken before the marker is written, so m_length includes the start of image.
        if (marker == 0xD8) m_start = out->Tell();
        if (marker == 0xD9) {
            WriteMarker(out, 0xD9);
            ended = true;
        } else if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            WriteMarker(out, marker);
        } else {
            CopySegment(marker, reader, out);
        }
    }
    // Data that stop without an end marker get one here, after the open strip has been closed.
    if (!ended) {
        CloseStrip(out->Tell());
        WriteMarker(out, 0xD9);
    }
    m_length = out->Tell() - m_start;
    out->SetBigEndian(wasBigEndian);
    return true;
}

// Application and comment segments are recorded but not written; other segments are copied and
// then recorded with their place in the output.
void CJPEGCopier::CopySegment(int marker, ZAZ::CBufferedInputStream* in, ZAZ::CBufferedOutputStream* out) {
    const int high = in->ReadChar();
    const int low = high < 0 ? -1 : in->ReadChar();
    if (low < 0) return;
    const int length = high << 8 | low;
    std::vector<unsigned char> body(static_cast<std::size_t>(std::max(length - 2, 0)));
    // Shrunk to the bytes that arrived, so that RecordSegment does not take the zero filling for
    // content.
    body.resize(in->ReadAll(body.data(), static_cast<unsigned long>(body.size())));
    const bool application = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    if (application) {
        RecordSegment(marker, body, 0);
        return;
    }
    WriteMarker(out, marker);
    if (length <= 2) return;
    out->WriteShort(static_cast<unsigned short>(length));
    // Measured after the length field, so that recorded positions point into the body.
    const long long bodyPosition = out->Tell();
    out->Write(body.data(), static_cast<unsigned long>(body.size()));
    RecordSegment(marker, body, bodyPosition);
}

void CJPEGCopier::RecordSegment(int marker, const std::vector<unsigned char>& body, long long bodyPosition) {
    const std::size_t size = body.size();
    // Reads past the end give 0, so a short segment yields zero fields.
    const auto at = [&](std::size_t i) { return i < size ? body[i] : 0; };
    // Five bytes are compared, which includes the zero that ends the name.
    if (marker == 0xE0 && size >= 5 && std::equal(body.begin(), body.begin() + 5, "JFIF")) {
        m_colorTransform = 1;
    } else if (marker == 0xEE && size >= 12 && std::equal(body.begin(), body.begin() + 5, "Adobe")) {
        // The Adobe transform byte: 0 for none, 1 for YCbCr, 2 for YCCK.
        m_colorTransform = body[11];
    } else if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7)) {
        m_precision = at(0);
        m_height = at(1) << 8 | at(2);
        m_width = at(3) << 8 | at(4);
        m_componentCount = at(5);
        for (int i = 0; i < std::min(m_componentCount, 8); ++i) {
            SComponent& component = m_components[i];
            component.m_id = at(6 + 3 * i);
            component.m_h = at(7 + 3 * i) >> 4;
            component.m_v = at(7 + 3 * i) & 15;
            component.m_quantizationTable = at(8 + 3 * i);
        }
    } else if (marker == 0xDB) {
        // One segment can hold several tables, each 65 bytes long, or 129 with 16-bit values. A
        // second 8-bit table thus has its values at bodyPosition + 66.
        for (std::size_t i = 0; i < size;) {
            const int id = body[i] & 15;
            if (id < 4) m_tablePositions[id] = bodyPosition + static_cast<long long>(i) + 1;
            i += 1 + ((body[i] >> 4) ? 128 : 64);
        }
    } else if (marker == 0xC4) {
        // The 16 counts must lie wholly inside the body before they are summed.
        for (std::size_t i = 0; i + 17 <= size;) {
            // Positions share one array: slots 0 to 3 for quantisation, 4 to 7 for DC and 8 to 11
            // for AC. Selector 0x11 goes to slot 9.
            const int id = body[i] & 15;
            if (id < 4)
                m_tablePositions[(body[i] < 16 ? 4 : 8) + id] = bodyPosition + static_cast<long long>(i) + 1;
            std::size_t codes = 0;
            for (std::size_t k = 1; k <= 16; ++k) codes += body[i + k];
            i += 17 + codes;
        }
    } else if (marker == 0xDD) {
        m_restartInterval = at(0) << 8 | at(1);
    } else if (marker == 0xDA) {
        // Scan entries are matched by component id, so the frame header must have been recorded
        // before; an unknown id changes nothing.
        for (int i = 0; i < at(0); ++i)
            for (int c = 0; c < std::min(m_componentCount, 8); ++c)
                if (m_components[c].m_id == at(1 + 2 * i)) {
                    m_components[c].m_dcTable = at(2 + 2 * i) >> 4;
                    m_components[c].m_acTable = at(2 + 2 * i) & 15;
                }
    }
}

}  // namespace TIFF
