#include "radeze/bsefilterdct.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "bserowcarry.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kDCTErrorBase = 0x8A040000;
// The message table numbers libjpeg's messages as release 9 of the library
// does; the linked library numbers them its own way. Pairs of the linked
// library's message and the table's number.
struct TMessageNumber {
    int linked;
    int table;
};
constexpr TMessageNumber kMessageNumbers[] = {
    {JMSG_NOMESSAGE, 0},
    {JERR_BAD_ALIGN_TYPE, 1},
    {JERR_BAD_ALLOC_CHUNK, 2},
    {JERR_BAD_BUFFER_MODE, 3},
    {JERR_BAD_COMPONENT_ID, 4},
    {JERR_BAD_CROP_SPEC, 5},
    {JERR_BAD_DCT_COEF, 6},
    {JERR_BAD_HUFF_TABLE, 9},
    {JERR_BAD_IN_COLORSPACE, 10},
    {JERR_BAD_J_COLORSPACE, 11},
    {JERR_BAD_LENGTH, 12},
    {JERR_BAD_LIB_VERSION, 13},
    {JERR_BAD_MCU_SIZE, 14},
    {JERR_BAD_POOL_ID, 15},
    {JERR_BAD_PRECISION, 16},
    {JERR_BAD_PROGRESSION, 17},
    {JERR_BAD_PROG_SCRIPT, 18},
    {JERR_BAD_SAMPLING, 19},
    {JERR_BAD_SCAN_SCRIPT, 20},
    {JERR_BAD_STATE, 21},
    {JERR_BAD_STRUCT_SIZE, 22},
    {JERR_BAD_VIRTUAL_ACCESS, 23},
    {JERR_BUFFER_SIZE, 24},
    {JERR_CANT_SUSPEND, 25},
    {JERR_CCIR601_NOTIMPL, 26},
    {JERR_COMPONENT_COUNT, 27},
    {JERR_CONVERSION_NOTIMPL, 28},
    {JERR_DAC_INDEX, 29},
    {JERR_DAC_VALUE, 30},
    {JERR_DHT_INDEX, 31},
    {JERR_DQT_INDEX, 32},
    {JERR_EMPTY_IMAGE, 33},
    {JERR_EMS_READ, 34},
    {JERR_EMS_WRITE, 35},
    {JERR_EOI_EXPECTED, 36},
    {JERR_FILE_READ, 37},
    {JERR_FILE_WRITE, 38},
    {JERR_FRACT_SAMPLE_NOTIMPL, 39},
    {JERR_HUFF_CLEN_OVERFLOW, 40},
    {JERR_HUFF_MISSING_CODE, 41},
    {JERR_IMAGE_TOO_BIG, 42},
    {JERR_INPUT_EMPTY, 43},
    {JERR_INPUT_EOF, 44},
    {JERR_MISMATCHED_QUANT_TABLE, 45},
    {JERR_MISSING_DATA, 46},
    {JERR_MODE_CHANGE, 47},
    {JERR_NOT_COMPILED, 49},
    {JERR_NO_ARITH_TABLE, 50},
    {JERR_NO_BACKING_STORE, 51},
    {JERR_NO_HUFF_TABLE, 52},
    {JERR_NO_IMAGE, 53},
    {JERR_NO_QUANT_TABLE, 54},
    {JERR_NO_SOI, 55},
    {JERR_OUT_OF_MEMORY, 56},
    {JERR_QUANT_COMPONENTS, 57},
    {JERR_QUANT_FEW_COLORS, 58},
    {JERR_QUANT_MANY_COLORS, 59},
    {JERR_SOF_DUPLICATE, 61},
    {JERR_SOF_NO_SOS, 62},
    {JERR_SOF_UNSUPPORTED, 63},
    {JERR_SOI_DUPLICATE, 64},
    {JERR_TFILE_READ, 66},
    {JERR_TFILE_SEEK, 67},
    {JERR_TFILE_WRITE, 68},
    {JERR_TOO_LITTLE_DATA, 69},
    {JERR_UNKNOWN_MARKER, 70},
    {JERR_VIRTUAL_BUG, 71},
    {JERR_WIDTH_OVERFLOW, 72},
    {JERR_XMS_READ, 73},
    {JERR_XMS_WRITE, 74},
    {JTRC_16BIT_TABLES, 77},
    {JTRC_ADOBE, 78},
    {JTRC_APP0, 79},
    {JTRC_APP14, 80},
    {JTRC_DAC, 81},
    {JTRC_DHT, 82},
    {JTRC_DQT, 83},
    {JTRC_DRI, 84},
    {JTRC_EMS_CLOSE, 85},
    {JTRC_EMS_OPEN, 86},
    {JTRC_EOI, 87},
    {JTRC_HUFFBITS, 88},
    {JTRC_JFIF, 89},
    {JTRC_JFIF_BADTHUMBNAILSIZE, 90},
    {JTRC_JFIF_EXTENSION, 91},
    {JTRC_JFIF_THUMBNAIL, 92},
    {JTRC_MISC_MARKER, 93},
    {JTRC_PARMLESS_MARKER, 94},
    {JTRC_QUANTVALS, 95},
    {JTRC_QUANT_3_NCOLORS, 96},
    {JTRC_QUANT_NCOLORS, 97},
    {JTRC_QUANT_SELECTED, 98},
    {JTRC_RECOVERY_ACTION, 99},
    {JTRC_RST, 100},
    {JTRC_SMOOTH_NOTIMPL, 101},
    {JTRC_SOF, 102},
    {JTRC_SOF_COMPONENT, 103},
    {JTRC_SOI, 104},
    {JTRC_SOS, 105},
    {JTRC_SOS_COMPONENT, 106},
    {JTRC_SOS_PARAMS, 107},
    {JTRC_THUMB_JPEG, 110},
    {JTRC_THUMB_PALETTE, 111},
    {JTRC_THUMB_RGB, 112},
    {JTRC_UNKNOWN_IDS, 113},
    {JTRC_XMS_CLOSE, 114},
    {JTRC_XMS_OPEN, 115},
    {JWRN_ADOBE_XFORM, 116},
    {JWRN_ARITH_BAD_CODE, 117},
    {JWRN_BOGUS_PROGRESSION, 118},
    {JWRN_EXTRANEOUS_DATA, 119},
    {JWRN_HIT_MARKER, 120},
    {JWRN_HUFF_BAD_CODE, 121},
    {JWRN_JFIF_MAJOR, 122},
    {JWRN_JPEG_EOF, 123},
    {JWRN_MUST_RESYNC, 124},
    {JWRN_NOT_SEQUENTIAL, 125},
    {JWRN_TOO_MUCH_DATA, 126},
    {JERR_BAD_DCTSIZE, 7},
    {JERR_BAD_DROP_SAMPLING, 8},
    {JERR_TFILE_CREATE, 65},
    {JTRC_TFILE_CLOSE, 108},
    {JTRC_TFILE_OPEN, 109},
};

