/*
 * Locates a glyph's bytes in glyf through loca, hands them out as a copy, as component records or
 * loaded into the font's glyf fields, and writes loca anew. The table may be in memory or still in
 * the font's source, and CopyGlyphBytes and LoadGlyph branch on that. GetGlyphSpan loads the table
 * before it asks LocateGlyph, which by itself leaves the table where it is.
 */
#include "font/pdfttfglyphdata.h"

#include <algorithm>
#include <cstring>

namespace PDF {
namespace {

// 16-bit loca entries hold half the offset.
constexpr std::uint32_t kMaxShortOffset = 0x1FFFE;
// numberOfContours and the bounding box.
constexpr std::uint32_t kGlyphHeaderSize = 10;
// A component's flags and glyph number.
constexpr std::uint32_t kComponentHeadSize = 4;

// The bytes of a component's arguments and transform.
std::uint32_t ComponentTailSize(std::uint16_t flags) {
    // Word arguments with a two-by-two transform take 4 + 8 = 12 bytes. At most one transform is
    // counted; the first flag set in this order wins.
    std::uint32_t size = (flags & TTF::CGlyf::kArgsAreWords) ? 4 : 2;
    if (flags & TTF::CGlyf::kHaveScale)
        size += 2;
    else if (flags & TTF::CGlyf::kHaveXYScale)
        size += 4;
    else if (flags & TTF::CGlyf::kHaveTwoByTwo)
        size += 8;
    return size;
}

}  // namespace

TGlyphSpan GetGlyphSpan(TTF::CTTF& font, int gid) {
    font.CompleteIntegrityCheck();
    font.m_glyf.LoadFromSource();
    return LocateGlyph(font, gid);
}

TGlyphSpan LocateGlyph(TTF::CTTF& font, int gid) {
    const auto glyph = static_cast<std::uint16_t>(gid);
    const std::uint32_t start = font.m_loca.GetOffset(font, glyph);
    const std::uint32_t end = std::min(font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph + 1)),
                                       font.m_glyf.TableLength());
    // With loca entries out of order the unsigned difference would wrap to a huge length, so such
    // a glyph counts as empty.
    if (end <= start) return {start, 0};
    return {start, end - start};
}

bool CopyGlyphBytes(const TTF::CTTF& font, const TGlyphSpan& span, unsigned char* into) {
    const TTF::CGlyf& glyf = font.m_glyf;
    if (glyf.InSource()) return glyf.ReadFromSource(span.start, span.length, into);
    if (span.length != 0) std::memcpy(into, glyf.m_pData + span.start, span.length);
    return true;
}

std::vector<TComponentRecord> GetComponentRecords(const unsigned char* data, std::uint32_t length,
                                                  std::size_t limit) {
    std::vector<TComponentRecord> records;
    if (data == nullptr || length < kGlyphHeaderSize || (data[0] & 0x80) == 0) return records;
    // The 64-bit position cannot wrap when the length is close to the 32-bit limit.
    for (std::uint64_t at = kGlyphHeaderSize; records.size() < limit && at + kComponentHeadSize <= length;) {
        TComponentRecord& record = records.emplace_back();
        record.flags = static_cast<std::uint16_t>(data[at] << 8U | data[at + 1]);
        record.glyph = static_cast<std::uint16_t>(data[at + 2] << 8U | data[at + 3]);
        record.glyphAt = static_cast<std::uint32_t>(at + 2);
        if (!(record.flags & TTF::CGlyf::kMoreComponents)) break;
        at += kComponentHeadSize + ComponentTailSize(record.flags);
    }
    return records;
}

bool LoadGlyph(TTF::CTTF& font, const TGlyphSpan& span) {
    if (span.length == 0) {
        font.m_glyf.ResetGlyph();
        return true;
    }
    if (!font.m_glyf.InSource()) {
        font.m_glyf.m_nPos = span.start;
        return font.m_glyf.OnLoad(&font);
    }
    // The table stays in the source: only this glyph's bytes are read, into a glyf object of their
    // own, and the result is then copied to the font's.
    TTF::CGlyf glyph;
    glyph.AllocForRead(span.length);
    const bool loaded = CopyGlyphBytes(font, span, glyph.m_pData) && glyph.OnLoad(&font);
    font.m_glyf.Copy(glyph);
    if (!loaded) font.m_glyf.ResetGlyph();
    return loaded;
}

void WriteLoca(TTF::CTTF& font, const std::vector<std::uint32_t>& offsets) {
    // A 16-bit entry stores offset / 2: 0x1FFFE becomes 0xFFFF, and an odd offset would lose its
    // last bit.
    const bool fitsShort = std::all_of(offsets.begin(), offsets.end(), [](std::uint32_t offset) {
        return offset <= kMaxShortOffset && offset % 2 == 0;
    });
    const bool longEntries = font.m_head.indexToLocFormat != 0 || !fitsShort;
    // The format only goes from short to long here; a font with long entries keeps them even when
    // the offsets would fit 16 bits.
    if (longEntries != (font.m_head.indexToLocFormat != 0)) {
        font.m_head.indexToLocFormat = 1;
        font.m_head.Clear();
    }
    const std::uint32_t width = longEntries ? 4 : 2;
    font.m_loca.Alloc(static_cast<std::uint32_t>(offsets.size()) * width);
    font.m_loca.m_nPos = 0;
    for (const std::uint32_t offset : offsets) font.m_loca.PutOffset(font, offset);
}

}  // namespace PDF
