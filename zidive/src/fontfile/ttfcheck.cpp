#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "fontfile/ttfdata.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

}  // namespace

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
// numberOfContours and the bounding box.
constexpr std::uint32_t kGlyphHeaderSize = 10;
constexpr std::uint32_t kHeadLength = 54;
constexpr std::uint32_t kMetricsHeaderLength = 36;
constexpr std::uint32_t kMaxpLength = 6;
constexpr std::uint32_t kOs2MinLength = 68;
constexpr std::uint32_t kPostMinLength = 32;
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::int16_t kMaxBoxCoordinate = 32000;
// More than a simple glyph's load reads, however the table goes on: the
// header, 32,767 end points, 65,535 bytes of instructions, and for 65,536
// points a flag with a repeat count and two word coordinates each (524,297
// bytes). Half of it passes the instructions a composite may have.
constexpr std::uint32_t kGlyphReach = 768 * 1024;
// Bytes of the table the window over a table in the source holds: a glyph's
// reach with room to slide, so that each byte is read once.
constexpr std::uint32_t kWindowSize = 4 * kGlyphReach;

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

// Where the check reads glyphs: the glyf table in memory, or for a table left
// in the font's source a window sliding over it as the glyphs ascend. The
// window holds a glyph's reach from its start, so that a glyph loads as from
// the whole table: a simple glyph can read no further, and a composite that
// reads on is loaded again from the rest of the table up to its limit.
class CGlyphBytes {
public:
    CGlyphBytes(CGlyf& table, std::uint32_t tableLength) : m_table(table), m_tableLength(tableLength) {
        if (m_table.InSource()) m_window.AllocForRead(kWindowSize);
    }

    // The contour count the glyph at offset starts with, reading no further
    // than the table.
    std::int16_t FirstWord(std::uint32_t offset);
    // Loads the shape of the glyph at offset from the table cut at limit:
    // true when it loaded without reading past the limit, end then where it
    // ended.
    bool LoadShape(std::uint32_t offset, std::uint32_t limit, std::uint32_t& end);
    // The glyph loaded last, and where in the table its load ended.
    CGlyf& Glyph() { return m_table.InSource() ? m_window : m_table; }
    std::uint32_t End() const { return m_lastEnd; }

private:
    // Makes the window hold the table from offset on (at most kWindowSize
    // bytes), offset not before the window's start.
    void Slide(std::uint32_t offset);
    // Loads the shape of the glyph at offset from glyf, whose bytes are the
    // table's from base, cut at limit.
    bool Load(CGlyf& glyf, std::uint32_t base, std::uint32_t offset, std::uint32_t limit, std::uint32_t& end);

    CGlyf& m_table;
    const std::uint32_t m_tableLength;
    // The table's bytes from m_base up to m_end.
    CGlyf m_window;
    std::uint32_t m_base = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_lastEnd = 0;
    bool m_reportedUnread = false;
};

void CGlyphBytes::Slide(std::uint32_t offset) {
    if (offset >= m_base && offset <= m_end &&
        m_end - offset >= std::min(kGlyphReach, m_tableLength - offset))
        return;
    const std::uint32_t kept = offset >= m_base && offset < m_end ? m_end - offset : 0;
    if (kept != 0) std::memmove(m_window.m_pData, m_window.m_pData + (offset - m_base), kept);
    const std::uint32_t size = std::min(kWindowSize, m_tableLength - offset);
    m_base = offset;
    m_end = offset + size;
    if (m_table.ReadFromSource(offset + kept, size - kept, m_window.m_pData + kept)) return;
    // A source that changed since the font was read: its glyphs read as zeros.
    std::memset(m_window.m_pData + kept, 0, size - kept);
    if (!m_reportedUnread) CVRN_LOG_ERROR(sz_Zidive, "Unable to read the glyph data from the font's source.");
    m_reportedUnread = true;
}

