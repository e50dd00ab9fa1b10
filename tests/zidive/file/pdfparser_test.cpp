#include "file/pdfparser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/pdfindirect.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfstring.h"

namespace {

using PDF::CObjectPtr;
using PDF::CScanner;

// A parser over bytes held in memory, standing on the first token.
struct TParserFixture {
    explicit TParserFixture(std::string_view bytes, PDF::CFile* file = nullptr)
        : memory(new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()))),
          input(new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, 8192)),
          parser(file, input) {
        parser.GetScanner().GetToken();
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input;
    PDF::CParser parser;
};

// The value written back in a canonical form.
std::string Render(const CObjectPtr& value) {
    PDF::CObject* object = value.Get();
    if (object == nullptr) return "null";
    if (object->IsReference())
        return std::to_string(object->GetObjNumber()) + " " + std::to_string(object->GetGenNumber()) + " R";
    if (object->IsBoolean()) return object->GetBooleanValue() ? "true" : "false";
    if (object->IsInteger()) return std::to_string(object->Tell());
    if (object->IsReal()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", object->GetRealValue());
        return text;
    }
    if (object->IsString()) {
        const PDF::CString& bytes = object->GetStringValue();
        return "(" + std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()) + ")";
    }
    if (object->IsName()) return std::string("/") + object->GetName();
    std::string out;
    if (object->IsArray()) {
        out = "[";
        for (int i = 0; i < object->GetSize(); ++i) out += (i > 0 ? " " : "") + Render(object->GetAt(i));
        return out + "]";
    }
    out = "<<";
    for (int p = object->GetBegin(); p != object->GetEnd(); p = object->GetNext(p))
        out += std::string("/") + object->GetKey(p) + " " + Render(object->GetValue(p));
    return out + ">>";
}

struct TValueCase {
    const char* input;
    const char* value;
    CScanner::TToken next;  // the token left current
};

template <std::size_t N>
void ExpectValues(const TValueCase (&cases)[N], PDF::CFile* file) {
    for (const TValueCase& c : cases) {
        TParserFixture fixture(c.input, file);
        EXPECT_EQ(Render(fixture.parser.ParseValue()), c.value) << c.input;
        EXPECT_EQ(fixture.parser.GetScanner().m_token, c.next) << c.input;
    }
}

TEST(ParserTest, DirectValues) {
    const TValueCase cases[] = {
        {"null 1", "null", CScanner::eTokenInteger},
        {"true false", "true", CScanner::eTokenFalse},
        {"-42 R", "-42", CScanner::eTokenR},
        {"123456789012", "123456789012", CScanner::eTokenEOF},
        {"2.5", "2.5", CScanner::eTokenEOF},
        {"(a\\)b) ", "(a)b)", CScanner::eTokenEOF},
        {"<414>", "(A@)", CScanner::eTokenEOF},
        {"/A#20B/C", "/A B", CScanner::eTokenName},
        {"/ 1", "/", CScanner::eTokenInteger},
        {"[1 null 2]", "[1 null 2]", CScanner::eTokenEOF},
        {"[[] [1 [2]] <<>>]obj", "[[] [1 [2]] <<>>]", CScanner::eTokenObj},
        {"<</A null/B 1>>", "<</B 1>>", CScanner::eTokenEOF},
        {"<</K [/V (s)] /D <</E true>>>> ]", "<</K [/V (s)]/D <</E true>>>>", CScanner::eTokenArrayEnd},
        // Unterminated containers end where they cannot go on.
        {"[1 2 endobj", "[1 2]", CScanner::eTokenEndObj},
        {"<</A 1 2 >>", "<</A 1>>", CScanner::eTokenInteger},
        {"<</A >>", "<<>>", CScanner::eTokenEOF},
        // A value that is no token is left out; the entries after it stay.
        {"<</A <12G4> /B 2>>", "<</B 2>>", CScanner::eTokenEOF},
        {"<</A <zz>/B (b) /C <1 2 x>>>", "<</B (b)>>", CScanner::eTokenEOF},
        {"[1 2", "[1 2]", CScanner::eTokenEOF},
        // Without a file, references stay numbers and "R" ends the array.
        {"[1 0 R]", "[1 0]", CScanner::eTokenR},
        // Tokens that start no value are not consumed.
        {"] 1", "null", CScanner::eTokenArrayEnd},
        {"endobj", "null", CScanner::eTokenEndObj},
    };
    ExpectValues(cases, nullptr);
}

