// The document's fonts that carry no font program of their own: installed
// fonts described from their programs, the standard fonts with their built-in
// metrics, and the default font. Declared with the document, whose layer sits
// below the fonts, and defined here.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "font/pdfembeddedfontbuilder.h"
#include "font/pdfnewfontobjects.h"
#include "font/pdftounicodewriter.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {
namespace {

using NewFontObjects::NewInteger;
using NewFontObjects::NewName;
using NewFontObjects::NewReal;

// Codes of a simple font are single bytes, 0 to 255. This is both the bound of the loops over
// codes and the size of the code-to-glyph map that SimpleFont asks the program for.
constexpr int kSimpleCodes = 256;
// A simple font not embedded lists the widths of its printable codes.
constexpr int kFirstWidthCode = 32;
// Registry texts of the ToUnicode map stop after this many bytes.
constexpr std::size_t kRegistryBytes = 255;

using TText = std::vector<unsigned short>;  // UTF-16, terminated

// The length comes from strlen, so text must be non-null and end at its first zero byte.
CObjectPtr NewString(const char* text) {
    return CObjectPtr(
        new CStringObject(reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text))));
}

// Shares the embedded fonts' rounding, so a width of 499.6 is written as 500 whether or not the
// font is embedded.
int Rounded(double width) {
    return CEmbeddedFontBuilder::Rounded(width);
}

// A null text gives just the terminator, so data() can always be read as a terminated string and
// size() - 1 is always the length.
TText Text(const unsigned short* text) {
    TText units;
    for (const unsigned short* unit = text; unit != nullptr && *unit != 0; ++unit) units.push_back(*unit);
    units.push_back(0);
    return units;
}

// text "-" suffix, the suffix's bytes taken as units.
TText Suffixed(const unsigned short* text, const char* suffix) {
    // The terminator's slot is overwritten by the hyphen and a new terminator is appended after
    // the suffix: "Arial" with "Identity-H" gives "Arial-Identity-H". A null suffix still leaves
    // the hyphen, "Arial-".
    TText units = Text(text);
    units.back() = '-';
    // Going through unsigned char keeps a byte such as 0xE9 as the unit 0x00E9; a signed char
    // would be sign-extended to 0xFFE9.
    for (const char* c = suffix != nullptr ? suffix : ""; *c != '\0'; ++c)
        units.push_back(static_cast<unsigned char>(*c));
    units.push_back(0);
    return units;
}

// These two can be written into a font as a bare name; EncodingEntry builds a dictionary for
// anything else. The argument must not be null, since strcmp reads it.
bool IsNamedEncoding(const char* encoding) {
    return std::strcmp(encoding, "WinAnsiEncoding") == 0 || std::strcmp(encoding, "MacRomanEncoding") == 0;
}

// The installed font's program read for its metrics; the stream is kept
// while the program reads from it.
struct TProgram {
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream;
    // Declared after the stream on purpose: members are destroyed in reverse order, so the program
    // goes before the stream it reads from.
    std::unique_ptr<CFontProgram> program;
};

// A path takes precedence over font bytes held in memory. With neither, or when the program cannot
// be read, the result has a null program, which is the one thing the caller tests.
TProgram ReadInstalledFont(CInstalledFont& font, CFile* file) {
    TProgram read;
    if (!font.m_path.empty())
        read.stream = new ZAZ::CFileStream(font.m_path, ZAZ::CFileStream::eRead, file);
    else if (!font.m_program.empty())
        read.stream =
            new ZAZ::CMemoryStream(font.m_program.data(), static_cast<unsigned long>(font.m_program.size()));
    if (read.stream == nullptr) return read;
    // A CError thrown while parsing ends here and becomes a null program, so an unreadable
    // installed font makes CreateNonEmbeddedFont return null instead of throwing.
    try {
        read.program.reset(CFontProgram::Create(
            read.stream, font.m_name.empty() ? nullptr : static_cast<const unsigned short*>(font.m_name),
            false));
    } catch (const ZAZ::CError*) {
        read.program.reset();
    }
    return read;
}

// The dictionaries of one non-embedded font, written from its program.
class CNonEmbeddedFontWriter {
public:
    // Both arguments are held by reference and must outlive the writer.
    CNonEmbeddedFontWriter(CDocument& document, CFontProgram& program)
        : m_document(document), m_program(program) {}

