// Decoding a large TIFF image: an RGB image of 8192 x 8192 pixels (192 MiB of
// samples) stored in LZW strips with horizontal differencing, read row by row
// through the sample stream, beside libtiff decoding the same file with
// `tiffcp -c none` (which also writes the 192 MiB it decodes). The file is
// made once in the build folder: written uncompressed here, then coded by
// tiffcp -c lzw:2.
#include <benchmark/benchmark.h>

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

constexpr std::uint32_t kSide = 8192;
constexpr std::uint32_t kRowsPerStrip = 8;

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
void WriteUncompressed(const std::filesystem::path& path) {
    const std::uint64_t rowBytes = 3ull * kSide;
    const std::uint64_t dataBytes = rowBytes * kSide;
    std::ofstream file(path, std::ios::binary);
    std::string header("II*\0", 4);
    PutLong(header, static_cast<std::uint32_t>(8 + dataBytes));
    file << header;
    std::vector<char> row(rowBytes);
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            row[3 * x] = static_cast<char>((x >> 5) + (noise >> 29));
            row[3 * x + 1] = static_cast<char>((y >> 5) + (noise >> 30));
            row[3 * x + 2] = static_cast<char>(((x + y) >> 6) + (noise >> 28));
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    std::string directory;
    const std::pair<unsigned, std::uint32_t> entries[] = {
        {256, kSide}, {257, kSide}, {258, 8},
        {259, 1},     {262, 2},     {273, 8},
        {277, 3},     {278, kSide}, {279, static_cast<std::uint32_t>(dataBytes)}};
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

const std::filesystem::path& CodedFile() {
    static const std::filesystem::path coded = [] {
        std::filesystem::create_directories(kFolder);
        const std::filesystem::path path = kFolder / "rgb-8192-lzw-predictor.tif";
        if (!std::filesystem::exists(path)) {
            const std::filesystem::path plain = kFolder / "rgb-8192-plain.tif";
            WriteUncompressed(plain);
            const std::string command = "tiffcp -c lzw:2 -r " + std::to_string(kRowsPerStrip) + " '" +
                                        plain.string() + "' '" + path.string() + "'";
            if (std::system(command.c_str()) != 0) std::abort();
            std::filesystem::remove(plain);
        }
        return path;
    }();
    return coded;
}

void DecodeSamples(benchmark::State& state) {
    const std::filesystem::path& path = CodedFile();
    std::vector<unsigned char> buffer(1 << 20);
    long long total = 0;
    for (auto _ : state) {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
            new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        const ZAZ::CObjectPtr<TIFF::CDocument> document(new TIFF::CDocument(file, nullptr, false));
        const ZAZ::CObjectPtr<TIFF::CPage> page(document->GetPage(1));
        const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = TIFF::Adopt(page->GetSamples());
        if (!samples) std::abort();
        total = 0;
        for (unsigned long got;
             (got = samples->Read(buffer.data(), static_cast<unsigned long>(buffer.size()))) > 0;)
            total += got;
        if (total != 3ll * kSide * kSide) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void DecodeWithTiffcp(benchmark::State& state) {
    const std::filesystem::path& path = CodedFile();
    const std::filesystem::path out = kFolder / "tiffcp-out.tif";
    const std::string command = "tiffcp -c none '" + path.string() + "' '" + out.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) std::abort();
    std::filesystem::remove(out);
    state.SetBytesProcessed(state.iterations() * 3ll * kSide * kSide);
}

BENCHMARK(DecodeSamples)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecodeWithTiffcp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