TEST(ParserTest, ReferencesResolveToObjectsOfTheFile) {
    PDF::CFile file(nullptr);
    const TValueCase cases[] = {
        {"[1 0 R 7 2 R 3]", "[1 0 R 7 2 R 3]", CScanner::eTokenEOF},
        {"<</P 12 0 R>>", "<</P 12 0 R>>", CScanner::eTokenEOF},
        {"0 0 R 5", "null", CScanner::eTokenInteger},
        {"-3 0 R", "null", CScanner::eTokenEOF},
        {"8388607 0 R", "null", CScanner::eTokenEOF},
        {"4 -1 R", "null", CScanner::eTokenEOF},
        {"1 0 obj", "1", CScanner::eTokenInteger},
        {"1 0", "1", CScanner::eTokenInteger},
        // An integer that begins no reference stays a number before one.
        {"[5 1 2 0 R 3]", "[5 1 2 0 R 3]", CScanner::eTokenEOF},
        {"[4 %note\n0 R]", "[4 0 R]", CScanner::eTokenEOF},
        {"<</N 1/F 2 0 R/L 3>>", "<</N 1/F 2 0 R/L 3>>", CScanner::eTokenEOF},
        {"[1(a)2 0 R]", "[1 (a) 2 0 R]", CScanner::eTokenEOF},
    };
    ExpectValues(cases, &file);
    // The same reference is the same numbered object.
    TParserFixture fixture("[9 0 R 9 0 R]", &file);
    const CObjectPtr array = fixture.parser.ParseValue();
    EXPECT_EQ(array->GetAt(0).Get(), array->GetAt(1).Get());
    EXPECT_EQ(array->GetAt(0).Get(), file.GetObject(9, 0).Get());
    // The highest number is created by no reference, but one that a
    // cross-reference section gave is found.
    const CObjectPtr highest = file.CreateObject(8388607, 0, PDF::kNoObjectStream);
    TParserFixture last("8388607 0 R", &file);
    EXPECT_EQ(last.parser.ParseValue().Get(), highest.Get());
}

TEST(ParserTest, NestingBeyondTheBoundIsSkippedAsNull) {
    const int depth = PDF::CParser::kMaxNestingDepth;
    const std::string allowed = std::string(depth, '[') + std::string(depth, ']') + " 1";
    TParserFixture inside(allowed);
    CObjectPtr value = inside.parser.ParseValue();
    for (int i = 1; i < depth; ++i) value = value->GetAt(0);
    EXPECT_TRUE(value->IsArray());
    EXPECT_EQ(value->GetSize(), 0);
    EXPECT_EQ(inside.parser.GetScanner().m_token, CScanner::eTokenInteger);

    // One level more: the innermost container (with everything in it) reads
    // as null and parsing continues after it.
    const std::string deeper =
        std::string(depth, '[') + "<</A [1 (x]) <<>>]>>" + std::string(depth, ']') + " 7";
    TParserFixture beyond(deeper);
    value = beyond.parser.ParseValue();
    for (int i = 1; i < depth; ++i) value = value->GetAt(0);
    EXPECT_EQ(Render(value), "[null]");
    EXPECT_EQ(beyond.parser.GetScanner().m_token, CScanner::eTokenInteger);
    EXPECT_EQ(beyond.parser.GetScanner().m_iValue, 7);

    // Hostile depth neither exhausts the stack nor hangs on unterminated input.
    const std::string hostile = std::string(1000000, '[') + std::string(300000, '<') + "endobj";
    TParserFixture deep(hostile);
    EXPECT_TRUE(deep.parser.ParseValue()->IsArray());
    EXPECT_EQ(deep.parser.GetScanner().m_token, CScanner::eTokenEndObj);
}

struct TObjectCase {
    const char* input;    // object 5 0 at position 2
    const char* value;    // null when nothing loads
    long long dataStart;  // -1 without stream
    long long dataLength;
    std::vector<TPDFErrorCode> codes;
};

