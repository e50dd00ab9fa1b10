// The function path that pdffunction_fuzzer feeds: the input, behind a PDF
// header and before a catalog, opened as a file whose cross-reference table is
// rebuilt from the objects found; objects 1 to 3 are then built as functions
// (dictionaries, streams with samples or calculator programs, arrays) and each
// function is evaluated on doubles at a few points and on a row of bytes long
// enough for the one-input table. A function with more than 32 inputs or
// outputs, or an evaluation that writes past the outputs the function
// announced, aborts; so does anything the sanitizers see.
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

// The functions the input's objects 1 to 3 made.
inline int ReachPDFFunctions(const std::uint8_t* data, std::size_t size) {
    CFile file(nullptr);
    if (!OpenFuzzedFile(file, data, size)) return 0;
    int reached = 0;
    for (int number = 1; number <= kMaxFuzzedFunctions; ++number) {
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
