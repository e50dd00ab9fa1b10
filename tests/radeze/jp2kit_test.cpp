/*
 * Exercises a C-style JPEG 2000 kit through its callbacks, with vectors in memory standing for
 * files. A decoder is started on ReadBytes, given CollectSamples and a Collected as its output
 * properties, run on a region or the whole image, then ended; an encoder pulls GrayRamp samples
 * and stores its output through WriteBytes. The callbacks get their objects as addresses cast to
 * long, so those vectors and structs must outlive the calls that use them. Expected samples come
 * from arithmetic formulas of row, column and component. Header limits are tested with codestreams
 * built byte by byte, which hold no image data.
 */
#include "radeze/jp2kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ZAZ {
namespace {

using TBytes = std::vector<unsigned char>;

// A file that can't be opened gives an empty vector, not an error here, so a missing fixture shows
// up as a failed assertion in the test that uses it.
TBytes LoadFixture(const std::string& name) {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/jpx/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned long ReadBytes(unsigned char* buffer, unsigned long offset, unsigned long count, long parameter) {
    const auto* data = reinterpret_cast<const TBytes*>(parameter);
    // This check must come before the subtraction below: with an offset past the end, the unsigned
    // difference would wrap to a huge count. Returning 0 reports the end of the data, and a read
    // that straddles the end is shortened.
    if (offset >= data->size()) return 0;
    unsigned long n = std::min<unsigned long>(count, data->size() - offset);
    std::memcpy(buffer, data->data() + offset, n);
    return n;
}

// Stores a block at its absolute offset, so blocks may come in any order and earlier bytes may be
// rewritten. The vector only grows: writing 4 bytes at offset 2 of a 10-byte file leaves its size
// at 10.
long WriteBytes(unsigned char* data, unsigned long offset, unsigned long count, long parameter) {
    auto* out = reinterpret_cast<TBytes*>(parameter);
    if (out->size() < offset + count) out->resize(offset + count);
    std::memcpy(out->data() + offset, data, count);
    return 0;
}

// Collects delivered samples of one-byte width as [row][column][component].
struct Collected {
    // Width of the region being collected, not of the image. It has to be set, with components,
    // before decoding starts, because CollectSamples computes each index from both.
    unsigned long columns = 0;
    int components = 0;
    TBytes samples;
};

long CollectSamples(unsigned char* samples, short component, unsigned long row, unsigned long x,
                    unsigned long count, long parameter) {
    auto* c = reinterpret_cast<Collected*>(parameter);
    for (unsigned long j = 0; j < count; ++j) {
        // Row and x count from the region's top left corner. With 10 columns and 3 components, row
        // 2, x 4, component 1 goes to (2 * 10 + 4) * 3 + 1 = 73.
        std::size_t at = (row * c->columns + x + j) * c->components + component;
        // Growing on demand leaves the size at one past the highest index delivered, which is what
        // the tests' size checks measure. Places not yet delivered hold 0.
        if (c->samples.size() <= at) c->samples.resize(at + 1);
        c->samples[at] = samples[j];
    }
    return 0;
}

// Row and column alone determine the sample, so component and parameter are ignored. The cast
// wraps at 256: row 15 ends at 255 and row 16 starts again at 0.
long GrayRamp(unsigned char* buffer, short, unsigned long row, unsigned long x, unsigned long count, long) {
    for (unsigned long j = 0; j < count; ++j) buffer[j] = static_cast<unsigned char>(row * 16 + x + j);
    return 0;
}

TEST(JP2KitTest, RegionsOfATiledCodestreamCrossTileBorders) {
    const TBytes data = LoadFixture("rgb8_tiled.j2k");
    JP2_Decomp_Handle kit = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                   reinterpret_cast<long>(&data)),
              0);
    Collected collected{10, 3, {}};
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(CollectSamples));
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(&collected));
    // A rectangle is left, top, right, bottom, with right and bottom exclusive: 10 columns by 7
    // rows here. With tiles of 8 x 4 it touches two tile columns and three tile rows.
    ASSERT_EQ(JP2_Decompress_Region(kit, {5, 3, 15, 10}), 0);
    ASSERT_EQ(collected.samples.size(), 10u * 7 * 3);
    // Adding the region's origin turns collected positions into image positions. The first sample
    // is 5 * 7 + 3 * 13 = 74; the last one, at column 14, row 9, component 2, is 315, which wraps
    // to 59.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(collected.samples[(y * 10 + x) * 3 + c],
                          static_cast<unsigned char>((x + 5) * 7 + (y + 3) * 13 + c * 50));
    // The image has 11 rows, so a bottom of 12 is refused rather than clipped.
    EXPECT_EQ(JP2_Decompress_Region(kit, {0, 10, 17, 12}), JP2_Error_Invalid_Region);
    std::int64_t value = 0;
    EXPECT_EQ(JP2_Decompress_GetProp(kit, JP2_Prop_Colorspace, &value, 0, 0), 0);
    EXPECT_EQ(value, JP2_Colorspace_RGB);  // three components without a file header
    // Component indexes run from 0 to 2 here, so 3 is the first one out of range.
    EXPECT_EQ(JP2_Decompress_GetProp(kit, JP2_Prop_Bits_Per_Sample, &value, 0, 3),
              JP2_Error_Invalid_Component_Index);
    EXPECT_EQ(JP2_Decompress_GetProp(kit, 999, &value, 0, 0), JP2_Error_Invalid_Property_Key);
    EXPECT_EQ(JP2_Decompress_End(kit), 0);
}

