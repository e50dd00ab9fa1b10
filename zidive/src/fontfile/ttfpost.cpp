/*
 * Reads, edits and writes the post table of a TrueType font, which gives glyphs their PostScript
 * names, and builds the tables of standard names that go with it. A glyph leads to a name index:
 * those below 258 stand for the standard Macintosh names, the others for the font's own names. Own
 * names stay in the table's bytes after loading, and m_stored says where; the first call that
 * needs them moves them into m_names, which has to happen before the bytes are released. Editing
 * turns versions 1.0 and 2.5 into 2.0, and storing writes whichever version is then set.
 */
#include "zidive/fontfile/ttfpost.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "fontfile/ttfdata.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

namespace {

using ZAZ::Logging::sz_Zidive;

}  // namespace

namespace {

// The glyph names of the standard Macintosh order.
constexpr const char* kStandardGlyphs[CPost::kStandardNames] = {".notdef",
                                                                ".null",
                                                                "nonmarkingreturn",
                                                                "space",
                                                                "exclam",
                                                                "quotedbl",
                                                                "numbersign",
                                                                "dollar",
                                                                "percent",
                                                                "ampersand",
                                                                "quotesingle",
                                                                "parenleft",
                                                                "parenright",
                                                                "asterisk",
                                                                "plus",
                                                                "comma",
                                                                "hyphen",
                                                                "period",
                                                                "slash",
                                                                "zero",
                                                                "one",
                                                                "two",
                                                                "three",
                                                                "four",
                                                                "five",
                                                                "six",
                                                                "seven",
                                                                "eight",
                                                                "nine",
                                                                "colon",
                                                                "semicolon",
                                                                "less",
                                                                "equal",
                                                                "greater",
                                                                "question",
                                                                "at",
                                                                "A",
                                                                "B",
                                                                "C",
                                                                "D",
                                                                "E",
                                                                "F",
                                                                "G",
                                                                "H",
                                                                "I",
                                                                "J",
                                                                "K",
                                                                "L",
                                                                "M",
                                                                "N",
                                                                "O",
                                                                "P",
                                                                "Q",
                                                                "R",
                                                                "S",
                                                                "T",
                                                                "U",
                                                                "V",
                                                                "W",
                                                                "X",
                                                                "Y",
                                                                "Z",
                                                                "bracketleft",
                                                                "backslash",
                                                                "bracketright",
                                                                "asciicircum",
                                                                "underscore",
                                                                "grave",
                                                                "a",
                                                                "b",
                                                                "c",
                                                                "d",
                                                                "e",
                                                                "f",
                                                                "g",
                                                                "h",
                                                                "i",
                                                                "j",
                                                                "k",
                                                                "l",
                                                                "m",
                                                                "n",
                                                                "o",
                                                                "p",
                                                                "q",
                                                                "r",
                                                                "s",
                                                                "t",
                                                                "u",
                                                                "v",
                                                                "w",
                                                                "x",
                                                                "y",
                                                                "z",
                                                                "braceleft",
                                                                "bar",
                                                                "braceright",
                                                                "asciitilde",
                                                                "Adieresis",
                                                                "Aring",
                                                                "Ccedilla",
                                                                "Eacute",
                                                                "Ntilde",
                                                                "Odieresis",
                                                                "Udieresis",
                                                                "aacute",
                                                                "agrave",
                                                                "acircumflex",
                                                                "adieresis",
                                                                "atilde",
                                                                "aring",
                                                                "ccedilla",
                                                                "eacute",
                                                                "egrave",
                                                                "ecircumflex",
                                                                "edieresis",
                                                                "iacute",
                                                                "igrave",
                                                                "icircumflex",
                                                                "idieresis",
                                                                "ntilde",
                                                                "oacute",
                                                                "ograve",
                                                                "ocircumflex",
                                                                "odieresis",
                                                                "otilde",
                                                                "uacute",
                                                                "ugrave",
                                                                "ucircumflex",
                                                                "udieresis",
                                                                "dagger",
                                                                "degree",
                                                                "cent",
                                                                "sterling",
                                                                "section",
                                                                "bullet",
                                                                "paragraph",
                                                                "germandbls",
                                                                "registered",
                                                                "copyright",
                                                                "trademark",
                                                                "acute",
                                                                "dieresis",
                                                                "notequal",
                                                                "AE",
                                                                "Oslash",
                                                                "infinity",
                                                                "plusminus",
                                                                "lessequal",
                                                                "greaterequal",
                                                                "yen",
                                                                "mu",
                                                                "partialdiff",
                                                                "summation",
                                                                "product",
                                                                "pi",
                                                                "integral",
                                                                "ordfeminine",
                                                                "ordmasculine",
                                                                "Omega",
                                                                "ae",
                                                                "oslash",
                                                                "questiondown",
                                                                "exclamdown",
                                                                "logicalnot",
                                                                "radical",
                                                                "florin",
                                                                "approxequal",
                                                                "Delta",
                                                                "guillemotleft",
                                                                "guillemotright",
                                                                "ellipsis",
                                                                "nonbreakingspace",
                                                                "Agrave",
                                                                "Atilde",
                                                                "Otilde",
                                                                "OE",
                                                                "oe",
                                                                "endash",
                                                                "emdash",
                                                                "quotedblleft",
                                                                "quotedblright",
                                                                "quoteleft",
                                                                "quoteright",
                                                                "divide",
                                                                "lozenge",
                                                                "ydieresis",
                                                                "Ydieresis",
                                                                "fraction",
                                                                "currency",
                                                                "guilsinglleft",
                                                                "guilsinglright",
                                                                "fi",
                                                                "fl",
                                                                "daggerdbl",
                                                                "periodcentered",
                                                                "quotesinglbase",
                                                                "quotedblbase",
                                                                "perthousand",
                                                                "Acircumflex",
                                                                "Ecircumflex",
                                                                "Aacute",
                                                                "Edieresis",
                                                                "Egrave",
                                                                "Iacute",
                                                                "Icircumflex",
                                                                "Idieresis",
                                                                "Igrave",
                                                                "Oacute",
                                                                "Ocircumflex",
                                                                "apple",
                                                                "Ograve",
                                                                "Uacute",
                                                                "Ucircumflex",
                                                                "Ugrave",
                                                                "dotlessi",
                                                                "circumflex",
                                                                "tilde",
                                                                "macron",
                                                                "breve",
                                                                "dotaccent",
                                                                "ring",
                                                                "cedilla",
                                                                "hungarumlaut",
                                                                "ogonek",
                                                                "caron",
                                                                "Lslash",
                                                                "lslash",
                                                                "Scaron",
                                                                "scaron",
                                                                "Zcaron",
                                                                "zcaron",
                                                                "brokenbar",
                                                                "Eth",
                                                                "eth",
                                                                "Yacute",
                                                                "yacute",
                                                                "Thorn",
                                                                "thorn",
                                                                "minus",
                                                                "multiply",
                                                                "onesuperior",
                                                                "twosuperior",
                                                                "threesuperior",
                                                                "onehalf",
                                                                "onequarter",
                                                                "threequarters",
                                                                "franc",
                                                                "Gbreve",
                                                                "gbreve",
                                                                "Idotaccent",
                                                                "Scedilla",
                                                                "scedilla",
                                                                "Cacute",
                                                                "cacute",
                                                                "Ccaron",
                                                                "ccaron",
                                                                "dcroat"};

// The euro sign is not among the 258 standard names, so it takes the place right behind them,
// number 258 in the sorted name list. This is a place in that list and not a name index: as an
// index, 258 is the font's first own name.
constexpr std::uint16_t kEuroName = CPost::kStandardNames;

// The standard glyphs in the byte order of their names.
constexpr std::array<std::uint16_t, CPost::kStandardNames> NameOrder() {
    std::array<std::uint16_t, CPost::kStandardNames> order{};
    for (std::uint16_t i = 0; i < order.size(); ++i) order[i] = i;
    // A string_view compares bytes, whatever the locale, so the dot sorts before the capitals and
    // these before the small letters. Place 0 gets .notdef, place 1 .null and place 2 "A", which
    // is glyph 36. The names all differ, so the order is unique although std::sort is not stable.
    std::sort(order.begin(), order.end(), [](std::uint16_t a, std::uint16_t b) {
        return std::string_view(kStandardGlyphs[a]) < std::string_view(kStandardGlyphs[b]);
    });
    return order;
}

constexpr std::array<std::uint16_t, CPost::kStandardNames> kNameOrder = NameOrder();

// Only the first 258 entries are in byte order. "Euro" follows "zero" at the end, so a binary
// search has to leave the last entry out.
constexpr std::array<const char*, 259> SortedGlyphNames() {
    std::array<const char*, 259> names{};
    for (std::size_t place = 0; place < kNameOrder.size(); ++place)
        names[place] = kStandardGlyphs[kNameOrder[place]];
    names[kEuroName] = "Euro";
    return names;
}

// The inverse of kNameOrder: that one leads from a place to a glyph, this one from a glyph to its
// place. As place 2 holds glyph 36, entry 36 here is 2. Every entry gets filled, because
// kNameOrder holds each glyph once.
constexpr std::array<std::uint16_t, 258> StandardGlyphPlaces() {
    std::array<std::uint16_t, 258> places{};
    for (std::uint16_t place = 0; place < kNameOrder.size(); ++place) places[kNameOrder[place]] = place;
    return places;
}

constexpr std::array<std::uint16_t, 258> kStandardGlyphPlaces = StandardGlyphPlaces();

// Mac OS Roman follows the standard order: printable ASCII from glyph 3, the
// upper half from glyph 98, but for the no-break space (drawn as a space) and
// the euro sign in place of the currency sign.
constexpr std::array<std::uint16_t, 256> MacOSRomanPlaces() {
    std::array<std::uint16_t, 256> places{};
    for (unsigned code = 0; code < places.size(); ++code) {
        // Codes that none of the tests below match, the control codes under 0x20 and 0x7F, keep
        // standard glyph 0 and so lead to .notdef.
        std::uint16_t standard = 0;
        // Code 0x20 becomes glyph 3, the space, and 0x41 becomes 65 - 29 = 36, the "A". The upper
        // half subtracts one more, as 0x7F has no glyph: 0x7E is glyph 97 and 0x80 is glyph 98.
        if (code >= 0x20 && code < 0x7F) standard = static_cast<std::uint16_t>(code - 29);
        if (code >= 0x80) standard = static_cast<std::uint16_t>(code - 30);
        // This has to come after the rule for the upper half, which would give 202 - 30 = 172, the
        // glyph named nonbreakingspace.
        if (code == 0xCA) standard = 3;
        // The euro's place is used directly, since kStandardGlyphPlaces has no entry for a name
        // outside the standard ones. Without this case, 0xDB would give 219 - 30 = 189, the
        // currency sign.
        places[code] = code == 0xDB ? kEuroName : kStandardGlyphPlaces[standard];
    }
    return places;
}

// A version 2.0 name is a length byte and that many bytes.
constexpr std::size_t kMaxPostNameLength = 255;
// Own names are numbered from 258 in 16 bits.
constexpr std::size_t kMaxOwnNames = 0xFFFF - CPost::kStandardNames;
// Version and italic angle take 4 bytes each, the two underline values 2 each and the five fields
// behind them 4 each: 8 + 4 + 20 = 32.
constexpr std::uint32_t kPostHeaderSize = 32;

// Goes through two tables, as the names are kept in sorted order: index 36 gives place 2, and
// place 2 gives "A". The index must be below 258, the size of m_iGlyph; the callers test this
// first.
const char* StandardName(std::uint16_t index) {
    return CTTF::m_szGlyph[CTTF::m_iGlyph[index]];
}

// The own names a version 2.0 table writes: names of no bytes are written as
// such up to the last name with bytes, so that the names behind them keep
// their numbers, and up to the highest index a glyph uses, so that every
// index finds a name.
std::size_t NamesToWrite(const std::vector<std::string>& names, const std::vector<std::uint16_t>& indices) {
    // With the names "f_i", "" and "" and the indices 3 and 259, the empty names at the end are
    // cut and 1 is left; index 259 then asks for 259 - 258 + 1 = 2. One empty name is written
    // after "f_i", so that index 259 finds it.
    std::size_t written = names.size();
    while (written > 0 && names[written - 1].empty()) --written;
    for (const std::uint16_t index : indices)
        if (index >= CPost::kStandardNames)
            written = std::max<std::size_t>(written, index - CPost::kStandardNames + 1u);
    return written;
}

}  // namespace

