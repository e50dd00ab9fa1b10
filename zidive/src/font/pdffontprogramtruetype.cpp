// TrueType font programs: reading, the choice of the cmap subtable, metrics
// and descriptor values, the font name, and the changes made for embedding.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "radeze/bselog.h"
#include "radeze/bsestring.h"
#include "zidive/font/pdffontprogram.h"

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

constexpr unsigned int kFlagFixedPitch = 1;
constexpr unsigned int kFlagSerif = 2;
constexpr unsigned int kFlagSymbolic = 4;
constexpr unsigned int kFlagScript = 8;
constexpr unsigned int kFlagNonsymbolic = 32;
constexpr unsigned int kFlagItalic = 64;

constexpr std::uint32_t kOs2Tag = TTF::MakeTag('O', 'S', '/', '2');
constexpr std::uint32_t kPostTag = TTF::MakeTag('p', 'o', 's', 't');

// The length of a table as the font holds it: its bytes, or, once they were
// dropped to be rebuilt from the fields, the length the directory recorded,
// so that fields read from the file keep counting.
std::uint32_t StoredLength(const TTF::CTTF& font, const TTF::CTable& table, std::uint32_t tag) {
    if (table.m_nLength != 0) return table.m_nLength;
    const auto entry = std::find_if(font.m_aDirectory.begin(), font.m_aDirectory.end(),
                                    [tag](const TTF::CDirectoryEntry& e) { return e.tag == tag; });
    return entry != font.m_aDirectory.end() && entry->m_pObject == &table ? entry->length : 0;
}

bool IsMappingFormat(std::uint16_t format) {
    return format == 0 || format == 4 || format == 6;
}

// value (thousandths) in font units, truncated toward zero and kept within
// [low, high]; a value that is not a number gives 0.
long ToFontUnits(double value, std::uint16_t unitsPerEm, long low, long high) {
    const double units = std::trunc(unitsPerEm * value / 1000);
    if (std::isnan(units)) return 0;
    return static_cast<long>(std::clamp(units, static_cast<double>(low), static_cast<double>(high)));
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
        if (found != records.end()) return static_cast<int>(found - records.begin());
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
    const int measured = std::min(count, m_ttf.m_hmtx.m_nEntries);
    for (int gid = 0; gid < measured; ++gid)
        m_aWidthCache[gid] = m_ttf.m_hmtx.m_pEntries[gid].advance * 1000.0 / m_ttf.m_head.unitsPerEm;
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

bool CFontProgramTrueType::OnSetBaseFont(const unsigned short* name) {
    m_ttf.AddTable(TTF::MakeTag('n', 'a', 'm', 'e'), &m_ttf.m_name);
    TTF::CName& table = m_ttf.m_name;
    table.m_records.clear();
    table.m_records.reserve(14);
    table.count = 0;

    // The names take the encoding of the font's first Windows subtable.
    const std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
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
    return false;
}

bool CFontProgramTrueType::OnUpdateForPdf(int mode) {
    return false;
}

bool CFontProgramTrueType::OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                                   bool fileForm, bool extractableNames) {
    return false;
}

}  // namespace PDF
