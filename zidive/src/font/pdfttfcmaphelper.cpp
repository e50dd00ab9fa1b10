/*
 * Converts cmap subtables to and from a list of code ranges, and fills tables that give the glyph
 * for each character position. Load turns a subtable into ranges through Add; Store sorts and
 * merges them before writing format 4 or format 0, so ranges may be added in any order. WalkRuns
 * is the shared walk over format 4 segments, behind loading, the symbolic fill and the
 * ForEachFormat4 visitors, and it gives a code held by several segments to the first of them.
 * Lookups by glyph name take another path, from name to code to glyph, one code at a time.
 */
#include "zidive/font/pdfttfcmaphelper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <numeric>

#include "fontfile/ttfdata.h"
#include "zidive/fontfile/ttf.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {

namespace {

using TTF::At;

constexpr unsigned kLastCode = 0xFFFF;
constexpr unsigned kSymbolFirst = 0xF000;
constexpr unsigned kSymbolLast = 0xF0FF;
constexpr unsigned kLastByte = 0xFF;
// Marks a map entry as not filled yet. It cannot be mistaken for a glyph, because a glyph is
// accepted only below a 16-bit glyph count, so 65534 is the highest that passes.
constexpr unsigned short kNoGlyph = 0xFFFF;
// segCountX2 and the subtable's length are 16-bit fields: a subtable needing
// more segments or bytes cannot be written.
constexpr std::size_t kMaxSegments = 0x7FFF;
constexpr std::size_t kMaxSubtableLength = 0xFFFF;
// Eight 16-bit words: the seven before the segment arrays and the reserved pad between endCode and
// startCode.
constexpr std::size_t kFormat4HeaderBytes = 16;
// A format-4 segment array whose segments all continue one glyph sequence
// stays a delta segment once it is longer than this many codes.
constexpr unsigned kShortRun = 4;

unsigned Length(const CTTFcmapHelper::TRange& range) {
    // Computed wider than 16 bits, so the range 0 to 0xFFFF has length 65536 and not 0.
    return range.last - range.first + 1u;
}

// The glyph a range gives one of its codes.
std::uint16_t GlyphOf(const CTTFcmapHelper::TRange& range, unsigned code) {
    // Wraps modulo 65536, as the format's idDelta arithmetic does, so a range may run past glyph
    // 0xFFFF to glyph 0.
    return static_cast<std::uint16_t>(range.glyph + (code - range.first));
}

// The data segments of a format-4 subtable: all but the final 0xFFFF one, as
// far as the code arrays reach.
std::size_t DataSegments(const TTF::CEncodingRecord& record) {
    const std::size_t segments = record.segCountX2 / 2u;
    // Without this check, segments - 1 below would wrap to a huge count. A segCountX2 of 6 means
    // three segments, two of them data segments.
    if (segments == 0) return 0;
    return std::min({segments - 1, record.endCode.size(), record.startCode.size()});
}

// Entries of a format 6 or format 2 glyph index array that are present.
std::size_t GlyphEntries(const TTF::CEncodingRecord& record) {
    return std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size());
}

// The codes low to high not visited yet: each lookup skips visited runs,
// halving the paths it walks, so a walk over any number of segments costs
// about one step per code and one per segment.
class CUnvisitedCodes {
public:
    // One slot per code and one for high + 1. That last slot always points to itself, which is
    // what ends Find once the codes up to high are visited.
    CUnvisitedCodes(unsigned low, unsigned high) : m_low(low), m_next(high - low + 2) {
        std::iota(m_next.begin(), m_next.end(), 0u);
    }

    // The first code from code on not visited; high + 1 when none.
    unsigned Find(unsigned code) {
        unsigned i = code - m_low;
        while (m_next[i] != i) {
            // Points the slot two steps on, so later lookups take a shorter path. With low 10 and
            // codes 10 and 11 visited, Find(10) goes from slot 0 straight to slot 2 and gives 12.
            m_next[i] = m_next[m_next[i]];
            i = m_next[i];
        }
        return i + m_low;
    }
    // The code must lie within low to high: visiting high + 1 would destroy the end slot that Find
    // relies on.
    void Visit(unsigned code) { m_next[code - m_low] = code - m_low + 1; }

private:
    unsigned m_low;
    std::vector<unsigned> m_next;
};

