// Sample streams and sample filters of TIFF images.
//
// The row streams (striped, tiled, planar) turn an image's strips or tiles
// into one read-only stream of stored rows from the top, each
// CImage::GetStride bytes, exactly as many as the image has (GetStoredRows of
// its height). A strip or tile that is missing, cannot be decoded or decodes
// short leaves zeros in its rows, and the damage is reported once to the
// document's error context. The filters undo what TIFF layers
// over samples: horizontal differencing, subsampled YCbCr, palette indices,
// inverted grey and reversed bit order. Reads deliver whole rows (the index
// filter whole pixels); a request shorter than that delivers nothing. The
// streams cannot be positioned but to where they are; a reset starts again
// at the first row. Over an invalid image they deliver nothing.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "cvrntiff/tifpage.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilter.h"

namespace TIFF {

// Every byte with its bit order reversed.
extern const std::array<unsigned char, 256> g_swapbits;

class CSamplesStream : public ZAZ::CObject, public ZAZ::IBasicStream<unsigned char> {
public:
    // References to both (either may be null); the row length is the image's
    // stride when the image is valid, else 0.
    CSamplesStream(const CImage* image, ZAZ::IByteStream* source);
    ~CSamplesStream() override;

    using ZAZ::IBasicStream<unsigned char>::IsValid;
    bool OnIsValid() const override;
    // Row length × rows delivered in all (unknown, -1, for filters that do
    // not know their row count).
    long long OnGetLength() const override;
    bool OnIsSeekable() const override { return false; }
    // Back to the first row; resets the source.
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override { return m_position; }
    // Only to the current position.
    bool OnSeek(long long position) override;
    // Whole rows near 8192 bytes, at least one row.
    unsigned long OnGetPreferredBufferSize() const override;
    // Whole rows produced by NextRow.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

    unsigned long long GetRowLength() const { return m_rowLength; }

protected:
    // Produces the next row into `row` (row length bytes); false when no
    // further row exists.
    virtual bool NextRow(unsigned char* row);
    // Reads one row of `length` bytes from a chunk decoder into `row`,
    // completing a short one with zeros; true when it was short.
    static bool ReadRowOrZeros(ZAZ::IByteStream* decoder, unsigned char* row, unsigned long long length);
    // Damage is reported once a stream: a file that lacks most of its data
    // would otherwise report once for each of a great many strips or tiles.
    void ReportDamageOnce();

    ZAZ::CObjectPtr<const CImage> m_image;
    ZAZ::CObjectPtr<ZAZ::IByteStream> m_source;
    long long m_position = 0;
    unsigned long long m_rowLength = 0;
    // Rows delivered so far and in all; a negative total has no bound.
    long long m_rowsDelivered = 0;
    long long m_rowCount = -1;
    bool m_damageReported = false;
};

// Rows of a striped image, or of the strips of one plane.
class CStripedStream : public CSamplesStream {
public:
    // Strips first to first + count - 1 (count 0: up to the last strip).
    CStripedStream(const CImage* image, int first, int count);
    bool OnReset() override;

protected:
    bool NextRow(unsigned char* row) override;

private:
    void OpenNextStrip();

    int m_firstStrip = 0;
    int m_endStrip = 0;
    int m_currentStrip = 0;
    long long m_stripRows = 0;  // stored rows of one strip
    long long m_rowsLeftInStrip = 0;
    ZAZ::CObjectPtr<ZAZ::IByteStream> m_decoder;
};

// Rows of a tiled chunky image, decoded one band (row of tiles) at a time.
class CTiledStream : public CSamplesStream {
public:
    // Tiles first to first + count - 1 (count 0: up to the last tile), those
    // of one plane of a planar image.
    explicit CTiledStream(const CImage* image, int first = 0, int count = 0);
    bool OnReset() override;

protected:
    bool NextRow(unsigned char* row) override;

private:
    void LoadBand();
    void LoadTile(int column, int tile);

    long long m_tilesAcross = 0;
    long long m_tileRows = 0;  // stored rows of one tile
    unsigned long long m_tileRowBytes = 0;
    int m_firstTile = 0;
    int m_endTile = 0;
    long long m_band = 0;
    long long m_rowInBand = 0;
    std::vector<unsigned char> m_bandBuffer;
};

// Rows of a planar image with the samples of each pixel together.
class CPlanarStream : public CSamplesStream {
public:
    // Invalid when the strips (or tiles) cannot be divided evenly among the
    // planes.
    explicit CPlanarStream(const CImage* image);
    bool OnIsValid() const override;
    bool OnReset() override;

protected:
    bool NextRow(unsigned char* row) override;

private:
    void Interleave(unsigned char* row) const;

