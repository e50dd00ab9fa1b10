/*
 * Serves TIFF files in both directions and takes AFP and IOCA input by first converting it to a
 * TIFF held in memory, so that one reading path serves all of it. For reading, OnOpen makes the
 * record, OnSetPage describes a page, and the data then leave either decoded, through OnDecode, or
 * still compressed, through OnGetCompressedStream. For writing, OnCreate makes the record,
 * OnBeginPage fixes the stored layout, OnEncode collects rows in memory and OnEndPage writes them.
 * All of these share m_record, which is null while nothing is open. The converter at the end
 * splits AFP into structured fields, joins their IOCA data and writes one TIFF page for each image
 * content it can handle.
 */
#include "image/pdfcodectiff.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifstream.h"
#include "image/pdfcodecreport.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"

namespace PDF {

namespace {

using CStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>;

// ExtraSamples kinds.
enum : int { kAssociatedAlpha = 1, kUnassociatedAlpha = 2 };

// Both tags are only searched for a marker text, in OnIsXRay.
constexpr TIFF::TTag kImageDescription = 270;
constexpr TIFF::TTag kArtist = 315;
constexpr int kTiffVersion = 42;
// BigTIFF files are recognised so that their refusal can say why.
constexpr int kBigTiffVersion = 43;

// Resolutions outside this range are taken for damage, not for the scan.
constexpr double kMinResolution = 12;
constexpr double kMaxResolution = 4800;

constexpr unsigned long kBlockSize = 8192;

// Fax data get special care both ways: SetColorModel has them decoded when the page is gray, and
// OnBeginPage stores them white-is-zero.
bool IsCCITT(int compression) {
    return compression == TIFF::kCompressionCCITTRLE || compression == TIFF::kCompressionCCITTT4 ||
           compression == TIFF::kCompressionCCITTT6;
}

// Old-style and current JPEG are treated alike: neither is inverted, both may be handed out
// compressed, and neither is tested by histogram in OnIsXRay.
bool IsJPEG(int compression) {
    return compression == TIFF::kCompressionOldJPEG || compression == TIFF::kCompressionJPEG;
}

// Tells how the file stored the page, which is not how the codec delivers it: an LZW page gives
// eCompressionLZW here while m_compression stays eCompressionNone and its rows are decoded.
// PackBits is reported as Flate, and a compression not listed as none.
TPDFCompression FileCompressionOf(int compression) {
    switch (compression) {
        case TIFF::kCompressionCCITTRLE:
            return eCompressionG3;
        case TIFF::kCompressionCCITTT4:
            return eCompressionG3_2D;
        case TIFF::kCompressionCCITTT6:
            return eCompressionG4;
        case TIFF::kCompressionLZW:
            return eCompressionLZW;
        case TIFF::kCompressionOldJPEG:
        case TIFF::kCompressionJPEG:
            return eCompressionDCT;
        case TIFF::kCompressionDeflate:
        case TIFF::kCompressionPackBits:
        case TIFF::kCompressionDeflateOld:
            return eCompressionFlate;
        case TIFF::kCompressionJPEG2000:
            return eCompressionJPX;
        case TIFF::kCompressionJBIG2:
            return eCompressionJBIG2;
        default:
            return eCompressionNone;
    }
}

// Rounds up to whole bytes: 10 pixels of one 1-bit sample are 10 bits, and (10 + 7) / 8 gives 2
// bytes. The width is widened first so that the product is formed in 64 bits.
unsigned long long RowBytes(int width, int bits, int components) {
    return (static_cast<unsigned long long>(width) * static_cast<unsigned>(bits) *
                static_cast<unsigned>(components) +
            7) /
           8;
}

// A resolution the file states, or the default for one that cannot be the
// scan's (not finite included).
double Resolution(double value, double fallback) {
    // A comparison with NaN is false, so NaN takes the fallback without a test of its own. The
    // bounds themselves pass: 12 and 4800 are kept, 11.9 is not.
    return value >= kMinResolution && value <= kMaxResolution ? value : fallback;
}

CStreamPtr NewMemoryStream() {
    return new ZAZ::CMemoryStream(0ul, kBlockSize);
}

// Composes a colour value over white under alpha.
unsigned char OverWhite(int color, int alpha) {
    // The shortcut gives what the formula would give for full alpha, without the division.
    if (alpha == 255) return static_cast<unsigned char>(color);
    // The two weights add up to 255, so the result stays within 0 to 255. Colour 100 under alpha
    // 128 gives (12800 + 32385) / 255 = 177; alpha 0 gives 255, white.
    return static_cast<unsigned char>((color * alpha + 255 * (255 - alpha)) / 255);
}

// The sample of `bits` bits at index x of a packed row.
int PackedSample(const unsigned char* row, unsigned long long x, int bits) {
    if (bits == 8) return row[x];
    // Rows of 16-bit samples hold the most significant byte first, whatever the byte order of the
    // file.
    if (bits == 16) return row[2 * x] << 8 | row[2 * x + 1];
    // Samples are packed from the high bits down and must not cross a byte border, so this holds
    // for 1, 2 and 4 bits only. For x = 3 at 4 bits, bit is 12 and shift is 0: the low half of
    // byte 1. A depth of 3 would make the shift negative at x = 2; IsStorable keeps such indices
    // out.
    const unsigned long long bit = x * static_cast<unsigned>(bits);
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

// ---- Recognising AFP and IOCA input

// The first structured field of an AFP or IOCA candidate is checked within
// this many bytes: an IOCA field of one-byte length whole (2 + 255 bytes)
// and the code of the field after it.
constexpr unsigned long kMaxProbeBytes = 258;

// When the input starts with this byte, ReadStructuredField expects one such byte before each
// structured field and skips it.
constexpr int kCarriageControl = 0x5A;
constexpr int kIocaFirstByte = 0x70;  // 'p', Begin Segment
// The third byte of an introducer, after the two bytes of length. The check of the head and the
// search for the next field both depend on finding it there.
constexpr int kClassCode = 0xD3;
// Length, class, type, category, flags and two reserved bytes.
constexpr int kIntroducerSize = 8;
// Set in the flags byte when an extension follows the introducer. The first byte of the extension
// is its own length, that byte included.
constexpr int kExtensionFlag = 0x01;

// Whether the head of the data (got bytes) starts with a well-formed first
// field: a structured-field introducer whose class code follows its length
// and whose length holds it and its extension, or an IOCA field followed by
// another.
bool StartsWithStructuredField(const unsigned char* head, unsigned long got) {
    if (got == 0) return false;
    // Code byte, length byte, the data and one byte of the next field must be there. The longest
    // case, 2 + 255 + 1 = 258, is just what kMaxProbeBytes lets the caller read.
    if (head[0] == kIocaFirstByte) return got >= 2ul + head[1] + 1ul;
    // Offset of the introducer: 1 when a carriage control byte stands before it, else 0.
    const unsigned long at = head[0] == kCarriageControl ? 1 : 0;
    if (got < at + kIntroducerSize || head[at + 2] != kClassCode) return false;
    const int length = head[at] << 8 | head[at + 1];
    // The length counts the introducer itself, so less than 8 cannot be a field.
    if (length < kIntroducerSize) return false;
    if ((head[at + 5] & kExtensionFlag) == 0) return true;
    if (got < at + kIntroducerSize + 1) return false;
    const int extension = head[at + kIntroducerSize];
    // The extension is counted in the field's length: an extension of 4 bytes needs a length of at
    // least 12.
    return extension >= 2 && length >= kIntroducerSize + extension;
}

// Whether a size box's type "ftyp" stands in the head: files of the ISO base
// media format start with a size whose first byte is often 0.
bool IsBaseMediaFile(const unsigned char* head, unsigned long got) {
    // The search takes four characters and leaves out the terminating zero of the array.
    // std::search gives the end of the head when nothing is found, also for an empty head.
    static constexpr char kBoxType[] = "ftyp";
    return std::search(head, head + got, kBoxType, kBoxType + 4) != head + got;
}

}  // namespace

// State of one open file, for reading or for writing. Members are destroyed from last to first, so
// the data and the page are let go before the document, and the document before its stream.
struct CCodecTIFF::TRecord {
    CStreamPtr stream;
    ZAZ::CObjectPtr<TIFF::CDocument> document;
    ZAZ::CObjectPtr<TIFF::CPage> image;
    // Reading: the page's samples or compressed data; writing: the rows.
    CStreamPtr data;
    // Holds one converted row while writing. OnBeginPage sizes it, and only when m_rowForm asks
    // for a conversion.
    std::vector<unsigned char> rowBuffer;
    // Set by SetColorModel for pages whose zero means white; OnDecode then flips the bits of each
    // row.
    bool invert = false;
};

CCodecTIFF::CCodecTIFF(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

// Defined here because destroying the record needs the complete TRecord, which is known only in
// this file.
CCodecTIFF::~CCodecTIFF() = default;

// Looks for the TIFF byte order mark and version first and for an AFP or IOCA field second. A
// BigTIFF file is accepted here so that OnOpen gets the chance to report it.
bool CCodecTIFF::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    const int first = stream->ReadChar();
    const int second = stream->ReadChar();
    if (first == second && (first == 'I' || first == 'M')) {
        // The byte order has to be set before the version is read: after "MM" the bytes 00 2A are
        // 42, while in the other order they would read as 10752.
        stream->SetBigEndian(first == 'M');
        const int version = stream->ReadShort();
        return version == kTiffVersion || version == kBigTiffVersion;
    }
    // The test for a mark has consumed bytes that belong to the first field, so the probe starts
    // over.
    if (!stream->Reset()) return false;
    unsigned char head[kMaxProbeBytes];
    const unsigned long got = stream->ReadAll(head, kMaxProbeBytes);
    // Ten bytes are enough for the type after a four-byte size, at offsets 4 to 7. Searching the
    // whole head could turn down a file that merely has this text in its data.
    if (IsBaseMediaFile(head, std::min(got, 10ul))) return false;
    return StartsWithStructuredField(head, got);
}

bool CCodecTIFF::OnOpen(ZAZ::CBufferedInputStream* stream) {
    if (!stream->Reset()) return false;
    const int first = stream->ReadChar();
    if ((first == 'I' || first == 'M') && stream->ReadChar() == first &&
        stream->ReadShort() == kBigTiffVersion) {
        ReportCodecError(m_pErrorContext, "BigTIFF files are not supported.");
        return false;
    }
    CStreamPtr source = stream;
    // A first byte of 0 is taken for the high byte of a structured field's length, in AFP data
    // without carriage control.
    if (first == kCarriageControl || first == kIocaFirstByte || first == 0) {
        source = NewMemoryStream();
        if (!convert_afp_modca_ioca_to_tiff(stream, source, m_pErrorContext, false)) return false;
    }
    // Rewinds in either case: the caller's stream has been read from, and the memory stream has
    // just been written.
    if (!source->Reset()) return false;
    auto record = std::make_unique<TRecord>();
    record->stream = source;
    record->document = new TIFF::CDocument(source, m_pErrorContext, false);
    if (!record->document->IsValid()) return false;
    m_pageCount = record->document->GetPageCount();
    if (m_pageCount <= 0) return false;
    // The record is stored only after all checks, so a failed open leaves m_record as it was.
    m_record = std::move(record);
    return true;
}

// The document is made with true as its last argument, where OnOpen passes false. As there,
// m_record is set only on success, and OnBeginPage refuses to work without it.
bool CCodecTIFF::OnCreate(ZAZ::IBasicStream<unsigned char>* stream) {
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid()) return false;
    auto record = std::make_unique<TRecord>();
    record->stream = stream;
    record->document = new TIFF::CDocument(stream, m_pErrorContext, true);
    if (!record->document->IsValid()) return false;
    m_record = std::move(record);
    return true;
}

// The rows of a page are in memory until OnEndPage writes them, so a page still open is dropped
// here with the record.
bool CCodecTIFF::OnClose() {
    m_record.reset();
    return true;
}

// ---- Reading

bool CCodecTIFF::OnSetPage(int page) {
    if (!m_record) return false;
    // The current page keeps its data and settings; selecting it again costs nothing.
    if (page == m_currentPage) return true;
    Clear();
    m_record->data = nullptr;
    // SetColorModel only turns this flag and the next one on, so without the reset they would
    // carry over from the page before.
    m_record->invert = false;
    m_paletteWithAlpha = false;
    m_record->image = m_record->document->GetPage(page);
    const TIFF::CPage* image = m_record->image.Get();
    if (!image) return false;
    // The check comes before sizes, extra samples or the colour map are used;
    // SetPaletteFromColorMap relies on a valid page having a full map.
    if (const std::string invalidity = image->GetInvalidity(); !invalidity.empty())
        return Refuse(page, "of " + invalidity);
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    m_componentsPerPixel = image->GetSamplesPerPixel();
    // Depths above 8 are delivered as 16 bits, as SelectSamples puts such pages through a
    // converting filter: 12-bit integers and 32-bit floats both become 16, while 1, 4 and 8 stay.
    m_bitsPerComponent = image->GetBitsPerSample() >= 9 ? 16 : image->GetBitsPerSample();
    // Orientations are 1 to 8; any other value says nothing.
    m_orientation = image->m_orientation >= 1 && image->m_orientation <= 8 ? image->m_orientation : 1;
    m_xDPI = Resolution(image->GetXResolution(), m_defaultResolution);
    m_yDPI = Resolution(image->GetYResolution(), m_defaultResolution);
    m_compression = eCompressionNone;
    // m_convertedRowSize is what OnDecode reads from the stream for a row, m_rowSize what it
    // leaves in the caller's buffer. They start equal and differ only for a palette with alpha.
    m_rowSize = m_convertedRowSize = RowBytes(m_width, m_bitsPerComponent, m_componentsPerPixel);
    m_colorSpace = eColorOther;
    m_invertedCMYK = false;
    bool alpha = false;
    // Alpha is taken from a single extra sample whose kind is stated. With two or more, or with
    // kind 0, the page counts as having none.
    if (image->GetExtraSampleCount() == 1) {
        const int kind = image->GetExtraSamples()[0];
        alpha = kind > 0;
        m_premultipliedAlpha = kind == kAssociatedAlpha;
    }
    if (!SetColorModel(alpha))
        return Refuse(page, "of photometric interpretation " + std::to_string(image->GetPhotometric()));
    if (!TakesSampleFormat())
        return Refuse(page, "of sample format " + std::to_string(image->m_sampleFormat) + " at " +
                                std::to_string(image->GetBitsPerSample()) + " bits");
    // SelectData comes last because it depends on the colour space, the depth and m_decompress,
    // which the steps above settle.
    m_fileCompression = FileCompressionOf(image->GetCompression());
    return SelectData();
}

// The cause completes a sentence and so starts with "of", as in "The TIFF page 2 is not supported
// because of sample format 3 at 24 bits." The result is always false, so callers can return it
// directly.
bool CCodecTIFF::Refuse(int page, const std::string& cause) {
    ReportCodecError(
        m_pErrorContext,
        ("The TIFF page " + std::to_string(page) + " is not supported because " + cause + ".").c_str());
    return false;
}

// Signed samples of whole bytes are offset, IEEE floats of 16, 32 and 64
// bits converted; other formats and depths are refused. Palette indices are
// taken as they are.
bool CCodecTIFF::TakesSampleFormat() const {
    const TIFF::CPage& image = *m_record->image;
    const int bits = image.GetBitsPerSample();
    switch (image.m_sampleFormat) {
        case TIFF::kSampleFormatSigned:
            // Signed samples of 8 or 16 bits pass, 12 bits do not. On a palette page the sign is
            // ignored, as the values only select entries.
            return image.GetPhotometric() == TIFF::kPalette || bits % 8 == 0;
        case TIFF::kSampleFormatFloat:
            return image.GetPhotometric() != TIFF::kPalette && (bits == 16 || bits == 32 || bits == 64);
        default:
            return true;
    }
}

// Chooses the colour space and with it the flags and sizes that depend on it; false refuses the
// photometric interpretation. It must run before SelectData, since it may set m_decompress and so
// rule out handing out compressed data.
bool CCodecTIFF::SetColorModel(bool alpha) {
    const TIFF::CPage& image = *m_record->image;
    const int compression = image.GetCompression();
    switch (image.GetPhotometric()) {
        case TIFF::kWhiteIsZero:
        case TIFF::kTransparencyMask:
            // JPEG data are decoded with black at zero already.
            m_record->invert = !IsJPEG(compression);
            [[fallthrough]];
        case TIFF::kBlackIsZero:
            m_colorSpace = alpha ? eColorGrayAlpha : eColorGray;
            // Bilevel data are decoded for their polarity: a PDF filter
            // would show the black runs of a black-is-zero page black.
            if (IsCCITT(compression)) m_decompress = true;
            return true;
        case TIFF::kRGB:
            // Only an associated or unassociated alpha is alpha; a fourth
            // sample of another kind, or of none stated, is split off as if
            // it were and dropped.
            m_colorSpace = alpha || m_componentsPerPixel == 4 ? eColorRGBAlpha : eColorRGB;
            // The page is still given the RGB-with-alpha colour space, so that HasAlpha is true
            // and samples narrower than 8 bits are widened before the split.
            m_dropAlpha = !alpha && m_componentsPerPixel == 4;
            return true;
        case TIFF::kPalette:
            if (m_bitsPerComponent > 8) {
                // The index filter turns one index a pixel into colours; it
                // holds no further sample.
                m_decompress = true;
                // With false, the page is refused.
                return image.GetExtraSampleCount() == 0;
            }
            if (alpha) {
                // OnDecode reads index and alpha as one byte each, so other depths cannot take
                // this path.
                if (m_bitsPerComponent != 8) return false;
                m_colorSpace = eColorRGBAlpha;
                m_componentsPerPixel = 4;
                // Only the delivered size changes. At a width of 100, m_convertedRowSize stays at
                // 200 bytes of index and alpha pairs, and m_rowSize becomes 400 bytes of RGBA.
                m_rowSize = 4ull * static_cast<unsigned>(m_width);
                m_paletteWithAlpha = true;
                return true;
            }
            SetPaletteFromColorMap();
            m_colorSpace = eColorIndexed;
            return true;
        case TIFF::kSeparated:
            m_colorSpace = alpha ? eColorCMYKAlpha : eColorCMYK;
            return true;
        case TIFF::kYCbCr:
            // The page is presented as RGB. If its JPEG data are handed out unchanged, SelectData
            // sets m_colorTransform to tell that they hold YCbCr.
            m_colorSpace = alpha ? eColorRGBAlpha : eColorRGB;
            return true;
        case TIFF::kCIELab:
            m_colorSpace = eColorLab;
            return true;
        default:
            return false;
    }
}

// Turns the TIFF map, which lists all reds, then all greens, then all blues, into RGB triples of
// one byte a channel. At 4 bits there are 16 entries, so the green of entry 2 comes from map[18]
// and goes to palette[7]. The high byte is kept: 0x8000 becomes 128.
void CCodecTIFF::SetPaletteFromColorMap() {
    const TIFF::CPage& image = *m_record->image;
    const int entries = 1 << m_bitsPerComponent;
    // A valid palette page has a map of 3 × 2^bits values.
    const int* map = image.GetColorMap();
    auto palette = std::make_unique<unsigned char[]>(static_cast<std::size_t>(3 * entries));
    for (int i = 0; i < entries; ++i)
        for (int channel = 0; channel < 3; ++channel)
            palette[static_cast<std::size_t>(3 * i + channel)] =
                static_cast<unsigned char>((map[channel * entries + i] & 0xFFFF) >> 8);
    SetPalette(palette.release());
    // Counted in colours, not in bytes: 16 for a 4-bit page, whose array has 48 bytes.
    m_paletteSize = entries;
}

// Hands out Group 4 and JPEG data as they are when decoding is not demanded, and falls back to
// decoded samples for everything else. m_compression tells the two apart later: OnDecode works
// only while it is eCompressionNone, OnGetCompressedStream only when it is not.
bool CCodecTIFF::SelectData() {
    TIFF::CPage& image = *m_record->image;
    if (!m_decompress) {
        CStreamPtr compressed = TIFF::Adopt(image.GetCompressedStream());
        if (compressed) {
            const int compression = image.GetCompression();
            if (compression == TIFF::kCompressionCCITTT6) {
                m_compression = eCompressionG4;
                m_record->data = compressed;
                return true;
            }
            if (IsJPEG(compression)) {
                m_compression = eCompressionDCT;
                if (image.GetPhotometric() == TIFF::kYCbCr) m_colorTransform = 1;
                m_record->data = compressed;
                return true;
            }
            // Compressed data exist but in a form that is not passed on, so the page is treated as
            // one that has to be decoded.
            m_decompress = true;
        }
    }
    return SelectSamples();
}

// Puts at most one filter behind the decoded samples, so that rows come out as integers of the
// stated depth. Where a filter changes the depth or the number of samples, the sizes are set
// again, since OnDecode reads by them.
bool CCodecTIFF::SelectSamples() {
    TIFF::CPage& image = *m_record->image;
    CStreamPtr samples = TIFF::Adopt(image.GetSamples());
    if (!samples) return false;
    if (image.GetPhotometric() == TIFF::kPalette && m_bitsPerComponent > 8) {
        // Each index becomes three 16-bit colour values, so the page stops being indexed: a row of
        // 100 pixels is now 600 bytes.
        samples = new TIFF::CIndexDecodeFilter(samples, &image);
        m_colorSpace = eColorRGB;
        m_bitsPerComponent = 16;
        m_componentsPerPixel = 3;
        m_rowSize = m_convertedRowSize = RowBytes(m_width, 16, 3);
    } else if (m_bitsPerComponent > 8) {
        samples = TIFF::Adopt(image.GetIntegerSamples(samples));
    } else if (image.m_sampleFormat == TIFF::kSampleFormatSigned &&
               image.GetPhotometric() != TIFF::kPalette) {
        // Only 8-bit samples get here: deeper ones took the branch above, and TakesSampleFormat
        // refuses signed samples that do not fill whole bytes.
        samples = new TIFF::CSignedByteFilter(samples);
    } else if (m_bitsPerComponent < 8 && HasAlpha()) {
        // Alpha is split off whole bytes: narrower samples are widened.
        samples = new TIFF::CUnpackStream(samples, &image);
        // At 4 bits with gray and alpha, a row of 5 pixels grows from 5 to 10 bytes.
        m_bitsPerComponent = 8;
        m_rowSize = m_convertedRowSize = RowBytes(m_width, 8, m_componentsPerPixel);
    }
    // Computed after the branches, because they may have changed m_rowSize. The height is widened
    // first so that the product does not overflow an int.
    m_totalSize = static_cast<unsigned long long>(m_height) * m_rowSize;
    m_record->data = samples;
    return true;
}

// Goes by the colour space, so it is also true for an RGB page whose fourth sample is to be
// dropped.
bool CCodecTIFF::HasAlpha() const {
    return m_colorSpace == eColorGrayAlpha || m_colorSpace == eColorRGBAlpha ||
           m_colorSpace == eColorCMYKAlpha;
}

// Rows come from a stream that is read forward: the row number serves only to rewind at row 0, so
// rows must be asked for in order from there. The buffer must hold m_rowSize bytes. A page handed
// out compressed has no rows and gives false.
bool CCodecTIFF::OnDecode(int row, unsigned char* data) {
    if (!m_record || !m_record->data || m_compression != eCompressionNone || data == nullptr) return false;
    ZAZ::IBasicStream<unsigned char>* stream = m_record->data.Get();
    if (row == 0 && !stream->Reset()) return false;
    const auto size = static_cast<unsigned long>(m_convertedRowSize);
    // A short read fails the row, even if part of it has arrived in the buffer.
    if (stream->ReadAll(data, size) != size) return false;
    if (m_record->invert)
        for (unsigned long long i = 0; i < m_rowSize; ++i) data[i] = static_cast<unsigned char>(~data[i]);
    if (!m_paletteWithAlpha) return true;
    // (index, alpha) pairs widened in place from the end of the row.
    const TIFF::CPage& image = *m_record->image;
    const int* map = image.GetColorMap();
    const int entries = image.GetColorMapSize() / 3;
    // Pixel x is read from bytes 2x and 2x + 1 and written to 4x to 4x + 3, so going backwards
    // overwrites only pairs already used. Pixel 3 moves from bytes 6 and 7 to 12 to 15. Going
    // forwards, pixel 0 would destroy the pair of pixel 1. Index and alpha are copied out first
    // because for pixel 0 both places overlap.
    for (int x = m_width - 1; x >= 0; --x) {
        // An index past the map takes the last entry instead of reading beyond the array.
        const int index = std::min<int>(data[2 * x], entries - 1);
        const unsigned char alpha = data[2 * x + 1];
        for (int channel = 0; channel < 3; ++channel)
            data[4 * x + channel] =
                static_cast<unsigned char>((map[channel * entries + index] & 0xFFFF) >> 8);
        data[4 * x + 3] = alpha;
    }
    return true;
}

// Gives a stream only for pages where SelectData chose to keep Group 4 or JPEG data; for others
// the caller gets null and has to read rows.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> CCodecTIFF::OnGetCompressedStream() {
    if (m_decompress || m_compression == eCompressionNone || !m_record || !m_record->data ||
        !m_record->data->IsValid())
        return nullptr;
    m_samples = m_record->data;
    return m_record->data;
}

