// A property of an RDF resource: a predicate URI and an object node.
#pragma once

#include "cvrnxml/xmluri.h"
#include "cvrnxmp/rdfnode.h"

namespace RDF {

class CProperty : public ZAZ::CObject {
public:
    // Stores the object's object node; without object the property is not
    // valid.
    CProperty(XML::CUri* predicate, CNode* object);
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    bool OnIsValid() const override { return m_pPredicate != nullptr && m_pObject != nullptr; }
    void Accept(IVisitor& visitor) { visitor.Visit(*this); }

    XML::CUri* _GetPredicate() const { return m_pPredicate; }
    // The literal or the resource.
    CNode* _GetObject() const { return m_pObject->GetNode(); }
    // Replaces the object (none changes nothing); returns object.
    CNode* _SetObject(CNode* object);

    XML::CUri* GetPredicate() const { return IsValid() ? _GetPredicate() : nullptr; }
    CNode* GetObject() const { return IsValid() ? _GetObject() : nullptr; }

private:
    ZAZ::CObjectPtr<XML::CUri> m_pPredicate;
    ZAZ::CObjectPtr<IObjectNode> m_pObject;
};

}  // namespace RDF
