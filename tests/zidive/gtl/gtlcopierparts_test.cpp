// Single parts of an input copied into an output of the assembly layer: an
// annotation in its page's logical coordinates, outline subtrees (damaged
// ones too), the viewer settings, and embedded files under the PDF/A rules
// of the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtl_support.h"
#include "hang_bound.h"
#include "onepage_support.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::CLogCapture;
using PDF::Testing::CPdfBuilder;
using Testing::CAssembly;

// A one-page file (catalog 1, pages 2, page 3 with pageEntries) whose
// catalog holds catalogEntries, with objects numbered from 10 on.
std::string File(const std::string& catalogEntries, const std::vector<std::string>& objects,
                 const std::string& pageEntries = "") {
    // The numbers 4 to 9 stay free for the caller's entries to avoid. The counter ends one above
    // the last object, which is what Size has to be: two extra objects become 10 and 11, and Size
    // is 12. The order of the vector therefore fixes the numbers that references in the strings
    // must use.
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] " + pageEntries + " >>");
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

// Length counts the data alone; the line break before endstream is not part of it.
std::string StreamBody(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// ---- Annotations

// The copy lies in the logical coordinates of its page, here turned by 90
// degrees, and on no page.
TEST(GtlCopierPartsTest, AnAnnotationIsCopiedInItsPagesLogicalCoordinates) {
    // Rotation swaps the axes. On this page 200 wide, a point (x, y) has the logical place (y, 200
    // - x), so the x range 10 to 30 becomes the vertical range 170 to 190, and the y range 20 to
    // 40 becomes the horizontal one.
    CAssembly assembly;
    CInputDocument* input =
        assembly.AddInput(File("", {"<< /Type /Annot /Subtype /Square /Rect [10 20 30 40] /P 3 0 R >>"},
                               "/Rotate 90 /Annots [10 0 R]"));
    ASSERT_NE(input, nullptr);
    const ZAZ::CObjectPtr<PDFDOC::CPage> page = input->GetPage(1);
    ASSERT_NE(page, nullptr);
    const ZAZ::CObjectPtr<CAnnotation> annotation(page->PDF::CPage::GetAnnot(0));
    ASSERT_NE(annotation, nullptr);
    const ZAZ::CObjectPtr<CAnnotation> copy = assembly.Output()->CopyAnnotation(input, annotation);
    ASSERT_NE(copy, nullptr);
    // Placing the annotation is left to the caller: the copy belongs to the output but is attached
    // to no page yet.
    EXPECT_EQ(copy->GetPage(), nullptr);
    const CRect rect = copy->GetRect();
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.bottom, 170);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.top, 190);
    // A missing input is answered with null and does not end the program.
    EXPECT_EQ(assembly.Output()->CopyAnnotation(nullptr, annotation), nullptr);
}

// ---- Outline

// Items 11 "A" (open) with 12 "A.1" and 13 "A.2" (closed), 13 with 14
// "A.2.a"; further objects from 15 on.
std::string OutlineFile(const std::vector<std::string>& more = {}) {
    // The sign of Count carries the open state: 2 on "A" means open with two visible descendants,
    // -1 on "A.2" means closed with one hidden. The root counts the three visible items, leaving
    // "A.2.a" out.
    std::vector<std::string> objects = {
        "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 3 >>",
        "<< /Title (A) /Parent 10 0 R /First 12 0 R /Last 13 0 R /Count 2 /Dest [3 0 R /Fit] >>",
        "<< /Title (A.1) /Parent 11 0 R /Next 13 0 R >>",
        "<< /Title (A.2) /Parent 11 0 R /Prev 12 0 R /First 14 0 R /Last 14 0 R /Count -1 >>",
        "<< /Title (A.2.a) /Parent 13 0 R >>",
    };
    // The five objects above take the numbers 10 to 14, so the first one appended here becomes 15.
    // Adding an item above would shift the references in the callers' strings.
    objects.insert(objects.end(), more.begin(), more.end());
    return File("/Outlines 10 0 R", objects);
}

