// Creating documents: encryption chosen by permissions and passwords,
// refusals, the version the security handler needs, the empty page tree
// written at close, and a creator's own close at destruction. Written files
// are checked by qpdf and pdfinfo (Debian packages qpdf and poppler-utils);
// those checks are skipped without them.
#include "zidive/document/pdfcreator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

using ZAZ::CMemoryStream;

// Bundles a creator with its error recorder and the memory stream it writes to, so that a test can
// create, close and read back in a few calls. The second constructor passes its arguments to
// Create and keeps the result in created; the default one leaves the document unopened, so that a
// test can set the compliance first.
struct CCreated {
    CCreated() = default;
    CCreated(int permissions, const char* user, const char* owner, const char* method = "AESV2",
             int keyBits = 128) {
        created = Create(permissions, user, owner, method, keyBits);
    }
    // With streamMethod null, strings and streams get the same method; a test passes it only to
    // ask for a pair that differs. Returns what the document's own Create returned.
    bool Create(int permissions, const char* user, const char* owner, const char* method = "AESV2",
                int keyBits = 128, const char* streamMethod = nullptr) {
        return document.Create(output.Get(), CTextString(user), CTextString(owner), permissions, keyBits,
                               method, streamMethod != nullptr ? streamMethod : method, CString(), true);
    }
    // What the document wrote when closed.
    std::string Close() {
        document.Close();
        return Written();
    }
    // Reads the output without closing the document. The stream is rewound first, so repeated
    // calls each start at the first byte, which lets a test compare the bytes before and after a
    // second Close.
    std::string Written() {
        output->Reset();
        return Testing::ReadAll(output.Get());
    }

    // The declaration order matters: members are destroyed in reverse, so document goes first,
    // while the stream it writes to and the handler it reports to still exist. A document left
    // open closes itself at destruction and needs both.
    Testing::CRecordingHandler errors;
    ZAZ::CObjectPtr<CMemoryStream> output{new CMemoryStream};
    CCreator document{&errors};
    bool created = false;
};

TEST(Create, PermissionsAndPasswordsDecideEncryption) {
    // Encryption is left out only when both passwords are empty and permissions is -1 or -2; one
    // password or a narrower permission value is enough to switch it on. P is the permissions with
    // the two lowest bits cleared and the reserved high bits set: -1 becomes -4, 0 becomes
    // 0xFFFFF0C0, which is -3904, and 4 adds the print bit for -3900.
    const struct {
        int permissions;
        const char* user;
        const char* owner;
        bool encrypted;
        int p;  // P of the Encrypt dictionary
    } cases[] = {
        {-1, "", "", false, 0},     {-2, "", "", false, 0},   {-1, "", "owner", true, -4},
        {-2, "user", "", true, -4}, {0, "", "", true, -3904}, {4, "u", "o", true, -3900},
    };
    for (const auto& c : cases) {
        CCreated made(c.permissions, c.user, c.owner);
        ASSERT_TRUE(made.created) << c.permissions << c.user << c.owner;
        EXPECT_TRUE(made.document.IsOpen());
        EXPECT_EQ(made.document.IsEncrypted(), c.encrypted) << c.permissions << c.user << c.owner;
        const std::string written = made.Close();
        // The bytes are read back through the plain file class, so the check depends on the
        // Encrypt dictionary that was written and not on what the creator remembers.
        CFile reread(nullptr);
        ASSERT_TRUE(reread.Open(Testing::Memory(written), false));
        ASSERT_EQ(reread.IsEncrypted(), c.encrypted) << c.permissions << c.user << c.owner;
        if (c.encrypted) {
            EXPECT_EQ(reread.GetEncrypt()->GetEntry("P")->GetIntegerValue(), c.p) << c.permissions;
            // An empty user password has to authenticate as well: with only an owner password set,
            // anyone can open the file and P limits what they may do.
            EXPECT_TRUE(reread.Authenticate(CTextString(c.user)));
        }
        reread.Close();
    }
}

