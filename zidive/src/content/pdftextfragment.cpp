/*
 * Breaks the strings and TJ adjustments of one shown text into glyphs, each with its stretch of
 * Unicode text, its position and its width, and builds the bounding box around them in text space.
 * The constructor runs the extraction, which asks a per-font cache for the writing mode and
 * decoders. Text and widths come from two separate passes over the same bytes that must agree on
 * the number of codes, and a fragment where they differ is marked inconsistent. Removing a glyph
 * edits the shown strings, the text and the glyph list together and leaves an adjustment in its
 * place, so the glyphs after it keep their positions.
 */
#include "zidive/content/pdftextfragment.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace PDF::Edit {

namespace {

// Runs fill, logging what it throws under what: the entry stays as far as
// it was filled.
template <class Fill>
void FillLogged(const char* what, Fill fill) {
    // Errors arrive either as objects or as pointers, so both forms are caught; an exception of
    // another type passes through to the caller.
    try {
        fill();
    } catch (ZAZ::IError& error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}: {}", what, MessageOf(error));
    } catch (const ZAZ::IError* error) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}: {}", what, MessageOf(*const_cast<ZAZ::IError*>(error)));
    }
}

// A custom CMap states its writing mode itself. Any other CMap is judged by its name, where the
// ending "-V" means vertical, so "UniJIS-UTF16-V" is vertical and "Identity-H" is not. A font that
// is not CID-keyed or has no encoding counts as horizontal.
DOC::TWritingMode WritingModeOf(DOC::IFont* font) {
    auto* cid = dynamic_cast<DOC::ICidKeyedFont*>(font);
    if (cid == nullptr) return DOC::eHorizontal;
    ZAZ::CObjectPtr<DOC::ICmapEncoding> encoding = cid->GetEncoding();
    if (encoding == nullptr) return DOC::eHorizontal;
    if (auto* custom = dynamic_cast<DOC::ICustomCmapEncoding*>(encoding.Get()))
        return custom->GetWritingMode();
    std::string name;
    encoding->GetName(name);
    return name.size() >= 2 && name.compare(name.size() - 2, 2, "-V") == 0 ? DOC::eVertical
                                                                           : DOC::eHorizontal;
}

// The adjustment applied before string i; a list shorter than the strings reads as 0 past its end.
double AdjustmentOf(const DOC::CText& text, int i) {
    const auto& adjustments = text.GetAdjustments();
    return static_cast<size_t>(i) < adjustments.size() ? adjustments[static_cast<size_t>(i)] : 0;
}

// A box that starts empty: the first side given sets it.
struct TBox {
    void AddX(double x) {
        left = std::min(left, x);
        right = std::max(right, x);
    }
    void AddY(double y) {
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    // A side still infinite was never given, so a fragment without glyphs gets 0 there instead of
    // infinity.
    double Side(double value) const { return value == kInfinity || value == -kInfinity ? 0 : value; }

    // The sides start inverted, left at plus and right at minus infinity, so that the first min
    // and max take whatever value comes.
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double left = kInfinity;
    double bottom = kInfinity;
    double right = -kInfinity;
    double top = -kInfinity;
};

}  // namespace

std::string MessageOf(ZAZ::IError& error) {
    unsigned short units[kMaxLoggedMessageUnits] = {};
    if (error.FormatMessage(units, kMaxLoggedMessageUnits) == 0) return {};
    // The last unit is forced to 0 so that a message filling the whole buffer is still terminated
    // before it is converted; the byte buffer below gets the same treatment.
    units[kMaxLoggedMessageUnits - 1] = 0;
    char bytes[kMaxLoggedMessageUnits * 4] = {};
    zaz_w2a(bytes, sizeof bytes, units);
    bytes[sizeof bytes - 1] = 0;
    return bytes;
}

// -------------------------------------------------------------------- cache

