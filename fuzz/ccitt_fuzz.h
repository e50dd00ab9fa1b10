// The CCITT fax decoding path that ccitt_fuzzer feeds and the regression test
// replays. The first four bytes choose the parameters (K, Columns, Rows and
// the flags), the rest is the coded data. Reads may end inside rows, but the
// data end after a whole row, and nothing may be read or written out of
// bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "radeze/bsefilterccitt.h"
#include "radeze/bsememorystream.h"

namespace ZAZ::Fuzzing {

// Reads of three rows each: enough to cross many rows without letting a
// stream of empty rows run for long.
constexpr int kMaxCCITTReads = 10000;

inline int FuzzCCITTDecoding(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    CCCITTParameters parameters;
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

    const CObjectPtr<CMemoryStream> source(new CMemoryStream(0, 4096));
    source->Write(data + 4, static_cast<unsigned long>(size - 4));
    source->Reset();
    const CObjectPtr<CCCITTFaxDecodeFilter> decoder(new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    const unsigned long bytesPerRow = parameters.m_columns > 0 ? (parameters.m_columns + 7) / 8 : 1;
    std::vector<unsigned char> buffer(bytesPerRow * 3 + 1);
    unsigned long long total = 0;
    for (int reads = 0; reads < kMaxCCITTReads; ++reads) {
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

}  // namespace ZAZ::Fuzzing
