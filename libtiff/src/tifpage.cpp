/*
 * Loads a TIFF directory into an image's fields, judges whether the image can be decoded, and
 * builds the streams that deliver its samples. Read comes first and fills the fields in a fixed
 * order, since later steps rely on earlier ones. GetInvalidity combines the checks, and GetSamples
 * refuses an image that fails them before it stacks layout and colour streams on the decompressed
 * chunks. GetCompressedStream instead offers the stored data after a trial decoding. The last
 * methods append data to the output and link images by directory offset.
 */
#include "cvrntiff/tifpage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifjpeg.h"
#include "cvrntiff/tifpackbits.h"
#include "cvrntiff/tifstream.h"
#include "radeze/bseerror.h"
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

// A factor of 3 is refused; GetSubsampling then reports 0 for both directions.
bool IsSubsamplingFactor(int factor) {
    return factor == 1 || factor == 2 || factor == 4;
}

// These methods work on bytes without regard to sample depth, except JPEG 2000, which brings its
// own depth; IsCompressionAllowed therefore sets no limit on the bits.
bool IsAnyDepthCompression(int compression) {
    return compression == kCompressionNone || compression == kCompressionLZW ||
           compression == kCompressionDeflate || compression == kCompressionPackBits ||
           compression == kCompressionDeflateOld || compression == kCompressionJPEG2000;
}

}  // namespace

CImage::CImage(CDocument* document)
    : m_dictionary(ZAZ::IsValidPointer(document) ? document->GetErrorContext() : nullptr),
      m_document(document) {}

CImage::~CImage() = default;

// Gives 0 for a missing or unreadable entry, so callers cannot tell that from a stored 0.
int CImage::GetValue(TTag tag) const {
    const CEntry* entry = m_dictionary.GetEntry(tag);
    int value = 0;
    if (entry && !entry->GetIntArray(m_document->GetInput(), 1, &value)) value = 0;
    return value;
}

double CImage::GetReal(TTag tag) const {
    const CEntry* entry = m_dictionary.GetEntry(tag);
    return entry ? entry->GetFloat(m_document->GetInput()) : 0.0;
}

// Returns at most maximum values and never more than the file holds. It is all or nothing: if
// reading fails, the result is empty.
std::vector<int> CImage::GetValues(TTag tag, int maximum) const {
    const CEntry* entry = m_dictionary.GetEntry(tag);
    if (!entry) return {};
    std::vector<int> values(static_cast<std::size_t>(
        std::clamp(entry->GetAvailableCount(m_document->GetInput()), 0, std::max(maximum, 0))));
    if (!values.empty() &&
        !entry->GetIntArray(m_document->GetInput(), static_cast<int>(values.size()), values.data()))
        values.clear();
    return values;
}

// The order matters: ReadTiles may take over the strip arrays, ReadRowsPerStrip needs the final
// counts, and ReadCompression may rebuild a JPEG from the finished layout. Fails only when the
// directory cannot be read or an old-style JPEG cannot be rebuilt.
bool CImage::Read(long long offset) {
    if (!ZAZ::IsValidPointer(m_document) || !m_dictionary.Read(m_document->GetInput(), offset)) return false;
    ReadSamplesLayout();
    ReadStrips();
    ReadTiles();
    ReadRowsPerStrip();
    ReadPlacement();
    return ReadCompression();
}

void CImage::ReadSamplesLayout() {
    m_width = GetValue(kImageWidth);
    m_height = GetValue(kImageLength);
    m_compression = GetValue(kCompressionTag);
    m_photometric = GetValue(kPhotometricTag);
    const std::vector<int> bits = GetValues(kBitsPerSample, 8);
    // Only the first depth is kept; a missing or zero one means 1 bit.
    m_bitsPerSample = !bits.empty() && bits[0] != 0 ? bits[0] : 1;
    m_samplesPerPixel = GetValue(kSamplesPerPixel);
    if (m_samplesPerPixel == 0) m_samplesPerPixel = 1;
    const std::vector<int> extra = GetValues(kExtraSamplesTag, kMaxExtraSamples);
    SetExtraSamples(extra.data(), static_cast<int>(extra.size()));
    if (!m_dictionary.GetEntry(kExtraSamplesTag)) SetExtraSamples(nullptr, 0);
    m_fillOrder = GetValue(kFillOrder);
    const std::vector<int> formats = GetValues(kSampleFormatTag, 1);
    m_sampleFormat = formats.empty() ? kSampleFormatUnsigned : formats[0];

    const bool grey = m_photometric == kWhiteIsZero || m_photometric == kBlackIsZero;
    // Three samples without extras cannot be grey, so the image is taken as RGB. The dictionary
    // entry is changed too, so that later lookups agree with the field.
    if (grey && m_samplesPerPixel == 3 && m_extraSampleCount == 0) {
        m_photometric = kRGB;
        CEntry* entry = m_dictionary.GetEntry(kPhotometricTag);
        if (!entry) {
            entry = m_dictionary.AddEntry(kPhotometricTag, kTypeShort);
            m_dictionary.Sort();
            // Looked up again because sorting can move the entry that the pointer referred to.
            entry = m_dictionary.GetEntry(kPhotometricTag);
        }
        entry->m_type = kTypeShort;
        entry->m_count = 1;
        entry->m_value = kRGB;
    } else if ((grey && m_bitsPerSample == 1) || m_photometric == kTransparencyMask) {
        // A mask has 1 bit by definition, whatever the file states.
        if (m_photometric == kTransparencyMask) m_bitsPerSample = 1;
        m_samplesPerPixel = 1;
        if (m_compression == kCompressionCCITTT4) m_t4Options = GetValue(kT4Options);
        if (m_compression == kCompressionCCITTT6) m_t6Options = GetValue(kT6Options);
    } else if (m_photometric == kRGB) {
        // Here the sample count covers the extras alone: 1 sample with 1 extra becomes 4 samples.
        if (m_samplesPerPixel == m_extraSampleCount) {
            m_samplesPerPixel = m_extraSampleCount + 3;
        } else if (m_samplesPerPixel - m_extraSampleCount != 3) {
            // Fewer than three samples leave a negative count, which the
            // validity rule refuses.
            const int count = m_samplesPerPixel - 3;
            // Extras that were not declared get kind 0, unspecified. With 5 samples and 1 declared
            // extra, count is 2 and slot 1 is cleared.
            for (int i = std::max(m_extraSampleCount, 0); i < std::min(count, kMaxExtraSamples); ++i)
                m_extraSamples[i] = 0;
            m_extraSampleCount = count;
        }
    } else if (m_photometric == kPalette) {
        ReadColorMap();
    }
}

