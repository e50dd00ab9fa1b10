// The adapter document's image factories: inline or image XObject, the
// entries written, masks with their problems, the Matte placeholder and the
// soft-mask variants of an image; and the painted images in a closed file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdocimage_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::Memory;
using Testing::DescribeValue;

using TStream = ZAZ::IBasicStream<unsigned char>;

// A new document with its device spaces.
struct CTarget {
    CTarget() {
        gray = d.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eGray);
        rgb = d.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eRGB);
    }
    // A gray image from samples, never inline.
    ZAZ::CObjectPtr<DOC::IImage> GrayImage(const DOC::CColor* matte = nullptr, DOC::CMask* mask = nullptr) {
        // The bytes are passed as samples, which keeps the image out of line however short it is.
        // Matte comes before mask here, while RgbImage takes them the other way round.
        return d.CreateImage(2, 1, 8, gray.Get(), nullptr, nullptr, Memory("ab").Get(), mask, matte, false);
    }
    ZAZ::CObjectPtr<DOC::IImage> RgbImage(DOC::CMask* mask, const DOC::CColor* matte) {
        return d.CreateImage(2, 1, 8, rgb.Get(), nullptr, nullptr, Memory("abcdef").Get(), mask, matte,
                             false);
    }

    Testing::CNewDocument target;
    // Bound to the document inside target, so target has to be declared before it.
    CDocument& d = *target.document;
    ZAZ::CObjectPtr<DOC::IDeviceColorSpace> gray, rgb;
};

// Works only for images of the adapter, since the result of the cast is used unchecked. The
// reference belongs to the image, so a caller with a temporary image copies the pointer or
// finishes within the statement.
const PDF::CObjectPtr& ObjectOf(DOC::IImageBase* image) {
    return dynamic_cast<CImageBase*>(image)->GetObject();
}

// The image dictionary without its data.
std::string Entries(DOC::IImageBase* image) {
    // DescribeValue writes a numbered object just as "R", so the dictionary behind it is taken
    // first. For an inline image this gives its direct dictionary.
    return DescribeValue(ObjectOf(image)->GetValueObject());
}

DOC::CColor Color(std::initializer_list<double> components) {
    DOC::CColor color;
    // The count is set first, because the copy itself checks no bounds.
    color.SetCount(static_cast<int>(components.size()));
    std::copy(components.begin(), components.end(), color.m_components);
    return color;
}

