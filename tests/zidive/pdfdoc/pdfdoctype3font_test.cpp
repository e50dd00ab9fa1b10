// Type 3 fonts and their glyph procedures through the adapter: how a
// procedure's content classifies it, the content a new procedure writes, the
// dependencies that decide the cache's variants, the font's own metrics and
// procedures, and the cache of font adapters.
#include "zidive/pdfdoc/pdfdoctype3font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Dict;

using S = CGraphicsState;

// Expected once for a d0 that finds one operand on the stack instead of its two.
constexpr TPDFErrorCode kInvalidOperandCount = 0x80410503;
// Both texts are only the start of a log line. The full line for a procedure goes on with its
// object number, so counting this part counts the reports of all procedures together.
constexpr const char* kProcUndetermined = "Context dependency of char proc";
constexpr const char* kFontUndetermined = "Context dependency of type 3 font";

// The declaration order matters: document is a reference into made, so made has to be constructed
// first. Objects, procedures and fonts are all created in this one document.
struct CFixture {
    CNewDocument made;
    CDocument& document = *made.document;

    // Wraps the value in a numbered object of the document's file, so that a font made from it is
    // tied to a file object rather than to a loose dictionary.
    PDF::CObjectPtr Numbered(const PDF::CObjectPtr& value) {
        const PDF::CObjectPtr object = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        object->SetValueObject(value);
        return object;
    }
    // Each call makes a new stream object, even for equal content. Tests that want the same
    // procedure twice must therefore call this once and reuse the result.
    PDF::CObjectPtr Procedure(const std::string& content) {
        const PDF::CObjectPtr object = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        object->Encode(PDF::Testing::Memory(content).Get(), nullptr, PDF::CObjectPtr());
        return object;
    }
    // A Type 3 font of the entries, with FontMatrix and Encoding unless given.
    PDF::CType3Font* Font(PDF::CObjectPtr dictionary) {
        // The entries go into the caller's own dictionary, so each font needs a dictionary of its
        // own.
        dictionary->AddEntry("Type", Name("Font"));
        dictionary->AddEntry("Subtype", Name("Type3"));
        // GetIndex is negative for a missing key, so a FontMatrix given by the test is kept. The
        // default of 0.001 makes 1000 glyph units one unit of text space.
        if (dictionary->GetIndex("FontMatrix") < 0)
            dictionary->AddEntry("FontMatrix", Reals({0.001, 0, 0, 0.001, 0, 0}));
        // An Encoding with empty Differences names no glyph, so tests reach the procedures through
        // CharProcs and not through character codes.
        if (dictionary->GetIndex("Encoding") < 0)
            dictionary->AddEntry("Encoding",
                                 Dict({{"Type", Name("Encoding")},
                                       {"Differences", PDF::CObjectPtr(new PDF::CArrayObject())}}));
        // The cast gives null if the factory chose another font class.
        return dynamic_cast<PDF::CType3Font*>(PDF::CFont::Create(&document, Numbered(dictionary)));
    }
    // Goes through the document's cache, but as the stream is new on each call it never gets back
    // the procedure of an earlier call. The state is the default one and the font box is the
    // caller's.
    ZAZ::CObjectPtr<CCharProc> Read(const std::string& content, const ZAZ::CRect& fontBox,
                                    const char* name = "g") {
        return document.CreateCharProc(name, Procedure(content).Get(), resources, &document, S(&document),
                                       false, fontBox, nullptr);
    }
    // States that differ in line width, fill colour or both.
    S WithLineWidth(double width) {
        // Starts from a default state, so two results differ from each other in the line width and
        // in nothing else.
        S state(&document);
        state.SetLineWidth(width);
        return state;
    }
    S WithGray(double gray) {
        S state(&document);
        // SetFillColor returns the colour it has set, and the gray value is written into its first
        // component.
        state.SetFillColor(nullptr)->m_components[0] = gray;
        return state;
    }

    // Resources over a null object. Names such as Im1 or Sh1 lead to nothing here, so a procedure
    // that uses them can be classified by its operators only.
    PDF::CResources resources{PDF::CObjectPtr()};
};

