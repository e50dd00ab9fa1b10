// Helpers of the Type 1 programs' tests: a program read from a font file's
// bytes, its glyph names, fingerprints and charstrings, and subsets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pfb_support.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogramtype1.h"

namespace PDF::Testing {

inline std::unique_ptr<CFontProgramType1> Read(const PFB::Testing::TBytes& file) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(file.data(), static_cast<unsigned long>(file.size())));
    std::unique_ptr<CFontProgram> program(CFontProgram::Create(stream, nullptr, true));
    auto* type1 = dynamic_cast<CFontProgramType1*>(program.get());
    // Ownership passes on only after the cast succeeds: a program of another type stays with the
    // first pointer, is deleted on return, and the caller gets null.
    if (type1 != nullptr) program.release();
    return std::unique_ptr<CFontProgramType1>(type1);
}

inline std::vector<std::string> Names(CFontProgram& program) {
    const char* const* names = program.OnGetCharset();
    std::vector<std::string> result;
    // A program without a charset gives an empty list, since the null check ends the loop before
    // the first glyph.
    for (int gid = 0; names != nullptr && gid < program.OnGetGlyphCount(); ++gid)
        result.emplace_back(names[gid]);
    return result;
}

inline std::vector<unsigned char> Digest(CFontProgram& program, int gid) {
    ZAZ::CHashSHA1 hash;
    hash.BeginHash();
    // A negative glyph number asks for the fingerprint of the whole program, any other number for
    // that of one glyph.
    if (gid < 0)
        EXPECT_TRUE(program.OnComputeFingerprint(hash));
    else
        EXPECT_TRUE(program.OnComputeGlyphFingerprint(hash, gid, false));
    std::vector<unsigned char> digest(hash.GetHashSize());
    hash.EndHash(digest.data());
    return digest;
}

// Keeps the glyphs keeps(gid) picks and what they need.
template <typename TKeeps>
inline void Subset(CFontProgramType1& program, TKeeps keeps) {
    unsigned char* set = program.GetGIDSet();
    // The flags go into the program's own set, one byte a glyph, and are in place before
    // OnPrepareSubsetting is called.
    for (int gid = 0; gid < program.OnGetGlyphCount(); ++gid) set[gid] = keeps(gid) ? 1 : 0;
    program.OnPrepareSubsetting();
    program.OnDoSubsetting(2);
}

inline std::string CharStringOf(const CFontProgramType1& program, int gid) {
    const PFB::CPFB& model = program.m_pfb;
    if (gid < 0 || gid >= model.m_nGlyphs) return "(none)";
    // The length is passed along because charstring bytes can include zeros, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(model.m_apCharStrings[gid]),
                       static_cast<std::size_t>(model.m_anCharStringLengths[gid]));
}

}  // namespace PDF::Testing
