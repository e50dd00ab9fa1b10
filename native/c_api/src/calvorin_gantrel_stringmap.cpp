// The string map over the custom entries of a document's information
// dictionary: positions are the dictionary's own rows, so a walk survives the
// removal of the entry it stands on.
#include <cstring>
#include <string>
#include <vector>

#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_metadata.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsecharset.h"
#include "zidive/object/pdfstring.h"

namespace {

constexpr const char* kStandardKeys[] = {"Title",   "Author",  "Subject",  "Keywords", "CreationDate",
                                         "ModDate", "Creator", "Producer", "Trapped"};
constexpr unsigned short kEmptyText[] = {0};

bool IsStandardEntry(const char* key) {
    for (const char* standard : kStandardKeys)
        if (std::strcmp(key, standard) == 0) return true;
    return false;
}

bool IsUtf8(const char* key) {
    const unsigned long length = std::strlen(key);
    return length == 0 || UTF8_to_UTF32(key, length, nullptr, 0) != 0;
}

// The entries that the map shows: text values under keys that are UTF-8 and
// not those of the standard entries.
bool IsValidCustomEntry(PDF::CObject& info, int position) {
    const char* key = info.GetKey(position);
    if (key == nullptr || IsStandardEntry(key) || !IsUtf8(key)) return false;
    const PDF::CObjectPtr value = info.GetValue(position);
    return value != nullptr && value->IsString();
}

int SkipInvalidCustomEntries(PDF::CObject& info, int position) {
    const int end = info.GetEnd();
    while (position != end && !IsValidCustomEntry(info, position)) position = info.GetNext(position);
    return position;
}

int GetCustomBegin(PDF::CObject& info) {
    return SkipInvalidCustomEntries(info, info.GetBegin());
}

int GetCustomNext(PDF::CObject& info, int position) {
    return SkipInvalidCustomEntries(info, info.GetNext(position));
}

// The information dictionary, as it stands: none is made.
PDF::CObjectPtr InfoOf(TQlx_StringMap* map) {
    return map->m_pMetadata->GetInfo(false);
}

// UTF-16 text as UTF-8; empty for text with an unpaired surrogate.
std::string ToUtf8(const unsigned short* text) {
    const unsigned long needed = UTF16_to_UTF8(text, ~0UL, nullptr, 0);
    if (needed == 0) return {};
    std::string bytes(needed, '\0');
    UTF16_to_UTF8(text, ~0UL, bytes.data(), needed);
    bytes.pop_back();
    return bytes;
}

// A key's UTF-16 text; empty for one that is not UTF-8.
std::vector<unsigned short> KeyText(const char* key) {
    const unsigned long length = std::strlen(key);
    std::vector<unsigned short> text(length + 1, 0);
    if (length != 0) UTF8_to_UTF16(key, ~0UL, text.data(), length + 1);
    return text;
}

// The answer of the position functions for an invalid map or a key that is
// not found.
int NoPosition(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code) {
    lastError = new CAPIError(code);
    return -1;
}

// Takes a map function over the dictionary: -1 with code 2 for an invalid
// map, 0 without dictionary.
template <class F>
int WalkInfo(TQlx_StringMap* map, F walk) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(map)) return NoPosition(lastError, QLX_ERROR_ILLEGAL_STATE);
    const PDF::CObjectPtr info = InfoOf(map);
    return info != nullptr ? walk(*info) : 0;
}

}  // namespace

QLX_EXPORT int Qlx_StringMap_GetCount(TQlx_StringMap* map) {
    return Barrier([&]() -> int {
        return WalkInfo(map, [](PDF::CObject& info) {
            int count = 0;
            for (int p = GetCustomBegin(info); p != info.GetEnd(); p = GetCustomNext(info, p)) ++count;
            return count;
        });
    });
}

QLX_EXPORT int Qlx_StringMap_GetSize(TQlx_StringMap* map) {
    return Barrier([&]() -> int { return Qlx_StringMap_GetCount(map); });
}

QLX_EXPORT int Qlx_StringMap_GetBegin(TQlx_StringMap* map) {
    return Barrier(
        [&]() -> int { return WalkInfo(map, [](PDF::CObject& info) { return GetCustomBegin(info); }); });
}

QLX_EXPORT int Qlx_StringMap_GetEnd(TQlx_StringMap* map) {
    return Barrier([&]() -> int { return WalkInfo(map, [](PDF::CObject& info) { return info.GetEnd(); }); });
}

QLX_EXPORT int Qlx_StringMap_GetNext(TQlx_StringMap* map, int position) {
    return Barrier([&]() -> int {
        return WalkInfo(map, [position](PDF::CObject& info) { return GetCustomNext(info, position); });
    });
}

QLX_EXPORT int Qlx_StringMap_GetW(TQlx_StringMap* map, const unsigned short* key) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return NoPosition(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (key == nullptr) return NoPosition(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CObjectPtr info = InfoOf(map);
        const std::string name = ToUtf8(key);
        // An empty key is a key; a text that does not convert is none.
        const bool converted = key[0] == 0 || !name.empty();
        const int position = info != nullptr && converted ? info->GetIndex(name.c_str()) : -1;
        if (position < 0 || !IsValidCustomEntry(*info, position))
            return NoPosition(lastError, QLX_ERROR_NOT_FOUND);
        return position;
    });
}

