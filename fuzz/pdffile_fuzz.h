// The file-opening path that pdffile_fuzzer feeds: the input opened as a PDF
// file (header, trailer chain, cross-reference tables and streams), then
// every object of its table loaded, directly or out of its object stream.
// Anything the sanitizers see aborts.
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

// Loads the value of every object of the file's table.
inline void LoadEveryObject(CFile& file) {
    CXRefTable& table = file.GetXRefTable();
    const int count = std::min(table.GetSize(), kMaxLoadedObjects);
    for (int number = 1; number < count; ++number) {
        const CXRefTable::CEntry& entry = table.GetEntry(number);
        const CObjectPtr object =
            file.GetObject(number, entry.kind == CXRefTable::eInUse ? entry.nSecond : 0);
        if (object != nullptr) object->GetValueObject();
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