    // The font dictionary; empty when the program has no widths or the file
    // makes no object.
    CObjectPtr Write(const char* encoding);

private:
    CObjectPtr NewObject(TObjStmCategory category) const {
        return m_document.GetFile()->CreateObject(0, 0, category);
    }
    CObjectPtr NewFontObject() const {
        return NewObject(m_document.GetObjStmCategory(CDocument::eObjStmResource));
    }
    // A glyph's width; glyph 0's for one the program does not have, which a
    // broken character map can still name.
    int Width(int glyph) const { return Rounded(m_pWidths[glyph >= 0 && glyph < m_nGlyphs ? glyph : 0]); }
    CObjectPtr Descriptor();
    CObjectPtr CompositeFont(const CObjectPtr& descriptor, const char* encoding);
    CObjectPtr CIDWidths() const;
    CObjectPtr SimpleFont(const CObjectPtr& descriptor, const char* encoding);

    CDocument& m_document;
    CFontProgram& m_program;
    TText m_baseFont;
    unsigned int m_flags = 0;
    // Borrowed from m_program and indexed by glyph, with m_nGlyphs entries. Read single glyphs
    // through Width, which keeps the index in range.
    const double* m_pWidths = nullptr;
    int m_nGlyphs = 0;
    // Written as the descriptor's MissingWidth and as the composite font's DW, and used by
    // CIDWidths to decide which glyphs to leave out, so all three have to use this one value.
    int m_nMissingWidth = 0;
};

// Fills the member fields first, because Descriptor, CompositeFont and SimpleFont all read them,
// then makes the descriptor and hands it to the one branch that fits the program type and the
// encoding.
CObjectPtr CNonEmbeddedFontWriter::Write(const char* encoding) {
    m_nGlyphs = m_program.OnGetGlyphCount();
    m_pWidths = m_program.OnGetWidths();
    // At least one glyph is required because the width of glyph 0 is read below and is also the
    // fallback in Width.
    if (m_nGlyphs < 1 || m_pWidths == nullptr || m_document.GetFile() == nullptr) return {};
    m_baseFont = Text(m_program.OnGetBaseFont());
    m_flags = m_program.OnGetFlags();
    // A fixed-pitch font uses its greatest width, cut to an integer by the cast, so 600.7 gives
    // 600. The clamp comes first because converting a double outside the range of int is
    // undefined. Other fonts use the rounded width of glyph 0.
    m_nMissingWidth = (m_flags & CFontProgram::kFlagFixedPitch) != 0
                          ? static_cast<int>(std::clamp(m_program.GetMaxWidth(), -1e9, 1e9))
                          : Rounded(m_pWidths[0]);
    const CObjectPtr descriptor = Descriptor();
    if (descriptor == nullptr) return {};
    // This test comes before the Identity-H one, so a type 1 program becomes a simple font with
    // WinAnsiEncoding whatever encoding was requested.
    if (m_program.OnGetType() == 1) return SimpleFont(descriptor, "WinAnsiEncoding");
    if (std::strcmp(encoding, "Identity-H") == 0) return CompositeFont(descriptor, encoding);
    return SimpleFont(descriptor, encoding);
}

CObjectPtr CNonEmbeddedFontWriter::Descriptor() {
    const CObjectPtr descriptor = NewFontObject();
    if (descriptor == nullptr) return {};
    NewFontObjects::AddProgramMetrics(descriptor, m_program, m_baseFont.data(), m_flags);
    descriptor->AddEntry("MaxWidth", NewInteger(Rounded(m_program.GetMaxWidth())));
    descriptor->AddEntry("MissingWidth", NewInteger(m_nMissingWidth));
    return descriptor;
}

// Runs of glyphs whose width is not the missing width, glyph indexes
// serving as CIDs.
CObjectPtr CNonEmbeddedFontWriter::CIDWidths() const {
    const CObjectPtr widths(new CArrayObject());
    CObjectPtr run;
    // With a missing width of 500 and glyph widths 500, 600, 610, 500, 700 the result is [1 [600
    // 610] 4 [700]]: glyphs 0 and 3 are left to DW, and glyph 3 also ends the first run.
    for (int glyph = 0; glyph < m_nGlyphs; ++glyph) {
        const int width = Width(glyph);
        if (width == m_nMissingWidth) {
            run = nullptr;
            continue;
        }
        if (run == nullptr) {
            run = CObjectPtr(new CArrayObject());
            widths->Add(NewInteger(glyph));
            // The run is added while still empty and filled afterwards through the same pointer.
            // Clearing run later only ends the grouping; the array stays in widths.
            widths->Add(run);
        }
        run->Add(NewInteger(width));
    }
    return widths;
}