void CImage::ReadColorMap() {
    m_colorMap.clear();
    // Checked before the shifts below, whose sizes depend on the depth.
    if (!IsPaletteDepth(m_bitsPerSample)) return;
    // Three channels with one entry for each index: 8 bits give 768 values, all reds first, then
    // all greens, then all blues.
    const int size = 3 << m_bitsPerSample;
    if (m_dictionary.GetEntry(kColorMap)) {
        m_colorMap = GetValues(kColorMap, size);
        // A short map is completed with black.
        m_colorMap.resize(static_cast<std::size_t>(size), 0);
        return;
    }
    // A grey ramp over the full 16-bit range.
    m_colorMap.resize(static_cast<std::size_t>(size));
    const int entries = 1 << m_bitsPerSample;
    for (int i = 0; i < entries; ++i) {
        // At 4 bits, entry 5 becomes 65535 * 5 / 15 = 21845. The product is formed in 64 bits, and
        // a single entry would otherwise divide by zero.
        const int value = entries == 1 ? 0 : static_cast<int>(65535LL * i / (entries - 1));
        m_colorMap[i] = m_colorMap[entries + i] = m_colorMap[2 * entries + i] = value;
    }
}

// Leaves both arrays with equal length or both empty, so callers can index them in parallel.
void CImage::ReadChunkArrays(TTag offsetsTag, TTag countsTag, std::vector<int>& offsets,
                             std::vector<int>& counts) {
    const CEntry* offsetsEntry = m_dictionary.GetEntry(offsetsTag);
    const CEntry* countsEntry = m_dictionary.GetEntry(countsTag);
    offsets.clear();
    counts.clear();
    if (!offsetsEntry || !countsEntry) return;
    // Bounded by the values the file holds, never by the counts it states.
    const int count = std::min(offsetsEntry->GetAvailableCount(m_document->GetInput()),
                               countsEntry->GetAvailableCount(m_document->GetInput()));
    offsets = GetValues(offsetsTag, count);
    counts = GetValues(countsTag, count);
    if (offsets.size() != counts.size()) {
        offsets.clear();
        counts.clear();
    }
}

void CImage::ReadStrips() {
    ReadChunkArrays(kStripOffsets, kStripByteCounts, m_stripOffsets, m_stripByteCounts);
    // The count is that of the values read, not the one in the tag, so it is a valid bound for
    // both arrays.
    m_stripCount = static_cast<int>(m_stripOffsets.size());
}

void CImage::ReadTiles() {
    m_tileWidth = GetValue(kTileWidth);
    m_tileLength = GetValue(kTileLength);
    m_tileOffsets.clear();
    m_tileByteCounts.clear();
    m_tileCount = 0;
    // One missing side means that the image is not tiled. Both are cleared, because
    // ReadRowsPerStrip takes a nonzero m_tileWidth as the sign of tiles.
    if (m_tileWidth == 0 || m_tileLength == 0) {
        m_tileWidth = m_tileLength = 0;
        return;
    }
    if (m_dictionary.GetEntry(kTileOffsets) && m_dictionary.GetEntry(kTileByteCounts)) {
        ReadChunkArrays(kTileOffsets, kTileByteCounts, m_tileOffsets, m_tileByteCounts);
    } else {
        // The file gives a tile size but lists its chunks under the strip tags, so those arrays
        // become the tile arrays.
        m_tileOffsets.swap(m_stripOffsets);
        m_tileByteCounts.swap(m_stripByteCounts);
    }
    m_tileCount = static_cast<int>(m_tileOffsets.size());
    // From here on at most one of the two counts is nonzero, and the rest of the class relies on
    // that to choose between strips and tiles.
    m_stripOffsets.clear();
    m_stripByteCounts.clear();
    m_stripCount = 0;
}

