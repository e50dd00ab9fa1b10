// Text over byte streams: a reader that hands out UTF-16 units and lines, and
// a writer that encodes UTF-16 or 8-bit text with a chosen line ending.
//
// CTextInputStream decodes the locale's multibyte text, UTF-8 or UTF-16 of
// either byte order. Its encoding is decided at construction and at every
// Reset: a byte-order mark (which overrides the encoding asked for), else the
// encoding given, else (encoding 0) detection from a sample of the bytes. It
// reports nothing: malformed UTF-8 passes through as units, an undecodable
// locale sequence or a cut-off character ends the text.
//
// CTextOutputStream encodes into a buffered output over its target; its bytes
// reach the target when that output flushes, at the latest when the writer's
// last reference is released. Raw bytes written through Write pass unchanged.
// An unsupported encoding is logged on the "radeze" logger and replaced by
// UTF-16; a failed write shows as a false result.
//
// Neither class locks: each is used by one thread at a time.
#pragma once

#include <concepts>
#include <cstdarg>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"

namespace ZAZ {

template <class T>
class CBasicString;

class CTextStream {
public:
    enum TEncoding : int {
        eDetect = 0,  // reading only: byte-order mark, else by content
        eLocale = 1,  // multibyte text of the process locale
        eUTF8 = 2,
        eUTF16 = 3,      // read in the big-endian flag's order, written little-endian
        eLocaleToo = 5,  // as eLocale
    };
    // Any other value writes a line feed as nothing.
    enum TLineEnding : int {
        eCRLF = 1,
        eLF = 2,
        eCR = 3,
    };
};

class CTextInputStream : public CBufferedDecodeFilter {
public:
    // The kind of the end of the last line read.
    enum TLineEnd : int { eNoLineEnd = 0, eLineEndCRLF = 1, eLineEndLF = 2, eLineEndCR = 3 };

    // bigEndian is the byte order of UTF-16 without a mark; maxLineLength 0
    // reads lines of any length; sampleSize bytes are examined by detection.
    CTextInputStream(IByteStream* stream, CTextStream::TEncoding encoding, bool bigEndian = false,
                     int maxLineLength = 0, unsigned long sampleSize = kNeutralBufferSize);

    // The next UTF-16 unit, or -1 once the text has ended.
    int OnReadChar();
    // The next line without its end, terminated, in a buffer of the reader's
    // that the next call reuses. A line of maxLineLength units ends there
    // (line end eNoLineEnd) and its rest comes with the next call. At the end
    // of the text the line is empty and the line end eNoLineEnd.
    unsigned short* OnReadLine();
    // Appends every remaining unit to text; true.
    bool OnReadAllText(CBasicString<unsigned short>& text);
    // Sets the encoding from up to sampleSize bytes read from the start of
    // the stream, leaving the input after them: call Reset before reading
    // the text. True.
    bool DetectEncoding(unsigned long sampleSize);

    CTextStream::TEncoding GetEncoding() const { return m_encoding; }
    TLineEnd GetLineEnd() const { return m_lineEnd; }

    // Back to the start, looking for a byte-order mark as at construction.
    bool OnReset() override;
    // The byte interface delivers nothing.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    static constexpr int kMaxPending = 4;
    static constexpr int kMaxLocaleBytes = 4;
    static constexpr std::size_t kInitialLineUnits = 1024;

    bool ReadByteOrderMark();
    int NextNonZeroByte();
    int DecodeLocale();
    int DecodeUTF8();
    int DecodeUTF16();
    void PushPending(int unit);

    // The unit last handed out; -1 once the text has ended, which stays so
    // until the next reset.
    int m_lastUnit = 0;
    // Units to hand out before decoding more, taken from the top.
    int m_pendingTop = -1;
    unsigned short m_pending[kMaxPending] = {};
    CBuffer<unsigned short, false, 4> m_line;
    CTextStream::TEncoding m_encoding;
    int m_maxLineLength;
    unsigned long m_sampleSize;
    TLineEnd m_lineEnd = eNoLineEnd;
};

// The units of the formats that CTextOutputStream::Print takes.
template <class T>
concept TPrintUnit = std::same_as<T, char> || std::same_as<T, unsigned short>;

class CTextOutputStream : public CBufferedEncodeFilter {
public:
    // With byteOrderMark set and the target at position 0, UTF-8 starts with
    // EF BB BF and UTF-16 with FF FE; the locale encodings have no mark.
    CTextOutputStream(IByteStream* stream, CTextStream::TEncoding encoding, bool byteOrderMark,
                      CTextStream::TLineEnding lineEnding);

    // One UTF-16 unit, or one 8-bit character of the process locale, in the
    // writer's encoding, a line feed included as it is. The locale encodings
    // and UTF-8 keep a surrogate until the next unit and convert the two
    // together; a surrogate without its partner is dropped, the unit after
    // it written as usual. False when nothing could be written.
    bool EncodeWChar(unsigned short unit);
    bool EncodeChar(int c);
    // The same with a line feed written as the writer's line ending.
    bool OnPutWChar(unsigned short unit);
    bool OnWriteChar(int c);

    // printf-style text. Plain characters are written as by OnWriteChar (8-bit
    // format) or OnPutWChar (16-bit format), so "\n" becomes the line ending;
    // no backslash escapes. "%%" writes "%". Conversions (TFormatDirective):
    // c a character of the format's width, C of the other width; s a
    // terminated string of the format's width, S of the other width, nothing
    // for a null pointer; d/i an int, a long long with 'l'; u an unsigned int,
    // 64 bits with 'l'; x/X an unsigned int in upper-case hexadecimal; p a
    // pointer in hexadecimal; e/f/g/E/G a double; any other letter consumes
    // an int and writes "%" and the letter. False for a missing writer or a
    // null format, or when a write failed.
    template <TPrintUnit T>
    bool Print(const T* format, ...);
    bool OnPrintV(const char* format, va_list arguments);
    bool OnPrintV(const unsigned short* format, va_list arguments);

    CTextStream::TEncoding GetEncoding() const { return m_encoding; }

    // The buffered output over the target (null when the target was not
    // valid); flushing it hands the bytes written so far to the target.
    CBufferedOutputStream* GetBufferedOutput() const { return m_output; }

    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    bool PutByte(int c) { return IsValidPointer(m_output.Get()) && m_output->WriteChar(c); }
    bool PutBytes(const char* bytes, unsigned long count);
    bool EncodeConverted(const unsigned short* units, unsigned long count);
    template <class TEncode>
    bool WriteLineEnding(TEncode encode);
    // A character or text of an 8-bit or a 16-bit format, line feeds
    // written as the line ending.
    bool PutUnit(char c);
    bool PutUnit(unsigned short unit);
    bool PutText(const char* text);
    bool PutText(const unsigned short* text);
    bool PutDigits(const char* digits);
    template <class T>
    bool PrintFormat(const T* format, va_list arguments);
    template <class T>
    bool WriteConversion(T letter, const TFormatDirective& directive, va_list& arguments);

    CTextStream::TEncoding m_encoding;
    CTextStream::TLineEnding m_lineEnding;
    // A surrogate waiting for the unit it is converted with; 0 when none.
    unsigned short m_pendingSurrogate = 0;
};

template <TPrintUnit T>
bool CTextOutputStream::Print(const T* format, ...) {
    if (!IsValidPointer(this)) return false;
    va_list arguments;
    va_start(arguments, format);
    const bool written = OnPrintV(format, arguments);
    va_end(arguments);
    return written;
}

}  // namespace ZAZ
