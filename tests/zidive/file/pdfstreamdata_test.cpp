// Decoding and encoding the data of numbered stream objects.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "file/pdfindirect.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CFakeFile;
using Testing::CLogCapture;
using Testing::Memory;
using Testing::ReadAll;

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

// The order of the names is the order of decoding: the first filter is applied to the stored
// bytes, the next to its result.
CObjectPtr Names(std::initializer_list<const char*> names) {
    CObjectPtr array = new CArrayObject();
    for (const char* name : names) array->Add(Name(name));
    return array;
}

// Lists the recorded codes in index order, repeating a code as often as it was counted. An entry
// with nCount 2 yields two equal elements, so a comparison checks the number of reports as well as
// their kind.
std::vector<TPDFErrorCode> Codes(CErrorRecorder& recorder) {
    std::vector<TPDFErrorCode> codes;
    recorder.Sort(CErrorRecorder::eByIndex);
    for (int i = 0; i < recorder.GetCount(); ++i)
        codes.insert(codes.end(), recorder.GetError(i).nCount, recorder.GetError(i).code);
    return codes;
}

// Hexadecimal text closed by its end mark. The bytes it spells are themselves compressed, so the
// two filters succeed in one order and not in the other.
constexpr char kHelloFlateHex[] = "789ccb48cdc9c957282e294a4dcc05001ebb04c1>";