void CImage::ReadRowsPerStrip() {
    const bool tiled = m_tileWidth != 0;
    m_rowsPerStrip = tiled ? m_tileLength : m_height;
    // A single strip covers the whole height, whatever the tag says.
    if ((tiled ? m_tileCount : m_stripCount) <= 1 || tiled) return;
    // Read as unsigned, since TIFF's default of 2^32 - 1 would be -1 as an int; it is then clamped
    // to the image height.
    const long long value = static_cast<std::uint32_t>(GetValue(kRowsPerStrip));
    // Without the tag the rows are spread over the strips: 100 rows in 3 strips give 34.
    const long long rows = value != 0 ? value : CeilDivide(std::max(m_height, 0), m_stripCount);
    // A strip never holds more rows than the image.
    m_rowsPerStrip = static_cast<int>(std::clamp<long long>(rows, 1, std::max(m_height, 1)));
}

void CImage::ReadPlacement() {
    const std::vector<int> page = GetValues(kPageNumber, 2);
    if (page.size() == 2) {
        m_pageNumber = page[0];
        m_pageCount = page[1];
    }
    m_newSubfileType = GetValue(kNewSubfileType);
    const std::vector<int> layer = GetValues(kImageLayer, 2);
    // Fewer than two values leave the rest of the array as it was.
    std::copy(layer.begin(), layer.end(), m_imageLayer);
    m_resolutionUnit = GetValue(kResolutionUnit);
    const double scale = m_resolutionUnit == 3 ? 2.54 : 1.0;
    // Unit 3 is the centimetre, so 100 pixels per centimetre become 254 per inch. The CCITT branch
    // of GetDecompressedStream compares the vertical value with a limit per inch.
    m_xResolution = GetReal(kXResolution) * scale;
    m_yResolution = GetReal(kYResolution) * scale;
    m_xPosition = GetReal(kXPosition) * scale;
    m_yPosition = GetReal(kYPosition) * scale;
    m_orientation = GetValue(kOrientation);
    m_predictor = GetValue(kPredictorTag);
    // With one sample a pixel there are no planes to separate, so the tag is ignored.
    m_planarConfiguration = m_samplesPerPixel > 1 ? GetValue(kPlanarConfiguration) : 0;
    const std::vector<int> subImages = GetValues(kSubIFDs, kMaxSubImages);
    m_subImageCount = static_cast<int>(subImages.size());
    // The copy fits because GetValues was limited to kMaxSubImages.
    std::copy(subImages.begin(), subImages.end(), m_subImageOffsets);
}

bool CImage::ReadCompression() {
    if (m_compression == kCompressionOldJPEG) {
        // The tags may not tell RGB from YCbCr here, so the rebuilt stream is run through the
        // copier just for the colour transform that its application segments state. The copied
        // bytes themselves are dropped.
        if (m_samplesPerPixel == 3) {
            CJPEGExtractor extractor(this);
            const ZAZ::CObjectPtr<ZAZ::IByteStream> rebuilt = Adopt(extractor.GetStream());
            if (!rebuilt) return false;
            const ZAZ::CObjectPtr<ZAZ::CMemoryStream> scratch(new ZAZ::CMemoryStream(0ul, 8192));
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(scratch, false));
            CJPEGCopier copier(this);
            rebuilt->Reset();
            copier.Copy(output, rebuilt);
            if (copier.m_colorTransform != 0) m_photometric = kYCbCr;
        }
        if (m_photometric == kWhiteIsZero) m_photometric = kBlackIsZero;
    } else if (m_compression == kCompressionJPEG) {
        if (m_photometric == kWhiteIsZero) m_photometric = kBlackIsZero;
        // ReadSamplesLayout has assumed 1 sample because the tag is missing; the JPEG header knows
        // the real number.
        if (!m_dictionary.GetEntry(kSamplesPerPixel)) ReadJPEGLayout();
    } else if (m_compression == 0) {
        m_compression = kCompressionNone;
    }
    return true;
}

// Works only when the data are one strip or tile; otherwise the assumed layout stays.
void CImage::ReadJPEGLayout() {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> data = Adopt(GetSingleChunk());
    if (!data) return;
    const ZAZ::CObjectPtr<ZAZ::IByteStream> tables = Adopt(GetStream(kJPEGTables));
    ZAZ::CDCTParameters parameters;
    parameters.m_colorTransform = m_photometric == kYCbCr ? 1 : 0;
    // Created only so that the decoder fills in parameters from the JPEG header; no samples are
    // read from it.
    const ZAZ::CObjectPtr<ZAZ::CDCTDecodeFilter> decoder(
        new ZAZ::CDCTDecodeFilter(data, &parameters, GetErrorContext(), tables));
    // libjpeg's colour spaces: 1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK.
    switch (parameters.m_colorSpace) {
        case 1:
            m_photometric = kBlackIsZero;
            m_samplesPerPixel = 1;
            break;
        case 2:
        case 3:
            // RGB and YCbCr are told apart by the transform the decoder reports, not by the colour
            // space number.
            m_photometric = parameters.m_colorTransform == 1 ? kYCbCr : kRGB;
            m_samplesPerPixel = 3;
            break;
        case 4:
        case 5:
            m_photometric = kSeparated;
            m_samplesPerPixel = 4;
            break;
        default:
            break;
    }
}

