// The chunked transfer coding of HTTP/1.1 message bodies.
//
// The decoder reads chunks from a connection's input stream and hands out the
// bare body; it ends after the last (empty) chunk and its trailer lines, which
// it drops. Chunk extensions are ignored. A size line that is not a number of
// at most 15 hexadecimal digits, or that does not fit the line buffer, is
// refused as malformed. Like the socket layer, every read replaces the calling
// thread's last error (success, or the failure: 0x80300044 for a malformed
// size line, 0x80300040 when the connection ends inside the body, else the
// connection's error).
//
// The encoder collects the body into chunks of a fixed size and writes each
// full one at once; releasing it writes the partial chunk and the last chunk,
// which ends the body.
#pragma once

#include "radeze/bsebuffer.h"
#include "radeze/bsefilter.h"
#include "radeze/bsetcp.h"
#include "radeze/bsetextstream.h"

namespace ZAZ {

class CChunkedDecodeFilter : public CDecodeFilter {
public:
    // Size lines are read into this many bytes (terminator included).
    static constexpr int kLineSize = 128;
    // More digits could overflow the 64-bit count of bytes left.
    static constexpr int kMaxSizeDigits = 15;
    // A longer trailer is refused as malformed, so that a peer cannot keep
    // the reader busy without end after the body.
    static constexpr int kMaxTrailerLines = 1000;

    // Takes a reference to source.
    CChunkedDecodeFilter(CTCPInputStream* source, IErrorContext* context);
    // Logs "Data left on stream close." when the body was not read to its
    // end; it never waits for the connection.
    ~CChunkedDecodeFilter() override;

    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override { return 8192; }
    // Reads the rest of the body; always true.
    bool OnSynchronize() override;
    unsigned long OnRead(unsigned char* data, unsigned long size) override;
    // Bytes of one chunk at most; 0 at the end of the body, -1 on failure.
    long OnRead2(unsigned char* data, unsigned long size) override;

private:
    CTCPInputStream* Source() const { return static_cast<CTCPInputStream*>(m_stream.Get()); }
    bool ReadSizeLine();
    bool SkipTrailer();

    // -1 while a size line is due.
    long long m_bytesLeft = -1;
};

class CChunkedEncodeFilter : public CEncodeFilter {
public:
    // Writes through a text writer of its own over target (UTF-8, CR LF).
    CChunkedEncodeFilter(IByteStream* target, unsigned long chunkSize);
    // Writes the buffered bytes as a chunk, then the last chunk.
    ~CChunkedEncodeFilter() override;

    // size, or 0 when writing a chunk failed (its bytes are then dropped).
    unsigned long OnWrite(const unsigned char* data, unsigned long size) override;
    // Writes the buffered bytes as one chunk; true when nothing is buffered.
    bool OnFlush();

private:
    bool WriteText(const char* text);

    CBuffer<unsigned char, false, 8> m_chunk;
    unsigned long m_chunkSize;
    unsigned long m_filled = 0;
};

}  // namespace ZAZ
