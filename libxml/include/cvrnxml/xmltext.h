// Text nodes; a CDATA section is no CText.
#pragma once

#include "cvrnxml/xmlnode.h"

namespace XML {

class CText : public CNode {
public:
    explicit CText(void* node) : CNode(node) {}

    static CText* TextFromHandle(void* node);

    int Accept(IVisitor& visitor) override;
    // Empty or only spaces, tabs, carriage returns and line feeds.
    bool IsElementContentWhitespace() const;
};

}  // namespace XML
