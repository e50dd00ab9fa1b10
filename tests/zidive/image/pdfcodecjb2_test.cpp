// The JBIG2 codec: files of several pages written and read back, checked
// against jbig2dec; files assembled from the JBIG2 encode filter's embedded
// streams in both organisations; the kit's rows checked against the page;
// damaged and hostile files refused within the pixel budget.
#include "image/pdfcodecjb2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "radeze/bsefilterjbig2.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::COpenedCodec;
using Testing::DecodedRows;
using Testing::Output;

using namespace std::string_literals;

// Rows are packed one bit per pixel, the leftmost in the high bit, and each is padded to (width +
// 7) / 8 bytes. A dpi of 0 makes a page that states no resolution.
struct TPage {
    int width;
    int height;
    double dpi;
    std::string rows;  // gray: 0 = black
};

// Rows of strokes and gaps, gray with 0 black, padding bits white.
std::string MakeRows(int width, int height, unsigned seed) {
    // The unsigned seed wraps around on overflow, so the same arguments give the same page on
    // every run. Of each ten rows the first seven are filled with pseudo-random bits and three
    // stay white. At width 13 a row has 2 bytes, and 0xFF >> 5 = 0x07 sets the three padding bits,
    // so rows read back can be compared byte for byte.
    const int rowBytes = (width + 7) / 8;
    std::string rows(static_cast<std::size_t>(rowBytes * height), '\xFF');
    for (std::size_t i = 0; i < rows.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        if ((i / rowBytes) % 10 < 7) rows[i] = static_cast<char>(seed >> 16);
        if (width % 8 != 0 && i % rowBytes == static_cast<std::size_t>(rowBytes - 1))
            rows[i] = static_cast<char>(rows[i] | (0xFF >> (width % 8)));
    }
    return rows;
}

// The sizes differ so that a mixed-up page shows: the second has a width that is no multiple of 8
// and no resolution, the third is black throughout.
const TPage kPages[] = {
    {200, 90, 300, MakeRows(200, 90, 7)},
    {13, 37, 0, MakeRows(13, 37, 5)},
    {64, 20, 72, std::string(8 * 20, '\0')},
};

// Writes all pages through one codec, chosen by the name's extension, and returns the finished
// file. The name is not used as a path; the bytes stay in memory.
std::string WriteFile(const char* name, const std::vector<TPage>& pages) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, name);
    EXPECT_TRUE(codec && codec->Create(file.Get()));
    // ASSERT cannot be used in a function that returns a value, so a missing codec is reported
    // above and left here before it is used.
    if (!codec) return {};
    for (const TPage& page : pages) {
        // Set again for every page, before BeginPage, because the pages differ in size and
        // resolution.
        codec->SetColorSpace(eColorGray);
        codec->SetBitsPerComponent(1);
        codec->SetComponentsPerPixel(1);
        codec->SetWidth(page.width);
        codec->SetHeight(page.height);
        codec->SetXDPI(page.dpi);
        codec->SetYDPI(page.dpi);
        EXPECT_TRUE(codec->BeginPage());
        // The stride counts packed bytes, not pixels: 13 pixels take 2 bytes, so row 3 starts at
        // byte 6.
        const std::size_t rowBytes = (page.width + 7) / 8;
        for (int y = 0; y < page.height; ++y)
            EXPECT_TRUE(
                codec->Encode(y, reinterpret_cast<const unsigned char*>(page.rows.data()) + y * rowBytes));
        EXPECT_TRUE(codec->EndPage());
    }
    EXPECT_EQ(codec->GetPageCount(), static_cast<int>(pages.size()));
    EXPECT_TRUE(codec->Close());
    // Taken after Close, so the bytes are those of the completed file.
    return Testing::Content(file.Get());
}

// The pages jbig2dec decodes from a file, as portable bitmaps one after
// the other (1 = black).
std::string Jbig2decPages(const std::filesystem::path& file) {
    // The decoder's error messages are thrown away; a failure shows as missing or different
    // bitmaps in the comparison.
    return Output("jbig2dec -q -t pbm -o - '" + file.string() + "' 2>/dev/null");
}

// A portable bitmap of gray rows.
std::string Pbm(const TPage& page) {
    // In a portable bitmap 1 is black, while these rows have 0 as black, so every bit is turned
    // over. The white padding bits become 0 by that.
    std::string bits = page.rows;
    for (char& byte : bits) byte = static_cast<char>(~byte);
    // jbig2dec leaves the padding bits of a row white.
    const int rowBytes = (page.width + 7) / 8;
    // Clears the padding bits in the last byte of each row: at width 13 the mask keeps 0xF8, the
    // five bits that are pixels. It has no effect on rows whose padding is already white, but
    // decoded rows need not have it so.
    if (page.width % 8 != 0)
        for (std::size_t at = rowBytes - 1; at < bits.size(); at += rowBytes)
            bits[at] = static_cast<char>(bits[at] & (0xFF << (8 - page.width % 8)));
    return "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n" + bits;
}

