// Random (version 4) UUIDs and normalised UUID text: 36 characters 8-4-4-4-12
// of upper-case hexadecimal digits, or empty.
#pragma once

#include "radeze/bsestring.h"

namespace ZAZ {

class CUuid {
public:
    // A new random UUID from the cryptographic generator; empty (with an
    // error record of the library) when that generator fails, never weak.
    CUuid();
    // The canonical form of text whose hexadecimal digits (case-insensitive,
    // dashes, braces and blanks skipped) give exactly 128 bits; else empty.
    explicit CUuid(const char* text);

    const CBasicString<char>& GetText() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }

private:
    CBasicString<char> m_text;
};

}  // namespace ZAZ
