/*
 * Translates a loaded PDF font into the document model's terms: names, metrics, width tables,
 * encodings, glyph maps and the embedded program. The queries work from one shared pointer,
 * m_pFont, reading either the parsed font object or its raw dictionary entries. ForgetDocument
 * clears that pointer, after which the queries give empty or default answers or leave their output
 * alone, except that asking for metrics throws. Width and vertical tables are built the same way:
 * a default value first, then the ranges that depart from it. The simple and CID-keyed classes add
 * their encoding adapter, which has to be emptied together with the font.
 */
#include "zidive/pdfdoc/pdfdocfont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bselog.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramtype1.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfstring.h"
#include "zidive/pdfdoc/pdfdocencoding.h"

namespace PDFDOC {
namespace {

// The Symbolic bit of a font descriptor's Flags entry.
constexpr int kSymbolic = 0x4;
constexpr int kCodes = 256;
// Used when a CID-keyed font yields no CID font to ask, in thousandths of the text unit.
constexpr double kDefaultCidWidth = 1000;
// The members stand in the order w1y, vx, vy, as the tables in GetVerticalGlyphMetrics fill them.
constexpr DOC::CVerticalGlyphMetric kDefaultVertical = {-1000, 0, 880};

using TText = ZAZ::CBasicString<unsigned short>;

// Null gives an empty text, so callers can pass on a conversion's result without testing it.
TText TextOf(const unsigned short* units) {
    return units != nullptr ? TText(units) : TText();
}

TText TextOf(const char16_t* units) {
    return TextOf(reinterpret_cast<const unsigned short*>(units));
}

// A PDF text string's characters as UTF-16.
TText TextOfString(const PDF::CString& bytes) {
    const PDF::CTextString text{PDF::CString(bytes)};
    return TextOf(static_cast<const unsigned short*>(text));
}

// A PDF text string's characters in the process's multibyte encoding.
std::string LocalTextOfString(const PDF::CString& bytes) {
    const PDF::CTextString text{PDF::CString(bytes)};
    // A null result must be caught here, since a std::string cannot be made from a null pointer.
    const char* local = static_cast<const char*>(text);
    return local != nullptr ? local : "";
}

// Truncated toward zero; what no 32-bit integer holds gives 0 or the nearest
// bound.
std::int32_t TruncatedWeight(double weight) {
    // Only NaN differs from itself. It has to leave before the cast below, because clamp would let
    // it through and converting it to an integer is undefined.
    if (!(weight == weight)) return 0;
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // A double holds both bounds exactly, so after the clamp the cast is always in range: 400.7
    // gives 400, -0.5 gives 0, and 1e12 or infinity gives 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(weight), kLow, kHigh));
}

// The standard fonts' names are ASCII.
std::string AsciiOf(const char16_t* name) {
    std::string text;
    // Runs up to the terminating zero, so name must be neither null nor unterminated.
    for (const char16_t* unit = name; *unit != 0; ++unit) text += static_cast<char>(*unit);
    return text;
}

DOC::TFontFlags WithSymbolicBit(unsigned flags, bool symbolic) {
    // Clears the bit first, so that symbolic alone decides it and the other flags stay: 0x24 with
    // false gives 0x20, and 0x20 with true gives 0x24.
    const unsigned bits = (flags & ~static_cast<unsigned>(kSymbolic)) | (symbolic ? kSymbolic : 0U);
    return static_cast<DOC::TFontFlags>(bits);
}

// The standard font that the name or one of its synonyms names exactly.
const PDF::CStandardFont* FindSynonym(const TText& name) {
    // The binary search below needs this table sorted by m_name in the order of the text class's
    // own operator<; an entry out of order could be missed.
    const PDF::CStandardFontSynonym* begin = PDF::g_StandardFontSynonym;
    const PDF::CStandardFontSynonym* end = begin + PDF::g_nStandardFontSynonyms;
    const auto less = [](const PDF::CStandardFontSynonym& entry, const TText& key) {
        return TextOf(entry.m_name) < key;
    };
    const PDF::CStandardFontSynonym* found = std::lower_bound(begin, end, name, less);
    // lower_bound stops at the first entry not less than name, which may be a different name or
    // the end, so both are tested, the end first because it cannot be read.
    if (found == end || TextOf(found->m_name) != name) return nullptr;
    // m_font is an index into the table of standard fonts, so several synonyms can share one
    // entry.
    return &PDF::g_StandardFont[found->m_font];
}

// Writes the same fields as the descriptor path, so nothing of the caller's earlier metrics
// remains; stretch, leading and the average and maximum widths become empty or zero.
void SetStandardMetrics(const PDF::CStandardFont& standard, bool symbolic, DOC::CFontMetrics& metrics) {
    metrics.m_family = TextOf(standard.m_family);
    metrics.m_stretch = TText();
    metrics.m_nWeight = static_cast<std::int32_t>(standard.m_weight);
    metrics.m_eFlags = WithSymbolicBit(standard.m_flags, symbolic);
    metrics.m_boundingBox = ZAZ::CRect(standard.m_fontBBox[0], standard.m_fontBBox[1], standard.m_fontBBox[2],
                                       standard.m_fontBBox[3]);
    metrics.m_dItalicAngle = standard.m_italicAngle;
    metrics.m_dAscent = standard.m_ascent;
    metrics.m_dDescent = standard.m_descent;
    metrics.m_dLeading = 0;
    metrics.m_dCapHeight = standard.m_capHeight;
    metrics.m_dXHeight = standard.m_xHeight;
    metrics.m_dStemV = standard.m_stemV;
    metrics.m_dStemH = standard.m_stemH;
    metrics.m_dAverageWidth = 0;
    metrics.m_dMaximumWidth = 0;
}

// The CID font whose tables a font's CIDs are read from: a Type 0 font's
// descendant, or the font itself.
PDF::CCIDFont* CidFontOf(PDF::CFont* font) {
    // A Type 0 font without a usable descendant gives null here, as does a font that is neither
    // kind; callers must test for it.
    if (auto* type0 = dynamic_cast<PDF::CType0Font*>(font); type0 != nullptr) return type0->GetDescendant();
    return dynamic_cast<PDF::CCIDFont*>(font);
}

// The first DescendantFonts element of a font dictionary.
// None without font.
PDF::CObjectPtr DescendantDictionary(PDF::CFont* font) {
    if (font == nullptr) return PDF::CObjectPtr();
    const PDF::CObjectPtr descendants = PDF::Entry(*font, "DescendantFonts");
    return PDF::IsArray(descendants) ? descendants->GetAt(0) : PDF::CObjectPtr();
}

void SetSimpleWidths(PDF::CFont& font, DOC::CGlyphMetrics<double>& widths) {
    const PDF::CFontDescriptor* descriptor = font.GetFontDescriptor();
    // The missing width is the table's default, and also the value against which explicit widths
    // are trimmed below.
    const double missing = descriptor != nullptr ? descriptor->GetMissingWidth() : 0;
    widths = DOC::CGlyphMetrics<double>(missing);
    const double* all = font.GetWidths();
    if (all == nullptr) return;
    // NaN differs from every default.
    const auto differs = [missing](double width) { return !(width == missing); };
    // Codes at either end that merely repeat the default are left out. With a default of 0 and
    // widths only at codes 32 to 126, first is at 32, last at 127, and 95 widths are added.
    // Default values between the two ends stay in the range.
    const double* first = std::find_if(all, all + kCodes, differs);
    if (first == all + kCodes) return;
    // Searches backwards, and base() turns the hit into the position just past it. Since first
    // itself differs, the search always succeeds and the range holds at least one width.
    const double* last =
        std::find_if(std::make_reverse_iterator(all + kCodes), std::make_reverse_iterator(first), differs)
            .base();
    widths.AddExplicitRange(static_cast<std::uint64_t>(first - all), static_cast<std::uint64_t>(last - first),
                            first);
}

// Adds each range through add; a range the table refuses is skipped, with
// one log line for all of the font's.
template <class Ranges, class Add>
void AddResolvedRanges(const Ranges& ranges, Add add) {
    // Refusals are counted rather than logged one by one, so a font with many bad ranges cannot
    // flood the log.
    int skipped = 0;
    for (const auto& range : ranges) {
        if (!add(range)) ++skipped;
    }
    if (skipped > 0)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{:d} metrics ranges of a font skipped: past CID 65535.",
                       skipped);
}

}  // namespace

