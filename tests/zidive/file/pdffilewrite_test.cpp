// Writing files: new files with and without object streams, behind a table or
// a cross-reference stream, read back object for object and checked by qpdf
// (Debian package qpdf; those checks are skipped without it); incremental
// updates of files qpdf made; versions, identifiers and the order in which
// objects are stored; pages of other tools' files copied into new files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "file/pdfgenerator.h"
#include "file/pdfobjectstream.h"
#include "file/pdfparser.h"
#include "file/pdfsigplaceholder.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Dict;

bool HasQpdf() {
    static const bool present = std::system("qpdf --version > /dev/null 2>&1") == 0;
    return present;
}

// The path of a temporary file holding bytes.
std::string TempFile(const std::string& bytes, const std::string& name) {
    // The process id keeps runs of the tests beside each other apart.
    const std::string path = ::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Whether qpdf finds nothing wrong with bytes.
bool PassesQpdfCheck(const std::string& bytes, const std::string& name) {
    return Testing::Succeeds("qpdf --check " + TempFile(bytes, name));
}

std::string Contents(IByteStream* stream) {
    const ZAZ::CObjectPtr<IByteStream> reader(stream->Duplicate());
    reader->Reset();
    return Testing::ReadAll(reader.Get());
}

CByteStreamPtr Writable(const std::string& bytes = {}) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    memory->Write(reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<unsigned long>(bytes.size()));
    memory->Reset();
    return memory.Get();
}

std::string FixtureBytes(const char* name, const char* folder = "pdffiles") {
    std::ifstream in(CVRN_TEST_DATA_DIR + "/" + folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text the serializer writes for value ("null" for none).
std::string ValueText(const CObjectPtr& value) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        CGenerator generator(new ZAZ::CBufferedOutputStream(memory.Get(), false), true);
        generator.GenerateValue<false>(value);
    }
    return Contents(memory.Get());
}

// The text of a numbered object's value; for a stream, whose Length is made
// when it is written, its filter and decoded data.
std::string ObjectText(const CObjectPtr& object) {
    if (object->IsStream()) {
        const CByteStreamPtr data = object->GetDecodedStream();
        const char* filter =
            object->GetEntry("Filter") != nullptr ? object->GetEntry("Filter")->GetName() : "";
        return std::string("stream ") + filter + " " +
               (data != nullptr ? Testing::ReadAll(data.Get()) : std::string("(none)"));
    }
    return ValueText(object->GetValueObject());
}

// Every object of file's table that is in use or compressed, by number.
std::map<int, std::string> AllObjects(CFile& file) {
    std::map<int, std::string> objects;
    CXRefTable& table = file.GetXRefTable();
    for (int number = 1; number < table.GetSize(); ++number) {
        if (table.GetEntry(number).kind == CXRefTable::eFree) continue;
        const CObjectPtr object = file.GetObject(
            number, table.GetEntry(number).kind == CXRefTable::eInUse ? table.GetEntry(number).nSecond : 0);
        objects[number] = object != nullptr ? ObjectText(object) : "(unresolved)";
    }
    return objects;
}

class FileWriteTest : public ::testing::Test {
protected:
    bool Create(bool objectStreams, ZAZ::CMajorMinorVersion version) {
        return m_file.Create(m_output.Get(), CString(), objectStreams) && m_file.SetVersion(version);
    }
    CObjectPtr New(const CObjectPtr& value, TObjStmCategory category = 0) {
        CObjectPtr object = m_file.CreateObject(0, 0, category);
        object->SetValueObject(value);
        return object;
    }
    std::string Bytes() { return Contents(m_output.Get()); }

    // A one-page document with an Info dictionary, a content stream, an
    // object of generation 1 and enough
    // small dictionaries to fill several object streams; every object
    // stored through the catalog or the Info dictionary. Returns the text of
    // each object before it was written.
    std::map<int, std::string> WriteDocument() {
        CObjectPtr pages = New(Dict({{"Type", new CNameObject("Pages")}, {"Count", new CIntegerObject(1)}}));
        CObjectPtr content = m_file.CreateObject(0, 0, 0);
        content->Encode(Testing::Memory("0 0 m 100 100 l S\n"), "FlateDecode", nullptr);
        CObjectPtr page = New(Dict({{"Type", new CNameObject("Page")},
                                    {"Parent", pages},
                                    {"MediaBox", Array({new CIntegerObject(0), new CIntegerObject(0),
                                                        new CRealObject(595.5), new CIntegerObject(842)})},
                                    {"Contents", content}}));
        pages->AddEntry("Kids", Array({page}));
        CObjectPtr extras = new CArrayObject();
        for (int i = 0; i < 600; ++i)
            extras->Add(New(Dict({{"Index", new CIntegerObject(i)}, {"Note", Text("small object")}}), i % 3));
        CObjectPtr older = m_file.CreateObject(m_file.GetXRefTable().GetSize(), 1, 0);
        older->SetValueObject(Text("generation one"));
        CObjectPtr catalog = New(Dict(
            {{"Type", new CNameObject("Catalog")}, {"Pages", pages}, {"Extras", extras}, {"Older", older}}));
        CObjectPtr info = New(Dict({{"Title", Text("(Written) \\ file")}}));
        m_file.SetRoot(catalog);
        m_file.SetInfo(info);
        std::map<int, std::string> expected = AllObjects(m_file);
        EXPECT_TRUE(m_file.StoreObject(catalog, true));
        EXPECT_TRUE(m_file.StoreObject(info, true));
        EXPECT_FALSE(catalog->IsDirty());
        EXPECT_FALSE(content->IsDirty());
        return expected;
    }

    static CObjectPtr Text(const char* text) {
        return new CStringObject(reinterpret_cast<const unsigned char*>(text),
                                 static_cast<int>(std::strlen(text)));
    }

    Testing::CRecordingHandler m_handler;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_output = new ZAZ::CMemoryStream();
    CFile m_file{&m_handler};
};

// ----------------------------------------------------------------- new files

struct TNewFileCase {
    const char* name;
    bool objectStreams;
    ZAZ::CMajorMinorVersion version;
    CFile::TXRefKind kind;
    bool compressed;  // objects end up in object streams
};

class NewFileTest : public FileWriteTest, public ::testing::WithParamInterface<TNewFileCase> {};

