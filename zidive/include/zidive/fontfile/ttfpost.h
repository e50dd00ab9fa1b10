// The PostScript table (post) with its glyph names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // which names nothing. Read from the table's bytes when first asked for
    // (a large font holds tens of thousands, which a subset mostly drops), or
    // before those bytes go.
    std::vector<std::string>& Names();
    const std::vector<std::string>& Names() const;
    // How many own names the table holds, read or not.
    std::size_t OwnNameCount() const { return m_stored ? m_stored->count : m_names.size(); }
    // Keeps the own names that newIndex gives a place, at that place among
    // count names: the others go unread.
    void RenumberNames(const std::vector<int>& newIndex, std::size_t count);

private:
    // Reads the names before the bytes they are read from go.
    void OnReleaseData() override;
    // Calls visit(own, bytes, length) for each own name the table's bytes
    // hold, from the first on, as far as the bytes reach or until visit
    // returns false.
    template <typename TVisit>
    void ForEachStoredName(TVisit visit) const;
    void LoadNames() const;

    // Filled by const readers too (GetName): a font, like its tables, is
    // used by one thread at a time.
    mutable std::vector<std::string> m_names;
    // Where the own names start in the table's bytes and how many the table
    // counts, while they are not read.
    struct TStoredNames {
        std::uint32_t at = 0;
        std::uint16_t count = 0;
    };
    mutable std::optional<TStoredNames> m_stored;
};

}  // namespace TTF