// The initialisers are constant expressions, so these tables are filled before any code runs and
// other static initialisers may use them.
const std::array<const char*, 259> CTTF::m_szGlyph = SortedGlyphNames();
const std::array<std::uint16_t, 258> CTTF::m_iGlyph = kStandardGlyphPlaces;
const std::array<std::uint16_t, 256> CTTF::m_iMacOSEncoding = MacOSRomanPlaces();

// An empty table gives false, anything else true. All that an earlier load left is dropped before
// that test, m_stored included, since its offset belongs to the earlier bytes. The fields are read
// in file order, as each read moves m_nPos on.
bool CPost::OnLoad(CTTF*) {
    glyphNameIndex.clear();
    m_names.clear();
    m_stored.reset();
    numGlyphs = 0;
    if (m_nLength == 0) return false;
    m_nPos = 0;
    version = GetULong();
    italicAngle = GetULong();
    underlinePosition = GetShort(*this);
    underlineThickness = GetShort(*this);
    for (std::uint32_t* field : {&isFixedPitch, &minMemType42, &maxMemType42, &minMemType1, &maxMemType1})
        *field = GetULong();
    // Tables of other versions end with the header here. They keep numGlyphs at 0 and no indices,
    // and GetName answers version 1.0 from the glyph number alone.
    if (version != kVersion20 && version != kVersion25) return true;
    numGlyphs = GetUShort();
    glyphNameIndex.resize(numGlyphs);
    {
        // The block ends the reader's life before m_nPos is used below as the start of the names.
        CTableReader in(*this);
        std::uint16_t glyph = 0;
        if (version == kVersion20) {
            // The indices the bytes hold whole, read straight from them.
            const unsigned char* const data = m_pData;
            const std::uint32_t at = in.Position();
            // The smaller of the announced count and the pairs of bytes present, so the direct
            // reads stay inside the table. With 5 glyphs announced and 7 bytes left, 3 indices are
            // read here and the loop below deals with the other 2.
            const auto whole = static_cast<std::uint16_t>(std::min<std::uint32_t>(numGlyphs, in.Left() / 2));
            for (; glyph < whole; ++glyph)
                glyphNameIndex[glyph] =
                    static_cast<std::uint16_t>(data[at + 2u * glyph] << 8 | data[at + 2u * glyph + 1]);
            in.Skip(2u * whole);
        }
        // Takes up where the direct reads stopped, or starts at glyph 0 for version 2.5. There,
        // glyph 40 with byte 0xFE, which is -2, gets index 38, the "C". The distances are resolved
        // here, so glyphNameIndex holds real indices in both versions and the rest of the class
        // need not tell them apart.
        for (; glyph < numGlyphs; ++glyph) {
            // Version 2.5 stores each glyph's signed distance to its standard
            // glyph.
            glyphNameIndex[glyph] =
                version == kVersion20
                    ? in.UShort()
                    : static_cast<std::uint16_t>(glyph + static_cast<signed char>(in.Byte()));
        }
    }
    // Notes where the names begin and at most how many to read, one per glyph, without making any
    // strings. From here on the names live in one of two places: in the bytes while m_stored is
    // set, in m_names once it is not.
    if (version == kVersion20) m_stored = TStoredNames{m_nPos, numGlyphs};
    return true;
}

