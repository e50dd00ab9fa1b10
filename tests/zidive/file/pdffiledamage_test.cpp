// Updated and damaged files as a caller meets them (tests/data/pdfreading,
// made by make.py there): what opens, what each object loads as, and what an
// update or rewrite of them writes back, compared with qpdf where it is
// installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file/pdfindirect.h"
#include "pdfbuilder.h"
#include "pdffile_fixture.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;

std::string Fixture(const char* name) {
    std::ifstream in(CVRN_TEST_DATA_DIR + "/pdfreading/" + name + ".pdf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Decoded(const CObjectPtr& object) {
    const CByteStreamPtr data = object != nullptr ? object->GetDecodedStream() : CByteStreamPtr();
    return data != nullptr ? Testing::ReadAll(data.Get()) : std::string("(none)");
}

// The file's bytes after it was opened for update, fn ran on it and it was
// closed.
template <typename Change>
std::string Updated(const std::string& original, Change&& change) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    memory->Write(reinterpret_cast<const unsigned char*>(original.data()),
                  static_cast<unsigned long>(original.size()));
    memory->Reset();
    {
        CFile file(nullptr);
        EXPECT_TRUE(file.Open(memory.Get(), true));
        change(file);
        EXPECT_TRUE(file.Close());
    }
    const ZAZ::CObjectPtr<IByteStream> reader(memory->Duplicate());
    reader->Reset();
    return Testing::ReadAll(reader.Get());
}

// Stores object again, as a rewrite of it would.
void Restore(CFile& file, const CObjectPtr& object) {
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetValueObject(), nullptr);
    object->SetDirty(true);
    ASSERT_TRUE(file.StoreObject(object, false));
}

// What qpdf with the option writes about the bytes, or empty without qpdf.
std::string Qpdf(const std::string& bytes, const std::string& option) {
    if (!Testing::Succeeds("qpdf --version")) return {};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-damage-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string shown = Testing::Output("qpdf " + option + " '" + path.string() + "' 2>/dev/null");
    std::filesystem::remove(path);
    return shown;
}

// qpdf's "--show-object" of the bytes, or empty without qpdf.
std::string QpdfShows(const std::string& bytes, int number) {
    return Qpdf(bytes, "--show-object=" + std::to_string(number));
}

class FileDamageTest : public Testing::CFileFixture {};

// Counts the times a file says it corrected or rebuilt its table.
class CRepairCounter : public CFileEventListener {
public:
    void CFileEvent_RecoveredXRefTable(CFile*) override { ++m_nCount; }
    int m_nCount = 0;
};

// ---------------------------------------------------------------- revisions

TEST_F(FileDamageTest, ObjectNamedByAnOlderTrailerTakesTheGenerationOfItsNewestEntry) {
    const std::string original = Fixture("generation-named-by-trailer-first");
    ASSERT_TRUE(Open(original));
    const CObjectPtr contents = m_file.GetObject(3, 0)->GetEntry("Contents");
    EXPECT_EQ(contents->GetGenNumber(), 1);
    EXPECT_EQ(Decoded(contents), "0 0 m 50 50 l S");

    // A rewrite of the page refers to the content by its generation.
    const std::string updated = Updated(original, [](CFile& file) { Restore(file, file.GetObject(3, 0)); });
    CFile reread(nullptr);
    ASSERT_TRUE(reread.Open(Testing::Memory(updated), false));
    EXPECT_EQ(Decoded(reread.GetObject(3, 0)->GetEntry("Contents")), "0 0 m 50 50 l S");
    const std::string shown = QpdfShows(updated, 3);
    if (!shown.empty()) EXPECT_NE(shown.find("/Contents 4 1 R"), std::string::npos) << shown;
    reread.Close();
}

TEST_F(FileDamageTest, NewerSectionsStandWhenAnOlderOneFails) {
    ASSERT_TRUE(Open(Fixture("older-section-damaged")));
    EXPECT_TRUE(Reported(0x8041010B));
    // The newer revision's catalog, taken from the table the scan rebuilt.
    EXPECT_EQ(m_file.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("newer"));
    EXPECT_EQ(Decoded(m_file.GetObject(4, 0)), "0 0 m 10 10 l S");
}

