// The copy-flags word that page-copy options make, and the checks of a copy
// against its target, on documents opened and created through the
// interface.
#include "calvorin_gantrel_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "pdf_test_file.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/pdfcopy/pdfcopyoption.h"

namespace {

TEST(CopyOptionsWord, SettingsSelectTheirBits) {
    EXPECT_EQ(CreateCopyOptions(nullptr), 0x24E3Fu);
    // A group copied without options keeps the page's content.
    EXPECT_EQ(CreateGroupCopyOptions(nullptr), 0x4E3Fu);
    TQlxPdf_PageCopyOptions skipping;
    skipping.m_doNotCopyContent = true;
    EXPECT_EQ(CreateGroupCopyOptions(&skipping), CreateCopyOptions(&skipping));
    struct Case {
        const char* name;
        void (*change)(TQlxPdf_PageCopyOptions&);
        unsigned word;
    };
    const Case cases[] = {
        {"defaults", [](TQlxPdf_PageCopyOptions&) {}, 0x4E3F},
        {"all flattened",
         [](TQlxPdf_PageCopyOptions& o) {
             o.m_links = o.m_formFields = o.m_signedSignatures = o.m_unsignedSignatures = o.m_annotations = 2;
         },
         0xAFF8},
        {"first host",
         [](TQlxPdf_PageCopyOptions& o) {
             o.m_links = o.m_formFields = o.m_unsignedSignatures = o.m_annotations = 3;
             o.m_copyOutlineItems = o.m_copyAssociatedFiles = o.m_copyLogicalStructure = false;
             o.m_namedDestinations = 2;
         },
         0xA00},
        // Unlisted values select nothing; links keep the optional content bit.
        {"unlisted",
         [](TQlxPdf_PageCopyOptions& o) {
             o.m_links = 0;
             o.m_formFields = o.m_unsignedSignatures = o.m_annotations = 99;
             o.m_signedSignatures = 1;
             o.m_formFieldConflictResolution = o.m_namedDestinations = -1;
         },
         0x800 | 0x8 | 0x400 | 0x10 | 0x200},
        {"attach widgets, rename, no content",
         [](TQlxPdf_PageCopyOptions& o) {
             o.m_formFields = 4;
             o.m_formFieldConflictResolution = 2;
             o.m_doNotCopyContent = true;
         },
         (0x4E3F & ~0x4u) | 0x10000 | 0x1000 | 0x20000},
    };
    for (const Case& c : cases) {
        TQlxPdf_PageCopyOptions options;
        c.change(options);
        EXPECT_EQ(CreateCopyOptions(&options), c.word) << c.name;
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A document opened from a data file and one created, both in memory.
class CopyAdmission : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&m_outputStream));
        m_output = QlxPdf_Document_Create(&m_outputStream, nullptr, nullptr);
        ASSERT_NE(m_output, nullptr);
    }
    void TearDown() override {
        for (TQlxPdf_Document* input : m_inputs) QlxPdf_Document_Close(input);
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            QlxSys_MemoryStreamDescriptor_Close(&m_inputStreams[i]);
        QlxPdf_Document_Close(m_output);
        QlxSys_MemoryStreamDescriptor_Close(&m_outputStream);
    }
    PDF::GTL::CInputDocument& Open(const char* name) {
        const std::string bytes = ReadFile(std::filesystem::path(CVRN_TEST_DATA_DIR) / name);
        TQlxSys_StreamDescriptor& stream = m_inputStreams[m_inputs.size()];
        EXPECT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&stream));
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
        m_inputs.push_back(QlxPdf_Document_OpenA(&stream, nullptr));
        EXPECT_NE(m_inputs.back(), nullptr) << name;
        return *m_inputs.back()->GetInputDocument();
    }
    PDF::GTL::COutputDocument& Output() { return *m_output->GetOutputDocument(); }

    TQlxSys_StreamDescriptor m_outputStream;
    TQlxPdf_Document* m_output = nullptr;
    TQlxSys_StreamDescriptor m_inputStreams[4];
    std::vector<TQlxPdf_Document*> m_inputs;
};

