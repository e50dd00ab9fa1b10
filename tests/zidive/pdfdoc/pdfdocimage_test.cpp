// The adapter's images and image masks read from PDF: the getters of the
// image dictionary, the conversion with masks (and its end at masks that
// lead back), the files they are extracted as, and new samples.
#include "zidive/pdfdoc/pdfdocimage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdfdocimage_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::Memory;
using Testing::Bytes;
using Testing::CSourceFile;
using Testing::StreamBody;

// A 2 × 1 image of three 8-bit components takes 6 bytes, which is why its data are "abcdef"
// throughout. The space at the end lets a test append further entries directly.
const std::string kRgb = "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
// One component instead of three, so 2 bytes such as "ab" fill this image.
const std::string kGray = "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ";

// Exactly GetCount() components are written, so a comparison with the text checks the number of
// components as well as their values.
std::string Components(const DOC::CColor& color) {
    std::vector<double> values(color.m_components, color.m_components + color.GetCount());
    return Testing::Numbers(values);
}

TEST(AdapterImage, DecodeAndIntentOfTheDictionary) {
    // Objects are numbered from 10 in the order of this list, so inserting a body shifts the
    // numbers used in the cases below.
    CSourceFile file({
        StreamBody(kRgb + "/Decode [0 1 1 0 0 1] /Intent /Saturation", "abcdef"),
        StreamBody(kRgb + "/Decode [0 1] /Intent /Foo", "abcdef"),
        StreamBody(kRgb, "abcdef"),
        // No colour space can be made for it: its tint transform is none.
        StreamBody("/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /Decode [0 1] "
                   "/ColorSpace [/Separation /Spot /DeviceGray 5]",
                   "ab"),
    });
    // Decode holds a minimum and a maximum for each component in turn: [0 1 1 0 0 1] splits into
    // minima 0 1 0 and maxima 1 0 1. Object 11 has one pair for three components, and the two
    // missing pairs come out as 0. Where GetDecode returns false, the 7 set beforehand has to
    // survive.
    struct Case {
        int number;
        bool decoded;
        std::string minima, maxima;
    } cases[] = {{10, true, "0 1 0", "1 0 1"},
                 {11, true, "0 0 0", "1 0 0"},
                 {12, false, "7", "7"},
                 {13, false, "7", "7"}};
    for (const Case& c : cases) {
        DOC::CColor minima, maxima;
        minima.SetCount(1);
        maxima.SetCount(1);
        // One component of value 7 occurs in no Decode array here, so a getter that resizes or
        // overwrites the colours before failing is noticed.
        minima.m_components[0] = maxima.m_components[0] = 7;
        EXPECT_EQ(file.Adapter(c.number)->GetDecode(minima, maxima), c.decoded) << c.number;
        EXPECT_EQ(Components(minima), c.minima) << c.number;
        EXPECT_EQ(Components(maxima), c.maxima) << c.number;
    }

    // The capture starts before the intents are read, so that the one message about /Foo is
    // counted. Object 12 has no Intent at all, which also gives false.
    CLogCapture log;
    DOC::TRenderingIntent intent = DOC::eIntentPerceptual;
    EXPECT_TRUE(file.Adapter(10)->GetIntent(intent));
    EXPECT_EQ(intent, DOC::eIntentSaturation);
    // Set back to a value other than Saturation, so the check after the two failing calls shows
    // that neither of them wrote to it.
    intent = DOC::eIntentPerceptual;
    EXPECT_FALSE(file.Adapter(11)->GetIntent(intent));
    EXPECT_EQ(log.Count("Invalid rendering intent"), 1);
    EXPECT_FALSE(file.Adapter(12)->GetIntent(intent));
    EXPECT_EQ(intent, DOC::eIntentPerceptual);

    const ZAZ::CObjectPtr<CImage> plain = file.Adapter(12);
    // A value that names no intent must write no entry. Object 12 starts without Intent, so a null
    // entry afterwards means that nothing was added.
    plain->SetIntent(static_cast<DOC::TRenderingIntent>(4));
    EXPECT_EQ(plain->GetObject()->GetEntry("Intent"), nullptr);
    plain->SetIntent(DOC::eIntentAbsoluteColorimetric);
    EXPECT_TRUE(plain->GetObject()->GetEntry("Intent")->NameIs("AbsoluteColorimetric"));
    DOC::CColor low, high;
    low.SetCount(3);
    high.SetCount(3);
    // Only the components that are 1 get assigned; the expected array counts on the others being 0
    // after SetCount. Low 0 1 0 and high 1 0 1 interleave to [0 1 1 0 0 1], the reverse of the
    // split that GetDecode makes.
    low.m_components[1] = high.m_components[0] = high.m_components[2] = 1;
    plain->SetDecode(low, high);
    EXPECT_EQ(Testing::DescribeValue(plain->GetObject()->GetEntry("Decode")), "[0 1 1 0 0 1]");
}

