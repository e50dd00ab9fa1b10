#include "file/pdfobjectstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file/pdfindirect.h"
#include "file/pdfparser.h"
#include "file/pdfxrefstream.h"
#include "pdffile_double.h"
#include "radeze/bsefilterjbig2.h"
#include "stream_support.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"

namespace {

using PDF::CObjectPtr;
using PDF::CObjectStream;
using PDF::Testing::CFakeFile;
using PDF::Testing::CLogCapture;
using PDF::Testing::ParseText;

constexpr int kStreamNumber = 30;

std::string Hex(const unsigned char* bytes, int length, const char* format) {
    std::string out;
    char digits[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, format, bytes[i]);
        out += digits;
    }
    return out;
}

// A file with object stream 30 (dictionary and decoded data given; the data
// stored hex-encoded) and objects 10, 11 and 12 compressed in it.
// With stored set, data are the stored bytes, and the dictionary names the
// filters.
struct TStreamFixture {
    TStreamFixture(std::string dictionary, const std::string& data, bool stored = false) {
        if (!stored) dictionary.insert(dictionary.size() - 2, "/Filter/ASCIIHexDecode");
        file.AddStream(
            kStreamNumber, 100, [this, dictionary] { return ParseText(dictionary, &file); },
            stored ? data
                   : Hex(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                         "%02X") +
                         ">");
        for (int index = 0; index < 3; ++index)
            file.GetXRefTable().AddNewEntry(10 + index, 0, 0, kStreamNumber, index);
        stream.emplace(file.GetObject(kStreamNumber, 0));
    }

    CObjectPtr Load(int number, int index) { return stream->LoadObject(file.GetObject(number, 0), index); }

    CFakeFile file;
    std::optional<CObjectStream> stream;
};

std::string Text(const CObjectPtr& object) {
    const CObjectPtr value = object != nullptr ? object->GetValueObject() : CObjectPtr();
    if (value == nullptr) return "none";
    if (value->IsName()) return value->GetName();
    if (value->IsString())
        return std::string(reinterpret_cast<const char*>(value->GetStringValue().GetData()),
                           value->GetStringValue().GetLength());
    return value->IsDictionary() ? "dictionary" : "other";
}

const char* const kHeader = "10 0 11 6 12 12\n";
const char* const kObjects = "(ten) /Elvn <</A 10 0 R>>";

TEST(ObjectStreamTest, ObjectsParsedFromTheirPlaces) {
    CLogCapture log;
    TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string(kHeader) + kObjects);
    EXPECT_EQ(Text(fixture.Load(11, 1)), "Elvn");
    EXPECT_EQ(Text(fixture.Load(10, 0)), "ten");
    const CObjectPtr twelve = fixture.Load(12, 2);
    ASSERT_EQ(Text(twelve), "dictionary");
    EXPECT_EQ(twelve->GetValueObject()->GetEntry("A").Get(), fixture.file.GetObject(10, 0).Get());
    // The stream was decoded once.
    EXPECT_EQ(log.Count("Loading ObjStm 30."), 1);

    CObjectStream& stream = *fixture.stream;
    ASSERT_EQ(stream.GetCount(), 3);
    EXPECT_EQ(stream.GetStreamNumber(), kStreamNumber);
    int visited = 0;
    for (int index = 0; index < stream.GetCount(); index = stream.GetNext(index), ++visited)
        EXPECT_EQ(stream.GetValue(index).Get(), fixture.file.GetObject(10 + index, 0).Get());
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(stream.GetValue(3), nullptr);
}

