/*
 * Runs TLS over a byte stream with OpenSSL: a context holds trust, own certificate and settings,
 * and a filter opens one session on it over a transport. Constructing a context starts the module
 * if needed, which loads the providers, builds the BIO method table and looks up certificate
 * locations. The filter gives its transport to the engine as a custom BIO, so SSL_read and
 * SSL_write come back through the networkstream callbacks. Outcomes show in the return value and
 * mostly also in IError::s_lastError. The engine's error queue is emptied before the main calls,
 * so that what is read afterwards belongs to them.
 */
#include "radeze/bsessl.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bsedynlib.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"

namespace ZAZ {

// Written by detail::ProbeDefaultCertLocations and read when a context loads its trust. Both are
// empty when no library was accepted or the chosen one names no location, and the loaders then
// skip them.
std::string g_X509_cert_file;
std::string g_X509_cert_dir;

// Null where loading failed. detail::EndEngine leaves the providers loaded.
OSSL_PROVIDER* g_legacy = nullptr;
OSSL_PROVIDER* g_deflt = nullptr;
// The method table BIO_new_networkstream builds its BIOs from, present from StartEngine to
// EndEngine. A BIO keeps pointing at its table, so the table has to outlive the BIOs made from it.
BIO_METHOD* g_pBioMeth = nullptr;

// Static objects of one translation unit are destroyed in reverse order of definition, so the
// default context goes before the section and the library handle it depends on. Keep these three
// in this order.
CSslLibraryHandle CSslContext::s_libraryHandle;
CCriticalSection CSslContext::s_section;
CObjectPtr<CSslContext> CSslContext::s_pDefaultContext;

namespace {

// The engine's major version this layer is written for.
constexpr int kEngineMajorVersion = 3;
// The system's TLS library, by the names distributions give it.
constexpr const char* kSystemLibraries[] = {"libssl.so", "libssl.so.3", "libssl3.so"};

// Transport type: a source/sink with an index of our own.
constexpr int kNetworkStreamBioType = BIO_TYPE_SOURCE_SINK | 0x80;
// The retry flags cleared after every transport call, and the ones that make
// the engine see a retryable read.
constexpr int kRetryFlags = BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY;
constexpr int kReadRetryFlags = BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY;

// Error texts are formatted into this many UTF-16 units for log lines.
constexpr unsigned long kLogTextUnits = 512;
// Subject names in log lines are cut to this many bytes.
constexpr int kSubjectTextSize = 128;

// Reasons of the engine's queue that decide a handshake failure.
constexpr int kReasonCertificateVerifyFailed = 134;
constexpr int kReasonCertificateExpiredAlert = 1045;
// Reasons of a failed key decoding that mean a wrong or missing password.
constexpr unsigned long kPasswordReasons[] = {100, 104, 786689};
constexpr unsigned long kReasonMacVerifyFailure = 113;

constexpr TPDFErrorCode kContextError = 0x80300101;
constexpr TPDFErrorCode kSettingError = 0x80300103;
constexpr TPDFErrorCode kReadError = 0x80300110;
// Kept apart from kReadError in ReadKey and SetOwnCertificatePKCS12, so that a caller can tell a
// refused password from data that cannot be decoded.
constexpr TPDFErrorCode kPasswordError = 0x80300111;

// Tried from top to bottom, and the first file that loads ends the search, so the order is a
// priority.
const char* const kCertificateFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
const char* const kCertificateDirs[] = {"/etc/ssl/certs", "/etc/pki/tls/certs",
                                        "/system/etc/security/cacerts"};

const char* const kDefaultLocationWarning =
    "Setting certificates {} from default location completed without errors. Note that this does not "
    "guarantee the certificates file was loaded successfully.";

// The literals are char16_t while the text helpers take unsigned short. Both are 16 bits wide
// here, so the same memory is merely viewed under the other type.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Code 0 means success. Operations store it as well as failures, since a caller reading the last
// error after a good call would otherwise see an older failure.
void SetSuccess() {
    IError::s_lastError.Replace(new CError(0));
}

void SetError(TPDFErrorCode code, const char* text) {
    IError::s_lastError.Replace(new CError(code, "error", {text}));
}

bool LogsAt(Logging::Level level) {
    return Logging::CLogger::GetInstance().GetByName(Logging::sz_Radeze)->ShouldLog(level);
}

// Converts in two passes: the first call, without a buffer, gives the size, the second fills the
// string. A terminator counted in the result is removed, so that size() is the length of the text.
// A size of 0 gives an empty string.
std::string LocaleText(const unsigned short* text) {
    const unsigned long size = zaz_w2a(nullptr, 0, text);
    std::string out(size, '\0');
    if (size == 0) return out;
    out.resize(zaz_w2a(out.data(), size, text));
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// One UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair is two units and takes 4), so
// length * 3 + 1 is enough. For "é€" the room is 7 bytes and the text takes 2 + 3 = 5. The text
// must not be null; callers test the password first.
std::string Utf8Text(const unsigned short* text) {
    unsigned long length = 0;
    while (text[length] != 0) ++length;
    std::string out(length * 3 + 1, '\0');
    out.resize(UTF16_to_UTF8(text, length, out.data(), static_cast<unsigned long>(out.size())));
    return out;
}

// The engine returns null for a code it has no text for; the empty string keeps the log formatting
// from receiving a null pointer.
const char* ReasonText(unsigned long code) {
    const char* text = ERR_reason_error_string(code);
    return text ? text : "";
}

// Logs "<what> {:#08X} ... {}" with the first queued engine error.
unsigned long LogQueuedError(std::string_view format) {
    // Takes the oldest entry off the queue and leaves later ones there. The code is 0 when the
    // queue is empty. Callers that judge the returned code must not fetch it again, as it is no
    // longer queued.
    const unsigned long code = ERR_get_error();
    CVRN_LOG_ERROR(Logging::sz_Radeze, format, code, ReasonText(code));
    return code;
}

// The reason of a packed code: the low 23 bits, or 31 for a system error.
unsigned long ReasonOf(unsigned long code) {
    // A packed code holds the library number above bit 23. For example 0x0A000086 is library 20
    // with reason 0x86, so the result is 134. The constants above are compared with this unpacked
    // number, never with the packed code.
    return ERR_SYSTEM_ERROR(code) ? (code & 0x7FFFFFFFul) : static_cast<unsigned long>(ERR_GET_REASON(code));
}

// ---- Transport callbacks ----

INetworkStream* StreamOf(BIO* bio) {
    // The BIO stores an untyped pointer, put there by BIO_new_networkstream. The callbacks have to
    // handle null, which they get for a BIO without a usable stream.
    auto* stream = static_cast<INetworkStream*>(BIO_get_data(bio));
    return IsValidPointer(stream) ? stream : nullptr;
}

// Makes the engine retry a transport call that failed for a passing reason;
// the stream has stored the system error number as the last error.
int RetryCheck(BIO* bio) {
    switch (IError::s_lastError.GetErrorCode()) {
        case EINTR:
        case EAGAIN:
        case EPROTO:
        case ENOTCONN:
        case EALREADY:
        case EINPROGRESS:
            // A bare -1 would reach the session as SSL_ERROR_SYSCALL, a broken connection. With
            // these flags set, SSL_get_error reports SSL_ERROR_WANT_READ instead.
            BIO_set_flags(bio, kReadRetryFlags);
            break;
        default:
            break;
    }
    return -1;
}

// Read2 tells failure (-1) from no data (0). A 0 is passed on to the engine as the end of the
// transport, while -1 goes through RetryCheck, which decides whether the failure is a passing one.
int networkstream_read(BIO* bio, char* data, int length) {
    if (data == nullptr) return 0;
    if (!BIO_get_init(bio)) return -1;
    INetworkStream* stream = StreamOf(bio);
    long result = -1;
    if (stream) {
        result = stream->Read2(reinterpret_cast<unsigned char*>(data), static_cast<unsigned long>(length));
        // The flags of the previous call are cleared before RetryCheck may set them again. In the
        // other order a retryable failure would lose its mark.
        BIO_clear_flags(bio, kRetryFlags);
    }
    return result != -1 ? static_cast<int>(result) : RetryCheck(bio);
}

// Write reports failure as 0, so a 0 is turned into -1 by RetryCheck and never reaches the engine
// as a count. A short count is fine: if 200 of 500 bytes are taken, 200 is returned and the engine
// offers the remaining 300 again.
int networkstream_write(BIO* bio, const char* data, int length) {
    if (!BIO_get_init(bio)) return -1;
    INetworkStream* stream = StreamOf(bio);
    unsigned long result = 0;
    if (stream) {
        result =
            stream->Write(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long>(length));
        BIO_clear_flags(bio, kRetryFlags);
    }
    return result != 0 ? static_cast<int>(result) : RetryCheck(bio);
}

int networkstream_puts(BIO* bio, const char* text) {
    const auto length = static_cast<int>(std::strlen(text));
    return networkstream_write(bio, text, length);
}

// Answers the control commands this transport supports; others get 0, the usual reply for an
// unsupported command. A BIO with no stream attached yet answers -1 to everything.
long networkstream_ctrl(BIO* bio, int command, long number, void*) {
    if (!BIO_get_init(bio)) return -1;
    INetworkStream* stream = StreamOf(bio);
    switch (command) {
        case BIO_CTRL_RESET:
            return stream && stream->Reset() ? 1 : 0;
        case BIO_CTRL_EOF:
            return stream && stream->IsEOS() ? 1 : 0;
        case BIO_CTRL_GET_CLOSE:
            return BIO_get_shutdown(bio);
        case BIO_CTRL_SET_CLOSE:
            BIO_set_shutdown(bio, static_cast<int>(number));
            return 1;
        // Nothing is buffered in the BIO, but success must still be reported: the engine flushes
        // during the handshake and does not go on after a result of 0 or less.
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            return 0;
    }
}

// A new BIO stays uninitialised until BIO_new_networkstream has attached a stream. Until then the
// read, write and control callbacks refuse to work.
int networkstream_create(BIO* bio) {
    BIO_set_init(bio, 0);
    BIO_set_data(bio, nullptr);
    BIO_set_flags(bio, 0);
    return 1;
}

int networkstream_destroy(BIO* bio) {
    if (bio == nullptr) return 0;
    // BIO_new sets the close flag, so unless BIO_CTRL_SET_CLOSE changed it, freeing the BIO also
    // closes the transport stream. The stream object itself is not deleted here.
    if (BIO_get_init(bio) && BIO_get_shutdown(bio) == BIO_CLOSE) {
        if (INetworkStream* stream = StreamOf(bio)) stream->Close();
    }
    BIO_set_init(bio, 0);
    BIO_set_flags(bio, 0);
    return 1;
}

// ---- Module start-up ----

template <class F>
F Symbol(const CDynamicLibrary& library, const char* name) {
    // A missing symbol becomes a null function pointer, which callers have to test before the
    // call.
    return reinterpret_cast<F>(library.GetSymbolAddress(name));
}

// The environment variable's value when the library names one, else its
// built-in default.
std::string DefaultLocation(const CDynamicLibrary& library, const char* envFunction,
                            const char* defaultFunction) {
    using TText = const char* (*)();
    // Returned as a copy, so the text does not depend on the library object that supplied it.
    std::string location;
    if (auto env = Symbol<TText>(library, envFunction)) {
        const char* value = std::getenv(env());
        if (value) location = value;
    }
    // Also true for a variable that is set but empty. With SSL_CERT_FILE="" the built-in path is
    // used, just as if the variable were missing.
    if (location.empty()) {
        if (auto fallback = Symbol<TText>(library, defaultFunction)) {
            const char* value = fallback();
            if (value) location = value;
        }
    }
    return location;
}

bool IsAcceptedVersion(const CDynamicLibrary& library, const char* name) {
    using TVersion = unsigned int (*)();
    // The number is asked of the library itself, because a plain name such as libssl.so says
    // nothing about the version behind it. A library that does not export the function is accepted
    // without a comparison.
    auto version = Symbol<TVersion>(library, "OPENSSL_version_major");
    if (version == nullptr) return true;
    const unsigned int major = version();
    if (major == kEngineMajorVersion) return true;
    CVRN_LOG_INFO(Logging::sz_Radeze, "Need OpenSSL version {:d}, found {:d} in {}", kEngineMajorVersion,
                  major, name);
    return false;
}

}  // namespace

// ---- Module start-up ------------------------------------------------------------

CSslLibraryHandle::CSslLibraryHandle()
    : CLibraryHandle(&CSslLibraryHandle::Initialize, &CSslLibraryHandle::Destroy) {}

// Stores the certificate locations of the first candidate that loads and has an accepted version;
// later candidates are not opened. Old values are cleared first, so a failed search leaves both
// strings empty. True means a library was accepted, even if it named no location.
bool detail::ProbeDefaultCertLocations(const char* const* candidates, int count) {
    g_X509_cert_file.clear();
    g_X509_cert_dir.clear();
    CObjectPtr<CDynamicLibrary> library;
    for (int i = 0; i < count; ++i) {
        library = new CDynamicLibrary(candidates[i]);
        if (!library->IsValid() || !IsAcceptedVersion(*library, candidates[i])) continue;
        g_X509_cert_file =
            DefaultLocation(*library, "X509_get_default_cert_file_env", "X509_get_default_cert_file");
        g_X509_cert_dir =
            DefaultLocation(*library, "X509_get_default_cert_dir_env", "X509_get_default_cert_dir");
        return true;
    }
    CVRN_LOG_ERROR(Logging::sz_Radeze, "No OpenSSL .so for version {:d} found", kEngineMajorVersion);
    return false;
}

void detail::StartEngine() {
    OPENSSL_init();
    // The legacy provider holds old algorithms such as RC2, which older PKCS#12 files are
    // encrypted with. Failing to load it is only a warning, as current algorithms work without it.
    g_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    if (g_legacy == nullptr) CVRN_LOG_WARN(Logging::sz_Radeze, "Failed to load Legacy provider");
    // Once any provider is loaded explicitly, the engine no longer loads the default one by
    // itself. Without this line, loading the legacy provider would leave the ordinary algorithms
    // unavailable.
    g_deflt = OSSL_PROVIDER_load(nullptr, "default");
    if (g_deflt == nullptr) CVRN_LOG_WARN(Logging::sz_Radeze, "Failed to load Default provider");
    g_pBioMeth = BIO_meth_new_networkstream();
}

// The engine itself is left running: once cleaned up it cannot start again
// in this process, while the registry may start the module again, and the
// hashes use the engine too. It cleans up at process exit on its own.
void detail::EndEngine() {
    // The reference to the shared context is dropped first, then the method table. BIOs still in
    // use at this point would be left pointing at a freed table, so sessions have to end before
    // the module does.
    CSslContext::s_pDefaultContext = nullptr;
    BIO_meth_free(g_pBioMeth);
    g_pBioMeth = nullptr;
}

#ifndef __APPLE__
// The engine has to run before the search for locations. The result of that search does not matter
// for the start: without a library the contexts still try the fixed system paths.
bool CSslLibraryHandle::Initialize() {
    detail::StartEngine();
    detail::ProbeDefaultCertLocations(kSystemLibraries, static_cast<int>(std::size(kSystemLibraries)));
    CVRN_LOG_INFO(Logging::sz_Radeze, "OpenSSL initialization finished.");
    return true;
}

void CSslLibraryHandle::Destroy() {
    detail::EndEngine();
}
#endif

// ---- Transport ----------------------------------------------------------------------

bio_method_st* BIO_meth_new_networkstream() {
    // The caller owns the returned table; the module keeps it in g_pBioMeth and frees it in
    // EndEngine. Null is returned when the engine cannot allocate it.
    BIO_METHOD* method = BIO_meth_new(kNetworkStreamBioType, "ZAZ::INetworkStream");
    if (method == nullptr) return nullptr;
    BIO_meth_set_read(method, networkstream_read);
    BIO_meth_set_write(method, networkstream_write);
    BIO_meth_set_puts(method, networkstream_puts);
    BIO_meth_set_destroy(method, networkstream_destroy);
    BIO_meth_set_create(method, networkstream_create);
    BIO_meth_set_ctrl(method, networkstream_ctrl);
    return method;
}

bio_st* BIO_new_networkstream(INetworkStream* stream) {
    if (!IsValidPointer(stream)) return nullptr;
    BIO* bio = BIO_new(g_pBioMeth);
    if (bio == nullptr) return nullptr;
    // Only the pointer is stored and no reference is taken, so the stream must live as long as the
    // BIO. The init flag is set after it, because the callbacks take that flag as the sign that a
    // stream is attached.
    BIO_set_data(bio, stream);
    BIO_set_init(bio, 1);
    return bio;
}

// ---- Errors -------------------------------------------------------------------------

unsigned long CSslProtocolError::FormatMessage(unsigned short* buffer, unsigned long size) {
    // Stays null for classifications without a text of their own. The result is then 0, which
    // LogFailure takes as nothing to print.
    const unsigned short* text = nullptr;
    if (m_classification == kSsl)
        text = Units(u"SSL Error");
    else if (m_classification == kSyscall)
        text = m_result == 0 ? Units(u"The connection was closed unexpectedly") : Units(u"Connection error");
    else if (m_classification == kZeroReturn)
        text = Units(u"The SSL connection has been closed.");
    if (text == nullptr) return 0;
    // The terminator is counted. "SSL Error" needs 10 units: a null buffer returns 10, a buffer of
    // 64 also returns 10, and a buffer of 4 returns 4 with the text cut.
    const unsigned long needed = zaz_wcslen(text) + 1;
    if (buffer == nullptr) return needed;
    zaz_wcsncpy(buffer, text, size);
    return std::min(size, needed);
}

unsigned long CSslCryptoError::FormatMessage(unsigned short* buffer, unsigned long size) {
    // The engine has no text for some codes, among them 0; the result is then 0 and nothing is
    // written.
    const char* text = ERR_reason_error_string(m_code);
    return text ? zaz_a2w(buffer, size, text) : 0;
}

unsigned long CSslVerifyCertError::FormatMessage(unsigned short* buffer, unsigned long size) {
    if (m_result != X509_V_OK) {
        return static_cast<unsigned long>(zaz_swprintf(buffer, size, Units(u"SSL certificate problem: %S"),
                                                       X509_verify_cert_error_string(m_result)));
    }
    // Reached when the stored result is X509_V_OK, which happens if the handshake failed over a
    // certificate although the check on this side found nothing wrong. Unlike CSslProtocolError, a
    // buffer that is too small gets nothing and returns 0.
    const unsigned short* text = Units(u"SSL certificate verification failed.");
    const unsigned long needed = zaz_wcslen(text) + 1;
    if (buffer == nullptr) return needed;
    if (size < needed) return 0;
    zaz_wcscpy(buffer, text);
    return needed;
}

// ---- Context ---------------------------------------------------------------------------

namespace {

// The certificate, key and chain of a PKCS#12 structure, freed together.
struct CPkcs12Parts {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509) * chain = nullptr;

