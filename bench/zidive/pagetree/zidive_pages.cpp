// zidive_pages fetch FILE: opens FILE as a document and fetches every page by
// its position, reading its media box, crop box and rotation and letting the
// page go again.
// zidive_pages walk FILE: opens FILE as a format-neutral document and walks
// its pages with the page extractor, reading the five boxes and the rotation
// of each.
// zidive_pages append COUNT FILE: creates a new document in FILE and appends
// COUNT pages of US Letter size to it, one after the other.
// qpdf_pages does the same on qpdf's library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/pdfbtree.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace {

using PDF::CDocument;

int Fetch(const char* path) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr);
    if (!document.Open(stream, PDF::CTextString(), false)) return 1;
    PDF::CBTree& tree = *document.GetPageTree();
    const int count = tree.GetPageCount();
    double area = 0;
    int rotation = 0;
    for (int position = 1; position <= count; ++position) {
        PDF::CPage page(tree.GetPage(position));
        if (page == nullptr) return 1;
        PDF::CRect media, crop;
        page.GetMediaBox(media);
        page.GetCropBox(crop);
        area += (crop.right - crop.left) * (crop.top - crop.bottom);
        rotation += page.GetRotate();
        // Read and done with: its value need not stay in memory.
        page.Unload();
    }
    std::printf("%d pages, %g square points, %d degrees\n", count, area, rotation);
    return document.Close() ? 0 : 1;
}

int Walk(const char* path) {
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr);
    ZAZ::CObjectPtr<PDFDOC::CDocument> document;
    try {
        document = PDFDOC::CDocument::Open(stream, PDF::CTextString(), nullptr, false);
    } catch (const PDF::CError&) {
        return 1;
    }
    const auto pages = document->GetPageExtractor(nullptr);
    int count = 0, rotation = 0;
    double area = 0;
    for (auto page = pages->GetNext(); page != nullptr; page = pages->GetNext(), ++count) {
        ZAZ::CRect media, crop, trim, bleed, art;
        page->GetMediaBox(media);
        page->GetCropBox(crop);
        page->GetTrimBox(trim);
        page->GetBleedBox(bleed);
        page->GetArtBox(art);
        area += (crop.right - crop.left) * (crop.top - crop.bottom) +
                (art.right - art.left) * (art.top - art.bottom);
        rotation += page->GetRotate();
    }
    std::printf("%d pages, %g square points, %d degrees\n", count, area, rotation);
    return document->Close() ? 0 : 1;
}

int Append(int count, const char* path) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    const PDF::CByteStreamPtr stream = new ZAZ::CFileStream(path, ZAZ::CFileStream::eWrite, nullptr);
    if (!document.Create(stream, PDF::CTextString(), PDF::CTextString(), -1, 0, nullptr, nullptr,
                         PDF::CString(), false))
        return 1;
    PDF::CBTree& tree = *document.GetPageTree();
    for (int index = 0; index < count; ++index) {
        PDF::CObjectPtr page = tree.CreatePage();
        PDF::CPage(page).SetMediaBox(PDF::CRect(0, 0, 612, 792));
        if (tree.AddPage(page, -1) != index + 2) return 1;
    }
    return document.Close() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "fetch") == 0) return Fetch(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "walk") == 0) return Walk(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "append") == 0) return Append(std::atoi(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: %s fetch FILE | walk FILE | append COUNT FILE\n", argv[0]);
    return 2;
}
