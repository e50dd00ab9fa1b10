// Documents opened from exchange files naming their PDF, and from a PDF
// with exchange files to merge.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fdfopen_support.h"
#include "python_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Testing {
namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

constexpr TPDFErrorCode kCannotOpen = 0x80410101;
constexpr TPDFErrorCode kWrongPassword = 0x80410112;
constexpr TPDFErrorCode kExchangeFileFailed = 0x80410813;

// The names on page 1 and 3 of letter.pdf merged with each exchange file:
// the link of the PDF, then the file's own, each pop-up after its note.
const TNames kFdfPage1 = {"Link", "fdf-note", "Popup", "fdf-highlight"};
const TNames kFdfPage3 = {"fdf-ink", "fdf-square"};
const TNames kXfdfPage1 = {"Link", "xfdf-note", "Popup", "xfdf-highlight"};
const TNames kXfdfPage3 = {"xfdf-ink", "xfdf-square"};

TNames Names(CDocument& document, int page) {
    return AnnotNames(document.GetPage(page));
}

class FdfOpenTest : public ::testing::Test {
protected:
    // Opens the document from the file at path; whether it opened.
    bool OpenFile(CDocument& document, const fs::path& path, const char* password = "") {
        return document.Open(FileStream(path), CTextString(password), true);
    }
    TPDFErrorCode LastCode() const { return handler.m_codes.empty() ? 0 : handler.m_codes.back(); }

    CFormsFolder folder{"fdfopen"};
    CRecordingHandler handler;
};

TEST_F(FdfOpenTest, ExchangeFilesOpenAsTheirPdfWithTheirAnnotations) {
    const struct {
        const char* file;
        TNames page1, page3;
    } cases[] = {{"letter.fdf", kFdfPage1, kFdfPage3}, {"letter.xfdf", kXfdfPage1, kXfdfPage3}};
    for (const auto& c : cases) {
        CDocument document(&handler);
        ASSERT_TRUE(OpenFile(document, folder.forms / c.file)) << c.file;
        EXPECT_EQ(document.GetPageCount(), 3);
        EXPECT_EQ(Names(document, 1), c.page1) << c.file;
        EXPECT_EQ(Names(document, 2), TNames{}) << c.file;
        EXPECT_EQ(Names(document, 3), c.page3) << c.file;
        // A merged copy is only read, and counts as a change; the file goes
        // by the name the exchange file gave.
        EXPECT_EQ(document.GetFile()->GetOutputStream(), nullptr);
        EXPECT_TRUE(document.IsModified());
        EXPECT_STREQ(document.GetFile()->GetFileName(), "letter.pdf");
        EXPECT_TRUE(document.Close());
    }
}

TEST_F(FdfOpenTest, EncryptedPdfOpensWithItsPassword) {
    CDocument opened(&handler);
    ASSERT_TRUE(OpenFile(opened, folder.forms / "locked.fdf", "secret"));
    EXPECT_TRUE(opened.IsEncrypted());
    EXPECT_EQ(Names(opened, 1), (TNames{"Link", "fdf-note", "Popup"}));

    handler.m_codes.clear();
    CDocument refused(&handler);
    EXPECT_FALSE(OpenFile(refused, folder.forms / "locked.fdf", "wrong"));
    EXPECT_FALSE(refused.IsOpen());
    // The file layer's refusal, then the merge's.
    EXPECT_NE(std::find(handler.m_codes.begin(), handler.m_codes.end(), kWrongPassword),
              handler.m_codes.end());
    EXPECT_EQ(LastCode(), kCannotOpen);
}

TEST_F(FdfOpenTest, NamesThatLeadNowhereFailAsUnopenedSources) {
    const struct {
        const char* label;
        std::string target;
    } cases[] = {{"no F", ""},
                 {"missing file", "absent.pdf"},
                 {"a folder", "."},
                 {"itself", "case.fdf"},
                 {"another exchange file", "letter.fdf"}};
    for (const auto& c : cases) {
        handler.m_codes.clear();
        const fs::path fdf = c.target.empty() ? FdfData("nofile.fdf") : folder.WriteFdf("case.fdf", c.target);
        CDocument document(&handler);
        EXPECT_FALSE(OpenFile(document, fdf)) << c.label;
        EXPECT_FALSE(document.IsOpen()) << c.label;
        EXPECT_EQ(LastCode(), kCannotOpen) << c.label;
    }
}

