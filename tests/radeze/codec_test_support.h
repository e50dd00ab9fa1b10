// Helpers shared by the tests of the codec filters: running bytes through an
// encoder or a decoder, the codes a filter reported, and test inputs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bsefile_test_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilter.h"
#include "teststreams.h"

namespace ZAZ::Testing {

using CCollectingHandler = filetest::CCollectingHandler;
using TMakeEncoder = std::function<IByteStream*(IByteStream* target)>;
using TMakeDecoder = std::function<IByteStream*(IByteStream* source)>;

// Writes `input` through a new encoder in pieces of `piece` bytes and returns
// what reached the target once the encoder was released.
inline TBytes EncodeWith(const TMakeEncoder& make, const TBytes& input, size_t piece = 4096) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    {
        const CObjectPtr<IByteStream> encoder(make(target));
        for (size_t at = 0; at < input.size(); at += piece) {
            const unsigned long size = static_cast<unsigned long>(std::min(piece, input.size() - at));
            EXPECT_EQ(encoder->Write(input.data() + at, size), size);
        }
    }
    return target->m_data;
}

// Everything a new decoder delivers for `encoded`, read `piece` bytes at a time.
inline TBytes DecodeWith(const TMakeDecoder& make, const TBytes& encoded, size_t piece = 1000) {
    const CObjectPtr<CTestStream> source(new CTestStream(encoded));
    const CObjectPtr<IByteStream> decoder(make(source));
    return ReadRest(decoder, piece);
}

// The codes reported to a handler, in order.
inline std::vector<TPDFErrorCode> ReportedCodes(const CCollectingHandler& handler) {
    std::vector<TPDFErrorCode> codes;
    for (const auto& error : handler.errors) codes.push_back(error->GetErrorCode());
    return codes;
}

inline TBytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    TBytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Random byte strings, and copies of `valid` with bits flipped and the end
// cut off, each paired with a read size: input a decoder must survive.
struct CDamagedInput {
    TBytes bytes;
    size_t piece;
};

inline std::vector<CDamagedInput> DamagedInputs(const TBytes& valid, int count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<CDamagedInput> inputs;
    for (int round = 0; round < count; ++round) {
        TBytes bytes = round % 3 == 0 ? RandomBytes(generator() % 5000, seed + round) : valid;
        if (round % 3 != 0 && !bytes.empty()) {
            for (int flips = 1 + static_cast<int>(generator() % 8); flips > 0; --flips)
                bytes[generator() % bytes.size()] ^= static_cast<unsigned char>(1u << (generator() % 8));
            if (round % 3 == 2) bytes.resize(generator() % (bytes.size() + 1));
        }
        inputs.push_back({std::move(bytes), 1 + generator() % 5000});
    }
    return inputs;
}

// A decoder that produces whole rows, read in pieces, sought and skipped to
// offsets inside rows, delivers what it delivers read whole (`expected`); so
// does a buffered input stream placed on it, which seeks it to its windows.
inline void ExpectReadsInsideRows(IByteStream* decoder, const TBytes& expected) {
    ASSERT_GT(expected.size(), 40u);
    const auto from = [&expected](long offset) { return TBytes(expected.begin() + offset, expected.end()); };
    EXPECT_EQ(ReadRest(decoder, 7), expected);
    ASSERT_TRUE(decoder->Seek(25));
    EXPECT_EQ(decoder->Tell(), 25);
    EXPECT_EQ(ReadRest(decoder), from(25));
    ASSERT_TRUE(decoder->Reset());
    unsigned char head[3];
    ASSERT_EQ(decoder->Read(head, 3), 3u);
    ASSERT_TRUE(decoder->Skip(30));
    EXPECT_EQ(ReadRest(decoder), from(33));
    ASSERT_TRUE(decoder->Reset());
    const CObjectPtr<CBufferedInputStream> buffered(
        new CBufferedInputStream(CObjectPtr<IByteStream>(decoder), false, kNeutralBufferSize));
    ASSERT_TRUE(buffered->Seek(25));
    EXPECT_EQ(ReadRest(buffered), from(25));
}

inline TBytes BytesOf(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

// Inputs every encoder must carry through unchanged.
struct CRoundTripInput {
    std::string name;
    TBytes bytes;
};

inline std::vector<CRoundTripInput> RoundTripInputs() {
    TBytes runs;
    for (int run = 1; run < 300; run += 7)
        runs.insert(runs.end(), static_cast<size_t>(run), static_cast<unsigned char>(run));
    TBytes text;
    for (int line = 0; text.size() < 100000; ++line) {
        const std::string row = "BT /F1 12 Tf " + std::to_string(line % 97) + " 0 Td (Hello) Tj ET\n";
        text.insert(text.end(), row.begin(), row.end());
    }
    return {
        {"Empty", {}},
        {"OneByte", {0x2A}},
        {"Runs", runs},
        {"Text", text},
        {"Random", RandomBytes(20000, 1)},
        {"OneMegabyte", Pattern(1 << 20)},
    };
}

}  // namespace ZAZ::Testing
