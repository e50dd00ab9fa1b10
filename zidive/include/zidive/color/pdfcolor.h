// A colour value of the PDF layer: up to 32 components and their count (0:
// no colour), as annotations, outlines and content generators keep them. It
// carries numbers only; the count stands for the device family where a colour
// is stored as a PDF array (1 gray, 3 RGB, 4 CMYK). Its layout is that of the
// format-neutral colour, so the two convert by copying.
//
// Packed forms are 32-bit words: RGB with red in bits 0-7, green in 8-15,
// blue in 16-23 (0xFFFFFFFF: no colour, where RGB is read); CMYK with cyan
// in bits 24-31 down to black in 0-7. A component becomes a byte as the low 8
// bits of 255 × component truncated toward zero, unclamped; a component that
// is no finite number gives 0.
#pragma once

#include <cstdint>

#include "cvrndoc/docgraphics.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CColor {
public:
    static constexpr int kMaxComponents = DOC::CColor::kMaxComponents;
    // The word that stands for no colour in packed RGB.
    static constexpr unsigned kNoColor = 0xFFFFFFFFu;

    CColor() = default;
    CColor(const DOC::CColor& color) { *this = color; }
    // The numbers of a PDF array, the first 32 of a longer one; anything but
    // an array is no colour.
    CColor(const CObjectPtr& array) { *this = array; }
    // A count outside 0 to 32 is taken as the nearest of them.
    CColor& operator=(const DOC::CColor& color);
    CColor& operator=(const CObjectPtr& array);
    // A new direct array of one real number per component.
    operator CObjectPtr() const;
    explicit operator bool() const { return m_count > 0; }

    // Equal counts and equal first count components; NaN equals nothing.
    bool operator==(const CColor& other) const;
    bool operator!=(const CColor& other) const { return !(*this == other); }

    // Red, green and blue, the other components 0.
    CColor& CreateRgbColor(double r, double g, double b);
    // Gray of the weighted RGB word (0.587 green, 0.299 red, 0.114 blue).
    void SetGray(unsigned packedRGB);
    // The byte of component 1, whatever the count, in red, green and blue.
    unsigned GetGray() const;
    void SetRGB(unsigned packedRGB);
    // Gray replicated for one component, RGB for three, else 0.
    unsigned GetRGB() const;
    // Each value / 255, unchecked.
    void SetCMYK(int c, int m, int y, int k);
    void SetCMYK(unsigned packedCMYK);
    // Black alone (the complement of the gray byte) for one component, CMYK
    // for four, else 0.
    unsigned GetCMYK() const;

    double m_components[kMaxComponents] = {};
    std::int32_t m_count = 0;
};

}  // namespace PDF
