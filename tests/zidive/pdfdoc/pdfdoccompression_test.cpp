// The adapter's image compressions: the factories' DecodeParms, the getters
// over given parameters, and the mapping of image filter chains back to a
// compression with the data it decodes.
#include "zidive/pdfdoc/pdfdoccompression.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdfdocimage_support.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::Memory;
using Testing::CSourceFile;
using Testing::DescribeValue;
using Testing::StreamBody;
using T = DOC::IGenericDataCompression;
using F = DOC::ICcittFaxCompression;

// Takes the compression as the neutral interface and casts it to the adapter's class to reach its
// parameters. A null or foreign pointer yields "no adapter", which matches no expected text, so a
// factory that returns nothing fails its case instead of crashing the test.
std::string ParametersOf(DOC::IImageCompression* compression) {
    auto* adapter = dynamic_cast<CImageCompression*>(compression);
    return adapter != nullptr ? DescribeValue(adapter->GetParameters()) : "no adapter";
}

// Each factory's result is compared as text: "none" means no parameters at all, while "<< >>" is a
// dictionary that exists but is empty. The two must stay distinct, as one case below depends on
// it.
TEST(AdapterCompression, FactoriesWriteOnlyWhatDiffersFromTheDefaults) {
    Testing::CNewDocument target;
    CDocument& d = *target.document;
    // The flags are a bit set, so sums such as 15 have no enumerator of their own and need the
    // cast.
    const auto flags = [](int bits) { return static_cast<F::TFlag>(bits); };
    struct Case {
        const char* what;
        // The factories return pointers to different interfaces. Each lambda converts its result
        // to the common base pointer, which holds the object once the factory's own temporary
        // pointer is gone.
        std::function<ZAZ::CObjectPtr<DOC::IImageCompression>()> make;
        std::string parameters;
    } cases[] = {
        {"Flate, no predictor",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // Colours, depth and columns all differ from the defaults 1, 8 and 1, yet nothing is
             // written: without a predictor they have no meaning.
             return d.CreateGenericDataCompression(T::eFlate, T::eNoPredictor, 3, 16, 100, true).Get();
         },
         "none"},
        {"Flate, PNG up",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // The depth of 8 equals the default and is left out, while 3 colours and 100 columns
             // are written.
             return d.CreateGenericDataCompression(T::eFlate, T::ePngUp, 3, 8, 100, true).Get();
         },
         "<< /Predictor 12 /Colors 3 /Columns 100 >>"},
        {"Flate, TIFF with 16 bits",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateGenericDataCompression(T::eFlate, T::eTiffPredictor2, 1, 16, 1, true).Get();
         },
         "<< /Predictor 2 /BitsPerComponent 16 >>"},
        {"LZW, late change",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // EarlyChange does not depend on a predictor, so it is written even with none, unlike
             // the colours and columns.
             return d.CreateGenericDataCompression(T::eLZW, T::eNoPredictor, 1, 8, 1, false).Get();
         },
         "<< /EarlyChange 0 >>"},
        {"LZW, TIFF predictor",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateGenericDataCompression(T::eLZW, T::eTiffPredictor2, 1, 8, 1, true).Get();
         },
         "<< /Predictor 2 >>"},
        {"CCITT defaults",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateCcittFaxCompression(0, flags(4), 1728).Get();
         },
         "none"},
        {"CCITT G4",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateCcittFaxCompression(-1, flags(4), 2480).Get();
         },
         "<< /K -1 /Columns 2480 >>"},
        {"CCITT without end of block",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // End of block is on by default, so it is the missing bit 4 that has to be written,
             // as false.
             return d.CreateCcittFaxCompression(0, flags(0), 1728).Get();
         },
         "<< /EndOfBlock false >>"},
        {"CCITT every flag",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // 15 is 1 + 2 + 4 + 8. Three of the bits turn on something that is off by default and
             // give an entry each; bit 4 only repeats the default and gives none.
             return d.CreateCcittFaxCompression(0, flags(15), 1728).Get();
         },
         "<< /EndOfLine true /EncodedByteAlign true /BlackIs1 true >>"},
        {"CCITT meaningless bits",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // Bit 32 belongs to no entry, but it makes the flags differ from the default 4. The
             // dictionary is therefore created and stays empty, giving "<< >>" and not "none".
             return d.CreateCcittFaxCompression(0, flags(4 | 32), 1728).Get();
         },
         "<< >>"},
        {"JPEG, transform",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateJpegCompression(DOC::IJpegCompression::eColorTransform).Get();
         },
         "none"},
        {"JPEG, no transform",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             return d.CreateJpegCompression(DOC::IJpegCompression::eNoTransform).Get();
         },
         "<< /ColorTransform 0 >>"},
        {"JBIG2 without globals",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> { return d.CreateJbig2Compression(nullptr).Get(); },
         "none"},
        {"JBIG2 with globals",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> {
             // The globals appear as R because the parameters refer to them as an object of their
             // own and do not hold them inline.
             return d.CreateJbig2Compression(Memory("globals").Get()).Get();
         },
         "<< /JBIG2Globals R >>"},
        {"JPEG 2000",
         [&]() -> ZAZ::CObjectPtr<DOC::IImageCompression> { return d.CreateJpeg2000Compression().Get(); },
         "none"},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<DOC::IImageCompression> compression = c.make();
        EXPECT_EQ(ParametersOf(compression.Get()), c.parameters) << c.what;
    }
    // The table checks what is written; from here on the getters must recover the same values from
    // those dictionaries, for example 15 from three entries plus the default end of block.
    const auto ccitt = d.CreateCcittFaxCompression(0, flags(15), 1728);
    EXPECT_EQ(ccitt->GetFlags(), 15);
    EXPECT_EQ(d.CreateJpegCompression(DOC::IJpegCompression::eNoTransform)->GetTransform(), 0);
    const auto jbig2 = d.CreateJbig2Compression(Memory("globals").Get());
    EXPECT_EQ(Testing::Bytes(jbig2->GetGlobals().Get()), "globals");
    // GetGlobals above returned the plain bytes, while the object stored in the document is
    // Flate-compressed, without a predictor and so without DecodeParms.
    const PDF::CObjectPtr globals =
        dynamic_cast<CImageCompression*>(jbig2.Get())->GetParameters()->GetEntry("JBIG2Globals");
    EXPECT_TRUE(globals->GetEntry("Filter")->NameIs("FlateDecode"));
    EXPECT_EQ(globals->GetEntry("DecodeParms"), nullptr);
}

