// Copying pages between codecs: the size and resolution the parameters ask
// for, nearest-neighbour enlarging, box-filter reducing, palettes expanded or
// carried, CMYK left alone without an engine, and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codec_support.h"
#include "cvrndoc/doccms.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "zidive/image/pdfcodec.h"

namespace PDF {
namespace {

using namespace std::string_literals;

// A page of the attributes given whose rows are the strings given; rows
// listed as failing do not decode.
class CSourceCodec : public CCodec {
public:
    // The page height isn't an argument: it is the number of rows given. The base class gets a
    // null error context, so whatever a copy reports has to come through the target's context.
    CSourceCodec(TPDFColorSpace colorSpace, int bits, int components, int width,
                 std::vector<std::string> rows, double dpi = 300)
        : CCodec(nullptr), m_rows(std::move(rows)) {
        m_page = {colorSpace, bits, components, width, dpi};
    }
    // Red, green and blue bytes in turn, three to an entry. OnSetPage reads it, so it has to be
    // filled before the page is selected; left empty, no palette is set.
    std::string m_palette;
    // Row numbers counted from 0, as OnDecode receives them.
    std::vector<int> m_failing;

protected:
    const char* OnGetName() const override { return "SOURCE"; }
    // The stream is ignored, so its content doesn't matter. One page is announced, which is the
    // page COpened selects with SetPage(1).
    bool OnOpen(ZAZ::CBufferedInputStream*) override {
        m_pageCount = 1;
        return true;
    }
    // The attributes wait in m_page until a page is selected and only then go into the base
    // class's fields, where the copying code can see them.
    bool OnSetPage(int) override {
        m_colorSpace = m_page.colorSpace;
        m_bitsPerComponent = m_page.bits;
        m_componentsPerPixel = m_page.components;
        m_width = m_page.width;
        m_height = static_cast<int>(m_rows.size());
        // Bits rounded up to whole bytes: 4 pixels of one 3-bit component are 12 bits, and (12 +
        // 7) / 8 gives 2 bytes. The cast comes first so that the whole product is computed in 64
        // bits rather than in int.
        m_rowSize = (static_cast<unsigned long long>(m_width) * m_page.components * m_page.bits + 7) / 8;
        m_xDPI = m_yDPI = m_page.dpi;
        if (!m_palette.empty()) {
            // SetPalette is handed a new array of its own, not the buffer inside m_palette, and no
            // pointer to that array is kept here.
            auto* copy = new unsigned char[m_palette.size()];
            std::memcpy(copy, m_palette.data(), m_palette.size());
            SetPalette(copy);
            // Counts entries, not bytes: the 6-byte palette used below has 2 entries.
            m_paletteSize = static_cast<int>(m_palette.size() / 3);
        }
        return true;
    }
    bool OnDecode(int row, unsigned char* data) override {
        // A failing row returns before data is touched. The zeros that FailuresAreResults expects
        // for such a row therefore come from the copying code, not from this class.
        for (int failing : m_failing)
            if (failing == row) return false;
        // Takes m_rowSize bytes whatever the string's length, so each row string must hold at
        // least that many: 2 for four 4-bit samples, 1 for four 1-bit ones.
        std::memcpy(data, m_rows[static_cast<std::size_t>(row)].data(), m_rowSize);
        return true;
    }

private:
    // The constructor fills this by position from a braced list, so the order of the members here
    // must match the order there.
    struct {
        TPDFColorSpace colorSpace;
        int bits, components, width;
        double dpi;
    } m_page{};
    std::vector<std::string> m_rows;
};

// Records the attributes of the page begun and the rows written.
class CTargetCodec : public CCodec {
public:
    CTargetCodec() : CCodec(nullptr) {}
    explicit CTargetCodec(ZAZ::IErrorContext* context) : CCodec(context) {}

