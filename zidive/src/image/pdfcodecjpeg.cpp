/*
 * Reads a JPEG file as one page and writes one page as JPEG, with a TRecord carrying the stream,
 * the filters, the header and the row buffer between calls. Opening looks for Exif data, rewinds
 * and starts the DCT decoder, whose header SetPageFromHeader turns into page attributes. From
 * there either OnDecode pulls rows in sequence, or OnGetCompressedStream has CSegmentCopier
 * rewrite the file in memory and hands that out if a trial decode raises no complaint. Writing
 * runs OnCreate, OnBeginPage, OnEncode for the rows through ConvertRow, and OnEndPage, which
 * releases the encoder.
 */
#include "image/pdfcodecjpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifpage.h"
#include "image/pdfpackedsamples.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"

namespace PDF {

namespace {

using CStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>;

// The decoder's libjpeg colour spaces (unknown, gray, RGB, YCbCr, CMYK,
// YCCK) as colour models.
constexpr TPDFColorSpace kColorSpaceOfDecoder[] = {eColorOther, eColorGray, eColorRGB,
                                                   eColorRGB,   eColorCMYK, eColorCMYK};

// libjpeg's colour-space numbers of the encoder's input.
enum TJpegColorSpace { eJpegUnknown = 0, eJpegGray = 1, eJpegRGB = 2, eJpegCMYK = 4 };

// Resolutions below this count as not given, so a 0 or 1 in a header falls through to the next
// source.
constexpr double kMinResolution = 12.0;
constexpr double kCentimetresPerInch = 2.54;
// The JFIF header holds resolutions in 16 bits.
constexpr unsigned long kMaxJfifResolution = 65535;

int Inverted(int value) {
    return 255 - value;
}

// Composes a colour value over white under alpha.
unsigned char OverWhite(int color, int alpha) {
    if (alpha == 255) return static_cast<unsigned char>(color);
    return static_cast<unsigned char>((color * alpha + 255 * (255 - alpha)) / 255);
}

// Reads the markers of JPEG data and copies the segments a DCT filter needs,
// noting what the frame and the application segments say.
class CSegmentCopier {
public:
    CSegmentCopier(ZAZ::CBufferedInputStream& input, ZAZ::CBufferedOutputStream& output,
                   double defaultResolution)
        : m_input(input), m_output(output), m_defaultResolution(defaultResolution) {}

    // Copies up to the end of the image; false when the data cannot be passed
    // through (arithmetic coding, a malformed frame or scan header).
    bool Run();

    // Scan headers met. The pass-through accepts exactly one, which shuts out progressive and
    // other multi-scan files.
    int m_scans = 0;
    bool m_frame = false;
    int m_bits = 0, m_width = 0, m_height = 0, m_components = 0;
    // Set by the caller before Run; an Adobe segment or, without one, the component count of a
    // JFIF file replaces it.
    int m_colorTransform = 0;
    bool m_invertedCMYK = false;
    TPDFColorSpace m_colorSpace = eColorGray;
    double m_xDPI = 0, m_yDPI = 0;
    bool m_resolution = false;
    // The resolution is in dots per inch or centimetre, not an aspect ratio.
    bool m_units = false;

private:
    bool Put(int byte) { return m_output.WriteChar(byte); }
    // The segment's L − 2 bytes after its length; false when the data end.
    bool ReadBody(int length);
    bool CopySegment(int marker, int length);
    void ReadFrame();
    void ReadJFIF();
    void ReadAdobe();
    void NoteComponents();

