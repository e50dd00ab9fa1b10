// Opening the large PDF file (c_api_bench.h), counting its pages and closing
// it, in one run:
// - CApiOpenCount/c_interface: a path stream descriptor, QlxPdf_Document_OpenA,
//   the page list's count and QlxPdf_Document_Close, as a C host does;
// - CApiOpenCount/document: PDF::CDocument on the library's file stream, the
//   page count and Close, the work beneath the interface;
// - CApiOpenCount/qpdf: qpdf --show-npages, in a process of its own (its
//   time includes starting the process).
#include <benchmark/benchmark.h>

#include <string>

#include "../zidive/benchprocess.h"
#include "c_api_bench.h"
#include "calvorin_gantrel_c.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace {

void OpenCountThroughInterface(benchmark::State& state, const std::string& path) {
    int pages = 0;
    for (auto _ : state) {
        TQlxSys_StreamDescriptor descriptor;
        if (!QlxSys_PathStreamDescriptor_CreateA(&descriptor, path.c_str(), true))
            return state.SkipWithError("the file could not be opened");
        TQlxPdf_Document* document = QlxPdf_Document_OpenA(&descriptor, nullptr);
        if (document == nullptr) return state.SkipWithError("the document could not be opened");
        TQlxPdf_PageList* list = QlxPdf_Document_GetPages(document);
        pages = QlxPdf_PageList_GetCount(list);
        Qlx_Release(list);
        QlxPdf_Document_Close(document);
        QlxSys_PathStreamDescriptor_Close(&descriptor);
    }
    state.counters["pages"] = pages;
}

void OpenCountThroughDocument(benchmark::State& state, const std::string& path) {
    int pages = 0;
    for (auto _ : state) {
        ZAZ::CAPIErrorHandler handler;
        PDF::CDocument document(&handler);
        ZAZ::CObjectPtr<ZAZ::CFileStream> file(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        if (!document.Open(file.Get(), PDF::CTextString(), false))
            return state.SkipWithError("the document could not be opened");
        pages = document.GetPageCount();
        document.Close();
    }
    state.counters["pages"] = pages;
}

void CApiOpenCount(benchmark::State& state, const char* contender) {
    const std::string path = CApi::Bench::LargeFile();
    if (path.empty()) return state.SkipWithError("the large file could not be made");
    const std::string which = contender;
    if (which == "c_interface") return OpenCountThroughInterface(state, path);
    if (which == "document") return OpenCountThroughDocument(state, path);
    PDF::Bench::TimeProcess(state, {"/usr/bin/qpdf", "--show-npages", path});
}

BENCHMARK_CAPTURE(CApiOpenCount, c_interface, "c_interface")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CApiOpenCount, document, "document")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CApiOpenCount, qpdf, "qpdf")->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
