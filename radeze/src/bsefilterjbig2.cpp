#include "radeze/bsefilterjbig2.h"

#include <jbig2.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "jb2kit.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

struct CJBIG2EncodeFilter::TKitState {
    long long lastResult = 0;
    JB2_Handle_Compress handle = nullptr;
};

namespace {

constexpr unsigned long kPieceSize = 8192;
// jbig2dec allocates the page from the size the stream states; a damaged or
// hostile stream must not make it take more than a page of about a gigapixel.
constexpr size_t kMaxDecoderBlock = size_t{128} << 20;
constexpr double kInchesPerMetre = 39.37007874015748;

void* DecoderAllocate(Jbig2Allocator*, size_t size) {
    return size > kMaxDecoderBlock ? nullptr : std::malloc(size);
}

void DecoderFree(Jbig2Allocator*, void* block) {
    std::free(block);
}

void* DecoderReallocate(Jbig2Allocator*, void* block, size_t size) {
    return size > kMaxDecoderBlock ? nullptr : std::realloc(block, size);
}

Jbig2Allocator g_decoderAllocator = {DecoderAllocate, DecoderFree, DecoderReallocate};

// The coded data of a page (with its global segments) are read whole before
// the decoder sees them; more than the largest page it may allocate cannot be
// a page it could decode.
constexpr size_t kMaxCodedBytes = kMaxDecoderBlock;

// Segment types the screen below looks into.
constexpr unsigned kSymbolDictionary = 0;
constexpr unsigned kIntermediateTextRegion = 4;
constexpr unsigned kImmediateTextRegion = 6;
constexpr unsigned kImmediateLosslessTextRegion = 7;
// Generic and refinement regions, intermediate and immediate (37 and 41 are
// reserved).
constexpr unsigned kFirstGenericRegion = 36;
constexpr unsigned kLastGenericRegion = 43;
constexpr unsigned kImmediateLosslessGenericRegion = 38;
constexpr unsigned kPageInformation = 48;
constexpr unsigned kEndOfFile = 51;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr uint32_t kUnknownPageHeight = 0xFFFFFFFF;
// Width, height, x, y and combination operator of every region segment.
constexpr size_t kRegionInformationBytes = 17;
// jbig2dec sets up every symbol a dictionary announces before it decodes
// any. No encoder spends less than a bit of coded data on a new symbol (with
// Huffman coding, none can), so more symbols than bits are refused.
constexpr uint64_t kMaxNewSymbolsPerCodedByte = 8;
// jbig2dec decodes and places as many symbol instances as a text region
// announces, whatever its data hold. Arithmetic coding lets an instance cost
// far less than a bit when each repeats the one before (a hundred bytes can
// hold millions), but the instances of real text differ in symbol and step
// and take several bits each: more instances than bits of coded data are
// refused, and more than the region has pixels.
constexpr uint64_t kMaxInstancesPerCodedByte = 8;

uint32_t ReadUint32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A segment header of the embedded organisation, read from coded data that
// may end anywhere.
struct TSegmentHeader {
    uint32_t number = 0;
    unsigned type = 0;
    std::vector<uint32_t> referred;
    uint32_t dataLength = 0;
    // Bytes from the start of the header to the start of the data.
    size_t size = 0;

