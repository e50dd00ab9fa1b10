// Separation ([/Separation name alternate tint]) and DeviceN ([/DeviceN names
// alternate tint attributes]) colour spaces, made by CColorSpace::Create.
//
// A tint converts by running the tint transform (a PDF function) into the
// alternate space and letting that convert the result; nothing converts
// without both. A tint transform whose inputs differ from the colorants or
// whose outputs differ from the alternate's components would read or write
// past its pixels, so it is dropped at construction. The Separation colorants
// All and None get DeviceCMYK and a transform onto black (none for None) of
// their own. A DeviceN space also collects the Separation spaces of its
// Colorants attribute (its spot colorants) and can add more.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdffunction.h"

namespace PDF {

// A colour holds at most 32 components, so no space has more colorants.
inline constexpr int kMaxColorants = 32;

// What Separation and DeviceN spaces share: the alternate, the tint transform
// and the conversions through both.
class CTintColorSpace : public CColorSpace {
public:
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    // The PDF function the conversions run; null when the definition has
    // none that fits.
    const CFunction* GetTintFunction() const { return m_pTint.get(); }
    // Installs the format-neutral tint transform that GetTintTransform
    // answers (one reference kept; null removes it). The conversions go on
    // running the PDF function.
    void SetTintTransform(DOC::IFunction* transform) { m_pTintTransform = transform; }

    // One 8-bit sample per colorant, scaled to 0 to 1.
    bool Decode(const unsigned char* samples, DOC::CColor& color) const override;
    // The alternate's answer; false without alternate or transform.
    bool IsMonochrome() const override;
    bool IsColor() const override;
    // Pixels of the alternate's components.
    bool ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;

protected:
    CTintColorSpace(CDocument* document, const CObjectPtr& definition);

    bool Converts() const { return m_pAlternate != nullptr && m_pTint != nullptr; }
    // Without alternate, one the transform's outputs stand for: 1 DeviceGray,
    // 3 DeviceRGB, 4 DeviceCMYK.
    void DeriveAlternate();
    // Drops a transform of other than inputs inputs or of other than the
    // alternate's outputs.
    void CheckTint(int inputs);
    // The tint colour through the transform, as a colour of the alternate.
    bool ToAlternate(const DOC::CColor& color, DOC::CColor& alternate) const;
    // count pixels through the transform into the conversion buffer.
    bool FillBuffer(const unsigned char* source, int count) const;

    CColorSpace* m_pAlternate = nullptr;
    std::unique_ptr<CFunction> m_pTint;
    ZAZ::CObjectPtr<DOC::IFunction> m_pTintTransform;
    mutable std::vector<unsigned char> m_buffer;
};

class CSeparationColorSpace : public CTintColorSpace, public DOC::ISeparationColorSpace {
public:
    CSeparationColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eSeparation; }
    const char* GetName() const override { return "Separation"; }
    void GetName(std::string& name) const override { name = m_colorant; }
    int GetComponentsPerPixel() override { return 1; }
    // The colorant's name (empty when the definition names none) for 0.
    const char* GetColorantName(int index) const override;
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    // What SetTintTransform installed; null before.
    DOC::IFunction* GetTintTransform() const override { return m_pTintTransform.Get(); }
    bool ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const override;

private:
    std::string m_colorant;
};

class CSpotColorantExtractor;

// The colorant names, alternate, tint transform and spot colorants DeviceN
// and NChannel spaces share. More than kMaxColorants names give no
// colorants.
class CDeviceNColorSpace : public CTintColorSpace, public DOC::INChannelColorSpace {
public:
    CDeviceNColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eDeviceN; }
    const char* GetName() const override { return "DeviceN"; }
    int GetComponentsPerPixel() override { return static_cast<int>(m_colorants.size()); }
    // Empty for a name that is none; null outside the colorants.
    const char* GetColorantName(int index) const override;
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    DOC::IFunction* GetTintTransform() const override { return m_pTintTransform.Get(); }
    // The spot colorants in the order they were found or added; a colorant
    // left without colour space is skipped.
    ZAZ::CObjectPtr<TSpotColorantExtractor> GetSpotColorantExtractor() override;
    CColorSpace* GetProcessColorSpace() const override { return nullptr; }
    const char* GetProcessColorantName(int) const override { return nullptr; }
    // Records a Separation space of this layer (others are ignored) under
    // its colorant name, replacing an equal name in place, and writes it
    // into the Colorants attribute of the definition.
    void AddSpotColorant(DOC::ISeparationColorSpace* separation) override;
    // The spot colorants by name, each a Separation space or none.
    const ZAZ::CIObjectMap<char*>& GetSpotColorants() const { return m_spotColorants; }
    // Puts space (null: none) under the spot colorant name, in place when
    // the name is there; the definition is not changed.
    void SetSpotColorant(const char* name, CColorSpace* space);

private:
    std::vector<std::string> m_colorants;
    // Colorant name to Separation space (or none), one reference each.
    ZAZ::CIObjectMap<char*> m_spotColorants;
};

// Hands out the spot colorants of a DeviceN space; keeps the space alive.
class CSpotColorantExtractor : public DOC::INChannelColorSpace::TSpotColorantExtractor,
                               public virtual ZAZ::CObject {
public:
    CSpotColorantExtractor(const ZAZ::CIObjectMap<char*>& map, ZAZ::IObject* owner);

    void Reset() override { m_nPosition = m_map.GetBegin(); }
    // The next spot colour space; null at the end, and after it. Names
    // without colour space are passed over.
    ZAZ::CObjectPtr<DOC::ISeparationColorSpace> GetNext() override;

private:
    const ZAZ::CIObjectMap<char*>& m_map;
    ZAZ::CObjectPtr<ZAZ::IObject> m_pOwner;
    int m_nPosition;
};

}  // namespace PDF
