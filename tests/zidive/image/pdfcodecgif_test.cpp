// The GIF codec: files made by PIL, gifbuild and a script read into the
// indexes PIL reads, hostile files, and written pages read back by the
// codec, PIL and gif2rgb.
#include "image/pdfcodecgif.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "gif_support.h"
#include "image/gif.h"
#include "image/pdfcodecreport.h"
#include "image_support.h"
#include "pdffile_double.h"
#include "python_support.h"

namespace PDF {
namespace {

using Testing::Bytes;
using Testing::CCollectingContext;
using Testing::Content;
using Testing::COpenedCodec;
using Testing::FileBytes;
using Testing::GifHeader;
using Testing::GifImage;
using Testing::LzwData;
using Testing::Noise;
using Testing::ReadAll;

// Calls made to Silent since the last CQuietGif was built. It lives at file scope because
// gif_fprintf is a bare function pointer that carries no data of its own.
int g_printed = 0;

// Stands in for gif_fprintf, so its signature has to match that pointer exactly. The stream, the
// format and its arguments are dropped unread, and only the call is counted.
int Silent(std::FILE*, const char*, ...) {
    ++g_printed;
    return 0;
}

// Keeps the library's messages about damaged files off the test output,
// counting them.
struct CQuietGif {
    // The old pointer is saved in the initialiser, before the body overwrites it; the other way
    // round, saved would hold Silent and the destructor would restore nothing.
    CQuietGif() : saved(gif_fprintf) {
        gif_fprintf = Silent;
        // A test then counts from its own start, whatever earlier tests left behind.
        g_printed = 0;
    }
    // Runs as well when a failed ASSERT returns early from the test, so the next test finds the
    // library's own printer in place.
    ~CQuietGif() { gif_fprintf = saved; }
    int (*saved)(std::FILE*, const char*, ...);
};

// The stencil mask of indexes equal to index, rows padded to bytes.
std::string MaskOf(const std::string& indices, int width, int index) {
    // Packs one bit per pixel, the leftmost pixel in the high bit, with padding bits left 0. At
    // width 9 a row takes (9 + 7) / 8 = 2 bytes, and a match at x = 8 sets 0x80 in the second one.
    // The width must be above 0 and divide the length of indices, or the row loop would stand
    // still or read past the end.
    std::string mask;
    for (std::size_t row = 0; row < indices.size(); row += width) {
        std::string bits((width + 7) / 8, '\0');
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(indices[row + x]) == index)
                bits[x / 8] |= static_cast<char>(0x80 >> x % 8);
        mask += bits;
    }
    return mask;
}

// The manifest drives the test: each line names a .gif file and states its expected size, palette
// entries and mask index, while .palette and .indices files beside it hold the expected bytes.
TEST(CodecGIFTest, FilesReadAsPILReadsThem) {
    const std::filesystem::path files = Testing::MadeFiles("make-gif.py");
    // The skip leaves the test here, so a machine without the tools reports it as skipped instead
    // of failing on absent files.
    if (files.empty()) GTEST_SKIP() << "python3-pil or gifbuild missing";
    std::ifstream manifest(files / "manifest.txt");
    int checked = 0;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name;
        int width = 0, height = 0, entries = 0, mask = 0;
        fields >> name >> width >> height >> entries >> mask;
        SCOPED_TRACE(name);
        COpenedCodec opened(FileBytes(files / (name + ".gif")));
        // Everything below works on the opened page, so a file that fails to open ends the whole
        // test instead of moving on to the next line.
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "GIF");
        EXPECT_EQ(codec.GetWidth(), width);
        EXPECT_EQ(codec.GetHeight(), height);
        EXPECT_EQ(codec.GetColorSpace(), eColorIndexed);
        EXPECT_EQ(codec.GetBitsPerComponent(), 8);
        EXPECT_EQ(codec.GetComponentsPerPixel(), 1);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionLZW);
        EXPECT_EQ(codec.GetXDPI(), CCodec::kDefaultResolution);
        EXPECT_EQ(codec.GetMaskIndex(), mask);
        const std::string palette = FileBytes(files / (name + ".palette"));
        // The size counts entries of three bytes, not bytes. The comparison that follows takes its
        // length from the .palette file, so that file must hold no more than the palette's entries
        // * 3 bytes.
        ASSERT_EQ(codec.GetPaletteSize(), entries);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetPalette()), palette.size()), palette);
        const std::string indices = FileBytes(files / (name + ".indices"));
        EXPECT_EQ(Content(codec.GetSamples()), indices);
        EXPECT_EQ(Content(codec.GetMask()), mask < 0 ? "<none>" : MaskOf(indices, width, mask));
        // Selected again, also after the decompress flag changed, the page
        // stays the image read.
        codec.SetDecompress(!codec.GetDecompress());
        EXPECT_EQ(codec.GetCurrentPage(), 1);
        // One byte per pixel is enough, since 8 bits and one component were checked above. Asking
        // for the last row first shows that a row can be decoded without the ones before it.
        std::string row(static_cast<std::size_t>(width), '\0');
        EXPECT_TRUE(codec.Decode(height - 1, reinterpret_cast<unsigned char*>(row.data())));
        EXPECT_EQ(row, indices.substr(indices.size() - width));
        ++checked;
    }
    // Without this count a missing or shortened manifest would let the test pass with few files
    // checked or none.
    EXPECT_EQ(checked, 17);
}