// The name of a glyph-list entry's Mac OS Roman code, the standard Macintosh
// name of that code.
const char* MacRomanName(unsigned code) {
    return TTF::CTTF::m_szGlyph[TTF::CTTF::m_iMacOSEncoding[code]];
}

// The first code 0 to 255 whose name in a table of names is name, or -1.
template <class NameOf>
int FirstCodeNamed(const char* name, NameOf nameOf) {
    // The scan ascends, so a name that belongs to several codes gives the lowest. nameOf must
    // return a string for each of the 256 codes, since strcmp takes no null.
    for (unsigned code = 0; code <= kLastByte; ++code)
        if (std::strcmp(nameOf(code), name) == 0) return static_cast<int>(code);
    return -1;
}

int MacRomanCode(const char* name) {
    return FirstCodeNamed(name, MacRomanName);
}

int WinAnsiCode(const char* name) {
    return FirstCodeNamed(name, [](unsigned code) { return g_szGlyph[g_iWinAnsiEncoding[code]]; });
}

int GlyphListValue(const char* name) {
    // A name the glyph list lacks has a negative index, which must not reach the g_iUnicode array;
    // -1 tells FillByName that the name has no key.
    const int index = GetGlyphIndex(name);
    return index < 0 ? -1 : g_iUnicode[index];
}

// The glyph the first data segment holding code gives it, or -1.
int Format4Glyph(const TTF::CEncodingRecord& record, unsigned code) {
    const std::size_t segments = DataSegments(record);
    for (std::size_t i = 0; i < segments; ++i) {
        // The first segment holding the code decides, even when it gives glyph 0. WalkRuns makes
        // the same choice for overlapping segments, so both paths agree on a code's glyph.
        if (record.startCode[i] <= code && code <= record.endCode[i])
            return record.GetGlyph(i, static_cast<std::uint16_t>(code));
    }
    return -1;
}

// The glyph of code in a format 6 subtable, or -1.
int Format6Glyph(const TTF::CEncodingRecord& record, unsigned code) {
    // The first test has to come first: for a code below firstCode the unsigned difference would
    // wrap.
    if (code < record.firstCode || code - record.firstCode >= GlyphEntries(record)) return -1;
    return record.glyphIdArray[code - record.firstCode];
}

int Format0Glyph(const TTF::CEncodingRecord& record, unsigned code) {
    return code < record.glyphIdArray.size() ? record.glyphIdArray[code] : -1;
}

bool Is(const TTF::CEncodingRecord& record, std::uint16_t platform, std::uint16_t encoding) {
    return record.platformID == platform && record.encodingID == encoding;
}

// A symbol code is a plain byte or the same byte raised by 0xF000; the low byte is the position
// either way.
bool IsSymbolCode(unsigned code) {
    return code <= kLastByte || (kSymbolFirst <= code && code <= kSymbolLast);
}

// Codes such as 0x41 and 0xF041 share position 0x41, and the first one visited with a glyph below
// numGlyphs keeps it, glyph 0 included. The caller has to preset the map to 0xFFFF, because
// entries holding anything else are left alone.
void FillSymbolic(int n, unsigned short* map, const TTF::CEncodingRecord& record, unsigned short numGlyphs) {
    ForEachSymbolCode(record, [&](unsigned code, std::uint16_t glyph) {
        const unsigned position = code & kLastByte;
        if (glyph < numGlyphs && position < static_cast<unsigned>(n) && map[position] == kNoGlyph)
            map[position] = glyph;
    });
}

