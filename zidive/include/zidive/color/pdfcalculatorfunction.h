// PostScript calculator functions (FunctionType 4): a program of the
// calculator language, read once from the function's stream.
#pragma once

#include <memory>

#include "zidive/color/pdffunction.h"

namespace PDF {

class CCalculator;

class CType4Function : public CFunction {
public:
    // Reads Domain and Range and the program (without a stream: an empty
    // program, which returns its last inputs).
    explicit CType4Function(const CObjectPtr& object);
    ~CType4Function() override;

    // Clips the inputs to the Domain, runs the program and clips the outputs
    // to the Range; outputs the program does not produce (after an error or
    // with too few operands left) are the lower Range bounds.
    void DoFunction(const double* in, double* out) const override;
    void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                    unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                    int count) const override;

    const CCalculator& GetCalculator() const { return *m_pCalculator; }

private:
    std::unique_ptr<CCalculator> m_pCalculator;
};

}  // namespace PDF
