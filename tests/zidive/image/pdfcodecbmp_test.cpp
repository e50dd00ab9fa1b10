// The BMP codec: small files of every layout read into rows from the top,
// headers the format does not define refused, damaged pixel data completed
// with zeros, and written pages checked field by field and read back.
#include "image/pdfcodecbmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "cvrndoc/doccms.h"
#include "image/pdfcodecreport.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

using Testing::Content;
using Testing::COpenedCodec;
using Testing::DecodedRows;
using Testing::FileBytes;

using namespace std::string_literals;

// Writes value low byte first, the byte order of BMP fields: Le(11811, 4) gives 23 2E 00 00.
// Negative numbers come out in two's complement, so a height of -2 becomes FE FF FF FF. FieldAt is
// the inverse for values that are not negative.
std::string Le(long long value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

// Takes the masks as unsigned 32-bit numbers, so 0xFF000000 reaches Le as a positive value. A mask
// takes four bytes even for 16-bit pixels: 0x7C00 becomes 00 7C 00 00.
std::string Masks(std::initializer_list<std::uint32_t> masks) {
    std::string out;
    for (const std::uint32_t mask : masks) out += Le(mask, 4);
    return out;
}

// A BMP file; the data offset names the pixels unless offset is false.
struct TFile {
    // Goes into the size field alone. Bmp writes forty bytes of fields whatever this says, so tail
    // has to bring the rest: 68 bytes for a header of 108, 84 for one of 124.
    int headerSize = 40;
    int width = 1;
    // Positive when the pixels hold the bottom row first, negative when they hold the top row
    // first.
    long long height = 1;
    int bits = 8;
    // 0 is plain rows, 1 run-length 8, 2 run-length 4, 3 bit fields, and 4 JPEG data.
    int compression = 0;
    // Zero leaves the count to the reader, which the cases expect to take the whole entries that
    // fit before the pixels, up to what the bit count can address.
    long long colorsUsed = 0;
    int pixelsPerMetre = 0;
    // Masks after a 40-byte header, or the header's bytes after its 40th.
    std::string tail{};
    // Four bytes an entry, in the order Table produces.
    std::string table{};
    // Bytes between the colour table and the pixels.
    std::string gap{};
    // Bmp adds no padding, so a case has to fill its rows up to a multiple of four bytes itself,
    // unless a short row is what it tests.
    std::string pixels{};
    bool offset = true;
};

// Lays out the 14-byte file header, the info header with its tail, the colour table, the gap and
// the pixels. Nothing is checked, so a case can describe a file that contradicts itself.
std::string Bmp(const TFile& f) {
    const std::string info = Le(f.headerSize, 4) + Le(f.width, 4) + Le(f.height, 4) + Le(1, 2) +
                             Le(f.bits, 2) + Le(f.compression, 4) +
                             Le(static_cast<long long>(f.pixels.size()), 4) + Le(f.pixelsPerMetre, 4) +
                             Le(f.pixelsPerMetre, 4) + Le(f.colorsUsed, 4) + Le(0, 4) + f.tail;
    // Counts the bytes really written, not headerSize, so a case with a false header size still
    // names the right place. With a 40-byte header and two colours it is 14 + 40 + 8 = 62.
    const auto offset = static_cast<long long>(14 + info.size() + f.table.size() + f.gap.size());
    // The file size is computed from the true offset even when the offset field itself is written
    // as zero.
    return "BM" + Le(offset + static_cast<long long>(f.pixels.size()), 4) + Le(0, 4) +
           Le(f.offset ? offset : 0, 4) + info + f.table + f.gap + f.pixels;
}

// Colour-table entries blue, green, red, 0 from red, green, blue triples.
std::string Table(const std::string& rgb) {
    std::string out;
    // The bound i + 2 < size drops an incomplete triple at the end. The triple 10 20 30 becomes 30
    // 20 10 00.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) out += {rgb[i + 2], rgb[i + 1], rgb[i], '\0'};
    return out;
}

// The s suffix matters: it keeps the length of the literal, where a plain C string would end at
// the first zero byte and leave the table empty.
const std::string kTwoColors = Table("\x00\x00\x00\xFF\xFF\xFF"s);
// 48 bytes are 16 triples, so the table has 64 bytes. The entries are all the same gray, which is
// enough where a test compares indices and the number of colours. A case that needs fewer entries
// cuts off four bytes for each.
const std::string kSixteenColors = Table(std::string(48, '\x11'));
// The 108-byte header after its 40th byte: masks, sRGB, end points, gammas.
const std::string kAlphaHeader =
    Masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}) + "BGRs" + std::string(48, '\0');

struct TReadCase {
    const char* name;
    // Colour model, size, bits a component and colours of the page.
    std::string page;
    // Rows from the top, packed to whole bytes but without the file's padding to four. Three 1-bit
    // pixels therefore take one byte here and four in the file.
    std::string rows;
    TFile file;
};

