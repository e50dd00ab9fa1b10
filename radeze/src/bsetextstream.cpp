// Text reader and writer over byte streams.
#include "radeze/bsetextstream.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestring.h"

namespace ZAZ {

namespace {

// Detection reads its sample in pieces of the input's preferred size, but
// never allocates ahead of the data by more than this.
constexpr unsigned long kMaxSamplePiece = 65536;

// Fields of numbers printed without a width: room for every digit of the
// argument's type and the terminator.
constexpr int kDecimalField = 12;
constexpr int kDecimalField64 = 21;
constexpr int kHexField = 9;
constexpr int kPointerField = 2 * sizeof(void*) + 1;

// Bytes of one code point in the widest multibyte locale, with room to spare.
constexpr int kMaxConvertedBytes = 32;

// Every locale the library runs in extends ASCII, so ASCII skips the
// locale's converters.
bool IsAscii(int c) {
    return c >= 0 && c < 0x80;
}

bool IsSurrogate(unsigned short unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool IsSurrogatePair(unsigned short high, unsigned short low) {
    return high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
}

bool IsLocaleEncoding(CTextStream::TEncoding encoding) {
    return encoding == CTextStream::eLocale || encoding == CTextStream::eLocaleToo;
}

// The sample's length without a UTF-8 sequence that the sample size cut
// off, which would otherwise make a valid text look invalid.
std::size_t WithoutCutSequence(const unsigned char* sample, std::size_t length) {
    std::size_t lead = length;
    for (int continuation = 0; continuation < 3 && lead > 0 && (sample[lead - 1] & 0xC0) == 0x80;
         ++continuation)
        --lead;
    if (lead == 0) return length;
    const unsigned char first = sample[lead - 1];
    const std::size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length - (lead - 1) < needed ? lead - 1 : length;
}

// Encoding of a sample by its zero bytes, else by whether it reads as UTF-8
// with some characters of more than one byte. Sets bigEndian for UTF-16.
CTextStream::TEncoding ClassifySample(CBuffer<unsigned char, false, 8>& sample, bool cutBySize,
                                      bool& bigEndian) {
    const std::size_t n = sample.size();
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (sample[i] == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (evenZeros < n / 8 && oddZeros > n / 4) {
        bigEndian = false;
        return CTextStream::eUTF16;
    }
    if (oddZeros < n / 8 && evenZeros > n / 4) {
        bigEndian = true;
        return CTextStream::eUTF16;
    }
    std::size_t length =
        static_cast<std::size_t>(std::remove(sample.begin(), sample.end(), 0) - sample.begin());
    if (cutBySize) length = WithoutCutSequence(sample.data(), length);
    const unsigned long characters =
        length == 0 ? 0 : UTF8_to_UTF32(reinterpret_cast<const char*>(sample.data()), length, nullptr, 0);
    return characters > 2 && characters < length ? CTextStream::eUTF8 : CTextStream::eLocale;
}

}  // namespace

// ---- Reader ---------------------------------------------------------------

CTextInputStream::CTextInputStream(IByteStream* stream, CTextStream::TEncoding encoding, bool bigEndian,
                                   int maxLineLength, unsigned long sampleSize)
    : CBufferedDecodeFilter(stream, nullptr),
      m_line(0, kInitialLineUnits * sizeof(unsigned short)),
      m_encoding(encoding),
      m_maxLineLength(maxLineLength),
      m_sampleSize(sampleSize) {
    if (IsValidPointer(m_input.Get())) m_input->SetBigEndian(bigEndian);
    CTextInputStream::OnReset();
}

bool CTextInputStream::OnReset() {
    const bool reset = CBufferedDecodeFilter::OnReset();
    m_lastUnit = 0;
    m_pendingTop = -1;
    return reset && ReadByteOrderMark();
}

// Leaves the input after a mark, else at the start again.
bool CTextInputStream::ReadByteOrderMark() {
    const int first = m_input->ReadChar();
    const int second = m_input->ReadChar();
    if (first == 0xFE && second == 0xFF) {
        m_encoding = CTextStream::eUTF16;
        m_input->SetBigEndian(true);
        return true;
    }
    if (first == 0xFF && second == 0xFE) {
        m_encoding = CTextStream::eUTF16;
        m_input->SetBigEndian(false);
        return true;
    }
    if (first == 0xEF && second == 0xBB && m_input->ReadChar() == 0xBF) {
        m_encoding = CTextStream::eUTF8;
        return true;
    }
    if (m_encoding == CTextStream::eDetect) DetectEncoding(m_sampleSize);
    return m_input->Reset();
}

bool CTextInputStream::DetectEncoding(unsigned long sampleSize) {
    if (!IsValidPointer(m_input.Get())) return true;
    m_input->Reset();
    const unsigned long piece = std::clamp(m_input->GetPreferredBufferSize(), 1ul, kMaxSamplePiece);
    CBuffer<unsigned char, false, 8> sample;
    unsigned long read = 0;
    while (read < sampleSize) {
        const unsigned long wanted = std::min(piece, sampleSize - read);
        sample.SetSize(read + wanted);
        const unsigned long got = m_input->Read(sample.data() + read, wanted);
        read += got;
        if (got < wanted) break;
    }
    sample.SetSize(read);
    bool bigEndian = m_input->IsBigEndian();
    m_encoding = ClassifySample(sample, read == sampleSize, bigEndian);
    m_input->SetBigEndian(bigEndian);
    return true;
}

unsigned long CTextInputStream::OnRead(unsigned char*, unsigned long) {
    return 0;
}

void CTextInputStream::PushPending(int unit) {
    if (m_pendingTop < kMaxPending - 1) m_pending[++m_pendingTop] = static_cast<unsigned short>(unit);
}

int CTextInputStream::NextNonZeroByte() {
    int byte;
    do {
        byte = m_input->ReadChar();
    } while (byte == 0);
    return byte;
}

int CTextInputStream::OnReadChar() {
    if (m_pendingTop >= 0) return m_lastUnit = m_pending[m_pendingTop--];
    if (m_lastUnit < 0 || !IsValidPointer(m_input.Get())) return m_lastUnit = -1;
    switch (m_encoding) {
        case CTextStream::eLocale:
        case CTextStream::eLocaleToo:
            m_lastUnit = DecodeLocale();
            break;
        case CTextStream::eUTF8:
            m_lastUnit = DecodeUTF8();
            break;
        case CTextStream::eUTF16:
            m_lastUnit = m_input->ReadShort();
            break;
        default:
            m_lastUnit = -1;
    }
    if (m_lastUnit < 0) m_endOfData = true;
    return m_lastUnit;
}

// Collects bytes until they convert; a collection of kMaxLocaleBytes that
// does not convert ends the text.
int CTextInputStream::DecodeLocale() {
    char bytes[kMaxLocaleBytes + 1] = {};
    unsigned short units[kMaxLocaleBytes + 1];
    for (int count = 0; count < kMaxLocaleBytes;) {
        const int byte = NextNonZeroByte();
        if (byte < 0) return -1;
        if (count == 0 && IsAscii(byte)) return byte;
        bytes[count++] = static_cast<char>(byte);
        const unsigned long converted = zaz_a2w(units, kMaxLocaleBytes + 1, bytes);
        if (converted >= 3) PushPending(units[1]);
        if (converted >= 2) return units[0];
    }
    return -1;
}

// Lenient: continuation bytes are not checked, a byte that cannot start a
// sequence is handed out as the unit of the same value.
int CTextInputStream::DecodeUTF8() {
    const int lead = NextNonZeroByte();
    if (lead < 0x80) return lead;
    int following;
    int codePoint;
    if ((lead & 0xE0) == 0xC0) {
        following = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3;
        codePoint = lead & 0x07;
    } else {
        return lead;
    }
    while (following-- > 0) {
        const int byte = NextNonZeroByte();
        if (byte < 0) return -1;
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    if (codePoint < 0x10000) return codePoint;
    codePoint -= 0x10000;
    PushPending(0xDC00 | (codePoint & 0x3FF));
    return 0xD800 + (codePoint >> 10);
}

unsigned short* CTextInputStream::OnReadLine() {
    m_lineEnd = eNoLineEnd;
    m_line.SetSize(0);
    for (;;) {
        const int unit = OnReadChar();
        if (unit < 0) break;
        if (unit == '\n') {
            m_lineEnd = eLineEndLF;
            break;
        }
        if (unit == '\r') {
            const int next = OnReadChar();
            if (next == '\n') {
                m_lineEnd = eLineEndCRLF;
            } else {
                if (next >= 0) PushPending(next);
                m_lineEnd = eLineEndCR;
            }
            break;
        }
        m_line.push_back(static_cast<unsigned short>(unit));
        if (m_maxLineLength > 0 && m_line.size() >= static_cast<std::size_t>(m_maxLineLength)) break;
    }
    m_line.push_back(0);
    return m_line.data();
}

bool CTextInputStream::OnReadAllText(CBasicString<unsigned short>& text) {
    for (int unit = OnReadChar(); unit >= 0; unit = OnReadChar()) text += static_cast<unsigned short>(unit);
    return true;
}

// ---- Writer ---------------------------------------------------------------

CTextOutputStream::CTextOutputStream(IByteStream* stream, CTextStream::TEncoding encoding, bool byteOrderMark,
                                     CTextStream::TLineEnding lineEnding)
    : CBufferedEncodeFilter(stream, nullptr), m_encoding(encoding), m_lineEnding(lineEnding) {
    if (!IsValidPointer(m_output.Get())) return;
    if (!IsLocaleEncoding(encoding) && encoding != CTextStream::eUTF8 && encoding != CTextStream::eUTF16) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Encoding not supported.");
        m_encoding = CTextStream::eUTF16;
    }
    // A writer started in the middle of a stream writes no mark.
    if (!byteOrderMark || stream->Tell() != 0) return;
    if (m_encoding == CTextStream::eUTF8)
        PutBytes("\xEF\xBB\xBF", 3);
    else if (m_encoding == CTextStream::eUTF16)
        PutBytes("\xFF\xFE", 2);
}

unsigned long CTextOutputStream::OnWrite(const unsigned char* data, unsigned long count) {
    const unsigned long written = IsValidPointer(m_output.Get()) ? m_output->Write(data, count) : 0;
    m_position += static_cast<long long>(written);
    return written;
}

bool CTextOutputStream::PutBytes(const char* bytes, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i) {
        if (!PutByte(static_cast<unsigned char>(bytes[i]))) return false;
    }
    return true;
}

// Writes count units (terminated at units[count] for the locale encodings).
bool CTextOutputStream::EncodeConverted(const unsigned short* units, unsigned long count) {
    if (m_encoding == CTextStream::eUTF16) {
        for (unsigned long i = 0; i < count; ++i) {
            if (!PutByte(units[i] & 0xFF) || !PutByte(units[i] >> 8)) return false;
        }
        return count > 0;
    }
    if (m_encoding == CTextStream::eUTF8 && count == 1 && IsAscii(units[0])) return PutByte(units[0]);
    char bytes[kMaxConvertedBytes];
    unsigned long length;
    if (m_encoding == CTextStream::eUTF8) {
        length = UTF16_to_UTF8(units, count, bytes, sizeof bytes);
    } else {
        // The count includes the terminator.
        length = zaz_w2a(bytes, sizeof bytes, units);
        length = length > 0 ? length - 1 : 0;
    }
    return length > 0 && PutBytes(bytes, length);
}

bool CTextOutputStream::EncodeWChar(unsigned short unit) {
    if (m_encoding == CTextStream::eUTF16) return EncodeConverted(&unit, 1);
    if (!IsLocaleEncoding(m_encoding) && m_encoding != CTextStream::eUTF8) return false;
    if (IsSurrogate(unit) && m_pendingSurrogate == 0) {
        m_pendingSurrogate = unit;
        return true;
    }
    if (m_pendingSurrogate == 0) {
        const unsigned short single[2] = {unit, 0};
        return EncodeConverted(single, 1);
    }
    const unsigned short pending = m_pendingSurrogate;
    m_pendingSurrogate = 0;
    if (!IsSurrogatePair(pending, unit)) {
        // A surrogate without its partner cannot be written; the unit after
        // it must not be lost with it.
        return EncodeWChar(unit);
    }
    const unsigned short pair[3] = {pending, unit, 0};
    return EncodeConverted(pair, 2);
}

bool CTextOutputStream::EncodeChar(int c) {
    if (IsLocaleEncoding(m_encoding)) return PutByte(c);
    if (m_encoding != CTextStream::eUTF8 && m_encoding != CTextStream::eUTF16) return false;
    unsigned short units[3] = {static_cast<unsigned short>(c), 0, 0};
    unsigned long count = 1;
    if (!IsAscii(c)) {
        const char text[2] = {static_cast<char>(c), 0};
        // The count includes the terminator.
        const unsigned long converted = zaz_a2w(units, 3, text);
        if (converted < 2) return false;
        count = converted - 1;
    }
    return EncodeConverted(units, count);
}

template <class TEncode>
bool CTextOutputStream::WriteLineEnding(TEncode encode) {
    switch (m_lineEnding) {
        case CTextStream::eCRLF: {
            const bool cr = encode('\r');
            return encode('\n') && cr;
        }
        case CTextStream::eLF:
            return encode('\n');
        case CTextStream::eCR:
            return encode('\r');
        default:
            return true;
    }
}

bool CTextOutputStream::OnPutWChar(unsigned short unit) {
    if (unit != '\n') return EncodeWChar(unit);
    return WriteLineEnding([this](unsigned short u) { return EncodeWChar(u); });
}

bool CTextOutputStream::OnWriteChar(int c) {
    if (c != '\n') return EncodeChar(c);
    return WriteLineEnding([this](int u) { return EncodeChar(u); });
}

bool CTextOutputStream::PutUnit(char c) {
    return OnWriteChar(static_cast<unsigned char>(c));
}

bool CTextOutputStream::PutUnit(unsigned short unit) {
    return OnPutWChar(unit);
}

// The locale's multibyte characters do not convert byte by byte, so for the
// Unicode encodings a whole text is converted at once; only a text that
// does not convert as a whole goes byte by byte.
bool CTextOutputStream::PutText(const char* text) {
    const auto ascii = [](const char* t) {
        for (; *t; ++t) {
            if (!IsAscii(static_cast<unsigned char>(*t))) return false;
        }
        return true;
    };
    if (!IsLocaleEncoding(m_encoding) && !ascii(text)) {
        CBuffer<unsigned short, false, 64> units(zaz_a2w(nullptr, 0, text));
        const unsigned long converted = zaz_a2w(units.data(), units.size(), text);
        if (converted > 0) {
            bool written = true;
            for (unsigned long i = 0; i + 1 < converted; ++i) written = OnPutWChar(units[i]) && written;
            return written;
        }
    }
    bool written = true;
    for (; *text; ++text) written = PutUnit(*text) && written;
    return written;
}

bool CTextOutputStream::PutText(const unsigned short* text) {
    bool written = true;
    for (; *text; ++text) written = OnPutWChar(*text) && written;
    return written;
}

bool CTextOutputStream::PutDigits(const char* digits) {
    bool written = true;
    for (; *digits; ++digits) written = EncodeChar(static_cast<unsigned char>(*digits)) && written;
    return written;
}

bool CTextOutputStream::OnPrintV(const char* format, va_list arguments) {
    return PrintFormat(format, arguments);
}

bool CTextOutputStream::OnPrintV(const unsigned short* format, va_list arguments) {
    return PrintFormat(format, arguments);
}

template <class T>
bool CTextOutputStream::PrintFormat(const T* format, va_list arguments) {
    if (!format) return false;
    va_list rest;
    va_copy(rest, arguments);
    bool written = true;
    const T* p = format;
    while (*p) {
        const T c = *p++;
        if (c != '%') {
            written = PutUnit(c) && written;
        } else if (*p == '%') {
            written = PutUnit(*p++) && written;
        } else {
            TFormatDirective directive;
            p = directive.Parse(p);
            // A format cut off after its "%" ends at its terminator.
            if (*p) written = WriteConversion(*p++, directive, rest) && written;
        }
    }
    va_end(rest);
    return written;
}

template <class T>
bool CTextOutputStream::WriteConversion(T letter, const TFormatDirective& directive, va_list& arguments) {
    using TOther = std::conditional_t<std::is_same_v<T, char>, unsigned short, char>;
    const bool wide = directive.m_length == 'l';
    TFormatDirective::TField field;
    switch (letter) {
        case 'c':
            return PutUnit(static_cast<T>(va_arg(arguments, int)));
        case 'C':
            return PutUnit(static_cast<TOther>(va_arg(arguments, int)));
        case 's': {
            const T* text = va_arg(arguments, const T*);
            return !text || PutText(text);
        }
        case 'S': {
            const TOther* text = va_arg(arguments, const TOther*);
            return !text || PutText(text);
        }
        case 'd':
        case 'i': {
            const long long value = wide ? va_arg(arguments, long long) : va_arg(arguments, int);
            return PutDigits(directive.FormatSigned(value, field, wide ? kDecimalField64 : kDecimalField));
        }
        case 'u': {
            const unsigned long long value =
                wide ? va_arg(arguments, unsigned long long) : va_arg(arguments, unsigned int);
            return PutDigits(directive.FormatUnsigned(value, field, wide ? kDecimalField64 : kDecimalField));
        }
        case 'x':
        case 'X':
            return PutDigits(directive.FormatHex(va_arg(arguments, unsigned int), field, kHexField));
        case 'p': {
            const auto address = reinterpret_cast<std::uintptr_t>(va_arg(arguments, void*));
            return PutDigits(directive.FormatHex(address, field, kPointerField));
        }
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G':
            return PutDigits(directive.FormatReal(va_arg(arguments, double), field));
        default: {
            va_arg(arguments, int);
            const bool percent = PutUnit(static_cast<T>('%'));
            return PutUnit(letter) && percent;
        }
    }
}

}  // namespace ZAZ