TEST_P(NewFileTest, ReadsBackObjectForObject) {
    const TNewFileCase& c = GetParam();
    ASSERT_TRUE(Create(c.objectStreams, c.version));
    const std::map<int, std::string> expected = WriteDocument();
    ASSERT_TRUE(m_file.Close());
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.rfind("%PDF-" + std::to_string(c.version.m_nMajor) + "." +
                              std::to_string(c.version.m_nMinor) + "\n%\xE2\xE3\xCF\xD3\n",
                          0),
              0u);
    EXPECT_TRUE(m_handler.m_codes.empty());

    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    EXPECT_EQ(reread.GetXRefKind(), c.kind);
    std::map<int, std::string> read = AllObjects(reread);
    for (const auto& [number, text] : expected) EXPECT_EQ(read[number], text) << "object " << number;
    // Streams never go into object streams, nor objects of another
    // generation.
    CXRefTable& table = reread.GetXRefTable();
    int compressed = 0;
    for (int number = 1; number < table.GetSize(); ++number) {
        if (table.GetEntry(number).kind != CXRefTable::eCompressed) continue;
        ++compressed;
        const CObjectPtr object = reread.GetObject(number, 0);
        EXPECT_FALSE(object->IsStream()) << number;
    }
    EXPECT_EQ(compressed > 0, c.compressed);
    EXPECT_EQ(reread.GetXRefTable().GetEntry(reread.GetRoot()->GetEntry("Older")->GetObjNumber()).kind,
              CXRefTable::eInUse);
    // Both identifiers drawn at random when none was given.
    EXPECT_EQ(reread.GetIdentifiers().first.GetLength(), 16);
    EXPECT_EQ(reread.GetIdentifiers(), m_file.GetIdentifiers());
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(bytes, std::string("written-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NewFileTest,
    ::testing::Values(TNewFileCase{"Table", false, {1, 4}, CFile::eXRefTable, false},
                      // Object streams need 1.5: below, every object is written directly.
                      TNewFileCase{"ObjectStreamsAt14", true, {1, 4}, CFile::eXRefTable, false},
                      TNewFileCase{"TableAt17", false, {1, 7}, CFile::eXRefTable, false},
                      TNewFileCase{"ObjectStreams", true, {1, 5}, CFile::eXRefStream, true},
                      TNewFileCase{"ObjectStreamsAt20", true, {2, 0}, CFile::eXRefStream, true}),
    [](const ::testing::TestParamInfo<TNewFileCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------ incremental updates

// qpdf's files behind a table and behind a cross-reference stream with object
// streams: the catalog changes and refers to a new object.
class UpdateTest : public FileWriteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateTest, AppendsARevisionAndLeavesEveryOldObject) {
    const std::string original = FixtureBytes(GetParam());
    ASSERT_FALSE(original.empty());
    const CByteStreamPtr stream = Writable(original);
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    std::map<int, std::string> before = AllObjects(m_file);
    const int catalogNumber = m_file.GetRoot()->GetObjNumber();
    const long long previous = m_file.GetStartXRef();
    CObjectPtr added = New(Dict({{"Added", new CIntegerObject(1)}}));
    m_file.GetRoot()->AddEntry("Extra", added);
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());

    const std::string bytes = Contents(stream.Get());
    ASSERT_GT(bytes.size(), original.size());
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0);
    EXPECT_EQ(bytes[original.size()], '\n');

    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    EXPECT_EQ(reread.GetTrailer()->GetEntry("Prev")->Tell(), previous);
    std::map<int, std::string> after = AllObjects(reread);
    for (const auto& [number, text] : before) {
        if (number != catalogNumber) {
            EXPECT_EQ(after[number], text) << "object " << number;
        }
    }
    EXPECT_EQ(reread.GetRoot()->GetObjNumber(), catalogNumber);
    EXPECT_EQ(reread.GetRoot()->GetEntry("Extra")->GetEntry("Added")->Tell(), 1);
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(bytes, std::string("updated-") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(QpdfFiles, UpdateTest, ::testing::Values("qdf.pdf", "objstm.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// What qpdf prints for an object ("trailer" for the trailer), with password
// when one is given.
std::string QpdfObject(const std::string& bytes, const std::string& name, const std::string& object,
                       const std::string& password = {}) {
    return Testing::Output("qpdf --password=" + password + " --show-object=" + object + " " +
                           TempFile(bytes, name) + " 2>&1");
}

// How many in-use lines the sections after the original bytes list.
int ListedInUpdate(const std::string& bytes, std::size_t originalSize) {
    int lines = 0;
    for (std::size_t at = bytes.find(" n\r\n", originalSize); at != std::string::npos;
         at = bytes.find(" n\r\n", at + 1))
        ++lines;
    return lines;
}

// Files whose revision start is not where the bytes of the update begin:
// bytes before the header, a last revision without "%%EOF". A new object is
// stored and the catalog, changed to name it, left to the flush: both are
// listed alone in the new section and read back.
class UpdateOfDamagedFileTest : public FileWriteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateOfDamagedFileTest, ChangedObjectsAreListedAndReadBack) {
    const std::string original = FixtureBytes(GetParam(), "updates");
    ASSERT_FALSE(original.empty());
    const CByteStreamPtr stream = Writable(original);
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    const CObjectPtr added = New(Dict({{"Note", Text("new")}}));
    m_file.GetRoot()->AddEntry("Added", added);
    ASSERT_TRUE(m_file.StoreObject(added, true));
    ASSERT_TRUE(m_file.Close());

    const std::string bytes = Contents(stream.Get());
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0);
    EXPECT_EQ(ListedInUpdate(bytes, original.size()), 2) << bytes.substr(original.size());
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    EXPECT_EQ(ValueText(reread.GetRoot()->GetEntry("Added")->GetEntry("Note")), "(new)");
    EXPECT_TRUE(reread.GetRoot()->GetEntry("Pages")->IsDictionary());
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    const std::string name = std::string("damaged-") + GetParam();
    EXPECT_NE(QpdfObject(bytes, name, "1").find("/Added 6 0 R"), std::string::npos);
    EXPECT_NE(QpdfObject(bytes, name, "6").find("/Note (new)"), std::string::npos);
    EXPECT_TRUE(PassesQpdfCheck(bytes, name));
}

INSTANTIATE_TEST_SUITE_P(Files, UpdateOfDamagedFileTest, ::testing::Values("prefixed.pdf", "no-eof.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.param[0] == 'p' ? std::string("Prefixed") : std::string("NoEOF");
                         });

// A number freed in an update is listed free with its generation raised,
// whether the older section had it at a position or in an object stream.
class FreedInUpdateTest : public FileWriteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FreedInUpdateTest, NumberReadsFreeThroughTheNewSection) {
    const CByteStreamPtr stream = Writable(FixtureBytes(GetParam(), "updates"));
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    const int freed = m_file.GetRoot()->GetEntry("Extra")->GetObjNumber();
    ASSERT_EQ(freed, 5);
    m_file.GetRoot()->DeleteEntry("Extra");
    m_file.GetXRefTable().DeleteEntry(freed);
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());

    const std::string bytes = Contents(stream.Get());
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    const CXRefTable::CEntry entry = reread.GetXRefTable().GetEntry(freed);
    EXPECT_EQ(entry.kind, CXRefTable::eFree);
    EXPECT_EQ(entry.nSecond, 1);
    EXPECT_EQ(reread.GetObject(freed, 0), nullptr);
    EXPECT_EQ(reread.GetObject(freed, 1), nullptr);
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    const std::string name = std::string("freed-") + GetParam();
    EXPECT_EQ(QpdfObject(bytes, name, "5"), "null\n");
    // qpdf still meets the number in the old object stream and warns about
    // that, though the newest entry rules; nothing else may be wrong.
    const std::string check = Testing::Output("qpdf --check " + TempFile(bytes, name) + " 2>&1");
    std::istringstream lines(check);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << check;
        if (line.rfind("WARNING", 0) == 0)
            EXPECT_NE(line.find("object 5/0 has unexpected xref entry type"), std::string::npos) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FreedInUpdateTest, ::testing::Values("plain.pdf", "plain-objstm.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("objstm") != std::string::npos
                                        ? std::string("ObjectStream")
                                        : std::string("Table");
                         });

// The newest trailer's own entries stay; those describing the old section
// (XRefStm, a cross-reference stream's W, Filter, DecodeParms...) do not.
struct TTrailerCase {
    const char* name;
    const char* folder;
    bool custom;  // the trailer has /Custom (kept)
};

