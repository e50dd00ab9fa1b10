// The whole-document copy that pdfcopy_fuzzer feeds and the regression test
// replays: the input opened as a PDF document (repaired when damaged), copied
// with SaveAs into memory, and the copy opened again and its pages counted. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

namespace PDF::Fuzzing {

inline int FuzzPDFCopy(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!copier.Open(input, CTextString())) return 0;
        // Without passwords, -2 keeps an encrypted input's parameters and
        // writes the copy encrypted with the empty password.
        if (!copier.SaveAs(output.Get(), CTextString(), CTextString(), -2, 128, "", "")) return 0;
    }
    output->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (copy.Open(output.Get(), CTextString(), false)) copy.GetPageCount();
    return 0;
}

}  // namespace PDF::Fuzzing
