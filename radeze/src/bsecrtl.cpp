/*
 * Supplies C library style routines for 8-bit and 16-bit text: comparing, searching and copying
 * strings, converting numbers both ways, and a printf and a scanf over 16-bit units. Both
 * formatted routines walk the format string, hand a percent directive to ReadDirective, and let
 * one switch choose the helper that takes the next argument. Integers go through FormatInteger;
 * reals are first rounded to a TDecimal and then laid out by WriteDecimal. Formatted output passes
 * through small sinks that bound it to the caller's buffer.
 */
#include "radeze/bsecrtl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "radeze/bsecommon.h"

namespace {

using TUnit = unsigned short;

// ---- Case mapping ----------------------------------------------------------

unsigned char MapByteLower(unsigned char byte) {
    // Both ranges shift by 0x20, so 0x41 becomes 0x61 and 0xC0 becomes 0xE0.
    if ((byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xDE))
        return static_cast<unsigned char>(byte + 0x20);
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return static_cast<unsigned char>(byte + 0x10);
    return byte;
}

// ASCII takes the short way: it is most of the text that keys and names hold.
TUnit FoldUnit(TUnit unit) {
    if (unit < 0x80) return (unit >= 'A' && unit <= 'Z') ? static_cast<TUnit>(unit + 0x20) : unit;
    // The search needs g_aCaseFolding sorted by ascending m_upper; an entry out of order could go
    // unfound and its unit would stay unfolded.
    const TCaseFolding* end = g_aCaseFolding + g_nFoldings;
    const TCaseFolding* entry =
        std::lower_bound(g_aCaseFolding, end, unit,
                         [](const TCaseFolding& folding, TUnit key) { return folding.m_upper < key; });
    // lower_bound may return the end or a larger key, so both are ruled out; a unit without an
    // entry folds to itself.
    return (entry != end && entry->m_upper == unit) ? entry->m_folded : unit;
}

// Compares at most n units, each pair mapped through fold first.
template <typename TChar, typename TFold>
int CompareMapped(const TChar* a, const TChar* b, unsigned long n, TFold fold) {
    for (; n > 0; --n, ++a, ++b) {
        int left = *a;
        int right = *b;
        // Equal units skip the fold and its table search. When they differ, the mapped values
        // decide: under FoldUnit 'a' against 'B' gives 0x61 - 0x62, that is -1.
        if (left != right) {
            left = fold(*a);
            right = fold(*b);
            if (left != right) return left - right;
        }
        // Both units match here, so one test ends both texts; without it the loop would read past
        // their terminators.
        if (left == 0) return 0;
    }
    return 0;
}

// ---- Integer formatting ----------------------------------------------------

constexpr char kDigits[] = "0123456789ABCDEF";

// Writes magnitude right-aligned in base Base into a field of length units
// whose last unit takes the terminator (see zaz_ltoa).
template <unsigned Base, typename TChar>
TChar* FormatInteger(TChar* buffer, int length, std::uint64_t magnitude, bool negative, bool zeroPad) {
    // Digits are written from the last one backwards, so the result points to where the text
    // starts, which may lie inside the buffer: -42 in a field of 6 yields "-42" at buffer + 2,
    // while zeroPad yields "-0042" at buffer itself.
    if (buffer == nullptr || length < 1) return nullptr;
    TChar* text = buffer + length - 1;
    *text = 0;
    // A field too short keeps the low digits: 12345 with length 4 leaves "345". With length 1 the
    // text is empty.
    while (text > buffer) {
        *--text = static_cast<TChar>(kDigits[magnitude % Base]);
        magnitude /= Base;
        // Tested after a digit is written, so that 0 still prints as "0".
        if (magnitude == 0) break;
    }
    if (zeroPad) {
        TChar* fill = buffer;
        // The sign goes in just where the digits left a unit free, so it cannot land before the
        // buffer or on a digit.
        if (negative && text > buffer) *fill++ = '-';
        while (fill < text) *fill++ = '0';
        return buffer;
    }
    if (negative && text > buffer) *--text = '-';
    return text;
}

// Magnitude of value, with the most negative value taken as the largest
// positive one: the historical form of the long formatters.
std::uint64_t ClampedMagnitude(long long value) {
    if (value >= 0) return static_cast<std::uint64_t>(value);
    // Negating INT64_MIN would overflow, so it is caught first and prints as -9223372036854775807.
    if (value == INT64_MIN) return INT64_MAX;
    return static_cast<std::uint64_t>(-value);
}

// Exact over the whole range: unsigned subtraction wraps by rule, so INT64_MIN gives
// 9223372036854775808, one more than ClampedMagnitude.
std::uint64_t Magnitude(long long value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// ---- Real formatting -------------------------------------------------------

constexpr double kLargestMagnitude = 3.403e38;
// Exponent of kLargestMagnitude. RoundToDecimal uses it for clamped values in place of log10, so
// the two must change together.
constexpr int kLargestExponent = 38;
constexpr double kSmallestMagnitude = 1.175e-38;
constexpr int kDefaultDigits = 12;
// A double holds no more decimal digits than these; positions below print as 0.
constexpr int kMostDigits = 15;
// The lowest decimal exponent whose integer part is printed in full.
constexpr int kFirstWholeExponent = 12;

// The powers of ten that a double holds exactly, as pow gives them: looked up
// instead of computed for each number written.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(int exponent) {
    constexpr int kExactCount = static_cast<int>(sizeof kExactPowersOfTen / sizeof kExactPowersOfTen[0]);
    return exponent >= 0 && exponent < kExactCount ? kExactPowersOfTen[exponent] : std::pow(10.0, exponent);
}

// The value rounded to count significant digits: digits × 10^(exponent −
// count + 1). A count of 0 stands for the text "0".
struct TDecimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// Below kFirstWholeExponent a small digits argument does not cut the integer part: 12345.6 has
// exponent 4, so a request for 3 digits yields 5 and prints 12346. From 10^12 upwards both
// arguments are ignored.
int SignificantDigits(int exponent, int digits, int fractionDigits) {
    if (exponent > kMostDigits - 1) return kMostDigits;
    if (exponent >= kFirstWholeExponent) return exponent + 1;
    int count = digits <= 0 ? kDefaultDigits : std::min(std::max(exponent + 1, digits), kDefaultDigits);
    // Widened, so that any fractionDigits a caller passes adds without overflow.
    if (fractionDigits >= 0)
        count = static_cast<int>(std::min<long long>(count, 1LL + exponent + fractionDigits));
    // Zero or less when the value lies below the last wanted place: exponent -3 with 2 fraction
    // digits gives 1 - 3 + 2 = 0, which prints as "0".
    return count;
}

TDecimal RoundToDecimal(double value, int digits, int fractionDigits) {
    TDecimal result;
    double magnitude = std::fabs(value);
    // The default result, with count 0, prints as "0" without a sign. Zero has to leave here
    // because log10 has no finite value for it.
    if (magnitude == 0 || std::isnan(value) || magnitude < kSmallestMagnitude) return result;
    int exponent = kLargestExponent;
    int count = kMostDigits;
    // Infinity lands here too, since log10 could give no usable exponent for it.
    if (magnitude > kLargestMagnitude) {
        magnitude = kLargestMagnitude;
    } else {
        exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        count = SignificantDigits(exponent, digits, fractionDigits);
        if (count <= 0) return result;
    }
    double rounded = std::round(magnitude * PowerOfTen(count - 1 - exponent));
    if (rounded == 0) return result;
    // Rounding can carry into a further digit: 9.996 with 2 fraction digits scales to 999.6 and
    // rounds to 1000. Raising exponent and count together keeps the value at 1000 × 10^-2, and the
    // text ends up as "10".
    if (rounded >= PowerOfTen(count)) {
        ++exponent;
        ++count;
    }
    result.digits = static_cast<std::uint64_t>(rounded);
    result.count = count;
    result.exponent = exponent;
    result.negative = value < 0;
    return result;
}

// Writes characters while more than the terminator still fits, then stops.
class CCharSink {
public:
    // Needs a size of at least 1, since m_last keeps the final byte for the terminator; zaz_ftoa
    // checks this.
    CCharSink(char* buffer, int size) : m_pos(buffer), m_last(buffer + size - 1) {}

