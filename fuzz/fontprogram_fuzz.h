// The font-program path that fontprogram_fuzzer feeds and the regression test
// replays: the data made a program by the factory, its widths and glyph count
// asked for, every other glyph marked used and the subset tag computed, then
// the program written as a font file. A tag that is not six capital letters,
// or widths beyond what an advance of 16 bits can give, abort; so does
// anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF::Fuzzing {

inline void CheckTag(const char* tag) {
    if (tag == nullptr || std::strlen(tag) != 6) std::abort();
    for (int i = 0; i < 6; ++i)
        if (tag[i] < 'A' || tag[i] > 'Z') std::abort();
}

inline int FuzzFontProgram(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    std::unique_ptr<CFontProgram> program(CFontProgram::Create(stream, nullptr, true));
    if (program == nullptr) return 0;
    const int count = program->OnGetGlyphCount();
    // An advance is at most 65535 font units, an em at least 1.
    constexpr double kWidestAdvance = 65535.0 * 1000.0;
    if (program->GetMaxWidth() > kWidestAdvance || program->GetAvgWidth() > kWidestAdvance) std::abort();
    if (unsigned char* set = program->GetGIDSet()) {
        for (int gid = 0; gid < count; gid += 2) set[gid] = 1;
        CheckTag(program->GetPrefix());
        CheckTag(program->GetPrefix([](const char* tag) { return tag[5] != 'Z'; }));
    } else if (count > 0) {
        std::abort();
    }
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> sink(new ZAZ::CMemoryStream());
    program->Write(sink, nullptr, false, false);
    return 0;
}

}  // namespace PDF::Fuzzing
