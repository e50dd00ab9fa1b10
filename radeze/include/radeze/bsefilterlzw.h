// LZW filters: the variable-width (9 to 12 bit) LZW coding of PDF and TIFF,
// with clear and end-of-data codes and early change. The decoder also reads
// the old TIFF variant that packs codes least significant bit first.
//
// The decoder reports damaged data to its error context (0x80300019 when the
// end-of-data code is missing, 0x8030001A for a code that cannot occur) and
// delivers the bytes decoded before it; the encoder reports nothing. Encoded
// data is complete once the encoder's last reference is released.
#pragma once

#include <cstdint>

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

// What a caller fills from DecodeParms; the decoder writes back the values it
// actually used.
class CLZWParameters {
public:
    CLZWParameters() = default;

    // 1 widens the codes one code earlier than 0; the filters take values
    // below 0 as 0 and above 1 as 1.
    int m_earlyChange = 1;
    // Bits of a literal (1 to 8): the clear code is 2 to that power.
    int m_literalBits = 8;
    // Codes packed least significant bit first (detected by the decoder).
    bool m_leastSignificantBitFirst = false;
};

class CLZWDecodeFilter : public CBufferedDecodeFilter {
public:
    // The first bytes of a code's string, as one word (see m_heads).
    using THead = std::uint64_t;
    static constexpr int kTableSize = 4096;

    // parameters may be null (the defaults); when given, they receive the
    // effective values, among them the bit order found in the data. A literal
    // width outside 1 to 8 is replaced by 8.
    CLZWDecodeFilter(IByteStream* source, CLZWParameters* parameters, IErrorContext* context);
    ~CLZWDecodeFilter() override;

    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    static constexpr int kBitBufferBits = 64;
    // What a run of codes changes. The run keeps a copy in locals while it
    // writes into the caller's buffer: a store of a byte may alias any
    // member, which would then be read again after every byte written. The
    // bit buffer holds bitCount bits not yet read, the first of them on top
    // when codes are packed most significant bit first, else at the bottom;
    // beyond them it may hold the start of the next input byte.
    struct TCursor {
        std::uint64_t bits = 0;
        int bitCount = 0;
        int width = 0;
        int largestCode = 0;
        // The codes widen, or the table is full at the widest codes, when
        // the next free code passes it.
        int widenAbove = 0;
        int nextCode = 0;
        int previousCode = -1;
        // Where the previous string lies in the decoded data.
        long long previousStart = -1;
    };
    // The caller's buffer a run decodes into, its end and where its first
    // byte lies in the decoded data.
    struct TRunOutput {
        unsigned char* begin;
        unsigned char* end;
        long long start;
    };

