// Invert filters: one pass per byte through the buffered stream's own window.
#include "radeze/bsefilterinvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ZAZ {

namespace {

// Eight bytes at a time where it can: images of a hundred megabytes pass
// through here.
void Invert(const unsigned char* from, unsigned char* to, unsigned long count) {
    // Both loops share i: for 19 bytes the word loop takes two words and stops at 16, and the byte
    // loop flips the last three.
    unsigned long i = 0;
    for (; i + sizeof(std::uint64_t) <= count; i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // Going through memcpy lets from and to have any alignment, and byte order plays no part,
        // since a complement treats each bit alone.
        std::memcpy(&word, from + i, sizeof word);
        word = ~word;
        std::memcpy(to + i, &word, sizeof word);
    }
    for (; i < count; ++i) to[i] = static_cast<unsigned char>(~from[i]);
}

}  // namespace

CInvertDecodeFilter::CInvertDecodeFilter(IByteStream* source) : CBufferedDecodeFilter(source, nullptr) {}

// Returns less than size only when the source runs dry, which also sets m_endOfData.
unsigned long CInvertDecodeFilter::OnRead(unsigned char* data, unsigned long size) {
    if (data == nullptr || size == 0 || !IsValidPointer(m_input.Get())) return 0;
    unsigned long stored = 0;
    while (stored < size) {
        const unsigned char* next = m_input->GetReadPointer();
        // An empty window is filled and the loop starts over, so that both window pointers are
        // fetched afresh after the fill.
        if (next == m_input->GetWindowEnd()) {
            if (!m_input->Fill()) {
                m_endOfData = true;
                break;
            }
            continue;
        }
        const unsigned long count =
            std::min(static_cast<unsigned long>(m_input->GetWindowEnd() - next), size - stored);
        Invert(next, data + stored, count);
        m_input->SetReadPointer(m_input->GetReadPointer() + count);
        stored += count;
    }
    m_position += static_cast<long long>(stored);
    return stored;
}

CInvertEncodeFilter::CInvertEncodeFilter(IByteStream* target) : CBufferedEncodeFilter(target, nullptr) {}

unsigned long CInvertEncodeFilter::OnWrite(const unsigned char* data, unsigned long size) {
    if (data == nullptr || size == 0 || !IsValidPointer(m_output.Get())) return 0;
    unsigned long stored = 0;
    // A byte counts only once WriteChar has taken it, so m_position and the result stop at the
    // first refusal.
    while (stored < size && !HasFailed() && m_output->WriteChar(static_cast<unsigned char>(~data[stored])))
        ++stored;
    m_position += static_cast<long long>(stored);
    return stored;
}

}  // namespace ZAZ