// Decodes region of data with a new kit; the result of the decoding, the
// samples collected as [row][column][component].
long DecodeRegionOf(const TBytes& data, JP2_Rect region, int components, TBytes& samples) {
    JP2_Decomp_Handle kit = nullptr;
    // On failure the caller's samples stay untouched, and the function returns without ending a
    // kit.
    if (long result = JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                           reinterpret_cast<long>(&data));
        result != 0)
        return result;
    // Taking the region's width as the row length packs the samples without gaps, so callers index
    // them from the region's own corner.
    Collected collected{region.right - region.left, components, {}};
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(CollectSamples));
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(&collected));
    const long result = JP2_Decompress_Region(kit, region);
    JP2_Decompress_End(kit);
    // Copied whatever the result is, because a decoding that ends with JP2_Warning_Premature_End
    // still delivers samples the caller compares.
    samples = collected.samples;
    return result;
}

TEST(JP2KitTest, RegionsOfDataEndingEarlyMatchTheirWholeImage) {
    // Tiles of 8 x 4, three across and three down. The data end within the
    // seventh tile (the first two rows of tiles are whole), or within the
    // third tile-part's header: the first two tiles are whole, and no tile
    // of the lower rows has data, so their samples are 0.
    struct Case {
        std::size_t size;
        // Samples above wholeRows and left of wholeColumns must follow the formula, and rows from
        // firstEmptyRow on must be 0. Whatever lies between is checked only for agreement between
        // regions and the whole image. With 233 bytes that is column 16 of rows 0 to 3, the third
        // tile; with 500 bytes it is rows 8 to 10, as a firstEmptyRow of 11 means no empty row.
        unsigned long wholeRows, wholeColumns, firstEmptyRow;
    };
    const TBytes whole = LoadFixture("rgb8_tiled.j2k");
    const JP2_Rect image{0, 0, 17, 11};
    for (const Case& c : {Case{500, 8, 17, 11}, Case{233, 4, 16, 4}}) {
        SCOPED_TRACE(c.size);
        const TBytes data(whole.begin(), whole.begin() + c.size);
        TBytes all;
        // Data cut short give a warning, not an error, and the samples still extend to the last
        // place of the 17 x 11 image.
        ASSERT_EQ(DecodeRegionOf(data, image, 3, all), JP2_Warning_Premature_End);
        ASSERT_EQ(all.size(), 17u * 11 * 3);
        for (unsigned long y = 0; y < 11; ++y)
            for (unsigned long x = 0; x < 17; ++x)
                for (unsigned long k = 0; k < 3; ++k) {
                    const unsigned char sample = all[(y * 17 + x) * 3 + k];
                    if (y < c.wholeRows && x < c.wholeColumns) {
                        ASSERT_EQ(sample, static_cast<unsigned char>(x * 7 + y * 13 + k * 50))
                            << x << "," << y;
                    } else if (y >= c.firstEmptyRow) {
                        ASSERT_EQ(sample, 0) << x << "," << y;
                    }
                }
        // Any region, inside a tile or across tiles, gives what the whole image has.
        for (const JP2_Rect region :
             {JP2_Rect{5, 3, 15, 10}, JP2_Rect{0, 0, 17, 4}, JP2_Rect{16, 8, 17, 11}, JP2_Rect{2, 5, 3, 6}}) {
            SCOPED_TRACE(region.top);
            TBytes part;
            // The warning concerns the data, not the region: with 500 bytes, rows 0 to 3 are
            // complete, yet decoding just those rows reports it too.
            ASSERT_EQ(DecodeRegionOf(data, region, 3, part), JP2_Warning_Premature_End);
            const std::size_t columns = region.right - region.left;
            // Compares row by row, since the two buffers have different row lengths. For the
            // region at 5, 3 the first row is bytes 168 to 197 of the whole image against bytes 0
            // to 29 of the part.
            for (unsigned long y = region.top; y < region.bottom; ++y)
                ASSERT_TRUE(std::equal(all.begin() + (y * 17 + region.left) * 3,
                                       all.begin() + (y * 17 + region.right) * 3,
                                       part.begin() + (y - region.top) * columns * 3));
        }
    }
}

