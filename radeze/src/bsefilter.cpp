// Filter bases: positioning defaults, the delegate cursor, and the decode and
// encode bases.
#include "radeze/bsefilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kWriteFailed = 0x80300061;

// Position arithmetic without checks wraps instead of overflowing.
long long Advance(long long position, unsigned long count) {
    // Unsigned arithmetic wraps by definition, while signed overflow would be undefined.
    return static_cast<long long>(static_cast<unsigned long long>(position) + count);
}

}  // namespace

// The length is asked for once, and just from a valid stream. The other constructor takes it from
// the caller and does not touch the stream. A negative length means unknown.
CFilter::CFilter(IByteStream* stream, IErrorContext* context) : m_stream(stream), m_context(context) {
    if (HasStream() && stream->IsValid()) m_length = stream->GetLength();
}

CFilter::CFilter(IByteStream* stream, IErrorContext* context, long long length)
    : m_stream(stream), m_length(length), m_context(context) {}

bool CFilter::OnIsValid() const {
    return HasStream() && m_stream->IsValid();
}

bool CFilter::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

long long CFilter::OnGetLength() const {
    return m_length;
}

// Moves the filter's own position and leaves the stream alone. Unlike OnSeek it does not stop at
// the length.
bool CFilter::OnSkip(unsigned long count) {
    if (count == kSkipToEnd) {
        if (m_length < 0) return false;
        m_position = m_length;
        return true;
    }
    m_position = Advance(m_position, count);
    return true;
}

bool CFilter::OnReset() {
    m_position = 0;
    return true;
}

long long CFilter::OnTell() const {
    return m_position;
}

// With a known length, negative positions count from the end and the result is clamped. For length
// 100, -10 gives 90, -200 gives 0 and 500 gives 100. With an unknown length there is no end to
// count from, so negatives fail.
bool CFilter::OnSeek(long long position) {
    if (m_length < 0) {
        if (position < 0) return false;
    } else if (position < 0) {
        position = std::max(m_length + position, 0LL);
    } else {
        position = std::min(position, m_length);
    }
    m_position = position;
    return true;
}

unsigned long CFilter::OnGetPreferredBufferSize() const {
    // Answers 1 instead of 0 without a stream, because CDecodeFilter::OnSkip sizes its scratch
    // buffer by this value.
    return HasStream() ? m_stream->GetPreferredBufferSize() : 1;
}

bool CFilter::OnIsFile() const {
    // A filter that changes the bytes must not pass for the file beneath it, as a caller could
    // then read the raw file instead.
    return m_passesBytesThrough && HasStream() && m_stream->IsFile();
}

const char* CFilter::OnGetFileName() const {
    return m_passesBytesThrough && HasStream() ? m_stream->GetFileName() : nullptr;
}

CDelegateFilter::CDelegateFilter(IByteStream* stream, const char* name)
    : CFilter(stream, nullptr), m_fileName(name ? strdup(name) : nullptr) {
    m_passesBytesThrough = true;
}

CDelegateFilter::~CDelegateFilter() {
    // The name came from strdup, so it is released with free and not with delete.
    std::free(m_fileName);
}

bool CDelegateFilter::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

long long CDelegateFilter::OnGetLength() const {
    return HasStream() ? m_stream->GetLength() : 0;
}

bool CDelegateFilter::OnSkip(unsigned long count) {
    if (count == kSkipToEnd) {
        const long long length = OnGetLength();
        if (length < 0) return false;
        m_position = length;
        return true;
    }
    m_position = Advance(m_position, count);
    return true;
}

// Any position is accepted here; the stream judges it when the next read or write seeks there.
bool CDelegateFilter::OnSeek(long long position) {
    m_position = position;
    return true;
}

const char* CDelegateFilter::OnGetFileName() const {
    return m_fileName ? m_fileName : CFilter::OnGetFileName();
}

