// LZW filters. The decoder writes each code's string straight into the
// caller's buffer, back to front from a table of string tails and lengths;
// the encoder finds strings through an open-
// addressed hash table with double hashing.
#include "radeze/bsefilterlzw.h"

#include <algorithm>
#include <cstring>

#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kMissingEndCode = 0x80300019;
constexpr TPDFErrorCode kInvalidCode = 0x8030001A;
constexpr int kMaxWidth = 12;
// Codes above it are never defined; a full table waits for a clear code.
constexpr int kLastCode = 4094;
constexpr int kDefaultLiteralBits = 8;
constexpr unsigned long kDecoderPreferredBufferSize = 8192;
constexpr int kBitBufferBits = 64;

// Literals are bytes, and the codes above them must fit in 12 bits. An early
// change outside 0 and 1 would let codes outgrow the width they are written in.
CLZWParameters Sanitized(const CLZWParameters* parameters) {
    CLZWParameters result = IsValidPointer(parameters) ? *parameters : CLZWParameters();
    if (result.m_literalBits < 1 || result.m_literalBits > 8) result.m_literalBits = kDefaultLiteralBits;
    result.m_earlyChange = std::clamp(result.m_earlyChange, 0, 1);
    return result;
}

int LargestCodeOf(int width) {
    return (1 << width) - 1;
}

}  // namespace

// --- Decoder ------------------------------------------------------------------

CLZWDecodeFilter::CLZWDecodeFilter(IByteStream* source, CLZWParameters* parameters, IErrorContext* context)
    : CBufferedDecodeFilter(source, context), m_parameters(Sanitized(parameters)) {
    m_clearCode = 1 << m_parameters.m_literalBits;
    m_endCode = m_clearCode + 1;
    for (int literal = 0; literal < m_clearCode; ++literal)
        m_table[literal] = {
            {static_cast<unsigned char>(literal)}, -1, 1, static_cast<unsigned char>(literal)};
    RestartTable(m_cursor);
    DetectBitOrder();
    if (IsValidPointer(parameters)) *parameters = m_parameters;
}

CLZWDecodeFilter::~CLZWDecodeFilter() = default;

void CLZWDecodeFilter::DetectBitOrder() {
    // Old TIFF writers packed codes least significant bit first; their
    // leading clear code 256 shows as the bytes 00 and an odd byte, where the
    // usual order starts with 80. A lone 00 counts as that start too.
    int first = -1, second = -1;
    if (IsValidPointer(m_input)) {
        first = m_input->ReadChar();
        second = m_input->ReadChar();
        m_input->Reset();
    }
    m_parameters.m_leastSignificantBitFirst =
        m_clearCode == 256 && first == 0 && (second < 0 || second % 2 == 1);
    if (m_parameters.m_leastSignificantBitFirst) m_parameters.m_earlyChange = 0;
}

void CLZWDecodeFilter::RestartTable(TCursor& cursor) const {
    cursor.previousCode = -1;
    cursor.nextCode = m_endCode + 1;
    cursor.width = m_parameters.m_literalBits + 1;
    cursor.largestCode = LargestCodeOf(cursor.width);
}

