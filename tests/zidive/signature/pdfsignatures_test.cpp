/*
 * These tests write small PDF files as text, open them, load their signature fields and compare
 * the answers and log lines with fixed expectations. Data runs from numbered object bodies through
 * the builder helpers into an opened document, then to the array that the loader returns. Object
 * numbers follow the position of a body in its list, so a body cannot be moved without changing
 * the references that name it. Failures are read from the thread's last error, which has to be
 * looked at before a later call replaces it. Log captures are set up before the fields are loaded,
 * because the loading itself writes some of the counted lines. The file-order test works on a real
 * file on disk instead of bytes in memory.
 */
#include "zidive/signature/pdfsignatures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "pdffile_double.h"
#include "radeze/bsefilestream.h"
#include "signature_support.h"

namespace PDF {
namespace {

using PDFSIG::CCertificationSignature;
using PDFSIG::CDocumentSignature;
using PDFSIG::CDocumentTimeStamp;
using PDFSIG::CSignatureField;
using PDFSIG::CSignedSignatureField;
using Testing::COpened;
using Testing::File;
using Testing::LastError;
using Testing::Narrow;
using Testing::SignedFile;

// The form names object 4 as its one field, so a list of bodies that starts with this catalog
// needs the field in fourth place; an empty dictionary fills place 3.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>";
// A page tree with no pages, for tests whose answers do not depend on a page.
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Keeps the order of the array, so comparing the result checks the sorting of the fields as well
// as their presence.
std::vector<std::string> Names(Testing::TFields& fields) {
    std::vector<std::string> names;
    for (int i = 0; i < fields.size(); ++i) names.push_back(Narrow(fields[i]->GetFieldName()));
    return names;
}

// The first cast that succeeds decides, so "approval" is reached just when the field is neither a
// time stamp nor a certification. A certification also carries its permission number, as in
// "certification 2".
std::string Kind(CSignatureField* field) {
    if (dynamic_cast<CDocumentTimeStamp*>(field) != nullptr) return "timestamp";
    if (auto* certification = dynamic_cast<CCertificationSignature*>(field))
        return "certification " + std::to_string(certification->GetPermissions());
    if (dynamic_cast<CDocumentSignature*>(field) != nullptr) return "approval";
    return "unsigned";
}

// Null when the field at index is not a signed one, which the tests use to tell a signed field
// from an unsigned one. The array must hold an entry at index.
CSignedSignatureField* Signed(Testing::TFields& fields, int index = 0) {
    return dynamic_cast<CSignedSignatureField*>(fields[index]);
}

// Twenty levels of nodes whose /Kids name the next level twice, the last a
// signature field: 2^20 ways lead to one field. Bodies from object 3 on.
std::vector<std::string> SharedKids() {
    // The levels are objects 3 to 22 and the field is object 23. A walk that followed each path
    // separately would arrive at the field 1,048,576 times.
    constexpr int kLevels = 20;
    std::vector<std::string> bodies;
    for (int n = 3; n < 3 + kLevels; ++n) {
        const std::string next = std::to_string(n + 1) + " 0 R";
        bodies.push_back("<< /Kids [" + next + " " + next + "] >>");
    }
    // Becomes object 23, the number that the last level, object 22, names twice.
    bodies.push_back("<< /FT /Sig /T (S) >>");
    return bodies;
}

// The walk lists every field of type Sig once however many ways reach it,
// ends at cycles of dictionaries and of arrays, and names fields from the
// root down.
TEST(SignatureFields, WalkFindsAndNamesFields) {
    // An empty catalog selects the default one, whose /Fields names object 3. The cycles member is
    // the expected number of log lines about a cycle, so it also shows where a second visit must
    // not be reported as one.
    struct Case {
        const char* what;
        std::vector<std::string> bodies;  // from object 3 on
        std::string catalog;
        std::vector<std::string> names;
        int cycles;
    };
    const std::string sig = "<< /FT /Sig /T (S) >>";
    // In "a parent cycle" the parents of S are P, Q and then P again; the expected name stops at
    // P.S and no line is logged. In "unsigned by name" the form lists a, B, A and the result is A,
    // B, a, so capitals sort before small letters. The empty /T adds neither text nor a dot,
    // giving Form.Sig1 and not .Form.Sig1. K has no /FT of its own and is not listed, although its
    // parent is a signature field.
    const Case cases[] = {
        {"no form", {sig}, "<< /Type /Catalog /Pages 2 0 R >>", {}, 0},
        {"fields is a dictionary",
         {sig},
         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields << >> >> >>",
         {},
         0},
        {"kids hold their own parent",
         {"<< /T (Form) /Kids [3 0 R 4 0 R] >>", "<< /FT /Sig /T (S) /Parent 3 0 R >>"},
         "",
         {"Form.S"},
         1},
        {"an array holds itself",
         {"<< /T (Form) /Kids 5 0 R >>", "<< /FT /Sig /T (S) /Parent 3 0 R >>", "[5 0 R 4 0 R]"},
         "",
         {"Form.S"},
         1},
        {"widget kids of a field",
         {"<< /FT /Sig /T (S) /Kids [4 0 R 5 0 R] >>", "<< /Subtype /Widget /Parent 3 0 R >>",
          "<< /Subtype /Widget /Parent 3 0 R >>"},
         "",
         {"S"},
         0},
        {"reached twice without a cycle",
         {sig, "<< /T (P) /Kids [3 0 R] >>"},
         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R 4 0 R] >> >>",
         {"S"},
         0},
        {"kids shared level by level", SharedKids(), "", {"S"}, 0},
        {"FT is not inherited",
         {"<< /FT /Sig /T (P) /Kids [4 0 R] >>", "<< /T (K) /Parent 3 0 R >>"},
         "",
         {"P"},
         0},
        {"unsigned by name",
         {"<< /FT /Sig /T (a) >>", "<< /FT /Sig /T (B) >>", "<< /FT /Sig /T (A) >>"},
         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R 4 0 R 5 0 R] >> >>",
         {"A", "B", "a"},
         0},
        {"an empty partial name",
         {"<< /T () /Kids [4 0 R] >>", "<< /T (Form) /Parent 3 0 R /Kids [5 0 R] >>",
          "<< /FT /Sig /T (Sig1) /Parent 4 0 R >>"},
         "",
         {"Form.Sig1"},
         0},
        {"a parent cycle",
         {"<< /FT /Sig /T (S) /Parent 4 0 R >>", "<< /T (P) /Parent 5 0 R >>", "<< /T (Q) /Parent 4 0 R >>"},
         "",
         {"P.S"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> bodies{
            c.catalog.empty() ? "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>"
                              : c.catalog,
            kPages};
        // Added after the catalog and the page tree, so the first body of a case becomes object 3.
        bodies.insert(bodies.end(), c.bodies.begin(), c.bodies.end());
        COpened file(File(bodies));
        ASSERT_TRUE(file.opened);
        // Set up after opening and before loading, so the count covers the walk and the naming but
        // not the opening of the file.
        Testing::CLogCapture log;
        Testing::TFields fields = file.Load();
        EXPECT_EQ(Names(fields), c.names);
        EXPECT_EQ(log.Count("Cyclic reference detected in form field hierarchy."), c.cycles);
    }
}

// The kind follows /Type, /SubFilter and a DocMDP reference; a time stamp of
// sub-filter ETSI.RFC3161 gets its /Type in memory, its object left clean.
TEST(SignatureFields, KindOfTheSignatureDictionary) {
    // The value is written as object 5 just as it stands, which lets a case use something other
    // than a dictionary. The repairLines member counts the log lines about a corrected /Type.
    struct Case {
        std::string value;
        std::string kind;
        int repairLines;
    };
    // A missing /Type is filled in without a log line, while a wrong one, /Sig, is replaced and
    // reported once. /DocTimeStamp is enough by itself, whatever the sub-filter. The DocMDP entry
    // is found behind a FieldMDP one, and its /P 2 gives permission 2; without /TransformParams
    // the permission is 0. A string as value leaves the field listed, but unsigned.
    const Case cases[] = {
        {"<< /SubFilter /ETSI.RFC3161 >>", "timestamp", 0},
        {"<< /Type /Sig /SubFilter /ETSI.RFC3161 >>", "timestamp", 1},
        {"<< /Type /DocTimeStamp /SubFilter /adbe.pkcs7.detached >>", "timestamp", 0},
        {"<< /Reference [<< /TransformMethod /FieldMDP >> << /TransformMethod /DocMDP /TransformParams "
         "<< /P 2 >> >>] >>",
         "certification 2", 0},
        {"<< /Reference [<< /TransformMethod /DocMDP >>] >>", "certification 0", 0},
        {"<< /Reference [] /SubFilter /adbe.x509.rsa_sha1 >>", "approval", 0},
        {"(not a dictionary)", "unsigned", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is an object of its own, not written inside the field, so that it can be
        // fetched by number after loading.
        COpened file(File({kCatalog, kPages, "<< >>", "<< /FT /Sig /T (S) /V 5 0 R >>", c.value}));
        Testing::CLogCapture log;
        Testing::TFields fields = file.Load();
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(Kind(fields[0]), c.kind);
        EXPECT_EQ(log.Count("Invalid /Type field for ETSI.RFC3161 signature. Repairing."), c.repairLines);
        const CObjectPtr value = file.document.GetFile()->GetObject(5, 0);
        if (c.kind == "timestamp") EXPECT_TRUE(value.GetProxy()["Type"]->NameIs("DocTimeStamp"));
        // Checked for each kind, including the time stamps whose /Type was just filled in or
        // replaced.
        EXPECT_FALSE(value->IsDirty());
    }
}

// Widgets, their visibility and their page.
TEST(SignatureFields, WidgetVisibilityAndPage) {
    struct Case {
        std::string rect;
        bool visible;
    };
    // One side of zero length is enough to hide a widget: [100 100 100 200] is 100 high but 0
    // wide. A missing /Rect counts as hidden too, and [10 10 20 20], 10 by 10, is visible.
    for (const Case& c : {Case{"/Rect [100 100 100 200]", false}, Case{"/Rect [0 0 0 0]", false},
                          Case{"", false}, Case{"/Rect [10 10 20 20]", true}}) {
        SCOPED_TRACE(c.rect);
        COpened file(
            File({kCatalog, kPages, "<< >>", "<< /FT /Sig /T (S) /Subtype /Widget " + c.rect + " >>"}));
        Testing::TFields fields = file.Load();
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields[0]->IsVisible(), c.visible);
    }

    // Two kids: the first with /Subtype /Widget and /P; a widget without /P
    // lies on the last page listing it; one naming a page that does not list
    // it lies nowhere.
    std::vector<std::string> bodies{
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 10 0 R] >> >>",
        "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 5 >>",
        "<< /Subtype /Widget /Rect [0 0 5 5] >>", "<< /FT /Sig /T (Two) /Kids [3 0 R 11 0 R] >>"};
    // These are objects 5 to 9, in page order. Pages 2 and 5 list object 10, the widget without
    // /P; page 1, object 5, lists nothing, although object 11 names it as its page.
    for (int page = 1; page <= 5; ++page)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [" +
                         std::string(page == 2 || page == 5 ? "10 0 R" : "") + "] >>");
    bodies.push_back("<< /FT /Sig /T (Loose) /Subtype /Widget /Rect [0 0 5 5] >>");
    bodies.push_back("<< /Subtype /Widget /P 5 0 R /Rect [0 0 5 5] >>");
    COpened file(File(bodies));
    Testing::CLogCapture log;
    Testing::TFields fields = file.Load();
    // The form lists Two before Loose, so this also proves the sorting by name. The index numbers
    // used below depend on it.
    ASSERT_EQ(Names(fields), (std::vector<std::string>{"Loose", "Two"}));
    // Object 3 is the first kid but has no /P, so the second kid, object 11, is chosen.
    EXPECT_EQ(fields[1]->GetWidget().Get(), file.document.GetFile()->GetObject(11, 0).Get());
    EXPECT_EQ(log.Count("Signature form field with 2 kids."), 1);
    // Pages count from 1. The widget is listed on pages 2 and 5, and the later one is the answer.
    EXPECT_EQ(fields[0]->GetPageNo(&file.document), 5);
    // Page 0 means that the widget was found on no page. This lookup logs the one line counted
    // below; the successful one before it logs nothing.
    EXPECT_EQ(fields[1]->GetPageNo(&file.document), 0);
    EXPECT_EQ(log.Count("Annotation of signature field not found."), 1);
}

TEST(SignatureFields, ContentsAsParsed) {
    COpened file(
        File({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R 4 0 R 5 0 R] >> >>", kPages,
              "<< /FT /Sig /T (A) /V << /Contents <> >> >>", "<< /FT /Sig /T (B) /V << >> >>",
              "<< /FT /Sig /T (C) /V << /Contents <0a0B00> >> >>"}));
    Testing::CLogCapture log;
    Testing::TFields fields = file.Load();
    ASSERT_EQ(fields.size(), 3);
    // Field B has no /Contents and reports that on each call, which makes the 2 counted below.
    // Field A has an empty one, which gives the same empty answer without a log line.
    for (int call = 0; call < 2; ++call) {
        EXPECT_TRUE(fields[0]->GetContents().empty());
        EXPECT_TRUE(fields[1]->GetContents().empty());
        EXPECT_EQ(Testing::Hex(fields[2]->GetContents()), "0A0B00");
    }
    EXPECT_EQ(log.Count("Contents dictionary key is not present."), 2);
    EXPECT_EQ(log.Count("Contents"), 2);
}