// Looks for the text anywhere in the tag's value. A missing tag, or one that is not ASCII, counts
// as not containing it.
bool CCodecTIFF::ContainsTagValue(TIFF::TTag tag, const char* text) const {
    if (!m_record || !m_record->image || text == nullptr) return false;
    const TIFF::CEntry* entry = m_record->image->GetDictionary().GetEntry(tag);
    if (!entry || entry->m_type != TIFF::kTypeAscii) return false;
    // As many characters as the file holds, never as many as it states.
    const std::vector<int> values = m_record->image->GetValues(tag, TIFF::CEntry::kMaxTextLength);
    std::string value;
    for (const int character : values) {
        // The value ends at its first zero, so strings stored after it in the same tag are not
        // searched.
        if (character == 0) break;
        value += static_cast<char>(character);
    }
    return value.find(text) != std::string::npos;
}

// Goes from the cheapest evidence to the dearest: the tags, then the depth, and the pixels last.
bool CCodecTIFF::OnIsXRay() {
    if (ContainsTagValue(kImageDescription, "DENTAL,DUERR") || ContainsTagValue(kArtist, "Ajat Image"))
        return true;
    // Tested before the compression, so a 16-bit gray page counts even if it is stored as JPEG
    // 2000.
    if (m_bitsPerComponent == 16 && m_componentsPerPixel == 1) return true;
    // JPEG and JPEG 2000 data are photographs or reach the PDF unchanged.
    const int compression = m_record && m_record->image ? m_record->image->GetCompression() : 0;
    if (IsJPEG(compression) || compression == TIFF::kCompressionJPEG2000) return false;
    return IsXRayGrayPage();
}