    void Put(char c) {
        if (m_pos == m_last)
            m_cut = true;
        else
            *m_pos++ = c;
    }
    void Repeat(char c, int count) {
        for (; count > 0; --count) Put(c);
    }
    // Terminates; a complete text loses the zeros that trail its decimal point.
    void Finish(bool hasPoint) {
        // Trimming a cut text could remove zeros of the integer part. In a complete text with a
        // point the loop stops there at the latest and cannot run off the front.
        if (hasPoint && !m_cut) {
            while (m_pos[-1] == '0') --m_pos;
            if (m_pos[-1] == '.') --m_pos;
        }
        *m_pos = 0;
    }

private:
    char* m_pos;
    char* m_last;
    bool m_cut = false;
};

// Places the point by the exponent: digits 125 with exponent 1 give "12.5", while digit 5 with
// exponent -2 gives "0", the point, one zero and 5, that is "0.05".
void WriteDecimal(CCharSink& sink, const TDecimal& decimal) {
    if (decimal.count == 0) {
        sink.Put('0');
        sink.Finish(false);
        return;
    }
    char digits[24];
    // Zero padding makes the number start at digits[0], where the loop below reads, and fill
    // exactly count places.
    FormatInteger<10>(digits, decimal.count + 1, decimal.digits, false, true);
    if (decimal.negative) sink.Put('-');
    // Units before the decimal point: "0" alone for a value below 1.
    int wholeDigits = std::max(decimal.exponent + 1, 0);
    if (wholeDigits == 0) sink.Put('0');
    for (int i = 0; i < decimal.count; ++i) {
        if (i == wholeDigits) {
            sink.Put('.');
            sink.Repeat('0', -decimal.exponent - 1);
        }
        sink.Put(digits[i]);
    }
    // 1e20 keeps 15 digits but has 21 whole places, so 6 zeros follow. A negative count writes
    // nothing.
    sink.Repeat('0', wholeDigits - decimal.count);
    sink.Finish(decimal.count > wholeDigits);
}

// ---- Parsing helpers -------------------------------------------------------

bool IsDigit(TUnit unit) {
    return unit >= '0' && unit <= '9';
}

// Reads decimal digits into a number that stops growing at a bound far above
// any meaningful width, so that long digit runs cannot overflow it.
unsigned long ReadCount(const TUnit*& p) {
    constexpr unsigned long kBound = 1000000;
    unsigned long value = 0;
    // The clamp follows each step, so the sum stays below 10000010, and the run is still consumed
    // to its end.
    for (; IsDigit(*p); ++p) value = std::min(value * 10 + (*p - '0'), kBound);
    return value;
}

bool IsBlank(TUnit unit) {
    // Zero is no blank, so SkipBlanks halts at the terminator.
    return unit >= 1 && unit <= 32;
}

const TUnit* SkipBlanks(const TUnit* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// The unit of the escape that starts after a "\" (at p, which moves past it),
// or -1 for a unit that names no escape. Digits are read in base eight, the
// digits 8 and 9 counting as such.
int ReadEscape(const TUnit*& p, bool anyUnit) {
    // p must not stand on the terminator: the step below would carry it out of the text. Both
    // callers test for that.
    TUnit unit = *p;
    if (IsDigit(unit)) {
        unsigned value = 0;
        // The whole run of digits belongs to the escape and its low 16 bits are kept: "\101" gives
        // 65.
        for (; IsDigit(*p); ++p) value = value * 8 + (*p - '0');
        return static_cast<TUnit>(value);
    }
    ++p;
    switch (unit) {
        case '\\':
            return '\\';
        case 'b':
            return 0x08;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        default:
            return anyUnit ? unit : -1;
    }
}

// A conversion directive after its "%": flag, width, precision, length, unit.
struct TDirective {
    TUnit flag = 0;
    unsigned long width = 0;
    bool hasPrecision = false;
    unsigned long precision = 0;
    TUnit length = 0;
    TUnit conversion = 0;
};

bool IsFlag(TUnit unit) {
    return unit == ' ' || unit == '#' || unit == '+' || unit == '-' || unit == '0';
}

// Takes one flag and one length unit at most, so "%05.2lf" gives flag '0', width 5, precision 2,
// length 'l' and conversion 'f'. A format that ends too early leaves conversion 0 and p on the
// terminator.
TDirective ReadDirective(const TUnit*& p) {
    TDirective directive;
    if (IsFlag(*p)) directive.flag = *p++;
    directive.width = ReadCount(p);
    if (*p == '.') {
        ++p;
        directive.hasPrecision = true;
        directive.precision = ReadCount(p);
    }
    if (*p == 'l' || *p == 'L' || *p == 'h') directive.length = *p++;
    directive.conversion = *p;
    if (*p != 0) ++p;
    return directive;
}

// ---- printf ----------------------------------------------------------------

// Output of zaz_vswprintf: stops for good once a unit fills the buffer.
class CUnitSink {
public:
    CUnitSink(TUnit* buffer, unsigned long size) : m_buffer(buffer), m_size(size) {}

    bool IsFull() const { return m_count == m_size; }
    void Put(TUnit unit) {
        if (!IsFull()) m_buffer[m_count++] = unit;
    }
    template <typename TChar>
    void PutText(const TChar* text) {
        for (; *text != 0 && !IsFull(); ++text) Put(static_cast<TUnit>(*text));
    }
    int Finish() {
        // A text that fills the buffer gets no terminator and the result equals the size; the
        // terminator of a shorter text is not counted.
        if (!IsFull()) m_buffer[m_count] = 0;
        return static_cast<int>(m_count);
    }

private:
    TUnit* m_buffer;
    unsigned long m_size;
    unsigned long m_count = 0;
};

// The largest field of an integer conversion.
constexpr unsigned long kMaxField = 79;
// Fields that hold every value of their type when no width is given.
constexpr int kDecimalField32 = 11;
// Room for 19 digits and a sign, or for the 20 digits of the largest unsigned value.
constexpr int kDecimalField64 = 20;
constexpr int kHexField32 = 8;
constexpr int kHexField64 = 16;
constexpr int kPointerField = 16;
constexpr int kRealField = 80;

// The clamp keeps width + 1 within the array in PutInteger. A given width is the size of the
// field, so "%3d" of 12345 writes "345".
int FieldWidth(const TDirective& directive, int defaultWidth) {
    if (directive.width == 0) return defaultWidth;
    return static_cast<int>(std::min(directive.width, kMaxField));
}

template <unsigned Base>
void PutInteger(CUnitSink& sink, std::uint64_t magnitude, bool negative, int width, bool zeroPad) {
    char field[kMaxField + 1];
    sink.PutText(FormatInteger<Base>(field, width + 1, magnitude, negative, zeroPad));
}

// The list is passed by reference, so that what one directive takes is gone for the next. Without
// 'l' an int is read, also for 'h', because narrower arguments arrive promoted.
void PutSigned(CUnitSink& sink, const TDirective& directive, va_list& args) {
    bool wide = directive.length == 'l';
    long long value = wide ? va_arg(args, long long) : va_arg(args, int);
    int width = FieldWidth(directive, wide ? kDecimalField64 : kDecimalField32);
    PutInteger<10>(sink, ClampedMagnitude(value), value < 0, width, directive.flag == '0');
}

std::uint64_t ReadUnsigned(const TDirective& directive, va_list& args) {
    if (directive.length == 'l') return va_arg(args, unsigned long long);
    return va_arg(args, unsigned int);
}

void PutUnsigned(CUnitSink& sink, const TDirective& directive, va_list& args) {
    int width = FieldWidth(directive, directive.length == 'l' ? kDecimalField64 : kDecimalField32);
    PutInteger<10>(sink, ReadUnsigned(directive, args), false, width, directive.flag == '0');
}

void PutHex(CUnitSink& sink, const TDirective& directive, va_list& args) {
    int width = FieldWidth(directive, directive.length == 'l' ? kHexField64 : kHexField32);
    PutInteger<16>(sink, ReadUnsigned(directive, args), false, width, directive.flag == '0');
}

void PutReal(CUnitSink& sink, const TDirective& directive, va_list& args) {
    char field[kRealField];
    // The width becomes the digit count of zaz_ftoa, and a missing precision becomes -1, which
    // sets no limit on the fraction. "%.2f" writes 3.14159 as "3.14" and 2.5 as "2.5".
    int fractionDigits = directive.hasPrecision ? static_cast<int>(directive.precision) : -1;
    sink.PutText(
        zaz_ftoa(field, kRealField, static_cast<int>(directive.width), fractionDigits, va_arg(args, double)));
}

void PutEightBitText(CUnitSink& sink, const char* text) {
    for (; text != nullptr && *text != 0 && !sink.IsFull(); ++text)
        sink.Put(static_cast<TUnit>(static_cast<signed char>(*text)));
}

// Each branch takes exactly one argument, which keeps later directives in step with the list; an
// unknown letter skips a pointer and is echoed, so "%q" prints as "%q".
void PutConversion(CUnitSink& sink, const TDirective& directive, va_list& args) {
    switch (directive.conversion) {
        case 'c':
        case 'C':
            sink.Put(static_cast<TUnit>(va_arg(args, int)));
            break;
        case 's': {
            const TUnit* text = va_arg(args, const TUnit*);
            if (text != nullptr) sink.PutText(text);
            break;
        }
        case 'S':
            PutEightBitText(sink, va_arg(args, const char*));
            break;
        case 'd':
        case 'i':
            PutSigned(sink, directive, args);
            break;
        case 'u':
            PutUnsigned(sink, directive, args);
            break;
        case 'x':
        case 'X':
            PutHex(sink, directive, args);
            break;
        case 'p':
            PutInteger<16>(sink, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), false, kPointerField,
                           true);
            break;
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G':
            PutReal(sink, directive, args);
            break;
        default:
            (void)va_arg(args, void*);
            sink.Put('%');
            sink.Put(directive.conversion);
            break;
    }
}

// ---- scanf -----------------------------------------------------------------

// Fields of zaz_vswscanf: each reads from text, stores through the next
// argument and answers whether the scan goes on.
constexpr unsigned long kNoLimit = ~0UL;

unsigned long FieldLimit(const TDirective& directive) {
    return directive.width == 0 ? kNoLimit : directive.width;
}

template <typename TChar>
void ScanWord(const TUnit*& text, TChar* out, unsigned long limit) {
    text = SkipBlanks(text);
    // The limit leaves out the terminator: "%9s" needs room for 10 units, and without a width the
    // buffer must fit the whole word.
    for (; *text > 32 && limit > 0; ++text, --limit) *out++ = static_cast<TChar>(*text);
    *out = 0;
}

// The length must match the argument's type, as it decides how many bytes are written. Negative
// numbers arrive wrapped to 64 bits and regain their sign in the cast.
void StoreInteger(const TDirective& directive, va_list& args, std::uint64_t value) {
    if (directive.length == 'h')
        *va_arg(args, short*) = static_cast<short>(value);
    else if (directive.length == 'l')
        *va_arg(args, long long*) = static_cast<long long>(value);
    else
        *va_arg(args, int*) = static_cast<int>(value);
}

// An optional sign, counted in the field's limit; true for "-".
bool ScanSign(const TUnit*& text, unsigned long& limit) {
    // The sign uses up one place: "%3d" on "-1234" takes "-12" and leaves "34".
    if (limit == 0 || (*text != '-' && *text != '+')) return false;
    --limit;
    return *text++ == '-';
}

bool ScanDecimal(const TUnit*& text, const TDirective& directive, va_list& args) {
    unsigned long limit = FieldLimit(directive);
    text = SkipBlanks(text);
    const TUnit* start = text;
    bool negative = ScanSign(text, limit);
    std::uint64_t value = 0;
    for (; limit > 0 && IsDigit(*text); ++text, --limit) value = value * 10 + (*text - '0');
    // A lone sign still assigns (0); only a field with nothing in it stops.
    if (text == start) return false;
    StoreInteger(directive, args, negative ? 0 - value : value);
    return true;
}

bool ScanHex(const TUnit*& text, const TDirective& directive, va_list& args) {
    unsigned long limit = FieldLimit(directive);
    text = SkipBlanks(text);
    const TUnit* start = text;
    std::uint64_t value = 0;
    for (; limit > 0 && ZAZ::HexDigitValue(*text) >= 0; ++text, --limit)
        value = value * 16 + ZAZ::HexDigitValue(*text);
    if (text == start) return false;
    StoreInteger(directive, args, value);
    return true;
}

// Beyond this mantissa more digits could overflow it: integer digits then only
// scale the value, fraction digits are dropped.
constexpr std::uint64_t kMantissaBound = INT64_MAX / 10;

// Collects digits in an integer and the place of the point in exponent, then scales once: "12.5"
// gives 125 and -1. No exponent part is read, so "1e5" gives 1 and stops at the e.
bool ScanReal(const TUnit*& text, const TDirective& directive, va_list& args) {
    unsigned long limit = FieldLimit(directive);
    text = SkipBlanks(text);
    bool negative = ScanSign(text, limit);
    if (limit == 0 || (!IsDigit(*text) && *text != '.')) return false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool inFraction = false;
    for (; limit > 0; ++text, --limit) {
        if (*text == '.') {
            if (inFraction) return false;  // a second point makes the field malformed
            inFraction = true;
        } else if (!IsDigit(*text)) {
            break;
        } else if (mantissa > kMantissaBound) {
            exponent += inFraction ? 0 : 1;
        } else {
            mantissa = mantissa * 10 + (*text - '0');
            exponent -= inFraction ? 1 : 0;
        }
    }
    double value = static_cast<double>(mantissa) * std::pow(10.0, exponent);
    if (negative) value = -value;
    if (directive.length == 'l')
        *va_arg(args, double*) = value;
    else
        *va_arg(args, float*) = static_cast<float>(value);
    return true;
}

// Result of one conversion of zaz_vswscanf.
enum class TScan { Assigned, Stop, Unsupported };

TScan ScanConversion(const TUnit*& text, const TDirective& directive, va_list& args) {
    switch (directive.conversion) {
        // Blanks count as units here. The caller's loop has checked that text is not at its end,
        // so one step stays inside it.
        case 'c':
            *va_arg(args, TUnit*) = *text++;
            return TScan::Assigned;
        case 'C':
            *va_arg(args, char*) = static_cast<char>(*text++);
            return TScan::Assigned;
        case 's':
            ScanWord(text, va_arg(args, TUnit*), FieldLimit(directive));
            return TScan::Assigned;
        case 'S':
            ScanWord(text, va_arg(args, char*), FieldLimit(directive));
            return TScan::Assigned;
        case 'd':
        case 'i':
        case 'u':
            return ScanDecimal(text, directive, args) ? TScan::Assigned : TScan::Stop;
        case 'x':
        case 'X':
            return ScanHex(text, directive, args) ? TScan::Assigned : TScan::Stop;
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G':
            return ScanReal(text, directive, args) ? TScan::Assigned : TScan::Stop;
        default:
            return TScan::Unsupported;
    }
}

}  // namespace