// Writes the tree below node as one line, without node itself: a closed item gets a "-" after its
// title, children stand in parentheses, and a space follows each item. An item without children
// counts as open, so "A.1" carries no mark.
std::string Titles(COutline& node) {
    std::string text;
    COutlineItemArray& children = node.GetChildren();
    for (int index = 0; index < children.GetSize(); ++index) {
        COutlineItem* child = children[index];
        // Titles are zero-terminated strings of 16-bit units. The cast keeps one byte of each
        // unit, which is enough for the ASCII titles used here.
        for (const unsigned short* unit = child->GetTitle(); *unit != 0; ++unit)
            text += static_cast<char>(*unit);
        text += child->IsOpen() ? "" : "-";
        if (child->HasChildren()) text += "(" + Titles(*child) + ")";
        text += " ";
    }
    return text;
}

// The items of node's tree, node itself included.
int Items(COutline& node) {
    // Recursion goes as deep as the tree, so this is meant for copies, whose depth is bounded, and
    // not for an input's damaged outline.
    int items = 1;
    COutlineItemArray& children = node.GetChildren();
    for (int index = 0; index < children.GetSize(); ++index) items += Items(*children[index]);
    return items;
}

// Copied twice, an item gives two trees of their own; the nesting, titles
// and open states are the input's.
TEST(GtlCopierPartsTest, AnOutlineItemIsCopiedWithItsSubtree) {
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(OutlineFile());
    ASSERT_NE(input, nullptr);
    // The first child of the outline root is "A", whose subtree has four items with itself.
    const ZAZ::CObjectPtr<COutlineItem> item(input->GetOutlines()->GetChildren()[0]);
    const ZAZ::CObjectPtr<COutlineItem> first = assembly.Output()->CopyOutlineItem(input, item, 0);
    const ZAZ::CObjectPtr<COutlineItem> second = assembly.Output()->CopyOutlineItem(input, item, 0);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Copying single items leaves a mark on the output, which it can be asked for afterwards.
    EXPECT_TRUE(assembly.Output()->OutlineItemsCopiedExplicitly());
    EXPECT_EQ(Titles(*first), "A.1 A.2-(A.2.a ) ");
    EXPECT_EQ(Titles(*second), Titles(*first));
    // Separate trees need separate objects at each level, so a child is compared as well as the
    // top. With a shared child, two parents would claim the same object.
    EXPECT_NE(first->GetObject(nullptr), second->GetObject(nullptr));
    EXPECT_NE(first->GetChildren()[1]->GetObject(nullptr), second->GetChildren()[1]->GetObject(nullptr));
    COutline* outline = assembly.Output()->GetOutlines();
    ASSERT_NE(outline, nullptr);
    // Both copies are hung into the output's own outline before it is closed, so writing the file
    // has to cope with two trees of the same origin.
    outline->AddChild(first.Get());
    outline->AddChild(second.Get());
    EXPECT_FALSE(assembly.Close().empty());
}

// Children that loop back, an item that is its own child and a very deep
// chain are copied as far as they go, each at once. Counts asserted: the
// items copied, each once (the four of the item's subtree, one of the own
// child, the depth bound's of the chain); the time is a hang bound only, the
// speed is bench/zidive/hostile_bench.cpp's DeepOutlineCopy.
TEST(GtlCopierPartsTest, DamagedOutlinesEndTheirCopy) {
    // Object 11 is the top, and the item made at a given level is object 12 + level, whose First
    // names 13 + level. The last one thus refers to object 100012, which does not exist and counts
    // as null in PDF, so the chain ends there and has no loop.
    std::vector<std::string> deep = {"<< /Type /Outlines /First 11 0 R /Last 11 0 R >>",
                                     "<< /Title (top) /First 12 0 R >>"};
    constexpr int kDepth = 100'000;
    for (int level = 0; level < kDepth; ++level)
        deep.push_back("<< /Title (d) /First " + std::to_string(13 + level) + " 0 R >>");
    const struct {
        const char* name;
        std::string file;
        int items;
    } cases[] = {
        {"cycle of siblings", OutlineFile({"<< /Title (B) /Next 16 0 R >>", "<< /Title (C) /Next 15 0 R >>"}),
         4},
        {"own child",
         File("/Outlines 10 0 R",
              {"<< /Type /Outlines /First 11 0 R >>", "<< /Title (self) /First 11 0 R /Last 11 0 R >>"}),
         1},
        {"deep chain", File("/Outlines 10 0 R", deep), kMaxOutlineDepth},
    };
    // The expected numbers include the item copied. An item that is its own child gives 1, since
    // it is not copied again below itself; the chain is cut at kMaxOutlineDepth, far from its end.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(test.file);
        ASSERT_NE(input, nullptr);
        // The clock starts once the input is open, so it covers reaching the item, the copy, the
        // counting and the close, but not the parsing of the file.
        const auto start = std::chrono::steady_clock::now();
        const ZAZ::CObjectPtr<COutlineItem> item(input->GetOutlines()->GetChildren()[0]);
        const ZAZ::CObjectPtr<COutlineItem> copy = assembly.Output()->CopyOutlineItem(input, item, 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Items(*copy), test.items);
        // A cut tree must also be one that can be written: it is attached and the output closed,
        // which has to give bytes.
        assembly.Output()->GetOutlines()->AddChild(copy.Get());
        EXPECT_FALSE(assembly.Close().empty());
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    }
}

