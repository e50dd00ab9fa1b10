/*
 * Checks the readers that turn bytes into 16-bit or 32-bit units and back in a stated byte order.
 * Decode and Encode wrap an in-memory source in a reader and drain it in pieces, so that one table
 * of cases serves both directions. The decoder holds back the bytes of an incomplete unit between
 * reads, and several tests follow those pending bytes through short reads, Skip, Reset and the end
 * of the source. Others check that lengths, positions and buffer sizes are converted between bytes
 * and units. The 32-bit cases need a wchar_t of four bytes.
 */
#include "radeze/bsefilterbyteorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec_test_support.h"
#include "unitstreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::CUnitStream;
using Testing::ReadAllUnits;
using Testing::TBytes;
using THandler = Testing::CCollectingHandler;
using TUnits16 = std::vector<unsigned short>;
using TUnits32 = std::vector<wchar_t>;

template <class T>
std::vector<T> Decode(TByteOrder order, const TBytes& bytes, size_t piece = 100) {
    CObjectPtr<CTestStream> source = new CTestStream(bytes);
    auto reader = CByteOrderDecodeReader<T>::Create(order, source, nullptr);
    return ReadAllUnits<T>(reader, piece);
}

template <class T>
TBytes Encode(TByteOrder order, const std::vector<T>& units, size_t piece = 100) {
    CObjectPtr<CUnitStream<T>> source = new CUnitStream<T>(units);
    auto reader = CByteOrderEncodeReader<T>::Create(order, source, nullptr);
    return ReadAllUnits<unsigned char>(reader, piece);
}

struct Case16 {
    TByteOrder order;
    TBytes bytes;
    TUnits16 units;
};
struct Case32 {
    TByteOrder order;
    TBytes bytes;
    TUnits32 units;
};

// The same four bytes read in both orders show the swap. Surrogates and 0xFFFE pass as plain
// numbers: the readers neither join pairs nor look for a byte order mark.
const Case16 kCases16[] = {
    {eBigEndian, {0x00, 0x41, 0x00, 0x42}, {0x0041, 0x0042}},
    {eLittleEndian, {0x00, 0x41, 0x00, 0x42}, {0x4100, 0x4200}},
    {eBigEndian, {0xD8, 0x3D, 0xDE, 0x00, 0xFF, 0xFE}, {0xD83D, 0xDE00, 0xFFFE}},
    {eLittleEndian, {0x3D, 0xD8, 0x00, 0xDE, 0xFE, 0xFF}, {0xD83D, 0xDE00, 0xFFFE}},
};
const Case32 kCases32[] = {
    {eLittleEndian, {0x41, 0x00, 0x00, 0x00}, {0x41}},
    {eBigEndian, {0x00, 0x00, 0x00, 0x41}, {0x41}},
    {eBigEndian, {0x00, 0x01, 0xF6, 0x00, 0x00, 0x10, 0xFF, 0xFF}, {0x1F600, 0x10FFFF}},
    {eLittleEndian, {0x00, 0xF6, 0x01, 0x00, 0xFF, 0xFF, 0x10, 0x00}, {0x1F600, 0x10FFFF}},
};

TEST(ByteOrderReaderTest, UnitsOfBothWidthsInBothOrders) {
    for (const Case16& c : kCases16) {
        EXPECT_EQ(Decode<unsigned short>(c.order, c.bytes), c.units) << "order " << int(c.order);
        EXPECT_EQ(Encode<unsigned short>(c.order, c.units), c.bytes) << "order " << int(c.order);
        // One unit per read on both sides.
        EXPECT_EQ(Decode<unsigned short>(c.order, c.bytes, 1), c.units);
        // Two bytes hold exactly one 16-bit unit; a smaller piece would deliver nothing, as the
        // encoder writes no partial units.
        EXPECT_EQ(Encode<unsigned short>(c.order, c.units, 2), c.bytes);
    }
    for (const Case32& c : kCases32) {
        EXPECT_EQ(Decode<wchar_t>(c.order, c.bytes), c.units) << "order " << int(c.order);
        EXPECT_EQ(Encode<wchar_t>(c.order, c.units), c.bytes) << "order " << int(c.order);
        EXPECT_EQ(Decode<wchar_t>(c.order, c.bytes, 1), c.units);
        EXPECT_EQ(Encode<wchar_t>(c.order, c.units, 4), c.bytes);
    }
}

