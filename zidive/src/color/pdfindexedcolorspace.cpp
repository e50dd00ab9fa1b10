/*
 * Converts colours whose samples select an entry of a palette, and forwards pattern colours to the
 * space beneath the pattern. The palette is read once, at construction, into a flat byte table
 * that holds one base-space pixel per entry. A single colour is rounded to an index and its entry
 * decoded by the base, while a run of pixels is first expanded into a shared buffer of base pixels
 * and then converted by the base in one call. The pattern space keeps no colour data of its own:
 * without an underlying space it has zero components and each of its conversions returns false.
 */
#include "zidive/color/pdfindexedcolorspace.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The palette entry a one-colour component selects before limiting: the
// component rounded, halves upward; one beyond the integers (or no number)
// selects entry 0.
int RoundedIndex(double component) {
    // The cast below truncates toward zero, so adding a half first gives the rounding: 2.4 becomes
    // 2.9 and then 2, while 2.5 becomes 3.0 and then 3.
    const double rounded = component + 0.5;
    // Casting a double outside the range of int is undefined, so the bounds come first. The test
    // is written as a negated "inside", because a NaN fails both comparisons and so also ends at
    // 0.
    if (!(rounded > INT_MIN && rounded < static_cast<double>(INT_MAX) + 1)) return 0;
    return static_cast<int>(rounded);
}

}  // namespace

// ---------------------------------------------------------------- Indexed

CIndexedColorSpace::CIndexedColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {
    // An index is a byte as it stands, not scaled.
    m_range = {0, kMaxEntries - 1};
    const CObjectPtr baseDefinition = OtherElement(1);
    CColorSpace* base = baseDefinition != nullptr ? CreatePart(baseDefinition) : nullptr;
    // A palette of palettes is refused.
    m_pBase = base != nullptr && base->GetType() != eIndexed ? base : nullptr;
    // Zero components without a usable base make the table below empty as well.
    m_nComponents = m_pBase != nullptr ? m_pBase->GetComponentsPerPixel() : 0;
    const CObjectPtr hival = Element(2);
    // Capped to the last index a byte can select, so a larger value in the definition does not
    // enlarge the table. A negative one leaves the table unallocated.
    m_nHighest = std::min(hival != nullptr ? hival->GetIntegerValue() : 0, kMaxEntries - 1);
    if (m_nHighest < 0) return;
    // Zeros come first, so that palette data shorter than the table leave the remaining bytes at
    // 0. With three components and a highest index of 1 the table has 6 bytes; a string of 4 fills
    // entry 0 and the first byte of entry 1.
    m_lookup.assign(PixelBytes(m_nHighest + 1, m_nComponents), 0);
    m_nLookupSize = m_lookup.size();
    const CObjectPtr lookup = Element(3);
    if (lookup != nullptr && lookup->IsString()) {
        const CString& text = lookup->GetStringValue();
        const std::size_t length = static_cast<std::size_t>(std::max(text.GetLength(), 0));
        std::copy_n(text.GetData(), std::min(m_lookup.size(), length), m_lookup.begin());
    } else if (lookup != nullptr && lookup->IsStream()) {
        const CByteStreamPtr data = lookup->GetDecodedStream();
        if (data != nullptr && data->IsValid()) {
            data->ReadAll(m_lookup.data(), static_cast<unsigned long>(m_lookup.size()));
        } else {
            // A stream that cannot be decoded gives a ramp instead: each component of entry k is
            // k. With three components, bytes 3 to 5 are all 1. The division is not reached with
            // zero components, since the table is then empty.
            for (std::size_t i = 0; i < m_lookup.size(); ++i)
                m_lookup[i] = static_cast<unsigned char>(i / static_cast<std::size_t>(m_nComponents));
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid lookup table");
        }
    } else {
        // The palette stays zeros but counts as absent.
        m_nLookupSize = 0;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Missing lookup table");
    }
}

const char* CIndexedColorSpace::GetColorantName(int index) const {
    return index == 0 ? "Index" : nullptr;
}

void CIndexedColorSpace::SetBase(CColorSpace* base) {
    // The table is laid out in steps of m_nComponents, so a new base must have the same count;
    // otherwise entries would be read across their boundaries. A base that does not fit is ignored
    // and the old one stays.
    if (base == nullptr || base->GetComponentsPerPixel() != m_nComponents) return;
    m_pBase = base;
    // The definition is changed along with the member, so that both name the same base.
    if (*this != nullptr) (*this)->SetAt(1, *base);
}

// The byte is kept as the index itself, matching m_range, and not divided by 255 as a tint would
// be.
bool CIndexedColorSpace::Decode(const unsigned char* samples, DOC::CColor& color) const {
    color.m_count = 1;
    color.m_components[0] = samples[0];
    return true;
}

// Clamping keeps the pointer inside the table whatever the samples hold: with a highest index of
// 15 and three components, index 200 gives entry 15 at byte 45.
const unsigned char* CIndexedColorSpace::Entry(int index) const {
    return m_lookup.data() + PixelBytes(std::clamp(index, 0, m_nHighest), m_nComponents);
}

// The shared step of the three single-colour conversions. The base decodes the entry's bytes, so
// they arrive scaled to the base's own component ranges.
bool CIndexedColorSpace::LookUp(const DOC::CColor& color, DOC::CColor& entry) const {
    return Converts() && m_pBase->Decode(Entry(RoundedIndex(color.m_components[0])), entry);
}

