// Replays the inputs the RDF/XML fuzz target once failed on, kept under
// tests/data/fuzz/rdf/, through the fuzz target's own path.
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "rdf_fuzz.h"

namespace RDF {
namespace {

TEST(RdfFuzzRegressionTest, KeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "rdf",
                                   ZAZ::Fuzzing::FuzzRdfXml);
}

}  // namespace
}  // namespace RDF
