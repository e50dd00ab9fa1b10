/*
 * Reads and writes JPEG 2000 images through a coding kit that works by callbacks, with the whole
 * page held as packed rows in a TRecord. For reading, OnSetPage runs the complete decoding once:
 * the kit fetches file bytes through JP2_Read and delivers samples through JP2_Output, after which
 * OnDecode copies single rows out. For writing, OnBeginPage allocates the page and sets up the
 * encoder, OnEncode stores rows, and OnEndPage starts the coding, which pulls samples through
 * JP2_Input and emits the file through JP2_Write. OnGetCompressedStream offers the input data
 * unchanged instead of rows, provided that a trial decoding accepts them.
 */
#include "image/pdfcodecjpx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "image/pdfpackedsamples.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

using ZAZ::JP2_Comp_Handle;
using ZAZ::JP2_Decomp_Handle;

namespace {

constexpr unsigned char kSignatureBox[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                             0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// A decoded page costs at most this much memory: four components of 16 bits
// at the pixel budget. Code streams may declare thousands of components.
constexpr unsigned long long kMaxPageBytes = 8ull * kMaxImagePixels;

// The trial decoding before a pass-through asks the filter to check the
// colour boxes ("colr"), depths and channels, and accepts the data when
// these requests stay set and no unsupported feature or unspecified channel
// was found.
constexpr int kPassThroughChecks = ZAZ::CJPXParameters::kFlagSingleColourSpec | 0x02 |
                                   ZAZ::CJPXParameters::kFlagSameDepth |
                                   ZAZ::CJPXParameters::kFlagDepthInRange;
constexpr int kPassThroughFindings =
    kPassThroughChecks | ZAZ::CJPXParameters::kFlagUnsupported | ZAZ::CJPXParameters::kFlagUnspecifiedChannel;

constexpr long kKitWriteFailure = -3;
// The kit takes resolutions in whole dots per inch and reads back those
// below 4e9.
constexpr unsigned long kMaxKitResolution = 3999999999;

// The colour model of a page of `colors` colour channels, with one more for
// alpha; other for any other count of components.
TPDFColorSpace ModelOf(int components, int colors, TPDFColorSpace plain, TPDFColorSpace withAlpha) {
    // With three colours, 3 components give the plain model, 4 the one with alpha, and 2 or 5 give
    // eColorOther.
    if (components == colors) return plain;
    return components == colors + 1 ? withAlpha : eColorOther;
}

// Samples as the kit passes them: (depth + 7) / 8 bytes each, most
// significant first.
std::uint64_t KitSample(const unsigned char* p, int bytes) {
    // A 12-bit sample takes two bytes: 0x0A, 0xBC becomes 0xABC.
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

void PutKitSample(unsigned char* p, int bytes, std::uint64_t value) {
    // Filled from the last byte backwards, so the lowest eight bits end up last, the order
    // KitSample reads.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) p[i] = static_cast<unsigned char>(value);
}

// Clamping comes before the cast because converting a double outside the byte range is undefined.
// The fraction is cut off, not rounded: 0.5 gives 127.
unsigned char ClampedByte(double value) {
    if (value < 0) return 0;
    if (value > 1) return 255;
    return static_cast<unsigned char>(value * 255);
}

// Turns the first three bytes of each pixel from YCC into RGB.
void YCCToRGB(unsigned char* row, int width, int components) {
    for (int x = 0; x < width; ++x, row += components) {
        // All three inputs are read before the first is overwritten, since the result goes into
        // the same bytes. A fourth component, alpha, is stepped over unchanged. For 128, 128, 255
        // the red sum is about 1.2 and clamps to 255, green becomes 36 and blue 128.
        const double y = row[0] / 255.0, cb = row[1] / 255.0 - 0.5, cr = row[2] / 255.0 - 0.5;
        row[0] = ClampedByte(y + 1.402 * cr);
        row[1] = ClampedByte(y - 0.3441362862010222 * cb - 0.7141362862010222 * cr);
        row[2] = ClampedByte(y + 1.772 * cb);
    }
}

// A palette value as a byte: 8-bit values as they are, others scaled.
unsigned char PaletteByte(std::int64_t value, int depth, bool isSigned) {
    if (depth == 8 && !isSigned) return static_cast<unsigned char>(value);
    // At depth 4 the maximum is 15, so 7 becomes 7 * 255 / 15 = 119 and 15 becomes 255. Signed
    // values are first moved up by half the range: at depth 8, -128 becomes 0 and 127 becomes 255.
    const std::int64_t maximum = (std::int64_t{1} << depth) - 1;
    if (isSigned) value += std::int64_t{1} << (depth - 1);
    return static_cast<unsigned char>(std::clamp<std::int64_t>(value, 0, maximum) * 255 / maximum);
}

}  // namespace

// The page being read or written: the kit's handle while it works, and the
// image in memory.
struct CCodecJPEG2000::TRecord {
    // Ends a handle that is still open when the record goes. Code that ends a handle earlier must
    // set the pointer to null, or it would be ended twice.
    ~TRecord() {
        if (decoder != nullptr) ZAZ::JP2_Decompress_End(decoder);
        if (encoder != nullptr) ZAZ::JP2_Compress_End(encoder);
    }

    // Whether sample (row, column + count − 1) of component lies in the
    // image.
    bool Holds(short component, unsigned long row, unsigned long column, unsigned long count) const {
        // Comparing count with width - column, after column <= width is known, keeps the unsigned
        // arithmetic from wrapping, which column + count could do. At width 10, column 8 allows a
        // count of 2 but not 3. A record without an image holds no samples.
        return image != nullptr && component >= 0 && component < components && row < height &&
               column <= width && count <= width - column;
    }
    unsigned long long BitOf(short component, unsigned long row, unsigned long column) const {
        // Rows start on whole bytes, and the components of a pixel lie side by side. With 10
        // pixels of three 8-bit components the row size is 30, so row 1, column 2, component 1 is
        // at 240 + 7 * 8 = bit 296, which is byte 37.
        return row * rowSize * 8 + (static_cast<unsigned long long>(column) * components + component) * bits;
    }

    // Set by OnCreate and clear after OnOpen. OnSetPage refuses a record that is writing,
    // OnBeginPage one that is not.
    bool writing = false;
    JP2_Decomp_Handle decoder = nullptr;
    JP2_Comp_Handle encoder = nullptr;
    // Writing: the codec's output stream and where the file starts in it.
    ZAZ::IBasicStream<unsigned char>* output = nullptr;
    long long outputStart = 0;
    // The geometry is copied here from the codec by AllocatePage, because the sample callbacks
    // receive the record and not the codec. It must agree with the size of the image.
    unsigned long width = 0;
    unsigned long height = 0;
    int components = 0;
    int bits = 0;
    unsigned long long rowSize = 0;
    // height × row size bytes.
    std::unique_ptr<unsigned char[]> image;
};

// The kit's read callback. The last argument is the input stream's pointer, which DecodePage
// passed as a long. The result is the number of bytes read, 0 when there are none at that
// position.
unsigned long JP2_Read(unsigned char* buffer, unsigned long position, unsigned long length, long stream) {
    auto* input = reinterpret_cast<ZAZ::CBufferedInputStream*>(stream);
    if (input == nullptr) return 0;
    // A box that points past the data must not make a writable source grow.
    const long long size = input->GetLength();
    // A negative length skips this test and leaves the limit to Seek and ReadAll.
    if (size >= 0 && static_cast<unsigned long long>(position) >= static_cast<unsigned long long>(size))
        return 0;
    if (!input->Seek(static_cast<long long>(position))) return 0;
    return input->ReadAll(buffer, length);
}

// The kit's write callback; 0 means success. Positions count from the start of the image file, not
// of the stream: with outputStart 100, position 12 is written at 112, so data already in front of
// the file stay untouched.
long JP2_Write(unsigned char* data, unsigned long position, unsigned long length, long record) {
    auto* page = reinterpret_cast<CCodecJPEG2000::TRecord*>(record);
    if (page == nullptr || page->output == nullptr) return length == 0 ? 0 : kKitWriteFailure;
    const long long target = page->outputStart + static_cast<long long>(position);
    // Consecutive writes find the stream in place already and cause no Seek.
    if (page->output->Tell() != target && !page->output->Seek(target)) return kKitWriteFailure;
    return length == 0 || page->output->WriteAll(data, length) ? 0 : kKitWriteFailure;
}

namespace {

// Calls move(kit sample, bit offset in the image) for count samples of one
// component of a row, as the kit hands them over or asks for them; -1 for
// samples outside the image.
template <class TMove>
long ForEachSample(unsigned char* samples, short component, unsigned long row, unsigned long column,
                   unsigned long count, long record, TMove move) {
    // The one check of the whole run up front covers each sample the loop touches. The kit's
    // samples lie next to each other, while in the image those of one component are a whole pixel
    // apart: for three components of 8 bits, the buffer advances by one byte and the image by 24
    // bits.
    auto* page = reinterpret_cast<CCodecJPEG2000::TRecord*>(record);
    if (page == nullptr || samples == nullptr || !page->Holds(component, row, column, count)) return -1;
    const int bytes = (page->bits + 7) / 8;
    const unsigned long long step = static_cast<unsigned long long>(page->components) * page->bits;
    unsigned long long bit = page->BitOf(component, row, column);
    for (unsigned long i = 0; i < count; ++i, bit += step, samples += bytes) move(*page, samples, bytes, bit);
    return 0;
}

}  // namespace

// Called while JP2_Decompress_Image runs: packs the decoded samples into the image at the page's
// own depth.
long JP2_Output(unsigned char* samples, short component, unsigned long row, unsigned long column,
                unsigned long count, long record) {
    return ForEachSample(
        samples, component, row, column, count, record,
        [](CCodecJPEG2000::TRecord& page, unsigned char* sample, int bytes, unsigned long long bit) {
            PutPackedSample(page.image.get(), bit, page.bits, KitSample(sample, bytes));
        });
}

// The opposite direction, called while JP2_Compress_Image runs: the kit's buffer is filled from
// the image.
long JP2_Input(unsigned char* samples, short component, unsigned long row, unsigned long column,
               unsigned long count, long record) {
    return ForEachSample(
        samples, component, row, column, count, record,
        [](CCodecJPEG2000::TRecord& page, unsigned char* sample, int bytes, unsigned long long bit) {
            PutKitSample(sample, bytes, PackedSample(page.image.get(), bit, page.bits));
        });
}

// The flag chooses the file format when writing; on reading, OnCanOpen replaces it with what the
// data show.
CCodecJPEG2000::CCodecJPEG2000(ZAZ::IErrorContext* errorContext, bool boxFormat)
    : CCodec(errorContext), m_boxFormat(boxFormat) {}

// Defined here because destroying m_record needs the complete TRecord, which is declared only
// above.
CCodecJPEG2000::~CCodecJPEG2000() = default;

bool CCodecJPEG2000::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    unsigned char start[sizeof kSignatureBox];
    const unsigned long got = stream->ReadAll(start, sizeof start);
    // A bare code stream is recognised by its first marker alone, so two bytes are enough. The
    // boxed format needs all twelve; a shorter read is refused before the comparison, which would
    // otherwise look at bytes never filled.
    if (got >= 2 && start[0] == 0xFF && start[1] == 0x4F) {
        m_boxFormat = false;
        return true;
    }
    m_boxFormat = true;
    return got == sizeof start && std::memcmp(start, kSignatureBox, sizeof start) == 0;
}

// Nothing is decoded yet: the attributes of the page are known only after OnSetPage.
bool CCodecJPEG2000::OnOpen(ZAZ::CBufferedInputStream*) {
    m_record = std::make_unique<TRecord>();
    m_pageCount = 1;
    return true;
}

bool CCodecJPEG2000::OnCreate(ZAZ::IBasicStream<unsigned char>* stream) {
    m_record = std::make_unique<TRecord>();
    m_record->writing = true;
    m_record->output = stream;
    // The file begins at the stream's current position, so the stream may already hold other data.
    // The record keeps a plain pointer, and the stream has to outlive the coding.
    m_record->outputStart = stream->Tell();
    return true;
}

bool CCodecJPEG2000::OnClose() {
    if (!m_record) return false;
    // Destroying the record also ends a kit handle still open, so a page that never reached
    // OnEndPage is dropped with its rows.
    m_record.reset();
    return true;
}

bool CCodecJPEG2000::OnSetPage(int) {
    if (!m_record || m_record->writing) return false;
    // The image doubles as the sign that decoding has succeeded, so selecting the page again does
    // not run the kit a second time.
    if (m_record->image != nullptr) {
        // Decoded already: only the streams of the last selection go.
        m_samples = m_mask = m_softMask = nullptr;
        m_totalSize = 0;
    } else {
        Clear();
        m_ycc = false;
        if (!DecodePage()) {
            // Without this, the next selection would take the partly filled image for a finished
            // page and return it as decoded.
            m_record->image.reset();
            return false;
        }
        m_fileCompression = eCompressionJPX;
    }
    // YCC data would reach a PDF reader unconverted: they are never passed
    // through.
    if (m_ycc) m_decompress = true;
    m_compression = m_decompress ? eCompressionNone : eCompressionJPX;
    return true;
}

// The order matters: the attributes come from the kit first, the colour model and the memory
// depend on them, and the callbacks need the finished record.
bool CCodecJPEG2000::DecodePage() {
    TRecord& page = *m_record;
    if (ZAZ::JP2_Decompress_Start(&page.decoder, nullptr, nullptr, nullptr, nullptr, JP2_Read,
                                  reinterpret_cast<long>(m_input.Get())) != 0)
        return false;
    JP2_Decomp_Handle kit = page.decoder;
    std::int64_t width = 0, height = 0, components = 0, bits = 0, code = 0;
    if (ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Width, &width, 0, 0) != 0 ||
        ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Height, &height, 0, 0) != 0 ||
        ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Components, &components, 0, 0) != 0 ||
        ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Bits_Per_Sample, &bits, 0, 0) != 0 ||
        ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Colorspace, &code, 0, 0) != 0)
        return false;
    // These limits come before the casts to int below. Components stay within a short because the
    // callbacks count them in one.
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX || components < 1 ||
        components > INT16_MAX)
        return false;
    // Rows hold every component at one depth.
    for (long c = 1; c < components; ++c) {
        // Component 0 supplied the depth in bits, so the loop starts at 1. Three 8-bit colours
        // with a 1-bit alpha are refused, for example.
        std::int64_t depth = 0;
        if (ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Bits_Per_Sample, &depth, 0, c) != 0 ||
            depth != bits)
            return false;
    }
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_componentsPerPixel = static_cast<int>(components);
    m_bitsPerComponent = static_cast<int>(bits);
    unsigned long vertical = 0, horizontal = 0;
    // Vertical comes before horizontal in the kit's call. Both start at 0, and a value still 0
    // afterwards selects the default resolution.
    ZAZ::JP2_Decompress_GetResolution(kit, &vertical, &horizontal, nullptr, 0, 0);
    m_xDPI = horizontal == 0 ? m_defaultResolution : static_cast<double>(horizontal);
    m_yDPI = vertical == 0 ? m_defaultResolution : static_cast<double>(vertical);
    // The whole page is held in memory: only within the budgets.
    if (!SetColorModel(static_cast<long>(code), kit) || !AllocatePage()) return false;

    // JP2_Output gets this record as its last argument and returns -1 for samples as long as the
    // record has no image, so the allocation must be done by now.
    ZAZ::JP2_Decompress_SetProp(kit, ZAZ::JP2_Prop_Output_Parameter, reinterpret_cast<long>(&page));
    ZAZ::JP2_Decompress_SetProp(kit, ZAZ::JP2_Prop_Output_Callback, reinterpret_cast<long>(JP2_Output));
    const long decoded = ZAZ::JP2_Decompress_Image(kit);
    // Ended even after a failed decoding; clearing the pointer keeps the record's destructor from
    // ending it again.
    const long ended = ZAZ::JP2_Decompress_End(kit);
    page.decoder = nullptr;
    return decoded == 0 && ended == 0;
}

