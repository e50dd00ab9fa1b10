/*
 * Drives a page codec through its hooks: the public calls check state and arguments, and the On...
 * methods of a derived class do the format's own work. For reading, Open takes the input, SetPage
 * loads one page's attributes, and GetSamples either hands out the compressed data or decodes row
 * by row into memory streams for samples, mask and soft mask. For writing, Create wraps the
 * target, then BeginPage, Encode and EndPage follow for a page. The page attributes are shared
 * state between base and hooks, and Clear puts them back to their defaults between pages.
 */
#include "zidive/image/pdfcodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

namespace {

// A row that could not be decoded (a warning: the page is still delivered).
constexpr TPDFErrorCode kDecodeFilterErrors = 0x00418219;
// A message of its own, as an error.
constexpr TPDFErrorCode kCodecError = 0x8A0F0000;

using CStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>;

// The memory streams of a page grow as rows arrive: a header claiming a
// large page costs nothing until its rows are decoded.
CStreamPtr NewPageStream() {
    return new ZAZ::CMemoryStream(0ul, ZAZ::kNeutralBufferSize);
}

bool WriteBytes(ZAZ::IBasicStream<unsigned char>* stream, const unsigned char* data,
                unsigned long long count) {
    return count == 0 || stream->WriteAll(data, static_cast<unsigned long>(count));
}

}  // namespace

CCodec::CCodec(ZAZ::IErrorContext* errorContext) : m_pErrorContext(errorContext) {}

CCodec::~CCodec() = default;

bool CCodec::CanOpen(ZAZ::CBufferedInputStream* stream) {
    if (stream == nullptr || !stream->Reset()) return false;
    return OnCanOpen(stream);
}

// Page state goes last, after the streams and the page position. The current page becomes -1,
// which differs from the 0 that SetPage leaves after a refused page.
void CCodec::Release() {
    m_input = nullptr;
    m_output = nullptr;
    m_pageCount = 0;
    m_currentPage = -1;
    Clear();
}

// An earlier file is closed first, so it is gone even when the new stream is then refused. The
// input is stored before the hook runs, and a failing hook has it released again through Close.
bool CCodec::Open(ZAZ::CBufferedInputStream* stream) {
    if (IsOpen()) {
        OnClose();
        Release();
    }
    if (stream == nullptr || !stream->Reset()) return false;
    m_input = stream;
    if (OnOpen(stream)) return true;
    Close();
    return false;
}

bool CCodec::Create(ZAZ::IBasicStream<unsigned char>* stream) {
    Close();
    if (stream == nullptr || !stream->IsValid()) return false;
    m_output = new ZAZ::CBufferedOutputStream(stream, false);
    if (OnCreate(m_output)) return true;
    Close();
    return false;
}

bool CCodec::Close() {
    if (!IsOpen()) return false;
    const bool closed = OnClose();
    Release();
    return closed;
}

// The factors are widened before multiplying, as two large int sizes would overflow int. Negative
// sizes fail; an empty page passes.
bool CCodec::IsWithinPixelBudget() const {
    return m_width >= 0 && m_height >= 0 &&
           static_cast<long long>(m_width) * static_cast<long long>(m_height) <= kMaxImagePixels;
}

// Null for a row outside the page or not wholly inside the buffer. Dividing the size avoids a
// product that could overflow, and the 1 avoids dividing by zero: 100 bytes with rows of 30 hold 3
// whole rows, so row 3 gives null.
unsigned char* CCodec::PageRow(std::vector<unsigned char>& page, int row) const {
    if (row < 0 || row >= m_height ||
        page.size() / std::max<unsigned long long>(m_rowSize, 1) <= static_cast<unsigned long long>(row))
        return nullptr;
    return page.data() + static_cast<unsigned long long>(row) * m_rowSize;
}

// Accepts a page that ends early, unlike PageRow: with 100 bytes and rows of 30, index 3 starts at
// 90, copies 10 bytes and zeroes the other 20. The target must have room for a full row.
void CCodec::CopyPageRow(const std::vector<unsigned char>& page, unsigned long long index,
                         unsigned char* data) const {
    const unsigned long long start = index * m_rowSize;
    const unsigned long long present =
        page.size() > start ? std::min<unsigned long long>(m_rowSize, page.size() - start) : 0;
    if (present > 0) std::memcpy(data, page.data() + start, present);
    std::memset(data + present, 0, m_rowSize - present);
}

