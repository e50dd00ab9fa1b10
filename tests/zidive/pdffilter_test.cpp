/*
 * Drives the decode and encode factories of CFilter over memory streams and compares the bytes
 * that come out. EncodeChain and DecodeChain take the same list of names: the decoder of the first
 * name reads the stored bytes and each later one reads from the decoder before it, and the
 * encoders are stacked to suit that order. Parameters are small dictionaries built in place, and
 * damage in the data shows in the codes that a CRecordingObject collects.
 */
#include "zidive/pdffilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterprediction.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Memory;
using Testing::ReadAll;

// A dictionary value that keeps the codes reported to it.
class CRecordingObject : public CDictionaryObject {
public:
    // The error belongs to this method, so the code is copied out before the delete.
    void OnReportError(ZAZ::CContextError* error) override {
        m_codes.push_back(error->GetErrorCode());
        delete error;
    }
    std::vector<TPDFErrorCode> m_codes;
};

// An empty list gives a dictionary without entries, which the tests use as a case apart from a
// null pointer.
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
    CByteStreamPtr current = Memory(stored);
    // The loop ends at the first name that yields no filter, and the result is then null. Names
    // beyond the end of parms get null parameters, so {} serves a chain of any length.
    for (size_t i = 0; i < names.size() && current; ++i)
        current =
            CFilter::CreateDecodeFilter(current, names[i], object, i < parms.size() ? parms[i] : nullptr);
    return current;
}

// Encodes so that decoding through the names in order gives data back.
std::string EncodeChain(const std::string& data, const std::vector<const char*>& names) {
    const CByteStreamPtr stored(new ZAZ::CMemoryStream);
    {
        // The store lies at the bottom and each encoder writes into the one below it. For {"AHx",
        // "Fl"} the data enters the Fl encoder, goes on to AHx and then to the store, so decoding
        // has to begin with AHx.
        std::vector<CByteStreamPtr> stack{stored};
        for (const char* name : names) {
            // A fresh null pointer for each name, as the factory takes it by reference and may
            // change it.
            CObjectPtr parms;
            stack.push_back(CFilter::CreateEncodeFilter(stack.back(), name, nullptr, parms));
            if (!stack.back()) return "(no encode filter)";
        }
        stack.back()->WriteAll(reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<unsigned long>(data.size()));
        while (stack.size() > 1) stack.pop_back();  // the outermost encoder finishes first
    }
    // Only now are the bytes complete: the block above has released the encoders, which still
    // write when they finish. The stream then goes back to its start for reading.
    stored->Reset();
    return ReadAll(stored);
}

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
        // Only the creation of a filter is tested; nothing is read from it, so "x" need not be
        // valid data for any of the names.
        EXPECT_EQ(CFilter::CreateDecodeFilter(Memory("x"), c.name, nullptr, nullptr) != nullptr, c.known);
    }
    EXPECT_FALSE(CFilter::IsAbbreviation(nullptr));
    EXPECT_EQ(CFilter::CreateDecodeFilter(Memory("x"), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFilter::CreateDecodeFilter(nullptr, "Fl", nullptr, nullptr), nullptr);
}

