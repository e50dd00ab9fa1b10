// Replays the inputs the XML fuzz target once failed on, kept under
// tests/data/fuzz/xml/, through the fuzz target's own path.
#include <gtest/gtest.h>

#include "fuzz_replay.h"
#include "xml_fuzz.h"

namespace XML {
namespace {

TEST(XmlFuzzRegressionTest, KeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz" / "xml",
                                   ZAZ::Fuzzing::FuzzXmlDocument);
}

}  // namespace
}  // namespace XML
