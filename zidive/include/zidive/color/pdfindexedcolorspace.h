// Indexed colour spaces ([/Indexed base hival lookup], [/I ...]) and Pattern
// colour spaces ([/Pattern under], the name Pattern), made by
// CColorSpace::Create.
//
// So far an Indexed space knows its base and its palette, and a Pattern space
// its underlying space; every conversion fails.
#pragma once

#include <vector>

#include "zidive/color/pdfpendingcolorspace.h"

namespace PDF {

class CIndexedColorSpace : public CPendingColorSpace<DOC::IIndexedColorSpace> {
public:
    // Palettes have at most this many entries: a sample is one byte.
    static constexpr int kMaxEntries = 256;

    // Without a base (none given, none made, or an Indexed one) or with a
    // hival outside 0 to 255 the palette is empty.
    CIndexedColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eIndexed; }
    const char* GetName() const override { return "Indexed"; }
    int GetComponentsPerPixel() override { return 1; }
    CColorSpace* GetBase() const override { return m_pBase; }
    // (hival + 1) × base components bytes: a string's first bytes or a
    // stream's data, padded with zeros.
    ZAZ::CSlice<unsigned char> GetLookup() override { return {m_lookup.data(), m_lookup.size()}; }

private:
    CColorSpace* m_pBase = nullptr;
    std::vector<unsigned char> m_lookup;
};

// Also the document's Pattern space, made over no definition: its definition
// is then the name Pattern.
class CPatternColorSpace : public CColorSpace {
public:
    CPatternColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return ePattern; }
    const char* GetName() const override { return "Pattern"; }
    // The underlying space's; 0 without one.
    int GetComponentsPerPixel() override {
        return m_pUnder != nullptr ? m_pUnder->GetComponentsPerPixel() : 0;
    }
    const char* GetColorantName(int) const override { return nullptr; }
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return false; }
    // The colour space of uncoloured patterns.
    CColorSpace* GetBase() const override { return m_pUnder; }

private:
    CColorSpace* m_pUnder = nullptr;
};

}  // namespace PDF
