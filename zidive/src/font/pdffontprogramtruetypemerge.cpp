// Two TrueType programs of one font merged into one: glyphs compared, codes
// and glyphs that only the other program has added behind this one's.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "font/pdfttfglyphdata.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdfttfcmaphelper.h"

namespace PDF {
namespace {

// Composites nest only a few levels in real fonts; deeper nesting, or more
// components than any real glyph uses, is hostile data (merged programs
// were never checked by a reader).
constexpr int kMaxComponentDepth = 16;
constexpr std::size_t kMaxComponents = 2048;
// Glyph numbers are 16-bit.
constexpr std::size_t kMaxGlyphs = 0xFFFF;

// Slot list entries.
constexpr int kThisGlyph = 0x10000;
constexpr int kOtherGlyph = 0x20000;
constexpr int kRenumberedComponents = 0x100000;
constexpr int kSlotGlyph = 0xFFFF;

// Merge flags.
constexpr int kKeepGlyphNumbers = 1;

// Component flags that the stored arguments and scale values already tell.
constexpr std::uint16_t kDerivedComponentBits = TTF::CGlyf::kArgsAreWords | TTF::CGlyf::kHaveScale |
                                                TTF::CGlyf::kMoreComponents | TTF::CGlyf::kHaveXYScale |
                                                TTF::CGlyf::kHaveTwoByTwo | TTF::CGlyf::kHaveInstructions;

// A composite glyph's parts that decide what it draws, copied out of the
// font's glyf fields (the next load overwrites them).
struct TComposite {
    std::vector<TTF::CComponent> components;
    std::vector<unsigned char> instructions;
};

bool LoadComposite(TTF::CTTF& font, const TGlyphSpan& span, TComposite& composite) {
    if (!LoadGlyph(font, span) || font.m_glyf.numberOfContours != -1) return false;
    composite.components = font.m_glyf.components;
    composite.instructions = font.m_glyf.instructions;
    composite.instructions.resize(font.m_glyf.instructionLength);
    return composite.components.size() <= kMaxComponents;
}

bool SamePlacement(const TTF::CComponent& a, const TTF::CComponent& b) {
    return (a.flags & ~kDerivedComponentBits) == (b.flags & ~kDerivedComponentBits) &&
           a.argument1 == b.argument1 && a.argument2 == b.argument2 && a.a == b.a && a.b == b.b &&
           a.c == b.c && a.d == b.d;
}

TTF::CMetric MetricOf(const TTF::CMetricTable& table, int gid) {
    return gid < table.m_nEntries ? table.m_pEntries[gid] : TTF::CMetric{};
}

std::int16_t ContourCount(const TTF::CTTF& font, const TGlyphSpan& span) {
    if (span.length < 2) return 0;
    return static_cast<std::int16_t>(font.m_glyf.m_pData[span.start] << 8U |
                                     font.m_glyf.m_pData[span.start + 1]);
}

// Compares glyphs of two fonts, composites through their components, on a
// path of at most kMaxComponentDepth glyph pairs that never repeats one.
class CGlyphComparison {
public:
    CGlyphComparison(TTF::CTTF& font1, TTF::CTTF& font2, std::vector<int>& map)
        : m_font1(font1), m_font2(font2), m_map(map) {}