// Every file copied into a PNG file keeps its colours and its transparency:
// PIL reads the same RGBA pixels from the GIF and from the PNG.
TEST(CodecGIFTest, PagesCopiedToPNGKeepTheirTransparency) {
    const std::filesystem::path files = Testing::MadeFiles("make-gif.py");
    if (files.empty()) GTEST_SKIP() << "python3-pil or gifbuild missing";
    std::ifstream manifest(files / "manifest.txt");
    // Both counts are checked after the loop, so a manifest that lost its files, or its one
    // transparent file, cannot pass unnoticed.
    int copied = 0, transparent = 0;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name;
        int ignored = 0, mask = -1;
        // The width, height and entry count are read into the same variable just to get past them
        // to the mask.
        fields >> name >> ignored >> ignored >> ignored >> mask;
        // PIL reads no JIF99a files.
        if (name.starts_with("jif")) continue;
        SCOPED_TRACE(name);
        COpenedCodec source(FileBytes(files / (name + ".gif")));
        ASSERT_TRUE(source.opened);
        // Given a name instead of a stream, CreateCodec picks the codec by extension, so the
        // ".png" ending is what makes the target a PNG writer.
        const std::unique_ptr<CCodec> target = CCodec::CreateCodec(nullptr, (name + ".png").c_str());
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> png = new ZAZ::CMemoryStream();
        ASSERT_TRUE(target && target->Create(png.Get()));
        ASSERT_TRUE(target->CopyPage(source.codec.get(), CCodecCopyParameters()));
        // The stream's content is taken only after Close has succeeded, so what gets compared is a
        // finished file.
        ASSERT_TRUE(target->Close());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Python opens it.
        std::ofstream(files / (name + ".copy.png"), std::ios::binary) << Content(png.Get());
        ++copied;
        // The comparison adds 0 or 1, so only files whose mask index is 0 or higher are counted.
        transparent += mask >= 0;
    }
    // Two fewer than the 17 files of the manifest: the names starting with "jif" are left out here
    // and in the script alike.
    EXPECT_EQ(copied, 15);
    EXPECT_EQ(transparent, 1);
    // Converting to RGBA resolves palette and transparency on both sides, so the two files may
    // store their pixels differently and still compare equal. The script prints the name of each
    // file that differs, hence the empty output expected.
    const std::string differing = Testing::RunPython(R"(
import sys, os
from PIL import Image
folder = sys.argv[1]
for line in open(os.path.join(folder, "manifest.txt")):
    name = line.split()[0]
    if name.startswith("jif"):
        continue
    gif = Image.open(os.path.join(folder, name + ".gif")).convert("RGBA")
    png = Image.open(os.path.join(folder, name + ".copy.png")).convert("RGBA")
    if gif.tobytes() != png.tobytes():
        print(name)
)",
                                                     "'" + files.string() + "'");
    EXPECT_EQ(differing, "");
}