// Form fields, signatures, attached widgets and the flatten bits are
// admitted, alone, all together and in the defaults.
TEST_F(CopyAdmission, FieldSignatureAndFlattenBitsAreAdmitted) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    for (const unsigned bit :
         {0x4u, 0x4000u, 0x10000u, 0x40u, 0x80u, 0x100u, 0x2000u, 0x8000u, 0xA1C0u, 0x4E3Fu})
        EXPECT_EQ(AdmitCopy(0xA00 | bit, Output(), old), nullptr) << bit;
}

// Copying structure is refused into a target that builds a tree of its own;
// a copy refused by a later check leaves the target's kind of tree as it
// was, and an admitted one marks the tree copied.
TEST_F(CopyAdmission, StructureKindChangesOnlyWithAnAdmittedCopy) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    Output().SetRequestedCompliance(PDF::CCompliance(0x1701));
    CAPIError* refusal = AdmitCopy(0xA10, Output(), old);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->GetCode(), QLX_ERROR_CONFORMANCE);
    delete refusal;
    EXPECT_EQ(Output().GetStructureTreeType(), PDF::eStructElemTreeUnknown);

    Output().SetRequestedCompliance(PDF::CCompliance(PDF::ePDF17));
    EXPECT_EQ(AdmitCopy(0xA10, Output(), old), nullptr);
    EXPECT_EQ(Output().GetStructureTreeType(), PDF::eStructElemTreeCopied);

    Output().SetStructureTreeType(PDF::eStructElemTreeCreated);
    refusal = AdmitCopy(0xA10, Output(), old);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->GetCode(), QLX_ERROR_ILLEGAL_ARGUMENT);
    delete refusal;
}

// A data file opened from memory and a document created in memory with a
// conformance, closed and freed at the end.
class CMemoryCopy {
public:
    CMemoryCopy(const char* file, TQlxPdf_Conformance conformance) {
        const std::string bytes = ReadFile(std::filesystem::path(CVRN_TEST_DATA_DIR) / file);
        EXPECT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&m_in));
        EXPECT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&m_out));
        QlxSys_StreamDescriptor_Write(&m_in, bytes.data(), bytes.size());
        input = QlxPdf_Document_OpenA(&m_in, nullptr);
        output = QlxPdf_Document_Create(&m_out, conformance != 0 ? &conformance : nullptr, nullptr);
        EXPECT_NE(input, nullptr);
        EXPECT_NE(output, nullptr);
        options = QlxPdf_PageCopyOptions_New();
        QlxPdf_PageCopyOptions_SetFormFields(options, 3);
        QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    }
    ~CMemoryCopy() {
        Qlx_Release(options);
        if (input != nullptr) QlxPdf_Document_Close(input);
        if (output != nullptr) QlxPdf_Document_Close(output);
        QlxSys_MemoryStreamDescriptor_Close(&m_in);
        QlxSys_MemoryStreamDescriptor_Close(&m_out);
    }
    // Closes both documents and opens what was written.
    TQlxPdf_Document* CloseAndReopen() {
        EXPECT_TRUE(QlxPdf_Document_Close(input));
        EXPECT_TRUE(QlxPdf_Document_Close(output));
        input = output = nullptr;
        return output = QlxPdf_Document_OpenA(&m_out, nullptr);
    }

    TQlxPdf_Document* input = nullptr;
    TQlxPdf_Document* output = nullptr;
    TQlxPdf_PageCopyOptions* options = nullptr;

private:
    TQlxSys_StreamDescriptor m_in, m_out;
};