TEST(StreamData, DecodesThroughTheFiltersTheDictionaryNames) {
    struct Case {
        const char* name;
        const char* key;
        CObjectPtr filter;
        std::string data;
        TPDFCompliance validated;
        std::optional<std::string> decoded;  // none: no data
        std::vector<TPDFErrorCode> reports;
    };
    // A stage that is unknown spoils the whole chain: there is no decoded stream, even though the
    // first filter is known. Findings about conformance are different, as the data is still
    // decoded. The abbreviated key and name are reported twice under PDF/A-2b and not at all
    // without validation, and LZW is reported under PDF/A-1b but not under plain PDF 1.7.
    const Case cases[] = {
        {"no filter", nullptr, nullptr, "raw bytes", 0, "raw bytes", {}},
        {"one name", "Filter", Name("ASCIIHexDecode"), "68656C6C6F>", 0, "hello", {}},
        {"array in order",
         "Filter",
         Names({"ASCIIHexDecode", "FlateDecode"}),
         kHelloFlateHex,
         0,
         "hello stream",
         {}},
        {"unknown stage", "Filter", Names({"FlateDecode", "XYZDecode"}), "x", 0, std::nullopt, {0x80410201}},
        {"abbreviation unvalidated", "F", Name("AHx"), "6869>", 0, "hi", {}},
        {"abbreviation under PDF/A", "F", Name("AHx"), "6869>", ePDFA2b, "hi", {0x0041862E, 0x0041862E}},
        {"LZW under PDF/A",
         "Filter",
         Name("LZWDecode"),
         "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01",
         ePDFA1b,
         "-----A---B",
         {0x00418608}},
        {"LZW under plain PDF",
         "Filter",
         Name("LZWDecode"),
         "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01",
         ePDF17,
         "-----A---B",
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CFakeFile file;
        file.SetValidateCompliance(test.validated, false);
        file.AddStream(
            1, 10,
            [&test] {
                // Without a key the dictionary stays empty, and the stored bytes must come through
                // unchanged.
                CObjectPtr dictionary = new CDictionaryObject();
                if (test.key != nullptr) dictionary->AddEntry(test.key, test.filter);
                return dictionary;
            },
            test.data);
        CObjectPtr object = file.GetObject(1, 0);
        EXPECT_TRUE(object->IsStream());
        CByteStreamPtr decoded = object->GetDecodedStream();
        // Presence is compared first, so that a case expecting no data fails when a stream
        // appears, and the other way round, without reading through null.
        EXPECT_EQ(decoded != nullptr, test.decoded.has_value());
        if (decoded != nullptr && test.decoded) {
            EXPECT_EQ(ReadAll(decoded), *test.decoded);
        }
        EXPECT_EQ(Codes(file.m_recorder), test.reports);
    }
}

TEST(StreamData, InlineImagesMayUseAbbreviations) {
    CFakeFile file;
    file.SetValidateCompliance(ePDFA2b, false);
    CObjectPtr image = new CIndirectObject(CIndirectObject::eSpecialInlineImage, &file, 0);
    // The dictionary has to be set before AddEntry, which puts its entry into the object's value.
    image->SetValueObject(new CDictionaryObject());
    image->AddEntry("F", Name("AHx"));
    image->SetStreamObject(new CStreamObject(Memory("6869>")));
    EXPECT_EQ(ReadAll(image->GetDecodedStream()), "hi");
    // The same key and filter under the same conformance give two reports for a numbered stream in
    // the table above; the kind of object makes the difference.
    EXPECT_EQ(file.m_recorder.GetCount(), 0);
}

TEST(StreamData, EncodeFilterWritesNewDataAndNamesTheFilter) {
    CFakeFile file;
    file.AddStream(
        1, 10,
        [] {
            CObjectPtr dictionary = new CDictionaryObject();
            dictionary->AddEntry("Filter", Name("ASCIIHexDecode"));
            dictionary->AddEntry("Length", new CIntegerObject(11));
            return dictionary;
        },
        "68656C6C6F>");
    CObjectPtr object = file.GetObject(1, 0);
    {
        // The sink is released at the end of this block, before the object is examined, so the
        // encoder has finished its output by then.
        CByteStreamPtr sink = object->GetEncodeFilter("FlateDecode", nullptr);
        ASSERT_NE(sink, nullptr);
        sink->Write(reinterpret_cast<const unsigned char*>("new data"), 8);
    }
    EXPECT_TRUE(object->IsDirty());
    EXPECT_TRUE(object->GetEntry("Filter")->NameIs("FlateDecode"));
    // The old Length of 11 counted the characters of the replaced data and must not survive the
    // change.
    EXPECT_EQ(object->GetEntry("Length"), nullptr);
    // The stored stream is rewound because its position need not be at the start after writing.
    CByteStreamPtr stored = object->GetStream();
    stored->Reset();
    EXPECT_NE(ReadAll(stored), "new data");  // encoded
    EXPECT_EQ(ReadAll(object->GetDecodedStream()), "new data");

    // Without a filter the data is stored as written; an unknown filter
    // falls back to that and is reported.
    for (const char* filter : {static_cast<const char*>(nullptr), "XYZDecode"}) {
        CByteStreamPtr sink = object->GetEncodeFilter(filter, nullptr);
        sink->Write(reinterpret_cast<const unsigned char*>("plain"), 5);
        // Releasing the sink finishes the data before it is read back. The unknown filter also
        // supplies a sink, so callers can write in either case.
        sink = nullptr;
        EXPECT_EQ(object->GetIndex("Filter"), -1);
        EXPECT_EQ(ReadAll(object->GetDecodedStream()), "plain");
    }
    // One code for two rounds: asking for no filter is not an error, asking for an unknown one is.
    EXPECT_EQ(Codes(file.m_recorder), std::vector<TPDFErrorCode>{0x80410201});

    // A new object without value gets a dictionary.
    CObjectPtr created = file.CreateObject(0, 0, kNoObjectStream);
    // The temporary sink is gone at the end of this statement, so the data is complete when the
    // next line looks at the object.
    created->GetEncodeFilter(nullptr, nullptr)->Write(reinterpret_cast<const unsigned char*>("x"), 1);
    EXPECT_TRUE(created->IsDictionary() && created->IsStream());
}

TEST(StreamData, EncodeKeepsTheSourceUntilWritingAndWarnsWithoutOutput) {
    CLogCapture log;
    CFakeFile file;
    CObjectPtr object = file.CreateObject(0, 0, kNoObjectStream);
    // Without an output stream Encode still succeeds: it logs a warning, names the filter and
    // keeps the source, which then answers as the decoded data.
    EXPECT_TRUE(object->Encode(Memory("source"), "FlateDecode", nullptr));
    EXPECT_EQ(log.Count("Unable to create encode filter, file is not writable."), 1);
    EXPECT_TRUE(object->GetEntry("Filter")->NameIs("FlateDecode"));
    EXPECT_EQ(ReadAll(object->GetDecodedStream()), "source");

    file.SetOutputStream(new ZAZ::CMemoryStream());
    EXPECT_TRUE(object->Encode(Memory("plain"), nullptr, nullptr));
    // The count of warnings stays at 1 now that there is an output stream. Encoding again with an
    // abbreviated name moves the entry to F, and no Filter entry may remain beside it.
    EXPECT_TRUE(object->Encode(Memory("again"), "AHx", nullptr));
    EXPECT_EQ(log.Count("Unable to create encode filter"), 1);
    EXPECT_TRUE(object->GetEntry("F")->NameIs("AHx"));
    EXPECT_EQ(object->GetEntry("Filter"), nullptr);
    file.GetXRefTable().Clear();  // the encoded stream refers back to its object
}

}  // namespace
}  // namespace PDF
