#include "zidive/fontfile/psparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "psparser_fuzz.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"

namespace PS {
namespace {

using PDF::CObjectPtr;
using TTF::Testing::CLogCapture;

// A value in a short form: numbers, (string), /name, true, null, [elements]
// and <</key value>>.
std::string Describe(const CObjectPtr& value, int depth = 0) {
    if (!value) return "null";
    if (depth > 100) return "...";
    if (value->IsInteger()) return std::to_string(value->GetIntegerValue());
    if (value->IsReal()) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value->GetRealValue()).ptr);
    }
    if (value->IsBoolean()) return value->GetBooleanValue() ? "true" : "false";
    if (value->IsName()) return std::string("/") + value->GetName();
    if (value->IsString()) {
        const PDF::CString& bytes = value->GetStringValue();
        return "(" + std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()) + ")";
    }
    std::string text;
    if (value->IsArray()) {
        for (int i = 0; i < value->GetSize(); ++i)
            text += (i ? " " : "") + Describe(value->GetAt(i), depth + 1);
        return "[" + text + "]";
    }
    for (int p = value->GetBegin(); p != value->GetEnd(); p = value->GetNext(p))
        text += (text.empty() ? "/" : " /") + std::string(value->GetKey(p)) + " " +
                Describe(value->GetValue(p), depth + 1);
    return "<<" + text + ">>";
}

// Records the operators it is handed. "result" takes a picture of the
// operand stack and the current dictionary; "foo" and "moveto" are refused.
class CRecordingParser : public CParser {
public:
    explicit CRecordingParser(const std::string& program)
        : CParser(new ZAZ::CMemoryStream(program.data(), static_cast<unsigned long>(program.size()))) {}

    bool OnOperator(CScanner::TToken, const char* name) override {
        m_operators.push_back(name);
        if (std::strcmp(name, "result") == 0) {
            m_stack.clear();
            for (int i = 0; i < m_nOperands; ++i) m_stack += (i ? " " : "") + Describe(m_aOperands[i]);
            m_current = Describe(m_pCurrentDict);
        }
        return std::strcmp(name, "foo") != 0 && std::strcmp(name, "moveto") != 0;
    }

    bool IsClear() const { return m_nOperands == 0 && m_nDictionaries == 0 && !m_pCurrentDict; }
    const CObjectPtr& FontDict() const { return m_pFontDict; }

    std::vector<std::string> m_operators;
    std::string m_stack = "(no result)";
    std::string m_current;
};

struct TRun {
    std::string stack;
    std::string current;
};

TRun Interpret(const std::string& program) {
    const auto parser = std::make_unique<CRecordingParser>(program);
    parser->Parse();
    EXPECT_TRUE(parser->IsClear()) << program;
    return {parser->m_stack, parser->m_current};
}

struct TCase {
    std::string program;
    std::string stack;
};