class TrailerOfUpdateTest : public FileWriteTest, public ::testing::WithParamInterface<TTrailerCase> {};

TEST_P(TrailerOfUpdateTest, KeepsTheEntriesOfTheNewestTrailer) {
    const TTrailerCase& c = GetParam();
    const CByteStreamPtr stream = Writable(FixtureBytes(c.name, c.folder));
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    m_file.GetRoot()->AddEntry("Touched", new CIntegerObject(1));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());

    const std::string bytes = Contents(stream.Get());
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    const CObjectPtr trailer = reread.GetTrailer();
    EXPECT_EQ(trailer->GetEntry("Custom") != nullptr, c.custom);
    if (c.custom) EXPECT_EQ(ValueText(trailer->GetEntry("Custom")), "(kept)");
    EXPECT_EQ(trailer->GetEntry("XRefStm"), nullptr);
    // A cross-reference stream written has the parameters of its own rows
    // only, never those of the stream it follows.
    if (const CObjectPtr parameters = trailer->GetEntry("DecodeParms"); parameters != nullptr) {
        const CObjectPtr widths = trailer->GetEntry("W");
        ASSERT_NE(widths, nullptr);
        int columns = 0;
        for (int field = 0; field < widths->GetSize(); ++field)
            columns += widths->GetAt(field)->GetIntegerValue();
        EXPECT_EQ(parameters->GetEntry("Columns")->GetIntegerValue(), columns);
        EXPECT_EQ(parameters->GetEntry("Predictor")->GetIntegerValue(), 12);
    }
    EXPECT_EQ(reread.GetRoot()->GetEntry("Touched")->Tell(), 1);
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    const std::string name = std::string("trailer-") + c.name;
    EXPECT_EQ(QpdfObject(bytes, name, "trailer").find("(kept)") != std::string::npos, c.custom);
    EXPECT_TRUE(PassesQpdfCheck(bytes, name));
}