// A null pointer means no extras. A count outside the range is taken as the maximum, so kinds must
// then point to that many values.
void CImage::SetExtraSamples(const TExtraSamples* kinds, int count) {
    std::fill(std::begin(m_extraSamples), std::end(m_extraSamples), 0);
    if (!kinds) {
        m_extraSampleCount = 0;
        return;
    }
    m_extraSampleCount = count > kMaxExtraSamples || count < 0 ? kMaxExtraSamples : count;
    std::copy(kinds, kinds + m_extraSampleCount, m_extraSamples);
}

// Gives 1 by 1 where no subsampled blocks occur, which includes JPEG data, whose decoder delivers
// full pixels. An unsupported factor gives 0 for both, and callers must test for it before
// dividing.
void CImage::GetSubsampling(int& h, int& v) const {
    h = v = 1;
    if (GetPhotometric() != kYCbCr || GetCompression() == kCompressionJPEG ||
        GetCompression() == kCompressionOldJPEG)
        return;
    // The default when the tag is missing or does not hold exactly two values.
    h = v = 2;
    const CEntry* entry = m_dictionary.GetEntry(kYCbCrSubSampling);
    if (entry && entry->m_count == 2) {
        const std::vector<int> factors = GetValues(kYCbCrSubSampling, 2);
        if (factors.size() == 2) {
            h = factors[0];
            v = factors[1];
        }
    }
    if (!IsSubsamplingFactor(h) || !IsSubsamplingFactor(v)) h = v = 0;
}

// Returns the bytes of one stored row, or 0 when the layout is unusable. For subsampled YCbCr it
// is a row of blocks: 100 pixels at 2 by 2 give 50 blocks of 4 + 2 bytes, so 300 bytes that cover
// two pixel rows.
long long CImage::GetRowBytes(long long width) const {
    const int bits = GetBitsPerSample();
    const int samples = GetSamplesPerPixel();
    // The bounds are tested before the products below, which keeps those small enough for 64 bits.
    if (width <= 0 || width > kMaxSide || bits <= 0 || bits > kMaxBitsPerSample || samples <= 0 ||
        samples > kMaxExtraSamples + 4)
        return 0;
    int h = 1;
    int v = 1;
    GetSubsampling(h, v);
    if (h == 0) return 0;
    // A separate plane holds one sample a pixel, so the sample count does not enter: 10 pixels at
    // 1 bit take 2 bytes.
    if (m_planarConfiguration == 2) return (width * bits + 7) / 8;
    // Blocks of a block row (GetSubsampling gives 1, 1 but for YCbCr).
    if (GetPhotometric() == kYCbCr && GetCompression() != kCompressionJPEG &&
        GetCompression() != kCompressionOldJPEG)
        return CeilDivide(width, h) * (h * v + 2);
    return (width * bits * samples + 7) / 8;
}

long long CImage::GetStride() const {
    return GetRowBytes(GetWidth());
}

// Converts pixel rows to the rows that GetRowBytes measures: 101 rows with a vertical factor of 2
// are 51. Invalid factors give 0.
long long CImage::GetStoredRows(long long rows) const {
    int h = 1;
    int v = 1;
    GetSubsampling(h, v);
    return v > 0 ? CeilDivide(rows, v) : 0;
}

bool CImage::HasValidSamples() const {
    const int samples = GetSamplesPerPixel();
    const int bits = GetBitsPerSample();
    const int extra = GetExtraSampleCount();
    const int compression = GetCompression();
    switch (GetPhotometric()) {
        case kWhiteIsZero:
        case kBlackIsZero:
            return samples == extra + 1;
        case kPalette:
            // The map must have exactly three values for each index, or a sample could point
            // beyond it.
            return samples == extra + 1 && IsPaletteDepth(bits) && GetColorMapSize() == 3 << bits;
        case kRGB:
            // The test for a negative count is needed: ReadSamplesLayout turns 2 samples into -1
            // extras, and -1 + 3 would match.
            return extra >= 0 && samples == extra + 3;
        case kTransparencyMask:
            return bits == 1 && samples == 1 &&
                   (IsAnyDepthCompression(compression) || IsBilevelCompression(compression));
        case kSeparated:
            return true;
        case kYCbCr:
        case kCIELab: {
            int h = 1;
            int v = 1;
            // CIELab comes out as 1 by 1 here, so the block rules below touch only YCbCr.
            GetSubsampling(h, v);
            // Subsampled blocks hold no extra samples.
            const bool blocks = GetPhotometric() == kYCbCr && compression != kCompressionJPEG &&
                                compression != kCompressionOldJPEG;
            return h != 0 && bits == 8 && samples == extra + 3 && (!blocks || extra == 0) &&
                   !IsBilevelCompression(compression) &&
                   // Subsampled blocks are stored chunky only.
                   (m_planarConfiguration != 2 || (h == 1 && v == 1));
        }
        default:
            return false;
    }
}

