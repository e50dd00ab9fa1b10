/*
 * Checks the document parts read from an opened file by walking the tree of nodes from the
 * document's root and printing title, start page and end page of each. The same walk done by
 * pikepdf in Python has to give the same text. Captured log messages show which nodes were passed
 * over and that reading happens once. Further tests cover a file without parts, a document opened
 * again on another file, and a root loaded without its inputs.
 */
#include "zidive/document/pdfdocumentparts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

using Testing::CLogCapture;

const std::string kPartsFile = CVRN_TEST_DATA_DIR + "/doctraverse/dparts.pdf";

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The title is an entry of the part's DPM dictionary, not a property of the node.
std::string Title(const CDPart& part) {
    return std::string(StringOf(Entry(part.GetDPM(), "Title")).ToStringView());
}

// The list holds general objects, so the node type is recovered by a cast. The index must be below
// the size of the list.
const CDPart& Child(const CDPart& part, int index) {
    return *dynamic_cast<CDPart*>(part.GetChildren()[index]);
}

// "title start end" of every node below part, depth first, in the order the
// children come.
void Describe(const CDPart& part, std::ostringstream& out) {
    // The recursion has no guard against cycles: it ends because nodes that name themselves or an
    // ancestor are left out when the children are read.
    for (int index = 0; index < part.GetChildren().size(); ++index) {
        const CDPart& child = Child(part, index);
        out << Title(child) << " " << child.GetStartPageNumber() << " " << child.GetEndPageNumber() << "\n";
        Describe(child, out);
    }
}

// The same, read with pikepdf: page numbers are the positions of the Start
// and End objects among the document's pages; a node naming itself or an
// ancestor is passed over.
const char* kPikepdfParts = R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    numbers = {page.objgen: index + 1 for index, page in enumerate(pdf.pages)}
    def walk(node, ancestors):
        for group in node.get('/DParts', []):
            for part in group:
                if part.objgen in ancestors:
                    continue
                print(str(part.DPM.Title), numbers[part.Start.objgen], numbers[part.End.objgen])
                walk(part, ancestors | {part.objgen})
    root = pdf.Root.DPartRoot.DPartRootNode
    walk(root, {root.objgen})
)";

TEST(DocumentPartsTest, PartsAsPikepdfReadsThem) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    // The capture starts before the file is opened, so messages from any step of the loading are
    // counted.
    CLogCapture log;
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(Slurp(kPartsFile)), CTextString(), false));
    CDPartRoot* root = document.GetDPartRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(document.GetDPartRoot(), root);
    EXPECT_EQ(root->GetRecordLevel(), 1);
    ASSERT_EQ(root->GetNodeNames().size(), 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(root->GetNodeNames()[0])), u"Chapter");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(root->GetNodeNames()[1])), u"Section");
    // Loading the root and its names must not count as a change to the document.
    EXPECT_FALSE(root->IsModified());

    // Groups of three and two give five children in order; the nodes that
    // name themselves or the root are left out and logged.
    ASSERT_EQ(root->GetChildren().size(), 5);
    std::ostringstream described;
    Describe(*root, described);
    EXPECT_EQ(described.str(), Testing::RunPython(kPikepdfParts, "'" + kPartsFile + "'"));
    // The fixed text guards against both readers giving nothing or going wrong alike. For example,
    // part 1 covers pages 1 to 2, and its children 1.a and 1.b take one page each.
    EXPECT_EQ(described.str(), "1 1 2\n1.a 1 1\n1.b 2 2\n2 3 3\n3 4 4\n4 5 5\n5 6 6\n");
    // The shorter text is also found inside "Failed to load document parts.", so those messages
    // are subtracted to leave the ones about single nodes.
    EXPECT_EQ(log.Count("Failed to load document part") - log.Count("Failed to load document parts."), 2);

    // The children are read once: the same nodes come back.
    const ZAZ::IObject* first = root->GetChildren()[0];
    EXPECT_EQ(root->GetChildren()[0], first);
    Describe(*root, described);
    // The second walk goes over all the nodes again; had it loaded them anew, the two bad ones
    // would have been logged again.
    EXPECT_EQ(log.Count("Failed to load document part") - log.Count("Failed to load document parts."), 2);
}

TEST(DocumentPartsTest, NoPartsGiveNullEachTime) {
    CLogCapture log;
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.XRefTable("/Size 3 /Root 1 0 R");
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(builder.Text()), CTextString(), false));
    EXPECT_EQ(document.GetDPartRoot(), nullptr);
    EXPECT_EQ(document.GetDPartRoot(), nullptr);
    // A failed load is not remembered: each of the two calls tries again and logs, hence 2.
    EXPECT_EQ(log.Count("Failed to load document parts."), 2);
}

TEST(DocumentPartsTest, PartsBelongToTheOpenFile) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(Slurp(kPartsFile)), CTextString(), false));
    ASSERT_NE(document.GetDPartRoot(), nullptr);
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.XRefTable("/Size 3 /Root 1 0 R");
    // The root was already made for the first file. Opening another has to drop it, or the last
    // check would get the parts of a file that is no longer open.
    ASSERT_TRUE(document.Open(Testing::Memory(builder.Text()), CTextString(), false));
    EXPECT_EQ(document.GetDPartRoot(), nullptr);
}

// Load needs both the dictionary and the document, so a valid dictionary alone is refused too. The
// root stays usable afterwards, with no children and start page 0.
TEST(DocumentPartsTest, ANodeWithoutDocumentOrDictionaryDoesNotLoad) {
    CDPartRoot root;
    EXPECT_FALSE(root.Load(nullptr, nullptr));
    const CObjectPtr dictionary = Testing::Dict({{"DPartRootNode", Testing::Dict({})}});
    EXPECT_FALSE(root.Load(dictionary.Get(), nullptr));
    EXPECT_EQ(root.GetChildren().size(), 0);
    EXPECT_EQ(root.GetStartPageNumber(), 0);
}

}  // namespace
}  // namespace PDF
