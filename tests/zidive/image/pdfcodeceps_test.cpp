// The EPS writer: the PostScript text written for a page, the hexadecimal
// lines of its samples, pages it cannot hold refused, and written files
// drawn by ghostscript as the samples say.
#include "image/pdfcodeceps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::Content;

using namespace std::string_literals;

// The defaults describe one 8-bit gray pixel at 72 dots per inch, where a pixel is a point. Cases
// can therefore stop after the members they care about: {eColorLab, 3, 8} is a 1 x 1 page. The
// lists go by position, components before bits.
struct TPage {
    TPDFColorSpace colorSpace = eColorGray;
    int components = 1, bits = 8, width = 1, height = 1;
    double dpi = 72;
};

// The file written of a page whose samples are bytes, cycled over the page;
// "<refused>" when the codec refuses it.
std::string Written(const TPage& page, const std::string& bytes, ZAZ::IErrorContext* context = nullptr,
                    ZAZ::IBasicStream<unsigned char>* target = nullptr) {
    // Used when no target is passed. With another target the text returned at the end would still
    // be this stream's, so such a caller is interested in the refusal alone.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    CCodecEPS codec(context);
    if (!codec.Create(target != nullptr ? target : memory.Get())) return "<not created>";
    codec.SetColorSpace(page.colorSpace);
    codec.SetComponentsPerPixel(page.components);
    codec.SetBitsPerComponent(page.bits);
    codec.SetWidth(page.width);
    codec.SetHeight(page.height);
    codec.SetXDPI(page.dpi);
    codec.SetYDPI(page.dpi);
    if (!codec.BeginPage()) return "<refused>";
    // Sized after BeginPage, when the page's attributes are accepted and the codec can tell the
    // length of a row.
    std::vector<unsigned char> row(codec.GetRowSize());
    for (int y = 0; y < page.height; ++y) {
        // The cycle runs on across rows instead of restarting at each, as the index counts from
        // the top of the page. bytes must not be empty, since its size is the divisor.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(bytes[(y * row.size() + i) % bytes.size()]);
        if (!codec.Encode(y, row.data())) return "<row refused>";
    }
    if (!codec.EndPage()) return "<refused>";
    // One file holds one page, so beginning another must fail.
    if (codec.BeginPage()) return "<second page>";
    codec.Close();
    return Content(memory.Get());
}

const std::string kCreator = "%%Creator: https://www.calvorin.com\n";

TEST(CodecEPSTest, PageWrittenAsImageOverHexadecimalData) {
    // 100 x 50 pixels at 144 dots per inch are 50 x 25 points, the size in both the bounding box
    // and the scale. The image matrix turns the picture over: PostScript's y grows upwards, and y
    // = 1 maps to -50 + 50 = 0, the first row.
    const std::string file = Written({eColorRGB, 3, 8, 100, 50, 144}, "\x01\xAB"s);
    const std::string prolog = "%!PS-Adobe-3.0 EPSF-3.0\n" + kCreator +
                               "%%BoundingBox: 0 0 50 25\n"
                               "/DeviceRGB setcolorspace\n"
                               "50 25 scale\n"
                               "<<\n"
                               "/ImageType 1\n"
                               "/Width 100\n"
                               "/Height 50\n"
                               "/BitsPerComponent 8\n"
                               "/ImageMatrix [100 0 0 -50 0 50]\n"
                               "/Decode [ 0 1 0 1 0 1]\n"
                               "/DataSource currentfile /ASCIIHexDecode filter\n"
                               ">>\n"
                               "image\n";
    // An ASSERT, because taking the rest of the file below throws if the file is shorter than the
    // prolog.
    ASSERT_EQ(file.substr(0, prolog.size()), prolog);
    // 15,000 bytes: 375 lines of 80 digits, each ended, then the marker.
    std::string line;
    // A pixel row has 300 bytes, which is seven and a half lines, so the lines of digits run on
    // across rows. The even row length keeps every line starting with 01.
    for (int i = 0; i < 40; ++i) line += i % 2 == 0 ? "01" : "AB";
    std::string data;
    for (int i = 0; i < 375; ++i) data += line + "\n";
    EXPECT_EQ(file.substr(prolog.size()), data + ">");
}

