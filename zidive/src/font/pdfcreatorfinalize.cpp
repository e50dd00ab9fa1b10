// The completion of the fonts a creating document made to wait for the end of
// the document: what text marked in them becomes the subset of their
// programs, their widths, encodings and ToUnicode maps, and for PDF/A-1 the
// CharSet or CIDSet. Declared with the creator, whose layer sits below the
// fonts, and defined here.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "font/pdfembeddedfontbuilder.h"
#include "font/pdfnewfontobjects.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using NewFontObjects::NewFlateStream;
using NewFontObjects::NewInteger;
using NewFontObjects::NewName;

constexpr int kSimpleCodes = 256;
constexpr unsigned short kSpace = 0x20;
// The range of a simple font that text never used: the space alone.
constexpr int kUnusedFontCode = 32;
// Subsetting modes of the programs.
constexpr int kModeCID = 1;
constexpr int kModeSimple = 2;
constexpr int kModeSymbolic = 4;

// A subset's name, in UTF-8 for the name objects and in UTF-16 (terminated)
// for the program and the ToUnicode maps; held whole, however long.
struct TSubsetName {
    std::string utf8;
    std::vector<unsigned short> utf16;
};

TSubsetName NameOf(std::string utf8) {
    TSubsetName name{std::move(utf8), {}};
    const unsigned long units = UTF8_to_UTF16(name.utf8.c_str(), static_cast<unsigned long>(-1), nullptr, 0);
    name.utf16.assign(std::max(units, 1UL), 0);
    if (units > 0) UTF8_to_UTF16(name.utf8.c_str(), static_cast<unsigned long>(-1), name.utf16.data(), units);
    return name;
}

TSubsetName NameOf(const ZAZ::CBasicString<unsigned short>& utf16) {
    const unsigned short* text = utf16;
    CNameObject name(text);
    TSubsetName result{name.GetName() != nullptr ? name.GetName() : "", {}};
    for (const unsigned short* unit = text; unit != nullptr && *unit != 0; ++unit)
        result.utf16.push_back(*unit);
    result.utf16.push_back(0);
    return result;
}

bool IsPDFA1(const CCompliance& compliance) {
    return compliance.IsPDFA() && compliance.GetPart() == 1;
}

std::unique_ptr<bool[]> UsedFlags(const unsigned char* used, int count) {
    auto flags = std::make_unique<bool[]>(static_cast<std::size_t>(std::max(count, 1)));
    for (int i = 0; i < count; ++i) flags[static_cast<std::size_t>(i)] = used[i] != 0;
    return flags;
}

// The code the font's Unicode map (its encoding where the map has none) gives
// the space; -1 for none.
int SpaceCode(CFont& font) {
    const IToUnicode* map = font.GetToUnicode();
    return map != nullptr ? map->Encode(kSpace) : -1;
}

// The font's FontName without subset tag: the descriptor's, else the base
// font name's.
std::string PlainFontName(CFont& font) {
    CFontDescriptor* descriptor = font.GetFontDescriptor();
    const CObjectPtr name = descriptor != nullptr ? (*descriptor)->GetEntry("FontName") : CObjectPtr();
    if (name != nullptr && name->IsName() && name->GetName() != nullptr) return name->GetName();
    return NameOf(font.GetBaseFont()).utf8;
}

// Differences cut to the used codes: an integer sets the current code, a
// name is kept when its code is used, written after its code unless it
// follows the last kept name. Names at code 0 or before are dropped without
// advancing; a code beyond the used set counts as unused.
CObjectPtr CutDifferences(const CObjectPtr& differences, const unsigned char* used, int count) {
    const CObjectPtr cut(new CArrayObject());
    long long code = 0;
    long long lastWritten = -1;
    for (int i = 0; i < differences->GetSize(); ++i) {
        const CObjectPtr element = differences->GetAt(i);
        if (element == nullptr) continue;
        if (element->IsInteger()) {
            code = element->Tell();
            continue;
        }
        if (!element->IsName() || code <= 0) continue;
        if (code < count && used[code] != 0) {
            if (code != lastWritten + 1 || lastWritten < 0) cut->Add(NewInteger(static_cast<int>(code)));
            cut->Add(element);
            lastWritten = code;
        }
        ++code;
    }
    return cut;
}

