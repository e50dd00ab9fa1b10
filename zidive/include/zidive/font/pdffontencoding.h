// The single-byte encodings that depend on a font: the built-in encoding of a
// font, and an encoding made of a base encoding and a Differences array. Both
// own a copy of every glyph name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zidive/object/pdfencoding.h"

namespace PDF {

class CObjectPtr;

// A simple encoding whose glyph names are owned copies.
class COwnedNamesEncoding : public CSimpleEncoding {
public:
    // True when at least one code has a Unicode value.
    bool HasUnicodes() const override;
    // Also texts of more than one unit (a name beyond the BMP, or a "uni"
    // name of several values).
    unsigned long GetUnicodes(unsigned short code, unsigned short* out, unsigned long size) const override;
    bool GetCIDToUnicodeMap(wchar_t* out, int count) const override;

protected:
    COwnedNamesEncoding() = default;

    // Replaces the glyph name of a code with a copy of name.
    void SetName(int code, const char* name);
    // Gives a code the text its glyph name stands for (the glyph list's
    // value, or the values a "uniXXXX" or "uXXXX" to "uXXXXXX" name spells);
    // false, with no text, for a name that stands for none.
    bool SetText(int code, std::string_view name);

    std::array<std::string, 256> m_names;
    // Texts of more than one unit, by code; their codes have no single value.
    std::array<std::u16string, 256> m_texts;
};

// The built-in encoding of a font: of its font program, or for a TrueType font
// the encoding of the Symbol or ZapfDingbats font that it names.
class CIntrinsicEncoding : public COwnedNamesEncoding {
public:
    explicit CIntrinsicEncoding(CFont* font);
    const char* GetName() const override { return "IntrinsicEncoding"; }
};

// A base encoding with the glyph names of some codes replaced.
class CDifferenceEncoding : public COwnedNamesEncoding {
public:
    // An empty encoding over a named base encoding (none for a null name), to
    // be filled with AddCode and completed with Finish before any lookup.
    explicit CDifferenceEncoding(const char* baseName);
    // Reads an encoding dictionary of a font.
    CDifferenceEncoding(const CObjectPtr& dictionary, CFont* font);

    const char* GetName() const override { return "DifferenceEncoding"; }

    void AddCode(unsigned char code, const char* glyphName);
    void Finish();

    // The encoding the Differences change; null for one made without base.
    CEncoding* GetBase() const { return m_base.get(); }

private:
    void ReadDifferences(const CObjectPtr& differences);
    void InvertWithDifferences();

    std::unique_ptr<CEncoding> m_base;
    std::array<bool, 256> m_changed{};
    std::array<bool, 256> m_added{};
};

}  // namespace PDF
