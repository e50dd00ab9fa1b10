/*
 * Reads, writes and queries the name table of a TrueType font, whose records carry the family,
 * style and PostScript names. Loading reads all records first, drops those with an offset beyond
 * the table and then decodes the strings, each ended by a 0 unit; storing lays the strings out
 * afresh and updates the records to match. Strings stay in their platform's encoding, so Macintosh
 * ones hold byte codes until DecodeNameText turns them into Unicode. GetFontNames weighs the
 * records against each other by platform, language and kind to get one font name and a list of
 * alternatives.
 */
#include "zidive/fontfile/ttfname.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "fontfile/ttfdata.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfencoding.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

// The Mac Roman code of a Unicode value, or -1: U+00A0 is code 202, U+00AD
// falls back to the hyphen.
int EncodeMacRoman(unsigned short unicode) {
    return unicode != 0 ? PDF::CEncoding::m_macroman.Encode(unicode) : -1;
}

}  // namespace

namespace {

// The decoded strings of one name table stay below this many bytes in all:
// records may share their bytes in the file, so 65,535 records could each
// decode the whole table. Real tables hold some kilobytes.
constexpr std::size_t kMaxNameStringBytes = 16u << 20;

constexpr std::uint32_t kNameHeaderSize = 6;
constexpr std::uint32_t kNameRecordSize = 12;
// The strings must start at a 16-bit offset behind the records.
constexpr std::size_t kMaxStoredNameRecords = (0xFFFF - kNameHeaderSize) / kNameRecordSize;

bool IsMacintosh(const CNameRecord& record) {
    return record.platformID == kPlatformMacintosh;
}

// ISO encodings 0 (ASCII) and 2 (ISO 8859-1) and every Macintosh encoding
// take a byte per character; all others are UTF-16.
constexpr std::uint16_t kIsoAscii = 0;
constexpr std::uint16_t kIso8859_1 = 2;

bool IsEightBit(const CNameRecord& record) {
    return IsMacintosh(record) || (record.platformID == kPlatformIso &&
                                   (record.encodingID == kIsoAscii || record.encodingID == kIso8859_1));
}

}  // namespace

// An empty table gives false; any other gives true, even when no record survives. The old records
// are cleared first, so loading twice does not mix two tables.
bool CName::OnLoad(CTTF*) {
    m_records.clear();
    count = 0;
    if (m_nLength == 0) return false;
    m_nPos = 0;
    format = GetUShort();
    const std::uint16_t announced = GetUShort();
    stringOffset = GetUShort();
    // Records beyond the table's end cannot be read: reserve only for those
    // that fit.
    m_records.reserve(std::min<std::uint32_t>(announced, m_nLength / kNameRecordSize + 1));
    for (std::uint16_t i = 0; i < announced; ++i) {
        CNameRecord record;
        record.platformID = NormalisedPlatform(GetUShort());
        record.encodingID = GetUShort();
        record.languageID = GetUShort();
        record.nameID = static_cast<NameId>(GetUShort());
        record.length = GetUShort();
        record.offset = GetUShort();
        m_records.push_back(std::move(record));
        // Strings have to follow the records, so a table that ends with or before a record counts
        // as having no names and loses those already read. With 3 records and a length of 42, the
        // third ends at 6 + 3 * 12 = 42 and the list is emptied.
        if (m_nPos >= m_nLength) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid name table, no names.");
            m_records.clear();
            return true;
        }
    }
    DropRecordsOutside();
    ReadStrings();
    count = static_cast<std::uint16_t>(m_records.size());
    return true;
}

void CName::DropRecordsOutside() {
    // The offset counts from stringOffset, so this test is a coarse one. In a table of 100 bytes
    // with stringOffset 30, offset 80 passes although its string would start at 110; ReadStrings
    // leaves such a string empty.
    const auto outside = [this](const CNameRecord& record) { return record.offset >= m_nLength; };
    const auto kept = std::remove_if(m_records.begin(), m_records.end(), outside);
    if (kept == m_records.end()) return;
    CVRN_LOG_ERROR(sz_Zidive, "Name record offset points outside of name table.");
    m_records.erase(kept, m_records.end());
}

