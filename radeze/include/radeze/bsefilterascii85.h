// ASCII85Decode: four bytes as five base-85 digits "!" to "u", "z" for an
// all-zero group, "~>" ending the data.
//
// The decoder skips whitespace and control characters and reports malformed
// data to its error context (codes 0x80300002 to 0x80300006): invalid
// characters and a misplaced "z" are skipped, a group above 2^32 - 1 is taken
// modulo 2^32, a one-digit final group yields nothing, and data without "~>"
// end with their last group completed as "~>" would. No leading "<~" is
// recognised. The encoder writes
// no line breaks, and the last group with "~>" when its last reference is
// released.
#pragma once

#include <cstdint>

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CASCII85DecodeFilter : public CBufferedDecodeFilter {
public:
    CASCII85DecodeFilter(IByteStream* source, IErrorContext* context);
    ~CASCII85DecodeFilter() override;

    bool OnReset() override;
    // Consumes the encoded data up to "~" and the character after it, without
    // decoding.
    bool OnSynchronize() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // Reads characters until bytes are pending or the data end.
    void DecodeGroup();
    void AddDigit(int digit);
    // Stores a group value, reporting one above 2^32 - 1.
    void SetValue(std::uint64_t value);
    // Completes the digits read so far and ends the data.
    void FinishPartialGroup();

    // The digits' value, later the decoded bytes, most significant first.
    std::uint32_t m_value = 0;
    int m_pending = 0;
    int m_digits = 0;
};

class CASCII85EncodeFilter : public CBufferedEncodeFilter {
public:
    explicit CASCII85EncodeFilter(IByteStream* target);
    ~CASCII85EncodeFilter() override;

    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    // Writes the first `digits` of the group's five digits.
    void WriteDigits(int digits);

    std::uint32_t m_value = 0;
    int m_bytes = 0;
};

}  // namespace ZAZ
