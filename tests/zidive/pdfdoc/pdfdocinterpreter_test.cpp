// The adapter's content interpreter: the graphics-state stack (depths, the
// used-but-not-set mask), the frame through a subclass that dispatches
// q, Q, BT, ET, BMC, BDC, EMC, re and f to a recording handler (the end of
// the stream, optional content, the time budget, the text state) and the
// d0/d1 reader of glyph procedures.
#include "pdfdoc/pdfdocinterpreter.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "pdfdoccontent_support.h"
#include "pdffile_double.h"
#include "ttf_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CRecordingHandler;
using TToken = PDF::CScanner::TToken;

// Turns a readable operator name into its scanner token, so an expected token list can be written
// as text and compared with what the frame returns.
constexpr TToken Op(const char* name) {
    return PDF::CScanner::OperatorToken(name);
}

// Writes down each handler call.
class CRecorder : public IGraphicsOperators {
public:
    std::vector<std::string> m_calls;
    // Optional hook that runs inside Save, after the call is recorded. It is empty unless a test
    // sets it; the budget test uses it to make each q expensive.
    std::function<void()> m_onSave;

    void Save() override {
        m_calls.push_back("Save");
        if (m_onSave) m_onSave();
    }
    void Restore() override { m_calls.push_back("Restore"); }
    void ModifyTransform(const ZAZ::CTransformMatrix&) override { m_calls.push_back("ModifyTransform"); }
    // The overrides with empty bodies leave nothing in m_calls, so a test cannot tell from the
    // recording whether they were called.
    void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&) override {}
    void PaintPath(PDF::CResources&, const ZAZ::CPath& path, const CPaint&, TPDFFillRule, const CPaint&,
                   const DOC::CStrokeShape&, bool clip, TPDFFillRule, double, const CColorParams&,
                   double) override {
        // The tests look for this entry by its prefix "PaintPath", so the point count and the clip
        // suffix can change without breaking them, but the first word cannot.
        m_calls.push_back("PaintPath " + std::to_string(path.GetCount()) + (clip ? " clip" : ""));
    }
    void PaintImage(PDF::CResources&, PDF::CImage&, bool, const CColorParams&, double, bool) override {}
    void PaintImageMask(PDF::CResources&, PDF::CImage&, const CPaint&, const CColorParams&, double,
                        bool) override {}
    void PaintForm(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&) override {}
    void PaintGroup(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&, bool,
                    const CColorParams&, double) override {}
    void PaintShading(PDF::CResources&, const PDF::CObjectPtr&, bool, const CColorParams&, double,
                      double) override {}
    void BeginText(bool knockout) override {
        m_calls.push_back(knockout ? "BeginText knockout" : "BeginText");
    }
    void EndText() override { m_calls.push_back("EndText"); }
    void PaintText(PDF::CResources&, const CGraphicsState&, PDF::CContentOperand*, int,
                   const ZAZ::CTransformMatrix&, const CTextParams&, const CPaint&, const CPaint&,
                   const DOC::CStrokeShape&, bool, double, const CColorParams&, double) override {}
    void End(const CGraphicsStateStack& stack) override {
        char mask[16];
        // The # flag prints no 0x prefix for zero, so an empty mask gives "End 0" and not "End
        // 0x0". A full 32-bit mask, "0xffffffff", takes 11 bytes with its terminator and fits the
        // buffer.
        std::snprintf(mask, sizeof mask, "%#x", stack.GetUsedButNotSet());
        m_calls.push_back(std::string("End ") + mask);
    }
};

// Feeds a string to the dispatching parser as its content stream, and makes m_timeBudget public so
// that a test can shorten it.
class CFrame : public CDispatching<CContentStreamParser> {
public:
    CFrame(PDF::CDocument* document, const std::string& content, const PDF::CResources& resources,
           const CGraphicsState* initial = nullptr)
        : CDispatching(document, PDF::Testing::Memory(content).Get(), resources, initial, true,
                       ZAZ::CTransformMatrix()) {}