    CPkcs12Parts() = default;
    CPkcs12Parts(const CPkcs12Parts&) = delete;
    CPkcs12Parts& operator=(const CPkcs12Parts&) = delete;
    // The engine's free functions accept null, so a structure that was filled only in part, or not
    // at all, is released correctly on each return path.
    ~CPkcs12Parts() {
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(chain, X509_free);
    }
};

// Rewinds the stream and reads it whole; false with the stream's error kept.
bool ReadWhole(const CObjectPtr<IBasicStream<unsigned char>>& stream, TStreamBuffer<unsigned char>& buffer) {
    return stream->Reset() && stream->ReadToEnd(buffer);
}

// Tests the pointer before the stream's own state, so a null stream is answered with false rather
// than used. No error is stored here.
bool IsUsable(const CObjectPtr<IBasicStream<unsigned char>>& stream) {
    return IsValidPointer(stream.Get()) && stream->IsValid();
}

CObjectPtr<IBasicStream<unsigned char>> OpenForReading(const char* path) {
    return new CFileStream(path, CFileStream::eRead, nullptr);
}

CObjectPtr<IBasicStream<unsigned char>> MemoryCopy(CSlice<unsigned char const> bytes) {
    return new CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// Logs "<prefix>: <subject>" when information lines are printed.
void LogSubject(X509* certificate, const char* format, const char* missing) {
    if (!LogsAt(Logging::Level::Info)) return;
    X509_NAME* subject = X509_get_subject_name(certificate);
    if (subject == nullptr) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, missing);
        return;
    }
    char text[kSubjectTextSize];
    X509_NAME_oneline(subject, text, sizeof(text));
    CVRN_LOG_INFO(Logging::sz_Radeze, format, static_cast<const char*>(text));
}

}  // namespace