CTextHelperCache::TEntry& CTextHelperCache::EntryOf(DOC::IFont* font) {
    // Runs of text tend to ask for the same font again and again, so the last entry is tried
    // before the map. Code that erases entries must reset m_pLastEntry too, or this would return a
    // dead one.
    if (m_pLastEntry != nullptr && m_pLastFont == font) return *m_pLastEntry;
    TEntry& entry = m_entries[static_cast<const void*>(font)];
    if (entry.m_pFont == nullptr) entry.m_pFont = font;
    m_pLastFont = font;
    m_pLastEntry = &entry;
    return entry;
}

// Computes the facts on the first request and returns the stored ones afterwards. A null font gets
// shared default facts and no entry.
const CTextHelperCache::TFontFacts& CTextHelperCache::GetFontFacts(DOC::IFont* font) {
    static const TFontFacts kNoFont;
    if (font == nullptr) return kNoFont;
    TEntry& entry = EntryOf(font);
    if (!entry.m_facts) {
        TFontFacts facts;
        facts.m_eWritingMode = WritingModeOf(font);
        facts.m_pCidFont = dynamic_cast<DOC::ICidKeyedFont*>(font);
        // Type 3 glyphs are measured in a space of the font's own, so the horizontal scale of its
        // matrix becomes the factor: with a = 0.01, a width of 50 at size 10 is 50 × 0.01 × 10 =
        // 5.
        if (auto* type3 = dynamic_cast<DOC::IType3Font*>(font))
            facts.m_dGlyphSpaceFactor = type3->GetMatrix().a;
        entry.m_facts = facts;
    }
    return *entry.m_facts;
}

DOC::CToUnicodeDecoder* CTextHelperCache::GetToUnicodeDecoder(DOC::IFont* font) {
    if (font == nullptr) return nullptr;
    TEntry& entry = EntryOf(font);
    // The decoder is stored before it is loaded. A load that throws is therefore logged once and
    // not tried again, and callers get the decoder as far as it was filled; null comes back just
    // for a null font. The other getters follow the same pattern.
    if (entry.m_pToUnicode == nullptr) {
        entry.m_pToUnicode = std::make_unique<DOC::CToUnicodeDecoder>();
        FillLogged("Error loading font unicodes", [&] {
            entry.m_pToUnicode->LoadFont(font, DOC::CToUnicodeDecoder::eKeepKnownDifferences, m_pContext);
        });
    }
    return entry.m_pToUnicode.get();
}

DOC::CWidthsDecoder* CTextHelperCache::GetWidthsDecoder(DOC::IFont* font) {
    if (font == nullptr) return nullptr;
    TEntry& entry = EntryOf(font);
    if (entry.m_pWidths == nullptr) {
        entry.m_pWidths = std::make_unique<DOC::CWidthsDecoder>();
        FillLogged("Error loading font widths", [&] { entry.m_pWidths->LoadFont(font, m_pContext); });
    }
    return entry.m_pWidths.get();
}

DOC::CVerticalMetricsDecoder* CTextHelperCache::GetVerticalMetricsDecoder(DOC::ICidKeyedFont* font) {
    if (font == nullptr) return nullptr;
    TEntry& entry = EntryOf(font);
    if (entry.m_pVertical == nullptr) {
        entry.m_pVertical = std::make_unique<DOC::CVerticalMetricsDecoder>();
        FillLogged("Error loading vertical font metrics",
                   [&] { entry.m_pVertical->LoadFont(font, m_pContext); });
    }
    return entry.m_pVertical.get();
}

DOC::CFontMetrics* CTextHelperCache::GetFontMetrics(DOC::IFont* font) {
    if (font == nullptr) return nullptr;
    TEntry& entry = EntryOf(font);
    if (entry.m_pMetrics == nullptr) {
        entry.m_pMetrics = std::make_unique<DOC::CFontMetrics>();
        FillLogged("Error loading font metrics", [&] { font->GetMetrics(*entry.m_pMetrics); });
    }
    return entry.m_pMetrics.get();
}

// ----------------------------------------------------------------- fragment

