// Helpers shared by the codec filter tests: an error handler that records the
// codes reported to it, and encoding or decoding a whole byte string.
#pragma once

#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bseobject.h"
#include "teststreams.h"

namespace ZAZ::Testing {

// Keeps the code of every error reported to it, warnings included.
class CRecordingErrorHandler : public CErrorHandler {
public:
    CRecordingErrorHandler() { SetReportThreshold(kReportAll); }

    std::vector<TPDFErrorCode> m_codes;

protected:
    void OnReport(TPDFErrorCode code, va_list) override { m_codes.push_back(code); }
    void DoReportError(CContextError* error, bool& keep) override {
        m_codes.push_back(error->GetErrorCode());
        keep = false;
    }
};

inline TBytes ToBytes(const std::string& text) { return TBytes(text.begin(), text.end()); }
inline std::string ToText(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes `input` through an encoder made by `make(target)` in pieces of
// `piece` bytes and returns what reached the target once the encoder is gone.
template <class TMake>
TBytes EncodeAll(TMake make, const TBytes& input, size_t piece = 1000) {
    const CObjectPtr<CTestStream> target(new CTestStream());
    {
        const CObjectPtr<IBasicStream<unsigned char>> encoder(make(target.Get()));
        for (size_t done = 0; done < input.size(); done += piece) {
            const unsigned long size = static_cast<unsigned long>(std::min(piece, input.size() - done));
            EXPECT_EQ(encoder->Write(input.data() + done, size), size);
        }
    }
    return target->m_data;
}

// Decodes `encoded` through a decoder made by `make(source)`, the source
// handing out at most `perRead` bytes per read, the decoder read in pieces of
// `piece` bytes.
template <class TMake>
TBytes DecodeAll(TMake make, const TBytes& encoded, size_t piece = 1000, size_t perRead = ~size_t{0}) {
    const CObjectPtr<CTestStream> source(new CTestStream(encoded));
    source->m_maxPerRead = perRead;
    const CObjectPtr<IBasicStream<unsigned char>> decoder(make(source.Get()));
    return ReadRest(decoder.Get(), piece);
}

struct DecodeCase {
    std::string encoded;
    TBytes decoded;
    std::vector<TPDFErrorCode> codes;
};

// Decodes every case, with the source and the reads handing over 1, 3 and
// 1000 bytes at a time, and checks the bytes and the codes reported to the
// context given to `make(source, context)`.
template <class TMake, size_t N>
void ExpectDecodes(TMake make, const DecodeCase (&cases)[N]) {
    for (const DecodeCase& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
            CRecordingErrorHandler handler;
            const TBytes decoded = DecodeAll([&](IBasicStream<unsigned char>* source) { return make(source, &handler); },
                                             ToBytes(c.encoded), piece, piece);
            EXPECT_EQ(decoded, c.decoded) << c.encoded << " in pieces of " << piece;
            EXPECT_EQ(handler.m_codes, c.codes) << c.encoded << " in pieces of " << piece;
        }
    }
}

// Inputs every encoder must carry through unchanged.
inline std::vector<TBytes> RoundTripInputs() {
    TBytes runs;
    for (int length : {1, 2, 3, 127, 128, 129, 130, 300})
        runs.insert(runs.end(), static_cast<size_t>(length), static_cast<unsigned char>(length));
    TBytes random(5000);
    unsigned state = 12345;
    for (auto& byte : random) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return {TBytes{}, TBytes{0}, TBytes{0xFF}, TBytes(9, 0), runs, random, Pattern(1 << 20)};
}

}  // namespace ZAZ::Testing