// A stream that is neither PDF nor exchange file fails as the file layer
// said, nothing added.
TEST_F(FdfOpenTest, OtherStreamsFailAsNoPdf) {
    CDocument document(&handler);
    EXPECT_FALSE(document.Open(Memory("neither kind"), CTextString(), false));
    EXPECT_EQ(std::count(handler.m_codes.begin(), handler.m_codes.end(), kCannotOpen), 0);
    EXPECT_FALSE(handler.m_codes.empty());
}

// A folder deeper than any fixed buffer of names: the PDF next to the FDF
// is found both ways, the process's folder tried first when unconfined.
TEST_F(FdfOpenTest, LongFolderNamesFindThePdfNextToTheFdf) {
    fs::path deep = folder.root;
    while (deep.string().size() < 600) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    fs::copy_file(folder.forms / "letter.pdf", deep / "letter.pdf");
    fs::copy_file(folder.forms / "letter.fdf", deep / "letter.fdf");
    for (const bool unconfined : {false, true}) {
        CDocument document(&handler);
        document.SetUnconfinedFdfSources(unconfined);
        ASSERT_TRUE(OpenFile(document, deep / "letter.fdf")) << unconfined;
        EXPECT_EQ(Names(document, 3), kFdfPage3);
    }
}

// ---------------------------------------------------------------- confinement

// An HTTP server on 127.0.0.1 in a process of its own that answers every GET
// with letter.pdf and writes each path asked for into a log.
constexpr const char* kServer = R"(
import http.server, os, sys
pdf, portfile, log = sys.argv[1:4]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as out:
            out.write(self.path + '\n')
        data = open(pdf, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
with open(portfile + '.part', 'w') as out:
    out.write(str(server.server_port))
os.rename(portfile + '.part', portfile)
server.serve_forever()
)";