    // False when the data end inside the header.
    bool Read(const unsigned char* p, size_t available) {
        if (available < 6) return false;
        number = ReadUint32(p);
        const unsigned flags = p[4];
        type = flags & 0x3F;
        size_t at = 5;
        uint32_t count = p[at] >> 5;
        if (count == 7) {
            if (available < at + 4) return false;
            count = ReadUint32(p + at) & 0x1FFFFFFF;
            at += 4 + (static_cast<size_t>(count) + 8) / 8;
        } else {
            at += 1;
        }
        const size_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        const size_t pageSize = flags & 0x40 ? 4 : 1;
        if (available < at || (available - at) / numberSize < count) return false;
        if (available - at - count * numberSize < pageSize + 4) return false;
        referred.clear();
        for (uint32_t i = 0; i < count; ++i, at += numberSize) {
            uint32_t value = 0;
            for (size_t k = 0; k < numberSize; ++k) value = value << 8 | p[at + k];
            referred.push_back(value);
        }
        at += pageSize;
        dataLength = ReadUint32(p + at);
        size = at + 4;
        return true;
    }
};

// Where the data of an immediate generic region of unknown length end, as
// the decoder finds them: after the end marker of its coding and the row
// count; 0 when the data hold no end.
size_t GenericRegionLength(const unsigned char* data, size_t size) {
    constexpr size_t kRegionHeader = 18;  // region information and flags
    if (size < kRegionHeader) return 0;
    const bool mmr = data[17] & 1;
    const size_t start = kRegionHeader + (mmr ? 0 : (data[17] >> 1 & 3) == 0 ? 8 : 2);
    const unsigned char marker[2] = {static_cast<unsigned char>(mmr ? 0x00 : 0xFF),
                                     static_cast<unsigned char>(mmr ? 0x00 : 0xAC)};
    for (size_t at = start; at + 6 <= size; ++at)
        if (data[at] == marker[0] && data[at + 1] == marker[1]) return at + 6;
    return 0;
}

// Whether the symbol counts of a symbol dictionary's data fit: new symbols
// by the coded data present, exported ones by the symbols it may choose
// from. Data too short to hold the counts are refused by the decoder itself.
bool SymbolCountsFit(const unsigned char* data, size_t size, uint64_t inputSymbols, uint32_t& exported) {
    exported = 0;
    if (size < 2) return true;
    const unsigned flags = static_cast<unsigned>(data[0]) << 8 | data[1];
    const bool huffman = flags & 0x01;
    const bool refinement = flags & 0x02;
    const unsigned genericTemplate = flags >> 10 & 3;
    const unsigned refinementTemplate = flags >> 12 & 1;
    const size_t counts = 2 +
                          (huffman                ? 0
                           : genericTemplate == 0 ? 8
                                                  : 2) +
                          (refinement && refinementTemplate == 0 ? 4 : 0);
    if (size < counts + 8) return true;
    exported = ReadUint32(data + counts);
    const uint32_t fresh = ReadUint32(data + counts + 4);
    const uint64_t coded = size - counts - 8;
    return fresh <= coded * kMaxNewSymbolsPerCodedByte && exported <= inputSymbols + fresh;
}

// Whether the instance count of a text region's data fits its coded data
// and its pixels. Data too short to hold the count are refused by the
// decoder itself.
bool InstanceCountFits(const unsigned char* data, size_t size) {
    if (size < kRegionInformationBytes + 2) return true;
    const uint64_t pixels = uint64_t{ReadUint32(data)} * ReadUint32(data + 4);
    const unsigned flags =
        static_cast<unsigned>(data[kRegionInformationBytes]) << 8 | data[kRegionInformationBytes + 1];
    const bool huffman = flags & 0x0001;
    const bool refinement = flags & 0x0002;
    const unsigned refinementTemplate = flags >> 15 & 1;
    const size_t count =
        kRegionInformationBytes + 2 + (huffman ? 2 : 0) + (refinement && refinementTemplate == 0 ? 4 : 0);
    if (size < count + 4) return true;
    const uint32_t instances = ReadUint32(data + count);
    const uint64_t coded = size - count - 4;
    return instances <= coded * kMaxInstancesPerCodedByte && instances <= pixels;
}

// The page of the segments seen so far, against the size the image's own
// description gives (0 where it gives none).
class CPageScreen {
public:
    CPageScreen(int imageWidth, int imageHeight)
        : m_imageWidth(imageWidth > 0 ? static_cast<uint32_t>(imageWidth) : 0),
          m_imageHeight(imageHeight > 0 ? static_cast<uint32_t>(imageHeight) : 0) {}

    // A page larger than the image is refused; the text of the refusal, or null.
    const char* TakePage(const unsigned char* data, size_t size) {
        if (size < 8) return nullptr;
        m_width = ReadUint32(data);
        m_height = ReadUint32(data + 4);
        m_known = true;
        if ((m_imageWidth && m_width > m_imageWidth) ||
            (m_imageHeight && m_height != kUnknownPageHeight && m_height > m_imageHeight))
            return "page is larger than the image";
        return nullptr;
    }