CSslContext::CSslContext(TSslMode mode) : m_mode(mode) {
    // The first context starts the module; later ones find it started. If the start fails, the
    // constructor ends before an engine context is made, and callers find out through IsValid.
    if (!s_libraryHandle.IsStarted() && !CLibrary::GetInstance()->Initialize(&s_libraryHandle)) return;
    const SSL_METHOD* method = mode == eSslModeClient   ? TLS_client_method()
                               : mode == eSslModeServer ? TLS_server_method()
                                                        : TLS_method();
    m_pContext = SSL_CTX_new(method);
    if (m_pContext == nullptr) {
        LogQueuedError("Error {:#08X} while creating SSL context: {}");
        SetError(kContextError, "Unable to create SSL context");
        return;
    }
    ApplyFixedSettings();
    LoadTrustedCertificates();
    // Probing paths that do not exist leaves errors in the queue even when another path loaded.
    // They are dropped here so that a later call does not report them as its own.
    ERR_clear_error();
    SetSuccess();
}

CSslContext::~CSslContext() {
    SSL_CTX_free(m_pContext);
}

// TLS 1.0 at least, the engine's interoperability workarounds, a trusted
// intermediate certificate ending a chain, and peers verified.
void CSslContext::ApplyFixedSettings() {
    SSL_CTX_set_min_proto_version(m_pContext, TLS1_VERSION);
    SSL_CTX_set_options(m_pContext, SSL_OP_ALL);
    X509_STORE_set_flags(SSL_CTX_get_cert_store(m_pContext), X509_V_FLAG_PARTIAL_CHAIN);
    // The null callback leaves the engine's own verdict in force: a chain that fails the check
    // fails the handshake.
    SSL_CTX_set_verify(m_pContext, SSL_VERIFY_PEER, nullptr);
}

