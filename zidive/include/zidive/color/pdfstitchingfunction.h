// Stitching functions (FunctionType 3): the Domain of the one input is cut by
// Bounds into k subdomains, each mapped through its Encode pair onto one of k
// member functions.
#pragma once

#include <memory>
#include <vector>

#include "zidive/color/pdffunction.h"

namespace PDF {

class CType3Function : public CFunction {
public:
    // Reads Domain, Range, Functions, Bounds and Encode; the members are built
    // by CFunction::Create within budget (that of an enclosing Create, or
    // one of its own when null). Not evaluable without an input,
    // without members, with a member that fails, takes other than one input
    // or gives another number of outputs than the first (at most
    // kMaxComponents), or with limits that decrease.
    explicit CType3Function(const CObjectPtr& object, CFunctionBudget* budget = nullptr);

    void DoFunction(const double* in, double* out) const override;
    void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                    unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                    int count) const override;

    int GetFunctionCount() const { return static_cast<int>(m_functions.size()); }
    const CFunction* GetFunction(int i) const { return m_functions[i].get(); }
    // Limit i from 0 (the lower Domain bound) to k (the upper one); the
    // limits between are the Bounds.
    double GetLimit(int i) const { return m_dLimits[i]; }
    double GetEncodeMin(int i) const { return m_dEncodeMin[i]; }
    double GetEncodeMax(int i) const { return m_dEncodeMax[i]; }

private:
    void Read(const CObjectPtr& object, CFunctionBudget& budget);
    void ReadMembers(const CObjectPtr& functions, CFunctionBudget& budget);
    void ReadLimits(const CObjectPtr& bounds);
    void ReadEncode(const CObjectPtr& encode);
    // The member whose subdomain holds x (already clipped to the Domain).
    int FindSubdomain(double x) const;

    std::vector<double> m_dLimits;
    std::vector<double> m_dEncodeMin;
    std::vector<double> m_dEncodeMax;
    std::vector<std::unique_ptr<CFunction>> m_functions;
};

}  // namespace PDF