bool CIndexedColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    DOC::CColor entry;
    return LookUp(color, entry) && m_pBase->ColorToRGB(entry, rgb);
}

bool CIndexedColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    DOC::CColor entry;
    return LookUp(color, entry) && m_pBase->ColorToCMYK(entry, cmyk);
}

bool CIndexedColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    DOC::CColor entry;
    return LookUp(color, entry) && m_pBase->ColorToGray(entry, gray);
}

bool CIndexedColorSpace::ColorToAlternate(const unsigned char* source, unsigned char* target,
                                          int count) const {
    if (!Converts() || count < 0) return false;
    const std::size_t n = static_cast<std::size_t>(m_nComponents);
    for (int i = 0; i < count; ++i, target += n) std::memcpy(target, Entry(source[i]), n);
    return true;
}

bool CIndexedColorSpace::Expand(const unsigned char* source, int count) const {
    if (!Converts() || count < 0) return false;
    const std::size_t size = PixelBytes(count, m_nComponents);
    // The buffer is reallocated only when the size changes, since the expansion overwrites all of
    // it. Its contents last only until the next conversion, so the base has to consume them right
    // after this call.
    if (m_buffer.size() != size) m_buffer.assign(size, 0);
    return ColorToAlternate(source, m_buffer.data(), count);
}

// The base converts all expanded pixels in one call.
bool CIndexedColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                    DOC::CCMS::TColorFormat format) const {
    return Expand(source, count) && m_pBase->ColorToRGB(m_buffer.data(), target, count, format);
}

bool CIndexedColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    return Expand(source, count) && m_pBase->ColorToCMYK(m_buffer.data(), target, count);
}

bool CIndexedColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    return Expand(source, count) && m_pBase->ColorToGray(m_buffer.data(), target, count);
}

// Reads three bytes per entry, so callers must first make sure that the base has three components.
// An entry 10, 10, 10 passes; 10, 10, 11 ends the search. A palette without entries counts as
// gray.
bool CIndexedColorSpace::IsGrayPalette() const {
    for (int i = 0; i <= m_nHighest; ++i) {
        const unsigned char* rgb = Entry(i);
        if (rgb[0] != rgb[1] || rgb[1] != rgb[2]) return false;
    }
    return true;
}

// Only the exact name DeviceRGB selects the palette test: calibrated and
// ICC-based RGB bases answer through their own.
bool CIndexedColorSpace::IsMonochrome() const {
    if (m_pBase == nullptr) return false;
    // Two entries count as monochrome whatever their colours are, so this test precedes the look
    // at the palette.
    if (m_nHighest == 1) return true;
    if (std::strcmp(m_pBase->GetName(), "DeviceRGB") == 0) return IsGrayPalette();
    return m_pBase->IsMonochrome();
}

bool CIndexedColorSpace::IsColor() const {
    if (m_pBase == nullptr) return false;
    // Here the palette test precedes the two-entry test, so for a DeviceRGB base the actual
    // colours decide even when there are just two.
    if (std::strcmp(m_pBase->GetName(), "DeviceRGB") == 0) return !IsGrayPalette();
    if (m_nHighest == 1) return false;
    return m_pBase->IsColor();
}

// ---------------------------------------------------------------- Pattern

CPatternColorSpace::CPatternColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)),
      CColorSpace(document, definition != nullptr ? definition : CNameObject::Shared("Pattern")) {
    // The underlying space is optional; it is what gives a pattern colour components of its own.
    const CObjectPtr under = OtherElement(1);
    if (under != nullptr) m_pUnder = CreatePart(under);
}

int CPatternColorSpace::GetComponentsPerPixel() {
    return m_pUnder != nullptr ? m_pUnder->GetComponentsPerPixel() : 0;
}

const char* CPatternColorSpace::GetColorantName(int index) const {
    return m_pUnder != nullptr ? m_pUnder->GetColorantName(index) : nullptr;
}

// Without an underlying space both this and IsColor answer false, so a false from one does not
// imply a true from the other.
bool CPatternColorSpace::IsMonochrome() const {
    return m_pUnder != nullptr && m_pUnder->IsMonochrome();
}

bool CPatternColorSpace::IsColor() const {
    return m_pUnder != nullptr && m_pUnder->IsColor();
}

bool CPatternColorSpace::ColorToRGB(const DOC::CColor& color, double* rgb) const {
    return m_pUnder != nullptr && m_pUnder->ColorToRGB(color, rgb);
}

bool CPatternColorSpace::ColorToCMYK(const DOC::CColor& color, double* cmyk) const {
    return m_pUnder != nullptr && m_pUnder->ColorToCMYK(color, cmyk);
}

bool CPatternColorSpace::ColorToGray(const DOC::CColor& color, double& gray) const {
    return m_pUnder != nullptr && m_pUnder->ColorToGray(color, gray);
}

bool CPatternColorSpace::ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                                    DOC::CCMS::TColorFormat format) const {
    return m_pUnder != nullptr && m_pUnder->ColorToRGB(source, target, count, format);
}

bool CPatternColorSpace::ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const {
    return m_pUnder != nullptr && m_pUnder->ColorToCMYK(source, target, count);
}

bool CPatternColorSpace::ColorToGray(const unsigned char* source, unsigned char* target, int count) const {
    return m_pUnder != nullptr && m_pUnder->ColorToGray(source, target, count);
}

}  // namespace PDF
