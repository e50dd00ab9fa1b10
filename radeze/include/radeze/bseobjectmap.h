// Map from plain values to object references.
#pragma once

#include <type_traits>

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"

namespace ZAZ {

// Map from plain values of type K (their bytes are the key) to references of
// objects of type V, one per entry.
template <class K, class V>
class CValueKeyObjectMap {
    static_assert(std::is_trivially_copyable_v<K>, "keys are compared by their bytes");

public:
    CValueKeyObjectMap() = default;
    CValueKeyObjectMap(const CValueKeyObjectMap&) = delete;
    CValueKeyObjectMap& operator=(const CValueKeyObjectMap&) = delete;
    ~CValueKeyObjectMap() { Clear(); }

    // References object before releasing the one it replaces.
    void Set(const K& key, V* object) {
        detail::AddRefObject(object);
        const int index = m_map.GetIndex(&key, sizeof key);
        if (index >= 0) {
            detail::ReleaseObject(static_cast<V*>(m_map.GetValue(index)));
            m_map.SetValue(index, object);
            return;
        }
        m_map.AddEntry(&key, sizeof key, object);
    }
    // The object under key, null when there is none.
    V* Get(const K& key) const {
        const int index = m_map.GetIndex(&key, sizeof key);
        return index >= 0 ? static_cast<V*>(m_map.GetValue(index)) : nullptr;
    }
    // Releases the object under key and removes the entry.
    void Remove(const K& key) { detail::ReleaseObject(static_cast<V*>(m_map.Delete(&key, sizeof key))); }
    int GetCount() const { return m_map.GetCount(); }
    // Calls visit(V*) for every object, in the map's order.
    template <class F>
    void ForEach(F&& visit) const {
        for (int i = m_map.GetBegin(); i < m_map.GetEnd(); i = m_map.GetNext(i))
            visit(static_cast<V*>(m_map.GetValue(i)));
    }
    // Releases every object and empties the map.
    void Clear() {
        for (int i = m_map.GetBegin(); i < m_map.GetEnd(); i = m_map.GetNext(i))
            detail::ReleaseObject(static_cast<V*>(m_map.GetValue(i)));
        m_map.Clear();
    }

private:
    CBasicMap m_map;
};

}  // namespace ZAZ
