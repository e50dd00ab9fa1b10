// RunLengthDecode: a length byte 0 to 127 announces that many plus one literal
// bytes, 129 to 255 one byte repeated 257 minus the length times, 128 ends the
// data.
//
// Neither filter reports errors. The decoder ends silently with its source,
// delivering the bytes of a run cut off by it that the source still held. The encoder writes runs of at
// most 128 bytes, two equal bytes already forming a repeat run, and the last
// run with the end byte when its last reference is released.
#pragma once

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CRunLengthDecodeFilter : public CBufferedDecodeFilter {
public:
    CRunLengthDecodeFilter(IByteStream* source, IErrorContext* context);
    ~CRunLengthDecodeFilter() override;

    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    // Scans the encoded bytes for the end byte without following the runs.
    bool OnSynchronize() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // Reads the next length byte and sets up its run; false when the data end.
    bool StartRun();
    // The source has ended: so does the data. Always false.
    bool EndOfInput();

    // The last length byte read; 0 before the first, -1 once the input ended.
    int m_runState = 0;
    int m_bytesLeft = 0;
    unsigned char m_repeatByte = 0;
};

// Groups bytes into runs of the run-length coding that RunLengthDecode shares
// with TIFF's PackBits: a literal run of 1 to 128 bytes is written as its
// length minus 1 and the bytes, a repeat run of 2 to 128 equal bytes as 257
// minus its length and the byte. Two equal neighbouring bytes always start a
// repeat run; a run is written as soon as a byte ends it.
class CRunBuilder {
public:
    // Adds a byte, writing the run it completes; false when the output took
    // no more.
    bool Append(CBufferedOutputStream* output, unsigned char byte);
    // Writes the pending bytes as the last run; false when the output took no
    // more.
    bool Finish(CBufferedOutputStream* output);

private:
    static constexpr int kMaxRun = 128;

    // Writes the first `count` pending bytes as one run of the current mode.
    bool WriteRun(CBufferedOutputStream* output, int count);

    unsigned char m_pending[kMaxRun];
    int m_pendingCount = 0;
    bool m_literal = false;
};

class CRunLengthEncodeFilter : public CBufferedEncodeFilter {
public:
    explicit CRunLengthEncodeFilter(IByteStream* target);
    ~CRunLengthEncodeFilter() override;

    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    CRunBuilder m_runs;
};

}  // namespace ZAZ
