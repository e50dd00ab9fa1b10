// The member of resources that makes fonts. It is declared with the
// resources, whose layer sits below the fonts, and defined here, where the
// fonts are known.
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdffont.h"

namespace PDF {

CFont* CResources::GetFont(CDocument* document, const char* name) const {
    if (name == nullptr) return nullptr;
    const auto cached = m_mapFonts.find(name);
    if (cached != m_mapFonts.end()) return cached->second;
    const CObjectPtr entry = GetResource("Font", name);
    if (entry == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font resource not found {}", name);
        return nullptr;
    }
    // The document keeps one font per dictionary, whichever resources name it.
    CFont* font = CFont::Create(document, entry);
    if (font != nullptr) m_mapFonts.emplace(name, font);
    return font;
}

}  // namespace PDF
