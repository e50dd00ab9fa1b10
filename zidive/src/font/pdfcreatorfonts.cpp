// The creating document's fonts made from font files and installed fonts:
// the request and its cache, the font program read and prepared, the font
// descriptor, and the simple branch with its code-page files. Declared with
// the creator, whose layer sits below the fonts, and defined here; the
// composite branch is in pdfcreatorcidfonts.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "font/pdfembeddedfontbuilder.h"
#include "font/pdfnewfontobjects.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

using NewFontObjects::NewInteger;
using NewFontObjects::NewName;
using NewFontObjects::NewReal;

constexpr TPDFErrorCode kUnreadableProgram = 0x8A1A0001;
// Font files are read in blocks of this size for their digest.
constexpr unsigned long kDigestBlockSize = 65536;
// Base font names are held in 255 UTF-16 units at most.
constexpr std::size_t kMaxBaseFontUnits = 255;
constexpr int kSimpleCodes = 256;
// The code page of WinAnsiEncoding.
constexpr int kFirstCodePage = 1252;
// A code-page line is read in up to 1023 bytes; the rest of a longer one
// is read as further lines.
constexpr int kCodePageLineBytes = 1024;
// The file name of a code page, its encoding name and ".txt", is limited so.
constexpr std::size_t kMaxCodePageFileName = 255;
// Codes below are control codes, never listed in Differences.
constexpr int kFirstDifferenceCode = 32;

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4U]);
        text.push_back(kDigits[bytes[i] & 0xFU]);
    }
    return text;
}

// The MD5 digest of the whole stream in upper-case hexadecimal; empty when
// the stream cannot be reset or a read fails, since the digest of what came
// before a read error would key the request as another file.
std::string StreamDigest(ZAZ::IBasicStream<unsigned char>* stream) {
    ZAZ::CHashMD5 md5;
    if (!stream->Reset() || !md5.BeginHash()) return {};
    std::vector<unsigned char> block(kDigestBlockSize);
    for (long got; (got = stream->Read2(block.data(), kDigestBlockSize)) != 0;)
        if (got < 0 || !md5.ContinueHash(block.data(), static_cast<std::size_t>(got))) return {};
    unsigned char digest[16];
    if (md5.GetHashSize() != sizeof digest || !md5.EndHash(digest)) return {};
    return Hex(digest, sizeof digest);
}

std::string UTF8(const unsigned short* text) {
    CNameObject name(text);
    return name.GetName() != nullptr ? name.GetName() : "";
}

void ReportTo(CFile* file, TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(file, new CError(code, 0));
}

// A code-page file name reaches no other folder and no hidden file: the
// encoding name comes from the caller, and the file is read as it names it.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.size() + 4 <= kMaxCodePageFileName;
}

// The font's own glyph name for a Unicode value, by binary search.
const char* OwnGlyphName(const CUnicodeToGlyphNameMap& map, unsigned short unicode) {
    const CUnicodeToGlyphNameMap::TEntry* begin = map.m_entries.get();
    const auto* end = begin + map.m_nEntries;
    const auto* found = std::lower_bound(
        begin, end, unicode, [](const CUnicodeToGlyphNameMap::TEntry& entry, unsigned short wanted) {
            return entry.unicode < wanted;
        });
    return found != end && found->unicode == unicode ? found->glyph : nullptr;
}

}  // namespace