// Fills the entry of each named code with the glyph that the name's key
// (its value in the subtable's name space, -1 when it has none) reaches;
// true when some name has no key.
template <class KeyFn, class GlyphFn>
bool FillByName(int n, unsigned short* map, const char* const* names, unsigned short numGlyphs, KeyFn keyOf,
                GlyphFn glyphOf) {
    // Reports only names without a key. A name whose key reaches no glyph, or one out of range,
    // leaves its map entry as it was and does not count as unresolved.
    bool unresolved = false;
    for (int i = 0; i < n; ++i) {
        const char* name = names[i];
        if (name == nullptr || *name == '\0') continue;
        if (std::strcmp(name, ".notdef") == 0) {
            // A font without glyphs has no glyph 0 either.
            if (numGlyphs != 0) map[i] = 0;
            continue;
        }
        const int key = keyOf(name);
        if (key < 0) {
            unresolved = true;
            continue;
        }
        const int glyph = glyphOf(static_cast<unsigned>(key));
        if (glyph >= 0 && glyph < numGlyphs) map[i] = static_cast<unsigned short>(glyph);
    }
    return unresolved;
}

bool FillNamed(int n, unsigned short* map, const TTF::CEncodingRecord& record, unsigned short numGlyphs,
               const char* const* names) {
    const bool windowsUnicode = Is(record, TTF::kPlatformWindows, 1);
    const bool macRoman = Is(record, TTF::kPlatformMacintosh, 0);
    const auto format4 = [&record](unsigned code) { return Format4Glyph(record, code); };
    const auto format6 = [&record](unsigned code) { return Format6Glyph(record, code); };
    const auto format0 = [&record](unsigned code) { return Format0Glyph(record, code); };
    switch (record.format) {
        case 4:
            if (Is(record, TTF::kPlatformWindows, 0)) {
                // The names play no part here: the low byte of the code is the position. Unlike
                // FillSymbolic, a later code replaces the glyph an earlier one gave the same
                // position.
                ForEachFormat4SymbolCode(record, [&](unsigned code, std::uint16_t glyph) {
                    if (glyph < numGlyphs && (code & kLastByte) < static_cast<unsigned>(n))
                        map[code & kLastByte] = glyph;
                });
            } else if (windowsUnicode) {
                // The key space follows the subtable's encoding: Unicode values for Windows, Mac
                // OS Roman codes for Macintosh. Looking a name up in the wrong space would find
                // another character's glyph.
                return FillByName(n, map, names, numGlyphs, GlyphListValue, format4);
            } else if (macRoman) {
                return FillByName(n, map, names, numGlyphs, MacRomanCode, format4);
            }
            return false;
        case 6:
            if (windowsUnicode) return FillByName(n, map, names, numGlyphs, GlyphListValue, format6);
            if (macRoman) return FillByName(n, map, names, numGlyphs, MacRomanCode, format6);
            // Any other subtable is taken by position.
            for (unsigned code = record.firstCode;
                 code - record.firstCode < GlyphEntries(record) && code < static_cast<unsigned>(n); ++code) {
                const std::uint16_t glyph = record.glyphIdArray[code - record.firstCode];
                if (glyph < numGlyphs) map[code] = glyph;
            }
            return false;
        case 0:
            if (macRoman) return FillByName(n, map, names, numGlyphs, MacRomanCode, format0);
            // Format 0 has only one-byte codes, so the key here is a WinAnsi code and not the
            // Unicode value used with formats 4 and 6.
            if (windowsUnicode) return FillByName(n, map, names, numGlyphs, WinAnsiCode, format0);
            return false;
        default:
            return false;
    }
}

}  // namespace

CTTFcmapHelper::CTTFcmapHelper(int capacity) {
    // Only reserves room; the list still grows past it, and a negative capacity counts as 0.
    m_ranges.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
}

void CTTFcmapHelper::Add(unsigned short first, unsigned short last, unsigned short glyph, bool replace) {
    if (first > last) return;
    if (replace) {
        // Removes only ranges lying wholly within first to last. With 10 to 20 added, 12 to 15
        // goes while 5 to 12 stays.
        std::erase_if(m_ranges, [first, last](const TRange& range) {
            return first <= range.first && range.last <= last;
        });
    }
    m_ranges.push_back({first, last, glyph});
}