TEST(AdapterImageCreation, InlineOnlyForShortDataTheWriterTakes) {
    CTarget t;
    CDocument& d = t.d;
    const auto dct = d.CreateJpegCompression(DOC::IJpegCompression::eColorTransform);
    const auto jbig2 = d.CreateJbig2Compression(nullptr);
    const auto globals = d.CreateJbig2Compression(Memory("globals").Get());
    const auto jpx = d.CreateJpeg2000Compression();
    // 48 + 4 + 48 = 100 bytes, as long as the DCT data that do go inline, so the EI between blanks
    // is what makes the difference.
    const std::string marked = std::string(48, 'a') + " EI " + std::string(48, 'b');
    // Gives a function that makes the image, so that creation happens in the loop below. The size
    // is ignored when bytes are given.
    const auto image = [&](DOC::IImageCompression* compression, std::size_t size, bool named,
                           const std::string& bytes = "") {
        // The string is captured by copy, since the default argument is gone once the outer call
        // returns. The compression is only a pointer and relies on the variables above staying
        // alive until the loop ends.
        return [=, &d, &t]() -> ZAZ::CObjectPtr<DOC::IImageBase> {
            // The filler is no real DCT or JBIG2 data; the choice is made from the filter, the
            // length and a search of the bytes, without decoding.
            const std::string data = bytes.empty() ? std::string(size, 'x') : bytes;
            return d
                .CreateImage(10, 10, 8, t.gray.Get(), compression, Memory(data).Get(), nullptr, nullptr,
                             nullptr, named)
                .Get();
        };
    };
    // Masks have a separate flag that asks for inline, so their cases can combine it with being
    // named.
    const auto mask = [&](DOC::IImageCompression* compression, std::size_t size, bool named, bool isInline) {
        return [=, &d]() -> ZAZ::CObjectPtr<DOC::IImageBase> {
            return d
                .CreateImageMask(80, 10, compression, Memory(std::string(size, 'x')).Get(), nullptr, false,
                                 named, isInline)
                .Get();
        };
    };
    // Images go inline by themselves at 100 bytes but not at 256. A mask that asks for inline gets
    // it even at 300 bytes or when named, except with JBIG2, which PDF does not allow in inline
    // images, just like JPEG 2000. Where entries is empty, the dictionary is not compared.
    struct Case {
        const char* what;
        std::function<ZAZ::CObjectPtr<DOC::IImageBase>()> make;
        bool isInline;
        std::string entries;
    } cases[] = {
        {"100 bytes of DCT", image(dct.Get(), 100, false), true,
         "<< /W 10 /H 10 /BPC 8 /CS /DeviceGray /F /DCT >>"},
        {"256 bytes of DCT", image(dct.Get(), 256, false), false,
         "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /BitsPerComponent 8 /ColorSpace /DeviceGray "
         "/Filter /DCTDecode /Matte R >>"},
        {"100 bytes named", image(dct.Get(), 100, true), false, ""},
        {"samples of 1 × 1",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageBase> {
             // A single byte would be short enough, but it is given as samples and not as ready
             // data, and that always makes an XObject here.
             return d
                 .CreateImage(1, 1, 8, t.gray.Get(), nullptr, nullptr, Memory("x").Get(), nullptr, nullptr,
                              false)
                 .Get();
         },
         false, ""},
        {"data holding EI", image(nullptr, 0, false, marked), false, ""},
        {"100 bytes of JBIG2", image(jbig2.Get(), 100, false), false, ""},
        {"JBIG2 with globals", image(globals.Get(), 100, false), false, ""},
        {"100 bytes of JPEG 2000", image(jpx.Get(), 100, false), false, ""},
        {"mask of 300 bytes, inline asked", mask(nullptr, 300, false, true), true,
         "<< /W 80 /H 10 /IM true >>"},
        {"mask of 10 bytes, named", mask(nullptr, 10, true, false), false, ""},
        {"mask of 10 bytes, named and inline asked", mask(nullptr, 10, true, true), true, ""},
        {"mask of 100 bytes of JBIG2, inline asked", mask(jbig2.Get(), 100, false, true), false, ""},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<DOC::IImageBase> made = c.make();
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->IsInline(), c.isInline) << c.what;
        // An XObject is a numbered object; an inline image keeps a direct dictionary without a
        // number.
        EXPECT_EQ(ObjectOf(made.Get())->GetObjNumber() > 0, !c.isInline) << c.what;
        if (!c.entries.empty()) EXPECT_EQ(Entries(made.Get()), c.entries) << c.what;
    }
}