void CName::ReadStrings() {
    std::size_t decoded = 0;
    for (CNameRecord& record : m_records) {
        const std::uint32_t start = std::uint32_t{stringOffset} + record.offset;
        // Bytes past the table read as 0, which ends the text anyway: decode
        // only those present, so a string costs no more than the table holds.
        const std::uint32_t present = start < m_nLength ? m_nLength - start : 0;
        // A UTF-16 string of 20 bytes that starts at byte 90 of a 100-byte table yields 10 bytes,
        // hence 5 units and the terminator. The record's length stays 20, and WriteStrings fills
        // the difference.
        const std::uint32_t bytes = std::min<std::uint32_t>(record.length, present);
        const std::uint32_t units = IsEightBit(record) ? bytes : bytes / 2;
        decoded += bytes;
        // Once the sum passes the limit it stays above it, so every later record gets just the
        // terminator. The sum cannot wrap: 65,535 records of 65,535 bytes make 4,294,836,225,
        // which is below 2^32.
        if (decoded > kMaxNameStringBytes) {
            CVRN_LOG_ERROR(sz_Zidive, "Name table strings exceed {} bytes; the rest are left empty.",
                           static_cast<unsigned long>(kMaxNameStringBytes));
            record.string.assign(1, 0);
            continue;
        }
        record.string.resize(units + 1);
        m_nPos = start;
        for (std::uint32_t i = 0; i < units; ++i)
            record.string[i] = IsEightBit(record) ? static_cast<unsigned short>(GetByte()) : GetUShort();
        record.string[units] = 0;
    }
}

bool CName::OnStore(CTTF*) {
    if (m_records.size() > kMaxStoredNameRecords) {
        CVRN_LOG_ERROR(sz_Zidive, "Name table holds too many records; {} are left out.",
                       static_cast<unsigned long>(m_records.size() - kMaxStoredNameRecords));
        m_records.resize(kMaxStoredNameRecords);
    }
    count = static_cast<std::uint16_t>(m_records.size());
    // With the most records allowed, 5,460, this is 6 + 12 * 5,460 = 65,526; one record more would
    // give 65,538 and no longer fit 16 bits.
    stringOffset = static_cast<std::uint16_t>(kNameHeaderSize + kNameRecordSize * count);
    // Offsets are the running sum of the lengths. When that passes what a
    // 16-bit offset reaches, records with equal bytes share them instead.
    std::vector<std::uint16_t> offsets(count);
    std::uint32_t storage = 0;
    for (int i = 0; i < count; ++i) storage += m_records[i].length;
    // Lengths of 40,000, 40,000 and 100, the first two with equal text, sum to 80,100 and turn
    // sharing on. The offsets become 0, 0 and 40,000, and 40,100 bytes are stored.
    const bool share = storage > 0xFFFF;
    std::map<std::pair<bool, std::vector<unsigned short>>, std::uint16_t> written;
    storage = 0;
    for (int i = 0; i < count; ++i) {
        CNameRecord& record = m_records[i];
        if (share) {
            // The key holds the unit width beside the text, as equal units take one byte each in
            // one encoding and two in another. The value is the index of the last record that laid
            // out this text; a different length, possible for a cut-off string, gets bytes of its
            // own.
            auto [place, added] = written.try_emplace({IsEightBit(record), record.string}, 0);
            if (!added && m_records[place->second].length == record.length) {
                offsets[i] = m_records[place->second].offset;
                record.offset = offsets[i];
                continue;
            }
            place->second = static_cast<std::uint16_t>(i);
        }
        // Reached only with sharing on, since otherwise the whole sum fits. The record keeps its
        // text but loses its length, and later, shorter strings may still find room.
        if (storage + record.length > 0xFFFF) {
            CVRN_LOG_ERROR(sz_Zidive, "Name table strings exceed 65535 bytes; name {} is written empty.",
                           static_cast<int>(record.nameID));
            record.length = 0;
        }
        record.offset = static_cast<std::uint16_t>(storage);
        offsets[i] = record.offset;
        storage += record.length;
    }
    StartStore(*this, stringOffset + storage);
    PutUShort(format);
    PutUShort(count);
    PutUShort(stringOffset);
    for (int i = 0; i < count; ++i) {
        const CNameRecord& record = m_records[i];
        PutUShort(record.platformID);
        PutUShort(record.encodingID);
        PutUShort(record.languageID);
        PutUShort(static_cast<std::uint16_t>(record.nameID));
        PutUShort(record.length);
        PutUShort(record.offset);
    }
    WriteStrings(offsets);
    return true;
}

