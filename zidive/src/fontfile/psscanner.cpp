/*
 * Splits the bytes of a PostScript program into tokens, one for each call of GetToken. The first
 * byte, looked at but not consumed, selects a reader, which consumes its token and leaves the kind
 * in m_token and the content in the name, string and number members. White space and comments pass
 * through the same path and are skipped by a loop. The next token reuses the same buffers, so a
 * caller must copy what it wants to keep before it calls GetToken again.
 */
#include "zidive/fontfile/psscanner.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "radeze/bsemath.h"

namespace PS {

namespace {

// Checks at compile time that row i carries the kind eFirstKeyword + i and that the texts strictly
// ascend, which also rules out duplicates. LookUpKeyword's binary search misses words if the order
// is broken.
constexpr bool KeywordsAreSortedInKindOrder() {
    for (int i = 0; i < CScanner::kKeywordCount; ++i) {
        if (CScanner::m_tokens[i].token != CScanner::eFirstKeyword + i) return false;
        if (i > 0 && !(std::string_view(CScanner::m_tokens[i - 1].text) <
                       std::string_view(CScanner::m_tokens[i].text)))
            return false;
    }
    return true;
}
// A keyword added or removed must be matched by these numbers, or the build stops.
static_assert(CScanner::kKeywordCount == 333 && CScanner::eyshow == 346);
static_assert(KeywordsAreSortedInKindOrder(), "the keyword search needs rows sorted by their bytes");

constexpr std::array<CScanner::TCharType, 256> MakeCharTypes() {
    std::array<CScanner::TCharType, 256> types{};
    // Whatever is not named below stays regular, including control bytes and those from 0x80 up,
    // so they can be part of names.
    types.fill(CScanner::eRegular);
    for (unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) types[c] = CScanner::eWhiteSpace;
    for (unsigned char c : std::string_view("%()/<>[]{}")) types[c] = CScanner::eDelimiter;
    return types;
}

// Exponent digits stop adding beyond this: every larger exponent already
// takes any mantissa a number can hold beyond the range of a double, or
// below its smallest value, and the exponent cannot overflow.
constexpr int kMaxExponent = 100000;

// A digit of the value 0 to 15, or -1. Letters count only in a radix number
// whose radix exceeds 10.
int DigitValue(int c, bool letters) {
    if (c >= '0' && c <= '9') return c - '0';
    if (letters && c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (letters && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int HexValue(int c) {
    return DigitValue(c, true);
}

// Beyond the range of a double the value saturates; a product of a
// saturated and a vanished factor counts as 0.
double Saturate(double value) {
    // This test must come first: comparisons with NaN are false, so clamp would let it through.
    if (std::isnan(value)) return 0;
    return std::clamp(value, -DBL_MAX, DBL_MAX);
}

std::int32_t SaturateToInt32(double value) {
    return ZAZ::Math::TruncatedWithin<std::int32_t>(value);
}

}  // namespace

// The index must be a byte from 0 to 255; the negative result of Peek at the end of the data has
// to be sorted out before.
const std::array<CScanner::TCharType, 256> CScanner::m_iCharType = MakeCharTypes();

CScanner::CScanner(ZAZ::IByteStream* stream) {
    // With a null stream m_pStream stays unset, which CParser tests before it uses it.
    if (stream != nullptr)
        m_pStream = new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(stream), false);
}

CScanner::~CScanner() = default;

// False means the end of the data only: a malformed token still returns true, with m_token set to
// eError.
bool CScanner::GetToken() {
    m_iValue = 0;
    m_fValue = 0;
    m_nStringLength = 0;
    do {
        // The preset kind stands when a reader sets none, as for a single '>'.
        m_token = eError;
        const int c = Peek();
        if (c < 0) {
            m_token = eEndOfFile;
            return false;
        }
        ReadToken(c);
    } while (m_token == eSpace);
    return true;
}

// The byte c is still unread, so each reader has to consume it; otherwise GetToken would meet it
// again.
void CScanner::ReadToken(int c) {
    if (m_iCharType[c] == eWhiteSpace) return SkipWhiteSpace();
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) return ReadNumber();
    switch (c) {
        case '%':
            return SkipComment();
        case '(':
            return ReadLiteralString();
        case '<':
            return ReadAfterLess();
        case '>':
            return ReadAfterGreater();
        case '/':
            return ReadLiteralName();
        case '[':
        case ']':
        case '{':
        case '}':
            return ReadBracket(c);
        default:
            return ReadExecutableName();
    }
}

void CScanner::ReadBracket(int c) {
    Consume();
    m_token = c == '['   ? eLeftSquareBracket
              : c == ']' ? eRightSquareBracket
              : c == '{' ? eLeftCurlyBrace
                         : eRightCurlyBrace;
}

void CScanner::SkipWhiteSpace() {
    while (Peek() >= 0 && m_iCharType[Peek()] == eWhiteSpace) Consume();
    m_token = eSpace;
}

void CScanner::SkipComment() {
    for (int c = Peek(); c >= 0 && c != '\r' && c != '\n'; c = Peek()) Consume();
    if (Peek() == '\r') {
        Consume();
        if (Peek() == '\n') Consume();
    } else if (Peek() == '\n') {
        Consume();
    }
    m_token = eSpace;
}

// Names make most of the tokens of a font program: their bytes are taken
// from the stream's window a run at a time.
int CScanner::AppendRegular(int length) {
    ZAZ::CBufferedInputStream* stream = m_pStream;
    // A name may run across the end of the window, so reaching that end leads back to Peek;
    // stopping before it means a byte that ends the name. Bytes beyond kMaxNameLength are consumed
    // but dropped, so a long name remains one token.
    while (Peek() >= 0) {
        unsigned char* p = stream->GetReadPointer();
        const unsigned char* const end = stream->GetWindowEnd();
        for (; p != end && m_iCharType[*p] == eRegular; ++p) {
            if (length < kMaxNameLength) m_szName[length++] = static_cast<char>(*p);
        }
        // The position goes back to the stream before the next Peek, or the same bytes would be
        // taken twice.
        stream->SetReadPointer(p);
        if (p != end) break;
    }
    return length;
}

void CScanner::ReadExecutableName() {
    int length = 0;
    // The first byte is taken whatever its type: a stray ')' also lands here and would otherwise
    // never be consumed.
    AppendName(length, Peek());
    Consume();
    length = AppendRegular(length);
    m_szName[length] = '\0';
    m_token = eOperator;
    LookUpKeyword();
}

void CScanner::LookUpKeyword() {
    const std::string_view name(m_szName);
    const auto row = std::lower_bound(
        m_tokens.begin(), m_tokens.end(), name,
        [](const TKeyword& keyword, std::string_view text) { return std::string_view(keyword.text) < text; });
    // Without an exact match the kind stays eOperator, and the caller goes by m_szName.
    if (row != m_tokens.end() && name == row->text) m_token = row->token;
}

// Literal names are not looked up as keywords, so /def is an eName with the text "def". A '/' with
// nothing regular after it gives an empty name.
void CScanner::ReadLiteralName() {
    Consume();
    m_token = eName;
    int length = 0;
    for (int c = Peek(); IsRegular(c); c = Peek()) {
        Consume();
        if (c == '#') {
            int value = 0;
            // "#41" becomes 4 * 16 + 1 = 65, the letter A. A byte that is no hexadecimal digit
            // counts as 0 and turns the token into eError, but the name is still read to its end.
            for (int i = 0; i < 2; ++i) {
                const int digit = HexValue(Peek());
                if (Peek() >= 0) Consume();
                if (digit < 0) m_token = eError;
                value = value * 16 + std::max(digit, 0);
            }
            c = value;
        }
        AppendName(length, c);
    }
    m_szName[length] = '\0';
}

// The number's text goes to m_szName as it is read. Its integer part is
// gathered in a double, exact up to 2^53, so that no digit sequence overflows:
// an integer beyond the 32-bit range becomes a real, and reals beyond the
// range of a double saturate.
void CScanner::ReadNumber() {
    int length = 0;
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') {
        negative = Peek() == '-';
        AppendName(length, Peek());
        Consume();
        // A sign standing alone is an operator, not a number.
        if (!IsRegular(Peek())) {
            m_szName[length] = '\0';
            m_token = eOperator;
            return;
        }
    }
    m_token = eInteger;
    double integer = 0, real = 0, scale = 1, radix = 10;
    bool isRadix = false, inExponent = false, exponentSign = false, negativeExponent = false;
    int exponent = 0;
    do {
        const int c = Peek();
        AppendName(length, c);
        Consume();
        // Once a byte does not fit a number, the rest is only collected, so "12abc" comes out as
        // one operator with its whole text.
        if (m_token == eOperator) continue;
        const int digit = DigitValue(c, isRadix && radix > 10);
        if (inExponent) {
            if (exponentSign && (c == '+' || c == '-')) {
                negativeExponent = c == '-';
            } else if (c >= '0' && c <= '9') {
                // The cap is applied at every digit, so the product stays near 1000000 and within
                // an int.
                exponent = std::min(exponent * 10 + (c - '0'), kMaxExponent);
            } else {
                m_token = eOperator;
            }
            exponentSign = false;
        } else if (c == '.') {
            m_token = eReal;
            real = integer;
            scale = 1;
        } else if (c == '#') {
            // The digits so far were the radix: 16#FF sets radix to 16, restarts at 0 and reaches
            // 15 * 16 + 15 = 255. From here on an E is no exponent but can be a digit.
            isRadix = true;
            radix = integer;
            integer = 0;
        } else if ((c == 'E' || c == 'e') && !isRadix) {
            // "12E3" has no point, so real must take over the 12 here; in "1.5E3" it already holds
            // 1.5.
            if (m_token == eInteger) real = integer;
            m_token = eReal;
            inExponent = exponentSign = true;
        } else if (digit >= 0 && m_token == eInteger) {
            integer = std::min(integer * radix + digit, DBL_MAX);
        } else if (digit >= 0) {
            // Each digit weighs one radix step less: 3.14 goes from 3 to 3.1 with scale 0.1, then
            // to 3.14 with 0.01. A radix of 0 must not divide.
            if (radix != 0) scale /= radix;
            real = Saturate(real + digit * scale);
        } else {
            m_token = eOperator;
        }
    } while (IsRegular(Peek()));
    m_szName[length] = '\0';