// Pages count from 1. The pixel budget can be checked only after the hook, which is what sets
// width and height; a page over it is cleared, so that its sizes are not used later.
bool CCodec::SetPage(int page) {
    if (!IsOpen() || page < 1 || page > m_pageCount) return false;
    m_histogramReady = false;
    bool selected = OnSetPage(page);
    if (selected && !IsWithinPixelBudget()) {
        ZAZ::IErrorContext::ReportError(
            m_pErrorContext,
            new ZAZ::CError(kCodecError, "msg", "The image has more pixels than can be decoded."));
        Clear();
        selected = false;
    }
    m_currentPage = selected ? page : 0;
    return selected;
}

bool CCodec::BeginPage() {
    if (!IsOpen()) return false;
    if (m_colorSpace == eColorIndexed && (!m_palette || m_paletteSize <= 0)) return false;
    return OnBeginPage();
}

bool CCodec::EndPage() {
    if (!IsOpen() || !OnEndPage()) return false;
    // The page counts as written once the target took every byte of it.
    if (m_output && !m_output->Flush()) {
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kCodecError, "msg", "Write error."));
        return false;
    }
    // Palette and attributes are dropped with the finished page, so a caller sets them anew before
    // the next BeginPage. On the failures above they stay and the page is not counted.
    Clear();
    ++m_pageCount;
    return true;
}

bool CCodec::Encode(int row, const unsigned char* data) {
    return IsOpen() && OnEncode(row, data);
}

