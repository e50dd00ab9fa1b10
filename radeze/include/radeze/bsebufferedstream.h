// Buffered reading and writing, and the bases of the codec filters built on
// them.
//
// CBufferedInputStream reads its underlying stream through a window that
// callers may scan directly: ReadChar and the window accessors cost no call
// while bytes are in the window, and the virtual OnFill runs only when it is
// used up. Seeking inside the window costs nothing; near the stream's end the
// window is placed so that it ends there. CMemoryInputStream uses the blocks of
// a memory stream as its windows, copying nothing.
//
// CBufferedOutputStream collects bytes and hands them to its underlying stream
// in blocks of that stream's preferred size; releasing its last reference
// flushes it (a failure then loses the bytes silently).
//
// CBufferedDecodeFilter and CBufferedEncodeFilter give codecs a buffered input
// over their source or a buffered output over their target. No errors are
// reported by these classes; a stream whose buffer could not be set up is
// invalid and reads or writes nothing.
//
// Both buffered streams also carry the byte-at-a-time formats: lines, 16- and
// 32-bit integers in the byte order given at construction, and formatted text
// in the library's own format language (TFormatDirective).
#pragma once

#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "radeze/bsefilter.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseobject.h"

namespace ZAZ {

// One conversion of the format language of the formatted writers, as it
// follows a "%": an optional flag among ' ', '#', '+', '-' and '0' (only '0'
// has an effect), width digits, a point with precision digits (a point alone
// is precision 0) and an optional length letter 'l', 'L' or 'h'. Numbers are
// produced into a field of kFieldSize bytes and never outside it.
struct TFormatDirective {
    static constexpr int kFieldSize = 80;
    using TField = char[kFieldSize];

    // Reads the directive at p and returns the position of the letter after
    // it; a format ending there leaves p on its terminator.
    template <class T>
    const T* Parse(const T* p);

    // An integer right-aligned in a field of width plus 1 bytes (the width
    // capped at kFieldSize - 1), or of defaultField bytes without a width; a
    // number with more digits than the field holds loses its leading ones.
    // With the flag '0' the field is filled with zeros, a minus sign first.
    const char* FormatSigned(long long value, TField& field, int defaultField) const;
    const char* FormatUnsigned(unsigned long long value, TField& field, int defaultField) const;
    // Upper-case hexadecimal digits.
    const char* FormatHex(unsigned long long value, TField& field, int defaultField) const;
    // zaz_ftoa with the width as significant digits and the precision as
    // fraction digits.
    const char* FormatReal(double value, TField& field) const;

    char m_flag = 0;
    int m_width = -1;      // -1: none given
    int m_precision = -1;  // -1: no point
    char m_length = 0;     // 'l', 'L', 'h' or 0

private:
    // Digits beyond this stop adding to a width or precision, so that a
    // hostile format cannot overflow them.
    static constexpr int kMaxNumber = 1000000;

    int FieldSize(int defaultField) const;
    template <class T>
    static int ParseNumber(const T*& p);
};

template <class T>
int TFormatDirective::ParseNumber(const T*& p) {
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value < kMaxNumber) value = value * 10 + static_cast<int>(*p - '0');
    }
    return value;
}

template <class T>
const T* TFormatDirective::Parse(const T* p) {
    *this = TFormatDirective();
    if (*p == ' ' || *p == '#' || *p == '+' || *p == '-' || *p == '0') m_flag = static_cast<char>(*p++);
    if (*p >= '0' && *p <= '9') m_width = ParseNumber(p);
    if (*p == '.') {
        ++p;
        m_precision = ParseNumber(p);
    }
    if (*p == 'l' || *p == 'L' || *p == 'h') m_length = static_cast<char>(*p++);
    return p;
}

class CBufferedInputStream : public CFilter {
public:
    // The buffer has the source's preferred size, or `size` when the source
    // has no preference of its own.
    CBufferedInputStream(const CObjectPtr<IByteStream>& source, bool bigEndian,
                         unsigned long size = kNeutralBufferSize);
    ~CBufferedInputStream() override;

