// Feeds arbitrary data to the TIFF layer as a file: its header, directory
// chain and entries, a copy of them into a new file, and PackBits coding. The
// path is tiff_fuzz.h's, which the regression test replays.
#include "tiff_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return TIFF::Fuzzing::FuzzTiffStructure(data, size);
}
