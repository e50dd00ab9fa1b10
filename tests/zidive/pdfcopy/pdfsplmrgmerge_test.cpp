// Whole files merged by the test driver's page copy, checked with Debian's
// tools: pikepdf counts and compares the shared objects, qpdf checks the
// structure and pdftoppm draws every page as its source page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "python_support.h"
#include "render_support.h"
#include "splmrg_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::ReadFileBytes;

// The tests look for ltnews11.pdf alone before they read any manual here; that one file answers
// for the whole folder.
const std::filesystem::path kManuals = "/usr/share/doc/texlive-doc/latex/base";

// Prints the number of fonts, images and ICC profiles of the file argv[1].
constexpr const char* kCountScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
fonts = images = 0
profiles = set()
def walk(value, top):
    if isinstance(value, pikepdf.Object) and value.is_indirect and not top:
        return
    if isinstance(value, pikepdf.Array):
        if len(value) == 2 and value[0] == pikepdf.Name.ICCBased:
            profiles.add(value[1].objgen)
        for item in value:
            walk(item, False)
    elif isinstance(value, (pikepdf.Dictionary, pikepdf.Stream)):
        for key in value.keys():
            walk(value[key], False)
for obj in pdf.objects:
    if isinstance(obj, pikepdf.Dictionary) and obj.get('/Type') == pikepdf.Name.Font:
        fonts += 1
    if isinstance(obj, pikepdf.Stream) and obj.get('/Subtype') == pikepdf.Name.Image:
        images += 1
    walk(obj, True)
print(fonts, images, len(profiles))
)";

// Compares, for each pair a:b of argv[3], object a of argv[1] with object b
// of argv[2]: dictionaries without /Name, arrays, values and decoded data.
// Prints "same" with the count, or the first pair that differs.
constexpr const char* kSameScript = R"(
import sys, pikepdf
one, two = pikepdf.open(sys.argv[1]), pikepdf.open(sys.argv[2])
def same(a, b, seen):
    if isinstance(a, pikepdf.Object) and a.is_indirect and isinstance(b, pikepdf.Object) and b.is_indirect:
        if (a.objgen, b.objgen) in seen:
            return True
        seen.add((a.objgen, b.objgen))
    if isinstance(a, pikepdf.Stream) or isinstance(b, pikepdf.Stream):
        if not (isinstance(a, pikepdf.Stream) and isinstance(b, pikepdf.Stream)):
            return False
        if a.read_bytes() != b.read_bytes():
            return False
    if isinstance(a, (pikepdf.Dictionary, pikepdf.Stream)):
        if not isinstance(b, (pikepdf.Dictionary, pikepdf.Stream)):
            return False
        keys = set(a.keys()) - {'/Name'}
        if keys != set(b.keys()) - {'/Name'}:
            return False
        return all(same(a[k], b[k], seen) for k in keys)
    if isinstance(a, pikepdf.Array):
        return isinstance(b, pikepdf.Array) and len(a) == len(b) and all(same(x, y, seen) for x, y in zip(a, b))
    if isinstance(a, (int, float, pikepdf.Object)) and not isinstance(a, bool):
        try:
            return abs(float(a) - float(b)) <= 1e-4 * (abs(float(a)) + abs(float(b)))
        except (TypeError, ValueError):
            pass
    return a == b
pairs = [tuple(map(int, pair.split(':'))) for pair in sys.argv[3].split(',') if pair]
for a, b in pairs:
    if not same(one.get_object(a, 0), two.get_object(b, 0), set()):
        print('differ', a, b)
        sys.exit()
print('same', len(pairs))
)";

// A scratch folder of the test, removed at its end.
struct CFolder {
    // The path member below has a default initializer, so it is set before this body runs. A
    // folder that already exists is no error.
    CFolder() { std::filesystem::create_directories(path); }
    // A failed ASSERT leaves the test by a plain return, so the folder and all files in it go then
    // too.
    ~CFolder() { std::filesystem::remove_all(path); }
    std::string Save(const char* name, const std::string& bytes) const {
        const std::filesystem::path file = path / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a tool gets its path. A file of the same name is overwritten.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    // The process id keeps tests that run at the same time in separate folders. Two CFolder
    // objects of one process would share a path, and the first one destroyed would remove it for
    // both.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-splmrg-" + std::to_string(getpid()));
};

std::string Count(const std::string& path) {
    return Testing::RunPython(kCountScript, "'" + path + "'");
}

// Each test asks this first and skips when it is false, so a machine without the tools reports no
// failure.
bool HasTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("pdftoppm -v") &&
           std::filesystem::exists(kManuals / "ltnews11.pdf");
}

