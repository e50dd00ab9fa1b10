#include "image/pdfcodecbmp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "cvrndoc/doccms.h"
#include "image/pdfcodecreport.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {

namespace {

// Pixel data that end early or run past the page: the page is still
// delivered, as a warning.
constexpr TPDFErrorCode kShortData = 0x00418219;

constexpr int kSignature = 0x4D42;  // "BM" read little-endian
constexpr int kFileHeaderSize = 14;
// The header of the oldest files: 16-bit sizes, colour tables of 3-byte
// entries.
constexpr int kCoreHeaderSize = 12;
constexpr int kCoreTableEntryBytes = 3;
constexpr int kTableEntryBytes = 4;
constexpr int kInfoHeaderSize = 40;
// Headers of this size and longer hold the four masks.
constexpr int kMaskHeaderSize = 56;
// The header written with masks (colour-space type, end points, gammas).
constexpr int kWrittenMaskHeaderSize = 108;
constexpr std::uint32_t kSRGBType = 0x73524742;
constexpr int kEndPointAndGammaBytes = 36 + 12;

constexpr int kUncompressed = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3;
// A colour table beyond this holds colours no pixel can name.
constexpr long long kMaxColors = 256;

constexpr double kMetresPerInch = 0.0254;
constexpr double kInchesPerMetre = 39.37007874015748;

// A little-endian unsigned field of the input; -1 when the data end first.
long long Field(ZAZ::CBufferedInputStream* input, int bytes) {
    long long value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = input->ReadChar();
        if (c < 0) return -1;
        value |= static_cast<long long>(c) << (8 * i);
    }
    return value;
}

// A 32-bit field read as signed; -1 stays -1.
long long Signed(long long field) {
    return field < 0 ? field : static_cast<std::int32_t>(static_cast<std::uint32_t>(field));
}

double Resolution(long long pixelsPerMetre, double fallback) {
    const double dpi = static_cast<double>(Signed(pixelsPerMetre)) * kMetresPerInch;
    return dpi < 12 ? fallback : dpi;
}

// A component's place in a pixel.
struct TMask {
    int shift = 0;
    std::uint32_t maximum = 0;
};

TMask MaskOf(std::uint32_t mask) {
    if (mask == 0) return {};
    const int shift = std::countr_zero(mask);
    return {shift, mask >> shift};
}

void Append(std::vector<unsigned char>& bytes, long long value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A colour of premultiplied alpha made straight, as the file holds it.
unsigned char Straight(unsigned char color, unsigned char alpha) {
    if (alpha == 0) return 0;
    return static_cast<unsigned char>(std::min(255, (color * 255 + alpha / 2) / alpha));
}

// The refusal of a file, with its cause; false.
bool Refuse(ZAZ::IErrorContext* context, const std::string& cause) {
    ReportCodecError(context, ("The BMP file is not supported: " + cause + ".").c_str());
    return false;
}

}  // namespace

struct CCodecBMP::THeader {
    long long dataOffset = -1;
    long long headerSize = -1;
    long long width = -1, height = -1;
    long long xPixelsPerMetre = -1, yPixelsPerMetre = -1;
    long long colorsUsed = -1;
    int bitCount = 0;
    int compression = 0;
    // Red, green, blue and alpha.
    std::uint32_t masks[4] = {};
    // Where the colour table starts, after the headers and masks.
    long long tableStart = 0;
    int tableEntryBytes = kTableEntryBytes;
};

CCodecBMP::CCodecBMP(ZAZ::IErrorContext* errorContext, bool fileHeader)
    : CCodec(errorContext), m_fileHeader(fileHeader) {}

CCodecBMP::~CCodecBMP() = default;

bool CCodecBMP::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    stream->SetBigEndian(false);
    return Field(stream, 2) == kSignature;
}

bool CCodecBMP::OnOpen(ZAZ::CBufferedInputStream* stream) {
    if (!OnCanOpen(stream)) return false;
    m_pageCount = 1;
    return true;
}

bool CCodecBMP::OnClose() {
    m_image = {};
    m_pageRead = false;
    return true;
}

