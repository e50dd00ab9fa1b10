/*
 * Keeps the state that the whole process shares: the single CLibrary object, created on first
 * demand, the list of started handles, the product texts, the temporary directory, a proxy and the
 * sources of randomness. The texts, the singleton and the handle list are guarded by one critical
 * section in Globals, while the proxy has a read-write section of its own. That critical section
 * is entered again by a thread already holding it, as when Destroy deletes the library and its
 * destructor destroys the handles, so it must be reentrant. Texts live outside the CLibrary object
 * and outlast it.
 */
#include "radeze/bselibrary.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>

#include "radeze/bsebuffer.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

// Function-local so that callers running in other sources' static
// initialisers find them constructed.
struct TGlobals {
    CCriticalSection section;  // guards everything here, the singleton and the registry
    CFile tempDirectory;
    std::atomic<bool> bTempDirectoryInitialized{false};
    CBasicString<unsigned short> productName;
    CBasicString<char> productNameA;
    CBasicString<unsigned short> version;
    CBasicString<char> versionA;
    CBasicString<unsigned short> producer;
};

TGlobals& Globals() {
    static TGlobals globals;
    return globals;
}

// Lets the getters report a text that is not set as null instead of as an empty string.
template <class T>
const T* TextOrNull(const CBasicString<T>& text) {
    return text.empty() ? nullptr : static_cast<const T*>(text);
}

// The caller must hold the section. Without a product name the producer is the version alone, with
// no space in front.
void RebuildProducer(TGlobals& g) {
    g.producer = g.productName;
    if (!g.productName.empty()) g.producer += static_cast<unsigned short>(' ');
    g.producer += g.version;
}

}  // namespace

std::atomic<CLibrary*> CLibrary::m_pLibrary{nullptr};

// Each Destroy unlinks the head, which ends the loop. Handles are linked in at the head, so those
// started last go first: A, B, C are destroyed as C, B, A.
CLibrary::~CLibrary() {
    while (m_pHead) Destroy(m_pHead);
}

CLibrary* CLibrary::GetInstance() {
    // The usual call gets by without the lock. The acquire here pairs with the release store
    // below, so a thread that sees the pointer also sees the finished object.
    if (CLibrary* library = m_pLibrary.load(std::memory_order_acquire)) return library;
    CMonitor lock(&Globals().section);
    // Another thread may have created the library while this one waited for the section; without
    // this second look there could be two.
    CLibrary* library = m_pLibrary.load(std::memory_order_relaxed);
    if (!library) {
        library = new CLibrary();
        m_pLibrary.store(library, std::memory_order_release);
    }
    return library;
}

void EnsureLibraryCreated() {
    CLibrary::GetInstance();
}

void CLibrary::Destroy() {
    CMonitor lock(&Globals().section);
    // The pointer is cleared before the deletion begins, so other threads no longer get the dying
    // object from GetInstance but wait at the section. Without a library this deletes null, which
    // does nothing.
    delete m_pLibrary.exchange(nullptr, std::memory_order_acq_rel);
}

// The directory is determined once, at the first call, and kept from then on. The flag is set only
// after the path is, so a thread that skips the lock finds it complete.
const CFile* CLibrary::GetTempDirectory() {
    TGlobals& g = Globals();
    if (!g.bTempDirectoryInitialized.load(std::memory_order_acquire)) {
        CMonitor lock(&g.section);
        if (!g.bTempDirectoryInitialized.load(std::memory_order_relaxed)) {
            g.tempDirectory.SetTempDirectory();
            g.bTempDirectoryInitialized.store(true, std::memory_order_release);
        }
    }
    return &g.tempDirectory;
}

// Replaces the producer text directly: "Tool" and "1.2" give "Tool 1.2", and a null version leaves
// the name alone. A later SetVersion or SetProductName rebuilds the text and overwrites this one.
void CLibrary::SetProducer(const unsigned short* name, const unsigned short* version) {
    TGlobals& g = Globals();
    CMonitor lock(&g.section);
    g.producer = name;
    if (!version) return;
    if (!g.producer.empty()) g.producer += static_cast<unsigned short>(' ');
    g.producer += version;
}

bool CLibrary::Initialize(CLibraryHandle* handle) {
    if (handle->IsStarted()) return true;
    CMonitor lock(&Globals().section);
    // Checked again under the section, so that two threads arriving together run the start
    // function once.
    if (!handle->IsStarted() && handle->m_pStart) {
        const bool succeeded = handle->m_pStart();
        handle->m_bSucceeded.store(succeeded, std::memory_order_release);
        handle->m_bInitialized.store(true, std::memory_order_release);
        if (succeeded) {
            // m_pHead is read after the start function has returned. If that function initialises
            // another handle, the other is already in the list and this one goes in front of it,
            // and so is destroyed before the handle it relies on. A failed start is not linked.
            handle->m_pNext = m_pHead;
            if (m_pHead) m_pHead->m_pPrevious = handle;
            m_pHead = handle;
        }
    }
    return handle->m_bInitialized.load(std::memory_order_relaxed) &&
           handle->m_bSucceeded.load(std::memory_order_relaxed);
}

void CLibrary::Destroy(CLibraryHandle* handle) {
    if (!handle->IsStarted()) return;
    CMonitor lock(&Globals().section);
    // Another thread may have destroyed the handle in the meantime; a second Unlink would damage
    // the list.
    if (!handle->IsStarted()) return;
    if (handle->m_pDestroy) handle->m_pDestroy();
    handle->m_bSucceeded.store(false, std::memory_order_release);
    Unlink(handle);
}

