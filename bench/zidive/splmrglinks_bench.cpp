// Copying a tagged page whose links each carry a /StructParent: every link
// looks its key up in the structure parent tree, here one leaf of N entries,
// at 4,000, 16,000 and 64,000 links; the complexity fit should read O(N).
// Beside it qpdf copies the same page (without the structure, which it
// drops), each in a process of its own. The files are written on first use
// into the build folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "radeze/bsememorystream.h"
#include "splmrg_driver.h"

namespace PDF::Bench {
namespace {

namespace fs = std::filesystem;

// One page with links links, each the kid of a Link element of one Document
// element, and the parent tree as one leaf.
std::string LinksFile(int links) {
    // The link count is part of the name, so each size has its own file. A file already there is
    // returned unchanged, so after an edit to the code below the old files must be deleted to take
    // effect.
    const fs::path file = fs::path(CVRN_BENCH_DATA_DIR) / ("links-" + std::to_string(links) + ".pdf");
    if (fs::exists(file)) return file.string();
    fs::create_directories(file.parent_path());
    // Objects 1 to 6 are fixed, then come the links, then their elements. With 4,000 links the
    // links are 7 to 4006 and the elements 4007 to 8006, and offsets has 8007 slots, slot 0
    // standing for the free entry of the table.
    const int firstLink = 7, firstElement = firstLink + links;
    std::string pdf = "%PDF-1.7\n";
    std::vector<long long> offsets(static_cast<std::size_t>(firstElement + links), 0);
    // Notes the offset before appending, so it points at the object's number. Each number from 1
    // up must be written once, or its table entry keeps offset 0.
    const auto object = [&](int number, const std::string& body) {
        offsets[static_cast<std::size_t>(number)] = static_cast<long long>(pdf.size());
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    std::string annots, elements, nums;
    for (int i = 0; i < links; ++i) {
        annots += ref(firstLink + i) + " ";
        elements += ref(firstElement + i) + " ";
        // Keys go in ascending, as a number tree requires, and key i is the /StructParent of link
        // i.
        nums += std::to_string(i) + " " + ref(firstElement + i) + " ";
    }
    object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    object(4, "<< /Type /StructTreeRoot /K 5 0 R /ParentTree 6 0 R /ParentTreeNextKey " +
                  std::to_string(links) + " >>");
    object(5, "<< /Type /StructElem /S /Document /P 4 0 R /K [" + elements + "] >>");
    object(6, "<< /Nums [" + nums + "] >>");
    for (int i = 0; i < links; ++i) {
        // A grid of 5-point squares at 6-point steps, 100 to a row: link 250 gets x = 10 + 50 * 6
        // = 310 and y = 10 + 2 * 6 = 22. After 120 rows the grid starts over, which keeps y at 724
        // or less, on the page; links 12,000 apart share a rectangle.
        const int x = 10 + (i % 100) * 6, y = 10 + (i / 100) % 120 * 6;
        object(firstLink + i, "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " +
                                  std::to_string(y) + " " + std::to_string(x + 5) + " " +
                                  std::to_string(y + 5) + "] /Border [0 0 0] /StructParent " +
                                  std::to_string(i) + " /A << /S /URI /URI (http://127.0.0.1/" +
                                  std::to_string(i) + ") >> >>");
        // The /OBJR kid points back at the annotation, so link and element refer to each other.
        object(firstElement + i, "<< /Type /StructElem /S /Link /P 5 0 R /Pg 3 0 R /K << /Type /OBJR /Obj " +
                                     ref(firstLink + i) + " >> >>");
    }
    // Taken before the table is appended, since startxref must give the offset of the word xref.
    const long long xref = static_cast<long long>(pdf.size());
    pdf += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t number = 1; number < offsets.size(); ++number) {
        char line[24];
        // A classic table entry is exactly 20 bytes, hence the space before the newline; with the
        // terminating zero it takes 21 of the 24.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", offsets[number]);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(file, std::ios::binary) << pdf;
    return file.string();
}

void CopyTaggedLinks(benchmark::State& state) {
    const std::string path = LinksFile(static_cast<int>(state.range(0)));
    std::ifstream in(path, std::ios::binary);
    // Read before the loop, so disk access is not timed; bytes outlives the streams made over it
    // in each iteration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (auto _ : state) {
        const CByteStreamPtr source(new ZAZ::CMemoryStream(
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size())));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
        ZAZ::CObjectPtr<CSplMrgOutputDocument> output(
            new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        ZAZ::CObjectPtr<CSplMrgInputDocument> input(
            new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        // The qualified name calls the base class's Create directly, without virtual dispatch.
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false) ||
            !input->Open(source.Get(), nullptr, CTextString(), false, false))
            return state.SkipWithError("the documents do not open");
        {
            // The inner block destroys the driver while both documents are still open; they are
            // closed only afterwards, within the timed part.
            Fuzzing::CPageCopyDriver driver(input.Get(), output.Get(), CSplMrgCopier::kCopyLogicalStructure);
            if (!driver.CopyRange(1, 1)) return state.SkipWithError("the page does not copy");
        }
        input->Close();
        output->Close();
        benchmark::DoNotOptimize(written.Get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(CopyTaggedLinks)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

void QpdfCopiesTheLinks(benchmark::State& state) {
    const std::string path = LinksFile(static_cast<int>(state.range(0)));
    // One output name serves all three sizes.
    const std::string output = (fs::path(CVRN_BENCH_DATA_DIR) / "links-qpdf.pdf").string();
    TimeProcess(state, {"qpdf", "--empty", "--pages", path, "--", output});
}
BENCHMARK(QpdfCopiesTheLinks)->Arg(4000)->Arg(16000)->Arg(64000)->Apply(FiveRuns);

}  // namespace
}  // namespace PDF::Bench