// Serves reading and writing alike and expects the page attributes to be set. It sizes the rows,
// allocates the image and copies the geometry into the record.
bool CCodecJPEG2000::AllocatePage() {
    if (!IsWithinPixelBudget() || m_width < 1 || m_height < 1) return false;
    const auto height = static_cast<unsigned long long>(m_height);
    // Bits are rounded up to whole bytes: 10 pixels of three 1-bit components are 30 bits and take
    // 4 bytes.
    m_rowSize = m_convertedRowSize =
        (static_cast<unsigned long long>(m_width) * static_cast<unsigned long long>(m_componentsPerPixel) *
             static_cast<unsigned long long>(m_bitsPerComponent) +
         7) /
        8;
    // Dividing the limit avoids a product that could overflow; the height is at least 1 here.
    if (m_rowSize > kMaxPageBytes / height) return false;
    TRecord& page = *m_record;
    // The memory starts as zeros, so samples that never arrive and the unused bits at row ends
    // have a defined value. The nothrow form turns a failed allocation into a refused page instead
    // of an exception.
    page.image.reset(new (std::nothrow) unsigned char[m_rowSize * height]());
    if (page.image == nullptr) return false;
    page.width = static_cast<unsigned long>(m_width);
    page.height = static_cast<unsigned long>(m_height);
    page.components = m_componentsPerPixel;
    page.bits = m_bitsPerComponent;
    page.rowSize = m_rowSize;
    return true;
}

