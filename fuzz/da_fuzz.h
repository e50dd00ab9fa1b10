// The path that da_fuzzer feeds and the regression test replays: a default
// appearance string and a text, laid out by the appearance generator into
// forms in each of the three layouts, each form's content then read back by
// the content parser; the document is then closed, which writes what was
// made. Anything the sanitizers see aborts.
//
// Input: a flags byte, the rectangle's width and height (1 to 256), the
// number of comb cells, then the DA up to a zero byte, then the text as
// UTF-16LE. Flags: bit 0 a new document (PDF/A-2b with bit 3), whose fonts
// come from the installed fonts, else a document opened from a file; bits 1
// and 2 the alignment. A new document's text is folded into Latin-1: text of
// several scripts may pick any installed font, and reading a large CJK
// program for one input takes longer than the fuzzer waits (the font
// layer's targets read programs); opened documents take the text as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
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
inline void FuzzLayout(CDocument& document, const CString& da, const unsigned short* text, const CRect& rect,
                       int layout, CAnnotation::TQuadding quadding, int cells) {
    const CObjectPtr form = document.CreateForm(rect);
    if (form == nullptr) return;
    const CObjectPtr resources(new CDictionaryObject());
    form->AddEntry("Resources", resources);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    {
        CAPGenerator generator(&document, resources, content.Get(), false);
        if (!generator.DefaultAppearance(da, text)) return;
        if (layout == 2)
            generator.LayoutCombText(rect, text, cells);
        else
            generator.LayoutText(rect, text, layout == 1, quadding);
        generator.EndStream();
    }
    content->Reset();
    CContentParser parser(&document, content.Get(), rect, 0);
    CParserContext context(&document, resources);
    parser.ParseContent(&context, false);
}

// A one-page file whose form has default resources naming Helv.
inline std::string FuzzedFormFile() {
    const std::string objects[] = {
        "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [] /DR <</Font <</Helv 4 0 R>>>>>>>>",
        "<</Type /Pages /Kids [3 0 R] /Count 1>>",
        "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]>>",
        "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>",
    };
    std::string file = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 5\n0000000000 65535 f \n";
    char entry[24];
    for (const std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    return file + "trailer\n<</Size 5 /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

inline std::unique_ptr<CDocument> FuzzedDocument(std::uint8_t flags,
                                                 const ZAZ::CObjectPtr<ZAZ::CMemoryStream>& file) {
    if ((flags & 1) != 0) {
        auto creator = std::make_unique<CCreator>(nullptr);
        if ((flags & 8) != 0) creator->SetCompliance(ePDFA2b);
        if (!creator->Create(file.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false))
            return nullptr;
        return creator;
    }
    static const std::string form = FuzzedFormFile();
    file->Write(reinterpret_cast<const unsigned char*>(form.data()), static_cast<unsigned long>(form.size()));
    file->Reset();
    auto document = std::make_unique<CDocument>(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document->Open(file.Get(), CTextString(), true)) return nullptr;
    return document;
}

inline int FuzzDA(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream());
    const std::unique_ptr<CDocument> document = FuzzedDocument(data[0], file);
    if (document == nullptr) return 0;
    const CRect rect(0, 0, 1 + data[1], 1 + data[2]);
    std::size_t at = 4;
    CString da;
    while (at < size && data[at] != 0) da += static_cast<char>(data[at++]);
    const unsigned fold = (data[0] & 1) != 0 ? 0xFF : 0xFFFF;
    std::vector<unsigned short> text;
    for (++at; at + 1 < size && text.size() < kFuzzedTextUnits; at += 2)
        text.push_back(static_cast<unsigned short>((data[at] | data[at + 1] << 8) & fold));
    text.push_back(0);
    const auto quadding = static_cast<CAnnotation::TQuadding>((data[0] >> 1) % 3);
    for (int layout = 0; layout < 3; ++layout)
        FuzzLayout(*document, da, text.data(), rect, layout, quadding, data[3]);
    document->SetModified(true);
    document->Close();
    return 0;
}

}  // namespace PDF::Fuzzing
