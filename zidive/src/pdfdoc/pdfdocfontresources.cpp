#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

// The variants made for one PDF object, in the order made.
template <class T>
struct CVariants {
    std::vector<ZAZ::CObjectPtr<T> > variants;
    bool logged = false;
};

// The first variant that matches, or empty when there is none yet. Once the
// list is full, the first variant that serves the request (the same glyph
// name for a procedure) without walking the states, so that each use costs
// neither as many comparisons nor as many log records as the list holds.
template <class T, class Serves, class Matches>
ZAZ::CObjectPtr<T> FindVariant(CVariants<T>& list, const char* kind, int number, Serves serves,
                               Matches matches) {
    if (list.variants.size() >= static_cast<std::size_t>(CResources::kMaxType3Variants)) {
        const auto first = std::find_if(list.variants.begin(), list.variants.end(),
                                        [&](const ZAZ::CObjectPtr<T>& variant) { return serves(*variant); });
        if (first != list.variants.end()) {
            if (!list.logged)
                CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                              "{} ({:d} 0 obj) is used in more than {:d} graphics states; its first variant "
                              "serves the others.",
                              kind, number, CResources::kMaxType3Variants);
            list.logged = true;
            return *first;
        }
    }
    for (const ZAZ::CObjectPtr<T>& variant : list.variants) {
        if (serves(*variant) && matches(*variant)) return variant;
    }
    return nullptr;
}

// Whether variant was made for state and knockout, on the parameters it
// depends on.
bool MatchesContext(const IContextDependentResource& variant, const CGraphicsState& state, bool knockout) {
    return variant.GetInitialGraphicsState()->PartialCompare(state, variant.GetContextDependency()) == 0 &&
           variant.GetParentKnockout() == knockout;
}

int NumberOf(PDF::CObject* object) {
    return object != nullptr ? object->GetObjNumber() : 0;
}

}  // namespace

struct CResources::CFontCaches {
    std::unordered_map<const PDF::CFont*, ZAZ::CObjectPtr<CFont> > fonts;
    std::unordered_map<const PDF::CFont*, CVariants<CType3Font> > type3Fonts;
    std::unordered_map<const PDF::CObject*, CVariants<CCharProc> > charProcs;
    // Those the factories made anew, in the order made.
    std::vector<ZAZ::CObjectPtr<CFont> > madeFonts;
    std::vector<ZAZ::CObjectPtr<CCharProc> > madeCharProcs;
};

void CResources::CFontCachesDeleter::operator()(CFontCaches* caches) const {
    delete caches;
}

CResources::CFontCaches& CResources::FontCaches() {
    if (m_pFontCaches == nullptr) m_pFontCaches.reset(new CFontCaches());
    return *m_pFontCaches;
}

void CResources::KeepUntilRelease(CFont* font) {
    if (font != nullptr) FontCaches().madeFonts.emplace_back(font);
}

void CResources::KeepUntilRelease(CCharProc* charProc) {
    if (charProc != nullptr) FontCaches().madeCharProcs.emplace_back(charProc);
}

// Glyph procedures first: they point into the resources of their fonts.
void CResources::ForgetFonts() {
    if (m_pFontCaches == nullptr) return;
    for (const auto& [stream, list] : m_pFontCaches->charProcs)
        for (const ZAZ::CObjectPtr<CCharProc>& variant : list.variants) variant->ForgetDocument();
    for (const ZAZ::CObjectPtr<CCharProc>& made : m_pFontCaches->madeCharProcs) made->ForgetDocument();
    for (const auto& [font, cached] : m_pFontCaches->fonts)
        if (cached != nullptr) cached->ForgetDocument();
    for (const auto& [font, list] : m_pFontCaches->type3Fonts)
        for (const ZAZ::CObjectPtr<CType3Font>& variant : list.variants) variant->ForgetDocument();
    for (const ZAZ::CObjectPtr<CFont>& made : m_pFontCaches->madeFonts) made->ForgetDocument();
}

ZAZ::CObjectPtr<CFont> CResources::CreateFont(PDF::CFont* font, CDocument* document,
                                              const CGraphicsState& state, bool knockout,
                                              ZAZ::IErrorContext* context) {
    if (font == nullptr) return nullptr;
    // Looked up before the kind is asked: every string shown asks for its
    // font, and a cast to the Type 3 kind costs more than the lookup. Type 3
    // fonts are kept by variant, never here.
    CFontCaches& caches = FontCaches();
    if (const auto found = caches.fonts.find(font); found != caches.fonts.end() && found->second != nullptr)
        return found->second;
    if (auto* type3 = dynamic_cast<PDF::CType3Font*>(font); type3 != nullptr)
        return CreateType3Font(type3, document, state, knockout, context).Get();
    ZAZ::CObjectPtr<CFont>& cached = caches.fonts[font];
    if (auto* type0 = dynamic_cast<PDF::CType0Font*>(font); type0 != nullptr) {
        const PDF::CObjectPtr entry = PDF::Entry(*type0, "Encoding");
        const auto encoding = CreateCmapEncoding(entry.Get(), type0->GetEncoding(), context);
        cached = new CCidKeyedFont(type0, document, encoding.Get());
    } else if (auto* simple = dynamic_cast<PDF::CSimpleFont*>(font); simple != nullptr) {
        const auto encoding = CreateSimpleEncoding(simple->GetEncoding(), context);
        cached = new CSimpleFont(simple, document, encoding.Get());
    }
    return cached;
}

ZAZ::CObjectPtr<CType3Font> CResources::CreateType3Font(PDF::CType3Font* font, CDocument* document,
                                                        const CGraphicsState& state, bool knockout,
                                                        ZAZ::IErrorContext* context) {
    if (font == nullptr) return nullptr;
    CVariants<CType3Font>& list = FontCaches().type3Fonts[font];
    const ZAZ::CObjectPtr<CType3Font> found = FindVariant(
        list, "Type 3 font", NumberOf(font->Get()), [](const CType3Font&) { return true; },
        [&](const CType3Font& variant) { return MatchesContext(variant, state, knockout); });
    if (found != nullptr) return found;
    const auto encoding = CreateSimpleEncoding(font->GetEncoding(), context);
    list.variants.emplace_back(new CType3Font(font, document, encoding.Get(), state, knockout));
    return list.variants.back();
}

ZAZ::CObjectPtr<CCharProc> CResources::CreateCharProc(const char* name, PDF::CObject* stream,
                                                      PDF::CResources& resources, CDocument* document,
                                                      const CGraphicsState& state, bool knockout,
                                                      const ZAZ::CRect& fontBox, ZAZ::IErrorContext*) {
    const std::string glyph = name != nullptr ? name : "";
    CVariants<CCharProc>& list = FontCaches().charProcs[stream];
    const ZAZ::CObjectPtr<CCharProc> found = FindVariant(
        list, "Char proc", NumberOf(stream),
        [&](const CCharProc& variant) { return variant.GetName() == glyph; },
        [&](const CCharProc& variant) { return MatchesContext(variant, state, knockout); });
    if (found != nullptr) return found;
    list.variants.emplace_back(
        new CCharProc(glyph.c_str(), stream, resources, document, state, knockout, fontBox));
    return list.variants.back();
}

}  // namespace PDFDOC
