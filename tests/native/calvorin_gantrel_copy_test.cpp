// The copy-flags word that page-copy options make, and the checks of a copy
// against its target, on documents opened and created through the
// interface.
#include "calvorin_gantrel_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
    for (const unsigned bit :
         {0x4u, 0x8u, 0x10u, 0x20u, 0x40u, 0x80u, 0x100u, 0x400u, 0x2000u, 0x4000u, 0x8000u, 0x10000u}) {
        CAPIError* refusal = AdmitCopy(0xA00 | bit, Output(), old);
        ASSERT_NE(refusal, nullptr) << bit;
        EXPECT_EQ(refusal->GetCode(), QLX_ERROR_NOT_SUPPORTED);
        delete refusal;
    }
    EXPECT_EQ(Output().GetStructureTreeType(), PDF::eStructElemTreeUnknown);
    EXPECT_TRUE(Output().GetCompliance().IsUnset());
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
