// Table-driven decoding for the tests of the text and run-length codecs: every
// case is decoded with the source and the reads handing over a few bytes at a
// time and all at once.
#pragma once

#include <string>
#include <vector>

#include "codec_test_support.h"

namespace ZAZ::Testing {

inline std::string ToText(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Everything a new decoder delivers for `encoded` when the source hands out
// and the decoder is read `piece` bytes at a time.
inline TBytes DecodeInPieces(const TMakeDecoder& make, const TBytes& encoded, size_t piece) {
    const CObjectPtr<CTestStream> source(new CTestStream(encoded));
    source->m_maxPerRead = piece;
    const CObjectPtr<IByteStream> decoder(make(source));
    return ReadRest(decoder, piece);
}

struct DecodeCase {
    std::string encoded;
    TBytes decoded;
    std::vector<TPDFErrorCode> codes;
};

// Checks the bytes and the codes reported to the context given to
// `make(source, context)`.
template <class TMake, size_t N>
void ExpectDecodes(TMake make, const DecodeCase (&cases)[N]) {
    for (const DecodeCase& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
            CCollectingHandler handler;
            const TBytes decoded = DecodeInPieces([&](IByteStream* source) { return make(source, &handler); },
                                                  BytesOf(c.encoded), piece);
            EXPECT_EQ(decoded, c.decoded) << c.encoded << " in pieces of " << piece;
            EXPECT_EQ(ReportedCodes(handler), c.codes) << c.encoded << " in pieces of " << piece;
        }
    }
}

}  // namespace ZAZ::Testing
