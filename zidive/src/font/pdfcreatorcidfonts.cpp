// The composite branch of the creating document's fonts made from font
// files: a Type 0 font over one CID font, encoded by a predefined CMap, with
// the CIDs' glyphs and widths, its character collection and its ToUnicode
// map; and the ToUnicode CMaps of new fonts.
#include <algorithm>
#include <string>
#include <string_view>

#include "font/pdfembeddedfontbuilder.h"
#include "font/pdfnewfontobjects.h"
#include "font/pdftounicodewriter.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// A PDF/A document of level U may not map text to a byte-order mark.
constexpr unsigned short kPrivateUseStart = 0xE000;
constexpr int kPrivateUseSpan = 6399;

using NewFontObjects::NewName;

CObjectPtr NewLiteral(std::string_view text) {
    return CObjectPtr(new CStringObject(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size())));
}

std::string UTF8(const unsigned short* text) {
    CNameObject name(text);
    return name.GetName() != nullptr ? name.GetName() : "";
}

unsigned short PrivateUseForByteOrderMarks(int code, unsigned short unicode) {
    if (unicode != 0xFEFF && unicode != 0xFFFE) return unicode;
    return static_cast<unsigned short>(kPrivateUseStart + code % kPrivateUseSpan);
}

// The value of key in ranges sorted by first key (the value of the first key
// raised by key's distance from it); -1 when no range holds key.
long RangeValue(const CCodeRange* ranges, int count, unsigned key) {
    const CCodeRange* end = ranges + count;
    const CCodeRange* found = std::upper_bound(
        ranges, end, key, [](unsigned wanted, const CCodeRange& range) { return wanted < range.m_first; });
    if (found == ranges) return -1;
    --found;
    return key <= found->m_last ? static_cast<long>(found->m_cid) + (key - found->m_first) : -1;
}

// Calls visit(cid) for each code of the CMap's one- and two-byte ranges, in
// that order.
template <typename TVisit>
void ForEachCID(const CStandardCMap& cmap, TVisit visit) {
    for (const auto& [ranges, count] :
         {std::pair(cmap.m_cid1, cmap.m_nCid1), std::pair(cmap.m_cid2, cmap.m_nCid2)})
        for (int i = 0; i < count; ++i)
            for (unsigned code = ranges[i].m_first; code <= ranges[i].m_last; ++code)
                visit(static_cast<unsigned>(ranges[i].m_cid) + (code - ranges[i].m_first));
}

bool IsIdentity(const CStandardCMap& cmap) {
    return std::string_view(cmap.m_name).starts_with("Identity-");
}

}  // namespace

CObjectPtr CCreator::CreateToUnicode(const bool* used, int count, const unsigned short* unicodes,
                                     bool twoByteCodes, bool onlyUsed, const unsigned short* registry) {
    if (unicodes == nullptr || count < 1 || registry == nullptr) return {};
    const CCompliance& compliance = GetCompliance();
    const bool levelU = compliance.IsPDFA() && compliance.GetLevel() == CCompliance::eLevelU;
    const CNewFontCMap cmap(count, unicodes, onlyUsed ? used : nullptr,
                            levelU ? PrivateUseForByteOrderMarks : nullptr);
    if (cmap.GetRanges().empty()) return {};
    return NewCMapStream(GetFile(), cmap, PDFDocBytes(registry, kNewFontRegistryBytes), twoByteCodes);
}

CObjectPtr CEmbeddedFontBuilder::CompositeFont(const CObjectPtr& descriptor) {
    const bool identity = IsIdentity(*m_pCMap);
    if (identity)
        m_nCIDs = m_nGlyphs;
    else if (!MapCIDsToGlyphs())
        return {};
    const CObjectPtr cidFont = CIDFont(descriptor);
    if (cidFont == nullptr) return {};
    // A subset font gets its map when it is completed.
    const CObjectPtr toUnicode = identity && !m_bEffectiveSubset ? IdentityToUnicode() : CObjectPtr();

    const CObjectPtr font = NewDictionary();
    if (font == nullptr) return {};
    std::vector<unsigned short> name(m_baseFont.begin(), m_baseFont.end() - 1);
    name.push_back('-');
    for (const char* c = m_pCMap->m_name; *c != '\0'; ++c) name.push_back(static_cast<unsigned char>(*c));
    name.push_back(0);
    const CObjectPtr descendants(new CArrayObject());
    descendants->Add(cidFont);
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName("Type0"));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(name.data())));
    font->AddEntry("Encoding", NewName(m_pCMap->m_name));
    font->AddEntry("DescendantFonts", descendants);
    if (toUnicode != nullptr) font->AddEntry("ToUnicode", toUnicode);
    return font;
}