int CTTFcmapHelper::compare_range(const void* a, const void* b) {
    // Codes are at most 0xFFFF, so the difference fits an int. Ranges with the same first code
    // compare equal, and qsort promises no order between them.
    return static_cast<const TRange*>(a)->first - static_cast<const TRange*>(b)->first;
}

void CTTFcmapHelper::Sort() {
    // qsort moves the records as raw bytes, so TRange has to stay trivially copyable.
    if (!m_ranges.empty()) std::qsort(m_ranges.data(), m_ranges.size(), sizeof(TRange), compare_range);
}

// Works in place and needs the list sorted by first code. Afterwards the ranges ascend without
// overlapping, which PlanSegments and the segment order of format 4 depend on.
void CTTFcmapHelper::Reduce() {
    if (m_ranges.empty()) return;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < m_ranges.size(); ++i) {
        TRange& last = m_ranges[kept];
        const TRange range = m_ranges[i];
        if (range.first <= last.last) continue;
        // Merges only when codes and glyphs both run on: 0x41 to 0x43 from glyph 10 and 0x44 to
        // 0x46 from glyph 13 become 0x41 to 0x46 from glyph 10.
        if (range.first == last.last + 1u && range.glyph == GlyphOf(last, range.first)) {
            last.last = range.last;
        } else {
            m_ranges[++kept] = range;
        }
    }
    m_ranges.resize(kept + 1);
}

// Adds to the ranges already held instead of clearing them. Codes read one at a time become
// one-code ranges, which stay separate until a Store method calls Reduce. False means the format
// is not read, or a format 2 subtable has an empty array.
bool CTTFcmapHelper::Load(const TTF::CEncodingRecord& record) {
    switch (record.format) {
        case 0:
            for (unsigned code = 0; code <= kLastByte; ++code) {
                const auto c = static_cast<unsigned short>(code);
                Add(c, c, At(record.glyphIdArray, code));
            }
            return true;
        case 2:
            if (record.subHeaderKeys.empty() || record.subHeaders.empty() || record.glyphIdArray.empty())
                return false;
            LoadFormat2(record);
            return true;
        case 4:
            LoadFormat4(record);
            return true;
        case 6:
            // Entries past code 0xFFFF are ignored, or the cast below would wrap them to low
            // codes: firstCode 0xFFFE with five entries adds two codes.
            for (std::size_t j = 0; j < GlyphEntries(record) && record.firstCode + j <= kLastCode; ++j) {
                const auto code = static_cast<unsigned short>(record.firstCode + j);
                Add(code, code, record.glyphIdArray[j]);
            }
            return true;
        default:
            return false;
    }
}

void CTTFcmapHelper::LoadFormat2(const TTF::CEncodingRecord& record) {
    const std::size_t subHeaders = std::min<std::size_t>(record.subHeaderCount, record.subHeaders.size());
    const auto entries = static_cast<std::int64_t>(GlyphEntries(record));
    for (unsigned high = 0; high <= kLastByte; ++high) {
        const unsigned key = At(record.subHeaderKeys, high);
        // A key is the byte offset of an 8-byte subheader, so key / 8 is its index.
        const std::size_t index = key / 8;
        if (index >= subHeaders) continue;
        const TTF::CEncodingRecord::CSubHeader& header = record.subHeaders[index];
        // The idRangeOffset counts bytes from the subheader's own word.
        const std::int64_t firstEntry =
            (std::int64_t{header.idRangeOffset} + key + 6 - 8 * static_cast<std::int64_t>(subHeaders)) / 2;
        const auto add = [&](unsigned code, std::int64_t entry) {
            if (entry < 0 || entry >= entries) return;
            std::uint16_t glyph = record.glyphIdArray[static_cast<std::size_t>(entry)];
            // An entry of 0 means no glyph and must not be shifted by idDelta. A sum that wraps to
            // 0 is left out as well.
            if (glyph != 0) glyph = static_cast<std::uint16_t>(glyph + header.idDelta);
            if (glyph != 0) Add(static_cast<unsigned short>(code), static_cast<unsigned short>(code), glyph);
        };
        if (index != 0) {
            // The second byte of a code is a byte: entries beyond 0xFF are
            // not codes of this high byte.
            for (unsigned low = header.firstCode;
                 low <= kLastByte && low - header.firstCode < header.entryCount; ++low)
                add(high << 8 | low, firstEntry + (low - header.firstCode));
        } else if (header.firstCode <= high && high - header.firstCode < header.entryCount) {
            // Subheader 0 stands for one-byte codes: high is the whole code, so it adds at most
            // one code.
            add(high, firstEntry + (high - header.firstCode));
        }
    }
}

