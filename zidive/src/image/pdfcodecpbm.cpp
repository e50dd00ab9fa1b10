#include "image/pdfcodecpbm.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "radeze/bseerror.h"

namespace PDF {

namespace {

// Samples that end early: the page is still delivered, as a warning.
constexpr TPDFErrorCode kShortRaster = 0x00418219;
// Two-byte samples cannot exceed this maximum value.
constexpr long kMaxSampleValue = 65535;
constexpr char kComment[] = "https://www.calvorin.com";

constexpr int kPlainBitmap = 1, kPlainColor = 3, kRawBitmap = 4, kRawGray = 5, kRawColor = 6;

// A decimal number from 0 to limit at the start of text; digits after it
// that overflow refuse it, other characters end it.
bool ParseNumber(const char* text, long limit, long& value) {
    if (*text < '0' || *text > '9') return false;
    value = std::strtol(text, nullptr, 10);
    return value <= limit;
}

// Bits of a sample of maximum value m: exact for the depths a PDF image
// holds, else the 8 or 16 bits the samples are scaled to.
int BitsForMaximum(long maxValue) {
    for (const int bits : {1, 2, 4, 8, 16})
        if (maxValue == (1L << bits) - 1) return bits;
    return maxValue <= 255 ? 8 : 16;
}

// Lets the page buffer hold bytes more, growing it by doubling but never
// past the whole page, so a header promising a large page costs memory only
// as its rows arrive.
void Grow(std::vector<unsigned char>& buffer, unsigned long long bytes, unsigned long long page) {
    const unsigned long long wanted = buffer.size() + bytes;
    if (wanted > buffer.capacity())
        buffer.reserve(std::min(page, std::max<unsigned long long>(wanted, 2 * buffer.capacity())));
    buffer.resize(wanted);
}

// The first byte after whitespace and comments; -1 at the end of the data.
int NextSignificant(ZAZ::CBufferedInputStream* stream) {
    int c = stream->ReadChar();
    for (;;) {
        if (c < 0) return c;
        if (c == '#') {
            // A comment runs up to the next control character.
            do c = stream->ReadChar();
            while (c >= 32);
            continue;
        }
        if (c > 32) return c;
        c = stream->ReadChar();
    }
}

}  // namespace

CCodecPBM::CCodecPBM(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

bool CCodecPBM::GetToken(ZAZ::CBufferedInputStream* stream) {
    int c = NextSignificant(stream);
    if (c < 0) return false;
    int length = 0;
    // The byte ending the token is consumed with it: binary samples start
    // right after the one whitespace byte that follows the header.
    for (; c > 32; c = stream->ReadChar())
        if (length < kTokenSize - 1) m_token[length++] = static_cast<char>(c);
    m_token[length] = '\0';
    return true;
}

bool CCodecPBM::GetBit(long& value) {
    const int c = NextSignificant(m_input.Get());
    if (c != '0' && c != '1') return false;
    value = c - '0';
    return true;
}

bool CCodecPBM::GetNumber(long limit, long& value) {
    return GetToken(m_input.Get()) && ParseNumber(m_token, limit, value);
}

bool CCodecPBM::ReadMagic(ZAZ::CBufferedInputStream* stream, int& magic) {
    long number = 0;
    if (!GetToken(stream) || m_token[0] != 'P' || !ParseNumber(m_token + 1, kRawColor, number) || number < 1)
        return false;
    magic = static_cast<int>(number);
    return true;
}

bool CCodecPBM::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    int magic = 0;
    return ReadMagic(stream, magic);
}

bool CCodecPBM::OnOpen(ZAZ::CBufferedInputStream* stream) {
    if (!OnCanOpen(stream)) return false;
    m_pageCount = 1;
    return true;
}

bool CCodecPBM::OnClose() {
    m_image = {};
    m_pageRead = false;
    // Nothing is left to finish: a page is written whole by EndPage.
    return true;
}

bool CCodecPBM::ReadHeader(int& magic, long& maxValue) {
    long width = 0, height = 0;
    // A page without pixels makes no image.
    if (!ReadMagic(m_input.Get(), magic) || !GetNumber(INT_MAX, width) || !GetNumber(INT_MAX, height) ||
        width == 0 || height == 0)
        return false;
    maxValue = 1;
    const bool bitmap = magic == kPlainBitmap || magic == kRawBitmap;
    if (!bitmap && (!GetNumber(kMaxSampleValue, maxValue) || maxValue < 1)) return false;
    const bool color = magic == kPlainColor || magic == kRawColor;
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_colorSpace = color ? eColorRGB : eColorGray;
    m_componentsPerPixel = color ? 3 : 1;
    m_bitsPerComponent = BitsForMaximum(maxValue);
    m_xDPI = m_yDPI = m_defaultResolution;
    SetRowSize();
    return true;
}

void CCodecPBM::SetRowSize() {
    m_convertedRowSize = 0;
    m_rowSize = (static_cast<unsigned long long>(m_bitsPerComponent) * m_componentsPerPixel *
                     static_cast<unsigned long long>(m_width) +
                 7) /
                8;
}

bool CCodecPBM::OnSetPage(int page) {
    if (!m_input) return false;
    if (m_pageRead && page == m_currentPage) return true;
    Clear();
    m_image = {};
    m_pageRead = false;
    int magic = 0;
    long maxValue = 0;
    if (!m_input->Reset() || !ReadHeader(magic, maxValue)) return false;
    // The base refuses the page and says why.
    if (!IsWithinPixelBudget()) return true;
    m_pageRead = ReadRaster(magic, maxValue);
    if (!m_pageRead) m_image = {};
    if (m_pageRead && m_decodeError)
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kShortRaster));
    return m_pageRead;
}

