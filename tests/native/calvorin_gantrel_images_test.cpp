// Images and image masks through the C interface: creation from image files,
// their sizes, samples replaced and redacted, painting, the sample buffer of
// hostile dictionaries, and output intents.
#include "calvorin_gantrel_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfobject.h"

namespace {

using content_test::CreatedDocument;
using content_test::LastMessage;

PDF::CObjectPtr Name(const char* name) {
    return new PDF::CNameObject(name);
}

PDF::CObjectPtr Int(long long value) {
    return new PDF::CIntegerObject(value);
}

// An image dictionary without data of that size, bits and colour space (none
// for null).
PDF::CObjectPtr ImageDictionary(long long width, long long height, int bits,
                                const PDF::CObjectPtr& colorSpace) {
    PDF::CObjectPtr dictionary = new PDF::CDictionaryObject();
    dictionary->AddEntry("Type", Name("XObject"));
    dictionary->AddEntry("Subtype", Name("Image"));
    dictionary->AddEntry("Width", Int(width));
    dictionary->AddEntry("Height", Int(height));
    dictionary->AddEntry("BitsPerComponent", Int(bits));
    if (colorSpace) dictionary->AddEntry("ColorSpace", colorSpace);
    return dictionary;
}

// A DeviceN space of 32 colorants.
PDF::CObjectPtr DeviceN32() {
    // Sixteen-bit pixels of 32 colorants take 64 bytes each, which lets the tests reach the buffer
    // cap with moderate dimensions: 4096 x 4096 pixels are already 2^30 bytes. The names run from
    // C0 to C31, so no two colorants share one.
    PDF::CObjectPtr names = new PDF::CArrayObject();
    for (int i = 0; i < 32; ++i) names->Add(Name(("C" + std::to_string(i)).c_str()));
    PDF::CObjectPtr function = new PDF::CDictionaryObject();
    function->AddEntry("FunctionType", Int(2));
    PDF::CObjectPtr domain = new PDF::CArrayObject();
    domain->Add(Int(0));
    domain->Add(Int(1));
    function->AddEntry("Domain", domain);
    function->AddEntry("N", Int(1));
    PDF::CObjectPtr space = new PDF::CArrayObject();
    space->Add(Name("DeviceN"));
    space->Add(names);
    space->Add(Name("DeviceGray"));
    space->Add(function);
    return space;
}

// The buffer size follows the sample layout in 64 bits; an image whose
// buffer would pass the cap, and one that knows no colour space, get none.
TEST(ImageBufferSize, RowsArePaddedAndHostileImagesRefused) {
    struct Case {
        long long width, height;
        int bits;
        PDF::CObjectPtr colorSpace;
        std::uint64_t size;
    };
    // Rows start on a whole byte, and several small cases would give another size if bits were
    // counted over the whole image. Ten one-bit pixels take 2 bytes a row and 6 for three rows,
    // where 30 bits in one run would fit in 4. The two cases with 2^12 columns stand on both sides
    // of the limit: 2^18 bytes a row times 4096 rows is 2^30, the cap itself and still accepted,
    // and one more row is refused. A size of 0 means that the image gets no buffer.
    const Case cases[] = {
        {3, 2, 8, Name("DeviceRGB"), 18},
        {10, 3, 1, Name("DeviceGray"), 6},
        {10, 2, 1, Name("DeviceGray"), 4},
        {1, 4, 2, Name("DeviceGray"), 4},
        {3, 1, 4, Name("DeviceGray"), 2},
        {3, 1, 4, Name("DeviceCMYK"), 6},
        {2, 2, 16, Name("DeviceRGB"), 24},
        {5, 5, 16, Name("DeviceRGB"), 150},
        // 2^30 bytes a row: twice the cap.
        {1 << 24, 2, 16, DeviceN32(), 0},
        {1 << 12, 1 << 12, 16, DeviceN32(), kMaxSampleBufferBytes},
        {1 << 12, (1 << 12) + 1, 16, DeviceN32(), 0},
        {4, 4, 8, PDF::CObjectPtr(), 0},
    };
    for (const Case& c : cases) {
        TQlxPdfContent_Image image(nullptr,
                                   PDF::CImage(ImageDictionary(c.width, c.height, c.bits, c.colorSpace)));
        EXPECT_EQ(GetBufferSize(image), c.size) << c.width << " x " << c.height << " at " << c.bits;
    }
    // A stencil mask lacks a colour space too, yet unlike the 4 x 4 case in the table it has a
    // buffer: it holds one bit a pixel, so 10 columns take 2 bytes and 3 rows take 6.
    PDF::CObjectPtr mask = ImageDictionary(10, 3, 1, PDF::CObjectPtr());
    mask->AddEntry("ImageMask", new PDF::CBooleanObject(true));
    TQlxPdfContent_Image stencil(nullptr, PDF::CImage(mask));
    EXPECT_EQ(GetBufferSize(stencil), 6u);
}

// The samples functions refuse images without buffer before they touch the
// caller's buffer.
TEST(ImageSamples, ImagesWithoutBufferAreRefusedUntouched) {
    CreatedDocument created;
    for (const PDF::CObjectPtr& dictionary :
         {ImageDictionary(1 << 24, 2, 16, DeviceN32()), ImageDictionary(4, 4, 8, PDF::CObjectPtr())}) {
        // The test holds no reference to the new handle until OnAddRef. Qlx_Release at the end of
        // the loop gives that one back, so the two calls must stay paired.
        auto* image = new TQlxPdfContent_Image(created.document,
                                               PDF::CImage(dictionary, created.document->GetDocument()));
        image->OnAddRef();
        std::array<unsigned char, 16> buffer;
        buffer.fill(0xA5);
        EXPECT_EQ(QlxPdfContent_Image_GetSamples(image, nullptr, 0), 0);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
        EXPECT_EQ(QlxPdfContent_Image_GetSamples(image, buffer.data(), buffer.size()), 0);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
        EXPECT_FALSE(QlxPdfContent_Image_SetSamples(image, buffer.data(), buffer.size()));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
        const TQlxGeomReal_Rectangle all = {0, 0, 4, 4};
        // The rectangle is well formed, so the refusal comes from the missing buffer and not from
        // the argument check. That is why the code is the generic one, where the samples functions
        // report an illegal argument.
        EXPECT_FALSE(QlxPdfContent_Image_Redact(image, &all));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_GENERIC);
        EXPECT_EQ(LastMessage(), "Failed to allocate samples buffer.");
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xA5; }));
        Qlx_Release(image);
    }
}

