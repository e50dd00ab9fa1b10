// The shading, form, pattern and soft-mask adapters of the format-neutral
// model over what the pdfresources target reads: the input opened as an
// adapter document, every shading of its first pages' resources (under
// Shading, and under Pattern for shading patterns) converted, and every
// pattern, every form XObject and every soft mask of an ExtGState made
// through the document's caches under a few states made from the input's
// first bytes, with every getter called. A converted shading without colour
// space, a second request under the same state that does not give the
// first adapter, a soft mask without transparency group, a colour or decode
// answer with more components than a colour holds, a tiling type outside 1
// to 3, or an undetermined tiling dependency that keeps what the pattern
// resets aborts. The resource extractors of the pages, forms, tiling
// patterns and glyph procedures met are walked to their end twice (with a
// Reset between): a walk that gives more resources than the dictionary has
// entries, or another count the second time, aborts; so does anything the
// sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC::Fuzzing {

// Pages and entries per category looked at, as the resources' own walk.
inline constexpr int kMaxShadingPages = 16;
inline constexpr int kMaxShadingEntries = 64;
// Decoded shading and form data read at most, against expanding filters.
inline constexpr std::size_t kMaxReadBytes = std::size_t{1} << 20;

inline void ReadSome(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream) {
    if (stream == nullptr) return;
    unsigned char buffer[4096];
    for (std::size_t total = 0; total < kMaxReadBytes;) {
        const int got = stream->Read(buffer, sizeof buffer);
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
}

inline void CheckColor(const DOC::CColor& color) {
    if (color.GetCount() < 0 || color.GetCount() > DOC::CColor::kMaxComponents) std::abort();
}

inline void CallShadingGetters(CShading& shading) {
    if (shading.GetColorSpace() == nullptr) std::abort();
    DOC::CColor color;
    if (shading.GetBackground(color)) CheckColor(color);
    ZAZ::CRect box;
    shading.GetBoundingBox(box);
    (void)shading.GetAntiAlias();
    if (auto* mesh = dynamic_cast<CMeshShading*>(&shading)) {
        (void)mesh->GetMeshType();
        (void)(mesh->GetBitsPerCoordinate() + mesh->GetBitsPerComponent() + mesh->GetBitsPerFlag() +
               mesh->GetVerticesPerRow());
        ZAZ::CPoint min, max;
        DOC::CColor cmax;
        if (mesh->GetDecode(min, max, color, cmax)) {
            CheckColor(color);
            CheckColor(cmax);
        }
        ReadSome(mesh->GetStream());
    } else if (auto* function = dynamic_cast<CFunctionBasedShading*>(&shading)) {
        function->GetDomain(box);
        (void)function->GetMatrix();
        (void)function->GetFunction();
    } else if (auto* gradient = dynamic_cast<CGradientShading*>(&shading)) {
        ZAZ::CPoint p0, p1;
        double a = 0, b = 0;
        bool e0 = false, e1 = false;
        (void)gradient->GetType();
        (void)gradient->GetFunction();
        gradient->GetCoordinates(p0, p1);
        gradient->GetRadii(a, b);
        gradient->GetDomain(a, b);
        gradient->GetExtend(e0, e1);
    }
}

inline void ReadShading(CDocument& document, const PDF::CObjectPtr& object) {
    const ZAZ::CObjectPtr<CShading> shading = document.CreateShading(object, &document, nullptr);
    if (shading == nullptr) return;
    if (document.CreateShading(object, &document, nullptr) != shading) std::abort();
    CallShadingGetters(*shading);
}

// The entries of the resources' categories and graphics states: what a walk
// gives at most.
inline int CountEntries(const PDF::CObjectPtr& resources) {
    int count = 0;
    if (resources == nullptr) return count;
    for (int p = resources->GetBegin(); p != resources->GetEnd(); p = resources->GetNext(p))
        if (const PDF::CObjectPtr category = resources->GetValue(p)) count += category->GetSize();
    return count;
}

inline int WalkOnce(DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> >& extractor, int most) {
    int count = 0;
    while (extractor.GetNext() != nullptr)
        if (++count > most) std::abort();
    return count;
}

inline void WalkResources(DOC::IContentStream& content, PDF::CResources* resources) {
    const ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > extractor =
        content.GetResourceExtractor(nullptr);
    if (extractor == nullptr) return;
    const int most = resources != nullptr ? CountEntries(*resources) : 0;
    const int first = WalkOnce(*extractor, most);
    extractor->Reset();
    if (WalkOnce(*extractor, most) != first) std::abort();
}

inline void CallFormGetters(CForm* form) {
    (void)(form->GetOptions() + form->IsTransparencyGroup() + form->IsKnockout() +
           form->GetKnockoutDependency());
    if (DOC::IColorSpace* space = form->GetColorSpace()) (void)space->GetComponentsPerPixel();
    (void)form->GetResources(false);
    ZAZ::CRect box;
    form->GetBoundingBox(box);
    (void)form->GetMatrix();
    (void)form->GetInitialGraphicsState();
    ReadSome(form->GetStream());
}

// The form as content finds it under each state and parent knockout; asked
// again, the cache must give the same adapter.
inline void ReadForm(CDocument& document, const PDF::CObjectPtr& object, const PDF::CObjectPtr& resources,
                     const std::vector<CGraphicsState>& states) {
    for (const CGraphicsState& state : states) {
        for (const bool knockout : {false, true}) {
            const ZAZ::CObjectPtr<CForm> form =
                document.CreateForm(object, &document, resources, state, knockout, nullptr);
            if (form == nullptr) std::abort();
            if (document.CreateForm(object, &document, resources, state, knockout, nullptr) != form)
                std::abort();
            CallFormGetters(form.Get());
            WalkResources(*form, form->GetResources(false));
        }
    }
}

// States a pattern is converted under: the initial one, and some with line
// widths, fill alphas and a fill colour from the input's first bytes.
inline constexpr std::size_t kFuzzedStates = 3;

inline std::vector<CGraphicsState> StatesOf(CDocument& document, const std::uint8_t* data, std::size_t size) {
    std::vector<CGraphicsState> states(1, CGraphicsState(&document));
    for (std::size_t i = 0; i < kFuzzedStates && i < size; ++i) {
        CGraphicsState state(&document);
        state.SetLineWidth(data[i]);
        state.SetFillAlpha(data[i] / 255.0);
        if ((data[i] & 1) != 0) state.SetFillColor(nullptr)->m_components[0] = data[i] / 255.0;
        states.push_back(state);
    }
    return states;
}

inline void CallTilingGetters(CTilingPattern& tiling) {
    (void)tiling.IsColored();
    const int type = tiling.GetTilingType();
    if (type < 1 || type > 3) std::abort();
    ZAZ::CRect box;
    tiling.GetBoundingBox(box);
    ZAZ::CSize step;
    tiling.GetStepSize(step);
    (void)tiling.GetMatrix();
    (void)tiling.GetResources(false);
    (void)tiling.GetInitialGraphicsState();
    if ((tiling.GetContextDependency() & CGraphicsState::eGroupInitial) != 0) std::abort();
    ReadSome(tiling.GetStream());
    WalkResources(tiling, tiling.GetResources(false));
}

inline void ReadPattern(CDocument& document, const PDF::CObjectPtr& object,
                        const std::vector<CGraphicsState>& states) {
    for (const CGraphicsState& state : states) {
        const ZAZ::CObjectPtr<DOC::IPattern> pattern =
            document.CreatePattern(object, &document, state, nullptr);
        if (pattern == nullptr) continue;
        if (auto* tiling = dynamic_cast<CTilingPattern*>(pattern.Get())) {
            CallTilingGetters(*tiling);
            continue;
        }
        auto& shading = dynamic_cast<CShadingPattern&>(*pattern);
        (void)shading.GetMatrix();
        const ZAZ::CObjectPtr<DOC::IShading> painted = shading.GetShading();
        if (painted == nullptr) std::abort();
        CallShadingGetters(dynamic_cast<CShading&>(*painted));
    }
}

inline void CallSoftMaskGetters(CSoftMask* adapter) {
    (void)adapter->GetSubtype();
    (void)adapter->GetMatrix();
    (void)adapter->GetGroup();
    (void)adapter->GetTransferFunction();
    DOC::CColor backdrop;
    if (adapter->GetBackdropColor(backdrop)) CheckColor(backdrop);
    (void)adapter->GetInitialGraphicsState();
    (void)(adapter->GetContextDependency() + adapter->GetKnockoutDependency() + adapter->GetParentKnockout());
}

// The soft mask of an ExtGState as content finds it under each state; one
// without transparency group is none, and asked again the cache must give
// the same adapter.
inline void ReadSoftMask(CDocument& document, const PDF::CObjectPtr& state, const PDF::CObjectPtr& resources,
                         const std::vector<CGraphicsState>& states) {
    const PDF::CObjectPtr mask = state->GetEntry("SMask");
    if (mask == nullptr || !mask->IsDictionary()) return;
    const ZAZ::CTransformMatrix matrix;
    for (const CGraphicsState& current : states) {
        const ZAZ::CObjectPtr<CSoftMask> adapter =
            document.CreateSoftMask(mask, matrix, &document, resources, current, nullptr);
        if (adapter == nullptr) continue;
        if (adapter->GetForm() == nullptr || !adapter->GetForm()->IsTransparencyGroup()) std::abort();
        if (document.CreateSoftMask(mask, matrix, &document, resources, current, nullptr) != adapter)
            std::abort();
        CallSoftMaskGetters(adapter.Get());
    }
}

// Calls read with each of the first entries of category.
template <class TRead>
void ForEachEntry(const PDF::CObjectPtr& resources, const char* category, TRead read) {
    const PDF::CObjectPtr entries = resources->GetEntry(category);
    if (entries == nullptr || !entries->IsDictionary()) return;
    int seen = 0;
    for (int p = entries->GetBegin(); p != entries->GetEnd() && seen < kMaxShadingEntries;
         p = entries->GetNext(p), ++seen) {
        const PDF::CObjectPtr value = entries->GetValue(p);
        if (value != nullptr) read(value);
    }
}

// The glyph procedures of the Type 3 fonts of the resources.
inline void WalkGlyphResources(CDocument& document, const PDF::CObjectPtr& resources) {
    const PDF::CObjectPtr fonts = resources->GetEntry("Font");
    if (fonts == nullptr || !fonts->IsDictionary()) return;
    const PDF::CResources wrapper(resources);
    int seen = 0;
    for (int p = fonts->GetBegin(); p != fonts->GetEnd() && seen < kMaxShadingEntries;
         p = fonts->GetNext(p), ++seen) {
        auto* type3 = dynamic_cast<PDF::CType3Font*>(wrapper.GetFont(&document, fonts->GetKey(p)));
        const ZAZ::CObjectPtr<CType3Font> adapter =
            type3 != nullptr
                ? document.CreateType3Font(type3, &document, CGraphicsState(&document), false, nullptr)
                : nullptr;
        if (adapter == nullptr) continue;
        const auto glyphs = adapter->GetCharProcExtractor(nullptr);
        int walked = 0;
        for (auto glyph = glyphs->GetNext(); glyph != nullptr && walked < kMaxShadingEntries;
             glyph = glyphs->GetNext(), ++walked)
            WalkResources(*glyph, dynamic_cast<CCharProc&>(*glyph).GetResources(false));
    }
}

inline void ReadPageResources(CDocument& document, const PDF::CObjectPtr& resources,
                              const std::vector<CGraphicsState>& states) {
    WalkGlyphResources(document, resources);
    ForEachEntry(resources, "Shading",
                 [&](const PDF::CObjectPtr& shading) { ReadShading(document, shading); });
    ForEachEntry(resources, "Pattern", [&](const PDF::CObjectPtr& pattern) {
        const PDF::CObjectPtr shading = pattern->GetEntry("Shading");
        if (shading != nullptr) ReadShading(document, shading);
        ReadPattern(document, pattern, states);
    });
    ForEachEntry(resources, "ExtGState",
                 [&](const PDF::CObjectPtr& state) { ReadSoftMask(document, state, resources, states); });
    ForEachEntry(resources, "XObject", [&](const PDF::CObjectPtr& xobject) {
        const PDF::CObjectPtr subtype = xobject->GetEntry("Subtype");
        if (subtype != nullptr && subtype->NameIs("Form")) ReadForm(document, xobject, resources, states);
    });
}

inline void ReadShadingsAndForms(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<PDF::IByteStream> input(
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    ZAZ::CObjectPtr<CDocument> document;
    try {
        document = CDocument::Open(input.Get(), PDF::CTextString(), nullptr, false);
    } catch (const PDF::CError&) {
        return;
    }
    const std::vector<CGraphicsState> states = StatesOf(*document, data, size);
    const int count = std::min(document->GetPageCount(), kMaxShadingPages);
    for (int number = 1; number <= count; ++number) {
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(number);
        if (page == nullptr) continue;
        const PDF::CObjectPtr resources = *page->GetResources(false);
        WalkResources(*page, page->GetResources(false));
        if (resources != nullptr && resources->IsDictionary())
            ReadPageResources(*document, resources, states);
    }
}

}  // namespace PDFDOC::Fuzzing
