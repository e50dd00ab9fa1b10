/*
 * Builds decode and encode filters through the CFilter factory functions and checks the bytes they
 * deliver, the pointers they return and the error codes they report. Decoding tests start from a
 * memory stream and wrap it filter by filter, while encoding writes through a stack of filters
 * into a memory stream that is then read back. Tests of reports hand the factory a dictionary that
 * records the codes given to it, or an object of a fake file whose recorder collects them.
 * Reference data come from the test data folder, written by qpdf and djpeg, and from a fuzz seed.
 */
#include "zidive/file/pdffilter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdffile_double.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterprediction.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Memory;
using Testing::ReadAll;

// A dictionary value that keeps the codes reported to it, under a handler
// that wants errors; it may play a numbered object.
class CRecordingObject : public CDictionaryObject {
public:
    // The default number 0 stands for a direct object; the JPEG colour tests depend on the
    // difference between 0 and a real number.
    explicit CRecordingObject(int number = 0) : m_number(number) {}

    ZAZ::CErrorHandler* OnGetErrorHandler() override { return &m_handler; }
    // The object owns the error it is handed: it keeps the code and deletes the rest, so no test
    // can look at more than the code afterwards.
    void OnReportError(ZAZ::CContextError* error) override {
        m_codes.push_back(error->GetErrorCode());
        delete error;
    }
    int OnGetObjNumber() const override { return m_number; }

    std::vector<TPDFErrorCode> m_codes;
    Testing::CRecordingHandler m_handler;

private:
    int m_number;
};

// The cast is unchecked, so the object must have been made as a CRecordingObject, as Image makes
// it. A value from Dictionary is a plain CDictionaryObject and must not be passed here.
CRecordingObject& Recording(const CObjectPtr& object) {
    return *static_cast<CRecordingObject*>(object.Get());
}

CObjectPtr Dictionary(std::initializer_list<std::pair<const char*, CObjectPtr>> entries) {
    const CObjectPtr dictionary(new CDictionaryObject);
    for (const auto& [key, value] : entries) dictionary->AddEntry(key, value);
    return dictionary;
}

CObjectPtr Integer(int value) {
    return new CIntegerObject(value);
}

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

// Decodes through one filter per name, as a stream's Filter array is read.
CByteStreamPtr DecodeChain(const std::string& stored, const std::vector<const char*>& names,
                           const std::vector<CObjectPtr>& parms, const CObjectPtr& object = nullptr) {
    // Each filter reads from the one before it, so names[0] sees the stored bytes and the caller
    // reads from the last. The loop stops at the first name the factory refuses and null is
    // returned, so callers check the pointer before using it.
    CByteStreamPtr current = Memory(stored);
    // parms may be shorter than names; filters past its end get null, as if the file gave them no
    // parameters.
    for (size_t i = 0; i < names.size() && current; ++i)
        current =
            CFilter::CreateDecodeFilter(current, names[i], object, i < parms.size() ? parms[i] : nullptr);
    return current;
}

// Encodes so that decoding through the names in order gives data back.
std::string EncodeChain(const std::string& data, const std::vector<const char*>& names) {
    const CByteStreamPtr stored(new ZAZ::CMemoryStream);
    {
        // The memory stream lies at the bottom and each encoder writes into the one below it. For
        // AHx, Fl the data enter the Fl encoder, its output enters the AHx encoder, and
        // hexadecimal text is stored, which is the order DecodeChain undoes.
        std::vector<CByteStreamPtr> stack{stored};
        for (const char* name : names) {
            // The factory takes the parameters by reference and may change them, so each encoder
            // gets a fresh null pointer.
            CObjectPtr parms;
            stack.push_back(CFilter::CreateEncodeFilter(stack.back(), name, nullptr, parms));
            // The text returned here differs from any data the tests encode, so a refused encoder
            // shows up as a failed comparison later.
            if (!stack.back()) return "(no encode filter)";
        }
        // Only the top of the stack is written to. Encoders may hold back output until they are
        // released, and a vector does not promise an order for destroying its elements, hence the
        // explicit popping from the top.
        stack.back()->WriteAll(reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<unsigned long>(data.size()));
        while (stack.size() > 1) stack.pop_back();  // the outermost encoder finishes first
    }
    // Writing left the stream at its end; it has to go back to the start before the coded bytes
    // can be read.
    stored->Reset();
    return ReadAll(stored);
}