#ifndef __APPLE__
void CSslContext::LoadTrustedCertificates() {
    LoadDefaultVerifyFile();
    LoadDefaultVerifyDir();
}
#endif

// Goes from the fixed system paths to the location found at module start and then to the engine's
// default, and stops at the first success. The location from the environment is therefore used
// only if none of the fixed files loads.
void CSslContext::LoadDefaultVerifyFile() {
    for (const char* file : kCertificateFiles)
        if (SSL_CTX_load_verify_file(m_pContext, file) == 1) return;
    if (!g_X509_cert_file.empty() && SSL_CTX_load_verify_file(m_pContext, g_X509_cert_file.c_str()) == 1)
        return;
    CVRN_LOG_INFO(Logging::sz_Radeze, "Certificate file not found. Trying setting the default.");
    if (SSL_CTX_set_default_verify_file(m_pContext) == 1)
        CVRN_LOG_WARN(Logging::sz_Radeze, kDefaultLocationWarning, "file");
    else
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Failed setting the certificates file");
}

// Adds a certificate directory. The engine registers a directory and looks certificates up in it
// by name hash when a chain is checked, so nothing is parsed here.
void CSslContext::LoadDefaultVerifyDir() {
    bool found = false;
    for (const char* dir : kCertificateDirs) {
        if (SSL_CTX_load_verify_dir(m_pContext, dir) == 1) {
            found = true;
            break;
        }
    }
    // Unlike the file search, this runs even after a system directory was accepted, so the context
    // can end up with both.
    if (!g_X509_cert_dir.empty()) {
        const char* dir = g_X509_cert_dir.c_str();
        // Two separate variables make both calls run. Written as one expression with ||, the
        // second would be skipped after the first succeeded. The path is offered both as a hashed
        // directory and as a store location.
        const bool asDir = SSL_CTX_load_verify_dir(m_pContext, dir) == 1;
        const bool asStore = SSL_CTX_load_verify_store(m_pContext, dir) == 1;
        found = asDir || asStore;
    }
    if (found) return;
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Certificate directory not found. Trying setting the defaults.");
    const bool asDir = SSL_CTX_set_default_verify_dir(m_pContext) == 1;
    const bool asStore = SSL_CTX_set_default_verify_store(m_pContext) == 1;
    if (asDir || asStore)
        CVRN_LOG_WARN(Logging::sz_Radeze, kDefaultLocationWarning, "directory");
    else
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Failed setting the certificates directory");
}

// The lock ensures that two threads asking first at the same time create one context. The returned
// pointer carries no reference for the caller; the static pointer keeps the context until
// detail::EndEngine drops it.
CSslContext* CSslContext::GetDefaultContext() {
    CMonitor lock(&s_section);
    // Made for either role, so a filter on this context has to name its own: StartSession takes
    // the client role only if the filter or the context says client.
    if (s_pDefaultContext == nullptr) s_pDefaultContext = new CSslContext(eSslModeAny);
    return s_pDefaultContext;
}

