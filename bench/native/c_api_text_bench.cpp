// Text on 200 new pages, in one run: each page 40 lines, alternately in
// DejaVu Sans and Liberation Serif read from their font files (embedded as
// subsets), at sizes 10 and 11 with one line in four spaced out, written as
// one PDF file:
// - CApiTextPages/c_interface: path stream descriptors for the fonts,
//   QlxPdfContent_Font_Create, a text generator per page and a content
//   generator painting its text, as a C host does;
// - CApiTextPages/helper: the same calls beneath the interface, the
//   assembly layer's text generator and the helper layer's content
//   generator, into the library's memory stream;
// - CApiTextPages/mutool: mutool create over one page file per page (made
//   once in the benchmark folder), in a process of its own.
// The counter bytes is the size of the file written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../zidive/benchprocess.h"
#include "calvorin_gantrel_c.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/cvrn/cvrncontentgenerator.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/gtl/gtltext.h"

namespace {

// CApiTextPages picks a contender by name, and each contender builds its document from the same
// LineOf data, so times and sizes can be set side by side. The two in-process routes keep one
// order per page: start a text generator, set font, size, spacing and position before showing each
// line, end the generator, paint the text into the page, and only then append the page. Their
// fonts are created once per document and shared by its pages. The mutool route hands the lines
// over as text files of content operators, prepared before the process is timed.
constexpr int kPages = 200;
constexpr int kLines = 40;
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// Line i of page: its text, font (0 Sans, 1 Serif), size and spacing.
struct TLine {
    std::u16string text;
    int font;
    double size;
    double spacing;
    double y;
};

TLine LineOf(int page, int i) {
    // The text is plain ASCII without brackets or backslashes: each char widens to one UTF-16 unit
    // below, and MutoolPages can put it into a PDF string unescaped.
    const std::string text =
        "Line " + std::to_string(i + 1) + " of page " + std::to_string(page + 1) + ": the quick brown fox";
    return {std::u16string(text.begin(), text.end()), i % 2, i % 2 == 0 ? 10.0 : 11.0, i % 4 == 3 ? 0.5 : 0.0,
            760.0 - 18 * i};
}

// The callers pass no length, so the terminating zero of c_str has to mark the end. The pointer
// holds only while the string lives unchanged, which is why they keep the TLine in a variable.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

bool FontsInstalled() {
    return std::filesystem::exists(kSans) && std::filesystem::exists(kSerif);
}

void ThroughInterface(benchmark::State& state) {
    double bytes = 0;
    for (auto _ : state) {
        TQlxSys_StreamDescriptor output, sansFile, serifFile;
        QlxSys_MemoryStreamDescriptor_Create(&output);
        QlxSys_PathStreamDescriptor_CreateA(&sansFile, kSans, true);
        QlxSys_PathStreamDescriptor_CreateA(&serifFile, kSerif, true);
        TQlxPdf_Document* document = QlxPdf_Document_Create(&output, nullptr, nullptr);
        // The array index is the TLine font number, so Sans has to stay first.
        TQlxPdfContent_Font* fonts[] = {QlxPdfContent_Font_Create(document, &sansFile, true),
                                        QlxPdfContent_Font_Create(document, &serifFile, true)};
        if (fonts[0] == nullptr || fonts[1] == nullptr) return state.SkipWithError("no font");
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        const TQlxGeomReal_Size letter = {612, 792};
        for (int p = 0; p < kPages; ++p) {
            TQlxPdf_Page* page = QlxPdf_Page_Create(document, &letter);
            TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
            TQlxPdfContent_Text* text = QlxPdfContent_Text_Create(document);
            TQlxPdfContent_TextGenerator* generator =
                QlxPdfContent_TextGenerator_New(text, fonts[0], 10, nullptr);
            for (int i = 0; i < kLines; ++i) {
                const TLine line = LineOf(p, i);
                const TQlxGeomReal_Point at = {40, line.y};
                QlxPdfContent_TextGenerator_SetFont(generator, fonts[line.font]);
                QlxPdfContent_TextGenerator_SetFontSize(generator, line.size);
                QlxPdfContent_TextGenerator_SetCharacterSpacing(generator, line.spacing);
                QlxPdfContent_TextGenerator_MoveTo(generator, &at);
                QlxPdfContent_TextGenerator_ShowW(generator, Units(line.text));
            }
            // The generator is closed before its text is painted, and the painter before its page
            // is added to the list.
            QlxPdfContent_TextGenerator_Close(generator);
            TQlxPdfContent_ContentGenerator* painter = QlxPdfContent_ContentGenerator_New(content, false);
            QlxPdfContent_ContentGenerator_PaintText(painter, text);
            QlxPdfContent_ContentGenerator_Close(painter);
            QlxPdf_PageList_Add(pages, page);
            // Letting go of the page's handles here keeps them from piling up over the 200 pages.
            Qlx_Release(text);
            Qlx_Release(content);
            Qlx_Release(page);
        }
        Qlx_Release(pages);
        Qlx_Release(fonts[0]);
        Qlx_Release(fonts[1]);
        if (!QlxPdf_Document_Close(document)) return state.SkipWithError("the document could not be closed");
        // Read after the document is closed, so that what closing writes is counted, and before
        // the memory descriptor is closed. Each iteration overwrites the value, leaving the size
        // of the last one.
        bytes = static_cast<double>(QlxSys_StreamDescriptor_GetLength(&output));
        QlxSys_MemoryStreamDescriptor_Close(&output);
        QlxSys_PathStreamDescriptor_Close(&sansFile);
        QlxSys_PathStreamDescriptor_Close(&serifFile);
    }
    state.counters["bytes"] = bytes;
}

void ThroughHelper(benchmark::State& state) {
    double bytes = 0;
    for (auto _ : state) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
        ZAZ::CObjectPtr<PDF::GTL::COutputDocument> output(
            new PDF::GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
        // The qualified name calls the base class function itself, without virtual dispatch to an
        // override in COutputDocument.
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return state.SkipWithError("no output");
        PDF::CFont* fonts[2] = {};
        for (int f = 0; f < 2; ++f) {
            // The local file pointer goes at the end of each pass, while the font stays in use for
            // all the pages.
            const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
                new ZAZ::CFileStream(f == 0 ? kSans : kSerif, ZAZ::CFileStream::eRead, nullptr));
            fonts[f] = output->CreateFont(file.Get(), nullptr, true);
        }
        // One tracker serves the painters of all pages of a document; the next iteration makes a
        // new one.
        const std::shared_ptr<PDF::GTL::CParentTreeTracker> tracker = cvrn::ContentGenerator::makeTracker();
        for (int p = 0; p < kPages; ++p) {
            const ZAZ::CObjectPtr<PDF::GTL::CPage> page = output->CreatePage(PDF::CRect(0, 0, 612, 792));
            const ZAZ::CObjectPtr<PDF::GTL::CText> text(new PDF::GTL::CText());
            {
                // The block around the generator ends its life before paintText uses the text; it
                // takes the place of the explicit close in ThroughInterface.
                PDF::GTL::CTextGenerator generator(text, fonts[0], 10, nullptr);
                for (int i = 0; i < kLines; ++i) {
                    const TLine line = LineOf(p, i);
                    generator.SetFont(fonts[line.font]);
                    generator.SetFontSize(line.size);
                    generator.SetCharSpacing(line.spacing);
                    generator.MoveTo(ZAZ::CPoint(40, line.y));
                    generator.Show(Units(line.text));
                }
            }
            const std::unique_ptr<cvrn::ContentGenerator> painter =
                cvrn::ContentGenerator::open(*page, false, nullptr, *tracker);
            painter->paintText(*text);
            painter->end();
            output->AppendPage(*page);
        }
        if (!output->Close()) return state.SkipWithError("the output could not be closed");
        bytes = static_cast<double>(written->GetLength());
    }
    state.counters["bytes"] = bytes;
}