// Gives kind, width and box as one string, the box as left, bottom, right, top. The answer of
// GetBoundingBox is ignored on purpose, so that procedures with an empty box can be compared too.
std::string Describe(const DOC::ICharProc& procedure) {
    ZAZ::CRect box;
    procedure.GetBoundingBox(box);
    return std::string(procedure.IsColored() ? "colored" : "uncolored") + " " + Number(procedure.GetWidth()) +
           " " + RectNumbers(box);
}

// The last d0 or d1 decides; in a font with a box a d0 glyph that sets no
// colour paints in the colour where it is shown.
TEST(Type3Adapters, GlyphProceduresClassifyByTheirContent) {
    const ZAZ::CRect fontBox(0, 0, 1000, 1000), none;
    // After d0 the glyph has the font's box, after d1 its own with the corners put in order: 500
    // 700 100 -10 becomes 100 -10 500 700. Without either operator the width is 0 and the glyph
    // uncolored. Where both occur, nothing of the first remains: d1 with 600 and then d0 with 300
    // gives width 300 and the font's box.
    const struct {
        const char* content;
        // The font's box handed to the reader, not the box expected of the glyph.
        ZAZ::CRect box;
        const char* expected;
    } cases[] = {
        {"500 0 d0 1 0 0 rg 0 0 500 500 re f", fontBox, "colored 500 0 0 1000 1000"},
        {"500 0 d0 0 0 500 500 re f", fontBox, "uncolored 500 0 0 1000 1000"},
        {"500 0 d0 0 0 500 500 re f", none, "colored 500 0 0 0 0"},
        {"500 0 d0 /Im1 Do", fontBox, "colored 500 0 0 1000 1000"},
        {"500 0 d0 /Sh1 sh", fontBox, "colored 500 0 0 1000 1000"},
        {"600 0 100 -10 500 700 d1 0 0 10 10 re f", fontBox, "uncolored 600 100 -10 500 700"},
        {"600 0 500 700 100 -10 d1", none, "uncolored 600 100 -10 500 700"},
        {"0 0 10 10 re f", fontBox, "uncolored 0 0 0 1000 1000"},
        {"", none, "uncolored 0 0 0 0 0"},
        {"300 0 d0 600 0 100 -10 500 700 d1", fontBox, "uncolored 600 100 -10 500 700"},
        {"600 0 100 -10 500 700 d1 300 0 d0 0 g", fontBox, "colored 300 0 0 1000 1000"},
        // A degenerate font box is no box.
        {"500 0 d0 0 0 5 5 re f", ZAZ::CRect(0, 0, 0, 1000), "colored 500 0 0 0 0"},
    };
    // One document serves all cases, since each Read makes its own stream and no case can see the
    // procedure of another.
    CFixture f;
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<CCharProc> procedure = f.Read(c.content, c.box);
        EXPECT_EQ(Describe(*procedure), c.expected) << c.content;
    }
}

// The lone 500 is not taken as a width: the glyph keeps width 0, stays uncolored and has the
// font's box. The path operators after the failed d0 add no further report.
TEST(Type3Adapters, GlyphProcedureWithTooFewOperandsKeepsItsStart) {
    CFixture f;
    CRecordingHandler handler;
    f.document.GetErrorContextPlug()->Plug(&handler);
    const ZAZ::CObjectPtr<CCharProc> procedure = f.Read("500 d0 0 0 5 5 re f", ZAZ::CRect(0, 0, 1000, 1000));
    // The handler is declared after the fixture and so is destroyed before it. Unplugging keeps
    // the document from holding a handler that is gone.
    f.document.GetErrorContextPlug()->Plug(nullptr);
    EXPECT_EQ(Describe(*procedure), "uncolored 0 0 0 1000 1000");
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kInvalidOperandCount});
}

