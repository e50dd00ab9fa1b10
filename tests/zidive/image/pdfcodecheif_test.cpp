// The HEIF codec: files made by heif-enc decode to the rows heif-convert
// gives, the content test, and files libheif refuses.
#include "image/pdfcodecheif.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "codec_support.h"
#include "image_support.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

using namespace std::string_literals;

// The four letters have to end within nine bytes, so they may start at offsets 0 to 5: five bytes
// before them give 5 + 4 = 9 and pass, six give 10 and fail. Their case matters, and no byte may
// stand between them.
TEST(CodecHEIFTest, FileTypeBoxWithinTheFirstNineBytesIsAccepted) {
    struct Case {
        std::string start;
        bool accepted;
    };
    // The literals are split after \x18 because the f of "ftyp" is a hexadecimal digit and would
    // be drawn into the escape. The s suffix keeps the zero bytes, at which a plain C string would
    // end.
    const Case cases[] = {
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0"s,
         true},
        {"\0\0\0\x18"
         "ftypavif"s,
         true},
        {"\xFF\xFF\xFF\xFF\xFF"
         "ftyp"s,
         true},  // ends at the ninth byte
        {"\xFF\xFF\xFF\xFF\xFF\xFF"
         "ftyp"s,
         false},  // runs into the tenth
        {"12345678ftypheic"s, false},
        {"ftyp"s, true},  // missing bytes count as spaces
        {"ft\x80yp"s, false},
        {"\0\0\0\x18"
         "FTYPheic"s,
         false},
        {""s, false},
    };
    // Each case gets a fresh codec that is asked only CanOpen, so no case needs to be a complete
    // file.
    for (const Case& c : cases) {
        const auto input = Testing::Buffered(c.start);
        EXPECT_EQ(CCodecHEIF(nullptr).CanOpen(input.Get()), c.accepted) << c.start;
    }
}

// The files of make-heif.sh, checked against heif-convert's decoding of each.
class CodecHEIFFilesTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests can rely on m_files naming a
    // folder that exists.
    void SetUp() override {
        m_files = Testing::MadeFiles("make-heif.sh");
        if (m_files.empty()) GTEST_SKIP() << "heif-enc, heif-convert (libheif-examples) or PIL missing";
    }

    std::filesystem::path m_files;
};

TEST_F(CodecHEIFFilesTest, PrimaryImageDecodesToHeifConvertsRgbWithinOne) {
    // Each name has a .heic file and an .rgb file beside it holding the expected rows, three bytes
    // per pixel without padding.
    for (const char* name : {"rgb", "gray", "alpha"}) {
        SCOPED_TRACE(name);
        Testing::COpenedCodec opened(Testing::FileBytes(m_files / (name + ".heic"s)));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "HEIF");
        EXPECT_EQ(codec.GetPageCount(), 1);
        EXPECT_EQ(codec.GetWidth(), 37);
        EXPECT_EQ(codec.GetHeight(), 29);
        EXPECT_EQ(codec.GetColorSpace(), eColorRGB);
        EXPECT_EQ(codec.GetComponentsPerPixel(), 3);
        EXPECT_EQ(codec.GetBitsPerComponent(), 8);
        EXPECT_EQ(codec.GetXDPI(), 96.0);
        EXPECT_EQ(codec.GetYDPI(), 96.0);

        const std::string expected = Testing::FileBytes(m_files / (name + ".rgb"s));
        const std::string rows = Testing::DecodedRows(codec);
        // Equal sizes are asserted first because the loop below indexes both strings by the length
        // of rows. One image has 37 * 3 * 29 = 3219 bytes.
        ASSERT_EQ(rows.size(), expected.size());
        int worst = 0;
        // Without the casts, bytes 127 and 128 could be compared as 127 and -128 and look 255
        // apart instead of 1. Only the largest difference is kept, so a failure reports one
        // number.
        for (std::size_t i = 0; i < rows.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(rows[i]) -
                                             static_cast<unsigned char>(expected[i])));
        EXPECT_LE(worst, 1);
        // Alpha is not kept: no soft mask.
        EXPECT_EQ(Testing::Content(codec.GetSamples()), rows);
        // Checked for "alpha" as much as for the two files without transparency.
        EXPECT_EQ(codec.GetSMask(), nullptr);

        // One row is 37 pixels of three bytes. The valid rows are 0 to 28, so 29 and -1 lie just
        // outside on either side.
        unsigned char row[3 * 37];
        EXPECT_FALSE(codec.Decode(29, row));
        EXPECT_FALSE(codec.Decode(-1, row));
        EXPECT_FALSE(codec.SetPage(2));
        EXPECT_TRUE(codec.SetPage(1));
        // Close returns false for this codec opened for reading, yet it takes effect: row 0 can no
        // longer be decoded.
        EXPECT_FALSE(codec.Close());
        EXPECT_FALSE(codec.Decode(0, row));
    }
}

