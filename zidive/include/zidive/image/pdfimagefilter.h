// Pixel filters over the samples of an image (see pdfimage.h for their
// layout): read-only streams that convert rows into gray, RGB or CMYK, widen
// samples to 8 bits, expand palette indices, derive colour-key masks, remove
// a matte colour and select channels, and the filter that holds a codec's
// samples to the size the image's dictionary describes.
//
// Each is made over a source stream (it takes a reference), checked with
// IsValid and read until it delivers 0. The conversion filters deliver whole
// rows only: a read into less room than one output row delivers nothing.
// Samples below 8 bits start each row at a byte boundary; a colour sample v
// of b bits widens to v × 255 / (2^b − 1) (truncating), an index of an
// Indexed space stays as it is; 16-bit samples narrow to their high byte.
// Colour spaces are borrowed: they belong to their document, which outlives
// the filters. Only the size filter reports anything.
#pragma once

#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CColorSpace;

// Short data are padded with at most this many bytes: the pixel budget of a
// decoded image at one byte a pixel. A truncated real image misses less; a
// few bytes claiming a huge image must not write gigabytes of fill into the
// document.
inline constexpr long long kMaxImagePixels = 1LL << 28;

struct CColorConversionParameters {
    CColorSpace* m_pColorSpace = nullptr;
    int m_bitsPerComponent = 0;
    int m_width = 0;
    // 0 when not known.
    int m_height = 0;
};

struct CConvertToBaseCSParameters : CColorConversionParameters {
    // One byte a pixel, the palette entry's first, instead of the entry.
    bool m_gray = false;
};

// Base of the row filters: the record, its validity rule and the preferred
// buffer size of whole rows (about 8192 bytes, at least one row, at most the
// image's rows when their number is known).
class CPixelFilter : public ZAZ::CBufferedDecodeFilter {
public:
    unsigned long OnGetPreferredBufferSize() const override;

protected:
    CPixelFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters);

    // Components of the source's colour space; 0 without one or with more
    // than a colour has.
    int SourceComponents() const;
    // The base validity with a colour space and a width of 1 to the image
    // side limit.
    bool HasValidFrame() const;
    // Bytes of one output row.
    virtual unsigned long long OutputRowSize() const = 0;
    // Whether the height bounds the preferred size; 0 is unknown height.
    virtual bool HeightBoundsBuffer() const { return m_parameters.m_height != 0; }

    // Reads count samples of one row into row, widened to one byte each;
    // grows row as the data arrive. Answers how many arrived.
    long long ReadRowSamples(std::vector<unsigned char>& row, long long count, bool scale);

    CColorConversionParameters m_parameters;
};

// Rows converted by the colour space into DeviceGray (1 byte a pixel),
// DeviceRGB (3) or DeviceCMYK (4), the family as DOC::IColorSpace numbers
// it; valid for 1 to 8 bits. A row the colour space cannot convert ends the
// data.
class CConvertColorFilter : public CPixelFilter {
public:
    CConvertColorFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters, int family);

    // Whether the colour space converts at all (a pixel of zeros).
    bool CanConvert() const;

    bool OnIsValid() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

protected:
    unsigned long long OutputRowSize() const override;

private:
    int OutputComponents() const;
    // Converts count pixels of row into output.
    bool Convert(const unsigned char* row, unsigned char* output, int count) const;

    const int m_family;
    std::vector<unsigned char> m_row;
};

template <int kFamily>
class CConvertToDeviceFilter : public CConvertColorFilter {
public:
    CConvertToDeviceFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters)
        : CConvertColorFilter(source, parameters, kFamily) {}
};

using CConvertToGrayFilter = CConvertToDeviceFilter<DOC::IColorSpace::eDeviceGray>;
using CConvertToRGBFilter = CConvertToDeviceFilter<DOC::IColorSpace::eDeviceRGB>;
using CConvertToCMYKFilter = CConvertToDeviceFilter<DOC::IColorSpace::eDeviceCMYK>;

// Samples of 1, 2, 4, 8 or 16 bits as one byte each, in the source's colour
// space. When the source ends, the samples of its last row that arrived stay
// delivered.
class CConvertTo8BPCFilter : public CPixelFilter {
public:
    CConvertTo8BPCFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters)
        : CPixelFilter(source, parameters) {}

    bool OnIsValid() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

protected:
    unsigned long long OutputRowSize() const override;

private:
    std::vector<unsigned char> m_row;
};

// The palette entries of an Indexed image's indices (the record's colour
// space): the whole entry, or its first byte with the grey flag. Indices
// beyond the palette take its last entry; an empty palette is invalid.
class CConvertToBaseCSFilter : public CPixelFilter {
public:
    CConvertToBaseCSFilter(ZAZ::IByteStream* source, const CConvertToBaseCSParameters* parameters);

