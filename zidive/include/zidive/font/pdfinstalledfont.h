// Installed fonts: one font found in a font file of the machine (or held in
// memory), its names and the fixed-size classification of its design that
// lets the installed-font collection choose a replacement for a PDF font that
// is not embedded; and the reader of TrueType collection headers.
//
// Reading never throws to the caller: a damaged, truncated or unknown file
// gives a font without a name, which is not usable, and the failing step is
// logged on the "zidive" logger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsestring.h"

namespace PDF {

class CFont;

// The classification of a font's design. Its in-memory image (72 bytes, the
// fields in this order) is stored as it stands in the installed-font cache.
class CFontCharacteristics {
public:
    // Fills the wanted characteristics from a PDF font (its descriptor, its
    // name's words, its widths); a null font changes nothing. Callers start
    // from the defaults.
    void GetFromFont(CFont* font);

    // Bits 0-31 as OS/2 ulCodePageRange1, bits 32-63 as ulCodePageRange2.
    std::uint64_t m_codePages = 0;
    // In thousandths of the em; descent negative below the baseline.
    double m_ascent = 0;
    double m_descent = 0;
    double m_xHeight = 0;
    double m_capHeight = 0;
    double m_avgWidth = 600;
    // 100 to 900.
    double m_weight = 400;
    // In degrees.
    double m_italicAngle = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_fixedPitch = false;
    bool m_serif = false;
    bool m_script = false;
    bool m_symbolic = false;
    bool m_oldStyle = false;
    bool m_unclassified = false;
};
static_assert(sizeof(CFontCharacteristics) == 72, "the cache stores the characteristics' image");

class CInstalledFont : private CFontCharacteristics {
public:
    // Empty, with default characteristics.
    CInstalledFont() = default;
    // Reads the font from a font file; name (may be null) selects a font of a
    // TrueType collection, the first when none matches.
    CInstalledFont(const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>& stream, const unsigned short* name);
    // The font of a collection whose table directory starts at offset, as
    // the collection header gave it (found once, not searched again).
    CInstalledFont(const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>& stream, std::uint64_t offset);
    // Default characteristics and no names; the whole stream, read from its
    // start, becomes the program.
    CInstalledFont(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream, bool synthesized);
    CInstalledFont(const CInstalledFont&) = delete;
    CInstalledFont& operator=(const CInstalledFont&) = delete;
    virtual ~CInstalledFont() = default;

    // How badly this font fits the wanted characteristics; lower is better,
    // 1,000,000 and above is no fit.
    double GetPenalty(const CFontCharacteristics* wanted) const;

    // One cache record each way; false (the record incomplete) on the first
    // failing write, or on a record that is damaged or passes the end of the
    // data.
    bool SaveToCache(ZAZ::CBufferedOutputStream* stream) const;
    bool LoadFromCache(ZAZ::CBufferedInputStream* stream);

    // A font is usable with a path or a program.
    bool IsUsable() const { return !m_path.empty() || !m_program.empty(); }
    const CFontCharacteristics& GetCharacteristics() const { return *this; }

    bool m_bSynthesized = false;
    // The font file; empty when the program is held in memory.
    ZAZ::CBasicString<char> m_path;
    // From the name table; empty for Type 1 files.
    ZAZ::CBasicString<unsigned short> m_family;
    ZAZ::CBasicString<unsigned short> m_style;
    // Without spaces: the PostScript name of a TrueType or OpenType font, the
    // font name of a Type 1 font.
    ZAZ::CBasicString<unsigned short> m_name;
    // The other names the font is known by, without spaces.
    ZAZ::CStringArray<unsigned short*> m_aFurtherNames;
    // The whole program, only for fonts without a file.
    std::vector<unsigned char> m_program;

private:
    void ReadFont(ZAZ::CBufferedInputStream& stream, const std::uint64_t* offset, const unsigned short* name);
    bool ReadSfnt(ZAZ::CBufferedInputStream& stream);
    void ReadOtherKind(ZAZ::CBufferedInputStream& stream);
    void KeepSource(ZAZ::CBufferedInputStream& stream);
};

// The fonts of a TrueType collection whose name tables could be read, in
// collection order; no entries for a file that is no collection.
class CTrueTypeCollection {
public:
    struct SEntry {
        // Of the font's table directory in the file.
        std::uint64_t offset = 0;
        std::uint64_t index = 0;
        ZAZ::CBasicString<unsigned short> name;
        ZAZ::CStringArray<unsigned short*> furtherNames;
    };

    explicit CTrueTypeCollection(ZAZ::CBufferedInputStream* stream);

    // Null without entries; the first entry for a null name; else the first
    // entry whose name, then whose further names, equal name when spaces are
    // ignored (logged at information level and null when none does).
    const SEntry* GetEntry(const unsigned short* name) const;
    const std::vector<SEntry>& GetEntries() const { return m_aEntries; }
    // The first font's directory, whether or not its names could be read;
    // false for a collection without fonts.
    bool GetFirstOffset(std::uint64_t& offset) const;

    // Resets the stream, makes it big-endian and tells whether it starts with
    // "ttcf".
    static bool CanRead(ZAZ::CBufferedInputStream* stream);

private:
    std::vector<SEntry> m_aEntries;
    std::vector<std::uint64_t> m_aOffsets;
};

// A UTF-16 font name as UTF-8, for messages; empty for null.
std::string FontNameToUtf8(const unsigned short* name);

}  // namespace PDF
