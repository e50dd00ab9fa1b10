// Small TrueType files and collections for the tests of installed fonts: the
// four tables an installed font is read from (head, name, OS/2, post), with
// the values a test wants; and Type 1 files, which are named by their
// FontName.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pfb_support.h"

namespace PDF::Testing {

// The defaults describe a complete font, so a test sets just the values it examines. Nothing
// checks that the values agree with each other. An empty name string leaves out that name record,
// a tag in without leaves out the whole table, and os2Length cuts OS/2 after its fields are
// written.
struct TSfntSpec {
    std::uint16_t unitsPerEm = 1000;
    std::uint16_t macStyle = 0;
    std::int16_t avgWidth = 500;
    std::uint16_t weight = 400;
    std::int16_t familyClass = 0x0805;
    std::uint16_t fsSelection = 0;
    std::int16_t typoAscender = 800;
    std::int16_t typoDescender = -200;
    std::uint32_t codePages1 = 1;
    std::uint32_t codePages2 = 0;
    std::int16_t xHeight = 500;
    std::int16_t capHeight = 700;
    // Bytes of OS/2 kept (96 holds every field read).
    std::uint32_t os2Length = 96;
    std::uint32_t fixedPitch = 0;
    std::u16string family = u"Test Sans";
    std::u16string style = u"Regular";
    std::u16string fullName = u"Test Sans";
    std::u16string postScriptName = u"TestSans";
    // Tables left out by tag.
    std::vector<std::string> without;
};

namespace detail {

// Big-endian, as sfnt files store numbers. Only the low 16 bits are kept: 0x12345 appends 23 45.
inline void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// Overwrites bytes that must already exist; it never grows the string. The table builders
// therefore allocate the full length, zero-filled, before they set fields.
inline void PutAt16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>(value >> 8 & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

inline void PutAt32(std::string& out, std::size_t at, std::uint32_t value) {
    PutAt16(out, at, value >> 16);
    PutAt16(out, at + 2, value & 0xFFFF);
}

inline std::string Head(const TSfntSpec& spec) {
    std::string head(54, '\0');
    PutAt32(head, 0, 0x00010000);
    PutAt32(head, 12, 0x5F0F3CF5);
    PutAt16(head, 18, spec.unitsPerEm);
    PutAt16(head, 44, spec.macStyle);
    return head;
}

// Signed fields go through uint16_t, which keeps their two's complement bits: a typoDescender of
// -200 is stored as FF 38.
inline std::string Os2(const TSfntSpec& spec) {
    std::string os2(96, '\0');
    PutAt16(os2, 0, 4);
    PutAt16(os2, 2, static_cast<std::uint16_t>(spec.avgWidth));
    PutAt16(os2, 4, spec.weight);
    PutAt16(os2, 30, static_cast<std::uint16_t>(spec.familyClass));
    PutAt16(os2, 62, spec.fsSelection);
    PutAt16(os2, 68, static_cast<std::uint16_t>(spec.typoAscender));
    PutAt16(os2, 70, static_cast<std::uint16_t>(spec.typoDescender));
    PutAt32(os2, 78, spec.codePages1);
    PutAt32(os2, 82, spec.codePages2);
    PutAt16(os2, 86, static_cast<std::uint16_t>(spec.xHeight));
    PutAt16(os2, 88, static_cast<std::uint16_t>(spec.capHeight));
    // The cut comes last because the writes above need all 96 bytes. A length of 78, for example,
    // drops the code pages, x-height and cap height, while the version field still says 4.
    os2.resize(spec.os2Length);
    return os2;
}

// Version 3 of the table carries no glyph names, so these 32 bytes are all of it.
inline std::string Post(const TSfntSpec& spec) {
    std::string post(32, '\0');
    PutAt32(post, 0, 0x00030000);
    PutAt32(post, 12, spec.fixedPitch);
    return post;
}

// Windows Unicode records in US English.
inline std::string Name(const TSfntSpec& spec) {
    // Kept in ascending name ID, since records of a name table are sorted and these share
    // platform, encoding and language.
    const std::pair<int, const std::u16string*> names[] = {
        {1, &spec.family}, {2, &spec.style}, {4, &spec.fullName}, {6, &spec.postScriptName}};
    std::string records, strings;
    int count = 0;
    for (const auto& [id, text] : names) {
        if (text->empty()) continue;
        Put16(records, 3);
        Put16(records, 1);
        Put16(records, 0x409);
        Put16(records, id);
        // Length and offset count bytes, not UTF-16 units, and the offset is taken before the text
        // is appended. With the defaults, "Test Sans" takes 18 bytes, so the record of "Regular"
        // points to 18.
        Put16(records, static_cast<std::uint32_t>(text->size() * 2));
        Put16(records, static_cast<std::uint32_t>(strings.size()));
        for (char16_t unit : *text) Put16(strings, unit);
        ++count;
    }
    std::string name;
    Put16(name, 0);
    Put16(name, count);
    // Where the strings begin: a 6-byte header plus 12 bytes a record, so 54 with all four names.
    Put16(name, 6 + 12 * count);
    return name + records + strings;
}

// The font's offset table, directory and tables, placed as if the font
// started at base within its file.
inline std::string Sfnt(const TSfntSpec& spec, std::uint32_t base) {
    // Listed in ascending tag order, as a table directory is sorted; capitals come before small
    // letters. Erasing entries keeps that order.
    std::vector<std::pair<std::string, std::string>> tables = {
        {"OS/2", Os2(spec)}, {"head", Head(spec)}, {"name", Name(spec)}, {"post", Post(spec)}};
    std::erase_if(tables, [&spec](const auto& table) {
        return std::find(spec.without.begin(), spec.without.end(), table.first) != spec.without.end();
    });
    std::string out;
    Put32(out, 0x00010000);
    Put16(out, static_cast<std::uint32_t>(tables.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    // Table offsets count from the start of the file, not of the font, hence base. With four
    // tables and base 0 the first table lies at 12 + 64 = 76.
    std::uint32_t offset = base + 12 + 16 * static_cast<std::uint32_t>(tables.size());
    std::string data;
    for (auto& [tag, bytes] : tables) {
        out += tag;
        Put32(out, 0);
        Put32(out, offset + static_cast<std::uint32_t>(data.size()));
        Put32(out, static_cast<std::uint32_t>(bytes.size()));
        data += bytes;
        // Each table starts on a 4-byte boundary. The directory entry above already holds the
        // unpadded length: head is listed with 54 bytes but takes up 56.
        data.resize((data.size() + 3) & ~std::size_t{3}, '\0');
    }
    return out + data;
}

}  // namespace detail

inline std::string MakeFont(const TSfntSpec& spec) {
    return detail::Sfnt(spec, 0);
}

// A collection of the fonts, each with tables of its own.
inline std::string MakeCollection(const std::vector<TSfntSpec>& fonts) {
    std::string header = "ttcf";
    detail::Put32(header, 0x00010000);
    detail::Put32(header, static_cast<std::uint32_t>(fonts.size()));
    std::string body;
    // A 12-byte header and one 4-byte offset per font come first, so with two fonts the first
    // starts at 20.
    const std::uint32_t start = 12 + 4 * static_cast<std::uint32_t>(fonts.size());
    for (const TSfntSpec& spec : fonts) {
        // Taken before the font is appended, and used both in the header and as the font's base;
        // the two must be equal for its table offsets to hit its own tables.
        const std::uint32_t offset = start + static_cast<std::uint32_t>(body.size());
        detail::Put32(header, offset);
        body += detail::Sfnt(spec, offset);
    }
    return header + body;
}

// A Type 1 font file of one glyph, as PFB or PFA.
inline std::string MakeType1Font(const std::string& name, bool pfb) {
    PFB::Testing::CFontProgram program;
    program.name = name;
    // The single glyph has side bearing 0 and advance width 500, and no outline.
    program.glyphs = {{".notdef", PFB::Testing::CharString("0 500 hsbw endchar")}};
    const PFB::Testing::TBytes bytes = pfb ? program.Pfb() : program.Pfa();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace PDF::Testing
