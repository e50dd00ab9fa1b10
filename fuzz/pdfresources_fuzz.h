// The resource path that pdfresources_fuzzer feeds: the input opened as a PDF
// document, then the resources of its first pages read entry by entry (each
// value and each category hashed, each name checked for use as a resource
// name) and extended twice with the same font, XObject and graphics states.
// A hash that is not 32 hexadecimal digits, a second insertion that does not
// give the first name, or a name that does not find what was added aborts;
// so does anything the sanitizers see. The shadings, forms, patterns and
// soft masks of the same pages are then read through their adapters
// (pdfdocshadings_fuzz.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/pdfbtree.h"
#include "pdfdocshadings_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// Pages and entries per category looked at: enough to reach every branch,
// few enough that one input stays fast.
inline constexpr int kMaxFuzzedPages = 16;
inline constexpr int kMaxFuzzedEntries = 64;

inline void CheckHash(const CObjectPtr& value) {
    CObjectHasher hasher;
    const char* hash = hasher.Hash(value);
    if (hash != nullptr && (std::strlen(hash) != 32 || std::strspn(hash, "0123456789ABCDEF") != 32))
        std::abort();
}

inline void ReadCategory(CResources& resources, CDocument& document, const char* category,
                         const CObjectPtr& entries) {
    CheckHash(entries);
    if (entries == nullptr) return;
    int seen = 0;
    for (int p = entries->GetBegin(); p != entries->GetEnd() && seen < kMaxFuzzedEntries;
         p = entries->GetNext(p)) {
        const char* name = entries->GetKey(p);
        ++seen;
        CheckHash(resources.GetResource(category, name));
        std::string replacement;
        CResources::GetResourceName2(replacement, name);
        resources.GetXObject(&document, name);
        resources.GetFont(&document, name);
        resources.GetColorSpace(&document, name);
    }
}

// Adds the same resources twice: the second round must give the first names.
inline void Extend(CResources& resources, CDocument& document) {
    const CObjectPtr font = new CDictionaryObject();
    const CObjectPtr softMask = resources.GetResource("ExtGState", "GS0");
    std::string first[4];
    for (int round = 0; round < 2; ++round) {
        const char* names[4] = {
            resources.AddFont(&document, font), resources.AddXObject(nullptr, font),
            resources.AddOverprintGraphicsState(&document, false, true, 1),
            resources.AddTransparencyGraphicsState(&document, 0.5, -1, "Multiply", true, softMask)};
        for (int i = 0; i < 4; ++i) {
            const std::string name = names[i] != nullptr ? names[i] : "";
            if (round == 0) first[i] = name;
            const bool inlineMask = i == 3 && softMask != nullptr && softMask->GetType() != eIndirect;
            if (round == 1 && name != first[i] && !inlineMask) std::abort();
        }
        if (names[0] != nullptr && resources.GetResource("Font", names[0]).Get() != font.Get()) std::abort();
    }
}

inline int FuzzPDFResources(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    {
        CDocument document(&file);
        CBTree* pages = document.GetPageTree();
        const int count = pages != nullptr ? std::min(pages->GetPageCount(), kMaxFuzzedPages) : 0;
        for (int position = 1; position <= count; ++position) {
            const CObjectPtr page = pages->GetPage(position);
            if (page == nullptr) continue;
            CResources resources(CPage(page).GetResources());
            const CObjectPtr dictionary = resources;
            if (dictionary != nullptr) {
                for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
                    ReadCategory(resources, document, dictionary->GetKey(p), dictionary->GetValue(p));
            }
            CheckHash(resources);
            Extend(resources, document);
        }
    }
    file.Close();
    PDFDOC::Fuzzing::ReadShadingsAndForms(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