TEST(ByteOrderReaderTest, OnlyStatedOrdersMakeReaders) {
    CObjectPtr<CTestStream> bytes = new CTestStream({1, 2});
    CObjectPtr<CUnitStream<wchar_t>> units = new CUnitStream<wchar_t>({1});
    for (int order : {0, 3, 255}) {
        // An unknown order gives a null pointer, unlike a missing source, which gives a reader
        // that is merely invalid.
        EXPECT_EQ(CByteOrderDecodeReader<unsigned short>::Create(TByteOrder(order), bytes, nullptr), nullptr);
        EXPECT_EQ(CByteOrderDecodeReader<wchar_t>::Create(TByteOrder(order), bytes, nullptr), nullptr);
        EXPECT_EQ(CByteOrderEncodeReader<wchar_t>::Create(TByteOrder(order), units, nullptr), nullptr);
    }
}

TEST(ByteOrderReaderTest, SourceEndingInsideAUnitIsReportedOnEveryRead) {
    THandler handler;
    CObjectPtr<CTestStream> source = new CTestStream({0x41, 0x00, 0x42, 0x00, 0x43});
    auto reader = CByteOrderDecodeReader<unsigned short>::Create(eLittleEndian, source, &handler);
    unsigned short units[4] = {};
    // Five bytes make two units and leave 0x43 pending. That is no error yet, since more bytes
    // could still follow.
    ASSERT_EQ(reader->Read(units, 4), 2u);
    EXPECT_EQ(units[0], 0x41);
    EXPECT_EQ(units[1], 0x42);
    EXPECT_TRUE(handler.errors.empty());
    // Now the source has nothing to add to the pending byte, so the read reports it. The byte
    // stays pending, and the next read reports again.
    EXPECT_EQ(reader->Read(units, 4), 0u);
    EXPECT_EQ(reader->Read(units, 4), 0u);
    EXPECT_EQ(Testing::ReportedCodes(handler), (std::vector<TPDFErrorCode>{0x80300040, 0x80300040}));
}

TEST(ByteOrderReaderTest, EvenSourceEndsWithoutReport) {
    THandler handler;
    CObjectPtr<CTestStream> source = new CTestStream({0, 0, 0, 0x41});
    auto reader = CByteOrderDecodeReader<wchar_t>::Create(eBigEndian, source, &handler);
    EXPECT_EQ(ReadAllUnits<wchar_t>(reader), TUnits32{0x41});
    EXPECT_TRUE(handler.errors.empty());
}

TEST(ByteOrderReaderTest, BytesOfAnIncompleteUnitWaitForTheNextRead) {
    THandler handler;
    CObjectPtr<CTestStream> source = new CTestStream({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE});
    // With one byte per source read, a unit takes four calls. The first three return 0 although
    // the source has not ended, so a 0 from this reader does not prove the end.
    source->m_maxPerRead = 1;
    auto reader = CByteOrderDecodeReader<wchar_t>::Create(eBigEndian, source, &handler);
    wchar_t unit = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader->Read(&unit, 1), 0u) << "byte " << i;
    EXPECT_EQ(reader->Read(&unit, 1), 1u);
    EXPECT_EQ(unit, 0x12345678);
    EXPECT_TRUE(handler.errors.empty());

    source->m_maxPerRead = 100;
    wchar_t units[2] = {};
    EXPECT_EQ(reader->Read(units, 2), 0u);  // three bytes, then the end
    EXPECT_EQ(reader->Read(units, 2), 0u);
    // A single report from two reads: the first still received three bytes, and the second
    // received none while they were pending.
    EXPECT_EQ(Testing::ReportedCodes(handler), (std::vector<TPDFErrorCode>{0x80300040}));
}

