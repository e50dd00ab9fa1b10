// Document-level properties and optional-content groups through the C
// interface: the open destination written and read back (arrays, go-to
// actions and other actions), permissions, the PDF/UA declaration, and the
// groups of an opened file with their names and states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"
#include "pdf_test_file.h"

namespace {

using content_test::CreatedDocument;
using content_test::LastMessage;
using pdf_test::PdfFile;

// A document opened from the bytes of a file.
struct OpenedFile {
    explicit OpenedFile(const std::string& bytes) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        QlxSys_StreamDescriptor_Write(&stream, bytes.data(), bytes.size());
        document = QlxPdf_Document_OpenA(&stream, nullptr);
    }
    ~OpenedFile() {
        if (document != nullptr) QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&stream);
    }
    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document;
};

// A one-page file whose catalog carries the extra entries.
std::string FileWithCatalog(const std::string& entries) {
    return PdfFile({"<< /Type /Catalog /Pages 2 0 R " + entries + " >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
}

// The type of the open destination, -1 for none; the code must be 0.
int OpenDestinationType(TQlxPdf_Document* document) {
    TQlxPdfNav_Destination* destination = QlxPdf_Document_GetOpenDestination(document);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    const int type = destination != nullptr ? QlxPdfNav_Destination_GetType(destination) : -1;
    Qlx_Release(destination);
    return type;
}

TEST(CApiOpenDestination, ReadsArraysAndGoToActionsOnly) {
    struct Case {
        const char* entries;
        int type;
    };
    const Case cases[] = {
        {"", -1},
        {"/OpenAction [3 0 R /Fit]", QLX_DESTINATION_DIRECT},
        {"/OpenAction /intro", QLX_DESTINATION_NAMED},
        {"/OpenAction << /S /GoTo /D [3 0 R /XYZ null null null] >>", QLX_DESTINATION_DIRECT},
        {"/OpenAction << /S /GoTo /D (intro) >>", QLX_DESTINATION_NAMED},
        {"/OpenAction << /S /GoTo /D 7 >>", -1},
        {"/OpenAction << /S /URI /URI (https://example.org/) >>", -1},
        {"/OpenAction << /D [3 0 R /Fit] >>", -1},
        {"/OpenAction 12", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        OpenedFile opened(FileWithCatalog(c.entries));
        ASSERT_NE(opened.document, nullptr);
        const int type = OpenDestinationType(opened.document);
        if (c.type == QLX_DESTINATION_DIRECT)
            EXPECT_GT(type, QLX_DESTINATION_DIRECT);
        else
            EXPECT_EQ(type, c.type);
    }
}

// A named destination is written as a go-to action, which reads back.
TEST(CApiOpenDestination, SetDirectAndNamedReadBack) {
    CreatedDocument created;
    EXPECT_EQ(OpenDestinationType(created.document), -1);
    const TQlxGeomReal_Size size = {200, 100};
    TQlxPdf_Page* page = QlxPdf_Page_Create(created.document, &size);
    auto* fit = reinterpret_cast<TQlxPdfNav_Destination*>(
        QlxPdfNav_FitPageDestination_Create(created.document, page, false));
    ASSERT_TRUE(QlxPdf_Document_SetOpenDestination(created.document, fit));
    EXPECT_GT(OpenDestinationType(created.document), QLX_DESTINATION_DIRECT);
    auto* named = reinterpret_cast<TQlxPdfNav_Destination*>(QlxPdfNav_NamedDestination_CreateA(
        created.document, "start", reinterpret_cast<TQlxPdfNav_DirectDestination*>(fit)));
    ASSERT_TRUE(QlxPdf_Document_SetOpenDestination(created.document, named));
    EXPECT_EQ(OpenDestinationType(created.document), QLX_DESTINATION_NAMED);

    CreatedDocument other;
    EXPECT_FALSE(QlxPdf_Document_SetOpenDestination(other.document, named));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "The destination object belongs to a different document.");
    EXPECT_FALSE(QlxPdf_Document_SetOpenDestination(other.document, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    for (void* handle : {static_cast<void*>(named), static_cast<void*>(fit), static_cast<void*>(page)})
        Qlx_Release(handle);

    OpenedFile opened(FileWithCatalog(""));
    EXPECT_FALSE(QlxPdf_Document_SetOpenDestination(opened.document, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
}

TEST(CApiDocumentProperties, PermissionsOfUnencryptedAndEncryptedDocuments) {
    OpenedFile plain(FileWithCatalog(""));
    TQlxPdf_Permission permissions = 0x7;
    EXPECT_FALSE(QlxPdf_Document_GetPermissions(plain.document, &permissions));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    EXPECT_EQ(permissions, 0x7);
    EXPECT_FALSE(QlxPdf_Document_GetPermissions(plain.document, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdf_Document_GetPermissions(nullptr, &permissions));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_FALSE(QlxPdf_Document_IsLinearized(plain.document));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);

    // Print and copy granted: the opened file answers those bits alone.
    TQlxPdf_Encryption* encryption = QlxPdf_Encryption_NewA("", "owner", 0x4 | 0x10);
    TQlxSys_StreamDescriptor stream;
    QlxSys_MemoryStreamDescriptor_Create(&stream);
    TQlxPdf_Document* created = QlxPdf_Document_Create(&stream, nullptr, encryption);
    const TQlxGeomReal_Size size = {200, 100};
    TQlxPdf_Page* page = QlxPdf_Page_Create(created, &size);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(created);
    QlxPdf_PageList_Add(pages, page);
    Qlx_Release(pages);
    Qlx_Release(page);
    ASSERT_TRUE(QlxPdf_Document_Close(created));
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenA(&stream, "");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(QlxPdf_Document_GetPermissions(reopened, &permissions));
    EXPECT_EQ(permissions, 0x4 | 0x10);
    QlxPdf_Document_Close(reopened);
    QlxSys_MemoryStreamDescriptor_Close(&stream);
    Qlx_Release(encryption);
}

TEST(CApiDocumentProperties, PdfUaDeclaration) {
    CreatedDocument created;
    EXPECT_FALSE(QlxPdf_Document_IsPdfUaConformant(created.document));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    EXPECT_TRUE(QlxPdf_Document_SetPdfUaConformant(created.document));
    EXPECT_TRUE(QlxPdf_Document_IsPdfUaConformant(created.document));

    // Marked, but without the identification.
    OpenedFile marked(FileWithCatalog("/MarkInfo << /Marked true >>"));
    EXPECT_FALSE(QlxPdf_Document_IsPdfUaConformant(marked.document));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    EXPECT_FALSE(QlxPdf_Document_SetPdfUaConformant(marked.document));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
}

std::string GroupName(TQlxPdf_OptionalContentGroup* group) {
    std::vector<unsigned short> units(QlxPdf_OptionalContentGroup_GetNameW(group, nullptr, 0));
    QlxPdf_OptionalContentGroup_GetNameW(group, units.data(), units.size());
    return std::string(units.begin(), units.end() - 1);
}

TEST(CApiOptionalContent, GroupsNamesAndStates) {
    OpenedFile opened(
        PdfFile({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] "
                 "/D << /Order [5 0 R 4 0 R 6 0 R] /OFF [4 0 R] >> >> >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>", "<< /Type /OCG /Name (Hidden) >>",
                 "<< /Type /OCG /Name (Shown) >>", "<< /Type /OCG >>"}));
    TQlxPdf_OptionalContentGroupList* list = QlxPdf_Document_GetOptionalContentGroups(opened.document);
    ASSERT_EQ(QlxPdf_OptionalContentGroupList_GetCount(list), 3);
    struct Expected {
        std::string name;
        int state;
    };
    const Expected expected[] = {{"Shown", 1}, {"Hidden", 0}, {"", 1}};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        TQlxPdf_OptionalContentGroup* group = QlxPdf_OptionalContentGroupList_Get(list, index);
        EXPECT_EQ(GroupName(group), expected[index].name);
        EXPECT_EQ(QlxPdf_OptionalContentGroup_GetState(group), expected[index].state);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
        Qlx_Release(group);
    }
    // A group without name: 1 from the W form, 0 and the empty text from A.
    TQlxPdf_OptionalContentGroup* unnamed = QlxPdf_OptionalContentGroupList_Get(list, 2);
    char text[8] = "x";
    EXPECT_EQ(QlxPdf_OptionalContentGroup_GetNameA(unnamed, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    TQlxPdf_OptionalContentGroup* again = QlxPdf_OptionalContentGroupList_Get(list, 2);
    EXPECT_NE(again, unnamed);
    EXPECT_TRUE(Qlx_Equals(again, unnamed));
    EXPECT_EQ(Qlx_GetHashCode(again), Qlx_GetHashCode(unnamed));
    for (const int index : {-1, 3}) {
        EXPECT_EQ(QlxPdf_OptionalContentGroupList_Get(list, index), nullptr);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    }
    // Closing the document leaves the handles invalid.
    QlxPdf_Document_Close(opened.document);
    opened.document = nullptr;
    EXPECT_EQ(QlxPdf_OptionalContentGroup_GetState(unnamed), 1);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdf_OptionalContentGroupList_GetCount(list), -1);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    for (void* handle : {static_cast<void*>(unnamed), static_cast<void*>(again), static_cast<void*>(list)})
        Qlx_Release(handle);
}

TEST(CApiOptionalContent, DocumentWithoutGroups) {
    OpenedFile opened(FileWithCatalog(""));
    TQlxPdf_OptionalContentGroupList* list = QlxPdf_Document_GetOptionalContentGroups(opened.document);
    EXPECT_EQ(QlxPdf_OptionalContentGroupList_GetCount(list), 0);
    EXPECT_EQ(QlxPdf_OptionalContentGroupList_Get(list, 0), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_Release(list);
    EXPECT_EQ(QlxPdf_Document_GetOptionalContentGroups(nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
}

}  // namespace
