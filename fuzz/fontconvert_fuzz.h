// The font-file export that fontconvert_fuzzer feeds and the regression test
// replays: the input's first line holds the entries of a font dictionary,
// its second those of the font descriptor (naming the program's key, such
// as "/FontFile2 5 0 R"), and the rest is the embedded program. The font is
// written as a TrueType, an OpenType and a Type 1 file, with and without
// extractable names, and converted to a Type 1 font of its codes; each
// written file is read back as a program. Anything the sanitizers see
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/pfb.h"

namespace PDF::Fuzzing {

inline std::string FontFile(const std::string& font, const std::string& descriptor,
                            const std::string& program) {
    const std::vector<std::string> objects = {
        "<</Type /Catalog /Pages 2 0 R>>",
        "<</Type /Pages /Kids [] /Count 0>>",
        "<</Type /Font " + font + " /FontDescriptor 4 0 R>>",
        "<</Type /FontDescriptor /FontName /Fuzzed " + descriptor + ">>",
        "<</Length " + std::to_string(program.size()) + ">>\nstream\n" + program + "\nendstream",
    };
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(text.size());
        text += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t table = text.size();
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        text += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    return text + "trailer\n<</Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R>>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
}

// Reads back what write wrote, when it succeeded.
template <typename TWrite>
void WriteAndReread(TWrite&& write) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> memory(new ZAZ::CBufferStream(8192));
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true, 8192));
        if (!write(output.Get()) || !output->Flush()) return;
    }
    const auto& bytes = memory->GetBuffer();
    const std::unique_ptr<CFontProgram> reread(CFontProgram::Create(
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>(new ZAZ::CMemoryStream(bytes.data(), bytes.size())),
        nullptr, true));
    if (reread != nullptr) reread->OnGetGlyphCount();
}

inline void ConvertAndReread(CFontProgram& program, CFont* font, const char* fileName, bool extractable) {
    // The Type 1 file is asked for in its PDF form: the stand-alone one
    // also writes a PFM file beside its name.
    const bool standalone = std::string(fileName).find(".pfb") == std::string::npos;
    WriteAndReread([&](ZAZ::CBufferedOutputStream* output) {
        return program.OnWrite(output, font, fileName, standalone, extractable);
    });
}

inline int FuzzFontConvert(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\n');
    const std::size_t second = first == std::string::npos ? first : input.find('\n', first + 1);
    if (second == std::string::npos) return 0;
    const std::string file = FontFile(input.substr(0, first), input.substr(first + 1, second - first - 1),
                                      input.substr(second + 1));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> pdf(new ZAZ::CMemoryStream(file.data(), file.size()));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(pdf.Get(), CTextString(), false)) return 0;
    CFont* font = CFont::Create(&document, document.GetFile()->GetObject(3, 0));
    CFontProgram* program = font != nullptr ? font->GetFontProgram() : nullptr;
    if (program == nullptr) return 0;
    for (const char* name : {"font.ttf", "font.otf", "font.pfb"})
        for (const bool extractable : {false, true}) ConvertAndReread(*program, font, name, extractable);
    PFB::CPFB type1;
    if (program->ConvertToPFB(type1, font))
        WriteAndReread([&type1](ZAZ::CBufferedOutputStream* output) { return type1.Write(output, true); });
    return 0;
}

}  // namespace PDF::Fuzzing
