// The path that creatorfont_fuzzer feeds and the regression test replays:
// the input as a font file of a new document, made a font with each
// encoding of kCreatorFontEncodings under each pair of the subset and embed
// flags, each request made twice (the second must give the first's font),
// and the font of every code page of a compound font made; then the
// document is closed, which writes what was made. Anything the sanitizers
// see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

// A simple font, the two Identity CMaps and a predefined CJK CMap, whose
// CIDs are found through the font's Unicode ranges.
inline constexpr const char* kCreatorFontEncodings[] = {"WinAnsiEncoding", "Identity-H", "Identity-V",
                                                        "UniGB-UCS2-H"};

// The code pages of compound fonts: the simple ones, the East Asian ones
// and one of none.
inline constexpr int kCompoundFontKeys[] = {
    1250, 1251, 1253, 1254, 1255, 1256, 1257, 874, CCompoundFont::kSymbols, 932, 936, 949, 950, 437};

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
            CCompoundFont* compound = made != nullptr ? made->GetCompoundFont() : nullptr;
            for (const int key : kCompoundFontKeys)
                if (compound != nullptr) compound->GetFont(key);
        }
    }
    creator.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
