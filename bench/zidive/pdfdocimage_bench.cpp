// The document adapter's images: every image of a page of 200 images (100
// JPEG and 100 Flate, 300 x 200 RGB) read through the adapter and extracted
// as a PNG file, beside pdfimages -png extracting the same page. The page is
// made once in the build folder through the adapter's factories and content
// generator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC::Bench {
namespace {

namespace fs = std::filesystem;

// The page is laid out as 20 columns by 10 rows, so 200 images fill it exactly; another count
// means changing the page box and the placement in MakePage as well.
constexpr int kImages = 200, kWidth = 300, kHeight = 200;
const fs::path kFolder = fs::path(CVRN_BENCH_DATA_DIR) / "pdfdocimage";

using CFilePtr = ZAZ::CObjectPtr<ZAZ::CFileStream>;

CFilePtr OpenFile(const fs::path& path, ZAZ::CFileStream::TAccess access) {
    return new ZAZ::CFileStream(path.c_str(), access, nullptr);
}

// A smooth picture with some noise.
std::vector<unsigned char> Picture(int seed) {
    // The cast to size_t comes first so that the whole product is computed in that type.
    std::vector<unsigned char> samples(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = static_cast<std::uint32_t>(seed) + 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run and
        // depends on the seed alone.
        noise = noise * 1103515245u + 12345u;
        // Horizontal ramp plus row number plus seed plus the top three bits of the noise (0 to 7).
        // With seed 0, byte 905 lies in row 1, five bytes in: 5 / 5 + 1 + 0 gives 2, and the noise
        // makes it 2 to 9. Sums above 255 wrap in the cast.
        samples[i] =
            static_cast<unsigned char>((i % (kWidth * 3)) / 5 + i / (kWidth * 3) + seed + (noise >> 29));
    }
    return samples;
}

void MakePage(const fs::path& path) {
    ZAZ::CObjectPtr<PDF::IByteStream> output = OpenFile(path, ZAZ::CFileStream::eWrite).Get();
    const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
    if (document == nullptr) std::abort();
    const auto rgb = document->CreateDeviceColorSpace(DOC::IDeviceColorSpace::eRGB);
    const auto jpeg = document->CreateJpegCompression(DOC::IJpegCompression::eColorTransform);
    const auto flate = document->CreateGenericDataCompression(
        DOC::IGenericDataCompression::eFlate, DOC::IGenericDataCompression::eNoPredictor, 1, 8, 1, true);
    ZAZ::CObjectPtr<DOC::IPage> page = document->AppendNewPage(ZAZ::CRect(0, 0, 20 * 30, 10 * 20));
    {
        // The enclosing block ends the generator's life before the page is finalized.
        const auto generator = page->GetContentGenerator(nullptr);
        for (int i = 0; i < kImages; ++i) {
            // The samples stay alive until the end of the iteration, after the image reading from
            // them has been finalized.
            const std::vector<unsigned char> picture = Picture(i);
            const PDF::CByteStreamPtr samples =
                new ZAZ::CMemoryStream(picture.data(), static_cast<unsigned long>(picture.size()));
            // Even indexes take JPEG and odd ones Flate, which gives 100 of each. The casts give
            // both branches the common base pointer type.
            DOC::IImageCompression* compression = i % 2 == 0
                                                      ? static_cast<DOC::IImageCompression*>(jpeg.Get())
                                                      : static_cast<DOC::IImageCompression*>(flate.Get());
            const auto image = document->CreateImage(kWidth, kHeight, 8, rgb.Get(), compression, nullptr,
                                                     samples.Get(), nullptr, nullptr, true);
            if (image == nullptr) std::abort();
            generator->Append(DOC::COperator(DOC::COperator::eSave));
            // Maps the unit square to a 30 x 20 cell: image 45 is in column 5, row 2, so its
            // corner is at (150, 40). The surrounding save and restore keep the matrices from
            // multiplying up from one image to the next.
            generator->Append(DOC::COperator(
                std::make_unique<ZAZ::CTransformMatrix>(30, 0, 0, 20, 30 * (i % 20), 20 * (i / 20))));
            generator->Append(DOC::COperator(std::make_unique<DOC::CPaintImageParams>(image.Get())));
            generator->Append(DOC::COperator(DOC::COperator::eRestore));
            image->Finalize();
        }
    }
    page->Finalize();
    // Drops this reference to the page before the document is closed.
    page = nullptr;
    if (!document->Close()) std::abort();
}

const fs::path& Page() {
    // The initializer runs once per process, and a page.pdf from an earlier run is reused. After
    // changing the constants, Picture or MakePage, delete that file, or the old page is still
    // measured.
    static const fs::path path = [] {
        fs::create_directories(kFolder);
        const fs::path file = kFolder / "page.pdf";
        if (!fs::exists(file)) MakePage(file);
        return file;
    }();
    return path;
}

// Every image the page's resources name, through the adapter, as PNG.
void ExtractPage(const fs::path& pdf) {
    // Opening the document is part of every timed iteration, as it is for pdfimages, which starts
    // afresh each time.
    const ZAZ::CObjectPtr<CDocument> document =
        CDocument::Open(OpenFile(pdf, ZAZ::CFileStream::eRead).Get(), PDF::CTextString(), nullptr, false);
    const ZAZ::CObjectPtr<CPage> page = document->GetPage(1);
    const PDF::CObjectPtr& resources = *page->GetResources(false);
    const PDF::CObjectPtr xobjects = resources->GetEntry("XObject");
    int written = 0;
    for (int p = xobjects->GetBegin(); p != xobjects->GetEnd(); p = xobjects->GetNext(p)) {
        PDF::CImage image(xobjects->GetValue(p), document.Get());
        const ZAZ::CObjectPtr<CImage> adapter = document->CreateImage(image, false, nullptr);
        // Every image goes to the same path, so the folder does not fill up with results.
        const CFilePtr out = OpenFile(kFolder / "extracted.png", ZAZ::CFileStream::eWrite);
        if (!adapter->ExtractImage(out.Get(), DOC::IImageBase::eImagePNG)) std::abort();
        ++written;
    }
    // A resource dictionary with fewer or more images would make the timing meaningless, so the
    // run stops.
    if (written != kImages) std::abort();
}

void ExtractPageThroughAdapter(benchmark::State& state) {
    // Called ahead of the loop so that making the page is not timed.
    const fs::path& pdf = Page();
    for (auto _ : state) ExtractPage(pdf);
}

void ExtractPageWithPdfimages(benchmark::State& state) {
    // The last argument is a prefix: pdfimages numbers its files after it, one per image. Page()
    // is evaluated before the timing starts.
    PDF::Bench::TimeProcess(state,
                            {"/usr/bin/pdfimages", "-png", Page().string(), (kFolder / "peer").string()});
}

BENCHMARK(ExtractPageThroughAdapter)->Unit(benchmark::kMillisecond)->Iterations(3);
// The work happens in a child process, so the reported time is the one handed over manually, not
// this process's own.
BENCHMARK(ExtractPageWithPdfimages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace PDFDOC::Bench
