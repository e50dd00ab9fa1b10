// A creating document writing a one-page file whose text is set in an
// Identity-H font made from the first face of NotoSansCJK-Regular.ttc
// (Debian fonts-noto-cjk; 65,535 glyphs, so the widths pass and the ToUnicode
// map cover every glyph, and the whole program is embedded), beside
// `mutool create` embedding the same face from a %%Font line; both write
// their file into the build folder, whose size each reports. And the close
// of a PDF/A-1b document that used 3,000 distinct CJK glyphs of that face in
// a subset Identity-H font (the subset, W, the ToUnicode map and the CIDSet
// made and written), beside hb-subset cutting the face to the same glyphs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "document/pdfbtree.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {
namespace {

const char kFace[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char16_t kFaceName[] = u"NotoSansCJKjp-Regular";
// The glyphs of "Hello" in that face, and its codes in mutool's simple font.
const char kGlyphCodes[] = "<00290046004D004D0050>";
const char kByteCodes[] = "(Hello)";

std::filesystem::path Output(const char* name) {
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    return std::filesystem::path(CVRN_BENCH_DATA_DIR) / name;
}

void SetFileSize(benchmark::State& state, const std::filesystem::path& path) {
    std::error_code error;
    state.counters["File_MB"] = static_cast<double>(std::filesystem::file_size(path, error)) / 1e6;
}

// One page showing codes in the font.
bool WritePage(CCreator& creator, CFont* font, const std::string& codes) {
    const CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    const std::string text = "BT /F1 24 Tf 50 700 Td " + codes + " Tj ET";
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
    if (contents == nullptr || !contents->Encode(data.Get(), "FlateDecode", CObjectPtr())) return false;
    contents->Store(true);
    const CObjectPtr fonts(new CDictionaryObject());
    fonts->AddEntry("F1", static_cast<const CObjectPtr&>(*font));
    const CObjectPtr resources(new CDictionaryObject());
    resources->AddEntry("Font", fonts);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("Resources", resources);
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 595, 842)));
    page->AddEntry("Contents", contents);
    return creator.GetPageTree()->AddPage(page, -1) > 0;
}

// Creates a document written to output with an Identity-H font of the face,
// subset or embedded whole; null when the font cannot be made.
CFont* IdentityFont(CCreator& creator, IByteStream* output, bool subset) {
    const ZAZ::CObjectPtr<ZAZ::CFileStream> face(
        new ZAZ::CFileStream(kFace, ZAZ::CFileStream::eRead, nullptr));
    creator.Create(output, CTextString(), CTextString(), -1, 128, "", "", CString(), false);
    return creator.CreateEmbeddedFont(face.Get(), reinterpret_cast<const unsigned short*>(kFaceName),
                                      "Identity-H", subset, true);
}

void CreatorIdentityFont(benchmark::State& state) {
    if (!std::filesystem::exists(kFace)) {
        state.SkipWithError("needs fonts-noto-cjk");
        return;
    }
    const std::filesystem::path path = Output("creatorfont-zidive.pdf");
    for (auto _ : state) {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> output(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
        CCreator creator(nullptr);
        CFont* font = IdentityFont(creator, output.Get(), false);
        if (font == nullptr || !WritePage(creator, font, kGlyphCodes) || !creator.Close()) {
            state.SkipWithError("the font or its page could not be made");
            return;
        }
    }
    SetFileSize(state, path);
}

void MutoolCreate(benchmark::State& state) {
    const std::filesystem::path content = Output("creatorfont-content.txt");
    const std::filesystem::path path = Output("creatorfont-mutool.pdf");
    std::ofstream(content) << "%%MediaBox 0 0 595 842\n%%Font F1 " << kFace << "\nBT /F1 24 Tf 50 700 Td "
                           << kByteCodes << " Tj ET\n";
    Bench::TimeProcess(state, {"/usr/bin/mutool", "create", "-o", path.string(), content.string()});
    SetFileSize(state, path);
}

// The glyphs of the first 3,000 characters from U+4E00 on that the face
// maps to distinct glyphs, found once.
const std::vector<int>& CJKGlyphs() {
    static const std::vector<int> glyphs = [] {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
        CCreator creator(nullptr);
        CFont* font = IdentityFont(creator, output.Get(), true);
        const IToUnicode* map = font != nullptr ? font->GetToUnicode() : nullptr;
        std::vector<int> found;
        std::vector<bool> seen(65536, false);
        for (unsigned short c = 0x4E00; map != nullptr && c < 0xA000 && found.size() < 3000; ++c) {
            const int glyph = map->EncodeEx(c);
            if (glyph <= 0 || seen[static_cast<std::size_t>(glyph)]) continue;
            seen[static_cast<std::size_t>(glyph)] = true;
            found.push_back(glyph);
        }
        return found;
    }();
    return glyphs;
}

// Makes the document and marks the glyphs outside the timing; times Close.
void CreatorSubsetClose(benchmark::State& state) {
    if (!std::filesystem::exists(kFace)) {
        state.SkipWithError("needs fonts-noto-cjk");
        return;
    }
    const std::filesystem::path path = Output("creatorfont-subset-zidive.pdf");
    for (auto _ : state) {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> output(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
        CCreator creator(nullptr);
        creator.SetCompliance(ePDFA1b);
        CFont* font = IdentityFont(creator, output.Get(), true);
        CFontProgram* program = font != nullptr ? font->GetFontProgram() : nullptr;
        if (program == nullptr || CJKGlyphs().size() < 3000 || !WritePage(creator, font, kGlyphCodes)) {
            state.SkipWithError("the font or its page could not be made");
            return;
        }
        for (const int glyph : CJKGlyphs()) program->GetGIDSet()[glyph] = 1;
        const auto start = std::chrono::steady_clock::now();
        const bool closed = creator.Close();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!closed) {
            state.SkipWithError("the document could not be closed");
            return;
        }
    }
    SetFileSize(state, path);
}

void HbSubsetCJKGlyphs(benchmark::State& state) {
    const std::vector<int>* glyphs = std::filesystem::exists(kFace) ? &CJKGlyphs() : nullptr;
    if (glyphs == nullptr || glyphs->size() < 3000) {
        state.SkipWithError("needs fonts-noto-cjk");
        return;
    }
    std::string list;
    for (const int glyph : *glyphs) {
        if (!list.empty()) list += ',';
        list += std::to_string(glyph);
    }
    const std::filesystem::path path = Output("creatorfont-subset-hb.otf");
    Bench::TimeProcess(state, {"/usr/bin/hb-subset", std::string("--font-file=") + kFace, "--face-index=0",
                               "--gids=" + list, "--output-file=" + path.string()});
    SetFileSize(state, path);
}

BENCHMARK(CreatorIdentityFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolCreate)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(CreatorSubsetClose)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(HbSubsetCJKGlyphs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace PDF