// Only an unusable palette makes this fail. A colour space or component count without a model of
// its own yields eColorOther, and the page can still be decoded.
bool CCodecJPEG2000::SetColorModel(long code, JP2_Decomp_Handle kit) {
    const int components = m_componentsPerPixel;
    switch (code) {
        case ZAZ::JP2_Colorspace_Gray:
            m_colorSpace = ModelOf(components, 1, eColorGray, eColorGrayAlpha);
            return true;
        case ZAZ::JP2_Colorspace_RGB:
            m_colorSpace = ModelOf(components, 3, eColorRGB, eColorRGBAlpha);
            return true;
        case ZAZ::JP2_Colorspace_RGB + 1:
            m_colorSpace = components == 1 ? eColorIndexed : eColorOther;
            return ReadPalette(kit);
        case ZAZ::JP2_Colorspace_YCC:
            // Turned into RGB byte by byte: 8-bit samples only.
            m_colorSpace =
                m_bitsPerComponent == 8 ? ModelOf(components, 3, eColorRGB, eColorRGBAlpha) : eColorOther;
            // The stored image stays YCC although the colour space already says RGB; the flag
            // makes OnDecode convert and keeps the data from being passed through.
            m_ycc = m_colorSpace != eColorOther;
            return true;
        case ZAZ::JP2_Colorspace_ICC:
            return SetColorModelOfProfile(kit);
        case ZAZ::JP2_Colorspace_CMYK:
            m_colorSpace = ModelOf(components, 4, eColorCMYK, eColorOther);
            return true;
        case ZAZ::JP2_Colorspace_Lab:
            m_colorSpace = ModelOf(components, 3, eColorLab, eColorOther);
            return true;
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unexpected color space {:d}", code);
            m_colorSpace = eColorOther;
            return true;
    }
}

