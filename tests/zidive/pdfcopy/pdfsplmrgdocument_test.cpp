// Input and output documents of page copying: opening an input (unrendered
// XFA, the default optional-content configuration brought to base state ON,
// the output intent chosen), and the link between an input and an output with
// the clean-up an input leaves when it closes first, also from another
// thread.
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "onepage_support.h"
#include "python_support.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using Testing::CRecordingHandler;
using Testing::Memory;
using Testing::OnePageFile;

ZAZ::CErrorContextPlug* Plug(ZAZ::IErrorContext* context = nullptr) {
    return new ZAZ::CErrorContextPlug(context);
}

struct CInput {
    explicit CInput(const std::string& text, bool allowUnrenderedXfa = false,
                    ZAZ::IErrorContext* context = nullptr)
        : bytes(Memory(text)), document(new CSplMrgInputDocument(Plug(context))) {
        opened = document->Open(bytes.Get(), nullptr, CTextString(), false, allowUnrenderedXfa);
    }
    CByteStreamPtr bytes;
    ZAZ::CObjectPtr<CSplMrgInputDocument> document;
    bool opened;
};

struct COutput {
    COutput() : document(new CSplMrgOutputDocument(Plug())) {
        created = document->PDF::CDocument::Create(stream, CTextString(), CTextString(), -1, 128, nullptr,
                                                   nullptr, CString(), false);
    }
    CByteStreamPtr stream{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<CSplMrgOutputDocument> document;
    bool created;
};

TEST(SplMrgInputDocumentTest, UnrenderedXfaIsRefusedUnlessAllowed) {
    const std::string xfa =
        OnePageFile("/NeedsRendering true /AcroForm << /Fields [] /XFA [(template) 10 0 R] >>",
                    {"<< /Length 0 >>\nstream\n\nendstream"});
    CRecordingHandler handler;
    CInput refused(xfa, false, &handler);
    EXPECT_FALSE(refused.opened);
    EXPECT_FALSE(refused.document->IsOpen());
    EXPECT_NE(std::find(handler.m_codes.begin(), handler.m_codes.end(), 0x80410117u), handler.m_codes.end());

    CInput allowed(xfa, true);
    EXPECT_TRUE(allowed.opened);
    EXPECT_TRUE(allowed.document->IsOpen());
}

TEST(SplMrgInputDocumentTest, BrokenAnnotationDataOpensNothing) {
    CRecordingHandler handler;
    const CByteStreamPtr pdf = Memory(OnePageFile("")), fdf = Memory("%FDF-1.2\n");
    const ZAZ::CObjectPtr<CSplMrgInputDocument> input(new CSplMrgInputDocument(Plug(&handler)));
    EXPECT_FALSE(input->Open(pdf.Get(), fdf.Get(), CTextString(), false, false));
    EXPECT_FALSE(input->IsOpen());
    EXPECT_EQ(handler.m_codes.back(), 0x80410813u);
}

// The groups shown by a default configuration, by the rule of the standard:
// BaseState (ON when absent) for every group, then ON and OFF override it.
constexpr const char* kVisibleGroups = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
props = pdf.Root.OCProperties
d = props.D
base = str(d.get('/BaseState', '/ON'))
visible = {}
for i, g in enumerate(props.OCGs):
    visible[g.objgen] = base == '/ON'
for g in d.get('/ON', []):
    visible[g.objgen] = True
for g in d.get('/OFF', []):
    visible[g.objgen] = False
print(' '.join(str(visible[g.objgen]) for g in props.OCGs))
print(' '.join(sorted(k for k in d.keys() if k in ('/BaseState', '/ON', '/OFF'))))
)";

std::string VisibleGroups(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "oc-" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    return Testing::RunPython(kVisibleGroups, "'" + path + "'");
}

// The file as the input document leaves it: opened for update and closed
// with its catalog (which holds the configuration) marked changed, so that
// the rewritten configuration is appended.
std::string Normalized(const std::string& text) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    stream->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    stream->Reset();
    const ZAZ::CObjectPtr<CSplMrgInputDocument> input(new CSplMrgInputDocument(Plug()));
    EXPECT_TRUE(input->Open(stream.Get(), nullptr, CTextString(), true, false));
    input->GetCatalog()->SetDirty(true);
    input->SetModified(true);
    EXPECT_TRUE(input->Close());
    stream->Reset();
    return Testing::ReadAll(stream.Get());
}

