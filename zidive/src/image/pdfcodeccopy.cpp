// Copying the current page of one codec into another as a new page, resized,
// with its palette expanded or its CMYK converted on the way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cvrndoc/doccms.h"
#include "radeze/bseerror.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

namespace {

// A compression the copy's page cannot take.
constexpr TPDFErrorCode kInvalidCompression = 0x0A178004;
// Millimetres times this give inches: 254 mm make 10.
constexpr double kInchesPerMillimetre = 0.03937007874015748;

// The Group 3 and Group 4 fax codings hold one-bit pixels only, so they are refused as the
// compression for pages of gray or colour.
bool IsRefusedCompression(TPDFCompression compression) {
    return compression == eCompressionG3 || compression == eCompressionG3_2D || compression == eCompressionG4;
}

// The target's size and resolutions.
struct TCopySize {
    // Kept as doubles so that CopyPage can check the range, and catch infinities or NaN from a
    // source of zero width or height, before narrowing to int.
    double width = 0;
    double height = 0;
    double xDPI = 0;
    double yDPI = 0;
};

// The size and resolution the parameters ask for a page of the source's.
TCopySize ComputeSize(const CCodec& source, const CCodecCopyParameters& parameters) {
    // Pixel sizes win over millimetres, and millimetres over a bare resolution; within each pair
    // the width wins and the height follows from the source's proportions. Only the horizontal
    // resolution of the source enters the calculations.
    const double width = source.GetWidth(), height = source.GetHeight(), resolution = source.GetXDPI();
    const double pixelsWide = parameters.m_widthPixels, pixelsHigh = parameters.m_heightPixels;
    const double inchesWide = parameters.m_widthMillimetres * kInchesPerMillimetre;
    const double inchesHigh = parameters.m_heightMillimetres * kInchesPerMillimetre;
    const double dpi = parameters.m_resolution;
    TCopySize size{width, height, source.GetXDPI(), source.GetYDPI()};
    double target = 0;
    if (pixelsWide > 0 || pixelsHigh > 0) {
        if (pixelsWide > 0) {
            size.width = pixelsWide;
            // The quotient is truncated, not rounded: a 2000 x 1000 source asked for 501 pixels
            // across gets 250.5, so 250 rows.
            size.height = std::trunc(pixelsWide / width * height);
        } else {
            size.width = std::trunc(pixelsHigh / height * width);
            size.height = pixelsHigh;
        }
        if (inchesWide > 0) {
            target = size.width / inchesWide;
        } else if (inchesHigh > 0) {
            target = size.height / inchesHigh;
        } else if (dpi > 0) {
            target = dpi;
        } else {
            // With no size or resolution asked for, the resolution shrinks or grows with the
            // pixels so that the printed width stays the same: 2000 pixels at 300 dpi copied to
            // 500 pixels become 75 dpi.
            target = pixelsWide > 0 ? resolution * pixelsWide / width : resolution * pixelsHigh / height;
        }
    } else if (inchesWide > 0 || inchesHigh > 0) {
        if (dpi > 0 || parameters.m_resample) {
            // Here the pixel count is computed from the physical size: 210 mm are about 8.268
            // inches, which at 300 dpi give 2480 pixels.
            target = dpi > 0 ? dpi : resolution;
            if (inchesWide > 0) {
                size.width = std::trunc(inchesWide * target);
                size.height = std::trunc(size.width / width * height);
            } else {
                size.height = std::trunc(inchesHigh * target);
                size.width = std::trunc(size.height / height * width);
            }
        } else {
            // Without resampling the pixels stay as they are and only the resolution changes, so
            // that the same pixels fill the size asked for.
            target = inchesWide > 0 ? width / inchesWide : height / inchesHigh;
        }
    } else if (dpi > 0) {
        // A source without resolution cannot be scaled by one.
        if (parameters.m_resample && resolution > 0) {
            size.width = std::trunc(width * dpi / resolution);
            size.height = std::trunc(height * dpi / resolution);
        }
        // When the pixels are not resampled, this changes just the resolution recorded for the
        // page.
        target = dpi;
    } else {
        // Nothing was asked for, so the source's two resolutions are kept, even if they differ;
        // the other paths set both to one value.
        return size;
    }
    size.xDPI = size.yDPI = target;
    return size;
}

// Copies pixel `from` of a row of `pixelBits` bits a pixel into pixel `to`.
void CopyPixel(const unsigned char* source, long long from, unsigned char* target, long long to,
               int pixelBits) {
    // Pixels of whole bytes are copied as such; others, such as 1, 2, 4 or 12 bits, go bit by bit,
    // most significant first. With 4 bits, pixel 3 starts at bit 12 and so is the low half of byte
    // 1.
    if (pixelBits % 8 == 0) {
        const long long bytes = pixelBits / 8;
        std::memcpy(target + to * bytes, source + from * bytes, static_cast<std::size_t>(bytes));
        return;
    }
    for (int bit = 0; bit < pixelBits; ++bit) {
        const long long in = from * pixelBits + bit, out = to * pixelBits + bit;
        const int value = source[in / 8] >> (7 - in % 8) & 1;
        const auto mask = static_cast<unsigned char>(0x80 >> (out % 8));
        // The bit is both set and cleared as needed, so neighbours in the same byte survive and a
        // row left over from an earlier call need not be zeroed first.
        target[out / 8] =
            static_cast<unsigned char>(value ? target[out / 8] | mask : target[out / 8] & ~mask);
    }
}

// The rows of one page copy: each source row decoded, converted (palette
// expanded, CMYK to RGB) and scaled to the target's width and height.
class CPageCopier {
public:
    // The target's size and pixel format must be set before construction, since they are read once
    // here and fix the buffer sizes. Source, target and transform are borrowed and must outlive
    // the copier.
    CPageCopier(CCodec& source, CCodec& target, bool expand, DOC::CColorTransform* cmyk)
        : m_source(source),
          m_target(target),
          m_expand(expand),
          m_cmyk(cmyk),
          m_sourceWidth(source.GetWidth()),
          m_sourceHeight(source.GetHeight()),
          m_width(target.GetWidth()),
          m_height(target.GetHeight()),
          m_pixelBits(target.GetBitsPerComponent() * target.GetComponentsPerPixel()),
          m_decoded(source.GetRowSize()),
          m_converted(RowBytes(m_sourceWidth)),
          m_row(RowBytes(m_width)) {}

