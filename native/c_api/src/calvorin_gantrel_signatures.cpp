// Signature fields of the C interface: the document's list of them, made
// once per document handle, and a handle class per kind of field that reads
// what the signature layer finds in the field and its signature value.
#include <cstring>
#include <vector>

#include "calvorin_gantrel_date.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_text.h"
#include "zidive/signature/pdfsignatures.h"

namespace {

using PDF::PDFSIG::CCertificationSignature;
using PDF::PDFSIG::CDocumentSignature;
using PDF::PDFSIG::CDocumentTimeStamp;
using PDF::PDFSIG::CSignature;
using PDF::PDFSIG::CSignatureField;
using PDF::PDFSIG::CSignedSignatureField;
using PDF::PDFSIG::TText;

}  // namespace

// ---- Handles ---------------------------------------------------------------------------

// A signature field, signed or not. Handles over one field are equal whatever
// their class; each class answers the type constants of its place in the
// tree of kinds.
struct TQlxPdfForms_SignatureField : TComparedModelChild<TQlxPdfForms_SignatureField> {
    // The raw field pointer goes into a CObjectPtr, so the handle keeps the field itself. It does
    // not depend on the array that CreateFieldList read the pointer from, which is gone once the
    // list is built.
    TQlxPdfForms_SignatureField(TQlxPdf_Document* document, CSignatureField* field)
        : TComparedModelChild(document), m_pField(field) {}

    // Virtual because the list hands every handle out under this base type. A derived class that
    // does not override it answers its parent's constant, so a new kind needs an override of each
    // type query it inherits. A document signature, for instance, overrides three: this one,
    // GetSignedSignatureFieldType and GetSignatureType.
    virtual TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const { return QLX_SIGNATURE_FIELD; }

    // Typed as the general field, whatever the kind. The narrower accessors cast it down without a
    // check and rely on CreateFieldHandle having matched the handle class to the field.
    ZAZ::CObjectPtr<CSignatureField> m_pField;
    static constexpr std::tuple kHeld{&TQlxPdfForms_SignatureField::m_pField};
};

// The classes below hold a field of the core kind their names say; the
// list makes each handle of the class that fits its field's kind.
struct TQlxPdfForms_SignedSignatureField : TQlxPdfForms_SignatureField {
    using TQlxPdfForms_SignatureField::TQlxPdfForms_SignatureField;
    TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const override {
        return QLX_SIGNATURE_FIELD_SIGNED;
    }
    // A second, narrower set of constants that starts at signed fields. It is separate from
    // GetSignatureFieldType, so one handle answers both, each in its own enumeration.
    virtual TQlxPdfForms_SignedSignatureFieldType GetSignedSignatureFieldType() const {
        return QLX_SIGNED_SIGNATURE_FIELD;
    }
    // A static_cast, so nothing is tested at run time. It holds only while handles of this class
    // and those below it are made over signed fields; a handle over an unsigned field would make
    // each read through it undefined.
    const CSignedSignatureField& Signed() const {
        return static_cast<const CSignedSignatureField&>(*m_pField);
    }
};

// The common part of document and certification signatures: it adds the third type query and the
// reads for location, reason and contact. CreateFieldHandle never makes this class itself, only
// the two derived from it, so its own constants serve as the defaults they override.
struct TQlxPdfForms_Signature : TQlxPdfForms_SignedSignatureField {
    using TQlxPdfForms_SignedSignatureField::TQlxPdfForms_SignedSignatureField;
    TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const override {
        return QLX_SIGNATURE_FIELD_SIGNATURE;
    }
    TQlxPdfForms_SignedSignatureFieldType GetSignedSignatureFieldType() const override {
        return QLX_SIGNED_SIGNATURE_FIELD_SIGNATURE;
    }
    virtual TQlxPdfForms_SignatureType GetSignatureType() const { return QLX_SIGNATURE; }
    // Unchecked like Signed(), but with a stricter precondition: the field must be a CSignature.
    // Time stamp handles do not derive from this class and so cannot reach it.
    const CSignature& Cms() const { return static_cast<const CSignature&>(*m_pField); }
};

struct TQlxPdfForms_DocumentSignature : TQlxPdfForms_Signature {
    using TQlxPdfForms_Signature::TQlxPdfForms_Signature;
    TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const override {
        return QLX_SIGNATURE_FIELD_DOCUMENT_SIGNATURE;
    }
    TQlxPdfForms_SignedSignatureFieldType GetSignedSignatureFieldType() const override {
        return QLX_SIGNED_SIGNATURE_FIELD_DOCUMENT_SIGNATURE;
    }
    TQlxPdfForms_SignatureType GetSignatureType() const override { return QLX_SIGNATURE_DOCUMENT_SIGNATURE; }
};

