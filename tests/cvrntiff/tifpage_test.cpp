/*
 * Builds small TIFF files in memory, opens them as pages and checks the attributes and samples
 * read, then writes pages and reads them back. The reading tests assemble a directory from tag
 * entries and data bytes, often with one entry changed, or load sample images from the test data
 * folder. The writing tests go through SNewFile: fields are set on a new page, samples are handed
 * over by WriteStrip or m_samplesSource, Write completes the page, and the flushed bytes are
 * opened again. Lossless codings are compared exactly, JPEG within a tolerance. The last test lets
 * the libtiff tools judge the written files.
 */
#include "cvrntiff/tifpage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tiffimage.h"

namespace TIFF {
namespace {

using namespace Testing;

std::string ImageFile(const std::string& name) {
    // A missing image gives an empty string here, so it shows up later, when the page is opened or
    // its bytes are checked.
    std::ifstream file(std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff" / "images" / (name + ".tif"),
                       std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string AllSamples(const CImage& image) {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = Adopt(image.GetSamples());
    // The marker keeps an image without a sample stream apart from one whose stream is empty.
    return samples ? ReadToEnd(samples) : "(null)";
}

TEST(TiffImage, ReadsAttributes) {
    // The arguments are width, height, bits, samples per pixel, photometric value and byte count:
    // 4 x 2 pixels of 3 bytes make 24. Photometric 1 is set on purpose, to see it corrected.
    std::vector<STag> tags = OneStrip(4, 2, 8, 3, 1, 24);
    tags.push_back({296, kTypeShort, 1, 3});
    // XResolution 100/1 per centimetre at offset 8 + 24.
    tags.push_back({282, kTypeRational, 1, kDataStart + 24});
    std::string data(24, '\x10');
    // A rational is two 32-bit numbers, here 100 and 1, lowest byte first. The explicit length is
    // needed because the literal contains zero bytes.
    data += std::string("\x64\0\0\0\x01\0\0\0", 8);
    const SOpened opened = OpenPage(MakeTiff(tags, data));
    const CPage& page = *opened.page;
    // Grey with three samples and no extra samples reads as RGB.
    EXPECT_EQ(page.GetPhotometric(), 2);
    // The correction reaches the directory entry as well: the file stores 1 in it, yet it reads 2.
    EXPECT_EQ(page.GetDictionary().GetEntry(262)->m_value, 2u);
    // Resolution is given per inch: 100 per centimetre x 2.54 = 254.
    EXPECT_DOUBLE_EQ(page.GetXResolution(), 254.0);
    EXPECT_EQ(page.GetStride(), 12);
    EXPECT_TRUE(page.IsValid());
    EXPECT_EQ(page.GetClass(), 8);
}

TEST(TiffImage, RowsPerStripDerivedAndClamped) {
    // Builds a one-byte-wide image of 101 rows in two strips and returns the rows per strip the
    // page settles on. The offset and count arrays follow the 101 sample bytes, at 101 and 109;
    // the second strip starts at 8 + 51 = 58.
    const auto rowsPerStrip = [](std::uint32_t value, bool present) {
        std::vector<STag> tags = OneStrip(1, 101, 8, 1, 1, 101);
        std::string data(101, '\0');
        data += std::string("\x08\0\0\0\x3A\0\0\0\x33\0\0\0\x32\0\0\0", 16);  // offsets 8, 58; counts 51, 50
        SetTag(tags, {273, kTypeLong, 2, kDataStart + 101});
        SetTag(tags, {279, kTypeLong, 2, kDataStart + 109});
        if (present) tags.push_back({278, kTypeLong, 1, value});
        return OpenPage(MakeTiff(tags, data)).page->m_rowsPerStrip;
    };
    // Without the tag, 101 rows over two strips round up to 51. A value above the height, which
    // would be negative as a signed 32-bit number, becomes the height 101, while 60 lies below it
    // and is kept.
    EXPECT_EQ(rowsPerStrip(0, false), 51);
    EXPECT_EQ(rowsPerStrip(0x80000000u, true), 101);
    EXPECT_EQ(rowsPerStrip(60, true), 60);
}

// Directories that must be refused, each of them once passed.
TEST(TiffImage, RefusesHostileDirectories) {
    struct SCase {
        const char* name;
        std::vector<STag> changes;
    };
    // Each case changes just the listed entries of a plain 101 x 2 grey image. Two short values
    // share one field with the first in the low half, so 0x00020000 means 0 x 2 and 0x00010003
    // means 3 x 1.
    const SCase cases[] = {
        {"width 0xFFFFFFFF", {{256, kTypeLong, 1, 0xFFFFFFFFu}}},
        {"width above the limit", {{256, kTypeLong, 1, CImage::kMaxSide + 1}}},
        {"height 0", {{257, kTypeLong, 1, 0}}},
        {"palette of 12 bits", {{258, kTypeShort, 1, 12}, {262, kTypeShort, 1, 3}}},
        {"palette of 40 bits", {{258, kTypeShort, 1, 40}, {262, kTypeShort, 1, 3}}},
        {"YCbCr 0 x 2", {{262, kTypeShort, 1, 6}, {277, kTypeShort, 1, 3}, {530, kTypeShort, 2, 0x00020000}}},
        {"YCbCr 3 x 1", {{262, kTypeShort, 1, 6}, {277, kTypeShort, 1, 3}, {530, kTypeShort, 2, 0x00010003}}},
        {"floating-point predictor", {{259, kTypeShort, 1, 5}, {317, kTypeShort, 1, 3}}},
        {"differencing of 32-bit samples",
         {{258, kTypeShort, 1, 32}, {259, kTypeShort, 1, 5}, {317, kTypeShort, 1, 2}}},
        {"65 bits", {{258, kTypeShort, 1, 65}}},
        {"RGB of two samples", {{262, kTypeShort, 1, 2}, {277, kTypeShort, 1, 2}}},
        {"unknown compression", {{259, kTypeShort, 1, 9}}},
        {"tile wider than 2^16", {{322, kTypeLong, 1, 1u << 17}, {323, kTypeLong, 1, 16}}},
    };
    for (const SCase& hostile : cases) {
        std::vector<STag> tags = OneStrip(101, 2, 8, 1, 1, 202);
        for (const STag& change : hostile.changes) SetTag(tags, change);
        const SOpened opened = OpenPage(MakeTiff(tags, std::string(202, '\0')));
        // A refused directory still yields a page object; the refusal shows in IsValid and in the
        // null sample stream.
        ASSERT_TRUE(opened.page) << hostile.name;
        EXPECT_FALSE(opened.page->IsValid()) << hostile.name;
        EXPECT_EQ(Adopt(opened.page->GetSamples()), nullptr) << hostile.name;
    }
}

TEST(TiffImage, CountsBoundedByTheFile) {
    std::vector<STag> tags = OneStrip(8, 8, 8, 1, 1, 64);
    // 2^31 - 1 strips whose arrays would lie far beyond the end of the file.
    SetTag(tags, {273, kTypeLong, 0x7FFFFFFF, kDataStart});
    SetTag(tags, {279, kTypeLong, 0x7FFFFFFF, kDataStart});
    const SOpened opened = OpenPage(MakeTiff(tags, std::string(64, '\0')));
    // The 64 data bytes could hold 16 four-byte values; the other 64 leave room for the rest of
    // the file. What matters is that the count follows the file's size and not the number claimed,
    // which would size the arrays.
    EXPECT_LE(opened.page->m_stripCount, 64 / 4 + 64);
}

TEST(TiffImage, PaletteMapSizedByDepthAndCompleted) {
    std::vector<STag> tags = OneStrip(2, 1, 4, 1, 3, 1);
    // One byte holds the two 4-bit pixels 1 and 2. The zero byte after it brings the colour map to
    // an even offset, kDataStart + 2.
    std::string data(1, '\x12');
    data += '\0';
    // 40 values, where 4 bits need 48: the rest stays black.
    for (int i = 0; i < 40; ++i) data += std::string{static_cast<char>(i), '\x80'};
    tags.push_back({320, kTypeShort, 40, kDataStart + 2});
    const SOpened opened = OpenPage(MakeTiff(tags, data));
    // Three colours of 2^4 = 16 entries make 48, whatever count the tag gives. Value i is stored
    // as the bytes i and 0x80, so entry 39 reads 0x8027, while entry 47 was not in the file and is
    // 0.
    ASSERT_EQ(opened.page->GetColorMapSize(), 48);
    EXPECT_EQ(opened.page->GetColorMap()[39], 0x8027);
    EXPECT_EQ(opened.page->GetColorMap()[47], 0);
    EXPECT_TRUE(opened.page->IsValid());
}

TEST(TiffImage, SubsampledYCbCrStride) {
    // Width 101 at 2 x 2: 51 blocks of 6 bytes, the last one half outside.
    std::vector<STag> tags = OneStrip(101, 2, 8, 3, 6, 306);
    const SOpened opened = OpenPage(MakeTiff(tags, std::string(306, '\x80')));
    // The stride covers a row of blocks, not of pixels: 51 blocks with four luma and two chroma
    // bytes each are 306. Stored rows are counted in blocks too, so three pixel rows need two.
    EXPECT_EQ(opened.page->GetStride(), 306);
    EXPECT_EQ(opened.page->GetStoredRows(3), 2);
    EXPECT_TRUE(opened.page->IsValid());
}

TEST(TiffImage, ClassesAndExtraSamples) {
    // These setters work on an image that has no file behind it.
    CImage image(nullptr);
    image.SetClass(9);
    EXPECT_EQ(image.GetSamplesPerPixel(), 4);
    EXPECT_EQ(image.GetPhotometric(), 5);
    EXPECT_EQ(image.GetClass(), 9);
    // Class 11 is not accepted and leaves the image as class 9 set it, instead of resetting it.
    image.SetClass(11);
    EXPECT_EQ(image.GetClass(), 9);
    // The first kind is 2 and the other 39 are zero. The count is capped at 32, and a null list
    // clears the kinds whatever count comes with it.
    const TExtraSamples kinds[40] = {2};
    image.SetExtraSamples(kinds, 40);
    EXPECT_EQ(image.GetExtraSampleCount(), 32);
    image.SetExtraSamples(nullptr, 5);
    EXPECT_EQ(image.GetExtraSampleCount(), 0);
}

TEST(TiffImage, StreamsAndSubImagesOfWrittenPages) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CDocument> document(new CDocument(file, nullptr, true));
    const ZAZ::CObjectPtr<CPage> page(document->CreatePage());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> packet(new ZAZ::CMemoryStream("<x/>", 4));
    ASSERT_TRUE(page->SetXMPPacket(packet));
    EXPECT_FALSE(page->SetICCProfile(nullptr));
    const CEntry* entry = page->GetDictionary().GetEntry(700);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_count, 4);
    // The packet is already in the output when SetXMPPacket returns: it stands right behind the
    // 8-byte file header, and the entry holds that offset and its length of 4.
    EXPECT_EQ(entry->m_value, 8u);
    EXPECT_FALSE(page->AddSubImage(nullptr));
    // The page itself serves as every sub-image, since the test is about the limit: kMaxSubImages
    // are taken and one more is refused.
    for (int i = 0; i < CImage::kMaxSubImages; ++i) EXPECT_TRUE(page->AddSubImage(page));
    EXPECT_FALSE(page->AddSubImage(page));
    // The smallest set of fields this test needs for Write to succeed: one 8-bit sample,
    // uncompressed.
    page->m_width = page->m_height = page->m_samplesPerPixel = 1;
    page->m_bitsPerSample = 8;
    page->m_compression = 1;
    ASSERT_TRUE(page->Write());
    document->GetOutput()->Flush();
    EXPECT_EQ(Contents(file).substr(8, 4), "<x/>");
}

TEST(TiffImage, SubImagesAndTheNextImage) {
    // A 2 x 2 grey image whose sub-image offsets are a directory of a 1 x 2
    // image, 0 and a place beyond the file.
    const std::uint32_t subDirectory = kDataStart + 4;
    CTiffBytes sub;
    const std::vector<STag> subTags = OneStrip(1, 2, 8, 1, 1, 2);
    sub.U16(static_cast<unsigned>(subTags.size()));
    for (const STag& tag : subTags) sub.Entry(tag.tag, tag.type, tag.count, tag.value);
    // A zero offset to the next directory ends the chain of the sub-image.
    sub.U32(0);
    const auto offsets = static_cast<std::uint32_t>(subDirectory + sub.Size());
    const std::string data = std::string("\x10\x20\x30\x40", 4) + sub.Bytes() +
                             CTiffBytes().U32(subDirectory).U32(0).U32(1u << 20).Bytes();
    std::vector<STag> tags = OneStrip(2, 2, 8, 1, 1, 4);
    tags.push_back({330, kTypeLong, 3, offsets});
    const SOpened opened = OpenPage(MakeTiff(tags, data));
    const ZAZ::CObjectPtr<CImage> first = Adopt(opened.page->GetSubImage(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 1);
    // The sub-directory describes its strip at the same data start as the main image, so its two
    // samples are the first two of the four pixel bytes.
    EXPECT_EQ(AllSamples(*first), "\x10\x20");
    // Index 1 finds offset 0 and index 2 an offset of 2^20, past the end of the file; -1 and 3 lie
    // outside the list. Each gives null.
    for (const int index : {-1, 1, 2, 3}) EXPECT_FALSE(Adopt(opened.page->GetSubImage(index))) << index;
    EXPECT_FALSE(Adopt(opened.page->GetNextImage()));

    // The directories of a file of three pages chain to the end.
    const SOpened pages = OpenPage(ImageFile("pages-grey8-rgb-grey1"));
    const ZAZ::CObjectPtr<CImage> second = Adopt(pages.page->GetNextImage());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetSamplesPerPixel(), 3);
    const ZAZ::CObjectPtr<CImage> third = Adopt(second->GetNextImage());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetBitsPerSample(), 1);
    EXPECT_FALSE(Adopt(third->GetNextImage()));
}

// Without SamplesPerPixel, JPEG data of one strip tell the colour layout;
// the layout of data in several strips stays unknown.
TEST(TiffImage, JpegLayoutTakenFromOneStripWithoutSamplesPerPixel) {
    const struct {
        const char* name;
        bool layoutKnown;
    } cases[] = {{"grey8-jpeg", true}, {"rgb-jpeg-one-strip", true}, {"rgb-jpeg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ImageFile(c.name);
        ASSERT_EQ(bytes.substr(0, 2), "II");
        // Renumber the SamplesPerPixel entry to the unused tag 276: the
        // directory keeps its order.
        std::string patched = bytes;
        // Reads a 16-bit value, lowest byte first. The casts to unsigned char keep bytes from 0x80
        // up from being extended with sign bits.
        const auto at = [&](std::size_t offset) {
            return static_cast<unsigned>(static_cast<unsigned char>(patched[offset])) |
                   static_cast<unsigned>(static_cast<unsigned char>(patched[offset + 1])) << 8;
        };
        // The header stores the directory's offset in bytes 4 to 7. A directory starts with a
        // two-byte entry count, followed by entries of 12 bytes that begin with their tag.
        const std::size_t directory = at(4) | static_cast<std::size_t>(at(6)) << 16;
        bool renumbered = false;
        for (unsigned entry = 0; entry < at(directory); ++entry) {
            const std::size_t tag = directory + 2 + 12 * entry;
            if (at(tag) != 277) continue;
            // 277 is 0x115 and 276 is 0x114: the high bytes agree, so replacing the low byte is
            // enough.
            patched[tag] = static_cast<char>(276 & 0xFF);
            renumbered = true;
        }
        ASSERT_TRUE(renumbered);
        const SOpened original = OpenPage(bytes);
        const SOpened layout = OpenPage(patched);
        EXPECT_FALSE(layout.page->GetDictionary().GetEntry(277));
        if (!c.layoutKnown) {
            // With the layout unknown, the count stays at 1 although the image has three samples.
            EXPECT_EQ(layout.page->GetSamplesPerPixel(), 1);
            continue;
        }
        EXPECT_EQ(layout.page->GetSamplesPerPixel(), original.page->GetSamplesPerPixel());
        EXPECT_EQ(layout.page->GetPhotometric(), original.page->GetPhotometric());
        EXPECT_EQ(AllSamples(*layout.page), AllSamples(*original.page));
    }
}

// Data that a PDF file can embed as it is: what stands in the file, or the
// rebuilt JPEG stream of an old-style JPEG image.
TEST(TiffImage, CompressedStreamOnlyForWholeEmbeddableData) {
    // Returns the data a page offers for embedding, or a marker when it offers none, so that both
    // outcomes can be compared as strings.
    const auto compressed = [](const std::string& name) {
        const SOpened opened = OpenPage(ImageFile(name));
        const ZAZ::CObjectPtr<ZAZ::IByteStream> stream = Adopt(opened.page->GetCompressedStream());
        return stream ? ReadToEnd(stream) : std::string("(null)");
    };
    const std::string g4 = compressed("grey1-g4");
    EXPECT_GT(g4.size(), 10u);
    EXPECT_NE(g4, "(null)");
    // JPEG data whose tables stand apart, and LZW data, are not embeddable.
    EXPECT_EQ(compressed("rgb-jpeg"), "(null)");
    EXPECT_EQ(compressed("grey8-lzw"), "(null)");
    const std::string rebuilt = compressed("rgb-oldjpeg");
    // A complete JPEG stream starts with the marker FF D8 and ends with FF D9.
    EXPECT_EQ(rebuilt.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(rebuilt.substr(rebuilt.size() - 2), "\xFF\xD9");
}

// ---- Writing images.

// A new file kept in memory, with its pages written by the test.
struct SNewFile {
    // The document is constructed from `memory`, so this member must stay declared before it.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<CDocument> document{new CDocument(memory, nullptr, true)};

    ZAZ::CObjectPtr<CPage> NewPage(int width, int height, int bits, int samples, int photometric,
                                   int compression) const {
        // The fields are set without checks; what is not acceptable comes to light in WriteStrip
        // or Write. Zeros are fine for a page that Copy fills in later.
        ZAZ::CObjectPtr<CPage> page(document->CreatePage());
        page->m_width = width;
        page->m_height = height;
        page->m_bitsPerSample = bits;
        page->m_samplesPerPixel = samples;
        page->m_photometric = photometric;
        page->m_compression = compression;
        return page;
    }
    std::string Bytes() const {
        // Without the flush, bytes still held by the output could be missing from the memory
        // stream.
        document->GetOutput()->Flush();
        return Contents(memory);
    }
};

// Bytes of a picture with some structure (ramps and repeats), as scans have.
std::string Picture(std::size_t size) {
    std::string bytes(size, '\0');
    // The value rises by 13 every 7 bytes and each fifth byte gets 40 more; sums above 255 wrap.
    // Byte 10, for example, is 1 x 13 + 40 = 53.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i / 7) * 13 + (i % 5 == 0 ? 40 : 0));
    return bytes;
}

unsigned EntryValue(const CImage& image, TTag tag) {
    const CEntry* entry = image.GetDictionary().GetEntry(tag);
    // A missing entry gives 0xFFFFFFFF, which no caller expects as a value, so an absent tag fails
    // the comparison instead of crashing.
    return entry ? entry->m_value : 0xFFFFFFFFu;
}

// A 37 × 100 page: RGB with three samples, WhiteIsZero when bilevel, else
// BlackIsZero.
ZAZ::CObjectPtr<CPage> NewTestPage(const SNewFile& file, int compression, int bits, int samples,
                                   int rowsPerStrip) {
    // Width 37 is odd on purpose for bilevel pages: a row takes 5 bytes with 3 unused bits. The
    // 100 rows do not divide evenly by 30 or 7, so the last strip is shorter.
    const int photometric = samples == 3 ? 2 : (bits == 1 ? 0 : 1);
    const auto page = file.NewPage(37, 100, bits, samples, photometric, compression);
    page->m_rowsPerStrip = rowsPerStrip;
    return page;
}

// Samples of the page: long runs when bilevel, as scans are.
std::string TestSamples(const CImage& page) {
    // A bilevel row of 37 pixels is 5 bytes long, so the pattern below repeats with each row: F0
    // F0 00 00 00.
    std::string samples = Picture(static_cast<std::size_t>(page.GetStride() * page.GetHeight()));
    if (page.GetBitsPerSample() == 1)
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 5 < 2 ? 0xF0 : 0);
    return samples;
}

// Hands the samples to the page in strips of its rows per strip (0: one
// strip); false when a strip is refused.
bool WriteStrips(CImage& page, const std::string& samples) {
    const long long stride = page.GetStride();
    const int height = page.GetHeight();
    const int step = page.m_rowsPerStrip > 0 ? page.m_rowsPerStrip : height;
    for (int first = 0; first < height; first += step) {
        // The last strip takes what is left: 100 rows in steps of 30 give 30, 30, 30 and 10.
        const int rows = std::min(step, height - first);
        const auto strip = Memory(samples.substr(static_cast<std::size_t>(first * stride),
                                                 static_cast<std::size_t>(rows * stride)));
        if (!page.WriteStrip(strip, true)) return false;
    }
    return true;
}

// The rows with the bits past the last pixel of each cleared: they hold no
// samples, and the JBIG2 decoder sets them.
std::string WithoutPadBits(std::string rows, const CImage& page) {
    const long long bits =
        static_cast<long long>(page.GetWidth()) * page.GetBitsPerSample() * page.GetSamplesPerPixel();
    // The mask keeps the used high bits of a row's last byte. For 37 bits, 37 % 8 = 5 and 0xFF00
    // >> 5 ends in 0xF8; a full last byte shifts by 8 and keeps 0xFF.
    const auto mask = static_cast<unsigned char>(0xFF00 >> (bits % 8 == 0 ? 8 : bits % 8));
    const auto stride = static_cast<std::size_t>(page.GetStride());
    for (std::size_t end = stride; end <= rows.size(); end += stride)
        rows[end - 1] = static_cast<char>(static_cast<unsigned char>(rows[end - 1]) & mask);
    return rows;
}

TEST(TiffWrite, StripsEncodedAndReadBack) {
    struct SCase {
        // The last column is the expected strip count, 100 rows divided by the rows per strip and
        // rounded up: 7 rows give 15 strips, the last with 2 rows. Zero rows per strip means a
        // single strip.
        int compression, predictor, bits, samples, rowsPerStrip, strips;
    } const cases[] = {
        {1, 0, 8, 1, 0, 1},      {1, 0, 8, 3, 30, 4},     {5, 0, 8, 1, 30, 4},     {5, 2, 8, 3, 30, 4},
        {5, 2, 16, 1, 7, 15},    {8, 0, 8, 1, 0, 1},      {32946, 2, 8, 3, 30, 4}, {32773, 0, 8, 3, 30, 4},
        {32773, 0, 1, 1, 50, 2}, {2, 0, 1, 1, 30, 4},     {3, 0, 1, 1, 30, 4},     {4, 0, 1, 1, 0, 1},
        {34712, 0, 8, 3, 30, 4}, {34712, 0, 8, 1, 7, 15}, {34715, 0, 1, 1, 30, 4}, {34715, 0, 1, 1, 0, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.compression << " predictor " << c.predictor << " bits " << c.bits);
        const SNewFile file;
        const auto page = NewTestPage(file, c.compression, c.bits, c.samples, c.rowsPerStrip);
        page->m_predictor = c.predictor;
        // JPEG 2000 data coded without loss.
        page->m_jpegQuality = 100;
        // Pad bits are cleared before writing and again after reading, so that bits which belong
        // to no pixel cannot decide the comparison.
        const std::string samples = WithoutPadBits(TestSamples(*page), *page);
        EXPECT_TRUE(WriteStrips(*page, samples));
        // All 100 rows have been handed over, so a further strip has no place and must be refused.
        EXPECT_FALSE(page->WriteStrip(Memory(samples), true));
        ASSERT_TRUE(page->Write());
        const SOpened opened = OpenPage(file.Bytes());
        ASSERT_TRUE(opened.page);
        EXPECT_EQ(opened.page->m_stripCount, c.strips);
        for (int strip = 0; strip < c.strips; ++strip) {
            const auto index = static_cast<std::size_t>(strip);
            EXPECT_EQ(opened.page->m_stripOffsets[index] % 2, 0);
            // Each strip decodes alone to its own rows, as other readers
            // take it: no coder stores the height of the whole page.
            const auto window = Adopt(opened.page->GetChunkWindow(
                static_cast<std::uint32_t>(opened.page->m_stripOffsets[index]),
                static_cast<std::uint32_t>(opened.page->m_stripByteCounts[index])));
            const auto decoded = Adopt(opened.page->GetDecompressedStream(window));
            ASSERT_TRUE(decoded);
            // With 30 rows per strip, strip 3 holds min(30, 100 - 90) = 10 rows. With 0 the single
            // strip holds min(100, 100) rows.
            const int rows =
                std::min(c.rowsPerStrip > 0 ? c.rowsPerStrip : 100, 100 - strip * c.rowsPerStrip);
            EXPECT_EQ(ReadToEnd(decoded).size(), static_cast<std::size_t>(rows * page->GetStride())) << strip;
        }
        const std::string read = WithoutPadBits(AllSamples(*opened.page), *page);
        // Comparing with == inside EXPECT_TRUE keeps a failure message to the sizes and the first
        // differing position, instead of printing thousands of raw bytes. This mismatch form stops
        // at the end of the shorter string.
        EXPECT_TRUE(read == samples)
            << "sizes " << read.size() << " " << samples.size() << ", first difference at "
            << std::mismatch(read.begin(), read.end(), samples.begin(), samples.end()).first - read.begin();
    }
}

// The samples with the bytes of each sample of `width` bytes reversed.
std::string Swapped(std::string samples, int width) {
    // With width 2 the bytes 12 34 become 34 12. Bytes at the end that do not fill a sample stay
    // where they are.
    for (std::size_t i = 0; i + width <= samples.size(); i += static_cast<std::size_t>(width))
        std::reverse(samples.begin() + static_cast<std::ptrdiff_t>(i),
                     samples.begin() + static_cast<std::ptrdiff_t>(i + width));
    return samples;
}

// Samples wider than a byte reach the file in its byte order exactly once,
// whichever order the raw rows hold: the encoders and the predictor take
// them so, and reading the file back gives them in the order it says.
TEST(TiffWrite, WideSamplesStoredInTheFilesByteOrder) {
    struct SCase {
        int compression, predictor, bits, samples;
    } const cases[] = {
        {1, 0, 16, 1}, {5, 0, 16, 3}, {8, 2, 16, 1}, {32773, 0, 16, 3}, {1, 0, 32, 1}, {34712, 0, 16, 1},
    };
    for (const SCase& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.compression << " predictor " << c.predictor << " bits " << c.bits
                         << (bigEndian ? " big-endian rows" : " little-endian rows"));
            const SNewFile file;
            // JPEG 2000 data are coded whole, here without loss.
            const bool jpx = c.compression == 34712;
            const auto page = NewTestPage(file, c.compression, c.bits, c.samples, jpx ? 0 : 30);
            page->m_jpegQuality = 100;
            page->m_predictor = c.predictor;
            page->m_samplesBigEndian = bigEndian;
            const std::string samples = TestSamples(*page);
            // The same numbers go in for both orders: when the page is told that its rows are
            // big-endian, the bytes are swapped first. The expected file is therefore the same in
            // both rounds.
            ASSERT_TRUE(WriteStrips(*page, bigEndian ? Swapped(samples, c.bits / 8) : samples));
            ASSERT_TRUE(page->Write());
            const SOpened opened = OpenPage(file.Bytes());
            ASSERT_TRUE(opened.page);
            // JPEG 2000 data are the exception: their samples come back most significant byte
            // first, and the page says so. The others come back in the little-endian order of the
            // file.
            EXPECT_EQ(opened.page->HasBigEndianSamples(), jpx);
            EXPECT_EQ(AllSamples(*opened.page), jpx ? Swapped(samples, 2) : samples);
            // Integer samples, most significant byte first, read either.
            if (c.bits == 16) {
                const auto stored = Adopt(opened.page->GetSamples());
                // Built on the stream from GetSamples, this one delivers the high byte first
                // whatever order the stored samples have.
                const auto integers = Adopt(opened.page->GetIntegerSamples(stored));
                // The read in which the samples end is filled up with 65535s.
                EXPECT_EQ(ReadToEnd(integers).substr(0, samples.size()), Swapped(samples, 2));
            }
        }
    }
    // A decoded copy of a big-endian file turns its samples around.
    for (unsigned bits : {16u, 32u}) {
        SCOPED_TRACE(bits);
        // 4 x 3 samples of `bits` bits: 24 bytes for 16 bits, 48 for 32.
        const std::string samples = Picture(bits * 12 / 8);
        std::vector<STag> tags = OneStrip(4, 3, bits, 1, 1, samples.size());
        // A big-endian file holds a short value in the first half of the field.
        for (STag& tag : tags)
            if (tag.type == kTypeShort) tag.value <<= 16;
        const SOpened source = OpenPage(MakeTiff(tags, samples, true));
        ASSERT_TRUE(source.page);
        // Reading does not swap: the samples arrive as they stand in the file and the page reports
        // them as big-endian. Copy with decoding relies on that report to turn them around for the
        // new file.
        ASSERT_EQ(AllSamples(*source.page), samples);
        EXPECT_TRUE(source.page->HasBigEndianSamples());
        const SNewFile file;
        const auto copy = file.NewPage(0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(copy->Copy(source.page, true));
        ASSERT_TRUE(copy->Write());
        const SOpened reread = OpenPage(file.Bytes());
        ASSERT_TRUE(reread.page);
        EXPECT_EQ(AllSamples(*reread.page), Swapped(samples, static_cast<int>(bits / 8)));
    }
}

TEST(TiffWrite, StripStartsEvenAfterAZeroByte) {
    const SNewFile file;
    const auto page = file.NewPage(3, 1, 8, 1, 1, 1);
    // The extra byte at offset 8 moves the output to the odd position 9. WriteStrip must then
    // insert a zero byte, so the strip starts at 10.
    file.document->GetOutput()->WriteChar('x');
    ASSERT_TRUE(page->WriteStrip(Memory("abc"), false));
    EXPECT_EQ(page->m_stripOffsets[0], 10);
    EXPECT_EQ(page->m_stripByteCounts[0], 3);
    EXPECT_FALSE(page->WriteStrip(nullptr, false));
    ASSERT_TRUE(page->Write());
    EXPECT_EQ(file.Bytes().substr(8, 5), std::string("x\0abc", 5));
}

TEST(TiffWrite, TagsOfEveryImage) {
    struct SCase {
        double x, y;
        // The two resolutions are written together or not at all: a single zero, NaN or infinity
        // drops both tags.
        bool written;
    } const cases[] = {
        {300, 200, true}, {0, 200, false}, {300, 0, false}, {NAN, 300, false}, {INFINITY, 72, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x);
        const SNewFile file;
        const auto page = file.NewPage(2, 2, 8, 1, 1, 1);
        page->m_xResolution = c.x;
        page->m_yResolution = c.y;
        page->m_pageNumber = 0;
        page->m_pageCount = 1;
        // Samples can be given as a stream instead of by WriteStrip. Write then fetches them
        // itself, and m_rawSamples tells it that they are not yet encoded.
        page->m_samplesSource = Memory("abcd");
        page->m_rawSamples = true;
        ASSERT_TRUE(page->Write());
        const SOpened opened = OpenPage(file.Bytes());
        ASSERT_TRUE(opened.page);
        // The resolution unit is present even where the resolutions themselves are left out.
        EXPECT_EQ(EntryValue(*opened.page, 296), 2u);
        EXPECT_EQ(EntryValue(*opened.page, 297), 0x00000001u);
        EXPECT_EQ(opened.page->GetDictionary().GetEntry(282) != nullptr, c.written);
        EXPECT_EQ(opened.page->GetDictionary().GetEntry(283) != nullptr, c.written);
        if (c.written) {
            EXPECT_EQ(opened.page->GetXResolution(), c.x);
        }
        EXPECT_EQ(AllSamples(*opened.page), "abcd");
    }
}

TEST(TiffWrite, ExtraSamplesKeepTheirKinds) {
    const SNewFile file;
    // Photometric 2 accounts for three of the four samples, so the fourth is an extra one and
    // needs a kind. 5 x 3 pixels of 4 bytes give the 60 bytes below.
    const auto page = file.NewPage(5, 3, 8, 4, 2, 5);
    const TExtraSamples alpha[] = {2};
    page->SetExtraSamples(alpha, 1);
    const std::string samples = Picture(60);
    page->m_samplesSource = Memory(samples);
    page->m_rawSamples = true;
    ASSERT_TRUE(page->Write());
    const SOpened opened = OpenPage(file.Bytes());
    ASSERT_TRUE(opened.page);
    EXPECT_EQ(opened.page->GetExtraSampleCount(), 1);
    ASSERT_TRUE(opened.page->GetExtraSamples());
    EXPECT_EQ(opened.page->GetExtraSamples()[0], 2);
    EXPECT_EQ(AllSamples(*opened.page), samples);
}

TEST(TiffWrite, WrittenOnceAndInvalidImagesRefused) {
    const SNewFile file;
    // No width, and 3-bit samples under a bilevel coding: both must fail in Write, and neither
    // page may be counted in the document afterwards.
    EXPECT_FALSE(file.NewPage(0, 2, 8, 1, 1, 1)->Write());
    EXPECT_FALSE(file.NewPage(2, 2, 3, 1, 1, 4)->Write());
    // A JPEG image needs its data.
    EXPECT_FALSE(file.NewPage(2, 2, 8, 1, 1, 7)->Write());
    const auto page = file.NewPage(2, 2, 8, 1, 1, 1);
    ASSERT_TRUE(page->Write());
    const long long end = file.document->GetOutput()->Tell();
    // A second Write reports success but adds nothing: the output position stays where the first
    // left it, and the page count is still 1.
    EXPECT_TRUE(page->Write());
    EXPECT_EQ(file.document->GetOutput()->Tell(), end);
    EXPECT_EQ(file.document->GetPageCount(), 1);

    // An image read from a file is not written again.
    const SOpened opened = OpenPage(file.Bytes());
    ASSERT_TRUE(opened.page);
    EXPECT_TRUE(opened.page->Write());
}

TEST(TiffWrite, FlateEffortFollowsTheQuality) {
    std::size_t sizes[2] = {};
    // The qualities lie on both sides of the step between two efforts. Index quality - 59 puts the
    // size for 59 first, and it must be strictly larger than the one for 60.
    for (int quality : {59, 60}) {
        const SNewFile file;
        const auto page = file.NewPage(256, 64, 8, 1, 1, 8);
        page->m_jpegQuality = quality;
        page->m_samplesSource = Memory(Picture(256 * 64));
        page->m_rawSamples = true;
        ASSERT_TRUE(page->Write());
        sizes[quality - 59] = static_cast<std::size_t>(page->m_stripByteCounts[0]);
    }
    EXPECT_GT(sizes[0], sizes[1]);
}

// Within `tolerance` at every sample, as JPEG coding keeps them.
void ExpectNear(const std::string& actual, const std::string& expected, int tolerance) {
    // A size mismatch leaves this function at once, so the loop cannot run past the shorter
    // string. The caller continues, as the assertion ends just the helper.
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    // Samples are compared as unsigned bytes; as signed ones, 0x7F and 0x80 would seem 255 apart
    // instead of 1.
    for (std::size_t i = 0; i < actual.size(); ++i)
        worst = std::max(
            worst, std::abs(static_cast<unsigned char>(actual[i]) - static_cast<unsigned char>(expected[i])));
    EXPECT_LE(worst, tolerance);
}

// Smooth samples (below 256 up to 40 columns and 100 rows), which JPEG keeps
// closely.
std::string Smooth(int width, int height, int samples) {
    std::string bytes;
    // At 48 x 40 with three samples, the largest value is 40 + 94 + 19 + 60 = 213, so that size
    // does not wrap around either.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s) bytes += static_cast<char>(40 + x * 2 + y / 2 + s * 30);
    return bytes;
}

TEST(TiffWrite, JpegImagesStoredWhole) {
    struct SCase {
        int compression, samples, photometric, storedPhotometric;
        // Three-sample RGB is stored as YCbCr (2 becomes 6), and WhiteIsZero as BlackIsZero (0
        // becomes 1) with its samples inverted.
        bool inverted;
    } const cases[] = {
        {7, 3, 2, 6, false}, {7, 1, 1, 1, false}, {7, 1, 0, 1, true},
        {6, 3, 2, 6, false}, {6, 1, 1, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compression << " photometric " << c.photometric);
        const SNewFile file;
        const auto page = file.NewPage(48, 40, 8, c.samples, c.photometric, c.compression);
        page->m_jpegQuality = 95;
        std::string samples = Smooth(48, 40, c.samples);
        ASSERT_TRUE(page->WriteStrip(Memory(samples), true));
        ASSERT_TRUE(page->Write());
        const SOpened opened = OpenPage(file.Bytes());
        ASSERT_TRUE(opened.page);
        EXPECT_EQ(opened.page->GetPhotometric(), c.storedPhotometric);
        EXPECT_EQ(opened.page->GetCompression(), c.compression);
        if (c.inverted)
            for (char& byte : samples) byte = static_cast<char>(255 - static_cast<unsigned char>(byte));
        // The RGB case is compared with the RGB samples put in, although the file holds YCbCr:
        // reading converts them back.
        ExpectNear(AllSamples(*opened.page), samples, 8);
    }
}

TEST(TiffWrite, JpegImagesOfSeveralStripsOrNoScanRefused) {
    const SNewFile file;
    for (int compression : {6, 7}) {
        const auto page = file.NewPage(8, 20, 8, 1, 1, compression);
        // Two strips of 10 rows. JPEG pages are coded as one whole, so the first strip is already
        // refused, and the failure must not change the page's compression.
        page->m_rowsPerStrip = 10;
        EXPECT_FALSE(page->WriteStrip(Memory(std::string(80, 'a')), true));
        EXPECT_FALSE(page->Write());
        EXPECT_EQ(page->GetCompression(), compression);
    }
    // Old-style JPEG strips are the scan's restart intervals: data without a
    // scan give none.
    const auto page = file.NewPage(8, 8, 8, 1, 1, 6);
    // Just the start and end markers of a JPEG stream. m_rawSamples is not set, so the bytes count
    // as finished JPEG data and not as samples.
    page->m_samplesSource = Memory(std::string("\xFF\xD8\xFF\xD9", 4));
    EXPECT_FALSE(page->Write());
}

TEST(TiffWrite, PalettesStoredAsColourUnderJpeg) {
    const SNewFile file;
    const auto page = file.NewPage(16, 16, 8, 1, 3, 7);
    page->m_colorMap.assign(3 * 256, 0);
    for (int i = 0; i < 256; ++i) {
        // The map holds all 256 reds, then the greens, then the blues. i x 257 spreads 8 bits over
        // 16, so 0x80 becomes 0x8080; green stays 0 and blue is full throughout.
        page->m_colorMap[static_cast<std::size_t>(i)] = i * 257;
        page->m_colorMap[static_cast<std::size_t>(512 + i)] = 0xFFFF;
    }
    page->m_samplesSource = Memory(std::string(256, '\x80'));
    page->m_rawSamples = true;
    ASSERT_TRUE(page->Write());
    const SOpened opened = OpenPage(file.Bytes());
    ASSERT_TRUE(opened.page);
    EXPECT_EQ(opened.page->GetPhotometric(), 6);
    std::string expected;
    // Each of the 16 x 16 pixels has index 0x80, which the map turns into the colour 80 00 FF.
    for (int i = 0; i < 256; ++i) expected += std::string("\x80\x00\xFF", 3);
    ExpectNear(AllSamples(*opened.page), expected, 4);
}

TEST(TiffWrite, CopiesTakeDataOrSamples) {
    // A palette image copies its map and, uncompressed, its decoded samples.
    const SNewFile palette;
    const auto source = palette.NewPage(4, 2, 4, 1, 3, 1);
    source->m_colorMap.assign(3 * 16, 0);
    source->m_colorMap[5] = 0x1234;
    source->m_samplesSource = Memory("\x12\x34\x56\x78\x9A\xBC\xDE\xF0");
    ASSERT_TRUE(source->Write());
    const SOpened read = OpenPage(palette.Bytes());
    ASSERT_TRUE(read.page);
    const SNewFile file;
    // The page starts with all fields zero; the later Write succeeds because Copy has taken them
    // over from the source.
    const auto copy = file.NewPage(0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(copy->Copy(nullptr, false));
    ASSERT_TRUE(copy->Copy(read.page, false));
    EXPECT_TRUE(copy->m_rawSamples);
    // 3 x 16 entries, the size a 4-bit palette needs.
    EXPECT_EQ(copy->m_colorMap.size(), 48u);
    EXPECT_EQ(copy->m_colorMap[5], 0x1234);
    ASSERT_TRUE(copy->Write());
    const SOpened reread = OpenPage(file.Bytes());
    ASSERT_TRUE(reread.page);
    EXPECT_EQ(reread.page->GetColorMap()[5], 0x1234);
    EXPECT_EQ(AllSamples(*reread.page), AllSamples(*read.page));
}

TEST(TiffWrite, CopiesOfJpegAndGroup4Images) {
    // A one-strip JPEG image is copied as its data; decoded, it is RGB
    // encoded again and stored as YCbCr.
    const SNewFile jpeg;
    const auto source = jpeg.NewPage(32, 16, 8, 3, 2, 7);
    source->m_samplesSource = Memory(Smooth(32, 16, 3));
    source->m_rawSamples = true;
    ASSERT_TRUE(source->Write());
    const SOpened read = OpenPage(jpeg.Bytes());
    ASSERT_TRUE(read.page);
    for (bool decode : {false, true}) {
        SCOPED_TRACE(decode);
        const SNewFile file;
        const auto copy = file.NewPage(0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(copy->Copy(read.page, decode));
        // Without decoding the coded data are taken over and stay YCbCr (6). With it the copy
        // holds RGB samples (2), which Write encodes anew.
        EXPECT_EQ(copy->m_rawSamples, decode);
        EXPECT_EQ(copy->GetPhotometric(), decode ? 2 : 6);
        ASSERT_TRUE(copy->Write());
        const SOpened reread = OpenPage(file.Bytes());
        ASSERT_TRUE(reread.page);
        EXPECT_EQ(reread.page->GetPhotometric(), 6);
        // Data taken over unchanged decode to identical samples, hence tolerance 0. A second lossy
        // coding may shift them, hence 8.
        ExpectNear(AllSamples(*reread.page), AllSamples(*read.page), decode ? 8 : 0);
    }

    // The data of a Group 4 image of two strips are not handed out whole:
    // its copy takes the decoded samples.
    const SNewFile g4;
    const auto strips = g4.NewPage(16, 8, 1, 1, 0, 4);
    // A row of 16 bilevel pixels is 2 bytes, so each strip of 4 rows takes 8 of the 16 bytes
    // below.
    strips->m_rowsPerStrip = 4;
    const std::string rows("\xF0\x0F\xF0\x0F\xF0\x0F\xF0\x0F\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 16);
    ASSERT_TRUE(strips->WriteStrip(Memory(rows.substr(0, 8)), true));
    ASSERT_TRUE(strips->WriteStrip(Memory(rows.substr(8)), true));
    ASSERT_TRUE(strips->Write());
    const SOpened twoStrips = OpenPage(g4.Bytes());
    ASSERT_TRUE(twoStrips.page);
    const SNewFile file;
    const auto copy = file.NewPage(0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(copy->Copy(twoStrips.page, false));
    EXPECT_TRUE(copy->m_rawSamples);
    ASSERT_TRUE(copy->Write());
    const SOpened reread = OpenPage(file.Bytes());
    ASSERT_TRUE(reread.page);
    EXPECT_EQ(AllSamples(*reread.page), rows);
}

// Each compression as the reference reader takes it: tiffinfo reads every
// strip without a word, and its uncompressed copy holds the same samples.
TEST(TiffWrite, ReferenceReaderDecodesWhatWeWrite) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools is not installed";
    struct SCase {
        int compression, predictor, bits, samples, rowsPerStrip, t4Options;
    } const cases[] = {
        {5, 2, 8, 3, 30, 0}, {5, 0, 8, 1, 0, 0},  {8, 2, 16, 1, 30, 0}, {32773, 0, 8, 3, 30, 0},
        {2, 0, 1, 1, 30, 0}, {3, 0, 1, 1, 30, 0}, {3, 0, 1, 1, 30, 5},  {4, 0, 1, 1, 30, 0},
        {7, 0, 8, 3, 0, 0},  {7, 0, 8, 1, 0, 0},  {6, 0, 8, 3, 0, 0},   {6, 0, 8, 1, 0, 0},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id in the name keeps test runs at the same time from overwriting each other's
    // files.
    const std::string stem = "cvrntiff-write-" + std::to_string(getpid());
    const std::filesystem::path written = folder / (stem + ".tif");
    const std::filesystem::path plain = folder / (stem + "-none.tif");
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.compression << " predictor " << c.predictor << " t4 " << c.t4Options);
        const SNewFile file;
        const auto page = NewTestPage(file, c.compression, c.bits, c.samples, c.rowsPerStrip);
        page->m_predictor = c.predictor;
        page->m_t4Options = c.t4Options;
        page->m_yResolution = page->m_xResolution = 200;
        const bool jpeg = c.compression == 6 || c.compression == 7;
        // JPEG pages get smooth samples because the sharp steps of TestSamples would not survive
        // lossy coding within the tolerance.
        const std::string samples = jpeg ? Smooth(37, 100, c.samples) : TestSamples(*page);
        ASSERT_TRUE(WriteStrips(*page, samples));
        ASSERT_TRUE(page->Write());
        const std::string bytes = file.Bytes();
        // The temporary stream is closed at the end of the statement, so the tools find the
        // complete file.
        std::ofstream(written, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Warnings and errors go to the error output, which is merged into the report so that the
        // searches below can see them.
        std::string report = RunTool("/usr/bin/tiffinfo -D '" + written.string() + "' 2>&1");
        // Old-style JPEG is read with a notice of its age, whatever the file.
        report =
            std::regex_replace(report, std::regex(".*Deprecated and troublesome old-style JPEG.*\n"), "");
        EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
        EXPECT_EQ(report.find("Error"), std::string::npos) << report;
        // Removing the copy of the previous case makes a failed conversion visible: without a new
        // file the string read below is empty and no valid copy can be found in it.
        std::filesystem::remove(plain);
        // JPEG's YCbCr is copied as it stands; the RGB it shows is the one to compare.
        const std::string copier = jpeg && c.samples == 3 ? "/usr/bin/tiff2rgba -n" : "/usr/bin/tiffcp";
        RunTool(copier + " -c none '" + written.string() + "' '" + plain.string() + "' 2>&1");
        std::ifstream copied(plain, std::ios::binary);
        const SOpened opened = OpenPage(std::string(std::istreambuf_iterator<char>(copied), {}));
        ASSERT_TRUE(opened.page);
        if (jpeg) {
            ExpectNear(AllSamples(*opened.page), samples, 8);
        } else {
            // The other compressions lose nothing, so the copy made by the tool must match to the
            // byte.
            EXPECT_TRUE(AllSamples(*opened.page) == samples);
        }
    }
    std::filesystem::remove(written);
    std::filesystem::remove(plain);
}

}  // namespace
}  // namespace TIFF
