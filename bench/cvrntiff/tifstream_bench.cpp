// Decoding large TIFF images: RGB images of 8192 x 8192 pixels (192 MiB of
// samples) and of 4000 x 3000 (a camera's 36 MB) stored in LZW strips with
// horizontal differencing (and the large one without), read row by row through the sample stream, beside
// libtiff decoding the same file with `tiffcp -c none` (a whole process, which
// also writes the samples it decodes) and PIL loading it (the load alone,
// timed inside its interpreter). Each file is made once in the build folder:
// written uncompressed here, then coded by tiffcp -c lzw:2. A photograph of
// 4000 x 3000, whose noise leaves LZW short strings, is made by
// make_photo_tiff.py beside this file (PIL and tiffcp), with and without the
// predictor, and decoded beside tiffcp and PIL in turn.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvrntiff/tifdocument.h"
#include "cvrntiff/tifstream.h"
#include "radeze/bsefilestream.h"

namespace {

constexpr std::uint32_t kRowsPerStrip = 8;

struct TImage {
    std::uint32_t width;
    std::uint32_t height;
    // Horizontal differencing before the coding.
    bool predictor;
    // The noisy picture of the script instead of the smooth one written here.
    bool photo = false;

    long long SampleBytes() const { return 3ll * width * height; }
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

constexpr TImage kLarge{8192, 8192, true};
constexpr TImage kLargeWithoutPredictor{8192, 8192, false};
constexpr TImage kCamera{4000, 3000, true};
constexpr TImage kPhoto{4000, 3000, true, true};
constexpr TImage kPhotoWithoutPredictor{4000, 3000, false, true};

const std::filesystem::path kFolder = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "tiff";

void PutShort(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void PutLong(std::string& out, std::uint32_t value) {
    PutShort(out, value & 0xFFFF);
    PutShort(out, value >> 16);
}

// A smooth picture with some noise, so that LZW codes it about as well as a
// photograph: the header, one strip of all rows, the directory.
void WriteUncompressed(const std::filesystem::path& path, TImage size) {
    const std::uint64_t rowBytes = 3ull * size.width;
    const std::uint64_t dataBytes = rowBytes * size.height;
    std::ofstream file(path, std::ios::binary);
    std::string header("II*\0", 4);
    PutLong(header, static_cast<std::uint32_t>(8 + dataBytes));
    file << header;
    std::vector<char> row(rowBytes);
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            row[3 * x] = static_cast<char>((x >> 5) + (noise >> 29));
            row[3 * x + 1] = static_cast<char>((y >> 5) + (noise >> 30));
            row[3 * x + 2] = static_cast<char>(((x + y) >> 6) + (noise >> 28));
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    std::string directory;
    const std::pair<unsigned, std::uint32_t> entries[] = {
        {256, size.width}, {257, size.height}, {258, 8},
        {259, 1},          {262, 2},           {273, 8},
        {277, 3},          {278, size.height}, {279, static_cast<std::uint32_t>(dataBytes)}};
    PutShort(directory, static_cast<unsigned>(std::size(entries)));
    for (const auto& [tag, value] : entries) {
        PutShort(directory, tag);
        PutShort(directory, tag == 258 || tag == 259 || tag == 262 || tag == 277 ? 3 : 4);
        PutLong(directory, 1);
        PutLong(directory, value);
    }
    PutLong(directory, 0);
    file << directory;
}

std::filesystem::path PhotoFile(TImage size) {
    const std::filesystem::path path =
        kFolder / ("photo-" + size.Name() + (size.predictor ? "-lzw-predictor.tif" : "-lzw.tif"));
    const std::string command = std::string("/usr/bin/python3 '") + CVRN_BENCH_MAKE_PHOTO_TIFF + "' " +
                                std::to_string(size.width) + " " + std::to_string(size.height) + " '" +
                                kFolder.string() + "'";
    if (!std::filesystem::exists(path) && std::system(command.c_str()) != 0) std::abort();
    return path;
}

std::filesystem::path CodedFile(TImage size) {
    std::filesystem::create_directories(kFolder);
    if (size.photo) return PhotoFile(size);
    const std::filesystem::path path =
        kFolder / ("rgb-" + size.Name() + (size.predictor ? "-lzw-predictor.tif" : "-lzw.tif"));
    if (!std::filesystem::exists(path)) {
        const std::filesystem::path plain = kFolder / ("rgb-" + size.Name() + "-plain.tif");
        WriteUncompressed(plain, size);
        const std::string command = std::string("tiffcp -c ") + (size.predictor ? "lzw:2" : "lzw") + " -r " +
                                    std::to_string(kRowsPerStrip) + " '" + plain.string() + "' '" +
                                    path.string() + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        std::filesystem::remove(plain);
    }
    return path;
}

// Decodes every sample of the file at path; aborts unless all of size came.
void DecodeOnce(const std::filesystem::path& path, TImage size, std::vector<unsigned char>& buffer) {
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    const ZAZ::CObjectPtr<TIFF::CDocument> document(new TIFF::CDocument(file, nullptr, false));
    const ZAZ::CObjectPtr<TIFF::CPage> page(document->GetPage(1));
    const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = TIFF::Adopt(page->GetSamples());
    if (!samples) std::abort();
    long long total = 0;
    for (unsigned long got;
         (got = samples->Read(buffer.data(), static_cast<unsigned long>(buffer.size()))) > 0;)
        total += got;
    if (total != size.SampleBytes()) std::abort();
}

void DecodeSamples(benchmark::State& state, TImage size) {
    const std::filesystem::path path = CodedFile(size);
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state) DecodeOnce(path, size, buffer);
    state.SetBytesProcessed(state.iterations() * size.SampleBytes());
}

std::string TiffcpCommand(const std::filesystem::path& path) {
    return "tiffcp -c none '" + path.string() + "' '" + (kFolder / "tiffcp-out.tif").string() + "'";
}

void DecodeWithTiffcp(benchmark::State& state, TImage size) {
    const std::filesystem::path path = CodedFile(size);
    const std::string command = TiffcpCommand(path);
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) std::abort();
    std::filesystem::remove(kFolder / "tiffcp-out.tif");
    state.SetBytesProcessed(state.iterations() * size.SampleBytes());
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The interpreter prints the seconds of Image.load, which decodes every
// strip: its processor time (the clock named), or the time passed.
std::string PILCommand(const std::filesystem::path& path, const char* clock) {
    return std::string("/usr/bin/python3 -c 'import sys, time\nfrom PIL import Image\n") +
           "image = Image.open(sys.argv[1])\nstart = time." + clock + "()\nimage.load()\nprint(time." +
           clock + "() - start)' '" + path.string() + "'";
}

double RunPIL(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0 || seconds < 0) std::abort();
    return seconds;
}

void DecodeWithPIL(benchmark::State& state, TImage size) {
    const std::string command = PILCommand(CodedFile(size), "perf_counter");
    for (auto _ : state) state.SetIterationTime(RunPIL(command));
    state.SetBytesProcessed(state.iterations() * size.SampleBytes());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The library, tiffcp and PIL in turn, each iteration a triple timed by
// processor time (tiffcp's whole process, PIL's load), which a loaded
// machine disturbs less than benchmarks apart. The counters SpeedVsTiffcp
// and SpeedVsPIL are the median triple's peer time over the library's: above
// 1 is faster.
void DecodeBesidePeers(benchmark::State& state, TImage size) {
    const std::filesystem::path path = CodedFile(size);
    const std::string tiffcp = TiffcpCommand(path);
    const std::string pil = PILCommand(path, "process_time");
    std::vector<unsigned char> buffer(1 << 20);
    std::vector<double> versusTiffcp;
    std::vector<double> versusPIL;
    for (auto _ : state) {
        const double start = CpuSeconds(RUSAGE_SELF);
        DecodeOnce(path, size, buffer);
        const double ours = CpuSeconds(RUSAGE_SELF) - start;
        const double peerStart = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(tiffcp.c_str()) != 0) std::abort();
        versusTiffcp.push_back((CpuSeconds(RUSAGE_CHILDREN) - peerStart) / ours);
        versusPIL.push_back(RunPIL(pil) / ours);
    }
    std::filesystem::remove(kFolder / "tiffcp-out.tif");
    state.counters["SpeedVsTiffcp"] = Median(versusTiffcp);
    state.counters["SpeedVsPIL"] = Median(versusPIL);
}

BENCHMARK_CAPTURE(DecodeSamples, 8192x8192, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(DecodeWithTiffcp, 8192x8192, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(DecodeSamples, 4000x3000, kCamera)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(DecodeWithTiffcp, 4000x3000, kCamera)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(DecodeBesidePeers, 8192x8192, kLarge)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(DecodeBesidePeers, 8192x8192_no_predictor, kLargeWithoutPredictor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_CAPTURE(DecodeBesidePeers, 4000x3000, kCamera)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(DecodeWithPIL, 4000x3000, kCamera)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(DecodeSamples, photo_4000x3000_no_predictor, kPhotoWithoutPredictor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(DecodeBesidePeers, photo_4000x3000, kPhoto)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(DecodeBesidePeers, photo_4000x3000_no_predictor, kPhotoWithoutPredictor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace
