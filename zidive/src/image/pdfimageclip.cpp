// Clipping, redaction, orientation and inversion of a PDF image's pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/pdfimagesupport.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterinvert.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

using namespace ImageSupport;

namespace {

// Rows or columns first <= i < end.
struct TSpan {
    long long first = 0;
    long long end = 0;

    bool IsEmpty() const { return end <= first; }
    long long Length() const { return end - first; }
    TSpan CutTo(long long size) const { return {std::max(first, 0LL), std::min(end, size)}; }
    // The same place in size pixels of a side of from pixels, covering
    // every pixel it touches; for a span cut to from.
    TSpan ScaledTo(long long from, long long size) const {
        return {first * size / from, (end * size + from - 1) / from};
    }
};

// Rows of pixels of bitsPerPixel bits, each row padded to whole bytes.
struct TPixelLayout {
    long long width = 0;
    long long height = 0;
    long long bitsPerPixel = 0;

    long long RowBytes() const { return (width * bitsPerPixel + 7) / 8; }
};

// Sets (on) or clears count bits of bytes from bit first, bits counted from
// the most significant one of the first byte; no other bit changes.
void SetBits(unsigned char* bytes, long long first, long long count, bool on) {
    const long long end = first + count;
    for (long long bit = first; bit < end;) {
        const long long offset = bit % 8;
        if (offset == 0 && end - bit >= 8) {
            const long long whole = (end - bit) / 8;
            std::memset(bytes + bit / 8, on ? 0xFF : 0, static_cast<std::size_t>(whole));
            bit += whole * 8;
            continue;
        }
        const long long taken = std::min(8 - offset, end - bit);
        const auto mask = static_cast<unsigned char>(((1 << taken) - 1) << (8 - offset - taken));
        unsigned char& byte = bytes[bit / 8];
        byte = static_cast<unsigned char>(on ? byte | mask : byte & ~mask);
        bit += taken;
    }
}

// Sets or clears count bits from bit offset of every pixel in columns and
// rows (rows from the top of the buffer), cut to the layout and to the rows
// the buffer holds.
void PaintPixels(std::vector<unsigned char>& samples, const TPixelLayout& layout, TSpan columns, TSpan rows,
                 long long offset, long long count, bool on) {
    const long long rowBytes = layout.RowBytes();
    if (rowBytes <= 0) return;
    const long long heldRows = static_cast<long long>(samples.size()) / rowBytes;
    columns = columns.CutTo(layout.width);
    rows = rows.CutTo(std::min(layout.height, heldRows));
    if (columns.IsEmpty() || rows.IsEmpty()) return;
    const long long pixel = layout.bitsPerPixel;
    for (long long row = rows.first; row < rows.end; ++row) {
        const long long start = row * rowBytes * 8 + columns.first * pixel;
        if (offset == 0 && count == pixel) {
            SetBits(samples.data(), start, columns.Length() * pixel, on);
            continue;
        }
        for (long long column = 0; column < columns.Length(); ++column)
            SetBits(samples.data(), start + column * pixel + offset, count, on);
    }
}

// Reads count bytes of input into output, or drops them without output;
// answers how many there were.
long long Pass(ZAZ::CBufferedInputStream& input, ZAZ::CBufferedOutputStream* output, long long count) {
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    long long passed = 0;
    while (passed < count) {
        const auto wanted = static_cast<unsigned long>(std::min<long long>(count - passed, sizeof chunk));
        const unsigned long got = input.Read(chunk, wanted);
        if (output != nullptr && got > 0) output->Write(chunk, got);
        passed += static_cast<long long>(got);
        if (got < wanted) break;
    }
    return passed;
}

// The rows of the decoded samples, each read whole, with the columns kept
// written to output. The row in which the data end is filled with 255, with
// no more bytes than the data had, so that a claimed size costs only as far
// as data back it.
void CopyRectangle(ZAZ::CBufferedInputStream& input, ZAZ::CBufferedOutputStream& output,
                   const TPixelLayout& layout, TSpan columns, TSpan rows, long long bytesPerPixel) {
    const long long rowBytes = layout.RowBytes();
    const long long before = columns.first * bytesPerPixel;
    const long long kept = columns.Length() * bytesPerPixel;
    const long long after = rowBytes - columns.end * bytesPerPixel;
    if (Pass(input, nullptr, rows.first * rowBytes) < rows.first * rowBytes) return;
    for (long long row = rows.first; row < rows.end; ++row) {
        const long long copied = Pass(input, nullptr, before) == before ? Pass(input, &output, kept) : 0;
        const long long fill = std::min(kept - copied, input.Tell());
        for (long long filled = 0; filled < fill; ++filled) output.WriteChar(255);
        if (copied < kept || Pass(input, nullptr, after) < after) return;
    }
}

// The layout of a mask's samples; empty (width 0) when they are none an
// image can have.
TPixelLayout MaskLayout(const CImage& mask) {
    const long long bits = mask.IsImageMask() ? 1 : mask.GetBitsPerComponent();
    const TPixelLayout layout{mask.GetWidth(), mask.GetHeight(), bits};
    if (layout.width < 1 || layout.width > kMaxImageSide || layout.height < 1 ||
        layout.height > kMaxImageSide || bits < 1 || bits > kMaxBitsPerComponent)
        return {};
    return layout;
}

// A mask's place of the rectangle set (soft masks: opaque) or cleared
// (stencil masks: painted) in new samples; false when the mask has no
// samples or cannot take new ones.
bool PaintMask(CImage& mask, TSpan columns, TSpan rows, long long width, long long height, bool on) {
    IByteStream* samples = mask.GetSamples();
    const TPixelLayout layout = MaskLayout(mask);
    if (samples == nullptr || !samples->Reset() || layout.width == 0) return false;
    const long long bits = layout.bitsPerPixel;
    std::vector<unsigned char> bytes;
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    while (const unsigned long got = samples->Read(chunk, sizeof chunk))
        bytes.insert(bytes.end(), chunk, chunk + got);
    PaintPixels(bytes, layout, columns.ScaledTo(width, layout.width), rows.ScaledTo(height, layout.height), 0,
                bits, on);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> painted =
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return mask.SetSamples(painted.Get(), nullptr, CObjectPtr());
}

// Up to count bytes of samples from their start; fewer when the data end.
std::vector<unsigned char> ReadSamples(IByteStream& samples, long long count) {
    std::vector<unsigned char> bytes;
    unsigned char chunk[ZAZ::kNeutralBufferSize];
    while (static_cast<long long>(bytes.size()) < count) {
        const auto wanted = static_cast<unsigned long>(
            std::min<long long>(count - static_cast<long long>(bytes.size()), sizeof chunk));
        const unsigned long got = samples.Read(chunk, wanted);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < wanted) break;
    }
    return bytes;
}