// The outline as pikepdf reads it: one line per item with its depth, title
// and destination page, named destinations resolved.
constexpr const char* kOutlineScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
names = {}
if "/Names" in pdf.Root and "/Dests" in pdf.Root.Names:
    names = pikepdf.NameTree(pdf.Root.Names.Dests)
def page(item):
    dest = item.destination
    if dest is None and item.action is not None:
        dest = item.action.get("/D")
    if isinstance(dest, (pikepdf.String, str)):
        dest = names[str(dest)]
    if isinstance(dest, pikepdf.Dictionary):
        dest = dest.D
    return pdf.pages.index(pikepdf.Page(dest[0])) + 1 if isinstance(dest, pikepdf.Array) else None
def walk(items, depth):
    for item in items:
        print(depth, item.title, page(item))
        walk(item.children, depth + 1)
with pdf.open_outline() as outline:
    walk(outline.root, 0)
)";

// A manual's outline copied item by item after its pages reads as the
// input's: titles, nesting and destination pages.
TEST(GtlCopierPartsTest, AManualsOutlineCopiedItemByItemReadsAsTheInputs) {
    // The test depends on a manual installed on the machine and on a Python module, and skips
    // itself when either is absent.
    const std::filesystem::path manual = "/usr/share/doc/texlive-doc/latex/kvoptions/kvoptions.pdf";
    if (!exists(manual) || !PDF::Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs texlive-doc and pikepdf";
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(PDF::Testing::ReadFileBytes(manual));
    ASSERT_NE(input, nullptr);
    // The pages are copied before the outline, so the destinations have pages of the output to
    // lead to. The flag brings the named destinations along, which the script needs to turn a name
    // into a page number.
    ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, eCopyNamedDestinations));
    COutlineItemArray& items = input->GetOutlines()->GetChildren();
    for (int index = 0; index < items.GetSize(); ++index) {
        // One call for each item of the top level is enough, as the subtree comes with it. Adding
        // the copies in the order of the loop keeps the order of the input.
        const ZAZ::CObjectPtr<COutlineItem> copy =
            assembly.Output()->CopyOutlineItem(input, ZAZ::CObjectPtr<COutlineItem>(items[index]), 0);
        ASSERT_NE(copy, nullptr);
        assembly.Output()->GetOutlines()->AddChild(copy.Get());
    }
    const std::string bytes = assembly.Close();
    ASSERT_FALSE(bytes.empty());
    // The process number in the name keeps test processes running at the same time from writing
    // over each other's file.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("cvrn-outline-" + std::to_string(getpid()) + ".pdf");
    // The stream is a temporary object that is destroyed, and so flushed and closed, at the end of
    // this statement. Python then finds a complete file.
    std::ofstream(out, std::ios::binary) << bytes;
    const std::string expected = PDF::Testing::RunPython(kOutlineScript, "'" + manual.string() + "'");
    // If the script failed for both files, two empty texts would compare as equal. Asking for more
    // than 100 characters makes sure that an outline was really read.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(PDF::Testing::RunPython(kOutlineScript, "'" + out.string() + "'"), expected);
    std::filesystem::remove(out);
}

// ---- Viewer settings

// The catalog's viewer settings as pikepdf reads them.
constexpr const char* kViewerScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for key in ("/PageLayout", "/PageMode", "/ViewerPreferences"):
    print(key, repr(pdf.Root.get(key)))
)";