// The table number of "premature end of data segment".
constexpr int kPrematureEndOfSegment = 120;
constexpr TPDFErrorCode kErrorFlag = 0x80000000;
constexpr TPDFErrorCode kWarningFlag = 0x8000;

// The warnings of common damage, reported only with the strict flag.
TPDFErrorCode DamageWarningCode(int tableNumber) {
    switch (tableNumber) {
        case 118:
            return 0x03428976;
        case 119:
            return 0x03428977;
        case 121:
            return 0x03428979;
        case 125:
            return 0x0342897D;
        default:
            return 0;
    }
}

// A plain search: it runs inside libjpeg's calls, where nothing may allocate
// or throw, and only once per message.
int TableNumber(int messageCode) {
    for (const TMessageNumber& pair : kMessageNumbers) {
        if (pair.linked == messageCode) return pair.table;
    }
    // Messages the table does not know get a code outside it; their own text
    // still travels with the error.
    return 0x7FFF;
}

}  // namespace

TPDFErrorCode CDCTError::CodeOf(int messageCode) {
    const int number = TableNumber(messageCode);
    const TPDFErrorCode warning = DamageWarningCode(number);
    if (warning) return warning;
    const TPDFErrorCode code = kDCTErrorBase + static_cast<TPDFErrorCode>(number & 0x7FFF);
    // Scan data that end early are completed with empty blocks and every row
    // is still delivered: a warning, in the warning form of the code.
    return number == kPrematureEndOfSegment ? (code & ~kErrorFlag) | kWarningFlag : code;
}