// A new procedure's content starts with its metrics operator, written when
// its generator goes; until then it holds one space.
TEST(Type3Adapters, NewGlyphProceduresWriteTheirMetricsFirst) {
    // The d1 line carries width 750, a vertical advance of 0 and the box 0 0 700 800. d0 has no
    // operands for a box, so there the box is known to the adapter only.
    const struct {
        bool colored;
        const char* expected;
    } cases[] = {{true, "750 0 d0"}, {false, "750 0 0 0 700 800 d1"}};
    for (const auto& c : cases) {
        CFixture f;
        const ZAZ::CObjectPtr<DOC::ICharProc> procedure =
            f.document.CreateCharProc("a", c.colored, 750, ZAZ::CRect(0, 0, 700, 800));
        ASSERT_NE(procedure, nullptr);
        auto& adapter = dynamic_cast<CCharProc&>(*procedure);
        // Read before a generator is asked for, as the content changes once one has been made and
        // released.
        EXPECT_EQ(PDF::Testing::ReadAll(adapter.GetStream().Get()), " ");
        // Compares addresses: the new procedure shares the resources object of the document and
        // has none of its own.
        EXPECT_EQ(adapter.GetResources(false), &f.document.GetDocumentResources());
        EXPECT_EQ(Describe(adapter), std::string(c.colored ? "colored" : "uncolored") + " 750 0 0 700 800");
        (void)procedure->GetContentGenerator(nullptr);
        // The generator asked for above was a temporary, destroyed at the end of its statement, so
        // the metrics are already in the stream here.
        const std::string content = PDF::Testing::ReadAll(adapter.GetStream().Get());
        EXPECT_EQ(content.substr(0, content.find('\n')), c.expected);
        // With the generator gone the stream object has to be free again for other writers.
        EXPECT_FALSE(adapter.GetObject()->IsLocked());
    }
}

TEST(Type3Adapters, DependenciesAreConservativeUntilDetermined) {
    CFixture f;
    CLogCapture log;
    const ZAZ::CObjectPtr<CCharProc> procedure = f.Read("0 0 d0", ZAZ::CRect());
    // Until someone sets a dependency the procedure claims to depend on everything. A cache then
    // keeps too many variants rather than sharing a wrong one.
    EXPECT_EQ(procedure->GetContextDependency(), S::eAll);
    // The report names the procedure's object, so that it can be found in the file.
    EXPECT_EQ(log.Count(kProcUndetermined + std::string(" (") +
                        std::to_string(procedure->GetObject()->GetObjNumber()) + " 0 obj)"),
              1);
    procedure->SetContextDependency(S::eFillColor);
    EXPECT_EQ(procedure->GetContextDependency(), S::eFillColor);
    // Still the one report from before: a determined procedure answers without logging.
    EXPECT_EQ(log.Count(kProcUndetermined), 1);

    // A font answers the OR of its procedures once all are determined.
    PDF::CType3Font* font =
        f.Font(Dict({{"CharProcs", Dict({{"a", f.Procedure("0 0 d0")}, {"b", f.Procedure("0 0 d0")}})}}));
    // A font without CharProcs has no procedure that could determine it, so it stays undetermined.
    const ZAZ::CObjectPtr<CType3Font> empty =
        new CType3Font(f.Font(Dict({})), &f.document, nullptr, S(&f.document), false);
    EXPECT_EQ(empty->GetContextDependency(), CType3Font::kUndetermined);
    EXPECT_EQ(empty->GetContextDependency(), 0xF007FFFFu);
    // Two calls, two reports: the font logs at each question and not just at the first.
    EXPECT_EQ(log.Count(kFontUndetermined), 2);
    const ZAZ::CObjectPtr<CType3Font> adapter =
        new CType3Font(font, &f.document, nullptr, S(&f.document), false);
    const auto procedures = adapter->GetCharProcExtractor(nullptr);
    // The declarators are evaluated from left to right, so a is the first procedure of the
    // dictionary and b the second.
    const ZAZ::CObjectPtr<DOC::ICharProc> a = procedures->GetNext(), b = procedures->GetNext();
    dynamic_cast<CCharProc&>(*a).SetContextDependency(S::eFillColor);
    // Only a is determined at this point. One open procedure is enough to make the whole font
    // depend on everything.
    EXPECT_EQ(adapter->GetContextDependency(), S::eAll);
    EXPECT_EQ(log.Count(kFontUndetermined), 3);
    dynamic_cast<CCharProc&>(*b).SetContextDependency(S::eLineWidth);
    // The bits of fill colour and line width together, one from each procedure.
    EXPECT_EQ(adapter->GetContextDependency(), 0x2040u);
    EXPECT_EQ(adapter->GetContextDependency(), 0x2040u);
    EXPECT_EQ(log.Count(kFontUndetermined), 3);
    // The single report is the one from the start of the test. The font finds out that b is open
    // without setting off the procedure's own message.
    EXPECT_EQ(log.Count(kProcUndetermined), 1);
}