// An encoder of a gray ramp 16 samples wide (sample = row * 16 + column)
// writing into file; null when a property is refused.
JP2_Comp_Handle StartGrayRamp(TBytes& file, long height, long format) {
    JP2_Comp_Handle comp = nullptr;
    if (JP2_Compress_Start(&comp, nullptr, nullptr, nullptr, nullptr, 1) != 0) return nullptr;
    // The encoder is given the address of file, so the caller's vector must stay alive until the
    // encoding is done.
    const long properties[][2] = {{JP2_Prop_Input_Callback, reinterpret_cast<long>(GrayRamp)},
                                  {JP2_Prop_Write_Callback, reinterpret_cast<long>(WriteBytes)},
                                  {JP2_Prop_Write_Parameter, reinterpret_cast<long>(&file)},
                                  {JP2_Prop_Width, 16},
                                  {JP2_Prop_Height, height},
                                  {JP2_Prop_Colorspace, JP2_Colorspace_Gray},
                                  {JP2_Prop_Bits_Per_Sample, 8},
                                  {JP2_Prop_File_Format, format}};
    for (const auto& [key, value] : properties) {
        if (JP2_Compress_SetProp(comp, key, value, -1, ~0UL) != 0) {
            // Ending the encoder here means a null result leaves the caller nothing to release.
            JP2_Compress_End(comp);
            return nullptr;
        }
    }
    return comp;
}

