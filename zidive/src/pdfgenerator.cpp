/*
 * Writes PDF objects as text and offers the number and string conversions this needs.
 * GenerateObject is the way in for indirect objects: it settles the stream's length entry, writes
 * the value through the recursive GenerateValue, then copies the stream data and finally writes a
 * length object if one was needed. Text goes through the buffer m_output while stream data go
 * straight to m_target beneath it, so the two must be brought in step around each stream. File
 * positions handed back to objects are counted from the PDF header.
 */
#include "zidive/pdfgenerator.h"

#include <cstring>

#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"
#include "zidive/pdfencoding.h"
#include "zidive/pdffile.h"
#include "zidive/pdfsigplaceholder.h"
#include "zidive/pdfstream.h"

namespace PDF {

namespace {

// The work buffer and the buffers of stoa grow in steps of this many bytes, so
// that a run of long strings does not reallocate for each one.
constexpr std::size_t kWorkBufferStep = 65536;
// Room for any integer, and for any real that zaz_ftoa writes (at most 39
// integer digits, or "0." with 37 zeros and 12 digits, a sign, a terminator).
constexpr int kNumberText = 64;
// Decimal fields of sprintf without a width hold any 32-bit value with its
// sign; hexadecimal ones any 32-bit value.
constexpr int kDecimalField = 12;
constexpr int kHexField = 9;

const char kHexDigits[] = "0123456789ABCDEF";

// Longest form of a string of length bytes, with its terminator.
std::size_t LongestStringForm(int length) {
    // The hex form takes two digits per byte and two brackets, plus the terminator; the literal
    // form is chosen only when shorter, so this bounds both. Five bytes need 13.
    return 2 * static_cast<std::size_t>(length < 0 ? 0 : length) + 3;
}

std::size_t RoundUpToStep(std::size_t bytes) {
    // Rounds up to whole steps: 1 gives 65536, 65537 gives 131072, and 0 stays 0.
    return (bytes + kWorkBufferStep - 1) / kWorkBufferStep * kWorkBufferStep;
}

// The letter of a byte written as a backslash and one character, or 0.
char ShortEscape(unsigned char byte) {
    // Parentheses are escaped even where they are balanced, so no code has to match pairs.
    switch (byte) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '(':
        case ')':
        case '\\':
            return static_cast<char>(byte);
        default:
            return 0;
    }
}

// Bytes that the literal form spends on byte.
int LiteralWidth(unsigned char byte) {
    // Must agree with WriteLiteral, because stoa checks the buffer size against the sum of these
    // widths. The 4 is a backslash and three octal digits.
    if (ShortEscape(byte) != 0) return 2;
    return byte >= 0x20 && byte <= 0x7E ? 1 : 4;
}

// Does no bounds check and writes no terminator; stoa does both. Octal escapes have all three
// digits, so a digit that follows in the text is not taken as part of them: byte 0xE9 becomes 3,
// 5, 1 after the backslash.
char* WriteLiteral(const unsigned char* bytes, int length, char* out) {
    *out++ = '(';
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (const char escape = ShortEscape(byte)) {
            *out++ = '\\';
            *out++ = escape;
        } else if (byte < 0x20 || byte > 0x7E) {
            *out++ = '\\';
            *out++ = static_cast<char>('0' + (byte >> 6));
            *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
            *out++ = static_cast<char>('0' + (byte & 7));
        } else {
            *out++ = static_cast<char>(byte);
        }
    }
    *out++ = ')';
    return out;
}

// Like WriteLiteral, returns the position after the closing bracket and leaves the check and the
// terminator to stoa.
char* WriteHex(const unsigned char* bytes, int length, char* out) {
    *out++ = '<';
    for (int i = 0; i < length; ++i) {
        *out++ = kHexDigits[bytes[i] >> 4];
        *out++ = kHexDigits[bytes[i] & 15];
    }
    *out++ = '>';
    return out;
}

// sprintf's 8-bit and UTF-16 variants differ only in their strings.
template <class T>
class CFormatter {
public:
    // No size is passed along, so the caller must provide room for the whole result and its
    // terminator.
    explicit CFormatter(T* out) : m_out(out), m_start(out) {}

