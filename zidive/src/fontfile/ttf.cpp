#include "zidive/fontfile/ttf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestringutils.h"
#include "zidive/object/pdfencoding.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

template <class T>
int ThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The Mac Roman code of a Unicode value, or -1: U+00A0 is code 202, U+00AD
// falls back to the hyphen.
int EncodeMacRoman(unsigned short unicode) {
    return unicode != 0 ? PDF::CEncoding::m_macroman.Encode(unicode) : -1;
}

}  // namespace

// --- CTable ---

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
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nPos = 0;
    m_nLength = 0;
}

void CTable::Clear() {
    std::free(m_pData);
    Init();
}

void CTable::Alloc(std::uint32_t n) {
    if (n == m_nLength) return;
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

int CTable::GetByte() {
    if (m_nPos < m_nLength) return m_pData[m_nPos++];
    if (m_nPos != kPastEnd) {
        CVRN_LOG_ERROR(sz_Zidive, "GetByte() beyond table length");
        m_nPos = kPastEnd;
    }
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

// --- head, hhea, vhea, maxp, OS/2 ---

namespace {

std::int16_t GetShort(CTable& table) {
    return static_cast<std::int16_t>(table.GetUShort());
}

void PutShort(CTable& table, std::int16_t value) {
    table.PutUShort(static_cast<std::uint16_t>(value));
}

void GetBytes(CTable& table, unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(table.GetByte());
}

void PutBytes(CTable& table, const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) table.PutByte(bytes[i]);
}

// Replaces the table's bytes by `size` zero bytes to be written from the
// start.
void StartStore(CTable& table, std::uint32_t size) {
    table.Alloc(0);
    table.Alloc(size);
    table.m_nPos = 0;
}

}  // namespace

bool CHead::OnLoad(CTTF*) {
    if (m_nLength == 0) {
        unitsPerEm = 0;
        return false;
    }
    m_nPos = 0;
    version = GetULong();
    fontRevision = GetULong();
    checkSumAdjustment = GetULong();
    magicNumber = GetULong();
    flags = GetUShort();
    unitsPerEm = GetUShort();
    for (std::uint32_t& half : created) half = GetULong();
    for (std::uint32_t& half : modified) half = GetULong();
    xMin = GetShort(*this);
    yMin = GetShort(*this);
    xMax = GetShort(*this);
    yMax = GetShort(*this);
    macStyle = GetUShort();
    lowestRecPPEM = GetUShort();
    fontDirectionHint = GetShort(*this);
    indexToLocFormat = GetShort(*this);
    glyphDataFormat = GetShort(*this);
    return true;
}

bool CHead::OnStore(CTTF*) {
    StartStore(*this, 54);
    PutULong(version);
    PutULong(fontRevision);
    PutULong(checkSumAdjustment);
    PutULong(magicNumber);
    PutUShort(flags);
    PutUShort(unitsPerEm);
    for (std::uint32_t half : created) PutULong(half);
    for (std::uint32_t half : modified) PutULong(half);
    PutShort(*this, xMin);
    PutShort(*this, yMin);
    PutShort(*this, xMax);
    PutShort(*this, yMax);
    PutUShort(macStyle);
    PutUShort(lowestRecPPEM);
    PutShort(*this, fontDirectionHint);
    PutShort(*this, indexToLocFormat);
    PutShort(*this, glyphDataFormat);
    return true;
}

bool CMetricsHeader::OnLoad(CTTF*) {
    if (m_nLength == 0) {
        numberOfHMetrics = 0;
        return false;
    }
    m_nPos = 0;
    version = GetULong();
    for (std::int16_t* field : {&ascender, &descender, &lineGap}) *field = GetShort(*this);
    advanceWidthMax = GetUShort();
    for (std::int16_t* field :
         {&minLeftSideBearing, &minRightSideBearing, &xMaxExtent, &caretSlopeRise, &caretSlopeRun,
          &caretOffset, &reserved[0], &reserved[1], &reserved[2], &reserved[3], &metricDataFormat})
        *field = GetShort(*this);
    numberOfHMetrics = GetUShort();
    return true;
}

bool CMetricsHeader::OnStore(CTTF*) {
    StartStore(*this, 36);
    PutULong(version);
    for (std::int16_t field : {ascender, descender, lineGap}) PutShort(*this, field);
    PutUShort(advanceWidthMax);
    for (std::int16_t field :
         {minLeftSideBearing, minRightSideBearing, xMaxExtent, caretSlopeRise, caretSlopeRun, caretOffset,
          reserved[0], reserved[1], reserved[2], reserved[3], metricDataFormat})
        PutShort(*this, field);
    PutUShort(numberOfHMetrics);
    return true;
}

bool Cvhea::OnStore(CTTF* font) {
    if (numberOfHMetrics != 0) return CMetricsHeader::OnStore(font);
    Clear();
    return false;
}

bool Cmaxp::OnLoad(CTTF*) {
    if (m_nLength == 0) {
        numGlyphs = 0;
        return false;
    }
    m_nPos = 0;
    version = GetULong();
    numGlyphs = GetUShort();
    if (version == kVersion05) return true;
    if (version != kVersion10) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid maxp version {:#08X}.", version);
        // A short table with a version up to 1.0 (signed) is taken as 0.5.
        if (m_nLength < 32 && static_cast<std::int32_t>(version) <= static_cast<std::int32_t>(kVersion10)) {
            version = kVersion05;
            return true;
        }
        version = kVersion10;
    }
    for (std::uint16_t* field :
         {&maxPoints, &maxContours, &maxCompositePoints, &maxCompositeContours, &maxZones, &maxTwilightPoints,
          &maxStorage, &maxFunctionDefs, &maxInstructionDefs, &maxStackElements, &maxSizeOfInstructions,
          &maxComponentElements, &maxComponentDepth})
        *field = GetUShort();
    return true;
}

bool Cmaxp::OnStore(CTTF*) {
    const bool full = version == kVersion10;
    StartStore(*this, full ? 32 : 6);
    PutULong(version);
    PutUShort(numGlyphs);
    if (!full) return true;
    for (std::uint16_t field :
         {maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones, maxTwilightPoints,
          maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements, maxSizeOfInstructions,
          maxComponentElements, maxComponentDepth})
        PutUShort(field);
    return true;
}

namespace {

// OS/2 table lengths: fields after the first 68 bytes come in groups that
// tables of versions 0, 1 and 2 to 4 end after.
constexpr std::uint32_t kOs2Version0Length = 78;
constexpr std::uint32_t kOs2Version1Length = 86;
constexpr std::uint32_t kOs2Version2Length = 96;

}  // namespace

bool COS_2::OnLoad(CTTF*) {
    if (m_nLength == 0) return false;
    m_nPos = 0;
    version = GetUShort();
    xAvgCharWidth = GetShort(*this);
    usWeightClass = GetUShort();
    usWidthClass = GetUShort();
    fsType = GetUShort();
    for (std::int16_t* field : {&ySubscriptXSize, &ySubscriptYSize, &ySubscriptXOffset, &ySubscriptYOffset,
                                &ySuperscriptXSize, &ySuperscriptYSize, &ySuperscriptXOffset,
                                &ySuperscriptYOffset, &yStrikeoutSize, &yStrikeoutPosition, &sFamilyClass})
        *field = GetShort(*this);
    GetBytes(*this, panose, sizeof panose);
    for (std::uint32_t* field : {&ulUnicodeRange1, &ulUnicodeRange2, &ulUnicodeRange3, &ulUnicodeRange4})
        *field = GetULong();
    GetBytes(*this, achVendID, sizeof achVendID);
    fsSelection = GetUShort();
    usFirstCharIndex = GetUShort();
    usLastCharIndex = GetUShort();
    sTypoAscender = sTypoDescender = sTypoLineGap = sxHeight = sCapHeight = 0;
    usWinAscent = usWinDescent = usDefaultChar = usBreakChar = usMaxContext = 0;
    ulCodePageRange1 = ulCodePageRange2 = 0;
    if (m_nLength >= kOs2Version0Length) {
        sTypoAscender = GetShort(*this);
        sTypoDescender = GetShort(*this);
        sTypoLineGap = GetShort(*this);
        usWinAscent = GetUShort();
        usWinDescent = GetUShort();
    }
    if (m_nLength >= kOs2Version1Length) {
        ulCodePageRange1 = GetULong();
        ulCodePageRange2 = GetULong();
    }
    if (m_nLength >= kOs2Version2Length) {
        sxHeight = GetShort(*this);
        sCapHeight = GetShort(*this);
        usDefaultChar = GetUShort();
        usBreakChar = GetUShort();
        usMaxContext = GetUShort();
    }
    return true;
}

bool COS_2::OnStore(CTTF*) {
    const std::uint32_t size =
        version == 0 ? kOs2Version0Length : (version == 1 ? kOs2Version1Length : kOs2Version2Length);
    StartStore(*this, size);
    PutUShort(version);
    PutShort(*this, xAvgCharWidth);
    PutUShort(usWeightClass);
    PutUShort(usWidthClass);
    PutUShort(fsType);
    for (std::int16_t field : {ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset,
                               ySuperscriptXSize, ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset,
                               yStrikeoutSize, yStrikeoutPosition, sFamilyClass})
        PutShort(*this, field);
    PutBytes(*this, panose, sizeof panose);
    for (std::uint32_t field : {ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4})
        PutULong(field);
    PutBytes(*this, achVendID, sizeof achVendID);
    PutUShort(fsSelection);
    PutUShort(usFirstCharIndex);
    PutUShort(usLastCharIndex);
    PutShort(*this, sTypoAscender);
    PutShort(*this, sTypoDescender);
    PutShort(*this, sTypoLineGap);
    PutUShort(usWinAscent);
    PutUShort(usWinDescent);
    if (size < kOs2Version1Length) return true;
    PutULong(ulCodePageRange1);
    PutULong(ulCodePageRange2);
    if (size < kOs2Version2Length) return true;
    PutShort(*this, sxHeight);
    PutShort(*this, sCapHeight);
    PutUShort(usDefaultChar);
    PutUShort(usBreakChar);
    PutUShort(usMaxContext);
    return true;
}

// --- hmtx, vmtx ---

CMetricTable::~CMetricTable() {
    std::free(m_pEntries);
}

void CMetricTable::SetSize(int n) {
    if (n <= 0) {
        std::free(m_pEntries);
        m_pEntries = nullptr;
        m_nEntries = 0;
        return;
    }
    auto* entries =
        static_cast<CMetric*>(std::realloc(m_pEntries, sizeof(CMetric) * static_cast<std::size_t>(n)));
    if (!entries) ZAZ::ThrowMemoryAllocateError();
    if (n > m_nEntries) std::fill(entries + m_nEntries, entries + n, CMetric{});
    m_pEntries = entries;
    m_nEntries = n;
}

bool CMetricTable::OnLoad(CTTF* font) {
    SetSize(0);
    if (m_nLength == 0) return false;
    SetSize(font->m_maxp.numGlyphs);
    const int longMetrics = UsableLongMetrics(*font, m_nEntries);
    SetLongMetrics(*font, static_cast<std::uint16_t>(longMetrics));
    if (longMetrics > 0) ReadEntries(longMetrics);
    return true;
}

void CMetricTable::ReadEntries(int longMetrics) {
    m_nPos = 0;
    CMetric last;
    int i = 0;
    for (; i < longMetrics && m_nPos < m_nLength; ++i) {
        last.advance = GetUShort();
        last.sideBearing = GetShort(*this);
        m_pEntries[i] = last;
    }
    for (; i < m_nEntries; ++i) {
        if (m_nPos < m_nLength) last.sideBearing = GetShort(*this);
        m_pEntries[i] = last;
    }
}

bool CMetricTable::OnStore(CTTF* font) {
    const int numGlyphs = font->m_maxp.numGlyphs;
    const int longMetrics = UsableLongMetrics(*font, numGlyphs);
    StartStore(*this, static_cast<std::uint32_t>(2 * (longMetrics + numGlyphs)));
    for (int i = 0; i < numGlyphs; ++i) {
        // Glyphs beyond the entries held (maxp raised without SetSize) get 0.
        const CMetric entry = i < m_nEntries ? m_pEntries[i] : CMetric{};
        if (i < longMetrics) PutUShort(entry.advance);
        PutShort(*this, entry.sideBearing);
    }
    return true;
}

std::uint16_t Chmtx::GetLongMetrics(const CTTF& font) const {
    return font.m_hhea.numberOfHMetrics;
}

void Chmtx::SetLongMetrics(CTTF&, std::uint16_t) const {}

int Chmtx::UsableLongMetrics(const CTTF& font, int numGlyphs) const {
    return std::clamp<int>(GetLongMetrics(font), std::min(1, numGlyphs), numGlyphs);
}

std::uint16_t Cvmtx::GetLongMetrics(const CTTF& font) const {
    return font.m_vhea.numberOfHMetrics;
}

void Cvmtx::SetLongMetrics(CTTF& font, std::uint16_t count) const {
    font.m_vhea.numberOfHMetrics = count;
}

int Cvmtx::UsableLongMetrics(const CTTF& font, int numGlyphs) const {
    return std::min<int>(GetLongMetrics(font), numGlyphs);
}

// --- name ---

namespace {

// The decoded strings of one name table stay below this many bytes in all:
// records may share their bytes in the file, so 65,535 records could each
// decode the whole table. Real tables hold some kilobytes.
constexpr std::size_t kMaxNameStringBytes = 16u << 20;

constexpr std::uint32_t kNameHeaderSize = 6;
constexpr std::uint32_t kNameRecordSize = 12;
// The strings must start at a 16-bit offset behind the records.
constexpr std::size_t kMaxStoredNameRecords = (0xFFFF - kNameHeaderSize) / kNameRecordSize;

std::uint16_t NormalisedPlatform(std::uint16_t platform) {
    return platform == kPlatformUnicode || platform == kPlatformMacintosh || platform == kPlatformWindows
               ? platform
               : static_cast<std::uint16_t>(kPlatformIso);
}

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
        const std::uint32_t bytes = std::min<std::uint32_t>(record.length, present);
        const std::uint32_t units = IsEightBit(record) ? bytes : bytes / 2;
        decoded += bytes;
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
    stringOffset = static_cast<std::uint16_t>(kNameHeaderSize + kNameRecordSize * count);
    // Offsets are the running sum of the lengths. When that passes what a
    // 16-bit offset reaches, records with equal bytes share them instead.
    std::vector<std::uint16_t> offsets(count);
    std::uint32_t storage = 0;
    for (int i = 0; i < count; ++i) storage += m_records[i].length;
    const bool share = storage > 0xFFFF;
    std::map<std::pair<bool, std::vector<unsigned short>>, std::uint16_t> written;
    storage = 0;
    for (int i = 0; i < count; ++i) {
        CNameRecord& record = m_records[i];
        if (share) {
            auto [place, added] = written.try_emplace({IsEightBit(record), record.string}, 0);
            if (!added && m_records[place->second].length == record.length) {
                offsets[i] = m_records[place->second].offset;
                record.offset = offsets[i];
                continue;
            }
            place->second = static_cast<std::uint16_t>(i);
        }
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

// The record's text as Unicode.
CText Decode(const CNameRecord& record) {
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

bool IsText(const CText& text, const unsigned short* expected) {
    return zaz_wcscmp(text, expected) == 0;
}

int CompareIgnoringSpaces(const unsigned short* a, const unsigned short* b) {
    return ZAZ::CStringTraits<unsigned short>::CompareIgnoringSpaces(a, b);
}

void RemoveRepeatedNames(const CText& fontName, ZAZ::CStringArray<unsigned short*>& names) {
    std::qsort(names.begin(), static_cast<std::size_t>(names.size()), sizeof(unsigned short*),
               compare_ignoring_spaces);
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
    for (const CNameRecord* record : records) {
        if (record->nameID != kFontSubfamily) continue;
        style = Decode(*record);
        if (!style.empty() && HasPreferredLanguage(*record)) break;
    }
    for (const CNameRecord* record : records) {
        if (record->nameID != kPostScriptName) continue;
        const CText text = Decode(*record);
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
        CText text = Decode(*record);
        if (text.empty()) continue;
        if (record->nameID == kFullName) {
            otherNames.Add(text);
            continue;
        }
        const bool preferred = HasPreferredLanguage(*record);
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
    if (fontName.empty() && otherNames.size() > 0) {
        fontName = otherNames[0];
        otherNames.Delete(0);
    }
    return !fontName.empty();
}

// --- cmap ---

namespace {

constexpr std::uint32_t kCMapHeaderSize = 4;
constexpr std::uint32_t kCMapRecordSize = 8;
// A subtable's length is a 16-bit field: larger ones cannot be written.
constexpr std::uint64_t kMaxSubtableLength = 0xFFFF;

std::uint16_t At(const std::vector<std::uint16_t>& words, std::size_t i) {
    return i < words.size() ? words[i] : 0;
}

// Bytes of a subtable of a writable format as the record's fields give it, or
// 0 for any other format.
std::uint64_t SubtableLength(const CEncodingRecord& record) {
    switch (record.format) {
        case 0:
            return 262;
        case 2:
            return 6 + 2 * (256 + 4 * std::uint64_t{record.subHeaderCount} + record.glyphCount);
        case 4:
            return 16 + 2 * (2 * std::uint64_t{record.segCountX2} + record.glyphCount);
        case 6:
            return 10 + 2 * std::uint64_t{record.glyphCount};
        default:
            return 0;
    }
}

using CKeptSubtable = std::shared_ptr<const std::vector<unsigned char>>;

// Where the 32-bit length of a subtable of a format not modelled stands, or 0
// for a format not kept.
std::uint32_t KeptLengthOffset(std::uint16_t format) {
    switch (format) {
        case 8:
        case 10:
        case 12:
        case 13:
            return 4;
        case 14:
            return 2;
        default:
            return 0;
    }
}

// The bytes of the subtable at offset when its format is kept and it lies
// within the table, else null; subtables already kept are shared.
CKeptSubtable KeepSubtable(const CTable& table, std::uint32_t offset, std::uint16_t format,
                           std::map<std::uint32_t, CKeptSubtable>& kept) {
    const std::uint32_t lengthAt = KeptLengthOffset(format);
    if (lengthAt == 0) return nullptr;
    if (const auto found = kept.find(offset); found != kept.end()) return found->second;
    const std::uint64_t present = table.m_nLength - std::uint64_t{offset};
    if (present < lengthAt + 4) return nullptr;
    const unsigned char* p = table.m_pData + offset + lengthAt;
    const std::uint32_t length =
        std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    if (length < lengthAt + 4 || length > present) {
        CVRN_LOG_ERROR(sz_Zidive, "Format {:d} cmap of {} bytes reaches past the table.", unsigned{format},
                       length);
        return nullptr;
    }
    const unsigned char* start = table.m_pData + offset;
    CKeptSubtable bytes = std::make_shared<const std::vector<unsigned char>>(start, start + length);
    kept.emplace(offset, bytes);
    return bytes;
}

// The largest power of two not above n (n >= 1), and its base-2 logarithm.
std::pair<unsigned, unsigned> PowerBelow(unsigned n) {
    unsigned power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    return {power, log};
}

}  // namespace

void CEncodingRecord::Clear() {
    for (auto* words : {&glyphIdArray, &subHeaderKeys, &endCode, &startCode, &idDelta, &idRangeOffset})
        std::vector<std::uint16_t>().swap(*words);
    std::vector<CSubHeader>().swap(subHeaders);
    kept.reset();
}

bool CCMap::OnLoad(CTTF*) {
    m_records.clear();
    numTables = 0;
    if (m_nLength == 0) return false;
    m_nPos = 0;
    version = GetUShort();
    const std::uint16_t announced = GetUShort();
    m_records.reserve(std::min<std::uint32_t>(announced, m_nLength / kCMapRecordSize + 1));
    bool outside = false;
    for (std::uint16_t i = 0; i < announced; ++i) {
        CEncodingRecord record;
        record.platformID = NormalisedPlatform(GetUShort());
        record.encodingID = GetUShort();
        record.offset = GetULong();
        if (m_nPos >= m_nLength) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid cmap table, no cmaps.");
            m_records.clear();
            return true;
        }
        // 64 bits: an offset near 4 GB must not wrap into the table.
        if (std::uint64_t{record.offset} + 2 >= m_nLength) {
            outside = true;
            continue;
        }
        m_records.push_back(std::move(record));
    }
    if (outside) CVRN_LOG_ERROR(sz_Zidive, "Encoding offset points outside of cmap table.");
    std::map<std::uint32_t, CKeptSubtable> kept;
    for (CEncodingRecord& record : m_records) {
        ReadSubtable(record);
        record.kept = KeepSubtable(*this, record.offset, record.format, kept);
    }
    numTables = static_cast<std::uint16_t>(m_records.size());
    return true;
}

void CCMap::ReadWords(std::vector<std::uint16_t>& words, std::size_t count) {
    words.assign(count, 0);
    for (std::uint16_t& word : words) word = GetUShort();
}

void CCMap::ReadSubtable(CEncodingRecord& record) {
    m_nPos = record.offset;
    record.format = GetUShort();
    if (record.format != 0 && record.format != 2 && record.format != 4 && record.format != 6) return;
    record.length = GetUShort();
    record.language = GetUShort();
    switch (record.format) {
        case 0:
            record.glyphIdArray.resize(256);
            for (std::uint16_t& glyph : record.glyphIdArray) glyph = static_cast<std::uint16_t>(GetByte());
            break;
        case 2:
            ReadFormat2(record);
            break;
        case 4:
            ReadFormat4(record);
            break;
        case 6:
            record.firstCode = GetUShort();
            record.glyphCount = GetUShort();
            ReadWords(record.glyphIdArray, record.glyphCount);
            break;
    }
}

void CCMap::ReadFormat2(CEncodingRecord& record) {
    ReadWords(record.subHeaderKeys, 256);
    const std::uint16_t largestKey =
        *std::max_element(record.subHeaderKeys.begin(), record.subHeaderKeys.end());
    const int count = largestKey / 8 + 1;
    const std::int64_t used = std::int64_t{m_nPos} - record.offset;
    if (used + 8 * count >= record.length) {
        record.subHeaderCount = 0;
        return;
    }
    record.subHeaderCount = static_cast<std::uint16_t>(count);
    record.subHeaders.resize(count);
    int glyphs = 0;
    for (int i = 0; i < count; ++i) {
        CEncodingRecord::CSubHeader& header = record.subHeaders[i];
        header.firstCode = GetUShort();
        header.entryCount = GetUShort();
        header.idDelta = static_cast<std::int16_t>(GetUShort());
        header.idRangeOffset = GetUShort();
        // One past the last glyph-array entry this subheader reaches.
        glyphs = std::max(glyphs, (header.idRangeOffset - 2 - (8 * (count - i) - 8)) / 2 + header.entryCount);
    }
    const std::int64_t wordsLeft = (std::int64_t{record.length} - (std::int64_t{m_nPos} - record.offset)) / 2;
    if (glyphs > wordsLeft) return;
    record.glyphCount = static_cast<std::uint16_t>(glyphs);
    ReadWords(record.glyphIdArray, record.glyphCount);
}

void CCMap::ReadFormat4(CEncodingRecord& record) {
    record.segCountX2 = GetUShort();
    record.searchRange = GetUShort();
    record.entrySelector = GetUShort();
    record.rangeShift = GetUShort();
    std::size_t segments = record.segCountX2 / 2;
    ReadWords(record.endCode, segments);
    record.reservedPad = GetUShort();
    record.startCode.assign(segments, 0);
    for (std::size_t i = 0; i < segments; ++i) {
        if (m_nPos >= m_nLength) {
            segments = i;
            record.segCountX2 = static_cast<std::uint16_t>(2 * i);
            break;
        }
        record.startCode[i] = GetUShort();
    }
    ReadWords(record.idDelta, segments);
    ReadWords(record.idRangeOffset, segments);
    // Each array has room for the closing segment 0xFFFF, which is added
    // unless 32,767 segments leave no room for it.
    for (auto* words : {&record.endCode, &record.startCode, &record.idDelta, &record.idRangeOffset})
        words->resize(segments + 1);
    if (segments > 0 && record.endCode[segments - 1] != 0xFFFF && record.segCountX2 < 0xFFFE) {
        record.endCode[segments] = record.startCode[segments] = 0xFFFF;
        record.idDelta[segments] = 1;
        record.idRangeOffset[segments] = 0;
        record.segCountX2 = static_cast<std::uint16_t>(record.segCountX2 + 2);
    }
    const std::int64_t position = m_nPos == kPastEnd ? m_nLength : m_nPos;
    const std::int64_t left = std::min<std::int64_t>(std::int64_t{record.offset} + record.length - position,
                                                     std::int64_t{m_nLength} - position);
    record.glyphCount = static_cast<std::uint16_t>(std::max<std::int64_t>(0, left) / 2);
    ReadWords(record.glyphIdArray, record.glyphCount);
}

namespace {

// Sets the length of a record of a modelled format (0: not written); false
// when the record is not written.
bool PrepareRecord(CEncodingRecord& record) {
    if (record.kept) return true;
    const std::uint64_t length = SubtableLength(record);
    if (length == 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Unable to serialize format {:d} cmap.", unsigned{record.format});
    } else if (length > kMaxSubtableLength) {
        CVRN_LOG_ERROR(sz_Zidive, "Format {:d} cmap of {} bytes exceeds 65535 bytes.",
                       unsigned{record.format}, static_cast<unsigned long long>(length));
    }
    record.length = length > kMaxSubtableLength ? 0 : static_cast<std::uint16_t>(length);
    return record.length != 0;
}

bool IsWritten(const CEncodingRecord& record) {
    return record.kept || record.length != 0;
}

}  // namespace

bool CCMap::OnStore(CTTF*) {
    const std::size_t held = std::min<std::size_t>(numTables, m_records.size());
    std::uint32_t written = 0;
    for (std::size_t i = 0; i < held; ++i) written += PrepareRecord(m_records[i]);
    // Kept subtables that records share are written once.
    const std::uint32_t header = kCMapHeaderSize + kCMapRecordSize * written;
    std::uint64_t offset = header;
    std::map<const std::vector<unsigned char>*, std::uint64_t> placed;
    for (std::size_t i = 0; i < held; ++i) {
        CEncodingRecord& record = m_records[i];
        if (record.kept) {
            const auto [place, added] = placed.try_emplace(record.kept.get(), offset);
            record.offset = static_cast<std::uint32_t>(place->second);
            if (added) offset += record.kept->size();
        } else {
            record.offset = static_cast<std::uint32_t>(offset);
            offset += record.length;
        }
    }
    if (offset > 0xFFFFFFFF) {
        CVRN_LOG_ERROR(sz_Zidive, "cmap of {} bytes exceeds 4 GB.", static_cast<unsigned long long>(offset));
        return false;
    }
    StartStore(*this, static_cast<std::uint32_t>(offset));
    PutUShort(version);
    PutUShort(static_cast<std::uint16_t>(written));
    for (std::size_t i = 0; i < held; ++i) {
        const CEncodingRecord& record = m_records[i];
        if (!IsWritten(record)) continue;
        PutUShort(record.platformID);
        PutUShort(record.encodingID);
        PutULong(record.offset);
    }
    std::set<const std::vector<unsigned char>*> keptWritten;
    for (std::size_t i = 0; i < held; ++i) {
        const CEncodingRecord& record = m_records[i];
        if (!record.kept) {
            if (record.length != 0) WriteSubtable(record);
        } else if (keptWritten.insert(record.kept.get()).second) {
            std::memcpy(m_pData + m_nPos, record.kept->data(), record.kept->size());
            m_nPos += static_cast<std::uint32_t>(record.kept->size());
        }
    }
    return true;
}

void CCMap::WriteWords(const std::vector<std::uint16_t>& words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) PutUShort(At(words, i));
}

void CCMap::WriteSubtable(const CEncodingRecord& record) {
    PutUShort(record.format);
    PutUShort(record.length);
    PutUShort(record.language);
    switch (record.format) {
        case 0:
            for (unsigned code = 0; code < 256; ++code) {
                const std::uint16_t glyph = At(record.glyphIdArray, code);
                if (glyph > 255)
                    CVRN_LOG_ERROR(sz_Zidive, "Byte overflow in format 0 cmap (CID {:d}, GID {:d}).", code,
                                   unsigned{glyph});
                PutByte(static_cast<unsigned char>(glyph));
            }
            break;
        case 2:
            WriteWords(record.subHeaderKeys, 256);
            for (std::size_t i = 0; i < record.subHeaderCount; ++i) {
                const CEncodingRecord::CSubHeader header =
                    i < record.subHeaders.size() ? record.subHeaders[i] : CEncodingRecord::CSubHeader{};
                PutUShort(header.firstCode);
                PutUShort(header.entryCount);
                PutUShort(static_cast<std::uint16_t>(header.idDelta));
                PutUShort(header.idRangeOffset);
            }
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
        case 4: {
            const unsigned segments = record.segCountX2 / 2u;
            const auto [power, log] = segments == 0 ? std::pair{0u, 0u} : PowerBelow(segments);
            PutUShort(record.segCountX2);
            PutUShort(static_cast<std::uint16_t>(2 * power));
            PutUShort(static_cast<std::uint16_t>(log));
            PutUShort(static_cast<std::uint16_t>(record.segCountX2 - 2 * power));
            WriteWords(record.endCode, segments);
            PutUShort(record.reservedPad);
            WriteWords(record.startCode, segments);
            WriteWords(record.idDelta, segments);
            WriteWords(record.idRangeOffset, segments);
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
        }
        case 6:
            PutUShort(record.firstCode);
            PutUShort(record.glyphCount);
            WriteWords(record.glyphIdArray, record.glyphCount);
            break;
    }
}

// --- glyf ---

namespace {

// Simple glyph flag bits.
constexpr unsigned char kXShort = 0x02;
constexpr unsigned char kYShort = 0x04;
constexpr unsigned char kRepeat = 0x08;
constexpr unsigned char kXSame = 0x10;
constexpr unsigned char kYSame = 0x20;
constexpr unsigned char kKeptPointBits = 0xC1;  // on curve (bit 0), overlap and reserved
// Component flag bits written as the glyph's fields decide.
constexpr std::uint16_t kDerivedComponentBits = CGlyf::kHaveScale | CGlyf::kMoreComponents |
                                                CGlyf::kHaveXYScale | CGlyf::kHaveTwoByTwo |
                                                CGlyf::kHaveInstructions;
constexpr std::uint32_t kGlyphHeaderSize = 10;

bool FitsInByte(std::int16_t value, bool xyValues) {
    return xyValues ? value >= -128 && value <= 127 : value >= 0 && value <= 255;
}

}  // namespace

void CGlyf::ResetGlyph() {
    numberOfContours = xMin = yMin = xMax = yMax = 0;
    instructionLength = 0;
    endPtsOfContours.clear();
    instructions.clear();
    flags.clear();
    x.clear();
    y.clear();
    components.clear();
}

int CGlyf::GetPointCount() const {
    return endPtsOfContours.empty() ? 0 : endPtsOfContours.back() + 1;
}

void CGlyf::Copy(CGlyf& other) {
    numberOfContours = other.numberOfContours;
    xMin = other.xMin;
    yMin = other.yMin;
    xMax = other.xMax;
    yMax = other.yMax;
    instructionLength = other.instructionLength;
    endPtsOfContours = std::move(other.endPtsOfContours);
    instructions = std::move(other.instructions);
    flags = std::move(other.flags);
    x = std::move(other.x);
    y = std::move(other.y);
    components = std::move(other.components);
    other.ResetGlyph();
}

bool CGlyf::OnLoad(CTTF*) {
    ResetGlyph();
    if (m_nPos >= m_nLength) return true;
    if (m_nLength - m_nPos < kGlyphHeaderSize) return false;
    numberOfContours = GetShort(*this);
    xMin = GetShort(*this);
    yMin = GetShort(*this);
    xMax = GetShort(*this);
    yMax = GetShort(*this);
    if (numberOfContours == 0) return true;
    if (numberOfContours < -1) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid numberOfContours.");
        ResetGlyph();
        return false;
    }
    if (numberOfContours == -1) {
        LoadComposite();
        return true;
    }
    // The end points must lie in the table: the count, not maxp, bounds them.
    if (2u * static_cast<std::uint32_t>(numberOfContours) > m_nLength - m_nPos) {
        CVRN_LOG_ERROR(sz_Zidive, "numberOfContours exceeds the glyph data.");
        ResetGlyph();
        return false;
    }
    if (LoadSimple()) return true;
    ResetGlyph();
    return false;
}

bool CGlyf::LoadSimple() {
    endPtsOfContours.resize(static_cast<std::size_t>(numberOfContours));
    for (std::size_t i = 0; i < endPtsOfContours.size(); ++i) {
        endPtsOfContours[i] = GetUShort();
        if (i > 0 && endPtsOfContours[i] < endPtsOfContours[i - 1]) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid end points.");
            return false;
        }
    }
    LoadInstructions();
    const std::size_t points = static_cast<std::size_t>(GetPointCount());
    if (!LoadFlags(points)) return false;
    LoadCoordinates(x, kXShort, kXSame);
    LoadCoordinates(y, kYShort, kYSame);
    return true;
}

void CGlyf::LoadInstructions() {
    instructionLength = GetUShort();
    if (m_nPos > m_nLength || instructionLength > m_nLength - m_nPos) {
        CVRN_LOG_INFO(sz_Zidive, "Instruction length exceeds table length.");
        instructionLength = 0;
        return;
    }
    instructions.assign(m_pData + m_nPos, m_pData + m_nPos + instructionLength);
    m_nPos += instructionLength;
}

bool CGlyf::LoadFlags(std::size_t points) {
    flags.reserve(points);
    while (flags.size() < points) {
        const auto flag = static_cast<unsigned char>(GetByte());
        flags.push_back(flag & ~kRepeat);
        if (!(flag & kRepeat)) continue;
        const std::size_t repeats = static_cast<std::size_t>(GetByte());
        if (repeats > points - flags.size()) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid repeat count");
            return false;
        }
        flags.insert(flags.end(), repeats, flag & ~kRepeat);
    }
    return true;
}

