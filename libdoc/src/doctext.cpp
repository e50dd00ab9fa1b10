/*
 * Collects shown strings with their position adjustments and copies text parameters deeply.
 * Strings and adjustments stay parallel once an adjustment list exists. The metric constructor
 * stores its arguments unchanged.
 */
#include "cvrndoc/doctext.h"

namespace DOC {

void CText::Add(const unsigned char* codes, std::uint64_t length, double adjustment) {
    // The list stays empty while adjustments are zero; the first nonzero one backfills zeros for
    // the strings already held. Adjustments 0, 0, 5 end as {0, 0, 5}, one per string.
    if (adjustment != 0 && m_adjustments.empty()) m_adjustments.assign(m_strings.size(), 0);
    m_strings.emplace_back(reinterpret_cast<const char*>(codes), length);
    // The first string's own adjustment starts the list too.
    if (!m_adjustments.empty() || adjustment != 0) m_adjustments.push_back(adjustment);
}

CTextFragmentParams::CTextFragmentParams(IFont* font, double fontSize)
    : m_pFont(font), m_dFontSize(fontSize) {}

// Each fragment is cloned into an object of the copy's own, so changing one list leaves the other
// as it was.
CPaintTextParams::CPaintTextParams(const CPaintTextParams& other) : m_bTextKnockout(other.m_bTextKnockout) {
    m_fragments.reserve(other.m_fragments.size());
    for (const auto& fragment : other.m_fragments)
        m_fragments.push_back(std::make_unique<CTextFragmentParams>(*fragment));
}

CPaintTextParams& CPaintTextParams::operator=(const CPaintTextParams& other) {
    // The temporary binds to the move assignment, so this does not call itself; a copy that throws
    // leaves the target unchanged.
    if (this != &other) *this = CPaintTextParams(other);
    return *this;
}

CFontMetrics::CFontMetrics(const unsigned short* family, const unsigned short* stretch, int weight,
                           TFontFlags flags, const ZAZ::CRect& boundingBox, double italicAngle, double ascent,
                           double descent, double leading, double capHeight, double xHeight, double stemV,
                           double stemH, double averageWidth, double maximumWidth)
    : m_family(family),
      m_stretch(stretch),
      m_nWeight(weight),
      m_eFlags(flags),
      m_boundingBox(boundingBox),
      m_dItalicAngle(italicAngle),
      m_dAscent(ascent),
      m_dDescent(descent),
      m_dLeading(leading),
      m_dCapHeight(capHeight),
      m_dXHeight(xHeight),
      m_dStemV(stemV),
      m_dStemH(stemH),
      m_dAverageWidth(averageWidth),
      m_dMaximumWidth(maximumWidth) {}

template class CGlyphMetrics<double>;
template class CGlyphMetrics<CVerticalGlyphMetric>;

}  // namespace DOC
