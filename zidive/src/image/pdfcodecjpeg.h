// The JPEG codec: single-image JPEG files read and written through the DCT
// filters. Reading can hand out the file's data rewritten for a PDF image to
// embed unchanged (baseline data of one scan, checked by a trial decoding);
// writing converts rows a JPEG file cannot hold (palette, alpha, fewer or
// more than 8 bits, CMYK polarity). The orientation, and the resolution of a
// file whose JPEG data give none, come from its Exif data, read as TIFF.
#pragma once

#include <memory>
#include <vector>

#include "radeze/bsefilterdct.h"
#include "zidive/image/pdfcodec.h"

namespace PDF {

class CCodecJPEG : public CCodec {
public:
    explicit CCodecJPEG(ZAZ::IErrorContext* errorContext) : CCodec(errorContext) {}
    ~CCodecJPEG() override;

protected:
    // The first two bytes are a start-of-image marker.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    bool OnClose() override;
    const char* OnGetName() const override { return "JPEG"; }
    bool OnSetPage(int page) override;
    // One page only.
    bool OnBeginPage() override;
    // Completes the file; false when the encoder failed.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OnGetCompressedStream() override;

public:
    // What a file's Exif data say; 0 where they say nothing.
    struct TExif {
        int orientation = 0;
        double xDPI = 0, yDPI = 0;
    };

private:
    struct TRecord {
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream;
        ZAZ::CObjectPtr<ZAZ::CDCTDecodeFilter> decoder;
        ZAZ::CObjectPtr<ZAZ::CDCTEncodeFilter> encoder;
        std::vector<unsigned char> row;
        // What the decoder read of the file's header.
        ZAZ::CDCTParameters header;
        TExif exif;
    };

    // The page attributes the decoder's header gives.
    void SetPageFromHeader();

    // The row as 8-bit samples of the encoder's colour model, in the row
    // buffer.
    const unsigned char* ConvertRow(const unsigned char* data);
    // The file's segments a DCT filter needs, into a new memory stream; null
    // when the data cannot be passed through.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> RewriteForPassThrough();
    // Whether a DCT filter decodes data completely and without complaint.
    bool DecodesCleanly(ZAZ::IBasicStream<unsigned char>* data);

    std::unique_ptr<TRecord> m_record;
    // Components of the pixels the encoder takes.
    int m_encodedComponents = 0;
};

}  // namespace PDF