    // False when a row could not be decoded or encoded; rows that fail to
    // decode are copied as zeros.
    bool Copy() {
        // One growing dimension is enough to choose enlarging, even if the other shrinks; rows and
        // pixels are then picked, not averaged. At equal size the converted row goes to the target
        // unscaled.
        const bool enlarge = m_width > m_sourceWidth || m_height > m_sourceHeight;
        const bool reduce = !enlarge && (m_width < m_sourceWidth || m_height < m_sourceHeight);
        if (reduce) return Reduce();
        // No source row has this number, so the first pass always reads.
        long long current = -1;
        for (long long y = 0; y < m_height && m_written; ++y) {
            // Picks the source row by integer division: from 100 rows to 250, target rows 0 to 2
            // take row 0, row 3 takes row 1 and row 249 takes row 99.
            const long long from = y * m_sourceHeight / m_height;
            // A source row repeated by enlarging is decoded once.
            if (from != current) ReadRow(from);
            current = from;
            const unsigned char* row = m_converted.data();
            if (enlarge) {
                for (long long x = 0; x < m_width; ++x)
                    CopyPixel(m_converted.data(), x * m_sourceWidth / m_width, m_row.data(), x, m_pixelBits);
                row = m_row.data();
            }
            // A refused row ends the loop, whereas a source row that fails to decode only marks
            // the result and the copy goes on.
            m_written = m_target.Encode(static_cast<int>(y), row);
        }
        return m_decodedWhole && m_written;
    }

