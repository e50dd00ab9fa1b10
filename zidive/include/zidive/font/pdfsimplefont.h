// Simple fonts: one byte per code, read from the font dictionary's Encoding,
// ToUnicode, Widths, FirstChar, LastChar and descriptor, with the metrics of
// the standard fonts for fonts that give no widths.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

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
    // Below this, element a of the FontMatrix is taken for 0: widths and
    // space widths divide by the scale.
    static constexpr double kMinScale = 1e-9;
    static constexpr double kZeroScale = 0.001;

    using CSimpleFont::CSimpleFont;
    int GetType() override { return kType3; }
    // Element a of the FontMatrix; kZeroScale (logged once) where it is 0.
    double GetScale() const override;
    void GetFontMatrix(CTransformMatrix& matrix) const override;
    IByteStream* GetCharProc(const char* glyphName) override;
    // Measured on the first call by the content layer, which parses the
    // glyph procedures (defined in zidive/src/content/pdfcharprocbbox.cpp).
    bool GetCharProcsBBox(CRect& box) override;

private:
    // The decoded procedure stored under name; null for an entry that is
    // missing or no stream.
    IByteStream* StoreCharProc(const char* name, const CObjectPtr& entry);
    // The union of the origin and every procedure's painted box, the
    // procedures stored as they are read.
    CRect MeasureCharProcs();

    bool m_bBoxMeasured = false;
    CRect m_box;
    // Decoded procedures by glyph name; empty for names without one.
    std::map<std::string, CByteStreamPtr, std::less<>> m_charProcs;
    mutable bool m_bZeroScaleLogged = false;
};

}  // namespace PDF
