// Growable sequence of bits: single bits and fields of up to 64 bits at any
// position, and text in base 2^N (alphabet without I and O) and RFC 4648
// base 32. Bit 0 is the most significant bit of the first byte; fields read
// and write their most significant bit first. Positions outside the string
// read as 0 and are not written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsebuffer.h"
#include "radeze/bsestring.h"

namespace ZAZ {

class CBitString {
public:
    explicit CBitString(std::uint64_t bitLength = 0);
    // Copies the first (bitLength + 7) / 8 bytes of data.
    CBitString(const void* data, std::uint64_t bitLength);

    std::uint64_t GetLength() const { return m_nBitLength; }
    const unsigned char* GetData() const { return m_bytes.data(); }
    // Bits that become part of the string read 0; earlier bits stay.
    void SetLength(std::uint64_t bitLength);

    bool Get(std::uint64_t i) const;
    void Set(std::uint64_t i, bool bit);
    // Field of n bits at pos; pos % 8 + n must be at most 64.
    std::uint64_t Get(std::uint64_t pos, unsigned n) const;
    void Set(std::uint64_t pos, unsigned n, std::uint64_t value);

    // One digit per complete group of N bits (N from 1 to 5; other N append
    // nothing); N = 4 gives upper-case hexadecimal.
    void EncodeHexBase2N(unsigned N, CBasicString<char>& out) const;
    void EncodeHexBase2N(unsigned N, std::string& out) const;
    // One symbol per complete group of 5 bits, no padding.
    void EncodeBase32(CBasicString<char>& out) const;
    void EncodeBase32(CBasicString<unsigned short>& out) const;
    // Appends 4 bits per hexadecimal digit (case-insensitive; "I" reads 1 and
    // "O" 0); other characters are skipped. Null text appends nothing.
    void DecodeBase16(const char* text);

private:
    bool FieldInside(std::uint64_t pos, unsigned n) const {
        return n <= 64 && pos % 8 + n <= 64 && pos <= m_nBitLength && n <= m_nBitLength - pos;
    }
    template <class Out>
    void AppendDigits(unsigned bitsPerDigit, const char* alphabet, Out& out) const;

    CBuffer<unsigned char, false, 8> m_bytes;
    std::uint64_t m_nBitLength = 0;
};

}  // namespace ZAZ