// The caller holds the section. A handle with no predecessor is taken to be the head, so only
// linked handles may come here.
void CLibrary::Unlink(CLibraryHandle* handle) {
    if (handle->m_pPrevious)
        handle->m_pPrevious->m_pNext = handle->m_pNext;
    else
        m_pHead = handle->m_pNext;
    if (handle->m_pNext) handle->m_pNext->m_pPrevious = handle->m_pPrevious;
    handle->m_pNext = nullptr;
    handle->m_pPrevious = nullptr;
}

void CLibrary::SetVersion(const unsigned short* version) {
    TGlobals& g = Globals();
    CMonitor lock(&g.section);
    g.version = version;
    g.versionA = CStringAdapter<unsigned short, char>(version);
    RebuildProducer(g);
}

void CLibrary::SetProductName(const unsigned short* name) {
    TGlobals& g = Globals();
    CMonitor lock(&g.section);
    g.productName = name;
    // The multibyte encoding may lack the registered sign.
    static const unsigned short kRegisteredText[] = {'(', 'R', ')', 0};
    // Only the multibyte name is spelled out: X® stays as it is in productName and becomes X(R) in
    // productNameA.
    CBasicString<unsigned short> plain;
    for (unsigned long i = 0; i < g.productName.size(); ++i) {
        if (g.productName[i] == 0x00AE)
            plain.Append(kRegisteredText);
        else
            plain += g.productName[i];
    }
    g.productNameA = CStringAdapter<unsigned short, char>(plain);
    RebuildProducer(g);
}

// The pointer leads into the shared string and the lock ends with the call, so the text is good
// only until the name is set again.
const unsigned short* CLibrary::GetProductName() const {
    CMonitor lock(&Globals().section);
    return TextOrNull(Globals().productName);
}

const char* CLibrary::GetProductNameA() const {
    CMonitor lock(&Globals().section);
    return TextOrNull(Globals().productNameA);
}

const unsigned short* CLibrary::GetVersion() const {
    CMonitor lock(&Globals().section);
    return TextOrNull(Globals().version);
}

const char* CLibrary::GetVersionA() const {
    CMonitor lock(&Globals().section);
    return TextOrNull(Globals().versionA);
}

const unsigned short* CLibrary::GetProducer() const {
    CMonitor lock(&Globals().section);
    return Globals().producer;
}

void CLibrary::SetProxy(const CUri* proxy) {
    // Copied before locking, so a failed allocation cannot leave the section held.
    std::optional<CUri> copy;
    if (IsValidPointer(proxy)) copy = *proxy;
    m_proxySection.EnterWrite();
    if (copy) m_proxy = std::move(*copy);
    // A null or invalid proxy only clears this flag; the old address stays in m_proxy, where
    // GetProxy does not look without the flag.
    m_hasProxy = copy.has_value();
    m_proxySection.LeaveWrite();
}

bool CLibrary::GetProxy(CUri& out) const {
    // Leaves the section on every way out, also when copying the address throws.
    struct CReadGuard {
        explicit CReadGuard(CReadWriteSection& section) : section(section) { section.EnterRead(); }
        ~CReadGuard() { section.LeaveRead(); }
        CReadWriteSection& section;
    } guard(m_proxySection);
    if (!m_hasProxy) return false;
    out = m_proxy;
    return true;
}

std::uint32_t CLibrary::GetRandSeed() const {
    // Four fields of 64 bits leave no padding, so every byte that is hashed has been set.
    struct {
        std::uint64_t time;
        std::uint64_t clock;
        std::uint64_t library;
        std::uint64_t record;
    } values;
    values.time = static_cast<std::uint64_t>(std::time(nullptr));
    values.clock = static_cast<std::uint64_t>(std::clock());
    values.library = reinterpret_cast<std::uintptr_t>(this);
    values.record = reinterpret_cast<std::uintptr_t>(&values);
    unsigned char digest[16] = {};
    CHashMD5().Hash(&values, sizeof(values), digest);
    // The last four bytes of the digest, lowest first: 01 02 03 04 give 0x04030201.
    return static_cast<std::uint32_t>(digest[12]) | static_cast<std::uint32_t>(digest[13]) << 8 |
           static_cast<std::uint32_t>(digest[14]) << 16 | static_cast<std::uint32_t>(digest[15]) << 24;
}

namespace {

// getentropy hands out at most this many bytes a call.
constexpr std::size_t kMaxEntropyRequest = 256;

// The kernel's generator: unlike a generator in the process, it has no state
// to set up at first use (a few megabytes), which a document that only needs
// its identifiers would carry to its end.
bool SystemRandomBytes(void* out, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (length > 0) {
        // A request for 600 bytes goes out as 256, 256 and 88. If one call fails, the earlier
        // pieces are already in the buffer, so its content must not be used after false.
        const std::size_t chunk = std::min(length, kMaxEntropyRequest);
        if (getentropy(bytes, chunk) != 0) return false;
        bytes += chunk;
        length -= chunk;
    }
    return true;
}

// Never null, since SetSecureRandomSource puts the system's generator in place of a null; that is
// why it is called without a check. No lock is held during the call, so a source must bear several
// threads at once.
std::atomic<CLibrary::TSecureRandomSource> g_secureRandomSource{SystemRandomBytes};

}  // namespace

bool CLibrary::GetSecureRandomBytes(void* out, std::size_t length) const {
    if (length == 0) return true;
    if (g_secureRandomSource.load()(out, length)) return true;
    CVRN_LOG_ERROR(Logging::sz_Radeze, "The cryptographic random generator failed.");
    return false;
}

CLibrary::TSecureRandomSource CLibrary::SetSecureRandomSource(TSecureRandomSource source) {
    // Returns the previous source, so that a caller can put it back afterwards.
    return g_secureRandomSource.exchange(source != nullptr ? source : SystemRandomBytes);
}

}  // namespace ZAZ
