/*
 * Opens XFDF text, built in memory or read from fixtures, and checks how it is turned into
 * annotations, file names and log messages. Names runs CopyAnnotsForPage for a page against the
 * base document that the fixture opens, then reads the names back, so most import tests compare
 * plain lists of strings. Pages are zero-based in the XFDF attributes and one-based in the calls,
 * so page="0" is asked for as page 1. Tests that count messages create their log capture just
 * before the calls they measure. A file can be opened through the factory, or by calling OnOpen or
 * Create on a CXfdfFile, which must come before Close for Close to succeed.
 */
#include "zidive/fdffile/xfdffile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fdf_support.h"
#include "pdffile_double.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {
namespace {

std::filesystem::path XfdfData(const std::string& name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "xfdf" / name;
}

std::string XfdfFixture(const std::string& name) {
    return ReadFileBytes(XfdfData(name));
}

// An XFDF file around the annotation elements.
std::string Xfdf(const std::string& annots) {
    return "<?xml version=\"1.0\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><annots>" + annots +
           "</annots></xfdf>\n";
}

// The NM of each annotation made for page.
std::vector<std::string> Names(FDF::CFile& file, int page, CDocument& document) {
    // The list receives the annotation objects made for the page. It stays empty when no element
    // matches, and the result is then an empty vector.
    ZAZ::CObjectArray<CObject*> list;
    file.CopyAnnotsForPage(page, &document, list);
    std::vector<std::string> names;
    for (int index = 0; index < list.size(); ++index) {
        const CObjectPtr name = list[index]->GetEntry("NM");
        // An annotation without NM still takes a place, as "?", so the size of the result is the
        // number of annotations made. The test with many pages counts on this, since its squares
        // have no name.
        names.push_back(name != nullptr ? Text(name->GetStringValue()) : "?");
    }
    return names;
}

class XfdfFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(document.Open(Memory(XfdfFixture("base.pdf")), CTextString(), false));
    }

    // The cast types the null pointer as an error context. The document therefore reports to none,
    // and tests that check error codes bring their own context.
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
};

TEST_F(XfdfFileTest, OpensXmlStreamsAndRefusesTextThatIsNotWellFormed) {
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(Xfdf(""));
    ASSERT_NE(file, nullptr);
    EXPECT_NE(dynamic_cast<FDF::CXfdfFile*>(file.Get()), nullptr);

    // Both collectors are created after the well-formed file was opened, so the counts below come
    // from broken.xfdf alone.
    CLogCapture log;
    CCollectingContext context;
    EXPECT_EQ(FDF::CFile::OpenFdf(Memory(XfdfFixture("broken.xfdf")), &context, false), nullptr);
    EXPECT_EQ(log.Count("XFDF file is not valid."), 1);
    // A fatal check, because the next lines index the first element.
    ASSERT_EQ(context.m_codes.size(), 1u);
    EXPECT_EQ(context.m_codes[0], 0x80410813u);
    EXPECT_EQ(context.m_texts[0], "An error occurred while processing an FDF or XFDF file.");
}

TEST_F(XfdfFileTest, NamesItsPdfByTheHrefOfF) {
    // found is the expected result of GetFileSpec, and name the text the specification holds
    // afterwards. An empty href counts as found and replaces "kept" with an empty name, while a
    // missing href returns false and leaves "kept" as it was.
    struct Case {
        const char* fixture;
        bool found;
        const char* name;
    } cases[] = {
        {"pages.xfdf", true, "base.pdf"}, {"emptyhref.xfdf", true, ""}, {"nohref.xfdf", false, "kept"}};
    for (const Case& test : cases) {
        const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(XfdfFixture(test.fixture));
        ASSERT_NE(file, nullptr) << test.fixture;
        CFileSpec spec(CObjectPtr(new CStringObject(CString("kept"))));
        EXPECT_EQ(file->GetFileSpec(spec), test.found) << test.fixture;
        // A PDF file specification may be a plain string or a dictionary with the name under F.
        // Both forms are accepted here.
        const CObjectPtr name =
            spec.GetObject()->IsString() ? spec.GetObject() : spec.GetObject()->GetEntry("F");
        ASSERT_NE(name, nullptr) << test.fixture;
        EXPECT_EQ(Text(name->GetStringValue()), test.name) << test.fixture;
    }
    // Created, not opened: no document element to name anything.
    FDF::CXfdfFile created(nullptr);
    ASSERT_TRUE(created.Create(Memory("")));
    CFileSpec spec{CObjectPtr()};
    EXPECT_FALSE(created.GetFileSpec(spec));
}

