// The PNG codec: one-image PNG files read and written through libpng. A
// page is decoded whole when it is selected; transparency becomes an alpha
// channel, 16-bit samples other than plain gray keep their high byte. The
// data are never passed through.
#pragma once

#include <memory>

#include "zidive/image/pdfcodec.h"

namespace PDF {

struct TPngState;

class CCodecPNG : public CCodec {
public:
    explicit CCodecPNG(ZAZ::IErrorContext* errorContext);
    ~CCodecPNG() override;

protected:
    // The first four bytes of the PNG signature.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    // Does not finish a page begun but not ended.
    bool OnClose() override;
    const char* OnGetName() const override { return "PNG"; }
    // By the histogram of an 8-bit gray (or palette) page or of an RGB page
    // whose pixels are all gray.
    bool OnIsXRay() override { return IsXRayGrayPage(); }
    bool OnSetPage(int page) override;
    // One page only; the colour models gray, RGB (each also with alpha) and
    // indexed, whose mask index is written as its transparent entry.
    bool OnBeginPage() override;
    bool OnEndPage() override;
    // Indices beyond the palette are written as its last entry.
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    // The row, or a copy of it whose indices are within the palette.
    const unsigned char* ClampIndices(const unsigned char* data);

    std::unique_ptr<TPngState> m_state;
};

}  // namespace PDF
