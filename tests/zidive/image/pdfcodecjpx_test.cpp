// The JPEG 2000 codec over files made by opj_compress (tests/data/codecs/
// make-jpx.py): decoded rows against opj_decompress's, colour models,
// palettes and profiles, the data passed through, hostile files, and files
// written by the codec decoded by opj_decompress.
#include "image/pdfcodecjpx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "jpxcodec_fuzz.h"

namespace PDF {
namespace {

using Testing::COpenedCodec;
using Testing::FileBytes;
using Testing::ReadAll;

// Supplies the directory of sample files to each test and skips the test when it could not be
// made, so the bodies use m_files unchecked.
class CodecJPEG2000Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_files = Testing::MadeFiles("make-jpx.py");
        if (m_files.empty()) GTEST_SKIP() << "libopenjp2-tools, icc-profiles-free or python3-pil missing";
    }
    std::string File(const std::string& name) const { return FileBytes(m_files / name); }

    // Also receives the files that WrittenFilesDecodeToTheSamePixels writes; their names begin
    // with "written-", which keeps them apart from the samples.
    std::filesystem::path m_files;
};

// The colours of a page of 8-bit indices.
std::string Colors(CCodec& codec) {
    std::string colors;
    // Taking each char as unsigned keeps indices above 127 positive. A palette entry is three
    // bytes, so index 4 takes bytes 12 to 14; every index has to lie within the palette.
    for (const unsigned char index : Testing::DecodedRows(codec))
        colors.append(reinterpret_cast<const char*>(codec.GetPalette()) + 3 * index, 3);
    return colors;
}

TEST_F(CodecJPEG2000Test, PagesDecodeAsOpjDecompressDecodesThem) {
    struct Case {
        const char* file;
        const char* expected;
        TPDFColorSpace colorSpace;
        int components;
        int bits;
        bool boxFormat;
    };
    const Case cases[] = {
        {"gray.jp2", "gray", eColorGray, 1, 8, true},
        {"rgb.jp2", "rgb", eColorRGB, 3, 8, true},
        {"rgb.j2k", "rgb", eColorRGB, 3, 8, false},
        {"rgba.jp2", "rgba", eColorRGBAlpha, 4, 8, true},
        {"graya.jp2", "graya", eColorGrayAlpha, 2, 8, true},
        {"gray16.jp2", "gray16", eColorGray, 1, 16, true},
        {"bilevel.jp2", "bilevel", eColorGray, 1, 1, true},
        {"subsampled.jp2", "subsampled", eColorGray, 1, 8, true},
        {"icc.jp2", "icc", eColorRGB, 3, 8, true},
        {"jpx-gray8.jp2", "jpx-gray8", eColorGray, 1, 8, true},
        {"jpx-gray16.jp2", "jpx-gray16", eColorGray, 1, 16, true},
        {"jpx-rgb8.jp2", "jpx-rgb8", eColorRGB, 3, 8, true},
        {"jpx-rgb16.jp2", "jpx-rgb16", eColorRGB, 3, 16, true},
        {"jpx-rgb8_tiled.j2k", "jpx-rgb8_tiled", eColorRGB, 3, 8, false},
        {"jpx-rgb8_precincts.j2k", "jpx-rgb8_precincts", eColorRGB, 3, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        COpenedCodec opened(File(c.file));
        ASSERT_TRUE(opened.opened);
        // The cast is needed for IsBoxFormat and is unchecked, so it relies on the content having
        // led to the JPEG 2000 codec.
        auto& codec = static_cast<CCodecJPEG2000&>(*opened.codec);
        EXPECT_STREQ(codec.GetName(), "JPEG2000");
        EXPECT_EQ(codec.IsBoxFormat(), c.boxFormat);
        EXPECT_EQ(codec.GetColorSpace(), c.colorSpace);
        EXPECT_EQ(codec.GetComponentsPerPixel(), c.components);
        EXPECT_EQ(codec.GetBitsPerComponent(), c.bits);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionJPX);
        EXPECT_EQ(codec.GetXDPI(), CCodec::kDefaultResolution);
        EXPECT_EQ(Testing::DecodedRows(codec), File(std::string(c.expected) + ".expected"));
    }
    // A palette file stays indexed instead of being expanded. The indices and the colours they
    // lead to are compared separately, because correct indices alone would not reveal a wrong
    // palette.
    COpenedCodec palette(File("palette.jp2"));
    ASSERT_TRUE(palette.opened);
    EXPECT_EQ(palette.codec->GetColorSpace(), eColorIndexed);
    EXPECT_EQ(palette.codec->GetPaletteSize(), 5);
    EXPECT_EQ(Testing::DecodedRows(*palette.codec), File("palette.indices"));
    EXPECT_EQ(Colors(*palette.codec), File("palette.expected"));
}

