// TrueType font programs: reading, the choice of the cmap subtable, metrics
// and descriptor values, the font name, and the changes made for embedding.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "font/pdfttfglyphdata.h"
#include "radeze/bselog.h"
#include "radeze/bsemath.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestring.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdfextractable.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// Stored lengths from which the OS/2 table holds the classification and
// vertical metrics (version 0 with its 68 bytes) and the code-page ranges
// (version 1, 86 bytes); post holds its header from 32 bytes.
constexpr std::uint32_t kOs2MetricsLength = 67;
constexpr std::uint32_t kOs2CodePagesLength = 85;
constexpr std::uint32_t kPostHeaderLength = 32;

// The largest magnitude a coordinate of the font's box may take.
constexpr long kMaxCoordinate = 32767;

constexpr std::uint16_t kMacStyleBold = 0x01;
constexpr std::uint16_t kMacStyleItalic = 0x02;
constexpr std::uint16_t kMacStyleCondensed = 0x20;
constexpr std::uint16_t kMacStyleExtended = 0x40;

constexpr std::uint32_t kOs2Tag = TTF::MakeTag('O', 'S', '/', '2');
constexpr std::uint32_t kPostTag = TTF::MakeTag('p', 'o', 's', 't');
// The copy a font file is written from passes through memory in blocks of
// this size.
constexpr unsigned long kCopyBlockSize = 8192;

// The length of a table as the font holds it: its bytes, or, once they were
// dropped to be rebuilt from the fields, the length the directory recorded,
// so that fields read from the file keep counting.
std::uint32_t StoredLength(const TTF::CTTF& font, const TTF::CTable& table, std::uint32_t tag) {
    if (table.m_nLength != 0) return table.m_nLength;
    const auto entry = std::find_if(font.m_aDirectory.begin(), font.m_aDirectory.end(),
                                    [tag](const TTF::CDirectoryEntry& e) { return e.tag == tag; });
    return entry != font.m_aDirectory.end() && entry->m_pObject == &table ? entry->length : 0;
}

// Embedding modes that keep a cmap subtable.
constexpr int kModeNonsymbolic = 2;
constexpr int kModeSymbolic = 4;

// head flags bit 4.
constexpr std::uint16_t kHeadInstructionsAlterWidths = 0x10;

// Tables a PDF consumer does not read: hinting by size, kerning, layout,
// signatures and bitmaps.
constexpr std::uint32_t kTablesUnusedInPdf[] = {
    TTF::MakeTag('g', 'a', 's', 'p'), TTF::MakeTag('h', 'd', 'm', 'x'), TTF::MakeTag('k', 'e', 'r', 'n'),
    TTF::MakeTag('B', 'A', 'S', 'E'), TTF::MakeTag('G', 'D', 'E', 'F'), TTF::MakeTag('G', 'P', 'O', 'S'),
    TTF::MakeTag('G', 'S', 'U', 'B'), TTF::MakeTag('J', 'S', 'T', 'F'), TTF::MakeTag('D', 'S', 'I', 'G'),
    TTF::MakeTag('L', 'T', 'S', 'H'), TTF::MakeTag('P', 'C', 'L', 'T'), TTF::MakeTag('V', 'D', 'M', 'X'),
    TTF::MakeTag('E', 'B', 'D', 'T'), TTF::MakeTag('E', 'B', 'L', 'C'), TTF::MakeTag('E', 'B', 'S', 'C')};

// Composite glyphs nest only a few levels in real fonts; a deeper chain of
// components that lend their metrics is hostile data (or a cycle).
constexpr int kMaxMetricsDepth = 16;

// The advance of a glyph in font units. A composite glyph takes that of the
// last component flagged USE_MY_METRICS, followed through nested composites
// (as FreeType and fontTools take it); any other glyph hmtx's.
std::uint16_t AdvanceOf(TTF::CTTF& font, int gid) {
    font.m_glyf.LoadFromSource();
    for (int depth = 0; depth < kMaxMetricsDepth && font.m_glyf.m_pData != nullptr; ++depth) {
        // Widths read no more than flags and glyph numbers, within the glyph's
        // bytes: they need no check of every glyph.
        const TGlyphSpan span = LocateGlyph(font, gid);
        int lender = -1;
        for (const TComponentRecord& record :
             GetComponentRecords(font.m_glyf.m_pData + span.start, span.length, SIZE_MAX)) {
            if (record.flags & TTF::CGlyf::kUseMyMetrics) lender = record.glyph;
        }
        if (lender < 0 || lender >= font.m_maxp.numGlyphs) break;
        gid = lender;
    }
    return gid < font.m_hmtx.m_nEntries ? font.m_hmtx.m_pEntries[gid].advance : 0;
}