std::int16_t CGlyphBytes::FirstWord(std::uint32_t offset) {
    if (!m_table.InSource()) {
        m_table.m_nPos = offset;
        return CTableReader(m_table).Short();
    }
    Slide(offset);
    m_window.m_nLength = m_end - m_base;
    m_window.m_nPos = offset - m_base;
    return CTableReader(m_window).Short();
}

bool CGlyphBytes::Load(CGlyf& glyf, std::uint32_t base, std::uint32_t offset, std::uint32_t limit,
                       std::uint32_t& end) {
    const std::uint32_t length = glyf.m_nLength;
    glyf.m_nLength = limit - base;
    glyf.m_nPos = offset - base;
    // Only the glyph's extent and counts are checked: its points are passed over.
    const bool loaded = glyf.LoadShape() && glyf.m_nPos != CTable::kPastEnd;
    end = glyf.m_nPos == CTable::kPastEnd ? CTable::kPastEnd : glyf.m_nPos + base;
    glyf.m_nLength = length;
    m_lastEnd = end;
    return loaded;
}

bool CGlyphBytes::LoadShape(std::uint32_t offset, std::uint32_t limit, std::uint32_t& end) {
    if (!m_table.InSource()) return Load(m_table, 0, offset, limit, end);
    Slide(offset);
    const std::uint32_t reach = std::min(limit, m_end);
    const bool loaded = Load(m_window, m_base, offset, reach, end);
    // A glyph ending within half its reach read no byte and judged no
    // length that the bytes beyond the window would change.
    if (reach == limit || (end != CTable::kPastEnd && end - offset <= kGlyphReach / 2)) return loaded;
    CGlyf rest;
    rest.AllocForRead(limit - offset);
    if (!m_table.ReadFromSource(offset, limit - offset, rest.m_pData))
        std::memset(rest.m_pData, 0, limit - offset);
    const bool restLoaded = Load(rest, offset, offset, limit, end);
    m_window.Copy(rest);
    return restLoaded;
}

// The stored word at offset of a glyph's bytes.
std::uint16_t StoredWord(const CGlyf& glyph, std::uint32_t offset) {
    return static_cast<std::uint16_t>(glyph.m_pData[offset] << 8 | glyph.m_pData[offset + 1]);
}

// Whether the instructions of the glyph just loaded from its own bytes lay
// within them: a load drops instructions that run past its bytes, where a
// load from the whole table reads on into the next glyph.
bool InstructionsWithin(const CGlyf& glyph) {
    if (glyph.numberOfContours > 0)
        return StoredWord(glyph, kGlyphHeaderSize + 2 * static_cast<std::uint32_t>(glyph.numberOfContours)) ==
               glyph.instructionLength;
    const bool instructed =
        std::any_of(glyph.components.begin(), glyph.components.end(),
                    [](const CComponent& c) { return c.flags & CGlyf::kHaveInstructions; });
    // A composite's instructions follow its components; dropped ones leave
    // the load just past their length.
    return !instructed || glyph.instructionLength != 0 || StoredWord(glyph, glyph.m_nPos - 2) == 0;
}

// The working data of one check of a font.
class CIntegrityCheck {
public:
    explicit CIntegrityCheck(CTTF& font) : m_font(font) {}