TEST_F(CodecJPEG2000Test, ColourModelsTheCodecCannotMapAreOther) {
    // A Lab profile; YCC samples turn into RGB and are never passed through.
    COpenedCodec lab(File("lab-icc.jp2"));
    ASSERT_TRUE(lab.opened);
    // A colour space that cannot be mapped does not stop the file from opening; the caller has to
    // look for eColorOther.
    EXPECT_EQ(lab.codec->GetColorSpace(), eColorOther);

    COpenedCodec ycc(File("ycc.jp2"));
    ASSERT_TRUE(ycc.opened);
    EXPECT_EQ(ycc.codec->GetColorSpace(), eColorRGB);
    // The page is 13 by 9 pixels of one colour, 117 times the same three bytes.
    std::string rgb;
    for (int i = 0; i < 13 * 9; ++i) rgb += "\x80\x7F\x80";
    EXPECT_EQ(Testing::DecodedRows(*ycc.codec), rgb);
    // The request itself is turned down, so GetDecompress stays true. The codec reports RGB, while
    // the file's own data hold YCC samples, and passing them through would contradict that.
    ycc.codec->SetDecompress(false);
    EXPECT_TRUE(ycc.codec->GetDecompress());
    EXPECT_FALSE(ycc.codec->GetCompressedStream());
}

TEST_F(CodecJPEG2000Test, FilesPassThroughUnchanged) {
    // One file in box form, one bare code stream and one with a palette.
    for (const char* name : {"rgb.jp2", "rgb.j2k", "palette.jp2"}) {
        SCOPED_TRACE(name);
        COpenedCodec opened(File(name));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        codec.SetDecompress(false);
        EXPECT_EQ(codec.GetCompression(), eCompressionJPX);
        // Compared byte for byte with the file: unlike the JPEG codec, this one strips nothing.
        EXPECT_EQ(Testing::Content(codec.GetSamples()), File(name));
        EXPECT_EQ(codec.GetCompression(), eCompressionJPX);
        // Decompressing again gives the rows.
        codec.SetDecompress(true);
        EXPECT_EQ(codec.GetCompression(), eCompressionNone);
        // Only the size is checked, which is enough to tell rows from the compressed file.
        EXPECT_EQ(Testing::Content(codec.GetSamples()).size(), codec.GetRowSize() * codec.GetHeight());
    }
    // The document starts with an empty image object, which Read then fills. Nobody calls
    // SetDecompress here: CImage passes the file through by itself, and its stream holds the
    // file's bytes.
    Testing::CImageDocument document({Testing::TImageObject{"", ""}});
    CImage image = document.Image(0);
    ASSERT_TRUE(image.Read(Testing::Memory(File("rgb.jp2")).Get()));
    EXPECT_EQ(image.GetCompressionType(), eCompressionJPX);
    EXPECT_EQ(ReadAll(image->GetStreamObject()->GetStream()), File("rgb.jp2"));
}