int CEmbeddedFontBuilder::Rounded(double width) {
    const double rounded = std::trunc(width + 0.5);
    if (!(rounded > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return rounded < std::numeric_limits<int>::max() ? static_cast<int>(rounded)
                                                     : std::numeric_limits<int>::max();
}

CFont* CCreator::CreateEmbeddedFont(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* faceName,
                                    const char* encoding, bool subset, bool embed) {
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid() || encoding == nullptr || GetFile() == nullptr)
        return nullptr;
    const std::string digest = StreamDigest(stream);
    if (digest.empty()) return nullptr;
    const std::string key = digest + "-" + (faceName != nullptr ? UTF8(faceName) : "none") + "-" + encoding +
                            "-" + (subset ? "1" : "0") + "-" + (embed ? "1" : "0");
    if (const auto found = m_mapFonts.find(key); found != m_mapFonts.end()) return found->second;
    return CEmbeddedFontBuilder(*this, encoding, subset, embed).Build(stream, faceName, digest, key);
}

// Keyed by the font's path or data as well as its name: fonts without a
// name, or of one name in two files, are different fonts.
CFont* CCreator::CreateEmbeddedFont(CInstalledFont* font, const char* encoding, bool subset, bool embed) {
    if (font == nullptr || encoding == nullptr) return nullptr;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream;
    std::string source;
    if (!font->m_path.empty()) {
        source = static_cast<const char*>(font->m_path);
    } else if (!font->m_program.empty()) {
        stream = new ZAZ::CMemoryStream(font->m_program.data(),
                                        static_cast<unsigned long>(font->m_program.size()));
        source = "data:" + StreamDigest(stream.Get());
    } else {
        return nullptr;
    }
    const std::string key = "installed-" + (font->m_name.empty() ? std::string("none") : UTF8(font->m_name)) +
                            "-" + source + "-" + encoding + "-" + (subset ? "1" : "0") + "-" +
                            (embed ? "1" : "0");
    if (const auto found = m_mapFonts.find(key); found != m_mapFonts.end()) return found->second;
    if (stream == nullptr) stream = new ZAZ::CFileStream(source.c_str(), ZAZ::CFileStream::eRead, nullptr);
    CFont* made = CreateEmbeddedFont(
        stream.Get(), font->m_name.empty() ? nullptr : static_cast<const unsigned short*>(font->m_name),
        encoding, subset, embed);
    if (made != nullptr) m_mapFonts[key] = made;
    return made;
}

CFont* CEmbeddedFontBuilder::Build(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* faceName,
                                   const std::string& digest, const std::string& key) {
    m_pCMap = GetCMap(m_encoding);
    if (!ReadProgram(stream, faceName)) return nullptr;
    DeriveChoices();
    bool madeDescriptor = false;
    const CObjectPtr descriptor = Descriptor(digest, madeDescriptor);
    if (descriptor == nullptr) return nullptr;
    const CObjectPtr dictionary = m_bComposite ? CompositeFont(descriptor) : SimpleFont(descriptor);
    if (dictionary == nullptr) return nullptr;
    CFont* font = CFont::Create(&m_creator, dictionary);
    if (font == nullptr) return nullptr;
    m_creator.m_mapFonts[key] = font;
    if (madeDescriptor && !m_bEmbedded)
        m_creator.m_mapSharedDescriptors[m_descriptorKey] = font->GetFontDescriptor();
    if (m_bComposite) FillToUnicode(font);
    if (m_bEmbedded) Embed(font);
    if (!m_bDeferred) {
        dictionary->Store(true);
    } else {
        // Text output marks what it shows in a locked font; the creator
        // completes and stores it when the document ends.
        m_creator.m_aFontsToFinalize.push_back(font);
        dictionary->Lock();
    }
    // A TrueType program shown without embedding serves the characters of
    // every code page through further fonts, made from the same file when
    // text needs them; the first font is that of code page 1252.
    if (m_bTrueType && !m_bEmbedded && !m_bComposite)
        new CCompoundFont(font, kFirstCodePage, stream, faceName, std::move(m_pProgram));
    return font;
}

bool CEmbeddedFontBuilder::ReadProgram(ZAZ::IBasicStream<unsigned char>* stream,
                                       const unsigned short* faceName) {
    try {
        m_pProgram.reset(
            CFontProgram::Create(ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(stream), faceName, false));
        if (m_pProgram != nullptr) {
            m_pProgram->OnPrepareInstalledFontForPdf();
            if (auto* openType = dynamic_cast<CFontProgramOpenType*>(m_pProgram.get())) {
                std::unique_ptr<CFontProgram> converted(openType->ConvertToCFForTTF());
                m_pOpenType = std::move(m_pProgram);
                m_pProgram = std::move(converted);
            }
        }
        m_pNaming = m_pOpenType != nullptr ? m_pOpenType.get() : m_pProgram.get();
        auto* cff = dynamic_cast<CFontProgramType1C*>(m_pProgram.get());
        if (cff != nullptr && !cff->OnIsCID() && m_pCMap != nullptr) {
            // The glyph names give the Unicode values, which a CID-keyed
            // font no longer has: they are taken first.
            m_pNaming->OnGetGIDToUnicodeMap();
            // Refused when its glyphs together run too long.
            if (!cff->m_cff.ConvertToCID(nullptr)) m_pProgram.reset();
        }
        if (m_pProgram != nullptr) {
            m_nGlyphs = m_pProgram->OnGetGlyphCount();
            m_pWidths = m_pProgram->OnGetWidths();
        }
    } catch (const ZAZ::CError*) {
        m_pProgram.reset();
    }
    // The default width is glyph 0's: a program without glyphs or widths
    // gives no font.
    if (m_pProgram == nullptr || m_nGlyphs < 1 || m_pWidths == nullptr) {
        ReportTo(m_creator.GetFile(), kUnreadableProgram);
        return false;
    }
    m_nDefaultWidth = Rounded(m_pWidths[0]);
    const unsigned short* name = m_pNaming->OnGetBaseFont();
    for (std::size_t i = 0; name != nullptr && name[i] != 0 && i < kMaxBaseFontUnits; ++i)
        m_baseFont.push_back(name[i]);
    m_baseFont.push_back(0);
    return true;
}

void CEmbeddedFontBuilder::DeriveChoices() {
    const bool cidKeyable = m_pProgram->OnIsCID() && m_pCMap != nullptr;
    const bool identity = m_pCMap != nullptr && std::string_view(m_pCMap->m_name).starts_with("Identity-");
    m_bTrueType = m_pProgram->OnGetType() == 2;
    m_bSymbolic = (m_pProgram->OnGetFlags() & CFontProgram::kFlagSymbolic) != 0;
    if (!m_pProgram->OnIsCID()) {
        m_encoding = "WinAnsiEncoding";
        m_pCMap = nullptr;
    }
    if (m_bEmbed) {
        m_bComposite = cidKeyable;
        m_bEmbedded = true;
        m_bEffectiveSubset = m_bDeferred = m_bSubset;
    } else if (m_bTrueType && m_bSymbolic) {
        // Shown through its own codes only when embedded, whole-glyph
        // identity being the one encoding such a program serves.
        m_pCMap = GetCMap("Identity-H");
        m_bComposite = m_bEmbedded = m_bEffectiveSubset = m_bDeferred = true;
    } else if (cidKeyable) {
        m_bComposite = true;
        m_bEmbedded = m_bEffectiveSubset = m_bDeferred = identity;
    } else {
        m_pCMap = nullptr;
        m_bDeferred = m_bSubset;
    }
}

CObjectPtr CEmbeddedFontBuilder::NewDictionary() {
    CFile* file = m_creator.GetFile();
    return file->CreateObject(0, 0, m_creator.GetObjStmCategory(CDocument::eObjStmResource));
}

CObjectPtr CEmbeddedFontBuilder::Descriptor(const std::string& digest, bool& made) {
    const char* kind = !m_bEmbedded ? "x" : m_bComposite ? "emb-cid" : "emb-spl";
    m_descriptorKey =
        digest + "-" + UTF8(m_baseFont.data()) + "-" + kind + "-" + (m_bEffectiveSubset ? "1" : "0");
    if (const auto found = m_creator.m_mapSharedDescriptors.find(m_descriptorKey);
        found != m_creator.m_mapSharedDescriptors.end())
        return *found->second;
    const CObjectPtr descriptor = NewDictionary();
    if (descriptor == nullptr) return {};
    NewFontObjects::AddProgramMetrics(descriptor, *m_pNaming, m_baseFont.data(), m_pProgram->OnGetFlags());
    if (!m_bComposite && m_nDefaultWidth != 0)
        descriptor->AddEntry("MissingWidth", NewInteger(m_nDefaultWidth));
    if (m_bEmbedded) {
        // Its data and Subtype are written when the program is encoded.
        const CObjectPtr fontFile = m_creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
        if (fontFile == nullptr) return {};
        fontFile->GetEncodeFilter(nullptr, CObjectPtr());
        const int type = m_pProgram->OnGetType();
        descriptor->AddEntry(type == 1 ? "FontFile" : type == 2 ? "FontFile2" : "FontFile3", fontFile);
    }
    made = true;
    return descriptor;
}

// ------------------------------------------------------------- simple font

CObjectPtr CEmbeddedFontBuilder::SimpleFont(const CObjectPtr& descriptor) {
    const char* names[kSimpleCodes] = {};
    CObjectPtr encoding;
    if (!m_bSymbolic) {
        const char* const* winAnsi = CEncoding::m_winansi.GetEncoding();
        std::copy(winAnsi, winAnsi + kSimpleCodes, names);
        encoding = ReadCodePage(names) ? Differences(names) : NewName("WinAnsiEncoding");
    }
    const std::unique_ptr<unsigned short[]> codeToGlyph =
        m_pProgram->OnGetCIDToGIDMap(kSimpleCodes, m_bSymbolic, m_bSymbolic ? nullptr : names);
    const CObjectPtr widths(new CArrayObject());
    for (int code = 0; code < kSimpleCodes; ++code) {
        const int glyph = codeToGlyph != nullptr ? codeToGlyph[code] : m_nGlyphs;
        widths->Add(NewInteger(glyph < m_nGlyphs ? Rounded(m_pWidths[glyph]) : m_nDefaultWidth));
    }
    if (m_bEmbedded && !m_bDeferred) SubsetToCodes(codeToGlyph.get());

    const CObjectPtr font = NewDictionary();
    if (font == nullptr) return {};
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName(m_bTrueType ? "TrueType" : "Type1"));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(m_baseFont.data())));
    font->AddEntry("FontDescriptor", descriptor);
    if (encoding != nullptr) font->AddEntry("Encoding", encoding);
    font->AddEntry("FirstChar", NewInteger(0));
    font->AddEntry("LastChar", NewInteger(kSimpleCodes - 1));
    font->AddEntry("Widths", widths);
    return font;
}