CDCTError* CDCTError::Create(jpeg_common_struct* info) {
    if (!info || !info->err) return nullptr;
    auto* error = new CDCTError(CodeOf(info->err->msg_code));
    static_assert(sizeof error->m_text >= JMSG_LENGTH_MAX);
    info->err->format_message(info, error->m_text);
    return error;
}

CDCTError* CDCTError::Clone() const {
    return new CDCTError(*this);
}

unsigned long CDCTError::FormatMessage(unsigned short* buffer, unsigned long size) {
    const unsigned long needed = static_cast<unsigned long>(std::strlen(m_text)) + 1;
    if (!buffer) return needed;
    if (size == 0) return 0;
    const unsigned long written = std::min(needed, size);
    for (unsigned long i = 0; i + 1 < written; ++i) buffer[i] = static_cast<unsigned char>(m_text[i]);
    buffer[written - 1] = 0;
    return written;
}

namespace {

// A message as libjpeg raised it. No C++ exception may cross libjpeg's
// frames, so messages are only noted there; they are made into errors and
// reported once the libjpeg call is left.
struct TMessage {
    int code;
    decltype(jpeg_error_mgr::msg_parm) parameters;
};

// Warnings noted during one libjpeg call. Damaged data may warn for every
// block; the first few say what is wrong, the rest of the call's are dropped.
constexpr int kMaxWarningsPerCall = 8;

// What the error hooks need; the first member of both libjpeg contexts.
struct TErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    j_common_ptr info = nullptr;
    IErrorContext* context = nullptr;
    bool strict = false;
    TMessage warnings[kMaxWarningsPerCall];
    int warningCount = 0;
    bool failed = false;
    TMessage error;  // the error that ended the last call, while `failed`
};

TErrorState& StateOf(j_common_ptr info) {
    return *static_cast<TErrorState*>(info->client_data);
}

TMessage CurrentMessage(j_common_ptr info) {
    return {info->err->msg_code, info->err->msg_parm};
}

// Reports `message` in libjpeg's words; without memory for them, by its code.
void Deliver(TErrorState& state, const TMessage& message, IErrorContext* context) {
    state.info->err->msg_code = message.code;
    state.info->err->msg_parm = message.parameters;
    CDCTError* error = nullptr;
    try {
        error = CDCTError::Create(state.info);
    } catch (...) {
        // Out of memory: the code alone still says what happened.
    }
    if (error)
        IErrorContext::ReportError(context, error);
    else
        IErrorContext::Report(context, CDCTError::CodeOf(message.code));
}

void OutputMessage(j_common_ptr info) {
    TErrorState& state = StateOf(info);
    if (IsValidPointer(state.context) && state.warningCount < kMaxWarningsPerCall)
        state.warnings[state.warningCount++] = CurrentMessage(info);
}

void EmitMessage(j_common_ptr info, int level) {
    TErrorState& state = StateOf(info);
    if (level >= 0 || !IsValidPointer(state.context)) return;
    if (state.strict || !DamageWarningCode(TableNumber(info->err->msg_code))) OutputMessage(info);
    ++info->err->num_warnings;
}

// libjpeg's errors end the libjpeg call in progress: the error is kept and
// control goes back to the guard around that call, which has nothing to undo.
// Too few rows at the end is no error here.
[[noreturn]] void ErrorExitJump(j_common_ptr info) {
    TErrorState& state = StateOf(info);
    state.failed = true;
    state.error = CurrentMessage(info);
    std::longjmp(state.jump, 1);
}

void ErrorExit(j_common_ptr info) {
    if (info->err->msg_code != JERR_TOO_LITTLE_DATA) ErrorExitJump(info);
}

void InstallErrorHooks(TErrorState& state, j_common_ptr info, IErrorContext* context, bool strict) {
    info->err = jpeg_std_error(&state.manager);
    state.manager.error_exit = ErrorExit;
    state.manager.emit_message = EmitMessage;
    state.manager.output_message = OutputMessage;
    state.context = context;
    state.strict = strict;
    state.info = info;
    info->client_data = &state;
}

template <class TCall>
bool RunGuarded(TErrorState& state, TCall call) {
    if (setjmp(state.jump)) return false;
    call();
    return true;
}

// Runs `call` (plain libjpeg calls, nothing to destroy on the way out) and
// reports the warnings it raised; false when libjpeg ended it with an error.
template <class TCall>
bool Guarded(TErrorState& state, TCall call) {
    const bool ok = RunGuarded(state, call);
    for (int i = 0; i < state.warningCount; ++i) Deliver(state, state.warnings[i], state.context);
    state.warningCount = 0;
    return ok;
}

