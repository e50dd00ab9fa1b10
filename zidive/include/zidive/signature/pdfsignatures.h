// The signature fields of a document: form fields of type "Sig", listed in
// signing order, each unsigned or one of the signed kinds (document signature,
// certification signature, document time stamp).
//
// A field answers what its dictionaries say (full name, widget, visibility,
// page, the signature value as stored); a signed field also answers what its
// signature value holds (the signed byte range and the revision it covers,
// the CMS data, the signer's name and the signing date), read through the
// signature library. Nothing here verifies a signature: the signer named is
// the one the data claim.
//
// Every answer is computed on first use and kept for the field's life; empty
// answers of the signed kinds (a byte range that fails, CMS data that does not
// decode, no signer name, no time-stamp token) are looked up again on the
// next call, while the signing date, the signature type and the prepared flag
// are kept whatever they are. Problems of the field dictionaries go to the
// "zidive" logger and give the empty answer; the signed kinds' byte range,
// revision, value and digest report through the thread's last error (code
// 0x80300110 with the text as its "error" property; 0x8030010F for a
// sub-filter that is not known). The fields of one document are used by one
// thread at a time: caches and the objects' visiting marks change unguarded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsedate.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
class CDocument;
}

namespace PDF::PDFSIG {

// Field hierarchies (/Kids and /Parent) are followed no deeper than this:
// every level of a walk is a loaded object, and real forms nest a handful.
inline constexpr int kMaxFieldDepth = 64;

// The kind of signature value, by the sub-filter of a CMS signature.
enum TSignatureType : int {
    eSignatureOther = 0,          // none of the sub-filters below, or none at all
    eSignaturePkcs7Detached = 1,  // "adbe.pkcs7.detached"
    eSignaturePkcs7Sha1 = 2,      // "adbe.pkcs7.sha1"
    eSignatureTimeStamp = 4,      // every document time stamp
    eSignatureCadesDetached = 5,  // "ETSI.CAdES.detached"
};

using TText = ZAZ::CBasicString<unsigned short>;

class CSignatureField : public ZAZ::CObject {
public:
    // The signature fields of the document's form in signing order: signed
    // fields by the start of their signature value (a field whose byte range
    // fails counts as 0), then unsigned ones by full name (UTF-16 units,
    // ordinal). A field reachable twice without a cycle is listed twice.
    // The signing dates are computed on the way. Empty without /AcroForm, or
    // when its /Fields is not an array.
    static ZAZ::CObjectArray<CSignatureField*> LoadSignatures(CDocument* document);
    // The field of that dictionary: unsigned when /V is no dictionary, else
    // the signed kind /V gives. A signature dictionary of sub-filter
    // "ETSI.RFC3161" without /Type /DocTimeStamp gets that /Type in memory;
    // the object is not marked changed, so no save writes the repair.
    static ZAZ::CObjectPtr<CSignatureField> Create(CDocument* document, const CObjectPtr& field);

    explicit CSignatureField(const CObjectPtr& field);

    const CObjectPtr& GetFieldDictionary() const { return m_field; }
    // The partial names (/T) from the root to the field joined by "."; a
    // /Parent chain that closes a cycle or runs deeper than kMaxFieldDepth
    // ends where it does.
    TText GetFieldName() const;
    // The widget annotation: the field itself when merged with it, else the
    // first kid of /Subtype /Widget with a /P; null when there is none.
    CObjectPtr GetWidget();
    // The widget's /Rect has a width and a height.
    bool IsVisible();
    // One-based page of the widget; 0 when not found.
    int GetPageNo(CDocument* document);
    // The bytes of /Contents of /V as parsed; empty when there are none.
    const std::vector<unsigned char>& GetContents() const;

protected:
    CObjectPtr m_field;

private:
    CObjectPtr m_widget;
    bool m_bPageKnown = false;
    int m_nPage = 0;
    mutable std::vector<unsigned char> m_contents;
};

// A field whose /V is a signature dictionary.
class CSignedSignatureField : public CSignatureField {
public:
    CSignedSignatureField(const CObjectPtr& field, CDocument* document);

    // The algorithm the signed bytes are digested with (an
    // AlgorithmIdentifier); null with the last error.
    virtual ZAZ::CObjectPtr<SIG::CDataValue> GetMessageDigest() const = 0;
    virtual int GetSignatureType() const = 0;
    // Computes the signing date; fromTimeStamp tells whether it came from an
    // RFC 3161 time stamp. This kind reads /M.
    virtual bool OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const;

