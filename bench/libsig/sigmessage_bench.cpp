// Decoding and re-encoding CMS signed data of about 8 KB (content, signer
// certificate and signed attributes) with the signature library's codec,
// beside OpenSSL's CMS decoder and encoder on the same bytes. The data is
// made once per build folder by tests/data/cvrnsig/make_fixtures.sh.
#include <benchmark/benchmark.h>
#include <openssl/cms.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cvrnsig/sigmessage.h"

namespace {

using ZAZ::CObjectPtr;

// The signed data of the given name, made on first use; empty when openssl
// is missing.
const std::vector<unsigned char>& SignedData(const char* name) {
    // The lambda runs once per process, so a failed script leaves an empty path for good: later
    // calls don't retry it, and they return empty bytes.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "cms";
        // stream.ber stands for the whole folder: once it exists, the script is not run again.
        if (!std::filesystem::exists(made / "stream.ber")) {
            const std::string command =
                "sh '" CVRN_BENCH_SIG_FIXTURES "' '" + made.string() + "' cms >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return std::filesystem::path();
        }
        return made;
    }();
    static std::vector<unsigned char> plain, stream;
    // Any name but plain.der selects the stream buffer, so a third file would need a vector of its
    // own.
    std::vector<unsigned char>& bytes = std::string(name) == "plain.der" ? plain : stream;
    // A filled buffer is never reassigned, which keeps the returned references valid. A file that
    // can't be opened leaves it empty.
    if (bytes.empty() && !folder.empty()) {
        std::ifstream file(folder / name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    return bytes;
}

void Codec(benchmark::State& state, const char* name) {
    // Fetched ahead of the loop, so that neither the script nor the file read is timed.
    const std::vector<unsigned char>& bytes = SignedData(name);
    if (bytes.empty()) return state.SkipWithError("openssl could not make the signed data");
    for (auto _ : state) {
        SIG::CMessage message(bytes.data(), bytes.size());
        const CObjectPtr<SIG::CDataValue> tree = message.Decode();
        SIG::CMessage der(0);
        // The null test comes first, so Encode is not called with a failed decode's tree.
        if (tree == nullptr || !der.Encode(tree)) return state.SkipWithError("the codec failed");
        benchmark::DoNotOptimize(der.GetData());
    }
    // Counts input bytes, not encoded ones: 1000 iterations over 8000 bytes report 8,000,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void OpenSsl(benchmark::State& state, const char* name) {
    const std::vector<unsigned char>& bytes = SignedData(name);
    if (bytes.empty()) return state.SkipWithError("openssl could not make the signed data");
    for (auto _ : state) {
        // d2i moves this pointer past what it parsed, so each iteration needs a new one set to the
        // start.
        const unsigned char* in = bytes.data();
        CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &in, static_cast<long>(bytes.size()));
        // Being null makes i2d allocate the output buffer, which OPENSSL_free releases below.
        unsigned char* out = nullptr;
        const int written = cms != nullptr ? i2d_CMS_ContentInfo(cms, &out) : -1;
        // Both frees accept null and precede the check, so a failed iteration leaks nothing.
        CMS_ContentInfo_free(cms);
        OPENSSL_free(out);
        if (written <= 0) return state.SkipWithError("OpenSSL failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_SigDecodeEncodeDer(benchmark::State& state) {
    Codec(state, "plain.der");
}
void BM_OpenSslDecodeEncodeDer(benchmark::State& state) {
    OpenSsl(state, "plain.der");
}
void BM_SigDecodeEncodeBer(benchmark::State& state) {
    Codec(state, "stream.ber");
}
void BM_OpenSslDecodeEncodeBer(benchmark::State& state) {
    OpenSsl(state, "stream.ber");
}
// Benchmarks run in registration order by default, which puts each codec's result next to
// OpenSSL's for the same file.
BENCHMARK(BM_SigDecodeEncodeDer);
BENCHMARK(BM_OpenSslDecodeEncodeDer);
BENCHMARK(BM_SigDecodeEncodeBer);
BENCHMARK(BM_OpenSslDecodeEncodeBer);

}  // namespace