bool CCodecBMP::ReadHeader(THeader& header) {
    ZAZ::CBufferedInputStream* input = m_input.Get();
    input->SetBigEndian(false);
    if (Field(input, 2) != kSignature) return false;
    Field(input, 8);  // file size, reserved
    header.dataOffset = Field(input, 4);
    header.headerSize = Field(input, 4);
    long long compression = kUncompressed;
    if (header.headerSize == kCoreHeaderSize) {
        header.width = Field(input, 2);
        header.height = Field(input, 2);
        Field(input, 2);  // planes
        header.bitCount = static_cast<int>(Field(input, 2));
        header.colorsUsed = 0;
        header.tableEntryBytes = kCoreTableEntryBytes;
    } else {
        header.width = Signed(Field(input, 4));
        header.height = Signed(Field(input, 4));
        Field(input, 2);  // planes
        header.bitCount = static_cast<int>(Field(input, 2));
        compression = Field(input, 4);
        Field(input, 4);  // image size
        header.xPixelsPerMetre = Field(input, 4);
        header.yPixelsPerMetre = Field(input, 4);
        header.colorsUsed = Field(input, 4);
        Field(input, 4);  // colours important
        if (header.headerSize != kInfoHeaderSize && header.headerSize < kMaskHeaderSize)
            return Refuse(m_pErrorContext,
                          "an information header of " + std::to_string(header.headerSize) + " bytes");
    }
    // A row count of INT_MIN has no positive form.
    if (header.width <= 0 || header.height == 0 || header.height == INT_MIN)
        return Refuse(m_pErrorContext, "a page of " + std::to_string(header.width) + " x " +
                                           std::to_string(header.height) + " pixels");
    if (header.headerSize >= kMaskHeaderSize) {
        for (std::uint32_t& mask : header.masks) mask = static_cast<std::uint32_t>(Field(input, 4));
        if (!input->Skip(static_cast<unsigned long>(header.headerSize - kMaskHeaderSize)))
            return Refuse(m_pErrorContext, "a header cut short");
    } else if (compression == kBitFields) {
        for (int i = 0; i < 3; ++i) header.masks[i] = static_cast<std::uint32_t>(Field(input, 4));
    }
    header.tableStart = input->Tell();

    // Each compression holds the pixels it was made for only; bit fields
    // need a mask for each colour.
    const int bits = header.bitCount;
    const bool knownBits =
        bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!knownBits) return Refuse(m_pErrorContext, std::to_string(bits) + " bits a pixel");
    const bool fits = compression == kUncompressed || (compression == kRunLength8 && bits == 8) ||
                      (compression == kRunLength4 && bits == 4) ||
                      (compression == kBitFields && (bits == 16 || bits == 32) && header.masks[0] != 0 &&
                       header.masks[1] != 0 && header.masks[2] != 0);
    if (!fits)
        return Refuse(m_pErrorContext, "compression " + std::to_string(compression) + " of " +
                                           std::to_string(bits) + "-bit pixels with these masks");
    header.compression = static_cast<int>(compression);
    return true;
}

void CCodecBMP::TakeAttributes(const THeader& header) {
    m_width = static_cast<int>(header.width);
    m_height = static_cast<int>(header.height < 0 ? -header.height : header.height);
    m_rowsTopFirst = header.height < 0;
    m_xDPI = Resolution(header.xPixelsPerMetre, m_defaultResolution);
    m_yDPI = Resolution(header.yPixelsPerMetre, m_defaultResolution);
    const int bits = header.bitCount;
    // Bit fields name an alpha mask of 16-bit pixels too; 32-bit pixels
    // without them carry alpha in their fourth byte.
    const bool alpha = header.masks[3] != 0 && (bits == 32 || header.compression == kBitFields);
    if (bits <= 8) {
        m_colorSpace = eColorIndexed;
        m_bitsPerComponent = bits;
        m_componentsPerPixel = 1;
    } else {
        m_colorSpace = alpha ? eColorRGBAlpha : eColorRGB;
        m_bitsPerComponent = 8;
        // Alpha is straight: the colours are not multiplied by it.
        m_componentsPerPixel = alpha ? 4 : 3;
    }
    const unsigned long long pixels = static_cast<unsigned long long>(m_width);
    m_rowSize = (pixels * static_cast<unsigned long long>(m_bitsPerComponent * m_componentsPerPixel) + 7) / 8;
    m_convertedRowSize = (pixels * static_cast<unsigned long long>(bits) + 31) / 32 * 4;
}