// Symbolic subtables place one-byte codes at 0xF000 + the code.
constexpr unsigned kSymbolFirst = 0xF000;
bool IsSymbolCode(unsigned code) {
    return (code & 0xFF00) == kSymbolFirst;
}

// The data segments of a format-4 subtable (all but the final one) that its
// arrays hold.
std::size_t Format4DataSegments(const TTF::CEncodingRecord& record) {
    const std::size_t held = std::min(
        {static_cast<std::size_t>(record.segCountX2 / 2), record.startCode.size(), record.endCode.size()});
    return held > 0 ? held - 1 : 0;
}

// The entries of a format-6 subtable that its array holds.
std::size_t Format6Entries(const TTF::CEncodingRecord& record) {
    return std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size());
}

// The glyphs of a symbolic subtable by the low byte of their codes; a later
// code of the same low byte takes the place of an earlier one.
class CSymbolGlyphs {
public:
    void Set(unsigned code, std::uint16_t glyph) { m_glyphs[code & 0xFF] = glyph; }
    // The glyphs become the record's subtable, on codes 0xF000 to 0xF0FF.
    void Store(TTF::CEncodingRecord& record) const {
        CTTFcmapHelper ranges(static_cast<int>(m_glyphs.size()));
        for (unsigned low = 0; low < m_glyphs.size(); ++low) {
            if (!m_glyphs[low]) continue;
            const auto code = static_cast<unsigned short>(kSymbolFirst + low);
            ranges.Add(code, code, *m_glyphs[low]);
        }
        // At most 256 codes always fit a format-4 subtable.
        ranges.StoreFormat4(record);
    }

private:
    std::array<std::optional<std::uint16_t>, 256> m_glyphs;
};

bool IsMappingFormat(std::uint16_t format) {
    return format == 0 || format == 4 || format == 6;
}

// value (thousandths) in font units, truncated toward zero and kept within
// [low, high]; a value that is not a number gives 0.
long ToFontUnits(double value, std::uint16_t unitsPerEm, std::int32_t low, std::int32_t high) {
    return ZAZ::Math::TruncatedWithin<std::int32_t>(unitsPerEm * value / 1000, low, high);
}

// A metric of the font in thousandths, integer arithmetic as the font's
// values are integers.
double ToThousandths(int value, std::uint16_t unitsPerEm) {
    return unitsPerEm == 0 ? 0 : static_cast<double>(value * 1000 / unitsPerEm);
}

// The (platform, encoding) patterns GetEncodingIndex tries in order; an
// encoding of -1 takes any.
struct CSubtablePattern {
    int platform;
    int encoding;
};
constexpr CSubtablePattern kUnicodeOrder[] = {{TTF::kPlatformWindows, 1},
                                              {TTF::kPlatformMacintosh, 0},
                                              {TTF::kPlatformUnicode, -1},
                                              {TTF::kPlatformWindows, 0}};
constexpr CSubtablePattern kSymbolOrder[] = {{TTF::kPlatformWindows, 0},
                                             {TTF::kPlatformMacintosh, 0},
                                             {TTF::kPlatformUnicode, -1},
                                             {TTF::kPlatformWindows, 1}};

}  // namespace

bool CFontProgramTrueType::OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName,
                                  bool repair) {
    Clear();
    m_aGIDToCID = {};
    // Subsetting a large font then reads and checks the kept glyphs alone.
    m_ttf.m_bGlyphsStayInSource = true;
    m_ttf.m_bDefersGlyphCheck = true;
    return m_ttf.Read(stream, fontName, repair);
}

std::uint32_t CFontProgramTrueType::Os2Length() const {
    return StoredLength(m_ttf, m_ttf.m_os2, kOs2Tag);
}

std::uint32_t CFontProgramTrueType::PostLength() const {
    return StoredLength(m_ttf, m_ttf.m_post, kPostTag);
}

bool CFontProgramTrueType::OnWrite(ZAZ::CBufferedOutputStream* stream) {
    return m_ttf.Write(stream);
}

unsigned long CFontProgramTrueType::OnGetLength1() {
    return static_cast<unsigned long>(m_ttf.m_nFileLength);
}

