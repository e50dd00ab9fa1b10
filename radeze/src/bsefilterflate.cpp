// Flate filters over zlib: the decoder inflates its source in blocks of the
// source's preferred size, the encoder deflates into one output buffer of the
// target's preferred size and writes it whenever it fills.
#include "radeze/bsefilterflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "radeze/bsebuffer.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kFlateErrorBase = 0x8A110000;
// The warning form of the data error: all data inflated, only the Adler-32
// checksum behind them disagrees.
constexpr TPDFErrorCode kChecksumWarning = 0x0A11FFFD;
constexpr unsigned long kDecoderPreferredBufferSize = 8192;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 9;

TPDFErrorCode FlateErrorCode(int zlibResult) {
    return kFlateErrorBase | (static_cast<TPDFErrorCode>(static_cast<signed char>(zlibResult)) & 0x7FFF);
}

void ReportFlateError(IErrorContext* context, int zlibResult) {
    IErrorContext::ReportError(context, new CFlateError(FlateErrorCode(zlibResult)));
}

// zlib counts in 32 bits; a larger request is served in part.
uInt ZlibCount(unsigned long count) {
    return static_cast<uInt>(std::min<unsigned long>(count, UINT_MAX));
}

// The source's preferred block, or its whole length when that is shorter:
// the compressed data of most streams are a few dozen bytes, and a decoder
// made for each of thousands of them would take a whole block every time.
unsigned long InputBufferSize(IByteStream& source) {
    const unsigned long preferred = std::max<unsigned long>(ZlibCount(source.GetPreferredBufferSize()), 1);
    const long long length = source.GetLength();
    return length > 0 ? static_cast<unsigned long>(std::min<long long>(length, preferred)) : preferred;
}

std::unique_ptr<unsigned char[]> AllocateBuffer(unsigned long size) {
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer) ThrowMemoryAllocateError();
    return buffer;
}

// zlib tells a wrong checksum from other data errors only by its message;
// zlib-ng keeps the same text.
bool IsChecksumMismatch(const z_stream& zlib) {
    return zlib.msg != nullptr && std::strcmp(zlib.msg, "incorrect data check") == 0;
}

// A thread keeps the zlib state of its last finished coder of each kind for
// the next one, which a reset makes as good as new: a fresh deflate state
// allocates, faults in and frees about 400 KB, a fresh inflate state 40 KB,
// and a writer compresses its object streams of some 15 KB by the hundred,
// as a reader decodes by the thousand the object streams of files that give
// each object one. End is zlib's deflateEnd or inflateEnd; Kinds the kinds
// told apart.
template <int (*End)(z_streamp), std::size_t Kinds>
class CKeptStates {
public:
    CKeptStates() = default;
    CKeptStates(const CKeptStates&) = delete;
    CKeptStates& operator=(const CKeptStates&) = delete;
    ~CKeptStates() {
        for (std::unique_ptr<z_stream>& state : m_states)
            if (state) End(state.get());
    }

    static CKeptStates& OfThisThread() {
        thread_local CKeptStates states;
        return states;
    }

    // The kept state of kind after reset (zlib's reset of it, with its
    // arguments bound); null when none is kept or the reset fails.
    template <class Reset>
    std::unique_ptr<z_stream> Take(std::size_t kind, Reset reset) {
        std::unique_ptr<z_stream> state = std::move(m_states[kind]);
        if (state && reset(state.get()) != Z_OK) {
            End(state.get());
            state.reset();
        }
        return state;
    }

    // Keeps a state of kind, or ends it when one is kept.
    void Keep(std::unique_ptr<z_stream> state, std::size_t kind) {
        std::unique_ptr<z_stream>& slot = m_states[kind];
        if (slot)
            End(state.get());
        else
            slot = std::move(state);
    }

private:
    std::unique_ptr<z_stream> m_states[Kinds];
};

// Deflate states by raw and fast, inflate states by raw.
using CKeptDeflateStates = CKeptStates<deflateEnd, 4>;
using CKeptInflateStates = CKeptStates<inflateEnd, 2>;

std::size_t DeflateKind(bool raw, bool fast) {
    return (raw ? 2 : 0) + (fast ? 1 : 0);
}

std::size_t InflateKind(int windowBits) {
    return windowBits < 0 ? 1 : 0;
}

}  // namespace

CFlateError* CFlateError::Clone() const {
    return new CFlateError(*this);
}

// --- Decoder ------------------------------------------------------------------

