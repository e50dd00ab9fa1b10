// What hostile inputs cost, measured here instead of in the tests that show
// they are bounded (those assert the work counted and keep only a bound
// against a hang): the refused number formats, the cloudy border of a huge
// circle, the annotations of a page whose notes reply along a chain, a chain
// of 100,000 actions copied by the split/merge copier beside the
// whole-document save of the same file, and an outline item and a form field
// heading chains of 100,000 copied by the assembly layer, and a CFF font of
// 20,000 accented characters subset. The fixtures are the tests', made in
// memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "annotation/annotation_support.h"
#include "annotation/drawing_support.h"
#include "annotation/pdfjsnumberformat.h"
#include "font/cffprogram_support.h"
#include "gtl/gtl_support.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "pdfcopy/splmrg_support.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/forms/pdfformfield.h"

namespace {

using PDF::Testing::CPdfBuilder;
using TText = ZAZ::CBasicString<unsigned short>;

TText Utf16(const std::u16string& text) {
    return TText(reinterpret_cast<const unsigned short*>(text.c_str()));
}

std::u16string Call(const std::string& arguments) {
    const std::string call = "AFNumber_Format(" + arguments + ")";
    return std::u16string(call.begin(), call.end());
}

// The hostile scripts and values the formatter refuses: a billion decimals,
// 100,000 digits of decimals, an unterminated currency, a long value.
void JSNumberFormatRefusals(benchmark::State& state) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"1", Call("1000000000, 0, 0, 0, \"\", false")},
        {u"1", Call(std::string(100000, '9') + ", 0, 0, 0, \"\", false")},
        {u"1", Call("2, 0, 0, 0, \"" + std::string(100000, 'x'))},
        {std::u16string(100000, u'9'), Call("0, 0, 0, 0, \"\", false")},
    };
    std::vector<std::pair<TText, TText>> texts;
    for (const auto& [value, script] : cases) texts.emplace_back(Utf16(value), Utf16(script));
    for (auto _ : state) {
        for (const auto& [value, script] : texts) {
            TText out;
            benchmark::DoNotOptimize(PDF::JSNumberFormat(out, value, script));
        }
    }
}
BENCHMARK(JSNumberFormatRefusals)->Unit(benchmark::kMillisecond);

// The appearance of a cloudy circle ten million units wide, its arcs widened
// to their bound.
void CloudyHugeCircle(benchmark::State& state) {
    for (auto _ : state) {
        PDF::Testing::CDrawingPage page;
        auto circle = page.Add<PDF::CCircleAnnotation>(PDF::CRect(0, 0, 1e7, 1e7));
        circle->SetColor(PDF::Testing::Rgb(0, 0.5, 0));
        circle->GetBorder()->SetWidth(1);
        circle->SetBorderEffect(PDF::CAnnotBorderEffect(PDF::CAnnotBorderEffect::eCloudy, 1));
        if (!circle->CreateAppearance(PDF::eAnnotAPNormal, nullptr, false)) {
            state.SkipWithError("no appearance");
            return;
        }
    }
}
BENCHMARK(CloudyHugeCircle)->Unit(benchmark::kMillisecond);

// Notes 4 onwards, each replying (under key) to the next and the last to the
// first; the page lists them all.
std::string ReplyChain(int count, const std::string& key) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    std::string annots = "[";
    for (int n = 0; n < count; ++n) annots += std::to_string(4 + n) + " 0 R ";
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots + "]>>");
    for (int n = 0; n < count; ++n)
        builder.Object(4 + n, "<</Type /Annot /Subtype /Text /Rect [0 0 18 20] /P 3 0 R /" + key + " " +
                                  std::to_string(4 + (n + 1) % count) + " 0 R /RT /Group /T (n)>>");
    builder.XRefTable("/Size " + std::to_string(4 + count) + " /Root 1 0 R");
    return builder.Text();
}

// The annotations of a page of range(0) notes loaded, with replies
// (range(1) 1) or without; the replies should add nothing.
void ReplyChainLoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string bytes = ReplyChain(count, state.range(1) != 0 ? "IRT" : "NoReply");
    for (auto _ : state) {
        state.PauseTiming();
        PDF::Testing::CAnnotatedDocument file(bytes);
        state.ResumeTiming();
        if (!file.opened || file.Count() != count) {
            state.SkipWithError("the notes did not load");
            return;
        }
    }
    state.SetComplexityN(count);
}
BENCHMARK(ReplyChainLoad)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A page whose open action runs a chain of range(0) JavaScript actions.
std::string NextChain(int count) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /AA << /O 10 0 R >> >>");
    for (int index = 0; index < count; ++index)
        pdf.Object(10 + index, index + 1 < count ? "<< /S /JavaScript /JS (1;) /Next " +
                                                       std::to_string(11 + index) + " 0 R >>"
                                                 : std::string("<< /S /JavaScript /JS (1;) >>"));
    pdf.XRefTable("/Size " + std::to_string(10 + count) + " /Root 1 0 R");
    return pdf.Text();
}

