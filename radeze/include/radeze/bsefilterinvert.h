// Filters that replace every byte by its bitwise complement (v becomes
// 255 - v): CInvertDecodeFilter while reading from a source,
// CInvertEncodeFilter while writing to a target. For 1-bit samples this swaps
// black and white.
//
// Neither reports anything: the end or failure of the source shows as a short
// read with the end-of-data flag set, a failure of the target as a short
// write. The encoder's bytes reach the target when its buffered output
// flushes, at the latest when its last reference is released.
#pragma once

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CInvertDecodeFilter : public CBufferedDecodeFilter {
public:
    explicit CInvertDecodeFilter(IByteStream* source);

    // The number of complemented bytes placed in `data`.
    unsigned long OnRead(unsigned char* data, unsigned long size) override;
};

class CInvertEncodeFilter : public CBufferedEncodeFilter {
public:
    explicit CInvertEncodeFilter(IByteStream* target);

    // The number of bytes accepted: `size`, or fewer when a flush failed.
    unsigned long OnWrite(const unsigned char* data, unsigned long size) override;
};

}  // namespace ZAZ
