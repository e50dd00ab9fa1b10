// Writes content elements back into a content stream as format-neutral
// operators with as few save/restore levels as their states allow: the
// states already established stay open as nested save levels, and each new
// element keeps the open levels it shares from the outside (the same state,
// or an equal one from another extraction or document), closes the others
// and opens its remaining states. Levels are copies of the element states
// that share their paths and fonts.
//
// An owner that writes operators of its own between elements calls End
// (false) first, so that the elements' levels are closed; the destructor
// writes nothing. A sink without a generator ignores everything. One thread
// at a time.
//
// Each open level remembers the element state it was opened for or last
// matched, so that an element is matched from its own end up to the first
// state a level stands for, not along its whole chain: the elements of a
// page that concatenates thousands of matrices without saving are then
// written in time linear in the page.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zidive/content/pdfelement.h"

namespace PDF::Edit {

class CContent : public ZAZ::CObject, public DOC::IGenerator<ZAZ::CObjectPtr<CElement> > {
public:
    explicit CContent(DOC::IContentStream* stream);

    // False, keeping the first, when a generator is set already.
    bool SetGenerator(DOC::IGenerator<DOC::COperator>* generator);
    void Append(ZAZ::CObjectPtr<CElement> element) override;
    // Closes every open level; with release, lets the generator go. False
    // without a generator.
    bool End(bool release);

    DOC::IContentStream* GetContentStream() const { return m_pStream; }
    // Element states that the matching of appended elements has looked at.
    long long GetVisitedStateCount() const { return m_nVisited; }

private:
    struct TLevel {
        CElementState* level;                   // held through the current level
        ZAZ::CObjectPtr<CElementState> source;  // held, so that its address stays its own
    };
    // The open levels from the root to the current one (after a change to
    // any state, none stands for an element state any more).
    void OpenRoot();
    void Stand(std::size_t depth, const CElementState* source);
    void CloseBelow(std::size_t depth);

    ZAZ::CObjectPtr<DOC::IContentStream> m_pStream;
    ZAZ::CObjectPtr<CElementState> m_pRoot;
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > m_pGenerator;
    ZAZ::CObjectPtr<CElementState> m_pCurrent;
    std::vector<TLevel> m_levels;
    std::unordered_map<const CElementState*, std::size_t> m_depthOf;  // by source
    std::uint64_t m_nEpoch = 0;
    long long m_nVisited = 0;
};

}  // namespace PDF::Edit
