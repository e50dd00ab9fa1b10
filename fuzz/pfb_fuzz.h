// The Type 1 reading path that pfb_fuzzer feeds and the regression test
// replays: the data read as a PFB or PFA file with the charstring check,
// then every glyph interpreted with the outline handlers of the base class,
// its width measured and the glyph copied with its subroutines expanded. A
// model whose counts break the capacities of its fields, a negative length,
// or a copy beyond the glyph budget aborts; so does anything the sanitizers
// see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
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

inline int FuzzType1Reading(const std::uint8_t* data, std::size_t size) {
    CPFB font;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size))),
        false));
    if (!font.Read(input, true)) return 0;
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
    return 0;
}

}  // namespace PFB::Fuzzing