// A file in a memory stream descriptor.
struct FileStream {
    explicit FileStream(const std::string& bytes) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        // Writing leaves the position at the end of the data. Without the seek that follows, a
        // reader would start there and find nothing.
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
        QlxSys_StreamDescriptor_Seek(&stream, 0);
    }
    ~FileStream() { QlxSys_MemoryStreamDescriptor_Close(&stream); }
    TQlxSys_StreamDescriptor stream;
};

// Portable pixmaps: a 3 x 2 RGB image, an 8-bit gray one and a 10 x 3 bitmap.
const std::string kRgbPixels = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\x01\x02\x03";
// The header gives 3 columns, 2 rows and a maximum of 255, so the pixels are two rows of 9 bytes,
// the top row first. None of the 18 bytes is zero, so a redacted sample, which becomes zero,
// differs from what stood there.
const std::string kPixmap = "P6\n3 2\n255\n" + kRgbPixels;
const std::string kGraymap = std::string("P5\n2 1\n255\n") + "\x00\xFF";
const std::string kBitmap = std::string("P4\n10 3\n") + "\xF0\x00\x0F\xC0\xAA\x80";

// Each test of this fixture starts from a fresh document with the RGB pixmap as an image. A
// constructor cannot use the framework's fatal assertions, so a failed creation is kept as a null
// handle and shows only in the checks of the tests.
struct CreatedImage : testing::Test {
    CreatedImage() {
        FileStream file(kPixmap);
        image = QlxPdfContent_Image_Create(created.document, &file.stream);
    }
    // The destructor body runs before the members are destroyed, so the image is released while
    // its document still exists.
    ~CreatedImage() override { Qlx_Release(image); }

    // Asks twice: with a null buffer the call returns the number of bytes needed, 18 for the
    // pixmap, and the second call fills a string of that length. A failure gives 0 and so an empty
    // string, which matches none of the expected pixels.
    std::string Samples() {
        std::string samples(static_cast<std::size_t>(QlxPdfContent_Image_GetSamples(image, nullptr, 0)),
                            '\0');
        QlxPdfContent_Image_GetSamples(image, reinterpret_cast<unsigned char*>(samples.data()),
                                       samples.size());
        return samples;
    }

    CreatedDocument created;
    TQlxPdfContent_Image* image;
};