struct TQlxPdfForms_DocMdpSignature : TQlxPdfForms_Signature {
    using TQlxPdfForms_Signature::TQlxPdfForms_Signature;
    TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const override {
        return QLX_SIGNATURE_FIELD_DOC_MDP_SIGNATURE;
    }
    TQlxPdfForms_SignedSignatureFieldType GetSignedSignatureFieldType() const override {
        return QLX_SIGNED_SIGNATURE_FIELD_DOC_MDP_SIGNATURE;
    }
    TQlxPdfForms_SignatureType GetSignatureType() const override { return QLX_SIGNATURE_DOC_MDP_SIGNATURE; }
    // The cast goes straight to the certification kind, since neither Signed() nor Cms() gives
    // access to the permissions. It relies on the dynamic_cast to CCertificationSignature that
    // CreateFieldHandle makes before it chooses this class.
    int GetPermissions() const {
        return static_cast<const CCertificationSignature&>(*m_pField).GetPermissions();
    }
};

// Derives from the signed field and not from TQlxPdfForms_Signature. A time stamp therefore offers
// signer name, date and contents, but no location, reason, contact information or
// GetSignatureType.
struct TQlxPdfForms_DocumentTimeStamp : TQlxPdfForms_SignedSignatureField {
    using TQlxPdfForms_SignedSignatureField::TQlxPdfForms_SignedSignatureField;
    TQlxPdfForms_SignatureFieldType GetSignatureFieldType() const override {
        return QLX_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP;
    }
    TQlxPdfForms_SignedSignatureFieldType GetSignedSignatureFieldType() const override {
        return QLX_SIGNED_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP;
    }
};

// The document's signature fields as handles, made once and kept: the same
// index always gives the same handle.
struct TQlxPdfForms_SignatureFieldList : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // The list is usable only as long as its document is open, even though it holds its own
    // references to the field handles.
    bool OnIsValid() const override { return IsDocumentOpen(); }
    bool DoClose() override {
        // Drops the list's references only. A field handle that is still referenced elsewhere is
        // not destroyed by this.
        m_fields.clear();
        m_pDocument = nullptr;
        return true;
    }

    std::vector<ZAZ::CObjectPtr<TQlxPdfForms_SignatureField>> m_fields;
};

namespace {

// The handle of the most derived class that fits the field's kind.
TQlxPdfForms_SignatureField* CreateFieldHandle(TQlxPdf_Document* document, CSignatureField* field) {
    // dynamic_cast gives null unless the field is of the tested kind or derived from it, so the
    // first match decides. These tests are what the unchecked casts in Signed(), Cms() and
    // GetPermissions() rest on: a changed pairing of kind and handle class must keep each cast
    // valid.
    if (dynamic_cast<CDocumentSignature*>(field) != nullptr)
        return new TQlxPdfForms_DocumentSignature(document, field);
    if (dynamic_cast<CCertificationSignature*>(field) != nullptr)
        return new TQlxPdfForms_DocMdpSignature(document, field);
    if (dynamic_cast<CDocumentTimeStamp*>(field) != nullptr)
        return new TQlxPdfForms_DocumentTimeStamp(document, field);
    // Whatever matched none of the three kinds gets the plain class, which answers
    // QLX_SIGNATURE_FIELD and has no accessor for signed data.
    return new TQlxPdfForms_SignatureField(document, field);
}

TQlxPdfForms_SignatureFieldList* CreateFieldList(TQlxPdf_Document* document) {
    auto* list = new TQlxPdfForms_SignatureFieldList(document);
    // The fields are loaded here in one go. The handles are appended in the order of this array,
    // so index i of the list is element i of what LoadSignatures returned.
    const ZAZ::CObjectArray<CSignatureField*> fields =
        CSignatureField::LoadSignatures(document->GetDocument());
    list->m_fields.reserve(static_cast<std::size_t>(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        list->m_fields.emplace_back(CreateFieldHandle(document, fields[i]));
    return list;
}

// A read of a handle of class H: the handle's failure value R() with code 2
// when it is unusable, else what read answers; code 0 unless read stores
// another.
template <class R, class H, class Read>
R ReadField(H* handle, Read&& read) {
    // Set up before the handle is tested, so that both the refusal and the read report through the
    // same setter. The read receives it by reference and can store its own code, as the date and
    // contents reads do.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(handle)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return read(*handle, lastError);
}

// A text of the field: the empty text when there is none.
template <class C, class H, class Text>
std::size_t ReadText(H* handle, C* buffer, std::size_t size, Text&& text) {
    // The writer is chosen by the size of the buffer's character type: char has size 1 and takes
    // WriteTextA, unsigned short takes WriteTextW. With if constexpr only the matching call is
    // instantiated, as the other would be given a buffer of the wrong type.
    return ReadField<std::size_t>(handle, [&](const H& h, ZAZ::CLastErrorSetter&) {
        const TText value = text(h);
        if constexpr (sizeof(C) == 1)
            return WriteTextA(value, buffer, size);
        else
            return WriteTextW(value, buffer, size);
    });
}

// The texts that a wide and a narrow export each read.
TText SignerName(const TQlxPdfForms_SignedSignatureField& f) {
    return f.Signed().GetName();
}
// Takes TQlxPdfForms_Signature, so this read and the two below do not compile for a plain signed
// field or a time stamp handle.
TText Location(const TQlxPdfForms_Signature& s) {
    return s.Cms().GetLocation();
}
TText Reason(const TQlxPdfForms_Signature& s) {
    return s.Cms().GetReason();
}
TText ContactInfo(const TQlxPdfForms_Signature& s) {
    return s.Cms().GetContactInfo();
}

}  // namespace

// ---- The document's list ---------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_SignatureFieldList* QlxPdf_Document_GetSignatureFields(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfForms_SignatureFieldList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document))
            return Refused<TQlxPdfForms_SignatureFieldList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // A reference to the slot inside the document handle, not a copy, so the assignment below
        // is what keeps the list for later calls.
        ZAZ::CObjectPtr<CApiObject>& kept = document->GetSignatureFieldsSlot();
        // The fields are loaded on the first call only. As long as the slot is filled, later calls
        // return the same list, and fields added in the meantime do not appear in it.
        if (kept == nullptr) kept = CreateFieldList(document);
        return HandedOut(static_cast<TQlxPdfForms_SignatureFieldList*>(kept.Get()));
    });
}

