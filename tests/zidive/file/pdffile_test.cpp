/*
 * Builds small PDF files as text with CPdfBuilder, opens them from memory through CFile and
 * compares the loaded objects, revisions, versions and recorded error codes with what each layout
 * should give. Most tests use the fixture's m_file and read its errors through m_recorder. Tests
 * that open several files create their own CFile per case and, where they share m_handler, clear
 * the recorder before checking codes. Within a build, objects come before the section that lists
 * them, because offsets are known only once the bytes are written. Compliance settings go in
 * before Open, and load listeners are removed before they leave scope.
 */
#include "zidive/file/pdffile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "file/pdfobjectstream.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "pdffile_fixture.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselibrary.h"
#include "stream_support.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"

namespace {

using PDF::CFile;
using PDF::CObjectPtr;
using PDF::Testing::CPdfBuilder;

// The object numbers in these three bodies are fixed: the catalog points to 2, the page tree to 3,
// and the page back to 2. A test that follows these references has to give the bodies those
// numbers.
constexpr const char* kCatalog = "<</Type /Catalog /Pages 2 0 R>>";
constexpr const char* kPages = "<</Type /Pages /Kids [3 0 R] /Count 1>>";
constexpr const char* kPage = "<</Type /Page /Parent 2 0 R>>";

// Turns a value into one comparable string, so that a failed expectation prints something
// readable. The slash is put back in front of names, which keeps the name /three apart from the
// string three. A dictionary is only marked as such, and other kinds become a question mark.
std::string Text(const CObjectPtr& value) {
    if (value == nullptr) return "null";
    if (value->IsString()) return std::string(value->GetStringValue().ToStringView());
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsInteger()) return std::to_string(value->Tell());
    return value->IsDictionary() ? "<<>>" : "?";
}

// The type of a dictionary, or its text.
std::string TypeOf(const CObjectPtr& value) {
    // The pointer is checked before the kind, so a null value falls through to Text and yields
    // "null". Path tests can therefore compare hits and misses in the same way.
    return value != nullptr && value->IsDictionary() ? Text(value->GetEntry("Type")) : Text(value);
}

// Counts the loads the file starts.
class CLoadCounter : public PDF::CFileEventListener {
public:
    // Appends at each call, so an object loaded twice appears twice, in load order.
    void CFileEvent_OnLoadObject(CFile*, int number, int) override { m_loads.push_back(number); }
    // Public so that a test can clear the loads of its setup and count only what follows.
    std::vector<int> m_loads;
};

class FileTest : public PDF::Testing::CFileFixture {
protected:
    // GetObject alone leaves the object unloaded; asking its proxy for the value object is what
    // triggers the load. The result is null when the object cannot be loaded, for example when its
    // object stream has no entry.
    CObjectPtr Value(int number) { return m_file.GetObject(number, 0).GetProxy().GetValueObject(); }
};

// ------------------------------------------------------------ kinds of file

// Catalog, pages and page, then object 3 ("three") from an object stream and
// the revision's cross-reference section in the form of the case.
struct TKindCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // A function, not a finished string, so the file is built when its test runs and not while the
    // tests are being registered.
    std::string (*build)();
    CFile::TXRefKind kind;
};

std::string TableFile() {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, "(three)");
    // Size is the highest object number plus one, here 3 + 1, since number 0 counts as well.
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    return pdf.Text();
}

std::string StreamFile() {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    // Object 3 has no offset of its own; its entry leads to stream 4. The cross-reference stream
    // is itself object 5, hence Size 6 below.
    pdf.ObjectStream(4, {{3, "(three)"}});
    pdf.XRefStream(5, " /Size 6 /Root 1 0 R");
    return pdf.Text();
}

// The additional stream lists object 6 at a first body; the table, loaded
// after it, moves 6 to a second one.
std::string HybridFile() {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.ObjectStream(4, {{3, "(three)"}});
    pdf.Object(6, "(from the stream section)");
    // The offset is kept because the table's trailer has to name this section in XRefStm.
    const long long additional = pdf.XRefStream(5, " /Size 7", false);
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(6, "(from the table)");
    // A classic table cannot describe a compressed object, so object 3 is found only by following
    // XRefStm. Object 6 is in both sections and shows which one wins.
    pdf.XRefTable("/Size 7 /Root 1 0 R /XRefStm " + std::to_string(additional));
    return pdf.Text();
}