    bool Equal(int gid1, int gid2, unsigned& length1, unsigned& length2, bool metrics) {
        const TGlyphSpan span1 = GetGlyphSpan(m_font1, gid1);
        const TGlyphSpan span2 = GetGlyphSpan(m_font2, gid2);
        length1 = span1.length;
        length2 = span2.length;
        if ((span1.length == 0) != (span2.length == 0)) return false;
        if (span1.length != 0) {
            const std::int16_t contours = ContourCount(m_font1, span1);
            if (contours != ContourCount(m_font2, span2)) return false;
            const bool same =
                contours == -1 ? SameComposite(gid1, gid2, span1, span2) : SameSimpleData(span1, span2);
            if (!same) return false;
        }
        if (!metrics) return true;
        const TTF::CMetric metric1 = MetricOf(m_font1.m_hmtx, gid1);
        const TTF::CMetric metric2 = MetricOf(m_font2.m_hmtx, gid2);
        return metric1.advance == metric2.advance && metric1.sideBearing == metric2.sideBearing;
    }

private:
    // Equal bytes but for up to three zero bytes of padding at the end.
    bool SameSimpleData(const TGlyphSpan& span1, const TGlyphSpan& span2) const {
        const std::uint32_t common = std::min(span1.length, span2.length);
        const std::uint32_t longer = std::max(span1.length, span2.length);
        if (longer - common > 3) return false;
        const unsigned char* data1 = m_font1.m_glyf.m_pData + span1.start;
        const unsigned char* data2 = m_font2.m_glyf.m_pData + span2.start;
        if (std::memcmp(data1, data2, common) != 0) return false;
        const unsigned char* tail = (span1.length > common ? data1 : data2) + common;
        return std::all_of(tail, tail + (longer - common), [](unsigned char byte) { return byte == 0; });
    }

    bool SameComposite(int gid1, int gid2, const TGlyphSpan& span1, const TGlyphSpan& span2) {
        const std::array<int, 2> pair = {gid1, gid2};
        if (m_path.size() >= kMaxComponentDepth ||
            std::find(m_path.begin(), m_path.end(), pair) != m_path.end())
            return false;
        TComposite composite1, composite2;
        if (!LoadComposite(m_font1, span1, composite1) || !LoadComposite(m_font2, span2, composite2))
            return false;
        if (composite1.components.size() != composite2.components.size() ||
            composite1.instructions != composite2.instructions)
            return false;
        m_path.push_back(pair);
        bool same = true;
        for (std::size_t i = 0; i < composite1.components.size() && same; ++i)
            same = SameComponent(gid1, gid2, composite1.components[i], composite2.components[i]);
        m_path.pop_back();
        return same;
    }

    bool SameComponent(int gid1, int gid2, const TTF::CComponent& part1, const TTF::CComponent& part2) {
        const int c1 = part1.glyphIndex, c2 = part2.glyphIndex;
        if (!SamePlacement(part1, part2) || c1 == gid1 || c2 == gid2) return false;
        if (static_cast<std::size_t>(c2) >= m_map.size()) return false;
        if (m_map[static_cast<std::size_t>(c2)] != -1) return m_map[static_cast<std::size_t>(c2)] == c1;
        unsigned length1 = 0, length2 = 0;
        if (!Equal(c1, c2, length1, length2, (part1.flags & TTF::CGlyf::kUseMyMetrics) != 0)) return false;
        m_map[static_cast<std::size_t>(c2)] = c1;
        return true;
    }

