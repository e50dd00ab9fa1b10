// Free-text annotations as python3-pikepdf reads them: the entries of every
// free text among the PDF files of tests/data and of a pikepdf fixture
// (tests/data/annotation/freetexts.py) equal the model's, and a DA loaded
// and stored after an unrelated change is the file's, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "annotation_support.h"
#include "python_support.h"
#include "zidive/annotation/pdffreetextannotation.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using Testing::CAnnotatedDocument;

// The script's text, not its path, is handed to RunPython, so callers pass this through ReadFile
// first.
const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "freetexts.py";

// The process id keeps test processes that run at the same time from overwriting each other's
// files.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-freetext-" + std::to_string(getpid()) + "-" + name);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two lower-case digits per byte, so a slash becomes 2f, and a dash for an empty string. A DA may
// hold arbitrary bytes, and hex keeps tabs and line ends out of the tab-separated rows. The casts
// to unsigned char matter: a negative char would index outside kDigits.
std::string Hex(const CString& bytes) {
    if (bytes.IsEmpty()) return "-";
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : Testing::Text(bytes)) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// freetexts.py read's fields after the file: page, index, DA, Q, RD,
// Rotate, RC, DS.
using TPeerRow = std::vector<std::string>;
using TKey = std::tuple<std::string, int, int>;

// Runs the script once over all the files and keys its rows by file, page and index. The path in
// the key is the text passed in, so a lookup must use the same spelling, as file.string() does.
std::map<TKey, TPeerRow> PeerRows(const std::vector<fs::path>& files) {
    std::string arguments = "read";
    for (const fs::path& file : files) arguments += " '" + file.string() + "'";
    std::istringstream lines(Testing::RunPython(ReadFile(kScript), arguments));
    std::map<TKey, TPeerRow> rows;
    for (std::string line; std::getline(lines, line);) {
        TPeerRow fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        // Three key cells and six values make nine. Other lines are passed over without a failure,
        // as is a row whose last cell is empty, because getline yields no cell after a final tab;
        // an absent value therefore has to be written as a dash.
        if (fields.size() != 9) continue;
        rows[{fields[0], std::stoi(fields[1]), std::stoi(fields[2])}] =
            TPeerRow(fields.begin() + 3, fields.end());
    }
    return rows;
}

// The alignment the model keeps of a file's Q: missing is left, and values
// outside 0 to 2 are brought to the nearer end.
int ExpectedQuadding(const std::string& q) {
    // The number is cut to an integer before clamping: 7 gives 2, -3 gives 0 and 1.9 gives 1.
    return q == "-" ? 0 : std::clamp(static_cast<int>(std::stod(q)), 0, 2);
}

// The rotation the model keeps: a multiple of 90 brought into 0 to 359,
// anything else 0.
int ExpectedRotate(const std::string& rotate) {
    if (rotate == "-") return 0;
    const int angle = static_cast<int>(std::stod(rotate));
    // The remainder keeps the sign of the angle, hence the added 360: -90 becomes 270, 450 becomes
    // 90 and 45 becomes 0.
    return angle % 90 != 0 ? 0 : (angle % 360 + 360) % 360;
}

// Anything but exactly four numbers counts as no difference at all: a dash or a list of three
// gives four zeros.
std::vector<double> ExpectedDiff(const std::string& rd) {
    std::vector<double> values;
    std::istringstream numbers(rd);
    for (std::string number; std::getline(numbers, number, ',');)
        if (number != "-") values.push_back(std::stod(number));
    if (values.size() != 4) values.assign(4, 0);
    return values;
}

