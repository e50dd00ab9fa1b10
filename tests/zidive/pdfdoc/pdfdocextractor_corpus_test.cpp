// The adapter's content extractor over real pages against peers (qpdf,
// mupdf-tools, python3-pikepdf): each page of the PDF files of the tests is
// copied operator by operator into a new page of its own document through
// the adapter's content generator, the document is saved, qpdf checks it
// and mutool's drawing of each copy at 72 dpi is compared by PSNR with that
// of its page in a pikepdf copy without Annots (the copies carry none).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_shares.h"
#include "pdfdoc_support.h"
#include "python_server.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;

constexpr double kMinPsnr = 40;

const char* const kWithoutAnnots = R"(
import sys
import pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        if "/Annots" in page.obj:
            del page.obj["/Annots"]
    pdf.save(sys.argv[2])
)";

// The source's pages followed by a copy of each; empty when the file does
// not open. The pages whose copy the generator refused go to refused.
std::string CopyPages(const std::string& bytes, std::vector<int>& refused) {
    const ZAZ::CObjectPtr<PDF::IByteStream> stream =
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
    const ZAZ::CObjectPtr<CDocument> document = new CDocument(new ZAZ::CErrorContextPlug(nullptr));
    if (!document->PDF::CDocument::Open(stream.Get(), PDF::CTextString(), true)) return "";
    const int count = document->GetPageCount();
    for (int number = 1; number <= count; ++number) {
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(number);
        ZAZ::CRect media, crop;
        page->GetMediaBox(media);
        const ZAZ::CObjectPtr<DOC::IPage> copy = document->AppendNewPage(media);
        if (page->GetCropBox(crop)) copy->SetCropBox(crop);
        copy->SetRotate(page->GetRotate());
        try {
            const auto generator = copy->GetContentGenerator(nullptr);
            const auto extractor = page->GetContentExtractor(nullptr);
            for (DOC::COperator op = extractor->GetNext(); op.GetKind() != DOC::COperator::eNone;
                 op = extractor->GetNext())
                generator->Append(std::move(op));
        } catch (const ZAZ::CError*) {
            refused.push_back(number);
        }
        copy->Finalize();
    }
    document->Finalize();
    document->Close();
    stream->Reset();
    return PDF::Testing::ReadAll(stream.Get());
}

// The PSNR of two drawings, infinite when equal, -1 when their sizes differ.
double Psnr(const fs::path& a, const fs::path& b) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<unsigned char> first = PDF::Testing::GraySamples(a, wa, ha),
                                     second = PDF::Testing::GraySamples(b, wb, hb);
    if (wa != wb || ha != hb || first.size() != second.size() || first.empty()) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < first.size(); ++i) sum += (first[i] - second[i]) * (first[i] - second[i]);
    return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * first.size() / sum);
}

// Ten seconds at most: a page draws in a fraction of one, but mupdf takes
// minutes over a file whose xref claims millions of objects.
void Draw(const fs::path& file, const fs::path& folder, const char* prefix, int first, int last) {
    PDF::Testing::Succeeds("timeout 10 mutool draw -q -r 72 -c gray -o '" + (folder / prefix).string() +
                           "%d.pgm' '" + file.string() + "' " + std::to_string(first) + "-" +
                           std::to_string(last) + " >/dev/null 2>&1");
}

bool HasPeers() {
    return PDF::Testing::SharedPythonHas("pikepdf") && PDF::Testing::Succeeds("mutool -v >/dev/null 2>&1") &&
           PDF::Testing::Succeeds("qpdf --version >/dev/null 2>&1");
}

struct TCopies {
    int files = 0, pages = 0, below = 0, refused = 0;
};

