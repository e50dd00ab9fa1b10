// The EPS writer: one gray, RGB or CMYK page written as an Encapsulated
// PostScript file that paints the samples with the image operator over
// ASCII hexadecimal data, the image filling a bounding box of the page's
// size in points. No preview, no showpage: the file is meant to be placed
// by a document that shows its page. Nothing is read.
#pragma once

#include <string>
#include <vector>

#include "zidive/image/pdfcodec.h"

namespace PDF {

class CCodecEPS : public CCodec {
public:
    explicit CCodecEPS(ZAZ::IErrorContext* errorContext);

protected:
    bool OnCreate(ZAZ::IBasicStream<unsigned char>*) override { return true; }
    bool OnClose() override;
    const char* OnGetName() const override { return "EPS"; }
    // One page a file, gray (1 component), RGB (3) or CMYK (4) of 1, 2, 4,
    // 8 or 12 bits a component, the depths the image operator takes.
    bool OnBeginPage() override;
    // Writes the file; false (reported) when the target refuses bytes. A
    // resolution that is not a positive number counts as the default.
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;

private:
    bool WriteText(const std::string& text);
    bool WriteProlog();
    bool WriteSamples();

    // The page's rows from the top, height × row size bytes once begun.
    std::vector<unsigned char> m_image;
};

}  // namespace PDF
