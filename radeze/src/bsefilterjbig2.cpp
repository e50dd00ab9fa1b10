/*
 * Decodes a JBIG2 page into rows where 0 is black, and codes such rows back into JBIG2. The
 * decoder does its whole work while it is constructed: global segments and page data are joined in
 * one buffer, screened, fed to jbig2dec, and the finished page stays in the session, from which
 * reads only copy inverted bytes. The encoder hands each full row to the kit as it arrives, but
 * the coded document reaches the target only when the filter is destroyed. Both libraries call
 * back with the filter itself as user data, and a null session or kit is what marks a filter as
 * invalid.
 */
#include "radeze/bsefilterjbig2.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "jbig2decapi.h"
#include "jbig2segments.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/jb2kit.h"

namespace ZAZ {

// A negative lastResult is a failure of the kit. The filter drops this whole state when the kit
// can't start, and every later call tests for that.
struct CJBIG2EncodeFilter::TKitState {
    long long lastResult = 0;
    JB2_Handle_Compress handle = nullptr;
};

namespace {

// The unit in which coded data are read and fed, and the size that row buffers aim at.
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

// A refused size leaves the old block allocated and unchanged, as a failed realloc does, so the
// decoder still owns it.
void* DecoderReallocate(Jbig2Allocator*, void* block, size_t size) {
    return size > kMaxDecoderBlock ? nullptr : std::realloc(block, size);
}

// The context is given the address of this table, so the table has to outlive it; static storage
// takes care of that.
Jbig2Allocator g_decoderAllocator = {DecoderAllocate, DecoderFree, DecoderReallocate};

// The coded data of a page (with its global segments) are read whole before
// the decoder sees them; more than the largest page it may allocate cannot be
// a page it could decode.
constexpr size_t kMaxCodedBytes = kMaxDecoderBlock;

// Milder messages are dropped. A fatal one is only noted here, and DecodePage looks for the note
// after each step, because this callback has no way to stop the decoder.
void OnDecoderMessage(void* data, const char* message, Jbig2Severity severity, uint32_t) {
    if (severity == JBIG2_SEVERITY_FATAL) static_cast<CJBIG2DecodeFilter*>(data)->NoteFatal(message);
}

// jbig2dec marks black with 1; PDF's gray samples read 0 as black. The
// bytes are inverted as they are read, a word at a time.
void CopyInverted(const unsigned char* from, unsigned char* to, size_t count) {
    // The test subtracts rather than adds: at never passes count, so the difference can't wrap.
    size_t at = 0;
    for (; count - at >= sizeof(uint64_t); at += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, from + at, sizeof word);
        word = ~word;
        std::memcpy(to + at, &word, sizeof word);
    }
    for (; at < count; ++at) to[at] = static_cast<unsigned char>(~from[at]);
}

// One bit per pixel, rounded up to whole bytes: 17 pixels give (17 + 7) / 8 = 3. The long long
// argument keeps the addition from overflowing for the largest int width.
unsigned long RowLength(long long width) {
    return width > 0 ? static_cast<unsigned long>((width + 7) / 8) : 0;
}

// A whole number of rows, about 8192 bytes, no more than the page.
unsigned long RowsBufferSize(unsigned long rowLength, int height) {
    // A row of 216 bytes gives 8192 / 216 = 37 rows, or 7992 bytes; with a page of only 20 rows it
    // is 4320. A row above 8192 bytes is taken alone, and an unknown row length falls back to the
    // plain piece size.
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

// Levels other than warning and error are ignored, as are empty texts.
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

// Adding 0.5 before the cut rounds to the nearest whole number: 300 dots per inch are 11811.02 per
// metre and give 11811.
long long PixelsPerMetre(double dotsPerInch) {
    return static_cast<long long>(dotsPerInch * kInchesPerMetre + 0.5);
}

}  // namespace

// Without a message the error simply has no "msg" property.
CJBIG2Error::CJBIG2Error(TPDFErrorCode code, const char* message) : CError(code) {
    if (message) GetProperties().Add("msg", message);
}

CJBIG2Error* CJBIG2Error::Clone() const {
    return new CJBIG2Error(*this);
}

// The caller's record is copied in first, since DecodePage needs its global segments and stated
// size. It is written back, with the size of the decoded page, only on success; after a failure
// the caller's record is as it was.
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
        // The failure text may point into m_fatalMessage, a member of the filter and not of the
        // session, so it is still there for the report below.
        m_session.reset();
        m_endOfData = true;
        IErrorContext::ReportError(m_context, new CJBIG2Error(kJBIG2Error, failure));
        return;
    }
    if (IsValidPointer(parameters)) *parameters = m_parameters;
}

