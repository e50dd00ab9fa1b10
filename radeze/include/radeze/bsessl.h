// TLS over the library's own network streams: the process-wide start of the
// TLS engine, the transport that lets it send and receive through an
// INetworkStream, the error kinds of TLS failures, the shared TLS context
// (trust, own certificate, ciphers) and the TLS session stream, itself a
// network stream.
//
// The engine never touches a socket: every record passes through the stream
// the session was given, in practice a connected CTCPStream. Operations
// report through the calling thread's last error (IError::s_lastError) and
// log on the "radeze" logger, the lines of a session starting with the
// transport's connection id in brackets. Nothing throws.
#pragma once

#include <climits>
#include <memory>
#include <string>

#include "radeze/bsebuffer.h"
#include "radeze/bseerror.h"
#include "radeze/bselibrary.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsetcp.h"
#include "radeze/bsethread.h"

// The engine's own types, kept out of this header.
struct bio_st;
struct bio_method_st;
struct ssl_st;
struct ssl_ctx_st;
struct x509_st;
struct evp_pkey_st;

namespace ZAZ {

// The side a context or session takes: 1 client, 2 server; 0 and every other
// value either side (a session then takes the server's).
enum TSslMode : int { eSslModeAny = 0, eSslModeClient = 1, eSslModeServer = 2 };

// ---- Module start-up --------------------------------------------------------

// Starts the TLS engine once per process through the library registry: the
// engine's providers, the transport method, and the locations where the
// system keeps its trusted certificates.
class CSslLibraryHandle : public CLibraryHandle {
public:
    CSslLibraryHandle();

    static bool Initialize();
    static void Destroy();
};

// Where the system's own TLS library says trusted certificates are kept
// (empty when it says nothing); written once by the start-up, read by every
// new context.
extern std::string g_X509_cert_file;
extern std::string g_X509_cert_dir;

namespace detail {
// What the start and end of the module do on every platform: the engine's
// providers and the transport method; the end also lets go of the default
// context.
void StartEngine();
void EndEngine();
// Asks the first loadable library among `candidates` that is of the engine's
// major version for the default certificate file and folder, honouring the
// environment variables it names, and stores them in the two strings above.
// False when no candidate was accepted (both strings are then emptied).
bool ProbeDefaultCertLocations(const char* const* candidates, int count);
}  // namespace detail

// ---- Transport ----------------------------------------------------------------

// The transport method over INetworkStream; null when the engine refused it.
bio_method_st* BIO_meth_new_networkstream();
// A transport object over the stream, which it does not reference: the owner
// of the object keeps the stream alive. Freeing the object closes the stream
// unless its close flag was cleared. Null for a null stream.
bio_st* BIO_new_networkstream(INetworkStream* stream);

// ---- Errors -------------------------------------------------------------------

// A failure of the TLS engine; always at error level.
class CSslError : public IError {
public:
    int GetLevel() const override { return kLevelError; }
    CSslError* Clone() const override = 0;
};

// A failed engine call by its classification (SSL_get_error) and result.
class CSslProtocolError : public CSslError {
public:
    // The classifications that have a text.
    static constexpr int kSsl = 1;
    static constexpr int kSyscall = 5;
    static constexpr int kZeroReturn = 6;

    CSslProtocolError(int classification, int result) : m_classification(classification), m_result(result) {}

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    CSslProtocolError* Clone() const override { return new CSslProtocolError(*this); }

    int GetClassification() const { return m_classification; }
    int GetResult() const { return m_result; }

private:
    int m_classification;
    int m_result;
};

// An error of the engine's error queue (its packed code); the text is the
// engine's reason text.
class CSslCryptoError : public CSslError {
public:
    explicit CSslCryptoError(unsigned long code) : m_code(code) {}

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    CSslCryptoError* Clone() const override { return new CSslCryptoError(*this); }

    unsigned long GetCode() const { return m_code; }

private:
    unsigned long m_code;
};

// A peer certificate that failed verification, by its verification result.
class CSslVerifyCertError : public CSslError {
public:
    explicit CSslVerifyCertError(long result) : m_result(result) {}

    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    CSslVerifyCertError* Clone() const override { return new CSslVerifyCertError(*this); }

    long GetResult() const { return m_result; }

private:
    long m_result;
};

// ---- Context --------------------------------------------------------------------

// The configuration shared by TLS sessions: the engine context for a mode,
// the fixed protocol defaults, the trusted-certificate store (filled from the
// system's bundle and folder at construction) and the caller's own
// certificate and ciphers. Configured by one thread, then shareable by
// sessions on any thread. Settings apply to sessions created afterwards.
class CSslContext : public CObject {
public:
    static CSslLibraryHandle s_libraryHandle;

    explicit CSslContext(TSslMode mode);
    ~CSslContext() override;
    CSslContext(const CSslContext&) = delete;
    CSslContext& operator=(const CSslContext&) = delete;

    // The process's context of either side, created on first call; the caller
    // gets no reference of its own.
    static CSslContext* GetDefaultContext();

    bool OnIsValid() const override { return m_pContext != nullptr; }
    TSslMode GetMode() const { return m_mode; }
    ssl_ctx_st* GetHandle() const { return m_pContext; }

