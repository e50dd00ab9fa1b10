// The limits and reports that the decoders of the text helper share while
// they load: code tables, listed strings, codes of CID ranges (kMaxCidCodes)
// and base CMaps (kMaxBaseDepth, or met twice) past their bounds are refused
// and reported (0x80310016).
#pragma once

#include <cstdint>
#include <vector>

#include "cvrndoc/doccmapsource.h"
#include "radeze/bseerrorcontext.h"

namespace DOC {

// Limits and reports shared by the three decoders while they load.
class CCmapLoader {
public:
    // Base CMaps deeper than this are not loaded (a chain is one or two deep).
    static constexpr int kMaxBaseDepth = 8;
    // Codes that the CID ranges of one decoder may give: every code of two
    // bytes 256 times over, and walked in well under a second.
    static constexpr std::uint64_t kMaxCidCodes = std::uint64_t{1} << 24;

    enum TLimit : unsigned {
        eTables,     // a code table is full
        eStrings,    // kMaxStrings multi-unit destinations
        eCidCodes,   // kMaxCidCodes
        eBaseDepth,  // kMaxBaseDepth
        eBaseCycle,  // a base met again
    };

protected:
    CCmapLoader() = default;
    ~CCmapLoader() = default;

    // Reports a passed limit once per decoder: logged and given to the
    // context of the load in progress.
    void ReportLimit(TLimit limit);
    // Whether the CID range low..high fits the budget of kMaxCidCodes; one
    // that does not is reported and refused.
    bool TakeCidCodes(CBytes low, CBytes high);

    // Makes the context of a load the one limits are reported to.
    class CContextScope {
    public:
        CContextScope(CCmapLoader& loader, ZAZ::IErrorContext* context)
            : m_loader(loader), m_pOuter(loader.m_pContext) {
            if (context != nullptr) loader.m_pContext = context;
        }
        ~CContextScope() { m_loader.m_pContext = m_pOuter; }
        CContextScope(const CContextScope&) = delete;
        CContextScope& operator=(const CContextScope&) = delete;

    private:
        CCmapLoader& m_loader;
        ZAZ::IErrorContext* m_pOuter;
    };

    // Loading a CMap with its bases: false, reported, when the CMap is
    // already being loaded or the chain is too deep.
    class CChainScope {
    public:
        CChainScope(CCmapLoader& loader, const void* cmap)
            : m_loader(loader), m_bEntered(loader.Enter(cmap)) {}
        ~CChainScope() {
            if (m_bEntered) m_loader.m_chain.pop_back();
        }
        CChainScope(const CChainScope&) = delete;
        CChainScope& operator=(const CChainScope&) = delete;
        explicit operator bool() const { return m_bEntered; }

    private:
        CCmapLoader& m_loader;
        bool m_bEntered;
    };

private:
    bool Enter(const void* cmap);

    ZAZ::IErrorContext* m_pContext = nullptr;
    unsigned m_nLimitsReported = 0;
    std::uint64_t m_nCidCodes = 0;
    std::vector<const void*> m_chain;
};

}  // namespace DOC
