// The writing side of images and pages: strips, JPEG data and the entries
// of their directories.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifjpeg.h"
#include "cvrntiff/tifpackbits.h"
#include "cvrntiff/tifpage.h"
#include "cvrntiff/tifstream.h"
#include "radeze/bsefilterccitt.h"
#include "radeze/bsefilterdct.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterjbig2.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "tifpagefields.h"

namespace TIFF {

using namespace Fields;

namespace {

// Write() and WriteStrip() branch on this: both JPEG kinds wait until Write() and go through
// WriteJPEGData(), while JPEG 2000 and JBIG2 are encoded strip by strip.
bool IsJPEGCompression(int compression) {
    return compression == kCompressionOldJPEG || compression == kCompressionJPEG;
}

// A resolution that is not finite says nothing and is written as none.
double FiniteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// The encoder's code of YCC samples, between CMYK and Lab.
constexpr int kJPXYCC = 3;

// The code of the colour space of JPEG 2000 data by photometric; other
// photometrics keep the encoder's default.
int JPXColorSpace(int photometric, int fallback) {
    switch (photometric) {
        case kWhiteIsZero:
        case kBlackIsZero:
        case kTransparencyMask:
            return ZAZ::CJPXParameters::kGray;
        case kRGB:
        case kPalette:
            return ZAZ::CJPXParameters::kRGB;
        case kSeparated:
            return ZAZ::CJPXParameters::kCMYK;
        case kYCbCr:
            return kJPXYCC;
        case kCIELab:
            return ZAZ::CJPXParameters::kLab;
        default:
            return fallback;
    }
}

// The photometric of JPEG data by their component count.
int PhotometricOfComponents(int components) {
    // Any count other than 1 and 3 ends as kSeparated, 0 and 2 included. Used for data that
    // arrived already encoded.
    if (components == 1) return kBlackIsZero;
    return components == 3 ? kYCbCr : kSeparated;
}

// JPEG data encoded here grow in steps of this size.
constexpr unsigned long kJPEGGrowth = 8192;

// Rows copied per write: whole rows, as the predictor encoder takes them.
constexpr long long kCopyChunkBytes = 1 << 16;

// The bytes of each sample to reverse between raw rows and the encoder of
// an image: samples wider than a byte in the other order than the stored
// data take (the file's; most significant first for the JPEG 2000 coder).
// 0 when the rows pass as they are.
int SwappedSampleBytes(const CImage& image, bool fileBigEndian) {
    // Samples of 8 bits or fewer have no byte order. Example: 16-bit LZW samples held most
    // significant byte first for a little-endian file give stored = false against true, so 2 bytes
    // are reversed.
    const int bits = image.m_bitsPerSample;
    if (bits != 16 && bits != 32 && bits != 64) return 0;
    const bool stored = fileBigEndian || image.m_compression == kCompressionJPEG2000;
    return stored == image.m_samplesBigEndian ? 0 : bits / 8;
}

// Reverses the bytes of each sample of `width` bytes.
void SwapSamples(unsigned char* data, long long count, int width) {
    // A tail shorter than one sample is left untouched, so callers pass whole rows.
    for (long long i = 0; i + width <= count; i += width) std::reverse(data + i, data + i + width);
}

// Copies rows × stride bytes in whole rows, the bytes of each sample of
// `swapWidth` bytes reversed when that is above 0; false when the source
// ends first or the sink refuses bytes.
bool CopyRows(ZAZ::IByteStream* source, ZAZ::IByteStream* sink, long long rows, long long stride,
              int swapWidth) {
    // A row longer than the chunk size still goes through alone. With a stride of 1000 this gives
    // 65 rows, a buffer of 65000 bytes. The stride must be above 0, which EncodeStrip() checks
    // before calling.
    const long long chunkRows = std::max<long long>(1, kCopyChunkBytes / stride);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(chunkRows * stride));
    for (long long done = 0; done < rows;) {
        // The last chunk may be shorter: 100 rows at 65 per chunk are copied as 65 and then 35.
        const long long count = std::min(chunkRows, rows - done) * stride;
        long long filled = 0;
        // A read may return fewer bytes than asked for. Filling the chunk first keeps samples
        // whole for the swap and rows whole for the encoder.
        while (filled < count) {
            const long got =
                source->Read2(buffer.data() + filled, static_cast<unsigned long>(count - filled));
            if (got <= 0) return false;
            filled += got;
        }
        // The swap works in the private buffer, so the source's own data stay unchanged.
        if (swapWidth > 0) SwapSamples(buffer.data(), count, swapWidth);
        if (sink->Write(buffer.data(), static_cast<unsigned long>(count)) !=
            static_cast<unsigned long>(count))
            return false;
        // The count is a multiple of the stride, so the division gives exactly the rows just
        // written.
        done += count / stride;
    }
    return true;
}

}  // namespace

