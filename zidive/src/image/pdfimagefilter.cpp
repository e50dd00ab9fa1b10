#include "zidive/image/pdfimagefilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kLengthMismatch = 0x80410218;
// Rows grow by this many bytes at most before data back them, so a hostile
// width costs nothing until its samples arrive.
constexpr long long kRowGrowth = 1 << 16;

bool IsIndexed(const CColorSpace* colorSpace) {
    return colorSpace != nullptr && colorSpace->GetType() == DOC::IColorSpace::eIndexed;
}

// Whole rows of size bytes that fit into about kNeutralBufferSize bytes:
// at least one, at most rows when that is known (not 0).
unsigned long PreferredRows(unsigned long long size, long long rows, bool bounded) {
    if (size == 0) return 0;
    const unsigned long long fitting = ZAZ::kNeutralBufferSize / size;
    if (fitting == 0) return static_cast<unsigned long>(size);
    if (!bounded) return static_cast<unsigned long>(fitting * size);
    return static_cast<unsigned long>(std::min<unsigned long long>(fitting, rows < 0 ? 0 : rows) * size);
}

// Reads count bytes into bytes, growing it as they arrive; answers how many
// arrived.
unsigned long long ReadGrowing(ZAZ::CBufferedInputStream& input, std::vector<unsigned char>& bytes,
                               unsigned long long count) {
    unsigned long long done = 0;
    while (done < count) {
        if (bytes.size() <= done)
            bytes.resize(static_cast<std::size_t>(std::min<unsigned long long>(count, done + kRowGrowth)));
        const unsigned long got =
            input.Read(bytes.data() + done, static_cast<unsigned long>(bytes.size() - done));
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

// ---------------------------------------------------------------- rows

CPixelFilter::CPixelFilter(ZAZ::IByteStream* source, const CColorConversionParameters* parameters)
    : CBufferedDecodeFilter(source, nullptr) {
    if (parameters != nullptr) m_parameters = *parameters;
}

int CPixelFilter::SourceComponents() const {
    if (m_parameters.m_pColorSpace == nullptr) return 0;
    const int components = m_parameters.m_pColorSpace->GetComponentsPerPixel();
    return components > kMaxImageComponents ? 0 : std::max(components, 0);
}

bool CPixelFilter::HasValidFrame() const {
    return CBufferedDecodeFilter::OnIsValid() && m_parameters.m_pColorSpace != nullptr &&
           m_parameters.m_width > 0 && m_parameters.m_width <= kMaxImageSide;
}

unsigned long CPixelFilter::OnGetPreferredBufferSize() const {
    return PreferredRows(OutputRowSize(), m_parameters.m_height, HeightBoundsBuffer());
}

long long CPixelFilter::ReadRowSamples(std::vector<unsigned char>& row, long long count, bool scale) {
    const int bits = m_parameters.m_bitsPerComponent;
    const int maximum = (1 << std::min(bits, 8)) - 1;
    // Bits of the row read but not yet taken; a row starts on a byte.
    unsigned int pending = 0;
    int pendingBits = 0;
    long long done = 0;
    for (; done < count; ++done) {
        if (static_cast<long long>(row.size()) <= done)
            row.resize(static_cast<std::size_t>(std::min(count, done + kRowGrowth)));
        if (bits >= 8) {
            // Of 16-bit samples the high byte only.
            const int byte = m_input->ReadChar();
            if (byte < 0 || (bits == 16 && m_input->ReadChar() < 0)) break;
            row[done] = static_cast<unsigned char>(byte);
            continue;
        }
        if (pendingBits < bits) {
            const int byte = m_input->ReadChar();
            if (byte < 0) break;
            pending = pending << 8 | static_cast<unsigned int>(byte);
            pendingBits += 8;
        }
        pendingBits -= bits;
        const int sample = static_cast<int>(pending >> pendingBits) & maximum;
        pending &= (1u << pendingBits) - 1;
        row[done] = static_cast<unsigned char>(scale ? sample * 255 / maximum : sample);
    }
    if (done < count) m_endOfData = true;
    return done;
}

// ---------------------------------------------------------------- colour

CConvertColorFilter::CConvertColorFilter(ZAZ::IByteStream* source,
                                         const CColorConversionParameters* parameters, int family)
    : CPixelFilter(source, parameters), m_family(family) {}

int CConvertColorFilter::OutputComponents() const {
    static constexpr int kComponents[] = {1, 3, 4};
    return kComponents[m_family];
}

bool CConvertColorFilter::Convert(const unsigned char* row, unsigned char* output, int count) const {
    CColorSpace* colorSpace = m_parameters.m_pColorSpace;
    switch (m_family) {
        case DOC::IColorSpace::eDeviceGray:
            return colorSpace->ColorToGray(row, output, count);
        case DOC::IColorSpace::eDeviceRGB:
            return colorSpace->ColorToRGB(row, output, count, DOC::CCMS::eFormatRGB);
        default:
            return colorSpace->ColorToCMYK(row, output, count);
    }
}

bool CConvertColorFilter::OnIsValid() const {
    const int bits = m_parameters.m_bitsPerComponent;
    return HasValidFrame() && SourceComponents() > 0 && bits >= 1 && bits <= 8;
}

bool CConvertColorFilter::CanConvert() const {
    const unsigned char pixel[kMaxImageComponents] = {};
    unsigned char output[4];
    return m_parameters.m_pColorSpace != nullptr && Convert(pixel, output, 1);
}

unsigned long long CConvertColorFilter::OutputRowSize() const {
    return static_cast<unsigned long long>(OutputComponents()) * std::max(m_parameters.m_width, 0);
}

unsigned long CConvertColorFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || !OnIsValid()) return 0;
    const unsigned long long outputRow = OutputRowSize();
    // An index is one sample of one component.
    const long long samples = static_cast<long long>(SourceComponents()) * m_parameters.m_width;
    const bool scale = !IsIndexed(m_parameters.m_pColorSpace);
    unsigned long delivered = 0;
    while (length - delivered >= outputRow) {
        if (ReadRowSamples(m_row, samples, scale) < samples) break;
        if (!Convert(m_row.data(), buffer + delivered, m_parameters.m_width)) break;
        delivered += static_cast<unsigned long>(outputRow);
    }
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- 8 bits

bool CConvertTo8BPCFilter::OnIsValid() const {
    const int bits = m_parameters.m_bitsPerComponent;
    return HasValidFrame() && ((bits >= 1 && bits <= 8) || bits == 16);
}

unsigned long long CConvertTo8BPCFilter::OutputRowSize() const {
    return static_cast<unsigned long long>(SourceComponents()) * std::max(m_parameters.m_width, 0);
}

unsigned long CConvertTo8BPCFilter::OnRead(unsigned char* buffer, unsigned long length) {
    const unsigned long long outputRow = OutputRowSize();
    if (buffer == nullptr || !OnIsValid() || outputRow == 0) return 0;
    const bool scale = !IsIndexed(m_parameters.m_pColorSpace);
    unsigned long delivered = 0;
    while (length - delivered >= outputRow && !m_endOfData) {
        const long long got = ReadRowSamples(m_row, static_cast<long long>(outputRow), scale);
        // 8-bit rows count only whole; of narrower and wider samples the
        // part of a row that arrived counts.
        if (m_parameters.m_bitsPerComponent == 8 && got < static_cast<long long>(outputRow)) break;
        std::memcpy(buffer + delivered, m_row.data(), static_cast<std::size_t>(got));
        delivered += static_cast<unsigned long>(got);
    }
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- palette

CConvertToBaseCSFilter::CConvertToBaseCSFilter(ZAZ::IByteStream* source,
                                               const CConvertToBaseCSParameters* parameters)
    : CPixelFilter(source, parameters), m_gray(parameters != nullptr && parameters->m_gray) {}

int CConvertToBaseCSFilter::EntrySize() const {
    CColorSpace* base = m_parameters.m_pColorSpace->GetBase();
    return base != nullptr ? base->GetComponentsPerPixel() : 3;
}

bool CConvertToBaseCSFilter::OnIsValid() const {
    if (!HasValidFrame() || m_parameters.m_bitsPerComponent == 0) return false;
    const int entry = EntrySize();
    return entry > 0 && entry <= kMaxImageComponents &&
           m_parameters.m_pColorSpace->GetLookup().size() >= static_cast<std::size_t>(entry);
}

unsigned long long CConvertToBaseCSFilter::OutputRowSize() const {
    if (m_parameters.m_pColorSpace == nullptr) return 0;
    return static_cast<unsigned long long>(PixelSize()) * std::max(m_parameters.m_width, 0);
}

void CConvertToBaseCSFilter::CopyEntry(int index, unsigned char* output) const {
    const ZAZ::CSlice<unsigned char> lookup = m_parameters.m_pColorSpace->GetLookup();
    const int entry = EntrySize();
    const int last = static_cast<int>(lookup.size() / static_cast<std::size_t>(entry)) - 1;
    std::memcpy(output, lookup.begin() + static_cast<std::size_t>(std::min(index, last)) * entry,
                static_cast<std::size_t>(PixelSize()));
}

unsigned long CConvertToBaseCSFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || !OnIsValid() || length < OutputRowSize()) return 0;
    const unsigned long pixel = static_cast<unsigned long>(PixelSize());
    unsigned long delivered = 0;
    if (m_parameters.m_bitsPerComponent >= 8) {
        // Whole-byte indices: as many pixels as fit.
        while (length - delivered >= pixel) {
            const int index = m_input->ReadChar();
            if (index < 0) {
                m_endOfData = true;
                break;
            }
            CopyEntry(index, buffer + delivered);
            delivered += pixel;
        }
    } else {
        const unsigned long long outputRow = OutputRowSize();
        while (length - delivered >= outputRow && !m_endOfData) {
            const long long got = ReadRowSamples(m_row, m_parameters.m_width, false);
            for (long long i = 0; i < got; ++i) CopyEntry(m_row[i], buffer + delivered + i * pixel);
            delivered += static_cast<unsigned long>(got) * pixel;
        }
    }
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- matte

CUnmatteFilter::CUnmatteFilter(ZAZ::IByteStream* source, const CUnmatteParameters* parameters)
    : CPixelFilter(source, parameters) {
    if (parameters == nullptr) return;
    m_softMask = parameters->m_pSoftMask;
    m_softMaskBits = parameters->m_softMaskBitsPerComponent;
    m_matte = parameters->m_matte;
}

bool CUnmatteFilter::OnIsValid() const {
    return HasValidFrame() && m_parameters.m_bitsPerComponent == 8 && m_softMask != nullptr &&
           m_softMask->IsValid() && m_softMaskBits == 8 && SourceComponents() > 0 &&
           m_matte.m_count == SourceComponents();
}

bool CUnmatteFilter::OnReset() {
    return m_softMask != nullptr && m_softMask->Reset() && CPixelFilter::OnReset();
}

unsigned long long CUnmatteFilter::OutputRowSize() const {
    return static_cast<unsigned long long>(SourceComponents()) * std::max(m_parameters.m_width, 0);
}

unsigned long CUnmatteFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || !OnIsValid()) return 0;
    const int components = SourceComponents();
    const ZAZ::CSlice<double> range = m_parameters.m_pColorSpace->GetRange();
    long long matte[kMaxImageComponents] = {};
    for (int k = 0; k < components; ++k) {
        const double low = 2 * static_cast<std::size_t>(k) + 1 < range.size() ? range[2 * k] : 0.0;
        const double high = 2 * static_cast<std::size_t>(k) + 1 < range.size() ? range[2 * k + 1] : 1.0;
        const double byte = high != low ? (m_matte.m_components[k] - low) / (high - low) * 255 : 0.0;
        // Far outside a byte every result clamps alike; the bound keeps the
        // conversion and the products defined for any number in the file.
        matte[k] = std::isfinite(byte) ? static_cast<long long>(std::clamp(byte, -1e9, 1e9)) : 0;
    }
    const unsigned long long row = OutputRowSize();
    unsigned long delivered = 0;
    bool ended = false;
    while (!ended && length - delivered >= row) {
        for (int pixel = 0; pixel < m_parameters.m_width && !ended; ++pixel) {
            const int alpha = m_softMask->ReadChar();
            ended = alpha < 0;
            for (int k = 0; k < components && !ended; ++k) {
                const int sample = m_input->ReadChar();
                ended = sample < 0;
                if (ended) break;
                const long long value = alpha == 0 ? 255 : matte[k] + (sample - matte[k]) * 255 / alpha;
                buffer[delivered++] = static_cast<unsigned char>(std::clamp(value, 0LL, 255LL));
            }
        }
    }
    if (ended) m_endOfData = true;
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- colour key

