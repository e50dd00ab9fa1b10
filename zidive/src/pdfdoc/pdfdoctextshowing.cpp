// The text operators of the adapter's content interpreter; not interpreted
// yet: each reports itself and stops the pass.
#include "pdfdoc/pdfdocinterpreter.h"

namespace PDFDOC {

int CContentStreamParser::TextState(TToken token) {
    return StandIn(token);
}

int CContentStreamParser::TextPositioning(TToken token) {
    return StandIn(token);
}

int CContentStreamParser::TextShowing(TToken token) {
    return StandIn(token);
}

}  // namespace PDFDOC