// The process number keeps runs going on at the same time apart. The caller removes the file.
std::filesystem::path TemporaryFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-jb2-" + std::to_string(getpid()) + "-" + name);
    Testing::SaveFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return path;
}

TEST(CodecJBIG2Test, WrittenPagesDecodeWithJbig2decAndReadBack) {
    const std::vector<TPage> pages(std::begin(kPages), std::end(kPages));
    // The capitals in the extension check that the writer is found without regard to case.
    const std::string file = WriteFile("scan.JB2", pages);
    const std::filesystem::path path = TemporaryFile("written.jb2", file);
    std::string expected;
    for (const TPage& page : pages) expected += Pbm(page);
    // An independent decoder reads the file first, so an error shared by this codec's writer and
    // reader cannot hide in the round trip below.
    EXPECT_EQ(Jbig2decPages(path), expected);
    std::filesystem::remove(path);

    COpenedCodec opened(file);
    ASSERT_TRUE(opened.opened);
    CCodec& codec = *opened.codec;
    EXPECT_STREQ(codec.GetName(), "JBIG2");
    EXPECT_EQ(codec.GetPageCount(), 3);
    // Page 2 first: pages are selected in any order.
    for (const int number : {2, 1, 3}) {
        SCOPED_TRACE(number);
        const TPage& page = pages[number - 1];
        // Asserted, since after a failed selection the checks below would look at another page.
        ASSERT_TRUE(codec.SetPage(number));
        EXPECT_EQ(codec.GetWidth(), page.width);
        EXPECT_EQ(codec.GetHeight(), page.height);
        EXPECT_EQ(codec.GetBitsPerComponent(), 1);
        EXPECT_EQ(codec.GetComponentsPerPixel(), 1);
        EXPECT_EQ(codec.GetColorSpace(), eColorGray);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionJBIG2);
        EXPECT_EQ(DecodedRows(codec), page.rows);
        EXPECT_EQ(Testing::Content(codec.GetSamples()), page.rows);
        // GetFileCompression still names JBIG2, while the samples handed out are plain rows, so
        // their own compression has to be none.
        EXPECT_EQ(codec.GetCompression(), eCompressionNone);
    }
    // 300 dots per inch are written as 11811 pixels per metre, read back as
    // 299.9994; a page stating no resolution reads at the default.
    ASSERT_TRUE(codec.SetPage(1));
    EXPECT_DOUBLE_EQ(codec.GetXDPI(), 11811 * 0.0254);
    ASSERT_TRUE(codec.SetPage(2));
    EXPECT_EQ(codec.GetYDPI(), CCodec::kDefaultResolution);
    // One past the last of three pages.
    EXPECT_FALSE(codec.SetPage(4));
}