QLX_EXPORT int Qlx_StringMap_GetA(TQlx_StringMap* map, const char* key) {
    return Barrier([&]() -> int { return Qlx_StringMap_GetW(map, CWideArgument(key)); });
}

namespace {

// The key at position of the map's dictionary, or null with code 2 or 3
// stored in lastError.
const char* KeyAt(ZAZ::CLastErrorSetter& lastError, TQlx_StringMap* map, PDF::CObjectPtr& info,
                  int position) {
    if (!IsUsableHandle(map)) return Refused<const char*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    info = InfoOf(map);
    const char* key = info != nullptr ? info->GetKey(position) : nullptr;
    return key != nullptr ? key : Refused<const char*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
}

}  // namespace

QLX_EXPORT size_t Qlx_StringMap_GetKeyW(TQlx_StringMap* map, int position, unsigned short* buffer,
                                        size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        PDF::CObjectPtr info;
        const char* key = KeyAt(lastError, map, info, position);
        if (key == nullptr) return 0;
        if (!IsUtf8(key)) return 0;
        return WriteTextW(KeyText(key).data(), buffer, size);
    });
}

QLX_EXPORT size_t Qlx_StringMap_GetKeyA(TQlx_StringMap* map, int position, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        PDF::CObjectPtr info;
        const char* key = KeyAt(lastError, map, info, position);
        if (key == nullptr) return 0;
        if (!IsUtf8(key)) return 0;
        return WriteTextA(KeyText(key).data(), buffer, size);
    });
}

QLX_EXPORT bool Qlx_StringMap_SetValueW(TQlx_StringMap* map, int position, const unsigned short* value) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!map->IsWritable()) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        PDF::CObjectPtr info;
        const char* key = KeyAt(lastError, map, info, position);
        if (key == nullptr) return false;
        // A value the metadata refuses (a date or Trapped that does not read)
        // leaves the entry as it was.
        map->m_pMetadata->SetInfoEntry(KeyText(key).data(), value != nullptr ? value : kEmptyText);
        return true;
    });
}

QLX_EXPORT bool Qlx_StringMap_SetValueA(TQlx_StringMap* map, int position, const char* value) {
    return Barrier([&]() -> bool { return Qlx_StringMap_SetValueW(map, position, CWideArgument(value)); });
}

QLX_EXPORT bool Qlx_StringMap_Remove(TQlx_StringMap* map, int position) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!map->IsWritable()) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::CObjectPtr info;
        const char* key = KeyAt(lastError, map, info, position);
        if (key == nullptr) return false;
        info->DeleteEntry(std::string(key).c_str());
        return true;
    });
}

QLX_EXPORT bool Qlx_StringMap_Clear(TQlx_StringMap* map) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!map->IsWritable()) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CObjectPtr info = InfoOf(map);
        if (info == nullptr) return true;
        const int end = info->GetEnd();
        for (int p = GetCustomBegin(*info); p != end; p = GetCustomNext(*info, p))
            info->DeleteEntry(std::string(info->GetKey(p)).c_str());
        return true;
    });
}

QLX_EXPORT bool Qlx_StringMap_SetW(TQlx_StringMap* map, const unsigned short* key,
                                   const unsigned short* value) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(map)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!map->IsWritable()) return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (key == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const std::string name = ToUtf8(key);
        // A key with an unpaired surrogate names no entry.
        if ((name.empty() && key[0] != 0) || IsStandardEntry(name.c_str()) || value == nullptr)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CObjectPtr info = map->m_pMetadata->GetInfo(true);
        if (info == nullptr) return Refused(lastError, QLX_ERROR_IO);
        info->AddEntry(name.c_str(), new PDF::CStringObject(PDF::CTextString(value)));
        return true;
    });
}

QLX_EXPORT bool Qlx_StringMap_SetA(TQlx_StringMap* map, const char* key, const char* value) {
    return Barrier(
        [&]() -> bool { return Qlx_StringMap_SetW(map, CWideArgument(key), CWideArgument(value)); });
}

namespace {

// The text of the value at position, empty when it is not a string; found
// false, with code 2 or 3 stored in lastError, when there is no entry there.
std::vector<unsigned short> ValueText(ZAZ::CLastErrorSetter& lastError, TQlx_StringMap* map, int position,
                                      bool& found) {
    PDF::CObjectPtr info;
    found = KeyAt(lastError, map, info, position) != nullptr;
    if (!found) return {};
    const PDF::CObjectPtr value = info->GetValue(position);
    const bool isString = value != nullptr && value->IsString();
    const PDF::CTextString text(isString ? PDF::CString(value->GetStringValue()) : PDF::CString());
    const unsigned short* units = text;
    if (units == nullptr) units = kEmptyText;
    return {units, units + ZAZ::detail::TextLength(units) + 1};
}

}  // namespace

QLX_EXPORT size_t Qlx_StringMap_GetValueW(TQlx_StringMap* map, int position, unsigned short* buffer,
                                          size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        bool found = false;
        const std::vector<unsigned short> text = ValueText(lastError, map, position, found);
        return found ? WriteTextW(text.data(), buffer, size) : 0;
    });
}

QLX_EXPORT size_t Qlx_StringMap_GetValueA(TQlx_StringMap* map, int position, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        bool found = false;
        const std::vector<unsigned short> text = ValueText(lastError, map, position, found);
        return found ? WriteTextA(text.data(), buffer, size) : 0;
    });
}