// The first number of Decode decides: [1 0] inverts and so does the incomplete [1], while [0 1] or
// no array at all does not.
TEST(AdapterImage, MasksInvertedByDecode) {
    const std::string mask = "/Subtype /Image /Width 8 /Height 1 /ImageMask true ";
    CSourceFile file({StreamBody(mask + "/Decode [1 0]", "a"), StreamBody(mask + "/Decode [0 1]", "a"),
                      StreamBody(mask, "a"), StreamBody(mask + "/Decode [1]", "a")});
    const bool inverted[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(file.MaskAdapter(10 + i)->IsInverted(), inverted[i]) << i;
}

TEST(AdapterImage, ConversionTakesOneMaskAndEndsAtMasksThatLeadBack) {
    // The comments give the object numbers, which follow from the position in the list. The SMask
    // and Mask references inside the bodies use the same numbers, so a new body belongs at the
    // end.
    CSourceFile file({
        StreamBody(kRgb + "/Mask [1 2 3 4 5]", "abcdef"),                       // 10: too short
        StreamBody(kRgb + "/Mask /Other", "abcdef"),                            // 11: no mask kind
        StreamBody(kRgb + "/SMask 16 0 R /Mask 17 0 R", "abcdef"),              // 12
        StreamBody(kRgb + "/Mask [1 2 3 4 5 6]", "abcdef"),                     // 13
        StreamBody(kGray + "/SMask 14 0 R", "ab"),                              // 14: itself
        StreamBody(kGray + "/SMask 18 0 R", "ab"),                              // 15: with 18, a cycle
        StreamBody(kGray + "/Matte [1 1 1]", "ab"),                             // 16
        StreamBody("/Subtype /Image /Width 2 /Height 1 /ImageMask true", "a"),  // 17
        StreamBody(kGray + "/SMask 15 0 R", "ab"),                              // 18
        StreamBody("/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /Mask [0 1] "
                   "/ColorSpace [/Separation /Spot /DeviceGray 5]",
                   "ab"),                           // 19: no colour space
        StreamBody(kGray + "/SMask 21 0 R", "ab"),  // 20: a chain
        StreamBody(kGray + "/SMask 22 0 R", "ab"),
        StreamBody(kGray + "/SMask 23 0 R", "ab"),
        StreamBody(kGray + "/SMask 24 0 R", "ab"),
        StreamBody(kGray + "/SMask 25 0 R", "ab"),
        StreamBody(kGray + "/SMask 26 0 R", "ab"),
        StreamBody(kGray, "ab"),
    });
    // Counts add up over the whole test, so the expected numbers below rise from check to check
    // and depend on the order in which the adapters are first made.
    CLogCapture log;
    EXPECT_EQ(file.Adapter(10)->GetMask(), nullptr);
    EXPECT_EQ(log.Count("Invalid color key mask."), 1);
    EXPECT_EQ(file.Adapter(11)->GetMask(), nullptr);
    EXPECT_EQ(log.Count("Invalid Mask or SMask value"), 1);
    // Two numbers would suit the one component of a Separation space, but no colour space can be
    // made for this image, so its key is refused with the same message as the short one.
    EXPECT_EQ(file.Adapter(19)->GetMask(), nullptr);
    EXPECT_EQ(log.Count("Invalid color key mask."), 2);

    // With both entries present the soft mask wins and the stencil mask in object 17 is not used.
    const ZAZ::CObjectPtr<CImage> both = file.Adapter(12);
    ASSERT_NE(both->GetMask(), nullptr);
    EXPECT_EQ(both->GetMask()->GetKind(), DOC::CMask::eSoftMask);
    // The mask holds the very adapter that the document gives for object 16, not a second one over
    // the same object.
    EXPECT_EQ(both->GetMask()->GetSoftMask(), file.Adapter(16).Get());
    // The Matte array stands in the dictionary of the soft mask, but it is the image using that
    // mask that reports it. Asked directly, object 16 has no soft mask of its own and answers
    // false.
    DOC::CColor matte;
    EXPECT_TRUE(both->GetMatte(matte));
    EXPECT_EQ(Components(matte), "1 1 1");
    EXPECT_FALSE(file.Adapter(16)->GetMatte(matte));

    const DOC::CMask* keys = file.Adapter(13)->GetMask();
    ASSERT_NE(keys, nullptr);
    // The key lists a minimum and a maximum per component, so [1 2 3 4 5 6] gives the ranges 1 to
    // 2, 3 to 4 and 5 to 6.
    EXPECT_EQ(keys->GetMinima(), std::vector<std::int32_t>({1, 3, 5}));
    EXPECT_EQ(keys->GetMaxima(), std::vector<std::int32_t>({2, 4, 6}));

    EXPECT_EQ(file.Adapter(14)->GetMask(), nullptr);
    // Object 15 gets 18 as its soft mask; 18 would lead back to 15, so the conversion stops there
    // and 18 has none.
    const ZAZ::CObjectPtr<CImage> cycle = file.Adapter(15);
    ASSERT_NE(cycle->GetMask(), nullptr);
    EXPECT_EQ(static_cast<DOC::IImage*>(cycle->GetMask()->GetSoftMask())->GetMask(), nullptr);
    // One message each from the name in object 11, from object 14 naming itself and from the cycle
    // of 15 and 18.
    EXPECT_EQ(log.Count("Invalid Mask or SMask value"), 3);

    // Soft masks of soft masks end after kMaxSoftMaskNesting.
    int depth = 0;
    // The depth counts the soft masks that can be followed. Objects 20 to 26 offer six links, so
    // the limit is seen to cut the chain only while it is below six; for a larger limit the chain
    // must grow too.
    for (DOC::IImage* image = file.Adapter(20).Get(); image->GetMask() != nullptr; ++depth)
        image = image->GetMask()->GetSoftMask();
    EXPECT_EQ(depth, CResources::kMaxSoftMaskNesting);
}

TEST(AdapterImage, OneAdapterPerImageObjectButNotForInlineImages) {
    CSourceFile file(
        {StreamBody(kRgb, "abcdef"), StreamBody("/Subtype /Image /Width 2 /Height 1 /ImageMask true", "a")});
    // Both temporary adapters live until the end of the statement, so equal pointers mean one
    // shared adapter and not memory used again after the first was freed.
    EXPECT_EQ(file.Adapter(10).Get(), file.Adapter(10).Get());
    EXPECT_NE(file.Adapter(10, true).Get(), file.Adapter(10, true).Get());
    EXPECT_TRUE(file.Adapter(10, true)->IsInline());
    EXPECT_EQ(file.MaskAdapter(11).Get(), file.MaskAdapter(11).Get());
}

// Made in a new document from samples: every stored compression the
// extraction tells apart.
struct CMadeImages {
    // The samples are made once for this size, so Make has to be called with the same width and
    // height; the defaults of both agree.
    explicit CMadeImages(int width = 16, int height = 8) {
        std::string gray;
        // A gradient that steps by 16 across and by 4 down. Sums above 255 wrap: column 15 of row
        // 7 gives 240 + 28 = 268, stored as 12.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) gray += static_cast<char>(x * 16 + y * 4);
        samples = gray;
    }
    // The bytes go in as samples, not as ready data, so the compression given here has to encode
    // them.
    ZAZ::CObjectPtr<DOC::IImage> Make(DOC::IImageCompression* compression, int width = 16, int height = 8) {
        return target.document->CreateImage(width, height, 8, Gray(), compression, nullptr,
                                            Memory(samples).Get(), nullptr, nullptr, true);
    }
    // Made at the first call and kept in the member, so all images share one colour space and the
    // plain pointer returned stays valid as long as this object.
    DOC::IColorSpace* Gray() {
        if (gray == nullptr) gray = target.document->CreateDeviceColorSpace(DOC::IDeviceColorSpace::eGray);
        return gray.Get();
    }

    // Declared first and therefore destroyed last, after the colour space that belongs to the
    // document.
    Testing::CNewDocument target;
    ZAZ::CObjectPtr<DOC::IDeviceColorSpace> gray;
    std::string samples;
};

std::string Magic(const std::string& file) {
    // TIFF and JPX are listed twice because either beginning counts. The entry that starts with
    // zero bytes needs its length given, since a plain literal would end at the first of them.
    const std::pair<const char*, std::string> magics[] = {
        {"JPEG", "\xFF\xD8\xFF"},
        {"TIFF", "II*"},
        {"TIFF", "MM"},
        {"PNG", "\x89PNG"},
        {"BMP", "BM"},
        {"GIF", "GIF8"},
        {"JPX", std::string("\0\0\0\x0CjP", 6)},
        {"JPX", "\xFF\x4F\xFF\x51"},
    };
    for (const auto& [name, magic] : magics)
        if (file.compare(0, magic.size(), magic) == 0) return name;
    return file.empty() ? "nothing" : "other";
}

TEST(AdapterImage, ExtractedFilesFollowTheTypeAndTheStoredData) {
    CMadeImages made;
    CDocument& d = *made.target.document;
    using G = DOC::IGenericDataCompression;
    const auto dct = made.Make(d.CreateJpegCompression(DOC::IJpegCompression::eColorTransform).Get());
    const auto jpx = made.Make(d.CreateJpeg2000Compression().Get());
    const auto flate =
        made.Make(d.CreateGenericDataCompression(G::eFlate, G::eNoPredictor, 1, 8, 1, true).Get());
    const auto lzw = made.Make(d.CreateGenericDataCompression(G::eLZW, G::eNoPredictor, 1, 8, 1, true).Get());
    // For type 0 the stored compression picks the format, and JPEG 2000 data come out as JPEG; the
    // other types name a format. Type 7 still gives a JPEG for DCT data but a TIFF for JPEG 2000.
    // The types 8 and -1 stand for values outside the known ones.
    struct Case {
        DOC::IImage* image;
        int type;
        const char* file;
    } cases[] = {
        {dct.Get(), 0, "JPEG"},       {jpx.Get(), 0, "JPEG"},  {flate.Get(), 0, "TIFF"},
        {lzw.Get(), 0, "TIFF"},       {flate.Get(), 1, "BMP"}, {flate.Get(), 2, "JPEG"},
        {flate.Get(), 3, "JPX"},      {flate.Get(), 5, "PNG"}, {flate.Get(), 6, "GIF"},
        {dct.Get(), 7, "JPEG"},       {jpx.Get(), 7, "TIFF"},  {flate.Get(), 8, "nothing"},
        {flate.Get(), -1, "nothing"},
    };
    for (const Case& c : cases) {
        const PDF::CByteStreamPtr out = new ZAZ::CMemoryStream();
        const bool written =
            c.image->ExtractImage(out.Get(), static_cast<DOC::IImageBase::TImageType>(c.type));
        // Return value and output are checked apart, so a refused type must both return false and
        // leave the stream empty.
        EXPECT_EQ(written, std::string(c.file) != "nothing") << c.type << " " << c.file;
        EXPECT_EQ(Magic(Bytes(out.Get())), c.file) << c.type;
    }
    // DCT data go out as they are, also for a TIFF asked with the
    // compression of the data.
    const PDF::CByteStreamPtr out = new ZAZ::CMemoryStream();
    ASSERT_TRUE(dct->ExtractImage(out.Get(), DOC::IImageBase::eImageNative));
    // Comparing all bytes is stricter than the magic, because a picture decoded and encoded again
    // would also begin like a JPEG.
    EXPECT_EQ(Bytes(out.Get()), Bytes(dct->GetStream()));
}

// New samples are Flate data without parameters, whatever the image had, and
// the compression and data stream say so.
TEST(AdapterImage, NewSamplesAreStoredWithFlate) {
    // Both strings have the 6 bytes that a 2 × 1 RGB image needs. Filter arrays are listed in
    // decoding order, so the data of object 10 are encoded with Flate first and with ASCII85
    // around it.
    const std::string old(6, 'o'), fresh = "NEWBYT";
    CSourceFile file({
        StreamBody(kRgb + "/Filter [/ASCII85Decode /FlateDecode] /Decode [1 0 1 0 1 0]",
                   Testing::Encoded(Testing::Encoded(old, "FlateDecode"), "ASCII85Decode")),
        StreamBody(kRgb + "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 2 >>",
                   Testing::Encoded(old, "FlateDecode")),
    });
    for (const int number : {10, 11}) {
        const ZAZ::CObjectPtr<CImage> image = file.Adapter(number);
        // Null samples and a length of zero are refused, and a valid call on the same adapter
        // afterwards still works.
        EXPECT_FALSE(image->SetSamples(nullptr, 6));
        EXPECT_FALSE(image->SetSamples(reinterpret_cast<const unsigned char*>(fresh.data()), 0));
        ASSERT_TRUE(image->SetSamples(reinterpret_cast<const unsigned char*>(fresh.data()), 6)) << number;
        const PDF::CObjectPtr& object = image->GetObject();
        EXPECT_TRUE(object->GetEntry("Filter")->NameIs("FlateDecode")) << number;
        // A predictor left over from object 11 would make readers undo a step the new data never
        // went through; the Decode left over from object 10 would invert the new samples.
        EXPECT_EQ(object->GetEntry("DecodeParms"), nullptr) << number;
        EXPECT_EQ(object->GetEntry("Decode"), nullptr) << number;
        EXPECT_EQ(Bytes(image->GetSamples()), fresh) << number;
        const auto* flate = dynamic_cast<DOC::IGenericDataCompression*>(image->GetCompression());
        ASSERT_NE(flate, nullptr) << number;
        EXPECT_EQ(flate->GetPredictor(), DOC::IGenericDataCompression::eNoPredictor);
        // The adapter must hand out the new encoding and not the stream it was made with.
        EXPECT_EQ(Bytes(image->GetStream()), Testing::Encoded(fresh, "FlateDecode")) << number;
    }
}

TEST(AdapterImage, CcittImageTakesNewSamplesOfItsWidth) {
    // A row takes 2480 / 8 = 310 bytes. The width differs from 1728, the Columns value PDF assumes
    // when none is given, so losing it would garble the rows.
    constexpr int kWidth = 2480, kHeight = 4, kRow = kWidth / 8;
    std::string bits(kRow * kHeight, '\0');
    // Since 310 is no multiple of 7, the marked bytes shift from row to row and neighbouring rows
    // differ.
    for (int i = 0; i < kRow * kHeight; i += 7) bits[i] = '\x0F';
    Testing::CNewDocument target;
    CDocument& d = *target.document;
    const auto gray = d.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eGray);
    const auto fax = d.CreateCcittFaxCompression(-1, DOC::ICcittFaxCompression::eEndOfBlock, kWidth);
    const auto image = d.CreateImage(kWidth, kHeight, 1, gray.Get(), fax.Get(), nullptr, Memory(bits).Get(),
                                     nullptr, nullptr, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(image->GetSamples()), bits);
    std::string fresh(bits.rbegin(), bits.rend());
    // Reversing alone gives the same string, because the marked bytes stand at 0, 7 and so on up
    // to 1239, the last index. This byte, number 310 + 3 = 313 and zero until now, makes the
    // samples new.
    fresh[kRow + 3] = '\x55';
    ASSERT_TRUE(image->SetSamples(reinterpret_cast<const unsigned char*>(fresh.data()), fresh.size()));
    EXPECT_EQ(Bytes(image->GetSamples()), fresh);
}

