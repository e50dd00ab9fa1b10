// The font and encoding adapters of the format-neutral model over what the
// cmap and pdfencoding targets read: a font is wrapped as the resources of a
// page would wrap it (a simple font with the adapter of its encoding, a Type
// 0 font with the adapter of its CMap encoding) and every getter is called.
// A width or vertical metric that differs from the font's own answer for a
// code aborts; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdoccmapencoding.h"
#include "zidive/pdfdoc/pdfdocencoding.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfgraphicsstate.h"

namespace PDFDOC::Fuzzing {

// Maps built on maps: a stream whose UseCMap names itself gives a new base
// at every call, so walks stop here.
inline constexpr int kMaxBaseChain = 16;

// The adapter of a font that has a kind in the model; null for others
// (Type 3 fonts, descendants alone).
inline ZAZ::CObjectPtr<DOC::IFont> AdaptFont(PDF::CFont* font, CResources& resources) {
    if (auto* type0 = dynamic_cast<PDF::CType0Font*>(font); type0 != nullptr) {
        const PDF::CObjectPtr entry = (*type0)->GetEntry("Encoding");
        const auto encoding = resources.CreateCmapEncoding(entry.Get(), type0->GetEncoding(), nullptr);
        return new CCidKeyedFont(type0, nullptr, encoding.Get());
    }
    auto* simple = dynamic_cast<PDF::CSimpleFont*>(font);
    if (simple == nullptr || simple->GetType() == PDF::CFont::kType3) return ZAZ::CObjectPtr<DOC::IFont>();
    const auto encoding = resources.CreateSimpleEncoding(simple->GetEncoding(), nullptr);
    return new CSimpleFont(simple, nullptr, encoding.Get());
}

inline void ReadStream(ZAZ::IBasicStream<unsigned char>* stream) {
    if (stream == nullptr) return;
    unsigned char buffer[4096];
    while (stream->Read(buffer, sizeof buffer) > 0) {
    }
}

inline void CallToUnicodeGetters(ZAZ::CObjectPtr<DOC::IToUnicode> map) {
    for (int depth = 0; map != nullptr && depth < kMaxBaseChain; ++depth) {
        ReadStream(map->GetCMap().Get());
        map = map->GetBase();
    }
}

inline void CallEncodingGetters(DOC::IResource* encoding) {
    if (auto* predefined = dynamic_cast<DOC::IPredefinedSimpleEncoding*>(encoding))
        (void)predefined->GetType();
    if (auto* differences = dynamic_cast<DOC::IDifferenceEncoding*>(encoding)) {
        const char* names[256] = {};
        differences->GetDifferences(names);
        if (const auto base = differences->GetBase()) (void)base->GetType();
    }
    ZAZ::CObjectPtr<DOC::ICmapEncoding> cmap = dynamic_cast<DOC::ICmapEncoding*>(encoding);
    for (int depth = 0; cmap != nullptr && depth < kMaxBaseChain; ++depth) {
        std::string name;
        cmap->GetName(name);
        DOC::CCidSystemInfo info;
        cmap->GetCidSystemInfo(info);
        auto* custom = dynamic_cast<DOC::ICustomCmapEncoding*>(cmap.Get());
        if (custom == nullptr) break;
        (void)custom->GetWritingMode();
        ReadStream(custom->GetCMap().Get());
        cmap = custom->GetBase();
    }
}

// Lookups scan a table's ranges: the codes checked are spaced so that a
// table of many ranges costs about this many steps.
inline constexpr std::size_t kLookupBudget = std::size_t{1} << 20;

template <class T>
int CodeStride(const DOC::CGlyphMetrics<T>& table, int codes) {
    const std::size_t steps = (table.GetRanges().size() + 1) * static_cast<std::size_t>(codes);
    return static_cast<int>(std::max<std::size_t>(1, steps / kLookupBudget));
}

// Codes of the table against the font's own answer. A Type 0 font without
// descendant has no widths of its own (the font answers 0, the adapter the
// default of a CID font).
inline void CheckWidths(DOC::IFont& adapter, PDF::CFont& font) {
    DOC::CGlyphMetrics<double> widths;
    adapter.GetGlyphWidths(widths);
    auto* type0 = dynamic_cast<PDF::CType0Font*>(&font);
    if (type0 != nullptr && type0->GetDescendant() == nullptr) return;
    const int codes = font.IsCID() ? 0x10000 : 256;
    const int stride = CodeStride(widths, codes);
    for (int code = 0; code < codes; code += stride) {
        const double expected = font.GetW0(code);
        const double width = widths[static_cast<unsigned>(code)];
        if (width != expected && expected == expected) std::abort();
    }
}

inline void CheckVerticalMetrics(DOC::ICidKeyedFont& adapter, PDF::CFont& font) {
    DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric> metrics;
    adapter.GetVerticalGlyphMetrics(metrics);
    if (dynamic_cast<PDF::CType0Font&>(font).GetDescendant() == nullptr) return;
    const int stride = CodeStride(metrics, 0x10000);
    for (int cid = 0; cid < 0x10000; cid += stride) {
        const PDF::TVerticalMetrics* expected = font.GetW2(cid);
        const DOC::CVerticalGlyphMetric& metric = metrics[static_cast<unsigned>(cid)];
        // The font places a CID without metrics of its own at half its width.
        const bool same = metric.m_dDisplacement == expected->w1y && metric.m_dY == expected->vy &&
                          (metric.m_dX == expected->vx || &metric == &metrics.GetDefault());
        if (!same && expected->w1y == expected->w1y && expected->vx == expected->vx &&
            expected->vy == expected->vy)
            std::abort();
    }
}

inline void CallFontGetters(DOC::IFont& adapter, PDF::CFont& font) {
    ZAZ::CBasicString<unsigned short> name;
    adapter.GetName(name);
    DOC::CFontMetrics metrics;
    try {
        adapter.GetMetrics(metrics);
    } catch (const ZAZ::CError*) {
        // A font without descriptor and base font name.
    }
    CheckWidths(adapter, font);
    CallToUnicodeGetters(adapter.GetToUnicode());
    (void)adapter.IsEmbedded();
    if (auto* stream = dynamic_cast<DOC::IStreamFont*>(&adapter)) {
        ReadStream(stream->GetFontFile().Get());
        (void)stream->GetFontFileFormat();
    }
    if (auto* simple = dynamic_cast<DOC::ISimpleFont*>(&adapter)) {
        (void)simple->GetType();
        CallEncodingGetters(simple->GetEncoding().Get());
    }
    if (auto* cid = dynamic_cast<DOC::ICidKeyedFont*>(&adapter)) {
        CallEncodingGetters(cid->GetEncoding().Get());
        CheckVerticalMetrics(*cid, font);
        DOC::CCidSystemInfo info;
        cid->GetCidSystemInfo(info);
        const int count = cid->GetCidToGidMap(ZAZ::CSlice<unsigned short>());
        if (count < -1 || count > 0x10000) std::abort();
        if (count > 0) {
            std::vector<unsigned short> glyphs(static_cast<std::size_t>(count));
            if (cid->GetCidToGidMap(ZAZ::CSlice<unsigned short>(glyphs.data(), glyphs.size())) != count)
                std::abort();
        }
    }
}

// The adapter the resource cache makes of font, asked again under another
// state and knockout: a font that is not Type 3 gets the same adapter.
inline ZAZ::CObjectPtr<CFont> CachedAdapter(PDF::CFont* font, CResources& resources) {
    const CGraphicsState plain;
    CGraphicsState wide;
    wide.SetLineWidth(5);
    ZAZ::CObjectPtr<CFont> adapter = resources.CreateFont(font, nullptr, plain, false, nullptr);
    const ZAZ::CObjectPtr<CFont> again = resources.CreateFont(font, nullptr, wide, true, nullptr);
    if (dynamic_cast<PDF::CType3Font*>(font) == nullptr && again != adapter) std::abort();
    return adapter;
}

// Wraps font as the resource cache does and calls every getter; nothing for
// fonts without adapter.
inline void ReadThroughAdapter(PDF::CFont* font) {
    CResources resources;
    const ZAZ::CObjectPtr<CFont> adapter = CachedAdapter(font, resources);
    // A Type 3 font's widths are in its glyph space; the type3 target reads
    // its adapter.
    if (adapter != nullptr && dynamic_cast<PDF::CType3Font*>(font) == nullptr)
        CallFontGetters(*adapter, *font);
}

}  // namespace PDFDOC::Fuzzing