    // Only 8-bit components and 1-bit gray can be averaged.
    static bool CanReduce(const CCodec& target) {
        return target.GetBitsPerComponent() == 8 ||
               (target.GetBitsPerComponent() == 1 && target.GetComponentsPerPixel() == 1);
    }

private:
    // Rounds up to whole bytes: 3 pixels of 4 bits are 12 bits and take 2 bytes.
    unsigned long long RowBytes(long long width) const {
        return (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(m_pixelBits) + 7) /
               8;
    }

    // The source row y decoded and converted into m_converted.
    void ReadRow(long long y) {
        if (!m_source.Decode(static_cast<int>(y), m_decoded.data())) {
            // Clears whatever a failed decode left behind, including bytes of an earlier row. The
            // zeros are still converted below, so on a palette page being expanded they become the
            // colour of entry 0.
            std::fill(m_decoded.begin(), m_decoded.end(), 0);
            m_decodedWhole = false;
        }
        if (m_expand) {
            ExpandPalette();
        } else if (m_cmyk) {
            ConvertCMYK();
        } else {
            // The decoded row may be longer than its pixels need, for instance when padded; the
            // surplus is dropped.
            std::copy_n(m_decoded.begin(), std::min(m_decoded.size(), m_converted.size()),
                        m_converted.begin());
        }
    }

    void ExpandPalette() {
        const int bits = m_source.GetBitsPerComponent();
        const unsigned char* palette = m_source.GetPalette();
        // Indices past the palette are held to its last entry, so no read goes beyond it: with 16
        // entries, index 200 gives entry 15. CopyPage expands only when the palette has at least
        // one entry.
        const int last = m_source.GetPaletteSize() - 1;
        for (long long x = 0; x < m_sourceWidth; ++x) {
            const int index = bits == 8 ? std::min<int>(m_decoded[x], last) : PackedIndex(x, bits, last);
            std::memcpy(&m_converted[x * 3], palette + 3 * index, 3);
        }
    }

    // Index x of a decoded row of `bits` bits an index, most significant
    // bit first (an index may span two bytes), at most `last`.
    int PackedIndex(long long x, int bits, int last) const {
        // The value is capped at last + 1 after each bit, so wide indices cannot overflow, and one
        // that has passed the end stays past it. With last = 3, the bits 1011 give 1, 2, 4, 4 and
        // finally 3.
        long long index = 0;
        for (long long bit = x * bits; bit < (x + 1) * bits; ++bit)
            index = std::min<long long>(index << 1 | (m_decoded[bit / 8] >> (7 - bit % 8) & 1), last + 1LL);
        return static_cast<int>(std::min<long long>(index, last));
    }

    // Four bytes C, M, Y, K become B, G, R, A in place, kept as R, G, B.
    void ConvertCMYK() {
        // This overwrites m_decoded, so the CMYK row is gone afterwards; a repeated row must be
        // taken from m_converted, as Copy does. CopyPage has checked that the row holds four bytes
        // a pixel.
        m_cmyk->TransformColor(m_decoded.data(), m_decoded.data(), static_cast<int>(m_sourceWidth));
        for (long long x = 0; x < m_sourceWidth; ++x) {
            const unsigned char* bgra = &m_decoded[x * 4];
            m_converted[x * 3] = bgra[2];
            m_converted[x * 3 + 1] = bgra[1];
            m_converted[x * 3 + 2] = bgra[0];
        }
    }

