// The font-program path that fontprogram_fuzzer feeds and the regression test
// replays: the data made a program by the factory; its widths and descriptor
// values asked for; every glyph's outline and fingerprint made; every other
// glyph marked used and the subset tag computed; its maps of codes, names and
// Unicode values built; the program then given a copy of a glyph, cut to its
// glyph set, merged with a second reading of the data, its maps built again
// (a TrueType program also made symbolic or not and prepared for PDF in the
// mode the data's last byte picks) and written in the embedded form, its
// widths and subset tag asked for again; finally the program written as a
// font file. A tag that is not six capital letters, TrueType widths beyond
// what an advance of 16 bits can give, a code-to-glyph map giving a glyph the
// program lacks, or a TrueType program that is both or neither symbolic and
// non-symbolic, abort; so does anything the sanitizers see. The font files
// are written to memory streams named as files of each kind ("font.pfb",
// "font.otf", "font.ttf", "font.cff"), in the embedded and the stand-alone
// form: the name picks what the program writes, and a PFM file beside a
// stand-alone Type 1 file lands in a folder of the process's own.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdftounicode.h"

namespace PDF::Fuzzing {

inline void CheckTag(const char* tag) {
    if (tag == nullptr || std::strlen(tag) != 6) std::abort();
    for (int i = 0; i < 6; ++i)
        if (tag[i] < 'A' || tag[i] > 'Z') std::abort();
}

// The maps of codes, glyph names and Unicode values; a code-to-glyph map
// giving a glyph at or past the glyph count aborts.
inline void CheckMaps(CFontProgram& program, int count) {
    const auto check = [count](const unsigned short* map, int codes) {
        for (int code = 0; map != nullptr && code < codes; ++code)
            if (map[code] != 0xFFFF && map[code] >= count) std::abort();
    };
    program.OnGetCharset();
    program.OnGetGIDToUnicodeMap();
    CCodeRanges unicodeToGlyph, glyphToUnicode;
    program.OnGetUnicodeRanges(unicodeToGlyph, glyphToUnicode);
    check(program.OnGetCIDToGIDMap(256, false, program.OnGetEncoding()).get(), 256);
    check(program.OnGetCIDToGIDMap(256, true, nullptr).get(), 256);
    std::vector<wchar_t> unicodes(0x10000);
    for (std::size_t code = 0; code < unicodes.size(); ++code) unicodes[code] = static_cast<wchar_t>(code);
    check(program.OnGetCIDToGIDMap(static_cast<int>(unicodes.size()), unicodes.data()).get(),
          static_cast<int>(unicodes.size()));
    program.OnGetGIDToCIDMap();
}

inline void AskDescriptorValues(CFontProgram& program) {
    const unsigned int flags = program.OnGetFlags();
    constexpr unsigned int kSymbolic = 4, kNonsymbolic = 32;
    if (program.OnGetType() == 2 && ((flags & kSymbolic) != 0) == ((flags & kNonsymbolic) != 0)) std::abort();
    ZAZ::CRect box;
    program.OnGetFontBBox(box);
    CTransformMatrix matrix;
    program.OnGetFontMatrix(matrix);
    program.OnGetItalicAngle();
    program.OnGetAscent();
    program.OnGetDescent();
    program.OnGetCapHeight();
    program.OnGetFontWeight();
    program.OnGetBaseFont();
    unsigned int codePages[2];
    program.OnGetCpr(codePages);
}

// Prepares a TrueType program for PDF in one of the embedding modes (1, 2, 4
// or both of the last) and writes it as a PDF embeds it.
inline void PrepareForPdf(CFontProgramTrueType& program, std::uint8_t choice) {
    constexpr int kModes[] = {1, 2, 4, 6};
    if (choice & 4) program.SetSymbolic(true);
    program.OnUpdateForPdf(kModes[choice & 3]);
    CheckMaps(program, program.OnGetGlyphCount());
}

inline void WriteEmbedded(CFontProgram& program) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(memory, false));
    program.OnWrite(output);
}

// A memory stream that names a file.
class CNamedMemoryStream : public ZAZ::CMemoryStream {
public:
    explicit CNamedMemoryStream(std::string name) : m_name(std::move(name)) {}
    const char* OnGetFileName() const override { return m_name.c_str(); }

private:
    std::string m_name;
};

