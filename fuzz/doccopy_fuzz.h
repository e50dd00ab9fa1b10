// The whole-document copy that doccopy_fuzzer feeds and the regression test
// replays: the input opened through the document adapter, copied by the
// format-neutral copier into a new document in memory, which is then opened
// again and its pages walked. What the copier lets pass of the source's
// extractors and the target's generators (ZAZ::CError) ends the copy;
// anything else leaving it, and anything the sanitizers see, aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cvrndoc/docdriver.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Fuzzing {

inline int FuzzDocCopy(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    try {
        const auto source = PDFDOC::CDocument::Open(input, CTextString(), nullptr, false);
        const auto target = PDFDOC::CDocument::Create(output, nullptr);
        if (target == nullptr) return 0;
        DOC::CDriver driver(nullptr);
        try {
            driver.CopyDocument(*source, *target);
        } catch (const ZAZ::CError*) {
        }
        target->Close();
    } catch (const ZAZ::CError&) {
        return 0;
    }
    output->Reset();
    try {
        const auto copy = PDFDOC::CDocument::Open(output, CTextString(), nullptr, false);
        for (int number = 1; number <= copy->GetPageCount(); ++number) copy->GetPage(number);
    } catch (const ZAZ::CError&) {
    }
    return 0;
}

}  // namespace PDF::Fuzzing