// A /Contents with a byte that is no hexadecimal digit is left out, and the
// entries after it stay: the date, the name and the reason read as written.
TEST(SignatureFields, EntriesAfterAContentsThatIsNoHexadecimalString) {
    for (const char* contents : {"<30zz82>", "<3082 0100 G>", "<-->"}) {
        SCOPED_TRACE(contents);
        // The entries are passed as part of the contents text, because the helper writes its
        // separate entries before /Contents, and here they have to follow the broken string.
        COpened file(
            SignedFile(std::string(contents) + " /M (D:20260102030405Z) /Name (Signer) /Reason (Approved)"));
        ASSERT_TRUE(file.opened);
        Testing::TFields fields = file.Load();
        auto* signature = dynamic_cast<PDFSIG::CSignature*>(Signed(fields));
        ASSERT_NE(signature, nullptr);
        EXPECT_TRUE(signature->GetContents().empty());
        EXPECT_EQ(Narrow(signature->GetName()), "Signer");
        EXPECT_EQ(Narrow(signature->GetReason()), "Approved");
        ZAZ::CDate date;
        // The date comes from the /M entry; the year and the second below are its first and last
        // parts, so the whole text was read.
        ASSERT_TRUE(signature->GetDate(date, nullptr));
        EXPECT_EQ(date.GetYear(), 2026);
        EXPECT_EQ(date.GetSecond(), 5);
    }
}