int CFontProgramTrueType::GetEncodingIndex(bool symbolic) {
    const std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
    for (const CSubtablePattern& pattern : symbolic ? kSymbolOrder : kUnicodeOrder) {
        const auto found =
            std::find_if(records.begin(), records.end(), [&pattern](const TTF::CEncodingRecord& r) {
                return r.platformID == pattern.platform &&
                       (pattern.encoding < 0 || r.encodingID == pattern.encoding);
            });
        if (found == records.end()) continue;
        const auto index = static_cast<std::size_t>(found - records.begin());
        if (m_ttf.m_cmap.m_records[index].format == 2) ConvertFormat2(m_ttf.m_cmap.m_records[index]);
        return static_cast<int>(index);
    }
    return -1;
}

int CFontProgramTrueType::FindCMap(TTF::PlatformEncoding platformEncoding) const {
    const std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
    const auto found =
        std::find_if(records.begin(), records.end(), [platformEncoding](const TTF::CEncodingRecord& r) {
            return r.platformID == (platformEncoding & 0xFFFF) && r.encodingID == (platformEncoding >> 16) &&
                   IsMappingFormat(r.format);
        });
    return found != records.end() ? static_cast<int>(found - records.begin()) : -1;
}

const double* CFontProgramTrueType::OnGetWidths() {
    if (!m_aWidthCache.empty()) return m_aWidthCache.data();
    const int count = OnGetGlyphCount();
    if (m_ttf.m_head.unitsPerEm == 0 || count == 0) return nullptr;
    ResizeCache(m_aWidthCache, static_cast<std::size_t>(count));
    for (int gid = 0; gid < count; ++gid)
        m_aWidthCache[gid] = AdvanceOf(m_ttf, gid) * 1000.0 / m_ttf.m_head.unitsPerEm;
    return m_aWidthCache.data();
}

bool CFontProgramTrueType::OnGetFontMatrix(CTransformMatrix& matrix) {
    const std::uint16_t unitsPerEm = m_ttf.m_head.unitsPerEm;
    if (unitsPerEm == 0) return false;
    matrix = CTransformMatrix(1.0 / unitsPerEm, 0, 0, 1.0 / unitsPerEm, 0, 0);
    return true;
}

const char* CFontProgramTrueType::OnGetFontStretch() const {
    if (m_ttf.m_head.macStyle & kMacStyleCondensed) return "Condensed";
    if (m_ttf.m_head.macStyle & kMacStyleExtended) return "Expanded";
    return "Normal";
}

int CFontProgramTrueType::OnGetFontWeight() const {
    if (Os2Length() > kOs2MetricsLength) return m_ttf.m_os2.usWeightClass;
    return (m_ttf.m_head.macStyle & kMacStyleBold) ? 700 : 400;
}

unsigned int CFontProgramTrueType::OnGetFlags() {
    unsigned int flags = (m_ttf.m_head.macStyle & kMacStyleItalic) ? kFlagItalic : 0;
    if (Os2Length() > kOs2MetricsLength) {
        // Classes 0 (none) to 7 are serif faces; class 10 is script.
        const std::int16_t familyClass = m_ttf.m_os2.sFamilyClass;
        if (familyClass <= 0x07FF)
            flags |= kFlagSerif;
        else if ((familyClass & 0xFF00) == 0x0A00)
            flags |= kFlagScript;
    }
    if (PostLength() >= kPostHeaderLength) {
        if (m_ttf.m_post.isFixedPitch != 0) flags |= kFlagFixedPitch;
        if (m_ttf.m_post.italicAngle != 0) flags |= kFlagItalic;
    }
    if (FindCMap(TTF::kWindowsUnicodeBmp) >= 0)
        flags |= kFlagNonsymbolic;
    else if (FindCMap(TTF::kWindowsSymbol) >= 0 || GetEncodingIndex(false) < 0)
        flags |= kFlagSymbolic;
    else
        flags |= kFlagNonsymbolic;
    return flags;
}

bool CFontProgramTrueType::OnGetFontBBox(ZAZ::CRect& box) {
    const std::uint16_t unitsPerEm = m_ttf.m_head.unitsPerEm;
    if (unitsPerEm == 0) return false;
    const auto scale = [unitsPerEm](int value) { return std::round(value * 1000.0 / unitsPerEm); };
    box = ZAZ::CRect(scale(m_ttf.m_head.xMin), scale(m_ttf.m_head.yMin), scale(m_ttf.m_head.xMax),
                     scale(m_ttf.m_head.yMax));
    return true;
}

