// LZW filters. The decoder writes each code's string straight into the
// caller's buffer, a short one as the word of its first bytes, a long one
// also back to front along its prefixes; the encoder finds strings through
// an open-addressed hash table with double hashing.
#include "radeze/bsefilterlzw.h"

#include <algorithm>
#include <array>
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

// Codes the short-string loop reads for each refill of its bit buffer: a
// refill leaves at least 56 bits, four codes of the widest.
constexpr int kCodesPerRefill = 4;
// Each of them writes a whole head, so the output needs room for four.
constexpr long kShortRunRoom = kCodesPerRefill * sizeof(CLZWDecodeFilter::THead);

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

constexpr THead WithByte(THead head, unsigned index, unsigned char byte) {
    const unsigned shift = std::endian::native == std::endian::little ? 8 * index : kTopByteShift - 8 * index;
    return head | static_cast<THead>(static_cast<THead>(byte) << shift);
}

unsigned char FirstByte(THead head) {
    return static_cast<unsigned char>(std::endian::native == std::endian::little ? head
                                                                                 : head >> kTopByteShift);
}

// What a byte is multiplied with to go after a string of the given last
// index in its head: 0 when the head is full.
constexpr std::array<THead, sizeof(THead)> kPlaces = [] {
    std::array<THead, sizeof(THead)> places{};
    for (unsigned lastIndex = 0; lastIndex + 1 < sizeof(THead); ++lastIndex)
        places[lastIndex] = WithByte(0, lastIndex + 1, 1);
    return places;
}();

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
        m_lastIndexes[literal] = 0;
        m_prefixes[literal] = -1;
        m_lasts[literal] = byte;
    }
    std::fill(std::begin(m_lastIndexes) + m_clearCode, std::end(m_lastIndexes), kUndefined);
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

void CLZWDecodeFilter::RestartTable(TCursor& cursor) {
    // The codes defined become undefined again, as the decoding loop sees
    // them; those above were never defined or already were cleared.
    const int firstCode = m_endCode + 1;
    if (cursor.nextCode > firstCode)
        std::fill(m_lastIndexes + firstCode, m_lastIndexes + cursor.nextCode, kUndefined);
    cursor.previousCode = -1;
    cursor.nextCode = firstCode;
    SetWidth(cursor, m_parameters.m_literalBits + 1);
}

void CLZWDecodeFilter::SetWidth(TCursor& cursor, int width) const {
    cursor.width = width;
    cursor.largestCode = LargestCodeOf(width);
    // The widest codes never widen; their table is full past the last code.
    cursor.widenAbove = width < kMaxWidth ? cursor.largestCode - m_parameters.m_earlyChange : kLastCode;
}

