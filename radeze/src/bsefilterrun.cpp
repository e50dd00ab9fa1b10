/*
 * Run-length coding in both directions: OnRead expands runs from the source, and OnWrite gathers
 * bytes into runs for the target. A length byte below 128 announces literal bytes, one above 128 a
 * single byte to repeat, and 128 itself ends the data. The decoder remembers the open run in
 * m_runState and m_bytesLeft, so a run may be spread over several reads. The encoder holds its
 * open run in m_runs until it ends, and the destructor writes the rest with the end marker, so the
 * output is complete only once the filter is destroyed.
 */
#include "radeze/bsefilterrun.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZAZ {

namespace {

constexpr int kEndOfData = 128;

}  // namespace

CRunLengthDecodeFilter::CRunLengthDecodeFilter(IByteStream* source, IErrorContext* context)
    : CBufferedDecodeFilter(source, context) {}

CRunLengthDecodeFilter::~CRunLengthDecodeFilter() = default;

bool CRunLengthDecodeFilter::OnReset() {
    m_runState = 0;
    m_bytesLeft = 0;
    m_repeatByte = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CRunLengthDecodeFilter::OnGetPreferredBufferSize() const {
    return kNeutralBufferSize;
}

bool CRunLengthDecodeFilter::StartRun() {
    const int length = m_input->ReadChar();
    if (length < 0) return EndOfInput();
    m_runState = length;
    if (length == kEndOfData) {
        m_endOfData = true;
        return false;
    }
    if (length < kEndOfData) {
        // A length of 4 announces 5 literal bytes, which stay in the source until OnRead copies
        // them.
        m_bytesLeft = length + 1;
        return true;
    }
    const int repeat = m_input->ReadChar();
    if (repeat < 0) return EndOfInput();
    m_repeatByte = static_cast<unsigned char>(repeat);
    // 255 stands for 2 copies and 129 for 128, the longest repeat.
    m_bytesLeft = 257 - length;
    return true;
}

bool CRunLengthDecodeFilter::EndOfInput() {
    m_runState = -1;
    m_bytesLeft = 0;
    m_endOfData = true;
    return false;
}

unsigned long CRunLengthDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!IsValidPointer(m_input) || !buffer) return 0;
    unsigned long delivered = 0;
    while (delivered < count) {
        // A new run is opened only when the last one is used up and the end has not been seen.
        if (m_bytesLeft == 0 && (m_endOfData || !StartRun())) break;
        const unsigned long take =
            std::min<unsigned long>(static_cast<unsigned long>(m_bytesLeft), count - delivered);
        if (m_runState < kEndOfData) {
            const unsigned long got = m_input->Read(buffer + delivered, take);
            delivered += got;
            m_bytesLeft -= static_cast<int>(got);
            // A literal run cut off by the end of the data ends there.
            if (got < take) {
                EndOfInput();
                break;
            }
        } else {
            std::memset(buffer + delivered, m_repeatByte, take);
            delivered += take;
            m_bytesLeft -= static_cast<int>(take);
        }
    }
    m_position += static_cast<long long>(delivered);
    return delivered;
}

bool CRunLengthDecodeFilter::OnSynchronize() {
    if (m_endOfData) return true;
    if (!IsValidPointer(m_input)) return false;
    m_endOfData = true;
    return m_input->SkipPast(kEndOfData);
}

bool CRunBuilder::WriteRun(CBufferedOutputStream* output, int count) {
    // A single byte goes out as a literal whatever m_literal says, because Append sets that flag
    // at the second byte and until then it may still describe the run before.
    if (m_literal || count == 1) {
        if (!output->WriteChar(count - 1)) return false;
        for (int i = 0; i < count; ++i) output->WriteChar(m_pending[i]);
        return true;
    }
    return output->WriteChar(257 - count) && output->WriteChar(m_pending[0]);
}

bool CRunBuilder::Append(CBufferedOutputStream* output, unsigned char byte) {
    m_pending[m_pendingCount++] = byte;
    const int n = m_pendingCount;
    if (n == 2) m_literal = m_pending[0] != m_pending[1];
    if (n < 2) return true;
    // For A B C C the literal A B is written and C C stays pending; for A A B the repeat of A is
    // written and B stays pending.
    const bool equalsPrevious = m_pending[n - 1] == m_pending[n - 2];
    if (m_literal && equalsPrevious) {
        // The two equal bytes leave the literal run and begin a repeat run.
        const bool written = WriteRun(output, n - 2);
        m_pending[0] = m_pending[1] = byte;
        m_pendingCount = 2;
        m_literal = false;
        return written;
    }
    if (!m_literal && !equalsPrevious) {
        const bool written = WriteRun(output, n - 1);
        m_pending[0] = byte;
        m_pendingCount = 1;
        return written;
    }
    if (n < kMaxRun) return true;
    m_pendingCount = 0;
    return WriteRun(output, n);
}

bool CRunBuilder::Finish(CBufferedOutputStream* output) {
    // The count is cleared before the write, so a second call adds nothing.
    const int count = std::exchange(m_pendingCount, 0);
    return count == 0 || WriteRun(output, count);
}

CRunLengthEncodeFilter::CRunLengthEncodeFilter(IByteStream* target)
    : CBufferedEncodeFilter(target, nullptr) {}

CRunLengthEncodeFilter::~CRunLengthEncodeFilter() {
    if (!IsValidPointer(m_output)) return;
    // The pending run must come before the end marker, because a decoder stops there.
    m_runs.Finish(m_output);
    m_output->WriteChar(kEndOfData);
}

unsigned long CRunLengthEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!IsValidPointer(m_output) || !data) return 0;
    unsigned long handled = 0;
    while (handled < count && !HasFailed()) {
        if (!m_runs.Append(m_output, data[handled++])) break;
    }
    // Counts the bytes given to Append, some of which may still be pending rather than in the
    // target.
    m_position += static_cast<long long>(handled);
    return handled;
}

}  // namespace ZAZ
