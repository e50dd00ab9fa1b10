// One text object of 10^4, 10^5 and 10^6 one-glyph "Tj", read as content
// elements by the library (elements/zidive_elements.cpp, in a process of its
// own: one text element of that many fragments) beside `mutool draw -F
// stext` of the same file. Time and peak memory should grow linearly with
// the fragments.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "benchprocess.h"

namespace PDF::Bench {
namespace {

// The page: Helvetica, one BT ... ET of count "(a) Tj", each moved on by a
// "Td" every hundred so that the glyphs do not all fall on one line.
std::string OneTextObjectFile(long count) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(CVRN_BENCH_DATA_DIR) / "onetextobject";
    fs::create_directories(folder);
    const fs::path pdf = folder / ("tj-" + std::to_string(count) + ".pdf");
    if (fs::exists(pdf)) return pdf.string();
    std::string content = "BT /F1 1 Tf 10 700 Td\n";
    for (long i = 0; i < count; ++i) {
        content += "(a) Tj\n";
        if (i % 100 == 99) content += "-60 -1 Td\n";
    }
    content += "ET\n";
    std::string file = "%PDF-1.4\n";
    long offsets[6] = {};
    const auto object = [&](int number, const std::string& body) {
        offsets[number] = static_cast<long>(file.size());
        file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
           " /Resources << /Font << /F1 5 0 R >> >> >>");
    object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const long xref = static_cast<long>(file.size());
    file += "xref\n0 6\n0000000000 65535 f \n";
    for (int number = 1; number < 6; ++number) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets[number]);
        file += entry;
    }
    file += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(pdf, std::ios::binary) << file;
    return pdf.string();
}

void OneTextObject(benchmark::State& state, bool library) {
    const std::string pdf = OneTextObjectFile(state.range(0));
    if (library) return TimeProcess(state, {CVRN_BENCH_ELEMENTS, pdf});
    TimeProcess(state, {"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf});
}

// 10^4, 10^5 and 10^6 fragments, three runs each, in milliseconds.
void Counts(benchmark::internal::Benchmark* benchmark) {
    benchmark->RangeMultiplier(10)
        ->Range(10'000, 1'000'000)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(OneTextObject, library, true)->Apply(Counts);
BENCHMARK_CAPTURE(OneTextObject, mutool_stext, false)->Apply(Counts);

}  // namespace
}  // namespace PDF::Bench