// Copies count bits from bit from of source to bit to of target, bits
// counted from the most significant one of the first byte.
void CopyBits(const unsigned char* source, long long from, unsigned char* target, long long to,
              long long count) {
    if (from % 8 == 0 && to % 8 == 0) {
        std::memcpy(target + to / 8, source + from / 8, static_cast<std::size_t>(count / 8));
        from += count / 8 * 8;
        to += count / 8 * 8;
        count %= 8;
    }
    for (long long i = 0; i < count; ++i) {
        const bool on = (source[(from + i) / 8] >> (7 - (from + i) % 8) & 1) != 0;
        SetBits(target, to + i, 1, on);
    }
}

// Cuts a mask to the place of the image's columns and data rows (from the
// top), scaled to the mask's size; a row the data lack is filled with ones,
// as the image's own, the padding of the others is zero. False when the mask has no samples or cannot take
// new ones.
bool ClipMask(CImage& mask, TSpan columns, TSpan dataRows, long long width, long long height) {
    IByteStream* samples = mask.GetSamples();
    const TPixelLayout layout = MaskLayout(mask);
    if (samples == nullptr || !samples->Reset() || layout.width == 0) return false;
    const TSpan maskColumns = columns.ScaledTo(width, layout.width);
    const TSpan maskRows = dataRows.ScaledTo(height, layout.height);
    const std::vector<unsigned char> bytes = ReadSamples(*samples, maskRows.end * layout.RowBytes());
    const TPixelLayout cut{maskColumns.Length(), maskRows.Length(), layout.bitsPerPixel};
    std::vector<unsigned char> clipped(static_cast<std::size_t>(cut.RowBytes() * cut.height), 0xFF);
    const long long heldRows = static_cast<long long>(bytes.size()) / layout.RowBytes();
    for (long long row = maskRows.first; row < std::min(maskRows.end, heldRows); ++row) {
        unsigned char* target = clipped.data() + (row - maskRows.first) * cut.RowBytes();
        std::memset(target, 0, static_cast<std::size_t>(cut.RowBytes()));
        CopyBits(bytes.data(), row * layout.RowBytes() * 8 + maskColumns.first * layout.bitsPerPixel, target,
                 0, maskColumns.Length() * layout.bitsPerPixel);
    }
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data =
        new ZAZ::CMemoryStream(clipped.data(), static_cast<unsigned long>(clipped.size()));
    if (!mask.SetSamples(data.Get(), nullptr, CObjectPtr())) return false;
    mask.SetWidth(static_cast<int>(cut.width));
    mask.SetHeight(static_cast<int>(cut.height));
    return true;
}

