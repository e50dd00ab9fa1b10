/*
 * Evaluates a function of one input pieced together from member functions, each in charge of one
 * stretch of the domain. Construction reads the members first, because their count fixes how many
 * limits and encode pairs are kept, and then decides whether the whole can be evaluated.
 * Evaluation clips the input, finds its subdomain, maps it linearly onto that member's encode
 * interval and passes it on.
 */
#include "zidive/color/pdfstitchingfunction.h"

#include <algorithm>

#include "radeze/bselog.h"

namespace PDF {

CType3Function::CType3Function(const CObjectPtr& object, CFunctionBudget* budget) : CFunction(object) {
    CFunctionBudget own = CFunctionBudget::ForOneFunction();
    Read(object, budget != nullptr ? *budget : own);
}

void CType3Function::Read(const CObjectPtr& object, CFunctionBudget& budget) {
    // Stays false on the early returns below, so DoFunction writes the range minimum instead of
    // indexing empty vectors.
    m_bEvaluable = false;
    if (object == nullptr || m_nInputs < 1) return;
    ReadMembers(object->GetEntry("Functions"), budget);
    if (m_functions.empty()) return;
    m_nOutputs = m_functions[0]->GetOutputCount();
    ReadLimits(object->GetEntry("Bounds"));
    ReadEncode(object->GetEntry("Encode"));
    // Decreasing limits (or limits that are no numbers) leave inputs in no
    // subdomain.
    const auto decreasing = [](double lower, double upper) { return !(lower <= upper); };
    // Equal neighbours pass: limits 0, 0.5, 0.5, 1 are evaluable, while 0, 0.7, 0.3, 1 are not.
    m_bEvaluable = std::adjacent_find(m_dLimits.begin(), m_dLimits.end(), decreasing) == m_dLimits.end();
}

void CType3Function::ReadMembers(const CObjectPtr& functions, CFunctionBudget& budget) {
    if (functions == nullptr || !functions->IsArray()) return;
    const int count = functions->GetSize();
    std::vector<std::unique_ptr<CFunction>> members;
    for (int j = 0; j < count; ++j) {
        std::unique_ptr<CFunction> member(CFunction::Create(functions->GetAt(j), budget));
        // Every member maps the one input onto the same outputs.
        if (member == nullptr || member->GetInputCount() != 1) return;
        const int outputs = member->GetOutputCount();
        // The upper bound protects memberOut in DoFunction, which has room for kMaxComponents
        // values.
        if (outputs > kMaxComponents || (j > 0 && outputs != members[0]->GetOutputCount())) return;
        members.push_back(std::move(member));
    }
    // Reached only when all members passed, so a single bad one leaves no partial list behind.
    m_functions = std::move(members);
}

void CType3Function::ReadLimits(const CObjectPtr& bounds) {
    // Missing Bounds count as none: every limit after the first is the upper
    // Domain bound.
    const int k = GetFunctionCount();
    int b = bounds != nullptr && bounds->IsArray() ? bounds->GetSize() : 0;
    if (b + 1 != k) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Inconsistent Bounds size with respect to Functions.");
        // With three members and one bound b, the limits become min, b, max, max and the last
        // subdomain is empty. Surplus bounds are ignored.
        b = std::min(b, k - 1);
    }
    m_dLimits.assign(k + 1, m_dDomainMax[0]);
    m_dLimits[0] = m_dDomainMin[0];
    for (int i = 1; i <= b; ++i) {
        const CObjectPtr limit = bounds->GetAt(i - 1);
        m_dLimits[i] = limit != nullptr ? limit->GetRealValue() : 0.0;
    }
}

void CType3Function::ReadEncode(const CObjectPtr& encode) {
    // Without Encode values each subdomain maps onto 0 to 1.
    const int k = GetFunctionCount();
    m_dEncodeMin.assign(k, 0.0);
    m_dEncodeMax.assign(k, 1.0);
    if (encode == nullptr || !encode->IsArray()) return;
    int e = encode->GetSize();
    if (e / 2 != k) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Inconsistent Encode size with respect to Functions.");
        // Pairs beyond the members are dropped; members beyond the pairs keep 0 to 1.
        e = std::min(e, 2 * k);
    }
    // An odd count of k pairs and one more (e / 2 = k) ends in the last pair.
    for (int j = 0; j < k && 2 * j < e; ++j) {
        const CObjectPtr low = encode->GetAt(2 * j), high = encode->GetAt(2 * j + 1);
        m_dEncodeMin[j] = low != nullptr ? low->GetRealValue() : 0.0;
        m_dEncodeMax[j] = high != nullptr ? high->GetRealValue() : 0.0;
    }
}

// Subdomains are half open, so with limits 0, 0.5, 1 the input 0.5 belongs to the second. The last
// one also takes its upper limit, which no comparison in the loop would accept.
int CType3Function::FindSubdomain(double x) const {
    const int last = GetFunctionCount() - 1;
    for (int j = 0; j < last; ++j)
        if (m_dLimits[j] <= x && x < m_dLimits[j + 1]) return j;
    return last;
}

void CType3Function::DoFunction(const double* in, double* out) const {
    if (!m_bEvaluable) return SetOutputsToRangeMin(out);
    const double x = ClipToDomain(0, in[0]);
    const int j = FindSubdomain(x);
    const double width = m_dLimits[j + 1] - m_dLimits[j];
    // With limits 0, 0.5, 1 and a second pair of 1 and 0, x = 0.75 gives 1 + 0.25 * -1 / 0.5 =
    // 0.5. A last bound equal to the domain maximum leaves a width of zero, where dividing would
    // fail.
    const double encoded =
        width > 0.0 ? m_dEncodeMin[j] + (x - m_dLimits[j]) * (m_dEncodeMax[j] - m_dEncodeMin[j]) / width
                    : m_dEncodeMin[j];
    // Members write into room for any number of outputs; the function gives
    // the first member's n.
    double memberOut[kMaxComponents];
    m_functions[j]->DoFunction(&encoded, memberOut);
    std::copy_n(memberOut, m_nOutputs, out);
}

void CType3Function::DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                                unsigned char* destination,
                                const ZAZ::CSlice<const double>& destinationRanges, int count) const {
    ConvertPixels(source, sourceRanges, destination, destinationRanges, count, 1);
}

}  // namespace PDF