CTextFragment::CTextFragment(CElementStateTerminal* state, DOC::CTextFragmentParams* params,
                             CTextHelperCache* cache, ZAZ::IErrorContext* context)
    : m_pState(state), m_pCache(cache), m_pContext(context), m_pParams(params) {
    Extract();
}

// Replaces the borrowed parameters by owned ones. Nothing is extracted again: glyphs, text and box
// stay as computed from the earlier parameters, so the new ones must describe the same text.
void CTextFragment::TakeParams(std::unique_ptr<DOC::CTextFragmentParams> params) {
    m_pOwnedParams = std::move(params);
    m_pParams = m_pOwnedParams.get();
}

// Resets ctm first, so its incoming value does not matter; without a state the result is the text
// matrix alone. The parameters must be set.
void CTextFragment::GetConcatenatedCTM(ZAZ::CTransformMatrix& ctm) const {
    ctm = ZAZ::CTransformMatrix();
    if (m_pState != nullptr) m_pState->ComputeConcatenatedCTM(ctm);
    ctm.Concatenate(m_pParams->m_textMatrix);
}

// Adds one glyph per code, recording where its units start in m_text and how many there are. A
// ligature code read as "fi" when m_text holds 4 units gets index 4 and count 2, and the next
// glyph starts at 6. Position and width stay 0 until Extract fills them.
void CTextFragment::DecodeUnicodes(const DOC::CToUnicodeDecoder& decoder, DOC::CBytes bytes) {
    while (bytes.size() > 0) {
        const unsigned long before = m_text.size();
        const size_t left = bytes.size();
        decoder.DecodeChar(m_text, bytes);
        m_glyphs.push_back(TGlyph{static_cast<std::int32_t>(before), m_text.size() - before, 0, 0});
        if (bytes.size() >= left) break;  // a decoder that takes nothing would never end
    }
}

