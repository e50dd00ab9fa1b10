/*
 * Decodes and encodes PackBits run-length data as stream filters. The decoder keeps the current
 * run in m_control, m_count and m_repeatByte, so a run can span several reads; StartRun loads the
 * next one when m_count reaches 0. The encoder takes whole rows only and starts its runs afresh
 * for each.
 */
#include "cvrntiff/tifpackbits.h"

#include <algorithm>
#include <cstring>

#include "radeze/bsefilterrun.h"

namespace TIFF {
namespace {

constexpr int kNoOperation = 128;
// What a run delivers for each byte the input no longer holds.
constexpr unsigned char kMissingByte = 0xFF;

}  // namespace

CPackBitsDecodeFilter::CPackBitsDecodeFilter(ZAZ::IByteStream* source)
    : CBufferedDecodeFilter(source, nullptr) {}

bool CPackBitsDecodeFilter::OnReset() {
    m_control = 0;
    m_count = 0;
    m_repeatByte = 0;
    return CBufferedDecodeFilter::OnReset();
}

void CPackBitsDecodeFilter::StartRun() {
    const int control = m_input->ReadChar();
    if (control < 0) {
        m_control = -1;
        m_count = 0;
        return;
    }
    // A no-operation byte leaves m_count at 0, so OnRead simply asks for the next run.
    if (control == kNoOperation) return;
    m_control = control;
    if (control < kNoOperation) {
        // Control 2 announces 3 literal bytes.
        m_count = control + 1;
        return;
    }
    const int repeat = m_input->ReadChar();
    m_repeatByte = repeat < 0 ? kMissingByte : static_cast<unsigned char>(repeat);
    // Control 254 repeats the next byte 3 times.
    m_count = 257 - control;
}

unsigned long CPackBitsDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (count == 0 || !buffer) return 0;
    unsigned long produced = 0;
    while (produced < count) {
        if (m_count == 0) {
            // The end is looked at only between runs, so a run that has begun is delivered in
            // full.
            if (m_endOfData) break;
            if (!m_input || m_input->IsAtEnd()) {
                m_endOfData = true;
                break;
            }
            StartRun();
            continue;
        }
        const unsigned long take =
            std::min<unsigned long>(static_cast<unsigned long>(m_count), count - produced);
        unsigned long got = 0;
        if (m_control < kNoOperation) got = m_input->Read(buffer + produced, take);
        const unsigned char fill = m_control < kNoOperation ? kMissingByte : m_repeatByte;
        // Completes a literal run that the input cuts short, and writes all of a repeated run, for
        // which got is 0.
        std::memset(buffer + produced + got, fill, take - got);
        produced += take;
        m_count -= static_cast<int>(take);
    }
    m_position += static_cast<long long>(produced);
    return produced;
}

CPackBitsEncodeFilter::CPackBitsEncodeFilter(ZAZ::IByteStream* target, unsigned long rowLength)
    : CBufferedEncodeFilter(target, nullptr), m_rowLength(rowLength) {}

bool CPackBitsEncodeFilter::OnIsValid() const {
    return m_rowLength != 0 && CBufferedEncodeFilter::OnIsValid();
}

// Rounds the neutral size down to whole rows, as OnWrite leaves a partial row unconsumed; a longer
// row gets a buffer of its own length.
unsigned long CPackBitsEncodeFilter::OnGetPreferredBufferSize() const {
    if (m_rowLength == 0) return ZAZ::kNeutralBufferSize;
    if (m_rowLength > ZAZ::kNeutralBufferSize) return m_rowLength;
    return m_rowLength * (ZAZ::kNeutralBufferSize / m_rowLength);
}

// The builder is local to the row and finished here, so no run crosses a row boundary, as TIFF
// requires.
bool CPackBitsEncodeFilter::EncodeRow(const unsigned char* row) {
    ZAZ::CRunBuilder runs;
    for (unsigned long i = 0; i < m_rowLength; ++i) {
        if (!runs.Append(m_output, row[i])) return false;
    }
    return runs.Finish(m_output);
}

unsigned long CPackBitsEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || m_rowLength == 0 || !m_output) return 0;
    unsigned long consumed = 0;
    // Stops at the first row that fails; the return value counts only rows encoded before it.
    while (count - consumed >= m_rowLength && !HasFailed() && EncodeRow(data + consumed))
        consumed += m_rowLength;
    m_position += static_cast<long long>(consumed);
    return consumed;
}

}  // namespace TIFF