// Builds a Type 0 font over a single descendant CIDFont. Under Identity-H the two-byte codes are
// the CIDs, and the CIDs are glyph indexes, which is why CIDWidths can number its runs by glyph.
CObjectPtr CNonEmbeddedFontWriter::CompositeFont(const CObjectPtr& descriptor, const char* encoding) {
    const CObjectPtr systemInfo = NewObject(kNoObjectStream);
    if (systemInfo == nullptr) return {};
    systemInfo->AddEntry("Registry", NewString("Adobe"));
    systemInfo->AddEntry("Ordering", NewString("Identity"));
    systemInfo->AddEntry("Supplement", NewInteger(0));

    const CObjectPtr cidFont = NewFontObject();
    if (cidFont == nullptr) return {};
    cidFont->AddEntry("Type", NewName("Font"));
    cidFont->AddEntry("Subtype", NewName(m_program.OnGetType() == 2 ? "CIDFontType2" : "CIDFontType0"));
    cidFont->AddEntry("BaseFont", CObjectPtr(new CNameObject(m_baseFont.data())));
    cidFont->AddEntry("CIDSystemInfo", systemInfo);
    cidFont->AddEntry("FontDescriptor", descriptor);
    // Has to equal the width CIDWidths skips, or every glyph left out of W would be given a wrong
    // advance.
    cidFont->AddEntry("DW", NewInteger(m_nMissingWidth));
    cidFont->AddEntry("W", CIDWidths());

    // A program without a glyph-to-Unicode map still gets its font, just without a ToUnicode
    // entry; the same holds when the stream cannot be made.
    const unsigned short* unicodes = m_program.OnGetGIDToUnicodeMap();
    const CObjectPtr toUnicode =
        unicodes != nullptr ? NewCMapStream(m_document.GetFile(), CNewFontCMap(m_nGlyphs, unicodes, nullptr),
                                            PDFDocBytes(m_baseFont.data(), kRegistryBytes), true)
                            : CObjectPtr();

    const CObjectPtr font = NewFontObject();
    if (font == nullptr) return {};
    const CObjectPtr descendants(new CArrayObject());
    descendants->Add(cidFont);
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName("Type0"));
    // The Type 0 font's name carries the CMap name as a suffix, while the descendant and its
    // descriptor keep the plain name.
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(Suffixed(m_baseFont.data(), encoding).data())));
    font->AddEntry("Encoding", NewName(encoding));
    font->AddEntry("DescendantFonts", descendants);
    if (toUnicode != nullptr) font->AddEntry("ToUnicode", toUnicode);
    return font;
}

// Writes the widths of codes 32 to 255 by mapping each code to a glyph. The Encoding entry depends
// on the nonsymbolic flag: without it no glyph names are passed to the mapping and no Encoding is
// written, which leaves readers to the font's built-in encoding.
CObjectPtr CNonEmbeddedFontWriter::SimpleFont(const CObjectPtr& descriptor, const char* encoding) {
    std::unique_ptr<CEncoding> glyphNames;
    CObjectPtr encodingEntry;
    if ((m_flags & CFontProgram::kFlagNonsymbolic) != 0) {
        glyphNames.reset(CEncoding::Create(encoding, false));
        encodingEntry = m_document.EncodingEntry(encoding);
        if (encodingEntry == nullptr) return {};
    }
    // The map may be null, and then every code is given the width of glyph 0.
    const std::unique_ptr<unsigned short[]> codeToGlyph =
        m_program.OnGetCIDToGIDMap(kSimpleCodes, (m_flags & CFontProgram::kFlagSymbolic) != 0,
                                   glyphNames != nullptr ? glyphNames->GetEncoding() : nullptr);
    const CObjectPtr widths(new CArrayObject());
    for (int code = kFirstWidthCode; code < kSimpleCodes; ++code)
        widths->Add(NewInteger(Width(codeToGlyph != nullptr ? codeToGlyph[code] : 0)));

    const CObjectPtr font = NewFontObject();
    if (font == nullptr) return {};
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName(m_program.OnGetType() == 2 ? "TrueType" : "Type1"));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(m_baseFont.data())));
    font->AddEntry("FontDescriptor", descriptor);
    if (encodingEntry != nullptr) font->AddEntry("Encoding", encodingEntry);
    // Readers find a width at index code - FirstChar, so code 65 is at index 33. These two entries
    // must match the loop above, which adds 224 widths.
    font->AddEntry("FirstChar", NewInteger(kFirstWidthCode));
    font->AddEntry("LastChar", NewInteger(kSimpleCodes - 1));
    font->AddEntry("Widths", widths);
    return font;
}