// Puts the page's properties into one string, so that a failed comparison shows them together. The
// palette is mentioned only when there is one, and a colour space without a name here appears as
// its number.
std::string Describe(const CCodec& codec) {
    const TPDFColorSpace space = codec.GetColorSpace();
    std::string text = space == eColorIndexed    ? "indexed"
                       : space == eColorRGB      ? "RGB"
                       : space == eColorRGBAlpha ? "RGB with alpha"
                                                 : std::to_string(space);
    text += " " + std::to_string(codec.GetWidth()) + "x" + std::to_string(codec.GetHeight()) + ", " +
            std::to_string(codec.GetBitsPerComponent()) + " bits";
    if (codec.GetPaletteSize() > 0) text += ", " + std::to_string(codec.GetPaletteSize()) + " colours";
    return text;
}

// In the first case the file holds A0 and then 40, bottom row first, so the rows read are 40 A0.
// Samples narrower than eight bits are scaled to the full range: the 5-5-5 pixel 0x03E1 has green
// 31, which becomes FF, and blue 1, which becomes 08. In the 4-4-4-4 case 0x7F3C splits into alpha
// 7, red F, green 3 and blue C, giving FF 33 CC 77.
TEST(CodecBMPTest, FilesReadIntoRowsFromTheTop) {
    // The run-length 8 case decodes its bottom row first: 01 05 is one pixel of 5 and 00 03 starts
    // the literal 1 2 3, giving 05 01 02 03. In the next row 00 02 02 00 skips two columns, which
    // stay zero, and 02 07 fills the other two. The gap case has 8 + 3 bytes before its pixels,
    // which make two whole entries and so two colours.
    const TReadCase cases[] = {
        {"1 bit bottom-up",
         "indexed 3x2, 1 bits, 2 colours",
         "\x40\xA0"s,
         {.width = 3, .height = 2, .bits = 1, .table = kTwoColors, .pixels = "\xA0\0\0\0\x40\0\0\0"s}},
        {"1 bit top-down",
         "indexed 3x2, 1 bits, 2 colours",
         "\x40\xA0"s,
         {.width = 3, .height = -2, .bits = 1, .table = kTwoColors, .pixels = "\x40\0\0\0\xA0\0\0\0"s}},
        {"2 bits",
         "indexed 5x1, 2 bits, 4 colours",
         "\x1B\x40"s,
         {.width = 5, .bits = 2, .table = kTwoColors + kTwoColors, .pixels = "\x1B\x40\0\0"s}},
        {"4 bits, three colours",
         "indexed 3x2, 4 bits, 3 colours",
         "\x12\x30\x21\x00"s,
         {.width = 3,
          .height = -2,
          .bits = 4,
          .colorsUsed = 3,
          .table = kSixteenColors.substr(0, 12),
          .pixels = "\x12\x30\0\0\x21\x00\0\0"s}},
        // The pixels start at the data offset, not after the table.
        {"8 bits after a gap",
         "indexed 2x1, 8 bits, 2 colours",
         "\x01\x00"s,
         {.width = 2, .table = kTwoColors, .gap = "\xEE\xEE\xEE"s, .pixels = "\x01\x00\0\0"s}},
        // More colours than the table before the pixels holds.
        {"colours used beyond the table",
         "indexed 1x1, 8 bits, 2 colours",
         "\x01"s,
         {.width = 1, .colorsUsed = 1000, .table = kTwoColors, .pixels = "\x01\0\0\0"s}},
        {"24 bits",
         "RGB 1x2, 8 bits",
         "\x04\x05\x06\x01\x02\x03"s,
         {.width = 1, .height = 2, .bits = 24, .pixels = "\x03\x02\x01\0\x06\x05\x04\0"s}},
        {"16 bits, 5-5-5",
         "RGB 2x1, 8 bits",
         "\xFF\x00\x00\x00\xFF\x08"s,
         {.width = 2, .bits = 16, .pixels = "\x00\x7C\xE1\x03"s}},
        {"16 bits, 5-5-5 bit fields",
         "RGB 2x1, 8 bits",
         "\xFF\x00\x00\x00\xFF\x08"s,
         {.width = 2,
          .bits = 16,
          .compression = 3,
          .tail = Masks({0x7C00, 0x03E0, 0x001F}),
          .pixels = "\x00\x7C\xE1\x03"s}},
        {"16 bits, 5-6-5 bit fields",
         "RGB 2x1, 8 bits",
         "\x00\xFF\x00\xFF\x00\x08"s,
         {.width = 2,
          .bits = 16,
          .compression = 3,
          .tail = Masks({0xF800, 0x07E0, 0x001F}),
          .pixels = "\xE0\x07\x01\xF8"s}},
        {"32 bits without alpha",
         "RGB 1x1, 8 bits",
         "\x01\x02\x03"s,
         {.bits = 32, .pixels = "\x03\x02\x01\x80"s}},
        {"32 bits with alpha",
         "RGB with alpha 1x1, 8 bits",
         "\x01\x02\x03\x80"s,
         {.headerSize = 108,
          .bits = 32,
          .compression = 3,
          .tail = kAlphaHeader,
          .pixels = "\x03\x02\x01\x80"s}},
        // Bit fields give 16-bit pixels alpha too (4-4-4-4 here).
        {"16 bits with alpha",
         "RGB with alpha 1x1, 8 bits",
         "\xFF\x33\xCC\x77"s,
         {.headerSize = 108,
          .bits = 16,
          .compression = 3,
          .tail = Masks({0x0F00, 0x00F0, 0x000F, 0xF000}) + "BGRs" + std::string(48, '\0'),
          .pixels = "\x3C\x7F\0\0"s}},
        // Alpha zero everywhere would hide the page: it reads as opaque.
        {"32 bits, alpha all zero",
         "RGB with alpha 2x1, 8 bits",
         "\x01\x02\x03\xFF\x04\x05\x06\xFF"s,
         {.headerSize = 124,
          .width = 2,
          .bits = 32,
          .compression = 3,
          .tail = kAlphaHeader + std::string(16, '\0'),
          .pixels = "\x03\x02\x01\x00\x06\x05\x04\x00"s}},
        // A run, a literal of 3 with its pad byte, end of line; a step of
        // two columns, a run, end of bitmap.
        {"run-length 8 bits",
         "indexed 4x2, 8 bits, 16 colours",
         "\x00\x00\x07\x07\x05\x01\x02\x03"s,
         {.width = 4,
          .height = 2,
          .compression = 1,
          .table = kSixteenColors,
          .pixels = "\x01\x05\x00\x03\x01\x02\x03\x00\x00\x00\x00\x02\x02\x00\x02\x07\x00\x01"s}},
        // Literals of 3 pixels (2 bytes, no pad) and 5 (3 bytes and a pad),
        // then a run alternating its nibbles.
        {"run-length 4 bits",
         "indexed 10x1, 4 bits, 16 colours",
         "\x12\x34\x56\x78\xAB"s,
         {.width = 10,
          .bits = 4,
          .compression = 2,
          .table = kSixteenColors,
          .pixels = "\x00\x03\x12\x30\x00\x05\x45\x67\x80\x00\x02\xAB\x00\x01"s}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CRecordingHandler handler;
        COpenedCodec opened(Bmp(c.file), &handler);
        // Stops the whole test, not just this case, because the codec is dereferenced next.
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "BMP");
        EXPECT_EQ(codec.GetPageCount(), 1);
        EXPECT_EQ(Describe(codec), c.page);
        // Alpha is straight.
        EXPECT_FALSE(codec.IsPremultipliedAlpha());
        // Asked before any row is requested. The damage test expects the flag to be set at this
        // same point, so pixel damage has to be known once the file is open.
        EXPECT_FALSE(codec.HasDecodeError());
        // A tolerated oddity, such as a colour count larger than the table, must not raise an
        // error code either.
        EXPECT_TRUE(handler.m_codes.empty());
        EXPECT_EQ(DecodedRows(codec), c.rows);
    }
}

