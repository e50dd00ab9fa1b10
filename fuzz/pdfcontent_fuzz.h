// The content path that pdfcontent_fuzzer feeds. An input that opens as a PDF
// document has each of its first pages parsed with their resources; any
// other input is parsed as the content of a page whose resources hold forms
// that paint themselves and each other, a form without box, an image, an
// ExtGState with a font, a pattern and an optional-content group. Every
// handler's bookkeeping runs; anything the sanitizers see aborts, and so does
// a parse that leaves more saved states than the bound allows. Each page is
// also written back through the content generator and the result read and
// written again: it must come back byte for byte, or the generator wrote
// something that does not read as what it was given (unless inline images
// crowd, see ImagesCrowd). Both content copiers copy it, and what they write
// is parsed again. Last, the page checks run on it: colour use,
// transparency and the balancing of saves and restores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/pdfcontentparser.h"
#include "pdfcontent_copy.h"
#include "pdfcontent_rewrite.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace PDF::Fuzzing {

// Pages parsed per document: each may hold a whole page's operator budget.
inline constexpr int kMaxFuzzedContentPages = 4;

// The reader ends inline-image data at an "EI" only when the bytes after it
// read as content; the data of another inline image starting within them
// may not, and the end is then looked for further on. Written content with
// images that close can read back otherwise.
inline bool ImagesCrowd(const std::string& written) {
    constexpr std::size_t kLookahead = 48;
    for (std::size_t end = written.find("\nEI\n"); end != std::string::npos;
         end = written.find("\nEI\n", end + 1)) {
        const std::size_t next = written.find("\nID\n", end + 4);
        if (next != std::string::npos && next - end <= kLookahead + 4) return true;
    }
    return false;
}

inline void CheckPage(CDocument& document, int position) {
    CPage page = document.GetPage(position);
    document.HasColor(position);
    page.HasTransparency();
    bool changesState = false;
    document.SanitizeContent(page, changesState);
}

inline void ParsePage(CDocument& document, int position) {
    CPage page = document.GetPage(position);
    const CByteStreamPtr content = page.GetContent();
    if (content == nullptr) return;
    CRect box;
    page.GetMediaBox(box);
    CContentParser parser(&document, content.Get(), box, page.GetRotate());
    CParserContext context(&document, page.GetResources());
    parser.SetContext(&context);
    parser.Reset(true);
    parser.ParseContent(&context, false);
    // A second parse starts from the beginning with what the first left.
    parser.m_bIgnoreOptionalContent = true;
    parser.ParseContent(&context, true);
    if (parser.m_gsStack.size() > static_cast<std::size_t>(CContentParser::kMaxSavedStates)) std::abort();

    const std::string written = RewritePage(document, page);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> again(
        new ZAZ::CMemoryStream(written.data(), static_cast<unsigned long>(written.size())));
    if (RewriteContent(document, again.Get(), page.GetResources(), box) != written && !ImagesCrowd(written))
        std::abort();
    SimpleCopyPage(document, page, box);
    CopyPage(document, page, box);
}

// A page whose resources reach themselves in every way a content stream can
// name them; the content is the input.
inline std::string ResourcePage(const std::uint8_t* data, std::size_t size) {
    std::string text = "%PDF-1.7\n";
    auto object = [&text](int number, const std::string& body) {
        text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
               "\nendstream";
    };
    const std::string resources =
        "<</XObject<</A 5 0 R/B 6 0 R/C 7 0 R/I 8 0 R>>/ExtGState<</G<</LW 2/D[[1 1]0]/Font[9 0 R 12]"
        "/SMask/None/BM[/Multiply]>>>>/Pattern<</P 10 0 R>>/Properties<</O 11 0 R>>"
        "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<000000FFFFFF>]>>/Font<</F 9 0 R>>>>";
    object(1, "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[11 0 R]/D<</OFF[11 0 R]>>>>>>");
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources 4 0 R/Contents 12 0 R>>");
    object(4, resources);
    object(5, stream("/Subtype/Form/BBox[0 0 9 9]/Resources 4 0 R", "q /B Do Q /A Do 0 0 m 1 1 l S"));
    object(6, stream("/Subtype/Form/Matrix[2 0 0 2 1 1]/Resources 4 0 R", "/A Do /C Do (x) Tj"));
    object(7, stream("/Subtype/Form/BBox[0 0 9 9]/OC 11 0 R", "/C Do"));
    object(8, stream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "A"));
    object(9, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    object(10, stream("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1/Resources 4 0 R",
                      "/A Do"));
    object(11, "<</Type/OCG/Name(o)>>");
    object(12, stream("", std::string(reinterpret_cast<const char*>(data), size)));
    text += "trailer\n<</Size 13/Root 1 0 R>>\n";
    return text;
}

inline int FuzzPDFContent(const std::uint8_t* data, std::size_t size) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (size >= 5 && std::string(reinterpret_cast<const char*>(data), 5) == "%PDF-" &&
            document.Open(input.Get(), CTextString(), false)) {
            for (int position = 1; position <= document.GetPageCount() && position <= kMaxFuzzedContentPages;
                 ++position) {
                ParsePage(document, position);
                CheckPage(document, position);
            }
            return 0;
        }
    }
    const std::string page = ResourcePage(data, size);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(
        new ZAZ::CMemoryStream(page.data(), static_cast<unsigned long>(page.size())));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(file.Get(), CTextString(), false)) return 0;
    ParsePage(document, 1);
    CheckPage(document, 1);
    return 0;
}

}  // namespace PDF::Fuzzing