TEST(Type3Adapters, FontMetricsWithoutDescriptorComeFromItsBox) {
    CFixture f;
    // The box is scaled by the font matrix into thousandths: 800 * 0.002 * 1000 = 1600 for the
    // right edge, while -200 and 900 stay as they are under 0.001. A matrix of zeros gives the
    // same result as the usual 0.001 and does not flatten the box.
    const struct {
        PDF::CObjectPtr matrix;
        const char* box;
    } cases[] = {
        {Reals({0.001, 0, 0, 0.001, 0, 0}), "0 -200 800 900"},
        {Reals({0, 0, 0, 0, 0, 0}), "0 -200 800 900"},
        {Reals({0.002, 0, 0, 0.001, 0, 0}), "0 -200 1600 900"},
    };
    for (const auto& c : cases) {
        PDF::CType3Font* font =
            f.Font(Dict({{"FontMatrix", c.matrix}, {"FontBBox", Reals({0, -200, 800, 900})}}));
        const ZAZ::CObjectPtr<CType3Font> adapter =
            new CType3Font(font, &f.document, nullptr, S(&f.document), false);
        DOC::CFontMetrics metrics;
        // Weight and flags start with values other than 0, so the checks below show that
        // GetMetrics overwrites them.
        metrics.m_nWeight = 400;
        metrics.m_eFlags = DOC::TFontFlags(4);
        adapter->GetMetrics(metrics);
        EXPECT_EQ(RectNumbers(metrics.m_boundingBox), c.box);
        // Ascent and descent are the top and bottom of the scaled box and the maximum width is its
        // right edge, so the width follows the matrix as well: 1600 in the last case.
        EXPECT_EQ(Numbers({metrics.m_dAscent, metrics.m_dDescent, metrics.m_dMaximumWidth}),
                  Numbers({900, -200, metrics.m_boundingBox.right}));
        EXPECT_EQ(metrics.m_nWeight, 0);
        EXPECT_EQ(static_cast<int>(metrics.m_eFlags), 0);
        EXPECT_EQ(Numbers({metrics.m_dStemV, metrics.m_dCapHeight, metrics.m_dItalicAngle}), "0 0 0");
    }

    // A degenerate box fills the rectangle and answers false; none leaves it.
    const ZAZ::CObjectPtr<CType3Font> flat = new CType3Font(
        f.Font(Dict({{"FontBBox", Reals({0, 0, 0, 1000})}})), &f.document, nullptr, S(&f.document), false);
    // Recognizable numbers, to tell a rectangle that was written from one left alone. False alone
    // does not tell a caller which of the two happened.
    ZAZ::CRect box(1, 2, 3, 4);
    EXPECT_FALSE(flat->GetBoundingBox(box));
    EXPECT_EQ(RectNumbers(box), "0 0 0 1000");
    const ZAZ::CObjectPtr<CType3Font> boxless =
        new CType3Font(f.Font(Dict({})), &f.document, nullptr, S(&f.document), false);
    // Set again because the flat font has overwritten the rectangle.
    box = ZAZ::CRect(1, 2, 3, 4);
    EXPECT_FALSE(boxless->GetBoundingBox(box));
    EXPECT_EQ(RectNumbers(box), "1 2 3 4");
}

