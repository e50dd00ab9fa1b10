// The CIE-based colour spaces: [/CalGray dict], [/CalRGB dict], [/Lab dict]
// and [/ICCBased stream], made by CColorSpace::Create.
//
// Each reads its parameters once, at construction, and has the document's
// colour-management engine make a profile of them; decoding and conversion
// then run through that profile. Missing or malformed entries never fail: the
// defaults stay and absent array elements read as 0. Values that would make
// the profile meaningless (a white point with X, Y or Z not above 0, a gamma
// not above 0, a Lab range of no width) are replaced by D50, 1 and the
// default range, and the definition is reported as invalid.
//
// An ICC-based space takes the profile from its stream and falls back to its
// alternate when the engine cannot use the profile.
#pragma once

#include <vector>

#include "zidive/color/pdfcolorspace.h"

namespace PDF {

// The white point, then the black point, each X, Y, Z: the engine receives
// them as one run of six numbers.
struct CCIEPoints {
    double m_values[6] = {1, 1, 1, 0, 0, 0};

    void GetWhitePoint(DOC::CColor& white) const;
    void GetBlackPoint(DOC::CColor& black) const;
};

class CCalGrayColorSpace : public CColorSpace, public DOC::ICalGrayColorSpace {
public:
    CCalGrayColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eCalGray; }
    const char* GetName() const override { return "CalGray"; }
    int GetComponentsPerPixel() override { return 1; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return true; }
    bool IsColor() const override { return false; }
    void GetWhitePoint(DOC::CColor& white) const override { m_points.GetWhitePoint(white); }
    void GetBlackPoint(DOC::CColor& black) const override { m_points.GetBlackPoint(black); }
    // One value.
    void GetGamma(DOC::CColor& gamma) const override;

private:
    CCIEPoints m_points;
    double m_dGamma = 1;
};

class CCalRGBColorSpace : public CColorSpace, public DOC::ICalRGBColorSpace {
public:
    CCalRGBColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eCalRGB; }
    const char* GetName() const override { return "CalRGB"; }
    int GetComponentsPerPixel() override { return 3; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    void GetWhitePoint(DOC::CColor& white) const override { m_points.GetWhitePoint(white); }
    void GetBlackPoint(DOC::CColor& black) const override { m_points.GetBlackPoint(black); }
    // Three values, for red, green and blue.
    void GetGamma(DOC::CColor& gamma) const override;
    // Writes the nine values, row by row as in the PDF array, into the
    // slice's first nine slots (fewer when it holds fewer).
    void GetMatrix(ZAZ::CSlice<double>& matrix) const override;

private:
    CCIEPoints m_points;
    double m_dGamma[3] = {1, 1, 1};
    double m_dMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Also the document's default Lab space, made over no definition.
class CLabColorSpace : public CColorSpace, public DOC::ILabColorSpace {
public:
    CLabColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eLab; }
    const char* GetName() const override { return "Lab"; }
    int GetComponentsPerPixel() override { return 3; }
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    void GetWhitePoint(DOC::CColor& white) const override { m_points.GetWhitePoint(white); }
    void GetBlackPoint(DOC::CColor& black) const override { m_points.GetBlackPoint(black); }
    // Minimum and maximum of L* (always 0 and 100), a* and b*.
    ZAZ::CSlice<double> GetRange() const override { return DOC::CColorSpace::GetRange(); }

    // Samples are scaled into the range, as Decode reads them, while the
    // engine reads a* and b* as bytes offset by 128: rows are encoded anew
    // for it unless the range is -128 to 127. A colour becomes the sample
    // nearest to it first.
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToXYZ(const unsigned char* source, unsigned short* target, int count) const override;

private:
    // The samples of a colour.
    void ToSamples(const DOC::CColor& color, unsigned char* samples) const;
    // Makes the transform to target in format unless cached. Lab pixels
    // reach the edges of the device gamuts, where the engine's optimised
    // 8-bit tables lie several units off, so it is not optimised.
    bool PrepareTransform(DOC::CColorProfile* target, DOC::CCMS::TColorFormat format) const;
    // count pixels as the engine reads them: source itself, or the
    // conversion buffer; null for a negative count.
    const unsigned char* ForEngine(const unsigned char* source, int count) const;

    CCIEPoints m_points;
    // The engine's byte of each sample of a* and b*; empty when they are
    // equal.
    std::vector<unsigned char> m_encoding[2];
    mutable std::vector<unsigned char> m_buffer;
};

class CICCBasedColorSpace : public CColorSpace, public DOC::IICCBasedColorSpace {
public:
    CICCBasedColorSpace(CDocument* document, const CObjectPtr& definition);

    TType GetType() const override { return eICCBased; }
    const char* GetName() const override { return "ICCBased"; }
    // The profile's count; without a usable profile the alternate's, else N
    // when it is 1, 3 or 4, else 0.
    int GetComponentsPerPixel() override { return m_nComponents; }
    // The alternate's; null without alternate.
    const char* GetColorantName(int index) const override;
    bool IsMonochrome() const override { return m_nComponents == 1; }
    bool IsColor() const override { return m_nComponents > 1; }
    // The alternate's decoding; false (colour untouched) without alternate.
    bool Decode(const unsigned char* samples, DOC::CColor& color) const override;
    ZAZ::CSlice<double> GetRange() const override;
    // The own profile, else the alternate's, else null; not transferred.
    DOC::CColorProfile* GetColorProfile() const override;
    // Whether the stream held a profile that is used.
    bool HasOwnProfile() const { return m_pProfile != nullptr; }
    // GetColorProfile saved as ICC data into a new memory stream; empty
    // without profile or when saving fails.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetProfile() override;
    // The space given by the stream's Alternate entry or derived from the
    // profile's kind or N.
    CColorSpace* GetAlternate() const override { return m_pAlternate; }
    // Makes alternate (which must be a colour space: null changes nothing)
    // the alternate and writes it into the stream's Alternate entry.
    void SetAlternate(CColorSpace* alternate);

    // With a usable profile these convert through it (falling back to the
    // alternate's profile when the engine cannot make the transform); without
    // one they are the alternate's.
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;

private:
    // N of the stream when it is a component count a profile-less space can
    // stand for, else 0.
    int StreamComponents() const;
    // The alternate of the stream's Alternate entry, unless that is this
    // space's own definition; N becomes its count.
    void TakeAlternateEntry();
    void ReadProfile(DOC::CCMS& engine, const CObjectPtr& stream);
    void DropProfile();
    // The document's device (or default Lab) space of the colour format,
    // else of N.
    void DeriveAlternate();
    // Makes the transform to target in format unless cached: from the own
    // profile, else from the alternate's. False without profile or alternate.
    bool PrepareTransform(DOC::CColorProfile* target, DOC::CCMS::TColorFormat format) const;

    int m_nComponents = 0;
    CColorSpace* m_pAlternate = nullptr;
};

}  // namespace PDF
