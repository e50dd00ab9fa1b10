// The tree-reading path that pdftrees_fuzzer feeds: the input opened as a PDF
// file, then the catalog's Dests and PageLabels and every entry of its Names
// dictionary searched as name and number trees, loaded into an output name
// tree, enlarged by keys cut from the input (enough that the written tree
// needs intermediate nodes), written back into the file (which, opened for
// reading only, keeps the written nodes in memory) and searched again.
// Anything the sanitizers see aborts.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// Keys added to each tree: more than two leaves of the written tree hold, so
// that the root gets intermediate nodes below it.
constexpr int kFuzzedKeys = 150;
// The longest key cut from the input.
constexpr std::size_t kFuzzedKeyLength = 8;

// Keys from the input bytes at every offset, the same key taking a numbered
// suffix, so that inputs steer the order and the collisions of keys.
inline void AddKeys(COutputNameTree& tree, const std::uint8_t* data, std::size_t size) {
    for (int index = 0; index < kFuzzedKeys; ++index) {
        const std::size_t offset = size != 0 ? static_cast<std::size_t>(index) % size : 0;
        const std::size_t length = std::min(kFuzzedKeyLength, size - offset);
        CString bytes;
        bytes.Copy(data + offset, length);
        CTextString key(std::move(bytes));
        const CObjectPtr value = new CIntegerObject(index);
        tree.AddEntry2(key, value.Get());
    }
}

inline void SearchTree(const CObjectPtr& root) {
    CNameTree(root).Lookup(CString("a"));
    const CNumberTree numbers(root);
    int foundKey = 0;
    for (const int key : {INT_MIN, -1, 0, 1, 10, INT_MAX}) numbers.Lookup(key, foundKey);
}

inline int FuzzPDFTrees(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false)) return 0;
    const CObjectPtr catalog = file.GetRoot();
    if (catalog == nullptr) return 0;
    std::vector<CObjectPtr> roots = {catalog->GetEntry("Dests"), catalog->GetEntry("PageLabels")};
    if (const CObjectPtr names = catalog->GetEntry("Names"); names != nullptr) {
        for (int p = names->GetBegin(); p != names->GetEnd(); p = names->GetNext(p))
            roots.push_back(names->GetValue(p));
    }
    CDocument document(&file);
    for (const CObjectPtr& root : roots) {
        SearchTree(root);
        ZAZ::CObjectPtr<COutputNameTree> tree = new COutputNameTree();
        tree->Load(root);
        AddKeys(*tree, data, size);
        SearchTree(tree->Store(&document));
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
