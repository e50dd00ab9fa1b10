// The Type 1 reading path that pfb_fuzzer feeds and the regression test
// replays: the data read as a PFB or PFA file with the charstring check,
// then every glyph interpreted with the outline handlers of the base class,
// its width measured and the glyph copied with its subroutines expanded, and
// the font written in both forms and read again. A multiple-master font
// makes its Type 1 instance, written and read back alike, and its CFF
// instance with widths fitted, written and read back. A model whose counts break
// the capacities of its fields, a negative length, a copy beyond the glyph
// budget, or a written font that does not read back with every glyph and
// subroutine of the model aborts; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cffinstance.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace PFB::Fuzzing {

inline void CheckCapacities(const CPFB& font) {
    const bool fits =
        font.m_nBlueValues <= CPFB::kMaxBlueValues && font.m_nFamilyBlues <= CPFB::kMaxBlueValues &&
        font.m_nOtherBlues <= CPFB::kMaxOtherBlues && font.m_nFamilyOtherBlues <= CPFB::kMaxOtherBlues &&
        font.m_nStemSnapH <= CPFB::kMaxStemSnaps && font.m_nStemSnapV <= CPFB::kMaxStemSnaps &&
        font.m_nMasters <= CPFB::kMaxMasters && font.m_nAxes <= CPFB::kMaxAxes;
    if (!fits) std::abort();
}

inline bool ReadType1(CPFB& font, const void* data, std::size_t size, bool check) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size))),
        false));
    return font.Read(input, check);
}

inline bool SameBytes(const unsigned char* a, std::int64_t aLength, const unsigned char* b,
                      std::int64_t bLength) {
    if (a == nullptr || b == nullptr) return (a == nullptr || aLength == 0) && (b == nullptr || bLength == 0);
    return aLength == bLength && std::memcmp(a, b, static_cast<std::size_t>(aLength)) == 0;
}

// The font written in one form reads back with the model's glyphs (by
// name) and subroutines.
inline void CheckWritten(CPFB& font, bool segmented) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, false));
        if (!font.Write(output, segmented)) std::abort();
    }
    CPFB copy;
    if (!ReadType1(copy, sink->GetBuffer().data(), sink->GetBuffer().size(), false)) std::abort();
    std::unordered_map<std::string_view, int> glyphs;
    for (int g = 0; g < copy.m_nGlyphs; ++g) glyphs.emplace(copy.m_aszGlyphNames[g], g);
    for (int g = 0; g < font.m_nGlyphs; ++g) {
        const auto found = glyphs.find(font.m_aszGlyphNames[g]);
        if (found == glyphs.end()) std::abort();
        const int c = found->second;
        if (!SameBytes(font.m_apCharStrings[g], font.m_anCharStringLengths[g], copy.m_apCharStrings[c],
                       copy.m_anCharStringLengths[c]))
            std::abort();
    }
    if (copy.m_nSubrs != font.m_nSubrs) std::abort();
    for (int i = 0; i < font.m_nSubrs; ++i)
        if (!SameBytes(font.m_apSubrs[i], font.m_anSubrLengths[i], copy.m_apSubrs[i],
                       copy.m_anSubrLengths[i]))
            std::abort();
}

// The instances of a multiple-master font at its own DesignVector,
// slanted, every glyph fitted to one advance in the CFF instance.
inline void CheckInstances(CFF::CPFB_MM& font) {
    if (!font.IsMultipleMaster()) return;
    double design[CPFB::kMaxAxes + 1] = {};
    std::copy(std::begin(font.m_aDesignVector), std::end(font.m_aDesignVector), design);
    design[font.SlantIndex()] = 12;
    CPFB instance;
    if (font.CreateInstance(instance, design, nullptr)) CheckWritten(instance, true);
    const std::vector<double> widths(static_cast<std::size_t>(font.m_nGlyphs), 500);
    CFF::CCFF cff;
    if (!font.CreateInstance(cff, design, widths.data())) return;
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, true));
        if (!cff.Write(output)) return;
    }
    CFF::CCFF back;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
            sink->GetBuffer().data(), static_cast<unsigned long>(sink->GetBuffer().size()))),
        true));
    if (!back.Read(input, false)) std::abort();
}

inline int FuzzType1Reading(const std::uint8_t* data, std::size_t size) {
    CFF::CPFB_MM font;
    if (!ReadType1(font, data, size, true)) return 0;
    CheckCapacities(font);
    for (int m = 0; m < font.m_nMasters; ++m) CheckCapacities(font.m_aMasters[m]);
    if (font.m_nLength1 < 0 || font.m_nLength2 < 0) std::abort();
    CType1CharStringParser outline(font);
    CType1CharWidthParser width(font);
    CType1CharStringCopier copier(font);
    for (int glyph = 0; glyph < font.m_nGlyphs; ++glyph) {
        const unsigned char* bytes = font.m_apCharStrings[glyph];
        const auto length = static_cast<std::uint64_t>(font.m_anCharStringLengths[glyph]);
        if (font.m_anCharStringLengths[glyph] < 0) std::abort();
        outline.m_nStack = 0;
        outline.m_dCurX = outline.m_dCurY = 0;
        outline.Parse(bytes, length);
        width.Parse(bytes, length);
        unsigned char* copy = nullptr;
        std::uint64_t copyLength = 0;
        copier.Parse(bytes, length, copy, copyLength);
        std::free(copy);
        if (copyLength > CType1CharStringGenerator::kMaxGlyphBytes) std::abort();
    }
    CheckWritten(font, true);
    CheckWritten(font, false);
    CheckInstances(font);
    return 0;
}

}  // namespace PFB::Fuzzing
