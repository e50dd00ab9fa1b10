// The file-opening path that pdffile_fuzzer feeds and the regression test
// replays: the input opened as a PDF file (header, trailer chain,
// cross-reference tables and streams, the repair scan of a damaged file),
// then every object of its table loaded, directly or out of its object
// stream, and the data of every stream decoded through its filters. Anything
// the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/pdffile.h"

namespace PDF::Fuzzing {

// Object numbers loaded at most: enough for every input the fuzzer makes
// while keeping one run short when a table claims millions of entries.
constexpr int kMaxLoadedObjects = 100000;
// Decoded bytes read of one stream at most: every filter runs through its
// data while a few input bytes that inflate to gigabytes stay quick.
constexpr unsigned long kMaxDecodedBytes = 1UL << 20;

inline void DecodeStream(const CObjectPtr& object) {
    const CByteStreamPtr decoded = object->GetDecodedStream();
    if (decoded == nullptr) return;
    unsigned char buffer[4096];
    for (unsigned long total = 0; total < kMaxDecodedBytes;) {
        const unsigned long got = decoded->Read(buffer, sizeof buffer);
        if (got == 0) break;
        total += got;
    }
}

// Loads the value of every object of the file's table.
inline void LoadEveryObject(CFile& file) {
    CXRefTable& table = file.GetXRefTable();
    // Loading may recover objects and so grow the table.
    for (int number = 1; number < std::min(table.GetSize(), kMaxLoadedObjects); ++number) {
        const CXRefTable::CEntry& entry = table.GetEntry(number);
        const CObjectPtr object =
            file.GetObject(number, entry.kind == CXRefTable::eInUse ? entry.nSecond : 0);
        if (object != nullptr && object->GetValueObject() != nullptr && object->IsStream())
            DecodeStream(object);
    }
}

inline int FuzzPDFFile(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    LoadEveryObject(file);
    file.GetObjectStreams();
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
