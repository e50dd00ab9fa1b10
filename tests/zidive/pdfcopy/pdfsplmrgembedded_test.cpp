// Embedded and associated files of a merge: the plain files of a document,
// files added to an output under unique names, and the copy of an input's
// associated files and EmbeddedFiles tree, read back by the library, qpdf
// and pdfdetach; a tree whose kid names its root ends at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copier_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "splmrg_support.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

using Testing::CMerge;
using Testing::CPdfBuilder;

// Widens byte by byte, so it suits ASCII names. The step through unsigned char prevents sign
// extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
ZAZ::CBasicString<unsigned short> Wide(const std::string& text) {
    ZAZ::CBasicString<unsigned short> out;
    for (char c : text) out += static_cast<unsigned short>(static_cast<unsigned char>(c));
    return out;
}

// With associate left at -1 the file counts as a plain one; the tests pass 0 to have it listed in
// the catalog's AF.
ZAZ::CObjectPtr<CEmbeddedFile> TextFile(const std::string& name, const std::string& data,
                                        int associate = -1) {
    return CEmbeddedFile::Create(Testing::Memory(data), nullptr, Wide(name), associate, nullptr,
                                 Wide("text/plain"), nullptr, nullptr);
}

// The data of each embedded file of the inputs.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"a.txt", "alpha\n"}, {"b.txt", "beta\n"}, {"c.txt", "gamma\n"}};

// One page with a file attachment using b.txt; the catalog's AF lists
// c.txt. The EmbeddedFiles root (object 10) has one kid holding a, b and c,
// and rootEntries besides; object 12 is root.txt, for a root's own Names.
std::string WithFiles(const std::string& rootEntries = "") {
    CPdfBuilder pdf("%PDF-1.7\n");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 10 0 R >> /AF [15 0 R] >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] /Annots [4 0 R] >>");
    pdf.Object(4, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 5 5] /FS 14 0 R >>");
    // rootEntries follows the Kids entry, so a caller can add Names to the root or write another
    // Kids array that includes the root itself.
    pdf.Object(10, "<< /Kids [11 0 R] " + rootEntries + " >>");
    pdf.Object(11, "<< /Limits [(a) (c)] /Names [(a) 13 0 R (b) 14 0 R (c) 15 0 R] >>");
    // It shares stream 16 with a.txt, so only the key and the file name tell the two apart.
    pdf.Object(12, "<< /Type /Filespec /F (root.txt) /UF (root.txt) /EF << /F 16 0 R >> >>");
    for (int index = 0; index < 3; ++index) {
        const std::string& name = kFiles[index].first;
        // File specifications are objects 13 to 15 and their streams 16 to 18, in the order of
        // kFiles: b.txt, index 1, is object 14 with its data in 17. The references in AF, the
        // annotation and the Names array depend on this numbering.
        pdf.Object(13 + index, "<< /Type /Filespec /F (" + name + ") /UF (" + name + ") /EF << /F " +
                                   std::to_string(16 + index) + " 0 R >> /AFRelationship /Data >>");
        pdf.Stream(16 + index, "/Type /EmbeddedFile", kFiles[index].second);
    }
    // Size is one more than the highest object number, 18; numbers 5 to 9 are left unused.
    pdf.XRefTable("/Size 19 /Root 1 0 R");
    return pdf.Text();
}

// The suffix separates the files of different tests in one process. The caller removes the file.
std::string Saved(const std::string& bytes, const std::string& suffix) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn-embedded-" + std::to_string(getpid()) + suffix + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::vector<std::string> PlainNames(CSplMrgDocument* document) {
    std::vector<std::string> names;
    for (int index = 0; index < document->GetPlainEmbeddedFilesCount(); ++index) {
        const ZAZ::CObjectPtr<CEmbeddedFile> file = document->GetPlainEmbeddedFile(index);
        std::string name;
        // The name ends at a zero unit, and a null name gives an empty string. Narrowing each unit
        // to a char is enough for the ASCII names used here.
        for (const unsigned short* unit = file->GetFileName(); unit != nullptr && *unit != 0; ++unit)
            name += static_cast<char>(*unit);
        names.push_back(name);
    }
    return names;
}