    bool OnIsValid() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

protected:
    unsigned long long OutputRowSize() const override;
    bool HeightBoundsBuffer() const override { return true; }

private:
    // Bytes of one palette entry and of one output pixel.
    int EntrySize() const;
    int PixelSize() const { return m_gray ? 1 : EntrySize(); }
    // Copies the entry of index to output.
    void CopyEntry(int index, unsigned char* output) const;

    const bool m_gray;
    std::vector<unsigned char> m_row;
};

struct CUnmatteParameters : CColorConversionParameters {
    // The decoded samples of the soft mask, one alpha byte a pixel; the
    // filter takes a reference.
    ZAZ::CBufferedInputStream* m_pSoftMask = nullptr;
    int m_softMaskBitsPerComponent = 0;
    // The /Matte colour, one component per component of the colour space.
    CColor m_matte;
};

// Samples pre-blended with a matte colour, un-blended with their soft mask:
// each component c of alpha a becomes m + (c − m) × 255 / a (m the matte
// component in bytes), clamped to a byte; 255 where a is 0. Valid for 8-bit
// samples and soft masks and a matte of the colour space's components. The
// data end with either input; a reset rewinds both.
class CUnmatteFilter : public CPixelFilter {
public:
    CUnmatteFilter(ZAZ::IByteStream* source, const CUnmatteParameters* parameters);

    bool OnIsValid() const override;
    bool OnReset() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

protected:
    unsigned long long OutputRowSize() const override;

private:
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_softMask;
    int m_softMaskBits = 0;
    CColor m_matte;
};

// The mask of an image's colour key (its /Mask array of ranges, one pair per
// component, in sample values): one byte a pixel, 255 where every component
// lies inside its range, else 0; width bytes a row. Samples of 1 to 16 bits
// compare as stored. At most the colour space's components are read from
// the array (a missing bound counts as 0). Rows end with the source.
class CColorKeyFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CColorKeyFilter(CImage& image, ZAZ::IByteStream* source, const CObjectPtr& maskArray);

    // Also a width of 1 to the image side limit, 1, 2, 4, 8 or 16 bits and
    // 1 to kMaxImageComponents components.
    bool OnIsValid() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

private:
    // Whether the pixel's samples lie inside every range.
    bool IsKeyed(long long pixel) const;

    std::vector<unsigned char> m_row;
    unsigned long long m_sourceRowSize = 0;
    unsigned long long m_outputRowSize = 0;
    int m_width = 0;
    int m_bitsPerComponent = 0;
    int m_components = 0;
    int m_minima[kMaxImageComponents] = {};
    int m_maxima[kMaxImageComponents] = {};
};

// Keeps the bytes of every pixel of N bytes whose flag is set (K of them)
// and drops the others, as when colour and alpha are split. Lengths,
// positions and preferred sizes scale by K / N; a seek lands on the start of
// a pixel. When the source ends the bytes of the last pixel taken so far
// stay delivered.
class CChannelFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CChannelFilter(ZAZ::IByteStream* source, const unsigned char* flags, int count);

    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

private:
    // Source bytes of count output bytes, whole pixels only.
    unsigned long long SourceBytes(unsigned long long count) const;

    std::vector<unsigned char> m_selection;
    int m_kept = 0;
};

// The source cut or padded to exactly the expected size. A source that ends
// early is reported once (0x80410218) and padded with white (gray, RGB,
// ICC-based over them), 0 (CMYK) or the last palette index (Indexed), but
// with at most kMaxImagePixels bytes: the data end there instead.
class CImageSizeFilter : public ZAZ::CFilter {
public:
    CImageSizeFilter(ZAZ::IByteStream* source, ZAZ::IErrorContext* errorContext, unsigned long expectedSize,
                     CColorSpace* colorSpace);

    bool OnIsSeekable() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    static int FillValue(CColorSpace* colorSpace);

    bool m_exhausted = false;
    int m_fillValue;
    // Bytes the source delivered.
    long long m_obtained = 0;
};

// Rows of 8-bit gray (one byte a pixel, whatever the colour space says)
// reduced to one bit a pixel by a dithering method: rows of (width + 7) / 8
// bytes, the first pixel in the top bit, 1 for a light pixel, unused low
// bits 0. Valid for 8 bits with a colour space; an unknown method is logged
// and replaced by Floyd–Steinberg. When the height is known exactly that many
// rows are read and delivered; data that end early end the rows (the error
// diffusion and block methods need whole rows). Row buffers grow as the
// source's rows arrive.
class CConvertToBitonalFilter : public CPixelFilter {
public:
    CConvertToBitonalFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters,
                            TPDFDithering method);

    TPDFDithering GetMethod() const { return m_method; }

    bool OnIsValid() const override;
    bool OnReset() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

protected:
    unsigned long long OutputRowSize() const override;

