// The role map of a structure tree in the C interface: a map from custom
// structure types to the types they stand for, walked by the positions of
// its dictionary and extended only in ways that keep every chain of
// mappings ending at a standard type.
#include <string>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_metadata.h"
#include "calvorin_gantrel_structure.h"
#include "calvorin_gantrel_text.h"
#include "zidive/object/pdfcontainers.h"

namespace {

constexpr CWideLiteral kUnknownTarget(
    "New tag definitions should map to a tag name that is either defined in the present RoleMap or in the "
    "PDF standard.");
constexpr CWideLiteral kReservedKey(
    "The reserved tags from the PDF standard are not allowed to be used as tag names in a RoleMap.");
constexpr CWideLiteral kCircular("Circular reference of tag names.");

using Units = std::optional<std::vector<unsigned short>>;

bool IsStandardType(const std::string& tag) {
    return cvrn::names::predefinedTags.count(tag) != 0;
}

// The name mapped under key: present tells whether key is one of the map's
// keys, name is empty when what it maps to is no name.
struct TMapping {
    bool present = false;
    cvrn::Option<std::string> name;
};

TMapping MappingOf(PDF::CObject& map, const std::string& key) {
    const int position = map.GetIndex(key.c_str());
    if (position < 0) return {};
    const cvrn::Option<cvrn::RcRawObject> value =
        cvrn::derefRecursive(cvrn::RcRawObject(map.GetValue(position)));
    const cvrn::Option<cvrn::RcRawName> name = value ? value->asName() : std::nullopt;
    return {true, name ? cvrn::Option<std::string>(name->value()) : std::nullopt};
}

// Step by step from value through the map: a chain reaching key would close
// a cycle. The map cannot hold longer chains than it has entries, so a walk
// longer than that has met a cycle of the map itself (a file's).
bool ClosesCycle(ZAZ::CLastErrorSetter& lastError, PDF::CObject& map, const std::string& key,
                 std::string value) {
    for (int step = 0; step <= map.GetSize(); ++step) {
        const TMapping next = MappingOf(map, value);
        if (!next.present) return false;
        if (!next.name) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return true;
        }
        if (*next.name == key) break;
        value = *next.name;
    }
    lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kCircular.units);
    return true;
}

// Enters key mapped to value (both UTF-8) after the checks that keep the
// map sound.
bool Insert(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_RoleMap* map, const std::string& key,
            const std::string& value) {
    PDF::CObject& dictionary = *map->m_pMap;
    if (!IsStandardType(value) && !MappingOf(dictionary, value).present)
        return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kUnknownTarget.units);
    if (IsStandardType(key)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kReservedKey.units);
    if (ClosesCycle(lastError, dictionary, key, value)) return false;
    dictionary.AddEntry(key.c_str(), PDF::CObjectPtr(new PDF::CNameObject(value.c_str())));
    return true;
}

// A usable map of a created document: code 2, else 3, otherwise.
bool IsChangeable(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_RoleMap* map) {
    if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    return IsWritable(map->m_pDocument) || Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
}

bool Set(TQlxPdfStructure_RoleMap* map, const std::optional<std::string>& key,
         const std::optional<std::string>& value) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsChangeable(lastError, map)) return false;
    if (!key || !value || *key == *value) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return Insert(lastError, map, *key, *value);
}

bool SetValue(TQlxPdfStructure_RoleMap* map, int position, const std::optional<std::string>& value) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsChangeable(lastError, map)) return false;
    const char* key = map->m_pMap->GetKey(position);
    if (key == nullptr || map->m_pMap->GetValue(position) == nullptr)
        return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    const std::string keyText(key);
    if (!value || keyText == *value) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return Insert(lastError, map, keyText, *value);
}

// Runs walk over the dictionary of a usable map; -1 with code 2 otherwise.
template <class F>
int Walk(TQlxPdfStructure_RoleMap* map, F walk) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(map)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return -1;
    }
    return walk(*map->m_pMap);
}

int Find(TQlxPdfStructure_RoleMap* map, const std::optional<std::string>& key, bool given) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(map)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return -1;
    }
    if (!given) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return -1;
    }
    const int position = key ? map->m_pMap->GetIndex(key->c_str()) : -1;
    if (position < 0) lastError = Failure(QLX_ERROR_NOT_FOUND);
    return position;
}

// The UTF-16 text of the key at position; none, with code 2 or 5 in
// lastError, without one there (also none, code 0, for a key that is not
// UTF-8).
Units KeyText(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_RoleMap* map, int position) {
    if (!IsUsableHandle(map)) return Refused<Units>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const char* key = map->m_pMap->GetKey(position);
    if (key == nullptr || map->m_pMap->GetValue(position) == nullptr)
        return Refused<Units>(lastError, QLX_ERROR_NOT_FOUND);
    return Utf16Of(key);
}

// The same for the value, which must be a name (code 2 otherwise).
Units ValueText(ZAZ::CLastErrorSetter& lastError, TQlxPdfStructure_RoleMap* map, int position) {
    if (!IsUsableHandle(map)) return Refused<Units>(lastError, QLX_ERROR_ILLEGAL_STATE);
    const PDF::CObjectPtr stored = map->m_pMap->GetValue(position);
    if (map->m_pMap->GetKey(position) == nullptr || stored == nullptr)
        return Refused<Units>(lastError, QLX_ERROR_NOT_FOUND);
    const cvrn::Option<cvrn::RcRawObject> value = cvrn::derefRecursive(cvrn::RcRawObject(stored));
    const cvrn::Option<cvrn::RcRawName> name = value ? value->asName() : std::nullopt;
    if (!name) return Refused<Units>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return Utf16Of(name->value());
}

}  // namespace