// The file stores pixels per metre: 11811 * 0.0254 = 299.9994 dots per inch, hence the tolerance
// of 0.01.
TEST(CodecBMPTest, PaletteAndResolutionRead) {
    COpenedCodec opened(
        Bmp({.bits = 1, .pixelsPerMetre = 11811, .table = kTwoColors, .pixels = "\x80\0\0\0"s}));
    ASSERT_TRUE(opened.opened);
    CCodec& codec = *opened.codec;
    // The palette the codec hands out has three bytes a colour in red, green, blue order, without
    // the file's fourth byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetPalette()), 6), "\x00\x00\x00\xFF\xFF\xFF"s);
    EXPECT_NEAR(codec.GetXDPI(), 300, 0.01);
    EXPECT_NEAR(codec.GetYDPI(), 300, 0.01);
    // Below 12 dots per inch the default applies.
    for (const int perMetre : {0, 400, -5000}) {
        // 400 pixels per metre are 10.16 dots per inch, just under the limit. Zero and a negative
        // number fall under it too.
        COpenedCodec low(Bmp({.bits = 24, .pixelsPerMetre = perMetre, .pixels = "\0\0\0\0"s}));
        ASSERT_TRUE(low.opened);
        EXPECT_EQ(low.codec->GetXDPI(), CCodec::kDefaultResolution) << perMetre;
    }
}

// The 12-byte core header: 16-bit sizes and bit count, a colour table of
// 3-byte entries as far as the pixels' offset leaves room.
TEST(CodecBMPTest, CoreHeaderRead) {
    // The four fields after the size are width 3, height 2, one plane and 8 bits, two bytes each,
    // so the header has 4 + 8 = 12 bytes.
    const std::string core = Le(12, 4) + Le(3, 2) + Le(2, 2) + Le(1, 2) + Le(8, 2);
    const std::string table = "\x10\x20\x30\x40\x50\x60"s;
    // Bottom row first, each row of three pixels padded to four bytes. The second group, 01 00 00,
    // is therefore the first row read back.
    const std::string pixels = "\x00\x01\x01\0\x01\x00\x00\0"s;
    // File header, core header and six bytes of table. This header has no field for the number of
    // colours, so the two colours expected below follow from 6 / 3.
    const long long offset = 14 + 12 + 6;
    COpenedCodec opened("BM" + Le(offset + 8, 4) + Le(0, 4) + Le(offset, 4) + core + table + pixels);
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(Describe(*opened.codec), "indexed 3x2, 8 bits, 2 colours");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.codec->GetPalette()), 6),
              "\x30\x20\x10\x60\x50\x40"s);
    // The core header has no resolution fields.
    EXPECT_EQ(opened.codec->GetXDPI(), CCodec::kDefaultResolution);
    EXPECT_EQ(DecodedRows(*opened.codec), "\x01\x00\x00\x00\x01\x01"s);
}

