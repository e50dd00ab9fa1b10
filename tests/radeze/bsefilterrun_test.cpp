/*
 * Checks run-length coding in both directions against hand-written byte sequences, then by a round
 * trip over the shared inputs. Small factories hand the filters to the shared helpers, which feed
 * or drain them in pieces of a given size, so runs get split between calls. One test drives the
 * decoder directly, since skipping to the end byte and resetting depend on the order of calls.
 */
#include "radeze/bsefilterrun.h"

#include <gtest/gtest.h>

#include "codectests.h"

namespace ZAZ {
namespace {

using namespace Testing;

CRunLengthEncodeFilter* MakeEncoder(IByteStream* target) {
    return new CRunLengthEncodeFilter(target);
}

TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes result;
    for (const TBytes& part : parts) result.insert(result.end(), part.begin(), part.end());
    return result;
}

TEST(RunLengthFilterTest, Decodes) {
    struct Case {
        const char* name;
        TBytes encoded, decoded;
    };
    // A length byte n below 128 is followed by n + 1 literal bytes, one above 128 repeats the next
    // byte 257 - n times, and 128 ends the data. So 0xFE gives three bytes, and 127 and 129 both
    // give the longest run, 128.
    const Case cases[] = {
        {"literal and repeat", {2, 'A', 'B', 'C', 0xFE, 'D', 0x80}, {'A', 'B', 'C', 'D', 'D', 'D'}},
        {"bytes after the end are not data", {0, 'A', 0x80, 0, 'B'}, {'A'}},
        {"missing end byte", {0, 'A', 0xFF, 'B'}, {'A', 'B', 'B'}},
        {"literal cut short", {4, 'A', 'B'}, {'A', 'B'}},
        {"repeat byte missing", {0, 'A', 0xFD}, {'A'}},
        {"longest runs", Concat({{127}, Pattern(128), {129, 7, 0x80}}),
         Concat({Pattern(128), TBytes(128, 7)})},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
            CCollectingHandler handler;
            EXPECT_EQ(DecodeInPieces(
                          [&](IByteStream* source) { return new CRunLengthDecodeFilter(source, &handler); },
                          c.encoded, piece),
                      c.decoded)
                << c.name << " in pieces of " << piece;
            // Data that is cut short or lacks its end byte also counts as a normal end here: the
            // bytes decoded so far are delivered and nothing is reported.
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

// After 'A' is read, the scan passes the length byte 1 and stops at the first 0x80. Decoding again
// after the reset treats that same byte as the first of two literals.
TEST(RunLengthFilterTest, SynchronizeScansForTheEndByteAndResetStartsOver) {
    // The scan does not follow the runs: the 0x80 inside the literal run ends it.
    const CObjectPtr<CTestStream> source(new CTestStream({0, 'A', 1, 0x80, 'B', 0x80}));
    const CObjectPtr<CRunLengthDecodeFilter> decoder(new CRunLengthDecodeFilter(source, nullptr));
    unsigned char byte;
    ASSERT_EQ(decoder->Read(&byte, 1), 1u);
    EXPECT_TRUE(decoder->Synchronize());
    EXPECT_EQ(decoder->Read(&byte, 1), 0u);
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(ReadRest(decoder.Get()), (TBytes{'A', 0x80, 'B'}));

    // Without an end byte the scan runs to the end of the source, fails, and leaves nothing to
    // read.
    const CObjectPtr<CTestStream> unended(new CTestStream({1, 'A', 'B'}));
    const CObjectPtr<CRunLengthDecodeFilter> second(new CRunLengthDecodeFilter(unended, nullptr));
    EXPECT_FALSE(second->Synchronize());
    EXPECT_EQ(second->Read(&byte, 1), 0u);
}

TEST(RunLengthFilterTest, EncodesRunsOfAtMost128) {
    struct Case {
        const char* name;
        TBytes input, encoded;
    };
    const TBytes distinct = Pattern(130);
    const TBytes first128(distinct.begin(), distinct.begin() + 128),
        last2(distinct.begin() + 128, distinct.end());
    // A repeat is worth a run of its own from two equal bytes on, as "CC" shows. The 129th equal
    // byte no longer fits and goes out as a literal of one, {0, 9}.
    const Case cases[] = {
        {"empty", {}, {128}},
        {"single byte", {'A'}, {0, 'A', 128}},
        {"mixed", {'A', 'B', 'C', 'C', 'D'}, {1, 'A', 'B', 255, 'C', 0, 'D', 128}},
        {"128 equal", TBytes(128, 9), {129, 9, 128}},
        {"129 equal", TBytes(129, 9), {129, 9, 0, 9, 128}},
        {"128 distinct", first128, Concat({{127}, first128, {128}})},
        {"130 distinct", distinct, Concat({{127}, first128, {1}, last2, {128}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeWith(MakeEncoder, c.input), c.encoded) << c.name;
        // Writing byte by byte must not change the output, so an open run has to carry over from
        // one write to the next.
        EXPECT_EQ(EncodeWith(MakeEncoder, c.input, 1), c.encoded) << c.name << " byte by byte";
    }
}

// Writes of 777 bytes don't line up with runs of 128, since 777 = 6 * 128 + 9, so runs also cross
// the borders between writes.
TEST(RunLengthFilterTest, EncodedDataDecodesBack) {
    for (const auto& [name, input] : RoundTripInputs()) {
        const TBytes encoded = EncodeWith(MakeEncoder, input, 777);
        EXPECT_EQ(DecodeWith([](IByteStream* source) { return new CRunLengthDecodeFilter(source, nullptr); },
                             encoded),
                  input)
            << name;
    }
}

}  // namespace
}  // namespace ZAZ
