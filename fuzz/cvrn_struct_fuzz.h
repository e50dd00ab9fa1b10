// The walk over a document's logical structure through the helper layer
// that cvrn_struct_fuzzer feeds and the regression test replays: the bytes
// open as a document, its structure tree root is read, the tree is walked
// down to a depth bound with each element's tag, role-mapped tag, texts,
// box, identifier and parent read, and the owner of every identifier is
// looked up on every page. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Fuzzing {

// Levels of the tree walked: deeper trees are hostile or broken.
inline constexpr int kMaxStructDepth = 64;
// Elements visited at most, and identifiers looked up per page, so that one
// run stays short.
inline constexpr std::size_t kMaxStructElements = 20000;
inline constexpr int kMaxLookedUpMCID = 256;
// Elements whose texts are extracted: each reads its pages' content anew.
inline constexpr std::size_t kMaxTextElements = 64;

inline void ReadElement(const cvrn::StructElem& element, const cvrn::StructTreeRoot& root, bool texts) {
    if (texts) (void)element.extractText(7);
    (void)element.getTag();
    (void)cvrn::StructElemResolver(element, root.getRoleMap()).getTag();
    (void)element.getType();
    (void)element.getLang();
    (void)element.getAlternativeText();
    (void)element.getActualText();
    (void)element.getBoundingBox();
    (void)element.getMarkedContentId();
    (void)element.getContentType();
    (void)element.getParent();
    (void)element.getPage();
}

inline int FuzzCvrnStruct(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(input.Get(), CTextString(), false)) return 0;
    cvrn::Result<cvrn::StructTreeRoot> read = cvrn::StructTreeRoot::read(document);
    if (read.ok()) {
        const cvrn::StructTreeRoot root = read.value();
        // Kids may be shared or looping: each dictionary is visited once.
        std::unordered_set<const CObject*> visited;
        std::vector<std::pair<cvrn::StructElem, int>> pending;
        for (cvrn::StructElem& kid : root.getChildren()) pending.emplace_back(std::move(kid), 1);
        while (!pending.empty() && visited.size() < kMaxStructElements) {
            auto [element, depth] = std::move(pending.back());
            pending.pop_back();
            if (!visited.insert(element.dictionary().ptr().Get()).second) continue;
            ReadElement(element, root, visited.size() <= kMaxTextElements);
            if (depth == kMaxStructDepth) continue;
            for (cvrn::StructElem& kid : element.getChildren())
                pending.emplace_back(std::move(kid), depth + 1);
        }
        for (int position = 1; position <= document.GetPageCount(); ++position) {
            const CPage page = document.GetPage(position);
            for (int mcid = 0; mcid < kMaxLookedUpMCID; ++mcid) (void)root.find(page, mcid);
        }
    }
    (void)cvrn::isDeclaredAsAccessible(document);
    document.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
