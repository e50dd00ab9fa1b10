// File references and the lists of embedded files through the C interface:
// what a created file reads, the admission rules of the plain and the
// associated list under each conformance, each file added once, and the
// refusals of the list of all files and of copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"

namespace {

using content_test::CreatedDocument;
using content_test::LastMessage;

constexpr TQlxPdf_Conformance kPdfA2b = 0x1701;
constexpr TQlxPdf_Conformance kPdfA3b = 0x1711;
constexpr TQlxPdf_Conformance kPdf20 = 0x2000;

// A file of text made for the document (its stream closed at once: the file
// keeps the data).
TQlxPdf_FileReference* NewFile(TQlxPdf_Document* document, const char* name = "notes.txt",
                               const TQlxSys_Date* date = nullptr, const char* mediaType = nullptr) {
    const std::string text = "plain notes\n";
    TQlxSys_StreamDescriptor data;
    QlxSys_MemoryStreamDescriptor_Create(&data);
    QlxSys_StreamDescriptor_Write(&data, text.data(), text.size());
    TQlxPdf_FileReference* file =
        QlxPdf_FileReference_CreateA(document, &data, name, mediaType, nullptr, date);
    QlxSys_MemoryStreamDescriptor_Close(&data);
    return file;
}

std::string Data(TQlxPdf_FileReference* file) {
    TQlxSys_StreamDescriptor stream;
    if (!QlxPdf_FileReference_GetData(file, &stream)) return "(none)";
    // The length of a stream being decoded may be unknown: read to its end.
    std::string bytes;
    char block[256];
    for (int64_t got; (got = QlxSys_StreamDescriptor_Read(&stream, block, sizeof block)) > 0;)
        bytes.append(block, static_cast<std::size_t>(got));
    QlxSys_StreamDescriptor_Release(&stream);
    return bytes;
}

TEST(CApiFileReference, CreatedFileReadsItsValues) {
    CreatedDocument created;
    const TQlxSys_Date date = {2024, 3, 9, 17, 5, 0, -1, 1, 30};
    TQlxPdf_FileReference* file = NewFile(created.document, "notes.txt", &date);
    ASSERT_NE(file, nullptr);
    unsigned short name[10];
    EXPECT_EQ(QlxPdf_FileReference_GetNameW(file, name, 9), 0u);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdf_FileReference_GetNameW(file, name, 10), 10u);
    EXPECT_EQ(QlxPdf_FileReference_GetDescriptionW(file, nullptr, 0), 0u);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    // The 8-bit names answer their length, a short buffer left untouched.
    char type[10] = "x";
    EXPECT_EQ(QlxPdf_FileReference_GetMediaTypeA(file, nullptr, 0), 25u);
    EXPECT_EQ(QlxPdf_FileReference_GetMediaTypeA(file, type, sizeof type), 25u);
    EXPECT_STREQ(type, "x");
    char relationship[16] = "";
    EXPECT_EQ(QlxPdf_FileReference_GetAssociationRelationshipA(file, relationship, sizeof relationship), 12u);
    EXPECT_STREQ(relationship, "Unspecified");
    EXPECT_TRUE(QlxPdf_FileReference_SetAssociationRelationshipA(file, "Source"));
    unsigned short wide[8];
    EXPECT_EQ(QlxPdf_FileReference_GetAssociationRelationshipW(file, wide, 8), 7u);
    EXPECT_EQ(wide[0], 'S');
    TQlxSys_Date back = {};
    ASSERT_TRUE(QlxPdf_FileReference_GetModificationDate(file, &back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.tzSign, -1);
    EXPECT_EQ(back.tzHours, 1);
    EXPECT_EQ(back.tzMinutes, 30);
    EXPECT_FALSE(QlxPdf_FileReference_GetModificationDate(file, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    // Every call reads the data from its start.
    EXPECT_EQ(Data(file), "plain notes\n");
    EXPECT_EQ(Data(file), "plain notes\n");
    EXPECT_FALSE(QlxPdf_FileReference_GetData(file, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_Release(file);
}

// Appends file to the list of kind get; the code it answers.
TQlx_ErrorCode Append(TQlxPdf_FileReferenceList* (*get)(TQlxPdf_Document*), TQlxPdf_Document* document,
                      TQlxPdf_FileReference* file) {
    TQlxPdf_FileReferenceList* list = get(document);
    const bool added = QlxPdf_FileReferenceList_Add(list, file);
    const TQlx_ErrorCode code = Qlx_GetLastError();
    EXPECT_EQ(added, code == QLX_ERROR_SUCCESS);
    Qlx_Release(list);
    return code;
}

int Count(TQlxPdf_FileReferenceList* (*get)(TQlxPdf_Document*), TQlxPdf_Document* document) {
    TQlxPdf_FileReferenceList* list = get(document);
    const int count = QlxPdf_FileReferenceList_GetCount(list);
    Qlx_Release(list);
    return count;
}

TEST(CApiFileReferenceList, AdmissionUnderEachConformance) {
    const auto plain = QlxPdf_Document_GetPlainEmbeddedFiles;
    const auto associated = QlxPdf_Document_GetAssociatedFiles;
    struct Case {
        TQlxPdf_Conformance conformance;
        TQlx_ErrorCode plainCode;
        TQlx_ErrorCode associatedCode;
    };
    const Case cases[] = {
        {0, QLX_ERROR_SUCCESS, QLX_ERROR_SUCCESS},
        {kPdf20, QLX_ERROR_SUCCESS, QLX_ERROR_SUCCESS},
        {kPdfA3b, QLX_ERROR_CONFORMANCE, QLX_ERROR_SUCCESS},
        {kPdfA2b, QLX_ERROR_SUCCESS, QLX_ERROR_CONFORMANCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conformance);
        CreatedDocument created(c.conformance);
        // PDF/A-2 embeds PDF/A files only: an empty PDF/A-2b document.
        TQlxPdf_FileReference* first = nullptr;
        TQlxPdf_FileReference* second = nullptr;
        if (c.conformance == kPdfA2b) {
            CreatedDocument inner(kPdfA2b);
            const TQlxGeomReal_Size size = {100, 100};
            TQlxPdf_Page* page = QlxPdf_Page_Create(inner.document, &size);
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(inner.document);
            QlxPdf_PageList_Add(pages, page);
            Qlx_Release(pages);
            Qlx_Release(page);
            QlxPdf_Document_Close(inner.document);
            inner.document = nullptr;
            first = QlxPdf_FileReference_CreateA(created.document, &inner.stream, "a.pdf", nullptr, nullptr,
                                                 nullptr);
            second = QlxPdf_FileReference_CreateA(created.document, &inner.stream, "b.pdf", nullptr, nullptr,
                                                  nullptr);
        } else {
            first = NewFile(created.document, "a.txt");
            second = NewFile(created.document, "b.txt");
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Append(plain, created.document, first), c.plainCode);
        EXPECT_EQ(Append(associated, created.document, second), c.associatedCode);
        if (c.associatedCode == QLX_ERROR_CONFORMANCE)
            EXPECT_EQ(LastMessage(), "Associated files are not supported in PDF/A-2b.");
        // Each file is added once: a second append gives 22 (18 first on a
        // PDF/A-3 plain list).
        if (c.plainCode == QLX_ERROR_SUCCESS)
            EXPECT_EQ(Append(plain, created.document, first), QLX_ERROR_EXISTS);
        if (c.associatedCode == QLX_ERROR_SUCCESS) {
            EXPECT_EQ(Append(associated, created.document, second), QLX_ERROR_EXISTS);
            EXPECT_EQ(Append(plain, created.document, second),
                      c.plainCode == QLX_ERROR_SUCCESS ? QLX_ERROR_EXISTS : c.plainCode);
            EXPECT_EQ(Count(associated, created.document), 1);
        }
        // Without conformance the document becomes PDF 2.0.
        if (c.conformance == 0) EXPECT_EQ(QlxPdf_Document_GetConformance(created.document), kPdf20);
        Qlx_Release(first);
        Qlx_Release(second);
        EXPECT_TRUE(created.Close());
    }
}

TEST(CApiFileReferenceList, RefusalsOfListsAndCopies) {
    CreatedDocument created;
    CreatedDocument other;
    TQlxPdf_FileReference* file = NewFile(created.document);
    TQlxPdf_FileReference* foreign = NewFile(other.document);
    EXPECT_EQ(Append(QlxPdf_Document_GetPlainEmbeddedFiles, created.document, foreign),
              QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "The file reference object belongs to a different document.");
    EXPECT_EQ(Append(QlxPdf_Document_GetAllEmbeddedFiles, created.document, file),
              QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Append(QlxPdf_Document_GetPlainEmbeddedFiles, created.document, nullptr),
              QLX_ERROR_ILLEGAL_ARGUMENT);

    TQlxPdf_FileReferenceList* associated = QlxPdf_Document_GetAssociatedFiles(created.document);
    EXPECT_EQ(QlxPdf_FileReferenceList_GetCount(associated), 0);
    EXPECT_EQ(QlxPdf_FileReferenceList_Get(associated, 0), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CORRUPT);
    EXPECT_EQ(LastMessage(), "AF entry in catalogue of the PDF is not an array.");
    ASSERT_TRUE(QlxPdf_FileReferenceList_Add(associated, file));
    EXPECT_EQ(QlxPdf_FileReferenceList_Get(associated, 1), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "Index out of bounds.");
    TQlxPdf_FileReference* listed = QlxPdf_FileReferenceList_Get(associated, 0);
    char name[16] = "";
    EXPECT_EQ(QlxPdf_FileReference_GetNameA(listed, name, sizeof name), 10u);
    EXPECT_STREQ(name, "notes.txt");
    EXPECT_EQ(Data(listed), "plain notes\n");

    // A listed file is no annotation's.
    const TQlxGeomReal_Point position = {10, 10};
    TQlxPdfContent_ColorSpace* gray = created.Process(1);
    const double level = 0;
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(created.document, gray, &level, 1, nullptr);
    EXPECT_EQ(QlxPdfAnnots_FileAttachment_Create(created.document, &position, file, paint), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_EXISTS);
    // And an attached file is no list's.
    TQlxPdf_FileReference* attached = NewFile(created.document, "attached.txt");
    TQlxPdfAnnots_FileAttachment* attachment =
        QlxPdfAnnots_FileAttachment_Create(created.document, &position, attached, paint);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(Append(QlxPdf_Document_GetPlainEmbeddedFiles, created.document, attached),
              QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(Append(QlxPdf_Document_GetAssociatedFiles, created.document, attached),
              QLX_ERROR_ILLEGAL_ARGUMENT);
    Qlx_Release(attachment);
    Qlx_Release(attached);

    // Copies come from opened documents into created ones.
    EXPECT_EQ(QlxPdf_FileReference_Copy(other.document, file), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdf_FileReferenceList_Add(nullptr, file));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdf_FileReferenceList_GetCount(nullptr), -1);
    for (void* handle :
         {static_cast<void*>(paint), static_cast<void*>(gray), static_cast<void*>(listed),
          static_cast<void*>(associated), static_cast<void*>(foreign), static_cast<void*>(file)})
        Qlx_Release(handle);
}

}  // namespace