    // deferGlyphs leaves the check of every glyph of a font whose glyphs it
    // could read one by one to CheckGlyphData or CheckGlyphSet, setting
    // deferred when it did.
    bool Run(bool checkGlyphs, bool deferGlyphs, bool& deferred);
    bool CheckGlyphData(bool checkGlyphs);
    bool CheckGlyphSet(std::vector<unsigned char>& set);

private:
    bool CheckRequiredTables();
    bool CheckHorizontalMetrics();
    void CheckVerticalMetrics();
    void RemoveVerticalMetrics();
    void CheckCMap();
    void CheckOs2AndPost();
    bool CheckLocaSize();
    bool LocaAscendsWithinGlyphs();
    void LocateGlyphs(bool testFirstWords);
    bool Locate(CGlyphLocation& record);
    void TestFirstWord(CGlyphLocation& record);
    void SortLocations();
    void PrepareGlyphCheck();
    bool CheckGlyphs();
    bool CheckGlyphsInOrder();
    void CheckGlyph(CGlyphLocation& record);
    void TakeGlyph(const CGlyf& glyf, CGlyphLocation& record);
    bool CheckKeptGlyph(CGlyphLocation& record, CGlyf& glyph);
    // The place of the glyph's record and counts: its number, but in a check
    // of a set, where each glyph reached takes the next place.
    std::size_t Slot(std::uint32_t glyph) const { return m_slots.empty() ? glyph : m_slots.at(glyph); }
    void AddSlot(std::uint16_t glyph);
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
    // The glyf table's length, and where its glyphs are read.
    std::uint32_t m_tableLength = 0;
    std::optional<CGlyphBytes> m_bytes;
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
    std::unordered_map<std::uint32_t, std::size_t> m_slots;
    bool m_glyphFailed = false;
    bool m_goodSimpleGlyph = false;
    // Bytes that glyphs may still read past their loca range, in all.
    std::uint64_t m_overrunLeft = 0;
    // The box of every glyph loaded, once one was.
    std::int16_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    bool m_boxSeen = false;
};

bool CIntegrityCheck::Run(bool checkGlyphs, bool deferGlyphs, bool& deferred) {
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
    deferred = checkGlyphs && deferGlyphs && m_font.m_glyf.InSource() && LocaAscendsWithinGlyphs();
    return deferred || CheckGlyphData(checkGlyphs);
}

bool CIntegrityCheck::CheckGlyphData(bool checkGlyphs) {
    CGlyf& glyf = m_font.m_glyf;
    // Glyphs are read from the font's source only by a check that loads each
    // glyph in the order of its bytes; every other check, and a rebuild, reads
    // the table whole.
    const bool inOrder = glyf.InSource() && checkGlyphs && LocaAscendsWithinGlyphs();
    if (!inOrder) glyf.LoadFromSource();
    m_tableLength = glyf.TableLength();
    m_bytes.emplace(glyf, m_tableLength);
    LocateGlyphs(!inOrder);
    if (!m_ascending) SortLocations();
    if (checkGlyphs) {
        if (!(inOrder ? CheckGlyphsInOrder() : CheckGlyphs())) return false;
        CountComposites();
        CheckBoundingBox();
    }
    if (!m_valid) {
        glyf.LoadFromSource();
        Rebuild();
    }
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

// Whether the loca entries ascend and end within the glyph data, so that the
// glyphs come in the order of their bytes and none lies outside.
bool CIntegrityCheck::LocaAscendsWithinGlyphs() {
    const CTTF_loca& loca = m_font.m_loca;
    const bool longEntries = m_font.m_head.indexToLocFormat != 0;
    const std::uint32_t width = longEntries ? 4 : 2;
    const std::uint32_t entries = std::uint32_t{m_font.m_maxp.numGlyphs} + 1;
    // The size check left loca holding every entry: they are read from its
    // bytes.
    if (loca.m_nLength < std::uint64_t{width} * entries) return false;
    std::uint32_t previous = 0;
    for (const unsigned char* at = loca.m_pData; at != loca.m_pData + width * entries; at += width) {
        const std::uint32_t offset = longEntries
                                         ? std::uint32_t{at[0]} << 24 | at[1] << 16 | at[2] << 8 | at[3]
                                         : 2u * (at[0] << 8 | at[1]);
        if (offset < previous) return false;
        previous = offset;
    }
    return previous <= m_font.m_glyf.TableLength();
}

// Without testFirstWords the glyphs' first words are left to the check of
// the glyphs.
void CIntegrityCheck::LocateGlyphs(bool testFirstWords) {
    m_records.resize(m_font.m_maxp.numGlyphs);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        m_records[i].glyph = static_cast<std::uint32_t>(i);
        if (Locate(m_records[i]) && testFirstWords) TestFirstWord(m_records[i]);
    }
}