TEST(Type3Adapters, ProceduresComeInDictionaryOrderAndAddedOnesFromTheDictionary) {
    // The keys are deliberately not in alphabetical order, and the widths 1, 2 and 3 tie each name
    // to its own stream.
    CFixture f;
    PDF::CType3Font* font = f.Font(Dict({{"FontBBox", Reals({0, 0, 1000, 1000})},
                                         {"CharProcs", Dict({{"c", f.Procedure("1 0 d0")},
                                                             {"a", f.Procedure("2 0 d0")},
                                                             {"b", f.Procedure("3 0 d0")}})}}));
    const ZAZ::CObjectPtr<CType3Font> adapter =
        new CType3Font(font, &f.document, nullptr, S(&f.document), false);
    const auto procedures = adapter->GetCharProcExtractor(nullptr);
    // The second pass shows that Reset brings the extractor back to the first procedure. The extra
    // GetNext before it shows that the end is stable: asking again still gives null.
    for (int pass = 0; pass < 2; ++pass) {
        std::string names;
        while (const ZAZ::CObjectPtr<DOC::ICharProc> procedure = procedures->GetNext()) {
            std::string name;
            procedure->GetName(name);
            names += name + Number(procedure->GetWidth());
        }
        EXPECT_EQ(names, "c1a2b3");
        EXPECT_EQ(procedures->GetNext(), nullptr);
        procedures->Reset();
    }

    // AddCharProc makes CharProcs; a new adapter reads the procedure from it.
    PDF::CType3Font* bare = f.Font(Dict({}));
    const ZAZ::CObjectPtr<CType3Font> first =
        new CType3Font(bare, &f.document, nullptr, S(&f.document), false);
    const ZAZ::CObjectPtr<DOC::ICharProc> made = f.document.CreateCharProc("x", true, 5, ZAZ::CRect());
    first->AddCharProc(made.Get());
    // The font was made without this entry, so it can only come from AddCharProc.
    const PDF::CObjectPtr charProcs = (*bare)->GetEntry("CharProcs");
    ASSERT_NE(charProcs, nullptr);
    // The dictionary holds the very object of the procedure, not a copy, so content written to the
    // procedure later belongs to the font too.
    EXPECT_EQ(charProcs->GetEntry("x").Get(), dynamic_cast<CCharProc&>(*made).GetObject().Get());
    const ZAZ::CObjectPtr<DOC::ICharProc> read = first->GetCharProcExtractor(nullptr)->GetNext();
    ASSERT_NE(read, nullptr);
    std::string name;
    read->GetName(name);
    EXPECT_EQ(name, "x");

    // Null and foreign procedures are refused without a trace in the font.
    CRecordingHandler handler;
    f.document.GetErrorContextPlug()->Plug(&handler);
    // A second document, whose procedure lives in another file and so cannot be entered in this
    // font's dictionary.
    CFixture other;
    const ZAZ::CObjectPtr<DOC::ICharProc> foreign = other.document.CreateCharProc("y", true, 5, ZAZ::CRect());
    first->AddCharProc(nullptr);
    first->AddCharProc(foreign.Get());
    f.document.GetErrorContextPlug()->Plug(nullptr);
    // One report for the null pointer and one for the foreign procedure.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>(2, kNotImplemented));
    EXPECT_EQ(charProcs->GetIndex("y"), -1);
}

