#include "zidive/fontfile/ttf.h"

#include "fontfile/ttfdata.h"

namespace TTF {

// --- comparators ---

int compare_tag(const void* a, const void* b) {
    return ThreeWay(static_cast<const CDirectoryEntry*>(a)->tag, static_cast<const CDirectoryEntry*>(b)->tag);
}

int compare_offset(const void* a, const void* b) {
    const auto* left = static_cast<const CGlyphLocation*>(a);
    const auto* right = static_cast<const CGlyphLocation*>(b);
    const int byOffset = ThreeWay(left->offset, right->offset);
    return byOffset != 0 ? byOffset : ThreeWay(left->glyph, right->glyph);
}

int compare_glyph(const void* a, const void* b) {
    return ThreeWay(static_cast<const CGlyphLocation*>(a)->glyph,
                    static_cast<const CGlyphLocation*>(b)->glyph);
}

int compare_cmap(const void* a, const void* b) {
    const bool leftInvalid =
        static_cast<const CEncodingRecord*>(a)->format == CEncodingRecord::kInvalidFormat;
    const bool rightInvalid =
        static_cast<const CEncodingRecord*>(b)->format == CEncodingRecord::kInvalidFormat;
    return ThreeWay(leftInvalid, rightInvalid);
}

int compare_range(const void* a, const void* b) {
    return ThreeWay(static_cast<const CCodeRange*>(a)->last, static_cast<const CCodeRange*>(b)->last);
}

// --- CTTF ---

CTTF::CTTF()
    : m_aKnownTables{{MakeTag('c', 'm', 'a', 'p'), &m_cmap}, {MakeTag('h', 'e', 'a', 'd'), &m_head},
                     {MakeTag('h', 'h', 'e', 'a'), &m_hhea}, {MakeTag('h', 'm', 't', 'x'), &m_hmtx},
                     {MakeTag('m', 'a', 'x', 'p'), &m_maxp}, {MakeTag('n', 'a', 'm', 'e'), &m_name},
                     {MakeTag('O', 'S', '/', '2'), &m_os2},  {MakeTag('p', 'o', 's', 't'), &m_post},
                     {MakeTag('g', 'l', 'y', 'f'), &m_glyf}, {MakeTag('l', 'o', 'c', 'a'), &m_loca},
                     {MakeTag('c', 'v', 't', ' '), &m_cvt},  {MakeTag('p', 'r', 'e', 'p'), &m_prep},
                     {MakeTag('f', 'p', 'g', 'm'), &m_fpgm}, {MakeTag('v', 'h', 'e', 'a'), &m_vhea},
                     {MakeTag('v', 'm', 't', 'x'), &m_vmtx}} {}

CTTF::~CTTF() {
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_bOwned) delete entry.m_pObject;
    }
}

CDirectoryEntry* CTTF::FindEntry(std::uint32_t tag) {
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.tag == tag) return &entry;
    }
    return nullptr;
}

CTable* CTTF::GetTable(std::uint32_t tag) const {
    const CDirectoryEntry* entry = const_cast<CTTF*>(this)->FindEntry(tag);
    return entry ? entry->m_pObject : nullptr;
}

void CTTF::AddTable(std::uint32_t tag, CTable* table) {
    CDirectoryEntry* entry = FindEntry(tag);
    if (!entry) {
        entry = &m_aDirectory.emplace_back();
    } else if (entry->m_bOwned && entry->m_pObject != table) {
        delete entry->m_pObject;
    }
    *entry = CDirectoryEntry{};
    entry->tag = tag;
    entry->length = table->m_nLength;
    entry->m_pObject = table;
}

void CTTF::RemoveTable(std::uint32_t tag) {
    CDirectoryEntry* entry = FindEntry(tag);
    if (!entry) return;
    entry->Clear();
    m_aDirectory.erase(m_aDirectory.begin() + (entry - m_aDirectory.data()));
}

std::uint32_t CTTF::CalcTableChecksum(const CTable* table) {
    std::uint32_t sum = 0;
    const std::uint64_t words = (static_cast<std::uint64_t>(table->m_nLength) + 3) / 4;
    const unsigned char* p = table->m_pData;
    for (std::uint64_t i = 0; i < words; ++i, p += 4)
        sum += static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    return sum;
}

CTable* CTTF::GetKnownTable(std::uint32_t tag) const {
    for (const CKnownTable& known : m_aKnownTables) {
        if (known.tag == tag) return known.table;
    }
    return nullptr;
}

}  // namespace TTF
