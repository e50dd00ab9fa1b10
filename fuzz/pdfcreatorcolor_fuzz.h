// The path that pdfcreatorcolor_fuzzer feeds: the input, behind a PDF
// header, opened for update by a creating document that then claims
// PDF/A-2b; the kind of its output intent is read from the catalog, and
// objects 1 to 3 are converted for PDF/A twice (the second conversion finds
// nothing left to replace and must answer what it was given), then the
// update is written. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// Definitions converted per input: enough for nested and shared ones.
inline constexpr int kMaxConvertedDefinitions = 3;

inline int FuzzPDFCreatorColor(const std::uint8_t* data, std::size_t size) {
    std::string text = "%PDF-1.7\n";
    text.append(reinterpret_cast<const char*>(data), size);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> input(new ZAZ::CMemoryStream());
    input->Write(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<unsigned long>(text.size()));
    input->Reset();
    CCreator creator(nullptr);
    if (!creator.Open(input.Get(), CTextString(), true)) return 0;
    creator.SetCompliance(ePDFA2b);
    creator.DetermineOutputIntent();
    for (int number = 1; number <= kMaxConvertedDefinitions; ++number) {
        const CObjectPtr converted = creator.ConvertColorSpace(creator.GetFile()->GetObject(number, 0));
        if (converted != nullptr && converted->IsArray() && creator.ConvertColorSpace(converted) != converted)
            std::abort();
    }
    creator.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