private:
    // Reads the next source row into a row buffer; false beyond the height
    // or when the data end first (then every later read fails too).
    bool ReadRow(int slot);
    // Writes the next output row into bits (zeroed); false when it cannot be
    // made. Methods that know their last row set the end flag themselves.
    bool Threshold(unsigned char* bits);
    bool FloydSteinberg(unsigned char* bits);
    bool BlockBayer(unsigned char* bits);
    bool Ordered(unsigned char* bits);
    bool Atkinson(unsigned char* bits);

    TPDFDithering m_method;
    // Source rows: one for the threshold and ordered methods, two for
    // Floyd–Steinberg, three (a ring by row number) for Atkinson and four for
    // the block mean. Adjusted values are kept clamped to a byte.
    std::vector<unsigned char> m_rows[4];
    // Block mean: the level 0 to 16 of each group of four columns, and how
    // many pixels went into it.
    std::vector<int> m_levels;
    std::vector<int> m_counts;
    // The next output row and the source rows read.
    int m_row = 0;
    int m_rowsRead = 0;
    // Floyd–Steinberg: the slot of the row being dithered.
    int m_current = 0;
    bool m_sourceEnded = false;
};

// ---- resampling

struct CResampleParameters {
    CColorSpace* m_pColorSpace = nullptr;
    int m_bitsPerComponent = 0;
    // Source size in; the filters write the target size back.
    int m_width = 0;
    int m_height = 0;
    // Requested scale in; the filters write target / source back.
    double m_horizontalFactor = 1.0;
    double m_verticalFactor = 1.0;
};

struct CUpsampleParameters : CResampleParameters {
    // Bilinear interpolation, else pixel replication.
    bool m_interpolate = false;
};

struct CAntialiasParameters {
    int m_width = 0;
    int m_height = 0;
    // Edge of the square block of source pixels of one target pixel.
    int m_factor = 0;
};

// Shrinks rows of 1, 2, 4, 8 or 16-bit samples by box averaging: target
// column i covers the source columns from W × i / W' up to W × (i + 1) / W'
// (rows alike), and each target sample is the truncated mean of its box.
// Factors above 1 count as 1; the target side is the factor times the
// source side, rounded, and must exceed 1. Data that end inside a band of
// source rows still make that band's row (its sums divided by the full
// box), then the rows end.
class CResampleFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CResampleFilter(ZAZ::IByteStream* source, CResampleParameters* parameters);

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

private:
    // The first source column (row) of target column (row) index.
    long long ColumnStart(long long index) const;
    long long RowStart(long long index) const;
    unsigned long long TargetRowSize() const;
    // Adds the samples of one source row to the sums; false when the data
    // end first. begun tells whether any sample of the row arrived.
    bool AddRow(bool& begun);
    int ReadSample();
    void WriteRow(unsigned char* output, long long rows);

    CResampleParameters m_parameters;
    int m_components = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    // Sums of the current target row, components a column; they grow with
    // the columns the data reach.
    std::vector<long long> m_sums;
    // Bits of the current byte not yet taken, below 8 bits a sample.
    int m_pending = 0;
    int m_pendingBits = 0;
};

// Enlarges rows of 8-bit samples by factors of at least 1 (smaller ones
// count as 1), replicating pixels or interpolating between the two nearest
// source pixels of each direction. The position of target column j is
// j × W / W' (rows alike); with interpolation a position inside
// (0.5, W − 0.5) blends the pixels around it, any other copies one.
// Target sides above kMaxImageSide make the filter invalid. Source rows
// are read in order, at most once.
class CUpsampleFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CUpsampleFilter(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& source,
                    CUpsampleParameters& parameters);

    bool OnIsValid() const override;
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

private:
    // The source pixel of target position index of size target pixels over
    // size source pixels, and the weight of the next source pixel.
    struct TSpot {
        long long index = 0;
        double fraction = 0.0;
    };
    TSpot SpotOf(long long index, int source, int target) const;
    unsigned long long TargetRowSize() const;
    // Makes row the holder of source row number; false when the data end.
    bool Hold(int slot, long long number);
    void WriteRow(unsigned char* output, const TSpot& row) const;

    CUpsampleParameters m_parameters;
    int m_components = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    // The upper and lower source rows and the numbers they hold (-1: none).
    std::vector<unsigned char> m_rows[2];
    long long m_held[2] = {-1, -1};
    long long m_nextSourceRow = 0;
};

// One-bit rows made 8-bit gray rows factor times smaller (rounded up): each
// target pixel is 255 × (bits set in its block) / factor², so partial blocks
// at the right and bottom edges come out darker. Missing bits count as 0 in
// the band of rows where the data end, which is the last one made.
class CAntialiasFilter : public ZAZ::CBufferedDecodeFilter {
public:
    CAntialiasFilter(ZAZ::IByteStream* source, const CAntialiasParameters* parameters);

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;

private:
    // Adds the bits of one source row to the sums; false when the data end
    // first. begun tells whether any bit of the row arrived.
    bool AddRow(bool& begun);

    CAntialiasParameters m_parameters;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_lastBlockHeight = 0;
    long long m_area = 0;
    // Bits set in each block of the current target row; they grow with the
    // columns the data reach.
    std::vector<long long> m_sums;
};

}  // namespace PDF
