// Feeds arbitrary bytes, opened as a PDF file, to the walk that types the
// whole object graph from the catalog through the typed schema. The path is
// schema_walk_fuzz.h's.
#include "schema_walk_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzSchemaWalk(data, size);
}