    // The next byte, or -1 at the end of the data.
    int ReadChar() {
        if (m_readPointer == GetWindowEnd() && !OnFill()) return -1;
        return *m_readPointer++;
    }
    // Moves past the next occurrence of byte; false when the data end first.
    bool SkipPast(unsigned char byte) {
        do {
            unsigned char* end = GetWindowEnd();
            if (m_readPointer == end) continue;
            if (auto* found =
                    static_cast<unsigned char*>(std::memchr(m_readPointer, byte, end - m_readPointer))) {
                m_readPointer = found + 1;
                return true;
            }
            m_readPointer = end;
        } while (OnFill());
        return false;
    }
    // Replaces the window with the next bytes; false at the end of the data.
    bool Fill() { return IsValidPointer(this) && OnFill(); }
    // The window for callers that scan it themselves: bytes from the read
    // pointer up to the window end are valid; move the read pointer past what
    // was consumed and call Fill when it reaches the end.
    unsigned char* GetReadPointer() const { return m_readPointer; }
    unsigned char* GetWindowEnd() const { return m_buffer + m_filled; }
    void SetReadPointer(unsigned char* pointer) { m_readPointer = pointer; }
    // The count bytes of the source from position on when the window holds
    // them all, else null; nothing is read and the read pointer stays.
    const unsigned char* GetWindowBytes(long long position, unsigned long count) const {
        if (position < m_position || position - m_position > static_cast<long long>(m_filled) ||
            count > m_filled - static_cast<unsigned long>(position - m_position))
            return nullptr;
        return m_buffer + (position - m_position);
    }
    // A refill found no more data.
    bool IsAtEnd() const { return m_atEnd; }
    // The source changed from position `from` on (bytes written over or
    // appended by another writer): buffered bytes from there are dropped and
    // the end of the data is looked for again.
    void SourceChanged(long long from);
    // Bytes were appended to the source: reading on from its old end finds
    // them.
    void SourceAppended() { m_atEnd = false; }
    // Keeps up to count windows that seeks leave behind, each as large as the
    // buffer, and seeks back into one of them without reading: for a reader
    // that jumps between a few places of a seekable source. Nothing for a
    // stream without a buffer of its own.
    void KeepWindows(unsigned long count);
    // Byte order of ReadShort and ReadLong.
    bool IsBigEndian() const { return m_bigEndian; }
    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }

    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    virtual bool OnFill();
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

    // Reads one line of 8-bit text ended by LF, CR or CR LF (the end not
    // stored), keeps at most size - 1 bytes of it, terminates them and returns
    // how many were kept; the rest of an overlong line is dropped. An empty
    // line and the end of the data both give 0: IsAtEnd tells them apart.
    int OnReadLine(char* buffer, int size);
    // The next two (four) bytes in the stream's byte order, or -1 when the
    // data end first; bytes already taken stay consumed. ReadLong gives the
    // 32-bit pattern, so a value with all bits set reads like the failure.
    int ReadShort();
    int ReadLong();

protected:
    // Without a buffer of its own; the derived class provides the windows
    // (blocks of memory that their owner frees).
    CBufferedInputStream(IByteStream* source, bool bigEndian);

    bool EndWindow();
    // For a stream whose windows are blocks of memory it does not own: block
    // (size bytes, the first filled of them data) becomes the window of the
    // positions from start on, read from next on; false when next is at its
    // end.
    bool ShowBlock(unsigned char* block, unsigned long size, long long start, unsigned long filled,
                   long long next);
    bool SeekOutsideWindow(long long target);
    // Reads count bytes after the window into buffer, leaving an empty window
    // after them; 0 at the end of the data.
    unsigned long ReadPastWindow(unsigned char* buffer, unsigned long count);
    bool FillUpTo(long long target);
    // Makes the kept window holding target the window; false when none does.
    bool TakeKeptWindow(long long target);
    // Keeps the window before a seek replaces it, the buffer of the oldest
    // kept one (or a new one) taking its place.
    void KeepWindow();

    // The window holds the underlying bytes from m_position up to m_position +
    // m_filled; the read pointer lies inside it.
    unsigned char* m_readPointer = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned long m_bufferSize = 0;
    unsigned long m_filled = 0;
    bool m_atEnd = false;
    bool m_bigEndian;

private:
    struct TKeptWindow {
        std::unique_ptr<unsigned char[]> buffer;
        long long position;
        unsigned long filled;
    };
    // The oldest first.
    std::vector<TKeptWindow> m_keptWindows;
    unsigned long m_maxKeptWindows = 0;
    bool m_ownsBuffer = false;
};

// Reads a memory stream block by block without copying.
class CMemoryInputStream : public CBufferedInputStream {
public:
    CMemoryInputStream(CMemoryStream* stream, bool bigEndian);

    bool OnIsValid() const override;
    bool OnFill() override;

private:
    CMemoryStream* m_memoryStream;
};