// The first image only, on a screen of its own size or larger; damage keeps
// the page, a screen beyond the budget or a file without image does not.
TEST(CodecGIFTest, ScreensAndDamagedFilesBecomePagesOrAreRefused) {
    // Has to live to the end of the test: it zeroes g_printed, which is checked for every case,
    // and keeps Silent installed while the files are read.
    const CQuietGif quiet;
    // Pairs of a code and its width in bits. With a root size of 2 the codes 0 to 3 are pixels, 4
    // clears the table and 5 ends the data, so this is clear, pixel 1, pixel 2, end.
    const std::string twoPixels = LzwData(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    // The palette expected of a file without a colour table: black and white. Index 2 lies beyond
    // these two entries, and the first case expects it in the samples all the same.
    const std::string ramp2 = Bytes({0, 0, 0, 255, 255, 255});
    const std::string table4 = Bytes({0, 255, 7, 1, 254, 7, 2, 253, 7, 3, 252, 7});
    // A refused file leaves the loop before its size, palette and samples are compared, so those
    // cases fill the fields with zeros and empty strings.
    struct Case {
        const char* name;
        std::string file;
        bool opens;
        int width, height;
        std::string palette, samples;
    };
    // In the case with left 65535 the page grows to 65535 + 2 = 65537 columns, index 0 filling
    // those before the image. After a clear, code 7 stands for nothing yet, so no pixel is decoded
    // and both keep 3, the fourth argument of GifHeader. The short data is the byte 0x0C, read
    // from its low bits: 100 is the clear, 001 is pixel 1, and the two bits left make no code, so
    // the second pixel stays 0. A 65535 x 65535 screen would need 4,294,836,225 pixels.
    const Case cases[] = {
        {"no colour table: a gray ramp", GifHeader(2, 1, 0) + GifImage(0, 0, 2, 1) + twoPixels + "\x3B", true,
         2, 1, ramp2, Bytes({1, 2})},
        {"local table",
         GifHeader(2, 1, 0) + GifImage(0, 0, 2, 1, 0x81) + Bytes({9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6}) +
             twoPixels,
         true, 2, 1, Bytes({9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6}), Bytes({1, 2})},
        {"second image ignored",
         GifHeader(2, 1, 2) + GifImage(0, 0, 2, 1) + twoPixels + GifImage(0, 0, 2, 1) +
             LzwData(2, {{4, 3}, {3, 3}, {3, 3}, {5, 3}}) + "\x3B",
         true, 2, 1, table4, Bytes({1, 2})},
        {"left 65535 + width 2", GifHeader(1, 1, 2) + GifImage(65535, 0, 2, 1) + twoPixels, true, 65537, 1,
         table4, std::string(65535, '\0') + Bytes({1, 2})},
        {"bad code after a clear",
         GifHeader(2, 1, 2, 3) + GifImage(0, 0, 2, 1) + LzwData(2, {{4, 3}, {7, 3}}), true, 2, 1, table4,
         Bytes({3, 3})},
        {"data cut short", GifHeader(2, 1, 2) + GifImage(0, 0, 2, 1) + "\x02\x01\x0C", true, 2, 1, table4,
         Bytes({1, 0})},
        {"a 65535 x 65535 screen", GifHeader(65535, 65535, 0) + GifImage(0, 0, 1, 1) + twoPixels, false, 0, 0,
         "", ""},
        {"a 12337 x 0 screen", GifHeader(12337, 0, 0) + GifImage(0, 0, 2, 1) + twoPixels, false, 0, 0, "",
         ""},
        {"no image", GifHeader(2, 1, 2) + "\x21\xFE\x01x\x00\x3B", false, 0, 0, "", ""},
        {"a stray tag", GifHeader(2, 1, 2) + "\x42", false, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the codec, so it is destroyed after it and stays valid as long as the
        // codec can report to it.
        CCollectingContext context;
        COpenedCodec opened(c.file, &context);
        // Choosing a codec and opening the file are separate steps: even the refused files begin
        // with a proper header, so a codec exists for each and the refusal comes from opening.
        ASSERT_TRUE(opened.codec);
        EXPECT_EQ(opened.opened, c.opens);
        // The library's complaints go to the codec's context.
        EXPECT_EQ(g_printed, 0);
        if (!c.opens) {
            EXPECT_GE(context.Count(kCodecErrorCode), 1) << "a refusal says why";
            EXPECT_LE(opened.codec->GetCurrentPage(), 0);
            // After a refusal no page can be selected later either, so a caller cannot reach a
            // half-read image through SetPage.
            EXPECT_FALSE(opened.codec->SetPage(1));
            continue;
        }
        CCodec& codec = *opened.codec;
        // The page covers the first image as well as the screen, so its width can exceed the
        // screen's: 65537 against 1 in the case with the large left offset.
        EXPECT_EQ(codec.GetWidth(), c.width);
        EXPECT_EQ(codec.GetHeight(), c.height);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetPalette()), codec.GetPaletteSize() * 3),
                  c.palette);
        EXPECT_EQ(Content(codec.GetSamples()), c.samples);
    }
}

