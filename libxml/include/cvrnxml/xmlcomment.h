// Comments.
#pragma once

#include "cvrnxml/xmlnode.h"

namespace XML {

// Gives comment nodes their own wrapper type and visitor dispatch, adding no state to CNode.
class CComment : public CNode {
public:
    explicit CComment(void* node) : CNode(node) {}

    static CComment* CommentFromHandle(void* node);

    int Accept(IVisitor& visitor) override;
};

}  // namespace XML
