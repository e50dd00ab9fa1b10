// Fuzz inputs taken as the objects of a PDF file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// Opens data, behind a PDF header, as a file whose cross-reference table is
// rebuilt from the objects found, and calls visit(file, document) with a
// document over it; the document ends before the file closes.
template <class TVisit>
int WithFuzzedDocument(const std::uint8_t* data, std::size_t size, TVisit visit) {
    std::string text = "%PDF-1.7\n";
    text.append(reinterpret_cast<const char*>(data), size);
    const CByteStreamPtr input(new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    {
        CDocument document(&file);
        visit(file, document);
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
