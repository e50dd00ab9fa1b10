// TrueType programs cut to the glyphs a document uses, and glyphs duplicated
// under new codes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font/pdfttfglyphdata.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

constexpr std::uint32_t kOpenTypeVersion = TTF::MakeTag('O', 'T', 'T', 'O');
// The post table holds its header from 32 bytes.
constexpr std::uint32_t kPostHeaderLength = 32;
// Glyph numbers are 16-bit.
constexpr int kMaxGlyphs = 0xFFFF;

// The data segments of a format-4 subtable that its arrays hold (all but the
// final one).
std::size_t DataSegments(const TTF::CEncodingRecord& record) {
    const std::size_t held = std::min(
        {static_cast<std::size_t>(record.segCountX2 / 2), record.startCode.size(), record.endCode.size()});
    return held > 0 ? held - 1 : 0;
}

// The entries of a format-6 subtable that its array holds.
std::size_t Format6Entries(const TTF::CEncodingRecord& record) {
    return std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size());
}

// The first and last code of a stored format-4 subtable into OS/2; a subtable
// without codes leaves them as they were.
void UpdateOs2CharIndices(TTF::CTTF& font, const TTF::CEncodingRecord& record) {
    const std::size_t segments = DataSegments(record);
    if (segments == 0) return;
    font.m_os2.usFirstCharIndex = record.startCode[0];
    font.m_os2.usLastCharIndex = record.endCode[segments - 1];
    font.m_os2.Clear();
}

// The Mac OS Roman code whose standard Macintosh glyph name is name, or -1.
int MacOSRomanCode(const char* name) {
    for (std::size_t code = 0; code < TTF::CTTF::m_iMacOSEncoding.size(); ++code) {
        if (std::strcmp(TTF::CTTF::m_szGlyph[TTF::CTTF::m_iMacOSEncoding[code]], name) == 0)
            return static_cast<int>(code);
    }
    return -1;
}

// The tables a subsetting keeps: those whose glyph numbers and per-glyph
// records it renumbers or cuts, and those that hold neither. Every other
// table (layout, kerning, device metrics, bitmaps, variations, signatures)
// would speak of glyphs the font no longer has, or by other numbers.
constexpr std::uint32_t kTablesKeptBySubsetting[] = {
    TTF::MakeTag('c', 'm', 'a', 'p'), TTF::MakeTag('c', 'v', 't', ' '), TTF::MakeTag('f', 'p', 'g', 'm'),
    TTF::MakeTag('g', 'a', 's', 'p'), TTF::MakeTag('g', 'l', 'y', 'f'), TTF::MakeTag('h', 'e', 'a', 'd'),
    TTF::MakeTag('h', 'h', 'e', 'a'), TTF::MakeTag('h', 'm', 't', 'x'), TTF::MakeTag('l', 'o', 'c', 'a'),
    TTF::MakeTag('m', 'a', 'x', 'p'), TTF::MakeTag('n', 'a', 'm', 'e'), TTF::MakeTag('O', 'S', '/', '2'),
    TTF::MakeTag('p', 'o', 's', 't'), TTF::MakeTag('p', 'r', 'e', 'p'), TTF::MakeTag('v', 'h', 'e', 'a'),
    TTF::MakeTag('v', 'm', 't', 'x'), TTF::MakeTag('C', 'F', 'F', ' '), TTF::MakeTag('P', 'C', 'L', 'T'),
    TTF::MakeTag('V', 'D', 'M', 'X'), TTF::MakeTag('V', 'O', 'R', 'G')};

void RemoveTablesOfOldGlyphs(TTF::CTTF& font) {
    for (const std::uint32_t tag : TTF::g_tag)
        if (std::find(std::begin(kTablesKeptBySubsetting), std::end(kTablesKeptBySubsetting), tag) ==
            std::end(kTablesKeptBySubsetting))
            font.RemoveTable(tag);
}

// The glyph-to-glyph function of a subsetting: 0 for a glyph not kept.
using TGlyphMapping = std::function<std::uint16_t(std::uint16_t)>;
using TGlyphTest = std::function<bool(int)>;

// A VORG table: version, default origin and record count, then a glyph
// number and an origin per record, sorted by glyph.
constexpr std::uint32_t kVerticalOriginsHeader = 8;
constexpr std::uint32_t kVerticalOriginRecord = 4;
constexpr std::uint32_t kVerticalOriginCount = 6;