// Byte ranges are checked against each other and against the file; nothing
// of a bad one is kept, and no revision is changed.
TEST(SignatureFields, ByteRangeErrors) {
    struct Case {
        std::string range;
        std::string error;
    };
    const std::string object = "Signature has invalid byte range object.";
    const std::string values = "Signature has invalid byte range values.";
    // [0 100 100 200] fails because the first part ends at 100, just where the second begins,
    // leaving no gap for the value. [0 10 20 100000] would end at 100020, far past the end of this
    // small file. The values around 922337203685477580 do the same with huge starts and lengths.
    // One more digit makes the parser give a real number, so the error is then about the type and
    // not the value.
    const Case cases[] = {
        {"", object},
        {"[1 2 3]", object},
        {"(0 1 2 3)", object},
        {"[0 100 100 200]", values},
        {"[0 100 -5 200]", "Signature has invalid byte range value that is negative."},
        {"[0 100 200 300.5]", "Signature has invalid byte range value that is not an integer."},
        // The largest integer the parser reads, and beyond it a real.
        {"[0 922337203685477580 922337203685477580 10]", values},
        {"[0 900000000000000000 922337203685477580 10]", values},
        {"[0 10 20 922337203685477580]", values},
        {"[0 10 20 9223372036854775807]", "Signature has invalid byte range value that is not an integer."},
        {"[0 10 20 100000]", values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // An empty range leaves the whole entry out, so the first case tests a missing /ByteRange
        // and not an empty one.
        const std::string entries = c.range.empty() ? "" : " /ByteRange " + c.range;
        COpened file(File(
            {kCatalog, kPages, "<< >>", "<< /FT /Sig /T (S) /V << /Contents <00>" + entries + " >> >>"}));
        // Taken before the fields are loaded, to be compared after all the failing calls.
        const std::vector<long long> ends = file.RevisionEnds();
        Testing::TFields fields = file.Load();
        CSignedSignatureField* field = Signed(fields);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetByteRange(), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(field->GetRevision(), -1);
        EXPECT_FALSE(field->IsFullRevisionCovered().has_value());
        EXPECT_EQ(field->GetContentsStream(nullptr), nullptr);
        EXPECT_EQ(field->GetByteRangeStream(), nullptr);
        // The revision, coverage and stream calls all fail for the same cause, and the error still
        // names that cause instead of a later effect.
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(file.RevisionEnds(), ends);
    }
}

// The revision is the first whose recorded end lies after the start of the
// signature value; it is covered when the signature reaches from the file's
// start to that end, or past it by trailing white space only.
TEST(SignatureFields, RevisionAndCoverage) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>");
    pdf.Object(2, kPages);
    pdf.Object(3, "<< /FT /Sig /T (S) /V 4 0 R >>");
    // The slot has a fixed width because the cross-reference offsets are computed before the range
    // is known; a text of another length would shift everything behind it.
    pdf.Object(4, "<< /Contents <00> /ByteRange RANGE_SLOT____________________________________________ >>");
    const long long firstTable = pdf.XRefTable("/Size 5 /Root 1 0 R");
    // The end of the first revision, which the cases below use to place their ranges.
    const long long first = pdf.Offset();
    pdf.Object(5, "<< /Note (second revision) >>");
    pdf.XRefTable("/Size 6 /Root 1 0 R /Prev " + std::to_string(firstTable));
    const long long second = pdf.Offset();
    // Three bytes of white space after the second revision, so length is second + 3.
    pdf.Raw(" \r\n");
    const long long length = pdf.Offset();
    struct Case {
        std::vector<long long> range;
        int revision;
        bool covered;
    };
    // Taking the first four cases, the value starts at 100, before first, so they belong to
    // revision 0. 200 + (first - 200) ends exactly at first and covers it; first - 210 stops 10
    // bytes short, a start of 10 misses the head of the file, and first + 5 reaches into the next
    // revision's object. A value at first + 10 belongs to revision 1, and an end at second, second
    // + 2 or second + 3 covers it. A value at second + 1 lies behind the last recorded end, hence
    // -1.
    const Case cases[] = {
        {{0, 100, 200, first - 200}, 0, true},
        {{0, 100, 200, first - 210}, 0, false},
        {{10, 90, 200, first - 200}, 0, false},
        {{0, 100, 200, first + 5 - 200}, 0, false},
        {{0, first + 10, first + 20, second - first - 20}, 1, true},
        {{0, first + 10, first + 20, length - first - 20}, 1, true},
        {{0, first + 10, first + 20, length - first - 21}, 1, true},
        {{0, second + 1, second + 2, 1}, -1, false},
    };
    for (const Case& c : cases) {
        std::string range = "[";
        for (const long long value : c.range) range += std::to_string(value) + " ";
        range.back() = ']';
        SCOPED_TRACE(range);
        std::string text = pdf.Text();
        const std::string slot = "RANGE_SLOT____________________________________________";
        // Blanks fill the rest of the slot, so the text keeps its length and the recorded offsets
        // stay right.
        text.replace(text.find(slot), slot.size(), range + std::string(slot.size() - range.size(), ' '));
        COpened file(text);
        ASSERT_TRUE(file.opened);
        // The ends stop before the trailing white space, and they are the same for each range
        // written into the slot.
        ASSERT_EQ(file.RevisionEnds(), (std::vector<long long>{first, second}));
        Testing::TFields fields = file.Load();
        CSignedSignatureField* field = Signed(fields);
        EXPECT_EQ(field->GetRevision(), c.revision);
        if (c.revision < 0) {
            EXPECT_EQ(LastError(), "Signature specifies a byte range that is not a document revision.");
            EXPECT_FALSE(field->IsFullRevisionCovered().has_value());
        } else {
            EXPECT_EQ(field->IsFullRevisionCovered(), c.covered);
        }
        EXPECT_EQ(file.RevisionEnds(), (std::vector<long long>{first, second}));
    }
}