// Strips must come from top to bottom, since m_stripsWritten picks the slot for the offset and
// length. With `raw` the data are samples to encode; otherwise they are already in the image's
// compression and are copied byte for byte.
bool CImage::WriteStrip(ZAZ::IByteStream* data, bool raw) {
    if (!ZAZ::IsValidPointer(data) || !ZAZ::IsValidPointer(m_document) || !m_document->GetOutput())
        return false;
    if (!PrepareStrips()) return false;
    // Calls beyond the planned number of strips are refused; this also keeps the index below
    // within both vectors.
    if (m_stripsWritten >= m_stripCount) return false;
    if (IsJPEGCompression(m_compression)) {
        // JPEG data are one stream: strips encoded apart cannot be joined
        // into it, and storing them otherwise would change the compression.
        if (m_stripCount != 1) return false;
        // Nothing is written yet: WriteJPEGData() reads the stream when Write() runs, so it must
        // still be readable then. m_stripsWritten does not move, so a second call replaces the
        // first source.
        m_samplesSource = data;
        m_rawSamples = raw;
        return true;
    }
    ZAZ::CBufferedOutputStream* output = m_document->GetOutput();
    // A zero byte brings the strip to an even offset. The start is taken after it, so at position
    // 1001 the strip starts at 1002 and the padding is not part of its length.
    if (output->Tell() % 2 != 0 && !output->WriteChar(0)) return false;
    const long long start = output->Tell();
    if (!data->Reset()) return false;
    if (raw ? !EncodeStrip(data, start) : !output->Copy(data)) return false;
    // The length is the distance the output moved, which is right only because EncodeStrip()
    // releases its encoders before it returns.
    const long long length = output->Tell() - start;
    // Directory entries hold 32-bit offsets and lengths. Values above 0x7FFFFFFF keep their bits
    // in the int: 3000000000 is stored as -1294967296 and goes out through AddLongs().
    if (start > 0xFFFFFFFFLL || length > 0xFFFFFFFFLL) return false;
    const auto index = static_cast<std::size_t>(m_stripsWritten);
    m_stripOffsets[index] = static_cast<int>(static_cast<std::uint32_t>(start));
    m_stripByteCounts[index] = static_cast<int>(static_cast<std::uint32_t>(length));
    ++m_stripsWritten;
    return true;
}

// Fixes the strip layout once. Filled offsets mark it as done, so height and rows per strip have
// to be set before the first strip. A height of 1000 with 300 rows per strip gives 4 strips.
bool CImage::PrepareStrips() {
    if (!m_stripOffsets.empty()) return true;
    if (m_height <= 0 || m_height > kMaxSide) return false;
    // No rows per strip means one strip holding the whole image.
    if (m_rowsPerStrip <= 0) m_rowsPerStrip = m_height;
    m_stripCount = static_cast<int>(CeilDivide(m_height, m_rowsPerStrip));
    m_stripOffsets.assign(static_cast<std::size_t>(m_stripCount), 0);
    m_stripByteCounts.assign(static_cast<std::size_t>(m_stripCount), 0);
    return true;
}

