// Code-to-glyph and glyph-to-code maps of TrueType font programs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfttfcmaphelper.h"

namespace PDF {

namespace {

constexpr unsigned short kNoGlyph = 0xFFFF;
// post holds its version from this length on.
constexpr std::uint32_t kPostHeaderLength = 32;

// A map of count entries without glyphs; null when count is not positive or
// the memory cannot be had.
std::unique_ptr<unsigned short[]> NewMap(int count) {
    if (count <= 0) return nullptr;
    std::unique_ptr<unsigned short[]> map(new (std::nothrow) unsigned short[static_cast<std::size_t>(count)]);
    if (map != nullptr) std::fill_n(map.get(), count, kNoGlyph);
    return map;
}

// A group of a format-12 or format-13 subtable: the code points first to last
// map to glyph, glyph + 1, ... (format 12) or all to glyph (format 13).
struct TCodePointGroup {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t glyph = 0;
};

// The header of a format-12 or -13 subtable up to its groups, and a group.
constexpr std::size_t kGroupsHeaderSize = 16;
constexpr std::size_t kGroupSize = 12;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

std::uint32_t Read32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The code-point map of a font's Unicode subtable of format 12 or 13 (its
// (3,10) record, else one of platform 0): groups sorted by their first code
// point, as the format requires; a group out of order or beyond U+10FFFF
// ends the list. Empty when the font has none.
class CCodePointMap {
public:
    explicit CCodePointMap(const TTF::CTTF& font) {
        const TTF::CEncodingRecord* record = FindRecord(font);
        if (record == nullptr) return;
        const std::vector<unsigned char>& bytes = *record->kept;
        m_constant = record->format == 13;
        const std::size_t held = bytes.size() < kGroupsHeaderSize ? 0 : Read32(bytes.data() + 12);
        const std::size_t count =
            std::min(held, (bytes.size() - std::min(bytes.size(), kGroupsHeaderSize)) / kGroupSize);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* at = bytes.data() + kGroupsHeaderSize + i * kGroupSize;
            const TCodePointGroup group{Read32(at), Read32(at + 4), Read32(at + 8)};
            if (group.last < group.first || group.last > kLastCodePoint ||
                (!m_groups.empty() && group.first <= m_groups.back().last))
                break;
            m_groups.push_back(group);
        }
    }

    bool IsEmpty() const { return m_groups.empty(); }

    // The glyph of a code point, or -1 when no group holds it.
    long Find(std::uint32_t codePoint) const {
        const auto after = std::upper_bound(
            m_groups.begin(), m_groups.end(), codePoint,
            [](std::uint32_t value, const TCodePointGroup& group) { return value < group.first; });
        if (after == m_groups.begin() || std::prev(after)->last < codePoint) return -1;
        const TCodePointGroup& group = *std::prev(after);
        return static_cast<long>(group.glyph) + (m_constant ? 0 : static_cast<long>(codePoint - group.first));
    }

private:
    static const TTF::CEncodingRecord* FindRecord(const TTF::CTTF& font) {
        const TTF::CEncodingRecord* found = nullptr;
        for (const TTF::CEncodingRecord& record : font.m_cmap.m_records) {
            if ((record.format != 12 && record.format != 13) || record.kept == nullptr) continue;
            if (record.platformID == TTF::kPlatformWindows && record.encodingID == 10) return &record;
            if (record.platformID == TTF::kPlatformUnicode && found == nullptr) found = &record;
        }
        return found;
    }

    std::vector<TCodePointGroup> m_groups;
    bool m_constant = false;
};

// The first glyph of each name the post table gives: version 1.0 the
// standard Macintosh order, versions 2.0 and 2.5 their name indices.
std::unordered_map<std::string_view, unsigned short> PostGlyphsByName(TTF::CTTF& font) {
    std::unordered_map<std::string_view, unsigned short> glyphs;
    const TTF::CPost& post = font.m_post;
    unsigned count = 0;
    if (post.version == TTF::CPost::kVersion10) {
        count = std::min<unsigned>(font.m_maxp.numGlyphs, TTF::CPost::kStandardNames);
    } else if (post.version == TTF::CPost::kVersion20 || post.version == TTF::CPost::kVersion25) {
        count = std::min(post.numGlyphs, font.m_maxp.numGlyphs);
    }
    for (unsigned glyph = 0; glyph < count; ++glyph) {
        if (const char* name = post.GetName(font, static_cast<std::uint16_t>(glyph)))
            glyphs.emplace(name, static_cast<unsigned short>(glyph));
    }
    return glyphs;
}

// The data segment of a format-4 subtable that holds code, found by
// bisection over the start codes; -1 when none does.
int FindSegment(const TTF::CEncodingRecord& record, unsigned code) {
    const std::size_t segments =
        std::min({std::size_t{record.segCountX2 / 2u}, record.startCode.size(), record.endCode.size()});
    if (segments < 2) return -1;
    const auto begin = record.startCode.begin();
    const auto after = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(segments - 1), code);
    if (after == begin) return -1;
    const auto segment = static_cast<std::size_t>(after - begin - 1);
    return record.endCode[segment] >= code ? static_cast<int>(segment) : -1;
}

