// The content path that pdfdoccontent_fuzzer feeds: the input is the content
// of a page whose resources hold graphics states (fonts, dashes, soft masks,
// transfer functions, black generation, halftones), simple and composite
// fonts (horizontal and vertical two-byte codes), shading and tiling
// patterns and indexed and pattern colour spaces, forms (plain, a group, one
// painting itself, one hidden by optional content), images and a stencil,
// a shading and optional-content groups on and off. The document adapter's
// extractor of that page reads it to the end, is reset and reads it again,
// and the payload of each operator is read through: a path's vertices, an
// image's samples, a group's own operators, each text fragment's font.
// Anything the sanitizers see aborts, and so does an exception leaving the
// extractor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDF::Fuzzing {

// Passes over the content: the second starts again after Reset.
inline constexpr int kDocContentPasses = 2;
// Groups are read this deep: a form that paints itself is a new group each
// time its own operators are read.
inline constexpr int kDocContentGroupDepth = 3;
// Samples read of one image: enough to decode every filter's first rows.
inline constexpr unsigned long kDocContentSampleBytes = 1ul << 16;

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
    object(1,
           "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/DR<</Font<</D 9 0 R>>>>>>"
           "/OCProperties<</OCGs[20 0 R 21 0 R]/D<</OFF[20 0 R]>>>>>>");
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources 4 0 R/Contents 13 0 R>>");
    object(4,
           "<</ExtGState<</G<</LW 2/D[[1 1]0]/Font[9 0 R 12]/SMask<</S/Luminosity/G 8 0 R>>/BM[/Multiply]"
           "/TR[7 0 R 7 0 R 7 0 R 7 0 R]/BG2/Default/HT/Default/OP true/CA .5>>"
           "/H<</Font[/F0 10]/SMask/None/TR2/Identity/UCR 7 0 R/HT<<>>/op true/ca .5/SA true>>"
           "/N<</Font[/Nope 3]/D[5 1]/RI/Perceptual/OPM 1/FL 2/SM .1/AIS true/TK false>>>>"
           "/Font<</F 9 0 R/F0 10 0 R/FV 11 0 R>>/Pattern<</P 5 0 R/S 6 0 R>>"
           "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<000000FFFFFF>]/CS1[/Pattern/DeviceRGB]>>"
           "/XObject<</Fm 14 0 R/Grp 8 0 R/Im 15 0 R/Msk 16 0 R/Self 17 0 R/Off 18 0 R>>"
           "/Shading<</Sh 19 0 R>>/Properties<</oc 20 0 R/on 21 0 R>>>>");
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
    object(14, stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]", "0 0 1 1 re f"));
    object(15, stream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8"
                      "/Filter/ASCIIHexDecode",
                      "FF000000FF00>"));
    object(16, stream("/Type/XObject/Subtype/Image/Width 8/Height 1/ImageMask true", "\xF0"));
    object(17, stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 4 0 R", "/Self Do 0 0 1 1 re f"));
    object(18, stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/OC 20 0 R", "0 0 1 1 re f"));
    object(19, "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function 7 0 R>>");
    object(20, "<</Type/OCG/Name(off)>>");
    object(21, "<</Type/OCG/Name(on)>>");
    text += "trailer\n<</Size 22/Root 1 0 R>>\n";
    return text;
}

inline void ReadDocContentSamples(ZAZ::IBasicStream<unsigned char>* samples) {
    unsigned char buffer[4096];
    unsigned long total = 0;
    while (samples != nullptr && total < kDocContentSampleBytes) {
        const unsigned long got = samples->Read(buffer, sizeof buffer);
        if (got == 0) break;
        total += got;
    }
}

inline void ReadDocContentOperators(DOC::IExtractor<DOC::COperator>& extractor, int depth);

// Reads what op carries as far as its interfaces reach.
inline void ReadDocContentPayload(const DOC::COperator& op, int depth) {
    if (const DOC::CPaintPathParams* path = op.GetPaintPath(); path != nullptr && path->m_pPath != nullptr) {
        const auto vertices = path->m_pPath->GetVertexExtractor(nullptr);
        while (vertices->GetNext().type != PDFDOC::CPath::kEndOfPath) {
        }
    } else if (const DOC::CPaintImageParams* image = op.GetPaintImage();
               image != nullptr && image->m_pImage != nullptr) {
        ReadDocContentSamples(image->m_pImage->GetSamples());
    } else if (const DOC::CPaintImageMaskParams* mask = op.GetPaintImageMask();
               mask != nullptr && mask->m_pMask != nullptr) {
        ReadDocContentSamples(mask->m_pMask->GetSamples());
    } else if (const DOC::CPaintGroupParams* group = op.GetPaintGroup();
               group != nullptr && group->m_pGroup != nullptr && depth < kDocContentGroupDepth) {
        const auto inner = group->m_pGroup->GetContentExtractor(nullptr);
        if (inner != nullptr) ReadDocContentOperators(*inner, depth + 1);
    } else if (const DOC::CPaintShadingParams* shading = op.GetPaintShading();
               shading != nullptr && shading->m_pShading != nullptr) {
        shading->m_pShading->GetColorSpace();
    } else if (const DOC::CPaintTextParams* text = op.GetPaintText(); text != nullptr) {
        for (const auto& fragment : text->m_fragments) {
            DOC::CGlyphMetrics<double> widths;
            if (fragment->m_pFont != nullptr) fragment->m_pFont->GetGlyphWidths(widths);
        }
    }
}

inline void ReadDocContentOperators(DOC::IExtractor<DOC::COperator>& extractor, int depth) {
    for (DOC::COperator op = extractor.GetNext(); op.GetKind() != DOC::COperator::eNone;
         op = extractor.GetNext())
        ReadDocContentPayload(op, depth);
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
        ReadDocContentOperators(*extractor, 0);
        extractor->Reset();
    }
    return 0;
}

}  // namespace PDF::Fuzzing