bool CCodecPBM::ReadRaster(int magic, long maxValue) {
    const bool exact = maxValue == (1L << m_bitsPerComponent) - 1;
    if (magic == kRawBitmap || (magic > kRawBitmap && exact && m_bitsPerComponent >= 8)) {
        ReadRows();
        if (magic == kRawBitmap)
            for (unsigned char& byte : m_image) byte = static_cast<unsigned char>(~byte);
        return true;
    }
    return ReadSamples(magic <= kPlainColor, magic == kPlainBitmap, maxValue);
}

// Rows as the file holds them. A row cut short is completed with zeros and
// the rows after it are missing.
void CCodecPBM::ReadRows() {
    const unsigned long long page = m_rowSize * static_cast<unsigned long long>(m_height);
    for (int y = 0; y < m_height; ++y) {
        const std::size_t start = m_image.size();
        Grow(m_image, m_rowSize, page);
        const unsigned long got =
            m_input->ReadAll(m_image.data() + start, static_cast<unsigned long>(m_rowSize));
        if (got < m_rowSize) {
            m_image.resize(start + got);
            m_decodeError = true;
            return;
        }
    }
}

// Samples one by one, scaled to the page's bits and packed. Text that ends
// early fails the page; binary data that end early leave zeros.
bool CCodecPBM::ReadSamples(bool text, bool inverted, long maxValue) {
    const unsigned long long page = m_rowSize * static_cast<unsigned long long>(m_height);
    const unsigned long long samples =
        static_cast<unsigned long long>(m_width) * static_cast<unsigned long long>(m_componentsPerPixel);
    const long full = (1L << m_bitsPerComponent) - 1;
    const bool twoBytes = maxValue > 255;
    for (int y = 0; y < m_height; ++y) {
        const std::size_t start = m_image.size();
        Grow(m_image, m_rowSize, page);
        unsigned char* row = m_image.data() + start;
        for (unsigned long long i = 0; i < samples; ++i) {
            long value = 0;
            if (text) {
                if (!(inverted ? GetBit(value) : GetNumber(LONG_MAX, value))) return false;
            } else {
                const int high = m_input->ReadChar();
                const int low = twoBytes && high >= 0 ? m_input->ReadChar() : 0;
                if (high < 0 || low < 0) {
                    m_decodeError = true;
                    return true;
                }
                value = twoBytes ? high << 8 | low : high;
            }
            value = (std::min(value, maxValue) * full + maxValue / 2) / maxValue;
            if (inverted) value = full - value;
            if (m_bitsPerComponent == 16) {
                row[2 * i] = static_cast<unsigned char>(value >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(value);
            } else {
                const unsigned long long bit = i * static_cast<unsigned long long>(m_bitsPerComponent);
                row[bit / 8] |= static_cast<unsigned char>(value << (8 - m_bitsPerComponent - bit % 8));
            }
        }
    }
    return true;
}

bool CCodecPBM::OnDecode(int row, unsigned char* data) {
    if (!m_pageRead || data == nullptr || row < 0 || row >= m_height) return false;
    CopyPageRow(m_image, static_cast<unsigned long long>(row), data);
    return true;
}

bool CCodecPBM::OnBeginPage() {
    if (!m_output || m_pageCount >= 1) return false;
    if (m_width < 0 || m_height < 0 || m_bitsPerComponent < 1 || m_componentsPerPixel < 1 ||
        !IsWithinPixelBudget())
        return false;
    SetRowSize();
    m_image.assign(m_rowSize * static_cast<unsigned long long>(m_height), 0);
    return true;
}

bool CCodecPBM::OnEncode(int row, const unsigned char* data) {
    unsigned char* target = PageRow(m_image, row);
    if (target == nullptr || data == nullptr) return false;
    std::memcpy(target, data, m_rowSize);
    return true;
}

bool CCodecPBM::OnEndPage() {
    if (!m_output) return false;
    int magic = 0;
    // Gray and colour samples of 16 bits are written most significant byte
    // first, as they come.
    const bool bytes = m_bitsPerComponent == 8 || m_bitsPerComponent == 16;
    if (m_colorSpace == eColorGray && m_componentsPerPixel == 1 && m_bitsPerComponent == 1)
        magic = kRawBitmap;
    if (m_colorSpace == eColorGray && m_componentsPerPixel == 1 && bytes) magic = kRawGray;
    if (m_colorSpace == eColorRGB && m_componentsPerPixel == 3 && bytes) magic = kRawColor;
    if (magic == 0 || m_image.size() != m_rowSize * static_cast<unsigned long long>(m_height)) return false;
    char header[128];
    int length =
        std::snprintf(header, sizeof header, "P%d\n# %s\n%d %d\n", magic, kComment, m_width, m_height);
    if (magic != kRawBitmap)
        length += std::snprintf(header + length, sizeof header - length, "%ld\n",
                                m_bitsPerComponent == 16 ? kMaxSampleValue : 255L);
    bool written =
        m_output->WriteAll(reinterpret_cast<unsigned char*>(header), static_cast<unsigned long>(length));
    // The bitmap form's 1 is black.
    if (magic == kRawBitmap)
        for (unsigned char& byte : m_image) byte = static_cast<unsigned char>(~byte);
    written = written && (m_image.empty() ||
                          m_output->WriteAll(m_image.data(), static_cast<unsigned long>(m_image.size())));
    m_image = {};
    return written;
}

}  // namespace PDF
