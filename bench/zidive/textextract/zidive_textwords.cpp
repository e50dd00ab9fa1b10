// Reads the words of every page of a PDF file with their positions, as the
// extraction parser builds them (runs of flags 7), and prints how many
// words and glyphs it found: the library's side of the text-extraction
// benchmark.
#include <cstdio>

#include "content/pdfcontentparserex.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    long long words = 0, glyphs = 0;
    double checksum = 0;
    for (int number = 1; number <= document.GetPageCount(); ++number) {
        PDF::CPage page = document.GetPage(number);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetCropBox(box);
        PDF::CContentParserEx parser(&document, content.Get(), box, page.GetRotate());
        PDF::CExtractorContext context(&document, page.GetResources(), page);
        parser.SetContext(&context);
        parser.Reset(true);
        parser.m_bExtractText = true;
        for (;;) {
            parser.m_current.Clear();
            const int result = parser.GetNextElement();
            if (result == PDF::CContentParserEx::kEndOfContent || result == PDF::CContentParserEx::kStopped)
                break;
            if (parser.GetObject() != PDF::CContentParserEx::eText) continue;
            PDF::CText& run = *parser.m_current.m_pText;
            const PDF::CVector* positions = run.GetPosition();
            PDF::CRect bounds;
            run.GetBoundingBox(bounds, -1, -1);
            checksum += positions[0].x + bounds.right;
            ++words;
            glyphs += run.m_nLength;
        }
        parser.SetContext(nullptr);
    }
    std::printf("%lld words, %lld glyphs, %.1f\n", words, glyphs, checksum);
    return 0;
}