// The first table is malformed, so the table is rebuilt by the scan; the
// first revision's stream 4 has no end and holds a "(". The update's entries
// stand over what the scan finds, in the file and in its update, as qpdf
// reads them.
TEST_F(FileDamageTest, UpdateOfAFileWhoseTableIsRebuiltStands) {
    const auto expectNewest = [](CFile& file, const std::string& bytes) {
        EXPECT_EQ(file.GetObject(3, 0)->GetEntry("Contents")->GetObjNumber(), 7);
        EXPECT_EQ(Decoded(file.GetObject(7, 0)), "0 0 m 50 50 l S");
        EXPECT_EQ(file.GetObject(6, 0)->GetEntry("Title")->GetStringValue(), CString("updated"));
        EXPECT_EQ(file.GetObject(5, 0)->GetIntegerValue(), 21);
        const std::string page = QpdfShows(bytes, 3), info = QpdfShows(bytes, 6);
        if (!page.empty()) EXPECT_NE(page.find("/Contents 7 0 R"), std::string::npos) << page;
        if (!info.empty()) EXPECT_NE(info.find("/Title (updated)"), std::string::npos) << info;
    };
    const std::string original = Fixture("update-after-damaged-section");
    ASSERT_TRUE(Open(original));
    EXPECT_TRUE(Reported(0x8041010B));
    expectNewest(m_file, original);

    const std::string updated = Updated(original, [](CFile& file) {
        Restore(file, file.GetObject(3, 0));
        Restore(file, file.GetObject(6, 0));
    });
    CFile reread(nullptr);
    ASSERT_TRUE(reread.Open(Testing::Memory(updated), false));
    expectNewest(reread, updated);
    reread.Close();
}

// Files whose table the scan rebuilt (no startxref, one naming no section, a
// Prev naming its own section): the update's section lists every object and names no
// older section (a Prev of -1 or of the broken one would lose the objects it
// does not list), so that this reader and qpdf both see the new catalog and
// the old page without repairing.
TEST_F(FileDamageTest, UpdateOfARebuiltFileListsEveryObject) {
    CPdfBuilder sound;
    sound.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    sound.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    sound.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
    sound.XRefTable("/Size 4 /Root 1 0 R");
    const std::string text = sound.Text();
    const std::string body = text.substr(0, text.find("xref\n"));
    for (const std::string& damaged :
         {body + "trailer\n<</Size 4 /Root 1 0 R>>\n",
          body + "trailer\n<</Size 4 /Root 1 0 R>>\nstartxref\n12\n%%EOF\n",
          text.substr(0, text.find("/Size 4")) + "/Prev " + std::to_string(body.size()) + " " +
              text.substr(text.find("/Size 4"))}) {
        const std::string updated = Updated(damaged, [](CFile& file) {
            file.GetRoot()->AddEntry("Lang", new CStringObject(CString("updated")));
            Restore(file, file.GetRoot());
        });
        const std::string update = updated.substr(damaged.size());
        EXPECT_EQ(update.find("/Prev"), std::string::npos) << update;
        EXPECT_NE(update.find("xref\n0 4\n"), std::string::npos) << update;
        CRepairCounter repairs;
        CFile reread(nullptr);
        reread.AddEventListener(&repairs);
        ASSERT_TRUE(reread.Open(Testing::Memory(updated), false)) << update;
        EXPECT_EQ(reread.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("updated"));
        EXPECT_EQ(reread.GetObject(3, 0)->GetEntry("Type")->GetName(), std::string("Page"));
        // Read as it stands, without a repair.
        EXPECT_EQ(repairs.m_nCount, 0) << update;
        reread.RemoveEventListener(&repairs);
        reread.Close();
        const std::string trailer = Qpdf(updated, "--show-object=trailer");
        if (trailer.empty()) continue;
        EXPECT_EQ(trailer.find("/Prev"), std::string::npos) << trailer;
        EXPECT_NE(QpdfShows(updated, 1).find("/Lang (updated)"), std::string::npos);
        // Exit status 0: no warning, qpdf reconstructs nothing either.
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("cvrn-rebuilt-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(path, std::ios::binary) << updated;
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "'")) << update;
        std::filesystem::remove(path);
    }
}

TEST_F(FileDamageTest, BrokenChainRebuildsTheWholeTable) {
    ASSERT_TRUE(Open(Fixture("prev-naming-itself")));
    EXPECT_EQ(m_file.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("newer"));
    // Walking the entries sees every object, not only the newest section's.
    int inUse = 0;
    m_file.GetXRefTable().ForEachEntry([&inUse](int, const CXRefTable::CEntry& entry) {
        inUse += entry.kind == CXRefTable::eInUse ? 1 : 0;
    });
    EXPECT_EQ(inUse, 93);
    EXPECT_EQ(m_file.GetObject(93, 0)->GetEntry("Index")->Tell(), 93);
}