TEST(ParserTest, IndirectObjects) {
    const TObjectCase cases[] = {
        {"  5 0 obj <</A [1 2]>> endobj", "<</A [1 2]>>", -1, 0, {}},
        {"  5 0 obj 42 endobj", "42", -1, 0, {}},
        {"  5 0 obj [1 2 endobj", "[1 2]", -1, 0, {}},
        {"  5 0 obj 42 5 0 obj", "42", -1, 0, {0x80410308}},
        {"  5 0 obj null endobj", "null", -1, 0, {0x00410305}},
        {"  5 0 obj endobj", "null", -1, 0, {0x00410305}},
        {"  12 0 obj 1 endobj", "null", -1, 0, {0x80410303}},
        {"  5 1 obj 1 endobj", "null", -1, 0, {0x80410303}},
        {"  obj", "null", -1, 0, {0x80410301}},
        {"  5 obj", "null", -1, 0, {0x80410302}},
        {"  5 0 <<>>", "null", -1, 0, {0x80410304}},
        {"", "null", -1, 0, {0x80410103}},
        // 11 bytes of data, then LF and "endstream": a length of 11 stands,
        // 10 is corrected to 12 (the LF included).
        {"  5 0 obj <</Length 11>> stream\nABCDEFGHIJK\nendstream endobj", "<</Length 11>>", 32, 11, {}},
        {"  5 0 obj <</Length 10>> stream\nABCDEFGHIJK\nendstream endobj",
         "<</Length 12>>",
         32,
         12,
         {0x80410306}},
        {"  5 0 obj <</Length 9223372036854775000>> stream\nABCDEFGHIJK\nendstream endobj",
         "<</Length 12>>",
         49,
         12,
         {0x80410306}},
        {"  5 0 obj <<>> stream\nendstream endobj", "<<>>", 24, 0, {}},
        {"  5 0 obj <</Length 3>> stream\r\nABC", "<</Length 3>>", 32, 3, {0x80410306, 0x80410307}},
    };
    for (const TObjectCase& c : cases) {
        PDF::Testing::CRecordingHandler handler;
        PDF::CFile file(&handler);
        file.GetXRefTable().AddNewEntry(5, 0, 2, -1, -1);
        const CObjectPtr object = file.GetObject(5, 0);
        TParserFixture fixture(c.input, &file);
        const CObjectPtr loaded = fixture.parser.ParseObject(object);
        EXPECT_EQ(loaded == nullptr ? "null" : Render(object->GetValueObject()), c.value) << c.input;
        EXPECT_EQ(handler.m_codes, c.codes) << c.input;
        EXPECT_EQ(fixture.parser.GetObjectNumber(), 0) << c.input;
        EXPECT_FALSE(object->IsDirty()) << c.input;
        const CObjectPtr stream = loaded == nullptr ? CObjectPtr() : object->GetStreamObject();
        EXPECT_EQ(stream != nullptr, c.dataStart >= 0) << c.input;
        if (stream == nullptr || c.dataLength == 0) continue;
        auto* embedded = dynamic_cast<PDF::CEmbeddedStreamObject*>(stream.Get());
        ASSERT_NE(embedded, nullptr) << c.input;
        EXPECT_EQ(embedded->GetDataOffset(), c.dataStart) << c.input;
        EXPECT_EQ(embedded->GetDataLength(), c.dataLength) << c.input;
    }
}

TEST(ParserTest, EmptyObjectReportedOnlyToHandlersTakingInformation) {
    PDF::Testing::CRecordingHandler handler;
    handler.SetReportThreshold(ZAZ::CErrorHandler::kReportErrors);
    PDF::CFile file(&handler);
    file.GetXRefTable().AddNewEntry(5, 0, 0, -1, -1);
    TParserFixture fixture("5 0 obj null endobj", &file);
    EXPECT_NE(fixture.parser.ParseObject(file.GetObject(5, 0)), nullptr);
    EXPECT_TRUE(handler.m_codes.empty());
}