// The indexes follow the order of TPeerRow. The DA is compared as loaded, so no font, size or
// colour getter may run before it: those decode the DA and leave GetDA empty.
void ExpectAsPeer(CFreeTextAnnotation& annotation, const TPeerRow& peer) {
    EXPECT_EQ(Hex(annotation.GetDA()), peer[0]);
    EXPECT_EQ(annotation.GetQuadding(), ExpectedQuadding(peer[1]));
    const CRect& diff = annotation.GetRectDiff();
    const std::vector<double> expected = ExpectedDiff(peer[2]);
    EXPECT_DOUBLE_EQ(diff.left, expected[0]);
    EXPECT_DOUBLE_EQ(diff.bottom, expected[1]);
    EXPECT_DOUBLE_EQ(diff.right, expected[2]);
    EXPECT_DOUBLE_EQ(diff.top, expected[3]);
    EXPECT_EQ(annotation.GetRotate(), ExpectedRotate(peer[3]));
    EXPECT_EQ(Hex(annotation.GetRawRichText()), peer[4]);
    EXPECT_EQ(Hex(annotation.GetDefaultStyle()), peer[5]);
}

// The order of a directory walk is unspecified, which does no harm here because rows are found by
// key. The extension is matched by case.
std::vector<fs::path> DataFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(CVRN_TEST_DATA_DIR))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path());
    return files;
}

TEST(FreeTextPeer, EntriesEqualPikepdfsReading) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const fs::path fixture = TempFile("fixture.pdf");
    Testing::RunPython(ReadFile(kScript), "make '" + fixture.string() + "'");
    std::vector<fs::path> files = DataFiles();
    files.push_back(fixture);
    const std::map<TKey, TPeerRow> peer = PeerRows(files);
    int compared = 0, fromFixture = 0;
    for (const fs::path& file : files) {
        CAnnotatedDocument opened(ReadFile(file));
        if (!opened.opened) continue;
        Testing::ForEachAnnotation(opened.document, [&](int page, int index, CAnnotation& annotation) {
            auto* freeText = dynamic_cast<CFreeTextAnnotation*>(&annotation);
            if (freeText == nullptr) return;
            const auto row = peer.find({file.string(), page, index});
            // Leaves only the lambda, so the walk goes on to the next annotation after a missing
            // row.
            ASSERT_NE(row, peer.end()) << file << " " << page << " " << index;
            SCOPED_TRACE(file.string() + " " + std::to_string(page) + " " + std::to_string(index));
            ExpectAsPeer(*freeText, row->second);
            ++compared;
            fromFixture += file == fixture;
        });
    }
    // Makes sure the fixture itself was opened and compared, since a file that does not open is
    // skipped silently above.
    EXPECT_EQ(fromFixture, 7);
    // The lookup catches annotations the script did not report; this count catches the reverse,
    // rows for which the model had no free text.
    EXPECT_EQ(compared, static_cast<int>(peer.size()));
    fs::remove(fixture);
}

TEST(FreeTextPeer, DaIsWrittenBackAsTheFileHadItAfterAnUnrelatedChange) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const fs::path fixture = TempFile("source.pdf"), changed = TempFile("changed.pdf");
    Testing::RunPython(ReadFile(kScript), "make '" + fixture.string() + "'");
    CAnnotatedDocument file(ReadFile(fixture));
    ASSERT_TRUE(file.opened);
    for (int index = 0; index < file.Count(); ++index) {
        auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(index));
        ASSERT_NE(annotation, nullptr);
        // An unrelated change marks the annotation modified without touching the DA, and Store
        // then puts it into the document before Written is called.
        annotation->SetSubject(CString("changed"));
        annotation->Store(nullptr);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Python reads it.
    std::ofstream(changed, std::ios::binary) << file.Written();
    // Keyed by page and index only, as the two files have different paths and the maps could
    // otherwise never be equal.
    std::map<std::pair<int, int>, std::string> before, after;
    for (const auto& [key, row] : PeerRows({fixture})) before[{std::get<1>(key), std::get<2>(key)}] = row[0];
    for (const auto& [key, row] : PeerRows({changed})) after[{std::get<1>(key), std::get<2>(key)}] = row[0];
    // Without this count two empty maps would pass as equal.
    EXPECT_EQ(before.size(), 7u);
    EXPECT_EQ(after, before);
    fs::remove(fixture);
    fs::remove(changed);
}

}  // namespace
}  // namespace PDF