TEST(CodecGIFTest, CodecIsChosenByContentAndName) {
    // The input is a bare header with no image after it, so the choice can rest only on these
    // leading bytes.
    for (const char* signature : {"GIF87a", "GIF89a", "JIF99a"}) {
        const auto input = Testing::Buffered(GifHeader(1, 1, 0, 0, signature));
        const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, input.Get());
        ASSERT_TRUE(codec) << signature;
        EXPECT_STREQ(codec->GetName(), "GIF");
    }
    // Twelve bytes are no screen descriptor.
    const auto shortFile = Testing::Buffered(GifHeader(1, 1, 0).substr(0, 12));
    // Signature and screen descriptor take 6 + 7 = 13 bytes; one byte less and no codec claims the
    // stream.
    EXPECT_FALSE(CCodec::CreateCodec(nullptr, shortFile.Get()));
    // The extension is matched without regard to case, and only the part after the last dot
    // counts.
    for (const char* name : {"a.gif", "B.JIF", "c.tmp.gif"}) {
        const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, name);
        ASSERT_TRUE(codec) << name;
        EXPECT_STREQ(codec->GetName(), "GIF");
    }
    EXPECT_FALSE(CCodec::CreateCodec(nullptr, "c.gif.tmp")) << "the last extension decides";
}

// One page written through the codec.
struct CWrittenGif {
    // Runs the whole writing sequence in the constructor and records each step's result, so tests
    // only look at the flags and bytes. It stops at the first of Create and BeginPage to fail,
    // leaving the later flags false and bytes empty. The samples must hold one byte per pixel,
    // width * height in all, whenever the page can begin.
    CWrittenGif(TPDFColorSpace colorSpace, int width, int height, const std::string& samples,
                const std::string& palette = {}, int maskIndex = -1, int bits = 8) {
        file = new Testing::CFullStream();
        CCodecGIF codec(nullptr);
        if (!codec.Create(file.Get())) return;
        codec.SetColorSpace(colorSpace);
        codec.SetBitsPerComponent(bits);
        codec.SetComponentsPerPixel(1);
        codec.SetWidth(width);
        codec.SetHeight(height);
        codec.SetMaskIndex(maskIndex);
        if (!palette.empty()) {
            // The codec gets a heap array separate from the caller's string. This constructor does
            // not delete it after handing it over.
            auto* copy = new unsigned char[palette.size()];
            std::memcpy(copy, palette.data(), palette.size());
            codec.SetPalette(copy);
            // Counted in entries: 768 bytes of palette make 256.
            codec.SetPaletteSize(static_cast<int>(palette.size() / 3));
        }
        // The page's properties are all set before this call, which judges whether a GIF can hold
        // them.
        begun = codec.BeginPage();
        if (!begun) return;
        // Rows lie width bytes apart, as only pages of 8 bits and one component get this far.
        // Encode's result is not looked at; ended tells whether the page was written.
        for (int y = 0; y < height; ++y)
            codec.Encode(y, reinterpret_cast<const unsigned char*>(samples.data()) + y * width);
        ended = codec.EndPage();
        // Tried between EndPage and Close, to show that a second page is refused and that the file
        // can still be closed afterwards.
        secondPage = codec.BeginPage();
        closed = codec.Close();
        // Close appends to the file, so the bytes are read after it, and the stream is first set
        // back to its start.
        file->Reset();
        bytes = ReadAll(file.Get());
    }

    ZAZ::CObjectPtr<Testing::CFullStream> file;
    // All start false, so a step that was never reached reads the same as one that failed.
    bool begun = false, ended = false, secondPage = false, closed = false;
    std::string bytes;
};

// 256 different colours.
std::string DistinctPalette(int entries) {
    // Entry i is (i, 255 - i, 3 * i modulo 256); entry 100 is (100, 155, 44). The first byte alone
    // tells up to 256 entries apart, which lets a colour stand for exactly one index.
    std::string palette;
    for (int i = 0; i < entries; ++i)
        palette += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 3)};
    return palette;
}

