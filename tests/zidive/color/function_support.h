// Functions built from PDF text for the function tests: direct values, or
// numbered objects of a fake file (streams and references).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdffile_double.h"
#include "zidive/color/pdffunction.h"

namespace PDF::Testing {

using CFunctionPtr = std::unique_ptr<CFunction>;

inline CFunctionPtr MakeFunction(const std::string& text) {
    return CFunctionPtr(CFunction::Create(ParseText(text, nullptr)));
}

// A file whose object 1 and up are the given bodies, with stream data where
// given; references between them resolve.
class CFunctionFile : public CFakeFile {
public:
    int Add(const std::string& dictionary, const std::string& data = {}, bool stream = false) {
        const int number = ++m_nLast;
        const auto factory = [this, dictionary] { return ParseText(dictionary, this); };
        if (stream || !data.empty())
            AddStream(number, 100 * number, factory, data);
        else
            CFakeFile::Add(number, 100 * number, factory);
        return number;
    }
    CFunctionPtr MakeFunction(int number) { return CFunctionPtr(CFunction::Create(GetObject(number, 0))); }

private:
    int m_nLast = 0;
};

inline std::vector<double> Evaluate(const CFunction& function, std::vector<double> in) {
    in.resize(CFunction::kMaxComponents);
    std::vector<double> out(CFunction::kMaxComponents, -7.0);
    function.DoFunction(in.data(), out.data());
    out.resize(function.GetOutputCount());
    return out;
}

// The buffer form over pixels, with the byte 0 and 255 standing for 0 and 1
// on every component unless ranges are given.
inline std::vector<unsigned char> Convert(const CFunction& function, const std::vector<unsigned char>& source,
                                          int inputsPerPixel, std::vector<double> sourceRanges = {},
                                          std::vector<double> destinationRanges = {}) {
    if (sourceRanges.empty())
        for (int i = 0; i < inputsPerPixel; ++i) sourceRanges.insert(sourceRanges.end(), {0.0, 1.0});
    if (destinationRanges.empty())
        for (int i = 0; i < function.GetOutputCount(); ++i)
            destinationRanges.insert(destinationRanges.end(), {0.0, 1.0});
    const int pixels = inputsPerPixel > 0 ? static_cast<int>(source.size()) / inputsPerPixel : 1;
    std::vector<unsigned char> destination(pixels * function.GetOutputCount(), 0xAA);
    function.DoFunction(source.data(), {sourceRanges.data(), sourceRanges.size()}, destination.data(),
                        {destinationRanges.data(), destinationRanges.size()}, pixels);
    return destination;
}

}  // namespace PDF::Testing
