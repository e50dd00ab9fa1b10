#include "radeze/bsebitstring.h"

#include <cstring>
#include <type_traits>

namespace ZAZ {

namespace {

constexpr char kBase2NAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWX";
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::size_t ByteCount(std::uint64_t bits) {
    return static_cast<std::size_t>(bits / 8 + (bits % 8 != 0));
}

// Value of a digit for DecodeBase16, or -1 for a character to skip.
int DigitValue(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'I') return 1;
    if (c == 'O') return 0;
    const char* found = c != 0 ? std::strchr(kBase2NAlphabet, c) : nullptr;
    return found ? static_cast<int>(found - kBase2NAlphabet) : -1;
}

}  // namespace

CBitString::CBitString(std::uint64_t bitLength) {
    SetLength(bitLength);
}

CBitString::CBitString(const void* data, std::uint64_t bitLength) {
    SetLength(bitLength);
    if (m_bytes.size() != 0) std::memcpy(m_bytes.data(), data, m_bytes.size());
}

void CBitString::SetLength(std::uint64_t bitLength) {
    const std::size_t oldBytes = m_bytes.size();
    // Bits past the old length in its last byte may be stale.
    if (bitLength > m_nBitLength && m_nBitLength % 8 != 0)
        m_bytes[oldBytes - 1] &= static_cast<unsigned char>(0xFF00 >> (m_nBitLength % 8));
    const std::size_t newBytes = ByteCount(bitLength);
    m_bytes.SetSize(newBytes, true);
    if (newBytes > oldBytes) std::memset(m_bytes.data() + oldBytes, 0, newBytes - oldBytes);
    m_nBitLength = bitLength;
}

bool CBitString::Get(std::uint64_t i) const {
    return i < m_nBitLength && (m_bytes[i / 8] & (0x80 >> (i % 8))) != 0;
}

void CBitString::Set(std::uint64_t i, bool bit) {
    if (i >= m_nBitLength) return;
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (i % 8));
    if (bit)
        m_bytes[i / 8] |= mask;
    else
        m_bytes[i / 8] &= static_cast<unsigned char>(~mask);
}

std::uint64_t CBitString::Get(std::uint64_t pos, unsigned n) const {
    if (n == 0 || !FieldInside(pos, n)) return 0;
    const std::size_t first = pos / 8;
    const std::size_t last = (pos + n - 1) / 8;
    std::uint64_t word = 0;
    for (std::size_t b = first; b <= last; ++b) word = word << 8 | m_bytes[b];
    const unsigned tail = static_cast<unsigned>((8 - (pos + n) % 8) % 8);
    word >>= tail;
    return n == 64 ? word : word & ((std::uint64_t{1} << n) - 1);
}

void CBitString::Set(std::uint64_t pos, unsigned n, std::uint64_t value) {
    if (n == 0 || !FieldInside(pos, n)) return;
    const std::size_t first = pos / 8;
    const std::size_t last = (pos + n - 1) / 8;
    const unsigned tail = static_cast<unsigned>((8 - (pos + n) % 8) % 8);
    const std::uint64_t fieldMask = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    // The spanned bytes hold at most 64 bits, since pos % 8 + n <= 64.
    std::uint64_t word = 0;
    for (std::size_t b = first; b <= last; ++b) word = word << 8 | m_bytes[b];
    word = (word & ~(fieldMask << tail)) | (value & fieldMask) << tail;
    for (std::size_t b = last + 1; b-- > first;) {
        m_bytes[b] = static_cast<unsigned char>(word);
        word >>= 8;
    }
}

template <class Out>
void CBitString::AppendDigits(unsigned bitsPerDigit, const char* alphabet, Out& out) const {
    for (std::uint64_t pos = 0; m_nBitLength - pos >= bitsPerDigit && pos < m_nBitLength; pos += bitsPerDigit)
        out += static_cast<std::remove_reference_t<decltype(out[0])>>(alphabet[Get(pos, bitsPerDigit)]);
}

void CBitString::EncodeHexBase2N(unsigned N, CBasicString<char>& out) const {
    if (N >= 1 && N <= 5) AppendDigits(N, kBase2NAlphabet, out);
}

void CBitString::EncodeHexBase2N(unsigned N, std::string& out) const {
    if (N >= 1 && N <= 5) AppendDigits(N, kBase2NAlphabet, out);
}

void CBitString::EncodeBase32(CBasicString<char>& out) const {
    AppendDigits(5, kBase32Alphabet, out);
}

void CBitString::EncodeBase32(CBasicString<unsigned short>& out) const {
    AppendDigits(5, kBase32Alphabet, out);
}

void CBitString::DecodeBase16(const char* text) {
    if (!text) return;
    for (; *text; ++text) {
        const int value = DigitValue(*text);
        if (value < 0) continue;
        SetLength(m_nBitLength + 4);
        Set(m_nBitLength - 4, 4, static_cast<unsigned>(value) & 0xF);
    }
}

}  // namespace ZAZ
