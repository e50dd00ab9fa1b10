// zidive_pdfwrite COUNT OBJSTM FILE: writes a new file of COUNT small
// dictionaries, in groups of 100 under the catalog, with object streams when
// OBJSTM is 1; each group is stored as soon as it is complete, as a document
// stores what it has finished. qpdf_pdfwrite writes the same objects.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "radeze/bsefilestream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace {

using PDF::CObjectPtr;

constexpr int kGroupSize = 100;

CObjectPtr Name(const char* name) {
    return new PDF::CNameObject(name);
}

CObjectPtr Item(PDF::CFile& file, int index, const CObjectPtr& parent) {
    CObjectPtr item = file.CreateObject(0, 0, 0);
    item->AddEntry("Type", Name("Item"));
    item->AddEntry("Index", new PDF::CIntegerObject(index));
    const std::string label = "item " + std::to_string(index);
    item->AddEntry("Label", new PDF::CStringObject(reinterpret_cast<const unsigned char*>(label.data()),
                                                   static_cast<int>(label.size())));
    CObjectPtr rect = new PDF::CArrayObject();
    for (const double value : {0.0, 0.0, 612.5, 792.0}) rect->Add(new PDF::CRealObject(value));
    item->AddEntry("Rect", rect);
    item->AddEntry("Parent", parent);
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COUNT OBJSTM FILE\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    PDF::CFile file(nullptr);
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream =
        new ZAZ::CFileStream(argv[3], ZAZ::CFileStream::eWrite, nullptr);
    if (!file.Create(stream, PDF::CString(), std::atoi(argv[2]) != 0) || !file.SetVersion({1, 5})) return 1;

    CObjectPtr catalog = file.CreateObject(0, 0, 0);
    CObjectPtr pages = file.CreateObject(0, 0, 0);
    CObjectPtr page = file.CreateObject(0, 0, 0);
    page->AddEntry("Type", Name("Page"));
    page->AddEntry("Parent", pages);
    CObjectPtr kids = new PDF::CArrayObject();
    kids->Add(page);
    pages->AddEntry("Type", Name("Pages"));
    pages->AddEntry("Kids", kids);
    pages->AddEntry("Count", new PDF::CIntegerObject(1));
    catalog->AddEntry("Type", Name("Catalog"));
    catalog->AddEntry("Pages", pages);
    CObjectPtr groups = new PDF::CArrayObject();
    catalog->AddEntry("Groups", groups);
    file.SetRoot(catalog);

    for (int first = 0; first < count; first += kGroupSize) {
        CObjectPtr group = file.CreateObject(0, 0, 0);
        CObjectPtr items = new PDF::CArrayObject();
        for (int index = first; index < first + kGroupSize && index < count; ++index)
            items->Add(Item(file, index, group));
        group->AddEntry("Items", items);
        groups->Add(group);
        // Written and released: memory holds only the group being built.
        if (!group->Store(true)) return 1;
    }
    if (!file.StoreObject(catalog, true) || !file.Close()) return 1;
    return 0;
}