bool CSslContext::GetSslVerifyServerCertificate() const {
    return m_pContext && SSL_CTX_get_verify_mode(m_pContext) != SSL_VERIFY_NONE;
}

// A session copies the verify mode when it is created, so a change here affects filters made
// afterwards and not those already connected.
void CSslContext::SetSslVerifyServerCertificate(bool verify) {
    if (m_pContext) SSL_CTX_set_verify(m_pContext, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
}

namespace {

// The engine's loader of one kind of trust location, on a locale path.
template <class TLoad>
bool AddVerifyLocation(SSL_CTX* context, const unsigned short* path, TLoad load) {
    // A null location would make the engine fall back to locations the
    // caller did not name.
    if (path == nullptr || context == nullptr) {
        SetError(kSettingError, "Unable to add trusted certificate.");
        return false;
    }
    // An older entry would otherwise be the first one in the queue and be reported as the reason
    // of this failure.
    ERR_clear_error();
    if (load(context, LocaleText(path).c_str()) == 1) {
        SetSuccess();
        return true;
    }
    IError::s_lastError.Replace(new CSslCryptoError(ERR_get_error()));
    return false;
}

}  // namespace

bool CSslContext::AddVerifyFile(const unsigned short* path) {
    return AddVerifyLocation(m_pContext, path, SSL_CTX_load_verify_file);
}

bool CSslContext::AddVerifyDir(const unsigned short* path) {
    return AddVerifyLocation(m_pContext, path, SSL_CTX_load_verify_dir);
}

bool CSslContext::AddVerifyStore(const unsigned short* uri) {
    return AddVerifyLocation(m_pContext, uri, SSL_CTX_load_verify_store);
}

// The certificate is parsed before the context is looked at, so unreadable data gives the error of
// ReadCertificate. A null or invalid stream returns false without setting an error here.
bool CSslContext::AddTrustedCertificate(const CObjectPtr<IBasicStream<unsigned char>>& stream) {
    if (!IsUsable(stream)) return false;
    const std::shared_ptr<X509> certificate = ReadCertificate(stream);
    if (!certificate) return false;
    LogSubject(certificate.get(), "Adding trusted certificate: {}",
               "Error getting subject name of trusted certificate.");
    X509_STORE* store = m_pContext ? SSL_CTX_get_cert_store(m_pContext) : nullptr;
    ERR_clear_error();
    // The store takes a reference of its own, so the shared pointer may release the certificate on
    // return.
    if (store == nullptr || X509_STORE_add_cert(store, certificate.get()) != 1) {
        LogQueuedError("Error {:#08X} while adding trusted certificate: {}");
        SetError(kSettingError, "Unable to add trusted certificate.");
        return false;
    }
    SetSuccess();
    return true;
}

bool CSslContext::AddTrustedCertificate(CSlice<unsigned char const> bytes) {
    return AddTrustedCertificate(MemoryCopy(bytes));
}

bool CSslContext::AddTrustedCertificate(const char* path) {
    return AddTrustedCertificate(OpenForReading(path));
}

bool CSslContext::UseCertificateAndKey(X509* certificate, EVP_PKEY* key) {
    ERR_clear_error();
    // The certificate has to go first. The engine checks a new key against the certificate already
    // set, so when a pair is replaced, a key set first would be compared with the old certificate
    // and refused. The context takes its own references to both, and the caller still frees its
    // own.
    if (m_pContext && SSL_CTX_use_certificate(m_pContext, certificate) == 1 &&
        SSL_CTX_use_PrivateKey(m_pContext, key) == 1)
        return true;
    LogQueuedError("Error {:#08X} while setting certificate and key: {}");
    SetError(kSettingError, "Unable to use certificate as SSL client certificate.");
    return false;
}

// Reads both parts and compares them before the context is touched, so that unreadable data, a
// wrong password or a mismatched pair leaves the certificate set earlier in place.
bool CSslContext::SetOwnCertificate(const CObjectPtr<IBasicStream<unsigned char>>& certificate,
                                    const CObjectPtr<IBasicStream<unsigned char>>& key,
                                    const unsigned short* password) {
    if (!IsUsable(certificate) || !IsUsable(key)) return false;
    const std::shared_ptr<X509> x509 = ReadCertificate(certificate);
    if (!x509) return false;
    const std::shared_ptr<EVP_PKEY> pkey = ReadKey(key, password);
    if (!pkey) return false;
    if (X509_check_private_key(x509.get(), pkey.get()) != 1) {
        // The comparison queues its own errors. They are replaced by one clear message and must
        // not stay for the next call.
        ERR_clear_error();
        SetError(kSettingError, "The certificate and private key do not match.");
        return false;
    }
    if (!UseCertificateAndKey(x509.get(), pkey.get())) return false;
    SetSuccess();
    return true;
}

bool CSslContext::SetOwnCertificate(const char* certificatePath, const char* keyPath,
                                    const unsigned short* password) {
    const CObjectPtr<IBasicStream<unsigned char>> certificate = OpenForReading(certificatePath);
    if (!certificate->IsValid()) return false;
    const CObjectPtr<IBasicStream<unsigned char>> key = OpenForReading(keyPath);
    if (!key->IsValid()) return false;
    return SetOwnCertificate(certificate, key, password);
}

// Decodes the container, opens it with the password, installs certificate and key, and then adds
// the other certificates as chain. Each stage has its own error, and a failure before
// UseCertificateAndKey leaves the context as it was.
bool CSslContext::SetOwnCertificatePKCS12(const CObjectPtr<IBasicStream<unsigned char>>& stream,
                                          const unsigned short* password) {
    TStreamBuffer<unsigned char> buffer;
    if (!IsValidPointer(stream.Get()) || !ReadWhole(stream, buffer)) return false;
    ERR_clear_error();
    // The decoder moves the pointer it is given past what it has read, so it gets a copy and not
    // the buffer's own pointer.
    const unsigned char* cursor = buffer.data();
    const std::unique_ptr<PKCS12, decltype(&PKCS12_free)> pkcs12(
        d2i_PKCS12(nullptr, &cursor, static_cast<long>(buffer.size())), PKCS12_free);
    if (!pkcs12) {
        LogQueuedError("Error {:#08X} while reading PKCS#12 file: {}");
        SetError(kReadError, "Unable to read PKCS#12 structure.");
        return false;
    }
    ERR_clear_error();
    // A null password stays null for the engine, while an empty one is passed as an empty string.
    // The string must live until PKCS12_parse has returned, because only its pointer is handed
    // over.
    const std::string utf8 = password ? Utf8Text(password) : std::string();
    CPkcs12Parts parts;
    if (PKCS12_parse(pkcs12.get(), password ? utf8.c_str() : nullptr, &parts.key, &parts.certificate,
                     &parts.chain) != 1) {
        const unsigned long code = LogQueuedError("Error {:#08X} while parsing PKCS#12 file: {}");
        // A container is protected by a checksum keyed with the password, so a checksum that does
        // not match is reported as a password error. Other reasons count as unreadable data.
        if (ReasonOf(code) == kReasonMacVerifyFailure)
            SetError(kPasswordError, "Decoding of private key failed with password.");
        else
            SetError(kReadError, "Unable to parse PKCS#12 structure.");
        return false;
    }
    // PKCS12_parse also succeeds on a container without a key or certificate and leaves the
    // pointer null, so both are tested before use.
    if (parts.key == nullptr) {
        SetError(kSettingError, "The PKCS#12 structure contains no private key.");
        return false;
    }
    if (parts.certificate == nullptr) {
        SetError(kSettingError, "The PKCS#12 structure contains no certificate.");
        return false;
    }
    LogSubject(parts.certificate, "Setting own certificate: {}",
               "Error getting subject name of own certificate.");
    if (!UseCertificateAndKey(parts.certificate, parts.key)) return false;
    // Certificates are taken from the end of the stack: A, B, C are added as C, B, A. Popping also
    // takes each one out of the reach of the destructor of parts, which would otherwise free it a
    // second time.
    while (parts.chain && sk_X509_num(parts.chain) > 0) {
        X509* extra = sk_X509_pop(parts.chain);
        ERR_clear_error();
        // On success the context owns the certificate, so it must not be freed here. On failure
        // ownership stays with this loop, which frees it and goes on; the function still returns
        // true, as certificate and key are already in place.
        if (SSL_CTX_add_extra_chain_cert(m_pContext, extra) != 1) {
            LogQueuedError("Error {:#08X} while setting extra chain certificate: {}");
            X509_free(extra);
        }
    }
    SetSuccess();
    return true;
}

bool CSslContext::SetOwnCertificatePKCS12(CSlice<unsigned char const> bytes, const unsigned short* password) {
    return SetOwnCertificatePKCS12(MemoryCopy(bytes), password);
}

bool CSslContext::SetOwnCertificatePKCS12(const char* path, const unsigned short* password) {
    return SetOwnCertificatePKCS12(OpenForReading(path), password);
}

// The list governs TLS 1.2 and older; the engine configures the TLS 1.3 suites separately. Names
// it does not know are skipped, and the call fails if a given list leaves nothing to use.
bool CSslContext::SetCipherList(const unsigned short* list) {
    const std::string text = list ? LocaleText(list) : std::string();
    CVRN_LOG_INFO(Logging::sz_Radeze, "Setting cipher list: {}", text);
    ERR_clear_error();
    if (m_pContext && SSL_CTX_set_cipher_list(m_pContext, text.c_str()) == 1) {
        SetSuccess();
        return true;
    }
    LogQueuedError("Error {:#08X} while setting cipher list: {}");
    SetError(kSettingError, "Unable to set cipher list.");
    return false;
}

// Tries the binary DER form first and then PEM text, both from the same buffer, so the stream is
// read once. The result is empty on failure; otherwise its deleter frees the certificate with the
// last owner.
std::shared_ptr<X509> ReadCertificate(const CObjectPtr<IBasicStream<unsigned char>>& stream) {
    TStreamBuffer<unsigned char> buffer;
    if (!IsValidPointer(stream.Get()) || !ReadWhole(stream, buffer)) return {};
    const unsigned char* cursor = buffer.data();
    if (X509* der = d2i_X509(nullptr, &cursor, static_cast<long>(buffer.size()))) {
        SetSuccess();
        return std::shared_ptr<X509>(der, X509_free);
    }
    // For PEM input the failed DER attempt is expected, so its errors are discarded before the
    // second attempt.
    ERR_clear_error();
    const std::shared_ptr<BIO> text = BIO_new_mem_buf(buffer);
    X509* pem = text ? PEM_read_bio_X509(text.get(), nullptr, nullptr, nullptr) : nullptr;
    if (pem == nullptr) {
        ERR_clear_error();
        SetError(kReadError, "Unable to read certificate.");
        return {};
    }
    SetSuccess();
    return std::shared_ptr<X509>(pem, X509_free);
}

// Tries an unencrypted DER key first, then PEM. The password is used only for PEM, where it may be
// null for a key that is not encrypted.
std::shared_ptr<EVP_PKEY> ReadKey(const CObjectPtr<IBasicStream<unsigned char>>& stream,
                                  const unsigned short* password) {
    TStreamBuffer<unsigned char> buffer;
    if (!IsValidPointer(stream.Get()) || !ReadWhole(stream, buffer)) return {};
    const unsigned char* cursor = buffer.data();
    if (EVP_PKEY* der = d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(buffer.size()))) {
        SetSuccess();
        return std::shared_ptr<EVP_PKEY>(der, EVP_PKEY_free);
    }
    const std::shared_ptr<BIO> text = BIO_new_mem_buf(buffer);
    if (!text) {
        SetError(kReadError, "Unable to read private key.");
        return {};
    }
    // The first queued error decides below between a password error and a read error, so the
    // errors of the DER attempt have to be gone before PEM decoding starts.
    ERR_clear_error();
    std::string utf8 = password ? Utf8Text(password) : std::string();
    // The callback is passed even without a password. Without a callback the engine would use its
    // own, which asks on the terminal and would block the process.
    EVP_PKEY* pem =
        PEM_read_bio_PrivateKey(text.get(), nullptr, zaz_pem_password_cb, password ? utf8.data() : nullptr);
    if (pem == nullptr) {
        // The reason is taken before the queue is cleared, as clearing would lose it.
        const unsigned long reason = ReasonOf(ERR_get_error());
        ERR_clear_error();
        if (std::find(std::begin(kPasswordReasons), std::end(kPasswordReasons), reason) !=
            std::end(kPasswordReasons))
            SetError(kPasswordError, "Decoding of private key failed with password.");
        else
            SetError(kReadError, "Unable to read private key.");
        return {};
    }
    SetSuccess();
    return std::shared_ptr<EVP_PKEY>(pem, EVP_PKEY_free);
}

