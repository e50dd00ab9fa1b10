// zidive_pdfwalk FILE: opens FILE and loads every object, printing how many.
#include <cstdio>

#include "pdfwalk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const long loaded = PDF::Bench::OpenAndLoadAll(argv[1], true);
    std::printf("%ld objects\n", loaded);
    return loaded < 0;
}