// True when the glyph has bytes, its length then reaching to the next
// glyph's start.
bool CIntegrityCheck::Locate(CGlyphLocation& record) {
    const auto glyph = static_cast<std::uint16_t>(record.glyph);
    record.offset = m_font.m_loca.GetOffset(m_font, glyph);
    std::uint32_t next = m_font.m_loca.GetOffset(m_font, static_cast<std::uint16_t>(glyph + 1));
    record.length = 0;
    if (record.offset > m_tableLength || (record.offset < next && next > m_tableLength)) {
        // Reported once: a loca table of garbage would report every glyph.
        if (!m_reportedOutside) CVRN_LOG_ERROR(sz_Zidive, "loca entry points outside glyph range.");
        m_reportedOutside = true;
        m_valid = false;
        // A glyph running past the table keeps the bytes present.
        record.offset = std::min(record.offset, m_tableLength);
        next = std::max(record.offset, std::min(next, m_tableLength));
    }
    if (record.offset > next) {
        record.length = kUnknownLength;
        m_ascending = m_valid = false;
        return false;
    }
    record.length = next - record.offset;
    return record.length != 0;
}

// A glyph of bytes starts with a contour count other than 0, but for glyph 0
// of a font without outlines, which may be 16 zero bytes: other glyphs are
// left empty.
void CIntegrityCheck::TestFirstWord(CGlyphLocation& record) {
    if (m_bytes->FirstWord(record.offset) != 0) return;
    if (record.glyph == 0 && record.offset == 0 && record.length == kEmptyGlyphZeroLength &&
        m_tableLength == kEmptyGlyphZeroLength)
        return;
    record.length = 0;
    m_valid = false;
}