INSTANTIATE_TEST_SUITE_P(Files, TrailerOfUpdateTest,
                         ::testing::Values(TTrailerCase{"trailer-keys.pdf", "updates", true},
                                           TTrailerCase{"trailer-keys-objstm.pdf", "updates", true},
                                           TTrailerCase{"hybrid.pdf", "pdffiles", false}),
                         [](const ::testing::TestParamInfo<TTrailerCase>& info) {
                             std::string name = info.param.name;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// ---------------------------------------------------- updates of encrypted files

// Opened with the user password, the file is updated, its Encrypt dictionary
// (and metadata stream) stored again: both passwords still open it and the
// new string decrypts.
class EncryptedUpdateTest : public FileWriteTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EncryptedUpdateTest, EncryptDictionaryStaysInClear) {
    const CByteStreamPtr stream = Writable(FixtureBytes(GetParam(), "pdffiles/encrypted"));
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    ASSERT_TRUE(m_file.Authenticate(CTextString("user")));
    const CObjectPtr encrypt = m_file.GetEncrypt();
    ASSERT_EQ(encrypt->GetType(), eIndirect);
    ASSERT_TRUE(encrypt->IsDictionary());  // loaded, so that it is written whole
    encrypt->SetDirty(true);
    ASSERT_TRUE(m_file.StoreObject(encrypt, false));
    // A metadata stream that the file keeps in clear is written in clear.
    const CObjectPtr metadata = m_file.GetRoot()->GetEntry("Metadata");
    const bool clearMetadata = !m_file.GetHandler()->IsMetadataEncrypted();
    if (metadata != nullptr) {
        ASSERT_TRUE(metadata->IsStream());
        metadata->SetDirty(true);
        ASSERT_TRUE(m_file.StoreObject(metadata, false));
    }
    m_file.GetRoot()->AddEntry("Changed", Text("secret text"));
    ASSERT_TRUE(m_file.Close());

    const std::string original = FixtureBytes(GetParam(), "pdffiles/encrypted");
    const std::string bytes = Contents(stream.Get());
    EXPECT_EQ(bytes.find("secret text"), std::string::npos);
    EXPECT_EQ(bytes.find("<?xpacket", original.size()) != std::string::npos,
              metadata != nullptr && clearMetadata);
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    EXPECT_FALSE(reread.Authenticate(CTextString("")));
    EXPECT_TRUE(reread.Authenticate(CTextString("owner")));
    ASSERT_TRUE(reread.Authenticate(CTextString("user")));
    EXPECT_EQ(ValueText(reread.GetRoot()->GetEntry("Changed")), "(secret text)");
    const int root = reread.GetRoot()->GetObjNumber();
    reread.Close();

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    const std::string name = std::string("encrypted-update-") + GetParam();
    EXPECT_TRUE(Testing::Succeeds("qpdf --password=user --check " + TempFile(bytes, name)));
    EXPECT_FALSE(Testing::Succeeds("qpdf --check " + TempFile(bytes, name)));
    EXPECT_NE(QpdfObject(bytes, name, std::to_string(root), "user").find("(secret text)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, EncryptedUpdateTest,
                         ::testing::Values("rc4-128.pdf", "aes-128.pdf", "aes-256.pdf", "rc4-128-clear.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Without the password there is no key: storing into the encrypted file
// fails with the authentication error, and the file stays readable. Nor
// does an opened file take a new encryption over its clear revisions.
TEST_F(FileWriteTest, UpdateNeedsTheKeyAndKeepsTheEncryption) {
    const std::string original = FixtureBytes("aes-128.pdf", "pdffiles/encrypted");
    const CByteStreamPtr stream = Writable(original);
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    m_file.GetRoot()->AddEntry("Changed", Text("in clear"));
    EXPECT_FALSE(m_file.StoreObject(m_file.GetRoot(), true));
    EXPECT_NE(std::find(m_handler.m_codes.begin(), m_handler.m_codes.end(), 0x80410112),
              m_handler.m_codes.end());
    EXPECT_FALSE(m_file.Close());
    std::string bytes = Contents(stream.Get());
    EXPECT_EQ(bytes.find("in clear"), std::string::npos);

    const CByteStreamPtr plain = Writable(FixtureBytes("plain.pdf", "updates"));
    ASSERT_TRUE(m_file.Open(plain.Get(), true));
    m_handler.m_codes.clear();
    EXPECT_FALSE(m_file.Secure(new CStandardSecurityHandler(
        &m_file, CTextString("user"), CTextString("owner"), -4, 128, "AESV2", "AESV2")));
    EXPECT_EQ(m_handler.m_codes, std::vector<TPDFErrorCode>{0x8041011C});
    EXPECT_FALSE(m_file.IsEncrypted());
    ASSERT_TRUE(m_file.Close());
    EXPECT_EQ(Contents(plain.Get()), FixtureBytes("plain.pdf", "updates"));

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(Testing::Succeeds("qpdf --password=user --check " + TempFile(bytes, "unauthenticated")));
}

// A file of more than 9,999,999,999 bytes without the memory or the disk:
// the bytes below kFar and those from kFar on are kept apart, the gap
// between reads as spaces, up to a megabyte in all: enough to place windows
// near the end, not a scan of the gap. Duplicates share the bytes.
class CFarFile : public ZAZ::CObject, public ZAZ::IBasicStream<unsigned char> {
public:
    static constexpr long long kFar = 10'000'000'000LL;
    struct TParts {
        std::string head, tail;
        long long gapReadsLeft = 1 << 20;
    };

    explicit CFarFile(std::shared_ptr<TParts> parts) : m_parts(std::move(parts)) {}

    using ZAZ::IBasicStream<unsigned char>::IsValid;
    bool OnIsValid() const override { return true; }
    long long OnGetLength() const override { return kFar + static_cast<long long>(m_parts->tail.size()); }
    bool OnIsSeekable() const override { return true; }
    bool OnReset() override { return OnSeek(0); }
    bool OnSkip(unsigned long count) override {
        return OnSeek(count == ZAZ::kSkipToEnd ? OnGetLength() : m_position + static_cast<long long>(count));
    }
    long long OnTell() const override { return m_position; }
    bool OnSeek(long long position) override {
        if (position < 0) return false;
        m_position = position;
        return true;
    }
    unsigned long OnGetPreferredBufferSize() const override { return ZAZ::kNeutralBufferSize; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const auto [part, offset] = Locate();
        std::size_t got;
        if (offset < part.size()) {
            got = std::min<std::size_t>(count, part.size() - offset);
            std::memcpy(buffer, part.data() + offset, got);
        } else if (m_position < kFar && m_parts->gapReadsLeft > 0) {
            got = static_cast<std::size_t>(
                std::min({static_cast<long long>(count), kFar - m_position, m_parts->gapReadsLeft}));
            m_parts->gapReadsLeft -= static_cast<long long>(got);
            std::memset(buffer, ' ', got);
        } else {
            return 0;
        }
        m_position += static_cast<long long>(got);
        return static_cast<unsigned long>(got);
    }
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        const auto [part, offset] = Locate();
        if (offset > part.size()) return 0;  // nothing is written into the gap
        if (part.size() < offset + count) part.resize(offset + count);
        std::memcpy(part.data() + offset, data, count);
        m_position += static_cast<long long>(count);
        return count;
    }
    IByteStream* OnDuplicate() override {
        auto* duplicate = new CFarFile(m_parts);
        duplicate->m_position = m_position;
        return duplicate;
    }

private:
    std::pair<std::string&, std::size_t> Locate() const {
        if (m_position < kFar) return {m_parts->head, static_cast<std::size_t>(m_position)};
        return {m_parts->tail, static_cast<std::size_t>(m_position - kFar)};
    }

    std::shared_ptr<TParts> m_parts;
    long long m_position = 0;
};

// Positions beyond ten digits do not fit a table's lines: an update that
// starts there is written with a cross-reference stream, although the file
// has a table, and reads back through both sections.
TEST_F(FileWriteTest, UpdateBeyondTenDigitPositionsGetsAStream) {
    auto parts = std::make_shared<CFarFile::TParts>();
    parts->head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::size_t catalogAt = parts->head.size();
    parts->head += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const std::size_t pagesAt = parts->head.size();
    parts->head += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    char lines[64];
    std::snprintf(lines, sizeof lines, "%010zu 00000 n\r\n%010zu 00000 n\r\n", catalogAt, pagesAt);
    parts->tail = std::string("xref\n0 3\n0000000000 65535 f\r\n") + lines +
                  "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n10000000000\n%%EOF\n";
    const std::size_t originalTail = parts->tail.size();

    const ZAZ::CObjectPtr<CFarFile> far = new CFarFile(parts);
    ASSERT_TRUE(m_file.Open(far.Get(), true));
    ASSERT_EQ(m_file.GetXRefKind(), CFile::eXRefTable);
    m_file.GetRoot()->AddEntry("Extra", New(Dict({{"Added", new CIntegerObject(1)}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());
    EXPECT_EQ(m_file.GetXRefKind(), CFile::eXRefStream);
    const std::string update = parts->tail.substr(originalTail);
    EXPECT_NE(update.find("/Type /XRef"), std::string::npos) << update;
    EXPECT_EQ(update.find("\nxref\n"), std::string::npos) << update;

    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(new CFarFile(parts), false));
    EXPECT_EQ(reread.GetXRefKind(), CFile::eXRefStream);
    EXPECT_GT(reread.GetStartXRef(), CFarFile::kFar);
    EXPECT_EQ(reread.GetTrailer()->GetEntry("Prev")->Tell(), CFarFile::kFar);
    EXPECT_GT(reread.GetXRefTable().GetEntry(1).nFirst, CFarFile::kFar);
    EXPECT_EQ(reread.GetRoot()->GetEntry("Extra")->GetEntry("Added")->Tell(), 1);
    EXPECT_EQ(reread.GetRoot()->GetEntry("Pages")->GetEntry("Count")->Tell(), 0);
    reread.Close();
}

// ------------------------------------------------------------------ storing

TEST_F(FileWriteTest, ReferencedObjectsAreWrittenFirstAndCyclesOnce) {
    ASSERT_TRUE(Create(false, {1, 4}));
    CObjectPtr first = m_file.CreateObject(0, 0, 0);
    CObjectPtr second = New(Dict({{"Back", first}}));
    CObjectPtr shared = New(new CIntegerObject(7));
    first->SetValueObject(Dict({{"Next", second}, {"Shared", Array({shared, shared})}}));
    second->AddEntry("Shared", shared);
    ASSERT_TRUE(m_file.StoreObject(first, true));
    EXPECT_LT(shared->Tell(), second->Tell());
    EXPECT_LT(second->Tell(), first->Tell());
    const std::string bytes = Bytes();
    for (const CObjectPtr& object : {first, second, shared}) {
        const std::string frame = "\n" + std::to_string(object->GetObjNumber()) + " 0 obj\n";
        EXPECT_EQ(bytes.find(frame), bytes.rfind(frame)) << frame;
    }
    // Without references only the object itself; clean ones are left alone.
    CObjectPtr other = New(new CIntegerObject(8));
    first->AddEntry("Other", other);
    ASSERT_TRUE(m_file.StoreObject(first, false));
    EXPECT_TRUE(other->IsDirty());
    EXPECT_FALSE(first->IsDirty());
    const long long length = m_output->GetLength();
    ASSERT_TRUE(m_file.StoreObject(first, true));
    EXPECT_EQ(m_output->GetLength(), length);
}

// A chain of links far longer than the stack is deep, as outline items and
// long page lists make.
TEST_F(FileWriteTest, LongChainsAreStoredWithoutNesting) {
    ASSERT_TRUE(Create(true, {1, 5}));
    constexpr int kLinks = 40000;
    CObjectPtr head = New(Dict({}));
    CObjectPtr link = head;
    for (int i = 1; i < kLinks; ++i) {
        CObjectPtr next = New(Dict({{"Prev", link}}));
        link->AddEntry("Next", next);
        link = next;
    }
    ASSERT_TRUE(m_file.StoreObject(head, true));
    EXPECT_FALSE(link->IsDirty());
    EXPECT_FALSE(head->IsDirty());
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}, {"First", head}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(Bytes()), false));
    int count = 0;
    for (CObjectPtr item = reread.GetRoot()->GetEntry("First"); item != nullptr;
         item = item->GetEntry("Next"))
        ++count;
    EXPECT_EQ(count, kLinks);
    reread.Close();
}

// Which objects go into object streams at 1.5 and later.
TEST_F(FileWriteTest, ObjectStreamsTakeSmallObjectsOfGenerationZeroOnly) {
    ASSERT_TRUE(Create(true, {1, 5}));
    CObjectPtr target = New(new CIntegerObject(1), kNoObjectStream);
    CObjectPtr stream = m_file.CreateObject(0, 0, 0);
    stream->Encode(Testing::Memory("data"), nullptr, nullptr);
    CObjectPtr older = m_file.CreateObject(m_file.GetXRefTable().GetSize(), 1, 0);
    older->SetValueObject(new CIntegerObject(2));
    struct TCase {
        const char* name;
        CObjectPtr object;
        bool compressed;
    };
    const TCase cases[] = {
        {"dictionary", New(Dict({{"A", new CIntegerObject(1)}})), true},
        {"category 8", New(new CIntegerObject(3), 8), true},
        {"never compressed", New(new CIntegerObject(4), kNoObjectStream), false},
        {"stream", stream, false},
        {"generation 1", older, false},
        {"reference as value", New(target), false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(m_file.StoreObject(c.object, false)) << c.name;
        EXPECT_EQ(m_file.GetXRefTable().GetEntry(c.object->GetObjNumber()).kind == CXRefTable::eCompressed,
                  c.compressed)
            << c.name;
        if (!c.compressed) {
            EXPECT_EQ(c.object->GetObjStmCategory(), kNoObjectStream) << c.name;
        }
    }
}

TEST_F(FileWriteTest, FlushWritesNothingWithoutChanges) {
    ASSERT_TRUE(Create(false, {1, 4}));
    EXPECT_TRUE(m_file.Flush());
    EXPECT_EQ(m_output->GetLength(), 0);
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Flush());
    const long long length = m_output->GetLength();
    EXPECT_TRUE(m_file.Flush());
    EXPECT_EQ(m_output->GetLength(), length);
}

TEST_F(FileWriteTest, MisuseFails) {
    EXPECT_FALSE(m_file.Close());  // never opened or created
    CObjectPtr object = m_file.CreateObject(0, 0, kNoObjectStream);
    EXPECT_EQ(object->GetObjNumber(), 1);
    object->SetValueObject(new CIntegerObject(1));
    EXPECT_FALSE(m_file.StoreObject(object, false));  // nowhere to write
    EXPECT_FALSE(m_file.Create(nullptr, CString(), false));
    EXPECT_EQ(m_handler.m_codes, std::vector<TPDFErrorCode>{0x80410102});
    EXPECT_FALSE(m_file.SetVersion({3, 0}));
    EXPECT_FALSE(m_file.SetVersion({1, 8}));
    EXPECT_EQ(m_file.GetVersion(), ZAZ::CMajorMinorVersion(1, 4));
}

// An output that stops taking bytes beyond its first limit bytes.
class CShortOutput : public ZAZ::CMemoryStream {
public:
    explicit CShortOutput(long long limit) : m_limit(limit) {}
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        if (OnTell() + static_cast<long long>(count) > m_limit) return 0;
        return ZAZ::CMemoryStream::OnWrite(data, count);
    }

private:
    long long m_limit;
};

TEST_F(FileWriteTest, FailedWritesFailTheStoreAndTheFlush) {
    const ZAZ::CObjectPtr<CShortOutput> output = new CShortOutput(200);
    ASSERT_TRUE(m_file.Create(output.Get(), CString(), false));
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    CObjectPtr large =
        New(new CStringObject(reinterpret_cast<const unsigned char*>(std::string(500, 'x').data()), 500));
    EXPECT_FALSE(m_file.StoreObject(large, false));
    EXPECT_TRUE(large->IsDirty());
    // The section does not fit either: the file stays modified, its last
    // section where it was.
    EXPECT_FALSE(m_file.Flush());
    EXPECT_TRUE(m_file.IsModified());
    EXPECT_EQ(m_file.GetStartXRef(), 0);
    EXPECT_FALSE(m_file.Close());
}

// A file whose every number up to the limit readers take is in use or
// listed free: a new object takes the first number listed free, with the
// generation its entry gives for the next use, and one listed at the
// greatest generation is never used again.
TEST_F(FileWriteTest, NewObjectReusesAFreeNumberWhenEveryNumberIsTaken) {
    constexpr int kLastNumber = 8388607;
    ASSERT_TRUE(Create(false, {1, 4}));
    CXRefTable& table = m_file.GetXRefTable();
    table.AddFreeEntry(1, 65535, 0);
    for (int number = 2; number <= kLastNumber; ++number) table.AddFreeEntry(number, 3, 0);
    const CObjectPtr created = m_file.CreateObject(0, 0, kNoObjectStream);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetObjNumber(), 2);
    EXPECT_EQ(created->GetGenNumber(), 3);
    EXPECT_EQ(table.GetEntry(2).kind, CXRefTable::eInUse);
    EXPECT_EQ(m_file.CreateObject(0, 0, kNoObjectStream)->GetObjNumber(), 3);
    EXPECT_EQ(table.GetSize(), kLastNumber + 1);
    EXPECT_TRUE(m_handler.m_codes.empty());
}

// An object written and changed again before the file is closed is written
// again by the flush, whether it was written directly or into an object
// stream: the file read back, and qpdf, see the change.
TEST_F(FileWriteTest, ObjectChangedAfterItWasWrittenIsWrittenAgain) {
    for (const bool objectStreams : {false, true}) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output = new ZAZ::CMemoryStream();
        CFile file(&m_handler);
        ASSERT_TRUE(file.Create(output.Get(), CString(), objectStreams));
        ASSERT_TRUE(file.SetVersion({1, 5}));
        CObjectPtr note = file.CreateObject(0, 0, 0);
        note->SetValueObject(Dict({{"Note", Text("first")}}));
        CObjectPtr catalog = file.CreateObject(0, 0, 0);
        catalog->SetValueObject(Dict({{"Type", new CNameObject("Catalog")}, {"Note", note}}));
        file.SetRoot(catalog);
        ASSERT_TRUE(file.StoreObject(catalog, true));
        note->AddEntry("Note", Text("second"));
        EXPECT_TRUE(note->IsDirty());
        ASSERT_TRUE(file.Close());

        const std::string bytes = Contents(output.Get());
        CFile reread(nullptr);
        ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false)) << objectStreams;
        EXPECT_EQ(reread.GetRoot()->GetEntry("Note")->GetEntry("Note")->GetStringValue(), CString("second"))
            << objectStreams;
        reread.Close();
        if (!HasQpdf()) continue;
        const std::string shown =
            Testing::Output("qpdf --show-object=" + std::to_string(note->GetObjNumber()) + " " +
                            TempFile(bytes, "changed-after-write") + " 2>/dev/null");
        EXPECT_NE(shown.find("/Note (second)"), std::string::npos) << shown;
    }
}