TEST_F(FileDamageTest, NumberFreedByTheNewestSectionIsNull) {
    const std::string original = Fixture("freed-object-still-referred-to");
    ASSERT_TRUE(Open(original));
    const CObjectPtr annots = m_file.GetObject(3, 0)->GetEntry("Annots");
    ASSERT_NE(annots, nullptr);
    EXPECT_EQ(annots->GetAt(0), nullptr);
    EXPECT_EQ(m_file.GetXRefTable().GetEntry(5).kind, CXRefTable::eFree);

    // A rewrite does not bring the deleted body back.
    const std::string updated = Updated(original, [](CFile& file) { Restore(file, file.GetObject(3, 0)); });
    EXPECT_EQ(updated.find("(deleted)", original.size()), std::string::npos);
    CFile reread(nullptr);
    ASSERT_TRUE(reread.Open(Testing::Memory(updated), false));
    EXPECT_EQ(reread.GetObject(3, 0)->GetEntry("Annots")->GetAt(0), nullptr);
    reread.Close();
}

TEST_F(FileDamageTest, NumberNoSectionKnowsIsStillRecoveredByScan) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R /Extra 3 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    pdf.XRefTable("/Size 3 /Root 1 0 R");
    // Object 3 stands in the file, but no section lists it.
    pdf.Raw("3 0 obj\n(found)\nendobj\n");
    ASSERT_TRUE(Open(pdf.Text()));
    EXPECT_EQ(m_file.GetRoot()->GetEntry("Extra")->GetStringValue(), CString("found"));
}

TEST_F(FileDamageTest, PrevOfZeroOrByReferenceIsNoPositionToReadOnFrom) {
    for (const char* name : {"prev-zero", "prev-indirect"}) {
        CFile file(nullptr);
        ASSERT_TRUE(file.Open(Testing::Memory(Fixture(name)), false)) << name;
        EXPECT_EQ(file.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("newer")) << name;
        EXPECT_EQ(Decoded(file.GetObject(4, 0)), "0 0 m 10 10 l S") << name;
        file.Close();
    }
    ASSERT_TRUE(Open(Fixture("prev-indirect")));
    EXPECT_TRUE(Reported(0x8041010E));
}

// A damaged cross-reference stream lists the catalog as free: the trailer's
// Root is null, and the catalog the file holds is taken.
TEST_F(FileDamageTest, CatalogListedAsFreeIsFoundInTheFile) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R /Lang (found)>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    pdf.Free(1, 0);
    pdf.XRefStream(3, " /Size 4 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    EXPECT_EQ(m_file.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("found"));
    EXPECT_EQ(m_file.GetRoot()->GetEntry("Pages")->GetEntry("Type")->GetName(), std::string("Pages"));
}

// The numbers of a file whose /Size is at the limit of what readers take:
// the update's new objects (its cross-reference stream) take unused numbers
// below the limit, and the update is seen when the file is read again.
TEST_F(FileDamageTest, UpdateOfAFileAtTheObjectNumberLimitTakesAnUnusedNumber) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    pdf.Object(8388607, "(last)");
    pdf.XRefStream(3, " /Size 8388608 /Root 1 0 R");
    const std::string updated = Updated(pdf.Text(), [](CFile& file) {
        file.GetRoot()->AddEntry("Lang", new CStringObject(CString("updated")));
        Restore(file, file.GetRoot());
    });
    CFile reread(nullptr);
    ASSERT_TRUE(reread.Open(Testing::Memory(updated), false));
    EXPECT_EQ(reread.GetRoot()->GetEntry("Lang")->GetStringValue(), CString("updated"));
    EXPECT_EQ(reread.GetObject(8388607, 0)->GetStringValue(), CString("last"));
    EXPECT_LE(reread.GetXRefTable().GetSize(), 8388608);
    reread.Close();
    const std::string shown = QpdfShows(updated, 1);
    if (!shown.empty()) EXPECT_NE(shown.find("/Lang (updated)"), std::string::npos) << shown;
}

// Catalog, pages and count objects numbered from 3 in one object stream,
// each holding its own number; the cross-reference stream's two-byte index
// field wraps at 65,536, and swap exchanges the first two indexes.
std::string ObjectStreamFile(int count, bool swap) {
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    std::vector<std::pair<int, std::string>> members;
    for (int number = 3; number < 3 + count; ++number) members.emplace_back(number, std::to_string(number));
    const int stream = 3 + count;
    pdf.ObjectStream(stream, members);
    if (swap) {
        pdf.Compressed(3, stream, 1);
        pdf.Compressed(4, stream, 0);
    }
    pdf.XRefStream(stream + 1, " /Size " + std::to_string(stream + 2) + " /Root 1 0 R");
    return pdf.Text();
}

