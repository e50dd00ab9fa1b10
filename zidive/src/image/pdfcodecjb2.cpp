/*
 * Reads and writes bilevel pages through the JBIG2 kit, with a TState keeping the kit's handles
 * and the page buffer between calls. Reading goes OnOpen, OnSetPage, OnDecode: the kit pulls the
 * file through JB2_Callback_Read and pushes rows through JB2_Callback_Output into the buffer, from
 * which single rows are copied. Writing goes OnCreate, then OnBeginPage, OnEncode for the rows and
 * OnEndPage for each page, and the finished pages gather in one kit document. Finish exports that
 * document to the output, so write errors show when the codec is closed.
 */
#include "image/pdfcodecjb2.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {

namespace {

constexpr unsigned char kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
// Reading multiplies pixels per metre by this; writing hands its inverse, about 39.37, to
// ResolutionField. A stored 11811 becomes 299.9994 dots per inch, so a round resolution need not
// come back exactly.
constexpr double kMetresPerInch = 0.0254;
// A page that cannot be read or written, as an error.
constexpr TPDFErrorCode kCodecError = 0x8A0F0000;

// Settings of the kit's encoder beyond the page's size and resolution.
constexpr struct {
    unsigned long property;
    long long value;
} kEncoderSettings[] = {
    {cJB2_Prop_Symbol_Threshold, 20},  {cJB2_Prop_Symbol_Refinement, 0},
    {cJB2_Prop_Text_Region, 1},        {cJB2_Prop_Symbol_Refinement_Template, 0},
    {cJB2_Prop_Text_Region_Strip, 10}, {cJB2_Prop_Generic_Template, 0},
};

double DotsPerInch(uint64_t pixelsPerMetre, double unknown) {
    return pixelsPerMetre == 0 ? unknown : static_cast<double>(pixelsPerMetre) * kMetresPerInch;
}

// Page information segments hold resolutions as 32-bit pixels per metre.
constexpr unsigned long kMaxPixelsPerMetre = 0xFFFFFFFF;

// Works on whole bytes, so the unused bits that pad the last byte of a row are flipped along with
// the pixels: 0xA0 becomes 0x5F.
void Invert(const unsigned char* from, unsigned char* to, unsigned long long count) {
    for (unsigned long long i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(~from[i]);
}

void ReportFailure(ZAZ::IErrorContext* context, const char* text) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(kCodecError, "msg", text));
}

}  // namespace

CCodecJBIG2::CCodecJBIG2(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}

// The result of Finish is dropped here; a caller that has to know whether the file was written
// must close the codec first.
CCodecJBIG2::~CCodecJBIG2() {
    Finish();
}

bool CCodecJBIG2::OnCanOpen(ZAZ::CBufferedInputStream* stream) {
    unsigned char head[sizeof kFileId];
    return stream->ReadAll(head, sizeof head) == sizeof head && std::memcmp(head, kFileId, sizeof head) == 0;
}

// The document keeps the raw stream pointer for its read callback, so the stream has to outlive
// the document handle. Passing this to the message callback switches logging on, since
// JB2_Callback_Message ignores calls with a null user.
bool CCodecJBIG2::OnOpen(ZAZ::CBufferedInputStream* stream) {
    m_state.reset(new (std::nothrow) TState);
    if (!m_state) return false;
    uint64_t pages = 0;
    if (JB2_Document_Start(&m_state->document, JB2_Callback_Alloc, nullptr, JB2_Callback_Free, nullptr,
                           JB2_Callback_Read, stream, JB2_Callback_Message, this) != cJB2_Error_OK ||
        JB2_Document_Get_Property(m_state->document, cJB2_Prop_Page_Count, &pages) != cJB2_Error_OK) {
        Finish();
        return false;
    }
    // The kit counts the pages it found, which the file's length bounds.
    m_pageCount = static_cast<int>(std::min<uint64_t>(pages, INT_MAX));
    return true;
}

// No kit handle is made yet: the first finished page becomes the document. origin notes where the
// output stands now, so the kit's offsets count from the file's own first byte even behind other
// data.
bool CCodecJBIG2::OnCreate(ZAZ::IBasicStream<unsigned char>*) {
    m_state.reset(new (std::nothrow) TState);
    if (!m_state) return false;
    m_state->writing = true;
    m_state->output = m_output.Get();
    m_state->origin = m_output->Tell();
    return true;
}

bool CCodecJBIG2::OnClose() {
    if (!m_state) return false;
    const bool finished = Finish();
    if (!finished) ReportFailure(m_pErrorContext, "Write error.");
    return finished;
}