// A change made after a flush, or in an update without a store, is written
// by the next flush or the close: the file read back, and qpdf, see it.
TEST_F(FileWriteTest, ChangeWithoutAStoreIsWrittenAtTheClose) {
    Testing::CPdfBuilder sound;
    sound.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    sound.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    sound.XRefTable("/Size 3 /Root 1 0 R");
    enum TStart { eNewFile, eUpdate, eUpdateFlushed };
    const struct {
        const char* name;
        TStart start;
    } cases[] = {{"new file, flushed", eNewFile}, {"update", eUpdate}, {"update, flushed", eUpdateFlushed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CByteStreamPtr stream = Writable(c.start == eNewFile ? std::string() : sound.Text());
        CFile file(&m_handler);
        if (c.start == eNewFile) {
            ASSERT_TRUE(file.Create(stream.Get(), CString(), false));
            CObjectPtr pages = file.CreateObject(0, 0, 0);
            pages->SetValueObject(Dict(
                {{"Type", new CNameObject("Pages")}, {"Kids", Array({})}, {"Count", new CIntegerObject(0)}}));
            CObjectPtr catalog = file.CreateObject(0, 0, 0);
            catalog->SetValueObject(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}}));
            file.SetRoot(catalog);
            ASSERT_TRUE(file.StoreObject(catalog, true));
        } else {
            ASSERT_TRUE(file.Open(stream.Get(), true));
        }
        if (c.start != eUpdate) ASSERT_TRUE(file.Flush());
        const long long flushed = stream->GetLength();
        file.GetRoot()->AddEntry("Note", Text("changed"));
        const std::string root = std::to_string(file.GetRoot()->GetObjNumber());
        ASSERT_TRUE(file.Close());
        const std::string bytes = Contents(stream.Get());
        EXPECT_GT(static_cast<long long>(bytes.size()), flushed);

        CFile reread(&m_handler);
        ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
        EXPECT_EQ(ValueText(reread.GetRoot()->GetEntry("Note")), "(changed)");
        reread.Close();
        if (!HasQpdf()) continue;
        const std::string name = std::string("unstored-") + std::to_string(static_cast<int>(c.start));
        EXPECT_NE(QpdfObject(bytes, name, root).find("/Note (changed)"), std::string::npos);
        EXPECT_TRUE(PassesQpdfCheck(bytes, name))
            << Testing::Output("qpdf --check " + TempFile(bytes, name) + " 2>&1");
    }
}