extern "C" {

// ---- 8-bit case routines ---------------------------------------------------

char* strupr(char* text) {
    // Raises a to z alone, while strlwr also lowers bytes above 0x7F, so the two are not inverse.
    for (char* p = text; *p != 0; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 0x20);
    }
    return text;
}

char* strlwr(char* text) {
    for (char* p = text; *p != 0; ++p) *p = static_cast<char>(MapByteLower(static_cast<unsigned char>(*p)));
    return text;
}

// The unsigned view sorts bytes from 0x80 up after ASCII.
int stricmp(const char* a, const char* b) {
    return CompareMapped(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b),
                         kNoLimit, MapByteLower);
}

// ---- 16-bit string routines ------------------------------------------------

unsigned long zaz_wcslen(const unsigned short* s) {
    if (s == nullptr) return 0;
    const unsigned short* p = s;
    while (*p != 0) ++p;
    return static_cast<unsigned long>(p - s);
}

int zaz_wcscmp(const unsigned short* a, const unsigned short* b) {
    return zaz_wcsncmp(a, b, kNoLimit);
}

int zaz_wcsncmp(const unsigned short* a, const unsigned short* b, unsigned long n) {
    return CompareMapped(a, b, n, [](TUnit unit) { return unit; });
}

unsigned short* zaz_wcsstr(const unsigned short* s, const unsigned short* sub) {
    unsigned long subLength = zaz_wcslen(sub);
    if (subLength == 0) return const_cast<unsigned short*>(s);
    // Moving on by one unit keeps overlapping candidates: "aab" in "aaab" fails at 0 and is found
    // at 1.
    for (const unsigned short* p = zaz_wcschr(s, sub[0]); p != nullptr; p = zaz_wcschr(p + 1, sub[0])) {
        if (zaz_wcsncmp(p, sub, subLength) == 0) return const_cast<unsigned short*>(p);
    }
    return nullptr;
}