// Fetches everything it needs before touching a string, so a missing font or decoder leaves the
// fragment empty rather than half filled.
void CTextFragment::Extract() {
    if (m_pParams == nullptr || m_pCache == nullptr) return;
    DOC::IFont* font = m_pParams->m_pFont;
    const CTextHelperCache::TFontFacts& facts = m_pCache->GetFontFacts(font);
    m_eWritingMode = facts.m_eWritingMode;
    const bool vertical = m_eWritingMode == DOC::eVertical;
    const DOC::CWidthsDecoder* widths = m_pCache->GetWidthsDecoder(font);
    if (widths == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to get width decoder");
        return;
    }
    const DOC::CToUnicodeDecoder* unicodes = m_pCache->GetToUnicodeDecoder(font);
    if (unicodes == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to get to-unicode decoder");
        return;
    }
    // Horizontal text needs ascent and descent for the height of its box, vertical text the
    // displacement and origin of each glyph, so just the set that applies is loaded.
    const DOC::CFontMetrics* metrics = vertical ? nullptr : m_pCache->GetFontMetrics(font);
    const DOC::CVerticalMetricsDecoder* verticals =
        vertical ? m_pCache->GetVerticalMetricsDecoder(facts.m_pCidFont) : nullptr;
    if (!vertical && metrics == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to get font metrics");
        return;
    }
    if (vertical && verticals == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to get vertical metrics decoder");
        return;
    }

    const double g = facts.m_dGlyphSpaceFactor;
    const double size = m_pParams->m_dFontSize;
    // Horizontal scaling has no effect on vertical writing, hence the factor 1.
    const double h = vertical ? 1 : m_pParams->m_dHorizontalScaling;
    const DOC::CText& text = m_pParams->m_text;
    TBox box;
    // The pen position along the writing direction, starting at the text matrix origin. It and the
    // glyph index n carry on from one string to the next.
    double p = 0;
    size_t n = 0;
    for (int s = 0; s < text.GetCount(); ++s) {
        const DOC::CBytes whole(text.GetString(s), static_cast<size_t>(text.GetLength(s)));
        m_raw.insert(m_raw.end(), whole.begin(), whole.end());
        DecodeUnicodes(*unicodes, whole);
        // An adjustment is in thousandths of the font size and a positive one moves the pen back:
        // 200 at size 10 without scaling moves it by -2.
        p -= AdjustmentOf(text, s) / 1000 * size * h;
        DOC::CBytes bytes = whole;
        FillLogged("Failed to decode glyph widths", [&] {
            while (bytes.size() > 0) {
                // Remembers the bytes before decoding. The drop in size afterwards gives the
                // length of the code, and vertical text reads the same code a second time from
                // here.
                const DOC::CBytes code = bytes;
                const double w = widths->DecodeChar(bytes);
                // Word spacing belongs to the single-byte code 32. A two-byte code with the value
                // 32 gets none.
                const double wordSpacing =
                    code.size() - bytes.size() == 1 && code[0] == 32 ? m_pParams->m_dWordSpacing : 0;
                // The widths pass found more codes than the Unicode pass. A glyph without text is
                // added so that m_glyphs[n] exists below.
                if (n >= m_glyphs.size()) {
                    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Text fragment has more glyphs than unicodes");
                    m_bInconsistent = true;
                    m_glyphs.push_back(TGlyph{static_cast<std::int32_t>(m_text.size()), 0, 0, 0});
                }
                if (!vertical) {
                    // The recorded width leaves out the spacings, while the pen includes them.
                    // With w × g = 0.5, size 12, scaling 0.8 and character spacing 1, the width is
                    // 4.8 but the pen moves (6 + 1) × 0.8 = 5.6.
                    const double a = size * w * g * h;
                    box.AddX(p);
                    box.AddX(p + a);
                    m_glyphs[n].m_dPosition = p;
                    m_glyphs[n].m_dWidth = a;
                    p += (w * g * size + m_pParams->m_dCharSpacing + wordSpacing) * h;
                } else {
                    DOC::CBytes again = code;
                    DOC::CVerticalGlyphMetric metric;
                    verticals->DecodeChar(again, metric);
                    // In vertical text the metrics decoder decides how many bytes the code took,
                    // replacing what the widths decoder consumed.
                    bytes = again;
                    const double advance = metric.m_dDisplacement * g * size;
                    // The displacement is usually negative, as vertical text runs down, so both
                    // ends are given to the box and it sorts out which is lower.
                    box.AddY(p + advance);
                    box.AddY(p);
                    // The glyph's origin lies m_dX to the right of its left edge: with a width of
                    // 1000, m_dX of 500, a factor of 0.001 and size 10, the glyph spans -5 to 5
                    // around the line.
                    box.AddX(-metric.m_dX * g * size);
                    box.AddX((w - metric.m_dX) * g * size);
                    m_glyphs[n].m_dPosition = p;
                    m_glyphs[n].m_dWidth = advance;
                    p += advance + m_pParams->m_dCharSpacing + wordSpacing;
                }
                ++n;
                if (bytes.size() >= code.size()) break;  // no progress
            }
        });
        // Both numbers are running totals over the strings handled so far, so they can be compared
        // after each string.
        if (n < m_glyphs.size()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Text fragment has more unicodes than glyphs");
            m_bInconsistent = true;
        }
    }
    // Ascent and descent are in thousandths whatever the font's glyph space: 800 and -200 at size
    // 10 with a rise of 2 give a box from 0 to 10.
    if (!vertical) {
        box.AddY(metrics->m_dDescent * size / 1000 + m_pParams->m_dTextRise);
        box.AddY(metrics->m_dAscent * size / 1000 + m_pParams->m_dTextRise);
    }
    m_box = ZAZ::CRect(box.Side(box.left), box.Side(box.bottom), box.Side(box.right), box.Side(box.top));
}

