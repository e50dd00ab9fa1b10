// A document's conformance: determined from an opened file, set, merged and
// raised, the file's version following it; developer extensions declared in
// the catalog; and what the end of a document writes of the extensions and
// the embedded files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/pdfbtree.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;

// Builds the smallest file the tests need: a catalog, an empty page tree and object 3, which is
// null unless a case brings its own. Object 3 is written either way, so /Size 4 (numbers 0 to 3)
// holds for all callers.
std::string File(const std::string& header, const std::string& catalogEntries = "",
                 const std::string& extra = "") {
    // The header argument is the bare version, so "1.4" gives "%PDF-1.4". The comment line of four
    // bytes above 127 is the usual mark of a file with binary content.
    CPdfBuilder builder("%PDF-" + header + "\n%\xE2\xE3\xCF\xD3\n");
    // The entries are pasted as they are into the catalog dictionary, so a caller passes whole key
    // and value pairs such as " /Version /1.7".
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R" + catalogEntries + ">>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.Object(3, extra.empty() ? "null" : extra);
    builder.XRefTable("/Size 4 /Root 1 0 R");
    return builder.Text();
}

// Keeps a document together with the stream it was opened from. Members are destroyed in reverse
// order, so the document goes before the stream it reads from and writes to; swapping the two
// declarations would turn that round.
struct COpened {
    explicit COpened(const std::string& text, bool forUpdate = false) {
        // Writing leaves the stream at its end, so it is reset before Open reads it from the
        // start.
        memory->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        memory->Reset();
        opened = document.Open(memory.Get(), CTextString(), forUpdate);
    }
    // Gives the bytes as they stand now. It resets the stream first, so it may be called
    // repeatedly, as the failure messages below do; after Close it gives the finished file.
    std::string Written() {
        memory->Reset();
        return Testing::ReadAll(memory.Get());
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory{new ZAZ::CMemoryStream};
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// Without a PDF/A claim the version of the file decides, including a catalog
// Version above the header; an empty Metadata stream claims nothing.
TEST(DocumentCompliance, OpenedPlainFilesTakeTheirVersion) {
    // 1.8 has no code of its own: such a file opens, but its conformance is ePDFUnknown. With
    // header 1.4 and catalog Version 1.7 the higher one counts and gives ePDF17.
    const struct {
        const char* header;
        const char* catalog;
        TPDFCompliance code;
    } cases[] = {{"1.4", "", ePDF14},
                 {"1.0", "", ePDF10},
                 {"2.0", "", ePDF20},
                 {"1.8", "", ePDFUnknown},
                 {"1.4", " /Version /1.7", ePDF17},
                 {"1.4", " /Metadata 3 0 R", ePDF14}};
    for (const auto& c : cases) {
        // Object 3 is an empty metadata stream in all the cases, but just the last one refers to
        // it from the catalog. The others therefore show the result with no Metadata entry.
        COpened file(
            File(c.header, c.catalog, "<</Type /Metadata /Subtype /XML /Length 0>>stream\n\nendstream"));
        ASSERT_TRUE(file.opened) << c.header << c.catalog;
        EXPECT_EQ(file.document.GetClaimedCompliance(), c.code) << c.header << c.catalog;
        EXPECT_FALSE(file.document.GetCompliance().IsPDFA());
    }
    // A document that was never opened has no file to take a version from, so the answer is
    // unknown.
    EXPECT_EQ(CDocument(nullptr).GetClaimedCompliance(), ePDFUnknown);
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string and no error here,
// so callers check that the document opened and print the name.
std::string Fixture(const char* name) {
    std::ifstream in(std::filesystem::path(CVRN_TEST_DATA_DIR) / "compliance" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files of other producers (tests/data/compliance/make.sh). A claim of a
// level of the table is trusted over the file's version (a 1.7 file claiming
// PDF/A-1b is PDF/A-1b); other identifications leave the version.
TEST(DocumentCompliance, ProducerFilesMatchTheirClaimOrVersion) {
    // PDF/A-1 defines the levels a and b but no u, so the file named for 1U is expected to come
    // out as its version, ePDF14, while the one named for 2U gives ePDFA2u.
    const struct {
        const char* name;
        TPDFCompliance code;
    } cases[] = {{"plain-1.4.pdf", ePDF14},     {"plain-1.7.pdf", ePDF17}, {"plain-2.0.pdf", ePDF20},
                 {"pdfaid-1U.pdf", ePDF14},     {"pdfaid-2b.pdf", ePDF14}, {"gs-pdfa1.pdf", ePDFA1b},
                 {"gs-pdfa2.pdf", ePDFA2b},     {"gs-pdfa3.pdf", ePDFA3b}, {"pdfaid-2U.pdf", ePDFA2u},
                 {"pdfaid-1B-1.7.pdf", ePDFA1b}};
    for (const auto& c : cases) {
        COpened file(Fixture(c.name));
        ASSERT_TRUE(file.opened) << c.name;
        EXPECT_EQ(file.document.GetClaimedCompliance(), c.code) << c.name;
    }
}

// Every open determines the conformance again; setting it counts as
// determining it.
TEST(DocumentCompliance, OpenDeterminesAgainAndSettersKeepTheirValue) {
    COpened file(File("1.5"));
    ASSERT_TRUE(file.opened);
    // PDF/A-2 is based on PDF 1.7, so setting it lifts the file's version from 1.5 to 1.7.
    file.document.SetCompliance(ePDFA2u);
    EXPECT_EQ(file.document.GetClaimedCompliance(), ePDFA2u);
    EXPECT_EQ(file.document.GetFile()->GetVersion(), ZAZ::CMajorMinorVersion(1, 7));
    file.document.SetCompliance(ePDFUnknown);  // the file's version stays
    // Unknown is kept as a value that was set. If the getter took it for "not yet determined", it
    // would look at the file again and answer ePDF17.
    EXPECT_EQ(file.document.GetClaimedCompliance(), ePDFUnknown);
    EXPECT_EQ(file.document.GetFile()->GetVersion(), ZAZ::CMajorMinorVersion(1, 7));
    file.memory->Reset();
    // The same document is opened on another stream. ePDF13 shows that neither the conformance set
    // above nor version 1.7 of the first file is carried over.
    ASSERT_TRUE(file.document.Open(Testing::Memory(File("1.3")), CTextString(), false));
    EXPECT_EQ(file.document.GetClaimedCompliance(), ePDF13);
}

TEST(DocumentCompliance, MinimalVersionAndMergeFollowTheValueType) {
    // Here header is the version expected of the file afterwards; each file starts as 1.4.
    // PDF/A-1b asked for 1.5 loses its PDF/A claim and becomes ePDF15, while PDF/A-2b already
    // allows 1.7 and stays. Asking ePDF16 for 1.4 lowers nothing. Starting from unknown, the
    // requested 1.3 is taken as it is, and the file goes from 1.4 down to 1.3. Version 1.9 has no
    // code, so the conformance becomes unknown and the file's version stays 1.4.
    const struct {
        TPDFCompliance start;
        int major, minor;
        TPDFCompliance raised;
        const char* header;
    } raises[] = {
        {ePDFA1b, 1, 5, ePDF15, "1.5"}, {ePDFA2b, 1, 7, ePDFA2b, "1.7"},
        {ePDF16, 1, 4, ePDF16, "1.6"},  {ePDFUnknown, 1, 3, ePDF13, "1.3"},
        {ePDF17, 2, 0, ePDF20, "2.0"},  {ePDF14, 1, 9, ePDFUnknown, "1.4"},
    };
    for (const auto& r : raises) {
        COpened file(File("1.4"));
        file.document.SetCompliance(r.start);
        file.document.SetMinimalVersion(r.major, r.minor);
        EXPECT_EQ(file.document.GetClaimedCompliance(), r.raised) << r.start << " " << r.major << r.minor;
        // The version is put together as text, such as "1.5", so that one comparison covers both
        // numbers and a failure prints them readably.
        const ZAZ::CMajorMinorVersion version = file.document.GetFile()->GetVersion();
        EXPECT_EQ(std::to_string(version.m_nMajor) + "." + std::to_string(version.m_nMinor), r.header)
            << r.start << " " << r.major << r.minor;
    }
    // Two PDF/A claims merge to the higher part with the weaker level: 2b with 3u gives 3b, as
    // level u holds for just one side. A plain version beside PDF/A gives up the claim, so 1b with
    // 1.7 is ePDF17. Unknown on either side yields to the other value.
    const struct {
        TPDFCompliance start, other, merged;
    } merges[] = {{ePDFA2b, ePDFA3u, ePDFA3b},
                  {ePDF14, ePDF16, ePDF16},
                  {ePDFA1b, ePDF17, ePDF17},
                  {ePDFUnknown, ePDFA2a, ePDFA2a},
                  {ePDF15, ePDFUnknown, ePDF15}};
    for (const auto& m : merges) {
        COpened file(File("1.4"));
        file.document.SetCompliance(m.start);
        file.document.MergeCompliance(m.other);
        EXPECT_EQ(file.document.GetClaimedCompliance(), m.merged) << m.start << " " << m.other;
    }
}

// Merging into a conformance never determined takes what the document holds
// (unknown), not the file's version.
TEST(DocumentCompliance, MergeDoesNotDetermineFirst) {
    COpened file(File("1.6"));
    file.document.MergeCompliance(ePDF14);
    // Had the merge determined the conformance first, it would have joined 1.6 with 1.4 and given
    // ePDF16, the higher of the two.
    EXPECT_EQ(file.document.GetClaimedCompliance(), ePDF14);
}

// The file is at the base version already: only the declaration may change
// the catalog.
TEST(DocumentCompliance, ExtensionLevelsAreRaisedOnlyUpwards) {
    // Base version and level are raised independently. Base 1.6 with level 8 becomes 1.7 but keeps
    // 8, although 3 was asked for. A BaseVersion that is a string, or a name that is no version,
    // is replaced by the name 1.7. A missing level counts as below 0: asking for 0 writes it,
    // while asking for -1 writes the base alone. Where nothing has to be raised, as with 1.7 and
    // 8, the catalog must stay unmarked.
    const struct {
        const char* declared;  // the prefix dictionary, or "" for none
        int level;
        const char* base;
        int written;  // the ExtensionLevel afterwards; -1 for none
        bool dirty;
    } cases[] = {
        {"<</BaseVersion /1.7 /ExtensionLevel 8>>", 3, "1.7", 8, false},
        {"<</BaseVersion /1.7 /ExtensionLevel 1>>", 3, "1.7", 3, true},
        {"<</BaseVersion /1.6 /ExtensionLevel 8>>", 3, "1.7", 8, true},
        {"<</BaseVersion /1.8 /ExtensionLevel 1>>", 1, "1.8", 1, false},
        {"<</BaseVersion (1.7) /ExtensionLevel 8>>", 3, "1.7", 8, true},
        {"<</BaseVersion /x /ExtensionLevel 8>>", 3, "1.7", 8, true},
        {"<<>>", 0, "1.7", 0, true},
        {"<<>>", -1, "1.7", -1, true},
        {"", 3, "1.7", 3, true},
    };
    for (const auto& c : cases) {
        // An empty text leaves out the whole Extensions entry, so the last case has to create both
        // that dictionary and the ADBE one inside it.
        const std::string extensions =
            *c.declared != 0 ? std::string(" /Extensions <</ADBE ") + c.declared + ">>" : "";
        COpened file(File("1.7", extensions));
        ASSERT_TRUE(file.opened);
        file.document.SetMinimalExtensionLevel("ADBE", {1, 7}, c.level);
        const CObjectPtr catalog = file.document.GetCatalog();
        const CObjectPtr declaration = catalog->GetEntry("Extensions")->GetEntry("ADBE");
        ASSERT_NE(declaration, nullptr) << c.declared;
        // GetName is compared, so this also checks that a string such as (1.7) was turned into a
        // name.
        EXPECT_STREQ(declaration->GetEntry("BaseVersion")->GetName(), c.base) << c.declared << c.level;
        const CObjectPtr level = declaration->GetEntry("ExtensionLevel");
        // A missing level is read as -1, the table's sign for none, which keeps it apart from a
        // written 0.
        EXPECT_EQ(level != nullptr ? level->GetIntegerValue() : -1, c.written) << c.declared << c.level;
        // Extensions is held inline in these files, so the catalog is the numbered object that has
        // to carry the mark.
        EXPECT_EQ(catalog->IsDirty(), c.dirty) << c.declared << c.level;
    }
}

// A numbered Extensions dictionary is the container marked changed, not the
// catalog.
TEST(DocumentCompliance, ExtensionMarksItsNearestNumberedContainer) {
    // Extensions is object 3 here, so the change from level 1 to 5 belongs to an object with a
    // number of its own and the catalog's own entries stay the same.
    COpened file(File("1.7", " /Extensions 3 0 R", "<</ADBE <</BaseVersion /1.7 /ExtensionLevel 1>>>>"));
    ASSERT_TRUE(file.opened);
    file.document.SetMinimalExtensionLevel("ADBE", {1, 7}, 5);
    const CObjectPtr extensions = file.document.GetCatalog()->GetEntry("Extensions");
    EXPECT_TRUE(extensions->IsDirty());
    EXPECT_FALSE(file.document.GetCatalog()->IsDirty());
    EXPECT_EQ(extensions->GetEntry("ADBE")->GetEntry("ExtensionLevel")->GetIntegerValue(), 5);
}

// An updated file whose embedded files lost their last entry keeps Names
// without EmbeddedFiles; added files are written as a new tree.
TEST(DocumentEnd, EmbeddedFilesTreeIsStoredIntoNames) {
    // Names holds Dests beside EmbeddedFiles, so the test can tell removing one key from dropping
    // the whole dictionary. The last argument opens the file for update.
    COpened file(
        File("1.7", " /Names <</EmbeddedFiles <</Names [(a.txt) 3 0 R]>> /Dests <</x [3 0 R /Fit]>>>>",
             "<</Type /Filespec /F (a.txt)>>"),
        true);
    ASSERT_TRUE(file.opened);
    COutputNameTree& files = file.document.GetEmbeddedFilesTree();
    EXPECT_EQ(files.GetCount(), 1);
    // Reading the existing entries into the tree doesn't count as a change; the removal below is
    // the first one.
    EXPECT_FALSE(files.IsModified());
    EXPECT_TRUE(files.RemoveEntry(CString("a.txt")));
    file.document.SetModified(true);
    ASSERT_TRUE(file.document.Flush());
    // A later end of the document leaves what the first one wrote.
    file.document.SetModified(true);
    ASSERT_TRUE(file.document.Flush());
    ASSERT_TRUE(file.document.Close());

    // The written bytes are opened in a fresh document, so the checks see what reached the file
    // and not objects still held by the first document.
    COpened updated(file.Written());
    ASSERT_TRUE(updated.opened) << file.Written();
    const CObjectPtr names = updated.document.GetCatalog()->GetEntry("Names");
    ASSERT_NE(names, nullptr);
    // The key itself is gone; an empty tree left under it would fail here.
    EXPECT_EQ(names->GetEntry("EmbeddedFiles"), nullptr) << file.Written();
    EXPECT_NE(names->GetEntry("Dests"), nullptr);

    // The opposite start: this catalog has no Names, so storing the added entry has to create
    // Names as well as the tree.
    COpened added(File("1.7"), true);
    ASSERT_TRUE(added.opened);
    // A plain integer takes the place of a file specification; the tree stores it as it is, and
    // the value is easy to compare after reading back.
    EXPECT_TRUE(added.document.GetEmbeddedFilesTree().AddEntry(CString("b.txt"), new CIntegerObject(7)));
    added.document.SetModified(true);
    ASSERT_TRUE(added.document.Close());
    COpened reread(added.Written());
    ASSERT_TRUE(reread.opened);
    const CObjectPtr addedNames = reread.document.GetCatalog()->GetEntry("Names");
    ASSERT_NE(addedNames, nullptr);
    const CObjectPtr tree = addedNames->GetEntry("EmbeddedFiles");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(CNameTree(tree).Lookup(CString("b.txt"))->GetIntegerValue(), 7);
}

// Without the metadata layer the end of a document keeps the catalog's
// Metadata and the Info dictionary as they are.
TEST(DocumentEnd, MetadataAndInfoPassThrough) {
    CPdfBuilder builder("%PDF-1.7\n");
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /Metadata 3 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.Stream(3, "/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    builder.Object(4, "<</Title (Kept)>>");
    builder.XRefTable("/Size 5 /Root 1 0 R /Info 4 0 R");
    COpened file(builder.Text(), true);
    ASSERT_TRUE(file.opened);
    // Adding a page gives the update something real to write, so Metadata and Info are checked
    // after a rewrite and not in an untouched file.
    CObjectPtr page = file.document.GetPageTree()->CreatePage();
    // For the first page AddPage returns 2, so its result is not the page count, which reads back
    // as 1 below.
    ASSERT_EQ(file.document.GetPageTree()->AddPage(page, -1), 2);  // count + 1
    file.document.SetModified(true);
    ASSERT_TRUE(file.document.Close());
    COpened reread(file.Written());
    ASSERT_TRUE(reread.opened);
    EXPECT_EQ(reread.document.GetPageCount(), 1);
    EXPECT_NE(reread.document.GetCatalog()->GetEntry("Metadata"), nullptr);
    EXPECT_EQ(reread.document.GetFile()->GetInfo()->GetEntry("Title")->GetStringValue(), CString("Kept"));
}

TEST(DocumentEnd, DeclaredIsoExtensionIsWritten) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    // The conformance is set before Create, so it is known when the new file is made; read back,
    // the file answers ePDF20.
    document.SetCompliance(ePDF20);
    ASSERT_TRUE(
        document.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    // The extension is added by its enum value but looked up after reopening by base version 2.0
    // and level 32001, so the check rests on what was written. Close has to come first, as the end
    // of the document writes the declaration.
    document.GetStandardExtension()->AddIsoExtension(eExtension45874);
    ASSERT_TRUE(document.Close());
    output->Reset();
    COpened reread(Testing::ReadAll(output.Get()));
    ASSERT_TRUE(reread.opened);
    EXPECT_EQ(reread.document.GetClaimedCompliance(), ePDF20);
    EXPECT_TRUE(reread.document.GetStandardExtension()->ExistsIsoExtension({2, 0}, 32001));
}

}  // namespace
}  // namespace PDF