    ZAZ::CBufferedInputStream& m_input;
    ZAZ::CBufferedOutputStream& m_output;
    const double m_defaultResolution;
    // The current segment's body without its length bytes, overwritten for each segment. The other
    // Read methods and CopySegment work on it, so ReadBody has to come first.
    std::vector<unsigned char> m_body;
    bool m_adobe = false;
    bool m_jfif = false;
};

// length includes its own two bytes and must be at least 2, which Run checks. A length of 2 gives
// an empty body and succeeds without reading.
bool CSegmentCopier::ReadBody(int length) {
    m_body.resize(static_cast<std::size_t>(length - 2));
    return m_body.empty() ||
           m_input.ReadAll(m_body.data(), static_cast<unsigned long>(m_body.size())) == m_body.size();
}

bool CSegmentCopier::CopySegment(int marker, int length) {
    return Put(0xFF) && Put(marker) && Put(length >> 8) && Put(length & 0xFF) &&
           (m_body.empty() || m_output.WriteAll(m_body.data(), static_cast<unsigned long>(m_body.size())));
}

// Needs 6 body bytes, which Run's demand for a length of at least 8 provides. The body 08 01 E0 02
// 80 03 reads as 8 bits, height 480, width 640 and 3 components; height comes before width.
void CSegmentCopier::ReadFrame() {
    m_frame = true;
    m_bits = m_body[0];
    m_height = m_body[1] << 8 | m_body[2];
    m_width = m_body[3] << 8 | m_body[4];
    m_components = m_body[5];
    NoteComponents();
}

// Picks the colour model from the component count. A JFIF file without an Adobe segment has no
// transform flag, so the usual one is assumed: none for gray, YCbCr for three components, YCCK for
// four. An Adobe segment keeps its own flag, and its four-component data are marked as inverted.
// With neither segment the caller's transform stands.
void CSegmentCopier::NoteComponents() {
    const bool jfifOnly = m_jfif && !m_adobe;
    switch (m_components) {
        case 1:
            m_colorSpace = eColorGray;
            if (jfifOnly) m_colorTransform = 0;
            break;
        case 3:
            m_colorSpace = eColorRGB;
            if (jfifOnly) m_colorTransform = 1;
            break;
        case 4:
            m_colorSpace = eColorCMYK;
            if (m_adobe)
                m_invertedCMYK = true;
            else if (m_jfif)
                m_colorTransform = 2;
            break;
        default:
            if (jfifOnly) m_colorTransform = 0;
    }
}

// The unit follows the name with its zero byte and two version bytes; two 16-bit densities come
// after it. Unit 2 is dots per centimetre, so a density of 118 becomes 299.72 dots per inch.
void CSegmentCopier::ReadJFIF() {
    if (m_body.size() < 12 || std::memcmp(m_body.data(), "JFIF", 4) != 0) return;
    const int unit = m_body[7];
    const auto x = static_cast<short>(m_body[8] << 8 | m_body[9]);
    const auto y = static_cast<short>(m_body[10] << 8 | m_body[11]);
    m_jfif = true;
    if (unit == 1 || unit == 2) {
        const double scale = unit == 2 ? kCentimetresPerInch : 1.0;
        m_xDPI = x * scale;
        m_yDPI = y * scale;
        m_resolution = m_units = true;
    } else if (unit == 0 && y > 0) {
        // Only the aspect ratio is known.
        m_xDPI = x * m_defaultResolution / y;
        // The vertical resolution is taken as the default and the horizontal one scaled by x / y:
        // with a default of 96, densities 2 and 1 give 192 by 96.
        m_yDPI = m_defaultResolution;
        m_resolution = true;
    }
}

// The transform flag follows the 5-letter name and three 16-bit fields, at index 11, hence the 12
// bytes required.
void CSegmentCopier::ReadAdobe() {
    if (m_body.size() < 12 || std::memcmp(m_body.data(), "Adobe", 5) != 0) return;
    m_colorTransform = m_body[11];
    m_adobe = true;
}

// Bytes outside a marker are copied singly, which carries the entropy-coded data after a scan
// header; marker segments are read whole and then copied or dropped. True also comes back when the
// data end early: the caller then judges by m_scans and by a trial decode.
bool CSegmentCopier::Run() {
    for (;;) {
        int byte = m_input.ReadChar();
        if (byte < 0) return true;
        if (byte != 0xFF) {
            if (!Put(byte)) return false;
            continue;
        }
        do byte = m_input.ReadChar();
        while (byte == 0xFF);
        // The end-of-image marker is left out, as RewriteForPassThrough appends its own even to
        // data that lack one.
        if (byte < 0 || byte == 0xD9) return true;
        // These codes have no length field: a stuffed zero, the restart markers and start of
        // image. Reading a length here would swallow image data.
        if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD8)) {
            if (!Put(0xFF) || !Put(byte)) return false;
            continue;
        }
        const int high = m_input.ReadChar();
        const int low = high < 0 ? -1 : m_input.ReadChar();
        if (low < 0) return true;
        const int length = high << 8 | low;
        const int marker = byte;
        if (length < 2) continue;
        if (!ReadBody(length)) return true;
        // 0xC4 is left out of the range because it defines Huffman tables; it is copied below as
        // an ordinary segment.
        const bool huffmanFrame = (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7);
        const bool arithmeticFrame = (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
        if (arithmeticFrame) return false;
        bool copy = length >= 3;
        if (huffmanFrame) {
            if (length < 8) return false;
            ReadFrame();
        } else if (marker == 0xDA) {
            if (length < 3) return false;
            ++m_scans;
        } else if (marker == 0xE0) {
            if (length > 13) ReadJFIF();
            // The JFIF segment is dropped once read: what it says about resolution and colour
            // lives on in the copier's fields.
            copy = false;
        } else if (marker == 0xEE) {
            // The Adobe segment is kept, since a decoder takes the colour transform from it.
            copy = length > 13;
            if (copy) ReadAdobe();
        } else if ((marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE) {
            copy = false;
        }
        if (copy && !CopySegment(marker, length)) return false;
    }
}

// Segments looked through for Exif data before the first scan: real files
// have a handful; the bound keeps a file of empty segments from being walked
// whole.
constexpr int kMaxSegmentsBeforeExif = 64;
constexpr unsigned char kExifIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
// TIFF's ResolutionUnit 1: the resolution gives an aspect ratio only.
constexpr int kNoResolutionUnit = 1;

// Orientation and resolution of Exif's TIFF structure (its first image
// file directory).
CCodecJPEG::TExif ExifOf(const unsigned char* data, std::size_t size) {
    CCodecJPEG::TExif exif;
    // Damaged Exif data tell nothing; what is wrong with them is no error of
    // the image.
    ZAZ::CStreamErrorHandler quiet(nullptr, ZAZ::CTextStream::eUTF8);
    const ZAZ::CObjectPtr<ZAZ::IByteStream> stream =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    const ZAZ::CObjectPtr<TIFF::CDocument> document = new TIFF::CDocument(stream, &quiet, false);
    const TIFF::CPage* page = document->IsValid() ? document->GetPage(1) : nullptr;
    if (page == nullptr) return exif;
    exif.orientation = page->m_orientation;
    if (page->m_resolutionUnit != kNoResolutionUnit) {
        exif.xDPI = page->GetXResolution();
        exif.yDPI = page->GetYResolution();
    }
    return exif;
}

// The Exif data of the first APP1 segment that holds them, found by walking
// the segments before the first scan by their lengths.
CCodecJPEG::TExif ReadExif(ZAZ::CBufferedInputStream& input) {
    if (input.ReadChar() != 0xFF || input.ReadChar() != 0xD8) return {};
    std::vector<unsigned char> body;
    for (int segment = 0; segment < kMaxSegmentsBeforeExif; ++segment) {
        int marker = input.ReadChar();
        if (marker != 0xFF) return {};
        do marker = input.ReadChar();
        while (marker == 0xFF);
        // After a scan header the data can no longer be walked by segment lengths, so the search
        // ends there.
        if (marker < 0 || marker == 0xDA || marker == 0xD9) return {};
        const int high = input.ReadChar();
        const int low = high < 0 ? -1 : input.ReadChar();
        const int length = high << 8 | low;
        if (low < 0 || length < 2) return {};
        const auto bytes = static_cast<unsigned long>(length - 2);
        if (marker != 0xE1) {
            if (!input.Skip(bytes)) return {};
            continue;
        }
        body.resize(bytes);
        if (input.ReadAll(body.data(), bytes) != bytes) return {};
        // Other data, such as XMP, also use APP1, so the identifier decides and the walk goes on
        // past a segment without it. The strict comparison leaves ExifOf at least one byte.
        if (body.size() > sizeof kExifIdentifier &&
            std::memcmp(body.data(), kExifIdentifier, sizeof kExifIdentifier) == 0)
            return ExifOf(body.data() + sizeof kExifIdentifier, body.size() - sizeof kExifIdentifier);
    }
    return {};
}

}  // namespace

CCodecJPEG::~CCodecJPEG() = default;

bool CCodecJPEG::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    return stream->ReadChar() == 0xFF && stream->ReadChar() == 0xD8;
}