    // Public copies of what the base class held when the page began, so that the tests can read
    // them after the copy. The zeros and empty containers remain if no page was begun.
    int width = 0, height = 0, bits = 0, components = 0, paletteSize = 0;
    double xDPI = 0, yDPI = 0;
    TPDFColorSpace colorSpace = eColorGray;
    TPDFCompression compression = eCompressionNone;
    std::string palette;
    std::vector<std::string> rows;

protected:
    const char* OnGetName() const override { return "TARGET"; }
    bool OnCreate(ZAZ::IBasicStream<unsigned char>*) override { return true; }
    // Runs after CopyPage has settled the attributes of the new page, so what is noted here is the
    // outcome of the parameters, not the parameters themselves.
    bool OnBeginPage() override {
        width = m_width;
        height = m_height;
        bits = m_bitsPerComponent;
        components = m_componentsPerPixel;
        xDPI = m_xDPI;
        yDPI = m_yDPI;
        colorSpace = m_colorSpace;
        compression = m_compression;
        paletteSize = m_paletteSize;
        // Without a palette the string stays empty, which is what the expanded cases check for.
        // The length is given in bytes, three for each entry.
        if (GetPalette()) palette.assign(reinterpret_cast<const char*>(GetPalette()), 3 * m_paletteSize);
        // OnEncode takes the length of each recorded row from this, so it must be set before the
        // first row arrives. Six 2-bit pixels are 12 bits and so make 2 bytes.
        m_rowSize =
            (static_cast<unsigned long long>(m_width) * m_componentsPerPixel * m_bitsPerComponent + 7) / 8;
        return true;
    }
    // The row number is ignored: rows are kept in the order they are written, so a row written out
    // of turn would show as a mismatch. The explicit length keeps zero bytes, at which a plain C
    // string would end.
    bool OnEncode(int, const unsigned char* data) override {
        rows.emplace_back(reinterpret_cast<const char*>(data), m_rowSize);
        return true;
    }
    bool OnEndPage() override { return true; }
};

// Holds the streams for as long as a copy needs them and brings the source to its page. SetPage
// runs only if Open succeeded, and opened tells whether both did. The output stream is there for
// the target; a test that needs just an open source can leave it unused.
struct COpened {
    COpened(CSourceCodec& codec) : input(Testing::Buffered("x")), output(Testing::Memory("")) {
        opened = codec.Open(input.Get()) && codec.SetPage(1);
    }
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input;
    CByteStreamPtr output;
    bool opened;
};

// Copies the source's page into a new target.
bool Copy(CSourceCodec& source, CTargetCodec& target, const CCodecCopyParameters& parameters) {
    COpened opened(source);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
    // returns a bool. A failed opening is recorded and the copy is still attempted.
    EXPECT_TRUE(opened.opened);
    EXPECT_TRUE(target.Create(opened.output.Get()));
    return target.CopyPage(&source, parameters);
}

std::vector<std::string> GrayRows(int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Neighbouring pixels differ, by 7 along a row and by 13 down a column before the wrap at
        // 256: pixel 37 of row 0 is 259 % 256 = 3. The pattern is the same on every run.
        for (int x = 0; x < width; ++x) row += static_cast<char>((x * 7 + y * 13) % 256);
        rows.push_back(row);
    }
    return rows;
}

TEST(CodecCopyTest, ParametersStartUncompressedAndRefuseCCITT) {
    const CCodecCopyParameters defaults;
    EXPECT_EQ(defaults.m_bitonalCompression, eCompressionNone);
    EXPECT_EQ(defaults.m_paletteCompression, eCompressionNone);
    EXPECT_EQ(defaults.m_compression, eCompressionNone);
    EXPECT_EQ(defaults.m_quality, 75);
    for (TPDFCompression compression : {eCompressionG3, eCompressionG3_2D, eCompressionG4}) {
        CCodecCopyParameters parameters;
        // Just m_compression is set, the other two compressions keeping their defaults, so that
        // one field is enough to make the parameters invalid.
        parameters.m_compression = compression;
        EXPECT_FALSE(parameters.IsValid());
        // A new context for each compression, handed to the target alone, so that exactly one code
        // is expected per refused copy and it must come from the target's side.
        Testing::CCollectingContext context;
        CSourceCodec source(eColorGray, 8, 1, 2, {"ab"});
        CTargetCodec target(&context);
        EXPECT_FALSE(Copy(source, target, parameters));
        EXPECT_EQ(context.m_codes, std::vector<TPDFErrorCode>{0x0A178004});
        EXPECT_TRUE(target.rows.empty());
    }
}

// A size given in one direction sets the other in proportion: width 100 of 200 halves the height
// to 50 and, with no other wish, the resolution to 150. Where pixels and millimetres are both
// given, the resolution follows from them and a requested one is ignored: 100 pixels over 50 mm
// are 50.8 dots per inch even when 600 was asked for.
TEST(CodecCopyTest, SizeAndResolutionAsTheParametersAsk) {
    // Zero stands for a value not asked for. The last three members are what the target must
    // report, dpi being the same in both directions.
    struct Case {
        const char* name;
        int widthPixels, heightPixels, widthMillimetres, heightMillimetres;
        double resolution;
        bool resample;
        int width, height;
        double dpi;
    };
    // A 200 x 100 page at 300 dots per inch; 50 mm are 1.9685 inches.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, false, 200, 100, 300},
        {"width", 100, 0, 0, 0, 0, false, 100, 50, 150},
        {"height", 0, 50, 0, 0, 0, false, 100, 50, 150},
        {"width wins over height", 300, 50, 0, 0, 0, false, 300, 150, 450},
        {"pixels and resolution", 100, 0, 0, 0, 72, false, 100, 50, 72},
        {"width and width mm", 100, 0, 50, 0, 600, false, 100, 50, 100 / (50 * 0.03937007874015748)},
        {"width and height mm", 100, 0, 0, 50, 0, false, 100, 50, 50 / (50 * 0.03937007874015748)},
        {"height and width mm", 0, 50, 50, 0, 0, false, 100, 50, 100 / (50 * 0.03937007874015748)},
        {"height and height mm", 0, 50, 0, 50, 0, false, 100, 50, 50 / (50 * 0.03937007874015748)},
        {"width mm and resolution", 0, 0, 50, 0, 100, false, 196, 98, 100},
        {"height mm and resolution", 0, 0, 0, 50, 100, false, 392, 196, 100},
        {"width mm resampled", 0, 0, 50, 0, 0, true, 590, 295, 300},
        {"width mm kept", 0, 0, 50, 0, 0, false, 200, 100, 200 / (50 * 0.03937007874015748)},
        {"resolution resampled", 0, 0, 0, 0, 150, true, 100, 50, 150},
        {"resolution kept", 0, 0, 0, 0, 150, false, 200, 100, 150},
    };
    // Sizes computed from millimetres are truncated: 1.9685 inches at 100 dots per inch are
    // 196.85, so 196 pixels, and the height follows as 98. When resampling at the source's own
    // 300, 590.55 becomes 590. Without resampling or a resolution the 200 pixels stay and just the
    // resolution changes, to 200 / 1.9685 = 101.6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSourceCodec source(eColorGray, 8, 1, 200, GrayRows(200, 100));
        CTargetCodec target;
        CCodecCopyParameters parameters;
        parameters.m_widthPixels = c.widthPixels;
        parameters.m_heightPixels = c.heightPixels;
        parameters.m_widthMillimetres = c.widthMillimetres;
        parameters.m_heightMillimetres = c.heightMillimetres;
        parameters.m_resolution = c.resolution;
        parameters.m_resample = c.resample;
        ASSERT_TRUE(Copy(source, target, parameters));
        EXPECT_EQ(target.width, c.width);
        EXPECT_EQ(target.height, c.height);
        // Some expected resolutions are quotients with no exact binary value, so the comparison
        // allows the few units in the last place that EXPECT_DOUBLE_EQ grants.
        EXPECT_DOUBLE_EQ(target.xDPI, c.dpi);
        EXPECT_DOUBLE_EQ(target.yDPI, c.dpi);
        // One row must be written for each line of the target, not of the source: 150 rows from
        // 100 when the width grows to 300.
        EXPECT_EQ(target.rows.size(), static_cast<std::size_t>(c.height));
        // Copy does no more to the target than create it, so beginning and finishing the page is
        // the work of CopyPage.
        EXPECT_EQ(target.GetPageCount(), 1);
    }
}

