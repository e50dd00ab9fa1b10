/*
 * Holds one page's samples in m_image and writes the whole PostScript text at the end of the page.
 * OnBeginPage checks the format and sizes the buffer, OnEncode fills it row by row, and OnEndPage
 * writes the prolog, then the samples, and empties the buffer. An empty m_image thus means that no
 * page is open, which the begin and end steps test.
 */
#include "image/pdfcodeceps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "radeze/bseerror.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kCodecError = 0x8A0F0000;
constexpr char kCreator[] = "https://www.calvorin.com";
// Bytes of samples on one line of hexadecimal digits.
constexpr std::size_t kBytesPerLine = 40;
// Digits gathered before they go to the target.
constexpr std::size_t kWriteSize = 64 * 1024;

// The PostScript colour space of a page, null for one the file cannot hold.
const char* ColorSpaceName(TPDFColorSpace colorSpace, int components) {
    // The component count has to agree too: an RGB page of 4 components gets null and is refused
    // by OnBeginPage, so WriteProlog can print the name untested.
    if (colorSpace == eColorGray && components == 1) return "DeviceGray";
    if (colorSpace == eColorRGB && components == 3) return "DeviceRGB";
    if (colorSpace == eColorCMYK && components == 4) return "DeviceCMYK";
    return nullptr;
}

// Pixels at dpi as whole points.
int Points(int pixels, double dpi, double fallback) {
    if (!std::isfinite(dpi) || dpi <= 0) dpi = fallback;
    // Adding 0.5 rounds to the nearest point: 100 pixels at 96 dpi give 75.5, cut to 75. The limit
    // applies while the value is still a double, as converting one beyond INT_MAX is undefined.
    return static_cast<int>(std::min(pixels * 72.0 / dpi + 0.5, static_cast<double>(INT_MAX)));
}

}  // namespace

CCodecEPS::CCodecEPS(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

bool CCodecEPS::OnClose() {
    m_image = {};
    // Nothing is left to finish: a page is written whole by EndPage.
    return true;
}

bool CCodecEPS::OnBeginPage() {
    if (!m_output || m_pageCount >= 1 || !m_image.empty()) return false;
    const int bits = m_bitsPerComponent;
    const bool operatorDepth = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12;
    if (ColorSpaceName(m_colorSpace, m_componentsPerPixel) == nullptr || !operatorDepth || m_width <= 0 ||
        m_height <= 0 || !IsWithinPixelBudget())
        return false;
    // Samples are packed and each row ends on a whole byte: 10 RGB pixels of 1 bit take 30 bits,
    // hence 4 bytes.
    m_rowSize = m_convertedRowSize = (static_cast<unsigned long long>(m_width) *
                                          static_cast<unsigned long long>(m_componentsPerPixel * bits) +
                                      7) /
                                     8;
    m_image.assign(m_rowSize * static_cast<unsigned long long>(m_height), 0);
    return true;
}

bool CCodecEPS::OnEncode(int row, const unsigned char* data) {
    unsigned char* target = PageRow(m_image, row);
    if (target == nullptr || data == nullptr) return false;
    std::memcpy(target, data, m_rowSize);
    return true;
}

bool CCodecEPS::OnDecode(int row, unsigned char* data) {
    const unsigned char* source = PageRow(m_image, row);
    if (source == nullptr || data == nullptr) return false;
    std::memcpy(data, source, m_rowSize);
    return true;
}

bool CCodecEPS::WriteProlog() {
    const int width = Points(m_width, m_xDPI, m_defaultResolution);
    const int height = Points(m_height, m_yDPI, m_defaultResolution);
    std::string decode;
    for (int i = 0; i < m_componentsPerPixel; ++i) decode += " 0 1";
    char text[1024];
    // The scale stretches the unit square to the bounding box, and the image matrix maps that
    // square to the samples. Its negative height flips the vertical axis, since rows are stored
    // from the top while PostScript counts upwards.
    const int length = std::snprintf(
        text, sizeof text,
        "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: %s\n%%%%BoundingBox: 0 0 %d %d\n/%s setcolorspace\n%d %d "
        "scale\n<<\n/ImageType 1\n/Width %d\n/Height %d\n/BitsPerComponent %d\n/ImageMatrix [%d 0 0 %d 0 "
        "%d]\n/Decode [%s]\n/DataSource currentfile /ASCIIHexDecode filter\n>>\nimage\n",
        kCreator, width, height, ColorSpaceName(m_colorSpace, m_componentsPerPixel), width, height, m_width,
        m_height, m_bitsPerComponent, m_width, -m_height, m_height, decode.c_str());
    // snprintf returns the length the full text needs, so sizeof text or more means it was cut,
    // and nothing is written.
    return length > 0 && static_cast<std::size_t>(length) < sizeof text &&
           m_output->WriteAll(reinterpret_cast<const unsigned char*>(text),
                              static_cast<unsigned long>(length));
}

bool CCodecEPS::WriteText(const std::string& text) {
    return m_output->WriteAll(reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<unsigned long>(text.size()));
}

// Two upper-case digits a byte, a line feed after every 40th, ">" last.
bool CCodecEPS::WriteSamples() {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kWriteSize + 2 * kBytesPerLine + 1);
    for (std::size_t i = 0; i < m_image.size(); ++i) {
        text += kDigits[m_image[i] >> 4];
        text += kDigits[m_image[i] & 0x0F];
        if ((i + 1) % kBytesPerLine == 0) text += '\n';
        // Line feeds follow the byte index, not the length of text, so emptying it in mid-line
        // keeps the lines even.
        if (text.size() >= kWriteSize) {
            if (!WriteText(text)) return false;
            text.clear();
        }
    }
    return WriteText(text + '>');
}

bool CCodecEPS::OnEndPage() {
    if (!m_output || m_image.empty()) return false;
    // The image operator reads its data right behind the prolog, so the samples must follow at
    // once.
    const bool written = WriteProlog() && WriteSamples();
    m_image = {};
    if (!written)
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kCodecError, "msg", "Write error."));
    return written;
}

}  // namespace PDF