bool CCodec::Decode(int row, unsigned char* data) {
    return IsOpen() && OnDecode(row, data);
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> CCodec::GetCompressedStream() {
    return OnGetCompressedStream();
}

void CCodec::SetDecompress(bool decompress) {
    if (decompress == m_decompress) return;
    m_decompress = decompress;
    if (m_currentPage <= 0) return;
    const int page = m_currentPage;
    // Forgetting the page first makes a codec load it again; CCodecBMP, for one, returns early
    // when asked for the page that is already current.
    m_currentPage = -1;
    if (IsOpen() && page <= m_pageCount) SetPage(page);
}

void CCodec::Init() {
    m_rowSize = m_convertedRowSize = m_totalSize = 0;
    m_colorTransform = 0;
    m_invertedCMYK = true;
    m_decodeError = false;
    m_xDPI = m_yDPI = 0;
    m_colorSpace = eColorGray;
    m_compression = m_fileCompression = eCompressionNone;
    m_orientation = 1;
    m_width = m_height = 0;
    m_paletteSize = 0;
    m_bitsPerComponent = m_componentsPerPixel = 0;
    m_maskIndex = -1;
    m_quality = 75;
    m_premultipliedAlpha = m_fillOrder = m_dropAlpha = false;
    m_histogramReady = false;
}

void CCodec::Clear() {
    m_palette.reset();
    m_samples = nullptr;
    m_mask = nullptr;
    m_softMask = nullptr;
    Init();
}

// Made once and kept until Clear. Without decompression the compressed stream is tried first, and
// decoding is the fallback when the codec has none. A failed decode drops all three streams, so no
// partial page is handed out.
ZAZ::IBasicStream<unsigned char>* CCodec::GetSamples() {
    if (m_samples) return m_samples.Get();
    if (!m_decompress) {
        m_samples = OnGetCompressedStream();
        if (m_samples) return m_samples.Get();
    }
    if (!MakeSamples()) {
        m_samples = m_mask = m_softMask = nullptr;
        return nullptr;
    }
    m_compression = eCompressionNone;
    return m_samples.Get();
}

// The mask arises as a by-product of the samples, so they are made first; null means the page has
// none.
ZAZ::IBasicStream<unsigned char>* CCodec::GetMask() {
    if (!m_samples) GetSamples();
    return m_mask.Get();
}

ZAZ::IBasicStream<unsigned char>* CCodec::GetSMask() {
    if (!m_samples) GetSamples();
    return m_softMask.Get();
}

// White where full samples mean white, which also makes a lost row with alpha opaque; other colour
// spaces, indexed among them, get zeros.
void CCodec::BlankRow(unsigned char* row) const {
    const bool hasWhite = m_colorSpace == eColorGray || m_colorSpace == eColorGrayAlpha ||
                          m_colorSpace == eColorRGB || m_colorSpace == eColorRGBAlpha;
    std::memset(row, hasWhite ? 0xFF : 0, m_rowSize);
}

bool CCodec::MakeSamples() {
    // Rows of no bytes cannot be decoded into: a codec would be handed no
    // row to fill.
    const bool emptyRows = m_height > 0 && m_rowSize == 0;
    if (m_width < 0 || m_height < 0 || emptyRows || !IsWithinPixelBudget()) return false;
    m_totalSize = static_cast<unsigned long long>(m_height) * m_rowSize;
    const bool alpha =
        m_colorSpace == eColorGrayAlpha || m_colorSpace == eColorRGBAlpha || m_colorSpace == eColorCMYKAlpha;
    const bool masked = !alpha && m_maskIndex >= 0;
    // Bytes of colour and of alpha in one pixel.
    const int alphaBytes = alpha ? m_bitsPerComponent / 8 : 0;
    // For 8-bit RGB with alpha, 4 components give 8 * 3 / 8 = 3 colour bytes beside 1 alpha byte.
    const int colorBytes =
        m_colorSpace == eColorGrayAlpha ? alphaBytes : m_bitsPerComponent * (m_componentsPerPixel - 1) / 8;
    const unsigned long long width = static_cast<unsigned long long>(m_width);
    const unsigned long long maskRowSize = (width + 7) / 8;

    m_samples = NewPageStream();
    if (alpha) m_softMask = NewPageStream();
    if (masked) m_mask = NewPageStream();
    std::vector<unsigned char> row(m_rowSize);
    std::vector<unsigned char> colors, alphas, maskRow(masked ? maskRowSize : 0);
    if (alpha) {
        colors.resize(width * static_cast<unsigned long long>(colorBytes));
        alphas.resize(width * static_cast<unsigned long long>(alphaBytes));
    }
    // Below 8 bits there are no whole alpha bytes to judge by, so such a page does not count as
    // opaque.
    bool opaque = m_bitsPerComponent >= 8;
    bool reported = false;
    for (int y = 0; y < m_height; ++y) {
        // A failed row is replaced and decoding goes on, which keeps the following rows in place;
        // the warning is given once a page.
        if (!IsOpen() || !OnDecode(y, row.data())) {
            m_decodeError = true;
            BlankRow(row.data());
            if (!reported)
                ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kDecodeFilterErrors));
            reported = true;
        }
        if (alpha) {
            const unsigned long long pixel = static_cast<unsigned long long>(colorBytes + alphaBytes);
            // The second condition stops at the last whole pixel of a short row; pixels beyond it
            // stay zero in both buffers.
            for (unsigned long long x = 0; x < width && (x + 1) * pixel <= m_rowSize; ++x) {
                const unsigned char* source = row.data() + x * pixel;
                std::memcpy(colors.data() + x * colorBytes, source, static_cast<std::size_t>(colorBytes));
                std::memcpy(alphas.data() + x * alphaBytes, source + colorBytes,
                            static_cast<std::size_t>(alphaBytes));
            }
            for (unsigned char value : alphas) opaque = opaque && value == 255;
            if (!WriteBytes(m_samples.Get(), colors.data(), colors.size()) ||
                !WriteBytes(m_softMask.Get(), alphas.data(), alphas.size()))
                return false;
            continue;
        }
        if (!WriteBytes(m_samples.Get(), row.data(), m_rowSize)) return false;
        if (masked) {
            std::fill(maskRow.begin(), maskRow.end(), 0);
            // One byte a pixel; a row shorter than its pixels masks none beyond.
            const unsigned long long pixels = std::min<unsigned long long>(width, m_rowSize);
            // Bits run from the high end: pixel 10 sets 0x80 >> 2 = 0x20 in byte 1.
            for (unsigned long long x = 0; x < pixels; ++x)
                if (row[x] == m_maskIndex) maskRow[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            if (!WriteBytes(m_mask.Get(), maskRow.data(), maskRow.size())) return false;
        }
    }
    // One alpha byte below 255 anywhere keeps the soft mask. The colours were already written
    // without alpha, so dropping it leaves the samples valid.
    if (alpha && (opaque || m_dropAlpha)) m_softMask = nullptr;
    // Readers take the streams from their start.
    for (ZAZ::IBasicStream<unsigned char>* stream : {m_samples.Get(), m_mask.Get(), m_softMask.Get()})
        if (stream) stream->Reset();
    return true;
}

// Rounds to the nearest unit and caps at the maximum: 72 dpi at 39.37 units an inch is 2834.6,
// stored as 2835. Zero, negative and non-finite values give 0.
unsigned long CCodec::ResolutionField(double dpi, double unitsPerInch, unsigned long maximum) {
    const double value = dpi * unitsPerInch;
    if (!std::isfinite(value) || value <= 0) return 0;
    // Compared before the cast, which is undefined for values it cannot hold.
    return value >= static_cast<double>(maximum) ? maximum : static_cast<unsigned long>(value + 0.5);
}

}  // namespace PDF