// Encodes one strip of samples into the output, from the position `start` on. The rows come from
// m_stripsWritten, so the caller raises that only afterwards.
bool CImage::EncodeStrip(ZAZ::IByteStream* data, long long start) {
    const long long stride = GetStride();
    // Guards both the division by the stride and the buffer size in CopyRows().
    if (stride <= 0 || stride > kMaxBufferBytes) return false;
    // The last strip may be shorter: with height 1000 and 300 rows per strip, strip 3 has min(300,
    // 1000 - 900) = 100 rows. The product is taken in long long so that it cannot overflow an int.
    const long long rows = std::min<long long>(
        m_rowsPerStrip, m_height - static_cast<long long>(m_stripsWritten) * m_rowsPerStrip);
    ZAZ::CObjectPtr<ZAZ::IByteStream> sink(new ZAZ::CEmbeddedStream(m_document->GetOutput(), start, 0));
    ZAZ::CObjectPtr<ZAZ::IByteStream> encoder = Adopt(NewStripEncoder(sink, static_cast<int>(rows)));
    const int swapWidth = SwappedSampleBytes(*this, m_document->GetOutput()->IsBigEndian());
    if (!encoder || !CopyRows(data, encoder, rows, stride, swapWidth)) return false;
    // Releasing the encoders flushes them; the predictor goes before its LZW.
    encoder = nullptr;
    sink = nullptr;
    // Errors met while the encoders flush have no return value to show them, so the state of the
    // output is asked last.
    return m_document->GetOutput()->IsValid();
}

// Builds the chain of filters that ends in `sink` and hands its reference to the caller, which has
// to adopt it. `rows` is the height of this strip, not of the image, as the last strip may be
// shorter.
ZAZ::IByteStream* CImage::NewStripEncoder(ZAZ::IByteStream* sink, int rows) const {
    ZAZ::IErrorContext* context = GetErrorContext();
    ZAZ::CObjectPtr<ZAZ::IByteStream> encoder;
    switch (m_compression) {
        case kCompressionCCITTRLE:
        case kCompressionCCITTT4:
        case kCompressionCCITTT6: {
            ZAZ::CCCITTParameters parameters;
            parameters.m_columns = m_width;
            parameters.m_rows = rows;
            parameters.m_blackIs1 = true;
            // Fill order 2 puts the first pixel in the lowest bit. AddStripTags() writes the same
            // field, so data and entry agree; 0 writes no entry and encodes like 1.
            parameters.m_lsbFirst = m_fillOrder == 2;
            if (m_compression == kCompressionCCITTRLE) {
                // This compression has rows that start on byte boundaries and carry no end-of-line
                // or end-of-block codes.
                parameters.m_rowAlign = true;
                parameters.m_endOfLine = false;
                parameters.m_endOfBlock = false;
            } else if (m_compression == kCompressionCCITTT4) {
                // Bit 0 of the options asks for two-dimensional coding. K is then 4 above 150
                // vertically and 2 otherwise, also for a resolution that is not finite. Bit 2
                // aligns the rows: options 5 set both, options 4 only the alignment.
                if ((m_t4Options & 1) != 0) parameters.m_k = FiniteOrZero(m_yResolution) > 150 ? 4 : 2;
                parameters.m_rowAlign = (m_t4Options & 4) != 0;
                parameters.m_endOfLine = true;
            } else {
                // A negative K selects pure two-dimensional coding, which is Group 4.
                parameters.m_k = -1;
            }
            encoder = new ZAZ::CCCITTFaxEncodeFilter(sink, &parameters, context);
            break;
        }
        case kCompressionLZW:
            encoder = new ZAZ::CLZWEncodeFilter(sink, nullptr);
            break;
        case kCompressionDeflate:
        case kCompressionDeflateOld:
            // The JPEG quality reaches Flate as well: 59 and below set the encoder's last flag, 60
            // and above leave it off.
            encoder = new ZAZ::CFlateEncodeFilter(sink, context, false, m_jpegQuality <= 59);
            break;
        case kCompressionPackBits:
            // The encoder needs the row length because TIFF packs each row on its own, with no run
            // crossing into the next.
            encoder = new CPackBitsEncodeFilter(sink, static_cast<unsigned long>(GetStride()));
            break;
        case kCompressionJPEG2000: {
            ZAZ::CJPXParameters parameters;
            parameters.m_resolution1 = FiniteOrZero(m_xResolution);
            parameters.m_resolution2 = FiniteOrZero(m_yResolution);
            parameters.m_width = m_width;
            parameters.m_height = rows;
            parameters.m_bitsPerComponent = m_bitsPerSample;
            parameters.m_components = m_samplesPerPixel;
            parameters.m_quality = m_jpegQuality;
            parameters.m_colorSpace = JPXColorSpace(m_photometric, parameters.m_colorSpace);
            encoder = new ZAZ::CJPXEncodeFilter(sink, &parameters, context);
            break;
        }
        case kCompressionJBIG2: {
            ZAZ::CJBIG2Parameters parameters;
            parameters.m_width = m_width;
            parameters.m_height = rows;
            parameters.m_resolutionX = FiniteOrZero(m_xResolution);
            parameters.m_resolutionY = FiniteOrZero(m_yResolution);
            encoder = new ZAZ::CJBIG2EncodeFilter(sink, &parameters, context);
            break;
        }
        default:
            // Without a coding filter the samples go straight to the sink, which is then returned
            // as the encoder.
            encoder = sink;
            break;
    }
    // The Predictor tag is written for every compression that reads it, so
    // the samples are differenced for each of them.
    if (m_predictor == 2 && HasPredictorStage(m_compression))
        encoder = new CPredictorEncodeFilter(this, encoder);
    return encoder.Detach();
}