CColorKeyFilter::CColorKeyFilter(CImage& image, ZAZ::IByteStream* source, const CObjectPtr& maskArray)
    : CBufferedDecodeFilter(source, nullptr),
      m_width(image.GetWidth()),
      m_bitsPerComponent(image.GetBitsPerComponent()) {
    CColorSpace* colorSpace = image.GetColorSpace();
    m_components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
    if (m_width < 1 || m_width > kMaxImageSide || m_components < 1 || m_components > kMaxImageComponents)
        return;
    m_sourceRowSize =
        (static_cast<unsigned long long>(m_width) * m_components * std::clamp(m_bitsPerComponent, 0, 16) +
         7) /
        8;
    m_outputRowSize = static_cast<unsigned long long>(m_width);
    const int pairs = std::min(maskArray != nullptr ? maskArray->GetSize() / 2 : 0, m_components);
    for (int i = 0; i < pairs; ++i) {
        m_minima[i] = IntegerOf(maskArray.GetProxy()[2 * i]);
        m_maxima[i] = IntegerOf(maskArray.GetProxy()[2 * i + 1]);
    }
}

bool CColorKeyFilter::OnIsValid() const {
    const int bits = m_bitsPerComponent;
    return CBufferedDecodeFilter::OnIsValid() && m_outputRowSize > 0 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
}

