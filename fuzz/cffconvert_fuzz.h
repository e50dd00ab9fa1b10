// The conversion paths that cffconvert_fuzzer feeds and the regression test
// replays. The data are read as a whole CFF font set (repaired when their
// size is odd); a first font of few glyphs is converted every way: each glyph
// re-encoded as a plain Type 2 charstring, the font turned into a Type 1
// model that is written and read back and then turned into a CFF font again
// through the Type 1 to Type 2 converter, and the set made CID-keyed. Every
// CFF font made is written and read back.
//
// Aborts on a broken promise: a glyph re-encoded without a reported failure
// that does not interpret again, a Type 1 model that the writer writes but
// the reader refuses, a CFF font written that does not read back with its
// glyphs; so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cff_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftype2convert.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfm.h"

namespace CFF::Fuzzing {

// Each glyph is interpreted several times, with its components: a few keep
// every run fast.
constexpr int kMaxConvertedGlyphs = 32;

// The set written and read back; false when the writer refuses it.
inline bool WriteAndReadBack(CCFF& cff) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        if (!cff.Write(output)) return false;
    }
    std::vector<unsigned char> written(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    memory->Read(written.data(), static_cast<unsigned long>(written.size()));
    CCFF again;
    if (!again.Read(InputOf(written), false) || again.m_apFonts[0] == nullptr ||
        again.m_apFonts[0]->m_charStrings.m_nCount != cff.m_apFonts[0]->m_charStrings.m_nCount)
        std::abort();
    return true;
}

// A glyph the re-encoder wrote without complaint interprets again.
inline void Reencode(CDictionary& font) {
    for (int g = 0; g < font.m_charStrings.m_nCount; ++g) {
        CData block;
        CType2ToType2Converter converter(&font, block);
        converter.Parse(g);
        if (converter.m_nError != CCharStringParser::eNoError) continue;
        // The glyph's bytes give way to the re-encoded ones and come back.
        font.m_charStrings.Entry(g).Swap(block);
        CType2Parser again(&font);
        again.Parse(g);
        font.m_charStrings.Entry(g).Swap(block);
        if (again.m_nError != CCharStringParser::eNoError) std::abort();
    }
}

inline std::vector<unsigned char> WriteType1(PFB::CPFB& font) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, false);
        if (!font.Write(output, true)) return {};
    }
    std::vector<unsigned char> written(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    memory->Read(written.data(), static_cast<unsigned long>(written.size()));
    return written;
}

// The font as a Type 1 model, written and read back, and that model as a
// CFF font again.
inline void ThroughType1(CDictionary& font) {
    PFB::CPFB type1;
    PFM::CPFM metrics;
    font.ConvertToType1(type1, metrics);
    const std::vector<unsigned char> written = WriteType1(type1);
    if (written.empty()) return;
    PFB::CPFB back;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                          written.data(), static_cast<unsigned long>(written.size()))),
                                      false));
    if (!back.Read(input, false)) std::abort();
    CCFF cff;
    if (cff.ConvertFromType1(back)) WriteAndReadBack(cff);
}

inline int FuzzCFFConvert(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    CCFF cff;
    if (!cff.Read(InputOf(bytes), size % 2 == 1)) return 0;
    CDictionary* const font = cff.m_apFonts[0];
    if (font == nullptr || font->m_charStrings.m_nCount > kMaxConvertedGlyphs) return 0;
    Reencode(*font);
    ThroughType1(*font);
    cff.ConvertToCID(nullptr);
    WriteAndReadBack(cff);
    return 0;
}

}  // namespace CFF::Fuzzing
