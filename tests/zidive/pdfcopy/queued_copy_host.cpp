// Copies a PDF file whole with one of the whole-document copiers, for the
// checks that compare the queued copies with the tools and with the
// recursive copier's, and for the copy benchmark:
//   queued_copy_host queued|context|recursive IN OUT
// Exits with 0 when SaveAs wrote OUT, 1 when it failed, 2 on bad arguments.
#include <cstring>

#include "radeze/bsefilestream.h"
#include "zidive/pdfcopy/pdfcontextcopier.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"

namespace {

template <class TCopier>
int Copy(const char* in, const char* out) {
    const ZAZ::CObjectPtr<ZAZ::CFileStream> input(new ZAZ::CFileStream(in, ZAZ::CFileStream::eRead, nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> output(
        new ZAZ::CFileStream(out, ZAZ::CFileStream::eWrite, nullptr));
    TCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!input->IsValid() || !output->IsValid() || !copier.Open(input.Get(), PDF::CTextString())) return 1;
    return copier.SaveAs(output.Get(), PDF::CTextString(), PDF::CTextString(), -1, 128, "", "") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    if (std::strcmp(argv[1], "queued") == 0)
        return Copy<PDF::CDocumentCopierT<PDF::CObjectCopierNonRec>>(argv[2], argv[3]);
    if (std::strcmp(argv[1], "context") == 0)
        return Copy<PDF::CContextDocumentCopierNonRec>(argv[2], argv[3]);
    if (std::strcmp(argv[1], "recursive") == 0) return Copy<PDF::CDocumentCopier>(argv[2], argv[3]);
    return 2;
}
