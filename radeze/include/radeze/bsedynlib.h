// A shared library of the system, loaded at run time by name.
//
// Loading runs the library's own initialisers inside this process, and the
// name goes unchanged to the system loader, whose search rules apply (a name
// without a slash is looked up in the loader's path). Use it only with names
// this library chooses itself, never with a name taken from a document or
// other outside input.
//
// A failed load leaves the object invalid and writes one error record to the
// "radeze" log (`Error loading "<name>": <reason>`); nothing is reported to an
// error context, so callers test IsValid and may try another name. The library
// unloads when its last reference is released.
#pragma once

#include "radeze/bsestring.h"
#include "radeze/bsethread.h"

namespace ZAZ {

class CDynamicLibrary : public CThreadSafeObject {
public:
    // Loads with lazy binding and local symbol scope.
    explicit CDynamicLibrary(const char* name);
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;
    ~CDynamicLibrary() override;

    // True while a library is loaded.
    bool OnIsValid() const override;
    // The symbol's address, null when the library lacks it or none is loaded.
    void* GetSymbolAddress(const char* name) const;
    // Unloads the library; harmless when none is loaded.
    void Unload();

private:
    CBasicString<unsigned short> m_errorText;  // empty unless loading failed
    void* m_pHandle = nullptr;
};

}  // namespace ZAZ