class CRecordingServer {
public:
    CRecordingServer(const fs::path& folder, const fs::path& pdf)
        : m_script(folder / "server.py"), m_portFile(folder / "port"), m_log(folder / "requests") {
        std::ofstream(m_script) << kServer;
        const std::string command = std::string(kPython) + " " + m_script.string() + " " + pdf.string() +
                                    " " + m_portFile.string() + " " + m_log.string() +
                                    " > /dev/null 2>&1 & echo $!";
        m_pid = std::stoi("0" + Output(command));
        // Up to a minute for the interpreter to start on a busy machine.
        for (int wait = 0; wait < 1200 && !fs::exists(m_portFile); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(m_portFile) >> m_port;
    }
    ~CRecordingServer() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    bool IsRunning() const { return m_port > 0; }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The paths asked for so far, a line each.
    std::string Requests() const {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_script, m_portFile, m_log;
    int m_pid = 0;
    int m_port = 0;
};

class FdfConfinementTest : public FdfOpenTest {
protected:
    void SetUp() override {
        fs::copy_file(folder.forms / "letter.pdf", folder.root / "outside.pdf");
        fs::create_directory_symlink(folder.root, folder.forms / "up");
        fs::create_symlink(folder.root / "outside.pdf", folder.forms / "link.pdf");
        fs::create_directory(folder.forms / "sub");
        fs::copy_file(folder.forms / "letter.pdf", folder.forms / "sub" / "inner.pdf");
    }
    // Opens an FDF naming target; whether it opened.
    bool OpenNaming(const std::string& target, bool unconfined) {
        handler.m_codes.clear();
        CDocument document(&handler);
        document.SetUnconfinedFdfSources(unconfined);
        return OpenFile(document, folder.WriteFdf("case.fdf", target));
    }
    // What an FDF naming no PDF reports: a refused name is never looked
    // for, so it reports the same.
    std::vector<TPDFErrorCode> NamingNothing() {
        handler.m_codes.clear();
        CDocument document(&handler);
        EXPECT_FALSE(OpenFile(document, FdfData("nofile.fdf")));
        EXPECT_EQ(LastCode(), kCannotOpen);
        return handler.m_codes;
    }
};

TEST_F(FdfConfinementTest, NamesLeavingTheFolderAreRefusedUnlessUnconfined) {
    const std::string cases[] = {"../outside.pdf", (folder.root / "outside.pdf").string(), "link.pdf",
                                 "up/outside.pdf", "sub/../letter.pdf"};
    const std::vector<TPDFErrorCode> refused = NamingNothing();
    for (const std::string& target : cases) {
        EXPECT_FALSE(OpenNaming(target, false)) << target;
        EXPECT_EQ(handler.m_codes, refused) << target;
        EXPECT_TRUE(OpenNaming(target, true)) << target;
    }
}

TEST_F(FdfConfinementTest, NamesInsideTheFolderOpen) {
    for (const char* target : {"letter.pdf", "sub/inner.pdf", "./letter.pdf"})
        EXPECT_TRUE(OpenNaming(target, false)) << target;
}

// An exchange file opened by a bare name lies in the process's folder; one
// that names its PDF by an absolute path finds it beside itself under its
// own name, never elsewhere.
TEST_F(FdfConfinementTest, BareNamesAndAbsoluteNamesFindThePdfBesideTheFdf) {
    const fs::path fdf = folder.WriteFdf("case.fdf", "letter.pdf");
    const fs::path before = fs::current_path();
    fs::current_path(fdf.parent_path());
    CDocument bare(&handler);
    const bool opened = OpenFile(bare, fdf.filename());
    fs::current_path(before);
    EXPECT_TRUE(opened);

    EXPECT_TRUE(OpenNaming((folder.forms / "letter.pdf").string(), false));
    EXPECT_TRUE(OpenNaming("/elsewhere/letter.pdf", false));
    for (const char* target : {"/elsewhere/missing.pdf", "/", "/elsewhere/..", "/sub"})
        EXPECT_FALSE(OpenNaming(target, false)) << target;
}

// Without the file it was read from, an exchange file has no folder to keep
// to: it finds its PDF only when unconfined.
TEST_F(FdfConfinementTest, ExchangeFilesOfMemoryHaveNoFolder) {
    const auto open = [&](const std::string& target, bool unconfined) {
        CDocument document(&handler);
        document.SetUnconfinedFdfSources(unconfined);
        return document.Open(Memory(ReadFileBytes(folder.WriteFdf("case.fdf", target))), CTextString(),
                             false);
    };
    EXPECT_FALSE(open("letter.pdf", false));
    EXPECT_TRUE(open((folder.forms / "letter.pdf").string(), true));
}

TEST_F(FdfConfinementTest, AddressesAreFetchedOnlyWhenUnconfined) {
    const CRecordingServer server(folder.root, folder.forms / "letter.pdf");
    ASSERT_TRUE(server.IsRunning());
    const std::vector<TPDFErrorCode> refused = NamingNothing();
    EXPECT_FALSE(OpenNaming(server.Url("/x.pdf"), false));
    EXPECT_EQ(handler.m_codes, refused);
    EXPECT_EQ(server.Requests(), "");

    handler.m_codes.clear();
    CDocument document(&handler);
    document.SetUnconfinedFdfSources(true);
    ASSERT_TRUE(OpenFile(document, folder.WriteFdf("case.fdf", server.Url("/x.pdf"))));
    EXPECT_EQ(server.Requests(), "/x.pdf\n");
    EXPECT_EQ(Names(document, 1), (TNames{"Link", "named"}));
    // The document bears the address it came from.
    EXPECT_EQ(document.GetFile()->GetFileName(), server.Url("/x.pdf"));
}

// ------------------------------------------------------------------ the list

class FdfListTest : public FdfOpenTest {
protected:
    // The exchange files of the folder by name, as streams of their bytes.
    ZAZ::CObjectArray<IByteStream*> Streams(const std::vector<const char*>& names) {
        ZAZ::CObjectArray<IByteStream*> streams;
        for (const char* name : names) streams.Add(Memory(ReadFileBytes(folder.forms / name)).Get());
        return streams;
    }
    CByteStreamPtr Pdf() { return Memory(ReadFileBytes(folder.forms / "letter.pdf")); }
};

TEST_F(FdfListTest, DocumentsAndCreatorsMergeTheUnionOfTheirFiles) {
    const auto check = [&](CDocument& document) {
        ASSERT_TRUE(
            document.Open(Pdf(), Streams({"letter.fdf", "extra.fdf", "letter.xfdf"}), CTextString(), true));
        EXPECT_EQ(Names(document, 1), (TNames{"Link", "fdf-note", "Popup", "fdf-highlight", "xfdf-note",
                                              "Popup", "xfdf-highlight"}));
        EXPECT_EQ(Names(document, 2), TNames{"extra-square"});
        EXPECT_EQ(Names(document, 3), (TNames{"fdf-ink", "fdf-square", "xfdf-ink", "xfdf-square"}));
        EXPECT_EQ(document.GetFile()->GetOutputStream(), nullptr);
        // The stream had no name, and the merge gives none.
        EXPECT_EQ(document.GetFile()->GetFileName(), nullptr);
    };
    CDocument document(&handler);
    check(document);
    CCreator creator(&handler);
    check(creator);
}

TEST_F(FdfListTest, AnEntryOfAnotherKindOpensNothing) {
    const auto check = [&](CDocument& document) {
        handler.m_codes.clear();
        ZAZ::CObjectArray<IByteStream*> streams = Streams({"letter.fdf"});
        streams.Add(Pdf().Get());
        EXPECT_FALSE(document.Open(Pdf(), streams, CTextString(), false));
        EXPECT_FALSE(document.IsOpen());
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kExchangeFileFailed});
    };
    CDocument document(&handler);
    check(document);
    CCreator creator(&handler);
    check(creator);
}