// Cuts the masks of an image cut to columns and data rows (from the top) of
// its width × height pixels; a mask that cannot be cut is removed, as it
// would be stretched over the cut image.
void ClipMasks(CImage& image, CImage softMask, CImage stencil, TSpan columns, TSpan dataRows, long long width,
               long long height) {
    if (softMask && !ClipMask(softMask, columns, dataRows, width, height)) image->DeleteEntry("SMask");
    if (stencil && stencil->IsStream() && !ClipMask(stencil, columns, dataRows, width, height))
        image->DeleteEntry("Mask");
}

// What else of an image shows the redacted place: its soft mask becomes
// opaque there and its stencil mask painted (a mask that cannot change is
// removed), and the alternate and OPI versions go.
void RedactMasks(CImage& image, CImage softMask, CImage stencil, TSpan columns, TSpan rows) {
    const long long width = image.GetWidth(), height = image.GetHeight();
    if (softMask && !PaintMask(softMask, columns, rows, width, height, true)) image->DeleteEntry("SMask");
    if (stencil && stencil->IsStream() && !PaintMask(stencil, columns, rows, width, height, false))
        image->DeleteEntry("Mask");
    image->DeleteEntry("Alternates");
    image->DeleteEntry("OPI");
}

bool IsRedactable(CColorSpace* colorSpace) {
    switch (colorSpace != nullptr ? colorSpace->GetType() : DOC::IColorSpace::eSeparation) {
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::ePattern:
        case DOC::IColorSpace::eYCbCr:
            return false;
        default:
            return true;
    }
}

// Mirror columns, mirror rows and swap axes of orientations 2 to 8.
constexpr bool kOrientationFlags[7][3] = {
    {true, false, false}, {true, true, false}, {false, true, false}, {false, false, true},
    {true, false, true},  {true, true, true},  {false, true, true},
};

}  // namespace

bool CImage::Clip(int left, int top, int bottom, int right) {
    const long long width = GetWidth(), height = GetHeight();
    if (left == 0 && bottom == 0 && right == width && top == height) return false;
    if (GetBitsPerComponent() != 8) return false;
    TSpan columns{left, right}, rows{bottom, top};
    if (right == left) columns = {0, 1};
    if (top == bottom) rows = {0, 1};
    columns = columns.CutTo(width);
    rows = rows.CutTo(height);
    const long long components = ComponentsOf(GetColorSpace());
    IByteStream* samples = GetSamples();
    if (columns.IsEmpty() || rows.IsEmpty() || GetRowSize() == 0 || samples == nullptr || !samples->Reset())
        return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CByteStreamPtr(samples), false, ZAZ::kNeutralBufferSize);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> clipped = new ZAZ::CMemoryStream(0, ZAZ::kNeutralBufferSize);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(clipped.Get(), false, ZAZ::kNeutralBufferSize);
        // Rows of the data run from the top.
        const TSpan dataRows{height - rows.end, height - rows.first};
        CopyRectangle(*input, *output, {width, height, 8 * components}, columns, dataRows, components);
        if (!output->Flush()) return false;
    }
    clipped->Reset();
    if (!SetSamples(clipped.Get(), nullptr, CObjectPtr())) return false;
    SetWidth(static_cast<int>(columns.Length()));
    SetHeight(static_cast<int>(rows.Length()));
    ClipMasks(*this, GetSMask(), CImage(GetMask(), m_pDocument), columns,
              {height - rows.end, height - rows.first}, width, height);
    return true;
}