// In the 2-bit case, 0x1B holds the samples 0, 1, 2, 3, of which a width of 3 uses the first
// three. Doubled they are 0 0 1 1 2 2, or 0000 0101 1010 and four padding bits: 05 A0. The single
// row appears twice because the height doubles too.
TEST(CodecCopyTest, RowsEnlargedByNearestNeighbourAndReducedByBoxFilter) {
    struct Case {
        const char* name;
        CSourceCodec source;
        int widthPixels;
        std::vector<std::string> rows;
    };
    // Not const, and walked by plain reference below, because opening and selecting a page change
    // the source codec held in each case.
    Case cases[] = {
        {"RGB doubled",
         CSourceCodec(eColorRGB, 8, 3, 2, {"\x01\x02\x03\x04\x05\x06"s, "\x07\x08\x09\x0A\x0B\x0C"s}),
         4,
         {"\x01\x02\x03\x01\x02\x03\x04\x05\x06\x04\x05\x06"s,
          "\x01\x02\x03\x01\x02\x03\x04\x05\x06\x04\x05\x06"s,
          "\x07\x08\x09\x07\x08\x09\x0A\x0B\x0C\x0A\x0B\x0C"s,
          "\x07\x08\x09\x07\x08\x09\x0A\x0B\x0C\x0A\x0B\x0C"s}},
        // Pixels of 2 bits copied bit by bit.
        {"2-bit gray", CSourceCodec(eColorGray, 2, 1, 3, {"\x1B"s}), 6, {"\x05\xA0"s, "\x05\xA0"s}},
        // Means truncated: (10 + 20 + 50 + 61) / 4, (30 + 40 + 70 + 80) / 4.
        {"gray halved",
         CSourceCodec(eColorGray, 8, 1, 4, {"\x0A\x14\x1E\x28"s, "\x32\x3D\x46\x50"s}),
         2,
         {"\x23\x37"s}},
        // Two of four set bits round up, one of four does not.
        {"bitonal halved", CSourceCodec(eColorGray, 1, 1, 4, {"\x90"s, "\x80"s}), 2, {"\x80"s}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTargetCodec target;
        CCodecCopyParameters parameters;
        // Just the width is asked for; the height follows in proportion, so the gray case of 4 x 2
        // becomes 2 x 1, and each target pixel there covers a 2 x 2 block: 141 / 4 gives 35 and
        // 220 / 4 gives 55.
        parameters.m_widthPixels = c.widthPixels;
        ASSERT_TRUE(Copy(c.source, target, parameters));
        EXPECT_EQ(target.rows, c.rows);
    }
}

TEST(CodecCopyTest, PalettesExpandedOrCarriedAndCMYKWithoutEngineKept) {
    // Two entries, so 0 and 1 are the valid indexes.
    const std::string palette = "\x10\x20\x30\x40\x50\x60"s;
    // Indexes 0, 1, 3, 0; index 3 lies beyond the palette: its last entry.
    const std::string expanded = "\x10\x20\x30\x40\x50\x60\x40\x50\x60\x10\x20\x30"s;
    // The members from colorSpace on are the expected target. 0x1C is 00 01 11 00 in 2-bit
    // indexes; the 3-bit row 05 80 is 000 001 011 000, whose third index takes two bits from the
    // first byte and one from the second. Both give 0, 1, 3, 0 and so the same expanded row.
    struct Case {
        TPDFCompression paletteCompression;
        bool expand;
        int sourceBits;
        std::string source;
        TPDFColorSpace colorSpace;
        int bits, components;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // JPEG data holds no palette.
        {eCompressionDCT, false, 2, "\x1C"s, eColorRGB, 8, 3, {expanded}},
        {eCompressionTIFFJPEG, false, 2, "\x1C"s, eColorRGB, 8, 3, {expanded}},
        {eCompressionFlate, true, 2, "\x1C"s, eColorRGB, 8, 3, {expanded}},
        // Indexes of 3 bits span bytes.
        {eCompressionNone, true, 3, "\x05\x80"s, eColorRGB, 8, 3, {expanded}},
        {eCompressionNone, false, 2, "\x1C"s, eColorIndexed, 2, 1, {"\x1C"s}},
        {eCompressionFlate, false, 2, "\x1C"s, eColorIndexed, 2, 1, {"\x1C"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.paletteCompression) + (c.expand ? " expanded" : ""));
        CSourceCodec source(eColorIndexed, c.sourceBits, 1, 4, {c.source});
        // Set before Copy, since the source hands its palette over when its page is selected.
        source.m_palette = palette;
        CTargetCodec target;
        CCodecCopyParameters parameters;
        parameters.m_paletteCompression = c.paletteCompression;
        parameters.m_expandPalette = c.expand;
        ASSERT_TRUE(Copy(source, target, parameters));
        // The palette compression applies to an indexed source even when the palette is expanded
        // and the target ends up as RGB.
        EXPECT_EQ(target.compression, c.paletteCompression);
        EXPECT_EQ(target.colorSpace, c.colorSpace);
        EXPECT_EQ(target.bits, c.bits);
        EXPECT_EQ(target.components, c.components);
        EXPECT_EQ(target.rows, c.rows);
        // An expanded page must carry no palette along, while an indexed one keeps it byte for
        // byte.
        EXPECT_EQ(target.palette, c.colorSpace == eColorIndexed ? palette : "");
    }

    CSourceCodec cmyk(eColorCMYK, 8, 4, 1, {"\x01\x02\x03\x04"s});
    CTargetCodec target;
    CCodecCopyParameters parameters;
    // Conversion is asked for but m_colorManagement is left unset. The copy must still succeed,
    // with the four components passed through unchanged.
    parameters.m_convertCMYK = true;
    ASSERT_TRUE(Copy(cmyk, target, parameters));
    EXPECT_EQ(target.colorSpace, eColorCMYK);
    EXPECT_EQ(target.rows, std::vector<std::string>{"\x01\x02\x03\x04"s});
}

TEST(CodecCopyTest, FailuresAreResults) {
    CCodecCopyParameters parameters;
    // A row that fails is copied as zeros and fails the copy; the page is
    // still finished.
    CSourceCodec failing(eColorGray, 8, 1, 2, {"ab", "cd", "ef"});
    // Row 1 is the middle one, "cd", so the expected rows show that copying goes on to "ef" after
    // the failure.
    failing.m_failing = {1};
    CTargetCodec target;
    EXPECT_FALSE(Copy(failing, target, parameters));
    EXPECT_EQ(target.rows, (std::vector<std::string>{"ab", "\0\0"s, "ef"}));

    // Neither codec has been opened here, and a null source must also give false rather than be
    // dereferenced.
    CSourceCodec closed(eColorGray, 8, 1, 2, {"ab"});
    CTargetCodec notOpen;
    EXPECT_FALSE(notOpen.CopyPage(&closed, parameters));
    EXPECT_FALSE(notOpen.CopyPage(nullptr, parameters));
    {
        // Opens the source alone, so that the state of the target is the one thing left to refuse
        // the copy.
        COpened opened(closed);
        EXPECT_FALSE(notOpen.CopyPage(&closed, parameters));  // the target is not open
    }

    // Sizes below a pixel and shrinking 4-bit samples are refused before
    // anything is written.
    CSourceCodec wide(eColorGray, 8, 1, 200, GrayRows(200, 2));
    CTargetCodec tooThin;
    // 50 of 200 pixels would leave 2 * 50 / 200 = 0.5 of a row, less than one pixel of height.
    parameters.m_widthPixels = 50;
    EXPECT_FALSE(Copy(wide, tooThin, parameters));
    EXPECT_TRUE(tooThin.rows.empty());
    CSourceCodec fourBits(eColorGray, 4, 1, 4, {"\x12\x34"s, "\x56\x78"s});
    CTargetCodec unshrunk;
    // 4 x 2 reduced to 2 x 1 is a valid size, so it is the sample depth that gets this copy
    // refused. The same parameters object is used again, with the width of 50 replaced.
    parameters.m_widthPixels = 2;
    EXPECT_FALSE(Copy(fourBits, unshrunk, parameters));
    EXPECT_TRUE(unshrunk.rows.empty());
}

// Makes the pictures (PNG, and TIFF in LZW, Deflate and Group 4), then
// compares each reduced copy with numpy's box filter of its picture: each
// target pixel the truncated mean of the source pixels from floor(W k / W')
// to floor(W (k + 1) / W') (rows alike), a one-bit pixel set when at least
// half of its pixels are. A JPEG copy is compared with the reference as PIL
// codes it at the copy's quality. Prints the size and the largest
// difference.
constexpr const char* kBoxFilter = R"(
import io
import sys
import numpy
from PIL import Image
folder = sys.argv[1]
if sys.argv[2] == "make":
    rng = numpy.random.default_rng(3)
    pictures = {
        "rgb": (Image.fromarray(rng.integers(0, 256, (61, 97, 3), dtype=numpy.uint8)), "tiff_lzw"),
        "gray": (Image.fromarray(rng.integers(0, 256, (61, 97), dtype=numpy.uint8)), "tiff_adobe_deflate"),
        "bitonal": (Image.fromarray(rng.integers(0, 2, (61, 97), dtype=numpy.uint8) * 255).convert("1"), "group4"),
    }
    for name, (picture, compression) in pictures.items():
        picture.save(folder + "/" + name + ".png")
        picture.save(folder + "/" + name + ".tif", compression=compression)
    sys.exit()
source = numpy.asarray(Image.open(folder + "/" + sys.argv[2])).astype(numpy.uint64)
copy = numpy.asarray(Image.open(folder + "/" + sys.argv[3])).astype(numpy.int64)
height, width = source.shape[:2]
rows, columns = copy.shape[:2]
bitonal = sys.argv[2].startswith("bitonal")
reference = numpy.zeros(copy.shape, dtype=numpy.uint64)
for r in range(rows):
    top, bottom = height * r // rows, height * (r + 1) // rows
    for k in range(columns):
        left, right = width * k // columns, width * (k + 1) // columns
        area = (bottom - top) * (right - left)
        total = source[top:bottom, left:right].sum(axis=(0, 1))
        reference[r, k] = (total + area // 2) // area if bitonal else total // area
if sys.argv[3].endswith(".jpg"):
    coded = io.BytesIO()
    Image.fromarray(reference.astype(numpy.uint8)).save(coded, "JPEG", quality=int(sys.argv[4]))
    reference = numpy.asarray(Image.open(coded))
print("%dx%d" % (columns, rows), numpy.abs(copy - reference.astype(numpy.int64)).max())
)";

TEST(CodecCopyTest, ReducedPagesEqualNumpysBoxFilter) {
    if (!Testing::HasPython("numpy") || !Testing::HasPython("PIL")) GTEST_SKIP() << "numpy or PIL missing";
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-codeccopy-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The same script makes the pictures and judges the copies: "make" as its second argument
    // selects the first role. It has to run before the loop, which reads the files it leaves.
    Testing::RunPython(kBoxFilter, "'" + folder.string() + "' make");
    struct Case {
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"rgb.png", "copy.png"}, {"gray.png", "copy.png"}, {"bitonal.png", "copy.png"},
        {"rgb.tif", "copy.png"}, {"gray.tif", "copy.png"}, {"bitonal.tif", "copy.png"},
        {"rgb.tif", "copy.jpg"}, {"gray.tif", "copy.jpg"},
    };
    for (const Case& c : cases) {
        // No width divides 97 evenly, so the blocks differ in size. At 96 each block is one column
        // wide except the last, which covers columns 95 and 96; at 13 the blocks are 7 or 8
        // columns wide.
        for (int width : {40, 96, 13}) {
            SCOPED_TRACE(std::string(c.source) + " to " + c.target + " " + std::to_string(width));
            const auto input = Testing::Buffered(Testing::FileBytes(folder / c.source));
            // The reading codec is chosen from the stream, the writing one below from the file
            // name, so the extension in the case decides between PNG and JPEG.
            const std::unique_ptr<CCodec> source = CCodec::CreateCodec(nullptr, input.Get());
            ASSERT_TRUE(source && source->Open(input.Get()) && source->SetPage(1));
            const std::unique_ptr<CCodec> target = CCodec::CreateCodec(nullptr, c.target);
            const ZAZ::CObjectPtr<ZAZ::IByteStream> file(
                new ZAZ::CFileStream((folder / c.target).c_str(), ZAZ::CFileStream::eWrite, nullptr));
            ASSERT_TRUE(target->Create(file));
            CCodecCopyParameters parameters;
            parameters.m_widthPixels = width;
            EXPECT_TRUE(target->CopyPage(source.get(), parameters));
            // Closed before the script opens the file, so that it reads a finished picture.
            target->Close();
            // Truncated like the copy's own height: 61 * 40 / 97 = 25.15 gives 25, and a width of
            // 13 gives 8.
            const int height = 61 * width / 97;
            // Passed for every case, but the script uses it just for JPEG copies, whose reference
            // must be coded at the same quality to be comparable.
            const std::string quality = std::to_string(parameters.m_quality);
            // The trailing 0 is the largest difference allowed: no sample may be off by even one
            // level, JPEG copies included.
            EXPECT_EQ(Testing::RunPython(kBoxFilter, "'" + folder.string() + "' " + c.source + " " +
                                                         c.target + " " + quality),
                      std::to_string(width) + "x" + std::to_string(height) + " 0\n");
        }
    }
    std::filesystem::remove_all(folder);
}