// Each refusal is reported with its cause.
TEST(CodecBMPTest, HeadersTheFormatDoesNotDefineRefused) {
    // Apart from the fault its name gives, a case is kept as plain as possible, so that the
    // refusal has one cause. INT_MIN is listed because its absolute value does not fit an int, so
    // a top-down height cannot simply be negated. The last case has six bytes where two colours
    // need eight, and with an offset of zero the pixels' position cannot limit the table.
    const std::pair<const char*, TFile> cases[] = {
        {"16-byte header", {.headerSize = 16, .bits = 24, .pixels = "\0\0\0\0"s}},
        {"52-byte header",
         {.headerSize = 52, .bits = 24, .tail = Masks({0xFF0000, 0xFF00, 0xFF}), .pixels = "\0\0\0\0"s}},
        {"JPEG data", {.bits = 24, .compression = 4, .pixels = "\0\0\0\0"s}},
        {"3 bits", {.bits = 3, .table = kTwoColors, .pixels = "\0\0\0\0"s}},
        {"0 bits", {.bits = 0, .pixels = "\0\0\0\0"s}},
        {"run-length 8 on 4 bits", {.bits = 4, .compression = 1, .table = kTwoColors, .pixels = "\0\1"s}},
        {"run-length 4 on 8 bits", {.bits = 8, .compression = 2, .table = kTwoColors, .pixels = "\0\1"s}},
        {"bit fields on 24 bits",
         {.bits = 24, .compression = 3, .tail = Masks({0xFF0000, 0xFF00, 0xFF}), .pixels = "\0\0\0\0"s}},
        {"zero mask",
         {.bits = 16, .compression = 3, .tail = Masks({0x7C00, 0, 0x1F}), .pixels = "\0\0\0\0"s}},
        {"INT_MIN rows", {.height = INT_MIN, .bits = 24, .pixels = "\0\0\0\0"s}},
        {"no rows", {.height = 0, .bits = 24}},
        {"no columns", {.width = 0, .bits = 24, .pixels = "\0\0\0\0"s}},
        {"negative width", {.width = -1, .bits = 24, .pixels = "\0\0\0\0"s}},
        // Nothing between the headers and the pixels the offset names.
        {"indexed without colours", {.pixels = "\0\0\0\0"s}},
        {"colour table cut short", {.bits = 1, .colorsUsed = 2, .table = "\0\0\0\0\0\0"s, .offset = false}},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        Testing::CCollectingContext context;
        COpenedCodec opened(Bmp(file), &context);
        // A refused file still leaves a codec object, which the next lines question.
        ASSERT_TRUE(opened.codec);
        EXPECT_FALSE(opened.opened);
        // No page may be selected after a refusal.
        EXPECT_EQ(opened.codec->GetCurrentPage(), 0);
        // Exactly one report: neither silence nor a second message for the same cause.
        EXPECT_EQ(context.Count(kCodecErrorCode), 1);
    }
    // Files that end inside their headers. The first has only the signature. The second has 20
    // bytes and stops in the middle of the width, after a complete file header and a header size
    // of 40.
    for (const std::string& file : {"BM"s, "BM\x10\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0"s}) {
        Testing::CCollectingContext context;
        COpenedCodec opened(file, &context);
        ASSERT_TRUE(opened.codec);
        EXPECT_FALSE(opened.opened);
        EXPECT_EQ(context.Count(kCodecErrorCode), 1);
    }
    const auto other = Testing::Buffered("BA\0\0"s);
    // Here the signature alone decides, before anything is opened: the first two letters are not
    // BM.
    EXPECT_FALSE(CCodecBMP(nullptr, true).CanOpen(other.Get()));
}

TEST(CodecBMPTest, DamagedPixelDataCompletedWithZerosAndReported) {
    // These files have valid headers, so they must open. What could be decoded is kept at its
    // place and the rest of the page is zero.
    const std::pair<const char*, TFile> cases[] = {
        {"rows cut short", {.width = 2, .height = 3, .table = kTwoColors, .pixels = "\x01\x01\0\0\x01"s}},
        {"24-bit row cut short", {.width = 2, .height = 1, .bits = 24, .pixels = "\x03\x02\x01"s}},
        // A run past the row: the pixels that fit and the rows before stay.
        {"run past the row",
         {.width = 2,
          .height = 2,
          .compression = 1,
          .table = kTwoColors,
          .pixels = "\x02\x01\x00\x00\x03\x01"s}},
        {"runs without end",
         {.width = 2, .height = 2, .compression = 1, .table = kTwoColors, .pixels = "\x02\x01"s}},
        {"step past the last row",
         {.width = 2,
          .height = 2,
          .compression = 1,
          .table = kTwoColors,
          .pixels = "\x02\x01\x00\x02\x00\x05"s}},
        {"literal cut short",
         {.width = 4, .height = 1, .compression = 1, .table = kTwoColors, .pixels = "\x00\x04\x01\x01"s}},
    };
    // Paired with cases by index, so both lists must keep the same order and length. In the first
    // case the file has the bottom row 01 01 with its padding and one byte of the middle row. From
    // the top that reads 00 00, 01 00, 01 01. In the third, a run of three meets a row of two
    // pixels, and the two that fit are kept.
    const std::string rows[] = {
        "\x00\x00\x01\x00\x01\x01"s, "\x01\x02\x03\x00\x00\x00"s, "\x01\x01\x01\x01"s,
        "\x00\x00\x01\x01"s,         "\x00\x00\x01\x01"s,         "\x01\x01\x00\x00"s,
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        Testing::CRecordingHandler handler;
        COpenedCodec opened(Bmp(cases[i].second), &handler);
        ASSERT_TRUE(opened.opened);
        EXPECT_TRUE(opened.codec->HasDecodeError());
        EXPECT_EQ(DecodedRows(*opened.codec), rows[i]);
        // The whole vector is compared, so the damage must be reported once a file, however many
        // rows are affected.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x00418219});
    }
}