// ------------------------------------------------------------ Every font

void CFont::GetName(TText& name) const {
    if (m_pFont == nullptr) {
        name.Clear();
        return;
    }
    name = m_pFont->GetBaseFont();
}

// Returns false with metrics untouched when there is no descriptor, which lets GetMetrics fall
// back to the standard fonts.
bool CFont::GetMetricsFromFontDescriptor(DOC::CFontMetrics& metrics) const {
    const PDF::CFontDescriptor* descriptor = m_pFont != nullptr ? m_pFont->GetFontDescriptor() : nullptr;
    if (descriptor == nullptr) return false;
    metrics.m_family = TextOfString(PDF::StringOf(PDF::Entry(*descriptor, "FontFamily")));
    const char* stretch = PDF::NameOf(PDF::Entry(*descriptor, "FontStretch"));
    // The temporary text string lives until the end of this full expression, so its characters are
    // still there while TextOf reads them.
    metrics.m_stretch =
        stretch != nullptr ? TextOf(static_cast<const unsigned short*>(PDF::CTextString(stretch))) : TText();
    metrics.m_nWeight = TruncatedWeight(descriptor->GetFontWeight());
    // The symbolic bit comes from the font object's own judgement, which overrides the one in the
    // descriptor's flags.
    metrics.m_eFlags = WithSymbolicBit(static_cast<unsigned>(descriptor->GetFlags()), m_pFont->IsSymbolic());
    PDF::CRect box;
    descriptor->GetFontBBox(box);
    metrics.m_boundingBox = box;
    metrics.m_dItalicAngle = descriptor->GetItalicAngle();
    metrics.m_dAscent = descriptor->GetAscent();
    metrics.m_dDescent = descriptor->GetDescent();
    metrics.m_dLeading = descriptor->GetLeading();
    metrics.m_dCapHeight = descriptor->GetCapHeight();
    metrics.m_dXHeight = descriptor->GetXHeight();
    metrics.m_dStemV = descriptor->GetStemV();
    metrics.m_dStemH = descriptor->GetStemH();
    metrics.m_dAverageWidth = descriptor->GetAvgWidth();
    metrics.m_dMaximumWidth = descriptor->GetMaxWidth();
    return true;
}

