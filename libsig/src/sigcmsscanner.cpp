#include "cvrnsig/sigcmsscanner.h"

#include "cvrnsig/sigmessage.h"
#include "sigkepterror.h"

namespace SIG {

namespace {

constexpr int kUniversal = 0x00;
constexpr int kContextSpecific = 0x80;

// The bytes from a position to the end of the caller's.
struct TBytesLeft {
    const unsigned char* at;
    const unsigned char* end;

    std::size_t Size() const { return static_cast<std::size_t>(end - at); }
};

TBytesLeft Whole(const void* data, unsigned long size) {
    const auto* start = static_cast<const unsigned char*>(data);
    return {start, start != nullptr ? start + size : nullptr};
}

// Scans the value at bytes.at, which must be of that class and tag number.
bool ScanIs(CScanner& scanner, const TBytesLeft& bytes, int cls, int tag) {
    return bytes.at != nullptr && bytes.at < bytes.end && scanner.Scan(bytes.at, bytes.Size()) &&
           scanner.GetClass() == cls && scanner.GetTag() == tag;
}

// Moves past count values; false when one cannot be skipped.
bool SkipValues(TBytesLeft& bytes, int count) {
    CScanner scanner;
    for (int i = 0; i < count; ++i) {
        const void* next = bytes.at < bytes.end ? scanner.SkipValue(bytes.at, bytes.Size()) : nullptr;
        if (next == nullptr) return false;
        bytes.at = static_cast<const unsigned char*>(next);
    }
    return true;
}

// The content of the outer SEQUENCE, to the end of the caller's bytes.
bool EnterSequence(TBytesLeft& bytes) {
    CScanner scanner;
    if (!ScanIs(scanner, bytes, kUniversal, kTagSequence)) return false;
    bytes.at = scanner.GetContent();
    return true;
}

// The end of a field's content: its length, or for the indefinite form the
// end-of-contents octets that close it (the end of the bytes without them).
const unsigned char* ContentEnd(const CScanner& field, const unsigned char* end) {
    const unsigned char* content = field.GetContent();
    if (field.GetLength() >= 0) return content + field.GetLength();
    CScanner scanner;
    for (const unsigned char* at = content; at < end;) {
        if (end - at >= 2 && at[0] == 0 && at[1] == 0) return at;
        const void* next = scanner.SkipValue(at, static_cast<std::size_t>(end - at));
        if (next == nullptr) return end;
        at = static_cast<const unsigned char*>(next);
    }
    return end;
}

}  // namespace

ZAZ::CObjectPtr<CDataValue> CContentInfoScanner::GetContentType(const void* data, unsigned long size) {
    TBytesLeft bytes = Whole(data, size);
    CScanner scanner;
    if (!EnterSequence(bytes) || !ScanIs(scanner, bytes, kUniversal, kTagObjectIdentifier) ||
        scanner.GetLength() <= 0)
        return nullptr;
    const auto* end = scanner.GetContent() + scanner.GetLength();
    // The identifier as the decoder reads it, so that both name the same
    // one; its outcome is no answer of the scanner.
    const CKeptLastError kept;
    CMessage message(bytes.at, static_cast<std::size_t>(end - bytes.at));
    ZAZ::CObjectPtr<CDataValue> type = message.Decode();
    return type != nullptr && type->GetId() == kTagObjectIdentifier ? type : nullptr;
}

bool CContentInfoScanner::GetContent(const void* data, unsigned long size, const void*& content,
                                     unsigned long& contentSize) {
    TBytesLeft bytes = Whole(data, size);
    CScanner scanner;
    if (!EnterSequence(bytes) || !SkipValues(bytes, 1) || !ScanIs(scanner, bytes, kContextSpecific, 0))
        return false;
    TBytesLeft inner{scanner.GetContent(), bytes.end};
    const unsigned char* start = inner.at;
    if (!SkipValues(inner, 1)) return false;
    content = start;
    contentSize = static_cast<unsigned long>(inner.at - start);
    return true;
}

ZAZ::CObjectPtr<CDataValue> CSignedDataScanner::GetContentInfo(const void* data, unsigned long size) {
    TBytesLeft bytes = Whole(data, size);
    if (!EnterSequence(bytes) || !SkipValues(bytes, 2)) return nullptr;
    const unsigned char* start = bytes.at;
    if (!SkipValues(bytes, 1)) return nullptr;
    CMessage message(start, static_cast<std::size_t>(bytes.at - start));
    return message.Decode();
}

bool CSignedDataScanner::GetFirstCertificate(const void* data, unsigned long size, const void*& certificate,
                                             unsigned long& certificateSize) {
    if (m_pNext == nullptr) {
        TBytesLeft bytes = Whole(data, size);
        CScanner field;
        if (!EnterSequence(bytes) || !SkipValues(bytes, 3) || !ScanIs(field, bytes, kContextSpecific, 0))
            return false;
        m_pNext = field.GetContent();
        m_pEnd = ContentEnd(field, bytes.end);
    }
    return GetNextCertificate(certificate, certificateSize);
}

bool CSignedDataScanner::GetNextCertificate(const void*& certificate, unsigned long& certificateSize) {
    certificate = nullptr;
    certificateSize = 0;
    if (m_pNext == nullptr || m_pNext >= m_pEnd) return false;
    certificate = m_pNext;
    CScanner scanner;
    const void* next = scanner.SkipValue(m_pNext, static_cast<std::size_t>(m_pEnd - m_pNext));
    if (next == nullptr) {
        m_pNext = nullptr;
        return false;
    }
    certificateSize = static_cast<unsigned long>(static_cast<const unsigned char*>(next) - m_pNext);
    m_pNext = static_cast<const unsigned char*>(next);
    return true;
}

}  // namespace SIG
