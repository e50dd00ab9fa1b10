/*
 * Checks how a document finds, creates and writes its structure tree root, looks up structure
 * parents by key, and reads and sets its marked flag. Most tests build a one-page file in memory
 * with chosen catalog entries, open it for update and, where writing matters, open the written
 * bytes again. A created root stays locked until Flush, so the order of creating, flushing and
 * rereading matters. The marked flag is also compared with what pdfinfo reports for real files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "document_support.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CPdfBuilder;

// A one-page file with the catalog entries given and a parent tree holding
// keys 0 and 2.
std::string Tagged(const std::string& catalogEntries) {
    // The tree root, object 4, is in the file in any case, but the document finds it only if the
    // catalog entries point to it. With an empty argument it is just an unreferenced object.
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R" + catalogEntries + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /StructParents 0>>");
    builder.Object(4, "<</Type /StructTreeRoot /K [] /ParentTree 5 0 R /ParentTreeNextKey 3>>");
    // Key 0 holds an array and key 2 a single reference, the two forms a parent can take; key 1 is
    // left out on purpose for the lookup of a missing key.
    builder.Object(5, "<</Nums [0 [6 0 R] 2 6 0 R]>>");
    builder.Object(6, "<</Type /StructElem /S /P /P 4 0 R>>");
    builder.XRefTable("/Size 7 /Root 1 0 R");
    return builder.Text();
}

using CUpdated = Testing::CUpdatedDocument;

TEST(StructureRoot, ExistingRootIsFoundAndParentsLookedUpByExactKey) {
    CUpdated file(Tagged(" /StructTreeRoot 4 0 R"));
    ASSERT_TRUE(file.opened);
    // Taken before CreateStructTreeRoot so that an object added by mistake would show as a larger
    // table.
    const int size = file.document.GetFile()->GetXRefTable().GetSize();
    const CObjectPtr root = file.document.GetStructTreeRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetObjNumber(), 4);
    EXPECT_EQ(file.document.CreateStructTreeRoot(), root);
    EXPECT_EQ(file.document.GetFile()->GetXRefTable().GetSize(), size);
    EXPECT_EQ(file.document.GetStructParent(0)->GetSize(), 1);
    // The reference stored under key 2 is resolved to the element itself.
    EXPECT_EQ(file.document.GetStructParent(2)->GetObjNumber(), 6);
    EXPECT_EQ(file.document.GetStructParent(1), nullptr);  // 0 covers it, but is not it
    EXPECT_EQ(file.document.GetStructParent(3), nullptr);

    // An opened root was never locked by the document: ending it twice
    // leaves its lock count alone.
    file.document.SetMarked(true);
    EXPECT_TRUE(file.document.Flush());
    file.document.SetMarked(false);
    EXPECT_TRUE(file.document.Flush());
    // One Lock is enough to make the root report itself locked, so the two Flush calls took
    // nothing off its count.
    ASSERT_TRUE(root->Lock());
    EXPECT_TRUE(root->IsLocked());
    root->Unlock();
}

TEST(StructureRoot, NewRootIsMadeOnceAndWrittenWhenTheDocumentEnds) {
    CUpdated file(Tagged(""));
    ASSERT_TRUE(file.opened);
    // The catalog names no root, so there is no parent tree to search either, and key 0 gives null
    // although object 5 lists it.
    EXPECT_EQ(file.document.GetStructTreeRoot(), nullptr);
    EXPECT_EQ(file.document.GetStructParent(0), nullptr);
    const CObjectPtr root = file.document.CreateStructTreeRoot();
    ASSERT_NE(root, nullptr);
    // The new root stays locked while the document may still change it, and the first Flush
    // releases it. The second Flush must cope with a root that is already released.
    EXPECT_TRUE(root->IsLocked());
    EXPECT_EQ(file.document.CreateStructTreeRoot(), root);
    EXPECT_TRUE(file.document.Flush());
    EXPECT_FALSE(root->IsLocked());
    EXPECT_TRUE(file.document.Flush());

    CUpdated reread(file.Written());
    ASSERT_TRUE(reread.opened);
    const CObjectPtr written = reread.document.GetStructTreeRoot();
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->GetEntry("Type")->NameIs("StructTreeRoot"));
    EXPECT_EQ(written->GetEntry("K")->GetSize(), 0);
    EXPECT_TRUE(written->GetEntry("K")->IsArray());
    // The parent tree is an object of its own, and GetEntry on the reference reads through to its
    // dictionary.
    EXPECT_TRUE(written->GetEntry("ParentTree")->IsReference());
    EXPECT_TRUE(written->GetEntry("ParentTree")->GetEntry("Nums")->IsArray());
    // No parent was added, so the next free key is still 0.
    EXPECT_EQ(written->GetEntry("ParentTreeNextKey")->GetIntegerValue(), 0);
}

TEST(StructureRoot, MarkedReadsOnlyTheBooleanTrue) {
    // The number 1 and the name /true are not booleans and do not count. Object 6 is a dictionary
    // without a Marked entry, so pointing MarkInfo at it gives false.
    const struct {
        const char* entries;
        bool marked;
    } cases[] = {{"", false},
                 {" /MarkInfo <<>>", false},
                 {" /MarkInfo <</Marked true>>", true},
                 {" /MarkInfo <</Marked false>>", false},
                 {" /MarkInfo <</Marked 1>>", false},
                 {" /MarkInfo <</Marked /true>>", false},
                 {" /MarkInfo 6 0 R", false}};
    for (const auto& c : cases) {
        CUpdated file(Tagged(c.entries));
        ASSERT_TRUE(file.opened) << c.entries;
        EXPECT_EQ(file.document.IsMarked(), c.marked) << c.entries;
    }
}

// The word pdfinfo gives after "Tagged:".
std::string PdfinfoTagged(const std::string& path) {
    // The quotes keep a path with spaces together as one argument. If the output has no such line,
    // the result is empty and matches neither "yes" nor "no".
    std::istringstream info(Testing::Output("pdfinfo '" + path + "'"));
    std::string word;
    while (info >> word)
        if (word == "Tagged:" && info >> word) return word;
    return "";
}

TEST(StructureRoot, SetMarkedKeepsMarkInfoAndAgreesWithPdfinfo) {
    CUpdated untouched(Tagged(""));
    // Clearing a flag that is not set must neither create MarkInfo nor make the document count as
    // modified.
    untouched.document.SetMarked(false);
    EXPECT_EQ(untouched.document.GetCatalog()->GetEntry("MarkInfo"), nullptr);
    EXPECT_FALSE(untouched.document.IsModified());

    const fs::path folder = fs::path(CVRN_TEST_DATA_DIR) / "pagetrees";
    // The process number keeps test runs that go on at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "marked-" + std::to_string(getpid()) + ".pdf";
    for (const char* name : {"office.pdf", "latex.pdf"}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const bool marked : {true, false}) {
            CUpdated file(original);
            ASSERT_TRUE(file.opened) << name;
            file.document.SetMarked(true);
            // The false case goes through true first, so MarkInfo is there to be changed and must
            // survive with its flag off.
            if (!marked) file.document.SetMarked(false);
            EXPECT_EQ(file.document.IsMarked(), marked) << name;
            EXPECT_NE(file.document.GetCatalog()->GetEntry("MarkInfo"), nullptr) << name;
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before pdfinfo reads it.
            std::ofstream(path, std::ios::binary) << file.Written();
            EXPECT_EQ(PdfinfoTagged(path), marked ? "yes" : "no") << name;
        }
    }
    fs::remove(path);
}

TEST(StructureRoot, TreeTypeIsKeptAcrossOpening) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_EQ(document.GetStructureTreeType(), eStructElemTreeUnknown);
    // Set before Open, so the last check shows that neither Open nor Close resets it.
    document.SetStructureTreeType(eStructElemTreeCreated);
    ASSERT_TRUE(document.Open(Testing::Memory(Tagged("")), CTextString(), false));
    document.Close();
    EXPECT_EQ(document.GetStructureTreeType(), eStructElemTreeCreated);
}

}  // namespace
}  // namespace PDF
