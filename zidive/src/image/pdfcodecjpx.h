// The JPEG 2000 codec: one-image JPEG 2000 code streams and JP2 files read
// and written through the JPEG 2000 kit. A page is decoded whole into memory
// when it is selected and rows are copied out of it (YCC turned into RGB);
// the file's colour box ("colr"), palette and ICC profile give the colour
// model. Reading can hand out the file unchanged for a PDF image to embed,
// after a trial decoding by the JPEG 2000 filter.
#pragma once

#include <memory>

#include "radeze/jp2kit.h"
#include "zidive/image/pdfcodec.h"

namespace PDF {

class CCodecJPEG2000 : public CCodec {
public:
    // boxFormat: writing makes a JP2 file (true) or a bare code stream.
    CCodecJPEG2000(ZAZ::IErrorContext* errorContext, bool boxFormat);
    ~CCodecJPEG2000() override;

    // Whether the file read begins with the JP2 signature box, or whether a
    // JP2 file is written.
    bool IsBoxFormat() const { return m_boxFormat; }

    // A palette holds at most this many entries: a PDF Indexed space's
    // highest index is 255.
    static constexpr int kMaxPaletteEntries = 256;

    struct TRecord;

protected:
    // A code stream (FF 4F) or the JP2 signature box.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    bool OnClose() override;
    const char* OnGetName() const override { return "JPEG2000"; }
    // Decodes the image whole; false when the kit fails, a palette has other
    // than three channels or more than kMaxPaletteEntries entries, the
    // components differ in depth, or the page exceeds the pixel budget.
    bool OnSetPage(int page) override;
    // One page only. A palette needs the JP2 format, which can hold it.
    bool OnBeginPage() override;
    // Codes the image and writes the file; false when the kit fails.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OnGetCompressedStream() override;

private:
    // The colour model of the kit's colour-space code; false (colour model
    // other) when the codec does not map it.
    bool SetColorModel(long code, ZAZ::JP2_Decomp_Handle kit);
    // The kit's palette as the codec's; false when it cannot be one.
    bool ReadPalette(ZAZ::JP2_Decomp_Handle kit);
    // The colour model an embedded ICC profile gives.
    bool SetColorModelOfProfile(ZAZ::JP2_Decomp_Handle kit);
    // The page's image in the record, sized from the attributes; false
    // beyond the pixel and byte budgets.
    bool AllocatePage();
    // Reads the file's description and decodes the image into the record.
    bool DecodePage();
    // Starts the kit's coding of the page set; false when the kit refuses.
    bool StartCoding();
    // Hands the codec's palette to the kit as three 8-bit channels.
    bool SetKitPalette();
    // Whether the JPEG 2000 filter decodes the file completely and without
    // complaint.
    bool DecodesCleanly();

    std::unique_ptr<TRecord> m_record;
    bool m_boxFormat;
    // The file's samples are YCC, turned into RGB row by row.
    bool m_ycc = false;
};

// The kit's callbacks (results 0 for success). The last argument is the
// input stream (read) or the codec's record.
unsigned long JP2_Read(unsigned char* buffer, unsigned long position, unsigned long length, long stream);
long JP2_Write(unsigned char* data, unsigned long position, unsigned long length, long stream);
long JP2_Output(unsigned char* samples, short component, unsigned long row, unsigned long column,
                unsigned long count, long record);
long JP2_Input(unsigned char* samples, short component, unsigned long row, unsigned long column,
               unsigned long count, long record);

}  // namespace PDF
