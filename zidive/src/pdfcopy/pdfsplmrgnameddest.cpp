// The named destinations of a merge: with kCopyNamedDestinations, those of
// an input whose page is in the copied range enter the output's Dests tree,
// and references by name keep naming them (PlaceNamed in pdfsplmrgdest.cpp).
// A reference whose named destination never reaches the output keeps its
// name, which the output then does not define.
#include <unordered_set>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// A dictionary value stands for its D.
CObjectPtr DestinationValue(const CObjectPtr& value) {
    return IsDictionary(value) ? Entry(value, "D") : value;
}

}  // namespace

bool CSplMrgCopier::OnCopyNamedDestinations(int first, int last) {
    if ((m_nFlags & kCopyNamedDestinations) == 0 || !BindDocuments()) return true;
    const CObjectPtr catalog = GetInputDocument()->GetCatalog();
    // The catalog's Dests has name keys; they enter the tree as strings of
    // the same bytes.
    if (const CObjectPtr dests = Entry(catalog, "Dests"); IsDictionary(dests)) {
        for (int position = dests->GetBegin(); position != dests->GetEnd();
             position = dests->GetNext(position)) {
            const char* key = dests->GetKey(position);
            if (key == nullptr) continue;
            OnDestsName(first, last, DestinationValue(dests->GetValue(position)),
                        CObjectPtr(new CStringObject(CString(key))));
        }
    }
    OnCopyDestsNameTree(first, last, Entry(Entry(catalog, "Names"), "Dests"));
    return true;
}

// Walked with a stack of its own, so that a deep tree costs no recursion;
// a numbered node is entered once, so a kid naming an ancestor ends there,
// and nodes deeper than the name-tree readers go are left out.
bool CSplMrgCopier::OnCopyDestsNameTree(int first, int last, const CObjectPtr& node) {
    struct CPending {
        CObjectPtr node;
        int depth;
    };
    std::vector<CPending> pending{{node, 0}};
    std::unordered_set<const CObject*> entered;
    bool usable = true;
    while (!pending.empty()) {
        const CPending current = std::move(pending.back());
        pending.pop_back();
        const CObjectPtr& tree = current.node;
        if (!IsDictionary(tree) || current.depth > kMaxNameTreeDepth ||
            (tree->IsReference() && !entered.insert(tree.Get()).second)) {
            usable = false;
            continue;
        }
        if (const CObjectPtr names = Entry(tree, "Names"); IsArray(names)) {
            for (int index = 0; index < names->GetSize(); index += 2)
                usable = OnDestsName(first, last, DestinationValue(names->GetAt(index + 1)),
                                     names->GetAt(index)) &&
                         usable;
            continue;
        }
        const CObjectPtr kids = Entry(tree, "Kids");
        if (!IsArray(kids)) {
            usable = false;
            continue;
        }
        // Pushed last to first, so that kids are walked in order.
        for (int index = kids->GetSize() - 1; index >= 0; --index)
            pending.push_back({kids->GetAt(index), current.depth + 1});
    }
    return usable;
}

// The range's output pages are the locked ones: the page-range set-up locks
// each before named destinations are copied.
bool CSplMrgCopier::OnDestsName(int, int, const CObjectPtr& value, const CObjectPtr& key) {
    if (key == nullptr || !key->IsString() || !IsArray(value)) return false;
    const CObjectPtr page = DestinationPage(GetInputDocument(), value);
    if (page == nullptr || !page->IsReference() || page->GetObjNumber() <= 0) return false;
    const CObjectPtr output = m_pOutput->GetOutputObject(m_pInput, page->GetObjNumber());
    if (output != nullptr && output->IsLocked())
        m_pSplMrgOutput->GetDestinationManager().CopyNamedDest(key->GetStringValue(), value, output, this);
    return true;
}

}  // namespace PDF