    TTF::CTTF& m_font1;
    TTF::CTTF& m_font2;
    std::vector<int>& m_map;
    std::vector<std::array<int, 2>> m_path;
};

bool IsMappingFormat(std::uint16_t format) {
    return format == 0 || format == 4 || format == 6;
}

bool SameBytes(const TTF::CTable& a, const TTF::CTable& b) {
    return a.m_nLength == b.m_nLength &&
           (a.m_nLength == 0 || std::memcmp(a.m_pData, b.m_pData, a.m_nLength) == 0);
}

// Whether two programs can be of one font: as many cmap records, the same
// instructions and control values, and the same kinds of glyph data.
bool CanMerge(const TTF::CTTF& mine, const TTF::CTTF& theirs) {
    return mine.m_cmap.m_records.size() == theirs.m_cmap.m_records.size() &&
           SameBytes(mine.m_fpgm, theirs.m_fpgm) && SameBytes(mine.m_prep, theirs.m_prep) &&
           SameBytes(mine.m_cvt, theirs.m_cvt) &&
           (mine.m_loca.m_nLength != 0) == (theirs.m_loca.m_nLength != 0) &&
           (mine.m_glyf.TableLength() != 0) == (theirs.m_glyf.TableLength() != 0) &&
           HasVerticalMetrics(mine) == HasVerticalMetrics(theirs);
}

// The glyph of every code of a subtable of format 0, 4 or 6; -1 for a code
// it does not hold.
std::vector<int> CodeGlyphs(const TTF::CEncodingRecord& record) {
    std::vector<int> glyphs(0x10000, -1);
    if (record.format == 4) {
        ForEachFormat4Code(record, 0, 0xFFFF,
                           [&glyphs](unsigned code, std::uint16_t glyph) { glyphs[code] = glyph; });
    } else if (record.format == 6) {
        const std::size_t entries = std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size());
        for (std::size_t j = 0; j < entries && record.firstCode + j <= 0xFFFF; ++j)
            glyphs[record.firstCode + j] = record.glyphIdArray[j];
    } else if (record.format == 0) {
        for (std::size_t code = 0; code < std::min<std::size_t>(256, record.glyphIdArray.size()); ++code)
            glyphs[code] = record.glyphIdArray[code];
    }
    return glyphs;
}

// Gives the components of a composite glyph's bytes their numbers in the
// merged font.
void RenumberComponents(unsigned char* data, std::uint32_t length, const std::vector<int>& map) {
    for (const TComponentRecord& record : GetComponentRecords(data, length, kMaxComponents)) {
        if (record.glyph < map.size() && map[record.glyph] >= 0) {
            data[record.glyphAt] = static_cast<unsigned char>(map[record.glyph] >> 8);
            data[record.glyphAt + 1] = static_cast<unsigned char>(map[record.glyph]);
        }
    }
}

void UpdateOs2CharIndices(TTF::CTTF& font, std::uint16_t first, std::uint16_t last) {
    font.m_os2.usFirstCharIndex = first;
    font.m_os2.usLastCharIndex = last;
    font.m_os2.Clear();
}

// The merge of other (theirs) into this program (mine): the slot list of the
// merged font and the merged number of each glyph of theirs, then the
// program rebuilt from them.
class CMerge {
public:
    CMerge(TTF::CTTF& mine, TTF::CTTF& theirs, std::vector<unsigned char>& mySet,
           const std::vector<unsigned char>& theirSet)
        : m_mine(mine),
          m_theirs(theirs),
          m_mySet(mySet),
          m_theirSet(theirSet),
          m_myGlyphs(mine.m_maxp.numGlyphs),
          m_theirGlyphs(theirs.m_maxp.numGlyphs) {
        m_map.assign(static_cast<std::size_t>(m_theirGlyphs), -1);
        if (!m_map.empty()) m_map[0] = 0;
    }

    // 0: refused, 1: this program gains glyphs or codes, 2: it holds all.
    int Match(bool keepNumbers);
    // Takes a ready slot list; false when it names glyphs that do not exist.
    bool TakeSlots(const std::vector<int>& slots);
    // False, changing nothing, when the merged glyph data would pass 4 GB.
    bool Apply();

private:
    bool MatchByNumber(int& result, bool& matched);
    bool MatchCodes(const TTF::CEncodingRecord& record1, const TTF::CEncodingRecord& record2,
                    bool keepNumbers, int& result, bool& matched);
    bool PlaceComponents();
    // Appends a slot for glyph g of theirs; false past the glyph limit.
    bool AppendTheirs(int g) {
        if (m_slots.size() >= kMaxGlyphs) return false;
        m_map[static_cast<std::size_t>(g)] = static_cast<int>(m_slots.size());
        m_slots.push_back(kOtherGlyph + g);
        return true;
    }
    bool Compare(int gid1, int gid2, bool metrics, unsigned& length1) {
        unsigned length2 = 0;
        return CompareGlyphs(gid1, gid2, m_mine, m_theirs, length1, length2, m_map, metrics);
    }
    TGlyphSpan SourceSpan(int slot) {
        return GetGlyphSpan(slot & kOtherGlyph ? m_theirs : m_mine, slot & kSlotGlyph);
    }
    void MergeCharacterMaps();
    void MergeGlyphData();
    void MergeFontValues();

