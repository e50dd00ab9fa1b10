// zidive_subset FONT OUTPUT CODES: reads the TrueType or OpenType font (the
// first of a collection), keeps the glyphs of CODES (hexadecimal Unicode
// values joined by commas) as a simple font embeds them (a CID font, for a
// CID-keyed font of CFF outlines), and writes the program to OUTPUT.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"

namespace {

std::vector<wchar_t> ParseCodes(const std::string& list) {
    std::vector<wchar_t> codes;
    std::stringstream stream(list);
    for (std::string code; std::getline(stream, code, ',');)
        codes.push_back(static_cast<wchar_t>(std::strtoul(code.c_str(), nullptr, 16)));
    return codes;
}

bool Subset(const char* fontPath, const char* outputPath, const std::vector<wchar_t>& codes) {
    // The file as a host hands it over: the reader takes the bytes of the
    // font's tables from it, a collection's other fonts left unread.
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> input(
        new ZAZ::CFileStream(fontPath, ZAZ::CFileStream::eRead, nullptr));
    if (!input->IsValid()) return false;
    const std::unique_ptr<PDF::CFontProgram> program(PDF::CFontProgram::Create(input, nullptr, true));
    if (program == nullptr) return false;
    const std::unique_ptr<unsigned short[]> glyphs =
        program->OnGetCIDToGIDMap(static_cast<int>(codes.size()), codes.data());
    unsigned char* set = program->GetGIDSet();
    if (glyphs == nullptr || set == nullptr) return false;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (glyphs[i] != 0xFFFF) set[glyphs[i]] = 1;
    const int mode = program->OnGetType() == 3 && program->OnIsCID() ? 1 : 2;
    if (!program->OnPrepareSubsetting() || !program->OnDoSubsetting(mode) || !program->OnUpdateForPdf(mode))
        return false;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true));
        if (!program->OnWrite(output)) return false;
    }
    std::vector<unsigned char> written(static_cast<std::size_t>(memory->GetLength()));
    memory->Reset();
    memory->Read(written.data(), static_cast<unsigned long>(written.size()));
    std::ofstream(outputPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FONT OUTPUT CODES\n", argv[0]);
        return 2;
    }
    return Subset(argv[1], argv[2], ParseCodes(argv[3])) ? 0 : 1;
}