void CGlyf::LoadCoordinates(std::vector<std::int16_t>& values, unsigned char shortBit,
                            unsigned char sameBit) {
    values.resize(flags.size());
    std::int16_t value = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & shortBit) {
            const int delta = GetByte();
            value = static_cast<std::int16_t>(flags[i] & sameBit ? value + delta : value - delta);
        } else if (!(flags[i] & sameBit)) {
            value = static_cast<std::int16_t>(value + GetShort(*this));
        }
        values[i] = value;
    }
}

void CGlyf::LoadComposite() {
    bool instructed = false;
    CComponent component;
    do {
        component = CComponent{};
        component.flags = GetUShort();
        component.glyphIndex = GetUShort();
        const bool xyValues = component.flags & kArgsAreXYValues;
        if (component.flags & kArgsAreWords) {
            component.argument1 = GetShort(*this);
            component.argument2 = GetShort(*this);
        } else {
            // Offsets are signed bytes, point numbers unsigned ones.
            const int first = GetByte(), second = GetByte();
            component.argument1 =
                static_cast<std::int16_t>(xyValues ? static_cast<signed char>(first) : first);
            component.argument2 =
                static_cast<std::int16_t>(xyValues ? static_cast<signed char>(second) : second);
        }
        if (component.flags & kHaveScale) {
            component.a = component.d = GetShort(*this);
        } else if (component.flags & kHaveXYScale) {
            component.a = GetShort(*this);
            component.d = GetShort(*this);
        } else if (component.flags & kHaveTwoByTwo) {
            component.a = GetShort(*this);
            component.b = GetShort(*this);
            component.c = GetShort(*this);
            component.d = GetShort(*this);
        }
        instructed = instructed || (component.flags & kHaveInstructions);
        components.push_back(component);
        // Past the table's end flags read 0, which ends the list.
    } while (component.flags & kMoreComponents);
    if (instructed) LoadInstructions();
}