TEST_F(FdfListTest, APdfThatDoesNotOpenFailsTheMerge) {
    CCreator creator(&handler);
    EXPECT_FALSE(creator.Open(Memory("no pdf"), Streams({"letter.fdf"}), CTextString(), false));
    EXPECT_EQ(LastCode(), kCannotOpen);
    handler.m_codes.clear();
    EXPECT_FALSE(creator.Open(Memory(ReadFileBytes(folder.forms / "locked.bin")), Streams({"letter.fdf"}),
                              CTextString("wrong"), false));
    EXPECT_NE(std::find(handler.m_codes.begin(), handler.m_codes.end(), kWrongPassword),
              handler.m_codes.end());
    EXPECT_EQ(LastCode(), kCannotOpen);
}

// The adapter and the input document of the copiers open a PDF with one
// exchange file; one of another kind throws, or fails, with its code.
TEST_F(FdfListTest, AdapterAndInputDocumentsMergeAnExchangeFile) {
    const CByteStreamPtr xfdf = Memory(ReadFileBytes(folder.forms / "letter.xfdf"));
    const ZAZ::CObjectPtr<PDFDOC::CDocument> adapter =
        PDFDOC::CDocument::OpenPdfAndFdf(Pdf().Get(), xfdf.Get(), CTextString(), &handler, false);
    EXPECT_EQ(Names(*adapter, 3), kXfdfPage3);
    try {
        PDFDOC::CDocument::OpenPdfAndFdf(Pdf().Get(), Pdf().Get(), CTextString(), &handler, false);
        ADD_FAILURE() << "opened";
    } catch (const CError& error) {
        EXPECT_EQ(error.GetErrorCode(), kExchangeFileFailed);
    }

    const ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> plug(new ZAZ::CErrorContextPlug(&handler));
    const ZAZ::CObjectPtr<CSplMrgInputDocument> input(new CSplMrgInputDocument(plug.Get()));
    const CByteStreamPtr fdf = Memory(ReadFileBytes(folder.forms / "letter.fdf"));
    ASSERT_TRUE(input->Open(Pdf().Get(), fdf.Get(), CTextString(), false, false));
    EXPECT_EQ(Names(*input, 1), kFdfPage1);
}

}  // namespace
}  // namespace PDF::Testing