// Makes a CMYK TIFF picture, then compares its copy converted to RGB with
// Little CMS on the engine's own profiles, relative colorimetric with
// black-point compensation as the engine's transforms are made: with PIL's
// 8-bit transform, precalculated as the engine's is, and with transicc's
// floating-point evaluation. Prints both largest differences.
constexpr const char* kCMYKReference = R"(
import subprocess
import sys
import numpy
from PIL import Image, ImageCms
folder = sys.argv[1]
if sys.argv[2] == "make":
    rng = numpy.random.default_rng(5)
    Image.fromarray(rng.integers(0, 256, (23, 41, 4), dtype=numpy.uint8), "CMYK").save(folder + "/cmyk.tif")
    sys.exit()
source = Image.open(folder + "/cmyk.tif")
copy = numpy.asarray(Image.open(folder + "/" + sys.argv[2])).reshape(-1, 3).astype(float)
transform = ImageCms.buildTransform(folder + "/cmyk.icc", folder + "/rgb.icc", "CMYK", "RGB", 1,
                                    ImageCms.FLAGS["BLACKPOINTCOMPENSATION"])
lcms = numpy.asarray(ImageCms.applyTransform(source, transform)).reshape(-1, 3).astype(float)
text = "".join(" ".join("%.6f" % (v * 100 / 255) for v in pixel) + "\n"
               for pixel in numpy.asarray(source).reshape(-1, 4))