    using CContentStreamParser::m_timeBudget;
};

// Builds the deeply nested contents. A count of zero or less gives an empty string, and the text
// needs its own trailing space to keep repeated operators apart.
std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// ------------------------------------------------------------------ stack

TEST(AdapterGraphicsStateStack, Depths) {
    CNewDocument f;
    PDF::Testing::CLogCapture log;
    CGraphicsStateStack stack(f.document.Get(), nullptr);
    // The base level counts as depth 1 and cannot be popped. The refused Restore logs one
    // underflow, and the counts further down still expect exactly that one.
    EXPECT_EQ(stack.GetDepth(), 1u);
    EXPECT_FALSE(stack.CanRestore());
    EXPECT_FALSE(stack.Restore());
    EXPECT_EQ(log.Count("ERROR: Graphics stack underflow"), 1);

    // Each level saved with its own line width and restored to the one below.
    struct Case {
        int levels;
        // The number of Saves beyond the limit of 1,024: 2000 - 1024 = 976, and none for 150.
        int refused;
    };
    // The log is not cleared between the two cases, so its counts add up. The smaller case must
    // come first and log no overflow for the 976 of the second to be the total.
    for (const Case c : {Case{150, 0}, Case{2000, 976}}) {
        for (int level = 1; level <= c.levels; ++level) {
            // The width is set before Save, so the saved copy carries its own level number. The
            // Restore that matches it must bring that number back.
            stack.SetLineWidth(level);
            EXPECT_EQ(stack.Save(), level <= 1024) << level;
        }
        EXPECT_EQ(log.Count("ERROR: Graphics state stack overflow"), c.refused);
        // A value that no level uses, so a Restore that changed nothing could not pass the width
        // check by chance.
        stack.SetLineWidth(-1);
        for (int level = c.levels; level >= 1; --level) {
            const bool popped = stack.Restore();
            // Refused Saves are still paired with their Restores. With 2,000 levels the first 976
            // Restores return false and log no underflow; the next one pops level 1024 and gives
            // width 1024. Without this pairing the outer Qs of a deep stream would pop levels that
            // belong to inner ones.
            ASSERT_EQ(popped, level <= 1024) << level;
            if (popped) EXPECT_EQ(stack.m_strokeShape.m_dLineWidth, level) << level;
        }
        EXPECT_EQ(stack.GetDepth(), 1u);
        EXPECT_EQ(log.Count("ERROR: Graphics stack underflow"), 1);
        EXPECT_TRUE(stack.Reset());
    }

    // Reset after several saves: the initial state at depth 1.
    stack.Save();
    // Width 7 is carried by both the current and the saved level here, so going back to width 1
    // shows that Reset takes the initial state and not the last saved one.
    stack.SetLineWidth(7);
    stack.Save();
    EXPECT_TRUE(stack.Reset());
    EXPECT_EQ(stack.GetDepth(), 1u);
    EXPECT_EQ(stack.m_strokeShape.m_dLineWidth, 1);
    // A result of 0 means that no parameter in the given mask differs, so with eAll the whole
    // state equals the initial one.
    EXPECT_EQ(stack.PartialCompare(stack.GetInitial(), CGraphicsState::eAll), 0u);
}

TEST(AdapterGraphicsStateStack, SetBitsComeBackWithRestore) {
    CNewDocument f;
    CGraphicsState initial;
    CGraphicsStateStack stack(f.document.Get(), &initial);
    stack.Save();
    stack.SetLineWidth(3);
    // The set mask is saved and restored with the state: after Restore the width bit is gone
    // again, together with the width itself.
    EXPECT_EQ(stack.GetSetMask(), CGraphicsState::eLineWidth);
    stack.Restore();
    EXPECT_EQ(stack.GetSetMask(), 0u);
    EXPECT_EQ(stack.m_strokeShape.m_dLineWidth, 1);
}

