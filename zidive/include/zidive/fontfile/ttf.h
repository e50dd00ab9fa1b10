// TrueType and OpenType fonts in memory: the sfnt container with its table
// directory, whose entries point to the typed tables it models.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zidive/fontfile/ttfcmap.h"
#include "zidive/fontfile/ttfglyf.h"
#include "zidive/fontfile/ttfmetrics.h"
#include "zidive/fontfile/ttfname.h"
#include "zidive/fontfile/ttfpost.h"
#include "zidive/fontfile/ttftable.h"

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace TTF {

// A glyph's place in the glyf table, as sorted while checking a font.
struct CGlyphLocation {
    std::uint32_t glyph = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// A run of character codes mapped to consecutive glyphs.
struct CCodeRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint16_t value = 0;
};

// Comparators for qsort: -1, 0 or 1, so every key order is exact.
int compare_tag(const void* a, const void* b);     // CDirectoryEntry by tag
int compare_offset(const void* a, const void* b);  // CGlyphLocation by offset, then glyph
int compare_glyph(const void* a, const void* b);   // CGlyphLocation by glyph
int compare_cmap(const void* a, const void* b);    // CEncodingRecord, kInvalidFormat last
int compare_range(const void* a, const void* b);   // CCodeRange by last code

// The tags a font reader accepts; records of other tags are left out.
constexpr int kAcceptedTagCount = 54;
extern const std::uint32_t g_tag[kAcceptedTagCount];

// One TrueType or OpenType font as a table directory whose entries point to
// table objects: the modelled tables are members, every other table is a
// plain table the directory owns.
class CTTF {
public:
    CTTF();
    CTTF(const CTTF&) = delete;
    CTTF& operator=(const CTTF&) = delete;
    virtual ~CTTF();

    // The table of the first entry with that tag, or null.
    CTable* GetTable(std::uint32_t tag) const;
    // Points the first entry with that tag (else a new one) to table, which
    // the caller keeps owning; a table the entry owned is deleted.
    void AddTable(std::uint32_t tag, CTable* table);
    // Releases the first entry with that tag and removes it.
    void RemoveTable(std::uint32_t tag);
    // The OpenType checksum of the table's block, padding included.
    static std::uint32_t CalcTableChecksum(const CTable* table);

    // The modelled table for tag, or null.
    CTable* GetKnownTable(std::uint32_t tag) const;

    // Decides whether a TrueType font is usable and repairs in memory what it
    // can (counts, character map records, loca and glyf, the bounding box);
    // with checkGlyphs every glyph is also loaded and maxp raised to what the
    // glyphs need. The tables must be loaded. Repaired tables lose their bytes
    // and are rebuilt on writing; loca and glyf get new bytes. False when the
    // font is refused.
    bool CheckIntegrity(bool checkGlyphs);
    // A check of every glyph that Read left pending (m_bDefersGlyphCheck):
    // run now, with the result Read would have had; true when none waits.
    // Whoever reads the font's glyphs as a whole (writes, draws or merges
    // them) runs it first.
    bool CompleteIntegrityCheck();
    // While the check of every glyph is pending, checks the glyphs set marks
    // (those below numGlyphs) and the components they use, each as that check
    // checks it, raising maxp and widening head's box by them alone; the
    // components join set. False, set unchanged, when the check is not
    // pending or a glyph would be mended or refused by the whole check, which
    // then decides.
    bool CheckGlyphs(std::vector<unsigned char>& set);
    // The font's glyphs are now those CheckGlyphs passed: the pending check
    // is dropped.
    void SettleGlyphCheck();
    bool GlyphCheckPending() const { return m_bGlyphCheckPending; }

    // Prepares the font to be installed as a Windows font: drops the layout
    // and device tables (BASE, GDEF, GPOS, GSUB, JSTF, DSIG, LTSH, PCLT,
    // VDMX), leaves the cmap a Windows subtable (kept, made from the
    // Macintosh or Unicode one, or made for every glyph), gives the names the
    // Windows platform, widens head's box to hhea's ascender and descender,
    // makes or mends OS/2 and turns post into version 3.0. cid and symbolic
    // tell what the PDF font is. The changed tables are stored anew. True for
    // a font of CFF outlines or with glyphs whose changed tables could all be
    // stored.
    bool UpdateForWindows(bool cid, bool symbolic);

    // The 258 glyph names of the standard Macintosh order sorted by their
    // bytes, then "Euro".
    static const std::array<const char*, 259> m_szGlyph;
    // For each glyph of the standard Macintosh order, its name's place in
    // m_szGlyph.
    static const std::array<std::uint16_t, 258> m_iGlyph;
    // For each Mac OS Roman code, its glyph name's place in m_szGlyph: codes
    // below 32 and 127 ".notdef", 0xCA "space", 0xDB "Euro".
    static const std::array<std::uint16_t, 256> m_iMacOSEncoding;

    // Reads one font, from a collection the one known by fontName (the first
    // without a name or when none matches), after forgetting the previous
    // font: each accepted table's bytes go to its modelled table or to a
    // plain one the directory owns, and the modelled tables are parsed. A font
    // with TrueType outlines then goes through the integrity check, whose
    // result is the result. False for a missing or unreadable stream, an
    // unknown version, or a collection without fonts or with more fonts than
    // its length can hold.
    bool Read(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool check);
    // Whether Read leaves the glyf table in the stream (which must then be
    // owned by references and is kept): only for a font of TrueType outlines
    // whose check loads every glyph, and only while the loca entries ascend
    // within the table and no glyph needs moving; the check then reads the
    // glyphs through a window. Each glyph of such a font lies within its
    // loca range, so one glyph read from the source loads as from the table.
    bool m_bGlyphsStayInSource = false;
    // Whether Read leaves the check of every glyph pending, for a reader that
    // will keep some glyphs alone (CheckGlyphs): only where the glyphs stay
    // in the source and loca ascends within the table, so that each glyph's
    // bytes are its loca range.
    bool m_bDefersGlyphCheck = false;
    // Writes the font: tables without bytes are rebuilt first (left out when
    // that gives none), the directory is sorted by tag, tables 4-byte aligned
    // with their checksums, and head's checkSumAdjustment makes the file sum
    // to the OpenType constant. False when the stream is missing or fails, or
    // the font would pass 4 GB.
    bool Write(ZAZ::CBufferedOutputStream* stream);

    std::uint32_t m_iVersion = 0;

    CCMap m_cmap;
    CHead m_head;
    Chhea m_hhea;
    Chmtx m_hmtx;
    Cmaxp m_maxp;
    CName m_name;
    COS_2 m_os2;
    CPost m_post;
    CTTF_loca m_loca;
    CGlyf m_glyf;
    CTable m_cvt;
    CTable m_prep;
    CTable m_fpgm;
    Cvhea m_vhea;
    Cvmtx m_vmtx;

    // Length of the font file last read, or of the font last written.
    std::uint64_t m_nFileLength = 0;
    std::uint16_t m_numTables = 0;
    std::uint16_t m_searchRange = 0;
    std::uint16_t m_entrySelector = 0;
    std::uint16_t m_rangeShift = 0;

    std::vector<CDirectoryEntry> m_aDirectory;
    // The sfnt version Write stores: 0x00010000 unless a container of CFF
    // outlines sets it, or a font of version 'OTTO' was read.
    std::uint32_t m_iWriteVersion = 0x00010000;

    struct CKnownTable {
        std::uint32_t tag;
        CTable* table;
    };
    std::vector<CKnownTable> m_aKnownTables;

protected:
    CDirectoryEntry* FindEntry(std::uint32_t tag);

private:
    // The steps of UpdateForWindows; the first answers the encoding the
    // Windows names take.
    std::uint16_t UpdateCMapForWindows(bool cid, bool symbolic);
    void UpdateNamesForWindows(std::uint16_t nameEncoding);
    void WidenHeadToMetrics();
    void UpdateOs2ForWindows();
    void UpdatePostForWindows();

    // Reading and writing, in their order.
    void ForgetFont();
    bool SelectCollectionFont(ZAZ::CBufferedInputStream& stream, const unsigned short* fontName,
                              std::uint64_t streamLength);
    void ReadOffsetTable(ZAZ::CBufferedInputStream& stream);
    void ReadTableRecords(ZAZ::CBufferedInputStream& stream, std::uint64_t streamLength);
    void ReadTableData(ZAZ::CBufferedInputStream& stream);
    bool LeavesGlyphsInSource(const CDirectoryEntry& entry) const;
    void LogFontName() const;
    std::uint16_t StoreDroppedTables();
    bool PlaceTables(std::uint32_t& checksum);
    bool WriteTables(ZAZ::CBufferedOutputStream& stream) const;

    bool m_bGlyphCheckPending = false;
    // The set CheckGlyphs passed last, its components in it: the same set
    // passes again unread.
    std::vector<unsigned char> m_aCheckedGlyphs;
};

}  // namespace TTF
