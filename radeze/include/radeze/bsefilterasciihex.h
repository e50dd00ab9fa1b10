// ASCIIHexDecode: every byte as two hexadecimal digits, ">" ending the data.
//
// The decoder skips whitespace and control characters, reports a character
// that is no digit (0x80300007) to its error context and ends the data there;
// data without ">" ends silently with the source. However the data end, an
// odd last digit counts as followed by 0. The encoder writes upper-case
// digits, a line feed after every 80 bytes, and ">" when its last reference is
// released.
#pragma once

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CASCIIHexDecodeFilter : public CBufferedDecodeFilter {
public:
    CASCIIHexDecodeFilter(IByteStream* source, IErrorContext* context);
    ~CASCIIHexDecodeFilter() override;

    // Consumes the encoded data up to ">" without decoding it.
    bool OnSynchronize() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
};

class CASCIIHexEncodeFilter : public CBufferedEncodeFilter {
public:
    explicit CASCIIHexEncodeFilter(IByteStream* target);
    ~CASCIIHexEncodeFilter() override;

    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    // Digits written on the current line.
    int m_column = 0;
};

}  // namespace ZAZ
