// PDF functions: m input numbers mapped to n output numbers, read from a
// function dictionary, stream or array of a file.
//
// CFunction::Create builds the function object for such a value and returns
// it to the caller, who owns it and deletes it through the virtual
// destructor; it returns null (with an error line on the "zidive" logger) for
// a value that is no usable function. Functions come from untrusted files, so
// everything a function holds is bounded: at most kMaxComponents inputs and
// outputs, nesting and total size of a tree of functions, sample tables and
// calculator programs (the limits stand beside the code that enforces them).
//
// Evaluation writes work buffers inside the object although it is const: a
// function object is used by one thread at a time and never shared between
// documents.
#pragma once

#include <memory>
#include <vector>

#include "radeze/bsebuffer.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CFunction;

// What one call of CFunction::Create may still build: a tree of functions
// (stitching members, array members) is bounded in depth, in the number of
// functions and in the sample values all its sampled functions hold, so that
// shared members cannot multiply the work of a small file.
class CFunctionBudget {
public:
    // Deeper trees are no real function (members of members of ...) but a
    // loop through references or a hostile file.
    static constexpr int kMaxDepth = 16;
    // Each function read costs at least a dictionary; real trees have a few.
    static constexpr int kMaxFunctions = 1024;
    // 16 M values (64 MB) across the tree: a 16^4 four-input table of four
    // outputs holds 0.26 M.
    static constexpr long long kMaxSampleValues = 1LL << 24;

    // The budget of a function built directly, not through Create: it
    // counts as the first level.
    static CFunctionBudget ForOneFunction() {
        CFunctionBudget budget;
        budget.Enter();
        return budget;
    }

    // Enters one level of nesting and counts one function; false when either
    // limit is reached (then nothing is counted).
    bool Enter();
    void Leave() { --m_nDepth; }
    // Takes count sample values from the budget; false when they exceed it.
    bool TakeSamples(long long count);

private:
    int m_nDepth = 0;
    int m_nFunctions = 0;
    long long m_nSamples = 0;
};

class CFunction : public CTypedObject {
public:
    // Inputs and outputs a function has room for, as many as a colour has
    // components.
    static constexpr int kMaxComponents = 32;

    // The function for a dictionary, stream or array (references resolved),
    // or null. The caller owns the result.
    static CFunction* Create(const CObjectPtr& object);
    // The same within the budget of an enclosing call (for members).
    static CFunction* Create(const CObjectPtr& object, CFunctionBudget& budget);

    // Reads Domain and Range of object; throws the integer 1 for a Domain or
    // Range of more than 63 numbers (only Create catches it).
    explicit CFunction(const CObjectPtr& object);
    ~CFunction() override = default;
    CFunction(const CFunction&) = delete;
    CFunction& operator=(const CFunction&) = delete;

    // Evaluates the function for the m values at in and writes n values to
    // out.
    virtual void DoFunction(const double* in, double* out) const = 0;
    // Converts count pixels of 8-bit components from source to destination.
    // sourceRanges gives two numbers (the values of the bytes 0 and 255) per
    // input component, destinationRanges two per output component; with too
    // few numbers nothing is written. Outputs are truncated toward zero and
    // clamped to 0 to 255.
    virtual void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                            unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                            int count) const = 0;

    int GetInputCount() const { return m_nInputs; }
    int GetOutputCount() const { return m_nOutputs; }
    // Bounds of input (output) i below kMaxComponents.
    double GetDomainMin(int i) const { return m_dDomainMin[i]; }
    double GetDomainMax(int i) const { return m_dDomainMax[i]; }
    double GetRangeMin(int i) const { return m_dRangeMin[i]; }
    double GetRangeMax(int i) const { return m_dRangeMax[i]; }
    // False for a function that its object describes too badly to be
    // evaluated meaningfully (Create refuses those); its evaluation still
    // writes defined values.
    bool IsEvaluable() const { return m_bEvaluable; }

protected:
    // x clipped to [lower, upper]; a value that is not a number becomes the
    // lower bound.
    static double Clip(double x, double lower, double upper) {
        return x >= lower ? (x < upper ? x : upper) : lower;
    }
    double ClipToDomain(int i, double x) const { return Clip(x, m_dDomainMin[i], m_dDomainMax[i]); }
    double ClipToRange(int i, double y) const { return Clip(y, m_dRangeMin[i], m_dRangeMax[i]); }
    // Writes the lower Range bound to the n outputs.
    void SetOutputsToRangeMin(double* out) const;
    // Converts pixels of inputsPerPixel bytes each through DoFunction on
    // doubles, after checking the range lengths (see the public form).
    void ConvertPixels(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                       unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                       int count, int inputsPerPixel) const;

    int m_nInputs = 1;
    int m_nOutputs = 1;
    double m_dDomainMin[kMaxComponents];
    double m_dDomainMax[kMaxComponents];
    double m_dRangeMin[kMaxComponents];
    double m_dRangeMax[kMaxComponents];
    bool m_bEvaluable = true;
};

// A PDF array of functions evaluated as one function: member i gives output i
// (its first output). All members take the same number of inputs.
class CFunctionArray : public CFunction {
public:
    // At most kMaxComponents members, as a function has outputs.
    static constexpr int kMaxMembers = kMaxComponents;

    // Takes ownership of the members; m is inputs, n the number of members.
    CFunctionArray(const CObjectPtr& object, std::vector<std::unique_ptr<CFunction>> members, int inputs);

    void DoFunction(const double* in, double* out) const override;
    void DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                    unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                    int count) const override;

    int GetFunctionCount() const { return static_cast<int>(m_functions.size()); }
    const CFunction* GetFunction(int i) const { return m_functions[i].get(); }

private:
    std::vector<std::unique_ptr<CFunction>> m_functions;
};

}  // namespace PDF
