// Sampled functions (FunctionType 0): a grid of sample values over the input
// space, read once from the function's stream and interpolated linearly
// between the grid points ("Order" is not read).
#pragma once

#include <cstdint>
#include <vector>

#include "zidive/color/pdffunction.h"

namespace PDF {

class CType0Function : public CFunction {
public:
    // An evaluation interpolates between the 2^k corners of the grid cell
    // around its point, k being the inputs of more than one grid point, and
    // reads every output at each corner. A table whose evaluation would read
    // more values than this is refused, as a DeviceN image pays them per
    // pixel: ten inks of four outputs (4,096 reads) pass, twenty inputs (a
    // million corners) do not.
    static constexpr long long kMaxCornerReads = 8192;

    // Reads Domain, Range, Size, Encode, Decode, BitsPerSample and the
    // samples. Not evaluable (Create refuses it) unless every one of the m
    // sizes is at least 1, BitsPerSample lies in 1 to 32 and the samples fit
    // the budget and kMaxCornerReads and are backed by data (see the
    // source's limits); such a function evaluates to the lower Range bounds.
    // budget is that of an enclosing Create, or null for one of its own.
    explicit CType0Function(const CObjectPtr& object, CFunctionBudget* budget = nullptr);

    void DoFunction(const double* in, double* out) const override;
    void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                    unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                    int count) const override;

    int GetBitsPerSample() const { return m_iBitsPerSample; }
    int GetSize(int i) const { return m_iSize[i]; }
    double GetEncodeMin(int i) const { return m_dEncodeMin[i]; }
    double GetEncodeMax(int i) const { return m_dEncodeMax[i]; }
    double GetDecodeMin(int i) const { return m_dDecodeMin[i]; }
    double GetDecodeMax(int i) const { return m_dDecodeMax[i]; }
    // The sample values as read (unscaled, 0 to 2^b − 1), first input
    // fastest, the n outputs of a grid point together.
    const std::vector<std::uint32_t>& GetSamples() const { return m_samples; }

private:
    void Read(const CObjectPtr& object, CFunctionBudget& budget);
    void ReadSizes(const CObjectPtr& sizes);
    // Reads count values from the decoded stream; false when the data hold
    // too few of them to back the table.
    bool ReadSamples(const CObjectPtr& object, long long count);

    int m_iBitsPerSample = 8;
    int m_iSize[kMaxComponents] = {};
    double m_dEncodeMin[kMaxComponents];
    double m_dEncodeMax[kMaxComponents];
    double m_dDecodeMin[kMaxComponents];
    double m_dDecodeMax[kMaxComponents];
    std::vector<std::uint32_t> m_samples;
};

}  // namespace PDF