void CutEncoding(const CObjectPtr& font, const unsigned char* used, int count) {
    const CObjectPtr encoding = font->GetEntry("Encoding");
    if (encoding == nullptr || !encoding->IsDictionary()) return;
    const CObjectPtr differences = encoding->GetEntry("Differences");
    if (differences == nullptr || !differences->IsArray()) return;
    const CObjectPtr cut = CutDifferences(differences, used, count);
    if (cut->GetSize() > 0) {
        encoding->AddEntry("Differences", cut);
        return;
    }
    const CObjectPtr base = encoding->GetEntry("BaseEncoding");
    if (base != nullptr)
        font->AddEntry("Encoding", base);
    else
        font->DeleteEntry("Encoding");
}

// "/A/B/space": the names of the program's glyphs but .notdef.
CObjectPtr CharSet(CFontProgram& program) {
    const char* const* names = program.OnGetCharset();
    std::string text;
    for (int glyph = 0; names != nullptr && glyph < program.OnGetGlyphCount(); ++glyph) {
        const char* name = names[glyph];
        if (name != nullptr && *name != '\0' && std::string_view(name) != ".notdef")
            text += std::string("/") + name;
    }
    return CObjectPtr(new CStringObject(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size())));
}

// The W array of the used indexes: runs of consecutive used indexes whose
// widths differ from dw, [start [w ...] ...].
CObjectPtr WidthRuns(const unsigned char* used, const double* widths, int count, int dw) {
    const CObjectPtr runs(new CArrayObject());
    CObjectPtr run;
    int start = 0;
    const auto close = [&]() {
        if (run == nullptr) return;
        runs->Add(NewInteger(start));
        runs->Add(run);
        run = nullptr;
    };
    for (int index = 0; index < count; ++index) {
        const int width = used[index] != 0 ? CEmbeddedFontBuilder::Rounded(widths[index]) : dw;
        if (used[index] == 0 || width == dw) {
            close();
            continue;
        }
        if (run == nullptr) {
            run = new CArrayObject();
            start = index;
        }
        run->Add(NewInteger(width));
    }
    close();
    return runs;
}

// The CIDSet bytes of the CIDs below cidCount whose glyphs, through the
// font's CID-to-glyph map (the identity without one), the used set holds.
std::string CIDSetBits(const unsigned char* used, int glyphs, int cidCount, const unsigned short* cidToGlyph,
                       int mapCount) {
    std::string bits(static_cast<std::size_t>((std::max(cidCount, 0) + 7) / 8), '\0');
    for (int cid = 0; cid < cidCount; ++cid) {
        const int glyph = cidToGlyph == nullptr ? cid : cid < mapCount ? cidToGlyph[cid] : glyphs;
        if (glyph < glyphs && used[glyph] != 0)
            bits[static_cast<std::size_t>(cid / 8)] |= static_cast<char>(0x80U >> (cid % 8));
    }
    return bits;
}

}  // namespace

const char* CCreator::SubsetTag(CFontProgram& program, const std::string& fontName) {
    program.GetGIDSet();
    program.OnPrepareSubsetting();
    std::unordered_set<std::string>& taken = m_mapSubsetTags[fontName];
    const char* tag =
        program.GetPrefix([&taken](const char* candidate) { return taken.count(candidate) > 0; });
    if (tag != nullptr) taken.insert(tag);
    return tag;
}

bool CCreator::FinalizeFonts() {
    for (CFont* font : m_aFontsToFinalize) {
        if (font->IsCID())
            FinalizeCIDFont(font);
        else
            FinalizeSimpleFont(font);
        const CObjectPtr& dictionary = *font;
        if (dictionary == nullptr) return false;
        dictionary->Unlock();
        if (!dictionary->Store(true)) return false;
    }
    // The code-page fonts of a compound font wait with its first font.
    std::unordered_set<CCompoundFont*> stored;
    for (CFont* font : m_aFontsToFinalize) {
        CCompoundFont* compound = font->GetCompoundFont();
        if (compound != nullptr && stored.insert(compound).second && !compound->UnlockAndStore())
            return false;
    }
    return true;
}

// ------------------------------------------------------------ naming

namespace {

// Names the font's descriptor and program after the subset tagged tag (null
// for none) of the font named plain; the name.
TSubsetName NameSubset(CFont& font, CFontProgram& program, const std::string& plain, const char* tag) {
    TSubsetName name = NameOf(tag != nullptr ? std::string(tag) + "+" + plain : plain);
    program.OnSetBaseFont(name.utf16.data());
    const CObjectPtr pdfName(new CNameObject(name.utf8.c_str()));
    if (CFontDescriptor* descriptor = font.GetFontDescriptor();
        descriptor != nullptr && *descriptor != nullptr)
        (*descriptor)->AddEntry("FontName", pdfName);
    return name;
}

}  // namespace

// ------------------------------------------------------------ simple fonts

