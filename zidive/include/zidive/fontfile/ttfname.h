// The naming table (name), with the platform, encoding and name IDs the font
// tables share.
#pragma once

#include <cstdint>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bsestring.h"
#include "zidive/fontfile/ttftable.h"

namespace TTF {

class CTTF;

// Name IDs, platform IDs and platform-encoding pairs of the OpenType format.
enum NameId : std::int32_t {
    kCopyright = 0,
    kFontFamily = 1,
    kFontSubfamily = 2,
    kUniqueId = 3,
    kFullName = 4,
    kVersionString = 5,
    kPostScriptName = 6,
};

enum PlatformId : std::int32_t {
    kPlatformUnicode = 0,
    kPlatformMacintosh = 1,
    kPlatformIso = 2,  // also every unknown platform
    kPlatformWindows = 3,
};

// Platform ID in the low 16 bits, encoding ID in the high 16 bits.
enum PlatformEncoding : std::uint32_t {
    kMacintoshRoman = 1,
    kWindowsSymbol = 3,
    kWindowsUnicodeBmp = 0x00010003,
};

constexpr std::uint16_t kLanguageEnglishUs = 0x409;
constexpr std::uint16_t kLanguageMacEnglish = 0;

struct CNameRecord {
    std::uint16_t platformID = kPlatformWindows;
    std::uint16_t encodingID = 1;
    std::uint16_t languageID = 0;
    NameId nameID = kCopyright;
    std::uint16_t length = 0;  // in bytes, as in the file
    std::uint16_t offset = 0;  // recomputed on store
    // NUL-terminated; Macintosh records hold one Mac Roman code per unit,
    // ISO records of encodings 0 (ASCII) and 2 (ISO 8859-1) one byte per
    // unit, all others UTF-16 code units. Empty stands for no string.
    std::vector<unsigned short> string;

    const unsigned short* GetString() const { return string.empty() ? nullptr : string.data(); }
};

class CName : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    // The string of the first record with that name and platform in US
    // English (language 0x409 on every platform), or null.
    const unsigned short* GetName(NameId id, PlatformId platform) const;
    // Appends a record in US English (Macintosh: language 0, the text in Mac
    // Roman, 0xFF for a character it lacks). A null text adds nothing. The
    // bytes stay: drop them to have the table rebuilt.
    void AddName(PlatformEncoding pe, NameId id, const unsigned short* text);
    // The family, the style and the name a font is known by (its PostScript
    // name, else its family with a style other than Regular appended, else a
    // full name), and the other names it may be asked by, sorted and unique
    // apart from blanks. False when no font name was found.
    bool GetFontNames(ZAZ::CBasicString<unsigned short>& family, ZAZ::CBasicString<unsigned short>& style,
                      ZAZ::CBasicString<unsigned short>& fontName,
                      ZAZ::CStringArray<unsigned short*>& otherNames) const;

    std::uint16_t format = 0;
    std::uint16_t count = 0;  // the records held
    std::uint16_t stringOffset = 0;
    std::vector<CNameRecord> m_records;

private:
    void DropRecordsOutside();
    void ReadStrings();
    void WriteStrings(const std::vector<std::uint16_t>& offsets);
};

// The record's text as Unicode: Macintosh text is decoded from Mac Roman and
// ends at the first code without a Unicode value.
ZAZ::CBasicString<unsigned short> DecodeNameText(const CNameRecord& record);

// Comparator for qsort of unsigned short* texts, blanks skipped: -1, 0 or 1.
int compare_ignoring_spaces(const void* a, const void* b);

}  // namespace TTF