TEST(FilterFactory, ChainsDecodeWhatTheyEncode) {
    const std::string data = "BT /F1 12 Tf 72 712 Td (A chain of filters, a chain of filters) Tj ET\n";
    const struct {
        std::vector<const char*> names;
        // Used for decoding only. EncodeChain gets no parameters, so the values here must be ones
        // that change nothing, such as Predictor 1 or EarlyChange 1, the default for LZW.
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

TEST(FilterFactory, PredictorIsStackedOnlyForAPredictorOtherThanOne) {
    // Two rows of five bytes, the second PNG "Up" coded.
    const std::string rows =
        std::string("\x00\x01\x02\x03\x04\x05", 6) + std::string("\x02\x01\x01\x01\x01\x01", 6);
    const std::string flate = EncodeChain(rows, {"Fl"});
    const auto isPrediction = [](const CByteStreamPtr& filter) {
        return dynamic_cast<ZAZ::CPredictionDecodeFilter*>(filter.Get()) != nullptr;
    };

    EXPECT_FALSE(isPrediction(DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(1)}})})));
    // Other prediction parameters, here Columns, do not bring in the prediction filter without a
    // Predictor entry.
    EXPECT_FALSE(isPrediction(DecodeChain(flate, {"Fl"}, {Dictionary({{"Columns", Integer(5)}})})));
    const CByteStreamPtr png =
        DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(12)}, {"Columns", Integer(5)}})});
    EXPECT_TRUE(isPrediction(png));
    // The first row has tag 0 and stays 1 2 3 4 5. The second has tag 2, so each byte is added to
    // the one above it: 1 + 1 = 2 up to 1 + 5 = 6. The tags are not delivered, which leaves ten of
    // the twelve bytes.
    EXPECT_EQ(ReadAll(png), std::string("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06", 10));
    // A predictor of 0 or below still stacks a filter, which delivers nothing.
    const CByteStreamPtr zero = DecodeChain(flate, {"Fl"}, {Dictionary({{"Predictor", Integer(0)}})});
    EXPECT_TRUE(isPrediction(zero));
    EXPECT_EQ(ReadAll(zero), "");
}

TEST(FilterFactory, CryptPassesTheStreamOnlyForTheIdentityFilter) {
    const CByteStreamPtr source = Memory("plain");
    // Pointers are compared: the very stream passed in comes back, not a filter around it. Missing
    // parameters count as the identity filter.
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, nullptr), source);
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, Dictionary({{"Name", Name("Identity")}})),
              source);
    EXPECT_EQ(CFilter::CreateDecodeFilter(source, "Crypt", nullptr, Dictionary({{"Name", Name("StdCF")}})),
              nullptr);
}

TEST(FilterFactory, EncodersOfTheGeneralFiltersEmptyTheParameters) {
    for (const char* name : {"AHx", "A85", "RL", "LZW", "FlateDecode"}) {
        // Set anew in each round, so the null found afterwards comes from the factory. A caller
        // that needs the dictionary later has to keep a pointer of its own.
        CObjectPtr parms = Dictionary({{"Predictor", Integer(12)}});
        EXPECT_NE(CFilter::CreateEncodeFilter(Memory(""), name, nullptr, parms), nullptr);
        EXPECT_EQ(parms, nullptr) << name;
    }
    CObjectPtr parms = Dictionary({});
    EXPECT_EQ(CFilter::CreateEncodeFilter(Memory(""), "Crypt", nullptr, parms), nullptr);
    // Where no encoder is made, the parameters stay with the caller.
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
    // Refers to the vector inside the object, so it also shows what later decoders report: one
    // code after the Flate data, two after the hexadecimal data.
    auto& codes = static_cast<CRecordingObject*>(object.Get())->m_codes;
    // 78 9C is a valid zlib header, but the FF after it opens a block of the reserved type 3, so
    // decoding fails before the first byte of output.
    const CByteStreamPtr decoded = DecodeChain("\x78\x9C\xFF\xFF\xFF\xFF", {"Fl"}, {}, object);
    EXPECT_EQ(ReadAll(decoded), "");
    EXPECT_EQ(codes.size(), 1u);
    // A hexadecimal stream ends at its first bad digit; the odd digit before
    // it counts as followed by 0.
    const CByteStreamPtr hex = DecodeChain("41 4G 42", {"AHx"}, {}, object);
    // 41 is "A", the blank is skipped, and the 4 before the G becomes 40, which is "@". The 42
    // after the G is not decoded.
    EXPECT_EQ(ReadAll(hex), "A@");
    EXPECT_EQ(codes.size(), 2u);
}

}  // namespace
}  // namespace PDF