bool CGlyf::OnStore(CTTF*) {
    const bool composite = numberOfContours < 0;
    if (numberOfContours == 0 || (composite && components.empty())) return true;
    const std::uint64_t worst = composite ? 15 + 16 * std::uint64_t{components.size()} + instructionLength
                                          : 20 + std::uint64_t{instructionLength} +
                                                2 * std::uint64_t(numberOfContours) +
                                                5 * std::uint64_t(GetPointCount());
    const std::uint32_t lengthBefore = m_nLength;
    if (std::uint64_t{m_nPos} + worst > 0xFFFFFFFF) {
        CVRN_LOG_ERROR(sz_Zidive, "glyf table would exceed 4 GB.");
        return false;
    }
    if (m_nLength < m_nPos + worst) Alloc(static_cast<std::uint32_t>(m_nPos + worst));
    PutShort(*this, numberOfContours);
    PutShort(*this, xMin);
    PutShort(*this, yMin);
    PutShort(*this, xMax);
    PutShort(*this, yMax);
    if (composite) {
        StoreComposite();
    } else {
        StoreSimple();
    }
    while (m_nPos % 4 != 0) PutByte(0);
    // The table ends after this glyph when the glyph ends past its old end.
    if (m_nLength != lengthBefore) Alloc(std::max(lengthBefore, m_nPos));
    return true;
}

void CGlyf::StoreInstructions() {
    PutUShort(instructionLength);
    for (std::size_t i = 0; i < instructionLength; ++i)
        PutByte(i < instructions.size() ? instructions[i] : 0);
}

void CGlyf::StoreComposite() {
    for (std::size_t i = 0; i < components.size(); ++i) {
        CComponent& component = components[i];
        // Flags stay as read but for those the fields decide: the transform's
        // form, more components, instructions, and words for arguments that
        // do not fit in bytes.
        std::uint16_t flags = component.flags & ~kDerivedComponentBits;
        const bool xyValues = flags & kArgsAreXYValues;
        if (!FitsInByte(component.argument1, xyValues) || !FitsInByte(component.argument2, xyValues))
            flags |= kArgsAreWords;
        if (component.b != 0 || component.c != 0) {
            flags |= kHaveTwoByTwo;
        } else if (component.a != component.d) {
            flags |= kHaveXYScale;
        } else if (component.a != 0x4000) {
            flags |= kHaveScale;
        }
        if (i + 1 < components.size()) flags |= kMoreComponents;
        if (i + 1 == components.size() && instructionLength != 0) flags |= kHaveInstructions;
        component.flags = flags;
        PutUShort(flags);
        PutUShort(component.glyphIndex);
        if (flags & kArgsAreWords) {
            PutShort(*this, component.argument1);
            PutShort(*this, component.argument2);
        } else {
            PutByte(static_cast<unsigned char>(component.argument1));
            PutByte(static_cast<unsigned char>(component.argument2));
        }
        if (flags & kHaveTwoByTwo) {
            for (std::int16_t value : {component.a, component.b, component.c, component.d})
                PutShort(*this, value);
        } else if (flags & kHaveXYScale) {
            PutShort(*this, component.a);
            PutShort(*this, component.d);
        } else if (flags & kHaveScale) {
            PutShort(*this, component.a);
        }
    }
    if (instructionLength != 0) StoreInstructions();
}

