// The path that afp_fuzzer feeds: the input as AFP or IOCA data, probed by
// the TIFF codec, converted into a TIFF file, opened, and every page selected
// with its data passed through and decoded (samples, masks, rows). What the
// image codec target checks of a page aborts here too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/pdfcodectiff.h"
#include "imagecodec_fuzz.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"

namespace PDF::Fuzzing {

inline int FuzzAfp(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(file.Get()), false);
    CCodecTIFF codec(nullptr);
    codec.CanOpen(input.Get());
    // Open converts only what starts like AFP or IOCA data.
    if (!codec.Open(input.Get())) return 0;
    for (int page = 1; page <= std::min(codec.GetPageCount(), kMaxFuzzedCodecPages); ++page) {
        if (!codec.SetPage(page)) continue;
        if (static_cast<long long>(codec.GetWidth()) * codec.GetHeight() <= kMaxFuzzedCodecPixels) {
            codec.SetDecompress(false);
            StreamLength(codec.GetCompressedStream());
            codec.SetDecompress(true);
        }
        DecodePage(codec);
        codec.IsXRay();
    }
    codec.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
