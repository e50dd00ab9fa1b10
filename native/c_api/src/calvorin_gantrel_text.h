// Text arguments and results of the exports: the A and W conventions.
#pragma once

#include <algorithm>
#include <cstddef>

#include "radeze/bsestring.h"

// An ASCII literal as zero-terminated UTF-16, built at compile time.
template <std::size_t N>
struct CWideLiteral {
    consteval CWideLiteral(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) units[i] = static_cast<unsigned char>(text[i]);
    }
    unsigned short units[N] = {};
};

// An A argument as UTF-16 text for the W variant: a null text stays null, a
// text the locale cannot decode becomes empty.
class CWideArgument {
public:
    explicit CWideArgument(const char* text) : m_text(text), m_bNull(text == nullptr) {}
    operator const unsigned short*() const {
        return m_bNull ? nullptr : static_cast<const unsigned short*>(m_text);
    }

private:
    ZAZ::CStringAdapter<char, unsigned short> m_text;
    bool m_bNull;
};

// A W result (or an 8-bit text under the same rule): the length of text
// including the terminator, nothing written for a null buffer; a buffer
// smaller than that gets nothing and 0 is returned. An absent text (null)
// gives 0.
template <class C>
std::size_t CopyText(const C* text, C* buffer, std::size_t size) {
    if (text == nullptr) return 0;
    const std::size_t length = ZAZ::detail::TextLength(text) + 1;
    if (buffer == nullptr) return length;
    if (size < length) return 0;
    std::copy(text, text + length, buffer);
    return length;
}

inline std::size_t WriteTextW(const unsigned short* text, unsigned short* buffer, std::size_t size) {
    return CopyText(text, buffer, size);
}

// An A result, text converted to the locale's multibyte encoding: with a null
// buffer the bytes needed including the terminator; a text that fits is
// written with its terminator and that count returned; one that does not fit
// fills the buffer to its size without terminator and returns the size. Text
// the locale cannot encode gives 1 (an empty text). An absent text (null)
// writes an empty text into a given buffer and returns 0.
std::size_t WriteTextA(const unsigned short* text, char* buffer, std::size_t size);
