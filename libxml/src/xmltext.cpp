#include "cvrnxml/xmltext.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

CText* CText::TextFromHandle(void* node) {
    return dynamic_cast<CText*>(NodeFromHandle(node));
}

int CText::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

bool CText::IsElementContentWhitespace() const {
    return IsValid() && LibXml2().xmlIsBlankNode(NodeOf(this)) != 0;
}

}  // namespace XML
