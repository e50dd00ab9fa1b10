// The shading and form adapters of the format-neutral model over what the
// pdfresources target reads: the input opened as an adapter document, every
// shading of its first pages' resources (under Shading, and under Pattern
// for shading patterns) converted, every form XObject wrapped as content
// would find it, and every getter called. A converted shading without colour
// space, a second conversion that does not give the first adapter, or a
// colour or decode answer with more components than a colour holds aborts;
// so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocform.h"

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
        (void)(mesh->GetBitsPerCoordinate() + mesh->GetBitsPerComponent() + mesh->GetBitsPerFlag());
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

inline void ReadForm(CDocument& document, const PDF::CObjectPtr& object, const PDF::CObjectPtr& resources) {
    const ZAZ::CObjectPtr<CForm> form =
        new CForm(object.Get(), &document, resources.Get(), CGraphicsState(&document), false);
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

inline void ReadPageResources(CDocument& document, const PDF::CObjectPtr& resources) {
    ForEachEntry(resources, "Shading",
                 [&](const PDF::CObjectPtr& shading) { ReadShading(document, shading); });
    ForEachEntry(resources, "Pattern", [&](const PDF::CObjectPtr& pattern) {
        const PDF::CObjectPtr shading = pattern->GetEntry("Shading");
        if (shading != nullptr) ReadShading(document, shading);
    });
    ForEachEntry(resources, "XObject", [&](const PDF::CObjectPtr& xobject) {
        const PDF::CObjectPtr subtype = xobject->GetEntry("Subtype");
        if (subtype != nullptr && subtype->NameIs("Form")) ReadForm(document, xobject, resources);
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
    const int count = std::min(document->GetPageCount(), kMaxShadingPages);
    for (int number = 1; number <= count; ++number) {
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(number);
        if (page == nullptr) continue;
        const PDF::CObjectPtr resources = *page->GetResources(false);
        if (resources != nullptr && resources->IsDictionary()) ReadPageResources(*document, resources);
    }
}

}  // namespace PDFDOC::Fuzzing