// The input objects of first and second copied to one output object, as
// "a:b" pairs, for fonts and images.
std::string SharedPairs(CMerge& merge, CSplMrgInputDocument* first, CSplMrgInputDocument* second) {
    const auto resource = [](CSplMrgInputDocument* input, int number) {
        const CObjectPtr object = input->GetFile()->GetObject(number, 0);
        // A missing object, a missing key and a value other than the given name all count as no
        // match.
        const auto is = [&object](const char* key, const char* name) {
            const CObjectPtr value = object != nullptr ? object->GetEntry(key) : CObjectPtr();
            return value != nullptr && value->NameIs(name);
        };
        return is("Type", "Font") || is("Subtype", "Image");
    };
    // Maps output object numbers back to those of first. If several objects of first became one
    // output object, emplace keeps the lowest number, as the loop counts upwards.
    std::map<int, int> firstByOutput;
    // Object 0 heads the free list of a PDF and is no real object, so counting starts at 1. An
    // output number of 0 is left out of the map.
    for (int number = 1; number < first->GetFile()->GetXRefTable().GetSize(); ++number)
        if (const int output = merge.OutputNumber(first, number); output != 0 && resource(first, number))
            firstByOutput.emplace(output, number);
    std::string pairs;
    for (int number = 1; number < second->GetFile()->GetXRefTable().GetSize(); ++number) {
        // An object of second with output number 0 finds nothing here, since the loop above lets
        // no 0 into the map.
        const auto found = firstByOutput.find(merge.OutputNumber(second, number));
        // If object 12 of first and object 30 of second both became output object 9, this adds
        // "12:30,". The comma after the last pair does no harm, because kSameScript drops empty
        // pieces.
        if (found != firstByOutput.end() && resource(second, number))
            pairs += std::to_string(found->second) + ":" + std::to_string(number) + ",";
    }
    return pairs;
}

// Gray pixels of a binary PGM file (P5, maximum 255); empty when it is none.
std::optional<std::pair<int, std::vector<unsigned char>>> ReadPGM(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P5" || maximum != 255) return std::nullopt;
    // Exactly one whitespace byte ends the header. Skipping more would eat leading pixels whose
    // gray value happens to equal a whitespace character.
    in.get();
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    // A file with fewer pixels than its header promises fails here instead of being compared half
    // filled.
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())))
        return std::nullopt;
    return std::pair{width, std::move(pixels)};
}