// The header asks for 2^40 pixels while the file holds four bytes of them. Missing pixels are
// otherwise completed with zeros, so the size has to be refused from the header, before memory for
// the page is needed.
TEST(CodecBMPTest, PageBeyondPixelBudgetRefusedBeforeReading) {
    Testing::CRecordingHandler handler;
    COpenedCodec opened(Bmp({.width = 1 << 20, .height = -(1 << 20), .bits = 32, .pixels = "\0\0\0\0"s}),
                        &handler);
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(handler.m_codes.size(), 1u);
}

// The page's colours as red, green, blue bytes: indices looked up in the
// palette, alpha dropped.
std::string Colors(CCodec& codec) {
    const std::string rows = DecodedRows(codec);
    // For pages that are not indexed the code below counts in bytes, so it needs 8-bit components
    // and at least three of them, as RGB pages with or without alpha have.
    const int bits = codec.GetBitsPerComponent(), components = codec.GetComponentsPerPixel();
    const auto rowSize = static_cast<std::size_t>(codec.GetRowSize());
    std::string rgb;
    // Advances by the codec's row size, not by a width computed here, so the unused bits at the
    // end of a row are skipped.
    for (std::size_t row = 0; row + rowSize <= rows.size(); row += rowSize) {
        for (int x = 0; x < codec.GetWidth(); ++x) {
            if (codec.GetColorSpace() != eColorIndexed) {
                rgb += rows.substr(row + static_cast<std::size_t>(x * components), 3);
                continue;
            }
            // Position of the pixel's highest bit in the row. With 2 bits and x = 1 it is 2, so
            // the byte 1B is shifted right by 8 - 2 - 2 = 4 and masked with 3, giving index 1. An
            // index must lie within one byte, which holds for 1, 2, 4 and 8 bits.
            const std::size_t bit = static_cast<std::size_t>(x * bits);
            // Indices beyond the palette take its last colour.
            const int index = std::min(
                static_cast<unsigned char>(rows[row + bit / 8]) >> (8 - bits - bit % 8) & ((1 << bits) - 1),
                codec.GetPaletteSize() - 1);
            rgb.append(reinterpret_cast<const char*>(codec.GetPalette()) + 3 * index, 3);
        }
    }
    return rgb;
}

// The colours bmptopnm reads from a file, as Colors gives them; empty when
// it cannot read it.
std::string OracleColors(const std::string& bmp) {
    // The process number in the name keeps test processes running at the same time from
    // overwriting each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-bmp-" + std::to_string(getpid()) + ".bmp");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the command below reads it.
    std::ofstream(path, std::ios::binary) << bmp;
    // bmptopnm may answer with a bitmap or a graymap; ppmtoppm turns either into a pixmap, so
    // there are three samples a pixel as in Colors. Error messages are discarded because a failure
    // shows as empty output.
    const std::string pnm = Testing::Output("bmptopnm '" + path.string() + "' 2>/dev/null | ppmtoppm");
    std::filesystem::remove(path);
    return pnm.empty() ? pnm : Testing::PnmSamples(pnm);
}

// The selected page of source written as a BMP file.
std::string Rewritten(CCodec& source) {
    // Declared before the codec and so destroyed after it; the codec is given only the plain
    // pointer.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
    CCodecBMP codec(nullptr, true);
    EXPECT_TRUE(codec.Create(out.Get()));
    // The page's properties have to be set between Create and BeginPage, since BeginPage is where
    // a layout is accepted or refused.
    codec.SetColorSpace(source.GetColorSpace());
    codec.SetComponentsPerPixel(source.GetComponentsPerPixel());
    codec.SetBitsPerComponent(source.GetBitsPerComponent());
    codec.SetWidth(source.GetWidth());
    codec.SetHeight(source.GetHeight());
    // Carried over so that the written colours are converted only if the source really holds
    // premultiplied ones.
    codec.SetIsPremultipliedAlpha(source.IsPremultipliedAlpha());
    if (const int size = source.GetPaletteSize(); size > 0) {
        // A copy, because the source keeps its own palette and release() below hands the array
        // over to the new codec.
        auto palette = std::make_unique<unsigned char[]>(3 * static_cast<std::size_t>(size));
        std::copy(source.GetPalette(), source.GetPalette() + 3 * size, palette.get());
        codec.SetPalette(palette.release());
        codec.SetPaletteSize(size);
    }
    EXPECT_TRUE(codec.BeginPage());
    // One buffer serves all the rows. Decode and Encode both count rows from the top, so the order
    // in the file does not matter here.
    std::vector<unsigned char> row(source.GetRowSize());
    for (int y = 0; y < source.GetHeight(); ++y)
        EXPECT_TRUE(source.Decode(y, row.data()) && codec.Encode(y, row.data()));
    EXPECT_TRUE(codec.EndPage());
    // Closed before the stream is read, so that the content is the finished file.
    codec.Close();
    return Content(out.Get());
}