// Matching is case-sensitive and takes no prefixes: Fl is known, fl and Flate are not. A full name
// such as LZWDecode is known without being an abbreviation.
TEST(FilterFactory, NamesMatchFullFormOrAbbreviationExactly) {
    const struct {
        const char* name;
        bool known;
        bool abbreviation;
    } cases[] = {
        {"FlateDecode", true, false}, {"Fl", true, true},      {"fl", false, false},
        {"FLATE", false, false},      {"Flate", false, false}, {"AHx", true, true},
        {"A85", true, true},          {"RL", true, true},      {"LZW", true, true},
        {"LZWDecode", true, false},   {"Crypt", true, false},  {"XYZDecode", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFilter::IsAbbreviation(c.name), c.abbreviation);
        // Only the creation of the filter is tested. The single byte x is not meaningful data for
        // most of these filters, and nothing is read from them.
        EXPECT_EQ(CFilter::CreateDecodeFilter(Memory("x"), c.name, nullptr, nullptr) != nullptr, c.known);
    }
    EXPECT_FALSE(CFilter::IsAbbreviation(nullptr));
    EXPECT_EQ(CFilter::CreateDecodeFilter(Memory("x"), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFilter::CreateDecodeFilter(nullptr, "Fl", nullptr, nullptr), nullptr);
}

// The encoders run without parameters, so each set of decode parameters must mean the same as
// none: an empty list, null entries, an empty dictionary, Predictor 1, which is no prediction, and
// EarlyChange 1, which is the default.
TEST(FilterFactory, ChainsDecodeWhatTheyEncode) {
    const std::string data = "BT /F1 12 Tf 72 712 Td (A chain of filters, a chain of filters) Tj ET\n";
    const struct {
        std::vector<const char*> names;
        std::vector<CObjectPtr> parms;
    } cases[] = {
        {{"AHx", "Fl"}, {}},
        {{"ASCIIHexDecode", "FlateDecode"}, {nullptr, Dictionary({{"Predictor", Integer(1)}})}},
        {{"A85", "LZW"}, {nullptr, nullptr}},
        {{"A85", "LZW"}, {nullptr, Dictionary({{"EarlyChange", Integer(1)}})}},
        {{"RL", "A85", "Fl"}, {Dictionary({}), nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        const std::string stored = EncodeChain(data, c.names);
        SCOPED_TRACE(stored);
        const CByteStreamPtr decoded = DecodeChain(stored, c.names, c.parms);
        ASSERT_TRUE(decoded && decoded->IsValid());
        EXPECT_EQ(ReadAll(decoded), data);
    }
}

// A parameters word of the fixture manifest: "-", or Key=value,... with
// integer or boolean values.
CObjectPtr ManifestParameters(const std::string& word) {
    // A null result keeps its place in the list, so the parameters after it still line up with
    // their filters. As an example, Predictor=12,Columns=5 gives a dictionary of two integers. A
    // value that is neither a boolean nor starts with a number makes std::stoi throw.
    if (word == "-") return nullptr;
    const CObjectPtr parms(new CDictionaryObject);
    std::istringstream entries(word);
    for (std::string entry; std::getline(entries, entry, ',');) {
        const size_t equals = entry.find('=');
        const std::string key = entry.substr(0, equals), value = entry.substr(equals + 1);
        parms->AddEntry(key.c_str(), value == "true" || value == "false"
                                         ? CObjectPtr(new CBooleanObject(value == "true"))
                                         : Integer(std::stoi(value)));
    }
    return parms;
}

// A file that cannot be opened gives an empty string and no error, so callers that depend on the
// content need a check of their own.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every stream of files that qpdf wrote decodes to what qpdf decodes from it.
TEST(FilterFactory, DecodesStreamsAsQpdfDoes) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "pdfstreams";
    std::ifstream manifest(folder / "manifest.txt");
    int streams = 0;
    // A manifest line holds a name, the filters in decoding order, a bar, and then one parameters
    // word per filter. The stored bytes are in the file name.raw and the expected result in
    // name.out.
    for (std::string line; std::getline(manifest, line); ++streams) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<std::string> filters;
        while (words >> word && word != "|") filters.push_back(word);
        std::vector<CObjectPtr> parms;
        while (words >> word) parms.push_back(ManifestParameters(word));
        // These pointers refer to the strings inside filters, so they are taken only once that
        // vector is complete; adding to it later could move the strings and leave the pointers
        // dangling.
        std::vector<const char*> names;
        for (const std::string& filter : filters) names.push_back(filter.c_str());

        const CByteStreamPtr decoded = DecodeChain(FileBytes(folder / (name + ".raw")), names, parms);
        ASSERT_TRUE(decoded && decoded->IsValid());
        EXPECT_EQ(ReadAll(decoded), FileBytes(folder / (name + ".out")));
    }
    // Without this count a manifest that cannot be opened would let the test pass after no rounds
    // at all. The number has to follow when lines are added to the manifest or removed.
    EXPECT_EQ(streams, 23);
}

TEST(FilterFactory, PredictorIsStackedOnlyForAPredictorOtherThanOne) {
    // Two rows of five bytes, the second PNG "Up" coded.
    const std::string rows =
        std::string("\x00\x01\x02\x03\x04\x05", 6) + std::string("\x02\x01\x01\x01\x01\x01", 6);
    // The rows are compressed with their leading tag bytes as plain data; no encoder applies a
    // predictor here, so the prediction seen below is the decoder's work alone.
    const std::string flate = EncodeChain(rows, {"Fl"});
    // The factory returns the outermost filter, so a prediction filter stacked on the Flate filter
    // is the object seen here, and a bare Flate filter fails the cast.
    const auto isPrediction = [](const CByteStreamPtr& filter) {
        return dynamic_cast<ZAZ::CPredictionDecodeFilter*>(filter.Get()) != nullptr;
    };

    EXPECT_FALSE(isPrediction(DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(1)}})})));
    // Columns alone does not ask for prediction, since an absent Predictor counts as 1.
    EXPECT_FALSE(isPrediction(DecodeChain(flate, {"Fl"}, {Dictionary({{"Columns", Integer(5)}})})));
    const CByteStreamPtr png =
        DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(12)}, {"Columns", Integer(5)}})});
    EXPECT_TRUE(isPrediction(png));
    // Tag 0 copies the first row, 1 2 3 4 5. Tag 2 adds the byte above to each byte of the second
    // row, so 1 1 1 1 1 becomes 2 3 4 5 6. The two tags are dropped, which leaves 10 of the 12
    // bytes.
    EXPECT_EQ(ReadAll(png), std::string("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06", 10));
    // A predictor of 0 or below still stacks a filter, which delivers nothing.
    const CByteStreamPtr zero = DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(0)}})});
    EXPECT_TRUE(isPrediction(zero));
    EXPECT_EQ(ReadAll(zero), "");
}