CFlateDecodeFilter::CFlateDecodeFilter(IByteStream* source, IErrorContext* context, bool raw)
    : CDecodeFilter(source, context), m_windowBits(raw ? -kWindowBits : kWindowBits) {
    if (!HasStream() || !m_stream->IsValid()) return;
    m_inputBufferSize = InputBufferSize(*m_stream);
    m_inputBuffer = AllocateBuffer(m_inputBufferSize);
    const int windowBits = m_windowBits;
    // A reset keeps the input the last decoder left unread, from a buffer
    // gone with it.
    m_zlib = CKeptInflateStates::OfThisThread().Take(InflateKind(windowBits), [windowBits](z_streamp state) {
        state->next_in = nullptr;
        state->avail_in = 0;
        return inflateReset2(state, windowBits);
    });
    if (m_zlib) return;
    m_zlib = std::make_unique<z_stream>();
    m_lastResult = inflateInit2(m_zlib.get(), m_windowBits);
    if (m_lastResult < 0) {
        Report(m_lastResult);
        m_zlib.reset();
        m_endOfData = true;
    }
}

CFlateDecodeFilter::~CFlateDecodeFilter() {
    if (m_zlib) CKeptInflateStates::OfThisThread().Keep(std::move(m_zlib), InflateKind(m_windowBits));
}

bool CFlateDecodeFilter::OnIsValid() const {
    return m_zlib && m_lastResult >= 0;
}

unsigned long CFlateDecodeFilter::OnGetPreferredBufferSize() const {
    return kDecoderPreferredBufferSize;
}

void CFlateDecodeFilter::Report(int zlibResult) {
    ReportFlateError(m_context, zlibResult);
}

bool CFlateDecodeFilter::FillInput() {
    m_lastSourceRead = HasStream() ? m_stream->Read2(m_inputBuffer.get(), m_inputBufferSize) : -1;
    if (m_lastSourceRead <= 0) return false;
    m_zlib->next_in = m_inputBuffer.get();
    m_zlib->avail_in = static_cast<uInt>(m_lastSourceRead);
    return true;
}

bool CFlateDecodeFilter::RecoverFromDamage(int result) {
    if (result != Z_DATA_ERROR) {
        Report(result);
        return false;
    }
    // Data written with full flushes can be picked up again at the next
    // flush point; zlib keeps searching for it as long as it is fed input.
    if (inflateSync(m_zlib.get()) != Z_OK) {
        Report(Z_DATA_ERROR);
        m_searchingFlushPoint = true;
    }
    return true;
}

long CFlateDecodeFilter::OnRead2(unsigned char* buffer, unsigned long count) {
    if (count == 0 || !buffer || m_endOfData) return 0;
    if (!m_zlib) {
        m_lastSourceRead = -1;
        return -1;
    }
    z_stream& zlib = *m_zlib;
    zlib.next_out = buffer;
    zlib.avail_out = ZlibCount(count);
    const uInt window = zlib.avail_out;
    while (zlib.avail_out != 0) {
        if (zlib.avail_in == 0 && !m_sourceEnded && !FillInput()) {
            if (m_lastSourceRead < 0) return -1;
            // zlib may still hold output of input it has already taken.
            m_sourceEnded = true;
        }
        if (m_searchingFlushPoint) {
            if (m_sourceEnded) {
                m_endOfData = true;
                break;
            }
            if (inflateSync(&zlib) != Z_OK) continue;
            m_searchingFlushPoint = false;
        }
        m_lastResult = inflate(&zlib, Z_SYNC_FLUSH);
        if (m_lastResult == Z_OK) continue;
        if (m_lastResult == Z_BUF_ERROR && m_sourceEnded) {
            // Data cut short delivers what it held, without a report.
            m_lastResult = Z_OK;
            m_endOfData = true;
            break;
        }
        if (m_lastResult == Z_DATA_ERROR && IsChecksumMismatch(zlib)) {
            // Every byte was delivered before the checksum: the data stand.
            IErrorContext::ReportError(m_context, new CFlateError(kChecksumWarning));
            m_lastResult = Z_STREAM_END;
            m_endOfData = true;
            break;
        }
        // Z_STREAM_END, Z_NEED_DICT (no dictionary can be supplied) or a
        // failure that cannot be recovered from.
        if (m_lastResult > 0 || !RecoverFromDamage(m_lastResult)) {
            m_endOfData = true;
            break;
        }
    }
    const uInt produced = window - zlib.avail_out;
    m_position += produced;
    return static_cast<long>(produced);
}

unsigned long CFlateDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    const long got = OnRead2(buffer, count);
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