void CName::WriteStrings(const std::vector<std::uint16_t>& offsets) {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const CNameRecord& record = m_records[i];
        // Records that share an offset write the same bytes to the same place again, which changes
        // nothing.
        m_nPos = std::uint32_t{stringOffset} + offsets[i];
        const std::size_t units = IsEightBit(record) ? record.length : record.length / 2u;
        // A string shorter than its length (cut off by the table's end) is
        // padded with zeros, as it read.
        for (std::size_t u = 0; u < units; ++u) {
            const unsigned short unit = u + 1 < record.string.size() ? record.string[u] : 0;
            if (IsEightBit(record)) {
                PutByte(static_cast<unsigned char>(unit));
            } else {
                PutUShort(unit);
            }
        }
    }
}

// The first match in table order wins. The text comes back as stored, so that of a Macintosh
// record is in byte codes and needs DecodeNameText to become Unicode.
const unsigned short* CName::GetName(NameId id, PlatformId platform) const {
    for (const CNameRecord& record : m_records) {
        if (record.nameID == id && record.platformID == platform && record.languageID == kLanguageEnglishUs)
            return record.GetString();
    }
    return nullptr;
}

void CName::AddName(PlatformEncoding pe, NameId id, const unsigned short* text) {
    if (!text) return;
    const std::size_t n = zaz_wcslen(text);
    CNameRecord record;
    // The low half of pe is the platform and the high half the encoding: 0x00010003 gives platform
    // 3, encoding 1.
    record.platformID = static_cast<std::uint16_t>(pe & 0xFFFF);
    record.encodingID = static_cast<std::uint16_t>(pe >> 16);
    record.nameID = id;
    record.string.assign(text, text + n + 1);
    if (IsMacintosh(record)) {
        record.languageID = kLanguageMacEnglish;
        record.length = static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
        for (std::size_t i = 0; i < n; ++i)
            record.string[i] = static_cast<unsigned short>(EncodeMacRoman(record.string[i]));
    } else {
        record.languageID = record.platformID == kPlatformWindows ? kLanguageEnglishUs : 0;
        // The cap of 0xFFFE is even, so no UTF-16 unit is split. The record keeps the whole text;
        // WriteStrings stops at the length.
        record.length = static_cast<std::uint16_t>(std::min<std::size_t>(2 * n, 0xFFFE));
    }
    m_records.push_back(std::move(record));
    count = static_cast<std::uint16_t>(std::min<std::size_t>(m_records.size(), 0xFFFF));
}

namespace {

using CText = ZAZ::CBasicString<unsigned short>;

const unsigned short kRegular[] = {'R', 'e', 'g', 'u', 'l', 'a', 'r', 0};
const unsigned short kNormal[] = {'N', 'o', 'r', 'm', 'a', 'l', 0};

bool TakesPartInFontNames(const CNameRecord& record) {
    switch (record.platformID) {
        case kPlatformMacintosh:
            // DecodeNameText maps codes through the Mac Roman table, which fits Macintosh encoding
            // 0 and not the other scripts.
            return record.encodingID == 0;
        case kPlatformUnicode:
            return true;
        case kPlatformWindows:
            return record.encodingID <= 1;
        default:
            return false;
    }
}

bool HasPreferredLanguage(const CNameRecord& record) {
    return record.languageID ==
           (record.platformID == kPlatformWindows ? kLanguageEnglishUs : kLanguageMacEnglish);
}

bool IsText(const CText& text, const unsigned short* expected) {
    return zaz_wcscmp(text, expected) == 0;
}

void RemoveRepeatedNames(const CText& fontName, ZAZ::CStringArray<unsigned short*>& names) {
    std::qsort(names.begin(), static_cast<std::size_t>(names.size()), sizeof(unsigned short*),
               compare_ignoring_spaces);
    // Sorting has put equal names side by side, so comparing neighbours finds all repeats and the
    // last of each run stays. After a deletion the next name moves to i, hence no step. "A B",
    // "AB", "C" with font name "C" leaves "AB".
    for (int i = 0; i < names.size();) {
        const bool repeated = (i + 1 < names.size() && CompareIgnoringSpaces(names[i], names[i + 1]) == 0) ||
                              CompareIgnoringSpaces(names[i], fontName) == 0;
        if (repeated) {
            names.Delete(i);
        } else {
            ++i;
        }
    }
}

}  // namespace