namespace {

// Marks the space's code, and its glyph in the program, unless shown already
// or of width 0.
void KeepSpaceCode(CFont& font, CFontProgram* program, unsigned char* used, int count, const double* widths) {
    const int space = SpaceCode(font);
    if (space < 0 || space >= count || used[space] != 0 || widths == nullptr || widths[space] == 0) return;
    used[space] = 1;
    if (program == nullptr) return;
    const CEncoding* encoding = font.GetEncoding();
    const auto map = program->OnGetCIDToGIDMap(kSimpleCodes, font.IsSymbolic(),
                                               encoding != nullptr ? encoding->GetEncoding() : nullptr);
    const int glyph = map != nullptr ? map[space] : space;
    unsigned char* glyphs = program->GetGIDSet();
    if (glyphs != nullptr && glyph < program->OnGetGlyphCount()) glyphs[glyph] = 1;
}

// FirstChar, LastChar and Widths of the used codes 1 and up (of the space
// code alone when none is used); whether any is.
bool SetUsedRange(const CObjectPtr& font, const unsigned char* used, int count, const double* widths) {
    int first = 1;
    while (first < count && used[first] == 0) ++first;
    const bool any = first < count;
    int last = count - 1;
    while (any && used[last] == 0) --last;
    if (!any) first = last = kUnusedFontCode;
    const CObjectPtr array(new CArrayObject());
    for (int code = first; code <= last; ++code)
        array->Add(NewInteger(widths != nullptr ? CEmbeddedFontBuilder::Rounded(widths[code]) : 0));
    font->AddEntry("FirstChar", NewInteger(first));
    font->AddEntry("LastChar", NewInteger(last));
    font->AddEntry("Widths", array);
    return any;
}

// The font's ToUnicode map of the used codes, private-use values kept; the
// entry goes when the map cannot be written.
void WriteSimpleToUnicode(CFile* file, CFont& font, const TSubsetName& name, const unsigned char* used,
                          int count) {
    const CObjectPtr& dictionary = font;
    const std::unique_ptr<bool[]> flags = UsedFlags(used, count);
    CToUnicode* map = font.CreateToUnicode();
    const CObjectPtr stream =
        map == nullptr ? CObjectPtr() : NewFlateStream(file, [&](ZAZ::IBasicStream<unsigned char>* out) {
            return map->WriteToUnicode(out, name.utf16.data(), flags.get(), count, false);
        });
    if (stream != nullptr)
        dictionary->AddEntry("ToUnicode", stream);
    else
        dictionary->DeleteEntry("ToUnicode");
}

// Gives the used codes that the font's map leaves without text the Unicode
// value of their glyph in the program, before subsetting drops its codes.
void MapUsedCodesByProgram(CFont& font, CFontProgram& program, const unsigned char* used, int count) {
    CToUnicode* map = font.CreateToUnicode();
    const unsigned short* glyphs = font.GetToGIDMap();
    const unsigned short* unicodes = program.OnGetGIDToUnicodeMap();
    if (map == nullptr || glyphs == nullptr || unicodes == nullptr) return;
    unsigned short text[CToUnicode::kMaxTextLength];
    for (int code = 0; code < count; ++code) {
        if (used[code] == 0 || map->GetUnicodes(static_cast<unsigned short>(code), text, std::size(text)) > 0)
            continue;
        if (glyphs[code] < program.OnGetGlyphCount() && unicodes[glyphs[code]] != 0)
            map->AddUnicode(code, unicodes[glyphs[code]]);
    }
    map->Invert();
}

// The program cut to its glyph set and written compressed.
void EmbedSubset(CFont& font, CFontProgram& program, int mode) {
    program.OnDoSubsetting(mode);
    if (CFontFile* file = font.GetFontFile(); file != nullptr) file->EncodeFontProgram(mode, "FlateDecode");
}

}  // namespace