    const double sign = negative ? -1 : 1;
    if (m_token == eInteger) {
        const double value = sign * integer;
        // The sign is applied before the test, so -2147483648 remains an integer while 2147483648
        // becomes a real.
        if (value >= INT32_MIN && value <= INT32_MAX) {
            m_iValue = static_cast<std::int32_t>(value);
            m_fValue = value;
            return;
        }
        m_token = eReal;
        real = integer;
    }
    if (m_token == eReal) {
        // The integer value comes from the digits before the point: -2.7 gives m_iValue -2 and
        // m_fValue -2.7.
        m_iValue = SaturateToInt32(sign * integer);
        // The power can be infinite: 0E400 makes 0 times infinity, a NaN that Saturate turns into
        // 0.
        if (exponent != 0) real *= std::pow(10.0, negativeExponent ? -exponent : exponent);
        m_fValue = Saturate(sign * real);
    }
}

// Unescaped parentheses nest and are kept, so (a(b)c) yields a(b)c. The end of the data closes the
// string as well, without an error.
void CScanner::ReadLiteralString() {
    Consume();
    m_token = eString;
    int depth = 0;
    for (int c = Peek(); c >= 0; c = Peek()) {
        Consume();
        if (c == ')' && depth == 0) break;
        switch (c) {
            case '(':
                ++depth, AppendString(c);
                break;
            case ')':
                --depth, AppendString(c);
                break;
            case '\\':
                // Escaped parentheses are handled there, so they do not change depth.
                ReadStringEscape();
                break;
            case '\r':
                if (Peek() == '\n') Consume();
                AppendString('\n');
                break;
            default:
                AppendString(c);
        }
    }
    // The data may contain zero bytes, so m_nStringLength and not this terminator tells the
    // length.
    m_szString[m_nStringLength] = '\0';
}

void CScanner::ReadStringEscape() {
    const int c = Peek();
    if (c < 0) return;
    Consume();
    switch (c) {
        case 'n':
            AppendString('\n');
            return;
        case 'r':
            AppendString('\r');
            return;
        case 't':
            AppendString('\t');
            return;
        case 'b':
            AppendString('\b');
            return;
        case 'f':
            AppendString('\f');
            return;
        case '\r':
            // A backslash before a line end continues the line: neither goes into the string, and
            // CR LF counts as one line end.
            if (Peek() == '\n') Consume();
            return;
        case '\n':
            return;
    }
    // For other characters only the backslash is dropped, which covers \(, \) and \\.
    if (c < '0' || c > '7') {
        AppendString(c);
        return;
    }
    int value = c - '0';
    for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i) {
        value = value * 8 + (Peek() - '0');
        Consume();
    }
    // Up to three octal digits are read: \53 is 5 * 8 + 3 = 43, a plus sign. Three digits can
    // exceed a byte, and \777 = 511 is cut to 255.
    AppendString(value & 0xFF);
}