TEST(ObjectStreamTest, EntriesThatDoNotHoldTheObject) {
    struct TCase {
        const char* header;
        int number;
        int index;
        const char* log;
    };
    const TCase cases[] = {
        {kHeader, 12, 1, "Object number mismatch in compressed object stream 30: 12 11"},
        {kHeader, 10, 3, "Requested object index 3 exceeds object stream index of object stream 30."},
        {kHeader, 10, -1, "Requested object index -1 exceeds object stream index of object stream 30."},
        // The second pair lacks its offset; the pairs after it are not read.
        {"10 0 11 /X 12 12\n", 11, 1, "Invalid object position in compressed object stream 30"},
        {"10 0 11 /X 12 12\n", 12, 2,
         "Requested object index 2 exceeds object stream index of object stream 30."},
        {"10 0 11 -6 12 12\n", 11, 1, "Invalid object position in compressed object stream 30"},
        // The header ends at First: the offset read is its first digits.
        {"10 0 11 9223372036854775807 12 12\n", 11, 1, "Object stream 30 places objects beyond"},
        {"10 0 11 1000 12 12\n", 11, 1,
         "Failed to parse compressed object 11 at index 1 in object stream 30."},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string(c.header) + kObjects);
        EXPECT_EQ(fixture.Load(c.number, c.index), nullptr) << c.header << c.log;
        EXPECT_EQ(log.Count(c.log), 1) << c.header << c.log;
    }
}

// An object is parsed when it is loaded, not with the others of its stream
// (a file of many streams would hold every value at once); an entry that
// fails is not parsed again.
TEST(ObjectStreamTest, EachObjectIsParsedWhenLoadedAndAFailureOnce) {
    CLogCapture log;
    TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string("10 0 11 -6 12 12\n") + kObjects);
    EXPECT_EQ(Text(fixture.Load(12, 2)), "dictionary");
    EXPECT_EQ(log.Count("Invalid object position in compressed object stream 30"), 0);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(fixture.Load(11, 1), nullptr);
    EXPECT_EQ(log.Count("Invalid object position in compressed object stream 30"), 1);
    EXPECT_EQ(Text(fixture.Load(10, 0)), "ten");
    EXPECT_EQ(log.Count("Loading ObjStm 30."), 1);
}

TEST(ObjectStreamTest, HeaderClaimsBoundedByTheData) {
    struct TCase {
        const char* dictionary;
        int count;  // entries after loading
        const char* log;
        bool loads;  // object 10
    };
    const TCase cases[] = {
        {"<</Type/ObjStm/N 2/First 0>>", 0, "Invalid first object position in compressed object stream 30",
         false},
        // Entries grow with the pairs found before First, not as claimed.
        {"<</Type/ObjStm/N 2147483647/First 16>>", 3, nullptr, true},
        {"<</Type/ObjStm/N -3/First 16>>", 0, nullptr, false},
        {"<</Type/ObjStm/First 16>>", 0, nullptr, false},
        // Without First the offsets count from -1: offset 0 lies before the data.
        {"<</Type/ObjStm/N 2>>", 2, nullptr, false},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture(c.dictionary, std::string(kHeader) + kObjects);
        EXPECT_EQ(fixture.stream->Load(), c.log == nullptr) << c.dictionary;
        EXPECT_EQ(fixture.stream->GetCount(), c.count) << c.dictionary;
        if (c.log != nullptr) {
            EXPECT_EQ(log.Count(c.log), 1) << c.dictionary;
        }
        EXPECT_EQ(fixture.Load(10, 0) != nullptr, c.loads) << c.dictionary;
    }
}

TEST(ObjectStreamTest, DecodedDataAreReadOnlyAsFarAsTheObjects) {
    // A megabyte of values behind the objects that no header pair names is
    // never decoded.
    std::string filler;
    while (filler.size() < (1 << 20)) filler += "null ";
    TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string(kHeader) + kObjects + filler);
    ASSERT_TRUE(fixture.stream->Load());
    EXPECT_LT(fixture.stream->TakeDecodedBytes(), 64 << 10);
    EXPECT_EQ(Text(fixture.Load(12, 2)), "dictionary");
}