// The BIO reads straight from the buffer and makes no copy, so the buffer must outlive it. Both
// callers declare the buffer before the BIO, which makes the BIO go first. The :: selects the
// engine's function of the same name and not this overload.
std::shared_ptr<BIO> BIO_new_mem_buf(const CBuffer<unsigned char, false, 8ul>& buffer) {
    BIO* bio = ::BIO_new_mem_buf(buffer.data(), static_cast<int>(buffer.size()));
    if (bio == nullptr) return {};
    return std::shared_ptr<BIO>(bio, BIO_free);
}

// Hands the UTF-8 password in userData to the PEM decoder. The returned count is the length, so no
// terminator is written, and a longer password is cut: 6 bytes offered to a size of 4 give 4.
// Without userData the answer is 0, which means no password.
int zaz_pem_password_cb(char* buffer, int size, int, void* userData) {
    if (userData == nullptr) return 0;
    const char* text = static_cast<const char*>(userData);
    const int count =
        static_cast<int>(std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size)));
    std::memcpy(buffer, text, static_cast<std::size_t>(count));
    return count;
}

// ---- Session stream -------------------------------------------------------------------------

namespace {

// The first field of a TLS error, as log lines show it.
long long FirstField(IError* error) {
    // The number differs by type: the classification of a protocol error, the packed code of a
    // crypto error, the verify result of a certificate error. Other types, including a plain
    // CError, give 0.
    if (auto* protocol = dynamic_cast<CSslProtocolError*>(error)) return protocol->GetClassification();
    if (auto* crypto = dynamic_cast<CSslCryptoError*>(error))
        return static_cast<long long>(crypto->GetCode());
    if (auto* verify = dynamic_cast<CSslVerifyCertError*>(error)) return verify->GetResult();
    return 0;
}

bool IsAddressLiteral(const char* host) {
    // Sized for the 16 bytes of an IPv6 address, which also holds the 4 of IPv4. The bytes are not
    // used; only the parse result counts. An address in brackets, such as "[::1]", does not parse
    // and is treated as a name.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// The error of a failed handshake of an SSL-library kind: the queue's first
// error of the TLS library decides; before one is met, the first error of
// another library is kept as the answer.
IError* HandshakeQueueError(SSL* connection, int result) {
    // The value 0 can mark "none yet" because ERR_get_error returns 0 only for an empty queue.
    // With an error of another library queued before one of the TLS library, the first is held and
    // then passed over in favour of the second.
    unsigned long held = 0;
    while (const unsigned long code = ERR_get_error()) {
        if (!ERR_SYSTEM_ERROR(code) && ERR_GET_LIB(code) == ERR_LIB_SSL) {
            const int reason = ERR_GET_REASON(code);
            // These reasons are turned into the verify result, which names the actual problem of
            // the certificate. That result covers only the check made on this side and can be
            // X509_V_OK, in which case CSslVerifyCertError prints its general text.
            if (reason == kReasonCertificateVerifyFailed || reason == kReasonCertificateExpiredAlert)
                return new CSslVerifyCertError(SSL_get_verify_result(connection));
            return new CSslCryptoError(code);
        }
        if (held == 0) held = code;
    }
    if (held != 0) return new CSslCryptoError(held);
    return new CSslProtocolError(CSslProtocolError::kSsl, result);
}

}  // namespace

// The handshake runs inside the constructor. A filter that fails is still constructed, but is not
// valid, and its reads report the stored handshake error.
CSslFilter::CSslFilter(CSslContext* context, INetworkStream* transport, TSslMode mode, const char* host)
    : m_pContext(IsValidPointer(context) ? context : nullptr),
      m_pTransport(IsValidPointer(transport) ? transport : nullptr) {
    m_pBio = BIO_new_networkstream(m_pTransport);
    // The order of the tests matters: a null transport gives a null BIO, so the test of m_pBio
    // ends the expression before the transport is used.
    if (m_pContext == nullptr || !m_pContext->IsValid() || m_pBio == nullptr || !m_pTransport->IsValid())
        return;
    m_connected = StartSession(mode, host);
}

// Creates the engine's session, binds the transport to it and performs the handshake. The peer
// name has to be set in between: it goes out with the first client message and is compared while
// the handshake checks the certificate.
bool CSslFilter::StartSession(TSslMode mode, const char* host) {
    ERR_clear_error();
    m_pConnection = SSL_new(m_pContext->GetHandle());
    if (m_pConnection == nullptr) {
        IError::s_lastError.Replace(new CSslCryptoError(ERR_get_error()));
        LogFailure("[{:d}] Creating connection failed with error {:d}: {}");
        return false;
    }
    // From here the session owns the BIO, and one reference covers its use for both reading and
    // writing. m_pBio stays as a plain pointer and must not be freed while m_pConnection exists.
    SSL_set_bio(m_pConnection, m_pBio, m_pBio);
    // Lets SSL_read go on by itself after records that carry no application data, such as session
    // tickets, instead of returning with nothing.
    SSL_set_mode(m_pConnection, SSL_MODE_AUTO_RETRY);
    // With a null host no server name is sent and none is compared.
    if (host != nullptr) SetPeerName(host);
    // The filter's own mode wins over the context's. If both are eSslModeAny, the session takes
    // the accepting side, since only eSslModeClient connects.
    if (mode == eSslModeAny) mode = m_pContext->GetMode();
    ERR_clear_error();
    const int result = mode == eSslModeClient ? SSL_connect(m_pConnection) : SSL_accept(m_pConnection);
    if (result > 0) {
        SetSuccess();
        return true;
    }
    StoreHandshakeError(result);
    return false;
}

// A name is sent as the server name and checked against the certificate's
// names; an address literal is sent as no name and checked against the
// certificate's addresses, so that a certificate for another host never
// passes for it.
void CSslFilter::SetPeerName(const char* host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(m_pConnection);
    if (IsAddressLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host);
        return;
    }
    SSL_set_tlsext_host_name(m_pConnection, host);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A length of 0 tells the engine that the name ends at its terminator.
    X509_VERIFY_PARAM_set1_host(param, host, 0);
}