TEST(PSParserTest, OperatorsOnTheStacks) {
    const std::vector<TCase> cases = {
        {"10 dict begin /A 1 def currentdict end result", "<</A 1>>"},
        {"[1 2 {3 add} (x) 0.5] result", "[1 2 [3 /add] (x) 0.5]"},
        {"<< /A 1 /B [2] >> result", "<</A 1 /B [2]>>"},
        // The integers and the closing token, which takes the last name text,
        // are handled one by one.
        {"<< /A 1 2 3 >> result", "<</A 1>> 2 3 /3"},
        {"[1 null 2] << /a null /b true >> result", "[1 null 2] <</b true>>"},
        {"pop result", ""},
        {"1 2 3 2 index result", "1 2 3 1"},
        {"1 2 3 2 index 2 index 0 index 5 index -1 index result", "1 2 3 1 1 null null"},
        {"1 2 exch dup mark result", "2 1 1 null"},
        // Each matrix is a new identity matrix.
        {"matrix dup 0 2 put matrix result", "[2 0 0 1 0 0] [1 0 0 1 0 0]"},
        {"dup exch result", "null null"},
        {"1 2 3 4 5 if 6 7 8 9 ifelse 10 11 12 13 14 for result", "1 2 3 6 10"},
        {"true false null /n 1.5 (s) result", "true false null /n 1.5 (s)"},
        {"5 array dup 7 (a) put dup -1 (b) put dup 0 (c) put result", "[(c) null null null null]"},
        {"1 dict dup /k (v) put dup /k get exch /k known 2 dict /k known result", "(v) true false"},
        {"1 dict begin /a 1 def 1 dict begin /a where /b where result", "<</a 1>> true false"},
        {"(ab\\351c) cvn () cvn result",
         "/ab\xE9"
         "c /"},
        {"bind cvx exec readonly noaccess executeonly currentfile userdict result", "<<>>"},
        {"1 closefile result", "(no result)"},
        // A test of the interpreter's internals is skipped up to its def.
        {"1 dict begin /S [1 2] systemdict /internaldict known {1} {pop [3]} ifelse def currentdict result",
         "<</S [1 2]>>"},
        {"1 dict begin /S [1] systemdict /x known {1} if", "(no result)"},
        {"1 dict begin /a 1 /shareddict 2 begin 3 currentfile result", "/a 1 <<>>"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Interpret(c.program).stack, c.stack) << "program: " << c.program;
}

TEST(PSParserTest, FullStacksDropAndEmptyStacksGiveNull) {
    std::string program, expected;
    for (int i = 1; i <= 51; ++i) program += std::to_string(i) + " ";
    for (int i = 1; i <= 50; ++i) expected += (i > 1 ? " " : "") + std::to_string(i);
    EXPECT_EQ(Interpret(program + "result").stack, expected);
    program.clear();
    for (int i = 0; i < 22; ++i) program += std::to_string(i) + " dict begin ";
    for (int i = 0; i < 22; ++i) program += "end ";
    EXPECT_EQ(Interpret(program + "result").current, "null");
}

TEST(PSParserTest, DefinitionsNeedAKeyAndADictionary) {
    CLogCapture log;
    EXPECT_EQ(Interpret("/Foo 12 def result").stack, "");
    EXPECT_EQ(log.Count("edef: m_pCurrentDict == nullptr"), 1);
    EXPECT_EQ(log.Count("edef: szKey == nullptr"), 0);
    EXPECT_EQ(Interpret("12 def result").stack, "");
    EXPECT_EQ(log.Count("edef: szKey == nullptr"), 1);
    EXPECT_EQ(log.Count("edef: m_pCurrentDict == nullptr"), 2);
}

// An operator nobody knows takes the operands pushed since the operator
// before it, and the run goes on; the first is logged.
TEST(PSParserTest, UnknownOperatorsAreSkippedWithTheirOperands) {
    CLogCapture log;
    const auto parser = std::make_unique<CRecordingParser>("1 2 foo 3 result 4 5 moveto foo 6 result");
    parser->Parse();
    EXPECT_TRUE(parser->IsClear());
    EXPECT_EQ(parser->m_stack, "3 6");
    EXPECT_EQ(log.Count("Unimplemented PS operator foo"), 1);
    EXPECT_EQ(log.Count("Unimplemented PS operator"), 1);
    EXPECT_EQ(Interpret("1 dict begin /A 7 def /B 1 2 foo def /C 8 def currentdict end result").stack,
              "<</A 7 /C 8>>");
    EXPECT_EQ(Interpret("/M matrix defaultmatrix result").stack, "/M [1 0 0 1 0 0]");
    EXPECT_EQ(Interpret("1 mark 2 3 cleartomark result").stack, "1");
    EXPECT_EQ(Interpret("").stack, "(no result)");
}

// The usual layout of a Type 1 font program: the Private dictionary is begun
// inside the font dictionary and the glyphs follow it.
TEST(PSParserTest, FindsTheFontAndPrivateDictionaries) {
    const auto parser = std::make_unique<CRecordingParser>(
        "10 dict begin /FontName /Test def /FontMatrix [0.001 0 0 0.001 0 0] def currentdict end\n"
        "currentfile eexec dup /Private 8 dict dup begin /BlueValues [-10 0] def\n"
        "/CharStrings 2 dict dup begin /a (x) def end end readonly put noaccess put\n"
        "dup /FontName get exch definefont pop mark currentfile closefile");
    parser->Parse();
    EXPECT_EQ(Describe(parser->FontDict()),
              "<</FontName /Test /FontMatrix [0.001 0 0 0.001 0 0] /Private <</BlueValues [-10 0]>> "
              "/CharStrings <</a (x)>>>>");
    EXPECT_EQ(parser->m_operators, (std::vector<std::string>{"eexec", "definefont"}));
}

// Reference cycles would leak the values built: a container is never stored
// inside itself, also not through the values it holds.
TEST(PSParserTest, ContainersNeverHoldThemselves) {
    CLogCapture log;
    EXPECT_EQ(Interpret("1 dict dup dup /self exch put result").stack, "<<>>");
    EXPECT_EQ(Interpret("1 array dup dup 0 exch put result").stack, "[null]");
    EXPECT_EQ(Interpret("1 dict begin /d currentdict def currentdict result").stack, "<<>>");
    EXPECT_EQ(Interpret("1 dict begin /b 1 dict def currentdict /b get /a currentdict put currentdict result")
                  .stack,
              "<</b <<>>>>");
    // A font whose Private entries stand in the font dictionary itself.
    const auto parser = std::make_unique<CRecordingParser>(
        "10 dict begin /FontName /T def /BlueValues [1] def /CharStrings 1 dict def");
    parser->Parse();
    EXPECT_EQ(Describe(parser->FontDict()), "<</FontName /T /BlueValues [1] /CharStrings <<>>>>");
    EXPECT_EQ(log.Count("the container would hold itself"), 5);
}

std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    repeated.reserve(text.size() * count);
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
}

// Programs made to exhaust the stack, memory or time end within bounds.
TEST(PSParserTest, HostileProgramsEndWithinBounds) {
    Interpret(Repeat("[", 200000));
    EXPECT_EQ(Interpret("2000000000 array -1 array 3 array result").stack, "[] [] [null null null]");
    EXPECT_EQ(Interpret("1 dict begin" + Repeat(" 1 dict dup /x exch def begin", 100000) + " result").stack,
              "");
    const TRun name = Interpret("/" + std::string(10 << 20, 'n') + " result");
    EXPECT_EQ(name.stack, "/" + std::string(CScanner::kMaxNameLength, 'n'));
    EXPECT_EQ(Interpret("1 (unterminated").stack, "(no result)");
    EXPECT_EQ(Interpret("1 <4142").stack, "(no result)");
    EXPECT_EQ(Interpret("[1 (a").stack, "(no result)");
}

TEST(PSParserTest, StoredContainersAreBounded) {
    CLogCapture log;
    // Each store adds at most one level to the values built, which are
    // released recursively: a chain of a few thousand stops growing.
    const auto parser = std::make_unique<CRecordingParser>("1 dict begin /FontName /F def" +
                                                           Repeat(" 1 dict dup /x exch def begin", 5000));
    parser->Parse();
    int depth = 0;
    for (CObjectPtr d = parser->FontDict(); d; d = d->GetEntry("x")) ++depth;
    EXPECT_GT(depth, 1000);
    EXPECT_LT(depth, 1100);
    EXPECT_GT(log.Count("the program stores too many containers"), 0);
}

}  // namespace
}  // namespace PS