// The record is built aside and moved into m_record once the decoder is valid, so a failed open
// installs nothing. The decoder gets the address of record->header; moving the unique_ptr leaves
// that address unchanged.
bool CCodecJPEG::OnOpen(ZAZ::CBufferedInputStream* stream) {
    auto record = std::make_unique<TRecord>();
    record->exif = ReadExif(*stream);
    // ReadExif has consumed the beginning, and the decoder needs the data from the first byte.
    if (!stream->Reset()) return false;
    record->stream = stream;
    record->decoder = new ZAZ::CDCTDecodeFilter(stream, &record->header, m_pErrorContext, nullptr);
    if (!record->decoder->IsValid()) return false;
    m_record = std::move(record);
    m_pageCount = 1;
    SetPageFromHeader();
    return true;
}

void CCodecJPEG::SetPageFromHeader() {
    const ZAZ::CDCTParameters& header = m_record->header;
    m_width = header.m_width;
    m_height = header.m_height;
    m_componentsPerPixel = header.m_components;
    const int decoderSpace = header.m_colorSpace;
    m_colorSpace = decoderSpace >= 0 && decoderSpace < static_cast<int>(std::size(kColorSpaceOfDecoder))
                       ? kColorSpaceOfDecoder[decoderSpace]
                       : eColorOther;
    m_colorTransform = header.m_colorTransform;
    // Exif gives the orientation, and the resolution where the JPEG data
    // give none of their own.
    const TExif& exif = m_record->exif;
    const auto orientation = [](int value) { return value >= 1 && value <= 8; };
    m_orientation = orientation(header.m_orientation) ? header.m_orientation
                    : orientation(exif.orientation)   ? exif.orientation
                                                      : 1;
    // Chosen for each axis by itself: the JPEG value, then Exif's, then the default. With an own
    // value of 1 and 300 in Exif, the result is 300.
    const auto resolution = [this](double own, double exifValue) {
        if (own >= kMinResolution) return own;
        return exifValue >= kMinResolution ? exifValue : m_defaultResolution;
    };
    m_xDPI = resolution(header.m_xResolution, exif.xDPI);
    m_yDPI = resolution(header.m_yResolution, exif.yDPI);
    m_bitsPerComponent = 8;
    m_quality = 75;
    m_rowSize = m_convertedRowSize =
        static_cast<unsigned long long>(m_width) * static_cast<unsigned long long>(m_componentsPerPixel);
}