namespace {

// A coordinate delta's flag bits: the same value, a byte (with its sign in
// the same bit), or a word.
unsigned char DeltaBits(int delta, unsigned char shortBit, unsigned char sameBit) {
    if (delta == 0) return sameBit;
    if (delta >= -255 && delta <= 255)
        return static_cast<unsigned char>(shortBit | (delta > 0 ? sameBit : 0));
    return 0;
}

}  // namespace

void CGlyf::StoreSimple() {
    const std::size_t points = static_cast<std::size_t>(GetPointCount());
    const auto coordinate = [](const std::vector<std::int16_t>& values, std::size_t i) {
        return i < values.size() ? values[i] : std::int16_t{0};
    };
    std::vector<unsigned char> packed(points);
    for (std::size_t i = 0; i < points; ++i) {
        const int dx = coordinate(x, i) - (i ? coordinate(x, i - 1) : 0);
        const int dy = coordinate(y, i) - (i ? coordinate(y, i - 1) : 0);
        packed[i] =
            static_cast<unsigned char>(((i < flags.size() ? flags[i] : 0) & kKeptPointBits) |
                                       DeltaBits(dx, kXShort, kXSame) | DeltaBits(dy, kYShort, kYSame));
    }
    flags = packed;
    for (std::uint16_t end : endPtsOfContours) PutUShort(end);
    StoreInstructions();
    // Runs of three or more equal flags are written once with a repeat count
    // of at most 255.
    for (std::size_t i = 0; i < points;) {
        std::size_t run = 1;
        while (i + run < points && run < 256 && flags[i + run] == flags[i]) ++run;
        if (run >= 3) {
            PutByte(flags[i] | kRepeat);
            PutByte(static_cast<unsigned char>(run - 1));
        } else {
            for (std::size_t k = 0; k < run; ++k) PutByte(flags[i]);
        }
        i += run;
    }
    for (auto [values, shortBit] : {std::pair{&x, kXShort}, std::pair{&y, kYShort}}) {
        for (std::size_t i = 0; i < points; ++i) {
            const int delta = coordinate(*values, i) - (i ? coordinate(*values, i - 1) : 0);
            if (flags[i] & shortBit) {
                PutByte(static_cast<unsigned char>(delta < 0 ? -delta : delta));
            } else if (delta != 0) {
                PutShort(*this, static_cast<std::int16_t>(delta));
            }
        }
    }
}

// --- loca ---

std::uint32_t CTTF_loca::GetOffset(const CTTF& font, std::uint16_t gid) {
    const bool longEntries = font.m_head.indexToLocFormat != 0;
    const std::uint32_t width = longEntries ? 4 : 2;
    std::uint32_t position = width * gid;
    if (position >= m_nLength) {
        // Past the end: the last whole entry (none in a table shorter than
        // one entry, which reads 0).
        if (m_nLength < width) return 0;
        position = (m_nLength & ~(width - 1)) - width;
    }
    m_nPos = position;
    return longEntries ? GetULong() : 2u * GetUShort();
}

std::uint32_t CTTF_loca::GetLength(const CTTF& font, std::uint16_t gid) {
    const std::uint32_t start = GetOffset(font, gid);
    return GetOffset(font, static_cast<std::uint16_t>(gid + 1)) - start;
}

void CTTF_loca::PutOffset(const CTTF& font, std::uint32_t offset) {
    if (font.m_head.indexToLocFormat != 0) {
        PutULong(offset);
    } else {
        PutUShort(static_cast<std::uint16_t>(offset / 2));
    }
}

// --- post ---

namespace {

// The glyph names of the standard Macintosh order.
constexpr const char* kStandardGlyphs[CPost::kStandardNames] = {".notdef",
                                                                ".null",
                                                                "nonmarkingreturn",
                                                                "space",
                                                                "exclam",
                                                                "quotedbl",
                                                                "numbersign",
                                                                "dollar",
                                                                "percent",
                                                                "ampersand",
                                                                "quotesingle",
                                                                "parenleft",
                                                                "parenright",
                                                                "asterisk",
                                                                "plus",
                                                                "comma",
                                                                "hyphen",
                                                                "period",
                                                                "slash",
                                                                "zero",
                                                                "one",
                                                                "two",
                                                                "three",
                                                                "four",
                                                                "five",
                                                                "six",
                                                                "seven",
                                                                "eight",
                                                                "nine",
                                                                "colon",
                                                                "semicolon",
                                                                "less",
                                                                "equal",
                                                                "greater",
                                                                "question",
                                                                "at",
                                                                "A",
                                                                "B",
                                                                "C",
                                                                "D",
                                                                "E",
                                                                "F",
                                                                "G",
                                                                "H",
                                                                "I",
                                                                "J",
                                                                "K",
                                                                "L",
                                                                "M",
                                                                "N",
                                                                "O",
                                                                "P",
                                                                "Q",
                                                                "R",
                                                                "S",
                                                                "T",
                                                                "U",
                                                                "V",
                                                                "W",
                                                                "X",
                                                                "Y",
                                                                "Z",
                                                                "bracketleft",
                                                                "backslash",
                                                                "bracketright",
                                                                "asciicircum",
                                                                "underscore",
                                                                "grave",
                                                                "a",
                                                                "b",
                                                                "c",
                                                                "d",
                                                                "e",
                                                                "f",
                                                                "g",
                                                                "h",
                                                                "i",
                                                                "j",
                                                                "k",
                                                                "l",
                                                                "m",
                                                                "n",
                                                                "o",
                                                                "p",
                                                                "q",
                                                                "r",
                                                                "s",
                                                                "t",
                                                                "u",
                                                                "v",
                                                                "w",
                                                                "x",
                                                                "y",
                                                                "z",
                                                                "braceleft",
                                                                "bar",
                                                                "braceright",
                                                                "asciitilde",
                                                                "Adieresis",
                                                                "Aring",
                                                                "Ccedilla",
                                                                "Eacute",
                                                                "Ntilde",
                                                                "Odieresis",
                                                                "Udieresis",
                                                                "aacute",
                                                                "agrave",
                                                                "acircumflex",
                                                                "adieresis",
                                                                "atilde",
                                                                "aring",
                                                                "ccedilla",
                                                                "eacute",
                                                                "egrave",
                                                                "ecircumflex",
                                                                "edieresis",
                                                                "iacute",
                                                                "igrave",
                                                                "icircumflex",
                                                                "idieresis",
                                                                "ntilde",
                                                                "oacute",
                                                                "ograve",
                                                                "ocircumflex",
                                                                "odieresis",
                                                                "otilde",
                                                                "uacute",
                                                                "ugrave",
                                                                "ucircumflex",
                                                                "udieresis",
                                                                "dagger",
                                                                "degree",
                                                                "cent",
                                                                "sterling",
                                                                "section",
                                                                "bullet",
                                                                "paragraph",
                                                                "germandbls",
                                                                "registered",
                                                                "copyright",
                                                                "trademark",
                                                                "acute",
                                                                "dieresis",
                                                                "notequal",
                                                                "AE",
                                                                "Oslash",
                                                                "infinity",
                                                                "plusminus",
                                                                "lessequal",
                                                                "greaterequal",
                                                                "yen",
                                                                "mu",
                                                                "partialdiff",
                                                                "summation",
                                                                "product",
                                                                "pi",
                                                                "integral",
                                                                "ordfeminine",
                                                                "ordmasculine",
                                                                "Omega",
                                                                "ae",
                                                                "oslash",
                                                                "questiondown",
                                                                "exclamdown",
                                                                "logicalnot",
                                                                "radical",
                                                                "florin",
                                                                "approxequal",
                                                                "Delta",
                                                                "guillemotleft",
                                                                "guillemotright",
                                                                "ellipsis",
                                                                "nonbreakingspace",
                                                                "Agrave",
                                                                "Atilde",
                                                                "Otilde",
                                                                "OE",
                                                                "oe",
                                                                "endash",
                                                                "emdash",
                                                                "quotedblleft",
                                                                "quotedblright",
                                                                "quoteleft",
                                                                "quoteright",
                                                                "divide",
                                                                "lozenge",
                                                                "ydieresis",
                                                                "Ydieresis",
                                                                "fraction",
                                                                "currency",
                                                                "guilsinglleft",
                                                                "guilsinglright",
                                                                "fi",
                                                                "fl",
                                                                "daggerdbl",
                                                                "periodcentered",
                                                                "quotesinglbase",
                                                                "quotedblbase",
                                                                "perthousand",
                                                                "Acircumflex",
                                                                "Ecircumflex",
                                                                "Aacute",
                                                                "Edieresis",
                                                                "Egrave",
                                                                "Iacute",
                                                                "Icircumflex",
                                                                "Idieresis",
                                                                "Igrave",
                                                                "Oacute",
                                                                "Ocircumflex",
                                                                "apple",
                                                                "Ograve",
                                                                "Uacute",
                                                                "Ucircumflex",
                                                                "Ugrave",
                                                                "dotlessi",
                                                                "circumflex",
                                                                "tilde",
                                                                "macron",
                                                                "breve",
                                                                "dotaccent",
                                                                "ring",
                                                                "cedilla",
                                                                "hungarumlaut",
                                                                "ogonek",
                                                                "caron",
                                                                "Lslash",
                                                                "lslash",
                                                                "Scaron",
                                                                "scaron",
                                                                "Zcaron",
                                                                "zcaron",
                                                                "brokenbar",
                                                                "Eth",
                                                                "eth",
                                                                "Yacute",
                                                                "yacute",
                                                                "Thorn",
                                                                "thorn",
                                                                "minus",
                                                                "multiply",
                                                                "onesuperior",
                                                                "twosuperior",
                                                                "threesuperior",
                                                                "onehalf",
                                                                "onequarter",
                                                                "threequarters",
                                                                "franc",
                                                                "Gbreve",
                                                                "gbreve",
                                                                "Idotaccent",
                                                                "Scedilla",
                                                                "scedilla",
                                                                "Cacute",
                                                                "cacute",
                                                                "Ccaron",
                                                                "ccaron",
                                                                "dcroat"};

constexpr std::uint16_t kEuroName = CPost::kStandardNames;

// The standard glyphs in the byte order of their names.
constexpr std::array<std::uint16_t, CPost::kStandardNames> NameOrder() {
    std::array<std::uint16_t, CPost::kStandardNames> order{};
    for (std::uint16_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [](std::uint16_t a, std::uint16_t b) {
        return std::string_view(kStandardGlyphs[a]) < std::string_view(kStandardGlyphs[b]);
    });
    return order;
}

constexpr std::array<std::uint16_t, CPost::kStandardNames> kNameOrder = NameOrder();

constexpr std::array<const char*, 259> SortedGlyphNames() {
    std::array<const char*, 259> names{};
    for (std::size_t place = 0; place < kNameOrder.size(); ++place)
        names[place] = kStandardGlyphs[kNameOrder[place]];
    names[kEuroName] = "Euro";
    return names;
}

constexpr std::array<std::uint16_t, 258> StandardGlyphPlaces() {
    std::array<std::uint16_t, 258> places{};
    for (std::uint16_t place = 0; place < kNameOrder.size(); ++place) places[kNameOrder[place]] = place;
    return places;
}

constexpr std::array<std::uint16_t, 258> kStandardGlyphPlaces = StandardGlyphPlaces();

// Mac OS Roman follows the standard order: printable ASCII from glyph 3, the
// upper half from glyph 98, but for the no-break space (drawn as a space) and
// the euro sign in place of the currency sign.
constexpr std::array<std::uint16_t, 256> MacOSRomanPlaces() {
    std::array<std::uint16_t, 256> places{};
    for (unsigned code = 0; code < places.size(); ++code) {
        std::uint16_t standard = 0;
        if (code >= 0x20 && code < 0x7F) standard = static_cast<std::uint16_t>(code - 29);
        if (code >= 0x80) standard = static_cast<std::uint16_t>(code - 30);
        if (code == 0xCA) standard = 3;
        places[code] = code == 0xDB ? kEuroName : kStandardGlyphPlaces[standard];
    }
    return places;
}

// A version 2.0 name is a length byte and that many bytes.
constexpr std::size_t kMaxPostNameLength = 255;
// Own names are numbered from 258 in 16 bits.
constexpr std::size_t kMaxOwnNames = 0xFFFF - CPost::kStandardNames;
constexpr std::uint32_t kPostHeaderSize = 32;

const char* StandardName(std::uint16_t index) {
    return CTTF::m_szGlyph[CTTF::m_iGlyph[index]];
}

// The own names a version 2.0 table writes: names of no bytes are written as
// such up to the last name with bytes, so that the names behind them keep
// their numbers, and up to the highest index a glyph uses, so that every
// index finds a name.
std::size_t NamesToWrite(const std::vector<std::string>& names, const std::vector<std::uint16_t>& indices) {
    std::size_t written = names.size();
    while (written > 0 && names[written - 1].empty()) --written;
    for (const std::uint16_t index : indices)
        if (index >= CPost::kStandardNames)
            written = std::max<std::size_t>(written, index - CPost::kStandardNames + 1u);
    return written;
}

}  // namespace