// The document-level parts a copy takes: outline items, named
// destinations and the structure tree reach the output's catalog.
TEST(CopyThroughTheInterface, OutlineDestinationsAndStructureFollowTheirPages) {
    struct Case {
        const char* file;
        std::vector<const char*> keys;
    } cases[] = {
        {"splmrgoutline/outline.pdf", {"Outlines", "Names"}},
        {"splmrg/tagged.pdf", {"StructTreeRoot", "MarkInfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CMemoryCopy copy(c.file, 0);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(copy.input);
        TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(copy.output, pages, copy.options);
        ASSERT_NE(copied, nullptr) << Qlx_GetLastError();
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(copy.output);
        EXPECT_TRUE(QlxPdf_PageList_AddRange(target, copied));
        for (void* handle :
             {static_cast<void*>(target), static_cast<void*>(copied), static_cast<void*>(pages)})
            Qlx_Release(handle);

        TQlxPdf_Document* reopened = copy.CloseAndReopen();
        ASSERT_NE(reopened, nullptr);
        const PDF::CObjectPtr catalog = reopened->GetInputDocument()->GetCatalog();
        ASSERT_NE(catalog, nullptr);
        for (const char* key : c.keys) EXPECT_NE(catalog->GetEntry(key), nullptr) << key;
    }
}

std::string LastErrorText() {
    char text[256] = "";
    Qlx_GetLastErrorMessageA(text, sizeof text);
    return text;
}

// A file attachment cannot enter a PDF/A-3 output without its associated
// files: a single page's copy says so with the conformance code, a list's
// copy gives the general failure; with associated files both copies work.
TEST(CopyThroughTheInterface, FileAttachmentIntoPdfA3NeedsAssociatedFiles) {
    CMemoryCopy copy("splmrgpages/attachment.pdf", 0x1711);
    QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(copy.options, false);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(copy.input);
    TQlxPdf_Page* first = QlxPdf_PageList_Get(pages, 0);
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(QlxPdf_Page_Copy(copy.output, first, copy.options), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CONFORMANCE);
    EXPECT_EQ(LastErrorText(),
              "Cannot copy file attachment annotations without copying associated files in PDF/A-3.");
    EXPECT_EQ(QlxPdf_PageList_Copy(copy.output, pages, copy.options), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_IO);

    QlxPdf_PageCopyOptions_SetCopyAssociatedFiles(copy.options, true);
    TQlxPdf_Page* copied = QlxPdf_Page_Copy(copy.output, first, copy.options);
    EXPECT_NE(copied, nullptr) << Qlx_GetLastError();
    TQlxPdf_PageList* list = QlxPdf_PageList_Copy(copy.output, pages, copy.options);
    EXPECT_NE(list, nullptr) << Qlx_GetLastError();
    for (void* handle : {static_cast<void*>(list), static_cast<void*>(copied), static_cast<void*>(first),
                         static_cast<void*>(pages)})
        if (handle != nullptr) Qlx_Release(handle);
}

// After an outline item was copied on its own, a copy that takes the
// outline along is refused with its reason; one without it is not.
TEST_F(CopyAdmission, OutlineCopiedExplicitlyRefusesOutlineCopies) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    Output().CopyOutlineItem(&old, nullptr, 0);
    CAPIError* refusal = AdmitCopy(0xA00 | PDF::eCopyOutlineItems, Output(), old);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->GetCode(), QLX_ERROR_ILLEGAL_ARGUMENT);
    unsigned short text[128] = {};
    refusal->FormatMessage(text, 128);
    EXPECT_EQ(std::string(text, std::find(text, text + 128, 0)),
              "The document contains explicitly copied outline items.");
    delete refusal;
    EXPECT_EQ(AdmitCopy(0xA00, Output(), old), nullptr);
}

// An old source fixes PDF 1.4 on a target without conformance; a PDF 2.0
// source can then no longer join it, and nothing changes.
TEST_F(CopyAdmission, OldSourceFixesTheVersionThatANewOneCannotJoin) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    PDF::GTL::CInputDocument& next = Open("compliance/plain-2.0.pdf");
    EXPECT_EQ(AdmitCopy(0xA03, Output(), old), nullptr);
    EXPECT_EQ(Output().GetCompliance().GetCode(), PDF::ePDF14);
    CAPIError* refusal = AdmitCopy(0xA03, Output(), next);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->GetCode(), QLX_ERROR_CONFORMANCE);
    delete refusal;
    EXPECT_EQ(Output().GetCompliance().GetCode(), PDF::ePDF14);
}