// ---- Writing

bool CCodecTIFF::OnBeginPage() {
    if (!m_record || !m_record->document->GetOutput() || !IsStorable()) return false;
    ZAZ::CObjectPtr<TIFF::CPage> page(m_record->document->CreatePage());
    // In TIFF, 2 marks a single page of a multi-page file.
    page->m_newSubfileType = 2;
    page->m_pageNumber = m_pageCount;
    page->m_width = m_width;
    page->m_height = m_height;
    page->m_orientation = 1;
    page->m_planarConfiguration = 1;
    page->m_bitsPerSample = m_bitsPerComponent;
    // Both resolutions are needed; with one missing the page keeps the values it was created with.
    if (m_xDPI > 0 && m_yDPI > 0) {
        page->m_xResolution = m_xDPI;
        page->m_yResolution = m_yDPI;
    }
    // Size of a row as OnEncode receives it. The stored row may be shorter or longer, depending on
    // m_rowForm.
    m_rowSize = RowBytes(m_width, m_bitsPerComponent, m_componentsPerPixel);
    m_convertedRowSize = 0;
    m_record->rowBuffer.clear();
    // The order counts: the compression is chosen by the photometric value, depth and sample count
    // that the layout has just put in the page, and the fax step below changes the photometric
    // value only after that.
    SetWrittenLayout(*page);
    page->m_compression = WrittenCompression(*page);
    if (IsCCITT(page->m_compression)) {
        // Fax data are stored white-is-zero.
        if (page->m_photometric == TIFF::kBlackIsZero) m_rowForm = TRowForm::eInverted;
        page->m_photometric = TIFF::kWhiteIsZero;
        // Bit 0 of the T4 options stands for two-dimensional coding.
        if (page->m_compression == TIFF::kCompressionCCITTT4) page->m_t4Options = 1;
    }
    page->m_fillOrder = m_fillOrder ? 2 : 1;
    page->m_jpegQuality = m_quality;
    if (m_rowForm != TRowForm::eAsIs)
        m_record->rowBuffer.resize(
            std::max<unsigned long long>(m_rowSize, 4ull * static_cast<unsigned>(m_width)));
    // Collects the rows that OnEncode appends; the page takes them as its source when OnEndPage
    // writes it.
    m_record->data = NewMemoryStream();
    if (!m_record->data->IsValid()) return false;
    page->m_samplesSource = m_record->data;
    // The source holds plain rows that have yet to be coded as m_compression says. The IOCA
    // converter sets false, as its data come already coded.
    page->m_rawSamples = true;
    // Codec rows hold 16-bit samples most significant byte first; the page
    // stores them in the file's order.
    page->m_samplesBigEndian = true;
    // Set last, so a failure above leaves this page unregistered.
    m_record->image = page;
    return true;
}

