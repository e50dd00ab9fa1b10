// LZW filters. The decoder writes each code's string straight into the
// caller's buffer, back to front from a table of string tails and lengths;
// the encoder finds strings through an open-
// addressed hash table with double hashing.
#include "radeze/bsefilterlzw.h"

#include <algorithm>
#include <bit>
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

// A string's head word holds its bytes in memory order, whatever the host's.
using THead = CLZWDecodeFilter::THead;
constexpr unsigned kTopByteShift = 8 * (sizeof(THead) - 1);

THead WithByte(THead head, unsigned index, unsigned char byte) {
    const unsigned shift = std::endian::native == std::endian::little ? 8 * index : kTopByteShift - 8 * index;
    return head | static_cast<THead>(static_cast<THead>(byte) << shift);
}

unsigned char FirstByte(THead head) {
    return static_cast<unsigned char>(std::endian::native == std::endian::little ? head
                                                                                 : head >> kTopByteShift);
}

// Eight bytes in one load, turned into the order asked for.
std::uint64_t WordOf(const unsigned char* p, std::endian order) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return order == std::endian::native ? word : __builtin_bswap64(word);
}

}  // namespace

// --- Decoder ------------------------------------------------------------------

CLZWDecodeFilter::CLZWDecodeFilter(IByteStream* source, CLZWParameters* parameters, IErrorContext* context)
    : CBufferedDecodeFilter(source, context), m_parameters(Sanitized(parameters)) {
    m_clearCode = 1 << m_parameters.m_literalBits;
    m_endCode = m_clearCode + 1;
    for (int literal = 0; literal < m_clearCode; ++literal) {
        const auto byte = static_cast<unsigned char>(literal);
        m_heads[literal] = WithByte(0, 0, byte);
        m_lengths[literal] = 1;
        m_prefixes[literal] = -1;
        m_lasts[literal] = byte;
    }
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
    SetWidth(cursor, m_parameters.m_literalBits + 1);
}