bool CColorKeyFilter::IsKeyed(long long pixel) const {
    for (int j = 0; j < m_components; ++j) {
        const long long index = pixel * m_components + j;
        int sample = 0;
        if (m_bitsPerComponent == 16) {
            sample = m_row[2 * index] << 8 | m_row[2 * index + 1];
        } else {
            const long long bit = index * m_bitsPerComponent;
            const int shift = 8 - m_bitsPerComponent - static_cast<int>(bit % 8);
            sample = (m_row[bit / 8] >> shift) & ((1 << m_bitsPerComponent) - 1);
        }
        if (sample < m_minima[j] || sample > m_maxima[j]) return false;
    }
    return true;
}

unsigned long CColorKeyFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || !OnIsValid() || length < m_outputRowSize) return 0;
    unsigned long delivered = 0;
    while (length - delivered >= m_outputRowSize) {
        if (ReadGrowing(*m_input, m_row, m_sourceRowSize) < m_sourceRowSize) {
            m_endOfData = true;
            break;
        }
        for (int pixel = 0; pixel < m_width; ++pixel) buffer[delivered++] = IsKeyed(pixel) ? 255 : 0;
    }
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- channels

CChannelFilter::CChannelFilter(ZAZ::IByteStream* source, const unsigned char* flags, int count)
    : CBufferedDecodeFilter(source, nullptr) {
    if (flags != nullptr && count > 0) m_selection.assign(flags, flags + count);
    m_kept = static_cast<int>(
        std::count_if(m_selection.begin(), m_selection.end(), [](unsigned char f) { return f != 0; }));
}