// The pages of files copied in turn into a document created without
// conformance, with the encryption given (none: NULL); the codes of the
// copies and the conformance the output ends with.
struct CMergeResult {
    std::vector<TQlx_ErrorCode> codes;
    TPDFCompliance compliance = 0;
};
CMergeResult MergePages(const std::vector<const char*>& files, TQlxPdf_Encryption* encryption) {
    CMergeResult result;
    TQlxSys_StreamDescriptor out;
    EXPECT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&out));
    TQlxPdf_Document* output = QlxPdf_Document_Create(&out, nullptr, encryption);
    EXPECT_NE(output, nullptr);
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    std::vector<TQlxSys_StreamDescriptor> streams(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string bytes = ReadFile(std::filesystem::path(CVRN_TEST_DATA_DIR) / files[i]);
        EXPECT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&streams[i]));
        QlxSys_StreamDescriptor_Write(&streams[i], bytes.data(), bytes.size());
        TQlxPdf_Document* input = QlxPdf_Document_OpenA(&streams[i], nullptr);
        EXPECT_NE(input, nullptr) << files[i];
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
        TQlxPdf_PageList* copies = QlxPdf_PageList_Copy(output, pages, options);
        result.codes.push_back(copies != nullptr ? QLX_ERROR_SUCCESS : Qlx_GetLastError());
        if (copies != nullptr) {
            TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
            EXPECT_TRUE(QlxPdf_PageList_AddRange(target, copies));
            Qlx_Release(target);
            Qlx_Release(copies);
        }
        Qlx_Release(pages);
        QlxPdf_Document_Close(input);
    }
    result.compliance = output->GetOutputDocument()->GetCompliance().GetCode();
    Qlx_Release(options);
    EXPECT_TRUE(QlxPdf_Document_Close(output));
    QlxSys_MemoryStreamDescriptor_Close(&out);
    for (TQlxSys_StreamDescriptor& stream : streams) QlxSys_MemoryStreamDescriptor_Close(&stream);
    return result;
}