// The library's JBIG2 encode filter writes each page's embedded stream;
// make-jb2.py assembles them into files of both organisations.
TEST(CodecJBIG2Test, FilesAssembledFromEmbeddedStreamsReadAsJbig2decDecodesThem) {
    std::vector<std::filesystem::path> streams;
    std::string command;
    for (const TPage& page : kPages) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> coded = new ZAZ::CMemoryStream();
        {
            // The parameters are declared before the filter that gets a pointer to them, and so
            // outlive it. The block lets go of the filter before the coded bytes are read.
            ZAZ::CJBIG2Parameters parameters;
            parameters.m_width = page.width;
            parameters.m_height = page.height;
            const ZAZ::CObjectPtr<ZAZ::CJBIG2EncodeFilter> filter =
                new ZAZ::CJBIG2EncodeFilter(coded.Get(), &parameters, nullptr);
            EXPECT_TRUE(filter->WriteAll(reinterpret_cast<const unsigned char*>(page.rows.data()),
                                         static_cast<unsigned long>(page.rows.size())));
        }
        // The size is taken before the new entry is added, so the files are named page0 to page2.
        // The command lists them in page order, which the script needs.
        streams.push_back(
            TemporaryFile("page" + std::to_string(streams.size()), Testing::Content(coded.Get())));
        command += " '" + streams.back().string() + "'";
    }
    const std::filesystem::path script = std::filesystem::path(CVRN_TEST_DATA_DIR) / "codecs" / "make-jb2.py";
    for (const char* organisation : {"sequential", "random-access"}) {
        SCOPED_TRACE(organisation);
        // Written empty just to get a path; the script then fills it.
        const std::filesystem::path file = TemporaryFile(std::string(organisation) + ".jb2", "");
        ASSERT_TRUE(Testing::Succeeds("/usr/bin/python3 '" + script.string() + "' " + organisation + " '" +
                                      file.string() + "'" + command));
        const std::string pbms = Jbig2decPages(file);
        std::string read;
        COpenedCodec opened(Testing::FileBytes(file));
        ASSERT_TRUE(opened.opened);
        // Each page is turned into the form jbig2dec prints, so one string compares size and
        // pixels of all pages at once. Pbm does not use the dpi, so 0 will do.
        for (int number = 1; number <= opened.codec->GetPageCount(); ++number) {
            ASSERT_TRUE(opened.codec->SetPage(number));
            read += Pbm({opened.codec->GetWidth(), opened.codec->GetHeight(), 0, DecodedRows(*opened.codec)});
        }
        EXPECT_EQ(opened.codec->GetPageCount(), 3);
        EXPECT_EQ(read, pbms);
        // The other comparison only shows that both decoders agree; this one also ties them to the
        // rows that were encoded.
        EXPECT_EQ(read, Pbm(kPages[0]) + Pbm(kPages[1]) + Pbm(kPages[2]));
        std::filesystem::remove(file);
    }
    for (const auto& stream : streams) std::filesystem::remove(stream);
}

// Placing a JBIG2 file on a page makes an image of its first page's pixels.
TEST(CodecJBIG2Test, FirstPageOfAFileBecomesAnImage) {
    // The pages are in reverse order, so the image must be 13 x 37; taking the wrong page would
    // give 200 x 90.
    const std::string file = WriteFile("two.jb2", {kPages[1], kPages[0]});
    Testing::CImageDocument document({});
    CImage image(document.Document().GetFile()->CreateObject(0, 0, kNoObjectStream), &document.Document());
    ASSERT_TRUE(image.Read(Testing::Memory(file).Get()));
    EXPECT_EQ(image.GetWidth(), kPages[1].width);
    EXPECT_EQ(image.GetHeight(), kPages[1].height);
    EXPECT_EQ(image.GetBitsPerComponent(), 1);
    EXPECT_EQ(Testing::Samples(image), kPages[1].rows);
}