TEST_F(CreatedImage, DescribesItsFileAndExchangesSamples) {
    ASSERT_NE(image, nullptr);
    TQlxGeomInt_Size size = {};
    ASSERT_TRUE(QlxPdfContent_Image_GetSize(image, &size));
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    EXPECT_FALSE(QlxPdfContent_Image_GetSize(image, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdfContent_Image_GetBitsPerComponent(image), 8);
    TQlxPdfContent_ColorSpace* colorSpace = QlxPdfContent_Image_GetColorSpace(image);
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(colorSpace), 2);
    Qlx_Release(colorSpace);

    EXPECT_EQ(QlxPdfContent_Image_GetSamples(image, nullptr, 0), 18);
    EXPECT_EQ(Samples(), kRgbPixels);
    // One byte less than the 18 needed. A short buffer is refused with 0; the size needed is not
    // returned in its place.
    std::array<unsigned char, 17> shortBuffer{};
    EXPECT_EQ(QlxPdfContent_Image_GetSamples(image, shortBuffer.data(), shortBuffer.size()), 0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);

    std::string inverted = kRgbPixels;
    for (char& c : inverted) c = static_cast<char>(~c);
    const auto* bytes = reinterpret_cast<const unsigned char*>(inverted.data());
    EXPECT_FALSE(QlxPdfContent_Image_SetSamples(image, bytes, inverted.size() - 1));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Image_SetSamples(image, nullptr, inverted.size()));
    EXPECT_EQ(Samples(), kRgbPixels);
    ASSERT_TRUE(QlxPdfContent_Image_SetSamples(image, bytes, inverted.size()));
    EXPECT_EQ(Samples(), inverted);
}

// A created image is redacted in samples, rows counted from the bottom.
TEST_F(CreatedImage, RedactsRectanglesInSamples) {
    // The rectangle gives left, bottom, right and top in samples. Its row 0 is the bottom one,
    // while the sample buffer begins with the top row, so the bottom row starts at byte 9. Columns
    // 0 and 1 are bytes 9 to 14, and the third pixel, bytes 15 to 17, must survive.
    const TQlxGeomReal_Rectangle leftOfBottomRow = {0, 0, 2, 1};
    ASSERT_TRUE(QlxPdfContent_Image_Redact(image, &leftOfBottomRow));
    std::string expected = kRgbPixels;
    std::fill(expected.begin() + 9, expected.begin() + 15, '\0');
    EXPECT_EQ(Samples(), expected);
    // Beyond the image is ignored.
    const TQlxGeomReal_Rectangle past = {2, 1, 100, 100};
    // Clipped to the image, the rectangle from column 2 and row 1 leaves one pixel, the last of
    // the top row: bytes 6 to 8. The expected string still carries the first redaction, so the two
    // have to add up.
    ASSERT_TRUE(QlxPdfContent_Image_Redact(image, &past));
    std::fill(expected.begin() + 6, expected.begin() + 9, '\0');
    EXPECT_EQ(Samples(), expected);

    // Unlike a rectangle that reaches past the edges, one without width, one with its top under
    // its bottom and one with a coordinate that is not a number are errors. The comparison at the
    // end shows that no refusal altered a sample.
    for (const TQlxGeomReal_Rectangle& bad :
         {TQlxGeomReal_Rectangle{1, 0, 1, 1}, TQlxGeomReal_Rectangle{0, 1, 1, 0},
          TQlxGeomReal_Rectangle{content_test::kNaN, 0, 1, 1}}) {
        EXPECT_FALSE(QlxPdfContent_Image_Redact(image, &bad));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    }
    EXPECT_FALSE(QlxPdfContent_Image_Redact(image, nullptr));
    EXPECT_EQ(Samples(), expected);
}

// A one-bit image is compressed with CCITT, whose encoder needs the decode
// parameters that new samples drop: it takes none, and no redaction.
TEST(ImageSamples, CcittImagesTakeNoNewSamples) {
    CreatedDocument created;
    FileStream file(kBitmap);
    TQlxPdfContent_Image* image = QlxPdfContent_Image_Create(created.document, &file.stream);
    ASSERT_NE(image, nullptr);
    std::array<unsigned char, 6> samples{}, after{};
    ASSERT_EQ(QlxPdfContent_Image_GetSamples(image, samples.data(), samples.size()), 6);
    const std::array<unsigned char, 6> zeros{};
    EXPECT_FALSE(QlxPdfContent_Image_SetSamples(image, zeros.data(), zeros.size()));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    const TQlxGeomReal_Rectangle all = {0, 0, 10, 3};
    // Redaction gets further here than for an image without buffer: the samples can be read, and
    // only writing them back fails, hence another message under the same generic code.
    EXPECT_FALSE(QlxPdfContent_Image_Redact(image, &all));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_GENERIC);
    EXPECT_EQ(LastMessage(), "Failed to write samples.");
    ASSERT_EQ(QlxPdfContent_Image_GetSamples(image, after.data(), after.size()), 6);
    EXPECT_EQ(after, samples);
    Qlx_Release(image);
}