// The Differences of the encoding's glyph names against WinAnsiEncoding,
// each run of codes led by its first code.
CObjectPtr Differences(const char* encoding) {
    const std::unique_ptr<CEncoding> wanted(CEncoding::Create(encoding, false));
    const char* const* names = wanted->GetEncoding();
    const char* const* winAnsi = CEncoding::m_winansi.GetEncoding();
    const CObjectPtr differences(new CArrayObject());
    // With -1, the first difference, at code 1 or later, can never look like the continuation of a
    // run, so the array always starts with a number.
    int previous = -1;
    for (int code = 1; code < kSimpleCodes; ++code) {
        const char* name = names[code];
        // A code with no name in the wanted encoding is not listed, so it keeps the
        // WinAnsiEncoding glyph that BaseEncoding gives it.
        if (name == nullptr || *name == '\0' || std::strcmp(name, ".notdef") == 0) continue;
        if (winAnsi[code] != nullptr && std::strcmp(winAnsi[code], name) == 0) continue;
        if (code != previous + 1) differences->Add(NewInteger(code));
        differences->Add(NewName(name));
        // Set only for codes that were written, so any skipped code makes the next difference
        // start with its own number.
        previous = code;
    }
    return differences;
}

// The lowest and highest code from 1 on that the encoding names a glyph of
// (".notdef" counting as a name); both 0 when there is none.
std::pair<int, int> NamedCodes(CEncoding& encoding) {
    const char* const* names = encoding.GetEncoding();
    // Zero can stand for "none yet" because the search starts at code 1.
    int first = 0, last = 0;
    for (int code = 1; names != nullptr && code < kSimpleCodes; ++code) {
        if (names[code] == nullptr || *names[code] == '\0') continue;
        if (first == 0) first = code;
        last = code;
    }
    return {first, last};
}

}  // namespace

// Returns what goes into a font's Encoding entry. A dictionary is built once for each encoding and
// then shared by the document's fonts that use it.
CObjectPtr CDocument::EncodingEntry(const char* encoding) {
    if (IsNamedEncoding(encoding)) return NewName(encoding);
    // A reference to the cache slot itself, so the assignment at the end stores the dictionary.
    // After a failed CreateObject the slot stays null and the next call tries again.
    CObjectPtr& cached = m_fontObjects.encodings[encoding];
    if (cached != nullptr) return cached;
    const CObjectPtr dictionary = GetFile()->CreateObject(0, 0, GetObjStmCategory(eObjStmResource));
    if (dictionary == nullptr) return {};
    dictionary->AddEntry("Type", NewName("Encoding"));
    dictionary->AddEntry("Differences", Differences(encoding));
    // Must name the same encoding that Differences compares against, since codes that agree with
    // it are left out of the array.
    dictionary->AddEntry("BaseEncoding", NewName("WinAnsiEncoding"));
    cached = dictionary;
    return dictionary;
}

// Looks in the cache, then finds the installed font, reads its program and has
// CNonEmbeddedFontWriter turn it into a dictionary for CFont::Create. Failures are not cached, so
// a later call with the same arguments searches again.
CFont* CDocument::CreateNonEmbeddedFont(const unsigned short* name, const char* encoding) {
    if (name == nullptr || GetFile() == nullptr) return nullptr;
    const TText key = Suffixed(name, encoding);
    // CreateStandardFont uses the same map and key form, so a font made by either method is
    // returned by both for the same name and encoding.
    if (CFont* found = m_fontObjects.fontsByName[key.data()]) return found;
    CLibrary* library = CLibrary::GetInstance();
    CInstalledFontCollection* installed =
        library != nullptr ? library->GetInstalledFontCollection() : nullptr;
    CInstalledFont* font = installed != nullptr ? installed->GetFont(name) : nullptr;
    if (font == nullptr) return nullptr;
    // Has to live until Write returns, because the writer borrows the program and its width table.
    const TProgram read = ReadInstalledFont(*font, GetFile());
    if (read.program == nullptr) return nullptr;
    // Write passes the encoding to strcmp, so a null one is replaced by an empty text.
    const CObjectPtr dictionary =
        CNonEmbeddedFontWriter(*this, *read.program).Write(encoding != nullptr ? encoding : "");
    if (dictionary == nullptr) return nullptr;
    CFont* made = CFont::Create(this, dictionary);
    if (made != nullptr) m_fontObjects.fontsByName.AddEntry(key.data(), made);
    return made;
}