// The same lines as page files of mutool create, made once.
std::vector<std::string> MutoolPages(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int p = 0; p < kPages; ++p) {
        const std::filesystem::path file = folder / ("page" + std::to_string(p) + ".txt");
        // Listed before the check for an existing file, so the result names every page in order
        // whether or not its file is written now.
        files.push_back(file.string());
        // An existing file is kept as it is: after a change to LineOf, the line count or the font
        // paths, the folder must be emptied for the change to reach mutool.
        if (std::filesystem::exists(file)) continue;
        std::ofstream out(file);
        out << "%%MediaBox 0 0 612 792\n%%Font F1 " << kSans << "\n%%Font F2 " << kSerif << "\nBT\n";
        for (int i = 0; i < kLines; ++i) {
            const TLine line = LineOf(p, i);
            out << "/F" << line.font + 1 << " " << line.size << " Tf " << line.spacing << " Tc 1 0 0 1 40 "
                << line.y << " Tm (" << std::string(line.text.begin(), line.text.end()) << ") Tj\n";
        }
        out << "ET\n";
    }
    return files;
}

void ThroughMutool(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "c_api_text";
    const std::filesystem::path output = folder / "mutool.pdf";
    std::vector<std::string> command = {"/usr/bin/mutool", "create", "-O", "compress", "-o", output.string()};
    for (const std::string& page : MutoolPages(folder)) command.push_back(page);
    PDF::Bench::TimeProcess(state, command);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output));
}

void CApiTextPages(benchmark::State& state, const char* contender) {
    if (!FontsInstalled())
        return state.SkipWithError("fonts-dejavu-core or fonts-liberation2 is not installed");
    // As a std::string the name is compared by its characters, not by pointer. A name that matches
    // neither test below goes to mutool.
    const std::string which = contender;
    if (which == "c_interface") return ThroughInterface(state);
    if (which == "helper") return ThroughHelper(state);
    ThroughMutool(state);
}

BENCHMARK_CAPTURE(CApiTextPages, c_interface, "c_interface")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(CApiTextPages, helper, "helper")->Unit(benchmark::kMillisecond)->Iterations(5);
// The work is done in a child process, so the row reports the time handed to the benchmark rather
// than this process's own clock.
BENCHMARK_CAPTURE(CApiTextPages, mutool, "mutool")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