    int Run(const T* format, va_list arguments) {
        va_list rest;
        // Works on a copy, so the caller's list is not advanced. The copy goes to Convert by
        // reference, which lets each directive continue where the last one stopped.
        va_copy(rest, arguments);
        for (const T* p = format; p != nullptr && *p != 0;) {
            const T c = *p++;
            if (c == '\\') {
                p = Escape(p);
            } else if (c != '%') {
                *m_out++ = c;
            } else if (*p == '%') {
                *m_out++ = *p++;
            } else {
                ZAZ::TFormatDirective directive;
                p = directive.Parse(p);
                // A format that ends inside a directive writes nothing for it and takes no
                // argument.
                if (*p != 0) Convert(*p++, directive, rest);
            }
        }
        va_end(rest);
        *m_out = 0;
        return static_cast<int>(m_out - m_start);
    }

private:
    // p follows the backslash; returns the position after the escape.
    const T* Escape(const T* p) {
        // Pairs of a letter and the character it stands for. A match at an even offset is a
        // letter, so 'n' at 4 yields the newline at 5; a match at an odd offset is the control
        // character itself and is copied as it is.
        static const char kEscapes[] = "b\bf\fn\nr\rt\t";
        if (*p == 0) return p;
        if (*p >= '0' && *p <= '9') {
            // The whole run of digits is taken, not just three, and kept to 8 bits: 101 gives 65,
            // while 1012 gives 522 & 0xFF = 10.
            unsigned int value = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                value = (value * 8 + static_cast<unsigned int>(*p - '0')) & 0xFF;
            *m_out++ = static_cast<T>(value);
            return p;
        }
        const char* escape = *p < 0x80 ? std::strchr(kEscapes, static_cast<char>(*p)) : nullptr;
        *m_out++ =
            escape != nullptr && *p != 0 && (escape - kEscapes) % 2 == 0 ? static_cast<T>(escape[1]) : *p;
        return p + 1;
    }

    void Append(const char* text) {
        while (*text != 0) *m_out++ = static_cast<T>(static_cast<unsigned char>(*text++));
    }

    // Is letter one of the conversions in letters?
    static bool OneOf(T letter, const char* letters) {
        // strchr would find the terminator for 0, and a 16-bit letter such as 0x0164 would be cut
        // to 'd', so both are ruled out first.
        return letter != 0 && letter < 0x80 && std::strchr(letters, static_cast<char>(letter)) != nullptr;
    }

    // Each branch takes exactly one argument, and its type must match what the caller passed, or
    // the following directives read the wrong data.
    void Convert(T letter, const ZAZ::TFormatDirective& directive, va_list& arguments) {
        ZAZ::TFormatDirective::TField field;
        if (OneOf(letter, "cC")) {
            *m_out++ = static_cast<T>(va_arg(arguments, int));
        } else if (OneOf(letter, "di")) {
            Append(directive.FormatSigned(va_arg(arguments, int), field, kDecimalField));
        } else if (OneOf(letter, "xX")) {
            Append(directive.FormatHex(va_arg(arguments, unsigned int), field, kHexField));
        } else if (OneOf(letter, "efgEG")) {
            Append(Real(directive, va_arg(arguments, double), field));
        } else if (letter == 's') {
            // Strings are copied whole: a width or precision in the directive has no effect on %s
            // and %S.
            CopyOwnWidth(va_arg(arguments, const T*));
        } else if (letter == 'S') {
            CopyOtherWidth(arguments);
        } else {
            // An unknown conversion still uses up an int, so that later directives stay aligned
            // with their arguments, and is then shown as a percent sign and its letter.
            va_arg(arguments, int);
            *m_out++ = '%';
            *m_out++ = letter;
        }
    }

    void CopyOwnWidth(const T* text) {
        if (text == nullptr) return Append("(null)");
        while (*text != 0) *m_out++ = *text++;
    }

    // UTF-16 to WinAnsiEncoding; a character without a code becomes a bullet.
    void CopyOtherWidth(va_list& arguments) requires(sizeof(T) == 1) {
        const auto* text = va_arg(arguments, const unsigned short*);
        if (text == nullptr) return Append("(null)");
        const CSimpleEncoding& encoding = CEncoding::m_winansi;
        for (; *text != 0; ++text) {
            // Encode reports a character that has no code with a negative value.
            const int code = encoding.Encode(*text);
            *m_out++ = static_cast<T>(code >= 0 ? code : encoding.Encode("bullet"));
        }
    }

