// Indexed colour spaces ([/Indexed base hival lookup], [/I ...]) and Pattern
// colour spaces ([/Pattern under], the name Pattern), made by
// CColorSpace::Create.
//
// An Indexed space turns each one-byte index into an entry of its palette, a
// colour of its base space, and lets the base convert that. A Pattern space
// answers for the colour space of its uncoloured patterns by forwarding every
// question to it.
#pragma once

#include <cstdint>
#include <vector>

#include "zidive/color/pdfcolorspace.h"

namespace PDF {

class CIndexedColorSpace : public CColorSpace, public DOC::IIndexedColorSpace {
public:
    // Palettes have at most this many entries: a sample is one byte.
    static constexpr int kMaxEntries = 256;

    // The base is element 1 unless that is the definition itself or an
    // Indexed space. hival (element 2) above 255 is taken as 255; a negative
    // one leaves a space that converts nothing. The palette holds (hival + 1)
    // × base components bytes: a string's first bytes or a stream's data,
    // padded with zeros; a stream that cannot be decoded gives a gray ramp,
    // and a lookup of another kind (or none) a palette reported as empty.
    CIndexedColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eIndexed; }
    const char* GetName() const override { return "Indexed"; }
    int GetComponentsPerPixel() override { return 1; }
    // "Index" for 0.
    const char* GetColorantName(int index) const override;
    CColorSpace* GetBase() const override { return m_pBase; }
    // Replaces the base by one of as many components, and element 1 of the
    // definition by its definition; a base of another count (or none) is
    // refused, as the palette could not serve it.
    void SetBase(CColorSpace* base);
    // The palette and the size reported for it.
    ZAZ::CSlice<unsigned char> GetLookup() override { return {m_lookup.data(), m_nLookupSize}; }

    // The index as a number from 0 to 255.
    bool Decode(const unsigned char* samples, DOC::CColor& color) const override;
    // A palette of two entries counts as monochrome; a DeviceRGB palette is
    // tested entry by entry; other bases answer for themselves.
    bool IsMonochrome() const override;
    bool IsColor() const override;

    // One colour selects the entry of its component rounded (halves upward)
    // and limited to 0 to hival; a sample selects entry min(sample, hival).
    // Each entry is converted by the base.
    bool ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;

private:
    // A base of no components (an ICC-based space that found none) has no
    // palette entries to convert.
    bool Converts() const { return m_pBase != nullptr && m_nComponents > 0 && m_nHighest >= 0; }
    const unsigned char* Entry(int index) const;
    // The base's colour of the entry a one-colour component selects.
    bool LookUp(const DOC::CColor& color, DOC::CColor& entry) const;
    // Expands count samples into their entries in the conversion buffer;
    // false when the space converts nothing or count is negative.
    bool Expand(const unsigned char* source, int count) const;
    // Whether every entry of a DeviceRGB palette has three equal bytes.
    bool IsGrayPalette() const;

    CColorSpace* m_pBase = nullptr;
    int m_nHighest = 0;
    int m_nComponents = 0;
    std::vector<unsigned char> m_lookup;
    std::uint64_t m_nLookupSize = 0;
    mutable std::vector<unsigned char> m_buffer;
};

// Also the document's Pattern space, made over no definition: its definition
// is then the name Pattern.
class CPatternColorSpace : public CColorSpace {
public:
    CPatternColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return ePattern; }
    const char* GetName() const override { return "Pattern"; }
    // These forward to the underlying space; without one they answer 0,
    // null and false.
    int GetComponentsPerPixel() override;
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override;
    bool IsColor() const override;
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;
    // The colour space of uncoloured patterns.
    CColorSpace* GetBase() const override { return m_pUnder; }

private:
    CColorSpace* m_pUnder = nullptr;
};

}  // namespace PDF