// Settles beforehand what the later steps take for granted: positive sides within the limit, 1 to
// 16 bits, and indices that PackedSample can cut out of single bytes.
bool CCodecTIFF::IsStorable() const {
    const bool sides = m_width > 0 && m_height > 0 && m_width <= TIFF::CImage::kMaxSide &&
                       m_height <= TIFF::CImage::kMaxSide;
    const bool samples = m_bitsPerComponent > 0 && m_bitsPerComponent <= 16 && m_componentsPerPixel > 0 &&
                         m_componentsPerPixel <= TIFF::CImage::kMaxExtraSamples + 4;
    // Indices of other depths do not fill whole bytes evenly.
    const bool indices = m_colorSpace != eColorIndexed || m_bitsPerComponent == 1 ||
                         m_bitsPerComponent == 2 || m_bitsPerComponent == 4 || m_bitsPerComponent == 8 ||
                         m_bitsPerComponent == 16;
    return sides && samples && indices;
}

// Maps the codec's colour space to TIFF's photometric value, sample count and alpha, and decides
// how rows are converted on the way. A colour space not listed is stored as black-is-zero.
void CCodecTIFF::SetWrittenLayout(TIFF::CPage& page) {
    m_rowForm = TRowForm::eAsIs;
    // Colours composed over white: the JPEG data hold no alpha.
    const int colorsAndAlpha = m_colorSpace == eColorGrayAlpha ? 2 : 4;
    const bool overWhite =
        m_compression == eCompressionDCT && m_bitsPerComponent == 8 && m_componentsPerPixel == colorsAndAlpha;
    const TIFF::TExtraSamples alphaKind = m_premultipliedAlpha ? kAssociatedAlpha : kUnassociatedAlpha;
    int photometric = TIFF::kBlackIsZero;
    int samples = m_componentsPerPixel;
    bool alpha = false;
    switch (m_colorSpace) {
        case eColorGrayAlpha:
        case eColorRGBAlpha:
            photometric = m_colorSpace == eColorGrayAlpha ? TIFF::kBlackIsZero : TIFF::kRGB;
            // An 8-bit RGBA page bound for JPEG is stored with 3 samples and its alpha blended in;
            // with any other compression it keeps 4, the last one marked as alpha.
            alpha = !overWhite;
            if (overWhite) {
                samples = m_componentsPerPixel - 1;
                m_rowForm = TRowForm::eOverWhite;
            }
            break;
        case eColorRGB:
            photometric = TIFF::kRGB;
            break;
        case eColorCMYK:
        case eColorSeparated:
            photometric = TIFF::kSeparated;
            break;
        case eColorCMYKAlpha:
            photometric = TIFF::kSeparated;
            alpha = true;
            break;
        case eColorYCbCr:
            photometric = TIFF::kYCbCr;
            break;
        case eColorLab:
            photometric = TIFF::kCIELab;
            break;
        case eColorIndexed:
            SetWrittenPalette(page);
            // Leaves at once because the palette step has set the photometric value and sample
            // count itself, and the assignments below would overwrite them.
            return;
        default:
            break;
    }
    page.m_photometric = photometric;
    page.m_samplesPerPixel = samples;
    if (alpha) page.SetExtraSamples(&alphaKind, 1);
}

