/*
 * Tests how file specifications choose, write and resolve names, and how a document lists, sorts,
 * adds and stores the files embedded in it. The reading tests build a PDF as text, open it from
 * memory through COpened and load the listed specifications into CEmbeddedFile objects. The
 * writing tests run a CCreator over a memory stream, and those that read the result back close the
 * creator and rewind the stream first. The last group exchanges files with qpdf, pdftk, pdfdetach
 * and pikepdf, and leaves out the checks whose tool is not installed.
 */
#include "zidive/document/pdfembeddedfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "hang_bound.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using CUTF16 = ZAZ::CBasicString<unsigned short>;
using Testing::CPdfBuilder;

// Keeps the low byte of each unit, so it is exact only up to U+00FF: U+00E9 becomes the byte E9,
// while U+0141 would become 'A'.
std::string Narrow(const CUTF16& text) {
    std::string out;
    for (unsigned long i = 0; i < text.size(); ++i) out += static_cast<char>(text[i]);
    return out;
}

CUTF16 Wide(const std::string& text) {
    CUTF16 out;
    // The step through unsigned char matters where char is signed: '\xE9' would otherwise be
    // sign-extended to 0xFFE9 instead of 0x00E9.
    for (char c : text) out += static_cast<unsigned short>(static_cast<unsigned char>(c));
    return out;
}

// The name GetFileName gives, or "<false>".
std::string FileNameOf(const CFileSpec& spec, const char* key = nullptr) {
    CUTF16 name;
    // The marker keeps a refused lookup apart from one that succeeds with an empty name.
    return spec.GetFileName(name, key) ? Narrow(name) : "<false>";
}

// One lookup: the specification as PDF text, the key asked for (null for none), the expected name
// or "<false>", and whether the name counts as relative.
struct NameCase {
    const char* spec;
    const char* key;
    const char* fileName;
    bool relative;
};

class FileSpecNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileSpecNames, ChoosesTheNameInLookupOrder) {
    Testing::CFakeFile file;
    const CFileSpec spec(Testing::ParseText(GetParam().spec, &file));
    EXPECT_EQ(FileNameOf(spec, GetParam().key), GetParam().fileName);
    // Checked apart from the name, as the two answers are independent: <</UF 5>> yields no name
    // and still counts as relative.
    EXPECT_EQ(spec.IsRelative(GetParam().key), GetParam().relative);
}

// With both F and UF present, no key gives UF and the key "F" gives F; a key that is absent, such
// as Mac, falls back to UF. In the last case the string's first byte is FE, not '/', so it counts
// as relative although it decodes to "/a".
INSTANTIATE_TEST_SUITE_P(Specs, FileSpecNames,
                         ::testing::Values(NameCase{"(sub/a.pdf)", nullptr, "sub/a.pdf", true},
                                           NameCase{"<</DOS (C.PDF)>>", nullptr, "C.PDF", true},
                                           NameCase{"<</F (/f.pdf) /UF (u.pdf)>>", nullptr, "u.pdf", true},
                                           NameCase{"<</F (/f.pdf) /UF (u.pdf)>>", "F", "/f.pdf", false},
                                           NameCase{"<</UF (u.pdf)>>", "Mac", "u.pdf", true},
                                           NameCase{"<</FS /URL /UF (http://h/x.pdf)>>", nullptr,
                                                    "http://h/x.pdf", false},
                                           NameCase{"<</FS /URL /UF (x/y.pdf)>>", nullptr, "x/y.pdf", true},
                                           // Another file system: the name is read but not used.
                                           NameCase{"<</FS /NFS /UF (/a.pdf)>>", nullptr, "<false>", false},
                                           NameCase{"<</UF 5>>", nullptr, "<false>", true},
                                           // UTF-16 names decode, and count as relative by their bytes.
                                           NameCase{"<</UF <FEFF002F0061>>>", nullptr, "/a", true}));

TEST(FileSpec, ReadsEmbeddedStreamDescriptionAndRelationship) {
    Testing::CFakeFile file;
    // The numbers 7 and 8 take the place of streams, so that the result tells which EF entry was
    // picked.
    const CFileSpec spec(
        Testing::ParseText("<</F (a) /EF <</F 7 /DOS 8>> /Desc <FEFF00E9> /AFRelationship /Data>>", &file));
    EXPECT_EQ(spec.GetEmbeddedFile(nullptr)->GetIntegerValue(), 7);
    // Unlike the lookup of names, a key that EF lacks does not fall back to F.
    EXPECT_EQ(spec.GetEmbeddedFile("UF"), nullptr);
    EXPECT_EQ(spec.GetEmbeddedFile("DOS")->GetIntegerValue(), 8);
    CUTF16 description;
    EXPECT_TRUE(spec.GetDescription(description));
    // The leading FEFF is the byte order mark and is not part of the text, which leaves the single
    // unit 00E9.
    EXPECT_EQ(description.size(), 1u);
    EXPECT_EQ(description[0ul], 0xE9);
    EXPECT_STREQ(spec.GetAFRelationship(), "Data");

    // A specification may be a bare string, which has no entries to look in; both getters answer
    // null.
    const CFileSpec plain(Testing::ParseText("(a)", &file));
    EXPECT_EQ(plain.GetEmbeddedFile(nullptr), nullptr);
    EXPECT_EQ(plain.GetAFRelationship(), nullptr);
}

// The keys of a dictionary in order.
std::string Keys(const CObjectPtr& dictionary) {
    // A space follows each key, the last one too, which is why the expected strings below end in a
    // space.
    std::string keys;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        keys += std::string(dictionary->GetKey(p)) + " ";
    return keys;
}