void CSslFilter::StoreHandshakeError(int result) {
    // Has to come before errors are taken from the queue, because SSL_get_error looks at the queue
    // to classify the result.
    const int classification = SSL_get_error(m_pConnection, result);
    IError* error = nullptr;
    if (classification == SSL_ERROR_SSL) {
        error = HandshakeQueueError(m_pConnection, result);
    } else if (classification == SSL_ERROR_SYSCALL) {
        // A system-level failure with an empty queue means that the transport ended or failed
        // without the engine noting a reason. The protocol error then keeps the raw result, and
        // its text tells 0 (closed unexpectedly) from other values.
        const unsigned long code = ERR_get_error();
        error = code != 0 ? static_cast<IError*>(new CSslCryptoError(code))
                          : new CSslProtocolError(CSslProtocolError::kSyscall, result);
    } else {
        error = new CSslProtocolError(classification, result);
    }
    IError::s_lastError.Replace(error);
    // The last error is replaced by the next operation, so a separate copy is kept for OnRead to
    // report later.
    m_pHandshakeError.reset(error->Clone());
    LogFailure("[{:d}] Connection setup failed with error {:d}: {}");
}

CSslFilter::~CSslFilter() {
    // Close frees the session on success and clears both pointers, and BIO_free then gets null,
    // which it accepts. If the shutdown fails, the session is still there and is freed below
    // together with its BIO. Without a session the BIO still belongs to the filter and is freed
    // alone.
    Close();
    if (m_pConnection)
        SSL_free(m_pConnection);
    else
        BIO_free(m_pBio);
}