// Hands the unread part of a buffered input's window to libjpeg.
struct TSource {
    jpeg_source_mgr manager;
    CBufferedInputStream* input;
    bool started;  // bytes of the data have been handed over
    bool ended;    // libjpeg reads the end marker put in for missing data
};

// What libjpeg reads where the data end early: an end-of-image marker.
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

void HandOver(TSource& source) {
    source.manager.next_input_byte = source.input->GetReadPointer();
    source.manager.bytes_in_buffer =
        static_cast<size_t>(source.input->GetWindowEnd() - source.input->GetReadPointer());
    source.started = source.started || source.manager.bytes_in_buffer > 0;
    source.ended = false;
}

TSource& SourceOf(j_decompress_ptr info) {
    return *reinterpret_cast<TSource*>(info->src);
}

void InitSource(j_decompress_ptr info) {
    TSource& source = SourceOf(info);
    // Bytes before the first marker are not part of the data.
    if (source.input->SkipPast(0xFF)) source.input->SetReadPointer(source.input->GetReadPointer() - 1);
    source.started = false;
    HandOver(source);
}

// Never suspends. Data that end early end as if the image ended there, with
// a warning: libjpeg then completes the rows the data lack, as its own
// sources have it do. Data without a single byte are an error.
boolean FillInputBuffer(j_decompress_ptr info) {
    TSource& source = SourceOf(info);
    source.input->SetReadPointer(source.input->GetWindowEnd());
    if (source.input->Fill()) {
        HandOver(source);
        return TRUE;
    }
    if (!source.started) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source.manager.next_input_byte = kEndOfImage;
    source.manager.bytes_in_buffer = sizeof kEndOfImage;
    source.ended = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    TSource& source = SourceOf(info);
    if (count <= 0) return;
    if (static_cast<size_t>(count) <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += count;
        source.manager.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    source.input->SetReadPointer(source.input->GetWindowEnd());
    source.input->Skip(static_cast<unsigned long>(count) -
                       static_cast<unsigned long>(source.manager.bytes_in_buffer));
    HandOver(source);
}

void TermSource(j_decompress_ptr info) {
    TSource& source = SourceOf(info);
    if (!source.ended)
        source.input->SetReadPointer(const_cast<unsigned char*>(source.manager.next_input_byte));
}

void PointSource(j_decompress_ptr info, CBufferedInputStream* input) {
    if (!info->src) {
        auto* source = static_cast<TSource*>(
            info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TSource)));
        source->manager.init_source = InitSource;
        source->manager.fill_input_buffer = FillInputBuffer;
        source->manager.skip_input_data = SkipInputData;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = TermSource;
        info->src = &source->manager;
    }
    TSource& source = SourceOf(info);
    source.input = input;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.started = source.ended = false;
}

// Reads the header with the colour interpretation the caller asked for.
bool ReadHeader(j_decompress_ptr info, int requestedTransform) {
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    if (info->saw_Adobe_marker || requestedTransform < 0) return true;
    const bool transformed = requestedTransform != 0;
    if (info->num_components == 3) {
        info->jpeg_color_space = transformed ? JCS_YCbCr : JCS_RGB;
    } else if (info->num_components == 4) {
        info->jpeg_color_space = transformed ? JCS_YCCK : JCS_CMYK;
    } else {
        return true;
    }
    info->saw_Adobe_marker = transformed;
    info->Adobe_transform = transformed ? static_cast<UINT8>(info->num_components - 2) : 0;
    return true;
}

constexpr double kCentimetresPerInch = 2.54;
// libjpeg needs a size to accept a header whose frame gives none.
constexpr int kUnknownDimension = 65501;
// Memory libjpeg may hold for one image. Progressive and multi-scan data keep
// the coefficients of the whole image, which a header of a few bytes can make
// tens of gigabytes; beyond this libjpeg fails, as it has no backing store.
constexpr long kMaxDecoderMemory = 1l << 30;

// Reports the error that ended the last libjpeg call, when the context has
// a handler to take it.
void ReportPending(TErrorState& state, IErrorContext* context) {
    if (state.failed && IErrorContext::GetErrorHandler(context)) Deliver(state, state.error, context);
    state.failed = false;
}

