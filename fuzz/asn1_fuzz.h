// The ASN.1 path that asn1_fuzzer feeds and the regression test replays: the
// bytes are decoded as BER, the tree is encoded as DER into a message sized
// by the encoder itself, which must come out exactly full, and decoded again
// into an equal tree; the scanner steps over the same bytes and must land
// inside them. The same bytes are read as a certificate and as CMS signed
// data with a time-stamp token through every getter, and a token is set into
// the tree; the CMS scanners read the same bytes, and the tree is dumped as
// XML-like text. Anything else aborts or is seen by the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigcmsscanner.h"
#include "cvrnsig/sigdatavalue.h"
#include "cvrnsig/sigdistinguished.h"
#include "cvrnsig/sigmessage.h"
#include "cvrnsig/sigtstinfo.h"
#include "cvrnsig/sigxmldump.h"
#include "radeze/bsememorystream.h"

namespace ZAZ::Fuzzing {

// A value tree as text, kinds, identifiers and contents included, so that
// two trees are equal when their texts are.
class CAsn1Dump : public SIG::CDataValueVisitor {
public:
    static std::string Of(SIG::CDataValue* value) {
        CAsn1Dump dump;
        if (value == nullptr) return "-";
        value->OnVisit(&dump);
        return dump.m_text;
    }

    bool OnNullValue() override { return Put("NULL"); }
    bool OnBooleanValue(bool value) override { return Put(value ? "TRUE" : "FALSE"); }
    bool OnIntegerValue(int id, int value) override {
        return Put("INT[" + std::to_string(id) + "](" + std::to_string(value) + ")");
    }
    bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) override {
        return Put("STR[" + std::to_string(iFlags) + "," + std::to_string(id) + "](" + Hex(data, size) + ")");
    }
    bool OnBitStringValue(const void* data, std::size_t size) override {
        return Put("BITS(" + Hex(data, size) + ")");
    }
    bool OnOctetStringValue(const void* data, std::size_t size) override {
        return Put("OCTETS(" + Hex(data, size) + ")");
    }
    bool OnObjectIdentifier(const std::uint64_t* arcs, int count) override {
        if (count < 0) return Put("OID(!)");
        std::string text = "OID(";
        for (int i = 0; i < count; ++i) text += (i != 0 ? "." : "") + std::to_string(arcs[i]);
        return Put(text + ")");
    }
    bool OnStructValue(int iFlags, int id, SIG::TChildren& children) override {
        return Children("S[" + std::to_string(iFlags) + "," + std::to_string(id) + "]", children);
    }
    bool OnSequence(SIG::TChildren& children) override { return Children("SEQ", children); }
    bool OnSet(int iFlags, int id, SIG::TChildren& children) override {
        return Children("SET[" + std::to_string(iFlags) + "," + std::to_string(id) + "]", children);
    }
    bool OnEncodedValue(const void* data, std::size_t size) override {
        return Put("ENC(" + Hex(data, size) + ")");
    }

private:
    bool Put(const std::string& text) {
        m_text += text;
        return true;
    }
    bool Children(const std::string& head, SIG::TChildren& children) {
        m_text += head + "{";
        for (int i = 0; i < children.size(); ++i) m_text += (i != 0 ? "," : "") + Of(children[i]);
        return Put("}");
    }
    static std::string Hex(const void* data, std::size_t size) {
        std::string text;
        char digits[3];
        for (std::size_t i = 0; i < size; ++i) {
            std::snprintf(digits, sizeof digits, "%02X", static_cast<const unsigned char*>(data)[i]);
            text += digits;
        }
        return text;
    }

    std::string m_text;
};

// Every getter of a certificate; a simple name is never null.
inline void ReadCertificate(const SIG::CCertificate& certificate) {
    if (certificate.GetIssuerName() == nullptr || certificate.GetSubjectName() == nullptr) std::abort();
    certificate.GetSubjectEmail();
    certificate.GetCrlUrl();
    certificate.GetOcspUrl();
    certificate.GetCaIssuersUrl();
    static const unsigned short kComma[] = {',', 0};
    for (const CObjectPtr<SIG::CDataValue>& name : {certificate.GetIssuer(), certificate.GetSubject()})
        SIG::GetRfc4514DN(name, SIG::TUtf16(kComma));
    certificate.GetSerialNumber();
    certificate.GetSignatureAlgorithm();
    certificate.GetSubjectPublicKey();
    SIG::CPublicKeyInfo::DecodePublicKey(certificate.GetSubjectPublicKey());
    certificate.GetSubjectKeyIdentifier();
    certificate.GetAuthorityKeyIdentifier();
    certificate.GetKeyUsage();
    certificate.GetExtKeyUsage();
    certificate.GetExtension("2.5.29.19");
    const CObjectPtr<SIG::CDataValue> fingerprint = certificate.GetSha1FP();
    if (fingerprint == nullptr || fingerprint->OnGetSize() != 20) std::abort();
    ZAZ::CDate date;
    certificate.GetStartDate(date);
    certificate.GetEndDate(date);
    certificate.Verify(static_cast<SIG::CDataValue*>(nullptr));
    if (!certificate.Equals(&certificate)) std::abort();
}