unsigned long long CChannelFilter::SourceBytes(unsigned long long count) const {
    return m_kept > 0 ? count / static_cast<unsigned long long>(m_kept) * m_selection.size() : 0;
}

long long CChannelFilter::OnGetLength() const {
    const long long length = HasStream() ? m_stream->GetLength() : 0;
    if (length < 1 || m_selection.empty()) return length < 1 ? length : 0;
    return length / static_cast<long long>(m_selection.size()) * m_kept;
}

unsigned long CChannelFilter::OnGetPreferredBufferSize() const {
    if (m_selection.empty()) return 0;
    const unsigned long size = HasStream() ? m_stream->GetPreferredBufferSize() : 1;
    return size / static_cast<unsigned long>(m_selection.size()) * static_cast<unsigned long>(m_kept);
}

bool CChannelFilter::OnSeek(long long position) {
    if (!ZAZ::IsValidPointer(m_input.Get())) return false;
    // A position from the end goes to the source as it is.
    if (position < 0) return m_input->Skip(static_cast<unsigned long>(position));
    if (m_kept == 0) return false;
    m_position = position / m_kept * m_kept;
    return m_input->Seek(static_cast<long long>(SourceBytes(static_cast<unsigned long long>(position))));
}

bool CChannelFilter::OnSkip(unsigned long count) {
    if (!ZAZ::IsValidPointer(m_input.Get())) return false;
    const unsigned long long bytes = SourceBytes(count);
    m_position += static_cast<long long>(bytes / std::max<std::size_t>(m_selection.size(), 1) * m_kept);
    return m_input->Skip(static_cast<unsigned long>(bytes));
}

