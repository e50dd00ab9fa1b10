/*
 * Runs byte sequences through the PackBits decode and encode filters and compares what comes out.
 * Helpers wrap the filters around memory streams, so a case can be stated as two byte vectors. The
 * decoder meets control bytes, truncated data and reads that stop inside a run; the encoder meets
 * row ends, long runs and a row length of zero. Round trips and Pillow, where installed, check
 * both directions against each other and against other coders.
 */
#include "cvrntiff/tifpackbits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "radeze/bsememorystream.h"

namespace TIFF {
namespace {

using TBytes = std::vector<unsigned char>;

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

ZAZ::CObjectPtr<CPackBitsDecodeFilter> Decoder(const TBytes& coded) {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> source(
        new ZAZ::CMemoryStream(coded.data(), static_cast<unsigned long>(coded.size())));
    return ZAZ::CObjectPtr<CPackBitsDecodeFilter>(new CPackBitsDecodeFilter(source));
}

TBytes Decode(const TBytes& coded, unsigned long limit = 4096) {
    TBytes decoded(limit);
    // A single Read must deliver everything: the vector is cut to the count returned, and output
    // past `limit` would be missing without notice. The longest data decoded here are 1200 bytes.
    decoded.resize(Decoder(coded)->Read(decoded.data(), limit));
    return decoded;
}

// Encodes the data in one write; `consumed` receives what the write took.
TBytes Encode(const TBytes& data, unsigned long rowLength, unsigned long* consumed = nullptr) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> target(new ZAZ::CMemoryStream());
    {
        // The inner scope ends the encoder's life before the target is measured and read.
        const ZAZ::CObjectPtr<CPackBitsEncodeFilter> encoder(new CPackBitsEncodeFilter(target, rowLength));
        const unsigned long taken = encoder->Write(data.data(), static_cast<unsigned long>(data.size()));
        if (consumed) *consumed = taken;
    }
    TBytes coded(static_cast<std::size_t>(target->GetLength()));
    target->Reset();
    target->Read(coded.data(), static_cast<unsigned long>(coded.size()));
    return coded;
}

TBytes Repeat(unsigned char byte, std::size_t count) {
    return TBytes(count, byte);
}

TEST(PackBitsDecode, ControlBytes) {
    // A control byte n up to 127 announces n + 1 literal bytes; above 128 the next byte is
    // repeated 257 - n times, so 0xFE gives 3 and 0x81 gives 128. Announced bytes that are absent
    // come out as 0xFF: 0x03 promises four, two follow, two are filled in.
    const struct {
        const char* label;
        TBytes coded, decoded;
    } cases[] = {
        {"repeat", {0xFE, 0x41}, {0x41, 0x41, 0x41}},
        {"literal", {0x02, 0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
        {"no-operation skipped", {0x80, 0x02, 0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
        {"longest repeat", {0x81, 0x41}, Repeat(0x41, 128)},
        {"shortest repeat", {0xFF, 0x41}, {0x41, 0x41}},
        {"literal cut short", {0x03, 0x41, 0x42}, {0x41, 0x42, 0xFF, 0xFF}},
        {"repeat without its byte", {0xFD}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Decode(c.coded), c.decoded);
    }
}

TEST(PackBitsDecode, RunsCarryOverReadsAndResetStartsOver) {
    // Three 0x41 and one literal 0x42. The first read stops inside the repeat, so the second
    // starts with the repeat's last byte, crosses into the literal and returns 2 although 4 were
    // asked for.
    const auto decoder = Decoder({0xFE, 0x41, 0x00, 0x42});
    unsigned char bytes[4] = {};
    EXPECT_EQ(decoder->Read(bytes, 2), 2u);
    EXPECT_EQ(decoder->Read(bytes, 4), 2u);
    EXPECT_EQ(bytes[0], 0x41);
    EXPECT_EQ(bytes[1], 0x42);
    EXPECT_EQ(decoder->Read(bytes, 4), 0u);
    EXPECT_EQ(decoder->Read(nullptr, 4), 0u);
    EXPECT_EQ(decoder->Tell(), 4);
    // Data ended: nothing more until a reset.
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(decoder->Read(bytes, 4), 4u);
    EXPECT_EQ(bytes[3], 0x42);
}

TEST(PackBitsEncode, RunsOfEachRow) {
    // An equal pair interrupts a literal even where that costs a byte: 6 here instead of 5. A
    // repeat ends at 128 bytes, so 130 become 128 (0x81) and 2 (0xFF).
    const struct {
        const char* label;
        TBytes row, coded;
    } cases[] = {
        {"pair inside a literal", {0x41, 0x42, 0x42, 0x43}, {0x00, 0x41, 0xFF, 0x42, 0x00, 0x43}},
        {"repeat", {0x41, 0x41, 0x41}, {0xFE, 0x41}},
        {"literal", {0x41, 0x42}, {0x01, 0x41, 0x42}},
        {"single byte", {0x41}, {0x00, 0x41}},
        {"repeat beyond 128", Repeat(0x41, 130), {0x81, 0x41, 0xFF, 0x41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Encode(c.row, static_cast<unsigned long>(c.row.size())), c.coded);
    }
    TBytes different(200);
    // Values 0 to 199 have no equal neighbours and form literals, split at 128: control byte 0x7F
    // with 128 bytes, then at index 129 control byte 0x47 with the other 72, 202 bytes in total.
    for (std::size_t i = 0; i < different.size(); ++i) different[i] = static_cast<unsigned char>(i);
    const TBytes coded = Encode(different, 200);
    ASSERT_EQ(coded.size(), 202u);
    EXPECT_EQ(coded[0], 0x7F);
    EXPECT_EQ(coded[129], 0x47);
    EXPECT_EQ(Decode(coded), different);
}

TEST(PackBitsEncode, WholeRowsOnly) {
    unsigned long consumed = 0;
    // Four equal bytes in rows of two give two pairs, not one run, because a run ends with its
    // row. An incomplete last row is neither coded nor counted as consumed: of three bytes two are
    // taken.
    EXPECT_EQ(Encode({0x41, 0x41, 0x41, 0x41}, 2, &consumed), TBytes({0xFF, 0x41, 0xFF, 0x41}));
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(Encode({0x41, 0x41, 0x41}, 2, &consumed), TBytes({0xFF, 0x41}));
    EXPECT_EQ(consumed, 2u);
    EXPECT_TRUE(Encode({0x41}, 2, &consumed).empty());
    EXPECT_EQ(consumed, 0u);
}

TEST(PackBitsEncode, RowLengthZeroIsRefused) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> target(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CPackBitsEncodeFilter> refused(new CPackBitsEncodeFilter(target, 0));
    const unsigned char data[3] = {1, 2, 3};
    EXPECT_FALSE(refused->IsValid());
    EXPECT_EQ(refused->Write(data, 3), 0u);
    // Whole rows that fit into 8192 bytes set the size: 81 rows of 100 make 8100. A longer row
    // counts as it is, and length zero gives plain 8192.
    EXPECT_EQ(refused->GetPreferredBufferSize(), 8192u);
    EXPECT_EQ(CPackBitsEncodeFilter(target, 100).GetPreferredBufferSize(), 8100u);
    EXPECT_EQ(CPackBitsEncodeFilter(target, 10000).GetPreferredBufferSize(), 10000u);
}

// Rows of noise with equal pairs and runs of every length up to 300.
TBytes MixedRows(std::size_t rows, std::size_t rowLength) {
    // The fixed seed makes the test repeatable. Runs of up to 300 bytes pass both the 128-byte
    // limit and row ends; the last one is cut to size.
    std::mt19937 random(5);
    TBytes data;
    while (data.size() < rows * rowLength) {
        const TBytes run = random() % 2 ? Repeat(static_cast<unsigned char>(random()), random() % 300 + 1)
                                        : Repeat(static_cast<unsigned char>(random()), 1);
        data.insert(data.end(), run.begin(), run.end());
    }
    data.resize(rows * rowLength);
    return data;
}

// tiffcp -c packbits rows (tests/data/tiff/make.sh).
TEST(PackBitsDecode, ReadsWhatTiffcpWrites) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff";
    const TBytes raw = ReadFile(folder / "packbits.raw");
    // Six rows of 200 bytes. The check also catches a missing file, which ReadFile returns as an
    // empty vector.
    ASSERT_EQ(raw.size(), 1200u);
    EXPECT_EQ(Decode(ReadFile(folder / "packbits.bin")), raw);
    // Our own coding of the rows decodes back as well.
    EXPECT_EQ(Decode(Encode(raw, 200)), raw);
}

// python3-pil's PackBits decoder reads our rows back to the source.
TEST(PackBitsEncode, PillowDecodesOurRows) {
    if (!std::filesystem::exists("/usr/bin/python3") ||
        std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    // 257 is 2 x 128 + 1, so a run filling a row needs three packets. The first three rows are
    // overwritten with plain noise, which codes mainly as literals.
    const std::size_t width = 257, height = 9;
    TBytes source = MixedRows(height, width);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < width * 3; ++i) source[i] = static_cast<unsigned char>(random());
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path coded = folder / "cvrntiff-packbits.bin",
                                decoded = folder / "cvrntiff-pil.raw";
    {
        const TBytes bytes = Encode(source, width);
        // The temporary stream closes the file at the end of the statement, before Python opens
        // it.
        std::ofstream(coded, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "data = open(sys.argv[1], 'rb').read(); "
        "open(sys.argv[2], 'wb').write(Image.frombytes('L', (" +
        std::to_string(width) + ", " + std::to_string(height) + "), data, 'packbits', 'L').tobytes())\" " +
        coded.string() + " " + decoded.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(decoded), source);
    std::filesystem::remove(coded);
    std::filesystem::remove(decoded);
}

}  // namespace
}  // namespace TIFF