double CFontProgramTrueType::OnGetItalicAngle() const {
    if (PostLength() < kPostHeaderLength) return 0;
    // A 16.16 number, given in degrees with one decimal.
    const auto fixed = static_cast<std::int32_t>(m_ttf.m_post.italicAngle);
    return std::round(fixed / 6553.6) / 10;
}

double CFontProgramTrueType::OnGetAscent() const {
    return ToThousandths(m_ttf.m_hhea.ascender, m_ttf.m_head.unitsPerEm);
}

double CFontProgramTrueType::OnGetDescent() const {
    return ToThousandths(m_ttf.m_hhea.descender, m_ttf.m_head.unitsPerEm);
}

double CFontProgramTrueType::OnGetLeading() const {
    return ToThousandths(m_ttf.m_hhea.lineGap, m_ttf.m_head.unitsPerEm);
}

double CFontProgramTrueType::OnGetCapHeight() const {
    if (Os2Length() <= kOs2MetricsLength) return 0;
    return ToThousandths(m_ttf.m_os2.sCapHeight, m_ttf.m_head.unitsPerEm);
}

double CFontProgramTrueType::OnGetXHeight() const {
    if (Os2Length() <= kOs2MetricsLength) return 0;
    return ToThousandths(m_ttf.m_os2.sxHeight, m_ttf.m_head.unitsPerEm);
}

bool CFontProgramTrueType::OnGetCpr(unsigned int* ranges) {
    if (Os2Length() > kOs2CodePagesLength) {
        ranges[0] = m_ttf.m_os2.ulCodePageRange1;
        ranges[1] = m_ttf.m_os2.ulCodePageRange2;
        if (ranges[0] != 0 || ranges[1] != 0) return true;
    }
    return CFontProgram::OnGetCpr(ranges);
}

int CFontProgramTrueType::OnGetCIDCount(const char* const* glyphNames) const {
    return glyphNames != nullptr ? 256 : OnGetGlyphCount();
}

const unsigned short* CFontProgramTrueType::OnGetBaseFont() {
    ZAZ::CBasicString<unsigned short> family, style, name;
    ZAZ::CStringArray<unsigned short*> otherNames;
    if (!m_ttf.m_name.GetFontNames(family, style, name, otherNames)) return nullptr;
    std::size_t length = 0;
    for (const unsigned short* c = name; *c != 0 && length + 1 < std::size(m_szBaseFont); ++c)
        if (*c != u' ') m_szBaseFont[length++] = *c;
    m_szBaseFont[length] = 0;
    return m_szBaseFont;
}

namespace {

// Gives ttf the names 0 to 6 of a font known by name (empty for null).
void SetNames(TTF::CTTF& ttf, const unsigned short* name) {
    ttf.AddTable(TTF::MakeTag('n', 'a', 'm', 'e'), &ttf.m_name);
    TTF::CName& table = ttf.m_name;
    table.m_records.clear();
    table.m_records.reserve(14);
    table.count = 0;

    // The names take the encoding of the font's first Windows subtable.
    const std::vector<TTF::CEncodingRecord>& records = ttf.m_cmap.m_records;
    const auto windows = std::find_if(records.begin(), records.end(), [](const TTF::CEncodingRecord& r) {
        return r.platformID == TTF::kPlatformWindows;
    });
    const std::uint32_t encoding = windows != records.end() ? windows->encodingID : 0;
    const auto platformEncoding = static_cast<TTF::PlatformEncoding>(TTF::kPlatformWindows | encoding << 16);

    const unsigned short* fontName = name != nullptr ? name : reinterpret_cast<const unsigned short*>(u"");
    ZAZ::CBasicString<unsigned short> uniqueId(reinterpret_cast<const unsigned short*>(u"PDF:"));
    uniqueId += fontName;
    uniqueId += reinterpret_cast<const unsigned short*>(u":001.000");

    table.AddName(platformEncoding, TTF::kCopyright,
                  reinterpret_cast<const unsigned short*>(
                      u"This is a font which is temporarily installed. Do not use!"));
    table.AddName(platformEncoding, TTF::kFontFamily, fontName);
    table.AddName(platformEncoding, TTF::kFontSubfamily, reinterpret_cast<const unsigned short*>(u"Regular"));
    table.AddName(platformEncoding, TTF::kUniqueId, uniqueId);
    table.AddName(platformEncoding, TTF::kFullName, fontName);
    table.AddName(platformEncoding, TTF::kVersionString,
                  reinterpret_cast<const unsigned short*>(u"Version 1.0"));
    table.AddName(platformEncoding, TTF::kPostScriptName, fontName);
    table.Clear();
}

// A font file to be installed needs names: a program embedded without them
// (a CID font's, or one a producer stripped) is named after its PDF font.
void NameIfNameless(TTF::CTTF& ttf, CFont& font) {
    if (ttf.m_name.m_records.empty()) SetNames(ttf, font.GetBaseFont());
}

}  // namespace