bool CCreator::FinalizeSimpleFont(CFont* font) {
    if (font == nullptr || *font == nullptr) return false;
    const CObjectPtr& dictionary = *font;
    CFontProgram* program = font->GetFontProgram();
    const int count = std::min(font->GetCIDCount(), kSimpleCodes);
    unsigned char* used = font->GetCIDSet();
    const double* widths = font->GetWidths();
    if (m_bKeepSpaceGlyph) KeepSpaceCode(*font, program, used, count, widths);
    TSubsetName name = NameOf(font->GetBaseFont());
    if (program != nullptr) {
        const std::string plain = PlainFontName(*font);
        name = NameSubset(*font, *program, plain, SubsetTag(*program, plain));
        dictionary->AddEntry("BaseFont", CObjectPtr(new CNameObject(name.utf8.c_str())));
    }
    const bool any = SetUsedRange(dictionary, used, count, widths);
    CutEncoding(dictionary, used, count);
    const bool toUnicode =
        dictionary->GetEntry("ToUnicode") != nullptr || (program != nullptr && font->IsSymbolic());
    if (program != nullptr) {
        if (toUnicode) MapUsedCodesByProgram(*font, *program, used, count);
        EmbedSubset(*font, *program, font->IsSymbolic() ? kModeSymbolic : kModeSimple);
        if (IsPDFA1(GetCompliance()) && program->OnGetType() != 2)
            (*font->GetFontDescriptor())->AddEntry("CharSet", CharSet(*program));
    }
    if (toUnicode) WriteSimpleToUnicode(GetFile(), *font, name, used, count);
    return any;
}

// -------------------------------------------------------------- CID fonts

namespace {

// The ToUnicode map of the used glyphs from the one-unit values of the font's
// own Unicode map, for a program whose glyphs carry no Unicode values of
// their own; glyphs the map leaves out get none (not the encoding's text).
// Private-use values that stand for the glyph number are kept only at level
// U.
CObjectPtr OwnToUnicode(CCreator& creator, CFont& font, const TSubsetName& name, const bool* used,
                        int count) {
    CToUnicode* map = font.CreateToUnicode();
    CCodeRanges ranges;
    if (map == nullptr) return {};
    map->Invert();
    if (!map->GetRanges(ranges)) return {};
    const CCompliance& compliance = creator.GetCompliance();
    const bool keepPrivateUse = compliance.IsPDFA() && compliance.GetLevel() == CCompliance::eLevelU;
    std::vector<unsigned short> values(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < ranges.GetCount(); ++i) {
        const CCodeRange& range = ranges[i];
        for (int key = range.m_first; key <= range.m_last && key < count; ++key) {
            const auto unicode = static_cast<unsigned short>(range.m_cid + (key - range.m_first));
            const bool privateUse = unicode == static_cast<unsigned short>(0xF000 + key) ||
                                    unicode == static_cast<unsigned short>(0xE000 + key);
            if (keepPrivateUse || !privateUse) values[static_cast<std::size_t>(key)] = unicode;
        }
    }
    return creator.CreateToUnicode(used, count, values.data(), true, true, name.utf16.data());
}

// The blocks of characters that share their glyphs with the unified
// ideographs they stand for: CJK and Kangxi radicals, and compatibility
// ideographs. A glyph reads as one of these only when it has no other.
bool IsRadicalOrCompatibility(unsigned short unicode) {
    return (unicode >= 0x2E80 && unicode <= 0x2FDF) || (unicode >= 0xF900 && unicode <= 0xFAFF);
}

// The Unicode value of each of count glyphs: the character text showed with
// it, else the program's value, a radical or compatibility value giving way
// to another character of the glyph. Empty when neither gives any.
std::vector<unsigned short> GlyphUnicodes(CFont& font, CFontProgram& program, int count) {
    std::vector<unsigned short> values;
    if (const unsigned short* unicodes = program.OnGetGIDToUnicodeMap()) {
        values.assign(unicodes, unicodes + count);
        CCodeRanges unicodeToGlyph, glyphToUnicode;
        if (program.OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode)) {
            for (int i = 0; i < unicodeToGlyph.GetCount(); ++i) {
                const CCodeRange& range = unicodeToGlyph[i];
                for (unsigned unicode = range.m_first; unicode <= range.m_last; ++unicode) {
                    const unsigned glyph = range.m_cid + (unicode - range.m_first);
                    if (glyph >= static_cast<unsigned>(count) ||
                        IsRadicalOrCompatibility(static_cast<unsigned short>(unicode)))
                        continue;
                    if (IsRadicalOrCompatibility(values[glyph]))
                        values[glyph] = static_cast<unsigned short>(unicode);
                }
            }
        }
    }
    const std::vector<unsigned short>& shown = font.GetShownCharacters();
    if (values.empty() && shown.empty()) return values;
    values.resize(static_cast<std::size_t>(count), 0);
    for (std::size_t glyph = 0; glyph < shown.size() && glyph < values.size(); ++glyph) {
        if (shown[glyph] != 0) values[glyph] = shown[glyph];
    }
    return values;
}

// The text of a used glyph that no character names: the bullet that text
// output draws for a character the font lacks reads as a replacement
// character, not as nothing.
constexpr unsigned short kReplacementCharacter = 0xFFFD;

