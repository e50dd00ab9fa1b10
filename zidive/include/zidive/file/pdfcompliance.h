// Conformance levels: the PDF version a file has or must have and, for PDF/A,
// its part (1, 2 or 3) and conformance level (b, u or a).
//
// A TPDFCompliance code holds the version in its second byte (0x10 to 0x17 for
// 1.0 to 1.7, 0x20 for 2.0) and the PDF/A part and level in its low byte (0 for
// plain PDF); 0 means no conformance (unknown or unset). Codes are named by
// short lower-case keys ("pdf1.7", "pdfa-2u"), converted by
// PDF::CFile::ConvertCompliance, and shown by their display names ("PDF/A-2u").
#pragma once

#include <cstdint>
#include <string>

#include "radeze/bsecommon.h"
#include "radeze/bsestring.h"

using TPDFCompliance = std::uint32_t;

namespace PDF {

enum : TPDFCompliance {
    ePDFUnknown = 0,
    ePDF10 = 0x1000,
    ePDF11 = 0x1100,
    ePDF12 = 0x1200,
    ePDF13 = 0x1300,
    ePDF14 = 0x1400,
    ePDF15 = 0x1500,
    ePDF16 = 0x1600,
    ePDF17 = 0x1700,
    ePDF20 = 0x2000,
    ePDFA1b = 0x1401,
    ePDFA1a = 0x1402,
    ePDFA2b = 0x1701,
    ePDFA2u = 0x1702,
    ePDFA2a = 0x1703,
    ePDFA3b = 0x1711,
    ePDFA3u = 0x1712,
    ePDFA3a = 0x1713,
};

// One key of a conformance code, as 8-bit or UTF-16 text.
template <class C>
struct TComplianceStr {
    const C* key;
    TPDFCompliance code;
};

// The address of the key table for that text width, and its entry count (17):
// the plain versions 1.0 to 2.0, then the PDF/A levels in key order.
int GetComplianceStrs(const TComplianceStr<char>** table);
int GetComplianceStrs(const TComplianceStr<unsigned short>** table);

class CCompliance {
public:
    enum TPDFAConfLevel { eLevelNone = 0, eLevelB = 1, eLevelU = 2, eLevelA = 3 };

    // A code outside the table is kept as plain (not PDF/A).
    CCompliance(TPDFCompliance code = ePDFUnknown) { *this = code; }
    // 1.0 to 1.7 and 2.0; every other version gives code 0.
    CCompliance(ZAZ::CMajorMinorVersion version) { *this = version; }
    // A PDF/A part and level; a pair without a code gives code 0.
    CCompliance(int part, TPDFAConfLevel level) { SetCompliance(part, level); }

    CCompliance& operator=(TPDFCompliance code);
    CCompliance& operator=(ZAZ::CMajorMinorVersion version);
    void SetCompliance(int part, TPDFAConfLevel level);

    TPDFCompliance GetCode() const { return m_code; }
    bool IsPDFA() const { return m_bPDFA; }
    int GetPart() const { return m_part; }
    TPDFAConfLevel GetLevel() const { return m_level; }
    bool IsUnset() const { return m_code == ePDFUnknown; }

    // The version the conformance requires; 0.0 for code 0 and codes outside
    // the table.
    ZAZ::CMajorMinorVersion GetVersion() const;
    // Raises the conformance to the plain version when it requires less,
    // dropping any PDF/A part.
    void SetMinimalVersion(ZAZ::CMajorMinorVersion version);

    // Whether content of conformance `other` may go into a document of this
    // conformance.
    bool CanMergeWith(const CCompliance& other) const;
    // True when either is unset, else whether both require the same major
    // version.
    bool IsCompatibleWith(const CCompliance& other) const;
    // The conformance of a document combined from this one and `other`: equal
    // versions keep the higher PDF/A part and the lower level, different ones
    // the newer plain version.
    void MergeCompliance(const CCompliance& other);

    // Replaces text with the display name, or appends it; a code outside the
    // table leaves text unchanged.
    void GetDisplayName(std::string& text, bool append) const;
    void GetDisplayName(ZAZ::CBasicString<unsigned short>& text, bool append) const;

private:
    void SetPlain(TPDFCompliance code);

    TPDFCompliance m_code = ePDFUnknown;
    bool m_bPDFA = false;
    int m_part = 0;
    TPDFAConfLevel m_level = eLevelNone;
};

}  // namespace PDF