// The same specification is renamed again and again, so each expected key list also shows that
// entries of the previous form are gone.
TEST(FileSpec, SetFileNameWritesTheFormOfThePlatform) {
    CFileSpec spec(nullptr, nullptr);
    EXPECT_TRUE(spec.SetFileName(Wide("https://h/a.pdf"), nullptr));
    EXPECT_EQ(Keys(spec.GetObject()), "Type FS UF F ");
    EXPECT_TRUE(spec.IsUrl());
    // FS was written for the URL before; had it stayed, the plain name would still be read as a
    // URL.
    EXPECT_TRUE(spec.SetFileName(Wide("a.pdf"), nullptr));
    EXPECT_EQ(Keys(spec.GetObject()), "Type UF F ");
    EXPECT_TRUE(spec.SetFileName(Wide("/a.pdf"), "UNIX"));
    EXPECT_EQ(Keys(spec.GetObject()), "Type UNIX UF F ");
    EXPECT_EQ(FileNameOf(spec, "UNIX"), "/a.pdf");
    EXPECT_EQ(FileNameOf(spec), "/a.pdf");  // readers that look for UF or F find it too
    const CObjectPtr kept = spec.GetObject();
    // A refused name must leave the specification as it was; comparing the pointers also rules out
    // that an equal copy was put in its place.
    EXPECT_FALSE(spec.SetFileName(Wide("a.pdf"), "Mac"));
    EXPECT_EQ(spec.GetObject(), kept);
}

// One call of SetFileName under the given platform's rules. The platform is the key asked for,
// null for none; stored is the name expected back, left empty where the call is refused.
struct PlatformNameCase {
    const TFileSpecPlatform& native;
    const char* name;
    const char* platform;
    const char* keys;  // empty: refused
    const char* stored;
};

// Both platforms' rules, whichever the build is for: the Mac form turns the
// ':' of native names into '/', under its own key, UF and F alike, and
// leaves URLs alone.
TEST(FileSpec, PlatformRulesNameNativeFiles) {
    const PlatformNameCase cases[] = {
        {kUnixFileSpecPlatform, "a:b/c.pdf", "UNIX", "Type UNIX UF F ", "a:b/c.pdf"},
        {kUnixFileSpecPlatform, "a:b/c.pdf", nullptr, "Type UF F ", "a:b/c.pdf"},
        {kUnixFileSpecPlatform, "a.pdf", "Mac", "", ""},
        {kMacFileSpecPlatform, "Disk:Folder:a.pdf", "Mac", "Type Mac UF F ", "Disk/Folder/a.pdf"},
        {kMacFileSpecPlatform, "Disk:Folder:a.pdf", nullptr, "Type UF F ", "Disk/Folder/a.pdf"},
        {kMacFileSpecPlatform, "http://h:8080/a.pdf", nullptr, "Type FS UF F ", "http://h:8080/a.pdf"},
        {kMacFileSpecPlatform, "a.pdf", "UNIX", "", ""},
    };
    for (const PlatformNameCase& c : cases) {
        CFileSpec spec(nullptr, nullptr);
        // Taken before the call, so that a refusal can be shown to keep the very same object.
        const CObjectPtr before = spec.GetObject();
        const bool set = spec.SetFileName(Wide(c.name), c.platform, c.native);
        // The first character of keys is the terminator exactly when the case expects a refusal.
        EXPECT_EQ(set, *c.keys != 0) << c.name;
        if (!set) {
            EXPECT_EQ(spec.GetObject(), before) << c.name;
            continue;
        }
        EXPECT_EQ(Keys(spec.GetObject()), c.keys) << c.name;
        EXPECT_EQ(FileNameOf(spec), c.stored) << c.name;
        // Without a platform key there is no entry of its own to read; UF and F were covered by
        // the key list and the lookup above.
        if (c.platform != nullptr) {
            EXPECT_EQ(FileNameOf(spec, c.platform), c.stored) << c.name;
        }
    }
}

// A name, the file it is relative to, and the name expected after resolving.
struct ResolveCase {
    const char* own;
    const char* base;
    const char* resolved;
};

class FileSpecResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(FileSpecResolve, CompletesRelativeNamesFromTheBase) {
    CFileSpec own(Wide(GetParam().own), nullptr);
    const CFileSpec base(Wide(GetParam().base), nullptr);
    // True is expected for the absolute name as well, where nothing has to be completed.
    EXPECT_TRUE(own.ResolveAgainstBase(base));
    // Both entries have to be rewritten, or readers that prefer F and readers that prefer UF would
    // open different files.
    EXPECT_EQ(FileNameOf(own, "UF"), GetParam().resolved);
    EXPECT_EQ(FileNameOf(own, "F"), GetParam().resolved);
}

// The base's last part is dropped before joining: "/data/in/doc.pdf" leaves "/data/in/", and
// "../x.pdf" then climbs one folder to "/data/x.pdf". A base without a folder adds nothing.
INSTANTIATE_TEST_SUITE_P(Paths, FileSpecResolve,
                         ::testing::Values(ResolveCase{"att/x.pdf", "/data/in/doc.pdf", "/data/in/att/x.pdf"},
                                           ResolveCase{"../x.pdf", "/data/in/doc.pdf", "/data/x.pdf"},
                                           ResolveCase{"att/x.pdf", "doc.pdf", "att/x.pdf"},
                                           ResolveCase{"/abs/x.pdf", "/data/doc.pdf", "/abs/x.pdf"}));

TEST(FileSpec, ResolvingAgainstAUrlMarksTheSpecificationAUrl) {
    CFileSpec own(Wide("/abs/x.pdf"), nullptr);
    EXPECT_TRUE(own.ResolveAgainstBase(CFileSpec(Wide("http://h/doc.pdf"), nullptr)));
    EXPECT_TRUE(own.IsUrl());
    // Called again on the specification already changed above, with an explicit null as second
    // argument, it is refused.
    EXPECT_FALSE(own.ResolveAgainstBase(CFileSpec(Wide("http://h/doc.pdf"), nullptr), nullptr));
}

