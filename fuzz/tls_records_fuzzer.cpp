// Feeds arbitrary bytes to a TLS client as its server's records.
// Built by the fuzz preset (see the README).
#include "tls_records_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ZAZ::Fuzzing::FuzzTlsRecords(data, size);
}