// As many whole rows as fit into the neutral buffer size, at least one.
unsigned long PreferredSize(unsigned long rowSize, int height) {
    if (rowSize > kNeutralBufferSize) return rowSize;
    return rowSize * std::min<unsigned long>(kNeutralBufferSize / rowSize,
                                             static_cast<unsigned long>(std::max(height, 0)));
}

}  // namespace

struct TDCTDecoder {
    TErrorState errors;  // first: libjpeg's error hooks find it as client data
    jpeg_decompress_struct info{};
    CObjectPtr<CBufferedInputStream> tables;
    bool created = false;

    ~TDCTDecoder() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

CDCTDecodeFilter::CDCTDecodeFilter(IByteStream* source, CDCTParameters* parameters, IErrorContext* context,
                                   IByteStream* tables)
    : CBufferedDecodeFilter(source, context), m_carry(new CRowCarry) {
    if (parameters) m_parameters = *parameters;
    m_requestedTransform = m_parameters.m_colorTransform;
    if (IsValidPointer(m_input)) {
        m_decoder = std::make_unique<TDCTDecoder>();
        TDCTDecoder& decoder = *m_decoder;
        InstallErrorHooks(decoder.errors, reinterpret_cast<j_common_ptr>(&decoder.info), context,
                          m_parameters.m_strict);
        if (IsValidPointer(tables) && tables->IsValid()) {
            decoder.tables =
                new CBufferedInputStream(CObjectPtr<IByteStream>(tables), false, kNeutralBufferSize);
            // An empty tables stream holds no tables (and no premature end).
            if (!decoder.tables->Fill()) decoder.tables = nullptr;
        }
        const int width = m_parameters.m_width, height = m_parameters.m_height;
        const bool ok = Guarded(decoder.errors, [&decoder, width, height, this] {
            jpeg_create_decompress(&decoder.info);
            decoder.created = true;
            decoder.info.mem->max_memory_to_use = kMaxDecoderMemory;
            decoder.info.image_width = static_cast<JDIMENSION>(width ? width : kUnknownDimension);
            decoder.info.image_height = static_cast<JDIMENSION>(height ? height : kUnknownDimension);
            if (decoder.tables) {
                PointSource(&decoder.info, decoder.tables.Get());
                jpeg_read_header(&decoder.info, FALSE);
            }
            PointSource(&decoder.info, m_input.Get());
        });
        if (!ok || !StartDecompress())
            Fail();
        else
            RecordHeader();
    }
    if (parameters) *parameters = m_parameters;
}

CDCTDecodeFilter::~CDCTDecodeFilter() {
    if (!m_decoder) return;
    TDCTDecoder& decoder = *m_decoder;
    // A decoder left before its last row has nothing to finish.
    const bool complete = decoder.info.output_scanline >= decoder.info.output_height;
    if (!Guarded(decoder.errors,
                 [&decoder, complete] {
                     if (complete)
                         jpeg_finish_decompress(&decoder.info);
                     else
                         jpeg_abort_decompress(&decoder.info);
                 }) &&
        m_position != 0)
        Fail();
}

bool CDCTDecodeFilter::StartDecompress() {
    TDCTDecoder& decoder = *m_decoder;
    const int transform = m_requestedTransform;
    bool started = false;
    const bool ok = Guarded(decoder.errors, [&decoder, transform, &started] {
        started = ReadHeader(&decoder.info, transform) && jpeg_start_decompress(&decoder.info);
    });
    // Data that end inside the header leave nothing to decode.
    return ok && started;
}

void CDCTDecodeFilter::RecordHeader() {
    const jpeg_decompress_struct& info = m_decoder->info;
    m_parameters.m_width = static_cast<int>(info.output_width);
    m_parameters.m_height = static_cast<int>(info.output_height);
    m_parameters.m_components = info.output_components;
    m_rowSize =
        static_cast<unsigned long>(info.output_width) * static_cast<unsigned long>(info.output_components);
    m_parameters.m_colorSpace = info.out_color_space >= JCS_UNKNOWN && info.out_color_space <= JCS_YCCK
                                    ? static_cast<int>(info.out_color_space)
                                    : 0;
    m_parameters.m_colorTransform = info.num_components == 3 ? 1 : 0;
    if (info.saw_Adobe_marker) m_parameters.m_colorTransform = info.Adobe_transform;
    m_parameters.m_xResolution = m_parameters.m_yResolution = 0;
    if (info.saw_JFIF_marker) {
        const double scale = info.density_unit == 2 ? kCentimetresPerInch : 1;
        m_parameters.m_xResolution = info.X_density * scale;
        m_parameters.m_yResolution = info.Y_density * scale;
    }
    m_parameters.m_quality = 75;
    m_parameters.m_arithmetic = info.arith_code != 0;
}

void CDCTDecodeFilter::Fail() {
    if (m_decoder) ReportPending(m_decoder->errors, m_context);
    m_decoder.reset();
    m_endOfData = true;
}

bool CDCTDecodeFilter::OnIsValid() const {
    return m_decoder != nullptr;
}

long long CDCTDecodeFilter::OnGetLength() const {
    return m_decoder
               ? static_cast<long long>(m_decoder->info.output_height) * static_cast<long long>(m_rowSize)
               : 0;
}

unsigned long CDCTDecodeFilter::OnGetPreferredBufferSize() const {
    return m_decoder && m_rowSize ? PreferredSize(m_rowSize, m_parameters.m_height) : 0;
}

unsigned long CDCTDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0) return 0;
    const unsigned long delivered =
        m_carry->Read(buffer, count, m_rowSize,
                      [this](unsigned char* rows, unsigned long wanted) { return DecodeRows(rows, wanted); });
    m_position += static_cast<long long>(delivered);
    return delivered;
}

