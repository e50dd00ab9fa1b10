/*
 * Keeps a running CRC-32 in m_crc through zlib, so the data may come in pieces between BeginHash
 * and EndHash.
 */
#include "radeze/bsehashcrc32.h"

#include <zlib.h>

namespace ZAZ {

bool CHashCRC32::BeginHash() {
    m_crc = static_cast<std::uint32_t>(crc32(0, Z_NULL, 0));
    return true;
}

bool CHashCRC32::ContinueHash(const void* data, std::size_t length) {
    m_crc = static_cast<std::uint32_t>(crc32_z(m_crc, static_cast<const Bytef*>(data), length));
    return true;
}

bool CHashCRC32::EndHash(unsigned char* out) {
    if (out) {
        // Lowest byte first: 0x11223344 goes out as 44 33 22 11.
        for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(m_crc >> (8 * i));
    }
    return true;
}

}  // namespace ZAZ
