// The merge that splmrg_visit_fuzzer feeds and the regression test replays:
// the bytes after the first two are cut into two inputs where those two bytes
// say (a fraction of the rest, little-endian over 65,536), every page of each
// input is copied into one output by the split/merge copier's visitor in two
// page ranges with identical resources shared, links, annotations and the
// logical structure copied (0x213), so that destinations into the second
// range wait and page-bound structure elements are finished per range, then
// each input's catalog entries and viewer properties. The output is made for
// the library's CMYK profile, so that inputs with another intent have their
// colours adjusted. The inputs and the output then close in one of their six
// orders, picked by the last byte, each input destroyed as it closes; the
// output, written into memory, is opened again and its pages counted.
// Anything the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "radeze/bsememorystream.h"
#include "splmrg_driver.h"
#include "zidive/object/pdflibrary.h"

namespace PDF::Fuzzing {

// Identical resources shared, links and annotations copied with their
// destinations, and the structure their pages take part in.
inline constexpr unsigned kFlags = CSplMrgCopier::kOptimizeResources | CSplMrgCopier::kCopyLinks |
                                   CSplMrgCopier::kCopyAnnotations | CSplMrgCopier::kCopyLogicalStructure;

// Closes output and inputs in the order choice picks (-1 stands for the
// output, i for inputs[i], which is destroyed as it closes); the output's
// result.
inline bool CloseInOrder(CSplMrgOutputDocument* output,
                         std::vector<ZAZ::CObjectPtr<CSplMrgInputDocument>>& inputs, std::uint8_t choice) {
    std::vector<int> order{-1};
    for (int index = 0; index < static_cast<int>(inputs.size()); ++index) order.push_back(index);
    for (int step = choice % 6; step > 0; --step) std::next_permutation(order.begin(), order.end());
    bool closed = false;
    for (const int index : order) {
        if (index < 0) {
            closed = output->Close();
            continue;
        }
        inputs[index]->Close();
        inputs[index] = nullptr;
    }
    return closed;
}

inline int FuzzSplMrgVisit(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t rest = size - 2;
    const std::size_t cut = rest * (data[0] | data[1] << 8) / 65536;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> merged(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectPtr<CSplMrgOutputDocument> output(
            new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!output->PDF::CDocument::Create(merged.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return 0;
        // Read again when the output is written.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> profile(new ZAZ::CMemoryStream());
        if (CLibrary::GetInstance()->WriteCMYKProfile(profile.Get())) output->SetOutputIntent(profile.Get());
        const std::pair<std::size_t, std::size_t> parts[] = {{2, cut}, {2 + cut, rest - cut}};
        std::vector<ZAZ::CObjectPtr<CSplMrgInputDocument>> inputs;
        for (const auto& [offset, length] : parts) {
            const CByteStreamPtr bytes(
                new ZAZ::CMemoryStream(data + offset, static_cast<unsigned long>(length)));
            ZAZ::CObjectPtr<CSplMrgInputDocument> input(
                new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
            if (!input->Open(bytes.Get(), nullptr, CTextString(), false, false)) continue;
            CPageCopyDriver driver(input.Get(), output.Get(), kFlags);
            const int half = input->GetPageCount() / 2;
            if (half > 0) driver.CopyRange(1, half);
            driver.CopyRange(half + 1, input->GetPageCount());
            driver.OnCopyCatalog();
            driver.CopyViewerProperties();
            inputs.push_back(input);
        }
        if (!CloseInOrder(output.Get(), inputs, data[size - 1])) return 0;
    }
    merged->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (copy.Open(merged.Get(), CTextString(), false)) copy.GetPageCount();
    return 0;
}

}  // namespace PDF::Fuzzing
