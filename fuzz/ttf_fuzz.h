// The sfnt paths that ttf_fuzzer feeds and the regression test replays.
// First the data is read as a font file (a collection searched for a name no
// font carries) with the integrity check, every code of the first usable
// character map is looked up, every glyph loaded, and the font written and
// read back, then prepared for Windows (for the kind of PDF font the last
// byte tells), written and read back again. Then the table directory is
// attached to a container as a font reader does, the modelled tables are
// parsed and the font is checked and repaired, the font's names are asked
// for, every glyph is loaded where loca places it and written again, every
// table is rebuilt from its fields and parsed again. A font the check passes
// whose loca and glyf disagree, a rebuilt hmtx of another size than its
// layout, a written glyph that loads differently, glyph names that change by
// a rebuild, a cmap whose counts exceed its arrays, a failed write or a
// written font that no longer reads abort; so does anything the sanitizers
// see.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "zidive/fontfile/ttf.h"

namespace TTF::Fuzzing {

inline std::uint32_t ReadU32(const std::uint8_t* data) {
    return static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
           static_cast<std::uint32_t>(data[2]) << 8 | data[3];
}

// Attaches each table record of an sfnt file whose bytes lie inside the data
// (the others are left out): the modelled tables to their members, any other
// to a plain table the directory owns. A later record of a tag replaces the
// earlier one. The directory starts at `directory` (a font of a collection);
// table offsets count from the start of the data. False when the data holds
// no whole table directory.
inline bool AttachTables(CTTF& font, const std::uint8_t* data, std::size_t size, std::size_t directory = 0) {
    if (size < 12 || directory > size - 12) return false;
    const std::size_t numTables = static_cast<std::size_t>(data[directory + 4] << 8 | data[directory + 5]);
    if ((size - directory - 12) / 16 < numTables) return false;
    font.m_iVersion = ReadU32(data + directory);
    for (std::size_t i = 0; i < numTables; ++i) {
        const std::uint8_t* record = data + directory + 12 + 16 * i;
        const std::uint32_t tag = ReadU32(record);
        const std::uint32_t offset = ReadU32(record + 8);
        const std::uint32_t length = ReadU32(record + 12);
        if (offset > size || length > size - offset) continue;
        CTable* table = font.GetKnownTable(tag);
        const bool owned = table == nullptr;
        if (owned) table = new CTable;
        table->Alloc(0);
        table->Alloc(length);
        if (length != 0) std::memcpy(table->m_pData, data + offset, length);
        font.AddTable(tag, table);
        for (CDirectoryEntry& entry : font.m_aDirectory) {
            if (entry.tag == tag) {
                entry.m_bOwned = owned;
                break;
            }
        }
    }
    return true;
}

// The modelled tables in the order the metric tables need.
inline std::array<CTable*, 10> ModelledTables(CTTF& font) {
    return {&font.m_cmap, &font.m_head, &font.m_hhea, &font.m_maxp, &font.m_hmtx,
            &font.m_name, &font.m_os2,  &font.m_post, &font.m_vhea, &font.m_vmtx};
}

inline void LoadModelledTables(CTTF& font) {
    for (CTable* table : ModelledTables(font)) table->OnLoad(&font);
}

// hmtx holds a long metric for every glyph up to the usable count and a side
// bearing for every other glyph.
inline std::uint32_t ExpectedHmtxLength(const CTTF& font) {
    const unsigned glyphs = font.m_maxp.numGlyphs;
    return 2 * (std::clamp<unsigned>(font.m_hhea.numberOfHMetrics, glyphs ? 1 : 0, glyphs) + glyphs);
}

// Loads every glyph where loca places it, writes it into another glyf table
// and loads it back: a glyph that loaded must load again with as many points
// and components. Only glyphs with bytes of their own are loaded, in file
// order, as the integrity check leaves them: loca entries that all point at
// one 600-byte glyph of 65,536 points would otherwise parse it 65,535 times.
inline void RewriteGlyphs(CTTF& font) {
    CGlyf rewritten;
    std::uint32_t end = 0;
    for (std::uint32_t glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
        const auto gid = static_cast<std::uint16_t>(glyph);
        const std::uint32_t offset = font.m_loca.GetOffset(font, gid);
        const std::uint32_t length = font.m_loca.GetLength(font, gid);
        if (length == 0 || offset < end ||
            length > font.m_glyf.m_nLength - std::min(offset, font.m_glyf.m_nLength))
            continue;
        end = offset + length;
        font.m_glyf.m_nPos = offset;
        if (!font.m_glyf.OnLoad(&font)) continue;
        const int points = font.m_glyf.GetPointCount();
        const std::size_t components = font.m_glyf.components.size();
        const std::uint32_t start = rewritten.m_nPos;
        rewritten.Copy(font.m_glyf);
        if (!rewritten.OnStore(&font)) continue;
        const std::uint32_t next = rewritten.m_nPos;
        rewritten.m_nPos = start;
        if (!rewritten.OnLoad(&font) || rewritten.GetPointCount() != points ||
            rewritten.components.size() != components)
            std::abort();
        rewritten.m_nPos = next;
    }
}

// After a passed check with the glyph check, loca places every glyph inside
// glyf in ascending order, and each glyph with bytes loads.
inline void ExpectLocatedGlyphs(CTTF& font) {
    std::uint32_t end = 0;
    for (std::uint32_t glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
        const auto gid = static_cast<std::uint16_t>(glyph);
        const std::uint32_t offset = font.m_loca.GetOffset(font, gid);
        const std::uint32_t length = font.m_loca.GetLength(font, gid);
        if (offset < end || length > font.m_glyf.m_nLength - std::min(offset, font.m_glyf.m_nLength))
            std::abort();
        end = offset + length;
        if (length == 0) continue;
        font.m_glyf.m_nPos = offset;
        if (!font.m_glyf.OnLoad(&font) || font.m_glyf.m_nPos == CTable::kPastEnd) std::abort();
    }
}

// The post table's name of each glyph it may name, null as empty.
inline std::vector<std::string> GlyphNames(CTTF& font) {
    std::vector<std::string> names;
    const unsigned named = std::max<unsigned>(font.m_post.numGlyphs, CPost::kStandardNames);
    for (std::uint32_t glyph = 0; glyph < std::min<unsigned>(font.m_maxp.numGlyphs, named); ++glyph) {
        const char* name = font.m_post.GetName(font, static_cast<std::uint16_t>(glyph));
        names.emplace_back(name ? name : "");
    }
    return names;
}

// The glyph of a code in segment i of a format 4 subtable.
inline unsigned SegmentGlyph(const CEncodingRecord& r, std::size_t i, unsigned code) {
    if (r.startCode[i] > code) return 0;
    if (r.idRangeOffset[i] == 0) return (code + r.idDelta[i]) & 0xFFFF;
    const std::size_t segments = r.segCountX2 / 2u;
    const std::size_t index = (code - r.startCode[i] + r.idRangeOffset[i] / 2u + i - segments) & 0xFFFF;
    const unsigned glyph = index < r.glyphCount ? r.glyphIdArray[index] : 0;
    return glyph == 0 ? 0 : (glyph + r.idDelta[i]) & 0xFFFF;
}

// Looks up every code in the first subtable of a format that maps codes, as
// a text layer would: in format 4 the first segment ending at or above the
// code decides. The counts the load kept must stay within the arrays it
// filled.
inline unsigned LookUpEveryCode(const CCMap& cmap) {
    for (const CEncodingRecord& r : cmap.m_records) {
        if (r.format != 0 && r.format != 4 && r.format != 6) continue;
        const std::size_t segments = r.format == 4 ? r.segCountX2 / 2u : 0;
        if ((r.format == 0 && r.glyphIdArray.size() != 256) || r.glyphIdArray.size() < r.glyphCount ||
            r.endCode.size() < segments || r.startCode.size() < segments || r.idDelta.size() < segments ||
            r.idRangeOffset.size() < segments)
            std::abort();
        unsigned mapped = 0;
        std::size_t segment = 0;  // the first ending at or above the code only moves on
        for (unsigned code = 0; code <= 0xFFFF; ++code) {
            unsigned glyph = 0;
            if (r.format == 0) {
                glyph = code < 256 ? r.glyphIdArray[code] : 0;
            } else if (r.format == 6) {
                glyph = code >= r.firstCode && code - r.firstCode < r.glyphCount
                            ? r.glyphIdArray[code - r.firstCode]
                            : 0;
            } else {
                while (segment < segments && r.endCode[segment] < code) ++segment;
                if (segment < segments) glyph = SegmentGlyph(r, segment, code);
            }
            mapped += glyph != 0;
        }
        return mapped;
    }
    return 0;
}

// Read from memory, as fonts come from files and PDF streams.
inline bool ReadFromMemory(CTTF& font, const std::uint8_t* data, std::size_t size,
                           const unsigned short* fontName) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream(data, size));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(static_cast<ZAZ::CMemoryStream*>(memory)), false));
    return font.Read(input, fontName, true);
}

