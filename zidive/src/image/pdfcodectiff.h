// The TIFF codec: multi-page TIFF files read and written through the TIFF
// layer, and AFP files (MO:DCA structured fields) and IOCA image data read by
// converting them into a TIFF file in memory first.
//
// Reading maps each page's photometric interpretation, extra samples, colour
// map and compression to the page attributes, and either hands out the
// page's JPEG data for a PDF image to embed unchanged or decodes the page.
// Writing appends one page to the file for each page begun, in the chosen
// compression; samples of 16 bits are stored in the file's little-endian
// order.
#pragma once

#include <memory>
#include <string>

#include "zidive/image/pdfcodec.h"

namespace TIFF {
using TTag = unsigned short;
class CPage;
}  // namespace TIFF

namespace PDF {

class CCodecTIFF : public CCodec {
public:
    explicit CCodecTIFF(ZAZ::IErrorContext* errorContext);
    ~CCodecTIFF() override;

    // Whether the ASCII entry of the tag in the current page's directory
    // holds the text (the entry's text ends at its first zero).
    bool ContainsTagValue(TIFF::TTag tag, const char* text) const;

protected:
    // A classic TIFF header in either byte order, or an AFP or IOCA file
    // whose first structured field is well formed. Files of the ISO base
    // media format (a size, then "ftyp") are refused.
    bool OnCanOpen(ZAZ::CBufferedInputStream* stream) override;
    // AFP and IOCA input is converted whole first; false when that fails or
    // the TIFF file has no readable first page.
    bool OnOpen(ZAZ::CBufferedInputStream* stream) override;
    bool OnCreate(ZAZ::IBasicStream<unsigned char>* stream) override;
    bool OnClose() override;
    const char* OnGetName() const override { return "TIFF"; }
    // False for a page that cannot be read or decoded, or whose
    // photometric interpretation has no colour model. CCITT and palette
    // pages above 8 bits, and data that cannot be passed through, turn
    // decompression on for the following pages too.
    bool OnSetPage(int page) override;
    // False for a page whose sides or samples a TIFF page cannot hold.
    bool OnBeginPage() override;
    // Writes the page and its directory; false when the TIFF layer refuses
    // the page (rows missing, attributes it cannot store).
    bool OnEndPage() override;
    bool OnEncode(int row, const unsigned char* data) override;
    bool OnDecode(int row, unsigned char* data) override;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OnGetCompressedStream() override;
    // By the marks two X-ray device makers put into text tags, or a 16-bit
    // gray page; else, unless the page is JPEG or JPEG 2000 data, by the
    // histogram of an 8-bit gray page or of an RGB page of gray pixels.
    bool OnIsXRay() override;

private:
    // The open file with its current page.
    struct TRecord;

    // The colour model of the page's photometric interpretation; false when
    // it has none.
    bool SetColorModel(bool alpha);
    // Whether the page's SampleFormat is one its samples can be read in.
    bool TakesSampleFormat() const;
    // Reports that the page is refused for the cause; false.
    bool Refuse(int page, const std::string& cause);
    // The codec's palette from the page's colour map, 2^bits entries.
    void SetPaletteFromColorMap();
    // The data stream of the selected page: its compressed data, or its
    // samples decoded.
    bool SelectData();
    bool SelectSamples();
    bool HasAlpha() const;
    // Whether the page's sides and samples are ones a TIFF page can hold:
    // sides up to the TIFF layer's bound, up to 16 bits, palette depths for
    // indices.
    bool IsStorable() const;
    // Photometric interpretation, samples per pixel and extra sample of the
    // page begun; the rows' conversion.
    void SetWrittenLayout(TIFF::CPage& page);
    // A palette page: two-colour palettes as gray, a mask index as colours
    // with alpha, else the palette as the page's colour map.
    void SetWrittenPalette(TIFF::CPage& page);
    int WrittenCompression(const TIFF::CPage& page) const;
    // The row as the file stores it, in the row buffer or in place.
    const unsigned char* ConvertRow(const unsigned char* data, unsigned long long& size);

    // How OnEncode turns a codec row into the stored row.
    enum class TRowForm { eAsIs, eInverted, eOverWhite, eIndexToRGBA };

    std::unique_ptr<TRecord> m_record;
    // Reading: a palette page with alpha, its indices widened by OnDecode.
    bool m_paletteWithAlpha = false;
    TRowForm m_rowForm = TRowForm::eAsIs;
};

// Converts an AFP file (structured fields, each after a 0x5A carriage-control
// byte or without it) or IOCA image data into a TIFF file written to output:
// the Image Picture Data fields together hold the IOCA data. Problems are
// printed to the standard error stream; trace prints every field. False
// when the input is no such file, is cut inside a field, or holds no image.
bool convert_afp_modca_ioca_to_tiff(ZAZ::IBasicStream<unsigned char>* input,
                                    ZAZ::IBasicStream<unsigned char>* output,
                                    ZAZ::IErrorContext* errorContext, bool trace);
// Converts IOCA image data (bilevel images, uncompressed or Group 4) into a
// TIFF file of one page per image content; pages it cannot hold are
// skipped with a message.
bool convert_ioca_to_tiff(ZAZ::IBasicStream<unsigned char>* input, ZAZ::IBasicStream<unsigned char>* output,
                          ZAZ::IErrorContext* errorContext, bool trace);

}  // namespace PDF