// Redacted samples stored back reach the copier: the data stream and the
// compression are the new ones.
TEST(AdapterImage, RedactedSamplesReplaceTheDataTheCopierReads) {
    const std::string old = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 4 × 2 RGB
    CSourceFile file(
        {StreamBody("/Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    "/Filter /FlateDecode",
                    Testing::Encoded(old, "FlateDecode"))});
    const ZAZ::CObjectPtr<CImage> image = file.Adapter(10);
    // Redact changes the samples in the vector it is given, so they are read out first and stored
    // back with SetSamples afterwards.
    const std::string read = Bytes(image->GetSamples());
    std::vector<unsigned char> samples(read.begin(), read.end());
    ASSERT_TRUE(image->Redact(2, 1, 1, 3, samples));
    // A pixel has three bytes, so the second and third pixel are bytes 3 to 8, the letters D to I.
    const std::string redacted(samples.begin(), samples.end());
    // The top row, counted 1 from the bottom, loses its second and third pixel.
    EXPECT_EQ(redacted, "ABC" + std::string(6, '\0') + "JKLMNOPQRSTUVWX");
    ASSERT_TRUE(image->SetSamples(samples.data(), samples.size()));
    EXPECT_EQ(Bytes(image->GetStream()), Testing::Encoded(redacted, "FlateDecode"));
    EXPECT_NE(dynamic_cast<DOC::IGenericDataCompression*>(image->GetCompression()), nullptr);
    // The image has 4 × 2 × 3 = 24 bytes of samples; a vector of another size is refused.
    std::vector<unsigned char> wrongSize(5);
    EXPECT_FALSE(image->Redact(2, 1, 1, 3, wrongSize));
}

}  // namespace
}  // namespace PDFDOC