class FileKindTest : public FileTest, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(FileKindTest, OpensAndLoadsDirectAndCompressedObjects) {
    ASSERT_TRUE(Open(GetParam().build()));
    EXPECT_TRUE(m_file.IsOpened());
    EXPECT_EQ(m_file.GetXRefKind(), GetParam().kind);
    // The hybrid file also contains an object stream, yet false is expected for it: only the pure
    // stream form counts here.
    EXPECT_EQ(m_file.IsUsingObjectStreams(), GetParam().kind == CFile::eXRefStream);
    EXPECT_EQ(TypeOf(m_file.GetRoot()), "/Catalog");
    EXPECT_EQ(Text(Value(3)), "three");
    if (GetParam().kind == CFile::eXRefHybrid) {
        EXPECT_EQ(Text(Value(6)), "from the table");
    }
    // None of the three forms may leave an error behind, which also shows that they opened without
    // being repaired.
    EXPECT_EQ(m_recorder.GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest,
                         ::testing::Values(TKindCase{"Table", TableFile, CFile::eXRefTable},
                                           TKindCase{"Stream", StreamFile, CFile::eXRefStream},
                                           TKindCase{"Hybrid", HybridFile, CFile::eXRefHybrid}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ linearization

// A first object claiming the file's length, a first-page section that
// holds the Root and the identifiers and points back to the main section,
// which holds only Size; the last startxref names the first-page section.
constexpr const char* kLinearizedIDs =
    "/ID [<0102030405060708090A0B0C0D0E0F10> <1112131415161718191A1B1C1D1E1F20>]";

// Offsets depend on each other in both directions, so the file is written first with ten zeros
// wherever a later value belongs. Overwriting them with exactly ten digits moves no byte, and the
// offsets already in the tables stay right.
std::string LinearizedFile(const std::string& mainTrailer = "") {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Linearized 1 /L 0000000000 /N 1>>");
    pdf.Object(2, kCatalog);
    const long long firstPage =
        pdf.XRefTable(std::string("/Size 5 /Root 2 0 R ") + kLinearizedIDs + " /Prev 0000000000");
    pdf.Object(3, kPages);
    const long long main = pdf.XRefTable("/Size 5" + mainTrailer);
    // The main section's position is known only now, after the first-page trailer that has to
    // point to it was written.
    pdf.Patch("/Prev 0000000000", "/Prev " + CPdfBuilder::Digits(main, 10));
    std::string text = pdf.Text();
    // The search runs from the end, so it hits the last startxref value. The new number may have
    // fewer digits, which is harmless to the offsets because they all refer to earlier bytes. It
    // can change the file's length, however, so /L has to be filled in after this.
    text.replace(text.rfind(std::to_string(main) + "\n%%EOF"), std::to_string(main).size(),
                 std::to_string(firstPage));
    // The 13 replaced characters are "/L " and ten digits, the same width as the new text, so the
    // length being written remains true.
    text.replace(text.find("/L 0000000000"), 13,
                 "/L " + CPdfBuilder::Digits(static_cast<long long>(text.size()), 10));
    return text;
}

TEST_F(FileTest, LinearizedFileKeepsItsFirstObjectAndOnlyTheMainRevision) {
    const std::string text = LinearizedFile();
    ASSERT_TRUE(Open(text));
    ASSERT_NE(m_file.GetLinearizationObject(), nullptr);
    EXPECT_EQ(m_file.GetLinearizationObject()->GetEntry("N")->Tell(), 1);
    ASSERT_NE(m_file.GetRevision(0), nullptr);
    // The only revision ends at the last byte of the file; the first-page section does not count
    // as a revision of its own.
    EXPECT_EQ(*m_file.GetRevision(0), static_cast<long long>(text.size()));
    EXPECT_EQ(m_file.GetRevision(1), nullptr);
    // The main trailer has no ID here, so these 16 bytes can come only from the first-page
    // trailer.
    EXPECT_EQ(m_file.GetIdentifiers().first.GetLength(), 16);
    EXPECT_EQ(m_file.GetIdentifiers().first[0], 0x01);
    EXPECT_EQ(m_file.GetIdentifiers().second[0], 0x11);
    EXPECT_EQ(TypeOf(Value(3)), "/Pages");
}

// One extra byte makes the real length differ from /L, so the claim no longer holds. The file must
// then open as an ordinary one and still find its Root through the last startxref.
TEST_F(FileTest, LinearizedFileWithAByteAppendedIsNotLinearized) {
    ASSERT_TRUE(Open(LinearizedFile() + "\n"));
    EXPECT_EQ(m_file.GetLinearizationObject(), nullptr);
    EXPECT_EQ(TypeOf(m_file.GetRoot()), "/Catalog");
}

TEST_F(FileTest, LinearizedFileWithOtherIdentifiersInTheMainTrailerIsReportedForPDFA1) {
    struct {
        std::string mainTrailer;
        TPDFCompliance validated;
        bool reported;
    } const cases[] = {{" /ID [<00> <00>]", PDF::ePDFA1b, true},
                       {std::string(" ") + kLinearizedIDs, PDF::ePDFA1b, false},
                       {" /ID [<00> <00>]", PDF::ePDFA2b, false}};
    for (const auto& c : cases) {
        // The recorder is shared by all cases, so a code left from the first would make the second
        // look reported.
        m_recorder.Clear();
        CFile file(&m_handler);
        file.SetValidateCompliance(c.validated, false);
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(LinearizedFile(c.mainTrailer)), false)) << c.mainTrailer;
        EXPECT_EQ(Reported(0x0341851C), c.reported) << c.mainTrailer << c.validated;
        file.Close();
    }
}

// ------------------------------------------------------- the trailer chain

// A first revision with the given trailer entries, then an update whose
// trailer has the Root and points back to it.
std::string UpdatedFile(const std::string& olderTrailer) {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    const long long older = pdf.XRefTable(olderTrailer);
    pdf.Object(3, "(added)");
    // The new trailer brings the Root, so the older one may lack it; what the older trailer must
    // hold is left to the caller.
    pdf.XRefTable("/Size 4 /Root 1 0 R /Prev " + std::to_string(older));
    return pdf.Text();
}

TEST_F(FileTest, OlderTrailerWithOnlySizeIsAccepted) {
    const std::string text = UpdatedFile("/Size 3");
    ASSERT_TRUE(Open(text));
    EXPECT_EQ(TypeOf(Value(2)), "/Pages");
    EXPECT_EQ(Text(Value(3)), "added");
    // Both revisions, oldest first; the first holds the bytes up to its end.
    ASSERT_NE(m_file.GetRevision(1), nullptr);
    EXPECT_EQ(*m_file.GetRevision(1), static_cast<long long>(text.size()));
    const long long firstEnd = *m_file.GetRevision(0);
    // The marker with its line end is six bytes long, so a last match at firstEnd - 6 means the
    // revision ends right after that line end.
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(firstEnd)).rfind("%%EOF\n"), firstEnd - 6);
    EXPECT_EQ(PDF::Testing::ReadAll(m_file.GetRevisionData(0)),
              text.substr(0, static_cast<std::size_t>(firstEnd)));
    // Revisions are numbered from 0, so 2 is one past the last and gives null.
    EXPECT_EQ(m_file.GetRevisionData(2), nullptr);
}