void CTTFcmapHelper::LoadFormat4(const TTF::CEncodingRecord& record) {
    ForEachFormat4Run(record, 0, kLastCode, [&](unsigned first, unsigned last, std::size_t segment) {
        // Without an offset the glyphs follow from idDelta alone and run on with the codes, so one
        // range holds the whole run. Otherwise each glyph is read from the array and may be
        // unrelated to its neighbour's.
        if (At(record.idRangeOffset, segment) == 0) {
            Add(static_cast<unsigned short>(first), static_cast<unsigned short>(last),
                record.GetGlyph(segment, static_cast<std::uint16_t>(first)));
            return;
        }
        // The counter is wider than 16 bits: an unsigned short would wrap after 0xFFFF and never
        // end the loop when last is 0xFFFF.
        for (unsigned code = first; code <= last; ++code) {
            const auto c = static_cast<unsigned short>(code);
            Add(c, c, record.GetGlyph(segment, c));
        }
    });
}

namespace {

// Records begin to end of a reduced list that become one format-4 segment,
// either as one idDelta or through the glyph index array.
struct TSegment {
    std::size_t begin;
    // One past the last record, so the segment's last code is that of record end - 1.
    std::size_t end;
    bool array;
};

// Joins contiguous records into segments: a record that breaks the glyph
// sequence turns a short segment into an array segment, while runs longer
// than kShortRun codes keep a delta segment of their own.
std::vector<TSegment> PlanSegments(const std::vector<CTTFcmapHelper::TRange>& ranges) {
    std::vector<TSegment> segments;
    std::size_t i = 0;
    while (i < ranges.size()) {
        TSegment segment{i, i + 1, false};
        // A segment costs 8 bytes and an array entry 2 bytes per code, so at kShortRun, four
        // codes, both cost the same; this is what the limits below weigh.
        unsigned codes = Length(ranges[i]);
        for (; segment.end < ranges.size(); ++segment.end) {
            const CTTFcmapHelper::TRange& previous = ranges[segment.end - 1];
            const CTTFcmapHelper::TRange& next = ranges[segment.end];
            if (next.first != previous.last + 1u || (segment.array && Length(next) > kShortRun)) break;
            if (next.glyph != GlyphOf(previous, next.first)) {
                // A long delta segment ends here instead of paying for an entry per code. Codes
                // 0x20 to 0x29 in sequence and then a stray 0x2A make two segments, while 0x20 to
                // 0x21 and a stray 0x22 make one array segment of 14 bytes instead of two segments
                // of 16.
                if (!segment.array && codes > kShortRun) break;
                segment.array = true;
            }
            codes += Length(next);
        }
        segments.push_back(segment);
        i = segment.end;
    }
    return segments;
}

// Both Store methods call this only after their last check that can fail, so a record they refuse
// keeps its contents.
void ResetSubtable(TTF::CEncodingRecord& record, std::uint16_t format) {
    record.Clear();
    record.format = format;
    record.segCountX2 = 0;
    record.reservedPad = 0;
    record.firstCode = 0;
    record.glyphCount = 0;
    record.subHeaderCount = 0;
}

}  // namespace

