#include "libxml2api.h"

#include <string>

#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"

namespace XML {

namespace {

// The libxml2 the wrappers were built against.
constexpr const char* kLibXml2Name = CVRN_LIBXML2_SONAME;

// The table of a loaded libxml2; complete, or else the library was not found
// or lacks a name.
class CLoadedLibXml2 {
public:
    CLoadedLibXml2() : m_library(new ZAZ::CDynamicLibrary(kLibXml2Name)) {
        if (!m_library->IsValid()) return;
        m_complete = true;
#define CVRN_LIBXML2_FIND(name) Find(m_table.name, #name);
        CVRN_LIBXML2_FUNCTIONS(CVRN_LIBXML2_FIND)
#undef CVRN_LIBXML2_FIND
        FindGlobal(m_table.free, "xmlFree");
        FindGlobal(m_table.mallocAtomic, "xmlMallocAtomic");
        FindGlobal(m_table.deregisterNodeDefaultValue, "xmlDeregisterNodeDefaultValue");
    }

    bool IsComplete() const {
        return m_complete;
    }
    const CLibXml2& GetTable() const {
        return m_table;
    }

private:
    template <class T>
    void Find(T& address, const char* name) {
        address = reinterpret_cast<T>(m_library->GetSymbolAddress(name));
        if (address != nullptr) return;
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxml, "{} has no {}", kLibXml2Name, name);
        m_complete = false;
    }

    // A global kept per thread is reached through the function of its name
    // with two underscores in front.
    template <class T, bool kPerThread>
    void FindGlobal(CXmlGlobal<T, kPerThread>& global, const char* name) {
        if constexpr (kPerThread) {
            Find(global.address, (std::string("__") + name).c_str());
        } else {
            Find(global.address, name);
        }
    }

    ZAZ::CObjectPtr<ZAZ::CDynamicLibrary> m_library;
    CLibXml2 m_table;
    bool m_complete = false;
};

// Never destroyed: libxml2 stays loaded until the process ends, and the
// documents it made stay reachable.
const CLoadedLibXml2& Loaded() {
    static const CLoadedLibXml2* const loaded = new CLoadedLibXml2();
    return *loaded;
}

}  // namespace

bool LoadLibXml2() {
    return Loaded().IsComplete();
}

const CLibXml2& LibXml2() {
    return Loaded().GetTable();
}

}  // namespace XML
