// Separation ([/Separation name alternate tint]) and DeviceN ([/DeviceN names
// alternate tint attributes]) colour spaces, made by CColorSpace::Create.
//
// So far they know their components (DeviceN: one per name, 0 beyond
// kMaxColorants) and their alternate space; they expose no tint transform,
// no spot colorants and no process space, and every conversion fails.
#pragma once

#include <string>

#include "zidive/color/pdfpendingcolorspace.h"

namespace PDF {

// A colour holds at most 32 components, so no space has more colorants.
inline constexpr int kMaxColorants = 32;

class CSeparationColorSpace : public CPendingColorSpace<DOC::ISeparationColorSpace> {
public:
    CSeparationColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eSeparation; }
    const char* GetName() const override { return "Separation"; }
    void GetName(std::string& name) const override { name = m_colorant; }
    int GetComponentsPerPixel() override { return 1; }
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    DOC::IFunction* GetTintTransform() const override { return nullptr; }

private:
    std::string m_colorant;
    CColorSpace* m_pAlternate = nullptr;
};

// The colorant names, alternate and components DeviceN and NChannel spaces
// share, with the answers neither gives yet.
class CDeviceNColorSpace : public CPendingColorSpace<DOC::INChannelColorSpace> {
public:
    CDeviceNColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eDeviceN; }
    const char* GetName() const override { return "DeviceN"; }
    int GetComponentsPerPixel() override { return m_nComponents; }
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    DOC::IFunction* GetTintTransform() const override { return nullptr; }
    ZAZ::CObjectPtr<TSpotColorantExtractor> GetSpotColorantExtractor() override { return nullptr; }
    CColorSpace* GetProcessColorSpace() const override { return nullptr; }
    const char* GetProcessColorantName(int) const override { return nullptr; }
    void AddSpotColorant(DOC::ISeparationColorSpace*) override {}

private:
    int m_nComponents = 0;
    CColorSpace* m_pAlternate = nullptr;
};

}  // namespace PDF