bool CTTFcmapHelper::StoreFormat4(TTF::CEncodingRecord& record) {
    // Sort must come before Reduce, and both change the held list even when the subtable then
    // turns out too large.
    Sort();
    Reduce();
    const std::vector<TSegment> plan = PlanSegments(m_ranges);
    std::size_t glyphs = 0;
    for (const TSegment& segment : plan) {
        if (!segment.array) continue;
        for (std::size_t r = segment.begin; r < segment.end; ++r) glyphs += Length(m_ranges[r]);
    }
    // The extra one is the final 0xFFFF segment the format requires.
    const std::size_t segments = plan.size() + 1;
    // Two data segments, one of them an array segment of three codes, need 16 + 8 * 3 + 2 * 3 = 46
    // bytes. The limit also keeps the 16-bit casts below from losing bits.
    if (segments > kMaxSegments || kFormat4HeaderBytes + 8 * segments + 2 * glyphs > kMaxSubtableLength)
        return false;

    ResetSubtable(record, 4);
    const auto segCountX2 = static_cast<std::uint16_t>(2 * segments);
    record.segCountX2 = segCountX2;
    for (auto* words : {&record.startCode, &record.endCode, &record.idDelta, &record.idRangeOffset})
        words->reserve(segments);
    record.glyphIdArray.reserve(glyphs);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const TRange& first = m_ranges[plan[i].begin];
        record.startCode.push_back(first.first);
        record.endCode.push_back(m_ranges[plan[i].end - 1].last);
        if (!plan[i].array) {
            // Taken modulo 65536: glyph 5 for code 0x41 gives 0xFFC4, and 0x41 + 0xFFC4 wraps back
            // to 5.
            record.idDelta.push_back(static_cast<std::uint16_t>(first.glyph - first.first));
            record.idRangeOffset.push_back(0);
            continue;
        }
        // The array holds final glyph numbers, so nothing may be added to them.
        record.idDelta.push_back(0);
        // The offset counts bytes from this segment's own idRangeOffset word, so it skips the rest
        // of that array and the glyphs already stored. It must be computed before this segment's
        // glyphs are appended. For segment 1 of three with no glyphs yet, 6 + 2 * (0 - 1) = 4
        // skips words 1 and 2; the unsigned wrap in between cancels out.
        record.idRangeOffset.push_back(
            static_cast<std::uint16_t>(segCountX2 + 2 * (record.glyphIdArray.size() - i)));
        for (std::size_t r = plan[i].begin; r < plan[i].end; ++r) {
            for (unsigned code = m_ranges[r].first; code <= m_ranges[r].last; ++code)
                record.glyphIdArray.push_back(GlyphOf(m_ranges[r], code));
        }
    }
    record.startCode.push_back(kLastCode);
    record.endCode.push_back(kLastCode);
    // Code 0xFFFF plus 1 wraps to 0, so the final segment gives the missing glyph.
    record.idDelta.push_back(1);
    record.idRangeOffset.push_back(0);
    record.glyphCount = static_cast<std::uint16_t>(glyphs);
    return true;
}

bool CTTFcmapHelper::StoreFormat0(TTF::CEncodingRecord& record) {
    Sort();
    Reduce();
    constexpr unsigned kCodes = 256;
    if (std::any_of(m_ranges.begin(), m_ranges.end(),
                    [](const TRange& range) { return range.last > kCodes; }))
        return false;
    ResetSubtable(record, 0);
    // Codes that no range holds keep glyph 0.
    record.glyphIdArray.assign(kCodes, 0);
    for (const TRange& range : m_ranges) {
        for (unsigned code = range.first; code <= std::min<unsigned>(range.last, kLastByte); ++code)
            record.glyphIdArray[code] = GlyphOf(range, code);
    }
    return true;
}

// Fewer formats are written than Load reads: ranges loaded from format 2 or 6 can be stored as
// format 4, or as format 0 when their codes allow it.
bool CTTFcmapHelper::Store(TTF::CEncodingRecord& record, int format) {
    switch (format) {
        case 0:
            return StoreFormat0(record);
        case 4:
            return StoreFormat4(record);
        default:
            return false;
    }
}

