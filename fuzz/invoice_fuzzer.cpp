// Feeds arbitrary bytes, read as the XML of an invoice, to the invoice
// recognition and to attaching it to a PDF/A-3 document. The path is
// invoice_fuzz.h's.
#include "invoice_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PDF::Fuzzing::FuzzInvoice(data, size);
}
