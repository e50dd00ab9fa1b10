// The adapters the document made for one form XObject met in content, one
// per painting context that differs on what the form's content depends on.
//
// The adapters are kept in the order made, and the first whose context
// agrees is the one given again. They are found through an index: for each
// context dependency (and whether the adapters take knockout from their
// parent) a hash of the recorded state's values on those parameters, so a
// lookup costs a hash per dependency and a comparison per candidate, however
// many contexts the form was painted in. A form painted under ever new fill
// colours before its content is read keeps one adapter per colour, each
// found in constant time.
//
// The variants keep one reference on each adapter; one thread at a time.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "zidive/pdfdoc/pdfdocform.h"

namespace PDFDOC {

class CFormVariants {
public:
    // The first adapter made whose initial state agrees with state on every
    // parameter of its context dependency and, when it takes knockout from
    // its parent, whose parent knockout is parentKnockout; null for none.
    CForm* Find(const CGraphicsState& state, bool parentKnockout) const;
    // Appends form, counted.
    void Add(CForm* form);
    // Moves form, indexed under the dependency old, to the one it has now;
    // nothing for a form not kept here.
    void Reindex(const CForm& form, CGraphicsState::TParam old);
    // Every adapter forgets the document, which is going.
    void ForgetDocument();
    int GetCount() const { return static_cast<int>(m_forms.size()); }

private:
    // The adapters of one dependency, by the hash of their key.
    struct CIndex {
        CGraphicsState::TParam mask;
        bool knockoutDependent;
        std::unordered_multimap<std::size_t, std::size_t> positions;
    };

    static std::size_t KeyOf(const CIndex& index, const CGraphicsState& state, bool parentKnockout);
    static bool Matches(const CForm& form, const CGraphicsState& state, bool parentKnockout);
    void Insert(std::size_t position);

    std::vector<ZAZ::CObjectPtr<CForm> > m_forms;
    // Few: one per dependency the form's adapters have had.
    std::vector<CIndex> m_indexes;
};

}  // namespace PDFDOC
