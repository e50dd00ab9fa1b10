// The implementation base of the colour spaces of the format-neutral document
// model, and its device spaces.
//
// A colour space holds the colour-management engine (not owned: it must
// outlive the space), its own profile (owned), the layout of its 8-bit pixels
// and a cache of transforms by output format. It decodes samples into colours
// and converts colours and pixel rows to RGB, CMYK, gray and XYZ through the
// engine; a conversion that the engine cannot make gives false and leaves the
// output unchanged. A colour space is used by one thread at a time.
#pragma once

#include <vector>

#include "cvrndoc/doccms.h"
#include "cvrndoc/docgraphics.h"
#include "radeze/bsebuffer.h"
#include "radeze/bseobject.h"

namespace DOC {

class CColorSpace : public ZAZ::CObject, public virtual IColorSpace {
public:
    explicit CColorSpace(CCMS* engine) : m_pCMS(engine) {}
    // Deletes the cached transforms and the profile.
    ~CColorSpace() override;

    bool OnIsValid() const override { return true; }

    virtual CCMS* GetCMS() const { return m_pCMS; }
    // Calibration: only calibrated spaces answer; the base throws the
    // ZAZ::CError* 0x8030FFFF.
    virtual void GetWhitePoint(CColor& white) const;
    virtual void GetBlackPoint(CColor& black) const;
    virtual void GetGamma(CColor& gamma) const;
    virtual void GetMatrix(ZAZ::CSlice<double>& matrix) const;
    // Minimum and maximum per component; (0, 1) each unless set.
    virtual ZAZ::CSlice<double> GetRange() const;
    virtual CColorProfile* GetColorProfile() const { return m_pProfile; }
    virtual CColorSpace* GetBase() const { return nullptr; }
    virtual ZAZ::CSlice<unsigned char> GetLookup() { return {}; }
    virtual CColorSpace* GetAlternate() const { return nullptr; }
    virtual TType GetType() const = 0;
    virtual const char* GetName() const = 0;
    // Null for an index outside the components.
    virtual const char* GetColorantName(int index) const = 0;
    // One 8-bit sample per component, scaled into the range.
    virtual bool Decode(const unsigned char* samples, CColor& color) const;
    virtual bool IsMonochrome() const = 0;
    virtual bool IsColor() const = 0;
    virtual bool ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const;
    virtual bool ColorToRGB(const CColor& color, double* rgb) const;
    virtual bool ColorToCMYK(const CColor& color, double* cmyk) const;
    virtual bool ColorToGray(const CColor& color, double& gray) const;
    // Pixels of this space's format to 16-bit XYZ words.
    virtual bool ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const;
    // Pixels to RGB (format 2) or BGRA (format 3); formats outside 0 to 7
    // give false.
    virtual bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                            CCMS::TColorFormat format) const;
    virtual bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const;
    virtual bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const;
    void Finalize() override {}

protected:
    // The pixel of this space's format for a colour.
    void MakePixel(const CColor& color, unsigned char* pixel) const;
    // Converts through the transform cached for `format`, made on first use.
    bool Convert(CColorProfile* target, CCMS::TColorFormat format, const unsigned char* source,
                 unsigned char* output, int count) const;
    int ComponentCount() const;

    CCMS* m_pCMS;
    mutable std::vector<double> m_range;
    CCMS::TColorFormat m_pixelFormat = CCMS::eFormatNone;
    CColorProfile* m_pProfile = nullptr;
    mutable CColorTransform* m_transforms[CCMS::kFormatCount] = {};
};

class CDeviceGrayColorSpace : public IDeviceColorSpace, public virtual CColorSpace {
public:
    explicit CDeviceGrayColorSpace(CCMS* engine);

    int GetComponentsPerPixel() override { return 1; }
    TDeviceType GetDeviceType() override { return eGray; }
    TType GetType() const override { return eDeviceGray; }
    const char* GetName() const override { return "DeviceGray"; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return true; }
    bool IsColor() const override { return false; }
    bool ColorToRGB(const CColor& color, double* rgb) const override;
    bool ColorToCMYK(const CColor& color, double* cmyk) const override;
    bool ColorToGray(const CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;
};

class CDeviceRGBColorSpace : public IDeviceColorSpace, public virtual CColorSpace {
public:
    explicit CDeviceRGBColorSpace(CCMS* engine);

    int GetComponentsPerPixel() override { return 3; }
    TDeviceType GetDeviceType() override { return eRGB; }
    TType GetType() const override { return eDeviceRGB; }
    const char* GetName() const override { return "DeviceRGB"; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    using CColorSpace::ColorToRGB;
    bool ColorToRGB(const CColor& color, double* rgb) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    CCMS::TColorFormat format) const override;
};

class CDeviceCMYKColorSpace : public IDeviceColorSpace, public virtual CColorSpace {
public:
    explicit CDeviceCMYKColorSpace(CCMS* engine);

    int GetComponentsPerPixel() override { return 4; }
    TDeviceType GetDeviceType() override { return eCMYK; }
    TType GetType() const override { return eDeviceCMYK; }
    const char* GetName() const override { return "DeviceCMYK"; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    using CColorSpace::ColorToCMYK;
    bool ColorToCMYK(const CColor& color, double* cmyk) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
};

// Full-range YCbCr (as JPEG files use it), without profile.
class CColorSpaceYCC : public IDeviceColorSpace, public virtual CColorSpace {
public:
    explicit CColorSpaceYCC(CCMS* engine);

    int GetComponentsPerPixel() override { return 3; }
    TDeviceType GetDeviceType() override { return eYCC; }
    TType GetType() const override { return eYCbCr; }
    const char* GetName() const override { return "YCbCr"; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    using CColorSpace::ColorToRGB;
    // Formats 2 (RGB) and 3 (BGRA); false for others.
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    CCMS::TColorFormat format) const override;
    // RGB pixels to Y, Cb, Cr.
    bool RGBToColor(const unsigned char* rgb, unsigned char* ycc, int count) const;
};

}  // namespace DOC
