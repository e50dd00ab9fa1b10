// The Type 3 font paths that type3_fuzzer feeds and the regression test
// replays. The input is read as the objects of a file (as WithFuzzedDocument
// reads them), and each of its first objects that makes a Type 3 font is read
// whole: the box of its glyph procedures (each parsed for what it paints, its
// resources' forms, images and fonts included), the procedure of every glyph
// name its encoding gives with its metrics, its matrix, scale, widths and
// space widths, and the guessed Unicode text of every code; then the font's
// adapter, made by the resource cache, and every glyph procedure's adapter
// with its metrics. A box that does not hold the glyph origin, a procedure
// handed out twice as different streams, a scale of 0, a shape-only glyph
// whose metrics count as missing, a procedure's box that is not normalised
// or an adapter not given again for the same request aborts; so does
// anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "content/pdfcharprocparser.h"
#include "pdfdocadapters_fuzz.h"
#include "pdfdocument_fuzz.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDF::Fuzzing {

// Fonts of the first objects only.
inline constexpr int kMaxFuzzedType3Objects = 8;

inline void ReadType3(CFont& font) {
    CRect box;
    (void)font.GetCharProcsBBox(box);
    if (box.left > 0 || box.bottom > 0 || box.right < 0 || box.top < 0) std::abort();
    CTransformMatrix matrix;
    font.GetFontMatrix(matrix);
    if (font.GetScale() == 0) std::abort();
    (void)font.GetSpaceWidth();
    (void)font.GetLegacySpaceWidth();
    const CEncoding* encoding = font.GetEncoding();
    IToUnicode* map = font.GuessToUnicode();
    for (int code = 0; code < 256; ++code) {
        const char* name = encoding != nullptr ? encoding->Decode(code) : nullptr;
        IByteStream* proc = font.GetCharProc(name);
        if (proc != font.GetCharProc(name)) std::abort();
        if (proc != nullptr) {
            CCharProcParser metrics(font.GetDocument(), proc);
            if (!metrics.ParseBBox() && !metrics.m_bColored) std::abort();
        }
        (void)font.GetW0(code);
        unsigned short text[8];
        if (map != nullptr) (void)map->GetUnicodes(static_cast<unsigned short>(code), text, 8);
    }
}

// The font through the cache, and each glyph procedure of CharProcs with
// the font's resources and box, as the adapter reads them.
inline void ReadType3Adapter(CType3Font& font) {
    PDFDOC::CResources resources;
    const ZAZ::CObjectPtr<PDFDOC::CFont> adapter = PDFDOC::Fuzzing::CachedAdapter(&font, resources);
    auto* type3 = dynamic_cast<PDFDOC::CType3Font*>(adapter.Get());
    if (type3 == nullptr) std::abort();
    DOC::CFontMetrics metrics;
    type3->GetMetrics(metrics);
    ZAZ::CRect box;
    (void)type3->GetBoundingBox(box);
    (void)type3->GetMatrix();
    (void)type3->GetContextDependency();
    CResources& fontResources = type3->GetResources(false);
    const CObjectPtr procedures = font->GetEntry("CharProcs");
    if (procedures == nullptr || !procedures->IsDictionary()) return;
    const PDFDOC::CGraphicsState plain;
    for (int at = procedures->GetBegin(); at != procedures->GetEnd(); at = procedures->GetNext(at)) {
        const CObjectPtr stream = procedures->GetValue(at);
        const char* name = procedures->GetKey(at);
        const auto procedure =
            resources.CreateCharProc(name, stream.Get(), fontResources, nullptr, plain, false, box, nullptr);
        ZAZ::CRect glyphBox;
        procedure->GetBoundingBox(glyphBox);
        (void)procedure->GetWidth();
        (void)procedure->IsColored();
        if (glyphBox.left > glyphBox.right || glyphBox.bottom > glyphBox.top) std::abort();
        if (resources.CreateCharProc(name, stream.Get(), fontResources, nullptr, plain, false, box,
                                     nullptr) != procedure)
            std::abort();
    }
}

inline int FuzzType3(const uint8_t* data, size_t size) {
    return WithFuzzedDocument(data, size, [](CFile& file, CDocument& document) {
        for (int number = 1; number <= kMaxFuzzedType3Objects; ++number) {
            auto* font = dynamic_cast<CType3Font*>(CFont::Create(&document, file.GetObject(number, 0)));
            if (font == nullptr) continue;
            ReadType3(*font);
            ReadType3Adapter(*font);
        }
    });
}

}  // namespace PDF::Fuzzing
