// Closing the documents of a merge: what the output's close writes into the
// catalog and what it leaves out, inputs closed before or after the output
// (also on other threads, and while the output closes), the shared save
// stream, and page metadata that outlives its input. Outputs are read back
// with pikepdf and checked with qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "onepage_support.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "zidive/font/pdffont.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::CPageCopyDriver;
using Testing::OnePageFile;
using Testing::ReadFileBytes;
using Testing::SplMrgData;

constexpr unsigned kLinksAndAnnotations = CSplMrgCopier::kCopyLinks | CSplMrgCopier::kCopyAnnotations;

// What script (reading the file argv[1], then arguments) prints of bytes.
std::string Read(const std::string& bytes, const char* script, const std::string& arguments = "") {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-close-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string said = Testing::RunPython(script, "'" + path.string() + "' " + arguments);
    std::filesystem::remove(path);
    return said;
}

// The catalog entries the close writes, one line each: present or absent.
constexpr const char* kCatalogScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root
names = root.get('/Names')
print('Dests', names is not None and '/Dests' in names)
for key in ('/AcroForm', '/StructTreeRoot', '/MarkInfo', '/Outlines'):
    print(key[1:], key in root)
collection = root.get('/Collection')
print('Collection', '-' if collection is None else ' '.join(sorted(collection.keys())))
)";

// Page 1's annotations by subtype, with the keys of each that hold a target.
constexpr const char* kLinksScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0].obj
for annotation in page.get('/Annots', []):
    print(str(annotation.Subtype)[1:], ' '.join(k[1:] for k in ('/A', '/Dest') if k in annotation))
)";

// An input closed before its output leaves a task, which removes what waits
// for its pages (the link into page 2, never copied, loses its action) and
// forgets its file: at the next copy into the output, or at the close.
TEST(SplMrgCloseTest, AnInputClosedFirstIsForgottenAtTheNextCopyOrAtTheClose) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    for (const bool nextCopy : {true, false}) {
        CMerge merge;
        CSplMrgInputDocument* first = merge.AddInput(ReadFileBytes(SplMrgData("annots.pdf")));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(CPageCopyDriver(first, merge.Output(), kLinksAndAnnotations).CopyRange(1, 1));
        CFile* outputFile = merge.Output()->GetFile();
        CFile* firstFile = first->GetFile();
        ASSERT_TRUE(first->Close());
        EXPECT_EQ(merge.Output()->GetCleanupTasks().size(), 1u);
        EXPECT_GE(outputFile->GetInputFileNo(firstFile), 0);
        if (nextCopy) {
            CSplMrgInputDocument* second = merge.AddInput(OnePageFile());
            ASSERT_TRUE(merge.CopyAll(second, kLinksAndAnnotations));
            EXPECT_EQ(merge.Output()->GetCleanupTasks().size(), 0u);
            EXPECT_LT(outputFile->GetInputFileNo(firstFile), 0);
            EXPECT_GE(outputFile->GetInputFileNo(second->GetFile()), 0);
        }
        const std::string bytes = merge.CloseOutput();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(merge.Output()->GetCleanupTasks().size(), 0u);
        EXPECT_LT(outputFile->GetInputFileNo(firstFile), 0);
        EXPECT_TRUE(Testing::QpdfAccepts(bytes));
        EXPECT_EQ(Read(bytes, kLinksScript), "Text \nSquare \nLink \nFileAttachment \n") << nextCopy;
    }
}

// An output closed first cut its links: the input's close queues nothing,
// and a second close of the output answers true and writes nothing more.
TEST(SplMrgCloseTest, AnOutputClosedFirstLeavesNothingForItsInputs) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(ReadFileBytes(SplMrgData("annots.pdf")));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, kLinksAndAnnotations));
    const std::string bytes = merge.CloseOutput();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(input->Close());
    EXPECT_EQ(merge.Output()->GetCleanupTasks().size(), 0u);
    EXPECT_TRUE(merge.Output()->Close());
    EXPECT_EQ(merge.CloseOutput(), bytes);
    EXPECT_TRUE(Testing::QpdfAccepts(bytes));
}

// Named destinations, form fields, structure and outline items are not
// collected from an input that has them all unless asked for: the catalog
// gets none of them.
TEST(SplMrgCloseTest, AnOutputWithoutCollectedPartsGetsNoneOfThemInItsCatalog) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(
        OnePageFile("/Names << /Dests 10 0 R >> /AcroForm << /Fields [] /DR << >> >> /StructTreeRoot 11 0 R "
                    "/MarkInfo << /Marked true >> /Outlines << /First 12 0 R /Last 12 0 R /Count 1 >>",
                    {"<< /Names [(here) [3 0 R /Fit]] >>", "<< /Type /StructTreeRoot /K [] >>",
                     "<< /Title (item) /Dest [3 0 R /Fit] >>"}));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(merge.CopyAll(input, kLinksAndAnnotations));
    const std::string bytes = merge.Close();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(Testing::QpdfAccepts(bytes));
    EXPECT_EQ(Read(bytes, kCatalogScript),
              "Dests False\nAcroForm False\nStructTreeRoot False\nMarkInfo False\nOutlines False\n"
              "Collection -\n");
}