TEST(FilterFactory, CryptPassesTheStreamOnlyForTheIdentityFilter) {
    const CByteStreamPtr source = Memory("plain");
    // The comparison is between pointers: the source itself comes back, not a filter around it.
    // Absent parameters mean the same as the name Identity, while another name gives null.
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, nullptr), source);
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, Dictionary({{"Name", Name("Identity")}})),
              source);
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, Dictionary({{"Name", Name("StdCF")}})),
              nullptr);
}

TEST(FilterFactory, EncodersOfTheGeneralFiltersEmptyTheParameters) {
    for (const char* name : {"AHx", "A85", "RL", "LZW", "FlateDecode"}) {
        // The encoder sets the caller's pointer to null, so the dictionary is made anew in each
        // round. Null parameters tell the caller that the coded data need none for decoding.
        CObjectPtr parms = Dictionary({{"Predictor", Integer(12)}});
        EXPECT_NE(CFilter::CreateEncodeFilter(Memory(""), name, nullptr, parms), nullptr);
        EXPECT_EQ(parms, nullptr) << name;
    }
    // Crypt can be asked for when decoding but has no encoder, and a refusal leaves the caller's
    // parameters in place.
    CObjectPtr parms = Dictionary({});
    EXPECT_EQ(CFilter::CreateEncodeFilter(Memory(""), "Crypt", nullptr, parms), nullptr);
    EXPECT_NE(parms, nullptr);
}

TEST(FilterFactory, BadInputDecodesWithoutCrashing) {
    // Parameters of the wrong type count as absent: a bare Flate filter.
    const std::string flate = EncodeChain("payload", {"Fl"});
    for (const CObjectPtr& parms : {Integer(7), Name("Predictor"), CObjectPtr(new CArrayObject)}) {
        const CByteStreamPtr decoded = DecodeChain(flate, {"Fl"}, {parms});
        EXPECT_EQ(ReadAll(decoded), "payload");
    }
    // A predictor of the wrong type reads as 0.
    EXPECT_EQ(ReadAll(DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Name("PNG")}})})), "");

    // Damaged data is reported to the stream object; what came before is
    // delivered.
    const CObjectPtr object(new CRecordingObject);
    // This refers to the list inside object, which is used for both streams below, so the counts
    // add up: one report after the Flate data, two after the hexadecimal data.
    auto& codes = Recording(object).m_codes;
    // The bytes 78 9C are a valid zlib header. The FF after them announces a block of the reserved
    // type 3, so inflating fails before it has produced a byte.
    const CByteStreamPtr decoded = DecodeChain("\x78\x9C\xFF\xFF\xFF\xFF", {"Fl"}, {}, object);
    EXPECT_EQ(ReadAll(decoded), "");
    EXPECT_EQ(codes.size(), 1u);
    // A hexadecimal stream ends at its first bad digit; the odd digit before
    // it counts as followed by 0.
    const CByteStreamPtr hex = DecodeChain("41 4G 42", {"AHx"}, {}, object);
    // The digits 41 give A. The 4 is followed by G, so it is completed to 40, which is the
    // character @, and the 42 behind the bad digit is not decoded.
    EXPECT_EQ(ReadAll(hex), "A@");
    EXPECT_EQ(codes.size(), 2u);
}