TEST(AdapterCompression, FilterNamesFullAndAbbreviated) {
    Testing::CNewDocument target;
    CDocument& d = *target.document;
    // Owning pointers are needed, since the casts yield raw pointers into objects that the
    // factories' temporaries would otherwise release. The last element is built directly with type
    // 7, a value the factories are not asked for here.
    const ZAZ::CObjectPtr<CImageCompression> compressions[] = {
        dynamic_cast<CImageCompression*>(
            d.CreateJpegCompression(DOC::IJpegCompression::eColorTransform).Get()),
        dynamic_cast<CImageCompression*>(
            d.CreateGenericDataCompression(T::eFlate, T::eNoPredictor, 1, 8, 1, true).Get()),
        dynamic_cast<CImageCompression*>(
            d.CreateGenericDataCompression(T::eLZW, T::eNoPredictor, 1, 8, 1, true).Get()),
        dynamic_cast<CImageCompression*>(d.CreateCcittFaxCompression(0, F::eEndOfBlock, 1728).Get()),
        dynamic_cast<CImageCompression*>(d.CreateJbig2Compression(nullptr).Get()),
        dynamic_cast<CImageCompression*>(d.CreateJpeg2000Compression().Get()),
        new CGenericDataCompression(static_cast<T::TType>(7), PDF::CObjectPtr()),
    };
    std::string names;
    for (const auto& compression : compressions)
        names += std::string(compression->GetFilter(false)) + "/" + compression->GetFilter(true) + " ";
    // JBIG2 and JPEG 2000 have no abbreviation and repeat the full name. Type 7 gives two empty
    // names, which leaves the lone "/" at the end.
    EXPECT_EQ(names,
              "DCTDecode/DCT FlateDecode/Fl LZWDecode/LZW CCITTFaxDecode/CCF JBIG2Decode/JBIG2Decode "
              "JPXDecode/JPXDecode / ");
}