printed = subprocess.run(["transicc", "-t1", "-b", "-n", "-i", folder + "/cmyk.icc", "-o", folder + "/rgb.icc"],
                         input=text, capture_output=True, text=True).stdout.split()
transicc = numpy.array([float(v) for v in printed]).reshape(-1, 3)
print("%.2f %.2f" % (numpy.abs(lcms - copy).max(), numpy.abs(transicc - copy).max()))
)";

// The engine's CMYK transform is a precalculated 8-bit table: it keeps
// within a level of Little CMS's own 8-bit transform, and strays from the
// exact evaluation by up to 4.51 levels on this picture (saturated dark
// colours), which the looser bound allows.
TEST(CodecCopyTest, CMYKPagesConvertAsLittleCMS) {
    // transicc is a command-line program and no Python module, so the shell is asked whether it
    // can be found.
    if (!Testing::HasPython("numpy") || !Testing::HasPython("PIL") ||
        std::system("command -v transicc >/dev/null") != 0)
        GTEST_SKIP() << "numpy, PIL or liblcms2-utils missing";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-codeccopy-cmyk-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Testing::RunPython(kCMYKReference, "'" + folder.string() + "' make");
    const std::unique_ptr<DOC::CCMS> engine(DOC::CCMS::Create("lcms", nullptr, nullptr));
    ASSERT_TRUE(engine && engine->GetCMYKProfile() && engine->GetRGBProfile());
    // The script reads these two files, so the reference is computed with the very profiles the
    // engine uses, and a difference can't come from the choice of profile. They must be saved
    // before the comparing run below.
    ASSERT_TRUE(engine->GetCMYKProfile()->SaveToFile((folder / "cmyk.icc").c_str()));
    ASSERT_TRUE(engine->GetRGBProfile()->SaveToFile((folder / "rgb.icc").c_str()));
    const auto input = Testing::Buffered(Testing::FileBytes(folder / "cmyk.tif"));
    const std::unique_ptr<CCodec> source = CCodec::CreateCodec(nullptr, input.Get());
    ASSERT_TRUE(source && source->Open(input.Get()) && source->SetPage(1));
    // If the picture were read in another colour space, the copy would not go through the CMYK
    // conversion this test is about.
    ASSERT_EQ(source->GetColorSpace(), eColorCMYK);
    const std::unique_ptr<CCodec> target = CCodec::CreateCodec(nullptr, "copy.png");
    const ZAZ::CObjectPtr<ZAZ::IByteStream> file(
        new ZAZ::CFileStream((folder / "copy.png").c_str(), ZAZ::CFileStream::eWrite, nullptr));
    ASSERT_TRUE(target->Create(file));
    CCodecCopyParameters parameters;
    parameters.m_convertCMYK = true;
    // A plain pointer: the engine stays owned by the unique_ptr above, which outlives both the
    // parameters and the copy.
    parameters.m_colorManagement = engine.get();
    EXPECT_TRUE(target->CopyPage(source.get(), parameters));
    target->Close();
    const std::string printed = Testing::RunPython(kCMYKReference, "'" + folder.string() + "' copy.png");
    // Starting values far beyond both bounds, so that output which can't be parsed fails the
    // limits too and never passes as a difference of zero.
    double lcms = 1e9, transicc = 1e9;
    EXPECT_EQ(std::sscanf(printed.c_str(), "%lf %lf", &lcms, &transicc), 2) << printed;
    EXPECT_LE(lcms, 1.0) << printed;
    EXPECT_LE(transicc, 5.0) << printed;
    // Keeps the measured differences in gtest's report even when the test passes, so a drift
    // within the bounds can be noticed.
    RecordProperty("transicc", printed);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PDF
