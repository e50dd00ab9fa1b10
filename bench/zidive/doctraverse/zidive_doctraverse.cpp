// Visits a PDF file whole with the document traverser, for the traversal
// benchmark:
//   zidive_doctraverse IN
// Exits with 0 when the traversal went through.
#include "content/pdfdoctraverser.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> input(
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr));
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!input->IsValid() || !document.Open(input.Get(), PDF::CTextString(), false)) return 1;
    PDF::CDocTraverser traverser(&document);
    return traverser.TraverseDocument() ? 0 : 1;
}
