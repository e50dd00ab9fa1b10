#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fontfile/ttfdata.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/ttf.h"

namespace TTF {

const std::uint32_t g_tag[kAcceptedTagCount] = {
    MakeTag('a', 'c', 'n', 't'), MakeTag('a', 'v', 'a', 'r'), MakeTag('b', 'd', 'a', 't'),
    MakeTag('b', 'h', 'e', 'd'), MakeTag('b', 'l', 'o', 'c'), MakeTag('b', 's', 'l', 'n'),
    MakeTag('c', 'm', 'a', 'p'), MakeTag('c', 'v', 'a', 'r'), MakeTag('c', 'v', 't', ' '),
    MakeTag('E', 'B', 'S', 'C'), MakeTag('f', 'd', 's', 'c'), MakeTag('f', 'e', 'a', 't'),
    MakeTag('f', 'm', 't', 'x'), MakeTag('f', 'p', 'g', 'm'), MakeTag('f', 'v', 'a', 'r'),
    MakeTag('g', 'a', 's', 'p'), MakeTag('g', 'l', 'y', 'f'), MakeTag('g', 'v', 'a', 'r'),
    MakeTag('h', 'd', 'm', 'x'), MakeTag('h', 'e', 'a', 'd'), MakeTag('h', 'h', 'e', 'a'),
    MakeTag('h', 'm', 't', 'x'), MakeTag('h', 's', 't', 'y'), MakeTag('j', 'u', 's', 't'),
    MakeTag('k', 'e', 'r', 'n'), MakeTag('l', 'c', 'a', 'r'), MakeTag('l', 'o', 'c', 'a'),
    MakeTag('m', 'a', 'x', 'p'), MakeTag('m', 'o', 'r', 't'), MakeTag('m', 'o', 'r', 'x'),
    MakeTag('n', 'a', 'm', 'e'), MakeTag('o', 'p', 'b', 'd'), MakeTag('O', 'S', '/', '2'),
    MakeTag('p', 'o', 's', 't'), MakeTag('p', 'r', 'e', 'p'), MakeTag('p', 'r', 'o', 'p'),
    MakeTag('t', 'r', 'a', 'k'), MakeTag('v', 'h', 'e', 'a'), MakeTag('v', 'm', 't', 'x'),
    MakeTag('Z', 'a', 'p', 'f'), MakeTag('C', 'F', 'F', ' '), MakeTag('V', 'O', 'R', 'G'),
    MakeTag('E', 'B', 'D', 'T'), MakeTag('E', 'B', 'L', 'C'), MakeTag('E', 'B', 'S', 'C'),
    MakeTag('B', 'A', 'S', 'E'), MakeTag('G', 'D', 'E', 'F'), MakeTag('G', 'P', 'O', 'S'),
    MakeTag('G', 'S', 'U', 'B'), MakeTag('J', 'S', 'T', 'F'), MakeTag('D', 'S', 'I', 'G'),
    MakeTag('L', 'T', 'S', 'H'), MakeTag('P', 'C', 'L', 'T'), MakeTag('V', 'D', 'M', 'X')};

namespace {

using ZAZ::CBufferedInputStream;
using ZAZ::Logging::sz_Zidive;

constexpr std::uint32_t kCollectionVersion = MakeTag('t', 't', 'c', 'f');
constexpr std::uint32_t kOpenTypeVersion = MakeTag('O', 'T', 'T', 'O');
constexpr std::uint32_t kAppleVersion = MakeTag('t', 'r', 'u', 'e');
constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
// The collection header up to its offsets: tag, version, numFonts.
constexpr std::uint32_t kCollectionHeaderSize = 12;
constexpr std::uint32_t kChecksumAdjustmentOffset = 8;

std::uint32_t ReadULong(CBufferedInputStream& stream) {
    return static_cast<std::uint32_t>(stream.ReadLong());
}

std::uint16_t ReadUShort(CBufferedInputStream& stream) {
    return static_cast<std::uint16_t>(stream.ReadShort());
}

bool IsAcceptedTag(std::uint32_t tag) {
    return std::find(std::begin(g_tag), std::end(g_tag), tag) != std::end(g_tag);
}

// Where the structure of the sfnt at the stream's position ends: after its
// table directory and the last table the directory records, with that
// table's padding to four bytes.
std::uint64_t DirectoryExtent(CBufferedInputStream& stream) {
    ReadULong(stream);
    const std::uint16_t numTables = ReadUShort(stream);
    stream.Skip(kOffsetTableSize - 6);
    std::uint64_t extent = kOffsetTableSize + std::uint64_t{kTableRecordSize} * numTables;
    for (std::uint16_t i = 0; i < numTables; ++i) {
        ReadULong(stream);
        ReadULong(stream);
        const std::uint64_t offset = ReadULong(stream);
        extent = std::max(extent, offset + ReadULong(stream));
    }
    return (extent + 3) & ~std::uint64_t{3};
}

// The stream's length. One that does not know it (a decoded PDF stream
// before its end) is read as far as the font's directory reaches, since
// table records are only taken when the data can hold them, and no further:
// what follows the font is never read. A collection, whose fonts lie
// anywhere, is read to its end.
std::uint64_t MeasureLength(CBufferedInputStream& stream) {
    const long long known = stream.GetLength();
    if (known >= 0) return static_cast<std::uint64_t>(known);
    std::uint64_t extent = ~std::uint64_t{0};
    if (ReadULong(stream) != kCollectionVersion && stream.Reset()) extent = DirectoryExtent(stream);
    if (extent <= static_cast<std::uint64_t>(LLONG_MAX) && stream.Seek(static_cast<long long>(extent)))
        return extent;
    if (!stream.Seek(-1)) return 0;
    return static_cast<std::uint64_t>(std::max(0LL, stream.Tell()));
}

std::string Narrow(const unsigned short* text) {
    const unsigned long size = UTF16_to_UTF8(text, ~0UL, nullptr, 0);
    std::string narrow(size, '\0');
    if (size != 0) UTF16_to_UTF8(text, ~0UL, narrow.data(), size);
    while (!narrow.empty() && narrow.back() == '\0') narrow.pop_back();
    return narrow;
}

// Looks for a font of a collection by name. A collection whose fonts keep
// their own directories and name tables holds them all within its length, so
// the search reads no more bytes than that (a name table several fonts share
// counts once): overlapping directories of a hostile file cannot make it
// read the file once per font.
class CCollectionSearch {
public:
    CCollectionSearch(CTTF& font, CBufferedInputStream& stream, std::uint64_t streamLength)
        : m_font(font), m_stream(stream), m_streamLength(streamLength), m_budget(streamLength) {}

