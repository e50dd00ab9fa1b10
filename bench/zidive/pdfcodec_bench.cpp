// Image files through the codecs, each run in a process of its own beside
// its peer so that time and peak memory compare alike: a 24-megapixel JPEG
// and a 4096 x 4096 RGBA PNG placed into a new PDF file (beside img2pdf), and
// every image of a 200-image img2pdf file extracted as PNG (beside
// pdfimages -png). The files are made once in the build folder.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/image/pdfimage.h"

namespace PDF::Bench {
namespace {

const std::filesystem::path kFolder = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "codecs";

using CFilePtr = ZAZ::CObjectPtr<ZAZ::CFileStream>;

CFilePtr OpenFile(const std::filesystem::path& path, ZAZ::CFileStream::TAccess access) {
    return new ZAZ::CFileStream(path.c_str(), access, nullptr);
}

// A smooth picture with some noise, row by row, as a codec page writes it.
void WritePicture(const std::filesystem::path& path, TPDFColorSpace colorSpace, int components, int width,
                  int height) {
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec(nullptr, path.c_str());
    const CFilePtr file = OpenFile(path, ZAZ::CFileStream::eWrite);
    if (!codec || !codec->Create(file.Get())) std::abort();
    codec->SetQuality(85);
    codec->SetColorSpace(colorSpace);
    codec->SetBitsPerComponent(8);
    codec->SetComponentsPerPixel(components);
    codec->SetWidth(width);
    codec->SetHeight(height);
    if (!codec->BeginPage()) std::abort();
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    std::uint32_t noise = 1;
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            row[i] = static_cast<unsigned char>((i >> 6) + (y >> 5) + (noise >> 29));
        }
        if (!codec->Encode(y, row.data())) std::abort();
    }
    if (!codec->EndPage() || !codec->Close()) std::abort();
}

const std::filesystem::path& File(const char* name) {
    static const bool made = [] {
        std::filesystem::create_directories(kFolder);
        if (!std::filesystem::exists(kFolder / "photo.jpg"))
            WritePicture(kFolder / "photo.jpg", eColorRGB, 3, 6000, 4000);
        if (!std::filesystem::exists(kFolder / "rgba.png"))
            WritePicture(kFolder / "rgba.png", eColorRGBAlpha, 4, 4096, 4096);
        if (!std::filesystem::exists(kFolder / "images.pdf")) {
            WritePicture(kFolder / "tile.png", eColorRGB, 3, 300, 200);
            std::string command = "img2pdf";
            for (int i = 0; i < 200; ++i) command += " '" + (kFolder / "tile.png").string() + "'";
            command += " -o '" + (kFolder / "images.pdf").string() + "'";
            if (std::system(command.c_str()) != 0) std::abort();
        }
        return true;
    }();
    static std::filesystem::path path;
    (void)made;
    path = kFolder / name;
    return path;
}

// A new PDF file in a temporary file whose one image is read from the file.
void Place(const std::filesystem::path& image) {
    const CFilePtr output = OpenFile(kFolder / "placed.pdf", ZAZ::CFileStream::eWrite);
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Create(CByteStreamPtr(output.Get()), CTextString(), CTextString(), -1, 0, nullptr, nullptr,
                         CString(), false))
        std::abort();
    CImage placed(document.GetFile()->CreateObject(0, 0, kNoObjectStream), &document);
    if (!placed.Read(OpenFile(image, ZAZ::CFileStream::eRead).Get())) std::abort();
    document.GetFile()->StoreObject(placed, true);
    document.Close();
}

// Every image object of the file written as a PNG file.
void Extract(const std::filesystem::path& pdf) {
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(OpenFile(pdf, ZAZ::CFileStream::eRead).Get(), CTextString(), false)) std::abort();
    int written = 0;
    for (int number = 1; number < document.GetFile()->GetXRefTable().GetSize(); ++number) {
        CImage image(document.GetFile()->GetObject(number, 0), &document);
        if (!image.IsImage()) continue;
        const CFilePtr out = OpenFile(kFolder / "extracted.png", ZAZ::CFileStream::eWrite);
        if (!image.Write(out.Get(), "extracted.png", eCompressionByName)) std::abort();
        ++written;
    }
    if (written != 200) std::abort();
}

// Runs work in a child process per iteration: its time and peak memory.
void TimeForked(benchmark::State& state, const std::function<void()>& work) {
    long peakKB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return state.SkipWithError("the library's run failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakKB = usage.ru_maxrss;
    }
    state.counters["PeakRSS_MB"] = static_cast<double>(peakKB) / 1024.0;
}

// The files are made before the timed runs, outside their processes.
void PlaceJPEG(benchmark::State& state) {
    const std::filesystem::path file = File("photo.jpg");
    TimeForked(state, [&file] { Place(file); });
}

void PlaceJPEGWithImg2pdf(benchmark::State& state) {
    TimeProcess(state,
                {"/usr/bin/img2pdf", File("photo.jpg").string(), "-o", (kFolder / "peer.pdf").string()});
}

void PlacePNG(benchmark::State& state) {
    const std::filesystem::path file = File("rgba.png");
    TimeForked(state, [&file] { Place(file); });
}

void PlacePNGWithImg2pdf(benchmark::State& state) {
    TimeProcess(state,
                {"/usr/bin/img2pdf", File("rgba.png").string(), "-o", (kFolder / "peer.pdf").string()});
}

void ExtractImages(benchmark::State& state) {
    const std::filesystem::path file = File("images.pdf");
    TimeForked(state, [&file] { Extract(file); });
}

void ExtractImagesWithPdfimages(benchmark::State& state) {
    TimeProcess(state,
                {"/usr/bin/pdfimages", "-png", File("images.pdf").string(), (kFolder / "peer").string()});
}

BENCHMARK(PlaceJPEG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlaceJPEGWithImg2pdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlacePNG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlacePNGWithImg2pdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ExtractImages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ExtractImagesWithPdfimages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace PDF::Bench