bool CFontProgramTrueType::OnSetBaseFont(const unsigned short* name) {
    SetNames(m_ttf, name);
    return true;
}

bool CFontProgramTrueType::OnSetFontWeight(int weight) {
    if (weight >= 700) m_ttf.m_head.macStyle |= kMacStyleBold;
    return true;
}

bool CFontProgramTrueType::OnSetFlags(unsigned int flags) {
    if (flags & kFlagFixedPitch) m_ttf.m_post.isFixedPitch = 1;
    return true;
}

bool CFontProgramTrueType::OnSetItalicAngle(double angle) {
    // A 16.16 number; angles beyond its range are held at its ends.
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    const double fixed = std::trunc(angle * 65536);
    m_ttf.m_post.italicAngle =
        std::isnan(fixed)
            ? 0
            : static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(fixed, kLow, kHigh)));
    return true;
}

bool CFontProgramTrueType::OnSetAscent(double ascent) {
    const long value = ToFontUnits(ascent, m_ttf.m_head.unitsPerEm, INT16_MIN, INT16_MAX);
    if (value > m_ttf.m_hhea.ascender) m_ttf.m_hhea.ascender = static_cast<std::int16_t>(value);
    return true;
}

bool CFontProgramTrueType::OnSetDescent(double descent) {
    const long value = ToFontUnits(descent, m_ttf.m_head.unitsPerEm, INT16_MIN, INT16_MAX);
    if (value < m_ttf.m_hhea.descender) m_ttf.m_hhea.descender = static_cast<std::int16_t>(value);
    return true;
}

bool CFontProgramTrueType::OnSetLeading(double leading) {
    const long value = ToFontUnits(leading, m_ttf.m_head.unitsPerEm, INT16_MIN, INT16_MAX);
    if (value > m_ttf.m_hhea.lineGap) m_ttf.m_hhea.lineGap = static_cast<std::int16_t>(value);
    return true;
}

bool CFontProgramTrueType::OnSetFontBBox(const CRect& box) {
    const std::uint16_t unitsPerEm = m_ttf.m_head.unitsPerEm;
    const auto side = [unitsPerEm](double value) {
        return static_cast<std::int16_t>(ToFontUnits(value, unitsPerEm, -kMaxCoordinate, kMaxCoordinate));
    };
    TTF::CHead& head = m_ttf.m_head;
    const std::int16_t xMin = std::min(head.xMin, side(box.left));
    const std::int16_t yMin = std::min(head.yMin, side(box.bottom));
    const std::int16_t xMax = std::max(head.xMax, side(box.right));
    const std::int16_t yMax = std::max(head.yMax, side(box.top));
    if (xMin != head.xMin || yMin != head.yMin || xMax != head.xMax || yMax != head.yMax) {
        head.xMin = xMin;
        head.yMin = yMin;
        head.xMax = xMax;
        head.yMax = yMax;
        head.Clear();
    }
    OnSetDescent(box.bottom);
    OnSetAscent(box.top);
    return true;
}

bool CFontProgramTrueType::SetSymbolic(bool symbolic) {
    const int index = GetEncodingIndex(!symbolic);
    if (index < 0) return true;
    if (!symbolic) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to convert to non-symbolic font.");
        return true;
    }
    TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    const bool unicode = record.platformID == TTF::kPlatformWindows && record.encodingID == 1;
    const bool macintosh = record.platformID == TTF::kPlatformMacintosh && record.encodingID == 0;
    if (!unicode && !macintosh) return true;
    record.platformID = TTF::kPlatformWindows;
    record.encodingID = 0;
    if (record.format == 4 || record.format == 6) {
        CSymbolGlyphs glyphs;
        if (record.format == 4)
            ForEachFormat4Code(record, 0, 0xFFFF,
                               [&glyphs](unsigned code, std::uint16_t glyph) { glyphs.Set(code, glyph); });
        else
            for (std::size_t j = 0; j < Format6Entries(record); ++j)
                glyphs.Set(record.firstCode + static_cast<unsigned>(j), record.glyphIdArray[j]);
        glyphs.Store(record);
        UpdateOs2CharIndices(record);
    }
    m_ttf.m_cmap.Clear();
    return true;
}

