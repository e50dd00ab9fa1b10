// The process-wide library object: identity of the product (name, version,
// producer text), the proxy address for outgoing HTTP connections, the
// temporary directory, random seeds and secure random bytes, and the registry of optional modules that start
// lazily on first use.
//
// Everything is created on first use under one recursive critical section;
// nothing runs at load. Getters of texts return null for unset texts; the
// pointers stay valid until the next setter call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "radeze/bsefile.h"
#include "radeze/bsestring.h"
#include "radeze/bsethread.h"
#include "radeze/bseuri.h"

namespace ZAZ {

// Static record of one optional module. The registry links handles whose
// start succeeded and does not own them.
class CLibraryHandle {
public:
    using TStartFunction = bool (*)();
    using TDestroyFunction = void (*)();

    CLibraryHandle(TStartFunction start, TDestroyFunction destroy) : m_pStart(start), m_pDestroy(destroy) {}
    CLibraryHandle(const CLibraryHandle&) = delete;
    CLibraryHandle& operator=(const CLibraryHandle&) = delete;
    virtual ~CLibraryHandle() = default;

    // True once a start succeeded and the module was not destroyed since.
    bool IsStarted() const {
        return m_bInitialized.load(std::memory_order_acquire) && m_bSucceeded.load(std::memory_order_acquire);
    }

private:
    friend class CLibrary;

    std::atomic<bool> m_bInitialized{false};
    std::atomic<bool> m_bSucceeded{false};
    TStartFunction m_pStart;
    TDestroyFunction m_pDestroy;
    CLibraryHandle* m_pNext = nullptr;      // started earlier
    CLibraryHandle* m_pPrevious = nullptr;  // started later
};

class CLibrary {
public:
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    // Ends the started modules in the reverse order of their starts.
    virtual ~CLibrary();

    // The singleton, created on first use; never null.
    static CLibrary* GetInstance();
    // Destroys the singleton (for hosts; the library never calls it).
    static void Destroy();
    // PDFTMPDIR, else TMP, else "/tmp", read once at the first call.
    static const CFile* GetTempDirectory();
    // Producer text := name, then a blank (when not empty) and version.
    static void SetProducer(const unsigned short* name, const unsigned short* version);

    // Starts the module once; a failed start is tried again at the next call.
    // False when the start failed or the handle has no start function.
    bool Initialize(CLibraryHandle* handle);
    // Ends a started module and unlinks it; a later Initialize starts it again.
    void Destroy(CLibraryHandle* handle);

    void SetVersion(const unsigned short* version);
    void SetProductName(const unsigned short* name);
    const unsigned short* GetProductName() const;
    // Multibyte form; a registered sign reads "(R)".
    const char* GetProductNameA() const;
    const unsigned short* GetVersion() const;
    const char* GetVersionA() const;
    // Never null: an empty text when nothing was set.
    const unsigned short* GetProducer() const;

    // With a URI, stores a copy as the proxy; null stops reporting one (the
    // stored URI stays). Readers never wait on module starts.
    void SetProxy(const CUri* proxy);
    // False (out untouched) when no proxy is set, else copies it into out.
    bool GetProxy(CUri& out) const;

    // A fresh seed for rand_r, mixed from time, processor time and addresses.
    // Predictable: fit for identifiers, never for keys, salts or IVs.
    std::uint32_t GetRandSeed() const;
    // The calling thread's current rand_r seed; 0 until the thread stores one.
    CTLSInteger<unsigned int>& GetRandomSeedSlot() { return m_randomSeed; }

    // Fills out with bytes of the cryptographic generator. On failure logs an
    // error record and returns false; out must then not be used.
    bool GetSecureRandomBytes(void* out, std::size_t length) const;
    // Where GetSecureRandomBytes draws from: the system's generator, unless
    // a test puts a stand-in in its place to see the generator fail. A source
    // fills out and answers true, or answers false; null restores the
    // system's. Returns the one replaced.
    using TSecureRandomSource = bool (*)(void* out, std::size_t length);
    static TSecureRandomSource SetSecureRandomSource(TSecureRandomSource source);

private:
    CLibrary() = default;

    void Unlink(CLibraryHandle* handle);

    bool m_hasProxy = false;
    CUri m_proxy;
    mutable CReadWriteSection m_proxySection;
    CTLSInteger<unsigned int> m_randomSeed;
    CLibraryHandle* m_pHead = nullptr;  // latest started module

    static std::atomic<CLibrary*> m_pLibrary;
};

}  // namespace ZAZ
