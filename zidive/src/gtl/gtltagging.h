// Tagging of generated content: the marked-content tagger of a page, which
// hands out the page's marked-content identifiers to every generator that
// writes on it and writes the marked-content operators, and the parent-tree
// tracker of an output document, which files the structure elements tagged
// on each page by their identifiers and builds the parent tree at the end.
//
// Sequences never nest: each tagging call first ends what is open. Used by
// one thread at a time, like the document.
#pragma once

#include <memory>
#include <unordered_map>

#include "radeze/bseobject.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/pdfcopy/pdfoutparenttree.h"

namespace PDF::GTL {

class CContentGenerator;

class CMCIDTagger : public ZAZ::CObject {
public:
    // The first identifier handed out is next.
    explicit CMCIDTagger(int next = 0) : m_nNextMCID(next) {}
    bool OnIsValid() const override { return true; }

    // Opens a sequence tagged tag whose properties are MCID and, for a
    // language neither null nor empty, Lang; the identifier is appended to
    // kids when they are given, and returned.
    int TagAs(CContentGenerator& generator, PDF::CObject* kids, const char* tag, const char* language);
    // BMC Artifact for an empty type, else BDC Artifact with Type.
    void TagAsArtifact(CContentGenerator& generator, const char* type);
    void TagAsPaginationArtifact(CContentGenerator& generator) { TagAsArtifact(generator, "Pagination"); }
    void TagAsLayoutArtifact(CContentGenerator& generator) { TagAsArtifact(generator, "Layout"); }
    void TagAsPageArtifact(CContentGenerator& generator) { TagAsArtifact(generator, "Page"); }
    void TagAsBackgroundArtifact(CContentGenerator& generator) { TagAsArtifact(generator, "Background"); }
    // Ends the open sequence (EMC); nothing when none is open.
    void StopTagging(CContentGenerator& generator);

    bool IsOpen() const { return m_bOpen; }
    int GetNextMCID() const { return m_nNextMCID; }

private:
    int m_nNextMCID;
    bool m_bOpen = false;
};

class CParentTreeTracker {
public:
    // The one tagger of page, made on first use to start one above the
    // highest identifier the page's content already holds (a copied page,
    // or one written through another handle), so identifiers stay unique
    // however many handles and generators write on the page.
    ZAZ::CObjectPtr<CMCIDTagger> GetTagger(PDF::CDocument& document, const PDF::CPage& page);

    // Files element under page at position mcid of the page's entry, holes
    // before it left null, so that the entry is indexed by identifier
    // whichever page the element names. Negative identifiers are ignored.
    void TrackStructureElement(const CObjectPtr& page, const CObjectPtr& element, int mcid);
    bool HasTrackedElements() const { return !m_pages.empty(); }
    // A parent tree of document's file (structure category) with an entry
    // per page of the document that has one, in page order from key 0;
    // each such page gets the key as StructParents. Pages no longer in the
    // document are left out.
    std::unique_ptr<COutParentTree> CreateParentTreeFromTrackedElements(PDF::CDocument& document);

private:
    struct TEntry {
        CObjectPtr page;  // keeps the key's object alive
        CObjectPtr elements;
    };
    // By the identity of the loaded page object.
    std::unordered_map<const PDF::CObject*, TEntry> m_pages;
    std::unordered_map<const PDF::CObject*, std::pair<CObjectPtr, ZAZ::CObjectPtr<CMCIDTagger>>> m_taggers;
};

}  // namespace PDF::GTL
