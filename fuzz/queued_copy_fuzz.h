// The queued whole-document copy that queued_copy_fuzzer feeds and the
// regression test replays: the input opened as a PDF document (repaired
// when damaged), copied with SaveAs into memory by the context-driven
// queued copier, and the copy opened again with its pages and objects
// counted. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfcontextcopier.h"

namespace PDF::Fuzzing {

// The pages plus the objects of the copy; 0 when nothing was copied.
inline int CopyQueued(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        CContextDocumentCopierNonRec copier(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!copier.Open(input, CTextString())) return 0;
        if (!copier.SaveAs(output.Get(), CTextString(), CTextString(), -2, 128, "", "")) return 0;
    }
    output->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copy.Open(output.Get(), CTextString(), false)) return 0;
    return copy.GetPageCount() + copy.GetFile()->GetXRefTable().GetSize();
}

inline int FuzzQueuedCopy(const std::uint8_t* data, std::size_t size) {
    CopyQueued(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
