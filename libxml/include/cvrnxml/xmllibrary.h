// The XML module: started once, at the first XML document.
#pragma once

#include "radeze/bselibrary.h"

namespace XML {

class CLibraryHandle : public ZAZ::CLibraryHandle {
public:
    CLibraryHandle() : ZAZ::CLibraryHandle(Initialize, Destroy) {}

    // Loads libxml2, checks its version and hooks the wrappers into node
    // deregistration; false when libxml2 cannot be loaded.
    static bool Initialize();
    // Nothing: the module stays started while the process runs.
    static void Destroy() {}

    // Starts the module when not started yet; whether it is started.
    static bool EnsureStarted();
};

}  // namespace XML