    TTF::CTTF& m_mine;
    TTF::CTTF& m_theirs;
    std::vector<unsigned char>& m_mySet;
    const std::vector<unsigned char>& m_theirSet;
    const int m_myGlyphs;
    const int m_theirGlyphs;
    std::vector<int> m_slots;
    std::vector<int> m_map;
};

int CMerge::Match(bool keepNumbers) {
    for (int g = 0; g < m_myGlyphs; ++g) m_slots.push_back(kThisGlyph + g);
    int result = 2;
    bool matched = false;
    // Glyphs matched by number first, so that codes of theirs find their
    // glyphs in place.
    if (keepNumbers && !MatchByNumber(result, matched)) return 0;
    for (std::size_t i = 0; i < m_mine.m_cmap.m_records.size(); ++i) {
        if (!MatchCodes(m_mine.m_cmap.m_records[i], m_theirs.m_cmap.m_records[i], keepNumbers, result,
                        matched))
            return 0;
    }
    if (!PlaceComponents() || !matched) return 0;
    return result;
}

bool CMerge::MatchByNumber(int& result, bool& matched) {
    const int common = std::min(m_myGlyphs, m_theirGlyphs);
    if (common > 0 && GetGlyphSpan(m_mine, 0).length != GetGlyphSpan(m_theirs, 0).length) return false;
    const bool bothSets = !m_mySet.empty() && !m_theirSet.empty();
    for (int g = 0; g < common; ++g) {
        const std::uint32_t mine = GetGlyphSpan(m_mine, g).length;
        const std::uint32_t theirs = GetGlyphSpan(m_theirs, g).length;
        const auto index = static_cast<std::size_t>(g);
        const bool bothUsed = bothSets && index < m_mySet.size() && index < m_theirSet.size() &&
                              m_mySet[index] && m_theirSet[index];
        if ((mine != 0 && theirs != 0) || bothUsed) {
            unsigned length = 0;
            if (!Compare(g, g, true, length)) return false;
            matched = matched || length != 0;
        }
        m_map[index] = theirs != 0 ? g : -1;
        if (theirs != 0 && mine == 0) {
            m_slots[index] = kOtherGlyph + g;
            result = 1;
        }
    }
    for (int g = common; g < m_theirGlyphs; ++g) {
        if (!AppendTheirs(g)) return false;
        result = 1;
    }
    return true;
}

bool CMerge::MatchCodes(const TTF::CEncodingRecord& record1, const TTF::CEncodingRecord& record2,
                        bool keepNumbers, int& result, bool& matched) {
    if (record1.platformID != record2.platformID || record1.encodingID != record2.encodingID ||
        record1.format != record2.format || !IsMappingFormat(record1.format))
        return false;
    const std::vector<int> codes1 = CodeGlyphs(record1);
    const std::vector<int> codes2 = CodeGlyphs(record2);
    for (std::size_t code = 0; code < codes1.size(); ++code) {
        const int g1 = codes1[code] < m_myGlyphs ? std::max(codes1[code], 0) : 0;
        const int g2 = std::max(codes2[code], 0);
        if (g2 == 0 || g2 >= m_theirGlyphs) continue;
        if (g1 != 0) {
            unsigned length = 0;
            if ((keepNumbers && g1 != g2) || !Compare(g1, g2, true, length)) return false;
            m_map[static_cast<std::size_t>(g2)] = g1;
            matched = matched || length != 0;
            continue;
        }
        result = 1;
        if (m_map[static_cast<std::size_t>(g2)] != -1) continue;
        if (static_cast<std::size_t>(g2) < m_slots.size() &&
            m_slots[static_cast<std::size_t>(g2)] == kOtherGlyph + g2)
            m_map[static_cast<std::size_t>(g2)] = g2;
        else if (!AppendTheirs(g2))
            return false;
        // Format 0 holds one-byte glyph numbers.
        if (record1.format == 0 && m_map[static_cast<std::size_t>(g2)] > 0xFF) return false;
    }
    return true;
}

bool CMerge::PlaceComponents() {
    // Slots appended here are visited in turn.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (!(m_slots[i] & kOtherGlyph)) continue;
        const TGlyphSpan span = SourceSpan(m_slots[i]);
        if (ContourCount(m_theirs, span) != -1) continue;
        TComposite composite;
        if (!LoadComposite(m_theirs, span, composite)) return false;
        for (const TTF::CComponent& component : composite.components) {
            const int c = component.glyphIndex;
            if (c >= m_theirGlyphs) return false;
            if (m_map[static_cast<std::size_t>(c)] == -1) {
                unsigned length = 0;
                if (c < m_myGlyphs && Compare(c, c, false, length))
                    m_map[static_cast<std::size_t>(c)] = c;
                else if (!AppendTheirs(c))
                    return false;
            }
            if (m_map[static_cast<std::size_t>(c)] != c) m_slots[i] |= kRenumberedComponents;
        }
    }
    return true;
}