TEST(SplMrgEmbeddedTest, PlainFilesLeaveOutAssociatedAndAttachedOnes) {
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(WithFiles());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(PlainNames(input), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(input->GetPlainEmbeddedFile(-1), nullptr);
    EXPECT_EQ(input->GetPlainEmbeddedFile(1), nullptr);
}

TEST(SplMrgEmbeddedTest, AddedFilesTakeUniqueNamesAndTheDocumentsAreInAF) {
    CMerge merge;
    ASSERT_TRUE(merge.Opened());
    CSplMrgOutputDocument* output = merge.Output();
    EXPECT_EQ(output->GetPlainEmbeddedFilesCount(), 0);
    for (int copy = 0; copy < 3; ++copy) {
        const ZAZ::CObjectPtr<CEmbeddedFile> file = TextFile("x", "data " + std::to_string(copy));
        ASSERT_TRUE(output->AddEmbeddedOrAssociatedFile(file));
        // The identifier still reads "x" even when the file is entered in the tree under another
        // key.
        EXPECT_EQ(std::string(file->GetIdentifier().ToStringView()), "x");
    }
    // An associated file goes to AF and is not counted as plain, so the count below stays at 3.
    ASSERT_TRUE(output->AddEmbeddedOrAssociatedFile(TextFile("doc.xml", "<a/>", 0)));
    EXPECT_EQ(output->GetPlainEmbeddedFilesCount(), 3);
    const CObjectPtr files = output->GetCatalog()->GetEntry("AF");
    ASSERT_TRUE(IsArray(files));
    EXPECT_EQ(files->GetSize(), 1);

    // Closing and reading back makes the remaining checks look at the written file instead of the
    // objects in memory.
    const std::string path = Saved(merge.CloseOutput(), "add");
    CMerge reopened;
    CSplMrgInputDocument* written = reopened.AddInput(Testing::ReadFileBytes(path));
    ASSERT_NE(written, nullptr);
    // All three keep the file name x; only their tree keys are made unique, as "x", "x (0)" and "x
    // (1)".
    EXPECT_EQ(PlainNames(written), (std::vector<std::string>{"x", "x", "x"}));
    for (const char* key : {"x", "x (0)", "x (1)", "doc.xml"})
        EXPECT_NE(written->GetEmbeddedFile(CString(key)), nullptr) << key;
    if (Testing::Succeeds("qpdf --version")) {
        const std::string listed = Testing::Output("qpdf --list-attachments '" + path + "'");
        for (const char* key : {"x ->", "x (0) ->", "x (1) ->", "doc.xml ->"})
            EXPECT_NE(listed.find(key), std::string::npos) << listed;
    }
    std::filesystem::remove(path);
}

// The keys of the output's EmbeddedFiles tree after copying the page and
// the embedded files of WithFiles(rootEntries).
std::vector<std::string> CopiedKeys(const std::string& rootEntries, bool copyUncopied,
                                    std::string* saved = nullptr) {
    // Failures come back as a single marker entry, so a failed comparison shows which stage went
    // wrong.
    CMerge merge;
    CSplMrgInputDocument* input = merge.AddInput(WithFiles(rootEntries));
    if (input == nullptr) return {"<no input>"};
    Fuzzing::CPageCopyDriver driver(input, merge.Output(), CSplMrgCopier::kCopyAnnotations);
    // The pages must be copied first: with copyUncopied false, only files that are already in the
    // output get a key. Here b.txt arrives with the annotation, which is why the driver copies
    // annotations.
    if (!driver.CopyAll() || !driver.CopyEmbeddedFiles(copyUncopied)) return {"<refused>"};
    const std::string bytes = merge.Close();
    CMerge reopened;
    CSplMrgInputDocument* output = reopened.AddInput(bytes);
    if (output == nullptr) return {"<unreadable>"};
    if (saved != nullptr) *saved = bytes;
    std::vector<std::string> keys;
    // Probing in a fixed order makes the result comparable whatever the order of the tree. A key
    // missing from this list would go unnoticed.
    for (const char* key : {"a", "b", "c", "root"})
        if (output->GetEmbeddedFile(CString(key)) != nullptr) keys.push_back(key);
    // AF is not a tree key; it is appended to report that the output's catalog has the array.
    if (IsArray(Entry(output->GetCatalog(), "AF"))) keys.push_back("AF");
    return keys;
}

TEST(SplMrgEmbeddedTest, CopiedTreesReadOnlyKidsAndWhatWasCopiedBefore) {
    // The root has both Kids and Names; only the kids are read, so "root" is not among the keys.
    EXPECT_EQ(CopiedKeys("/Names [(root) 12 0 R]", true), (std::vector<std::string>{"a", "b", "c", "AF"}));
    // Without uncopied files a.txt is left out, since neither the page nor AF refers to it.
    EXPECT_EQ(CopiedKeys("", false), (std::vector<std::string>{"b", "c", "AF"}));
    // A kid naming its root is read once.
    EXPECT_EQ(CopiedKeys("/Names [(root) 12 0 R] /Kids [11 0 R 10 0 R]", true),
              (std::vector<std::string>{"a", "b", "c", "AF"}));
}

TEST(SplMrgEmbeddedTest, DetachedFilesAreTheInputsBytes) {
    if (!Testing::Succeeds("command -v pdfdetach")) GTEST_SKIP() << "needs pdfdetach";
    std::string bytes;
    // The four entries are the keys a, b and c plus the AF marker.
    ASSERT_EQ(CopiedKeys("", true, &bytes).size(), 4u);
    const std::string path = Saved(bytes, "detach");
    const std::filesystem::path folder = path + ".files";
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(Testing::Succeeds("pdfdetach -saveall -o '" + folder.string() + "' '" + path + "'"));
    // pdfdetach saves under the file names, so each file is looked up by the name in kFiles, not
    // by its tree key.
    for (const auto& [name, data] : kFiles)
        EXPECT_EQ(Testing::ReadFileBytes((folder / name).string()), data) << name;
    std::filesystem::remove_all(folder);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
