// Feeds arbitrary data to the CCITT fax decoder. The first four bytes choose
// the parameters (K, Columns and the flags), the rest is the coded data; the
// rows delivered must be whole, and nothing may be read or written out of
// bounds.
//
// Built by the fuzz preset (see the README).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "radeze/bsefilterccitt.h"
#include "radeze/bsememorystream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    ZAZ::CCCITTParameters parameters;
    const int ks[] = {-1, 0, 1, 4, 2000};
    parameters.m_k = ks[data[0] % 5];
    parameters.m_columns = (data[1] | (data[2] & 0x0F) << 8);
    parameters.m_endOfLine = data[3] & 1;
    parameters.m_endOfBlock = data[3] & 2;
    parameters.m_encodedByteAlign = data[3] & 4;
    parameters.m_rowAlign = data[3] & 8;
    parameters.m_lsbFirst = data[3] & 16;
    parameters.m_blackIs1 = data[3] & 32;
    parameters.m_damagedRowsBeforeError = data[3] >> 6;
    parameters.m_rows = data[2] >> 4;

    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(new ZAZ::CMemoryStream(0, 4096));
    source->Write(data + 4, static_cast<unsigned long>(size - 4));
    source->Reset();
    const ZAZ::CObjectPtr<ZAZ::CCCITTFaxDecodeFilter> decoder(
        new ZAZ::CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    const unsigned long bytesPerRow = parameters.m_columns > 0 ? (parameters.m_columns + 7) / 8 : 1;
    std::vector<unsigned char> buffer(bytesPerRow * 3 + 1);
    // Reads end inside rows; the data end after a whole row.
    unsigned long long total = 0;
    for (int reads = 0; reads < 10000; ++reads) {
        const unsigned long got = decoder->Read(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (got == 0) {
            if (total % bytesPerRow != 0) std::abort();
            break;
        }
        total += got;
    }
    decoder->Synchronize();
    return 0;
}