// The vertical origins of the kept glyphs stay, under their new numbers.
// Records only move towards the start, over those dropped, so they stay
// sorted.
void SubsetVerticalOrigins(TTF::CTTF& font, const TGlyphTest& used, const TGlyphMapping& mapped) {
    TTF::CTable* table = font.GetTable(TTF::MakeTag('V', 'O', 'R', 'G'));
    if (table == nullptr || table->m_nLength < kVerticalOriginsHeader) return;
    table->m_nPos = kVerticalOriginCount;
    const std::uint32_t records = std::min<std::uint32_t>(
        table->GetUShort(), (table->m_nLength - kVerticalOriginsHeader) / kVerticalOriginRecord);
    std::uint32_t kept = 0;
    for (std::uint32_t record = 0; record < records; ++record) {
        table->m_nPos = kVerticalOriginsHeader + record * kVerticalOriginRecord;
        const std::uint16_t gid = table->GetUShort();
        const std::uint16_t origin = table->GetUShort();
        if (!used(gid)) continue;
        table->m_nPos = kVerticalOriginsHeader + kept++ * kVerticalOriginRecord;
        table->PutUShort(mapped(gid));
        table->PutUShort(origin);
    }
    table->m_nPos = kVerticalOriginCount;
    table->PutUShort(static_cast<std::uint16_t>(kept));
    table->Alloc(kVerticalOriginsHeader + kept * kVerticalOriginRecord);
}

// Codes keep the glyphs kept, under their new numbers; format-4 subtables
// lose the other codes, formats 0 and 6 map them to glyph 0. Subtables of
// other formats would keep glyph numbers of the old font (a format-12 group
// past the new count): they go. numbers holds each glyph's new number (0 for
// one not kept), looked up for each of the tens of thousands of codes that a
// large font maps.
void SubsetCharacterMaps(TTF::CTTF& font, const std::vector<std::uint16_t>& numbers) {
    const auto mapped = [table = numbers.data(), size = numbers.size()](std::uint16_t gid) -> std::uint16_t {
        return gid < size ? table[gid] : 0;
    };
    std::vector<TTF::CEncodingRecord>& records = font.m_cmap.m_records;
    std::erase_if(records, [](const TTF::CEncodingRecord& record) {
        return record.format != 0 && record.format != 4 && record.format != 6;
    });
    font.m_cmap.numTables = static_cast<std::uint16_t>(records.size());
    for (TTF::CEncodingRecord& record : records) {
        if (record.format == 4) {
            CTTFcmapHelper ranges;
            std::vector<std::uint16_t> glyphs;
            // Each code once, however many segments claim it.
            ForEachFormat4Run(record, 0, 0xFFFF, [&](unsigned first, unsigned last, std::size_t segment) {
                glyphs.resize(last - first + 1);
                record.GetGlyphs(segment, first, last, glyphs.data());
                for (unsigned code = first; code <= last; ++code) {
                    const std::uint16_t kept = mapped(glyphs[code - first]);
                    const auto c = static_cast<unsigned short>(code);
                    if (kept != 0) ranges.Add(c, c, kept);
                }
            });
            if (ranges.StoreFormat4(record)) UpdateOs2CharIndices(font, record);
        } else if (record.format == 6 || record.format == 0) {
            const std::size_t entries =
                record.format == 6 ? Format6Entries(record) : record.glyphIdArray.size();
            for (std::size_t i = 0; i < entries; ++i) record.glyphIdArray[i] = mapped(record.glyphIdArray[i]);
        }
    }
    font.m_cmap.Clear();
}

