// The library's side of the flattening benchmark: every page of the file
// named copied into a new output with annotations, form fields and links
// drawn into the page content, the pages appended and the output written to
// the second file. Prints the number of pages.
#include <cstdio>

#include "radeze/bsefilestream.h"
#include "zidive/gtl/gtlcopier.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zidive_flatten FILE OUT\n");
        return 2;
    }
    const ZAZ::CObjectPtr<ZAZ::CFileStream> in =
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr);
    const ZAZ::CObjectPtr<ZAZ::CFileStream> out =
        new ZAZ::CFileStream(argv[2], ZAZ::CFileStream::eWrite, nullptr);
    ZAZ::CObjectPtr<PDF::GTL::COutputDocument> output(
        new PDF::GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
    ZAZ::CObjectPtr<PDF::GTL::CInputDocument> input(
        new PDF::GTL::CInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
    if (!output->PDF::CDocument::Create(out.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false) ||
        !input->Open(in.Get(), nullptr, PDF::CTextString(), false, false))
        return 1;
    ZAZ::CObjectArray<PDF::CObject*> pages;
    const unsigned flags = PDF::eFlattenAnnotations | PDF::eFlattenFormFields | PDF::eFlattenLinks |
                           PDF::eFlattenSignedSignatures | PDF::eFlattenUnsignedSignatures;
    if (!output->CopyPages(input.Get(), 1, input->GetPageCount(), flags, pages)) return 1;
    for (int index = 0; index < pages.size(); ++index) {
        const ZAZ::CObjectPtr<PDFDOC::CPage> page(
            new PDFDOC::CPage(output.Get(), PDF::CPage(PDF::CObjectPtr(pages[index]))));
        PDF::GTL::CPage copied(page, output.Get(), PDF::GTL::eContentEnclose);
        if (!output->AppendPage(copied)) return 1;
    }
    input->Close();
    if (!output->Close()) return 1;
    std::printf("%d\n", pages.size());
    return 0;
}
