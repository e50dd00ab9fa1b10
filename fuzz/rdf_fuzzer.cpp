// Feeds arbitrary bytes to the RDF/XML reader: XML parsed, its RDF read into
// a graph and the graph walked. The path is rdf_fuzz.h's, which the
// regression test replays.
#include "rdf_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzRdfXml(data, size);
}