CJBIG2DecodeFilter::~CJBIG2DecodeFilter() = default;

// Only the first fatal message is kept. The call comes from inside jbig2dec, which is C code, so
// no exception may pass through it.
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

// Returns null on success, otherwise the text of the failure: a literal, the refusal of the
// screening, or m_fatalMessage. The caller must use it before that member changes.
const char* CJBIG2DecodeFilter::DecodePage() {
    m_session = std::make_unique<JBIG2::TDecoderSession>();
    JBIG2::TDecoderSession& session = *m_session;
    if (!session.jbig2dec) return "couldn't load the JBIG2 decoder";
    session.context =
        session.jbig2dec->jbig2_ctx_new_imp(&g_decoderAllocator, JBIG2_OPTIONS_EMBEDDED, nullptr,
                                            OnDecoderMessage, this, JBIG2_VERSION_MAJOR, JBIG2_VERSION_MINOR);
    if (!session.context) return "couldn't allocate JBIG2 context";
    // Global segments and page segments enter the one context, globals first.
    std::vector<unsigned char> coded;
    if (IsValidPointer(m_parameters.m_globalSegments.Get()) &&
        !ReadCoded(m_parameters.m_globalSegments.Get(), coded))
        return "couldn't process the data input";
    if (!ReadCoded(m_input.Get(), coded)) return "couldn't process the data input";
    // The screening comes before the decoder has seen a single byte, so refused data never cause a
    // page to be allocated.
    if (const char* refusal =
            JBIG2::ScreenSegments(coded.data(), coded.size(), m_parameters.m_width, m_parameters.m_height))
        return refusal;
    const char* failure = nullptr;
    // Each step is followed by a look at m_fatal, since a fatal message counts as failure even
    // when the call itself returned success. The chain stops at the first failing step.
    if (!FeedDecoder(session.context, coded))
        failure = "couldn't process the data input";
    else if (session.jbig2dec->jbig2_complete_page(session.context) < 0 || m_fatal)
        failure = "couldn't complete the page";
    else if (!(session.page = session.jbig2dec->jbig2_page_out(session.context)) || m_fatal)
        failure = "couldn't retrieve the completed image";
    // The decoder's own words say more than the name of the step, so they go first when there are
    // any.
    if (failure && m_fatal) return m_fatalMessage.empty() ? "fatal error" : m_fatalMessage.c_str();
    if (!failure) TakePage(*session.page);
    return failure;
}

// Appends to coded, so the size limit covers the global segments and the page together. The stream
// is rewound first, and a read of zero bytes ends it.
bool CJBIG2DecodeFilter::ReadCoded(IByteStream* stream, std::vector<unsigned char>& coded) {
    stream->Seek(0);
    unsigned long got;
    do {
        const size_t start = coded.size();
        if (start > kMaxCodedBytes - kPieceSize) return false;
        // The buffer grows by a full piece and is then trimmed to what arrived, so a short read
        // leaves no gap before the next one.
        coded.resize(start + kPieceSize);
        got = stream->Read(coded.data() + start, kPieceSize);
        coded.resize(start + got);
    } while (got > 0);
    return true;
}

bool CJBIG2DecodeFilter::FeedDecoder(Jbig2Ctx* decoder, const std::vector<unsigned char>& coded) {
    // Loaded: the decoder's context was made by it.
    const JBIG2::TJbig2dec& jbig2dec = *JBIG2::Jbig2dec();
    // In pieces, so the decoder holds no more than a segment at a time.
    for (size_t at = 0; at < coded.size(); at += kPieceSize) {
        // 20000 bytes go in as 8192, 8192 and 3616.
        const size_t piece = std::min<size_t>(kPieceSize, coded.size() - at);
        if (jbig2dec.jbig2_data_in(decoder, coded.data() + at, piece) < 0 || m_fatal) return false;
    }
    return true;
}