void CLZWDecodeFilter::SetWidth(TCursor& cursor, int width) const {
    cursor.width = width;
    cursor.largestCode = LargestCodeOf(width);
    // The widest codes never widen.
    cursor.widenAbove = width < kMaxWidth ? cursor.largestCode - m_parameters.m_earlyChange : kTableSize;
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

template <bool kLeastSignificantFirst>
inline void CLZWDecodeFilter::Refill(TCursor& cursor) {
    // As many whole bytes as fit below the buffer's top bit, in one load
    // straight from the input's window when it holds a word; a refill comes
    // only when fewer bits than a code are left, so that is six or seven.
    const unsigned char* p = m_input->GetReadPointer();
    if (m_input->GetWindowEnd() - p >= 8) {
        const int takenBits = (kBitBufferBits - 1 - cursor.bitCount) & ~7;
        if constexpr (kLeastSignificantFirst) {
            const std::uint64_t mask = (std::uint64_t{1} << takenBits) - 1;
            cursor.bits |= (WordOf(p, std::endian::little) & mask) << cursor.bitCount;
        } else {
            cursor.bits =
                (cursor.bits << takenBits) | (WordOf(p, std::endian::big) >> (kBitBufferBits - takenBits));
        }
        cursor.bitCount += takenBits;
        m_input->SetReadPointer(const_cast<unsigned char*>(p) + takenBits / 8);
        return;
    }
    m_cursor = cursor;
    RefillByteByByte<kLeastSignificantFirst>();
    cursor = m_cursor;
}

template <bool kLeastSignificantFirst>
void CLZWDecodeFilter::RefillByteByByte() {
    for (int byte; m_cursor.bitCount <= kBitBufferBits - 8 && (byte = m_input->ReadChar()) >= 0;)
        AddByte<kLeastSignificantFirst>(m_cursor, static_cast<unsigned char>(byte));
}

template <bool kLeastSignificantFirst>
inline bool CLZWDecodeFilter::ReadCode(TCursor& cursor, int& code) {
    if (cursor.bitCount < cursor.width) {
        Refill<kLeastSignificantFirst>(cursor);
        if (cursor.bitCount < cursor.width) return false;
    }
    const std::uint64_t mask = static_cast<std::uint64_t>(cursor.largestCode);
    cursor.bitCount -= cursor.width;
    if constexpr (kLeastSignificantFirst) {
        code = static_cast<int>(cursor.bits & mask);
        cursor.bits >>= cursor.width;
    } else {
        code = static_cast<int>((cursor.bits >> cursor.bitCount) & mask);
    }
    return true;
}

unsigned char* CLZWDecodeFilter::WriteString(int code, unsigned long length, unsigned char* next,
                                             unsigned long room) {
    unsigned char* target = next;
    if (length > room) {
        target = m_pending;
        room = kTableSize;
    }
    // In locals, kept out of the stores' reach.
    const std::int16_t* prefixes = m_prefixes;
    const unsigned char* lasts = m_lasts;
    const unsigned known = m_lengths[code];
    const THead head = m_heads[code];
    // Beyond the head, back to front along the prefixes; table codes always
    // extend a lower code, so the walk ends at the head's code.
    unsigned char* p = target + known;
    for (unsigned left = known; left > kHeadBytes; --left, code = prefixes[code]) *--p = lasts[code];
    std::memcpy(target, &head, room >= kHeadBytes ? kHeadBytes : std::min(known, kHeadBytes));
    return target;
}

inline void CLZWDecodeFilter::DefineCode(TCursor& cursor, unsigned char first) {
    if (cursor.previousCode < 0 || cursor.nextCode > kLastCode) return;
    const int previous = cursor.previousCode;
    const int next = cursor.nextCode;
    const unsigned length = m_lengths[previous];
    m_heads[next] = length < kHeadBytes ? WithByte(m_heads[previous], length, first) : m_heads[previous];
    m_lengths[next] = static_cast<std::uint16_t>(length + 1);
    m_prefixes[next] = static_cast<std::int16_t>(previous);
    m_lasts[next] = first;
    ++cursor.nextCode;
    if (cursor.nextCode > cursor.widenAbove) SetWidth(cursor, cursor.width + 1);
}

template <bool kLeastSignificantFirst>
unsigned long CLZWDecodeFilter::DecodeRun(unsigned char* out, unsigned long count) {
    // The output as a pointer and its end, and few other values live across
    // codes, so that all stay in registers.
    TCursor cursor = m_cursor;
    unsigned char* next = out;
    unsigned char* const end = out + count;
    while (next < end) {
        int code;
        if (!ReadCode<kLeastSignificantFirst>(cursor, code)) {
            Fail(kMissingEndCode);
            break;
        }
        // The code about to be defined stands for the previous string
        // followed by its own first byte, so it needs a previous string; a
        // full table defines no more, and its next code cannot occur. The
        // tests are combined into one branch that literals and table codes
        // alike pass, so that no branch guesses between them.
        const bool undefined = code == cursor.nextCode;
        const bool control = static_cast<unsigned>(code - m_clearCode) <= 1u;
        const bool invalid = (code > cursor.nextCode) |
                             (undefined & ((cursor.previousCode < 0) | (cursor.nextCode > kLastCode)));
        if (control | invalid) [[unlikely]] {
            if (code == m_endCode) {
                m_endOfData = true;
                break;
            }
            if (code == m_clearCode) {
                RestartTable(cursor);
                continue;
            }
            Fail(kInvalidCode);
            break;
        }
        const int known = undefined ? cursor.previousCode : code;
        const unsigned length = m_lengths[known] + (undefined ? 1u : 0u);
        const THead head = m_heads[known];
        const unsigned char first = FirstByte(head);
        const auto room = static_cast<unsigned long>(end - next);
        // Most strings are short and have room for their whole head.
        unsigned char* target = next;
        if (length <= kHeadBytes && room >= kHeadBytes) [[likely]]
            std::memcpy(next, &head, kHeadBytes);
        else
            target = WriteString(known, length, next, room);
        if (undefined) target[length - 1] = first;
        DefineCode(cursor, first);
        cursor.previousCode = code;
        if (target != next) [[unlikely]] {
            m_pendingStart = 0;
            m_pendingEnd = static_cast<int>(length);
            break;
        }
        next += length;
    }
    m_cursor = cursor;
    return static_cast<unsigned long>(next - out);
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
        delivered += m_parameters.m_leastSignificantBitFirst
                         ? DecodeRun<true>(buffer + delivered, count - delivered)
                         : DecodeRun<false>(buffer + delivered, count - delivered);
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
