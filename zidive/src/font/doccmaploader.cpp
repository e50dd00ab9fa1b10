// The limits and reports that the decoders share while they load.
#include "cvrndoc/doccmaploader.h"

#include <algorithm>

#include "font/doctexthelpershared.h"

namespace DOC {

using namespace TextHelper;

namespace {

// Bounds the cost of loading a CMap with a running total of CID codes and a chain of the CMaps
// entered. What goes beyond a limit is refused with false, and each kind of limit is logged and
// reported once, however often it is hit.
const char* LimitText(CCmapLoader::TLimit limit) {
    switch (limit) {
        case CCmapLoader::eTables:
            return "65,536 tables or 32 MiB per code table";
        case CCmapLoader::eStrings:
            return "65,536 multi-unit destinations";
        case CCmapLoader::eCidCodes:
            return "16,777,216 codes of CID ranges";
        case CCmapLoader::eBaseDepth:
            return "8 nested base CMaps";
        default:
            return "a base CMap used by itself";
    }
}

}  // namespace

void CCmapLoader::ReportLimit(TLimit limit) {
    const unsigned bit = 1u << limit;
    if ((m_nLimitsReported & bit) != 0) return;
    m_nLimitsReported |= bit;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Limit of CMap exceeded: {}.", LimitText(limit));
    Report(m_pContext, new ZAZ::CError(kCmapLimitError, "limit", LimitText(limit)));
}

bool CCmapLoader::TakeCidCodes(CBytes low, CBytes high) {
    const std::uint64_t size = RectangleSize(low, high);
    // Subtracting from the limit keeps the sum from overflowing. A refused range leaves the total
    // as it was, so a smaller one may still fit later.
    if (size > kMaxCidCodes - m_nCidCodes) {
        ReportLimit(eCidCodes);
        return false;
    }
    m_nCidCodes += size;
    return true;
}

bool CCmapLoader::Enter(const void* cmap) {
    // Looked for before the depth, so a loop is reported as one even in a full chain.
    if (std::find(m_chain.begin(), m_chain.end(), cmap) != m_chain.end()) {
        ReportLimit(eBaseCycle);
        return false;
    }
    if (m_chain.size() >= static_cast<std::size_t>(kMaxBaseDepth)) {
        ReportLimit(eBaseDepth);
        return false;
    }
    m_chain.push_back(cmap);
    return true;
}

}  // namespace DOC