// n counts the codes of the CMap's ranges; a range whose CIDs reach n or
// beyond has them skipped, as the width pass covers the CIDs below n only.
bool CEmbeddedFontBuilder::MapCIDsToGlyphs() {
    CCodeRanges unicodeToGlyph, glyphToUnicode;
    if (!m_pNaming->OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to get unicode ranges of font {}.",
                       UTF8(m_baseFont.data()));
        return false;
    }
    unicodeToGlyph.Resolve();
    g_cjk.Load();
    const auto* orderingsEnd = g_cjk.m_orderings + g_cjk.m_nOrderings;
    const auto* ordering = std::find_if(g_cjk.m_orderings, orderingsEnd, [this](const COrdering& entry) {
        return std::string_view(entry.m_ordering) == m_pCMap->m_ordering;
    });
    if (ordering == orderingsEnd) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to get Ordering {}.", m_pCMap->m_ordering);
        return false;
    }
    m_pOrdering = ordering;
    const auto bound = [](const CCodeRange* ranges, int count) {
        return count > 0 ? ranges[count - 1].m_last + 1 : 0;
    };
    m_nCIDs = std::max(bound(m_pCMap->m_cid1, m_pCMap->m_nCid1), bound(m_pCMap->m_cid2, m_pCMap->m_nCid2));
    m_cidToGlyph.assign(static_cast<std::size_t>(m_nCIDs), 0);
    ForEachCID(*m_pCMap, [&](unsigned cid) {
        if (cid >= static_cast<unsigned>(m_nCIDs)) return;
        const long unicode = RangeValue(ordering->m_ranges, ordering->m_nRanges, cid);
        if (unicode <= 0 || unicode > 0xFFFF) return;
        const CCodeRange* range = unicodeToGlyph.Find(static_cast<unsigned short>(unicode));
        const long glyph = range != nullptr ? range->m_cid + (unicode - range->m_first) : 0;
        if (glyph > 0 && glyph < m_nGlyphs) m_cidToGlyph[cid] = static_cast<unsigned short>(glyph);
    });
    return true;
}

unsigned short CEmbeddedFontBuilder::GlyphOfCID(int cid) const {
    return m_cidToGlyph.empty() ? static_cast<unsigned short>(cid)
                                : m_cidToGlyph[static_cast<std::size_t>(cid)];
}

// Runs of widths other than the default: [c [w w ...] c [w ...] ...]. With a
// map, a CID without glyph ends a run.
CObjectPtr CEmbeddedFontBuilder::Widths() const {
    const CObjectPtr widths(new CArrayObject());
    CObjectPtr run;
    const auto close = [&]() {
        if (run != nullptr) widths->Add(run);
        run = nullptr;
    };
    const bool mapped = !m_cidToGlyph.empty();
    for (int cid = 0; cid < m_nCIDs; ++cid) {
        const unsigned short glyph = GlyphOfCID(cid);
        if (mapped && glyph == 0) {
            close();
            continue;
        }
        const int width = Rounded(m_pWidths[glyph]);
        if (width == m_nDefaultWidth) {
            close();
            continue;
        }
        if (run == nullptr) {
            widths->Add(CIntegerObject::Shared(cid));
            run = new CArrayObject();
        }
        run->Add(CIntegerObject::Shared(width));
    }
    close();
    return widths;
}

CObjectPtr CEmbeddedFontBuilder::CIDFont(const CObjectPtr& descriptor) {
    const CObjectPtr collection = NewDictionary();
    const CObjectPtr font = NewDictionary();
    if (collection == nullptr || font == nullptr) return {};
    collection->AddEntry("Registry", NewLiteral("Adobe"));
    collection->AddEntry("Ordering", NewLiteral(m_pCMap->m_ordering));
    collection->AddEntry("Supplement", CIntegerObject::Shared(0));
    font->AddEntry("Type", NewName("Font"));
    font->AddEntry("Subtype", NewName(m_bTrueType ? "CIDFontType2" : "CIDFontType0"));
    font->AddEntry("BaseFont", CObjectPtr(new CNameObject(m_baseFont.data())));
    font->AddEntry("CIDSystemInfo", collection);
    font->AddEntry("FontDescriptor", descriptor);
    font->AddEntry("DW", CIntegerObject::Shared(m_nDefaultWidth));
    font->AddEntry("W", Widths());
    if (m_bEmbedded && m_bTrueType && IsIdentity(*m_pCMap))
        font->AddEntry("CIDToGIDMap", NewName("Identity"));
    return font;
}

// Every glyph of the program, its codes the glyph numbers; written even when
// no glyph has a Unicode value.
CObjectPtr CEmbeddedFontBuilder::IdentityToUnicode() {
    std::vector<unsigned short> none;
    const unsigned short* unicodes = m_pNaming->OnGetGIDToUnicodeMap();
    if (unicodes == nullptr) {
        none.assign(static_cast<std::size_t>(m_nGlyphs), 0);
        unicodes = none.data();
    }
    return NewCMapStream(m_creator.GetFile(), CNewFontCMap(m_nGlyphs, unicodes, nullptr),
                         PDFDocBytes(m_baseFont.data(), kNewFontRegistryBytes), true);
}

void CEmbeddedFontBuilder::FillToUnicode(CFont* font) const {
    CToUnicode* map = font->CreateToUnicode();
    if (map == nullptr) return;
    if (m_pOrdering == nullptr) {
        // An OpenType program tells no Unicode ranges: its glyphs' values
        // are taken instead.
        CCodeRanges unicodeToGlyph, glyphToUnicode;
        if (m_pNaming->OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode)) {
            map->SetEncoding(m_pNaming);
        } else if (const unsigned short* unicodes = m_pNaming->OnGetGIDToUnicodeMap()) {
            map->SetCIDToUnicodeMap(unicodes, m_nGlyphs);
        }
        return;
    }
    ForEachCID(*m_pCMap, [&](unsigned cid) {
        const long unicode = RangeValue(m_pOrdering->m_ranges, m_pOrdering->m_nRanges, cid);
        if (unicode >= 1 && unicode <= 0xFFFF)
            map->AddUnicode(static_cast<int>(cid), static_cast<unsigned short>(unicode));
    });
    map->Invert();
}

}  // namespace PDF
