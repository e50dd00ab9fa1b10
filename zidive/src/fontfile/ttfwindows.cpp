// Preparing a font in memory to be installed as a Windows font: a Windows
// cmap subtable, Windows names, an OS/2 table Windows accepts and a post
// table of version 3.0, without the layout and device tables.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/object/pdfos2codepages.h"

namespace TTF {

using ZAZ::Logging::sz_Zidive;

namespace {

// DSIG goes along with the layout and device tables because a signature over the old bytes cannot
// match once other tables are rewritten.
constexpr std::uint32_t kRemovedTables[] = {
    MakeTag('B', 'A', 'S', 'E'), MakeTag('G', 'D', 'E', 'F'), MakeTag('G', 'P', 'O', 'S'),
    MakeTag('G', 'S', 'U', 'B'), MakeTag('J', 'S', 'T', 'F'), MakeTag('D', 'S', 'I', 'G'),
    MakeTag('L', 'T', 'S', 'H'), MakeTag('P', 'C', 'L', 'T'), MakeTag('V', 'D', 'M', 'X')};
constexpr std::uint32_t kCMapTag = MakeTag('c', 'm', 'a', 'p');
constexpr std::uint32_t kOs2Tag = MakeTag('O', 'S', '/', '2');
constexpr std::uint32_t kPostTag = MakeTag('p', 'o', 's', 't');
// A font with this version keeps its outlines in a CFF table; UpdateForWindows lets such a font
// pass even when maxp counts no glyphs.
constexpr std::uint32_t kOpenTypeVersion = MakeTag('O', 'T', 'T', 'O');

constexpr std::uint16_t kEncodingSymbol = 0;
constexpr std::uint16_t kEncodingUnicodeBmp = 1;
// Symbol fonts show their codes 0 to 255 at 0xF000 up.
constexpr std::uint32_t kSymbolBase = 0xF000;
constexpr std::uint32_t kLastCode = 0xFFFF;
// The last code of a segment before the final one, which alone holds 0xFFFF.
constexpr std::uint32_t kLastSegmentEnd = kLastCode - 1;

// Bit 31 of ulCodePageRange1. UpdateOs2ForWindows clears it first, so that it ends up set only
// where the new cmap calls for it.
constexpr std::uint32_t kSymbolCodePage = 1u << 31;

// A segment of a format 4 subtable.
struct CSegment {
    // Codes are held in 32 bits so that sums such as 0xF000 + 0xFF and loops up to 0xFFFF do not
    // wrap; Format4 narrows them when it stores them.
    std::uint32_t start;
    std::uint32_t end;
    // Added to the code modulo 65536, so a glyph number below the code is reached by wrapping
    // round.
    std::uint16_t delta;
    // Zero means glyph = code + delta. Otherwise it is the distance in bytes from this segment's
    // own slot in the range offset array to its first entry in the glyph index array, which
    // follows that array directly.
    std::uint16_t rangeOffset;
};

// Reading past the end gives 0, so a record whose arrays are shorter than its segCountX2 or
// glyphCount claims can still be walked.
std::uint16_t At(const std::vector<std::uint16_t>& words, std::size_t i) {
    return i < words.size() ? words[i] : 0;
}

// A Windows record of format 4 with the segments given, the final segment
// 0xFFFF after them, and the glyph index array they read.
CEncodingRecord Format4(std::uint16_t encoding, const std::vector<CSegment>& segments,
                        std::vector<std::uint16_t> glyphs = {}) {
    CEncodingRecord record;
    record.platformID = kPlatformWindows;
    record.encodingID = encoding;
    record.format = 4;
    record.language = 0;
    // The segments must come in ascending order and end at 0xFFFE or below, since the final one is
    // appended after them and readers of format 4 search by end code.
    for (const CSegment& segment : segments) {
        record.startCode.push_back(static_cast<std::uint16_t>(segment.start));
        record.endCode.push_back(static_cast<std::uint16_t>(segment.end));
        record.idDelta.push_back(segment.delta);
        record.idRangeOffset.push_back(segment.rangeOffset);
    }
    record.startCode.push_back(kLastCode);
    record.endCode.push_back(kLastCode);
    // With delta 1 the code 0xFFFF gives 0x10000, which wraps to glyph 0, the missing glyph.
    record.idDelta.push_back(1);
    record.idRangeOffset.push_back(0);
    // Twice the segment count, the final one included: one segment passed in gives 4, and none
    // gives 2, a record that maps nothing.
    record.segCountX2 = static_cast<std::uint16_t>(2 * record.endCode.size());
    // The count is taken before the move on the next line empties the vector.
    record.glyphCount = static_cast<std::uint16_t>(glyphs.size());
    record.glyphIdArray = std::move(glyphs);
    return record;
}

// The glyph segment k of a format 4 record gives code; 0 for an index that
// leaves the glyph index array at either end.
std::uint16_t Format4Glyph(const CEncodingRecord& record, std::size_t k, std::uint32_t code) {
    const std::uint16_t delta = At(record.idDelta, k);
    const std::uint16_t rangeOffset = At(record.idRangeOffset, k);
    if (rangeOffset == 0) return static_cast<std::uint16_t>(code + delta);
    const std::int64_t segments = record.segCountX2 / 2;
    // Turns the byte distance into an index by taking off the range offset slots from k to the
    // end. With 3 segments, k = 1 and rangeOffset 4, the first code of the segment gives 2 + 0 -
    // (3 - 1) = 0. The code must not lie below the segment's start, as the subtraction is
    // unsigned.
    const std::int64_t index = rangeOffset / 2 + static_cast<std::int64_t>(code - At(record.startCode, k)) -
                               (segments - static_cast<std::int64_t>(k));
    if (index < 0 || index >= static_cast<std::int64_t>(
                                  std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size())))
        return 0;
    const std::uint16_t glyph = record.glyphIdArray[static_cast<std::size_t>(index)];
    // Glyph 0 stays 0: delta applies only to codes that the array really maps.
    return glyph != 0 ? static_cast<std::uint16_t>(glyph + delta) : 0;
}

// The codes first to last (at most 0 to 255) of a Macintosh record of format
// 0 or 6 and their glyphs; none for codes outside one byte.
struct CByteCodes {
    std::uint32_t first = 0;
    std::vector<std::uint16_t> glyphs;
};

CByteCodes ByteCodes(const CEncodingRecord& record) {
    CByteCodes codes;
    std::uint32_t count = 256;
    if (record.format == 6) {
        codes.first = record.firstCode;
        count = record.glyphCount;
    }
    // A start above 0xFF leaves glyphs empty, which FromMacintosh checks for; it also keeps the
    // subtraction below from going under zero.
    if (codes.first > 0xFF) return codes;
    // Cuts the run at code 0xFF: a first code of 0x20 with 300 glyphs keeps 0x100 - 0x20 = 224 of
    // them.
    count = std::min<std::uint32_t>(count, 0x100 - codes.first);
    for (std::uint32_t i = 0; i < count; ++i) codes.glyphs.push_back(At(record.glyphIdArray, i));
    return codes;
}

// Two segments, codes 0 to 255 or (symbolic) 0xF000 to 0xF0FF, through the
// 256 glyphs of a format 0 record.
CEncodingRecord FromFormat0(const CEncodingRecord& record, std::uint16_t encoding, bool symbolic) {
    const std::uint32_t base = symbolic ? kSymbolBase : 0;
    // Range offset 4 suits exactly this shape, one segment plus the final one: from slot 0 it
    // skips both 2-byte slots and lands on the first glyph. Another segment would need a larger
    // offset, as in LayOutSymbols.
    return Format4(encoding, {{base, base + 0xFF, 0, 4}}, ByteCodes(record).glyphs);
}

// One-code ranges of the Unicode values the Mac OS Roman glyph names of the
// codes give, merged: a code reached again replaces the range that held it.
std::vector<CCodeRange> UnicodeRanges(const CByteCodes& codes) {
    std::vector<CCodeRange> ranges;
    for (std::size_t i = 0; i < codes.glyphs.size(); ++i) {
        const char* name = CTTF::m_szGlyph[CTTF::m_iMacOSEncoding[codes.first + i]];
        const std::uint16_t unicode = PDF::GlyphListUnicode(name);
        // Names without a Unicode value and codes that show glyph 0 are left out, so they neither
        // form segments nor displace a real mapping.
        if (unicode != 0 && codes.glyphs[i] != 0) ranges.push_back({unicode, unicode, codes.glyphs[i]});
    }
    // Format 4 needs its segments in ascending order. The sort is stable so that, of two byte
    // codes with the same Unicode value, the one with the higher byte code comes later and is the
    // one kept below.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const CCodeRange& a, const CCodeRange& b) { return a.last < b.last; });
    std::vector<CCodeRange> merged;
    for (const CCodeRange& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().last) {
            CVRN_LOG_INFO(sz_Zidive, "Overlapping range {:#04X} - {:#04X}: {:3}", merged.back().first,
                          merged.back().last, merged.back().value);
            merged.back() = range;
        } else if (!merged.empty() && range.first == merged.back().last + 1 &&
                   range.value == merged.back().value + (merged.back().last - merged.back().first) + 1) {
            // A range grows only while code and glyph rise together, since one delta must serve
            // all of it. Codes 0x41 and 0x42 with glyphs 36 and 37 become one range; 0x43 with
            // glyph 40 starts a new one, because 38 was expected.
            merged.back().last = range.last;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

// The Windows record made from a Macintosh one.
CEncodingRecord FromMacintosh(const CEncodingRecord& mac, bool symbolic) {
    if (mac.format == 4) {
        CEncodingRecord record = mac;
        record.platformID = kPlatformWindows;
        record.encodingID = kEncodingSymbol;
        record.language = 0;
        return record;
    }
    const std::uint16_t encoding = symbolic ? kEncodingSymbol : kEncodingUnicodeBmp;
    // Formats other than 0, 4 and 6 are not converted: the result holds just the final segment and
    // maps no character.
    if (mac.format != 0 && mac.format != 6) return Format4(encoding, {});
    CByteCodes codes = ByteCodes(mac);
    if (codes.glyphs.empty()) return Format4(encoding, {});
    if (symbolic) {
        // The end is taken before the glyphs are moved into the call: the
        // order in which arguments are evaluated is the compiler's.
        const std::uint32_t start = kSymbolBase + codes.first;
        // For a first code of 0x20 and 224 glyphs the segment runs from 0xF020 to 0xF0FF. The
        // emptiness check above matters here, as no glyphs would put the end before the start.
        const std::uint32_t end = start + static_cast<std::uint32_t>(codes.glyphs.size()) - 1;
        return Format4(kEncodingSymbol, {{start, end, 0, 4}}, std::move(codes.glyphs));
    }
    // Each merged range needs no glyph array, only a delta. Code 0x41 (65) showing glyph 36 gets
    // 36 - 65, stored as 65507; adding 65 gives 65572, which wraps back to 36.
    std::vector<CSegment> segments;
    for (const CCodeRange& range : UnicodeRanges(codes))
        segments.push_back(
            {range.first, range.last, static_cast<std::uint16_t>(range.value - range.first), 0});
    return Format4(kEncodingUnicodeBmp, segments);
}

// Every glyph reached from scratch: code 0xF000 + g (or, for CID fonts, 0xE000
// + g, or g itself for 6400 glyphs and more) shows glyph g.
CEncodingRecord FromScratch(bool cid, std::uint16_t numGlyphs) {
    // Beyond this count the private-use codes of a CID font would pass U+F8FF.
    constexpr std::uint32_t kPrivateUseGlyphs = 6400;
    // The delta cancels the start modulo 65536: 0xF000 + g + 0x1000 is 0x10000 + g, which leaves
    // g. The CID pair 0xE000 and 0x2000 works the same way, so the two values must change
    // together.
    std::uint32_t start = kSymbolBase;
    std::uint16_t delta = 0x1000;
    if (cid) {
        start = numGlyphs < kPrivateUseGlyphs ? 0xE000 : 0;
        delta = numGlyphs < kPrivateUseGlyphs ? 0x2000 : 0;
    }
    // Without glyphs the end computed below would fall before the start.
    if (numGlyphs == 0) return Format4(kEncodingSymbol, {});
    // Glyphs whose codes would pass 0xFFFE are not reached.
    const std::uint32_t end = std::min(start + numGlyphs - 1, kLastSegmentEnd);
    return Format4(kEncodingSymbol, {{start, end, delta, 0}});
}

// A symbol record whose codes lie beyond one byte gets the layout symbol
// fonts need: the same 256 glyphs at codes 0 to 255 and 0xF000 to 0xF0FF.
void LayOutSymbols(CEncodingRecord& record) {
    const std::size_t segments = record.segCountX2 / 2;
    // Fewer than two segments means that there is nothing besides the final one to lay out.
    if (record.encodingID != kEncodingSymbol || record.format != 4 || segments < 2) return;
    bool wide = false;
    // The final segment is left out of the test, since its 0xFFFF would make every record look
    // wide. A record with all its codes within one byte is kept as it is.
    for (std::size_t k = 0; k + 1 < segments; ++k)
        wide = wide || At(record.startCode, k) > 0xFF || At(record.endCode, k) > 0xFF;
    if (!wide) return;
    std::vector<std::uint16_t> glyphs(256);
    for (std::size_t k = 0; k + 1 < segments; ++k) {
        const std::uint32_t start = At(record.startCode, k), end = At(record.endCode, k);
        // Only codes in the two windows 0 to 0xFF and 0xF000 to 0xF0FF are taken over, both folded
        // onto the low byte. A segment 0xF020 to 0xF07E skips the first window and fills entries
        // 0x20 to 0x7E from the second; where both windows supply an entry, the one written last
        // stays.
        for (const std::uint32_t base : {0u, kSymbolBase}) {
            for (std::uint32_t code = std::max(start, base); code <= std::min(end, base + 0xFF); ++code)
                glyphs[code & 0xFF] = Format4Glyph(record, k, code);
        }
    }
    // Both segments share one glyph array. With three segments in all, the first must skip three
    // slots (6 bytes) and the second two (4 bytes) to reach the same first entry.
    record = Format4(kEncodingSymbol, {{0, 0xFF, 0, 6}, {kSymbolBase, kSymbolBase + 0xFF, 0, 4}},
                     std::move(glyphs));
}

}  // namespace

// Picks the record to build on in a fixed order: Windows other than symbol, Windows symbol,
// Macintosh Roman, Unicode, and at last one made from scratch. The return value is the encoding
// that UpdateNamesForWindows then gives to the names.
std::uint16_t CTTF::UpdateCMapForWindows(bool cid, bool symbolic) {
    const std::uint16_t preferred = symbolic ? kEncodingSymbol : kEncodingUnicodeBmp;
    std::vector<CEncodingRecord>& records = m_cmap.m_records;
    // The shorter of the declared count and the records really held is used, so this only ever
    // shortens the list.
    records.resize(std::min<std::size_t>(m_cmap.numTables, records.size()));
    int windows = -1, symbol = -1, mac = -1, unicode = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        CEncodingRecord& record = records[i];
        const int index = static_cast<int>(i);
        if (record.platformID == kPlatformWindows && record.encodingID != kEncodingSymbol && windows < 0) {
            record.encodingID = kEncodingUnicodeBmp;
            windows = index;
        } else if (record.platformID == kPlatformWindows && record.encodingID == kEncodingSymbol &&
                   symbol < 0) {
            symbol = index;
        } else if (record.platformID == kPlatformMacintosh && record.encodingID == 0 && mac < 0) {
            mac = index;
        } else if (record.platformID == kPlatformUnicode && unicode < 0) {
            unicode = index;
        }
    }
    // This stands when a Windows symbol record is chosen or a record is made from scratch; the
    // other branches replace it.
    std::uint16_t nameEncoding = kEncodingSymbol;
    int chosen = windows >= 0 ? windows : symbol;
    if (windows >= 0) {
        nameEncoding = kEncodingUnicodeBmp;
    } else if (chosen < 0 && mac >= 0) {
        // The new record is complete before the assignment discards the list it was read from.
        records = {FromMacintosh(records[static_cast<std::size_t>(mac)], symbolic)};
        nameEncoding = preferred;
    } else if (chosen < 0 && unicode >= 0) {
        CEncodingRecord& record = records[static_cast<std::size_t>(unicode)];
        record.platformID = kPlatformWindows;
        record.encodingID = preferred;
        // The names take the encoding the record now has.
        nameEncoding = preferred;
        if (unicode != 0) records = {record};
        chosen = 0;
    } else if (chosen < 0) {
        // The font is written by walking the table directory, so a cmap built for a font that had
        // none must be entered there first.
        if (!GetTable(kCMapTag)) AddTable(kCMapTag, &m_cmap);
        records = {FromScratch(cid, m_maxp.numGlyphs)};
    }
    if (chosen >= 0) {
        CEncodingRecord& record = records[static_cast<std::size_t>(chosen)];
        if (record.format == 0) {
            records = {FromFormat0(record, preferred, symbolic)};
            chosen = 0;
        }
        // The element is looked up again because the assignment above may have replaced what the
        // reference pointed to.
        LayOutSymbols(records[static_cast<std::size_t>(chosen)]);
    }
    m_cmap.numTables = static_cast<std::uint16_t>(records.size());
    m_cmap.version = 0;
    // Drops the stored bytes but not the records. The length of 0 is the sign by which
    // UpdateForWindows, and later Write, know that the table has to be rebuilt.
    m_cmap.Alloc(0);
    return nameEncoding;
}

void CTTF::UpdateNamesForWindows(std::uint16_t nameEncoding) {
    // Both facts are gathered before any record is changed, because the second loop turns records
    // into Windows ones as it goes and would otherwise alter its own conditions.
    bool windows = false, otherEncoding = false;
    for (const CNameRecord& record : m_name.m_records) {
        windows = windows || record.platformID == kPlatformWindows;
        otherEncoding = otherEncoding || (record.platformID == kPlatformWindows && record.encodingID != 0);
    }
    bool changed = false;
    for (CNameRecord& record : m_name.m_records) {
        const bool macRoman = record.platformID == kPlatformMacintosh && record.encodingID == 0;
        // Macintosh names are converted only when the font has no Windows names at all; otherwise
        // they stay beside the Windows ones untouched.
        if (!windows && macRoman) {
            const ZAZ::CBasicString<unsigned short> text = DecodeNameText(record);
            const unsigned short* units = text;
            record.string.assign(units, units + text.size());
            record.string.push_back(0);
            // The length counts bytes without the terminating zero, so five letters give 10. The
            // cap is even, so that it never splits a UTF-16 unit, and fits the 16-bit field.
            record.length = static_cast<std::uint16_t>(std::min<std::size_t>(2 * text.size(), 0xFFFE));
            record.languageID = kLanguageEnglishUs;
        } else if (windows && !otherEncoding && record.platformID == kPlatformUnicode) {
            // Names of the Unicode platform already hold UTF-16 text.
        } else if (record.platformID != kPlatformWindows) {
            continue;
        }
        // Compared before the two assignments below, which would hide the difference. When nothing
        // differs, the stored bytes of the table are kept as they are.
        changed = changed || record.platformID != kPlatformWindows || record.encodingID != nameEncoding;
        record.platformID = kPlatformWindows;
        record.encodingID = nameEncoding;
    }
    if (changed) m_name.Alloc(0);
}

// Extends the vertical bounds to cover ascender and descender and never narrows them: yMin -200
// with descender -250 becomes -250, while yMin -300 stays. The bytes of head are dropped only when
// a bound moves.
void CTTF::WidenHeadToMetrics() {
    if (m_hhea.descender < m_head.yMin) {
        m_head.yMin = m_hhea.descender;
        m_head.Alloc(0);
    }
    if (m_head.yMax < m_hhea.ascender) {
        m_head.yMax = m_hhea.ascender;
        m_head.Alloc(0);
    }
}

namespace {

// The mean of the advances hmtx gives, zero advances left out.
std::int16_t AverageAdvance(const Chhea& hhea, const Chmtx& hmtx, std::uint16_t numGlyphs) {
    // The smaller of the declared count and the entries loaded bounds the reads below, and a count
    // of zero must return before the last entry is read.
    const int longMetrics = std::min<int>(hhea.numberOfHMetrics, hmtx.m_nEntries);
    if (longMetrics <= 0) return 0;
    std::int64_t sum = 0, counted = 0;
    for (int i = 0; i < longMetrics; ++i) {
        if (hmtx.m_pEntries[i].advance == 0) continue;
        sum += hmtx.m_pEntries[i].advance;
        ++counted;
    }
    const std::uint16_t last = hmtx.m_pEntries[longMetrics - 1].advance;
    // Glyphs beyond the long metrics share the last advance. Advances 500, 0 and 600 in a font of
    // 5 glyphs give (500 + 600 + 2 * 600) / 4 = 575.
    if (last != 0 && numGlyphs > longMetrics) {
        sum += std::int64_t{last} * (numGlyphs - longMetrics);
        counted += numGlyphs - longMetrics;
    }
    return counted != 0 ? static_cast<std::int16_t>(sum / counted) : 0;
}

// Estimates both heights from the ascender alone: 900 gives a lowercase height of 600 and a
// capital height of 900. The break character set here is a plain space, which DescribeCMap
// replaces for symbol fonts and so must run afterwards.
void SetHeightsAndCharacters(COS_2& os2, const Chhea& hhea) {
    os2.sxHeight = static_cast<std::int16_t>(hhea.ascender * 2 / 3);
    os2.sCapHeight = hhea.ascender;
    os2.usDefaultChar = 0;
    os2.usBreakChar = 0x20;
    os2.usMaxContext = 0;
}

// Derives the size fields from the em: 1000 units give sub- and superscripts of 500, a subscript
// offset of 250, a strikeout 50 thick and its position at 460000 >> 11 = 224.
void FillNewOs2(COS_2& os2, const CTTF& font) {
    const int em = font.m_head.unitsPerEm;
    const Chhea& hhea = font.m_hhea;
    os2.version = 3;
    os2.xAvgCharWidth = AverageAdvance(hhea, font.m_hmtx, font.m_maxp.numGlyphs);
    os2.usWeightClass = 400;
    os2.usWidthClass = 5;
    os2.fsType = 0;
    os2.ySubscriptXSize = os2.ySubscriptYSize = static_cast<std::int16_t>(em / 2);
    os2.ySubscriptXOffset = 0;
    os2.ySubscriptYOffset = static_cast<std::int16_t>(em / 2 / 2);
    os2.ySuperscriptXSize = os2.ySuperscriptYSize = static_cast<std::int16_t>(em / 2);
    os2.ySuperscriptXOffset = 0;
    os2.ySuperscriptYOffset = static_cast<std::int16_t>(em - em / 2);
    os2.yStrikeoutSize = static_cast<std::int16_t>(em / 20);
    os2.yStrikeoutPosition = static_cast<std::int16_t>((em * 460) >> 11);
    os2.sFamilyClass = 0;
    std::memset(os2.panose, 0, sizeof os2.panose);
    os2.ulUnicodeRange1 = os2.ulUnicodeRange2 = os2.ulUnicodeRange3 = os2.ulUnicodeRange4 = 0;
    std::memcpy(os2.achVendID, "cvrn", sizeof os2.achVendID);
    const std::uint16_t macStyle = font.m_head.macStyle;
    // The two style bits change places between the tables: bold moves from bit 0 to bit 5 and
    // italic from bit 1 to bit 0, so a macStyle of 3 becomes 0x21.
    os2.fsSelection = static_cast<std::uint16_t>(((macStyle >> 1) & 1) | ((macStyle & 1) << 5));
    os2.usFirstCharIndex = 0;
    os2.usLastCharIndex = 0xFFFF;
    os2.sTypoAscender = hhea.ascender;
    os2.sTypoDescender = hhea.descender;
    os2.sTypoLineGap = hhea.lineGap;
    os2.usWinAscent = static_cast<std::uint16_t>(hhea.ascender);
    // The descender is normally negative while this field counts downwards as a positive number:
    // -250 is stored as 250.
    os2.usWinDescent = static_cast<std::uint16_t>(-hhea.descender);
    os2.ulCodePageRange1 = os2.ulCodePageRange2 = 0;
    SetHeightsAndCharacters(os2, hhea);
}

// The OS/2 lengths below which a table lacks the code-page ranges and the
// fields that follow them.
constexpr std::uint32_t kOs2TypoLength = 78;
// The limits build on one another: a table of 78 bytes keeps its typographic metrics but gets zero
// code-page ranges and estimated heights, while a shorter one has all three groups filled in.
constexpr std::uint32_t kOs2CodePagesLength = 86;
constexpr std::uint32_t kOs2HeightsLength = 96;

// Relies on m_nLength still being the length of the table as it was loaded, so it has to run
// before Alloc(0) resets that to 0.
void MendOs2(COS_2& os2, const CTTF& font) {
    const Chhea& hhea = font.m_hhea;
    if (os2.m_nLength < kOs2TypoLength) {
        os2.sTypoAscender = hhea.ascender;
        os2.sTypoDescender = hhea.descender;
        os2.sTypoLineGap = hhea.lineGap;
        os2.usWinAscent = static_cast<std::uint16_t>(std::max(font.m_head.yMax, hhea.ascender));
        os2.usWinDescent = static_cast<std::uint16_t>(-std::min(font.m_head.yMin, hhea.descender));
    } else {
        // The typographic metrics are only widened, and the Windows metrics are then taken from
        // them in place of the values the table had. An ascender of 700 beside 900 in hhea makes
        // both 900.
        os2.sTypoAscender = std::max(os2.sTypoAscender, hhea.ascender);
        os2.sTypoDescender = std::min(os2.sTypoDescender, hhea.descender);
        os2.usWinAscent = static_cast<std::uint16_t>(os2.sTypoAscender);
        os2.usWinDescent = static_cast<std::uint16_t>(-os2.sTypoDescender);
    }
    if (os2.m_nLength < kOs2CodePagesLength) os2.ulCodePageRange1 = os2.ulCodePageRange2 = 0;
    if (os2.m_nLength < kOs2HeightsLength) SetHeightsAndCharacters(os2, hhea);
    os2.version = 3;
}

// The code pages of the characters a Unicode record maps: for each character
// whose code pages are all missing yet, the first of them; private-use
// characters of no code page count as symbols.
void AddCodePages(COS_2& os2, const CEncodingRecord& record) {
    std::bitset<0x10000> mapped;
    const std::size_t segments = record.segCountX2 / 2;
    for (std::size_t k = 0; k + 1 < segments; ++k) {
        // The counter is wider than 16 bits so that a segment ending at 0xFFFF still lets the loop
        // finish.
        for (std::uint32_t code = At(record.startCode, k); code <= At(record.endCode, k); ++code)
            mapped.set(code);
    }
    const PDF::TOs2CprRange* ranges = PDF::g_Os2CprMap;
    const PDF::TOs2CprRange* end = ranges + PDF::g_nOs2CprMaps;
    for (std::uint32_t code = 0; code <= kLastCode; ++code) {
        if (!mapped.test(code)) continue;
        // Finds the first range that ends at or after the code, which needs the map sorted by
        // m_last. The code may still lie in a gap before that range, hence the test of m_first.
        const auto* found = std::lower_bound(
            ranges, end, code,
            [](const PDF::TOs2CprRange& range, std::uint32_t c) { return range.m_last < c; });
        if (found != end && found->m_first <= code) {
            if ((found->m_codePages & os2.ulCodePageRange1) == 0)
                os2.ulCodePageRange1 |= found->m_codePages & (~found->m_codePages + 1);
        } else if (code >= 0xE000 && code <= 0xF8FF) {
            os2.ulCodePageRange1 |= kSymbolCodePage;
        }
    }
}

// Has to see the records as UpdateCMapForWindows left them. Where there are several Windows
// records, the character range of the last one described stands, while code-page bits add up.
void DescribeCMap(COS_2& os2, const CCMap& cmap) {
    for (std::size_t i = 0; i < std::min<std::size_t>(cmap.numTables, cmap.m_records.size()); ++i) {
        const CEncodingRecord& record = cmap.m_records[i];
        if (record.platformID != kPlatformWindows) continue;
        const std::size_t segments = record.segCountX2 / 2;
        if (record.format == 4 && segments >= 2) {
            os2.usFirstCharIndex = At(record.startCode, 0);
            // The segment before the final one holds the last real character; the final one would
            // always report 0xFFFF.
            os2.usLastCharIndex = At(record.endCode, segments - 2);
        } else if (record.format == 6) {
            os2.usFirstCharIndex = record.firstCode;
            os2.usLastCharIndex = static_cast<std::uint16_t>(record.firstCode + record.glyphCount - 1);
        } else if (record.format == 0) {
            os2.usFirstCharIndex = 0;
            os2.usLastCharIndex = 0xFF;
        }
        if (record.encodingID == kEncodingSymbol) {
            os2.ulCodePageRange1 |= kSymbolCodePage;
            os2.sFamilyClass = 0x0C00;
            os2.panose[0] = 5;
            os2.panose[2] = 1;
            os2.panose[4] = 1;
            // The space of a symbol font, 0x20 moved up to the 0xF000 range.
            os2.usBreakChar = 0xF020;
        } else if (record.encodingID == kEncodingUnicodeBmp && record.format == 0) {
            os2.ulCodePageRange1 |= 1;
        } else if (record.encodingID == kEncodingUnicodeBmp && record.format == 4) {
            AddCodePages(os2, record);
        }
    }
}

}  // namespace

void CTTF::UpdateOs2ForWindows() {
    if (m_os2.m_nLength == 0) {
        AddTable(kOs2Tag, &m_os2);
        FillNewOs2(m_os2, *this);
    } else {
        MendOs2(m_os2, *this);
    }
    // A symbol bit from the old table could contradict the new cmap, so it is cleared before
    // DescribeCMap decides afresh.
    m_os2.ulCodePageRange1 &= ~kSymbolCodePage;
    DescribeCMap(m_os2, m_cmap);
    m_os2.Alloc(0);
}

// Version 3.0 carries no glyph names, so just the fixed header fields matter, and these replace
// whatever the font had.
void CTTF::UpdatePostForWindows() {
    if (!GetTable(kPostTag)) AddTable(kPostTag, &m_post);
    m_post.version = CPost::kVersion30;
    m_post.italicAngle = 0;
    m_post.underlinePosition = -100;
    m_post.underlineThickness = 50;
    m_post.isFixedPitch = 0;
    m_post.minMemType42 = m_post.maxMemType42 = m_post.minMemType1 = m_post.maxMemType1 = 0;
    m_post.Alloc(0);
}

// The order matters: the cmap comes first because the names need its encoding and OS/2 describes
// its records. A false result can come after tables have already been changed, so the font is then
// not in its earlier state.
bool CTTF::UpdateForWindows(bool cid, bool symbolic) {
    if (!CompleteIntegrityCheck()) return false;
    for (const std::uint32_t tag : kRemovedTables) RemoveTable(tag);
    const std::uint16_t nameEncoding = UpdateCMapForWindows(cid, symbolic);
    if (!m_name.m_records.empty()) UpdateNamesForWindows(nameEncoding);
    WidenHeadToMetrics();
    UpdateOs2ForWindows();
    UpdatePostForWindows();
    // The changed tables are stored now, so that one that cannot be stored
    // fails the update rather than the font being written without it.
    bool stored = true;
    for (CTable* table :
         {static_cast<CTable*>(&m_cmap), static_cast<CTable*>(&m_name), static_cast<CTable*>(&m_head),
          static_cast<CTable*>(&m_os2), static_cast<CTable*>(&m_post)}) {
        const bool listed =
            std::any_of(m_aDirectory.begin(), m_aDirectory.end(),
                        [table](const CDirectoryEntry& entry) { return entry.m_pObject == table; });
        // OnStore stands before the && so that each dropped table is rebuilt even after an earlier
        // one has failed. Tables not in the directory are passed over, as are those whose bytes
        // are still there.
        if (listed && table->m_nLength == 0) stored = table->OnStore(this) && stored;
    }
    return stored && (m_iVersion == kOpenTypeVersion || m_maxp.numGlyphs != 0);
}

}  // namespace TTF
