// The CMap path that cmapdecoder_fuzzer feeds and the regression test
// replays: the input is read as a CMap program by the to-Unicode decoder
// twice (as a ToUnicode CMap, and as the CMap of a font of the Japan1
// collection) and by the widths and vertical-metrics decoders (CIDs with
// ranges of constant and of explicit widths and metrics), and its words as
// the glyph names of a Differences array (names outside the glyph list read
// by their numeric forms); then the input's own first bytes are decoded by
// each. A decode that takes no byte of its input,
// or takes more than it has, aborts; so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvrndoc/doctexthelper.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"

namespace DOC::Fuzzing {

// Drops what the parser and the decoders report.
class CDroppingContext : public ZAZ::IErrorContext {
protected:
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnReportError(ZAZ::CContextError* error) override { delete error; }
    void OnReport(TPDFErrorCode, va_list) override {}
    void OnAddContextInfo(ZAZ::CContextError*) override {}
};

inline ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CmapStream(const uint8_t* data, size_t size) {
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
}

// Runs load, keeping what it loaded when the CMap program is faulty.
template <class Load>
void LoadKeeping(Load&& load) {
    try {
        load();
    } catch (const ZAZ::CError&) {
    }
}

// Takes the codes of bytes one at a time with decode, which answers whether
// it decoded one; a refused code is skipped by one byte.
template <class Decode>
void TakeCodes(CBytes bytes, Decode&& decode) {
    while (bytes.size() > 0) {
        const std::size_t before = bytes.size();
        if (!decode(bytes)) bytes = CBytes(bytes.data() + 1, bytes.size() - 1);
        if (bytes.size() >= before) std::abort();
    }
}

// The bytes of an input that are decoded: enough to meet every kind of code,
// while the loading of a large input is what is tried.
inline constexpr size_t kDecodedBytes = 4096;

inline int FuzzCmapDecoder(const uint8_t* data, size_t size) {
    CDroppingContext context;
    const CBytes input(data, size < kDecodedBytes ? size : kDecodedBytes);

    CToUnicodeDecoder toUnicode;
    LoadKeeping([&] { toUnicode.LoadToUnicode(CmapStream(data, size).Get(), &context); });
    CToUnicodeDecoder collection;
    LoadKeeping([&] {
        collection.LoadCustomCmapEncoding(CmapStream(data, size).Get(), CCidSystemInfo{"Adobe", "Japan1", 6},
                                          &context);
    });
    // The input's first 256 words as the glyph names of codes 0 to 255.
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < input.size() && words.size() < 256; ++i) {
        const char c = static_cast<char>(input[i]);
        if (c == ' ' || c == '\n' || c == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty() && words.size() < 256) words.push_back(word);
    const char* names[256] = {};
    for (size_t code = 0; code < words.size(); ++code) names[code] = words[code].c_str();
    CToUnicodeDecoder differences;
    differences.LoadDifferences(names, CToUnicodeDecoder::eKeepKnownDifferences);
    for (const CToUnicodeDecoder* decoder : {&toUnicode, &collection, &differences}) {
        TakeCodes(input, [&](CBytes& bytes) {
            ZAZ::CBasicString<unsigned short> text;
            decoder->DecodeChar(text, bytes);
            return true;
        });
    }

    CGlyphMetrics<double> widths(1000);
    const double explicitWidths[] = {250, 333, 500};
    widths.AddConstantRange(1, 95, 500);
    widths.AddExplicitRange(90, 3, explicitWidths);
    CGlyphMetrics<CVerticalGlyphMetric> metrics(CVerticalGlyphMetric{-1000, 0, 880});
    metrics.AddConstantRange(100, 10, CVerticalGlyphMetric{-900, 450, 870});

    CWidthsDecoder widthsDecoder;
    LoadKeeping([&] {
        CCmapParser parser(CmapStream(data, size).Get(), &context);
        widthsDecoder.LoadCmapEncoding(parser, widths);
    });
    CVerticalMetricsDecoder verticalDecoder;
    LoadKeeping([&] {
        CCmapParser parser(CmapStream(data, size).Get(), &context);
        verticalDecoder.LoadCmapEncoding(parser, widths, metrics);
    });
    TakeCodes(input, [&](CBytes& bytes) {
        try {
            widthsDecoder.DecodeChar(bytes);
            return true;
        } catch (const ZAZ::CError&) {
            return false;
        }
    });
    TakeCodes(input, [&](CBytes& bytes) {
        try {
            CVerticalGlyphMetric metric;
            verticalDecoder.DecodeChar(bytes, metric);
            return true;
        } catch (const ZAZ::CError&) {
            return false;
        }
    });
    return 0;
}

}  // namespace DOC::Fuzzing