unsigned short* zaz_wcschr(const unsigned short* s, unsigned short c) {
    // Unlike the standard wcschr, 0 is not found. zaz_wcsrchr can therefore continue at p + 1
    // without passing the terminator.
    if (c == 0) return nullptr;
    for (; *s != 0; ++s) {
        if (*s == c) return const_cast<unsigned short*>(s);
    }
    return nullptr;
}

unsigned short* zaz_wcsrchr(const unsigned short* s, unsigned short c) {
    const unsigned short* found = nullptr;
    for (const unsigned short* p = zaz_wcschr(s, c); p != nullptr; p = zaz_wcschr(p + 1, c)) found = p;
    return const_cast<unsigned short*>(found);
}

unsigned short* zaz_wcspbrk(const unsigned short* s, const unsigned short* set) {
    for (; *s != 0; ++s) {
        if (zaz_wcschr(set, *s) != nullptr) return const_cast<unsigned short*>(s);
    }
    return nullptr;
}

unsigned short* zaz_wcscpy(unsigned short* d, const unsigned short* s) {
    // memcpy forbids overlap, and d needs room for the terminator too.
    std::memcpy(d, s, (zaz_wcslen(s) + 1) * sizeof(unsigned short));
    return d;
}

unsigned short* zaz_wcsncpy(unsigned short* d, const unsigned short* s, unsigned long n) {
    unsigned long i = 0;
    for (; i < n && s[i] != 0; ++i) d[i] = s[i];
    // When s holds n or more units, nothing is left to pad and d gets no terminator.
    for (; i < n; ++i) d[i] = 0;
    return d;
}