// Walks the names still in the table's bytes and hands each to visit with its number, its first
// byte and its length; the bytes are not zero-terminated. The walk ends when visit returns false,
// after the noted count or at the end of the table. It needs m_stored, so callers reset that after
// the walk.
template <typename TVisit>
void CPost::ForEachStoredName(TVisit visit) const {
    if (!m_stored || m_stored->at >= m_nLength) return;
    const unsigned char* const end = m_pData + m_nLength;
    const unsigned char* at = m_pData + m_stored->at;
    // The test against end comes before the length byte is read, and the length is cut to what
    // follows it. A length byte of 10 with 4 bytes behind it gives a name of 4 bytes and moves the
    // walk exactly to the end, not past it.
    for (std::size_t own = 0; own < m_stored->count && at != end; ++own) {
        // Bytes past the table would read as 0, which ends the name anyway.
        const auto present = std::min<std::size_t>(*at, static_cast<std::size_t>(end - at - 1));
        if (!visit(own, at + 1, present)) return;
        at += 1 + present;
    }
}

// Moves the names from the bytes into m_names, once: later calls find m_stored empty and return.
// It is const so that reading a name can trigger it, yet it changes the object, and references to
// m_names elements taken before do not outlast it.
void CPost::LoadNames() const {
    if (!m_stored) return;
    // One entry per noted name, so that a name the bytes do not reach stays empty instead of
    // missing, and the numbers behind 258 keep their meaning.
    m_names.resize(m_stored->count);
    ForEachStoredName([this](std::size_t own, const unsigned char* bytes, std::size_t length) {
        m_names[own].assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    });
    // Comes last, as the walk above reads m_stored. Left set, it would make the next call load the
    // old names over any edits.
    m_stored.reset();
}

