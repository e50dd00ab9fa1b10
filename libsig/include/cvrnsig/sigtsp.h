// The client side of the Time-Stamp Protocol (RFC 3161): a request for the
// digest a hash object holds, its exchange with a time-stamp server over a
// kept-alive HTTP or HTTPS connection, the checks of a reply, and one reply
// per server kept on disk for a day, so that the size of a time stamp can
// be known without asking the server (a call without a hash).
//
// A reply for a hash is accepted only when its token stamps that very hash
// with the request's nonce and is signed by a certificate meant for time
// stamping (critical extended key usage id-kp-timeStamping) that is valid
// now. Nothing here verifies the token's signature.
//
// GetResponse of the session and of the cache and IsValid report through the
// calling thread's last error: success, or an error whose "error" property
// holds the text (0x80300103 missing argument, 0x80300110 an unreadable or
// refused reply, 0x80300117 status 401 or 402, 0x80301018 a failed
// exchange); the URL an error or a log record shows never carries user
// information.
#pragma once

#include "cvrnsig/sigdatavalue.h"
#include "cvrnsig/sighash.h"
#include "radeze/bsecache.h"
#include "radeze/bsehttpconnection.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bseuri.h"

namespace SIG {

// The TimeStampReq: version 1, the message imprint, a nonce of 8 octets
// from the system's cryptographic generator and certReq TRUE. Without a
// hash object, a placeholder request for 32 zero octets under SHA-256. When
// the generator fails the request has no elements (IsComplete false).
class CTSPRequest : public CSequence {
public:
    explicit CTSPRequest(CHash* hash);

    bool IsComplete() const { return OnGetCount() == 4; }
    // The imprint and nonce, as a reply must echo them.
    const CDataValue* GetMessageImprint() const { return OnGetAt(1); }
    const CDataValue* GetNonce() const { return OnGetAt(2); }
};

class CTSPSession {
public:
    // Connections wait this long for a reply.
    static constexpr int kReadTimeoutSeconds = 90;

    // A client over a connection through the proxy (none for null).
    explicit CTSPSession(const ZAZ::CUri* proxy);

    // Posts the request's DER to the server and returns the reply body as a
    // new memory stream; empty on failure.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> GetResponse(const ZAZ::CUri& uri,
                                                                  const ZAZ::CObjectPtr<CDataValue>& request);

private:
    ZAZ::CHttpPersistentConnection m_connection;
};

class CTSPCache {
public:
    // Replies older than this are not used.
    static constexpr std::int64_t kMaxAgeSeconds = 86400;
    // Servers whose URI text (without user information) is this long or
    // longer are asked every time: their replies are not kept.
    static constexpr std::size_t kMaxCachedUriLength = 1020;

    // The decoded TimeStampResp for the hash from the server. With a null
    // hash, the server's kept reply when it is at most a day old and valid,
    // else a reply to a placeholder request. With a hash the server is
    // always asked, and its reply must stamp the hash with the request's
    // nonce.
    static ZAZ::CObjectPtr<CDataValue> GetResponse(CHash* hash, const ZAZ::CUri& uri);
    // Whether the reply grants a time stamp (status 0) whose signer
    // certificate is valid now.
    static bool IsValid(CDataValue* response);
    // Deletes every kept reply; true when every file was deleted.
    static bool Clear();
    // The file name a server's reply is kept under: its URI text without
    // user information, bytes other than ASCII letters, digits and "."
    // replaced by "_", then "_" and the first 8 hexadecimal digits of the
    // SHA-256 of that text, and ".der"; empty for a text of
    // kMaxCachedUriLength characters or more.
    static std::string GetKey(const ZAZ::CUri& uri);

private:
    static ZAZ::CFileCache<true>& Cache();
};

}  // namespace SIG
