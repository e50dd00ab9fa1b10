/*
 * Gives document fragments their type-checked wrapper lookup and visitor dispatch; other node
 * types answer none from the lookup.
 */
#include "cvrnxml/xmldocumentfragment.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

CDocumentFragment* CDocumentFragment::DocumentFragmentFromHandle(void* node) {
    return dynamic_cast<CDocumentFragment*>(NodeFromHandle(node));
}

int CDocumentFragment::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

}  // namespace XML