TEST(AdapterGraphicsStateStack, UsedButNotSet) {
    CNewDocument f;
    using TParam = CGraphicsState::TParam;
    struct Case {
        const char* what;
        // Most cases only want the side effect of a getter. Their lambdas use the comma operator
        // to drop its result and return 0, which gives them all the same return type.
        std::function<TParam(CGraphicsStateStack&)> run;  // answers what the call answers, if a mask
        // The expected GetUsedButNotSet after the call: parameters that were read while the
        // content had not set them itself.
        TParam used;
        TParam answer;
    };
    PDF::CColorSpace* gray = f.document->CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    // Setting a parameter first keeps it out of the mask. A fill paint alone marks 0x1E0; after
    // SetFillColorSpace only 0x180 remains, because the bits 0x60 now count as set. In the same
    // way Use(0x2000) answers 0x2000 for an untouched line width and 0 after SetLineWidth. In the
    // last case the answer is the number of colour components, not a mask.
    const std::vector<Case> cases = {
        {"fill paint", [](CGraphicsStateStack& s) { return s.GetFillPaint(), TParam(0); }, 0x1E0, 0},
        {"fill paint after its space",
         [gray](CGraphicsStateStack& s) {
             s.SetFillColorSpace(gray);
             return s.GetFillPaint(), TParam(0);
         },
         0x180, 0},
        {"stroke paint", [](CGraphicsStateStack& s) { return s.GetStrokePaint(), TParam(0); }, 0x1E00, 0},
        {"colour params", [](CGraphicsStateStack& s) { return s.GetColorParams(), TParam(0); }, 0xF0000006,
         0},
        {"stroke shape", [](CGraphicsStateStack& s) { return s.GetStrokeShape(), TParam(0); }, 0x7E000, 0},
        {"text params", [](CGraphicsStateStack& s) { return s.GetTextParams(), TParam(0); }, 0x5B80000, 0},
        {"text painted", [](CGraphicsStateStack& s) { return TParam(s.IsTextPainted()); }, 0x1800000, 0},
        {"line width unset", [](CGraphicsStateStack& s) { return s.Use(0x2000); }, 0x2000, 0x2000},
        {"line width set",
         [](CGraphicsStateStack& s) {
             s.SetLineWidth(2);
             return s.Use(0x2000);
         },
         0, 0},
        {"current", [](CGraphicsStateStack& s) { return s.GetCurrent(), TParam(0); }, 0xFFFFFFFF, 0},
        {"uncoloured paint",
         [](CGraphicsStateStack& s) { return TParam(s.GetUncoloredPaint().m_color.m_count); }, 0, 1},
    };
    for (const Case& c : cases) {
        // A fresh state and stack for each case, since the used bits pile up on a stack and would
        // leak into the next expectation.
        CGraphicsState initial;
        CGraphicsStateStack stack(f.document.Get(), &initial);
        EXPECT_EQ(c.run(stack), c.answer) << c.what;
        EXPECT_EQ(stack.GetUsedButNotSet(), c.used) << c.what;
    }
}

// ------------------------------------------------------------------ frame

std::vector<std::string> Interpret(CFrame& frame, CRecorder& recorder,
                                   std::vector<TToken>* tokens = nullptr) {
    // Parsing has to be started before the first GetNextOperator. The loop then pulls one operator
    // at a time, and the handler calls happen as a side effect of each pull.
    EXPECT_TRUE(frame.BeginParseContent(&recorder, 0));
    for (TToken token; (token = frame.GetNextOperator()) != PDF::CScanner::eTokenEOF;) {
        // An invalid token ends the loop early, so the caller sees a recording without its tail
        // and fails on the comparison instead of looping on.
        if (token == PDF::CScanner::eTokenInvalid) break;
        if (tokens != nullptr) tokens->push_back(token);
    }
    return recorder.m_calls;
}

