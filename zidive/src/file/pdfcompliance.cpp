#include "zidive/file/pdfcompliance.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

struct TComplianceInfo {
    TPDFCompliance code;
    const char* displayName;
    ZAZ::CMajorMinorVersion version;
};

constexpr std::array<TComplianceInfo, 17> kComplianceInfo = {{
    {ePDF10, "PDF 1.0", {1, 0}},
    {ePDF11, "PDF 1.1", {1, 1}},
    {ePDF12, "PDF 1.2", {1, 2}},
    {ePDF13, "PDF 1.3", {1, 3}},
    {ePDF14, "PDF 1.4", {1, 4}},
    {ePDF15, "PDF 1.5", {1, 5}},
    {ePDF16, "PDF 1.6", {1, 6}},
    {ePDF17, "PDF 1.7", {1, 7}},
    {ePDF20, "PDF 2.0", {2, 0}},
    {ePDFA1b, "PDF/A-1b", {1, 4}},
    {ePDFA1a, "PDF/A-1a", {1, 4}},
    {ePDFA2b, "PDF/A-2b", {1, 7}},
    {ePDFA2u, "PDF/A-2u", {1, 7}},
    {ePDFA2a, "PDF/A-2a", {1, 7}},
    {ePDFA3b, "PDF/A-3b", {1, 7}},
    {ePDFA3u, "PDF/A-3u", {1, 7}},
    {ePDFA3a, "PDF/A-3a", {1, 7}},
}};

constexpr std::array<TComplianceStr<char>, 17> kKeys = {{
    {"pdf1.0", ePDF10},
    {"pdf1.1", ePDF11},
    {"pdf1.2", ePDF12},
    {"pdf1.3", ePDF13},
    {"pdf1.4", ePDF14},
    {"pdf1.5", ePDF15},
    {"pdf1.6", ePDF16},
    {"pdf1.7", ePDF17},
    {"pdf2.0", ePDF20},
    {"pdfa-1a", ePDFA1a},
    {"pdfa-1b", ePDFA1b},
    {"pdfa-2a", ePDFA2a},
    {"pdfa-2b", ePDFA2b},
    {"pdfa-2u", ePDFA2u},
    {"pdfa-3a", ePDFA3a},
    {"pdfa-3b", ePDFA3b},
    {"pdfa-3u", ePDFA3u},
}};

// Room for the longest key and its terminator.
constexpr std::size_t kMaxKeyUnits = 8;

// The UTF-16 twin of kKeys (the keys are ASCII).
struct TWideKeys {
    std::array<std::array<unsigned short, kMaxKeyUnits>, kKeys.size()> texts{};
    std::array<TComplianceStr<unsigned short>, kKeys.size()> table{};

    TWideKeys() {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            for (std::size_t j = 0; kKeys[i].key[j] != 0; ++j)
                texts[i][j] = static_cast<unsigned char>(kKeys[i].key[j]);
            table[i] = {texts[i].data(), kKeys[i].code};
        }
    }
};

const TWideKeys& WideKeys() {
    static const TWideKeys keys;
    return keys;
}

const TComplianceInfo* FindInfo(TPDFCompliance code) {
    for (const TComplianceInfo& info : kComplianceInfo) {
        if (info.code == code) return &info;
    }
    return nullptr;
}

template <class C>
TPDFCompliance CodeOfKey(const TComplianceStr<C>* table, int count, const C* key) {
    if (!ZAZ::IsValidPointer(key)) return ePDFUnknown;
    for (int i = 0; i < count; ++i) {
        const C* a = table[i].key;
        const C* b = key;
        while (*a != 0 && *a == *b) ++a, ++b;
        if (*a == *b) return table[i].code;
    }
    return ePDFUnknown;
}

template <class C>
const C* KeyOfCode(const TComplianceStr<C>* table, int count, TPDFCompliance code) {
    for (int i = 0; i < count; ++i) {
        if (table[i].code == code) return table[i].key;
    }
    return nullptr;
}

// The plain code of a version 1.0 to 1.7 or 2.0, else 0.
TPDFCompliance PlainCode(ZAZ::CMajorMinorVersion version) {
    if (version.m_nMajor == 1 && version.m_nMinor <= 7) return ePDF10 + version.m_nMinor * 0x100;
    if (version.m_nMajor == 2 && version.m_nMinor == 0) return ePDF20;
    return ePDFUnknown;
}

}  // namespace

int GetComplianceStrs(const TComplianceStr<char>** table) {
    if (table != nullptr) *table = kKeys.data();
    return static_cast<int>(kKeys.size());
}

int GetComplianceStrs(const TComplianceStr<unsigned short>** table) {
    if (table != nullptr) *table = WideKeys().table.data();
    return static_cast<int>(kKeys.size());
}