// Picks one of three forms: RGBA when an index is masked, plain bilevel for a black and white
// palette, or else a colour map.
void CCodecTIFF::SetWrittenPalette(TIFF::CPage& page) {
    page.m_samplesPerPixel = m_componentsPerPixel;
    if (m_maskIndex >= 0) {
        // Colours with the mask index transparent.
        static constexpr TIFF::TExtraSamples kAlpha = kUnassociatedAlpha;
        page.m_photometric = TIFF::kRGB;
        page.m_samplesPerPixel = 4;
        page.m_bitsPerSample = 8;
        page.SetExtraSamples(&kAlpha, 1);
        m_rowForm = TRowForm::eIndexToRGBA;
        return;
    }
    const unsigned char* palette = m_palette.get();
    // The size is checked first because the comparisons read two colours, 6 bytes, from the
    // palette.
    const bool twoColors = m_bitsPerComponent == 1 && m_paletteSize >= 2;
    static constexpr unsigned char kBlackWhite[6] = {0, 0, 0, 255, 255, 255};
    static constexpr unsigned char kWhiteBlack[6] = {255, 255, 255, 0, 0, 0};
    // Stored without a map, the page counts as bilevel in WrittenCompression and can be fax coded;
    // as a palette page it would get LZW for the same request.
    if (twoColors && std::memcmp(palette, kBlackWhite, 6) == 0) {
        page.m_photometric = TIFF::kBlackIsZero;
        return;
    }
    if (twoColors && std::memcmp(palette, kWhiteBlack, 6) == 0) {
        page.m_photometric = TIFF::kWhiteIsZero;
        return;
    }
    page.m_photometric = TIFF::kPalette;
    // Maps exist for palette depths only; the TIFF layer refuses others.
    if (m_bitsPerComponent < 1 || m_bitsPerComponent > 16) return;
    const int entries = 1 << m_bitsPerComponent;
    std::vector<int>& map = page.m_colorMap;
    // Filled with zeros, so entries the palette does not have are black.
    map.assign(static_cast<std::size_t>(3 * entries), 0);
    // The map is laid out by channel, the reverse of SetPaletteFromColorMap. Times 256 puts the
    // value into the high byte: 255 becomes 65280, and reading it back with a shift by 8 gives 255
    // again.
    for (int i = 0; i < std::min(m_paletteSize, entries); ++i)
        for (int channel = 0; channel < 3; ++channel)
            map[static_cast<std::size_t>(channel * entries + i)] = palette[3 * i + channel] * 256;
}