// A chain that stops early is reported; the repair scan finds the objects
// the sections read do not list.
TEST_F(FileTest, TrailerWithoutRootSizeOrPrevIsRefused) {
    // The newest section already supplies Root and Size, so opening succeeds even though the older
    // trailer is refused. Object 2 is listed only in that older section.
    ASSERT_TRUE(Open(UpdatedFile("/Info 2 0 R")));
    EXPECT_TRUE(Reported(0x8041010E));
    EXPECT_EQ(TypeOf(Value(2)), "/Pages");
}

TEST_F(FileTest, PrevChainBackToARevisionReadBeforeStops) {
    // The older revision points to the newer one again.
    std::string text = UpdatedFile("/Size 3 /Prev 0000000000");
    // The line break in front keeps the search from matching the tail of "startxref". Adding 1
    // skips it, so the offset names the x of the keyword.
    const std::size_t newer = text.rfind("\nxref\n") + 1;
    // The 16 characters are "/Prev " and ten digits. The width must not change, because the newer
    // section lies behind this point and its offset was just measured.
    text.replace(text.find("/Prev 0000000000"), 16,
                 "/Prev " + CPdfBuilder::Digits(static_cast<long long>(newer), 10));
    ASSERT_TRUE(Open(text));
    EXPECT_TRUE(Reported(0x8041010B));
    EXPECT_EQ(TypeOf(Value(2)), "/Pages");
}

TEST_F(FileTest, PrevChainLoopWithoutEndOfFileMarkersStops) {
    // A section that names itself as previous and is followed by no
    // "startxref": only the positions visited show the loop.
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    const long long loop = pdf.Offset();
    // Written by hand because this section must lack the startxref that would normally follow.
    // Each entry is exactly 20 bytes including its two-character line end, as the table format
    // requires. The offset in loop was taken before this text, so Prev leads back to the section's
    // own start.
    pdf.Raw("xref\n0 2\n0000000000 65535 f\r\n" +
            CPdfBuilder::Digits(static_cast<long long>(pdf.Text().find("1 0 obj")), 10) +
            " 00000 n\r\ntrailer\n<</Size 2 /Prev " + std::to_string(loop) + ">>\n");
    pdf.XRefTable("/Size 2 /Root 1 0 R /Prev " + std::to_string(loop));
    ASSERT_TRUE(Open(pdf.Text()));
    // The same code as for the loop between two revisions.
    EXPECT_TRUE(Reported(0x8041010B));
    EXPECT_EQ(TypeOf(m_file.GetRoot()), "/Catalog");
}