TEST(AdapterCompression, GettersAnswerDefaultsAndReadOutOfRangeAsOne) {
    const auto over = [](const std::string& dictionary) { return Testing::Value(dictionary); };
    // Must exist before the getters run, because the counts below expect each invalid value to be
    // reported exactly once.
    CLogCapture log;
    const CJpegCompression jpeg(over("<< /ColorTransform 2 >>"));
    EXPECT_EQ(jpeg.GetTransform(), DOC::IJpegCompression::eColorTransform);
    EXPECT_EQ(log.Count("Invalid JPEG transform value 2"), 1);
    const CGenericDataCompression predicted(T::eFlate, over("<< /Predictor 5 >>"));
    EXPECT_EQ(predicted.GetPredictor(), T::eNoPredictor);
    EXPECT_EQ(log.Count("Invalid predictor value 5"), 1);
    const CGenericDataCompression plain(T::eLZW, PDF::CObjectPtr());
    // With null parameters the answers are the defaults, in order: no predictor (1), 1 colour, 8
    // bits, 1 column and early change on.
    EXPECT_EQ(std::vector<int>({plain.GetPredictor(), plain.GetColors(), plain.GetBitsPerComponent(),
                                plain.GetColumns(), plain.IsEarlyChange()}),
              std::vector<int>({1, 1, 8, 1, 1}));
    EXPECT_FALSE(CGenericDataCompression(T::eLZW, over("<< /EarlyChange 0 >>")).IsEarlyChange());
    // An EarlyChange of 2 reads as off, so it does not fall back to the default as the invalid
    // transform and predictor above do.
    EXPECT_FALSE(CGenericDataCompression(T::eLZW, over("<< /EarlyChange 2 >>")).IsEarlyChange());
    const CCcittFaxCompression fax{PDF::CObjectPtr()};
    EXPECT_EQ(std::vector<int>({fax.GetK(), fax.GetColumns(), fax.GetFlags()}),
              std::vector<int>({0, 1728, 4}));
    // Starting from the default 4, EndOfBlock false removes bit 4 and BlackIs1 adds bit 8, leaving
    // 8.
    EXPECT_EQ(CCcittFaxCompression(over("<< /EndOfBlock false /BlackIs1 true >>")).GetFlags(), 8);
    EXPECT_EQ(CJbig2Compression(PDF::CObjectPtr()).GetGlobals(), nullptr);
}

