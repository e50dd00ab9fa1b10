// JPEG 2000 filters: a decoder that turns a JP2 file or a raw codestream into
// rows of PDF image samples, and an encoder that turns such rows into a JP2
// file. CJPXParameters describes the image: the decoder fills it, the encoder
// takes it.
//
// Rows are in PDF image layout: components interleaved, samples of the given
// depth most significant bit first (16-bit samples big-endian), each row
// padded to whole bytes. A palette image delivers its indices; the palette
// comes back as a lookup table of entries × columns bytes.
//
// The decoder's source must be seekable and begin with the JPEG 2000 data; it
// keeps the codestream in memory and decodes one strip of rows at a time. The
// encoder collects the whole image and codes it when its last reference goes
// (rows never written are coded as zeros); its target must be seekable and
// outlive it. Kit failures are reported as CJPXError to the error context.
#pragma once

#include <memory>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"

namespace ZAZ {

// The coding kit's handles and palette, known only to the filters' sources.
struct JP2_Decomp;
struct JP2_Comp;
struct JP2_Palette_Params;

class CJPXParameters {
public:
    // Requests of the caller, cleared by the decoder where the image fails
    // them.
    static constexpr int kFlagSingleColourSpec = 0x01;
    static constexpr int kFlagCheckColourSpec = 0x07;
    static constexpr int kFlagSameDepth = 0x08;
    static constexpr int kFlagDepthInRange = 0x10;
    static constexpr int kFlagOpacity = 0x20;
    static constexpr int kFlagCheckChannels = 0x38;
    // Findings of the decoder.
    static constexpr int kFlagUnsupported = 0x40;
    static constexpr int kFlagUnspecifiedChannel = 0x80;

    // Library colour-space codes.
    static constexpr int kGray = 0;
    static constexpr int kRGB = 1;
    static constexpr int kCMYK = 2;
    static constexpr int kLab = 4;
    static constexpr int kICC = 5;

    CJPXParameters() = default;
    CJPXParameters(CJPXParameters&&) = default;
    CJPXParameters& operator=(CJPXParameters&&) = default;
    virtual ~CJPXParameters() = default;

    double m_resolution1 = 0;
    double m_resolution2 = 0;
    // entries × columns bytes, one per column of each entry.
    std::unique_ptr<unsigned char[]> m_lookupTable;
    int m_paletteEntries = 0;
    int m_paletteColumns = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerComponent = 0;
    int m_components = 0;
    int m_colourChannels = 0;
    int m_colorSpace = 0;
    // Minimum and maximum of L, a and b.
    int m_labRange[6] = {0, 100, -100, 100, -100, 100};
    int m_quality = 100;
    int m_opacityChannel = -1;
    bool m_premultiplied = false;
    int m_flags = 0;
};

// Kit colour-space codes by library code, without and with a palette.
extern const int g_cs[6];
extern const int g_ics[6];

// A failed kit call: 0x8A050000 | (the result as a signed byte & 0x7FFF).
class CJPXError : public CError {
public:
    explicit CJPXError(long kitResult);
    CJPXError(const CJPXError&) = default;

    CJPXError* Clone() const override;
};

class CJPXDecodeFilter : public CBufferedDecodeFilter {
public:
    // Reads the headers; parameters (optional) receives the description and
    // the palette's lookup table.
    CJPXDecodeFilter(IByteStream* source, CJPXParameters* parameters, IErrorContext* context);
    ~CJPXDecodeFilter() override;

    // False when the data was not accepted.
    bool OnIsValid() const override;
    // What the headers describe: channels, depth, the opacity channel.
    const CJPXParameters& GetParameters() const { return m_parameters; }
    // Reading starts again at the first row.
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long size) override;

private:
    friend unsigned long My_JP2_Read(unsigned char*, unsigned long, unsigned long, long);
    friend long My_JP2_Output(unsigned char*, short, unsigned long, unsigned long, unsigned long, long);

    void ReadDescription();
    void BuildLookupTable(const JP2_Palette_Params& palette);
    void CheckColourSpecs();
    void CheckChannels();
    bool PrepareStrip();
    bool DecodeNextStrip();
    void StoreSamples(const unsigned char* samples, int component, unsigned long row, unsigned long x,
                      unsigned long count);

    CJPXParameters m_parameters;
    JP2_Decomp* m_kit = nullptr;
    long m_lastResult = 0;
    std::vector<unsigned char> m_strip;
    std::vector<int> m_depths;  // per component, as the kit delivers them
    std::size_t m_readPosition = 0;
    std::size_t m_stripSize = 0;
    unsigned long long m_rowSize = 1;
};

class CJPXEncodeFilter : public CBufferedEncodeFilter {
public:
    // Takes over parameters' description and lookup table; without
    // parameters, or for an empty image, the filter is invalid.
    CJPXEncodeFilter(IByteStream* target, CJPXParameters* parameters, IErrorContext* context);
    // Codes the image and writes the file.
    ~CJPXEncodeFilter() override;

    bool OnIsValid() const override;
    unsigned long OnGetPreferredBufferSize() const override;
    // Takes bytes up to the image size.
    unsigned long OnWrite(const unsigned char* data, unsigned long size) override;

private:
    friend long My_JP2_Input(unsigned char*, short, unsigned long, unsigned long, unsigned long, long);
    friend long My_JP2_Write(unsigned char*, unsigned long, unsigned long, long);

    void Code();
    long SetUp(JP2_Comp* kit);
    long SetLab(JP2_Comp* kit);
    long SetPalette(JP2_Comp* kit);
    void ReportKitError(long result);

    CJPXParameters m_parameters;
    std::vector<unsigned char> m_image;
    std::size_t m_written = 0;
    unsigned long long m_rowSize = 1;
    long long m_targetStart = -1;
};

// Callbacks handed to the kit; the last argument is the filter.
unsigned long My_JP2_Read(unsigned char* buffer, unsigned long offset, unsigned long count, long filter);
long My_JP2_Output(unsigned char* samples, short component, unsigned long row, unsigned long x,
                   unsigned long count, long filter);
long My_JP2_Input(unsigned char* buffer, short component, unsigned long row, unsigned long x,
                  unsigned long count, long filter);
long My_JP2_Write(unsigned char* data, unsigned long offset, unsigned long count, long filter);

}  // namespace ZAZ