// Every reader of signed data and of the time-stamp token in it; then a
// token set into the signer and encoded.
inline void ReadSignedData(SIG::CDataValue* cms) {
    using SIG::CSignedData;
    const CObjectPtr<SIG::CDataValue> signedData = SIG::CCMS::GetSignedData(cms);
    CSignedData::GetVersion(signedData);
    SIG::CContentInfo::GetContent(CSignedData::GetContentInfo(signedData));
    CSignedData::GetCertificates(signedData);
    CSignedData::GetCRLs(signedData);
    char oid[32];
    SIG::CAlgorithmIdentifier::GetOID(CSignedData::GetDigestAlgorithm(signedData), oid, sizeof oid);
    SIG::CAlgorithmIdentifier::GetOID(CSignedData::GetSignatureAlgorithm(signedData), oid, sizeof oid);
    CSignedData::GetSignedAttribute(signedData, "1.2.840.113549.1.9.5");
    CSignedData::GetSignedAttribute(signedData, "1.2.840.113549.1.9.4");
    CSignedData::GetSignature(signedData);
    if (const CObjectPtr<SIG::CCertificate> signer = CSignedData::GetSignerCertificate(signedData))
        ReadCertificate(*signer);
    const CObjectPtr<SIG::CDataValue> tstInfo = SIG::CTSTInfo::Create(CSignedData::GetTimeStamp(signedData));
    SIG::CTSTInfo::GetMessageImprint(tstInfo);
    SIG::CTSTInfo::GetMessageImprintAlgorithm(tstInfo);
    ZAZ::CDate date;
    SIG::CTSTInfo::GetGenTime(tstInfo, date);
    if (SIG::CCMS::SetTimeStamp(cms, new SIG::CNullValue) != (signedData != nullptr)) std::abort();
    SIG::CMessage(0).Encode(cms);
}

// The bytes as a ContentInfo and a SignedData through the scanners: every
// position handed out lies inside the bytes and the certificates follow
// each other.
inline void ScanCms(const std::uint8_t* data, std::size_t size) {
    const auto inside = [&](const void* at, unsigned long length) {
        const auto* start = static_cast<const std::uint8_t*>(at);
        if (start < data || start + length > data + size) std::abort();
    };
    SIG::CContentInfoScanner::GetContentType(data, size);
    const void* content = data;
    unsigned long contentSize = static_cast<unsigned long>(size);
    if (SIG::CContentInfoScanner::GetContent(data, size, content, contentSize)) inside(content, contentSize);
    SIG::CSignedDataScanner::GetContentInfo(content, contentSize);
    SIG::CSignedDataScanner scanner;
    const void* certificate = nullptr;
    unsigned long length = 0;
    const std::uint8_t* previous = nullptr;
    for (bool more = scanner.GetFirstCertificate(content, contentSize, certificate, length); more;
         more = scanner.GetNextCertificate(certificate, length)) {
        inside(certificate, length);
        if (certificate <= previous || length == 0) std::abort();
        previous = static_cast<const std::uint8_t*>(certificate);
    }
}

// The tree written as XML-like text into memory: the converter always
// succeeds on a decoded tree.
inline void DumpAsXml(SIG::CDataValue* tree) {
    const CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    SIG::CToXMLConverter converter(memory);
    if (!tree->OnVisit(&converter)) std::abort();
}

inline int FuzzAsn1(const std::uint8_t* data, std::size_t size) {
    ScanCms(data, size);
    {
        const CObjectPtr<SIG::CDataValue> encoded(new SIG::CEncodedValue(data, size));
        const CObjectPtr<SIG::CEmbeddedCertificate> certificate(new SIG::CEmbeddedCertificate(encoded));
        ReadCertificate(*certificate);
        SIG::CMessage message(data, size);
        const CObjectPtr<SIG::CDataValue> tree = message.Decode();
        if (tree != nullptr) ReadSignedData(tree);
    }
    SIG::CScanner scanner;
    const auto* after = static_cast<const std::uint8_t*>(scanner.SkipValue(data, size));
    if (after != nullptr && (after < data || after > data + size)) std::abort();

    SIG::CMessage message(data, size);
    const CObjectPtr<SIG::CDataValue> tree = message.Decode();
    if (tree == nullptr) return 0;
    DumpAsXml(tree);
    if (message.GetPosition() < 0 || static_cast<std::size_t>(message.GetPosition()) > size) std::abort();
    const std::string dump = CAsn1Dump::Of(tree);
    SIG::CMessage der(0);
    if (!der.Encode(tree)) {
        // Only an identifier beyond the arcs cannot be written.
        if (dump.find("OID(!)") == std::string::npos) std::abort();
        return 0;
    }
    if (der.GetLength() != der.GetBufferSize()) std::abort();
    // A universal value of tag number 0 written back reads as end-of-contents.
    if (dump.find("STR[0,0]") != std::string::npos) return 0;
    const CObjectPtr<SIG::CDataValue> again = der.Decode();
    if (CAsn1Dump::Of(again) != dump) std::abort();
    return 0;
}

}  // namespace ZAZ::Fuzzing
