/*
 * Holds one statement's predicate and object, the object through its GetObjectNode(); setting a
 * null object changes nothing.
 */
#include "cvrnxmp/rdfproperty.h"

namespace RDF {

CProperty::CProperty(XML::CUri* predicate, CNode* object)
    : m_pPredicate(predicate), m_pObject(object != nullptr ? object->GetObjectNode() : nullptr) {}

CNode* CProperty::_SetObject(CNode* object) {
    if (object != nullptr) m_pObject = object->GetObjectNode();
    return object;
}

}  // namespace RDF
