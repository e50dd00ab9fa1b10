/*
 * Checks how the parser reads the outer structure of a PDF: header, startxref, cross-reference
 * tables and streams, trailers, revision ends and signature placeholders. Most tests put literal
 * bytes into a TStructure, call a parser step and compare three things: the returned value, the
 * state left in the CFile (header offset, cross-reference table, revision ends) and the error
 * codes its handler recorded. The steps share that state, so order matters: the header fixes the
 * point later positions count from, and startxref leads to a trailer whose Prev leads to older
 * sections. One test runs the same steps over files of other producers and compares them with
 * reference listings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "file/pdfparser.h"
#include "file/pdfsigplaceholder.h"
#include "pdffile_double.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfxref.h"

namespace {

using namespace std::string_literals;
using PDF::CObjectPtr;
using PDF::CScanner;
using PDF::CXRefTable;
using PDF::Testing::Memory;
using TCodes = std::vector<TPDFErrorCode>;

// Behaves as an ordinary memory stream except that it reports itself invalid, so a refusal by
// SetStream can only come from the validity check.
class CInvalidStream : public ZAZ::CMemoryStream {
public:
    bool OnIsValid() const override { return false; }
};

TEST(FileStructureTest, AttachingTheStream) {
    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file(&handler);
    EXPECT_FALSE(file.SetStream(nullptr, false));
    EXPECT_FALSE(file.IsOpen());

    const PDF::CByteStreamPtr bytes = Memory("%PDF-1.7\n");
    // Attached for reading only, the file uses the very stream it was given, not a duplicate, and
    // has no output stream.
    ASSERT_TRUE(file.SetStream(bytes, false));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetInputStream(), bytes.Get());
    EXPECT_EQ(file.GetOutputStream(), nullptr);

    // An update writes to the stream and reads through an independent
    // duplicate of it.
    PDF::CFile updated(&handler);
    ASSERT_TRUE(updated.SetStream(bytes, true));
    EXPECT_EQ(updated.GetOutputStream(), bytes.Get());
    ASSERT_NE(updated.GetInputStream(), nullptr);
    EXPECT_NE(updated.GetInputStream(), bytes.Get());
    // The duplicate delivers the content from its first byte.
    EXPECT_EQ(PDF::Testing::ReadAll(updated.GetInputStream()), "%PDF-1.7\n");

    // A stream that is not valid changes nothing.
    EXPECT_FALSE(file.SetStream(PDF::CByteStreamPtr(new CInvalidStream()), false));
    // The refused stream does not detach the earlier one.
    EXPECT_EQ(file.GetInputStream(), bytes.Get());
    // Neither the null nor the invalid stream is reported to the handler; the return value is the
    // only sign of the refusal.
    EXPECT_TRUE(handler.m_codes.empty());
}

// A file over bytes with a parser over its input, validated against
// compliance (0 for none).
struct TStructure {
    // The result of SetStream is not checked here, so a failure to attach would only show up in
    // the expectations of the test that uses the structure.
    explicit TStructure(const std::string& bytes, TPDFCompliance compliance = 0) {
        file.SetValidateCompliance(compliance, false);
        file.SetStream(Memory(bytes), false);
        parser = std::make_unique<PDF::CParser>(&file);
    }

    // Declaration order matters: the file takes the handler's address and the parser takes the
    // file's, so the handler is built first and destroyed last.
    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file{&handler};
    std::unique_ptr<PDF::CParser> parser;
};

// "garbage " takes 8 bytes, so position 9 from the header is byte 17 of the input, the "1" of 12.
// After the token the parser stands at byte 19, which Tell gives as 11. Position -1 would be byte
// 7, which exists, yet positions before the header are refused with an error.
TEST(FileStructureTest, ParserPositionsCountFromTheHeader) {
    TStructure structure("garbage %PDF-1.4 12 true");
    structure.file.SetHeaderOffset(8);
    PDF::CParser& parser = *structure.parser;
    ASSERT_TRUE(parser.Seek(9));
    ASSERT_TRUE(parser.GetScanner().GetToken());
    EXPECT_EQ(parser.GetScanner().m_token, CScanner::eTokenInteger);
    EXPECT_EQ(parser.GetScanner().m_iValue, 12);
    EXPECT_EQ(parser.Tell(), 11);
    EXPECT_FALSE(parser.Seek(-1));
    EXPECT_EQ(structure.handler.m_codes, TCodes{0x80410103});
}

// The expected outcome of one header parse. The offset, version and binary flag count only where
// result is true; for a failure they are placeholders that are not compared.
struct THeaderCase {
    std::string input;
    bool fdf;
    bool result;
    long long offset;
    unsigned major, minor;
    bool binary;
};

TEST(FileStructureTest, Header) {
    // The binary flag needs a comment line with four bytes above 127 after the header: the first
    // case has four, the second only three. In the fourth case the header follows "%!PS\n", hence
    // offset 5. An FDF header is accepted only when FDF is asked for.
    const THeaderCase cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", false, true, 0, 1, 7, true},
        {"%PDF-2.0\r\n%\xE2\xE3\xCF\n", false, true, 0, 2, 0, false},
        {"%PDF-1.4", false, true, 0, 1, 4, false},
        {"%!PS\n%PDF-1.3 trailing\n", false, true, 5, 1, 3, false},
        {"%FDF-1.2\n", true, true, 0, 1, 2, false},
        {"%FDF-1.2\n", false, false, 0, 1, 4, false},
        {"no header", false, false, 0, 1, 4, false},
    };
    for (const THeaderCase& c : cases) {
        TStructure structure(c.input);
        EXPECT_EQ(structure.parser->ParseHeader(c.fdf), c.result) << c.input;
        // A failed parse records exactly one code, a successful one none.
        EXPECT_EQ(structure.handler.m_codes, c.result ? TCodes{} : TCodes{0x80410104}) << c.input;
        if (!c.result) continue;
        EXPECT_EQ(structure.file.GetHeaderOffset(), c.offset) << c.input;
        EXPECT_EQ(structure.file.GetVersion(), ZAZ::CMajorMinorVersion(c.major, c.minor)) << c.input;
        EXPECT_EQ(structure.file.IsBinaryHeader(), c.binary) << c.input;
    }
}

// The header parse looks at the following line for the binary comment. When that line is "1 0 obj"
// instead, it must stay unread, so the next token is the integer 1.
TEST(FileStructureTest, FirstObjectLineIsLeftAfterTheHeader) {
    TStructure structure("%PDF-1.4\n1 0 obj\n");
    ASSERT_TRUE(structure.parser->ParseHeader(false));
    structure.parser->GetScanner().GetToken();
    EXPECT_EQ(structure.parser->GetScanner().m_token, CScanner::eTokenInteger);
}

struct TTrailerCase {
    std::string input;
    TPDFCompliance compliance;
    long long startxref;  // -1: not found
    TCodes codes;
};

TEST(FileStructureTest, LastStartXRef) {
    // The last startxref before the marker wins, so 9 beats 7, and a real number is cut to its
    // integer part, 12.5 to 12. A missing, non-numeric or negative position counts as not found. A
    // code alone does not mean failure: without any marker the position 123 is still returned,
    // together with a code.
    const TTrailerCase cases[] = {
        {"startxref\n123\n%%EOF\n", 0, 123, {}},
        {"startxref 7 %%EOF\nstartxref\n9\n%%EOF", 0, 9, {}},
        {"startxref\n12.5\n%%EOF", 0, 12, {}},
        // The search goes back from the last end-of-file marker...
        {"startxref\n5\n%%EOF\nstartxref\n9\n", 0, 5, {}},
        // ...unless there is none...
        {"startxref\n123\n", 0, 123, {0x80410108}},
        // ...or PDF/A is validated, which reads from the end of the input.
        {"startxref\n5\n%%EOF\nstartxref\n9\n", PDF::ePDFA1b, 9, {0x0341851B}},
        {"startxref\n5\n%%EOF\r\n", PDF::ePDFA2b, 5, {}},
        {"startxref\n-5\n%%EOF\n", 0, -1, {0x8041010A}},
        {"startxref\n%%EOF\n", 0, -1, {0x8041010A}},
        {"xref\n%%EOF", 0, -1, {0x8041010A}},
        {"", 0, -1, {0x80410108, 0x8041010A}},
    };
    for (const TTrailerCase& c : cases) {
        TStructure structure(c.input, c.compliance);
        // Starts at 0 so that the expected -1 proves the parser sets the value on failure too.
        long long startxref = 0;
        EXPECT_EQ(structure.parser->ParseTrailer(startxref), c.startxref >= 0) << c.input;
        EXPECT_EQ(startxref, c.startxref) << c.input;
        EXPECT_EQ(structure.handler.m_codes, c.codes) << c.input;
    }
}

// A flat copy of one cross-reference entry, so that whole tables can be compared with a literal
// list.
struct TEntry {
    int number;
    char kind;  // 'f' free, 'n' in use
    long long first;
    int generation;
    // Compares all four members; the vector comparison in the table test relies on it.
    friend bool operator==(const TEntry&, const TEntry&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages: {1, 'n', 17,
// 0} prints as 1n17/0.
void PrintTo(const TEntry& e, std::ostream* out) {
    *out << e.number << e.kind << e.first << "/" << e.generation;
}

// The entries of the first numbers of table and of its highest number; free
// entries that hold nothing are left out.
std::vector<TEntry> Entries(CXRefTable& table) {
    constexpr int kFirstNumbers = 64;
    std::vector<TEntry> entries;
    for (int number = 0; number < table.GetSize(); ++number) {
        // Keeps tables with huge numbers cheap to list. With 8388607 as the highest number the
        // size is 8388608, so the walk goes from 63 straight to 8388607. Entries in between are
        // not looked at; a case that uses them would need a larger limit. With 65 entries the jump
        // lands on 64 itself and skips nothing.
        if (number == kFirstNumbers) number = std::max(number, table.GetSize() - 1);
        const CXRefTable::CEntry& entry = table.GetEntry(number);
        const bool inUse = entry.kind == CXRefTable::eInUse;
        // Entry 0 is free but holds generation 65535, so it is listed. Every kind other than in
        // use is shown as 'f'.
        if (inUse || entry.nSecond != 0 || entry.nFirst != 0)
            entries.push_back({number, inUse ? 'n' : 'f', entry.nFirst, entry.nSecond});
    }
    return entries;
}

// Each line is exactly 20 bytes: ten digits, a space, five digits, a space, the type letter and a
// two-byte line end. The cases with shorter or freely spaced entries depart from this width and
// expect a code for it.
const std::string kThreeEntries = "0000000000 65535 f\r\n0000000017 00000 n\r\n0000000081 00002 n\r\n";

struct TXRefCase {
    const char* name;
    std::string input;
    TPDFCompliance compliance;
    bool result;
    // Expected true where numbers 0 to 2 are followed by a separate 5, false where adjoining
    // subsections give 1 and 2. Compared only when the parse succeeds.
    bool several;
    std::vector<TEntry> entries;
    TCodes codes;
};

TEST(FileStructureTest, CrossReferenceTables) {
    const std::vector<TEntry> three = {{0, 'f', 0, 65535}, {1, 'n', 17, 0}, {2, 'n', 81, 2}};
    // Entries read before a fault stay in the table: a subsection claiming four entries but giving
    // three fails and still leaves those three. An object at the position fails without a code,
    // because it may be a cross-reference stream, while any other missing keyword is an error. In
    // the subsection "8388607 2" the second entry would be number 8388608 and is dropped silently.
    // The PDF/A cases show that layout faults are recorded without making the parse fail.
    const TXRefCase cases[] = {
        {"one subsection", "xref\n0 3\n" + kThreeEntries + "trailer\n<<>>", 0, true, false, three, {}},
        {"two subsections",
         "xref\n0 3\n" + kThreeEntries + "5 1\n0000000123 00000 n\n% note\ntrailer<<>>",
         0,
         true,
         true,
         {three[0], three[1], three[2], {5, 'n', 123, 0}},
         {}},
        {"empty table", "xref\ntrailer\n", 0, true, false, {}, {}},
        {"nine-digit offsets read by tokens",
         "xref\n0 2\n000000000 65535 f\n000000017 00000 n\ntrailer\n",
         0,
         true,
         false,
         {{0, 'f', 0, 65535}, {1, 'n', 17, 0}},
         {0x00418114}},
        {"any white space between tokens",
         "xref 1 1 17 0 n\n\n 2 1 81.0 2 n trailer",
         0,
         true,
         false,
         {{1, 'n', 17, 0}, {2, 'n', 81, 2}},
         {0x00418114}},
        {"more entries claimed than given",
         "xref\n0 4\n" + kThreeEntries + "trailer\n<<>>",
         0,
         false,
         false,
         three,
         {0x00418114}},
        {"entry of an unknown type",
         "xref\n0 1\n0000000000 65535 x\r\ntrailer\n",
         0,
         false,
         false,
         {},
         {0x8041010B, 0x8041010B}},
        {"no trailer", "xref\n0 3\n" + kThreeEntries + "startxref", 0, false, false, three, {0x00418114}},
        {"trailer without a separator",
         "xref\n0 3\n" + kThreeEntries + "trailerX",
         0,
         false,
         false,
         three,
         {0x00418114}},
        {"cross-reference stream", "1 0 obj", 0, false, false, {}, {}},
        {"no keyword", "trailer", 0, false, false, {}, {0x8041010B}},
        {"nothing after the keyword", "xref \n\n", 0, false, false, {}, {0x8041010B}},
        {"numbers beyond any reference skipped",
         "xref\n8388607 2\n0000000010 00000 n\n0000000020 00000 n\ntrailer\n",
         0,
         true,
         false,
         {{8388607, 'n', 10, 0}},
         {}},
        {"PDF/A layout", "xref\r\n0 3\n" + kThreeEntries + "trailer\n", PDF::ePDFA1b, true, false, three, {}},
        {"PDF/A separators",
         "xref \n\n0\t2 \n0000000000\t65535 f\n0000000017 00000\tn \r\nx",
         PDF::ePDFA2b,
         false,
         false,
         {{0, 'f', 0, 65535}, {1, 'n', 17, 0}},
         {0x0341851E, 0x0341851D, 0x0041810D, 0x0041810D, 0x0041810D, 0x0041810D, 0x00418114}},
        {"PDF/A blank line after the keyword",
         "xref\n\n0 1\n0000000000 65535 f \ntrailer\n",
         PDF::ePDFA1b,
         true,
         false,
         {{0, 'f', 0, 65535}},
         {0x0341851E}},
    };
    for (const TXRefCase& c : cases) {
        TStructure structure(c.input, c.compliance);
        // Set to the opposite of the expected value, so a parser that never writes the flag fails
        // the check.
        bool several = !c.several;
        EXPECT_EQ(structure.parser->ParseXRef(0, structure.file.GetXRefTable(), &several), c.result)
            << c.name;
        if (c.result) {
            EXPECT_EQ(several, c.several) << c.name;
        }
        // Compared for failed parses as well, since the table keeps what was read before the
        // fault.
        EXPECT_EQ(Entries(structure.file.GetXRefTable()), c.entries) << c.name;
        // Codes must match in order and number, repeated ones included.
        EXPECT_EQ(structure.handler.m_codes, c.codes) << c.name;
    }
}

// A table section "xref ... trailer <<entries>> startxref position %%EOF".
std::string Revision(const std::string& trailerEntries, long long position) {
    // The lines up to "trailer" take 9 + 20 = 29 bytes, which a later check uses as a position
    // where neither a table nor an object starts.
    return "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<<" + trailerEntries + ">>\nstartxref\n" +
           std::to_string(position) + "\n%%EOF\n";
}

TEST(FileStructureTest, TrailersOfRevisions) {
    const std::string older = Revision("/Size 1/Prev 75", 0);
    // The literal 75 is used both as this section's Prev and as the position of the next one, so
    // any change to the text built by Revision must keep the length or change those numbers as
    // well.
    ASSERT_EQ(older.size(), 75u);
    // The two sections name each other as Prev, 75 and 0, which makes a closed loop.
    const std::string bytes = older + Revision("/Size 1/Prev 0/Root 1 0 R", 75);
    TStructure structure(bytes);
    PDF::CParser& parser = *structure.parser;
    // A reference to the file's own list: each trailer read below adds its revision end here.
    std::vector<long long>& ends = structure.file.GetRevisionEnds();

    const CObjectPtr newest = parser.GetTrailerDictionary(75);
    ASSERT_NE(newest, nullptr);
    // References resolve to the file's one object for that number, even though no table has been
    // read yet.
    EXPECT_EQ(newest->GetEntry("Root"), structure.file.GetObject(1, 0));
    // The end of a revision lies after the line end that follows "%%EOF", so the newest one ends
    // with the input and the older one at 75.
    EXPECT_EQ(ends, std::vector<long long>{static_cast<long long>(bytes.size())});
    // Position 0 reads at the current position, here the beginning.
    ASSERT_TRUE(parser.Seek(0));
    const CObjectPtr previous = parser.GetTrailerDictionary(0);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetEntry("Prev")->GetIntegerValue(), 75);
    EXPECT_EQ(ends, (std::vector<long long>{static_cast<long long>(bytes.size()), 75}));
    // Prev leads back to the newest revision: its end was met before.
    EXPECT_EQ(parser.GetTrailerDictionary(75), nullptr);
    // The repeated end is not added a second time. The null result is what stops a walk along Prev
    // that runs in a circle.
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_TRUE(structure.handler.m_codes.empty());

    // Neither a table nor an object there; a position that cannot be set.
    EXPECT_EQ(parser.GetTrailerDictionary(29), nullptr);
    EXPECT_EQ(parser.GetTrailerDictionary(-5), nullptr);
    // Only the negative position records a code; position 29 just yields null.
    EXPECT_EQ(structure.handler.m_codes, TCodes{0x80410103});
}

TEST(FileStructureTest, TrailerWithoutRevisionEnd) {
    // Without "%%EOF" after the position, no end is recorded, so the same
    // trailer reads again.
    TStructure structure("xref\ntrailer<</Size 3>>startxref 0\n\n%%EOF");
    // The marker is present, but an empty line separates it from the position, and that is enough
    // for it not to count.
    for (int pass = 0; pass < 2; ++pass) {
        // Needed in each pass, because position 0 means reading from wherever the parser stands,
        // and the first pass has moved it.
        ASSERT_TRUE(structure.parser->Seek(0));
        const CObjectPtr trailer = structure.parser->GetTrailerDictionary(0);
        ASSERT_NE(trailer, nullptr);
        EXPECT_EQ(trailer->GetEntry("Size")->GetIntegerValue(), 3);
    }
    EXPECT_TRUE(structure.file.GetRevisionEnds().empty());
}

TEST(FileStructureTest, CrossReferenceStreamAsTrailer) {
    // The s suffix makes the literal a std::string with its full length; as a plain C string it
    // would end at the zero byte inside the stream data.
    const std::string stream =
        "7 0 obj\n<</Type/XRef/Size 8/W[1 1 1]/Length 3>>stream\n\x01\x09\x00\nendstream\nendobj\n"s;
    // The header line is 9 bytes long, so the object starts at 9, the position given after
    // startxref.
    const std::string bytes = "%PDF-1.5\n" + stream + "startxref\n9\n%%EOF\n";
    TStructure structure(bytes);
    const CObjectPtr trailer = structure.parser->GetTrailerDictionary(9);
    ASSERT_NE(trailer, nullptr);
    EXPECT_TRUE(trailer->IsStream());
    EXPECT_EQ(trailer->GetObjNumber(), 7);
    EXPECT_EQ(trailer->GetEntry("Size")->GetIntegerValue(), 8);
    EXPECT_EQ(structure.file.GetRevisionEnds(), std::vector<long long>{static_cast<long long>(bytes.size())});
    // The table finds no keyword there and leaves the stream to its reader.
    EXPECT_FALSE(structure.parser->ParseXRef(9, structure.file.GetXRefTable(), nullptr));
    EXPECT_TRUE(structure.handler.m_codes.empty());
}

// With W[1 1 1] each field is one byte, and Index[3 1] describes object 3 alone. The bytes 01 09
// 00 therefore mean type 1 (in use), position 9, generation 0. Under PDF/A the entry is read just
// the same, with one code recorded in addition.
TEST(FileStructureTest, CrossReferenceStreamEntries) {
    for (const TPDFCompliance compliance : {TPDFCompliance(0), TPDFCompliance(PDF::ePDFA1b)}) {
        PDF::Testing::CFakeFile file;
        file.SetValidateCompliance(compliance, false);
        file.AddStream(
            7, 9,
            [&file] { return PDF::Testing::ParseText("<</Type/XRef/Size 8/W[1 1 1]/Index[3 1]>>", &file); },
            "\x01\x09\x00"s);
        PDF::CParser parser(&file);
        CObjectPtr stream = file.GetObject(7, 0);
        EXPECT_TRUE(parser.ParseXRefStm(stream, file.GetXRefTable()));
        EXPECT_EQ(file.GetXRefTable().GetEntry(3).nFirst, 9);
        if (compliance == 0) {
            EXPECT_EQ(file.m_recorder.GetCount(), 0);
            continue;
        }
        // Asserted, not just expected, because the following lines read the first recorded error.
        ASSERT_EQ(file.m_recorder.GetCount(), 1);
        EXPECT_EQ(file.m_recorder.GetError(0).code, 0x03418533u);
        // The error is recorded with object number 0, not with the stream's number 7.
        EXPECT_EQ(file.m_recorder.GetError(0).nObjectNo, 0);
    }
}

TEST(FileStructureTest, GarbageBeforeTheHeader) {
    const std::string garbage(100, 'g');
    std::string body = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Positions are taken from body before the garbage is put in front, so they count from the
    // header: the object is at 15 and the table at 48, which are bytes 115 and 148 of the input.
    const std::size_t object = body.size();
    body += "1 0 obj\n<</Type/Catalog>>\nendobj\n";
    const std::size_t xref = body.size();
    // Room for the 20 bytes of a table line and the terminating zero.
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", object);
    body += "xref\n0 2\n0000000000 65535 f\r\n"s + entry + "trailer\n<</Size 2/Root 1 0 R>>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    TStructure structure(garbage + body);
    PDF::CParser& parser = *structure.parser;

    // Must come first: it stores the offset of 100 that the positions read afterwards are counted
    // from.
    ASSERT_TRUE(parser.ParseHeader(false));
    EXPECT_EQ(structure.file.GetHeaderOffset(), 100);
    EXPECT_EQ(structure.file.GetVersion(), ZAZ::CMajorMinorVersion(1, 7));
    long long startxref = 0;
    ASSERT_TRUE(parser.ParseTrailer(startxref));
    EXPECT_EQ(startxref, static_cast<long long>(xref));
    const CObjectPtr trailer = parser.GetTrailerDictionary(startxref);
    ASSERT_NE(trailer, nullptr);
    // Revision ends are positions in the input, header included.
    EXPECT_EQ(structure.file.GetRevisionEnds(),
              std::vector<long long>{static_cast<long long>(100 + body.size())});
    ASSERT_TRUE(parser.ParseXRef(startxref, structure.file.GetXRefTable(), nullptr));
    const CObjectPtr catalog = structure.file.GetObject(1, 0);
    // Parsing fills the object it is given and returns that same object. Its position comes from
    // the table, so the table has to be read before this step.
    ASSERT_EQ(parser.ParseObject(catalog), catalog);
    EXPECT_STREQ(catalog->GetEntry("Type")->GetName(), "Catalog");
    EXPECT_TRUE(structure.handler.m_codes.empty());
}

// The dictionary is read whether or not the keyword "trailer" stands before it.
TEST(FileStructureTest, TrailerDictionary) {
    for (const char* input : {"trailer <</Size 4>>", "<</Size 4>>"}) {
        TStructure structure(input);
        const CObjectPtr trailer = structure.parser->ParseTrailerDictionary();
        ASSERT_NE(trailer, nullptr);
        EXPECT_EQ(trailer->GetEntry("Size")->GetIntegerValue(), 4) << input;
    }
}

// The sections of the file's revisions, newest first: the trailer (or
// cross-reference stream) and its position, a hybrid file's stream after
// its table.
struct TSection {
    CObjectPtr trailer;
    long long position;
};

// Tell on an integer object gives its value. A missing key gives -1, which ends the loop in
// Sections.
long long Position(const CObjectPtr& trailer, const char* key) {
    const CObjectPtr value = trailer->GetEntry(key);
    return value != nullptr ? value->Tell() : -1;
}

std::vector<TSection> Sections(PDF::CParser& parser, long long position) {
    std::vector<TSection> sections;
    while (position >= 0) {
        CObjectPtr trailer = parser.GetTrailerDictionary(position);
        // Reached for an unreadable section and also when Prev leads to a revision already seen,
        // so a circular chain ends here.
        if (trailer == nullptr) break;
        sections.push_back({trailer, position});
        if (const long long hybrid = Position(trailer, "XRefStm"); hybrid > 0)
            sections.push_back({parser.GetTrailerDictionary(hybrid), hybrid});
        // Prev is taken from the table's trailer, also in a hybrid file; the stream's own Prev is
        // not followed.
        position = Position(trailer, "Prev");
    }
    return sections;
}

// Binary mode keeps line ends as they are, so positions in the string match those in the file. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Files made by pdflatex, pdftocairo and qpdf: the form of the newest
// section is recognised, and where every section is a table, each object
// stored at a position is where qpdf finds it.
TEST(FileStructureTest, FilesOfOtherProducers) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "pdffiles";
    int tablesCompared = 0;
    // Every PDF in the folder is picked up without being named here, and each needs a listing of
    // the same name with the extension .ref beside it.
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        if (item.path().extension() != ".pdf") continue;
        SCOPED_TRACE(item.path().filename().string());
        TStructure structure(ReadFile(item.path()));
        PDF::CParser& parser = *structure.parser;
        ASSERT_TRUE(parser.ParseHeader(false));
        long long startxref = -1;
        ASSERT_TRUE(parser.ParseTrailer(startxref));
        const std::vector<TSection> sections = Sections(parser, startxref);
        ASSERT_FALSE(sections.empty());
        const bool newestIsStream = sections[0].trailer->IsStream();
        // 2 stands for a cross-reference stream, 3 for a table whose trailer also names a stream
        // (hybrid), 1 for a plain table. The first line of the listing must read "kind" and this
        // number, so a missing listing fails the comparison.
        const int kind = newestIsStream ? 2 : Position(sections[0].trailer, "XRefStm") > 0 ? 3 : 1;
        std::ifstream reference(std::filesystem::path(item.path()).replace_extension(".ref"));
        std::string line;
        std::getline(reference, line);
        EXPECT_EQ("kind " + std::to_string(kind), line);
        // Hybrid files are left out here too, because Sections lists their stream as a section of
        // its own.
        if (std::any_of(sections.begin(), sections.end(),
                        [](const TSection& s) { return s.trailer->IsStream(); }))
            continue;
        CXRefTable& table = structure.file.GetXRefTable();
        // Sections are listed newest first, so going backwards reads the oldest table first and
        // the newest entries last.
        for (auto section = sections.rbegin(); section != sections.rend(); ++section)
            ASSERT_TRUE(parser.ParseXRef(section->position, table, nullptr));
        int number = 0, generation = 0;
        long long offset = 0;
        char kindLetter = 0;
        // Each further line gives number, generation, a letter and a position. The getline drops
        // the rest of the line, and the loop ends at the first line that does not fit this form.
        while (reference >> number >> generation >> kindLetter >> offset && std::getline(reference, line)) {
            ASSERT_EQ(kindLetter, 'u');
            EXPECT_EQ(table.GetEntry(number).kind, CXRefTable::eInUse) << number;
            EXPECT_EQ(table.GetEntry(number).nFirst, offset) << number;
            EXPECT_EQ(table.GetEntry(number).nSecond, generation) << number;
        }
        EXPECT_TRUE(structure.handler.m_codes.empty());
        ++tablesCompared;
    }
    // Guards against passing without comparing anything, for example when the folder holds only
    // files with cross-reference streams.
    EXPECT_GE(tablesCompared, 3);
}

TEST(FileStructureTest, SignaturePlaceholdersFoundInTheFile) {
    const std::string range = "[0 2147483647 2147483647 2147483647]";
    const std::string body = "%PDF-1.7\n5 0 obj\n<</Type/Sig/ByteRange " + range +
                             "  /Contents <00000000>\n/Reason(r)>>\nendobj\n";
    const std::string garbage = "junk\n";
    TStructure structure(garbage + body);
    ASSERT_TRUE(structure.parser->ParseHeader(false));
    PDF::CFile& file = structure.file;
    // The bytes contain no table, so the object's position, 9 from the header, is entered by hand
    // for the parser to find it.
    file.GetXRefTable().AddNewEntry(5, 0, static_cast<long long>(body.find("5 0 obj")), -1, -1);

    // Reserves 4 bytes, written as 8 hex digits between brackets, which gives the width of 10
    // checked below.
    const CObjectPtr contents(new PDF::CContentsObject(0, 4));
    // Linked to the contents object, so a single ParseSignature call places both.
    PDF::CByteRangeObject placeholder(contents);
    ASSERT_TRUE(structure.parser->ParseSignature(file.GetObject(5, 0), placeholder));
    // Positions count from the header, widths are those of the value texts.
    EXPECT_EQ(placeholder.GetPosition(), static_cast<long long>(body.find(range)));
    EXPECT_EQ(placeholder.GetTextLength(), static_cast<long long>(range.size()));
    // A borrowed pointer: the object belongs to contents, which must outlive every use of found.
    const auto* found = static_cast<PDF::CContentsObject*>(contents.Get());
    EXPECT_EQ(found->GetPosition(), static_cast<long long>(body.find("<0000")));
    EXPECT_EQ(found->GetWidth(), 10);
    // Position recording is on only while the signature is parsed and must be off again for later
    // reading.
    EXPECT_FALSE(structure.parser->GetScanner().m_bRecordPositions);

    // Without one of the two, or without a numbered object, nothing is found.
    const std::string rangeOnly = "5 0 obj <</ByteRange [0 1 2 3]>> endobj";
    TStructure partial(rangeOnly);
    partial.file.GetXRefTable().AddNewEntry(5, 0, 0, -1, -1);
    EXPECT_FALSE(partial.parser->ParseSignature(partial.file.GetObject(5, 0), placeholder));
    // The byte range is placed at 21 although the call fails, while the contents placeholder is
    // reset to zero and does not keep its position from the first file.
    EXPECT_EQ(placeholder.GetPosition(), static_cast<long long>(rangeOnly.find('[')));
    EXPECT_EQ(found->GetPosition(), 0);
    EXPECT_EQ(found->GetWidth(), 0);
    // This dictionary is a direct object with no number, so there is no place in the file to look
    // for it.
    EXPECT_FALSE(partial.parser->ParseSignature(PDF::Testing::ParseText("<<>>", nullptr), placeholder));
}

}  // namespace