TEST(ObjectStreamTest, ExpandingFiltersAndFarOffsetsStopAtTheLimit) {
    struct TCase {
        const char* dictionary;
        std::string stored;
        const char* log;
    };
    const std::string farHeader = "10 " + std::to_string(CObjectStream::kMaxDecodedBytes + 1) + "\n";
    const TCase cases[] = {
        // Five RunLength stages over two bytes would give 2 GB of 0x81: the
        // header before First is all that is read.
        {"<</Type/ObjStm/N 1/First 10/Filter[/AHx/RL/RL/RL/RL/RL]>>", "8181>",
         "Requested object index 0 exceeds object stream index of object stream 30."},
        {"<</Type/ObjStm/N 1/First 2000000000/Filter/AHx>>", "3130203020>",
         "Object stream 30 places objects beyond"},
        {"<</Type/ObjStm/N 1/Filter/AHx>>",
         Hex(reinterpret_cast<const unsigned char*>(farHeader.data()), static_cast<int>(farHeader.size()),
             "%02X") +
             ">",
         "Object stream 30 places objects beyond"},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture(c.dictionary, c.stored, true);
        EXPECT_EQ(fixture.Load(10, 0), nullptr) << c.dictionary;
        EXPECT_EQ(log.Count(c.log), 1) << c.dictionary;
        EXPECT_LT(fixture.stream->TakeDecodedBytes(), 64 << 10) << c.dictionary;
    }
}

// Without First the pairs are looked for only as far as the objects claimed
// could reach: data of white space or one long word, up to gigabytes, are
// given up on within a block.
TEST(ObjectStreamTest, HeaderWithoutFirstIsLookedForNearTheStart) {
    struct TCase {
        const char* name;
        std::string stored;
        const char* filters;
    };
    const TCase cases[] = {
        {"white space", Hex(std::vector<unsigned char>(1 << 18, 0).data(), 1 << 18, "%02X") + ">", "/AHx"},
        {"one word", std::string(2 << 18, '7') + ">", "/AHx"},
        // Five RunLength stages over two bytes give 2 GB of 0x81.
        {"expanded word", "8181>", "[/AHx/RL/RL/RL/RL/RL]"},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture(std::string("<</Type/ObjStm/N 2/Filter") + c.filters + ">>", c.stored, true);
        ASSERT_TRUE(fixture.stream->Load()) << c.name;
        EXPECT_EQ(fixture.stream->GetCount(), 0) << c.name;
        EXPECT_LE(fixture.stream->TakeDecodedBytes(), 8192) << c.name;
    }
}

// A stream is decoded once for its header, also when the header holds no
// pair or the data cannot be decoded; one without objects is not decoded.
TEST(ObjectStreamTest, BrokenStreamsAreDecodedOnce) {
    struct TCase {
        const char* dictionary;
        const char* stored;
        int loads;     // "Loading ObjStm 30." lines for kAsked objects
        int failures;  // decodings of the JBIG2 data, each reported
    };
    constexpr int kAsked = 16;
    const TCase cases[] = {
        {"<</Type/ObjStm/N 2/First 4/Filter/AHx>>", "2F582F59>", 1, 0},
        {"<</Type/ObjStm/N 2/Filter/AHx>>", "2F58>", 1, 0},
        {"<</Type/ObjStm/N 2/First 4/Filter/JBIG2Decode>>", "damaged", 1, 1},
        {"<</Type/ObjStm/N 0/Filter/JBIG2Decode>>", "damaged", kAsked, 0},
        {"<</Type/ObjStm/N -3/Filter/JBIG2Decode>>", "damaged", kAsked, 0},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture(c.dictionary, c.stored, true);
        for (int asked = 0; asked < kAsked; ++asked) EXPECT_EQ(fixture.Load(10, 0), nullptr) << c.dictionary;
        EXPECT_EQ(log.Count("Loading ObjStm 30."), c.loads) << c.dictionary;
        EXPECT_EQ(log.Count("Requested object index 0 exceeds object stream index of object stream 30."),
                  kAsked)
            << c.dictionary;
        int failures = 0;
        for (int i = 0; i < fixture.file.m_recorder.GetCount(); ++i)
            failures += fixture.file.m_recorder.GetError(i).code == ZAZ::kJBIG2Error;
        EXPECT_EQ(failures, c.failures) << c.dictionary;
        // Unloaded, it is decoded anew.
        fixture.stream->Unload();
        EXPECT_EQ(fixture.Load(10, 0), nullptr) << c.dictionary;
        EXPECT_EQ(log.Count("Loading ObjStm 30."), c.loads + 1) << c.dictionary;
    }
}

