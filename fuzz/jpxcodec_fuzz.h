// The JPEG 2000 path of jpx_fuzzer through the image codec, after the kit and
// the decode filter (jpx_fuzz.h): the input opened as a file, its page
// selected, passed through and decoded row by row, then its rows written by
// a new codec without loss and read back. Passed-through data other than the
// input, samples longer than the page's rows, a page beyond the pixel budget
// or written rows that read back differently abort; so does anything the
// sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/pdfcodecjpx.h"
#include "imagecodec_fuzz.h"
#include "jpx_fuzz.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"

namespace PDF::Fuzzing {

// The samples the kit says the image holds, 0 when it refuses the data.
inline std::int64_t JPXDescribedSamples(const ZAZ::Fuzzing::JPXInput& input) {
    ZAZ::JP2_Decomp_Handle kit = nullptr;
    if (ZAZ::JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ZAZ::Fuzzing::ReadJPXInput,
                                  reinterpret_cast<long>(&input)) != 0)
        return 0;
    std::int64_t width = 0, height = 0, components = 0;
    ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Width, &width, 0, 0);
    ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Height, &height, 0, 0);
    ZAZ::JP2_Decompress_GetProp(kit, ZAZ::JP2_Prop_Components, &components, 0, 0);
    ZAZ::JP2_Decompress_End(kit);
    return width * height * components;
}

inline std::string DecodedRows(CCodec& codec) {
    std::string rows(codec.GetRowSize() * static_cast<unsigned long long>(codec.GetHeight()), '\0');
    for (int y = 0; y < codec.GetHeight(); ++y)
        if (!codec.Decode(y, reinterpret_cast<unsigned char*>(rows.data()) + y * codec.GetRowSize()))
            std::abort();
    return rows;
}

// The page's rows written by a new codec without loss, as a JP2 file or a
// code stream; empty when the writer refuses the page.
inline std::string WrittenJPXPage(CCodec& page, const std::string& rows, bool boxFormat) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    CCodecJPEG2000 writer(nullptr, boxFormat);
    if (!writer.Create(file.Get())) return "";
    writer.SetQuality(100);
    writer.SetWidth(page.GetWidth());
    writer.SetHeight(page.GetHeight());
    writer.SetBitsPerComponent(page.GetBitsPerComponent());
    writer.SetComponentsPerPixel(page.GetComponentsPerPixel());
    writer.SetColorSpace(page.GetColorSpace());
    if (page.GetPalette() != nullptr) {
        auto* palette = new unsigned char[3 * static_cast<std::size_t>(page.GetPaletteSize())];
        std::memcpy(palette, page.GetPalette(), 3 * static_cast<std::size_t>(page.GetPaletteSize()));
        writer.SetPalette(palette);
        writer.SetPaletteSize(page.GetPaletteSize());
    }
    if (!writer.BeginPage()) return "";
    for (int y = 0; y < page.GetHeight(); ++y)
        if (!writer.Encode(y, reinterpret_cast<const unsigned char*>(rows.data()) + y * page.GetRowSize()))
            return "";
    if (!writer.EndPage() || !writer.Close()) return "";
    std::string bytes(static_cast<std::size_t>(file->GetLength()), '\0');
    file->Reset();
    file->ReadAll(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

// The page written without loss reads back as the same rows.
inline void RewriteJPXPage(CCodec& page, const std::string& rows) {
    const std::string written = WrittenJPXPage(page, rows, true);
    if (written.empty()) return;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream(
        reinterpret_cast<const unsigned char*>(written.data()), static_cast<unsigned long>(written.size()));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(file.Get()), false);
    CCodecJPEG2000 reader(nullptr, true);
    if (!reader.Open(input.Get()) || !reader.SetPage(1) || DecodedRows(reader) != rows) std::abort();
}

inline int FuzzJPXCodec(const std::uint8_t* data, std::size_t size) {
    ZAZ::Fuzzing::FuzzJPXDecoding(data, size);
    const std::int64_t samples = JPXDescribedSamples({data, size});
    if (samples < 1 || samples > ZAZ::Fuzzing::kMaxJPXDecodedSamples) return 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(file.Get()), false);
    CCodecJPEG2000 codec(nullptr, true);
    if (!codec.CanOpen(input.Get()) || !codec.Open(input.Get()) || !codec.SetPage(1)) return 0;
    DecodePage(codec);
    const std::string rows = DecodedRows(codec);
    codec.SetDecompress(false);
    if (const auto passed = codec.GetCompressedStream(); passed && StreamLength(passed.Get()) != size)
        std::abort();
    codec.SetDecompress(true);
    if (codec.GetColorSpace() != eColorOther) RewriteJPXPage(codec, rows);
    return 0;
}

}  // namespace PDF::Fuzzing