const std::array<const char*, 259> CTTF::m_szGlyph = SortedGlyphNames();
const std::array<std::uint16_t, 258> CTTF::m_iGlyph = kStandardGlyphPlaces;
const std::array<std::uint16_t, 256> CTTF::m_iMacOSEncoding = MacOSRomanPlaces();

bool CPost::OnLoad(CTTF*) {
    glyphNameIndex.clear();
    names.clear();
    numGlyphs = 0;
    if (m_nLength == 0) return false;
    m_nPos = 0;
    version = GetULong();
    italicAngle = GetULong();
    underlinePosition = GetShort(*this);
    underlineThickness = GetShort(*this);
    for (std::uint32_t* field : {&isFixedPitch, &minMemType42, &maxMemType42, &minMemType1, &maxMemType1})
        *field = GetULong();
    if (version != kVersion20 && version != kVersion25) return true;
    numGlyphs = GetUShort();
    glyphNameIndex.resize(numGlyphs);
    for (std::uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
        // Version 2.5 stores each glyph's signed distance to its standard
        // glyph.
        glyphNameIndex[glyph] = version == kVersion20
                                    ? GetUShort()
                                    : static_cast<std::uint16_t>(glyph + static_cast<signed char>(GetByte()));
    }
    if (version == kVersion20) LoadNames();
    return true;
}

void CPost::LoadNames() {
    names.resize(numGlyphs);
    for (std::string& name : names) {
        if (m_nPos >= m_nLength) break;
        const std::uint32_t length = static_cast<std::uint32_t>(GetByte());
        // Bytes past the table would read as 0, which ends the name anyway.
        const std::uint32_t present = std::min(length, m_nLength - std::min(m_nPos, m_nLength));
        name.assign(m_pData + m_nPos, m_pData + m_nPos + present);
        m_nPos += present;
    }
}

bool CPost::OnStore(CTTF*) {
    glyphNameIndex.resize(numGlyphs);
    const std::size_t written = NamesToWrite(names, glyphNameIndex);
    const auto nameAt = [this](std::size_t i) -> std::string_view {
        return i < names.size() ? std::string_view(names[i]) : std::string_view();
    };
    std::uint64_t size = kPostHeaderSize;
    if (version == kVersion20) {
        size += 2 + 2 * std::uint64_t{numGlyphs};
        for (std::size_t i = 0; i < written; ++i) size += 1 + std::min(nameAt(i).size(), kMaxPostNameLength);
    } else if (version == kVersion25) {
        size += 2 + std::uint64_t{numGlyphs};
    }
    StartStore(*this, static_cast<std::uint32_t>(size));
    PutULong(version);
    PutULong(italicAngle);
    PutShort(*this, underlinePosition);
    PutShort(*this, underlineThickness);
    for (std::uint32_t field : {isFixedPitch, minMemType42, maxMemType42, minMemType1, maxMemType1})
        PutULong(field);
    if (version != kVersion20 && version != kVersion25) return true;
    PutUShort(numGlyphs);
    for (std::uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
        if (version == kVersion20) {
            PutUShort(glyphNameIndex[glyph]);
        } else {
            PutByte(static_cast<unsigned char>(glyphNameIndex[glyph] - glyph));
        }
    }
    if (version != kVersion20) return true;
    for (std::size_t i = 0; i < written; ++i) {
        // A longer name keeps the bytes its length byte can count.
        const std::string_view name = nameAt(i);
        const std::size_t length = std::min(name.size(), kMaxPostNameLength);
        PutByte(static_cast<unsigned char>(length));
        PutBytes(*this, reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(length));
    }
    return true;
}

const char* CPost::GetName(CTTF&, std::uint16_t glyph) const {
    if (version == kVersion10) return glyph < kStandardNames ? StandardName(glyph) : nullptr;
    if ((version != kVersion20 && version != kVersion25) || glyph >= numGlyphs ||
        glyph >= glyphNameIndex.size())
        return nullptr;
    const std::uint16_t index = glyphNameIndex[glyph];
    if (index < kStandardNames) return StandardName(index);
    const std::size_t own = index - kStandardNames;
    return own < names.size() && !names[own].empty() ? names[own].c_str() : nullptr;
}

void CPost::SetName(CTTF& font, std::uint16_t glyph, const char* name) {
    // Glyph 0xFFFF would need 65,536 name indices.
    if (!name || glyph == 0xFFFF) return;
    if (version == kVersion10) {
        if (glyph < kStandardNames && std::strcmp(name, StandardName(glyph)) == 0) return;
        numGlyphs = std::min(font.m_maxp.numGlyphs, kStandardNames);
        glyphNameIndex.resize(numGlyphs);
        for (std::uint16_t i = 0; i < numGlyphs; ++i) glyphNameIndex[i] = i;
        names.clear();
        version = kVersion20;
    }
    if (version != kVersion20 && version != kVersion25) return;
    std::uint16_t index = 0;
    while (index < kStandardNames && std::strcmp(name, StandardName(index)) != 0) ++index;
    if (index == kStandardNames) {
        const std::size_t own =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        if (own == names.size()) {
            if (own >= kMaxOwnNames) {
                CVRN_LOG_ERROR(sz_Zidive, "post table holds {} names; glyph {:d} is not named.",
                               static_cast<unsigned long>(own), unsigned{glyph});
                return;
            }
            names.emplace_back(name);
        }
        index = static_cast<std::uint16_t>(kStandardNames + own);
    }
    // Version 2.5 reaches only standard glyphs near each glyph: 2.0 names
    // any.
    version = kVersion20;
    if (glyph >= numGlyphs) numGlyphs = static_cast<std::uint16_t>(glyph + 1);
    glyphNameIndex.resize(numGlyphs);
    glyphNameIndex[glyph] = index;
}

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

