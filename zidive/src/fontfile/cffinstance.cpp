#include "zidive/fontfile/cffinstance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontfile/cffvalues.h"
#include "radeze/bsebuffer.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftype1convert.h"
#include "zidive/fontfile/pfbinstance.h"

namespace CFF {

namespace {

// Target widths closer to 0 than this ask for no fitting.
constexpr double kWidthTolerance = 1e-7;

// Converts glyphs of a multiple-master font at its weight vector, centring
// them in a target width and flattening accented characters.
class CBlender : public CType1ToType2Converter {
public:
    using CType1ToType2Converter::CType1ToType2Converter;

    // The advance the next glyphs get; 0 keeps their own.
    void SetTargetWidth(double width) { m_dWidth = std::fabs(width) > kWidthTolerance ? width : 0; }

    // A component of an accented character moves by its glyph's centring
    // and writes no width.
    void OnSBW(double sbx, double sby, double wx, double wy) override {
        if (!m_bInSeac) m_dShift = m_dWidth != 0 ? (m_dWidth - wx) / 2 : 0;
        m_dCurX += m_dShift;
        if (!m_bInSeac) CType1ToType2Converter::OnSBW(sbx, sby, m_dWidth != 0 ? m_dWidth : wx, wy);
    }
    void OnHStem(double y, double dy) override {
        if (!(m_bInSeac && m_bAccent)) CType1ToType2Converter::OnHStem(y, dy);
    }
    void OnVStem(double x, double dx) override {
        if (!(m_bInSeac && m_bAccent)) CType1ToType2Converter::OnVStem(x + m_dShift, dx);
    }
    // The components' ends are dropped; the accented character ends once,
    // even when a component is missing.
    void OnEndChar() override {
        if (!m_bInSeac) CType1ToType2Converter::OnEndChar();
    }
    // The components are placed as the interpreter places them: the accent's
    // origin at adx + sbx - asb, ady. A component that is accented itself is
    // refused by the interpreter and draws nothing.
    void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar) override {
        const double sbx = m_dSbX;
        m_bInSeac = true;
        m_bAccent = false;
        ParseSeacComponent(bchar, 0, 0);
        m_bAccent = true;
        ParseSeacComponent(achar, adx + sbx - asb, ady);
        m_bInSeac = false;
        CType1ToType2Converter::OnEndChar();
    }

private:
    bool m_bInSeac = false;
    bool m_bAccent = false;
    double m_dWidth = 0;
    // How far the glyph under way moves to be centred in its target width.
    double m_dShift = 0;
};

unsigned short SID(CCFF& cff, const char* text) {
    return static_cast<unsigned short>(text != nullptr && *text != '\0' ? cff.PutString(text) : 0);
}

// The dictionary's values and strings from the Type 1 instance's values.
void FillDictionary(CDictionary& dictionary, const CPFB_MM& font, PFB::CPFB& values) {
    CCFF& cff = *dictionary.m_pFont;
    MoveValues(dictionary, values, false);
    dictionary.m_bFontMatrix = true;
    for (int code = 0; code < PFB::CPFB::kEncodingSize; ++code)
        dictionary.m_aEncoding[code] = SID(cff, font.m_aszEncoding[code]);
    for (int g = 0; g < font.m_nGlyphs; ++g)
        dictionary.m_pCharset[g] =
            SID(cff, font.m_aszGlyphNames != nullptr ? font.m_aszGlyphNames[g] : nullptr);
    dictionary.m_nVersion = SID(cff, values.m_szVersion);
    dictionary.m_nNotice = SID(cff, values.m_szNotice);
    dictionary.m_nCopyright = SID(cff, values.m_szCopyright);
    dictionary.m_nWeight = SID(cff, values.m_szWeight);
    dictionary.m_nFullName = dictionary.m_nFamilyName = SID(cff, values.m_szFontName);
    dictionary.m_dDefaultWidthX = dictionary.m_dNominalWidthX = font.m_aDesignVector[1];
}

}  // namespace

bool CPFB_MM::CreateInstance(CCFF& cff, const double* design, const double* widths) {
    if (!PFB::CanInstantiate(*this)) return false;
    PFB::CPFB values;
    PFB::InstanceValues(*this, values, design);
    const std::size_t length = std::strlen(values.m_szFontName);
    cff.m_nameIndex.Alloc(0);
    cff.m_nameIndex.Alloc(1);
    cff.m_nameIndex.Entry(0).Alloc(static_cast<unsigned long>(length));
    std::memcpy(cff.m_nameIndex.Entry(0).m_pData, values.m_szFontName, length);
    cff.m_topDictIndex.Alloc(0);
    cff.m_topDictIndex.Alloc(1);
    delete cff.m_apFonts[0];
    auto* dictionary = cff.m_apFonts[0] = new CDictionary(&cff);
    const auto glyphs = static_cast<std::size_t>(m_nGlyphs > 0 ? m_nGlyphs : 0);
    dictionary->m_pCharset = static_cast<unsigned short*>(std::calloc(glyphs + 1, sizeof(unsigned short)));
    if (dictionary->m_pCharset == nullptr) ZAZ::ThrowMemoryAllocateError();
    FillDictionary(*dictionary, *this, values);
    dictionary->m_charStrings.Alloc(m_nGlyphs);
    CBlender blender(*this, dictionary);
    for (int g = 0; g < m_nGlyphs; ++g) {
        if (widths != nullptr) PFB::FitGlyphWidth(*this, design, g, widths[g], kWidthTolerance);
        blender.SetTargetWidth(widths != nullptr ? widths[g] : 0);
        blender.Parse(g, &dictionary->m_charStrings.Entry(g));
    }
    return true;
}

}  // namespace CFF