TEST(SplMrgInputDocumentTest, BaseStateOffIsRewrittenOverBaseStateOn) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    const std::vector<std::string> groups = {"<< /Type /OCG /Name (g1) >>", "<< /Type /OCG /Name (g2) >>",
                                             "<< /Type /OCG /Name (g3) >>"};
    const struct {
        const char* configuration;
        const char* keys;  // of D after the rewrite
    } cases[] = {
        {"/BaseState /OFF /ON [10 0 R]", "/OFF"},
        {"/BaseState /OFF /ON [10 0 R 11 0 R 12 0 R]", ""},
        {"/BaseState /OFF", "/OFF"},
        {"/BaseState /ON /OFF [11 0 R]", "/BaseState /OFF"},
    };
    for (const auto& c : cases) {
        const std::string text = OnePageFile(
            std::string("/OCProperties << /OCGs [10 0 R 11 0 R 12 0 R] /D << ") + c.configuration + " >> >>",
            groups);
        const std::string before = VisibleGroups(text), after = VisibleGroups(Normalized(text));
        ASSERT_FALSE(before.empty()) << c.configuration;
        EXPECT_EQ(after.substr(0, after.find('\n')), before.substr(0, before.find('\n'))) << c.configuration;
        EXPECT_EQ(after.substr(after.find('\n') + 1), std::string(c.keys) + "\n") << c.configuration;
    }
}