bool CMerge::TakeSlots(const std::vector<int>& slots) {
    if (slots.size() > kMaxGlyphs) return false;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int g = slots[i] & kSlotGlyph;
        if (slots[i] & kOtherGlyph) {
            if (g >= m_theirGlyphs) return false;
            m_map[static_cast<std::size_t>(g)] = static_cast<int>(i);
        } else if (g >= m_myGlyphs) {
            return false;
        }
    }
    m_slots = slots;
    return true;
}

bool CMerge::Apply() {
    std::uint64_t size = 0;
    for (const int slot : m_slots) size += (SourceSpan(slot).length + 1U) & ~1U;
    if (size > 0xFFFFFFFFU) return false;
    MergeCharacterMaps();
    MergeGlyphData();
    MergeFontValues();
    return true;
}

void CMerge::MergeCharacterMaps() {
    for (std::size_t i = 0; i < m_mine.m_cmap.m_records.size(); ++i) {
        TTF::CEncodingRecord& record = m_mine.m_cmap.m_records[i];
        const std::vector<int> codes1 = CodeGlyphs(record);
        const std::vector<int> codes2 = CodeGlyphs(m_theirs.m_cmap.m_records[i]);
        // A code of this program keeps its glyph, else takes the merged
        // number of theirs; 0 for none.
        const auto glyphOf = [&](std::size_t code) {
            if (codes1[code] > 0 && codes1[code] < m_myGlyphs) return codes1[code];
            if (codes2[code] < 0) return 0;
            const int merged =
                m_map[codes2[code] < m_theirGlyphs ? static_cast<std::size_t>(codes2[code]) : 0];
            return std::max(merged, 0);
        };
        if (record.format == 4) {
            CTTFcmapHelper ranges;
            for (std::size_t code = 0; code < codes1.size(); ++code) {
                const auto c = static_cast<unsigned short>(code);
                if (const int glyph = glyphOf(code)) ranges.Add(c, c, static_cast<unsigned short>(glyph));
            }
            if (ranges.StoreFormat4(record) && record.segCountX2 > 2)
                UpdateOs2CharIndices(m_mine, record.startCode.front(),
                                     record.endCode[record.segCountX2 / 2 - 2]);
        } else if (record.format == 6) {
            std::size_t low = codes1.size(), high = 0;
            for (std::size_t code = 0; code < codes1.size(); ++code) {
                if (codes1[code] < 0 && codes2[code] < 0) continue;
                low = std::min(low, code);
                high = code;
            }
            if (low > high) continue;
            record.firstCode = static_cast<std::uint16_t>(low);
            record.glyphIdArray.assign(high - low + 1, 0);
            for (std::size_t code = low; code <= high; ++code)
                record.glyphIdArray[code - low] = static_cast<std::uint16_t>(glyphOf(code));
            record.glyphCount = static_cast<std::uint16_t>(high - low + 1);
            UpdateOs2CharIndices(m_mine, static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high));
        } else if (record.format == 0) {
            for (std::size_t code = 0; code < std::min<std::size_t>(256, record.glyphIdArray.size());
                 ++code) {
                const int glyph = glyphOf(code);
                if (glyph <= 0xFF) record.glyphIdArray[code] = static_cast<std::uint16_t>(glyph);
            }
        }
    }
    m_mine.m_cmap.Clear();
}