TEST_F(FileTest, StrictChecksReportACrossReferenceStreamNumberUsedTwice) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog>>");
    const long long older = pdf.XRefStream(5, " /Size 6 /Root 1 0 R");
    pdf.Object(2, "(added)");
    // The update reuses number 5 for its own cross-reference stream, so two different bodies in
    // the file carry that number.
    pdf.XRefStream(5, " /Size 6 /Root 1 0 R /Prev " + std::to_string(older));
    for (const bool strict : {false, true}) {
        m_recorder.Clear();
        CFile file(&m_handler);
        file.SetValidateCompliance(0, strict);
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false));
        // The reuse is reported for object 5 in strict mode only; without it the same bytes open
        // with no such report.
        EXPECT_EQ(Reported(0x8342010B, 5), strict);
        // Each stream is where its own entry says.
        EXPECT_FALSE(Reported(0x03428309));
        file.Close();
    }
}

// ----------------------------------------------------------------- version

TEST_F(FileTest, CatalogVersionRaisesTheHeaderVersionOnly) {
    struct {
        const char* catalogVersion;
        ZAZ::CMajorMinorVersion expected;
    } const cases[] = {{"/1.7", {1, 7}}, {"/1.3", {1, 4}}, {"/9.9", {1, 4}}, {"(1.7)", {1, 4}}};
    for (const auto& c : cases) {
        CFile file(&m_handler);
        CPdfBuilder pdf;
        pdf.Object(1, std::string("<</Type /Catalog /Version ") + c.catalogVersion + ">>");
        pdf.XRefTable("/Size 2 /Root 1 0 R");
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false)) << c.catalogVersion;
        EXPECT_EQ(file.GetVersion(), c.expected) << c.catalogVersion;
        file.Close();
    }
}

TEST_F(FileTest, VersionBelowTheValidatedConformanceOrUnknownIsReported) {
    struct {
        const char* header;
        TPDFCompliance validated;
        bool reported;
    } const cases[] = {{"%PDF-1.4\n", PDF::ePDFA2b, true},
                       {"%PDF-1.7\n", PDF::ePDFA2b, false},
                       {"%PDF-1.9\n", 0, true},
                       {"%PDF-1.4\n", 0, false}};
    for (const auto& c : cases) {
        PDF::Testing::CRecordingHandler handler;
        CFile file(&handler);
        file.SetValidateCompliance(c.validated, false);
        CPdfBuilder pdf(c.header);
        pdf.Object(1, "<</Type /Catalog>>");
        pdf.XRefTable("/Size 2 /Root 1 0 R");
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false)) << c.header;
        const bool reported =
            std::find(handler.m_codes.begin(), handler.m_codes.end(), 0x00410106u) != handler.m_codes.end();
        EXPECT_EQ(reported, c.reported) << c.header << c.validated;
        file.Close();
    }
}

TEST(FileVersionTest, HeaderWithoutUsableVersionOpensAsOneFourOrTheCatalogsVersion) {
    struct {
        const char* header;
        const char* catalogEntries;
        ZAZ::CMajorMinorVersion expected;
    } const cases[] = {{"%PDF\n", "", {1, 4}},
                       {"%PDF-1.\n", "", {1, 4}},
                       {"%PDF--255\n", "", {1, 4}},
                       {"%PDF-1.\n", " /Version /1.6", {1, 6}},
                       {"%PDF-0.9\n", "", {1, 4}},
                       {"%PDF-3.0\n", "", {1, 4}},
                       {"%PDF-3.0\n", " /Version /1.7", {1, 7}}};
    for (const auto& c : cases) {
        PDF::Testing::CRecordingHandler handler;
        CFile file(&handler);
        CPdfBuilder pdf(c.header);
        pdf.Object(1, std::string("<</Type /Catalog") + c.catalogEntries + ">>");
        pdf.XRefTable("/Size 2 /Root 1 0 R");
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false)) << c.header;
        EXPECT_EQ(file.GetVersion(), c.expected) << c.header;
        // Exactly one report is expected, also when the catalog supplies a usable version.
        EXPECT_EQ(std::count(handler.m_codes.begin(), handler.m_codes.end(), 0x00410106u), 1) << c.header;
        file.Close();
    }
}

// ------------------------------------------------------------------ opening

TEST_F(FileTest, OpenWithoutUsableStreamOrHeaderFails) {
    EXPECT_FALSE(m_file.Open(nullptr, false));
    EXPECT_TRUE(Reported(0x80410101));
    EXPECT_FALSE(Open("no header here\n"));
    EXPECT_FALSE(m_file.IsOpen());
    // After a failed Open there is nothing to close, so Close returns false.
    EXPECT_FALSE(m_file.Close());
}

