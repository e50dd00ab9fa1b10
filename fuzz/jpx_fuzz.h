// The JPEG 2000 decoding path that jpx_fuzzer feeds and the regression test
// replays: the kit reads the boxes and the codestream header, every property
// is queried, two windows are decoded, then the decode filter reads the first
// strips as a PDF reader would. A broken promise of the kit or the filter
// (samples outside the region asked for, more bytes than the image holds)
// aborts; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "radeze/bsefilterjpx.h"
#include "radeze/bsememorystream.h"
#include "radeze/jp2kit.h"

namespace ZAZ::Fuzzing {

// Bytes the filter path reads at most: enough for a few strips.
constexpr unsigned long long kMaxJPXFilterBytes = 4u << 20;
// Side of the windows the kit path decodes.
constexpr unsigned long kJPXWindowSide = 67;
// Larger images, which the library accepts, are only described: decoding
// costs a dozen bytes per sample of a tile and would slow the search down.
constexpr std::int64_t kMaxJPXDecodedSamples = 1 << 22;

struct JPXInput {
    const std::uint8_t* data;
    std::size_t size;
};

inline unsigned long ReadJPXInput(unsigned char* buffer, unsigned long offset, unsigned long count,
                                  long parameter) {
    const auto* input = reinterpret_cast<const JPXInput*>(parameter);
    if (offset >= input->size) return 0;
    const unsigned long n = static_cast<unsigned long>(std::min<std::size_t>(count, input->size - offset));
    std::memcpy(buffer, input->data + offset, n);
    return n;
}

// What the output callback may receive for one region.
struct JPXRegionContract {
    unsigned long columns;
    unsigned long rows;
    std::vector<int> sampleBytes;  // per component
    unsigned checksum = 0;
};

inline long CheckJPXSamples(unsigned char* samples, short component, unsigned long row, unsigned long x,
                            unsigned long count, long parameter) {
    auto* contract = reinterpret_cast<JPXRegionContract*>(parameter);
    if (!samples || component < 0 || static_cast<std::size_t>(component) >= contract->sampleBytes.size() ||
        row >= contract->rows || x > contract->columns || count > contract->columns - x)
        std::abort();
    // Every byte is read, so a short buffer shows.
    const std::size_t bytes = std::size_t(count) * contract->sampleBytes[component];
    for (std::size_t i = 0; i < bytes; ++i) contract->checksum += samples[i];
    return 0;
}

inline void QueryJPXDescription(JP2_Decomp_Handle kit, std::vector<int>& sampleBytes) {
    std::int64_t value = 0;
    for (long key : {JP2_Prop_Width, JP2_Prop_Height, JP2_Prop_Colorspace, JP2_Prop_Rows_Per_Strip})
        if (JP2_Decompress_GetProp(kit, key, &value, 0, 0) != 0) std::abort();
    std::int64_t components = 0;
    JP2_Decompress_GetProp(kit, JP2_Prop_Components, &components, 0, 0);
    for (long c = 0; c < components; ++c) {
        if (JP2_Decompress_GetProp(kit, JP2_Prop_Bits_Per_Sample, &value, 0, c) != 0 || value < 1)
            std::abort();
        sampleBytes.push_back(static_cast<int>((value + 7) / 8));
    }
    const JP2_Palette_Params* palette = nullptr;
    JP2_Decompress_GetPalette(kit, &palette);
    long count = 0;
    const JP2_Colorspec* specs = nullptr;
    JP2_Decompress_GetColorSpec(kit, &count, &specs);
    const JP2_Channel_Def* definitions = nullptr;
    JP2_Decompress_GetChannelDefs(kit, &definitions, &count);
    if (count != components) std::abort();
    unsigned long vertical = 0, horizontal = 0;
    JP2_Decompress_GetResolution(kit, &vertical, &horizontal, nullptr, 0, 0);
    const unsigned char* profile = nullptr;
    unsigned long profileSize = 0;
    JP2_Decompress_GetICC(kit, &profile, &profileSize);
}

inline void DecodeJPXWindow(JP2_Decomp_Handle kit, JPXRegionContract& contract, JP2_Rect window) {
    contract.columns = window.right - window.left;
    contract.rows = window.bottom - window.top;
    JP2_Decompress_Region(kit, window);
}

inline void DecodeJPXWithKit(const JPXInput& input) {
    JP2_Decomp_Handle kit = nullptr;
    if (JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadJPXInput,
                             reinterpret_cast<long>(&input)) != 0)
        return;
    JPXRegionContract contract;
    QueryJPXDescription(kit, contract.sampleBytes);
    std::int64_t width = 0, height = 0;
    JP2_Decompress_GetProp(kit, JP2_Prop_Width, &width, 0, 0);
    JP2_Decompress_GetProp(kit, JP2_Prop_Height, &height, 0, 0);
    if (width * height * static_cast<std::int64_t>(contract.sampleBytes.size()) > kMaxJPXDecodedSamples) {
        JP2_Decompress_End(kit);
        return;
    }
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(CheckJPXSamples));
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(&contract));
    const auto w = static_cast<unsigned long>(width), h = static_cast<unsigned long>(height);
    const unsigned long side = kJPXWindowSide;
    DecodeJPXWindow(kit, contract, {0, 0, std::min(w, side), std::min(h, side)});
    DecodeJPXWindow(kit, contract, {w / 2, h / 2, std::min(w, w / 2 + side), std::min(h, h / 2 + side)});
    JP2_Decompress_End(kit);
}

inline void DecodeJPXWithFilter(const JPXInput& input) {
    CJPXParameters parameters;
    parameters.m_flags = CJPXParameters::kFlagCheckColourSpec | CJPXParameters::kFlagCheckChannels;
    const CObjectPtr<CMemoryStream> source(
        new CMemoryStream(input.data, static_cast<unsigned long>(input.size)));
    const CObjectPtr<CJPXDecodeFilter> filter(new CJPXDecodeFilter(source, &parameters, nullptr));
    // Reading never grows the source, whatever offsets the boxes name.
    if (source->GetLength() != static_cast<long long>(input.size)) std::abort();
    if (!filter->IsValid() ||
        std::int64_t(parameters.m_width) * parameters.m_height * parameters.m_components >
            kMaxJPXDecodedSamples)
        return;
    const unsigned long long rowSize = (static_cast<unsigned long long>(parameters.m_width) *
                                            parameters.m_components * parameters.m_bitsPerComponent +
                                        7) /
                                       8;
    const unsigned long long imageSize = rowSize * static_cast<unsigned long long>(parameters.m_height);
    std::vector<unsigned char> buffer(std::max(1ul, std::min(filter->GetPreferredBufferSize(), 1ul << 16)));
    unsigned long long total = 0;
    while (total < kMaxJPXFilterBytes) {
        const unsigned long n = filter->Read(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (n == 0) break;
        total += n;
    }
    if (total > imageSize) std::abort();
}

inline int FuzzJPXDecoding(const std::uint8_t* data, std::size_t size) {
    const JPXInput input{data, size};
    DecodeJPXWithKit(input);
    DecodeJPXWithFilter(input);
    return 0;
}

}  // namespace ZAZ::Fuzzing