    // WinAnsiEncoding to UTF-16; a byte without exactly one value becomes 0.
    void CopyOtherWidth(va_list& arguments) requires(sizeof(T) == 2) {
        const auto* text = va_arg(arguments, const char*);
        if (text == nullptr) return Append("(null)");
        const CSimpleEncoding& encoding = CEncoding::m_winansi;
        for (; *text != 0; ++text) {
            unsigned short unicode = 0;
            if (encoding.GetUnicodes(static_cast<unsigned char>(*text), &unicode, 1) != 1) unicode = 0;
            *m_out++ = unicode;
        }
    }

    static const char* Real(const ZAZ::TFormatDirective& directive, double value,
                            ZAZ::TFormatDirective::TField& field) {
        // The 16-bit variant leaves out the directive's width and precision and formats reals just
        // as WriteReal does.
        if constexpr (sizeof(T) == 1) return directive.FormatReal(value, field);
        return zaz_ftoa(field, ZAZ::TFormatDirective::kFieldSize, 0, -1, value);
    }

    T* m_out;
    T* const m_start;
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

CGenerator::CGenerator(CFile* file) : m_pFile(file), m_bObjectStreamMode(false) {
    // Without a file, or without an output stream in it, m_target stays null and PrepareStreamData
    // treats every stream as empty.
    if (file != nullptr) m_target = file->GetOutputStream();
    m_output = new ZAZ::CBufferedOutputStream(m_target.Get(), false);
}

// Here m_target stays null, so this generator writes values but no stream data; object streams
// cannot hold stream objects anyway.
CGenerator::CGenerator(ZAZ::CBufferedOutputStream* stream, bool objectStreamMode)
    : m_pFile(nullptr), m_output(stream), m_bObjectStreamMode(objectStreamMode) {
    // Without a stream the bytes go nowhere.
    if (m_output == nullptr) m_output = new ZAZ::CBufferedOutputStream(nullptr, false);
}

CGenerator::~CGenerator() = default;

void CGenerator::Write(const char* text, std::size_t length) {
    m_output->Write(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned long>(length));
}

void CGenerator::Write(const char* text) {
    Write(text, std::strlen(text));
}

// ------------------------------------------------------------------- values

template <bool bLineBreaks>
void CGenerator::GenerateValue(const CObjectPtr& value) {
    if (value == nullptr) return Write("null");
    switch (value->GetType()) {
        case eNull:
            return Write("null");
        case eBoolean:
            return Write(value->GetBooleanValue() ? "true" : "false");
        case eInteger:
            return WriteInt(value->Tell());
        case eReal:
            return WriteReal(value->GetRealValue());
        case eString:
            // A special string reserves room for signature contents, whose place in the output has
            // to be remembered.
            if (value->IsSpecial()) return GenerateContentsPlaceholder(*value);
            return WriteString(value->GetStringValue());
        case eName:
            return WriteName(value->GetName());
        case eArray:
            if (value->IsSpecial()) return GenerateByteRange(value);
            return GenerateArray(value);
        case eDictionary:
            return GenerateDictionary<bLineBreaks>(value);
        case eIndirect:
            // An indirect object is written as a reference and not followed, which also ends the
            // recursion where objects refer to each other in a circle.
            return GenerateReference(value);
        case eStream:
            // A stream has no form as a value inside another object; GenerateObject writes its
            // data after the dictionary.
            return;
    }
}

template <bool bLineBreaks>
void CGenerator::GenerateDictionary(const CObjectPtr& dictionary) {
    Write(bLineBreaks ? "<<\n" : "<<");
    if (dictionary == nullptr) return Write(">>");
    const int end = dictionary->GetEnd();
    for (int position = dictionary->GetBegin(); position != end; position = dictionary->GetNext(position)) {
        WriteName(dictionary->GetKey(position));
        Write(" ");
        // bLineBreaks governs this dictionary alone: nested ones are written with line breaks even
        // inside a compact one.
        GenerateValue<true>(dictionary->GetValue(position));
        if constexpr (bLineBreaks) Write("\n");
    }
    Write(">>");
}

// The template bodies are in this source file, so both variants are instantiated here for callers
// in others to link against.
template void CGenerator::GenerateValue<true>(const CObjectPtr&);
template void CGenerator::GenerateValue<false>(const CObjectPtr&);
template void CGenerator::GenerateDictionary<true>(const CObjectPtr&);
template void CGenerator::GenerateDictionary<false>(const CObjectPtr&);

void CGenerator::GenerateArray(const CObjectPtr& array) {
    Write("[");
    const int size = array != nullptr ? array->GetSize() : 0;
    for (int index = 0; index < size; ++index) {
        if (index != 0) Write(" ");
        GenerateValue<true>(array->GetAt(index));
    }
    Write("]");
}

void CGenerator::GenerateReference(const CObjectPtr& object) {
    // A null object becomes "0 0 R". Object 0 is never in use in a PDF file, so readers take this
    // as null.
    WriteInt(object != nullptr ? object->GetObjNumber() : 0);
    Write(" ");
    WriteInt(object != nullptr ? object->GetGenNumber() : 0);
    Write(" R");
}

void CGenerator::GenerateContentsPlaceholder(CObject& value) {
    auto* contents = dynamic_cast<CContentsObject*>(&value);
    if (contents == nullptr) return WriteString(value.GetStringValue());
    // The position of the opening bracket is taken before anything is written, so that the
    // reserved room can be found again later.
    contents->SetPosition(m_output->Tell() - HeaderOffset());
    Write("<");
    static const char kZeros[] = "0000000000000000000000000000000000000000000000000000000000000000";
    // The width includes the two brackets: width 10 gives 8 zeros between them.
    for (long long digits = contents->GetWidth() - 2; digits > 0;) {
        const long long piece = std::min<long long>(digits, sizeof kZeros - 1);
        Write(kZeros, static_cast<std::size_t>(piece));
        digits -= piece;
    }
    Write(">");
}

void CGenerator::GenerateByteRange(const CObjectPtr& value) {
    auto* byteRange = dynamic_cast<CByteRangeObject*>(value.Get());
    const long long start = m_output->Tell();
    GenerateArray(value);
    // The length is known only after the array is written. The header offset is taken off the
    // position alone, as a length does not depend on where the file begins.
    if (byteRange != nullptr) byteRange->SetPlacement(start - HeaderOffset(), m_output->Tell() - start);
}

// ------------------------------------------------------------------ objects

long long CGenerator::HeaderOffset() const {
    // PDF offsets count from the header, which may be preceded by other bytes. With a header at
    // 100, output position 1100 is recorded as 1000.
    return m_pFile != nullptr ? m_pFile->GetHeaderOffset() : 0;
}

bool CGenerator::SeekToEnd() {
    const long long end = m_output->GetLength();
    return m_output->Tell() == end || m_output->Seek(end);
}

bool CGenerator::GenerateObject(const CObjectPtr& object) {
    // An object that is clean, locked or not indirect needs no writing, which counts as success;
    // false is kept for real failures.
    if (object == nullptr || object->GetType() != eIndirect || !object->IsDirty() || object->IsLocked())
        return true;
    if (!SeekToEnd()) return false;
    CStreamData data;
    // Must precede the value, since it puts the Length entry into the dictionary, and precedes the
    // header so that a failure here leaves no half-written object.
    if (!PrepareStreamData(object, data)) return false;

    const long long start = m_output->Tell();
    // Inside an object stream only the bare value is stored; the numbers and the position are not
    // written or recorded here.
    if (!m_bObjectStreamMode) {
        WriteInt(object->GetObjNumber());
        Write(" ");
        WriteInt(object->GetGenNumber());
        Write(" obj\n");
    }
    GenerateValue<true>(object->GetValueObject());
    Write("\n");

    long long dataLength = 0;
    if (data.source != nullptr && !GenerateStreamData(object, data, dataLength)) {
        // Kept for another attempt; the object has no new position.
        object->SetStreamObject(data.streamObject);
        // Left locked, the length object would be passed over by each later GenerateObject call.
        if (data.lengthObject != nullptr) data.lengthObject->Unlock();
        return false;
    }
    if (!m_bObjectStreamMode) {
        Write("endobj\n");
        object->Seek(start - HeaderOffset());
    }
    if (data.lengthObject == nullptr) return true;
    // The order matters: the value has to be there before writing, and a still locked object would
    // be skipped with a result of true. If object 7 was written with "/Length 8 0 R", object 8
    // with the byte count follows now.
    data.lengthObject->SetValueObject(new CIntegerObject(dataLength));
    data.lengthObject->Unlock();
    return GenerateObject(data.lengthObject);
}

bool CGenerator::PrepareStreamData(const CObjectPtr& object, CStreamData& data) {
    data.streamObject = object->GetStreamObject();
    if (data.streamObject == nullptr) return true;
    // Without a target there is nowhere to copy data to, so the stream is written with length 0.
    if (m_target != nullptr) data.source = data.streamObject->GetSourceStream();
    if (data.source != nullptr && !data.source->IsValid()) data.source = nullptr;
    // Made before the dictionary is written: a filter that cannot be built
    // leaves the dictionary.
    if (data.source != nullptr) data.sink = data.streamObject->GetSinkFilter(m_target.Get());
    // A filter changes the number of bytes, and a source length of -1 means that the source cannot
    // tell its own.
    if (data.sink != nullptr || (data.source != nullptr && data.source->GetLength() == -1)) {
        // The length is known only once the data are written.
        data.lengthObject = m_pFile->CreateObject(0, 0, kNoObjectStream);
        if (data.lengthObject == nullptr) return false;
        // Locked until the data are written, so that it is not generated before it has its value.
        data.lengthObject->Lock();
        object->AddEntry("Length", data.lengthObject);
    } else {
        object->AddEntry("Length",
                         new CIntegerObject(data.source != nullptr ? data.source->GetLength() : 0LL));
    }
    // The object lets go of its stream, while data keeps it alive for GenerateStreamData and for
    // putting it back after a failure.
    object->SetStreamObject(CObjectPtr());
    return true;
}

bool CGenerator::GenerateStreamData(const CObjectPtr& object, CStreamData& data, long long& dataLength) {
    Write("stream\n");
    // The data bypass the buffer, so the dictionary text still in it must reach the target first;
    // only then is the target's position the start of the data.
    if (!m_output->Flush()) return false;
    const long long start = m_target->Tell();
    // Rewinds the source, as it may have been read before, for instance in an earlier attempt.
    if (!data.source->Reset()) return false;
    IByteStream* into = data.sink != nullptr ? data.sink.Get() : m_target.Get();
    if (!into->Copy(data.source.Get())) return false;
    // Released before the end is taken: that finishes the encoding.
    data.sink = nullptr;
    data.source = nullptr;
    const long long end = m_target->Tell();
    // m_output knows nothing of the bytes written beneath it, so it is moved behind them;
    // otherwise the following text would overwrite the data.
    if (end < start || !m_output->Seek(end)) return false;
    Write("\nendstream\n");
    // The line break before endstream is not counted: data from 1200 to 1450 have length 250.
    dataLength = end - start;
    // From here on the object refers to the bytes just written instead of its former source.
    object->SetStreamObject(new CEmbeddedStreamObject(object, start - HeaderOffset(), dataLength));
    return true;
}

// ---------------------------------------------------------- numbers, names

void CGenerator::WriteInt(long long value) {
    char text[kNumberText];
    Write(i64toa(value, text, sizeof text, false));
}

void CGenerator::WriteReal(double value) {
    char text[kNumberText];
    Write(ftoa(value, text, sizeof text));
}

void CGenerator::WriteName(const char* text) {
    // The first call only measures. The size includes the terminator, which is why one byte less
    // is written below.
    const std::size_t needed = CName::WritePSName(nullptr, 0, text);
    if (m_work.capacity() < needed) m_work.SetMinimalSize(RoundUpToStep(needed));
    const std::size_t written = CName::WritePSName(m_work.data(), m_work.capacity(), text);
    Write(m_work.data(), written - 1);
}

void CGenerator::WriteString(const CString& string) {
    const int length = stoa(string.GetData(), string.GetLength(), m_work);
    Write(m_work.data(), static_cast<std::size_t>(length));
}

char* CGenerator::ftoa(double value, char* buffer, int size) {
    return zaz_ftoa(buffer, size, 0, -1, value);
}

char* CGenerator::ltoa(long value, char* buffer, int size, bool zeroPad) {
    return i64toa(value, buffer, size, zeroPad);
}

char* CGenerator::i64toa(long long value, char* buffer, int size, bool zeroPad) {
    if (!zeroPad) return zaz_lltoa(value, buffer, size, 0);
    // Padding serves non-negative values: no sign is written.
    const unsigned long long magnitude =
        value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // The magnitude is formed in unsigned arithmetic, so even the smallest long long is negated
    // without overflow.
    return zaz_ultoa(magnitude, buffer, size, 1);
}

char* CGenerator::ltoh(long value, char* buffer, int size, bool zeroPad) {
    return zaz_ltoh(static_cast<unsigned long>(value), buffer, size, zeroPad ? 1 : 0);
}

// ------------------------------------------------------------------ strings

int CGenerator::stoa(const unsigned char* bytes, int length, char* buffer, int size) {
    if (bytes == nullptr || length < 0) length = 0;
    // Both lengths are worked out first and the shorter form wins, with ties going to hex. "ab"
    // takes 4 against 6 and becomes (ab); bytes 0 and 1 take 10 against 6 and become <0001>; an
    // empty string ties at 2 and becomes <>.
    long long literal = 2;
    for (int i = 0; i < length; ++i) literal += LiteralWidth(bytes[i]);
    const long long hex = 2 * static_cast<long long>(length) + 2;
    const long long chosen = literal < hex ? literal : hex;
    // Checked before a byte is written, with one more for the terminator. Any successful result is
    // at least 2 long, so a return of 0 means failure.
    if (buffer == nullptr || chosen + 1 > size) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "stoa: buffer overflow");
        if (buffer != nullptr && size > 0) *buffer = 0;
        return 0;
    }
    char* end = literal < hex ? WriteLiteral(bytes, length, buffer) : WriteHex(bytes, length, buffer);
    *end = 0;
    return static_cast<int>(end - buffer);
}