TEST(Create, RefusesEncryptedPDFAAndBadParameters) {
    // The same call runs under both compliances. The user password alone asks for encryption,
    // which PDF/A forbids, so ePDFA2b is refused and ePDF17 shows that nothing else in the call is
    // at fault.
    for (const TPDFCompliance code : {ePDFA2b, ePDF17}) {
        CCreated made;
        made.document.SetCompliance(code);
        EXPECT_EQ(made.Create(-1, "user", ""), code == ePDF17);
        EXPECT_EQ(made.document.IsOpen(), code == ePDF17);
        // A refused PDF/A document leaves its file closed, nothing written.
        EXPECT_EQ(made.document.GetFile()->IsOpen(), code == ePDF17);
        // The whole list is compared, so the refusal must report exactly one code and the accepted
        // document none.
        EXPECT_EQ(made.errors.m_codes,
                  code == ePDF17 ? std::vector<TPDFErrorCode>{} : std::vector<TPDFErrorCode>{0x0341860D});
        if (code != ePDF17) {
            EXPECT_EQ(made.Close(), "");
        }
    }
    // Three ways to fail: strings and streams with different AES versions, a V2 key longer than
    // 128 bits, and a method name that is not known. Permissions 0 and two passwords ask for
    // encryption in each row, so the method and key length cannot be ignored.
    const struct {
        int keyBits;
        const char* strings;
        const char* streams;
    } refused[] = {{128, "AESV2", "AESV3"}, {200, "V2", "V2"}, {128, "RC5", "RC5"}};
    for (const auto& r : refused) {
        CCreated made;
        EXPECT_FALSE(made.Create(0, "u", "o", r.strings, r.keyBits, r.streams)) << r.keyBits << r.strings;
        EXPECT_FALSE(made.document.IsOpen());
        EXPECT_EQ(made.errors.m_codes, std::vector<TPDFErrorCode>{0x8041011C}) << r.keyBits << r.strings;
        // Closing after a refusal must not produce a header or trailer; the stream stays empty.
        EXPECT_EQ(made.Close(), "");
    }
}

// The handler's lowest version raises the conformance, and the file follows
// a known conformance.
TEST(Create, EncryptionRaisesTheVersion) {
    // The compliance only goes up. AESV2 lifts ePDF14 to ePDF16 and 256-bit AESV3 lifts it to
    // ePDF17, while ePDF17 with V2 and ePDF20 with AESV3 are already high enough and stay. An
    // unknown compliance takes the lowest version the handler allows, so V2 with 128 bits gives
    // ePDF14.
    const struct {
        TPDFCompliance before;
        const char* method;
        int keyBits;
        TPDFCompliance after;
        const char* header;
    } cases[] = {
        {ePDF14, "AESV2", 128, ePDF16, "%PDF-1.6"},      {ePDF14, "AESV3", 256, ePDF17, "%PDF-1.7"},
        {ePDF17, "V2", 128, ePDF17, "%PDF-1.7"},         {ePDF20, "AESV3", 256, ePDF20, "%PDF-2.0"},
        {ePDFUnknown, "AESV2", 128, ePDF16, "%PDF-1.6"}, {ePDFUnknown, "V2", 128, ePDF14, "%PDF-1.4"},
    };
    for (const auto& c : cases) {
        CCreated made;
        // The compliance is set before Create, since Create is the call that compares it with what
        // the security handler needs.
        made.document.SetCompliance(c.before);
        ASSERT_TRUE(made.Create(0, "u", "o", c.method, c.keyBits)) << c.method;
        EXPECT_EQ(made.document.GetClaimedCompliance(), c.after) << c.method;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the file begins with the header.
        EXPECT_EQ(made.Close().rfind(c.header, 0), 0u) << c.method;
    }
}

