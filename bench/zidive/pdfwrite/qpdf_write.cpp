// qpdf_pdfwrite COUNT OBJSTM FILE: the peer of zidive_pdfwrite on qpdf's
// library, writing the same objects.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

namespace {

// Must equal the constant of the same name in zidive_write.cpp, or the two programs write
// different objects. A COUNT of 250 gives groups of 100, 100 and 50.
constexpr int kGroupSize = 100;

// The parent must already be indirect: its handle then goes into the item as a reference, and the
// cycle from group to item and back can be written.
QPDFObjectHandle Item(QPDF& pdf, int index, QPDFObjectHandle& parent) {
    QPDFObjectHandle item = QPDFObjectHandle::newDictionary();
    item.replaceKey("/Type", QPDFObjectHandle::newName("/Item"));
    item.replaceKey("/Index", QPDFObjectHandle::newInteger(index));
    item.replaceKey("/Label", QPDFObjectHandle::newString("item " + std::to_string(index)));
    QPDFObjectHandle rect = QPDFObjectHandle::newArray();
    // One decimal place is enough to keep 612.5 exact.
    for (const double value : {0.0, 0.0, 612.5, 792.0}) rect.appendItem(QPDFObjectHandle::newReal(value, 1));
    item.replaceKey("/Rect", rect);
    item.replaceKey("/Parent", parent);
    return pdf.makeIndirectObject(item);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COUNT OBJSTM FILE\n", argv[0]);
        return 2;
    }
    try {
        // Text that is not a number counts as 0, which still writes a file, with an empty /Groups
        // array.
        const int count = std::atoi(argv[1]);
        QPDF pdf;
        pdf.emptyPDF();
        // emptyPDF has already made a catalog with a page tree, so only its /Kids and /Count are
        // replaced here.
        QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page = pdf.makeIndirectObject(page);
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        kids.appendItem(page);
        pages.replaceKey("/Kids", kids);
        pages.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        QPDFObjectHandle groups = QPDFObjectHandle::newArray();
        for (int first = 0; first < count; first += kGroupSize) {
            // Made indirect while still empty, so that the items can refer to it; /Items is added
            // below through the same handle, which shares the object.
            QPDFObjectHandle group = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            QPDFObjectHandle items = QPDFObjectHandle::newArray();
            for (int index = first; index < first + kGroupSize && index < count; ++index)
                items.appendItem(Item(pdf, index, group));
            group.replaceKey("/Items", items);
            groups.appendItem(group);
        }
        pdf.getRoot().replaceKey("/Groups", groups);
        QPDFWriter writer(pdf, argv[3]);
        writer.setObjectStreamMode(std::atoi(argv[2]) != 0 ? qpdf_o_generate : qpdf_o_disable);
        // Object streams came with PDF 1.5. The minimum is set in both modes, matching the version
        // the peer sets.
        writer.setMinimumPDFVersion("1.5");
        // The whole object graph is in memory until this call, whereas the peer stores and
        // releases each group as it goes.
        writer.write();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