int compare_ignoring_spaces(const void* a, const void* b) {
    const int difference = CompareIgnoringSpaces(*static_cast<const unsigned short* const*>(a),
                                                 *static_cast<const unsigned short* const*>(b));
    return ThreeWay(difference, 0);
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

// --- integrity check ---

namespace {

// Composite glyphs nested deeper are broken: real fonts nest a few levels,
// and every level of the count is a stack frame.
constexpr int kMaxCompositeDepth = 64;
// Counting states of a composite glyph, in place of its point count.
constexpr std::int64_t kUncounted = -1;
constexpr std::int64_t kCounting = -2;
constexpr std::int64_t kBroken = -3;
// Point and contour sums stop here: shared components multiply them.
constexpr std::int64_t kSaturated = 0x7FFFFFFF;
// A record length not yet known (the next loca entry lies before the glyph).
constexpr std::uint32_t kUnknownLength = 0xFFFF;
// Glyph 0 of a font without outlines may be 16 zero bytes.
constexpr std::uint32_t kEmptyGlyphZeroLength = 16;
// Beyond this many bytes of glyph data, 16-bit loca entries (offset / 2)
// cannot reach.
constexpr std::uint64_t kMaxShortLocaData = 0x1FFFF;
constexpr std::uint32_t kHeadLength = 54;
constexpr std::uint32_t kMetricsHeaderLength = 36;
constexpr std::uint32_t kMaxpLength = 6;
constexpr std::uint32_t kOs2MinLength = 68;
constexpr std::uint32_t kPostMinLength = 32;
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::int16_t kMaxBoxCoordinate = 32000;

std::uint16_t Saturated16(std::int64_t value) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

std::int64_t SaturatedSum(std::int64_t a, std::int64_t b) {
    return std::min(a + b, kSaturated);
}

// Windows encodings other parts of the library know: symbol, Unicode BMP,
// the CJK code pages and full Unicode.
bool IsKnownEncoding(const CEncodingRecord& record) {
    if (record.platformID != kPlatformWindows) return true;
    return record.encodingID <= 6 || record.encodingID == 10;
}

bool IsValidFormat4(const CEncodingRecord& record) {
    if (record.segCountX2 == 0) {
        CVRN_LOG_INFO(sz_Zidive, "empty format 4 cmap.");
        return false;
    }
    const std::size_t segments = record.segCountX2 / 2u;
    for (std::size_t i = 0; i + 1 < segments; ++i) {
        if (At(record.endCode, i) < At(record.startCode, i)) {
            CVRN_LOG_INFO(sz_Zidive, "invalid startCount and endCount in format 4 cmap.");
            return false;
        }
    }
    return true;
}

bool Precedes(const CEncodingRecord& a, const CEncodingRecord& b) {
    return std::tie(a.platformID, a.encodingID, a.language) <
           std::tie(b.platformID, b.encodingID, b.language);
}

// The working data of one check of a font.
class CIntegrityCheck {
public:
    explicit CIntegrityCheck(CTTF& font) : m_font(font) {}

    bool Run(bool checkGlyphs);

private:
    bool CheckRequiredTables();
    bool CheckHorizontalMetrics();
    void CheckVerticalMetrics();
    void RemoveVerticalMetrics();
    void CheckCMap();
    void CheckOs2AndPost();
    bool CheckLocaSize();
    void LocateGlyphs();
    void Locate(CGlyphLocation& record);
    void SortLocations();
    bool CheckGlyphs();
    void CheckGlyph(CGlyphLocation& record);
    void TakeSimpleGlyph(const CGlyf& glyf, std::uint16_t glyph);
    void TakeCompositeGlyph(const CGlyf& glyf, CGlyphLocation& record);
    // Widens the box of the glyphs seen by the glyph's box.
    void TakeBox(const CGlyf& glyf);
    void CountComposites();
    bool CountPoints(std::uint16_t glyph, int level, std::int64_t& components, std::int64_t& contourSum,
                     std::int64_t& pointSum, int& depth);
    void RaiseCompositeLimits(std::int64_t components, std::int64_t contours, std::int64_t points, int depth);
    void CheckBoundingBox();
    void Rebuild();
    void EmptyGlyph(CGlyphLocation& record);

    CTTF& m_font;
    std::vector<CGlyphLocation> m_records;
    bool m_valid = true;
    bool m_ascending = true;
    bool m_reportedOutside = false;
    // The glyph check: per glyph its contour and point counts (or the
    // counting state of a composite), the glyph whose bytes it shares, and a
    // composite's component glyphs: its span (start, count) of one list.
    std::vector<std::int64_t> m_contours;
    std::vector<std::int64_t> m_points;
    std::vector<std::uint16_t> m_sharedWith;
    std::vector<std::pair<std::size_t, std::size_t>> m_componentSpan;
    std::vector<std::uint16_t> m_componentGlyphs;
    std::vector<std::uint16_t> m_composites;
    bool m_glyphFailed = false;
    bool m_goodSimpleGlyph = false;
    // Bytes that glyphs may still read past their loca range, in all.
    std::uint64_t m_overrunLeft = 0;
    // The box of every glyph loaded, once one was.
    std::int16_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    bool m_boxSeen = false;
};

bool CIntegrityCheck::Run(bool checkGlyphs) {
    if (!CheckRequiredTables() || !CheckHorizontalMetrics()) return false;
    if (m_font.m_vhea.m_nLength != 0) CheckVerticalMetrics();
    if (!m_font.m_cmap.m_records.empty() && m_font.m_cmap.numTables != 0) CheckCMap();
    CheckOs2AndPost();
    if (m_font.m_iVersion == MakeTag('O', 'T', 'T', 'O')) return true;
    CHead& head = m_font.m_head;
    if (static_cast<std::uint16_t>(head.indexToLocFormat) > 1) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid loca table format {:d}.", int{head.indexToLocFormat});
        head.indexToLocFormat = 1;
        head.Alloc(0);
    }
    if (!CheckLocaSize()) return false;
    LocateGlyphs();
    if (!m_ascending) SortLocations();
    if (checkGlyphs) {
        if (!CheckGlyphs()) return false;
        CountComposites();
        CheckBoundingBox();
    }
    if (!m_valid) Rebuild();
    return true;
}

bool CIntegrityCheck::CheckRequiredTables() {
    if (m_font.m_head.m_nLength < kHeadLength) {
        CVRN_LOG_ERROR(sz_Zidive, "head table missing.");
        return false;
    }
    if (m_font.m_hhea.m_nLength < kMetricsHeaderLength) {
        CVRN_LOG_ERROR(sz_Zidive, "hhea table missing.");
        return false;
    }
    if (m_font.m_maxp.m_nLength < kMaxpLength) {
        CVRN_LOG_ERROR(sz_Zidive, "maxp table missing.");
        return false;
    }
    if (m_font.m_head.magicNumber != kHeadMagic) {
        CVRN_LOG_ERROR(sz_Zidive, "head magicNumber wrong.");
        return false;
    }
    return true;
}

// The stored count of long metrics, which loading may have lowered in the
// fields.
std::uint16_t StoredLongMetrics(const CMetricsHeader& header) {
    return static_cast<std::uint16_t>(header.m_pData[34] << 8 | header.m_pData[35]);
}

// Lowers the header's count of long metrics to the glyphs and fits the metric
// table to the count. False when the table lacks long metrics.
bool FitMetrics(CMetricsHeader& header, CTable& metrics, std::uint16_t numGlyphs, const char* tag) {
    const bool stored = header.m_nLength >= kMetricsHeaderLength;
    if (header.numberOfHMetrics > numGlyphs ||
        (stored && StoredLongMetrics(header) != header.numberOfHMetrics)) {
        header.numberOfHMetrics = std::min(header.numberOfHMetrics, numGlyphs);
        header.Alloc(0);
    }
    const std::uint64_t longBytes = 4 * std::uint64_t{header.numberOfHMetrics};
    if (metrics.m_nLength < longBytes) {
        CVRN_LOG_ERROR(sz_Zidive, "{} table missing.", tag);
        return false;
    }
    const std::uint64_t expected = longBytes + 2 * std::uint64_t(numGlyphs - header.numberOfHMetrics);
    if (metrics.m_nLength < expected) {
        CVRN_LOG_INFO(sz_Zidive, "{} table too short.", tag);
        metrics.Alloc(0);
    } else if (metrics.m_nLength > expected) {
        metrics.Alloc(static_cast<std::uint32_t>(expected));
    }
    return true;
}

// Fits the metrics again after the glyph count was lowered; tables already
// dropped only lower their header's count.
void RefitMetrics(CMetricsHeader& header, CTable& metrics, std::uint16_t numGlyphs, const char* tag) {
    if (metrics.m_nLength != 0) {
        FitMetrics(header, metrics, numGlyphs, tag);
    } else if (header.numberOfHMetrics > numGlyphs) {
        header.numberOfHMetrics = numGlyphs;
        header.Alloc(0);
    }
}

bool CIntegrityCheck::CheckHorizontalMetrics() {
    return FitMetrics(m_font.m_hhea, m_font.m_hmtx, m_font.m_maxp.numGlyphs, "hmtx");
}

void CIntegrityCheck::CheckVerticalMetrics() {
    if (!FitMetrics(m_font.m_vhea, m_font.m_vmtx, m_font.m_maxp.numGlyphs, "vmtx")) RemoveVerticalMetrics();
}

void CIntegrityCheck::RemoveVerticalMetrics() {
    m_font.m_vhea.Clear();
    m_font.m_vhea.numberOfHMetrics = 0;
    m_font.m_vmtx.Clear();
    m_font.m_vmtx.SetSize(0);
    for (std::uint32_t tag : {MakeTag('v', 'h', 'e', 'a'), MakeTag('v', 'm', 't', 'x'),
                              MakeTag('V', 'O', 'R', 'G'), MakeTag('v', 'r', 't', '2')})
        m_font.RemoveTable(tag);
}

void CIntegrityCheck::CheckCMap() {
    CCMap& cmap = m_font.m_cmap;
    const std::size_t held = std::min<std::size_t>(cmap.numTables, cmap.m_records.size());
    bool reorder = false;
    bool known = false;
    for (std::size_t i = 0; i < held; ++i) {
        CEncodingRecord& record = cmap.m_records[i];
        if (i > 0 && Precedes(record, cmap.m_records[i - 1])) reorder = true;
        bool valid = record.format != 4 || IsValidFormat4(record);
        if (valid && record.format > 14) {
            CVRN_LOG_INFO(sz_Zidive, "invalid cmap format {:d}.", unsigned{record.format});
            valid = false;
        }
        if (!valid) {
            record.format = CEncodingRecord::kInvalidFormat;
            reorder = true;
            continue;
        }
        if (!IsKnownEncoding(record)) {
            CVRN_LOG_INFO(sz_Zidive, "Unknown cmap platform {:d} / encoding {:d}.",
                          unsigned{record.platformID}, unsigned{record.encodingID});
        } else if (record.format == 0 || record.format == 4 || record.format == 6) {
            known = true;
        } else {
            CVRN_LOG_INFO(sz_Zidive, "Unimplemented cmap format {:d}", unsigned{record.format});
        }
    }
    if (!known) CVRN_LOG_INFO(sz_Zidive, "cmap doesn't contain a known format.");
    if (!reorder) return;
    // Invalid records go last and are dropped; the others are written in the
    // order the format asks for.
    cmap.Alloc(0);
    cmap.m_records.resize(held);
    std::stable_sort(cmap.m_records.begin(), cmap.m_records.end(),
                     [](const CEncodingRecord& a, const CEncodingRecord& b) {
                         const int invalidLast = compare_cmap(&a, &b);
                         return invalidLast != 0 ? invalidLast < 0 : Precedes(a, b);
                     });
    while (!cmap.m_records.empty() && cmap.m_records.back().format == CEncodingRecord::kInvalidFormat)
        cmap.m_records.pop_back();
    cmap.numTables = static_cast<std::uint16_t>(cmap.m_records.size());
}

void CIntegrityCheck::CheckOs2AndPost() {
    if (m_font.m_os2.m_nLength != 0 && m_font.m_os2.m_nLength < kOs2MinLength) {
        CVRN_LOG_INFO(sz_Zidive, "Invalid OS/2 table.");
        m_font.m_os2.Alloc(0);
    }
    if (m_font.m_post.m_nLength != 0 && m_font.m_post.m_nLength < kPostMinLength) {
        CVRN_LOG_INFO(sz_Zidive, "Invalid post table.");
        m_font.m_post.Alloc(0);
    }
}

bool CIntegrityCheck::CheckLocaSize() {
    Cmaxp& maxp = m_font.m_maxp;
    const std::uint32_t width = m_font.m_head.indexToLocFormat == 1 ? 4 : 2;
    if (m_font.m_loca.m_nLength >= width * (std::uint64_t{maxp.numGlyphs} + 1)) return true;
    CVRN_LOG_ERROR(sz_Zidive, "loca table too small.");
    const auto entries = static_cast<std::uint16_t>(m_font.m_loca.m_nLength / width);
    if (entries <= 1) {
        maxp.numGlyphs = entries;
        return false;
    }
    // The font keeps the glyphs loca reaches; maxp and the metrics follow.
    maxp.numGlyphs = static_cast<std::uint16_t>(entries - 1);
    maxp.Alloc(0);
    RefitMetrics(m_font.m_hhea, m_font.m_hmtx, maxp.numGlyphs, "hmtx");
    RefitMetrics(m_font.m_vhea, m_font.m_vmtx, maxp.numGlyphs, "vmtx");
    return true;
}

void CIntegrityCheck::LocateGlyphs() {
    m_records.resize(m_font.m_maxp.numGlyphs);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        m_records[i].glyph = static_cast<std::uint32_t>(i);
        Locate(m_records[i]);
    }
}

void CIntegrityCheck::Locate(CGlyphLocation& record) {
    CGlyf& glyf = m_font.m_glyf;
    const auto glyph = static_cast<std::uint16_t>(record.glyph);
    record.offset = m_font.m_loca.GetOffset(m_font, glyph);
    std::uint32_t next = m_font.m_loca.GetOffset(m_font, static_cast<std::uint16_t>(glyph + 1));
    record.length = 0;
    if (record.offset > glyf.m_nLength || (record.offset < next && next > glyf.m_nLength)) {
        // Reported once: a loca table of garbage would report every glyph.
        if (!m_reportedOutside) CVRN_LOG_ERROR(sz_Zidive, "loca entry points outside glyph range.");
        m_reportedOutside = true;
        m_valid = false;
        // A glyph running past the table keeps the bytes present.
        record.offset = std::min(record.offset, glyf.m_nLength);
        next = std::max(record.offset, std::min(next, glyf.m_nLength));
    }
    if (record.offset > next) {
        record.length = kUnknownLength;
        m_ascending = m_valid = false;
        return;
    }
    if (record.offset == next) return;
    glyf.m_nPos = record.offset;
    if (GetShort(glyf) != 0) {
        record.length = next - record.offset;
    } else if (glyph == 0 && record.offset == 0 && next == kEmptyGlyphZeroLength &&
               glyf.m_nLength == kEmptyGlyphZeroLength) {
        record.length = kEmptyGlyphZeroLength;
    } else {
        m_valid = false;
    }
}

void CIntegrityCheck::SortLocations() {
    CVRN_LOG_ERROR(sz_Zidive, "loca table not in ascending order.");
    std::qsort(m_records.data(), m_records.size(), sizeof(CGlyphLocation), compare_offset);
    // Each glyph with bytes reaches to the next glyph that starts elsewhere.
    std::uint32_t nextOffset = m_font.m_glyf.m_nLength;
    for (std::size_t i = m_records.size(); i-- > 0;) {
        CGlyphLocation& record = m_records[i];
        if (i + 1 < m_records.size() && m_records[i + 1].offset != record.offset)
            nextOffset = m_records[i + 1].offset;
        if (record.length != 0) record.length = nextOffset - record.offset;
    }
    std::qsort(m_records.data(), m_records.size(), sizeof(CGlyphLocation), compare_glyph);
}

void CIntegrityCheck::EmptyGlyph(CGlyphLocation& record) {
    record.length = 0;
    m_valid = false;
}

bool CIntegrityCheck::CheckGlyphs() {
    const std::size_t n = m_records.size();
    m_contours.assign(n, 0);
    m_points.assign(n, 0);
    m_componentSpan.assign(n, {});
    m_sharedWith.resize(n);
    m_overrunLeft = m_font.m_glyf.m_nLength;
    // Loca entries may all point at one glyph: its bytes are checked once.
    std::unordered_map<std::uint32_t, std::uint16_t> checkedAt;
    for (CGlyphLocation& record : m_records) {
        const auto glyph = static_cast<std::uint16_t>(record.glyph);
        m_sharedWith[glyph] = glyph;
        if (record.length == 0) continue;
        const auto [first, added] = checkedAt.try_emplace(record.offset, glyph);
        if (added) {
            CheckGlyph(record);
        } else {
            m_sharedWith[glyph] = first->second;
            record.length = m_records[first->second].length;
        }
    }
    return !m_glyphFailed || m_goodSimpleGlyph;
}

void CIntegrityCheck::CheckGlyph(CGlyphLocation& record) {
    CGlyf& glyf = m_font.m_glyf;
    const auto glyph = static_cast<std::uint16_t>(record.glyph);
    // A glyph may read past its loca range (loca then grows it), but not
    // past the table, and all glyphs together no further than the table's
    // length: overlapping glyphs must not read its bytes over and over.
    const std::uint32_t tableLength = glyf.m_nLength;
    const std::uint64_t rangeEnd = std::uint64_t{record.offset} + record.length;
    glyf.m_nLength =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(tableLength, rangeEnd + m_overrunLeft));
    glyf.m_nPos = record.offset;
    const bool loaded = glyf.OnLoad(&m_font) && glyf.m_nPos != CTable::kPastEnd;
    glyf.m_nLength = tableLength;
    if (!loaded) {
        CVRN_LOG_ERROR(sz_Zidive, "Unable to load glyph {:d}.", unsigned{glyph});
        m_glyphFailed = true;
        EmptyGlyph(record);
        return;
    }
    if (rangeEnd < glyf.m_nPos) {
        m_overrunLeft -= glyf.m_nPos - rangeEnd;
        record.length = glyf.m_nPos - record.offset;
        m_valid = false;
    } else if (glyph != 0 && glyf.numberOfContours > 0) {
        m_goodSimpleGlyph = true;
    }
    if (glyf.numberOfContours > 0) TakeSimpleGlyph(glyf, glyph);
    if (glyf.numberOfContours == -1) TakeCompositeGlyph(glyf, record);
    Cmaxp& maxp = m_font.m_maxp;
    if (glyf.instructionLength > maxp.maxSizeOfInstructions) {
        CVRN_LOG_INFO(sz_Zidive, "Instruction length > maxSizeOfInstructions.");
        maxp.maxSizeOfInstructions = glyf.instructionLength;
        maxp.Alloc(0);
    }
    TakeBox(glyf);
}

void CIntegrityCheck::TakeBox(const CGlyf& glyf) {
    if (!m_boxSeen) {
        m_xMin = glyf.xMin;
        m_yMin = glyf.yMin;
        m_xMax = glyf.xMax;
        m_yMax = glyf.yMax;
        m_boxSeen = true;
        return;
    }
    m_xMax = std::max(m_xMax, glyf.xMax);
    m_yMax = std::max(m_yMax, glyf.yMax);
    m_xMin = std::min(m_xMin, glyf.xMin);
    m_yMin = std::min(m_yMin, glyf.yMin);
}

