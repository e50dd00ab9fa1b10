#include "cvrnxml/xmlprocessinginstruction.h"

#include "cvrnxml/xmltraverser.h"
#include "libxml2common.h"

namespace XML {

CProcessingInstruction* CProcessingInstruction::ProcessingInstructionFromHandle(void* node) {
    return dynamic_cast<CProcessingInstruction*>(NodeFromHandle(node));
}

int CProcessingInstruction::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

}  // namespace XML
