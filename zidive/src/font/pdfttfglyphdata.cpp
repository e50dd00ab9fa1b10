#include "font/pdfttfglyphdata.h"

#include <algorithm>

namespace PDF {
namespace {

// 16-bit loca entries hold half the offset.
constexpr std::uint32_t kMaxShortOffset = 0x1FFFE;

}  // namespace

TGlyphSpan GetGlyphSpan(TTF::CTTF& font, int gid) {
    const auto glyph = static_cast<std::uint16_t>(gid);
    const std::uint32_t start = font.m_loca.GetOffset(font, glyph);
    const std::uint32_t end =
        std::min(font.m_loca.GetOffset(font, static_cast<std::uint16_t>(glyph + 1)), font.m_glyf.m_nLength);
    if (end <= start) return {start, 0};
    return {start, end - start};
}

bool LoadGlyph(TTF::CTTF& font, const TGlyphSpan& span) {
    if (span.length == 0) {
        font.m_glyf.ResetGlyph();
        return true;
    }
    font.m_glyf.m_nPos = span.start;
    return font.m_glyf.OnLoad(&font);
}

void WriteLoca(TTF::CTTF& font, const std::vector<std::uint32_t>& offsets) {
    const bool fitsShort = std::all_of(offsets.begin(), offsets.end(), [](std::uint32_t offset) {
        return offset <= kMaxShortOffset && offset % 2 == 0;
    });
    const bool longEntries = font.m_head.indexToLocFormat != 0 || !fitsShort;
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