    // Box filter: each target pixel is the mean of the source pixels it
    // covers; one-bit gray pixels are set when at least half of theirs are.
    bool Reduce() {
        const bool bitonal = m_pixelBits == 1;
        // CanReduce has let through only one-bit gray and 8-bit components, so dividing by 8 gives
        // the components of a pixel.
        const long long components = bitonal ? 1 : m_pixelBits / 8;
        std::vector<unsigned long long> sums(static_cast<std::size_t>(m_width * components));
        for (long long y = 0; y < m_height && m_written; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            // Neighbouring ranges meet without gap or overlap, so each source row counts once: 10
            // rows reduced to 4 are split as 0-1, 2-4, 5-6 and 7-9. The target is no larger than
            // the source in either direction, so no range is empty.
            const long long top = y * m_sourceHeight / m_height, bottom = (y + 1) * m_sourceHeight / m_height;
            for (long long from = top; from < bottom; ++from) {
                ReadRow(from);
                for (long long x = 0; x < m_width; ++x) {
                    for (long long column = x * m_sourceWidth / m_width;
                         column < (x + 1) * m_sourceWidth / m_width; ++column) {
                        for (long long c = 0; c < components; ++c)
                            sums[x * components + c] += bitonal
                                                            ? m_converted[column / 8] >> (7 - column % 8) & 1
                                                            : m_converted[column * components + c];
                    }
                }
            }
            // The one-bit branch below only sets bits, so those of the previous row must go first.
            std::fill(m_row.begin(), m_row.end(), 0);
            for (long long x = 0; x < m_width; ++x) {
                // The number of source pixels in the box. It varies from pixel to pixel when the
                // sizes do not divide evenly, and is at least 1, so the divisions below are
                // defined.
                const unsigned long long area =
                    static_cast<unsigned long long>(bottom - top) *
                    static_cast<unsigned long long>((x + 1) * m_sourceWidth / m_width -
                                                    x * m_sourceWidth / m_width);
                for (long long c = 0; c < components; ++c) {
                    const unsigned long long sum = sums[x * components + c];
                    // Means are rounded down. For one-bit gray, half the area is added first: of 6
                    // pixels, 3 set give (3 + 3) / 6 = 1, while 2 set give 5 / 6 = 0.
                    if (!bitonal)
                        m_row[x * components + c] = static_cast<unsigned char>(sum / area);
                    else if ((sum + area / 2) / area != 0)
                        m_row[x / 8] = static_cast<unsigned char>(m_row[x / 8] | 0x80 >> (x % 8));
                }
            }
            m_written = m_target.Encode(static_cast<int>(y), m_row.data());
        }
        return m_decodedWhole && m_written;
    }

    CCodec& m_source;
    CCodec& m_target;
    const bool m_expand;
    DOC::CColorTransform* m_cmyk;  // null unless CMYK is converted
    const long long m_sourceWidth, m_sourceHeight, m_width, m_height;
    // Must stay declared above the vectors: members are initialised in declaration order, and
    // RowBytes uses this value to size them.
    const int m_pixelBits;  // of the converted and the target rows
    std::vector<unsigned char> m_decoded;
    std::vector<unsigned char> m_converted;
    std::vector<unsigned char> m_row;
    // Once false, this and m_written stay false for the rest of the page.
    bool m_decodedWhole = true;
    bool m_written = true;
};

}  // namespace

bool CCodecCopyParameters::IsValid() const {
    return !IsRefusedCompression(m_compression);
}