bool CLZWDecodeFilter::OnReset() {
    m_cursor = TCursor();
    RestartTable(m_cursor);
    m_pendingStart = m_pendingEnd = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CLZWDecodeFilter::OnGetPreferredBufferSize() const {
    return kDecoderPreferredBufferSize;
}

void CLZWDecodeFilter::Fail(TPDFErrorCode code) {
    m_endOfData = true;
    IErrorContext::ReportError(m_context, new CError(code));
}

inline void CLZWDecodeFilter::Refill(TCursor& cursor) {
    // Whole bytes go into the bit buffer while they fit, so that most codes
    // take none; straight from the input's window when it holds them all.
    const int room = (kBitBufferBits - cursor.bitCount) / 8;
    const unsigned char* p = m_input->GetReadPointer();
    if (m_input->GetWindowEnd() - p >= room) {
        for (int i = 0; i < room; ++i) AddByte(cursor, p[i]);
        m_input->SetReadPointer(const_cast<unsigned char*>(p) + room);
        return;
    }
    m_cursor = cursor;
    RefillByteByByte();
    cursor = m_cursor;
}

void CLZWDecodeFilter::RefillByteByByte() {
    for (int byte; m_cursor.bitCount <= kBitBufferBits - 8 && (byte = m_input->ReadChar()) >= 0;)
        AddByte(m_cursor, static_cast<unsigned char>(byte));
}

inline bool CLZWDecodeFilter::ReadCode(TCursor& cursor, int& code) {
    if (cursor.bitCount < cursor.width) {
        Refill(cursor);
        if (cursor.bitCount < cursor.width) return false;
    }
    const std::uint64_t mask = static_cast<std::uint64_t>(cursor.largestCode);
    cursor.bitCount -= cursor.width;
    if (m_parameters.m_leastSignificantBitFirst) {
        code = static_cast<int>(cursor.bits & mask);
        cursor.bits >>= cursor.width;
    } else {
        code = static_cast<int>((cursor.bits >> cursor.bitCount) & mask);
    }
    return true;
}

inline void CLZWDecodeFilter::WriteString(int code, unsigned char* out, unsigned long room) const {
    const TEntry* table = m_table;  // kept out of the stores' reach
    const unsigned length = table[code].length;
    if (length <= kHeadBytes && room >= kHeadBytes) {
        std::memcpy(out, table[code].head, kHeadBytes);
        return;
    }
    // Beyond the head, back to front along the prefixes; table codes always
    // extend a lower code, so the walk ends at the head's code.
    const unsigned char* head = table[code].head;
    unsigned char* p = out + length;
    for (unsigned left = length; left > kHeadBytes; --left, code = table[code].prefix)
        *--p = table[code].last;
    std::memcpy(out, head, std::min(length, kHeadBytes));
}

inline void CLZWDecodeFilter::DefineCode(TCursor& cursor, unsigned char first) {
    if (cursor.previousCode < 0 || cursor.nextCode > kLastCode) return;
    const TEntry& previous = m_table[cursor.previousCode];
    TEntry& entry = m_table[cursor.nextCode];
    entry = previous;
    if (previous.length < kHeadBytes) entry.head[previous.length] = first;
    entry.prefix = static_cast<std::int16_t>(cursor.previousCode);
    entry.length = static_cast<std::uint16_t>(previous.length + 1);
    entry.last = first;
    ++cursor.nextCode;
    if (cursor.nextCode > cursor.largestCode - m_parameters.m_earlyChange && cursor.width < kMaxWidth)
        cursor.largestCode = LargestCodeOf(++cursor.width);
}

unsigned long CLZWDecodeFilter::DecodeRun(unsigned char* out, unsigned long count) {
    TCursor cursor = m_cursor;
    const int clearCode = m_clearCode;
    const int endCode = m_endCode;
    unsigned long written = 0;
    while (written < count) {
        int code;
        if (!ReadCode(cursor, code)) {
            Fail(kMissingEndCode);
            break;
        }
        if (code == endCode) {
            m_endOfData = true;
            break;
        }
        if (code == clearCode) {
            RestartTable(cursor);
            continue;
        }
        // The code about to be defined stands for the previous string
        // followed by its own first byte, so it needs a previous string; a
        // full table defines no more, and its next code cannot occur.
        const bool undefined = code == cursor.nextCode;
        if (code > cursor.nextCode ||
            (undefined && (cursor.previousCode < 0 || cursor.nextCode > kLastCode))) {
            Fail(kInvalidCode);
            break;
        }
        const int known = undefined ? cursor.previousCode : code;
        const unsigned long length = m_table[known].length + (undefined ? 1u : 0u);
        const bool fits = length <= count - written;
        unsigned char* target = fits ? out + written : m_pending;
        WriteString(known, target, fits ? count - written : kTableSize);
        const unsigned char first = m_table[known].head[0];
        if (undefined) target[length - 1] = first;
        DefineCode(cursor, first);
        cursor.previousCode = code;
        if (target == m_pending) {
            m_pendingStart = 0;
            m_pendingEnd = static_cast<int>(length);
            break;
        }
        written += length;
    }
    m_cursor = cursor;
    return written;
}

unsigned long CLZWDecodeFilter::TakePending(unsigned char* buffer, unsigned long count) {
    const unsigned long take = std::min<unsigned long>(count, m_pendingEnd - m_pendingStart);
    std::memcpy(buffer, m_pending + m_pendingStart, take);
    m_pendingStart += static_cast<int>(take);
    return take;
}

unsigned long CLZWDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || !IsValidPointer(m_input)) return 0;
    unsigned long delivered = TakePending(buffer, count);
    if (delivered < count && !m_endOfData) {
        delivered += DecodeRun(buffer + delivered, count - delivered);
        delivered += TakePending(buffer + delivered, count - delivered);
    }
    m_position += static_cast<long long>(delivered);
    return delivered;
}

