// Processing instructions.
#pragma once

#include "cvrnxml/xmlnode.h"

namespace XML {

// Declares the CNode wrapper for processing instructions, overriding Accept so that a visitor can
// be handed this type.
class CProcessingInstruction : public CNode {
public:
    explicit CProcessingInstruction(void* node) : CNode(node) {}

    static CProcessingInstruction* ProcessingInstructionFromHandle(void* node);

    int Accept(IVisitor& visitor) override;
};

}  // namespace XML
