// Copies a PDF file with the whole-document copier, for the copy benchmark:
//   zidive_copy IN OUT
// Exits with 0 when SaveAs wrote OUT.
#include "radeze/bsefilestream.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> output(
        new ZAZ::CFileStream(argv[2], ZAZ::CFileStream::eWrite, nullptr));
    PDF::CDocumentCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!input->IsValid() || !output->IsValid() || !copier.Open(input.Get(), PDF::CTextString())) return 1;
    return copier.SaveAs(output.Get(), PDF::CTextString(), PDF::CTextString(), -1, 128, "", "") ? 0 : 1;
}