TEST(Create, EmptyDocumentIsWrittenWithCountZeroAndClosesOnce) {
    CCreated made(-1, "", "");
    ASSERT_TRUE(made.created);
    // The page tree root is there as soon as Create returns, with a Count of 0, and does not first
    // appear at close.
    EXPECT_EQ(made.document.GetCatalog()->GetEntry("Pages")->GetEntry("Count")->GetIntegerValue(), 0);
    // A new document counts as modified although nothing was added, because its catalog and page
    // tree are still to be written.
    EXPECT_TRUE(made.document.IsModified());
    EXPECT_TRUE(made.document.Close());
    const std::string written = made.Written();
    // The second Close must fail without touching the stream; the byte comparison that follows
    // would show a second trailer or section.
    EXPECT_FALSE(made.document.Close());  // the file is closed already
    EXPECT_EQ(made.Written(), written);

    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    EXPECT_EQ(reread.GetPageCount(), 0);
    const CObjectPtr root = reread.GetCatalog()->GetEntry("Pages");
    EXPECT_EQ(root->GetEntry("Count")->GetIntegerValue(), 0);
    // Kids must be present as an empty array. A root without it would break readers that walk the
    // tree without looking at Count first.
    EXPECT_EQ(root->GetEntry("Kids")->GetSize(), 0);
    EXPECT_TRUE(root->GetEntry("Type")->NameIs("Pages"));
}

// A document object is reused: the second Create starts from scratch.
TEST(Create, ReusedDocumentWritesItsSecondFile) {
    CCreated made(-1, "", "");
    ASSERT_TRUE(made.created);
    CObjectPtr page = made.document.GetPageTree()->CreatePage();
    // AddPage returns the page count plus one, so 2 stands for the first page and 0 pages before
    // it.
    ASSERT_EQ(made.document.GetPageTree()->AddPage(page, -1), 2);
    const ZAZ::CObjectPtr<CMemoryStream> second(new CMemoryStream);
    // Create is called while the first document is still open. It has to finish the first file on
    // its own stream before it switches to the second: the checks below find one page in the first
    // output and none in the new document.
    ASSERT_TRUE(
        made.document.Create(second.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    EXPECT_EQ(made.document.GetPageCount(), 0);
    EXPECT_TRUE(made.document.Close());
    CDocument first(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(first.Open(Testing::Memory(made.Written()), CTextString(), false));
    EXPECT_EQ(first.GetPageCount(), 1);
    second->Reset();
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(Testing::ReadAll(second.Get())), CTextString(), false));
    EXPECT_EQ(reread.GetPageCount(), 0);
}

// A flushed document goes on: pages added after the flush are written by the
// next one as a new section.
TEST(Create, FlushedDocumentGoesOn) {
    CCreated made(-1, "", "");
    ASSERT_TRUE(made.created);
    // The reference is taken once and used across both flushes, so the page tree object must stay
    // the same while the document is open.
    CBTree& tree = *made.document.GetPageTree();
    // Round one adds page 1, gets 2 from AddPage and flushes; round two adds page 2, gets 3 and
    // flushes again. The final Close must leave both pages reachable.
    for (int pages = 1; pages <= 2; ++pages) {
        CObjectPtr page = tree.CreatePage();
        ASSERT_EQ(tree.AddPage(page, -1), pages + 1);  // count + 1
        // The flag is set by hand, so the check after Flush proves that Flush clears it, whatever
        // AddPage does to it.
        made.document.SetModified(true);
        EXPECT_TRUE(made.document.Flush());
        EXPECT_FALSE(made.document.IsModified());
    }
    EXPECT_TRUE(made.document.Close());
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(made.Written()), CTextString(), false));
    EXPECT_EQ(reread.GetPageCount(), 2);
}

// The probe must be a command that succeeds without input, such as a version query. The shell
// returns a nonzero status for a program it cannot find, so a missing tool and a failing one both
// give false.
bool HasTool(const char* probe) {
    return std::system((std::string(probe) + " > /dev/null 2>&1").c_str()) == 0;
}

// Returns what the command writes to standard output, with a marker line added when it exits with
// an error; standard error is not captured. The command goes through the shell, so callers put
// file paths in single quotes.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        // The exit status is known only from pclose, which waits for the command to end. Putting
        // the failure into the text lets a test check result and output in one string.
        if (pclose(pipe) != 0) out += "\n(failed)";
    }
    return out;
}