// Glyphs not kept lose their post names; the stored names still used are
// renumbered in order of first use and the others freed. True when the names
// changed.
bool SubsetGlyphNames(TTF::CTTF& font, const TGlyphTest& used, int newCount, std::uint32_t postLength) {
    TTF::CPost& post = font.m_post;
    if (postLength < kPostHeaderLength ||
        (post.version != TTF::CPost::kVersion20 && post.version != TTF::CPost::kVersion25))
        return false;
    const std::size_t count = std::min({static_cast<std::size_t>(post.numGlyphs), post.glyphNameIndex.size(),
                                        static_cast<std::size_t>(newCount)});
    // The names are read only for the glyphs kept.
    std::vector<int> newIndex(post.OwnNameCount(), -1);
    std::size_t kept = 0;
    for (std::size_t gid = 0; gid < count; ++gid) {
        std::uint16_t& index = post.glyphNameIndex[gid];
        if (!used(static_cast<int>(gid))) {
            index = 0;  // .notdef
            continue;
        }
        if (index < TTF::CPost::kStandardNames) continue;
        const std::size_t own = index - TTF::CPost::kStandardNames;
        if (own >= newIndex.size()) continue;
        if (newIndex[own] < 0) newIndex[own] = static_cast<int>(kept++);
        index = static_cast<std::uint16_t>(TTF::CPost::kStandardNames + newIndex[own]);
    }
    post.RenumberNames(newIndex, kept);
    post.numGlyphs = static_cast<std::uint16_t>(count);
    post.glyphNameIndex.resize(count);
    post.Clear();
    return true;
}

// The reach of 16-bit loca entries, which hold half the offset.
constexpr std::uint64_t kMaxShortLocaData = 0x1FFFE;
// A glyf table stays within 4 GB.
constexpr std::uint64_t kMaxGlyphData = 0xFFFFFFFF;
// The glyf table of kept glyphs that hold no data.
constexpr std::uint32_t kNoGlyphData = 1;

// Copies the data of the kept glyphs below newCount into a table of their
// own and writes loca for them; glyphs from newCount on disappear. 16-bit loca
// entries are taken whenever the kept glyphs fit them, each glyph then padded
// to an even length: a font whose glyph numbers stay keeps an entry for every
// glyph below the last kept one, so this halves loca.
void SubsetGlyphData(TTF::CTTF& font, const TGlyphTest& used, int newCount) {
    std::vector<TGlyphSpan> spans(static_cast<std::size_t>(newCount));
    std::uint64_t evenTotal = 0;
    for (int gid = 0; gid < newCount; ++gid) {
        if (!used(gid)) continue;
        TGlyphSpan& span = spans[static_cast<std::size_t>(gid)];
        span = LocateGlyph(font, gid);
        evenTotal += span.length + span.length % 2;
    }
    const bool shortEntries = evenTotal <= kMaxShortLocaData;
    if (shortEntries != (font.m_head.indexToLocFormat == 0)) {
        font.m_head.indexToLocFormat = shortEntries ? 0 : 1;
        font.m_head.Clear();
    }
    TTF::CTable kept;
    kept.Alloc(static_cast<std::uint32_t>(std::min(evenTotal, kMaxGlyphData)));
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(newCount) + 1, 0);
    std::uint32_t position = 0;
    for (int gid = 0; gid < newCount; ++gid) {
        const TGlyphSpan& span = spans[static_cast<std::size_t>(gid)];
        // Glyphs that would take the table past 4 GB, or that the font's
        // source no longer gives, are left empty.
        if (span.length != 0 && span.length <= kept.m_nLength - position &&
            CopyGlyphBytes(font, span, kept.m_pData + position)) {
            position += span.length;
            // The zero byte Alloc left.
            if (shortEntries) position += span.length % 2;
        }
        offsets[static_cast<std::size_t>(gid) + 1] = position;
    }
    // Kept glyphs without data leave one byte that no glyph reaches: readers
    // refuse an empty glyf table, and writing would store in it the glyph a
    // check or a load left held.
    kept.Alloc(std::max(position, kNoGlyphData));
    std::swap(font.m_glyf.m_pData, kept.m_pData);
    std::swap(font.m_glyf.m_nLength, kept.m_nLength);
    std::swap(font.m_glyf.m_nCapacity, kept.m_nCapacity);
    font.m_glyf.ForgetSource();
    WriteLoca(font, offsets);
}

// Glyphs past the long metrics repeat the last long advance. Glyphs not kept
// take that advance and no side bearing, and the long metrics end before the
// run of that advance which ends the table, so a font whose glyph numbers
// stay stores little more than a side bearing for each glyph it dropped. The
// advance and side bearing of every kept glyph stay.
void CompactMetrics(TTF::CMetricTable& table, std::uint16_t& longMetrics, const TGlyphTest& used,
                    int newCount) {
    const int entries = std::min(table.m_nEntries, newCount);
    if (entries == 0 || longMetrics == 0) return;
    int count = std::min<int>(longMetrics, entries);
    const std::uint16_t finalAdvance = table.m_pEntries[count - 1].advance;
    for (int gid = 0; gid < entries; ++gid) {
        if (!used(gid)) table.m_pEntries[gid] = {finalAdvance, 0};
    }
    while (count > 1 && table.m_pEntries[count - 2].advance == finalAdvance) --count;
    longMetrics = static_cast<std::uint16_t>(count);
    table.Clear();
}