unsigned short* zaz_wcscat(unsigned short* d, const unsigned short* s) {
    zaz_wcscpy(d + zaz_wcslen(d), s);
    return d;
}

unsigned short* zaz_wcsdup(const unsigned short* s) {
    std::size_t bytes = (zaz_wcslen(s) + 1) * sizeof(unsigned short);
    auto* copy = static_cast<unsigned short*>(std::malloc(bytes));
    // The caller owns the copy and releases it with free; null means the allocation failed.
    if (copy != nullptr) std::memcpy(copy, s, bytes);
    return copy;
}

unsigned short* zaz_wcslwr(unsigned short* s) {
    for (unsigned short* p = s; *p != 0; ++p) *p = FoldUnit(*p);
    return s;
}

int zaz_wcsicmp(const unsigned short* a, const unsigned short* b) {
    return zaz_wcsnicmp(a, b, kNoLimit);
}

int zaz_wcsnicmp(const unsigned short* a, const unsigned short* b, unsigned long n) {
    return CompareMapped(a, b, n, FoldUnit);
}

// ---- Number to text --------------------------------------------------------

char* zaz_ftoa(char* buffer, int size, int digits, int fractionDigits, double value) {
    if (buffer == nullptr || size < 1) return nullptr;
    CCharSink sink(buffer, size);
    WriteDecimal(sink, RoundToDecimal(value, digits, fractionDigits));
    return buffer;
}