void CFontProgramTrueType::UpdateOs2CharIndices(const TTF::CEncodingRecord& record) {
    // A subtable without codes leaves the indices as they were.
    const std::size_t dataSegments = Format4DataSegments(record);
    if (dataSegments > 0) {
        m_ttf.m_os2.usFirstCharIndex = record.startCode[0];
        m_ttf.m_os2.usLastCharIndex = record.endCode[dataSegments - 1];
    }
    m_ttf.m_os2.usBreakChar = kSymbolFirst + ' ';
    m_ttf.m_os2.Clear();
}

void CFontProgramTrueType::ConvertFormat2(TTF::CEncodingRecord& record) {
    CTTFcmapHelper ranges;
    const int format = record.platformID == TTF::kPlatformWindows ? 4 : 0;
    if (!ranges.Load(record) || !ranges.Store(record, format)) return;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                  "Converted cmap platform {:d} / encoding {:d} format {:d} to format {:d}.",
                  record.platformID, record.encodingID, 2, format);
}

bool CFontProgramTrueType::OnUpdateForPdf(int mode) {
    if (mode & (kModeNonsymbolic | kModeSymbolic))
        KeepSimpleFontSubtables(mode);
    else
        DropCharacterMaps();
    // Instructions that alter advance widths would move glyphs off the widths
    // the PDF font gives.
    if (m_ttf.m_head.flags & kHeadInstructionsAlterWidths) {
        m_ttf.m_head.flags &= static_cast<std::uint16_t>(~kHeadInstructionsAlterWidths);
        m_ttf.m_head.Clear();
    }
    for (const std::uint32_t tag : kTablesUnusedInPdf) m_ttf.RemoveTable(tag);
    return true;
}

void CFontProgramTrueType::DropCharacterMaps() {
    m_ttf.RemoveTable(TTF::MakeTag('n', 'a', 'm', 'e'));
    m_ttf.RemoveTable(TTF::MakeTag('c', 'm', 'a', 'p'));
    m_ttf.m_name.m_records.clear();
    m_ttf.m_name.count = 0;
    m_ttf.m_cmap.m_records.clear();
    m_ttf.m_cmap.numTables = 0;
}

void CFontProgramTrueType::KeepSimpleFontSubtables(int mode) {
    std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
    std::vector<bool> kept(records.size(), false);
    int namePlatform = -1;  // any
    if (mode & kModeNonsymbolic) {
        const int index = GetEncodingIndex(false);
        if (index >= 0) {
            kept[static_cast<std::size_t>(index)] = true;
            if (!(mode & kModeSymbolic)) namePlatform = records[static_cast<std::size_t>(index)].platformID;
        }
    }
    if (mode & kModeSymbolic) {
        const int index = GetEncodingIndex(true);
        if (index >= 0) {
            TTF::CEncodingRecord& record = records[static_cast<std::size_t>(index)];
            kept[static_cast<std::size_t>(index)] = true;
            namePlatform = record.platformID;
            if (record.platformID == TTF::kPlatformWindows && record.encodingID == 0 &&
                MoveIntoSymbolArea(record))
                m_ttf.m_cmap.Clear();
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!kept[i]) continue;
        if (next != i)
            records[next] = std::move(records[i]);  // a record moved onto itself would lose its arrays
        ++next;
    }
    if (next != records.size()) {
        records.resize(next);
        m_ttf.m_cmap.numTables = static_cast<std::uint16_t>(next);
        m_ttf.m_cmap.Clear();
    }

    // Only the US English names 1 to 6 of the kept subtable's platform.
    const std::size_t names =
        std::erase_if(m_ttf.m_name.m_records, [namePlatform](const TTF::CNameRecord& r) {
            return r.nameID < TTF::kFontFamily || r.nameID > TTF::kPostScriptName ||
                   (namePlatform >= 0 && r.platformID != namePlatform) ||
                   (r.platformID == TTF::kPlatformWindows && r.languageID != TTF::kLanguageEnglishUs);
        });
    if (names != 0) {
        m_ttf.m_name.count = static_cast<std::uint16_t>(m_ttf.m_name.m_records.size());
        m_ttf.m_name.Clear();
    }
}

