// Samples packed in rows, most significant bit first, read and written bit
// by bit so that any depth up to 64 bits may start anywhere in a byte.
#pragma once

#include <cstdint>

namespace PDF {

// The sample of `bits` bits that starts `bit` bits into `row`.
inline std::uint64_t PackedSample(const unsigned char* row, unsigned long long bit, int bits) {
    if (bits == 8) return row[bit / 8];
    std::uint64_t value = 0;
    for (int i = 0; i < bits; ++i, ++bit) value = value << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
}

// Stores `value` as the sample of `bits` bits that starts `bit` bits into
// `row`.
inline void PutPackedSample(unsigned char* row, unsigned long long bit, int bits, std::uint64_t value) {
    if (bits == 8) {
        row[bit / 8] = static_cast<unsigned char>(value);
        return;
    }
    for (int i = bits - 1; i >= 0; --i, ++bit) {
        const auto mask = static_cast<unsigned char>(0x80 >> (bit % 8));
        if ((value >> i) & 1)
            row[bit / 8] |= mask;
        else
            row[bit / 8] &= static_cast<unsigned char>(~mask);
    }
}

}  // namespace PDF
