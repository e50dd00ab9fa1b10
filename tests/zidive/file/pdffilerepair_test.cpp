// Damaged files, each made here from a sound one: they open with their
// cross-reference information rebuilt from the objects found in them, or fail
// with the file layer's code, and never crash or hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdffile_fixture.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace {

using PDF::CFile;
using PDF::CObjectPtr;
using PDF::Testing::CPdfBuilder;

constexpr const char* kCatalog = "<</Type /Catalog /Pages 2 0 R>>";
constexpr const char* kPages = "<</Type /Pages /Kids [3 0 R] /Count 1>>";
constexpr const char* kPage = "<</Type /Page /Parent 2 0 R /Contents 4 0 R>>";
constexpr const char* kContent = "0 0 m 10 10 l S";

// Catalog, pages, page and its content stream, with a table.
std::string SoundFile() {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    pdf.Stream(4, "", kContent);
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    return pdf.Text();
}

// The same objects, with the page and content in an object stream and a
// cross-reference stream.
std::string StreamFile() {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Stream(4, "", kContent);
    pdf.ObjectStream(6, {{3, kPage}});
    pdf.XRefStream(5, " /Size 7 /Root 1 0 R");
    return pdf.Text();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}
// Bytes inserted after the header line: every position shifts.
std::string Shifted(const std::string& text, const std::string& inserted) {
    const std::size_t afterHeader = text.find('\n') + 1;
    return text.substr(0, afterHeader) + inserted + text.substr(afterHeader);
}
std::string CutAt(const std::string& text, const std::string& from) {
    return text.substr(0, text.find(from));
}

