// JPEG data in TIFF files. So far only the structure scan exists, which also
// checks DCT-encoded PDF streams.
#pragma once

#include "radeze/bsebufferedstream.h"

namespace TIFF {

class CImage;

class CJPEGExtractor {
public:
    // What a scan saw, in its flags.
    static constexpr int kStartOfImage = 0x001;
    static constexpr int kEndOfImage = 0x002;
    static constexpr int kFrameHeader = 0x004;  // Huffman coding, with a body
    static constexpr int kQuantizationTable = 0x008;
    static constexpr int kHuffmanTable = 0x010;
    static constexpr int kRestartInterval = 0x020;
    static constexpr int kStartOfScan = 0x040;
    // A table, restart or scan segment without a body or cut off by the end
    // of the data, or data ending inside fill bytes.
    static constexpr int kFaultySegment = 0x080;
    static constexpr int kArithmeticFrame = 0x100;

    // image may be null: an extractor that only scans. Images are not read
    // yet, so it is not kept.
    explicit CJPEGExtractor(const CImage* image);
    virtual ~CJPEGExtractor() = default;

    // Walks the markers of at most length bytes from offset of stream, up to
    // the end of the image, and sets flags to what it saw. The position after
    // the last byte examined; 0 when the data do not begin with a start of
    // image, length is below 2, stream is null or cannot be sought to offset.
    long long ScanJPEG(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long length, int& flags);
};

}  // namespace TIFF
