#include "zidive/font/pdfcompoundfont.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "font/pdfembeddedfontbuilder.h"
#include "font/pdfnewfontobjects.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/object/pdfos2codepages.h"

namespace PDF {
namespace {

using NewFontObjects::NewFlateStream;
using NewFontObjects::NewInteger;
using NewFontObjects::NewName;

constexpr int kSimpleCodes = 256;
// Codes below are control codes: a code-page font starts at the space.
constexpr int kFirstCode = 32;
constexpr unsigned short kSpace = 0x20;
constexpr unsigned short kFirstNonAscii = 0x80;
constexpr const char* kIdentityCMap = "Identity-H";

struct TSimplePage {
    int key;
    const unsigned short* glyphs;  // indices into g_szGlyph by code
};
const TSimplePage kSimplePages[] = {
    {874, g_iCP874},   {1250, g_iCP1250}, {1251, g_iCP1251},
    {1253, g_iCP1253}, {1254, g_iCP1254}, {1255, g_iCP1255},
    {1256, g_iCP1256}, {1257, g_iCP1257}, {CCompoundFont::kSymbols, g_iStdSymbolsEncoding},
};

struct TCIDPage {
    int key;
    const char* cmap;
};
const TCIDPage kCIDPages[] = {
    {932, "UniJIS-UCS2-H"},
    {936, "UniGB-UCS2-H"},
    {949, "UniKS-UCS2-H"},
    {950, "UniCNS-UCS2-H"},
};

// Code pages by the bits of OS/2 ulCodePageRange1, in the order they are
// preferred.
struct TCodePageBit {
    unsigned int bit;
    int codePage;
};
const TCodePageBit kSimplePageBits[] = {
    {0, 1252}, {1, 1250}, {2, 1251}, {3, 1253}, {4, 1254},
    {5, 1255}, {6, 1256}, {7, 1257}, {16, 874}, {24, CCompoundFont::kSymbols},
};
const TCodePageBit kEastAsianPageBits[] = {{17, 932}, {18, 936}, {19, 949}, {20, 950}};

// The code page of the first bit of mask in the order of bits; 0 for none.
template <std::size_t N>
int FirstPage(unsigned int mask, const TCodePageBit (&bits)[N]) {
    for (const TCodePageBit& entry : bits)
        if ((mask & (1U << entry.bit)) != 0) return entry.codePage;
    return 0;
}

bool IsPDFA1(const CCompliance& compliance) {
    return compliance.IsPDFA() && compliance.GetPart() == 1;
}

// The code pages that hold a character, as ulCodePageRange1 bits.
unsigned int PagesOf(unsigned short character) {
    const TOs2CprRange* const end = g_Os2CprMap + g_nOs2CprMaps;
    const TOs2CprRange* range = std::upper_bound(
        g_Os2CprMap, end, character,
        [](unsigned short value, const TOs2CprRange& entry) { return value < entry.m_first; });
    return range != g_Os2CprMap && character <= range[-1].m_last ? range[-1].m_codePages : 0;
}

// The name WinAnsiEncoding gives a code, ".notdef" for none.
std::string_view WinAnsiName(int code) {
    const char* name = CEncoding::m_winansi.Decode(code);
    return name != nullptr && *name != '\0' ? name : ".notdef";
}

bool IsGlyphName(const char* name) {
    return name != nullptr && *name != '\0' && std::string_view(name) != ".notdef";
}

}  // namespace

CCompoundFont::CCompoundFont(CFont* first, int firstKey, ZAZ::IBasicStream<unsigned char>* stream,
                             const unsigned short* fontName, std::unique_ptr<CFontProgram> program)
    : m_pStream(stream), m_pFirstFont(first), m_pProgram(std::move(program)) {
    for (const unsigned short* unit = fontName; unit != nullptr && *unit != 0; ++unit)
        m_fontName.push_back(*unit);
    if (!m_fontName.empty()) m_fontName.push_back(0);
    if (first != nullptr && first->GetDocument() != nullptr)
        m_compliance = first->GetDocument()->GetCompliance();
    unsigned int ranges[2] = {};
    m_codePages = m_pProgram != nullptr && m_pProgram->OnGetCpr(ranges) && ranges[0] != 0 ? ranges[0] : ~0U;
    if (first != nullptr) Register(firstKey, first);
}

CCompoundFont::~CCompoundFont() = default;

CCreator* CCompoundFont::GetCreator() const {
    return m_pFirstFont != nullptr ? dynamic_cast<CCreator*>(m_pFirstFont->GetDocument()) : nullptr;
}

const std::pair<int, CFont*>* CCompoundFont::Find(int key) const {
    const auto found =
        std::find_if(m_fonts.begin(), m_fonts.end(),
                     [key](const std::pair<int, CFont*>& entry) { return entry.first == key; });
    return found != m_fonts.end() ? &*found : nullptr;
}

void CCompoundFont::Register(int key, CFont* font) {
    m_fonts.emplace_back(key, font);
    if (font != nullptr) font->SetCompoundFont(this, key);
}

// A key that could not be made is remembered as such: the text output asks
// again for every character that needs it.
CFont* CCompoundFont::GetFont(int key) {
    if (const auto* entry = Find(key)) return entry->second;
    CCreator* creator = GetCreator();
    if (creator == nullptr) return nullptr;
    for (const TSimplePage& page : kSimplePages) {
        if (page.key != key) continue;
        CFont* font = m_pProgram != nullptr ? MakeSimpleFont(*creator, page.glyphs) : nullptr;
        Register(key, font);
        return font;
    }
    if (m_pStream == nullptr) return nullptr;
    const char* cmap = kIdentityCMap;
    int registered = kIdentity;
    // A PDF/A-1 document shows the East Asian code pages through the
    // Identity-H font too.
    for (const TCIDPage& page : kCIDPages) {
        if (page.key == key && !IsPDFA1(m_compliance)) {
            cmap = page.cmap;
            registered = key;
        }
    }
    if (registered == kIdentity) {
        if (const auto* entry = Find(kIdentity)) return entry->second;
    }
    CFont* font = MakeCIDFont(*creator, cmap);
    Register(registered, font);
    return font;
}

// WinAnsiEncoding with the code page's names where they differ, and the
// widths of the glyphs those names select.
CFont* CCompoundFont::MakeSimpleFont(CCreator& creator, const unsigned short* glyphs) {
    const char* names[kSimpleCodes];
    for (int code = 0; code < kSimpleCodes; ++code) names[code] = g_szGlyph[glyphs[code]];
    const double* advances = m_pProgram->OnGetWidths();
    // A broken character map may answer glyphs the program does not have.
    const int glyphCount = advances != nullptr ? m_pProgram->OnGetGlyphCount() : 0;
    const std::unique_ptr<unsigned short[]> codeToGlyph =
        m_pProgram->OnGetCIDToGIDMap(kSimpleCodes, false, names);
    const CObjectPtr differences(new CArrayObject());
    const CObjectPtr widths(new CArrayObject());
    int last = -2;
    for (int code = kFirstCode; code < kSimpleCodes; ++code) {
        if (IsGlyphName(names[code]) && WinAnsiName(code) != names[code]) {
            if (code != last + 1) differences->Add(NewInteger(code));
            differences->Add(NewName(names[code]));
            last = code;
        }
        const int glyph = codeToGlyph != nullptr ? codeToGlyph[code] : 0;
        widths->Add(NewInteger(
            glyph >= 1 && glyph < glyphCount ? CEmbeddedFontBuilder::Rounded(advances[glyph]) : 0));
    }
    const CObjectPtr encoding(new CDictionaryObject());
    encoding->AddEntry("Type", NewName("Encoding"));
    encoding->AddEntry("BaseEncoding", NewName("WinAnsiEncoding"));
    encoding->AddEntry("Differences", differences);

    const CObjectPtr& first = *m_pFirstFont;
    const CObjectPtr dictionary = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    if (first == nullptr || dictionary == nullptr) return nullptr;
    // A PDF/A-1 document names the code pages' fonts Type 1, without
    // ToUnicode.
    const bool trueType = !IsPDFA1(m_compliance);
    dictionary->AddEntry("Type", NewName("Font"));
    dictionary->AddEntry("Subtype", NewName(trueType ? "TrueType" : "Type1"));
    dictionary->AddEntry("BaseFont", first->GetEntry("BaseFont"));
    dictionary->AddEntry("FirstChar", NewInteger(kFirstCode));
    dictionary->AddEntry("LastChar", NewInteger(kSimpleCodes - 1));
    dictionary->AddEntry("Widths", widths);
    dictionary->AddEntry("FontDescriptor", first->GetEntry("FontDescriptor"));
    dictionary->AddEntry("Encoding", encoding);
    CFont* font = CFont::Create(&creator, dictionary);
    if (font != nullptr && trueType && font->GetEncoding() != nullptr) {
        const CToUnicode* map = font->CreateToUnicode();
        const unsigned short* name = font->GetBaseFont();
        const CObjectPtr toUnicode =
            map == nullptr ? CObjectPtr()
                           : NewFlateStream(creator.GetFile(), [&](ZAZ::IBasicStream<unsigned char>* out) {
                                 return map->WriteToUnicode(out, name, nullptr, kSimpleCodes, true);
                             });
        if (toUnicode != nullptr) dictionary->AddEntry("ToUnicode", toUnicode);
    }
    if (first->IsLocked())
        dictionary->Lock();
    else
        dictionary->Store(true);
    return font;
}

// Made by the creator, which lists it for the end of the document when it
// is embedded: the Identity-H font embeds the glyphs text uses.
CFont* CCompoundFont::MakeCIDFont(CCreator& creator, const char* cmap) {
    const bool identity = std::strcmp(cmap, kIdentityCMap) == 0;
    return creator.CreateEmbeddedFont(m_pStream.Get(), m_fontName.empty() ? nullptr : m_fontName.data(), cmap,
                                      true, identity);
}

int CCompoundFont::GetCodePage(unsigned short character, int current) const {
    if ((current != kIdentity && character == kSpace) || (current > 0 && character < kFirstNonAscii))
        return current;
    const unsigned int pages = PagesOf(character);
    if (const int page = FirstPage(pages, kSimplePageBits); page != 0) return page;
    if (IsPDFA1(m_compliance)) return kIdentity;
    return FirstPage(pages & m_codePages, kEastAsianPageBits);
}

bool CCompoundFont::UnlockAndStore() {
    CCreator* creator = GetCreator();
    for (const auto& [key, font] : m_fonts) {
        if (font == nullptr || font->IsCID()) continue;
        const CObjectPtr& dictionary = *font;
        if (dictionary == nullptr || !dictionary->IsLocked()) continue;
        // Stored whether text used it or not: a page may name a font that
        // only a width query made.
        if (creator != nullptr) creator->FinalizeSimpleFont(font);
        dictionary->Unlock();
        if (!dictionary->Store(true)) return false;
    }
    return true;
}

}  // namespace PDF
