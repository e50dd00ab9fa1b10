/*
 * Converts image samples while they are being read: each filter pulls bytes from its source stream
 * and hands out converted ones, so filters can be stacked. The constructors take over the image's
 * parameters, and the converting filters deliver 0 bytes when OnIsValid finds those unusable. A
 * read typically unpacks a source row, computes the target row from it and goes on while whole
 * rows fit, moving m_position and raising m_endOfData when the data run out. The dithering and
 * enlarging filters also carry rows over from one read to the next, so their OnReset must drop
 * that state too.
 */
#include "zidive/image/pdfimagefilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

// Reported by CImageSizeFilter when its source ends before the expected length; l1 carries that
// length and l2 the position at which the data ended.
constexpr TPDFErrorCode kLengthMismatch = 0x80410218;
// Rows grow by this many bytes at most before data back them, so a hostile
// width costs nothing until its samples arrive.
constexpr long long kRowGrowth = 1 << 16;

// Indexed samples are entry numbers. The row filters ask this to keep them from being stretched to
// 0 to 255, which would point them at other entries.
bool IsIndexed(const CColorSpace* colorSpace) {
    return colorSpace != nullptr && colorSpace->GetType() == DOC::IColorSpace::eIndexed;
}

// Whole rows of size bytes that fit into about kNeutralBufferSize bytes:
// at least one, at most rows when that is known (not 0).
unsigned long PreferredRows(unsigned long long size, long long rows, bool bounded) {
    if (size == 0) return 0;
    // If ten rows fit and the image has three, the answer is three rows. A row larger than the
    // neutral size still gets room for itself, since the row filters deliver nothing into a buffer
    // shorter than a row.
    const unsigned long long fitting = ZAZ::kNeutralBufferSize / size;
    if (fitting == 0) return static_cast<unsigned long>(size);
    if (!bounded) return static_cast<unsigned long>(fitting * size);
    return static_cast<unsigned long>(std::min<unsigned long long>(fitting, rows < 0 ? 0 : rows) * size);
}