bool CImage::Redact(int top, int bottom, int left, int right, std::vector<unsigned char>& samples) {
    CColorSpace* colorSpace = *this ? GetColorSpace() : nullptr;
    const unsigned long long size = *this ? GetImageSize() : 0;
    if (size == 0 || samples.size() != size || !IsRedactable(colorSpace)) return false;
    const long long height = GetHeight();
    const long long bits = IsImageMask() ? 1 : GetBitsPerComponent();
    const long long components = IsImageMask() ? 1 : colorSpace->GetComponentsPerPixel();
    const TPixelLayout layout{GetWidth(), height, bits * components};
    // Rows of the buffer run from the top.
    const TSpan columns = TSpan{left, right}.CutTo(layout.width);
    const TSpan rows = TSpan{height - top, height - bottom}.CutTo(height);
    if (columns.IsEmpty() || rows.IsEmpty()) return true;
    PaintPixels(samples, layout, columns, rows, 0, layout.bitsPerPixel, false);
    // Black in CMYK is full black ink.
    if (IsOfType(colorSpace, DOC::IColorSpace::eDeviceCMYK))
        PaintPixels(samples, layout, columns, rows, 3 * bits, bits, true);
    RedactMasks(*this, GetSMask(), CImage(GetMask(), m_pDocument), columns, rows);
    return true;
}

ZAZ::CMemoryStream* CImage::ChangeOrientation(const unsigned char* pixels, int& width, int& height,
                                              int bitsPerComponent, int components,
                                              ZAZ::CTransformMatrix::TOrientation orientation) {
    if (pixels == nullptr || bitsPerComponent != 8 || width < 1 || height < 1 || components < 1 ||
        components > kMaxImageComponents)
        return nullptr;
    bool mirrorColumns = false, mirrorRows = false, swap = false;
    if (orientation >= 2 && orientation <= 8) {
        const bool* flags = kOrientationFlags[orientation - 2];
        mirrorColumns = flags[0];
        mirrorRows = flags[1];
        swap = flags[2];
    }
    const long long sourceWidth = width, sourceHeight = height, pixel = components;
    const long long targetWidth = swap ? sourceHeight : sourceWidth;
    const long long targetHeight = swap ? sourceWidth : sourceHeight;
    auto* stream = new ZAZ::CMemoryStream(0, ZAZ::kNeutralBufferSize);
    std::vector<unsigned char> row(static_cast<std::size_t>(targetWidth * pixel));
    for (long long y = 0; y < targetHeight; ++y) {
        for (long long x = 0; x < targetWidth; ++x) {
            long long column = swap ? y : x, line = swap ? x : y;
            if (swap ? mirrorRows : mirrorColumns) column = sourceWidth - 1 - column;
            if (swap ? mirrorColumns : mirrorRows) line = sourceHeight - 1 - line;
            std::memcpy(row.data() + x * pixel, pixels + (line * sourceWidth + column) * pixel,
                        static_cast<std::size_t>(pixel));
        }
        stream->Write(row.data(), static_cast<unsigned long>(row.size()));
    }
    stream->Reset();
    width = static_cast<int>(targetWidth);
    height = static_cast<int>(targetHeight);
    return stream;
}

bool CImage::Invert() {
    IByteStream* samples = *this ? GetSamples() : nullptr;
    if (samples == nullptr || !samples->Reset()) return false;
    const CByteStreamPtr inverted = new ZAZ::CInvertDecodeFilter(samples);
    return inverted->IsValid() && SetSamples(inverted, nullptr, CObjectPtr());
}

}  // namespace PDF
