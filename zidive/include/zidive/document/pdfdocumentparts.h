// Read access to the document parts of PDF 2.0 files (the catalog's
// "DPartRoot"): the root's record level and node names, and for each node its
// first and last pages, its metadata dictionary and its children, loaded on
// first request. Nothing here writes document parts.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;

class CDPart : public CSemanticObject {
public:
    CDPart() = default;

    using CSemanticObject::Load;
    // Keeps the node dictionary and its "Start", "End" and "DPM" entries;
    // the document is lent and must outlive the node. Loading leaves the node
    // unmodified.
    virtual bool Load(PDF::CObject* node, CDocument* document);

    // The nodes of "DParts", read on the first call. A child whose dictionary
    // is this node's or an ancestor's is left out, as is one that does not
    // load (both logged), so that the tree of children is finite.
    const ZAZ::CIObjectArray& GetChildren() const;
    // The page numbers of "Start" and "End" in the document's page tree; 0
    // when the entry names no page of it.
    int GetStartPageNumber() const { return PageNumber(m_pStart); }
    int GetEndPageNumber() const { return PageNumber(m_pEnd); }
    const CObjectPtr& GetStart() const { return m_pStart; }
    const CObjectPtr& GetEnd() const { return m_pEnd; }
    const CObjectPtr& GetDPM() const { return m_pDPM; }

private:
    int PageNumber(const CObjectPtr& page) const;
    bool IsOwnOrAncestorDictionary(const CObject* dictionary) const;
    void LoadChildren();

    bool m_bChildrenLoaded = false;
    ZAZ::CIObjectArray m_aChildren;
    CObjectPtr m_pStart;
    CObjectPtr m_pEnd;
    CObjectPtr m_pDPM;
    CDocument* m_pDocument = nullptr;
    // The node whose "DParts" named this one; null for the root. Parents own
    // their children, so it outlives this node.
    const CDPart* m_pParent = nullptr;
};

class CDPartRoot : public CDPart {
public:
    CDPartRoot() = default;

    using CDPart::Load;
    // Loads the "DPartRoot" dictionary: its "DPartRootNode" as the node part,
    // its record level and its node names. False without dictionary, node or
    // document.
    bool Load(PDF::CObject* root, CDocument* document) override;

    int GetRecordLevel() const { return m_nRecordLevel; }
    const ZAZ::CStringArray<unsigned short*>& GetNodeNames() const { return m_aNodeNames; }

private:
    CObjectPtr m_pRootDict;
    int m_nRecordLevel = 0;
    ZAZ::CStringArray<unsigned short*> m_aNodeNames;
};

}  // namespace PDF