// The data go out first, then the entries, then the directory, because the entries hold offsets
// known only once the data are written.
bool CImage::Write() {
    // The strips are checked as one strip of the whole height; strips the
    // caller wrote already stay as they are.
    const int strips = m_stripCount;
    const int rowsPerStrip = m_rowsPerStrip;
    m_stripCount = 1;
    if (m_rowsPerStrip <= 0) m_rowsPerStrip = m_height;
    const bool valid = IsValid();
    // The real layout is put back before the result is tested, so a refused image keeps the
    // caller's strips.
    m_stripCount = strips;
    m_rowsPerStrip = rowsPerStrip;
    if (!valid) return false;
    // An offset other than 0 marks a directory that is already written; a second call succeeds
    // without writing anything.
    if (m_dictionary.GetOffset() != 0) return true;
    if (!ZAZ::IsValidPointer(m_document) || !m_document->GetOutput()) return false;
    if (IsJPEGCompression(m_compression)) {
        if (!WriteJPEGData()) return false;
    } else {
        // Samples still pending, such as those Copy() sets, are written now. Without a source, the
        // strips from earlier WriteStrip() calls are all there is.
        if (m_samplesSource && !WriteStrip(m_samplesSource, m_rawSamples)) return false;
        if (!AddStripTags()) return false;
    }
    return AddCommonTags() && m_dictionary.Write(m_document->GetOutput());
}

// Samples are turned into a form JPEG can hold, encoded if raw, and then passed through the
// copier, whose findings fill the entries. m_photometric and m_samplesPerPixel may change on the
// way, so the entries come last.
bool CImage::WriteJPEGData() {
    // The sample filters below read the image as laid out in one strip.
    if (!m_samplesSource || !PrepareStrips() || m_stripCount != 1) return false;
    ZAZ::CBufferedOutputStream* output = m_document->GetOutput();
    if (output->Tell() % 2 != 0 && !output->WriteChar(0)) return false;
    if (!m_samplesSource->Reset()) return false;
    ZAZ::CObjectPtr<ZAZ::IByteStream> source = m_samplesSource;
    // Lossy coding would turn palette indexes into unrelated colours, so they are expanded to RGB
    // first. From here on the image counts as RGB with 3 samples, which EncodeJPEG() then stores
    // as YCbCr.
    if (m_bitsPerSample == 8 && m_photometric == kPalette) {
        source = new CIndexDecodeFilter(source, this);
        m_photometric = kRGB;
        m_samplesPerPixel = 3;
    } else if (m_bitsPerSample == 8 && m_photometric == kWhiteIsZero) {
        source = new CInvertFilter(source);
        m_photometric = kBlackIsZero;
    }
    if (m_rawSamples) source = Adopt(EncodeJPEG(source));
    if (!source) return false;
    CJPEGCopier copier(this);
    copier.Copy(output, source);
    // Data that came already encoded are described by their component count; for data encoded here
    // EncodeJPEG() has set the photometric.
    if (!m_rawSamples) m_photometric = PhotometricOfComponents(copier.m_componentCount);
    return AddJPEGTags(copier);
}

