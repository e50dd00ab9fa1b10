// The creating document's functions and function-based shadings. Declared
// with the creator and defined here, beside the colour spaces a shading
// names.
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

enum TFunctionType : int { eSampled = 0, eCalculator = 4 };

// 2 × pairs values, or [0 1] for each pair.
CObjectPtr Intervals(const double* values, int pairs) {
    const CObjectPtr array(new CArrayObject());
    for (int i = 0; i < 2 * pairs; ++i)
        array->Add(CObjectPtr(new CRealObject(values != nullptr ? values[i] : i % 2)));
    return array;
}

// A new numbered function stream with its common entries; data are read
// and compressed when it is stored.
CObjectPtr NewFunction(CFile* file, TFunctionType type, int inputs, int outputs, const double* domain,
                       const double* range) {
    const CObjectPtr function = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (function == nullptr) return CObjectPtr();
    function->AddEntry("Type", CObjectPtr(new CNameObject("Function")));
    function->AddEntry("FunctionType", CIntegerObject::Shared(type));
    function->AddEntry("Domain", Intervals(domain, inputs));
    function->AddEntry("Range", Intervals(range, outputs));
    return function;
}

// Writes the function with its data now, which reads data during the call,
// and lets its value go from memory.
CObjectPtr StoreFunction(const CObjectPtr& function, IByteStream* data) {
    function->Encode(data, "FlateDecode", CObjectPtr());
    function->Store(true);
    return function;
}

}  // namespace

CObjectPtr CCreator::CreateSampledFunction(int inputs, int outputs, double* domain, double* range, int* size,
                                           int bitsPerSample, IByteStream* samples) {
    if (inputs < 1 || outputs < 1 || size == nullptr) return CObjectPtr();
    const CObjectPtr function = NewFunction(GetFile(), eSampled, inputs, outputs, domain, range);
    if (function == nullptr) return CObjectPtr();
    const CObjectPtr sizes(new CArrayObject());
    for (int i = 0; i < inputs; ++i) sizes->Add(CIntegerObject::Shared(size[i]));
    function->AddEntry("Size", sizes);
    function->AddEntry("BitsPerSample", CIntegerObject::Shared(bitsPerSample));
    return StoreFunction(function, samples);
}

CObjectPtr CCreator::CreatePostScriptFunction(int inputs, int outputs, double* domain, double* range,
                                              IByteStream* program) {
    if (inputs < 1 || outputs < 1) return CObjectPtr();
    const CObjectPtr function = NewFunction(GetFile(), eCalculator, inputs, outputs, domain, range);
    return function != nullptr ? StoreFunction(function, program) : CObjectPtr();
}

CObjectPtr CCreator::CreateFunctionBasedShading(const CRect& box, CColorSpace* colorSpace,
                                                const CColor& background, CTransformMatrix* transform,
                                                const CObjectPtr& function) {
    if (colorSpace == nullptr) return CObjectPtr();
    const CObjectPtr shading(new CDictionaryObject());
    shading->AddEntry("Type", CObjectPtr(new CNameObject("Shading")));
    shading->AddEntry("ShadingType", CIntegerObject::Shared(1));
    shading->AddEntry("ColorSpace", Definition(colorSpace));
    if (background.m_count > 0) shading->AddEntry("Background", background);
    shading->AddEntry("BBox", box);
    // The function's domain maps into shading space through the matrix.
    if (transform != nullptr) shading->AddEntry("Matrix", *transform);
    shading->AddEntry("Function", function);
    return shading;
}

}  // namespace PDF