// Where the table's index names another object than the stream's header
// does, the object is found by its number in the header, with a warning,
// as qpdf finds it.
TEST_F(FileDamageTest, ObjectFoundByTheStreamsHeaderWhenTheIndexDisagrees) {
    const struct {
        int count;
        bool swap;
        int mismatches;
    } cases[] = {{65542, false, 6}, {5, true, 2}};
    for (const auto& c : cases) {
        const std::string text = ObjectStreamFile(c.count, c.swap);
        Testing::CRecordingHandler handler;
        CFile file(&handler);
        ASSERT_TRUE(file.Open(Testing::Memory(text), false)) << c.count;
        for (int number = 3; number < 3 + c.count; ++number)
            ASSERT_EQ(file.GetObject(number, 0)->GetIntegerValue(), number) << number;
        EXPECT_EQ(std::count(handler.m_codes.begin(), handler.m_codes.end(), 0x00418309u), c.mismatches);
        file.Close();
        const int last = 2 + c.count;
        const std::string shown = QpdfShows(text, last);
        if (shown.empty()) continue;
        EXPECT_EQ(shown, std::to_string(last) + "\n") << c.count;
        EXPECT_NE(Qpdf(text, "--check").find("No syntax or stream encoding errors"), std::string::npos);
    }
}

// ------------------------------------------------------------------ streams

TEST_F(FileDamageTest, StreamWithoutEndstreamEndsBeforeTheNextObject) {
    ASSERT_TRUE(Open(Fixture("endstream-missing")));
    // Up to endobj, the line end before it included.
    EXPECT_EQ(Decoded(m_file.GetObject(4, 0)), "0 0 m 10 10 l S\n");
    // A right Length followed by endobj stands.
    EXPECT_EQ(Decoded(m_file.GetObject(5, 0)), "1 1 m 20 20 l S");
    EXPECT_EQ(m_file.GetObject(5, 0)->GetEntry("Length")->Tell(), 15);
    // Neither endstream nor endobj: up to the next object's header.
    EXPECT_EQ(Decoded(m_file.GetObject(7, 0)), "abc\n");
    EXPECT_EQ(m_file.GetObject(8, 0)->GetStringValue(), CString("after"));
    EXPECT_EQ(Decoded(m_file.GetObject(9, 0)), "last");
}

// A memory stream counting the bytes it delivers.
class CCountingStream : public ZAZ::CMemoryStream {
public:
    explicit CCountingStream(const std::string& bytes)
        : ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())) {}
    long long m_nRead = 0;

    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const unsigned long got = ZAZ::CMemoryStream::OnRead(buffer, count);
        m_nRead += static_cast<long long>(got);
        return got;
    }
};

// Short stream data are taken from the buffer their dictionary was parsed
// from: decoding them reads the file no more, while longer data are read
// from the file when decoded.
TEST_F(FileDamageTest, ShortStreamDataAreKeptFromTheParsedBuffer) {
    const std::string longData(3000, 'x');
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    pdf.Object(3, "<</Length 5>>\nstream\nshort\nendstream");
    pdf.Object(4, "<</Length 3000>>\nstream\n" + longData + "\nendstream");
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    const ZAZ::CObjectPtr<CCountingStream> input = new CCountingStream(pdf.Text());
    ASSERT_TRUE(m_file.Open(input.Get(), false));
    struct Case {
        int number;
        std::string data;
        long long bytesRead;  // by decoding
    };
    for (const Case& c : {Case{3, "short", 0}, Case{4, longData, 3000}}) {
        const CObjectPtr stream = m_file.GetObject(c.number, 0);
        ASSERT_TRUE(stream->Load());
        const long long before = input->m_nRead;
        EXPECT_EQ(Decoded(stream), c.data);
        EXPECT_EQ(input->m_nRead - before, c.bytesRead) << c.number;
    }
}

