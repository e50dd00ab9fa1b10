// TrueType and OpenType fonts in memory: the sfnt container with its table
// directory, and the typed tables it models.
//
// A table keeps its raw bytes as the cache of its serialized form. Reading a
// font fills the bytes and parses them once (OnLoad); whoever changes a
// table's fields drops the bytes (Alloc(0)), and only then does writing
// rebuild them from the fields (OnStore).
//
// Every count and offset in a font may come from an attacker: reads outside a
// table give zeros, writes outside it are dropped, and every array a table
// builds from its data is bounded by the bytes present.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bsestring.h"

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace TTF {

class CTTF;

// The big-endian value of a four-character tag, as it stands in the file.
constexpr std::uint32_t MakeTag(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// The base of every table: its raw bytes with a read/write position and
// big-endian accessors.
class CTable {
public:
    // m_nPos after a read past the end: further reads give 0 silently.
    static constexpr std::uint32_t kPastEnd = 0xFFFFFFFF;

    CTable() = default;
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;
    virtual ~CTable();

    // Rebuild the bytes from the fields, or parse the bytes into the fields.
    // A plain table models nothing: both return false.
    virtual bool OnStore(CTTF* font);
    virtual bool OnLoad(CTTF* font);

    // Forgets the data without freeing it, for a block handed to a new owner.
    void Init();
    // Frees the data; position and length 0.
    void Clear();
    // Sets the data length to n. The block holds n rounded up to a multiple of
    // 4 (more when the table grows step by step); bytes from the old length up
    // to that are zeroed, a shrinking table keeps its bytes. The position
    // stays. Throws the out-of-memory error.
    void Alloc(std::uint32_t n);

    // Reads at the position and advance; past the end they give 0, reported
    // once until the position is set again.
    int GetByte();
    std::uint16_t GetUShort();
    std::uint32_t GetULong();
    // Writes at the position and advance; past the end the byte is dropped
    // and reported. A table never grows by writing.
    void PutByte(unsigned char byte);
    void PutUShort(std::uint16_t value);
    void PutULong(std::uint32_t value);

    std::uint32_t m_nPos = 0;
    std::uint32_t m_nLength = 0;
    // malloc-family block of at least m_nLength rounded up to 4 bytes; null
    // when empty.
    unsigned char* m_pData = nullptr;
    // Bytes of the block.
    std::uint64_t m_nCapacity = 0;
};

// One entry of the table directory: the file's table record and the object
// holding the table.
struct CDirectoryEntry {
    // Releases the table's data, deletes the table when owned, and forgets it.
    void Clear();

    std::uint32_t tag = 0;
    std::uint32_t checkSum = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    CTable* m_pObject = nullptr;
    bool m_bOwned = false;
};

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

// One cmap encoding record with its subtable, in the arrays of the file
// layout. Counts and arrays are kept apart: stores read the arrays only as far
// as they reach (0 beyond).
struct CEncodingRecord {
    // A record of this format is sorted last and not written.
    static constexpr std::uint16_t kInvalidFormat = 0xFFFF;

    struct CSubHeader {
        std::uint16_t firstCode = 0;
        std::uint16_t entryCount = 0;
        std::int16_t idDelta = 0;
        std::uint16_t idRangeOffset = 0;
    };

    // Frees the arrays.
    void Clear();

    std::uint16_t platformID = kPlatformWindows;
    std::uint16_t encodingID = 1;
    std::uint32_t offset = 0;  // recomputed on store
    std::uint16_t format = 0;
    std::uint16_t length = 0;  // recomputed on store; 0: not written
    std::uint16_t language = 0;
    std::vector<std::uint16_t> glyphIdArray;   // format 0: 256 entries
    std::vector<std::uint16_t> subHeaderKeys;  // format 2: 256 entries
    std::uint16_t segCountX2 = 0;
    std::uint16_t searchRange = 0;
    std::uint16_t entrySelector = 0;
    std::uint16_t rangeShift = 0;
    std::vector<std::uint16_t> endCode;
    std::uint16_t reservedPad = 0;
    std::vector<std::uint16_t> startCode;
    std::vector<std::uint16_t> idDelta;
    std::vector<std::uint16_t> idRangeOffset;
    std::uint16_t firstCode = 0;
    std::uint16_t glyphCount = 0;  // formats 2 and 4: glyphIdArray entries; format 6: entryCount
    std::vector<CSubHeader> subHeaders;
    std::uint16_t subHeaderCount = 0;
    // The whole subtable of a format 8, 10, 12, 13 or 14, as read and written
    // back; records that shared a subtable in the file share it. Null for the
    // formats modelled above and a subtable reaching past the table.
    std::shared_ptr<const std::vector<unsigned char>> kept;
};

// The cmap table: encoding records of subtable formats 0, 2, 4 and 6 read and
// written from their fields; those of formats 8, 10, 12, 13 and 14 kept and
// written as read; other formats kept without mapping and not written.
class CCMap : public CTable {
public:
    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    std::uint16_t version = 0;
    std::uint16_t numTables = 0;  // the records held
    std::vector<CEncodingRecord> m_records;

private:
    void ReadSubtable(CEncodingRecord& record);
    void ReadFormat2(CEncodingRecord& record);
    void ReadFormat4(CEncodingRecord& record);
    void ReadWords(std::vector<std::uint16_t>& words, std::size_t count);
    void WriteSubtable(const CEncodingRecord& record);
    void WriteWords(const std::vector<std::uint16_t>& words, std::size_t count);
};

// One component of a composite glyph. Arguments hold x/y offsets (flag bit 1)
// or the point numbers to match, as read.
struct CComponent {
    std::uint16_t flags = 0;
    std::uint16_t glyphIndex = 0;
    std::int16_t a = 0x4000, b = 0, c = 0, d = 0x4000;  // F2Dot14; identity
    std::int16_t argument1 = 0;
    std::int16_t argument2 = 0;
};

// The glyf table: the raw bytes are the whole table, the fields hold one
// glyph, loaded from the read position or stored at the write position.
class CGlyf : public CTable {
public:
    // Component flag bits.
    static constexpr std::uint16_t kArgsAreWords = 0x0001;
    static constexpr std::uint16_t kArgsAreXYValues = 0x0002;
    static constexpr std::uint16_t kHaveScale = 0x0008;
    static constexpr std::uint16_t kMoreComponents = 0x0020;
    static constexpr std::uint16_t kHaveXYScale = 0x0040;
    static constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
    static constexpr std::uint16_t kHaveInstructions = 0x0100;

    // Parses the glyph at the position: true for a parsed or empty glyph,
    // false for a damaged one (then held empty).
    bool OnLoad(CTTF* font) override;
    // Writes the held glyph at the position, growing the table as needed, and
    // pads to 4 bytes. False only when the table would pass 4 GB.
    bool OnStore(CTTF* font) override;
    // Takes over other's glyph and leaves other's empty; bytes and positions
    // stay.
    void Copy(CGlyf& other);
    // An empty glyph.
    void ResetGlyph();
    // endPtsOfContours' last entry + 1, or 0.
    int GetPointCount() const;

    std::int16_t numberOfContours = 0;  // -1: composite
    std::int16_t xMin = 0;
    std::int16_t yMin = 0;
    std::int16_t xMax = 0;
    std::int16_t yMax = 0;
    std::vector<std::uint16_t> endPtsOfContours;
    std::uint16_t instructionLength = 0;
    std::vector<unsigned char> instructions;
    std::vector<unsigned char> flags;  // one per point, expanded
    std::vector<std::int16_t> x;       // absolute
    std::vector<std::int16_t> y;
    std::vector<CComponent> components;

private:
    bool LoadSimple();
    bool LoadFlags(std::size_t points);
    void LoadCoordinates(std::vector<std::int16_t>& values, unsigned char shortBit, unsigned char sameBit);
    void LoadComposite();
    void LoadInstructions();
    void StoreSimple();
    void StoreComposite();
    void StoreInstructions();
};

// The loca table; its entry width follows head indexToLocFormat: 16-bit
// entries hold the offset / 2, 32-bit ones the offset.
class CTTF_loca : public CTable {
public:
    // Entry gid; past the end, the last whole entry.
    std::uint32_t GetOffset(const CTTF& font, std::uint16_t gid);
    // GetOffset(gid + 1) - GetOffset(gid), modulo 2^32 (gid + 1 modulo 2^16).
    std::uint32_t GetLength(const CTTF& font, std::uint16_t gid);
    // Writes one entry at the position.
    void PutOffset(const CTTF& font, std::uint32_t offset);
};

// The post table: the PostScript header and, in versions 2.0 and 2.5, a
// name for every glyph. A name index below 258 names a glyph of the standard
// Macintosh order, 258 + j the table's own name j.
class CPost : public CTable {
public:
    static constexpr std::uint32_t kVersion10 = 0x00010000;
    static constexpr std::uint32_t kVersion20 = 0x00020000;
    static constexpr std::uint32_t kVersion25 = 0x00025000;
    static constexpr std::uint32_t kVersion30 = 0x00030000;
    static constexpr std::uint16_t kStandardNames = 258;

    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    // The glyph's name, or null when the table names none.
    const char* GetName(CTTF& font, std::uint16_t glyph) const;
    // Names the glyph, turning a version 1.0 table into version 2.0 when the
    // name is not the glyph's standard one; versions 3.0 and others name
    // nothing. The bytes stay: drop them to have the table rebuilt.
    void SetName(CTTF& font, std::uint16_t glyph, const char* name);

    std::uint32_t version = 0;
    std::uint32_t italicAngle = 0;  // Fixed
    std::int16_t underlinePosition = 0;
    std::int16_t underlineThickness = 0;
    std::uint32_t isFixedPitch = 0;
    std::uint32_t minMemType42 = 0;
    std::uint32_t maxMemType42 = 0;
    std::uint32_t minMemType1 = 0;
    std::uint32_t maxMemType1 = 0;
    std::uint16_t numGlyphs = 0;  // the name indices held
    // Version 2.5 keeps the standard index each glyph's offset gives.
    std::vector<std::uint16_t> glyphNameIndex;
    // The table's own names; an empty one stands for a name of no bytes,
    // which names nothing.
    std::vector<std::string> names;

private:
    void LoadNames();
};

// A glyph's place in the glyf table, as sorted while checking a font.
struct CGlyphLocation {
    std::uint32_t glyph = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// A run of character codes mapped to consecutive glyphs.
struct CCodeRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint16_t value = 0;
};

// Comparators for qsort: -1, 0 or 1, so every key order is exact.
int compare_tag(const void* a, const void* b);              // CDirectoryEntry by tag
int compare_offset(const void* a, const void* b);           // CGlyphLocation by offset, then glyph
int compare_glyph(const void* a, const void* b);            // CGlyphLocation by glyph
int compare_cmap(const void* a, const void* b);             // CEncodingRecord, kInvalidFormat last
int compare_range(const void* a, const void* b);            // CCodeRange by last code
int compare_ignoring_spaces(const void* a, const void* b);  // unsigned short* texts, blanks skipped

// The tags a font reader accepts; records of other tags are left out.
constexpr int kAcceptedTagCount = 54;
extern const std::uint32_t g_tag[kAcceptedTagCount];

// One TrueType or OpenType font as a table directory whose entries point to
// table objects: the modelled tables are members, every other table is a
// plain table the directory owns.
class CTTF {
public:
    CTTF();
    CTTF(const CTTF&) = delete;
    CTTF& operator=(const CTTF&) = delete;
    virtual ~CTTF();

    // The table of the first entry with that tag, or null.
    CTable* GetTable(std::uint32_t tag) const;
    // Points the first entry with that tag (else a new one) to table, which
    // the caller keeps owning; a table the entry owned is deleted.
    void AddTable(std::uint32_t tag, CTable* table);
    // Releases the first entry with that tag and removes it.
    void RemoveTable(std::uint32_t tag);
    // The OpenType checksum of the table's block, padding included.
    static std::uint32_t CalcTableChecksum(const CTable* table);

    // The modelled table for tag, or null.
    CTable* GetKnownTable(std::uint32_t tag) const;

    // Decides whether a TrueType font is usable and repairs in memory what it
    // can (counts, character map records, loca and glyf, the bounding box);
    // with checkGlyphs every glyph is also loaded and maxp raised to what the
    // glyphs need. The tables must be loaded. Repaired tables lose their bytes
    // and are rebuilt on writing; loca and glyf get new bytes. False when the
    // font is refused.
    bool CheckIntegrity(bool checkGlyphs);

    // The 258 glyph names of the standard Macintosh order sorted by their
    // bytes, then "Euro".
    static const std::array<const char*, 259> m_szGlyph;
    // For each glyph of the standard Macintosh order, its name's place in
    // m_szGlyph.
    static const std::array<std::uint16_t, 258> m_iGlyph;
    // For each Mac OS Roman code, its glyph name's place in m_szGlyph: codes
    // below 32 and 127 ".notdef", 0xCA "space", 0xDB "Euro".
    static const std::array<std::uint16_t, 256> m_iMacOSEncoding;

    // Reads one font, from a collection the one known by fontName (the first
    // without a name or when none matches), after forgetting the previous
    // font: each accepted table's bytes go to its modelled table or to a
    // plain one the directory owns, and the modelled tables are parsed. A font
    // with TrueType outlines then goes through the integrity check, whose
    // result is the result. False for a missing or unreadable stream, an
    // unknown version, or a collection without fonts or with more fonts than
    // its length can hold.
    bool Read(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool check);
    // Writes the font: tables without bytes are rebuilt first (left out when
    // that gives none), the directory is sorted by tag, tables 4-byte aligned
    // with their checksums, and head's checkSumAdjustment makes the file sum
    // to the OpenType constant. False when the stream is missing or fails, or
    // the font would pass 4 GB.
    bool Write(ZAZ::CBufferedOutputStream* stream);

    std::uint32_t m_iVersion = 0;

    CCMap m_cmap;
    CHead m_head;
    Chhea m_hhea;
    Chmtx m_hmtx;
    Cmaxp m_maxp;
    CName m_name;
    COS_2 m_os2;
    CPost m_post;
    CTTF_loca m_loca;
    CGlyf m_glyf;
    CTable m_cvt;
    CTable m_prep;
    CTable m_fpgm;
    Cvhea m_vhea;
    Cvmtx m_vmtx;

    // Length of the font file last read, or of the font last written.
    std::uint64_t m_nFileLength = 0;
    std::uint16_t m_numTables = 0;
    std::uint16_t m_searchRange = 0;
    std::uint16_t m_entrySelector = 0;
    std::uint16_t m_rangeShift = 0;

    std::vector<CDirectoryEntry> m_aDirectory;
    // The sfnt version Write stores: 0x00010000 unless a container of CFF
    // outlines sets it, or a font of version 'OTTO' was read.
    std::uint32_t m_iWriteVersion = 0x00010000;

    struct CKnownTable {
        std::uint32_t tag;
        CTable* table;
    };
    std::vector<CKnownTable> m_aKnownTables;

protected:
    CDirectoryEntry* FindEntry(std::uint32_t tag);

private:
    // Reading and writing, in their order.
    void ForgetFont();
    bool SelectCollectionFont(ZAZ::CBufferedInputStream& stream, const unsigned short* fontName,
                              std::uint64_t streamLength);
    void ReadOffsetTable(ZAZ::CBufferedInputStream& stream);
    void ReadTableRecords(ZAZ::CBufferedInputStream& stream, std::uint64_t streamLength);
    void ReadTableData(ZAZ::CBufferedInputStream& stream);
    void LogFontName() const;
    std::uint16_t StoreDroppedTables();
    bool PlaceTables(std::uint32_t& checksum);
    bool WriteTables(ZAZ::CBufferedOutputStream& stream) const;
};

}  // namespace TTF