TEST(AdapterContentStreamParser, EndPhase) {
    CNewDocument f;
    const PDF::CResources none{PDF::CObjectPtr()};
    {
        // Empty content succeeds without a single handler call, so even End is not sent. A handler
        // must not count on End arriving for each parse.
        CFrame frame(f.document.Get(), "", none);
        CRecorder recorder;
        EXPECT_TRUE(frame.ParseContent(&recorder, 0));
        EXPECT_TRUE(recorder.m_calls.empty());
    }
    // Two saves and a text object left open: ET, then Q twice, then the end.
    CFrame frame(f.document.Get(), "q q BT", none);
    CRecordingHandler errors;
    // Declared after the handler, so it is destroyed first and the handler is unplugged before it
    // goes away.
    ZAZ::CErrorContextPlugGuard plugged(f.document->GetErrorContextPlug().Get(), &errors);
    CRecorder recorder;
    std::vector<TToken> tokens;
    EXPECT_EQ(Interpret(frame, recorder, &tokens),
              (std::vector<std::string>{"Save", "Save", "BeginText knockout", "EndText", "Restore", "Restore",
                                        "End 0"}));
    // The missing ET and the two Qs come out of GetNextOperator as ordinary tokens, which makes
    // six tokens for three written operators. End belongs to no token: it is the seventh call,
    // made when the stream runs out.
    EXPECT_EQ(tokens, (std::vector<TToken>{Op("q"), Op("q"), Op("BT"), Op("ET"), Op("Q"), Op("Q")}));
    // One code is recorded for the whole stream, although three closing operators had to be
    // supplied.
    EXPECT_EQ(errors.m_codes, std::vector<TPDFErrorCode>{0x80410513});

    // Reset starts again from the initial state.
    recorder.m_calls.clear();
    // A frame that has run to its end can be parsed again. The recording was cleared first, so
    // seven calls mean one complete second run.
    EXPECT_TRUE(frame.ParseContent(&recorder, 0));
    EXPECT_EQ(recorder.m_calls.size(), 7u);
}

TEST(AdapterContentStreamParser, DeepSavesThroughTheContent) {
    CNewDocument f;
    PDF::Testing::CLogCapture log;
    // 2,000 levels: 1,024 saved, the rest refused, and their Qs pop nothing.
    CFrame frame(f.document.Get(), Repeat("q ", 2000) + "0 0 1 1 re f " + Repeat("Q ", 2000) + "0 0 1 1 re f",
                 PDF::CResources(PDF::CObjectPtr()));
    CRecorder recorder;
    const std::vector<std::string> calls = Interpret(frame, recorder);
    // 1,024 Saves, a paint, 1,024 Restores, a paint and End make 2,051 calls. The handler never
    // hears of the 976 refused Saves or of the Qs that match them, so its own nesting stays
    // balanced.
    ASSERT_EQ(calls.size(), 1024u + 1 + 1024 + 1 + 1);
    EXPECT_EQ(calls[1023], "Save");
    EXPECT_EQ(calls[1024].rfind("PaintPath", 0), 0u);
    // The last Restore comes directly before the second paint, which is therefore drawn back at
    // the base level.
    EXPECT_EQ(calls[2048], "Restore");
    EXPECT_EQ(calls[2049].rfind("PaintPath", 0), 0u);
    EXPECT_EQ(log.Count("ERROR: Graphics state stack overflow"), 976);
    EXPECT_EQ(log.Count("ERROR: Graphics stack underflow"), 0);
}

// A document whose optional-content group 5 is hidden, named oc in the
// resources of page 3.
std::string HiddenGroupFile() {
    PDF::Testing::CPdfBuilder pdf;
    // The group is listed under /OFF of the default configuration /D, and that is what hides it.
    pdf.Object(1,
               "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R >>");
    pdf.Object(4, "<< /Properties << /oc 5 0 R >> >>");
    pdf.Object(5, "<< /Type /OCG /Name (hidden) >>");
    // /Size is the highest object number plus one: objects 1 to 5 give 6.
    pdf.XRefTable("/Size 6 /Root 1 0 R");
    return pdf.Text();
}

