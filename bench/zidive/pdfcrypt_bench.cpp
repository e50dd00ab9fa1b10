// AES-256 decryption of a large stream through the decrypt filter, beside
// OpenSSL's EVP decrypting the same bytes in the same pieces.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "file/pdfcryptfilter.h"
#include "radeze/bsememorystream.h"

namespace {

// Both benchmarks decrypt one ciphertext, which Stream() makes once with OpenSSL and hands out by
// reference. The filter side pulls plaintext through Read until it returns 0, while the OpenSSL
// side pushes ciphertext pieces through EVP and then finalizes. Each pass must end with exactly
// kPlainSize bytes, so leftover padding or a lost block shows up as an error rather than as a
// speed.
constexpr std::size_t kPlainSize = 16u << 20;
constexpr std::size_t kReadSize = 64u << 10;

struct TEncryptedStream {
    std::vector<unsigned char> key;
    std::vector<unsigned char> data;  // vector, then the encrypted bytes
};

// The static local is built on the first call. Both benchmarks call this before their timing loop,
// so the encryption is never measured.
const TEncryptedStream& Stream() {
    static const TEncryptedStream stream = [] {
        std::mt19937 random(22);
        TEncryptedStream s;
        // The first 32 random bytes become the key and the next 16 open the data as the
        // initialization vector. The fixed seed gives the same bytes in every run.
        for (int k = 0; k < 32 + 16; ++k)
            (k < 32 ? s.key : s.data).push_back(static_cast<unsigned char>(random()));
        std::vector<unsigned char> plain(kPlainSize);
        for (auto& b : plain) b = static_cast<unsigned char>(random());
        // Room for the vector, the plaintext and one block of padding. 16 MiB is a multiple of 16,
        // so CBC padding adds a whole block and the final size is 16 + 16,777,216 + 16 =
        // 16,777,248.
        s.data.resize(16 + kPlainSize + 16);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int n = 0, last = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, s.key.data(), s.data.data());
        EVP_EncryptUpdate(context, s.data.data() + 16, &n, plain.data(), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(context, s.data.data() + 16 + n, &last);
        EVP_CIPHER_CTX_free(context);
        s.data.resize(static_cast<std::size_t>(16 + n + last));
        return s;
    }();
    return stream;
}

void DecryptFilterAES256(benchmark::State& state) {
    const TEncryptedStream& stream = Stream();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(
        new ZAZ::CMemoryStream(stream.data.data(), static_cast<unsigned long>(stream.data.size())));
    const PDF::TObjectKeySource key = {stream.key.data(), 32, 1, 0};
    PDF::CAESV3CryptAlgorithm algorithm;
    std::vector<unsigned char> out(kReadSize);
    for (auto _ : state) {
        // A new filter for each pass restarts the decryption, so its construction and key setup
        // are part of the time.
        const ZAZ::CObjectPtr<PDF::CDecryptFilter> filter(new PDF::CDecryptFilter(source, &algorithm));
        filter->SetDecryptKey(key);
        std::size_t total = 0;
        while (const unsigned long got = filter->Read(out.data(), static_cast<unsigned long>(out.size())))
            total += got;
        if (total != kPlainSize) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * kPlainSize));
}
BENCHMARK(DecryptFilterAES256)->Unit(benchmark::kMillisecond);

void OpenSSLEVPAES256(benchmark::State& state) {
    const TEncryptedStream& stream = Stream();
    // EVP_DecryptUpdate may write up to one block more than it is given, hence the 16 spare bytes.
    std::vector<unsigned char> out(kReadSize + 16);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, stream.key.data(), stream.data.data());
        std::size_t total = 0;
        int n = 0;
        // Starts behind the vector. The remaining 16 MiB + 16 bytes make 256 full pieces and a
        // last one of 16 bytes.
        for (std::size_t at = 16; at < stream.data.size(); at += kReadSize) {
            const std::size_t piece = std::min(kReadSize, stream.data.size() - at);
            EVP_DecryptUpdate(context, out.data(), &n, stream.data.data() + at, static_cast<int>(piece));
            total += static_cast<std::size_t>(n);
        }
        // Update holds back the last block until the padding can be checked here. That block is
        // all padding, so this call adds 0 bytes.
        EVP_DecryptFinal_ex(context, out.data(), &n);
        total += static_cast<std::size_t>(n);
        EVP_CIPHER_CTX_free(context);
        if (total != kPlainSize) state.SkipWithError("wrong length");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * kPlainSize));
}
BENCHMARK(OpenSSLEVPAES256)->Unit(benchmark::kMillisecond);

}  // namespace