// The glyphs the 256 codes show are kept. A symbolic font's codes are
// mapped by its own character map, as for its widths: its glyph names are
// not those of WinAnsiEncoding.
void CEmbeddedFontBuilder::SubsetToCodes(const unsigned short* codeToGlyph) {
    unsigned char* used = m_pProgram->GetGIDSet();
    if (used == nullptr || codeToGlyph == nullptr) return;
    for (int code = 0; code < kSimpleCodes; ++code)
        if (codeToGlyph[code] < m_nGlyphs) used[codeToGlyph[code]] = 1;
    if (m_pProgram->OnPrepareSubsetting()) m_pProgram->OnDoSubsetting(m_bSymbolic ? 4 : 2);
}

bool CEmbeddedFontBuilder::ReadCodePage(const char** names) {
    if (std::strcmp(m_encoding, "WinAnsiEncoding") == 0) return false;
    if (!IsPlainFileName(m_encoding)) {
        CVRN_LOG_ERROR(
            ZAZ::Logging::sz_Zidive,
            "Code-page file names are plain file names: {} is not, the font keeps WinAnsiEncoding.",
            m_encoding);
        return false;
    }
    const std::string path = std::string(m_encoding) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot open codepage file %s.\n", m_encoding);
        return false;
    }
    // The font's own names, when it has names and Unicode values for them.
    const unsigned short* unicodes = m_pNaming->OnGetGIDToUnicodeMap();
    const char* const* glyphs = m_pNaming->OnGetCharset();
    const CUnicodeToGlyphNameMap own(
        unicodes != nullptr && glyphs != nullptr ? m_pNaming->OnGetGlyphCount() : 0, unicodes,
        const_cast<const char**>(glyphs));
    const CUnicodeToGlyphMap& standard = g_unicodetoglyphmap.Load();
    char line[kCodePageLineBytes];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned code = 0, unicode = 0;
        if (std::sscanf(line, "0x%02X 0x%04X", &code, &unicode) != 2 || code > 0xFF) continue;
        const auto value = static_cast<unsigned short>(unicode);
        const char* name = own.m_nEntries > 0 ? OwnGlyphName(own, value) : nullptr;
        if (name == nullptr) name = standard.GetGlyphName(value);
        if (name == nullptr) name = ".notdef";
        const char* entry = names[code];
        if (entry == nullptr || *entry == '\0' || GlyphListUnicode(entry) != value) names[code] = name;
    }
    std::fclose(file);
    return true;
}