// The value is read between the ranges: "<" and ">" must frame it, white
// space between digits is skipped, and it must be the parsed /Contents.
TEST(SignatureFields, ValueReadFromTheFile) {
    struct Case {
        const char* what;
        std::string contents;
        long long openShift;
        long long closeShift;
        std::string value;  // "!" for the read error
        bool prepared;
    };
    // The shifts move the edges of the gap. For "<0A>" a close shift of -2 leaves "<0" and -3
    // leaves "<", while 1 and -1 leave "0A". For "<0A0B>" an open shift of -1 takes in the blank
    // before it and a close shift of 1 the blank after it. An odd last digit is completed with 0,
    // so 0A1 reads as 0A10. "< >" is an empty value that counts as prepared, but "<>" is a read
    // error.
    const Case cases[] = {
        {"digits of both cases", "<0a0B>", 0, 0, "0A0B", false},
        {"wrapped", "<0A\n0B\r\n  0C>", 0, 0, "0A0B0C", false},
        {"zeros", "<00000000>", 0, 0, "00000000", true},
        {"one blank", "< >", 0, 0, "", true},
        {"an odd last digit", "<0A1>", 0, 0, "0A10", false},
        {"delimiters only", "<>", 0, 0, "!", false},
        {"one delimiter", "<0A>", 0, -2, "!", false},
        {"a gap of one", "<0A>", 0, -3, "!", false},
        {"no delimiters", "<0A>", 1, -1, "!", false},
        {"shifted open", "<0A0B>", -1, 0, "!", false},
        {"shifted close", "<0A0B>", 0, 1, "!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COpened file(SignedFile(c.contents, " /Name (From Name)", "", c.openShift, c.closeShift));
        ASSERT_TRUE(file.opened);
        Testing::TFields fields = file.Load();
        CSignedSignatureField* field = Signed(fields);
        ASSERT_NE(field, nullptr);
        // The range itself is valid in each case, even with a gap of one byte, so a failure below
        // comes from reading the value.
        ASSERT_NE(field->GetByteRange(), nullptr) << LastError();
        bool allZero = false;
        const ZAZ::CObjectPtr<IByteStream> stream = field->GetContentsStream(&allZero);
        if (c.value == "!") {
            EXPECT_EQ(stream, nullptr);
            EXPECT_EQ(LastError(), "Unable to read signature value from document stream.");
            EXPECT_EQ(field->GetCMS(), nullptr);
            EXPECT_NE(LastError(), "");
            continue;
        }
        ASSERT_NE(stream, nullptr);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(stream->GetLength()));
        // Back to the start, so that the bytes are compared from the first one wherever the
        // earlier reading left the stream.
        stream->Reset();
        // An empty vector may give a null pointer, so nothing is read for a value of length 0.
        if (!bytes.empty()) stream->ReadAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
        EXPECT_EQ(Testing::Hex(bytes), c.value);
        EXPECT_EQ(allZero, c.prepared);
        EXPECT_EQ(field->IsPreparedSignature(), c.prepared);
        // A prepared value has no CMS, yet that is not an error: the last error stays empty,
        // unlike after a failed read. Name and type then come from the dictionary's /Name and
        // /SubFilter.
        if (c.prepared) {
            EXPECT_EQ(field->GetCMS(), nullptr);
            EXPECT_EQ(LastError(), "");
            EXPECT_EQ(Narrow(field->GetName()), "From Name");
            EXPECT_EQ(field->GetSignatureType(), PDFSIG::eSignaturePkcs7Detached);
        }
    }
}