bool CImage::IsCompressionAllowed() const {
    const int compression = GetCompression();
    const int bits = GetBitsPerSample();
    if (IsAnyDepthCompression(compression)) return true;
    // Fax and similar coders know two colours only, so a greater depth is refused.
    if (IsBilevelCompression(compression)) return bits == 1;
    if (compression == kCompressionOldJPEG || compression == kCompressionJPEG) return bits == 8;
    return false;
}

bool CImage::IsPredictorSupported() const {
    // The tag counts only for methods with a predictor stage; 0, for a missing tag, and 1 both
    // mean no prediction.
    if (!HasPredictorStage(GetCompression()) || m_predictor <= 1) return true;
    // Only horizontal differencing is undone, and only on samples of 8 bits
    // or less (which pass unchanged below 8) and of 16 bits.
    return m_predictor == 2 && GetBitsPerSample() <= 16;
}

// Makes sure that the buffers the layout streams need stay within kMaxBufferBytes.
bool CImage::HasValidLayout() const {
    const long long stride = GetStride();
    if (stride <= 0 || stride > kMaxBufferBytes) return false;
    if (m_stripCount > 0) return m_rowsPerStrip > 0;
    if (m_tileCount <= 0) return false;
    int h = 1;
    int v = 1;
    // The factors cannot be 0 here, since the stride would then have been 0; the divisions below
    // rely on that.
    GetSubsampling(h, v);
    if (m_tileWidth <= 0 || m_tileLength <= 0 || m_tileWidth > kMaxTileSide || m_tileLength > kMaxTileSide ||
        m_tileWidth % h != 0 || m_tileLength % v != 0)
        return false;
    const long long across = CeilDivide(GetWidth(), m_tileWidth);
    // A whole row of tiles is counted as one buffer. 1000 pixels of 24 bits in tiles of 256 by 256
    // give 4 * 768 * 256 = 786432 bytes.
    const long long band = across * GetRowBytes(m_tileWidth) * GetStoredRows(m_tileLength);
    // A tile row of 0 bytes would make the band 0 and pass the limit, so it is tested separately.
    return GetRowBytes(m_tileWidth) > 0 && band <= kMaxBufferBytes;
}

bool CImage::OnIsValid() const {
    return GetInvalidity().empty();
}

// Names the first property that fails, or returns an empty string for a valid image. The order
// counts: the layout check divides and multiplies values that the earlier checks have bounded.
std::string CImage::GetInvalidity() const {
    const long long width = GetWidth();
    const long long height = GetHeight();
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return "its size";
    if (GetSamplesPerPixel() <= 0 || GetBitsPerSample() <= 0 || GetBitsPerSample() > kMaxBitsPerSample ||
        !HasValidSamples())
        return "its samples for its colour model";
    if (!IsCompressionAllowed())
        return "compression " + std::to_string(GetCompression()) + " at " +
               std::to_string(GetBitsPerSample()) + " bits a sample";
    if (!IsPredictorSupported()) return "predictor " + std::to_string(m_predictor);
    if (!HasValidLayout()) return "its strips or tiles";
    return {};
}

TClass CImage::GetClass() const {
    const int photometric = GetPhotometric();
    switch (photometric) {
        case kWhiteIsZero:
        case kBlackIsZero:
            // Only 1-bit grey is bilevel; deeper grey is class 5.
            return GetBitsPerSample() == 1 ? 2 : 5;
        case kTransparencyMask:
            return 2;
        case kCIELab:
            return 6;
        case kPalette:
            return 7;
        case kRGB:
            return 8;
        case kSeparated:
            return 9;
        case kYCbCr:
            return 10;
        default:
            return 0;
    }
}

// Sets a usual layout for a class from 2 to 10 and ignores other values. Classes 2 to 4 share the
// bilevel layout, so GetClass reports 2 for all three.
void CImage::SetClass(TClass imageClass) {
    struct SClass {
        int bits, samples, photometric, compression;
    };
    static constexpr SClass kBilevel{1, 1, kWhiteIsZero, kCompressionCCITTT6};
    static constexpr SClass kClasses[] = {
        kBilevel,
        kBilevel,
        kBilevel,
        {8, 1, kBlackIsZero, kCompressionLZW},
        {8, 3, kCIELab, kCompressionLZW},
        {8, 1, kPalette, kCompressionLZW},
        {8, 3, kRGB, kCompressionLZW},
        {8, 4, kSeparated, kCompressionLZW},
        {8, 3, kYCbCr, kCompressionLZW},
    };
    if (imageClass < 2 || imageClass > 10) return;
    // The table starts at class 2, so class 5 takes index 3, 8-bit grey with LZW.
    const SClass& chosen = kClasses[imageClass - 2];
    m_bitsPerSample = chosen.bits;
    m_samplesPerPixel = chosen.samples;
    m_photometric = chosen.photometric;
    m_compression = chosen.compression;
}

