// The FDF merger at 10,000 and 100,000 annotations over a PDF of 1,000
// pages, in memory: the annotations are squares with their own appearance
// spread evenly over the pages (every tenth without Page, so page 1 gets a
// tenth of them), merged and the copy written. Time per annotation should
// stay flat from 10,000 to 100,000 (BigO reports the fit): the file's
// annotations are indexed by page once, not walked for every page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/fdffile/fdfmerger.h"

namespace {

// Shared by both builders: Pdf makes this many page objects and Fdf takes annotation indices
// modulo it, so each /Page value names a page that exists.
constexpr int kPages = 1000;

// Object numbers come from position: bodies[0] becomes object 1, which the trailer names as /Root,
// so callers must write their references to match the order of bodies. The offsets are gathered
// while the text grows and are used only when xref is true.
std::string NumberedFile(const char* header, const std::vector<std::string>& bodies, bool xref) {
    std::string out = header;
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < bodies.size(); ++index) {
        offsets.push_back(out.size());
        out += std::to_string(index + 1) + " 0 obj\n" + bodies[index] + "\nendobj\n";
    }
    if (!xref) return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const std::size_t start = out.size();
    // Entry 0 is the head of the free list, hence one entry more than there are bodies.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        // Cross-reference entries must be exactly 20 bytes: ten digits of offset plus the ten
        // characters added here. Object 1 of the PDF starts after the 9-byte header, giving
        // 0000000009. An offset of more than ten digits would make the padding count wrap around.
        out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    return out + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(start) + "\n%%EOF\n";
}

std::string Pdf() {
    // Object 2, the page tree, holds its place empty until the loop has gathered the kids; pages
    // therefore start at object 3.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int page = 0; page < kPages; ++page) {
        kids += std::to_string(page + 3) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                " /MediaBox [0 0 612 792] >>";
    return NumberedFile("%PDF-1.4\n", bodies, true);
}

std::string Fdf(int count) {
    // Object 1 is filled in last, once the annotation references are known. Object 2 is one empty
    // appearance stream that all the annotations share, so annotation index 0 is object 3.
    std::vector<std::string> bodies = {
        "", "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream"};
    std::string annots;
    for (int index = 0; index < count; ++index) {
        annots += std::to_string(index + 3) + " 0 R ";
        // /Page counts from zero: index 1 and index 1001 both give /Page 1, while index 1010 gets
        // none.
        const std::string page = index % 10 == 0 ? "" : " /Page " + std::to_string(index % kPages);
        bodies.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP << /N 2 0 R >> /NM (s" +
                         std::to_string(index) + ")" + page + " >>");
    }
    bodies[0] = "<< /FDF << /Annots [" + annots + "] >> >>";
    return NumberedFile("%FDF-1.2\n", bodies, false);
}

void Merge(benchmark::State& state) {
    // Both inputs are built before the loop, so the time covers opening, merging and saving but
    // not making the text.
    const std::string pdf = Pdf();
    const std::string fdf = Fdf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const PDF::CByteStreamPtr exchange(
            new ZAZ::CMemoryStream(fdf.data(), static_cast<unsigned long>(fdf.size())));
        ZAZ::CObjectArray<FDF::CFile*> files;
        const ZAZ::CObjectPtr<FDF::CFile> file = FDF::CFile::OpenFdf(exchange, nullptr, false);
        files.Add(file.Get());
        FDF::CMerger merger(static_cast<ZAZ::IErrorContext*>(nullptr), files);
        const PDF::CByteStreamPtr source(
            new ZAZ::CMemoryStream(pdf.data(), static_cast<unsigned long>(pdf.size())));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        if (file == nullptr || !merger.Open(source, PDF::CTextString()) ||
            !merger.SaveAs(output.Get(), nullptr))
            state.SkipWithError("the merge failed");
        benchmark::DoNotOptimize(output->GetLength());
    }
    // N is the number of annotations; the page count stays fixed, so the linear fit shows the cost
    // per annotation.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Merge)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
