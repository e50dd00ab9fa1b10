// A persistent HTTP/1.1 client connection (plain or TLS, direct or through a
// proxy, with Basic authorization from user information and redirects
// followed by GET) and the byte-range stream that GET hands out for large
// resources: a seekable stream that fetches the blocks its reads touch with
// Range requests into a cache stream.
//
// Init, TestConnection, Request and GET leave their outcome as the calling
// thread's last error (code 0 on success); where a step only logs, the result
// is false with code 0. Records go to the "radeze" logger. One object is used
// by one thread at a time.
#pragma once

#include <string>

#include "radeze/bsebitstring.h"
#include "radeze/bsecoll.h"
#include "radeze/bsefilter.h"
#include "radeze/bsehttp.h"
#include "radeze/bseobject.h"
#include "radeze/bsessl.h"
#include "radeze/bsetcp.h"
#include "radeze/bseuri.h"

namespace ZAZ {

class CHttpConnectionProbe;

class CHttpPersistentConnection {
public:
    // User information longer than this is refused rather than sent.
    static constexpr std::size_t kMaxUserInfo = 1024;
    static constexpr int kDefaultMaxRedirects = 10;
    // Resources of fewer blocks than this are fetched whole.
    static constexpr long long kMinRangeBlocks = 5;
    // A range stream keeps one bit per block; a length a server announces
    // with more blocks than this (a 2 MB map) is fetched whole instead.
    static constexpr long long kMaxRangeBlocks = 1ll << 24;

    CHttpPersistentConnection(const CUri* proxy, int readTimeout);
    // Copies share the TLS context, the open connection and its reader, each
    // with a reference of its own; a move leaves the source unconnected.
    CHttpPersistentConnection(const CHttpPersistentConnection&) = default;
    CHttpPersistentConnection(CHttpPersistentConnection&&) noexcept = default;
    CHttpPersistentConnection& operator=(const CHttpPersistentConnection&) = delete;
    CHttpPersistentConnection& operator=(CHttpPersistentConnection&&) = delete;
    // Releases the connection without closing it.
    ~CHttpPersistentConnection() = default;

    // http or https proxy; null for none. False (settings kept) for another
    // scheme or overlong user information.
    bool SetProxy(const CUri* proxy);
    void SetOrigin(const CUriAuthority& origin);
    void SetSsl(bool useTls);
    // Serves every later TLS connection, to origin and proxy.
    void SetSslContext(CSslContext* context);
    void SetReadTimeout(int seconds);
    void SetAcceptCompression(bool accept) { m_acceptCompression = accept; }
    void SetMaxRedirects(int maximum) { m_maxRedirects = maximum; }

    // A usable connection to the current origin (or its proxy): the kept
    // one when it is valid and clean, else a new one.
    bool Init();
    bool TestConnection(const CUriAuthority& origin, bool useTls);
    // Sends one request and parses its response (no redirects followed, no
    // status judged).
    bool Request(CHttpRequest& request, CHttpResponse& response);
    // The resource, following redirects: the response body, the cache filled
    // with it, or (with a cache and a block size, for a resource of at least
    // kMinRangeBlocks blocks on a server that takes byte ranges) a range
    // stream. blockSize -1: never a range stream. Null on failure.
    CObjectPtr<IByteStream> GET(const CUri& uri, const CStringMap<char*>* headerFields,
                                const CObjectPtr<IByteStream>& cache, long long blockSize);

    bool CloseConnection();
    bool DropConnection(bool close);

private:
    friend class CHttpConnectionProbe;

    bool Connect();
    bool ConnectTcp(const CUriAuthority& hop, bool tls);
    bool StartTls(const CUriAuthority& hop);
    bool OpenTunnel();
    bool SelectScheme(const CUri& uri);
    bool SendAndParse(CHttpRequest& request, CHttpResponse& response);
    // Both may replace uri by a redirect's target.
    CObjectPtr<IByteStream> RangeRoute(CUri& uri, const CStringMap<char*>& fields,
                                       const CObjectPtr<IByteStream>& cache, long long blockSize,
                                       int& verdict);
    CObjectPtr<IByteStream> PlainRoute(CHttpRequest& request, CUri& uri, const CObjectPtr<IByteStream>& cache,
                                       int& verdict);

    int m_readTimeout;
    bool m_acceptCompression = false;
    int m_maxRedirects = kDefaultMaxRedirects;
    bool m_hasProxy = false;
    CObjectPtr<CSslContext> m_sslContext;
    CUriAuthority m_origin;
    CUriAuthority m_hostAuthority;
    std::string m_authorization;
    bool m_useTls = false;
    CUriAuthority m_proxy;
    std::string m_proxyAuthorization;
    bool m_proxyUsesTls = false;
    CObjectPtr<INetworkStream> m_connection;
    CObjectPtr<CTCPInputStream> m_reader;
};

// A remote resource as a seekable, read-only stream: each read that touches
// a block not yet fetched sends one Range request for that block and copies
// the answer into the cache stream at its place; everything is then read
// from the cache. The cache must be seekable and writable from 0 to the
// length.
class CHttpRangeRequestStream : public CFilter {
public:
    CHttpRangeRequestStream(CHttpPersistentConnection&& connection, const CUri& uri, long long length,
                            const CObjectPtr<IByteStream>& cache, long long blockSize,
                            const CStringMap<char*>* headerFields);

    // Up to the end of the current block; 0 at the end of the resource, -1 on
    // failure (the position then stays).
    long OnRead2(unsigned char* buffer, unsigned long size) override;
    unsigned long OnRead(unsigned char* buffer, unsigned long size) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long size) override;

    long long GetLoadedBlockCount() const { return m_loadedCount; }

private:
    bool LoadBlock(long long block);
    bool TakeAnswer(const CHttpResponse& response);
    bool CopyAnswer(IByteStream* body, long long first, long long count);
    void MarkCovered(long long first, long long last, long long total);
    long long BlockCount() const { return static_cast<long long>(m_loaded.GetLength()); }

    CHttpPersistentConnection m_connection;
    CUri m_uri;
    CStringMap<char*> m_headerFields;
    long long m_blockSize;
    CBitString m_loaded;
    long long m_loadedCount = 0;
};

}  // namespace ZAZ
