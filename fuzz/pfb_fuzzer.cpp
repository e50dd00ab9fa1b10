// Feeds arbitrary data to the Type 1 font reader and interprets every glyph
// it reads. The path is pfb_fuzz.h's, which the regression test replays.
#include "pfb_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PFB::Fuzzing::FuzzType1Reading(data, size);
}
