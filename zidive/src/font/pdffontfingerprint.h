// How font programs feed their values into a fingerprint: integers as their
// little-endian bytes at a stated width, reals as 32-bit integers of a
// scaled value, byte blocks after their length.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "radeze/bsehash.h"

namespace PDF {

inline void FeedInteger(ZAZ::CHashFunction& hash, std::uint64_t value, int bytes) {
    unsigned char data[8];
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(value >> (8 * i));
    hash.ContinueHash(data, static_cast<std::size_t>(bytes));
}

// scale × value + 0.5 truncated toward zero, as a 32-bit integer.
inline void FeedScaled(ZAZ::CHashFunction& hash, double value, double scale) {
    const double scaled = std::trunc(scale * value + 0.5);
    // Values beyond 32 bits (not finite, or absurd) feed as the nearest end.
    const std::int32_t integer = !(scaled > INT32_MIN) ? INT32_MIN
                                 : scaled < INT32_MAX  ? static_cast<std::int32_t>(scaled)
                                                       : INT32_MAX;
    FeedInteger(hash, static_cast<std::uint32_t>(integer), 4);
}

// The length as 8 bytes, then the bytes.
inline void FeedBlock(ZAZ::CHashFunction& hash, const unsigned char* data, std::uint64_t length) {
    FeedInteger(hash, length, 8);
    if (data != nullptr && length != 0) hash.ContinueHash(data, static_cast<std::size_t>(length));
}

}  // namespace PDF