bool CImage::IsBigEndian() const {
    return ZAZ::IsValidPointer(m_document) && m_document->GetInput() && m_document->GetInput()->IsBigEndian();
}

ZAZ::IErrorContext* CImage::GetErrorContext() const {
    return ZAZ::IsValidPointer(m_document) ? m_document->GetErrorContext() : nullptr;
}

void CImage::ReportDamage() const {
    ZAZ::IErrorContext::ReportError(GetErrorContext(), new ZAZ::CError(kDamagedSamples));
}

// Gives null for an empty chunk and for one that starts at or after the end of the file. A chunk
// that merely runs past the end still gets a window.
ZAZ::IByteStream* CImage::GetChunkWindow(std::uint32_t offset, std::uint32_t byteCount) const {
    if (!ZAZ::IsValidPointer(m_document) || !m_document->GetStream() || byteCount == 0) return nullptr;
    ZAZ::IByteStream* file = m_document->GetStream();
    // A window of length 0 would reach to the end of the file.
    if (static_cast<long long>(offset) >= file->GetLength()) return nullptr;
    return ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CEmbeddedStream(file, offset, byteCount)).Detach();
}

// Undoes the storage steps from the outside in: bit order, compression, then prediction. An
// unknown compression gives null.
ZAZ::IByteStream* CImage::GetDecompressedStream(ZAZ::IByteStream* compressed) const {
    if (!ZAZ::IsValidPointer(compressed)) return nullptr;
    ZAZ::CObjectPtr<ZAZ::IByteStream> data(compressed);
    // Must come before the decoder, since the compressed codes themselves are stored with mirrored
    // bytes.
    if (m_fillOrder == 2) data = new CSwapBitsFilter(data);
    ZAZ::IErrorContext* context = GetErrorContext();
    ZAZ::CObjectPtr<ZAZ::IByteStream> decoded;
    switch (GetCompression()) {
        case kCompressionNone:
            decoded = data;
            break;
        case kCompressionCCITTRLE:
        case kCompressionCCITTT4:
        case kCompressionCCITTT6: {
            ZAZ::CCCITTParameters parameters;
            parameters.m_columns = GetWidth();
            parameters.m_rows = GetHeight();
            parameters.m_blackIs1 = true;
            // The decoder is to stop by the number of rows, not at an end-of-block code, which
            // these data need not have.
            parameters.m_endOfBlock = false;
            if (GetCompression() == kCompressionCCITTRLE) {
                parameters.m_rowAlign = true;
            } else if (GetCompression() == kCompressionCCITTT4) {
                // Bit 0 of the options selects two-dimensional coding. A line coded by itself then
                // comes at least every 2 lines at standard resolution and every 4 at fine
                // resolution.
                parameters.m_k = (m_t4Options & 1) == 0 ? 0 : GetYResolution() > 150 ? 4 : 2;
                parameters.m_rowAlign = (m_t4Options & 4) != 0;
                parameters.m_endOfLine = true;
            } else {
                // A negative value selects pure two-dimensional coding, as in Group 4.
                parameters.m_k = -1;
            }
            decoded = new ZAZ::CCCITTFaxDecodeFilter(data, &parameters, context);
            break;
        }
        case kCompressionLZW:
            decoded = new ZAZ::CLZWDecodeFilter(data, nullptr, context);
            break;
        case kCompressionJPEG: {
            ZAZ::CDCTParameters parameters;
            parameters.m_colorTransform = GetPhotometric() == kYCbCr ? 1 : 0;
            // Chunks of such an image can lack their tables, so the shared ones go to the decoder
            // of each chunk.
            const ZAZ::CObjectPtr<ZAZ::IByteStream> tables = Adopt(GetStream(kJPEGTables));
            decoded = new ZAZ::CDCTDecodeFilter(data, &parameters, context, tables);
            break;
        }
        case kCompressionDeflate:
        case kCompressionDeflateOld:
            decoded = new ZAZ::CFlateDecodeFilter(data, context);
            break;
        case kCompressionPackBits:
            decoded = new CPackBitsDecodeFilter(data);
            break;
        case kCompressionJPEG2000:
            decoded = new ZAZ::CJPXDecodeFilter(data, nullptr, context);
            break;
        case kCompressionJBIG2:
            decoded = new ZAZ::CJBIG2DecodeFilter(data, nullptr, context);
            break;
        default:
            return nullptr;
    }
    // Prediction was applied before compression, so it is undone on the decoded bytes.
    if (HasPredictorStage(GetCompression()) && m_predictor == 2)
        decoded = new CPredictorDecodeFilter(this, decoded);
    return decoded.Detach();
}

// Gives the compressed data when they form one piece; null when they are split or absent.
ZAZ::IByteStream* CImage::GetSingleChunk() const {
    if (m_stripCount == 1)
        return GetChunkWindow(static_cast<std::uint32_t>(m_stripOffsets[0]),
                              static_cast<std::uint32_t>(m_stripByteCounts[0]));
    if (m_stripCount == 0 && m_tileCount == 1)
        return GetChunkWindow(static_cast<std::uint32_t>(m_tileOffsets[0]),
                              static_cast<std::uint32_t>(m_tileByteCounts[0]));
    return nullptr;
}