QLX_EXPORT int QlxPdfForms_SignatureFieldList_GetCount(TQlxPdfForms_SignatureFieldList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        // Written out instead of going through ReadField, whose failure value would be 0. That is
        // also the count of a document without signature fields, so failure is told apart as -1.
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return static_cast<int>(list->m_fields.size());
    });
}

QLX_EXPORT TQlxPdfForms_SignatureField* QlxPdfForms_SignatureFieldList_Get(
    TQlxPdfForms_SignatureFieldList* list, int index) {
    return Barrier([&]() -> TQlxPdfForms_SignatureField* {
        using R = TQlxPdfForms_SignatureField*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Valid indexes run from 0 to the size less one: with three fields, 2 is the last, while 3
        // and -1 are refused. An empty list refuses every index.
        if (index < 0 || static_cast<std::size_t>(index) >= list->m_fields.size())
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return HandedOut(list->m_fields[static_cast<std::size_t>(index)].Get());
    });
}

// ---- Every signature field -------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_SignatureFieldType
QlxPdfForms_SignatureField_GetType(TQlxPdfForms_SignatureField* field) {
    return Barrier([&]() -> TQlxPdfForms_SignatureFieldType {
        return ReadField<TQlxPdfForms_SignatureFieldType>(
            field, [](const TQlxPdfForms_SignatureField& f, ZAZ::CLastErrorSetter&) {
                // Resolved by the object's real class: a time stamp handle passed as the base type
                // answers QLX_SIGNATURE_FIELD_DOCUMENT_TIME_STAMP. Callers can tell from it which
                // of the narrower functions fit the handle.
                return f.GetSignatureFieldType();
            });
    });
}

QLX_EXPORT bool QlxPdfForms_SignatureField_IsVisible(TQlxPdfForms_SignatureField* field) {
    return Barrier([&]() -> bool {
        return ReadField<bool>(field, [](TQlxPdfForms_SignatureField& f, ZAZ::CLastErrorSetter&) {
            // Asked of the field directly, without a cast, so it works for signed and unsigned
            // fields alike. A false can also mean an unusable handle, which code 2 tells apart.
            return f.m_pField->IsVisible();
        });
    });
}

// ---- Signed fields ---------------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_SignedSignatureFieldType
QlxPdfForms_SignedSignatureField_GetType(TQlxPdfForms_SignedSignatureField* field) {
    return Barrier([&]() -> TQlxPdfForms_SignedSignatureFieldType {
        return ReadField<TQlxPdfForms_SignedSignatureFieldType>(
            field, [](const TQlxPdfForms_SignedSignatureField& f, ZAZ::CLastErrorSetter&) {
                return f.GetSignedSignatureFieldType();
            });
    });
}