bool AreRangesSymbolic(const CTTFcmapHelper& ranges) {
    for (int i = 0; i < ranges.GetCount(); ++i) {
        const CTTFcmapHelper::TRange& range = ranges[i];
        // Plain byte codes do not count as symbolic here, unlike in IsSymbolCode. Testing one end
        // each is enough, since Add refuses ranges with first above last. An empty list gives
        // true.
        if (range.first < kSymbolFirst || range.last > kSymbolLast) return false;
    }
    return true;
}

namespace {

// Both bounds are inclusive.
struct TWindow {
    unsigned low;
    unsigned high;
};

using TRunVisitor = std::function<void(unsigned first, unsigned last, std::size_t segment)>;

// The runs of codes within the windows (ascending, disjoint) that each data
// segment covers and no earlier one did, in segment order.
void WalkRuns(const TTF::CEncodingRecord& record, std::initializer_list<TWindow> windows,
              const TRunVisitor& visit) {
    const std::size_t segments = record.format == 4 ? DataSegments(record) : 0;
    if (segments == 0) return;
    // Segments that ascend without overlapping, as the format has them, cover
    // no code twice: their runs need no record of the codes visited.
    bool disjoint = true;
    // The last segment's own order is not tested here; if its start lies above its end, from
    // exceeds to below and it yields no run.
    for (std::size_t i = 0; i + 1 < segments && disjoint; ++i)
        disjoint = record.startCode[i] <= record.endCode[i] && record.endCode[i] < record.startCode[i + 1];
    if (disjoint) {
        for (std::size_t i = 0; i < segments; ++i) {
            for (const TWindow& window : windows) {
                // One segment can give a run in each window: 0x20 to 0xF0FF cut to the symbol
                // windows yields 0x20 to 0xFF and 0xF000 to 0xF0FF.
                const unsigned from = std::max<unsigned>(record.startCode[i], window.low);
                const unsigned to = std::min<unsigned>(record.endCode[i], window.high);
                if (from <= to) visit(from, to, i);
            }
        }
        return;
    }
    // Spans the first window's low to the last one's high, the gaps included, so the windows have
    // to be passed in ascending order.
    CUnvisitedCodes unvisited(windows.begin()->low, std::prev(windows.end())->high);
    for (std::size_t i = 0; i < segments; ++i) {
        for (const TWindow& window : windows) {
            const unsigned from = std::max<unsigned>(record.startCode[i], window.low);
            const unsigned to = std::min<unsigned>(record.endCode[i], window.high);
            if (from > to) continue;
            // Codes taken by earlier segments can split a segment into several runs: after a
            // segment 12 to 14, one of 10 to 20 is visited as 10 to 11 and 15 to 20.
            for (unsigned code = unvisited.Find(from); code <= to; code = unvisited.Find(code)) {
                const unsigned first = code;
                while (code <= to && unvisited.Find(code) == code) unvisited.Visit(code++);
                visit(first, code - 1, i);
            }
        }
    }
}

TRunVisitor CodeByCode(const TTF::CEncodingRecord& record,
                       const std::function<void(unsigned code, std::uint16_t glyph)>& visit) {
    // Holds references to record and visit, so the returned function must not outlive the call it
    // is made for.
    return [&record, &visit](unsigned first, unsigned last, std::size_t segment) {
        for (unsigned code = first; code <= last; ++code)
            visit(code, record.GetGlyph(segment, static_cast<std::uint16_t>(code)));
    };
}

}  // namespace

void ForEachFormat4Run(const TTF::CEncodingRecord& record, unsigned low, unsigned high,
                       const TRunVisitor& visit) {
    // The check keeps the size high - low + 2 in CUnvisitedCodes from wrapping and limits it to
    // the 16-bit codes; other bounds visit nothing.
    if (low <= high && high <= kLastCode) WalkRuns(record, {{low, high}}, visit);
}

