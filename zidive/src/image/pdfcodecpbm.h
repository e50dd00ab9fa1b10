// The portable bitmap codec: PBM, PGM and PPM files in their text (P1 to P3)
// and binary (P4 to P6) forms read as one page, and one page written as a
// binary file (P4 for 1-bit gray, P5 for 8- and 16-bit gray, P6 for 8- and
// 16-bit RGB, 16 bits with maximum 65535, most significant byte first).
// Samples whose maximum value is not one less than 2, 4, 16, 256 or 65536
// are scaled to 8 bits (maximum up to 255) or 16 bits. The bitmap forms'
// 1, which is black, is read and written as gray 0.
#pragma once

#include <vector>

#include "zidive/image/pdfcodec.h"

namespace PDF {

class CCodecPBM : public CCodec {
public:
    explicit CCodecPBM(ZAZ::IErrorContext* errorContext);

protected:
    // A first token "P1" to "P6".
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>*) override { return true; }
    bool OnClose() override;
    const char* OnGetName() const override { return "PBM"; }
    // Reads the file again from its start. False for a damaged header, a
    // page beyond the pixel budget or text samples that end early; binary
    // samples that end early read as 0, reported as a warning.
    bool OnSetPage(int page) override;
    // One page a file.
    bool OnBeginPage() override;
    // False for pages that cannot be written and when the target refuses
    // bytes.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    // The next whitespace-separated token of the input, comments skipped,
    // into m_token; false at the end of the data.
    bool GetToken(ZAZ::CBufferedInputStream* stream);
    // The next token as a decimal number from 0 to limit.
    bool GetNumber(long limit, long& value);
    // The next pixel of a plain bitmap: one digit, with or without
    // whitespace before it ("101" is three pixels).
    bool GetBit(long& value);
    // "P1" to "P6" as 1 to 6.
    bool ReadMagic(ZAZ::CBufferedInputStream* stream, int& magic);
    bool ReadHeader(int& magic, long& maxValue);
    // Row size from the attributes; no converted rows.
    void SetRowSize();
    bool ReadRaster(int magic, long maxValue);
    void ReadRows();
    bool ReadSamples(bool text, bool inverted, long maxValue);

    static constexpr int kTokenSize = 20;
    char m_token[kTokenSize] = {};
    // The page, height × row size bytes once read or begun; rows beyond
    // what a short file held are missing and decode as zeros.
    std::vector<unsigned char> m_image;
    bool m_pageRead = false;
};

}  // namespace PDF