void CScanner::ReadAfterLess() {
    Consume();
    if (Peek() == '<') {
        Consume();
        m_token = eLeftAngleBracket;
    } else if (Peek() == '~') {
        Consume();
        ReadBase85String();
    } else {
        // The byte just peeked at is left unread, as it may be the first digit or the closing '>'.
        ReadHexString();
    }
}

void CScanner::ReadAfterGreater() {
    Consume();
    if (Peek() == '>') {
        Consume();
        m_token = eRightAngleBracket;
    }
}

void CScanner::ReadHexString() {
    m_token = eString;
    int high = -1;
    for (int c = Peek(); c >= 0; c = Peek()) {
        Consume();
        if (c == '>') {
            // An odd last digit is completed with 0, so <414> gives 0x41 0x40. If the data end
            // before '>', that digit is lost.
            if (high >= 0) AppendString(high << 4);
            break;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
        const int digit = HexValue(c);
        if (digit < 0) {
            SkipBadHexString();
            break;
        }
        if (high < 0) {
            high = digit;
        } else {
            AppendString(high << 4 | digit);
            high = -1;
        }
    }
    m_szString[m_nStringLength] = '\0';
}

// After a byte that is no hexadecimal digit the string runs to the next '>'.
// It keeps the bytes decoded before when only zeros and '#' follow that byte,
// as in the padding some writers leave; anything else makes it an error.
void CScanner::SkipBadHexString() {
    // <41x00> therefore keeps the byte 0x41, while <41x12> becomes an error.
    bool padding = true;
    for (int c = Peek(); c >= 0; c = Peek()) {
        Consume();
        if (c == '>') break;
        if (c != '0' && c != '#') padding = false;
    }
    if (!padding) m_token = eError;
}

void CScanner::ReadBase85String() {
    m_token = eString;
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the group needs 64 bits
    // for emit to notice the excess.
    std::uint64_t group = 0;
    int digits = 0;
    const auto emit = [this](std::uint64_t value, int bytes) {
        if (value > 0xFFFFFFFFu) {
            m_token = eError;
            return;
        }
        // Bytes leave from the highest down; a partial group sends only its first ones.
        for (int shift = 24; bytes > 0; --bytes, shift -= 8)
            AppendString(static_cast<int>(value >> shift) & 0xFF);
    };
    for (;;) {
        const int c = Peek();
        if (c < 0) {
            // Unlike the other strings, this one is an error when the data end before its closing
            // mark.
            m_token = eError;
            break;
        }
        Consume();
        if (c <= 0x20) continue;
        if (c == '~') {
            if (Peek() != '>') {
                m_token = eError;
                break;
            }
            Consume();
            // One digit left over cannot make up a byte.
            if (digits == 1) m_token = eError;
            if (digits > 1) {
                // A partial group of n digits gives n - 1 bytes after filling up with the highest
                // digit, 84. "5l" has the digits 20 and 75, fills to 1090685999, and its top byte
                // is 0x41.
                for (int i = digits; i < 5; ++i) group = group * 85 + 84;
                emit(group, digits - 1);
            }
            break;
        }
        // The letter z stands for four zero bytes, and only between groups.
        if (c == 'z') {
            if (digits == 0)
                emit(0, 4);
            else
                m_token = eError;
            continue;
        }
        if (c < '!' || c > 'u') {
            m_token = eError;
            break;
        }
        group = group * 85 + static_cast<unsigned>(c - '!');
        if (++digits == 5) {
            emit(group, 4);
            group = 0;
            digits = 0;
        }
    }
    m_szString[m_nStringLength] = '\0';
}

}  // namespace PS