TEST(Create, EncryptedFilesShowTheirHandlerInQpdfAndOpenInPdfinfo) {
    if (!HasTool("qpdf --version") || !HasTool("pdfinfo -v"))
        GTEST_SKIP() << "qpdf (Debian package qpdf) or pdfinfo (poppler-utils) missing";
    const struct {
        const char* name;
        const char* method;
        int keyBits;
        int v, r;
        const char* qpdfMethod;
    } cases[] = {{"rc4-128", "V2", 128, 2, 3, nullptr},  // no crypt filters: no method shown
                 {"aes-128", "AESV2", 128, 4, 4, "AESv2"},
                 {"aes-256", "AESV3", 256, 5, 6, "AESv3"}};
    for (const auto& c : cases) {
        // Print is 4 and copy is 16, so the permissions are 20. Added to the -3904 that stands for
        // no permissions, this gives the P of -3884 looked for below.
        CCreated made(CStandardSecurityHandler::ePermPrint | CStandardSecurityHandler::ePermCopy, "user",
                      "owner", c.method, c.keyBits);
        ASSERT_TRUE(made.created) << c.name;
        CObjectPtr page = made.document.GetPageTree()->CreatePage();
        ASSERT_EQ(made.document.GetPageTree()->AddPage(page, -1), 2) << c.name;
        const std::string path = ::testing::TempDir() + "created-" + c.name + ".pdf";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before qpdf opens it.
        std::ofstream(path, std::ios::binary) << made.Close();
        const std::string shown = Output("qpdf --password=user --show-encryption '" + path + "'");
        // The line break is part of the search text, so R = 3 cannot match a longer number that
        // starts with 3.
        EXPECT_NE(shown.find("R = " + std::to_string(c.r) + "\n"), std::string::npos) << c.name << shown;
        EXPECT_NE(shown.find("P = -3884\n"), std::string::npos) << c.name << shown;
        if (c.qpdfMethod != nullptr) {
            EXPECT_NE(shown.find(std::string("file encryption method: ") + c.qpdfMethod), std::string::npos)
                << c.name << shown;
        }
        // This qpdf shows no V line; its JSON view of the Encrypt dictionary has it.
        const std::string json = Output("qpdf --password=owner --json --json-key=encrypt '" + path + "'");
        EXPECT_NE(json.find("\"V\": " + std::to_string(c.v)), std::string::npos) << c.name << json;
        // The tool's normal output is thrown away, so an empty result means exit status 0. qpdf
        // also exits with a nonzero status for mere warnings, and those fail the test too.
        EXPECT_EQ(Output("qpdf --password=user --check '" + path + "' > /dev/null"), "") << c.name;
        const std::string info = Output("pdfinfo -upw user '" + path + "'");
        EXPECT_NE(info.find("Encrypted:"), std::string::npos) << c.name << info;
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << c.name << info;
        EXPECT_EQ(info.find("(failed)"), std::string::npos) << c.name << info;
    }
}

