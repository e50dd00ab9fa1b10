// Reads every text run of every page of a PDF file through the content
// extractor, forms and coloured patterns included, and prints how many runs
// and glyphs it found: the library's side of the whole-page benchmark.
#include <cstdio>

#include "content/pdfcontentextractor.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    long long runs = 0, glyphs = 0;
    double checksum = 0;
    for (int number = 1; number <= document.GetPageCount(); ++number) {
        PDF::CPage page = document.GetPage(number);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetCropBox(box);
        PDF::CContentExtractor extractor(&document, content.Get(), box, page.GetRotate());
        PDF::CExtractorContext context(&document, page.GetResources(), page);
        extractor.m_pContext = &context;
        extractor.Reset(true);
        while (PDF::CText* run = extractor.GetNextText(false)) {
            if (run->m_nLength == 0) continue;
            const PDF::CVector* positions = run->GetPosition();
            checksum += positions[0].x;
            ++runs;
            glyphs += run->m_nLength;
        }
        extractor.m_pContext = nullptr;
    }
    std::printf("%lld runs, %lld glyphs, %.1f\n", runs, glyphs, checksum);
    return 0;
}