// Copies the names while the bytes are still there, because m_stored is just an offset into them.
void CPost::OnReleaseData() {
    LoadNames();
}

// Loads first, so that the caller sees and edits the real list. Reading m_names directly would
// find it empty while the names are still in the bytes.
std::vector<std::string>& CPost::Names() {
    LoadNames();
    return m_names;
}

const std::vector<std::string>& CPost::Names() const {
    LoadNames();
    return m_names;
}

// Keeps count own names and gives them new numbers: newIndex leads from the old number to the new
// one, and a negative entry, or none, drops the name. With {-1, 0, -1, 1} and count 2, old name 1
// becomes 0 and old name 3 becomes 1. Each new number should occur once. glyphNameIndex is not
// touched, so the caller has to bring the indices from 258 up in line.
void CPost::RenumberNames(const std::vector<int>& newIndex, std::size_t count) {
    std::vector<std::string> kept(count);
    // Gives the slot for an old name, or null if it is dropped. Both branches below use it, so
    // names from the bytes and names already loaded follow the same rule. Slots that no name
    // reaches stay empty strings.
    const auto keep = [&](std::size_t own) -> std::string* {
        const int place = own < newIndex.size() ? newIndex[own] : -1;
        return place >= 0 && static_cast<std::size_t>(place) < count ? &kept[static_cast<std::size_t>(place)]
                                                                     : nullptr;
    };
    // Names still in the bytes are filtered there, so no strings are made for the dropped ones.
    // This pays off when a few glyphs are kept from a large font.
    if (m_stored) {
        // The walk ends at the last name kept.
        std::size_t left = count;
        // In the example above, the walk ends at old name 3, when both slots are filled. A number
        // given twice would count down twice and end the walk too early. With count 0 it ends
        // after the first name.
        ForEachStoredName([&](std::size_t own, const unsigned char* bytes, std::size_t length) {
            if (std::string* name = keep(own)) {
                name->assign(reinterpret_cast<const char*>(bytes), length);
                --left;
            }
            return left != 0;
        });
        // The kept names now live in m_names. With m_stored still set, the next access would load
        // all the old names under their old numbers.
        m_stored.reset();
    } else {
        for (std::size_t own = 0; own < m_names.size(); ++own)
            if (std::string* name = keep(own)) *name = std::move(m_names[own]);
    }
    m_names = std::move(kept);
}