class CBufferedOutputStream : public CFilter {
public:
    // A buffer of bufferSize bytes, or of the target's preferred size for 0.
    CBufferedOutputStream(IByteStream* target, bool bigEndian, unsigned long bufferSize = 0);
    ~CBufferedOutputStream() override;

    // Writes the low byte of c; false (the byte dropped) when a needed flush
    // fails.
    bool WriteChar(int c) {
        if (m_writePointer == m_buffer + m_bufferSize && !OnFlush()) return false;
        *m_writePointer++ = static_cast<unsigned char>(c);
        return true;
    }
    // Writes count bytes as Write does, placing bytes that fit in the
    // buffer without a call through the stream interface: writers of syntax
    // put out millions of short pieces.
    unsigned long WriteBytes(const unsigned char* data, unsigned long count) {
        if (data == nullptr || count == 0 ||
            count > static_cast<unsigned long>(m_buffer + m_bufferSize - m_writePointer))
            return Write(data, count);
        std::memcpy(m_writePointer, data, count);
        m_writePointer += count;
        return count;
    }
    // Hands the buffered bytes to the underlying stream.
    bool Flush() { return IsValidPointer(this) && OnFlush(); }
    // Write 2, 4 or 8 bytes in the stream's byte order; false at once when a
    // flush fails (bytes placed before stay buffered).
    bool WriteShort(unsigned short value);
    bool WriteLong(unsigned int value);
    bool WriteInt64(long long value);
    // Byte order of WriteShort, WriteLong and WriteInt64; a writer of a
    // format may switch it for the values it writes and leave it so.
    bool IsBigEndian() const { return m_bigEndian; }
    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    // The bytes of a terminated string without the terminator: true for a
    // null or empty text, false when a flush fails.
    bool OnWriteString(const char* text);
    // The same followed by a line feed (only the line feed for a null text).
    bool OnWriteLine(const char* text);
    // Formatted writing. Backslash escapes are processed at run time: \\ \b
    // \f \n \r \t, a backslash with digits (octal, the low byte written) and
    // a backslash with any other byte (that byte). "%%" writes "%". Conversions
    // (TFormatDirective): c/C the low byte of an int; d/i a 32-bit int, also
    // with 'l'; x/X an unsigned int in upper-case hexadecimal; e/f/g/E/G a
    // double; s a string, "(null)" for a null pointer; any other letter
    // consumes an int and writes "%" and the letter. Digits without a width
    // get fields of 12 (decimal) and 9 (hexadecimal) bytes. Flush failures
    // are not reported: the result is true (false only for a missing stream).
    bool FormatString(const char* format, ...);
    bool OnFormatString(const char* format, va_list arguments);

    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    // Reads the source straight into the buffer.
    bool OnCopy(IByteStream* source, long long count, bool pad) override;
    virtual bool OnFlush();

protected:
    unsigned long WrittenInBuffer() const { return static_cast<unsigned long>(m_writePointer - m_buffer); }
    long long BaseOffset() const;
    bool WriteOrdered(unsigned long long value, int bytes);
    const char* WriteEscape(const char* p);
    void WriteConversion(char letter, const TFormatDirective& directive, va_list& arguments);

    // m_position is where the first buffered byte goes, -1 until known. The
    // high-water mark keeps bytes written before a seek back in the buffer.
    unsigned char* m_writePointer = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned long m_bufferSize = 0;
    unsigned long m_highWater = 0;
    bool m_bigEndian;
};

// Base of decoders that take their input through a buffered input stream.
class CBufferedDecodeFilter : public CDecodeFilter {
public:
    CBufferedDecodeFilter(IByteStream* source, IErrorContext* context);

    bool OnIsValid() const override;
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    bool OnSynchronize() override;

protected:
    CObjectPtr<CBufferedInputStream> m_input;
};

// Base of encoders that write their output through a buffered output stream;
// the derived destructor writes its closing bytes into it, and this base then
// flushes them into the target. A flush the target does not take whole fails
// the filter (see CEncodeFilter): the buffered bytes are dropped and every
// later write of the output stream fails.
class CBufferedEncodeFilter : public CEncodeFilter {
public:
    CBufferedEncodeFilter(IByteStream* target, IErrorContext* context);
    ~CBufferedEncodeFilter() override;

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;

protected:
    CObjectPtr<CBufferedOutputStream> m_output;

private:
    class COutput;
};

}  // namespace ZAZ