bool CCodecJPEG2000::ReadPalette(JP2_Decomp_Handle kit) {
    const ZAZ::JP2_Palette_Params* palette = nullptr;
    if (ZAZ::JP2_Decompress_GetPalette(kit, &palette) != 0 || palette == nullptr) return false;
    // An RGB palette whose highest index a PDF Indexed space can hold.
    constexpr int kChannels = 3;
    // Both ends are checked before the count is narrowed to int and used as an array size.
    if (palette->columns != kChannels || palette->entries < 1 || palette->entries > kMaxPaletteEntries)
        return false;
    const auto entries = static_cast<int>(palette->entries);
    // The kit keeps one array per channel, the codec three bytes per entry: green of entry 2 goes
    // to 3 * 2 + 1 = 7.
    auto* bytes = new unsigned char[static_cast<std::size_t>(entries) * kChannels];
    for (int entry = 0; entry < entries; ++entry)
        for (int channel = 0; channel < kChannels; ++channel)
            bytes[kChannels * entry + channel] = PaletteByte(
                palette->values[channel][entry], palette->depths[channel], palette->isSigned[channel]);
    SetPalette(bytes);
    m_paletteSize = entries;
    return true;
}

bool CCodecJPEG2000::SetColorModelOfProfile(JP2_Decomp_Handle kit) {
    // Set first, so each way out that recognises nothing leaves this model.
    m_colorSpace = eColorOther;
    const unsigned char* profile = nullptr;
    unsigned long size = 0;
    // A failed query is treated like an empty profile, and one validity test below handles both.
    if (ZAZ::JP2_Decompress_GetICC(kit, &profile, &size) != 0 || profile == nullptr) size = 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data = new ZAZ::CMemoryStream();
    if (size > 0) data->WriteAll(profile, size);
    // Rewinds after the writing, so that the profile is read from its first byte.
    data->Reset();
    const DOC::ClcmsProfile icc(data.Get());
    if (!icc.IsValid()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid ICC profile embedded");
        return true;
    }
    switch (icc.GetColorSpace()) {
        case DOC::CCMS::eGray:
            m_colorSpace = ModelOf(m_componentsPerPixel, 1, eColorGray, eColorGrayAlpha);
            break;
        case DOC::CCMS::eRGB:
            m_colorSpace = ModelOf(m_componentsPerPixel, 3, eColorRGB, eColorRGBAlpha);
            break;
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unexpected ICC profile color space {:d}",
                           static_cast<int>(icc.GetColorSpace()));
    }
    return true;
}

