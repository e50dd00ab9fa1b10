// Attributes: their owner element and neighbouring attributes.
#pragma once

#include "cvrnxml/xmlelement.h"

namespace XML {

class CAttr : public CNSNode {
public:
    explicit CAttr(void* attribute) : CNSNode(attribute) {}

    static CAttr* AttrFromHandle(void* attribute);

    int Accept(IVisitor& visitor) override;

    CElement* _GetOwnerElement() const;
    CAttr* _GetNextAttribute() const;
    CAttr* _GetPreviousAttribute() const;
    // The nearest following (preceding) attribute of that namespace.
    CAttr* _GetNextAttribute(const CUri* uri) const;
    CAttr* _GetPreviousAttribute(const CUri* uri) const;

    CElement* GetOwnerElement() const { return IsValid() ? _GetOwnerElement() : nullptr; }
    CAttr* GetNextAttribute() const { return IsValid() ? _GetNextAttribute() : nullptr; }
};

}  // namespace XML