TEST_F(FileTest, HeaderAfterLeadingBytesOffsetsEveryPosition) {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Stream(3, "", "stream data");
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    // The 100 characters and the line break put the header at byte 101, while the offsets in the
    // table still count from the header. Unless 101 is added to each, both the object and the
    // stream data would be read from the wrong place.
    ASSERT_TRUE(Open(std::string(100, 'x') + "\n" + pdf.Text()));
    EXPECT_EQ(m_file.GetHeaderOffset(), 101);
    EXPECT_EQ(TypeOf(Value(2)), "/Pages");
    // Each request reads the data from their start.
    const CObjectPtr stream = m_file.GetObject(3, 0);
    EXPECT_EQ(PDF::Testing::ReadAll(stream->GetDecodedStream()), "stream data");
    EXPECT_EQ(PDF::Testing::ReadAll(stream->GetDecodedStream()), "stream data");
}

TEST_F(FileTest, ErrorsNameTheInputFileUnlessANameIsSet) {
    // The process number keeps test runs going on at the same time from sharing one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn_file_name_test-" + std::to_string(getpid()) + ".pdf");
    {
        // The inner block closes the stream at its end, so the header is on disk before the file
        // is opened for reading. A header alone is not enough to open, which provokes the error
        // whose file name is examined.
        std::ofstream out(path, std::ios::binary);
        out << "%PDF-1.4\n";
    }
    const PDF::CByteStreamPtr input(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    EXPECT_FALSE(m_file.Open(input, false));
    // The lambda below reads the entry at count - 1, so there must be at least one error.
    ASSERT_GT(m_recorder.GetCount(), 0);
    const auto name = [this] {
        std::string text;
        // The name is a zero-terminated run of 16-bit units. Narrowing each to a char is exact
        // only for ASCII, which is enough for a plain temporary path.
        for (const unsigned short* unit = m_recorder.GetError(m_recorder.GetCount() - 1).file; *unit != 0;
             ++unit)
            text += static_cast<char>(*unit);
        return text;
    };
    EXPECT_EQ(name(), path.string());
    m_file.SetFileName("named.pdf");
    // The same input is opened again, so only the name set before can account for the different
    // result.
    EXPECT_FALSE(m_file.Open(input, false));
    EXPECT_EQ(name(), "named.pdf");
    std::filesystem::remove(path);
}

// ------------------------------------------------------------------- paths

TEST_F(FileTest, PathsFromTheCatalogOrAStart) {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    const CObjectPtr pages = m_file.GetObject(2, 0);
    struct {
        bool fromPages;
        const char* path;
        // An empty path stands for the catalog itself, and paths start at the catalog's entries,
        // so /Root is not found. An index out of range, one that is not a number, an unclosed
        // bracket and a missing leading slash all give null. So does stepping into Count, which is
        // an integer.
        const char* expected;
    } const cases[] = {
        {false, "", "/Catalog"},
        {false, "/Root", "null"},
        {false, "/Pages/Kids[0]", "/Page"},
        {false, "/Pages/Kids[1]", "null"},
        {false, "/Pages/Kids[x]", "null"},
        {false, "/Pages/Kids[0", "null"},
        {false, "Pages", "null"},
        {true, "/Kids[0]/Parent", "/Pages"},
        {true, "/Count/Type", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeOf(m_file.GetObject(c.fromPages ? pages : CObjectPtr(), c.path)), c.expected) << c.path;
    EXPECT_EQ(m_file.GetObject(pages, nullptr), pages);
    // A null path returns the start unchanged, even a null one, whereas the empty path above turns
    // a null start into the catalog.
    EXPECT_EQ(m_file.GetObject(CObjectPtr(), nullptr), nullptr);
}

// ------------------------------------------------------------- identifiers

std::string FileWithIdentifiers(const std::string& first, const std::string& second) {
    // Both arguments are hexadecimal digits, two for each byte.
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    pdf.XRefTable("/Size 2 /Root 1 0 R /ID [<" + first + "> <" + second + ">]");
    return pdf.Text();
}

// An opened file's identifiers are never replaced: the first may be key
// material of its encryption. Short ones fold as if padded with zeros.
TEST_F(FileTest, ShortIdentifiersOfAnOpenedFileStay) {
    ASSERT_TRUE(Open(FileWithIdentifiers("0100000000000000030000", "05")));
    EXPECT_EQ(m_file.GetDocumentID().GetLength(), 11);
    EXPECT_EQ(m_file.GetIdentifiers().second.GetLength(), 1);
    // Read as little-endian words of four bytes, the 11 bytes give 1, 0 and 3, the last one
    // completed with a zero byte; the single byte 05 gives 5. The result is 7.
    EXPECT_EQ(m_file.GetID(), 1u ^ 3u ^ 5u);
    // Asked again after GetID, to show that the padding happens only in the calculation and not in
    // the stored identifier.
    EXPECT_EQ(m_file.GetDocumentID().GetLength(), 11);
}

TEST_F(FileTest, IdentifierDigestFoldsBothIdentifiers) {
    // First: words 1 and 3 (x0 = 2); second: words 5 and 7 (x1 = 2), or 4 and 0.
    ASSERT_TRUE(
        Open(FileWithIdentifiers("01000000000000000300000000000000", "05000000000000000700000000000000")));
    // Both identifiers fold to 2, as 1 ^ 3 and 5 ^ 7. Combining them by a plain exclusive or would
    // give 0, so the expected 2 shows that equal folds do not cancel out.
    EXPECT_EQ(m_file.GetID(), 2u);
    CFile other(&m_handler);
    ASSERT_TRUE(other.Open(PDF::Testing::Memory(FileWithIdentifiers("01000000000000000300000000000000",
                                                                    "04000000000000000000000000000000")),
                           false));
    // Here the folds are 2 and 4, which combine to 6.
    EXPECT_EQ(other.GetID(), 6u);
    other.Close();
}

TEST(FileIdentifiers, DrawnFromTheThreadsSeedInLittleEndianPairs) {
    auto& slot = ZAZ::CLibrary::GetInstance()->GetRandomSeedSlot();
    // A known seed makes the draws repeatable, so the loop below can produce the same sequence
    // with its own copy of the seed.
    slot.Set(12345);
    std::pair<PDF::CString, PDF::CString> ids;
    PDF::CreateIDsIfEmpty(ids);
    unsigned int seed = 12345;
    std::string expected;
    // Sixteen draws of two bytes make 32 bytes, 16 for each identifier. The low byte comes first
    // and higher bits of a draw are dropped.
    for (int i = 0; i < 16; ++i) {
        const int value = rand_r(&seed);
        expected += static_cast<char>(value & 0xFF);
        expected += static_cast<char>((value >> 8) & 0xFF);
    }
    EXPECT_EQ(ids.first.ToStringView(), expected.substr(0, 16));
    EXPECT_EQ(ids.second.ToStringView(), expected.substr(16));
    // rand_r advances its seed at each draw, so equality means the slot was updated in step. A
    // seed not written back would yield the same identifiers next time.
    EXPECT_EQ(slot.Get(), seed);
}

// ------------------------------------------------------------------ loading

// Object 3 in stream 4, which has no entry, or which claims to be inside
// stream 5, which claims to be inside 4.
TEST_F(FileTest, CompressedObjectWhoseStreamIsNoStoredObjectNamesTheStream) {
    for (const bool streamExists : {false, true}) {
        CFile file(&m_handler);
        m_recorder.Clear();
        CPdfBuilder pdf("%PDF-1.5\n");
        pdf.Object(1, "<</Type /Catalog>>");
        if (streamExists) pdf.ObjectStream(4, {{3, "(three)"}, {5, "<<>>"}});
        // Gives (4, 5, 0) when the stream exists, which closes the circle between 4 and 5, and (3,
        // 4, 0) when it does not, which leaves 3 pointing to a stream without an entry.
        pdf.Compressed(streamExists ? 4 : 3, streamExists ? 5 : 4, 0);
        pdf.XRefStream(6, " /Size 7 /Root 1 0 R");
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false));
        EXPECT_EQ(file.GetObject(3, 0).GetProxy().GetValueObject(), nullptr) << streamExists;
        // The report names stream 4, where the lookup broke, and not the requested object 3.
        EXPECT_TRUE(Reported(0x00418309, 4)) << streamExists;
        file.Close();
    }
}