unsigned long CDelegateFilter::OnRead(unsigned char* buffer, unsigned long count) {
    // The seek comes before each transfer because others may have moved the shared stream. The
    // cursor then advances by what was really read, so delegates on one stream can take turns.
    if (!HasStream() || !m_stream->Seek(m_position)) return 0;
    const unsigned long got = m_stream->Read(buffer, count);
    m_position = Advance(m_position, got);
    return got;
}

unsigned long CDelegateFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!HasStream() || !m_stream->Seek(m_position)) return 0;
    const unsigned long written = m_stream->Write(data, count);
    m_position = Advance(m_position, written);
    return written;
}

IByteStream* CDelegateFilter::OnDuplicate() {
    // Shares the stream but has a cursor of its own, independent of this one.
    return new CDelegateFilter(m_stream, nullptr);
}

CDecodeFilter::CDecodeFilter(IByteStream* source, IErrorContext* context) : CFilter(source, context) {}

bool CDecodeFilter::OnIsSeekable() const {
    // Seeking works by decoding, so it does not depend on a seekable source; going back just needs
    // the source to reset.
    return true;
}

long long CDecodeFilter::OnGetLength() const {
    // The decoded size is unknown until everything has been decoded.
    return -1;
}

bool CDecodeFilter::OnReset() {
    m_endOfData = false;
    m_position = 0;
    return HasStream() && m_stream->Reset();
}

bool CDecodeFilter::OnSeek(long long position) {
    if (position < 0) return false;
    // Going forward decodes and drops the difference; going back starts over. From 500, position
    // 700 skips 200 bytes, while 300 resets and skips 300.
    if (position >= m_position) return OnSkip(static_cast<unsigned long>(position - m_position));
    // Decoding again from a source that could not start over would hand out
    // the wrong bytes, so a failed reset fails the seek.
    return OnReset() && OnSkip(static_cast<unsigned long>(position));
}

bool CDecodeFilter::OnSkip(unsigned long count) {
    if (count == 0) return true;
    if (count == kSkipToEnd) {
        // Runs before the source moves, and its result is kept so that a failure here does not
        // prevent the skip.
        const bool synchronized = OnSynchronize();
        return HasStream() && m_stream->Skip(kSkipToEnd) && synchronized;
    }
    const unsigned long scratchSize = std::min(OnGetPreferredBufferSize(), count);
    // A failed allocation becomes a false result instead of an exception.
    const std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[scratchSize]);
    if (!scratch) return false;
    while (count > 0) {
        const unsigned long got = Read(scratch.get(), std::min(scratchSize, count));
        // The data ended before count bytes were passed, so the skip fails even though some were
        // consumed.
        if (got == 0) {
            m_endOfData = true;
            return false;
        }
        count -= got;
    }
    return true;
}

bool CDecodeFilter::OnSynchronize() {
    return true;
}

unsigned long CDecodeFilter::OnWrite(const unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Writing to input stream.");
    return 0;
}

CEncodeFilter::CEncodeFilter(IByteStream* target, IErrorContext* context) : CFilter(target, context) {}

bool CEncodeFilter::OnIsValid() const {
    return !m_failed && CFilter::OnIsValid();
}

// Failure is permanent: after the first one nothing more reaches the target, so its data has no
// gap followed by later bytes. An empty write succeeds even without a stream.
bool CEncodeFilter::WriteToTarget(const unsigned char* data, unsigned long count) {
    if (m_failed) return false;
    if (count == 0 || (HasStream() && m_stream->WriteAll(data, count))) return true;
    FailTarget();
    return false;
}

void CEncodeFilter::FailTarget() {
    if (m_failed) return;
    // Set before reporting, so the failure is reported once, however often this is called.
    m_failed = true;
    // Called from destructors too, which nothing may leave.
    try {
        IErrorContext::ReportError(m_context, new CError(kWriteFailed));
    } catch (...) {
    }
}

bool CEncodeFilter::OnIsSeekable() const {
    return false;
}

long long CEncodeFilter::OnGetLength() const {
    // The bytes accepted so far are the length, since the output grows with the position.
    return m_position;
}

unsigned long CEncodeFilter::OnRead(unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Reading from output stream.");
    return 0;
}

}  // namespace ZAZ