TEST_F(CodecJPEG2000Test, HostileFilesAreRefused) {
    for (const char* name : {"palette-4-channels.jp2", "palette-1024.jp2", "huge.j2k"}) {
        SCOPED_TRACE(name);
        COpenedCodec opened(File(name));
        // The content is recognised, so a codec exists, but opening is refused and the current
        // page stays 0. The check for a codec is not fatal, hence the guard before the page is
        // asked for.
        EXPECT_TRUE(opened.codec);
        EXPECT_FALSE(opened.opened);
        if (opened.codec) EXPECT_EQ(opened.codec->GetCurrentPage(), 0);
    }
    // A start marker with nothing after it, a signature box one byte short, and a full-length one
    // whose last byte is 0B instead of 0A. The lengths are given because the zeros in front would
    // otherwise end the strings at once.
    for (const std::string& bytes : {std::string("\xFF\x4F"), std::string("\0\0\0\x0CjP  \r\n\x87", 11),
                                     std::string("\0\0\0\x0CjP  \r\n\x87\x0B", 12)}) {
        COpenedCodec opened(bytes);
        EXPECT_FALSE(opened.opened);
    }
}

// The page's rows written by a new codec at quality 100, decoded by
// opj_decompress as the fixtures were.
std::string WrittenAndDecoded(CCodec& source, const std::filesystem::path& path, bool boxFormat) {
    const std::string written = Fuzzing::WrittenJPXPage(source, Testing::DecodedRows(source), boxFormat);
    if (written.empty()) return "<not written>";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(path, std::ios::binary) << written;
    const std::filesystem::path script = std::filesystem::path(CVRN_TEST_DATA_DIR) / "codecs" / "make-jpx.py";
    const std::filesystem::path expected = path.string() + "-decoded";
    // The script gets the output path without its ending and the bit depth of the source; the
    // result is read back from that path plus ".expected".
    if (!Testing::Succeeds("'" + script.string() + "' --expect '" + path.string() + "' '" +
                           expected.string() + "' " + std::to_string(source.GetBitsPerComponent())))
        return "<not decoded>";
    return FileBytes(expected.string() + ".expected");
}

TEST_F(CodecJPEG2000Test, WrittenFilesDecodeToTheSamePixels) {
    struct Case {
        const char* file;
        const char* expected;
        bool boxFormat;
    };
    const Case cases[] = {
        {"gray.jp2", "gray", true},           {"rgb.jp2", "rgb", false},
        {"rgba.jp2", "rgba", true},           {"gray16.jp2", "gray16", true},
        {"bilevel.jp2", "bilevel", true},     {"palette.jp2", "palette", true},
        {"jpx-rgb16.jp2", "jpx-rgb16", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        COpenedCodec opened(File(c.file));
        ASSERT_TRUE(opened.opened);
        // The ending follows the form written, for example "written-rgb.j2k" for the bare stream.
        const std::string name = std::string("written-") + c.expected + (c.boxFormat ? ".jp2" : ".j2k");
        // For palette.jp2 the expected file holds colours, not indices, so this also shows that
        // the palette was written.
        EXPECT_EQ(WrittenAndDecoded(*opened.codec, m_files / name, c.boxFormat),
                  File(std::string(c.expected) + ".expected"));
    }
    // A bare code stream cannot hold a palette.
    COpenedCodec palette(File("palette.jp2"));
    CCodecJPEG2000 writer(nullptr, false);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    ASSERT_TRUE(writer.Create(file.Get()));
    writer.SetWidth(13);
    writer.SetHeight(9);
    writer.SetBitsPerComponent(8);
    writer.SetComponentsPerPixel(1);
    writer.SetColorSpace(eColorIndexed);
    writer.SetPalette(new unsigned char[3]{1, 2, 3});
    // The size counts entries, not bytes: three bytes make one entry.
    writer.SetPaletteSize(1);
    // The other attributes fit an 8-bit page with one component, so the palette is what BeginPage
    // turns down, before any row is sent.
    EXPECT_FALSE(writer.BeginPage());
}

TEST(CodecJPEG2000NamesTest, NamesChooseTheFileForm) {
    for (const auto& [name, boxFormat] : {std::pair{"a.jpx", true}, std::pair{"b.JP2", false}}) {
        // No stream is given, so the name alone decides.
        const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, name);
        ASSERT_TRUE(codec);
        EXPECT_EQ(static_cast<CCodecJPEG2000&>(*codec).IsBoxFormat(), boxFormat);
    }
}

}  // namespace
}  // namespace PDF