bool CLZWDecodeFilter::OnReset() {
    RestartTable(m_cursor);
    m_cursor.bits = 0;
    m_cursor.bitCount = 0;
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
inline void CLZWDecodeFilter::RefillFrom(const unsigned char*& p, std::uint64_t& bits, int& bitCount) {
    // The word goes after the bits held, and as many of its bytes as fit
    // whole are taken: the buffer then holds 56 bits or more. What is left
    // of the word beyond them is the start of the next byte, which the next
    // refill puts there again.
    if constexpr (kLeastSignificantFirst)
        bits |= WordOf(p, std::endian::little) << bitCount;
    else
        bits |= WordOf(p, std::endian::big) >> bitCount;
    p += (kBitBufferBits - 1 - bitCount) / 8;
    bitCount |= kBitBufferBits - 8;
}

template <bool kLeastSignificantFirst>
inline void CLZWDecodeFilter::Refill(TCursor& cursor) {
    // In one load straight from the input's window when it holds a word.
    const unsigned char* p = m_input->GetReadPointer();
    if (m_input->GetWindowEnd() - p >= 8) {
        RefillFrom<kLeastSignificantFirst>(p, cursor.bits, cursor.bitCount);
        m_input->SetReadPointer(const_cast<unsigned char*>(p));
        return;
    }
    m_cursor = cursor;
    RefillByteByByte<kLeastSignificantFirst>();
    cursor = m_cursor;
}

template <bool kLeastSignificantFirst>
void CLZWDecodeFilter::RefillByteByByte() {
    for (int byte; m_cursor.bitCount < kBitBufferBits - 8 && (byte = m_input->ReadChar()) >= 0;)
        AddByte<kLeastSignificantFirst>(m_cursor, static_cast<unsigned char>(byte));
}

template <bool kLeastSignificantFirst>
inline bool CLZWDecodeFilter::ReadCode(TCursor& cursor, int& code) {
    if (cursor.bitCount < cursor.width) {
        Refill<kLeastSignificantFirst>(cursor);
        if (cursor.bitCount < cursor.width) return false;
    }
    cursor.bitCount -= cursor.width;
    if constexpr (kLeastSignificantFirst) {
        code = static_cast<int>(cursor.bits & static_cast<std::uint64_t>(cursor.largestCode));
        cursor.bits >>= cursor.width;
    } else {
        code = static_cast<int>(cursor.bits >> (kBitBufferBits - cursor.width));
        cursor.bits <<= cursor.width;
    }
    return true;
}

unsigned char* CLZWDecodeFilter::WriteString(const TCursor& cursor, int code, unsigned long length,
                                             unsigned char* next, const TRunOutput& output) {
    unsigned char* target = next;
    auto room = static_cast<unsigned long>(output.end - next);
    if (length > room) {
        target = m_pending;
        room = kTableSize;
    }
    const unsigned known = m_lastIndexes[code] + 1u;
    if (known > kHeadBytes) {
        // The previous code's string was the last one written; any other
        // long string lies where its code was defined. Only what this run
        // wrote before next is still there.
        const long long start = code == cursor.previousCode ? cursor.previousStart : m_starts[code];
        const long long written = output.start + (next - output.begin);
        if (start >= output.start && start <= written - known) {
            std::memcpy(target, output.begin + (start - output.start), known);
            return target;
        }
    }
    // In locals, kept out of the stores' reach.
    const std::int16_t* prefixes = m_prefixes;
    const unsigned char* lasts = m_lasts;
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
    const unsigned length = m_lastIndexes[previous] + 1u;
    m_heads[next] = length < kHeadBytes ? WithByte(m_heads[previous], length, first) : m_heads[previous];
    m_lastIndexes[next] = static_cast<std::uint16_t>(length);
    m_prefixes[next] = static_cast<std::int16_t>(previous);
    m_lasts[next] = first;
    // The previous string and the first byte after it, which the code just
    // read starts with.
    if (length >= kHeadBytes) m_starts[next] = cursor.previousStart;
    ++cursor.nextCode;
    if (cursor.nextCode > cursor.widenAbove && cursor.width < kMaxWidth) SetWidth(cursor, cursor.width + 1);
}

template <bool kLeastSignificantFirst>
unsigned long CLZWDecodeFilter::DecodeRun(const TRunOutput& output) {
    // The output as a pointer and its end, and few other values live across
    // codes, so that all stay in registers.
    TCursor cursor = m_cursor;
    unsigned char* next = output.begin;
    unsigned char* const end = output.end;
    while (next < end) {
        int code = -1;
        if (cursor.previousCode >= 0 && m_lastIndexes[cursor.previousCode] + 1u < kHeadBytes &&
            cursor.nextCode + kCodesPerRefill <= cursor.widenAbove && end - next >= kShortRunRoom)
            code = DecodeShortStrings<kLeastSignificantFirst>(cursor, next, end);
        if (code < 0) {
            if (next == end) break;
            if (!ReadCode<kLeastSignificantFirst>(cursor, code)) {
                Fail(kMissingEndCode);
                break;
            }
        }
        if (!DecodeCode(cursor, code, next, output)) break;
    }
    m_cursor = cursor;
    return static_cast<unsigned long>(next - output.begin);
}

bool CLZWDecodeFilter::DecodeCode(TCursor& cursor, int code, unsigned char*& next, const TRunOutput& output) {
    // The code about to be defined stands for the previous string followed
    // by its own first byte, so it needs a previous string; a full table
    // defines no more, and its next code cannot occur.
    const bool undefined = code == cursor.nextCode;
    const bool control = static_cast<unsigned>(code - m_clearCode) <= 1u;
    const bool invalid =
        (code > cursor.nextCode) | (undefined & ((cursor.previousCode < 0) | (cursor.nextCode > kLastCode)));
    if (control | invalid) {
        if (code == m_endCode) {
            m_endOfData = true;
            return false;
        }
        if (code == m_clearCode) {
            RestartTable(cursor);
            return true;
        }
        Fail(kInvalidCode);
        return false;
    }
    const int known = undefined ? cursor.previousCode : code;
    const unsigned length = m_lastIndexes[known] + (undefined ? 2u : 1u);
    const THead head = m_heads[known];
    const unsigned char first = FirstByte(head);
    unsigned char* target = next;
    if (length <= kHeadBytes && output.end - next >= kHeadBytes)
        std::memcpy(next, &head, kHeadBytes);
    else
        target = WriteString(cursor, known, length, next, output);
    if (undefined) target[length - 1] = first;
    DefineCode(cursor, first);
    cursor.previousCode = code;
    cursor.previousStart = output.start + (next - output.begin);
    if (target != next) {
        m_pendingStart = 0;
        m_pendingEnd = static_cast<int>(length);
        return false;
    }
    next += length;
    return true;
}

// What the loop of short strings keeps in registers.
struct CLZWDecodeFilter::TShortRun {
    std::uint64_t bits;
    int bitCount;
    int nextCode;
    int previous;
    unsigned previousLastIndex;
    THead previousHead;
    // Where the next byte of the previous string goes in its head.
    THead previousPlace;
    unsigned char* out;
    int handedBack = -1;
};

template <bool kLeastSignificantFirst>
int CLZWDecodeFilter::DecodeShortStrings(TCursor& cursor, unsigned char*& next, unsigned char* end) {
    // Narrower codes, of narrower literals, go one by one.
    switch (cursor.width) {
        case 9:
            return DecodeShortStringsOf<kLeastSignificantFirst, 9>(cursor, next, end);
        case 10:
            return DecodeShortStringsOf<kLeastSignificantFirst, 10>(cursor, next, end);
        case 11:
            return DecodeShortStringsOf<kLeastSignificantFirst, 11>(cursor, next, end);
        case 12:
            return DecodeShortStringsOf<kLeastSignificantFirst, 12>(cursor, next, end);
        default:
            return -1;
    }
}

// The loop of short strings, which most codes of a photograph stand for:
// the bit buffer is refilled once for every four codes without a test of
// its bits, no code widens inside it, the input and the previous string are
// kept in registers, and a code's string is written as its head word.
template <bool kLeastSignificantFirst, int kWidth>
int CLZWDecodeFilter::DecodeShortStringsOf(TCursor& cursor, unsigned char*& next, unsigned char* end) {
    const unsigned char* input = m_input->GetReadPointer();
    const unsigned char* const inputEnd = m_input->GetWindowEnd();
    const int lastGroupCode = cursor.widenAbove - kCodesPerRefill;
    TShortRun run{cursor.bits,
                  cursor.bitCount,
                  cursor.nextCode,
                  cursor.previousCode,
                  m_lastIndexes[cursor.previousCode],
                  m_heads[cursor.previousCode],
                  kPlaces[m_lastIndexes[cursor.previousCode]],
                  next};
    while (inputEnd - input >= 8 && end - run.out >= kShortRunRoom && run.nextCode <= lastGroupCode) {
        RefillFrom<kLeastSignificantFirst>(input, run.bits, run.bitCount);
        if (!DecodeShortStringAt<kLeastSignificantFirst, kWidth, 0>(run) ||
            !DecodeShortStringAt<kLeastSignificantFirst, kWidth, 1>(run) ||
            !DecodeShortStringAt<kLeastSignificantFirst, kWidth, 2>(run) ||
            !DecodeShortStringAt<kLeastSignificantFirst, kWidth, 3>(run))
            break;
        TakeBits<kLeastSignificantFirst>(run, kCodesPerRefill * kWidth);
    }
    m_input->SetReadPointer(const_cast<unsigned char*>(input));
    cursor.bits = run.bits;
    cursor.bitCount = run.bitCount;
    cursor.nextCode = run.nextCode;
    cursor.previousCode = run.previous;
    next = run.out;
    return run.handedBack;
}

template <bool kLeastSignificantFirst>
inline void CLZWDecodeFilter::TakeBits(TShortRun& run, int count) {
    if constexpr (kLeastSignificantFirst)
        run.bits >>= count;
    else
        run.bits <<= count;
    run.bitCount -= count;
}

template <bool kLeastSignificantFirst, int kWidth, int kIndex>
inline bool CLZWDecodeFilter::DecodeShortStringAt(TShortRun& run) {
    constexpr std::uint64_t kMask = (1u << kWidth) - 1;
    const int code = static_cast<int>(kLeastSignificantFirst
                                          ? (run.bits >> (kIndex * kWidth)) & kMask
                                          : (run.bits >> (kBitBufferBits - (kIndex + 1) * kWidth)) & kMask);
    if (DecodeShortString(run, code)) [[likely]]
        return true;
    TakeBits<kLeastSignificantFirst>(run, (kIndex + 1) * kWidth);
    run.handedBack = code;
    return false;
}

inline bool CLZWDecodeFilter::DecodeShortString(TShortRun& run, int code) {
    unsigned lastIndex = m_lastIndexes[code];
    THead head;
    // Short strings leave room in the head for the byte of the code they
    // define next.
    if (lastIndex + 1 < kHeadBytes) [[likely]] {
        head = m_heads[code];
    } else if (code == run.nextCode && run.previousLastIndex + 2 < kHeadBytes) {
        lastIndex = run.previousLastIndex + 1;
        head = run.previousHead | FirstByte(run.previousHead) * run.previousPlace;
    } else {
        return false;
    }
    std::memcpy(run.out, &head, kHeadBytes);
    const unsigned char first = FirstByte(head);
    m_heads[run.nextCode] = run.previousHead | first * run.previousPlace;
    m_lastIndexes[run.nextCode] = static_cast<std::uint16_t>(run.previousLastIndex + 1);
    m_prefixes[run.nextCode] = static_cast<std::int16_t>(run.previous);
    m_lasts[run.nextCode] = first;
    ++run.nextCode;
    run.previous = code;
    run.previousLastIndex = lastIndex;
    run.previousHead = head;
    run.previousPlace = kPlaces[lastIndex];
    run.out += lastIndex + 1;
    return true;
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
        const TRunOutput output{buffer + delivered, buffer + count,
                                m_position + static_cast<long long>(delivered)};
        delivered +=
            m_parameters.m_leastSignificantBitFirst ? DecodeRun<true>(output) : DecodeRun<false>(output);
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
