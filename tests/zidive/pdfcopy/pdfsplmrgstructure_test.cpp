// The logical structure following copied pages: the tree pdfinfo reads
// from the output for whole, partial, split and merged copies of tagged
// inputs, parent-tree entries that lead back to their page, the root-level
// merge, and damaged trees that end in bounded time and stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "hang_bound.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "splmrg_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::COpenedCopy;
using Testing::ReadFileBytes;
using Testing::SplMrgData;

constexpr unsigned kStructure = CSplMrgCopier::kCopyLogicalStructure | CSplMrgCopier::kCopyLinks;

std::string Fixture(const char* name) {
    return ReadFileBytes(SplMrgData(name));
}

std::filesystem::path Saved(const std::string& bytes, const char* name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// pdfinfo's tree, object numbers left out.
std::string StructText(const std::filesystem::path& path) {
    const std::string text = Testing::Output("pdfinfo -struct-text '" + path.string() + "' 2>/dev/null");
    return std::regex_replace(text, std::regex("Object [0-9]+ [0-9]+"), "Object");
}

// Checks that each identifier of a page leads through the parent tree to an
// element of that page, and that each /OBJR names an annotation of a page.
constexpr const char* kLinks = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root.get('/StructTreeRoot')
entries = {}
def numbers(node):
    if '/Nums' in node:
        for i in range(0, len(node.Nums), 2): entries[int(node.Nums[i])] = node.Nums[i + 1]
    for kid in node.get('/Kids', []): numbers(kid)
numbers(root.ParentTree)
def kids(elem):
    k = elem.get('/K')
    return [] if k is None else (list(k) if isinstance(k, pikepdf.Array) else [k])
def owns(elem, page, mcid):
    for kid in kids(elem):
        if isinstance(kid, int) and kid == mcid and elem.get('/Pg') == page: return True
        if isinstance(kid, pikepdf.Dictionary) and kid.get('/Type') == '/MCR' and kid.get('/Pg') == page \
           and int(kid.MCID) == mcid: return True
    return False
faults = 0
annots = set()
for number, page in enumerate(pdf.pages):
    for a in page.obj.get('/Annots', []): annots.add(a.objgen)
    key = page.obj.get('/StructParents')
    if key is None: continue
    for mcid, elem in enumerate(entries[int(key)]):
        if elem is not None and not owns(elem, page.obj, mcid):
            print('page %d mcid %d' % (number + 1, mcid)); faults += 1
stack, seen = list(kids(root)), set()
while stack:
    e = stack.pop()
    if not isinstance(e, pikepdf.Dictionary) or e.objgen in seen and e.objgen != (0, 0): continue
    seen.add(e.objgen)
    if e.get('/Type') == '/OBJR' and e.Obj.objgen not in annots:
        print('OBJR of', e.Obj.objgen); faults += 1
    stack.extend(kids(e))
print('faults', faults)
)";

const char* const kWhole = R"(Document
  Sect
    P (block)
      "Alpha one"
      "Alpha two"
      "Alpha three"
    P (block)
      "Bravo"
    Figure
      "Figure"
    Link (inline)
      "Link text"
      Object
    P r1 (block)
      "Charlie"
)";

TEST(SplMrgStructureTest, CopiedPagesTakeTheirStructure) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    const std::string tagged = Fixture("tagged.pdf");
    const std::string tail = R"(Document
  Sect
    P (block)
      "Alpha three"
    P (block)
      "Bravo"
    Figure
      "Figure"
    Link (inline)
      "Link text"
      Object
    P r1 (block)
      "Charlie"
)";
    // Page 1 and pages 2-3 in two runs: the paragraph on pages 1 and 2
    // becomes two elements, its section stays one.
    const std::string split =
        std::regex_replace(kWhole, std::regex("\"Alpha two\"\n"), "\"Alpha two\"\n    P (block)\n");
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> runs;
        std::string expected;
    } cases[] = {
        {"one run", {{1, 3}}, kWhole},
        {"pages 2 on", {{2, 3}}, tail},
        {"pages 1-2 then 3", {{1, 2}, {3, 3}}, kWhole},
        {"page 1 then 2-3", {{1, 1}, {2, 3}}, split},
    };
    for (const auto& test : cases) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(tagged);
        ASSERT_NE(input, nullptr);
        Fuzzing::CPageCopyDriver driver(input, merge.Output(), kStructure);
        for (const auto& [first, last] : test.runs) ASSERT_TRUE(driver.CopyRange(first, last)) << test.name;
        const std::filesystem::path path = Saved(merge.Close(), "cvrn-structure.pdf");
        EXPECT_EQ(StructText(path), test.expected) << test.name;
        EXPECT_EQ(Testing::RunPython(kLinks, "'" + path.string() + "'"), "faults 0\n") << test.name;
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "'")) << test.name;
        std::filesystem::remove(path);
    }
}