// A file with an EmbeddedFiles tree whose kids run in a cycle and down a
// chain too deep to follow, annotations naming files (one also in the tree,
// one without data, one a page), and files associated with the catalog and
// pages.
std::string HostileDocument() {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles 10 0 R>> /AF [21 0 R]>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>");
    // Object 4 is the second page, not a file specification; the test checks that naming it as FS
    // does it no harm.
    builder.Object(3, "<</Type /Page /Parent 2 0 R /Annots [<</FS 22 0 R>> <</FS 4 0 R>>] /AF [22 0 R]>>");
    // The first annotation's file has no EF, hence no data, and is not listed. The second one
    // names object 23.
    builder.Object(4,
                   "<</Type /Page /Parent 2 0 R /Annots [<</FS <</F (nodata)>>>> <</FS 23 0 R>>]"
                   " /AF [21 0 R 22 0 R]>>");
    // The root names itself, a leaf, a node that leads back to the root, and the start of the
    // chain.
    builder.Object(10, "<</Kids [10 0 R 11 0 R 12 0 R 100 0 R]>>");
    // The names are out of order on purpose of the check: "big" stands before "a", yet the list
    // has to come out by file name.
    builder.Object(11, "<</Names [(big) 21 0 R (a) 22 0 R]>>");
    builder.Object(12, "<</Kids [10 0 R]>>");
    // Objects 100 to 299 are 200 nodes with a single kid each, which end at the leaf 300.
    for (int n = 100; n < 300; ++n) builder.Object(n, "<</Kids [" + std::to_string(n + 1) + " 0 R]>>");
    builder.Object(300, "<</Names [(lost) 23 0 R]>>");
    builder.Object(21, "<</F (big.bin) /EF <</F 31 0 R>>>>");
    builder.Object(22, "<</UF (a.txt) /EF <</F 32 0 R>>>>");
    builder.Object(23, "<</F (note.txt) /Desc (n) /EF <</F 33 0 R>>>>");
    // In a PDF name #2F is an escaped '/', so this reads as application/octet-stream. The size of
    // 3 * 2^30 bytes is beyond a signed 32-bit integer, and the stream itself is empty.
    builder.Stream(31, "/Subtype /application#2Foctet-stream /Params <</Size 3221225472>>", "");
    builder.Stream(32, "/Params <</Size 3 /CheckSum (sum)>>", "abc");
    builder.Stream(33, "/Subtype /text#2Fplain", "note");
    // Size is one more than the highest object number, 300.
    builder.XRefTable("/Size 301 /Root 1 0 R");
    return builder.Text();
}

