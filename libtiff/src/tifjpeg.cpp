#include "cvrntiff/tifjpeg.h"

namespace TIFF {
namespace {

// The flag a segment of that marker code and length sets.
int SegmentFlag(int code, int length) {
    const bool body = length > 2;
    switch (code) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
            return body ? CJPEGExtractor::kFrameHeader : 0;
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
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

bool IsTableOrScan(int code) {
    return code == 0xDB || code == 0xC4 || code == 0xDD || code == 0xDA;
}

}  // namespace

CJPEGExtractor::CJPEGExtractor(const CImage*) {}

long long CJPEGExtractor::ScanJPEG(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long length,
                                   int& flags) {
    flags = 0;
    if (!ZAZ::IsValidPointer(stream) || length < 2 || !stream->Seek(offset)) return 0;
    if (stream->ReadChar() != 0xFF || stream->ReadChar() != 0xD8) return 0;
    flags = kStartOfImage;
    long long position = offset + 2;
    // Written as a difference so that no end is computed that could wrap.
    const auto inside = [&] { return static_cast<unsigned long long>(position - offset) < length; };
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
        if (byte == 0x00 || byte == 0x01 || (byte >= 0xD0 && byte <= 0xD7)) continue;
        if (byte == 0xD8) {
            flags |= kStartOfImage;
            continue;
        }
        if (byte == 0xD9) {
            flags |= kEndOfImage;
            break;
        }
        const int high = stream->ReadChar();
        const int low = high < 0 ? -1 : stream->ReadChar();
        if (low < 0) {
            if (IsTableOrScan(byte)) flags |= kFaultySegment;
            position += high < 0 ? 0 : 1;
            break;
        }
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

}  // namespace TIFF
