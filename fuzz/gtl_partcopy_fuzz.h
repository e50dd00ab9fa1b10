// The copies of single parts that gtl_partcopy_fuzzer feeds and the
// regression test replays: the bytes open as an input document; every
// annotation of its first pages, each top-level outline item with its
// subtree, the viewer settings and every embedded file are copied into a
// new output, and the pages copied with every flatten bit; the output is
// closed into memory, opened again and its pages counted. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gtl_pages_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/gtl/gtlcopier.h"

namespace PDF::Fuzzing {

// Parts of one input copied at most: the first of each kind already reach
// every path, and each costs a copy of what it refers to.
inline constexpr int kMaxFuzzedPartPages = 8;
inline constexpr int kMaxFuzzedParts = 32;

inline void FuzzCopyAnnotations(GTL::COutputDocument& output, GTL::CInputDocument& input, int pages) {
    for (int number = 1; number <= pages; ++number) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page = input.GetPage(number);
        const int count = page != nullptr ? page->PDF::CPage::GetAnnotCount() : 0;
        for (int index = 0; index < count && index < kMaxFuzzedParts; ++index)
            output.CopyAnnotation(&input, ZAZ::CObjectPtr<CAnnotation>(page->PDF::CPage::GetAnnot(index)));
    }
}

inline void FuzzCopyOutline(GTL::COutputDocument& output, GTL::CInputDocument& input) {
    COutline* from = input.GetOutlines();
    COutline* to = output.GetOutlines();
    if (from == nullptr || to == nullptr) return;
    COutlineItemArray& items = from->GetChildren();
    for (int index = 0; index < items.GetSize() && index < kMaxFuzzedParts; ++index)
        if (const ZAZ::CObjectPtr<COutlineItem> copy =
                output.CopyOutlineItem(&input, ZAZ::CObjectPtr<COutlineItem>(items[index]), 0);
            copy != nullptr)
            to->AddChild(copy.Get());
}

inline void FuzzCopyEmbeddedFiles(GTL::COutputDocument& output, GTL::CInputDocument& input) {
    const int count = input.GetEmbeddedFilesCount();
    for (int index = 0; index < count && index < kMaxFuzzedParts; ++index) {
        const ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
        file->Load(input.GetEmbeddedFileNo(index).Get(), &input);
        const ZAZ::CObjectPtr<CEmbeddedFile> copy = output.CopyEmbeddedFile(&input, file);
        if (copy != nullptr && copy->GetObject() != nullptr) output.AddEmbeddedFile(copy, 0);
    }
}

inline void FuzzFlattenPages(GTL::COutputDocument& output, GTL::CInputDocument& input, int pages) {
    constexpr unsigned kFlags = eFlattenAnnotations | eFlattenFormFields | eFlattenSignedSignatures |
                                eFlattenLinks | eFlattenUnsignedSignatures | eMergeOptionalContent;
    FuzzCopyAndAppend(output, input, pages, kFlags);
}

inline int FuzzGtlPartCopy(const std::uint8_t* data, std::size_t size) {
    return FuzzGtlCopy(data, size, [](GTL::COutputDocument& output, GTL::CInputDocument& input) {
        const int pages =
            input.GetPageCount() < kMaxFuzzedPartPages ? input.GetPageCount() : kMaxFuzzedPartPages;
        FuzzCopyAnnotations(output, input, pages);
        FuzzCopyOutline(output, input);
        const CObjectPtr settings = output.CopyViewerSettings(&input);
        output.SetViewerSettings(settings.Get());
        FuzzCopyEmbeddedFiles(output, input);
        if (pages > 0) FuzzFlattenPages(output, input, pages);
    });
}

}  // namespace PDF::Fuzzing