TEST(ParserTest, ValuesOfAnObjectStream) {
    // Decoded data of an object stream: the values of objects 7 and 8.
    const std::string data = "<</A 8 0 R>> null";
    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file(&handler);
    TParserFixture fixture(data, &file);
    const std::optional<CObjectPtr> seven = fixture.parser.ParseCompressedValue(7, 0);
    ASSERT_TRUE(seven.has_value());
    // With the file, the reference is the file's object.
    EXPECT_EQ(Render(*seven), "<</A 8 0 R>>");
    EXPECT_EQ((*seven)->GetEntry("A").Get(), file.GetObject(8, 0).Get());
    // The keyword null is the null value, as at a byte position; text that
    // starts no value is none.
    const std::optional<CObjectPtr> eight = fixture.parser.ParseCompressedValue(8, 13);
    ASSERT_TRUE(eight.has_value());
    EXPECT_EQ(*eight, nullptr);
    EXPECT_FALSE(fixture.parser.ParseCompressedValue(8, 10).has_value());
    // Both are told to handlers that take every message, as at a position.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>(2, 0x00410305));
    EXPECT_EQ(fixture.parser.GetObjectNumber(), 0);
}

// A file whose objects load through one parser over its bytes, as the
// objects of an open file do.
class CParsedFile : public PDF::CFile {
public:
    CParsedFile() : PDF::CFile(&m_handler), m_recorder(&m_handler) {
        m_handler.SetReportThreshold(ZAZ::CErrorHandler::kReportAll);
        m_recorder.Start();
    }

    ZAZ::CConsoleErrorHandler m_handler{ZAZ::CConsoleErrorHandler::eStandardError};
    PDF::CErrorRecorder m_recorder;
    PDF::CParser* m_pParser = nullptr;

protected:
    bool ParseObject(PDF::CIndirectObject& object) override {
        return m_pParser->ParseObject(CObjectPtr(&object)) != nullptr;
    }
};

TEST(ParserTest, LengthLoadedInTheMiddleOfAnObject) {
    const std::string bytes = "  5 0 obj <</Length 6 0 R>> stream\nABCDEFGHIJK\nendstream 6 0 obj 12 endobj";
    CParsedFile file;
    file.GetXRefTable().AddNewEntry(5, 0, 2, -1, -1);
    file.GetXRefTable().AddNewEntry(6, 0, static_cast<long long>(bytes.find("6 0 obj")), -1, -1);
    TParserFixture fixture(bytes, &file);
    file.m_pParser = &fixture.parser;
    const CObjectPtr object = file.GetObject(5, 0);
    ASSERT_NE(fixture.parser.ParseObject(object), nullptr);
    // The stream is read where it stands, not where the nested load left the
    // input, and what is reported after that load is the outer object's.
    auto* embedded = dynamic_cast<PDF::CEmbeddedStreamObject*>(object->GetStreamObject().Get());
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->GetDataOffset(), 35);
    EXPECT_EQ(embedded->GetDataLength(), 12);
    ASSERT_EQ(file.m_recorder.GetCount(), 1);
    EXPECT_EQ(file.m_recorder.GetError(0).code, 0x80410308u);
    EXPECT_EQ(file.m_recorder.GetError(0).nObjectNo, 5);
    EXPECT_EQ(fixture.parser.GetObjectNumber(), 0);
}

struct TValidationCase {
    std::string input;
    TPDFCompliance compliance;
    std::vector<TPDFErrorCode> codes;
};

// A file validated against a conformance, recording what is reported.
struct TValidatedFile {
    explicit TValidatedFile(TPDFCompliance compliance) { file.SetValidateCompliance(compliance, false); }

    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file{&handler};
};

// Bytes n copies of item, between open and close.
std::string Repeat(const char* open, const char* item, int n, const char* close) {
    std::string out = open;
    for (int i = 0; i < n; ++i) out += item;
    return out + close;
}

std::string NumberedKeys(int n) {
    std::string out = "<<";
    for (int i = 0; i < n; ++i) out += "/K" + std::to_string(i) + " 1";
    return out + ">>";
}

