// The path that gif_fuzzer feeds: the input read as a GIF file by the GIF
// codec (its page's samples, mask and rows), then the page written as a GIF
// file and read back. Screens of every size are read and checked, but the
// library allocates only small ones. A page that does not read back into the
// same indexes aborts, as does a page beyond the pixel budget; so does
// anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/gif.h"
#include "image/pdfcodecgif.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF::Fuzzing {

// Screens allocated, decoded and written back: enough for every branch of
// the coder, few enough that a hostile screen stays fast (filling a screen
// of the pixel budget with its background takes seconds under the
// sanitizers).
inline constexpr long long kMaxFuzzedGifPixels = 1 << 18;

inline int QuietGif(std::FILE*, const char*, ...) {
    return 0;
}

inline std::string GifContent(ZAZ::IBasicStream<unsigned char>* stream) {
    std::string bytes;
    if (stream == nullptr) return bytes;
    stream->Reset();
    unsigned char buffer[4096];
    while (const unsigned long got = stream->Read(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    return bytes;
}

// The selected page's samples; empty when there is no page.
inline std::string ReadGifPage(ZAZ::IBasicStream<unsigned char>* file, CCodecGIF& codec) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(file), false);
    if (!codec.Open(input.Get()) || !codec.SetPage(1)) return {};
    const long long pixels = static_cast<long long>(codec.GetWidth()) * codec.GetHeight();
    if (pixels > kMaxFuzzedGifPixels) std::abort();
    return GifContent(codec.GetSamples());
}

// The page written as a GIF file, read back.
inline void WriteGifBack(CCodecGIF& page, const std::string& samples) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    CCodecGIF writer(nullptr);
    if (!writer.Create(file.Get())) std::abort();
    writer.SetColorSpace(eColorIndexed);
    writer.SetBitsPerComponent(8);
    writer.SetComponentsPerPixel(1);
    writer.SetWidth(page.GetWidth());
    writer.SetHeight(page.GetHeight());
    const std::size_t paletteBytes = static_cast<std::size_t>(page.GetPaletteSize()) * 3;
    auto* palette = new unsigned char[paletteBytes];
    std::memcpy(palette, page.GetPalette(), paletteBytes);
    writer.SetPalette(palette);
    writer.SetPaletteSize(page.GetPaletteSize());
    writer.SetMaskIndex(page.GetMaskIndex());
    // Screens wider than a GIF holds are refused.
    if (!writer.BeginPage()) return;
    const auto* rows = reinterpret_cast<const unsigned char*>(samples.data());
    for (int y = 0; y < page.GetHeight(); ++y)
        if (!writer.Encode(y, rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.GetWidth())))
            std::abort();
    if (!writer.EndPage() || !writer.Close()) std::abort();
    CCodecGIF reader(nullptr);
    if (ReadGifPage(file.Get(), reader) != samples) std::abort();
}

// The screens the library allocates bounded while alive.
struct CFuzzedGifScreens {
    CFuzzedGifScreens() : saved(gif_max_pixels) { gif_max_pixels = kMaxFuzzedGifPixels; }
    ~CFuzzedGifScreens() { gif_max_pixels = saved; }
    std::uint64_t saved;
};

inline int FuzzGif(const std::uint8_t* data, std::size_t size) {
    gif_fprintf = QuietGif;
    const CFuzzedGifScreens bounded;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    CCodecGIF codec(nullptr);
    const std::string samples = ReadGifPage(file.Get(), codec);
    if (samples.empty()) return 0;
    if (GifContent(codec.GetMask()).size() >
        (static_cast<std::size_t>(codec.GetWidth()) + 7) / 8 * static_cast<std::size_t>(codec.GetHeight()))
        std::abort();
    std::vector<unsigned char> row(static_cast<std::size_t>(codec.GetWidth()) + 1);
    for (int y = 0; y < codec.GetHeight(); ++y)
        if (!codec.Decode(y, row.data())) std::abort();
    WriteGifBack(codec, samples);
    return 0;
}

}  // namespace PDF::Fuzzing