// Keeps the requested compression where the page's layout can take it and uses LZW where it
// cannot: Group 4 asked for an 8-bit gray page becomes LZW. JPEG 2000 requests are written as
// JPEG, and JBIG2 requests for bilevel pages as Group 4.
int CCodecTIFF::WrittenCompression(const TIFF::CPage& page) const {
    // Palette pages are kept from JPEG because it is lossy: an index changed by one can mean an
    // entirely different colour.
    const bool eightBits = page.m_bitsPerSample == 8 && page.m_photometric != TIFF::kPalette;
    const bool bilevel =
        page.m_bitsPerSample == 1 && page.m_samplesPerPixel == 1 &&
        (page.m_photometric == TIFF::kWhiteIsZero || page.m_photometric == TIFF::kBlackIsZero);
    switch (m_compression) {
        case eCompressionDCT:
        case eCompressionJPX:
            return eightBits ? TIFF::kCompressionJPEG : TIFF::kCompressionLZW;
        case eCompressionTIFFJPEG:
            return eightBits ? TIFF::kCompressionOldJPEG : TIFF::kCompressionLZW;
        case eCompressionFlate:
            return TIFF::kCompressionDeflate;
        case eCompressionLZW:
        case eCompressionByName:
            return TIFF::kCompressionLZW;
        case eCompressionG3:
            return bilevel ? TIFF::kCompressionCCITTRLE : TIFF::kCompressionLZW;
        case eCompressionG3_2D:
            return bilevel ? TIFF::kCompressionCCITTT4 : TIFF::kCompressionLZW;
        case eCompressionG4:
        case eCompressionJBIG2:
            return bilevel ? TIFF::kCompressionCCITTT6 : TIFF::kCompressionLZW;
        default:
            return TIFF::kCompressionNone;
    }
}

// Returns the row in its stored form and its length in size. The result is either the caller's own
// row or rowBuffer, which the next call overwrites, so it has to be written out before that.
const unsigned char* CCodecTIFF::ConvertRow(const unsigned char* data, unsigned long long& size) {
    unsigned char* out = m_record->rowBuffer.data();
    const auto width = static_cast<unsigned long long>(m_width);
    switch (m_rowForm) {
        case TRowForm::eInverted:
            for (unsigned long long i = 0; i < m_rowSize; ++i) out[i] = static_cast<unsigned char>(~data[i]);
            size = m_rowSize;
            return out;
        case TRowForm::eOverWhite: {
            // The alpha follows the colours of each pixel: for RGBA, pixel x is read at 4x and
            // written at 3x.
            const auto colors = static_cast<unsigned long long>(m_componentsPerPixel - 1);
            for (unsigned long long x = 0; x < width; ++x) {
                const unsigned char* pixel = data + x * (colors + 1);
                for (unsigned long long c = 0; c < colors; ++c)
                    out[x * colors + c] = OverWhite(pixel[c], pixel[colors]);
            }
            size = width * colors;
            return out;
        }
        case TRowForm::eIndexToRGBA: {
            const unsigned char* palette = m_palette.get();
            for (unsigned long long x = 0; x < width; ++x) {
                const int index = PackedSample(data, x, m_bitsPerComponent);
                // An index beyond the palette shows its last colour.
                const unsigned char* color = palette + 3 * std::min(index, m_paletteSize - 1);
                std::memcpy(out + 4 * x, color, 3);
                // The index is compared as it was read, before the limit to the palette, so a mask
                // index beyond the last colour still makes its pixels transparent.
                out[4 * x + 3] = index == m_maskIndex ? 0 : 255;
            }
            size = 4 * width;
            return out;
        }
        case TRowForm::eAsIs:
            break;
    }
    size = m_rowSize;
    return data;
}

// The row number is ignored: rows are appended as they come, so they must be given from top to
// bottom, each once.
bool CCodecTIFF::OnEncode(int, const unsigned char* data) {
    if (!m_record || !m_record->data || !m_record->image || data == nullptr) return false;
    unsigned long long size = 0;
    const unsigned char* stored = ConvertRow(data, size);
    return m_record->data->WriteAll(stored, static_cast<unsigned long>(size));
}

bool CCodecTIFF::OnEndPage() {
    if (!m_record || !m_record->image || !m_record->data) return false;
    // The output is flushed only if the page was written. The page state is cleared in both cases,
    // so a failed page does not stay open.
    const bool written = m_record->image->Write() && m_record->document->GetOutput()->Flush();
    m_record->image = nullptr;
    m_record->data = nullptr;
    m_record->rowBuffer.clear();
    m_rowForm = TRowForm::eAsIs;
    return written;
}

// ---- Converting AFP and IOCA input

namespace {

// Self-defining fields of IOCA data.
enum : int {
    kLongCode = 0xFE,  // the code's first byte when a second and a 16-bit length follow
    kBeginImageContent = 0x91,
    kEndImageContent = 0x93,
    kImageSizeParameter = 0x94,
    kImageEncodingParameter = 0x95,
    kDataElementSize = 0x96,
    // The value ReadField builds from both code bytes: 0xFE << 8 | 0x92.
    kImageData = 0xFE92,
};

// Bytes of the parameter fields' fixed layouts; shorter fields are ignored.
constexpr std::size_t kImageSizeBytes = 9;
// A third byte, the bit order, is optional and counts as 0 when absent.
constexpr std::size_t kImageEncodingBytes = 2;
constexpr std::size_t kDataElementSizeBytes = 1;

constexpr int kIocaUncompressed = 0x03;
constexpr int kIocaGroup4 = 0x82;
constexpr int kIocaRecordingRIDIC = 0x01;

// The field that holds the IOCA data of an AFP file: class, type, category.
constexpr long kImagePictureData = 0xD3EEFB;

// eEnd means that the input ended between two fields, the normal end. eCut means that a field was
// broken or incomplete; it has been reported, and the conversion fails.
enum class TFieldRead { eField, eEnd, eCut };

constexpr TPDFErrorCode kConverterWarning = 0x0A0F8000;

// A page the converter skips: the file is still converted.
void ReportSkipped(ZAZ::IErrorContext* context, const std::string& text) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(kConverterWarning, "msg", text.c_str()));
}

// The converter's trace of the fields it reads.
void Trace(bool trace, const char* what, long code, std::size_t bytes) {
    if (trace) CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "{} {:X}, {:d} bytes", what, code, bytes);
}

// Gives 0 to 65535, or -1 when either byte is missing: 01 2C is 300. The second byte is not asked
// for once the first has failed.
int ReadBigEndianShort(ZAZ::CBufferedInputStream& input) {
    const int high = input.ReadChar();
    const int low = high < 0 ? -1 : input.ReadChar();
    return low < 0 ? -1 : high << 8 | low;
}

