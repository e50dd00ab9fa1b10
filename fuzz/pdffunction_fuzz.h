// The function path that pdffunction_fuzzer feeds: the input, behind a PDF
// header and before a catalog, opened as a file whose cross-reference table is
// rebuilt from the objects found; objects 1 to 3 are then built as functions
// (dictionaries, streams with samples or calculator programs, arrays) and each
// function is evaluated on doubles at a few points and on a row of bytes long
// enough for the one-input table. A function with more than 32 inputs or
// outputs, or an evaluation that writes past the outputs the function
// announced, aborts; so does anything the sanitizers see. Each object is
// also read as a format-neutral function of the document adapter, and every
// getter of it and of its components is asked: a count beyond what a
// function holds, or a second reading that gives another adapter, aborts.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdfdocument_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdffunction.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF::Fuzzing {

// Objects looked at and pixels converted per function: enough for every
// branch (the one-input table starts beyond 256 pixels), few enough that an
// input stays fast.
inline constexpr int kMaxFuzzedFunctions = 3;
inline constexpr int kFuzzedPixels = 300;
// Written after the announced outputs to see writes beyond them.
inline constexpr unsigned char kGuardByte = 0x5A;
inline constexpr double kGuardValue = -12345.0;

inline void EvaluateOnDoubles(const CFunction& function) {
    const double points[] = {-1.0, 0.0, 0.37, 1.0, 1e9, std::numeric_limits<double>::quiet_NaN()};
    const int outputs = function.GetOutputCount();
    for (const double point : points) {
        std::vector<double> in(CFunction::kMaxComponents, point);
        std::vector<double> out(CFunction::kMaxComponents + 1, kGuardValue);
        function.DoFunction(in.data(), out.data());
        for (std::size_t j = outputs; j < out.size(); ++j)
            if (out[j] != kGuardValue) std::abort();
    }
}

inline void EvaluateOnBytes(const CFunction& function) {
    // Types 2 and 3 read one byte per pixel whatever their Domain says; the
    // source holds enough for the function's own number of inputs.
    const int inputs = function.GetInputCount(), outputs = function.GetOutputCount();
    std::vector<unsigned char> source(static_cast<std::size_t>(kFuzzedPixels) * std::max(inputs, 1));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 37);
    std::vector<double> sourceRanges(2 * CFunction::kMaxComponents), destinationRanges(2 * outputs);
    for (std::size_t i = 0; i < sourceRanges.size(); ++i) sourceRanges[i] = i % 2 == 0 ? 0.0 : 1.0;
    for (std::size_t i = 0; i < destinationRanges.size(); ++i) destinationRanges[i] = i % 2 == 0 ? -0.5 : 1.5;
    const std::size_t written = static_cast<std::size_t>(kFuzzedPixels) * outputs;
    std::vector<unsigned char> destination(written + 64, kGuardByte);
    function.DoFunction(source.data(), {sourceRanges.data(), sourceRanges.size()}, destination.data(),
                        {destinationRanges.data(), destinationRanges.size()}, kFuzzedPixels);
    for (std::size_t i = written; i < destination.size(); ++i)
        if (destination[i] != kGuardByte) std::abort();
}

// Bytes read of an adapter's data stream: enough to reach its end in the
// seeds.
inline constexpr int kMaxFuzzedStreamBytes = 4096;

inline void CheckCount(int count, int limit) {
    if (count < 0 || count > limit) std::abort();
}

inline void ReadSome(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream) {
    unsigned char buffer[256];
    for (int read = 0; stream != nullptr && read < kMaxFuzzedStreamBytes; read += sizeof buffer)
        if (stream->Read(buffer, sizeof buffer) == 0) break;
}

// Asks a pair getter for its count, then for the values into slices of
// that many.
template <class TGetter>
int AskPairs(TGetter get, int limit) {
    const int count = get(ZAZ::CSlice<double>(), ZAZ::CSlice<double>());
    CheckCount(count, limit);
    std::vector<double> first(count), second(count);
    if (get(ZAZ::CSlice<double>(first.data(), first.size()),
            ZAZ::CSlice<double>(second.data(), second.size())) != count)
        std::abort();
    return count;
}