CCompliance& CCompliance::operator=(TPDFCompliance code) {
    SetPlain(code);
    const unsigned low = code & 0xFF;
    const unsigned level = low & 0x0F;
    if (code == ePDFA1b || code == ePDFA1a) {
        m_part = 1;
        m_level = code == ePDFA1b ? eLevelB : eLevelA;
    } else if ((code & 0xFF00) == ePDF17 && (low >> 4) <= 1 && level >= eLevelB && level <= eLevelA) {
        m_part = 2 + static_cast<int>(low >> 4);
        m_level = static_cast<TPDFAConfLevel>(level);
    }
    m_bPDFA = m_part != 0;
    return *this;
}

CCompliance& CCompliance::operator=(ZAZ::CMajorMinorVersion version) {
    SetPlain(PlainCode(version));
    return *this;
}

void CCompliance::SetCompliance(int part, TPDFAConfLevel level) {
    TPDFCompliance code = ePDFUnknown;
    if (part == 1 && (level == eLevelB || level == eLevelA))
        code = level == eLevelB ? ePDFA1b : ePDFA1a;
    else if ((part == 2 || part == 3) && level >= eLevelB && level <= eLevelA)
        code = ePDF17 + static_cast<TPDFCompliance>((part - 2) * 0x10 + level);
    *this = code;
}

void CCompliance::SetPlain(TPDFCompliance code) {
    m_code = code;
    m_bPDFA = false;
    m_part = 0;
    m_level = eLevelNone;
}

ZAZ::CMajorMinorVersion CCompliance::GetVersion() const {
    const TComplianceInfo* info = FindInfo(m_code);
    return info != nullptr ? info->version : ZAZ::CMajorMinorVersion{};
}

void CCompliance::SetMinimalVersion(ZAZ::CMajorMinorVersion version) {
    if (GetVersion() < version) *this = version;
}

bool CCompliance::CanMergeWith(const CCompliance& other) const {
    if (IsUnset()) return true;
    if (other.IsUnset()) return false;
    const ZAZ::CMajorMinorVersion mine = GetVersion(), theirs = other.GetVersion();
    if (!m_bPDFA) return mine.m_nMajor == theirs.m_nMajor && theirs.m_nMinor <= mine.m_nMinor;
    // A document of part 3 may take in part 2 content; parts 1 and 2 only their own.
    const bool partFits = other.m_part == m_part || (m_part == 3 && other.m_part == 2);
    return other.m_bPDFA && partFits && other.m_level >= m_level;
}

bool CCompliance::IsCompatibleWith(const CCompliance& other) const {
    return IsUnset() || other.IsUnset() || GetVersion().m_nMajor == other.GetVersion().m_nMajor;
}

void CCompliance::MergeCompliance(const CCompliance& other) {
    if (IsUnset()) {
        *this = other;
        return;
    }
    if (other.IsUnset()) return;
    const ZAZ::CMajorMinorVersion mine = GetVersion(), theirs = other.GetVersion();
    if (mine != theirs)
        *this = std::max(mine, theirs);
    else if (m_bPDFA && other.m_bPDFA)
        SetCompliance(std::max(m_part, other.m_part), std::min(m_level, other.m_level));
    else
        *this = mine;
}

void CCompliance::GetDisplayName(std::string& text, bool append) const {
    const TComplianceInfo* info = FindInfo(m_code);
    if (info == nullptr) return;
    if (!append) text.clear();
    text += info->displayName;
}

void CCompliance::GetDisplayName(ZAZ::CBasicString<unsigned short>& text, bool append) const {
    const TComplianceInfo* info = FindInfo(m_code);
    if (info == nullptr) return;
    if (!append) text = ZAZ::CBasicString<unsigned short>();
    for (const char* p = info->displayName; *p != 0; ++p) text += static_cast<unsigned short>(*p);
}

TPDFCompliance CFile::ConvertCompliance(const char* key) {
    const TComplianceStr<char>* table = nullptr;
    const int count = GetComplianceStrs(&table);
    return CodeOfKey(table, count, key);
}

TPDFCompliance CFile::ConvertCompliance(const unsigned short* key) {
    const TComplianceStr<unsigned short>* table = nullptr;
    const int count = GetComplianceStrs(&table);
    return CodeOfKey(table, count, key);
}

void CFile::ConvertCompliance(TPDFCompliance code, std::string& key) {
    const TComplianceStr<char>* table = nullptr;
    const int count = GetComplianceStrs(&table);
    const char* found = KeyOfCode(table, count, code);
    key = found != nullptr ? found : "unk";
}

void CFile::ConvertCompliance(TPDFCompliance code, ZAZ::CBasicString<unsigned short>& key) {
    static constexpr unsigned short kUnknown[] = {'u', 'n', 'k', 0};
    const TComplianceStr<unsigned short>* table = nullptr;
    const int count = GetComplianceStrs(&table);
    const unsigned short* found = KeyOfCode(table, count, code);
    key = found != nullptr ? found : kUnknown;
}

}  // namespace PDF