// Gives the used glyphs without a value kReplacementCharacter, when some
// used glyph has one: values that name no used glyph give way to the font's
// own map.
void NameUnnamedGlyphs(std::vector<unsigned short>& unicodes, const bool* used) {
    bool named = false;
    for (std::size_t glyph = 0; glyph < unicodes.size(); ++glyph)
        named = named || (used[glyph] && unicodes[glyph] != 0);
    if (!named) return;
    for (std::size_t glyph = 0; glyph < unicodes.size(); ++glyph) {
        if (used[glyph] && unicodes[glyph] == 0) unicodes[glyph] = kReplacementCharacter;
    }
}

// The used glyphs' values (GlyphUnicodes), else from the font's own map.
CObjectPtr CIDToUnicode(CCreator& creator, CFont& font, CFontProgram& program, const TSubsetName& name,
                        const unsigned char* used, int count) {
    const std::unique_ptr<bool[]> flags = UsedFlags(used, count);
    std::vector<unsigned short> unicodes = GlyphUnicodes(font, program, count);
    NameUnnamedGlyphs(unicodes, flags.get());
    const CObjectPtr map = unicodes.empty() ? CObjectPtr()
                                            : creator.CreateToUnicode(flags.get(), count, unicodes.data(),
                                                                      true, true, name.utf16.data());
    return map != nullptr ? map : OwnToUnicode(creator, font, name, flags.get(), count);
}

}  // namespace

bool CCreator::FinalizeCIDFont(CFont* font) {
    if (font == nullptr || *font == nullptr) return false;
    const CObjectPtr& dictionary = *font;
    const CObjectPtr descendants = dictionary->GetEntry("DescendantFonts");
    const CObjectPtr descendant =
        descendants != nullptr && descendants->IsArray() ? descendants->GetAt(0) : CObjectPtr();
    CFontProgram* program = font->GetFontProgram();
    const int count = program != nullptr ? program->OnGetGlyphCount() : font->GetCIDCount();
    unsigned char* used = program != nullptr ? program->GetGIDSet() : font->GetCIDSet();
    const double* widths = program != nullptr ? program->OnGetWidths() : font->GetWidths();
    if (used == nullptr || widths == nullptr || count < 1) return false;
    if (m_bKeepSpaceGlyph) {
        const int space = SpaceCode(*font);
        if (space >= 0 && space < count && widths[space] != 0) used[space] = 1;
    }
    const bool any = std::any_of(used, used + count, [](unsigned char flag) { return flag != 0; });
    TSubsetName name = NameOf(font->GetBaseFont());
    if (program != nullptr) {
        const std::string plain = PlainFontName(*font);
        name = NameSubset(*font, *program, plain, SubsetTag(*program, plain));
        if (descendant != nullptr)
            descendant->AddEntry("BaseFont", CObjectPtr(new CNameObject(name.utf8.c_str())));
        dictionary->AddEntry("BaseFont", CObjectPtr(new CNameObject((name.utf8 + "-Identity-H").c_str())));
    }
    const CObjectPtr dw = descendant != nullptr ? descendant->GetEntry("DW") : CObjectPtr();
    const int defaultWidth = dw != nullptr && dw->IsInteger() ? static_cast<int>(dw->GetIntegerValue()) : 0;
    if (descendant != nullptr) descendant->AddEntry("W", WidthRuns(used, widths, count, defaultWidth));
    if (program == nullptr) return any;

    if (const CObjectPtr toUnicode = CIDToUnicode(*this, *font, *program, name, used, count);
        toUnicode != nullptr)
        dictionary->AddEntry("ToUnicode", toUnicode);
    // Taken before subsetting, which may number the glyphs anew.
    std::string cidSet;
    if (IsPDFA1(GetCompliance())) {
        const unsigned short* cidToGlyph = font->GetToGIDMap();
        cidSet = CIDSetBits(used, count, program->OnGetCIDCount(nullptr), cidToGlyph,
                            cidToGlyph != nullptr ? font->GetCIDCount() : 0);
    }
    EmbedSubset(*font, *program,
                program->OnIsCID()   ? kModeCID
                : font->IsSymbolic() ? kModeSymbolic
                                     : kModeSimple);
    if (cidSet.empty()) return any;
    const CObjectPtr stream = NewFlateStream(GetFile(), [&cidSet](ZAZ::IBasicStream<unsigned char>* out) {
        return out->WriteAll(reinterpret_cast<const unsigned char*>(cidSet.data()), cidSet.size());
    });
    if (stream != nullptr) (*font->GetFontDescriptor())->AddEntry("CIDSet", stream);
    return any;
}

}  // namespace PDF
