// Code-to-glyph and glyph-to-code maps of TrueType font programs.
#include "zidive/font/pdffontprogram.h"

namespace PDF {

std::unique_ptr<unsigned short[]> CFontProgramTrueType::OnGetCIDToGIDMap(int count, bool symbolic,
                                                                         const char* const* glyphNames) {
    return nullptr;
}

std::unique_ptr<unsigned short[]> CFontProgramTrueType::OnGetCIDToGIDMap(int count, const wchar_t* unicodes) {
    return nullptr;
}

const unsigned short* CFontProgramTrueType::OnGetGIDToCIDMap() {
    return nullptr;
}

}  // namespace PDF