// PDF/A-1b and PDF/A-2b merge into plain PDF 1.7, in either order, as the
// conformance merge combines them; a document created encrypted without
// conformance takes a PDF 2.0 file's pages, its version fixed by that copy.
TEST(CopyThroughTheInterface, AnUnfixedTargetTakesWhatItsFirstCopyFixes) {
    const std::vector<TQlx_ErrorCode> copied{QLX_ERROR_SUCCESS, QLX_ERROR_SUCCESS};
    for (const auto& order :
         {std::vector<const char*>{"compliance/gs-pdfa1.pdf", "compliance/gs-pdfa2.pdf"},
          std::vector<const char*>{"compliance/gs-pdfa2.pdf", "compliance/gs-pdfa1.pdf"}}) {
        const CMergeResult merged = MergePages(order, nullptr);
        EXPECT_EQ(merged.codes, copied) << order[0];
        EXPECT_EQ(merged.compliance, PDF::ePDF17) << order[0];
    }
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA("user", "owner", -1);
    const CMergeResult modern = MergePages({"compliance/plain-2.0.pdf"}, encryption);
    EXPECT_EQ(modern.codes, std::vector<TQlx_ErrorCode>{QLX_ERROR_SUCCESS});
    EXPECT_EQ(modern.compliance, PDF::ePDF20);
    // An older file fixes an encrypted target at the version of its cipher.
    const CMergeResult old = MergePages({"compliance/plain-1.4.pdf", "compliance/plain-2.0.pdf"}, encryption);
    EXPECT_EQ(old.codes, (std::vector<TQlx_ErrorCode>{QLX_ERROR_SUCCESS, QLX_ERROR_CONFORMANCE}));
    EXPECT_EQ(old.compliance, PDF::ePDF17);
    Qlx_Release(encryption);
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// qpdf counts pages in file and finds nothing wrong with it.
void ExpectQpdfReads(const std::filesystem::path& file, int pages) {
    const std::string quoted = "'" + file.string() + "'";
    EXPECT_EQ(RunCommand("qpdf --show-npages " + quoted + " 2>&1"), std::to_string(pages) + "\n");
    const std::string check = RunCommand("qpdf --check " + quoted + " 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// Page trees that hold pages without a number of their own or the same page
// object more than once, or a page deeper than any balanced tree: each
// listing is copied into a page of its own, as qpdf copies them, and the
// copy's pages share the content stream.
TEST(CopyThroughTheInterface, EveryListedPageBecomesAPageOfItsOwn) {
    const std::string content = "<< /Length 18 >>\nstream\n0 0 m 100 100 l S\nendstream";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>";
    std::string direct;
    for (int i = 0; i < 2000; ++i) direct += page + "\n";
    // A chain of 1,000 nodes, objects 2 to 1001, above page 1002.
    std::vector<std::string> chain = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int node = 2; node <= 1001; ++node)
        chain.push_back("<< /Type /Pages /Count 1 /Kids [" + std::to_string(node + 1) + " 0 R]" +
                        (node > 2 ? " /Parent " + std::to_string(node - 1) + " 0 R" : "") + " >>");
    chain.push_back("<< /Type /Page /Parent 1001 0 R /MediaBox [0 0 200 200] /Contents 1003 0 R >>");
    chain.push_back(content);
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        int pages;
    } cases[] = {
        {"2,000 pages written into Kids",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2000 /Kids [" + direct + "] >>",
          content},
         2000},
        {"one page listed three times",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 3 /Kids [4 0 R 4 0 R 4 0 R] >>",
          content, page},
         3},
        {"a page 1,000 levels down", chain, 1},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cvrn-listed-pages";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = pdf_test::PdfFile(c.objects);
        TQlxSys_StreamDescriptor in, out;
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&in));
        QlxSys_StreamDescriptor_Write(&in, bytes.data(), bytes.size());
        const std::filesystem::path file = folder / "copy.pdf";
        ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&out, file.c_str(), false));
        TQlxPdf_Document* input = QlxPdf_Document_OpenA(&in, nullptr);
        TQlxPdf_Document* output = QlxPdf_Document_Create(&out, nullptr, nullptr);
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
        EXPECT_EQ(QlxPdf_PageList_GetCount(pages), c.pages);
        TQlxPdf_PageList* copies = QlxPdf_PageList_Copy(output, pages, nullptr);
        ASSERT_NE(copies, nullptr) << LastErrorText();
        EXPECT_EQ(QlxPdf_PageList_GetCount(copies), c.pages);
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
        EXPECT_TRUE(QlxPdf_PageList_AddRange(target, copies)) << LastErrorText();
        for (void* handle :
             {static_cast<void*>(target), static_cast<void*>(copies), static_cast<void*>(pages)})
            Qlx_Release(handle);
        EXPECT_TRUE(QlxPdf_Document_Close(input));
        EXPECT_TRUE(QlxPdf_Document_Close(output));
        QlxSys_MemoryStreamDescriptor_Close(&in);
        QlxSys_PathStreamDescriptor_Close(&out);

        // qpdf's own copy of the input has as many pages as ours.
        const std::filesystem::path source = folder / "in.pdf", reference = folder / "qpdf.pdf";
        std::ofstream(source, std::ios::binary) << bytes;
        RunCommand("qpdf --empty --pages '" + source.string() + "' -- '" + reference.string() + "' 2>&1");
        EXPECT_EQ(RunCommand("qpdf --show-npages '" + reference.string() + "' 2>&1"),
                  std::to_string(c.pages) + "\n");
        ExpectQpdfReads(file, c.pages);
        const std::string quoted = "'" + file.string() + "'";
        // Distinct page objects, one content stream between them.
        const std::string json = RunCommand("qpdf --json --json-key=pages " + quoted + " 2>/dev/null");
        std::set<std::string> objects, contents;
        for (std::size_t at = 0; (at = json.find("\"object\": \"", at)) != std::string::npos; ++at)
            objects.insert(json.substr(at + 11, json.find('"', at + 11) - at - 11));
        for (std::size_t at = 0; (at = json.find("\"contents\": [", at)) != std::string::npos; ++at)
            contents.insert(json.substr(at + 13, json.find(']', at) - at - 13));
        EXPECT_EQ(objects.size(), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(contents.size(), 1u);
    }
    std::filesystem::remove_all(folder);
}