TEST_F(XfdfFileTest, GoesByTheNameSetElseTheStreamsFileName) {
    const std::string path = XfdfData("pages.xfdf").string();
    FDF::CXfdfFile file(nullptr);
    // Opened from disk rather than from memory, because the default name comes from the path the
    // stream carries.
    ASSERT_TRUE(file.OnOpen(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr), false));
    ASSERT_NE(file.GetFileName(), nullptr);
    EXPECT_EQ(std::string(file.GetFileName()), path);
    EXPECT_EQ(std::string(file.GetFdfFileName()), path);
    // The name set replaces what GetFileName returns, but GetFdfFileName goes on giving the path
    // of the stream.
    file.SetFileName("named.xfdf");
    EXPECT_EQ(std::string(file.GetFileName()), "named.xfdf");
    EXPECT_EQ(std::string(file.GetFdfFileName()), path);
    // A memory stream has no file name.
    const ZAZ::CObjectPtr<FDF::CFile> memory = OpenExchange(Xfdf(""));
    EXPECT_EQ(memory->GetFileName(), nullptr);
}

TEST_F(XfdfFileTest, CloseWritesOnlyACreatedDocument) {
    // The test holds its own reference to the stream, so what Close wrote can still be read once
    // the file is done with it.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    FDF::CXfdfFile file(nullptr);
    ASSERT_TRUE(file.Create(stream.Get()));
    ASSERT_TRUE(file.Close());
    stream->Reset();
    EXPECT_EQ(ReadAll(stream.Get()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    // A file neither created nor opened has nothing to close, and Close reports false.
    EXPECT_FALSE(FDF::CXfdfFile(nullptr).Close());
    // An opened file is the host's input: its Close writes nothing into it.
    const std::string text = Xfdf("");
    const auto read = Memory(text);
    FDF::CXfdfFile opened(nullptr);
    ASSERT_TRUE(opened.OnOpen(read, false));
    ASSERT_TRUE(opened.Close());
    EXPECT_EQ(read->GetLength(), static_cast<long long>(text.size()));
}

// Elements by their zero-based page: missing or non-integer pages are
// logged once and skipped, pages beyond every document and before the first
// match none, and "annots" outside the XFDF namespace holds nothing.
TEST_F(XfdfFileTest, HandsOutTheElementsOfEachPage) {
    CLogCapture log;
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(XfdfFixture("pages.xfdf"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Names(*file, 1, document), (std::vector<std::string>{"first", "again"}));
    EXPECT_TRUE(Names(*file, 2, document).empty());
    EXPECT_EQ(Names(*file, 3, document), (std::vector<std::string>{"third"}));
    // Page -1 is also what GetPage gives for an element without a usable page. Asking for it must
    // not hand out those elements, and the fixture contains some.
    for (int page : {0, -1, 2147483647}) EXPECT_TRUE(Names(*file, page, document).empty()) << page;
    // Still a single message after six calls for pages, so the attributes are not evaluated again
    // on each call.
    EXPECT_EQ(log.Count("Required attribute 'page' is missing."), 1);
    EXPECT_EQ(log.Count("Attribute 'page' has no value."), 1);

    const ZAZ::CObjectPtr<FDF::CFile> outside = OpenExchange(XfdfFixture("nonamespace.xfdf"));
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(Names(*outside, 1, document).empty());
}

TEST_F(XfdfFileTest, PageOfAnElementCountsFromOne) {
    const ZAZ::CObjectPtr<FDF::CFile> file =
        OpenExchange(Xfdf("<a page=\"4\"/><a page=\"x\"/><a/><a page=\"2147483647\"/>"));
    const auto* xfdf = dynamic_cast<FDF::CXfdfFile*>(file.Get());
    ASSERT_NE(xfdf, nullptr);
    // From the root element, the first child is annots and its first child is the first a element.
    // The elements belong to the XML document, so file has to outlive the loop.
    XML::CElement* element =
        xfdf->GetXmlDocument()->GetDocumentElement()->GetFirstChildElement()->GetFirstChildElement();
    CLogCapture log;
    std::vector<long long> pages;
    for (; element != nullptr; element = element->GetNextSiblingElement())
        pages.push_back(FDF::CXfdfAnnotation(element).GetPage());
    // The value 4 becomes 5, while "x" and the missing attribute both become -1 and differ only in
    // their message. The largest int plus one is 2147483648, which no longer fits an int, hence
    // the long long.
    EXPECT_EQ(pages, (std::vector<long long>{5, -1, -1, 2147483648LL}));
    EXPECT_EQ(log.Count("Attribute 'page' has no value."), 1);
    EXPECT_EQ(log.Count("Required attribute 'page' is missing."), 1);
}

// Every case of tests/data/xfdf/cases: an annotation is made or not, and the
// message of the case is logged; what the annotations hold is compared by
// the peer test.
TEST_F(XfdfFileTest, ImportsEachCaseOrSkipsItWithItsMessage) {
    std::ifstream index(XfdfData("cases/index.tsv"));
    std::string line;
    int cases = 0;
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string name, page, made, message;
        std::getline(fields, name, '\t');
        std::getline(fields, page, '\t');
        std::getline(fields, made, '\t');
        // Read without a delimiter, so the message is the rest of the line. It is empty for a case
        // that expects none.
        std::getline(fields, message);
        const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(XfdfFixture("cases/" + name + ".xfdf"));
        ASSERT_NE(file, nullptr) << name;
        // A new capture for each case, so a message logged by an earlier case cannot satisfy this
        // one.
        CLogCapture log;
        const std::vector<std::string> names = Names(*file, std::stoi(page) + 1, document);
        EXPECT_EQ(names, made == "1" ? std::vector<std::string>{name} : std::vector<std::string>{}) << name;
        if (!message.empty()) {
            EXPECT_GE(log.Count(message), 1) << name << ": " << message;
        }
        ++cases;
    }
    // An index that is missing or cut short would end the loop early with nothing failed. This
    // check catches that.
    EXPECT_GT(cases, 50);
}

// The replied-to annotation is not looked up: a reply gets its type and no
// IRT.
TEST_F(XfdfFileTest, ReplyKeepsItsTypeWithoutTarget) {
    // A null type means that no RT entry is expected. Only a group reply with a non-empty
    // inreplyto gets one; the reply type is the default in PDF and is left out.
    struct Case {
        const char* attributes;
        const char* type;
    } cases[] = {{"inreplyto=\"x\" replyType=\"group\"", "Group"},
                 {"inreplyto=\"x\" replyType=\"reply\"", nullptr},
                 {"inreplyto=\"\" replyType=\"group\"", nullptr},
                 {"replyType=\"group\"", nullptr}};
    for (const Case& test : cases) {
        const ZAZ::CObjectPtr<FDF::CFile> file =
            OpenExchange(Xfdf(std::string("<text page=\"0\" rect=\"0,0,9,9\" ") + test.attributes + "/>"));
        ZAZ::CObjectArray<CObject*> list;
        file->CopyAnnotsForPage(1, &document, list);
        ASSERT_EQ(list.size(), 1) << test.attributes;
        const CObjectPtr type = list[0]->GetEntry("RT");
        EXPECT_EQ(type != nullptr ? std::string(type->GetName()) : "", test.type ? test.type : "")
            << test.attributes;
        EXPECT_EQ(list[0]->GetEntry("IRT"), nullptr) << test.attributes;
    }
}

// Data through each filter the factory knows, and some it does not, over
// bytes that none of them can decode: the page's other annotations are
// still made.
TEST_F(XfdfFileTest, DataThroughAnyFilterEndsCleanly) {
    for (const char* filters :
         {"ASCIIHexDecode", "ASCII85Decode", "LZWDecode", "FlateDecode", "RunLengthDecode", "CCITTFaxDecode",
          "JBIG2Decode", "DCTDecode", "JPXDecode", "Crypt", "AHx, Fl, RL", "", ",",
          "FlateDecode,FlateDecode,FlateDecode,FlateDecode,FlateDecode,"
          "FlateDecode,FlateDecode,FlateDecode,FlateDecode"}) {
        const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(
            Xfdf(std::string("<fileattachment page=\"0\" rect=\"0,0,9,9\" file=\"f\"><data encoding=\"hex\" "
                             "filter=\"") +
                 filters +
                 "\">FFD8FF00789C0102</data></fileattachment><square name=\"after\" page=\"0\" "
                 "rect=\"0,0,9,9\"/>"));
        const std::vector<std::string> names = Names(*file, 1, document);
        // Whether the attachment itself is made is left open. The square follows it in the file,
        // so it has to be the last name whatever became of the data.
        ASSERT_FALSE(names.empty()) << filters;
        EXPECT_EQ(names.back(), "after") << filters;
    }
}

// A megabyte of Flate data that would inflate to 512 MiB: refused at the
// bound, the attachment not made.
TEST_F(XfdfFileTest, RefusesDataThatDecodesPastTheBound) {
    // Zeroed because zlib reads the allocator fields in deflateInit, and null there selects its
    // own allocators.
    z_stream zip{};
    ASSERT_EQ(deflateInit(&zip, 9), Z_OK);
    const std::vector<unsigned char> zeros(1 << 20);
    // Deflate shrinks zeros about a thousandfold, so 512 MiB come to roughly half a MiB. One
    // output buffer is enough and is never refilled.
    std::vector<unsigned char> packed(1 << 20);
    zip.next_out = packed.data();
    zip.avail_out = static_cast<uInt>(packed.size());
    // The same MiB of zeros is fed 512 times, so the full input never exists in memory. Only block
    // 511 passes Z_FINISH, which ends the stream and returns Z_STREAM_END instead of Z_OK.
    for (int block = 0; block < 512; ++block) {
        zip.next_in = const_cast<unsigned char*>(zeros.data());
        zip.avail_in = static_cast<uInt>(zeros.size());
        ASSERT_EQ(deflate(&zip, block == 511 ? Z_FINISH : Z_NO_FLUSH), block == 511 ? Z_STREAM_END : Z_OK);
    }
    packed.resize(zip.total_out);
    deflateEnd(&zip);
    std::string hex;
    // Two digits for each byte, high half first: 120 gives 7 and 8, written as "78".
    for (const unsigned char byte : packed)
        hex += "0123456789ABCDEF"[byte >> 4], hex += "0123456789ABCDEF"[byte & 15];
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(
        Xfdf("<fileattachment name=\"bomb\" page=\"0\" rect=\"0,0,9,9\" file=\"b\"><data encoding=\"hex\" "
             "filter=\"FlateDecode\">" +
             hex + "</data></fileattachment><square name=\"after\" page=\"0\" rect=\"0,0,9,9\"/>"));
    ASSERT_NE(file, nullptr);
    CLogCapture log;
    EXPECT_EQ(Names(*file, 1, document), (std::vector<std::string>{"after"}));
    EXPECT_EQ(log.Count("The decoded data exceeds"), 1);
}

// 100,000 elements over 1,000 pages: each page costs its own elements.
TEST_F(XfdfFileTest, ImportsManyElementsOverManyPages) {
    constexpr int kPages = 1000;
    constexpr int kPerPage = 100;
    std::string annots;
    // The first 1,000 elements are the squares and the other 99,000 are links. The elements of a
    // page lie 1,000 apart, page 5 having numbers 5, 1005, 2005 and so on, so scanning the whole
    // file for each page would cost 100 million visits.
    for (int element = 0; element < kPages * kPerPage; ++element) {
        const int page = element % kPages;
        // One square per page; links are read and skipped.
        annots += element < kPages ? "<square page=\"" + std::to_string(page) + "\" rect=\"0,0,9,9\"/>"
                                   : "<link page=\"" + std::to_string(page) + "\"/>";
    }
    const ZAZ::CObjectPtr<FDF::CFile> file = OpenExchange(Xfdf(annots));
    ASSERT_NE(file, nullptr);
    int made = 0;
    for (int page = 1; page <= kPages; ++page) made += static_cast<int>(Names(*file, page, document).size());
    EXPECT_EQ(made, kPages);
}

}  // namespace
}  // namespace PDF::Testing
