// The base of colour-space families whose parameters and conversions are not
// read yet: a colour space of the PDF layer that also implements the
// family's format-neutral interface, naming no colorants, neither monochrome
// nor colour, and converting nothing (no profile, no transform). Calibrated
// families throw from their calibration queries as the format-neutral base
// does.
#pragma once

#include "zidive/color/pdfcolorspace.h"

namespace PDF {

template <class TInterface>
class CPendingColorSpace : public CColorSpace, public TInterface {
public:
    const char* GetColorantName(int) const override { return nullptr; }
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return false; }
    bool ColorToAlternate(const unsigned char*, unsigned char*, int) const override { return false; }

protected:
    CPendingColorSpace(CDocument* document, const CObjectPtr& definition)
        : DOC::CColorSpace(EngineOf(document)), CColorSpace(document, definition) {}
};

template <class TInterface>
class CPendingCalibratedColorSpace : public CPendingColorSpace<TInterface> {
public:
    void GetWhitePoint(DOC::CColor& white) const override { DOC::CColorSpace::GetWhitePoint(white); }
    void GetBlackPoint(DOC::CColor& black) const override { DOC::CColorSpace::GetBlackPoint(black); }

protected:
    CPendingCalibratedColorSpace(CDocument* document, const CObjectPtr& definition)
        : DOC::CColorSpace(CColorSpace::EngineOf(document)),
          CPendingColorSpace<TInterface>(document, definition) {}
};

}  // namespace PDF