// ---------------------------------------------------------------- image filters

// A name that plays a numbered object.
class CNumberedName : public CNameObject {
public:
    // With the number of the image that holds it, such a name looks like a colour space that
    // refers back to its own image.
    CNumberedName(const char* name, int number) : CNameObject(name), m_number(number) {}
    int OnGetObjNumber() const override { return m_number; }

private:
    int m_number;
};

// The result is a CRecordingObject, so it may be passed to Recording. It describes an image but
// holds no samples; callers pass those separately, and pass null as colorSpace for an image
// without one.
CObjectPtr Image(int width, int height, int bits, const CObjectPtr& colorSpace, int number = 0) {
    const CObjectPtr image(new CRecordingObject(number));
    image->AddEntry("Width", Integer(width));
    image->AddEntry("Height", Integer(height));
    image->AddEntry("BitsPerComponent", Integer(bits));
    image->AddEntry("ColorSpace", colorSpace);
    return image;
}

// What the encoder of name makes of samples for image; empty when the factory
// refuses.
std::string EncodeImage(const char* name, const CObjectPtr& image, const std::string& samples,
                        CObjectPtr& parms) {
    // The encoder lives in the inner scope so that it is released, and has written its last bytes,
    // before the stored data are read.
    const CByteStreamPtr stored(new ZAZ::CMemoryStream);
    {
        const CByteStreamPtr encoder = CFilter::CreateEncodeFilter(stored, name, image, parms);
        if (!encoder || !encoder->IsValid()) return "";
        encoder->WriteAll(reinterpret_cast<const unsigned char*>(samples.data()),
                          static_cast<unsigned long>(samples.size()));
    }
    stored->Reset();
    return ReadAll(stored);
}

std::string EncodeImage(const char* name, const CObjectPtr& image, const std::string& samples) {
    CObjectPtr parms;
    return EncodeImage(name, image, samples, parms);
}

TEST(FilterFactory, FaxRowCountFollowsTheImageOnlyWithoutEndOfBlock) {
    // A row of 8 pixels at one bit takes one byte, so 3 rows make a length of 3. That length is
    // known only when EndOfBlock is false; otherwise the data mark their own end and the filter
    // answers -1, even with Rows given.
    const CObjectPtr image = Image(8, 3, 1, Name("DeviceGray"));
    const auto length = [&](const CObjectPtr& parms) {
        return CFilter::CreateDecodeFilter(Memory(std::string(1, '\0')), "CCF", image, parms)->GetLength();
    };
    EXPECT_EQ(length(Dictionary({{"Columns", Integer(8)}, {"EndOfBlock", new CBooleanObject(false)}})), 3);
    EXPECT_EQ(length(Dictionary({{"Columns", Integer(8)}})), -1);
    EXPECT_EQ(length(Dictionary({{"Columns", Integer(8)}, {"Rows", Integer(2)}})), -1);

    // Written rows decode back; the given parameters are kept as they are.
    const std::string rows("\xF0\x0F\xAA", 3);
    CObjectPtr parms = Dictionary({{"K", Integer(-1)}, {"Columns", Integer(8)}});
    // Keeps the pointer handed in, so the check after encoding shows that the fax encoder neither
    // cleared nor replaced the parameters, which the decoder needs again for K and Columns.
    const CObjectPtr given = parms;
    const std::string coded = EncodeImage("CCITTFaxDecode", image, rows, parms);
    EXPECT_EQ(parms, given);
    EXPECT_EQ(ReadAll(DecodeChain(coded, {"CCF"}, {parms}, image)), rows);
}