// Tries the descriptor, then a standard font of exactly this name or synonym, then the nearest
// standard font.
void CFont::GetMetrics(DOC::CFontMetrics& metrics) {
    if (GetMetricsFromFontDescriptor(metrics)) return;
    const char* baseFont = m_pFont != nullptr ? PDF::NameOf(PDF::Entry(*m_pFont, "BaseFont")) : nullptr;
    // A forgotten font also ends here, as baseFont is then null; the lines below can therefore use
    // m_pFont untested.
    if (baseFont == nullptr || *baseFont == '\0') ThrowFatal("Font without descriptor and base font name.");
    const PDF::CStandardFont* standard = FindSynonym(m_pFont->GetBaseFont());
    if (standard == nullptr) {
        // A font of any other name, often not embedded in older files, is
        // shown with the standard font nearest to it.
        standard = m_pFont->GetNearestStandardFont();
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font {} without descriptor takes the metrics of {}.",
                       baseFont, AsciiOf(standard->m_name));
    }
    SetStandardMetrics(*standard, m_pFont->IsSymbolic(), metrics);
}

// Without a font, widths keeps what the caller put in; otherwise it is replaced entirely.
void CFont::GetGlyphWidths(DOC::CGlyphMetrics<double>& widths) {
    if (m_pFont == nullptr) return;
    if (!m_pFont->IsCID()) {
        SetSimpleWidths(*m_pFont, widths);
        return;
    }
    PDF::CCIDFont* cidFont = CidFontOf(m_pFont);
    widths = DOC::CGlyphMetrics<double>(cidFont != nullptr ? cidFont->GetDefaultWidth() : kDefaultCidWidth);
    if (cidFont == nullptr) return;
    AddResolvedRanges(cidFont->GetWidthRanges(), [&widths](const PDF::CCIDFont::TWidthRange& range) {
        // PDF ranges include their last CID while the table wants a count: 10 to 12 gives 3. The
        // widening comes before the addition, so adding one cannot wrap in a narrower type.
        return widths.AddConstantRange(range.first, static_cast<std::uint64_t>(range.last - range.first) + 1,
                                       range.width);
    });
}

