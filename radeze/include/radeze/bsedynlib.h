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

#include <string_view>
#include <type_traits>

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
    // GetSymbolAddress of a symbol the caller cannot do without: its absence
    // is logged to the logger as "<library> has no <name>".
    void* GetRequiredSymbol(const char* library, const char* name, std::string_view logger) const;
    // Unloads the library; harmless when none is loaded.
    void Unload();

private:
    CBasicString<unsigned short> m_errorText;  // empty unless loading failed
    void* m_pHandle = nullptr;
};

// The functions a caller takes from a system library that it loads by its
// soname on their first use instead of linking it, so that processes that
// never call them do not load the library at start. Table holds a pointer per
// function, named as the function, and its static Find(table, find) calls
// find(member, "name") for each; it names the library as kLibrary and the
// logger of failures as kLogger. CVRN_LOADED_FUNCTION_TABLE declares one.
//
// The table is made once per process on the first call and never destroyed:
// the library then stays loaded until the process ends, and one that the
// host loaded itself is the same one. Null when the library cannot be loaded
// or lacks one of the functions, which the log says once.
template <class Table>
const Table* LoadedFunctions() {
    struct CLoaded {
        CLoaded() : library(new CDynamicLibrary(Table::kLibrary)) {
            if (!library->IsValid()) return;
            bool complete = true;
            Table::Find(table, [&](auto& address, const char* name) {
                void* found = library->GetRequiredSymbol(Table::kLibrary, name, Table::kLogger);
                address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(found);
                complete = complete && found != nullptr;
            });
            if (complete) result = &table;
        }
        CObjectPtr<CDynamicLibrary> library;
        Table table;
        const Table* result = nullptr;
    };
    static const CLoaded* const loaded = new CLoaded();
    return loaded->result;
}

}  // namespace ZAZ

// Declares Name, a table of LoadedFunctions for the library of soname library
// whose failures go to logger, with the functions that FUNCTIONS(F) lists as
// F(name) each.
#define CVRN_LOADED_FUNCTION_TABLE(Name, library, logger, FUNCTIONS) \
    struct Name {                                                    \
        static constexpr const char* kLibrary = library;             \
        static constexpr std::string_view kLogger = logger;          \
        FUNCTIONS(CVRN_LOADED_FUNCTION_)                             \
        template <class F>                                           \
        static void Find(Name& table, F find) {                      \
            FUNCTIONS(CVRN_FIND_LOADED_FUNCTION_)                    \
        }                                                            \
    }
#define CVRN_LOADED_FUNCTION_(name) decltype(&::name) name = nullptr;
#define CVRN_FIND_LOADED_FUNCTION_(name) find(table.name, #name);
