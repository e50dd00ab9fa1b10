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

namespace PDF::Testing {
namespace {

// The markup annotations an FDF file carries, per page, as pikepdf reads
// them from the original and from the other file given (an FDF file whose
// header says PDF, or the merged PDF): each by its NM, without P and Page,
// without AP but for stamps, the annotations it names (Popup, Parent, IRT)
// by their NM. Prints each difference, or "same". A merge rebuilds the
// annotations through the annotation model, which adds defaults (C, F) and
// recomputes Rect and DA: for a merged file those entries are not compared.
constexpr const char* kCompareMarkup = R"(
import sys, pikepdf
KINDS = {'/Text', '/Highlight', '/FreeText', '/Line', '/Square', '/Circle', '/Polygon', '/PolyLine',
         '/Underline', '/Squiggly', '/StrikeOut', '/Stamp', '/Caret', '/Ink'}
def plain(value):
    if isinstance(value, pikepdf.Dictionary) and '/NM' in value and '/Subtype' in value:
        return 'annot ' + str(value.NM)
    if isinstance(value, pikepdf.Stream):
        return ['stream', sorted((k, plain(v)) for k, v in value.stream_dict.items() if k != '/Length'),
                value.read_bytes().decode('latin-1')]
    if isinstance(value, pikepdf.Dictionary):
        return sorted((k, plain(v)) for k, v in value.items())
    if isinstance(value, pikepdf.Array):
        return [plain(v) for v in value]
    return str(value)
def markup(annots, pages):
    for annot, page in zip(annots, pages):
        if annot.get('/Subtype') not in KINDS:
            continue
        entries = {k: plain(v) for k, v in annot.items() if k not in ('/P', '/Page')}
        if annot.Subtype != '/Stamp':
            entries.pop('/AP', None)
        yield (page, str(annot.NM)), entries
def of_pdf(path):
    pdf = pikepdf.open(path)
    pairs = [(a, n) for n, page in enumerate(pdf.pages, 1) for a in page.obj.get('/Annots', [])]
    return dict(markup([a for a, _ in pairs], [n for _, n in pairs]))
def of_fdf(path):
    annots = list(pikepdf.open(path).Root.FDF.Annots)
    return dict(markup(annots, [int(a.Page) + 1 for a in annots]))
original = of_pdf(sys.argv[1])
merged = sys.argv[3] == 'merged'
other = of_pdf(sys.argv[2]) if merged else of_fdf(sys.argv[2])
same = sorted(original) == sorted(other)
if not same:
    print('annotations', sorted(original), sorted(other))
for key in sorted(set(original) & set(other)):
    for entry, value in original[key].items():
        if merged and entry in ('/Rect', '/DA'):
            continue
        if other[key].get(entry) != value:
            same = False
            print(key, entry, value, other[key].get(entry))
    if not merged and set(other[key]) != set(original[key]):
        same = False
        print(key, sorted(original[key]), sorted(other[key]))
print('same' if same else '', end='')
print(' %d' % len(original))
)";

// The trailer's ID as qpdf shows it, and what pikepdf reads of an FDF file
// whose header says PDF: the FDF dictionary's keys, F and ID.
constexpr const char* kFdfAsPdf = R"(
import sys, pikepdf
fdf = pikepdf.open(sys.argv[1]).Root.FDF
print(sorted(fdf.keys()), len(fdf.Annots), str(fdf.F), ' '.join(bytes(i).hex() for i in fdf.ID))
)";

// The markup annotations separated into an FDF file and taken off the
// pages are in the FDF file as they were and come back with a merge; links
// and widgets never leave.
TEST_F(FdfMergerPeerTest, SeparatedAnnotationsMergeBackAsTheyWere) {
    const std::string original = Write(Fixture("separate.bin"), "original.pdf");
    const TSeparated separated = Separate(Fixture("separate.bin"), true);
    const std::string stripped = Write(separated.pdf, "stripped.pdf");
    EXPECT_TRUE(IsClean(stripped));
    // The direct link of page 2 has no P.
    EXPECT_EQ(RunPython(kListAnnots, stripped + " 1 2 3"), "1 Link FileAttachment Widget\n2 Link!\n3 \n");
    std::string asPdf = separated.fdf;
    asPdf.replace(0, 8, "%PDF-1.2");
    EXPECT_EQ(RunPython(kCompareMarkup, original + " " + Write(asPdf, "fdf.pdf") + " fdf"), "same 16\n");
    const std::string merged = Write(Merge(separated.pdf, {separated.fdf}), "merged.pdf");
    EXPECT_EQ(RunPython(kCompareMarkup, original + " " + merged + " merged"), "same 16\n");
    EXPECT_EQ(RunPython(kListAnnots, merged + " 2"), "2 Link! Text\n");
}

TEST_F(FdfMergerPeerTest, PikepdfReadsTheSeparatedFdfAsAPdf) {
    const TSeparated separated = Separate(Fixture("separate.bin"), true);
    std::string asPdf = separated.fdf;
    asPdf.replace(0, 8, "%PDF-1.2");
    const std::string output = RunPython(kFdfAsPdf, Write(asPdf, "fdf.pdf"));
    const std::string trailer = Output("qpdf --show-object=trailer " + Write(separated.pdf, "stripped.pdf"));
    const std::size_t id = trailer.find("/ID [ <");
    ASSERT_NE(id, std::string::npos) << trailer;
    const std::size_t first = id + 7, second = trailer.find('<', trailer.find('>', first)) + 1;
    const std::string ids = trailer.substr(first, trailer.find('>', first) - first) + " " +
                            trailer.substr(second, trailer.find('>', second) - second);
    EXPECT_EQ(output, "['/Annots', '/F', '/ID'] 17 " + std::string() + " " + ids + "\n") << trailer;
}

}  // namespace
}  // namespace PDF::Testing