unsigned long CDCTDecodeFilter::DecodeRows(unsigned char* buffer, unsigned long wanted) {
    if (!m_decoder || m_endOfData) return 0;
    TDCTDecoder& decoder = *m_decoder;
    unsigned long rows = 0;
    bool ended = false;
    const unsigned long rowSize = m_rowSize;
    const bool ok = Guarded(decoder.errors, [&decoder, buffer, wanted, rowSize, &rows, &ended] {
        while (rows < wanted && !ended) {
            JSAMPROW row = buffer + rows * rowSize;
            // The source never suspends; no row would mean it did.
            if (jpeg_read_scanlines(&decoder.info, &row, 1) != 1)
                ended = true;
            else
                ++rows;
            ended = ended || decoder.info.output_scanline >= decoder.info.output_height;
        }
    });
    if (!ok)
        Fail();
    else if (ended)
        m_endOfData = true;
    return rows;
}

bool CDCTDecodeFilter::OnReset() {
    if (!m_decoder) return false;
    m_carry->Clear();
    if (m_decoder->info.output_scanline == 0 && !m_endOfData) return true;
    TDCTDecoder& decoder = *m_decoder;
    if (!Guarded(decoder.errors, [&decoder] { jpeg_abort_decompress(&decoder.info); })) {
        Fail();
        return false;
    }
    if (!CBufferedDecodeFilter::OnReset()) return false;
    PointSource(&decoder.info, m_input.Get());
    if (!StartDecompress()) {
        Fail();
        return false;
    }
    return true;
}

namespace {

// Collects libjpeg's output and passes it on to the buffered output in blocks.
struct TDestination {
    jpeg_destination_mgr manager;
    CBufferedOutputStream* output;
    bool failed;
    JOCTET buffer[kNeutralBufferSize];
};

TDestination& DestinationOf(j_compress_ptr info) {
    return *reinterpret_cast<TDestination*>(info->dest);
}

void InitDestination(j_compress_ptr info) {
    TDestination& destination = DestinationOf(info);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = sizeof destination.buffer;
}

bool PassOn(TDestination& destination, size_t count) {
    destination.failed = destination.failed || destination.output->Write(destination.buffer, count) != count;
    return !destination.failed;
}

// FALSE suspends libjpeg when the target takes no more.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    TDestination& destination = DestinationOf(info);
    if (!PassOn(destination, sizeof destination.buffer)) return FALSE;
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    TDestination& destination = DestinationOf(info);
    PassOn(destination, sizeof destination.buffer - destination.manager.free_in_buffer);
    destination.output->Flush();
}

void PointDestination(j_compress_ptr info, CBufferedOutputStream* output) {
    auto* destination = static_cast<TDestination*>(
        info->mem->alloc_large(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(TDestination)));
    destination->manager.init_destination = InitDestination;
    destination->manager.empty_output_buffer = EmptyOutputBuffer;
    destination->manager.term_destination = TermDestination;
    destination->output = output;
    destination->failed = false;
    info->dest = &destination->manager;
}