// The glyph of a Unicode value in a format-4 or format-6 subtable, tried
// again with the value's canonical decomposition; -1 when neither has one
// below numGlyphs.
int UnicodeGlyph(const TTF::CEncodingRecord& record, unsigned unicode, unsigned numGlyphs) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (unicode <= 0xFFFF) {
            int glyph = -1;
            if (record.format == 4) {
                const int segment = FindSegment(record, unicode);
                if (segment >= 0)
                    glyph = record.GetGlyph(static_cast<std::size_t>(segment),
                                            static_cast<std::uint16_t>(unicode));
            } else if (unicode >= record.firstCode &&
                       unicode - record.firstCode <
                           std::min<std::size_t>(record.glyphCount, record.glyphIdArray.size())) {
                glyph = record.glyphIdArray[unicode - record.firstCode];
            }
            if (glyph >= 0 && static_cast<unsigned>(glyph) < numGlyphs) return glyph;
        }
        unicode = static_cast<unsigned>(GetCanonicalDecomposition(static_cast<wchar_t>(unicode)));
        if (unicode == 0) break;
    }
    return -1;
}

}  // namespace

std::unique_ptr<unsigned short[]> CFontProgramTrueType::OnGetCIDToGIDMap(int count, bool symbolic,
                                                                         const char* const* glyphNames) {
    std::unique_ptr<unsigned short[]> map = NewMap(count);
    if (map == nullptr) return nullptr;
    const std::vector<TTF::CEncodingRecord>& records = m_ttf.m_cmap.m_records;
    const unsigned short numGlyphs = m_ttf.m_maxp.numGlyphs;
    const int index = GetEncodingIndex(symbolic);
    const bool byPostNames = glyphNames != nullptr && PostLength() >= kPostHeaderLength &&
                             m_ttf.m_post.version != TTF::CPost::kVersion30;
    bool unresolved = false;
    if (index >= 0) {
        unresolved = FillCIDToGIDMap(count, map.get(), records[static_cast<std::size_t>(index)], numGlyphs,
                                     symbolic, glyphNames) &&
                     !symbolic;
    }
    if (byPostNames) {
        const auto postGlyphs = PostGlyphsByName(m_ttf);
        for (int code = 0; code < count; ++code) {
            const char* name = glyphNames[code];
            if ((map[code] != 0 && map[code] != kNoGlyph) || name == nullptr || *name == '\0') continue;
            if (std::strcmp(name, ".notdef") == 0) {
                if (numGlyphs != 0) map[code] = 0;
            } else if (const auto found = postGlyphs.find(name); found != postGlyphs.end()) {
                map[code] = found->second;
            }
        }
    }
    if (unresolved) {
        // Codes whose names the subtable could not place are taken by their
        // position in a symbol or Macintosh subtable.
        int other = FindCMap(TTF::kWindowsSymbol);
        if (other < 0) other = FindCMap(TTF::kMacintoshRoman);
        if (other >= 0 && other != index)
            FillCIDToGIDMap(count, map.get(), records[static_cast<std::size_t>(other)], numGlyphs, true,
                            nullptr);
    }
    return map;
}

// A font's subtable of format 12 or 13 maps every code point it covers,
// those above U+FFFF too; the 16-bit subtable answers for the rest.
std::unique_ptr<unsigned short[]> CFontProgramTrueType::OnGetCIDToGIDMap(int count, const wchar_t* unicodes) {
    if (count <= 0 || unicodes == nullptr) return nullptr;
    const CCodePointMap codePoints(m_ttf);
    const int index = GetEncodingIndex(false);
    if (index < 0 && codePoints.IsEmpty()) return nullptr;
    std::unique_ptr<unsigned short[]> map = NewMap(count);
    if (map == nullptr) return nullptr;
    const TTF::CEncodingRecord* record =
        index >= 0 ? &m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)] : nullptr;
    const bool mapsBmp = record != nullptr && (record->format == 4 || record->format == 6);
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    for (int code = 0; code < count; ++code) {
        const auto unicode = static_cast<std::uint32_t>(unicodes[code]);
        long glyph = codePoints.IsEmpty() ? -1 : codePoints.Find(unicode);
        if ((glyph < 0 || glyph >= numGlyphs) && mapsBmp) glyph = UnicodeGlyph(*record, unicode, numGlyphs);
        if (glyph >= 0 && glyph < numGlyphs) map[code] = static_cast<unsigned short>(glyph);
    }
    return map;
}

const unsigned short* CFontProgramTrueType::OnGetGIDToCIDMap() {
    const int index = GetEncodingIndex(true);
    if (index < 0) return nullptr;
    if (!m_aGIDToCID.empty()) return m_aGIDToCID.data();
    const unsigned numGlyphs = m_ttf.m_maxp.numGlyphs;
    ResizeCache(m_aGIDToCID, numGlyphs, kNoGlyph);
    const TTF::CEncodingRecord& record = m_ttf.m_cmap.m_records[static_cast<std::size_t>(index)];
    ForEachSymbolCode(record, [this, numGlyphs](unsigned code, std::uint16_t glyph) {
        if (glyph < numGlyphs) m_aGIDToCID[glyph] = static_cast<unsigned short>(code & 0xFF);
    });
    return m_aGIDToCID.empty() ? nullptr : m_aGIDToCID.data();
}

}  // namespace PDF