// Copies the pages of a file that qpdf finds sound operator by operator and
// compares the drawings of copy and source; pages under kMinPsnr are printed.
void CopyAndCompare(const fs::path& file, const fs::path& folder, TCopies& copies) {
    const std::string name = file.filename().string();
    // Damaged files stay damaged under an update.
    if (!PDF::Testing::Succeeds("qpdf --check '" + file.string() + "' >/dev/null 2>&1")) return;
    const fs::path copyPath = folder / "copy.pdf", plainPath = folder / "plain.pdf";
    std::string copy;
    std::vector<int> refusedPages;
    try {
        copy = CopyPages(Testing::FileBytes(file), refusedPages);
    } catch (...) {
    }
    if (copy.empty()) return;
    for (const int number : refusedPages) std::printf("%s: page %d refused\n", name.c_str(), number);
    copies.refused += static_cast<int>(refusedPages.size());
    std::ofstream(copyPath, std::ios::binary) << copy;
    ++copies.files;
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + copyPath.string() + "' >/dev/null 2>&1")) << name;
    PDF::Testing::CPythonServer::Shared().RunText(kWithoutAnnots, {file.string(), plainPath.string()});
    const ZAZ::CObjectPtr<CDocument> source = Testing::OpenBytes(Testing::FileBytes(file));
    const int count = source->GetPageCount();
    Draw(plainPath, folder, "s", 1, count);
    Draw(copyPath, folder, "c", count + 1, 2 * count);
    for (int number = 1; number <= count; ++number) {
        if (std::find(refusedPages.begin(), refusedPages.end(), number) != refusedPages.end()) continue;
        const double psnr = Psnr(folder / ("s" + std::to_string(number) + ".pgm"),
                                 folder / ("c" + std::to_string(count + number) + ".pgm"));
        ++copies.pages;
        if (psnr >= kMinPsnr) continue;
        ++copies.below;
        std::printf("%s: page %d %s %.1f dB\n", name.c_str(), number, psnr < 0 ? "size differs" : "psnr",
                    psnr);
    }
    for (const auto& drawn : fs::directory_iterator(folder))
        if (drawn.path().extension() == ".pgm") fs::remove(drawn.path());
}

void Print(const char* what, const TCopies& copies) {
    std::printf("%s: %d files, %d pages copied, %d under %.0f dB; %d pages refused by the generator\n", what,
                copies.files, copies.pages, copies.below, kMinPsnr, copies.refused);
}

std::vector<fs::path> TestFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(Testing::DataPath("")))
        if (entry.path().extension() == ".pdf" && entry.file_size() < (1 << 20) &&
            entry.path().string().find("/fuzz/") == std::string::npos)
            files.push_back(entry.path());
    return files;
}

// The test files in shares that the test shards run side by side: together
// they copy more than 100 pages.
class ExtractorCopyPeerFiles : public ::testing::TestWithParam<PDF::Testing::TShare> {};

TEST_P(ExtractorCopyPeerFiles, TestFilesCopiedOperatorByOperator) {
    if (!HasPeers()) GTEST_SKIP() << "mupdf-tools, qpdf or python3-pikepdf is not installed";
    const fs::path folder = fs::path(::testing::TempDir()) / ("copies-" + std::to_string(getpid()));
    fs::create_directories(folder);
    TCopies copies;
    for (const fs::path& file : PDF::Testing::ShareOf(TestFiles(), GetParam()))
        CopyAndCompare(file, folder, copies);
    fs::remove_all(folder);
    Print("test files", copies);
    EXPECT_TRUE(PDF::Testing::AboveItsPart(copies.pages, GetParam(), 100)) << copies.pages;
}

INSTANTIATE_TEST_SUITE_P(Files, ExtractorCopyPeerFiles, ::testing::ValuesIn(PDF::Testing::Shares(12)),
                         PDF::Testing::ShareName);

TEST(ExtractorCopyPeer, ManualsCopiedOperatorByOperator) {
    // Many minutes under the sanitizers: run on request.
    const fs::path manuals = "/usr/share/doc/texlive-doc/latex/base";
    if (std::getenv("CVRN_PDF_CORPUS") == nullptr || !HasPeers() || !fs::exists(manuals))
        GTEST_SKIP() << "CVRN_PDF_CORPUS is not set";
    const fs::path folder = fs::path(::testing::TempDir()) / ("manual-copies-" + std::to_string(getpid()));
    fs::create_directories(folder);
    TCopies copies;
    for (const auto& entry : fs::directory_iterator(manuals))
        if (entry.path().extension() == ".pdf") CopyAndCompare(entry.path(), folder, copies);
    fs::remove_all(folder);
    Print("manuals", copies);
    EXPECT_GT(copies.pages, 1000);
}

}  // namespace
}  // namespace PDFDOC