// The name is not required to be a standard one: an unknown name still gives a Type 1 font, only
// without the metrics added below. A null encoding leaves the Encoding entry out.
CFont* CDocument::CreateStandardFont(const unsigned short* name, const char* encoding) {
    if (name == nullptr || GetFile() == nullptr) return nullptr;
    const TText key = Suffixed(name, encoding);
    if (CFont* found = m_fontObjects.fontsByName[key.data()]) return found;
    const CObjectPtr dictionary = GetFile()->CreateObject(0, 0, GetObjStmCategory(eObjStmResource));
    if (dictionary == nullptr) return nullptr;
    dictionary->AddEntry("Type", NewName("Font"));
    dictionary->AddEntry("Subtype", NewName("Type1"));
    dictionary->AddEntry("BaseFont", CObjectPtr(new CNameObject(name)));
    if (encoding != nullptr) {
        const CObjectPtr entry = EncodingEntry(encoding);
        if (entry == nullptr) return nullptr;
        dictionary->AddEntry("Encoding", entry);
    }
    // The font is made before its metrics are written, because AddStandardMetrics takes the
    // encoding and the widths from the finished CFont and adds them to the same dictionary.
    CFont* font = CFont::Create(this, dictionary);
    if (font == nullptr) return nullptr;
    // The compliance code read below is only meaningful once it has been determined, which happens
    // here on first need.
    if (!m_bComplianceDetermined) DetermineCompliance();
    const TText units = Text(name);
    // Metrics are looked up only for a compliance code above 0x1FFF. The view leaves out the
    // terminator, so "Helvetica" is compared as 9 units; a tenth, zero unit would defeat an exact
    // match.
    const CStandardFont* standard =
        m_compliance.GetCode() > 0x1FFF
            ? FindStandardFontExactly(
                  std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size() - 1))
            : nullptr;
    if (standard != nullptr) AddStandardMetrics(*font, dictionary, name, *standard);
    m_fontObjects.fontsByName.AddEntry(key.data(), font);
    return font;
}

// Adds FirstChar, LastChar, Widths and a descriptor to a dictionary that is already usable without
// them, so each early return simply leaves out what was not yet written.
void CDocument::AddStandardMetrics(CFont& font, const CObjectPtr& dictionary, const unsigned short* name,
                                   const CStandardFont& standard) {
    CEncoding* encoding = font.GetEncoding();
    const double* codeWidths = font.GetWidths();
    if (encoding == nullptr || codeWidths == nullptr) return;
    const auto [first, last] = NamedCodes(*encoding);
    const CObjectPtr widths(new CArrayObject());
    // Codes without a name between first and last are written too, keeping the index code - first
    // valid. When no code is named both bounds are 0 and the array holds the single width of code
    // 0.
    for (int code = first; code <= last; ++code) widths->Add(NewReal(codeWidths[code]));
    dictionary->AddEntry("FirstChar", NewInteger(first));
    dictionary->AddEntry("LastChar", NewInteger(last));
    dictionary->AddEntry("Widths", widths);

    const CObjectPtr descriptor = GetFile()->CreateObject(0, 0, GetObjStmCategory(eObjStmResource));
    if (descriptor == nullptr) return;
    descriptor->AddEntry("Type", NewName("FontDescriptor"));
    descriptor->AddEntry("FontName", CObjectPtr(new CNameObject(name)));
    descriptor->AddEntry("FontWeight", NewInteger(static_cast<int>(standard.m_weight)));
    descriptor->AddEntry("Flags", CObjectPtr(new CIntegerObject(static_cast<long long>(standard.m_flags))));
    const CRect box(standard.m_fontBBox[0], standard.m_fontBBox[1], standard.m_fontBBox[2],
                    standard.m_fontBBox[3]);
    descriptor->AddEntry("FontBBox", static_cast<CObjectPtr>(box));
    descriptor->AddEntry("ItalicAngle", NewReal(standard.m_italicAngle));
    descriptor->AddEntry("Ascent", NewReal(standard.m_ascent));
    descriptor->AddEntry("Descent", NewReal(standard.m_descent));
    descriptor->AddEntry("CapHeight", NewReal(standard.m_capHeight));
    descriptor->AddEntry("StemV", NewReal(standard.m_stemV));
    // Here the missing width is that of code 0 in the font's own width table, unrounded like the
    // Widths above.
    descriptor->AddEntry("MissingWidth", NewReal(codeWidths[0]));
    dictionary->AddEntry("FontDescriptor", descriptor);
}

// Made on first use and remembered. A failed attempt leaves the field null, so the next call tries
// again.
CFont* CDocument::GetDefaultFont() {
    static const unsigned short kHelvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
    // Creation goes through the shared name map, so an earlier request for "Helvetica" with
    // WinAnsiEncoding yields the same CFont object here.
    if (m_fontObjects.defaultFont == nullptr)
        m_fontObjects.defaultFont = CreateStandardFont(kHelvetica, "WinAnsiEncoding");
    return m_fontObjects.defaultFont;
}

}  // namespace PDF
