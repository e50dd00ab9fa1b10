// The merged copies as qpdf, pikepdf and mutool read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fdf_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF::Testing {
namespace {

// qpdf --check finds nothing to warn of.
bool IsClean(const std::string& path) {
    return Succeeds("qpdf --check " + path) &&
           Output("qpdf --check " + path + " 2>&1").find("WARNING") == std::string::npos;
}

bool HasPeers() {
    return Succeeds("qpdf --version") && Succeeds("mutool -v") && HasPython("pikepdf");
}

// For each page given, the subtypes of its annotations with ! where P is
// not the page or Page is left, as pikepdf reads them.
constexpr const char* kListAnnots = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for number in sys.argv[2:]:
    page = pdf.pages[int(number) - 1]
    names = []
    for annot in page.obj.get('/Annots', []):
        bound = annot.get('/P') is not None and annot.P.objgen == page.obj.objgen and '/Page' not in annot
        names.append(str(annot.Subtype)[1:] + ('' if bound else '!'))
    print(number, ' '.join(names))
)";

class FdfMergerPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasPeers()) GTEST_SKIP() << "qpdf, mupdf-tools or pikepdf missing";
        folder = std::filesystem::temp_directory_path() / ("cvrn-fdfpeer-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Write(const std::string& bytes, const char* name) {
        const std::filesystem::path path = folder / name;
        SaveFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(FdfMergerPeerTest, QpdfAndPikepdfReadTheMergedAnnotations) {
    const std::string merged =
        Write(Merge(Fixture("base.pdf"), {Fixture("annots.fdf"), Fixture("second.fdf")}), "merged.pdf");
    EXPECT_TRUE(IsClean(merged));
    EXPECT_EQ(RunPython(kListAnnots, merged + " 1 2 3"),
              "1 Text Link Text Text Popup Square Highlight Link Square\n2 Stamp\n3 Ink\n");
}

// The stamp's own appearance, red, where its rectangle is.
TEST_F(FdfMergerPeerTest, MutoolDrawsTheStamp) {
    const std::string merged = Write(Merge(Fixture("base.pdf"), {Fixture("annots.fdf")}), "merged.pdf");
    const std::string image = (folder / "page2.ppm").string();
    ASSERT_TRUE(Succeeds("mutool draw -q -r 72 -o " + image + " " + merged + " 2"));
    const std::vector<unsigned char> bytes = LoadFile(image);
    // "P6\n300 300\n255\n", then rows from the top: the rectangle 20..80 by
    // 20..50 from the bottom.
    const std::size_t header = std::string("P6\n300 300\n255\n").size();
    ASSERT_EQ(bytes.size(), header + 300u * 300u * 3u);
    const auto pixel = [&](int x, int y) {
        return header + (static_cast<std::size_t>(299 - y) * 300 + x) * 3;
    };
    EXPECT_EQ(bytes[pixel(50, 35)], 255);
    EXPECT_EQ(bytes[pixel(50, 35) + 1], 0);
    EXPECT_EQ(bytes[pixel(150, 150) + 1], 255);
}

// A manual whose pages hold links: they stay first, the exchange
// annotations follow, and qpdf finds the whole file clean.
TEST_F(FdfMergerPeerTest, MergesIntoAManualAfterItsLinks) {
    const std::filesystem::path manual = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    if (!std::filesystem::exists(manual)) GTEST_SKIP() << "texlive-latex-base-doc missing";
    const std::string merged = Write(Merge(ReadFileBytes(manual), {Fixture("annots.fdf")}), "manual.pdf");
    EXPECT_TRUE(IsClean(merged));
    const std::string listed = RunPython(kListAnnots, merged + " 1 2 3");
    const std::string original = RunPython(kListAnnots, manual.string() + " 1 2 3");
    // Page 1: its own 22 links as they were (without P, as the manual has
    // them), then the note (no name matches), its popup, the square, the
    // highlight, the link and the second note, each bound to the page.
    const std::string first = original.substr(0, original.find('\n'));
    EXPECT_EQ(first.size(), std::string("1").size() + 22 * std::string(" Link!").size()) << original;
    EXPECT_EQ(listed.substr(0, listed.find('\n')), first + " Text Popup Square Highlight Link Text")
        << original;
    EXPECT_EQ(listed.substr(listed.find('\n') + 1), "2 Stamp\n3 Link! Link! Ink\n") << listed;
}

}  // namespace
}  // namespace PDF::Testing
