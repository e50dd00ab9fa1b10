// Glyph names, the built-in encoding and the Unicode maps of TrueType font
// programs.
#include "zidive/font/pdffontprogram.h"

namespace PDF {

const char* const* CFontProgramTrueType::OnGetCharset() {
    return nullptr;
}

const char* const* CFontProgramTrueType::OnGetEncoding() {
    return nullptr;
}

const unsigned short* CFontProgramTrueType::OnGetGIDToUnicodeMap() {
    return nullptr;
}

bool CFontProgramTrueType::OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) {
    return false;
}

}  // namespace PDF