// Leaves the vector with exactly count bytes, replacing what it held. A count of 0 succeeds
// without touching the input.
bool ReadBytes(ZAZ::CBufferedInputStream& input, std::vector<unsigned char>& bytes, std::size_t count) {
    bytes.resize(count);
    return count == 0 || input.ReadAll(bytes.data(), static_cast<unsigned long>(count)) == count;
}

// Writes one TIFF page for each image content of IOCA data.
class CIocaConverter {
public:
    // The document may turn out invalid, which a constructor cannot return; Run checks it before
    // reading.
    CIocaConverter(ZAZ::IBasicStream<unsigned char>* output, ZAZ::IErrorContext* errorContext)
        : m_errorContext(errorContext), m_document(new TIFF::CDocument(output, errorContext, true)) {}

    // False when the data end inside a field or hold no image content.
    bool Run(ZAZ::CBufferedInputStream& input, bool trace);

private:
    TFieldRead ReadField(ZAZ::CBufferedInputStream& input, int& code);
    void Handle(int code);
    void BeginPage();
    void SetSize();
    void SetEncoding();
    void CheckElementSize();
    void EndPage();
    void DropPage();

    ZAZ::IErrorContext* m_errorContext;
    ZAZ::CObjectPtr<TIFF::CDocument> m_document;
    // Null while no page is open, which is how Handle knows to ignore fields.
    ZAZ::CObjectPtr<TIFF::CPage> m_page;
    // Joins the image data of a page, which may be spread over several fields.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_pageData;
    // The data of the latest field; each ReadField replaces them, so the handlers must use them at
    // once.
    std::vector<unsigned char> m_field;
    // Counts every page begun, skipped ones included, so the numbers in messages follow the input
    // and not the resulting TIFF.
    int m_pages = 0;
};

// A field is a code, a length and that many bytes, the length not counting code or length bytes.
// 94 09 announces 9 bytes for code 0x94; FE 92 01 00 announces 256 bytes for code 0xFE92.
TFieldRead CIocaConverter::ReadField(ZAZ::CBufferedInputStream& input, int& code) {
    code = input.ReadChar();
    if (code < 0) return TFieldRead::eEnd;
    // Stays -1 if the input ends before a length is read, and then takes the same error path as a
    // length that cannot be read.
    int length = -1;
    if (code == kLongCode) {
        const int second = input.ReadChar();
        if (second >= 0) {
            code = kLongCode << 8 | second;
            length = ReadBigEndianShort(input);
        }
    } else {
        length = input.ReadChar();
    }
    if (length < 0 || !ReadBytes(input, m_field, static_cast<std::size_t>(length))) {
        ReportCodecError(m_errorContext,
                         ("Invalid sdf field length " + std::to_string(length) + ".").c_str());
        return TFieldRead::eCut;
    }
    return TFieldRead::eField;
}

bool CIocaConverter::Run(ZAZ::CBufferedInputStream& input, bool trace) {
    if (!m_document->IsValid()) return false;
    bool begun = false;
    for (int code = 0;;) {
        const TFieldRead read = ReadField(input, code);
        if (read == TFieldRead::eCut) return false;
        if (read == TFieldRead::eEnd) break;
        Trace(trace, "IOCA field", code, m_field.size());
        begun = begun || code == kBeginImageContent;
        Handle(code);
    }
    // It is enough that an image content was begun: if all pages were skipped, the result is still
    // true as long as the flush succeeds.
    return begun && m_document->GetOutput()->Flush();
}

void CIocaConverter::Handle(int code) {
    // Replaces a page that was begun but not ended; its data are lost without being written.
    if (code == kBeginImageContent) {
        BeginPage();
        return;
    }
    // Fields of no open page, dropped or never begun, say nothing.
    if (!m_page) return;
    switch (code) {
        case kImageSizeParameter:
            SetSize();
            break;
        case kImageEncodingParameter:
            SetEncoding();
            break;
        case kDataElementSize:
            CheckElementSize();
            break;
        case kImageData:
            // Pieces are appended in input order. If one cannot be stored, the page is given up,
            // and its remaining fields are ignored.
            if (!m_field.empty() &&
                !m_pageData->WriteAll(m_field.data(), static_cast<unsigned long>(m_field.size())))
                DropPage();
            break;
        case kEndImageContent:
            EndPage();
            break;
        default:
            break;
    }
}

void CIocaConverter::BeginPage() {
    ++m_pages;
    m_page = m_document->CreatePage();
    m_pageData = new ZAZ::CMemoryStream(0ul, kBlockSize);
}

// One byte of unit, then four 16-bit numbers, high byte first: both resolutions, width and height.
void CIocaConverter::SetSize() {
    if (m_field.size() < kImageSizeBytes) return;
    const unsigned char* field = m_field.data();
    const int unitBase = field[0];
    // Dots per ten inches, or per ten centimetres.
    const double scale = unitBase == 0 ? 0.1 : unitBase == 1 ? 0.254 : 1.0;
    // With unit 0, a value of 3000 gives 300 dots per inch; with unit 1, 1181 per ten centimetres
    // gives about 299.97. For other units the number is taken as it stands.
    m_page->m_xResolution = (field[1] << 8 | field[2]) * scale;
    m_page->m_yResolution = (field[3] << 8 | field[4]) * scale;
    m_page->m_width = field[5] << 8 | field[6];
    m_page->m_height = field[7] << 8 | field[8];
}

// Describes the page as bilevel with white as zero and accepts uncompressed or Group 4 data only;
// anything else drops the page with a warning.
void CIocaConverter::SetEncoding() {
    if (m_field.size() < kImageEncodingBytes) return;
    const int compression = m_field[0];
    const int recording = m_field[1];
    const int bitOrder = m_field.size() < 3 ? 0 : m_field[2];
    TIFF::CPage& page = *m_page;
    page.m_bitsPerSample = 1;
    page.m_samplesPerPixel = 1;
    page.m_photometric = TIFF::kWhiteIsZero;
    page.m_fillOrder = bitOrder != 0 ? 2 : 1;
    if (compression == kIocaUncompressed) {
        page.m_compression = TIFF::kCompressionNone;
    } else if (compression == kIocaGroup4) {
        page.m_compression = TIFF::kCompressionCCITTT6;
    } else {
        ReportSkipped(m_errorContext, "Compression type " + std::to_string(compression) +
                                          " not supported - Page " + std::to_string(m_pages) + " skipped.");
        DropPage();
        // The page is gone after DropPage, and the reference to it with it. Returning here also
        // avoids a second warning for the same page.
        return;
    }
    if (recording != kIocaRecordingRIDIC) {
        ReportSkipped(m_errorContext, "Recording order " + std::to_string(recording) +
                                          " not supported - Page " + std::to_string(m_pages) + " skipped.");
        DropPage();
    }
}