// Destroyed without Close, a creator writes what it held back (a collection
// dictionary still locked) before the document ends; a file it cannot write
// is reported.
TEST(Creator, DestroyedOpenRunsItsOwnClose) {
    // Declared outside the inner block, so the stream outlives the creator and can be read after
    // its destructor has written to it.
    const ZAZ::CObjectPtr<CMemoryStream> output(new CMemoryStream);
    {
        CCreator creator(nullptr);
        ASSERT_TRUE(
            creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        CObjectPtr collection = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
        collection->AddEntry("View", new CNameObject("D"));
        // The lock keeps the dictionary from being written for now. No one unlocks it in this
        // test, so it reaches the file only if the creator's own close does that.
        collection->Lock();
        creator.GetCatalog()->AddEntry("Collection", collection);
    }
    output->Reset();
    const std::string written = Testing::ReadAll(output.Get());
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    const CObjectPtr collection = reread.GetCatalog()->GetEntry("Collection");
    ASSERT_NE(collection, nullptr);
    const CObjectPtr view = collection->GetEntry("View");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->NameIs("D"));

    Testing::CRecordingHandler errors;
    const ZAZ::CObjectPtr<Testing::CFullStream> full(new Testing::CFullStream);
    {
        CCreator creator(&errors);
        ASSERT_TRUE(
            creator.Create(full.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        // The stream starts to refuse data only after Create has succeeded, so the error has to
        // come from the close that the destructor runs at the end of this block.
        full->full = true;
    }
    // Only the presence of the code is required, as one failed write may lead to further reports.
    EXPECT_NE(std::find(errors.m_codes.begin(), errors.m_codes.end(), 0x80300061u), errors.m_codes.end());
}

// ------------------------------------------------------------ collections

ZAZ::CBasicString<unsigned short> Wide(const std::string& text) {
    ZAZ::CBasicString<unsigned short> out;
    // Each byte becomes one UTF-16 unit; UTF-8 is not decoded, so this suits ASCII text. The cast
    // through unsigned char stops sign extension where char is signed: 0xE4 would otherwise become
    // 0xFFE4.
    for (char c : text) out += static_cast<unsigned short>(static_cast<unsigned char>(c));
    return out;
}

using CNewCollection = Testing::CNewDocument;

// Reopens written bytes with an empty password. The stream is declared before the document, so it
// is ready when Open runs and is destroyed after the document that reads from it. Tests check
// opened before they use the catalog.
struct COpenedCollection {
    explicit COpenedCollection(const std::string& bytes) : stream(Testing::Memory(bytes)) {
        opened = document.Open(stream, CTextString(), false);
    }
    CObjectPtr Collection() const { return Entry(document.GetCatalog(), "Collection"); }

    CByteStreamPtr stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

const char* NameAt(const CObjectPtr& dictionary, const char* key) {
    const char* name = NameOf(Entry(dictionary, key));
    return name != nullptr ? name : "<none>";
}

// Each view is written as a viewer reads it, with an empty cover page that
// qpdf accepts.
TEST(Collection, ViewsAndTheEmptyCover) {
    // View 1 is written as a View name, while 2 and 3 leave View out and write a Navigator with a
    // Layout. 0 and the undefined 7 write neither, so an out-of-range value falls back to the
    // viewer's default.
    const struct {
        int view;
        const char* viewName;  // "View"
        const char* layout;    // "Layout" of "Navigator"
    } cases[] = {
        {0, "<none>", "<none>"}, {1, "T", "<none>"},      {2, "<none>", "D"},
        {3, "<none>", "T"},      {7, "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        CNewCollection made;
        ASSERT_TRUE(made.created);
        const CObjectPtr collection =
            made.creator.CreateCollection(ePDF17, static_cast<CCreator::TCollectionView>(c.view), nullptr);
        ASSERT_NE(collection, nullptr) << c.view;
        const std::string written = made.Written();
        EXPECT_EQ(Testing::QpdfPages(written).size(), 1u) << c.view;
        COpenedCollection opened(written);
        ASSERT_TRUE(opened.opened) << c.view;
        EXPECT_TRUE(opened.document.IsCollection());
        EXPECT_TRUE(opened.document.IsDummyCollectionCover());
        EXPECT_STREQ(NameAt(opened.Collection(), "Type"), "Collection");
        EXPECT_STREQ(NameAt(opened.Collection(), "View"), c.viewName) << c.view;
        const CObjectPtr navigator = Entry(opened.Collection(), "Navigator");
        EXPECT_STREQ(NameAt(navigator, "Layout"), c.layout) << c.view;
        if (navigator != nullptr) EXPECT_STREQ(NameAt(navigator, "Type"), "Navigator");
        EXPECT_STREQ(NameAt(opened.document.GetCatalog(), "PageMode"), "UseAttachments");
        ASSERT_EQ(opened.document.GetPageCount(), 1);
        CPage cover(opened.document.GetPageTree()->GetPage(1));
        // The cover's content is a single space: a content stream exists and holds data, yet draws
        // nothing.
        EXPECT_EQ(Testing::ReadAll(cover.GetContent().Get()), " ");
        CRect box;
        ASSERT_TRUE(cover.GetMediaBox(box));
        // 612 points at 72 to the inch are 8.5 inches, the width of US Letter.
        EXPECT_EQ(box.right, 612);
        EXPECT_TRUE(IsDictionary(cover.GetResources()));
    }
}

// A PDF/A cover page comes with the sRGB output intent, as pikepdf reads it;
// other covers with none.
TEST(Collection, PdfaCoverGetsTheSrgbOutputIntent) {
    for (const TPDFCompliance compliance : {ePDFA2b, ePDF17}) {
        CNewCollection made(compliance);
        ASSERT_NE(made.creator.CreateCollection(compliance, CCreator::eCollectionDetails, nullptr), nullptr);
        const std::string written = made.Written();
        COpenedCollection opened(written);
        ASSERT_TRUE(opened.opened);
        const CObjectPtr intents = Entry(opened.document.GetCatalog(), "OutputIntents");
        if (compliance == ePDF17) {
            EXPECT_EQ(intents, nullptr);
            continue;
        }
        ASSERT_TRUE(IsArray(intents) && intents->GetSize() == 1);
        // Without pikepdf only the array and its size are checked; the profile itself is not read.
        if (!Testing::HasPython("pikepdf")) continue;
        // The process id keeps test runs that share a temporary directory from overwriting each
        // other's file.
        const std::string path =
            ::testing::TempDir() + "collection-intent-" + std::to_string(getpid()) + ".pdf";
        std::ofstream(path, std::ios::binary) << written;
        // The expected line reads: one intent, subtype GTS_PDFA1, three colour components as RGB
        // needs, and a profile stream that is not empty.
        EXPECT_EQ(
            Testing::RunPython(
                "import pikepdf, sys\n"
                "pdf = pikepdf.open(sys.argv[1])\n"
                "intent = pdf.Root.OutputIntents[0]\n"
                "profile = intent.DestOutputProfile\n"
                "print(len(pdf.Root.OutputIntents), intent.S, profile.N, len(profile.read_bytes()) > 0)\n",
                "'" + path + "'"),
            "1 /GTS_PDFA1 3 True\n");
        std::remove(path.c_str());
    }
}

// Only the first call makes a collection; a document with pages, or a
// cover text the library cannot lay out, gets no cover.
TEST(Collection, CoversAreAddedOnlyToEmptyDocuments) {
    {
        CNewCollection made;
        const CObjectPtr first = made.creator.CreateCollection(ePDFA3b, CCreator::eCollectionTile, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(made.creator.GetCompliance().GetCode(), ePDFA3b);
        // PageMode is changed on purpose between the two calls, to show that the second one puts
        // it back to UseAttachments although it leaves the rest of the collection alone.
        made.creator.GetCatalog()->AddEntry("PageMode", new CNameObject("UseNone"));
        // Compliance, view and cover text all differ from the first call. None of them may take
        // effect: the same dictionary comes back, View stays T, no Navigator appears and there is
        // still one page.
        const CObjectPtr second =
            made.creator.CreateCollection(ePDF17, CCreator::eCollectionNavigatorTile, Wide("<p>x</p>"));
        EXPECT_EQ(second.Get(), first.Get());
        EXPECT_STREQ(NameAt(made.creator.GetCatalog(), "PageMode"), "UseAttachments");
        EXPECT_STREQ(NameAt(first, "View"), "T");
        EXPECT_EQ(first->GetEntry("Navigator"), nullptr);
        EXPECT_EQ(made.creator.GetPageCount(), 1);
        EXPECT_EQ(made.creator.GetCompliance().GetCode(), ePDFA3b);
    }
    {
        CNewCollection made;
        ASSERT_TRUE(made.creator.AddPage(made.creator.CreatePage()));
        Testing::CLogCapture log;
        // The collection is still made and returned when the document has a page. Only the cover
        // is left out, with one log message, so the page count stays 1.
        EXPECT_NE(made.creator.CreateCollection(ePDF17, CCreator::eCollectionDetails, nullptr), nullptr);
        EXPECT_EQ(log.Count("Creating a collection in a document that is not empty."), 1);
        EXPECT_EQ(made.creator.GetPageCount(), 1);
        EXPECT_STREQ(NameAt(made.creator.GetCatalog(), "PageMode"), "UseAttachments");
    }
    {
        CNewCollection made;
        // The paragraph is never closed, so the cover cannot be built and the call returns null.
        // The Collection entry is in the catalog by then, so IsCollection is true, but no page was
        // added and PageMode was not set.
        EXPECT_EQ(made.creator.CreateCollection(ePDF17, CCreator::eCollectionDetails, Wide("<p>x")), nullptr);
        EXPECT_TRUE(made.creator.IsCollection());
        EXPECT_EQ(made.creator.GetPageCount(), 0);
        EXPECT_EQ(made.creator.GetCatalog()->GetEntry("PageMode"), nullptr);
    }
}

TEST(Collection, SchemaFieldsKeepTheirOrderAndSortKeys) {
    CNewCollection made;
    // A field needs a collection to belong to, so this call is refused, as is the one with a null
    // name. Neither uses up an order number: Note, the first accepted field, gets 0.
    EXPECT_FALSE(
        made.creator.AddSchemaField(Wide("Early"), CCreator::eSchemaText, CCreator::eSortNone, true));
    ASSERT_NE(made.creator.CreateCollection(ePDF17, CCreator::eCollectionDetails, nullptr), nullptr);
    EXPECT_FALSE(made.creator.AddSchemaField(nullptr, CCreator::eSchemaText, CCreator::eSortNone, true));
    // "Größe" in UTF-16; its key is the UTF-8 form.
    const unsigned short size[] = {'G', 'r', 0xF6, 0xDF, 'e', 0};
    ASSERT_TRUE(made.creator.AddSchemaField(Wide("Note"), CCreator::eSchemaText, CCreator::eSortNone, false));
    ASSERT_TRUE(
        made.creator.AddSchemaField(size, CCreator::eSchemaCompressedSize, CCreator::eSortAscending, true));
    // The sort value 7 is not defined. The field still becomes a sort key, with false as its
    // direction, the same as descending. The undefined type 9 below falls back to S, plain text.
    ASSERT_TRUE(made.creator.AddSchemaField(Wide("When"), CCreator::eSchemaModDate,
                                            static_cast<CCreator::TCollSchemaSort>(7), true));
    ASSERT_TRUE(made.creator.AddSchemaField(Wide("Odd"), static_cast<CCreator::TCollSchemaType>(9),
                                            CCreator::eSortNone, true));

    COpenedCollection opened(made.Written());
    ASSERT_TRUE(opened.opened);
    const CObjectPtr schema = Entry(opened.Collection(), "Schema");
    EXPECT_STREQ(NameAt(schema, "Type"), "CollectionSchema");
    // The key of the second field is split in two literals because a hex escape takes every hex
    // digit after it: the final e would be read as part of \x9F.
    const struct {
        const char* key;
        const char* subtype;
        int order;
        bool hidden;
    } fields[] = {{"Note", "S", 0, true},
                  {"Gr\xC3\xB6\xC3\x9F"
                   "e",
                   "CompressedSize", 1, false},
                  {"When", "ModDate", 2, false},
                  {"Odd", "S", 3, false}};
    for (const auto& f : fields) {
        const CObjectPtr field = Entry(schema, f.key);
        ASSERT_TRUE(IsDictionary(field)) << f.key;
        EXPECT_STREQ(NameAt(field, "Type"), "CollectionField");
        EXPECT_STREQ(NameAt(field, "Subtype"), f.subtype) << f.key;
        EXPECT_EQ(IntegerOf(field->GetEntry("O")), f.order) << f.key;
        const CObjectPtr visible = field->GetEntry("V");
        // V is written only for hidden fields, with the value false; a visible field has no V at
        // all.
        EXPECT_EQ(visible != nullptr, f.hidden) << f.key;
        if (visible != nullptr) EXPECT_FALSE(visible->GetBooleanValue());
    }
    EXPECT_EQ(CTextString(CString(StringOf(Entry(Entry(schema, fields[1].key), "N")))), size);
    const CObjectPtr sort = Entry(opened.Collection(), "Sort");
    EXPECT_STREQ(NameAt(sort, "Type"), "CollectionSort");
    const CObjectPtr keys = Entry(sort, "S");
    const CObjectPtr directions = Entry(sort, "A");
    // S and A run in parallel, one direction for each key, in the order the fields were added.
    // Note and Odd were added with eSortNone and take no place in either array.
    ASSERT_EQ(keys->GetSize(), 2);
    ASSERT_EQ(directions->GetSize(), 2);
    EXPECT_STREQ(keys->GetAt(0)->GetName(), fields[1].key);
    EXPECT_STREQ(keys->GetAt(1)->GetName(), "When");
    EXPECT_TRUE(directions->GetAt(0)->GetBooleanValue());
    EXPECT_FALSE(directions->GetAt(1)->GetBooleanValue());
}

// One schema field with its type and direction, and the listing it should produce. Rank descending
// puts b (3) before a (2) before c (1), hence "bac".
struct ListedCase {
    const char* field;
    CCreator::TCollSchemaType type;
    CCreator::TCollSchemaSort sort;
    const char* order;  // first letters of the file names as listed
};

// Holds no state of its own; each case builds a new collection from its parameter.
class CollectionList : public ::testing::TestWithParam<ListedCase> {};

// Three files whose values differ in every field, so that the order shows
// which field and direction the list follows: a.txt (2 bytes, Rank 2,
// Label "m"), b.txt (1 byte, Rank 3, Label "z"), c.txt (3 bytes, Rank 1,
// Label "a").
TEST_P(CollectionList, FollowsTheFirstSortKey) {
    CNewCollection made;
    ASSERT_NE(made.creator.CreateCollection(ePDF17, CCreator::eCollectionDetails, nullptr), nullptr);
    ASSERT_TRUE(made.creator.AddSchemaField(Wide(GetParam().field), GetParam().type, GetParam().sort, true));
    // A later key never decides.
    ASSERT_TRUE(
        made.creator.AddSchemaField(Wide("Label"), CCreator::eSchemaText, CCreator::eSortDescending, true));
    // The files are added as b, c, a. No case expects "bca", so a list that merely kept the order
    // of adding would fail every one of them.
    const struct {
        const char* name;
        const char* data;
        int rank;
        const char* label;
    } files[] = {{"b.txt", "x", 3, "z"}, {"c.txt", "xxx", 1, "a"}, {"a.txt", "xx", 2, "m"}};
    for (const auto& f : files) {
        const auto file = CEmbeddedFile::Create(Testing::Memory(f.data), nullptr, Wide(f.name), -1, nullptr,
                                                nullptr, nullptr, nullptr);
        // The field is named exactly as in the schema, which is how a Rank or Label column finds
        // its value. Bytes and Stored have no such entry, as their types refer to the file itself.
        file->AddCIField(Wide("Rank"), CObjectPtr(new CIntegerObject(f.rank)));
        file->AddCIField(Wide("Label"), CObjectPtr(new CStringObject(CString(f.label))));
        ASSERT_TRUE(made.creator.AddEmbeddedFile(file, 0));
    }
    COpenedCollection opened(made.Written());
    ASSERT_TRUE(opened.opened);
    std::string order;
    // The order is read from the reopened document, by index from 0, so it reflects the Sort entry
    // that was written.
    for (int i = 0; i < opened.document.GetEmbeddedFilesCount(); ++i) {
        ZAZ::CBasicString<unsigned short> name;
        CFileSpec(opened.document.GetEmbeddedFileNo(i)).GetFileName(name, nullptr);
        order += static_cast<char>(name[0]);
    }
    EXPECT_EQ(order, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionList,
    ::testing::Values(ListedCase{"Rank", CCreator::eSchemaNumber, CCreator::eSortDescending, "bac"},
                      ListedCase{"Rank", CCreator::eSchemaNumber, CCreator::eSortAscending, "cab"},
                      ListedCase{"Label", CCreator::eSchemaText, CCreator::eSortAscending, "cab"},
                      ListedCase{"Bytes", CCreator::eSchemaSize, CCreator::eSortAscending, "bac"},
                      // The stored size is not known to the list: it goes by file name.
                      ListedCase{"Stored", CCreator::eSchemaCompressedSize, CCreator::eSortDescending,
                                 "cba"}));

}  // namespace
}  // namespace PDF
