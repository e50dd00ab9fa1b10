// CRC-32 of ISO 3309 / ITU-T V.42 (zlib's crc32) behind CHashFunction. The
// digest is the 4 bytes of the CRC, least significant first. It never fails.
#pragma once

#include <cstdint>

#include "radeze/bsehash.h"

namespace ZAZ {

class CHashCRC32 : public CHashFunction {
public:
    using CHashFunction::ContinueHash;

    std::size_t GetHashSize() const override { return 4; }
    bool BeginHash() override;
    bool ContinueHash(const void* data, std::size_t length) override;
    // A null out writes nothing.
    bool EndHash(unsigned char* out) override;

private:
    std::uint32_t m_crc = 0;
};

}  // namespace ZAZ
