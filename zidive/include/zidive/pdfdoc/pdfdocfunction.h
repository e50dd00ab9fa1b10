// PDF functions seen through the format-neutral document model: one adapter
// class per kind (sampled, exponential, stitching, calculator and arrays of
// functions), each owning the PDF function it answers from.
//
// Adapters are made by the adapter document: read from PDF objects once per
// object (CResources::CreateFunction) or created as new objects of its file.
// They hold their PDF objects with a reference but not their document, and
// are used by one thread at a time.
#pragma once

#include <memory>

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/color/pdffunction.h"
#include "zidive/color/pdfsampledfunction.h"
#include "zidive/color/pdfstitchingfunction.h"

namespace PDF {
class CType2Function;
class CType4Function;
}  // namespace PDF

namespace PDFDOC {

class CResources;

// What every function adapter answers. The getters of pairs copy into each
// slice of non-zero length at most as many values as it holds and leave an
// empty slice alone, so that a caller can ask for the count first.
class CFunction : public ZAZ::CObject, public virtual DOC::IFunction {
public:
    // Takes function over; owner is the adapter cache or document that made
    // the adapter (not counted, compared only).
    CFunction(PDF::CFunction* function, const CResources* owner);
    ~CFunction() override;

    bool OnIsValid() const override { return m_pFunction != nullptr; }
    // m domain pairs.
    int GetDomain(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override;
    // n range pairs.
    int GetRange(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override;
    // Stores the function's object when it is numbered, and lets its value
    // go from memory.
    void Finalize() override;

    const PDF::CFunction& GetPDFFunction() const { return *m_pFunction; }
    // The dictionary, stream or array the function was read from.
    const PDF::CObjectPtr& GetObject() const { return *m_pFunction; }
    const CResources* GetOwner() const { return m_pOwner; }

protected:
    std::unique_ptr<PDF::CFunction> m_pFunction;
    const CResources* m_pOwner;
};

class CSampledFunction : public CFunction, public DOC::ISampledFunction {
public:
    CSampledFunction(PDF::CType0Function* function, const CResources* owner) : CFunction(function, owner) {}

    int GetSize(ZAZ::CSlice<int> sizes) override;
    int GetBitsPerSample() override { return Function().GetBitsPerSample(); }
    // The object's Order: 1 when absent; a value other than 1 or 3 is logged
    // and read as 1.
    TInterpolationOrder GetOrder() override;
    // m encode pairs.
    int GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override;
    // n decode pairs.
    int GetDecode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override;
    // The decoded sample bytes from their start; empty without stream.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetSamples() override;

private:
    const PDF::CType0Function& Function() const;
};

class CExponentialFunction : public CFunction, public DOC::IExponentialFunction {
public:
    CExponentialFunction(PDF::CType2Function* function, const CResources* owner);

    // C0 into c0 and C1 into c1; n.
    int GetCoefficients(ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1) override;
    double GetExponent() override;

private:
    const PDF::CType2Function& Function() const;
};

// The components of a stitching function or an array of functions: one
// adapter reference per component in the PDF order, empty where a component
// could not be read.
using TFunctionComponents = ZAZ::CObjectArray<CFunction*>;

class CStitchingFunction : public CFunction, public DOC::IStitchingFunction {
public:
    CStitchingFunction(PDF::CType3Function* function, const CResources* owner,
                       TFunctionComponents components);

    void GetFunctions(ZAZ::CObjectArray<DOC::IFunction*>& functions) override;
    // The k − 1 bounds between the domain ends.
    int GetBounds(ZAZ::CSlice<double> bounds) override;
    // k encode pairs.
    int GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) override;

private:
    const PDF::CType3Function& Function() const;

    TFunctionComponents m_components;
};

class CPostScriptFunction : public CFunction, public DOC::IPostScriptFunction {
public:
    CPostScriptFunction(PDF::CType4Function* function, const CResources* owner);

    // The decoded program text from its start; empty without stream.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetStream() override;
};

class CArrayFunction : public CFunction, public DOC::IArrayFunction {
public:
    CArrayFunction(PDF::CFunctionArray* function, const CResources* owner, TFunctionComponents components);

    void GetFunctions(ZAZ::CObjectArray<DOC::IFunction*>& functions) override;

private:
    TFunctionComponents m_components;
};

}  // namespace PDFDOC
