// PackBits, TIFF compression 32773: a control byte n is followed by n + 1
// literal bytes (0 to 127) or by one byte repeated 257 - n times (129 to 255);
// 128 is skipped.
//
// Neither filter reports errors. The decoder knows nothing of rows: runs may
// cross them. Input that ends inside a run makes it deliver 255 for each byte
// the run still owes, then nothing until it is reset. The encoder encodes
// whole rows, each on its own (no run crosses a row end): a write consumes
// its whole rows and leaves the bytes after the last one. A row length of 0
// leaves it invalid, consuming nothing.
#pragma once

#include "radeze/bsebufferedstream.h"

namespace TIFF {

class CPackBitsDecodeFilter : public ZAZ::CBufferedDecodeFilter {
public:
    explicit CPackBitsDecodeFilter(ZAZ::IByteStream* source);

    bool OnReset() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // Reads the next control byte (and a repeat run's byte) and sets up its
    // run.
    void StartRun();

    // The last control byte read, -1 once the input ended.
    int m_control = 0;
    // Bytes the current run still owes.
    int m_count = 0;
    unsigned char m_repeatByte = 0;
};

class CPackBitsEncodeFilter : public ZAZ::CBufferedEncodeFilter {
public:
    CPackBitsEncodeFilter(ZAZ::IByteStream* target, unsigned long rowLength);

    bool OnIsValid() const override;
    // Whole rows of about the neutral buffer size, at least one row.
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    // Encodes one row; false when the target took no more.
    bool EncodeRow(const unsigned char* row);

    unsigned long m_rowLength;
};

}  // namespace TIFF
