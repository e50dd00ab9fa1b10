/*
 * Compares, encodes, splits and joins zero-terminated text of 8-bit or 16-bit units, and cleans up
 * std::string values. The encoders and decoders for hexadecimal and Base64 are inverse pairs, and
 * the decoders pass over blanks and line ends between digits. CTokenizer finds its first token
 * during construction and moves on with each FindNextToken, driven by the small state machine in
 * NextState. CConcatenator builds such lists: it encloses tokens in quotes and doubles the quotes
 * inside them, which NextState undoes when the list is split again.
 */
#include "radeze/bsestringutils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "radeze/bsecommon.h"

namespace ZAZ {

namespace {

// 8-bit units count as signed values in the skip and comparison rules, so
// the bytes 0x80-0xFF sort below the blanks.
int SignedValue(char c) {
    return static_cast<signed char>(c);
}
int SignedValue(unsigned short c) {
    return c;
}

// Units passed over between the digits of hexadecimal and Base64 text:
// control units and the space (and, in 8-bit text, the bytes 0x80-0xFF).
template <typename T>
bool IsSkippedBetweenDigits(T c) {
    // The zero unit is left out because the readers take it as the end of the text.
    return c != 0 && SignedValue(c) <= 0x20;
}

// The library's fixed lower-case mapping of one unit.
template <typename T>
T LowerUnit(T c) {
    // LowerText works on zero-terminated text, so the unit is given a terminator of its own.
    T pair[2] = {c, 0};
    detail::LowerText(pair);
    return pair[0];
}

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned long kBase64LineCharacters = 64;
constexpr unsigned long kBase64GroupsPerLine = kBase64LineCharacters / 4;

constexpr std::array<signed char, 128> MakeBase64Values() {
    std::array<signed char, 128> values{};
    // -1 marks units that are no Base64 digit; 0 cannot do so, as it is the value of 'A'.
    for (auto& value : values) value = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 128> kBase64Values = MakeBase64Values();

template <typename T>
int Base64Value(T c) {
    // Without the unsigned type an 8-bit unit from 0x80 up would be a negative index. As unsigned
    // it fails the range test, like any 16-bit unit above 127.
    auto index = static_cast<std::make_unsigned_t<T>>(c);
    return index < kBase64Values.size() ? kBase64Values[index] : -1;
}

// Reads hexadecimal text unit by unit, treating the end of the given units
// like a zero unit.
template <typename T>
class CHexReader {
public:
    CHexReader(const T* text, unsigned long units) : m_text(text), m_units(units) {}

    // Returns the next unit that is not skipped, whether or not it is a digit. Once the units are
    // used up, each further call gives 0 again.
    T NextDigitUnit() {
        while (m_index < m_units) {
            T c = m_text[m_index++];
            if (!IsSkippedBetweenDigits(c)) return c;
        }
        return 0;
    }

private:
    const T* m_text;
    unsigned long m_units;
    unsigned long m_index = 0;
};

}  // namespace

// Passes over spaces (0x20) only, wherever they stand, so "a b" and "ab " both equal "ab". Tabs
// and line ends still count.
template <typename T>
int CStringTraits<T>::CompareIgnoringSpaces(const T* a, const T* b) {
    for (;; ++a, ++b) {
        while (*a == 0x20) ++a;
        while (*b == 0x20) ++b;
        // The sign follows SignedValue, so an 8-bit unit 0xE9 counts as -23 and sorts before 'a'.
        if (*a != *b) return SignedValue(*a) - SignedValue(*b);
        if (*a == 0) return 0;
    }
}

// Compares at most n units, and a null text counts as an empty one. The result is the difference
// of the lower-cased units taken as unsigned, unlike the signed order in CompareIgnoringSpaces.
template <typename T>
int CStringTraits<T>::CompareIgnoringCase(const T* a, const T* b, unsigned long n) {
    // Mapping unit by unit gives what comparing lower-cased copies gives (the
    // mapping never yields a zero unit), without the copies.
    static const T kEmpty = 0;
    if (!a) a = &kEmpty;
    if (!b) b = &kEmpty;
    for (unsigned long i = 0; i < n; ++i) {
        auto lowerA = static_cast<std::make_unsigned_t<T>>(LowerUnit(a[i]));
        auto lowerB = static_cast<std::make_unsigned_t<T>>(LowerUnit(b[i]));
        if (lowerA != lowerB) return static_cast<int>(lowerA) - static_cast<int>(lowerB);
        // Both units are equal at this point, so a zero means that both texts end here; reading on
        // would leave their storage.
        if (lowerA == 0) return 0;
    }
    return 0;
}

template <typename T>
void CStringTraits<T>::CopyAllExcept(T* dst, const T* src, unsigned long dstUnits, T except) {
    // The last unit is reserved for the terminator, so dstUnits has to be at least 1. Copying
    // "a-b-c" without '-' into 3 units gives "ab".
    T* const last = dst + dstUnits - 1;
    for (; *src != 0 && dst < last; ++src) {
        if (*src != except) *dst++ = *src;
    }
    *dst = 0;
}

template <typename T>
unsigned long CStringTraits<T>::ToHex(T* dst, unsigned long dstUnits, const unsigned char* data,
                                      unsigned long n) {
    // Two digits a byte plus the terminator: the bytes 0x0A and 0xFF give "0aff" and the result 5.
    // As in CBasicString::CopyTo, a null dst asks for the size and 0 means that the buffer is too
    // small.
    unsigned long needed = 2 * n + 1;
    if (!dst) return needed;
    if (dstUnits < needed) return 0;
    for (unsigned long i = 0; i < n; ++i) {
        *dst++ = kHexDigits[data[i] >> 4];
        *dst++ = kHexDigits[data[i] & 0x0F];
    }
    *dst = 0;
    return needed;
}

// Returns the number of bytes the text stands for, even when dst is null or too small; a result
// above dstSize shows that bytes were left out. A unit that is no digit makes the result 0, the
// same as for empty text, though dst may already hold the bytes before it.
template <typename T>
unsigned long CStringTraits<T>::FromHex(unsigned char* dst, unsigned long dstSize, const T* text,
                                        unsigned long textUnits) {
    CHexReader<T> reader(text, textUnits);
    unsigned long count = 0;
    for (;;) {
        T first = reader.NextDigitUnit();
        if (first == 0) return count;
        int high = HexDigitValue(first);
        // The second digit is fetched only after a valid first one. Blanks may stand between the
        // two digits of a byte as well as between bytes.
        int low = high < 0 ? -1 : HexDigitValue(reader.NextDigitUnit());
        if (low < 0) return 0;
        if (dst && count < dstSize) dst[count] = static_cast<unsigned char>(high * 16 + low);
        ++count;
    }
}

template <typename T>
void CStringTraits<T>::ToBase64(CTextBuffer& out, const unsigned char* data, unsigned long n) {
    unsigned long groups = (n + 2) / 3;
    // Line feeds go between lines and not after the last. 48 bytes make 16 groups, one full line
    // and no line feed; 49 bytes make 17 groups, one line feed and 69 units in all.
    unsigned long lineFeeds = groups == 0 ? 0 : (groups - 1) / kBase64GroupsPerLine;
    // The buffer gets exactly the encoded units and no terminator.
    out.SetSize(groups * 4 + lineFeeds);
    T* text = out.data();
    for (unsigned long group = 0; group < groups; ++group) {
        unsigned long offset = group * 3;
        unsigned long bytes = std::min(3UL, n - offset);
        // Up to three bytes are packed into 24 bits from the top, and missing ones stay zero. The
        // single byte 0x4D gives the sextets 19 and 16 and so "TQ==".
        std::uint32_t bits = static_cast<std::uint32_t>(data[offset]) << 16;
        if (bytes > 1) bits |= static_cast<std::uint32_t>(data[offset + 1]) << 8;
        if (bytes > 2) bits |= data[offset + 2];
        *text++ = kBase64Alphabet[(bits >> 18) & 0x3F];
        *text++ = kBase64Alphabet[(bits >> 12) & 0x3F];
        *text++ = bytes > 1 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=';
        *text++ = bytes > 2 ? kBase64Alphabet[bits & 0x3F] : '=';
        bool lineFull = (group + 1) % kBase64GroupsPerLine == 0;
        if (lineFull && group + 1 < groups) *text++ = '\n';
    }
}

// Decodes up to the first '=', zero unit or the end of the given units. When it returns false, out
// still holds the bytes decoded before the bad unit.
template <typename T>
bool CStringTraits<T>::FromBase64(CByteBuffer& out, const T* text, unsigned long textUnits) {
    out.SetSize(0);
    std::uint32_t bits = 0;
    int sextets = 0;
    for (unsigned long i = 0; i < textUnits; ++i) {
        T c = text[i];
        if (c == '=' || c == 0) break;
        // This test comes before the digit lookup, so bytes 0x80-0xFF are passed over in 8-bit
        // text, while 16-bit units of those values fail the lookup and end the decoding.
        if (IsSkippedBetweenDigits(c)) continue;
        int value = Base64Value(c);
        if (value < 0) return false;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        if (++sextets == 4) {
            out.push_back(static_cast<unsigned char>(bits >> 16));
            out.push_back(static_cast<unsigned char>(bits >> 8));
            out.push_back(static_cast<unsigned char>(bits));
            bits = 0;
            sextets = 0;
        }
    }
    // Two sextets carry 12 bits, of which the low 4 are padding; three carry 18 bits with 2 of
    // padding. "TQ==" leaves 19 * 64 + 16 = 0x4D0, and shifting by 4 gives back 0x4D.
    if (sextets == 2) {
        out.push_back(static_cast<unsigned char>(bits >> 4));
    } else if (sextets == 3) {
        out.push_back(static_cast<unsigned char>(bits >> 10));
        out.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return true;
}

// A reverse scan starts at the last unit, which is -1 for empty text; the position is therefore
// signed. The first token is ready when the constructor returns.
template <typename T>
CTokenizer<T>::CTokenizer(const T* text, CSlice<const T> separators, T quote, bool reverse, bool skipEmpty)
    : m_text(text),
      m_separators(separators),
      m_quote(quote),
      m_bReverse(reverse),
      m_bSkipEmpty(skipEmpty),
      m_position(reverse ? static_cast<long long>(m_text.size()) - 1 : 0) {
    FindNextToken();
}

template <typename T>
CTokenizer<T>::CTokenizer(const T* text, T separator, T quote, bool reverse, bool skipEmpty)
    : CTokenizer(text, CSlice<const T>(&separator, 1), quote, reverse, skipEmpty) {}

template <typename T>
CTokenizer<T>::CTokenizer(const T* text, const T* separators, T quote, bool reverse, bool skipEmpty)
    : CTokenizer(text, CSlice<const T>(separators, detail::TextLength(separators)), quote, reverse,
                 skipEmpty) {}

template <typename T>
bool CTokenizer<T>::IsDelimiter(T c) const {
    return std::find(m_separators.begin(), m_separators.end(), c) != m_separators.end();
}

template <typename T>
void CTokenizer<T>::WriteChar(T c) {
    if (m_bReverse)
        m_token.Prepend(c);
    else
        m_token += c;
}

// Consumes one unit and returns the state after it. Separators inside quotes are ordinary text,
// and a quote right after a closing quote stands for one quote character. For "a""b" with its
// outer quotes, the states run through InQuotes, AfterQuote and InQuotes again, and the token
// becomes a"b.
template <typename T>
typename CTokenizer<T>::TState CTokenizer<T>::NextState(TState state, T c, bool separator) {
    bool quote = m_quote != 0 && c == m_quote;
    if (state == TState::InQuotes) {
        if (quote) return TState::AfterQuote;
    } else if (separator) {
        // A separator met at the start means an empty token, and one met later ends a token. An
        // empty pair of quotes has left Start by then, so it is not dropped by m_bSkipEmpty.
        return state == TState::Start ? TState::Empty : TState::Ended;
    } else if (quote && state != TState::AfterQuote) {
        return TState::InQuotes;
    }
    // Units are kept in scan order; a reverse scan turns the token round once
    // it is complete (prepending unit by unit would be quadratic).
    m_token += c;
    if (state == TState::InQuotes || (state == TState::AfterQuote && quote)) return TState::InQuotes;
    return TState::InToken;
}

template <typename T>
bool CTokenizer<T>::FindNextToken() {
    m_token.CutOut(0, m_token.size());
    const long long end = End();
    // A separator at the very end of the text is followed by one more, empty token: "a,b," yields
    // "a", "b" and "". Clearing the flag makes the next call report that nothing is left.
    if (m_bPending && m_position == end) {
        m_bPending = false;
        return m_bFound = !m_bSkipEmpty;
    }
    const long long step = m_bReverse ? -1 : 1;
    const T* text = m_text;
    TState state = TState::Start;
    while (m_position != end) {
        T c = text[m_position];
        bool separator = IsDelimiter(c);
        // Must be worked out before NextState replaces the state, because a separator counts only
        // if it was met outside quotes.
        m_bPending = separator && state != TState::InQuotes;
        state = NextState(state, c, separator);
        m_position += step;
        if (state == TState::Empty && m_bSkipEmpty)
            state = TState::Start;
        else if (state == TState::Ended || state == TState::Empty)
            break;
    }
    if (m_bReverse) {
        T* units = m_token;
        std::reverse(units, units + m_token.size());
    }
    // Text that runs out in Start has given no token, and text that runs out inside an open quote
    // gives none either, even though m_token may hold units.
    return m_bFound = state != TState::Start && state != TState::InQuotes;
}

template <typename T>
CConcatenator<T>::CConcatenator(T separator, T quote, bool prepend, bool skipEmpty, bool quoteEmpty)
    : m_separator(separator),
      m_quote(quote),
      m_bPrepend(prepend),
      m_bSkipEmpty(skipEmpty),
      m_bQuoteEmpty(quoteEmpty) {}

// With ',' and '"' as separator and quote, the token a,b becomes "a,b" and the token a"b becomes
// "a""b". A zero m_quote turns quoting off, so a separator inside a token then stays as it is.
template <typename T>
CBasicString<T> CConcatenator<T>::Encode(const T* token) const {
    bool hasQuote = m_quote != 0 && detail::FindUnit(token, m_quote);
    // An 8-bit search for a zero separator finds the terminator, so then
    // every token is quoted; a 16-bit one never finds it.
    bool enclose =
        m_quote != 0 && (hasQuote || detail::FindUnit(token, m_separator) || (*token == 0 && m_bQuoteEmpty));
    CBasicString<T> encoded;
    if (enclose) encoded += m_quote;
    if (hasQuote) {
        for (const T* unit = token; *unit != 0; ++unit) {
            encoded += *unit;
            if (*unit == m_quote) encoded += *unit;
        }
    } else {
        encoded += token;
    }
    if (enclose) encoded += m_quote;
    return encoded;
}

template <typename T>
bool CConcatenator<T>::AddToken(const T* token) {
    static const T kEmpty = 0;
    if (!token) token = &kEmpty;
    // A skipped token counts as handled, and m_bFirst stays set, so the next token gets no
    // separator in front.
    if (*token == 0 && m_bSkipEmpty) return true;
    CBasicString<T> encoded = Encode(token);
    if (m_bPrepend) {
        // An empty first token leaves no separator behind it here.
        if (!m_joined.empty()) encoded += m_separator;
        m_joined.Prepend(encoded, encoded.size());
    } else {
        // Appending goes by m_bFirst rather than by the joined text, so an empty first token
        // followed by "a" gives ",a".
        if (!m_bFirst) m_joined += m_separator;
        m_joined += encoded;
    }
    m_bFirst = false;
    return true;
}

namespace {
bool IsLocaleSpace(char c) {
    // isspace is defined only for EOF and values of unsigned char, so a negative char must be
    // converted first.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

void StringUtils::Trim(std::string& text) {
    // base() points just past the last unit to keep. For text of blanks only it is the beginning,
    // and the first erase removes everything.
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsLocaleSpace).base();
    text.erase(last, text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsLocaleSpace));
}

void StringUtils::ToLowercase(std::string& text) {
    // Works in place up to the first zero unit and leaves the length of the string as it is.
    strlwr(text.data());
}

void StringUtils::RemoveWhitespace(std::string& text) {
    text.erase(std::remove_if(text.begin(), text.end(), IsLocaleSpace), text.end());
}

template class CStringTraits<char>;
template class CStringTraits<unsigned short>;
template class CTokenizer<char>;
template class CTokenizer<unsigned short>;
template class CConcatenator<char>;
template class CConcatenator<unsigned short>;

}  // namespace ZAZ