TEST(ObjectStreamTest, UnloadDropsTheDataUntilTheNextLoad) {
    CLogCapture log;
    TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string(kHeader) + kObjects);
    ASSERT_TRUE(fixture.stream->Load());
    const int loads = fixture.file.m_nLoads;
    fixture.stream->Unload();
    EXPECT_EQ(fixture.stream->GetCount(), 0);
    EXPECT_EQ(log.Count("Unloading ObjStm 30."), 1);
    EXPECT_EQ(Text(fixture.Load(11, 1)), "Elvn");
    // The stream object itself was read again.
    EXPECT_EQ(fixture.file.m_nLoads, loads + 1);
    EXPECT_EQ(log.Count("Loading ObjStm 30."), 2);
}

// A stream keeping only its data serves every object from them: those of
// data decoded to their end, whose stream object is let go of, and those
// that lie beyond the part decoded so far, read on through the decoder.
TEST(ObjectStreamTest, KeepingOnlyTheDataServesEveryObject) {
    std::string filler;
    while (filler.size() < (100 << 10)) filler += "null ";
    const std::string farHeader = "10 0 11 6 12 " + std::to_string(12 + filler.size()) + "\n";
    struct TCase {
        std::string header;
        std::string objects;
        bool releasesStreamObject;
    };
    const TCase cases[] = {
        {kHeader, kObjects, true},
        {farHeader, "(ten) /Elvn " + filler + "<</A 10 0 R>>", false},
    };
    for (const TCase& c : cases) {
        CLogCapture log;
        TStreamFixture fixture("<</Type/ObjStm/N 3/First " + std::to_string(c.header.size()) + ">>",
                               c.header + c.objects);
        EXPECT_EQ(Text(fixture.Load(10, 0)), "ten");
        fixture.stream->KeepOnlyData();
        const auto& streamObject =
            static_cast<PDF::CIndirectObject&>(*fixture.file.GetObject(kStreamNumber, 0).Get());
        EXPECT_EQ(streamObject.NeedsLoading(), c.releasesStreamObject) << c.header;
        const int loads = fixture.file.m_nLoads;
        EXPECT_EQ(Text(fixture.Load(12, 2)), "dictionary") << c.header;
        fixture.stream->KeepOnlyData();
        EXPECT_EQ(Text(fixture.Load(11, 1)), "Elvn") << c.header;
        EXPECT_EQ(fixture.file.m_nLoads, loads) << c.header;
        EXPECT_EQ(log.Count("Loading ObjStm 30."), 1) << c.header;
    }
}

TEST(ObjectStreamTest, StreamsThatNeedThemselvesAreRefused) {
    // Stream 30 is listed as compressed in stream 31 and 31 in 30: decoding
    // either would need the other first.
    {
        CLogCapture log;
        TStreamFixture fixture("<</Type/ObjStm/N 3/First 16>>", std::string(kHeader) + kObjects);
        fixture.file.GetXRefTable().AddNewEntry(kStreamNumber, 0, 0, 31, 0);
        fixture.file.GetXRefTable().AddNewEntry(31, 0, 0, kStreamNumber, 3);
        CObjectStream stream(fixture.file.GetObject(kStreamNumber, 0));
        EXPECT_FALSE(stream.Load());
        EXPECT_EQ(stream.LoadObject(fixture.file.GetObject(10, 0), 0), nullptr);
        EXPECT_EQ(log.Count("ObjStm 30 is not an uncompressed object in use."), 2);
        EXPECT_EQ(fixture.file.m_nLoads, 0);
    }
    // First is object 40, whose loading asks the stream being loaded for an
    // object again.
    {
        CLogCapture log;
        TStreamFixture fixture("<</Type/ObjStm/N 3/First 40 0 R>>", std::string(kHeader) + kObjects);
        CObjectPtr inner = CObjectPtr(nullptr);
        fixture.file.Add(40, 200, [&fixture, &inner] {
            inner = fixture.Load(10, 0);
            return ParseText("16", nullptr);
        });
        EXPECT_EQ(Text(fixture.Load(11, 1)), "Elvn");
        EXPECT_EQ(inner, nullptr);
        EXPECT_EQ(log.Count("ObjStm 30 is needed to load itself."), 1);
    }
}

