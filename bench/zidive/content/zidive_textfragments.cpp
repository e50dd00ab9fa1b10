// zidive_textfragments FILE: every run that Tj and TJ show on every page of
// FILE decoded into a text fragment, its glyphs placed on the page; the
// library's side of the text-fragment benchmark.
#include <cstdio>

#include "fragment_support.h"
#include "radeze/bsefilestream.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    ZAZ::CObjectPtr<PDFDOC::CDocument> document =
        PDFDOC::CDocument::Open(input.Get(), PDF::CTextString(), nullptr, false);
    PDF::CDocument& pdf = *document;
    PDF::Edit::CTextHelperCache cache(nullptr);
    long long glyphs = 0;
    for (int position = 1; position <= pdf.GetPageCount(); ++position) {
        PDF::CPage page = pdf.GetPage(position);
        const PDF::CByteStreamPtr content = page.GetContent();
        if (content == nullptr) continue;
        PDF::CRect box;
        page.GetMediaBox(box);
        PDF::Edit::Peer::CFragmentParser parser(document, content.Get(), box, cache);
        PDF::CParserContext context(&pdf, page.GetResources());
        parser.ParseContent(&context, false);
        glyphs += static_cast<long long>(parser.m_glyphs.size());
        page.Unload();
    }
    std::printf("%d pages, %lld glyphs\n", pdf.GetPageCount(), glyphs);
    return 0;
}