TEST(JP2KitTest, FileCarriesResolutionAndRawFormatHasNoBoxes) {
    for (long format : {1L, 2L}) {
        TBytes file;
        JP2_Comp_Handle comp = StartGrayRamp(file, 8, format);
        ASSERT_NE(comp, nullptr);
        // The two values differ so that exchanged vertical and horizontal resolutions would be
        // noticed.
        ASSERT_EQ(JP2_Compress_SetResolution(comp, 2400, 72, nullptr, 0, 0), 0);
        ASSERT_EQ(JP2_Compress_Image(comp), 0);
        JP2_Compress_End(comp);

        // Comparing two conditions checks both formats at once: format 1 must begin with the
        // codestream marker FF 4F, and format 2 must not.
        EXPECT_EQ(file[0] == 0xFF && file[1] == 0x4F, format == 1);
        JP2_Decomp_Handle kit = nullptr;
        ASSERT_EQ(JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                       reinterpret_cast<long>(&file)),
                  0);
        unsigned long vertical = 0, horizontal = 0;
        JP2_Decompress_GetResolution(kit, &vertical, &horizontal, nullptr, 0, 0);
        // Only the file format has a box to carry the resolution; the raw codestream reads back as
        // 0.
        EXPECT_EQ(vertical, format == 2 ? 2400u : 0u);
        EXPECT_EQ(horizontal, format == 2 ? 72u : 0u);
        Collected collected{16, 1, {}};
        JP2_Decompress_SetProp(kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(CollectSamples));
        JP2_Decompress_SetProp(kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(&collected));
        ASSERT_EQ(JP2_Decompress_Image(kit), 0);
        // At 16 samples a row, the ramp value equals the sample's index. Eight rows stop at 127,
        // so nothing wraps, and exact equality requires a lossless round trip.
        for (std::size_t i = 0; i < collected.samples.size(); ++i) EXPECT_EQ(collected.samples[i], i);
        JP2_Decompress_End(kit);
    }
}