char* zaz_ltoa(long value, char* buffer, int length, int zeroPad) {
    return FormatInteger<10>(buffer, length, ClampedMagnitude(value), value < 0, zeroPad != 0);
}

char* zaz_lltoa(long long value, char* buffer, int length, int zeroPad) {
    return FormatInteger<10>(buffer, length, Magnitude(value), value < 0, zeroPad != 0);
}

char* zaz_ultoa(unsigned long value, char* buffer, int length, int zeroPad) {
    return FormatInteger<10>(buffer, length, value, false, zeroPad != 0);
}

char* zaz_ltoh(unsigned long value, char* buffer, int length, int zeroPad) {
    return FormatInteger<16>(buffer, length, value, false, zeroPad != 0);
}

char* zaz_lltoh(unsigned long long value, char* buffer, int length, int zeroPad) {
    return FormatInteger<16>(buffer, length, value, false, zeroPad != 0);
}

unsigned short* zaz_ultow(unsigned long value, unsigned short* buffer, int length, int zeroPad) {
    return FormatInteger<10>(buffer, length, value, false, zeroPad != 0);
}

// ---- Text to number --------------------------------------------------------

double zaz_wtof(const unsigned short* s) {
    // Blanks, a plus sign and an exponent are not read.
    bool negative = *s == '-';
    if (negative) ++s;
    // Whole digits collect exactly in an integer; past its range they go on
    // in floating point instead of wrapping round.
    std::uint64_t exact = 0;
    for (; IsDigit(*s) && exact <= kMantissaBound; ++s) exact = exact * 10 + (*s - '0');
    double value = static_cast<double>(exact);
    for (; IsDigit(*s); ++s) value = value * 10 + (*s - '0');
    if (*s == '.') {
        double factor = 0.1;
        for (++s; IsDigit(*s); ++s, factor /= 10) value += (*s - '0') * factor;
    }
    return negative ? -value : value;
}

