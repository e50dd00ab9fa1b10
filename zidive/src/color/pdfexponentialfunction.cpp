/*
 * Evaluates C0 + x^N * (C1 - C0) for one input x and one or more outputs. The constructor reads
 * the coefficients and settles the output count; the byte overload goes through the base class's
 * ConvertPixels, which calls the double overload for its values.
 */
#include "zidive/color/pdfexponentialfunction.h"

#include <algorithm>
#include <cmath>

namespace PDF {
namespace {

// Reads the first kMaxComponents numbers of array entry key into values.
void ReadValues(const CObjectPtr& object, const char* key, double* values) {
    const CObjectPtr array = object->GetEntry(key);
    // A missing or non-array entry, or a short array, leaves the remaining defaults in place.
    if (array == nullptr || !array->IsArray()) return;
    const int count = std::min(array->GetSize(), CFunction::kMaxComponents);
    for (int j = 0; j < count; ++j)
        if (const CObjectPtr value = array->GetAt(j)) values[j] = value->GetRealValue();
}

}  // namespace

CType2Function::CType2Function(const CObjectPtr& object) : CFunction(object) {
    std::fill_n(m_dC0, kMaxComponents, 0.0);
    std::fill_n(m_dC1, kMaxComponents, 1.0);
    if (object == nullptr) return;
    if (const CObjectPtr n = object->GetEntry("N")) m_dN = n->GetRealValue();
    ReadValues(object, "C0", m_dC0);
    ReadValues(object, "C1", m_dC1);
    const CObjectPtr c0 = object->GetEntry("C0");
    // C0 can raise an output count of 1: three numbers in C0 give three outputs.
    if (m_nOutputs == 1 && c0 != nullptr && c0->IsArray() && c0->GetSize() > 1) m_nOutputs = c0->GetSize();
    // C0 and C1 hold kMaxComponents values; the one input is read in every
    // case.
    m_bEvaluable = m_nInputs >= 1 && m_nOutputs <= kMaxComponents;
    // Clamped only after m_bEvaluable is set, so an excessive count still marks the function
    // unusable while loops over the outputs stay inside the arrays.
    m_nOutputs = std::min(m_nOutputs, static_cast<int>(kMaxComponents));
}

void CType2Function::DoFunction(const double* in, double* out) const {
    if (!m_bEvaluable) return SetOutputsToRangeMin(out);
    // With N = 2, C0 = 0.2 and C1 = 1, an input of 0.5 gives 0.25 here and 0.2 + 0.25 * 0.8 = 0.4
    // below, before clipping to the range.
    const double power = std::pow(ClipToDomain(0, in[0]), m_dN);
    for (int j = 0; j < m_nOutputs; ++j) out[j] = ClipToRange(j, m_dC0[j] + power * (m_dC1[j] - m_dC0[j]));
}

void CType2Function::DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                                unsigned char* destination,
                                const ZAZ::CSlice<const double>& destinationRanges, int count) const {
    ConvertPixels(source, sourceRanges, destination, destinationRanges, count, 1);
}

}  // namespace PDF
