#include "annotation/pdfjsnumberformat.h"

#include <string_view>

namespace PDF {

namespace {

using TText = ZAZ::CBasicString<unsigned short>;

constexpr std::u16string_view kCall = u"AFNumber_Format";

// The separators of each sep style: decimal point (which is also the one
// read in the value) and group separator (0: none).
struct TSeparators {
    unsigned short decimal;
    unsigned short group;
};
constexpr TSeparators kSeparators[4] = {{'.', ','}, {'.', 0}, {',', '.'}, {',', 0}};

// The call's arguments as far as formatting needs them.
struct TNumberFormat {
    int decimals = 0;
    int separators = 0;
    int negative = 0;
    TText currency;
    bool prepend = false;
};

bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}

int HexValue(unsigned short c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsOctal(unsigned short c) {
    return c >= '0' && c <= '7';
}

// Reads the script line token by token; every step skips the spaces before
// its token and answers false where the call is not understood.
class CCallReader {
public:
    explicit CCallReader(const unsigned short* line) : m_p(line) {}

    bool Read(TNumberFormat& format) {
        for (const char16_t c : kCall)
            if (*m_p++ != c) return false;
        return Expect('(') && Decimals(format.decimals) && Expect(',') && Style(format.separators) &&
               Expect(',') && Style(format.negative) && Expect(',') && Style() && Expect(',') &&
               Currency(format.currency) && Expect(',') && Prepend(format.prepend);
    }

private:
    void SkipSpaces() {
        while (*m_p == ' ') ++m_p;
    }
    bool Expect(unsigned short c) {
        SkipSpaces();
        if (*m_p != c) return false;
        ++m_p;
        return true;
    }
    // A run of digits, empty meaning 0; a count beyond the limit is refused
    // without being accumulated.
    bool Decimals(int& decimals) {
        SkipSpaces();
        decimals = 0;
        for (; IsDigit(*m_p); ++m_p) {
            decimals = decimals * 10 + (*m_p - '0');
            if (decimals > kMaxNumberFormatDecimals) return false;
        }
        return true;
    }
    // One of "0" to "3".
    bool Style(int& style) {
        SkipSpaces();
        if (*m_p < '0' || *m_p > '3') return false;
        style = *m_p++ - '0';
        return true;
    }
    bool Style() {
        int unused = 0;
        return Style(unused);
    }
    bool Currency(TText& currency) {
        if (!Expect('"')) return false;
        const unsigned short* start = m_p;
        while (*m_p != 0 && *m_p != '"') ++m_p;
        if (*m_p == 0) return false;
        const unsigned short* end = m_p++;
        return Unescape(start, end, currency);
    }
    // \uXXXX (when five characters follow the backslash) and \ooo; any
    // other backslash is refused.
    static bool Unescape(const unsigned short* p, const unsigned short* end, TText& currency) {
        while (p < end) {
            if (*p != '\\') {
                currency += *p++;
                continue;
            }
            const auto left = end - p - 1;
            if (left >= 5 && p[1] == 'u' && HexValue(p[2]) >= 0 && HexValue(p[3]) >= 0 &&
                HexValue(p[4]) >= 0 && HexValue(p[5]) >= 0) {
                currency += static_cast<unsigned short>(HexValue(p[2]) << 12 | HexValue(p[3]) << 8 |
                                                        HexValue(p[4]) << 4 | HexValue(p[5]));
                p += 6;
                continue;
            }
            if (left < 3 || !IsOctal(p[1]) || !IsOctal(p[2]) || !IsOctal(p[3])) return false;
            currency += static_cast<unsigned short>((p[1] - '0') << 6 | (p[2] - '0') << 3 | (p[3] - '0'));
            p += 4;
        }
        return true;
    }
    // "t" or "f"; what follows is not examined.
    bool Prepend(bool& prepend) {
        SkipSpaces();
        if (*m_p != 't' && *m_p != 'f') return false;
        prepend = *m_p == 't';
        return true;
    }

    const unsigned short* m_p;
};

// The value rounded to decimals places, floor(x · 10^decimals + 0.5),
// computed on its decimal digits so that no binary rounding enters: a
// leading "-", the digits and the style's decimal point are read, anything
// else is dropped, and reading stops at a second decimal point. False when
// the magnitude exceeds the limit.
bool ScaledValue(const unsigned short* value, unsigned short point, int decimals, bool& negative,
                 unsigned long long& magnitude) {
    negative = *value == '-';
    magnitude = 0;
    bool fraction = false, overflow = false;
    int places = 0;
    // The dropped part beyond the places: its first digit, and whether any
    // later digit is not 0.
    int next = -1;
    bool sticky = false;
    for (const unsigned short* p = value; *p != 0; ++p) {
        if (*p == point) {
            if (fraction) break;
            fraction = true;
            continue;
        }
        if (!IsDigit(*p)) continue;
        const int digit = *p - '0';
        if (!fraction || places < decimals) {
            if (fraction) ++places;
            overflow = overflow || magnitude > (kMaxNumberFormatMagnitude - digit) / 10;
            if (!overflow) magnitude = magnitude * 10 + digit;
        } else if (next < 0) {
            next = digit;
        } else {
            sticky = sticky || digit != 0;
        }
    }
    for (; places < decimals && !overflow; ++places) {
        overflow = magnitude > kMaxNumberFormatMagnitude / 10;
        magnitude *= 10;
    }
    if (overflow) return false;
    // Adding a half and flooring rounds a positive half up and a negative
    // half towards zero.
    const bool aboveHalf = next > 5 || (next == 5 && sticky);
    if (aboveHalf || (next == 5 && !negative)) ++magnitude;
    if (magnitude > kMaxNumberFormatMagnitude) return false;
    if (magnitude == 0) negative = false;
    return true;
}

// The digits of magnitude with the decimal point before the last decimals
// digits (a leading "0" and zeros when the number is below 1) and the group
// separator between each three integer digits.
void AppendNumber(TText& out, unsigned long long magnitude, int decimals, const TSeparators& separators) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (decimals >= count && decimals > 0) {
        out += '0';
        out += separators.decimal;
        for (int i = count; i < decimals; ++i) out += '0';
    }
    for (int place = count - 1; place >= 0; --place) {
        out += static_cast<unsigned short>(digits[place]);
        if (place > decimals && (place - decimals) % 3 == 0 && separators.group != 0)
            out += separators.group;
        else if (place == decimals && decimals != 0)
            out += separators.decimal;
    }
}

}  // namespace

