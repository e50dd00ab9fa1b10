// qpdf_content FILE: the peer of zidive_content on qpdf's library, parsing
// every page's content stream into objects and counting the operators.
#include <cstdio>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// Counts operators through a callback object that qpdf calls for each parsed object; operands
// arrive there too and are passed over. One counter serves all pages, so its total covers the
// document. An exception from opening or parsing ends the run with 1 and no counts.
class CCounter : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle object) override {
        if (object.isOperator()) ++operators;
    }
    void handleEOF() override {}

    long long operators = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        QPDF pdf;
        pdf.processFile(argv[1]);
        CCounter counter;
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        // Taken by value because pages is const and parseContents is not a const method.
        for (QPDFPageObjectHelper page : pages) page.parseContents(&counter);
        std::printf("%zu pages, %lld operators\n", pages.size(), counter.operators);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