TEST(SplMrgStructureTest, TwoInputsMergeTheirRoots) {
    COpenedCopy copy(CMerge::Files({Fixture("tagged.pdf"), Fixture("tagged2.pdf")}, kStructure));
    ASSERT_TRUE(copy.opened);
    const std::filesystem::path path = Saved(copy.bytes, "cvrn-structure-merge.pdf");
    // The second input's Note keeps its own mapping, its Para the first's.
    EXPECT_EQ(StructText(path), std::string(kWhole) + "Document\n  Span (inline)\n    \"Delta\"\n");
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "'"));
    std::filesystem::remove(path);
    const CObjectPtr root = copy.Catalog()->GetEntry("StructTreeRoot");
    ASSERT_NE(root, nullptr);
    const CObjectPtr roles = root->GetEntry("RoleMap");
    EXPECT_STREQ(roles->GetEntry("Para")->GetName(), "P");
    EXPECT_STREQ(roles->GetEntry("Note")->GetName(), "Span");
    EXPECT_NE(root->GetEntry("Namespaces"), nullptr);
    EXPECT_EQ(root->GetEntry("ClassMap"), nullptr);
    EXPECT_EQ(root->GetEntry("ParentTreeNextKey")->GetIntegerValue(), 6);
    EXPECT_EQ(
        std::string(
            reinterpret_cast<const char*>(copy.Catalog()->GetEntry("Lang")->GetStringValue().GetData()), 5),
        "en-US");
    EXPECT_TRUE(copy.Catalog()->GetEntry("MarkInfo")->GetEntry("Marked")->GetBooleanValue());
}

TEST(SplMrgStructureTest, AnUntaggedFirstInputLeavesTheRootToTheSecond) {
    COpenedCopy copy(CMerge::Files({Fixture("resources.pdf"), Fixture("tagged2.pdf")}, kStructure));
    ASSERT_TRUE(copy.opened);
    const std::filesystem::path path = Saved(copy.bytes, "cvrn-structure-second.pdf");
    EXPECT_EQ(StructText(path), "Document\n  Span (inline)\n    \"Delta\"\n");
    std::filesystem::remove(path);
    EXPECT_EQ(copy.Page(1)->GetEntry("StructParents"), nullptr);
    EXPECT_EQ(copy.Page(3)->GetEntry("StructParents")->GetIntegerValue(), 0);
    EXPECT_TRUE(copy.Catalog()->GetEntry("MarkInfo")->GetEntry("Marked")->GetBooleanValue());
}

// A key the input's parent tree lacks gives no output key; the output's
// keys count on from the entries added.
TEST(SplMrgStructureTest, MissingParentTreeKeysGiveNoKey) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(Fixture("tagged.pdf"));
    ASSERT_NE(input, nullptr);
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), kStructure);
    ASSERT_TRUE(driver.CopyRange(1, 1));
    const CObjectPtr page = input->GetPageTree()->GetPage(1);
    EXPECT_EQ(driver.OnCopyStructParent(99, page), nullptr);
    EXPECT_EQ(driver.OnCopyStructParent(-1, page), nullptr);
    const CObjectPtr key = driver.OnCopyStructParent(0, page);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetIntegerValue(), 1);
}