int JSNumberFormat(TText& out, const unsigned short* value, const unsigned short* script) {
    if (value == nullptr || script == nullptr || *value == 0 || *script == 0) return eNumberFormatRefused;
    TNumberFormat format;
    if (!CCallReader(script).Read(format)) return eNumberFormatRefused;
    const TSeparators& separators = kSeparators[format.separators];
    bool negative = false;
    unsigned long long magnitude = 0;
    if (!ScaledValue(value, separators.decimal, format.decimals, negative, magnitude))
        return eNumberFormatRefused;
    // Styles 2 and 3 put a negative number in parentheses, 0 signs it, 1
    // shows it bare (in red).
    const bool parentheses = format.negative >= 2;
    TText text;
    if (negative && parentheses) text += '(';
    if (negative && format.negative == 0) text += '-';
    if (format.prepend) text += format.currency;
    AppendNumber(text, magnitude, format.decimals, separators);
    // Viewers' form scripts write a currency that is not prepended after the
    // number, inside the parentheses.
    if (!format.prepend) text += format.currency;
    if (negative && parentheses) text += ')';
    out += text;
    if (format.negative % 2 == 0) return eNumberFormatPlain;
    return negative ? eNumberFormatRed : eNumberFormatBlack;
}

}  // namespace PDF