// Moves the metrics of the kept glyphs to their new numbers.
void RenumberMetrics(TTF::CTTF& font, const std::vector<std::uint16_t>& newNumber, const TGlyphTest& used) {
    TTF::CMetricTable* tables[] = {&font.m_hmtx, HasVerticalMetrics(font) ? &font.m_vmtx : nullptr};
    for (TTF::CMetricTable* table : tables) {
        if (table == nullptr) continue;
        const int entries = std::min(table->m_nEntries, static_cast<int>(newNumber.size()));
        for (int gid = 0; gid < entries; ++gid)
            if (used(gid))
                table->m_pEntries[newNumber[static_cast<std::size_t>(gid)]] = table->m_pEntries[gid];
        table->Clear();
    }
}

// Appends a copy of glyph gid's data to the glyph data as glyph added (the
// last), and its entry to loca. Bytes after every glyph's data belong to no
// glyph and are dropped, so that the glyph before the copy keeps its length.
void AppendGlyphCopy(TTF::CTTF& font, int gid, int added) {
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(added) + 2);
    std::uint32_t end = 0;
    for (int g = 0; g <= added; ++g) {
        offsets[static_cast<std::size_t>(g)] = font.m_loca.GetOffset(font, static_cast<std::uint16_t>(g));
        end = std::max(end, offsets[static_cast<std::size_t>(g)]);
    }
    const TGlyphSpan span = GetGlyphSpan(font, gid);
    TTF::CGlyf& glyf = font.m_glyf;
    end = std::min(end, glyf.m_nLength);
    std::uint32_t length = span.length;
    if (static_cast<std::uint64_t>(end) + length + 1 > 0xFFFFFFFFU) length = 0;  // glyf stays within 4 GB
    // Even, so that 16-bit loca entries still fit.
    glyf.Alloc(end + length + length % 2);
    if (length != 0) std::memmove(glyf.m_pData + end, glyf.m_pData + span.start, length);
    offsets[static_cast<std::size_t>(added)] = end;
    offsets[static_cast<std::size_t>(added) + 1] = glyf.m_nLength;
    WriteLoca(font, offsets);
}

// Gives the new glyph its code in a subtable of format 4 or 6, which is
// stored as format 4: the code of name (by Unicode value, or Mac OS Roman
// in a Macintosh subtable), else code within the high byte of the
// subtable's codes (each format-4 segment's own; the last segment's wins,
// the others lose theirs).
void MapNewCode(TTF::CEncodingRecord& record, int code, const char* name, unsigned unicode,
                std::uint16_t added) {
    unsigned newCode = unicode;
    if (name != nullptr && record.platformID == TTF::kPlatformMacintosh && record.encodingID == 0) {
        if (const int macCode = MacOSRomanCode(name); macCode >= 0) newCode = static_cast<unsigned>(macCode);
    }
    const auto inBlock = [code](unsigned first) {
        return ((first & 0xFF00U) + static_cast<unsigned>(code)) & 0xFFFFU;
    };
    CTTFcmapHelper ranges;
    const auto keep = [&ranges](unsigned c, std::uint16_t glyph) {
        if (glyph != 0) ranges.Add(static_cast<unsigned short>(c), static_cast<unsigned short>(c), glyph);
    };
    if (record.format == 6) {
        if (name == nullptr) newCode = inBlock(record.firstCode);
        for (std::size_t j = 0; j < Format6Entries(record) && record.firstCode + j <= 0xFFFF; ++j) {
            const unsigned c = record.firstCode + static_cast<unsigned>(j);
            if (c != newCode) keep(c, record.glyphIdArray[j]);
        }
    } else {
        const std::size_t segments = DataSegments(record);
        if (name == nullptr && segments > 0) newCode = inBlock(record.startCode[segments - 1]);
        ForEachFormat4Run(record, 0, 0xFFFF, [&](unsigned first, unsigned last, std::size_t segment) {
            const unsigned excluded = name == nullptr ? inBlock(record.startCode[segment]) : newCode;
            for (unsigned c = first; c <= last; ++c)
                if (c != excluded) keep(c, record.GetGlyph(segment, static_cast<std::uint16_t>(c)));
        });
    }
    // Another segment may still map the new code: the new glyph wins.
    ranges.Add(static_cast<unsigned short>(newCode), static_cast<unsigned short>(newCode), added, true);
    ranges.StoreFormat4(record);
}