// Kids placed one by one go where the input order puts them: next to the
// nearest placed neighbour, the left one first, the last kid at the end.
TEST(SplMrgStructureTest, KidsAreInsertedInInputOrder) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(Fixture("tagged.pdf"));
    ASSERT_NE(input, nullptr);
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), kStructure);
    ASSERT_TRUE(driver.CopyRange(1, 1));
    // Identifiers of page 1, whose copy identifies them in the output.
    CObjectPtr parent(new CDictionaryObject());
    parent->AddEntry("Pg", input->GetPageTree()->GetPage(1));
    CObjectPtr inKids(new CArrayObject());
    for (int mcid = 0; mcid < 5; ++mcid) inKids->Add(CObjectPtr(new CIntegerObject(mcid)));
    const struct {
        std::vector<int> order, expected;
    } cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {{4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
        // 1 finds its right neighbour 3 before its left neighbour is placed.
        {{3, 1, 0, 2}, {0, 1, 2, 3}},
        {{2, 0, 4, 1}, {0, 1, 2, 4}},
    };
    for (const auto& test : cases) {
        CObjectPtr outKids(new CArrayObject());
        for (const int index : test.order) {
            int hint = -1;
            ASSERT_TRUE(driver.InsertStructureElementKid(
                parent, index, hint, CObjectPtr(new CIntegerObject(index)), inKids, outKids));
        }
        std::vector<int> placed;
        for (int position = 0; position < outKids->GetSize(); ++position)
            placed.push_back(outKids->GetAt(position)->GetIntegerValue());
        EXPECT_EQ(placed, test.expected);
    }
    int hint = 7;
    EXPECT_FALSE(driver.InsertStructureElementKid(parent, 5, hint, CObjectPtr(new CIntegerObject(5)), inKids,
                                                  CObjectPtr(new CArrayObject())));
    EXPECT_TRUE(driver.InsertStructureElementKid(parent, 0, hint, CObjectPtr(new CIntegerObject(0)), inKids,
                                                 CObjectPtr()));
    EXPECT_EQ(hint, 0);
}

TEST(SplMrgStructureTest, WithoutTheBitNothingIsTagged) {
    COpenedCopy copy(CMerge::Files({Fixture("tagged.pdf")}, CSplMrgCopier::kCopyLinks));
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(copy.Catalog()->GetEntry("StructTreeRoot"), nullptr);
    EXPECT_EQ(copy.Catalog()->GetEntry("MarkInfo"), nullptr);
    EXPECT_EQ(copy.Page(1)->GetEntry("StructParents"), nullptr);
    EXPECT_EQ(copy.Page(3)->GetEntry("Annots")->GetAt(0)->GetEntry("StructParent"), nullptr);
}

// A link on page 1 whose destination is the paragraph of page 2, given as
// a structure destination, as PDF 2.0 writes them. With pageOnKid the
// paragraph names no page of its own: its span and a reference to its
// marked content do.
std::string StructureDestinationFile(bool pageOnKid = false) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /StructParents 0 >>");
    pdf.Object(5, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /Dest [11 0 R /XYZ 20 180 0] >>");
    pdf.Stream(6, "", "/P << /MCID 0 >> BDC 0 0 m 10 10 l S EMC");
    pdf.Object(10, "<< /Type /StructTreeRoot /K [11 0 R] /ParentTree 12 0 R /ParentTreeNextKey 1 >>");
    if (pageOnKid) {
        pdf.Object(11,
                   "<< /Type /StructElem /S /P /P 10 0 R /K [13 0 R << /Type /MCR /Pg 4 0 R /MCID 0 >>] >>");
        pdf.Object(13, "<< /Type /StructElem /S /Span /P 11 0 R /K [<< /Type /MCR /Pg 4 0 R /MCID 1 >>] >>");
    } else {
        pdf.Object(11, "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K 0 >>");
    }
    pdf.Object(12, "<< /Nums [0 [11 0 R]] >>");
    pdf.XRefTable("/Size 14 /Root 1 0 R");
    return pdf.Text();
}