// Settings are checked twice: as the object CopyViewerSettings returns, and as another reader sees
// them in the finished file.
TEST(GtlCopierPartsTest, ViewerSettingsCarryTheEntriesTheCatalogHas) {
    const struct {
        const char* catalog;
        std::vector<const char*> keys;
    } cases[] = {
        {"/PageMode /UseOutlines", {"PageMode"}},
        {"/PageLayout /TwoColumnLeft /PageMode /UseThumbs /ViewerPreferences << /HideToolbar true >>",
         {"PageLayout", "PageMode", "ViewerPreferences"}},
        {"", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.catalog);
        CAssembly assembly;
        CInputDocument* input = assembly.AddInput(File(test.catalog, {}));
        ASSERT_NE(input, nullptr);
        const CObjectPtr settings = assembly.Output()->CopyViewerSettings(input);
        // A catalog without any of the three entries gives an empty dictionary, not null, so the
        // caller can pass the result on without a special case.
        ASSERT_NE(settings, nullptr);
        // The size is compared besides the keys, because looking up the expected keys would not
        // notice an entry too many.
        EXPECT_EQ(settings->GetSize(), static_cast<int>(test.keys.size()));
        for (const char* key : test.keys) EXPECT_NE(settings->GetEntry(key), nullptr) << key;
        // Copying alone changes nothing in the output's catalog; the settings have to be set, and
        // before the close that writes the file.
        assembly.Output()->SetViewerSettings(settings.Get());
        const std::string source = File(test.catalog, {}), output = assembly.Close();
        ASSERT_FALSE(output.empty());
        // Without pikepdf the checks on the returned object have still run, so the case goes on to
        // the next one and the test is not skipped.
        if (!PDF::Testing::HasPython("pikepdf")) continue;
        std::vector<std::string> views;
        // The input's bytes come first, which makes views[0] the expected text and views[1] the
        // output's. Both passes use the same path and remove it again.
        for (const std::string* bytes : {&source, &output}) {
            const std::filesystem::path path =
                std::filesystem::temp_directory_path() / ("cvrn-viewer-" + std::to_string(getpid()) + ".pdf");
            std::ofstream(path, std::ios::binary) << *bytes;
            views.push_back(PDF::Testing::RunPython(kViewerScript, "'" + path.string() + "'"));
            std::filesystem::remove(path);
        }
        EXPECT_EQ(views[1], views[0]);
    }
}

// ---- Embedded files

constexpr const char* kPdfA1bXmp =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>1</pdfaid:part>"
    "<pdfaid:conformance>B</pdfaid:conformance></rdf:Description></rdf:RDF></x:xmpmeta>"
    "<?xpacket end=\"w\"?>";

// The metadata becomes object 10, the first number File gives out. The claim of PDF/A-1b rests on
// this XMP packet alone; nothing else in the file is special.
std::string PdfA1bFile() {
    return File("/Metadata 10 0 R", {StreamBody("/Type /Metadata /Subtype /XML", kPdfA1bXmp)});
}

// A file whose catalog lists the named files (name, data) in its
// EmbeddedFiles, as Filespec dictionaries 20, 22, … with streams 21, 23, …;
// the page holds pageEntries. A PDF/A-1b file claims so in its metadata 9.
std::string FileWithAttachments(const std::vector<std::pair<std::string, std::string>>& files,
                                const std::string& pageEntries = "", bool pdfA1b = false) {
    // File number index has its Filespec at 20 + 2 * index and its stream right behind: the second
    // file takes 22 and 23, and Size is then 24. Names go unescaped into literal strings and in
    // the given order into the name tree, so callers pass them sorted and without parentheses.
    CPdfBuilder pdf;
    std::string names;
    for (std::size_t index = 0; index < files.size(); ++index)
        names += "(" + files[index].first + ") " + std::to_string(20 + 2 * index) + " 0 R ";
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> " +
                      (pdfA1b ? "/Metadata 9 0 R " : "") + ">>");
    if (pdfA1b) pdf.Object(9, StreamBody("/Type /Metadata /Subtype /XML", kPdfA1bXmp));
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] " + pageEntries + " >>");
    // The annotation is written in each case but takes part only when pageEntries lists object 10
    // in Annots. It refers to the first file, so a second file is known to the catalog alone.
    pdf.Object(10, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS 20 0 R >>");
    for (std::size_t index = 0; index < files.size(); ++index) {
        const int number = 20 + 2 * static_cast<int>(index);
        // AFRelationship is there to be dropped: the conformance test below expects the copied
        // dictionary to be without it.
        pdf.Object(number, "<< /Type /Filespec /F (" + files[index].first + ") /UF (" + files[index].first +
                               ") /AFRelationship /Data /EF << /F " + std::to_string(number + 1) +
                               " 0 R >> >>");
        pdf.Stream(number + 1, "/Type /EmbeddedFile", files[index].second);
    }
    pdf.XRefTable("/Size " + std::to_string(20 + 2 * files.size()) + " /Root 1 0 R");
    return pdf.Text();
}