// Gives the new glyph its code in a format-0 subtable: the Mac OS Roman
// (Macintosh) or WinAnsiEncoding (Windows Unicode) code of name, else code.
// Format 0 holds one-byte glyph numbers only.
void MapNewByteCode(TTF::CEncodingRecord& record, int code, const char* name, std::uint16_t added) {
    if (added > 0xFF) return;
    int target = -1;
    if (name == nullptr)
        target = code;
    else if (record.platformID == TTF::kPlatformMacintosh && record.encodingID == 0)
        target = MacOSRomanCode(name);
    else if (record.platformID == TTF::kPlatformWindows && record.encodingID == 1)
        target = CEncoding::m_winansi.Encode(name);
    if (target >= 0 && static_cast<std::size_t>(target) < record.glyphIdArray.size())
        record.glyphIdArray[static_cast<std::size_t>(target)] = added;
}

// The new glyph takes gid's metric; every glyph gets a long metric.
void CopyMetric(TTF::CMetricTable& table, TTF::CMetricsHeader& header, int gid, int added) {
    const TTF::CMetric metric = gid < table.m_nEntries ? table.m_pEntries[gid] : TTF::CMetric{};
    table.SetSize(added + 1);
    table.m_pEntries[added] = metric;
    header.numberOfHMetrics = static_cast<std::uint16_t>(added + 1);
    table.Clear();
    header.Clear();
}

void CopyMetrics(TTF::CTTF& font, int gid, int added) {
    if (font.m_hhea.numberOfHMetrics != 0) CopyMetric(font.m_hmtx, font.m_hhea, gid, added);
    if (HasVerticalMetrics(font)) CopyMetric(font.m_vmtx, font.m_vhea, gid, added);
}

// Scaling factors closer to 1 than this leave an outline as it is.
constexpr double kScaleTolerance = 0.01;

// value * factor, rounded half up and truncated toward zero, within
// [low, high].
int Scaled(int value, double factor, int low, int high) {
    return static_cast<int>(
        std::clamp(value * factor + 0.5, static_cast<double>(low), static_cast<double>(high)));
}

// Scales the x coordinates of the simple glyph held in glyf, and widens
// head's box to the result.
void ScaleOutline(TTF::CGlyf& glyf, TTF::CHead& head, double factor) {
    for (std::int16_t& x : glyf.x) x = static_cast<std::int16_t>(Scaled(x, factor, INT16_MIN, INT16_MAX));
    glyf.xMin = static_cast<std::int16_t>(Scaled(glyf.xMin, factor, INT16_MIN, INT16_MAX));
    glyf.xMax = static_cast<std::int16_t>(Scaled(glyf.xMax, factor, INT16_MIN, INT16_MAX));
    head.xMin = std::min(head.xMin, glyf.xMin);
    head.xMax = std::max(head.xMax, glyf.xMax);
}

// Codes of a simple font, whose widths a fitted program takes.
constexpr int kSimpleFontCodes = 256;

// The width (thousandths) each glyph is fitted to, 0 for none: that of the
// first code mapped to it, replaced by a later code's when preferred says so
// or, where it says nothing, when narrower.
std::vector<double> TargetWidths(const unsigned short* map, int glyphs, const double* widths, int count,
                                 const bool* preferred) {
    std::vector<double> targets(static_cast<std::size_t>(glyphs), 0);
    for (int code = 0; map != nullptr && code < kSimpleFontCodes; ++code) {
        const unsigned short gid = map[code];
        if (gid == 0 || gid >= glyphs || !(widths[code] > 0)) continue;
        double& target = targets[gid];
        const bool told = preferred != nullptr && code < count;
        if (target == 0 || (told && preferred[code]) || (!told && widths[code] < target))
            target = widths[code];
    }
    return targets;
}

