#include "zidive/font/pdffontprogram.h"

#include <algorithm>
#include <new>

#include "radeze/bseerror.h"
#include "radeze/bsefile.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdffontprogramtype1.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfos2codepages.h"

namespace PDF {
namespace {

// Font files are read in blocks of this size.
constexpr unsigned long kReadBufferSize = 8192;

// Letters of a subset tag, and the number of tags they can spell (26^6).
constexpr int kTagLetters = 6;
constexpr unsigned long kTagCount = 26UL * 26 * 26 * 26 * 26 * 26;
// Glyph-set bits folded into one part of the tag's value.
constexpr int kTagGroupBits = 24;

// Codes of a built-in encoding.
constexpr std::size_t kEncodingSize = 256;

// Reads count bytes from where the stream stands; false when it ends first.
bool ReadHeader(ZAZ::CBufferedInputStream* stream, unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const int c = stream->ReadChar();
        if (c < 0) return false;
        bytes[i] = static_cast<unsigned char>(c);
    }
    return true;
}

// Folds the glyph set into a value below 2^24: groups of 24 glyphs, the first
// glyph of a group its highest bit, XORed together; a last, shorter group is
// not padded.
unsigned long FoldGlyphSet(const std::vector<unsigned char>& set) {
    unsigned long result = 0, group = 0;
    int bits = 0;
    for (const unsigned char used : set) {
        group = (group << 1) | (used & 1U);
        if (++bits == kTagGroupBits) {
            result ^= group;
            group = 0;
            bits = 0;
        }
    }
    if (bits != 0) result ^= group;
    return result;
}

// The value's six base-26 digits as capital letters, most significant first.
void SpellTag(unsigned long value, char (&tag)[kTagLetters + 1]) {
    for (int i = kTagLetters - 1; i >= 0; --i) {
        tag[i] = static_cast<char>('A' + value % 26);
        value /= 26;
    }
    tag[kTagLetters] = '\0';
}

// A new program of the kind the data's first bytes tell (in a collection,
// those of the font fontName names), or null.
std::unique_ptr<CFontProgram> NewProgramForData(ZAZ::CBufferedInputStream* stream,
                                                const unsigned short* fontName) {
    // A collection's font starts at the entry of that name, else at 0.
    long long start = 0;
    if (CTrueTypeCollection::CanRead(stream)) {
        const CTrueTypeCollection collection(stream);
        if (const CTrueTypeCollection::SEntry* entry = collection.GetEntry(fontName))
            start = static_cast<long long>(entry->offset);
    }
    if (CFontProgramTrueType::CanRead(stream, start)) return std::make_unique<CFontProgramTrueType>();
    if (CFontProgramOpenType::CanRead(stream, start)) return std::make_unique<CFontProgramOpenType>();
    if (CFontProgramType1::CanRead(stream)) return std::make_unique<CFontProgramType1>();
    if (CFontProgramType1C::CanRead(stream)) return std::make_unique<CFontProgramType1C>();
    return nullptr;
}

}  // namespace

CFontProgram::CFontProgram() = default;

CFontProgram::~CFontProgram() {
    Clear();
}

CFontProgram* CFontProgram::Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                                   const unsigned short* fontName, bool repair) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> buffered(
        new ZAZ::CBufferedInputStream(stream, true, kReadBufferSize));
    if (!buffered->IsValid()) return nullptr;
    std::unique_ptr<CFontProgram> program = NewProgramForData(buffered, fontName);
    if (program == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font program is of unknown type.");
        return nullptr;
    }
    try {
        if (program->OnRead(buffered, fontName, repair)) return program.release();
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font program is invalid and could not be read.");
    } catch (const ZAZ::CError* error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Exception {:#08X} thrown while reading font program.",
                       error->GetErrorCode());
        if (!repair) throw;
    } catch (...) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Exception thrown while reading font program.");
    }
    return nullptr;
}

bool CFontProgram::Read(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                        const unsigned short* fontName, bool repair) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> buffered(
        new ZAZ::CBufferedInputStream(stream, true, kReadBufferSize));
    return OnRead(buffered, fontName, repair);
}

bool CFontProgram::Write(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream, CFont* font,
                         bool fileForm, bool extractableNames) {
    bool written;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> buffered(
            new ZAZ::CBufferedOutputStream(stream.Get(), true));
        written =
            OnWrite(buffered, font, stream->GetFileName(), fileForm, extractableNames) && buffered->Flush();
    }
    if (!written) RemoveIfLeftEmpty(*stream);
    return written;
}

void CFontProgram::RemoveIfLeftEmpty(ZAZ::IBasicStream<unsigned char>& stream) {
    const char* name = stream.IsFile() ? stream.GetFileName() : nullptr;
    if (name != nullptr && stream.GetLength() == 0) ZAZ::CFile(name, nullptr).Delete(false);
}

void CFontProgram::Clear() {
    m_aCharsetCache = {};
    m_aEncodingCache = {};
    m_aWidthCache = {};
    m_aGIDToUnicodeCache = {};
    DropOutlines();
    m_aKeptNames.clear();
    m_aGIDSet = {};
    m_szPrefix[0] = '\0';
}

