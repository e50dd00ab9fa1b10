// The signature-field path that pdfsignatures_fuzzer feeds: the input opened
// as a document from memory, its signature fields loaded, and every getter of
// every field called, the signed kinds' byte range, revision, value, CMS data,
// signer, date, digest and time-stamp readers included. Anything the
// sanitizers see aborts. ReachSignatures counts the signed fields a seed
// gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/signature/pdfsignatures.h"

namespace PDF::Fuzzing {

inline void ReadSignedField(const PDFSIG::CSignedSignatureField& field) {
    field.GetName();
    ZAZ::CDate date;
    bool fromTimeStamp = false;
    field.GetDate(date, &fromTimeStamp);
    field.GetByteRange();
    field.GetByteRangeStream();
    field.GetRevision();
    field.IsFullRevisionCovered();
    bool allZero = false;
    field.GetContentsStream(&allZero);
    field.GetCMS();
    field.IsPreparedSignature();
    field.GetMessageDigest();
    field.GetSignatureType();
    if (const auto* signature = dynamic_cast<const PDFSIG::CSignature*>(&field)) {
        signature->GetLocation();
        signature->GetReason();
        signature->GetContactInfo();
        signature->GetTimestampCms();
        signature->GetTimestampInfo();
    }
    if (const auto* stamp = dynamic_cast<const PDFSIG::CDocumentTimeStamp*>(&field)) stamp->GetTSTInfo();
}

// The number of signed fields.
inline int ReadSignatures(CDocument& document) {
    ZAZ::CObjectArray<PDFSIG::CSignatureField*> fields = PDFSIG::CSignatureField::LoadSignatures(&document);
    int signedFields = 0;
    for (int i = 0; i < fields.size(); ++i) {
        PDFSIG::CSignatureField* field = fields[i];
        field->GetFieldName();
        field->GetWidget();
        field->IsVisible();
        field->GetPageNo(&document);
        field->GetContents();
        PDFSIG::TText description;
        PDFSIG::CSignatureExtensions::GetSignatureDescription(field, description, '\'');
        if (const auto* signedField = dynamic_cast<PDFSIG::CSignedSignatureField*>(field)) {
            ReadSignedField(*signedField);
            ++signedFields;
        }
    }
    return signedFields;
}

inline int Signatures(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), CTextString(), false)) return 0;
    const int count = ReadSignatures(document);
    document.Close();
    return count;
}

inline int FuzzSignatures(const std::uint8_t* data, std::size_t size) {
    Signatures(data, size);
    return 0;
}

inline int ReachSignatures(const std::uint8_t* data, std::size_t size) {
    return Signatures(data, size);
}

}  // namespace PDF::Fuzzing