TEST_F(FileTest, StreamWhoseLengthIsItselfFailsInsteadOfRecursing) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    // Finding the stream's length means resolving object 2 while object 2 is being loaded. The
    // test expects the dictionary to be usable all the same.
    pdf.Object(2, "<</Length 2 0 R>>\nstream\ndata\nendstream");
    pdf.XRefTable("/Size 3 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    const CObjectPtr stream = m_file.GetObject(2, 0);
    EXPECT_TRUE(stream->IsDictionary());
}

TEST_F(FileTest, DecodedObjectStreamsStayWithinTheirByteBudgetOldestLeavingFirst) {
    // Objects 1 to 3, each a 7 MB string alone in stream 100 + number: two
    // streams fit the budget, the third evicts the first.
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(20, "<</Type /Catalog>>");
    // This is 7,340,032 bytes. Two such strings come to about 14.7 million and three to about 22
    // million, so the budget has to lie between those sums for the counts below to hold.
    const std::string large(7 << 20, 'x');
    for (int number = 1; number <= 3; ++number) pdf.ObjectStream(100 + number, {{number, "(" + large + ")"}});
    pdf.XRefStream(200, " /Size 201 /Root 20 0 R");
    PDF::Testing::CLogCapture log;
    ASSERT_TRUE(Open(pdf.Text()));
    for (int number = 1; number <= 2; ++number) EXPECT_EQ(Value(number)->GetLength(), 7 << 20);
    EXPECT_EQ(log.Count("Unloading ObjStm"), 0);
    EXPECT_EQ(Value(3)->GetLength(), 7 << 20);
    // The period in the search text ends the number, so a longer number starting with 101 would
    // not match. The next check shows that no other stream left.
    EXPECT_EQ(log.Count("Unloading ObjStm 101."), 1);
    EXPECT_EQ(log.Count("Unloading ObjStm"), 1);
    // The kept stream serves its object again without decoding.
    EXPECT_EQ(Value(2)->GetLength(), 7 << 20);
    EXPECT_EQ(log.Count("Loading ObjStm 102."), 1);
}

