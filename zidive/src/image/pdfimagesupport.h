// Helpers the sources of the image object share: sample bounds, colour
// spaces by kind and the entries of palettes.
#pragma once

#include <algorithm>
#include <cstddef>

#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfobject.h"

namespace PDF::ImageSupport {

// Bits of the widest sample.
inline constexpr int kMaxBitsPerComponent = 16;

inline bool BooleanOf(const CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

inline bool IsRGB(const double* rgb, bool white) {
    return std::all_of(rgb, rgb + 3, [white](double value) { return white ? value > 0.99 : value < 0.01; });
}

inline int ComponentsOf(CColorSpace* colorSpace) {
    return colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
}

inline bool IsOfType(CColorSpace* colorSpace, DOC::IColorSpace::TType type) {
    return colorSpace != nullptr && colorSpace->GetType() == type;
}

// Palette entry index of an Indexed space decoded by its base; an index
// beyond the palette takes its last entry. False for a palette without
// entries or a base that does not decode.
inline bool DecodePaletteEntry(CColorSpace* indexed, long long index, DOC::CColor& color) {
    CColorSpace* base = indexed->GetBase();
    if (base == nullptr) return false;
    const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
    const int entry = base->GetComponentsPerPixel();
    if (entry < 1 || entry > kMaxImageComponents || lookup.size() < static_cast<std::size_t>(entry))
        return false;
    const long long last = static_cast<long long>(lookup.size() / static_cast<std::size_t>(entry)) - 1;
    const auto start =
        static_cast<std::size_t>(std::clamp(index, 0LL, last)) * static_cast<std::size_t>(entry);
    return base->Decode(lookup.begin() + start, color);
}

// The same entry in RGB.
inline bool PaletteRGB(CColorSpace* indexed, long long index, double* rgb) {
    DOC::CColor color;
    return DecodePaletteEntry(indexed, index, color) && indexed->GetBase()->ColorToRGB(color, rgb);
}

// Whether the palette of an Indexed space starts with black, then white.
inline bool IsBlackWhitePalette(CColorSpace* indexed) {
    double rgb[2][3] = {};
    return PaletteRGB(indexed, 0, rgb[0]) && PaletteRGB(indexed, 1, rgb[1]) && IsRGB(rgb[0], false) &&
           IsRGB(rgb[1], true);
}

}  // namespace PDF::ImageSupport
