// The helper layer's views compared with the peers: every object of the PDF
// files under tests/data read through the views as pikepdf reads it, the
// reference chains of a generated file as mutool shows them, and text
// strings written through the views read back by pikepdf and pdfinfo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvrn_views_fuzz.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/cvrn/cvrnobject.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace cvrn {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

// What pikepdf reads of each file, by object number: its tokens (the
// generation first); the files it does not read cleanly are left out.
using TObjects = std::map<int, std::vector<std::string>>;

std::map<std::string, TObjects> PikepdfObjects(const std::vector<std::string>& files) {
    std::string arguments;
    for (const std::string& file : files) arguments += " '" + file + "'";
    const std::string output =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                             (kData / "cvrn" / "pikepdf_tokens.py").string() + "'" + arguments);
    std::map<std::string, TObjects> read;
    std::istringstream lines(output);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (line.rfind("F ", 0) == 0) {
            current = line.substr(2);
            read[current];
        } else if (line.rfind("SKIP", 0) == 0) {
            read.erase(current);
        } else if (line.rfind("O ", 0) == 0) {
            std::istringstream words(line.substr(2));
            int number = 0;
            std::vector<std::string> tokens;
            words >> number;
            for (std::string token; words >> token;) tokens.push_back(token);
            read[current][number] = tokens;
        }
    }
    return read;
}

// Tokens agree when equal, when pikepdf gave a string only as bytes, or as
// reals within 1e-9.
bool Agree(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    if (theirs == "s?") return !ours.empty() && ours[0] == 's';
    if (ours.empty() || theirs.empty() || ours[0] != 'r' || theirs[0] != 'r') return false;
    return std::fabs(std::stod(ours.substr(1)) - std::stod(theirs.substr(1))) <= 1e-9;
}

TEST(CvrnObjectPeers, TheViewsReadEveryObjectOfTheTestFilesAsPikepdfDoes) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kData))
        if (entry.path().extension() == ".pdf" && entry.path().string().find("/fuzz/") == std::string::npos)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    const std::map<std::string, TObjects> peer = PikepdfObjects(files);
    int objects = 0;
    for (const auto& [path, theirs] : peer) {
        SCOPED_TRACE(path);
        const PDF::CByteStreamPtr bytes = PDF::Testing::Memory(PDF::Testing::ReadFileBytes(path));
        PDF::CFile file(nullptr);
        ASSERT_TRUE(file.Open(bytes.Get(), false));
        for (const auto& [number, tokens] : theirs) {
            const int generation = std::stoi(tokens.front());
            const std::vector<std::string> ours =
                PDF::Fuzzing::DescribeObject(file.GetObject(number, generation));
            const std::vector<std::string> expected(tokens.begin() + 1, tokens.end());
            bool same = ours.size() == expected.size();
            for (std::size_t index = 0; same && index < ours.size(); ++index)
                same = Agree(ours[index], expected[index]);
            EXPECT_TRUE(same) << "object " << number << "\n ours: " << ::testing::PrintToString(ours)
                              << "\n pikepdf: " << ::testing::PrintToString(expected);
            ++objects;
        }
        file.Close();
    }
    // Most files of tests/data are read cleanly by pikepdf.
    EXPECT_GT(peer.size(), files.size() / 2);
    RecordProperty("files", static_cast<int>(peer.size()));
    RecordProperty("objects", objects);
    std::printf("compared %d objects of %zu of %zu files\n", objects, peer.size(), files.size());
}

