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
#pragma once

#include "radeze/bsefilter.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseobject.h"

namespace ZAZ {

class CBufferedInputStream : public CFilter {
public:
    // The buffer has the source's preferred size, or `size` when the source
    // has no preference of its own.
    CBufferedInputStream(const CObjectPtr<IByteStream>& source, bool bigEndian,
                         unsigned long size = kNeutralBufferSize);
    ~CBufferedInputStream() override;

    // The next byte, or -1 at the end of the data.
    int ReadChar() {
        if (m_readPointer == GetWindowEnd() && !OnFill())
            return -1;
        return *m_readPointer++;
    }
    // Replaces the window with the next bytes; false at the end of the data.
    bool Fill() { return IsValidPointer(this) && OnFill(); }
    // The window for callers that scan it themselves: bytes from the read
    // pointer up to the window end are valid; move the read pointer past what
    // was consumed and call Fill when it reaches the end.
    unsigned char* GetReadPointer() const { return m_readPointer; }
    unsigned char* GetWindowEnd() const { return m_buffer + m_filled; }
    void SetReadPointer(unsigned char* pointer) { m_readPointer = pointer; }
    // A refill found no more data.
    bool IsAtEnd() const { return m_atEnd; }

    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    bool OnIsFile() const override;
    const char* OnGetFileName() const override;
    virtual bool OnFill();
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

    // Reads one line of 8-bit text ended by LF, CR or CR LF (the end not
    // stored), keeps at most size - 1 bytes of it, terminates them and returns
    // how many were kept; the rest of an overlong line is dropped. An empty
    // line and the end of the data both give 0: IsAtEnd tells them apart.
    int OnReadLine(char* buffer, int size);

protected:
    // Without a buffer of its own; the derived class provides the windows.
    CBufferedInputStream(IByteStream* source, bool bigEndian);

    bool EndWindow();
    bool SeekOutsideWindow(long long target);
    bool FillUpTo(long long target);

    // The window holds the underlying bytes from m_position up to m_position +
    // m_filled; the read pointer lies inside it.
    unsigned char* m_readPointer = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned long m_bufferSize = 0;
    unsigned long m_filled = 0;
    bool m_atEnd = false;
    bool m_bigEndian;
};

// Reads a memory stream block by block without copying.
class CMemoryInputStream : public CBufferedInputStream {
public:
    CMemoryInputStream(CMemoryStream* stream, bool bigEndian);
    ~CMemoryInputStream() override;

    bool OnIsValid() const override;
    bool OnFill() override;

private:
    CMemoryStream* m_memoryStream;
};

class CBufferedOutputStream : public CFilter {
public:
    CBufferedOutputStream(IByteStream* target, bool bigEndian);
    ~CBufferedOutputStream() override;

    // Writes the low byte of c; false (the byte dropped) when a needed flush
    // fails.
    bool WriteChar(int c) {
        if (m_writePointer == m_buffer + m_bufferSize && !OnFlush())
            return false;
        *m_writePointer++ = static_cast<unsigned char>(c);
        return true;
    }
    // Hands the buffered bytes to the underlying stream.
    bool Flush() { return IsValidPointer(this) && OnFlush(); }

    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    bool OnIsFile() const override;
    const char* OnGetFileName() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    virtual bool OnFlush();

protected:
    unsigned long WrittenInBuffer() const { return static_cast<unsigned long>(m_writePointer - m_buffer); }
    long long BaseOffset() const;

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
// the derived destructor writes its closing bytes into it, and releasing the
// output afterwards flushes them into the target.
class CBufferedEncodeFilter : public CEncodeFilter {
public:
    CBufferedEncodeFilter(IByteStream* target, IErrorContext* context);

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;

protected:
    CObjectPtr<CBufferedOutputStream> m_output;
};

}  // namespace ZAZ