void ForEachFormat4Code(const TTF::CEncodingRecord& record, unsigned low, unsigned high,
                        const std::function<void(unsigned code, std::uint16_t glyph)>& visit) {
    ForEachFormat4Run(record, low, high, CodeByCode(record, visit));
}

void ForEachFormat4SymbolCode(const TTF::CEncodingRecord& record,
                              const std::function<void(unsigned code, std::uint16_t glyph)>& visit) {
    WalkRuns(record, {{0, kLastByte}, {kSymbolFirst, kSymbolLast}}, CodeByCode(record, visit));
}

void ForEachSymbolCode(const TTF::CEncodingRecord& record,
                       const std::function<void(unsigned code, std::uint16_t glyph)>& visit) {
    switch (record.format) {
        case 0:
            for (unsigned code = 0; code < std::min<std::size_t>(kLastByte + 1, record.glyphIdArray.size());
                 ++code)
                visit(code, record.glyphIdArray[code]);
            break;
        case 4:
            ForEachFormat4SymbolCode(record, visit);
            break;
        case 6:
            for (std::size_t j = 0; j < GlyphEntries(record); ++j) {
                // Not cut to 16 bits, so an entry past 0xFFFF becomes 0x10000 or more and fails
                // the test below instead of passing as a low code.
                const unsigned code = record.firstCode + static_cast<unsigned>(j);
                if (IsSymbolCode(code)) visit(code, record.glyphIdArray[j]);
            }
            break;
        default:
            break;
    }
}

// True means only that some glyph name had no key in the subtable's encoding. False is no sign of
// failure or success: it also comes back for a null map, for missing names and for each symbolic
// fill. Entries without a match are not written, so their preset values remain.
bool FillCIDToGIDMap(int n, unsigned short* map, const TTF::CEncodingRecord& record, unsigned short numGlyphs,
                     bool symbolic, const char* const* names) {
    if (map == nullptr || n <= 0) return false;
    if (symbolic) {
        FillSymbolic(n, map, record, numGlyphs);
        return false;
    }
    return names != nullptr && FillNamed(n, map, record, numGlyphs, names);
}

TTF::CEncodingRecord SymbolAreaRecord(const std::vector<std::uint16_t>& glyphs) {
    constexpr std::uint16_t kSymbolAreaFirst = 0xF000;
    constexpr std::size_t kOneByteCodes = 256;
    TTF::CEncodingRecord record;
    record.platformID = TTF::kPlatformWindows;
    record.encodingID = 0;
    record.language = 0;
    record.format = 4;
    record.segCountX2 = 4;
    record.startCode = {kSymbolAreaFirst, 0xFFFF};
    record.endCode = {static_cast<std::uint16_t>(kSymbolAreaFirst + kOneByteCodes - 1), 0xFFFF};
    record.idDelta = {0, 1};
    // The glyph array starts two words after segment 0's offset word, which is 4 bytes.
    record.idRangeOffset = {4, 0};
    record.glyphIdArray = glyphs;
    // Entry i is the glyph of code 0xF000 + i, so entry 0x41 serves 0xF041. A shorter list is
    // filled up with glyph 0 and a longer one is cut to 256.
    record.glyphIdArray.resize(kOneByteCodes, 0);
    record.glyphCount = static_cast<std::uint16_t>(kOneByteCodes);
    return record;
}

int GetGlyphIndex(const char* name) {
    return name != nullptr ? GlyphListIndex(name) : -1;
}

const SMapping* Find(const SMapping* mappings, int count, int key) {
    if (mappings == nullptr || count <= 0) return nullptr;
    const SMapping* end = mappings + count;
    // A binary search, so the mappings must ascend by key. Among equal keys the first is found,
    // and the result points into the caller's array.
    const SMapping* found = std::lower_bound(
        mappings, end, key, [](const SMapping& mapping, int k) { return mapping.m_key < k; });
    return found != end && found->m_key == key ? found : nullptr;
}

}  // namespace PDF