bool CFontProgramTrueType::MoveIntoSymbolArea(TTF::CEncodingRecord& record) {
    if (record.format == 6) {
        if (IsSymbolCode(record.firstCode)) return false;
        record.firstCode = static_cast<std::uint16_t>(kSymbolFirst | (record.firstCode & 0xFF));
        return true;
    }
    const std::size_t dataSegments = record.format == 4 ? Format4DataSegments(record) : 0;
    if (dataSegments == 0) return false;
    const auto inArea = [&record](std::size_t i) { return IsSymbolCode(record.startCode[i]); };
    std::size_t segmentsInArea = 0;
    for (std::size_t i = 0; i < dataSegments; ++i) segmentsInArea += inArea(i) ? 1 : 0;
    if (segmentsInArea == dataSegments) return false;
    // Segments of one high byte move as they are; anything else (mixed high
    // bytes, a segment reaching into another high byte, some segments in the
    // area already) is rebuilt code by code.
    const unsigned high = record.startCode[0] >> 8U;
    bool oneHighByte = segmentsInArea == 0;
    for (std::size_t i = 0; i < dataSegments && oneHighByte; ++i)
        oneHighByte = (record.startCode[i] >> 8U) == high && (record.endCode[i] >> 8U) == high &&
                      record.startCode[i] <= record.endCode[i];
    if (oneHighByte) {
        // Each code keeps its glyph: a delta segment's delta grows by the
        // distance the codes move; offsets count from the segment's start.
        const auto shift = static_cast<std::uint16_t>(high * 256 + 0x1000);
        for (std::size_t i = 0; i < dataSegments; ++i) {
            record.startCode[i] = static_cast<std::uint16_t>(kSymbolFirst | (record.startCode[i] & 0xFFU));
            record.endCode[i] = static_cast<std::uint16_t>(kSymbolFirst | (record.endCode[i] & 0xFFU));
            const bool delta = i >= record.idRangeOffset.size() || record.idRangeOffset[i] == 0;
            if (delta && i < record.idDelta.size())
                record.idDelta[i] = static_cast<std::uint16_t>(record.idDelta[i] + shift);
        }
        return true;
    }
    CSymbolGlyphs glyphs;
    ForEachFormat4SymbolCode(record,
                             [&glyphs](unsigned code, std::uint16_t glyph) { glyphs.Set(code, glyph); });
    glyphs.Store(record);
    return true;
}

bool CFontProgramTrueType::OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                                   bool fileForm, bool extractableNames) {
    if (font == nullptr) return false;
    const bool isCID = font->IsCID();
    const bool symbolic = font->IsSymbolic();
    const int codes = font->GetCIDCount();
    if (fileForm) {
        if (extractableNames && !(symbolic && !isCID && font->GetEncoding() == nullptr))
            return WriteUnicodeCopy(stream, font);
        if (isCID) {
            m_ttf.m_cmap.m_records.clear();
            m_ttf.m_cmap.numTables = 0;
            m_ttf.m_cmap.Clear();
        } else if (symbolic) {
            MakeSymbolCMapForFile(codes);
        } else if (m_ttf.m_cmap.m_records.empty()) {
            const CEncoding* encoding = font->GetEncoding();
            MakeUnicodeCMapForFile(codes, encoding != nullptr ? encoding->GetEncoding() : nullptr);
        }
        FitVerticalMetricsToBox();
        NameIfNameless(m_ttf, *font);
    }
    m_ttf.m_head.Clear();
    m_ttf.m_hhea.Clear();
    m_ttf.m_os2.Clear();
    return m_ttf.UpdateForWindows(isCID, symbolic) && m_ttf.Write(stream);
}