void CIntegrityCheck::SortLocations() {
    CVRN_LOG_ERROR(sz_Zidive, "loca table not in ascending order.");
    std::qsort(m_records.data(), m_records.size(), sizeof(CGlyphLocation), compare_offset);
    // Each glyph with bytes reaches to the next glyph that starts elsewhere.
    std::uint32_t nextOffset = m_tableLength;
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

void CIntegrityCheck::PrepareGlyphCheck() {
    const std::size_t n = m_records.size();
    m_contours.assign(n, 0);
    m_points.assign(n, 0);
    m_componentSpan.assign(n, {});
    m_sharedWith.resize(n);
    m_overrunLeft = m_tableLength;
}

bool CIntegrityCheck::CheckGlyphs() {
    PrepareGlyphCheck();
    // Loca entries may all point at one glyph: its bytes are checked once.
    // Glyphs with bytes share none while loca ascends.
    std::unordered_map<std::uint32_t, std::uint16_t> checkedAt;
    for (CGlyphLocation& record : m_records) {
        const auto glyph = static_cast<std::uint16_t>(record.glyph);
        m_sharedWith[glyph] = glyph;
        if (record.length == 0) continue;
        if (m_ascending) {
            CheckGlyph(record);
            continue;
        }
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

// The check of glyphs whose loca entries ascend within the table, each glyph
// tested and loaded where its bytes come.
bool CIntegrityCheck::CheckGlyphsInOrder() {
    PrepareGlyphCheck();
    for (CGlyphLocation& record : m_records) {
        const auto glyph = static_cast<std::uint16_t>(record.glyph);
        m_sharedWith[glyph] = glyph;
        if (record.length == 0) continue;
        TestFirstWord(record);
        if (record.length != 0) CheckGlyph(record);
    }
    // The font's glyph fields and position are those of the glyph loaded
    // last, as after a check in memory.
    m_font.m_glyf.Copy(m_bytes->Glyph());
    m_font.m_glyf.m_nPos = m_bytes->End();
    return !m_glyphFailed || m_goodSimpleGlyph;
}

// The glyphs of the set and their components, checked in turn, then the
// composites among them counted in glyph order and the box taken, as the
// check of every glyph does it. Loca ascends within the table, so each
// glyph's bytes are its loca range: a glyph that does not load within it
// would be mended, and the set check gives up, as it does for a glyph
// emptied or a composite refused.
bool CIntegrityCheck::CheckGlyphSet(std::vector<unsigned char>& set) {
    m_tableLength = m_font.m_glyf.TableLength();
    std::vector<unsigned char> grown = set;
    std::vector<std::uint16_t> pending;
    for (std::size_t gid = 0; gid < std::min<std::size_t>(grown.size(), m_font.m_maxp.numGlyphs); ++gid)
        if (grown[gid] != 0) pending.push_back(static_cast<std::uint16_t>(gid));
    CGlyf glyph;
    while (!pending.empty()) {
        const std::uint16_t gid = pending.back();
        pending.pop_back();
        AddSlot(gid);
        CGlyphLocation& record = m_records.back();
        Locate(record);
        if (!m_valid) return false;
        if (record.length == 0) continue;
        if (!CheckKeptGlyph(record, glyph)) return false;
        for (const CComponent& component : glyph.components) {
            // A component past the set's end counts as not kept.
            if (component.glyphIndex >= grown.size()) return false;
            if (grown[component.glyphIndex] != 0) continue;
            grown[component.glyphIndex] = 1;
            pending.push_back(component.glyphIndex);
        }
    }
    std::sort(m_composites.begin(), m_composites.end());
    CountComposites();
    if (!m_valid) return false;
    CheckBoundingBox();
    set = std::move(grown);
    return true;
}

void CIntegrityCheck::AddSlot(std::uint16_t glyph) {
    m_slots.emplace(glyph, m_records.size());
    m_records.push_back({glyph, 0, 0});
    m_contours.push_back(0);
    m_points.push_back(0);
    m_componentSpan.emplace_back();
    m_sharedWith.push_back(glyph);
}

// Checks the glyph from its loca range alone; false when the check of every
// glyph would mend or refuse it.
bool CIntegrityCheck::CheckKeptGlyph(CGlyphLocation& record, CGlyf& glyph) {
    glyph.AllocForRead(record.length);
    const CGlyf& table = m_font.m_glyf;
    if (table.InSource()) {
        if (!table.ReadFromSource(record.offset, record.length, glyph.m_pData)) return false;
    } else {
        std::memcpy(glyph.m_pData, table.m_pData + record.offset, record.length);
    }
    glyph.m_nPos = 0;
    if (CTableReader(glyph).Short() == 0) return false;
    glyph.m_nPos = 0;
    if (!glyph.LoadShape() || glyph.m_nPos == CTable::kPastEnd || !InstructionsWithin(glyph)) return false;
    TakeGlyph(glyph, record);
    return m_valid;
}

void CIntegrityCheck::CheckGlyph(CGlyphLocation& record) {
    const auto glyph = static_cast<std::uint16_t>(record.glyph);
    // A glyph may read past its loca range (loca then grows it), but not
    // past the table, and all glyphs together no further than the table's
    // length: overlapping glyphs must not read its bytes over and over.
    const std::uint64_t rangeEnd = std::uint64_t{record.offset} + record.length;
    const auto limit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(m_tableLength, rangeEnd + m_overrunLeft));
    std::uint32_t end = 0;
    const bool loaded = m_bytes->LoadShape(record.offset, limit, end);
    const CGlyf& glyf = m_bytes->Glyph();
    if (!loaded) {
        CVRN_LOG_ERROR(sz_Zidive, "Unable to load glyph {:d}.", unsigned{glyph});
        m_glyphFailed = true;
        EmptyGlyph(record);
        return;
    }
    if (rangeEnd < end) {
        m_overrunLeft -= end - rangeEnd;
        record.length = end - record.offset;
        m_valid = false;
    } else if (glyph != 0 && glyf.numberOfContours > 0) {
        m_goodSimpleGlyph = true;
    }
    TakeGlyph(glyf, record);
}

// The counts, limits and box of a loaded glyph.
void CIntegrityCheck::TakeGlyph(const CGlyf& glyf, CGlyphLocation& record) {
    const auto glyph = static_cast<std::uint16_t>(record.glyph);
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
    m_contours[Slot(glyph)] = glyf.numberOfContours;
    m_points[Slot(glyph)] = points;
}

void CIntegrityCheck::TakeCompositeGlyph(const CGlyf& glyf, CGlyphLocation& record) {
    for (const CComponent& component : glyf.components) {
        if (component.glyphIndex >= m_font.m_maxp.numGlyphs) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid component glyph index in glyph {:d}.", unsigned{record.glyph});
            EmptyGlyph(record);
            return;
        }
    }
    m_componentSpan[Slot(record.glyph)] = {m_componentGlyphs.size(), glyf.components.size()};
    for (const CComponent& component : glyf.components) m_componentGlyphs.push_back(component.glyphIndex);
    m_points[Slot(record.glyph)] = kUncounted;
    m_composites.push_back(static_cast<std::uint16_t>(record.glyph));
}

void CIntegrityCheck::CountComposites() {
    for (std::uint16_t glyph : m_composites) {
        std::int64_t components = 0, contours = 0, points = 0;
        int depth = 0;
        if (!CountPoints(glyph, 0, components, contours, points, depth)) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid composite glyph {:d}", unsigned{glyph});
            EmptyGlyph(m_records[Slot(glyph)]);
            continue;
        }
        RaiseCompositeLimits(components, contours, points, depth);
    }
    // Glyphs sharing a broken composite's bytes are empty too.
    for (CGlyphLocation& record : m_records) {
        if (m_records[Slot(m_sharedWith[Slot(record.glyph)])].length == 0) record.length = 0;
    }
}

