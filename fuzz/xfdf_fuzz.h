// The import that xfdf_fuzzer feeds and the regression test replays: the
// input parsed as an XFDF file whatever its first bytes, its annotation
// elements for pages 1 and 2 converted into the two-page PDF of fdf_fuzz.h
// by the merger, the merged copy saved into memory and opened again.
// Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fdf_fuzz.h"
#include "zidive/fdffile/xfdffile.h"

namespace PDF::Fuzzing {

inline int FuzzXfdf(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const ZAZ::CObjectPtr<FDF::CXfdfFile> file(new FDF::CXfdfFile(nullptr));
    return file->OnOpen(input, false) ? MergeAndReopen(file.Get()) : 0;
}

}  // namespace PDF::Fuzzing