// Copied twice, a file gives two objects over one Filespec dictionary; added to
// the output, its data are the input's to the byte.
TEST(GtlCopierPartsTest, AnEmbeddedFileIsCopiedOnce) {
    // The length is given because a zero byte lies in the middle: built from the literal alone,
    // the string would end after "binary ". The count is 7 characters, the two binary bytes, "
    // data" and the line break.
    const std::string data = std::string("binary \0\xff data\n", 15);
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(FileWithAttachments({{"data.bin", data}}));
    ASSERT_NE(input, nullptr);
    // The file object is loaded from the first Filespec in the input's list, so both copies start
    // from the same source dictionary.
    const ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
    ASSERT_TRUE(file->Load(input->GetEmbeddedFileNo(0).Get(), input));
    const ZAZ::CObjectPtr<CEmbeddedFile> first = assembly.Output()->CopyEmbeddedFile(input, file);
    const ZAZ::CObjectPtr<CEmbeddedFile> second = assembly.Output()->CopyEmbeddedFile(input, file);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Two wrappers over one dictionary: the output remembers what it has copied, so asking twice
    // does not embed the data twice.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->GetObject(), second->GetObject());
    ASSERT_NE(first->GetStream(), nullptr);
    // Rewinds the stream, so that reading starts at the first byte wherever the copy left the
    // position.
    first->GetStream()->Reset();
    EXPECT_EQ(Testing::ReadAll(first->GetStream()), data);
    // One of the two copies is added. They share their dictionary, so the file gets one entry
    // under its name.
    EXPECT_TRUE(assembly.Output()->AddEmbeddedFile(first, 0));
    const std::string bytes = assembly.Close();
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(bytes));
    // Where pdfdetach is missing the test ends here as passed, with the in-memory comparison and
    // the qpdf check already done.
    if (!PDF::Testing::Succeeds("pdfdetach -v")) return;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-detach-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "out.pdf", std::ios::binary) << bytes;
    // The tool saves the attachment under its own name into the folder, where it is compared as an
    // outside reader extracted it, zero byte included.
    EXPECT_TRUE(PDF::Testing::Succeeds("pdfdetach -saveall -o '" + folder.string() + "' '" +
                                       (folder / "out.pdf").string() + "'"));
    EXPECT_EQ(PDF::Testing::ReadFileBytes(folder / "data.bin"), data);
    std::filesystem::remove_all(folder);
}