// An offset at or after the colour table is where the pixels start; one
// before it (such as 0) is no offset, and the pixels follow the table.
bool CCodecBMP::ReadColorTable(const THeader& header) {
    long long entries = header.colorsUsed == 0 ? 1LL << header.bitCount
                                               : std::min<unsigned long long>(header.colorsUsed, kMaxColors);
    const int entryBytes = header.tableEntryBytes;
    if (header.dataOffset >= header.tableStart)
        entries = std::min(entries, (header.dataOffset - header.tableStart) / entryBytes);
    if (entries == 0) return Refuse(m_pErrorContext, "an indexed page without colours");
    auto palette = std::make_unique<unsigned char[]>(static_cast<std::size_t>(entries) * 3);
    for (long long i = 0; i < entries; ++i) {
        unsigned char bgr[3];
        for (unsigned char& byte : bgr) {
            const int c = m_input->ReadChar();
            byte = static_cast<unsigned char>(c < 0 ? 255 : c);
        }
        if (entryBytes == kTableEntryBytes && m_input->ReadChar() < 0)
            return Refuse(m_pErrorContext, "a colour table cut short");
        std::copy(std::rbegin(bgr), std::rend(bgr), palette.get() + 3 * i);
    }
    SetPalette(palette.release());
    SetPaletteSize(static_cast<int>(entries));
    return true;
}

bool CCodecBMP::MoveToPixels(const THeader& header) {
    const long long position = m_input->Tell();
    if (header.dataOffset >= header.tableStart) {
        return header.dataOffset <= position ||
               m_input->Skip(static_cast<unsigned long>(header.dataOffset - position));
    }
    if (header.bitCount <= 8) return true;
    const unsigned long long ignored = std::min<unsigned long long>(header.colorsUsed, kMaxColors);
    return m_input->Skip(static_cast<unsigned long>(ignored * 4));
}

unsigned char* CCodecBMP::FileRow(unsigned long long row) {
    const unsigned long long needed = (row + 1) * m_rowSize;
    // Pages grow as their rows arrive: a header promising a large page
    // costs memory only once the data hold it.
    if (m_image.size() < needed) m_image.resize(needed);
    return m_image.data() + row * m_rowSize;
}

void CCodecBMP::ReadRows(const THeader& header) {
    const int bits = header.bitCount;
    TMask masks[4];
    if (header.compression == kBitFields) {
        for (int c = 0; c < 4; ++c) masks[c] = MaskOf(header.masks[c]);
        // Alpha counts only when the header asks for it.
        if (m_componentsPerPixel == 3) masks[3] = {};
    } else if (bits == 16) {
        masks[0] = MaskOf(0x7C00), masks[1] = MaskOf(0x03E0), masks[2] = MaskOf(0x001F);
    } else {
        masks[0] = MaskOf(0xFF0000), masks[1] = MaskOf(0xFF00), masks[2] = MaskOf(0xFF);
        masks[3] = MaskOf(0xFF000000);
    }
    std::vector<unsigned char> fileRow(m_convertedRowSize);
    const int pixelBytes = bits / 8;
    const int components = m_componentsPerPixel;
    const auto width = static_cast<unsigned long long>(m_width);
    for (int y = 0; y < m_height; ++y) {
        const unsigned long got =
            m_input->ReadAll(fileRow.data(), static_cast<unsigned long>(fileRow.size()));
        if (got == 0) {
            m_decodeError = true;
            return;
        }
        std::fill(fileRow.begin() + static_cast<std::ptrdiff_t>(got), fileRow.end(), 0);
        unsigned char* row = FileRow(static_cast<unsigned long long>(y));
        if (bits <= 8) {
            std::memcpy(row, fileRow.data(), m_rowSize);
        } else {
            for (unsigned long long x = 0; x < width; ++x) {
                const unsigned char* source = fileRow.data() + x * pixelBytes;
                std::uint32_t pixel = 0;
                for (int b = 0; b < pixelBytes; ++b)
                    pixel |= static_cast<std::uint32_t>(source[b]) << (8 * b);
                for (int c = 0; c < components; ++c) {
                    const unsigned long long value = pixel >> masks[c].shift & masks[c].maximum;
                    row[x * components + c] = static_cast<unsigned char>(value * 255 / masks[c].maximum);
                }
            }
        }
        if (got < fileRow.size()) {
            m_decodeError = true;
            return;
        }
    }
}