ZAZ::IByteStream* CImage::GetLayoutStream() const {
    // Planes are tested first, because they can be stored in strips as well as in tiles.
    if (m_planarConfiguration == 2 && GetSamplesPerPixel() > 1) return new CPlanarStream(this);
    // A single strip is read through the striped stream too, so that a short
    // one is completed with zeros.
    if (m_stripCount > 0) return new CStripedStream(this, 0, 0);
    return new CTiledStream(this);
}

// Returns the decoded samples, or null for an invalid image or one whose streams cannot be built.
ZAZ::IByteStream* CImage::GetSamples() const {
    if (!IsValid()) return nullptr;
    // The extractor has already merged the strips into one JPEG, so the layout and predictor
    // streams are bypassed.
    if (GetCompression() == kCompressionOldJPEG) {
        CJPEGExtractor extractor(this);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> rebuilt = Adopt(extractor.GetStream());
        if (!rebuilt) return nullptr;
        ZAZ::CDCTParameters parameters;
        parameters.m_colorTransform = GetPhotometric() == kYCbCr ? 1 : 0;
        return ZAZ::CObjectPtr<ZAZ::IByteStream>(
                   new ZAZ::CDCTDecodeFilter(rebuilt, &parameters, GetErrorContext(), nullptr))
            .Detach();
    }
    ZAZ::CObjectPtr<ZAZ::IByteStream> samples(GetLayoutStream());
    if (!samples || !samples->IsValid()) return nullptr;
    // JPEG data are left out because their decoder was asked for the conversion through
    // m_colorTransform; a second one would spoil the colours.
    if (GetPhotometric() == kYCbCr && GetCompression() != kCompressionJPEG)
        samples = new CYCbCrDecodeFilter(samples, this);
    return samples.Detach();
}

// Decoded JPEG 2000 samples count as high byte first whatever the byte order of the file.
bool CImage::HasBigEndianSamples() const {
    return IsBigEndian() || GetCompression() == kCompressionJPEG2000;
}

ZAZ::IByteStream* CImage::GetIntegerSamples(ZAZ::IByteStream* samples) const {
    return ZAZ::CObjectPtr<ZAZ::IByteStream>(new CIntegerSampleStream(samples, this)).Detach();
}

// Takes the entry's value as a file offset and its count as a number of bytes, so it suits
// one-byte types whose data lie outside the entry.
ZAZ::IByteStream* CImage::GetStream(TTag tag) const {
    const CEntry* entry = m_dictionary.GetEntry(tag);
    if (!entry || !ZAZ::IsValidPointer(m_document) || entry->m_count <= 0) return nullptr;
    return GetChunkWindow(entry->m_value, static_cast<std::uint32_t>(entry->m_count));
}

namespace {

// Counts what a trial decoding reports.
class CTrialErrors : public ZAZ::IErrorContext {
public:
    int m_count = 0;

protected:
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override {
        ++m_count;
        // The report is taken over here, so it has to be deleted once it is counted.
        delete error;
    }
    void OnReport(TPDFErrorCode, va_list) override { ++m_count; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}
};

}  // namespace

// Finds data that could leave the file without being decoded, but does not test them;
// GetCompressedStream does that.
ZAZ::IByteStream* CImage::GetEmbeddableCandidate() const {
    const int compression = GetCompression();
    if (compression == kCompressionOldJPEG) {
        // The extractor reads the bytes as stored and undoes no bit order, so mirrored data are
        // not offered.
        if (m_fillOrder == 2) return nullptr;
        CJPEGExtractor extractor(this);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> rebuilt = Adopt(extractor.GetStream());
        if (!rebuilt || !rebuilt->Reset()) return nullptr;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> copy(new ZAZ::CMemoryStream(0ul, 8192));
        {
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> out(new ZAZ::CBufferedOutputStream(copy, true));
            // The copy drops the application and comment segments and makes sure that the data
            // finish with an end of image.
            CJPEGCopier(this).Copy(out, rebuilt);
        }
        return ZAZ::CObjectPtr<ZAZ::IByteStream>(copy).Detach();
    }
    // A JPEG with separate tables cannot be decoded without them, so it does not count as
    // self-contained.
    const bool passesThrough = compression == kCompressionCCITTT6 || compression == kCompressionJPEG2000 ||
                               compression == kCompressionJBIG2 ||
                               (compression == kCompressionJPEG && !m_dictionary.GetEntry(kJPEGTables));
    if (!passesThrough) return nullptr;
    ZAZ::CObjectPtr<ZAZ::IByteStream> candidate = Adopt(GetSingleChunk());
    if (candidate && m_fillOrder == 2) candidate = new CSwapBitsFilter(candidate);
    return candidate.Detach();
}