// Simple fonts have one adapter; Type 3 fonts and procedures one per context
// on what they depend on.
TEST(Type3Adapters, CacheGivesOneAdapterPerFontOrContext) {
    CFixture f;
    CLogCapture log;
    // Font names are passed as 16-bit units ended by a zero.
    static const unsigned short kHelvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
    PDF::CFont* helvetica = f.document.CreateStandardFont(kHelvetica, "WinAnsiEncoding");
    const ZAZ::CObjectPtr<CFont> simple =
        f.document.CreateFont(helvetica, &f.document, f.WithLineWidth(1), false, nullptr);
    ASSERT_NE(simple, nullptr);
    // Line width, colour and the knockout flag all differ from the first request, and none of them
    // matters to a simple font.
    EXPECT_EQ(f.document.CreateFont(helvetica, &f.document, f.WithGray(0.5), true, nullptr), simple);
    EXPECT_EQ(f.document.CreateFont(nullptr, &f.document, f.WithLineWidth(1), false, nullptr), nullptr);

    PDF::CType3Font* font = f.Font(Dict({{"CharProcs", Dict({{"a", f.Procedure("0 0 d0")}})}}));
    const ZAZ::CObjectPtr<CFont> first =
        f.document.CreateFont(font, &f.document, f.WithLineWidth(1), false, nullptr);
    ASSERT_NE(dynamic_cast<CType3Font*>(first.Get()), nullptr);
    // The first variant has nothing to be compared with, so making it does not ask for the
    // dependency. The next request does, and logs.
    EXPECT_EQ(log.Count(kFontUndetermined), 0);
    // Undetermined: every parameter but the text state counts.
    EXPECT_NE(f.document.CreateFont(font, &f.document, f.WithLineWidth(2), false, nullptr), first);
    EXPECT_EQ(log.Count(kFontUndetermined), 1);
    // The state equals that of the first request; the flag alone makes another variant.
    EXPECT_NE(f.document.CreateType3Font(font, &f.document, f.WithLineWidth(1), true, nullptr), first);
    const auto procedure = dynamic_cast<CType3Font&>(*first).GetCharProcExtractor(nullptr)->GetNext();
    // The cache asks the font again at each request, so a dependency determined later changes
    // which states match. With only the fill colour left, width 7 finds the adapter made for width
    // 1.
    dynamic_cast<CCharProc&>(*procedure).SetContextDependency(S::eFillColor);
    EXPECT_EQ(f.document.CreateType3Font(font, &f.document, f.WithLineWidth(7), false, nullptr), first);
    EXPECT_NE(f.document.CreateType3Font(font, &f.document, f.WithGray(0.5), false, nullptr), first);

    // A procedure stream is matched by name too.
    const PDF::CObjectPtr stream = f.Procedure("0 0 d0");
    const auto proc = [&](const char* name, double width) {
        return f.document.CreateCharProc(name, stream.Get(), f.resources, &f.document, f.WithLineWidth(width),
                                         false, ZAZ::CRect(), nullptr);
    };
    const ZAZ::CObjectPtr<CCharProc> a = proc("a", 1);
    EXPECT_EQ(proc("a", 1), a);
    EXPECT_NE(proc("b", 1), a);
    // The procedure's dependency is still undetermined, so a different line width is enough for a
    // new adapter.
    EXPECT_NE(proc("a", 2), a);
}

// A font shown under ever new states keeps a bounded number of variants, and
// each use stays cheap. Counts asserted: the variants made, the bound's 64,
// and the one report past it; the time is a hang bound only.
TEST(Type3Adapters, VariantsPerFontAreCapped) {
    CFixture f;
    CLogCapture log;
    PDF::CType3Font* font = f.Font(Dict({{"CharProcs", Dict({{"a", f.Procedure("0 0 d0")}})}}));
    S state(&f.document);
    ZAZ::CObjectPtr<CType3Font> first;
    // Counting by address relies on the cache keeping its variants alive: the address of a
    // released one could come back for a later one and hide it.
    std::vector<const CType3Font*> distinct;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i) {
        // The procedure is never determined, so each new width counts as a new context. Widths 1
        // to 64 fill the cache, and all later ones meet the bound.
        state.SetLineWidth(1 + i);
        const ZAZ::CObjectPtr<CType3Font> variant =
            f.document.CreateType3Font(font, &f.document, state, false, nullptr);
        if (first == nullptr) first = variant;
        // The list stays short as long as the bound holds, so this search adds little to the
        // measured time.
        if (std::find(distinct.begin(), distinct.end(), variant.Get()) == distinct.end())
            distinct.push_back(variant.Get());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "100000 uses of one Type 3 font under new line widths: " << distinct.size() << " variants, "
              << seconds << " s\n";
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(CResources::kMaxType3Variants));
    // Width -5 did not occur in the loop. Past the bound an unknown state gets the first variant,
    // the one made for width 1, and not null or a new adapter.
    EXPECT_EQ(f.document.CreateType3Font(font, &f.document, f.WithLineWidth(-5), false, nullptr), first);
    // 99936 uses of the loop and the one just above were past the bound, yet the log has a single
    // line.
    EXPECT_EQ(log.Count("is used in more than 64 graphics states"), 1);
    EXPECT_LT(seconds, std::chrono::duration<double>(PDF::Testing::kHangBound).count());
}