bool CPost::OnStore(CTTF*) {
    // Brings the vector to the announced size, since the loop below reads one entry per glyph.
    // Added entries are 0, which names them .notdef.
    glyphNameIndex.resize(numGlyphs);
    // Fetched before StartStore sets up the output, because the names may still lie in the bytes
    // read from the file.
    const std::vector<std::string>& names = Names();
    const std::size_t written = NamesToWrite(names, glyphNameIndex);
    // NamesToWrite can ask for more names than there are, when a glyph's index points past the
    // list; those are written as empty names.
    const auto nameAt = [&names](std::size_t i) -> std::string_view {
        return i < names.size() ? std::string_view(names[i]) : std::string_view();
    };
    std::uint64_t size = kPostHeaderSize;
    if (version == kVersion20) {
        size += 2 + 2 * std::uint64_t{numGlyphs};
        // One length byte and the name, cut just as in the writing loop: both have to agree, or
        // the table's size would not match its content. Version 2.0 with 4 glyphs and the one own
        // name "f_i" takes 32 + 2 + 8 + 4 = 46 bytes.
        for (std::size_t i = 0; i < written; ++i) size += 1 + std::min(nameAt(i).size(), kMaxPostNameLength);
    } else if (version == kVersion25) {
        size += 2 + std::uint64_t{numGlyphs};
    }
    StartStore(*this, static_cast<std::uint32_t>(size));
    PutULong(version);
    PutULong(italicAngle);
    PutShort(*this, underlinePosition);
    PutShort(*this, underlineThickness);
    for (std::uint32_t field : {isFixedPitch, minMemType42, maxMemType42, minMemType1, maxMemType1})
        PutULong(field);
    if (version != kVersion20 && version != kVersion25) return true;
    PutUShort(numGlyphs);
    for (std::uint16_t glyph = 0; glyph < numGlyphs; ++glyph) {
        if (version == kVersion20) {
            PutUShort(glyphNameIndex[glyph]);
        } else {
            // The reverse of loading: index 38 at glyph 40 gives -2, stored as 0xFE. The byte
            // reaches from -128 to 127 around the glyph, which is why SetName moves such a table
            // to version 2.0.
            PutByte(static_cast<unsigned char>(glyphNameIndex[glyph] - glyph));
        }
    }
    if (version != kVersion20) return true;
    for (std::size_t i = 0; i < written; ++i) {
        // A longer name keeps the bytes its length byte can count.
        const std::string_view name = nameAt(i);
        const std::size_t length = std::min(name.size(), kMaxPostNameLength);
        PutByte(static_cast<unsigned char>(length));
        PutBytes(*this, reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(length));
    }
    return true;
}