// Only an embedded CMap stream gives an adapter; a missing entry, a predefined name or any other
// object gives null.
ZAZ::CObjectPtr<DOC::IToUnicode> CFont::GetToUnicode() {
    const PDF::CObjectPtr entry = m_pFont != nullptr ? PDF::Entry(*m_pFont, "ToUnicode") : nullptr;
    if (entry == nullptr) return ZAZ::CObjectPtr<DOC::IToUnicode>();
    if (entry->IsStream()) return new CToUnicode(entry);
    if (entry->IsName())
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Predefined ToUnicode entry not yet supported.");
    return ZAZ::CObjectPtr<DOC::IToUnicode>();
}

// Depends on the descriptor naming a font file for this font, not on whether the program can be
// parsed.
bool CFont::IsEmbedded() const {
    PDF::CFontDescriptor* descriptor = m_pFont != nullptr ? m_pFont->GetFontDescriptor() : nullptr;
    return descriptor != nullptr && descriptor->GetFontFile(m_pFont) != nullptr;
}

void CFont::Finalize() {
    PDF::CObject* dictionary = m_pFont != nullptr ? m_pFont->Get() : nullptr;
    if (dictionary != nullptr) dictionary->Store(true);
}

// Overrides must call this as well as dropping their own adapters, since the queries here rely on
// a null m_pFont to know that the document is gone.
void CFont::ForgetDocument() {
    m_pFont = nullptr;
    m_pDocument = nullptr;
}

// ------------------------------------------------------- Fonts with programs

// The program's data through the font file's bound: a program the font
// layer refused as too long is not read again.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CStreamFont::GetFontFile() {
    PDF::CFontFile* file = m_pFont != nullptr ? m_pFont->GetFontFile() : nullptr;
    return file != nullptr ? file->GetProgramData() : nullptr;
}

DOC::IStreamFont::TFormat CStreamFont::GetFontFileFormat() const {
    if (m_pFont == nullptr) return eNone;
    // The class of the parsed program decides first. With no program every cast fails, and the
    // type of the PDF font itself is used in the switch below.
    const PDF::CFontProgram* program = m_pFont->GetFontProgram();
    if (dynamic_cast<const PDF::CFontProgramType1*>(program) != nullptr) return eType1;
    if (dynamic_cast<const PDF::CFontProgramTrueType*>(program) != nullptr) return eTrueType;
    if (dynamic_cast<const PDF::CFontProgramType1C*>(program) != nullptr) return eCFF;
    if (dynamic_cast<const PDF::CFontProgramOpenType*>(program) != nullptr) {
        // An OpenType file can carry either kind of outline, so its class alone does not settle
        // the format; if it reports neither type, the switch decides.
        if (program->OnGetType() == PDF::CFont::kTrueType) return eOpenTypeTrueType;
        if (program->OnGetType() == PDF::CFont::kCFF) return eOpenTypeCFF;
    }
    switch (m_pFont->GetType()) {
        case PDF::CFont::kType1:
            return eType1;
        case PDF::CFont::kTrueType:
            return eTrueType;
        case PDF::CFont::kCFF:
            return eCFF;
        default:
            return eNone;
    }
}

// ------------------------------------------------------------ Simple fonts