// Six significant digits without trailing zeros, so that numbers compare as text with those the
// script prints.
std::string Short(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Every font of the PDF files of tests/data through the cache, beside what
// type3_readings.py reads with pikepdf: one adapter per font whatever the
// state (a descendant alone none), one Type 3 variant per knockout, and
// every glyph procedure classified as its content says.
TEST(Type3Adapters, DataFilesFontsThroughTheCache) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    std::string arguments;
    // The paths go through a shell. The quotes allow for blanks in them, but a path must not
    // contain a single quote itself.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath("")))
        if (entry.path().extension() == ".pdf") arguments += " '" + entry.path().string() + "'";
    // One run of the script covers all files. Its lines are a file line, then for each font its
    // object number, the word font and a kind, and for each glyph procedure the font's number, a
    // word, the glyph's name and the expected description.
    std::istringstream lines(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                  DataPath("pdfdoc/type3_readings.py").string() + "'" +
                                                  arguments));
    ZAZ::CObjectPtr<CDocument> document;
    // Keyed by object number, which is unique within one file only; hence the map is cleared at
    // each file line.
    std::map<int, ZAZ::CObjectPtr<CType3Font> > type3Fonts;
    int fonts = 0, procedures = 0;
    std::string line, file;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, what;
        words >> first;
        if (first == "file") {
            // Takes the rest of the line after the word and its blank, so a path with blanks stays
            // whole.
            file = line.substr(5);
            // The adapters belong to the old document and are released before it.
            type3Fonts.clear();
            document = nullptr;
            try {
                document = OpenBytes(FileBytes(file));
            } catch (const PDF::CError&) {
                // Encrypted and damaged files are read by their own tests.
            }
            continue;
        }
        // The file could not be opened, so its font and procedure lines are passed over up to the
        // next file line.
        if (document == nullptr) continue;
        const int number = std::stoi(first);
        words >> what;
        if (what == "font") {
            std::string kind;
            words >> kind;
            PDF::CFont* font = PDF::CFont::Create(document.Get(), document->GetFile()->GetObject(number, 0));
            if (font == nullptr) continue;
            ++fonts;
            const S plain(document.Get());
            S wide(document.Get());
            wide.SetLineWidth(5);
            const ZAZ::CObjectPtr<CFont> adapter =
                document->CreateFont(font, document.Get(), plain, false, nullptr);
            // Kind cid is a descendant font by itself. It is usable only through its composite
            // font and gets no adapter.
            EXPECT_EQ(adapter == nullptr, kind == "cid") << file << " " << number;
            if (kind != "type3") {
                // For a cid font both sides are null, so the comparison holds there too.
                EXPECT_EQ(document->CreateFont(font, document.Get(), wide, true, nullptr), adapter) << file;
                continue;
            }
            EXPECT_EQ(document->CreateFont(font, document.Get(), plain, false, nullptr), adapter) << file;
            EXPECT_NE(document->CreateFont(font, document.Get(), plain, true, nullptr), adapter) << file;
            // Kept for the procedure lines, which name the font by this number and have to come
            // after its font line.
            type3Fonts[number] = dynamic_cast<CType3Font*>(adapter.Get());
            continue;
        }
        std::string name, expected;
        words >> name;
        // The blank after the name is still unread, so the expected text begins with it. The
        // comparison below puts a blank before its own text for that reason.
        std::getline(words, expected);
        const auto found = type3Fonts.find(number);
        ASSERT_NE(found, type3Fonts.end()) << file << " " << number;
        // A new extractor for each line starts at the first procedure, so the order of the
        // script's lines does not matter.
        const auto extractor = found->second->GetCharProcExtractor(nullptr);
        // Stays when no procedure has the name, so the comparison fails with a readable word.
        std::string read = "missing";
        while (const ZAZ::CObjectPtr<DOC::ICharProc> procedure = extractor->GetNext()) {
            std::string procedureName;
            procedure->GetName(procedureName);
            if (procedureName != name) continue;
            ZAZ::CRect box;
            procedure->GetBoundingBox(box);
            read = std::string(procedure->IsColored() ? "colored" : "uncolored") + " " +
                   Short(procedure->GetWidth()) + " " + Short(box.left) + " " + Short(box.bottom) + " " +
                   Short(box.right) + " " + Short(box.top);
        }
        EXPECT_EQ(" " + read, expected) << file << " " << number << " " << name;
        ++procedures;
    }
    std::cout << fonts << " fonts, " << procedures << " glyph procedures\n";
    // Without this the test would pass on empty output from the script, as the loop would then
    // have checked nothing.
    EXPECT_GT(procedures, 20);
}

}  // namespace
}  // namespace PDFDOC
