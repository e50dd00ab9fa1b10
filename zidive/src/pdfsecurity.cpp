/*
 * Supplies the factory for security handlers, which yields a null handler for whatever file it is
 * given.
 */
#include "zidive/pdfsecurity.h"

namespace PDF {

CSecurityHandler* CSecurityHandler::CreateHandler(CFile*) {
    return nullptr;
}

}  // namespace PDF