// In copy mode each conformance of the output takes or refuses what the
// input embeds; a refusal ends the walk with its line.
TEST(GtlCopierPartsTest, EmbeddedFilesFollowTheOutputsConformance) {
    // Prepared once, ahead of the table. The check for emptiness keeps a failed save from being
    // taken for an encrypted file in its case.
    const std::string encrypted =
        PDF::Testing::SaveAsBytes(PDF::Testing::OnePageFile(), 0, -3900, "user", "owner");
    ASSERT_FALSE(encrypted.empty());
    // The embedded data, not the name, decide for PDF/A-2: it takes the PDF/A-1b file and refuses
    // text, an encrypted PDF and a PDF without a claim, each with its own line. PDF/A-1 and
    // PDF/A-3 refuse the text here, and an output without conformance takes it.
    const struct {
        const char* name;
        TPDFCompliance output;
        std::string data;
        bool copied;
        const char* line;
    } cases[] = {
        {"PDF/A-1b into PDF/A-2", ePDFA2b, PdfA1bFile(), true, nullptr},
        {"text into PDF/A-2", ePDFA2b, "plain text", false, "Cannot add non-pdf file to PDF/A-2."},
        {"encrypted into PDF/A-2", ePDFA2b, encrypted, false, "Cannot add encrypted PDF file to PDF/A-2."},
        {"plain PDF into PDF/A-2", ePDFA2b, PDF::Testing::OnePageFile(), false,
         "Cannot add PDF/A-x file for x > 2 to PDF/A-2."},
        {"text into PDF/A-3", ePDFA3b, "plain text", false, "Cannot add embedded file to PDF/A-3."},
        {"text into PDF/A-1", ePDFA1b, "plain text", false, "Cannot add embedded file to PDF/A-1."},
        {"text into plain", 0, "plain text", true, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CLogCapture log;
        CAssembly assembly(test.output);
        CInputDocument* input = assembly.AddInput(FileWithAttachments({{"f", test.data}}));
        ASSERT_NE(input, nullptr);
        // The result, the lookup by name and the log must tell the same story: a refused file is
        // not listed, and its reason is logged exactly once.
        EXPECT_EQ(CCopier(input, assembly.Output(), 0).CopyEmbeddedFiles(false), test.copied);
        const CObjectPtr copy = assembly.Output()->GetEmbeddedFile(CString("f"));
        EXPECT_EQ(copy != nullptr, test.copied);
        // Holds for both outputs that take the file, PDF/A-2 and the one without conformance.
        if (copy != nullptr) EXPECT_EQ(copy->GetEntry("AFRelationship"), nullptr);
        if (test.line != nullptr) EXPECT_EQ(log.Count(test.line), 1);
    }
}

// A page copy lists the files its annotations brought along, once however
// often the page is copied; a PDF/A-1 output logs its refusal at each copy.
TEST(GtlCopierPartsTest, APageCopyListsTheFilesItBroughtAlong) {
    // The same steps run twice: the plain output lists the file, the PDF/A-1 output refuses it. In
    // the second pass the input claims PDF/A-1b as well.
    for (const TPDFCompliance compliance : {TPDFCompliance(0), TPDFCompliance(ePDFA1b)}) {
        SCOPED_TRACE(compliance);
        CLogCapture log;
        CAssembly assembly(compliance);
        CInputDocument* input = assembly.AddInput(
            FileWithAttachments({{"a.txt", "a"}, {"b.txt", "b"}}, "/Annots [10 0 R]", compliance != 0));
        ASSERT_NE(input, nullptr);
        // One page object serves both copies, so the second CopyPage meets a file that the first
        // has already dealt with.
        CPage page(input->GetPage(1), input, eContentClosed);
        for (int copy = 0; copy < 2; ++copy) {
            const ZAZ::CObjectPtr<CPage> copied = assembly.Output()->CopyPage(page, eCopyAnnotations);
            // A refused attachment does not cost the page: the copy exists and can be appended
            // under PDF/A-1 too.
            ASSERT_NE(copied, nullptr);
            ASSERT_TRUE(assembly.Output()->AppendPage(*copied));
        }
        const bool listed = compliance == 0;
        EXPECT_EQ(assembly.Output()->GetEmbeddedFile(CString("a.txt")) != nullptr, listed);
        // A second entry for the same file would need a changed name such as this one. Its absence
        // shows that the second copy of the page found the file already listed.
        EXPECT_EQ(assembly.Output()->GetEmbeddedFile(CString("a.txt (1)")), nullptr);
        // The second file is in the input's catalog, but no annotation of the page refers to it,
        // so a page copy does not bring it.
        EXPECT_EQ(assembly.Output()->GetEmbeddedFile(CString("b.txt")), nullptr);
        // Two copies of the page give two refusals: the PDF/A-1 output tries again and logs again,
        // as nothing was listed the first time.
        EXPECT_EQ(log.Count("Cannot add embedded file to PDF/A-1."), listed ? 0 : 2);
    }
}

// A name tree whose kids lead back to the root ends its walk.
TEST(GtlCopierPartsTest, ACyclicNameTreeEndsTheWalk) {
    // Object 10 leads to 11, whose kids are 10 again and then 12. The walk stops at the return to
    // 10 and reports failure, ahead of the leaf 12 with its one name.
    CLogCapture log;
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(
        File("/Names << /EmbeddedFiles 10 0 R >>", {"<< /Kids [11 0 R] >>", "<< /Kids [10 0 R 12 0 R] >>",
                                                    "<< /Names [(x) << /Type /Filespec /F (x) >>] >>"}));
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(CCopier(input, assembly.Output(), 0).CopyEmbeddedFiles(false));
    EXPECT_EQ(log.Count("is reached twice"), 1);
}

}  // namespace
}  // namespace PDF::GTL