// Every getter of function and, depth levels deep at most, of its
// components.
inline void AskAdapter(DOC::IFunction* function, int depth) {
    if (function == nullptr || depth > CFunctionBudget::kMaxDepth) return;
    AskPairs([&](auto a, auto b) { return function->GetDomain(a, b); }, CFunction::kMaxComponents);
    AskPairs([&](auto a, auto b) { return function->GetRange(a, b); }, CFunction::kMaxComponents);
    ZAZ::CObjectArray<DOC::IFunction*> components;
    if (auto* sampled = dynamic_cast<DOC::ISampledFunction*>(function)) {
        std::vector<int> sizes(CFunction::kMaxComponents);
        CheckCount(sampled->GetSize(ZAZ::CSlice<int>(sizes.data(), sizes.size())), CFunction::kMaxComponents);
        sampled->GetBitsPerSample();
        sampled->GetOrder();
        AskPairs([&](auto a, auto b) { return sampled->GetEncode(a, b); }, CFunction::kMaxComponents);
        AskPairs([&](auto a, auto b) { return sampled->GetDecode(a, b); }, CFunction::kMaxComponents);
        ReadSome(sampled->GetSamples());
    } else if (auto* exponential = dynamic_cast<DOC::IExponentialFunction*>(function)) {
        AskPairs([&](auto a, auto b) { return exponential->GetCoefficients(a, b); },
                 CFunction::kMaxComponents);
        exponential->GetExponent();
    } else if (auto* stitching = dynamic_cast<DOC::IStitchingFunction*>(function)) {
        const int bounds = stitching->GetBounds(ZAZ::CSlice<double>());
        CheckCount(bounds, CFunctionBudget::kMaxFunctions);
        std::vector<double> values(bounds);
        stitching->GetBounds(ZAZ::CSlice<double>(values.data(), values.size()));
        AskPairs([&](auto a, auto b) { return stitching->GetEncode(a, b); }, CFunctionBudget::kMaxFunctions);
        stitching->GetFunctions(components);
    } else if (auto* calculator = dynamic_cast<DOC::IPostScriptFunction*>(function)) {
        ReadSome(calculator->GetStream());
    } else if (auto* array = dynamic_cast<DOC::IArrayFunction*>(function)) {
        array->GetFunctions(components);
    }
    for (int i = 0; i < components.size(); ++i) AskAdapter(components[i], depth + 1);
}

// The adapter of object, read twice from the cache of resources.
inline void ReadAdapter(PDFDOC::CResources& resources, const CObjectPtr& object) {
    const ZAZ::CObjectPtr<PDFDOC::CFunction> adapter = resources.CreateFunction(object, nullptr);
    if (resources.CreateFunction(object, nullptr) != adapter) std::abort();
    AskAdapter(adapter.Get(), 0);
}

// The functions the input's objects 1 to 3 made.
inline int ReachPDFFunctions(const std::uint8_t* data, std::size_t size) {
    CFile file(nullptr);
    if (!OpenFuzzedFile(file, data, size)) return 0;
    int reached = 0;
    PDFDOC::CResources resources;
    for (int number = 1; number <= kMaxFuzzedFunctions; ++number) {
        ReadAdapter(resources, file.GetObject(number, 0));
        const std::unique_ptr<CFunction> function(CFunction::Create(file.GetObject(number, 0)));
        if (function == nullptr) continue;
        ++reached;
        if (function->GetInputCount() > CFunction::kMaxComponents ||
            function->GetOutputCount() > CFunction::kMaxComponents)
            std::abort();
        EvaluateOnDoubles(*function);
        EvaluateOnBytes(*function);
    }
    file.Close();
    return reached;
}

inline int FuzzPDFFunction(const std::uint8_t* data, std::size_t size) {
    ReachPDFFunctions(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
