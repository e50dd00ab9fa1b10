// OpenType font programs of CFF outlines: reading and writing the sfnt with
// its CFF table, and the answers each part gives.
#include <algorithm>
#include <cstring>

#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF {
namespace {

// Handles a font whose sfnt wrapper and CFF outlines are kept in two parts, m_trueType and m_cff,
// and settles which part answers each question. Reading runs the sfnt part first, since its
// directory tells where the CFF table lies, then opens the CFF part on that range of the same
// stream. m_bCFFOutlines records whether that range was usable, and the writers and many getters
// branch on it. Metrics come from the sfnt first with the CFF as fallback, outlines from the CFF
// only, and setters go to both so that the two parts stay in step.
constexpr std::uint32_t kCFFTag = TTF::MakeTag('C', 'F', 'F', ' ');
// The sfnt version of a font of CFF outlines.
constexpr std::uint32_t kOpenTypeVersion = TTF::MakeTag('O', 'T', 'T', 'O');

// Embedding modes of a simple font.
constexpr int kModeNonsymbolic = 2;
constexpr int kModeSymbolic = 4;

// Font data are read and written in blocks of this size.
constexpr unsigned long kBlockSize = 8192;

}  // namespace

// Whether the stream gives the table's last byte, as a read of the table
// needs: a table it cuts short counts as unreadable, so that the font then
// has no CFF outlines.
bool CFontProgramOpenType::SourceHolds(ZAZ::CBufferedInputStream& stream, const TTF::CDirectoryEntry& entry) {
    // The sum is widened first, so a large offset plus length cannot wrap in 32 bits. Offset 1000
    // and length 200 probe byte 1199. A length of 0 would probe the byte before the table, so the
    // caller filters out empty entries.
    const long long last = static_cast<long long>(entry.offset) + entry.length - 1;
    if (stream.Seek(last) && stream.ReadChar() >= 0) return true;
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "TTF: Unable to read data of table {:#08x}", entry.tag);
    return false;
}

// Compares the four bytes at the position with the sfnt version that the writer sets. The stream
// is left wherever the comparison stopped, so a caller must seek again before reading.
bool CFontProgramOpenType::CanRead(ZAZ::CBufferedInputStream* stream, long long position) {
    if (stream == nullptr || !stream->Seek(position)) return false;
    for (const char c : {'O', 'T', 'T', 'O'}) {
        if (stream->ReadChar() != c) return false;
    }
    return true;
}

CFontProgramOpenType::CFontProgramOpenType() {
    // The list keeps the address of a member, so this object must stay in place while the list is
    // used. OnRead later recognises the CFF entry by this same address.
    m_trueType.m_ttf.m_aKnownTables.push_back({kCFFTag, &m_cffTable});
}

bool CFontProgramOpenType::OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName,
                                  bool repair) {
    Clear();
    // Cleared before anything can fail, so each early return leaves the font marked as having no
    // CFF outlines.
    m_bCFFOutlines = false;
    // Minus one means undecided. Without this reset, a second read would reuse the answer worked
    // out for the previous font.
    m_iUnicodeByNames = -1;
    // A font read before leaves no source for the table to write.
    m_cffTable.ForgetSource();
    if (!m_trueType.Read(ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(stream), fontName, repair))
        return false;
    const TTF::CDirectoryEntry* entry = nullptr;
    for (const TTF::CDirectoryEntry& e : m_trueType.m_ttf.m_aDirectory)
        if (e.tag == kCFFTag && e.m_pObject == &m_cffTable && e.length != 0) entry = &e;
    // A missing, empty or cut-short CFF table is no failure: the font stays usable through its
    // sfnt part. Once the table is accepted, a failed CFF read does fail the whole font.
    if (entry == nullptr || !SourceHolds(*stream, *entry)) return true;
    m_bCFFOutlines = true;
    // The table's bytes, 15 MB in a CJK font, stay in the source: the CFF
    // font reads its structures from there and each charstring when its
    // glyph is used, and a stand-alone write of the sfnt copies them.
    m_cffTable.SetSource(stream, entry->offset, entry->length);
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> data(
        new ZAZ::CEmbeddedStream(stream, entry->offset, entry->length));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> buffered(
        new ZAZ::CBufferedInputStream(data, true, kBlockSize));
    return m_cff.ReadFromSource(buffered, repair);
}