unsigned long CChannelFilter::OnRead(unsigned char* buffer, unsigned long length) {
    const unsigned long pixel = static_cast<unsigned long>(m_kept);
    if (buffer == nullptr || pixel == 0 || length < pixel || !ZAZ::IsValidPointer(m_input.Get())) return 0;
    unsigned long delivered = 0;
    bool ended = false;
    while (!ended && length - delivered >= pixel) {
        for (const unsigned char keep : m_selection) {
            const int byte = m_input->ReadChar();
            ended = byte < 0;
            if (ended) break;
            if (keep != 0) buffer[delivered++] = static_cast<unsigned char>(byte);
        }
    }
    if (ended) m_endOfData = true;
    m_position += delivered;
    return delivered;
}

// ---------------------------------------------------------------- size

CImageSizeFilter::CImageSizeFilter(ZAZ::IByteStream* source, ZAZ::IErrorContext* errorContext,
                                   unsigned long expectedSize, CColorSpace* colorSpace)
    : CFilter(source, errorContext), m_fillValue(FillValue(colorSpace)) {
    m_length = static_cast<long long>(expectedSize);
}

int CImageSizeFilter::FillValue(CColorSpace* colorSpace) {
    if (colorSpace == nullptr) return 0;
    if (colorSpace->GetType() == DOC::IColorSpace::eICCBased) {
        colorSpace = colorSpace->GetAlternate();
        if (colorSpace == nullptr) return 255;
    }
    switch (colorSpace->GetType()) {
        case DOC::IColorSpace::eDeviceCMYK:
            return 0;
        case DOC::IColorSpace::eIndexed: {
            CColorSpace* base = colorSpace->GetBase();
            const long long bytes = static_cast<long long>(colorSpace->GetLookup().size());
            const int entry = base != nullptr ? base->GetComponentsPerPixel() : 0;
            return bytes > 0 && entry > 0 ? static_cast<int>(bytes / entry - 1) : 0;
        }
        default:
            return 255;
    }
}

bool CImageSizeFilter::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

long long CImageSizeFilter::OnTell() const {
    return HasStream() ? m_stream->Tell() : 0;
}

bool CImageSizeFilter::OnSkip(unsigned long count) {
    CFilter::OnSkip(count);
    return HasStream() && m_stream->Skip(count);
}

bool CImageSizeFilter::OnSeek(long long position) {
    CFilter::OnSeek(position);
    return HasStream() && m_stream->Seek(position);
}

bool CImageSizeFilter::OnReset() {
    m_exhausted = false;
    m_position = 0;
    m_obtained = 0;
    return HasStream() && m_stream->Reset();
}

unsigned long CImageSizeFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr) return 0;
    unsigned long count =
        static_cast<unsigned long>(std::min<long long>(length, std::max(m_length - m_position, 0LL)));
    unsigned long got = 0;
    while (!m_exhausted && got < count) {
        const unsigned long read = HasStream() ? m_stream->Read(buffer + got, count - got) : 0;
        if (read == 0) {
            m_exhausted = true;
            if (m_context != nullptr)
                ZAZ::IErrorContext::ReportError(m_context,
                                                new ZAZ::CError(kLengthMismatch, "l1", m_length, "l2",
                                                                m_position + static_cast<long long>(got)));
        }
        got += read;
    }
    m_obtained += static_cast<long long>(got);
    // Padding stops at its budget: the data end short instead.
    const long long padding =
        std::max(m_obtained + kMaxImagePixels - m_position - static_cast<long long>(got), 0LL);
    count = static_cast<unsigned long>(std::min<long long>(count, got + padding));
    std::memset(buffer + got, m_fillValue, count - got);
    m_position += count;
    return count;
}

unsigned long CImageSizeFilter::OnWrite(const unsigned char*, unsigned long) {
    return 0;
}

}  // namespace PDF