// Encodes into memory and returns a rewound stream that the caller owns, or null when rewinding
// fails. It may change m_photometric, so it has to run before the entries are added.
ZAZ::IByteStream* CImage::EncodeJPEG(ZAZ::IByteStream* samples) {
    ZAZ::CDCTParameters parameters;
    parameters.m_width = m_width;
    parameters.m_height = m_height;
    parameters.m_components = m_samplesPerPixel;
    parameters.m_quality = m_jpegQuality;
    // Components are stored as they come, except for RGB below, which the encoder converts.
    parameters.m_colorTransform = 0;
    if (m_photometric == kRGB && m_samplesPerPixel == 3) {
        // Stored as YCbCr, which compresses colour far better.
        m_photometric = kYCbCr;
        parameters.m_colorSpace = 2;
        parameters.m_colorTransform = 1;
    } else if (m_photometric == kYCbCr && m_samplesPerPixel == 3) {
        parameters.m_colorSpace = 3;
    } else if (m_photometric == kBlackIsZero && m_samplesPerPixel == 1) {
        parameters.m_colorSpace = 1;
    }
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(new ZAZ::CMemoryStream(0UL, kJPEGGrowth));
    {
        // The inner scope releases the encoder before the data are rewound, so that whatever it
        // still holds reaches them.
        ZAZ::CObjectPtr<ZAZ::IByteStream> encoder(
            new ZAZ::CDCTEncodeFilter(data, &parameters, GetErrorContext()));
        encoder->Copy(samples);
    }
    return data->Reset() ? data.Detach() : nullptr;
}

