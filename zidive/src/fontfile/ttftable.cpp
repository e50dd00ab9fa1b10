#include "zidive/fontfile/ttftable.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fontfile/ttfdata.h"
#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

#ifdef MADV_HUGEPAGE
// A table this large (the CFF table of a CJK font, 16 MB) is read into huge
// pages where the system has them: some 8 page faults in place of 4,000.
// The last huge page may hold up to 2 MB beyond the table.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#endif

// A block of size bytes that std::free releases, null when memory ran out.
void* AllocateLarge(std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (size >= kHugePage) {
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        void* data = std::aligned_alloc(kHugePage, rounded);
        if (data != nullptr) madvise(data, rounded, MADV_HUGEPAGE);
        return data;
    }
#endif
    return std::malloc(size);
}

}  // namespace

CTable::~CTable() {
    std::free(m_pData);
}

bool CTable::OnStore(CTTF*) {
    return false;
}

bool CTable::OnLoad(CTTF*) {
    return false;
}

void CTable::Init() {
    OnReleaseData();
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nPos = 0;
    m_nLength = 0;
}

void CTable::Clear() {
    OnReleaseData();
    std::free(m_pData);
    Init();
}

void CTable::Alloc(std::uint32_t n) {
    if (n == m_nLength) return;
    OnReleaseData();
    if (n == 0) {
        std::free(m_pData);
        m_pData = nullptr;
        m_nCapacity = 0;
        m_nLength = 0;
        return;
    }
    // A block of 4 GB rounds up past 32 bits: keep the size in 64 bits.
    const std::uint64_t needed = (static_cast<std::uint64_t>(n) + 3) & ~std::uint64_t{3};
    if (needed > m_nCapacity) {
        // A table grown step by step (glyphs appended one by one) doubles its
        // block, so that appending stays linear.
        const std::uint64_t capacity = m_nLength == 0 ? needed : std::max(needed, 2 * m_nCapacity);
        auto* data = static_cast<unsigned char*>(std::realloc(m_pData, capacity));
        if (!data) ZAZ::ThrowMemoryAllocateError();
        m_pData = data;
        m_nCapacity = capacity;
    }
    if (m_nLength < needed) std::memset(m_pData + m_nLength, 0, needed - m_nLength);
    m_nLength = n;
}

void CTable::AllocForRead(std::uint32_t n) {
    Alloc(0);
    if (n == 0) return;
    const std::uint64_t needed = (static_cast<std::uint64_t>(n) + 3) & ~std::uint64_t{3};
    auto* data = static_cast<unsigned char*>(AllocateLarge(needed));
    if (!data) ZAZ::ThrowMemoryAllocateError();
    std::memset(data + n, 0, needed - n);
    m_pData = data;
    m_nCapacity = needed;
    m_nLength = n;
}

void ReportPastEnd(std::uint32_t& position) {
    if (position == CTable::kPastEnd) return;
    CVRN_LOG_ERROR(sz_Zidive, "GetByte() beyond table length");
    position = CTable::kPastEnd;
}

int CTable::GetByte() {
    if (m_nPos < m_nLength) return m_pData[m_nPos++];
    ReportPastEnd(m_nPos);
    return 0;
}

std::uint16_t CTable::GetUShort() {
    const int high = GetByte();
    return static_cast<std::uint16_t>(high << 8 | GetByte());
}

std::uint32_t CTable::GetULong() {
    const std::uint32_t high = GetUShort();
    return high << 16 | GetUShort();
}

void CTable::PutByte(unsigned char byte) {
    if (m_nPos < m_nLength) {
        m_pData[m_nPos++] = byte;
        return;
    }
    CVRN_LOG_ERROR(sz_Zidive, "PutByte() beyond table length");
}

void CTable::PutUShort(std::uint16_t value) {
    PutByte(static_cast<unsigned char>(value >> 8));
    PutByte(static_cast<unsigned char>(value));
}

void CTable::PutULong(std::uint32_t value) {
    PutUShort(static_cast<std::uint16_t>(value >> 16));
    PutUShort(static_cast<std::uint16_t>(value));
}

void CDirectoryEntry::Clear() {
    if (m_pObject) {
        if (m_bOwned) {
            delete m_pObject;
        } else {
            m_pObject->Clear();
        }
    }
    m_pObject = nullptr;
}

}  // namespace TTF
