// Document fragments, whose children move as a whole when they are linked.
#pragma once

#include "cvrnxml/xmlnode.h"

namespace XML {

class CDocumentFragment : public CNode {
public:
    explicit CDocumentFragment(void* node) : CNode(node) {}

    static CDocumentFragment* DocumentFragmentFromHandle(void* node);

    int Accept(IVisitor& visitor) override;
};

}  // namespace XML
