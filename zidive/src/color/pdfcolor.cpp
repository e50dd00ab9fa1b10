/*
 * Converts a colour between component doubles, a PDF array of reals, and packed integers with one
 * byte per channel. Packed RGB holds red in the lowest byte, while packed CMYK holds black there.
 * The packed getters read m_count as the kind of colour: 1 is gray, 3 is RGB, 4 is CMYK, and 0
 * means no colour. Equality and the array form use just the first m_count components, so a setter
 * may leave old values behind them.
 */
#include "zidive/color/pdfcolor.h"

#include <algorithm>
#include <cmath>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The low 8 bits of 255 × component truncated toward zero, computed without
// an integer conversion that a huge component would overflow.
unsigned ByteOf(double component) {
    // Values out of range wrap instead of being limited: 0.5 gives 127, 1.0 gives 255, and 1.01
    // gives 257, which becomes 1. NaN and infinity give 0.
    const double whole = std::trunc(255.0 * component);
    if (!std::isfinite(whole)) return 0;
    const double low = std::fmod(whole, 256.0);
    return static_cast<unsigned>(low < 0 ? low + 256.0 : low);
}

unsigned Packed(unsigned value, int shift) {
    return (value >> shift) & 0xFFu;
}

}  // namespace

CColor& CColor::operator=(const DOC::CColor& color) {
    std::copy_n(color.m_components, kMaxComponents, m_components);
    // Clamping keeps the loops over m_count inside m_components.
    m_count = std::clamp(color.m_count, 0, kMaxComponents);
    return *this;
}

CColor& CColor::operator=(const CObjectPtr& array) {
    m_count = 0;
    if (array == nullptr || !array->IsArray()) return *this;
    m_count = std::clamp(array->GetSize(), 0, kMaxComponents);
    for (int i = 0; i < m_count; ++i) {
        const CObjectPtr element = array->GetAt(i);
        // A null element counts as 0, so the elements after it keep their positions.
        m_components[i] = element != nullptr ? element->GetRealValue() : 0.0;
    }
    return *this;
}

CColor::operator CObjectPtr() const {
    const CObjectPtr array(new CArrayObject);
    for (int i = 0; i < m_count; ++i) array->Add(new CRealObject(m_components[i]));
    return array;
}

bool CColor::operator==(const CColor& other) const {
    return m_count == other.m_count && std::equal(m_components, m_components + m_count, other.m_components);
}

CColor& CColor::CreateRgbColor(double r, double g, double b) {
    std::fill(std::begin(m_components), std::end(m_components), 0.0);
    m_components[0] = r;
    m_components[1] = g;
    m_components[2] = b;
    m_count = 3;
    return *this;
}

void CColor::SetGray(unsigned packedRGB) {
    if (packedRGB == kNoColor) {
        m_count = 0;
        return;
    }
    const double r = Packed(packedRGB, 0), g = Packed(packedRGB, 8), b = Packed(packedRGB, 16);
    // Green weighs most and blue least; pure red, 0x0000FF, gives 255 × 0.299 / 255 = 0.299.
    m_components[0] = (g * 0.587 + r * 0.299 + b * 0.114) / 255;
    m_count = 1;
}

unsigned CColor::GetGray() const {
    const unsigned v = ByteOf(m_components[0]);
    return v | v << 8 | v << 16;
}

void CColor::SetRGB(unsigned packedRGB) {
    if (packedRGB == kNoColor) {
        m_count = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) m_components[i] = Packed(packedRGB, 8 * i) / 255.0;
    m_count = 3;
}

unsigned CColor::GetRGB() const {
    if (m_count == 1) return GetGray();
    // Other counts, CMYK included, yield 0, the same value as black.
    if (m_count != 3) return 0;
    return ByteOf(m_components[0]) | ByteOf(m_components[1]) << 8 | ByteOf(m_components[2]) << 16;
}

void CColor::SetCMYK(int c, int m, int y, int k) {
    m_components[0] = c / 255.0;
    m_components[1] = m / 255.0;
    m_components[2] = y / 255.0;
    m_components[3] = k / 255.0;
    m_count = 4;
}

void CColor::SetCMYK(unsigned packedCMYK) {
    SetCMYK(static_cast<int>(Packed(packedCMYK, 24)), static_cast<int>(Packed(packedCMYK, 16)),
            static_cast<int>(Packed(packedCMYK, 8)), static_cast<int>(Packed(packedCMYK, 0)));
}

unsigned CColor::GetCMYK() const {
    // Gray becomes black ink alone: 1.0 gives K 0 and 0.0 gives K 255. The mask clears the
    // inverted high bits, which would otherwise fill C, M and Y.
    if (m_count == 1) return ~ByteOf(m_components[0]) & 0xFFu;
    if (m_count != 4) return 0;
    return ByteOf(m_components[0]) << 24 | ByteOf(m_components[1]) << 16 | ByteOf(m_components[2]) << 8 |
           ByteOf(m_components[3]);
}

}  // namespace PDF