// Files of thousands of one-object streams: each stream read before the
// last keeps its data and entries, not its stream object, and still serves
// its object again without being read or decoded a second time.
TEST_F(FileTest, ObjectStreamsReadBeforeTheLastKeepOnlyTheirData) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(20, "<</Type /Catalog>>");
    for (int number = 1; number <= 3; ++number)
        pdf.ObjectStream(100 + number, {{number, "(object " + std::to_string(number) + ")"}});
    pdf.XRefStream(200, " /Size 201 /Root 20 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    for (int number = 1; number <= 3; ++number)
        EXPECT_EQ(Text(Value(number)), "object " + std::to_string(number));
    const auto loaded = [this](int number) {
        // NeedsLoading is asked of the object itself and not through its proxy, since resolving
        // the value would load the very thing being examined.
        return !static_cast<PDF::CIndirectObject&>(*m_file.GetObject(number, 0).Get()).NeedsLoading();
    };
    EXPECT_FALSE(loaded(101));
    EXPECT_FALSE(loaded(102));
    EXPECT_TRUE(loaded(103));

    CLoadCounter counter;
    // Added only after the first round, so it sees the repeated loads alone.
    m_file.AddEventListener(&counter);
    PDF::Testing::CLogCapture log;
    EXPECT_EQ(Text(Value(1)), "object 1");
    EXPECT_EQ(Text(Value(2)), "object 2");
    // Objects 1 and 2 are loaded again, but 101 and 102 are absent: their kept data was enough.
    EXPECT_EQ(counter.m_loads, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.Count("Loading ObjStm"), 0);
    // The counter is a local object while m_file belongs to the fixture, so leaving it registered
    // would keep a pointer to a destroyed listener.
    m_file.RemoveEventListener(&counter);
}

TEST_F(FileTest, ObjectStreamsListedBeforeAnyLoad) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog>>");
    // Stream 7 is written before stream 4 so that file order and number order differ; the list
    // must follow the numbers.
    pdf.ObjectStream(7, {{2, "(two)"}});
    pdf.ObjectStream(4, {{3, "(three)"}});
    pdf.XRefStream(8, " /Size 9 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    const auto& streams = m_file.GetObjectStreams();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->GetStreamNumber(), 4);
    EXPECT_EQ(streams[1]->GetStreamNumber(), 7);
}