TEST(ByteOrderReaderTest, PendingBytesCountTowardsSkipAndResetDropsThem) {
    CObjectPtr<CTestStream> source = new CTestStream({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    source->m_maxPerRead = 3;
    auto reader = CByteOrderDecodeReader<unsigned short>::Create(eBigEndian, source, nullptr);
    unsigned short units[2] = {};
    ASSERT_EQ(reader->Read(units, 2), 1u);  // 00 01, with 02 pending
    ASSERT_TRUE(reader->Skip(2));           // 02 03 04: the pending byte and three more
    // Two units are four bytes. The pending byte counts as one of them, so the source moves by
    // three, from 3 to 6.
    EXPECT_EQ(source->m_position, 6u);
    ASSERT_EQ(reader->Read(units, 2), 1u);  // 06 07, with 08 pending
    EXPECT_EQ(units[0], 0x0607);
    EXPECT_TRUE(reader->Skip(0));  // keeps 08 pending
    // The source now gives a single byte, which can complete a unit only together with the 08 kept
    // from before.
    source->m_maxPerRead = 1;
    ASSERT_EQ(reader->Read(units, 1), 1u);
    EXPECT_EQ(units[0], 0x0809);

    ASSERT_TRUE(reader->Reset());
    ASSERT_EQ(reader->Read(units, 1), 0u);  // 00 pending
    ASSERT_TRUE(reader->Reset());
    source->m_maxPerRead = 100;
    ASSERT_EQ(reader->Read(units, 2), 2u);
    // Had the 00 pending before Reset survived, the bytes would pair up as 00 00 and 01 02, and
    // this unit would be 0x0102.
    EXPECT_EQ(units[1], 0x0203);
    ASSERT_TRUE(reader->Seek(4));
    EXPECT_EQ(source->m_position, 8u);
    EXPECT_EQ(reader->Tell(), 4);
}

TEST(ByteOrderReaderTest, LengthsPositionsAndBufferSizesInUnits) {
    CObjectPtr<CTestStream> bytes = new CTestStream(TBytes(7));
    bytes->m_preferred = 9;
    auto decoder = CByteOrderDecodeReader<unsigned short>::Create(eLittleEndian, bytes, nullptr);
    // Conversion to units rounds down: 7 bytes hold 3 whole units, a preferred 9 bytes becomes 4
    // units, and byte position 5 becomes unit 2.
    EXPECT_EQ(decoder->GetLength(), 3);
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 4u);
    bytes->m_position = 5;
    EXPECT_EQ(decoder->Tell(), 2);
    EXPECT_TRUE(decoder->IsSeekable());
    bytes->m_lengthKnown = false;
    // The mark for an unknown length is passed on as it is, not halved; the encoder below does not
    // double it either.
    EXPECT_EQ(decoder->GetLength(), -1);

    CObjectPtr<CUnitStream<unsigned short>> units = new CUnitStream<unsigned short>({1, 2, 3});
    units->m_preferred = 10;
    units->m_position = 1;
    auto encoder = CByteOrderEncodeReader<unsigned short>::Create(eBigEndian, units, nullptr);
    // The encoder multiplies instead: 3 units are 6 bytes, position 1 is byte 2, and 10 preferred
    // units are 20 bytes.
    EXPECT_EQ(encoder->GetLength(), 6);
    EXPECT_EQ(encoder->Tell(), 2);
    EXPECT_EQ(encoder->GetPreferredBufferSize(), 20u);
    EXPECT_FALSE(encoder->IsSeekable());
    // Moving by bytes could end inside a unit, and the encoder refuses it altogether, even for
    // offset 0.
    EXPECT_FALSE(encoder->Skip(1));
    EXPECT_FALSE(encoder->Seek(0));
    units->m_lengthKnown = false;
    EXPECT_EQ(encoder->GetLength(), -1);
}

TEST(ByteOrderReaderTest, EncodeReadsWholeUnitsOnly) {
    CObjectPtr<CUnitStream<wchar_t>> units = new CUnitStream<wchar_t>({0x11223344, 0x55667788});
    auto encoder = CByteOrderEncodeReader<wchar_t>::Create(eBigEndian, units, nullptr);
    unsigned char bytes[7] = {};
    EXPECT_EQ(encoder->Read(bytes, 3), 0u);
    // A buffer too small for one unit must leave the source where it is, otherwise that unit would
    // be lost to the next read.
    EXPECT_EQ(units->m_position, 0u);
    ASSERT_EQ(encoder->Read(bytes, 7), 4u);
    EXPECT_EQ(TBytes(bytes, bytes + 4), (TBytes{0x11, 0x22, 0x33, 0x44}));
    ASSERT_TRUE(encoder->Reset());
    // A buffer at an odd address is filled all the same.
    alignas(4) unsigned char odd[9] = {};
    // The array starts at a multiple of four, so odd + 1 is certain to be misaligned for a
    // wchar_t. Units have to be stored in a way that does not rely on alignment.
    ASSERT_EQ(encoder->Read(odd + 1, 8), 8u);
    EXPECT_EQ(TBytes(odd + 1, odd + 9), (TBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

TEST(ByteOrderReaderTest, WriteElementStoresInTheReadersOrder) {
    unsigned char out[5] = {};
    CByteOrderEncodeReaderImpl<wchar_t, eBigEndian>::WriteElement(0x01020304, out + 1);
    EXPECT_EQ(TBytes(out + 1, out + 5), (TBytes{1, 2, 3, 4}));
    CByteOrderEncodeReaderNative<wchar_t>::WriteElement(0x01020304, out + 1);
    // The native writer stores in the machine's own order, so the reversed bytes expected here
    // hold on a little-endian machine.
    EXPECT_EQ(TBytes(out + 1, out + 5), (TBytes{4, 3, 2, 1}));
    CByteOrderEncodeReaderImpl<unsigned short, eBigEndian>::WriteElement(0xABCD, out);
    CByteOrderEncodeReaderNative<unsigned short>::WriteElement(0xABCD, out + 2);
    EXPECT_EQ(TBytes(out, out + 4), (TBytes{0xAB, 0xCD, 0xCD, 0xAB}));
}

TEST(ByteOrderReaderTest, MissingSourceDeliversNothing) {
    auto decoder = CByteOrderDecodeReader<unsigned short>::Create(eBigEndian, nullptr, nullptr);
    auto encoder = CByteOrderEncodeReader<wchar_t>::Create(eLittleEndian, nullptr, nullptr);
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(encoder, nullptr);
    unsigned short units[2];
    unsigned char bytes[8];
    EXPECT_FALSE(decoder->IsValid());
    EXPECT_EQ(decoder->Read(units, 2), 0u);
    EXPECT_EQ(decoder->GetLength(), 0);
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 0u);
    EXPECT_FALSE(decoder->Reset());
    EXPECT_FALSE(decoder->Skip(1));
    EXPECT_FALSE(encoder->IsValid());
    EXPECT_EQ(encoder->Read(bytes, 8), 0u);
    // Without a source the decoder prefers 0 units, but the encoder still asks for 4 bytes, the
    // room of one 32-bit unit.
    EXPECT_EQ(encoder->GetPreferredBufferSize(), 4u);
    EXPECT_FALSE(encoder->Reset());
    EXPECT_EQ(decoder->Write(units, 2), 0u);
    EXPECT_EQ(encoder->Write(bytes, 8), 0u);
}

}  // namespace
}  // namespace ZAZ