bool CCodecJPEG::OnSetPage(int) {
    if (!m_record) return false;
    // A pass-through of the previous selection rewrote the attributes from
    // the frame it copied and left its data as the samples: start afresh.
    Clear();
    SetPageFromHeader();
    m_fileCompression = eCompressionDCT;
    m_compression = m_decompress ? eCompressionNone : eCompressionDCT;
    return true;
}

// Rows come from the decoder in sequence, so the row number matters only when it is 0: a decoder
// that has already delivered data is then rewound. Later rows must be asked for in order.
bool CCodecJPEG::OnDecode(int row, unsigned char* data) {
    if (!m_record || !m_record->decoder) return false;
    ZAZ::CDCTDecodeFilter* decoder = m_record->decoder.Get();
    if (row == 0 && decoder->Tell() > 0 && !decoder->Reset()) return false;
    const auto size = static_cast<unsigned long>(m_rowSize);
    // Without inversion the decoder writes straight into the caller's memory; inverted CMYK goes
    // through the record's row buffer and is complemented.
    if (!(m_invertedCMYK && m_colorSpace == eColorCMYK)) return decoder->ReadAll(data, size) == size;
    std::vector<unsigned char>& buffer = m_record->row;
    buffer.resize(size);
    if (decoder->ReadAll(buffer.data(), size) != size) return false;
    std::transform(buffer.begin(), buffer.end(), data, Inverted);
    return true;
}