// A file that opens rebuilt, with junk before its header: the update's
// complete section counts positions from the header, as readers do, and the
// update and a second one after it reopen without a repair, in qpdf too.
TEST_F(FileWriteTest, UpdateOfARebuiltFileCountsFromTheHeader) {
    class CRepairs : public CFileEventListener {
    public:
        void CFileEvent_RecoveredXRefTable(CFile*) override { ++m_nCount; }
        int m_nCount = 0;
    };
    for (const std::string& junk : {std::string("j"), std::string(99, 'j') + "\n"}) {
        SCOPED_TRACE(junk.size());
        // No cross-reference section at all: only a rebuild finds the
        // objects.
        Testing::CPdfBuilder pdf(junk + "%PDF-1.4\n");
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
        pdf.Raw("trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n");
        const CByteStreamPtr stream = Writable(pdf.Text());
        CFile file(&m_handler);
        CRepairs opening;
        file.AddEventListener(&opening);
        ASSERT_TRUE(file.Open(stream.Get(), true));
        EXPECT_EQ(opening.m_nCount, 1);
        const CObjectPtr added = file.CreateObject(0, 0, kNoObjectStream);
        added->SetValueObject(Dict({{"Note", Text("first")}}));
        file.GetRoot()->AddEntry("First", added);
        ASSERT_TRUE(file.Flush());
        file.GetRoot()->AddEntry("Second", Text("second"));
        ASSERT_TRUE(file.Close());
        file.RemoveEventListener(&opening);
        const std::string bytes = Contents(stream.Get());

        CFile reread(&m_handler);
        CRepairs reading;
        reread.AddEventListener(&reading);
        ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
        EXPECT_EQ(reread.GetHeaderOffset(), static_cast<long long>(junk.size()));
        EXPECT_EQ(ValueText(reread.GetRoot()->GetEntry("First")->GetEntry("Note")), "(first)");
        EXPECT_EQ(ValueText(reread.GetRoot()->GetEntry("Second")), "(second)");
        EXPECT_EQ(ValueText(reread.GetObject(CObjectPtr(), "/Pages/Kids[0]/Type")), "/Page");
        EXPECT_EQ(reading.m_nCount, 0);
        reread.Close();
        reread.RemoveEventListener(&reading);
        if (!HasQpdf()) continue;
        const std::string name = "rebuilt-" + std::to_string(junk.size());
        const std::string check = Testing::Output("qpdf --check " + TempFile(bytes, name) + " 2>&1");
        EXPECT_EQ(check.find("damaged"), std::string::npos) << check;
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
        EXPECT_NE(QpdfObject(bytes, name, "1").find("/Second (second)"), std::string::npos);
    }
}

// A stream whose data cannot be written (its source cannot be read from the
// start) fails its store, and the flush that tries it again, and the close:
// the file lacks the object, and closing must not answer that it is
// complete.
TEST_F(FileWriteTest, FailedStreamEncodingFailsTheFlushAndTheClose) {
    class CForwardOnly : public ZAZ::CMemoryStream {
    public:
        bool OnReset() override { return false; }
    };
    ASSERT_TRUE(Create(false, {1, 4}));
    CObjectPtr content = m_file.CreateObject(0, 0, 0);
    content->Encode(new CForwardOnly(), "FlateDecode", nullptr);
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}, {"Data", content}})));
    EXPECT_FALSE(m_file.StoreObject(m_file.GetRoot(), true));
    EXPECT_TRUE(content->IsDirty());
    EXPECT_FALSE(m_file.Flush());
    EXPECT_TRUE(m_file.IsModified());
    EXPECT_FALSE(m_file.Close());
}

// An output taking pieces that are not whole AES blocks: no encrypt filter
// can be built over it.
class COddPieceOutput : public ZAZ::CMemoryStream {
public:
    unsigned long OnGetPreferredBufferSize() const override { return 1000; }
};

// A stream that cannot be encrypted is not written at all: neither in clear
// nor as a dictionary without its data.
TEST_F(FileWriteTest, StreamThatCannotBeEncryptedFailsTheStore) {
    const ZAZ::CObjectPtr<COddPieceOutput> output = new COddPieceOutput();
    ASSERT_TRUE(m_file.Create(output.Get(), CString(), false));
    ASSERT_TRUE(m_file.SetVersion({1, 7}));
    ASSERT_TRUE(m_file.Secure(new CStandardSecurityHandler(&m_file, CTextString("user"), CTextString("owner"),
                                                           0, 128, "AESV2", "AESV2")));
    CObjectPtr content = m_file.CreateObject(0, 0, 0);
    content->Encode(Testing::Memory("secret drawing"), nullptr, nullptr);
    const long long length = output->GetLength();
    EXPECT_FALSE(m_file.StoreObject(content, false));
    EXPECT_TRUE(content->IsDirty());
    EXPECT_EQ(output->GetLength(), length);
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(content->GetObjNumber()).nFirst, -1);
}

// ---------------------------------------------------------------- versions

TEST_F(FileWriteTest, VersionOfANewFileIsItsHeaders) {
    ASSERT_TRUE(Create(false, {1, 7}));
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());
    EXPECT_EQ(Bytes().substr(0, 9), "%PDF-1.7\n");
}