// --- Encoder ------------------------------------------------------------------

CLZWEncodeFilter::CLZWEncodeFilter(IByteStream* target, CLZWParameters* parameters)
    : CBufferedEncodeFilter(target, nullptr), m_parameters(Sanitized(parameters)) {
    m_clearCode = 1 << m_parameters.m_literalBits;
    m_endCode = m_clearCode + 1;
    m_width = m_parameters.m_literalBits + 1;
    m_largestCode = LargestCodeOf(m_width);
}

CLZWEncodeFilter::~CLZWEncodeFilter() {
    if (!IsValidPointer(m_output)) return;
    if (m_prefix >= 0) {
        Emit(m_prefix);
        // The decoder defines one more entry on reading that code, and may
        // widen before it reads the end-of-data code.
        if (m_nextCode > m_endCode + 1) WidenIfDue();
    }
    Emit(m_endCode);
    if (m_bitCount > 0) m_output->WriteChar(static_cast<int>(m_bits >> 24));
}

void CLZWEncodeFilter::StartTable() {
    std::fill(std::begin(m_hashCodes), std::end(m_hashCodes), -1);
    m_width = m_parameters.m_literalBits + 1;
    m_largestCode = LargestCodeOf(m_width);
    m_nextCode = m_endCode + 1;
}

void CLZWEncodeFilter::Emit(int code) {
    m_bits |= static_cast<std::uint32_t>(code) << (32 - m_bitCount - m_width);
    m_bitCount += m_width;
    while (m_bitCount >= 8) {
        m_output->WriteChar(static_cast<int>(m_bits >> 24));
        m_bits <<= 8;
        m_bitCount -= 8;
    }
}

void CLZWEncodeFilter::WidenIfDue() {
    if (m_nextCode > m_largestCode - m_parameters.m_earlyChange && m_width < kMaxWidth)
        m_largestCode = LargestCodeOf(++m_width);
}

int CLZWEncodeFilter::FindSlot(std::uint32_t key, int index) const {
    // The step sequence visits only part of the table, which a crafted input
    // could fill; the probe count ends the search then.
    for (int probes = 0; probes < kHashSize; ++probes) {
        if (m_hashCodes[index] < 0 || m_hashKeys[index] == key) return index;
        index -= index == 0 ? 1 : kHashSize - index;
        if (index < 0) index += kHashSize;
    }
    return -1;
}

void CLZWEncodeFilter::Encode(unsigned char byte) {
    if (m_prefix < 0) {
        m_prefix = byte;
        Emit(m_clearCode);
        StartTable();
        return;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(m_prefix) | static_cast<std::uint32_t>(byte) << 12;
    const int slot = FindSlot(key, m_prefix ^ (byte << 4));
    if (slot >= 0 && m_hashCodes[slot] >= 0) {
        m_prefix = m_hashCodes[slot];
        return;
    }
    Emit(m_prefix);
    m_prefix = byte;
    if (m_nextCode > kLastCode || slot < 0) {
        Emit(m_clearCode);
        StartTable();
        return;
    }
    WidenIfDue();
    m_hashKeys[slot] = key;
    m_hashCodes[slot] = static_cast<std::int16_t>(m_nextCode++);
}

unsigned long CLZWEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || !IsValidPointer(m_output)) return 0;
    unsigned long i = 0;
    for (; i < count && !HasFailed(); ++i) Encode(data[i]);
    m_position += static_cast<long long>(i);
    return i;
}

}  // namespace ZAZ
