// Image-file codecs: the abstract reader and writer of one image-file format
// through which image files become PDF images and PDF images become files.
//
// A codec is open while it has an input stream (Open) or an output stream
// (Create). Reading: Open, then per page SetPage, then GetCompressedStream
// (data a PDF image embeds as they are), or GetSamples with GetMask and
// GetSMask, or Decode row by row; Close. Writing: the setters, Create, per
// page the page setters, BeginPage, Encode for every row from 0, EndPage;
// Close. Page operations on a closed codec answer false.
//
// Rows are the samples of one row as the format's colour model holds them
// (TPDFColorSpace), padded to whole bytes, packed from the most significant
// bit, alpha last in each pixel. Failures are results; a codec reports the
// details to the error context it was given (not owned). The streams the
// codec hands out stay its own: a caller keeping one takes a reference. A
// codec is used by one thread at a time.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"

namespace DOC {
class CCMS;
}

namespace PDF {

// Compression of image data. 0 to 8 index CImage's filter-name table.
enum TPDFCompression : int {
    eCompressionNone = 0,
    eCompressionDCT = 1,
    eCompressionFlate = 2,
    eCompressionLZW = 3,
    eCompressionG3 = 4,     // CCITT Group 3, one-dimensional (K = 0)
    eCompressionG3_2D = 5,  // CCITT Group 3, two-dimensional (K > 0)
    eCompressionG4 = 6,     // CCITT Group 4 (K < 0)
    eCompressionJBIG2 = 7,
    eCompressionJPX = 8,
    eCompressionTIFFJPEG = 9,  // JPEG in the TIFF 6.0 form
    eCompressionOther = 10,    // a filter the reader does not know
    eCompressionByName = 11,   // chosen from the file name's extension
};

// Colour model of a codec page; alpha is the last sample of a pixel.
enum TPDFColorSpace : int {
    eColorGray = 0,
    eColorGrayAlpha = 1,
    eColorRGB = 2,
    eColorRGBAlpha = 3,
    eColorCMYK = 4,
    eColorYCbCr = 5,
    eColorUnused = 6,
    eColorIndexed = 7,  // indices into the codec's RGB palette
    eColorLab = 8,
    eColorSeparated = 9,
    eColorCMYKAlpha = 10,
    eColorOther = 11,
};

// How CCodec::CopyPage changes the page it copies. Sizes and resolutions of
// 0 are not given.
class CCodecCopyParameters {
public:
    virtual ~CCodecCopyParameters() = default;

    // False for a compression of 4, 5 or 6, which pages of any depth cannot
    // take.
    bool IsValid() const;

    // The target's compression for a source of 1 bit and 1 component, for a
    // source with a palette, and otherwise.
    TPDFCompression m_bitonalCompression = eCompressionNone;
    TPDFCompression m_paletteCompression = eCompressionNone;
    TPDFCompression m_compression = eCompressionNone;
    int m_quality = 75;
    double m_resolution = 0;  // dots per inch
    int m_widthPixels = 0;
    int m_heightPixels = 0;
    int m_heightMillimetres = 0;
    int m_widthMillimetres = 0;
    // A requested resolution or physical size changes the pixel count, not
    // only the stated resolution.
    bool m_resample = false;
    // 8-bit CMYK becomes RGB through the engine's CMYK profile.
    bool m_convertCMYK = false;
    // A palette becomes 8-bit RGB; it does so anyway with a palette
    // compression of JPEG data (DCT or TIFF's JPEG), which hold no palette.
    bool m_expandPalette = false;
    DOC::CCMS* m_colorManagement = nullptr;  // not owned
};

class CCodec {
public:
    explicit CCodec(ZAZ::IErrorContext* errorContext);
    CCodec(const CCodec&) = delete;
    CCodec& operator=(const CCodec&) = delete;
    // Releases the streams and the page's state without OnClose; derived
    // codecs free their own state first.
    virtual ~CCodec();

    // A new codec for the stream's content (JPEG, JPEG 2000, TIFF with AFP
    // and IOCA, PNG, GIF, BMP, JBIG2, the portable bitmap formats, then HEIF),
    // the stream left where the accepting codec's test left it; null when
    // none accepts.
    // The caller owns the codec.
    static std::unique_ptr<CCodec> CreateCodec(ZAZ::IErrorContext* errorContext,
                                               ZAZ::CBufferedInputStream* stream);
    // A new codec for the format of the lowered name's last extension, which
    // starts with one of ".bmp", ".dib" (without file header), ".jpg",
    // ".jpe", ".jb2", ".jpx", ".jp2", ".tif", ".png", ".gif", ".jif", ".eps"
    // (writing only), ".pbm", ".pgm", ".pnm", ".ppm"; null when it does not
    // or the name has no extension.
    static std::unique_ptr<CCodec> CreateCodec(ZAZ::IErrorContext* errorContext, const char* name);

