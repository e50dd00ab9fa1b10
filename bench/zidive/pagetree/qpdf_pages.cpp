// qpdf_pages fetch FILE | append COUNT FILE: the peer of zidive_pages on
// qpdf's library, doing the same.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// Reports failure only by exception: qpdf throws on a file it cannot open or read, and main turns
// that into exit status 1.
int Fetch(const char* path) {
    QPDF pdf;
    pdf.processFile(path);
    double area = 0;
    long long rotation = 0;
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (QPDFPageObjectHelper page : pages) {
        page.getMediaBox();
        // qpdf falls back to the media box when a page has no crop box, so a plain 612 x 792 page
        // still adds 484704 to the area.
        const QPDFObjectHandle::Rectangle crop = page.getCropBox().getArrayAsRectangle();
        area += (crop.urx - crop.llx) * (crop.ury - crop.lly);
        // Looks up the parent nodes too, since /Rotate can be inherited; a page without one yields
        // a null object and adds nothing.
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        if (rotate.isInteger()) rotation += rotate.getIntValue();
    }
    std::printf("%zu pages, %g square points, %lld degrees\n", pages.size(), area, rotation);
    return 0;
}

// A count of zero or less skips the loop, and a document without pages is still written.
int Append(int count, const char* path) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper document(pdf);
    for (int index = 0; index < count; ++index) {
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, 612, 792}));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        // The page must be an indirect object because the page tree refers to its kids by
        // reference; false adds it after the last page.
        document.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, path);
    // Writes each page dictionary as an object of its own instead of packing it into a compressed
    // object stream.
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "fetch") == 0) return Fetch(argv[2]);
        if (argc == 4 && std::strcmp(argv[1], "append") == 0) return Append(std::atoi(argv[2]), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Reached only when no command matched, so status 2 means wrong usage and 1 a failed run.
    std::fprintf(stderr, "usage: %s fetch FILE | append COUNT FILE\n", argv[0]);
    return 2;
}