// Files of ppmtobmp and files written byte by byte in every layout read as
// bmptopnm reads them, and written back so that it reads the same.
TEST(CodecBMPTest, FilesReadAndWrittenAsBmptopnmReadsThem) {
    const std::filesystem::path files = Testing::MadeFiles("make-bmp.py");
    // An empty path means the files could not be made; the test is then skipped, not failed.
    if (files.empty()) GTEST_SKIP() << "netpbm or python3-pil missing";
    std::ifstream manifest(files / "manifest.txt");
    int checked = 0;
    // The count goes up in the loop header, so files that are refused and left with continue are
    // counted as well.
    for (std::string line; std::getline(manifest, line); ++checked) {
        std::istringstream fields(line);
        std::string name, expected;
        fields >> name >> expected;
        SCOPED_TRACE(name);
        const std::string file = FileBytes(files / (name + ".bmp"));
        COpenedCodec opened(file);
        ASSERT_TRUE(opened.codec);
        // The manifest's second word is "read" for files that must open; with any other word the
        // file must be refused.
        EXPECT_EQ(opened.opened, expected == "read");
        if (!opened.opened) continue;
        const std::string colors = Colors(*opened.codec);
        // The pages are 13 by 7 pixels, 273 bytes of colour. Without this check two empty strings
        // would compare equal if both readers failed.
        EXPECT_EQ(colors.size(), 13u * 7u * 3u);
        EXPECT_EQ(colors, OracleColors(file));
        // Compares bmptopnm's reading of the new file, not the codec's own, so an error made alike
        // in writing and reading would still show.
        EXPECT_EQ(OracleColors(Rewritten(*opened.codec)), colors);
    }
    // Guards against a missing or short manifest, with which the loop would pass without testing
    // anything. It has to change along with the number of files the script makes.
    EXPECT_EQ(checked, 18);
    // Alpha as PIL reads it: straight, and no matte for the image made of it.
    COpenedCodec alpha(FileBytes(files / "v4-alpha.bmp"));
    ASSERT_TRUE(alpha.opened);
    // Compared as raw rows, because Colors drops the alpha.
    EXPECT_EQ(DecodedRows(*alpha.codec), FileBytes(files / "v4-alpha.rgba"));
    EXPECT_FALSE(alpha.codec->IsPremultipliedAlpha());
}

// The cases fill this by position, so the order of the members must not change without them.
struct TWriteCase {
    const char* name;
    TPDFColorSpace colorSpace;
    int components, bits, width;
    // Red, green, blue triples; empty for pages without a palette.
    std::string palette;
    bool premultiplied;
    // Two rows, as Encode takes them.
    std::string rows;
    // Bit count, compression, header size and colours used written; bits 0
    // when the page is refused.
    int fileBits, compression, headerSize, colorsUsed;
    // The rows read back from the file.
    std::string readBack;
};

// The file a codec writes of one page of two rows; empty when refused.
std::string Written(const TWriteCase& c, bool fileHeader = true, double dpi = 0) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
    // With fileHeader false the output starts at the info header.
    CCodecBMP codec(nullptr, fileHeader);
    EXPECT_TRUE(codec.Create(out.Get()));
    codec.SetColorSpace(c.colorSpace);
    codec.SetComponentsPerPixel(c.components);
    codec.SetBitsPerComponent(c.bits);
    codec.SetWidth(c.width);
    codec.SetHeight(2);
    codec.SetXDPI(dpi);
    codec.SetYDPI(dpi);
    codec.SetIsPremultipliedAlpha(c.premultiplied);
    if (!c.palette.empty()) {
        // SetPalette is given an array of its own for each codec; release() ends this function's
        // ownership.
        auto palette = std::make_unique<unsigned char[]>(c.palette.size());
        std::copy(c.palette.begin(), c.palette.end(), palette.get());
        codec.SetPalette(palette.release());
        codec.SetPaletteSize(static_cast<int>(c.palette.size() / 3));
    }
    // An unsupported layout must fail here, before any row is passed.
    if (!codec.BeginPage()) return {};
    // The rows string holds exactly two rows, so half its length is one row, whatever the colour
    // model.
    const std::size_t half = c.rows.size() / 2;
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(codec.Encode(y, reinterpret_cast<const unsigned char*>(c.rows.data() + y * half)));
    EXPECT_TRUE(codec.EndPage());
    EXPECT_FALSE(codec.BeginPage()) << "one page a file";
    EXPECT_TRUE(codec.Close());
    return Content(out.Get());
}

// Reads a little-endian field as an unsigned number. The cast to unsigned char keeps bytes from 80
// up from extending their sign over the higher ones. The field must lie within the file.
long long FieldAt(const std::string& file, std::size_t at, int bytes) {
    long long value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<long long>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    return value;
}