// Scales a glyph's advance and side bearing and keeps hhea's extremes in
// step; data, when given, are the glyph's new bytes, whose box counts.
void ScaleMetric(TTF::CTTF& font, int gid, double factor, const unsigned char* data) {
    if (gid >= font.m_hmtx.m_nEntries) return;
    TTF::CMetric& metric = font.m_hmtx.m_pEntries[gid];
    metric.advance = static_cast<std::uint16_t>(Scaled(metric.advance, factor, 0, UINT16_MAX));
    metric.sideBearing = static_cast<std::int16_t>(Scaled(metric.sideBearing, factor, INT16_MIN, INT16_MAX));
    TTF::Chhea& hhea = font.m_hhea;
    if (gid >= hhea.numberOfHMetrics) hhea.numberOfHMetrics = static_cast<std::uint16_t>(gid + 1);
    hhea.advanceWidthMax = std::max(hhea.advanceWidthMax, metric.advance);
    hhea.minLeftSideBearing = std::min(hhea.minLeftSideBearing, metric.sideBearing);
    if (data == nullptr) return;
    const auto word = [data](int at) { return static_cast<std::int16_t>(data[at] << 8U | data[at + 1]); };
    const int extent = metric.sideBearing + (word(6) - word(2));  // xMax - xMin
    hhea.minRightSideBearing = static_cast<std::int16_t>(std::clamp<int>(
        std::min<int>(hhea.minRightSideBearing, metric.advance - extent), INT16_MIN, INT16_MAX));
    hhea.xMaxExtent = static_cast<std::int16_t>(
        std::clamp<int>(std::max<int>(hhea.xMaxExtent, extent), INT16_MIN, INT16_MAX));
}

// Names the copy in a post table that names glyphs: name, else its source's
// name, so that the names cover every glyph as readers require.
void NameCopy(TTF::CTTF& font, int gid, int added, const char* name) {
    TTF::CPost& post = font.m_post;
    if (post.version != TTF::CPost::kVersion10 && post.version != TTF::CPost::kVersion20 &&
        post.version != TTF::CPost::kVersion25)
        return;
    const char* source = name != nullptr ? name : post.GetName(font, static_cast<std::uint16_t>(gid));
    // A copy: naming may move the names a pointer points into.
    const std::string copy = source != nullptr ? source : ".notdef";
    post.SetName(font, static_cast<std::uint16_t>(added), copy.c_str());
    post.Clear();
}

}  // namespace

void AddComponentsToSet(unsigned char* set, TTF::CTTF& font, int gid) {
    // An explicit stack: a chain of composites may be as long as the font.
    std::vector<int> pending = {gid};
    while (!pending.empty()) {
        const int glyph = pending.back();
        pending.pop_back();
        const TGlyphSpan span = LocateGlyph(font, glyph);
        if (span.length == 0 || !LoadGlyph(font, span) || font.m_glyf.numberOfContours != -1) continue;
        for (const TTF::CComponent& component : font.m_glyf.components) {
            const int c = component.glyphIndex;
            // Each glyph is marked once, so cycles end.
            if (c >= font.m_maxp.numGlyphs || set[c]) continue;
            set[c] = 1;
            pending.push_back(c);
        }
    }
}

bool CFontProgramTrueType::OnPrepareSubsetting() {
    std::vector<unsigned char>& set = GlyphSet();
    if (set.empty()) return false;
    set[0] = 1;
    // A font whose check of every glyph waits checks the kept ones, which
    // brings their components into the set; the whole check decides when one
    // would be mended.
    if (m_ttf.CheckGlyphs(set)) return true;
    if (!m_ttf.CompleteIntegrityCheck()) return false;
    const int count = std::min<int>(static_cast<int>(set.size()), m_ttf.m_maxp.numGlyphs);
    for (int gid = 0; gid < count; ++gid) {
        if (set[static_cast<std::size_t>(gid)] && LocateGlyph(m_ttf, gid).length != 0)
            AddComponentsToSet(set.data(), m_ttf, gid);
    }
    return true;
}