    // A generic or refinement region wider or taller than the page is
    // refused: the decoder would decode all of it to keep what the page
    // shows. A striped page of open height is as tall as the image.
    const char* CheckRegion(const unsigned char* data, size_t size) const {
        if (!m_known || size < 8) return nullptr;
        const uint32_t height = m_height != kUnknownPageHeight ? m_height : m_imageHeight;
        if (ReadUint32(data) > m_width || (height && ReadUint32(data + 4) > height))
            return "region is larger than the page";
        return nullptr;
    }

private:
    uint32_t m_imageWidth;
    uint32_t m_imageHeight;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_known = false;
};

bool IsTextRegion(unsigned type) {
    return type == kIntermediateTextRegion || type == kImmediateTextRegion ||
           type == kImmediateLosslessTextRegion;
}

bool IsGenericRegion(unsigned type) {
    return type >= kFirstGenericRegion && type <= kLastGenericRegion;
}

// The segments seen so far, as far as the screen needs them.
class CSegmentScreen {
public:
    explicit CSegmentScreen(const CJBIG2Parameters& parameters)
        : m_page(parameters.m_width, parameters.m_height) {}

    // The text of a refusal of the segment whose data present are given, or null.
    const char* Check(const TSegmentHeader& header, const unsigned char* data, size_t present) {
        if (header.type == kSymbolDictionary) return CheckSymbolDictionary(header, data, present);
        if (IsTextRegion(header.type) && !InstanceCountFits(data, present))
            return "text region announces more symbol instances than its data hold";
        if (IsGenericRegion(header.type)) return m_page.CheckRegion(data, present);
        if (header.type == kPageInformation) return m_page.TakePage(data, present);
        return nullptr;
    }

    const CPageScreen& Page() const { return m_page; }

private:
    const char* CheckSymbolDictionary(const TSegmentHeader& header, const unsigned char* data,
                                      size_t present) {
        uint64_t inputSymbols = 0;
        for (const uint32_t referred : header.referred) {
            const auto found = m_exportedBy.find(referred);
            if (found != m_exportedBy.end()) inputSymbols += found->second;
        }
        uint32_t exported;
        const bool fits = SymbolCountsFit(data, present, inputSymbols, exported);
        m_exportedBy[header.number] = exported;
        return fits ? nullptr : "symbol dictionary announces more symbols than its data hold";
    }

    std::map<uint32_t, uint32_t> m_exportedBy;  // of the dictionaries seen
    CPageScreen m_page;
};

// Looks through the segment headers before the decoder is given the data:
// the text of a refusal, or null.
const char* ScreenSegments(const unsigned char* data, size_t size, const CJBIG2Parameters& parameters) {
    CSegmentScreen screen(parameters);
    TSegmentHeader header;
    for (size_t at = 0; at < size && header.Read(data + at, size - at);) {
        const unsigned char* body = data + at + header.size;
        const size_t available = size - at - header.size;
        size_t length = header.dataLength;
        if (header.dataLength == kUnknownLength) {
            // Only this region type may leave its length open; after any
            // other the decoder reads nothing more.
            if (header.type != kImmediateLosslessGenericRegion) return nullptr;
            length = GenericRegionLength(body, available);
            // Without an end the decoder takes every byte left.
            if (length == 0) return screen.Page().CheckRegion(body, available);
        }
        const size_t present = std::min(length, available);
        if (const char* refusal = screen.Check(header, body, present)) return refusal;
        if (header.type == kEndOfFile) return nullptr;
        at += header.size + present;
    }
    return nullptr;
}

void OnDecoderMessage(void* data, const char* message, Jbig2Severity severity, uint32_t) {
    if (severity == JBIG2_SEVERITY_FATAL) static_cast<CJBIG2DecodeFilter*>(data)->NoteFatal(message);
}

// The decoder's context and page, released whichever way decoding ends.
struct TDecoderSession {
    Jbig2Ctx* context = nullptr;
    Jbig2Image* page = nullptr;