TEST(CodecBMPTest, PagesWrittenAndReadBack) {
    // bmptopnm reads the files as the codec does.
    const bool oracle = Testing::Succeeds("which bmptopnm ppmtoppm");
    // 48 bytes make 16 colours and 768 make 256. The full table is expected to be written with a
    // colours-used field of 0, the short one with 16.
    const std::string sixteen(48, '\x22'), full(768, '\x33');
    // In the 2-bit indexed case 1B 40 holds the indices 0 1 2 3 1, written with four bits each as
    // 01 23 10. Samples of 16 bits keep their high byte, so 05 99 becomes 05. Premultiplied
    // colours are divided by alpha: 40 with alpha 80 gives 64 * 255 / 128 = 127.5, rounded to 80.
    const TWriteCase cases[] = {
        {"gray 1 bit", eColorGray, 1, 1, 3, "", false, "\x40\xA0"s, 1, 0, 40, 0, "\x40\xA0"s},
        {"gray 4 bits", eColorGray, 1, 4, 3, "", false, "\x0F\x70\x12\x30"s, 4, 0, 40, 0,
         "\x0F\x70\x12\x30"s},
        {"gray 8 bits", eColorGray, 1, 8, 2, "", false, "\x00\x10\x80\xFF"s, 8, 0, 40, 0,
         "\x00\x10\x80\xFF"s},
        {"gray 2 bits", eColorGray, 1, 2, 4, "", false, "\x1B\xE4"s, 0, 0, 0, 0, ""},
        {"gray 16 bits", eColorGray, 1, 16, 1, "", false, "\x01\x02\x03\x04"s, 0, 0, 0, 0, ""},
        // Two-bit indices become four-bit ones.
        {"indexed 2 bits", eColorIndexed, 1, 2, 5, "\x00\x00\x00\x10\x20\x30\x80\x80\x80\xFF\xFF\xFF"s, false,
         "\x1B\x40\x60\x00"s, 4, 0, 40, 4, "\x01\x23\x10\x12\x00\x00"s},
        {"indexed 8 bits, 16 colours", eColorIndexed, 1, 8, 2, sixteen, false, "\x00\x0F\x01\x02"s, 8, 0, 40,
         16, "\x00\x0F\x01\x02"s},
        {"indexed 8 bits, 256 colours", eColorIndexed, 1, 8, 2, full, false, "\x00\xFF\x01\x02"s, 8, 0, 40, 0,
         "\x00\xFF\x01\x02"s},
        {"indexed 16 bits", eColorIndexed, 1, 16, 1, sixteen, false, "\x05\x99\x07\x01"s, 8, 0, 40, 16,
         "\x05\x07"s},
        {"RGB", eColorRGB, 3, 8, 1, "", false, "\x01\x02\x03\x04\x05\x06"s, 24, 0, 40, 0,
         "\x01\x02\x03\x04\x05\x06"s},
        {"RGB 16 bits", eColorRGB, 3, 16, 1, "", false, "\x01\x99\x02\x99\x03\x99\x04\x99\x05\x99\x06\x99"s,
         24, 0, 40, 0, "\x01\x02\x03\x04\x05\x06"s},
        // The file holds straight colours.
        {"RGB with alpha", eColorRGBAlpha, 4, 8, 1, "", false, "\xFF\x80\x40\x80\x10\x20\x30\xFF"s, 32, 3,
         108, 0, "\xFF\x80\x40\x80\x10\x20\x30\xFF"s},
        {"RGB with premultiplied alpha", eColorRGBAlpha, 4, 8, 1, "", true,
         "\x40\x20\x10\x80\x10\x20\x30\xFF"s, 32, 3, 108, 0, "\x80\x40\x20\x80\x10\x20\x30\xFF"s},
        {"gray with alpha", eColorGrayAlpha, 2, 8, 1, "", false, "\xFF\x80\x40\xFF"s, 32, 3, 108, 0,
         "\xFF\xFF\xFF\x80\x40\x40\x40\xFF"s},
        {"Lab", eColorLab, 3, 8, 1, "", false, "\x01\x02\x03\x04\x05\x06"s, 0, 0, 0, 0, ""},
        {"RGB with alpha, 16 bits", eColorRGBAlpha, 4, 16, 1, "", false, std::string(16, '\x01'), 0, 0, 0, 0,
         ""},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Written(c);
        if (c.fileBits == 0) {
            EXPECT_EQ(file, "");
            continue;
        }
        // 54 bytes are the file header and the smallest info header written, so the fields read
        // below are all present.
        ASSERT_GT(file.size(), 54u);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(FieldAt(file, 2, 4), static_cast<long long>(file.size()));
        EXPECT_EQ(FieldAt(file, 14, 4), c.headerSize);
        EXPECT_EQ(FieldAt(file, 28, 2), c.fileBits);
        EXPECT_EQ(FieldAt(file, 30, 4), c.compression);
        EXPECT_EQ(FieldAt(file, 46, 4), c.colorsUsed);
        // A colours-used field of zero stands for a full table up to 8 bits. The 4-bit gray page
        // has 16 entries, so its pixels start at 14 + 40 + 64 = 118.
        const long long entries = c.fileBits > 8 ? 0 : c.colorsUsed != 0 ? c.colorsUsed : 1 << c.fileBits;
        EXPECT_EQ(FieldAt(file, 10, 4), 14 + c.headerSize + 4 * entries);
        // Offset 34 holds the size of the pixel data, which must reach exactly to the end of the
        // file.
        EXPECT_EQ(FieldAt(file, 10, 4) + FieldAt(file, 34, 4), static_cast<long long>(file.size()));
        COpenedCodec opened(file);
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(DecodedRows(*opened.codec), c.readBack);
        if (oracle) {
            EXPECT_EQ(OracleColors(file), Colors(*opened.codec));
        }
        // A DIB is the same without the file header.
        EXPECT_EQ(Written(c, false), file.substr(14));
    }
}