inline std::vector<std::uint8_t> WriteToMemory(CTTF& font, bool& written) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        written = font.Write(output);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    if (!bytes.empty()) memory->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return bytes;
}

inline void FuzzFontFile(const std::uint8_t* data, std::size_t size) {
    // A name no font carries makes a collection search every font.
    static const unsigned short kName[] = {'F', 'u', 'z', 'z', 0};
    CTTF font;
    if (!ReadFromMemory(font, data, size, kName)) return;
    LookUpEveryCode(font.m_cmap);
    RewriteGlyphs(font);
    bool written = false;
    const std::vector<std::uint8_t> file = WriteToMemory(font, written);
    if (!written) std::abort();
    CTTF again;
    if (!ReadFromMemory(again, file.data(), file.size(), nullptr)) std::abort();
    // The last byte says what kind of PDF font asks for the Windows form.
    const bool cid = (data[size - 1] & 1) != 0, symbolic = (data[size - 1] & 2) != 0;
    if (!again.UpdateForWindows(cid, symbolic)) return;
    const std::vector<std::uint8_t> windows = WriteToMemory(again, written);
    CTTF installable;
    if (!written || !ReadFromMemory(installable, windows.data(), windows.size(), nullptr)) std::abort();
}

inline int FuzzSfntReading(const std::uint8_t* data, std::size_t size) {
    FuzzFontFile(data, size);
    CTTF font;
    if (!AttachTables(font, data, size)) return 0;
    LoadModelledTables(font);
    if (font.CheckIntegrity(true) && font.m_iVersion != MakeTag('O', 'T', 'T', 'O'))
        ExpectLocatedGlyphs(font);

    ZAZ::CBasicString<unsigned short> family, style, fontName;
    ZAZ::CStringArray<unsigned short*> others;
    font.m_name.GetFontNames(family, style, fontName, others);
    RewriteGlyphs(font);

    const std::vector<std::string> names = GlyphNames(font);
    for (CTable* table : ModelledTables(font)) {
        table->Alloc(0);
        table->OnStore(&font);
    }
    if (font.m_hmtx.m_nLength != ExpectedHmtxLength(font)) std::abort();
    LoadModelledTables(font);
    if (GlyphNames(font) != names) std::abort();
    return 0;
}

}  // namespace TTF::Fuzzing