// A TJ number n moves the pen by -n / 1000 × size × scaling in every font
// (a Type 3 matrix scales widths, not adjustments), while the pen moves by
// (width + character and word spacing) × scaling past a glyph whose recorded
// width is already scaled.
double CTextFragment::CalculateAdjustment(double width, bool space) const {
    // Gives the number that moves the pen as far as the removed glyph did. Width 5 and character
    // spacing 1 at size 10 give -(5 + 1) / 0.01 = -600, which Extract turns back into a move of 6.
    // A font size of 0 has no such number and yields 0.
    const double perUnit = m_pParams->m_dFontSize / 1000;
    if (perUnit == 0) return 0;
    const double h = m_pParams->m_dHorizontalScaling;
    // The scaling is taken out of the recorded width because it is applied to the adjustment again
    // when the text is shown: 4.8 at scaling 0.8 goes in as 6.
    const double advance = m_eWritingMode == DOC::eHorizontal && h != 0 ? width / h : width;
    return -(advance + m_pParams->m_dCharSpacing + (space ? m_pParams->m_dWordSpacing : 0)) / perUnit;
}

// Drops one glyph and moves the text indexes of those after it back by its unit count; the caller
// cuts the same units from m_text. Positions are left alone, since the replacement adjustment
// holds the other glyphs in place.
void CTextFragment::UpdateGlyphs(size_t index) {
    if (index >= m_glyphs.size()) return;
    const auto units = static_cast<std::int32_t>(m_glyphs[index].m_nUnicodeCount);
    m_glyphs.erase(m_glyphs.begin() + static_cast<std::ptrdiff_t>(index));
    for (size_t i = index; i < m_glyphs.size(); ++i) m_glyphs[i].m_nUnicodeIndex -= units;
}

// Finds the code by counting through the strings with the Unicode decoder, the one that produced
// the glyph list, then splits its string in two around it. An index out of range changes nothing.
void CTextFragment::RemoveGlyphAt(int index) {
    const DOC::CToUnicodeDecoder* unicodes =
        m_pCache != nullptr ? m_pCache->GetToUnicodeDecoder(m_pParams->m_pFont) : nullptr;
    if (unicodes == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to get to-unicode decoder");
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_glyphs.size()) return;
    const DOC::CText& text = m_pParams->m_text;
    int code = 0;
    // Collects decoded units nobody reads; the decoder is run just to learn how many bytes each
    // code takes.
    ZAZ::CBasicString<unsigned short> scratch;
    for (int s = 0; s < text.GetCount(); ++s) {
        const DOC::CBytes whole(text.GetString(s), static_cast<size_t>(text.GetLength(s)));
        for (DOC::CBytes bytes = whole; bytes.size() > 0; ++code) {
            const size_t offset = whole.size() - bytes.size();
            unicodes->DecodeChar(scratch, bytes);
            const size_t length = whole.size() - bytes.size() - offset;
            if (length == 0) break;
            if (code != index) continue;
            const bool space = length == 1 && whole[offset] == 32;
            const double replacement =
                CalculateAdjustment(m_glyphs[static_cast<size_t>(index)].m_dWidth, space);
            // The new text is built completely before it replaces the old one, because text and
            // whole still refer to the old strings.
            DOC::CText rebuilt;
            for (int t = 0; t < text.GetCount(); ++t) {
                if (t != s) {
                    rebuilt.Add(text.GetString(t), text.GetLength(t), AdjustmentOf(text, t));
                    continue;
                }
                // The part before the code keeps the string's own adjustment, and the part after
                // gets the replacement. Removing B from "ABC" with adjustment 50 gives "A" with 50
                // and "C" with the replacement. The first part is added even when empty, so that
                // 50 is not dropped.
                rebuilt.Add(whole.data(), offset, AdjustmentOf(text, t));
                rebuilt.Add(whole.data() + offset + length, whole.size() - offset - length, replacement);
            }
            m_pParams->m_text = std::move(rebuilt);
            const TGlyph& glyph = m_glyphs[static_cast<size_t>(index)];
            // The units are cut while the glyph entry still exists; UpdateGlyphs erases it and
            // would leave this reference pointing at another glyph.
            m_text.CutOut(static_cast<unsigned long>(glyph.m_nUnicodeIndex),
                          static_cast<unsigned long>(glyph.m_nUnicodeCount));
            UpdateGlyphs(static_cast<size_t>(index));
            return;
        }
    }
}

}  // namespace PDF::Edit