TEST(ParserTest, ValuesCheckedForTheValidatedConformance) {
    const TValidationCase cases[] = {
        // Names must be UTF-8 from PDF/A-2 on, keys included.
        {"/A#80", PDF::ePDFA2b, {0x0041860E}},
        {"<</A#FF 1>>", PDF::ePDFA3u, {0x0041860E}},
        {"/#C3#A9#F0#9F#98#80", PDF::ePDFA2b, {}},
        {"/", PDF::ePDFA2b, {}},
        {"/#E9t#E9", PDF::ePDFA1b, {}},
        {"/#E9t#E9", PDF::ePDF17, {}},
        // Size limits apply to conformance up to PDF 1.5, PDF/A-1 included.
        {Repeat("[", "0 ", 8192, "]"), PDF::ePDF14, {0x00418310}},
        {Repeat("[", "0 ", 8192, "]"), PDF::ePDFA1b, {0x00418310}},
        {Repeat("[", "0 ", 8191, "]"), PDF::ePDF15, {}},
        {Repeat("[", "0 ", 8192, "]"), PDF::ePDF16, {}},
        {Repeat("[", "0 ", 8192, "]"), PDF::ePDFUnknown, {}},
        {NumberedKeys(4096), PDF::ePDF13, {0x00418313}},
        {NumberedKeys(4095), PDF::ePDF13, {}},
        // Null entries are left out and do not count.
        {NumberedKeys(4095).insert(2, "/N null"), PDF::ePDF13, {}},
        {NumberedKeys(4096), PDF::ePDFA2b, {}},
    };
    for (const TValidationCase& c : cases) {
        TValidatedFile validated(c.compliance);
        TParserFixture fixture(c.input, &validated.file);
        EXPECT_NE(fixture.parser.ParseValue(), nullptr) << c.input.substr(0, 40);
        EXPECT_EQ(validated.handler.m_codes, c.codes) << c.input.substr(0, 40) << " " << c.compliance;
    }
}

TEST(ParserTest, SeparatorsOfObjectsCheckedForPDFA) {
    // Object 5 0 at position 1.
    const TValidationCase cases[] = {
        {"\n5 0 obj\n<</A 1>>\nendobj\n", PDF::ePDFA2b, {}},
        {"\r5 0 obj\r\n1\r\nendobj\r", PDF::ePDFA1b, {}},
        {"\n5 0 obj<<>>endobj\n", PDF::ePDFA2b, {0x03418525, 0x03418524}},
        {"\n5 0 obj<<>>endobj\n", PDF::ePDF17, {}},
        {" 5 0 obj\n1\nendobj\n", PDF::ePDFA2b, {0x03418523}},
        {"\n5  0 obj\n1\nendobj\n", PDF::ePDFA2b, {0x03418521}},
        {"\n5 0\nobj\n1\nendobj\n", PDF::ePDFA2b, {0x03418522}},
        {"\n5 0 obj \n1\nendobj\n", PDF::ePDFA2b, {0x03418525}},
        {"\n5 0 obj\n1\nendobj %\n", PDF::ePDFA2b, {0x03418526}},
        // The offset does not point at an object number after white space.
        {"x5 0 obj\n1\nendobj\n", PDF::ePDFA2b, {0x00418309, 0x03418523}},
        {"x5 0 obj\n1\nendobj\n", PDF::ePDF14, {}},
        // A mismatched identity reports nothing about its separators.
        {"\n6 0 obj<<>>endobj\n", PDF::ePDFA2b, {0x80410303}},
        {"\n5 0 obj\n<</Length 3>>\nstream\r\nABC\nendstream\nendobj\n", PDF::ePDFA2b, {}},
        {"\n5 0 obj\n<</Length 3>>\nstream ABC\nendstream\nendobj\n", PDF::ePDFA2b, {0x0341851F}},
        {"\n5 0 obj\n<</Length 3>>\nstream\rABC\nendstream\nendobj\n", PDF::ePDFA2b, {0x0341851F}},
        {"\n5 0 obj\n<</Length 3>>\nstream\nABCendstream\nendobj\n", PDF::ePDFA2b, {0x03418520}},
        {"\n5 0 obj\n<</Length 3/F (x.dat)>>\nstream\nABC\nendstream\nendobj\n", PDF::ePDFA2b, {0x03418616}},
        {"\n5 0 obj\n<</Length 3/FFilter/X>>\nstream\nABC\nendstream\nendobj\n", PDF::ePDFA1b, {0x03418616}},
        {"\n5 0 obj\n<</Length 3/F (x.dat)>>\nstream ABCendstream endobj", PDF::ePDF17, {}},
    };
    for (const TValidationCase& c : cases) {
        TValidatedFile validated(c.compliance);
        validated.file.GetXRefTable().AddNewEntry(5, 0, 1, -1, -1);
        TParserFixture fixture(c.input, &validated.file);
        fixture.parser.ParseObject(validated.file.GetObject(5, 0));
        EXPECT_EQ(validated.handler.m_codes, c.codes) << c.input << " " << c.compliance;
    }
}

}  // namespace
