// The document-function path through the C interface that
// c_api_document_fuzzer feeds: the input opened from memory, then every
// document-level getter (form and signature fields, outline, open
// destination, permissions, viewer settings, linearization, PDF/UA), every
// optional-content group's name and state, and every file of the plain,
// associated and all-files lists with its texts, date and data, the data
// read into a memory descriptor; then the document closed. The interface's
// promises are checked and abort when broken: the other getters of an
// opened document answer code 0, a listed index gives a group, and a file
// or code 16, and a file's data reads to its end or fails. The form and
// signature fields are only taken and let go (c_api_forms_fuzz.h and
// c_api_signatures_fuzz.h read them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Groups and files read per list: a small input may claim many, each one
// a load of its own.
constexpr int kFuzzedGroups = 1000;
constexpr int kFuzzedFiles = 200;
// Bytes of a file's data read: a small stream may decode to a great deal.
constexpr std::int64_t kFuzzedDataBytes = 8 << 20;

inline void RequireCode(TQlx_ErrorCode code) {
    Require(Qlx_GetLastError() == code);
}

inline void ReadDocumentProperties(TQlxPdf_Document* document) {
    Qlx_Release(QlxPdf_Document_GetFormFields(document));
    Qlx_Release(QlxPdf_Document_GetSignatureFields(document));
    Qlx_Release(QlxPdf_Document_GetOutline(document));
    RequireCode(QLX_ERROR_SUCCESS);
    TQlxPdfNav_Destination* destination = QlxPdf_Document_GetOpenDestination(document);
    RequireCode(QLX_ERROR_SUCCESS);
    if (destination != nullptr) {
        QlxPdfNav_Destination_GetType(destination);
        Qlx_Release(QlxPdfNav_Destination_GetTarget(destination));
        Qlx_Release(destination);
    }
    TQlxPdf_Permission permissions;
    QlxPdf_Document_GetPermissions(document, &permissions);
    RequireCode(QLX_ERROR_SUCCESS);
    TQlxPdfNav_ViewerSettings* settings = QlxPdf_Document_GetViewerSettings(document);
    TQlxPdfNav_PageDisplay display;
    QlxPdfNav_ViewerSettings_GetPageDisplay(settings, &display);
    QlxPdfNav_ViewerSettings_GetFullScreen(settings);
    RequireCode(QLX_ERROR_SUCCESS);
    Qlx_Release(settings);
    QlxPdf_Document_IsLinearized(document);
    QlxPdf_Document_IsPdfUaConformant(document);
    RequireCode(QLX_ERROR_SUCCESS);
}

inline void ReadGroups(TQlxPdf_Document* document) {
    TQlxPdf_OptionalContentGroupList* groups = QlxPdf_Document_GetOptionalContentGroups(document);
    const int count = QlxPdf_OptionalContentGroupList_GetCount(groups);
    Require(count >= 0);
    for (int index = 0; index < count && index < kFuzzedGroups; ++index) {
        TQlxPdf_OptionalContentGroup* group = QlxPdf_OptionalContentGroupList_Get(groups, index);
        Require(group != nullptr);
        char name[64];
        QlxPdf_OptionalContentGroup_GetNameA(group, name, sizeof name);
        QlxPdf_OptionalContentGroup_GetState(group);
        RequireCode(QLX_ERROR_SUCCESS);
        Qlx_Release(group);
    }
    Qlx_Release(groups);
}

// The file's data copied into a memory descriptor, up to the bound.
inline void ReadData(TQlxPdf_FileReference* file) {
    TQlxSys_StreamDescriptor data;
    if (!QlxPdf_FileReference_GetData(file, &data)) return;
    TQlxSys_StreamDescriptor memory;
    if (QlxSys_MemoryStreamDescriptor_Create(&memory)) {
        char buffer[8192];
        std::int64_t total = 0;
        for (std::int64_t got; total < kFuzzedDataBytes &&
                               (got = QlxSys_StreamDescriptor_Read(&data, buffer, sizeof buffer)) > 0;
             total += got)
            Require(QlxSys_StreamDescriptor_Write(&memory, buffer, static_cast<std::size_t>(got)) == got);
        QlxSys_MemoryStreamDescriptor_Close(&memory);
    }
    QlxSys_StreamDescriptor_Release(&data);
}

inline void ReadFile(TQlxPdf_FileReference* file) {
    unsigned short text[128];
    char bytes[128];
    TQlxSys_Date date;
    QlxPdf_FileReference_GetNameW(file, text, 128);
    QlxPdf_FileReference_GetNameA(file, bytes, sizeof bytes);
    QlxPdf_FileReference_GetDescriptionW(file, text, 128);
    QlxPdf_FileReference_GetDescriptionA(file, bytes, sizeof bytes);
    Require(QlxPdf_FileReference_GetMediaTypeA(file, nullptr, 0) > 0);
    QlxPdf_FileReference_GetMediaTypeW(file, text, 128);
    Require(QlxPdf_FileReference_GetAssociationRelationshipA(file, bytes, sizeof bytes) > 0);
    QlxPdf_FileReference_GetAssociationRelationshipW(file, text, 128);
    QlxPdf_FileReference_GetModificationDate(file, &date);
    RequireCode(QLX_ERROR_SUCCESS);
    ReadData(file);
}

inline void ReadFiles(TQlxPdf_FileReferenceList* files) {
    const int count = QlxPdf_FileReferenceList_GetCount(files);
    Require(count >= 0);
    for (int index = 0; index < count && index < kFuzzedFiles; ++index) {
        TQlxPdf_FileReference* file = QlxPdf_FileReferenceList_Get(files, index);
        Require(file != nullptr || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
        if (file != nullptr) ReadFile(file);
        Qlx_Release(file);
    }
    Qlx_Release(files);
}

inline int FuzzDocument(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenA(&memory, nullptr);
        if (document != nullptr) {
            ReadDocumentProperties(document);
            ReadGroups(document);
            ReadFiles(QlxPdf_Document_GetPlainEmbeddedFiles(document));
            ReadFiles(QlxPdf_Document_GetAssociatedFiles(document));
            ReadFiles(QlxPdf_Document_GetAllEmbeddedFiles(document));
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