void CIntegrityCheck::TakeSimpleGlyph(const CGlyf& glyf, std::uint16_t glyph) {
    Cmaxp& maxp = m_font.m_maxp;
    const int points = glyf.GetPointCount();
    if (glyf.numberOfContours > maxp.maxContours) {
        CVRN_LOG_INFO(sz_Zidive, "Number of contours > maxContours.");
        maxp.maxContours = static_cast<std::uint16_t>(glyf.numberOfContours);
        maxp.Alloc(0);
    }
    if (points > maxp.maxPoints) {
        CVRN_LOG_INFO(sz_Zidive, "Number of points > maxPoints.");
        maxp.maxPoints = Saturated16(points);
        maxp.Alloc(0);
    }
    m_contours[glyph] = glyf.numberOfContours;
    m_points[glyph] = points;
}

void CIntegrityCheck::TakeCompositeGlyph(const CGlyf& glyf, CGlyphLocation& record) {
    for (const CComponent& component : glyf.components) {
        if (component.glyphIndex >= m_records.size()) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid component glyph index in glyph {:d}.", unsigned{record.glyph});
            EmptyGlyph(record);
            return;
        }
    }
    m_componentSpan[record.glyph] = {m_componentGlyphs.size(), glyf.components.size()};
    for (const CComponent& component : glyf.components) m_componentGlyphs.push_back(component.glyphIndex);
    m_points[record.glyph] = kUncounted;
    m_composites.push_back(static_cast<std::uint16_t>(record.glyph));
}

void CIntegrityCheck::CountComposites() {
    for (std::uint16_t glyph : m_composites) {
        std::int64_t components = 0, contours = 0, points = 0;
        int depth = 0;
        if (!CountPoints(glyph, 0, components, contours, points, depth)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid composite glyph {:d}", unsigned{glyph});
            EmptyGlyph(m_records[glyph]);
            continue;
        }
        RaiseCompositeLimits(components, contours, points, depth);
    }
    // Glyphs sharing a broken composite's bytes are empty too.
    for (CGlyphLocation& record : m_records) {
        if (m_records[m_sharedWith[record.glyph]].length == 0) record.length = 0;
    }
}

bool CIntegrityCheck::CountPoints(std::uint16_t glyph, int level, std::int64_t& components,
                                  std::int64_t& contourSum, std::int64_t& pointSum, int& depth) {
    glyph = m_sharedWith[glyph];
    if (m_points[glyph] == kCounting) {
        CVRN_LOG_ERROR(sz_Zidive, "Infinite recursion of composite glyphs.");
        return false;
    }
    if (m_points[glyph] == kBroken) return false;
    if (m_points[glyph] == kUncounted) {
        if (level >= kMaxCompositeDepth) {
            CVRN_LOG_ERROR(sz_Zidive, "Composite glyphs nested deeper than {} levels.", kMaxCompositeDepth);
            return false;
        }
        m_points[glyph] = kCounting;
        std::int64_t contours = 0, points = 0;
        // The component list is the check's own copy: counting loads nothing.
        const auto [start, count] = m_componentSpan[glyph];
        components = static_cast<std::int64_t>(count);
        for (std::size_t i = start; i < start + count; ++i) {
            std::int64_t nested = 0;
            if (!CountPoints(m_componentGlyphs[i], level + 1, nested, contours, points, depth)) {
                m_points[glyph] = kBroken;
                return false;
            }
        }
        m_contours[glyph] = contours;
        m_points[glyph] = points;
    }
    contourSum = SaturatedSum(contourSum, m_contours[glyph]);
    pointSum = SaturatedSum(pointSum, m_points[glyph]);
    depth = std::max(depth, level);
    return true;
}

void CIntegrityCheck::RaiseCompositeLimits(std::int64_t components, std::int64_t contours,
                                           std::int64_t points, int depth) {
    Cmaxp& maxp = m_font.m_maxp;
    struct CLimit {
        std::uint16_t& limit;
        std::int64_t value;
        const char* message;
    };
    const CLimit limits[] = {
        {maxp.maxCompositeContours, contours, "Number of componentContours > maxComponentContours."},
        {maxp.maxComponentElements, components, "Number of components > maxComponentElements."},
        {maxp.maxCompositePoints, points, "Number of componentPoints > maxComponentPoints."},
        {maxp.maxComponentDepth, depth, "Component depth > maxComponentDepth."},
    };
    for (const CLimit& limit : limits) {
        if (limit.value <= limit.limit) continue;
        CVRN_LOG_INFO(sz_Zidive, limit.message);
        limit.limit = Saturated16(limit.value);
        maxp.Alloc(0);
    }
}

void CIntegrityCheck::CheckBoundingBox() {
    CHead& head = m_font.m_head;
    bool changed = false;
    const auto widen = [&changed](std::int16_t& field, std::int16_t extreme, bool outside) {
        if (!outside) return;
        field = extreme;
        changed = true;
    };
    // Without a glyph box only coordinates beyond the limit are mended.
    const bool seen = m_boxSeen;
    widen(head.xMax, m_xMax, (seen && head.xMax < m_xMax) || head.xMax > kMaxBoxCoordinate);
    widen(head.yMax, m_yMax, (seen && head.yMax < m_yMax) || head.yMax > kMaxBoxCoordinate);
    widen(head.xMin, m_xMin, (seen && head.xMin > m_xMin) || head.xMin < -kMaxBoxCoordinate);
    widen(head.yMin, m_yMin, (seen && head.yMin > m_yMin) || head.yMin < -kMaxBoxCoordinate);
    if (changed) head.Alloc(0);
}

void CIntegrityCheck::Rebuild() {
    CGlyf& glyf = m_font.m_glyf;
    CHead& head = m_font.m_head;
    // Glyphs sharing bytes are written once each, but never more than the
    // old table with every glyph's padding: the rest are left empty.
    const std::uint64_t bound = std::min<std::uint64_t>(
        glyf.m_nLength + 3 * std::uint64_t{m_records.size()} + kEmptyGlyphZeroLength, 0xFFFFFFFC);
    std::uint64_t total = 0;
    unsigned long emptied = 0;
    for (CGlyphLocation& record : m_records) {
        const std::uint64_t padded = (std::uint64_t{record.length} + 3) & ~std::uint64_t{3};
        if (total + padded <= bound) {
            total += padded;
        } else {
            record.length = 0;
            ++emptied;
        }
    }
    if (emptied != 0)
        CVRN_LOG_ERROR(sz_Zidive,
                       "{} glyphs repeat glyph data beyond the glyf table's size; they are left empty.",
                       emptied);
    if (total > kMaxShortLocaData && head.indexToLocFormat != 1) {
        head.indexToLocFormat = 1;
        head.Alloc(0);
    }
    CTable rebuilt;
    rebuilt.Alloc(static_cast<std::uint32_t>(std::max<std::uint64_t>(total, kEmptyGlyphZeroLength)));
    CTTF_loca& loca = m_font.m_loca;
    loca.Alloc(0);
    loca.Alloc(static_cast<std::uint32_t>((head.indexToLocFormat == 1 ? 4 : 2) * (m_records.size() + 1)));
    loca.m_nPos = 0;
    std::uint32_t position = 0;
    for (const CGlyphLocation& record : m_records) {
        loca.PutOffset(m_font, position);
        // Without any glyph data, glyph 0 is 16 zero bytes.
        if (total == 0) {
            position = kEmptyGlyphZeroLength;
            continue;
        }
        if (record.offset < glyf.m_nLength)
            std::memcpy(rebuilt.m_pData + position, glyf.m_pData + record.offset,
                        std::min(record.length, glyf.m_nLength - record.offset));
        position += (record.length + 3) & ~3u;
    }
    loca.PutOffset(m_font, position);
    loca.m_nPos = 0;
    // The new bytes replace the old ones.
    std::swap(glyf.m_pData, rebuilt.m_pData);
    std::swap(glyf.m_nCapacity, rebuilt.m_nCapacity);
    glyf.m_nLength = position;
    glyf.m_nPos = 0;
}

}  // namespace

bool CTTF::CheckIntegrity(bool checkGlyphs) {
    return CIntegrityCheck(*this).Run(checkGlyphs);
}

// --- reading and writing ---

const std::uint32_t g_tag[kAcceptedTagCount] = {
    MakeTag('a', 'c', 'n', 't'), MakeTag('a', 'v', 'a', 'r'), MakeTag('b', 'd', 'a', 't'),
    MakeTag('b', 'h', 'e', 'd'), MakeTag('b', 'l', 'o', 'c'), MakeTag('b', 's', 'l', 'n'),
    MakeTag('c', 'm', 'a', 'p'), MakeTag('c', 'v', 'a', 'r'), MakeTag('c', 'v', 't', ' '),
    MakeTag('E', 'B', 'S', 'C'), MakeTag('f', 'd', 's', 'c'), MakeTag('f', 'e', 'a', 't'),
    MakeTag('f', 'm', 't', 'x'), MakeTag('f', 'p', 'g', 'm'), MakeTag('f', 'v', 'a', 'r'),
    MakeTag('g', 'a', 's', 'p'), MakeTag('g', 'l', 'y', 'f'), MakeTag('g', 'v', 'a', 'r'),
    MakeTag('h', 'd', 'm', 'x'), MakeTag('h', 'e', 'a', 'd'), MakeTag('h', 'h', 'e', 'a'),
    MakeTag('h', 'm', 't', 'x'), MakeTag('h', 's', 't', 'y'), MakeTag('j', 'u', 's', 't'),
    MakeTag('k', 'e', 'r', 'n'), MakeTag('l', 'c', 'a', 'r'), MakeTag('l', 'o', 'c', 'a'),
    MakeTag('m', 'a', 'x', 'p'), MakeTag('m', 'o', 'r', 't'), MakeTag('m', 'o', 'r', 'x'),
    MakeTag('n', 'a', 'm', 'e'), MakeTag('o', 'p', 'b', 'd'), MakeTag('O', 'S', '/', '2'),
    MakeTag('p', 'o', 's', 't'), MakeTag('p', 'r', 'e', 'p'), MakeTag('p', 'r', 'o', 'p'),
    MakeTag('t', 'r', 'a', 'k'), MakeTag('v', 'h', 'e', 'a'), MakeTag('v', 'm', 't', 'x'),
    MakeTag('Z', 'a', 'p', 'f'), MakeTag('C', 'F', 'F', ' '), MakeTag('V', 'O', 'R', 'G'),
    MakeTag('E', 'B', 'D', 'T'), MakeTag('E', 'B', 'L', 'C'), MakeTag('E', 'B', 'S', 'C'),
    MakeTag('B', 'A', 'S', 'E'), MakeTag('G', 'D', 'E', 'F'), MakeTag('G', 'P', 'O', 'S'),
    MakeTag('G', 'S', 'U', 'B'), MakeTag('J', 'S', 'T', 'F'), MakeTag('D', 'S', 'I', 'G'),
    MakeTag('L', 'T', 'S', 'H'), MakeTag('P', 'C', 'L', 'T'), MakeTag('V', 'D', 'M', 'X')};

namespace {

using ZAZ::CBufferedInputStream;
using ZAZ::CBufferedOutputStream;

constexpr std::uint32_t kCollectionVersion = MakeTag('t', 't', 'c', 'f');
constexpr std::uint32_t kOpenTypeVersion = MakeTag('O', 'T', 'T', 'O');
constexpr std::uint32_t kAppleVersion = MakeTag('t', 'r', 'u', 'e');
constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
// The whole-file sum that head's checkSumAdjustment makes up.
constexpr std::uint32_t kFileChecksum = 0xB1B0AFBA;
constexpr std::uint32_t kOffsetTableSize = 12;
constexpr std::uint32_t kTableRecordSize = 16;
// The collection header up to its offsets: tag, version, numFonts.
constexpr std::uint32_t kCollectionHeaderSize = 12;
constexpr std::uint32_t kChecksumAdjustmentOffset = 8;
// Offsets in the directory are 32-bit.
constexpr std::uint64_t kMaxFontSize = 0xFFFFFFFF;

std::uint32_t ReadULong(CBufferedInputStream& stream) {
    return static_cast<std::uint32_t>(stream.ReadLong());
}

std::uint16_t ReadUShort(CBufferedInputStream& stream) {
    return static_cast<std::uint16_t>(stream.ReadShort());
}

bool IsAcceptedTag(std::uint32_t tag) {
    return std::find(std::begin(g_tag), std::end(g_tag), tag) != std::end(g_tag);
}

std::uint64_t Padded(std::uint64_t length) {
    return (length + 3) & ~std::uint64_t{3};
}

std::string Narrow(const unsigned short* text) {
    const unsigned long size = UTF16_to_UTF8(text, ~0UL, nullptr, 0);
    std::string narrow(size, '\0');
    if (size != 0) UTF16_to_UTF8(text, ~0UL, narrow.data(), size);
    while (!narrow.empty() && narrow.back() == '\0') narrow.pop_back();
    return narrow;
}

// The search values of an offset table for numTables records.
struct CSearchValues {
    std::uint16_t searchRange = 0;
    std::uint16_t entrySelector = 0;
    std::uint16_t rangeShift = 0;
};

CSearchValues SearchValues(std::uint16_t numTables) {
    if (numTables == 0) return {};
    const auto [power, log] = PowerBelow(numTables);
    return {static_cast<std::uint16_t>(16 * power), static_cast<std::uint16_t>(log),
            static_cast<std::uint16_t>(16 * (numTables - power))};
}

// Looks for a font of a collection by name. A collection whose fonts keep
// their own directories and name tables holds them all within its length, so
// the search reads no more bytes than that (a name table several fonts share
// counts once): overlapping directories of a hostile file cannot make it
// read the file once per font.
class CCollectionSearch {
public:
    CCollectionSearch(CTTF& font, CBufferedInputStream& stream, std::uint64_t streamLength)
        : m_font(font), m_stream(stream), m_streamLength(streamLength), m_budget(streamLength) {}