// libheif is loaded by the first HEIF file, not linked (a host that never
// reads HEIF maps none of it: c_api_startup).
TEST_F(CodecHEIFFilesTest, LibheifIsMappedOnceAFileIsOpened) {
    // The codec stays open while the list of mappings is read, so the library cannot have been let
    // go in between.
    Testing::COpenedCodec opened(Testing::FileBytes(m_files / "rgb.heic"));
    ASSERT_TRUE(opened.opened);
    // Linux lists the files mapped into the process here, shared libraries with their full path,
    // which is why the search text starts with a slash.
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("/libheif.so.1"), std::string::npos);
}

TEST_F(CodecHEIFFilesTest, ChosenLastByContentAndNeverByName) {
    const auto input = Testing::Buffered(Testing::FileBytes(m_files / "rgb.heic"));
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, input.Get());
    ASSERT_NE(codec, nullptr);
    EXPECT_STREQ(codec->GetName(), "HEIF");
    // For names the choice goes by extension, and none of these has a codec, so HEIF cannot be
    // picked as a format to write.
    for (const char* name : {"photo.heic", "photo.heif", "photo.avif"})
        EXPECT_EQ(CCodec::CreateCodec(nullptr, name), nullptr) << name;
}

TEST_F(CodecHEIFFilesTest, FilesLibheifCannotReadAreRefusedAndLogged) {
    // Each damaged input still starts with a file-type box, so CanOpen accepts it and the refusal
    // has to come from Open. The last one is a well-formed box of 0x10 = 16 bytes followed by
    // bytes that form no image.
    const std::string file = Testing::FileBytes(m_files / "rgb.heic");
    // The file-type box alone, the boxes cut short, the coded data cut off.
    for (const std::string& damaged :
         {file.substr(0, 24), file.substr(0, 200), file.substr(0, file.size() - 400),
          "\0\0\0\x10"
          "ftypmp42\0\0\0\0garbage"s}) {
        // Made anew for each input and before Open, so the count of 1 belongs to this file alone.
        Testing::CLogCapture log;
        const auto input = Testing::Buffered(damaged);
        CCodecHEIF codec(nullptr);
        ASSERT_TRUE(codec.CanOpen(input.Get()));
        EXPECT_FALSE(codec.Open(input.Get())) << damaged.size();
        EXPECT_FALSE(codec.IsOpen());
        EXPECT_EQ(log.Count("Unable to open image, error"), 1) << damaged.size();
    }
}

TEST_F(CodecHEIFFilesTest, PlacedAsAnRgbImageWithoutSoftMask) {
    Testing::CImageDocument file{{}};
    CImage image{file.Document().GetFile()->CreateObject(0, 0, kNoObjectStream), &file.Document()};
    // The file with transparency is the one placed, so the missing soft mask says something.
    const auto data = Testing::Memory(Testing::FileBytes(m_files / "alpha.heic"));
    ASSERT_TRUE(image.Read(data.Get()));
    EXPECT_EQ(image.GetWidth(), 37);
    EXPECT_EQ(image.GetHeight(), 29);
    EXPECT_EQ(image.GetBitsPerComponent(), 8);
    EXPECT_EQ(Testing::Text(Entry(image, "ColorSpace")), "/DeviceRGB");
    // An entry that is not there reads as "null".
    EXPECT_EQ(Testing::Text(Entry(image, "SMask")), "null");
}

}  // namespace
}  // namespace PDF
