// Visitors over the XML node classes and the depth-first traversal that XML
// readers derive from.
//
// A visit returns the number of tree levels to leave: 0 goes on; N > 0 from
// a child's visit skips that child's remaining siblings and makes the
// enclosing visit return N - 1. The traversal recurses once per tree level
// and holds no reference of its own on the node being visited.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"

namespace XML {

class CAttr;
class CCData;
class CComment;
class CDocument;
class CDocumentFragment;
class CElement;
class CNode;
class CProcessingInstruction;
class CText;

class IVisitor {
public:
    virtual ~IVisitor() = default;
    virtual int Visit(CNode& node) = 0;
    virtual int Visit(CAttr& attribute) = 0;
    virtual int Visit(CDocument& document) = 0;
    virtual int Visit(CDocumentFragment& fragment) = 0;
    virtual int Visit(CElement& element) = 0;
    virtual int Visit(CProcessingInstruction& instruction) = 0;
    virtual int Visit(CText& text) = 0;
    virtual int Visit(CCData& cdata) = 0;
    virtual int Visit(CComment& comment) = 0;
};

// Visits attributes before children, every node in document order.
class CTraverser : public IVisitor {
public:
    int Traverse(CNode& node);

    int Visit(CNode& node) override { return VisitNode(node); }
    int Visit(CAttr& attribute) override;
    int Visit(CDocument& document) override;
    int Visit(CDocumentFragment& fragment) override;
    int Visit(CElement& element) override;
    int Visit(CProcessingInstruction& instruction) override;
    int Visit(CText& text) override;
    int Visit(CCData& cdata) override;
    int Visit(CComment& comment) override;

    // The loop over the node's children shared by all visits.
    int VisitNode(CNode& node);
};

// Drops namespace declarations that repeat a URI already declared further up:
// elements and attributes move to the outer declaration. Start it on an
// element or a document; every visit answers 0.
class CNamespaceNormalizer : public CTraverser {
public:
    using CTraverser::Visit;
    int Visit(CElement& element) override;
    int Visit(CAttr& attribute) override;

private:
    // URI text (UTF-16) -> the declaration that first declared it on the path.
    ZAZ::CIObjectMap<unsigned short*> m_scope;
    // Declarations that attributes still need.
    ZAZ::CBasicPtrSet m_used;
};

}  // namespace XML
