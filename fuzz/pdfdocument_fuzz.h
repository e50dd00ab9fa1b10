// Fuzz inputs taken as the objects of a PDF file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// The objects of a fuzzed file after the input: a catalog of no pages and a
// trailer naming it, so that a file of the input's objects alone opens (a
// file without trailer is refused before any object is read). Numbered far
// above the few objects the inputs hold.
inline constexpr const char* kFuzzedCatalog =
    "\n9000 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n"
    "9001 0 obj\n<</Type/Catalog/Pages 9000 0 R>>\nendobj\n"
    "trailer\n<</Size 9002/Root 9001 0 R>>\n";

// Opens data, behind a PDF header and before a catalog, as a file whose
// cross-reference table is rebuilt from the objects found; false when it
// does not open.
inline bool OpenFuzzedFile(CFile& file, const std::uint8_t* data, std::size_t size) {
    std::string text = "%PDF-1.7\n";
    text.append(reinterpret_cast<const char*>(data), size);
    text += kFuzzedCatalog;
    const CByteStreamPtr input(new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
    return file.Open(input, false);
}

// Opens data as OpenFuzzedFile does and calls visit(file, document) with a
// document over it; the document ends before the file closes.
template <class TVisit>
int WithFuzzedDocument(const std::uint8_t* data, std::size_t size, TVisit visit) {
    CFile file(nullptr);
    if (!OpenFuzzedFile(file, data, size)) return 0;
    {
        CDocument document(&file);
        visit(file, document);
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