// The same JPEG data are decoded under different image dictionaries and parameters, so a change in
// colour can come only from those. An explicit ColorTransform of 0 wins over the RGB colour space.
TEST(FilterFactory, JpegColourTransformComesFromParametersOrColourSpace) {
    std::string red;
    // The length 3 is given because the text contains zero bytes, which would otherwise end it.
    // The 64 pixels make 192 bytes.
    for (int i = 0; i < 64; ++i) red.append("\xFF\x00\x00", 3);
    const std::string jpeg = EncodeImage("DCTDecode", Image(8, 8, 8, Name("DeviceRGB")), red);
    ASSERT_FALSE(jpeg.empty());
    const CObjectPtr emptyParms;
    const struct {
        const char* label;
        CObjectPtr image;
        CObjectPtr parms;
        // Tells whether the YCbCr transform is undone. Without that, red comes out as its stored
        // components, about 76, 85 and 255, and fails both limits used below.
        bool red;
        size_t reports;
    } cases[] = {
        {"RGB image", Image(8, 8, 8, Name("DeviceRGB"), 7), emptyParms, true, 0},
        {"direct RGB image", Image(8, 8, 8, Name("DeviceRGB")), emptyParms, true, 0},
        {"parameters without transform", Image(8, 8, 8, Name("DeviceRGB"), 7), Dictionary({}), true, 0},
        {"transform 0", Image(8, 8, 8, Name("DeviceRGB"), 7), Dictionary({{"ColorTransform", Integer(0)}}),
         false, 0},
        {"CMYK image", Image(8, 8, 8, Name("DeviceCMYK"), 7), emptyParms, false, 0},
        {"no colour space", Image(8, 8, 8, nullptr, 7), emptyParms, true, 0},
        {"colour space is the image", Image(8, 8, 8, new CNumberedName("DeviceRGB", 7), 7), emptyParms, false,
         1},
        {"direct image without colour space", Image(8, 8, 8, nullptr), emptyParms, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string pixels = ReadAll(DecodeChain(jpeg, {"DCT"}, {c.parms}, c.image));
        // The size must hold before single bytes are looked at. JPEG is lossy, so the colour is
        // then tested against wide limits and not for exact values.
        ASSERT_EQ(pixels.size(), red.size());
        const bool isRed =
            static_cast<unsigned char>(pixels[0]) > 200 && static_cast<unsigned char>(pixels[1]) < 60;
        EXPECT_EQ(isRed, c.red);
        EXPECT_EQ(Recording(c.image).m_codes.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(Recording(c.image).m_codes[0], 0x83410617u);
        }
    }
}

// Data without Adobe marker whose components are labelled 'R', 'G', 'B'
// hold RGB: without /ColorTransform they decode as djpeg decodes them (PIL
// agrees, tests/data/dct/make-fixtures.sh), and only an explicit 1 applies
// the YCbCr transform.
TEST(FilterFactory, JpegComponentsLabelledRGBAreRGB) {
    const auto read = [](const char* name) {
        std::ifstream file(CVRN_TEST_DATA_DIR + "/dct/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string jpeg = read("rgb-labelled.jpg");
    const std::string ppm = read("rgb-labelled-djpeg.ppm");
    // The picture has 16 x 8 pixels of 3 bytes, 384 in all, after a text header. A file that is
    // absent or too short stops the test here, before the subtraction below could wrap around.
    ASSERT_GT(ppm.size(), 16u * 8 * 3);
    const std::string djpeg = ppm.substr(ppm.size() - 16 * 8 * 3);
    const CObjectPtr emptyParms;
    for (const CObjectPtr& parms : {emptyParms, Dictionary({})})
        EXPECT_EQ(ReadAll(DecodeChain(jpeg, {"DCT"}, {parms}, Image(16, 8, 8, Name("DeviceRGB"), 7))), djpeg);
    const std::string transformed =
        ReadAll(DecodeChain(jpeg, {"DCT"}, {Dictionary({{"ColorTransform", Integer(1)}})},
                            Image(16, 8, 8, Name("DeviceRGB"), 7)));
    // Equal sizes with different bytes show that the explicit 1 changed the colours and did not
    // just make decoding fail.
    EXPECT_EQ(transformed.size(), djpeg.size());
    EXPECT_NE(transformed, djpeg);
}

TEST(FilterFactory, JpegEncoderRefusesWhatItCannotCode) {
    // A DeviceN space with two colorants gives two components per pixel. The other refused images
    // have 16 bits per component or a Pattern space, while G is accepted as the short form of
    // DeviceGray.
    const CObjectPtr twoColorants(new CArrayObject);
    twoColorants->Add(Name("DeviceN"));
    const CObjectPtr names(new CArrayObject);
    names->Add(Name("Cyan"));
    names->Add(Name("Black"));
    twoColorants->Add(names);
    CObjectPtr parms = Dictionary({{"Quality", Integer(50)}});
    for (const CObjectPtr& image :
         {Image(2, 2, 16, Name("DeviceGray")), Image(2, 2, 8, twoColorants), Image(2, 2, 8, Name("Pattern"))})
        EXPECT_EQ(CFilter::CreateEncodeFilter(Memory(""), "DCTDecode", image, parms), nullptr);
    EXPECT_NE(CFilter::CreateEncodeFilter(Memory(""), "DCTDecode", Image(2, 2, 8, Name("G")), parms),
              nullptr);
    // One dictionary went through all four calls and is still set, so neither the refusals nor the
    // accepted image cleared it, unlike the general filters.
    EXPECT_NE(parms, nullptr);
}

// A global-segments stream: a dictionary that answers its decoded bytes.
class CGlobalsObject : public CDictionaryObject {
public:
    explicit CGlobalsObject(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool OnIsStream() override { return true; }
    // Each call makes a new stream over the bytes, so a second reader starts at the beginning
    // again.
    CByteStreamPtr OnGetDecodedStream() override { return Memory(m_bytes); }

private:
    std::string m_bytes;
};

TEST(FilterFactory, JbigGlobalsEncodedAsImagesAreRefused) {
    // At one bit per pixel a row of 16 pixels takes 2 bytes, so two rows take 4.
    const std::string rows(2 * 2, '\xFF');
    const CObjectPtr image = Image(16, 2, 1, Name("DeviceGray"));
    // Starts as a real dictionary so that the null check below proves the encoder cleared it.
    CObjectPtr encodeParms = Dictionary({});
    const std::string page = EncodeImage("JBIG2Decode", image, rows, encodeParms);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(encodeParms, nullptr);

    // Global segments that are no JBIG2 data break the page.
    const CObjectPtr broken(new CGlobalsObject("not a segment"));
    EXPECT_FALSE(
        DecodeChain(page, {"JBIG2Decode"}, {Dictionary({{"JBIG2Globals", broken}})}, image)->IsValid());
    // Decoding with broken globals may have left reports; clearing them makes the count at the end
    // cover the refusals alone.
    Recording(image).m_codes.clear();

    // Refused, they are not read: the page decodes on its own.
    for (const CObjectPtr& filter : {Name("DCTDecode"), CObjectPtr(new CArrayObject)}) {
        if (filter->IsArray()) {
            filter->Add(Name("FlateDecode"));
            filter->Add(Name("JPXDecode"));
        }
        const CObjectPtr globals(new CGlobalsObject("not a segment"));
        globals->AddEntry("Filter", filter);
        const CByteStreamPtr decoded =
            DecodeChain(page, {"JBIG2Decode"}, {Dictionary({{"JBIG2Globals", globals}})}, image);
        EXPECT_EQ(ReadAll(decoded), rows);
    }
    // One report for each of the two rounds, both with the same code.
    EXPECT_EQ(Recording(image).m_codes, std::vector<TPDFErrorCode>(2, 0x80410609));

    // A handler that wants no errors hears nothing.
    const CObjectPtr quiet = Image(16, 2, 1, Name("DeviceGray"));
    Recording(quiet).m_handler.SetReportThreshold(0xFFFFFFFF);
    const CObjectPtr globals(new CGlobalsObject(""));
    globals->AddEntry("Filter", Name("JBIG2Decode"));
    DecodeChain(page, {"JBIG2Decode"}, {Dictionary({{"JBIG2Globals", globals}})}, quiet);
    EXPECT_TRUE(Recording(quiet).m_codes.empty());
}

TEST(FilterFactory, JpegTwoThousandPaletteCompletesTheImageDictionary) {
    std::string palette;
    // Entry i is the colour 16i, 255 - i, 64; entry 2, for example, is 32, 253, 64. The 16 entries
    // of 3 bytes make the 48 bytes passed on below.
    for (int i = 0; i < 16; ++i) palette += {static_cast<char>(i * 16), static_cast<char>(255 - i), '\x40'};
    const CObjectPtr indexed(new CArrayObject);
    indexed->Add(Name("Indexed"));
    indexed->Add(Name("DeviceRGB"));
    // Indexed takes the highest index, not the number of entries, so 16 colours give 15.
    indexed->Add(Integer(15));
    indexed->Add(new CStringObject(reinterpret_cast<const unsigned char*>(palette.data()), 48));
    std::string indices;
    for (int i = 0; i < 16; ++i) indices += static_cast<char>(i);
    const std::string coded = EncodeImage("JPXDecode", Image(4, 4, 8, indexed), indices);
    ASSERT_FALSE(coded.empty());

    // The dictionary starts empty, so the ColorSpace and BitsPerComponent found in it afterwards
    // were added by creating and reading the filter.
    const CObjectPtr bare(new CRecordingObject);
    const CByteStreamPtr decoded = DecodeChain(coded, {"JPXDecode"}, {}, bare);
    ASSERT_TRUE(decoded->IsValid());
    // The decoder delivers palette indices and does not expand them to colours; the palette
    // reaches the reader through the ColorSpace entry.
    EXPECT_EQ(ReadAll(decoded), indices);
    const CObjectPtr colorSpace = bare->GetEntry("ColorSpace");
    ASSERT_TRUE(colorSpace && colorSpace->IsArray());
    EXPECT_TRUE(colorSpace->GetAt(0)->NameIs("Indexed"));
    EXPECT_TRUE(colorSpace->GetAt(1)->NameIs("DeviceRGB"));
    EXPECT_EQ(colorSpace->GetAt(2)->GetIntegerValue(), 15);
    const CString& lookup = colorSpace->GetAt(3)->GetStringValue();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.GetData()), lookup.GetLength()), palette);
    EXPECT_EQ(bare->GetEntry("BitsPerComponent")->GetIntegerValue(), 8);
    EXPECT_TRUE(Recording(bare).m_codes.empty());

    // An image that has both keeps them.
    const CObjectPtr described = Image(4, 4, 8, Name("DeviceGray"));
    DecodeChain(coded, {"JPXDecode"}, {}, described);
    EXPECT_TRUE(described->GetEntry("ColorSpace")->NameIs("DeviceGray"));

    // Data that is no JPEG 2000 is reported and gives an invalid filter.
    const CObjectPtr broken(new CRecordingObject);
    EXPECT_FALSE(DecodeChain("not a codestream", {"JPXDecode"}, {}, broken)->IsValid());
    EXPECT_FALSE(Recording(broken).m_codes.empty());
    // Data that cannot be decoded must not leave a colour space behind in the image dictionary.
    EXPECT_EQ(broken->GetEntry("ColorSpace"), nullptr);
}

// ---------------------------------------------------------------- files being validated

std::vector<TPDFErrorCode> RecordedCodes(const Testing::CFakeFile& file) {
    std::vector<TPDFErrorCode> codes;
    for (int i = 0; i < file.m_recorder.GetCount(); ++i) codes.push_back(file.m_recorder.GetError(i).code);
    return codes;
}

bool Has(const std::vector<TPDFErrorCode>& codes, TPDFErrorCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// An RGB image of 8 × 8 red pixels as object 7 of file.
CObjectPtr RedImageObject(Testing::CFakeFile& file) {
    // The image belongs to the file under number 7, which is how reports made for it find the
    // file's recorder. Only the dictionary is made here; the red pixels come from RedJpeg.
    file.Add(7, 700, [] { return Image(8, 8, 8, Name("DeviceRGB")); });
    return file.GetObject(7, 0);
}

std::string RedJpeg() {
    std::string red;
    for (int i = 0; i < 64; ++i) red.append("\xFF\x00\x00", 3);
    return EncodeImage("DCTDecode", Image(8, 8, 8, Name("DeviceRGB")), red);
}

// A segment report is expected only when the data are cut and the file is validated against a
// PDF/A level. The hexadecimal case makes the check read from another filter instead of from
// memory.
TEST(FilterFactory, JpegSegmentsAreCheckedOnlyForPdfA) {
    const std::string jpeg = RedJpeg();
    const std::string hex = EncodeChain(jpeg, {"AHx"});
    // Cut inside the entropy-coded data: no end of image.
    const std::string cut = jpeg.substr(0, jpeg.size() - 8);
    const struct {
        const char* label;
        TPDFCompliance compliance;
        std::string stored;
        std::vector<const char*> names;
        bool missingSegment;
    } cases[] = {
        {"whole data, PDF/A", ePDFA2b, jpeg, {"DCT"}, false},
        {"whole data read through a hex filter, PDF/A", ePDFA1b, hex, {"AHx", "DCT"}, false},
        {"cut data, PDF/A", ePDFA2b, cut, {"DCT"}, true},
        {"cut data, not PDF/A", ePDF17, cut, {"DCT"}, false},
        {"cut data, not validated", ePDFUnknown, cut, {"DCT"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new file for each case starts with an empty recorder, so no report carries over.
        Testing::CFakeFile file;
        file.SetValidateCompliance(c.compliance, false);
        const CObjectPtr image = RedImageObject(file);
        // The check leaves the data where the decoder reads them.
        const std::string unchecked =
            ReadAll(DecodeChain(c.stored, c.names, {}, Image(8, 8, 8, Name("DeviceRGB"))));
        EXPECT_EQ(ReadAll(DecodeChain(c.stored, c.names, {}, image)), unchecked);
        // The size is 8 x 8 x 3 bytes, for the cut data too: the decoder still delivers a full
        // picture, so damage shows only in the report.
        EXPECT_EQ(unchecked.size(), 192u);
        EXPECT_EQ(Has(RecordedCodes(file), 0x0041862C), c.missingSegment);
    }
}

TEST(FilterFactory, JpegDataReadOnlyOnceAreCachedForTheCheck) {
    const std::string jpeg = RedJpeg();
    const std::string cut = jpeg.substr(0, jpeg.size() - 8);
    for (const std::string& data : {jpeg, cut}) {
        // A pipe delivers its bytes once and cannot be sought.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // All data are written before anything reads them, so they must fit into the pipe's buffer
        // or the call would block. These small pictures do.
        ASSERT_EQ(write(ends[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        // The reader sees the end of the data only once the writing end is closed; left open,
        // reading would wait for more.
        close(ends[1]);
        const CByteStreamPtr once(new ZAZ::CFileStream(ends[0], ZAZ::CFileStream::eRead, false));
        Testing::CFakeFile file;
        file.SetValidateCompliance(ePDFA2b, false);
        const CObjectPtr image = RedImageObject(file);
        // DecodeChain would start from a memory stream, which can be read again, so the factory is
        // called directly on the pipe. The result must equal decoding from memory, which shows
        // that the check did not use up the bytes.
        const CByteStreamPtr decoded = CFilter::CreateDecodeFilter(once, "DCT", image, nullptr);
        EXPECT_EQ(ReadAll(decoded),
                  ReadAll(DecodeChain(data, {"DCT"}, {}, Image(8, 8, 8, Name("DeviceRGB")))));
        EXPECT_EQ(Has(RecordedCodes(file), 0x0041862C), data.size() != jpeg.size());
    }
}

TEST(FilterFactory, ReportsOfValidationReachTheFile) {
    Testing::CFakeFile file;
    file.SetValidateCompliance(ePDFA2b, true);
    const CObjectPtr image = RedImageObject(file);

    // JBIG2 globals coded as an image.
    const CObjectPtr globals(new CGlobalsObject(""));
    globals->AddEntry("Filter", Name("DCTDecode"));
    // The returned filter is dropped unread: the report comes from looking at the Filter entry of
    // the globals while the filter is created, so neither page nor globals need any bytes.
    DecodeChain("", {"JBIG2Decode"}, {Dictionary({{"JBIG2Globals", globals}})}, image);
    EXPECT_TRUE(Has(RecordedCodes(file), 0x80410609));

    // Data that are no JPEG 2000 have no channels to count.
    DecodeChain("not a codestream", {"JPXDecode"}, {}, image);
    EXPECT_TRUE(Has(RecordedCodes(file), 0x00418613));
}

TEST(EncodedStreamValue, UnknownFilterIsReportedToTheOwnersFile) {
    Testing::CFakeFile file;
    file.Add(4, 400, [] { return CObjectPtr(new CDictionaryObject); });
    // The owner is taken from the file, so that a report made on its behalf reaches that file's
    // recorder.
    const CObjectPtr owner = file.GetObject(4, 0);
    const CObjectPtr stream(new CEncodedStreamObject(Memory("x"), "XYZDecode", owner, nullptr));
    const CByteStreamPtr target(new ZAZ::CMemoryStream);
    EXPECT_EQ(stream->GetSinkFilter(target), nullptr);
    // The second request fails like the first, yet the list below holds a single code: the unknown
    // filter is reported once, not once per request.
    EXPECT_EQ(stream->GetSinkFilter(target), nullptr);
    EXPECT_EQ(RecordedCodes(file), std::vector<TPDFErrorCode>{0x80410201});
    // A failed request must not name the unusable filter in the owner's dictionary.
    EXPECT_EQ(owner->GetEntry("Filter"), nullptr);
}

TEST(FilterFactory, JbigGlobalsAreDecodedFromTheirNumberedStream) {
    // A page that refers to symbols of its global segments: the filter seed
    // holds 30 bytes of globals, then the page.
    const std::string seed = FileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" /
                                       "corpus" / "filters" / "jbig2-globals")
                                 .substr(4);
    const std::string globals = seed.substr(0, 30), page = seed.substr(30);
    // The page alone must fail, or its success below would not prove that the globals were used.
    ASSERT_FALSE(DecodeChain(page, {"JBIG2Decode"}, {})->IsValid());

    Testing::CFakeFile file;
    file.Add(9, 900, [] { return Dictionary({{"Filter", Name("FlateDecode")}}); });
    const CObjectPtr stream = file.GetObject(9, 0);
    ASSERT_TRUE(stream->Load());
    // The globals are stored Flate coded to match the Filter entry of object 9, so the page can
    // decode only if the factory reads them through that filter and not as raw bytes.
    stream->SetStreamObject(new CStreamObject(Memory(EncodeChain(globals, {"Fl"}))));
    // The page is 37 x 23 pixels; an image narrower than its page refuses it.
    const CObjectPtr parms = Dictionary({{"JBIG2Globals", stream}});
    const CByteStreamPtr decoded = DecodeChain(page, {"JBIG2Decode"}, {parms}, Image(37, 23, 1, nullptr));
    EXPECT_TRUE(decoded->IsValid());
    EXPECT_FALSE(ReadAll(decoded).empty());
    // One pixel less than the page's width of 37 is enough for an invalid filter, though the
    // globals are the same.
    EXPECT_FALSE(DecodeChain(page, {"JBIG2Decode"}, {parms}, Image(36, 23, 1, nullptr))->IsValid());
}

}  // namespace
}  // namespace PDF
