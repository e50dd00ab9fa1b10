// The PostScript table (post) with its glyph names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zidive/fontfile/ttftable.h"

namespace TTF {

class CTTF;

// The post table: the PostScript header and, in versions 2.0 and 2.5, a
// name for every glyph. A name index below 258 names a glyph of the standard
// Macintosh order, 258 + j the table's own name j.
class CPost : public CTable {
public:
    static constexpr std::uint32_t kVersion10 = 0x00010000;
    static constexpr std::uint32_t kVersion20 = 0x00020000;
    static constexpr std::uint32_t kVersion25 = 0x00025000;
    static constexpr std::uint32_t kVersion30 = 0x00030000;
    static constexpr std::uint16_t kStandardNames = 258;

    bool OnLoad(CTTF* font) override;
    bool OnStore(CTTF* font) override;

    // The glyph's name, or null when the table names none.
    const char* GetName(CTTF& font, std::uint16_t glyph) const;
    // Names the glyph, turning a version 1.0 table into version 2.0 when the
    // name is not the glyph's standard one; versions 3.0 and others name
    // nothing. The bytes stay: drop them to have the table rebuilt.
    void SetName(CTTF& font, std::uint16_t glyph, const char* name);

    std::uint32_t version = 0;
    std::uint32_t italicAngle = 0;  // Fixed
    std::int16_t underlinePosition = 0;
    std::int16_t underlineThickness = 0;
    std::uint32_t isFixedPitch = 0;
    std::uint32_t minMemType42 = 0;
    std::uint32_t maxMemType42 = 0;
    std::uint32_t minMemType1 = 0;
    std::uint32_t maxMemType1 = 0;
    std::uint16_t numGlyphs = 0;  // the name indices held
    // Version 2.5 keeps the standard index each glyph's offset gives.
    std::vector<std::uint16_t> glyphNameIndex;
    // The table's own names; an empty one stands for a name of no bytes,
    // which names nothing.
    std::vector<std::string> names;

private:
    void LoadNames();
};

}  // namespace TTF