// Every call writes the same page.pgm in the folder, so the pixels are read into memory before the
// next call replaces them.
std::optional<std::pair<int, std::vector<unsigned char>>> Draw(const std::string& pdf, int page,
                                                               const CFolder& folder) {
    // With -singlefile pdftoppm adds just the extension to this name and no page number, which is
    // why the result is found at a fixed path.
    const std::string out = (folder.path / "page").string();
    if (!Testing::Succeeds("pdftoppm -r 50 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                           " -singlefile '" + pdf + "' '" + out + "'"))
        return std::nullopt;
    return ReadPGM(out + ".pgm");
}

// Pixels more than 16 levels apart may make up at most 0.5 % of a page.
void ExpectDrawnAlike(const std::string& output, int outputPage, const std::string& source, int sourcePage,
                      const CFolder& folder) {
    // The declarators are initialized from left to right, so the first drawing is already in
    // memory when the second overwrites its file.
    const auto drawn = Draw(output, outputPage, folder), expected = Draw(source, sourcePage, folder);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next page.
    ASSERT_TRUE(drawn.has_value() && expected.has_value()) << source << " page " << sourcePage;
    // Equal widths together with equal pixel counts mean equal heights, so ReadPGM need not return
    // the height.
    ASSERT_EQ(drawn->first, expected->first);
    ASSERT_EQ(drawn->second.size(), expected->second.size());
    std::size_t apart = 0;
    // Both bytes are promoted to int before the subtraction, so a negative difference is kept and
    // abs works. A difference of 16 still passes, 17 counts.
    for (std::size_t index = 0; index < drawn->second.size(); ++index)
        apart += std::abs(drawn->second[index] - expected->second[index]) > 16;
    // The limit is tested in whole numbers. A Letter page at 50 dpi has 425 x 550 = 233750 pixels,
    // so 1168 may be apart (233600) but not 1169 (233800).
    EXPECT_LE(apart * 200, drawn->second.size()) << source << " page " << sourcePage;
}

// The merged file must count the same as its source alone. A font copied once per input would be
// counted twice and break the equality.
TEST(SplMrgMergeTest, TwoCopiesOfAFileShareAllTheirResources) {
    if (!HasTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and texlive-latex-base-doc";
    const CFolder folder;
    for (const std::filesystem::path& source :
         {Testing::SplMrgData("resources.pdf"), kManuals / "ltnews11.pdf", kManuals / "clsguide.pdf"}) {
        const std::string bytes = ReadFileBytes(source);
        const std::string merged = CMerge::Files({bytes, bytes}, 0x200);
        ASSERT_FALSE(merged.empty()) << source;
        EXPECT_TRUE(Testing::QpdfAccepts(merged)) << source;
        const std::string path = folder.Save("merged.pdf", merged);
        const std::string counted = Count(path);
        // Two empty texts would compare equal below, so a script that printed nothing has to fail
        // here.
        EXPECT_FALSE(counted.empty());
        EXPECT_EQ(counted, Count(source.string())) << source;
    }
    // The shared image, its soft mask and ICC profile draw on both copies.
    const std::string source = Testing::SplMrgData("resources.pdf").string();
    const std::string merged =
        folder.Save("merged.pdf", CMerge::Files({ReadFileBytes(source), ReadFileBytes(source)}, 0x200));
    // Output pages 1 to 4 are compared with source pages 1, 2, 1, 2; page 3, for example, gives (3
    // - 1) % 2 + 1 = 1.
    for (int page = 1; page <= 4; ++page) ExpectDrawnAlike(merged, page, source, (page - 1) % 2 + 1, folder);
}

TEST(SplMrgMergeTest, TwoManualsShareOnlyIdenticalObjectsAndDrawAsTheirSources) {
    if (!HasTools()) GTEST_SKIP() << "needs pikepdf, poppler-utils and texlive-latex-base-doc";
    const CFolder folder;
    const std::string first = (kManuals / "ltnews02.pdf").string(),
                      second = (kManuals / "ltnews03.pdf").string();
    CMerge merge;
    CSplMrgInputDocument* one = merge.AddInput(ReadFileBytes(first));
    CSplMrgInputDocument* two = merge.AddInput(ReadFileBytes(second));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    // The order of the copies fixes the order of the output pages, on which the drawing loops at
    // the end rely.
    ASSERT_TRUE(merge.CopyAll(one, 0x200) && merge.CopyAll(two, 0x200));
    const int firstPages = one->GetPageCount(), secondPages = two->GetPageCount();
    // This needs both copies done, since it matches objects by the output numbers they were given.
    const std::string pairs = SharedPairs(merge, one, two);
    const std::string merged = folder.Save("merged.pdf", merge.Close());
    // With no pairs the script would print "same 0" and the next check would pass without
    // comparing anything.
    EXPECT_NE(pairs, "");
    // Four characters drop the count after "same"; a mismatch such as "differ 12 30" is cut to
    // "diff" and fails.
    EXPECT_EQ(
        Testing::RunPython(kSameScript, "'" + first + "' '" + second + "' '" + pairs + "'").substr(0, 4),
        "same");
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + merged + "'"));
    for (int page = 1; page <= firstPages; ++page) ExpectDrawnAlike(merged, page, first, page, folder);
    // Pages of the second manual follow all those of the first, so its page 1 is output page
    // firstPages + 1.
    for (int page = 1; page <= secondPages; ++page)
        ExpectDrawnAlike(merged, firstPages + page, second, page, folder);
}

}  // namespace
}  // namespace PDF
