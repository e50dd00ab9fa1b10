// The font header (head), the metrics headers (hhea, vhea), the glyph limits
// (maxp), OS/2, and the glyph metrics (hmtx, vmtx).
#pragma once

#include <cstdint>

#include "zidive/fontfile/ttftable.h"

namespace TTF {

class CTTF;

class CHead : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint32_t version = 0;
    std::uint32_t fontRevision = 0;
    std::uint32_t checkSumAdjustment = 0;
    std::uint32_t magicNumber = 0;
    std::uint16_t flags = 0;
    std::uint16_t unitsPerEm = 0;
    std::uint32_t created[2] = {};  // high half first
    std::uint32_t modified[2] = {};
    std::int16_t xMin = 0;
    std::int16_t yMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMax = 0;
    std::uint16_t macStyle = 0;
    std::uint16_t lowestRecPPEM = 0;
    std::int16_t fontDirectionHint = 0;
    std::int16_t indexToLocFormat = 0;  // 0: 16-bit loca entries
    std::int16_t glyphDataFormat = 0;
};

// The layout hhea and vhea share; the vertical fields go by the horizontal
// names in vhea (ascender is vertTypoAscender, advanceWidthMax is
// advanceHeightMax, numberOfHMetrics is numOfLongVerMetrics, ...).
class CMetricsHeader : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint32_t version = 0;
    std::int16_t ascender = 0;
    std::int16_t descender = 0;
    std::int16_t lineGap = 0;
    std::uint16_t advanceWidthMax = 0;
    std::int16_t minLeftSideBearing = 0;
    std::int16_t minRightSideBearing = 0;
    std::int16_t xMaxExtent = 0;
    std::int16_t caretSlopeRise = 0;
    std::int16_t caretSlopeRun = 0;
    std::int16_t caretOffset = 0;
    std::int16_t reserved[4] = {};
    std::int16_t metricDataFormat = 0;
    std::uint16_t numberOfHMetrics = 0;
};

class Chhea : public CMetricsHeader {};

// Storing with no long vertical metrics empties the table: the font then has
// no vertical metrics.
class Cvhea : public CMetricsHeader {
public:
    bool OnStore(CTTF* font) override;
};

class Cmaxp : public CTable {
public:
    static constexpr std::uint32_t kVersion05 = 0x00005000;
    static constexpr std::uint32_t kVersion10 = 0x00010000;

    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint32_t version = 0;
    std::uint16_t numGlyphs = 0;
    std::uint16_t maxPoints = 0;
    std::uint16_t maxContours = 0;
    std::uint16_t maxCompositePoints = 0;
    std::uint16_t maxCompositeContours = 0;
    std::uint16_t maxZones = 0;
    std::uint16_t maxTwilightPoints = 0;
    std::uint16_t maxStorage = 0;
    std::uint16_t maxFunctionDefs = 0;
    std::uint16_t maxInstructionDefs = 0;
    std::uint16_t maxStackElements = 0;
    std::uint16_t maxSizeOfInstructions = 0;
    std::uint16_t maxComponentElements = 0;
    std::uint16_t maxComponentDepth = 0;
};

// OS/2 up to version 4; the length of the table, not its version, decides
// which fields are read, and the version which layout is written.
class COS_2 : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint16_t version = 0;
    std::int16_t xAvgCharWidth = 0;
    std::uint16_t usWeightClass = 0;
    std::uint16_t usWidthClass = 0;
    std::uint16_t fsType = 0;
    std::int16_t ySubscriptXSize = 0;
    std::int16_t ySubscriptYSize = 0;
    std::int16_t ySubscriptXOffset = 0;
    std::int16_t ySubscriptYOffset = 0;
    std::int16_t ySuperscriptXSize = 0;
    std::int16_t ySuperscriptYSize = 0;
    std::int16_t ySuperscriptXOffset = 0;
    std::int16_t ySuperscriptYOffset = 0;
    std::int16_t yStrikeoutSize = 0;
    std::int16_t yStrikeoutPosition = 0;
    std::int16_t sFamilyClass = 0;
    unsigned char panose[10] = {};
    std::uint32_t ulUnicodeRange1 = 0;
    std::uint32_t ulUnicodeRange2 = 0;
    std::uint32_t ulUnicodeRange3 = 0;
    std::uint32_t ulUnicodeRange4 = 0;
    unsigned char achVendID[4] = {};
    std::uint16_t fsSelection = 0;
    std::uint16_t usFirstCharIndex = 0;
    std::uint16_t usLastCharIndex = 0;
    std::int16_t sTypoAscender = 0;
    std::int16_t sTypoDescender = 0;
    std::int16_t sTypoLineGap = 0;
    std::uint16_t usWinAscent = 0;
    std::uint16_t usWinDescent = 0;
    std::uint32_t ulCodePageRange1 = 0;
    std::uint32_t ulCodePageRange2 = 0;
    std::int16_t sxHeight = 0;
    std::int16_t sCapHeight = 0;
    std::uint16_t usDefaultChar = 0;
    std::uint16_t usBreakChar = 0;
    std::uint16_t usMaxContext = 0;
};

// One glyph's metric: advanceWidth and lsb in hmtx, advanceHeight and tsb in
// vmtx.
struct CMetric {
    std::uint16_t advance = 0;
    std::int16_t sideBearing = 0;
};

// hmtx and vmtx: one entry per glyph (maxp numGlyphs), the file's shared last
// advance expanded on load and folded back on store.
class CMetricTable : public CTable {
public:
    ~CMetricTable() override;

    // Resizes the entries to n; kept entries stay, new ones are zero. n = 0
    // frees them. Throws the out-of-memory error.
    void SetSize(int n);
    int GetSize() const { return m_nEntries; }

    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    // malloc-family block of m_nEntries entries, or null.
    CMetric* m_pEntries = nullptr;
    int m_nEntries = 0;

protected:
    // The count of long metrics the header announces, and where a load
    // leaves the count it used.
    virtual std::uint16_t GetLongMetrics(const CTTF& font) const = 0;
    virtual void SetLongMetrics(CTTF& font, std::uint16_t count) const = 0;
    // The count of long metrics that loading and storing use.
    virtual int UsableLongMetrics(const CTTF& font, int numGlyphs) const = 0;

private:
    void ReadEntries(int longMetrics);
};

// Fewer long metrics than 1 or more than the glyphs are used as the nearest of
// those bounds; hhea keeps its count (the integrity check mends it).
class Chmtx : public CMetricTable {
protected:
    std::uint16_t GetLongMetrics(const CTTF& font) const override;
    void SetLongMetrics(CTTF& font, std::uint16_t count) const override;
    int UsableLongMetrics(const CTTF& font, int numGlyphs) const override;
};

// More long metrics than glyphs are lowered in vhea on load; 0 stays 0 (then
// storing vhea removes the vertical metrics).
class Cvmtx : public CMetricTable {
protected:
    std::uint16_t GetLongMetrics(const CTTF& font) const override;
    void SetLongMetrics(CTTF& font, std::uint16_t count) const override;
    int UsableLongMetrics(const CTTF& font, int numGlyphs) const override;
};

}  // namespace TTF