// The page has been set up for one bit per sample, so another element size cannot be stored. A
// field without data is ignored.
void CIocaConverter::CheckElementSize() {
    if (m_field.size() < kDataElementSizeBytes || m_field[0] == 1) return;
    ReportSkipped(m_errorContext,
                  "IDE Size Parameter must be 1 - Page " + std::to_string(m_pages) + " skipped.");
    DropPage();
}

void CIocaConverter::EndPage() {
    TIFF::CPage& page = *m_page;
    CStreamPtr data(m_pageData.Get());
    // The writer records the fill order of fax data only: uncompressed bits
    // are put in the order it stores.
    if (page.m_compression == TIFF::kCompressionNone && page.m_fillOrder == 2) {
        // The order is corrected in the data and the page then marked as normal, so that the
        // stored bits and the recorded order agree.
        data = new TIFF::CSwapBitsFilter(data);
        page.m_fillOrder = 1;
    }
    page.m_samplesSource = data;
    page.m_rawSamples = false;
    // A page that cannot be written is reported as a warning, and the conversion goes on with the
    // next.
    if (!page.Write()) ReportSkipped(m_errorContext, "Page " + std::to_string(m_pages) + " not written.");
    DropPage();
}

// Also the way to skip a page: Handle passes over all fields until the next image content begins.
void CIocaConverter::DropPage() {
    m_page = nullptr;
    m_pageData = nullptr;
}

// Reads the next structured field of an AFP file; its identifier and data
// go to the arguments. False (reported) when the input is no such file;
// `ended` when it ended before the field.
TFieldRead ReadStructuredField(ZAZ::CBufferedInputStream& input, bool carriageControl, long& identifier,
                               std::vector<unsigned char>& data, ZAZ::IErrorContext* errorContext) {
    // The byte is consumed without being compared. The end of the input at this point is the
    // regular end of the file.
    if (carriageControl && input.ReadChar() < 0) return TFieldRead::eEnd;
    int high = input.ReadChar();
    // Without carriage control this is the place of the regular end. After a carriage control byte
    // a field must follow, and its absence is reported below as a missing class code.
    if (high < 0 && !carriageControl) return TFieldRead::eEnd;
    int low = high < 0 ? -1 : input.ReadChar();
    // The class code follows the length; bytes before it are skipped.
    int byte = low < 0 ? -1 : input.ReadChar();
    // Moves a window of three bytes along until the third is the class code; the two before it are
    // then the length. From 00 00 10 D3, the window ends with high 00 and low 10, a length of 16.
    for (; byte >= 0 && byte != kClassCode; byte = input.ReadChar()) {
        high = low;
        low = byte;
    }
    if (byte < 0) {
        ReportCodecError(errorContext, "Classcode 0xd3 not found.");
        return TFieldRead::eCut;
    }
    const int length = high << 8 | low;
    unsigned char rest[5];
    // These five bytes complete the 8 of the introducer: type, category, flags and two reserved.
    // Refusing a shorter length here keeps the subtraction further down from going negative and
    // becoming a huge size.
    if (input.ReadAll(rest, sizeof rest) != sizeof rest || length < kIntroducerSize) {
        ReportCodecError(errorContext, "Invalid structured field introducer.");
        return TFieldRead::eCut;
    }
    // Class, type and category side by side, so D3 EE FB becomes 0xD3EEFB and can be compared with
    // kImagePictureData.
    identifier = static_cast<long>(kClassCode) << 16 | rest[0] << 8 | rest[1];
    int extension = 0;
    if ((rest[2] & kExtensionFlag) != 0) {
        // The extension follows the introducer and counts in its length.
        extension = input.ReadChar();
        if (extension >= 0 && extension < 2) {
            ReportCodecError(errorContext, "Ext length < 0.");
            return TFieldRead::eCut;
        }
        // One byte of the extension, its length, has been read already. The rest goes to data only
        // to be passed over, as the field's own data replace it below.
        if (extension < 0 || length < kIntroducerSize + extension ||
            !ReadBytes(input, data, static_cast<std::size_t>(extension - 1))) {
            ReportCodecError(errorContext, "Invalid structured field introducer.");
            return TFieldRead::eCut;
        }
    }
    // What remains after introducer and extension: a length of 20 with an extension of 4 leaves 8
    // bytes.
    if (!ReadBytes(input, data, static_cast<std::size_t>(length - kIntroducerSize - extension))) {
        ReportCodecError(errorContext, "Structured field cut short.");
        return TFieldRead::eCut;
    }
    return TFieldRead::eField;
}

// Makes a reader that starts at the first byte, wherever the stream stood before; null if the
// stream is invalid or cannot be rewound.
ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> RewoundReader(ZAZ::IBasicStream<unsigned char>* input) {
    if (!ZAZ::IsValidPointer(input) || !input->Reset()) return nullptr;
    return new ZAZ::CBufferedInputStream(CStreamPtr(input), true, kBlockSize);
}

}  // namespace

// Decides by the first byte: IOCA data go straight to convert_ioca_to_tiff, which rewinds the
// input itself, while AFP data are unpacked first. Any other first byte is reported and refused.
bool convert_afp_modca_ioca_to_tiff(ZAZ::IBasicStream<unsigned char>* input,
                                    ZAZ::IBasicStream<unsigned char>* output,
                                    ZAZ::IErrorContext* errorContext, bool trace) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> reader = RewoundReader(input);
    if (!reader) return false;
    const int first = reader->ReadChar();
    if (first == kIocaFirstByte) return convert_ioca_to_tiff(input, output, errorContext, trace);
    if (first != kCarriageControl && first != 0) {
        ReportCodecError(errorContext, ("Unknown file type " + std::to_string(first) + ".").c_str());
        return false;
    }
    // The first byte was read only to tell the kinds apart and belongs to the first field.
    if (!reader->Reset()) return false;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> ioca(new ZAZ::CMemoryStream(0ul, kBlockSize));
    std::vector<unsigned char> data;
    for (long identifier = 0;;) {
        const TFieldRead read =
            ReadStructuredField(*reader, first == kCarriageControl, identifier, data, errorContext);
        if (read == TFieldRead::eCut) return false;
        if (read == TFieldRead::eEnd) break;
        Trace(trace, "Structured field", identifier, data.size());
        // Only picture data are kept, joined in order. They are parsed after the last structured
        // field, so an IOCA field may run on from one structured field into the next.
        if (identifier == kImagePictureData && !data.empty() &&
            !ioca->WriteAll(data.data(), static_cast<unsigned long>(data.size())))
            return false;
    }
    // An AFP file without picture data arrives here with an empty stream and fails, since no image
    // content begins.
    return convert_ioca_to_tiff(ioca, output, errorContext, trace);
}

// The converter lives for this one call, and its output is flushed before it returns true. False
// can also come after some pages have already gone to the output, when a later field is cut short.
bool convert_ioca_to_tiff(ZAZ::IBasicStream<unsigned char>* input, ZAZ::IBasicStream<unsigned char>* output,
                          ZAZ::IErrorContext* errorContext, bool trace) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> reader = RewoundReader(input);
    if (!reader || !ZAZ::IsValidPointer(output)) return false;
    return CIocaConverter(output, errorContext).Run(*reader, trace);
}

}  // namespace PDF
