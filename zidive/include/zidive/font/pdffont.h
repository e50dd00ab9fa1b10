// Fonts of PDF documents as the encodings see them: the kind of a font, its
// base font name, whether it is symbolic, and its descriptor with the font
// program. The queries here give their base answers; the font kinds override
// them.
#pragma once

#include "radeze/bsestring.h"

namespace PDF {

// A font program (Type 1, CFF, TrueType) read from a font file.
class CFontProgram {
public:
    virtual ~CFontProgram() = default;

    // The program's built-in encoding: 256 glyph names by code, a null entry
    // for a code without glyph; null when the program has none.
    virtual const char* const* OnGetEncoding() { return nullptr; }
};

// The font descriptor of a font.
class CFontDescriptor {
public:
    virtual ~CFontDescriptor() = default;

    // The program of the descriptor's embedded font file, or null.
    virtual CFontProgram* GetFontProgram() { return nullptr; }
};

class CFont {
public:
    // Kind codes of GetType.
    static constexpr int kType3 = -1;
    static constexpr int kType1 = 1;
    static constexpr int kTrueType = 2;

    virtual ~CFont() = default;

    virtual int GetType() { return kType1; }
    // The UTF-16 base font name, with its subset tag if any.
    virtual const ZAZ::CBasicString<unsigned short>& GetBaseFont() { return m_baseFont; }
    virtual CFontDescriptor* GetFontDescriptor() { return nullptr; }

    // The descriptor's font program, or null without descriptor.
    CFontProgram* GetFontProgram() {
        CFontDescriptor* descriptor = GetFontDescriptor();
        return descriptor != nullptr ? descriptor->GetFontProgram() : nullptr;
    }
    bool OnIsSymbolic() { return false; }
    // OnIsSymbolic, asked once for the life of the font.
    bool IsSymbolic() {
        if (m_symbolic < 0) m_symbolic = OnIsSymbolic() ? 1 : 0;
        return m_symbolic == 1;
    }

protected:
    ZAZ::CBasicString<unsigned short> m_baseFont;
    int m_symbolic = -1;
};

}  // namespace PDF
