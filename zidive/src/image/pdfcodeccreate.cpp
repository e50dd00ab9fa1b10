// Choosing the codec of a file, by its content or by its name.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "image/pdfcodecbmp.h"
#include "image/pdfcodeceps.h"
#include "image/pdfcodecgif.h"
#include "image/pdfcodecheif.h"
#include "image/pdfcodecjb2.h"
#include "image/pdfcodecjpeg.h"
#include "image/pdfcodecjpx.h"
#include "image/pdfcodecpbm.h"
#include "image/pdfcodecpng.h"
#include "image/pdfcodectiff.h"
#include "zidive/image/pdfcodec.h"

namespace PDF {

namespace {

using TFactory = std::unique_ptr<CCodec> (*)(ZAZ::IErrorContext*);

template <class TCodec>
std::unique_ptr<CCodec> Make(ZAZ::IErrorContext* errorContext) {
    return std::make_unique<TCodec>(errorContext);
}

// JPEG 2000 writing a JP2 file or a bare code stream.
template <bool boxFormat>
std::unique_ptr<CCodec> MakeJPEG2000(ZAZ::IErrorContext* errorContext) {
    return std::make_unique<CCodecJPEG2000>(errorContext, boxFormat);
}

// BMP with the file header, or DIB data without it.
template <bool fileHeader>
std::unique_ptr<CCodec> MakeBMP(ZAZ::IErrorContext* errorContext) {
    return std::make_unique<CCodecBMP>(errorContext, fileHeader);
}

// The codecs tried on a file's content, in order; HEIF last, as its test
// accepts every ISO base-media file.
constexpr TFactory kProbeOrder[] = {Make<CCodecJPEG>,  MakeJPEG2000<true>, Make<CCodecTIFF>,
                                    Make<CCodecPNG>,   Make<CCodecGIF>,    MakeBMP<true>,
                                    Make<CCodecJBIG2>, Make<CCodecPBM>,    Make<CCodecHEIF>};

// Extensions of a lowered file name: the last extension decides (a name such
// as "photo.png.eps" names an EPS file), and it may continue past the text
// here (".jpeg", ".tiff").
struct TExtension {
    const char* text;
    TFactory factory;
};
// One a line, so that codecs added later change one line each.
// clang-format off
constexpr TExtension kExtensions[] = {
    {".bmp", MakeBMP<true>},
    {".dib", MakeBMP<false>},
    {".jpg", Make<CCodecJPEG>},
    {".jpe", Make<CCodecJPEG>},
    {".jb2", Make<CCodecJBIG2>},
    {".jpx", MakeJPEG2000<true>},
    {".jp2", MakeJPEG2000<false>},
    {".tif", Make<CCodecTIFF>},
    {".png", Make<CCodecPNG>},
    {".gif", Make<CCodecGIF>},
    {".jif", Make<CCodecGIF>},
    {".eps", Make<CCodecEPS>},
    {".pbm", Make<CCodecPBM>},
    {".pgm", Make<CCodecPBM>},
    {".pnm", Make<CCodecPBM>},
    {".ppm", Make<CCodecPBM>},
};
// clang-format on

// Names are looked at up to this length, the longest path most systems take.
constexpr std::size_t kMaxNameLength = 1023;

}  // namespace

std::unique_ptr<CCodec> CCodec::CreateCodec(ZAZ::IErrorContext* errorContext,
                                            ZAZ::CBufferedInputStream* stream) {
    if (stream == nullptr || !stream->IsValid()) return nullptr;
    for (const TFactory factory : kProbeOrder) {
        std::unique_ptr<CCodec> codec = factory(errorContext);
        if (codec->CanOpen(stream)) return codec;
    }
    return nullptr;
}

std::unique_ptr<CCodec> CCodec::CreateCodec(ZAZ::IErrorContext* errorContext, const char* name) {
    if (name == nullptr) return nullptr;
    std::string lowered(name, strnlen(name, kMaxNameLength));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t dot = lowered.rfind('.');
    if (dot == std::string::npos || lowered.find('/', dot) != std::string::npos) return nullptr;
    const std::string_view last = std::string_view(lowered).substr(dot);
    for (const TExtension& extension : kExtensions)
        if (last.starts_with(extension.text)) return extension.factory(errorContext);
    return nullptr;
}

}  // namespace PDF