TEST(AdapterImageCreation, EntriesOfImagesAndMasks) {
    CTarget t;
    CDocument& d = t.d;
    // One byte of ready data goes inline without being asked, with the short keys. The same byte
    // given as samples below becomes an XObject although inline is asked for.
    const auto inverted = d.CreateImageMask(8, 1, nullptr, Memory("a").Get(), nullptr, true, false, false);
    EXPECT_EQ(Entries(inverted.Get()), "<< /W 8 /H 1 /IM true /D [1 0] >>");
    EXPECT_TRUE(inverted->IsInverted());
    const auto samples = d.CreateImageMask(8, 1, nullptr, nullptr, Memory("a").Get(), true, false, true);
    EXPECT_EQ(Entries(samples.Get()),
              "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /Decode [1 0] >>");

    // Samples are encoded with the compression's filter; the Flate encoder
    // writes no predictor, and the compression says so.
    using G = DOC::IGenericDataCompression;
    const auto predicted = d.CreateGenericDataCompression(G::eFlate, G::ePngUp, 1, 8, 2, true);
    const auto flate = d.CreateImage(2, 1, 8, t.gray.Get(), predicted.Get(), nullptr, Memory("ab").Get(),
                                     nullptr, nullptr, false);
    EXPECT_TRUE(ObjectOf(flate.Get())->GetEntry("Filter")->NameIs("FlateDecode"));
    // A predictor named here would make readers undo a filtering that the encoder did not apply.
    EXPECT_EQ(ObjectOf(flate.Get())->GetEntry("DecodeParms"), nullptr);
    EXPECT_EQ(dynamic_cast<G*>(flate->GetCompression())->GetPredictor(), G::eNoPredictor);
    EXPECT_EQ(Testing::Bytes(flate->GetSamples()), "ab");
    EXPECT_EQ(Testing::Bytes(flate->GetStream()), Testing::Encoded("ab", "FlateDecode"));

    // The placeholder of a gray image XObject only.
    const PDF::CObjectPtr placeholder = ObjectOf(t.GrayImage().Get())->GetEntry("Matte");
    ASSERT_NE(placeholder, nullptr);
    // The placeholder is an object with a number but no value yet, so the dictionary can refer to
    // it before the matte is known.
    EXPECT_NE(placeholder->GetObjNumber(), 0);
    EXPECT_EQ(placeholder->GetValueObject(), nullptr);
    // PDF requires soft masks to be DeviceGray, so an RGB image can never serve as one and needs
    // no placeholder.
    EXPECT_EQ(ObjectOf(t.RgbImage(nullptr, nullptr).Get())->GetEntry("Matte"), nullptr);
    // An SMask entry must refer to a numbered object, which an inline image is not.
    const auto inlineGray =
        d.CreateImage(2, 1, 8, t.gray.Get(), nullptr, Memory("ab").Get(), nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(inlineGray->IsInline());
    EXPECT_EQ(ObjectOf(inlineGray.Get())->GetEntry("Matte"), nullptr);

    CLogCapture log;
    EXPECT_EQ(d.CreateImage(2, 1, 8, nullptr, nullptr, nullptr, Memory("ab").Get(), nullptr, nullptr, false),
              nullptr);
    Testing::CNewDocument other;
    // A space made by another document is treated like a missing one: no image is made and the
    // same message is logged, hence the count of 2.
    const auto foreign = other.document->CreateDeviceColorSpace(DOC::IDeviceColorSpace::eRGB);
    EXPECT_EQ(
        d.CreateImage(2, 1, 8, foreign.Get(), nullptr, nullptr, Memory("ab").Get(), nullptr, nullptr, false),
        nullptr);
    EXPECT_EQ(log.Count("Color space was not copied"), 2);
}

TEST(AdapterImageCreation, MasksWithTheirProblems) {
    CTarget t;
    CDocument& d = t.d;
    CLogCapture log;
    // Three minima but only two maxima. The image is still made, only without its Mask entry.
    const ZAZ::CObjectPtr<DOC::CMask> shortKeys = new DOC::CMask({1, 2, 3}, {4, 5});
    EXPECT_EQ(ObjectOf(t.RgbImage(shortKeys.Get(), nullptr).Get())->GetEntry("Mask"), nullptr);
    EXPECT_EQ(log.Count("Color key mask is invalid."), 1);
    const ZAZ::CObjectPtr<DOC::CMask> keys = new DOC::CMask({1, 2, 3}, {4, 5, 6});
    // Minima and maxima are interleaved by component, so 1 2 3 and 4 5 6 become the pairs 1 4, 2 5
    // and 3 6.
    EXPECT_EQ(DescribeValue(ObjectOf(t.RgbImage(keys.Get(), nullptr).Get())->GetEntry("Mask")),
              "[1 4 2 5 3 6]");

    // Named and given as samples, the mask becomes an XObject, which the Mask entry can then refer
    // to directly instead of a copy.
    const auto stencil = d.CreateImageMask(2, 1, nullptr, nullptr, Memory("a").Get(), false, true, false);
    const ZAZ::CObjectPtr<DOC::CMask> stencilMask = new DOC::CMask(stencil.Get());
    EXPECT_EQ(ObjectOf(t.RgbImage(stencilMask.Get(), nullptr).Get())->GetEntry("Mask").Get(),
              ObjectOf(stencil.Get()).Get());
    // Checked before the wrong kind of mask is used below, so that the single message counted
    // there is known to come from it.
    EXPECT_EQ(log.Count("ImageMask entry of image mask not sets."), 0);
    // An image that is no stencil mask is still written as Mask, and a
    // stencil mask as SMask.
    const ZAZ::CObjectPtr<CImageMask> gray =
        new CImageMask(PDF::CImage(ObjectOf(t.GrayImage().Get())), nullptr, nullptr, false);
    // The type in the cast selects the constructor of CMask, and with it whether the mask is a
    // stencil or a soft one.
    const ZAZ::CObjectPtr<DOC::CMask> grayAsStencil =
        new DOC::CMask(static_cast<DOC::IImageMask*>(gray.Get()));
    EXPECT_NE(ObjectOf(t.RgbImage(grayAsStencil.Get(), nullptr).Get())->GetEntry("Mask"), nullptr);
    EXPECT_EQ(log.Count("ImageMask entry of image mask not sets."), 1);
    // The opposite mismatch: an object that has ImageMask is wrapped as an ordinary image and then
    // used as a soft mask.
    const ZAZ::CObjectPtr<CImage> stencilAsImage =
        new CImage(PDF::CImage(ObjectOf(stencil.Get())), nullptr, nullptr, t.gray.Get(), nullptr, false);
    const ZAZ::CObjectPtr<DOC::CMask> softStencil =
        new DOC::CMask(static_cast<DOC::IImage*>(stencilAsImage.Get()));
    EXPECT_NE(ObjectOf(t.RgbImage(softStencil.Get(), nullptr).Get())->GetEntry("SMask"), nullptr);
    EXPECT_EQ(log.Count("ImageMask entry of soft-mask image set."), 1);
}

TEST(AdapterImageCreation, SoftMaskServesWithOneMatte) {
    CTarget t;
    CLogCapture log;
    const ZAZ::CObjectPtr<DOC::IImage> alpha = t.GrayImage();
    // Taken before any image uses the mask, so the same object can be watched while it is filled.
    const PDF::CObjectPtr placeholder = ObjectOf(alpha.Get())->GetEntry("Matte");
    const ZAZ::CObjectPtr<DOC::CMask> soft = new DOC::CMask(alpha.Get());
    // Three components, because a matte is given in the colour space of the image that is masked
    // and not in the gray of the mask.
    const DOC::CColor white = Color({1, 1, 1}), black = Color({0, 0, 0});

    // The first use with a matte fills the placeholder and unlocks it; the image refers to the
    // mask's own object.
    const auto a = t.RgbImage(soft.Get(), &white);
    EXPECT_EQ(ObjectOf(a.Get())->GetEntry("SMask").Get(), ObjectOf(alpha.Get()).Get());
    EXPECT_EQ(DescribeValue(placeholder->GetValueObject()), "[1 1 1]");
    EXPECT_FALSE(placeholder->IsLocked());
    DOC::CColor matte;
    EXPECT_TRUE(a->GetMatte(matte));
    EXPECT_EQ(matte.GetCount(), 3);
    // The same matte again fits what is already stored, so both images share one mask object.
    const auto b = t.RgbImage(soft.Get(), &white);
    EXPECT_EQ(ObjectOf(b.Get())->GetEntry("SMask").Get(), ObjectOf(alpha.Get()).Get());
    // The matte is kept in the mask's dictionary, which has room for one only. An image with
    // another matte is still made, but without SMask, and the conflict is logged.
    const auto c = t.RgbImage(soft.Get(), &black);
    EXPECT_EQ(ObjectOf(c.Get())->GetEntry("SMask"), nullptr);
    EXPECT_EQ(log.Count("SMask image used with different matte colors"), 1);

    // Without matte, a Matte array the image came with goes.
    Testing::CSourceFile file({Testing::StreamBody(
        "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Matte [0 0 0]",
        "ab")});
    const ZAZ::CObjectPtr<CImage> source = file.Adapter(10);
    // Besides adjusting Matte, AsSMask returns the object to be written as SMask, here the image's
    // own.
    EXPECT_EQ(source->AsSMask(nullptr), ObjectOf(source.Get()).Get());
    EXPECT_EQ(ObjectOf(source.Get())->GetEntry("Matte"), nullptr);
    // A placeholder is left as it is.
    const ZAZ::CObjectPtr<DOC::IImage> unused = t.GrayImage();
    dynamic_cast<CImage*>(unused.Get())->AsSMask(nullptr);
    // A filled placeholder would be present too, so the lock is checked: it shows that no matte
    // has been stored yet.
    EXPECT_TRUE(ObjectOf(unused.Get())->GetEntry("Matte")->IsLocked());
}

}  // namespace
}  // namespace PDFDOC