    std::vector<ZAZ::CObjectPtr<CSamplesStream>> m_planes;
    unsigned long long m_planeRowBytes = 0;
    std::vector<unsigned char> m_planeRows;
};

// Samples of fewer than 8 bits widened to one byte each: scaled to 0 to 255,
// or kept as they are for palette indices.
class CUnpackStream : public CSamplesStream {
public:
    CUnpackStream(ZAZ::IByteStream* source, const CImage* image);
    bool OnReset() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_reader;
    unsigned m_accumulator = 0;
    int m_bitsAvailable = 0;
    int m_depth = 0;
    unsigned m_mask = 0;
    long long m_samplesPerRow = 0;
    long long m_sampleInRow = 0;
    bool m_palette = false;
};

// Samples of any depth as 16-bit integers, most significant byte first: 16
// bits as they are, 32 bits by their high half, 64-bit reals scaled from 0 to
// 511, other depths scaled to 0 to 65535 (above 16 bits shifted down).
// Signed samples (SampleFormat 2) are offset so that the most negative is 0;
// IEEE floats (SampleFormat 3) of 16, 32 and 64 bits take 0 to 1 to 0 to
// 65535, clamped. When the source ends, the rest of that read is 65535s and
// later reads deliver nothing.
class CIntegerSampleStream : public ZAZ::CBufferedInputStream {
public:
    CIntegerSampleStream(ZAZ::IByteStream* source, const CImage* image);
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override { return m_position; }
    bool OnSeek(long long position) override;
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // The next sample, or -1 when the source ended.
    long long NextSample();
    long long NextBits();

    ZAZ::CObjectPtr<const CImage> m_image;
    long long m_position = 0;
    long long m_sampleInRow = 0;
    long long m_samplesPerRow = 0;
    unsigned m_byte = 0;
    int m_bitsLeft = 0;  // unread bits of m_byte
    int m_depth = 0;
    int m_format = 0;
    bool m_ended = false;
};

// Undoes horizontal differencing (Predictor 2) row by row.
class CPredictorDecodeFilter : public CSamplesStream {
public:
    CPredictorDecodeFilter(const CImage* image, ZAZ::IByteStream* source);

protected:
    bool NextRow(unsigned char* row) override;

private:
    int m_distance = 0;  // samples between a sample and its left neighbour
    int m_bitsPerSample = 0;
    bool m_bigEndian = false;
};

// Applies horizontal differencing to whole rows written to the destination.
class CPredictorEncodeFilter : public CSamplesStream {
public:
    CPredictorEncodeFilter(const CImage* image, ZAZ::IByteStream* destination);
    // Whole rows; the bytes of the rows the destination took.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    std::vector<unsigned char> m_row;
    int m_distance = 0;
    int m_bitsPerSample = 0;
};

// Subsampled YCbCr block rows to RGB rows (8 bits).
class CYCbCrDecodeFilter : public CSamplesStream {
public:
    CYCbCrDecodeFilter(ZAZ::IByteStream* source, const CImage* image);
    bool OnReset() override;

protected:
    bool NextRow(unsigned char* row) override;

private:
    void DecodeBlockRow();
    void ConvertBlock(const unsigned char* block, long long firstPixel);

    int m_h = 0;
    int m_v = 0;
    long long m_width = 0;
    double m_crR = 0;
    double m_cbB = 0;
    double m_cbG = 0;
    double m_crG = 0;
    std::vector<unsigned char> m_blockRow;
    std::vector<unsigned char> m_rgbRows;  // v rows of RGB
    int m_nextRow = 0;
    int m_rowsHeld = 0;
};

// Palette indices of 8 or 16 bits to RGB colours of 8 or 16 bits a
// component (the high byte, or both bytes most significant first).
class CIndexDecodeFilter : public CSamplesStream {
public:
    CIndexDecodeFilter(ZAZ::IByteStream* source, const CImage* image);
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    // Whole pixels.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_reader;
    int m_bitsPerSample = 0;
    int m_entries = 0;  // colours in the map
};

// Maps every byte of its source through a table; it keeps the source's
// geometry, so it seeks and skips with it.
class CByteMapFilter : public ZAZ::CDecodeFilter {
public:
    CByteMapFilter(ZAZ::IByteStream* source, const unsigned char* table);
    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnSeek(long long position) override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    const unsigned char* m_table;
};

// 255 - v for every byte (WhiteIsZero grey).
class CInvertFilter : public CByteMapFilter {
public:
    explicit CInvertFilter(ZAZ::IByteStream* source);
};

// Reversed bit order in every byte (FillOrder 2).
class CSwapBitsFilter : public CByteMapFilter {
public:
    explicit CSwapBitsFilter(ZAZ::IByteStream* source);
};

// Signed bytes (SampleFormat 2) offset so that -128 is 0 and 127 is 255.
class CSignedByteFilter : public CByteMapFilter {
public:
    explicit CSignedByteFilter(ZAZ::IByteStream* source);
};

}  // namespace TIFF
