// zidive_simplecopy FILE: every page's content rewritten by the simple
// content copier into memory; the library's side of the content-copying
// benchmark. Prints the pages and the bytes written.
#include <cstdio>

#include "content/pdfsimplecontentcopier.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

// Passes each page's content through a copier into a memory stream of its own and adds up the
// stream lengths. Pages without content are skipped, yet the printed page number is the document's
// full count. The exit code is 2 for a wrong argument count and 1 when the document does not open.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    long long bytes = 0;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        PDF::CPage page = document.GetPage(position);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetMediaBox(box);
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        {
            PDF::CSimpleContentCopier copier(&document, content.Get(), box, page.GetRotate(), output.Get());
            PDF::CParserContext context(&document, page.GetResources());
            copier.ParseContent(&context, false);
        }
        // Taken after the block above has destroyed the copier, so that output it may hold back
        // until then is counted.
        bytes += output->GetLength();
        page.Unload();
    }
    std::printf("%d pages, %lld bytes\n", document.GetPageCount(), bytes);
    return 0;
}
