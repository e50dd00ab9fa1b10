// Opening damaged files whose every position is wrong, and loading every
// object, for files of growing size: the time per byte must stay flat.
// - PdfRepairRebuild: bytes inserted after the header shift every position,
//   the cross-reference section too, so the whole table is rebuilt by a scan;
// - PdfRepairCorrect: the section is found but each of its positions is
//   short, so each object is corrected from the scan on first use.
#include <benchmark/benchmark.h>

#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"

namespace {

// A page tree of count pages, each with a content stream, behind a table;
// with startxref pointing at the table.
std::string PagesFile(int count, const std::string& inserted, bool fixStartXRef) {
    std::string text = "%PDF-1.4\n" + inserted;
    std::string table = "xref\n0 " + std::to_string(2 * count + 3) + "\n0000000000 65535 f\r\n";
    const auto object = [&](int number, const std::string& body) {
        std::string offset = std::to_string(text.size() - inserted.size());
        table += std::string(10 - offset.size(), '0') + offset + " 00000 n\r\n";
        text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<</Type /Catalog /Pages 2 0 R>>");
    std::string kids;
    for (int page = 0; page < count; ++page) kids += std::to_string(3 + 2 * page) + " 0 R ";
    object(2, "<</Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "]>>");
    const std::string content = "BT /F1 12 Tf 72 712 Td (A line of text on the page) Tj ET";
    for (int page = 0; page < count; ++page) {
        object(3 + 2 * page,
               "<</Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * page) + " 0 R>>");
        object(4 + 2 * page,
               "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream");
    }
    const std::size_t position = text.size() - (fixStartXRef ? 0 : inserted.size());
    text += table + "trailer\n<</Size " + std::to_string(2 * count + 3) + " /Root 1 0 R>>\nstartxref\n" +
            std::to_string(position) + "\n%%EOF\n";
    return text;
}

long OpenAndLoadAll(const std::string& text) {
    const PDF::CByteStreamPtr input(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
    PDF::CFile file(nullptr);
    if (!file.Open(input, false)) return -1;
    long loaded = 0;
    for (int number = 1; number < file.GetXRefTable().GetSize(); ++number) {
        const PDF::CObjectPtr object = file.GetObject(number, 0);
        loaded += object != nullptr && object->GetValueObject() != nullptr;
    }
    return loaded;
}

void Run(benchmark::State& state, bool fixStartXRef) {
    const std::string text = PagesFile(static_cast<int>(state.range(0)), "% ten bytes\n", fixStartXRef);
    long loaded = 0;
    for (auto _ : state) loaded = OpenAndLoadAll(text);
    if (loaded != 2 * state.range(0) + 2) return state.SkipWithError("not every object was recovered");
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
    state.SetComplexityN(static_cast<long long>(text.size()));
}

void PdfRepairRebuild(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(PdfRepairRebuild)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

void PdfRepairCorrect(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(PdfRepairCorrect)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

}  // namespace
