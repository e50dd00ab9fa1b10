// CDATA sections.
#pragma once

#include "cvrnxml/xmlnode.h"

namespace XML {

class CCData : public CNode {
public:
    explicit CCData(void* node) : CNode(node) {}

    static CCData* CDataFromHandle(void* node);

    int Accept(IVisitor& visitor) override;
    // Empty or only spaces, tabs, carriage returns and line feeds.
    bool IsElementContentWhitespace() const;
};

}  // namespace XML