    // True when the font whose offset table is at offset carries the name.
    // False also once the budget is spent (Exhausted).
    bool HasName(std::uint32_t offset, const unsigned short* fontName) {
        if (!m_stream.Seek(offset)) return false;
        ReadULong(m_stream);
        const std::uint16_t numTables = ReadUShort(m_stream);
        for (int i = 0; i < 3; ++i) ReadUShort(m_stream);
        if (!Spend(kOffsetTableSize + std::uint64_t{kTableRecordSize} * numTables)) return false;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
        for (std::uint16_t i = 0; i < numTables; ++i) {
            const std::uint32_t tag = ReadULong(m_stream);
            ReadULong(m_stream);
            const std::uint32_t tableOffset = ReadULong(m_stream);
            const std::uint32_t length = ReadULong(m_stream);
            if (tag == MakeTag('n', 'a', 'm', 'e') && length < m_streamLength)
                names.emplace_back(tableOffset, length);
        }
        for (const auto& [tableOffset, length] : names) {
            if (NameTableHasName(tableOffset, length, fontName)) return true;
        }
        return false;
    }

    bool Exhausted() const { return m_exhausted; }

private:
    bool Spend(std::uint64_t bytes) {
        if (m_exhausted || bytes > m_budget) {
            m_exhausted = true;
            return false;
        }
        m_budget -= bytes;
        return true;
    }

