// The content path that pdfdoccontent_fuzzer feeds: the input is the content
// of a page whose resources hold graphics states (fonts, dashes, soft masks,
// transfer functions, black generation, halftones), simple and composite
// fonts (horizontal and vertical two-byte codes), shading and tiling
// patterns and indexed and pattern colour spaces. The document adapter's
// extractor of that page reads it to the end, is reset and reads it again;
// anything the sanitizers see aborts, and so does an exception leaving the
// extractor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Fuzzing {

// Passes over the content: the second starts again after Reset.
inline constexpr int kDocContentPasses = 2;

// "number 0 obj" with body.
inline std::string DocContentObject(int number, const std::string& body) {
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// A stream body of entries and data with its Length.
inline std::string DocContentStream(const std::string& entries, const std::string& data) {
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

inline std::string DocContentPage(const std::uint8_t* data, std::size_t size) {
    std::string text = "%PDF-1.7\n";
    auto object = [&text](int number, const std::string& body) { text += DocContentObject(number, body); };
    const auto stream = DocContentStream;
    object(1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/DR<</Font<</D 9 0 R>>>>>>>>");
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources 4 0 R/Contents 13 0 R>>");
    object(4,
           "<</ExtGState<</G<</LW 2/D[[1 1]0]/Font[9 0 R 12]/SMask<</S/Luminosity/G 8 0 R>>/BM[/Multiply]"
           "/TR[7 0 R 7 0 R 7 0 R 7 0 R]/BG2/Default/HT/Default/OP true/CA .5>>"
           "/H<</Font[/F0 10]/SMask/None/TR2/Identity/UCR 7 0 R/HT<<>>/op true/ca .5/SA true>>"
           "/N<</Font[/Nope 3]/D[5 1]/RI/Perceptual/OPM 1/FL 2/SM .1/AIS true/TK false>>>>"
           "/Font<</F 9 0 R/F0 10 0 R/FV 11 0 R>>/Pattern<</P 5 0 R/S 6 0 R>>"
           "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<000000FFFFFF>]/CS1[/Pattern/DeviceRGB]>>>>");
    object(5, stream("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1/Resources<<>>",
                     "0 0 1 1 re f"));
    object(6,
           "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]"
           "/Function 7 0 R>>>>");
    object(7, "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>");
    object(8, stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>", "0 0 1 1 re f"));
    object(9, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[278 500]>>");
    object(10, "<</Type/Font/Subtype/Type0/BaseFont/C/Encoding/Identity-H/DescendantFonts[12 0 R]>>");
    object(11, "<</Type/Font/Subtype/Type0/BaseFont/C/Encoding/Identity-V/DescendantFonts[12 0 R]>>");
    object(12,
           "<</Type/Font/Subtype/CIDFontType2/BaseFont/C/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
           "/Supplement 0>>/DW 1000/W[1[500]32[250 300]]/DW2[880 -1000]/W2[1[-500 250 880]]>>");
    object(13, stream("", std::string(reinterpret_cast<const char*>(data), size)));
    text += "trailer\n<</Size 14/Root 1 0 R>>\n";
    return text;
}

inline int FuzzPDFDocContent(const std::uint8_t* data, std::size_t size) {
    const std::string page = DocContentPage(data, size);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(
        new ZAZ::CMemoryStream(page.data(), static_cast<unsigned long>(page.size())));
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(file.Get(), PDF::CTextString(), nullptr, false);
    if (document == nullptr) return 0;
    const ZAZ::CObjectPtr<PDFDOC::CPage> adapterPage = document->GetPage(1);
    if (adapterPage == nullptr) return 0;
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > extractor =
        adapterPage->GetContentExtractor(nullptr);
    if (extractor == nullptr) return 0;
    for (int pass = 0; pass < kDocContentPasses; ++pass) {
        while (extractor->GetNext().GetKind() != DOC::COperator::eNone) {
        }
        extractor->Reset();
    }
    return 0;
}

}  // namespace PDF::Fuzzing