// Many streams, each met first through an object loaded in an order unlike
// the streams' own.
TEST_F(FileTest, ObjectStreamsMetOutOfOrderAreFoundAndListedInOrder) {
    constexpr int kStreams = 700;
    // Number 1 is the catalog and 2 to 701 are the compressed objects, so the streams take 702 to
    // 1401. The cross-reference stream follows as 1402, with Size 1403.
    constexpr int kFirstStream = kStreams + 2;
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog>>");
    for (int i = 0; i < kStreams; ++i)
        pdf.ObjectStream(kFirstStream + i, {{2 + i, "(" + std::to_string(i) + ")"}});
    const int size = kFirstStream + kStreams;
    pdf.XRefStream(size, " /Size " + std::to_string(size + 1) + " /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    // 0, 699, 1, 698, ...: each new stream lands between two met before.
    for (int step = 0; step < kStreams; ++step) {
        // Even steps count up from 0 and odd ones down from 699: step 2 gives 1 and step 3 gives
        // 698. The two runs meet at 349 and 350, so each index is used once.
        const int i = step % 2 == 0 ? step / 2 : kStreams - 1 - step / 2;
        ASSERT_EQ(Text(Value(2 + i)), std::to_string(i));
    }
    const auto& streams = m_file.GetObjectStreams();
    ASSERT_EQ(streams.size(), static_cast<std::size_t>(kStreams));
    for (int i = 0; i < kStreams; ++i) EXPECT_EQ(streams[i]->GetStreamNumber(), kFirstStream + i);
}

// -------------------------------------------------------------- encryption

// The catalog inside an object stream whose data cannot be read as it
// stands, as when it is encrypted.
std::string CatalogInUnreadableStream(bool encrypted) {
    CPdfBuilder pdf("%PDF-1.5\n");
    // The dictionary promises one object, but the data does not start with the number pair that
    // should locate it. The g after the last escape is no hexadecimal digit, so the escape ends
    // there as intended.
    pdf.Stream(4, "/Type /ObjStm /N 1 /First 4", "\x8F\x10\xAA\xC3garbage");
    pdf.Compressed(1, 4, 0);
    pdf.Object(6, "<</Filter /Standard /V 2 /R 3>>");
    // The Encrypt entry is the only difference between the two variants; object 6 is present in
    // both, so the stream fails to read for the same reason.
    pdf.XRefStream(5, std::string(" /Size 7 /Root 1 0 R") + (encrypted ? " /Encrypt 6 0 R" : ""));
    return pdf.Text();
}

TEST_F(FileTest, RootOfAnEncryptedFileIsCheckedOnlyAfterAuthentication) {
    // Opening succeeds although the catalog cannot be read yet, because its stream might become
    // readable after authentication.
    ASSERT_TRUE(Open(CatalogInUnreadableStream(true)));
    EXPECT_TRUE(m_file.IsEncrypted());
    // An Encrypt dictionary without O and U opens no handler.
    EXPECT_FALSE(m_file.Authenticate(PDF::CTextString()));
    EXPECT_EQ(m_file.GetHandler(), nullptr);
}

TEST_F(FileTest, EncryptEntryThatIsNoDictionaryOpensWithNoPassword) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    // Encrypt is the plain number 7 here. Open accepts it, and the complaint comes only from
    // Authenticate.
    pdf.XRefTable(" /Size 2 /Root 1 0 R /Encrypt 7");
    ASSERT_TRUE(Open(pdf.Text()));
    EXPECT_FALSE(m_file.Authenticate(PDF::CTextString()));
    EXPECT_TRUE(Reported(0x80410112));
}

TEST_F(FileTest, UnreadableRootOfAPlainFileNeedsRepair) {
    // The same bytes without Encrypt fail at once, since no later step could make the stream
    // readable. The catalog has no other body in the file that a scan could find.
    EXPECT_FALSE(Open(CatalogInUnreadableStream(false)));
    EXPECT_FALSE(m_file.IsOpen());
}

TEST_F(FileTest, PlainFileAuthenticatesWithoutHandler) {
    ASSERT_TRUE(Open(TableFile()));
    EXPECT_FALSE(m_file.IsEncrypted());
    EXPECT_TRUE(m_file.Authenticate(PDF::CTextString()));
}

TEST_F(FileTest, UnloadAllMakesEveryObjectAndObjectStreamReadAgain) {
    ASSERT_TRUE(Open(StreamFile()));
    CLoadCounter counter;
    m_file.AddEventListener(&counter);
    PDF::Testing::CLogCapture log;
    // Both handles are taken before the unload and used again after it, so they must stay valid
    // and load their objects anew on demand.
    const CObjectPtr compressed = m_file.GetObject(3, 0), catalog = m_file.GetRoot();
    EXPECT_EQ(Text(compressed->GetValueObject()), "three");
    EXPECT_EQ(TypeOf(catalog), "/Catalog");
    // Drops the loads of the first round, leaving only those caused by UnloadAll.
    counter.m_loads.clear();

    m_file.UnloadAll();
    EXPECT_EQ(Text(compressed->GetValueObject()), "three");
    EXPECT_EQ(TypeOf(catalog), "/Catalog");
    // Sorted because the test cares which objects are loaded and not in what order.
    std::sort(counter.m_loads.begin(), counter.m_loads.end());
    // Stream 4 is loaded again along with the two objects, since its kept data was dropped too.
    EXPECT_EQ(counter.m_loads, (std::vector<int>{1, 3, 4}));
    // Once before the unload and once after it, as the capture began before the first load of
    // object 3.
    EXPECT_EQ(log.Count("Loading ObjStm 4."), 2);
    m_file.RemoveEventListener(&counter);
}

}  // namespace