    const CObjectPtr& GetSignatureDictionary() const { return m_signature; }
    // The /SubFilter name, empty when there is none.
    const std::string& GetSubFilter() const { return m_subFilter; }
    // The simple name of the signer certificate's subject, else /Name.
    const TText& GetName() const;
    // False when there is no valid date; then neither argument is written.
    bool GetDate(ZAZ::CDate& date, bool* fromTimeStamp) const;
    // The four byte-range values, checked against each other and the file's
    // length; null with the last error.
    const std::int64_t* GetByteRange() const;
    // The signed bytes: both ranges of the file one after the other.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> GetByteRangeStream() const;
    // The zero-based revision in which the signature value begins; -1 with
    // the last error. Never changes the file's list of revisions.
    int GetRevision() const;
    // The signature reaches from the file's start to its revision's recorded
    // end, or past it only by white space at the end of the file.
    std::optional<bool> IsFullRevisionCovered() const;
    // The signature value read from the file between the two ranges, checked
    // against the parsed /Contents; allZero (may be null) tells whether it
    // holds only zero bytes. Null with the last error.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> GetContentsStream(bool* allZero) const;
    // The decoded signature value; null with the last error when it cannot
    // be read, with success when it is all zeros (prepared) or no DER.
    ZAZ::CObjectPtr<SIG::CDataValue> GetCMS() const;
    bool IsPreparedSignature() const;

protected:
    CDocument* GetDocument() const { return m_pDocument; }

private:
    // The checked signature value; false with the last error.
    bool ReadContents(std::vector<unsigned char>& value, bool* allZero) const;
    // Whether the file holds only white space from start to end.
    bool IsTrailingWhiteSpace(std::int64_t start, std::int64_t end) const;

    CObjectPtr m_signature;
    std::string m_subFilter;
    mutable TText m_name;
    mutable bool m_bDateComputed = false;
    mutable ZAZ::CDate m_date;
    mutable bool m_bDateFromTimeStamp = false;
    CDocument* m_pDocument;
    mutable std::optional<std::array<std::int64_t, 4>> m_byteRange;
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_cms;
    mutable bool m_bPrepared = false;
    mutable std::optional<bool> m_fullRevisionCovered;
    mutable int m_nRevision = -1;
};

// A CMS signature: the base of document and certification signatures.
class CSignature : public CSignedSignatureField {
public:
    CSignature(const CObjectPtr& field, CDocument* document);

    ZAZ::CObjectPtr<SIG::CDataValue> GetMessageDigest() const override;
    int GetSignatureType() const override;
    // The time-stamp token's time, else the signing-time attribute, else /M.
    bool OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const override;

    TText GetLocation() const;
    TText GetReason() const;
    TText GetContactInfo() const;
    // The signature's time-stamp token and its TSTInfo; null when none.
    ZAZ::CObjectPtr<SIG::CDataValue> GetTimestampCms() const;
    ZAZ::CObjectPtr<SIG::CDataValue> GetTimestampInfo() const;

private:
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_digest;
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_timestamp;
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_tstInfo;
    mutable bool m_bTypeComputed = false;
    mutable int m_nType = eSignatureOther;
};

// An approval signature.
class CDocumentSignature : public CSignature {
public:
    CDocumentSignature(const CObjectPtr& field, CDocument* document) : CSignature(field, document) {}
};

// A signature with a DocMDP reference; the permissions are its /P.
class CCertificationSignature : public CSignature {
public:
    CCertificationSignature(const CObjectPtr& field, CDocument* document, int permissions)
        : CSignature(field, document), m_nPermissions(permissions) {}

    int GetPermissions() const { return m_nPermissions; }

private:
    int m_nPermissions;
};

// A signature dictionary of /Type /DocTimeStamp: its value is a time-stamp
// token over the signed bytes.
class CDocumentTimeStamp : public CSignedSignatureField {
public:
    CDocumentTimeStamp(const CObjectPtr& field, CDocument* document)
        : CSignedSignatureField(field, document) {}

    ZAZ::CObjectPtr<SIG::CDataValue> GetMessageDigest() const override;
    int GetSignatureType() const override { return eSignatureTimeStamp; }
    // The token's generation time only.
    bool OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const override;

    ZAZ::CObjectPtr<SIG::CDataValue> GetTSTInfo() const;

private:
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_digest;
    mutable ZAZ::CObjectPtr<SIG::CDataValue> m_tstInfo;
};

class CSignatureExtensions {
public:
    CSignatureExtensions() = delete;

    // The kind of the field and its signer (or, unsigned, its full name)
    // between quote characters; always true.
    static bool GetSignatureDescription(const ZAZ::CObjectPtr<CSignatureField>& field, TText& description,
                                        char quote);
};

}  // namespace PDF::PDFSIG