QLX_EXPORT TQlxPdfStructure_RoleMap* QlxPdfStructure_Tree_GetRoleMap(TQlxPdfStructure_Tree* tree) {
    return Barrier([&]() -> TQlxPdfStructure_RoleMap* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(tree))
            return Refused<TQlxPdfStructure_RoleMap*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        cvrn::StructTreeRoot& root = *tree->m_root;
        const cvrn::Option<cvrn::RcRawDictionary> found =
            IsWritable(tree->m_pDocument) ? root.getOrCreateRoleMap() : root.getRoleMap();
        const cvrn::Option<cvrn::RcRawObject> map = found ? cvrn::derefRecursive(*found) : std::nullopt;
        if (!map || !map->isDictionary())
            return Refused<TQlxPdfStructure_RoleMap*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlxPdfStructure_RoleMap(tree->m_pDocument, map->ptr()));
    });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetCount(TQlxPdfStructure_RoleMap* map) {
    return Barrier(
        [&]() -> int { return Walk(map, [](PDF::CObject& dictionary) { return dictionary.GetSize(); }); });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetSize(TQlxPdfStructure_RoleMap* map) {
    return Barrier([&]() -> int { return QlxPdfStructure_RoleMap_GetCount(map); });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetBegin(TQlxPdfStructure_RoleMap* map) {
    return Barrier(
        [&]() -> int { return Walk(map, [](PDF::CObject& dictionary) { return dictionary.GetBegin(); }); });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetEnd(TQlxPdfStructure_RoleMap* map) {
    return Barrier(
        [&]() -> int { return Walk(map, [](PDF::CObject& dictionary) { return dictionary.GetEnd(); }); });
}

// Any position below 0 gives the begin position, any at or past the end the
// end.
QLX_EXPORT int QlxPdfStructure_RoleMap_GetNext(TQlxPdfStructure_RoleMap* map, int position) {
    return Barrier([&]() -> int {
        return Walk(map, [position](PDF::CObject& dictionary) {
            return position >= dictionary.GetEnd() ? dictionary.GetEnd() : dictionary.GetNext(position);
        });
    });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetA(TQlxPdfStructure_RoleMap* map, const char* key) {
    return Barrier([&]() -> int { return Find(map, Utf8OfLocale(key), key != nullptr); });
}

QLX_EXPORT int QlxPdfStructure_RoleMap_GetW(TQlxPdfStructure_RoleMap* map, const unsigned short* key) {
    return Barrier([&]() -> int { return Find(map, Utf8Of(key), key != nullptr); });
}

namespace {

// The text that entry finds at position, into the caller's buffer.
template <class C, class Write>
std::size_t WriteEntry(Units (*entry)(ZAZ::CLastErrorSetter&, TQlxPdfStructure_RoleMap*, int),
                       TQlxPdfStructure_RoleMap* map, int position, C* buffer, std::size_t size,
                       Write write) {
    ZAZ::CLastErrorSetter lastError;
    const Units text = entry(lastError, map, position);
    return text ? write(text->data(), buffer, size) : 0;
}

}  // namespace

QLX_EXPORT size_t QlxPdfStructure_RoleMap_GetKeyA(TQlxPdfStructure_RoleMap* map, int position, char* buffer,
                                                  size_t size) {
    return Barrier([&]() -> size_t { return WriteEntry(KeyText, map, position, buffer, size, WriteTextA); });
}

QLX_EXPORT size_t QlxPdfStructure_RoleMap_GetKeyW(TQlxPdfStructure_RoleMap* map, int position,
                                                  unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return WriteEntry(KeyText, map, position, buffer, size, WriteTextW); });
}

QLX_EXPORT size_t QlxPdfStructure_RoleMap_GetValueA(TQlxPdfStructure_RoleMap* map, int position, char* buffer,
                                                    size_t size) {
    return Barrier(
        [&]() -> size_t { return WriteEntry(ValueText, map, position, buffer, size, WriteTextA); });
}

QLX_EXPORT size_t QlxPdfStructure_RoleMap_GetValueW(TQlxPdfStructure_RoleMap* map, int position,
                                                    unsigned short* buffer, size_t size) {
    return Barrier(
        [&]() -> size_t { return WriteEntry(ValueText, map, position, buffer, size, WriteTextW); });
}

QLX_EXPORT bool QlxPdfStructure_RoleMap_SetW(TQlxPdfStructure_RoleMap* map, const unsigned short* key,
                                             const unsigned short* value) {
    return Barrier([&]() -> bool { return Set(map, Utf8Of(key), Utf8Of(value)); });
}

QLX_EXPORT bool QlxPdfStructure_RoleMap_SetA(TQlxPdfStructure_RoleMap* map, const char* key,
                                             const char* value) {
    return Barrier([&]() -> bool { return Set(map, Utf8OfLocale(key), Utf8OfLocale(value)); });
}

QLX_EXPORT bool QlxPdfStructure_RoleMap_SetValueW(TQlxPdfStructure_RoleMap* map, int position,
                                                  const unsigned short* value) {
    return Barrier([&]() -> bool { return SetValue(map, position, Utf8Of(value)); });
}

QLX_EXPORT bool QlxPdfStructure_RoleMap_SetValueA(TQlxPdfStructure_RoleMap* map, int position,
                                                  const char* value) {
    return Barrier([&]() -> bool { return SetValue(map, position, Utf8OfLocale(value)); });
}
