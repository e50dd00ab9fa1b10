// The nodes of an RDF graph and the visitor over them.
//
// A graph holds its resources; a resource holds its properties; a property
// holds its predicate and its object. The object is a literal, which belongs
// to the property, or a resource, which the property reaches through the
// resource's CResourceRef: that small object points back without holding a
// reference, so only the graph keeps resources alive and nothing forms a
// cycle. Nodes keep a plain pointer to their graph and must not be used once
// the graph is gone. A graph and its nodes are used by one thread at a time.
#pragma once

#include "radeze/bseobject.h"

namespace RDF {

class CGraph;
class CNode;
class CPlainLiteral;
class CProperty;
class CResource;
class CTypedLiteral;

// Walks over a graph. Accept calls the visit of the node's own class only;
// the visitor decides where to go from there.
class IVisitor {
public:
    virtual void Visit(CGraph& graph) = 0;
    virtual void Visit(CPlainLiteral& literal) = 0;
    virtual void Visit(CTypedLiteral& literal) = 0;
    virtual void Visit(CProperty& property) = 0;
    virtual void Visit(CResource& resource) = 0;
    virtual ~IVisitor() = default;
};

// What a property holds as its object: a literal, or a resource's reference.
class IObjectNode : public virtual ZAZ::IObject {
public:
    // The literal or the resource the object stands for.
    virtual CNode* GetNode() = 0;

protected:
    ~IObjectNode() = default;
};

class CNode : public ZAZ::CObject {
public:
    explicit CNode(CGraph* graph) : m_pGraph(graph) {}
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    bool OnIsValid() const override { return m_pGraph != nullptr; }

    virtual void Accept(IVisitor& visitor) = 0;
    // What a property stores when this node becomes its object.
    virtual IObjectNode* GetObjectNode() = 0;

    CGraph* GetOwnerGraph() const { return m_pGraph; }

private:
    CGraph* m_pGraph;
};

}  // namespace RDF
