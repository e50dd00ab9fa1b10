// The page work of the assembly layer that gtl_pages_fuzzer feeds and the
// regression test replays: the bytes open as an input document, each page
// is copied into a new output document, turned, given a grown crop box and
// a content stream, and appended; the output is closed into memory, opened
// again and its pages counted. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/gtl/gtlcopier.h"

namespace PDF::Fuzzing {

// Pages of one input worked on at most: each costs a copy and a parse of
// its content, and the first pages already reach every path.
inline constexpr int kMaxFuzzedGtlPages = 16;

inline void FuzzGtlPage(GTL::COutputDocument& output, GTL::CInputDocument& input, int number) {
    const ZAZ::CObjectPtr<PDFDOC::CPage> read = input.GetPage(number);
    if (read == nullptr) return;
    GTL::CPage source(read, &input, GTL::eContentClosed);
    const ZAZ::CObjectPtr<GTL::CPage> page =
        output.CopyPage(source, eOptimizeResources | eMergeOptionalContent);
    if (page == nullptr) return;
    page->Rotate(90 * number);
    CRect crop;
    page->GetCropBox(crop);
    page->SetCropBox(CRect(crop.left - 5, crop.bottom - 5, crop.right + 5, crop.top + 5));
    const std::string content = "q 1 0 0 1 10 10 cm 0 0 1 rg 0 0 20 20 re f Q\n";
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(content.data(), static_cast<unsigned long>(content.size())));
    page->AddContentStream(stream.Get(), false);
    output.AppendPage(*page);
}

// Copies input's pages 1 to pages under flags in one range and appends the
// copies.
inline void FuzzCopyAndAppend(GTL::COutputDocument& output, GTL::CInputDocument& input, int pages,
                              unsigned flags) {
    ZAZ::CObjectArray<PDF::CObject*> copied;
    output.CopyPages(&input, 1, pages, flags, copied);
    for (int index = 0; index < copied.size(); ++index) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page(
            new PDFDOC::CPage(&output, PDF::CPage(CObjectPtr(copied[index]))));
        GTL::CPage open(page, &output, GTL::eContentEnclose);
        output.AppendPage(open);
    }
}

// What is read of a reopened output when nothing more is asked: its pages.
inline void CountPages(CDocument& reopened) {
    reopened.GetPageCount();
}

// Opens the bytes as an input document, hands it to work with a new output
// document, closes both, and opens the output's bytes again for read.
template <class TWork, class TRead = void (*)(CDocument&)>
int FuzzGtlCopy(const std::uint8_t* data, std::size_t size, TWork work, TRead read = CountPages) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> copied(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectPtr<GTL::COutputDocument> output(
            new GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
        if (!output->PDF::CDocument::Create(copied.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return 0;
        const CByteStreamPtr bytes(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
        ZAZ::CObjectPtr<GTL::CInputDocument> input(
            new GTL::CInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (input->Open(bytes.Get(), nullptr, CTextString(), false, false)) work(*output, *input);
        input->Close();
        if (!output->Close()) return 0;
    }
    copied->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (copy.Open(copied.Get(), CTextString(), false)) read(copy);
    return 0;
}

inline int FuzzGtlPages(const std::uint8_t* data, std::size_t size) {
    return FuzzGtlCopy(data, size, [](GTL::COutputDocument& output, GTL::CInputDocument& input) {
        const int pages =
            input.GetPageCount() < kMaxFuzzedGtlPages ? input.GetPageCount() : kMaxFuzzedGtlPages;
        for (int number = 1; number <= pages; ++number) FuzzGtlPage(output, input, number);
    });
}

}  // namespace PDF::Fuzzing
