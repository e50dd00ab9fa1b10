/*
 * Walks an element's attributes along libxml2's next and prev links and hands out the wrapper of
 * the one it stops at. The namespace searches step to the neighbour first and then ask each
 * wrapper's _HasNamespace, so they also make wrappers for the attributes they pass over.
 */
#include "cvrnxml/xmlattr.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

namespace {

xmlAttrPtr AttributeOf(const CAttr* attribute) {
    return reinterpret_cast<xmlAttrPtr>(NodeOf(attribute));
}

// Tests start as well, so callers pass the neighbour, not the attribute they stand on.
template <class TStep>
CAttr* FindAttribute(xmlAttrPtr start, TStep step, const CUri* uri) {
    for (xmlAttrPtr attribute = start; attribute != nullptr; attribute = step(attribute)) {
        CAttr* wrapper = CAttr::AttrFromHandle(attribute);
        if (wrapper->_HasNamespace(uri)) return wrapper;
    }
    return nullptr;
}

xmlAttrPtr Next(xmlAttrPtr attribute) {
    return attribute->next;
}
xmlAttrPtr Previous(xmlAttrPtr attribute) {
    return attribute->prev;
}

}  // namespace

// The dynamic_cast answers none when the handle's wrapper is of another node type.
CAttr* CAttr::AttrFromHandle(void* attribute) {
    return dynamic_cast<CAttr*>(NodeFromHandle(attribute));
}

int CAttr::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

CElement* CAttr::_GetOwnerElement() const {
    return CElement::ElementFromHandle(AttributeOf(this)->parent);
}

CAttr* CAttr::_GetNextAttribute() const {
    return AttrFromHandle(AttributeOf(this)->next);
}

CAttr* CAttr::_GetPreviousAttribute() const {
    return AttrFromHandle(AttributeOf(this)->prev);
}

CAttr* CAttr::_GetNextAttribute(const CUri* uri) const {
    const xmlAttrPtr next = AttributeOf(this)->next;
    return next != nullptr ? FindAttribute(next, Next, uri) : nullptr;
}

CAttr* CAttr::_GetPreviousAttribute(const CUri* uri) const {
    const xmlAttrPtr previous = AttributeOf(this)->prev;
    return previous != nullptr ? FindAttribute(previous, Previous, uri) : nullptr;
}

}  // namespace XML