// Decodes the rewritten data with an error handler of its own, so complaints are counted here and
// do not go to m_pErrorContext. The page attributes must already describe the data, because the
// expected size is worked out from them.
bool CCodecJPEG::DecodesCleanly(ZAZ::IBasicStream<unsigned char>* data) {
    ZAZ::CStreamErrorHandler handler(nullptr, ZAZ::CTextStream::eUTF8);
    handler.SetReportThreshold(ZAZ::CErrorHandler::kReportWarnings);
    ZAZ::CDCTParameters parameters;
    parameters.m_strict = true;
    const ZAZ::CObjectPtr<ZAZ::CDCTDecodeFilter> decoder =
        new ZAZ::CDCTDecodeFilter(data, &parameters, &handler, nullptr);
    // Row bytes rounded up, times the height: 100 by 50 pixels of 8-bit RGB must give at least
    // 15000 bytes. This catches data that end early without a complaint.
    const unsigned long long expected =
        (static_cast<unsigned long long>(m_width) * static_cast<unsigned long long>(m_componentsPerPixel) *
             static_cast<unsigned long long>(m_bitsPerComponent) +
         7) /
        8 * static_cast<unsigned long long>(m_height);
    unsigned long long decoded = 0;
    std::vector<unsigned char> buffer(ZAZ::kNeutralBufferSize * 8);
    const auto clean = [&handler] {
        return (handler.GetAccumulatedCodes() &
                (ZAZ::CErrorHandler::kReportErrors | ZAZ::CErrorHandler::kReportWarnings)) == 0;
    };
    // The first complaint decides: the rest need not be decoded.
    while (clean()) {
        const long got = decoder->Read2(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (got < 0) return false;
        if (got == 0) break;
        decoded += static_cast<unsigned long long>(got);
    }
    return clean() && decoded >= expected;
}

// Copies the input through CSegmentCopier into memory and returns that stream, or null when the
// data do not qualify. Once a frame header was read, the page attributes are overwritten from it
// even if null is returned; m_invertedCMYK then tells OnDecode whether to complement the samples.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> CCodecJPEG::RewriteForPassThrough() {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = m_input;
    const bool bigEndian = input->IsBigEndian();
    input->SetBigEndian(true);
    const long long position = input->Tell();
    CStreamPtr data;
    if (input->Reset()) {
        const CStreamPtr memory = new ZAZ::CMemoryStream(0ul, ZAZ::kNeutralBufferSize);
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        CSegmentCopier copier(*input, *output, m_defaultResolution);
        copier.m_colorTransform = m_colorTransform;
        m_invertedCMYK = false;
        const bool copied = copier.Run();
        if (copier.m_frame) {
            m_bitsPerComponent = copier.m_bits;
            m_height = copier.m_height;
            m_width = copier.m_width;
            m_componentsPerPixel = copier.m_components;
            m_colorSpace = copier.m_colorSpace;
            m_colorTransform = copier.m_colorTransform;
            m_invertedCMYK = copier.m_invertedCMYK;
        }
        // An aspect ratio alone does not replace the resolution of Exif.
        if (copier.m_resolution && !(m_record->exif.xDPI >= kMinResolution && !copier.m_units)) {
            // With 300 in Exif and a JFIF ratio of 1 to 1, this step is skipped and 300 stays.
            m_xDPI = copier.m_xDPI;
            m_yDPI = copier.m_yDPI;
        }
        // The copier stops before the end marker, so it is written here. The flush has to precede
        // handing out memory, or buffered bytes would be missing from it.
        if (copied && copier.m_scans == 1 && output->WriteChar(0xFF) && output->WriteChar(0xD9) &&
            output->Flush())
            data = memory;
    }
    input->Seek(position);
    input->SetBigEndian(bigEndian);
    return data;
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> CCodecJPEG::OnGetCompressedStream() {
    if (!m_record || m_decompress || !m_input) return nullptr;
    const CStreamPtr data = RewriteForPassThrough();
    // The first Reset rewinds after the writing, the second after the trial decode, so the caller
    // reads from the first byte.
    if (!data || !data->Reset() || !DecodesCleanly(data) || !data->Reset()) return nullptr;
    m_samples = data;
    m_totalSize = 0;
    m_compression = eCompressionDCT;
    return data;
}

bool CCodecJPEG::OnCreate(ZAZ::IBasicStream<unsigned char>* stream) {
    m_record = std::make_unique<TRecord>();
    m_record->stream = stream;
    return true;
}

// One page is all the file takes, so a call is refused once m_pageCount is 1. Alpha and palette
// pages are declared to the encoder by what ConvertRow makes of them: gray with alpha as 1
// component, indexed as 3.
bool CCodecJPEG::OnBeginPage() {
    if (!m_record || m_pageCount >= 1) return false;
    ZAZ::CDCTParameters parameters;
    parameters.m_width = m_width;
    parameters.m_height = m_height;
    parameters.m_xResolution = static_cast<double>(ResolutionField(m_xDPI, 1, kMaxJfifResolution));
    parameters.m_yResolution = static_cast<double>(ResolutionField(m_yDPI, 1, kMaxJfifResolution));
    parameters.m_quality = m_quality;
    switch (m_colorSpace) {
        case eColorGray:
        case eColorGrayAlpha:
            parameters.m_components = 1;
            parameters.m_colorSpace = eJpegGray;
            break;
        case eColorRGB:
        case eColorRGBAlpha:
        case eColorIndexed:
            parameters.m_components = 3;
            parameters.m_colorSpace = eJpegRGB;
            parameters.m_colorTransform = 1;
            break;
        case eColorCMYK:
            parameters.m_components = 4;
            parameters.m_colorSpace = eJpegCMYK;
            break;
        default:
            parameters.m_components = m_componentsPerPixel;
            parameters.m_colorSpace = eJpegUnknown;
    }
    m_record->encoder = new ZAZ::CDCTEncodeFilter(m_record->stream, &parameters, m_pErrorContext);
    if (!m_record->encoder->IsValid()) {
        m_record.reset();
        return false;
    }
    m_encodedComponents = parameters.m_components;
    m_pageCount = 1;
    // m_rowSize is the row as the caller packs it, m_convertedRowSize the 8-bit row the encoder
    // takes. An indexed page of 101 pixels at 4 bits has rows of (404 + 7) / 8 = 51 bytes and
    // converted rows of 303.
    m_rowSize = (static_cast<unsigned long long>(m_bitsPerComponent) *
                     static_cast<unsigned long long>(m_componentsPerPixel) *
                     static_cast<unsigned long long>(m_width) +
                 7) /
                8;
    m_convertedRowSize =
        static_cast<unsigned long long>(m_encodedComponents) * static_cast<unsigned long long>(m_width);
    return true;
}

// Samples of any accepted depth become one byte each, then the colour model is turned into the
// encoder's components. The result points into the record's row buffer and holds until the next
// call. The shifts and palette reads rely on OnEncode having checked depth, width and palette.
const unsigned char* CCodecJPEG::ConvertRow(const unsigned char* data) {
    const int bits = m_bitsPerComponent;
    const int components = m_componentsPerPixel;
    const auto width = static_cast<std::size_t>(m_width);
    // The samples at 8 bits: indices as they are, colours scaled, 16 bits
    // narrowed to their high byte.
    std::vector<unsigned char> samples(width * static_cast<std::size_t>(components));
    if (bits == 8) {
        std::memcpy(samples.data(), data, samples.size());
    } else if (bits == 16) {
        // 16-bit samples lie high byte first, so the even offsets are taken: 0x12 0x34 becomes
        // 0x12.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = data[2 * i];
    } else {
        // Samples of other depths may span two bytes.
        const std::uint64_t maximum = (std::uint64_t{1} << bits) - 1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::uint64_t value = PackedSample(data, i * static_cast<unsigned long long>(bits), bits);
            // Scaling makes the largest value 255: at 4 bits, 7 becomes 7 * 255 / 15 = 119. An
            // index must keep its value to find its palette entry, so it is just capped.
            samples[i] = static_cast<unsigned char>(
                m_colorSpace == eColorIndexed ? std::min<std::uint64_t>(value, 255) : value * 255 / maximum);
        }
    }
    std::vector<unsigned char>& row = m_record->row;
    row.resize(static_cast<std::size_t>(m_convertedRowSize));
    switch (m_colorSpace) {
        case eColorCMYK:
            // CMYK goes to the encoder complemented, so full ink, 255, is stored as 0.
            std::transform(
                samples.begin(),
                samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), row.size())),
                row.begin(), Inverted);
            break;
        case eColorIndexed:
            for (std::size_t x = 0; x < width; ++x) {
                // Indices beyond the palette take its last entry.
                const std::size_t index =
                    std::min<std::size_t>(samples[x], static_cast<std::size_t>(m_paletteSize - 1));
                std::memcpy(&row[3 * x], m_palette.get() + 3 * index, 3);
            }
            break;
        case eColorRGBAlpha:
        case eColorGrayAlpha: {
            // Alpha is the last sample of a pixel and vanishes by blending with white: a gray of
            // 100 at alpha 128 becomes (12800 + 32385) / 255 = 177.
            const std::size_t colors = m_colorSpace == eColorRGBAlpha ? 3 : 1;
            const std::size_t pixel = colors + 1;
            for (std::size_t x = 0; x < width && (x + 1) * pixel <= samples.size(); ++x)
                for (std::size_t c = 0; c < colors; ++c)
                    row[x * colors + c] = OverWhite(samples[x * pixel + c], samples[x * pixel + colors]);
            break;
        }
        default:
            std::copy_n(samples.begin(), std::min(samples.size(), row.size()), row.begin());
    }
    return row.data();
}

bool CCodecJPEG::OnEncode(int, const unsigned char* data) {
    if (!m_record || !m_record->encoder || data == nullptr) return false;
    if (m_componentsPerPixel < 1 || m_width < 1 || m_bitsPerComponent < 1 || m_bitsPerComponent > 16 ||
        (m_palette == nullptr && m_colorSpace == eColorIndexed))
        return false;
    const unsigned char* row = ConvertRow(data);
    const auto size = static_cast<unsigned long>(m_convertedRowSize);
    return m_record->encoder->Write(row, size) == size;
}

bool CCodecJPEG::OnEndPage() {
    if (!m_record) return false;
    m_record->row.clear();
    m_record->row.shrink_to_fit();
    // The encoder completes the data when released.
    const bool encoded = m_record->encoder && m_record->encoder->IsValid();
    // Validity is asked before this release, as the encoder cannot be questioned afterwards.
    // m_pageCount stays 1, so no second page can begin.
    m_record->encoder = nullptr;
    return encoded;
}

bool CCodecJPEG::OnClose() {
    if (!m_record) return false;
    m_record.reset();
    return true;
}

}  // namespace PDF