QLX_EXPORT size_t QlxPdfForms_SignedSignatureField_GetNameW(TQlxPdfForms_SignedSignatureField* field,
                                                            unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return ReadText(field, buffer, size, SignerName); });
}

QLX_EXPORT size_t QlxPdfForms_SignedSignatureField_GetNameA(TQlxPdfForms_SignedSignatureField* field,
                                                            char* buffer, size_t size) {
    return Barrier([&]() -> size_t { return ReadText(field, buffer, size, SignerName); });
}

QLX_EXPORT bool QlxPdfForms_SignedSignatureField_GetDate(TQlxPdfForms_SignedSignatureField* field,
                                                         TQlxSys_Date* date) {
    return Barrier([&]() -> bool {
        return ReadField<bool>(
            field, [date](const TQlxPdfForms_SignedSignatureField& f, ZAZ::CLastErrorSetter& lastError) {
                // Tested after the handle, so an unusable handle with a null date reports code 2,
                // not 3.
                if (date == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                ZAZ::CDate signingDate;
                // No error is stored here: false with code 0 means that the field gave no date,
                // and the caller's date is left as it was.
                if (!f.Signed().GetDate(signingDate, nullptr)) return false;
                *date = CApiDate(signingDate);
                return true;
            });
    });
}

QLX_EXPORT size_t QlxPdfForms_SignedSignatureField_GetSignatureContents(
    TQlxPdfForms_SignedSignatureField* field, unsigned char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadField<size_t>(
            field, [=](const TQlxPdfForms_SignedSignatureField& f, ZAZ::CLastErrorSetter& lastError) {
                const std::vector<unsigned char>& contents = f.m_pField->GetContents();
                // Comes before the size query, so a null buffer does not hide missing contents. It
                // also means that a result of 0 is always a failure, never an empty value.
                if (contents.empty()) return Refused<size_t>(lastError, QLX_ERROR_NOT_SUPPORTED);
                // A null buffer asks for the size in bytes. With contents of 100 bytes, the query
                // gives 100; a buffer of 80 is then refused with code 3 and nothing is copied,
                // while one of 120 receives 100 bytes and the result is 100. The bytes are binary
                // and no terminator is added.
                if (buffer == nullptr) return contents.size();
                if (size < contents.size()) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                std::memcpy(buffer, contents.data(), contents.size());
                return contents.size();
            });
    });
}

// ---- Signatures ------------------------------------------------------------------------

QLX_EXPORT TQlxPdfForms_SignatureType QlxPdfForms_Signature_GetType(TQlxPdfForms_Signature* signature) {
    return Barrier([&]() -> TQlxPdfForms_SignatureType {
        // Starts at TQlxPdfForms_Signature, so the answer comes from the overrides of the document
        // and certification classes. An unusable handle gives the zero value of the enumeration,
        // and only code 2 marks that as a failure.
        return ReadField<TQlxPdfForms_SignatureType>(
            signature,
            [](const TQlxPdfForms_Signature& s, ZAZ::CLastErrorSetter&) { return s.GetSignatureType(); });
    });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetLocationW(TQlxPdfForms_Signature* signature,
                                                     unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, Location); });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetLocationA(TQlxPdfForms_Signature* signature, char* buffer,
                                                     size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, Location); });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetReasonW(TQlxPdfForms_Signature* signature, unsigned short* buffer,
                                                   size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, Reason); });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetReasonA(TQlxPdfForms_Signature* signature, char* buffer,
                                                   size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, Reason); });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetContactInfoW(TQlxPdfForms_Signature* signature,
                                                        unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, ContactInfo); });
}

QLX_EXPORT size_t QlxPdfForms_Signature_GetContactInfoA(TQlxPdfForms_Signature* signature, char* buffer,
                                                        size_t size) {
    return Barrier([&]() -> size_t { return ReadText(signature, buffer, size, ContactInfo); });
}

QLX_EXPORT TQlxPdfForms_MdpPermissions
QlxPdfForms_DocMdpSignature_GetPermissions(TQlxPdfForms_DocMdpSignature* signature) {
    return Barrier([&]() -> TQlxPdfForms_MdpPermissions {
        // As with the type queries, an unusable handle gives a zero value with code 2, so the
        // error code has to be consulted before a zero is read as a permission.
        return ReadField<TQlxPdfForms_MdpPermissions>(
            signature,
            [](const TQlxPdfForms_DocMdpSignature& s, ZAZ::CLastErrorSetter&) { return s.GetPermissions(); });
    });
}