// The whole file saved again: what the merge below is measured against.
void NextChainSave(benchmark::State& state) {
    const std::string bytes = NextChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (PDF::Testing::SaveAsBytes(bytes).empty()) {
            state.SkipWithError("the save failed");
            return;
        }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(NextChainSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The page merged with its actions into a new document.
void NextChainMerge(benchmark::State& state) {
    const std::string bytes = NextChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PDF::Testing::CMerge merge;
        PDF::CSplMrgInputDocument* input = merge.AddInput(bytes);
        if (input == nullptr || !merge.CopyAll(input, 0xA00) || merge.Close().empty()) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(NextChainMerge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A page, and objects 10 onwards; catalog entries are added to the catalog.
std::string File(const std::string& catalogEntries, const std::vector<std::string>& objects) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

// The top item of an outline whose items nest range(0) deep copied into an
// output, cut at the outline's depth bound, and the output closed.
void DeepOutlineCopy(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::vector<std::string> deep = {"<< /Type /Outlines /First 11 0 R /Last 11 0 R >>",
                                     "<< /Title (top) /First 12 0 R >>"};
    for (int level = 0; level < depth; ++level)
        deep.push_back("<< /Title (d) /First " + std::to_string(13 + level) + " 0 R >>");
    const std::string bytes = File("/Outlines 10 0 R", deep);
    for (auto _ : state) {
        PDF::GTL::Testing::CAssembly assembly;
        PDF::GTL::CInputDocument* input = assembly.AddInput(bytes);
        if (input == nullptr) {
            state.SkipWithError("the input did not open");
            return;
        }
        const ZAZ::CObjectPtr<PDF::COutlineItem> item(input->GetOutlines()->GetChildren()[0]);
        const ZAZ::CObjectPtr<PDF::COutlineItem> copy = assembly.Output()->CopyOutlineItem(input, item, 0);
        if (copy == nullptr) {
            state.SkipWithError("the item was not copied");
            return;
        }
        assembly.Output()->GetOutlines()->AddChild(copy.Get());
        benchmark::DoNotOptimize(assembly.Close());
    }
}
BENCHMARK(DeepOutlineCopy)->Arg(100000)->Unit(benchmark::kMillisecond);

// A form whose one field heads a chain of range(0) sub forms down to a text
// field.
std::string FieldChain(int depth) {
    std::vector<std::string> objects;
    for (int level = 0; level < depth; ++level)
        objects.push_back(std::string("<< /T (") + (level == 0 ? "a" : "k") + ") /Kids [" +
                          std::to_string(11 + level) + " 0 R]" +
                          (level > 0 ? " /Parent " + std::to_string(9 + level) + " 0 R" : "") + " >>");
    objects.push_back("<< /T (t) /FT /Tx /Parent " + std::to_string(9 + depth) + " 0 R >>");
    return File("/AcroForm << /Fields [10 0 R] >>", objects);
}

// The field heading the chain copied into an output, cut at the copier's
// depth cap, and the output closed.
void FormFieldChainCopy(benchmark::State& state) {
    const std::string bytes = FieldChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PDF::GTL::Testing::CAssembly assembly;
        PDF::GTL::CInputDocument* input = assembly.AddInput(bytes);
        auto* from = input != nullptr
                         ? static_cast<PDF::CFormFieldRoot*>(input->PDF::CDocument::GetFormFields(false))
                         : nullptr;
        if (from == nullptr || from->GetChildCount() != 1) {
            state.SkipWithError("the form did not load");
            return;
        }
        benchmark::DoNotOptimize(
            assembly.Output()->CopyFormField(input, ZAZ::CObjectPtr<PDF::CFormField>(from->GetChild(0))));
        benchmark::DoNotOptimize(assembly.Close());
    }
}
BENCHMARK(FormFieldChainCopy)->Arg(100000)->Unit(benchmark::kMillisecond);

// A name-keyed CFF font of range(0) accented characters whose components
// come last, each kept with its components and the font made CID-keyed.
void CFFSubsetManyAccented(benchmark::State& state) {
    const int accented = static_cast<int>(state.range(0));
    std::vector<PDF::Testing::TCFFGlyph> glyphs = {{".notdef", "endchar"}};
    for (int i = 1; i <= accented; ++i) glyphs.push_back({"c" + std::to_string(i), "300 0 65 194 endchar"});
    glyphs.push_back({"A", "0 0 rmoveto 100 200 rlineto endchar"});
    glyphs.push_back({"acute", "0 0 rmoveto 10 10 rlineto endchar"});
    glyphs.push_back({"B", "0 0 rmoveto 50 0 rlineto endchar"});
    const PDF::Testing::TCFFBytes bytes = PDF::Testing::MakeCFF(glyphs);
    for (auto _ : state) {
        state.PauseTiming();
        const auto program = PDF::Testing::CreateCFFProgram(bytes);
        if (program == nullptr || program->OnGetWidths() == nullptr) {
            state.SkipWithError("the font did not read");
            return;
        }
        std::fill_n(program->GetGIDSet() + 1, accented, 1);
        state.ResumeTiming();
        if (!program->OnPrepareSubsetting() || !program->OnDoSubsetting(1)) {
            state.SkipWithError("the subsetting failed");
            return;
        }
    }
    state.SetComplexityN(accented);
}
BENCHMARK(CFFSubsetManyAccented)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
