// JPEG data in TIFF files: old-style JPEG images (compression 6) rebuilt as
// one self-contained JPEG stream from their scattered tables and strips, the
// structure scan of JPEG data (which also checks DCT-encoded PDF streams), and
// a copier that drops application and comment segments and records where the
// parts of the data landed.
#pragma once

#include <vector>

#include "cvrntiff/tifpage.h"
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

    // Tables per kind and components of a rebuilt stream: baseline JPEG has
    // four table slots, and the images are grey, RGB, YCbCr or CMYK.
    static constexpr int kMaxTables = 4;
    static constexpr int kMaxComponents = 4;

    // image may be null: an extractor that only scans. A reference is held.
    explicit CJPEGExtractor(const CImage* image);
    virtual ~CJPEGExtractor();

    // Walks the markers of at most length bytes from offset of stream, up to
    // the end of the image, and sets flags to what it saw. The position after
    // the last byte examined; 0 when the data do not begin with a start of
    // image, length is below 2, stream is null or cannot be sought to offset.
    long long ScanJPEG(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long length, int& flags);
    // The image's data as one JPEG stream (a new reference), built once; null
    // when tables are missing, the image has more than kMaxComponents
    // components or several tiles, or a table cannot be read.
    ZAZ::IByteStream* GetStream();

private:
    struct SRebuild;
    bool ReadInterchange(SRebuild& rebuild);
    ZAZ::IByteStream* FindCompleteChunk();
    bool ReadTables(SRebuild& rebuild);
    void WriteStream(const SRebuild& rebuild, ZAZ::CBufferedOutputStream* out);
    void WriteChunks(const SRebuild& rebuild, ZAZ::CBufferedOutputStream* out);

    ZAZ::CObjectPtr<const CImage> m_image;
    ZAZ::CObjectPtr<ZAZ::IByteStream> m_result;
};

// Copies JPEG data marker by marker, without application and comment
// segments; the record describes the last copy.
class CJPEGCopier {
public:
    struct SComponent {
        int m_id = 0;
        int m_h = 0;
        int m_v = 0;
        int m_quantizationTable = 0;
        int m_dcTable = 0;
        int m_acTable = 0;
    };

    explicit CJPEGCopier(const CImage* image);
    virtual ~CJPEGCopier();

    // Copies the data to the output (switched to big-endian meanwhile),
    // ending it with an end of image when the input lacks one. Always true.
    bool Copy(ZAZ::CBufferedOutputStream* out, ZAZ::IByteStream* in);

    SComponent m_components[8];
    // Output positions of quantisation tables 0 to 3, DC tables 0 to 3 and
    // AC tables 0 to 3.
    long long m_tablePositions[12] = {};
    // One entry per run of entropy-coded data.
    std::vector<long long> m_stripOffsets;
    std::vector<long long> m_stripByteCounts;
    long long m_start = 0;
    long long m_length = 0;
    int m_width = 0;
    int m_height = 0;
    int m_componentCount = 0;
    int m_precision = 0;
    int m_restartInterval = 0;
    int m_colorTransform = 0;

private:
    void CopySegment(int marker, ZAZ::CBufferedInputStream* in, ZAZ::CBufferedOutputStream* out);
    void RecordSegment(int marker, const std::vector<unsigned char>& body, long long bodyPosition);
    void CloseStrip(long long position);

    ZAZ::CObjectPtr<const CImage> m_image;
    bool m_inStrip = false;
};

}  // namespace TIFF