// Size, precision and component count come from the JPEG data as the copier found them, not from
// the image's fields. New-style data form one strip; old-style data get a strip per restart
// interval plus the positions of their tables.
bool CImage::AddJPEGTags(const CJPEGCopier& copier) {
    const bool old = m_compression == kCompressionOldJPEG;
    // Strips of old-style JPEG data are its restart intervals; data without
    // entropy-coded data give no rows per strip and are not stored.
    if (old && copier.m_stripOffsets.empty()) return false;
    // Bounds the loop over the copier's components and the number of values in the entries.
    const int components = std::clamp(copier.m_componentCount, 0, 8);
    const int strips = old ? static_cast<int>(copier.m_stripOffsets.size()) : 1;
    std::vector<int> offsets;
    std::vector<int> counts;
    if (old) {
        for (std::size_t i = 0; i < copier.m_stripOffsets.size(); ++i) {
            offsets.push_back(static_cast<int>(copier.m_stripOffsets[i]));
            counts.push_back(static_cast<int>(copier.m_stripByteCounts[i]));
        }
    } else {
        offsets.push_back(static_cast<int>(copier.m_start));
        counts.push_back(static_cast<int>(copier.m_length));
    }
    // JPEG has one precision for all components, repeated here for each. At least one element
    // keeps the pointer usable when the count is 0.
    const std::vector<int> depths(static_cast<std::size_t>(std::max(components, 1)), copier.m_precision);
    bool done = AddPlacementTags() && AddShorts(kCompressionTag, 1, &m_compression) &&
                AddLongs(kImageWidth, 1, &copier.m_width) && AddLongs(kImageLength, 1, &copier.m_height) &&
                AddShorts(kSamplesPerPixel, 1, &components) &&
                AddShorts(kBitsPerSample, components, depths.data()) && AddExtraSampleTags();
    if (old) {
        const int one = 1;
        const int start = static_cast<int>(copier.m_start);
        const int length = static_cast<int>(copier.m_length);
        std::vector<int> tables[3];
        for (int i = 0; i < components; ++i) {
            const CJPEGCopier::SComponent& component = copier.m_components[i];
            // The positions lie in groups of four: quantization tables from 0, DC tables from 4,
            // AC tables from 8. A component with DC and AC table 1 reads slots 5 and 9; the mask
            // keeps a selector inside its group.
            tables[0].push_back(static_cast<int>(copier.m_tablePositions[component.m_quantizationTable & 3]));
            tables[1].push_back(static_cast<int>(copier.m_tablePositions[4 + (component.m_dcTable & 3)]));
            tables[2].push_back(static_cast<int>(copier.m_tablePositions[8 + (component.m_acTable & 3)]));
        }
        done = done && AddShorts(kJPEGProc, 1, &one) && AddLongs(kJPEGInterchangeFormat, 1, &start) &&
               AddLongs(kJPEGInterchangeFormatLength, 1, &length) &&
               AddShorts(kJPEGRestartInterval, 1, &copier.m_restartInterval) &&
               AddLongs(kJPEGQTables, components, tables[0].data()) &&
               AddLongs(kJPEGDCTables, components, tables[1].data()) &&
               AddLongs(kJPEGACTables, components, tables[2].data());
    }
    // The divisor is at least 1, as old-style data without strips were refused above. New-style
    // data get the full height; 480 rows in 60 intervals give 8.
    const int rowsPerStrip = copier.m_height / strips;
    done = done && AddLongs(kRowsPerStrip, 1, &rowsPerStrip) &&
           AddLongs(kStripOffsets, strips, offsets.data()) &&
           AddLongs(kStripByteCounts, strips, counts.data());
    // The entries below describe YCbCr data only.
    if (!done || m_photometric != kYCbCr) return done;
    // The Rec. 601 luma weights, which the usual JPEG conversion between RGB and YCbCr takes.
    static constexpr double kCoefficients[3] = {0.299, 0.587, 0.114};
    // The first component's sampling factors serve as the subsampling, which fits chroma
    // components with factors of 1: luma 2 by 1 gives 2, 1, chroma at half width.
    const int subsampling[2] = {copier.m_components[0].m_h, copier.m_components[0].m_v};
    const int positioning = 2;
    CEntry* coefficients = m_dictionary.AddEntry(kYCbCrCoefficientsTag, kTypeRational);
    return coefficients->SetFloatArray(m_document->GetOutput(), 3, kCoefficients) &&
           AddShorts(kYCbCrSubSampling, 2, subsampling) && AddShorts(kYCbCrPositioning, 1, &positioning);
}