// Gives null for a glyph without a name. A standard name is a constant and stays valid; an own
// name points into m_names and lasts until the names are changed, renumbered or loaded again.
const char* CPost::GetName(CTTF&, std::uint16_t glyph) const {
    // Version 1.0 stores no indices: the glyph number is the index, so glyph 36 is "A" and glyphs
    // from 258 up have no name.
    if (version == kVersion10) return glyph < kStandardNames ? StandardName(glyph) : nullptr;
    if ((version != kVersion20 && version != kVersion25) || glyph >= numGlyphs ||
        glyph >= glyphNameIndex.size())
        return nullptr;
    const std::uint16_t index = glyphNameIndex[glyph];
    if (index < kStandardNames) return StandardName(index);
    // Reached for own names alone, so a font whose glyphs have standard names does not get its own
    // names loaded by lookups. Index 260 is own name 2.
    const std::vector<std::string>& names = Names();
    const std::size_t own = index - kStandardNames;
    // An empty entry is a placeholder that keeps the numbers of the names behind it, so it counts
    // as no name.
    return own < names.size() && !names[own].empty() ? names[own].c_str() : nullptr;
}

// Names one glyph, using a standard name if there is one, then an own name already in the list,
// and a new entry last. Nothing happens in versions that hold no names. The replaced name stays in
// the list, as other glyphs may use it.
void CPost::SetName(CTTF& font, std::uint16_t glyph, const char* name) {
    // Glyph 0xFFFF would need 65,536 name indices.
    if (!name || glyph == 0xFFFF) return;
    if (version == kVersion10) {
        // A glyph that has this name already leaves the table at version 1.0, which is smaller
        // than 2.0 by all its indices.
        if (glyph < kStandardNames && std::strcmp(name, StandardName(glyph)) == 0) return;
        // Spells out what version 1.0 implies, index i for glyph i, for the glyphs it can name. In
        // a font of 400 glyphs that is 258 of them; the rest had no name and get an index when a
        // call below reaches them.
        numGlyphs = std::min(font.m_maxp.numGlyphs, kStandardNames);
        glyphNameIndex.resize(numGlyphs);
        for (std::uint16_t i = 0; i < numGlyphs; ++i) glyphNameIndex[i] = i;
        m_names.clear();
        m_stored.reset();
        version = kVersion20;
    }
    if (version != kVersion20 && version != kVersion25) return;
    std::uint16_t index = 0;
    while (index < kStandardNames && std::strcmp(name, StandardName(index)) != 0) ++index;
    if (index == kStandardNames) {
        std::vector<std::string>& names = Names();
        // Equal names share one entry, so naming ten glyphs alike adds one string. The distance
        // from the start is the own number, or the list's size if the name is new.
        const std::size_t own =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        if (own == names.size()) {
            // The last name that can be added is number 65,276, with index 258 + 65,276 = 65,534.
            // On refusal the version and the indices are still as they were, because both are
            // changed further down.
            if (own >= kMaxOwnNames) {
                CVRN_LOG_ERROR(sz_Zidive, "post table holds {} names; glyph {:d} is not named.",
                               static_cast<unsigned long>(own), unsigned{glyph});
                return;
            }
            names.emplace_back(name);
        }
        index = static_cast<std::uint16_t>(kStandardNames + own);
    }
    // Version 2.5 reaches only standard glyphs near each glyph: 2.0 names
    // any.
    version = kVersion20;
    // Naming glyph 300 in a table of 258 glyphs raises the count to 301, and glyphs 258 to 299 get
    // index 0, .notdef. Since glyph 0xFFFF is turned away at the top, glyph + 1 fits 16 bits.
    if (glyph >= numGlyphs) numGlyphs = static_cast<std::uint16_t>(glyph + 1);
    glyphNameIndex.resize(numGlyphs);
    glyphNameIndex[glyph] = index;
}

}  // namespace TTF