// The order matters: an open compression is ended first, then the document is exported, and its
// handle is ended after that because the export reads from it. Writing with no finished page
// returns true and leaves the output untouched. A second call finds no state and returns true.
bool CCodecJBIG2::Finish() {
    if (!m_state) return true;
    TState& state = *m_state;
    bool finished = true;
    // A page begun and not ended is not part of the file.
    if (state.compression) {
        JB2_Handle_Document unfinished = nullptr;
        JB2_Compress_End(&state.compression, &unfinished);
        if (unfinished) JB2_Document_End(&unfinished);
    }
    if (state.writing && state.document)
        finished = JB2_Document_Export_Document(state.document, JB2_Callback_Write, &state,
                                                cJB2_Export_Sequential) == cJB2_Error_OK &&
                   state.output->Flush();
    if (state.document) JB2_Document_End(&state.document);
    m_state.reset();
    return finished;
}

// The kit numbers pages from 0, so page 1 is selected as 0.
bool CCodecJBIG2::OnSetPage(int page) {
    if (!m_state || m_state->writing) return false;
    Clear();
    TState& state = *m_state;
    // Emptied first, so that OnDecode refuses rows if a later step fails, rather than serving the
    // previous page.
    state.buffer = {};
    uint64_t width = 0, height = 0, resolutionX = 0, resolutionY = 0;
    if (JB2_Document_Set_Page(state.document, static_cast<unsigned long>(page - 1)) != cJB2_Error_OK ||
        JB2_Document_Get_Property(state.document, cJB2_Prop_Page_Width, &width) != cJB2_Error_OK ||
        JB2_Document_Get_Property(state.document, cJB2_Prop_Page_Height, &height) != cJB2_Error_OK ||
        JB2_Document_Get_Property(state.document, cJB2_Prop_Page_Resolution_X, &resolutionX) !=
            cJB2_Error_OK ||
        JB2_Document_Get_Property(state.document, cJB2_Prop_Page_Resolution_Y, &resolutionY) != cJB2_Error_OK)
        return false;
    // Both sizes are below 2^32: their product cannot overflow.
    if (width == 0 || height == 0 || width * height > static_cast<uint64_t>(kMaxImagePixels)) {
        ReportFailure(m_pErrorContext, width == 0 || height == 0
                                           ? "The page has no pixels."
                                           : "The image has more pixels than can be decoded.");
        return false;
    }
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_bitsPerComponent = m_componentsPerPixel = 1;
    m_colorSpace = eColorGray;
    m_xDPI = DotsPerInch(resolutionX, m_defaultResolution);
    m_yDPI = DotsPerInch(resolutionY, m_defaultResolution);
    // Rows are padded to whole bytes: 10 pixels take 2 bytes, 17 take 3.
    m_rowSize = m_convertedRowSize = (width + 7) / 8;
    if (!DecodePage()) {
        state.buffer = {};
        ReportFailure(m_pErrorContext, "The JBIG2 page cannot be decoded.");
        return false;
    }
    m_fileCompression = eCompressionJBIG2;
    return true;
}