// Needs the offsets and lengths of the strips, so it runs after the last WriteStrip(). Once an
// entry fails, `done` keeps the following ones from being added.
bool CImage::AddStripTags() {
    bool done = AddPlacementTags();
    if (m_photometric == kPalette && !m_colorMap.empty())
        done = done && AddShorts(kColorMap, GetColorMapSize(), m_colorMap.data());
    // One depth per sample, all equal; at least one element keeps the pointer usable.
    const std::vector<int> depths(static_cast<std::size_t>(std::max(m_samplesPerPixel, 1)), m_bitsPerSample);
    done = done && AddShorts(kCompressionTag, 1, &m_compression) && AddLongs(kImageWidth, 1, &m_width) &&
           AddLongs(kImageLength, 1, &m_height) && AddShorts(kSamplesPerPixel, 1, &m_samplesPerPixel) &&
           AddShorts(kBitsPerSample, m_samplesPerPixel, depths.data());
    if (done && m_predictor != 0) done = AddShorts(kPredictorTag, 1, &m_predictor);
    // JBIG2 is bilevel too, but these entries belong to the CCITT codes only.
    if (IsBilevelCompression(m_compression) && m_compression != kCompressionJBIG2) {
        if (m_fillOrder != 0) done = done && AddShorts(kFillOrder, 1, &m_fillOrder);
        if (m_compression == kCompressionCCITTT6 && m_t6Options != 0)
            done = done && AddLongs(kT6Options, 1, &m_t6Options);
        else if (m_t4Options != 0)
            done = done && AddLongs(kT4Options, 1, &m_t4Options);
    }
    const int strips = static_cast<int>(m_stripOffsets.size());
    // A single strip is given the real height, as m_rowsPerStrip may exceed it: 5000 rows per
    // strip on a height of 1000 is written as 1000.
    const int rowsPerStrip = strips <= 1 ? m_height : m_rowsPerStrip;
    return done && AddExtraSampleTags() && AddLongs(kRowsPerStrip, 1, &rowsPerStrip) &&
           AddLongs(kStripOffsets, strips, m_stripOffsets.data()) &&
           AddLongs(kStripByteCounts, strips, m_stripByteCounts.data());
}

// Shared by the JPEG and the strip path. It writes the photometric as it stands, so any change to
// that must come before. A planar configuration of 0 writes no entry, which readers take as
// interleaved samples.
bool CImage::AddPlacementTags() {
    bool done = true;
    if (m_planarConfiguration != 0) done = AddShorts(kPlanarConfiguration, 1, &m_planarConfiguration);
    done = done && AddShorts(kPhotometricTag, 1, &m_photometric);
    // Ink set 1 declares the separated inks to be CMYK.
    const int inkSet = 1;
    if (m_photometric == kSeparated) done = done && AddShorts(kInkSet, 1, &inkSet);
    return done;
}

bool CImage::AddExtraSampleTags() {
    if (m_extraSampleCount <= 0) return true;
    const int count = std::min(m_extraSampleCount, kMaxExtraSamples);
    return AddShorts(kExtraSamplesTag, count, m_extraSamples);
}

bool CImage::AddCommonTags() {
    // Resolutions and positions are written per inch and in inches, whatever m_resolutionUnit
    // holds.
    const int inch = 2;
    bool done = AddShorts(kResolutionUnit, 1, &inch);
    const double x = FiniteOrZero(m_xResolution);
    const double y = FiniteOrZero(m_yResolution);
    // Both resolutions or neither: 300 by 0 writes no resolution at all.
    if (x != 0 && y != 0) done = done && AddRational(kXResolution, x) && AddRational(kYResolution, y);
    // The test lets only finite values other than 0 through, so the field itself can be passed on.
    if (FiniteOrZero(m_xPosition) != 0) done = done && AddRational(kXPosition, m_xPosition);
    if (FiniteOrZero(m_yPosition) != 0) done = done && AddRational(kYPosition, m_yPosition);
    if (m_orientation != 0) done = done && AddShorts(kOrientation, 1, &m_orientation);
    const int pageNumber[2] = {m_pageNumber, m_pageCount};
    // Page 0 is a real page, so -1 stands for no number.
    if (m_pageNumber != -1) done = done && AddShorts(kPageNumber, 2, pageNumber);
    if (m_newSubfileType != 0) done = done && AddLongs(kNewSubfileType, 1, &m_newSubfileType);
    if (m_imageLayer[0] != 0) done = done && AddShorts(kImageLayer, 2, m_imageLayer);
    if (m_subImageCount > 0) {
        std::vector<int> offsets;
        for (int i = 0; i < m_subImageCount; ++i) offsets.push_back(static_cast<int>(m_subImageOffsets[i]));
        done = done && AddLongs(kSubIFDs, m_subImageCount, offsets.data());
    }
    return done;
}

// The output is passed along because an entry holds only four bytes itself: two shorts fit, while
// three have to lie elsewhere in the file.
bool CImage::AddShorts(TTag tag, int count, const int* values) {
    return m_dictionary.AddEntry(tag, kTypeShort)->SetIntArray(m_document->GetOutput(), count, values);
}

