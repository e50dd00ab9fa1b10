// GIF files put together byte by byte for the tests of the GIF library and
// codec.
#pragma once

#include <initializer_list>
#include <random>
#include <string>
#include <utility>

namespace PDF::Testing {

inline std::string Little16(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

// Signature, screen descriptor and, when exponent is above 0, a global
// table of 2^exponent entries (entry i is i, 255 - i, 7).
inline std::string GifHeader(unsigned width, unsigned height, int exponent, int background = 0,
                             const char* signature = "GIF89a") {
    std::string header = signature + Little16(width) + Little16(height);
    header += static_cast<char>(exponent > 0 ? 0xF0 | (exponent - 1) : 0x70);
    header += static_cast<char>(background);
    header += '\0';
    for (int i = 0; i < (exponent > 0 ? 1 << exponent : 0); ++i)
        header += std::string{static_cast<char>(i), static_cast<char>(255 - i), 7};
    return header;
}

// An image descriptor without local table.
inline std::string GifImage(unsigned left, unsigned top, unsigned width, unsigned height, int packed = 0) {
    return "\x2C" + Little16(left) + Little16(top) + Little16(width) + Little16(height) +
           static_cast<char>(packed);
}

// Data in sub-blocks of up to 255 bytes and the terminator.
inline std::string SubBlocks(const std::string& data) {
    std::string blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string piece = data.substr(at, 255);
        blocks += static_cast<char>(piece.size()) + piece;
    }
    return blocks + '\0';
}

// LZW data of the minimum code size given: each code in the width given,
// packed least significant bit first.
inline std::string LzwData(int minimum, std::initializer_list<std::pair<int, int>> codes) {
    std::string bytes;
    unsigned long bits = 0;
    int held = 0;
    for (const auto& [code, width] : codes) {
        bits |= static_cast<unsigned long>(code) << held;
        held += width;
        for (; held >= 8; held -= 8, bits >>= 8) bytes += static_cast<char>(bits & 0xFF);
    }
    if (held > 0) bytes += static_cast<char>(bits & 0xFF);
    return static_cast<char>(minimum) + SubBlocks(bytes);
}

// count pixels of indexes below colours, the same for the same seed.
inline std::string Noise(std::size_t count, int colours, unsigned seed) {
    std::mt19937 random(seed);
    std::string pixels(count, '\0');
    for (char& pixel : pixels) pixel = static_cast<char>(random() % colours);
    return pixels;
}

}  // namespace PDF::Testing