TEST(CodecJBIG2Test, OnlyBilevelGrayPagesAreWritten) {
    // The setters take any combination and BeginPage is where it is judged, so begun is the only
    // result that differs between cases.
    const struct {
        const char* name;
        TPDFColorSpace colorSpace;
        int bits, components;
        bool begun;
    } cases[] = {
        {"1-bit gray", eColorGray, 1, 1, true},
        {"8-bit gray", eColorGray, 8, 1, false},
        {"RGB", eColorRGB, 8, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
        CCodecJBIG2 codec(nullptr);
        ASSERT_TRUE(codec.Create(file.Get()));
        codec.SetColorSpace(c.colorSpace);
        codec.SetBitsPerComponent(c.bits);
        codec.SetComponentsPerPixel(c.components);
        codec.SetWidth(8);
        codec.SetHeight(2);
        EXPECT_EQ(codec.BeginPage(), c.begun);
    }
}

// The kit's rows are checked against the page before they are stored.
TEST(CodecJBIG2Test, OutputCallbackTakesOnlyThePagesRows) {
    // A page of 12 x 2 pixels needs (12 + 7) / 8 = 2 bytes per row and 4 in all. Filling the
    // buffer with 0xFF makes any stray write visible afterwards.
    CCodecJBIG2::TState state;
    state.width = 12;
    state.height = 2;
    state.rowSize = 2;
    state.buffer.assign(4, 0xFF);
    // Here 1 is black, the opposite of the stored gray. The low four bits of the second byte are
    // padding behind the twelfth pixel.
    const unsigned char row[2] = {0x81, 0xF0};
    const struct {
        const char* name;
        CCodecJBIG2::TState* state;
        const unsigned char* row;
        // Unsigned as in the callback. Turned into a 32-bit int, the index 0xFFFFFFFF would be -1
        // and pass a test against the height of 2.
        unsigned long index, width;
        JB2_Error result;
    } cases[] = {
        {"row 1", &state, row, 1, 12, cJB2_Error_OK},
        {"row beyond the page", &state, row, 2, 12, cJB2_Error_Invalid_Parameter},
        {"row of 2^32 - 1", &state, row, 0xFFFFFFFF, 12, cJB2_Error_Invalid_Parameter},
        {"wider row", &state, row, 0, 16, cJB2_Error_Invalid_Parameter},
        {"no row", &state, nullptr, 0, 12, cJB2_Error_Missing_Data},
        {"no page", nullptr, row, 0, 12, cJB2_Error_Missing_Data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same state serves several cases, so the final look at its buffer also shows that the
        // refused rows left nothing behind.
        EXPECT_EQ(JB2_Callback_Output(c.row, c.index, c.width, 1, c.state), c.result);
    }
    // Only row 1 was stored, inverted: black is gray 0.
    EXPECT_EQ(state.buffer, (std::vector<unsigned char>{0xFF, 0xFF, 0x7E, 0x0F}));
}

// High byte first, the order JBIG2 uses: 19 gives 00 00 00 13. The casts drop the bits above each
// byte.
std::string Be32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A sequential file of one page's segments: page information of the size
// given, the segments given, end of page.
std::string SequentialFile(uint32_t pageCount, uint32_t width, uint32_t height, const std::string& segments) {
    // Four numbers of 4 bytes, one flag byte and two more bytes make 19, the length stated in the
    // segment header below. A change to one needs the other.
    const std::string information = Be32(width) + Be32(height) + Be32(0) + Be32(0) + "\x01\x80\x40"s;
    // The file header is 8 + 1 + 4 = 13 bytes and each segment header 4 + 3 + 4 = 11: number,
    // three single bytes, data length. The page information is segment 0 and the end of page
    // segment 9, so inserted segments should take numbers between them. The s suffixes keep the
    // zero bytes.
    return "\x97JB2\r\n\x1A\n\x01"s + Be32(pageCount) + Be32(0) + "\x30\x00\x01"s + Be32(19) + information +
           segments + Be32(9) + "\x31\x00\x01"s + Be32(0);
}

TEST(CodecJBIG2Test, HostileFilesAreRefusedWithinTheBudget) {
    // The valid file that the three cases cutting it short start from.
    const std::string written = WriteFile("one.jb2", {kPages[1]});
    // Stripes ending at row 0x7FFFFFFF give a height of 2^31, and 60000 x 60000 is 3.6 billion
    // pixels, 450 million bytes even at one bit each. The cut after 13 + 11 + 19 + 5 bytes keeps
    // the page information whole and leaves 5 of the 11 bytes of the next segment header, so there
    // is a page to select but no region to draw. The file header cut to 11 bytes lacks two of its
    // 13.
    const struct {
        const char* name;
        std::string file;
        bool opened;
        bool selected;
    } cases[] = {
        {"height 0xFFFFFFFF without stripes", SequentialFile(1, 64, 0xFFFFFFFF, ""), true, false},
        {"stripes ending at row 2^31",
         SequentialFile(1, 64, 0xFFFFFFFF, Be32(1) + "\x32\x00\x01"s + Be32(4) + Be32(0x7FFFFFFF)), true,
         false},
        {"60000 x 60000 pixels", SequentialFile(1, 60000, 60000, ""), true, false},
        {"page without pixels", SequentialFile(1, 0, 10, ""), true, false},
        {"page count of 2^32 - 1", SequentialFile(0xFFFFFFFF, 64, 8, ""), true, true},
        {"segment header cut short", written.substr(0, 13 + 11 + 19 + 5), true, true},
        {"region cut short", written.substr(0, written.size() - 30), true, true},
        {"file header cut short", written.substr(0, 11), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = Testing::Buffered(c.file);
        CCodecJBIG2 codec(nullptr);
        // Opening finds the pages without judging their size; a page that is too large or empty is
        // refused only by SetPage, so a caller has to check both results.
        EXPECT_EQ(codec.Open(input.Get()), c.opened);
        if (!c.opened) continue;
        // The pages found are counted, not the number claimed in the header: the file claiming
        // 2^32 - 1 pages has one.
        EXPECT_EQ(codec.GetPageCount(), 1);
        EXPECT_EQ(codec.SetPage(1), c.selected);
        // A selected page gives all its rows even where its data broke off, so a caller never gets
        // fewer bytes than the size promises. After a refusal the current page is 0, meaning none.
        if (c.selected)
            EXPECT_EQ(DecodedRows(codec).size(),
                      static_cast<std::size_t>(codec.GetRowSize() * codec.GetHeight()));
        else
            EXPECT_EQ(codec.GetCurrentPage(), 0);
    }
}

}  // namespace
}  // namespace PDF
