/*
 * Decodes ASCII85 text into bytes and encodes bytes as such text, four bytes to five base-85
 * digits. Reads pull characters through DecodeGroup until a group stands in m_value, then hand its
 * bytes out from the top, so a group may be split between calls. Writes collect bytes in m_value
 * and emit a full group only when a further byte arrives. The encoder's destructor writes the last
 * group and the end marker, so the text is complete only once the encoder is destroyed.
 */
#include "radeze/bsefilterascii85.h"

#include <cstdint>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kGroupTooLarge = 0x80300002;
constexpr TPDFErrorCode kZInsideGroup = 0x80300003;
constexpr TPDFErrorCode kSingleDigitGroup = 0x80300004;
constexpr TPDFErrorCode kInvalidCharacter = 0x80300005;
constexpr TPDFErrorCode kMissingEnd = 0x80300006;

// Digit values are offsets from "!", so "!" stands for 0 and "u" for 84.
constexpr int kFirstDigit = '!';
constexpr int kLastDigit = 'u';
constexpr int kEndMarker = '~';

}  // namespace

CASCII85DecodeFilter::CASCII85DecodeFilter(IByteStream* source, IErrorContext* context)
    : CBufferedDecodeFilter(source, context) {}

CASCII85DecodeFilter::~CASCII85DecodeFilter() = default;

bool CASCII85DecodeFilter::OnReset() {
    m_value = 0;
    m_pending = 0;
    m_digits = 0;
    return CBufferedDecodeFilter::OnReset();
}

// Group values are worked out in 64 bits, so no digit can wrap them unseen.
void CASCII85DecodeFilter::SetValue(std::uint64_t value) {
    if (value > UINT32_MAX) IErrorContext::ReportError(m_context, new CError(kGroupTooLarge));
    // A group too large is taken modulo 2^32, as other readers decode it.
    m_value = static_cast<std::uint32_t>(value);
}

void CASCII85DecodeFilter::AddDigit(int digit) {
    // Four digits reach at most 85^4 - 1 = 52200624, so only the fifth can exceed 32 bits: "uuuuu"
    // gives 4437053124, which is reported and kept as 142085828.
    SetValue(std::uint64_t{m_value} * 85 + static_cast<std::uint64_t>(digit));
    if (++m_digits == 5) {
        m_pending = 4;
        m_digits = 0;
    }
}

void CASCII85DecodeFilter::FinishPartialGroup() {
    // The missing digits count as "u", the group yields one byte less than
    // the digits read.
    static constexpr std::uint64_t kScale[] = {0, 0, 614125, 7225, 85};
    if (m_digits == 1) {
        IErrorContext::ReportError(m_context, new CError(kSingleDigitGroup));
    } else if (m_digits > 1) {
        // Scaling by 85^(5 - m_digits) and adding one less than that appends the missing digits as
        // 84. For "5l" the value 20 * 85 + 75 = 1775 becomes 1090685999, whose top byte 0x41 is
        // the one byte delivered.
        SetValue(std::uint64_t{m_value} * kScale[m_digits] + kScale[m_digits] - 1);
        m_pending = m_digits - 1;
    }
    m_digits = 0;
    m_endOfData = true;
}

void CASCII85DecodeFilter::DecodeGroup() {
    while (m_pending == 0 && !m_endOfData) {
        const int c = m_input->ReadChar();
        if (c >= kFirstDigit && c <= kLastDigit) {
            AddDigit(c - kFirstDigit);
        } else if (c == 'z') {
            if (m_digits == 0) {
                m_value = 0;
                m_pending = 4;
            } else {
                // The "z" is dropped and the digits read so far stay, so the group goes on with
                // the next character.
                IErrorContext::ReportError(m_context, new CError(kZInsideGroup));
            }
        } else if (c == kEndMarker) {
            FinishPartialGroup();
            m_input->ReadChar();  // normally ">"
        } else if (c < 0) {
            IErrorContext::ReportError(m_context, new CError(kMissingEnd));
            // Data without an end marker still yield the bytes of their last partial group.
            FinishPartialGroup();
        } else if (c > ' ') {
            // Characters up to the space are passed over silently; others outside the alphabet are
            // reported and then skipped too.
            IErrorContext::ReportError(m_context, new CError(kInvalidCharacter));
        }
    }
}

unsigned long CASCII85DecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!IsValidPointer(m_input) || !buffer) return 0;
    unsigned long delivered = 0;
    while (delivered < count) {
        if (m_pending == 0) {
            DecodeGroup();
            if (m_pending == 0) break;
        }
        buffer[delivered++] = static_cast<unsigned char>(m_value >> 24);
        // Four shifts leave m_value at 0, which AddDigit relies on when it starts the next group
        // without clearing it.
        m_value <<= 8;
        --m_pending;
    }
    m_position += static_cast<long long>(delivered);
    return delivered;
}

bool CASCII85DecodeFilter::OnSynchronize() {
    if (m_endOfData) return true;
    if (!IsValidPointer(m_input)) return false;
    m_endOfData = true;
    if (!m_input->SkipPast(kEndMarker)) {
        IErrorContext::ReportError(m_context, new CError(kMissingEnd));
        return false;
    }
    m_input->ReadChar();
    return true;
}

CASCII85EncodeFilter::CASCII85EncodeFilter(IByteStream* target) : CBufferedEncodeFilter(target, nullptr) {}

CASCII85EncodeFilter::~CASCII85EncodeFilter() {
    if (!IsValidPointer(m_output)) return;
    if (m_bytes > 0) {
        // Zero bytes fill the group from below, and n bytes need n + 1 digits: 0x41 alone becomes
        // 0x41000000, whose first two digits are "5l".
        m_value <<= 8 * (4 - m_bytes);
        WriteDigits(m_bytes + 1);
    }
    m_output->WriteChar('~');
    m_output->WriteChar('>');
}

void CASCII85EncodeFilter::WriteDigits(int digits) {
    char text[5];
    std::uint32_t value = m_value;
    for (int k = 4; k >= 0; --k) {
        text[k] = static_cast<char>(value % 85 + kFirstDigit);
        value /= 85;
    }
    for (int k = 0; k < digits; ++k) m_output->WriteChar(text[k]);
}

unsigned long CASCII85EncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!IsValidPointer(m_output) || !data) return 0;
    unsigned long i = 0;
    for (; i < count && !HasFailed(); ++i) {
        // A full group waits for the next byte: at the end it is written out
        // in five digits, never as "z".
        if (m_bytes == 4) {
            if (m_value == 0)
                m_output->WriteChar('z');
            else
                WriteDigits(5);
            m_value = 0;
            m_bytes = 0;
        }
        m_value = m_value << 8 | data[i];
        ++m_bytes;
    }
    m_position += static_cast<long long>(i);
    return i;
}

}  // namespace ZAZ
