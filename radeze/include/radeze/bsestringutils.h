// Routines around the string type: text traits (hexadecimal and Base64
// conversion, white space, comparisons ignoring blanks or case), a tokenizer
// that splits at separator units with optional quoting, the joiner that is its
// inverse, and in-place edits of standard 8-bit strings.
//
// Contract: T is `char` or `unsigned short` (UTF-16 code units). Texts are
// terminated unless a unit count is given. Bad input is reported by the
// return values documented below, never to an error context; only memory
// exhaustion throws (the static out-of-memory error, `const ZAZ::CError*`).
#pragma once

#include <string>

#include "radeze/bsebuffer.h"
#include "radeze/bsestring.h"

namespace ZAZ {

template <typename T>
class CStringTraits {
public:
    using CTextBuffer = CBuffer<T, false, 8 / sizeof(T)>;
    using CByteBuffer = CBuffer<unsigned char, false, 8>;

    // Space, tab, line feed and carriage return; nothing else.
    static bool IsWhitespace(T c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

    // Compares with every space (0x20) left out on both sides; the difference
    // of the first differing units (8-bit units as signed values), or 0.
    static int CompareIgnoringSpaces(const T* a, const T* b);
    // Compares at most n units after lower-casing both texts with the
    // library's fixed mapping; a null text counts as empty.
    static int CompareIgnoringCase(const T* a, const T* b, unsigned long n);
    // Copies src without the units equal to except, at most dstUnits - 1
    // units, and terminates dst (dstUnits must be at least 1).
    static void CopyAllExcept(T* dst, const T* src, unsigned long dstUnits, T except);

    // Lower-case hexadecimal text of n bytes with its terminator. Returns the
    // units needed (2n + 1); a null dst only asks for them; a dst smaller than
    // that gets nothing and 0 is returned.
    static unsigned long ToHex(T* dst, unsigned long dstUnits, const unsigned char* data, unsigned long n);
    // Decodes pairs of hexadecimal digits (either case) from at most
    // textUnits units, skipping control units and blanks before each digit,
    // up to a zero unit. Returns the number of bytes, of which the first
    // dstSize are stored (a null dst only counts), or 0 for malformed text.
    static unsigned long FromHex(unsigned char* dst, unsigned long dstSize, const T* text,
                                 unsigned long textUnits);
    // Replaces out with the padded Base64 text of the data, in lines of 64
    // characters joined by line feeds; no terminator is added.
    static void ToBase64(CTextBuffer& out, const unsigned char* data, unsigned long n);
    // Replaces out with the bytes of Base64 text read from at most textUnits
    // units, up to "=" or a zero unit, skipping control units and blanks.
    // Returns false at an invalid unit, keeping the bytes of the complete
    // groups before it.
    static bool FromBase64(CByteBuffer& out, const T* text, unsigned long textUnits);
};

// Splits a text into tokens at any of a set of separator units. Within a pair
// of quote units separators are kept and a doubled quote stands for one; a
// quote of 0 turns quoting off. In reverse mode the tokens come from the last
// to the first, each reading normally. Typical use: construct, then while
// WasFound(): use GetToken(), call FindNextToken().
template <typename T>
class CTokenizer {
public:
    CTokenizer(const T* text, CSlice<const T> separators, T quote, bool reverse, bool skipEmpty);
    CTokenizer(const T* text, T separator, T quote, bool reverse, bool skipEmpty);
    CTokenizer(const T* text, const T* separators, T quote, bool reverse, bool skipEmpty);

    // Moves to the next token; false when there is none (or the text ended
    // inside an unclosed quote).
    bool FindNextToken();
    bool WasFound() const { return m_bFound; }
    // The current token, valid until the next FindNextToken.
    const CBasicString<T>& GetToken() const { return m_token; }
    bool IsDelimiter(T c) const;
    // Adds c to the token: in front of it in reverse mode, else behind it.
    void WriteChar(T c);

private:
    enum class TState { Start, InToken, InQuotes, AfterQuote, Ended, Empty };

    // One step of the scan; keeps c in the token where the state says so.
    TState NextState(TState state, T c, bool separator);
    long long End() const { return m_bReverse ? -1 : static_cast<long long>(m_text.size()); }

    CBasicString<T> m_text;
    CBuffer<T, false, 8 / sizeof(T)> m_separators;
    T m_quote;
    bool m_bReverse;
    bool m_bSkipEmpty;
    CBasicString<T> m_token;
    // Index of the next unit to scan; 64-bit so that no text length can
    // overflow it.
    long long m_position;
    bool m_bFound = false;
    // The last unit consumed was a separator outside quotes: an empty token
    // may still follow at the end of the text.
    bool m_bPending = true;
};

// Joins tokens with a separator unit. A token holding the quote unit is
// quoted with its quotes doubled; a token holding the separator, or an empty
// one when quoteEmpty is set, is quoted. A quote of 0 quotes nothing. In
// prepend mode each token goes in front of the earlier ones.
template <typename T>
class CConcatenator {
public:
    CConcatenator(T separator, T quote, bool prepend, bool skipEmpty, bool quoteEmpty);

    // A null token counts as empty; empty tokens are left out with
    // skipEmpty. Always returns true.
    bool AddToken(const T* token);
    const CBasicString<T>& GetString() const { return m_joined; }

private:
    // The token as it is written: quoted when needed, quotes doubled.
    CBasicString<T> Encode(const T* token) const;

    CBasicString<T> m_joined;
    T m_separator;
    T m_quote;
    bool m_bPrepend;
    bool m_bSkipEmpty;
    bool m_bQuoteEmpty;
    bool m_bFirst = true;
};

// In-place edits of standard 8-bit strings.
class StringUtils {
public:
    // Strips leading and trailing characters for which isspace holds in the
    // current locale.
    static void Trim(std::string& text);
    // Lower-cases with the library's fixed 8-bit mapping, up to the first
    // zero character.
    static void ToLowercase(std::string& text);
    // Removes every character for which isspace holds, keeping the order of
    // the others.
    static void RemoveWhitespace(std::string& text);
};

extern template class CStringTraits<char>;
extern template class CStringTraits<unsigned short>;
extern template class CTokenizer<char>;
extern template class CTokenizer<unsigned short>;
extern template class CConcatenator<char>;
extern template class CConcatenator<unsigned short>;

}  // namespace ZAZ