    // Whether the stream, rewound, holds this format; false for a null
    // stream or one that cannot be rewound.
    bool CanOpen(ZAZ::CBufferedInputStream* stream);
    // Closes what is open, rewinds the stream and reads its structure; false
    // (and closed) when the stream cannot be rewound or is no such file.
    bool Open(ZAZ::CBufferedInputStream* stream);
    // Closes what is open and prepares writing to stream (little-endian
    // buffered output); false for a null or invalid stream.
    bool Create(ZAZ::IBasicStream<unsigned char>* stream);
    // Finishes writing or drops the reader's state and resets the page
    // attributes; false when nothing was open, else the format's result.
    bool Close();

    // Selects the 1-based page; false for a page outside 1 to the page count
    // (current page unchanged) and for a page that cannot be read or holds
    // more than kMaxImagePixels pixels (current page 0).
    bool SetPage(int page);
    // Starts writing a page with the attributes set; false for an indexed
    // page without palette.
    bool BeginPage();
    // Finishes the page and hands it to the target, counts it and resets
    // the page attributes; false (reported) when the target refuses bytes.
    bool EndPage();
    bool Encode(int row, const unsigned char* data);
    bool Decode(int row, unsigned char* data);

    // The page's data for a PDF image to embed with the filter of
    // GetCompression (a new reference); null when they must be decoded.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> GetCompressedStream();
    // The page's samples (alpha and masked index split off); the compressed
    // data instead when decompression is off and the format passes them
    // through. A row that cannot be decoded is reported once as a warning
    // and stored blank (white where the colour model has white, else
    // zeros). Null when a stream cannot be written.
    ZAZ::IBasicStream<unsigned char>* GetSamples();
    // The stencil mask of the page's mask index (1 bit a pixel, 1 masked),
    // the alpha of the page (unless opaque everywhere); null when none.
    ZAZ::IBasicStream<unsigned char>* GetMask();
    ZAZ::IBasicStream<unsigned char>* GetSMask();
    // Whether the page is an X-ray image, as far as its format can tell:
    // TIFF by its tags and depth, TIFF, PNG and BMP by the histogram of an
    // 8-bit gray page or of an RGB page whose pixels are all gray; false
    // for other formats.
    bool IsXRay() { return OnIsXRay(); }
    // Whether the histogram of the page's first samples, normalised and
    // stretched over the 256 values, lies close to that of X-ray images
    // (m_aMean, m_aRelStandDev). The histogram is made once per page; a page
    // without pixels is no X-ray image.
    bool IsXRayAccordingToHistogram();
    // Writes the source's current page into this codec, open for writing,
    // as a new page: resized (nearest neighbour when it grows either way, a
    // box filter of 8-bit or 1-bit gray samples when it shrinks), its
    // palette expanded and its CMYK converted as the parameters ask, in the
    // compression they choose for the kind of page. False, with 0x0A178004
    // reported, for a compression of 4 to 6; false before anything is
    // written for a missing or closed source, a size below one pixel or
    // beyond the pixel budget, a shrink of other depths, an indexed target
    // without palette or a page that cannot begin; false after the page
    // when a row could not be decoded (stored as zeros) or written, or the
    // page could not be finished.
    bool CopyPage(CCodec* source, CCodecCopyParameters parameters);

    const char* GetName() const { return OnGetName(); }
    bool IsOpen() const { return m_input || m_output; }
    bool HasDecodeError() const { return m_decodeError; }

    bool GetDecompress() const { return m_decompress; }
    // A changed value selects the current page again.
    void SetDecompress(bool decompress);