TEST(CodecEPSTest, LinesOfFortyBytes) {
    // At 40 bytes the line is full and ended before the marker; at 41 the last byte starts a
    // second line, which the marker closes with no line break before it.
    const std::pair<int, std::string> cases[] = {
        {40, std::string(80, '7') + "\n>"},
        {41, std::string(80, '7') + "\n77>"},
        {1, "77>"},
    };
    for (const auto& [bytes, data] : cases) {
        const std::string file = Written({eColorGray, 1, 8, bytes, 1, 72}, "\x77"s);
        // Skips the 6 characters of the operator and its line break, leaving just the data.
        EXPECT_EQ(file.substr(file.find("image\n") + 6), data) << bytes;
    }
}

TEST(CodecEPSTest, SizeInPointsFromTheResolution) {
    struct TCase {
        TPage page;
        std::string boundingBox, decode;
    };
    const TCase cases[] = {
        {{eColorGray, 1, 1, 10, 3, 72}, "0 0 10 3", "[ 0 1]"},
        {{eColorCMYK, 4, 8, 300, 150, 300}, "0 0 72 36", "[ 0 1 0 1 0 1 0 1]"},
        // Resolutions that are no positive number count as 96 dots per inch.
        {{eColorGray, 1, 8, 96, 48, 0}, "0 0 72 36", "[ 0 1]"},
        {{eColorGray, 1, 8, 96, 48, std::nan("")}, "0 0 72 36", "[ 0 1]"},
        {{eColorGray, 1, 8, 96, 48, HUGE_VAL}, "0 0 72 36", "[ 0 1]"},
        {{eColorGray, 1, 8, 96, 48, -72}, "0 0 72 36", "[ 0 1]"},
    };
    // Points are pixels * 72 / resolution: 300 pixels at 300 give 72, and 96 pixels at the
    // fallback of 96 give 72 as well. Decode has one "0 1" pair for each component, hence four for
    // CMYK.
    for (const TCase& c : cases) {
        // The s suffix matters: as a plain literal this would become an empty string, leaving
        // Written nothing to cycle through.
        const std::string file = Written(c.page, "\x00"s);
        SCOPED_TRACE(c.boundingBox);
        EXPECT_NE(file.find("%%BoundingBox: " + c.boundingBox + "\n"), std::string::npos);
        EXPECT_NE(file.find("/Decode " + c.decode + "\n"), std::string::npos);
    }
}

TEST(CodecEPSTest, PagesItCannotHoldRefused) {
    // In turn: three colour spaces the writer doesn't take, 16 and 3 bits a component, RGB with a
    // single component, and a width of 0.
    const TPage cases[] = {
        {eColorIndexed, 1, 8}, {eColorLab, 3, 8}, {eColorRGBAlpha, 4, 8},   {eColorRGB, 3, 16},
        {eColorGray, 1, 3},    {eColorRGB, 1, 8}, {eColorGray, 1, 8, 0, 1},
    };
    for (const TPage& page : cases)
        EXPECT_EQ(Written(page, "\x00"s), "<refused>") << page.colorSpace << " " << page.bits;
    // A proper EPS header, so the refusal to open shows that the codec only writes, not that the
    // data was unknown to it.
    const auto input = Testing::Buffered("%!PS-Adobe-3.0 EPSF-3.0\n");
    CCodecEPS codec(nullptr);
    EXPECT_FALSE(codec.CanOpen(input.Get()));
    EXPECT_FALSE(codec.Open(input.Get()));
    // The capitals show that the extension is matched regardless of case.
    const auto byName = CCodec::CreateCodec(nullptr, "picture.EPS");
    ASSERT_TRUE(byName);
    EXPECT_STREQ(byName->GetName(), "EPS");
}

