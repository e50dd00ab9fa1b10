// NChannel colour spaces: DeviceN definitions whose attributes have Subtype
// NChannel, made by CColorSpace::Create.
//
// Each colorant gets a colour space of its own: the Separation space of its
// Colorants entry, or, for a process colorant (Cyan, Magenta, Yellow, Black
// of a CMYK process or alternate space, or a name of the Process Components),
// a Separation space onto that component of the process space. Colours mix
// from the colorants' own conversions, multiplying what each colorant leaves
// of the paper: in CMYK, or in XYZ and then into the alternate. RGB and gray
// pass through CMYK and DeviceCMYK. A colorant without colour space, and one
// whose space has other than one component, adds nothing to a mixture. The
// tint transform serves only alternate pixels of a space that mixes in CMYK
// over an alternate of other than four components. More than kMaxColorants
// colorants convert nothing.
#pragma once

#include <memory>
#include <vector>

#include "cvrndoc/doccms.h"
#include "zidive/color/pdfseparationcolorspace.h"

namespace PDF {

class CNChannelColorSpace : public CDeviceNColorSpace {
public:
    CNChannelColorSpace(CDocument* document, const CObjectPtr& definition);

    // The space of the Process ColorSpace attribute; null without it.
    CColorSpace* GetProcessColorSpace() const override { return m_pProcess; }
    // Puts process in place of the process space (a space of this
    // document, or null); the colorants keep the spaces they were given.
    void SetProcessColorSpace(CColorSpace* process) { m_pProcess = process; }
    // Element index of the Process Components attribute when it is a name.
    const char* GetProcessColorantName(int index) const override;
    // The alternate's answer; false without alternate.
    bool IsMonochrome() const override;
    bool IsColor() const override;
    bool ColorToAlternate(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToRGB(const DOC::CColor& color, double* rgb) const override;
    bool ColorToCMYK(const DOC::CColor& color, double* cmyk) const override;
    bool ColorToGray(const DOC::CColor& color, double& gray) const override;
    bool ColorToRGB(const unsigned char* source, unsigned char* target, int count,
                    DOC::CCMS::TColorFormat format) const override;
    bool ColorToCMYK(const unsigned char* source, unsigned char* target, int count) const override;
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override;

    // True when colours mix in CMYK, false when they mix in XYZ.
    bool MixesInCMYK() const { return m_pXYZTransform == nullptr; }

private:
    // The colour space of colorant name; null when there is none.
    CColorSpace* FindColorantSpace(const char* name, int reference, const CObjectPtr& process,
                                   const CObjectPtr& components, const CObjectPtr& colorants);
    void CreateXYZTransform();
    bool Mixes() const { return m_bMixes; }
    // What the colorants leave of the paper in CMYK, four bytes per pixel,
    // into remaining. Colorants at tint 0 are skipped when skipZero is set.
    // False when a colorant did not convert.
    bool MixCMYK(const unsigned char* source, int count, bool skipZero,
                 std::vector<unsigned char>& remaining) const;
    // Colorants at tint 0 are skipped; the product is three 16-bit words per
    // pixel into xyz.
    void MixXYZ(const unsigned char* source, int count, std::vector<unsigned short>& xyz) const;
    // The samples of colorant of count pixels into m_column.
    void Column(const unsigned char* source, int count, int colorant) const;

    // False for more colorants than a colour holds: nothing converts.
    bool m_bMixes = false;
    // One per colorant; held by the document (or as parts without one).
    std::vector<CColorSpace*> m_colorantSpaces;
    CColorSpace* m_pProcess = nullptr;
    CColorSpace* m_pDeviceCMYK = nullptr;
    std::unique_ptr<DOC::CColorTransform> m_pXYZTransform;
    mutable std::vector<unsigned char> m_column;
    mutable std::vector<unsigned char> m_converted;
};

}  // namespace PDF