long zaz_wtol(const unsigned short* s) {
    unsigned long value = 0;
    // Tested before the sign, so "0x1F" gives 31 but "-0x1F" stops at the x and gives 0.
    if (s[0] == '0' && s[1] == 'x') {
        for (s += 2; ZAZ::HexDigitValue(*s) >= 0; ++s) value = value * 16 + ZAZ::HexDigitValue(*s);
        return static_cast<long>(value);
    }
    bool negative = *s == '-';
    if (negative) ++s;
    for (; IsDigit(*s); ++s) value = value * 10 + (*s - '0');
    return static_cast<long>(negative ? 0 - value : value);
}

// ---- Formatted 16-bit text -------------------------------------------------

int zaz_vswprintf(unsigned short* buffer, unsigned long size, const unsigned short* format, va_list args) {
    if (buffer == nullptr || size == 0) return 0;
    va_list arguments;
    // A va_list parameter may have decayed to a pointer, which would not bind to the va_list& of
    // the helpers, so they get this copy.
    va_copy(arguments, args);
    CUnitSink sink(buffer, size);
    const TUnit* p = format;
    while (*p != 0 && !sink.IsFull()) {
        TUnit unit = *p++;
        if (unit == '\\') {
            if (*p != 0) sink.Put(static_cast<TUnit>(ReadEscape(p, true)));
        } else if (unit != '%') {
            sink.Put(unit);
        } else if (*p == '%') {
            sink.Put('%');
            ++p;
        } else {
            TDirective directive = ReadDirective(p);
            if (directive.conversion != 0) PutConversion(sink, directive, arguments);
        }
    }
    va_end(arguments);
    return sink.Finish();
}