// Supplies one missing piece at a time and expects the complaint to move on to the next, which
// pins the order of the encoder's checks. The same handle is used throughout, so a refused
// JP2_Compress_Image must leave it usable.
TEST(JP2KitTest, MissingPiecesGiveErrorResults) {
    JP2_Comp_Handle comp = nullptr;
    EXPECT_EQ(JP2_Compress_Start(&comp, nullptr, nullptr, nullptr, nullptr, 0),
              JP2_Error_Invalid_Number_Of_Components);
    ASSERT_EQ(JP2_Compress_Start(&comp, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(JP2_Compress_Image(comp), JP2_Error_Input_Callback_Undefined);
    JP2_Compress_SetProp(comp, JP2_Prop_Input_Callback, reinterpret_cast<long>(GrayRamp), -1, ~0UL);
    EXPECT_EQ(JP2_Compress_Image(comp), JP2_Error_Write_Callback_Undefined);
    TBytes file;
    JP2_Compress_SetProp(comp, JP2_Prop_Write_Callback, reinterpret_cast<long>(WriteBytes), -1, ~0UL);
    JP2_Compress_SetProp(comp, JP2_Prop_Write_Parameter, reinterpret_cast<long>(&file), -1, ~0UL);
    EXPECT_EQ(JP2_Compress_Image(comp), JP2_Error_Invalid_Width);
    JP2_Compress_SetProp(comp, JP2_Prop_Width, 4, -1, ~0UL);
    JP2_Compress_SetProp(comp, JP2_Prop_Height, 4, -1, ~0UL);
    JP2_Compress_SetProp(comp, JP2_Prop_Bits_Per_Sample, 8, -1, ~0UL);
    JP2_Compress_SetProp(comp, JP2_Prop_Colorspace, JP2_Colorspace_Gray + 1, -1, ~0UL);
    EXPECT_EQ(JP2_Compress_Image(comp), JP2_Error_Missing_Palette);
    // None of the refused attempts may have written anything, including the last one, made with
    // the write callback in place.
    EXPECT_TRUE(file.empty());
    JP2_Compress_End(comp);
    // The value pointer is null as well, so this also fixes that the handle is checked first.
    EXPECT_EQ(JP2_Decompress_GetProp(nullptr, JP2_Prop_Width, nullptr, 0, 0), JP2_Error_Invalid_Handle);
    EXPECT_EQ(JP2_Decompress_Start(nullptr, nullptr, nullptr, nullptr, nullptr, ReadBytes, 0),
              JP2_Error_Invalid_Pointer);
}

TEST(JP2KitTest, RegionAfterRegionOfOneTileMatchTheImage) {
    // One codec serves every region of a single-tile image, in any order.
    TBytes file;
    JP2_Comp_Handle comp = StartGrayRamp(file, 200, 2);
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(JP2_Compress_Image(comp), 0);
    JP2_Compress_End(comp);

    JP2_Decomp_Handle kit = nullptr;
    ASSERT_EQ(JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                   reinterpret_cast<long>(&file)),
              0);
    JP2_Decompress_SetProp(kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(CollectSamples));
    // The order matters: two adjoining strips and a narrower one down to the last row, then a
    // return to the top and a single sample in the middle, so the codec has to go back as well as
    // forward.
    for (const JP2_Rect region : {JP2_Rect{0, 0, 16, 70}, JP2_Rect{0, 70, 16, 140}, JP2_Rect{3, 140, 11, 200},
                                  JP2_Rect{0, 0, 16, 10}, JP2_Rect{5, 100, 6, 101}}) {
        SCOPED_TRACE(region.top);
        Collected collected{region.right - region.left, 1, {}};
        // Each round has its own Collected, so the kit must be pointed at the new one before it
        // decodes; the previous one no longer exists.
        JP2_Decompress_SetProp(kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(&collected));
        ASSERT_EQ(JP2_Decompress_Region(kit, region), 0);
        ASSERT_EQ(collected.samples.size(), collected.columns * (region.bottom - region.top));
        // For the single sample at column 5, row 100, the expected value is 1605, which wraps to
        // 69.
        for (unsigned long y = region.top; y < region.bottom; ++y)
            for (unsigned long x = region.left; x < region.right; ++x)
                ASSERT_EQ(collected.samples[(y - region.top) * collected.columns + x - region.left],
                          static_cast<unsigned char>(y * 16 + x));
    }
    JP2_Decompress_End(kit);
}

// Appends the lowest `bytes` bytes of value, highest first: 47 in two bytes becomes 00 2F. The
// shift is signed because the loop ends by going below zero.
void PutBigEndian(TBytes& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Quality layers and decomposition levels of a codestream, set in the main
// header or in the first tile-part's header (the main header then has one of
// each).
struct Layering {
    unsigned layers = 1;
    unsigned levels = 1;
    bool inTilePart = false;
};

// Writes 14 bytes: the two-byte marker and a segment whose length field, 12, counts itself but not
// the marker. Codestream relies on that total for its tile-part length. The two 4s are code-block
// exponents less 2, giving 64 x 64.
void PutCodingStyle(TBytes& out, unsigned layers, unsigned levels) {
    out.insert(out.end(), {0xFF, 0x52, 0, 12, 0, 0});
    PutBigEndian(out, layers, 2);
    out.insert(out.end(), {0, static_cast<unsigned char>(levels), 4, 4, 0, 1});
}

// A raw codestream of the given grid (64 x 64 code-blocks) with `tiles`
// empty tile-parts.
TBytes Codestream(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                  std::uint32_t tileHeight, unsigned components, unsigned tiles, Layering layering = {}) {
    TBytes out{0xFF, 0x4F, 0xFF, 0x51};
    // The segment length is 38 fixed bytes plus 3 for each component, so 47 for three components.
    PutBigEndian(out, 38 + 3 * components, 2);
    PutBigEndian(out, 0, 2);
    for (std::uint32_t v : {width, height, 0u, 0u, tileWidth, tileHeight, 0u, 0u}) PutBigEndian(out, v, 4);
    PutBigEndian(out, components, 2);
    for (unsigned c = 0; c < components; ++c) out.insert(out.end(), {7, 1, 1});
    const bool inTilePart = layering.inTilePart;
    // With the layering in the tile-part, the main header shows just one layer and one level, so a
    // limit applied to the main header alone would let the stream through.
    PutCodingStyle(out, inTilePart ? 1 : layering.layers, inTilePart ? 1 : layering.levels);
    out.insert(out.end(), {0xFF, 0x5C, 0, 7, 0x40, 0x48, 0x48, 0x48, 0x48});
    for (unsigned t = 0; t < tiles; ++t) {
        const bool withStyle = inTilePart && t == 0;
        out.insert(out.end(), {0xFF, 0x90, 0, 10});
        PutBigEndian(out, t, 2);
        // The tile-part length counts from its own marker: 12 bytes of header and 2 for the
        // start-of-data marker make 14, and the coding style adds another 14. It must change if
        // either segment does.
        PutBigEndian(out, withStyle ? 28 : 14, 4);
        out.insert(out.end(), {0, 1});
        if (withStyle) PutCodingStyle(out, layering.layers, layering.levels);
        out.insert(out.end(), {0xFF, 0x93});
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(JP2KitTest, GridsThatWouldExhaustMemoryAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        TBytes codestream;
        long expected;
    };
    // Refused and accepted cases stand in pairs around the limits. The first has 255 * 257 = 65535
    // tiles but one tile-part, and 64 tiles of 2100 components make 134400 tile-components.
    // Resolutions are levels plus one, so the many-layers case asks for 65535 * 33 * 8 = 17301240
    // packets, while the accepted one has 20 * 6 * 3 = 360.
    const Case cases[] = {
        {"many tiles in few bytes", Codestream(255, 257, 1, 1, 1, 1), JP2_Error_Invalid_Header},
        {"every tile present", Codestream(64, 64, 8, 8, 1, 64), JP2_Error_OK},
        {"tiles times components", Codestream(64, 64, 8, 8, 2100, 64), JP2_Error_Invalid_Header},
        {"one row wider than a strip can hold", Codestream(100000, 3, 100000, 3, 3, 1),
         JP2_Error_Invalid_Width},
        {"one wide row", Codestream(87000, 3, 87000, 3, 3, 1), JP2_Error_OK},
        {"one huge tile", Codestream(50000, 50000, 50000, 50000, 1, 1), JP2_Error_Invalid_Header},
        {"one large tile", Codestream(16000, 16000, 16000, 16000, 1, 1), JP2_Error_OK},
        // Packets: layers x resolutions x components x precincts.
        {"many layers", Codestream(8, 8, 8, 8, 8, 1, {65535, 32}), JP2_Error_Invalid_Header},
        {"many layers in a tile-part header", Codestream(8, 8, 8, 8, 8, 1, {65535, 32, true}),
         JP2_Error_Invalid_Header},
        {"layers of many tiles", Codestream(64, 64, 8, 8, 1, 64, {1000, 1}), JP2_Error_Invalid_Header},
        {"several layers", Codestream(64, 64, 64, 64, 3, 1, {20, 5, true}), JP2_Error_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JP2_Decomp_Handle kit = nullptr;
        // The refusal must come from the start call itself, before a region is requested or an
        // output callback set.
        EXPECT_EQ(JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                       reinterpret_cast<long>(&c.codestream)),
                  c.expected);
        // A refused start must leave the handle null, so only accepted cases have a kit to end.
        EXPECT_EQ(kit != nullptr, c.expected == JP2_Error_OK);
        if (kit) JP2_Decompress_End(kit);
    }
}

TEST(JP2KitTest, StripsOfATiledImageHoldWholeTileRows) {
    // Rows of 4096 bytes: a strip of about 1 MB has 256 rows.
    struct Case {
        std::uint32_t tileHeight;
        unsigned tiles;
        std::int64_t rows;
    };
    // Tiles of 100 rows fit twice into 256, giving 200; a tile of 300 rows is kept whole, though
    // it exceeds 256. Tiles of 1100 or 2048 rows are too tall for that, and the strip falls back
    // to 256. The tile counts are 2048 divided by the tile height, rounded up, so that every tile
    // has its tile-part.
    const Case cases[] = {{2048, 1, 256}, {100, 21, 200}, {300, 7, 300}, {1100, 2, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileHeight);
        const TBytes codestream = Codestream(4096, 2048, 4096, c.tileHeight, 1, c.tiles);
        JP2_Decomp_Handle kit = nullptr;
        ASSERT_EQ(JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadBytes,
                                       reinterpret_cast<long>(&codestream)),
                  0);
        std::int64_t rows = 0;
        EXPECT_EQ(JP2_Decompress_GetProp(kit, JP2_Prop_Rows_Per_Strip, &rows, 0, 0), 0);
        EXPECT_EQ(rows, c.rows);
        JP2_Decompress_End(kit);
    }
}

}  // namespace
}  // namespace ZAZ
