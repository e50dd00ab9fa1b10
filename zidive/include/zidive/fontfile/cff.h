// CFF fonts in memory: the byte blocks that hold every DICT, string and
// charstring, the INDEX structure with its reader and writer, and the one
// decoder of the number encoding that DICT data and Type 2 charstrings share.
//
// Every count, offset and number comes from untrusted fonts: a block holds at
// most kMaxBlockSize bytes, the operand stack kMaxOperands numbers, numbers
// beyond the ranges of int32 and double saturate, and a failed parse is
// recorded beside the parser, never in the data parsed.
#pragma once

#include <cstdint>

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace CFF {

class CDictionary;

// The common base of the CFF classes; it holds nothing.
class CTypes {};

// An owned block of bytes from the system allocator. When allocated it holds
// one byte more than its length, a 0, so that a name or string in it is also
// a terminated string.
class CData : public CTypes {
public:
    // No DICT, string or charstring needs more; a larger entry is refused
    // before anything is allocated for it.
    static constexpr unsigned long kMaxBlockSize = 0x10000;

    CData() = default;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;
    virtual ~CData();

    // Resizes to n bytes keeping the leading ones; throws the out-of-memory
    // error.
    bool Alloc(unsigned long n);
    bool Free();
    // Reads size bytes found at the absolute position offset: false, logged,
    // for a size above kMaxBlockSize; false for a position the stream cannot
    // reach and when fewer bytes arrive.
    bool Read(ZAZ::CBufferedInputStream* stream, long long offset, unsigned long size);
    // False when the stream is missing or does not take every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream) const;

    unsigned char* m_pData = nullptr;
    std::uint64_t m_nLength = 0;
};

// A counted array of owned blocks, the CFF INDEX.
class CIndex : public CTypes {
public:
    CIndex() = default;
    CIndex(const CIndex&) = delete;
    CIndex& operator=(const CIndex&) = delete;
    virtual ~CIndex();

    // n entries: those from n on are deleted, new ones are empty; throws the
    // out-of-memory error.
    bool Alloc(int n);
    // The bytes Write produces.
    std::uint64_t GetSize() const;
    // Replaces the entries by the INDEX at the stream's position (its count
    // in the stream's byte order). False, logged, for a missing count, an
    // offset size outside 1 to 4, a decreasing offset or an entry that does
    // not read; the entries read before stay.
    bool Read(ZAZ::CBufferedInputStream* stream);
    // Writes the INDEX at the stream's position and flushes the stream;
    // false when its target does not take every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream) const;

    CData** m_apData = nullptr;
    int m_nCount = 0;

private:
    // The offset size that holds offsets up to last.
    static int OffsetSize(std::uint64_t last);
};

// Splits DICT data or a Type 2 charstring into operands, kept on a stack, and
// operators, handed to OnOperation. A failure ends the parse by throwing an
// int (the codes below), which the parse's caller catches; the code is also
// kept in m_nError.
class CCharStringParser : public CTypes {
public:
    // The argument-stack limit of DICT data and Type 2 charstrings.
    static constexpr int kMaxOperands = 48;

    enum TError {
        eNoError = 0,
        eEndOfData = 1,           // a number or operator cut short
        eStackUnderflow = 2,      // an operator took more operands than held
        eUnsupportedOperand = 3,  // a byte DICT data do not allow
        eStackOverflow = 4,       // a 49th operand
    };

    // Both readings of every number decoded.
    struct Operand {
        std::int32_t iValue;
        double dValue;
    };

    explicit CCharStringParser(CDictionary* dictionary) : m_pDictionary(dictionary) {}
    virtual ~CCharStringParser() = default;

    // The next byte of the data; throws eEndOfData at its end.
    int Get();
    // Parses the block under the DICT rules (dict) or the charstring rules,
    // and returns the operands left. It may be called again from OnOperation:
    // the stack is shared and the caller's data and position come back.
    int Parse(CData& block, bool dict);
    // Called for each operator with its byte, the byte after an escape (12)
    // or 0, and the operands (0 the oldest); returns how many it consumed.
    // It may move m_nPos or shorten m_nCodeLength, which then becomes the
    // block's length.
    virtual int OnOperation(unsigned char op, unsigned char escOp, int nOperands, Operand* stack) = 0;

    const unsigned char* m_pCode = nullptr;
    std::uint64_t m_nCodeLength = 0;
    std::uint64_t m_nPos = 0;
    CDictionary* m_pDictionary;
    Operand m_aStack[kMaxOperands] = {};
    int m_nStack = 0;
    // The code of the last failure, eNoError while none happened.
    int m_nError = eNoError;

private:
    [[noreturn]] void Fail(TError error);
    // Decodes the item at b, read already: pushes an operand or runs an
    // operator.
    void Step(int b, bool dict);
    void PushOperand(std::int32_t iValue, double dValue);
    void PushReal();
    std::int32_t GetBigEndian(int bytes);
};

// Appends operators and numbers to a block in one of three encodings: DICT
// data, Type 2 charstrings (type2) or Type 1 charstrings (neither flag). The
// block's length serves as the capacity, doubled when full; the bytes written
// are the first m_nPosition, to which the caller cuts the block.
class CCharStringGenerator {
public:
    // The first capacity of the target.
    static constexpr unsigned long kInitialCapacity = 8192;

    // Resizes target to kInitialCapacity.
    CCharStringGenerator(CData& target, bool dict, bool type2);
    virtual ~CCharStringGenerator() = default;

    // Appends the low byte of b: an operator byte or a ready-made operand.
    void PutOp(int b);
    // Append a number in the encoding of the mode. A Type 2 charstring holds
    // integers from -32768 to 32767 and reals from -32768 to below 32768:
    // any other number, and in every mode a number that is not finite,
    // writes nothing, is logged, and marks the generator failed, which the
    // caller must check before using what it wrote.
    void PutOpnd(int v);
    void PutOpnd(double v);
    bool HasFailed() const { return m_bFailed; }

    CData& m_target;
    std::uint64_t m_nPosition = 0;
    const bool m_bDict;
    const bool m_bType2;

private:
    void PutBigEndian(std::uint32_t value);
    void PutReal(double v);
    void Fail();

    bool m_bFailed = false;
};

}  // namespace CFF