// A file read from its bytes: objects in use parsed at their position, with
// their stream data taken from the bytes; compressed objects loaded through
// one object stream per stream number.
class CBytesFile : public PDF::CFile {
public:
    explicit CBytesFile(std::string bytes) : PDF::CFile(nullptr), m_bytes(std::move(bytes)) {
        SetStream(new ZAZ::CMemoryStream(m_bytes.data(), static_cast<unsigned long>(m_bytes.size())), false);
    }

    // Reads the cross-reference streams of the /Prev chain from startxref
    // on, the oldest first.
    bool ReadCrossReference() {
        std::vector<long long> positions{
            std::stoll(m_bytes.substr(m_bytes.rfind("startxref") + sizeof "startxref"))};
        std::vector<CObjectPtr> sections;
        while (sections.size() < 8) {
            CObjectPtr section =
                new PDF::CIndirectObject(PDF::CIndirectObject::eSpecialParsed, this, positions.back());
            if (!Parse(static_cast<PDF::CIndirectObject&>(*section.Get()))) return false;
            sections.push_back(section);
            const CObjectPtr prev = section->GetEntry("Prev");
            if (prev == nullptr) break;
            positions.push_back(prev->Tell());
        }
        for (auto section = sections.rbegin(); section != sections.rend(); ++section)
            if (!PDF::CXRefStream(*section).LoadXRefTable(GetXRefTable())) return false;
        return true;
    }

protected:
    bool ParseObject(PDF::CIndirectObject& object) override {
        const int number = object.GetObjNumber();
        const int stream = GetXRefTable().GetObjStreamNumber(number);
        if (stream < 0) return Parse(object);
        std::unique_ptr<CObjectStream>& loader = m_streams[stream];
        if (loader == nullptr) loader = std::make_unique<CObjectStream>(GetObject(stream, 0));
        return loader->LoadObject(CObjectPtr(&object), GetXRefTable().GetObjIndex(number)) != nullptr;
    }

private:
    bool Parse(PDF::CIndirectObject& object) {
        PDF::CParser parser(this);
        if (parser.ParseObject(CObjectPtr(&object)) == nullptr) return false;
        const auto* data = dynamic_cast<PDF::CEmbeddedStreamObject*>(object.GetStreamObject().Get());
        if (data != nullptr) {
            const std::string range = m_bytes.substr(static_cast<std::size_t>(data->GetDataOffset()),
                                                     static_cast<std::size_t>(data->GetDataLength()));
            object.SetLoaded(object.GetValueObject(), new PDF::CStreamObject(PDF::Testing::Memory(range)));
        }
        return true;
    }

    std::string m_bytes;
    std::map<int, std::unique_ptr<CObjectStream>> m_streams;
};

std::string NameForm(std::string_view raw) {
    std::string out = "/";
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain =
            byte >= 0x21 && byte <= 0x7E && std::string_view("()<>[]{}/%#").find(c) == std::string::npos;
        out += plain ? std::string(1, c) : Hex(&byte, 1, "#%02x");
    }
    return out;
}