    ~TDecoderSession() {
        if (page) jbig2_release_page(context, page);
        if (context) jbig2_ctx_free(context);
    }
};

unsigned long RowLength(long long width) {
    return width > 0 ? static_cast<unsigned long>((width + 7) / 8) : 0;
}

// A whole number of rows, about 8192 bytes, no more than the page.
unsigned long RowsBufferSize(unsigned long rowLength, int height) {
    if (rowLength == 0) return kPieceSize;
    if (rowLength > kPieceSize) return rowLength;
    const unsigned long rows = kPieceSize / rowLength;
    return rowLength * (height > 0 ? std::min(rows, static_cast<unsigned long>(height)) : rows);
}

void* KitAllocate(size_t size, void*) {
    return std::malloc(size);
}

JB2_Error KitRelease(void* block, void*) {
    if (!block) return cJB2_Error_Invalid_Pointer;
    std::free(block);
    return cJB2_Error_OK;
}

void KitMessage(const char* text, long level, void* user) {
    if (!text || !*text || !user) return;
    auto* filter = static_cast<CJBIG2EncodeFilter*>(user);
    if (level == cJB2_Message_Warning)
        filter->Report(kJBIG2Warning, text);
    else if (level == cJB2_Message_Error)
        filter->Report(kJBIG2Error, text);
}

size_t KitWrite(const unsigned char* bytes, size_t offset, size_t size, void* user) {
    if (!user || !bytes) return 0;
    return static_cast<CJBIG2EncodeFilter*>(user)->WriteAt(bytes, offset, size);
}

long long PixelsPerMetre(double dotsPerInch) {
    return static_cast<long long>(dotsPerInch * kInchesPerMetre + 0.5);
}

}  // namespace

CJBIG2Error::CJBIG2Error(TPDFErrorCode code, const char* message) : CError(code) {
    if (message) GetProperties().Add("msg", message);
}

CJBIG2Error* CJBIG2Error::Clone() const {
    return new CJBIG2Error(*this);
}

CJBIG2DecodeFilter::CJBIG2DecodeFilter(IByteStream* source, CJBIG2Parameters* parameters,
                                       IErrorContext* context)
    : CBufferedDecodeFilter(source, context) {
    if (IsValidPointer(parameters)) m_parameters = *parameters;
    if (!IsValidPointer(m_input)) return;
    const char* failure = nullptr;
    try {
        failure = DecodePage();
    } catch (...) {
        failure = "fatal error";
    }
    if (failure) {
        m_image.reset();
        m_endOfData = true;
        IErrorContext::ReportError(m_context, new CJBIG2Error(kJBIG2Error, failure));
        return;
    }
    if (IsValidPointer(parameters)) *parameters = m_parameters;
}

CJBIG2DecodeFilter::~CJBIG2DecodeFilter() = default;

void CJBIG2DecodeFilter::NoteFatal(const char* message) {
    if (m_fatal) return;
    m_fatal = true;
    try {
        m_fatalMessage = message ? message : "";
    } catch (...) {
        // The text is lost, not the failure: "fatal error" stands in for it.
        m_fatalMessage.clear();
    }
}

const char* CJBIG2DecodeFilter::DecodePage() {
    TDecoderSession session;
    session.context = jbig2_ctx_new_imp(&g_decoderAllocator, JBIG2_OPTIONS_EMBEDDED, nullptr,
                                        OnDecoderMessage, this, JBIG2_VERSION_MAJOR, JBIG2_VERSION_MINOR);
    if (!session.context) return "couldn't allocate JBIG2 context";
    // Global segments and page segments enter the one context, globals first.
    std::vector<unsigned char> coded;
    if (IsValidPointer(m_parameters.m_globalSegments.Get()) &&
        !ReadCoded(m_parameters.m_globalSegments.Get(), coded))
        return "couldn't process the data input";
    if (!ReadCoded(m_input.Get(), coded)) return "couldn't process the data input";
    if (const char* refusal = ScreenSegments(coded.data(), coded.size(), m_parameters)) return refusal;
    const char* failure = nullptr;
    if (!FeedDecoder(session.context, coded))
        failure = "couldn't process the data input";
    else if (jbig2_complete_page(session.context) < 0 || m_fatal)
        failure = "couldn't complete the page";
    else if (!(session.page = jbig2_page_out(session.context)) || m_fatal)
        failure = "couldn't retrieve the completed image";
    if (failure && m_fatal) return m_fatalMessage.empty() ? "fatal error" : m_fatalMessage.c_str();
    if (!failure) TakePage(*session.page);
    return failure;
}