TEST(CodecBMPTest, GrayTableAndResolutionWritten) {
    const TWriteCase gray = {"gray", eColorGray, 1, 4, 1, "", false, "\x10\x20"s, 4, 0, 40, 0, ""};
    const std::string file = Written(gray, true, 300);
    // 300 / 0.0254 = 11811.02, stored as a whole number.
    EXPECT_EQ(FieldAt(file, 38, 4), 11811);
    EXPECT_EQ(FieldAt(file, 42, 4), 11811);
    // Sixteen grays from black to white.
    EXPECT_EQ(file.substr(54, 8), "\x00\x00\x00\x00\x11\x11\x11\x00"s);
    // Entry 15 starts 15 * 4 = 60 bytes into the table. The steps between the grays are 255 / 15 =
    // 17, or 11 in hexadecimal.
    EXPECT_EQ(file.substr(54 + 60, 4), "\xFF\xFF\xFF\x00"s);
    // Not a number, infinity and a negative resolution have no usable field value; zero is written
    // for them.
    for (const double unusable : {std::nan(""), HUGE_VAL, -300.0})
        EXPECT_EQ(FieldAt(Written(gray, true, unusable), 38, 4), 0) << unusable;
}

TEST(CodecBMPTest, CMYKWrittenThroughTheColourEngine) {
    // Four pixels of four components: no ink, full cyan, full black and a mixture, two to a row.
    const std::string cmyk = "\x00\x00\x00\x00\xFF\x00\x00\x00\x00\x00\x00\xFF\x20\x40\x60\x80"s;
    const TWriteCase c = {"CMYK", eColorCMYK, 4, 8, 2, "", false, cmyk, 32, 3, 108, 0, ""};
    const std::string file = Written(c);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(FieldAt(file, 28, 2), 32);
    // The expected colours come from the same kind of transform and not from fixed numbers, so the
    // test does not depend on particular colour values. The pointer is obtained through cms, which
    // therefore stays alive to the end of the test.
    const std::unique_ptr<DOC::CCMS> cms(CLibrary::GetInstance()->CreateCMS(nullptr, true));
    DOC::CColorTransform* transform = cms->GetCMYKtoBGRATransform();
    ASSERT_NE(transform, nullptr);
    // Starts as all FF, so an alpha byte the transform left untouched would count as opaque.
    std::string expected(16, '\xFF');
    ASSERT_TRUE(transform->TransformColor(reinterpret_cast<const unsigned char*>(cmyk.data()),
                                          reinterpret_cast<unsigned char*>(expected.data()), 4));
    // Rows bottom-up: the second row first.
    EXPECT_EQ(file.substr(122), expected.substr(8) + expected.substr(0, 8));
}

TEST(CodecBMPTest, TargetRefusingBytesReported) {
    const ZAZ::CObjectPtr<Testing::CFullStream> out = new Testing::CFullStream();
    // The stream refuses data from the start, yet BeginPage and each Encode are expected to
    // succeed: the failure has to come out at EndPage, as a single error code.
    out->full = true;
    Testing::CRecordingHandler handler;
    CCodecBMP codec(&handler, true);
    ASSERT_TRUE(codec.Create(out.Get()));
    codec.SetColorSpace(eColorRGB);
    codec.SetComponentsPerPixel(3);
    codec.SetBitsPerComponent(8);
    codec.SetWidth(1000);
    codec.SetHeight(100);
    ASSERT_TRUE(codec.BeginPage());
    const std::vector<unsigned char> row(3000, 0x55);
    for (int y = 0; y < 100; ++y) ASSERT_TRUE(codec.Encode(y, row.data()));
    EXPECT_FALSE(codec.EndPage());
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x8A0F0000});
}

TEST(CodecBMPTest, ChosenByNameAndContent) {
    // The extension is matched whatever its case, and a .dib name gives a codec that calls itself
    // DIB.
    const std::pair<const char*, const char*> names[] = {{"a.BMP", "BMP"}, {"b.dib", "DIB"}};
    for (const auto& [name, codecName] : names) {
        const auto codec = CCodec::CreateCodec(nullptr, name);
        ASSERT_TRUE(codec) << name;
        EXPECT_STREQ(codec->GetName(), codecName);
    }
    const auto bmp = Testing::Buffered(Bmp({.bits = 24, .pixels = "\0\0\0\0"s}));
    // Chosen by content, where no file name is available and the BM signature has to be enough.
    const auto codec = CCodec::CreateCodec(nullptr, bmp.Get());
    ASSERT_TRUE(codec);
    EXPECT_STREQ(codec->GetName(), "BMP");
}

}  // namespace
}  // namespace PDF
