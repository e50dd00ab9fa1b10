// PDF files merged with the XFDF cases of tests/data/xfdf as pikepdf, qpdf,
// pdfdetach and mutool read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fdf_support.h"
#include "python_support.h"
#include "tool_support.h"

namespace PDF::Testing {
namespace {

std::filesystem::path XfdfData(const std::string& name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "xfdf" / name;
}

// base.pdf merged with every case file, in the order of their names.
std::string MergeCases() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(XfdfData("cases")))
        if (entry.path().extension() == ".xfdf") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> files;
    for (const auto& path : paths) files.push_back(ReadFileBytes(path));
    return Merge(ReadFileBytes(XfdfData("base.pdf")), files);
}

// The objects of a file as qpdf reads them, without the dates that tell when
// it was written and without the cross-reference stream with its /ID.
constexpr const char* kObjects = R"(
import json, subprocess, sys
objects = json.loads(subprocess.run(['qpdf', '--json=1', '--json-key=objects', sys.argv[1]],
                                    capture_output=True, check=True).stdout)['objects']
def strip(value):
    if isinstance(value, dict):
        return {k: strip(v) for k, v in value.items() if k not in ('/M', '/CreationDate', '/ModDate')}
    return [strip(v) for v in value] if isinstance(value, list) else value
print(json.dumps({k: strip(v) for k, v in objects.items()
                  if k != 'trailer' and not (isinstance(v, dict) and v.get('/Type') == '/XRef')}, sort_keys=True))
)";

class XfdfPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Succeeds("qpdf --version") || !Succeeds("mutool -v") || !Succeeds("which pdfdetach") ||
            !HasPython("pikepdf"))
            GTEST_SKIP() << "qpdf, mupdf-tools, poppler-utils or pikepdf missing";
        folder = std::filesystem::temp_directory_path() / ("cvrn-xfdfpeer-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const std::string& bytes, const char* name) {
        const std::filesystem::path path = folder / name;
        SaveFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return path.string();
    }
    // check.py's verdict on the merged file: "ok" or the differences.
    static std::string Check(const std::string& path) {
        return Output(std::string(kPython) + " " + XfdfData("check.py").string() + " " + path + " 2>&1");
    }

    std::filesystem::path folder;
};

TEST_F(XfdfPeerTest, MergedAnnotationsHoldWhatTheElementsSay) {
    const std::string merged = Write(MergeCases(), "merged.pdf");
    EXPECT_TRUE(Succeeds("qpdf --check " + merged));
    EXPECT_EQ(Output("qpdf --check " + merged + " 2>&1").find("WARNING"), std::string::npos);
    EXPECT_EQ(Check(merged), "ok\n");
}

// Page 2 as mutool draws it: inside the square, the circle, the line (its
// leader length of 10 lifts it from y 200 to 210) and the ink stroke the
// colour each element gives; the standard stamp drawn,
// where the custom stamp would be nothing.
TEST_F(XfdfPeerTest, MutoolDrawsTheShapesInTheirColours) {
    const std::string merged = Write(MergeCases(), "merged.pdf");
    const std::string image = (folder / "page2.ppm").string();
    ASSERT_TRUE(Succeeds("mutool draw -q -r 72 -o " + image + " " + merged + " 2"));
    const std::vector<unsigned char> bytes = LoadFile(image);
    const std::size_t header = std::string("P6\n300 300\n255\n").size();
    ASSERT_EQ(bytes.size(), header + 300u * 300u * 3u);
    const auto rgb = [&](int x, int y) {
        const std::size_t at = header + (static_cast<std::size_t>(299 - y) * 300 + x) * 3;
        return std::vector<int>{bytes[at], bytes[at + 1], bytes[at + 2]};
    };
    struct Probe {
        const char* what;
        int x, y;
        std::vector<int> color;
    } probes[] = {
        {"square", 70, 70, {0, 255, 0}},        {"circle", 200, 70, {0, 0, 255}},
        {"line", 150, 210, {255, 0, 0}},        {"ink", 150, 250, {255, 0, 255}},
        {"no stamp", 70, 155, {255, 255, 255}},
    };
    for (const Probe& probe : probes) EXPECT_EQ(rgb(probe.x, probe.y), probe.color) << probe.what;
    int inked = 0;
    for (int x = 150; x < 280; ++x)
        for (int y = 130; y < 180; ++y) inked += rgb(x, y) != std::vector<int>{255, 255, 255};
    EXPECT_GT(inked, 500) << "stamp";
}

// A host that set a locale with a decimal comma gets the same annotations.
TEST_F(XfdfPeerTest, DecimalCommaLocaleChangesNothing) {
    const std::filesystem::path locales = folder / "locales";
    std::filesystem::create_directories(locales);
    if (!Succeeds("localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " 2>/dev/null"))
        GTEST_SKIP() << "localedef or the de_DE locale source missing";
    const std::string before = MergeCases();
    setenv("LOCPATH", locales.c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const std::string after = MergeCases();
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(Check(Write(after, "comma.pdf")), "ok\n");
    EXPECT_EQ(RunPython(kObjects, Write(before, "before.pdf")),
              RunPython(kObjects, folder.string() + "/comma.pdf"));
}

}  // namespace
}  // namespace PDF::Testing