CObjectPtr CEmbeddedFontBuilder::Differences(const char* const* names) const {
    const char* const* winAnsi = CEncoding::m_winansi.GetEncoding();
    const CObjectPtr differences(new CArrayObject());
    bool inRun = false;
    for (int code = kFirstDifferenceCode; code < kSimpleCodes; ++code) {
        const bool differs = std::strcmp(names[code] != nullptr ? names[code] : "", winAnsi[code]) != 0;
        if (differs && !inRun) differences->Add(NewInteger(code));
        if (differs) differences->Add(NewName(names[code]));
        inRun = differs;
    }
    const CObjectPtr encoding(new CDictionaryObject());
    encoding->AddEntry("Type", NewName("Encoding"));
    encoding->AddEntry("BaseEncoding", NewName("WinAnsiEncoding"));
    encoding->AddEntry("Differences", differences);
    return encoding;
}

// --------------------------------------------------------------- embedding

// Written at once unless completion waits for the end of the document: the
// composite font whole (not subset), a simple font as subset to its codes.
void CEmbeddedFontBuilder::Embed(CFont* font) {
    CFontFile* fontFile = font->GetFontFile();
    if (fontFile == nullptr) return;
    fontFile->SetFontProgram(m_pProgram.release());
    if (m_bDeferred) return;
    const int mode = m_bComposite ? 1 : m_bSymbolic ? 4 : 2;
    if (!fontFile->EncodeFontProgram(mode, "FlateDecode"))
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The program of font {} could not be written.",
                       UTF8(m_baseFont.data()));
}

}  // namespace PDF
