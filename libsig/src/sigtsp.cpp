/*
 * Requests time stamps over HTTP, checks the replies and keeps them in a file cache.
 * CTSPCache::GetResponse drives it all: it looks for a kept reply, builds a CTSPRequest, sends it
 * through a CTSPSession, then decodes, checks and perhaps stores the answer. Without a hash any
 * valid stamp will do, so a kept reply can be returned at once; with a hash a kept reply is never
 * returned and only its size is used. Failing requests and checks answer null or false and leave
 * the cause in the thread's last error.
 */
#include "cvrnsig/sigtsp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigmessage.h"
#include "cvrnsig/sigtstinfo.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsehttp.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"

namespace SIG {

namespace {

using ZAZ::CObjectPtr;
using ZAZ::Logging::sz_Libsig;

constexpr TPDFErrorCode kMissingArgument = 0x80300103;
constexpr TPDFErrorCode kInvalidData = 0x80300110;
constexpr TPDFErrorCode kUnauthorized = 0x80300117;
constexpr TPDFErrorCode kFailed = 0x80301018;
constexpr TPDFErrorCode kStatusError = 0x80300020;

constexpr char kDefaultHash[] = "2.16.840.1.101.3.4.2.1";  // SHA-256
// The digest length of SHA-256, so it must change together with kDefaultHash.
constexpr std::size_t kPlaceholderDigestSize = 32;
constexpr std::size_t kNonceSize = 8;
// The purpose that IsTimeStampingCertificate requires inside the extension named by the next
// constant.
constexpr char kTimeStampingUsage[] = "1.3.6.1.5.5.7.3.8";
constexpr char kExtKeyUsage[] = "2.5.29.37";
constexpr unsigned long kReplyBlockSize = 8192;
// Hexadecimal digits of the URI's SHA-256 that tell apart URIs whose
// replaced bytes meet in one name.
constexpr std::size_t kKeyHashDigits = 8;
// The TSTInfo's fields before the optional ones that may precede the nonce.
constexpr int kTstInfoGenTime = 4;

ZAZ::CError* Failure(TPDFErrorCode code, const char* text, ZAZ::IError* inner = nullptr) {
    return new ZAZ::CError(code, "error", {text}, inner);
}

// The thread's last error, for an error that names it as its inner one.
ZAZ::IError* Current() {
    return ZAZ::IError::s_lastError;
}

// An INTEGER's value as octets without leading zero octets.
std::vector<unsigned char> IntegerOctets(const CDataValue* integer) {
    // Empty stands for no usable integer; AnswersRequest relies on it to refuse a reply without a
    // nonce.
    if (integer == nullptr || integer->GetId() != kTagInteger || integer->OnGetData() == nullptr) return {};
    const auto* data = static_cast<const unsigned char*>(integer->OnGetData());
    // The last octet stays even if it is zero, so the number 0 gives one octet and differs from a
    // missing integer. 00 9C becomes 9C.
    std::size_t start = 0;
    while (start + 1 < integer->OnGetSize() && data[start] == 0) ++start;
    return std::vector<unsigned char>(data + start, data + integer->OnGetSize());
}

// Empty when the value is null or cannot be encoded, which callers must test before they compare
// two results.
std::vector<unsigned char> DerOf(const CDataValue* value) {
    CMessage message(0);
    if (value == nullptr || !message.Encode(const_cast<CDataValue*>(value))) return {};
    return std::vector<unsigned char>(message.GetData(), message.GetData() + message.GetLength());
}

// The TSTInfo's nonce: the first INTEGER after genTime (an accuracy
// SEQUENCE and the ordering BOOLEAN may come between).
const CDataValue* TstNonce(const CDataValue* tstInfo) {
    // The search starts behind genTime because the version and the serial number before it are
    // INTEGERs as well.
    for (int i = kTstInfoGenTime + 1; tstInfo != nullptr && i < tstInfo->OnGetCount(); ++i) {
        const CDataValue* field = tstInfo->OnGetAt(i);
        if (field != nullptr && field->GetId() == kTagInteger) return field;
    }
    return nullptr;
}

// Whether the certificate's extended key usage extension is critical and
// names time stamping.
bool IsTimeStampingCertificate(const CCertificate& certificate) {
    // Only an embedded certificate gives access to its decoded fields here; for any other kind
    // critical stays false and so does the answer.
    const auto* embedded = dynamic_cast<const CEmbeddedCertificate*>(&certificate);
    const CObjectPtr<CDataValue> decoded = embedded != nullptr ? embedded->GetDecodedValue() : nullptr;
    const CDataValue* tbs = decoded != nullptr ? decoded->OnGetAt(0) : nullptr;
    // The extensions are the field tagged [3] of the certificate's signed part, a wrapper around
    // the SEQUENCE that holds them.
    const CDataValue* tagged = tbs != nullptr ? tbs->OnGetAt(tbs->OnFind(3)) : nullptr;
    const CDataValue* extensions = tagged != nullptr ? tagged->OnGetAt(0) : nullptr;
    bool critical = false;
    for (int i = 0; extensions != nullptr && i < extensions->OnGetCount(); ++i) {
        const CDataValue* extension = extensions->OnGetAt(i);
        const CDataValue* id = extension != nullptr ? extension->OnGetAt(0) : nullptr;
        // The critical flag may be omitted when false, and then the extension's value stands in
        // second place. The tag is therefore tested before the number is read.
        const CDataValue* flag = extension != nullptr ? extension->OnGetAt(1) : nullptr;
        if (id != nullptr && id->OnEqualsOID(kExtKeyUsage))
            critical = flag != nullptr && flag->GetId() == kTagBoolean && flag->OnGetIntegerValue() != 0;
    }
    // Lists the purposes; the loop does not run at all unless the extension was found to be
    // critical.
    const CObjectPtr<CDataValue> usages = certificate.GetExtKeyUsage();
    for (int i = 0; critical && usages != nullptr && i < usages->OnGetCount(); ++i)
        if (usages->OnGetAt(i) != nullptr && usages->OnGetAt(i)->OnEqualsOID(kTimeStampingUsage)) return true;
    return false;
}

// Whether a valid reply answers the request: the token stamps the request's
// imprint with its nonce, signed for time stamping.
bool AnswersRequest(CDataValue* response, const CTSPRequest& request) {
    // A reply holds its status first and the token second.
    const CDataValue* token = response->OnGetAt(1);
    const CObjectPtr<CDataValue> tstInfo = CTSTInfo::Create(token);
    const CObjectPtr<CCertificate> signer = CSignedData::GetSignerCertificate(CCMS::GetSignedData(token));
    if (tstInfo == nullptr || signer == nullptr) return false;
    const CObjectPtr<CDataValue> imprint = CTSTInfo::GetMessageImprint(tstInfo);
    // Comparing the encodings covers the hash algorithm and the digest in one step.
    const std::vector<unsigned char> theirs = DerOf(imprint);
    const std::vector<unsigned char> nonce = IntegerOctets(TstNonce(tstInfo));
    // The tests for empty are needed: two imprints that failed to encode, or two missing nonces,
    // would otherwise compare as equal.
    return !theirs.empty() && theirs == DerOf(request.GetMessageImprint()) && !nonce.empty() &&
           nonce == IntegerOctets(request.GetNonce()) && IsTimeStampingCertificate(*signer);
}

// 8 octets of the cryptographic generator as a positive INTEGER whose
// encoding is minimal; null when the generator fails.
CObjectPtr<CDataValue> MakeNonce() {
    unsigned char octets[kNonceSize];
    if (!ZAZ::CLibrary::GetInstance()->GetSecureRandomBytes(octets, sizeof octets)) return nullptr;
    // The top bit is the sign of an INTEGER, so clearing it keeps the number positive.
    octets[0] &= 0x7F;
    // A leading zero octet is allowed only before an octet with its top bit set. 00 7F would not
    // be minimal and becomes 01 7F, while 00 80 stays.
    if (octets[0] == 0 && octets[1] < 0x80) octets[0] = 0x01;
    return new CStringValue(kTagInteger, octets, sizeof octets);
}

// Without a hash the imprint is 32 zero octets under the default algorithm, enough to ask for a
// stamp where its content does not matter. Null when the hash gives no value.
CObjectPtr<CDataValue> MakeImprint(CHash* hash) {
    static constexpr unsigned char kPlaceholderDigest[kPlaceholderDigestSize] = {};
    const CObjectPtr<CDataValue> digest =
        hash != nullptr ? hash->GetValue()
                        : new COctetStringValue(kPlaceholderDigest, kPlaceholderDigestSize);
    if (digest == nullptr) return nullptr;
    CObjectPtr<CDataValue> imprint(new CSequence);
    imprint->OnAdd(new CAlgorithmIdentifier(hash != nullptr ? hash->GetOID() : kDefaultHash, nullptr));
    imprint->OnAdd(digest);
    return imprint;
}

// The error of a status outside 200 to 299, its URL without user
// information.
ZAZ::CError* StatusFailure(const ZAZ::CUri& uri, int status) {
    CVRN_LOG_ERROR(sz_Libsig, "Server returned HTTP error code {:d}.", status);
    ZAZ::CError inner(kStatusError, "url", ZAZ::GetTextWithoutUserInfo(uri).c_str(), "code", status);
    // 401 and 402 get a code of their own, so that callers can tell a refused access from other
    // failures. The status and the URL travel in the inner error.
    return Failure(status == 401 || status == 402 ? kUnauthorized : kFailed,
                   "Failed to get response from time-stamp server.", &inner);
}

// The first text of a PKIFreeText, or false.
bool StatusText(const CDataValue* statusInfo, ZAZ::CBasicString<unsigned short>& text) {
    // Both fields after the status number are optional. Without a text the failure information, a
    // BIT STRING, takes second place and must not be read as a list of texts.
    const CDataValue* strings = statusInfo->OnGetAt(1);
    if (strings == nullptr || strings->GetId() == kTagBitString) return false;
    for (int i = 0; i < strings->OnGetCount(); ++i)
        if (strings->OnGetAt(i) != nullptr && strings->OnGetAt(i)->OnGetStringValue(text)) return true;
    return false;
}

std::string Narrow(const ZAZ::CBasicString<unsigned short>& text) {
    // The text is copied out as a std::string because the adapter ends with this function.
    const ZAZ::CStringAdapter<unsigned short, char> narrow(text);
    return static_cast<const char*>(narrow);
}

// The size the value at the start of a message declares for itself: its
// identifier and length octets and the content they announce. 0 for a
// message that does not begin with a value of definite length (DER knows no
// other); more than the message holds for one cut short.
std::size_t DeclaredSize(const CMessage& message) {
    const unsigned char* data = message.GetData();
    const std::size_t size = message.GetLength();
    if (size == 0) return 0;
    std::size_t pos = 1;
    // A tag number of more octets, the last without bit 8.
    if ((data[0] & 0x1F) == 0x1F) {
        while (pos < size && (data[pos] & 0x80) != 0) ++pos;
        // Steps over the last octet of the tag number. If the data ended within the tag, pos is
        // now at or past the end and the next test answers 0.
        ++pos;
    }
    // 0x80 announces an indefinite length, which gives no size to compare.
    if (pos >= size || data[pos] == 0x80) return 0;
    const unsigned char first = data[pos++];
    std::size_t declared = first;
    // Up to 0x7F the octet is the length itself; above 0x80 its low seven bits count the length
    // octets that follow. 30 82 01 0A has two of them, 0x010A = 266, and with the 4 octets of the
    // header declares 270.
    if (first > 0x80) {
        const std::size_t octets = first & 0x7Fu;
        // Keeps the length within 32 bits and the loop below within the data.
        if (octets > sizeof(std::uint32_t) || octets > size - pos) return 0;
        declared = 0;
        for (std::size_t i = 0; i < octets; ++i) declared = declared << 8 | data[pos++];
    }
    // Compared by subtraction, so that a huge length cannot overflow the sum; size + 1 tells
    // callers that content is missing.
    return declared > size - pos ? size + 1 : pos + declared;
}

// A kept reply: one that was cut short since is not used; one padded after
// its end is (decoding stops there).
CObjectPtr<CDataValue> Decode(ZAZ::IBasicStream<unsigned char>* stream) {
    CMessage message(0);
    if (!message.Read(stream)) return nullptr;
    const std::size_t declared = DeclaredSize(message);
    // A message longer than declared passes here, whereas GetResponse demands an exact match from
    // a fresh reply.
    if (declared == 0 || declared > message.GetLength()) return nullptr;
    return message.Decode();
}

}  // namespace

// ------------------------------------------------------------ requests

CTSPRequest::CTSPRequest(CHash* hash) {
    const CObjectPtr<CDataValue> imprint = MakeImprint(hash);
    const CObjectPtr<CDataValue> nonce = MakeNonce();
    // Both parts are made before the first field is added, so a failure leaves a request without
    // fields. GetResponse asks IsComplete before it sends one.
    if (imprint == nullptr || nonce == nullptr) return;
    // The order is that of a TimeStampReq: version 1, imprint, nonce and the wish for a
    // certificate; the optional policy is left out.
    OnAdd(new CIntegerValue(1));
    OnAdd(imprint);
    OnAdd(nonce);
    // Asks the server to put its certificate into the token, where IsValid and AnswersRequest look
    // for the signer.
    OnAdd(new CBooleanValue(true));
}

// ------------------------------------------------------------ sessions

CTSPSession::CTSPSession(const ZAZ::CUri* proxy) : m_connection(proxy, kReadTimeoutSeconds) {}

CObjectPtr<ZAZ::IBasicStream<unsigned char>> CTSPSession::GetResponse(const ZAZ::CUri& uri,
                                                                      const CObjectPtr<CDataValue>& request) {
    ZAZ::CLastErrorSetter lastError;
    if (request == nullptr) {
        lastError = Failure(kMissingArgument, "Request missing.");
        return nullptr;
    }
    CMessage der(0);
    if (!der.Encode(request)) {
        lastError.Propagate();
        return nullptr;
    }
    const CObjectPtr<ZAZ::CMemoryStream> body(new ZAZ::CMemoryStream());
    body->Write(der.GetData(), static_cast<unsigned long>(der.GetLength()));
    // Back to the start, since writing has left the position at the end and the body is to be sent
    // from its first octet.
    body->Seek(0);
    ZAZ::CHttpRequest httpRequest(body);
    httpRequest.SetMethod(ZAZ::CHttpRequest::ePost);
    httpRequest.GetTarget() = uri;
    httpRequest.SetHeaderField("Content-Type", "application/timestamp-query");
    // Tells HTTP caches on the way not to serve an earlier reply, whose nonce would not be that of
    // this request.
    httpRequest.SetHeaderField("Cache-Control", "no-cache");
    httpRequest.SetHeaderField("Pragma", "no-cache");
    ZAZ::CHttpResponse response;
    if (!m_connection.Request(httpRequest, response)) {
        // A connection that fails without saying why (a refused TLS
        // handshake) must not read as success.
        if (ZAZ::IError::s_lastError.GetErrorCode() == 0)
            lastError = Failure(kFailed, "Failed to get response from time-stamp server.");
        else
            lastError.Propagate();
        return nullptr;
    }
    const int status = response.GetStatus();
    if (status < 200 || status > 299) {
        lastError = StatusFailure(uri, status);
        return nullptr;
    }
    // The reply is copied because the received body belongs to the response, which ends with this
    // function.
    const CObjectPtr<ZAZ::CMemoryStream> reply(new ZAZ::CMemoryStream(0, kReplyBlockSize));
    ZAZ::IByteStream* received = response.GetBody();
    if (received == nullptr || !received->OnIsValid()) {
        lastError = Failure(kFailed, "Invalid response of time-stamp server.");
        return nullptr;
    }
    if (!reply->Copy(received)) {
        lastError = Failure(kFailed, "Failed to read response of time-stamp server.", Current());
        return nullptr;
    }
    return reply.Get();
}

// ------------------------------------------------------------ replies and the cache

ZAZ::CFileCache<true>& CTSPCache::Cache() {
    // Opened at first use and shared by all static methods of the class.
    static ZAZ::CFileCache<true> cache("Time Stamps");
    return cache;
}

bool CTSPCache::Clear() {
    return Cache().Clear();
}

std::string CTSPCache::GetKey(const ZAZ::CUri& uri) {
    const std::string text = ZAZ::GetTextWithoutUserInfo(uri);
    // An empty key means that the reply is not cached: GetResponse then neither looks for an entry
    // nor adds one.
    if (text.size() >= kMaxCachedUriLength) return "";
    std::string key;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '.';
        // "a/b?c" and "a?b/c" both become "a_b_c"; the digits of the hash, taken over the
        // unchanged text, keep their entries apart.
        key += kept ? c : '_';
    }
    unsigned char digest[32];
    ZAZ::CHashSHA256 sha256;
    if (!sha256.Hash(text.data(), static_cast<unsigned long>(text.size()), digest)) return "";
    char hex[kKeyHashDigits + 1] = {};
    // Each of the first four digest octets gives two digits; the size of 3 leaves room for the
    // zero that the next round overwrites.
    for (std::size_t i = 0; i < kKeyHashDigits / 2; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return key + "_" + hex + ".der";
}

bool CTSPCache::IsValid(CDataValue* response) {
    ZAZ::CLastErrorSetter lastError;
    if (response == nullptr) {
        lastError = Failure(kMissingArgument, "Response missing.");
        return false;
    }
    const CDataValue* statusInfo = response->OnGetAt(0);
    const CDataValue* statusValue = statusInfo != nullptr ? statusInfo->OnGetAt(0) : nullptr;
    // The structure is tested before any number is read, so a reply of another shape is reported
    // as unreadable and not as a status.
    if (statusInfo == nullptr || statusInfo->GetId() != kTagSequence || statusValue == nullptr ||
        statusValue->GetId() != kTagInteger) {
        CVRN_LOG_ERROR(sz_Libsig, "Invalid response from tsp.");
        lastError = Failure(kInvalidData, "Unable to read time-stamp.");
        return false;
    }
    const int status = statusValue->OnGetIntegerValue();
    // Only status 0 can pass. Every other one is reported as an error, including 1, a stamp
    // granted with modifications.
    if (status == 0) {
        const CObjectPtr<CCertificate> signer =
            CSignedData::GetSignerCertificate(CCMS::GetSignedData(response->OnGetAt(1)));
        if (signer == nullptr) {
            lastError = Failure(kInvalidData, "The time-stamp signing certificate is missing.");
            return false;
        }
        // Checked for the present time, also for a kept reply, which can thus be refused although
        // it is young enough for the cache.
        if (!signer->Verify(ZAZ::CTime(static_cast<std::int64_t>(std::time(nullptr))))) {
            lastError = Failure(kInvalidData, "The time-stamp signing certificate is not time valid.");
            return false;
        }
        return true;
    }
    CVRN_LOG_ERROR(sz_Libsig, "TSP Status: {:d}", status);
    ZAZ::CBasicString<unsigned short> text;
    // The server's own words are preferred; the bare number is reported only when it sent no
    // readable text.
    if (StatusText(statusInfo, text)) {
        CVRN_LOG_ERROR(sz_Libsig, "TSP Status string: {}", Narrow(text));
        lastError = Failure(kInvalidData, ("Error '" + Narrow(text) + "'.").c_str());
    } else {
        char number[5];
        std::snprintf(number, sizeof number, "%d", status);
        lastError = Failure(kInvalidData, (std::string("Error status ") + number + ".").c_str());
    }
    return false;
}

CObjectPtr<CDataValue> CTSPCache::GetResponse(CHash* hash, const ZAZ::CUri& uri) {
    ZAZ::CLastErrorSetter lastError;
    const std::string key = GetKey(uri);
    const ZAZ::CTimeDiff maxAge(kMaxAgeSeconds);
    std::size_t cachedSize = 0;
    if (!key.empty()) {
        // Entries older than kMaxAgeSeconds are not wanted. One that is missing, cut short or no
        // longer valid leaves cachedSize at 0, and the server is asked.
        const CObjectPtr<ZAZ::IBasicStream<unsigned char>> kept = Cache().Get(key.c_str(), &maxAge);
        const CObjectPtr<CDataValue> cached = kept != nullptr && kept->OnIsValid() ? Decode(kept) : nullptr;
        if (cached != nullptr && IsValid(cached)) {
            // Noted even when the entry is not returned, since it decides below whether the new
            // reply replaces it.
            cachedSize = static_cast<std::size_t>(kept->GetLength());
            if (hash == nullptr) return cached;
        }
    }
    ZAZ::CUri proxy;
    const bool proxied = ZAZ::CLibrary::GetInstance()->GetProxy(proxy);
    CTSPSession session(proxied ? &proxy : nullptr);
    // Made anew for each call, so each carries its own nonce, and kept until the reply has been
    // compared with it.
    const CObjectPtr<CTSPRequest> request(new CTSPRequest(hash));
    if (!request->IsComplete()) {
        lastError = Failure(kFailed, "Failed to make the time-stamp request.");
        return nullptr;
    }
    const CObjectPtr<ZAZ::IBasicStream<unsigned char>> answer = session.GetResponse(uri, request.Get());
    if (answer == nullptr || !answer->OnIsValid()) {
        lastError.Propagate();
        return nullptr;
    }
    CMessage message(0);
    const CObjectPtr<CDataValue> decoded = message.Read(answer) ? message.Decode() : nullptr;
    if (decoded == nullptr) {
        lastError = Failure(kFailed, "Failed to decode response of time-stamp server.", Current());
        return nullptr;
    }
    // With a hash the reply must also carry the request's imprint and nonce; without one its
    // validity decides alone.
    if (!IsValid(decoded) || (hash != nullptr && !AnswersRequest(decoded, *request))) {
        lastError = Failure(kFailed, "Invalid response returned by time-stamp server.", Current());
        return nullptr;
    }
    // The decoding cuts a length that runs past the data: a reply that does
    // not end where its length says, cut short or followed by other bytes,
    // is refused all the same, and never kept.
    if (DeclaredSize(message) != message.GetLength()) {
        lastError = Failure(kFailed, "Invalid response returned by time-stamp server.");
        return nullptr;
    }
    const std::size_t size = message.GetLength();
    // An entry is replaced only if the size moved by more than a fortieth: for 4000 kept octets,
    // replies of 3900 to 4100 leave it alone. Without a usable entry the reply is stored whatever
    // its size.
    const bool differs =
        cachedSize == 0 || size > cachedSize + cachedSize / 40 || size < cachedSize - cachedSize / 40;
    // Stores the octets as received, not a new encoding. The result is ignored, because a reply
    // that cannot be kept is still a good answer.
    if (!key.empty() && differs) Cache().Add(key.c_str(), message.GetData(), size);
    return decoded;
}

}  // namespace SIG