TEST(AdapterCompression, FilterChainsMapToTheirLastImageFilter) {
    // 8 pixels by 1 row by 3 components of 8 bits make the 24 bytes that the image dictionary
    // below promises.
    const std::string samples(24, 'x');
    const std::string flate = Testing::Encoded(samples, "FlateDecode");
    const std::string a85 = Testing::Encoded(flate, "ASCII85Decode");
    const std::string image =
        "/Subtype /Image /Width 8 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    // The bodies become objects 10, 11 and so on in this order, so the global data is object 12,
    // as the JBIG2 images name it; inserting a body shifts every number used below. In the
    // run-length body, the byte 0x17 (23) announces 24 literal bytes and 0x80 ends the data.
    CSourceFile file({
        StreamBody(
            image +
                "/Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 15 /Columns 8 >>]",
            a85),
        StreamBody(image + "/Filter /RunLengthDecode", std::string("\x17") + samples + "\x80"),
        StreamBody("", "global data"),
        StreamBody(image + "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 12 0 R >>", "a"),
        StreamBody(image + "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 12 0 R >>", "b"),
        StreamBody(image + "/Filter /JBIG2Decode", "c"),
        StreamBody(image + "/Filter /JBIG2Decode", "d"),
        StreamBody(image + "/Filter []", samples),
        StreamBody(image + "/Filter 5", samples),
        StreamBody(image, samples),
    });
    CDocument& d = *file.document;
    // Every call of map overwrites this one stream, so its bytes have to be checked before the
    // next image is mapped.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > stream;
    const auto map = [&](int number) {
        PDF::CImage image = file.Image(number);
        return d.CreateImageCompression(image, stream, nullptr);
    };

    // Only the ASCII85 layer is undone: the stream must still hold the Flate bytes. The predictor
    // comes from the second DecodeParms entry, which lines up with the second filter. Nothing here
    // decodes the Flate data, so the samples need no predictor bytes.
    const auto chain = map(10);
    auto* generic = dynamic_cast<DOC::IGenericDataCompression*>(chain.Get());
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetType(), T::eFlate);
    EXPECT_EQ(generic->GetPredictor(), T::ePngOptimum);
    EXPECT_EQ(generic->GetColumns(), 8);
    EXPECT_EQ(Testing::Bytes(stream.Get()), flate);

    // Run length has no compression in the interface, so the result is null and the stream carries
    // fully decoded samples.
    EXPECT_EQ(map(11), nullptr);
    EXPECT_EQ(Testing::Bytes(stream.Get()), samples);

    // Images 13 and 14 name the same globals object and must get the very same compression,
    // compared by address. Keeping it in a variable ensures that the address is not reused by a
    // later object.
    const auto shared = map(13);
    EXPECT_NE(dynamic_cast<DOC::IJbig2Compression*>(shared.Get()), nullptr);
    EXPECT_EQ(map(14).Get(), shared.Get());
    EXPECT_EQ(Testing::Bytes(dynamic_cast<DOC::IJbig2Compression*>(shared.Get())->GetGlobals().Get()),
              "global data");
    // Images without globals share one compression too, but a different one from that with
    // globals.
    const auto alone = map(15);
    EXPECT_NE(alone.Get(), shared.Get());
    EXPECT_EQ(map(16).Get(), alone.Get());

    // An empty filter array, a filter that is a number and a missing filter all count as
    // uncompressed. The stream check after them sees only the last image, 19.
    EXPECT_EQ(map(17), nullptr);
    EXPECT_EQ(map(18), nullptr);
    EXPECT_EQ(map(19), nullptr);
    EXPECT_EQ(Testing::Bytes(stream.Get()), samples);
}

// For CCITT the type depends on K: zero or absent gives 4, positive gives 5 and negative gives 6.
// A K that is not a number, such as /Two, also gives 6. Names are matched case-sensitively, and
// whatever is not recognised gives 10, as does RunLengthDecode.
TEST(AdapterCompression, CompressionTypesOfOneFilter) {
    const auto parms = [](const char* text) { return Testing::Value(text); };
    struct Case {
        const char* filter;
        PDF::CObjectPtr parms;
        int type;
    } cases[] = {
        {"DCTDecode", nullptr, 1},
        {"DCT", nullptr, 1},
        {"FlateDecode", nullptr, 2},
        {"Fl", nullptr, 2},
        {"LZWDecode", nullptr, 3},
        {"LZW", nullptr, 3},
        {"CCITTFaxDecode", nullptr, 4},
        {"CCF", parms("<< /Columns 2480 >>"), 4},
        {"CCITTFaxDecode", parms("<< /K 0 >>"), 4},
        {"CCITTFaxDecode", parms("<< /K 2 >>"), 5},
        {"CCITTFaxDecode", parms("<< /K -1 >>"), 6},
        {"CCITTFaxDecode", parms("<< /K /Two >>"), 6},
        {"JBIG2Decode", nullptr, 7},
        {"JPXDecode", nullptr, 8},
        {"flatedecode", nullptr, 10},
        {"RunLengthDecode", nullptr, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImageBase::GetCompressionType(c.filter, c.parms.Get()), c.type) << c.filter;
}

}  // namespace
}  // namespace PDFDOC
