/*
 * Turns pairs of hexadecimal digits into bytes and bytes into such pairs. Decoding ends at ">", at
 * the end of the source or at an invalid character, and m_endOfData then keeps later reads from
 * touching the source. Encoding wraps its lines by a column count kept between writes and leaves
 * the closing ">" to the destructor, so the text is complete only once the encoder is destroyed.
 */
#include "radeze/bsefilterasciihex.h"

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kInvalidHexCharacter = 0x80300007;
constexpr int kEndMarker = '>';
constexpr int kDigitsPerLine = 160;

}  // namespace

CASCIIHexDecodeFilter::CASCIIHexDecodeFilter(IByteStream* source, IErrorContext* context)
    : CBufferedDecodeFilter(source, context) {}

CASCIIHexDecodeFilter::~CASCIIHexDecodeFilter() = default;

unsigned long CASCIIHexDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!IsValidPointer(m_input) || !buffer) return 0;
    unsigned long delivered = 0;
    // A local is enough: the loop stops on a full buffer only when no digit waits, and the end of
    // the data settles a waiting one.
    int high = -1;  // the first digit of a pair, while its second is awaited
    while (!m_endOfData && delivered < count) {
        const int c = m_input->ReadChar();
        const int value = HexDigitValue(c);
        if (value >= 0) {
            if (high < 0) {
                high = value;
            } else {
                buffer[delivered++] = static_cast<unsigned char>(high << 4 | value);
                high = -1;
            }
            continue;
        }
        if (c >= 0 && c <= ' ') continue;
        // ">", the end of the source or an invalid character ends the data; a
        // lone last digit counts as followed by 0 however they end.
        if (c > ' ' && c != kEndMarker)
            IErrorContext::ReportError(m_context, new CError(kInvalidHexCharacter));
        // The loop condition has left room for this byte. "4A7>" gives 0x4A and 0x70.
        if (high >= 0) buffer[delivered++] = static_cast<unsigned char>(high << 4);
        m_endOfData = true;
    }
    m_position += static_cast<long long>(delivered);
    return delivered;
}

bool CASCIIHexDecodeFilter::OnSynchronize() {
    if (m_endOfData) return true;
    if (!IsValidPointer(m_input)) return false;
    m_endOfData = true;
    return m_input->SkipPast(kEndMarker);
}

CASCIIHexEncodeFilter::CASCIIHexEncodeFilter(IByteStream* target) : CBufferedEncodeFilter(target, nullptr) {}

CASCIIHexEncodeFilter::~CASCIIHexEncodeFilter() {
    if (IsValidPointer(m_output)) m_output->WriteChar(kEndMarker);
}

unsigned long CASCIIHexEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!IsValidPointer(m_output) || !data) return 0;
    unsigned long handled = 0;
    while (handled < count && !HasFailed()) {
        const unsigned char byte = data[handled++];
        if (!m_output->WriteChar(kDigits[byte >> 4]) || !m_output->WriteChar(kDigits[byte & 0xF])) break;
        m_column += 2;
        // 80 bytes fill a line. The limit has to stay even, as a column moving in steps of 2 would
        // otherwise jump past it.
        if (m_column == kDigitsPerLine) {
            m_column = 0;
            if (!m_output->WriteChar('\n')) break;
        }
    }
    m_position += static_cast<long long>(handled);
    return handled;
}

}  // namespace ZAZ
