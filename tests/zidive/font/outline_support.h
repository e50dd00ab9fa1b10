// Helpers of the outline tests that compare drawings with the oracle
// scripts' text forms.
#pragma once

#include <cstdint>
#include <string>

#include "radeze/bsehashcrc32.h"

namespace PDF::Testing {

// The CRC-32 of a drawing's text, as Python's zlib.crc32 gives it.
inline std::uint32_t Crc32(const std::string& text) {
    ZAZ::CHashCRC32 crc;
    crc.BeginHash();
    crc.ContinueHash(text.data(), text.size());
    unsigned char digest[4];
    crc.EndHash(digest);
    return digest[0] | digest[1] << 8 | digest[2] << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

}  // namespace PDF::Testing
