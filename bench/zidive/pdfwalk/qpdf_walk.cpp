// qpdf_pdfwalk FILE: the peer of zidive_pdfwalk on qpdf's library. Opens FILE
// and parses every object of its cross-reference table, printing how many.
#include <cstdio>
#include <exception>
#include <qpdf/QPDF.hh>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        QPDF pdf;
        pdf.processFile(argv[1]);
        long loaded = 0;
        for (auto& object : pdf.getAllObjects()) {
            // The type is known only once the object is parsed.
            loaded += object.getTypeCode() != ::ot_uninitialized;
        }
        std::printf("%ld objects\n", loaded);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
