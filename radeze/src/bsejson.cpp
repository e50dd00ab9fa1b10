// JSON values, reader and writer. The reader is a scanner of tokens under a
// recursive-descent parser, both templates over where the characters come
// from; the writer is a visitor over where the text goes.
#include "radeze/bsejson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseobject.h"

namespace ZAZ::JSON {

namespace {

// The reinterpret_cast rests on char16_t and unsigned short being the same size on this platform;
// it lets u"" literals serve as the library's UTF-16 text without a conversion.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

}  // namespace

// FailOnToken indexes this table by the token itself, so the entries must stand in the order of
// TToken, with eTokenEOF last. A token added to the enumeration needs its text at the same place
// here.
const unsigned short* const g_szTokens[eTokenEOF + 1] = {
    Units(u"null"), Units(u"string"), Units(u"number"), Units(u"true"), Units(u"false"), Units(u","),
    Units(u":"),    Units(u"["),      Units(u"]"),      Units(u"{"),    Units(u"}"),     Units(u"EOF"),
};

// One shared null that the lookups return by reference when there is nothing to give. Because it
// is neither array nor object, lookups can be chained: GetMember(a).GetMember(b) on an object
// without a ends at g_null again.
const CValue CValue::g_null;

// ---- Values ----------------------------------------------------------------

CValue::CValue(TValueType type) : m_type(type), m_payload{} {
    // Types that own memory get an empty container or string here, so the other methods can use
    // the payload pointer without a null check. Null, false and number keep the zeroed payload,
    // which makes a fresh number 0.
    switch (type) {
        case eObject:
            m_payload.object = new CBasicMap;
            break;
        case eArray:
            m_payload.array = new CArray;
            break;
        case eString:
            m_payload.string = new CString;
            break;
        case eTrue:
            m_payload.boolean = 1;
            break;
        default:
            break;
    }
}

CValue::CValue(double number) : m_type(eNumber), m_payload{} {
    m_payload.number = number;
}

CValue::CValue(bool value) : CValue(value ? eTrue : eFalse) {}

CValue::CValue(const unsigned short* text) : m_type(eString), m_payload{} {
    m_payload.string = new CString(text);
}

// Builds a string value from zero-terminated UTF-8, which must not be null because strlen reads it
// at once.
CValue::CValue(const char* text) : CValue(eString) {
    const unsigned long bytes = std::strlen(text);
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    m_payload.string->EnsureCapacity(bytes);
    // The terminator is converted along with the text, so the count includes it and one unit is
    // taken off below. For a two-byte "é", three bytes go in, two units come out and the length
    // becomes 1. A count of zero leaves the string empty.
    const unsigned long units = UTF8_to_UTF16(text, bytes + 1, *m_payload.string, bytes + 1);
    m_payload.string->AdjustLength(units == 0 ? 0 : units - 1);
}

// Takes over the payload pointer instead of the tree behind it. The source must turn into null, or
// both values would delete the same container or string.
CValue::CValue(CValue&& other) noexcept : m_type(other.m_type), m_payload(other.m_payload) {
    other.m_type = eNull;
    other.m_payload = {};
}

CValue& CValue::operator=(CValue&& other) noexcept {
    // Without this test a self-move would free the payload in Clear and then take over the null
    // left behind.
    if (this != &other) {
        Clear();
        m_type = std::exchange(other.m_type, eNull);
        m_payload = std::exchange(other.m_payload, {});
    }
    return *this;
}

// Frees the payload and leaves a null value, so a second call finds nothing to release. Deleting a
// child value releases its own subtree in turn.
void CValue::Clear() {
    switch (m_type) {
        case eObject:
            // The map and the array hold untyped pointers and cannot destroy the values
            // themselves, so the children have to go before their container does.
            for (int i = Members().GetBegin(); i < Members().GetEnd(); i = Members().GetNext(i))
                delete static_cast<CValue*>(Members().GetValue(i));
            delete m_payload.object;
            break;
        case eArray:
            for (void* element : Elements()) delete static_cast<CValue*>(element);
            delete m_payload.array;
            break;
        case eString:
            delete m_payload.string;
            break;
        default:
            break;
    }
    m_type = eNull;
    m_payload = {};
}

// For an object this is the end of its range of positions. Loops over members test the name at
// each position and pass over those without one, as OnObject does.
int CValue::GetCount() const {
    if (m_type == eArray) return Elements().size();
    if (m_type == eObject) return Members().GetEnd();
    return 0;
}

// A value that is not an array, or an element stored as null, gives g_null, so the result can be
// used without a check. The reference is good only while this value keeps the element.
const CValue& CValue::GetElement(int index) const {
    const void* element = m_type == eArray ? Elements()[index] : nullptr;
    return element != nullptr ? *static_cast<const CValue*>(element) : g_null;
}

const unsigned short* CValue::GetMemberName(int position) const {
    return m_type == eObject ? static_cast<const unsigned short*>(Members().GetKey(position)) : nullptr;
}

const CValue& CValue::GetMemberValue(int position) const {
    const void* value = m_type == eObject ? Members().GetValue(position) : nullptr;
    return value != nullptr ? *static_cast<const CValue*>(value) : g_null;
}

namespace {

// Member names are keyed with their terminator, so "a" and "a\0b" (cut at
// the zero by the reader) never meet a longer name's prefix.
std::size_t KeyBytes(const unsigned short* name) {
    // The result counts bytes, terminator included: "ab" gives 3 units and so 6 bytes. Lookup and
    // insertion must both take their key length from here, or stored names would not be found
    // again.
    std::size_t units = 0;
    while (name[units] != 0) ++units;
    return (units + 1) * sizeof(unsigned short);
}

}  // namespace

const CValue& CValue::GetMember(const unsigned short* name) const {
    if (m_type != eObject || name == nullptr) return g_null;
    // The index of an absent name is negative, as the test in SetMember shows. It is passed on
    // unchecked, so this relies on the map giving null for such a position, which GetMemberValue
    // turns into g_null.
    return GetMemberValue(Members().GetIndex(name, KeyBytes(name)));
}

const unsigned short* CValue::GetString() const {
    // Static, because the caller receives a pointer that has to outlive the call. A value of
    // another type thus reads as empty text and not as a null pointer.
    static const unsigned short kEmpty = 0;
    return m_type == eString ? static_cast<const unsigned short*>(*m_payload.string) : &kEmpty;
}

void CValue::Append(CValue&& element) {
    // On anything but an array the call does nothing, and the element is not even moved from, so
    // it stays with the caller.
    if (m_type == eArray) Elements().push_back(new CValue(std::move(element)));
}

// Adds a member or replaces the value of an existing one. Since ParseObject stores through here,
// the last of several equal names wins: {"a":1,"a":2} ends with one member whose value is 2.
void CValue::SetMember(const unsigned short* name, CValue&& value) {
    if (m_type != eObject || name == nullptr) return;
    const std::size_t bytes = KeyBytes(name);
    const int position = Members().GetIndex(name, bytes);
    // The existing value object is assigned in place, which frees its old payload and keeps the
    // member at its position in the map.
    if (position >= 0) {
        *static_cast<CValue*>(Members().GetValue(position)) = std::move(value);
        return;
    }
    Members().AddEntry(name, bytes, new CValue(std::move(value)));
}

// Calls the one visitor method that fits the type and does not descend by itself. Whether and in
// which order the children are seen is up to OnObject and OnArray of the visitor.
void CValue::Visit(IVisitor& visitor) const {
    switch (m_type) {
        case eNull:
            visitor.OnNull();
            break;
        case eObject:
            visitor.OnObject(*this);
            break;
        case eArray:
            visitor.OnArray(*this);
            break;
        case eString:
            visitor.OnString(*m_payload.string);
            break;
        case eNumber:
            visitor.OnNumber(m_payload.number);
            break;
        case eTrue:
        case eFalse:
            visitor.OnBoolean(m_type == eTrue);
            break;
    }
}

// The default walk hands over the member values without their names. A visitor that overrides this
// must visit the children itself, as CGenerator does to place names, commas and indentation around
// them.
void IVisitor::OnObject(const CValue& object) {
    for (int i = 0; i < object.GetCount(); ++i)
        if (object.GetMemberName(i) != nullptr) object.GetMemberValue(i).Visit(*this);
}

void IVisitor::OnArray(const CValue& array) {
    for (int i = 0; i < array.GetCount(); ++i) array.GetElement(i).Visit(*this);
}

// ---- Errors ----------------------------------------------------------------

CError::CError(TCode code, const unsigned short* format, ...) : m_code(code), m_messageLength(0) {
    unsigned short text[kMaxMessageUnits + 1];
    va_list arguments;
    va_start(arguments, format);
    // The buffer has one unit more than the longest message kept, which leaves room for the
    // terminator.
    const int written = zaz_vswprintf(text, kMaxMessageUnits + 1, format, arguments);
    va_end(arguments);
    // A negative result counts as an empty message, so the unset buffer is not read. A longer
    // result is capped, so that Set stays within the array.
    m_messageLength = written < 0 ? 0 : std::min<unsigned long>(written, kMaxMessageUnits);
    m_message.Set(text, m_messageLength);
}

// With a null buffer this returns the size needed in units, terminator included. A message of 10
// units asks for 11; a size of 10 then gives 0 and leaves the buffer untouched.
unsigned long CError::FormatMessage(unsigned short* buffer, unsigned long size) {
    if (buffer == nullptr) return m_messageLength + 1;
    if (size < m_messageLength + 1) return 0;
    std::memcpy(buffer, static_cast<const unsigned short*>(m_message),
                m_messageLength * sizeof(unsigned short));
    buffer[m_messageLength] = 0;
    return m_messageLength + 1;
}

// ---- Reading ---------------------------------------------------------------

namespace {

[[noreturn]] void Fail(CError::TCode code, const char16_t* message) {
    // The exception is a pointer to a heap object, so a handler must catch CError* and owns what
    // it catches. The message goes through %s, so that a percent sign in it would not be taken for
    // a format.
    throw new CError(code, Units(u"%s"), Units(message));
}

[[noreturn]] void FailOnToken(TToken token) {
    throw new CError(CError::eUnexpectedToken, Units(u"Unexpected token %s."), g_szTokens[token]);
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The place of the character c in the ASCII table, or null; units beyond
// ASCII never match, however their low byte reads.
const char* FindASCII(const char* table, int c) {
    // Zero has to be ruled out as well: strchr finds the terminator when asked for it, and
    // ScanEscape would then index one past the end of its table of units.
    return c > 0 && c < 0x80 ? std::strchr(table, c) : nullptr;
}

int HexValue(int c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decimal exponent of the leading digit of a number whose digits (a
// point and an exponent part optional) cannot be held by a double: positive
// means too large, negative too small.
long long LeadingDigitExponent(const std::string& digits) {
    // ScanNumber writes the marker as a small e whatever the input had, and lets it through only
    // with a digit after it, so the index arithmetic below stays inside the text.
    const std::size_t marker = digits.find('e');
    const std::string mantissa = digits.substr(0, marker);
    long long exponent = 0;
    if (marker != std::string::npos) {
        // Digits beyond what any mantissa could offset saturate.
        constexpr long long kSaturated = 1000000000000000LL;
        std::size_t i = marker + 1;
        const bool negative = digits[i] == '-';
        if (digits[i] == '-' || digits[i] == '+') ++i;
        // Stopping at the limit keeps the value below ten times kSaturated, far from the range of
        // long long, however many exponent digits the input has.
        for (; i < digits.size() && exponent < kSaturated; ++i) exponent = exponent * 10 + (digits[i] - '0');
        if (negative) exponent = -exponent;
    }
    // A mantissa without a point counts as having it at its end; find returns npos then, and min
    // brings that down to the size.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
    if (firstNonZero == std::string::npos) return 0;
    // For 1e400 the point is at 1 and the first nonzero digit at 0, which gives 400 + 1 - 0 - 1 =
    // 400. For 0.001e-400 the line below gives -400 - (4 - 1) = -403.
    if (firstNonZero < point) return exponent + static_cast<long long>(point - firstNonZero) - 1;
    return exponent - static_cast<long long>(firstNonZero - point);
}

// The number the digits stand for, rounded to nearest; beyond the range of a
// double, the infinity or zero of its sign.
double ConvertNumber(const std::string& digits, bool negative) {
    double value = 0;
    // from_chars ignores the locale, so the point is a decimal point everywhere. It takes no
    // leading plus, one reason why the sign is kept out of the digits.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An out-of-range result leaves value unchanged and does not tell which end was passed, so the
    // exponent of the leading digit decides: 1e400 becomes infinity, 1e-400 zero.
    if (result.ec == std::errc::result_out_of_range)
        value = LeadingDigitExponent(digits) > 0 ? HUGE_VAL : 0.0;
    // Negating at the end keeps the sign of a zero too, so -0 is read as negative zero.
    return negative ? -value : value;
}

template <class T>
class CSource;

// A terminated UTF-16 text; its zero unit ends the input.
template <>
class CSource<unsigned short> {
public:
    explicit CSource(const unsigned short* text) : m_text(text) {}
    // The pointer never moves past the terminator, so further calls keep giving -1. Units are
    // widened from unsigned short and cannot be mistaken for that -1.
    int Next() { return *m_text == 0 ? -1 : *m_text++; }

private:
    const unsigned short* m_text;
};

template <>
class CSource<CTextInputStream> {
public:
    // A stream that is null or not valid acts as empty input, so reading it ends in the error for
    // an unexpected EOF token.
    explicit CSource(CTextInputStream* stream) : m_stream(IsValidPointer(stream) ? stream : nullptr) {}
    int Next() { return m_stream ? m_stream->OnReadChar() : -1; }

private:
    CObjectPtr<CTextInputStream> m_stream;
};

template <class TSource>
class CScanner {
public:
    // Reads one character ahead. From here on m_current is the first character not yet consumed,
    // and each scanning step has to leave it that way for the next call of Scan.
    explicit CScanner(TSource source) : m_source(std::move(source)) { Advance(); }

    TToken Scan();
    // The text of the last string token, in a buffer the next one reuses.
    const CBasicString<unsigned short>& GetText() const { return m_text; }
    double GetNumber() const { return m_number; }

private:
    void Advance() { m_current = m_source.Next(); }
    TToken Punctuation(TToken token) {
        Advance();
        return token;
    }
    void ScanString();
    void ScanEscape();
    void ScanKeyword(const char* keyword);
    void ScanNumber();
    void TakeDigits();

    int m_current = -1;
    TSource m_source;
    CBasicString<unsigned short> m_text;
    double m_number = 0;
    // The number's text without its sign, for the conversion.
    std::string m_digits;
};

template <class TSource>
TToken CScanner<TSource>::Scan() {
    while (m_current >= 0 && m_current <= 32) Advance();
    // The first character alone settles the kind of token; what is behind it is checked by the
    // method that scans it.
    switch (m_current) {
        case -1:
            return eTokenEOF;
        case '"':
            ScanString();
            return eTokenString;
        case 't':
            ScanKeyword("true");
            return eTokenTrue;
        case 'f':
            ScanKeyword("false");
            return eTokenFalse;
        case 'n':
            ScanKeyword("null");
            return eTokenNull;
        case ',':
            return Punctuation(eTokenComma);
        case ':':
            return Punctuation(eTokenColon);
        case '[':
            return Punctuation(eTokenBeginArray);
        case ']':
            return Punctuation(eTokenEndArray);
        case '{':
            return Punctuation(eTokenBeginObject);
        case '}':
            return Punctuation(eTokenEndObject);
        default:
            break;
    }
    // Whatever fits none of the cases is tried as a number, so a stray letter is reported from
    // ScanNumber as an unexpected character.
    ScanNumber();
    return eTokenNumber;
}

template <class TSource>
void CScanner<TSource>::ScanString() {
    m_text.CutOut(0, m_text.size());
    // An escape is consumed whole inside the loop body, so the quote in \" does not reach the loop
    // condition and cannot end the string.
    for (Advance(); m_current != '"'; Advance()) {
        if (m_current < 0) Fail(CError::eMalformed, u"Unexpected EOF in string.");
        if (m_current == '\\') {
            Advance();
            ScanEscape();
        } else {
            m_text += static_cast<unsigned short>(m_current);
        }
    }
    // Steps over the closing quote, which would otherwise start a new string at the next Scan.
    Advance();
}

// The character after a backslash is current; on return, the last character
// of the escape is.
template <class TSource>
void CScanner<TSource>::ScanEscape() {
    static constexpr char kLetters[] = "\"/\\bfnrt";
    // Runs parallel to kLetters: the letter n is at index 5 there, and entry 5 here is 0x0A. A new
    // escape letter needs its unit at the same index.
    static constexpr unsigned short kUnits[] = {'"', '/', '\\', 0x08, 0x0C, 0x0A, 0x0D, 0x09};
    if (m_current < 0) Fail(CError::eMalformed, u"Unexpected escape character in string.");
    if (m_current == 'u') {
        unsigned short unit = 0;
        for (int i = 0; i < 4; ++i) {
            Advance();
            const int digit = HexValue(m_current);
            if (digit < 0) Fail(CError::eMalformed, u"Invalid hex encoded character.");
            unit = static_cast<unsigned short>(unit * 16 + digit);
        }
        m_text += unit;
        return;
    }
    const char* found = FindASCII(kLetters, m_current);
    if (found == nullptr) Fail(CError::eMalformed, u"Unexpected character in string.");
    m_text += kUnits[found - kLetters];
}

template <class TSource>
void CScanner<TSource>::ScanKeyword(const char* keyword) {
    // Stops right behind the last letter without looking at what follows. In [nullx] the null is
    // accepted, and the x fails as the next token.
    for (; *keyword != 0; ++keyword, Advance())
        if (m_current != *keyword) Fail(CError::eMalformed, u"Invalid keyword.");
}

template <class TSource>
void CScanner<TSource>::TakeDigits() {
    for (; IsDigit(m_current); Advance()) m_digits += static_cast<char>(m_current);
}

// The grammar is checked here; the value comes from the whole text at once,
// so that it is correctly rounded whatever the number of digits.
template <class TSource>
void CScanner<TSource>::ScanNumber() {
    m_digits.clear();
    const bool negative = m_current == '-';
    // The sign is stepped over and not stored; a plus, which JSON itself does not allow, is
    // accepted here.
    if (m_current == '-' || m_current == '+') Advance();
    if (!IsDigit(m_current)) Fail(CError::eMalformed, u"Unexpected character.");
    TakeDigits();
    if (m_current == '.') {
        m_digits += '.';
        Advance();
        // Digits after the point are optional, so 1. reads as 1, whereas .5 has already failed for
        // want of a digit before the point.
        TakeDigits();
    }
    if (m_current == 'e' || m_current == 'E') {
        m_digits += 'e';
        Advance();
        if (m_current == '-' || m_current == '+') {
            m_digits += static_cast<char>(m_current);
            Advance();
        }
        if (!IsDigit(m_current)) Fail(CError::eMalformed, u"Invalid number format.");
        TakeDigits();
    }
    m_number = ConvertNumber(m_digits, negative);
}

template <class TSource>
class CParser {
public:
    explicit CParser(TSource source) : m_scanner(std::move(source)) {}

    // Reads a single value and does not look at what comes after it. On malformed input it throws,
    // and no partial tree is returned.
    CValue Read() { return ParseValue(m_scanner.Scan(), 0); }

private:
    // depth is the number of arrays and objects around the value.
    CValue ParseValue(TToken token, int depth);
    CValue ParseArray(int depth);
    CValue ParseObject(int depth);

    CScanner<TSource> m_scanner;
};

template <class TSource>
CValue CParser<TSource>::ParseValue(TToken token, int depth) {
    switch (token) {
        case eTokenNull:
            return CValue();
        case eTokenString:
            return CValue(static_cast<const unsigned short*>(m_scanner.GetText()));
        case eTokenNumber:
            return CValue(m_scanner.GetNumber());
        case eTokenTrue:
            return CValue(true);
        case eTokenFalse:
            return CValue(false);
        case eTokenBeginArray:
        case eTokenBeginObject:
            // The outermost container arrives with depth 0, so exactly kMaxNestingDepth levels are
            // allowed. The limit bounds the recursion here and, for trees that were read, also in
            // Clear and in the writer.
            if (depth >= kMaxNestingDepth) Fail(CError::eMalformed, u"Nesting too deep.");
            return token == eTokenBeginArray ? ParseArray(depth + 1) : ParseObject(depth + 1);
        default:
            FailOnToken(token);
    }
}

template <class TSource>
CValue CParser<TSource>::ParseArray(int depth) {
    CValue array(eArray);
    for (TToken token = m_scanner.Scan(); token != eTokenEndArray; token = m_scanner.Scan()) {
        // A comma is required before every element but the first. After a trailing comma, as in
        // [1,], the closing bracket goes to ParseValue and is refused there as an unexpected
        // token.
        if (array.GetCount() > 0) {
            if (token != eTokenComma) Fail(CError::eMalformed, u"Missing comma in array.");
            token = m_scanner.Scan();
        }
        array.Append(ParseValue(token, depth));
    }
    return array;
}

template <class TSource>
CValue CParser<TSource>::ParseObject(int depth) {
    CValue object(eObject);
    for (TToken token = m_scanner.Scan(); token != eTokenEndObject; token = m_scanner.Scan()) {
        // The count serves as the test for a first member. It stays above zero when a repeated
        // name replaces a value, so the comma is still demanded.
        if (object.GetCount() > 0) {
            if (token != eTokenComma) Fail(CError::eMalformed, u"Missing comma in object.");
            token = m_scanner.Scan();
        }
        if (token != eTokenString) Fail(CError::eMalformed, u"Unexpected token in object.");
        // The value's strings reuse the scanner's buffer.
        const CBasicString<unsigned short> name(static_cast<const unsigned short*>(m_scanner.GetText()));
        if (m_scanner.Scan() != eTokenColon) Fail(CError::eMalformed, u"Missing colon in object.");
        object.SetMember(name, ParseValue(m_scanner.Scan(), depth));
    }
    return object;
}

}  // namespace

CValue CValue::Read(const unsigned short* text) {
    return CParser<CSource<unsigned short>>(CSource<unsigned short>(text)).Read();
}

CValue CValue::Read(CTextInputStream* stream) {
    return CParser<CSource<CTextInputStream>>(CSource<CTextInputStream>(stream)).Read();
}

// ---- Writing ---------------------------------------------------------------

namespace {

template <class T>
class CSink;

// The caller's buffer; pieces that do not fit whole are only counted.
template <>
class CSink<unsigned short> {
public:
    CSink(unsigned short* buffer, unsigned long capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void Put(const unsigned short* piece, unsigned long length) {
        // The first comparison keeps the unsigned subtraction from wrapping. A piece that does not
        // fit still counts, which shuts out all later ones: with capacity 8 and 6 produced, a
        // piece of 4 raises the count to 10, and a following piece of 1 is not written either. The
        // buffer thus holds an unbroken beginning of the text.
        if (m_buffer != nullptr && m_produced <= m_capacity && length <= m_capacity - m_produced)
            std::memcpy(m_buffer + m_produced, piece, length * sizeof(unsigned short));
        m_produced += length;
    }
    bool EscapesNonASCII() const { return false; }
    unsigned long GetProduced() const { return m_produced; }

private:
    unsigned short* m_buffer;
    unsigned long m_capacity;
    unsigned long m_produced = 0;
};

template <>
class CSink<CTextOutputStream> {
public:
    explicit CSink(CTextOutputStream* writer) : m_writer(writer) {}

    // Line feeds become the writer's line ending.
    void Put(const unsigned short* piece, unsigned long length) {
        for (unsigned long i = 0; i < length; ++i) m_writer->OnPutWChar(piece[i]);
    }
    // The process locale may have no character for a unit: such text keeps
    // to ASCII.
    bool EscapesNonASCII() const { return m_writer->GetEncoding() == CTextStream::eLocale; }

private:
    CObjectPtr<CTextOutputStream> m_writer;
};

bool IsHighSurrogate(unsigned short unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned short unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Beyond this magnitude the library's plain decimal form no longer holds
// the value.
constexpr double kLargestPlainMagnitude = 3.403e38;

template <class TSink>
class CGenerator final : public IVisitor {
public:
    template <class... TArguments>
    explicit CGenerator(TArguments&&... arguments) : m_sink(std::forward<TArguments>(arguments)...) {
        // Filled once, so that PutIndent can hand over long runs of spaces in one call.
        std::fill(std::begin(m_indent), std::end(m_indent), static_cast<unsigned short>(' '));
    }

    const TSink& GetSink() const { return m_sink; }

    void OnNull() override { PutASCII("null"); }
    void OnObject(const CValue& object) override;
    void OnArray(const CValue& array) override;
    void OnString(const unsigned short* text) override;
    void OnNumber(double number) override;
    void OnBoolean(bool value) override { PutASCII(value ? "true" : "false"); }

private:
    static constexpr unsigned long kIndentUnits = 256;

    // Raises the depth for a container's body, and restores it also when an
    // exception leaves the body.
    class CLevel {
    public:
        explicit CLevel(std::uint64_t& depth) : m_depth(depth) { ++m_depth; }
        ~CLevel() { --m_depth; }
        CLevel(const CLevel&) = delete;
        CLevel& operator=(const CLevel&) = delete;

    private:
        std::uint64_t& m_depth;
    };

    void PutASCII(const char* text);
    void PutUnit(unsigned short unit) { m_sink.Put(&unit, 1); }
    void PutEscaped(unsigned short unit);
    void PutIndent();
    template <class TBody>
    void PutContainer(unsigned short open, unsigned short close, bool empty, TBody body);

    TSink m_sink;
    std::uint64_t m_depth = 0;
    unsigned short m_indent[kIndentUnits];
};

template <class TSink>
void CGenerator<TSink>::PutASCII(const char* text) {
    // The text must be ASCII of at most 64 characters, the size of this array. The terminator is
    // not copied, because the sink takes a length.
    unsigned short units[64];
    unsigned long length = 0;
    for (; text[length] != 0; ++length) units[length] = static_cast<unsigned char>(text[length]);
    m_sink.Put(units, length);
}

template <class TSink>
void CGenerator<TSink>::PutEscaped(unsigned short unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char text[] = {
        '\\', 'u', kHex[unit >> 12], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15], 0};
    PutASCII(text);
}

template <class TSink>
void CGenerator<TSink>::PutIndent() {
    // Two spaces a level, put out in pieces of at most 255: a depth of 130 needs 260 spaces,
    // written as 255 and 5. At depth 0 nothing is written.
    for (std::uint64_t spaces = 2 * m_depth; spaces > 0;) {
        const unsigned long piece =
            spaces < kIndentUnits - 1 ? static_cast<unsigned long>(spaces) : kIndentUnits - 1;
        m_sink.Put(m_indent, piece);
        spaces -= piece;
    }
}

// Runs of units written as they stand go to the sink whole; the rest is
// escaped: the quote, the backslash, every control character (the usual five
// by their letters) and a surrogate without its partner, so that the text is
// valid JSON and valid UTF-16.
template <class TSink>
void CGenerator<TSink>::OnString(const unsigned short* text) {
    static constexpr char kControlLetters[] = "btn\0fr";  // U+0008 to U+000D
    PutUnit('"');
    const unsigned short* run = text;
    for (const unsigned short* unit = text;; ++unit) {
        const unsigned short c = *unit;
        // Looking one unit ahead is within bounds, since a high surrogate is not the terminator
        // and at worst the terminator follows it.
        const bool pair = IsHighSurrogate(c) && IsLowSurrogate(unit[1]);
        const bool plain = c >= 0x20 && c != '"' && c != '\\' &&
                           (c < 0x80 || (!m_sink.EscapesNonASCII() &&
                                         (pair || (!IsHighSurrogate(c) && !IsLowSurrogate(c)))));
        if (plain && c != 0) {
            // The second half of a pair is skipped here, because seen alone in the next turn it
            // would be escaped as a surrogate without a partner. If the sink wants ASCII, a pair
            // is not plain, and its halves are escaped one by one.
            if (pair) ++unit;
            continue;
        }
        // Puts out the plain units gathered so far, possibly none. For a"b the sink gets a, then
        // the escaped quote, then b when the terminator is reached; so this has to come before the
        // test for the end.
        m_sink.Put(run, static_cast<unsigned long>(unit - run));
        if (c == 0) break;
        run = unit + 1;
        if (c == '"' || c == '\\') {
            const unsigned short escape[] = {'\\', c};
            m_sink.Put(escape, 2);
        } else if (c >= 0x08 && c <= 0x0D && kControlLetters[c - 0x08] != 0) {
            const unsigned short escape[] = {'\\', static_cast<unsigned char>(kControlLetters[c - 0x08])};
            m_sink.Put(escape, 2);
        } else {
            PutEscaped(c);
        }
    }
    PutUnit('"');
}

// Inside the plain-decimal range the library's number form (12 significant
// digits, so that 0.1 + 0.2 gives 0.3); beyond it the shortest text that
// reads back as the same double; JSON has no not-a-number or infinity.
template <class TSink>
void CGenerator<TSink>::OnNumber(double number) {
    char text[128];
    // Tested first, since a comparison with not-a-number is false and would send it down the plain
    // branch. A number read as 1e400 is infinite and is therefore written back as null.
    if (std::isnan(number) || std::isinf(number)) {
        PutASCII("null");
    } else if (std::fabs(number) > kLargestPlainMagnitude) {
        // to_chars writes no terminator, so one byte is held back for it. As an example, 1e39
        // comes out as 1e+39.
        const auto result = std::to_chars(text, text + sizeof(text) - 1, number);
        *result.ptr = 0;
        PutASCII(text);
    } else {
        const char* plain = zaz_ftoa(text, sizeof(text), 0, -1, number);
        // A null or empty result from the conversion becomes 0, since nothing at all after a name
        // or a comma would not be valid JSON.
        PutASCII(plain != nullptr && *plain != 0 ? plain : "0");
    }
}

// A non-empty container's body goes on the lines between its brackets, one
// level deeper.
template <class TSink>
template <class TBody>
void CGenerator<TSink>::PutContainer(unsigned short open, unsigned short close, bool empty, TBody body) {
    PutUnit(open);
    // An empty container stays on one line as [] or {}. An array holding 1 gives the bracket, a
    // line with two spaces and the 1, and the closing bracket on its own line.
    if (!empty) {
        PutUnit('\n');
        {
            const CLevel level(m_depth);
            body();
        }
        PutUnit('\n');
        // The inner level has ended by now, so the closing bracket lines up with the line that
        // opened the container.
        PutIndent();
    }
    PutUnit(close);
}

template <class TSink>
void CGenerator<TSink>::OnArray(const CValue& array) {
    PutContainer('[', ']', array.GetCount() == 0, [&] {
        for (int i = 0; i < array.GetCount(); ++i) {
            if (i > 0) PutASCII(",\n");
            PutIndent();
            array.GetElement(i).Visit(*this);
        }
    });
}

template <class TSink>
void CGenerator<TSink>::OnObject(const CValue& object) {
    PutContainer('{', '}', object.GetCount() == 0, [&] {
        // The index cannot tell which member is first, because positions without a name are
        // skipped; testing it would put a comma before the first member written.
        bool first = true;
        for (int i = 0; i < object.GetCount(); ++i) {
            const unsigned short* name = object.GetMemberName(i);
            if (name == nullptr) continue;
            if (!first) PutASCII(",\n");
            first = false;
            PutIndent();
            OnString(name);
            PutASCII(": ");
            object.GetMemberValue(i).Visit(*this);
        }
    });
}

}  // namespace

// Returns the units needed, terminator included, whether or not they fit, so a call with a null
// buffer measures the text. A result above size means that the text and its terminator did not
// both fit: true returns 5 and needs a size of 5.
unsigned long CValue::Write(unsigned short* buffer, unsigned long size) const {
    CGenerator<CSink<unsigned short>> generator(buffer, size);
    Visit(generator);
    const unsigned long produced = generator.GetSink().GetProduced();
    if (buffer != nullptr && produced < size) buffer[produced] = 0;
    return produced + 1;
}

void CValue::Write(CTextOutputStream* writer) const {
    // With no valid writer nothing is written and no error is raised; the sink itself uses the
    // pointer without a check.
    if (!IsValidPointer(writer)) return;
    CGenerator<CSink<CTextOutputStream>> generator(writer);
    Visit(generator);
}

}  // namespace ZAZ::JSON
