// Walks that once grew with the square of their input, at two sizes each so
// that the times show them linear:
// - RepairedTreeRead: a file whose root lists its pages inside itself,
//   without "Count", so that opening repairs the tree: every page fetched
//   by position.
// - MatrixChainCopy: a page that concatenates a matrix before each of its
//   fills and never saves the state: its elements extracted, each copied
//   into a new document and written through a content sink.
// - HasColorRestores: whether a page of restores without a save, and a red
//   fill after them, paints in colour; past the operator budget of a page
//   the answer is that none can be given.
// The fixtures are made in memory, as the tests make theirs.
#include <benchmark/benchmark.h>

#include <string>

#include "content/pdfcontentsink.h"
#include "pdfbuilder.h"
#include "pdfdoc/element_page_support.h"
#include "pdfdoc/pdfdoc_support.h"
#include "pdfdoc/pdfeditor.h"
#include "radeze/bsememorystream.h"
#include "zidive/content/pdfelementcopier.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace {

using PDF::Testing::CPdfBuilder;

std::string RepairedTree(int pages) {
    std::string kids;
    for (int index = 0; index < pages; ++index) kids += "<</Type /Page /MediaBox [0 0 10 10]>> ";
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [" + kids + "]>>");
    builder.XRefTable("/Size 3 /Root 1 0 R");
    return builder.Text();
}

void RepairedTreeRead(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string bytes = RepairedTree(pages);
    for (auto _ : state) {
        PDF::CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
        const PDF::CByteStreamPtr stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        if (!document.Open(stream, PDF::CTextString(), false) || document.GetPageCount() != pages)
            return state.SkipWithError("the tree was not repaired");
        for (int position = 1; position <= pages; ++position)
            if (document.GetPage(position) == nullptr) return state.SkipWithError("a page is missing");
    }
    state.SetComplexityN(pages);
}
BENCHMARK(RepairedTreeRead)->Arg(15000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void MatrixChainCopy(benchmark::State& state) {
    const int matrices = static_cast<int>(state.range(0));
    std::string content;
    for (int i = 0; i < matrices; ++i) content += "1 0 0 1 0.001 0 cm 0 0 1 1 re f\n";
    const std::string bytes = PDF::Edit::Testing::PageFile(content, "<<>>", {});
    for (auto _ : state) {
        const ZAZ::CObjectPtr<PDFDOC::CDocument> source = PDFDOC::Testing::OpenBytes(bytes);
        PDFDOC::Testing::CNewDocument target;
        PDF::Edit::CCopier copier{nullptr, source.Get(), target.document.Get()};
        PDF::Edit::CEditor editor{source, PDF::Edit::CContentExtractor::eKeepGroups, nullptr};
        const ZAZ::CObjectPtr<PDF::Edit::CEditorPage> page = editor.GetPage(0);
        page->LoadElements();
        if (page->GetElements().size() != static_cast<size_t>(matrices))
            return state.SkipWithError("the elements were not read");
        ZAZ::CObjectPtr<DOC::IPage> copied = target.document->AppendNewPage(ZAZ::CRect(0, 0, 10, 10));
        const ZAZ::CObjectPtr<PDF::Edit::CContent> sink = new PDF::Edit::CContent(copied);
        sink->SetGenerator(copied->GetContentGenerator(nullptr));
        for (const ZAZ::CObjectPtr<PDF::Edit::CElement>& element : page->GetElements())
            sink->Append(copier.CopyElement(element));
        sink->End(true);
        copied->Finalize();
    }
    state.SetComplexityN(matrices);
}
BENCHMARK(MatrixChainCopy)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void HasColorRestores(benchmark::State& state) {
    const long long restores = state.range(0);
    std::string content;
    content.reserve(static_cast<std::size_t>(restores) * 2 + 32);
    for (long long i = 0; i < restores; ++i) content += "Q\n";
    const std::string bytes = PDF::Edit::Testing::PageFile(content + "1 0 0 rg 0 0 1 1 re f", "<<>>", {});
    PDF::CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    const PDF::CByteStreamPtr stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    if (!document.Open(stream, PDF::CTextString(), false))
        return state.SkipWithError("the page did not open");
    for (auto _ : state) benchmark::DoNotOptimize(document.HasColor(1));
    state.SetComplexityN(restores);
}
BENCHMARK(HasColorRestores)
    ->Arg(5'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
