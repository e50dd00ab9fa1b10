// The structure tree of a document as the helper layer reads it, in the
// line forms that the peers' scripts under tests/data/cvrn print, and the
// ordered comparison of the two.
#pragma once

#include <cctype>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zidive/cvrn/cvrnstruct.h"

namespace cvrn::Testing {

// White space runs as one space, none at the ends.
inline std::string Normalised(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The elements below the root in tree order with their depth (0 for the
// root's kids), each once.
inline std::vector<std::pair<StructElem, int>> Elements(const StructTreeRoot& root) {
    std::vector<std::pair<StructElem, int>> elements;
    std::unordered_set<const PDF::CObject*> visited;
    std::vector<std::pair<StructElem, int>> pending;
    const auto push = [&](const std::vector<StructElem>& kids, int depth) {
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) pending.emplace_back(*kid, depth);
    };
    push(root.getChildren(), 0);
    while (!pending.empty()) {
        auto [element, depth] = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(derefRecursive(element.dictionary())->ptr().Get()).second) continue;
        push(element.getChildren(), depth + 1);
        elements.emplace_back(std::move(element), depth);
    }
    return elements;
}

// "depth<TAB>type<TAB>text" per element whose type, role map followed, is a
// standard one (poppler leaves the others out), the texts of extractText
// joined by spaces.
inline std::vector<std::string> Outline(const StructTreeRoot& root, int mode = 7) {
    std::vector<std::string> lines;
    for (const auto& [element, depth] : Elements(root)) {
        const std::string tag = StructElemResolver(element, root.getRoleMap()).getTag();
        if (names::predefinedTags.count(tag) == 0) continue;
        std::string text;
        for (const std::string& run : element.extractText(mode).value_or(std::vector<std::string>()))
            text += run + " ";
        lines.push_back(std::to_string(depth) + "\t" + tag + "\t" + Normalised(text));
    }
    return lines;
}

// "E depth tag page mcid" per element, as struct_walk.py prints it.
inline std::vector<std::string> Walk(const StructTreeRoot& root) {
    // A page knows its number once the document has handed it out.
    for (int page = 1; page <= root.document().GetPageCount(); ++page) (void)root.document().GetPage(page);
    std::vector<std::string> lines;
    for (const auto& [element, depth] : Elements(root)) {
        const Option<PDF::CPage> page = element.getPage();
        const Option<int> mcid = element.getMarkedContentId();
        lines.push_back("E " + std::to_string(depth) + " " + element.getTag() + " " +
                        (page ? std::to_string(page->GetPageNo()) : "-") + " " +
                        (mcid ? std::to_string(*mcid) : "-"));
    }
    return lines;
}

// The lines of a script's output, without the empty last one.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// How many lines of peer the layer's lines skip when they are found in
// peer in their order; -1 when one of them is not found.
inline int Skipped(const std::vector<std::string>& layer, const std::vector<std::string>& peer) {
    std::size_t at = 0;
    for (const std::string& line : layer) {
        while (at < peer.size() && peer[at] != line) ++at;
        if (at == peer.size()) return -1;
        ++at;
    }
    return static_cast<int>(peer.size() - layer.size());
}

}  // namespace cvrn::Testing