// Written pages read back into their indexes by the codec, by PIL and by
// gif2rgb, whose colours the palette's distinct entries turn back into
// indexes.
TEST(CodecGIFTest, WrittenPagesReadBackInPILAndGif2rgb) {
    struct Case {
        const char* name;
        TPDFColorSpace colorSpace;
        int width, height;
        std::string samples, palette;
    };
    const Case cases[] = {
        {"indexed", eColorIndexed, 61, 47, Noise(61 * 47, 256, 1), DistinctPalette(256)},
        // Long enough for the code table to be cleared and begun again.
        {"indexed, table cleared", eColorIndexed, 3000, 3, Noise(9000, 256, 2), DistinctPalette(256)},
        {"small palette", eColorIndexed, 9, 4, Noise(36, 5, 3), DistinctPalette(5)},
        {"gray", eColorGray, 256, 2, Noise(512, 256, 4), ""},
    };
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-gif-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The outside readers are optional: without them each page is still read back by the codec and
    // its colour table compared.
    const bool peers = Testing::HasPython("PIL") && Testing::Succeeds("command -v gif2rgb >/dev/null");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWrittenGif written(c.colorSpace, c.width, c.height, c.samples, c.palette);
        EXPECT_TRUE(written.ended);
        EXPECT_FALSE(written.secondPage);
        EXPECT_TRUE(written.closed);
        COpenedCodec read(written.bytes);
        ASSERT_TRUE(read.opened);
        // Written without a mask index, the page must not come back with a transparent colour.
        EXPECT_EQ(read.codec->GetMaskIndex(), -1);
        EXPECT_EQ(Content(read.codec->GetSamples()), c.samples);
        // The global table: the palette's entries then zeros, or for gray
        // the ramp 0 to 255.
        std::string table = c.palette + std::string(768 - c.palette.size(), '\0');
        // Each step overwrites the three bytes of entry i with the value i, so i = 200 fills bytes
        // 600 to 602.
        if (c.colorSpace == eColorGray)
            for (int i = 0; i < 256; ++i) table.replace(3 * i, 3, 3, static_cast<char>(i));
        // The table starts after the 13 bytes of signature and screen descriptor and has 256 * 3 =
        // 768 bytes even for a small palette: five entries give 15 bytes of colour and 753 zeros.
        EXPECT_EQ(written.bytes.substr(13, 768), table);
        if (!peers) continue;
        const std::filesystem::path gif = folder / "page.gif";
        std::ofstream(gif, std::ios::binary) << written.bytes;
        // Hexadecimal keeps the output printable, so pixel values that are control characters or
        // no valid text reach the test unchanged.
        const std::string pil = Testing::RunPython(
            "import sys\nfrom PIL import Image\nsys.stdout.write(Image.open(sys.argv[1]).tobytes().hex())\n",
            "'" + gif.string() + "'");
        std::string hex;
        // High digit first, as Python's hex() writes it: 200 becomes "c8".
        for (unsigned char pixel : c.samples)
            hex += "0123456789abcdef"[pixel >> 4], hex += "0123456789abcdef"[pixel & 15];
        EXPECT_EQ(pil, hex) << "PIL";
        const std::filesystem::path rgb = folder / "page.rgb";
        // The option -1 asks for a single file of interleaved red, green and blue bytes, the same
        // layout as the colours put together below.
        ASSERT_TRUE(Testing::Succeeds("gif2rgb -1 -o '" + rgb.string() + "' '" + gif.string() + "'"));
        std::string colours;
        for (unsigned char pixel : c.samples) colours += table.substr(3 * pixel, 3);
        EXPECT_EQ(FileBytes(rgb), colours) << "gif2rgb";
    }
    std::filesystem::remove_all(folder);
}

// The image descriptor after the header, the global table and the graphic
// control extension: left, top, width, height.
std::vector<int> Descriptor(const std::string& gif) {
    // Signature and screen descriptor, the table of 256 colours, then the 8 bytes of the
    // extension: the descriptor starts at 789. The sum holds only for pages written with a mask
    // index, as the extension is counted in.
    const std::size_t at = 13 + 768 + 8;
    std::vector<int> values;
    // The separator and four 16-bit fields take 9 bytes. An empty result for anything else makes
    // the caller's comparison fail without a read past the end.
    if (gif.size() < at + 9 || gif[at] != '\x2C') return values;
    // Each field is stored low byte first. The casts to unsigned char keep a byte such as 0xC8
    // from turning negative before it is combined.
    for (std::size_t i = at + 1; i < at + 9; i += 2)
        values.push_back(static_cast<unsigned char>(gif[i]) | static_cast<unsigned char>(gif[i + 1]) << 8);
    return values;
}

