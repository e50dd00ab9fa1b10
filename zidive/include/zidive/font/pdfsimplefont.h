// Simple fonts: one byte per code, read from the font dictionary's Encoding,
// ToUnicode, Widths, FirstChar, LastChar and descriptor, with the metrics of
// the standard fonts for fonts that give no widths.
#pragma once

#include <array>
#include <memory>

#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

class CSimpleFont : public CFont {
public:
    CSimpleFont(CDocument* document, const CObjectPtr& dictionary) : CFont(document, dictionary) {}
    ~CSimpleFont() override;

    double GetLegacySpaceWidth() override;
    // 0 outside 0 to 255.
    double GetW0(int code) override;
    // Never null.
    CEncoding* GetEncoding() override;
    IToUnicode* GetToUnicode() override;
    CToUnicode* CreateToUnicode() override;
    const double* GetWidths() override;
    CFontDescriptor* GetFontDescriptor() override;
    double OnGetSpaceWidth() override;

private:
    // The widths of the standard font's glyphs by the encoding's glyph names;
    // codes without a match keep their width.
    void SetStandardWidths(const CStandardFont& standard);
    // Widths from the Widths array; false when there is none.
    bool ReadWidthsArray();
    double GetMissingWidth();
    // The width of the glyph "space" when the encoding has it, else 0.
    double GetSpaceGlyphWidth();
    // The last resort of both space widths: a typical space of a fixed-pitch
    // or proportional font.
    double DefaultSpaceWidth();

    std::unique_ptr<CEncoding> m_pEncoding;
    CFontToUnicode m_toUnicode;
    std::array<double, 256> m_aWidths{};
    bool m_bWidthsLoaded = false;
};

class CType1Font : public CSimpleFont {
public:
    using CSimpleFont::CSimpleFont;
    int GetType() override { return kType1; }
};

class CType1CFont : public CSimpleFont {
public:
    using CSimpleFont::CSimpleFont;
    int GetType() override { return kCFF; }
};

class CTrueTypeFont : public CSimpleFont {
public:
    using CSimpleFont::CSimpleFont;
    int GetType() override { return kTrueType; }
};

// A font whose glyphs are content procedures in a glyph space of its own.
class CType3Font : public CSimpleFont {
public:
    using CSimpleFont::CSimpleFont;
    int GetType() override { return kType3; }
    // Element a of the FontMatrix.
    double GetScale() const override;
    void GetFontMatrix(CTransformMatrix& matrix) const override;
};

}  // namespace PDF
