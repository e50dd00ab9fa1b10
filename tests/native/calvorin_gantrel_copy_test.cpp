// The copy-flags word that page-copy options make, and the checks of a copy
// against its target, on documents opened and created through the
// interface.
#include "calvorin_gantrel_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"

namespace {

TEST(CopyOptionsWord, SettingsSelectTheirBits) {
    EXPECT_EQ(CreateCopyOptions(nullptr), 0x24E3Fu);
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

// What the copier cannot do yet is refused before any check, changing
// nothing.
TEST_F(CopyAdmission, BitsNotBuiltAreRefused) {
    PDF::GTL::CInputDocument& old = Open("capi/boxes.pdf");
    for (const unsigned bit : {0x4u, 0x40u, 0x80u, 0x100u, 0x2000u, 0x4000u, 0x8000u, 0x10000u}) {
        CAPIError* refusal = AdmitCopy(0xA00 | bit, Output(), old);
        ASSERT_NE(refusal, nullptr) << bit;
        EXPECT_EQ(refusal->GetCode(), QLX_ERROR_NOT_SUPPORTED);
        delete refusal;
    }
    EXPECT_EQ(Output().GetStructureTreeType(), PDF::eStructElemTreeUnknown);
    EXPECT_TRUE(Output().GetCompliance().IsUnset());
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
        const std::string bytes = ReadFile(std::filesystem::path(CVRN_TEST_DATA_DIR) / c.file);
        TQlxSys_StreamDescriptor in, out;
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&in));
        ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&out));
        QlxSys_StreamDescriptor_Write(&in, bytes.data(), bytes.size());
        TQlxPdf_Document* input = QlxPdf_Document_OpenA(&in, nullptr);
        TQlxPdf_Document* output = QlxPdf_Document_Create(&out, nullptr, nullptr);
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);
        TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
        QlxPdf_PageCopyOptions_SetFormFields(options, 3);
        QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
        TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, options);
        ASSERT_NE(copied, nullptr) << Qlx_GetLastError();
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
        EXPECT_TRUE(QlxPdf_PageList_AddRange(target, copied));
        for (void* handle : {static_cast<void*>(target), static_cast<void*>(copied),
                             static_cast<void*>(pages), static_cast<void*>(options)})
            Qlx_Release(handle);
        EXPECT_TRUE(QlxPdf_Document_Close(input));
        EXPECT_TRUE(QlxPdf_Document_Close(output));

        TQlxPdf_Document* reopened = QlxPdf_Document_OpenA(&out, nullptr);
        ASSERT_NE(reopened, nullptr);
        const PDF::CObjectPtr catalog = reopened->GetInputDocument()->GetCatalog();
        ASSERT_NE(catalog, nullptr);
        for (const char* key : c.keys) EXPECT_NE(catalog->GetEntry(key), nullptr) << key;
        EXPECT_TRUE(QlxPdf_Document_Close(reopened));
        QlxSys_MemoryStreamDescriptor_Close(&in);
        QlxSys_MemoryStreamDescriptor_Close(&out);
    }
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
