// The decryption path that pdfcrypt_fuzzer feeds and the regression test
// replays. The first byte picks the cipher (RC4, AES-128, AES-256) and the
// second the size of the reads; the rest is the encrypted data of a stream,
// decrypted through the decrypt filter with a fixed file key. More plain
// bytes than the data can hold, a second reading after a reset that differs
// from the first, or a round trip of the plain bytes through the encrypt and
// decrypt filters that does not give them back aborts; so does anything the
// sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "file/pdfcryptfilter.h"
#include "radeze/bsememorystream.h"

namespace PDF::Fuzzing {

inline constexpr unsigned char kFuzzFileKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                   23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

inline std::vector<unsigned char> DecryptInPieces(ZAZ::IByteStream* source, const CCryptAlgorithm& algorithm,
                                                  unsigned long readSize) {
    const TObjectKeySource key = {kFuzzFileKey, 16, 5, 0};
    const ZAZ::CObjectPtr<CDecryptFilter> filter(new CDecryptFilter(source, &algorithm));
    std::vector<unsigned char> plain;
    if (!filter->SetDecryptKey(key)) return plain;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<unsigned char> buffer(readSize), read;
        while (const unsigned long got = filter->Read(buffer.data(), readSize)) {
            if (got > readSize) std::abort();
            read.insert(read.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
        }
        if (pass == 1 && read != plain) std::abort();
        plain = read;
        filter->Reset();
        readSize = readSize % 97 + 1;
    }
    return plain;
}

inline void RoundTrip(const std::vector<unsigned char>& plain, const CCryptAlgorithm& algorithm) {
    const TObjectKeySource key = {kFuzzFileKey, 16, 9, 1};
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> target(new ZAZ::CMemoryStream);
    {
        const ZAZ::CObjectPtr<CEncryptFilter> filter(new CEncryptFilter(target, &algorithm));
        if (!filter->SetEncryptKey(key)) std::abort();
        if (!plain.empty() && !filter->WriteAll(plain.data(), static_cast<unsigned long>(plain.size())))
            std::abort();
    }
    if (target->GetLength() != algorithm.GetLength(static_cast<long long>(plain.size()))) std::abort();
    // An empty RC4 stream has nothing to decrypt.
    if (target->GetLength() == 0) return;
    target->Seek(0);
    const ZAZ::CObjectPtr<CDecryptFilter> filter(new CDecryptFilter(target, &algorithm));
    if (!filter->SetDecryptKey(key)) std::abort();
    std::vector<unsigned char> back(plain.size() + 1);
    if (filter->ReadAll(back.data(), static_cast<unsigned long>(back.size())) != plain.size()) std::abort();
    back.pop_back();
    if (back != plain) std::abort();
}

inline int FuzzPDFDecryption(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const char* const kMethods[] = {"V2", "AESV2", "AESV3"};
    const std::unique_ptr<CCryptAlgorithm> algorithm(CCryptAlgorithm::Create(kMethods[data[0] % 3]));
    const unsigned long readSize = data[1] + 1ul;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(
        new ZAZ::CMemoryStream(data + 2, static_cast<unsigned long>(size - 2)));
    const std::vector<unsigned char> plain = DecryptInPieces(source, *algorithm, readSize);
    if (plain.size() > size - 2) std::abort();
    RoundTrip(plain, *algorithm);
    return 0;
}

}  // namespace PDF::Fuzzing