// The decoded size replaces the one the caller stated; row length, image size and buffer size all
// follow from it.
void CJBIG2DecodeFilter::TakePage(const Jbig2Image& page) {
    // The decoder's own allocation limit keeps both sizes far below these.
    if (page.width > INT_MAX || page.height > INT_MAX) ThrowMemoryAllocateError();
    m_parameters.m_width = static_cast<int>(page.width);
    m_parameters.m_height = static_cast<int>(page.height);
    m_rowLength = RowLength(page.width);
    // The product is formed in 64 bits: 2550 by 3300 pixels are 319 bytes a row and 1052700 in
    // all.
    m_imageSize = static_cast<unsigned long long>(m_rowLength) * page.height;
}

bool CJBIG2DecodeFilter::OnIsValid() const {
    return m_session != nullptr;
}

// The result for the global segments is kept aside so that the base class is reset even when they
// fail. The page is not decoded again; it stays in the session.
bool CJBIG2DecodeFilter::OnReset() {
    bool globalsReset = true;
    if (IsValidPointer(m_parameters.m_globalSegments.Get()))
        globalsReset = m_parameters.m_globalSegments->Reset();
    return CBufferedDecodeFilter::OnReset() && globalsReset;
}

unsigned long CJBIG2DecodeFilter::OnGetPreferredBufferSize() const {
    return RowsBufferSize(m_rowLength, m_parameters.m_height);
}

// m_position counts bytes of the unpadded image, and the place in the decoder's page is worked out
// from it for each piece.
unsigned long CJBIG2DecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0) return 0;
    const unsigned long long left = m_session ? m_imageSize - static_cast<unsigned long long>(m_position) : 0;
    if (m_endOfData || left == 0) {
        m_endOfData = true;
        return 0;
    }
    const unsigned long wanted = static_cast<unsigned long>(std::min<unsigned long long>(count, left));
    const Jbig2Image& page = *m_session->page;
    // jbig2dec packs its rows without padding, unless its stride says
    // otherwise: the page is then read row by row.
    const unsigned long long run = page.stride == m_rowLength ? m_imageSize : m_rowLength;
    for (unsigned long copied = 0; copied < wanted;) {
        // With rows of 319 bytes at a stride of 320, position 700 is row 2, column 62, and the
        // source byte is 2 * 320 + 62 = 702. Without padding the run is the whole image, the row
        // is always 0 and the column is the position itself.
        const unsigned long long at = static_cast<unsigned long long>(m_position);
        const unsigned long long column = at % run;
        const auto piece =
            static_cast<unsigned long>(std::min<unsigned long long>(wanted - copied, run - column));
        CopyInverted(page.data + at / run * page.stride + column, buffer + copied, piece);
        copied += piece;
        m_position += static_cast<long long>(piece);
    }
    // The end is flagged together with the last byte, not on the next read.
    if (static_cast<unsigned long long>(m_position) == m_imageSize) m_endOfData = true;
    return wanted;
}

CJBIG2EncodeFilter::CJBIG2EncodeFilter(IByteStream* target, CJBIG2Parameters* parameters,
                                       IErrorContext* context)
    : CBufferedEncodeFilter(target, context) {
    m_kit.reset(new (std::nothrow) TKitState);
    if (!m_kit) ThrowMemoryAllocateError();
    if (IsValidPointer(parameters)) m_parameters = *parameters;
    m_rowLength = RowLength(m_parameters.m_width);
    // A width of zero still gets one byte, so a null pointer here means only a failed allocation.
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

// Runs once, from the constructor, so that all settings are in place before the first row reaches
// the kit.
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

// The export calls back through KitWrite into WriteAt, so the filter and its output must still be
// whole: this has to run in the destructor's body, before members and base are gone. The kit state
// goes last, because the handle lives in it.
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

// Takes whole rows only and returns the bytes of those: with rows of 100 bytes, a write of 250
// returns 200, and the caller has to offer the other 50 again with the rest of their row.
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

// The kit's offsets count from the start of its document, not of the target. The first call
// records where the target stands, and a negative origin means that hasn't happened yet: with the
// target at 5000, offset 13 is written at 5013.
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