void SetUpCompression(j_compress_ptr info, const CDCTParameters& parameters) {
    info->image_width = static_cast<JDIMENSION>(parameters.m_width);
    info->image_height = static_cast<JDIMENSION>(parameters.m_height);
    info->input_components = parameters.m_components;
    info->in_color_space = parameters.m_colorSpace >= 1 && parameters.m_colorSpace <= 5
                               ? static_cast<J_COLOR_SPACE>(parameters.m_colorSpace)
                               : JCS_UNKNOWN;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, parameters.m_quality, TRUE);
    info->write_JFIF_header = FALSE;
    info->write_Adobe_marker = FALSE;
    if (parameters.m_colorTransform == 1)
        jpeg_set_colorspace(info, JCS_YCbCr);
    else if (parameters.m_colorTransform == 2)
        jpeg_set_colorspace(info, JCS_YCCK);
    info->write_JFIF_header = FALSE;
    if (parameters.m_xResolution > 0 && parameters.m_yResolution > 0) {
        info->write_JFIF_header = TRUE;
        info->density_unit = 1;
        info->X_density = static_cast<UINT16>(parameters.m_xResolution + 0.5);
        info->Y_density = static_cast<UINT16>(parameters.m_yResolution + 0.5);
    }
    jpeg_start_compress(info, TRUE);
}

}  // namespace

struct TDCTEncoder {
    TErrorState errors;
    jpeg_compress_struct info{};
    bool created = false;

    ~TDCTEncoder() {
        if (created) jpeg_destroy_compress(&info);
    }
};

CDCTEncodeFilter::CDCTEncodeFilter(IByteStream* target, CDCTParameters* parameters, IErrorContext* context)
    : CBufferedEncodeFilter(target, context) {
    if (parameters) m_parameters = *parameters;
    if (!IsValidPointer(m_output)) return;
    m_encoder = std::make_unique<TDCTEncoder>();
    TDCTEncoder& encoder = *m_encoder;
    InstallErrorHooks(encoder.errors, reinterpret_cast<j_common_ptr>(&encoder.info), context,
                      m_parameters.m_strict);
    m_rowSize = static_cast<unsigned long>(std::max(m_parameters.m_width, 0)) *
                static_cast<unsigned long>(std::max(m_parameters.m_components, 0));
    const CDCTParameters& settings = m_parameters;
    CBufferedOutputStream* output = m_output.Get();
    if (!Guarded(encoder.errors, [&encoder, &settings, output] {
            jpeg_create_compress(&encoder.info);
            encoder.created = true;
            PointDestination(&encoder.info, output);
            SetUpCompression(&encoder.info, settings);
        }))
        Fail();
}

CDCTEncodeFilter::~CDCTEncodeFilter() {
    if (!m_encoder) return;
    TDCTEncoder& encoder = *m_encoder;
    if (!Guarded(encoder.errors, [&encoder] { jpeg_finish_compress(&encoder.info); })) Fail();
}

void CDCTEncodeFilter::Fail() {
    if (m_encoder) ReportPending(m_encoder->errors, m_context);
    m_encoder.reset();
}

bool CDCTEncodeFilter::OnIsValid() const {
    return m_encoder != nullptr && CBufferedEncodeFilter::OnIsValid();
}

unsigned long CDCTEncodeFilter::OnGetPreferredBufferSize() const {
    return m_encoder && m_rowSize ? PreferredSize(m_rowSize, m_parameters.m_height) : 0;
}

unsigned long CDCTEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || count == 0 || !m_encoder || m_rowSize == 0 || count < m_rowSize) return 0;
    TDCTEncoder& encoder = *m_encoder;
    const unsigned long wanted = count / m_rowSize, rowSize = m_rowSize;
    unsigned long rows = 0;
    const bool ok = Guarded(encoder.errors, [&encoder, data, wanted, rowSize, &rows] {
        while (rows < wanted) {
            JSAMPROW row = const_cast<JSAMPROW>(data + rows * rowSize);
            if (jpeg_write_scanlines(&encoder.info, &row, 1) != 1) break;
            ++rows;
        }
    });
    if (!ok) Fail();
    const unsigned long taken = rows * rowSize;
    m_position += static_cast<long long>(taken);
    return taken;
}

}  // namespace ZAZ
