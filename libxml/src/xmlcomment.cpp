/*
 * Gives comment nodes a type-checked wrapper lookup and double dispatch to the matching visitor
 * method.
 */
#include "cvrnxml/xmlcomment.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

CComment* CComment::CommentFromHandle(void* node) {
    return dynamic_cast<CComment*>(NodeFromHandle(node));
}

int CComment::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

}  // namespace XML