    // True when the font whose offset table is at offset carries the name.
    // False also once the budget is spent (Exhausted).
    bool HasName(std::uint32_t offset, const unsigned short* fontName) {
        if (!m_stream.Seek(offset)) return false;
        ReadULong(m_stream);
        const std::uint16_t numTables = ReadUShort(m_stream);
        for (int i = 0; i < 3; ++i) ReadUShort(m_stream);
        if (!Spend(kOffsetTableSize + std::uint64_t{kTableRecordSize} * numTables)) return false;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
        for (std::uint16_t i = 0; i < numTables; ++i) {
            const std::uint32_t tag = ReadULong(m_stream);
            ReadULong(m_stream);
            const std::uint32_t tableOffset = ReadULong(m_stream);
            const std::uint32_t length = ReadULong(m_stream);
            if (tag == MakeTag('n', 'a', 'm', 'e') && length < m_streamLength)
                names.emplace_back(tableOffset, length);
        }
        for (const auto& [tableOffset, length] : names) {
            if (NameTableHasName(tableOffset, length, fontName)) return true;
        }
        return false;
    }

    bool Exhausted() const { return m_exhausted; }

private:
    bool Spend(std::uint64_t bytes) {
        if (m_exhausted || bytes > m_budget) {
            m_exhausted = true;
            return false;
        }
        m_budget -= bytes;
        return true;
    }

    bool NameTableHasName(std::uint32_t offset, std::uint32_t length, const unsigned short* fontName) {
        if (!m_seenNames.emplace(offset, length).second || !Spend(length)) return false;
        CName name;
        name.Alloc(length);
        if (!m_stream.Seek(offset) || m_stream.ReadAll(name.m_pData, length) != length) return false;
        name.OnLoad(&m_font);
        ZAZ::CBasicString<unsigned short> family, style, known;
        ZAZ::CStringArray<unsigned short*> others;
        if (!name.GetFontNames(family, style, known, others)) return false;
        if (CompareIgnoringSpaces(known, fontName) == 0) return true;
        return std::any_of(others.begin(), others.end(), [fontName](const unsigned short* other) {
            return other != nullptr && CompareIgnoringSpaces(other, fontName) == 0;
        });
    }

    CTTF& m_font;
    CBufferedInputStream& m_stream;
    std::uint64_t m_streamLength;
    std::uint64_t m_budget;
    bool m_exhausted = false;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_seenNames;
};

}  // namespace

void CTTF::ForgetFont() {
    for (CDirectoryEntry& entry : m_aDirectory) entry.Clear();
    m_aDirectory.clear();
}

bool CTTF::Read(CBufferedInputStream* stream, const unsigned short* fontName, bool check) {
    ForgetFont();
    if (stream == nullptr || !stream->Reset()) return false;
    stream->SetBigEndian(true);
    const std::uint64_t streamLength = static_cast<std::uint64_t>(std::max(0LL, stream->GetLength()));
    m_iVersion = ReadULong(*stream);
    if (m_iVersion == kCollectionVersion && !SelectCollectionFont(*stream, fontName, streamLength))
        return false;
    ReadOffsetTable(*stream);
    if (m_iVersion != kTrueTypeVersion && m_iVersion != kAppleVersion && m_iVersion != kOpenTypeVersion &&
        m_iVersion != kCollectionVersion)
        return false;
    const CSearchValues expected = SearchValues(m_numTables);
    if (m_numTables != 0 && (m_searchRange != expected.searchRange || m_rangeShift != expected.rangeShift ||
                             m_entrySelector != expected.entrySelector))
        CVRN_LOG_ERROR(sz_Zidive, "Offset table contains invalid entries.");
    ReadTableRecords(*stream, streamLength);
    ReadTableData(*stream);
    m_nFileLength = streamLength;
    for (CTable* table : std::initializer_list<CTable*>{&m_cmap, &m_head, &m_hhea, &m_maxp, &m_hmtx, &m_name,
                                                        &m_os2, &m_post, &m_vhea, &m_vmtx})
        table->OnLoad(this);
    LogFontName();
    // A font of CFF outlines is written as one, whatever container read it.
    if (m_iVersion == kOpenTypeVersion) {
        m_iWriteVersion = kOpenTypeVersion;
        return true;
    }
    return CheckIntegrity(check);
}

// Leaves the stream behind the chosen font's version. The offsets array is
// bounded by the stream: a count it cannot hold is refused.
bool CTTF::SelectCollectionFont(CBufferedInputStream& stream, const unsigned short* fontName,
                                std::uint64_t streamLength) {
    ReadULong(stream);
    const std::uint32_t numFonts = ReadULong(stream);
    if (streamLength < kCollectionHeaderSize || numFonts > (streamLength - kCollectionHeaderSize) / 4) {
        CVRN_LOG_ERROR(sz_Zidive, "Collection of {} fonts exceeds its length.", numFonts);
        return false;
    }
    std::vector<std::uint32_t> offsets(numFonts);
    for (std::uint32_t& offset : offsets) offset = ReadULong(stream);
    std::size_t chosen = 0;
    if (fontName != nullptr) {
        CCollectionSearch search(*this, stream, streamLength);
        while (chosen < offsets.size() && !search.HasName(offsets[chosen], fontName) && !search.Exhausted())
            ++chosen;
        if (search.Exhausted()) CVRN_LOG_ERROR(sz_Zidive, "Collection directories overlap; search stopped.");
        if (chosen >= offsets.size() || search.Exhausted()) {
            CVRN_LOG_INFO(sz_Zidive, "Font \"{}\" not found in collection.", Narrow(fontName));
            chosen = 0;
        }
    }
    if (offsets.empty()) {
        CVRN_LOG_ERROR(sz_Zidive, "Collection holds no fonts.");
        return false;
    }
    if (!stream.Seek(offsets[chosen])) return false;
    m_iVersion = ReadULong(stream);
    return true;
}

void CTTF::ReadOffsetTable(CBufferedInputStream& stream) {
    m_numTables = ReadUShort(stream);
    m_searchRange = ReadUShort(stream);
    m_entrySelector = ReadUShort(stream);
    m_rangeShift = ReadUShort(stream);
}

// Keeps the records of accepted tags whose length the stream can hold; a
// tag's first record wins, so the directory holds at most one entry per
// accepted tag and no table is read twice.
void CTTF::ReadTableRecords(CBufferedInputStream& stream, std::uint64_t streamLength) {
    for (std::uint16_t i = 0; i < m_numTables; ++i) {
        CDirectoryEntry entry;
        entry.tag = ReadULong(stream);
        entry.checkSum = ReadULong(stream);
        entry.offset = ReadULong(stream);
        entry.length = ReadULong(stream);
        if (IsAcceptedTag(entry.tag) && entry.length < streamLength && FindEntry(entry.tag) == nullptr)
            m_aDirectory.push_back(entry);
    }
}

void CTTF::ReadTableData(CBufferedInputStream& stream) {
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.length == 0 && entry.tag != MakeTag('g', 'l', 'y', 'f')) continue;
        CTable* table = GetKnownTable(entry.tag);
        entry.m_bOwned = table == nullptr;
        entry.m_pObject = entry.m_bOwned ? new CTable : table;
        entry.m_pObject->Alloc(0);
        entry.m_pObject->Alloc(entry.length);
        entry.m_pObject->m_nPos = 0;
        if (entry.length == 0) continue;
        if (!stream.Seek(entry.offset) ||
            stream.ReadAll(entry.m_pObject->m_pData, entry.length) != entry.length) {
            CVRN_LOG_INFO(sz_Zidive, "TTF: Unable to read data of table {:#08x}", entry.tag);
            entry.m_pObject->Alloc(0);
        }
    }
    if (m_head.m_nLength >= kChecksumAdjustmentOffset + 4)
        std::memset(m_head.m_pData + kChecksumAdjustmentOffset, 0, 4);
}

void CTTF::LogFontName() const {
    for (const CNameRecord& record : m_name.m_records) {
        if (record.platformID != kPlatformWindows || record.languageID != kLanguageEnglishUs ||
            record.nameID != kFontFamily)
            continue;
        if (record.GetString() != nullptr)
            CVRN_LOG_INFO(sz_Zidive, "Reading TrueType font \"{}\"...", Narrow(record.GetString()));
        return;
    }
}

bool CTTF::Write(CBufferedOutputStream* stream) {
    if (stream == nullptr || !stream->IsValid()) return false;
    stream->SetBigEndian(true);
    m_iVersion = m_iWriteVersion;
    m_numTables = StoreDroppedTables();
    const CSearchValues values = SearchValues(m_numTables);
    m_searchRange = values.searchRange;
    m_entrySelector = values.entrySelector;
    m_rangeShift = values.rangeShift;
    std::uint32_t checksum = m_iVersion + (std::uint32_t{m_numTables} << 16 | m_searchRange) +
                             (std::uint32_t{m_entrySelector} << 16 | m_rangeShift);
    m_head.checkSumAdjustment = 0;
    m_head.OnStore(this);
    if (!m_aDirectory.empty())
        std::qsort(m_aDirectory.data(), m_aDirectory.size(), sizeof(CDirectoryEntry), compare_tag);
    if (!PlaceTables(checksum)) return false;
    m_head.checkSumAdjustment = kFileChecksum - checksum;
    m_head.OnStore(this);
    const bool written = WriteTables(*stream);
    m_nFileLength = static_cast<std::uint64_t>(std::max(0LL, stream->Tell()));
    return written;
}

// Rebuilds the tables whose bytes were dropped and counts the tables to
// write. A rebuild that gives no bytes leaves the table out (vhea without
// long metrics), except glyf, which a font keeps even when empty.
std::uint16_t CTTF::StoreDroppedTables() {
    std::uint16_t count = 0;
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr) continue;
        if (entry.m_pObject->m_nLength == 0) entry.m_pObject->OnStore(this);
        if (entry.m_pObject->m_nLength != 0 || entry.tag == MakeTag('g', 'l', 'y', 'f')) {
            ++count;
        } else {
            entry.Clear();
        }
    }
    return count;
}

// Gives each table its offset, length and checksum, and adds them and the
// table records to the file checksum. False when the font would pass what
// 32-bit offsets reach.
bool CTTF::PlaceTables(std::uint32_t& checksum) {
    std::uint64_t position = kOffsetTableSize + std::uint64_t{kTableRecordSize} * m_numTables;
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr) continue;
        entry.offset = static_cast<std::uint32_t>(position);
        entry.length = entry.m_pObject->m_nLength;
        entry.checkSum = CalcTableChecksum(entry.m_pObject);
        position += Padded(entry.length);
        if (position > kMaxFontSize) {
            CVRN_LOG_ERROR(sz_Zidive, "Font of {} bytes exceeds 4 GB.", position);
            return false;
        }
        checksum += entry.checkSum + entry.tag + entry.checkSum + entry.offset + entry.length;
    }
    return true;
}

bool CTTF::WriteTables(CBufferedOutputStream& stream) const {
    bool written = stream.WriteLong(m_iVersion) && stream.WriteShort(m_numTables) &&
                   stream.WriteShort(m_searchRange) && stream.WriteShort(m_entrySelector) &&
                   stream.WriteShort(m_rangeShift);
    for (const CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr || !written) continue;
        written = stream.WriteLong(entry.tag) && stream.WriteLong(entry.checkSum) &&
                  stream.WriteLong(entry.offset) && stream.WriteLong(entry.length);
    }
    for (const CDirectoryEntry& entry : m_aDirectory) {
        if (entry.m_pObject == nullptr || !written) continue;
        const auto padded = static_cast<unsigned long>(Padded(entry.length));
        written = padded == 0 || stream.WriteAll(entry.m_pObject->m_pData, padded);
    }
    return stream.Flush() && written;
}

}  // namespace TTF