// A portable collection is kept only in a document without embedded files
// and with at most one page, and then loses an initial document that is not
// one of its files.
TEST(SplMrgCloseTest, ACollectionIsKeptOnlyWithoutFilesAndWithAtMostOnePage) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    const struct {
        bool twoPages, embeddedFile;
        const char* initial;     // the collection's D, null for none
        const char* collection;  // the keys left, or "-" when dropped
    } cases[] = {
        {false, false, nullptr, "/Type /View"},
        {false, false, "a.txt", "/Type /View"},
        {true, false, nullptr, "-"},
        {false, true, "a.txt", "-"},
    };
    for (const auto& c : cases) {
        CMerge merge;
        CSplMrgInputDocument* input =
            merge.AddInput(c.twoPages ? ReadFileBytes(SplMrgData("annots.pdf")) : OnePageFile());
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(merge.CopyAll(input, 0));
        CSplMrgOutputDocument* output = merge.Output();
        const CObjectPtr collection(new CDictionaryObject());
        collection->AddEntry("Type", CObjectPtr(new CNameObject("Collection")));
        collection->AddEntry("View", CObjectPtr(new CNameObject("D")));
        if (c.initial != nullptr)
            collection->AddEntry("D", CObjectPtr(new CStringObject(CString(c.initial))));
        output->GetCatalog()->AddEntry("Collection", collection);
        if (c.embeddedFile) {
            CTextString name("a.txt");
            const CObjectPtr file(new CDictionaryObject());
            file->AddEntry("Type", CObjectPtr(new CNameObject("Filespec")));
            file->AddEntry("F", CObjectPtr(new CStringObject(CString("a.txt"))));
            ASSERT_TRUE(output->AddEmbeddedFile(name, file.Get(), true));
        }
        const std::string bytes = merge.Close();
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(Testing::QpdfAccepts(bytes));
        const std::string said = Read(bytes, kCatalogScript);
        EXPECT_EQ(said.substr(said.find("Collection")), std::string("Collection ") + c.collection + "\n")
            << c.twoPages << c.embeddedFile << (c.initial != nullptr);
    }
}

TEST(SplMrgCloseTest, TheSaveStreamIsMadeOnceAndHoldsQ) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    CMerge merge;
    const CObjectPtr save = merge.Output()->CreateSaveOp();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(merge.Output()->CreateSaveOp().Get(), save.Get());
    const int number = save->GetObjNumber();
    const std::string bytes = merge.CloseOutput();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(Testing::QpdfAccepts(bytes));
    EXPECT_EQ(Read(bytes,
                   "import sys, pikepdf\n"
                   "pdf = pikepdf.open(sys.argv[1])\n"
                   "stream = pdf.get_object(int(sys.argv[2]), 0)\n"
                   "print(repr(stream.read_raw_bytes()), sorted(stream.keys()))\n",
                   std::to_string(number)),
              "b'q\\n' ['/Length']\n");
}

// Page metadata stays in memory after its copy, as later steps may still
// change it; here it stays until its pages, held back, are added after the
// input closed and went. Its data must not be read from the input then:
// each page's packet is the one of its source page, the compressed one
// still compressed, from a plain and from an encrypted input.
TEST(SplMrgCloseTest, PageMetadataOutlivesItsInput) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs pikepdf";
    constexpr const char* kDigests = R"(
import sys, hashlib, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    metadata = page.obj.Metadata
    print(hashlib.md5(metadata.read_bytes()).hexdigest(), metadata.get('/Filter'))
)";
    for (const char* name : {"metadata.pdf", "metadata-aes.pdf"}) {
        const std::string source = ReadFileBytes(SplMrgData(name));
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(source);
        ASSERT_NE(input, nullptr) << name;
        std::vector<CObjectPtr> pages;
        {
            CPageCopyDriver driver(input, merge.Output(), 0);
            driver.HoldPages();
            ASSERT_TRUE(driver.CopyRange(1, 1) && driver.CopyRange(2, 3)) << name;
            pages = driver.TakeHeldPages();
        }
        ASSERT_TRUE(merge.CloseInput(input)) << name;
        for (CObjectPtr& page : pages) ASSERT_GT(merge.Output()->GetPageTree()->AddPage(page, -1), 0);
        const std::string bytes = merge.CloseOutput();
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(Testing::QpdfAccepts(bytes)) << name;
        const std::string expected = Read(source, kDigests);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3) << expected;
        EXPECT_EQ(Read(bytes, kDigests), expected) << name;
    }
}

