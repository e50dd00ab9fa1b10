// The structure trees of tagged files as the helper layer reads them,
// against the peers: the elements with their text as poppler lists them,
// and the walk and the owners of the identifiers of every page as pikepdf
// reads them. The files are those of tests/data that have a structure tree
// root: LibreOffice's tagged export, the hand-made kids and role maps of
// tests/data/cvrn/make_tagged.py and the copier's tagged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "struct_support.h"
#include "tool_support.h"

namespace cvrn {
namespace {

namespace fs = std::filesystem;

const fs::path kData = CVRN_TEST_DATA_DIR;

// Poppler keeps the code of the bullet of LibreOffice's symbol font in the
// private use area (U+F095); the layer's extractor maps symbol-font codes to
// the characters they show.
std::string WithBullets(std::string text) {
    for (std::size_t at = text.find("\uF095"); at != std::string::npos; at = text.find("\uF095", at))
        text.replace(at, 3, "\u2022");
    return text;
}

std::string Script(const char* name, const fs::path& file) {
    return PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" + (kData / "cvrn" / name).string() +
                                "' '" + file.string() + "' 2>/dev/null");
}

// The files of tests/data, but the kept fuzz inputs, whose root reads.
std::vector<fs::path> TaggedFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData)) {
        if (entry.path().extension() != ".pdf" || entry.path().string().find("/fuzz/") != std::string::npos)
            continue;
        PDF::Testing::CUpdatedDocument file(PDF::Testing::ReadFileBytes(entry.path()));
        if (file.opened && StructTreeRoot::read(file.document).ok()) files.push_back(entry.path());
    }
    return files;
}

class CvrnStructPeers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("pdfinfo -v"))
            GTEST_SKIP() << "needs python3-pikepdf and poppler-utils";
        files = TaggedFiles();
        ASSERT_GE(files.size(), 5u);
    }
    std::vector<fs::path> files;
};

TEST_F(CvrnStructPeers, ElementsAndTheirTextsAreAsPopplerListsThem) {
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        PDF::Testing::CUpdatedDocument file(PDF::Testing::ReadFileBytes(path));
        Result<StructTreeRoot> root = StructTreeRoot::read(file.document);
        ASSERT_TRUE(root.ok());
        const std::vector<std::string> layer = Testing::Outline(root.value());
        const std::vector<std::string> poppler = Testing::Lines(WithBullets(Script("struct_text.py", path)));
        ASSERT_FALSE(poppler.empty());
        // Every element is reached, also those in kids that mix elements
        // with marked-content identifiers (the link inside LibreOffice's
        // paragraph).
        EXPECT_EQ(Testing::Skipped(layer, poppler), 0) << ::testing::PrintToString(layer) << "\n"
                                                       << ::testing::PrintToString(poppler);
    }
}

TEST_F(CvrnStructPeers, TheWalkAndTheOwnersOfIdentifiersAreAsPikepdfReadsThem) {
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        PDF::Testing::CUpdatedDocument file(PDF::Testing::ReadFileBytes(path));
        Result<StructTreeRoot> read = StructTreeRoot::read(file.document);
        ASSERT_TRUE(read.ok());
        const StructTreeRoot& root = read.value();
        std::vector<std::string> walk;
        std::vector<std::string> owners;
        std::vector<std::string> found;
        for (const std::string& line : Testing::Lines(Script("struct_walk.py", path))) {
            if (line.rfind("E ", 0) == 0) {
                walk.push_back(line);
                continue;
            }
            int page = 0, mcid = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "F %d %d", &page, &mcid), 2) << line;
            owners.push_back(line);
            const Option<StructElem> owner = root.find(file.document.GetPage(page), mcid);
            found.push_back("F " + std::to_string(page) + " " + std::to_string(mcid) + " " +
                            (owner ? std::to_string(owner->dictionary().ptr()->GetObjNumber()) : "none"));
        }
        ASSERT_FALSE(walk.empty());
        const std::vector<std::string> layer = Testing::Walk(root);
        EXPECT_EQ(Testing::Skipped(layer, walk), 0) << ::testing::PrintToString(layer) << "\n"
                                                    << ::testing::PrintToString(walk);
        EXPECT_EQ(found, owners);
    }
}

}  // namespace
}  // namespace cvrn