// Empty answers are looked up again, kept ones are not.
TEST(SignatureFields, EmptyAnswersAreRecomputed) {
    COpened file(SignedFile("<0000>"));
    Testing::TFields fields = file.Load();
    CSignedSignatureField* field = Signed(fields);
    const CObjectPtr signature = field->GetSignatureDictionary();
    ZAZ::CDate date;
    // Asked once before the entries exist, so the calls after the change show which answers were
    // kept.
    EXPECT_TRUE(field->GetName().empty());
    EXPECT_FALSE(field->GetDate(date, nullptr));
    signature->AddEntry("Name", new CStringObject(CString("Later")));
    signature->AddEntry("M", new CStringObject(CString("D:20240102030405Z")));
    EXPECT_EQ(Narrow(field->GetName()), "Later");
    // Unlike the empty name, the failed date is not looked up again, although /M is there now.
    EXPECT_FALSE(field->GetDate(date, nullptr));
    signature->AddEntry("Name", new CStringObject(CString("Changed")));
    EXPECT_EQ(Narrow(field->GetName()), "Later");

    // A byte range checked once stays; a failed one is checked again.
    const CObjectPtr range = signature.GetProxy()["ByteRange"];
    signature->AddEntry("ByteRange", new CStringObject(CString("broken")));
    // The entry is a string by now, so this answer rests on a check made earlier, while loading or
    // while answering the name and date calls.
    EXPECT_NE(field->GetByteRange(), nullptr);
    // The blanks pad the range to the width of the slot that the helper fills in otherwise, so
    // both files have the same layout and the range of the first fits the second.
    COpened again(SignedFile("<0000>", "", "[0 100 100 200]                     "));
    Testing::TFields other = again.Load();
    CSignedSignatureField* second = Signed(other);
    EXPECT_EQ(second->GetByteRange(), nullptr);
    second->GetSignatureDictionary()->AddEntry("ByteRange", range);
    ASSERT_NE(second->GetByteRange(), nullptr);
    EXPECT_EQ(field->GetByteRange()[1], second->GetByteRange()[1]);
}

