// The macOS bodies of the TLS module's start and end and of a new context's
// trust: the trusted certificates of the user's keychains and the system
// root keychain, read once at start, in place of the certificate bundle and
// folder of the Linux build.
#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>
#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "radeze/bselog.h"
#include "radeze/bsessl.h"
#include "radeze/bsesystemcerts.h"

namespace ZAZ {

namespace {

constexpr const char* kSystemRootKeychain = "/System/Library/Keychains/SystemRootCertificates.keychain";

// The UTF-8 text of a CoreFoundation string; empty for none or when it does
// not convert.
std::string CFStringToString(CFStringRef text) {
    if (text == nullptr) return {};
    const CFIndex size =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return {};
    return buffer.data();
}

void LogStatus(const char* format, OSStatus status) {
    CFStringRef message = SecCopyErrorMessageString(status, nullptr);
    CVRN_LOG_ERROR(Logging::sz_Radeze, format, CFStringToString(message));
    if (message != nullptr) CFRelease(message);
}

// The DER bytes of every trusted certificate the keychain search finds, in
// the order it returns them; none when it fails (logged).
std::vector<TDerCertificate> CopyKeychainCertificates() {
    CFMutableDictionaryRef query = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    CFDictionaryAddValue(query, kSecClass, kSecClassCertificate);
    CFDictionaryAddValue(query, kSecReturnRef, kCFBooleanTrue);
    CFDictionaryAddValue(query, kSecMatchLimit, kSecMatchLimitAll);
    CFDictionaryAddValue(query, kSecMatchTrustedOnly, kCFBooleanTrue);

    SecKeychainRef rootKeychain = nullptr;
    CFMutableArrayRef searchList = nullptr;
    const OSStatus opened = SecKeychainOpen(kSystemRootKeychain, &rootKeychain);
    if (opened == 0) {
        CFArrayRef userList = nullptr;
        SecKeychainCopySearchList(&userList);
        searchList = CFArrayCreateMutableCopy(nullptr, 0, userList);
        if (userList != nullptr) CFRelease(userList);
        CFArrayAppendValue(searchList, rootKeychain);
        CFDictionaryAddValue(query, kSecMatchSearchList, searchList);
    } else {
        LogStatus("SecKeychainOpen(SystemRootCertificates) failed, error: {}", opened);
    }

    std::vector<TDerCertificate> certificates;
    CFArrayRef result = nullptr;
    const OSStatus found = SecItemCopyMatching(query, reinterpret_cast<CFTypeRef*>(&result));
    if (found != 0) {
        LogStatus("SecItemCopyMatching() failed, error: {}", found);
    } else {
        for (CFIndex i = 0; i < CFArrayGetCount(result); ++i) {
            auto certificate =
                static_cast<SecCertificateRef>(const_cast<void*>(CFArrayGetValueAtIndex(result, i)));
            CFDataRef data = SecCertificateCopyData(certificate);
            if (data == nullptr) continue;
            const UInt8* bytes = CFDataGetBytePtr(data);
            certificates.emplace_back(bytes, bytes + CFDataGetLength(data));
            CFRelease(data);
        }
        CFRelease(result);
    }
    if (searchList != nullptr) CFRelease(searchList);
    if (rootKeychain != nullptr) CFRelease(rootKeychain);
    CFRelease(query);
    return certificates;
}

}  // namespace

// True whatever the keychains answer: connections then verify against what
// the list holds.
bool CSslLibraryHandle::Initialize() {
    detail::StartEngine();
    detail::AddSystemCertificates(CopyKeychainCertificates());
    CVRN_LOG_INFO(Logging::sz_Radeze, "OpenSSL initialization finished.");
    return true;
}

void CSslLibraryHandle::Destroy() {
    detail::EndEngine();
    detail::FreeSystemCertificates();
}

void CSslContext::LoadTrustedCertificates() {
    detail::InstallSystemCertificates(SSL_CTX_get_cert_store(m_pContext));
}

}  // namespace ZAZ