TEST(AdapterContentStreamParser, OptionalContent) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(HiddenGroupFile());
    ASSERT_NE(document, nullptr);
    // The resource dictionary is fetched by its object number, so the page itself is never
    // interpreted and the contents come from the cases alone.
    const PDF::CResources resources(document->GetFile()->GetObject(4, 0));
    const std::string paint = "0 0 1 1 re f ";
    struct Case {
        const char* what;
        std::string content;
        bool parseAll;
        int paints;
    };
    // In each hidden case a second paint after the last EMC shows that hiding ends with its block.
    // At depth 25, 24 visible blocks surround the hidden one, and 25 EMCs close them all: the
    // inner paint is dropped and the outer one counts, so 1. In the next case 1 + 30 blocks need
    // 31 EMCs. An EMC with no open block must not disturb the visibility of what follows.
    const std::vector<Case> cases = {
        {"hidden at depth 25", Repeat("/X BMC ", 24) + "/OC /oc BDC " + paint + Repeat("EMC ", 25) + paint,
         false, 1},
        {"inside hidden, deeper", "/OC /oc BDC " + Repeat("/X BMC ", 30) + paint + Repeat("EMC ", 31) + paint,
         false, 1},
        {"all elements", Repeat("/X BMC ", 24) + "/OC /oc BDC " + paint + Repeat("EMC ", 25), true, 1},
        {"unknown name shows", "/OC /other BDC " + paint + "EMC", false, 1},
        {"stray EMC keeps the base", "EMC EMC " + paint, false, 1},
        {"20,000 nested blocks", Repeat("/OC /oc BDC ", 20000) + paint + Repeat("EMC ", 20000) + paint, false,
         1},
        {"hidden twice", "/OC /oc BDC " + paint + "EMC /OC /oc BDC " + paint + "EMC", false, 0},
    };
    for (const Case& c : cases) {
        CFrame frame(document.Get(), c.content, resources);
        // With this switched on, hidden content is dispatched too, which is why the paint in the
        // "all elements" case counts as 1 and not 0. It has to be set before the parse begins.
        frame.SetParseAllElements(c.parseAll);
        CRecorder recorder;
        int paints = 0;
        for (const std::string& call : Interpret(frame, recorder)) paints += call.rfind("PaintPath", 0) == 0;
        EXPECT_EQ(paints, c.paints) << c.what;
    }

    // The innermost block while one is open, a visible empty one without.
    CFrame frame(document.Get(), "/OC /oc BDC EMC", resources);
    // Before any block is opened, the call still returns a usable block: visible and with an empty
    // expression.
    EXPECT_TRUE(frame.GetCurrentOcmBlock().visible);
    EXPECT_TRUE(frame.GetCurrentOcmBlock().expression.empty());
    CRecorder recorder;
    frame.BeginParseContent(&recorder, 0);
    frame.GetNextOperator();
    EXPECT_FALSE(frame.GetCurrentOcmBlock().visible);
    // The entry is 0 although the group is object 5, so the list does not hold object numbers.
    EXPECT_EQ(frame.GetCurrentOcmBlock().groups, std::vector<std::uint64_t>{0});
    frame.GetNextOperator();
    EXPECT_TRUE(frame.GetCurrentOcmBlock().visible);
}

