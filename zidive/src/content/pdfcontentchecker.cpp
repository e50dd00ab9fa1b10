// Whether content paints anything: the check that decides if an annotation's
// appearance is worth drawing into page content.
#include "content/pdfpagechecks.h"

namespace PDF {

CScanner::TToken CContentChecker::GetNextOperator() {
    if (m_bEmpty) return CContentParser::GetNextOperator();
    EmptyStack();
    return CScanner::eTokenEOF;
}

}  // namespace PDF