// Reads count bytes into bytes, growing it as they arrive; answers how many
// arrived.
unsigned long long ReadGrowing(ZAZ::CBufferedInputStream& input, std::vector<unsigned char>& bytes,
                               unsigned long long count) {
    // The vector keeps its size between calls and a read fills it up to that size, so one vector
    // must always be used with the same count; a larger one would swallow bytes of the next row.
    // For a count of 100000 it grows to 65536 first and to 100000 once those bytes have arrived.
    unsigned long long done = 0;
    while (done < count) {
        if (bytes.size() <= done)
            bytes.resize(static_cast<std::size_t>(std::min<unsigned long long>(count, done + kRowGrowth)));
        const unsigned long got =
            input.Read(bytes.data() + done, static_cast<unsigned long>(bytes.size() - done));
        // A short read is not the end; reading goes on until the source gives nothing. Callers
        // compare the answer with count to recognise a cut row.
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
    // Too many components count as none, so that filters which ask for at least one refuse the
    // image. Arrays such as matte in CUnmatteFilter::OnRead hold kMaxImageComponents entries and
    // depend on this limit.
    return components > kMaxImageComponents ? 0 : std::max(components, 0);
}

// The height is not checked here: rows are read until the data end, and a height merely bounds the
// buffer size and, when dithering, the number of rows.
bool CPixelFilter::HasValidFrame() const {
    return CBufferedDecodeFilter::OnIsValid() && m_parameters.m_pColorSpace != nullptr &&
           m_parameters.m_width > 0 && m_parameters.m_width <= kMaxImageSide;
}

unsigned long CPixelFilter::OnGetPreferredBufferSize() const {
    return PreferredRows(OutputRowSize(), m_parameters.m_height, HeightBoundsBuffer());
}

// Unpacks up to count samples of one row into a byte each and answers how many arrived; fewer than
// count means that the data ended, which also raises m_endOfData. With scale the samples are
// stretched to 0 to 255: the byte 10110100 read at 2 bits gives 170, 255, 85, 0, and without scale
// 2, 3, 1, 0. The depth must be at least 1, or scaling would divide by 0.
long long CPixelFilter::ReadRowSamples(std::vector<unsigned char>& row, long long count, bool scale) {
    const int bits = m_parameters.m_bitsPerComponent;
    const int maximum = (1 << std::min(bits, 8)) - 1;
    // Bits of the row read but not yet taken; a row starts on a byte.
    unsigned int pending = 0;
    // Local to the call, so the padding at the end of a row vanishes with it: a row of three 1-bit
    // samples takes one byte and drops five bits.
    int pendingBits = 0;
    long long done = 0;
    for (; done < count; ++done) {
        if (static_cast<long long>(row.size()) <= done)
            row.resize(static_cast<std::size_t>(std::min(count, done + kRowGrowth)));
        if (bits >= 8) {
            // Of 16-bit samples the high byte only.
            const int byte = m_input->ReadChar();
            // A 16-bit sample whose low byte is missing does not count as arrived.
            if (byte < 0 || (bits == 16 && m_input->ReadChar() < 0)) break;
            row[done] = static_cast<unsigned char>(byte);
            continue;
        }
        // One more byte is enough, because a sample has fewer than 8 bits on this path.
        if (pendingBits < bits) {
            const int byte = m_input->ReadChar();
            if (byte < 0) break;
            pending = pending << 8 | static_cast<unsigned int>(byte);
            pendingBits += 8;
        }
        pendingBits -= bits;
        const int sample = static_cast<int>(pending >> pendingBits) & maximum;
        // Drops the bits already taken, so that pending stays small however long the row is.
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

// Expects row as ReadRowSamples leaves it: one byte per component stretched to 0 to 255, or the
// bare entry number for an Indexed space. A family other than grey and RGB is taken as CMYK.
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

// 16-bit samples are refused here, although ReadRowSamples could unpack them; CConvertTo8BPCFilter
// is the one that accepts them.
bool CConvertColorFilter::OnIsValid() const {
    const int bits = m_parameters.m_bitsPerComponent;
    return HasValidFrame() && SourceComponents() > 0 && bits >= 1 && bits <= 8;
}

// Tries a single all-zero pixel without touching the source, so that a conversion which fails is
// known before the image takes this filter as its samples. Four output bytes are enough for CMYK,
// the widest family.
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
    // A width of 10 in RGB makes rows of 30 bytes, so a buffer of 100 takes three and the read
    // answers 90. OnIsValid has ruled out rows of 0 bytes, which would fit for ever.
    while (length - delivered >= outputRow) {
        // A row cut short by the end of the data is dropped, because Convert works on the full
        // width at once.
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
    // OnIsValid does not look at the number of components, so a colour space without usable ones
    // is stopped here; with rows of 0 bytes the loop below would never advance.
    if (buffer == nullptr || !OnIsValid() || outputRow == 0) return 0;
    const bool scale = !IsIndexed(m_parameters.m_pColorSpace);
    unsigned long delivered = 0;
    while (length - delivered >= outputRow && !m_endOfData) {
        const long long got = ReadRowSamples(m_row, static_cast<long long>(outputRow), scale);
        // 8-bit rows count only whole; of narrower and wider samples the
        // part of a row that arrived counts.
        if (m_parameters.m_bitsPerComponent == 8 && got < static_cast<long long>(outputRow)) break;
        // Of a cut row just the samples that arrived are copied. ReadRowSamples has raised
        // m_endOfData by then, so the loop stops after it and the gap is never followed by another
        // row.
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

// Needs a colour space, which is why OnIsValid asks HasValidFrame first. Without a base the
// palette is read as three bytes per entry.
int CConvertToBaseCSFilter::EntrySize() const {
    CColorSpace* base = m_parameters.m_pColorSpace->GetBase();
    return base != nullptr ? base->GetComponentsPerPixel() : 3;
}

bool CConvertToBaseCSFilter::OnIsValid() const {
    if (!HasValidFrame() || m_parameters.m_bitsPerComponent == 0) return false;
    // At least one whole entry must exist, because CopyEntry falls back to the last one for
    // indices past the palette.
    const int entry = EntrySize();
    return entry > 0 && entry <= kMaxImageComponents &&
           m_parameters.m_pColorSpace->GetLookup().size() >= static_cast<std::size_t>(entry);
}

unsigned long long CConvertToBaseCSFilter::OutputRowSize() const {
    if (m_parameters.m_pColorSpace == nullptr) return 0;
    return static_cast<unsigned long long>(PixelSize()) * std::max(m_parameters.m_width, 0);
}

// An index past the palette takes its last whole entry: 50 bytes of RGB hold 16 entries, so index
// 200 reads entry 15 at offset 45. The caller must have checked OnIsValid, or last could be -1.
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
    // Rows of whole bytes have no padding, so this path may stop between any two pixels and need
    // not track where a row ends.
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
            // Narrower indices are padded to a byte at the end of each row and therefore have to
            // be unpacked row by row. They stay unscaled because they number palette entries, and
            // of a cut row the pixels that arrived are still delivered.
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

// Image and mask must both hold one byte per sample, because OnRead computes with the bytes as
// they come. The matte needs exactly one value for each component.
bool CUnmatteFilter::OnIsValid() const {
    return HasValidFrame() && m_parameters.m_bitsPerComponent == 8 && m_softMask != nullptr &&
           m_softMask->IsValid() && m_softMaskBits == 8 && SourceComponents() > 0 &&
           m_matte.m_count == SourceComponents();
}

// Image and mask advance together, one mask byte per pixel, so both return to the start. Resetting
// one alone would pair pixels with the alpha of others.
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
        // The matte is stated in the range of the colour space and is brought to the scale of the
        // sample bytes: in a range of -100 to 100 a matte of 0 becomes 127, and so does 0.5 in the
        // range 0 to 1 used where none is given. A range of no width gives 0 instead of dividing
        // by 0.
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
        // The mask byte is read ahead of the components of its pixel. If either stream ends, the
        // loops stop and the bytes written so far are delivered, even those of a pixel that was
        // cut.
        for (int pixel = 0; pixel < m_parameters.m_width && !ended; ++pixel) {
            const int alpha = m_softMask->ReadChar();
            ended = alpha < 0;
            for (int k = 0; k < components && !ended; ++k) {
                const int sample = m_input->ReadChar();
                ended = sample < 0;
                if (ended) break;
                // Undoes the blending with the matte, c = m + (s - m) / alpha, in integers: matte
                // 0, sample 64 and alpha 128 give 64 * 255 / 128 = 127. Alpha 0 leaves no colour
                // to recover and gives 255, which also avoids the division by 0. A small alpha can
                // carry the result far out of the byte range, hence the clamp on the next line.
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
    // Source rows are padded to whole bytes: 5 samples of 1 bit take 1 byte, 30 samples of 4 bits
    // take 15. The clamp keeps a negative depth from becoming a huge unsigned size; OnIsValid
    // refuses such a depth later.
    m_sourceRowSize =
        (static_cast<unsigned long long>(m_width) * m_components * std::clamp(m_bitsPerComponent, 0, 16) +
         7) /
        8;
    // The mask made here has one byte per pixel, whatever the depth and number of components of
    // the source.
    m_outputRowSize = static_cast<unsigned long long>(m_width);
    // The array lists a minimum and a maximum for each component. Pairs beyond the components are
    // ignored, and so is a lone last number.
    const int pairs = std::min(maskArray != nullptr ? maskArray->GetSize() / 2 : 0, m_components);
    for (int i = 0; i < pairs; ++i) {
        m_minima[i] = IntegerOf(maskArray.GetProxy()[2 * i]);
        m_maxima[i] = IntegerOf(maskArray.GetProxy()[2 * i + 1]);
    }
}

bool CColorKeyFilter::OnIsValid() const {
    // The accepted depths divide 8 or are 16, so IsKeyed finds a narrow sample within a single
    // byte.
    const int bits = m_bitsPerComponent;
    return CBufferedDecodeFilter::OnIsValid() && m_outputRowSize > 0 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
}

// A pixel is keyed when each component lies within its bounds, both included; one component
// outside is enough to answer false. The raw samples are compared, so the bounds are in units of
// the source depth, 0 to 15 at 4 bits.
bool CColorKeyFilter::IsKeyed(long long pixel) const {
    for (int j = 0; j < m_components; ++j) {
        const long long index = pixel * m_components + j;
        int sample = 0;
        if (m_bitsPerComponent == 16) {
            sample = m_row[2 * index] << 8 | m_row[2 * index + 1];
        } else {
            const long long bit = index * m_bitsPerComponent;
            // Samples are packed from the high bit down. At 4 bits, sample 3 starts at bit 12,
            // which is byte 1 with a shift of 0, its lower half.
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
        // A cut source row ends the output; no partial mask row is made from it.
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
    // There is one flag for each channel of a source pixel, and a channel is kept if its flag is
    // not 0. The size of m_selection is therefore the size of a source pixel and m_kept that of an
    // output pixel.
    if (flags != nullptr && count > 0) m_selection.assign(flags, flags + count);
    m_kept = static_cast<int>(
        std::count_if(m_selection.begin(), m_selection.end(), [](unsigned char f) { return f != 0; }));
}

// The source bytes behind count output bytes, rounded down to whole pixels: with the flags 1 1 1
// 0, 10 output bytes are 3 pixels and thus 12 source bytes.
unsigned long long CChannelFilter::SourceBytes(unsigned long long count) const {
    return m_kept > 0 ? count / static_cast<unsigned long long>(m_kept) * m_selection.size() : 0;
}

long long CChannelFilter::OnGetLength() const {
    const long long length = HasStream() ? m_stream->GetLength() : 0;
    // A length below 1 passes through as the source states it. Otherwise 12 source bytes with
    // three of four channels kept make 9.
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
    // Both positions land on the start of the same pixel: with three of four channels kept,
    // position 10 becomes 9 here and the source goes to 12.
    m_position = position / m_kept * m_kept;
    return m_input->Seek(static_cast<long long>(SourceBytes(static_cast<unsigned long long>(position))));
}

bool CChannelFilter::OnSkip(unsigned long count) {
    if (!ZAZ::IsValidPointer(m_input.Get())) return false;
    const unsigned long long bytes = SourceBytes(count);
    // The position moves by the whole pixels skipped, so a skip of 10 counts as 9 when three of
    // four channels are kept. The lower bound of 1 avoids a division by 0 for an empty selection.
    m_position += static_cast<long long>(bytes / std::max<std::size_t>(m_selection.size(), 1) * m_kept);
    return m_input->Skip(static_cast<unsigned long>(bytes));
}

unsigned long CChannelFilter::OnRead(unsigned char* buffer, unsigned long length) {
    const unsigned long pixel = static_cast<unsigned long>(m_kept);
    if (buffer == nullptr || pixel == 0 || length < pixel || !ZAZ::IsValidPointer(m_input.Get())) return 0;
    unsigned long delivered = 0;
    bool ended = false;
    while (!ended && length - delivered >= pixel) {
        // One pass over the selection writes at most m_kept bytes, for which the loop condition
        // has made sure of room. Dropped channels are read as well, or the source would fall out
        // of step with the pixels.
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
    // The size promised to the reader: OnRead cuts longer data to it and pads shorter data up to
    // it.
    m_length = static_cast<long long>(expectedSize);
}

// Chooses the byte that stands in for missing samples. 0 is no ink in CMYK, while 255 is full
// intensity in grey and RGB; an ICCBased space is judged by its alternate. For an Indexed space it
// is the number of the last whole entry, so 768 bytes of RGB give 255, and an empty palette gives
// 0.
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

// Clears the exhausted mark, without which the source would not be asked again, and the two counts
// from which OnRead works out how much padding has been spent.
bool CImageSizeFilter::OnReset() {
    m_exhausted = false;
    m_position = 0;
    m_obtained = 0;
    return HasStream() && m_stream->Reset();
}

unsigned long CImageSizeFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr) return 0;
    // Nothing goes out past m_length, even if the source holds more; at or beyond that position
    // the read answers 0.
    unsigned long count =
        static_cast<unsigned long>(std::min<long long>(length, std::max(m_length - m_position, 0LL)));
    unsigned long got = 0;
    // Once the source has given nothing it is not asked again before OnReset, so the mismatch is
    // reported once and not at each later read. Without a stream the first pass already counts as
    // exhausted.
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
    // What has been delivered beyond m_obtained was padding, and the rest of the budget is what
    // remains for this read. If the budget were 100, with 30 bytes obtained and 120 delivered, 90
    // would have been padding and 10 could follow. m_obtained already includes got, which the
    // formula takes off again as delivered.
    count = static_cast<unsigned long>(std::min<long long>(count, got + padding));
    std::memset(buffer + got, m_fillValue, count - got);
    m_position += count;
    return count;
}

unsigned long CImageSizeFilter::OnWrite(const unsigned char*, unsigned long) {
    return 0;
}

// ---------------------------------------------------------------- bitonal

namespace {

// The Bayer and spiral threshold matrices, in levels of 16: row index
// first.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// The lowest thresholds sit in the middle of the cell, so with rising values the light pixels grow
// from there as one connected spot.
constexpr int kSpiral[4][4] = {{6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}};

// Error diffusion keeps its pixels in bytes.
void AddClamped(unsigned char& pixel, int amount) {
    pixel = static_cast<unsigned char>(std::clamp(pixel + amount, 0, 255));
}

// What is left of a pixel value after it is set to black or white.
int ErrorOf(int value) {
    // 200 turns white and leaves -55, 100 turns black and leaves 100.
    return value >= 128 ? value - 255 : value;
}

void SetBit(unsigned char* bits, int x) {
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A set bit stands for a
    // light pixel.
    bits[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

}  // namespace

CConvertToBitonalFilter::CConvertToBitonalFilter(ZAZ::IByteStream* source,
                                                 const CColorConversionParameters* parameters,
                                                 TPDFDithering method)
    : CPixelFilter(source, parameters), m_method(method) {
    // An unknown method falls back to Floyd-Steinberg. A filter that is invalid anyway is not
    // logged, since it delivers nothing.
    if (OnIsValid() && (method < ePDFDitherNone || method > ePDFDitherAtkinson)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Convert to bitonal filter: dithering algorithmus {:d} not implemented.",
                       static_cast<int>(method));
        m_method = ePDFDitherFloydSteinberg;
    }
}

// ReadRow takes exactly width bytes for a row, so the source must deliver a single byte per pixel.
bool CConvertToBitonalFilter::OnIsValid() const {
    return HasValidFrame() && m_parameters.m_bitsPerComponent == 8;
}

bool CConvertToBitonalFilter::OnReset() {
    // m_row counts the rows made and m_rowsRead those taken from the source, which run ahead in
    // the methods that look at later rows. Both have to return to 0 together, or rows would be
    // looked for in the wrong slots.
    m_row = 0;
    m_rowsRead = 0;
    m_current = 0;
    m_sourceEnded = false;
    return CPixelFilter::OnReset();
}

unsigned long long CConvertToBitonalFilter::OutputRowSize() const {
    return (static_cast<unsigned long long>(std::max(m_parameters.m_width, 0)) + 7) / 8;
}

// Fills one slot of m_rows. It answers false once a known height has been read or when the data
// end; a cut row is not counted, and m_sourceEnded keeps later calls from reading on. A height of
// 0 or less sets no limit.
bool CConvertToBitonalFilter::ReadRow(int slot) {
    const int height = m_parameters.m_height;
    if (m_sourceEnded || (height > 0 && m_rowsRead >= height)) return false;
    const auto width = static_cast<unsigned long long>(m_parameters.m_width);
    if (ReadGrowing(*m_input, m_rows[slot], width) < width) {
        m_sourceEnded = true;
        return false;
    }
    ++m_rowsRead;
    return true;
}

unsigned long CConvertToBitonalFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || m_endOfData || !OnIsValid()) return 0;
    const auto row = static_cast<unsigned long>(OutputRowSize());
    unsigned long delivered = 0;
    while (length - delivered >= row && !m_endOfData) {
        unsigned char* bits = buffer + delivered;
        // The methods below only set bits, so whatever the caller left in the buffer has to go
        // first.
        std::memset(bits, 0, row);
        bool made = false;
        switch (m_method) {
            case ePDFDitherNone:
                made = Threshold(bits);
                break;
            case ePDFDitherBlockBayer:
                made = BlockBayer(bits);
                break;
            case ePDFDitherBayer:
            case ePDFDitherClusteredDot:
            case ePDFDitherClusteredDot2:
                made = Ordered(bits);
                break;
            case ePDFDitherAtkinson:
                made = Atkinson(bits);
                break;
            default:
                made = FloydSteinberg(bits);
        }
        // A method that answers false has made nothing and its row is not counted. One that raises
        // m_endOfData itself but answers true has made the last row, which is still added to
        // delivered before the loop ends.
        if (!made) {
            m_endOfData = true;
            break;
        }
        delivered += row;
    }
    m_position += delivered;
    return delivered;
}

bool CConvertToBitonalFilter::Threshold(unsigned char* bits) {
    if (!ReadRow(0)) return false;
    const unsigned char* values = m_rows[0].data();
    for (int x = 0; x < m_parameters.m_width; ++x)
        if (values[x] >= 128) SetBit(bits, x);
    ++m_row;
    return true;
}

// Left to right on every row: 7/16 of the error to the right, 3/16, 5/16 and
// the rest to the next row; each share truncated on its own, the shares of
// missing neighbours dropped except that the pixel below right takes the
// remainder.
bool CConvertToBitonalFilter::FloydSteinberg(unsigned char* bits) {
    // Only the first row is read here. Later ones came in as the next row of the call before and
    // already carry the error spread into them.
    if (m_row == 0) {
        m_current = 0;
        if (!ReadRow(m_current)) return false;
    }
    const int width = m_parameters.m_width;
    // The next row must be in memory before error can be added to it. The pointers are taken after
    // both reads, because a read may enlarge a vector and move its bytes; next is used only if the
    // row was there.
    const bool hasNext = ReadRow(1 - m_current);
    unsigned char* current = m_rows[m_current].data();
    unsigned char* next = m_rows[1 - m_current].data();
    for (int x = 0; x < width; ++x) {
        const int value = current[x];
        const int error = ErrorOf(value);
        int spread = 0;
        if (x < width - 1) {
            // Inside a row a value of 100 gives 43 to the right, 18 below left, 31 below and the
            // remaining 8 below right. In the first column nothing goes below left, so the pixel
            // below right gets 26.
            spread = 7 * error / 16;
            AddClamped(current[x + 1], spread);
        }
        if (hasNext) {
            if (x > 0) {
                AddClamped(next[x - 1], 3 * error / 16);
                spread += 3 * error / 16;
            }
            AddClamped(next[x], 5 * error / 16);
            if (x < width - 1) AddClamped(next[x + 1], error - spread - 5 * error / 16);
        }
        if (value >= 128) SetBit(bits, x);
    }
    ++m_row;
    // Without a next row this one was the last. Otherwise the slots change roles, and the row that
    // has just received error becomes the current one.
    if (!hasNext) m_endOfData = true;
    m_current = 1 - m_current;
    return true;
}

// Every fourth row reads a band of up to four rows and takes the mean level
// of each 4 × 4 block; each row of the band compares those levels with the
// Bayer matrix, indexed by column first.
bool CConvertToBitonalFilter::BlockBayer(unsigned char* bits) {
    const int width = m_parameters.m_width;
    // Rounded up: a width of 10 makes 3 groups, the last with 2 columns.
    const std::size_t groups = (static_cast<std::size_t>(width) + 3) / 4;
    if (m_row % 4 == 0) {
        int rows = 0;
        while (rows < 4 && ReadRow(rows)) ++rows;
        // A band of one to three rows is still used; the output ends only when a band has no row
        // at all.
        if (rows == 0) return false;
        m_levels.assign(groups, 0);
        m_counts.assign(groups, 0);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < width; ++x) {
                m_levels[x / 4] += m_rows[r][x] + 8;
                ++m_counts[x / 4];
            }
        }
        // The 8 added to each pixel rounds the mean to a level of 0 to 16: sixteen pixels of 128
        // give 2176 / 256 = 8, and a block of 255 gives 16, above each threshold. m_counts holds
        // the pixels really present, so narrow or short blocks get their true mean. It is never 0,
        // as a group has at least one column and the band at least one row.
        for (std::size_t g = 0; g < groups; ++g) m_levels[g] /= m_counts[g] * 16;
    }
    for (int x = 0; x < width; ++x)
        if (m_levels[x / 4] > kBayer[x % 4][m_row % 4]) SetBit(bits, x);
    if (++m_row == m_parameters.m_height) m_endOfData = true;
    return true;
}

bool CConvertToBitonalFilter::Ordered(unsigned char* bits) {
    if (!ReadRow(0)) return false;
    const unsigned char* values = m_rows[0].data();
    const bool clustered = m_method != ePDFDitherBayer;
    const int* matrix = clustered ? kSpiral[m_row % 4] : kBayer[m_row % 4];
    for (int x = 0; x < m_parameters.m_width; ++x) {
        const int value = values[x];
        // The value is rounded to a level of 0 to 16. 128 gives level 8, which is above the
        // thresholds 0 to 7, so half of the 16 pixels in a cell turn light.
        bool light = (value + 8) / 16 > matrix[x % 4];
        // The clustered methods keep dark and light areas free of dots: values up to 63 are black
        // and values from 191 white, whatever the matrix says.
        if (clustered && value <= 63) light = false;
        if (clustered && value > 190) light = true;
        if (light) SetBit(bits, x);
    }
    ++m_row;
    return true;
}

// An eighth of the error to the two pixels on the right, the three below
// and the one two rows down, which takes what is left of three quarters of
// the error; the last quarter is dropped. Row r is kept in slot r mod 3.
bool CConvertToBitonalFilter::Atkinson(unsigned char* bits) {
    const int y = m_row;
    // The first call fills up to three slots. Each later one reads row y + 2 into the slot of row
    // y - 1, which is finished. The reads come first because m_rowsRead decides below which rows
    // exist to take a share of the error.
    if (y == 0) {
        if (!ReadRow(0)) return false;
        if (ReadRow(1)) ReadRow(2);
    } else {
        ReadRow((y + 2) % 3);
    }
    // Rows the data did not hold are neither made nor diffused into.
    if (y >= m_rowsRead) return false;
    const int width = m_parameters.m_width;
    const int height = m_parameters.m_height;
    const bool below = y < height - 1 && y + 1 < m_rowsRead;
    const bool twoBelow = y < height - 2 && y + 2 < m_rowsRead;
    unsigned char* current = m_rows[y % 3].data();
    unsigned char* next = m_rows[(y + 1) % 3].data();
    unsigned char* after = m_rows[(y + 2) % 3].data();
    for (int x = 0; x < width; ++x) {
        const int value = current[x];
        const int error = ErrorOf(value);
        // A value of 100 gives shares of 12: five neighbours take 60 in all, and the pixel two
        // rows down takes 75 - 60 = 15. Shares aimed outside the image are dropped.
        const int share = error / 8;
        if (x < width - 1) AddClamped(current[x + 1], share);
        if (x < width - 2) AddClamped(current[x + 2], share);
        if (below) {
            if (x > 0) AddClamped(next[x - 1], share);
            AddClamped(next[x], share);
            if (x < width - 1) AddClamped(next[x + 1], share);
        }
        if (twoBelow) AddClamped(after[x], 3 * error / 4 - 5 * share);
        if (value >= 128) SetBit(bits, x);
    }
    if (++m_row == height) m_endOfData = true;
    return true;
}

// ---------------------------------------------------------------- resampling

namespace {

// Depths below 8 in this list divide 8, so a narrow sample never lies across two bytes; ReadSample
// and CResampleFilter::WriteRow both rely on that.
bool IsSampleDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// Components of a colour space, 0 without one or with too many.
int ComponentsOf(CColorSpace* colorSpace) {
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
    return components >= 1 && components <= kMaxImageComponents ? components : 0;
}

// Makes sums hold index, growing them by at most kRowGrowth entries beyond
// it so that a hostile width costs nothing until data reach its columns.
void Reach(std::vector<long long>& sums, std::size_t index, std::size_t size) {
    if (index < sums.size()) return;
    sums.resize(std::min(size, index + 1 + static_cast<std::size_t>(kRowGrowth)));
}

// The sum at index, 0 where the data never reached.
long long SumAt(const std::vector<long long>& sums, std::size_t index) {
    return index < sums.size() ? sums[index] : 0;
}

// The target rows of a shrinking filter, each made from the sums over its
// band of source rows: whole rows of size bytes are delivered while they
// fit, counted from the filter's position. A band the data never reached is
// not made; one they end in is the last.
struct TBands {
    unsigned long size;
    long long count;
    // This and ended refer to members of the filter, so Read updates the filter's own state and a
    // TBands object can be made anew for each read.
    long long& position;
    bool& ended;

    // rows(i) is the height of the band of target row i, add(begun) adds one
    // source row to the sums (false when the data end in it, begun telling
    // whether any of it arrived) and write(output, rows) makes the row.
    template <class TRows, class TAdd, class TWrite>
    unsigned long Read(unsigned char* buffer, unsigned long length, std::vector<long long>& sums, TRows rows,
                       TAdd add, TWrite write) {
        unsigned long delivered = 0;
        while (length - delivered >= size && !ended) {
            // The target row follows from the position alone, so the position has to stay a
            // multiple of size, as it does when whole rows are delivered.
            const long long i = (position + static_cast<long long>(delivered)) / static_cast<long long>(size);
            if (i >= count) {
                ended = true;
                break;
            }
            std::fill(sums.begin(), sums.end(), 0);
            const long long band = rows(i);
            bool begun = false, complete = true;
            for (long long y = 0; y < band && complete; ++y) complete = add(begun);
            if (!begun) {
                ended = true;
                break;
            }
            // The full height of the band is passed on even if the data ended inside it, so
            // samples that never arrived weigh in as 0.
            write(buffer + delivered, band);
            delivered += size;
            if (!complete || i + 1 == count) ended = true;
        }
        position += static_cast<long long>(delivered);
        return delivered;
    }
};

// The factor times side, rounded, at least 1; only for factors of at most 1.
int ShrunkSide(int side, double factor) {
    // A side of 10 with a factor of 0.33 gives 3.8 and so 3. A factor that is not a number fails
    // the comparison and yields 1; CResampleFilter::OnIsValid then refuses it by the factor
    // itself.
    const double size = factor * side + 0.5;
    return size >= 1 ? static_cast<int>(size) : 1;
}

// The factor times side, rounded; 0 beyond the image side limit.
int GrownSide(int side, double factor) {
    // The bounds are tested on the double, because a conversion to int is defined only for values
    // that fit. The 0 makes CUpsampleFilter invalid.
    const double size = factor * side + 0.5;
    return size >= 0 && size < kMaxImageSide + 1.0 ? static_cast<int>(size) : 0;
}

// Target sides and their ratios to the source sides into the caller's
// record.
void WriteBack(CResampleParameters& record, int width, int height) {
    // The ratios need the source sides and are therefore worked out before those are overwritten.
    // Rounding can move them away from the factor asked for: 10 shrunk by 0.33 to 3 is recorded as
    // 0.3.
    if (record.m_width > 0) record.m_horizontalFactor = static_cast<double>(width) / record.m_width;
    if (record.m_height > 0) record.m_verticalFactor = static_cast<double>(height) / record.m_height;
    record.m_width = width;
    record.m_height = height;
}

}  // namespace

CResampleFilter::CResampleFilter(ZAZ::IByteStream* source, CResampleParameters* parameters)
    : CBufferedDecodeFilter(source, nullptr) {
    if (parameters == nullptr) return;
    // This copy keeps the source sides, which ColumnStart and RowStart need; the caller's record
    // receives the target sides at the end.
    m_parameters = *parameters;
    m_parameters.m_horizontalFactor = std::min(m_parameters.m_horizontalFactor, 1.0);
    m_parameters.m_verticalFactor = std::min(m_parameters.m_verticalFactor, 1.0);
    m_components = ComponentsOf(m_parameters.m_pColorSpace);
    m_targetWidth = ShrunkSide(m_parameters.m_width, m_parameters.m_horizontalFactor);
    m_targetHeight = ShrunkSide(m_parameters.m_height, m_parameters.m_verticalFactor);
    WriteBack(*parameters, m_targetWidth, m_targetHeight);
}

// The constructor has cut the factors to 1, so the comparisons with 1 fail only for a factor that
// is not a number. With factors of at most 1 no target side exceeds its source side. Each target
// sample then covers at least one source sample, and WriteRow never divides by 0.
bool CResampleFilter::OnIsValid() const {
    const CResampleParameters& p = m_parameters;
    return CBufferedDecodeFilter::OnIsValid() && m_components > 0 && IsSampleDepth(p.m_bitsPerComponent) &&
           p.m_width <= kMaxImageSide && p.m_horizontalFactor <= 1 && p.m_verticalFactor <= 1 &&
           m_targetWidth > 1 && m_targetHeight > 1;
}

unsigned long long CResampleFilter::TargetRowSize() const {
    return (static_cast<unsigned long long>(m_components) * m_targetWidth * m_parameters.m_bitsPerComponent +
            7) /
           8;
}

unsigned long CResampleFilter::OnGetPreferredBufferSize() const {
    return PreferredRows(TargetRowSize(), m_targetHeight, true);
}

// Splits the source columns without gap or overlap into blocks whose widths differ by one at most:
// 10 columns for 4 targets start at 0, 2, 5 and 7 and end at 10. RowStart does the same for the
// bands of rows.
long long CResampleFilter::ColumnStart(long long index) const {
    return static_cast<long long>(m_parameters.m_width) * index / m_targetWidth;
}

long long CResampleFilter::RowStart(long long index) const {
    return static_cast<long long>(m_parameters.m_height) * index / m_targetHeight;
}

// Answers -1 at the end of the data, also inside a 16-bit sample. Narrow samples come from the
// byte kept in m_pending, high bits first, so one call must follow another in the order of the
// row.
int CResampleFilter::ReadSample() {
    const int bits = m_parameters.m_bitsPerComponent;
    if (bits == 8) return m_input->ReadChar();
    if (bits == 16) {
        const int high = m_input->ReadChar();
        const int low = high < 0 ? -1 : m_input->ReadChar();
        return low < 0 ? -1 : high << 8 | low;
    }
    if (m_pendingBits == 0) {
        m_pending = m_input->ReadChar();
        if (m_pending < 0) return -1;
        m_pendingBits = 8;
    }
    m_pendingBits -= bits;
    return (m_pending >> m_pendingBits) & ((1 << bits) - 1);
}

bool CResampleFilter::AddRow(bool& begun) {
    // A source row starts on a byte.
    m_pendingBits = 0;
    const std::size_t components = static_cast<std::size_t>(m_components);
    const std::size_t size = components * static_cast<std::size_t>(m_targetWidth);
    long long column = 0;
    // The sums are ordered by target column, then by component. If the row breaks off, what was
    // added so far stays in the sums, and begun tells TBands whether the band holds anything to
    // write.
    for (long long j = 0; j < m_targetWidth; ++j) {
        const std::size_t first = static_cast<std::size_t>(j) * components;
        Reach(m_sums, first + components - 1, size);
        for (const long long end = ColumnStart(j + 1); column < end; ++column) {
            for (std::size_t k = 0; k < components; ++k) {
                const int sample = ReadSample();
                if (sample < 0) return false;
                begun = true;
                m_sums[first + k] += sample;
            }
        }
    }
    return true;
}

void CResampleFilter::WriteRow(unsigned char* output, long long rows) {
    const int bits = m_parameters.m_bitsPerComponent;
    // Samples narrower than a byte are combined with OR, so the row has to start out as zeros.
    std::memset(output, 0, static_cast<std::size_t>(TargetRowSize()));
    long long bit = 0;
    for (long long j = 0; j < m_targetWidth; ++j) {
        const long long area = rows * (ColumnStart(j + 1) - ColumnStart(j));
        for (int k = 0; k < m_components; ++k, bit += bits) {
            // The mean is rounded down, so at one bit a target is 1 only where all its source
            // samples are 1. SumAt supplies 0 for columns that the data never reached.
            const long long mean = SumAt(m_sums, static_cast<std::size_t>(j * m_components + k)) / area;
            if (bits == 16) {
                output[bit / 8] = static_cast<unsigned char>(mean >> 8);
                output[bit / 8 + 1] = static_cast<unsigned char>(mean);
            } else {
                // At 2 bits the third sample begins at bit 4 and is shifted left by 2; at 8 bits
                // the shift is 0.
                output[bit / 8] |= static_cast<unsigned char>(mean << (8 - bits - bit % 8));
            }
        }
    }
}

unsigned long CResampleFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || m_endOfData || !OnIsValid()) return 0;
    TBands bands{static_cast<unsigned long>(TargetRowSize()), m_targetHeight, m_position, m_endOfData};
    return bands.Read(
        buffer, length, m_sums, [this](long long i) { return RowStart(i + 1) - RowStart(i); },
        [this](bool& begun) { return AddRow(begun); },
        [this](unsigned char* output, long long rows) { WriteRow(output, rows); });
}

CUpsampleFilter::CUpsampleFilter(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& source,
                                 CUpsampleParameters& parameters)
    : CBufferedDecodeFilter(source.Get(), nullptr) {
    // Written back at once: the caller's record holds the factors used.
    if (!(parameters.m_horizontalFactor >= 1)) parameters.m_horizontalFactor = 1;
    if (!(parameters.m_verticalFactor >= 1)) parameters.m_verticalFactor = 1;
    m_parameters = parameters;
    m_components = ComponentsOf(m_parameters.m_pColorSpace);
    m_targetWidth = GrownSide(m_parameters.m_width, m_parameters.m_horizontalFactor);
    m_targetHeight = GrownSide(m_parameters.m_height, m_parameters.m_verticalFactor);
    WriteBack(parameters, m_targetWidth, m_targetHeight);
}

// WriteRow mixes bytes directly, so 8 bits are the only depth taken. A target side beyond the
// limit came out of GrownSide as 0 and fails here.
bool CUpsampleFilter::OnIsValid() const {
    const CUpsampleParameters& p = m_parameters;
    return CBufferedDecodeFilter::OnIsValid() && m_components > 0 && p.m_bitsPerComponent == 8 &&
           p.m_width >= 1 && p.m_width <= kMaxImageSide && p.m_height >= 1 && m_targetWidth > 1 &&
           m_targetHeight > 1;
}

bool CUpsampleFilter::OnReset() {
    // -1 matches no row number, so both slots count as empty and reading starts again with source
    // row 0.
    m_held[0] = m_held[1] = -1;
    m_nextSourceRow = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long long CUpsampleFilter::TargetRowSize() const {
    return static_cast<unsigned long long>(m_components) * m_targetWidth;
}

unsigned long CUpsampleFilter::OnGetPreferredBufferSize() const {
    return PreferredRows(TargetRowSize(), m_targetHeight, true);
}

// Finds the source sample for a target index and, as fraction, the weight of the sample after it.
// Going from 2 to 8 samples, index 3 lies at 0.75: interpolated that is sample 0 with a weight of
// 0.25 for sample 1, otherwise plain sample 0.
CUpsampleFilter::TSpot CUpsampleFilter::SpotOf(long long index, int source, int target) const {
    if (source < 2) return {};
    // Each position on its own, so that none drifts as a running sum would.
    const double position = static_cast<double>(index) * source / target;
    // Within half a sample of either edge there is no second neighbour, so the edge sample is used
    // alone. Between these bounds index + 1 exists, which WriteRow and OnRead take for granted
    // when the fraction is not 0.
    if (m_parameters.m_interpolate && position > 0.5 && position < source - 0.5) {
        const double whole = std::floor(position - 0.5);
        return {static_cast<long long>(whole), position - 0.5 - whole};
    }
    return {static_cast<long long>(std::floor(position)), 0.0};
}

// Reads the given source row into a slot. A false answer, for a row out of turn or data that end,
// makes OnRead stop the output.
bool CUpsampleFilter::Hold(int slot, long long number) {
    // Source rows come in order; a factor of at least 1 never skips one.
    if (number != m_nextSourceRow) return false;
    const unsigned long long size = static_cast<unsigned long long>(m_components) * m_parameters.m_width;
    if (ReadGrowing(*m_input, m_rows[slot], size) < size) return false;
    ++m_nextSourceRow;
    m_held[slot] = number;
    return true;
}

void CUpsampleFilter::WriteRow(unsigned char* output, const TSpot& row) const {
    const unsigned char* upper = m_rows[0].data();
    const unsigned char* lower = m_rows[1].data();
    const double g = row.fraction;
    const long long c = m_components;
    for (long long j = 0; j < m_targetWidth; ++j) {
        const TSpot column = SpotOf(j, m_parameters.m_width, m_targetWidth);
        const long long x = column.index * c;
        const double h = column.fraction;
        for (long long k = x; k < x + c; ++k) {
            // h is the weight of the next column and g that of the next row. A neighbour is read
            // only if its weight is not 0, since lower may hold an older row or nothing and the
            // last column has no successor. With both weights at 0.5 the four values 100, 200, 0
            // and 100 give 100.
            double value = upper[k];
            if (h != 0 && g != 0) {
                value = upper[k] * (1 - h) * (1 - g) + lower[k] * (1 - h) * g + upper[k + c] * h * (1 - g) +
                        lower[k + c] * h * g;
            } else if (h != 0) {
                value = upper[k] * (1 - h) + upper[k + c] * h;
            } else if (g != 0) {
                value = upper[k] * (1 - g) + lower[k] * g;
            }
            *output++ = static_cast<unsigned char>(value);
        }
    }
}

unsigned long CUpsampleFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || m_endOfData || !OnIsValid()) return 0;
    const auto size = static_cast<unsigned long>(TargetRowSize());
    unsigned long delivered = 0;
    while (length - delivered >= size && !m_endOfData) {
        const long long i = (m_position + delivered) / size;
        if (i >= m_targetHeight) {
            m_endOfData = true;
            break;
        }
        const TSpot row = SpotOf(i, m_parameters.m_height, m_targetHeight);
        // On moving to the next source row, the former lower row becomes the upper one. The swap
        // keeps it, because Hold would refuse to read it a second time. The lower slot is then
        // filled only if the fraction asks for it.
        if (m_held[0] != row.index && m_held[1] == row.index) {
            std::swap(m_rows[0], m_rows[1]);
            std::swap(m_held[0], m_held[1]);
        }
        const bool held = (m_held[0] == row.index || Hold(0, row.index)) &&
                          (row.fraction == 0 || m_held[1] == row.index + 1 || Hold(1, row.index + 1));
        if (!held) {
            m_endOfData = true;
            break;
        }
        WriteRow(buffer + delivered, row);
        delivered += size;
    }
    m_position += delivered;
    return delivered;
}

CAntialiasFilter::CAntialiasFilter(ZAZ::IByteStream* source, const CAntialiasParameters* parameters)
    : CBufferedDecodeFilter(source, nullptr) {
    if (parameters == nullptr || parameters->m_width < 1 || parameters->m_height < 1 ||
        parameters->m_factor < 1)
        return;
    m_parameters = *parameters;
    const long long factor = m_parameters.m_factor;
    // Rounded up, so the blocks at the right and lower edge may be cut: 10 rows at a factor of 4
    // make 3 target rows, the last from 10 - 8 = 2 source rows.
    m_targetWidth = static_cast<int>((m_parameters.m_width + factor - 1) / factor);
    m_targetHeight = static_cast<int>((m_parameters.m_height + factor - 1) / factor);
    m_lastBlockHeight = static_cast<int>(m_parameters.m_height - factor * (m_targetHeight - 1));
    m_area = factor * factor;
}

bool CAntialiasFilter::OnIsValid() const {
    return CBufferedDecodeFilter::OnIsValid() && m_area > 0 && m_parameters.m_width <= kMaxImageSide;
}

unsigned long CAntialiasFilter::OnGetPreferredBufferSize() const {
    return PreferredRows(static_cast<unsigned long long>(m_targetWidth), m_targetHeight, true);
}

// Counts the set bits of one source row for each block of m_factor columns, reading the high bit
// first. The inner loop stops at the width, so padding bits are ignored and the next row begins
// with a fresh byte.
bool CAntialiasFilter::AddRow(bool& begun) {
    const long long width = m_parameters.m_width;
    const auto target = static_cast<std::size_t>(m_targetWidth);
    for (long long column = 0; column < width;) {
        const int byte = m_input->ReadChar();
        if (byte < 0) return false;
        begun = true;
        for (int bit = 7; bit >= 0 && column < width; --bit, ++column) {
            if ((byte >> bit & 1) == 0) continue;
            const auto block = static_cast<std::size_t>(column / m_parameters.m_factor);
            Reach(m_sums, block, target);
            ++m_sums[block];
        }
    }
    return true;
}

unsigned long CAntialiasFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (buffer == nullptr || m_endOfData || !OnIsValid()) return 0;
    const auto row = static_cast<unsigned long>(m_targetWidth);
    TBands bands{row, m_targetHeight, m_position, m_endOfData};
    return bands.Read(
        buffer, length, m_sums,
        [this](long long i) { return i + 1 < m_targetHeight ? m_parameters.m_factor : m_lastBlockHeight; },
        [this](bool& begun) { return AddRow(begun); },
        [this, row](unsigned char* output, long long) {
            // The share of set pixels becomes a grey value: 8 of 16 give 127. Cut blocks at the
            // edges are divided by the full area as well, so the part beyond the image counts as
            // unset.
            for (std::size_t j = 0; j < row; ++j)
                output[j] = static_cast<unsigned char>(SumAt(m_sums, j) * 255 / m_area);
        });
}

}  // namespace PDF