TEST(CodecEPSTest, TargetRefusingBytesReported) {
    const ZAZ::CObjectPtr<Testing::CFullStream> full = new Testing::CFullStream();
    full->full = true;
    Testing::CRecordingHandler handler;
    // The page itself is one the writer accepts, so the refusal can only come from the stream.
    // Exactly one error must be reported for it.
    EXPECT_EQ(Written({eColorRGB, 3, 8, 300, 300, 72}, "\x01"s, &handler, full.Get()), "<refused>");
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x8A0F0000});
}

// The RGB pixels ghostscript draws of an EPS file at 72 dots per inch, one a
// sample at the 72 dots per inch the pages are written at; empty when it
// cannot.
std::string Drawn(const std::string& eps) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("cvrn-eps-" + std::to_string(getpid()));
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // ghostscript reads it.
    std::ofstream(base.string() + ".eps", std::ios::binary) << eps;
    // The file leaves showing the page to whoever places it.
    Testing::Succeeds(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dUseFastColor -r72 -sDEVICE=png16m -sOutputFile='" +
        base.string() + ".png' '" + base.string() + ".eps' -c showpage");
    // Read into memory before both files are removed; the next case uses the same names again.
    const std::string png = Testing::FileBytes(base.string() + ".png");
    std::filesystem::remove(base.string() + ".eps");
    std::filesystem::remove(base.string() + ".png");
    Testing::COpenedCodec opened(png);
    return opened.opened ? Testing::DecodedRows(*opened.codec) : std::string();
}

// Pages at 72 dots per inch have one point for each sample. Drawing at -r72 and cropping to the
// bounding box then gives one output pixel for each, so the pixels can be compared directly.
TEST(CodecEPSTest, GhostscriptDrawsTheSamples) {
    if (!Testing::Succeeds("which gs")) GTEST_SKIP() << "ghostscript missing";
    struct TCase {
        TPage page;
        std::string samples, pixels;
    };
    const std::string rgb = "\x10\x20\x30\xFF\x00\x80\x00\xFF\x00"s;
    // The 1-bit rows 40 and A0 begin with 010 and 101, so the colours alternate in both
    // directions. In the last CMYK pixel, black 08 is added to each ink: FF - (40 + 08) = B7, FF -
    // (20 + 08) = D7 and FF - (10 + 08) = E7.
    const TCase cases[] = {
        {{eColorRGB, 3, 8, 3, 2, 72},
         rgb + "\x01\x02\x03\x80\x80\x80\xFE\xFD\xFC"s,
         rgb + "\x01\x02\x03\x80\x80\x80\xFE\xFD\xFC"s},
        {{eColorGray, 1, 8, 3, 2, 72},
         "\x00\x40\x80\xC0\xFF\x11"s,
         "\x00\x00\x00\x40\x40\x40\x80\x80\x80\xC0\xC0\xC0\xFF\xFF\xFF\x11\x11\x11"s},
        // One byte a row: 1 bit a pixel, 0 black.
        {{eColorGray, 1, 1, 3, 2, 72},
         "\x40\xA0"s,
         "\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00\xFF\xFF\xFF"s},
        // Without colour management: each colour 1 - min(1, ink + black).
        {{eColorCMYK, 4, 8, 3, 1, 72},
         "\x00\x00\x00\x00\x00\x00\x00\xFF\x40\x20\x10\x08"s,
         "\xFF\xFF\xFF\x00\x00\x00\xB7\xD7\xE7"s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page.colorSpace);
        // Each case gives exactly as many bytes as its page holds, so Written repeats none of
        // them: 18 for the RGB page, 12 for the CMYK one.
        EXPECT_EQ(Drawn(Written(c.page, c.samples)), c.pixels);
    }
}

}  // namespace
}  // namespace PDF