TEST(CodecGIFTest, TransparentPagesAreCutToTheirOpaquePixels) {
    // 6 x 4 of index 200 with a 3 x 2 block of others from (2, 1).
    std::string samples(24, '\xC8');
    // Rows 1 and 2 get their block at offsets 8 and 14. Its middle pixel is the transparent index
    // 200, so the cut has to follow the box around the opaque pixels and keep transparent ones
    // inside it.
    for (int y = 1; y <= 2; ++y) samples.replace(6 * y + 2, 3, Bytes({1, 200, 3}));
    struct Case {
        const char* name;
        std::string samples;
        std::vector<int> descriptor;
    };
    // The block spans columns 2 to 4 and rows 1 to 2, hence 3 x 2 from (2, 1). With nothing opaque
    // there is no box to cut to, and a single pixel at the corner is written.
    const Case cases[] = {
        {"a block", samples, {2, 1, 3, 2}},
        {"nothing opaque", std::string(24, '\xC8'), {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWrittenGif written(eColorIndexed, 6, 4, c.samples, DistinctPalette(256), 200);
        ASSERT_TRUE(written.ended);
        // The graphic control extension: its introducer and label, a block length of 4, the flag
        // for a transparent colour, a delay of zero, the transparent index 200 and the closing
        // zero.
        EXPECT_EQ(written.bytes.substr(13 + 768, 8), Bytes({0x21, 0xF9, 4, 1, 0, 0, 200, 0}));
        EXPECT_EQ(Descriptor(written.bytes), c.descriptor);
        COpenedCodec read(written.bytes);
        ASSERT_TRUE(read.opened);
        // Only the image is cut; the page read back has its full width, and the pixels around the
        // image return as index 200, so the samples equal the ones written.
        EXPECT_EQ(read.codec->GetWidth(), 6);
        EXPECT_EQ(read.codec->GetMaskIndex(), 200);
        EXPECT_EQ(Content(read.codec->GetSamples()), c.samples);
    }
}

TEST(CodecGIFTest, PagesAGifCannotHoldAndRefusedBytesFail) {
    const std::string palette = DistinctPalette(2);
    struct Case {
        const char* name;
        TPDFColorSpace colorSpace;
        int width, bits;
        std::string palette;
    };
    // Each case breaks one condition of BeginPage. A width of 65536 is one more than the 16-bit
    // fields of a GIF can state.
    const Case cases[] = {
        {"RGB", eColorRGB, 1, 8, ""},
        {"4-bit indexes", eColorIndexed, 1, 4, palette},
        {"wider than 65535", eColorGray, 65536, 8, ""},
        {"no width", eColorGray, 0, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWrittenGif written(c.colorSpace, c.width, 1, std::string(c.width, '\0'), c.palette, -1,
                                  c.bits);
        EXPECT_FALSE(written.begun);
    }

    // Closing adds the comment and the trailer, with or without a page.
    const std::string end = "\x21\xFE\x18https://www.calvorin.com" + std::string(1, '\0') + "\x3B";
    const CWrittenGif page(eColorGray, 1, 1, Bytes({5}));
    // The length byte 0x18 is 24, the number of characters in the comment. The zero that ends it
    // is added as a string of its own, since a literal read as a C string would stop there and
    // lose the trailer.
    EXPECT_EQ(page.bytes.substr(page.bytes.size() - end.size()), end);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> empty = new ZAZ::CMemoryStream();
    {
        // Close is not called: the codec goes out of scope with the block, and its destruction has
        // to write the ending that is then read from the stream.
        CCodecGIF codec(nullptr);
        ASSERT_TRUE(codec.Create(empty.Get()));
    }
    empty->Reset();
    EXPECT_EQ(ReadAll(empty.Get()), end);

    // Declared before the codec so that it outlives it.
    const ZAZ::CObjectPtr<Testing::CFullStream> full = new Testing::CFullStream();
    CCodecGIF codec(nullptr);
    ASSERT_TRUE(codec.Create(full.Get()));
    codec.SetColorSpace(eColorGray);
    codec.SetBitsPerComponent(8);
    codec.SetComponentsPerPixel(1);
    codec.SetWidth(100);
    codec.SetHeight(100);
    ASSERT_TRUE(codec.BeginPage());
    // Switched on only after BeginPage has succeeded, so the failure falls on the page's data and
    // not on the start of the file.
    full->full = true;
    const std::string row(100, '\x11');
    for (int y = 0; y < 100; ++y)
        EXPECT_TRUE(codec.Encode(y, reinterpret_cast<const unsigned char*>(row.data())));
    // Each row was accepted although the stream takes nothing more, so a caller learns of the
    // failure here, and again from Close. Checking Encode alone would miss it.
    EXPECT_FALSE(codec.EndPage());
    EXPECT_FALSE(codec.Close());
}

}  // namespace
}  // namespace PDF