// Signed fields come first, by the start of their value, compared as 64-bit
// offsets: the file is sparse, its objects at the start and its table and
// trailer beyond 5 GB.
TEST(SignatureFields, SignedFieldsInSigningOrder) {
    struct Case {
        std::vector<long long> starts;
        std::vector<std::string> names;
    };
    // Past 4,294,967,295, the largest number that 32 bits can hold.
    const long long big = 5000000000LL;
    // The process number keeps test runs that go on at the same time from writing to the same
    // file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-sigorder-" + std::to_string(getpid()) + ".pdf");
    for (const Case& c :
         {Case{{5000, 1200}, {"S1", "S0", "A"}}, Case{{big + 10, big - 10}, {"S1", "S0", "A"}},
          Case{{1200, big}, {"S0", "S1", "A"}}}) {
        Testing::CPdfBuilder pdf;
        // The unsigned field A, object 5, is listed first, so its last place in the result can
        // only come from the sorting.
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 3 0 R 4 0 R] >> >>");
        pdf.Object(2, kPages);
        for (int i = 0; i < 2; ++i) {
            const long long at = c.starts[static_cast<std::size_t>(i)];
            // The range leaves a gap of two bytes at the wanted start and ends right behind it.
            // For 1200 it reads [0 1200 1202 0]. No /Contents is needed, since the order depends
            // on the start alone.
            pdf.Object(3 + i, "<< /FT /Sig /T (S" + std::to_string(i) + ") /V << /ByteRange [0 " +
                                  std::to_string(at) + " " + std::to_string(at + 2) + " 0] >> >>");
        }
        pdf.Object(5, "<< /FT /Sig /T (A) >>");
        const std::string objects = pdf.Text();
        // Written by hand, because the table goes far behind the objects instead of directly after
        // them. Each entry takes 20 bytes, line end included.
        std::string table = "xref\n0 6\n0000000000 65535 f\r\n";
        for (int number = 1; number <= 5; ++number) {
            const std::string header = "\n" + std::to_string(number) + " 0 obj";
            // The search text begins with a line break, so that the number is matched from its
            // first digit; adding 1 steps over that break to the object itself.
            const long long at = static_cast<long long>(objects.find(header)) + 1;
            table += Testing::CPdfBuilder::Digits(at, 10) + " 00000 n\r\n";
        }
        table += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(big + 100) + "\n%%EOF\n";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << objects;
            // Seeking past the end and writing there leaves a gap that reads as zeros. The
            // position must equal the startxref number in the table text.
            out.seekp(big + 100);
            out << table;
        }
        ZAZ::CObjectPtr<IByteStream> stream(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(stream.Get(), CTextString(), false));
        Testing::TFields fields = CSignatureField::LoadSignatures(&document);
        EXPECT_EQ(Names(fields), c.names);
        // Closed before the next case writes the same path again, and before the file is removed.
        document.Close();
    }
    std::filesystem::remove(path);
}