void CMerge::MergeGlyphData() {
    const auto count = static_cast<int>(m_slots.size());
    const bool vertical = HasVerticalMetrics(m_mine);
    if (m_mine.m_hmtx.m_nEntries < count) m_mine.m_hmtx.SetSize(count);
    if (vertical && m_mine.m_vmtx.m_nEntries < count) m_mine.m_vmtx.SetSize(count);
    if (!m_mySet.empty() && m_mySet.size() < m_slots.size()) m_mySet.resize(m_slots.size(), 0);
    std::vector<unsigned char> glyf;
    std::vector<std::uint32_t> offsets(m_slots.size() + 1, 0);
    for (int i = 0; i < count; ++i) {
        const int slot = m_slots[static_cast<std::size_t>(i)];
        const int g = slot & kSlotGlyph;
        const bool theirs = (slot & kOtherGlyph) != 0;
        const TTF::CTTF& source = theirs ? m_theirs : m_mine;
        const TGlyphSpan span = SourceSpan(slot);
        const std::size_t start = glyf.size();
        glyf.insert(glyf.end(), source.m_glyf.m_pData + span.start,
                    source.m_glyf.m_pData + span.start + span.length);
        if (slot & kRenumberedComponents) RenumberComponents(glyf.data() + start, span.length, m_map);
        if (glyf.size() % 2 != 0) glyf.push_back(0);
        offsets[static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(glyf.size());
        if (!theirs) continue;
        m_mine.m_hmtx.m_pEntries[i] = MetricOf(m_theirs.m_hmtx, g);
        if (vertical) m_mine.m_vmtx.m_pEntries[i] = MetricOf(m_theirs.m_vmtx, g);
        if (!m_mySet.empty() && static_cast<std::size_t>(g) < m_theirSet.size() &&
            m_theirSet[static_cast<std::size_t>(g)])
            m_mySet[static_cast<std::size_t>(i)] = 1;
        if (const char* name = m_theirs.m_post.GetName(m_theirs, static_cast<std::uint16_t>(g)))
            m_mine.m_post.SetName(m_mine, static_cast<std::uint16_t>(i), name);
    }
    // Every glyph has a name where the post table names glyphs: those that
    // got none are .notdef.
    TTF::CPost& post = m_mine.m_post;
    if (post.version == TTF::CPost::kVersion20 && post.numGlyphs < m_slots.size()) {
        post.numGlyphs = static_cast<std::uint16_t>(m_slots.size());
        post.glyphNameIndex.resize(m_slots.size(), 0);
    }
    if (glyf.empty()) return;
    m_mine.m_glyf.Alloc(static_cast<std::uint32_t>(glyf.size()));
    std::memcpy(m_mine.m_glyf.m_pData, glyf.data(), glyf.size());
    WriteLoca(m_mine, offsets);
}

void CMerge::MergeFontValues() {
    TTF::CHead& head = m_mine.m_head;
    head.xMin = std::min(head.xMin, m_theirs.m_head.xMin);
    head.yMin = std::min(head.yMin, m_theirs.m_head.yMin);
    head.xMax = std::max(head.xMax, m_theirs.m_head.xMax);
    head.yMax = std::max(head.yMax, m_theirs.m_head.yMax);
    head.Clear();

    TTF::Cmaxp& maxp = m_mine.m_maxp;
    const TTF::Cmaxp& other = m_theirs.m_maxp;
    maxp.numGlyphs = static_cast<std::uint16_t>(m_slots.size());
    for (auto field : {&TTF::Cmaxp::maxPoints, &TTF::Cmaxp::maxContours, &TTF::Cmaxp::maxCompositePoints,
                       &TTF::Cmaxp::maxCompositeContours, &TTF::Cmaxp::maxSizeOfInstructions,
                       &TTF::Cmaxp::maxComponentElements, &TTF::Cmaxp::maxComponentDepth})
        maxp.*field = std::max(maxp.*field, other.*field);
    maxp.Clear();

    const auto mergeHeader = [this](TTF::CMetricsHeader& header, const TTF::CMetricsHeader& theirs,
                                    TTF::CMetricTable& table) {
        header.advanceWidthMax = std::max(header.advanceWidthMax, theirs.advanceWidthMax);
        header.xMaxExtent = std::max(header.xMaxExtent, theirs.xMaxExtent);
        header.minLeftSideBearing = std::min(header.minLeftSideBearing, theirs.minLeftSideBearing);
        header.minRightSideBearing = std::min(header.minRightSideBearing, theirs.minRightSideBearing);
        header.numberOfHMetrics = static_cast<std::uint16_t>(m_slots.size());
        header.Clear();
        table.Clear();
    };
    mergeHeader(m_mine.m_hhea, m_theirs.m_hhea, m_mine.m_hmtx);
    if (HasVerticalMetrics(m_mine)) mergeHeader(m_mine.m_vhea, m_theirs.m_vhea, m_mine.m_vmtx);
    m_mine.m_post.Clear();
}

}  // namespace