bool CSslFilter::OnIsValid() const {
    return m_pBio && m_pConnection && m_connected;
}

// Stores the error of a failed read, write or shutdown. Classification comes first, since it
// depends on the queue that ERR_get_error then shortens. A queued code is preferred for TLS and
// system failures; other cases, such as an orderly close by the peer, keep the classification.
void CSslFilter::SetLastError(int result) {
    const int classification = SSL_get_error(m_pConnection, result);
    const unsigned long code = ERR_get_error();
    IError* error = nullptr;
    if (classification == SSL_ERROR_SSL || (classification == SSL_ERROR_SYSCALL && code != 0))
        error = new CSslCryptoError(code);
    else
        error = new CSslProtocolError(classification, result);
    IError::s_lastError.Replace(error);
}

// Prints the error stored last, so it has to be called after the error is stored and before
// another operation replaces it. The format takes the connection number, the first field of the
// error and its text, in this order.
void CSslFilter::LogFailure(const char* format) {
    if (!LogsAt(Logging::Level::Error)) return;
    IError* error = IError::s_lastError;
    unsigned short text[kLogTextUnits] = {};
    if (error->FormatMessage(text, kLogTextUnits) == 0) return;
    // A text that fills the whole buffer may have been cut without a terminator, and LocaleText
    // reads up to one.
    text[kLogTextUnits - 1] = 0;
    const std::string line = LocaleText(text);
    if (line.empty()) return;
    CVRN_LOG_ERROR(Logging::sz_Radeze, format, GetConnectionId(), FirstField(error), line);
}

unsigned long CSslFilter::OnRead(unsigned char* buffer, unsigned long length) {
    if (!OnIsValid()) {
        // A failed handshake stays the reason of every read, so that the
        // read is never taken for the end of an empty stream.
        IError::s_lastError.Replace(m_pHandshakeError ? m_pHandshakeError->Clone() : new CError(0));
        return 0;
    }
    ERR_clear_error();
    // The length is capped before it is converted to int, so one call may deliver less than was
    // asked for, and callers have to go on reading until they have enough.
    const int result = SSL_read(m_pConnection, buffer, static_cast<int>(std::min(length, kMaxTransfer)));
    if (result > 0) {
        SetSuccess();
        return static_cast<unsigned long>(result);
    }
    SetLastError(result);
    // Set only when the peer announced the end of the session. A connection that merely breaks off
    // stays an error, so truncated data is not taken for complete data.
    if (SSL_get_error(m_pConnection, result) == SSL_ERROR_ZERO_RETURN) m_endOfStream = true;
    LogFailure("[{:d}] Read failed with error {:d}: {}");
    return 0;
}

// Returns the bytes taken, at most kMaxTransfer in one call, so a caller with more data has to
// repeat with the rest. An invalid filter returns 0 and leaves the last error as it is.
unsigned long CSslFilter::OnWrite(const unsigned char* data, unsigned long length) {
    if (!OnIsValid()) return 0;
    ERR_clear_error();
    const int result = SSL_write(m_pConnection, data, static_cast<int>(std::min(length, kMaxTransfer)));
    if (result >= 1) {
        SetSuccess();
        return static_cast<unsigned long>(result);
    }
    SetLastError(result);
    LogFailure("[{:d}] Write failed with error {:d}: {}");
    return 0;
}

// Ends the session and frees it. Calling it again, or on a filter that never got a session,
// succeeds and does nothing.
bool CSslFilter::Close() {
    if (m_pConnection == nullptr) {
        SetSuccess();
        return true;
    }
    ERR_clear_error();
    // A result of 0 means that this side's closing message was sent and the peer's has not
    // arrived. That counts as success here, and the peer's answer is not waited for.
    const int result = SSL_shutdown(m_pConnection);
    // The session is kept on failure, so that Close can be called again; the destructor frees it
    // in the end.
    if (result < 0) {
        SetLastError(result);
        LogFailure("[{:d}] Connection shutdown failed with error {:d}: {}");
        return false;
    }
    // Frees the BIO along with the session, and the BIO's destroy callback closes the transport if
    // its close flag is set.
    SSL_free(m_pConnection);
    m_pConnection = nullptr;
    // Already released by SSL_free. Left as it was, the destructor would free it a second time.
    m_pBio = nullptr;
    m_connected = false;
    SetSuccess();
    return true;
}

bool CSslFilter::IsCleanForWriteWithFollowingRead() {
    // Decrypted bytes still waiting in the engine belong to an earlier answer. If a new request
    // were written now, the next read would return those old bytes first. The transport cannot see
    // them, so they are checked here before it is asked.
    if (m_pConnection && SSL_pending(m_pConnection) != 0) return false;
    return m_pTransport && m_pTransport->IsCleanForWriteWithFollowingRead();
}

void CSslFilter::SetReadTimeout(int seconds) {
    if (m_pTransport) m_pTransport->SetReadTimeout(seconds);
}

int CSslFilter::GetConnectionId() const {
    // The value -1 stands for a filter without a transport, so log lines can still be written for
    // it.
    return m_pTransport ? m_pTransport->GetConnectionId() : -1;
}

}  // namespace ZAZ