// Each listing of a page tree that writes pages into its nodes and lists one
// page object three times is its own page: its handle knows its position
// (the label of that page), and it copies alone, as a page or as a group,
// into a file qpdf reads as that one page. The sizes tell the pages apart.
TEST(CopyThroughTheInterface, EachListedPageCopiesAlone) {
    const std::string content = "<< /Length 18 >>\nstream\n0 0 m 100 100 l S\nendstream";
    const auto page = [](int side, const char* contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(side) + " " +
               std::to_string(side) + "] " + contents + " >>";
    };
    const std::string bytes = pdf_test::PdfFile({
        "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D >>] >> >>",
        "<< /Type /Pages /Count 6 /Kids [" + page(200, "/Contents 3 0 R") + " 4 0 R 5 0 R 4 0 R " +
            page(300, "") + " 4 0 R] >>",
        content,
        page(100, "/Contents 3 0 R"),
        page(400, "/Contents 3 0 R"),
    });
    const double sides[] = {200, 100, 400, 100, 300, 100};
    TQlxSys_StreamDescriptor in;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&in));
    QlxSys_StreamDescriptor_Write(&in, bytes.data(), bytes.size());
    TQlxPdf_Document* input = QlxPdf_Document_OpenA(&in, nullptr);
    ASSERT_NE(input, nullptr);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    ASSERT_EQ(QlxPdf_PageList_GetCount(pages), 6);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cvrn-page-alone";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "copy.pdf";
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        TQlxPdf_Page* source = QlxPdf_PageList_Get(pages, index);
        ASSERT_NE(source, nullptr);
        char label[8] = {};
        EXPECT_EQ(QlxPdf_Page_GetPageLabelA(source, label, sizeof label), 2u);
        EXPECT_EQ(std::string(label), std::to_string(index + 1));

        TQlxSys_StreamDescriptor out;
        ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&out, file.c_str(), false));
        TQlxPdf_Document* output = QlxPdf_Document_Create(&out, nullptr, nullptr);
        ASSERT_NE(output, nullptr);
        TQlxPdfContent_Group* group = QlxPdfContent_Group_CopyFromPage(output, source, nullptr);
        ASSERT_NE(group, nullptr) << LastErrorText();
        TQlxGeomReal_Size size = {};
        EXPECT_TRUE(QlxPdfContent_Group_GetSize(group, &size));
        EXPECT_EQ(size.width, sides[index]);
        Qlx_Release(group);
        TQlxPdf_Page* copy = QlxPdf_Page_Copy(output, source, nullptr);
        ASSERT_NE(copy, nullptr) << LastErrorText();
        EXPECT_TRUE(QlxPdf_Page_GetSize(copy, &size));
        EXPECT_EQ(size.width, sides[index]);
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
        EXPECT_TRUE(QlxPdf_PageList_Add(target, copy)) << LastErrorText();
        for (void* handle :
             {static_cast<void*>(target), static_cast<void*>(copy), static_cast<void*>(source)})
            Qlx_Release(handle);
        EXPECT_TRUE(QlxPdf_Document_Close(output));
        QlxSys_PathStreamDescriptor_Close(&out);

        ExpectQpdfReads(file, 1);
        const std::string quoted = "'" + file.string() + "'";
        std::string objects = RunCommand("qpdf --json --json-key=qpdf " + quoted + " 2>/dev/null");
        std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
        const std::string side = std::to_string(static_cast<int>(sides[index]));
        EXPECT_NE(objects.find("\"/MediaBox\":[0,0," + side + "," + side + "]"), std::string::npos)
            << objects;
    }
    Qlx_Release(pages);
    EXPECT_TRUE(QlxPdf_Document_Close(input));
    QlxSys_MemoryStreamDescriptor_Close(&in);
    std::filesystem::remove_all(folder);
}

// A conforming target takes only what its conformance can hold.
TEST_F(CopyAdmission, RequestedConformanceDecides) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    PDF::GTL::CInputDocument& archive = Open("compliance/gs-pdfa2.pdf");
    struct Case {
        TPDFCompliance requested;
        PDF::GTL::CInputDocument& source;
        TQlx_ErrorCode code;
    };
    const Case cases[] = {
        {PDF::ePDF17, old, QLX_ERROR_SUCCESS},
        {0x1701, old, QLX_ERROR_CONFORMANCE},
        {0x1701, archive, QLX_ERROR_SUCCESS},
        // A level A target needs level A content.
        {0x1703, archive, QLX_ERROR_CONFORMANCE},
        {0x1711, archive, QLX_ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        Output().SetRequestedCompliance(PDF::CCompliance(c.requested));
        CAPIError* refusal = AdmitCopy(0xA00, Output(), c.source);
        EXPECT_EQ(refusal != nullptr ? refusal->GetCode() : QLX_ERROR_SUCCESS, c.code)
            << std::hex << c.requested;
        delete refusal;
    }
}

}  // namespace