// The normal form of the references made by qpdf (tests/data/pdffiles).
std::string NormalForm(const CObjectPtr& value) {
    if (value == nullptr) return "null";
    PDF::CObject& object = *value;
    std::string out;
    switch (object.GetType()) {
        case PDF::eIndirect:
            return std::to_string(object.GetObjNumber()) + " " + std::to_string(object.GetGenNumber()) + " R";
        case PDF::eBoolean:
            return object.GetBooleanValue() ? "true" : "false";
        case PDF::eInteger:
            return std::to_string(object.Tell());
        case PDF::eReal: {
            char text[32];
            std::snprintf(text, sizeof text, "r:%.10g", object.GetRealValue());
            return text;
        }
        case PDF::eName:
            return NameForm(object.GetName());
        case PDF::eString:
            return "<" + Hex(object.GetStringValue().GetData(), object.GetStringValue().GetLength(), "%02x") +
                   ">";
        case PDF::eArray:
            out = "[ ";
            for (int i = 0; i < object.GetSize(); ++i) out += NormalForm(object.GetAt(i)) + " ";
            return out + "]";
        default:
            break;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (int p = object.GetBegin(); p != object.GetEnd(); p = object.GetNext(p))
        if (const CObjectPtr entry = object.GetValue(p))
            entries.emplace_back(object.GetKey(p), NormalForm(entry));
    std::sort(entries.begin(), entries.end());
    out = "<< ";
    for (const auto& [key, entry] : entries) out += NameForm(key) + " " + entry + " ";
    return out + ">>";
}

TEST(ObjectStreamTest, FilesMadeByOtherToolsReadAsTheyRead) {
    for (const char* name : {"latex", "objstm", "linearized-objstm"}) {
        const std::string base = CVRN_TEST_DATA_DIR + "/pdffiles/" + name;
        std::ifstream pdf(base + ".pdf", std::ios::binary);
        CBytesFile file(std::string(std::istreambuf_iterator<char>(pdf), {}));
        ASSERT_TRUE(file.ReadCrossReference()) << name;
        std::ifstream reference(base + ".ref");
        std::string line;
        int compressed = 0;
        while (std::getline(reference, line)) {
            std::istringstream fields(line);
            int number = 0, generation = 0;
            char kind = 0;
            long long first = 0;
            if (!(fields >> number >> generation >> kind >> first)) continue;
            const PDF::CXRefTable::CEntry& entry = file.GetXRefTable().GetEntry(number);
            if (kind == 'u') {
                EXPECT_EQ(entry.kind, PDF::CXRefTable::eInUse) << name << " " << number;
                EXPECT_EQ(entry.nFirst, first) << name << " " << number;
                continue;
            }
            int index = 0;
            fields >> index;
            std::string value;
            std::getline(fields >> std::ws, value);
            ASSERT_EQ(entry.kind, PDF::CXRefTable::eCompressed) << name << " " << number;
            EXPECT_EQ(entry.nFirst, first) << name << " " << number;
            EXPECT_EQ(entry.nSecond, index) << name << " " << number;
            EXPECT_EQ(NormalForm(file.GetObject(number, generation)->GetValueObject()), value)
                << name << " " << number;
            ++compressed;
        }
        EXPECT_GT(compressed, 0) << name;
    }
}

TEST(ObjectStreamTest, InterleavedStreamsAreDecodedOnceWhenEveryObjectIsLoaded) {
    // Object n lies in stream n % 20: loading by number visits each stream
    // a hundred times.
    std::ifstream pdf(CVRN_TEST_DATA_DIR + "/objstm/interleaved.pdf", std::ios::binary);
    CBytesFile file(std::string(std::istreambuf_iterator<char>(pdf), {}));
    ASSERT_TRUE(file.ReadCrossReference());
    CLogCapture log;
    for (int number = 3; number < 2003; ++number) {
        const CObjectPtr value = file.GetObject(number, 0)->GetEntry("Number");
        ASSERT_NE(value, nullptr) << number;
        EXPECT_EQ(value->GetIntegerValue(), number);
    }
    EXPECT_EQ(log.Count("Loading ObjStm"), 20);
    // An object loaded again after its value was dropped comes from the
    // kept data.
    EXPECT_EQ(file.GetObject(3, 0)->GetEntry("Number")->GetIntegerValue(), 3);
    EXPECT_EQ(log.Count("Loading ObjStm"), 20);
}

}  // namespace