CSimpleFont::CSimpleFont(PDF::CSimpleFont* font, CDocument* document, DOC::ISimpleEncoding* encoding)
    : CStreamFont(font, document), m_pEncoding(encoding) {}

// 1 for a symbolic font, 0 for any other and for a forgotten one.
int CSimpleFont::GetType() const {
    return m_pFont != nullptr && m_pFont->IsSymbolic() ? 1 : 0;
}

// The encoding reads the PDF font's encoding, which goes with the document.
// The encoding adapter reads the PDF font's encoding: a host that holds it
// past the font's PDF font finds it empty, not dangling.
void CSimpleFont::ForgetDocument() {
    CStreamFont::ForgetDocument();
    // Must come before the pointer is dropped, as it is the last chance to reach an adapter that a
    // host may still hold.
    ForgetEncodingOf(m_pEncoding.Get());
    m_pEncoding = nullptr;
}

// --------------------------------------------------------- CID-keyed fonts

CCidKeyedFont::CCidKeyedFont(PDF::CType0Font* font, CDocument* document, DOC::ICmapEncoding* encoding)
    : CStreamFont(font, document), m_pEncoding(encoding) {}

void CCidKeyedFont::ForgetDocument() {
    CStreamFont::ForgetDocument();
    ForgetEncodingOf(m_pEncoding.Get());
    m_pEncoding = nullptr;
}

void CCidKeyedFont::GetCidSystemInfo(DOC::CCidSystemInfo& info) {
    // CIDSystemInfo belongs to the descendant CID font's dictionary, not to the Type 0 font's own.
    const PDF::CObjectPtr systemInfo = PDF::Entry(DescendantDictionary(m_pFont), "CIDSystemInfo");
    info.m_registry = LocalTextOfString(PDF::StringOf(PDF::Entry(systemInfo, "Registry")));
    info.m_ordering = LocalTextOfString(PDF::StringOf(PDF::Entry(systemInfo, "Ordering")));
    info.m_nSupplement = PDF::IntegerOf(PDF::Entry(systemInfo, "Supplement"));
}

// Fills glyphs with the glyph index of each CID and returns the map's full length, or -1 when the
// descendant is not a TrueType-based CID font or has no map.
int CCidKeyedFont::GetCidToGidMap(ZAZ::CSlice<unsigned short> glyphs) {
    auto* type0 = dynamic_cast<PDF::CType0Font*>(m_pFont);
    if (type0 == nullptr || dynamic_cast<PDF::CCIDType2Font*>(type0->GetDescendant()) == nullptr) return -1;
    const unsigned short* map = m_pFont->GetToGIDMap();
    if (map == nullptr) return -1;
    const int count = m_pFont->GetCIDCount();
    // Copies no more than the slice holds but still returns the full count: a map of 300 CIDs and
    // a slice of 256 copies 256 and returns 300, which tells the caller how much room is needed.
    const std::size_t copied = std::min(static_cast<std::size_t>(count), glyphs.size());
    std::copy(map, map + copied, glyphs.data());
    return count;
}

void CCidKeyedFont::GetVerticalGlyphMetrics(DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& metrics) {
    // Set before any test, so even a forgotten font leaves a usable table, unlike GetGlyphWidths.
    metrics = DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>(kDefaultVertical);
    auto* type0 = dynamic_cast<PDF::CType0Font*>(m_pFont);
    PDF::CCIDFont* descendant = type0 != nullptr ? type0->GetDescendant() : nullptr;
    if (descendant == nullptr) return;
    const PDF::TVerticalMetrics byDefault = descendant->GetDefaultVerticalMetrics();
    // The font's own default supplies only w1y and vy, and vx is set to 0; the ranges added below
    // carry their own vx.
    metrics = DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>({byDefault.w1y, 0, byDefault.vy});
    AddResolvedRanges(descendant->GetVerticalRanges(), [&metrics](const PDF::TVerticalMetrics& range) {
        return metrics.AddConstantRange(range.first, static_cast<std::uint64_t>(range.last - range.first) + 1,
                                        {range.w1y, range.vx, range.vy});
    });
}

}  // namespace PDFDOC
