// Feeds arbitrary bytes, opened as a PDF document, to the queued
// whole-document copier, whose copy is then read again. The path is
// queued_copy_fuzz.h's.
#include "queued_copy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzQueuedCopy(data, size);
}
