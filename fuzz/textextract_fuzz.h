// The text-extraction path that textextract_fuzzer feeds: the input after its
// first byte is the content of a page whose resources hold a simple font
// with widths and a ToUnicode map, a CID-keyed font (Identity-H, with W), a
// Type 3 font and a font without widths; the first byte chooses the
// run-splitting options, the ligature expansion and the private-use mapping.
// Every element is taken, and every query of every text run is asked (for
// the whole run and for glyph ranges), so that the run builder's metrics and
// the run's geometry meet whatever the content makes of them. Anything the
// sanitizers see aborts, and so does a run longer than its bound.
//
// The same page is then read whole by the content extractor: its resources
// also name a form (X) and a coloured tiling pattern (P) whose content is
// the input again, so that content painting itself is met, a form painting
// X twice (D) and an image (I); and the document extractor walks the
// document's resources, page labels and outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/pdfcontentextractor.h"
#include "radeze/bsememorystream.h"
#include "zidive/content/pdfextractor.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

inline std::string TextExtractPage(const std::uint8_t* data, std::size_t size) {
    std::string text = "%PDF-1.7\n";
    auto object = [&text](int number, const std::string& body) {
        text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
               "\nendstream";
    };
    object(1,
           "<</Type/Catalog/Pages 2 0 R/PageLabels<</Nums[0<</S/r/St 3999>>1<</S/A/St 2147483647/P(x)>>]>>"
           "/Outlines<</First 15 0 R/Last 15 0 R/Count 1>>>>");
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources 4 0 R/Contents 9 0 R>>");
    object(4,
           "<</Font<</F 5 0 R/C 6 0 R/T 7 0 R/Z<</Type/Font/Subtype/Type1/BaseFont/ABCDEF+Zero>>>>"
           "/XObject<</X 11 0 R/D 13 0 R/I 14 0 R>>/Pattern<</P 12 0 R>>>>");
    object(5,
           "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 30/LastChar 40/Widths[0 250 250 600 0 "
           "-500 1000 500 500 500 500]/Encoding<</Differences[33/ffi/fl]>>/ToUnicode 8 0 R>>");
    object(6,
           "<</Type/Font/Subtype/Type0/BaseFont/CJK/Encoding/Identity-H/DescendantFonts[<</Type/Font"
           "/Subtype/CIDFontType2/BaseFont/CJK/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement "
           "0>>/W[0[500 0 1000]32[250]]/DW 1000>>]>>");
    object(7,
           "<</Type/Font/Subtype/Type3/FontBBox[0 -200 800 900]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs"
           "<</a 10 0 R>>/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[700]>>");
    object(8, stream("",
                     "1 begincodespacerange <00><FF> endcodespacerange 3 beginbfchar <20><0020> <21><FB03> "
                     "<22><F041> endbfchar 1 beginbfrange <40><5F><0041> endbfrange"));
    object(9, stream("", std::string(reinterpret_cast<const char*>(data), size)));
    object(10, stream("", "700 0 0 0 600 700 d1 0 0 600 700 re f"));
    const std::string content(reinterpret_cast<const char*>(data), size);
    object(11, stream("/Type/XObject/Subtype/Form/BBox[0 0 50 50]/Matrix[0.5 0 0 0.5 10 10]", content));
    object(12,
           stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources 4 0 R",
                  content));
    object(13, stream("/Type/XObject/Subtype/Form/BBox[0 0 50 50]/Resources 4 0 R", "/X Do /X Do"));
    object(14, stream("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                      "\x7f"));
    object(15, "<</Title(t)/Parent 1 0 R/Next 15 0 R/First 15 0 R/Count 1>>");
    text += "trailer\n<</Size 16/Root 1 0 R>>\n";
    return text;
}

inline void AskRun(CText& run) {
    if (run.m_nLength > CText::kMaxGlyphs) std::abort();
    run.GetPosition();
    double dx = 0, dy = 0;
    run.GetWidth(dx, dy);
    run.GetWidth();
    run.GetSpaceAdvance();
    run.GetRotation();
    run.GetFontName();
    run.GetFontSize();
    CTransformMatrix matrix;
    run.GetMatrix(matrix);
    ZAZ::CQuadPoints quad;
    CRect box;
    const int ranges[][2] = {{-1, -1}, {0, 1}, {run.m_nLength / 2, 3}, {run.m_nLength, 5}, {2, -1}};
    for (const auto& range : ranges) {
        run.GetBoundingBox(quad, range[0], range[1]);
        run.GetBoundingBox(box, range[0], range[1]);
    }
    run.ToLower();
}

// The page through forms and patterns, then the document's lists.
inline void ExtractWhole(CDocument& document, CPage& page, std::uint8_t options) {
    {
        CContentExtractor extractor(&document, page.GetContent().Get(), CRect(0, 0, 200, 200), 0);
        CExtractorContext context(&document, page.GetResources(), page);
        extractor.m_pContext = &context;
        extractor.m_iFlags = options & 0x1F;
        extractor.Reset(true);
        while (extractor.GetNextObject() != CContentParserEx::eNone) {
            if (extractor.GetObject() == CContentParserEx::eText) AskRun(*extractor.m_current.m_pText);
            if (extractor.GetDepth() > CContentParser::kMaxFormNesting) std::abort();
        }
        extractor.m_pContext = nullptr;
    }
    CExtractor extractor;
    extractor.OnSetDocument(&document);
    for (int number = 0; number <= 2; ++number) extractor.GetPageLabel(number);
    while (extractor.GetNextImageResource() != nullptr) {
    }
    for (extractor.GetFirstFormResource(); extractor.GetNextFormResource() != nullptr;) {
    }
    for (extractor.GetFirstFontResource(); extractor.GetNextFontResource() != nullptr;) {
    }
    for (extractor.GetFirstColorSpaceResource(); extractor.GetNextColorSpaceResource() != nullptr;) {
    }
    int items = 0;
    for (COutlineItem* item = extractor.GetFirstOutlineItem(); item != nullptr;
         item = extractor.GetNextOutlineItem(1000, false)) {
        if (++items > 1) std::abort();
    }
}

inline int FuzzTextExtract(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const std::string page = TextExtractPage(data + 1, size - 1);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(
        new ZAZ::CMemoryStream(page.data(), static_cast<unsigned long>(page.size())));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(file.Get(), CTextString(), false)) return 0;
    CPage first = document.GetPage(1);
    const CByteStreamPtr content = first.GetContent();
    if (content == nullptr) return 0;
    CContentParserEx parser(&document, content.Get(), CRect(0, 0, 200, 200), 0);
    CExtractorContext context(&document, first.GetResources(), first);
    parser.SetContext(&context);
    parser.Reset(true);
    parser.m_bExtractText = true;
    parser.m_bExtractPaths = (options & 0x20) != 0;
    parser.m_bExtractImages = (options & 0x40) != 0;
    parser.m_iFlags = options & 0x1F;
    parser.m_bExpandLigatures = (options & 0x80) != 0;
    parser.m_bMapSymbolPUA = (options & 0x01) != 0;
    for (;;) {
        parser.m_current.Clear();
        const int result = parser.GetNextElement();
        if (result == CContentParserEx::kEndOfContent || result == CContentParserEx::kStopped) break;
        if (parser.GetObject() == CContentParserEx::eText) AskRun(*parser.m_current.m_pText);
    }
    parser.SetContext(nullptr);
    ExtractWhole(document, first, options);
    return 0;
}

}  // namespace PDF::Fuzzing