    void DetectBitOrder();
    void RestartTable(TCursor& cursor);
    void SetWidth(TCursor& cursor, int width) const;
    // Decodes codes into out until count bytes are written, a string does
    // not fit (it goes to the pending string) or decoding ends; returns the
    // bytes written. One instance for each bit order, so that no code tests
    // the order again.
    template <bool kLeastSignificantFirst>
    unsigned long DecodeRun(const TRunOutput& output);
    // Decodes the codes of short strings (shorter than a head, so that the
    // codes they define are short too) while the input window holds a
    // word, the output has room for a few strings and no code widens,
    // advancing next; returns the first code it read and left to the
    // caller, or -1 when it stopped before reading one. Needs a previous
    // code of a short string. One loop for each width of the codes of byte literals, in which
    // the codes lie at fixed places in the bit buffer.
    template <bool kLeastSignificantFirst>
    int DecodeShortStrings(TCursor& cursor, unsigned char*& next, unsigned char* end);
    struct TShortRun;
    template <bool kLeastSignificantFirst, int kWidth>
    int DecodeShortStringsOf(TCursor& cursor, unsigned char*& next, unsigned char* end);
    // The code at index kIndex of the bit buffer, when it stands for a short
    // string; any other is taken from the buffer and handed back (false).
    template <bool kLeastSignificantFirst, int kWidth, int kIndex>
    bool DecodeShortStringAt(TShortRun& run);
    // Writes and defines as DecodeCode does when code stands for a short
    // string (the code about to be defined too, when it repeats one); false
    // for any other code.
    bool DecodeShortString(TShortRun& run, int code);
    template <bool kLeastSignificantFirst>
    static void TakeBits(TShortRun& run, int count);
    // Decodes one code read before, as DecodeRun does; false when the run
    // ends with it.
    bool DecodeCode(TCursor& cursor, int code, unsigned char*& next, const TRunOutput& output);
    // The next code into code; false when the data ended first.
    template <bool kLeastSignificantFirst>
    bool ReadCode(TCursor& cursor, int& code);
    template <bool kLeastSignificantFirst>
    void Refill(TCursor& cursor);
    template <bool kLeastSignificantFirst>
    static void RefillFrom(const unsigned char*& p, std::uint64_t& bits, int& bitCount);
    template <bool kLeastSignificantFirst>
    void RefillByteByByte();
    template <bool kLeastSignificantFirst>
    static void AddByte(TCursor& cursor, unsigned char byte) {
        if constexpr (kLeastSignificantFirst)
            cursor.bits |= static_cast<std::uint64_t>(byte) << cursor.bitCount;
        else
            cursor.bits |= static_cast<std::uint64_t>(byte) << (kBitBufferBits - 8 - cursor.bitCount);
        cursor.bitCount += 8;
    }
    // Writes the string of a defined code, where length bytes (its own or
    // one more) go: to next when they fit into the room there, else to the
    // pending string; returns which. A short string may fill up to
    // kHeadBytes of the room. A long one is copied from where it was written
    // before in the run, when it was. The decoding run writes most strings
    // itself.
    unsigned char* WriteString(const TCursor& cursor, int code, unsigned long length, unsigned char* next,
                               const TRunOutput& output);
    void DefineCode(TCursor& cursor, unsigned char first);
    unsigned long TakePending(unsigned char* buffer, unsigned long count);
    void Fail(TPDFErrorCode code);

    CLZWParameters m_parameters;
    int m_clearCode;
    int m_endCode;
    // A code's string, in arrays of their own: its first kHeadBytes bytes
    // (all of a shorter one, zeros after it) as one word in memory order,
    // the index of its last byte (its length less one), the code of all but
    // its last byte and that byte. A short string is written as one block,
    // without a walk whose end a branch would have to guess, and a new
    // code's head is made in a register and stored whole, so that reading
    // it soon after never waits on a byte stored into the middle of it. A
    // code that is not defined (the clear and end codes among them) has the
    // last index kUndefined, above those of short strings: one test of the
    // last index sends every code that is not a known short string out of
    // the decoding loop. A string is at most one byte longer than the
    // longest before it, so none reaches kTableSize bytes. A code of a long
    // string also has the place in the decoded data where it was written
    // (-1 for none): the previous string and the first byte after it.
    static constexpr unsigned kHeadBytes = sizeof(THead);
    static constexpr std::uint16_t kUndefined = 0xFFFF;
    THead m_heads[kTableSize];
    std::uint16_t m_lastIndexes[kTableSize];
    std::int16_t m_prefixes[kTableSize];
    unsigned char m_lasts[kTableSize];
    long long m_starts[kTableSize];
    // The rest of a string that did not fit into the caller's buffer.
    unsigned char m_pending[kTableSize];
    int m_pendingStart = 0;
    int m_pendingEnd = 0;
    TCursor m_cursor;
};

class CLZWEncodeFilter : public CBufferedEncodeFilter {
public:
    static constexpr int kHashSize = 6143;

    // parameters may be null (the defaults); the bit order is always most
    // significant bit first.
    CLZWEncodeFilter(IByteStream* target, CLZWParameters* parameters);
    // Writes the last code and the end-of-data code.
    ~CLZWEncodeFilter() override;

    // Accepts every byte given until the target fails (none without a target).
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    void Encode(unsigned char byte);
    void StartTable();
    void Emit(int code);
    void WidenIfDue();
    // The slot holding key or the empty slot where it belongs; -1 when its
    // probe sequence holds neither.
    int FindSlot(std::uint32_t key, int index) const;

    CLZWParameters m_parameters;
    int m_clearCode;
    int m_endCode;
    std::uint32_t m_hashKeys[kHashSize];
    std::int16_t m_hashCodes[kHashSize];
    int m_width = 0;
    int m_largestCode = 0;
    int m_nextCode = 0;
    int m_prefix = -1;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
};

}  // namespace ZAZ
