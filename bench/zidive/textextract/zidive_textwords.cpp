// Reads the words of every page of a PDF file with their positions, as the
// extraction parser builds them (runs of flags 7), and prints how many
// words and glyphs it found: the library's side of the text-extraction
// benchmark. With --forms the page is read through the content extractor,
// its forms and coloured patterns included.
#include <cstdio>
#include <cstring>
#include <memory>

#include "content/pdfcontentextractor.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

namespace {

struct TCount {
    long long words = 0;
    long long glyphs = 0;
    double checksum = 0;

    void Add(PDF::CText& run) {
        const PDF::CVector* positions = run.GetPosition();
        PDF::CRect bounds;
        run.GetBoundingBox(bounds, -1, -1);
        checksum += positions[0].x + bounds.right;
        ++words;
        glyphs += run.m_nLength;
    }
};

void ReadPage(PDF::CContentParserEx& parser, TCount& count) {
    parser.m_bExtractText = true;
    for (;;) {
        parser.m_current.Clear();
        const int result = parser.GetNextElement();
        if (result == PDF::CContentParserEx::kEndOfContent || result == PDF::CContentParserEx::kStopped)
            break;
        if (parser.GetObject() == PDF::CContentParserEx::eText) count.Add(*parser.m_current.m_pText);
    }
}

void ReadWholePage(PDF::CContentExtractor& extractor, TCount& count) {
    while (PDF::CText* run = extractor.GetNextText(false)) {
        if (run->m_nLength > 0) count.Add(*run);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool forms = argc == 3 && std::strcmp(argv[1], "--forms") == 0;
    if (argc != 2 && !forms) return 2;
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(argv[argc - 1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    TCount count;
    for (int number = 1; number <= document.GetPageCount(); ++number) {
        PDF::CPage page = document.GetPage(number);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetCropBox(box);
        std::unique_ptr<PDF::CContentParserEx> parser;
        if (forms) {
            parser =
                std::make_unique<PDF::CContentExtractor>(&document, content.Get(), box, page.GetRotate());
        } else {
            parser = std::make_unique<PDF::CContentParserEx>(&document, content.Get(), box, page.GetRotate());
        }
        PDF::CExtractorContext context(&document, page.GetResources(), page);
        parser->SetContext(&context);
        parser->Reset(true);
        if (forms) {
            ReadWholePage(static_cast<PDF::CContentExtractor&>(*parser), count);
        } else {
            ReadPage(*parser, count);
        }
        parser->SetContext(nullptr);
    }
    std::printf("%lld words, %lld glyphs, %.1f\n", count.words, count.glyphs, count.checksum);
    return 0;
}
