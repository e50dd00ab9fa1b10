/*
 * Converts a font's header, metrics-header, limits and OS/2 tables between big-endian bytes and
 * fields, and the per-glyph metric tables between bytes and an array of entries. A load rewinds
 * the table and reads its fields in file order; a store starts a zeroed table of computed size and
 * writes them in the same order, so the two sequences must change together. The per-glyph tables
 * depend on the others: their load and store take the glyph count from m_maxp and the long metric
 * count from m_hhea or m_vhea, which must be filled first. Loading an empty table returns false.
 */
#include "zidive/fontfile/ttfmetrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fontfile/ttfdata.h"
#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

}  // namespace

bool CHead::OnLoad(CTTF*) {
    if (m_nLength == 0) {
        // Only this field is reset for an empty table; the others keep what they held.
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
    // Four 32-bit values (16), two words (4), two dates of two halves (16), the box (8) and five
    // words (10) make 54 bytes.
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
        // A missing header must not leave an old count behind, since the per-glyph table sizes its
        // long metrics by it.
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
    // The version (4), three words (6), the largest advance (2), eleven words (22) and the count
    // (2) make 36 bytes.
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

// A vertical header that counts no long metrics is cleared instead of written, and false is
// returned.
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
    // Version 0.5 ends after the glyph count, so the max fields keep their earlier values.
    if (version == kVersion05) return true;
    if (version != kVersion10) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid maxp version {:#08X}.", version);
        // A short table with a version up to 1.0 (signed) is taken as 0.5.
        if (m_nLength < 32 && static_cast<std::int32_t>(version) <= static_cast<std::int32_t>(kVersion10)) {
            version = kVersion05;
            return true;
        }
        // Any other unknown version is read as 1.0. With version 2.0 in a table of 6 bytes, the
        // thirteen fields below lie past the end and read 0.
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
    // The version and glyph count take 6 bytes, and the thirteen words of version 1.0 add 26 to
    // give 32.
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
// The first group adds five words to the 68 bytes, this one two 32-bit code page ranges.
constexpr std::uint32_t kOs2Version1Length = 86;
// Five more words after the code page ranges.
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
    // Cleared first, so that a group the table is too short for reads as 0 and not as the values
    // of an earlier load.
    sTypoAscender = sTypoDescender = sTypoLineGap = sxHeight = sCapHeight = 0;
    usWinAscent = usWinDescent = usDefaultChar = usBreakChar = usMaxContext = 0;
    ulCodePageRange1 = ulCodePageRange2 = 0;
    // The length decides which groups are read, not the version: 80 bytes give this group alone,
    // even at version 3. As the limits grow, a table long enough for a later group has passed the
    // earlier ones, which leaves the position right for it.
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
    // Storing goes by the version instead. A version 2 table loaded from 78 bytes is written with
    // 96, the added fields 0, while version 1 drops the last five words even if they were loaded.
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

CMetricTable::~CMetricTable() {
    std::free(m_pEntries);
}

// Keeps the entries below both the old and the new count and zeroes added ones: going from 5 to 8
// clears entries 5 to 7. Zero or less frees the array.
void CMetricTable::SetSize(int n) {
    if (n <= 0) {
        std::free(m_pEntries);
        m_pEntries = nullptr;
        m_nEntries = 0;
        return;
    }
    auto* entries =
        static_cast<CMetric*>(std::realloc(m_pEntries, sizeof(CMetric) * static_cast<std::size_t>(n)));
    // The members are still unchanged here: a failed realloc leaves the old block allocated, and
    // m_pEntries goes on owning it.
    if (!entries) ZAZ::ThrowMemoryAllocateError();
    // Both realloc and memset treat entries as raw bytes.
    static_assert(std::is_trivially_copyable_v<CMetric>);
    // CMetric{} is all zero bytes, which memset writes far faster than a
    // loop of entries.
    if (n > m_nEntries)
        std::memset(static_cast<void*>(entries + m_nEntries), 0,
                    sizeof(CMetric) * static_cast<std::size_t>(n - m_nEntries));
    m_pEntries = entries;
    m_nEntries = n;
}

bool CMetricTable::OnLoad(CTTF* font) {
    // Dropping the old entries first leaves none behind for an empty table, and makes the next
    // call hand out zeroed ones only.
    SetSize(0);
    if (m_nLength == 0) return false;
    SetSize(font->m_maxp.numGlyphs);
    const int longMetrics = UsableLongMetrics(*font, m_nEntries);
    // Hands the limited count back to the header; Cvmtx stores it there, Chmtx ignores it.
    SetLongMetrics(*font, static_cast<std::uint16_t>(longMetrics));
    if (longMetrics > 0) ReadEntries(longMetrics);
    return true;
}

// Needs longMetrics to be no more than m_nEntries, as UsableLongMetrics ensures. With 5 glyphs, 3
// long metrics and 14 bytes, glyphs 0 to 2 take 12 bytes, glyph 3 reads the last bearing, and
// glyph 4 repeats glyph 3.
void CMetricTable::ReadEntries(int longMetrics) {
    m_nPos = 0;
    CTableReader in(*this);
    CMetric last;
    int i = 0;
    // The long metrics the bytes hold whole, read straight from them.
    const auto word = [this](std::uint32_t at) {
        return static_cast<std::uint16_t>(m_pData[at] << 8 | m_pData[at + 1]);
    };
    for (const int held = static_cast<int>(std::min<std::uint32_t>(longMetrics, m_nLength / 4)); i < held;
         ++i) {
        last.advance = word(4 * i);
        last.sideBearing = static_cast<std::int16_t>(word(4 * i + 2));
        m_pEntries[i] = last;
    }
    // The loop above bypassed the reader, which still stands at 0.
    in.Skip(4 * static_cast<std::uint32_t>(i));
    // Reads at most one long metric cut off by the end, its missing bytes as 0. If nothing is
    // left, the remaining long metrics fall to the next loop.
    for (; i < longMetrics && in.Left() != 0; ++i) {
        last.advance = in.UShort();
        last.sideBearing = in.Short();
        m_pEntries[i] = last;
    }
    // The other glyphs share the last advance read; once the bytes run out, they repeat the last
    // bearing too.
    for (; i < m_nEntries; ++i) {
        if (in.Left() != 0) last.sideBearing = in.Short();
        m_pEntries[i] = last;
    }
}

bool CMetricTable::OnStore(CTTF* font) {
    const int numGlyphs = font->m_maxp.numGlyphs;
    const int longMetrics = UsableLongMetrics(*font, numGlyphs);
    // A long metric takes 4 bytes and each other glyph 2, so 5 glyphs with 3 long metrics need 12
    // + 4 = 16, which is 2 * (3 + 5).
    const auto size = static_cast<std::uint32_t>(2 * (longMetrics + numGlyphs));
    StartStore(*this, size);
    // The table holds every word: they go straight into its bytes.
    unsigned char* out = m_pData;
    const auto put = [&out](std::uint16_t word) {
        *out++ = static_cast<unsigned char>(word >> 8);
        *out++ = static_cast<unsigned char>(word);
    };
    for (int i = 0; i < numGlyphs; ++i) {
        // Glyphs beyond the entries held (maxp raised without SetSize) get 0.
        const CMetric entry = i < m_nEntries ? m_pEntries[i] : CMetric{};
        // Later glyphs store no advance. On reading they get that of the last long metric, so a
        // different one held here is not kept.
        if (i < longMetrics) put(entry.advance);
        put(static_cast<std::uint16_t>(entry.sideBearing));
    }
    // Writing through the pointer did not move the position.
    m_nPos = size;
    return true;
}

std::uint16_t Chmtx::GetLongMetrics(const CTTF& font) const {
    return font.m_hhea.numberOfHMetrics;
}

// The count in m_hhea stays as it is, even where UsableLongMetrics gives another.
void Chmtx::SetLongMetrics(CTTF&, std::uint16_t) const {}

int Chmtx::UsableLongMetrics(const CTTF& font, int numGlyphs) const {
    // At least one long metric is assumed when there are glyphs: for 6 glyphs, a count of 0 gives
    // 1 and a count of 10 gives 6. The inner min keeps the lower bound from passing the upper one
    // when there are no glyphs, which clamp requires.
    return std::clamp<int>(GetLongMetrics(font), std::min(1, numGlyphs), numGlyphs);
}

std::uint16_t Cvmtx::GetLongMetrics(const CTTF& font) const {
    return font.m_vhea.numberOfHMetrics;
}

void Cvmtx::SetLongMetrics(CTTF& font, std::uint16_t count) const {
    // Loading thus lowers a count of 10 to 6 for a font of 6 glyphs.
    font.m_vhea.numberOfHMetrics = count;
}

int Cvmtx::UsableLongMetrics(const CTTF& font, int numGlyphs) const {
    // Unlike the horizontal table, 0 stays 0: OnLoad then skips ReadEntries and the entries remain
    // zero.
    return std::min<int>(GetLongMetrics(font), numGlyphs);
}

}  // namespace TTF