int zaz_swprintf(unsigned short* buffer, unsigned long size, const unsigned short* format, ...) {
    va_list args;
    va_start(args, format);
    int result = zaz_vswprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

// Returns the number of fields stored, or -1 for an unknown conversion or escape. With "12,7F" and
// "%d,%x" it stores 12, matches the comma, stores 127 and returns 2.
int zaz_vswscanf(const unsigned short* text, const unsigned short* format, va_list args) {
    va_list arguments;
    va_copy(arguments, args);
    int assigned = 0;
    const TUnit* p = format;
    while (*text != 0 && *p != 0) {
        TUnit unit = *p++;
        int expected = unit;
        if (unit == '\\') {
            if (*p == 0) break;
            expected = ReadEscape(p, false);
            if (expected < 0) {
                assigned = -1;
                break;
            }
        } else if (unit == '%' && *p == '%') {
            ++p;
        } else if (unit == '%') {
            TDirective directive = ReadDirective(p);
            if (directive.conversion == 0) break;
            TScan scan = ScanConversion(text, directive, arguments);
            if (scan == TScan::Unsupported) assigned = -1;
            if (scan != TScan::Assigned) break;
            ++assigned;
            continue;
        }
        // Literals must match exactly: a blank in the format stands for one blank, not for a run.
        if (*text != expected) break;
        ++text;
    }
    va_end(arguments);
    return assigned;
}

int zaz_swscanf(const unsigned short* text, const unsigned short* format, ...) {
    va_list args;
    va_start(args, format);
    int result = zaz_vswscanf(text, format, args);
    va_end(args);
    return result;
}

// ---- Classification --------------------------------------------------------

int __isnanf(float value) noexcept {
    return std::isnan(value) ? 1 : 0;
}

int __isinf(double value) noexcept {
    if (!std::isinf(value)) return 0;
    // The sign tells which infinity it is.
    return value > 0 ? 1 : -1;
}

}  // extern "C"
