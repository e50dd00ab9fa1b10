/*
 * Evaluates a function by running a calculator program: the constructor reads the decoded stream
 * once, and each call clips the inputs, runs the program and clips the results.
 */
#include "zidive/color/pdfcalculatorfunction.h"

#include "color/pdfcalculator.h"

namespace PDF {

CType4Function::CType4Function(const CObjectPtr& object) : CFunction(object) {
    const CByteStreamPtr program = object != nullptr ? object->GetDecodedStream() : nullptr;
    m_pCalculator = std::make_unique<CCalculator>(program.Get());
}

CType4Function::~CType4Function() = default;

void CType4Function::DoFunction(const double* in, double* out) const {
    double clipped[kMaxComponents];
    for (int i = 0; i < m_nInputs; ++i) clipped[i] = ClipToDomain(i, in[i]);
    // Calculate leaves outputs without an operand unwritten, and writes none after an error at its
    // outer levels, so they need a value beforehand.
    SetOutputsToRangeMin(out);
    m_pCalculator->Calculate(clipped, m_nInputs, out, m_nOutputs);
    for (int j = 0; j < m_nOutputs; ++j) out[j] = ClipToRange(j, out[j]);
}

void CType4Function::DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                                unsigned char* destination,
                                const ZAZ::CSlice<const double>& destinationRanges, int count) const {
    ConvertPixels(source, sourceRanges, destination, destinationRanges, count, m_nInputs);
}

}  // namespace PDF