// Run-length data: pairs of a count and a value, or a 0 followed by an
// escape (end of line, end of the bitmap, a step, literal pixels). False
// where the data end early or a pixel falls outside the page: decoding
// ends there.
bool CCodecBMP::ReadRunLengths(bool fourBits) {
    ZAZ::CBufferedInputStream* input = m_input.Get();
    const auto width = static_cast<unsigned long long>(m_width);
    const auto height = static_cast<unsigned long long>(m_height);
    unsigned long long x = 0, y = 0;
    unsigned char* row = FileRow(0);
    // Stores one pixel; false outside the row.
    const auto put = [&](int value) {
        if (x >= width) return false;
        if (!fourBits) {
            row[x++] = static_cast<unsigned char>(value);
            return true;
        }
        const int shift = x % 2 == 0 ? 4 : 0;
        unsigned char& byte = row[x++ / 2];
        byte = static_cast<unsigned char>((byte & ~(0x0F << shift)) | (value & 0x0F) << shift);
        return true;
    };
    // The index-th pixel of a data byte: the byte, or a nibble, high first.
    const auto pixelOf = [fourBits](int byte, int index) {
        return !fourBits ? byte : index % 2 == 0 ? byte >> 4 : byte & 0x0F;
    };
    for (;;) {
        const int count = input->ReadChar(), value = input->ReadChar();
        if (value < 0) return false;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                if (!put(pixelOf(value, i))) return false;
            continue;
        }
        if (value == 1) return true;
        if (value == 0 || value == 2) {
            const int dx = value == 2 ? input->ReadChar() : 0, dy = value == 2 ? input->ReadChar() : 1;
            if (dx < 0 || dy < 0) return false;
            x = value == 0 ? 0 : x + static_cast<unsigned long long>(dx);
            y += static_cast<unsigned long long>(dy);
            // The end of the last line ends the bitmap; a step may not.
            if (y >= height) return value == 0;
            if (dy > 0) row = FileRow(y);
            continue;
        }
        // Literal pixels, their bytes padded to an even count.
        const int bytes = fourBits ? (value + 1) / 2 : value;
        for (int i = 0, pixel = 0; i < bytes; ++i) {
            const int byte = input->ReadChar();
            if (byte < 0) return false;
            for (int half = 0; half < (fourBits ? 2 : 1) && pixel < value; ++half, ++pixel)
                if (!put(pixelOf(byte, half))) return false;
        }
        if (bytes % 2 == 1) input->ReadChar();
    }
}

void CCodecBMP::TreatZeroAlphaAsOpaque() {
    if (m_componentsPerPixel != 4) return;
    for (std::size_t i = 3; i < m_image.size(); i += 4)
        if (m_image[i] != 0) return;
    for (std::size_t i = 3; i < m_image.size(); i += 4) m_image[i] = 255;
}

bool CCodecBMP::OnSetPage(int page) {
    if (!m_input) return false;
    if (m_pageRead && page == m_currentPage) return true;
    Clear();
    m_image = {};
    m_pageRead = false;
    THeader header;
    if (!m_input->Reset() || !ReadHeader(header)) return false;
    TakeAttributes(header);
    // The base refuses the page and says why.
    if (!IsWithinPixelBudget()) return true;
    if (m_colorSpace == eColorIndexed && !ReadColorTable(header)) return false;
    if (!MoveToPixels(header)) return Refuse(m_pErrorContext, "no pixel data");
    if (header.compression == kRunLength8 || header.compression == kRunLength4) {
        m_decodeError = !ReadRunLengths(header.compression == kRunLength4);
    } else {
        ReadRows(header);
    }
    TreatZeroAlphaAsOpaque();
    m_pageRead = true;
    if (m_decodeError) ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kShortData));
    return true;
}

bool CCodecBMP::OnDecode(int row, unsigned char* data) {
    if (!m_pageRead || data == nullptr || row < 0 || row >= m_height) return false;
    CopyPageRow(m_image, static_cast<unsigned long long>(m_rowsTopFirst ? row : m_height - 1 - row), data);
    return true;
}

