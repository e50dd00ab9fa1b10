// The CIE-based colour spaces: [/CalGray dict], [/CalRGB dict], [/Lab dict]
// and [/ICCBased stream], made by CColorSpace::Create.
//
// So far they know their components (an ICC-based space 1, 3 or 4 from the
// stream's N, else 0) and an ICC-based space its alternate; their parameters,
// profiles and conversions come later: every conversion fails, the
// calibration queries throw as the format-neutral base does, and an ICC-based
// space hands out no profile.
#pragma once

#include "zidive/color/pdfpendingcolorspace.h"

namespace PDF {

class CCalGrayColorSpace : public CPendingCalibratedColorSpace<DOC::ICalGrayColorSpace> {
public:
    CCalGrayColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eCalGray; }
    const char* GetName() const override { return "CalGray"; }
    int GetComponentsPerPixel() override { return 1; }
    void GetGamma(DOC::CColor& gamma) const override { DOC::CColorSpace::GetGamma(gamma); }
};

class CCalRGBColorSpace : public CPendingCalibratedColorSpace<DOC::ICalRGBColorSpace> {
public:
    CCalRGBColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eCalRGB; }
    const char* GetName() const override { return "CalRGB"; }
    int GetComponentsPerPixel() override { return 3; }
    void GetGamma(DOC::CColor& gamma) const override { DOC::CColorSpace::GetGamma(gamma); }
    void GetMatrix(ZAZ::CSlice<double>& matrix) const override { DOC::CColorSpace::GetMatrix(matrix); }
};

// Also the document's default Lab space, made over no definition.
class CLabColorSpace : public CPendingCalibratedColorSpace<DOC::ILabColorSpace> {
public:
    CLabColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eLab; }
    const char* GetName() const override { return "Lab"; }
    int GetComponentsPerPixel() override { return 3; }
    ZAZ::CSlice<double> GetRange() const override { return DOC::CColorSpace::GetRange(); }
};

class CICCBasedColorSpace : public CPendingColorSpace<DOC::IICCBasedColorSpace> {
public:
    CICCBasedColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eICCBased; }
    const char* GetName() const override { return "ICCBased"; }
    int GetComponentsPerPixel() override { return m_nComponents; }
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetProfile() override { return nullptr; }
    // The space of the stream's Alternate entry.
    CColorSpace* GetAlternate() const override { return m_pAlternate; }

private:
    int m_nComponents = 0;
    CColorSpace* m_pAlternate = nullptr;
};

}  // namespace PDF
