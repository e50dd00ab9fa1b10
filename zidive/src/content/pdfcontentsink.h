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
#pragma once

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

private:
    ZAZ::CObjectPtr<DOC::IContentStream> m_pStream;
    ZAZ::CObjectPtr<CElementState> m_pRoot;
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > m_pGenerator;
    ZAZ::CObjectPtr<CElementState> m_pCurrent;
};

}  // namespace PDF::Edit
