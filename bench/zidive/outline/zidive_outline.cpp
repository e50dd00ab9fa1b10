// The library's side of the outline benchmark: the file named opened and its
// whole outline walked, each item's title, open count and destination page
// read. Prints the number of items.
#include <cstdio>

#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoutline.h"

namespace {

long Walk(PDF::COutline& node, PDF::CDocument& document, long& titles) {
    long items = 0;
    for (PDF::COutlineItem* item = node.GetFirst(); item != nullptr; item = item->GetNext()) {
        for (const unsigned short* unit = item->GetTitle(); *unit != 0; ++unit) ++titles;
        item->GetOpenCount();
        item->GetDestination(&document).GetPage(&document);
        items += 1 + Walk(*item, document, titles);
    }
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zidive_outline FILE\n");
        return 2;
    }
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(argv[1], ZAZ::CFileStream::eRead, nullptr);
    if (!document.Open(stream, PDF::CTextString(), false)) return 1;
    long titles = 0;
    const long items = Walk(*document.GetOutlines(), document, titles);
    std::printf("%ld\n", items);
    document.Close();
    return items > 0 ? 0 : 1;
}