// The letters and digits of a case's description.
std::string CaseName(const char* description) {
    std::string name;
    for (const char* c = description; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// The files of the case tables are the seeds of the file fuzz target:
// CVRN_FUZZ_SEED_DIR names the folder they are written to.
void KeepAsSeed(const char* description, const std::string& text) {
    if (const char* folder = std::getenv("CVRN_FUZZ_SEED_DIR"))
        std::ofstream(std::filesystem::path(folder) / CaseName(description), std::ios::binary) << text;
}

// What qpdf (package qpdf) recovers from the same file: the numbers of its
// objects and that of the catalog.
struct TRecovered {
    std::set<int> objects;
    int root = 0;
};

std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

TRecovered RecoveredByQpdf(const std::string& text) {
    TRecovered recovered;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("repair-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << text;
    std::istringstream lines(Output("qpdf --show-xref '" + path.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        if (std::sscanf(line.c_str(), "%d/", &number) == 1) recovered.objects.insert(number);
    }
    const std::string trailer = Output("qpdf --show-object=trailer '" + path.string() + "' 2>/dev/null");
    const std::size_t root = trailer.find("/Root ");
    if (root != std::string::npos) recovered.root = std::atoi(trailer.c_str() + root + 6);
    std::filesystem::remove(path);
    return recovered;
}

class FileRepairTest : public PDF::Testing::CFileFixture {
protected:
    // The type of the object the path leads to from the catalog.
    std::string TypeAt(const char* path) {
        const CObjectPtr value = m_file.GetObject(CObjectPtr(), path);
        const CObjectPtr type = value != nullptr ? value->GetEntry("Type") : CObjectPtr();
        return type != nullptr && type->IsName() ? type->GetName() : "-";
    }
    std::string PageContent() {
        const CObjectPtr content = m_file.GetObject(CObjectPtr(), "/Pages/Kids[0]/Contents");
        return content != nullptr && content->IsStream() ? PDF::Testing::ReadAll(content->GetDecodedStream())
                                                         : "-";
    }
    // The catalog, page and content of SoundFile or StreamFile are there.
    void ExpectPageReadable() {
        EXPECT_EQ(TypeAt(""), "Catalog");
        EXPECT_EQ(TypeAt("/Pages/Kids[0]"), "Page");
        EXPECT_EQ(PageContent(), kContent);
    }
    // The opened file holds the objects and the catalog that qpdf recovers
    // from text, and beyond them the objects of found object streams, which
    // qpdf does not index. False when qpdf is not installed or recovers
    // nothing.
    bool ExpectRecoveredAsByQpdf(const std::string& text, const std::set<int>& inObjectStreams = {}) {
        if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return false;
        TRecovered expected = RecoveredByQpdf(text);
        // qpdf takes no cross-reference stream for a trailer.
        if (expected.objects.empty()) return false;
        expected.objects.insert(inObjectStreams.begin(), inObjectStreams.end());
        std::set<int> objects;
        PDF::CXRefTable& table = m_file.GetXRefTable();
        for (int number = 1; number < table.GetSize(); ++number) {
            const PDF::CXRefTable::CEntry& entry = table.GetEntry(number);
            if (entry.kind == PDF::CXRefTable::eCompressed ||
                (entry.kind == PDF::CXRefTable::eInUse && entry.nFirst >= 0))
                objects.insert(number);
        }
        EXPECT_EQ(objects, expected.objects);
        EXPECT_EQ(m_file.GetRoot()->GetObjNumber(), expected.root);
        return true;
    }
};

// ------------------------------------------------- files that open repaired

struct TDamage {
    const char* name;
    std::string (*make)();
};

const TDamage kRepairedFiles[] = {
    {"every position shifted by bytes after the header", [] { return Shifted(SoundFile(), "% inserted\n"); }},
    {"streams: every position shifted", [] { return Shifted(StreamFile(), "% inserted\n"); }},
    {"no startxref and no %%EOF", [] { return CutAt(SoundFile(), "startxref"); }},
    {"9-digit offsets", [] { return ReplacedAll(SoundFile(), "\n00000", "\n0000"); }},
    {"streams: no startxref", [] { return CutAt(StreamFile(), "startxref"); }},
    {"garbage before the header, no section",
     [] { return std::string(100, '#') + "\n" + CutAt(SoundFile(), "xref") + "trailer <</Root 1 0 R>>"; }},
    {"CR-only line ends", [] { return ReplacedAll(Shifted(SoundFile(), "%\n"), "\n", "\r"); }},
    {"startxref beyond the end", [] { return Replaced(SoundFile(), "startxref\n", "startxref\n99999"); }},
    {"negative startxref", [] { return Replaced(SoundFile(), "startxref\n", "startxref\n-"); }},
    {"subsection claims more entries than it has",
     [] { return Replaced(SoundFile(), "xref\n0 1\n", "xref\n0 3\n"); }},
    {"subsection claims fewer entries than it has",
     [] { return Replaced(SoundFile(), "\r\n3 1\n", "\r\n3 0\n"); }},
    {"missing endobj everywhere",
     [] { return Shifted(ReplacedAll(SoundFile(), "endobj", "      "), "%\n"); }},
    {"hybrid whose XRefStm points at garbage",
     [] { return Replaced(SoundFile(), "/Size 5", "/Size 5 /XRefStm 12"); }},
    {"hybrid whose XRefStm points at an object that is no stream",
     [] {
         const std::string text = SoundFile();
         return Replaced(text, "/Size 5", "/Size 5 /XRefStm " + std::to_string(text.find("2 0 obj")));
     }},
    {"Prev loop",
     [] {
         const std::string text = SoundFile();
         return Replaced(text, "/Size 5", "/Size 5 /Prev " + std::to_string(text.rfind("\nxref\n") + 1));
     }},
    {"newest section indexes numbers from 2147483600",
     [] {
         CPdfBuilder pdf("%PDF-1.5\n");
         pdf.Object(1, kCatalog);
         pdf.Object(2, kPages);
         pdf.Object(3, kPage);
         pdf.Stream(4, "", kContent);
         const long long xref =
             pdf.Stream(5, "/Type /XRef /W [1 2 1] /Index [2147483600 100] /Size 2147483647 /Root 1 0 R",
                        std::string(400, '\x01'));
         return pdf.Text() + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
     }},
};

class RepairedFileTest : public FileRepairTest, public ::testing::WithParamInterface<TDamage> {};

TEST_P(RepairedFileTest, OpensWithEveryObjectFound) {
    const std::string text = GetParam().make();
    KeepAsSeed(GetParam().name, text);
    ASSERT_TRUE(Open(text));
    ExpectPageReadable();
}

TEST_P(RepairedFileTest, RecoversWhatQpdfRecovers) {
    const std::string text = GetParam().make();
    ASSERT_TRUE(Open(text));
    if (!ExpectRecoveredAsByQpdf(text))
        GTEST_SKIP() << "qpdf is not installed or recovers nothing from this file";
}

INSTANTIATE_TEST_SUITE_P(Damaged, RepairedFileTest, ::testing::ValuesIn(kRepairedFiles),
                         [](const ::testing::TestParamInfo<TDamage>& info) {
                             return CaseName(info.param.name);
                         });

// --------------------------------------------------- files that do not open

struct TFailure {
    const char* name;
    std::string text;
    TPDFErrorCode code;
};

class UnrepairableFileTest : public FileRepairTest, public ::testing::WithParamInterface<TFailure> {};

TEST_P(UnrepairableFileTest, FailsWithTheReason) {
    KeepAsSeed(GetParam().name, GetParam().text);
    EXPECT_FALSE(Open(GetParam().text));
    EXPECT_TRUE(Reported(GetParam().code));
    EXPECT_FALSE(m_file.IsOpened());
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, UnrepairableFileTest,
    ::testing::Values(
        TFailure{"empty", "", 0x80410104}, TFailure{"header only", "%PDF-1.7\n", 0x8041010E},
        TFailure{"no trailer anywhere", CutAt(SoundFile(), "xref"), 0x8041010E},
        // The rebuilt table ends at object 4, and no catalog stands in for
        // the Root.
        TFailure{"Root beyond the objects",
                 Replaced(CutAt(SoundFile(), "xref"), "/Catalog", "/Katalog") + "trailer <</Root 9 0 R>>",
                 0x8041010F},
        TFailure{"Root whose header is missing",
                 Replaced(CutAt(SoundFile(), "xref"), "1 0 obj", "1 0 xx") + "trailer <</Root 1 0 R>>",
                 0x8041010F},
        // Numbers from 10,000,000 on are no object headers.
        TFailure{"Root numbered 12345678",
                 "%PDF-1.4\n12345678 0 obj\n<</Type /Catalog>>\nendobj\ntrailer <</Root 12345678 0 R>>",
                 0x8041010F}),
    [](const ::testing::TestParamInfo<TFailure>& info) { return CaseName(info.param.name); });

// ----------------------------------------------------- correcting the table

// Counts the times the file says it corrected its table.
class CRecoveryCounter : public PDF::CFileEventListener {
public:
    void CFileEvent_RecoveredXRefTable(CFile*) override { ++m_nCount; }
    int m_nCount = 0;
};

// The table read as it stands names positions 10 bytes short of each object.
TEST_F(FileRepairTest, TableOffsetsShortEachCorrectedOnFirstUse) {
    std::string text = Shifted(SoundFile(), "%  shift \n");
    const std::size_t table = text.rfind("\nxref\n") + 1;
    text = Replaced(text, "startxref\n" + std::to_string(table - 10), "startxref\n" + std::to_string(table));
    CRecoveryCounter counter;
    m_file.AddEventListener(&counter);
    ASSERT_TRUE(Open(text));
    // Opening tested the catalog: it alone is corrected yet.
    EXPECT_TRUE(Reported(0x00418309, 1));
    EXPECT_EQ(Count(0x00418309), 1);
    ExpectPageReadable();
    EXPECT_EQ(Count(0x00418309), 4);
    EXPECT_EQ(counter.m_nCount, 4);
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(3).nFirst, static_cast<long long>(text.find("3 0 obj")));
    // Nothing was found for other numbers.
    EXPECT_FALSE(m_file.RecoverObject(2));
    EXPECT_FALSE(m_file.RecoverObject(7));
    m_file.RemoveEventListener(&counter);
}

// An object the table lacks is found by the scan when a value refers to it.
TEST_F(FileRepairTest, ReferenceToObjectMissingFromTheTableIsRecovered) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R /Extra 5 0 R>>");
    pdf.Object(2, kPages);
    pdf.Raw("5 0 obj\n(unlisted)\nendobj\n");
    pdf.XRefTable("/Size 6 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    const CObjectPtr extra = m_file.GetObject(CObjectPtr(), "/Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetStringValue().ToStringView(), "unlisted");
    EXPECT_TRUE(Reported(0x00418309, 5));
    // A reference to an object that exists nowhere is null, with no report.
    const int before = m_recorder.GetCount();
    EXPECT_EQ(m_file.GetObject(CObjectPtr(), "/Pages/Kids[0]"), nullptr);
    EXPECT_EQ(m_recorder.GetCount(), before);
}

// ---------------------------------------------------------- the full rebuild

TEST_F(FileRepairTest, LaterHeaderOfANumberWins) {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Object(5, "(first)");
    pdf.XRefTable("/Size 6 /Root 1 0 R");
    pdf.Object(5, "(second)");
    pdf.XRefTable("/Size 6 /Root 1 0 R /Prev 12");
    ASSERT_TRUE(Open(Shifted(pdf.Text(), "%\n")));
    EXPECT_EQ(m_file.GetObject(5, 0)->GetStringValue().ToStringView(), "second");
}

TEST_F(FileRepairTest, HeadersInsideStreamDataAreData) {
    CPdfBuilder pdf;
    pdf.Object(1, kCatalog);
    pdf.Stream(4, "", "9 0 obj (inside) endobj trailer <</Root 9 0 R>>");
    ASSERT_TRUE(Open(pdf.Text() + "trailer <</Root 1 0 R>>"));
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(9).kind, PDF::CXRefTable::eFree);
    EXPECT_EQ(m_file.GetRoot()->GetObjNumber(), 1);
}

// Without "endstream", the rest of the file is still searched for objects.
TEST_F(FileRepairTest, ObjectsAfterStreamWithoutEndAreFound) {
    CPdfBuilder pdf;
    pdf.Object(4, std::string("<</Length 15>>\nstream\n") + kContent);
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    const std::string text = pdf.Text() + "trailer <</Root 1 0 R>>";
    ASSERT_TRUE(Open(text));
    EXPECT_EQ(TypeAt("/Pages/Kids[0]"), "Page");
    ExpectRecoveredAsByQpdf(text);
}

// A stream without "endstream" whose object ends on the line of the trailer
// ("endobj trailer"), and one that nothing ends at all: the scan goes on after
// the data and finds the trailer, as mutool does (qpdf finds no trailer in
// the second, which has no line ends after "stream").
TEST_F(FileRepairTest, TrailerAfterStreamWithoutEndIsFound) {
    for (const std::string tail : {"\nendobj trailer <</Root 1 0 R>>\n", " endobj trailer <</Root 1 0 R>>"}) {
        CPdfBuilder pdf;
        pdf.Object(1, kCatalog);
        pdf.Object(2, kPages);
        pdf.Object(3, kPage);
        const std::string text = pdf.Text() + "4 0 obj\n<</Length 99>>\nstream\n" + kContent + tail;
        ASSERT_TRUE(Open(text)) << tail;
        EXPECT_EQ(TypeAt("/Pages/Kids[0]"), "Page");
        EXPECT_EQ(PageContent().substr(0, std::string(kContent).size()), kContent);
        ExpectRecoveredAsByQpdf(text);
        if (std::system("command -v mutool >/dev/null 2>&1") == 0) {
            const std::filesystem::path path =
                std::filesystem::temp_directory_path() / ("repair-" + std::to_string(getpid()) + ".pdf");
            std::ofstream(path, std::ios::binary) << text;
            EXPECT_NE(Output("mutool show '" + path.string() + "' trailer 2>/dev/null").find("/Root 1 0 R"),
                      std::string::npos);
            std::filesystem::remove(path);
        }
        m_file.Close();
    }
}

// A literal string left open ends before the next line that begins an object
// header, "xref", "trailer" or "startxref" (a line of "endobj" alone does not
// end it): the objects and the trailer after it are found, as qpdf finds
// them.
TEST_F(FileRepairTest, UnbalancedStringEndsAtTheNextStructureLine) {
    const std::string page = "3 0 obj\n" + std::string(kPage) + "\nendobj\n";
    const std::string content =
        "4 0 obj\n<</Length 15>>\nstream\n" + std::string(kContent) + "\nendstream\nendobj\n";
    const std::string trailer = "trailer\n<</Root 1 0 R>>\n";
    for (const std::string& after :
         {page + content + trailer, "xref\n0 1\n0000000000 65535 f\r\n" + page + content + trailer,
          trailer + page + content, "startxref\n0\n%%EOF\n" + page + content + trailer}) {
        CPdfBuilder pdf;
        pdf.Object(1, kCatalog);
        pdf.Object(2, kPages);
        pdf.Object(5, "(open");
        const std::string text = pdf.Text() + after;
        ASSERT_TRUE(Open(text)) << after;
        ExpectPageReadable();
        ExpectRecoveredAsByQpdf(text);
        m_file.Close();
    }
}

// A structure line indented by white space ends the string as well: the
// objects behind it are found, as qpdf finds them.
TEST_F(FileRepairTest, UnbalancedStringEndsAtAnIndentedStructureLine) {
    const std::string content =
        "4 0 obj\n<</Length 15>>\nstream\n" + std::string(kContent) + "\nendstream\nendobj\n";
    for (const std::string& indent :
         {std::string(" "), std::string("\t"), std::string(" \t\f "), std::string(30, ' ')}) {
        const std::string page = indent + "3 0 obj\n" + std::string(kPage) + "\nendobj\n";
        const std::string trailer = indent + "trailer\n<</Root 1 0 R>>\n";
        for (const std::string& after :
             {page + content + trailer,
              indent + "xref\n0 1\n0000000000 65535 f\r\n" + page + content + trailer}) {
            SCOPED_TRACE(testing::PrintToString(after));
            CPdfBuilder pdf;
            pdf.Object(1, kCatalog);
            pdf.Object(2, kPages);
            pdf.Object(5, "(open");
            const std::string text = pdf.Text() + after;
            ASSERT_TRUE(Open(text));
            ExpectPageReadable();
            EXPECT_EQ(m_file.GetXRefTable().GetEntry(3).nFirst, static_cast<long long>(text.find("3 0 obj")));
            ExpectRecoveredAsByQpdf(text);
            m_file.Close();
        }
    }
}

// Stream data is found whatever its dictionary claims as length.
TEST_F(FileRepairTest, StreamLengthsOfEveryKind) {
    for (const std::string length : {"/Length 3", "", "/Length 6 0 R", "/Length -5",
                                     "/Length 99999999999999999999", "/Length 9223372036854775807"}) {
        SCOPED_TRACE(length);
        CPdfBuilder pdf;
        pdf.Object(1, kCatalog);
        pdf.Object(2, kPages);
        pdf.Object(3, kPage);
        pdf.Object(4, "<<" + length + ">>\nstream\n" + kContent + "\nendstream");
        pdf.Object(6, std::to_string(std::string(kContent).size()));
        pdf.XRefTable("/Size 7 /Root 1 0 R");
        const std::string text = Shifted(pdf.Text(), "%\n");
        ASSERT_TRUE(Open(text));
        ExpectRecoveredAsByQpdf(text);
        // A length found by searching takes the end of line before
        // "endstream" along.
        std::string content = PageContent();
        if (!content.empty() && content.back() == '\n') content.pop_back();
        EXPECT_EQ(content, kContent);
        m_file.Close();
    }
}

// ------------------------------------------------------------ hostile values

TEST_F(FileRepairTest, CyclesAndHugeClaimsEndQuickly) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, kCatalog);
    pdf.Object(2, kPages);
    pdf.Object(3, kPage);
    pdf.Stream(4, "", kContent);
    pdf.Object(7, "7 0 R");
    pdf.Object(8, "9 0 R");
    pdf.Object(9, "8 0 R");
    pdf.Object(10, std::string(100000, '[') + std::string(100000, ']'));
    // Object streams that claim to hold each other, and one claiming 2^31-1
    // objects.
    pdf.Stream(11, "/Type /ObjStm /N 1 /First 5", "12 0 (in 11)");
    pdf.Stream(12, "/Type /ObjStm /N 1 /First 5", "11 0 (in 12)");
    pdf.Stream(13, "/Type /ObjStm /N 2147483647 /First 5", "14 0 (in 13)");
    const std::string text = CutAt(pdf.Text(), "xref") + "trailer <</Root 1 0 R /Size 16>>";
    ASSERT_TRUE(Open(text));
    ExpectPageReadable();
    ExpectRecoveredAsByQpdf(text, {14});
    // Values that lead back to themselves are nothing.
    for (int number : {7, 8, 9}) {
        const CObjectPtr object = m_file.GetObject(number, 0);
        EXPECT_FALSE(object->IsDictionary() || object->IsInteger()) << number;
        EXPECT_EQ(object->GetEntry("Type"), nullptr) << number;
    }
    const CObjectPtr nested = m_file.GetObject(10, 0)->GetValueObject();
    EXPECT_TRUE(nested != nullptr && nested->IsArray());
    // Directly found objects keep their place; the object 14 is indexed.
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(11).kind, PDF::CXRefTable::eInUse);
    EXPECT_EQ(m_file.GetXRefTable().GetObjStreamNumber(14), 13);
    EXPECT_EQ(m_file.GetObject(14, 0)->GetStringValue().ToStringView(), "in 13");
    EXPECT_LT(m_file.GetXRefTable().GetSize(), 100);
}