std::string Profile(const char* name) {
    std::ifstream file(std::string("/usr/share/color/icc/ghostscript/") + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string ProfileStream(const std::string& profile, const std::string& entries) {
    return "<< /Length " + std::to_string(profile.size()) + " " + entries + " >>\nstream\n" + profile +
           "\nendstream";
}

TEST(SplMrgInputDocumentTest, FirstUsablePdfaOrPdfxIntentIsChosenWithItsComponentCount) {
    const std::string lab = Profile("lab.icc"), rgb = Profile("srgb.icc");
    ASSERT_FALSE(lab.empty());
    ASSERT_FALSE(rgb.empty());
    CInput input(
        OnePageFile("/OutputIntents [10 0 R 11 0 R 12 0 R 13 0 R]",
                    {"<< /Type /OutputIntent /S /GTS_PDFX /DestOutputProfile 14 0 R >>",
                     "<< /Type /OutputIntent /S /ISO_PDFE1 /DestOutputProfile 15 0 R >>",
                     "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 15 0 R >>",
                     "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 16 0 R >>",
                     ProfileStream(lab, "/N 3"), ProfileStream(rgb, "/N 4"), ProfileStream(rgb, "")}));
    ASSERT_TRUE(input.opened);
    const CObjectPtr chosen = input.document->GetOutputIntent();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetObjNumber(), 12);
    EXPECT_EQ(chosen.GetProxy()["DestOutputProfile"].GetProxy()["N"]->GetIntegerValue(), 3);

    CInput none(OnePageFile("/OutputIntents [10 0 R]", {"<< /S /GTS_PDFA1 /DestOutputProfile 11 0 R >>",
                                                        ProfileStream("not a profile", "")}));
    ASSERT_TRUE(none.opened);
    EXPECT_EQ(none.document->GetOutputIntent(), nullptr);
}

// A task that tells when it runs and when it is deleted.
class CWatchedTask : public CTask {
public:
    CWatchedTask(int& runs, int& deletes) : m_runs(runs), m_deletes(deletes) {}
    ~CWatchedTask() override { ++m_deletes; }
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
    int& m_deletes;
};

TEST(SplMrgDocumentThreadTest, InputClosedOnAnotherThreadLeavesOneTaskThatTheOutputRuns) {
    COutput output;
    CInput input(
        OnePageFile("/Outlines << /First 10 0 R >>", {"<< /Title (a) /Next 11 0 R >>", "<< /Title (b) >>"}));
    ASSERT_TRUE(output.created);
    ASSERT_TRUE(input.opened);
    ASSERT_TRUE(LinkDocuments(*input.document, *output.document));
    ASSERT_TRUE(LinkDocuments(*input.document, *output.document));  // links once
    CFile* outputFile = output.document->GetFile();
    CFile* inputFile = input.document->GetFile();
    EXPECT_GE(outputFile->GetInputFileNo(inputFile), 0);

    std::thread([&] { EXPECT_TRUE(input.document->Close()); }).join();
    EXPECT_EQ(output.document->GetCleanupTasks().size(), 1u);
    EXPECT_TRUE(input.document->Close());
    EXPECT_EQ(output.document->GetCleanupTasks().size(), 1u);

    // The output runs it at its next binding or at its close.
    output.document->GetCleanupTasks().Execute();
    EXPECT_EQ(output.document->GetCleanupTasks().size(), 0u);
    EXPECT_LT(outputFile->GetInputFileNo(inputFile), 0);
    EXPECT_TRUE(output.document->Close());
}

TEST(SplMrgDocumentThreadTest, OutputCloseRunsTheTasksOfInputsDestroyedFirst) {
    COutput output;
    ASSERT_TRUE(output.created);
    {
        CInput input(OnePageFile(""));
        ASSERT_TRUE(LinkDocuments(*input.document, *output.document));
        std::thread([&] { input.document = nullptr; }).join();
    }
    int runs = 0, deletes = 0;
    output.document->GetCleanupTasks().Push(new CWatchedTask(runs, deletes));
    EXPECT_EQ(output.document->GetCleanupTasks().size(), 2u);
    EXPECT_TRUE(output.document->Close());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(output.document->GetCleanupTasks().size(), 0u);
    EXPECT_TRUE(output.document->Close());
}

TEST(SplMrgDocumentThreadTest, AnOutputThatWentFirstGetsNoTask) {
    CInput closedLater(OnePageFile("")), destroyedLater(OnePageFile(""));
    {
        COutput output;
        ASSERT_TRUE(LinkDocuments(*closedLater.document, *output.document));
        ASSERT_TRUE(LinkDocuments(*destroyedLater.document, *output.document));
        std::thread([&] { EXPECT_TRUE(output.document->Close()); }).join();
        EXPECT_TRUE(closedLater.document->Close());
        EXPECT_EQ(output.document->GetCleanupTasks().size(), 0u);
        output.document = nullptr;
    }
    destroyedLater.document = nullptr;
}

// An output destroyed without being closed still has what its tasks work
// on and runs them; a closed one deletes them unrun.
TEST(SplMrgDocumentThreadTest, DestroyedOutputRunsItsTasksOnlyWhenNeverClosed) {
    for (const bool closed : {false, true}) {
        int runs = 0, deletes = 0;
        {
            COutput output;
            if (closed) EXPECT_TRUE(output.document->Close());
            output.document->GetCleanupTasks().Push(new CWatchedTask(runs, deletes));
            output.document->GetCleanupTasks().Push(new CWatchedTask(runs, deletes));
        }
        EXPECT_EQ(runs, closed ? 0 : 2);
        EXPECT_EQ(deletes, 2);
    }
}

// The links of one output and four inputs cut at once from both sides, on
// two threads, many times: whichever side goes first, every task queued is
// run once and the output forgets every input file. (The documents are
// opened once: the numbered objects' pooled release mutexes, reused by one
// object after another, read to ThreadSanitizer as locks taken in both
// orders once many object graphs have been freed.)
TEST(SplMrgDocumentThreadTest, LinksCutFromBothSidesAtOnce) {
    COutput output;
    std::vector<CInput> inputs;
    inputs.reserve(4);
    for (int i = 0; i < 4; ++i) inputs.emplace_back(OnePageFile(""));
    CFile* outputFile = output.document->GetFile();
    for (int round = 0; round < 200; ++round) {
        for (CInput& input : inputs) ASSERT_TRUE(LinkDocuments(*input.document, *output.document));
        std::thread inputSide([&] {
            for (CInput& input : inputs) input.document->RemoveSiblingData();
        });
        output.document->RemoveSiblingData();
        inputSide.join();
        EXPECT_LE(output.document->GetCleanupTasks().size(), 4u);
        output.document->GetCleanupTasks().Execute();
        for (CInput& input : inputs) EXPECT_LT(outputFile->GetInputFileNo(input.document->GetFile()), 0);
    }
    EXPECT_TRUE(output.document->Close());
}

}  // namespace
}  // namespace PDF
