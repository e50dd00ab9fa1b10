// Feeds arbitrary data to the readers of installed fonts: the cache file of a
// font folder, and a font file with its collection header and fonts.
// The path is fontcache_fuzz.h's, which the regression test replays.
#include "fontcache_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzFontCache(data, size);
}