// A document opened from text in memory. The stream is declared ahead of the document so that it
// is destroyed after it; keep that order, as the document reads from it.
struct COpened {
    explicit COpened(const std::string& text) : stream(Testing::Memory(text)) {
        // Runs after the member initializers, so it replaces the false that opened starts with.
        // Tests check the flag themselves.
        opened = document.Open(stream, CTextString(), true);
    }
    CByteStreamPtr stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

ZAZ::CObjectPtr<CEmbeddedFile> Loaded(CDocument& document, int index) {
    ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
    // A fatal assertion cannot be used in a function that returns a value, so after a failed load
    // the caller goes on with the file as it is.
    EXPECT_TRUE(file->Load(document.GetEmbeddedFileNo(index).Get(), &document));
    return file;
}

TEST(DocumentFiles, HostileTreesAndAnnotationsListEachFileOnce) {
    COpened opened(HostileDocument());
    ASSERT_TRUE(opened.opened);
    CDocument& document = opened.document;
    // The tree's two files (the one past the chain is not reached) and the
    // annotation's note; the annotation naming a.txt again adds nothing.
    ASSERT_EQ(document.GetEmbeddedFilesCount(), 3);
    // Indices run from 0 to count - 1; one step outside at either end gives null.
    EXPECT_EQ(document.GetEmbeddedFileNo(-1), nullptr);
    EXPECT_EQ(document.GetEmbeddedFileNo(3), nullptr);

    // By file name.
    const ZAZ::CObjectPtr<CEmbeddedFile> a = Loaded(document, 0);
    EXPECT_EQ(Narrow(a->GetFileName()), "a.txt");
    EXPECT_STREQ(a->GetMimeType(), "");  // no Subtype: no default either
    EXPECT_EQ(a->GetCheckSum().ToStringView(), "sum");
    // The association is -1 for none, 0 for the document itself and otherwise a page number
    // counted from 1. Both pages have object 22 in their AF arrays.
    EXPECT_EQ(a->GetAssociate(), 2);  // the last page listing it
    EXPECT_TRUE(a->GetUsedInAnnot());

    const ZAZ::CObjectPtr<CEmbeddedFile> big = Loaded(document, 1);
    EXPECT_EQ(Narrow(big->GetFileName()), "big.bin");
    EXPECT_EQ(big->GetAssociate(), 0);  // the catalog wins over page 2
    EXPECT_FALSE(big->GetUsedInAnnot());
    // Its size of 3 GiB is kept whole when the empty data is written again.
    big->SetModDate(big->GetModDate());
    const CObjectPtr stored(big->StoreEmbeddedFile(&document));
    // Compared as a 64-bit value: held in a signed 32-bit integer the size would show as
    // -1073741824.
    EXPECT_EQ(Entry(Entry(stored, "Params"), "Size")->Tell(), 3221225472LL);

    const ZAZ::CObjectPtr<CEmbeddedFile> note = Loaded(document, 2);
    EXPECT_EQ(Narrow(note->GetFileName()), "note.txt");
    EXPECT_STREQ(note->GetMimeType(), "text/plain");
    EXPECT_TRUE(note->GetUsedInAnnot());
    // Object 23 is named by an annotation but stands in no AF array, and the one does not imply
    // the other.
    EXPECT_EQ(note->GetAssociate(), -1);
    EXPECT_EQ(Testing::ReadAll(note->GetStream()), "note");

    // A page named as FS is marked as an annotation's file, nothing more:
    // its page object still belongs to the document.
    EXPECT_TRUE(document.IsAnnotationFileSpec(document.GetPageTree()->GetPage(2).Get()));
    // The page's user data must still point to the document after the annotations were gone
    // through.
    EXPECT_EQ(document.GetPageTree()->GetPage(2)->GetUserData(), &document);
}

// 10,000 pages, each with a file attachment annotation and an AF array naming
// its own file, which the EmbeddedFiles tree (100 kids of 100 names) lists
// too; a last kid of the tree starts a chain of 100,000 kids.
std::string ManyAttachments(int pages) {
    // Each kind of object has its own range of numbers: page nodes from 100, tree nodes from 300,
    // pages from 1000, specifications from 20000, the data at 40000 and the chain from 100000. The
    // pages would run into the specifications above 19,000 of them.
    constexpr int kFanOut = 100;
    constexpr int kPageNodes = 100, kFirstPage = 1000, kFirstSpec = 20000, kFirstTreeNode = 300;
    constexpr int kData = 40000, kChain = 100000, kChainLength = 100000;
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles 3 0 R>>>>");
    std::string treeKids, pageKids;
    // One turn makes a page node and the tree node with the same hundred files; 10,000 pages take
    // 100 turns.
    for (int node = 0; node * kFanOut < pages; ++node) {
        std::string names, kids;
        const int first = node * kFanOut;
        // The minimum serves a last node that is not full: with 150 pages, node 1 runs from 100 to
        // 149 and its Count is 50.
        const int last = std::min(pages, first + kFanOut) - 1;
        char low[16], high[16];
        std::snprintf(low, sizeof low, "f%05d", first);
        std::snprintf(high, sizeof high, "f%05d", last);
        for (int i = first; i <= last; ++i) {
            char name[16];
            // The padding to five digits makes the byte order of the names the order of the
            // numbers, f00002 before f00010. The name tree needs sorted names, and the test needs
            // file i to belong to page i + 1.
            std::snprintf(name, sizeof name, "f%05d", i);
            const std::string spec = std::to_string(kFirstSpec + i) + " 0 R";
            const std::string page = std::to_string(kFirstPage + i);
            names += std::string("(") + name + ") " + spec + " ";
            kids += page + " 0 R ";
            // The annotation and the AF array both name the page's own specification, so each file
            // is met three times: in the tree, in an annotation and in an association.
            builder.Object(kFirstPage + i, "<</Type /Page /Parent " + std::to_string(kPageNodes + node) +
                                               " 0 R /Annots [<</Subtype /FileAttachment /FS " + spec +
                                               ">>] /AF [" + spec + "]>>");
            // All the specifications share one data stream, which keeps the text small while the
            // number of files stays large.
            builder.Object(kFirstSpec + i, std::string("<</F (") + name +
                                               ".txt) /AFRelationship /Data /EF <</F " +
                                               std::to_string(kData) + " 0 R>>>>");
        }
        // Limits holds the first and the last name of the leaf, by which a lookup can skip whole
        // nodes.
        builder.Object(kFirstTreeNode + node,
                       "<</Names [" + names + "] /Limits [(" + low + ") (" + high + ")]>>");
        builder.Object(kPageNodes + node, "<</Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " +
                                              std::to_string(last - first + 1) + ">>");
        treeKids += std::to_string(kFirstTreeNode + node) + " 0 R ";
        pageKids += std::to_string(kPageNodes + node) + " 0 R ";
    }
    builder.Object(2, "<</Type /Pages /Kids [" + pageKids + "] /Count " + std::to_string(pages) + ">>");
    // Makes 100,000 links, objects 100000 to 199999; the last of them points to the leaf 200000
    // written next.
    for (int link = kChain; link < kChain + kChainLength; ++link)
        builder.Object(link, "<</Kids [" + std::to_string(link + 1) + " 0 R]>>");
    builder.Object(kChain + kChainLength, "<</Names [(lost) " + std::to_string(kFirstSpec) + " 0 R]>>");
    // The chain comes last, behind the nodes that hold the real names.
    builder.Object(3, "<</Kids [" + treeKids + std::to_string(kChain) + " 0 R]>>");
    builder.Stream(kData, "/Type /EmbeddedFile /Subtype /text#2Fplain", "shared");
    builder.XRefTable("/Size " + std::to_string(kChain + kChainLength + 1) + " /Root 1 0 R");
    return builder.Text();
}

// The list and the associations are made once, not per file or per page:
// listing, loading and associating every file stays well within the bound
// of the hostile-input tests under the sanitizers.
TEST(DocumentFiles, TenThousandAttachmentsOverTenThousandPages) {
    constexpr int kPages = 10000;
    const std::string text = ManyAttachments(kPages);
    // Taken after the text is built, so only the library's work counts against the bound.
    const auto start = std::chrono::steady_clock::now();
    COpened opened(text);
    ASSERT_TRUE(opened.opened);
    ASSERT_EQ(opened.document.GetEmbeddedFilesCount(), kPages);
    for (int index = 0; index < kPages; ++index) {
        ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
        // Fatal checks end the test at the first bad file instead of reporting thousands of them.
        ASSERT_TRUE(file->Load(opened.document.GetEmbeddedFileNo(index).Get(), &opened.document)) << index;
        // Holds because the list is in the order of the names, which is that of the pages: index 0
        // is f00000.txt on page 1.
        ASSERT_EQ(file->GetAssociate(), index + 1) << index;
        ASSERT_TRUE(file->GetUsedInAnnot()) << index;
    }
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

// A document without pages whose EmbeddedFiles tree holds names and whose
// catalog has the collection; files adds the objects from 3 up to size - 1.
std::string FilesDocument(const std::string& names, const std::string& collection, int size,
                          const std::function<void(CPdfBuilder&)>& files) {
    CPdfBuilder builder;
    // The name tree is written directly into the catalog as a single leaf; names is the inside of
    // its array, pairs of a key and a reference.
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /Names <</EmbeddedFiles <</Names [" + names +
                          "]>>>> /Collection " + collection + ">>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    // The callback has to run before the cross-reference table is written, as the table follows
    // the objects.
    files(builder);
    builder.XRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
    return builder.Text();
}

// A collection dictionary and the expected order, written as the first letters of the file names.
struct SortCase {
    const char* collection;
    const char* order;
    bool notANumber = false;  // b.txt's N2 becomes NaN
};

class DocumentFilesSort : public ::testing::TestWithParam<SortCase> {};

// Three files with collection items: c.txt (N 2, S "x"), a.txt (N 1),
// b.txt (N 2, S "a", N2 3).
TEST_P(DocumentFilesSort, OrdersAsTheCollectionAsks) {
    COpened opened(FilesDocument(
        "(1) 11 0 R (2) 12 0 R (3) 13 0 R", GetParam().collection, 21, [](CPdfBuilder& builder) {
            // The CI values are what the collection sorts by. Only a.txt has no S, and b.txt and
            // c.txt share N 2, which makes a tie.
            builder.Object(11, "<</F (c.txt) /EF <</F 20 0 R>> /CI <</N 2 /S (x) /N2 1>>>>");
            builder.Object(12, "<</F (a.txt) /EF <</F 20 0 R>> /CI <</N 1 /N2 2>>>>");
            builder.Object(13, "<</F (b.txt) /EF <</F 20 0 R>> /CI <</N 2 /S (a) /N2 3>>>>");
            builder.Stream(20, "", "x");
        }));
    ASSERT_TRUE(opened.opened);
    // PDF text has no way to write NaN, so the value is put into the opened document. That must
    // come before the loop below first asks for the list. The tree key "3" belongs to b.txt.
    if (GetParam().notANumber)
        opened.document.GetEmbeddedFile(CString("3"))
            ->GetEntry("CI")
            ->AddEntry("N2", new CRealObject(std::nan("")));
    std::string order;
    for (int i = 0; i < opened.document.GetEmbeddedFilesCount(); ++i) {
        CUTF16 name;
        CFileSpec(opened.document.GetEmbeddedFileNo(i)).GetFileName(name, nullptr);
        order += Narrow(name).substr(0, 1);
    }
    EXPECT_EQ(order, GetParam().order);
}

// Sorting by N puts a.txt (1) first and settles the tie of b.txt and c.txt by file name, giving
// "abc". By S, a.txt without the field leads, then "a" of b.txt and "x" of c.txt. By N2 the values
// 1, 2 and 3 give "cab".
INSTANTIATE_TEST_SUITE_P(
    Collections, DocumentFilesSort,
    ::testing::Values(
        SortCase{"<<>>", "abc"}, SortCase{"<</Sort <</A false>>>>", "cba"},
        SortCase{"<</Schema <</N <</Subtype /N>> /S <</Subtype /S>>>> /Sort <</S /N>>>>", "abc"},
        // Descending reverses the ties too.
        SortCase{"<</Schema <</N <</Subtype /N>>>> /Sort <</S [/N /F] /A [false]>>>>", "cba"},
        // Files without the text field come first.
        SortCase{"<</Schema <</S <</Subtype /S>>>> /Sort <</S /S>>>>", "abc"},
        SortCase{"<</Schema <</S <</Subtype /S>>>> /Sort <</S /S /A false>>>>", "cba"},
        SortCase{"<</Schema <</N2 <</Subtype /N>>>> /Sort <</S /N2>>>>", "cab"},
        // What is not a number goes last, either way round.
        SortCase{"<</Schema <</N2 <</Subtype /N>>>> /Sort <</S /N2>>>>", "cab", true},
        SortCase{"<</Schema <</N2 <</Subtype /N>>>> /Sort <</S /N2 /A false>>>>", "bac", true}));

ZAZ::CObjectPtr<CEmbeddedFile> TextFile(const std::string& name, const std::string& data,
                                        int associate = -1) {
    // The date is fixed, not the current time, so a test can make a second file just to learn
    // which date to expect.
    CDate date;
    date.Set(2024, 3, 5, 14, 7, 9, -1, 60);
    return CEmbeddedFile::Create(Testing::Memory(data), nullptr, Wide(name), associate, nullptr,
                                 Wide("text/plain"), Wide("about " + name), &date);
}

// Adding a file to a document sets this key, and it need not equal the file name.
std::string Key(const ZAZ::CObjectPtr<CEmbeddedFile>& file) {
    return std::string(file->GetIdentifier().ToStringView());
}

// A new document of that version written to output.
bool CreateInto(CCreator& creator, const ZAZ::CObjectPtr<ZAZ::CMemoryStream>& output,
                TPDFCompliance version) {
    // The version decides what happens to associations later: the tests below see them dropped
    // with ePDF17 and kept with ePDF20. The output is handed over as a plain pointer, and callers
    // declare it ahead of the creator so that it lives longer.
    creator.SetCompliance(version);
    return creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false);
}

// Written into a file, the names of both platforms' rules (with letters
// beyond ASCII) are read by qpdf and pikepdf under UF, F and the platform key.
TEST(FileSpec, PlatformNamesReadByPeers) {
    if (!Testing::Succeeds("command -v qpdf") || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "peers missing";
    // The ':' also ends the hex escape; a letter from a to f in that place would be read as part
    // of it.
    const CUTF16 name = Wide("Disk:Caf\xE9:a.pdf");
    CFileSpec onUnix(nullptr, nullptr), onMac(nullptr, nullptr);
    // The rules are passed explicitly, so both forms are written whatever platform the test runs
    // on.
    ASSERT_TRUE(onUnix.SetFileName(name, "UNIX", kUnixFileSpecPlatform));
    ASSERT_TRUE(onMac.SetFileName(name, "Mac", kMacFileSpecPlatform));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    {
        CCreator creator(nullptr);
        ASSERT_TRUE(CreateInto(creator, output, ePDF17));
        CObjectPtr specs(new CArrayObject());
        // The Unix form goes first; the expected output below depends on this order.
        specs->Add(onUnix.GetObject());
        specs->Add(onMac.GetObject());
        creator.GetCatalog()->AddEntry("Specs", specs);
        ASSERT_TRUE(creator.Close());
    }
    // Writing left the stream at its end, so it has to be rewound before it is read.
    output->Reset();
    const std::filesystem::path pdf = std::filesystem::path(::testing::TempDir()) / "platform-names.pdf";
    const std::string bytes = Testing::ReadAll(output.Get());
    Testing::SaveFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + pdf.string() + "' >/dev/null"));
    const std::string json = Testing::Output("qpdf --json --json-key=qpdf '" + pdf.string() + "'");
    for (const char* key : {"\"/UF\"", "\"/F\"", "\"/UNIX\"", "\"/Mac\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    // The escape turns the accented letter into plain \xe9, so the result does not depend on the
    // encoding of Python's output. Keys that a specification lacks print nothing, which leaves
    // three lines for each.
    const std::string read = Testing::RunPython(
        "import pikepdf, sys\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "for spec in pdf.Root.Specs:\n"
        "    for key in ('/UF', '/F', '/UNIX', '/Mac'):\n"
        "        if key in spec: print(key, str(spec[key]).encode('unicode_escape').decode())\n",
        "'" + pdf.string() + "'");
    EXPECT_EQ(read,
              "/UF Disk:Caf\\xe9:a.pdf\n/F Disk:Caf\\xe9:a.pdf\n/UNIX Disk:Caf\\xe9:a.pdf\n"
              "/UF Disk/Caf\\xe9/a.pdf\n/F Disk/Caf\\xe9/a.pdf\n/Mac Disk/Caf\\xe9/a.pdf\n");
}

// Files added before and after the document is first stored all read back
// with their data, names, dates and keys; associated files need PDF 2.0.
TEST(DocumentFiles, AddedFilesReadBackAfterEachStore) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    {
        CCreator creator(nullptr);
        ASSERT_TRUE(CreateInto(creator, output, ePDF17));
        // Three files share the name a.txt, but the tree needs distinct keys: the second becomes
        // "a.txt (0)" and the third "a.txt (1)".
        const auto first = TextFile("a.txt", "first", 0);
        const auto second = TextFile("a.txt", "second");
        const auto third = TextFile("a.txt", "third");
        const auto folder = TextFile("b.pdf", "%PDF");
        ASSERT_TRUE(creator.AddEmbeddedFile(first, 0));
        ASSERT_TRUE(creator.AddEmbeddedFile(first, 0));  // added before: nothing happens
        ASSERT_TRUE(creator.AddEmbeddedFile(second, 0));
        // The second argument shows up in the key as the prefix "<7>"; with 0 there is no prefix.
        ASSERT_TRUE(creator.AddEmbeddedFile(folder, 7));
        EXPECT_EQ(Key(first), "a.txt");
        EXPECT_EQ(Key(second), "a.txt (0)");
        EXPECT_EQ(Key(folder), "<7>b.pdf");
        EXPECT_EQ(first->GetAssociate(), -1);  // PDF 1.7: no AF
        EXPECT_EQ(creator.GetCatalog()->GetEntry("AF"), nullptr);
        // Stores the document halfway. The third file, added afterwards, must still take account
        // of the keys already written.
        ASSERT_TRUE(creator.Flush());
        ASSERT_TRUE(creator.AddEmbeddedFile(third, 0));
        EXPECT_EQ(Key(third), "a.txt (1)");
        EXPECT_TRUE(creator.Close());
    }
    output->Reset();
    COpened reread(Testing::ReadAll(output.Get()));
    ASSERT_TRUE(reread.opened);
    // Four, not five: adding the first file a second time made no new entry.
    ASSERT_EQ(reread.document.GetEmbeddedFilesCount(), 4);
    std::vector<std::string> data;
    // Looked up by key, since three of the files have the same name and an index would not tell
    // them apart.
    for (const char* key : {"a.txt", "a.txt (0)", "a.txt (1)", "<7>b.pdf"}) {
        ZAZ::CObjectPtr<CEmbeddedFile> file(new CEmbeddedFile());
        ASSERT_TRUE(file->Load(reread.document.GetEmbeddedFile(CString(key)).Get(), &reread.document)) << key;
        data.push_back(Testing::ReadAll(file->GetStream()));
        EXPECT_STREQ(file->GetMimeType(), "text/plain");
        // The second file serves only as the source of the fixed date.
        EXPECT_EQ(file->GetModDate().GetTime(), TextFile("x", "")->GetModDate().GetTime());
    }
    EXPECT_EQ(data, (std::vector<std::string>{"first", "second", "third", "%PDF"}));
}

TEST(DocumentFiles, AssociationsNeedAnExistingTarget) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    CCreator creator(nullptr);
    ASSERT_TRUE(CreateInto(creator, output, ePDF20));
    // The new document has no pages, so page 9 does not exist and adding the file must fail.
    const auto onPage = TextFile("p.txt", "p", 9);
    EXPECT_FALSE(creator.AddEmbeddedFile(onPage, 0));
    EXPECT_EQ(onPage->GetObject(), nullptr);  // nothing stored
    const auto onDocument = TextFile("d.txt", "d", 0);
    ASSERT_TRUE(creator.AddEmbeddedFile(onDocument, 0));
    const CObjectPtr files = creator.GetCatalog()->GetEntry("AF");
    ASSERT_EQ(files->GetSize(), 1);
    // The array leads to the file's own specification object, not to a copy of it.
    EXPECT_EQ(files->GetAt(0).Get(), onDocument->GetObject().Get());
    // TextFile gives no relationship, so this is the value that gets filled in.
    EXPECT_TRUE(onDocument->GetObject()->GetEntry("AFRelationship")->NameIs("Unspecified"));
    EXPECT_EQ(creator.GetFileAssociation(onDocument->GetObject().Get()), 0);
}

// A hidden collection is a cover only when its initial document is embedded.
TEST(DocumentFiles, OpeningFindsTheInitialDocument) {
    // The three values cover a key that is in the tree, a key that is not, and an object that is
    // no string at all.
    for (const char* initial : {"(a.pdf)", "(missing.pdf)", "5"}) {
        COpened opened(FilesDocument("(a.pdf) 3 0 R", std::string("<</View /H /D ") + initial + ">>", 5,
                                     [](CPdfBuilder& builder) {
                                         builder.Object(3, "<</F (a.pdf) /EF <</F 4 0 R>>>>");
                                         builder.Stream(4, "", "%PDF");
                                     }));
        ASSERT_TRUE(opened.opened);
        // The conversion to std::string is needed: comparing the plain pointers would compare
        // addresses, not text.
        EXPECT_EQ(opened.document.IsDummyCollectionCover(), std::string(initial) == "(a.pdf)") << initial;
        EXPECT_EQ(opened.document.IsInitialDocument(opened.document.GetEmbeddedFile(CString("a.pdf"))),
                  std::string(initial) == "(a.pdf)");
    }
}

TEST(DocumentFiles, TheInitialDocumentIsSetOnce) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    CCreator creator(nullptr);
    ASSERT_TRUE(CreateInto(creator, output, ePDF17));
    const auto cover = TextFile("cover.pdf", "%PDF");
    EXPECT_FALSE(creator.SetInitialDocument(cover));  // no collection
    // While no initial document is set, a null object counts as the initial one; the last check
    // shows that this ends once a cover is set.
    EXPECT_TRUE(creator.IsInitialDocument(CObjectPtr()));
    creator.GetCatalog()->AddEntry("Collection", new CDictionaryObject());
    // The file was never added by hand; setting it as the initial document embeds it and gives it
    // its key.
    ASSERT_TRUE(creator.SetInitialDocument(cover));
    EXPECT_EQ(Key(cover), "cover.pdf");
    EXPECT_FALSE(creator.SetInitialDocument(TextFile("other.pdf", "%PDF")));
    // The refused second call must have left the first choice in place.
    EXPECT_EQ(creator.GetCatalog()->GetEntry("Collection")->GetEntry("D")->GetStringValue().ToStringView(),
              "cover.pdf");
    EXPECT_TRUE(creator.IsInitialDocument(cover->GetObject()));
    EXPECT_FALSE(creator.IsInitialDocument(CObjectPtr()));
}