// The ints carry 32-bit patterns: an offset above 0x7FFFFFFF arrives here as a negative value.
bool CImage::AddLongs(TTag tag, int count, const int* values) {
    return m_dictionary.AddEntry(tag, kTypeLong)->SetIntArray(m_document->GetOutput(), count, values);
}

bool CImage::AddRational(TTag tag, double value) {
    return m_dictionary.AddEntry(tag, kTypeRational)->SetFloat(m_document->GetOutput(), value);
}

// Takes over the description and a stream of the data; nothing is written until Write(), so the
// source's data must still be readable then. Without `decode` the compressed data are preferred,
// with decoded samples as the fallback.
bool CImage::Copy(const CImage* source, bool decode) {
    if (!ZAZ::IsValidPointer(source)) return false;
    m_xResolution = FiniteOrZero(source->GetXResolution());
    m_yResolution = FiniteOrZero(source->GetYResolution());
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_samplesPerPixel = source->GetSamplesPerPixel();
    m_bitsPerSample = source->GetBitsPerSample();
    m_photometric = source->GetPhotometric();
    m_compression = source->GetCompression();
    m_colorMap.clear();
    if (m_photometric == kPalette && IsPaletteDepth(m_bitsPerSample) && source->GetColorMap()) {
        const int* map = source->GetColorMap();
        // The map is cut or filled with zeros to exactly 3 × 2^bits entries. At 4 bits that is 48:
        // a map of 60 loses 12, one of 30 gains 18 zeros.
        m_colorMap.assign(map, map + std::min<long long>(3LL << m_bitsPerSample, source->GetColorMapSize()));
        m_colorMap.resize(static_cast<std::size_t>(3) << m_bitsPerSample, 0);
    }
    // A count without kinds keeps its samples, of unspecified kind.
    static const TExtraSamples kUnspecified[kMaxExtraSamples] = {};
    const TExtraSamples* kinds = source->GetExtraSamples();
    SetExtraSamples(kinds ? kinds : kUnspecified,
                    std::clamp(source->GetExtraSampleCount(), 0, kMaxExtraSamples));
    m_t4Options = source->m_t4Options;
    m_t6Options = source->m_t6Options;
    m_newSubfileType = source->m_newSubfileType;
    m_imageLayer[0] = source->m_imageLayer[0];
    m_imageLayer[1] = source->m_imageLayer[1];
    m_predictor = source->m_predictor;
    m_orientation = source->m_orientation;
    m_planarConfiguration = source->m_planarConfiguration;
    m_resolutionUnit = 2;
    m_fillOrder = 0;
    m_rawSamples = false;
    if (!decode) {
        // Compressed data are copied unchanged, so the predictor stays as taken over: the bytes
        // already hold differences.
        m_samplesSource = Adopt(source->GetCompressedStream());
        if (m_samplesSource) return true;
    }
    // From here the samples are decoded, and Write() encodes them again in the same compression.
    // What described only the stored form, the predictor and the planar layout, is reset.
    m_rawSamples = true;
    m_samplesSource = Adopt(source->GetSamples());
    // SwappedSampleBytes() needs this order to decide whether samples are reversed on their way to
    // the encoder.
    m_samplesBigEndian = source->HasBigEndianSamples();
    m_fillOrder = 0;
    m_predictor = 0;
    m_planarConfiguration = 0;
    // Decoded samples of a YCbCr image are described as RGB; for JPEG compressions EncodeJPEG()
    // turns three such samples back into YCbCr.
    if (m_photometric == kYCbCr) m_photometric = kRGB;
    return true;
}

bool CPage::Write() {
    // A directory already in a file is linked already.
    if (m_dictionary.GetOffset() != 0) return true;
    // The page is linked only after its directory is written, as the offset is known only then. A
    // failed write leaves the document's chain of pages untouched.
    return CImage::Write() && m_document->UpdateIFDOffset(m_dictionary.GetOffset());
}

}  // namespace TIFF