// What needs an image of extracted content answers code 2 for a created one,
// after its argument checks.
TEST_F(CreatedImage, ExtractionAndResolutionNeedAnExtractedImage) {
    FileStream out("");
    EXPECT_FALSE(QlxPdfContent_Image_Extract(nullptr, nullptr, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Image_Extract(image, &out.stream, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdfContent_Image_GetDefaultImageType(image), 0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    // The first matrix is valid, while singular has the determinant 1 * 1 - 1 * 1 = 0 and cannot
    // be inverted. The failing calls return 0.0 alike, so only the error code tells them apart: a
    // singular matrix is refused as an argument before the state of the image counts.
    const TQlxGeomReal_AffineTransform scale = {72, 0, 0, 72, 0, 0};
    const TQlxGeomReal_AffineTransform singular = {1, 1, 1, 1, 0, 0};
    EXPECT_EQ(QlxPdfContent_Image_GetResolution(nullptr, &scale), 0.0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdfContent_Image_GetResolution(image, &singular), 0.0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdfContent_Image_GetResolution(image, &scale), 0.0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
}

TEST(ImageCreation, MasksNeedBitmapsAndDocumentsMustBeWritable) {
    CreatedDocument created;
    FileStream bitmap(kBitmap), graymap(kGraymap), garbage("no image at all");
    TQlxPdfContent_ImageMask* mask = QlxPdfContent_ImageMask_Create(created.document, &bitmap.stream);
    ASSERT_NE(mask, nullptr);
    TQlxGeomInt_Size size = {};
    ASSERT_TRUE(QlxPdfContent_ImageMask_GetSize(mask, &size));
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(QlxPdfContent_ImageMask_Create(created.document, &graymap.stream), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(QlxPdfContent_Image_Create(created.document, &garbage.stream), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(QlxPdfContent_Image_Create(created.document, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdfContent_Image_Create(nullptr, &graymap.stream), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_Release(mask);
}

// JPEG 2000 data carry their colour space: an image of them without entry
// takes its components from the data, and once the data tell none either
// the image has no buffer and no colour space.
TEST(ImageCreation, JpegTwoThousandImagesWithoutColorSpaceEntry) {
    CreatedDocument created;
    TQlxSys_StreamDescriptor file;
    ASSERT_TRUE(
        QlxSys_PathStreamDescriptor_CreateA(&file, (CVRN_TEST_DATA_DIR + "/jpx/rgb8.jp2").c_str(), true));
    TQlxPdfContent_Image* image = QlxPdfContent_Image_Create(created.document, &file);
    QlxSys_PathStreamDescriptor_Close(&file);
    ASSERT_NE(image, nullptr);
    TQlxGeomInt_Size size = {};
    ASSERT_TRUE(QlxPdfContent_Image_GetSize(image, &size));
    // This is a reference to the handle's own image object, not a copy, so the deletion reaches
    // the created image. The second handle is made afterwards and has to find the components
    // without the entry.
    PDF::CImage& pdfImage = image->m_image;
    pdfImage->DeleteEntry("ColorSpace");
    TQlxPdfContent_Image reread(nullptr, PDF::CImage(pdfImage, created.document->GetDocument()));
    // Three components of 8 bits need no padding, so each pixel counts 3 bytes. The factor 3ull
    // keeps the product from being worked out in int.
    EXPECT_EQ(GetBufferSize(reread), 3ull * size.width * size.height);

    PDF::CObjectPtr dictionary = ImageDictionary(size.width, size.height, 8, PDF::CObjectPtr());
    dictionary->AddEntry("Filter", Name("JPXDecode"));
    TQlxPdfContent_Image empty(nullptr, PDF::CImage(dictionary));
    EXPECT_EQ(GetBufferSize(empty), 0u);
    Qlx_Release(image);
}

TEST(ImageCreation, OpenedDocumentsTakeNoImages) {
    CreatedDocument created;
    // The stream has to outlast the created document, because its bytes are opened again below.
    // The flag is cleared before Close for that reason, and the test closes the stream itself as
    // its last step, after the opened document.
    created.streamOpen = false;
    ASSERT_TRUE(created.Close());
    TQlxPdf_Document* opened = QlxPdf_Document_OpenA(&created.stream, nullptr);
    ASSERT_NE(opened, nullptr);
    FileStream pixmap(kPixmap);
    EXPECT_EQ(QlxPdfContent_Image_Create(opened, &pixmap.stream), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
    QlxPdf_Document_Close(opened);
    QlxSys_MemoryStreamDescriptor_Close(&created.stream);
}

TEST(ImagePainting, ImagesAndMasksOfTheDocumentArePainted) {
    content_test::Drawing drawing;
    CreatedDocument other;
    FileStream pixmap(kPixmap), bitmap(kBitmap), again(kPixmap);
    // Each creator call gets a stream of its own, since reading one moves its position. The
    // foreign image has the same content as the first and differs only in its document, which is
    // what its refusal is about.
    TQlxPdfContent_Image* image = QlxPdfContent_Image_Create(drawing.document, &pixmap.stream);
    TQlxPdfContent_ImageMask* mask = QlxPdfContent_ImageMask_Create(drawing.document, &bitmap.stream);
    TQlxPdfContent_Image* foreign = QlxPdfContent_Image_Create(other.document, &again.stream);
    const double level = 0.25;
    TQlxPdfContent_ColorSpace* gray = drawing.Process(1);
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(drawing.document, gray, &level, 1, nullptr);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(drawing.content, false);
    const TQlxGeomReal_Rectangle target = {10, 10, 70, 50};
    // In the usual PDF order this matrix maps (x, y) to (150 - y, x), a quarter turn. The target
    // corners (10, 10) and (70, 50) land at (140, 10) and (100, 70). It applies to what is painted
    // after Transform, so the image painted before stays upright.
    const TQlxGeomReal_AffineTransform rotation = {0, 1, -1, 0, 150, 0};
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintImage(generator, image, &target));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Transform(generator, &rotation));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintImageMask(generator, mask, &target, paint));

    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintImage(generator, foreign, &target));
    EXPECT_EQ(LastMessage(), "The image object belongs to a different document.");
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintImage(generator, image, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // A mask only says where to paint and takes its colour from the paint, so null is refused here
    // and not replaced by a default.
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintImageMask(generator, mask, &target, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(generator));
    for (void* handle : {static_cast<void*>(image), static_cast<void*>(mask), static_cast<void*>(foreign),
                         static_cast<void*>(gray), static_cast<void*>(paint)})
        Qlx_Release(handle);
}

// The profile lies on the system and not in the test data. Where it is not installed, the
// assertion on opening it ends the test.
constexpr const char* kRgbProfile = "/usr/share/color/icc/sRGB.icc";

TEST(OutputIntent, IsSetOnceOnDocumentsBeingCreated) {
    CreatedDocument created;
    TQlxSys_StreamDescriptor profile;
    ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&profile, kRgbProfile, true));
    TQlxPdfContent_IccBasedColorSpace* icc =
        QlxPdfContent_IccBasedColorSpace_Create(created.document, &profile);
    QlxSys_PathStreamDescriptor_Close(&profile);
    ASSERT_NE(icc, nullptr);
    // Null is an illegal argument only while the document can be written. The opened document at
    // the end answers the same null with the code for not supported, so writability is checked
    // first.
    EXPECT_FALSE(QlxPdf_Document_SetOutputIntent(created.document, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_TRUE(QlxPdf_Document_SetOutputIntent(created.document, icc));
    EXPECT_FALSE(QlxPdf_Document_SetOutputIntent(created.document, icc));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(LastMessage(), "The document already has an output intent.");

    CreatedDocument second;
    // The second document has no intent yet, so the refusal can only come from the colour space
    // belonging to the first. The first one would not do here, as it now refuses further intents
    // anyway.
    EXPECT_FALSE(QlxPdf_Document_SetOutputIntent(second.document, icc));
    EXPECT_EQ(LastMessage(), "The color space object belongs to a different document.");
    Qlx_Release(icc);

    created.streamOpen = false;
    ASSERT_TRUE(created.Close());
    TQlxPdf_Document* opened = QlxPdf_Document_OpenA(&created.stream, nullptr);
    EXPECT_FALSE(QlxPdf_Document_SetOutputIntent(opened, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
    QlxPdf_Document_Close(opened);
    QlxSys_MemoryStreamDescriptor_Close(&created.stream);
}

}  // namespace