// Once the header is written, a higher version can only be named in the
// catalog; a lower one leaves the catalog alone.
TEST_F(FileWriteTest, VersionRaisedAfterTheHeaderGoesIntoTheCatalog) {
    const std::string original = FixtureBytes("qdf.pdf");
    ASSERT_EQ(original.substr(0, 7), "%PDF-1.");
    std::string at14 = original;
    at14[7] = '4';
    const CByteStreamPtr stream = Writable(at14);
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    ASSERT_EQ(m_file.GetVersion(), ZAZ::CMajorMinorVersion(1, 4));
    ASSERT_TRUE(m_file.SetVersion({1, 6}));
    EXPECT_STREQ(m_file.GetRoot()->GetEntry("Version")->GetName(), "1.6");
    ASSERT_TRUE(m_file.SetVersion({1, 3}));
    EXPECT_EQ(m_file.GetVersion(), ZAZ::CMajorMinorVersion(1, 3));
    EXPECT_STREQ(m_file.GetRoot()->GetEntry("Version")->GetName(), "1.6");
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), false));
    ASSERT_TRUE(m_file.Close());
    const std::string bytes = Contents(stream.Get());
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4\n");
    EXPECT_NE(bytes.find("/Version /1.6", original.size()), std::string::npos);
}

// ------------------------------------------------------------- identifiers

TEST_F(FileWriteTest, NewFileTakesTheGivenFirstIdentifier) {
    ASSERT_TRUE(m_file.Create(m_output.Get(), CString("short"), false));
    EXPECT_EQ(m_file.GetIdentifiers().first.ToStringView(), "short");
    EXPECT_EQ(m_file.GetIdentifiers().second.GetLength(), 16);
    // Until a handler is made, short identifiers of a new file are replaced.
    EXPECT_EQ(m_file.GetDocumentID().GetLength(), 16);
}

// The first identifier of an encrypted file is key material: an update
// writes an opened file's identifiers as read, also short ones.
TEST_F(FileWriteTest, UpdateKeepsShortIdentifiers) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    pdf.XRefTable("/Size 2 /Root 1 0 R /ID [<0102030405060708090A0B0C> <0D0E0F>]");
    const CByteStreamPtr stream = Writable(pdf.Text());
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    const std::pair<CString, CString> read = m_file.GetIdentifiers();
    EXPECT_EQ(m_file.GetDocumentID(), read.first);
    m_file.GetRoot()->AddEntry("Touched", new CIntegerObject(1));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(Contents(stream.Get())), false));
    EXPECT_EQ(reread.GetIdentifiers(), read);
    EXPECT_EQ(reread.GetRoot()->GetEntry("Touched")->Tell(), 1);
    reread.Close();
}

// A file cairo wrote without identifiers gets a fresh one, as both, with its
// first update; a later update keeps it.
TEST_F(FileWriteTest, UpdateGivesAFileWithoutIdentifiersFreshOnes) {
    std::string bytes = FixtureBytes("cairo.pdf");
    ASSERT_FALSE(bytes.empty());
    std::pair<CString, CString> first;
    for (int update = 0; update < 2; ++update) {
        const CByteStreamPtr stream = Writable(bytes);
        CFile file(&m_handler);
        ASSERT_TRUE(file.Open(stream.Get(), true));
        EXPECT_EQ(file.GetIdentifiers(), first) << update;
        file.GetRoot()->AddEntry("Touched", new CIntegerObject(update));
        ASSERT_TRUE(file.StoreObject(file.GetRoot(), true));
        ASSERT_TRUE(file.Flush());
        if (update == 0) first = file.GetIdentifiers();
        EXPECT_EQ(file.GetIdentifiers(), first) << update;
        ASSERT_TRUE(file.Close());
        bytes = Contents(stream.Get());
    }
    EXPECT_EQ(first.first.GetLength(), 16);
    EXPECT_EQ(first.first, first.second);
    CFile reread(&m_handler);
    ASSERT_TRUE(reread.Open(Testing::Memory(bytes), false));
    EXPECT_EQ(reread.GetIdentifiers(), first);
    reread.Close();
    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(bytes, "identified"));
}

// -------------------------------------------------------------- signatures

// The byte range and the signature are patched into the complete file; a
// signature or byte range too long for its placeholder fails and changes
// nothing.
TEST_F(FileWriteTest, SignaturePlaceholdersArePatchedIntoTheWrittenFile) {
    ASSERT_TRUE(Create(false, {1, 7}));
    auto* contents = new CContentsObject(0, 4);
    CObjectPtr contentsValue(contents);
    auto* placeholder = new CByteRangeObject(contentsValue);
    CObjectPtr byteRange(placeholder);
    CObjectPtr signature =
        New(Dict({{"Type", new CNameObject("Sig")}, {"ByteRange", byteRange}, {"Contents", contentsValue}}));
    CObjectPtr pages = New(
        Dict({{"Type", new CNameObject("Pages")}, {"Kids", Array({})}, {"Count", new CIntegerObject(0)}}));
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}, {"Sig", signature}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Flush());
    const std::string before = Bytes();

    contents->GetBytes().Copy(reinterpret_cast<const unsigned char*>("\x01\x02\x03\x04\x05"), 5);
    EXPECT_FALSE(m_file.UpdateSignature(contentsValue));
    EXPECT_EQ(Bytes(), before);
    // So does a byte range placeholder narrower than the numbers.
    const long long width = placeholder->GetTextLength();
    placeholder->SetPlacement(placeholder->GetPosition(), 12);
    EXPECT_FALSE(m_file.UpdateByteRange(byteRange));
    EXPECT_EQ(Bytes(), before);
    placeholder->SetPlacement(placeholder->GetPosition(), width);
    contents->GetBytes().Copy(reinterpret_cast<const unsigned char*>("\xAB"), 1);
    ASSERT_TRUE(m_file.UpdateByteRange(byteRange));
    ASSERT_TRUE(m_file.UpdateSignature(contentsValue));
    EXPECT_TRUE(m_file.UpdateByteRange(CObjectPtr()));
    ASSERT_TRUE(m_file.Close());

    const std::string after = Bytes();
    ASSERT_EQ(after.size(), before.size());
    const long long start = contents->GetPosition();
    EXPECT_EQ(after.substr(static_cast<std::size_t>(start), 10), "<AB000000>");
    const std::string range = "[0 " + std::to_string(start) + " " + std::to_string(start + 10) + " " +
                              std::to_string(static_cast<long long>(after.size()) - start - 10) + "]";
    EXPECT_NE(after.find(range), std::string::npos) << range;
    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(after, "signed"));
}

// A placeholder is patched where it was written, which must be a position
// in the file: the dictionary holding it never goes into an object stream,
// though its category would put it there.
TEST_F(FileWriteTest, SignatureStaysOutOfObjectStreams) {
    ASSERT_TRUE(Create(true, {1, 7}));
    auto* contents = new CContentsObject(0, 4);
    CObjectPtr contentsValue(contents);
    CObjectPtr byteRange(new CByteRangeObject(contentsValue));
    CObjectPtr signature = New(Dict({{"Type", new CNameObject("Sig")},
                                     {"V", Dict({{"ByteRange", byteRange}, {"Contents", contentsValue}})}}));
    CObjectPtr pages = New(
        Dict({{"Type", new CNameObject("Pages")}, {"Kids", Array({})}, {"Count", new CIntegerObject(0)}}));
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}, {"Sig", signature}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Flush());
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(pages->GetObjNumber()).kind, CXRefTable::eCompressed);
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(signature->GetObjNumber()).kind, CXRefTable::eInUse);
    contents->GetBytes().Copy(reinterpret_cast<const unsigned char*>("\xAB\xCD"), 2);
    ASSERT_TRUE(m_file.UpdateByteRange(byteRange));
    ASSERT_TRUE(m_file.UpdateSignature(contentsValue));
    ASSERT_TRUE(m_file.Close());

    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(contents->GetPosition()), 10), "<ABCD0000>");
    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(bytes, "signed-objstm"));
}