// A compressed object referring to one the table lacks starts a repair while
// it is parsed. The repair loads and unloads each object stream it finds,
// the parsed one too, and loads another whose count is an object of the
// parsed one: found before it, while the parse runs, or after it, once it
// was unloaded. The parse reads on and every object loads.
TEST_F(FileRepairTest, RepairWhileACompressedObjectIsParsed) {
    for (const bool countedStreamFirst : {true, false}) {
        SCOPED_TRACE(countedStreamFirst);
        CPdfBuilder pdf("%PDF-1.5\n");
        pdf.Object(1, kCatalog);
        pdf.Object(2, kPages);
        pdf.Stream(4, "", kContent);
        const auto countedStream = [&pdf] {
            pdf.Stream(7, "/Type /ObjStm /N 10 0 R /First 5", "11 0 (eleven)");
            pdf.Compressed(11, 7, 0);
        };
        if (countedStreamFirst) countedStream();
        pdf.ObjectStream(
            6, {{3, "<</Type /Page /Parent 2 0 R /Contents 4 0 R /Extra [8 0 R 11 0 R]>>"}, {10, "1"}});
        if (!countedStreamFirst) countedStream();
        // In the body, not in the table.
        pdf.Raw("8 0 obj\n(eight)\nendobj\n");
        pdf.XRefStream(5, " /Size 12 /Root 1 0 R");
        ASSERT_TRUE(Open(pdf.Text()));
        ExpectPageReadable();
        const CObjectPtr extra = m_file.GetObject(CObjectPtr(), "/Pages/Kids[0]/Extra");
        ASSERT_TRUE(extra != nullptr && extra->IsArray());
        for (int index : {0, 1}) {
            const CObjectPtr value = extra->GetAt(index);
            ASSERT_TRUE(value != nullptr && value->IsString()) << index;
            EXPECT_EQ(value->GetStringValue().ToStringView(), index == 0 ? "eight" : "eleven");
        }
        EXPECT_EQ(m_file.GetObject(10, 0)->GetIntegerValue(), 1);
        m_file.Close();
    }
}

// The dictionaries of cross-reference streams are trailers; the objects of
// object streams found are indexed.
TEST_F(FileRepairTest, CrossReferenceStreamIsTheTrailerOfARebuild) {
    const std::string text = Shifted(StreamFile(), "% inserted\n");
    ASSERT_TRUE(Open(text));
    EXPECT_TRUE(m_file.GetTrailer()->IsStream());
    EXPECT_EQ(m_file.GetXRefTable().GetObjStreamNumber(3), 6);
    ExpectPageReadable();
}

}  // namespace