// ---- Close orders on two threads --------------------------------------------------

// Calls closing at the merge helpers' finish of an output's close, which
// comes after the output ran its queued tasks and before it cuts its links.
class CClosingHelper : public ISplMrgMergerHelper {
public:
    explicit CClosingHelper(std::function<void()> closing) : m_closing(std::move(closing)) {
        g_mergeHelpers = this;
    }
    ~CClosingHelper() override { g_mergeHelpers = m_previous; }
    void CloseOutputDocument(CSplMrgOutputDocument*) override { m_closing(); }

private:
    std::function<void()> m_closing;
    ISplMrgMergerHelper* m_previous = g_mergeHelpers;
};

enum class TCloseOrder { eInputFirstOnAnotherThread, eOutputFirst, eBothAtOnce, eInputDuringOutputClose };

// Page 1 of annots.pdf copied into a new output, its link waiting for page
// 2, then both closed in order. The output's queue is empty once both have
// closed: its one task ran, or (for an input that closed inside the output's
// close) was deleted unrun.
void CloseInOrder(const std::string& source, TCloseOrder order) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(source);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(CPageCopyDriver(input, merge.Output(), kLinksAndAnnotations).CopyRange(1, 1));
    CSplMrgOutputDocument* output = merge.Output();
    const auto closeInput = [&] { EXPECT_TRUE(input->Close()); };
    std::string bytes;
    switch (order) {
        case TCloseOrder::eInputFirstOnAnotherThread:
            std::thread(closeInput).join();
            EXPECT_EQ(output->GetCleanupTasks().size(), 1u);
            bytes = merge.CloseOutput();
            break;
        case TCloseOrder::eOutputFirst:
            bytes = merge.CloseOutput();
            std::thread(closeInput).join();
            break;
        case TCloseOrder::eBothAtOnce: {
            std::atomic<bool> go = false;
            std::thread inputSide([&] {
                while (!go) std::this_thread::yield();
                closeInput();
            });
            go = true;
            bytes = merge.CloseOutput();
            inputSide.join();
            break;
        }
        case TCloseOrder::eInputDuringOutputClose: {
            std::size_t queued = 0;
            const CClosingHelper helper([&] {
                std::thread(closeInput).join();
                queued = output->GetCleanupTasks().size();
            });
            bytes = merge.CloseOutput();
            EXPECT_EQ(queued, 1u);
            break;
        }
    }
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(output->GetCleanupTasks().size(), 0u);
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    const CByteStreamPtr written = Testing::Memory(bytes);
    ASSERT_TRUE(copy.Open(written.Get(), CTextString(), false));
    EXPECT_EQ(copy.GetPageCount(), 1);
}

// An input document makes no fonts of its own to write: one made on it for
// text waits, as made, and closing the input does not complete it (the
// dictionary is still held back).
TEST(SplMrgCloseTest, InputsLeaveTheirFontsUnfinished) {
    const std::string dejaVu = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (dejaVu.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(OnePageFile());
    ASSERT_NE(input, nullptr);
    CFont* font = input->CreateEmbeddedFont(Testing::Memory(dejaVu).Get(), nullptr, "Identity-H", true, true);
    ASSERT_NE(font, nullptr);
    const CObjectPtr dictionary = static_cast<const CObjectPtr&>(*font);
    EXPECT_TRUE(merge.CloseInput(input));
    // Completing it would have unlocked and stored it.
    EXPECT_TRUE(dictionary->IsLocked());
    EXPECT_FALSE(merge.CloseOutput().empty());
}

// One case per order, which the test shards run side by side.
class SplMrgCloseThreadOrders : public ::testing::TestWithParam<TCloseOrder> {};

TEST_P(SplMrgCloseThreadOrders, EveryCloseOrderLeavesAWrittenOutputAndNoTask) {
    const std::string source = ReadFileBytes(SplMrgData("annots.pdf"));
    for (int round = 0; round < 1000; ++round) {
        CloseInOrder(source, GetParam());
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

std::string OrderName(const ::testing::TestParamInfo<TCloseOrder>& info) {
    const char* const names[] = {"InputFirstOnAnotherThread", "OutputFirst", "BothAtOnce",
                                 "InputDuringOutputClose"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Orders, SplMrgCloseThreadOrders,
                         ::testing::Values(TCloseOrder::eInputFirstOnAnotherThread, TCloseOrder::eOutputFirst,
                                           TCloseOrder::eBothAtOnce, TCloseOrder::eInputDuringOutputClose),
                         OrderName);

}  // namespace
}  // namespace PDF
