// Definitions shared by every module of the base library.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

// Code of an error, warning or notice: bit 31 marks an error, else bit 15 a
// warning, else information; bits 24-27 hold the group, bits 16-23 the area
// and the low 16 bits the code. Values 1-32767 are operating-system errors.
using TPDFErrorCode = std::uint32_t;

namespace ZAZ {

// Public wrappers treat any pointer value below this as absent, so that small
// integers passed by mistake through the C interface are never dereferenced.
inline constexpr std::uintptr_t kMinValidPointer = 4096;

inline bool IsValidPointer(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer) >= kMinValidPointer;
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A version as major and minor number, compared major first; 0.0 means none.
struct CMajorMinorVersion {
    constexpr CMajorMinorVersion() = default;
    constexpr CMajorMinorVersion(std::uint32_t majorNumber, std::uint32_t minorNumber)
        : m_nMajor(majorNumber), m_nMinor(minorNumber) {}

    friend constexpr auto operator<=>(const CMajorMinorVersion&, const CMajorMinorVersion&) = default;

    std::uint32_t m_nMajor = 0;
    std::uint32_t m_nMinor = 0;
};

}  // namespace ZAZ