// CPU time used by the calling thread alone. It stands still while the thread waits for a
// processor, so other threads cannot push it forward.
std::chrono::nanoseconds ThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Three threads busy beside it do not use up the budget of the parse.
TEST(AdapterContentStreamParser, BudgetIsThisThreadsTime) {
    CNewDocument f;
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i)
        busy.emplace_back([&stop] {
            // Relaxed order is enough, because the flag passes no other data between the threads.
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    // 200 Saves of at least 1 ms each come to 200 ms of work, ten times the budget set below, so
    // the parse has to be interrupted and resumed.
    CFrame frame(f.document.Get(), Repeat("q Q ", 200), PDF::CResources(PDF::CObjectPtr()));
    frame.m_timeBudget = std::chrono::milliseconds(20);
    CRecorder recorder;
    // Each save costs this thread a millisecond.
    recorder.m_onSave = [] {
        // Spins rather than sleeps: a sleeping thread uses no CPU time, and the budget would never
        // run out.
        const std::chrono::nanoseconds start = ThreadTime();
        while (ThreadTime() - start < std::chrono::milliseconds(1)) {
        }
    };
    frame.BeginParseContent(&recorder, 0);
    int calls = 0;
    bool done = false;
    // The cap of 1,000 calls turns a parse that never finishes into a failed check instead of a
    // hang.
    while (!done && calls < 1000) {
        const std::chrono::nanoseconds start = ThreadTime();
        done = frame.ContinueParseContent();
        ++calls;
        // A call that stops early must have used its full 20 ms of this thread's time. A budget on
        // wall time would run out sooner while the busy threads compete for the processors, and
        // fail here.
        if (!done) EXPECT_GE(ThreadTime() - start, frame.m_timeBudget) << calls;
    }
    stop = true;
    // The threads hold a reference to stop and must be joined before it leaves scope. A
    // std::thread destroyed while joinable ends the program, so a check that returns from the test
    // must not come before this line.
    for (std::thread& thread : busy) thread.join();
    EXPECT_TRUE(done);
    EXPECT_GE(calls, 2);
    // At most 20 calls for 200 Saves, so a call gets through ten of them on average.
    EXPECT_LE(calls, 200 / 10);
    EXPECT_EQ(recorder.m_calls.back(), "End 0");
}

TEST(AdapterContentStreamParser, TextState) {
    CNewDocument f;
    const PDF::CResources none{PDF::CObjectPtr()};
    PDF::CType3Font type3(f.document.Get(), PDF::Testing::Dict({}));
    PDF::CType1Font type1(f.document.Get(), PDF::Testing::Dict({}));
    struct Case {
        int mode;
        const char* type1;  // fill, stroke, clip
        const char* type3v1;
        const char* type3v2;
    };
    // A Type 1 font follows the mode: 2 fills and strokes, 7 only clips. A Type 3 font neither
    // strokes nor clips in any mode; it is filled except in mode 3 and, with header version 2.0,
    // also in mode 7. So mode 7 reads 001, 100 and 000 across the three columns.
    const std::vector<Case> cases = {
        {0, "100", "100", "100"}, {1, "010", "100", "100"}, {2, "110", "100", "100"},
        {3, "000", "000", "000"}, {4, "101", "100", "100"}, {5, "011", "100", "100"},
        {6, "111", "100", "100"}, {7, "001", "100", "000"},
    };
    auto flags = [](CFrame& frame) {
        bool fill = false, stroke = false, clip = false;
        frame.GetTextFillStrokeClip(fill, stroke, clip);
        return std::string{fill ? '1' : '0', stroke ? '1' : '0', clip ? '1' : '0'};
    };
    for (const Case& c : cases) {
        CFrame frame(f.document.Get(), "", none);
        frame.GetStack().SetTextRenderingMode(c.mode);
        frame.GetStack().SetFont(&type1, 12);
        EXPECT_EQ(flags(frame), c.type1) << c.mode;
        frame.GetStack().SetFont(&type3, 12);
        // The version belongs to the document that all cases share, so it is set again in each
        // round; the round before left it at 2.0.
        f.document->GetFile()->SetHeaderVersion({1, 7});
        EXPECT_EQ(flags(frame), c.type3v1) << c.mode;
        f.document->GetFile()->SetHeaderVersion({2, 0});
        EXPECT_EQ(flags(frame), c.type3v2) << c.mode;
        // Back to the other kind in the same content.
        frame.GetStack().SetFont(&type1, 12);
        EXPECT_EQ(flags(frame), c.type1) << c.mode;
    }

    // The text parameters and the mode are marked used; T* moves by the leading.
    CGraphicsState initial;
    CFrame frame(f.document.Get(), "", none, &initial);
    bool fill, stroke, clip;
    frame.GetTextFillStrokeClip(fill, stroke, clip);
    // The mode bit 0x2000000 is not among the text parameters 0x5B80000, so the two together give
    // 0x7B80000.
    EXPECT_EQ(frame.GetStack().GetUsedButNotSet(), 0x5B80000u | 0x2000000u);
    frame.GetStack().SetLeading(14);
    // The return value holds the parameters newly used without being set. The leading was set just
    // before, so it is 0.
    EXPECT_EQ(frame.MoveToNextLine(), 0u);
    EXPECT_EQ(frame.GetTextLineMatrix().f, -14);
    EXPECT_EQ(frame.GetTextMatrix().f, -14);
    CFrame unset(f.document.Get(), "", none, &initial);
    EXPECT_EQ(unset.MoveToNextLine(), CGraphicsState::eLeading);
    // The first call already marked the leading as used, so the second has nothing new to report.
    EXPECT_EQ(unset.MoveToNextLine(), 0u);
}

// ------------------------------------------------------------ glyph procs

TEST(AdapterCharProcTypeParser, Metrics) {
    CNewDocument f;
    struct Case {
        const char* what;
        std::string content;
        CContentStreamParser::TOption option;
        bool result;
        std::string reading;  // colored width box
    };
    const std::string caller = "1 2 3 4";
    // Option 4 matters only for d0: without a colour operator in the procedure the glyph reads as
    // uncoloured, and rg or sh makes it coloured again. d1 reads as uncoloured with either option
    // and is the only one to replace the caller's box, with its corners put in order: 400 600 0 0
    // becomes 0 0 400 600. A d0 with too few operands is passed over, and the next d0 supplies the
    // width 250.
    const std::vector<Case> cases = {
        {"d0, path only", "100 0 d0 0 0 m 1 1 l f", 0, true, "1 100 " + caller},
        {"d0, path only, option 4", "100 0 d0 0 0 m 1 1 l f", 4, true, "0 100 " + caller},
        {"d0 with colour, option 4", "100 0 d0 1 0 0 rg 0 0 1 1 re f", 4, true, "1 100 " + caller},
        {"d0 with sh, option 4", "100 0 d0 /Sh sh", 4, true, "1 100 " + caller},
        {"d1", "500 0 0 0 400 600 d1", 0, true, "0 500 0 0 400 600"},
        {"d1 reversed box", "500 0 400 600 0 0 d1", 4, true, "0 500 0 0 400 600"},
        {"no metrics", "0 0 1 1 re f", 0, false, "9 9 " + caller},
        {"short d1", "500 0 0 d1", 0, false, "9 9 " + caller},
        {"short d0, then d0", "1 d0 250 0 d0", 0, true, "1 250 " + caller},
    };
    for (const Case& c : cases) {
        CCharProcTypeParser parser(f.document.Get(), PDF::Testing::Memory(c.content).Get());
        CRecordingHandler errors;
        ZAZ::CErrorContextPlugGuard plugged(f.document->GetErrorContextPlug().Get(), &errors);
        bool colored = true;
        // A width of 9 and the box 1 2 3 4 are marks: if they are still there afterwards, the
        // parser left the caller's values alone.
        double width = 9;
        ZAZ::CRect box(1, 2, 3, 4);
        EXPECT_EQ(parser.ParseContent(colored, width, box, c.option), c.result) << c.what;
        // When the parse fails, the colour flag is not examined; a fixed 9 takes its place in the
        // text.
        const std::string reading = (c.result ? std::to_string(colored) : std::string("9")) + " " +
                                    Number(width) + " " + Numbers({box.left, box.bottom, box.right, box.top});
        EXPECT_EQ(reading, c.reading) << c.what;
        // The label decides the expected error: a case whose name starts with "short" must report
        // exactly one code, and any other case none. Renaming a case can therefore change what is
        // checked.
        const bool shortOperands = std::string(c.what).rfind("short", 0) == 0;
        EXPECT_EQ(errors.m_codes,
                  shortOperands ? std::vector<TPDFErrorCode>{0x80410503} : std::vector<TPDFErrorCode>{})
            << c.what;
    }
}

}  // namespace
}  // namespace PDFDOC