int CGenerator::stoa(const unsigned char* bytes, int length, TWorkBuffer& buffer) {
    const std::size_t longest = LongestStringForm(length);
    if (buffer.capacity() < longest) buffer.SetMinimalSize(RoundUpToStep(longest));
    // The other overload takes its size as an int, so a larger capacity is capped.
    const std::size_t capacity = std::min<std::size_t>(buffer.capacity(), INT_MAX);
    return stoa(bytes, length, buffer.data(), static_cast<int>(capacity));
}

// ---------------------------------------------------------- text to number

long CGenerator::atol(const char* text) {
    if (text == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "atol: Invalid string");
        return 0;
    }
    bool negative = false;
    unsigned long value = 0;  // wraps instead of overflowing
    // Spaces and minus signs are accepted at any place, and the first other character ends the
    // number: "1 2-3" gives -123, "12.7" gives 12, and "+5" gives 0.
    for (;; ++text) {
        if (*text == '-') {
            negative = true;
        } else if (*text >= '0' && *text <= '9') {
            value = value * 10 + static_cast<unsigned long>(*text - '0');
        } else if (*text != ' ') {
            break;
        }
    }
    return static_cast<long>(negative ? 0 - value : value);
}

double CGenerator::atof(const char* text) {
    if (text == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "atof: Invalid string");
        return 0;
    }
    bool negative = false;
    // A scale of 0 also means that no point has been seen. For "-3.25" the value goes 3, 3.2, 3.25
    // while scale goes 0.1, 0.01, 0.001, and the sign is applied last.
    double value = 0, scale = 0;  // scale: the place of the next fraction digit
    for (;; ++text) {
        if (*text == '-') {
            // As in atol, the sign may stand anywhere. A second point or an exponent letter ends
            // the number, so "1.2.3" gives 1.2 and "1e5" gives 1.
            negative = true;
        } else if (*text == '.' && scale == 0) {
            scale = 0.1;
        } else if (*text >= '0' && *text <= '9') {
            const int digit = *text - '0';
            if (scale == 0) {
                value = value * 10 + digit;
            } else {
                value += digit * scale;
                scale /= 10;
            }
        } else if (*text != ' ') {
            break;
        }
    }
    return negative ? -value : value;
}

// ---------------------------------------------------------------- printf

int CGenerator::sprintf(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

// The caller still has to end its list with va_end; Run reads from a copy of it.
int CGenerator::vsprintf(char* buffer, const char* format, va_list arguments) {
    return CFormatter<char>(buffer).Run(format, arguments);
}

// Here %s takes a 16-bit string and %S an 8-bit one, the reverse of the char variant, so arguments
// cannot be moved between the two unchanged.
int CGenerator::sprintf(unsigned short* buffer, const unsigned short* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = CFormatter<unsigned short>(buffer).Run(format, arguments);
    va_end(arguments);
    return length;
}

}  // namespace PDF