bool CompareGlyphs(int gid1, int gid2, TTF::CTTF& font1, TTF::CTTF& font2, unsigned int& length1,
                   unsigned int& length2, std::vector<int>& map, bool metrics) {
    return CGlyphComparison(font1, font2, map).Equal(gid1, gid2, length1, length2, metrics);
}

bool CFontProgramTrueType::MergesWith(const CFontProgramTrueType& other) const {
    return CanMerge(m_ttf, other.m_ttf);
}

int CFontProgramTrueType::OnDoMerge2(CFontProgram* otherProgram, int flags, const std::vector<int>* slots) {
    auto* other = dynamic_cast<CFontProgramTrueType*>(otherProgram);
    if (other == nullptr || !MergesWith(*other)) return 0;
    // Refused: whoever merges deletes the other program once it succeeded.
    if (other == this || !m_ttf.CompleteIntegrityCheck() || !other->m_ttf.CompleteIntegrityCheck()) return 0;
    m_ttf.m_glyf.LoadFromSource();
    other->m_ttf.m_glyf.LoadFromSource();
    CMerge merge(m_ttf, other->m_ttf, GlyphSet(), other->GlyphSet());
    if (slots != nullptr) {
        if (!merge.TakeSlots(*slots)) return 0;
    } else if (const int result = merge.Match((flags & kKeepGlyphNumbers) != 0); result != 1) {
        return result;
    }
    if (!merge.Apply()) return 0;
    // Every per-glyph cache and the names (post names changed) are built
    // anew: the glyphs taken may replace empty ones.
    DropOutlines();
    m_aWidthCache = {};
    m_aCharsetCache = {};
    m_aEncodingCache = {};
    m_aGIDToUnicodeCache = {};
    m_aGIDToCID = {};
    return 1;
}

}  // namespace PDF