// The buffer must hold m_rowSize bytes. Only the copy is converted from YCC; the image stays as
// decoded, so rows can be fetched in any order and more than once.
bool CCodecJPEG2000::OnDecode(int row, unsigned char* data) {
    if (!m_record || m_record->image == nullptr || row < 0 || row >= m_height) return false;
    std::memcpy(data, m_record->image.get() + static_cast<unsigned long long>(row) * m_rowSize, m_rowSize);
    if (m_ycc) YCCToRGB(data, m_width, m_componentsPerPixel);
    return true;
}

// Runs the complete data through the decoding filter and merely counts its output. Warnings are
// enough to refuse, not just errors.
bool CCodecJPEG2000::DecodesCleanly() {
    // The kit has left the input at some other position, but the trial has to begin at the start.
    if (!m_input->Reset()) return false;
    ZAZ::CStreamErrorHandler handler(nullptr, ZAZ::CTextStream::eUTF8);
    handler.SetReportThreshold(ZAZ::CErrorHandler::kReportWarnings);
    ZAZ::CJPXParameters parameters;
    parameters.m_flags = kPassThroughChecks;
    const ZAZ::CObjectPtr<ZAZ::CJPXDecodeFilter> decoder =
        new ZAZ::CJPXDecodeFilter(m_input.Get(), &parameters, &handler);
    // The flags are compared after the filter's construction, which receives the parameters by
    // pointer. Equality demands two things at once: each requested check is still set, and neither
    // of the two extra finding bits has appeared.
    if ((parameters.m_flags & kPassThroughFindings) != kPassThroughChecks) return false;
    const unsigned long long expected = m_rowSize * static_cast<unsigned long long>(m_height);
    unsigned long long decoded = 0;
    std::vector<unsigned char> buffer(ZAZ::kNeutralBufferSize * 8);
    while (const unsigned long got = decoder->Read(buffer.data(), static_cast<unsigned long>(buffer.size())))
        decoded += got;
    // Evaluated only after the last block, since a complaint can arise anywhere in the data. The
    // byte count catches data that end early: fewer than row size times height bytes are not a
    // whole page.
    const bool clean = (handler.GetAccumulatedCodes() &
                        (ZAZ::CErrorHandler::kReportErrors | ZAZ::CErrorHandler::kReportWarnings)) == 0;
    return clean && decoder->IsValid() && decoded >= expected;
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> CCodecJPEG2000::OnGetCompressedStream() {
    if (m_decompress || !m_input || !m_record || m_record->writing) return nullptr;
    // The trial has consumed the input, so it is rewound once more for the caller. On a refusal
    // the page is reported as uncompressed from then on.
    if (!DecodesCleanly() || !m_input->Reset()) {
        m_compression = eCompressionNone;
        return nullptr;
    }
    // This is the codec's own input and not a copy, so reading it moves that stream. OnDecode is
    // not affected, as it takes its rows from memory.
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(m_input.Get());
}

bool CCodecJPEG2000::OnBeginPage() {
    // A file holds one page: a page count of 1 or an encoder still at work refuses another.
    if (!m_record || !m_record->writing || m_pageCount >= 1 || m_record->encoder != nullptr) return false;
    if (m_componentsPerPixel < 1 || m_componentsPerPixel > INT16_MAX || m_bitsPerComponent < 1) return false;
    // A code stream cannot hold a palette: its colours would be lost.
    if (m_colorSpace == eColorIndexed && !m_boxFormat) return false;
    if (!AllocatePage()) return false;
    TRecord& page = *m_record;
    if (StartCoding()) return true;
    // Undoes a half-finished start, because an encoder left in the record would make each later
    // attempt fail at the first check.
    page.image.reset();
    if (page.encoder != nullptr) ZAZ::JP2_Compress_End(page.encoder);
    page.encoder = nullptr;
    return false;
}

// Sets up the encoder without coding anything. On failure it returns at once and leaves the handle
// to OnBeginPage, which ends it.
bool CCodecJPEG2000::StartCoding() {
    TRecord& page = *m_record;
    if (ZAZ::JP2_Compress_Start(&page.encoder, nullptr, nullptr, nullptr, nullptr,
                                static_cast<short>(m_componentsPerPixel)) != 0)
        return false;
    // Stays 0 for models without a case below, such as eColorLab.
    long code = 0;
    switch (m_colorSpace) {
        case eColorGray:
        case eColorGrayAlpha:
            // Alpha has no code of its own: the component count passed at the start tells the
            // models apart, and ModelOf draws the same conclusion on reading.
            code = ZAZ::JP2_Colorspace_Gray;
            break;
        case eColorRGB:
        case eColorRGBAlpha:
            code = ZAZ::JP2_Colorspace_RGB;
            break;
        case eColorIndexed:
            // The kit's code of an RGB palette.
            code = ZAZ::JP2_Colorspace_RGB + 1;
            break;
        case eColorCMYK:
            code = ZAZ::JP2_Colorspace_CMYK;
            break;
        default:
            break;
    }
    const auto set = [&page](long key, long value) {
        return ZAZ::JP2_Compress_SetProp(page.encoder, key, value, -1, static_cast<unsigned long>(-1)) == 0;
    };
    bool ok = set(ZAZ::JP2_Prop_Input_Callback, reinterpret_cast<long>(JP2_Input)) &&
              set(ZAZ::JP2_Prop_Input_Parameter, reinterpret_cast<long>(&page)) &&
              set(ZAZ::JP2_Prop_Write_Callback, reinterpret_cast<long>(JP2_Write)) &&
              set(ZAZ::JP2_Prop_Write_Parameter, reinterpret_cast<long>(&page)) &&
              set(ZAZ::JP2_Prop_Width, m_width) && set(ZAZ::JP2_Prop_Height, m_height) &&
              set(ZAZ::JP2_Prop_Colorspace, code) && set(ZAZ::JP2_Prop_Bits_Per_Sample, m_bitsPerComponent);
    // A quality of 100 or more leaves the kit's rate settings as they are.
    if (ok && m_quality < 100)
        ok = set(ZAZ::JP2_Prop_Rate_Control, 0) && set(ZAZ::JP2_Prop_Quality, m_quality);
    ok = ok && set(ZAZ::JP2_Prop_File_Format, m_boxFormat ? 2 : 1);
    if (ok && m_colorSpace == eColorIndexed) ok = SetKitPalette();
    // The vertical resolution goes first, as in DecodePage.
    return ok &&
           ZAZ::JP2_Compress_SetResolution(page.encoder, ResolutionField(m_yDPI, 1, kMaxKitResolution),
                                           ResolutionField(m_xDPI, 1, kMaxKitResolution), nullptr, 0, 0) == 0;
}

// The counterpart of ReadPalette: splits the codec's three bytes per entry into one column per
// channel, unsigned and 8 bits deep.
bool CCodecJPEG2000::SetKitPalette() {
    constexpr int kChannels = 3;
    const auto entries = static_cast<std::size_t>(m_paletteSize);
    std::vector<std::int64_t> values[kChannels];
    std::int64_t* columns[kChannels];
    for (int channel = 0; channel < kChannels; ++channel) {
        values[channel].resize(entries);
        for (std::size_t entry = 0; entry < entries; ++entry)
            values[channel][entry] = m_palette[kChannels * entry + static_cast<std::size_t>(channel)];
        // Taken after the resize, which may move the vector's memory; the vector must not grow
        // afterwards.
        columns[channel] = values[channel].data();
    }
    const unsigned char depths[kChannels] = {8, 8, 8};
    const bool isSigned[kChannels] = {false, false, false};
    ZAZ::JP2_Palette_Params palette;
    palette.entries = m_paletteSize;
    palette.columns = kChannels;
    palette.depths = depths;
    palette.isSigned = isSigned;
    palette.values = columns;
    return ZAZ::JP2_Compress_SetPalette(m_record->encoder, &palette) == 0;
}

// Only stores the row; the coding waits for OnEndPage. Rows may therefore come in any order, and
// one that is never delivered stays zero.
bool CCodecJPEG2000::OnEncode(int row, const unsigned char* data) {
    if (!m_record || m_record->image == nullptr || m_record->encoder == nullptr || data == nullptr ||
        row < 0 || row >= m_height)
        return false;
    std::memcpy(m_record->image.get() + static_cast<unsigned long long>(row) * m_convertedRowSize, data,
                m_rowSize);
    return true;
}

bool CCodecJPEG2000::OnEndPage() {
    if (!m_record || m_record->encoder == nullptr) return false;
    // The whole coding happens here, with JP2_Input reading the image, so the image is released
    // only after the kit has ended. The handle is ended even if the coding failed, and either
    // failure makes the page fail.
    const long coded = ZAZ::JP2_Compress_Image(m_record->encoder);
    const long ended = ZAZ::JP2_Compress_End(m_record->encoder);
    m_record->encoder = nullptr;
    m_record->image.reset();
    return coded == 0 && ended == 0;
}

}  // namespace PDF
