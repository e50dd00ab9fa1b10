// The group copy that gtl_group_fuzzer feeds and the regression test
// replays: the bytes open as an input document; each of its first pages is
// copied as a group with every copy bit of annotations, fields, structure
// and named destinations (then once more with every flatten bit), painted
// onto a new page with a matrix taken from the input's own bytes and the
// page appended; the output is closed into memory, opened again and its
// pages counted. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gtl/gtlcontentgenerator.h"
#include "gtl_pages_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/gtl/gtlcopier.h"

namespace PDF::Fuzzing {

// Pages copied as groups at most: each copies what its page refers to.
inline constexpr int kMaxFuzzedGroupPages = 4;

// Six numbers from the last bytes of the input, each a signed byte over 16
// and the translations whole points: turns, mirrors, scales down to zero
// and skews all come from fuzzed bytes.
inline CTransformMatrix FuzzedMatrix(const std::uint8_t* data, std::size_t size, int salt) {
    double values[6] = {1, 0, 0, 1, 0, 0};
    for (int index = 0; index < 6 && static_cast<std::size_t>(index + salt) < size; ++index) {
        const auto byte = static_cast<std::int8_t>(data[size - 1 - index - salt]);
        values[index] = index < 4 ? byte / 16.0 : byte * 4.0;
    }
    return {values[0], values[1], values[2], values[3], values[4], values[5]};
}

inline void FuzzPaintGroup(GTL::COutputDocument& output, GTL::CGroup& group, const CTransformMatrix& matrix) {
    const ZAZ::CObjectPtr<GTL::CPage> page = output.CreatePage(CRect(0, 0, 612, 792));
    if (page == nullptr) return;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<GTL::CContentGenerator> generator(
        new GTL::CContentGenerator(page, stream.Get(), false));
    generator->CTM(matrix);
    generator->PaintGroup(group);
    generator->EndStream();
    output.AppendPage(*page);
}

inline int FuzzGtlGroup(const std::uint8_t* data, std::size_t size) {
    return FuzzGtlCopy(data, size, [data, size](GTL::COutputDocument& output, GTL::CInputDocument& input) {
        constexpr unsigned kCopies = eCopyLinks | eCopyAnnotations | eCopyFormFields | eCopyLogicalStructure |
                                     eCopyNamedDestinations | eCopyUnsignedSignatures | eCopyAssociatedFiles;
        constexpr unsigned kFlattens = eFlattenAnnotations | eFlattenFormFields | eFlattenSignedSignatures |
                                       eFlattenLinks | eFlattenUnsignedSignatures;
        const int pages =
            input.GetPageCount() < kMaxFuzzedGroupPages ? input.GetPageCount() : kMaxFuzzedGroupPages;
        for (int number = 1; number <= pages; ++number)
            for (const unsigned flags : {kCopies, kFlattens}) {
                GTL::CPage page(input.GetPage(number), &input, GTL::eContentClosed);
                const ZAZ::CObjectPtr<GTL::CGroup> group = output.CopyGroup(page, flags);
                if (group != nullptr) FuzzPaintGroup(output, *group, FuzzedMatrix(data, size, number));
            }
    });
}

}  // namespace PDF::Fuzzing