// The element's copy takes the page's place when the structure is copied,
// also when the link is copied before the element's page; without the
// structure the destination names the element's page, and without that
// page it goes.
TEST(SplMrgStructureTest, StructureDestinationsNameTheCopiedElement) {
    const struct {
        const char* name;
        unsigned flags;
        std::vector<std::pair<int, int>> runs;
        const char* target;
    } cases[] = {
        {"one run", kStructure, {{1, 2}}, "element"},
        {"link first", kStructure, {{1, 1}, {2, 2}}, "element"},
        {"no structure", CSplMrgCopier::kCopyLinks, {{1, 2}}, "page"},
        {"element's page not copied", kStructure, {{1, 1}}, "none"},
    };
    for (const auto& test : cases) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(StructureDestinationFile());
        ASSERT_NE(input, nullptr) << test.name;
        Fuzzing::CPageCopyDriver driver(input, merge.Output(), test.flags);
        for (const auto& [first, last] : test.runs) ASSERT_TRUE(driver.CopyRange(first, last)) << test.name;
        COpenedCopy copy(merge.Close());
        ASSERT_TRUE(copy.opened) << test.name;
        const CObjectPtr destination = copy.Page(1)->GetEntry("Annots")->GetAt(0)->GetEntry("Dest");
        if (std::string(test.target) == "none") {
            EXPECT_EQ(destination, nullptr) << test.name;
            continue;
        }
        ASSERT_NE(destination, nullptr) << test.name;
        ASSERT_EQ(destination->GetSize(), 5) << test.name;
        EXPECT_STREQ(destination->GetAt(1)->GetName(), "XYZ") << test.name;
        EXPECT_EQ(destination->GetAt(3)->GetRealValue(), 180) << test.name;
        const CObjectPtr target = destination->GetAt(0);
        if (std::string(test.target) == "page") {
            EXPECT_EQ(target->GetObjNumber(), copy.Page(2)->GetObjNumber()) << test.name;
            continue;
        }
        const CObjectPtr paragraph = copy.Catalog()->GetEntry("StructTreeRoot")->GetEntry("K");
        const CObjectPtr element = paragraph->IsArray() ? paragraph->GetAt(0) : paragraph;
        EXPECT_EQ(target->GetObjNumber(), element->GetObjNumber()) << test.name;
        EXPECT_STREQ(target->GetEntry("S")->GetName(), "P") << test.name;
        EXPECT_EQ(target->GetEntry("Pg")->GetObjNumber(), copy.Page(2)->GetObjNumber()) << test.name;
    }
}

// An element without a page of its own is found on the page its kids name.
TEST(SplMrgStructureTest, StructureDestinationsFindTheirPageThroughTheKids) {
    for (const unsigned flags : {kStructure, unsigned{CSplMrgCopier::kCopyLinks}}) {
        CMerge merge;
        CSplMrgInputDocument* input = merge.AddInput(StructureDestinationFile(true));
        ASSERT_NE(input, nullptr);
        Fuzzing::CPageCopyDriver driver(input, merge.Output(), flags);
        ASSERT_TRUE(driver.CopyRange(1, 2));
        COpenedCopy copy(merge.Close());
        ASSERT_TRUE(copy.opened);
        const CObjectPtr destination = copy.Page(1)->GetEntry("Annots")->GetAt(0)->GetEntry("Dest");
        ASSERT_NE(destination, nullptr) << flags;
        ASSERT_EQ(destination->GetSize(), 5) << flags;
        EXPECT_EQ(destination->GetAt(3)->GetRealValue(), 180) << flags;
        const CObjectPtr target = destination->GetAt(0);
        if (flags == kStructure)
            EXPECT_STREQ(target->GetEntry("S")->GetName(), "P");
        else
            EXPECT_EQ(target->GetObjNumber(), copy.Page(2)->GetObjNumber());
    }
}

// The damaged trees are made at run time: 100,000 objects each.
TEST(SplMrgStructureTest, DamagedTreesEndQuickly) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is missing";
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("cvrn-hostile-structure-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    ASSERT_TRUE(Testing::Succeeds("FLAT_PAGES=1 " + std::string(Testing::kPython) + " '" +
                                  SplMrgData("make.py").string() + "' hostile '" + directory.string() + "'"));
    const struct {
        const char* name;
        const char* tree;
    } cases[] = {
        {"loop.pdf", ""},
        {"chain.pdf", ""},
        // The root without /Type is still the root: its element is linked.
        {"untyped.pdf", "P (block)\n  \"deep\"\n"},
    };
    for (const auto& test : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string bytes = CMerge::Files({Testing::ReadFileBytes(directory / test.name)},
                                                CSplMrgCopier::kCopyLogicalStructure);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(bytes.empty()) << test.name;
        // Linear, but 100,000 objects read and written under the sanitizers
        // take seconds: a hang bound only; the structure below is the count.
        EXPECT_LT(elapsed, PDF::Testing::kHangBound) << test.name;
        std::printf(
            "%s: %lld ms\n", test.name,
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        const std::filesystem::path path = Saved(bytes, "cvrn-hostile.pdf");
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "'")) << test.name;
        if (*test.tree != 0) EXPECT_EQ(StructText(path), test.tree) << test.name;
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace PDF