// ------------------------------------------------------------ other readers

std::filesystem::path TempFolder(const std::string& name) {
    // The process number keeps test processes that run side by side apart, and the name does so
    // for the folders within one process.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-files-" + std::to_string(getpid()) + "-" + name);
    // Clears what an earlier run with the same process number may have left behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Read in binary so that no byte is changed. A file that cannot be opened gives an empty text,
// which then shows as a difference in the caller's comparison.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What qpdf --list-attachments --verbose shows of a file's first data
// stream, by the file's preferred name (pdftk's keys are the paths it was
// given).
struct CQpdfListed {
    // Both are empty until the listing shows a value.
    std::string modDate;
    std::string mimeType;
};

std::map<std::string, CQpdfListed> QpdfListing(const std::filesystem::path& pdf) {
    std::istringstream shown(Testing::Output("qpdf --list-attachments --verbose '" + pdf.string() + "'"));
    std::map<std::string, CQpdfListed> listed;
    std::string name;
    // Takes a value only while none is there, so of several data streams of one file the first one
    // counts.
    const auto take = [](const std::string& line, const std::string& label, std::string& value) {
        if (value.empty() && line.rfind(label, 0) == 0) value = line.substr(label.size());
    };
    for (std::string line; std::getline(shown, line);) {
        // The label is 18 characters long, and what follows it is the name.
        if (line.rfind("  preferred name: ", 0) == 0) name = line.substr(18);
        // Without this, lines ahead of the first name would create an entry under the empty name
        // and spoil the count.
        if (name.empty()) continue;
        // Indexing the map creates the entry even when the line holds neither label, so a file
        // without a date or type is still counted.
        take(line, "      modification date: ", listed[name].modDate);
        take(line, "      mime type: ", listed[name].mimeType);
    }
    return listed;
}

ZAZ::CTime TimeOf(const std::string& pdfDate) {
    CDate date;
    // Parsed by the library's own date class, so that moments are compared and not two ways of
    // writing them.
    date = CObjectPtr(new CStringObject(CString(pdfDate.c_str())));
    return date.GetTime();
}

// Files attached by qpdf (40 of them, enough for qpdf to split its tree into
// kids) and by pdftk list with the data, dates and MIME types qpdf shows.
TEST(DocumentFilesOracles, OtherWritersAttachmentsListAsQpdfShowsThem) {
    if (!Testing::Succeeds("command -v qpdf")) GTEST_SKIP() << "qpdf missing";
    const std::filesystem::path folder = TempFolder("writers");
    const std::string base = (folder / "base.pdf").string();
    ASSERT_TRUE(Testing::Succeeds("qpdf --empty '" + base + "'"));
    std::map<std::string, std::string> data;
    std::string qpdfArguments, pdftkFiles;
    // The two-digit number has three uses: it keeps the names in order, sets the length of the
    // data and is the minute of the date. f10.txt holds ten times 'k' and is dated 03:10:00; going
    // past 59 would make an invalid date.
    for (int i = 10; i < 50; ++i) {
        const std::string name = "f" + std::to_string(i) + (i % 2 != 0 ? ".json" : ".txt");
        data[name] = std::string(static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // qpdf reads it.
        std::ofstream(folder / name, std::ios::binary) << data[name];
        // The closing "--" ends the options of one attachment; without it the next one would be
        // read as part of this one.
        qpdfArguments += " --add-attachment '" + (folder / name).string() +
                         "' --mimetype=" + (i % 2 != 0 ? "application/json" : "text/plain") +
                         " --description='File " + std::to_string(i) + "' --moddate=D:2024010203" +
                         std::to_string(i) + "00Z --";
        // pdftk gets only the first three files, f10 to f12.
        if (i < 13) pdftkFiles += " '" + (folder / name).string() + "'";
    }
    std::vector<std::filesystem::path> written{folder / "qpdf.pdf"};
    ASSERT_TRUE(Testing::Succeeds("qpdf '" + base + "'" + qpdfArguments + " '" + written[0].string() + "'"));
    // pdftk is optional: without it the loop below runs over qpdf's file alone.
    if (Testing::Succeeds("command -v pdftk")) {
        written.push_back(folder / "pdftk.pdf");
        ASSERT_TRUE(Testing::Succeeds("pdftk '" + base + "' attach_files" + pdftkFiles + " output '" +
                                      written[1].string() + "'"));
    }
    for (const std::filesystem::path& pdf : written) {
        SCOPED_TRACE(pdf.filename().string());
        const std::map<std::string, CQpdfListed> listed = QpdfListing(pdf);
        COpened opened(FileText(pdf));
        ASSERT_TRUE(opened.opened);
        ASSERT_EQ(opened.document.GetEmbeddedFilesCount(), static_cast<int>(listed.size()));
        std::string previous;
        for (int index = 0; index < opened.document.GetEmbeddedFilesCount(); ++index) {
            const ZAZ::CObjectPtr<CEmbeddedFile> file = Loaded(opened.document, index);
            const std::string name = Narrow(file->GetFileName());
            // The strict comparison also rules out a name listed twice; the empty start is below
            // any name.
            EXPECT_LT(previous, name);  // by file name
            previous = name;
            // Fatal because at() below throws for a name that qpdf did not list.
            ASSERT_EQ(listed.count(name), 1u) << name;
            EXPECT_EQ(Testing::ReadAll(file->GetStream()), data[name]) << name;
            EXPECT_STREQ(file->GetMimeType(), listed.at(name).mimeType.c_str()) << name;
            EXPECT_EQ(file->GetModDate().GetTime(), TimeOf(listed.at(name).modDate)) << name;
        }
    }
    // qpdf's tree of 40 names has kids.
    COpened many(FileText(written[0]));
    // Makes sure that the test did meet a tree with kids, and not a single leaf holding all the
    // names.
    EXPECT_TRUE(IsArray(Entry(Entry(Entry(many.document.GetCatalog(), "Names"), "EmbeddedFiles"), "Kids")));
    std::filesystem::remove_all(folder);
}

// Files the library attaches come out as they went in through qpdf and
// pdfdetach, and pikepdf reads the AF arrays of the catalog and the pages.
TEST(DocumentFilesOracles, LibraryAttachmentsReadBackElsewhere) {
    if (!Testing::Succeeds("command -v qpdf")) GTEST_SKIP() << "qpdf missing";
    std::string binary;
    // Each byte value three times over, zero and line ends included, so any treatment of the data
    // as text would show.
    for (int i = 0; i < 768; ++i) binary += static_cast<char>(i % 256);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    {
        CCreator creator(nullptr);
        ASSERT_TRUE(CreateInto(creator, output, ePDF20));
        // The pages have to be there before a file is associated with page 2, or adding it would
        // be refused.
        ASSERT_TRUE(creator.AddPage(creator.CreatePage()));
        ASSERT_TRUE(creator.AddPage(creator.CreatePage()));
        const auto onPage = CEmbeddedFile::Create(Testing::Memory(binary), nullptr, Wide("bytes.bin"), 2,
                                                  Wide("Source"), nullptr, nullptr, nullptr);
        ASSERT_TRUE(creator.AddEmbeddedFile(onPage, 0));
        ASSERT_TRUE(creator.AddEmbeddedFile(TextFile("notes.txt", "for the document", 0), 0));
        // Associated with nothing, so it must appear in none of the AF arrays; the 3 gives it the
        // key "<3>loose.txt".
        ASSERT_TRUE(creator.AddEmbeddedFile(TextFile("loose.txt", "for nothing", -1), 3));
        ASSERT_TRUE(creator.Close());
    }
    output->Reset();
    const std::filesystem::path folder = TempFolder("library");
    const std::filesystem::path pdf = folder / "files.pdf";
    std::ofstream(pdf, std::ios::binary) << Testing::ReadAll(output.Get());
    // Held by tree key, as qpdf looks attachments up by that and not by file name.
    const std::map<std::string, std::string> expected{
        {"bytes.bin", binary}, {"notes.txt", "for the document"}, {"<3>loose.txt", "for nothing"}};
    for (const auto& [key, bytes] : expected)
        EXPECT_EQ(Testing::Output("qpdf --show-attachment='" + key + "' '" + pdf.string() + "'"), bytes)
            << key;
    if (Testing::Succeeds("command -v pdfdetach")) {
        const std::filesystem::path saved = TempFolder("detached");
        // The files are saved into the current folder, hence the cd. A folder of its own keeps
        // them away from the PDF.
        ASSERT_TRUE(
            Testing::Succeeds("cd '" + saved.string() + "' && pdfdetach -saveall '" + pdf.string() + "'"));
        EXPECT_EQ(FileText(saved / "bytes.bin"), binary);
        EXPECT_EQ(FileText(saved / "notes.txt"), "for the document");
        // Saved under the file name, without the "<3>" of the key.
        EXPECT_EQ(FileText(saved / "loose.txt"), "for nothing");
        std::filesystem::remove_all(saved);
    }
    if (Testing::HasPython("pikepdf")) {
        // Prints the catalog's associated files, then one list for each page: the first page has
        // none, and the second has bytes.bin with the relationship it was created with.
        EXPECT_EQ(Testing::RunPython(
                      "import pikepdf, sys\n"
                      "pdf = pikepdf.open(sys.argv[1])\n"
                      "def names(owner):\n"
                      "    return [str(f.UF) + ' ' + str(f.AFRelationship) for f in owner.get('/AF', [])]\n"
                      "print(names(pdf.Root), [names(page.obj) for page in pdf.pages])\n",
                      "'" + pdf.string() + "'"),
                  "['notes.txt /Unspecified'] [[], ['bytes.bin /Source']]\n");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PDF
