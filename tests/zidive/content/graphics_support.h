// A drawing target on a new document, and what it wrote, for the tests of
// drawing targets and drawing operators.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/content/pdfgraphics.h"
#include "zidive/font/pdffont.h"

namespace PDF::Testing {

struct CDrawing {
    CDrawing() : target(&made.creator) {}

    // The content written so far, through a form of the document.
    std::string Content() {
        CForm form(made.creator.CreateForm(CRect(0, 0, 10, 10)));
        target.SetToForm(&form);
        const CByteStreamPtr data = form->GetDecodedStream();
        return data != nullptr && data->Reset() ? ReadAll(data.Get()) : std::string();
    }
    // The number of entries of a category of the target's resources.
    int Count(const char* category) { return target.GetResources()->GetEntry(category)->GetSize(); }

    CNewDocument made;
    CGraphics target;
};

inline int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// DejaVu Sans in encoding; null when fonts-dejavu-core is missing.
inline CFont* DejaVu(CCreator& creator, const char* encoding) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(path)) return nullptr;
    const std::vector<unsigned char> bytes = LoadFile(path);
    return creator.CreateEmbeddedFont(Memory(std::string(bytes.begin(), bytes.end())).Get(), nullptr,
                                      encoding, true, true);
}

}  // namespace PDF::Testing