// Makes this codec the target: size and resolution are set first, then compression and pixel
// format, and only then is the page begun, its rows copied and the page ended. The source's
// current page is read and must stay current throughout.
bool CCodec::CopyPage(CCodec* source, CCodecCopyParameters parameters) {
    if (!parameters.IsValid()) {
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kInvalidCompression));
        return false;
    }
    if (source == nullptr || !source->IsOpen() || source->GetCurrentPage() <= 0 || !IsOpen()) return false;
    const TCopySize size = ComputeSize(*source, parameters);
    // Written as a negated condition so that NaN is refused too. As both sides are at least 1,
    // neither can exceed kMaxImagePixels once the product passes.
    if (!(size.width >= 1 && size.height >= 1 && size.width * size.height <= kMaxImagePixels)) return false;
    SetWidth(static_cast<int>(size.width));
    SetHeight(static_cast<int>(size.height));
    SetXDPI(size.xDPI);
    SetYDPI(size.yDPI);

    const int bits = source->GetBitsPerComponent(), components = source->GetComponentsPerPixel();
    // The source's rows must hold its pixels for the copy to read them.
    const unsigned long long pixelBits = static_cast<unsigned long long>(std::max(bits, 0)) *
                                         static_cast<unsigned long long>(std::max(components, 0));
    // A 1000-pixel row of 24 bits needs 3000 bytes. Negative bit or component counts were raised
    // to 0 above and are refused here, instead of turning into huge unsigned numbers.
    if (pixelBits == 0 || source->GetRowSize() < (source->GetWidth() * pixelBits + 7) / 8) return false;
    // Stays null unless conversion is asked for, an engine is given and the page is 8-bit CMYK of
    // four components; other CMYK pages are copied as they are.
    DOC::CColorTransform* cmyk = nullptr;
    if (parameters.m_convertCMYK && parameters.m_colorManagement != nullptr &&
        source->GetColorSpace() == eColorCMYK && components == 4 && bits == 8)
        cmyk = parameters.m_colorManagement->GetCMYKtoBGRATransform();
    const bool hasPalette = source->GetPalette() != nullptr && source->GetPaletteSize() > 0;
    bool expand = false;
    // Tested before the palette, so a one-bit page with a palette takes the bitonal compression
    // and is expanded only on request.
    if (bits == 1 && components == 1) {
        SetCompression(parameters.m_bitonalCompression);
        expand = hasPalette && parameters.m_expandPalette;
    } else if (hasPalette) {
        SetCompression(parameters.m_paletteCompression);
        // JPEG data holds no palette.
        expand = parameters.m_paletteCompression == eCompressionDCT ||
                 parameters.m_paletteCompression == eCompressionTIFFJPEG || parameters.m_expandPalette;
    } else {
        // JPEG in TIFF is used here for one or three components; a page of gray with alpha, having
        // two, gets LZW instead.
        const bool jpegTakes = components == 1 || components == 3;
        SetCompression(parameters.m_compression == eCompressionTIFFJPEG && !jpegTakes
                           ? eCompressionLZW
                           : parameters.m_compression);
    }
    SetQuality(parameters.m_quality);
    SetMaskIndex(source->GetMaskIndex());
    SetIsPremultipliedAlpha(source->IsPremultipliedAlpha());
    if (expand || cmyk) {
        // Must match the three bytes a pixel that ExpandPalette and ConvertCMYK write, since the
        // copier sizes its rows from these attributes.
        SetColorSpace(eColorRGB);
        SetComponentsPerPixel(3);
        SetBitsPerComponent(8);
    } else {
        SetColorSpace(source->GetColorSpace());
        SetComponentsPerPixel(components);
        SetBitsPerComponent(bits);
        if (hasPalette) {
            const std::size_t bytes = static_cast<std::size_t>(source->GetPaletteSize()) * 3;
            // The target gets its own array, so the two codecs do not share one palette; 256
            // entries take 768 bytes.
            auto* palette = new unsigned char[bytes];
            std::memcpy(palette, source->GetPalette(), bytes);
            SetPalette(palette);
            SetPaletteSize(source->GetPaletteSize());
        }
    }
    // The same choice as in CPageCopier::Copy, made early so that a page that cannot be averaged,
    // such as a 4-bit indexed one left unexpanded, is refused before BeginPage. Enlarging has no
    // such limit because it only repeats pixels.
    const bool enlarge = size.width > source->GetWidth() || size.height > source->GetHeight();
    const bool reduce = !enlarge && (size.width < source->GetWidth() || size.height < source->GetHeight());
    if ((reduce && !CPageCopier::CanReduce(*this)) || !BeginPage()) {
        Clear();
        return false;
    }
    const bool copied = CPageCopier(*source, *this, expand, cmyk).Copy();
    // EndPage stands first so that it runs even after a failed copy; the other way round, the
    // short circuit would leave the begun page unfinished.
    return EndPage() && copied;
}

}  // namespace PDF
