// The GIF codec: the first image of a GIF file read as an 8-bit indexed
// page of the logical screen's size, and one 8-bit indexed or gray page
// written as a GIF89a file, through the library's own GIF library. Files are
// read forward only, so a file has one page. The data are never passed
// through.
#pragma once

#include <memory>

#include "zidive/image/pdfcodec.h"

namespace PDF {

struct TGifState;

class CCodecGIF : public CCodec {
public:
    explicit CCodecGIF(ZAZ::IErrorContext* errorContext);
    // Finishes a file being written as Close does.
    ~CCodecGIF() override;

protected:
    // "GIF87a", "GIF89a" or "JIF99a" and a screen descriptor.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    // Writing: appends the comment and the trailer; false when the target
    // refuses them.
    bool OnClose() override;
    const char* OnGetName() const override { return "GIF"; }
    // The screen with the first image on it; false without an image or
    // when the screen exceeds the pixel budget. A file without colour table
    // gets a gray ramp.
    bool OnSetPage(int page) override;
    // One page only, 8-bit indexed or gray, at most 65535 pixels a side.
    bool OnBeginPage() override;
    // Writes the image, cut to the pixels that are not transparent; false
    // when the target refuses bytes.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    bool ReadFirstImage();
    void TakePalette();
    bool WriteEnd();

    std::unique_ptr<TGifState> m_state;
};

}  // namespace PDF
