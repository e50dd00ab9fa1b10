// The path transparency_fuzzer feeds: the input is opened as an input
// document of page copying (which rewrites its optional-content
// configuration and chooses its output intent) and every page, up to a bound,
// goes through the PDF/A transparency test; then the document is closed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/pdfcopy/pdfatransparency.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF::Fuzzing {

// Pages tested per input: a file may claim millions.
inline constexpr int kMaxTransparencyPages = 64;

inline int FuzzTransparency(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr stream(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<CSplMrgInputDocument> input(
        new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
    if (!input->Open(stream.Get(), nullptr, CTextString(), false, true)) return 0;
    const int pages =
        input->GetPageCount() < kMaxTransparencyPages ? input->GetPageCount() : kMaxTransparencyPages;
    for (int number = 1; number <= pages; ++number)
        CPDFATransparencyTest::OnPage(input->PDF::CDocument::GetPage(number).Get());
    input->Close();
    return 0;
}

}  // namespace PDF::Fuzzing
