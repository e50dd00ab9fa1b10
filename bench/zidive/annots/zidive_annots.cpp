// The library's side of the annotation benchmark: the file named opened,
// every page's annotations loaded into their objects, each marked changed
// and stored back into its dictionary. Prints the number of annotations.
#include <cstdio>

#include "radeze/bsefilestream.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfdocument.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zidive_annots FILE\n");
        return 2;
    }
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr);
    if (!document.Open(stream, PDF::CTextString(), false)) return 1;
    long stored = 0;
    for (int position = 1; position <= document.GetPageCount(); ++position) {
        PDF::CPage_new* page = document.GetPageNew(document.GetPage(position));
        if (page == nullptr) continue;
        for (int index = 0; index < page->GetAnnotCount(); ++index) {
            PDF::CAnnotation* annotation = page->GetAnnot(index);
            annotation->SetModified(true);
            if (annotation->Store(nullptr) != nullptr) ++stored;
        }
    }
    std::printf("%ld\n", stored);
    // Opened for reading, the changed document has nowhere to go: its close
    // answers false, which says nothing of the annotations.
    document.Close();
    return stored > 0 ? 0 : 1;
}
