// The path that creatorfont_fuzzer feeds and the regression test replays:
// the input as a font file of a new document, made a font with each
// encoding of kCreatorFontEncodings under each pair of the subset and embed
// flags, each request made twice (the second must give the first's font);
// then the document is closed, which writes what was made. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

// A simple font, the two Identity CMaps and a predefined CJK CMap, whose
// CIDs are found through the font's Unicode ranges.
inline constexpr const char* kCreatorFontEncodings[] = {"WinAnsiEncoding", "Identity-H", "Identity-V",
                                                        "UniGB-UCS2-H"};

inline int FuzzCreatorFont(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CCreator creator(nullptr);
    if (!creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false))
        return 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> font(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    for (const char* encoding : kCreatorFontEncodings) {
        for (int flags = 0; flags < 4; ++flags) {
            const bool subset = (flags & 1) != 0, embed = (flags & 2) != 0;
            CFont* made = creator.CreateEmbeddedFont(font.Get(), nullptr, encoding, subset, embed);
            if (creator.CreateEmbeddedFont(font.Get(), nullptr, encoding, subset, embed) != made)
                std::abort();
        }
    }
    creator.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