// The page's size goes into the state first, because JB2_Callback_Output sees the state alone and
// checks each row against it. OnSetPage must have set m_width, m_height and m_rowSize before.
bool CCodecJBIG2::DecodePage() {
    TState& state = *m_state;
    state.width = static_cast<unsigned long>(m_width);
    state.height = static_cast<unsigned long>(m_height);
    state.rowSize = m_rowSize;
    try {
        // Rows the kit does not give stay white, a JBIG2 page's 0 bits.
        state.buffer.assign(m_rowSize * state.height, 0xFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return JB2_Document_Decompress_Page(state.document, 1, 1, JB2_Callback_Output, &state, 0, 0, 0, 0) ==
           cJB2_Error_OK;
}

// The page is already decoded whole, so rows can be asked for in any order and more than once.
bool CCodecJBIG2::OnDecode(int row, unsigned char* data) {
    if (!m_state || m_state->buffer.empty() || !data || row < 0 || row >= m_height) return false;
    std::memcpy(data, m_state->buffer.data() + static_cast<unsigned long long>(row) * m_rowSize, m_rowSize);
    return true;
}

bool CCodecJBIG2::OnBeginPage() {
    if (!m_state || !m_state->writing || m_componentsPerPixel != 1 || m_bitsPerComponent != 1 ||
        m_width <= 0 || m_height <= 0)
        return false;
    TState& state = *m_state;
    m_rowSize = m_convertedRowSize = (static_cast<unsigned long long>(m_width) + 7) / 8;
    try {
        // One row is enough while writing; OnEncode also takes a non-empty buffer as the sign that
        // a page is begun.
        state.buffer.assign(m_rowSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (state.compression) {
        // A page begun again drops what was given of it.
        JB2_Handle_Document dropped = nullptr;
        JB2_Compress_End(&state.compression, &dropped);
        if (dropped) JB2_Document_End(&dropped);
    }
    if (JB2_Compress_Start(&state.compression, JB2_Callback_Alloc, nullptr, JB2_Callback_Free, nullptr,
                           JB2_Callback_Message, nullptr) != cJB2_Error_OK)
        return false;
    // The chain stops at the first property the kit refuses, and the loop below then sets nothing
    // more. The compression stays open on failure and is ended by the next OnBeginPage or by
    // Finish.
    bool configured =
        JB2_Compress_Set_Property(state.compression, cJB2_Prop_Page_Width, m_width) == cJB2_Error_OK &&
        JB2_Compress_Set_Property(state.compression, cJB2_Prop_Page_Height, m_height) == cJB2_Error_OK &&
        JB2_Compress_Set_Property(state.compression, cJB2_Prop_Page_Resolution_X,
                                  static_cast<long long>(ResolutionField(
                                      m_xDPI, 1 / kMetresPerInch, kMaxPixelsPerMetre))) == cJB2_Error_OK &&
        JB2_Compress_Set_Property(state.compression, cJB2_Prop_Page_Resolution_Y,
                                  static_cast<long long>(ResolutionField(
                                      m_yDPI, 1 / kMetresPerInch, kMaxPixelsPerMetre))) == cJB2_Error_OK;
    for (const auto& setting : kEncoderSettings)
        configured = configured && JB2_Compress_Set_Property(state.compression, setting.property,
                                                             setting.value) == cJB2_Error_OK;
    return configured;
}

// The row number is ignored: rows are coded in the order of the calls, so they must come from top
// to bottom.
bool CCodecJBIG2::OnEncode(int, const unsigned char* data) {
    if (!m_state || m_state->buffer.empty() || !data) return false;
    // The kit takes 1 as black.
    Invert(data, m_state->buffer.data(), m_rowSize);
    return JB2_Compress_Line(m_state->compression, m_state->buffer.data()) == cJB2_Error_OK;
}

bool CCodecJBIG2::OnEndPage() {
    if (!m_state) return false;
    TState& state = *m_state;
    state.buffer = {};
    JB2_Handle_Document page = nullptr;
    if (JB2_Compress_End(&state.compression, &page) != cJB2_Error_OK || !page) {
        ReportFailure(m_pErrorContext, "The JBIG2 page cannot be coded.");
        return false;
    }
    // The first page's document is kept as the file itself, so its handle is not ended here. A
    // later page is inserted at index m_pageCount, and its own handle is ended whether or not that
    // worked.
    if (!state.document) {
        state.document = page;
        return true;
    }
    const bool inserted = JB2_Document_Insert_Page(state.document, static_cast<unsigned long>(m_pageCount),
                                                   page, 0) == cJB2_Error_OK;
    JB2_Document_End(&page);
    return inserted;
}

void* JB2_Callback_Alloc(size_t size, void*) {
    return std::malloc(size);
}

JB2_Error JB2_Callback_Free(void* block, void*) {
    if (!block) return cJB2_Error_Invalid_Pointer;
    std::free(block);
    return cJB2_Error_OK;
}

// The kit gives absolute offsets, so the stream is positioned anew on each call. The bound on
// offset keeps the cast to long long from turning negative.
size_t JB2_Callback_Read(unsigned char* buffer, size_t offset, size_t size, void* user) {
    auto* stream = static_cast<ZAZ::CBufferedInputStream*>(user);
    if (!stream || !buffer || offset > static_cast<size_t>(LLONG_MAX) ||
        !stream->Seek(static_cast<long long>(offset)))
        return 0;
    return stream->ReadAll(buffer, static_cast<unsigned long>(std::min<size_t>(size, ULONG_MAX)));
}

// offset is compared with LLONG_MAX - origin so that the sum below cannot overflow. With origin
// 100, offset 50 goes to position 150. A partial write counts as 0.
size_t JB2_Callback_Write(const unsigned char* data, size_t offset, size_t size, void* user) {
    auto* state = static_cast<CCodecJBIG2::TState*>(user);
    if (!state || !state->output || !data || offset > static_cast<size_t>(LLONG_MAX - state->origin))
        return 0;
    // The kit writes its pieces one after the other: an output that cannot
    // seek is only asked to where it already is.
    const long long at = state->origin + static_cast<long long>(offset);
    if (state->output->Tell() != at && !state->output->Seek(at)) return 0;
    return state->output->WriteAll(data, static_cast<unsigned long>(size)) ? size : 0;
}

// The checks bound the copy: index below height keeps index * rowSize inside the buffer, and an
// equal width means the kit's row holds the rowSize bytes read. With 2-byte rows, row 3 starts at
// byte 6.
JB2_Error JB2_Callback_Output(const unsigned char* row, unsigned long index, unsigned long width,
                              unsigned long, void* user) {
    auto* state = static_cast<CCodecJBIG2::TState*>(user);
    if (!state || !row || state->buffer.empty()) return cJB2_Error_Missing_Data;
    if (index >= state->height || width != state->width) return cJB2_Error_Invalid_Parameter;
    Invert(row, state->buffer.data() + index * state->rowSize, state->rowSize);
    return cJB2_Error_OK;
}

void JB2_Callback_Message(const char* text, long level, void* user) {
    if (!text || !*text || !user || level == cJB2_Message_Information) return;
    // Called from inside the kit, which must not see an exception.
    try {
        if (level == cJB2_Message_Warning)
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "{}", text);
        else
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", text);
    } catch (...) {
    }
}

}  // namespace PDF