// Rebuilds the CFF table from the current state of m_cff, then writes the sfnt around it. Without
// CFF outlines the sfnt is written with its tables as they stand.
bool CFontProgramOpenType::OnWrite(ZAZ::CBufferedOutputStream* stream) {
    TTF::CTTF& sfnt = m_trueType.m_ttf;
    sfnt.m_iWriteVersion = kOpenTypeVersion;
    if (m_bCFFOutlines) {
        TTF::CTable* table = sfnt.GetTable(kCFFTag);
        if (table == nullptr) return false;
        const ZAZ::CObjectPtr<ZAZ::CBufferStream> memory(new ZAZ::CBufferStream(kBlockSize));
        {
            // The buffered writer lives only in this block. Its explicit Flush moves the last
            // partial block into memory before the bytes are taken, and lets a failure be
            // reported.
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                new ZAZ::CBufferedOutputStream(memory, true, kBlockSize));
            if (!m_cff.OnWrite(output) || !output->Flush()) return false;
        }
        const auto& bytes = memory->GetBuffer();
        // A fresh block: the padding after the bytes is zeroed, never what a
        // longer table left there.
        table->Alloc(0);
        table->Alloc(static_cast<std::uint32_t>(bytes.size()));
        if (bytes.size() != 0) std::memcpy(table->m_pData, bytes.data(), bytes.size());
    }
    return sfnt.Write(stream);
}

bool CFontProgramOpenType::OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                                   bool fileForm, bool extractableNames) {
    CFontProgram& cff = m_cff;
    // The order of these tests matters: a name ending in cff gets the bare CFF even when fileForm
    // is set, and a ttf name gets converted outlines only if there are CFF outlines to convert.
    // What remains is split by fileForm into the whole sfnt or the CFF alone.
    if (HasFileExtension(fileName, "cff"))
        return cff.OnWrite(stream, font, fileName, fileForm, extractableNames);
    if (m_bCFFOutlines && HasFileExtension(fileName, "ttf"))
        return m_cff.WriteConverted(stream, font, extractableNames);
    // The stand-alone file keeps the CFF table as read.
    if (fileForm) return m_trueType.OnWrite(stream, font, fileName, true, extractableNames);
    return cff.OnWrite(stream, font, fileName, false, extractableNames);
}

bool CFontProgramOpenType::OnUpdateForPdf(int mode) {
    // A mode with neither bit is replaced by nonsymbolic: 1 becomes 2, while 5 carries the
    // symbolic bit and passes unchanged.
    return m_trueType.OnUpdateForPdf((mode & (kModeNonsymbolic | kModeSymbolic)) != 0 ? mode
                                                                                      : kModeNonsymbolic);
}

bool CFontProgramOpenType::OnIsCID() const {
    return !m_bCFFOutlines || m_cff.OnIsCID();
}

bool CFontProgramOpenType::OnPrepareInstalledFontForPdf() {
    CFF::CDictionary* dictionary = m_cff.Dictionary();
    if (!m_bCFFOutlines || dictionary == nullptr || !dictionary->IsCIDKeyed() ||
        dictionary->m_pCharset == nullptr)
        return true;
    // Makes the charset an identity, so glyph 7 gets CID 7 and a CID can serve directly as a glyph
    // index. Fonts that are not CID-keyed keep their charset.
    for (int gid = 0; gid < dictionary->m_charStrings.m_nCount; ++gid)
        dictionary->m_pCharset[gid] = static_cast<unsigned short>(gid);
    return true;
}

bool CFontProgramOpenType::OnSetBaseFont(const unsigned short* name) {
    // Both calls are made before the results are combined; joining them directly with && would
    // skip the CFF part when the sfnt part fails.
    const bool sfnt = m_trueType.OnSetBaseFont(name);
    const bool cff = m_cff.OnSetBaseFont(name);
    return sfnt && cff;
}

// Returns one part's own array when it suffices and builds the cache only for a mixture. With 100
// glyphs and 60 hmtx metrics, glyphs 0 to 59 take hmtx advances and 60 to 99 take CFF widths.
const double* CFontProgramOpenType::OnGetWidths() {
    if (!m_aWidthCache.empty()) return m_aWidthCache.data();
    const int count = OnGetGlyphCount();
    const int measured = SfntCoversGlyphs() ? m_trueType.m_ttf.m_hhea.numberOfHMetrics : 0;
    const double* advances = measured > 0 ? m_trueType.OnGetWidths() : nullptr;
    if (advances != nullptr && measured >= count) return advances;
    if (m_bCFFOutlines && advances == nullptr) return m_cff.OnGetWidths();
    if (count <= 0) return nullptr;
    // The glyphs hmtx measures take its advances, the others the CFF widths.
    ResizeCache(m_aWidthCache, static_cast<std::size_t>(count));
    const double* widths = m_bCFFOutlines ? m_cff.OnGetWidths() : nullptr;
    for (int gid = 0; gid < count; ++gid) {
        if (advances != nullptr && gid < measured)
            m_aWidthCache[static_cast<std::size_t>(gid)] = advances[gid];
        else if (widths != nullptr)
            m_aWidthCache[static_cast<std::size_t>(gid)] = widths[gid];
    }
    return m_aWidthCache.data();
}