// Offers the data as stored, for images without extra samples. The candidate is rewound before the
// trial and again after it, so that the caller starts at its first byte.
ZAZ::IByteStream* CImage::GetCompressedStream() const {
    if (!IsValid() || GetExtraSampleCount() != 0) return nullptr;
    ZAZ::CObjectPtr<ZAZ::IByteStream> candidate = Adopt(GetEmbeddableCandidate());
    if (!candidate || !candidate->Reset()) return nullptr;
    // The data are handed out only when they decode whole without a report.
    CTrialErrors errors;
    // Declared after errors so that it is destroyed first, because it keeps reporting there.
    ZAZ::CObjectPtr<ZAZ::IByteStream> decoder;
    switch (GetCompression()) {
        case kCompressionCCITTT6: {
            ZAZ::CCCITTParameters parameters;
            parameters.m_k = -1;
            parameters.m_columns = GetWidth();
            decoder = new ZAZ::CCCITTFaxDecodeFilter(candidate, &parameters, &errors);
            break;
        }
        case kCompressionOldJPEG:
        case kCompressionJPEG: {
            ZAZ::CDCTParameters parameters;
            parameters.m_strict = true;
            decoder = new ZAZ::CDCTDecodeFilter(candidate, &parameters, &errors, nullptr);
            break;
        }
        case kCompressionJPEG2000:
            decoder = new ZAZ::CJPXDecodeFilter(candidate, nullptr, &errors);
            break;
        // JBIG2 is the only method left, as GetEmbeddableCandidate returns null for all others not
        // named above.
        default:
            decoder = new ZAZ::CJBIG2DecodeFilter(candidate, nullptr, &errors);
            break;
    }
    if (!decoder->IsValid()) return candidate->Reset() ? candidate.Detach() : nullptr;
    // Rows are padded to whole bytes: 10 rows of 1001 pixels at 1 bit need 10 * 126 = 1260 bytes.
    const long long wanted =
        static_cast<long long>(GetHeight()) *
        ((static_cast<long long>(GetWidth()) * GetSamplesPerPixel() * GetBitsPerSample() + 7) / 8);
    // At least one byte, because a read into an empty block would return 0 and look like the end
    // of the data.
    std::vector<unsigned char> block(std::max<unsigned long>(decoder->GetPreferredBufferSize(), 1));
    long long decoded = 0;
    // Output beyond the image's rows tells nothing more.
    for (long got; errors.m_count == 0 && decoded < wanted;) {
        got = decoder->Read2(block.data(), static_cast<unsigned long>(block.size()));
        if (got <= 0) {
            // A negative result is an error, while 0 is the end, which the total below still has
            // to justify.
            if (got < 0) return nullptr;
            break;
        }
        decoded += got;
    }
    // Released before the candidate is rewound, since the decoder reads from that same stream.
    decoder = nullptr;
    if (errors.m_count != 0 || decoded < wanted || !candidate->Reset()) return nullptr;
    return candidate.Detach();
}

// Appends the stream to the document's output and points an entry at it. The entry is added last,
// so a failure leaves the dictionary unchanged.
bool CImage::SetStream(TTag tag, TType type, ZAZ::IByteStream* stream) {
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid() || !stream->Reset() ||
        !ZAZ::IsValidPointer(m_document))
        return false;
    ZAZ::CBufferedOutputStream* output = m_document->GetOutput();
    if (!output) return false;
    const long long start = output->Tell();
    if (!output->Copy(stream)) return false;
    const long long count = output->Tell() - start;
    // The offset must fit the 32 bits of the entry, and the length its signed count.
    if (start > 0xFFFFFFFFLL || count > 0x7FFFFFFFLL) return false;
    CEntry* entry = m_dictionary.AddEntry(tag, type);
    entry->m_count = static_cast<int>(count);
    entry->m_value = static_cast<std::uint32_t>(start);
    return true;
}

bool CImage::AddSubImage(const CImage* image) {
    if (!image || m_subImageCount >= kMaxSubImages) return false;
    // Stores the offset as it is now, so the sub-image's directory must already have its final
    // place.
    m_subImageOffsets[m_subImageCount++] = static_cast<std::uint32_t>(image->GetDictionary().GetOffset());
    return true;
}

bool CImage::SetNextImage(const CImage* image) {
    if (!image) return false;
    m_dictionary.SetNextOffset(image->GetDictionary().GetOffset());
    return true;
}

// Reads the sub-image anew on each call and gives it to the caller. An index out of range, a bad
// offset or a failed read gives null.
CImage* CImage::GetSubImage(int index) const {
    if (index < 0 || index >= m_subImageCount || !ZAZ::IsValidPointer(m_document) ||
        m_document->ValidateOffset(m_subImageOffsets[index]) == 0)
        return nullptr;
    ZAZ::CObjectPtr<CImage> image(new CImage(m_document));
    return image->Read(m_subImageOffsets[index]) ? image.Detach() : nullptr;
}

CImage* CImage::GetNextImage() const {
    // An offset of 0 marks the last image in the chain.
    if (m_dictionary.GetNextOffset() == 0 || !ZAZ::IsValidPointer(m_document)) return nullptr;
    ZAZ::CObjectPtr<CImage> image(new CImage(m_document));
    return image->Read(m_dictionary.GetNextOffset()) ? image.Detach() : nullptr;
}

}  // namespace TIFF
