// The path that da_fuzzer feeds and the regression test replays: a default
// appearance string and a text, laid out by the appearance generator into
// forms of a new document (plain or PDF/A-2b) in each of the three layouts,
// each form's content then read back by the content parser; the document is
// closed, which writes what was made. Anything the sanitizers see aborts.
//
// Input: a flags byte (bit 0: PDF/A-2b; bits 1 and 2: the alignment), the
// rectangle's width and height (1 to 256), the number of comb cells, then
// the DA up to a zero byte, then the text as UTF-16LE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "annotation/pdfapgenerator.h"
#include "content/pdfcontentparser.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// Longer texts only repeat the layout's steps; each character may cost a
// font lookup.
constexpr std::size_t kFuzzedTextUnits = 2048;

// Lays text out in one of the three layouts and reads the content back.
inline void FuzzLayout(CCreator& creator, const CString& da, const unsigned short* text, const CRect& rect,
                       int layout, CAnnotation::TQuadding quadding, int cells) {
    const CObjectPtr form = creator.CreateForm(rect);
    if (form == nullptr) return;
    const CObjectPtr resources(new CDictionaryObject());
    form->AddEntry("Resources", resources);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    {
        CAPGenerator generator(&creator, resources, content.Get(), false);
        if (!generator.DefaultAppearance(da, text)) return;
        if (layout == 2)
            generator.LayoutCombText(rect, text, cells);
        else
            generator.LayoutText(rect, text, layout == 1, quadding);
        generator.EndStream();
    }
    content->Reset();
    CContentParser parser(&creator, content.Get(), rect, 0);
    CParserContext context(&creator, resources);
    parser.ParseContent(&context, false);
}

inline int FuzzDA(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CCreator creator(nullptr);
    if ((data[0] & 1) != 0) creator.SetCompliance(ePDFA2b);
    if (!creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false))
        return 0;
    const CRect rect(0, 0, 1 + data[1], 1 + data[2]);
    std::size_t at = 4;
    CString da;
    while (at < size && data[at] != 0) da += static_cast<char>(data[at++]);
    std::vector<unsigned short> text;
    for (++at; at + 1 < size && text.size() < kFuzzedTextUnits; at += 2)
        text.push_back(static_cast<unsigned short>(data[at] | data[at + 1] << 8));
    text.push_back(0);
    const auto quadding = static_cast<CAnnotation::TQuadding>((data[0] >> 1) % 3);
    for (int layout = 0; layout < 3; ++layout)
        FuzzLayout(creator, da, text.data(), rect, layout, quadding, data[3]);
    creator.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