bool CFontProgramTrueType::OnDoSubsetting(int) {
    const std::vector<unsigned char>& set = GlyphSet();
    if (set.empty() || !CheckKeptGlyphs(set)) return false;
    const int glyphs = m_ttf.m_maxp.numGlyphs;
    const auto used = [&set](int gid) { return static_cast<std::size_t>(gid) < set.size() && set[gid] != 0; };

    // Glyph numbers stay, but in the sfnt half of a CFF font (no loca),
    // whose glyphs are numbered by the CFF data that goes with it.
    const bool renumber = m_ttf.m_iVersion == kOpenTypeVersion && m_ttf.m_loca.m_nLength == 0;
    // Each glyph's number in the subset, 0 for one not kept.
    std::vector<std::uint16_t> newNumber(static_cast<std::size_t>(glyphs), 0);
    int newCount = renumber ? 0 : 1;
    for (int gid = 0; gid < glyphs; ++gid) {
        if (!used(gid)) continue;
        newNumber[static_cast<std::size_t>(gid)] = static_cast<std::uint16_t>(renumber ? newCount++ : gid);
        if (!renumber) newCount = gid + 1;
    }
    const auto mapped = [&newNumber](std::uint16_t gid) -> std::uint16_t {
        return gid < newNumber.size() ? newNumber[gid] : 0;
    };

    // Glyphs left out lose their data, and renumbered ones change places.
    DropOutlines();
    SubsetCharacterMaps(m_ttf, newNumber);
    SubsetVerticalOrigins(m_ttf, used, mapped);
    RemoveTablesOfOldGlyphs(m_ttf);
    // Names now point to other glyphs or to freed names.
    if (SubsetGlyphNames(m_ttf, used, newCount, PostLength())) {
        m_aCharsetCache = {};
        m_aEncodingCache = {};
    }
    if (renumber) {
        RenumberMetrics(m_ttf, newNumber, used);
        m_aWidthCache = {};
        m_aGIDToUnicodeCache = {};
        m_aGIDToCID = {};
    } else {
        SubsetGlyphData(m_ttf, used, newCount);
    }

    m_ttf.m_maxp.numGlyphs = static_cast<std::uint16_t>(newCount);
    if (m_ttf.m_hhea.numberOfHMetrics > newCount)
        m_ttf.m_hhea.numberOfHMetrics = static_cast<std::uint16_t>(newCount);
    const bool vertical = HasVerticalMetrics(m_ttf);
    if (vertical) {
        m_ttf.m_vhea.numberOfHMetrics = std::min<std::uint16_t>(m_ttf.m_vhea.numberOfHMetrics, newCount);
        m_ttf.m_vhea.Clear();
        m_ttf.m_vmtx.Clear();
    }
    if (!renumber) {
        CompactMetrics(m_ttf.m_hmtx, m_ttf.m_hhea.numberOfHMetrics, used, newCount);
        if (vertical) CompactMetrics(m_ttf.m_vmtx, m_ttf.m_vhea.numberOfHMetrics, used, newCount);
    }
    m_ttf.m_maxp.Clear();
    m_ttf.m_hmtx.Clear();
    m_ttf.m_hhea.Clear();
    m_ttf.SettleGlyphCheck();
    return true;
}

bool CFontProgramTrueType::CheckKeptGlyphs(const std::vector<unsigned char>& set) {
    if (!m_ttf.GlyphCheckPending()) return true;
    // The set as kept, with its components: checking adds them.
    std::vector<unsigned char> closed = set;
    return m_ttf.CheckGlyphs(closed) || m_ttf.CompleteIntegrityCheck();
}