    int GetPageCount() const { return m_pageCount; }
    int GetCurrentPage() const { return m_currentPage; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitsPerComponent() const { return m_bitsPerComponent; }
    int GetComponentsPerPixel() const { return m_componentsPerPixel; }
    TPDFColorSpace GetColorSpace() const { return m_colorSpace; }
    // Palette size × 3 bytes (red, green, blue); null without palette.
    const unsigned char* GetPalette() const { return m_palette.get(); }
    int GetPaletteSize() const { return m_paletteSize; }
    int GetMaskIndex() const { return m_maskIndex; }
    double GetXDPI() const { return m_xDPI; }
    double GetYDPI() const { return m_yDPI; }
    TPDFCompression GetCompression() const { return m_compression; }
    TPDFCompression GetFileCompression() const { return m_fileCompression; }
    int GetColorTransform() const { return m_colorTransform; }
    bool IsInvertedCMYK() const { return m_invertedCMYK; }
    bool IsPremultipliedAlpha() const { return m_premultipliedAlpha; }
    int GetOrientation() const { return m_orientation; }
    int GetQuality() const { return m_quality; }
    bool GetFillOrder() const { return m_fillOrder; }
    unsigned long long GetRowSize() const { return m_rowSize; }

    void SetCompression(TPDFCompression compression) { m_compression = compression; }
    void SetIsPremultipliedAlpha(bool premultiplied) { m_premultipliedAlpha = premultiplied; }
    void SetQuality(int quality) { m_quality = quality; }
    void SetColorSpace(TPDFColorSpace colorSpace) { m_colorSpace = colorSpace; }
    // Takes over palette (palette size × 3 bytes), freed with the page.
    void SetPalette(unsigned char* palette) { m_palette.reset(palette); }
    void SetPaletteSize(int size) { m_paletteSize = size; }
    void SetXDPI(double dpi) { m_xDPI = dpi; }
    void SetYDPI(double dpi) { m_yDPI = dpi; }
    void SetBitsPerComponent(int bits) { m_bitsPerComponent = bits; }
    void SetComponentsPerPixel(int components) { m_componentsPerPixel = components; }
    void SetMaskIndex(int index) { m_maskIndex = index; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    void SetFillOrder(bool leastSignificantFirst) { m_fillOrder = leastSignificantFirst; }

    // Page attributes back to their defaults, nothing freed.
    void Init();
    // Frees the palette and the page's streams, then Init; streams, page
    // count and current page stay.
    void Clear();

    // Resolution given to pages whose file states less than 12 dots per inch.
    static constexpr double kDefaultResolution = 96.0;

    // Per histogram bin, the mean over X-ray images of the normalised,
    // stretched histogram and its relative standard deviation; only bins 10
    // to 254 are compared.
    static const std::array<double, 256> m_aMean;
    static const std::array<double, 256> m_aRelStandDev;

protected:
    // The format's operations; the public ones call them only in the states
    // named above. The defaults refuse.
    virtual bool OnCanOpen(ZAZ::CBufferedInputStream*) { return false; }
    // Reads the structure and sets the page count.
    virtual bool OnOpen(ZAZ::CBufferedInputStream*) { return false; }
    virtual bool OnCreate(ZAZ::IBasicStream<unsigned char>*) { return false; }
    virtual bool OnClose() { return true; }
    virtual const char* OnGetName() const = 0;
    // Fills the page attributes of page.
    virtual bool OnSetPage(int) { return false; }
    // Computes row size and converted row size from the attributes set.
    virtual bool OnBeginPage() { return false; }
    virtual bool OnEndPage() { return false; }
    virtual bool OnEncode(int, const unsigned char*) { return false; }
    // Reads row-size bytes of row into data.
    virtual bool OnDecode(int, unsigned char*) { return false; }
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OnGetCompressedStream() { return nullptr; }
    virtual bool OnIsXRay() { return false; }

    // The X-ray test of an 8-bit page: with 3 components only when every
    // pixel is gray (its samples within 3 of each other), then the
    // histogram's; false for other pages.
    bool IsXRayGrayPage();
    // Whether the page's pixels fit the budget of a decoded page.
    bool IsWithinPixelBudget() const;
    // For codecs that hold a page as rows of row-size bytes: row `row` of
    // the page's height, null outside the page or the buffer; and a copy of
    // row `index` with zeros for the part the buffer does not hold.
    unsigned char* PageRow(std::vector<unsigned char>& page, int row) const;
    void CopyPageRow(const std::vector<unsigned char>& page, unsigned long long index,
                     unsigned char* data) const;
    // A resolution in dots per inch as the whole value of a file's field
    // counting unitsPerInch an inch, held at maximum; 0 (no resolution) when
    // dpi is not finite or not positive.
    static unsigned long ResolutionField(double dpi, double unitsPerInch, unsigned long maximum);

    ZAZ::IErrorContext* m_pErrorContext;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_input;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_output;
    double m_defaultResolution = kDefaultResolution;
    unsigned long long m_rowSize = 0;
    unsigned long long m_convertedRowSize = 0;
    unsigned long long m_totalSize = 0;
    int m_colorTransform = 0;
    bool m_invertedCMYK = true;
    bool m_decodeError = false;
    bool m_decompress = true;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_samples;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_mask;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_softMask;
    std::unique_ptr<unsigned char[]> m_palette;
    double m_xDPI = 0;
    double m_yDPI = 0;
    TPDFColorSpace m_colorSpace = eColorGray;
    TPDFCompression m_compression = eCompressionNone;
    TPDFCompression m_fileCompression = eCompressionNone;
    int m_orientation = 1;
    int m_width = 0;
    int m_height = 0;
    int m_paletteSize = 0;
    int m_bitsPerComponent = 0;
    int m_componentsPerPixel = 0;
    int m_pageCount = 0;
    int m_currentPage = -1;
    int m_maskIndex = -1;
    int m_quality = 75;
    bool m_premultipliedAlpha = false;
    bool m_fillOrder = false;
    // The last sample of an alpha colour model is split off and dropped:
    // it is a sample of no stated meaning, not alpha.
    bool m_dropAlpha = false;

private:
    // Drops the streams and the page state of an open codec.
    void Release();
    // Decodes every row into the samples, splitting alpha or a mask off.
    bool MakeSamples();
    // Fills row with the blank value of the colour model.
    void BlankRow(unsigned char* row) const;
    // Whether every row of the 3-component page decodes and holds gray
    // pixels only.
    bool HasOnlyGrayPixels();
    // Counts the first sample of every pixel, normalises the counts to
    // 65536 and stretches them over the values.
    void MakeHistogram();

    std::array<int, 256> m_histogram{};
    bool m_histogramReady = false;
};

}  // namespace PDF