// ------------------------------------------------------------------ writing

namespace {

// A new file at 1.5 written to memory with object streams: the objects the
// tests store go into its first one.
struct TWritingFixture {
    TWritingFixture() {
        file.Create(output.Get(), PDF::CString(), true);
        file.SetVersion({1, 5});
    }
    // A new object holding value, stored.
    CObjectPtr Store(const CObjectPtr& value) {
        CObjectPtr object = file.CreateObject(0, 0, 0);
        object->SetValueObject(value);
        EXPECT_TRUE(file.StoreObject(object, false));
        return object;
    }
    CObjectStream& Stream() { return *file.GetObjectStreams().front(); }

    PDF::Testing::CRecordingHandler handler;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output = new ZAZ::CMemoryStream();
    PDF::CFile file{&handler};
};

CObjectPtr LiteralOfLength(int length) {
    return new PDF::CStringObject(reinterpret_cast<const unsigned char*>(std::string(length, 'x').data()),
                                  length);
}

}  // namespace

// Each object's text is its value and a line feed: "(" n bytes ")" "\n".
TEST(ObjectStreamWriting, WrittenOnceTheTextPassesTheThreshold) {
    for (const int literal : {14997, 14998}) {
        TWritingFixture fixture;
        const CObjectPtr object = fixture.Store(LiteralOfLength(literal));
        const bool written = literal + 3 > CObjectStream::m_nObjStmLengthThreshold;
        EXPECT_EQ(fixture.Stream().IsCollecting(), !written) << literal;
        EXPECT_EQ(fixture.Stream()->IsDirty(), !written) << literal;
        EXPECT_EQ(fixture.file.GetXRefTable().GetObjStreamNumber(object->GetObjNumber()),
                  fixture.Stream().GetStreamNumber());
        object->Unload();
        EXPECT_EQ(object->GetStringValue().GetLength(), literal);
        fixture.file.Close();
    }
}

TEST(ObjectStreamWriting, ObjectStoredAgainMovesToTheEnd) {
    TWritingFixture fixture;
    CObjectPtr first = fixture.Store(new PDF::CIntegerObject(1));
    CObjectPtr second = fixture.Store(new PDF::CIntegerObject(2));
    CObjectPtr third = fixture.Store(new PDF::CIntegerObject(3));
    second->SetValueObject(new PDF::CIntegerObject(22));
    ASSERT_TRUE(fixture.file.StoreObject(second, false));
    EXPECT_EQ(fixture.Stream().GetCount(), 3);
    PDF::CXRefTable& table = fixture.file.GetXRefTable();
    const std::vector<std::pair<CObjectPtr, int>> expected = {{first, 0}, {third, 1}, {second, 2}};
    for (const auto& [object, index] : expected) {
        EXPECT_EQ(fixture.Stream().GetValue(index), object) << index;
        EXPECT_EQ(table.GetObjIndex(object->GetObjNumber()), index);
    }
    // Read back from the collected text, before and after it is written.
    for (const bool flushed : {false, true}) {
        if (flushed) {
            ASSERT_TRUE(fixture.Stream().Flush(true));
        }
        for (const auto& [object, index] : expected) object->Unload();
        EXPECT_EQ(first->GetIntegerValue(), 1);
        EXPECT_EQ(second->GetIntegerValue(), 22);
        EXPECT_EQ(third->GetIntegerValue(), 3);
    }
    EXPECT_TRUE(fixture.handler.m_codes.empty());
    fixture.file.Close();
}

TEST(ObjectStreamWriting, FlushWithNothingCollectedWritesNothing) {
    TWritingFixture fixture;
    CObjectStream stream(fixture.file.CreateObject(0, 0, PDF::kNoObjectStream));
    EXPECT_TRUE(stream.Flush(true));
    EXPECT_TRUE(stream->IsDirty());
    EXPECT_EQ(fixture.output->GetLength(), 0);
    EXPECT_TRUE(fixture.file.FlushObjectStream(0));
}