// Hostile hierarchies end quickly: a /Parent chain of 100,000 fields in
// object streams and a /Kids chain as long. Counts asserted: the fields
// loaded, the name's parts cut at the depth bound, and the report of the cut;
// the time is a hang bound only.
TEST(SignatureFields, LongChainsEndQuickly) {
    constexpr int kChain = 100000;
    for (const bool parents : {true, false}) {
        SCOPED_TRACE(parents ? "parents" : "kids");
        Testing::CPdfBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>");
        pdf.Object(2, kPages);
        std::vector<std::pair<int, std::string>> members;
        for (int n = 3; n < 3 + kChain; ++n) {
            const std::string next = std::to_string(n + 1) + " 0 R";
            std::string body =
                parents ? "<< /T (F) /Parent " + next + " >>" : "<< /T (F) /Kids [" + next + "] >>";
            // In the parents run the field is object 3, at the bottom of the chain, and the naming
            // has to climb up from it.
            if (n == 3 && parents) body = "<< /FT /Sig /T (F) /Parent " + next + " >>";
            // In the kids run the field is the last object, far below the depth bound, so the walk
            // must stop before it and list nothing.
            if (n == 2 + kChain && !parents) body = "<< /FT /Sig /T (F) >>";
            members.emplace_back(n, body);
            if (members.size() == 1000) {
                // n / 1000 runs from 1 to 100, which gives the streams the numbers 100004 to
                // 100103, clear of the chain's own. As 100,000 divides evenly by 1000, no members
                // are left over after the loop.
                pdf.ObjectStream(3 + kChain + n / 1000, members);
                members.clear();
            }
        }
        pdf.XRefStream(3 + kChain + 200, " /Size " + std::to_string(3 + kChain + 201) + " /Root 1 0 R");
        COpened file(pdf.Text());
        ASSERT_TRUE(file.opened);
        Testing::CLogCapture log;
        const auto start = std::chrono::steady_clock::now();
        Testing::TFields fields = file.Load();
        // Naming is inside the measured time, because in the parents run the long climb happens
        // there.
        for (int i = 0; i < fields.size(); ++i) fields[i]->GetFieldName();
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
        if (parents) {
            ASSERT_EQ(fields.size(), 1);
            // A name of n parts "F" has n letters and n - 1 dots, so 2n - 1 characters. With the
            // 64 levels of the log line, n is 65 and the length 129.
            EXPECT_EQ(fields[0]->GetFieldName().size(), 2u * (PDFSIG::kMaxFieldDepth + 1) - 1);
        } else {
            EXPECT_EQ(fields.size(), 0);
        }
        // A lower bound, as the name is asked for more than once and the cut may be reported
        // again.
        EXPECT_GE(log.Count("Form field hierarchy deeper than 64 levels."), 1);
    }
}

}  // namespace
}  // namespace PDF