// A placeholder read from a file may have an odd number of digits: a
// signature as long as the digits would overwrite its ">".
TEST_F(FileWriteTest, SignatureKeepsTheBracketsOfAnOddPlaceholder) {
    const std::string original = FixtureBytes("signed-odd.pdf", "updates");
    const CByteStreamPtr stream = Writable(original);
    ASSERT_TRUE(m_file.Open(stream.Get(), true));
    auto* contents = new CContentsObject(0, 0);
    CObjectPtr contentsValue(contents);
    CByteRangeObject byteRange(contentsValue);
    CParser parser(&m_file);
    ASSERT_TRUE(parser.ParseSignature(m_file.GetObject(3, 0), byteRange));
    ASSERT_EQ(contents->GetWidth(), 11);

    contents->GetBytes().Copy(reinterpret_cast<const unsigned char*>("\x01\x02\x03\x04\x05"), 5);
    EXPECT_FALSE(m_file.UpdateSignature(contentsValue));
    EXPECT_EQ(Contents(stream.Get()), original);
    contents->GetBytes().Copy(reinterpret_cast<const unsigned char*>("\x01\x02\x03\x04"), 4);
    ASSERT_TRUE(m_file.UpdateSignature(contentsValue));
    ASSERT_TRUE(m_file.Close());
    const std::string bytes = Contents(stream.Get());
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(contents->GetPosition()), 11), "<010203040>");
    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    EXPECT_TRUE(PassesQpdfCheck(bytes, "signed-odd"));
}

// ------------------------------------------------------------ copying pages

// Copies page into output as a page copier does: the graph the page reaches
// through the copier, the page dictionary itself without the source's
// Parent, under parent and with the attributes it inherits from the
// source's tree.
CObjectPtr CopyPage(CObjectCopier& copier, CFile& output, const CObjectPtr& page, const CObjectPtr& parent) {
    bool created = false;
    // Mapped before its graph is copied: references back to the page yield
    // the copy.
    CObjectPtr copy = output.CreateOutputObject(page->GetFile(), page->GetObjNumber(), created, 0);
    const CObjectPtr source = page->GetValueObject();
    CObjectPtr dictionary = new CDictionaryObject();
    for (int position = source->GetBegin(); position != source->GetEnd();
         position = source->GetNext(position)) {
        const char* key = source->GetKey(position);
        if (std::strcmp(key, "Parent") != 0)
            dictionary->AddEntry(key, copier.OnTraverse(source->GetValue(position)));
    }
    for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
        if (dictionary->GetEntry(key) != nullptr) continue;
        if (const CObjectPtr inherited = CPage::GetAttribute(page, key))
            dictionary->AddEntry(key, copier.OnTraverse(inherited));
    }
    dictionary->AddEntry("Parent", parent);
    copy->SetValueObject(dictionary);
    return copy;
}

// The decoded bytes of a page's content.
std::string PageContent(const CObjectPtr& page) {
    const CByteStreamPtr content = CPage::GetContent(CPage(page).GetContents());
    return content != nullptr ? Testing::ReadAll(content.Get()) : std::string("(none)");
}

struct TPageCopyCase {
    const char* folder;  // under tests/data
    const char* name;
    int position;
    bool objectStreams;
    const char* password;  // the user password of an encrypted file
};

class PageCopyTest : public FileWriteTest, public ::testing::WithParamInterface<TPageCopyCase> {};

// Files of pdflatex (Type 1 fonts, objects in object streams, an inherited
// crop box), cairo (indirect lengths), LibreOffice (TrueType fonts) and qpdf
// (resources, boxes and rotation inherited, one content stream shared by
// every page), and qpdf's AES and RC4 encryptions of the first two, whose
// shared stream data must reach the new file decrypted: one page becomes the
// only page of a new file.
TEST_P(PageCopyTest, CopiedPageIsAWholePageOfTheNewFile) {
    const TPageCopyCase& c = GetParam();
    const std::string original = FixtureBytes((std::string(c.name) + ".pdf").c_str(), c.folder);
    ASSERT_FALSE(original.empty());
    CDocument source(static_cast<ZAZ::IErrorContext*>(&m_handler));
    ASSERT_TRUE(source.Open(Testing::Memory(original), CTextString(c.password), false));
    const CObjectPtr page = source.GetPageTree()->GetPage(c.position);
    ASSERT_NE(page, nullptr);
    const std::string content = PageContent(page);

    ASSERT_TRUE(Create(c.objectStreams, {1, 7}));
    CObjectPtr pages = New(Dict({{"Type", new CNameObject("Pages")}, {"Count", new CIntegerObject(1)}}));
    CObjectCopier copier(source.GetFile(), &m_file, kNoObjectStream);
    pages->AddEntry("Kids", Array({CopyPage(copier, m_file, page, pages)}));
    m_file.SetRoot(New(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}})));
    ASSERT_TRUE(m_file.StoreObject(m_file.GetRoot(), true));
    ASSERT_TRUE(m_file.Close());
    const std::string bytes = Bytes();

    CDocument copied(static_cast<ZAZ::IErrorContext*>(&m_handler));
    ASSERT_TRUE(copied.Open(Testing::Memory(bytes), CTextString(), false));
    ASSERT_EQ(copied.GetPageTree()->GetPageCount(), 1);
    const CObjectPtr copy = copied.GetPageTree()->GetPage(1);
    EXPECT_EQ(PageContent(copy), content);
    for (const char* key : {"MediaBox", "CropBox", "Rotate"}) {
        EXPECT_EQ(ValueText(CPage::GetAttribute(copy, key)), ValueText(CPage::GetAttribute(page, key)))
            << key;
    }
    EXPECT_TRUE(m_handler.m_codes.empty());

    if (!HasQpdf()) GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    const std::string path = TempFile(bytes, std::string("copied-") + c.name);
    EXPECT_TRUE(Testing::Succeeds("qpdf --check " + path));
    // The text poppler reads from the copy is that of the page in its file,
    // fonts and encodings included.
    if (!Testing::Succeeds("pdftotext -v"))
        GTEST_SKIP() << "pdftotext (Debian package poppler-utils) missing";
    const std::string at = std::to_string(c.position);
    EXPECT_EQ(Testing::Output("pdftotext " + path + " -"),
              Testing::Output("pdftotext -upw '" + std::string(c.password) + "' -f " + at + " -l " + at +
                              " " + TempFile(original, c.name) + " -"));
}

INSTANTIATE_TEST_SUITE_P(ProducerFiles, PageCopyTest,
                         ::testing::Values(TPageCopyCase{"pagetrees", "latex", 12, true, ""},
                                           TPageCopyCase{"pagetrees", "cairo", 5, false, ""},
                                           TPageCopyCase{"pagetrees", "office", 2, true, ""},
                                           TPageCopyCase{"pagetrees", "qpdf", 3, false, ""},
                                           TPageCopyCase{"pdffiles/encrypted", "aes-128", 1, false, "user"},
                                           TPageCopyCase{"pdffiles/encrypted", "rc4-40", 1, true, ""}),
                         [](const ::testing::TestParamInfo<TPageCopyCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace PDF