int CFontProgramTrueType::OnDuplicateGlyph(int gid, int code, const char* name) {
    const int glyphs = m_ttf.m_maxp.numGlyphs;
    if (code == 0 || gid < 0 || gid >= glyphs || glyphs >= kMaxGlyphs || !m_ttf.CompleteIntegrityCheck())
        return 0;
    const int added = glyphs;
    m_ttf.m_maxp.numGlyphs = static_cast<std::uint16_t>(added + 1);
    m_ttf.m_maxp.Clear();
    m_ttf.m_glyf.LoadFromSource();
    if (m_ttf.m_glyf.m_nLength != 0) AppendGlyphCopy(m_ttf, gid, added);

    const int nameIndex = name != nullptr ? GetGlyphIndex(name) : -1;
    const unsigned unicode = nameIndex >= 0 ? g_iUnicode[nameIndex] : static_cast<unsigned>(code);
    for (TTF::CEncodingRecord& record : m_ttf.m_cmap.m_records) {
        if (record.format == 4 || record.format == 6)
            MapNewCode(record, code, name, unicode, static_cast<std::uint16_t>(added));
        else if (record.format == 0)
            MapNewByteCode(record, code, name, static_cast<std::uint16_t>(added));
    }
    // Written from its records, whether or not subsetting follows.
    m_ttf.m_cmap.Clear();

    CopyMetrics(m_ttf, gid, added);
    if (PostLength() >= kPostHeaderLength) NameCopy(m_ttf, gid, added, name);
    if (!m_aWidthCache.empty()) {
        const double width = static_cast<std::size_t>(gid) < m_aWidthCache.size() ? m_aWidthCache[gid] : 0;
        m_aWidthCache.resize(static_cast<std::size_t>(added) + 1, width);
    }
    std::vector<unsigned char>& set = GlyphSet();
    if (!set.empty()) set.resize(static_cast<std::size_t>(added) + 1, 0);
    // Caches of one entry per glyph would be read past their end.
    m_aGIDToUnicodeCache = {};
    m_aCharsetCache = {};
    m_aEncodingCache = {};
    m_aGIDToCID = {};
    return added;
}

bool CFontProgramTrueType::Taylor(const unsigned short* baseFont, const char** names, const double* widths,
                                  int count, const bool* preferred) {
    const std::uint16_t unitsPerEm = m_ttf.m_head.unitsPerEm;
    if (baseFont == nullptr || unitsPerEm == 0 || !m_ttf.CompleteIntegrityCheck()) return false;
    OnSetBaseFont(baseFont);
    m_ttf.m_glyf.LoadFromSource();
    const std::unique_ptr<unsigned short[]> map = OnGetCIDToGIDMap(kSimpleFontCodes, names == nullptr, names);
    const std::vector<double> targets =
        TargetWidths(map.get(), m_ttf.m_maxp.numGlyphs, widths, count, preferred);

    TTF::CGlyf scaled;
    std::vector<std::uint32_t> offsets(targets.size() + 1, 0);
    for (std::size_t gid = 0; gid < targets.size(); ++gid) {
        const TTF::CMetric metric =
            static_cast<int>(gid) < m_ttf.m_hmtx.m_nEntries ? m_ttf.m_hmtx.m_pEntries[gid] : TTF::CMetric{};
        const double current = metric.advance * 1000.0 / unitsPerEm;
        const double factor = targets[gid] != 0 && current != 0 ? targets[gid] / current : 0;
        const TGlyphSpan span = GetGlyphSpan(m_ttf, static_cast<int>(gid));
        scaled.m_nPos = offsets[gid];
        const bool outline = factor != 0 && std::abs(factor - 1) > kScaleTolerance && span.length != 0 &&
                             LoadGlyph(m_ttf, span) && m_ttf.m_glyf.numberOfContours > 0;
        if (outline) {
            scaled.Copy(m_ttf.m_glyf);
            ScaleOutline(scaled, m_ttf.m_head, factor);
            if (!scaled.OnStore(&m_ttf)) return false;
        } else if (span.length != 0) {
            // Composites and glyphs kept as they are: their bytes.
            scaled.Alloc(scaled.m_nPos + span.length + span.length % 2);
            std::memcpy(scaled.m_pData + scaled.m_nPos, m_ttf.m_glyf.m_pData + span.start, span.length);
            scaled.m_nPos = scaled.m_nLength;
        }
        offsets[gid + 1] = scaled.m_nPos;
        if (factor != 0 && factor != 1)
            ScaleMetric(m_ttf, static_cast<int>(gid), factor,
                        offsets[gid + 1] - offsets[gid] >= 10 ? scaled.m_pData + offsets[gid] : nullptr);
    }
    scaled.Alloc(offsets.back());
    std::swap(m_ttf.m_glyf.m_pData, scaled.m_pData);
    std::swap(m_ttf.m_glyf.m_nLength, scaled.m_nLength);
    std::swap(m_ttf.m_glyf.m_nCapacity, scaled.m_nCapacity);
    WriteLoca(m_ttf, offsets);
    m_ttf.m_head.Clear();
    m_ttf.m_hhea.Clear();
    m_ttf.m_hmtx.Clear();
    m_aWidthCache = {};
    // The outlines drawn before are of the glyphs unscaled.
    DropOutlines();
    return true;
}

}  // namespace PDF