CText DecodeNameText(const CNameRecord& record) {
    CText text;
    if (record.string.empty()) return text;
    if (!IsMacintosh(record)) return CText(record.string.data());
    // A code without a Unicode value ends the text like a 0 unit.
    for (const unsigned short* unit = record.string.data(); *unit != 0 && *unit < 256; ++unit) {
        unsigned short unicode = 0;
        if (PDF::CEncoding::m_macroman.GetUnicodes(*unit, &unicode, 1) == 0) break;
        text += unicode;
    }
    return text;
}

bool CName::GetFontNames(CText& family, CText& style, CText& fontName,
                         ZAZ::CStringArray<unsigned short*>& otherNames) const {
    family.Clear();
    style.Clear();
    fontName.Clear();
    otherNames.Clear();
    std::vector<const CNameRecord*> records;
    for (const CNameRecord& record : m_records) {
        if (TakesPartInFontNames(record)) records.push_back(&record);
    }
    // The style is settled before the family names are read, because it is appended to them below.
    // The first non-empty one in the preferred language ends the search; without one, the last
    // subfamily record decides.
    for (const CNameRecord* record : records) {
        if (record->nameID != kFontSubfamily) continue;
        style = DecodeNameText(*record);
        if (!style.empty() && HasPreferredLanguage(*record)) break;
    }
    for (const CNameRecord* record : records) {
        if (record->nameID != kPostScriptName) continue;
        const CText text = DecodeNameText(*record);
        if (text.empty()) continue;
        if (fontName.empty() && HasPreferredLanguage(*record)) {
            fontName = text;
        } else {
            otherNames.Add(text);
        }
    }
    const bool plainStyle = style.empty() || IsText(style, kRegular) || IsText(style, kNormal);
    for (const CNameRecord* record : records) {
        if (record->nameID != kFontFamily && record->nameID != kFullName) continue;
        CText text = DecodeNameText(*record);
        if (text.empty()) continue;
        if (record->nameID == kFullName) {
            otherNames.Add(text);
            continue;
        }
        const bool preferred = HasPreferredLanguage(*record);
        // The family is taken before the style is appended: "Foo" with style "Bold" gives family
        // "Foo" and the name "Foo,Bold", while a plain style leaves "Foo" for both.
        if (family.empty() && preferred) family = text;
        if (!plainStyle) {
            text += static_cast<unsigned short>(',');
            text += style;
        }
        if (fontName.empty() && preferred) {
            fontName = text;
        } else {
            otherNames.Add(text);
        }
    }
    RemoveRepeatedNames(fontName, otherNames);
    // Without a name in the preferred language, the first alternative in sort order is promoted.
    // It leaves the list, so that the font name is not among its own alternatives.
    if (fontName.empty() && otherNames.size() > 0) {
        fontName = otherNames[0];
        otherNames.Delete(0);
    }
    return !fontName.empty();
}

// Callback for qsort, which passes the addresses of the array's elements. The elements are string
// pointers themselves, hence the extra dereference.
int compare_ignoring_spaces(const void* a, const void* b) {
    const int difference = CompareIgnoringSpaces(*static_cast<const unsigned short* const*>(a),
                                                 *static_cast<const unsigned short* const*>(b));
    return ThreeWay(difference, 0);
}

}  // namespace TTF