    bool GetSslVerifyServerCertificate() const;
    void SetSslVerifyServerCertificate(bool verify);

    // Further trust locations: a bundle file, a hashed folder, a store URI.
    bool AddVerifyFile(const unsigned short* path);
    bool AddVerifyDir(const unsigned short* path);
    bool AddVerifyStore(const unsigned short* uri);

    // One trusted certificate, DER or PEM (the first of a PEM text).
    bool AddTrustedCertificate(const CObjectPtr<IBasicStream<unsigned char>>& stream);
    bool AddTrustedCertificate(CSlice<unsigned char const> bytes);
    bool AddTrustedCertificate(const char* path);

    // The context's own certificate and private key (PEM or DER; a PEM key
    // may be encrypted with the password).
    bool SetOwnCertificate(const CObjectPtr<IBasicStream<unsigned char>>& certificate,
                           const CObjectPtr<IBasicStream<unsigned char>>& key,
                           const unsigned short* password);
    bool SetOwnCertificate(const char* certificatePath, const char* keyPath, const unsigned short* password);
    // Certificate, key and further chain certificates from a DER PKCS#12.
    bool SetOwnCertificatePKCS12(const CObjectPtr<IBasicStream<unsigned char>>& stream,
                                 const unsigned short* password);
    bool SetOwnCertificatePKCS12(CSlice<unsigned char const> bytes, const unsigned short* password);
    bool SetOwnCertificatePKCS12(const char* path, const unsigned short* password);

    // The engine's cipher string (governs TLS 1.2 and below).
    bool SetCipherList(const unsigned short* list);

    static CCriticalSection s_section;
    static CObjectPtr<CSslContext> s_pDefaultContext;

private:
    void ApplyFixedSettings();
    // The trust every new context starts with: the system's bundle and
    // folder on Linux, the system's list (bsesystemcerts.h) on macOS.
    void LoadTrustedCertificates();
    void LoadDefaultVerifyFile();
    void LoadDefaultVerifyDir();
    bool UseCertificateAndKey(x509_st* certificate, evp_pkey_st* key);

    ssl_ctx_st* m_pContext = nullptr;
    TSslMode m_mode;
};

// Readers of the context's inputs; empty on failure, with the reason as the
// thread's last error.
std::shared_ptr<x509_st> ReadCertificate(const CObjectPtr<IBasicStream<unsigned char>>& stream);
std::shared_ptr<evp_pkey_st> ReadKey(const CObjectPtr<IBasicStream<unsigned char>>& stream,
                                     const unsigned short* password);
// A read-only memory transport over the buffer's bytes (no copy: the buffer
// must outlive it).
std::shared_ptr<bio_st> BIO_new_mem_buf(const CBuffer<unsigned char, false, 8ul>& buffer);
// The engine's password callback; userData is a terminated UTF-8 text or null.
int zaz_pem_password_cb(char* buffer, int size, int writing, void* userData);

// ---- Session stream ---------------------------------------------------------------

// One TLS connection over a transport stream, as a network stream. The
// constructor runs the whole handshake; test OnIsValid and, when false, take
// the reason from the thread's last error. A session is used by one thread at
// a time.
class CSslFilter : public INetworkStream, public CObject {
public:
    // Each engine read or write moves at most this many bytes, the engine's
    // counts being 32-bit; longer requests are cut.
    static constexpr unsigned long kMaxTransfer = INT_MAX;

    // Mode 0 takes the context's mode. host: the name (or address literal)
    // that the peer's certificate must match; a name is also sent as the
    // server name. Null: neither.
    CSslFilter(CSslContext* context, INetworkStream* transport, TSslMode mode, const char* host);
    ~CSslFilter() override;
    CSslFilter(const CSslFilter&) = delete;
    CSslFilter& operator=(const CSslFilter&) = delete;

    using CObject::IsValid;

    bool OnIsValid() const override;
    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override { return false; }
    bool OnSkip(unsigned long) override { return false; }
    long long OnTell() const override { return -1; }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return 8192; }
    unsigned long OnRead(unsigned char* buffer, unsigned long length) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long length) override;

    void SetReadTimeout(int seconds) override;
    int GetConnectionId() const override;
    bool IsCleanForWriteWithFollowingRead() override;
    // Sends the close notification (without waiting for the peer's) and
    // releases the engine's objects, which closes the transport.
    bool Close() override;
    bool IsEOS() const override { return m_endOfStream; }

    // Turns the result of a failed engine call on this connection into a TLS
    // error and stores it as the thread's last error.
    void SetLastError(int result);

private:
    bool StartSession(TSslMode mode, const char* host);
    void SetPeerName(const char* host);
    void StoreHandshakeError(int result);
    void LogFailure(const char* format);

    CObjectPtr<CSslContext> m_pContext;
    CObjectPtr<INetworkStream> m_pTransport;
    ssl_st* m_pConnection = nullptr;
    bio_st* m_pBio = nullptr;
    bool m_connected = false;
    bool m_endOfStream = false;
    // Why the handshake failed, handed to every later read.
    std::unique_ptr<IError> m_pHandshakeError;
};

}  // namespace ZAZ
