/*
 * Gives CDATA sections their wrapper lookup, their visitor dispatch and a whitespace test.
 */
#include "cvrnxml/xmlcdata.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

CCData* CCData::CDataFromHandle(void* node) {
    return dynamic_cast<CCData*>(NodeFromHandle(node));
}

int CCData::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

// An invalid wrapper answers false, while a section without content counts as blank.
bool CCData::IsElementContentWhitespace() const {
    return IsValid() && LibXml2().xmlIsBlankNode(NodeOf(this)) != 0;
}

}  // namespace XML