const char* CFontProgram::KeepName(const char* name) {
    if (name == nullptr) return nullptr;
    try {
        return m_aKeptNames.emplace_back(name).c_str();
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

bool CFontProgram::HasFileExtension(const char* fileName, const char* extension) {
    return fileName != nullptr && ZAZ::CFile(fileName, nullptr).HasExtension(extension, true);
}

std::unique_ptr<CFontProgram::COutline>* CFontProgram::OutlineSlot(int gid) {
    const int count = OnGetGlyphCount();
    if (gid < 0 || gid >= count) return nullptr;
    if (m_aOutlineCache.size() < static_cast<std::size_t>(count)) {
        try {
            m_aOutlineCache.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
            throw ZAZ::CError::GetMemoryAllocateError();
        }
    }
    return &m_aOutlineCache[static_cast<std::size_t>(gid)];
}

CFontProgram::COutline* CFontProgram::KeepOutline(int gid, std::unique_ptr<COutline>& slot,
                                                  std::unique_ptr<COutline> outline) {
    // A glyph without a drawing takes no room that a held outline needs.
    if (outline == nullptr) return nullptr;
    if (m_nKept < kKeptOutlines) {
        m_aKeptOutlines[m_nKept++] = gid;
    } else {
        int& oldest = m_aKeptOutlines[m_nNextKept];
        m_aOutlineCache[static_cast<std::size_t>(oldest)].reset();
        oldest = gid;
        m_nNextKept = (m_nNextKept + 1) % kKeptOutlines;
    }
    slot = std::move(outline);
    return slot.get();
}

void CFontProgram::DropOutlines() {
    m_aOutlineCache = decltype(m_aOutlineCache)();
    m_nKept = m_nNextKept = 0;
}

bool CFontProgram::SetEncoding(const char** names) {
    if (m_aEncodingCache.empty()) ResizeCache(m_aEncodingCache, kEncodingSize, "");
    return OnSetEncoding(names);
}

unsigned char* CFontProgram::GetGIDSet() {
    if (m_aGIDSet.empty()) {
        const int count = OnGetGlyphCount();
        if (count <= 0) return nullptr;
        ResizeCache(m_aGIDSet, static_cast<std::size_t>(count));
    }
    return m_aGIDSet.data();
}

const char* CFontProgram::GetPrefix(const std::function<bool(const char* tag)>& isTaken) {
    if (m_aGIDSet.empty()) return nullptr;
    unsigned long value = FoldGlyphSet(m_aGIDSet);
    SpellTag(value, m_szPrefix);
    // Different subsets of one font must carry different tags; the tag space
    // bounds the search.
    for (unsigned long tries = 1; isTaken && isTaken(m_szPrefix) && tries < kTagCount; ++tries) {
        value = (value + 1) % kTagCount;
        SpellTag(value, m_szPrefix);
    }
    return m_szPrefix;
}

bool CFontProgram::OnGetCpr(unsigned int* ranges) {
    CCodeRanges unicodeToGlyph, glyphToUnicode;
    OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode);
    ranges[0] = ranges[1] = 0;
    const TOs2CprRange* const end = g_Os2CprMap + g_nOs2CprMaps;
    for (int i = 0; i < unicodeToGlyph.GetCount(); ++i) {
        const CCodeRange& range = unicodeToGlyph[i];
        // Each page covers a run of code points: jump from run to run instead
        // of searching every code point of a long range.
        for (unsigned int c = range.m_first; c <= range.m_last;) {
            const TOs2CprRange* page = std::upper_bound(
                g_Os2CprMap, end, c,
                [](unsigned int code, const TOs2CprRange& entry) { return code < entry.m_first; });
            if (page != g_Os2CprMap && c <= page[-1].m_last) {
                ranges[0] |= page[-1].m_codePages;
                c = static_cast<unsigned int>(page[-1].m_last) + 1;
            } else {
                c = page != end ? static_cast<unsigned int>(page->m_first) : range.m_last + 1U;
            }
        }
    }
    return true;
}

int CFontProgram::OnMerge(CFontProgram* other, int flags) {
    const int result = OnDoMerge(other, flags);
    if (result == 1) {
        // The glyph count changed: the per-glyph caches are built anew.
        m_aWidthCache = {};
        m_aCharsetCache = {};
        m_aGIDToUnicodeCache = {};
    }
    return result;
}

double CFontProgram::GetAvgWidth() {
    const int count = OnGetGlyphCount();
    const double* widths = count > 0 ? OnGetWidths() : nullptr;
    if (widths == nullptr) return 0;
    double sum = 0;
    for (int gid = 0; gid < count; ++gid) sum += widths[gid];
    return sum / count;
}

double CFontProgram::GetMaxWidth() {
    const int count = OnGetGlyphCount();
    const double* widths = count > 0 ? OnGetWidths() : nullptr;
    double widest = 0;
    for (int gid = 0; widths != nullptr && gid < count; ++gid) widest = std::max(widest, widths[gid]);
    return widest;
}

bool CFontProgramTrueType::CanRead(ZAZ::CBufferedInputStream* stream, long long position) {
    unsigned char tag[4];
    if (stream == nullptr || !stream->Seek(position) || !ReadHeader(stream, tag, 4)) return false;
    const unsigned long value =
        (static_cast<unsigned long>(tag[0]) << 24) | (tag[1] << 16) | (tag[2] << 8) | tag[3];
    return value == 0x00010000UL || value == 0x74727565UL /* true */ || value == 0x74746366UL /* ttcf */;
}

bool CFontProgramType1::CanRead(ZAZ::CBufferedInputStream* stream) {
    unsigned char start[2];
    if (stream == nullptr || !stream->Reset() || !ReadHeader(stream, start, 2)) return false;
    return (start[0] == '%' && start[1] == '!') || (start[0] == 0x80 && start[1] == 0x01);
}

bool CFontProgramType1C::CanRead(ZAZ::CBufferedInputStream* stream) {
    unsigned char header[4];
    if (stream == nullptr || !stream->Reset() || !ReadHeader(stream, header, 4)) return false;
    // A header longer than four bytes only moves the Name INDEX on.
    return header[2] >= 4 && header[3] >= 1 && header[3] <= 4;
}

}  // namespace PDF