// The folder the files beside written fonts go to, made once per process
// and removed when it ends.
class CFileFolder {
public:
    CFileFolder() {
        std::error_code error;
        m_path =
            std::filesystem::temp_directory_path(error) / ("cvrn-fontprogram-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_path, error);
    }
    ~CFileFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    CFileFolder(const CFileFolder&) = delete;
    CFileFolder& operator=(const CFileFolder&) = delete;

    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

inline std::string FileFolder() {
    static const CFileFolder folder;
    return folder.Path();
}

inline void WriteFiles(CFontProgram& program) {
    for (const char* name : {"font.pfb", "font.otf", "font.ttf", "font.cff"}) {
        for (const bool fileForm : {false, true}) {
            const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> file(
                new CNamedMemoryStream(FileFolder() + "/" + name));
            program.Write(file, nullptr, fileForm, false);
        }
    }
}

// Appends a copy of a glyph (named copyName), cuts the program to its glyph
// set and merges into it a second reading of the same data, with kept glyph
// numbers when the first byte is odd and the built-in encodings combined
// when its bit 3 is set; the maps are built again.
inline void SubsetAndMerge(CFontProgram& program, const std::uint8_t* data, std::size_t size,
                           const char* copyName) {
    program.OnDuplicateGlyph(1, data[0], copyName);
    program.OnPrepareSubsetting();
    program.OnDoSubsetting(1);
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    const std::unique_ptr<CFontProgram> other(CFontProgram::Create(stream, nullptr, true));
    if (other != nullptr) program.OnMerge(other.get(), data[0] & 9);
    CheckMaps(program, program.OnGetGlyphCount());
}

// Every glyph's outline, and the fingerprints of the font and of each glyph.
inline void DrawGlyphs(CFontProgram& program, int count) {
    ZAZ::CHashSHA1 hash;
    hash.BeginHash();
    program.OnComputeFingerprint(hash);
    for (int gid = 0; gid < count; ++gid) {
        program.OnHasGlyphOutline(gid);
        program.OnGetGlyphOutline(gid, true);
        program.OnComputeGlyphFingerprint(hash, gid, true);
    }
    unsigned char digest[20];
    hash.EndHash(digest);
}

inline int FuzzFontProgram(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    std::unique_ptr<CFontProgram> program(CFontProgram::Create(stream, nullptr, true));
    if (program == nullptr) return 0;
    const int count = program->OnGetGlyphCount();
    // A TrueType advance is at most 65535 font units, an em at least 1 (a
    // Type 1 width scales by the font's matrix, which has no bound).
    constexpr double kWidestAdvance = 65535.0 * 1000.0;
    if (program->OnGetType() == 2 &&
        (program->GetMaxWidth() > kWidestAdvance || program->GetAvgWidth() > kWidestAdvance))
        std::abort();
    AskDescriptorValues(*program);
    if (unsigned char* set = program->GetGIDSet()) {
        for (int gid = 0; gid < count; gid += 2) set[gid] = 1;
        CheckTag(program->GetPrefix());
        CheckTag(program->GetPrefix([](const char* tag) { return tag[5] != 'Z'; }));
    } else if (count > 0) {
        std::abort();
    }
    CheckMaps(*program, count);
    DrawGlyphs(*program, count);
    if (auto* trueType = dynamic_cast<CFontProgramTrueType*>(program.get())) {
        SubsetAndMerge(*trueType, data, size, nullptr);
        PrepareForPdf(*trueType, data[size - 1]);
    } else {
        // The glyphs of the other kinds are reached by name.
        SubsetAndMerge(*program, data, size, "copy");
    }
    WriteEmbedded(*program);
    // Writing may change the glyphs (a Type 1 program gets copies of glyphs
    // that serve many codes): the widths and the glyph set follow.
    program->GetMaxWidth();
    if (program->GetGIDSet() != nullptr) CheckTag(program->GetPrefix());
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> sink(new ZAZ::CMemoryStream());
    program->Write(sink, nullptr, false, false);
    WriteFiles(*program);
    return 0;
}

}  // namespace PDF::Fuzzing