bool CJBIG2DecodeFilter::ReadCoded(IByteStream* stream, std::vector<unsigned char>& coded) {
    stream->Seek(0);
    unsigned long got;
    do {
        const size_t start = coded.size();
        if (start > kMaxCodedBytes - kPieceSize) return false;
        coded.resize(start + kPieceSize);
        got = stream->Read(coded.data() + start, kPieceSize);
        coded.resize(start + got);
    } while (got > 0);
    return true;
}

bool CJBIG2DecodeFilter::FeedDecoder(Jbig2Ctx* decoder, const std::vector<unsigned char>& coded) {
    // In pieces, so the decoder holds no more than a segment at a time.
    for (size_t at = 0; at < coded.size(); at += kPieceSize) {
        const size_t piece = std::min<size_t>(kPieceSize, coded.size() - at);
        if (jbig2_data_in(decoder, coded.data() + at, piece) < 0 || m_fatal) return false;
    }
    return true;
}

void CJBIG2DecodeFilter::TakePage(const Jbig2Image& page) {
    // The decoder's own allocation limit keeps both sizes far below these.
    if (page.width > INT_MAX || page.height > INT_MAX) ThrowMemoryAllocateError();
    m_parameters.m_width = static_cast<int>(page.width);
    m_parameters.m_height = static_cast<int>(page.height);
    m_rowLength = RowLength(page.width);
    m_imageSize = static_cast<unsigned long long>(m_rowLength) * page.height;
    m_image.reset(static_cast<unsigned char*>(AllocateOrThrow(std::max<size_t>(m_imageSize, 1))));
    unsigned char* row = m_image.get();
    // jbig2dec marks black with 1; PDF's gray samples read 0 as black.
    for (uint32_t y = 0; y < page.height; ++y, row += m_rowLength) {
        const uint8_t* from = page.data + static_cast<size_t>(y) * page.stride;
        for (unsigned long i = 0; i < m_rowLength; ++i) row[i] = static_cast<unsigned char>(~from[i]);
    }
    m_readPointer = m_image.get();
}

bool CJBIG2DecodeFilter::OnIsValid() const {
    return m_image != nullptr;
}

bool CJBIG2DecodeFilter::OnReset() {
    m_readPointer = m_image.get();
    bool globalsReset = true;
    if (IsValidPointer(m_parameters.m_globalSegments.Get()))
        globalsReset = m_parameters.m_globalSegments->Reset();
    return CBufferedDecodeFilter::OnReset() && globalsReset;
}

unsigned long CJBIG2DecodeFilter::OnGetPreferredBufferSize() const {
    return RowsBufferSize(m_rowLength, m_parameters.m_height);
}

unsigned long CJBIG2DecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0) return 0;
    const unsigned long long left = m_image ? m_imageSize - static_cast<unsigned long long>(m_position) : 0;
    if (m_endOfData || left == 0) {
        m_endOfData = true;
        return 0;
    }
    const unsigned long copied = static_cast<unsigned long>(std::min<unsigned long long>(count, left));
    std::memcpy(buffer, m_readPointer, copied);
    m_readPointer += copied;
    m_position += static_cast<long long>(copied);
    if (static_cast<unsigned long long>(m_position) == m_imageSize) m_endOfData = true;
    return copied;
}