namespace {

// How a page is laid out in the file.
struct TLayout {
    int bits = 0;
    int compression = kUncompressed;
    int headerSize = kInfoHeaderSize;
    // Colour-table entries, and how many the header names (0: all).
    int entries = 0;
    int colorsUsed = 0;
};

// The layout of a page; false for one the format cannot hold as its header
// would say.
bool LayoutOf(TPDFColorSpace colorSpace, int bitsPerComponent, int components, int paletteSize,
              TLayout& layout) {
    const auto is = [&](int bits, int count) { return bitsPerComponent == bits && components == count; };
    const bool tableDepth = bitsPerComponent == 1 || bitsPerComponent == 4 || bitsPerComponent == 8;
    switch (colorSpace) {
        case eColorGray:
            if (components != 1 || !tableDepth) return false;
            layout.bits = bitsPerComponent;
            layout.entries = 1 << layout.bits;
            return true;
        case eColorIndexed:
            if (components != 1 || !(tableDepth || bitsPerComponent == 2 || bitsPerComponent == 16))
                return false;
            // Two-bit indices go as four bits, sixteen-bit ones as their
            // high byte.
            layout.bits = bitsPerComponent == 2 ? 4 : std::min(bitsPerComponent, 8);
            layout.entries = std::min(paletteSize, 1 << layout.bits);
            layout.colorsUsed = paletteSize < 1 << layout.bits ? paletteSize : 0;
            return true;
        case eColorRGB:
            if (!is(8, 3) && !is(16, 3)) return false;
            layout.bits = 24;
            return true;
        case eColorGrayAlpha:
        case eColorRGBAlpha:
        case eColorCMYK:
            if (!is(8, colorSpace == eColorGrayAlpha ? 2 : 4)) return false;
            layout.bits = 32;
            layout.compression = kBitFields;
            layout.headerSize = kWrittenMaskHeaderSize;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool CCodecBMP::WriteFailed() {
    ReportCodecError(m_pErrorContext, "Write error.");
    return false;
}

bool CCodecBMP::OnBeginPage() {
    if (!m_output || m_pageCount >= 1 || !m_image.empty()) return false;
    if (m_width <= 0 || m_height <= 0 || !IsWithinPixelBudget()) return false;
    TLayout layout;
    if (!LayoutOf(m_colorSpace, m_bitsPerComponent, m_componentsPerPixel, m_paletteSize, layout))
        return false;
    m_writtenBits = layout.bits;
    const auto width = static_cast<unsigned long long>(m_width);
    m_rowSize = (width * static_cast<unsigned long long>(m_bitsPerComponent * m_componentsPerPixel) + 7) / 8;
    m_convertedRowSize = (width * static_cast<unsigned long long>(layout.bits) + 31) / 32 * 4;
    // Within the pixel budget a page stays below 4 GiB.
    const unsigned long long imageSize = m_convertedRowSize * static_cast<unsigned long long>(m_height);
    const long long dataOffset = kFileHeaderSize + layout.headerSize + 4LL * layout.entries;

    std::vector<unsigned char> bytes;
    if (m_fileHeader) {
        Append(bytes, kSignature, 2);
        Append(bytes, static_cast<long long>(imageSize) + dataOffset, 4);
        Append(bytes, 0, 4);
        Append(bytes, dataOffset, 4);
    }
    Append(bytes, layout.headerSize, 4);
    Append(bytes, m_width, 4);
    Append(bytes, m_height, 4);  // rows bottom-up
    Append(bytes, 1, 2);
    Append(bytes, layout.bits, 2);
    Append(bytes, layout.compression, 4);
    Append(bytes, static_cast<long long>(imageSize), 4);
    // Fields a reader takes as signed.
    Append(bytes, static_cast<long long>(ResolutionField(m_xDPI, kInchesPerMetre, INT_MAX)), 4);
    Append(bytes, static_cast<long long>(ResolutionField(m_yDPI, kInchesPerMetre, INT_MAX)), 4);
    Append(bytes, layout.colorsUsed, 4);
    Append(bytes, 0, 4);
    if (layout.headerSize == kWrittenMaskHeaderSize) {
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            Append(bytes, mask, 4);
        Append(bytes, kSRGBType, 4);
        bytes.resize(bytes.size() + kEndPointAndGammaBytes);
    }
    for (int i = 0; i < layout.entries; ++i) {
        const bool palette = m_palette && i < m_paletteSize;
        // Tables are written for 8 bits and fewer only.
        const unsigned char gray = static_cast<unsigned char>(i * 255 / ((1 << layout.bits) - 1));
        for (int c = 2; c >= 0; --c) bytes.push_back(palette ? m_palette[3 * i + c] : gray);
        bytes.push_back(0);
    }
    if (!m_output->WriteAll(bytes.data(), static_cast<unsigned long>(bytes.size()))) return WriteFailed();
    m_image.assign(m_rowSize * static_cast<unsigned long long>(m_height), 0);
    return true;
}

bool CCodecBMP::OnEncode(int row, const unsigned char* data) {
    unsigned char* target = PageRow(m_image, row);
    if (target == nullptr || data == nullptr) return false;
    std::memcpy(target, data, m_rowSize);
    return true;
}

// One row in the file's form: blue, green, red and straight alpha, indices
// of the written depth.
bool CCodecBMP::WriteRow(const unsigned char* row, std::vector<unsigned char>& converted) {
    const auto width = static_cast<std::size_t>(m_width);
    unsigned char* out = converted.data();
    const bool unpremultiply = m_premultipliedAlpha;
    switch (m_colorSpace) {
        case eColorGrayAlpha:
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned char alpha = row[2 * x + 1];
                const unsigned char gray = unpremultiply ? Straight(row[2 * x], alpha) : row[2 * x];
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = gray;
                out[4 * x + 3] = alpha;
            }
            break;
        case eColorRGB: {
            // Sixteen-bit samples keep their high byte.
            const std::size_t step = static_cast<std::size_t>(m_bitsPerComponent / 8);
            for (std::size_t x = 0; x < width; ++x)
                for (std::size_t c = 0; c < 3; ++c) out[3 * x + 2 - c] = row[(3 * x + c) * step];
            break;
        }
        case eColorRGBAlpha:
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned char* pixel = row + 4 * x;
                for (std::size_t c = 0; c < 3; ++c)
                    out[4 * x + 2 - c] = unpremultiply ? Straight(pixel[c], pixel[3]) : pixel[c];
                out[4 * x + 3] = pixel[3];
            }
            break;
        case eColorCMYK: {
            std::fill(converted.begin(), converted.end(), 255);
            DOC::CColorTransform* transform = m_cms ? m_cms->GetCMYKtoBGRATransform() : nullptr;
            if (transform == nullptr || !transform->TransformColor(row, out, m_width)) {
                ReportCodecError(m_pErrorContext, "CMYK cannot be converted to RGB.");
                return false;
            }
            break;
        }
        default:
            if (m_bitsPerComponent == 2) {
                std::fill(converted.begin(), converted.end(), 0);
                for (std::size_t x = 0; x < width; ++x) {
                    const int index = row[x / 4] >> (6 - 2 * (x % 4)) & 3;
                    out[x / 2] = static_cast<unsigned char>(out[x / 2] | index << (x % 2 == 0 ? 4 : 0));
                }
            } else if (m_bitsPerComponent == 16) {
                for (std::size_t x = 0; x < width; ++x) out[x] = row[2 * x];
            } else {
                std::memcpy(out, row, m_rowSize);
            }
    }
    return m_output->WriteAll(out, static_cast<unsigned long>(converted.size())) || WriteFailed();
}

bool CCodecBMP::OnEndPage() {
    if (!m_output || m_image.empty()) return false;
    if (m_colorSpace == eColorCMYK) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Convert CMYK to RGB, choose another color space or set the transform option.");
        if (!m_cms) m_cms.reset(CLibrary::GetInstance()->CreateCMS(nullptr, true));
    }
    std::vector<unsigned char> converted(m_convertedRowSize, 0);
    bool written = true;
    for (int y = m_height - 1; y >= 0 && written; --y)
        written = WriteRow(m_image.data() + static_cast<unsigned long long>(y) * m_rowSize, converted);
    m_image = {};
    return written;
}

}  // namespace PDF