bool CFontProgramOpenType::ReadsUnicodeByNames() {
    if (m_iUnicodeByNames >= 0) return m_iUnicodeByNames == 1;
    // Stored before the tests, so every early return below leaves a settled no and the scan is not
    // repeated.
    m_iUnicodeByNames = 0;
    const unsigned short* mapped = SfntCoversGlyphs() ? m_trueType.OnGetGIDToUnicodeMap() : nullptr;
    const unsigned short* named = m_bCFFOutlines ? m_cff.OnGetGIDToUnicodeMap() : nullptr;
    if (mapped == nullptr || named == nullptr) return false;
    bool namedBeyond = false;
    for (int gid = 0; gid < OnGetGlyphCount(); ++gid) {
        // One sfnt value above 0xFF shows that map reaches beyond single-byte codes, and it is
        // kept. Names win only if no value does and some mapped glyph has a name above 0xFF:
        // mapped 0xE1 with named 0x0431 decides for names, while an unmapped glyph decides
        // nothing.
        if (mapped[gid] > 0xFF) return false;
        namedBeyond = namedBeyond || (mapped[gid] != 0 && named[gid] > 0xFF);
    }
    m_iUnicodeByNames = namedBeyond ? 1 : 0;
    return namedBeyond;
}

const unsigned short* CFontProgramOpenType::OnGetGIDToUnicodeMap() {
    if (ReadsUnicodeByNames()) return m_cff.OnGetGIDToUnicodeMap();
    return SfntCoversGlyphs() ? m_trueType.OnGetGIDToUnicodeMap() : nullptr;
}

bool CFontProgramOpenType::OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) {
    // The ranges come from the sfnt, so they are refused when names rule; otherwise they would
    // contradict OnGetGIDToUnicodeMap.
    return !ReadsUnicodeByNames() && m_trueType.OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode);
}

std::unique_ptr<unsigned short[]> CFontProgramOpenType::OnGetCIDToGIDMap(int count, const wchar_t* unicodes) {
    std::unique_ptr<unsigned short[]> map = m_trueType.OnGetCIDToGIDMap(count, unicodes);
    const int glyphs = OnGetGlyphCount();
    for (int code = 0; map != nullptr && code < count; ++code) {
        // The sfnt may map a code to a glyph the font does not have. With 500 glyphs, 499 is kept
        // and 500 becomes 0xFFFF.
        if (map[code] >= glyphs) map[code] = 0xFFFF;
    }
    return map;
}

bool CFontProgramOpenType::OnGetFontMatrix(CTransformMatrix& matrix) {
    if (!m_trueType.OnGetFontMatrix(matrix)) m_cff.OnGetFontMatrix(matrix);
    return true;
}

bool CFontProgramOpenType::OnGetFontBBox(ZAZ::CRect& box) {
    if (!m_trueType.OnGetFontBBox(box)) m_cff.OnGetFontBBox(box);
    return true;
}

double CFontProgramOpenType::OnGetAscent() const {
    const double ascent = m_trueType.OnGetAscent();
    // Zero counts as not given, so the CFF value is used then; the descent follows the same rule.
    return ascent != 0 ? ascent : m_cff.OnGetAscent();
}

double CFontProgramOpenType::OnGetDescent() const {
    const double descent = m_trueType.OnGetDescent();
    return descent != 0 ? descent : m_cff.OnGetDescent();
}

CFontProgram::COutline* CFontProgramOpenType::OnGetGlyphOutline(int gid, bool hinted) {
    return m_cff.Dictionary() != nullptr ? m_cff.OnGetGlyphOutline(gid, hinted) : nullptr;
}

bool CFontProgramOpenType::OnSetFontWeight(int weight) {
    // The CFF part is updated as well, but the answer is the sfnt part's alone, as in the setters
    // below.
    m_cff.OnSetFontWeight(weight);
    return m_trueType.OnSetFontWeight(weight);
}

bool CFontProgramOpenType::OnSetFlags(unsigned int flags) {
    m_cff.OnSetFlags(flags);
    return m_trueType.OnSetFlags(flags);
}

bool CFontProgramOpenType::OnSetFontBBox(const CRect& box) {
    m_cff.OnSetFontBBox(box);
    return m_trueType.OnSetFontBBox(box);
}

bool CFontProgramOpenType::OnSetItalicAngle(double angle) {
    m_cff.OnSetItalicAngle(angle);
    return m_trueType.OnSetItalicAngle(angle);
}

bool CFontProgramOpenType::OnSetAscent(double ascent) {
    m_cff.OnSetAscent(ascent);
    return m_trueType.OnSetAscent(ascent);
}

bool CFontProgramOpenType::OnSetDescent(double descent) {
    m_cff.OnSetDescent(descent);
    return m_trueType.OnSetDescent(descent);
}

}  // namespace PDF