CJBIG2EncodeFilter::CJBIG2EncodeFilter(IByteStream* target, CJBIG2Parameters* parameters,
                                       IErrorContext* context)
    : CBufferedEncodeFilter(target, context) {
    m_kit.reset(new (std::nothrow) TKitState);
    if (!m_kit) ThrowMemoryAllocateError();
    if (IsValidPointer(parameters)) m_parameters = *parameters;
    m_rowLength = RowLength(m_parameters.m_width);
    m_row.reset(new (std::nothrow) unsigned char[std::max(m_rowLength, 1ul)]);
    if (!m_row) ThrowMemoryAllocateError();
    m_kit->lastResult =
        JB2_Compress_Start(&m_kit->handle, KitAllocate, this, KitRelease, this, KitMessage, this);
    if (m_kit->lastResult < 0) {
        m_row.reset();
        m_kit.reset();
        return;
    }
    Configure();
}

void CJBIG2EncodeFilter::Configure() {
    const struct {
        unsigned long property;
        long long value;
    } settings[] = {
        {cJB2_Prop_Page_Width, m_parameters.m_width},
        {cJB2_Prop_Page_Height, m_parameters.m_height},
        {cJB2_Prop_Page_Resolution_X, PixelsPerMetre(m_parameters.m_resolutionX)},
        {cJB2_Prop_Page_Resolution_Y, PixelsPerMetre(m_parameters.m_resolutionY)},
        {cJB2_Prop_Symbol_Threshold, 20},
        {cJB2_Prop_Symbol_Refinement, 0},
        {cJB2_Prop_Text_Region, 1},
        {cJB2_Prop_Symbol_Refinement_Template, 0},
        {cJB2_Prop_Text_Region_Strip, 10},
        {cJB2_Prop_Generic_Template, 0},
    };
    for (const auto& setting : settings)
        JB2_Compress_Set_Property(m_kit->handle, setting.property, setting.value);
}

CJBIG2EncodeFilter::~CJBIG2EncodeFilter() {
    if (m_kit) Finish();
}

void CJBIG2EncodeFilter::Finish() {
    m_row.reset();
    JB2_Handle_Document document = nullptr;
    m_kit->lastResult = JB2_Compress_End(&m_kit->handle, &document);
    if (document) {
        JB2_Document_Export_Document(document, KitWrite, this, cJB2_Export_Embedded);
        JB2_Document_End(&document);
    }
    m_kit.reset();
}

bool CJBIG2EncodeFilter::OnIsValid() const {
    return m_kit != nullptr && CBufferedEncodeFilter::OnIsValid();
}

unsigned long CJBIG2EncodeFilter::OnGetPreferredBufferSize() const {
    return RowsBufferSize(m_rowLength, m_parameters.m_height);
}

unsigned long CJBIG2EncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!m_kit || !data || m_rowLength == 0) return 0;
    unsigned long accepted = 0;
    while (count - accepted >= m_rowLength) {
        // The kit takes 1 as black.
        for (unsigned long i = 0; i < m_rowLength; ++i)
            m_row[i] = static_cast<unsigned char>(~data[accepted + i]);
        m_kit->lastResult = JB2_Compress_Line(m_kit->handle, m_row.get());
        if (m_kit->lastResult < 0) break;
        accepted += m_rowLength;
    }
    m_position += static_cast<long long>(accepted);
    return accepted;
}

void CJBIG2EncodeFilter::Report(TPDFErrorCode code, const char* message) {
    // Called from inside the kit, which must not see an exception.
    try {
        IErrorContext::ReportError(m_context, new CJBIG2Error(code, message));
    } catch (...) {
    }
}

size_t CJBIG2EncodeFilter::WriteAt(const unsigned char* bytes, size_t offset, size_t size) {
    if (m_outputOrigin < 0) {
        if (!IsValidPointer(m_output)) {
            m_outputOrigin = 0;
            return 0;
        }
        m_outputOrigin = m_output->Tell();
    }
    if (!IsValidPointer(m_output) || !m_output->Seek(m_outputOrigin + static_cast<long long>(offset)))
        return 0;
    try {
        return m_output->Write(bytes, static_cast<unsigned long>(size));
    } catch (...) {
        return 0;
    }
}

}  // namespace ZAZ
