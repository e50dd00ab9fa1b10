// Sizes of signatures and time stamps remembered across processes, one file
// per configuration in the "Signature Sizes" cache folder, named after a
// 160-bit key in base 32 with ".bin".
#pragma once

#include "radeze/bsebitstring.h"
#include "radeze/bsecache.h"
#include "radeze/bsehash.h"
#include "radeze/bseobject.h"

namespace SIG {

class CSignatureConfiguration;
class CTimestampConfiguration;

// Feeds the bytes that identify a configuration into the running (started)
// SHA-1 hash; false when it cannot.
class ISignatureSizeHashProvider {
public:
    virtual bool HashConfiguration(ZAZ::CHashFunction& hash,
                                   const ZAZ::CObjectPtr<CSignatureConfiguration>& configuration) = 0;
    virtual bool HashConfiguration(ZAZ::CHashFunction& hash,
                                   const ZAZ::CObjectPtr<CTimestampConfiguration>& configuration) = 0;

protected:
    ~ISignatureSizeHashProvider() = default;
};

class CSignatureSizeCache {
public:
    // The process-wide instance, made by the first call.
    static CSignatureSizeCache* GetInstance();

    // The stored size, 0 for none, a damaged entry or text that is not
    // hexadecimal.
    unsigned long Get(const ZAZ::CBitString& key);
    unsigned long Get(ISignatureSizeHashProvider& provider,
                      const ZAZ::CObjectPtr<CSignatureConfiguration>& configuration);
    unsigned long Get(ISignatureSizeHashProvider& provider,
                      const ZAZ::CObjectPtr<CTimestampConfiguration>& configuration);
    // Stores the low 32 bits of size, replacing an older entry; true when
    // written. A failing provider writes nothing and answers false.
    bool Add(const ZAZ::CBitString& key, unsigned long size);
    bool Add(ISignatureSizeHashProvider& provider,
             const ZAZ::CObjectPtr<CSignatureConfiguration>& configuration, unsigned long size);
    bool Add(ISignatureSizeHashProvider& provider,
             const ZAZ::CObjectPtr<CTimestampConfiguration>& configuration, unsigned long size);

    // The entry's file name of a key.
    static ZAZ::CBasicString<char> GetFileName(const ZAZ::CBitString& key);

private:
    CSignatureSizeCache();

    template <class TConfiguration>
    static bool MakeKey(ISignatureSizeHashProvider& provider,
                        const ZAZ::CObjectPtr<TConfiguration>& configuration, ZAZ::CBitString& key);

    ZAZ::CFileCache<false> m_cache;
};

}  // namespace SIG
