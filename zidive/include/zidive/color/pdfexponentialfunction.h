// Exponential interpolation functions (FunctionType 2): one input x, n
// outputs C0 + x^N · (C1 − C0).
#pragma once

#include "zidive/color/pdffunction.h"

namespace PDF {

class CType2Function : public CFunction {
public:
    // Reads Domain, Range, N, C0 and C1; without a Range, n is the size of
    // C0. Not evaluable without an input or with more than kMaxComponents
    // outputs.
    explicit CType2Function(const CObjectPtr& object);

    void DoFunction(const double* in, double* out) const override;
    void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                    unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                    int count) const override;

    double GetN() const { return m_dN; }
    double GetC0(int i) const { return m_dC0[i]; }
    double GetC1(int i) const { return m_dC1[i]; }

private:
    double m_dN = 0.0;
    double m_dC0[kMaxComponents];
    double m_dC1[kMaxComponents];
};

}  // namespace PDF
