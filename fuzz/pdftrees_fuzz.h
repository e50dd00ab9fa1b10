// The tree-reading path that pdftrees_fuzzer feeds: the input opened as a PDF
// file, then the catalog's Dests and PageLabels and every entry of its Names
// dictionary searched as name and number trees, loaded into an output name
// tree, written back into the file (which, opened for reading only, keeps the
// written nodes in memory) and searched again. Anything the sanitizers see
// aborts.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/pdfdocument.h"
#include "zidive/pdffile.h"
#include "zidive/pdfnametree.h"

namespace PDF::Fuzzing {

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
        SearchTree(tree->Store(&document));
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
