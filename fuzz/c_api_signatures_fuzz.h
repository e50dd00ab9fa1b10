// The signature-field path through the C interface that
// c_api_signatures_fuzzer feeds: the input opened from memory, its
// signature-field list taken twice, and every getter of every field called
// that the field's type admits (kinds, visibility, signer, date, contents,
// location, reason, contact information, DocMDP permissions); then the
// document closed. The interface's promises are checked and abort when
// broken: the list is the same both times, an index inside it gives a field
// of a type the type functions agree on, a missing date or an absent text
// answers code 0, and the contents are given or refused with code 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Fields read: a small input may list many, each a walk of its own.
constexpr int kFuzzedSignatureFields = 1000;

inline void ReadSignatureTexts(TQlxPdfForms_Signature* signature) {
    unsigned short units[256];
    char narrow[256];
    Require(QlxPdfForms_Signature_GetType(signature) != QLX_SIGNATURE);
    for (auto get : {QlxPdfForms_Signature_GetLocationW, QlxPdfForms_Signature_GetReasonW,
                     QlxPdfForms_Signature_GetContactInfoW}) {
        Require(get(signature, nullptr, 0) >= 1);
        get(signature, units, 256);
        RequireSuccess();
    }
    for (auto get : {QlxPdfForms_Signature_GetLocationA, QlxPdfForms_Signature_GetReasonA,
                     QlxPdfForms_Signature_GetContactInfoA})
        get(signature, narrow, sizeof narrow);
}

inline void ReadSignedField(TQlxPdfForms_SignedSignatureField* field) {
    unsigned short units[256];
    char narrow[256];
    Require(QlxPdfForms_SignedSignatureField_GetNameW(field, nullptr, 0) >= 1);
    QlxPdfForms_SignedSignatureField_GetNameW(field, units, 256);
    QlxPdfForms_SignedSignatureField_GetNameA(field, narrow, sizeof narrow);
    TQlxSys_Date date;
    QlxPdfForms_SignedSignatureField_GetDate(field, &date);
    RequireSuccess();
    const std::size_t size = QlxPdfForms_SignedSignatureField_GetSignatureContents(field, nullptr, 0);
    if (size == 0) {
        Require(Qlx_GetLastError() == QLX_ERROR_NOT_SUPPORTED);
        return;
    }
    std::vector<unsigned char> contents(size);
    Require(QlxPdfForms_SignedSignatureField_GetSignatureContents(field, contents.data(), size) == size);
}

inline void ReadSignatureField(TQlxPdfForms_SignatureField* field) {
    const TQlxPdfForms_SignatureFieldType type = QlxPdfForms_SignatureField_GetType(field);
    RequireSuccess();
    Require(type == QLX_SIGNATURE_FIELD || type >= QLX_SIGNATURE_FIELD_DOCUMENT_SIGNATURE);
    QlxPdfForms_SignatureField_IsVisible(field);
    RequireSuccess();
    if (type == QLX_SIGNATURE_FIELD) return;
    auto* signedField = reinterpret_cast<TQlxPdfForms_SignedSignatureField*>(field);
    Require(QlxPdfForms_SignedSignatureField_GetType(signedField) == type - 1);
    ReadSignedField(signedField);
    if (type == QLX_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP) return;
    ReadSignatureTexts(reinterpret_cast<TQlxPdfForms_Signature*>(field));
    if (type == QLX_SIGNATURE_FIELD_DOC_MDP_SIGNATURE) {
        QlxPdfForms_DocMdpSignature_GetPermissions(reinterpret_cast<TQlxPdfForms_DocMdpSignature*>(field));
        RequireSuccess();
    }
}

inline void ReadSignatureFields(TQlxPdf_Document* document) {
    TQlxPdfForms_SignatureFieldList* list = QlxPdf_Document_GetSignatureFields(document);
    TQlxPdfForms_SignatureFieldList* again = QlxPdf_Document_GetSignatureFields(document);
    Require(list != nullptr && list == again);
    const int count = QlxPdfForms_SignatureFieldList_GetCount(list);
    Require(count >= 0);
    for (int i = 0; i < count && i < kFuzzedSignatureFields; ++i) {
        TQlxPdfForms_SignatureField* field = QlxPdfForms_SignatureFieldList_Get(list, i);
        Require(field != nullptr && field == QlxPdfForms_SignatureFieldList_Get(again, i));
        ReadSignatureField(field);
        Qlx_Release(field);
        Qlx_Release(field);
    }
    Qlx_Release(again);
    Qlx_Release(list);
}

inline int FuzzSignatures(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenA(&memory, nullptr);
        if (document != nullptr) {
            ReadSignatureFields(document);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