    bool NameTableHasName(std::uint32_t offset, std::uint32_t length, const unsigned short* fontName) {
        if (!m_seenNames.emplace(offset, length).second || !Spend(length)) return false;
        CName name;
        name.Alloc(length);
        if (!m_stream.Seek(offset) || m_stream.ReadAll(name.m_pData, length) != length) return false;
        name.OnLoad(&m_font);
        ZAZ::CBasicString<unsigned short> family, style, known;
        ZAZ::CStringArray<unsigned short*> others;
        if (!name.GetFontNames(family, style, known, others)) return false;
        if (CompareIgnoringSpaces(known, fontName) == 0) return true;
        return std::any_of(others.begin(), others.end(), [fontName](const unsigned short* other) {
            return other != nullptr && CompareIgnoringSpaces(other, fontName) == 0;
        });
    }

    CTTF& m_font;
    CBufferedInputStream& m_stream;
    std::uint64_t m_streamLength;
    std::uint64_t m_budget;
    bool m_exhausted = false;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_seenNames;
};

}  // namespace

void CTTF::ForgetFont() {
    for (CDirectoryEntry& entry : m_aDirectory) entry.Clear();
    m_aDirectory.clear();
    m_glyf.ForgetSource();
    SettleGlyphCheck();
}

bool CTTF::Read(CBufferedInputStream* stream, const unsigned short* fontName, bool check) {
    ForgetFont();
    if (stream == nullptr || !stream->Reset()) return false;
    stream->SetBigEndian(true);
    const std::uint64_t streamLength = MeasureLength(*stream);
    if (!stream->Reset()) return false;
    m_iVersion = ReadULong(*stream);
    if (m_iVersion == kCollectionVersion && !SelectCollectionFont(*stream, fontName, streamLength))
        return false;
    ReadOffsetTable(*stream);
    if (m_iVersion != kTrueTypeVersion && m_iVersion != kAppleVersion && m_iVersion != kOpenTypeVersion &&
        m_iVersion != kCollectionVersion)
        return false;
    const CSearchValues expected = SearchValues(m_numTables);
    if (m_numTables != 0 && (m_searchRange != expected.searchRange || m_rangeShift != expected.rangeShift ||
                             m_entrySelector != expected.entrySelector))
        CVRN_LOG_ERROR(sz_Zidive, "Offset table contains invalid entries.");
    ReadTableRecords(*stream, streamLength);
    m_nFileLength = streamLength;
    ReadTableData(*stream);
    for (CTable* table : std::initializer_list<CTable*>{&m_cmap, &m_head, &m_hhea, &m_maxp, &m_hmtx, &m_name,
                                                        &m_os2, &m_post, &m_vhea, &m_vmtx})
        table->OnLoad(this);
    LogFontName();
    // A font of CFF outlines is written as one, whatever container read it.
    if (m_iVersion == kOpenTypeVersion) {
        m_iWriteVersion = kOpenTypeVersion;
        return true;
    }
    return CheckIntegrity(check);
}

// Leaves the stream behind the chosen font's version. The offsets array is
// bounded by the stream: a count it cannot hold is refused.
bool CTTF::SelectCollectionFont(CBufferedInputStream& stream, const unsigned short* fontName,
                                std::uint64_t streamLength) {
    ReadULong(stream);
    const std::uint32_t numFonts = ReadULong(stream);
    if (streamLength < kCollectionHeaderSize || numFonts > (streamLength - kCollectionHeaderSize) / 4) {
        CVRN_LOG_ERROR(sz_Zidive, "Collection of {} fonts exceeds its length.", numFonts);
        return false;
    }
    std::vector<std::uint32_t> offsets(numFonts);
    for (std::uint32_t& offset : offsets) offset = ReadULong(stream);
    std::size_t chosen = 0;
    if (fontName != nullptr) {
        CCollectionSearch search(*this, stream, streamLength);
        while (chosen < offsets.size() && !search.HasName(offsets[chosen], fontName) && !search.Exhausted())
            ++chosen;
        if (search.Exhausted()) CVRN_LOG_ERROR(sz_Zidive, "Collection directories overlap; search stopped.");
        if (chosen >= offsets.size() || search.Exhausted()) {
            CVRN_LOG_INFO(sz_Zidive, "Font \"{}\" not found in collection.", Narrow(fontName));
            chosen = 0;
        }
    }
    if (offsets.empty()) {
        CVRN_LOG_ERROR(sz_Zidive, "Collection holds no fonts.");
        return false;
    }
    if (!stream.Seek(offsets[chosen])) return false;
    m_iVersion = ReadULong(stream);
    return true;
}

void CTTF::ReadOffsetTable(CBufferedInputStream& stream) {
    m_numTables = ReadUShort(stream);
    m_searchRange = ReadUShort(stream);
    m_entrySelector = ReadUShort(stream);
    m_rangeShift = ReadUShort(stream);
}

// Keeps the records of accepted tags whose length the stream can hold; a
// tag's first record wins, so the directory holds at most one entry per
// accepted tag and no table is read twice. Only the records the stream holds
// are read: a short file counting 65,535 tables would otherwise be read past
// its end for each of them.
void CTTF::ReadTableRecords(CBufferedInputStream& stream, std::uint64_t streamLength) {
    const auto position = static_cast<std::uint64_t>(std::max<long long>(stream.Tell(), 0));
    const std::uint64_t held = position < streamLength ? (streamLength - position) / kTableRecordSize : 0;
    for (std::uint16_t i = 0; i < m_numTables && i < held; ++i) {
        CDirectoryEntry entry;
        entry.tag = ReadULong(stream);
        entry.checkSum = ReadULong(stream);
        entry.offset = ReadULong(stream);
        entry.length = ReadULong(stream);
        if (IsAcceptedTag(entry.tag) && entry.length < streamLength && FindEntry(entry.tag) == nullptr)
            m_aDirectory.push_back(entry);
    }
}

void CTTF::ReadTableData(CBufferedInputStream& stream) {
    for (CDirectoryEntry& entry : m_aDirectory) {
        if (entry.length == 0 && entry.tag != MakeTag('g', 'l', 'y', 'f')) continue;
        CTable* table = GetKnownTable(entry.tag);
        entry.m_bOwned = table == nullptr;
        entry.m_pObject = entry.m_bOwned ? new CTable : table;
        if (table != nullptr && table->StaysInSource()) {
            table->Alloc(0);
            continue;
        }
        if (table == &m_glyf && LeavesGlyphsInSource(entry)) {
            m_glyf.Alloc(0);
            m_glyf.SetSource(&stream, entry.offset, entry.length);
            continue;
        }
        entry.m_pObject->AllocForRead(entry.length);
        entry.m_pObject->m_nPos = 0;
        if (entry.length == 0) continue;
        if (!stream.Seek(entry.offset) ||
            stream.ReadAll(entry.m_pObject->m_pData, entry.length) != entry.length) {
            CVRN_LOG_INFO(sz_Zidive, "TTF: Unable to read data of table {:#08x}", entry.tag);
            entry.m_pObject->Alloc(0);
        }
    }
    if (m_head.m_nLength >= kChecksumAdjustmentOffset + 4)
        std::memset(m_head.m_pData + kChecksumAdjustmentOffset, 0, 4);
}

// Glyphs stay in the source only where it holds all of their table.
bool CTTF::LeavesGlyphsInSource(const CDirectoryEntry& entry) const {
    return m_bGlyphsStayInSource && m_iVersion != kOpenTypeVersion && entry.length != 0 &&
           std::uint64_t{entry.offset} + entry.length <= m_nFileLength;
}

void CTTF::LogFontName() const {
    for (const CNameRecord& record : m_name.m_records) {
        if (record.platformID != kPlatformWindows || record.languageID != kLanguageEnglishUs ||
            record.nameID != kFontFamily)
            continue;
        if (record.GetString() != nullptr)
            CVRN_LOG_INFO(sz_Zidive, "Reading TrueType font \"{}\"...", Narrow(record.GetString()));
        return;
    }
}

}  // namespace TTF
