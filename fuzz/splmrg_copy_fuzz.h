// The page copy that splmrg_copy_fuzzer feeds and the regression test
// replays: the bytes open as one input, every page is copied by the
// split/merge copier's page-range copy with the first host's word (shared
// resources, optional content), then again in two ranges with links,
// outline items and named destinations, and once more with the form fields
// and the optional content; the embedded files are copied after the first
// and the last copy. The output is closed into memory, opened again and its
// pages counted.
// Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::Fuzzing {

inline int FuzzSplMrgCopy(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> copied(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectPtr<CSplMrgOutputDocument> output(
            new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!output->PDF::CDocument::Create(copied.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return 0;
        const CByteStreamPtr bytes(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
        ZAZ::CObjectPtr<CSplMrgInputDocument> input(
            new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (input->Open(bytes.Get(), nullptr, CTextString(), false, false)) {
            CSplMrgCopier copier(input.Get(), output.Get(),
                                 CSplMrgCopier::kOptimizeResources | CSplMrgCopier::kCopyOptionalContent);
            copier.CopyPages(1, 0);
            copier.CopyEmbeddedFiles(false);
            // Again in two ranges with links, outline and named
            // destinations, which the second range finds copied before.
            CSplMrgCopier outline(input.Get(), output.Get(),
                                  CSplMrgCopier::kCopyLinks | CSplMrgCopier::kCopyOutlineItems |
                                      CSplMrgCopier::kCopyNamedDestinations);
            const int half = (input->GetPageCount() + 1) / 2;
            outline.CopyPages(1, half);
            outline.CopyPages(half + 1, 0);
            // Again with the form fields, which meet the first copy's by
            // name and are renamed, and the optional content, whose groups
            // the first copy brought; then every embedded file.
            CSplMrgCopier fields(input.Get(), output.Get(),
                                 CSplMrgCopier::kCopyFormFields | CSplMrgCopier::kCopyUnsignedSignatures |
                                     CSplMrgCopier::kRenameConflictingFields |
                                     CSplMrgCopier::kCopyOptionalContent);
            fields.CopyPages(1, 0);
            fields.CopyEmbeddedFiles(true);
        }
        input->Close();
        if (!output->Close()) return 0;
    }
    copied->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (copy.Open(copied.Get(), CTextString(), false)) copy.GetPageCount();
    return 0;
}

}  // namespace PDF::Fuzzing