fs::path Saved(const std::string& bytes, const std::string& name) {
    const fs::path path = fs::temp_directory_path() / ("cvrn-views-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Object n holds a reference to n + 1 up to 15, which holds 42; 20 holds a
// reference to itself. pikepdf (qpdf) cannot serve as the peer here: it
// reads an object whose whole value is a reference as the integer it starts
// with ("expected endobj"); mutool shows each object as the reference it is.
TEST(CvrnObjectPeers, ReferenceChainsEndAfterFiveReferencesAsTheFileSays) {
    if (!PDF::Testing::Succeeds("mutool -v 2>/dev/null")) GTEST_SKIP() << "mupdf-tools is not installed";
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (int number = 10; number < 15; ++number) pdf.Object(number, std::to_string(number + 1) + " 0 R");
    pdf.Object(15, "42");
    pdf.Object(20, "20 0 R");
    pdf.XRefTable("/Size 21 /Root 1 0 R");
    const fs::path path = Saved(pdf.Text(), "chain.pdf");
    const PDF::CByteStreamPtr bytes = PDF::Testing::Memory(pdf.Text());
    PDF::CFile file(nullptr);
    ASSERT_TRUE(file.Open(bytes.Get(), false));
    // The object each object's value refers to, as mutool shows it; 0 for
    // a value that is no reference.
    std::map<int, int> refersTo;
    const std::regex reference("obj\\s+(\\d+) 0 R\\s+endobj");
    for (int number : {10, 11, 12, 13, 14, 15, 20}) {
        const std::string shown =
            PDF::Testing::Output("mutool show '" + path.string() + "' " + std::to_string(number) + " 2>&1");
        std::smatch found;
        refersTo[number] = std::regex_search(shown, found, reference) ? std::stoi(found[1].str()) : 0;
    }
    EXPECT_EQ(refersTo[10], 11);
    EXPECT_EQ(refersTo[15], 0);
    EXPECT_EQ(refersTo[20], 20);
    for (const auto& [number, next] : refersTo) {
        SCOPED_TRACE(number);
        // The numbered object is the first reference of its chain.
        std::set<int> chain = {number};
        bool cycle = false;
        for (int at = number; refersTo[at] != 0 && !cycle; at = refersTo[at])
            cycle = !chain.insert(refersTo[at]).second;
        const bool resolves = !cycle && static_cast<int>(chain.size()) <= kMaxReferenceChain;
        const Option<RcRawObject> end = derefRecursive(RcRawObject(file.GetObject(number, 0)));
        ASSERT_EQ(end.has_value(), resolves) << chain.size();
        if (resolves) {
            EXPECT_EQ(end->asInt()->value(), 42);
        }
    }
    file.Close();
    fs::remove(path);
}

// The Info entries pdfinfo shows, one for each text.
constexpr const char* kInfoKeys[] = {"Title", "Subject", "Keywords", "Author"};

// Texts written through the views into the Info dictionary and a dictionary
// of the catalog, saved, and read back by pikepdf and pdfinfo, and by the
// views under the C and the C.UTF-8 locale.
TEST(CvrnObjectPeers, TextStringsWrittenThroughTheViewsReadBackAsTheirUnicode) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("pdfinfo -v 2>/dev/null"))
        GTEST_SKIP() << "needs python3-pikepdf and poppler-utils";
    const std::vector<std::string> texts = {
        "Gr\xC3\xBC\xC3\x9F"
        "e",                                                                 // Grüße
        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Ελληνικά
        "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA",                  // 漢字かな
        "Smile \xF0\x9F\x98\x80",                                            // with an emoji
    };
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        PDF::CFile file(nullptr);
        ASSERT_TRUE(file.Create(output.Get(), PDF::CString(), false));
        auto numbered = [&file](const RcRawObject& value) {
            PDF::CObjectPtr object = file.CreateObject(0, 0, 0);
            object->SetValueObject(value.ptr());
            return RcRawObject(object);
        };
        RcRawDictionary pages, page, catalog, info, test;
        RcRawArray kids, box;
        for (int corner : {0, 0, 200, 200}) box.push(RcRawInt(corner));
        const RcRawObject pagesObject = numbered(pages);
        page.insert(StdKey::Type, RcRawName("Page"));
        page.insert("Parent", pagesObject);
        page.insert("MediaBox", box);
        kids.push(numbered(page));
        pages.insert(StdKey::Type, RcRawName("Pages"));
        pages.insert("Kids", kids);
        pages.insert("Count", RcRawInt(1));
        catalog.insert(StdKey::Type, RcRawName("Catalog"));
        catalog.insert("Pages", pagesObject);
        for (std::size_t index = 0; index < texts.size(); ++index)
            info.insert(kInfoKeys[index], RcRawString(texts[index]));
        for (std::size_t index = 0; index < texts.size(); ++index)
            test.insert("T" + std::to_string(index), RcRawString(texts[index]));
        catalog.insert("Test", test);
        const RcRawObject root = numbered(catalog), infoObject = numbered(info);
        file.SetRoot(root.ptr());
        file.SetInfo(infoObject.ptr());
        ASSERT_TRUE(file.StoreObject(root.ptr(), true));
        ASSERT_TRUE(file.StoreObject(infoObject.ptr(), true));
        ASSERT_TRUE(file.Close());
    }
    output->Reset();
    const std::string saved = PDF::Testing::ReadAll(output.Get());
    const fs::path path = Saved(saved, "texts.pdf");
    const std::string script =
        "import pikepdf, sys\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for key in ('/Title', '/Subject', '/Keywords', '/Author'):\n"
        "    print(str(pdf.docinfo[key]).encode('utf-8').hex())\n"
        "for key in sorted(pdf.Root.Test.keys()):\n"
        "    print(str(pdf.Root.Test[key]).encode('utf-8').hex())\n";
    std::istringstream read(PDF::Testing::RunPython(script, "'" + path.string() + "'"));
    std::vector<std::string> expected = texts;
    expected.insert(expected.end(), texts.begin(), texts.end());
    for (const std::string& text : expected) {
        std::string hex;
        read >> hex;
        EXPECT_EQ(hex, PDF::Fuzzing::HexOf(text));
    }
    const std::string shown = PDF::Testing::Output("pdfinfo -enc UTF-8 '" + path.string() + "'");
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const std::regex line("(^|\n)" + std::string(kInfoKeys[index]) + ": +([^\n]*)");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(shown, found, line)) << shown;
        EXPECT_EQ(found[2].str(), texts[index]);
    }

    PDF::CFile file(nullptr);
    const PDF::CByteStreamPtr bytes = PDF::Testing::Memory(saved);
    ASSERT_TRUE(file.Open(bytes.Get(), false));
    const RcRawDictionary test =
        *derefRecursive(RcRawObject(file.GetRoot()))->asDictionary()->find("Test")->asDictionary();
    for (const char* locale : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
        for (std::size_t index = 0; index < texts.size(); ++index) {
            const RcRawString text = *test.find("T" + std::to_string(index))->asString();
            EXPECT_EQ(text.value(), texts[index]) << locale << " " << index;
            // PDFDocEncoding, or UTF-16BE with its mark.
            const PDF::CString& stored = text.ptr()->GetStringValue();
            const bool marked = stored[0] == 0xFE && stored[1] == 0xFF;
            EXPECT_EQ(marked, index != 0) << index;
        }
    }
    std::setlocale(LC_CTYPE, "C");
    file.Close();
    fs::remove(path);
}

}  // namespace
}  // namespace cvrn