bool CIntegrityCheck::CountPoints(std::uint16_t glyph, int level, std::int64_t& components,
                                  std::int64_t& contourSum, std::int64_t& pointSum, int& depth) {
    glyph = m_sharedWith[Slot(glyph)];
    const std::size_t slot = Slot(glyph);
    if (m_points[slot] == kCounting) {
        CVRN_LOG_ERROR(sz_Zidive, "Infinite recursion of composite glyphs.");
        return false;
    }
    if (m_points[slot] == kBroken) return false;
    if (m_points[slot] == kUncounted) {
        if (level >= kMaxCompositeDepth) {
            CVRN_LOG_ERROR(sz_Zidive, "Composite glyphs nested deeper than {} levels.", kMaxCompositeDepth);
            return false;
        }
        m_points[slot] = kCounting;
        std::int64_t contours = 0, points = 0;
        // The component list is the check's own copy: counting loads nothing.
        const auto [start, count] = m_componentSpan[slot];
        components = static_cast<std::int64_t>(count);
        for (std::size_t i = start; i < start + count; ++i) {
            std::int64_t nested = 0;
            if (!CountPoints(m_componentGlyphs[i], level + 1, nested, contours, points, depth)) {
                m_points[slot] = kBroken;
                return false;
            }
        }
        m_contours[slot] = contours;
        m_points[slot] = points;
    }
    contourSum = SaturatedSum(contourSum, m_contours[slot]);
    pointSum = SaturatedSum(pointSum, m_points[slot]);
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
    return CIntegrityCheck(*this).Run(checkGlyphs, m_bDefersGlyphCheck, m_bGlyphCheckPending);
}

bool CTTF::CompleteIntegrityCheck() {
    if (!m_bGlyphCheckPending) return true;
    SettleGlyphCheck();
    return CIntegrityCheck(*this).CheckGlyphData(true);
}

bool CTTF::CheckGlyphs(std::vector<unsigned char>& set) {
    if (!m_bGlyphCheckPending) return false;
    if (set == m_aCheckedGlyphs) return true;
    if (!CIntegrityCheck(*this).CheckGlyphSet(set)) return false;
    m_aCheckedGlyphs = set;
    return true;
}

void CTTF::SettleGlyphCheck() {
    m_bGlyphCheckPending = false;
    m_aCheckedGlyphs = {};
}

}  // namespace TTF
