// The BMP codec: one page read from a Windows bitmap file ("BM", the 12-byte
// core header of the oldest files, a 40-byte or a 56-byte and longer
// information header; uncompressed, run-length 8-bit and 4-bit, or bit-field
// data; 1, 2, 4, 8, 16, 24 or 32 bits a pixel; bottom-up or top-down), and
// one page written as a BMP file or, without the 14-byte file header, as DIB
// data. Pages of up to 8 bits a pixel read as indexed; the others as 8-bit
// RGB, or RGB with straight alpha for 32-bit files and bit-field files with
// an alpha mask (alpha that is zero everywhere reads as opaque); written
// alpha is straight too. CMYK pages are written through the
// colour-management engine. Refused files are reported with their cause.
#pragma once

#include <memory>
#include <vector>

#include "zidive/image/pdfcodec.h"

namespace DOC {
class CCMS;
}

namespace PDF {

class CCodecBMP : public CCodec {
public:
    // fileHeader: files written start with the file header and the codec is
    // named "BMP"; without it "DIB", written from the information header on.
    CCodecBMP(ZAZ::IErrorContext* errorContext, bool fileHeader);
    ~CCodecBMP() override;

protected:
    // A file starting with "BM".
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>*) override { return true; }
    bool OnClose() override;
    const char* OnGetName() const override { return m_fileHeader ? "BMP" : "DIB"; }
    // By the histogram of an 8-bit gray (or palette) page or of an RGB page
    // whose pixels are all gray.
    bool OnIsXRay() override { return IsXRayGrayPage(); }
    // Reads the page whole. False (reported) for headers, compressions, bit
    // counts or masks the format does not define, for an indexed page without colours
    // and for a page beyond the pixel budget; pixel data that end early or
    // run past the page leave zeros, reported once as a warning.
    bool OnSetPage(int page) override;
    // One page a file; gray of 1, 4 or 8 bits, indexed of 1 to 8 or 16 bits,
    // 8-bit gray with alpha, RGB (8 or 16 bits), RGB with alpha and CMYK.
    // Writes the headers and the colour table; false (reported) when the
    // target refuses them.
    bool OnBeginPage() override;
    // Writes the rows bottom-up; false (reported) when the target refuses
    // them or CMYK cannot be converted.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    struct THeader;
    // The headers and masks, checked; the stream left at the colour table.
    bool ReadHeader(THeader& header);
    // The page's attributes from a checked header.
    void TakeAttributes(const THeader& header);
    bool ReadColorTable(const THeader& header);
    bool MoveToPixels(const THeader& header);
    // Rows in the file's order.
    void ReadRows(const THeader& header);
    bool ReadRunLengths(bool fourBits);
    void TreatZeroAlphaAsOpaque();
    // Row `row` of the file, the page grown to hold it.
    unsigned char* FileRow(unsigned long long row);

    bool WriteHeaders();
    bool WriteRow(const unsigned char* row, std::vector<unsigned char>& converted);
    bool WriteFailed();

    std::unique_ptr<DOC::CCMS> m_cms;
    // Read: rows in the file's order, missing ones decode as zeros.
    // Written: the rows given to Encode, from the top.
    std::vector<unsigned char> m_image;
    bool m_fileHeader;
    // The file's first row is the top row.
    bool m_rowsTopFirst = true;
    bool m_pageRead = false;
    // Bits of a written pixel.
    int m_writtenBits = 0;
};

}  // namespace PDF