bool CFontProgramTrueType::WriteUnicodeCopy(ZAZ::CBufferedOutputStream* stream, CFont* font) {
    // The copy takes the new character map; the program stays as it is.
    TTF::CTTF copy;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferStream> memory(new ZAZ::CBufferStream(kCopyBlockSize));
        {
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(memory, true, kCopyBlockSize));
            if (!m_ttf.Write(output) || !output->Flush()) return false;
        }
        const auto& bytes = memory->GetBuffer();
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> data(
            new ZAZ::CMemoryStream(bytes.data(), bytes.size()));
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
            new ZAZ::CBufferedInputStream(data, true, kCopyBlockSize));
        if (!copy.Read(input, nullptr, false)) return false;
    }
    NameIfNameless(copy, *font);
    copy.AddTable(TTF::MakeTag('c', 'm', 'a', 'p'), &copy.m_cmap);
    const bool isCID = font->IsCID();
    const int codes = std::max(font->GetCIDCount(), 0);
    std::vector<wchar_t> unicodes(static_cast<std::size_t>(codes), 0);
    if (isCID)
        MakeCmapEncodingExtractable(dynamic_cast<CCMapEncoding*>(font->GetEncoding()), font, unicodes.data(),
                                    codes);
    else
        MakeEncodingExtractable(font->GetEncoding(), font, unicodes.data(), codes);
    const unsigned short* glyphs = font->GetToGIDMap();
    CTTFcmapHelper ranges;
    bool symbol = true;
    for (int code = 0; code < codes; ++code) {
        const unsigned glyph = glyphs != nullptr ? glyphs[code] : static_cast<unsigned>(code);
        const auto value = static_cast<std::uint16_t>(unicodes[static_cast<std::size_t>(code)]);
        if (glyph == 0 || glyph == 0xFFFF || value == 0 || value == 0xFFFF) continue;
        ranges.Add(value, value, static_cast<unsigned short>(glyph));
        if (value < kSymbolFirst || value > kSymbolFirst + 0xFF) symbol = false;
    }
    TTF::CEncodingRecord record;
    record.platformID = TTF::kPlatformWindows;
    record.encodingID = symbol ? 0 : 1;
    record.language = 0;
    if (!ranges.StoreFormat4(record)) return false;
    copy.m_cmap.m_records.assign(1, std::move(record));
    copy.m_cmap.numTables = 1;
    copy.m_cmap.Clear();
    copy.m_head.Clear();
    copy.m_hhea.Clear();
    copy.m_os2.Clear();
    return copy.UpdateForWindows(isCID, symbol) && copy.Write(stream);
}

void CFontProgramTrueType::MakeSymbolCMapForFile(int codes) {
    const int index = GetEncodingIndex(false);
    if (index < 0) return;
    const TTF::CEncodingRecord& chosen = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    if (chosen.platformID != TTF::kPlatformWindows || chosen.encodingID != 1) return;
    // The symbol subtable of the one-byte codes.
    const std::unique_ptr<unsigned short[]> map = OnGetCIDToGIDMap(codes, true, nullptr);
    std::vector<std::uint16_t> glyphs(256, 0);
    for (int code = 0; map != nullptr && code < std::min(codes, 256); ++code)
        if (map[code] != 0xFFFF) glyphs[static_cast<std::size_t>(code)] = map[code];
    m_ttf.m_cmap.m_records.assign(1, SymbolAreaRecord(glyphs));
    m_ttf.m_cmap.numTables = 1;
    m_ttf.m_cmap.Clear();
}

void CFontProgramTrueType::MakeUnicodeCMapForFile(int codes, const char* const* glyphNames) {
    m_ttf.AddTable(TTF::MakeTag('c', 'm', 'a', 'p'), &m_ttf.m_cmap);
    const std::unique_ptr<unsigned short[]> map = OnGetCIDToGIDMap(codes, false, glyphNames);
    CTTFcmapHelper ranges;
    for (int code = 0; map != nullptr && glyphNames != nullptr && code < std::min(codes, 256); ++code) {
        const int name = GetGlyphIndex(glyphNames[code]);
        const unsigned short glyph = map[code];
        if (name < 0 || glyph == 0 || glyph == 0xFFFF) continue;
        ranges.Add(g_iUnicode[name], g_iUnicode[name], glyph);
    }
    TTF::CEncodingRecord record;
    record.platformID = TTF::kPlatformWindows;
    record.encodingID = 1;
    record.language = 0;
    // 256 codes at most always fit.
    ranges.StoreFormat4(record);
    m_ttf.m_cmap.m_records.assign(1, std::move(record));
    m_ttf.m_cmap.numTables = 1;
    m_ttf.m_cmap.Clear();
}

void CFontProgramTrueType::FitVerticalMetricsToBox() {
    const TTF::CHead& head = m_ttf.m_head;
    m_ttf.m_hhea.ascender = head.yMax;
    m_ttf.m_os2.sTypoAscender = head.yMax;
    m_ttf.m_os2.usWinAscent = static_cast<std::uint16_t>(head.yMax);
    m_ttf.m_hhea.descender = head.yMin;
    m_ttf.m_os2.sTypoDescender = head.yMin;
    m_ttf.m_os2.usWinDescent = static_cast<std::uint16_t>(-head.yMin);
}

}  // namespace PDF
