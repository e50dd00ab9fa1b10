// Every PDF file of tests/data (but the kept fuzz inputs) and, when
// CVRN_PDF_CORPUS names a folder (tests/data/pdffiles/corpus.sh makes one of
// the manuals of texlive-latex-base-doc), every PDF file in it, copied with
// SaveAs and compared with its copy by tests/data/pdfcopy/compare.py: qpdf's
// check, pdftotext page by page, pdftoppm's renderings, mutool's outline,
// pdfinfo's structure tree and pikepdf's link destinations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "pdf_file_list.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Copies each file that opens (encrypted fixtures with their user password
// "user") into folder and has compare.py look at the pairs; gives its
// findings, and its errors.
std::string CopyAndCompare(const std::vector<fs::path>& files, const fs::path& folder, int& copied) {
    fs::create_directories(folder);
    const fs::path list = folder / "pairs.txt";
    std::ofstream pairs(list);
    copied = 0;
    for (const fs::path& file : files) {
        const std::string bytes = Testing::ReadFileBytes(file);
        for (const char* password : {"", "user"}) {
            const std::string copy = Testing::SaveAsBytes(bytes, 0, -1, "", "", password);
            if (copy.empty()) continue;
            const fs::path target = folder / (std::to_string(copied++) + "-" + file.filename().string());
            Testing::SaveFile(target, std::vector<unsigned char>(copy.begin(), copy.end()));
            // The reading tests' damaged files, which the peers read each
            // their own way, are compared by qpdf's check only.
            const bool damaged = file.parent_path().filename() == "pdfreading";
            pairs << file.string() << '\t' << target.string() << '\t' << password
                  << (damaged ? "\tcheck" : "") << '\n';
            break;
        }
    }
    pairs.close();
    const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "pdfcopy" / "compare.py";
    // A script that stops on an error of its own has compared only the pairs
    // before it: its error is a finding too.
    return Testing::Output(std::string(Testing::kPython) + " '" + script.string() + "' '" + list.string() +
                           "' 2>&1 || echo 'compare.py ended with an error'");
}

bool HasPeers() {
    return Testing::HasPython("pikepdf") && Testing::HasPython("numpy") &&
           Testing::Succeeds("qpdf --version") && Testing::Succeeds("pdftoppm -v") &&
           Testing::Succeeds("mutool -v");
}

fs::path WorkFolder(const char* name) {
    return fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
}

TEST(DocumentCopierPeers, FilesOfTheTestsCopyAsThePeersReadThem) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils, mupdf-tools, pikepdf or numpy missing";
    const std::vector<fs::path> files = Testing::PdfFilesIn(CVRN_TEST_DATA_DIR);
    const fs::path folder = WorkFolder("copier-peers");
    int copied = 0;
    EXPECT_EQ(CopyAndCompare(files, folder, copied), "");
    RecordProperty("copied", copied);
    RecordProperty("files", static_cast<int>(files.size()));
    // Every file but the deliberately broken ones and those without pages.
    EXPECT_GT(copied, static_cast<int>(files.size()) * 3 / 4) << copied << " of " << files.size();
    fs::remove_all(folder);
}

TEST(DocumentCopierPeers, LargerSetCopiesAsThePeersReadIt) {
    const char* corpus = std::getenv("CVRN_PDF_CORPUS");
    if (corpus == nullptr || *corpus == 0) GTEST_SKIP() << "CVRN_PDF_CORPUS names no folder";
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils, mupdf-tools, pikepdf or numpy missing";
    const std::vector<fs::path> files = Testing::PdfFilesIn(corpus);
    const fs::path folder = WorkFolder("copier-corpus");
    int copied = 0;
    EXPECT_EQ(CopyAndCompare(files, folder, copied), "");
    RecordProperty("copied", copied);
    EXPECT_EQ(copied, static_cast<int>(files.size()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