bool CFlateDecodeFilter::OnReset() {
    bool restarted = true;
    if (m_zlib) {
        m_zlib->avail_in = 0;
        m_sourceEnded = false;
        m_searchingFlushPoint = false;
        // The format is named again: searching for a flush point before the
        // header was read switches zlib to raw data for good.
        m_lastResult = inflateReset2(m_zlib.get(), m_windowBits);
        if (m_lastResult != Z_OK) {
            Report(m_lastResult);
            restarted = false;
        }
    }
    const bool sourceReset = CDecodeFilter::OnReset();
    if (!restarted) m_endOfData = true;
    return restarted && sourceReset;
}

bool CFlateDecodeFilter::OnSynchronize() {
    unsigned char scratch[4096];
    while (!m_endOfData) {
        if (OnRead(scratch, sizeof scratch) == 0) return m_endOfData;
    }
    return true;
}

// --- Encoder ------------------------------------------------------------------

CFlateEncodeFilter::CFlateEncodeFilter(IByteStream* target, IErrorContext* context, bool raw, bool fast)
    : CEncodeFilter(target, context), m_raw(raw), m_fast(fast) {
    if (!HasStream() || !m_stream->IsValid()) return;
    m_zlib = CKeptDeflateStates::OfThisThread().Take(DeflateKind(raw, fast), deflateReset);
    if (!m_zlib) {
        m_zlib = std::make_unique<z_stream>();
        m_lastResult = deflateInit2(m_zlib.get(), fast ? 1 : Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                    raw ? -kWindowBits : kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    }
    if (m_lastResult < 0) {
        Report(m_lastResult);
        return;
    }
    m_initialized = true;
    m_outputBufferSize = std::max<unsigned long>(ZlibCount(m_stream->GetPreferredBufferSize()), 1);
    m_outputBuffer = AllocateBuffer(m_outputBufferSize);
    m_zlib->next_out = m_outputBuffer.get();
    m_zlib->avail_out = static_cast<uInt>(m_outputBufferSize);
}

CFlateEncodeFilter::~CFlateEncodeFilter() {
    if (!m_initialized) return;
    try {
        Finish();
    } catch (...) {
        try {
            Report(Z_STREAM_ERROR);
        } catch (...) {
            // Nothing may leave a destructor; the error is lost.
        }
    }
    if (m_lastResult == Z_STREAM_END) {
        CKeptDeflateStates::OfThisThread().Keep(std::move(m_zlib), DeflateKind(m_raw, m_fast));
        return;
    }
    const int result = deflateEnd(m_zlib.get());
    // Data cut off by a failed target were reported as that.
    if (result < 0 && !HasFailed()) {
        try {
            Report(result);
        } catch (...) {
        }
    }
}

bool CFlateEncodeFilter::OnIsValid() const {
    return m_initialized && m_lastResult >= 0 && CEncodeFilter::OnIsValid();
}

void CFlateEncodeFilter::Report(int zlibResult) {
    ReportFlateError(m_context, zlibResult);
}

bool CFlateEncodeFilter::FlushFullOutput() {
    if (m_zlib->avail_out != 0) return true;
    if (!WriteToTarget(m_outputBuffer.get(), m_outputBufferSize)) return false;
    m_zlib->next_out = m_outputBuffer.get();
    m_zlib->avail_out = static_cast<uInt>(m_outputBufferSize);
    return true;
}

unsigned long CFlateEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (count == 0 || !data || !m_initialized || HasFailed()) return 0;
    z_stream& zlib = *m_zlib;
    zlib.next_in = const_cast<Bytef*>(data);
    zlib.avail_in = ZlibCount(count);
    const uInt offered = zlib.avail_in;
    while (zlib.avail_in != 0 && FlushFullOutput()) {
        m_lastResult = deflate(&zlib, Z_NO_FLUSH);
        if (m_lastResult < 0) {
            Report(m_lastResult);
            break;
        }
    }
    const uInt consumed = offered - zlib.avail_in;
    zlib.avail_in = 0;
    m_position += consumed;
    return consumed;
}

void CFlateEncodeFilter::Finish() {
    z_stream& zlib = *m_zlib;
    zlib.avail_in = 0;
    while (FlushFullOutput()) {
        m_lastResult = deflate(&zlib, Z_FINISH);
        if (m_lastResult < 0) Report(m_lastResult);
        if (m_lastResult < 0 || m_lastResult == Z_STREAM_END) break;
    }
    WriteToTarget(m_outputBuffer.get(), static_cast<unsigned long>(zlib.next_out - m_outputBuffer.get()));
}

}  // namespace ZAZ