TEST_F(FileDamageTest, StreamsThatEndNowhereSearchTheRestOfTheFileOnce) {
    // Streams whose data runs to the end of the file: no endstream, no
    // endobj, and each next header glued to the data before it, so that
    // nothing in the data ends it.
    constexpr int kStreams = 400;
    std::string text = "%PDF-1.4\n", entries;
    const auto add = [&](int number, const std::string& body) {
        entries += CPdfBuilder::Digits(static_cast<long long>(text.size()), 10) + " 00000 n\r\n";
        text += std::to_string(number) + " 0 obj" + body;
    };
    add(1, "<</Type /Catalog /Pages 2 0 R>>endobj\n");
    add(2, "<</Type /Pages /Kids [] /Count 0>>endobj\n");
    for (int number = 3; number < 3 + kStreams; ++number)
        add(number, "<</Length 99999>>stream\n" + std::string(2000, 'x'));
    const std::string size = std::to_string(3 + kStreams);
    const std::size_t table = text.size();
    text += "\nxref\n0 " + size + "\n0000000000 65535 f\r\n" + entries + "trailer\n<</Size " + size +
            " /Root 1 0 R>>\nstartxref\n" + std::to_string(table + 1) + "\n%%EOF\n";

    const ZAZ::CObjectPtr<CCountingStream> input = new CCountingStream(text);
    ASSERT_TRUE(m_file.Open(input.Get(), false));
    for (int number = 3; number < 3 + kStreams; ++number) EXPECT_TRUE(m_file.GetObject(number, 0)->Load());
    // Each object reads a few buffers; searching to the end of the
    // file for each would read the file 200 times over.
    EXPECT_LT(input->m_nRead, 50 * static_cast<long long>(text.size()));
}

TEST_F(FileDamageTest, NullInAnObjectStreamLoadsAsAtAPosition) {
    ASSERT_TRUE(Open(Fixture("null-in-object-stream")));
    ASSERT_EQ(m_file.GetXRefTable().GetEntry(5).kind, CXRefTable::eCompressed);
    const CObjectPtr null = m_file.GetObject(5, 0);
    // Parsed with the stream's other objects, then from the kept data.
    for (int load = 0; load < 2; ++load) {
        EXPECT_TRUE(null->Load());
        EXPECT_EQ(null->GetValueObject(), nullptr);
    }
    EXPECT_FALSE(Reported(0x00418309));
    EXPECT_TRUE(m_file.GetObject(6, 0)->Load());
}

// ------------------------------------------------------------------ chains

// Objects whose loading loads the next one first, count of them.
std::string LengthChain(int count) {
    CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    for (int number = 3; number < 3 + count; ++number)
        pdf.Object(number, "<</Length " + std::to_string(number + 1) + " 0 R>>\nstream\ndata\nendstream");
    pdf.Object(3 + count, "5");
    pdf.XRefTable("/Size " + std::to_string(4 + count) + " /Root 1 0 R");
    return pdf.Text();
}

// Counts the loads the file starts.
class CLoadCounter : public CFileEventListener {
public:
    void CFileEvent_OnLoadObject(CFile*, int, int) override { ++m_nLoads; }
    long long m_nLoads = 0;
};

// Each stream's length is settled once: loading every object of the chain
// parses each a few times at most, not the chain below it again each time.
TEST_F(FileDamageTest, LoadingEveryObjectOfALengthChainStaysLinear) {
    constexpr int kStreams = 10000;
    ASSERT_TRUE(Open(LengthChain(kStreams)));
    CLoadCounter counter;
    m_file.AddEventListener(&counter);
    for (int number = 3; number < 3 + kStreams; ++number)
        ASSERT_EQ(Decoded(m_file.GetObject(number, 0)), "data\n") << number;
    m_file.RemoveEventListener(&counter);
    EXPECT_LT(counter.m_nLoads, 3 * kStreams);
}

TEST_F(FileDamageTest, ChainOfIndirectLengthsStopsAtTheDepthLimit) {
    ASSERT_TRUE(Open(LengthChain(10000)));
    // Past the limit the Length is null: the data is found by its end.
    EXPECT_EQ(Decoded(m_file.GetObject(3, 0)), "data\n");
    EXPECT_EQ(Count(0x00418114), 1);
}

TEST_F(FileDamageTest, ChainOfObjectStreamsStopsAtTheDepthLimit) {
    // Object stream n holds object n - 1000, the Length of stream n - 1.
    constexpr int kStreams = 3000;
    CPdfBuilder pdf("%PDF-1.5\n");
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    for (int index = 0; index < kStreams; ++index) {
        const int number = 10000 + index, member = 5000 + index;
        const std::string body = "9";
        const std::string header = std::to_string(member) + " 0\n";
        const std::string data = header + body + "\n";
        pdf.Object(number, "<</Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Length " +
                               std::to_string(member + 1) + " 0 R>>\nstream\n" + data + "\nendstream");
        pdf.Compressed(member, number, 0);
    }
    pdf.XRefStream(20000, " /Size 20001 /Root 1 0 R");
    ASSERT_TRUE(Open(pdf.Text()));
    EXPECT_EQ(m_file.GetObject(5000, 0)->GetIntegerValue(), 9);
    EXPECT_EQ(Count(0x00418114), 1);
}

}  // namespace
}  // namespace PDF
